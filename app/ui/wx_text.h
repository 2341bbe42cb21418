#pragma once
// EDI text is bytes of a single-byte code page; it becomes a wxString only here, at the
// window boundary, one byte per character (Latin-1), and goes back the same way. File paths
// are not EDI text: they are in the system's encoding (UTF-8) and convert with PathToWx and
// PathFromWx, which keep even a name that is not valid UTF-8 byte for byte.
#include <string>
#include <string_view>

#include <wx/strconv.h>
#include <wx/string.h>

namespace tarn::ui {

inline wxString ToWx(std::string_view bytes) {
  return wxString::From8BitData(bytes.data(), bytes.size());
}

inline std::string FromWx(const wxString& text) {
  const wxCharBuffer buf = text.To8BitData();
  return std::string(buf.data(), buf.length());
}

// UTF-8 whose invalid bytes map to private-use characters and back, as GTK's own file names.
inline const wxMBConv& PathConv() {
  static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  return conv;
}

inline wxString PathToWx(std::string_view path) {
  return wxString(path.data(), PathConv(), path.size());
}

inline std::string PathFromWx(const wxString& path) {
  const wxCharBuffer buf = path.mb_str(PathConv());
  return std::string(buf.data(), buf.length());
}

// A message for a box or the status line: the program's texts with file paths and at times
// EDI bytes put in. Valid UTF-8 shows as such (a path in it reads as written); anything else
// is EDI text and shows byte for byte.
inline wxString MessageToWx(std::string_view text) {
  const wxString utf8 = wxString::FromUTF8(text.data(), text.size());
  return utf8.empty() && !text.empty() ? ToWx(text) : utf8;
}

}  // namespace tarn::ui
