/*
 * Reads, writes, copies and deletes registry keys and values in layers over primitives such as
 * OpenKey, CreateKey, QueryValue and SetValue. One group works below the application key, which it
 * finds itself for HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; another takes a root and a path and
 * can report failures as text in `error`; the profile functions keep settings by section and entry
 * under the current user's application path. CRegistryPathKey opens a key from one full path text.
 * A key handle that a function returns belongs to the caller, who must close it.
 */
#include "common/registry.h"

#include <strings.h>

#include <cstring>
#include <exception>

#include "common/registry_texts.h"

namespace tarn {

using namespace reg;
using namespace regtext;

namespace {

// Sizes of the fixed buffers that the typed readers read into.
constexpr std::uint32_t kTextBufferSize = 260;
constexpr std::uint32_t kKeyReadWrite = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// The code returned for an empty subkey or value name.
constexpr long kBlankCode = ERROR_BAD_FORMAT;

// ---- Helpers -------------------------------------------------------------------------------

std::string NameOf(HKEY root) {
  std::string name;
  // A root that GetKeyName has no name for, such as an ordinary open key, gives an empty text, so
  // messages built with it simply lack the root.
  GetKeyName(root, name);
  return name;
}

std::string Str(std::string_view s) { return std::string(s); }

// The closing zero becomes part of the data, so the size passed on counts it: "abc" makes 4 bytes
// and an empty text makes 1.
std::string TextData(std::string_view text) {
  std::string data(text);
  data += '\0';
  return data;
}

// The four bytes are in the machine's own order, which the readers rely on when they copy them
// back with memcpy.
std::string Bytes(std::uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

// A text value's bytes up to the first zero.
std::string UpToZero(const std::string& data) { return data.substr(0, data.find('\0')); }

// These two roots stand for the application key below them. Any other handle is taken as the key
// to work below directly.
bool IsAppRoot(HKEY root) { return root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE; }

// Runs `body`; an exception becomes the module's text in `error` and `fallback()` the result.
template <typename F, typename G>
auto Guarded(const char* module, std::string& error, G fallback, F body) -> decltype(body()) {
  // The fallback is a callable and not a value because it must run after the exception:
  // SetRegistryKeyValueCode uses this to return the code reached before the throw. Its result has
  // to convert to the type that `body` returns.
  try {
    return body();
  } catch (const std::exception& e) {
    error = Printf(kExceptionIn, module, e.what());
  } catch (...) {
    error = Printf(kUnknownExceptionIn, module);
  }
  return fallback();
}

// The key that the application-key functions work below: the application key for the two
// special roots (opened here, `opened` set), otherwise `root` itself.
HKEY AppBase(HKEY root, bool& opened) {
  // `opened` tells the caller whether the returned handle is its own to close. OpenAppRegistryKey
  // makes missing maker and application keys, so ReadAppValue does not come this way but through
  // OpenExistingAppKey.
  opened = IsAppRoot(root);
  return opened ? OpenAppRegistryKey(root, false) : root;
}

// The application key of a special root opened for reading only when it exists: a read
// never makes keys (as root that would make the machine-wide settings file).
HKEY OpenExistingAppKey(HKEY root) {
  std::string path = std::string(kSoftware) + "\\" + kMakerFolder + "\\" + GetAppRegistryTitle();
  HKEY app;
  return OpenKey(root, path, KEY_READ, &app) == ERROR_SUCCESS ? app : HKEY{};
}

// Finds `name` below `subkey` of the application key; `find` maps the open key to the result.
// Nothing is made: a missing key gives `def`.
template <typename T, typename F>
T ReadAppValue(HKEY root, std::string_view subkey, T def, F find) {
  const bool opened = IsAppRoot(root);
  HKEY base = opened ? OpenExistingAppKey(root) : root;
  // A null `root` handed in and an application key that does not exist yet end here alike, with
  // nothing open to close.
  if (!base) return def;
  // An empty subkey reads from the base itself. `key` then equals `base`, which is why the closing
  // below compares the two: otherwise the base would be closed twice, or a handle that belongs to
  // the caller would be closed.
  HKEY key = base;
  if (!subkey.empty() && OpenKey(base, subkey, KEY_READ, &key) != ERROR_SUCCESS) {
    if (opened) CloseKey(base);
    return def;
  }
  // The handles are closed before the return, so `find` must give back a finished value and
  // nothing that still depends on the open key.
  T result = find(key);
  if (key != base) CloseKey(key);
  if (opened) CloseKey(base);
  return result;
}

void WriteAppValue(HKEY root, std::string_view subkey, std::string_view name, std::uint32_t type,
                   const std::string& data) {
  bool opened = false;
  HKEY base = AppBase(root, opened);
  if (!base) return;
  HKEY key;
  // Creation is tried after any failed open, not just for a missing key, and it asks for
  // kKeyReadWrite instead of full access.
  long rc = OpenKey(base, subkey, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) rc = CreateKey(base, subkey, kKeyReadWrite, &key);
  // The subkey has a handle of its own by now, so the base can go. Closing it before the check
  // covers the failure path as well.
  if (opened) CloseKey(base);
  if (rc != ERROR_SUCCESS) return;
  // The code is not passed on. A caller that must know whether the write worked needs one of the
  // functions that return a result, such as SetRegistryKeyValue.
  SetValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
  CloseKey(key);
}

// The value's bytes, or nothing when the key is null or has no value of that name.
bool FindValue(HKEY key, std::string_view name, std::string& data) {
  return key && QueryValue(key, name, nullptr, &data) == ERROR_SUCCESS;
}

// Opens root\subkey with `access` and reads `name` into `buffer`; reports in `error`.
bool AccessValue(HKEY root, std::string_view subkey, std::string_view name, std::uint32_t access,
                 bool needName, void* buffer, std::uint32_t& size, std::string& error) {
  // Cleared first, so that a text left from an earlier call is not taken for a failure of this
  // one.
  error.clear();
  std::string rootName = NameOf(root);
  if (subkey.empty()) {
    error = Printf(kBlankSectionRead, rootName.c_str());
    return false;
  }
  // Only the text form of AccessRegistryKeyValue passes `needName` as false; an empty name then
  // goes through to QueryValue, which in the Windows registry means the key's default value.
  if (needName && name.empty()) {
    error = Printf(kBlankEntryRead, rootName.c_str(), Str(subkey).c_str());
    return false;
  }
  HKEY key;
  long rc = OpenKey(root, subkey, access, &key);
  if (rc != ERROR_SUCCESS) {
    error = Printf(kOpenFailed, rootName.c_str(), Str(subkey).c_str(), rc);
    return false;
  }
  // `size` goes in as the room in `buffer`, so the caller has to set it before each call.
  rc = QueryValue(key, name, nullptr, buffer, &size);
  CloseKey(key);
  if (rc != ERROR_SUCCESS) {
    error = Printf(kReadFailed, rootName.c_str(), Str(subkey).c_str(), Str(name).c_str(), rc);
    return false;
  }
  return true;
}

// Opens (or creates) root\subkey and writes one value; returns the failing call's code.
// `numberTexts` picks the blank-argument texts of the number forms, which also refuse an
// empty value name.
long SetKeyValue(HKEY root, std::string_view subkey, std::string_view name, std::uint32_t type,
                 const std::string& data, std::uint32_t extraAccess, bool numberTexts,
                 std::string& error, long& last) {
  // Each code is stored in `last` as well as returned. `last` lives in the caller, so it keeps its
  // value even when an exception leaves this function before it can return.
  error.clear();
  std::string rootName = NameOf(root);
  if (subkey.empty()) {
    error = Printf(numberTexts ? kBlankSectionSetNumber : kBlankSectionSet, rootName.c_str());
    return last = kBlankCode;
  }
  if (numberTexts && name.empty()) {
    error = Printf(kBlankEntrySetNumber, rootName.c_str(), Str(subkey).c_str());
    return last = kBlankCode;
  }
  HKEY key;
  // `extraAccess` is added for the open only; a key that has to be created is asked for with
  // KEY_WRITE.
  last = OpenKey(root, subkey, extraAccess | KEY_ALL_ACCESS, &key);
  if (last != ERROR_SUCCESS) last = CreateKey(root, subkey, KEY_WRITE, &key);
  if (last != ERROR_SUCCESS) {
    error = Printf(kOpenForSetFailed, rootName.c_str(), Str(subkey).c_str(), Str(name).c_str(),
                   last);
    return last;
  }
  last = SetValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
  CloseKey(key);
  if (last != ERROR_SUCCESS)
    error = Printf(kSetFailed, rootName.c_str(), Str(subkey).c_str(), Str(name).c_str(), last);
  return last;
}

bool PutWithReport(HKEY root, std::string_view subkey, std::string_view name, std::uint32_t type,
                   const std::string& data, std::string& error) {
  // Unlike SetKeyValue, this neither checks for blank arguments nor opens a key. PutValue gets the
  // root and path in one call, and its code goes into the message.
  error.clear();
  long rc = PutValue(root, subkey, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
  if (rc == ERROR_SUCCESS) return true;
  error = Printf(kSetRegistryFailed, NameOf(root).c_str(), Str(subkey).c_str(), Str(name).c_str(),
                 rc);
  return false;
}

// ---- Profile helpers -------------------------------------------------------------------------

std::string SectionPath(const char* section) {
  // The result names no root; the profile functions pair it with HKEY_CURRENT_USER. Section
  // "Panes" gives the application path followed by "\Panes".
  std::string path;
  GetAppRegistryPath(path);
  return path + "\\" + section;
}

bool ReadProfileValue(const char* section, const char* entry, std::uint32_t& type,
                      std::string& data) {
  // SectionPath appends `section` as a C string, which is undefined for a null pointer, so nulls
  // are turned away first.
  if (!section || !entry) return false;
  HKEY key;
  if (OpenKey(HKEY_CURRENT_USER, SectionPath(section), KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  // The type is handed back instead of being checked here, so that each typed reader can refuse a
  // value of another type.
  bool ok = QueryValue(key, entry, &type, &data) == ERROR_SUCCESS;
  CloseKey(key);
  return ok;
}

bool WriteProfileValue(const char* section, const char* entry, std::uint32_t type,
                       const std::string& data) {
  if (!section || !entry) return false;
  return PutValue(HKEY_CURRENT_USER, SectionPath(section), entry, type, data.data(),
                  static_cast<std::uint32_t>(data.size())) == ERROR_SUCCESS;
}

}  // namespace

// ---- Application key -------------------------------------------------------------------------

const char* GetAppRegistryTitle() { return kAppTitle; }

void GetAppRegistryPath(std::string& path) {
  path = std::string(kSoftware) + "\\" + kMakerFolder + "\\" + GetAppRegistryTitle();
}

// Compares handle values. ReplicateRegistryKey accepts only these roots, and IsEngineRegistryPath
// uses the test to tell whether a handle has a path of its own worth looking at.
bool IsPredefinedRegistryKey(HKEY key) {
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                    HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA,
                    HKEY_PERFORMANCE_TEXT, HKEY_PERFORMANCE_NLSTEXT})
    if (key == root) return true;
  return false;
}

// Walks down three levels and closes each parent once the next call is done, so at most the
// application key is still open on return. The software key must exist already; the maker and
// application keys are created when missing, even with `writable` false. A null handle means that
// one of the steps failed.
HKEY OpenAppRegistryKey(HKEY root, bool writable) {
  HKEY software, maker, app;
  if (OpenKey(root, kSoftware, KEY_READ, &software) != ERROR_SUCCESS) return HKEY{};
  long rc = CreateKey(software, kMakerFolder, KEY_READ, &maker);
  CloseKey(software);
  if (rc != ERROR_SUCCESS) return HKEY{};
  rc = CreateKey(maker, GetAppRegistryTitle(), writable ? kKeyReadWrite : KEY_READ, &app);
  CloseKey(maker);
  return rc == ERROR_SUCCESS ? app : HKEY{};
}

HKEY OpenAppRegistrySubKey(std::string_view subkey, HKEY root, std::uint32_t access) {
  // The caller hands `root` over: it is closed here whatever happens.
  bool opened = false;
  HKEY base = AppBase(root, opened);
  HKEY key;
  // With a null base or an empty subkey no call is made and `key` stays unset. The error code put
  // in its place makes the return below give null instead of reading `key`.
  long rc = (base && !subkey.empty()) ? CreateKey(base, subkey, access, &key) : ERROR_BAD_FORMAT;
  // For an ordinary root `base` is `root` itself, so this ends the caller's handle, which must not
  // be used afterwards. For the two special roots it closes the application key opened above.
  if (base) CloseKey(base);
  return rc == ERROR_SUCCESS ? key : HKEY{};
}

std::string ReadAppRegistryString(HKEY root, std::string_view subkey, std::string_view name,
                                  std::string_view def) {
  // The default is passed twice because it is needed at two points: ReadAppValue returns it for a
  // missing key, FindRegistryString for a missing value.
  return ReadAppValue(root, subkey, Str(def),
                      [&](HKEY key) { return FindRegistryString(key, name, def); });
}

std::uint32_t ReadAppRegistryDword(HKEY root, std::string_view subkey, std::string_view name,
                                   std::uint32_t def) {
  return ReadAppValue(root, subkey, def,
                      [&](HKEY key) { return FindRegistryDword(key, name, def); });
}

std::string ReadAppRegistryBinary(HKEY root, std::string_view subkey, std::string_view name,
                                  std::string_view def) {
  return ReadAppValue(root, subkey, Str(def),
                      [&](HKEY key) { return FindRegistryBinary(key, name, def); });
}

std::map<std::string, std::string> ReadAppRegistryValues(HKEY root, std::string_view subkey) {
  // A missing key and a key without text values both give an empty map; the caller cannot tell
  // them apart.
  return ReadAppValue(root, subkey, std::map<std::string, std::string>(), [](HKEY key) {
    std::map<std::string, std::string> values;
    ReadRegistryValuesToMap(key, &values);
    return values;
  });
}

void WriteAppRegistryDword(HKEY root, std::string_view subkey, std::string_view name,
                           std::uint32_t value) {
  WriteAppValue(root, subkey, name, REG_DWORD, Bytes(value));
}

void WriteAppRegistryString(HKEY root, std::string_view subkey, std::string_view name,
                            std::string_view text) {
  WriteAppValue(root, subkey, name, REG_SZ, TextData(text));
}

void WriteAppRegistryBinary(HKEY root, std::string_view subkey, std::string_view name,
                            std::string_view bytes) {
  // No zero is added to binary data, so the stored size is exactly the length of `bytes`.
  WriteAppValue(root, subkey, name, REG_BINARY, Str(bytes));
}

std::string FindRegistryString(HKEY key, std::string_view name, std::string_view def) {
  std::string data;
  // The stored type is not asked for: whatever bytes are there are cut at the first zero. A value
  // that exists but is empty gives an empty text, not `def`.
  return FindValue(key, name, data) ? UpToZero(data) : Str(def);
}

std::uint32_t FindRegistryDword(HKEY key, std::string_view name, std::uint32_t def) {
  std::string data;
  if (!FindValue(key, name, data)) return def;
  std::uint32_t n = 0;
  // At most four bytes are copied and `n` starts at zero, so a short value is filled up with
  // zeros: on a little-endian machine the two bytes 05 01 give 261. A value without bytes gives 0,
  // not `def`.
  std::memcpy(&n, data.data(), std::min<size_t>(data.size(), 4));
  return n;
}

std::string FindRegistryBinary(HKEY key, std::string_view name, std::string_view def) {
  std::string data;
  // Returned whole, zeros included, where FindRegistryString would stop at the first one.
  return FindValue(key, name, data) ? data : Str(def);
}

long WriteRegistryString(HKEY key, std::string_view name, std::string_view text) {
  // The copy with its closing zero must stay alive until SetValue returns, since only a pointer to
  // it is passed.
  std::string data = TextData(text);
  return SetValue(key, name, REG_SZ, data.data(), static_cast<std::uint32_t>(data.size()));
}

long WriteRegistryDword(HKEY key, std::string_view name, std::uint32_t value) {
  return SetValue(key, name, REG_DWORD, &value, 4);
}

long WriteRegistryBinary(HKEY key, std::string_view name, std::string_view bytes) {
  return SetValue(key, name, REG_BINARY, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

long QueryRegistryValue(HKEY key, std::string_view name, std::uint32_t* type, void* buffer,
                        std::uint32_t* size) {
  return QueryValue(key, name, type, buffer, size);
}

int ReadRegistryValuesToMap(HKEY key, std::map<std::string, std::string>* map) {
  if (!key || !map) return 0;
  // The null test comes first, so a null key leaves the old content of the map in place.
  map->clear();
  std::uint32_t index = 0;
  std::string name, data;
  std::uint32_t type = REG_NONE;
  // Any code but success ends the loop. The index also moves past values that are not REG_SZ;
  // otherwise the loop would read the same one forever.
  while (EnumValue(key, index, &name, &type, &data) == ERROR_SUCCESS) {
    if (type == REG_SZ) (*map)[name] = UpToZero(data);
    ++index;
  }
  return static_cast<int>(index) + 1;
}

// ---- Typed helpers -----------------------------------------------------------------------------

void GetKeyName(HKEY root, std::string& name) {
  name.clear();
  if (root == HKEY_CLASSES_ROOT) name = "HKEY_CLASSES_ROOT";
  else if (root == HKEY_CURRENT_USER) name = "HKEY_CURRENT_USER";
  else if (root == HKEY_LOCAL_MACHINE) name = "HKEY_LOCAL_MACHINE";
  else if (root == HKEY_USERS) name = "HKEY_USERS";
  else if (root == HKEY_CURRENT_CONFIG) name = "HKEY_CURRENT_CONFIG";
}

bool ReadRegistryValue(HKEY root, std::string_view subkey, std::string_view name,
                       std::string& value, std::string& error) {
  return Guarded(kModReadString, error, [] { return false; }, [&] {
    error.clear();
    // The buffer starts as zeros and its last byte is set to zero after the read, so making a
    // string from it cannot run past the end even if the stored text has no closing zero. At most
    // 259 characters come through.
    char buffer[kTextBufferSize] = {};
    std::uint32_t size = sizeof buffer;
    long rc = GetValue(root, subkey, name, nullptr, buffer, &size);
    buffer[kTextBufferSize - 1] = '\0';
    // A failed read empties `value`, whereas the bool and int forms leave the caller's variable
    // alone. The code is not turned into a message; `error` is filled only after an exception.
    value = rc == ERROR_SUCCESS ? buffer : "";
    return rc == ERROR_SUCCESS;
  });
}

bool QueryRegistryDword(HKEY root, std::string_view subkey, std::string_view name,
                        std::uint32_t& value, std::string& error) {
  error.clear();
  // Overwritten before the read, so the caller's earlier number does not survive a failure. The
  // bool and int forms avoid that by reading into a local `n` first.
  value = 2147483647;
  std::uint32_t size = sizeof value;
  return GetValue(root, subkey, name, nullptr, &value, &size) == ERROR_SUCCESS;
}

bool ReadRegistryValue(HKEY root, std::string_view subkey, std::string_view name, bool& value,
                       std::string& error) {
  return Guarded(kModReadBool, error, [] { return false; }, [&] {
    std::uint32_t n = 0;
    if (!QueryRegistryDword(root, subkey, name, n, error)) return false;
    // Any number but 0 counts as true, so a stored 2 does too.
    value = n != 0;
    return true;
  });
}

bool ReadRegistryValue(HKEY root, std::string_view subkey, std::string_view name, int& value,
                       std::string& error) {
  return Guarded(kModReadInt, error, [] { return false; }, [&] {
    std::uint32_t n = 0;
    if (!QueryRegistryDword(root, subkey, name, n, error)) return false;
    // The bits are kept: a stored 4294967295 comes back as -1.
    value = static_cast<int>(n);
    return true;
  });
}

bool QueryRegistryString(HKEY root, std::string_view subkey, std::string_view name,
                         char* buffer, std::uint32_t size, std::string& error) {
  error.clear();
  if (!buffer || size == 0) return false;
  // `size` is a copy, so the caller does not learn how many bytes were read. Clearing the whole
  // buffer first means that a shorter text is followed by zeros.
  std::memset(buffer, 0, size);
  return GetValue(root, subkey, name, nullptr, buffer, &size) == ERROR_SUCCESS;
}

bool AccessRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                            std::uint32_t access, std::string& value, std::string& error) {
  return Guarded(kModAccessString, error, [] { return false; }, [&] {
    char buffer[kTextBufferSize] = {};
    std::uint32_t size = sizeof buffer;
    // On failure `value` keeps what it had, and AccessValue has already put the reason into
    // `error`.
    if (!AccessValue(root, subkey, name, access, false, buffer, size, error)) return false;
    buffer[kTextBufferSize - 1] = '\0';
    value = buffer;
    return true;
  });
}

bool AccessRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                            std::uint32_t access, std::uint32_t& value, std::string& error) {
  return Guarded(kModAccessDword, error, [] { return false; }, [&] {
    // QueryValue reads straight into the caller's number, with its four bytes given as the room.
    // The stored type is not asked for.
    std::uint32_t size = sizeof value;
    return AccessValue(root, subkey, name, access, true, &value, size, error);
  });
}

bool AccessRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                            std::uint32_t access, void* buffer, std::uint32_t& size,
                            std::string& error) {
  return Guarded(kModAccessBinary, error, [] { return false; }, [&] {
    // `size` is the caller's own variable, passed on by reference, so it must hold the room in
    // `buffer` on the way in.
    return AccessValue(root, subkey, name, access, true, buffer, size, error);
  });
}

bool SetRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                         std::string_view text, std::uint32_t extraAccess, std::string& error) {
  // SetKeyValue needs somewhere to store its code. The bool forms look only at the returned one
  // and give false after an exception, so `last` matters just to SetRegistryKeyValueCode.
  long last = ERROR_SUCCESS;
  return Guarded(kModSetString, error, [] { return false; }, [&] {
    return SetKeyValue(root, subkey, name, REG_SZ, TextData(text), extraAccess, false, error,
                       last) == ERROR_SUCCESS;
  });
}

bool SetRegistryKeyValue(HKEY root, std::string_view subkey, std::string_view name,
                         std::uint32_t value, std::uint32_t extraAccess, std::string& error) {
  long last = ERROR_SUCCESS;
  return Guarded(kModSetDword, error, [] { return false; }, [&] {
    // The true argument selects the number texts and with them the rule that an empty value name
    // is refused.
    return SetKeyValue(root, subkey, name, REG_DWORD, Bytes(value), extraAccess, true, error,
                       last) == ERROR_SUCCESS;
  });
}

long SetRegistryKeyValueCode(HKEY root, std::string_view subkey, std::string_view name,
                             std::string_view text, std::uint32_t extraAccess,
                             std::string& error) {
  long last = ERROR_SUCCESS;
  // The fallback reads `last` by reference, so after an exception the result is whatever
  // SetKeyValue stored there last. Although this form writes text, it passes true for
  // `numberTexts`: an empty value name is refused here but accepted by the bool form for text.
  return Guarded(kModSetDwordString, error, [&] { return last; }, [&] {
    return SetKeyValue(root, subkey, name, REG_SZ, TextData(text), extraAccess, true, error,
                       last);
  });
}

long SetRegistryKeyValueCode(HKEY root, std::string_view subkey, std::string_view name,
                             std::uint32_t value, std::uint32_t extraAccess, std::string& error) {
  long last = ERROR_SUCCESS;
  return Guarded(kModSetDwordDword, error, [&] { return last; }, [&] {
    return SetKeyValue(root, subkey, name, REG_DWORD, Bytes(value), extraAccess, true, error,
                       last);
  });
}

bool SetRegistry(HKEY root, std::string_view subkey, std::string_view name, std::uint32_t value,
                 std::string& error) {
  return Guarded(kModSetRegistryDword, error, [] { return false; }, [&] {
    return PutWithReport(root, subkey, name, REG_DWORD, Bytes(value), error);
  });
}

bool SetRegistry(HKEY root, std::string_view subkey, std::string_view name,
                 std::string_view text, std::string& error) {
  return Guarded(kModSetRegistryString, error, [] { return false; }, [&] {
    return PutWithReport(root, subkey, name, REG_SZ, TextData(text), error);
  });
}

bool WriteUpdatedRegistryEntry(HKEY root, std::string_view subkey, std::string_view name,
                               std::uint32_t first, std::uint32_t second, bool updated) {
  std::string error;
  // The result says only that no exception came out. A skipped write and one that SetRegistry
  // reports as failed both give true, and the local `error` text is dropped.
  return Guarded(kModUpdatedDword, error, [] { return false; }, [&] {
    // The sum is unsigned and wraps around: 4294967295 and 2 store 1.
    if (updated) SetRegistry(root, subkey, name, first + second, error);
    return true;
  });
}

bool WriteUpdatedRegistryEntry(HKEY root, std::string_view subkey, std::string_view name,
                               std::string_view first, std::string_view second, bool updated) {
  std::string error;
  return Guarded(kModUpdatedString, error, [] { return false; }, [&] {
    // The texts are joined with nothing between them: "ab" and "cd" store "abcd".
    if (updated) SetRegistry(root, subkey, name, Str(first) + Str(second), error);
    return true;
  });
}

// ---- View-aware functions ----------------------------------------------------------------

namespace {

// A case-sensitive search that knows two spellings of each word. A shared word anywhere in the
// path cancels the match, even when an engine word is there too.
bool HasEngineName(std::string_view path) {
  auto has = [&](const char* word) { return path.find(word) != std::string_view::npos; };
  return !path.empty() && (has(kEngineUpper) || has(kEngineMixed)) && !has(kSharedMixed) &&
         !has(kSharedUpper);
}

// The application path and a backslash before `path` for the two special roots.
std::string AppPathFor(HKEY root, std::string_view path) {
  // A handle that is not one of the two special roots already points at the key to work below, so
  // the path is taken as it stands.
  if (!IsAppRoot(root)) return Str(path);
  std::string full;
  GetAppRegistryPath(full);
  return full + "\\" + Str(path);
}

std::string JoinPath(std::string_view path, std::string_view child) {
  return Str(path) + "\\" + Str(child);
}

}  // namespace

bool IsWow64ProcessCached() {
  // A native process: there is no 32-bit view of its own to redirect into.
  static const bool wow64 = false;
  return wow64;
}

bool IsEngineRegistryPath(std::string_view path, HKEY root) {
  if (HasEngineName(path)) return true;
  // Only a key opened further down has a path of its own that could hold the engine name, so null
  // and the predefined roots stop here with the path as the only evidence.
  if (!root || IsPredefinedRegistryKey(root)) return false;
  return HasEngineName(KeyPath(root));
}

HKEY OpenRegistryKeyViewEx(std::string_view path, bool* created, HKEY root, bool writable,
                           bool prefix, bool openOnly, bool /*noCopy*/) {
  // Reset before the first return, so it is false after each failure and in open-only mode. It
  // turns true only when CreateKey reports that it made the key.
  if (created) *created = false;
  if (path.empty()) return HKEY{};
  std::string full = prefix ? AppPathFor(root, path) : Str(path);
  std::uint32_t access = writable ? kKeyReadWrite : KEY_READ;
  HKEY key;
  // Open-only gives null for a missing key; without it the key is created on the way, even when
  // `writable` is false.
  if (openOnly) return OpenKey(root, full, access, &key) == ERROR_SUCCESS ? key : HKEY{};
  std::uint32_t disposition = 0;
  if (CreateKey(root, full, access, &key, &disposition) != ERROR_SUCCESS) return HKEY{};
  if (created) *created = disposition == REG_CREATED_NEW_KEY;
  return key;
}

HKEY OpenRegistryKeyView(std::string_view path, HKEY root, bool writable, bool prefix,
                         bool openOnly) {
  return OpenRegistryKeyViewEx(path, nullptr, root, writable, prefix, openOnly, false);
}

HKEY OpenAppRegistryKeyView(HKEY root, bool writable) {
  std::string path;
  GetAppRegistryPath(path);
  // `path` already is the application path, so `prefix` must be false here; true would put the
  // path in twice for the two special roots.
  return OpenRegistryKeyView(path, root, writable, false, false);
}

bool ReplicateRegistryKey(HKEY root, std::string_view path, const char* name,
                          std::string& error) {
  error.clear();
  if (path.empty()) {
    error = kNoSubkeyToReplicate;
    return false;
  }
  if (!IsPredefinedRegistryKey(root)) {
    error = kNotPredefinedToReplicate;
    return false;
  }
  HKEY source, target;
  // The same path is opened in both registry views: the source in the 64-bit one, the target in
  // the 32-bit one. The copy therefore goes in one direction only.
  if (OpenKey(root, path, KEY_READ | KEY_WOW64_64KEY, &source) != ERROR_SUCCESS) {
    error = kNoSourceKey;
    return false;
  }
  std::uint32_t disposition = 0;
  // The target is created before it is known whether the copy will work, so a failed call can
  // leave a new key behind. The disposition records whether the key is new, which decides below if
  // a whole copy is allowed.
  if (CreateKey(root, path, KEY_WRITE | KEY_READ | KEY_WOW64_32KEY, &target, &disposition) !=
      ERROR_SUCCESS) {
    CloseKey(source);
    error = kNoDestinationKey;
    return false;
  }
  bool ok = false;
  // With a name, one value is copied along with its type and replaces what the target has under
  // that name. Without one, the whole key is copied, but only into a key that this call has just
  // made, so settings already in the target are not overwritten.
  if (name) {
    std::string data;
    std::uint32_t type = REG_NONE;
    if (QueryValue(source, name, &type, &data) != ERROR_SUCCESS)
      error = kNoSourceValue;
    else if (SetValue(target, name, type, data.data(), static_cast<std::uint32_t>(data.size())) !=
             ERROR_SUCCESS)
      error = kReplicateValueFailed;
    else
      ok = true;
  } else if (disposition != REG_CREATED_NEW_KEY) {
    error = kDestinationExists;
  } else if (CopyKey(source, "", target) != ERROR_SUCCESS) {
    error = kCopyFailed;
  } else {
    ok = true;
  }
  // All the outcomes above meet here instead of returning early, so both handles are closed once.
  CloseKey(source);
  CloseKey(target);
  return ok;
}

bool QueryRegistryValueReplicating(HKEY root, std::string_view path, std::string_view name,
                                   std::string& error, std::uint32_t* type, void* buffer,
                                   std::uint32_t* size) {
  error.clear();
  HKEY key;
  if (OpenKey(root, path, KEY_READ, &key) != ERROR_SUCCESS) {
    // A key that cannot be opened is first copied as a whole and then opened again. When the copy
    // fails, its message stays in `error` for the caller.
    if (!ReplicateRegistryKey(root, path, nullptr, error) ||
        OpenKey(root, path, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
  }
  // The first query may change *size, so the room is kept and put back before the second.
  // Otherwise that query would be told a wrong size for `buffer`.
  std::uint32_t room = size ? *size : 0;
  long rc = QueryValue(key, name, type, buffer, size);
  // Runs after any failed query, not just for a missing value, and then copies only the named
  // value.
  if (rc != ERROR_SUCCESS && ReplicateRegistryKey(root, path, Str(name).c_str(), error)) {
    if (size) *size = room;
    rc = QueryValue(key, name, type, buffer, size);
  }
  CloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool SetRegistryValueReplicating(HKEY root, std::string_view path, std::string_view name,
                                 std::string& error, std::uint32_t type, const void* data,
                                 std::uint32_t size) {
  error.clear();
  HKEY key;
  if (OpenKey(root, path, kKeyReadWrite, &key) != ERROR_SUCCESS) {
    // The copy is tried first so that a key made here starts with the source's values; only if
    // that fails is an empty key created. `error` may then still hold the text of the failed copy
    // although the write succeeds, so go by the return value.
    bool copied = ReplicateRegistryKey(root, path, nullptr, error) &&
                  OpenKey(root, path, kKeyReadWrite, &key) == ERROR_SUCCESS;
    if (!copied && CreateKey(root, path, kKeyReadWrite, &key) != ERROR_SUCCESS) return false;
  }
  long rc = SetValue(key, name, type, data, size);
  CloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           std::string& error, std::uint32_t* type, void* buffer,
                           std::uint32_t* size) {
  error.clear();
  // Only an empty path gets a message. A read that fails returns false with `error` empty.
  if (path.empty()) {
    error = Printf(kBlankSectionRead, NameOf(root).c_str());
    return false;
  }
  return GetValue(root, path, name, type, buffer, size) == ERROR_SUCCESS;
}

bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           std::string& value, std::string& error) {
  char buffer[kTextBufferSize] = {};
  std::uint32_t size = sizeof buffer;
  // Returning before the assignment leaves `value` as it was, where the ReadRegistryValue form for
  // text empties it.
  if (!ReadRegistryValueView(root, path, name, error, nullptr, buffer, &size)) return false;
  buffer[kTextBufferSize - 1] = '\0';
  value = buffer;
  return true;
}

bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           std::uint32_t& value, std::string& error) {
  // As in QueryRegistryDword, the caller's number is lost on failure, so the bool and int forms
  // below read through a local.
  value = 2147483647;
  std::uint32_t size = sizeof value;
  return ReadRegistryValueView(root, path, name, error, nullptr, &value, &size);
}

bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                           bool& value, std::string& error) {
  std::uint32_t n = 0;
  if (!ReadRegistryValueView(root, path, name, n, error)) return false;
  value = n != 0;
  return true;
}

bool ReadRegistryValueView(HKEY root, std::string_view path, std::string_view name, int& value,
                           std::string& error) {
  std::uint32_t n = 0;
  if (!ReadRegistryValueView(root, path, name, n, error)) return false;
  value = static_cast<int>(n);
  return true;
}

long WriteRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                            std::string& error, std::uint32_t type, const void* data,
                            std::uint32_t size, bool useShell) {
  error.clear();
  std::string rootName = NameOf(root);
  long rc;
  // With `useShell` the whole job goes to PutValue. Otherwise the key is opened or created here,
  // and failing to get the key and failing to write the value have messages of their own.
  if (useShell) {
    rc = PutValue(root, path, name, type, data, size);
  } else {
    HKEY key;
    rc = CreateKey(root, path, KEY_WRITE, &key);
    if (rc != ERROR_SUCCESS) {
      error = Printf(kOpenForSetFailed, rootName.c_str(), Str(path).c_str(), Str(name).c_str(), rc);
      return rc;
    }
    rc = SetValue(key, name, type, data, size);
    CloseKey(key);
  }
  if (rc != ERROR_SUCCESS)
    error = Printf(kSetFailed, rootName.c_str(), Str(path).c_str(), Str(name).c_str(), rc);
  // This is a code, not a yes or no: success is 0, so a caller that tests it as a condition sees
  // true on failure.
  return rc;
}

bool WriteRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                            std::uint32_t value, std::string& error) {
  return WriteRegistryValueView(root, path, name, error, REG_DWORD, &value, 4, false) ==
         ERROR_SUCCESS;
}

bool WriteRegistryValueView(HKEY root, std::string_view path, std::string_view name,
                            std::string_view text, std::string& error) {
  // The size passed on includes the closing zero that TextData added.
  std::string data = TextData(text);
  return WriteRegistryValueView(root, path, name, error, REG_SZ, data.data(),
                                static_cast<std::uint32_t>(data.size()), false) == ERROR_SUCCESS;
}

void WriteAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                               const void* data, std::uint32_t size, std::uint32_t type) {
  std::string error;
  // For the two special roots AppPathFor supplies the application path, so callers pass just the
  // part below it. Neither the code nor the message reaches them.
  WriteRegistryValueView(root, AppPathFor(root, subPath), name, error, type, data, size, false);
}

void WriteAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                               std::uint32_t value) {
  WriteAppRegistryValueView(root, subPath, name, &value, 4, REG_DWORD);
}

void WriteAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                               std::string_view text) {
  std::string data = TextData(text);
  WriteAppRegistryValueView(root, subPath, name, data.data(),
                            static_cast<std::uint32_t>(data.size()), REG_SZ);
}

bool ReadAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                              std::string& data, std::uint32_t* type) {
  HKEY key;
  // Opened and never created, so asking for a setting does not make the application key.
  if (OpenKey(root, AppPathFor(root, subPath), KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool ok = QueryValue(key, name, type, &data) == ERROR_SUCCESS;
  CloseKey(key);
  return ok;
}

std::uint32_t ReadAppRegistryValueView(HKEY root, std::string_view subPath,
                                       std::string_view name, std::uint32_t def) {
  std::string data;
  if (!ReadAppRegistryValueView(root, subPath, name, data)) return def;
  std::uint32_t n = 0;
  // Short data is filled up with zeros as in FindRegistryDword, so an existing value without bytes
  // gives 0 and not `def`.
  std::memcpy(&n, data.data(), std::min<size_t>(data.size(), 4));
  return n;
}

std::string ReadAppRegistryValueView(HKEY root, std::string_view subPath, std::string_view name,
                                     std::string_view def) {
  std::string data;
  // The bytes are returned as QueryValue gave them, without the cut at the first zero that
  // FindRegistryString makes.
  return ReadAppRegistryValueView(root, subPath, name, data) ? data : Str(def);
}

int ReadRegistryValuesView(HKEY root, std::string_view path,
                           std::map<std::string, std::string>* map, bool prefix, bool openOnly,
                           bool numbersAsText) {
  if (!root || !map) return 0;
  // With `openOnly` false a missing key is created by this read; the result is then 0 and an empty
  // map.
  HKEY key = OpenRegistryKeyView(path, root, false, prefix, openOnly);
  if (!key) return 0;
  // Cleared only once the key is open, so after a failed open the map still has its old content
  // while the result is 0.
  map->clear();
  std::uint32_t index = 0, type = REG_NONE;
  std::string name, data;
  // The index counts each value met, also those that are not put in the map. A text, a number and
  // a binary value with `numbersAsText` false give 3 but one entry.
  for (; EnumValue(key, index, &name, &type, &data) == ERROR_SUCCESS; ++index) {
    if (type == REG_SZ) {
      (*map)[name] = UpToZero(data);
    } else if (type == REG_DWORD && numbersAsText && data.size() == 4) {
      // A stored 4294967295 therefore appears as "-1". The size test above makes sure that four
      // bytes are there to copy.
      std::int32_t n = 0;  // a DWORD printed with "%ld" reads as signed
      std::memcpy(&n, data.data(), 4);
      (*map)[name] = Printf("%ld", static_cast<long>(n));
    }
  }
  CloseKey(key);
  return static_cast<int>(index);
}

int EnumRegistrySubKeysView(HKEY root, std::string_view path, std::vector<std::string>& names,
                            bool prefix) {
  // The last argument is open-only, so listing does not create the key. When it cannot be opened,
  // `names` keeps its old content.
  HKEY key = OpenRegistryKeyView(path, root, false, prefix, true);
  if (!key) return 0;
  names.clear();
  std::string name;
  for (std::uint32_t i = 0; EnumKey(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  CloseKey(key);
  return static_cast<int>(names.size());
}

namespace {

// Opens root\path for writing in `view` and runs `remove` on it.
template <typename F>
bool RemoveIn(HKEY root, std::string_view path, std::string_view name, std::uint32_t view,
              int* found, F remove) {
  // An empty name is refused, so a key's default value, which has an empty name in the Windows
  // registry, cannot be deleted this way.
  if (path.empty() || name.empty()) return false;
  HKEY key;
  if (OpenKey(root, path, KEY_WRITE | view, &key) != ERROR_SUCCESS) return false;
  // Set as soon as the key opens, even if the removal then fails. It is not reset on the other
  // paths, so the caller has to clear it beforehand.
  if (found) *found = 1;
  bool ok = remove(key) == ERROR_SUCCESS;
  CloseKey(key);
  return ok;
}

}  // namespace

bool DeleteRegistryValue(HKEY root, std::string_view path, std::string_view name,
                         std::uint32_t view, int* found) {
  return RemoveIn(root, path, name, view, found, [&](HKEY key) { return DeleteValue(key, name); });
}

bool DeleteRegistrySubKey(HKEY root, std::string_view path, std::string_view subkey,
                          std::uint32_t view, int* found) {
  // The subkey is passed as the name too, so that RemoveIn's empty test covers it. `view` is used
  // for opening the parent and again for the deletion.
  return RemoveIn(root, path, subkey, view, found,
                  [&](HKEY key) { return DeleteKey(key, subkey, view); });
}

bool DeleteRegistryValueViews(HKEY root, std::string_view path, std::string_view name,
                              int* found) {
  return DeleteRegistryValue(root, path, name, 0, found);
}

bool DeleteRegistrySubKeyViews(HKEY root, std::string_view path, std::string_view subkey,
                               int* found) {
  return DeleteRegistrySubKey(root, path, subkey, 0, found);
}

bool TestRegistryAccess(HKEY root, std::string_view path, std::string& error, bool openOnly,
                        bool noCopy) {
  error.clear();
  std::string rootName = NameOf(root);
  std::string where = Str(path);
  bool created = false;
  // Write access is asked for at once, so a key that can only be read fails here. `openOnly`
  // decides whether a missing path is an error or is created.
  HKEY key = OpenRegistryKeyViewEx(path, &created, root, true, false, openOnly, noCopy);
  if (!key) {
    error = Printf(kUnableToOpenKey, rootName.c_str(), where.c_str());
    return false;
  }
  CloseKey(key);
  std::string ignored;
  int found = 0;
  const std::uint32_t hundred = 100;
  // A nonzero code means failure here. Its own text goes to `ignored`, because the caller gets the
  // shorter message below instead.
  if (WriteRegistryValueView(root, path, kTestValue, ignored, REG_DWORD, &hundred, 4, true)) {
    error = Printf(kUnableToWriteKey, rootName.c_str(), where.c_str());
    return false;
  }
  DeleteRegistryValueViews(root, path, kTestValue, &found);

  std::string subPath = JoinPath(path, kTestKey);
  // The test subkey may be created even when `openOnly` is set, since that flag covers only the
  // path itself.
  HKEY sub = OpenRegistryKeyViewEx(subPath, &created, root, true, false, false, true);
  if (!sub) {
    error = Printf(kUnableToCreateSubKey, kTestKey, rootName.c_str(), where.c_str());
    return false;
  }
  bool ok = WriteRegistryDword(sub, kTestValue, hundred) == ERROR_SUCCESS;
  // The value and the subkey are removed before the result is judged, so a failed write does not
  // leave them behind.
  DeleteValue(sub, kTestValue);
  CloseKey(sub);
  DeleteRegistrySubKeyViews(root, path, kTestKey, &found);
  if (ok) {
    // The second round names the subkey by path through PutValue, after the first one was deleted.
    // It tries a way of writing that the open handle above does not cover, and it cleans up again
    // afterwards.
    ok = WriteRegistryValueView(root, subPath, kTestValue, ignored, REG_DWORD, &hundred, 4, true) ==
         ERROR_SUCCESS;
    DeleteRegistryValueViews(root, subPath, kTestValue, &found);
    DeleteRegistrySubKeyViews(root, path, kTestKey, &found);
  }
  if (!ok) error = Printf(kUnableToWriteKey, rootName.c_str(), subPath.c_str());
  return ok;
}

bool TestAppRegistryAccess(std::string& error) {
  std::string app;
  GetAppRegistryPath(app);
  // The levels are tested from the top down and the first failure stops the chain, so `error`
  // describes the highest level that fails. The maker and application keys must exist already;
  // only the settings key may be created by the test.
  return TestRegistryAccess(HKEY_LOCAL_MACHINE, JoinPath(kSoftware, kMakerFolder), error, true,
                            true) &&
         TestRegistryAccess(HKEY_LOCAL_MACHINE, app, error, true, true) &&
         TestRegistryAccess(HKEY_LOCAL_MACHINE, JoinPath(app, kSettingsKey), error, false, false);
}

// ---- CRegistryPathKey -------------------------------------------------------------------------

CRegistryPathKey::CRegistryPathKey(std::string_view path, bool create) {
  // A constructor has no result to give, so the code is dropped. Call Open directly when the
  // reason for a failure matters.
  Open(path, nullptr, create, nullptr, KEY_ALL_ACCESS);
}

CRegistryPathKey::~CRegistryPathKey() { Close(); }

void CRegistryPathKey::Close() {
  if (key_) CloseKey(key_);
  // Reset so that a second Close, such as the one from the destructor, does nothing.
  key_ = HKEY{};
}

long CRegistryPathKey::Open(std::string_view path, std::string* error, bool create,
                            const char* machine, std::uint32_t access) {
  // The old key goes first, so after a failed Open the object holds no key instead of the previous
  // one.
  Close();
  while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);
  // Together with the ']' handling below, this accepts a path written in square brackets as well
  // as a bare one.
  if (!path.empty() && path.front() == '[') path.remove_prefix(1);
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    // Empty parts are dropped, so doubled or trailing backslashes do no harm: "[HKEY_USERS\A\\B]"
    // gives HKEY_USERS, A and B.
    if (c == '\\' || c == ']') {
      if (!part.empty()) parts.push_back(std::move(part));
      // A moved-from string has no defined content, so it is cleared before the next part is
      // collected.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));

  static const std::pair<const char*, HKEY> kRoots[] = {
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS}};
  HKEY key{};
  std::string first = parts.empty() ? std::string() : parts.front();
  // Upper and lower case are treated alike, but only these four full names match; the short form
  // "HKCU" ends in ERROR_INVALID_PARAMETER.
  for (const auto& [name, root] : kRoots)
    if (strcasecmp(first.c_str(), name) == 0) key = root;
  if (!key) {
    if (error) *error = Printf(kNotRootKey, first.c_str());
    return ERROR_INVALID_PARAMETER;
  }
  // Null, an empty text and kLocalMachine pass. Any other machine name is refused with a code
  // alone, and `error` is not touched.
  if (machine && *machine && std::strcmp(machine, kLocalMachine) != 0) return ERROR_BAD_NETPATH;

  for (size_t i = 1; i < parts.size(); ++i) {
    HKEY next;
    // `create` counts only together with exactly KEY_ALL_ACCESS. Otherwise the parts are opened:
    // the one directly below the root for reading only, whatever `access` says, and the deeper
    // ones with `access`.
    long rc = (create && access == KEY_ALL_ACCESS)
                  ? CreateKey(key, parts[i], kKeyReadWrite, &next)
                  : OpenKey(key, parts[i], i == 1 ? KEY_READ : access, &next);
    // The parent is closed before the code is checked, so a path that breaks off halfway leaves no
    // handle open.
    CloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;
    key = next;
  }
  // Reached only after the whole path was walked, so `key_` does not hold a key from halfway. A
  // path of just a root name stores that root.
  key_ = key;
  return ERROR_SUCCESS;
}

int CRegistryPathKey::DeleteSubKeysWithPrefix(std::string_view prefix) {
  std::vector<std::string> matches;
  std::string name;
  long rc;
  // Names are collected first and deleted afterwards, because deleting during the enumeration
  // would move later subkeys to lower indexes and skip some. The comparison is case-sensitive, and
  // an empty prefix matches every subkey.
  for (enumIndex_ = 0; (rc = EnumKey(key_, enumIndex_, &name)) == ERROR_SUCCESS; ++enumIndex_)
    if (name.compare(0, prefix.size(), prefix) == 0) matches.push_back(name);
  for (const auto& match : matches) DeleteTree(key_, match);
  // 1 means that the listing ran to its regular end and something matched; the DeleteTree results
  // are not counted. If the listing broke off early, the matches found so far are deleted all the
  // same and the result is 0.
  return rc == ERROR_NO_MORE_ITEMS && !matches.empty() ? 1 : 0;
}

// ---- Profile ---------------------------------------------------------------------------------

int GetProfileInt(const char* section, const char* entry, int def) {
  std::uint32_t type = REG_NONE;
  std::string data;
  // Stricter than FindRegistryDword: a value of another type or size gives the default instead of
  // a number pieced together from its bytes.
  if (!ReadProfileValue(section, entry, type, data) || type != REG_DWORD || data.size() != 4)
    return def;
  std::uint32_t n = 0;
  std::memcpy(&n, data.data(), 4);
  return static_cast<int>(n);
}

std::string GetProfileString(const char* section, const char* entry, const char* def) {
  std::uint32_t type = REG_NONE;
  std::string data;
  // A null default becomes an empty text, since a std::string must not be made from a null
  // pointer.
  if (!ReadProfileValue(section, entry, type, data) || type != REG_SZ) return def ? def : "";
  return UpToZero(data);
}

bool GetProfileBinary(const char* section, const char* entry, std::string& bytes) {
  std::uint32_t type = REG_NONE;
  std::string data;
  if (!ReadProfileValue(section, entry, type, data) || type != REG_BINARY) return false;
  // Assigned only on success; a missing entry or one of another type leaves `bytes` as it was.
  bytes = std::move(data);
  return true;
}

bool WriteProfileInt(const char* section, const char* entry, int value) {
  // A negative number is stored by its bits: -1 goes in as 4294967295, and GetProfileInt turns it
  // back into -1.
  return WriteProfileValue(section, entry, REG_DWORD, Bytes(static_cast<std::uint32_t>(value)));
}

bool WriteProfileString(const char* section, const char* entry, const char* value) {
  if (!section) return false;
  // A null entry deletes the whole section with everything below it. A section that does not exist
  // counts as success, because the wanted state is already reached.
  if (!entry) {
    long rc = DeleteTree(HKEY_CURRENT_USER, SectionPath(section));
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  }
  // A null value deletes the one entry. Here a section that cannot be opened gives false, unlike
  // the deletion of a whole section above.
  if (!value) {
    HKEY key;
    if (OpenKey(HKEY_CURRENT_USER, SectionPath(section), KEY_WRITE, &key) != ERROR_SUCCESS)
      return false;
    long rc = DeleteValue(key, entry);
    CloseKey(key);
    return rc == ERROR_SUCCESS;
  }
  return WriteProfileValue(section, entry, REG_SZ, TextData(value));
}

bool WriteProfileBinary(const char* section, const char* entry, std::string_view bytes) {
  // Stored without a closing zero, so GetProfileBinary can tell the data by its type and gets no
  // extra byte from here.
  return WriteProfileValue(section, entry, REG_BINARY, Str(bytes));
}

}  // namespace tarn
