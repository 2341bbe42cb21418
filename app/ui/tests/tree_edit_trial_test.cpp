// The interchange tree after an edit, with input through the display server: the item the
// analyst worked on stays selected after a delete, cut, paste or drag; a pasted or dragged copy
// carries the findings its original got from the open (element repeats counted); and a label
// follows an edit of the value it is made of. Each checks the model, the tree and the saved
// bytes.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/uiaction.h>

#include "app/error_report.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "document/edi_nodes.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "render/hex_dump.h"
#include "tools/ui/property_sheets.h"
#include "tools/ui/segment_edit_dialog.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/hex_view.h"

namespace tarn::ui::test {
namespace {

const char kHead[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261213*1030*U*00401*000000101*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n";
std::string Order(int n) {
  char txn[96];
  std::snprintf(txn, sizeof txn, "ST*850*%04d~\nBEG*00*SA*PO-%d**20261213~\nSE*3*%04d~\n", n, n, n);
  return txn;
}
const char kSecond[] =
    "ISA*00*          *00*          *ZZ*OTHER          *01*RECEIVER       "
    "*261213*1030*U*00401*000000102*0*T*>~\n"
    "GS*IN*OTHER*RECEIVER*20261213*1030*201*X*004010~\n"
    "ST*810*0004~\nBIG*20261213*INV-4~\nSE*3*0004~\n"
    "GE*1*201~\nIEA*1*000000102~\n";
// Three orders in the first interchange's group (the given ones, in that order), the invoice
// 0004 in the second's.
std::string File(const std::vector<int>& orders = {1, 2, 3}) {
  std::string out = kHead;
  for (int n : orders) out += Order(n);
  return out + "GE*" + std::to_string(orders.size()) + "*101~\nIEA*1*000000101~\n" + kSecond;
}

std::string SampleBytes(const std::string& relative) {
  const std::string bytes = ReadAll((samples::Dir() / relative).string());
  EXPECT_FALSE(bytes.empty()) << "no sample " << relative;
  return bytes;
}

// Every finding on the transaction's segments, in order.
std::vector<std::string> SegmentFindings(const CEDITxn& txn) {
  std::vector<std::string> out;
  for (const CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext())
    for (const CEDIParseMessage* m = seg->Messages().GetFirst(); m; m = m->GetNext()) out.push_back(m->GetText());
  return out;
}

class TreeEditTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    loud_.emplace();  // after the fixture has kept boxes back
    ShowFrame(1100, 760);
  }
  void TearDown() override {
    loud_.reset();
    DocumentWindowTest::TearDown();
  }

  // Opens the bytes; questions are answered Yes and recorded.
  CChildFrame* Open(const std::string& name, const std::string& bytes) {
    CChildFrame* child = OpenFile(name, bytes);
    if (!child) return nullptr;
    child->GetDocument()->SetReporter([this](const DocPrompt& prompt) {
      asked_.push_back(prompt.text);
      return prompt.buttons == DocButtons::Ok ? DocAnswer::Ok : DocAnswer::Yes;
    });
    return child;
  }
  CVeltraDoc* Doc() const { return frame_->GetActiveChild()->GetDocument(); }
  CEDITreeView* Tree() const { return frame_->GetActiveChild()->GetTreeView(); }
  CEDIListView* List() const { return dynamic_cast<CEDIListView*>(frame_->GetActiveChild()->GetSecondView()); }
  CEDIGrp* Group(int env) const {
    CEDIEnv* e = Doc()->GetFile()->GetFirstEnvelope();
    for (int i = 0; i < env; ++i) e = e->GetNext();
    return e->GetFirstGroup();
  }
  CEDITxn* Txn(int env, int n) const {
    CEDITxn* t = Group(env)->GetFirstTransaction();
    for (int i = 0; i < n; ++i) t = CEDIGrp::NextOf(t);
    return t;
  }
  // The object of the caret item.
  CEDIParseObject* Caret() const { return Tree()->GetItemObject(Tree()->GetFocusedItem()); }
  std::string CaretLabel() const {
    const wxTreeItemId item = Tree()->GetFocusedItem();
    return item.IsOk() ? Tree()->GetItemText(item).ToStdString() : std::string("(none)");
  }
  // The caret item is marked, shown, and is the window's active node.
  void ExpectWorkingOn(const CEDIParseObject* object, const std::string& label) {
    ASSERT_NE(object, nullptr) << label;
    EXPECT_EQ(Caret(), object) << CaretLabel() << " instead of " << label;
    EXPECT_EQ(CaretLabel(), label);
    const wxTreeItemId item = Tree()->GetFocusedItem();
    ASSERT_TRUE(item.IsOk());
    EXPECT_TRUE(Tree()->IsSelected(item));
    EXPECT_TRUE(Tree()->IsVisible(item));
    EXPECT_EQ(frame_->GetActiveNode(), object);
  }
  void ClickItem(const CEDIParseObject* object) {
    frame_->Raise();
    const wxTreeItemId item = Tree()->FindObjectItem(object);
    ASSERT_TRUE(item.IsOk());
    ClickTreeItem(Tree(), item);
    ASSERT_TRUE(WaitFor([&] { return Tree()->GetFocusedItem() == item && Tree()->IsSelected(item); }));
  }
  // A key pressed on the tree.
  void KeyOnTree(int key, int modifiers = wxMOD_NONE) {
    frame_->Raise();
    Tree()->SetFocus();
    Pump();
    PressKey(key, modifiers);
    Settle(5);
  }
  // Ctrl+S on the tree; the bytes written.
  std::string SaveWithKeys() {
    const std::string path = Doc()->GetPathName();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "replaced";
    KeyOnTree('s', wxMOD_CONTROL);
    std::string saved;
    WaitFor([&] { return (saved = ReadAll(path)) != "replaced"; }, 300);
    Settle(5);
    return saved;
  }
  // Drags the item of `from` onto the item of `onto` through the display server, `modifier`
  // (xdotool's key name, or empty) held.
  void Drag(const CEDIParseObject* from, const CEDIParseObject* onto, const std::string& modifier) {
    CEDITreeView* tree = Tree();
    const wxTreeItemId a = tree->FindObjectItem(from);
    const wxTreeItemId b = tree->FindObjectItem(onto);
    wxRect ra, rb;
    ASSERT_TRUE(tree->GetBoundingRect(a, ra, true));
    ASSERT_TRUE(tree->GetBoundingRect(b, rb, true));
    std::atomic<int> begun{0};
    auto count = [&begun](wxTreeEvent& e) {
      ++begun;
      e.Skip();
    };
    tree->Bind(wxEVT_TREE_BEGIN_DRAG, count);
    const std::string failed =
        DragThroughDisplay(tree->ClientToScreen(ra.GetPosition() + wxPoint(6, ra.height / 2)),
                           tree->ClientToScreen(rb.GetPosition() + wxPoint(6, rb.height / 2)), modifier, begun,
                           [&] { return tree->DropHighlight() == b; });
    tree->Unbind(wxEVT_TREE_BEGIN_DRAG, count);
    ASSERT_EQ(failed, "") << modifier;
    EXPECT_EQ(begun.load(), 1) << modifier;
    Settle(5);
  }

  // Tools > Create Functional Acknowledgment by its mnemonics on the first interchange: the
  // reply's window, in front (null when none opened).
  CChildFrame* AcknowledgeByKeys() {
    Loud loud;
    ClickItem(Doc()->GetFirstEnvelope());
    const int before = frame_->GetDocumentCount();
    KeyOnTree('t', wxMOD_ALT);
    PressKey('a');
    if (!WaitFor([&] { return frame_->GetDocumentCount() > before; }, 500)) return nullptr;
    return frame_->GetActiveChild();
  }
  // Closes the document in front as the user does, by Ctrl+W on its tree or by File > Close
  // through the menu's mnemonics; whether its window went.
  bool CloseByKeys(bool throughMenu) {
    CChildFrame* child = frame_->GetActiveChild();
    const int before = frame_->GetDocumentCount();
    if (throughMenu) {
      KeyOnTree('f', wxMOD_ALT);
      Settle(10);
      PressKey('c');
    } else {
      KeyOnTree('w', wxMOD_CONTROL);
    }
    return WaitFor([&] { return frame_->GetDocumentCount() == before - 1 && frame_->GetActiveChild() != child; }, 500);
  }

  std::optional<Loud> loud_;
  std::vector<std::string> asked_;
};

// The Delete key on one item: the item that takes its place stays selected (the next one of
// its level, else the one before, else the item that held it), not the first interchange.
TEST_F(TreeEditTrialTest, DeleteKeyLeavesTheNeighbourSelected) {
  struct Case {
    const char* what;
    int env;
    int txn;  // -1: the group itself
    const char* question;
    const char* selected;  // the caret's label afterwards
    std::string saved;
  };
  const Case cases[] = {
      {"middle order", 0, 1, "Are you sure that you want to delete this message?", "850 Ctrl=0003", File({1, 3})},
      {"last order", 0, 2, "Are you sure that you want to delete this message?", "850 Ctrl=0002", File({1, 2})},
      {"invoice group", 1, -1, "Are you sure you want to delete this group?", "ZZ/OTHER->01/RECEIVER, Ctrl=000000102",
       File().substr(0, File().find("GS*IN")) + "IEA*0*000000102~\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked_.clear();
    ASSERT_NE(Open(std::string("delete-") + std::to_string(&c - cases) + ".edi", File()), nullptr);
    CEDIParseObject* doomed = c.txn >= 0 ? static_cast<CEDIParseObject*>(Txn(c.env, c.txn)) : Group(c.env);
    ClickItem(doomed);
    const int before = Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount() +
                       Doc()->GetFile()->GetLastEnvelope()->GetGroupCount();
    KeyOnTree(WXK_DELETE);
    ASSERT_TRUE(WaitFor([&] {
      return Doc()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount() +
                 Doc()->GetFile()->GetLastEnvelope()->GetGroupCount() ==
             before - 1;
    }));
    EXPECT_EQ(asked_, (std::vector<std::string>{c.question}));
    // 0003 (now second) took 0002's place; 0002 stood before the last order; the second
    // interchange held the group.
    CEDIParseObject* expected =
        c.env == 0 ? static_cast<CEDIParseObject*>(Txn(0, 1)) : Doc()->GetFile()->GetLastEnvelope();
    ExpectWorkingOn(expected, c.selected);
    Shot(std::string("tree-edit-delete-") + std::to_string(&c - cases));
    EXPECT_EQ(SaveWithKeys(), c.saved);
    CloseUnsaved(frame_->GetActiveChild());
  }
}

// Shift+click marks a range from the clicked item before it; Shift+Down and Shift+Up then move
// the range's far end (the caret goes with it), never back to its first two items; Delete asks
// its one question about the marked items and removes them all.
TEST_F(TreeEditTrialTest, ShiftArrowsGrowTheRangeAShiftClickMarked) {
  ASSERT_NE(Open("shift.edi", File({1, 2, 3, 5, 6})), nullptr);
  const auto marked = [this] {
    std::vector<std::string> labels;
    for (const wxTreeItemId& item : Tree()->GetMarkedItems()) labels.push_back(Tree()->GetItemText(item).ToStdString());
    return labels;
  };
  ClickItem(Txn(0, 0));
  {
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_SHIFT);
    Settle(3);
    ClickTreeItem(Tree(), Tree()->FindObjectItem(Txn(0, 2)));
    sim.KeyUp(WXK_SHIFT);
    Settle(5);
  }
  EXPECT_EQ(marked(), (std::vector<std::string>{"850 Ctrl=0001", "850 Ctrl=0002", "850 Ctrl=0003"}));
  EXPECT_EQ(CaretLabel(), "850 Ctrl=0003");
  const struct {
    int key;
    const char* caret;
    std::size_t count;
  } steps[] = {{WXK_DOWN, "850 Ctrl=0005", 4}, {WXK_DOWN, "850 Ctrl=0006", 5}, {WXK_UP, "850 Ctrl=0005", 4}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.caret);
    KeyOnTree(step.key, wxMOD_SHIFT);
    EXPECT_TRUE(WaitFor([&] { return marked().size() == step.count; }));
    EXPECT_EQ(marked().front(), "850 Ctrl=0001");
    EXPECT_EQ(marked().back(), step.caret);
    EXPECT_EQ(CaretLabel(), step.caret);
  }
  Shot("tree-shift-range-grown");
  KeyOnTree(WXK_DELETE);
  ASSERT_TRUE(WaitFor([&] { return Group(0)->GetTransactionCount() == 1; }));
  EXPECT_EQ(asked_, (std::vector<std::string>{"Are you sure that you want to delete the selected items?"}));
  EXPECT_EQ(SaveWithKeys(), File({6}));
}

// Copy and paste with the keys: the pasted transaction is the one selected; Cut leaves the
// item after the cut one selected.
TEST_F(TreeEditTrialTest, PasteSelectsThePastedItemAndCutItsNeighbour) {
  ASSERT_NE(Open("paste.edi", File()), nullptr);
  ClickItem(Txn(0, 0));
  KeyOnTree('c', wxMOD_CONTROL);
  ClickItem(Group(1));
  KeyOnTree('v', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return Group(1)->GetTransactionCount() == 2; }));
  EXPECT_TRUE(asked_.empty());
  ExpectWorkingOn(Txn(1, 1), "850 Ctrl=0001");
  EXPECT_EQ(Tree()->GetMarkedItems().size(), 1u);

  ClickItem(Txn(0, 1));
  KeyOnTree('x', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return Group(0)->GetTransactionCount() == 2; }));
  ExpectWorkingOn(Txn(0, 1), "850 Ctrl=0003");
  Shot("tree-edit-cut");
  std::string expected = File({1, 3});
  expected.replace(expected.find("SE*3*0004~\nGE*1*201~"), std::string("SE*3*0004~\nGE*1*201~").size(),
                   "SE*3*0004~\n" + Order(1) + "GE*2*201~");
  EXPECT_EQ(SaveWithKeys(), expected);
}

// A drag inside the tree (a move, or a copy with Ctrl): the dragged item's new place is the
// one selected.
TEST_F(TreeEditTrialTest, DragLeavesTheMovedOrCopiedItemSelected) {
  const struct {
    const char* modifier;
    std::vector<int> orders;  // the group's orders as saved
  } cases[] = {{"", {3, 1, 2}}, {"ctrl", {3, 1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifier);
    ASSERT_NE(Open(std::string("drag-") + c.modifier + ".edi", File()), nullptr);
    CEDITxn* last = Txn(0, 2);
    ClickItem(last);
    Drag(last, Txn(0, 0), c.modifier);
    ASSERT_TRUE(WaitFor([&] { return Group(0)->GetFirstTransaction()->GetProperty(EDIKey::kControl) == "0003"; }));
    ExpectWorkingOn(Txn(0, 0), "850 Ctrl=0003");
    EXPECT_EQ(Tree()->GetMarkedItems().size(), 1u);
    Shot(std::string("tree-edit-drag-") + c.modifier);
    EXPECT_EQ(SaveWithKeys(), File(c.orders));
    CloseUnsaved(frame_->GetActiveChild());
  }
}

// A transaction copied in the tree (Ctrl+C and Ctrl+V, and a drag with Ctrl) is bound as the
// open bound its original: the ship notice's findings of too many element repeats come along.
TEST_F(TreeEditTrialTest, CopiedTransactionsKeepTheRepeatFindingsOfTheOpen) {
  UseShippedDictionaries();
  ASSERT_NE(Open("notice.edi", SampleBytes("x12/nodex12__856.edi")), nullptr);
  CEDITxn* original = Txn(0, 0);
  const std::vector<std::string> findings = SegmentFindings(*original);
  ASSERT_TRUE(std::any_of(findings.begin(), findings.end(),
                          [](const std::string& f) { return f.find("Repeat count exceeded") != std::string::npos; }))
      << ::testing::PrintToString(findings);

  ClickItem(original);
  KeyOnTree('c', wxMOD_CONTROL);
  ClickItem(Group(0));
  KeyOnTree('v', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return Group(0)->GetTransactionCount() == 2; }));
  const CEDITxn* pasted = Txn(0, 1);
  EXPECT_EQ(Caret(), pasted);
  EXPECT_EQ(SegmentFindings(*pasted), findings);

  ClickItem(Txn(0, 0));
  Drag(Txn(0, 0), Group(0), "ctrl");
  ASSERT_TRUE(WaitFor([&] { return Group(0)->GetTransactionCount() == 3; }));
  const CEDITxn* dragged = Txn(0, 2);
  EXPECT_EQ(SegmentFindings(*dragged), findings);
  EXPECT_EQ(Caret(), dragged);
  EXPECT_GE(Tree()->GetItemImage(Tree()->FindObjectItem(dragged)), kNodeImageErrorOffset);
  Shot("tree-edit-copied-findings");

  const std::string saved = SaveWithKeys();
  std::size_t notices = 0;
  for (std::size_t at = saved.find("ST*856*"); at != std::string::npos; at = saved.find("ST*856*", at + 1)) ++notices;
  EXPECT_EQ(notices, 3u) << saved;
  // Every copy keeps its elements' later repeats (the '-' separated parts).
  for (const char* repeated : {"REF*BM*999999-001", "*31139-0020"}) {
    std::size_t copies = 0;
    for (std::size_t at = saved.find(repeated); at != std::string::npos; at = saved.find(repeated, at + 1)) ++copies;
    EXPECT_EQ(copies, 3u) << repeated;
  }
}

// A value a transaction's title is made of, typed in the segment editor: the tree's label
// shows the new title at once.
TEST_F(TreeEditTrialTest, EditedTitleValueRelabelsTheTreeItem) {
  UseShippedDictionaries();
  ASSERT_NE(Open("titled.edi", File()), nullptr);
  CEDITxn* order = Txn(0, 1);
  const wxTreeItemId item = Tree()->FindObjectItem(order);
  ASSERT_EQ(Tree()->GetItemText(item).ToStdString(), "850:PO-2 Ctrl=0002");
  ClickItem(order);
  ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == order; }));
  CEDIListView* list = List();
  const int row = RowStarting(list, "BEG*");
  const std::size_t at = list->GetRows().GetCellText(row, 1).find("PO-2");
  ASSERT_NE(at, std::string::npos);
  const auto field = []() -> wxWindow* {
    CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
    if (!editor) return nullptr;
    const std::vector<int> rows = editor->GetModel().RowsOfElement(2);
    if (rows.empty()) return nullptr;
    wxWindow* control = editor->GetValueControl(rows[0], 0);
    return control && control->IsShownOnScreen() ? control : nullptr;
  };
  const auto ok = []() -> wxWindow* {
    return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(wxID_OK) : nullptr;
  };
  EXPECT_TRUE(RunScript(Steps({
      ClickAtStep(list, ValuePoint(list, row, static_cast<int>(at) + 1), true),
      ClickOn(field),
      KeyPress('A', wxMOD_CONTROL),
      Typing("PO-77"),
      ClickOn(ok),
      {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
  })));
  if (CSegmentEdit* left = ShownDialog<CSegmentEdit>()) left->EndModal(wxID_CANCEL);
  Settle(10);
  EXPECT_EQ(Tree()->GetItemText(item).ToStdString(), "850:PO-77 Ctrl=0002");
  // The other labels are as they were, and the analyst is still on the order.
  EXPECT_EQ(Tree()->GetItemText(Tree()->FindObjectItem(Txn(0, 0))).ToStdString(), "850:PO-1 Ctrl=0001");
  EXPECT_EQ(Caret(), order);
  Shot("tree-edit-relabelled");
  std::string expected = File();
  expected.replace(expected.find("PO-2**"), 4, "PO-77");
  EXPECT_EQ(SaveWithKeys(), expected);
}


// The real 837P with SE01 written as 43 where the claim has 41 segments (empty when the sample
// lacks its SE).
std::string ClaimWithWrongTrailer() {
  std::string bytes = SampleBytes("x12/edifabric__Hipaa_837P_00401.txt");
  const std::size_t at = bytes.find("SE*41*0001~");
  if (at == std::string::npos) return {};
  return bytes.replace(at, 11, "SE*43*0001~");
}

// The Errors pane's lines as the user can copy them.
std::string PaneText(CMainFrame* frame) {
  CEDIParseErrors* pane = frame->GetErrorsPane();
  return pane ? pane->GetClipboardText() : std::string();
}

// The segment AK5 and AK9 lines of an acknowledgement's bytes, in order.
std::vector<std::string> AckVerdicts(const std::string& bytes) {
  std::vector<std::string> out;
  for (const char* tag : {"AK5*", "AK9*", "IK5*"})
    for (std::size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1))
      out.push_back(bytes.substr(at, bytes.find('~', at) - at));
  return out;
}

// An 837P whose SE01 is wrong: a segment is mended in the segment editor and the file saved with
// Ctrl+S. What the window shows afterwards is the saved file: the segment list's SE, the Errors
// pane (also after Ctrl+E and F5), the Hex view's bytes and byte count, and the acknowledgement
// Tools > Create Functional Acknowledgment builds, all as a fresh open of the saved file has them.
// A box left open by any step is closed by the watch and fails the test, naming it.
TEST_F(TreeEditTrialTest, SavedFileIsWhatTheWindowShows) {
  ModalWatch watch(20000);
  UseShippedDictionaries();
  const std::string bytes = ClaimWithWrongTrailer();
  ASSERT_NE(bytes.find("SE*43*0001~"), std::string::npos);
  ASSERT_NE(Open("claim.edi", bytes), nullptr);
  const std::string stale = "The trailer reports 43 segments but there are really 41.";
  ASSERT_TRUE(WaitFor([&] { return PaneText(frame_).find(stale) != std::string::npos; })) << PaneText(frame_);

  CEDITxn* claim = Txn(0, 0);
  ClickItem(claim);
  ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == claim; }));
  CEDIListView* list = List();
  const int row = RowStarting(list, "N3*123 FAKE");
  ASSERT_GE(row, 0);
  // N301's box (element positions count from 0: the box of N302 is on a tab not shown).
  const auto field = []() -> wxWindow* {
    CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
    if (!editor) return nullptr;
    const std::vector<int> rows = editor->GetModel().RowsOfElement(0);
    if (rows.empty()) return nullptr;
    wxWindow* control = editor->GetValueControl(rows[0], 0);
    return control && control->IsShownOnScreen() ? control : nullptr;
  };
  const auto ok = []() -> wxWindow* {
    return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(wxID_OK) : nullptr;
  };
  // (A loaded machine gets half a minute: the editor of an 837 segment is a large one.)
  std::string stage;
  {
    InputScript script(Steps({
        {Do([&] { stage = "double click"; })},
        ClickAtStep(list, ValuePoint(list, row, 4), true),
        {Do([&] { stage = "editor's field"; })},
        ClickOn(field),
        {Do([&] { stage = "typing"; })},
        KeyPress('A', wxMOD_CONTROL),
        Typing("124 FAKE STREET"),
        {Do([&] { stage = "OK"; })},
        ClickOn(ok),
        {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    }));
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 3000)) << "stopped at " << stage;
    if (!script.Done()) Shot("saved-837-editor-stuck");
  }
  if (CSegmentEdit* left = ShownDialog<CSegmentEdit>()) left->EndModal(wxID_CANCEL);
  Settle(10);
  ASSERT_TRUE(Doc()->IsModified());

  std::string expected = bytes;
  expected.replace(expected.find("SE*43*0001~"), 11, "SE*41*0001~");
  expected.replace(expected.find("N3*123 FAKE STREET~"), 19, "N3*124 FAKE STREET~");
  ASSERT_EQ(SaveWithKeys(), expected);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(Doc()->GetRawData(), expected);
  // The user is still on the claim, and the list shows the SE as saved.
  ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == Txn(0, 0); }));
  EXPECT_EQ(Caret(), Txn(0, 0));
  EXPECT_EQ(List()->GetRows().GetCellText(RowStarting(List(), "SE*"), 1), "SE*41*0001");
  EXPECT_EQ(List()->GetRows().GetCellText(RowStarting(List(), "N3*124"), 1), "N3*124 FAKE STREET");
  EXPECT_EQ(PaneText(frame_).find(stale), std::string::npos) << PaneText(frame_);
  KeyOnTree('e', wxMOD_CONTROL);
  KeyOnTree(WXK_F5);
  Settle(10);
  const std::string pane = PaneText(frame_);
  EXPECT_EQ(pane.find("The trailer reports"), std::string::npos) << pane;
  Shot("saved-837-list");

  // The Hex view (View > Hex by the keys) shows the saved bytes, their count first.
  const auto hex = [&] { return dynamic_cast<CHexView*>(frame_->GetActiveChild()->GetSecondView()); };
  KeyOnTree('v', wxMOD_ALT);
  PressKey('x');
  ASSERT_TRUE(WaitFor([&] { return hex() != nullptr; }));
  const std::string dump = hex()->GetCodePane()->GetText().utf8_string();
  EXPECT_EQ(dump, MakeHexCodeText(expected, hex()->GetBytesPerLine()));
  EXPECT_EQ(dump.rfind(std::to_string(expected.size()) + " bytes", 0), 0u) << dump.substr(0, 40);
  EXPECT_EQ(hex()->GetCharPane()->GetLineCount(), hex()->GetCodePane()->GetLineCount());
  Shot("saved-837-hex");
  const std::string savedPane = PaneText(frame_);

  // Tools > Create Functional Acknowledgment by its mnemonics on the interchange: the reply
  // opens as a document of its own; its verdicts, and the reply's window closed again.
  const auto acknowledge = [&]() {
    std::string reply;
    if (AcknowledgeByKeys()) {
      reply = Doc()->GetRawData();
      EXPECT_TRUE(CloseByKeys(false)) << "the reply's window stayed after Ctrl+W";
    }
    return reply;
  };
  const std::vector<std::string> saved = AckVerdicts(acknowledge());
  ASSERT_FALSE(saved.empty());
  // The reply is built from the saved document's findings, not the stale count: no transaction
  // is answered with code 4 (the number of included segments does not match).
  for (const std::string& verdict : saved) {
    if (verdict.rfind("AK5*", 0) != 0) continue;
    std::vector<std::string> codes;
    for (std::size_t at = 4; at != std::string::npos && at <= verdict.size();) {
      const std::size_t next = verdict.find('*', at);
      codes.push_back(verdict.substr(at, next == std::string::npos ? std::string::npos : next - at));
      at = next == std::string::npos ? next : next + 1;
    }
    EXPECT_EQ(std::find(codes.begin() + 1, codes.end(), "4"), codes.end()) << verdict;
  }
  // The saved file opened afresh lists the same findings as the saved document did.
  ASSERT_NE(Open("fresh.edi", expected), nullptr);
  EXPECT_TRUE(WaitFor([&] { return PaneText(frame_) == savedPane; })) << PaneText(frame_) << "\n----\n" << savedPane;
  EXPECT_TRUE(watch.Closed().empty()) << ::testing::PrintToString(watch.Closed());
}

// Insert Transaction from the Edit menu: the new transaction's findings are on its tree item
// and in the Errors pane at once, as in the segment list, and stay so once the file is saved.
TEST_F(TreeEditTrialTest, InsertedTransactionIsMarkedAndListedAtOnce) {
  ASSERT_NE(Open("insert.edi", File()), nullptr);
  const std::string before = PaneText(frame_);
  SetSheetRunner([](wxDialog& sheet) {
    auto* page = dynamic_cast<CTxnPropertySheet*>(&sheet);
    if (!page) return int(wxID_CANCEL);
    sheet.TransferDataToWindow();
    page->TxnCombo()->SetStringSelection("850 - Purchase Order");
    return sheet.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
  });
  ClickItem(Group(1));
  KeyOnTree('e', wxMOD_ALT);
  PressKey('r');  // Insert Transaction...
  ASSERT_TRUE(WaitFor([&] { return Group(1)->GetTransactionCount() == 2; }));
  SetSheetRunner(nullptr);
  CEDITxn* added = Txn(1, 1);
  EXPECT_EQ(Caret(), added);
  ASSERT_TRUE(HasMessagesBelow(*added)) << "the new transaction has no findings";
  EXPECT_GE(Tree()->GetItemImage(Tree()->FindObjectItem(added)), kNodeImageErrorOffset);
  const std::string pane = PaneText(frame_);
  EXPECT_NE(pane, before);
  EXPECT_TRUE(frame_->GetErrorsPane()->IsShownOnScreen());
  Shot("inserted-transaction-marked");

  // Saved: the first interchange as it was, the second with the new order after its invoice;
  // the marks and the lines stay.
  const std::string saved = SaveWithKeys();
  const std::string head = File().substr(0, File().find(kSecond));
  EXPECT_EQ(saved.compare(0, head.size(), head), 0);
  EXPECT_NE(saved.find("SE*3*0004~\nST*850*", head.size()), std::string::npos) << saved;
  EXPECT_NE(saved.find("GE*2*201~"), std::string::npos) << saved;
  EXPECT_GE(Tree()->GetItemImage(Tree()->FindObjectItem(Txn(1, 1))), kNodeImageErrorOffset);
  EXPECT_EQ(PaneText(frame_), pane);
}

// An interchange copied with Ctrl+C and pasted with Ctrl+V, into another file of other
// delimiters and into its own file: the pasted copy is written with the separators, terminator
// and line ends it had, and the repeated control number gets the findings a read file's does.
TEST_F(TreeEditTrialTest, PastedInterchangeKeepsItsDelimiters) {
  // '*', '>' and '~' with CR LF line ends.
  const std::string source = WithCrLf(File({1}));
  // ':' for components, '!' as terminator, plain line feeds.
  std::string other = kSecond;
  std::replace(other.begin(), other.end(), '~', '!');
  other.replace(other.find("*>!"), 3, "*:!");
  ASSERT_NE(Open("other.edi", other), nullptr);
  CChildFrame* target = frame_->GetActiveChild();
  ASSERT_NE(Open("source.edi", source), nullptr);
  CChildFrame* from = frame_->GetActiveChild();
  const std::string first = source.substr(0, source.find(WithCrLf(kSecond)));

  ClickItem(Doc()->GetFirstEnvelope());
  KeyOnTree('c', wxMOD_CONTROL);
  frame_->GetDocumentTabs()->SetSelection(frame_->GetDocumentTabs()->GetPageIndex(target));
  ASSERT_TRUE(WaitFor([&] { return frame_->GetActiveChild() == target; }));
  ClickItem(Doc()->GetFirstEnvelope());
  KeyOnTree('v', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return Doc()->GetFile()->GetEnvelopeCount() == 2; }));
  EXPECT_TRUE(asked_.empty()) << ::testing::PrintToString(asked_);
  EXPECT_EQ(SaveWithKeys(), other + first);

  // Into its own file: the copy repeats the control numbers of the interchange it came from.
  frame_->GetDocumentTabs()->SetSelection(frame_->GetDocumentTabs()->GetPageIndex(from));
  ASSERT_TRUE(WaitFor([&] { return frame_->GetActiveChild() == from; }));
  ClickItem(Doc()->GetFirstEnvelope());
  KeyOnTree('v', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return Doc()->GetFile()->GetEnvelopeCount() == 3; }));
  const std::string pastedPane = PaneText(frame_);
  Shot("pasted-interchange");
  const std::string saved = SaveWithKeys();
  EXPECT_EQ(saved, source + first);
  EXPECT_EQ(PaneText(frame_), pastedPane);
  ASSERT_NE(Open("reread.edi", saved), nullptr);
  EXPECT_EQ(PaneText(frame_), pastedPane) << "the paste's findings are not those of the file read";
}

// An acknowledgement made of a claim with findings, its window closed again by the user's keys
// (Ctrl+W, and File > Close through the menu): the Errors pane lists the claim's findings once
// the claim is in front again, not the reply's "No errors found"; the claim is left as it was.
TEST_F(TreeEditTrialTest, ClosingTheReplysWindowByKeysListsTheFindingsOfTheFileInFront) {
  ModalWatch watch(20000);
  UseShippedDictionaries();
  const std::string bytes = ClaimWithWrongTrailer();
  ASSERT_NE(bytes.find("SE*43*0001~"), std::string::npos);
  CChildFrame* claim = Open("claim.edi", bytes);
  ASSERT_NE(claim, nullptr);
  const std::string finding = "The trailer reports 43 segments but there are really 41.";
  ASSERT_TRUE(WaitFor([&] { return PaneText(frame_).find(finding) != std::string::npos; })) << PaneText(frame_);
  Settle(20);
  const std::string claimPane = PaneText(frame_);
  for (const bool throughMenu : {false, true}) {
    SCOPED_TRACE(throughMenu ? "File > Close" : "Ctrl+W");
    CChildFrame* reply = AcknowledgeByKeys();
    ASSERT_NE(reply, nullptr) << "no reply opened";
    ASSERT_NE(reply, claim);
    // The reply in front: the pane lists the reply's own verdict.
    ASSERT_TRUE(WaitFor([&] { return PaneText(frame_).find(kNoErrorsLine) != std::string::npos; }, 500))
        << PaneText(frame_);
    Shot(std::string("reply-in-front-") + (throughMenu ? "menu" : "keys"));
    ASSERT_TRUE(CloseByKeys(throughMenu));
    EXPECT_EQ(frame_->GetActiveChild(), claim);
    EXPECT_EQ(frame_->GetActiveDocument(), claim->GetDocument());
    EXPECT_TRUE(WaitFor([&] { return PaneText(frame_) == claimPane; })) << PaneText(frame_);
    Settle(30);  // and it stays so once the window is idle
    EXPECT_EQ(PaneText(frame_), claimPane);
    EXPECT_TRUE(frame_->GetErrorsPane()->IsShownOnScreen());
    Shot(std::string("claim-back-in-front-") + (throughMenu ? "menu" : "keys"));
  }
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(Doc()->GetPathName()), bytes);
  EXPECT_TRUE(watch.Closed().empty()) << ::testing::PrintToString(watch.Closed());
}

}  // namespace
}  // namespace tarn::ui::test
