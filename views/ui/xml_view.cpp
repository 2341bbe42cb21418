#include "views/ui/xml_view.h"

#include <unistd.h>

#include <fstream>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "common/app_globals.h"
#include "common/quiet.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/view_frame.h"
#include "views/view_texts.h"
#include "views/xml_page.h"

namespace tarn::ui {

CXMLView::CXMLView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame)
    : CBrowserView(parent, doc, kViewXml, frame) {}

CXMLView::~CXMLView() { DeletePageFile(); }

void CXMLView::DeletePageFile() {
  if (!page_file_.empty()) ::unlink(page_file_.c_str());
  page_file_.clear();
}

void CXMLView::OnUpdate(CDocView*, int hint, void* object) {
  NoteHint(hint, object);
  if (hint == kHintSelectPath || !GetTreeView()) return;
  RenderPage();
}

bool CXMLView::RenderPage() {
  CEDITreeView* tree = GetTreeView();
  CVeltraDoc* doc = GetDocument();
  if (tree) tree->Disable();
  bool ok = true;
  std::string path;
  {
    wxBusyCursor wait;
    StopLoading();
    if (doc && doc->GetFile()) {
      std::string xml;
      std::string page;
      // A new recorded temporary file for each page: deleted when the next page replaces it,
      // with the view, and at exit.
      ok = doc->ExportXml(xml) && BuildXmlPage(xml, page, nullptr) && MakeTempFilePath(path, "htm", true);
      if (ok) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << page;
        out.close();
        ok = static_cast<bool>(out);
      }
    }
  }
  if (tree) tree->Enable();
  if (!ok) {
    if (!path.empty()) ::unlink(path.c_str());
    SwitchToText();
    return false;
  }
  DeletePageFile();
  page_file_ = path;
  ShowFile(page_file_);
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Refresh();
  return true;
}

void CXMLView::SwitchToText() {
  if (!IsQuiet())
    wxMessageBox(viewtext::kXmlTranslateFailed, wxTheApp->GetAppDisplayName(), wxOK | wxICON_WARNING, this);
  // This view goes with the switch: it happens after the current event.
  IViewFrame* frame = GetFrame();
  if (!frame) return;
  wxWeakRef<wxWindow> window(dynamic_cast<wxWindow*>(frame));
  wxTheApp->CallAfter([frame, window] {
    if (window) frame->ShowViewMode(kViewText);
  });
}

}  // namespace tarn::ui
