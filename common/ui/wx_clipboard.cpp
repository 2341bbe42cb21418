#include "common/ui/wx_clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "common/string_util.h"

namespace tarn {

namespace {

class CWxClipboard : public IClipboard {
 public:
  bool Open() override { return wxTheClipboard->Open(); }
  void Close() override { wxTheClipboard->Close(); }
  void Empty() override { wxTheClipboard->Clear(); }
  bool SetText(std::string_view text) override {
    return wxTheClipboard->SetData(
        new wxTextDataObject(wxString::From8BitData(text.data(), text.size())));
  }
  // Most programs offer text as UTF8_STRING only (the Unicode text format); older ones as
  // STRING (the plain text format). Either is text.
  bool HasText() override {
    return wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
  }
  std::string GetText() override {
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return {};
    const wxCharBuffer buf = data.GetText().To8BitData();
    return std::string(buf.data(), buf.length());
  }
};

}  // namespace

IClipboard* GetWxClipboard() {
  static CWxClipboard clipboard;
  return &clipboard;
}

}  // namespace tarn
