#pragma once
// Private profile (".ini") files with the semantics programs written for the Windows profile
// functions rely on: "[section]" headers and "key=value" lines, sections and keys matched
// without regard to case, blanks around keys and values ignored, a value in matching quotes
// read without them, the first of duplicate sections or keys answering, reads of a missing
// file, section or key giving the caller's default, and a write creating the file, the
// section and the key as needed. Lines the reader does not understand (comments, blank lines)
// are kept as they are when the file is written back. Section and key names are taken
// without surrounding blanks and with '[', ']', '=' and control characters turned into '_',
// and line breaks in values into blanks, so no name or value can add lines to the file.
//
// The file-level helpers read without a lock (a file is only ever replaced whole, by rename,
// so a reader sees the old or the new contents) and change a file under an exclusive lock on
// "<path>.lock", writing it back through a temporary file that is renamed over it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class CIniFile {
 public:
  // Reads a file; a missing file reads as empty. False when it exists but cannot be read.
  bool Load(const std::string& path);
  void SetText(std::string_view text);
  // The contents as they would be written: unchanged lines as read, new lines ending like
  // the file's first line (a line feed for a new file).
  std::string GetText() const;
  // Writes the file through a temporary file and a rename; false on any failure.
  bool Save(const std::string& path) const;

  // Why the section cannot be trusted, as a file cut short or garbled leaves it: a line in it
  // (or a header anywhere) that the reader does not understand, or the section last in a file
  // that ends without a line end; for a section not found, a line the reader does not
  // understand that may be its header (before the first header, or holding a '['); empty when
  // none. Lines are counted from 1.
  std::string CheckSection(std::string_view section) const;

  bool HasSection(std::string_view section) const;
  bool HasKey(std::string_view section, std::string_view key) const;
  // The value, or `def` when the section or key is missing.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view def) const;
  // The value read as a decimal integer (blanks, an optional sign, then the leading digits;
  // a value without digits reads as 0); `def` when the section or key is missing. Values
  // beyond the 64-bit range stop at its ends.
  std::int64_t GetInt(std::string_view section, std::string_view key, std::int64_t def) const;
  // Replaces the key's value, adding the key (at the end of its section) and the section
  // (at the end of the file) when missing.
  void SetString(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Line {
    std::string text;      // the line without its line end
    std::string section;   // section name for a header line, else empty
    std::string key;       // key of a "key=value" line, else empty
    std::string value;     // value as read (blanks and quotes taken off)
    bool header = false;
    bool garbled = false;  // a header without ']', or a line with control bytes or no '='
  };
  // Index of the section's header line, or -1.
  int FindSection(std::string_view section) const;
  // Index of the key's line within the section starting at `header`, or -1.
  int FindKey(int header, std::string_view key) const;
  // One past the last line of the section starting at `header`.
  int SectionEnd(int header) const;

  std::vector<Line> m_lines;
  std::string m_lineEnd = "\n";
  bool m_cut = false;  // the text did not end with a line end
  bool m_bom = false;  // the text began with a UTF-8 byte-order mark
};

// Reads one value of a profile file; `def` when the file, section or key is missing.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view def);
std::int64_t ReadProfileInt(const std::string& path, std::string_view section,
                            std::string_view key, std::int64_t def);
// Runs `change` on the file's contents under the file's lock and writes the result back.
// False when the file could not be locked, read or written (the file is then unchanged).
bool UpdateProfile(const std::string& path, const std::function<void(CIniFile&)>& change);
// Writes one value (file, section and key created as needed); false when the write failed.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace tarn
