#pragma once
// EDI text is bytes of a single-byte code page; it becomes a wxString only here, at the
// window boundary, one byte per character (Latin-1), and goes back the same way.
#include <string>
#include <string_view>

#include <wx/string.h>

namespace tarn::ui {

inline wxString ToWx(std::string_view bytes) {
  return wxString::From8BitData(bytes.data(), bytes.size());
}

inline std::string FromWx(const wxString& text) {
  const wxCharBuffer buf = text.To8BitData();
  return std::string(buf.data(), buf.length());
}

}  // namespace tarn::ui
