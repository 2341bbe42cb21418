// The window shows a large file's tree before its smaller interchanges are bound: they are
// bound while the window is idle, a selected node's interchange at once, everything before a
// command runs; the findings and the Errors pane follow when the last one is bound.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/statusbr.h>

#include "app/tests/large_file_fixture.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/doc_engine.h"
#include "document/doc_texts.h"
#include "document/edi_nodes.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

using tarn::testing::Bound;
using tarn::testing::Findings;
using tarn::testing::ModelText;

CEDIEnv* EnvAt(const CVeltraDoc& doc, int index) {
  CEDIEnv* env = doc.GetFirstEnvelope();
  for (int i = 0; env && i < index; ++i) env = env->GetNext();
  return env;
}

// Two long texts alike; where they are not, the place they part (a diff of texts this long
// would take the test's memory).
void ExpectSameText(const std::string& got, const std::string& want) {
  if (got == want) return;
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t from = at > 200 ? at - 200 : 0;
  ADD_FAILURE() << "texts part at " << at << " of " << got.size() << " / " << want.size() << ":\n"
                << got.substr(from, 400) << "\n---- wanted ----\n"
                << want.substr(from, 400);
}

// Where the transactions' findings differ between two interchanges read from the same bytes.
void ExpectSameFindings(const CEDIEnv& got, const CEDIEnv& want) {
  const CEDITxn* w = want.GetFirstGroup()->GetFirstTransaction();
  int index = 0;
  for (const CEDITxn* g = got.GetFirstGroup()->GetFirstTransaction(); g && w; g = CEDIGrp::NextOf(g), w = CEDIGrp::NextOf(w), ++index) {
    EXPECT_EQ(g->GetErrorCount(), w->GetErrorCount()) << "transaction " << index;
  }
}

// A large file whose first interchange is small (the tree selects it, so it is bound at once)
// and whose others wait, long enough to be caught part way through their binding. All but the
// third have findings.
const std::string& SteppedFile() {
  static const std::string text = testing::Interchange(1, 10, "004010", 4) +
                                  testing::Interchange(2, 2000, "004010", 400) +
                                  testing::Interchange(3, 2000, "004010", 0) +
                                  testing::Interchange(4, 1500, "004010", 300);
  return text;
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

  // Opens the stepped file with idle turns that bind a step each, and pumps until the second
  // interchange is bound in part: its first transaction is, its last is not.
  CVeltraDoc* OpenPartBound() {
    const std::string path = WriteFile("stepped.edi", SteppedFile());
    if (!frame_->OpenDocumentFile(path)) return nullptr;
    CChildFrame* child = frame_->GetActiveChild();
    if (!child) return nullptr;
    child->SetBindSlice(std::chrono::nanoseconds(0));
    tree_ = child->GetTreeView();
    CVeltraDoc* doc = child->GetDocument();
    CEDIGrp* group = EnvAt(*doc, 1)->GetFirstGroup();
    for (int i = 0; i < 2000 && !DefinitionOf(*group->GetFirstTransaction()); ++i) Pump(1);
    EXPECT_NE(DefinitionOf(*group->GetFirstTransaction()), nullptr);
    EXPECT_EQ(DefinitionOf(*group->GetLastTransaction()), nullptr);
    EXPECT_EQ(doc->GetBindingLeft(), 3u);
    return doc;
  }
  // The same file bound at once, outside the window.
  void OpenReference(CVeltraDoc& reference) {
    reference.SetReporter([](const DocPrompt& p) { return p.preset; });
    reference.SetDeferBinding(false);
    ASSERT_TRUE(reference.OnOpenDocument(WriteFile("reference.edi", SteppedFile())));
    ASSERT_FALSE(reference.IsBinding());
  }
  // Pumps with the binding's usual slices until it has ended, its results are applied and the
  // tree's images are done.
  void PumpUntilAllDone(CVeltraDoc* doc) {
    frame_->GetActiveChild()->SetBindSlice(std::chrono::milliseconds(15));
    // A limit in time, not in turns: on a loaded machine binding and the images take more turns.
    // The results are applied in an event after the last binding step (the status bar says
    // "Ready" then), and the images start from there.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto waiting = [&] {
      return doc->IsBinding() || Status() != doctext::kReadyStatus || tree_->IsRefreshingImages();
    };
    while (waiting() && std::chrono::steady_clock::now() < limit) Pump(1);
    Pump();
  }
  std::string Saved(CVeltraDoc* doc) {
    const std::string out = WriteFile("saved.edi", "");
    EXPECT_TRUE(doc->OnSaveDocument(out));
    return ReadAll(out);
  }
  int ImageOf(const CEDIParseObject* object) { return tree_->GetItemImage(tree_->FindObjectItem(object)); }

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

TEST_F(DeferredBindingWindowTest, AClickOnATransactionOfAnInterchangeBoundInPartShowsItBoundWhole) {
  CVeltraDoc reference(manager_.get());
  OpenReference(reference);
  CVeltraDoc* doc = OpenPartBound();
  ASSERT_NE(doc, nullptr);
  CEDIEnv* env = EnvAt(*doc, 1);
  // The user clicks that interchange's last transaction but one (it has no findings, and the
  // segment list adds none when it shows it) in the tree.
  CEDITxn* clicked = env->GetFirstGroup()->GetFirstTransaction();
  while (CEDIGrp::NextOf(CEDIGrp::NextOf(clicked))) clicked = CEDIGrp::NextOf(clicked);
  const wxTreeItemId item = tree_->FindObjectItem(clicked);
  ASSERT_TRUE(item.IsOk());
  ClickTreeItem(tree_, item);
  EXPECT_EQ(frame_->GetActiveChild()->GetActiveNode(), clicked);
  // Shown, it is bound, and so is all of its interchange, with the findings of a binding at
  // once; the interchanges after it still wait.
  EXPECT_NE(DefinitionOf(*clicked), nullptr);
  EXPECT_NE(DefinitionOf(*env->GetFirstGroup()->GetLastTransaction()), nullptr);
  ExpectSameFindings(*env, *EnvAt(reference, 1));
  EXPECT_EQ(Findings(*env), 5);
  EXPECT_TRUE(doc->IsBinding());
  EXPECT_EQ(doc->GetBindingLeft(), 2u);
  EXPECT_EQ(DefinitionOf(*EnvAt(*doc, 2)->GetFirstGroup()->GetLastTransaction()), nullptr);

  PumpUntilAllDone(doc);
  ASSERT_FALSE(doc->IsBinding());
  EXPECT_EQ(Status(), doctext::kReadyStatus);
  ExpectSameText(ModelText(*doc->GetFile()), ModelText(*reference.GetFile()));
  EXPECT_EQ(Saved(doc), SteppedFile());
  // The tree's images show which interchanges hold findings.
  EXPECT_EQ(ImageOf(EnvAt(*doc, 1)), kNodeImageEnvelope + kNodeImageErrorOffset);
  EXPECT_EQ(ImageOf(EnvAt(*doc, 2)), kNodeImageEnvelope);
  EXPECT_EQ(ImageOf(EnvAt(*doc, 3)), kNodeImageEnvelope + kNodeImageErrorOffset);
  EXPECT_EQ(ImageOf(EnvAt(*doc, 3)->GetFirstGroup()), kNodeImageGroup + kNodeImageErrorOffset);
}

TEST_F(DeferredBindingWindowTest, DeletingAnInterchangeWhileOthersBindHasThemBoundFirstAndSavesTheRest) {
  CVeltraDoc reference(manager_.get());
  OpenReference(reference);
  CVeltraDoc* doc = OpenPartBound();
  ASSERT_NE(doc, nullptr);
  CEDIEnv* first = EnvAt(*doc, 0);
  // The user clicks the first interchange in the tree and presses Del, and answers Yes.
  ClickTreeItem(tree_, tree_->FindObjectItem(first));
  ASSERT_EQ(tree_->GetSelectedObject(), first);
  Loud loud;
  Answers answers([](wxDialog* d) { return AgreeTo(d); });
  PressKey(WXK_DELETE);
  ASSERT_TRUE(WaitFor([&] { return doc->GetFile()->GetEnvelopeCount() == 3; }));
  EXPECT_EQ(answers.shown, 1);
  // Everything was bound before the change: findings as bound at once, nothing waits.
  EXPECT_FALSE(doc->IsBinding());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Findings(*EnvAt(*doc, i)), Findings(*EnvAt(reference, i + 1)));
    EXPECT_NE(DefinitionOf(*EnvAt(*doc, i)->GetFirstGroup()->GetLastTransaction()), nullptr);
  }
  PumpUntilAllDone(doc);
  EXPECT_EQ(Status(), doctext::kReadyStatus);
  const std::string firstText = testing::Interchange(1, 10, "004010", 4);
  EXPECT_EQ(Saved(doc), SteppedFile().substr(firstText.size()));
}

TEST_F(DeferredBindingWindowTest, ClosingADocumentWhileItBindsLeavesNothingBehind) {
  CVeltraDoc reference(manager_.get());
  OpenReference(reference);
  CVeltraDoc* doc = OpenPartBound();
  ASSERT_NE(doc, nullptr);
  // Ctrl+W closes it part way through the binding; the window's idle time goes on after.
  tree_->SetFocus();
  Pump();
  PressKey('W', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return frame_->GetDocumentCount() == 0; }));
  tree_ = nullptr;
  Pump(20);
  EXPECT_EQ(frame_->GetActiveChild(), nullptr);
  // Opened again, the file binds to the end as before.
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("stepped.edi", SteppedFile())));
  doc = frame_->GetActiveChild()->GetDocument();
  tree_ = frame_->GetActiveChild()->GetTreeView();
  ASSERT_TRUE(doc->IsBinding());
  PumpUntilAllDone(doc);
  ASSERT_FALSE(doc->IsBinding());
  ExpectSameText(ModelText(*doc->GetFile()), ModelText(*reference.GetFile()));
}

}  // namespace
}  // namespace tarn::ui::test
