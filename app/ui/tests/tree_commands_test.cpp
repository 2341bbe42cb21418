#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/vlbox.h>

#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/registry.h"
#include "common/ui/wx_text.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/command_ids.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "tools/tests/sheet_fixture.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

// Two interchanges: the first with one group of two orders, the second with one group of
// one invoice.
const char kTwoInterchanges[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261213*1030*U*00401*000000101*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO-1**20261213~\nSE*3*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO-2**20261213~\nSE*3*0002~\n"
    "GE*2*101~\nIEA*1*000000101~\n"
    "ISA*00*          *00*          *ZZ*OTHER          *01*RECEIVER       "
    "*261213*1030*U*00401*000000102*0*T*>~\n"
    "GS*IN*OTHER*RECEIVER*20261213*1030*201*X*004010~\n"
    "ST*810*0003~\nBIG*20261213*INV-3~\nSE*3*0003~\n"
    "GE*1*201~\nIEA*1*000000102~\n";

// A file of `n` orders in one group, for scrolling.
std::string ManyOrders(int n) {
  std::string out =
      "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
      "*261213*1030*U*00401*000000301*0*T*>~\nGS*PO*SENDER*RECEIVER*20261213*1030*301*X*004010~\n";
  for (int i = 1; i <= n; ++i) {
    char txn[96];
    std::snprintf(txn, sizeof txn, "ST*850*%04d~\nBEG*00*SA*PO-%d**20261213~\nSE*3*%04d~\n", i, i, i);
    out += txn;
  }
  return out + "GE*" + std::to_string(n) + "*301~\nIEA*1*000000301~\n";
}

class TreeCommandsTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }
  // Opens a file; its questions are answered with `answer_` and recorded.
  CEDITreeView* Open(const std::string& name, const std::string& bytes) {
    CChildFrame* child = OpenFile(name, bytes);
    EXPECT_NE(child, nullptr);
    CEDITreeView* tree = child->GetTreeView();
    CVeltraDoc* doc = tree->GetDocument();
    doc->SetReporter([this](const DocPrompt& prompt) {
      asked_.push_back(prompt.text);
      return prompt.buttons == DocButtons::Ok ? DocAnswer::Ok : answer_;
    });
    return tree;
  }
  static CEDITxn* Txn(CEDIFile& file, int env, int txn) {
    CEDIEnv* e = file.GetFirstEnvelope();
    for (int i = 0; i < env; ++i) e = e->GetNext();
    CEDITxn* t = e->GetFirstGroup()->GetFirstTransaction();
    for (int i = 0; i < txn; ++i) t = t->GetNext();
    return t;
  }
  // Sends a key as the keyboard does (the control's character handling).
  static void Key(CEDITreeView* tree, int code, bool shift = false) {
    // The key going down first (the tree's key event), then its character when nobody took it.
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
      wxKeyEvent event(type);
      event.m_keyCode = code;
      event.m_shiftDown = shift;
      event.SetEventObject(tree);
      if (tree->GetEventHandler()->ProcessEvent(event)) break;
    }
    Pump(2);
  }
  static std::vector<std::string> MarkedLabels(CEDITreeView* tree) {
    std::vector<std::string> out;
    for (const wxTreeItemId& item : tree->GetMarkedItems()) out.push_back(tree->GetItemText(item).ToStdString());
    return out;
  }
  static wxPoint PointOf(CEDITreeView* tree, const wxTreeItemId& item) {
    tree->EnsureVisible(item);
    Pump();
    wxRect rect;
    EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
    return rect.GetPosition() + wxPoint(4, rect.height / 2);
  }

  std::vector<std::string> asked_;
  DocAnswer answer_ = DocAnswer::Yes;
};

TEST_F(TreeCommandsTest, RangesClearingAndTheDepthFirstWalk) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  const wxTreeItemId env1 = tree->FindObjectItem(file.GetFirstEnvelope());
  const wxTreeItemId t2 = tree->FindObjectItem(Txn(file, 0, 1));
  const wxTreeItemId env2 = tree->FindObjectItem(file.GetFirstEnvelope()->GetNext());
  // The walk: first child, else next sibling, else the next sibling of an ancestor.
  std::vector<std::string> walk;
  for (wxTreeItemId i = env1; i.IsOk(); i = tree->GetNextTreeItem(i)) walk.push_back(tree->GetItemText(i).ToStdString());
  EXPECT_EQ(walk, (std::vector<std::string>{"ZZ/SENDER->01/RECEIVER, Ctrl=000000101",
                                            "SENDER->RECEIVER, Ctrl=101", "850 Ctrl=0001", "850 Ctrl=0002",
                                            "ZZ/OTHER->01/RECEIVER, Ctrl=000000102",
                                            "OTHER->RECEIVER, Ctrl=201", "810 Ctrl=0003"}));
  // A range marks the items between its ends whichever comes first, and nothing else.
  ASSERT_TRUE(tree->SelectRange(env2, t2));
  EXPECT_EQ(MarkedLabels(tree), (std::vector<std::string>{"850 Ctrl=0002", "ZZ/OTHER->01/RECEIVER, Ctrl=000000102"}));
  ASSERT_TRUE(tree->SelectRange(t2, t2));
  EXPECT_EQ(MarkedLabels(tree), (std::vector<std::string>{"850 Ctrl=0002"}));
  EXPECT_FALSE(tree->SelectRange(wxTreeItemId(), wxTreeItemId()));
  EXPECT_TRUE(tree->GetMarkedItems().empty());
  tree->SelectRange(env1, env2);
  EXPECT_EQ(tree->GetMarkedItems().size(), 5u);
  tree->ClearSelection();
  EXPECT_TRUE(tree->GetMarkedItems().empty());
  // The items of a closed group are not shown, so a range across it leaves them out.
  const wxTreeItemId group = tree->FindObjectItem(file.GetFirstEnvelope()->GetFirstGroup());
  tree->Collapse(group);
  tree->SelectRange(env1, env2);
  EXPECT_EQ(MarkedLabels(tree), (std::vector<std::string>{"ZZ/SENDER->01/RECEIVER, Ctrl=000000101",
                                                          "SENDER->RECEIVER, Ctrl=101",
                                                          "ZZ/OTHER->01/RECEIVER, Ctrl=000000102"}));
}

TEST_F(TreeCommandsTest, ShiftArrowsExtendTheMarksAndKeysScrollIntoView) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  tree->SetCaret(tree->FindObjectItem(Txn(file, 0, 0)));
  tree->SetFocus();
  Key(tree, WXK_DOWN, true);
  Key(tree, WXK_DOWN, true);
  EXPECT_EQ(MarkedLabels(tree), (std::vector<std::string>{"850 Ctrl=0001", "850 Ctrl=0002",
                                                          "ZZ/OTHER->01/RECEIVER, Ctrl=000000102"}));
  Key(tree, WXK_UP, true);
  EXPECT_EQ(MarkedLabels(tree), (std::vector<std::string>{"850 Ctrl=0001", "850 Ctrl=0002"}));
  // Down without Shift is the control's: the caret moves on and is the only mark.
  Key(tree, WXK_DOWN);
  ASSERT_EQ(tree->GetMarkedItems().size(), 1u);
  EXPECT_EQ(tree->GetMarkedItems()[0], tree->GetFocusedItem());
  EXPECT_NE(tree->GetItemText(tree->GetFocusedItem()), "850 Ctrl=0001");
  // A new Shift range starts at the new caret.
  Key(tree, WXK_UP, true);
  EXPECT_EQ(tree->GetMarkedItems().size(), 2u);

  // End and Home on a long tree: the new caret item is on screen.
  CEDITreeView* big = Open("many.edi", ManyOrders(400));
  big->SetFocus();
  Key(big, WXK_END);
  Pump(5);
  const wxTreeItemId last = big->GetFocusedItem();
  ASSERT_TRUE(last.IsOk());
  EXPECT_EQ(big->GetItemText(last), "850 Ctrl=0400");
  EXPECT_TRUE(big->IsVisible(last));
  Key(big, WXK_HOME);
  Pump(5);
  EXPECT_EQ(big->GetItemText(big->GetFocusedItem()), "ZZ/SENDER->01/RECEIVER, Ctrl=000000301");
  EXPECT_TRUE(big->IsVisible(big->GetFocusedItem()));
  EXPECT_FALSE(big->IsVisible(last));
}

TEST_F(TreeCommandsTest, EnterAndDoubleClickOpenProperties) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  std::vector<std::string> titles;
  SetSheetRunner([&](wxDialog& sheet) {
    titles.push_back(sheet.GetTitle().ToStdString());
    return wxID_CANCEL;
  });
  tree->SetCaret(tree->FindObjectItem(file.GetFirstEnvelope()));
  tree->SetFocus();
  Key(tree, WXK_RETURN);
  EXPECT_EQ(titles, (std::vector<std::string>{"Envelope Properties"}));
  // A double click leaves only the clicked item marked and opens its sheet.
  tree->SelectRange(tree->FindObjectItem(Txn(file, 0, 0)), tree->FindObjectItem(Txn(file, 1, 0)));
  const wxTreeItemId group = tree->FindObjectItem(file.GetFirstEnvelope()->GetNext()->GetFirstGroup());
  wxMouseEvent click(wxEVT_LEFT_DCLICK);
  click.SetPosition(PointOf(tree, group));
  click.SetEventObject(tree);
  tree->GetEventHandler()->ProcessEvent(click);
  Pump();
  EXPECT_EQ(titles, (std::vector<std::string>{"Envelope Properties", "Group Properties"}));
  EXPECT_EQ(MarkedLabels(tree), (std::vector<std::string>{"OTHER->RECEIVER, Ctrl=201"}));
  EXPECT_TRUE(tree->IsExpanded(group));  // not closed by the double click
}

TEST_F(TreeCommandsTest, DeleteAsksThenRemovesTheMarkedObjects) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CVeltraDoc* doc = tree->GetDocument();
  CEDIFile& file = *doc->GetFile();
  Loud loud;
  // One transaction: its own question; No keeps it.
  tree->SetCaret(tree->FindObjectItem(Txn(file, 0, 1)));
  answer_ = DocAnswer::No;
  tree->SetFocus();
  Key(tree, WXK_DELETE);
  EXPECT_EQ(asked_, (std::vector<std::string>{"Are you sure that you want to delete this message?"}));
  EXPECT_EQ(file.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 2);
  EXPECT_FALSE(doc->IsModified());

  // Several marked items: one question, then all go; an item inside a deleted one is skipped.
  answer_ = DocAnswer::Yes;
  asked_.clear();
  CEDIEnv* second = file.GetFirstEnvelope()->GetNext();
  tree->SelectRange(tree->FindObjectItem(Txn(file, 0, 1)), tree->FindObjectItem(Txn(file, 1, 0)));
  ASSERT_EQ(tree->GetMarkedItems().size(), 4u);  // 0002, the second interchange, its group and 0003
  wxCommandEvent del(wxEVT_MENU, ID_EDIT_DELETE);
  tree->GetEventHandler()->ProcessEvent(del);
  Pump();
  EXPECT_EQ(asked_, (std::vector<std::string>{"Are you sure that you want to delete the selected items?"}));
  EXPECT_EQ(file.GetEnvelopeCount(), 1);
  EXPECT_NE(file.GetFirstEnvelope(), second);
  EXPECT_EQ(file.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 1);
  EXPECT_TRUE(doc->IsModified());
  // The tree was rebuilt from the model and the byte copy follows it.
  EXPECT_EQ(tree->GetCount(), 3u);
  EXPECT_EQ(doc->GetRawData().find("ST*850*0002"), std::string::npos);
  EXPECT_EQ(doc->GetRawData().find("OTHER"), std::string::npos);
  EXPECT_NE(doc->GetRawData().find("ST*850*0001"), std::string::npos);
  const std::string out = dir_ + "/after-delete.edi";
  ASSERT_TRUE(doc->OnSaveDocument(out));
  EXPECT_NE(ReadAll(out).find("GE*1*101~"), std::string::npos);
}

TEST_F(TreeCommandsTest, TheMenuReachesTheViewThatHoldsTheFocus) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  Loud loud;
  tree->SetCaret(tree->FindObjectItem(Txn(file, 0, 1)));
  tree->SetFocus();
  Pump();
  ASSERT_EQ(wxWindow::FindFocus(), tree);
  // Edit > Delete as the menu bar sends it: to the frame, which hands it to the focused tree.
  wxUpdateUIEvent update(ID_EDIT_DELETE);
  frame_->ProcessWindowEvent(update);
  EXPECT_TRUE(update.GetEnabled());
  wxCommandEvent del(wxEVT_MENU, ID_EDIT_DELETE);
  frame_->ProcessWindowEvent(del);
  Pump();
  EXPECT_EQ(asked_, (std::vector<std::string>{"Are you sure that you want to delete this message?"}));
  EXPECT_EQ(file.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 1);
  // A command the tree does not take still reaches the frame.
  wxUpdateUIEvent refresh(ID_VIEW_REFRESH);
  frame_->ProcessWindowEvent(refresh);
  EXPECT_TRUE(refresh.GetSetEnabled());
}

TEST_F(TreeCommandsTest, CopyATransactionIntoAnotherDocumentAndSaveIt) {
  CEDITreeView* source = Open("source.edi", kTwoInterchanges);
  CEDIFile& from = *source->GetDocument()->GetFile();
  source->SelectRange(source->FindObjectItem(Txn(from, 0, 1)), source->FindObjectItem(Txn(from, 0, 1)));
  ASSERT_TRUE(source->CanCopy());
  ASSERT_TRUE(source->CopySelected());
  // The clipboard's text is the transaction's EDI text.
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject text;
  ASSERT_TRUE(wxTheClipboard->GetData(text));
  wxTheClipboard->Close();
  EXPECT_NE(text.GetText().find("BEG*00*SA*PO-2"), wxString::npos) << text.GetText();

  CEDITreeView* target = Open("target.edi", tarn::test::kX12Order);
  CVeltraDoc* doc = target->GetDocument();
  CEDIFile& to = *doc->GetFile();
  CEDIGrp* group = to.GetFirstEnvelope()->GetFirstGroup();
  Loud loud;
  // Marks that name no group: nothing is pasted and the user is told which to select.
  target->ClearSelection();
  EXPECT_FALSE(target->CanPaste());
  EXPECT_EQ(target->PasteFromClipboard(), 0);
  EXPECT_EQ(asked_, (std::vector<std::string>{"Select a group to paste this transaction into"}));
  // An interchange with exactly one group names that group.
  target->SelectRange(target->FindObjectItem(to.GetFirstEnvelope()), target->FindObjectItem(to.GetFirstEnvelope()));
  ASSERT_TRUE(target->CanPaste());
  wxCommandEvent paste(wxEVT_MENU, ID_EDIT_PASTE);
  target->GetEventHandler()->ProcessEvent(paste);
  Pump();
  ASSERT_EQ(group->GetTransactionCount(), 2);
  EXPECT_EQ(group->GetLastTransaction()->GetProperty(EDIKey::kControl), "0002");
  EXPECT_TRUE(doc->IsModified());
  // The pasted transaction is the one marked, and the tree shows it.
  EXPECT_EQ(MarkedLabels(target), (std::vector<std::string>{"850 Ctrl=0002"}));
  const std::string out = dir_ + "/pasted.edi";
  ASSERT_TRUE(doc->OnSaveDocument(out));
  const std::string saved = ReadAll(out);
  EXPECT_NE(saved.find("ST*850*0002~\nBEG*00*SA*PO-2**20261213~\nSE*3*0002~\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("GE*2*101~"), std::string::npos) << saved;
  // The source is unchanged.
  EXPECT_EQ(from.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 2);
  EXPECT_FALSE(source->GetDocument()->IsModified());
}

TEST_F(TreeCommandsTest, CutRemovesWhatItCopiedWithoutAsking) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  CEDIEnv* second = file.GetFirstEnvelope()->GetNext();
  tree->SelectRange(tree->FindObjectItem(second), tree->FindObjectItem(second));
  wxCommandEvent cut(wxEVT_MENU, ID_EDIT_CUT);
  tree->GetEventHandler()->ProcessEvent(cut);
  Pump();
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(file.GetEnvelopeCount(), 1);
  // Pasting the interchange back appends it at the end of the file.
  EXPECT_EQ(tree->PasteFromClipboard(), 1);
  ASSERT_EQ(file.GetEnvelopeCount(), 2);
  EXPECT_EQ(file.GetLastEnvelope()->GetProperty(EDIKey::kSenderId), "OTHER");
  EXPECT_EQ(file.GetLastEnvelope()->GetFirstGroup()->GetTransactionCount(), 1);
}

TEST_F(TreeCommandsTest, CopyIsDisabledForMixedKinds) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  tree->SelectRange(tree->FindObjectItem(Txn(file, 0, 1)), tree->FindObjectItem(file.GetLastEnvelope()));
  EXPECT_FALSE(tree->CanCopy());
  wxUpdateUIEvent update(ID_EDIT_COPY);
  tree->GetEventHandler()->ProcessEvent(update);
  EXPECT_FALSE(update.GetEnabled());
  tree->ClearSelection();
  EXPECT_FALSE(tree->CanCopy());
  EXPECT_FALSE(tree->CopySelected());
}

TEST_F(TreeCommandsTest, DragAGroupIntoAnotherDocument) {
  CEDITreeView* source = Open("source.edi", kTwoInterchanges);
  CEDIFile& from = *source->GetDocument()->GetFile();
  CEDIGrp* dragged = from.GetLastEnvelope()->GetFirstGroup();
  const wxTreeItemId draggedItem = source->FindObjectItem(dragged);
  source->SelectRange(draggedItem, draggedItem);
  CTreeDragRecord record;
  record.kind = source->DragKindOf(draggedItem);
  EXPECT_EQ(record.kind, 2);
  record.object = dragged;
  record.source = source;
  record.item = draggedItem;

  CEDITreeView* target = Open("target.edi", tarn::test::kX12Order);
  CEDIFile& to = *target->GetDocument()->GetFile();
  // Over a transaction a group may not drop; over an interchange it is copied.
  const wxPoint overTxn = PointOf(target, target->FindObjectItem(to.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction()));
  EXPECT_EQ(target->DragOver(record, overTxn, false), TreeDropEffect::None);
  const wxPoint overEnv = PointOf(target, target->FindObjectItem(to.GetFirstEnvelope()));
  EXPECT_EQ(target->DragOver(record, overEnv, false), TreeDropEffect::Copy);
  ASSERT_TRUE(target->Drop(record, overEnv, false));
  ASSERT_EQ(to.GetFirstEnvelope()->GetGroupCount(), 2);
  const CEDIGrp* copied = to.GetFirstEnvelope()->GetLastGroup();
  EXPECT_EQ(copied->GetProperty(EDIKey::kControl), "201");
  EXPECT_EQ(copied->GetTransactionCount(), 1);
  EXPECT_TRUE(target->GetDocument()->IsModified());
  // The source keeps its group (a copy crossed), and the saved target holds the group.
  EXPECT_EQ(from.GetLastEnvelope()->GetGroupCount(), 1);
  const std::string out = dir_ + "/dropped.edi";
  ASSERT_TRUE(target->GetDocument()->OnSaveDocument(out));
  EXPECT_NE(ReadAll(out).find("GS*IN*OTHER*RECEIVER*20261213*1030*201*X*004010~\nST*810*0003~"), std::string::npos)
      << ReadAll(out);
}

TEST_F(TreeCommandsTest, DragInsideOneTreeMovesOrCopies) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  CEDITxn* invoice = Txn(file, 1, 0);
  const wxTreeItemId item = tree->FindObjectItem(invoice);
  tree->SelectRange(item, item);
  CTreeDragRecord record{3, invoice, tree, item.GetID()};
  // Onto the first order: moved before it.
  const wxPoint onFirst = PointOf(tree, tree->FindObjectItem(Txn(file, 0, 0)));
  EXPECT_EQ(tree->DragOver(record, onFirst, false), TreeDropEffect::Move);
  ASSERT_TRUE(tree->Drop(record, onFirst, false));
  CEDIGrp* first = file.GetFirstEnvelope()->GetFirstGroup();
  ASSERT_EQ(first->GetTransactionCount(), 3);
  EXPECT_EQ(first->GetFirstTransaction()->GetProperty(EDIKey::kTxn), "810");
  EXPECT_EQ(file.GetLastEnvelope()->GetFirstGroup()->GetTransactionCount(), 0);
  // With the copy key the source stays.
  CEDITxn* order = first->GetLastTransaction();
  const wxTreeItemId orderItem = tree->FindObjectItem(order);
  tree->SelectRange(orderItem, orderItem);
  CTreeDragRecord copy{3, order, tree, orderItem.GetID()};
  const wxPoint onGroup = PointOf(tree, tree->FindObjectItem(file.GetLastEnvelope()->GetFirstGroup()));
  EXPECT_EQ(tree->DragOver(copy, onGroup, true), TreeDropEffect::Copy);
  ASSERT_TRUE(tree->Drop(copy, onGroup, true));
  EXPECT_EQ(first->GetTransactionCount(), 3);
  ASSERT_EQ(file.GetLastEnvelope()->GetFirstGroup()->GetTransactionCount(), 1);
  EXPECT_EQ(file.GetLastEnvelope()->GetFirstGroup()->GetFirstTransaction()->GetProperty(EDIKey::kControl), "0002");
}

TEST_F(TreeCommandsTest, ContextMenuFollowsTheSelectedObject) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  // Nothing to paste.
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
  auto labels = [](wxMenu& menu) {
    std::vector<std::string> out;
    for (wxMenuItem* item : menu.GetMenuItems())
      out.push_back(item->IsSeparator() ? "-" : (item->GetItemLabel().ToStdString() + (item->IsEnabled() ? "" : " (off)")));
    return out;
  };
  const wxTreeItemId txn = tree->FindObjectItem(Txn(file, 0, 0));
  tree->SelectRange(txn, txn);
  tree->SetFocusedItem(txn);
  std::unique_ptr<wxMenu> menu(tree->BuildContextMenu());
  // Without the dictionary tool and the partner database: no View Dictionary, no partners.
  EXPECT_EQ(labels(*menu), (std::vector<std::string>{
                               "Proper&ties\tEnter", "-", "Cut", "&Copy", "&Paste (off)", "&Delete", "-",
                               "&Insert Envelope... (off)", "-", "Increment Control &Number", "-",
                               "Run Business Logic Validation"}));
  const wxTreeItemId env = tree->FindObjectItem(file.GetFirstEnvelope());
  tree->SelectRange(env, env);
  tree->SetFocusedItem(env);
  menu.reset(tree->BuildContextMenu());
  EXPECT_EQ(labels(*menu), (std::vector<std::string>{
                               "Proper&ties\tEnter", "-", "Cut", "&Copy", "&Paste (off)", "&Delete", "-",
                               "&Insert Envelope...", "Insert &Group...",
                               "Create Functional &Acknowledgment", "-", "&Export...", "&Split Envelope...",
                               "Increment Control &Number", "Select &All Transactions", "-",
                               "Run Business Logic Validation (off)"}));
}

TEST_F(TreeCommandsTest, IncrementSelectAllAndExport) {
  CEDITreeView* tree = Open("two.edi", kTwoInterchanges);
  CVeltraDoc* doc = tree->GetDocument();
  CEDIFile& file = *doc->GetFile();
  // Every transaction under the marked interchange, nothing else.
  const wxTreeItemId env = tree->FindObjectItem(file.GetFirstEnvelope());
  tree->SelectRange(env, env);
  tree->SelectTransactions(true);
  EXPECT_EQ(MarkedLabels(tree), (std::vector<std::string>{"850 Ctrl=0001", "850 Ctrl=0002"}));
  tree->OnIncrementControlNumber();
  EXPECT_EQ(Txn(file, 0, 0)->GetProperty(EDIKey::kControl), "0002");
  EXPECT_EQ(Txn(file, 0, 1)->GetProperty(EDIKey::kControl), "0003");
  EXPECT_EQ(Txn(file, 1, 0)->GetProperty(EDIKey::kControl), "0003");
  EXPECT_TRUE(doc->IsModified());
  tree->SelectTransactions(false);
  EXPECT_EQ(tree->GetMarkedItems().size(), 3u);

  // Export writes the selected interchange alone.
  const wxTreeItemId second = tree->FindObjectItem(file.GetLastEnvelope());
  tree->SelectRange(second, second);
  tree->SetFocusedItem(second);
  const std::string out = dir_ + "/export.edi";
  ASSERT_TRUE(tree->ExportEnvelope(out));
  const std::string written = ReadAll(out);
  EXPECT_EQ(written.find("SENDER "), std::string::npos);
  EXPECT_NE(written.find("ST*810*0003~"), std::string::npos) << written;
  Loud loud;
  EXPECT_FALSE(tree->ExportEnvelope(dir_ + "/no/such/folder/x.edi"));
  ASSERT_FALSE(asked_.empty());
  EXPECT_EQ(asked_.back(), "Couldn't open " + dir_ + "/no/such/folder/x.edi to save to.");
}

TEST_F(TreeCommandsTest, ErrorsPaneLinesLeadToTheirOwnObjectAndScroll) {
  // Both interchanges hold a transaction labelled "850 Ctrl=0001"; the error is in the
  // second one's, and its line leads there, not to the first item with that label.
  std::string bytes = kTwoInterchanges;
  bytes.replace(bytes.find("ST*810*0003~"), 12, "ST*850*0001~");
  bytes.replace(bytes.find("SE*3*0003~"), 10, "SE*3*0001~");
  CEDITreeView* tree = Open("same-labels.edi", bytes);
  CEDIFile& file = *tree->GetDocument()->GetFile();
  CEDITxn* second = Txn(file, 1, 0);
  EXPECT_EQ(tree->GetItemText(tree->FindObjectItem(second)), tree->GetItemText(tree->FindObjectItem(Txn(file, 0, 0))));
  // A segment's messages link to its transaction.
  ASSERT_NE(second->GetFirstSegment(), nullptr);
  second->GetFirstSegment()->Messages().AddErrorF(201, "problem in the second");
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  tree->OnViewErrors();
  Pump();
  const wxTreeItemId line = pane->FindItemText("problem in the second");
  ASSERT_TRUE(line.IsOk());
  EXPECT_EQ(pane->GetItemData(line).objectItem, tree->FindObjectItem(second));
  pane->SelectItem(line);
  Pump();
  EXPECT_EQ(tree->GetSelectedObject(), second);

  CEDITreeView* big = Open("many.edi", ManyOrders(3000));
  CEDIFile& many = *big->GetDocument()->GetFile();
  for (CEDITxn* t = Txn(many, 0, 0); t; t = t->GetNext()) t->GetFirstSegment()->Messages().AddErrorF(202, "order problem");
  big->OnViewErrors();
  Pump();
  // File, interchange, group, then per order at least its header, the segment's and the
  // message (the dictionary may add findings of its own).
  ASSERT_GE(pane->GetRows().Size(), 3 + 3 * 3000);
  EXPECT_EQ(pane->GetList()->GetItemCount(), static_cast<size_t>(pane->GetRows().Size()));
  EXPECT_EQ(pane->GetItemText(pane->GetFirstVisibleItem()), "File");
  // The pane's last line: the last order's segment finding, below that order (its own findings
  // stand after its line, below the group).
  const int lastRow = pane->GetRows().Size() - 1;
  const wxTreeItemId last(reinterpret_cast<void*>(intptr_t{lastRow} + 1));
  EXPECT_EQ(pane->GetItemText(last), "order problem");
  EXPECT_EQ(pane->GetRows().Text(pane->GetRows().Parent(lastRow)),
            "At message " + FromWx(big->GetItemText(big->FindObjectItem(many.GetFirstEnvelope()->GetFirstGroup()->GetLastTransaction()))));
  pane->SelectItem(last);
  pane->GetList()->ScrollToRow(pane->GetList()->GetItemCount() - 1);
  Pump();
  EXPECT_GT(pane->GetList()->GetVisibleBegin(), 5000u);
  EXPECT_EQ(big->GetSelectedObject(), many.GetFirstEnvelope()->GetFirstGroup()->GetLastTransaction());
}

}  // namespace
}  // namespace tarn::ui::test
