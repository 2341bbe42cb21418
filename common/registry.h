#pragma once
// The registry library: the program's settings under the application key
// "SOFTWARE\Halvern\Corvane Tarnwell", typed helpers that report failures as text, and the
// profile accessors (section + entry under the current user's application key).
//
// Readers under the application key never report: a missing key or value gives the default.
// Writers under it never report either: a failed write is silent. The typed helpers return
// success and leave a message in their error-text argument; none of them throws.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/registry_store.h"

namespace tarn {

using reg::HKEY;
using reg::HKEY_CLASSES_ROOT;
using reg::HKEY_CURRENT_CONFIG;
using reg::HKEY_CURRENT_USER;
using reg::HKEY_DYN_DATA;
using reg::HKEY_LOCAL_MACHINE;
using reg::HKEY_PERFORMANCE_DATA;
using reg::HKEY_PERFORMANCE_NLSTEXT;
using reg::HKEY_PERFORMANCE_TEXT;
using reg::HKEY_USERS;

// ---- Application key -----------------------------------------------------------------------

// "Corvane Tarnwell".
const char* GetAppRegistryTitle();
// Sets `path` to "SOFTWARE\Halvern\Corvane Tarnwell".
void GetAppRegistryPath(std::string& path);
// Whether `key` is one of the predefined roots.
bool IsPredefinedRegistryKey(HKEY key);

// Opens (creating when missing) the application key under `root`, read/write when `writable`.
// Null on failure. The caller closes the key with reg::CloseKey.
HKEY OpenAppRegistryKey(HKEY root, bool writable);
// Opens or creates `subkey` with `access` below the application key (for HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE) or below `root` itself (any other handle, which this call closes). Null
// for an empty subkey or on failure.
HKEY OpenAppRegistrySubKey(std::string_view subkey, HKEY root, std::uint32_t access);

// Reads a value of `subkey` of the application key (or of `root` when it is neither of the two
// special roots; an empty subkey reads the key itself). The value name matches without regard
// to case; the default comes back when the key or value is missing.
std::string ReadAppRegistryString(HKEY root, std::string_view subkey, std::string_view name,
                                  std::string_view def);
std::uint32_t ReadAppRegistryDword(HKEY root, std::string_view subkey, std::string_view name,
                                   std::uint32_t def);
std::string ReadAppRegistryBinary(HKEY root, std::string_view subkey, std::string_view name,
                                  std::string_view def);
// Every string value of `subkey` of the application key, by name; empty when the key is
// missing. Like the reads above it makes no key.
std::map<std::string, std::string> ReadAppRegistryValues(HKEY root, std::string_view subkey);

// Writes a value of `subkey` of the application key (created when missing). Silent on failure.
void WriteAppRegistryDword(HKEY root, std::string_view subkey, std::string_view name,
                           std::uint32_t value);
void WriteAppRegistryString(HKEY root, std::string_view subkey, std::string_view name,
                            std::string_view text);
void WriteAppRegistryBinary(HKEY root, std::string_view subkey, std::string_view name,
                            std::string_view bytes);

// Finds a value of an open key by name without regard to case. The type is not checked; the
// number is the first four bytes of the data (zero-filled when shorter).
std::string FindRegistryString(HKEY key, std::string_view name, std::string_view def);
std::uint32_t FindRegistryDword(HKEY key, std::string_view name, std::uint32_t def);
std::string FindRegistryBinary(HKEY key, std::string_view name, std::string_view def);

// Writes a value of an open key; returns the system error code.
long WriteRegistryString(HKEY key, std::string_view name, std::string_view text);
long WriteRegistryDword(HKEY key, std::string_view name, std::uint32_t value);
long WriteRegistryBinary(HKEY key, std::string_view name, std::string_view bytes);
// RegQueryValueEx on an open key.
long QueryRegistryValue(HKEY key, std::string_view name, std::uint32_t* type, void* buffer,
                        std::uint32_t* size);
// Replaces `map` by the key's REG_SZ values (name -> text). Returns 0 when the key or map is
// missing, otherwise one more than the number of values enumerated (an existing empty key
// gives 1).
int ReadRegistryValuesToMap(HKEY key, std::map<std::string, std::string>* map);

// ---- Typed helpers that report failures as text ------------------------------------------------

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG"; empty for any other handle.
void GetKeyName(HKEY root, std::string& name);

bool ReadRegistryValue(HKEY root, std::string_view subkey, std::string_view name,
                       std::string& value, std::string& error);
// Presets `value` to 2147483647.
bool QueryRegistryDword(HKEY root, std::string_view subkey, std::string_view name,
                        std::uint32_t& value, std::string& error);
bool ReadRegistryValue(HKEY root, std::string_view subkey, std::string_view name, bool& value,
                       std::string& error);
bool ReadRegistryValue(HKEY root, std::string_view subkey, std::string_view name, int& value,
                       std::string& error);
// Zeroes `buffer` and reads the text into it (it must fit with its terminating zero).
bool QueryRegistryString(HKEY root, std::string_view subkey, std::string_view name,
                         char* buffer, std::uint32_t size, std::string& error);

bool AccessRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                            std::uint32_t access, std::string& value, std::string& error);
bool AccessRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                            std::uint32_t access, std::uint32_t& value, std::string& error);
// `size` is the buffer's size on entry and the data's size on return.
bool AccessRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                            std::uint32_t access, void* buffer, std::uint32_t& size,
                            std::string& error);

bool SetRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                         std::string_view text, std::uint32_t extraAccess, std::string& error);
bool SetRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                         std::uint32_t value, std::uint32_t extraAccess, std::string& error);
// The two forms that return the system error code (0 on success, 11 for an empty subkey or
// value name).
long SetRegistryKeyValueCode(HKEY root, std::string_view subkey, std::string_view name,
                             std::string_view text, std::uint32_t extraAccess,
                             std::string& error);
long SetRegistryKeyValueCode(HKEY root, std::string_view subkey, std::string_view name,
                             std::uint32_t value, std::uint32_t extraAccess, std::string& error);

// Writes a value, creating missing keys.
bool SetRegistry(HKEY root, std::string_view subkey, std::string_view name, std::uint32_t value,
                 std::string& error);
bool SetRegistry(HKEY root, std::string_view subkey, std::string_view name,
                 std::string_view text, std::string& error);

// When `updated`, writes first + second (the sum, or the two texts joined).
bool WriteUpdatedRegistryEntry(HKEY root, std::string_view subkey, std::string_view name,
                               std::uint32_t first, std::uint32_t second, bool updated);
bool WriteUpdatedRegistryEntry(HKEY root, std::string_view subkey, std::string_view name,
                               std::string_view first, std::string_view second, bool updated);

// ---- View-aware functions ------------------------------------------------------------------
// This program never runs as a 32-bit process on a 64-bit system (WOW64), so each of these
// behaves as the plain call in the program's one view; ReplicateRegistryKey still copies a key
// explicitly from the 64-bit view into the 32-bit view (HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node).

// Always false here (computed once).
bool IsWow64ProcessCached();
// Whether `path` (or, for an open key as root, the key's own name) belongs to the engine
// product: it contains "PELLUM" or "Pellum" and neither "Shared" nor "SHARED".
bool IsEngineRegistryPath(std::string_view path, HKEY root);

// Opens `path` under `root` (below the application key when `prefix` is set and the root is
// one of the two special roots), read/write when `writable`; creates it unless `openOnly`.
// `created` tells whether it was made now. Null for an empty path or on failure.
HKEY OpenRegistryKeyViewEx(std::string_view path, bool* created, HKEY root, bool writable,
                           bool prefix, bool openOnly, bool noCopy);
HKEY OpenRegistryKeyView(std::string_view path, HKEY root, bool writable, bool prefix,
                         bool openOnly);
HKEY OpenAppRegistryKeyView(HKEY root, bool writable);

// Copies root\path (or only its value `name` when given) from the 64-bit view into the
// 32-bit view. A whole key is copied only when its 32-bit copy does not exist yet.
bool ReplicateRegistryKey(HKEY root, std::string_view path, const char* name,
                          std::string& error);
bool QueryRegistryValueReplicating(HKEY root, std::string_view path, std::string_view name,
                                   std::string& error, std::uint32_t* type, void* buffer,
                                   std::uint32_t* size);
bool SetRegistryValueReplicating(HKEY root, std::string_view path, std::string_view name,
                                 std::string& error, std::uint32_t type, const void* data,
                                 std::uint32_t size);

bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           std::string& error, std::uint32_t* type, void* buffer,
                           std::uint32_t* size);
// Typed forms: a text (260-byte buffer), a number (preset to 2147483647), a flag and an int.
bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           std::string& value, std::string& error);
bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           std::uint32_t& value, std::string& error);
bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           bool& value, std::string& error);
bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name, int& value,
                           std::string& error);
// 0 on success, else the failing call's code.
long WriteRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                            std::string& error, std::uint32_t type, const void* data,
                            std::uint32_t size, bool useShell);
bool WriteRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                            std::uint32_t value, std::string& error);
bool WriteRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                            std::string_view text, std::string& error);

// Under the application key for the two special roots, else under `root` itself.
void WriteAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                               const void* data, std::uint32_t size, std::uint32_t type);
void WriteAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                               std::uint32_t value);
void WriteAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                               std::string_view text);
// The value's bytes (any type); false when missing.
bool ReadAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                              std::string& data, std::uint32_t* type = nullptr);
std::uint32_t ReadAppRegistryValueView(HKEY root, std::string_view subPath,
                                       std::string_view name, std::uint32_t def);
std::string ReadAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                                     std::string_view def);

// Replaces `map` by the key's REG_SZ values (and REG_DWORD values as decimal text when
// `numbersAsText`); returns the number of values enumerated, 0 when the key cannot be opened.
int ReadRegistryValuesView(HKEY root, std::string_view path,
                           std::map<std::string, std::string>* map, bool prefix, bool openOnly,
                           bool numbersAsText);
// Replaces `names` by the key's subkey names; returns their number.
int EnumRegistrySubKeysView(HKEY root, std::string_view path, std::vector<std::string>& names,
                            bool prefix);

// `found` becomes 1 once the key opened.
bool DeleteRegistryValue(HKEY root, std::string_view path, std::string_view name,
                         std::uint32_t view, int* found);
bool DeleteRegistrySubKey(HKEY root, std::string_view path, std::string_view subkey,
                          std::uint32_t view, int* found);
bool DeleteRegistryValueViews(HKEY root, std::string_view path, std::string_view name,
                              int* found);
bool DeleteRegistrySubKeyViews(HKEY root, std::string_view path, std::string_view subkey,
                               int* found);

// Proves that root\path can be written: writes and deletes a value, a subkey and a value in it.
bool TestRegistryAccess(HKEY root, std::string_view path, std::string& error, bool openOnly,
                        bool noCopy);
// TestRegistryAccess on the local machine's "SOFTWARE\Halvern", the application key and its
// "Settings" subkey.
bool TestAppRegistryAccess(std::string& error);

// ---- A key named by a text path ----------------------------------------------------------------

// A key opened from a path such as "[HKEY_CURRENT_USER\SOFTWARE\Halvern]". Closes its key when
// destroyed.
class CRegistryPathKey {
 public:
  CRegistryPathKey() = default;
  // Opens the path with full access (creating it when `create`).
  CRegistryPathKey(std::string_view path, bool create);
  ~CRegistryPathKey();
  CRegistryPathKey(const CRegistryPathKey&) = delete;
  CRegistryPathKey& operator=(const CRegistryPathKey&) = delete;

  // The path may begin with blanks and "["; its parts are split at "\" and "]". The first
  // names HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS. `machine`
  // empty, null or "1" is this machine (no other can be reached). Returns 0 or a system code;
  // `error` (when given) receives the text for a path with no such root.
  long Open(std::string_view path, std::string* error, bool create, const char* machine,
            std::uint32_t access);
  // Deletes every subkey whose name begins with `prefix` (case counts), with everything below
  // it; 1 when all subkeys were looked at and at least one matched, else 0.
  int DeleteSubKeysWithPrefix(std::string_view prefix);
  HKEY Key() const { return key_; }
  void Close();

 private:
  HKEY key_{};
  std::uint32_t enumIndex_ = 0;
};

// ---- Profile: section + entry under HKEY_CURRENT_USER's application key ---------------------

// The number stored as REG_DWORD, else `def`.
int GetProfileInt(const char* section, const char* entry, int def);
// The text stored as REG_SZ, else `def`.
std::string GetProfileString(const char* section, const char* entry, const char* def = "");
// The bytes stored as REG_BINARY; false (and `bytes` untouched) when missing.
bool GetProfileBinary(const char* section, const char* entry, std::string& bytes);
bool WriteProfileInt(const char* section, const char* entry, int value);
// A null `value` deletes the entry; a null `entry` deletes the whole section.
bool WriteProfileString(const char* section, const char* entry, const char* value);
bool WriteProfileBinary(const char* section, const char* entry, std::string_view bytes);

}  // namespace tarn
