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

// A message for a box, the status line or the Errors pane: the program's texts with file paths
// and at times EDI bytes put in. Valid UTF-8 shows as such (a path in it reads as written, a
// file's UTF-8 text as an editor shows it); each byte outside a valid UTF-8 character (EDI text
// of a single-byte code page, a character a quote cut in two) shows as one character, its
// Latin-1 one, so that no byte is lost.
inline wxString MessageToWx(std::string_view text) {
  const wxString utf8 = wxString::FromUTF8(text.data(), text.size());
  if (!utf8.empty() || text.empty()) return utf8;
  wxString out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (length > 1 && at + length <= text.size()) {
      const wxString character = wxString::FromUTF8(text.data() + at, length);
      if (!character.empty()) {
        out += character;
        at += length;
        continue;
      }
    }
    out += wxUniChar(static_cast<unsigned>(lead));
    ++at;
  }
  return out;
}

// The first `limit` bytes at most of a message, shown as MessageToWx shows it: a UTF-8
// character the limit would cut is left out whole, so the part shows as the whole text does.
inline wxString MessageHeadToWx(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return MessageToWx(text);
  std::size_t end = limit;
  // Back over the continuation bytes of a cut character to its lead byte, which is left out.
  for (std::size_t back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
    --end;
  if (end == limit || (static_cast<unsigned char>(text[end]) & 0xC0) != 0xC0) end = limit;
  return MessageToWx(text.substr(0, end));
}

}  // namespace tarn::ui
