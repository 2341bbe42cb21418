#include "views/ui/html_view.h"

#include <wx/utils.h>

#include "common/app_globals.h"
#include "document/script_stream.h"
#include "document/settings.h"
#include "document/window_times.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "views/tree_properties.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/property_commands.h"
#include "views/ui/view_frame.h"

namespace tarn::ui {
namespace {

// Disables a window for the life of the guard.
class CDisabledWindow {
 public:
  explicit CDisabledWindow(wxWindow* window) : window_(window) {
    if (window_) window_->Disable();
  }
  ~CDisabledWindow() {
    if (window_) window_->Enable();
  }
  CDisabledWindow(const CDisabledWindow&) = delete;
  CDisabledWindow& operator=(const CDisabledWindow&) = delete;

 private:
  wxWindow* window_;
};

}  // namespace

CHTMLView::CHTMLView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame)
    : CBrowserView(parent, doc, kViewHtml, frame), stream_(std::make_unique<CStreamToFile>("htm")) {
  // Also deleted at exit, should the view not get to delete it.
  GetAppGlobals().AddTempFile(stream_->GetName());
}

// The stream deletes the page file.
CHTMLView::~CHTMLView() = default;

void CHTMLView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  NoteHint(hint, payload);
  // Selecting by path moves the tree, whose selection brings the page. A node request
  // (kHintProperties) is the tree's: it sends the active node's letter to the views before it
  // selects anything.
  if (hint == UpdateHint::kHintSelectPath || hint == UpdateHint::kHintProperties || !GetDocumentTree())
    return;
  // The end of the binding changes nothing on a page of the one selected node: it was bound
  // when it was selected. Nodes marked besides it may have been shown before theirs.
  if (hint == UpdateHint::kHintBindingDone && rendered_ <= 1) return;
  RenderPage();
}

void CHTMLView::RenderPage() {
  IDocumentTree* tree = GetDocumentTree();
  if (!tree) return;
  {
    // No clicks reach the tree while the page is built.
    CDisabledWindow busy(tree->TreeWindow());
    wxBusyCursor wait;
    StopLoading();
    rendered_ = 0;
    if (stream_->Open()) {
      CScriptRenderer renderer(DictionariesOf(GetDocument()));
      renderer.SetAutoExpand(ViewSettings::AutoExpandHtml());
      CEDIEnv* env = nullptr;
      CEDIGrp* grp = nullptr;
      CEDITxn* txn = nullptr;
      wxTreeItemId cursor;
      for (int kind; (kind = tree->GetNextSelected(&env, &grp, &txn, &cursor)) != -1 || cursor.IsOk();) {
        if (kind == -1 || !env) continue;
        RenderHtml(*stream_, renderer, static_cast<char>(kind), env, grp, txn, partner_, rendered_ > 0, false,
                   false);
        ++rendered_;
      }
      FinishHtmlPage(*stream_, renderer);
      stream_->Close();
    }
  }
  if (CWindowTimes* times = CWindowTimes::Get(); times && rendered_ > 0 && times->Reached("page-asked"))
    times->Mark("page-rendered");
  ShowFile(rendered_ > 0 ? stream_->GetName() : std::string());
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Refresh();
}

void CHTMLView::OnAppLink(const std::string& link) {
  wxBusyCursor wait;
  IDocumentTree* tree = GetDocumentTree();
  if (!tree) return;
  const PageLinkTarget target = ParsePageLink(link);
  if (target.action == PageLinkAction::None) return;
  // The first marked node.
  CEDIEnv* env = nullptr;
  CEDIGrp* grp = nullptr;
  CEDITxn* txn = nullptr;
  wxTreeItemId cursor;
  while (tree->GetNextSelected(&env, &grp, &txn, &cursor) == -1 && cursor.IsOk()) {
  }
  if (!cursor.IsOk()) return;
  auto request = std::make_unique<CTreeNodeRequest>();
  request->item = cursor;
  switch (target.action) {
    case PageLinkAction::SelectGroup:
      if (!env) return;
      request->grp = NthGroupOf(*env, target.number);
      if (!request->grp) return;
      break;
    case PageLinkAction::SelectEnvTransaction: {
      CEDIGrp* group = nullptr;
      if (!env || !NthTransactionOf(*env, target.number, &group, &request->txn)) return;
      request->grp = group;
      break;
    }
    case PageLinkAction::SelectGrpTransaction:
      if (!grp) return;
      request->txn = NthTransactionOf(*grp, target.number);
      if (!request->txn) return;
      break;
    case PageLinkAction::EnvelopeSheet:
    case PageLinkAction::GroupSheet:
      if (target.action == PageLinkAction::EnvelopeSheet ? !env : !grp) return;
      // After OK the views are told about the marked node as it was found.
      request->env = env;
      request->grp = grp;
      request->txn = txn;
      OpenPropertySheet(target, env, grp, std::move(request));
      return;
    case PageLinkAction::None: return;
  }
  // The tree selects the node after this event; the selection renders the new page.
  tree->QueueNodeRequest(std::move(request));
}

void CHTMLView::OpenPropertySheet(const PageLinkTarget& target, CEDIEnv* env, CEDIGrp* grp,
                                  std::unique_ptr<CTreeNodeRequest> request) {
  // The sheet writes the object back after OK. Unlike the tree's Properties command the page's
  // sheet leaves the dictionaries and the byte copy alone: the document is marked modified and
  // the views get the node request (the tree relabels and selects the marked item).
  const int result = target.action == PageLinkAction::EnvelopeSheet
                         ? EnvelopeProperties(this, DictionariesOf(GetDocument()), *env, target.focusRow, false)
                         : GroupProperties(this, *grp, target.focusRow);
  CVeltraDoc* doc = GetDocument();
  if (result != kPropertiesOk || !doc) return;
  doc->SetModifiedFlag(true);
  doc->UpdateAllViews(nullptr, UpdateHint::kHintProperties, request.get());
}

}  // namespace tarn::ui
