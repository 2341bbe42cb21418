#include "views/ui/xml_view.h"

#include <unistd.h>

#include <atomic>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>
#include <wx/utils.h>

#include "common/app_globals.h"
#include "common/background_job.h"
#include "common/quiet.h"
#include "common/ui/job_progress_dialog.h"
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

void CXMLView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  NoteHint(hint, payload);
  if (hint == UpdateHint::kHintSelectPath || !GetDocumentTree()) return;
  RenderPage();
}

namespace {

// The job runs a moment without a dialog: a small file's page shows as before.
constexpr int kShowPageProgressAfterMs = 300;

}  // namespace

bool CXMLView::RenderPage() {
  IDocumentTree* tree = GetDocumentTree();
  CVeltraDoc* doc = GetDocument();
  if (tree) tree->TreeWindow()->Disable();
  bool ok = true;
  bool cancelled = false;
  std::string path;
  {
    wxBusyCursor wait;
    StopLoading();
    if (doc && doc->GetFile()) {
      // A new recorded temporary file for each page: deleted when the next page replaces it,
      // with the view, and at exit.
      ok = MakePageFilePath(path, "htm");
      if (ok) {
        // The export and the page are built on a job behind the progress dialog: the window
        // stays drawn and Cancel ends the work. The dialog is modal, so the model stays as it is.
        const CEDIFile& file = *doc->GetFile();
        const std::size_t fileBytes = doc->GetRawLength();
        CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
          ok = WriteXmlPageFile(file, fileBytes, path, progress, cancel);
        });
        wxWindow* top = wxGetTopLevelParent(this);
        const bool finished = RunJobWithProgress(top ? top : this, viewtext::kXmlPageTitle, viewtext::kXmlPageMessage,
                                                 job, kShowPageProgressAfterMs);
        job.Wait();
        cancelled = !finished || job.IsCancelled();
        ok = ok && !cancelled;
      }
    }
  }
  if (tree) tree->TreeWindow()->Enable();
  if (!ok) {
    if (!path.empty()) ::unlink(path.c_str());
    SwitchToText(!cancelled);
    return false;
  }
  DeletePageFile();
  page_file_ = path;
  ShowFile(page_file_);
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Refresh();
  return true;
}

void CXMLView::SwitchToText(bool tell) {
  if (tell && !IsQuiet())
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
