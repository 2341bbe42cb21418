#include "app/ui/window_bench.h"

#include <wx/statusbr.h>
#include <wx/timer.h>

#include <string>
#include <utility>
#include <vector>

#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "common/ui/wx_text.h"
#include "document/doc_texts.h"
#include "document/window_times.h"
#include "views/ui/content_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui {

namespace {

constexpr int kBeatMs = 5;

class CBenchHeartbeat : public wxTimer {
 public:
  CBenchHeartbeat(CMainFrame* frame, CWindowTimes& times) : frame_(frame), times_(times) {}

  // Until the tree is shown the window is watched at its idle time, after each round of its
  // events: a timer of its own would wake it every few milliseconds to handle idle time (menu
  // and toolbar states among it) while it only waits for the file, and that work would count
  // in its CPU time to the tree. The beat starts with the tree.
  void OnIdle() {
    times_.MarkMemory("window-shown");
    if (times_.Reached("tree-shown")) return;
    CChildFrame* child = frame_->GetActiveChild();
    if (!child || !child->GetTreeView() || child->GetTreeView()->GetCount() == 0) return;
    times_.Mark("tree-shown");
    times_.MarkCpu("tree-shown");
    times_.MarkMemory("tree-shown");
    times_.StartGaps();
    Start(kBeatMs);
  }

  void Notify() override {
    times_.Beat();
    CChildFrame* child = frame_->GetActiveChild();
    if (!child || !child->GetTreeView()) return;
    if (!times_.Reached("ready")) {
      if (!IsReady(*child)) return;
      times_.Mark("ready");
      times_.MarkCpu("ready");
      times_.MarkMemory("ready", PaneParts());
    }
    if (times_.Reached("page-shown")) times_.MarkMemory("page-shown", PaneParts());
    // The gaps are measured until the findings are in and the first page (the view's own,
    // made with the web engine) has come.
    const CContentView* view = child->GetSecondView();
    if (view && view->IsLoadingPage()) return;
    times_.EndGaps();
    const std::string path = CWindowTimes::PagePath();
    if (path.empty() || times_.Reached("page-asked")) return;
    // The page is asked for once no other page is on its way (its load would count as this one's).
    times_.Mark("page-asked");
    child->GetDocument()->SetSelectionPath(path);
  }

 private:
  // The Errors pane's rows and their texts.
  std::vector<std::pair<std::string, std::size_t>> PaneParts() const {
    const CEDIParseErrors* pane = frame_->GetErrorsPane();
    if (!pane) return {};
    return {{"errors-pane-rows", pane->GetRows().RowBytes() + pane->GetRows().PartBytes()}, {"errors-pane-texts", pane->GetRows().TextBytes()}};
  }

  bool IsReady(CChildFrame& child) const {
    const CEDIParseErrors* pane = frame_->GetErrorsPane();
    const wxStatusBar* bar = frame_->GetStatusBar();
    return !child.GetDocument()->IsBinding() && (!pane || !pane->IsFilling()) &&
           !child.GetTreeView()->IsRefreshingImages() && bar &&
           FromWx(bar->GetStatusText(0)) == doctext::kReadyStatus;
  }

  CMainFrame* frame_;
  CWindowTimes& times_;
};

}  // namespace

void StartWindowBenchmark(CMainFrame* frame) {
  CWindowTimes* times = CWindowTimes::Get();
  if (!times || !frame) return;
  times->Mark("window-shown");
  times->MarkCpu("window-shown");
  auto* beat = new CBenchHeartbeat(frame, *times);
  frame->Bind(wxEVT_IDLE, [beat](wxIdleEvent& event) {
    event.Skip();
    beat->OnIdle();
  });
  frame->Bind(wxEVT_DESTROY, [frame, beat](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != frame) return;
    beat->Stop();
    delete beat;
  });
}

}  // namespace tarn::ui
