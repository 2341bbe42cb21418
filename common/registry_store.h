#pragma once
// The settings store: a small file-backed stand-in for the Windows registry.
//
// Two hives are backed by files: HKEY_CURRENT_USER ("user.reg", mode 0600, in
// $XDG_CONFIG_HOME/tarnwell, default ~/.config/tarnwell) and HKEY_LOCAL_MACHINE
// ("machine.reg" in /etc/tarnwell). TARNIX_REGISTRY_DIR puts both files in that one folder.
// HKEY_CLASSES_ROOT is the current user's SOFTWARE\Classes; the other predefined roots are
// empty and read-only.
//
// Each hive is a human-readable text file in the REGEDIT4 export form:
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\SOFTWARE\Halvern\Corvane Tarnwell\EDI]
//   "Name"="text"                 REG_SZ (\\ \" and \xHH escapes)
//   "Count"=dword:0000000a        REG_DWORD
//   "Blob"=hex:01,02,ff           REG_BINARY
//   @="default value"             the key's unnamed value
//   "Other"=hex(7):61,00,00       any other type by number
//
// Key and value names compare without regard to ASCII case and keep the case they were created
// with. Every change takes an exclusive flock on "<hive>.lock", re-reads the file, applies the
// change, writes a temporary file, fsyncs it and renames it over the hive, so concurrent
// writers in several processes lose nothing and a crash leaves the old file. A hive file that
// cannot be parsed is never rewritten: every call on that hive fails with ERROR_INVALID_DATA
// (13) and HiveError() names the file and line.
//
// All functions return Windows error codes (0 on success) and are safe to call from several
// threads.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::reg {

// An open key or one of the predefined roots. A default-made handle is null.
struct HKEY {
  std::uintptr_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(HKEY, HKEY) = default;
};

inline constexpr HKEY HKEY_CLASSES_ROOT{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};
inline constexpr HKEY HKEY_USERS{0x80000003u};
inline constexpr HKEY HKEY_PERFORMANCE_DATA{0x80000004u};
inline constexpr HKEY HKEY_CURRENT_CONFIG{0x80000005u};
inline constexpr HKEY HKEY_DYN_DATA{0x80000006u};
inline constexpr HKEY HKEY_PERFORMANCE_TEXT{0x80000050u};
inline constexpr HKEY HKEY_PERFORMANCE_NLSTEXT{0x80000060u};

// Windows error codes used by the store.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_OUTOFMEMORY = 14;
inline constexpr long ERROR_INVALID_DATA = 13;
inline constexpr long ERROR_BAD_NETPATH = 53;
inline constexpr long ERROR_BAD_FORMAT = 11;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_DISK_FULL = 112;
inline constexpr long ERROR_MORE_DATA = 234;
inline constexpr long ERROR_NO_MORE_ITEMS = 259;
inline constexpr long ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr long ERROR_KEY_DELETED = 1018;

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Access rights and view flags.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr std::uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr std::uint32_t KEY_WOW64_32KEY = 0x0200;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Dispositions reported by CreateKey.
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// RegOpenKeyEx: opens an existing key. An empty subkey opens `key` itself (a predefined root
// is handed back as it is). KEY_WOW64_32KEY selects the 32-bit view (HKEY_LOCAL_MACHINE's
// SOFTWARE\Wow6432Node).
long OpenKey(HKEY key, std::string_view subkey, std::uint32_t access, HKEY* result);
// RegCreateKeyEx: opens the key, creating it and any missing parents.
long CreateKey(HKEY key, std::string_view subkey, std::uint32_t access, HKEY* result,
               std::uint32_t* disposition = nullptr);
// RegCloseKey. Closing a predefined root does nothing.
long CloseKey(HKEY key);

// RegQueryValueEx: an empty name is the key's unnamed value. With data null only the size is
// given; a buffer smaller than the data gives ERROR_MORE_DATA and the needed size.
long QueryValue(HKEY key, std::string_view name, std::uint32_t* type, void* data,
                std::uint32_t* size);
// The same into a string holding the value's bytes (a REG_SZ keeps its terminating zero).
long QueryValue(HKEY key, std::string_view name, std::uint32_t* type, std::string* data);
// RegSetValueEx: stores `size` bytes as given.
long SetValue(HKEY key, std::string_view name, std::uint32_t type, const void* data,
              std::uint32_t size);
// RegEnumValue / RegEnumKeyEx: ERROR_NO_MORE_ITEMS past the last one. Subkeys enumerate in
// name order, values in the order they were first written.
long EnumValue(HKEY key, std::uint32_t index, std::string* name, std::uint32_t* type,
               std::string* data);
long EnumKey(HKEY key, std::uint32_t index, std::string* name);
// RegDeleteValue.
long DeleteValue(HKEY key, std::string_view name);
// RegDeleteKeyEx: the subkey must have no subkeys of its own (ERROR_ACCESS_DENIED otherwise).
long DeleteKey(HKEY key, std::string_view subkey, std::uint32_t view = 0);
// RegDeleteTree: the subkey with everything below it.
long DeleteTree(HKEY key, std::string_view subkey);

// SHGetValue: reads a value of a subkey without keeping a handle.
long GetValue(HKEY key, std::string_view subkey, std::string_view name, std::uint32_t* type,
              void* data, std::uint32_t* size);
// SHSetValue: creates the subkey when missing and writes the value, in one locked change.
long PutValue(HKEY key, std::string_view subkey, std::string_view name, std::uint32_t type,
              const void* data, std::uint32_t size);
// SHCopyKey: copies every value and subkey of key\subkey into `target` (which must exist).
long CopyKey(HKEY key, std::string_view subkey, HKEY target);

// The full name of a key, "HKEY_LOCAL_MACHINE\SOFTWARE\...", empty for a bad handle.
std::string KeyPath(HKEY key);

// Why the hive behind `key` cannot be used ("<file>:<line>: <problem>..."), empty when it can.
std::string HiveError(HKEY key);
// Every damaged-hive message of both file-backed hives, one per line, for the program's log.
std::string RegistryErrors();
// The hive file behind `key` (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE), empty for others.
std::string HiveFilePath(HKEY key);

// printf into a std::string (for the store's and the library's messages).
std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

namespace seam {
// Makes every later change fail as if opening the hive's lock file failed with `err`
// (0 restores normal behaviour). Lets tests reach the access-denied path as root.
void FailWritesWith(int err);
// Makes the next call that looks up a key throw: 1 a std::runtime_error("injected failure"),
// 2 an exception of no standard type, 0 nothing. Lets tests reach the callers' catch blocks.
void ThrowOnNextCall(int kind);
}  // namespace seam

}  // namespace tarn::reg
