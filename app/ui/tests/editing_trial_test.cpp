// An analyst's editing session with real input: values typed into the segment list's editor
// (HL7 sub-components and escapes, EDIFACT release characters, X12 repeats and empty elements,
// TRADACOMS), rows inserted and deleted from the keys and the context menu, undo and redo, the
// XML view, the Find pane, Compare and Split Envelope reached from the menus, and transactions
// copied between two documents. Every test checks the model and the bytes saved afterwards.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "document/command_ids.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/compare_dialog.h"
#include "tools/ui/search_all.h"
#include "tools/ui/segment_edit_dialog.h"
#include "tools/ui/split_dialog.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/xml_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// An admission whose patient identifiers carry an assigning authority with sub-components, an
// empty field between two filled ones and escape sequences of every kind.
const char kHl7Admission[] =
    "MSH|^~\\&|SENDAPP|SENDFAC|RCVAPP|RCVFAC|20261214090000||ADT^A01|MSG00077|P|2.5\r"
    "EVN|A01|20261214090000\r"
    "PID|1||4711^^^HOSP&1.2.840.1&ISO^MR~815^^^LAB&2.16.1&ISO^PI||MILLER \\T\\ CO^ANNE||19800101|F\r"
    "PV1|1|I|WARD^7^B\r"
    "NTE|1||LINE \\F\\ ONE \\S\\ TWO \\R\\ THREE \\E\\ FOUR \\T\\ FIVE\r";

// An order whose PO1 has an empty element between filled ones.
const char kX12Order[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261214*0900*^*00501*000000301*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261214*0900*301*X*005010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO-77**20261214~\n"
    "N1*ST*ACME CORP*92*1234~\n"
    "PO1*1*10*EA*9.95**VP*ITEM1~\n"
    "CTT*1~\n"
    "SE*6*0001~\n"
    "GE*1*301~\n"
    "IEA*1*000000301~\n";

const char kEdifactOrder[] =
    "UNA:+.? '"
    "UNB+UNOA:2+SENDER+RECEIVER+261214:0900+77'"
    "UNH+1+ORDERS:D:96A:UN'"
    "BGM+220+PO?+77+9'"
    "DTM+137:20261214:102'"
    "FTX+AAI+++FIRST?: LINE'"
    "UNS+S'"
    "UNT+6+1'"
    "UNZ+1+77'";

class EditingTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame(1100, 760);
  }

  static CEDIListView* List(CChildFrame* child) { return dynamic_cast<CEDIListView*>(child->GetSecondView()); }
  static CEDITxn* FirstTxn(CChildFrame* child) {
    return child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  }

  // Clicks a tree item of an object as the user does.
  static void ClickObject(CChildFrame* child, const CEDIParseObject* object) {
    CEDITreeView* tree = child->GetTreeView();
    const wxTreeItemId item = tree->FindObjectItem(object);
    ASSERT_TRUE(item.IsOk());
    tree->EnsureVisible(item);
    Pump();
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    ClickAt(tree, rect.GetPosition() + wxPoint(4, rect.height / 2));
  }

  // Opens the bytes and clicks the first transaction in the tree.
  CChildFrame* OpenAtTransaction(const std::string& name, const std::string& bytes) {
    CChildFrame* child = OpenFile(name, bytes);
    if (!child) return nullptr;
    CEDITxn* txn = FirstTxn(child);
    ClickObject(child, txn);
    EXPECT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction() == txn; }));
    return List(child) ? child : nullptr;
  }

  // Clicks a row's value (the list takes the keys then).
  static void ClickRow(CEDIListView* list, int row) {
    ClickAt(list, ValuePoint(list, row, 1));
    EXPECT_TRUE(WaitFor([&] { return list->GetSelectedRows() == std::vector<int>{row}; }));
  }

  std::string Saved(CChildFrame* child) {
    const std::string out = dir_ + "/saved.edi";
    EXPECT_TRUE(child->GetDocument()->OnSaveDocument(out));
    return ReadAll(out);
  }

  // Clicks a row of the list, presses Ctrl with `key` ('Z' undoes, 'Y' redoes) and saves:
  // whether the row took the click and the bytes saved are `expected` (a failure names the key
  // and the first byte that differs, and is reported where the test calls this).
  ::testing::AssertionResult UndoKeySaves(CChildFrame* child, int row, char key, const std::string& expected) {
    CEDIListView* list = List(child);
    ClickAt(list, ValuePoint(list, row, 1));
    if (!WaitFor([&] { return list->GetSelectedRows() == std::vector<int>{row}; }))
      return ::testing::AssertionFailure() << "row " << row << " was not selected by the click before Ctrl+" << key;
    PressKey(key, wxMOD_CONTROL);
    const std::string saved = Saved(child);
    if (saved == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < saved.size() && at < expected.size() && saved[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "after Ctrl+" << key << " the bytes saved differ at byte " << at
                                         << "\n  saved:    " << ::testing::PrintToString(saved.substr(at, 60))
                                         << "\n  expected: " << ::testing::PrintToString(expected.substr(at, 60));
  }

  // The value control of the editor on the screen for an element's component (its index among
  // the element's rows) and sub-component slot; null while none is up.
  static std::function<wxWindow*()> EditorValue(int element, int componentRow, int slot) {
    return [=]() -> wxWindow* {
      CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
      if (!editor) return nullptr;
      const std::vector<int> rows = editor->GetModel().RowsOfElement(element);
      if (static_cast<int>(rows.size()) <= componentRow) return nullptr;
      wxWindow* control = editor->GetValueControl(rows[static_cast<std::size_t>(componentRow)], slot);
      return control && control->IsShownOnScreen() ? control : nullptr;
    };
  }
  // Steps that click the editor's tab labelled `label`, found where the notebook says it is.
  static std::vector<InputScript::Step> ClickTab(const std::string& label) {
    auto sim = std::make_shared<wxUIActionSimulator>();
    auto at = std::make_shared<wxPoint>(-1, -1);
    return {Until([label, at] {
              CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
              if (!editor || !PlacedOnScreen(editor)) return false;
              wxNotebook* tabs = editor->GetTabs();
              int page = -1;
              for (std::size_t i = 0; i < tabs->GetPageCount(); ++i)
                if (tabs->GetPageText(i) == label) page = static_cast<int>(i);
              if (page < 0) return false;
              for (int y = 2; y < 60; y += 3)
                for (int x = 2; x < tabs->GetSize().x; x += 3)
                  if (tabs->HitTest(wxPoint(x, y)) == page) {
                    *at = tabs->ClientToScreen(wxPoint(x + 6, y + 4));
                    return true;
                  }
              return false;
            }),
            Do([sim, at] { sim->MouseMove(*at); }), Pause(3), Until([] { return ClickDue(); }),
            Do([sim] { Click(*sim, false); }), Pause(6)};
  }
  static std::function<wxWindow*()> EditorButton(int id) {
    return [id]() -> wxWindow* { return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(id) : nullptr; };
  }

  // Double-clicks the character `index` of a row, and in the editor that opens clicks the value
  // control `control` gives, selects all, types `typed` (nothing typed: the value is deleted)
  // and clicks OK. What the control showed and the editor's message when it refused are
  // returned (Cancel is clicked then).
  struct Typed {
    std::string shown;
    std::string refused;
  };
  Typed TypeInEditor(CEDIListView* list, int row, int index, const std::function<wxWindow*()>& control,
                     const std::string& typed) {
    Typed out;
    CloseLeftOpen<CSegmentEdit> rescue("editor", 20);
    const bool ran = RunScript(Steps({
        ClickAtStep(list, ValuePoint(list, row, index), true),
        ClickOn(control),
        {Do([&out, control] {
          if (auto* edit = dynamic_cast<wxTextCtrl*>(control())) out.shown = edit->GetValue().utf8_string();
        })},
        KeyPress('A', wxMOD_CONTROL),
        typed.empty() ? KeyPress(WXK_DELETE) : Typing(typed),
        ClickOn(EditorButton(wxID_OK)),
        {Pause(10), Do([&out] {
           if (CSegmentEdit* editor = ShownDialog<CSegmentEdit>()) {
             out.refused = editor->GetLastMessage();
             ClickNow(editor->FindWindow(wxID_CANCEL));
           }
         }),
         Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    }));
    EXPECT_TRUE(ran);
    return out;
  }
  Typed TypeAtValue(CEDIListView* list, int row, const std::string& value, const std::function<wxWindow*()>& control,
                    const std::string& typed) {
    const std::size_t at = list->GetRows().GetCellText(row, 1).find(value);
    EXPECT_NE(at, std::string::npos) << value;
    return TypeInEditor(list, row, static_cast<int>(at == std::string::npos ? 0 : at) + 1, control, typed);
  }

  std::string ErrorsListed() {
    CEDIParseErrors* pane = frame_->GetErrorsPane();
    pane->FinishFill();
    return pane->GetClipboardText();
  }

};

// ---- HL7: sub-components, escapes and an empty field ----------------------------------------------

// A sub-component of PID-3's second repeat, double-clicked, opens the editor on that repeat; the
// value typed there with HL7's delimiters in it is written with escape sequences, and the other
// repeat, the escapes of other fields and every other byte stay as they were. Ctrl+Z brings the
// file back, Ctrl+Y the edit.
TEST_F(EditingTrialTest, Hl7SubComponentTypedWithDelimitersIsEscaped) {
  CChildFrame* child = OpenAtTransaction("admission.hl7", kHl7Admission);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  const int row = RowStarting(list, "PID|");
  Shot("trial-hl7-list");
  const Typed typed = TypeAtValue(list, row, "2.16.1", EditorValue(2, 3, 1), "A&B^C|D~E\\F");
  EXPECT_EQ(typed.refused, "");
  EXPECT_EQ(typed.shown, "2.16.1");
  const std::string edited = Replaced(kHl7Admission, "LAB&2.16.1&ISO", "LAB&A\\T\\B\\S\\C\\F\\D\\R\\E\\E\\F&ISO");
  EXPECT_EQ(Saved(child), edited);
  EXPECT_TRUE(UndoKeySaves(child, row, 'Z', kHl7Admission));
  EXPECT_TRUE(UndoKeySaves(child, row, 'Y', edited));
}

// The NTE's comment holds every escape sequence: the editor shows the characters they stand for,
// and OK without a change writes them back as they were read.
TEST_F(EditingTrialTest, Hl7EscapesAreShownAsTheirCharactersAndWrittenBack) {
  CChildFrame* child = OpenAtTransaction("admission.hl7", kHl7Admission);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  const int row = RowStarting(list, "NTE|");
  const Typed typed = TypeAtValue(list, row, "LINE", EditorValue(2, 0, 0), "LINE | ONE ^ TWO ~ THREE \\ FOUR & FIVE!");
  EXPECT_EQ(typed.refused, "");
  EXPECT_EQ(typed.shown, "LINE | ONE ^ TWO ~ THREE \\ FOUR & FIVE");
  EXPECT_EQ(Saved(child), Replaced(kHl7Admission, "\\T\\ FIVE\r", "\\T\\ FIVE!\r"));
}

// ---- X12: a repeat, an empty middle element, a cleared one -------------------------------------

// BEG04 is empty between filled elements: a value typed into it fills that place alone, and N102
// deleted in the editor leaves its place empty between N101 and N103.
TEST_F(EditingTrialTest, X12EmptyMiddleElementTypedAndAnotherCleared) {
  CChildFrame* child = OpenAtTransaction("order.x12", kX12Order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  std::string expected = kX12Order;

  // The second "*" of "PO-77**" is BEG04's place.
  const int beg = RowStarting(list, "BEG*");
  const std::size_t gap = list->GetRows().GetCellText(beg, 1).find("**2026");
  ASSERT_NE(gap, std::string::npos);
  const Typed empty = TypeInEditor(list, beg, static_cast<int>(gap) + 1, EditorValue(3, 0, 0), "R-1");
  EXPECT_EQ(empty.refused, "");
  EXPECT_EQ(empty.shown, "");
  expected = Replaced(expected, "PO-77**2026", "PO-77*R-1*2026");
  EXPECT_EQ(Saved(child), expected);

  const Typed cleared = TypeAtValue(list, RowStarting(list, "N1*"), "ACME", EditorValue(1, 0, 0), "");
  EXPECT_EQ(cleared.shown, "ACME CORP");
  expected = Replaced(expected, "N1*ST*ACME CORP*92", "N1*ST**92");
  EXPECT_EQ(Saved(child), expected);
  EXPECT_EQ(list->GetRows().GetCellText(RowStarting(list, "N1*"), 1), "N1*ST**92*1234");
  Shot("trial-x12-edited");
}

// ---- EDIFACT: the release character ------------------------------------------------------------

// Values with released characters are shown without the release character in the editor, and a
// value typed with the service characters in it is released on saving; the other released
// values keep their bytes.
TEST_F(EditingTrialTest, EdifactReleaseCharacterTypedShownAndSaved) {
  CChildFrame* child = OpenAtTransaction("order.edi", kEdifactOrder);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  const int ftx = RowStarting(list, "FTX+");
  const Typed typed = TypeAtValue(list, ftx, "FIRST", EditorValue(3, 0, 0), "A?B'C:D+E*F");
  EXPECT_EQ(typed.refused, "");
  EXPECT_EQ(typed.shown, "FIRST: LINE");
  const std::string edited = Replaced(kEdifactOrder, "FTX+AAI+++FIRST?: LINE'", "FTX+AAI+++A??B?'C?:D?+E*F'");
  EXPECT_EQ(Saved(child), edited);
  // The list shows the segment as the file holds it.
  // The list shows the values, not their release characters.
  EXPECT_EQ(list->GetRows().GetCellText(ftx, 1), "FTX+AAI+++A?B'C:D+E*F");
  const Typed bgm = TypeAtValue(list, RowStarting(list, "BGM+"), "PO", EditorValue(1, 0, 0), "PO+78");
  EXPECT_EQ(bgm.shown, "PO+77");
  EXPECT_EQ(Saved(child), Replaced(edited, "BGM+220+PO?+77+9'", "BGM+220+PO?+78+9'"));
}

// ---- TRADACOMS: delete, undo, redo --------------------------------------------------------------

// In a TRADACOMS order the Del key takes out the segment clicked and nothing else; Ctrl+Z puts it
// back at its place, Ctrl+Y takes it out again.
TEST_F(EditingTrialTest, TradacomsDeleteUndoRedoKeepEveryOtherByte) {
  const std::string original = Sample("tradacoms/edinet__tradacoms.order9.edi");
  ASSERT_FALSE(original.empty());
  CChildFrame* child = OpenAtTransaction("order9.edi", original);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  CEDITxn* txn = list->GetTransaction();
  const int segments = txn->GetSegmentCount();
  const std::string unchanged = Saved(child);
  EXPECT_EQ(unchanged, original);
  const int row = RowStarting(list, "DIN=");
  const std::string din = list->GetRows().GetCellText(row, 1);
  // The message trailer's count follows: nine segments become eight.
  const std::size_t mtr = unchanged.find("MTR=9'", unchanged.find(din));
  ASSERT_NE(mtr, std::string::npos);
  const std::string deleted =
      Replaced(unchanged.substr(0, mtr) + "MTR=8'" + unchanged.substr(mtr + 6), din + "'\n", "");
  ClickRow(list, row);
  PressKey(WXK_DELETE);
  EXPECT_EQ(txn->GetSegmentCount(), segments - 1);
  EXPECT_EQ(Saved(child), deleted);
  EXPECT_TRUE(UndoKeySaves(child, 1, 'Z', unchanged));
  EXPECT_EQ(txn->GetSegmentCount(), segments);
  EXPECT_EQ(list->GetRows().GetCellText(row, 1), din);
  EXPECT_TRUE(UndoKeySaves(child, 1, 'Y', deleted));
  EXPECT_EQ(txn->GetSegmentCount(), segments - 1);
}

// ---- the view after a delete -------------------------------------------------------------------

// Del in the segment list takes out the row clicked and leaves the window on the Edit view: the
// view combo, the document's view and the list beside the tree are as before the key, whether
// the document opened in the Edit view or the user came to it from another view (View > Edit).
TEST_F(EditingTrialTest, DeleteKeepsTheViewChoice) {
  struct Case {
    const char* name;
    int opened;  // the view the document opens in
  };
  const Case cases[] = {{"edit", kViewEdit}, {"from text", kViewText}, {"from html", kViewHtml}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProfileInt("View", "DefaultView", c.opened);
    CChildFrame* child = OpenFile(std::string("order ") + c.name + ".edi", kX12Order);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->GetDocument()->GetViewMode(), c.opened);
    CEDITxn* txn = FirstTxn(child);
    ClickObject(child, txn);
    if (c.opened != kViewEdit) {
      PressKey('v', wxMOD_ALT);
      PressKey('e');  // View > Edit
    }
    ASSERT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction() == txn; }));
    CEDIListView* list = List(child);
    ClickRow(list, RowStarting(list, "N1*"));
    ASSERT_EQ(frame_->GetViewComboMode(), kViewEdit);
    PressKey(WXK_DELETE);
    ASSERT_TRUE(WaitFor([&] { return child->GetDocument()->IsModified(); }));
    Settle();
    Shot(std::string("trial-delete-keeps-view-") + c.name);
    EXPECT_EQ(frame_->GetViewComboMode(), kViewEdit);
    EXPECT_EQ(child->GetDocument()->GetViewMode(), kViewEdit);
    EXPECT_EQ(child->GetSecondView(), list) << "the view beside the tree was replaced";
    EXPECT_EQ(Saved(child), Replaced(Replaced(kX12Order, "N1*ST*ACME CORP*92*1234~\n", ""), "SE*6*", "SE*5*"));
    CloseUnsaved(child);
  }
}

// ---- inserting from the context menu ---------------------------------------------------------------

// The context menu's Insert item for FTX, picked with the keys, puts a new FTX after the row
// clicked and opens the editor on it; the value typed on its FTX04 tab is the new segment's,
// written with the release character; the message trailer counts the new segment.
TEST_F(EditingTrialTest, EdifactSegmentInsertedFromTheContextMenu) {
  CChildFrame* child = OpenAtTransaction("order.edi", kEdifactOrder);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  const int dtm = RowStarting(list, "DTM+");
  ClickRow(list, dtm);
  const wxPoint at = ValuePoint(list, dtm, 2);
  CloseLeftOpen<CSegmentEdit> rescue("editor", 30);
  InputScript editor(Steps({ClickTab("FTX04"), ClickOn(EditorValue(3, 0, 0)), Typing("NEW?LINE'X"), ClickOn(EditorButton(wxID_OK)),
                            {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })}}));
  EXPECT_TRUE(PickFromListMenu(list, at, [](const std::string& text) {
    return text.rfind("Insert ", 0) == 0 && text.size() >= 3 && text.substr(text.size() - 3) == "FTX";
  }));
  EXPECT_TRUE(WaitFor([&] { return editor.Done(); }, 1000));
  Shot("trial-edifact-inserted");
  const std::string inserted =
      Replaced(Replaced(kEdifactOrder, "DTM+137:20261214:102'", "DTM+137:20261214:102'FTX++++NEW??LINE?'X'"),
               "UNT+6+1'", "UNT+7+1'");
  EXPECT_EQ(Saved(child), inserted);
  EXPECT_EQ(list->GetRows().GetCellText(dtm + 1, 1), "FTX++++NEW?LINE'X");
  // The insert and the values typed are two steps: the first Ctrl+Z leaves the empty FTX, the
  // second takes it out; Ctrl+Y twice brings both back.
  const std::string empty = Replaced(inserted, "FTX++++NEW??LINE?'X'", "FTX'");
  EXPECT_TRUE(UndoKeySaves(child, dtm, 'Z', empty));
  EXPECT_TRUE(UndoKeySaves(child, dtm, 'Z', kEdifactOrder));
  EXPECT_TRUE(UndoKeySaves(child, dtm, 'Y', empty));
  EXPECT_TRUE(UndoKeySaves(child, dtm, 'Y', inserted));
}

// ---- the XML view after an edit ------------------------------------------------------------------

// A value typed in the segment list shows in the XML view chosen from the View menu afterwards.
TEST_F(EditingTrialTest, XmlViewShowsTheValueTyped) {
  CChildFrame* child = OpenAtTransaction("order.x12", kX12Order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  TypeAtValue(list, RowStarting(list, "N1*"), "ACME", EditorValue(1, 0, 0), "ZENITH WORKS");
  ClickRow(list, 1);
  PressKey('V', wxMOD_ALT);
  Settle(20);
  PressKey('M');
  ASSERT_TRUE(WaitFor([&] { return dynamic_cast<CXMLView*>(child->GetSecondView()) != nullptr; }, 500));
  auto* view = dynamic_cast<CXMLView*>(child->GetSecondView());
  ASSERT_TRUE(WaitFor([&] { return !view->GetShownFile().empty(); }, 500));
  const std::string page = ReadAll(view->GetShownFile());
  EXPECT_NE(page.find("ZENITH WORKS"), std::string::npos) << page;
  EXPECT_EQ(page.find("ACME CORP"), std::string::npos);
  Shot("trial-xml-after-edit");
  EXPECT_EQ(Saved(child), Replaced(kX12Order, "ACME CORP", "ZENITH WORKS"));
}

// ---- findings follow the edit ---------------------------------------------------------------------

// The mandatory BGM deleted with the Del key: the Errors pane names the finding and the tree marks
// the message at once; Ctrl+Z brings the segment back and both clear without a save.
TEST_F(EditingTrialTest, EdifactFindingComesAndGoesWithTheEdit) {
  CChildFrame* child = OpenAtTransaction("order.edi", kEdifactOrder);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  CEDITreeView* tree = child->GetTreeView();
  CEDITxn* txn = list->GetTransaction();
  frame_->ShowErrorsPane();
  tree->OnViewErrors();
  Pump();
  ASSERT_EQ(txn->GetErrorCount(), 0) << ErrorsListed();
  const std::string clean = ErrorsListed();
  const int image = tree->GetItemImage(tree->FindObjectItem(txn));
  const int row = RowStarting(list, "BGM+");
  ClickRow(list, row);
  PressKey(WXK_DELETE);
  EXPECT_GT(txn->GetErrorCount(), 0);
  EXPECT_NE(ErrorsListed().find("BGM"), std::string::npos) << ErrorsListed();
  EXPECT_NE(tree->GetItemImage(tree->FindObjectItem(txn)), image);
  Shot("trial-edifact-finding");
  EXPECT_EQ(Saved(child), Replaced(Replaced(kEdifactOrder, "BGM+220+PO?+77+9'", ""), "UNT+6+1'", "UNT+5+1'"));
  ClickRow(list, row);
  PressKey('Z', wxMOD_CONTROL);
  EXPECT_EQ(txn->GetErrorCount(), 0) << ErrorsListed();
  EXPECT_EQ(ErrorsListed(), clean);
  EXPECT_EQ(tree->GetItemImage(tree->FindObjectItem(txn)), image);
  EXPECT_EQ(Saved(child), kEdifactOrder);
}

// ---- the Find pane over a large file -------------------------------------------------------------

// In a claim of eleven thousand segments Ctrl+F in the segment list points the Find pane at the
// list; the text typed and Enter list every row that holds it and select the first in the list;
// Down and Up in the results step to the next and previous hit, each selected and in sight.
TEST_F(EditingTrialTest, FindPaneStepsThroughTheHitsOfALargeClaim) {
  const std::string claims = Sample("big/imsweb__x12_many_claims.txt");
  ASSERT_FALSE(claims.empty());
  CChildFrame* child = OpenAtTransaction("claims.txt", claims);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  ASSERT_GT(list->GetRows().GetRowCount(), 10000);
  ClickRow(list, 1);
  PressKey('F', wxMOD_CONTROL);
  CSearchAll* pane = frame_->GetFindPane();
  ASSERT_TRUE(WaitFor([&] { return pane->IsShownOnScreen() && wxWindow::FindFocus() == pane->GetCombo(); }));
  TypeText("CLM*");
  PressKey(WXK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching() && !pane->GetResults().empty(); }, 1000));
  std::vector<int> hits;
  for (int r = 0; r < list->GetRows().GetRowCount(); ++r)
    if (list->GetRows().GetCellText(r, 1).find("CLM*") != std::string::npos) hits.push_back(r);
  ASSERT_GT(hits.size(), 100u);
  const std::vector<SearchResultRow>& results = pane->GetResults();
  ASSERT_EQ(results.size(), hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(results[i].data, hits[i]) << i;
  auto shows = [&](int row) {
    const int top = static_cast<int>(list->GetVisibleRowsBegin());
    const int bottom = static_cast<int>(list->GetVisibleRowsEnd());
    return list->GetSelectedRows() == std::vector<int>{row} && row >= top && row < bottom;
  };
  EXPECT_TRUE(WaitFor([&] { return shows(hits[0]); })) << list->GetSelectedRows().size();
  EXPECT_EQ(wxWindow::FindFocus(), pane->GetResultList());
  for (const auto& [key, index] : std::vector<std::pair<int, int>>{{WXK_DOWN, 1}, {WXK_DOWN, 2}, {WXK_UP, 1}}) {
    SCOPED_TRACE(index);
    PressKey(key);
    const int row = hits[static_cast<std::size_t>(index)];
    EXPECT_TRUE(WaitFor([&] { return shows(row); }));
  }
  Shot("trial-find-pane");
  EXPECT_FALSE(child->GetDocument()->IsModified());
}

// ---- Compare and Split Envelope from the menus ---------------------------------------------------

// File > Compare (Alt+F, R) with two documents open starts from the active one; the other file
// typed as the right one and OK write the report, which names both files and their differences.
TEST_F(EditingTrialTest, CompareFromTheFileMenuReportsTheDifferences) {
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  const std::string left = Sample("edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt");
  const std::string right = Sample("edifact/edifabric__Edifact_INVOIC_D00A_RepeatingSegment.txt");
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  CChildFrame* second = OpenFile("right.edi", right);
  ASSERT_NE(second, nullptr);
  CChildFrame* first = OpenFile("left.edi", left);
  ASSERT_NE(first, nullptr);
  ClickObject(first, first->GetDocument()->GetFile()->GetFirstEnvelope());
  std::string leftShown;
  auto dialog = [] { return ShownDialog<CDlgFileDiff>(); };
  CloseLeftOpen<CDlgFileDiff> rescue("compare", 30);
  InputScript script(Steps({
      {Until([&] { return dialog() && dialog()->IsShownOnScreen(); }), Pause(4),
       Do([&] { leftShown = dialog()->GetLeftBox()->GetValue().utf8_string(); })},
      ClickOn([&]() -> wxWindow* { return dialog() ? dialog()->GetRightBox() : nullptr; }),
      KeyPress('A', wxMOD_CONTROL),
      Typing(dir_ + "/right.edi"),
      {Pause(4), Do([] { ShotNow("trial-compare-dialog"); })},
      ClickOn([&]() -> wxWindow* { return dialog() ? dialog()->FindWindow(wxID_OK) : nullptr; }),
      {Until([&] { return dialog() == nullptr; })},
  }));
  PressKey('F', wxMOD_ALT);
  Settle(20);
  PressKey('R');
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 1500));
  EXPECT_EQ(leftShown, dir_ + "/left.edi");
  const std::string report = ReadAll(dir_ + "/tarnwell/diff.html");
  EXPECT_NE(report.find("left.edi"), std::string::npos) << report;
  EXPECT_NE(report.find("right.edi"), std::string::npos);
  EXPECT_NE(report.find("difference"), std::string::npos);
  // The extra DTM of the right file is the difference shown.
  EXPECT_NE(report.find("DTM"), std::string::npos);
  EXPECT_FALSE(first->GetDocument()->IsModified());
}

// Edit > Split Envelope (Alt+E, S) with the interchange clicked in the tree opens the dialog for
// it; the pattern typed there and OK write one file per transaction, each with the
// transaction's segments as the file holds them inside its own envelope.
TEST_F(EditingTrialTest, SplitEnvelopeFromTheEditMenuWritesEachTransaction) {
  const std::string text = Sample("x12/pyx12__multiple_st_loops.txt");
  ASSERT_FALSE(text.empty());
  CChildFrame* child = OpenFile("four.x12", text);
  ASSERT_NE(child, nullptr);
  ClickObject(child, child->GetDocument()->GetFile()->GetFirstEnvelope());
  const std::string out = dir_ + "/split";
  fs::create_directories(out);
  auto dialog = [] { return ShownDialog<CDlgSplitEnvelope>(); };
  CloseLeftOpen<CDlgSplitEnvelope> rescue("split", 30);
  std::vector<std::string> names;
  InputScript script(Steps({
      TypeSplitPattern(out + "/part{seq}.x12"),
      {Do([&] {
        names = dialog()->GetNames();
        ShotNow("trial-split-dialog");
      })},
      ClickOn([&]() -> wxWindow* { return dialog() ? dialog()->FindWindow(wxID_OK) : nullptr; }),
      {Until([&] { return dialog() == nullptr; })},
  }));
  // The split's own message box is answered and kept.
  MessageBoxesAnswered told;
  StartSplitWithKeys();
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 1500));
  EXPECT_EQ(told.Texts(), std::vector<std::string>{"Splitting complete."});
  EXPECT_EQ(names, (std::vector<std::string>{"part1.x12", "part2.x12", "part3.x12", "part4.x12"}));
  std::size_t from = 0;
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const std::string part = ReadAll(out + "/part" + std::to_string(i) + ".x12");
    const std::size_t st = text.find("ST*", from);
    const std::size_t se = text.find("SE*", st);
    ASSERT_NE(se, std::string::npos);
    const std::size_t end = text.find('\n', se) + 1;
    from = end;
    const std::string transaction = text.substr(st, end - st);
    EXPECT_NE(part.find(transaction), std::string::npos) << part;
    EXPECT_EQ(part.rfind("ISA*", 0), 0u) << part;
    EXPECT_NE(part.find("GE*1*"), std::string::npos) << part;
  }
  EXPECT_FALSE(child->GetDocument()->IsModified());
}

// ---- copy and paste between two documents ---------------------------------------------------------

// A message clicked in one document's tree and copied with Ctrl+C goes with Ctrl+V into the
// interchange clicked in another document: that document saves with the message's segments as
// the first held them (its version the group's), and the first document is unchanged.
TEST_F(EditingTrialTest, MessageCopiedWithTheKeysIntoAnotherDocument) {
  const std::string source = Sample("edifact/medici__invtax.edi");
  ASSERT_FALSE(source.empty());
  CChildFrame* from = OpenFile("invtax.edi", source);
  ASSERT_NE(from, nullptr);
  CEDIEnv* env = from->GetDocument()->GetFile()->GetFirstEnvelope();
  CEDITxn* taxcon = env->GetFirstGroup()->GetFirstTransaction()->GetNext();
  ASSERT_NE(taxcon, nullptr);
  ClickObject(from, taxcon);
  PressKey('C', wxMOD_CONTROL);

  CChildFrame* to = OpenFile("order.edi", kEdifactOrder);
  ASSERT_NE(to, nullptr);
  ClickObject(to, to->GetDocument()->GetFile()->GetFirstEnvelope());
  Answers answers([](wxDialog* d) { return AgreeTo(d); });
  PressKey('V', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return to->GetDocument()->IsModified(); }));
  CEDIGrp* group = to->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
  ASSERT_EQ(group->GetTransactionCount(), 2);
  const std::string saved = Saved(to);
  const std::size_t unh = source.find("UNH+", source.find("UNT+"));
  const std::size_t unt = source.find("'", source.find("UNT+", unh)) + 1;
  // The message takes the version of the group it goes into.
  const std::string message = Replaced(source.substr(unh, unt - unh), "TAXCON:D:97A", "TAXCON:D:96A");
  EXPECT_NE(saved.find(message), std::string::npos) << saved << "\n" << message;
  EXPECT_EQ(saved.rfind(std::string(kEdifactOrder).substr(0, std::string(kEdifactOrder).find("UNZ")), 0), 0u) << saved;
  EXPECT_FALSE(from->GetDocument()->IsModified());
  Shot("trial-pasted-message");
}

}  // namespace
}  // namespace tarn::ui::test
