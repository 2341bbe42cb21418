// Editing in the Edit view: the segment editor and quick entry on a bound transaction, insert,
// delete, find and replace, undo and redo, and what reaches the saved file.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/command_ids.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "tools/ui/segment_edit_dialog.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

const char kOrder[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261213*1030*U*00401*000000101*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO-4471**20261213~\n"
    "REF*DP*038~\n"
    "REF*IA*ITEM-REF~\n"
    "PO1*1*10*EA*9.95**VP*ITEM1~\n"
    "CTT*1~\n"
    "SE*7*0001~\n"
    "GE*1*101~\n"
    "IEA*1*000000101~\n";

class ListEditTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    WriteProfileInt("View", "DefaultLevel", 3);
    ShowFrame();
    child_ = OpenFile("order.edi", kOrder);
    ASSERT_NE(child_, nullptr);
    doc_ = child_->GetDocument();
    list_ = dynamic_cast<CEDIListView*>(child_->GetSecondView());
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(list_->GetTransaction(), nullptr);
    ASSERT_EQ(list_->GetRows().GetRowCount(), 7);
    quiet_ = GetQuietFlag();
    SetQuietFlag(1);  // message boxes are kept back; the view keeps their text
  }
  void TearDown() override {
    SetSegmentDialogRunner(nullptr);
    // The flag as the next test expects it (not always off: that showed a later test's boxes).
    SetQuietFlag(quiet_);
    DocumentWindowTest::TearDown();
  }
  void Select(int row) {
    list_->ClearSelection();
    list_->SelectRow(row);
  }
  std::string Saved() {
    const std::string out = dir_ + "/saved.edi";
    EXPECT_TRUE(doc_->OnSaveDocument(out));
    return ReadAll(out);
  }
  std::string Row(int row) { return list_->GetRows().GetCellText(row, 1); }
  // The editor's row of an element (0-based) and component.
  static int EditorRow(CSegmentEdit& editor, int element, int component = 0) {
    const auto& rows = editor.GetModel().Rows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      if (rows[r].element == element && rows[r].component == component) return r;
    ADD_FAILURE() << element;
    return 0;
  }

  CChildFrame* child_ = nullptr;
  CVeltraDoc* doc_ = nullptr;
  CEDIListView* list_ = nullptr;
  int quiet_ = 1;
};

// The editor opens on REF, a new value is typed into REF02 and OK pressed: the model, the row,
// the saved file (every other byte as read) and undo and redo follow.
TEST_F(ListEditTest, EditorChangesAValueThatReachesTheModelAndTheSavedFile) {
  std::vector<std::string> seen;
  SetSegmentDialogRunner([&](wxDialog& dialog) {
    auto* editor = dynamic_cast<CSegmentEdit*>(&dialog);
    EXPECT_NE(editor, nullptr);
    if (!editor) return int(wxID_CANCEL);
    seen.push_back(dialog.GetTitle().ToStdString());
    EXPECT_EQ(editor->GetTabs()->GetPageCount(), 3u);
    const int r = EditorRow(*editor, 1);
    editor->ShowElement(1);
    auto* edit = dynamic_cast<wxTextCtrl*>(editor->GetValueControl(r, 0));
    EXPECT_NE(edit, nullptr);
    if (edit) {
      EXPECT_EQ(edit->GetValue(), "038");
    }
    // The qualifier is a code list with the stored code chosen.
    auto* codes = dynamic_cast<wxComboBox*>(editor->GetValueControl(EditorRow(*editor, 0), 0));
    EXPECT_NE(codes, nullptr);
    if (codes) {
      EXPECT_EQ(codes->GetStringSelection(), "DP=Department Number");
    }
    editor->SetControlText(r, 0, "039");
    dialog.Show();
    Shot("segment-editor");
    dialog.Hide();
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    return int(wxID_OK);
  });
  Select(2);
  list_->OnProperties();
  EXPECT_EQ(seen, (std::vector<std::string>{"REF - Reference Identification"}));
  CEDITxn* txn = list_->GetTransaction();
  EXPECT_EQ(txn->FindSegment("REF")->GetElement(1), "039");
  EXPECT_EQ(Row(2), "REF*DP*039");
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_EQ(Saved(), Replaced(kOrder, "REF*DP*038~", "REF*DP*039~"));

  ASSERT_TRUE(list_->GetUndoStack().CanUndo());
  list_->OnEditUndo();
  EXPECT_EQ(Row(2), "REF*DP*038");
  EXPECT_EQ(Saved(), kOrder);
  list_->OnEditRedo();
  EXPECT_EQ(Row(2), "REF*DP*039");
  EXPECT_EQ(doc_->WriteModel(), Replaced(kOrder, "REF*DP*038~", "REF*DP*039~"));

  // Cancel leaves the segment and the undo list as they were, and empties the redo list.
  list_->OnEditUndo();
  ASSERT_TRUE(list_->GetUndoStack().CanRedo());
  SetSegmentDialogRunner([&](wxDialog& dialog) {
    auto* editor = dynamic_cast<CSegmentEdit*>(&dialog);
    if (editor) editor->SetControlText(EditorRow(*editor, 1), 0, "777");
    return int(wxID_CANCEL);
  });
  list_->OnProperties();
  EXPECT_EQ(txn->FindSegment("REF")->GetElement(1), "038");
  EXPECT_FALSE(list_->GetUndoStack().CanRedo());
  EXPECT_FALSE(list_->GetUndoStack().CanUndo());
}

// Control segments and rows 0 are left alone; several rows selected hand Properties on.
TEST_F(ListEditTest, ControlSegmentsAreNeitherEditedNorDeleted) {
  int opened = 0;
  SetSegmentDialogRunner([&](wxDialog&) {
    ++opened;
    return int(wxID_CANCEL);
  });
  Select(6);  // SE
  list_->OnProperties();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(list_->GetLastMessage(),
            "Control segments cannot be edited in this view, please use the tree control on the left.");
  list_->OnEditDelete();  // SE first: nothing happens
  EXPECT_EQ(list_->GetRows().GetRowCount(), 7);
  Select(0);
  list_->SelectRow(3);
  EXPECT_FALSE(list_->CanDelete());
  list_->OnEditDelete();
  EXPECT_EQ(list_->GetRows().GetRowCount(), 7);
  EXPECT_FALSE(list_->GetUndoStack().CanUndo());
  EXPECT_FALSE(doc_->IsModified());
}

// Delete two rows, insert one (filled in the editor), then undo and redo each: the model's
// bytes are exactly those of each state.
TEST_F(ListEditTest, InsertDeleteAndEditUndoAndRedoToTheExactBytes) {
  const std::string original = doc_->WriteModel();
  ASSERT_EQ(original, kOrder);
  Select(2);
  list_->SelectRow(3);
  list_->OnEditDelete();
  EXPECT_EQ(list_->GetRows().GetRowCount(), 5);
  EXPECT_EQ(Row(2), "PO1*1*10*EA*9.95**VP*ITEM1");
  EXPECT_EQ(Row(4), "SE*5*0001");  // the trailer count follows in X12
  const std::string deleted = doc_->WriteModel();
  EXPECT_EQ(deleted, Replaced(Replaced(kOrder, "REF*DP*038~\nREF*IA*ITEM-REF~\n", ""), "SE*7*", "SE*5*"));

  // Insert a REF after BEG, its values typed in the editor.
  Select(1);
  int refRow = -1;
  for (const auto& item : list_->GetContextMenuItems(wxPoint(5, 5)))
    if (item.text == "Insert H.REF") refRow = item.id - kInsertCommandFirst;
  ASSERT_GE(refRow, 0);
  SetSegmentDialogRunner([&](wxDialog& dialog) {
    auto* editor = dynamic_cast<CSegmentEdit*>(&dialog);
    if (!editor) return int(wxID_CANCEL);
    editor->SetControlText(EditorRow(*editor, 0), 0, "PO=Purchase Order Number");
    editor->SetControlText(EditorRow(*editor, 1), 0, "NEW1");
    dialog.TransferDataFromWindow();
    return int(wxID_OK);
  });
  list_->OnInsertSegment(refRow);
  EXPECT_EQ(Row(2), "REF*PO*NEW1");
  EXPECT_EQ(list_->GetSelectedRows(), (std::vector<int>{2}));
  const std::string inserted = doc_->WriteModel();
  EXPECT_EQ(inserted, Replaced(Replaced(deleted, "BEG*00*SA*PO-4471**20261213~\n",
                                        "BEG*00*SA*PO-4471**20261213~\nREF*PO*NEW1~\n"),
                               "SE*5*", "SE*6*"));

  // Undo: the values typed, the inserted segment, the deletion; each state's bytes exactly.
  list_->OnEditUndo();
  EXPECT_EQ(Row(2), "REF");
  list_->OnEditUndo();
  EXPECT_EQ(doc_->WriteModel(), deleted);
  list_->OnEditUndo();
  EXPECT_EQ(doc_->WriteModel(), original);
  EXPECT_EQ(list_->GetSelectedRows(), (std::vector<int>{2, 3}));
  EXPECT_FALSE(list_->GetUndoStack().CanUndo());
  // Redo all three.
  list_->OnEditRedo();
  EXPECT_EQ(doc_->WriteModel(), deleted);
  list_->OnEditRedo();
  list_->OnEditRedo();
  EXPECT_EQ(doc_->WriteModel(), inserted);
  EXPECT_EQ(Saved(), inserted);
}

// Replace All across the transaction is one step to undo; Find Next finds from the selection;
// a delimiter in the texts is refused with the message.
TEST_F(ListEditTest, FindAndReplaceAcrossATransaction) {
  FindReplaceRequest all;
  all.find = "item";
  all.replace = "PART";
  all.replaceAll = true;
  Select(1);
  const FindReplaceOutcome out = list_->FindReplace(all);
  EXPECT_EQ(out.replacements, 2);
  EXPECT_EQ(list_->GetLastMessage(), "2 replacements were done.");
  EXPECT_EQ(Row(3), "REF*IA*PART-REF");
  EXPECT_EQ(Row(4), "PO1*1*10*EA*9.95**VP*PART1");
  EXPECT_EQ(list_->GetSelectedRows(), (std::vector<int>{4}));
  const std::string replaced = Replaced(Replaced(kOrder, "ITEM-REF", "PART-REF"), "ITEM1", "PART1");
  EXPECT_EQ(Saved(), replaced);

  FindReplaceRequest next;
  next.find = "part";
  Select(0);
  EXPECT_EQ(list_->FindReplace(next).hitRow, 3);
  EXPECT_EQ(list_->GetSelectedRows(), (std::vector<int>{3}));
  EXPECT_EQ(list_->FindReplace(next).hitRow, 4);
  EXPECT_EQ(list_->FindReplace(next).hitRow, -1);
  EXPECT_EQ(list_->GetLastMessage(), "Finished searching document.");
  EXPECT_EQ(list_->GetSelectedRows(), (std::vector<int>{0}));

  FindReplaceRequest bad;
  bad.find = "PART*1";
  list_->FindReplace(bad);
  EXPECT_EQ(list_->GetLastMessage(),
            "It is not allowed to use delimiters in either the search or replace string");

  list_->OnEditUndo();  // the whole Replace All at once
  EXPECT_EQ(doc_->WriteModel(), kOrder);
  list_->OnEditRedo();
  EXPECT_EQ(doc_->WriteModel(), replaced);
  list_->OnEditUndo();

  // Edit > Replace opens the list's dialog; its Replace All reaches the rows.
  wxCommandEvent replace(wxEVT_MENU, ID_EDIT_REPLACE);
  frame_->ProcessWindowEvent(replace);
  Pump();
  wxFindReplaceDialog* dialog = list_->GetReplaceDialog();
  ASSERT_NE(dialog, nullptr);
  wxFindDialogEvent event(wxEVT_FIND_REPLACE_ALL, dialog->GetId());
  event.SetEventObject(dialog);
  event.SetFindString("038");
  event.SetReplaceString("040");
  event.SetFlags(wxFR_DOWN);
  list_->GetEventHandler()->ProcessEvent(event);
  EXPECT_EQ(Row(2), "REF*DP*040");
  EXPECT_EQ(list_->GetLastMessage(), "1 replacements were done.");
  wxFindDialogEvent close(wxEVT_FIND_CLOSE, dialog->GetId());
  close.SetEventObject(dialog);
  list_->GetEventHandler()->ProcessEvent(close);
  EXPECT_EQ(list_->GetReplaceDialog(), nullptr);
}

// Quick entry: the line starts with the protected "REF*", which cannot be changed; the parsed
// values reach the editor's controls and, on the editor's OK, the segment.
TEST_F(ListEditTest, QuickEntryOfALineWithAProtectedPrefix) {
  std::string preload, afterTamper;
  long protectedLength = -1;
  SetSegmentDialogRunner([&](wxDialog& dialog) {
    if (auto* entry = dynamic_cast<CSegmentQuickEntry*>(&dialog)) {
      CQuickEntryEdit* line = entry->GetEntry();
      preload = line->GetValue().ToStdString();
      protectedLength = line->GetProtectedLength();
      line->SetValue("XEF*DP*1");  // over the prefix: put back as it was
      afterTamper = line->GetValue().ToStdString();
      line->SetValue("REF*IA*V-9");
      EXPECT_TRUE(entry->GetElementList()->GetValue().StartsWith(
          "REF01: Reference Identification Qualifier (Required)"));
      dialog.TransferDataFromWindow();
      return int(wxID_OK);
    }
    auto* editor = dynamic_cast<CSegmentEdit*>(&dialog);
    if (!editor) return int(wxID_CANCEL);
    EXPECT_TRUE(editor->GetQuickEntryButton()->IsEnabled());
    editor->RunQuickEntry();
    EXPECT_EQ(editor->GetLastMessage(), "");
    auto* codes = dynamic_cast<wxComboBox*>(editor->GetValueControl(EditorRow(*editor, 0), 0));
    if (codes) {
      EXPECT_EQ(codes->GetStringSelection(), "IA=Internal Vendor Number");
    }
    dialog.TransferDataFromWindow();
    return int(wxID_OK);
  });
  Select(2);
  list_->OnProperties();
  EXPECT_EQ(preload, "REF*DP*038");
  EXPECT_EQ(protectedLength, 4);
  EXPECT_EQ(afterTamper, "REF*DP*038");
  EXPECT_EQ(Row(2), "REF*IA*V-9");
  EXPECT_EQ(Saved(), Replaced(kOrder, "REF*DP*038~", "REF*IA*V-9~"));
}

// Properties from the context menu opens the editor at the value the menu was opened on.
TEST_F(ListEditTest, PropertiesFromTheMenuStartAtTheValueUnderTheMouse) {
  Select(2);
  const int y = 2 * list_->GetRowHeight() + list_->GetRowHeight() / 2;
  int x = list_->GetColumnWidth(0);
  for (; x < list_->GetClientSize().x; x += 2) {
    list_->GetContextMenuItems(wxPoint(x, y));
    if (list_->GetMenuElement() == 1) break;  // over "038", REF02
  }
  ASSERT_EQ(list_->GetMenuElement(), 1);
  int shown = -1;
  SetSegmentDialogRunner([&](wxDialog& dialog) {
    if (auto* editor = dynamic_cast<CSegmentEdit*>(&dialog)) {
      shown = editor->GetCurrentElement();
      dialog.Show();
      Pump();
      EXPECT_EQ(editor->GetTabs()->GetSelection(), shown);
      dialog.Hide();
    }
    return int(wxID_CANCEL);
  });
  list_->OnPropertiesAtMenuElement();
  EXPECT_EQ(shown, 1);
  // Enter opens it at the first element.
  wxKeyEvent enter(wxEVT_KEY_DOWN);
  enter.m_keyCode = WXK_RETURN;
  list_->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(shown, 0);
}

// A release with repetition: EQ01 repeats. Repeats are added, chosen and deleted in the editor
// and stored at once; Cancel puts the segment's bytes back, OK keeps the repeats.
TEST_F(ListEditTest, RepeatsInTheEditorAndCancelRestoringTheBytes) {
  const std::string inquiry =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
      "*261213*1030*^*00501*000000102*0*T*:~\n"
      "GS*HS*SENDER*RECEIVER*20261213*1030*102*X*005010~\n"
      "ST*270*0001~\nBHT*0022*13*REF1*20261213*1030~\nHL*1**20*1~\nNM1*PR*2*PAYER~\nEQ*30^1~\nSE*6*0001~\n"
      "GE*1*102~\nIEA*1*000000102~\n";
  ASSERT_TRUE(frame_->OpenDocumentFile(WriteFile("inquiry.edi", inquiry)));
  Pump();
  CChildFrame* child = frame_->GetActiveChild();
  auto* list = dynamic_cast<CEDIListView*>(child->GetSecondView());
  ASSERT_NE(list, nullptr);
  CVeltraDoc* doc = child->GetDocument();
  ASSERT_EQ(doc->WriteModel(), inquiry);
  ASSERT_EQ(list->GetRows().GetCellText(4, 1), "EQ*30^1");
  int button = wxID_CANCEL;
  std::vector<std::string> seen;
  SetSegmentDialogRunner([&](wxDialog& dialog) {
    auto* editor = dynamic_cast<CSegmentEdit*>(&dialog);
    if (!editor) return int(wxID_CANCEL);
    EXPECT_TRUE(editor->GetModel().HasRepetition());
    wxChoice* repeats = editor->GetRepeatChoice(0, 0);
    EXPECT_NE(repeats, nullptr);
    if (!repeats) return int(wxID_CANCEL);
    EXPECT_TRUE(repeats->IsShown());
    EXPECT_EQ(repeats->GetCount(), 2u);
    // Add: a third repeat, empty, chosen; a code picked there is stored at once.
    wxCommandEvent add(wxEVT_BUTTON, editor->GetAddButton(0, 0)->GetId());
    add.SetEventObject(editor->GetAddButton(0, 0));
    editor->GetAddButton(0, 0)->GetEventHandler()->ProcessEvent(add);
    EXPECT_EQ(repeats->GetCount(), 3u);
    EXPECT_EQ(repeats->GetSelection(), 2);
    auto* codes = dynamic_cast<wxComboBox*>(editor->GetValueControl(0, 0));
    if (codes) {
      EXPECT_EQ(codes->GetStringSelection(), "=(None)");
    }
    editor->SetControlText(0, 0, "33=Chiropractic");
    CEDISeg* eq = list->GetTransaction()->FindSegment("EQ");
    seen.push_back(std::string(eq->GetElement(0, 2)));
    EXPECT_TRUE(editor->GetDeleteButton(0, 0)->IsEnabled());
    if (button == wxID_OK) dialog.TransferDataFromWindow();
    return button;
  });
  list->ClearSelection();
  list->SelectRow(4);
  list->OnProperties();
  EXPECT_EQ(seen, (std::vector<std::string>{"33"}));
  EXPECT_EQ(doc->WriteModel(), inquiry);  // Cancel: the bytes as read
  button = wxID_OK;
  list->OnProperties();
  EXPECT_EQ(list->GetRows().GetCellText(4, 1), "EQ*30^1^33");
  EXPECT_EQ(doc->WriteModel(), Replaced(inquiry, "EQ*30^1~", "EQ*30^1^33~"));
  list->OnEditUndo();
  EXPECT_EQ(doc->WriteModel(), inquiry);
  doc->SetModifiedFlag(false);
}

// A change of the document's structure (a tree command's hint) forgets every undo step.
TEST_F(ListEditTest, StructureHintsForgetTheUndoSteps) {
  Select(2);
  list_->OnEditDelete();
  ASSERT_TRUE(list_->GetUndoStack().CanUndo());
  list_->OnUpdate(nullptr, UpdateHint::kHintRefreshTree, nullptr);
  EXPECT_TRUE(list_->GetUndoStack().CanUndo());
  list_->OnUpdate(nullptr, UpdateHint::kHintRebuild, nullptr);
  EXPECT_FALSE(list_->GetUndoStack().CanUndo());
  list_->OnEditUndo();  // nothing to do
  EXPECT_EQ(list_->GetRows().GetRowCount(), 6);
}

TEST_F(ListEditTest, ContextMenuItems) {
  const auto ids = [&](int row) {
    Select(row);
    std::vector<int> out;
    for (const auto& item : list_->GetContextMenuItems(wxPoint(5, 5))) out.push_back(item.id);
    return out;
  };
  WriteProfileInt("View", "TallvexEnabled", 0);
  // Row 0 (ST): no Delete; the Properties item last.
  const std::vector<int> st = ids(0);
  EXPECT_EQ(std::count(st.begin(), st.end(), int(ID_EDIT_DELETE)), 0);
  ASSERT_FALSE(st.empty());
  EXPECT_EQ(st.back(), int(ID_PROPERTIES_AT_MENU));
  const std::vector<int> beg = ids(1);
  EXPECT_EQ(std::count(beg.begin(), beg.end(), int(ID_EDIT_DELETE)), 1);
  EXPECT_EQ(std::count(beg.begin(), beg.end(), int(ID_SELECT_SEGMENT_GROUP)), 1);
  EXPECT_EQ(std::count(beg.begin(), beg.end(), int(ID_LIST_FREE_FORM_EDIT)), 1);
  EXPECT_GE(beg.front(), kInsertCommandFirst);  // Insert items first
  // With macros on, a value of a segment that is not a control segment offers Add.
  WriteProfileInt("View", "TallvexEnabled", 1);
  Select(2);
  const wxRect rect(0, 0, list_->GetClientSize().x, list_->GetRowHeight());
  int add = 0;
  for (int x = list_->GetColumnWidth(0); x < rect.width && !add; x += 3) {
    for (const auto& item : list_->GetContextMenuItems(wxPoint(x, 2 * list_->GetRowHeight() + 3)))
      if (item.id == ID_ADD_EDIT_MACRO && list_->GetMenuElement() >= 0) add = x;
  }
  EXPECT_GT(add, 0);
  const std::vector<int> control = ids(0);
  EXPECT_EQ(std::count(control.begin(), control.end(), int(ID_ADD_EDIT_MACRO)), 0);
}

}  // namespace
}  // namespace tarn::ui::test
