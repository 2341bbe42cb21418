/*
 * Keeps an ini file as a list of lines, each holding its raw text beside the section, key and
 * value parsed from it. SetText builds the list from what Load has read, lookups scan it from the
 * top, and GetText joins the raw texts again for Save. SetString changes the list alone, so
 * nothing reaches the disk before Save. The functions at the end wrap this for single calls on a
 * path.
 */
#include "common/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <limits>

#include "common/file_util.h"

namespace tarn {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Takes off one pair at most and trims nothing inside it, so blanks within the quotes stay part of
// the value. The size test keeps a lone quote from serving as both ends.
std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

std::int64_t ParseInteger(std::string_view s) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // Tested before multiplying, since signed overflow is undefined: at 922337203685477580 a next
    // digit of 7 still fits, while 8 stops at kMax.
    if (value > (kMax - digit) / 10) {
      value = kMax;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// A section or key name as stored and looked up: blanks around it dropped, and the characters
// that would end or split a line or a header ('[', ']', '=', control characters) turned into
// '_', so a name taken from outside input can never add lines to the file.
std::string StorableName(std::string_view name) {
  // Trimming comes first, so a tab at either end is dropped while one inside the name becomes '_';
  // " a=b " gives "a_b".
  std::string out(Trim(name));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']' || c == '=') c = '_';
  return out;
}

// A value as stored: line breaks would start a new line of the file and become blanks.
std::string StorableValue(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

bool CIniFile::Load(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    SetText({});
    return errno == ENOENT;
  }
  std::string text;
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  SetText(ok ? std::string_view(text) : std::string_view());
  return ok;
}

void CIniFile::SetText(std::string_view text) {
  m_lines.clear();
  m_lineEnd = "\n";
  m_cut = !text.empty() && text.back() != '\n';
  // A byte-order mark some editors put first is no part of the first line's name; it is
  // written back as it was found.
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  m_bom = text.substr(0, kUtf8Bom.size()) == kUtf8Bom;
  if (m_bom) text.remove_prefix(kUtf8Bom.size());
  // The first line decides for the whole file: GetText puts m_lineEnd after each line, so mixed
  // line ends come out alike.
  const std::size_t firstEnd = text.find('\n');
  if (firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r')
    m_lineEnd = "\r\n";
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line;
    line.text = std::string(raw);
    const std::string_view body = Trim(raw);
    if (!body.empty() && body.front() == '[') {
      const std::size_t close = body.find(']');
      line.header = true;
      line.garbled = close == std::string_view::npos;
      // Text after the ']' is ignored, and without a ']' the rest of the line is the name: "[Main]
      // x" and "[Main" both give "Main", the second one garbled.
      line.section = std::string(Trim(body.substr(1, close == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : close - 1)));
    } else if (!body.empty() && body.front() != ';' && body.front() != '#') {
      const std::size_t eq = body.find('=');
      if (eq != std::string_view::npos && eq > 0) {
        line.key = std::string(Trim(body.substr(0, eq)));
        line.value = std::string(Unquote(Trim(body.substr(eq + 1))));
      }
      line.garbled = line.key.empty();
    }
    // Covers comments and headers too; a carriage return at the end is already gone from body and
    // does not count.
    for (const char c : body)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') line.garbled = true;
    m_lines.push_back(std::move(line));
  }
}

std::string CIniFile::GetText() const {
  std::string text = m_bom ? "\xEF\xBB\xBF" : "";
  for (const Line& line : m_lines) {
    text += line.text;
    text += m_lineEnd;
  }
  return text;
}

bool CIniFile::Save(const std::string& path) const { return WriteFileReplacing(path, GetText()); }

int CIniFile::FindSection(std::string_view name) const {
  const std::string section = StorableName(name);
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].header && SameNoCase(m_lines[i].section, section)) return static_cast<int>(i);
  return -1;
}

int CIniFile::SectionEnd(int header) const {
  std::size_t i = static_cast<std::size_t>(header) + 1;
  while (i < m_lines.size() && !m_lines[i].header) ++i;
  return static_cast<int>(i);
}

int CIniFile::FindKey(int header, std::string_view name) const {
  const std::string key = StorableName(name);
  const int end = SectionEnd(header);
  // Lines without a key are passed over, or an empty name would match the first comment or blank
  // line.
  for (int i = header + 1; i < end; ++i)
    if (!m_lines[i].key.empty() && SameNoCase(m_lines[i].key, key)) return i;
  return -1;
}

// A garbled header counts wherever it stands, since it may hide where a section starts or ends;
// other garbled lines count only inside the section. For a section not found, end is 0 and
// inSection stays false.
std::string CIniFile::CheckSection(std::string_view section) const {
  const int header = FindSection(section);
  const int end = header < 0 ? 0 : SectionEnd(header);
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const bool inSection = header >= 0 && static_cast<int>(i) > header && static_cast<int>(i) < end;
    if (m_lines[i].garbled && (m_lines[i].header || inSection))
      return "line " + std::to_string(i + 1) + " cannot be read";
  }
  // Absent, the section may yet be in the file with its header garbled (bytes in front of it, a
  // second byte-order mark): a line that cannot be read before the first header, or one that
  // holds a '[', may be that header, and the section cannot be told missing.
  bool beforeFirstHeader = true;
  // Runs only when the section was not found. A line "x[Main]" has no '=' and so is garbled, and
  // its '[' makes it a possible header even below other sections.
  for (std::size_t i = 0; header < 0 && i < m_lines.size(); ++i) {
    beforeFirstHeader = beforeFirstHeader && !m_lines[i].header;
    if (m_lines[i].garbled && (beforeFirstHeader || m_lines[i].text.find('[') != std::string::npos))
      return "line " + std::to_string(i + 1) + " cannot be read";
  }
  // Only the file's last section can be hit by a cut: a final "port=80" may have been the start of
  // "port=8080".
  if (m_cut && header >= 0 && end == static_cast<int>(m_lines.size()))
    return "it ends within line " + std::to_string(m_lines.size()) + " (cut short)";
  return {};
}

bool CIniFile::HasSection(std::string_view section) const { return FindSection(section) >= 0; }

bool CIniFile::HasKey(std::string_view section, std::string_view key) const {
  const int header = FindSection(section);
  return header >= 0 && FindKey(header, key) >= 0;
}

std::string CIniFile::GetString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  const int header = FindSection(section);
  const int at = header < 0 ? -1 : FindKey(header, key);
  return at < 0 ? std::string(def) : m_lines[at].value;
}

std::int64_t CIniFile::GetInt(std::string_view section, std::string_view key,
                              std::int64_t def) const {
  const int header = FindSection(section);
  const int at = header < 0 ? -1 : FindKey(header, key);
  return at < 0 ? def : ParseInteger(m_lines[at].value);
}

void CIniFile::SetString(std::string_view section, std::string_view key,
                         std::string_view value) {
  Line entry;
  entry.key = StorableName(key);
  entry.value = StorableValue(value);
  entry.text = entry.key + "=" + entry.value;
  int header = FindSection(section);
  if (header < 0) {
    Line head;
    head.header = true;
    head.section = StorableName(section);
    head.text = "[" + head.section + "]";
    m_lines.push_back(std::move(head));
    m_lines.push_back(std::move(entry));
    return;
  }
  const int at = FindKey(header, entry.key);
  if (at >= 0) {
    // The whole line is rewritten: setting Port to 90 turns port = "80" into Port=90, spacing and
    // quotes gone. Later duplicates stay as they are, but lookups stop at this line.
    m_lines[at] = std::move(entry);
    return;
  }
  // After the section's last non-blank line, so a blank line that separates it from the next
  // section stays where it is.
  int insert = SectionEnd(header);
  while (insert > header + 1 && Trim(m_lines[insert - 1].text).empty()) --insert;
  // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, insert goes from
  // 3 to 2 and the blank line moves to 3.
  m_lines.insert(m_lines.begin() + insert, std::move(entry));
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view def) {
  CIniFile file;
  // The result is not needed: a missing or unreadable file leaves no lines, so the lookup gives
  // def.
  file.Load(path);
  return file.GetString(section, key, def);
}

std::int64_t ReadProfileInt(const std::string& path, std::string_view section,
                            std::string_view key, std::int64_t def) {
  CIniFile file;
  file.Load(path);
  return file.GetInt(section, key, def);
}

bool UpdateProfile(const std::string& path, const std::function<void(CIniFile&)>& change) {
  // The lock object lives until the return, so load, change and save are one step to other callers
  // of UpdateProfile, and two writers cannot lose each other's changes.
  CFileLock lock(path + ".lock");
  if (!lock.IsLocked()) return false;
  CIniFile file;
  // Stopping here keeps a file that could not be read from being replaced by one holding just the
  // new change.
  if (!file.Load(path)) return false;
  change(file);
  return file.Save(path);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  return UpdateProfile(path, [&](CIniFile& file) { file.SetString(section, key, value); });
}

}  // namespace tarn
