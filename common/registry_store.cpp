/*
 * Keeps a Windows-style registry in two text files, one for the user and one for the machine, each
 * parsed into a tree of keys and values. A handle stands for a hive and a path of names; reads go
 * through Resolve, Load and Walk, and Load parses again only when the file's signature has
 * changed. Changes run in Mutate, which locks a side file, re-reads the tree, applies a callback
 * and writes the whole tree back. A reload replaces the tree, so no Key pointer may be kept across
 * one. Hives and handles live in one State object guarded by a recursive mutex.
 */
#include "common/registry_store.h"

#include "common/file_util.h"
#include "common/string_util.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarn::reg {
namespace {

// ---- Texts of the store -------------------------------------------------------------------

constexpr const char kHeader[] = "REGEDIT4";
constexpr const char kUserFile[] = "user.reg";
constexpr const char kMachineFile[] = "machine.reg";
constexpr const char kMachineDir[] = "/etc/tarnwell";
constexpr const char kWow6432Node[] = "Wow6432Node";
constexpr const char kDamaged[] =
    "%s:%d: %s. The settings file is damaged and is left as it is; its settings cannot be read "
    "or changed until it is repaired or removed.";
constexpr const char kUnreadable[] = "%s: cannot read the settings file: %s.";
constexpr const char kNoHeader[] = "the file does not begin with \"REGEDIT4\"";
constexpr const char kValueOutsideKey[] = "a value line before the first [key] line";
// The one problem text that is a format: Section fills in the root name through Printf, while the
// others go to Fail as they stand.
constexpr const char kBadSection[] = "a [key] line for another root than %s";
constexpr const char kNoEquals[] = "'=' expected after the value name";
constexpr const char kUnterminated[] = "text without its closing quote";
constexpr const char kBadEscape[] = "unknown escape in quoted text";
constexpr const char kBadDword[] = "dword: needs 1 to 8 hex digits";
constexpr const char kBadHex[] = "hex data must be two-digit bytes separated by commas";
constexpr const char kBadType[] = "bad type number in hex(...)";
constexpr const char kUnknownForm[] = "unknown value form (expected \"text\", dword: or hex:)";
constexpr const char kTrailing[] = "unexpected text after the value";
constexpr const char kBadLine[] = "a line that is neither [key], a value nor a ; comment";

// ---- Names -----------------------------------------------------------------------------------

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds only ASCII letters, so other bytes must match exactly. NameLess has to treat the same
// pairs as equal, or a lookup in the subkey map and a direct comparison would disagree.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Orders names by their ASCII upper-case form, compared as unsigned bytes. When one name is a
// prefix of the other the shorter comes first, so "Soft" sorts before "SOFTWARE". is_transparent
// lets the map be searched with a string_view without building a std::string.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      auto x = static_cast<unsigned char>(Upper(a[i]));
      auto y = static_cast<unsigned char>(Upper(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Key names are written to the file unescaped inside a [key] line, so a control character such as
// a newline would split that line and damage the file. Extend applies this check to the names that
// callers pass in.
bool ValidKeyName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// ---- The in-memory tree ----------------------------------------------------------------------

struct Value {
  std::string name;
  std::uint32_t type = REG_NONE;
  // Raw bytes. Text read from the quoted form includes its terminating NUL.
  std::string data;
};

// Subkeys are held through unique_ptr, so a Key keeps its address while siblings are added. Values
// stay in the order in which they were first set.
struct Key {
  std::string name;
  std::vector<Value> values;
  std::map<std::string, std::unique_ptr<Key>, NameLess> subkeys;

  Key* Find(std::string_view child) const {
    auto it = subkeys.find(child);
    return it == subkeys.end() ? nullptr : it->second.get();
  }
  // An existing child is found whatever its letter case, so the spelling first used stays. For a
  // new one the reference is taken before the pointer goes into the map; it remains valid because
  // only the pointer moves, not the Key.
  Key& Make(std::string_view child) {
    if (Key* k = Find(child)) return *k;
    auto k = std::make_unique<Key>();
    k->name = std::string(child);
    Key& ref = *k;
    subkeys.emplace(ref.name, std::move(k));
    return ref;
  }
  // The pointer goes stale when a value is added or erased, since the vector may move its
  // elements.
  Value* FindValue(std::string_view n) {
    for (auto& v : values)
      if (SameName(v.name, n)) return &v;
    return nullptr;
  }
  // An existing value keeps its position and the spelling of its name; only type and data change.
  void Set(std::string_view n, std::uint32_t type, std::string data) {
    if (Value* v = FindValue(n)) {
      v->type = type;
      v->data = std::move(data);
    } else {
      values.push_back(Value{std::string(n), type, std::move(data)});
    }
  }
  // Merges instead of replacing: values and subkeys found only in this key stay, and values of the
  // same name take the other key's type and data. `other` must not change during the walk, which
  // is why CopyKey passes a snapshot.
  void CopyFrom(const Key& other) {
    for (const auto& v : other.values) Set(v.name, v.type, v.data);
    for (const auto& [name, sub] : other.subkeys) Make(sub->name).CopyFrom(*sub);
  }
};

// An empty path gives the root itself.
Key* Walk(Key& root, const std::vector<std::string>& path) {
  Key* k = &root;
  for (const auto& part : path) {
    k = k->Find(part);
    if (!k) return nullptr;
  }
  return k;
}

// ---- File format -----------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view text) {
  // The reverse of Quoted: C:\a becomes C:\\a and a tab becomes \x09. A raw newline would end the
  // value line, so control characters have to be escaped. Bytes from 0x80 up pass unchanged.
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
}

void AppendHex(std::string& out, std::string_view data) {
  for (size_t i = 0; i < data.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
    if (i) out += ',';
    out += buf;
  }
}

void AppendValue(std::string& out, const Value& v) {
  if (v.name.empty()) {
    out += '@';
  } else {
    out += '"';
    AppendEscaped(out, v.name);
    out += '"';
  }
  out += '=';
  // Only text that ends in NUL gets the quoted form, because the parser adds one NUL when it reads
  // it back: the bytes 61 62 00 are written as "ab". Text without the terminator goes out as
  // hex(...) with its type number, so no byte is gained or lost.
  if (v.type == REG_SZ && !v.data.empty() && v.data.back() == '\0') {
    out += '"';
    AppendEscaped(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    out += '"';
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    // The bytes are taken in the machine's own order, and ValueLine stores them the same way; 31
    // is written as dword:0000001f. A REG_DWORD of another length falls through to the hex form.
    std::uint32_t n = 0;
    std::memcpy(&n, v.data.data(), 4);
    char buf[24];
    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(n));
    out += buf;
  } else {
    if (v.type == REG_BINARY) {
      out += "hex:";
    } else {
      char buf[24];
      std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
      out += buf;
    }
    AppendHex(out, v.data);
  }
  out += '\n';
}

// A key gets its [path] section even when it has no values, so that empty keys survive a save.
void AppendKey(std::string& out, const Key& key, const std::string& path) {
  out += "\n[";
  out += path;
  out += "]\n";
  for (const auto& v : key.values) AppendValue(out, v);
  for (const auto& [name, sub] : key.subkeys) AppendKey(out, *sub, path + "\\" + sub->name);
}

std::string Serialize(const Key& root, const char* rootName) {
  std::string out = kHeader;
  out += '\n';
  AppendKey(out, root, rootName);
  return out;
}

// Reads one hive file's text; on failure `problem` says what is wrong on line `line`.
class Parser {
 public:
  Parser(std::string_view text, const char* rootName) : text_(text), rootName_(rootName) {}

  // Goes line by line, with `current` as the key that value lines belong to until the next [key]
  // line. Blank lines and ; comments may come before the header, and a text with nothing else
  // passes as an empty hive. On failure the tree may be partly filled, and Load discards it.
  bool Run(Key& root) {
    bool header = false;
    Key* current = nullptr;
    size_t pos = 0;
    while (pos < text_.size()) {
      size_t end = text_.find('\n', pos);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(pos, end - pos);
      pos = end + 1;
      ++line_;
      // Accepts files with CRLF line ends.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      std::string_view trimmed = TrimLeft(line);
      if (trimmed.empty() || trimmed.front() == ';') continue;
      if (!header) {
        if (trimmed != kHeader) return Fail(kNoHeader);
        header = true;
      } else if (trimmed.front() == '[') {
        current = Section(trimmed, root);
        if (!current) return false;
      } else if (trimmed.front() == '"' || trimmed.front() == '@') {
        if (!current) return Fail(kValueOutsideKey);
        if (!ValueLine(trimmed, *current)) return false;
      } else {
        return Fail(kBadLine);
      }
    }
    return true;
  }

  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  static std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
  }

  bool Fail(std::string what) {
    problem_ = std::move(what);
    return false;
  }

  // Only the last ']' closes the line, so a key name may contain brackets itself. The first part
  // must be this hive's root, compared without case. The other keys are made as needed, so a
  // section that appears twice adds to the same key.
  Key* Section(std::string_view line, Key& root) {
    while (line.size() > 1 && line.back() != ']' && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.size() < 2 || line.back() != ']') {
      Fail(kBadLine);
      return nullptr;
    }
    auto parts = SplitPath(line.substr(1, line.size() - 2));
    if (parts.empty() || !SameName(parts.front(), rootName_)) {
      Fail(Printf(kBadSection, rootName_));
      return nullptr;
    }
    Key* k = &root;
    for (size_t i = 1; i < parts.size(); ++i) k = &k->Make(parts[i]);
    return k;
  }

  // A quoted text at the front of `s`, unescaped into `out`; `s` moves past it.
  bool Quoted(std::string_view& s, std::string& out) {
    // Starts behind the opening quote, which the callers have checked. \x takes exactly two hex
    // digits: \x41 adds 'A' and moves on by 4, and the test i + 3 < s.size() keeps both digits
    // inside the text.
    size_t i = 1;
    while (i < s.size() && s[i] != '"') {
      if (s[i] == '\\') {
        if (i + 1 >= s.size()) return Fail(kUnterminated);
        char e = s[i + 1];
        if (e == '\\' || e == '"') {
          out += e;
          i += 2;
        } else if (e == 'x' && i + 3 < s.size() && HexDigitValue(s[i + 2]) >= 0 &&
                   HexDigitValue(s[i + 3]) >= 0) {
          out += static_cast<char>(HexDigitValue(s[i + 2]) * 16 + HexDigitValue(s[i + 3]));
          i += 4;
        } else {
          return Fail(kBadEscape);
        }
      } else {
        out += s[i++];
      }
    }
    if (i >= s.size()) return Fail(kUnterminated);
    s.remove_prefix(i + 1);
    return true;
  }

  // An empty list is valid and gives no bytes. "01,ff" gives two bytes, while "01," fails because
  // a comma must be followed by another byte. The list stands on one line, as AppendHex writes it;
  // there is no continuation form.
  bool HexBytes(std::string_view s, std::string& out) {
    while (!s.empty()) {
      if (s.size() < 2 || HexDigitValue(s[0]) < 0 || HexDigitValue(s[1]) < 0) return Fail(kBadHex);
      out += static_cast<char>(HexDigitValue(s[0]) * 16 + HexDigitValue(s[1]));
      s.remove_prefix(2);
      if (s.empty()) break;
      if (s.front() != ',' || s.size() == 1) return Fail(kBadHex);
      s.remove_prefix(1);
    }
    return true;
  }

  // '@' stands for the unnamed value, whose name is the empty string. Blanks may follow a value
  // but nothing else, not even a ; comment. When a name appears twice in a key the later line
  // wins, through Key::Set.
  bool ValueLine(std::string_view s, Key& key) {
    std::string name;
    if (s.front() == '@') {
      s.remove_prefix(1);
    } else if (!Quoted(s, name)) {
      return false;
    }
    if (s.empty() || s.front() != '=') return Fail(kNoEquals);
    s.remove_prefix(1);
    std::uint32_t type = REG_NONE;
    std::string data;
    if (!s.empty() && s.front() == '"') {
      if (!Quoted(s, data)) return false;
      // Puts back the terminator that AppendValue leaves out.
      data += '\0';
      type = REG_SZ;
      while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
      if (!s.empty()) return Fail(kTrailing);
    } else if (s.substr(0, 6) == "dword:") {
      s.remove_prefix(6);
      while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
      // Eight digits are the most that fit in 32 bits, so the sum below cannot overflow.
      if (s.empty() || s.size() > 8) return Fail(kBadDword);
      std::uint32_t n = 0;
      for (char c : s) {
        if (HexDigitValue(c) < 0) return Fail(kBadDword);
        n = n * 16 + static_cast<std::uint32_t>(HexDigitValue(c));
      }
      data.assign(reinterpret_cast<const char*>(&n), 4);
      type = REG_DWORD;
    } else if (s.substr(0, 4) == "hex:" || s.substr(0, 4) == "hex(") {
      type = REG_BINARY;
      if (s[3] == '(') {
        size_t close = s.find("):");
        // The type number starts at index 4, so a `close` from 5 to 12 means 1 to 8 hex digits. In
        // "hex(2):" it is 5, and the type is 2.
        if (close == std::string_view::npos || close == 4 || close > 12) return Fail(kBadType);
        type = 0;
        for (char c : s.substr(4, close - 4)) {
          if (HexDigitValue(c) < 0) return Fail(kBadType);
          type = type * 16 + static_cast<std::uint32_t>(HexDigitValue(c));
        }
        s.remove_prefix(close + 2);
      } else {
        s.remove_prefix(4);
      }
      while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
      if (!HexBytes(s, data)) return false;
    } else {
      return Fail(kUnknownForm);
    }
    key.Set(name, type, std::move(data));
    return true;
  }

  std::string_view text_;
  const char* rootName_;
  int line_ = 0;
  std::string problem_;
};

// ---- Hives -----------------------------------------------------------------------------------

struct FileSig {
  dev_t dev = 0;
  ino_t ino = 0;
  // No real file has size -1, so a default signature means that there was no file; Load relies on
  // this.
  off_t size = -1;
  timespec mtime{};
  // Device and inode reveal a file that was renamed into place, even when size and time happen to
  // match.
  bool operator==(const FileSig& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

FileSig SigOf(const struct stat& st) { return FileSig{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

// One settings file and the tree read from it. `sig` tells whether the tree still matches the
// file. While `error` is set the tree holds just the standard keys, and `errorText` has the
// message for the user.
struct Hive {
  const char* rootName;
  bool machine;
  std::string path;  // the file the tree below was read from
  bool loaded = false;
  FileSig sig;
  Key root;
  long error = ERROR_SUCCESS;
  std::string errorText;
};

// Handles keep names instead of Key pointers because a reload builds a new tree. When the key has
// been deleted, Walk fails and the call gives ERROR_KEY_DELETED; when a key is created again at
// the same path, the old handle works again.
struct OpenKeyRec {
  Hive* hive = nullptr;  // null: a root without a backing file (always empty, read-only)
  std::vector<std::string> path;
  std::uint32_t access = 0;
};

// Everything the store keeps between calls. Made on first use and never destroyed, so that
// other objects' constructors and destructors may read settings too.
struct State {
  // Recursive because public calls use each other while holding it, as GetValue does with OpenKey,
  // QueryValue and CloseKey.
  std::recursive_mutex mutex;
  Hive user{"HKEY_CURRENT_USER", false, {}, false, {}, {}, ERROR_SUCCESS, {}};
  Hive machine{"HKEY_LOCAL_MACHINE", true, {}, false, {}, {}, ERROR_SUCCESS, {}};
  std::map<std::uintptr_t, OpenKeyRec> handles;
  // Only counts up, so the id of a closed handle is not given to a later one.
  std::uintptr_t nextHandle = 1;
  int failWrites = 0;
  int throwNext = 0;
};

State& S() {
  static State* state = new State;
  return *state;
}

// A relative XDG_CONFIG_HOME is ignored. Without HOME the folder comes from the password database,
// with "/" as the last resort.
std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/";
  }
  return std::string(home) + "/.config";
}

// The environment variable puts both hives in one folder, which works because their file names
// differ. It is read on each call, and Load notices a new path and reads from there.
std::string HiveDir(const Hive& h) {
  const char* dir = std::getenv("TARNIX_REGISTRY_DIR");
  if (dir && *dir) return dir;
  return h.machine ? std::string(kMachineDir) : ConfigHome() + "/tarnwell";
}

std::string HivePath(const Hive& h) {
  return HiveDir(h) + "/" + (h.machine ? kMachineFile : kUserFile);
}

// Codes without a closer match come out as ERROR_REGISTRY_IO_FAILED.
long CodeOfErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_OUTOFMEMORY;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

bool ReadWhole(const std::string& path, std::string& text, struct stat& st, int& err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return false;
  }
  // Taken from the open descriptor and not from the path, so the signature belongs to the very
  // file whose text is read, even if another is renamed into place meanwhile.
  bool ok = ::fstat(fd, &st) == 0;
  text.clear();
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  // Saved before close, which may change errno.
  if (!ok) err = errno;
  ::close(fd);
  return ok;
}

// Keys that always exist, as on Windows: SOFTWARE, and the user's SOFTWARE\Classes behind
// HKEY_CLASSES_ROOT. They reach the file with the first change.
void AddStandardKeys(Hive& h) {
  Key& software = h.root.Make("SOFTWARE");
  if (!h.machine) software.Make("Classes");
}

// Brings the hive's tree up to date with its file. `force` re-reads even an unchanged file.
long Load(Hive& h, bool force = false) {
  std::string path = HivePath(h);
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0;
  // The tree is kept in two cases. Either the file's signature is unchanged, which also holds
  // after a failed parse, so a damaged file is not parsed again on each call; or there was no file
  // before and there is none now. A new path or a file that has appeared since leads to a fresh
  // read.
  if (!force && h.loaded && path == h.path &&
      (exists ? h.sig == SigOf(st) : h.sig.size == -1 && h.error == ERROR_SUCCESS))
    return h.error;
  h.path = path;
  h.loaded = true;
  // From here on, pointers into the old tree are invalid.
  h.root = Key{};
  h.error = ERROR_SUCCESS;
  h.errorText.clear();
  h.sig = FileSig{};
  std::string text;
  int err = 0;
  if (!ReadWhole(path, text, st, err)) {
    if (err != ENOENT) {
      h.error = CodeOfErrno(err);
      h.errorText = Printf(kUnreadable, path.c_str(), std::strerror(err));
      h.loaded = false;  // try again next time
    }
    AddStandardKeys(h);  // no file yet: an empty hive
    return h.error;
  }
  h.sig = SigOf(st);
  Parser parser(text, h.rootName);
  if (!parser.Run(h.root)) {
    // Drops the lines read before the bad one, so that callers do not see half a file. The error
    // code makes Mutate stop before Save, which is what leaves the damaged file as it is.
    h.root = Key{};
    h.error = ERROR_INVALID_DATA;
    h.errorText = Printf(kDamaged, path.c_str(), parser.line(), parser.problem().c_str());
  }
  AddStandardKeys(h);
  return h.error;
}

// Creates each missing level in turn: "/a/b" gives "/a", then "/a/b". Starting at index 1 skips
// the leading slash. Folders that exist answer EEXIST and keep their mode.
long MakeDirs(const std::string& dir, mode_t mode) {
  std::string part;
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      part = dir.substr(0, i);
      if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return CodeOfErrno(errno);
    }
  }
  return ERROR_SUCCESS;
}

// Writes the tree to a new file beside the hive and renames it over the hive.
long Save(Hive& h) {
  std::string text = Serialize(h.root, h.rootName);
  // h.path was set by the forced Load in Mutate, so this writes to the file the tree came from.
  const int err = ReplaceFileContents(h.path, text, h.machine ? 0644 : 0600);
  if (err != 0) return CodeOfErrno(err);
  struct stat st {};
  // Records the new signature so that the next Load does not parse the text just written. If stat
  // fails, the old signature stays and the next Load reads the file again.
  if (::stat(h.path.c_str(), &st) == 0) h.sig = SigOf(st);
  return ERROR_SUCCESS;
}

// Runs one change on the hive's tree under the hive's lock. `change` returns an error code and
// sets `dirty` when the tree must be written back.
long Mutate(Hive& h, const std::function<long(Key& root, bool& dirty)>& change) {
  // Comes first, so an injected failure leaves nothing behind on disk.
  if (S().failWrites) return CodeOfErrno(S().failWrites);
  std::string dir = HiveDir(h);
  if (long rc = MakeDirs(dir, h.machine ? 0755 : 0700)) return rc;
  // The lock is on a file of its own, so it works before the hive file exists and still holds when
  // that file is replaced.
  std::string lockPath = HivePath(h) + ".lock";
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return CodeOfErrno(errno);
  int rc;
  while ((rc = ::flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
  }
  long result = rc == 0 ? ERROR_SUCCESS : CodeOfErrno(errno);
  // Read again under the lock even if the file looks unchanged, so that the change is applied to
  // what other processes wrote last and does not undo it. The callback gets this new tree and must
  // walk to its key afresh.
  if (result == ERROR_SUCCESS) result = Load(h, true);
  if (result == ERROR_SUCCESS) {
    bool dirty = false;
    result = change(h.root, dirty);
    if (result == ERROR_SUCCESS && dirty) result = Save(h);
    if (result != ERROR_SUCCESS) h.loaded = false;  // drop a half-applied change
  }
  ::close(lock);  // releases the lock
  return result;
}

// ---- Handles ---------------------------------------------------------------------------------



bool IsPredefined(HKEY key) {
  return (key.id >= HKEY_CLASSES_ROOT.id && key.id <= HKEY_DYN_DATA.id) ||
         key == HKEY_PERFORMANCE_TEXT || key == HKEY_PERFORMANCE_NLSTEXT;
}

// Where a handle points: its hive and the path of its key in that hive.
long Resolve(HKEY key, OpenKeyRec& out) {
  // The exchange clears the request, so that a single call throws.
  if (int kind = std::exchange(S().throwNext, 0)) {
    if (kind == 1) throw std::runtime_error("injected failure");
    throw kind;
  }
  out = OpenKeyRec{};
  // Predefined roots grant all access; for an opened handle the stored record replaces this below.
  out.access = KEY_ALL_ACCESS;
  if (key == HKEY_CURRENT_USER) {
    out.hive = &S().user;
  } else if (key == HKEY_LOCAL_MACHINE) {
    out.hive = &S().machine;
  } else if (key == HKEY_CLASSES_ROOT) {
    // This root has no file of its own. It is a view into the user hive, so opening "X" under it
    // reaches SOFTWARE\Classes\X there.
    out.hive = &S().user;
    out.path = {"SOFTWARE", "Classes"};
  } else if (!IsPredefined(key)) {
    auto it = S().handles.find(key.id);
    if (it == S().handles.end()) return ERROR_INVALID_HANDLE;
    out = it->second;
  }
  return ERROR_SUCCESS;
}

// `base` extended by `subkey`, in the view that `access` asks for.
long Extend(const OpenKeyRec& base, std::string_view subkey, std::uint32_t access,
            std::vector<std::string>& path) {
  path = base.path;
  for (auto& part : SplitPath(subkey)) {
    if (!ValidKeyName(part)) return ERROR_INVALID_PARAMETER;
    path.push_back(std::move(part));
  }
  // The 32-bit view applies to the machine's SOFTWARE key only: SOFTWARE\X becomes
  // SOFTWARE\Wow6432Node\X. A path that already has the node is left alone, so going on from a
  // handle opened in that view does not insert it twice.
  if ((access & KEY_WOW64_32KEY) && base.hive == &S().machine && !path.empty() &&
      SameName(path[0], "SOFTWARE") && (path.size() < 2 || !SameName(path[1], kWow6432Node)))
    path.insert(path.begin() + 1, kWow6432Node);
  return ERROR_SUCCESS;
}

// `root` must be the hive's current tree and contain the whole path; OpenKey and CreateKey see to
// that first.
HKEY NewHandle(Hive* hive, const Key& root, const std::vector<std::string>& path,
               std::uint32_t access) {
  OpenKeyRec rec{hive, {}, access};
  const Key* k = &root;
  for (const auto& part : path) {  // keep the case the keys were created with
    k = k->Find(part);
    rec.path.push_back(k ? k->name : part);
    if (!k) k = &root;
  }
  std::uintptr_t id = S().nextHandle++;
  S().handles.emplace(id, std::move(rec));
  return HKEY{id};
}

// The key that an open handle points at, for reading.
long KeyOf(HKEY key, std::uint32_t need, Key*& out, OpenKeyRec* rec = nullptr) {
  OpenKeyRec r;
  if (long rc = Resolve(key, r)) return rc;
  if (need && (r.access & need) != need) return ERROR_ACCESS_DENIED;
  // Roots without a hive read as a key with no values and no subkeys. The object is shared between
  // calls, which the store's mutex allows, and is reset each time.
  static Key empty;
  empty = Key{};
  if (rec) *rec = r;
  if (!r.hive) {
    out = &empty;
    return ERROR_SUCCESS;
  }
  if (long rc = Load(*r.hive)) return rc;
  // Valid until the next reload of this hive, so callers copy what they need while they hold the
  // mutex.
  out = Walk(r.hive->root, r.path);
  return out ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Runs `change` on the key that an open handle points at, under the hive's lock.
long ChangeKey(HKEY key, std::uint32_t need, const std::function<long(Key&, bool&)>& change) {
  OpenKeyRec r;
  if (long rc = Resolve(key, r)) return rc;
  if (need && (r.access & need) != need) return ERROR_ACCESS_DENIED;
  if (!r.hive) return ERROR_ACCESS_DENIED;
  // Only the path goes into the change, because Mutate reloads the tree and the key may have been
  // deleted by another process.
  return Mutate(*r.hive, [&](Key& root, bool& dirty) -> long {
    Key* k = Walk(root, r.path);
    return k ? change(*k, dirty) : ERROR_KEY_DELETED;
  });
}

// Without a buffer this only reports the size. With one, *size is the room on entry and the size
// needed on return: 10 bytes into room for 4 sets *size to 10, copies nothing and gives
// ERROR_MORE_DATA.
long CopyOut(const std::string& bytes, void* data, std::uint32_t* size) {
  auto needed = static_cast<std::uint32_t>(bytes.size());
  if (!data) {
    if (size) *size = needed;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  std::uint32_t room = *size;
  *size = needed;
  if (room < needed) return ERROR_MORE_DATA;
  if (needed) std::memcpy(data, bytes.data(), needed);
  return ERROR_SUCCESS;
}

}  // namespace

// Formats twice, first to measure and then to write. The first pass uses up `args`, so the second
// needs its own copy. The extra byte in the second size is for the closing NUL, which falls on the
// string's own terminator. A formatting error gives an empty string.
std::string Printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  std::vsnprintf(s.data(), s.size() + 1, fmt, again);
  va_end(again);
  return s;
}

namespace {

// The first steps shared by opening and creating a key: resolves `key` and `subkey` into a hive
// and a path, with the hive loaded and the base key still present. Sets `done` when the answer
// needs no key of a hive (a predefined root itself, or an empty root without a file); a missing
// subkey of such a root gives `no_hive_code`.
long LocateKey(HKEY key, std::string_view subkey, std::uint32_t access, long no_hive_code, HKEY* result,
               OpenKeyRec& base, std::vector<std::string>& path, bool& done) {
  done = false;
  if (long rc = Resolve(key, base)) return rc;
  // A root opened without a subkey stands for itself: no handle is recorded and the file is not
  // read, so a damaged hive does not show here. With the 32-bit flag, a root that has a hive gets
  // an ordinary handle instead.
  if (IsPredefined(key) && SplitPath(subkey).empty() && !(access & KEY_WOW64_32KEY)) {
    *result = key;
    done = true;
    return ERROR_SUCCESS;
  }
  if (long rc = Extend(base, subkey, access, path)) return rc;
  if (!base.hive) {
    if (!path.empty()) return no_hive_code;
    *result = key;
    done = true;
    return ERROR_SUCCESS;
  }
  if (long rc = Load(*base.hive)) return rc;
  // Tells a base key that was deleted after it was opened from a subkey that is merely missing,
  // which the callers handle themselves.
  if (!Walk(base.hive->root, base.path)) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

}  // namespace

// Changes nothing in the file. *result is cleared before the lookup, so a failed call leaves an
// empty handle. The access asked for is stored with the new handle, where KeyOf and ChangeKey test
// it later.
long OpenKey(HKEY key, std::string_view subkey, std::uint32_t access, HKEY* result) {
  std::lock_guard lock(S().mutex);
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = HKEY{};
  OpenKeyRec base;
  std::vector<std::string> path;
  bool done = false;
  if (long rc = LocateKey(key, subkey, access, ERROR_FILE_NOT_FOUND, result, base, path, done); rc || done) {
    return rc;
  }
  if (!Walk(base.hive->root, path)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(base.hive, base.hive->root, path, access);
  return ERROR_SUCCESS;
}

long CreateKey(HKEY key, std::string_view subkey, std::uint32_t access, HKEY* result,
               std::uint32_t* disposition) {
  std::lock_guard lock(S().mutex);
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = HKEY{};
  if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  OpenKeyRec base;
  std::vector<std::string> path;
  bool done = false;
  if (long rc = LocateKey(key, subkey, access, ERROR_ACCESS_DENIED, result, base, path, done); rc || done) {
    return rc;
  }
  // An existing key needs no lock and no write, so this also works for a user who may not write to
  // the hive.
  if (!Walk(base.hive->root, path)) {
    long rc = Mutate(*base.hive, [&](Key& root, bool& dirty) -> long {
      if (!Walk(root, base.path)) return ERROR_KEY_DELETED;
      Key* k = &root;
      for (const auto& part : path) {
        // The tree has been read again under the lock, so another process may have made the key
        // since the check above; then nothing is dirty and the disposition stays
        // REG_OPENED_EXISTING_KEY. Otherwise the missing tail is made: for A\B\C with only A
        // present, B and C are new.
        if (!k->Find(part)) {
          dirty = true;
          if (disposition) *disposition = REG_CREATED_NEW_KEY;
        }
        k = &k->Make(part);
      }
      return ERROR_SUCCESS;
    });
    if (rc) return rc;
  }
  *result = NewHandle(base.hive, base.hive->root, path, access);
  return ERROR_SUCCESS;
}

long CloseKey(HKEY key) {
  std::lock_guard lock(S().mutex);
  // Closing a root succeeds and does nothing. Closing an opened handle twice gives
  // ERROR_INVALID_HANDLE, as its entry is gone.
  if (IsPredefined(key)) return ERROR_SUCCESS;
  return S().handles.erase(key.id) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// `type` and `data` may be null when not wanted. An empty name reads the key's unnamed value.
long QueryValue(HKEY key, std::string_view name, std::uint32_t* type, std::string* data) {
  std::lock_guard lock(S().mutex);
  Key* k = nullptr;
  if (long rc = KeyOf(key, KEY_QUERY_VALUE, k)) return rc;
  Value* v = k->FindValue(name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  if (data) *data = v->data;
  return ERROR_SUCCESS;
}

long QueryValue(HKEY key, std::string_view name, std::uint32_t* type, void* data,
                std::uint32_t* size) {
  std::string bytes;
  std::uint32_t t = REG_NONE;
  // Fetches a private copy first, so filling the caller's buffer needs no lock. *type is set even
  // when the buffer turns out too small.
  if (long rc = QueryValue(key, name, &t, &bytes)) return rc;
  if (type) *type = t;
  return CopyOut(bytes, data, size);
}

// Each successful call rewrites the whole hive file, also when the value was the same before. To
// set a value in a key that may not exist, PutValue does both in one write.
long SetValue(HKEY key, std::string_view name, std::uint32_t type, const void* data,
              std::uint32_t size) {
  std::lock_guard lock(S().mutex);
  if (size && !data) return ERROR_INVALID_PARAMETER;
  std::string bytes(static_cast<const char*>(data), size);
  return ChangeKey(key, KEY_SET_VALUE, [&](Key& k, bool& dirty) -> long {
    k.Set(name, type, bytes);
    dirty = true;
    return ERROR_SUCCESS;
  });
}

// Indexes follow the order in which the values were first set. Nothing is remembered between
// calls, so deleting a value during a loop moves the later ones down, and the next index skips
// one.
long EnumValue(HKEY key, std::uint32_t index, std::string* name, std::uint32_t* type,
               std::string* data) {
  std::lock_guard lock(S().mutex);
  Key* k = nullptr;
  if (long rc = KeyOf(key, KEY_QUERY_VALUE, k)) return rc;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = k->values[index];
  if (name) *name = v.name;
  if (type) *type = v.type;
  if (data) *data = v.data;
  return ERROR_SUCCESS;
}

long EnumKey(HKEY key, std::uint32_t index, std::string* name) {
  std::lock_guard lock(S().mutex);
  Key* k = nullptr;
  if (long rc = KeyOf(key, KEY_ENUMERATE_SUB_KEYS, k)) return rc;
  if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  // Subkeys come in NameLess order, not in order of creation. A map iterator can only step, so
  // reaching index n takes n steps.
  auto it = k->subkeys.begin();
  std::advance(it, index);
  if (name) *name = it->second->name;
  return ERROR_SUCCESS;
}

long DeleteValue(HKEY key, std::string_view name) {
  std::lock_guard lock(S().mutex);
  return ChangeKey(key, KEY_SET_VALUE, [&](Key& k, bool& dirty) -> long {
    for (auto it = k.values.begin(); it != k.values.end(); ++it) {
      if (SameName(it->name, name)) {
        // The iterator is invalid after this, so the loop must not go on. Key::Set keeps names
        // unique, so there is no second match to look for.
        k.values.erase(it);
        dirty = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

namespace {

// `tree` decides whether a key that still has subkeys may go. An empty subkey is refused, so a
// handle cannot be used to delete its own key.
long RemoveSubkey(HKEY key, std::string_view subkey, std::uint32_t view, bool tree) {
  std::lock_guard lock(S().mutex);
  OpenKeyRec base;
  if (long rc = Resolve(key, base)) return rc;
  std::vector<std::string> path;
  if (long rc = Extend(base, subkey, view, path)) return rc;
  if (SplitPath(subkey).empty()) return ERROR_INVALID_PARAMETER;
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a hive's root stays
  if (!base.hive) return ERROR_FILE_NOT_FOUND;
  return Mutate(*base.hive, [&](Key& root, bool& dirty) -> long {
    if (!Walk(root, base.path)) return ERROR_KEY_DELETED;
    // `path` has at least one part here, which makes end() - 1 valid.
    std::vector<std::string> parentPath(path.begin(), path.end() - 1);
    Key* parent = Walk(root, parentPath);
    Key* victim = parent ? parent->Find(path.back()) : nullptr;
    if (!victim) return ERROR_FILE_NOT_FOUND;
    if (!tree && !victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // Destroys the key with its values and its whole subtree, since the map entry owns them.
    parent->subkeys.erase(parent->subkeys.find(path.back()));
    dirty = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

long DeleteKey(HKEY key, std::string_view subkey, std::uint32_t view) {
  return RemoveSubkey(key, subkey, view, false);
}

long DeleteTree(HKEY key, std::string_view subkey) { return RemoveSubkey(key, subkey, 0, true); }

long GetValue(HKEY key, std::string_view subkey, std::string_view name, std::uint32_t* type,
              void* data, std::uint32_t* size) {
  std::lock_guard lock(S().mutex);
  HKEY sub;
  if (long rc = OpenKey(key, subkey, KEY_QUERY_VALUE, &sub)) return rc;
  long rc = QueryValue(sub, name, type, data, size);
  // OpenKey returns `key` itself for a root with an empty subkey. Otherwise it recorded a new
  // handle, which would stay in the table if it were not closed here.
  if (sub != key) CloseKey(sub);
  return rc;
}

// Makes the missing keys and sets the value in a single Mutate, so the file is locked and
// rewritten once. The base key itself is not made again if it has been deleted.
long PutValue(HKEY key, std::string_view subkey, std::string_view name, std::uint32_t type,
              const void* data, std::uint32_t size) {
  std::lock_guard lock(S().mutex);
  if (size && !data) return ERROR_INVALID_PARAMETER;
  OpenKeyRec base;
  if (long rc = Resolve(key, base)) return rc;
  std::vector<std::string> path;
  if (long rc = Extend(base, subkey, 0, path)) return rc;
  if (!base.hive) return ERROR_ACCESS_DENIED;
  std::string bytes(static_cast<const char*>(data), size);
  return Mutate(*base.hive, [&](Key& root, bool& dirty) -> long {
    if (!Walk(root, base.path)) return ERROR_KEY_DELETED;
    Key* k = &root;
    for (const auto& part : path) k = &k->Make(part);
    k->Set(name, type, bytes);
    dirty = true;
    return ERROR_SUCCESS;
  });
}

long CopyKey(HKEY key, std::string_view subkey, HKEY target) {
  std::lock_guard lock(S().mutex);
  HKEY src;
  if (long rc = OpenKey(key, subkey, KEY_READ, &src)) return rc;
  Key* from = nullptr;
  long rc = KeyOf(src, 0, from);
  // ChangeKey reloads the target's hive, which frees the tree that `from` points into when both
  // keys share a hive. The deep copy also lets a key be copied into one of its own subkeys without
  // the copy feeding on itself.
  Key snapshot;
  if (rc == ERROR_SUCCESS) snapshot.CopyFrom(*from);
  if (src != key) CloseKey(src);
  if (rc) return rc;
  return ChangeKey(target, 0, [&](Key& k, bool& dirty) -> long {
    k.CopyFrom(snapshot);
    dirty = true;
    return ERROR_SUCCESS;
  });
}

// Gives the place where the key is stored, so HKEY_CLASSES_ROOT comes out as
// HKEY_CURRENT_USER\SOFTWARE\Classes. Roots without a hive are looked up in the name table. An
// invalid handle gives an empty string.
std::string KeyPath(HKEY key) {
  std::lock_guard lock(S().mutex);
  OpenKeyRec r;
  if (Resolve(key, r)) return {};
  static const std::pair<HKEY, const char*> kNames[] = {
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},   {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}, {HKEY_USERS, "HKEY_USERS"},
      {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}};
  std::string path;
  if (r.hive) {
    path = r.hive->rootName;
  } else {
    for (const auto& [root, name] : kNames)
      if (root == key) path = name;
  }
  for (const auto& part : r.path) path += "\\" + part;
  return path;
}

std::string HiveError(HKEY key) {
  std::lock_guard lock(S().mutex);
  OpenKeyRec r;
  if (Resolve(key, r) || !r.hive) return {};
  // Called to bring errorText up to date; the return code adds nothing to it.
  Load(*r.hive);
  return r.hive->errorText;
}

// One line for each hive that cannot be read, and an empty string when both can.
std::string RegistryErrors() {
  std::string all;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::string e = HiveError(root);
    if (!e.empty()) all += e + "\n";
  }
  return all;
}

// Answers only for the two roots that have a file; other keys, HKEY_CLASSES_ROOT and opened
// handles included, give an empty string. The path is computed, so the file need not exist.
std::string HiveFilePath(HKEY key) {
  std::lock_guard lock(S().mutex);
  if (key == HKEY_CURRENT_USER) return HivePath(S().user);
  if (key == HKEY_LOCAL_MACHINE) return HivePath(S().machine);
  return {};
}

// `err` is an errno value. Until it is set back to 0, Mutate returns the matching error code
// before it touches the disk.
void seam::FailWritesWith(int err) {
  std::lock_guard lock(S().mutex);
  S().failWrites = err;
}

// Arms the next call that reaches Resolve: 1 throws a std::runtime_error, another nonzero value is
// thrown as an int, and 0 disarms. CloseKey and HiveFilePath do not use Resolve, so they leave the
// request pending.
void seam::ThrowOnNextCall(int kind) {
  std::lock_guard lock(S().mutex);
  S().throwNext = kind;
}

}  // namespace tarn::reg
