// The window shows a large file's tree before its smaller interchanges are bound: they are
// bound while the window is idle, a selected node's interchange at once, everything before a
// command runs; the findings and the Errors pane follow when the last one is bound.
#include <string>
#include <vector>

#include <wx/statusbr.h>

#include "app/doc_texts.h"
#include "app/tests/large_file_fixture.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

CEDIEnv* EnvAt(const CVeltraDoc& doc, int index) {
  CEDIEnv* env = doc.GetFirstEnvelope();
  for (int i = 0; env && i < index; ++i) env = env->GetNext();
  return env;
}

bool Bound(const CEDIEnv& env) {
  const CEDITxn* txn = env.GetFirstGroup()->GetFirstTransaction();
  return txn && DefinitionOf(*txn) != nullptr;
}

class DeferredBindingWindowTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }
  // Opens the large file as the user does; nothing of the window's idle time has run yet.
  CVeltraDoc* OpenLarge(const std::string& name = "large.edi") {
    if (!frame_->OpenDocumentFile(WriteFile(name, testing::LargeFile()))) return nullptr;
    CChildFrame* child = frame_->GetActiveChild();
    tree_ = child ? child->GetTreeView() : nullptr;
    return child ? child->GetDocument() : nullptr;
  }
  // Pumps until the binding has ended and its results are applied (generous bound).
  void PumpUntilBound(CVeltraDoc* doc) {
    for (int i = 0; i < 2000 && doc->IsBinding(); ++i) Pump(1);
    Pump();
  }
  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(0).ToStdString(); }

  CEDITreeView* tree_ = nullptr;
};

TEST_F(DeferredBindingWindowTest, TheTreeShowsFirstAndTheFindingsFollowTheBinding) {
  CVeltraDoc* doc = OpenLarge();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsBinding());
  // The tree is there: four interchanges, the first is the selected node, and it
  // was bound for the views that show it.
  wxTreeItemIdValue cookie;
  int top = 0;
  for (wxTreeItemId i = tree_->GetFirstChild(tree_->GetRootItem(), cookie); i.IsOk();
       i = tree_->GetNextChild(tree_->GetRootItem(), cookie))
    ++top;
  EXPECT_EQ(top, 4);
  EXPECT_EQ(tree_->GetSelectedObject(), EnvAt(*doc, 0));
  EXPECT_TRUE(Bound(*EnvAt(*doc, 0)));
  EXPECT_FALSE(Bound(*EnvAt(*doc, 2)));
  EXPECT_EQ(doc->GetBindingLeft(), 2u);
  // No findings are listed before they are all known.
  EXPECT_EQ(frame_->GetErrorsPane()->HasErrors(), 0);
  EXPECT_EQ(doc->GetViewMode(), kViewEdit);
  Shot("deferred-binding-tree");

  PumpUntilBound(doc);
  ASSERT_FALSE(doc->IsBinding());
  EXPECT_TRUE(Bound(*EnvAt(*doc, 2)));
  EXPECT_GT(frame_->GetErrorsPane()->HasErrors(), 0);
  EXPECT_GT(frame_->GetErrorsPane()->GetRows().Size(), 0u);
  // The interchange without a dictionary asks for the Text view, as it does when bound at once.
  EXPECT_EQ(doc->GetViewMode(), kViewText);
  EXPECT_EQ(Status(), doctext::kReadyStatus);
  Shot("deferred-binding-bound");
}

TEST_F(DeferredBindingWindowTest, SelectingANodeBindsItsInterchangeAlone) {
  CVeltraDoc* doc = OpenLarge();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsBinding());
  CEDITxn* txn = EnvAt(*doc, 2)->GetFirstGroup()->GetLastTransaction();
  const wxTreeItemId item = tree_->FindObjectItem(txn);
  ASSERT_TRUE(item.IsOk());
  tree_->SetCaret(item);
  EXPECT_EQ(frame_->GetActiveChild()->GetActiveNode(), txn);
  EXPECT_NE(DefinitionOf(*txn), nullptr);
  EXPECT_TRUE(Bound(*EnvAt(*doc, 2)));
  EXPECT_EQ(doc->GetBindingLeft(), 1u);  // the fourth interchange still waits
  EXPECT_FALSE(doc->IsBinding() && Bound(*EnvAt(*doc, 3)));
}

TEST_F(DeferredBindingWindowTest, ACommandOrADoubleClickHasEverythingBoundFirst) {
  for (const wxEventType type : std::vector<wxEventType>{wxEVT_MENU, wxEVT_LEFT_DCLICK, wxEVT_BUTTON}) {
    SCOPED_TRACE(type);
    CVeltraDoc* doc = OpenLarge("large" + std::to_string(type) + ".edi");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsBinding());
    if (type == wxEVT_LEFT_DCLICK) {
      wxMouseEvent click(type);
      tree_->GetEventHandler()->ProcessEvent(click);
    } else {
      // A command nobody handles: the binding ends before it is looked for.
      wxCommandEvent command(type, wxID_HIGHEST + 999);
      tree_->GetEventHandler()->ProcessEvent(command);
    }
    EXPECT_FALSE(doc->IsBinding());
    EXPECT_TRUE(Bound(*EnvAt(*doc, 2)));
  }
}

TEST_F(DeferredBindingWindowTest, AnotherDocumentKeepsTheErrorsPaneWhileTheFirstBinds) {
  CVeltraDoc* doc = OpenLarge();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("small.edi", testing::Interchange(9, 3, "004010", 2))));
  CVeltraDoc* small = frame_->GetActiveChild()->GetDocument();
  ASSERT_NE(small, doc);
  // The small one shows its findings.
  Pump();
  const std::string smallErrors = frame_->GetErrorsPane()->GetClipboardText();
  EXPECT_NE(smallErrors.find("ZZZ"), std::string::npos) << smallErrors;
  PumpUntilBound(doc);
  // The large file's results did not take the pane of the active document.
  EXPECT_EQ(frame_->GetErrorsPane()->GetClipboardText(), smallErrors);
}

}  // namespace
}  // namespace tarn::ui::test
