// Editing driven by real input: clicks, keys, typing and drags reach the windows through the
// display server, and each test checks the model and the bytes saved afterwards.
#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>
#include <wx/uiaction.h>
#include <wx/timer.h>
#include <wx/clipbrd.h>

#include <unistd.h>

#include "tarnix_paths.h"
#include "document/command_ids.h"
#include "app/error_report.h"
#include "app/error_rows.h"
#include "document/settings_sheet.h"
#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/window_commands.h"
#include "app/ui/tests/real_input.h"
#include "common/app_globals.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "common/ui/small_controls.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/segment_edit_dialog.h"
#include "document/edi_nodes.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/text_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

const char kHl7Admissions[] =
    "MSH|^~\\&|SENDAPP|SENDFAC|RCVAPP|RCVFAC|20261213120000||ADT^A01|MSG00001|P|2.5\r"
    "EVN|A01|20261213120000\r"
    "PID|1||12345^^^HOSP^MR~67890^^^CLINIC^PI~55555^^^LAB^LR||DOE \\T\\ SONS^JOHN||19700101|M|||"
    "1 MAIN ST\\S\\B^^TOWN^ST^12345|||||||111-22-3333\r"
    "PV1|1|I|WARD^101^A\r"
    "AL1|1|DA|^PENICILLIN \\T\\ CO^L\r"
    "DG1|1||\\S\\|DIAG \\T\\ NOTE \\R\\ MORE\r"
    "MSH|^~\\&|SENDAPP|SENDFAC|RCVAPP|RCVFAC|20261213120100||ADT^A01|MSG00002|P|2.5\r"
    "EVN|A01|20261213120100\r"
    "PID|1||777^^^HOSP^MR||ROE^ANN\r"
    "PV1|1|O\r"
    "AL1|1|DA|^LATEX \\F\\ DUST^L\r"
    "DG1|1||X\\E\\Y|NOTE \\H\\BOLD\\N\\\r";

const char kX12Order[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261213*1030*U*00401*000000101*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO-4471**20261213~\n"
    "N1*ST*ACME CORP*92*1234~\n"
    "PO1*1*10*EA*9.95**VP*ITEM1~\n"
    "CTT*1~\n"
    "SE*6*0001~\n"
    "GE*1*101~\n"
    "IEA*1*000000101~\n";

const char kEdifactOrder[] =
    "UNA:+.? '"
    "UNB+UNOA:2+SENDER+RECEIVER+261213:1030+1'"
    "UNH+1+ORDERS:D:96A:UN'"
    "BGM+220+PO1+9'"
    "DTM+137:20261213:102'"
    "FTX+AAI+++FREE TEXT'"
    "UNS+S'"
    "UNT+6+1'"
    "UNZ+1+1'";

// The order with an N2 after its N1 that lacks its mandatory name (a finding of its own).
std::string OrderWithNameLacking() {
  return Replaced(
      Replaced(kX12Order, "N1*ST*ACME CORP*92*1234~\n", "N1*ST*ACME CORP*92*1234~\nN2**SECOND~\n"),
      "SE*6*0001~", "SE*7*0001~");
}

// The Errors pane's line of the transaction's first segment with `tag`: "In segment " and its
// table key (its place in the transaction, as the batch log names it).
std::string SegmentLine(const CEDITxn& txn, const char* tag) {
  for (const CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext())
    if (std::string(seg->GetTag()) == tag) return "In segment " + SegmentKey(*seg);
  ADD_FAILURE() << "no " << tag;
  return {};
}

// The button `id` of the segment editor on the screen (null while none is up), for a click.
std::function<wxWindow*()> EditorButton(int id) {
  return [id]() -> wxWindow* {
    return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(id) : nullptr;
  };
}

class EditingInputTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    quiet_ = GetQuietFlag();
    SetQuietFlag(1);
    ShowFrame(1100, 760);
  }
  void TearDown() override {
    SetSegmentDialogRunner(nullptr);
    SetQuietFlag(quiet_);
    DocumentWindowTest::TearDown();
  }

  // The Errors pane shown with every line of the open file listed.
  CEDIParseErrors* ShownErrorsPane() {
    CEDIParseErrors* pane = frame_->GetErrorsPane();
    frame_->ShowErrorsPane();
    pane->FinishFill();
    Pump();
    return pane;
  }

  // Opens the bytes and clicks the first transaction in the tree, as the user does.
  CChildFrame* OpenAtTransaction(const std::string& name, const std::string& bytes) {
    CChildFrame* child = OpenFile(name, bytes);
    if (!child) return nullptr;
    CEDITreeView* tree = child->GetTreeView();
    CEDITxn* txn = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
    const wxTreeItemId item = tree->FindObjectItem(txn);
    EXPECT_TRUE(item.IsOk());
    if (!item.IsOk()) return nullptr;
    tree->EnsureVisible(item);
    Pump();
    wxRect rect;
    EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
    ClickAt(tree, rect.GetPosition() + wxPoint(4, rect.height / 2));
    EXPECT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction() == txn; }));
    return child;
  }
  static CEDIListView* List(CChildFrame* child) { return dynamic_cast<CEDIListView*>(child->GetSecondView()); }
  // The transactions of the file's first group, in order.
  using GroupOfOrders = std::vector<CEDITxn*>;
  static GroupOfOrders Orders(CChildFrame* child) {
    GroupOfOrders out;
    CEDIGrp* group = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
    for (CEDITxn* t = group->GetFirstTransaction(); t; t = t->GetNext()) out.push_back(t);
    return out;
  }


  // Rests the mouse over a value until its tooltip shows, then clicks it.
  static void ClickValue(CEDIListView* list, int row, int index) {
    const wxPoint at = ValuePoint(list, row, index);
    MoveTo(list, at);
    MoveTo(list, at + wxPoint(1, 0));
    // (A value has a tip where its dictionary describes it.)
    WaitFor([&] { return !list->GetToolTip().GetDrawnRect().IsEmpty(); }, 50);
    ClickAt(list, at + wxPoint(1, 0));
  }

  std::string Saved(CChildFrame* child) {
    const std::string out = dir_ + "/saved.edi";
    // As the window saves: a save that reads the file again (the writers corrected a count)
    // keeps the user at the object they were at.
    EXPECT_TRUE(frame_->GetCommands()->KeepingThePlace(
        child, [&] { return child->GetDocument()->OnSaveDocument(out); }));
    return ReadAll(out);
  }

  // Double-clicks the value `value` in a row, and in the segment editor that opens clicks its
  // value control, selects all, types `typed` and clicks OK. When the editor refuses the value it
  // stays open: its message is returned and Cancel clicked.
  struct Typed {
    std::string shown;    // what the value control showed before the typing
    std::string refused;  // the editor's message when it refused the value
  };
  Typed EditByTyping(CEDIListView* list, int row, const std::string& value, const std::string& typed) {
    const std::size_t at = list->GetRows().GetCellText(row, 1).find(value);
    EXPECT_NE(at, std::string::npos) << value;
    if (at == std::string::npos) return {};
    const wxPoint point = ValuePoint(list, row, static_cast<int>(at) + 1);
    Typed out;
    std::string& refused = out.refused;
    auto valueControl = []() -> wxWindow* {
      CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
      if (!editor) return nullptr;
      const std::vector<int> rows = editor->GetModel().RowsOfElement(editor->GetCurrentElement());
      if (rows.empty()) return nullptr;
      const int shown = rows.size() > 1 ? rows[static_cast<std::size_t>(std::max(0, editor->GetCurrentComponent()))] : rows[0];
      return editor->GetValueControl(shown, 0);
    };
    const bool ran = RunScript(Steps({
        ClickAtStep(list, point, true),
        ClickOn(valueControl),
        {Do([&out, valueControl] {
          if (auto* edit = dynamic_cast<wxTextCtrl*>(valueControl()))
            out.shown = edit->GetValue().ToStdString();
        })},
        KeyPress('A', wxMOD_CONTROL),
        Typing(typed),
        ClickOn(EditorButton(wxID_OK)),
        {Pause(10), Do([&refused] {
           if (CSegmentEdit* editor = ShownDialog<CSegmentEdit>()) {
             refused = editor->GetLastMessage();
             ClickNow(editor->FindWindow(wxID_CANCEL));
           }
         }),
         Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    }));
    EXPECT_TRUE(ran);
    return out;
  }

  int quiet_ = 1;
};

// ---- the keys reach the view that shows the selection ------------------------------------------

// A click on a value of a row gives the list the keys: Del deletes that row (never the
// transaction), Ctrl+Z and Ctrl+Y undo and redo it, Enter opens the segment editor, and the
// Edit menu's Delete acts on the list as well.
TEST_F(EditingInputTest, KeysAfterAClickOnAValueReachTheSegmentList) {
  // As the user goes: the transaction clicked in the HTML view, then View > Edit.
  WriteProfileInt("View", "DefaultView", 0);
  CChildFrame* child = OpenFile("order.x12", kX12Order);
  ASSERT_NE(child, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  const wxTreeItemId item = tree->FindObjectItem(
      child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
  ClickAt(tree, rect.GetPosition() + wxPoint(4, rect.height / 2));
  PressKey('V', wxMOD_ALT);
  Settle(20);
  PressKey('E');
  ASSERT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction(); }));
  Settle(20);
  CEDIListView* list = List(child);
  ASSERT_NE(list, nullptr);
  CEDITxn* txn = list->GetTransaction();
  ASSERT_EQ(list->GetRows().GetCellText(2, 1), "N1*ST*ACME CORP*92*1234");
  const int segments = txn->GetSegmentCount();
  Answers answers([](wxDialog* d) { return AgreeTo(d); });
  Loud loud;

  const std::string deleted =
      Replaced(Replaced(kX12Order, "N1*ST*ACME CORP*92*1234~\n", ""), "SE*6*0001~", "SE*5*0001~");
  struct Step {
    const char* what;
    int key;
    int modifiers;
    int segments;
    std::string bytes;
  } steps[] = {
      {"Del", WXK_DELETE, wxMOD_NONE, segments - 1, deleted},
      {"Ctrl+Z", 'Z', wxMOD_CONTROL, segments, kX12Order},
      {"Ctrl+Y", 'Y', wxMOD_CONTROL, segments - 1, deleted},
      {"Ctrl+Z again", 'Z', wxMOD_CONTROL, segments, kX12Order},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ClickValue(list, 2, 6);
    EXPECT_EQ(wxWindow::FindFocus(), list);
    PressKey(step.key, step.modifiers);
    EXPECT_EQ(answers.shown, 0) << (answers.messages.empty() ? "" : answers.messages.back().ToStdString());
    ASSERT_EQ(child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction(), txn);
    EXPECT_EQ(txn->GetSegmentCount(), step.segments);
    EXPECT_EQ(Saved(child), step.bytes);
  }

  // Enter opens the segment editor on the row clicked, not the transaction's properties.
  std::vector<std::string> opened;
  SetSegmentDialogRunner([&](wxDialog& dialog) {
    opened.push_back(dialog.GetTitle().ToStdString());
    return int(wxID_CANCEL);
  });
  ClickValue(list, 2, 6);
  PressKey(WXK_RETURN);
  EXPECT_EQ(opened, std::vector<std::string>{"N1 - Name"});
  EXPECT_EQ(answers.shown, 0);

  // Edit > Delete, chosen from the menu bar with the keyboard, acts on the focused list too.
  ClickValue(list, 2, 6);
  PressKey('E', wxMOD_ALT);
  Settle(20);
  PressKey('D');
  Settle(20);
  EXPECT_EQ(answers.shown, 0);
  EXPECT_EQ(txn->GetSegmentCount(), segments - 1);
  EXPECT_EQ(Saved(child), deleted);
}

// ---- the right button in the segment list ------------------------------------------------------

// A right click on a row opens the context menu for that row, whether another row or none was
// selected before: its Delete (chosen with the menu's key) removes the row clicked, and the saved
// file lacks that segment alone.
TEST_F(EditingInputTest, RightClickOnARowOpensTheMenuForThatRow) {
  const std::string deleted =
      Replaced(Replaced(kX12Order, "N1*ST*ACME CORP*92*1234~\n", ""), "SE*6*0001~", "SE*5*0001~");
  for (const int selectedBefore : {1, -1}) {
    SCOPED_TRACE(selectedBefore < 0 ? "nothing selected" : "another row selected");
    CChildFrame* child = OpenAtTransaction(selectedBefore < 0 ? "order.x12" : "other-row.x12", kX12Order);
    ASSERT_NE(child, nullptr);
    CEDIListView* list = List(child);
    ASSERT_EQ(list->GetRows().GetCellText(2, 1), "N1*ST*ACME CORP*92*1234");
    if (selectedBefore >= 0) {
      ClickValue(list, selectedBefore, 1);
      ASSERT_EQ(list->GetSelectedRows(), std::vector<int>{selectedBefore});
    } else {
      ASSERT_TRUE(list->GetSelectedRows().empty());
    }
    Answers answers([](wxDialog* d) { return AgreeTo(d); });
    PickFromNextPopup pick({'d'});
    const wxPoint at = ValuePoint(list, 2, 6);
    MoveTo(list, at);
    AwaitClickDue();
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    NoteClick();
    EXPECT_TRUE(pick.Wait());
    WaitFor([&] { return child->GetDocument()->IsModified(); }, 150);
    Settle(10);
    Shot(selectedBefore < 0 ? "list-right-click-none" : "list-right-click-other");
    EXPECT_EQ(answers.shown, 0);
    EXPECT_EQ(Saved(child), deleted);
    child->GetDocument()->SetModifiedFlag(false);
  }
}

// ---- typed values never change the structure -----------------------------------------------------

// A value typed into the segment editor that holds a delimiter of its interchange is written with
// the standard's release character or escape sequence, or refused where the standard has none;
// values nobody touched (HL7 escape sequences of other segments and messages included) keep
// their bytes.
TEST_F(EditingInputTest, TypedValuesKeepTheStructureAndUntouchedValuesTheirBytes) {
  struct Case {
    const char* name;
    const char* text;
    int row;
    const char* value;  // the value double-clicked
    const char* shown;  // as the editor shows it
    const char* typed;
    const char* segmentBefore;
    const char* segmentAfter;  // empty: refused
  } cases[] = {
      {"hl7.hl7", kHl7Admissions, 5, "DIAG", "DIAG & NOTE ~ MORE", "123^45&6|7~8\\9",
       "|DIAG \\T\\ NOTE \\R\\ MORE\r", "|123\\S\\45\\T\\6\\F\\7\\R\\8\\E\\9\r"},
      {"order.edi", kEdifactOrder, 3, "FREE TEXT", "FREE TEXT", "SNACK + CO: 5?'", "FTX+AAI+++FREE TEXT'",
       "FTX+AAI+++SNACK ?+ CO?: 5??"
       "?''"},
      {"order.x12", kX12Order, 2, "ACME CORP", "ACME CORP", "SNACK & CO <X>", "N1*ST*ACME CORP*92*1234~", ""},
      {"order.x12", kX12Order, 2, "ACME CORP", "ACME CORP", "SNACK & CO", "N1*ST*ACME CORP*92*1234~",
       "N1*ST*SNACK & CO*92*1234~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.typed);
    CChildFrame* child = OpenAtTransaction(c.name, c.text);
    ASSERT_NE(child, nullptr);
    CEDIListView* list = List(child);
    const Typed typed = EditByTyping(list, c.row, c.value, c.typed);
    const std::string& refused = typed.refused;
    EXPECT_EQ(typed.shown, c.shown);
    const std::string expected =
        *c.segmentAfter ? Replaced(c.text, c.segmentBefore, c.segmentAfter) : std::string(c.text);
    EXPECT_EQ(Saved(child), expected);
    if (*c.segmentAfter) {
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_EQ(refused,
                "The value of N102 holds '>', a delimiter of this interchange. This standard has no way to "
                "write a delimiter inside a value: please remove it.");
      EXPECT_FALSE(child->GetDocument()->IsModified());
    }
    CloseUnsaved(child);
  }
}

// ---- free-form editing never drops the user's text unasked ---------------------------------------

// Text typed in free-form editing that does not parse cleanly anywhere (here a segment between a
// group header and a transaction) brings up the question; each answer does what it says, and a
// clean edit goes into the document.
TEST_F(EditingInputTest, FreeFormEditAsksAboutErrorsAnywhereInTheText) {
  const std::string original = kX12Order;
  const std::string stray = "XYZ*1~";
  struct Case {
    const char* what;
    const char* before;  // typed in front of the first occurrence of this text
    std::string typed;
    int answer;                // the question's answer (0: no question expected)
    bool stillEditing;
    std::string savedAfter;    // empty while editing goes on
  } cases[] = {
      {"Yes keeps editing the text", "ST*850", stray, wxID_YES, true, ""},
      {"No reloads the file", "ST*850", stray, wxID_NO, false, original},
      {"Cancel goes back to the text as it was", "ST*850", stray, wxID_CANCEL, false, original},
      {"a clean edit is taken", "ACME CORP", "NEW ", 0, false, Replaced(original, "ACME CORP", "NEW ACME CORP")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProfileInt("View", "DefaultView", 2);
    CChildFrame* child = OpenFile("order.x12", original);
    ASSERT_NE(child, nullptr);
    auto* view = dynamic_cast<CTextView*>(child->GetSecondView());
    ASSERT_NE(view, nullptr);
    ClickAt(view, wxPoint(20, 20));
    PressKey('E', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(view->IsFreeFormEditing());
    const int at = view->FindText(0, view->GetLength(), c.before);
    ASSERT_GE(at, 0);
    ClickAt(view, view->PointFromPosition(at) + wxPoint(1, view->TextHeight(0) / 2));
    ASSERT_EQ(view->GetCurrentPos(), at);
    TypeText(c.typed);
    const std::string edited = view->GetTextBytes();
    ASSERT_NE(edited.find(c.typed + c.before), std::string::npos);

    std::vector<std::string> asked;
    {
      Loud loud;
      Answers answers([&](wxDialog* dialog) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) asked.push_back(box->GetMessage().ToStdString());
        return c.answer ? c.answer : int(wxID_OK);
      });
      PressKey('E', wxMOD_CONTROL | wxMOD_SHIFT);
    }
    if (c.answer) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].rfind("There are parsing errors found in the altered text.", 0), 0u) << asked[0];
    } else {
      EXPECT_TRUE(asked.empty()) << asked.front();
    }
    EXPECT_EQ(view->IsFreeFormEditing(), c.stillEditing);
    if (c.stillEditing) {
      EXPECT_EQ(view->GetTextBytes(), edited);  // the typed text is all there
    } else {
      EXPECT_EQ(Saved(child), c.savedAfter);
    }
    CloseUnsaved(child);
  }
}

// ---- findings follow every edit ------------------------------------------------------------------

// An N2 without its mandatory name: the tree marks the transaction and the Errors pane names the
// finding. Typing the name in the editor, deleting the row and undoing that each check the
// transaction again, and the tree, the pane and the saved bytes follow at once.
TEST_F(EditingInputTest, FindingsAreCheckedAgainAfterEveryEdit) {
  const std::string order = OrderWithNameLacking();
  CChildFrame* child = OpenAtTransaction("order.x12", order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  CEDITreeView* tree = child->GetTreeView();
  CEDITxn* txn = list->GetTransaction();
  ASSERT_EQ(list->GetRows().GetCellText(3, 1), "N2**SECOND");
  const std::string missing = "Mandatory element missing";
  auto errorsListed = [&] {
    frame_->GetErrorsPane()->FinishFill();
    return frame_->GetErrorsPane()->GetClipboardText();
  };
  auto txnMarked = [&] { return txn->GetErrorCount() > 0; };
  tree->OnViewErrors();
  Pump();
  ASSERT_TRUE(txnMarked());
  ASSERT_NE(errorsListed().find(missing), std::string::npos) << errorsListed();

  // The name typed into N201 (the editor opens there from a double click beside the values).
  const wxPoint beside(list->GetClientSize().x - 10, 3 * list->GetRowHeight() + list->GetRowHeight() / 2);
  auto nameEdit = []() -> wxWindow* {
    CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
    return editor ? editor->GetValueControl(editor->GetModel().RowsOfElement(0).front(), 0) : nullptr;
  };
  ASSERT_TRUE(RunScript(Steps({ClickAtStep(list, beside, true),
                               ClickOn(nameEdit),
                               Typing("ACME"),
                               ClickOn(EditorButton(wxID_OK)),
                               {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })}})));
  const std::string named = Replaced(order, "N2**SECOND~", "N2*ACME*SECOND~");
  struct Step {
    const char* what;
    int key;  // 0: the edit above
    int modifiers;
    bool marked;
    std::string bytes;
  } steps[] = {
      {"the editor's OK", 0, 0, false, named},
      {"Ctrl+Z", 'Z', wxMOD_CONTROL, true, order},
      {"Ctrl+Y", 'Y', wxMOD_CONTROL, false, named},
      {"Ctrl+Z again", 'Z', wxMOD_CONTROL, true, order},
      {"Del", WXK_DELETE, wxMOD_NONE, false,
       Replaced(Replaced(order, "N2**SECOND~\n", ""), "SE*7*0001~", "SE*6*0001~")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.key) {
      ClickValue(list, 3, 1);
      PressKey(step.key, step.modifiers);
    }
    EXPECT_EQ(Saved(child), step.bytes);
    EXPECT_EQ(txnMarked(), step.marked);
    EXPECT_EQ(tree->GetItemImage(tree->FindObjectItem(txn)), NodeImage(*txn));
    EXPECT_EQ(errorsListed().find(missing) != std::string::npos, step.marked) << errorsListed();
  }
}

// ---- replace in the segment list ---------------------------------------------------------------

// Edit > Replace (Ctrl+H) on the focused list opens the Replace dialog; the find and replace
// texts typed there and its buttons clicked change the values of the transaction: Replace the
// selected row's hit, Replace All every hit.
TEST_F(EditingInputTest, ReplaceDialogChangesTheValuesTyped) {
  const std::string order = Replaced(kX12Order, "PO1*1*10*EA*9.95**VP*ITEM1~\n",
                                     "PO1*1*10*EA*9.95**VP*ITEM1~\nPO1*2*5*EA*1.25**VP*ITEM2~\n");
  const std::string ordered = Replaced(order, "SE*6*0001~", "SE*7*0001~");
  struct Case {
    const char* what;
    int row;  // the row clicked first
    const char* find;
    const char* replace;
    int button;
    std::string bytes;
    const char* told;  // the message shown
  } cases[] = {
      {"Replace All", 0, "ea", "CS", wxID_REPLACE_ALL,
       Replaced(Replaced(ordered, "*10*EA*", "*10*CS*"), "*5*EA*", "*5*CS*"), "2 replacements were done."},
      {"Replace in the selected row", 4, "ITEM", "PART", wxID_REPLACE,
       Replaced(ordered, "VP*ITEM2", "VP*PART2"), ""},
      {"nothing found", 0, "NOWHERE", "X", wxID_REPLACE_ALL, ordered, "0 replacements were done."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CChildFrame* child = OpenAtTransaction("replace-" + std::to_string(&c - cases) + ".x12", ordered);
    ASSERT_NE(child, nullptr);
    CEDIListView* list = List(child);
    ASSERT_EQ(list->GetRows().GetCellText(4, 1).substr(0, 5), "PO1*2");
    ClickValue(list, c.row, 1);
    ASSERT_EQ(wxWindow::FindFocus(), list);
    PressKey('H', wxMOD_CONTROL);
    wxDialog* dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      dialog = list->GetReplaceDialog();
      return dialog && dialog->IsShownOnScreen();
    }));
    Settle(20);
    ShotNow("replace-dialog");
    std::vector<wxTextCtrl*> texts;
    for (wxWindow* w : dialog->GetChildren())
      if (auto* text = dynamic_cast<wxTextCtrl*>(w)) texts.push_back(text);
    ASSERT_EQ(texts.size(), 2u);
    std::vector<wxString> told;
    Loud loud;
    Answers answers([&](wxDialog* d) {
      if (auto* box = dynamic_cast<wxMessageDialog*>(d)) told.push_back(box->GetMessage());
      return int(wxID_OK);
    });
    // The find text has the focus when the dialog opens; Tab goes on to the replace text.
    ASSERT_EQ(wxWindow::FindFocus(), texts[0]);
    TypeText(c.find);
    PressKey(WXK_TAB);
    TypeText(c.replace);
    EXPECT_EQ(texts[0]->GetValue(), c.find);
    EXPECT_EQ(texts[1]->GetValue(), c.replace);
    wxWindow* button = dialog->FindWindow(c.button);
    ASSERT_NE(button, nullptr);
    ClickAt(button, wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
    Settle(20);
    EXPECT_EQ(Saved(child), c.bytes);
    EXPECT_EQ(told.empty() ? std::string() : told.back().ToStdString(), c.told);
    if (dialog == list->GetReplaceDialog()) {
      ClickAt(dialog->FindWindow(wxID_CANCEL), wxPoint(5, 5));
      EXPECT_TRUE(WaitFor([&] { return list->GetReplaceDialog() == nullptr; }));
    }
    CloseUnsaved(child);
  }
}

// ---- the Errors pane and the value tip follow the list ----------------------------------------------

// A click on a row whose segment has a finding selects that finding's line in the Errors pane
// (and the keys stay with the list); moving onto it with the arrow keys does the same; a row
// without findings leaves the pane as it is.
TEST_F(EditingInputTest, ARowWithFindingsSelectsItsLineInTheErrorsPane) {
  const std::string order = OrderWithNameLacking();
  CChildFrame* child = OpenAtTransaction("order.x12", order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  ASSERT_EQ(list->GetRows().GetCellText(3, 1), "N2**SECOND");
  ASSERT_NE(list->GetRows().GetSegment(3)->Messages().GetFirst(), nullptr);
  ASSERT_EQ(list->GetRows().GetSegment(2)->Messages().GetFirst(), nullptr);
  // The pane as the open left it (lines of a long report may still be coming).
  ASSERT_NE(pane->GetClipboardText().find("Mandatory element missing"), std::string::npos)
      << pane->GetClipboardText();
  auto selectedLine = [&] {
    const wxTreeItemId item = pane->GetSelection();
    return item.IsOk() ? pane->GetItemText(item) + " @" + std::to_string(pane->GetItemData(item).row)
                       : std::string("(none)");
  };
  ASSERT_EQ(selectedLine(), "(none)");

  ClickAt(list, wxPoint(list->GetClientSize().x - 10, 2 * list->GetRowHeight() + 3));
  EXPECT_EQ(selectedLine(), "(none)");  // N1 has no finding
  ClickAt(list, wxPoint(list->GetClientSize().x - 10, 3 * list->GetRowHeight() + 3));
  EXPECT_EQ(selectedLine(), SegmentLine(*list->GetTransaction(), "N2") + " @3");
  EXPECT_EQ(wxWindow::FindFocus(), list);
  EXPECT_EQ(list->GetTransaction()->GetSegmentCount(), 7);

  // The keys: up to N1 (the pane stays), then down onto N2 again after the pane lost it.
  pane->ClearErrors();
  child->GetTreeView()->OnViewErrors();
  Pump();
  ASSERT_EQ(selectedLine(), "(none)");
  PressKey(WXK_UP);
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{2});
  EXPECT_EQ(selectedLine(), "(none)");
  PressKey(WXK_DOWN);
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{3});
  EXPECT_EQ(selectedLine(), SegmentLine(*list->GetTransaction(), "N2") + " @3");
  EXPECT_EQ(wxWindow::FindFocus(), list);
  EXPECT_EQ(Saved(child), order);
}

// Four orders with the same fault list the same segment and message under each; the pane keeps
// such a text once for all its lines. Each line still reads as its own and leads to its own
// order: a double click on the third order's message selects that order and its N2, a click on
// the fourth order's segment line the fourth, and the file saves as it was read.
TEST_F(EditingInputTest, LinesOfOrdersWithTheSameFaultEachLeadToTheirOwnOrder) {
  const std::string header = "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
                             "*261213*1030*U*00401*000000101*0*T*>~\nGS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n";
  std::string bytes = header;
  for (int i = 1; i <= 4; ++i) {
    const std::string control = "000" + std::to_string(i);
    bytes += "ST*850*" + control + "~\nBEG*00*SA*PO-447" + std::to_string(i) +
             "**20261213~\nN1*ST*ACME CORP*92*1234~\nN2**SECOND~\nPO1*1*10*EA*9.95**VP*ITEM1~\nCTT*1~\nSE*7*" +
             control + "~\n";
  }
  bytes += "GE*4*101~\nIEA*1*000000101~\n";
  CChildFrame* child = OpenFile("orders.x12", bytes);
  ASSERT_NE(child, nullptr);
  CEDIParseErrors* pane = ShownErrorsPane();
  const CErrorRows& rows = pane->GetRows();
  // The lines under each order: its header, the segment, the message; the same texts each time.
  std::vector<int> orderLines;
  for (int i = 0; i < rows.Size(); ++i)
    if (rows.Text(i).rfind("At message 850", 0) == 0) orderLines.push_back(i);
  ASSERT_EQ(orderLines.size(), 4u) << pane->GetClipboardText();
  const std::string message(rows.Text(orderLines[0] + 2));
  ASSERT_NE(message.find("Mandatory element missing"), std::string::npos) << pane->GetClipboardText();
  for (int order = 0; order < 4; ++order) {
    const int line = orderLines[order];
    EXPECT_EQ(rows.Text(line), "At message 850 Ctrl=000" + std::to_string(order + 1));
    EXPECT_EQ(rows.Text(line + 1), SegmentLine(*child->GetDocument()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction(), "N2"));
    EXPECT_EQ(rows.Text(line + 2), message);
    EXPECT_EQ(rows.Parent(line + 1), line);
    EXPECT_EQ(rows.Parent(line + 2), line);
  }
  const std::size_t listed = pane->GetClipboardText().size();
  EXPECT_LT(rows.TextBytes() + 3 * (message.size() + 13), listed);

  wxVListBox* lines = pane->GetList();
  const auto clickLine = [&](int line, bool twice) {
    lines->ScrollToRow(static_cast<size_t>(line));
    Pump();
    const wxRect rect = lines->GetItemRect(static_cast<size_t>(line));
    ASSERT_FALSE(rect.IsEmpty());
    ClickAt(lines, rect.GetPosition() + wxPoint(40, rect.height / 2), twice);
  };
  GroupOfOrders orders = Orders(child);
  clickLine(orderLines[2] + 2, true);
  ASSERT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction() == orders[2]; }));
  EXPECT_EQ(child->GetTreeView()->GetSelectedObject(), orders[2]);
  EXPECT_EQ(List(child)->GetSelectedRows(), std::vector<int>{3});
  EXPECT_EQ(pane->GetItemText(pane->GetSelection()), message);
  ShotNow("errors-pane-shared-texts");

  clickLine(orderLines[3] + 1, false);
  ASSERT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction() == orders[3]; }));
  EXPECT_EQ(List(child)->GetSelectedRows(), std::vector<int>{3});
  EXPECT_EQ(pane->GetItemText(pane->GetSelection()), SegmentLine(*orders[3], "N2"));
  EXPECT_EQ(Saved(child), bytes);
}

// Forty faulty orders in two groups: the pane keeps their lines as parts made again from the
// model when drawn. A click on a line goes to its order, the Down key to the next line's
// order, the context menu's "Copy to Clipboard" copies every line as listed, and the close
// button hides the pane; the file saves as it was read.
TEST_F(EditingInputTest, ThePaneOfManyFaultyOrdersGoesCopiesAndClosesAsUsersWorkIt) {
  const std::string header = "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
                             "*261213*1030*U*00401*000000101*0*T*>~\n";
  std::string bytes = header;
  std::vector<std::string> controls;
  for (int group = 1; group <= 2; ++group) {
    bytes += "GS*PO*SENDER*RECEIVER*20261213*1030*" + std::to_string(group) + "*X*004010~\n";
    for (int i = 1; i <= 20; ++i) {
      const std::string control = std::to_string(1000 + group * 100 + i);
      controls.push_back(control);
      // Every order lacks the N2's name; every fifth has a second bad segment.
      bytes += "ST*850*" + control + "~\nBEG*00*SA*PO-" + control + "**20261213~\nN1*ST*ACME CORP*92*1234~\nN2**SECOND~\n" +
               (i % 5 == 0 ? "PO1*1*10*E*9.95**VP*ITEM1~\n" : "PO1*1*10*EA*9.95**VP*ITEM1~\n") + "CTT*1~\nSE*7*" + control + "~\n";
    }
    bytes += "GE*20*" + std::to_string(group) + "~\n";
  }
  bytes += "IEA*2*000000101~\n";
  CChildFrame* child = OpenFile("orders.x12", bytes);
  ASSERT_NE(child, nullptr);
  CEDIParseErrors* pane = ShownErrorsPane();
  const CErrorRows& rows = pane->GetRows();
  // The lines are kept as parts: a few bytes, no texts.
  EXPECT_EQ(rows.TextBytes(), 0u);
  EXPECT_LT(rows.RowBytes() + rows.PartBytes(), 24u * 10);
  std::vector<int> orderLines;
  for (int i = 0; i < rows.Size(); ++i)
    if (rows.Text(i).rfind("At message 850", 0) == 0) orderLines.push_back(i);
  ASSERT_EQ(orderLines.size(), 40u) << pane->GetClipboardText();
  std::vector<CEDITxn*> orders;
  for (CEDIGrp* g = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup(); g; g = g->GetNext())
    for (CEDITxn* t = g->GetFirstTransaction(); t; t = t->GetNext()) orders.push_back(t);
  ASSERT_EQ(orders.size(), 40u);
  for (int order = 0; order < 40; ++order)
    EXPECT_EQ(rows.Text(orderLines[order]), "At message 850 Ctrl=" + controls[order]);

  wxVListBox* lines = pane->GetList();
  const auto lineRect = [&](int line) {
    lines->ScrollToRow(static_cast<size_t>(std::max(0, line - 3)));
    Pump();
    return lines->GetItemRect(static_cast<size_t>(line));
  };
  // A click on the 30th order's message (the second group, in a part with others).
  const int message = orderLines[29] + 2;
  const wxRect rect = lineRect(message);
  ASSERT_FALSE(rect.IsEmpty());
  ClickAt(lines, rect.GetPosition() + wxPoint(60, rect.height / 2));
  ASSERT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction() == orders[29]; }));
  EXPECT_EQ(child->GetTreeView()->GetSelectedObject(), orders[29]);
  EXPECT_EQ(List(child)->GetSelectedRows(), std::vector<int>{3});
  EXPECT_EQ(pane->GetItemText(pane->GetSelection()), rows.Text(message));
  ShotNow("errors-pane-many-orders");

  // The keys: Down in the pane goes to the next line, the same order's second bad segment (every
  // fifth order has one), and three lines further down to the 31st order.
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == lines; }));
  PressKey(WXK_DOWN);
  EXPECT_EQ(pane->GetItemText(pane->GetSelection()), SegmentLine(*orders[29], "PO1"));
  ASSERT_TRUE(WaitFor([&] { return List(child)->GetSelectedRows() == std::vector<int>{4}; }));
  EXPECT_EQ(List(child)->GetTransaction(), orders[29]);
  // Past the PO1's two findings (its unit "E" is too short and no code of the list).
  EXPECT_EQ(rows.Text(message + 3), "Invalid code 'E'");
  PressKey(WXK_DOWN);
  PressKey(WXK_DOWN);
  PressKey(WXK_DOWN);
  ASSERT_TRUE(WaitFor([&] { return List(child) && List(child)->GetTransaction() == orders[30]; }));
  EXPECT_EQ(pane->GetItemText(pane->GetSelection()), "At message 850 Ctrl=" + controls[30]);
  EXPECT_EQ(child->GetTreeView()->GetSelectedObject(), orders[30]);

  // The context menu, opened with the right button: its second item copies the lines.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  PickFromNextPopup pick({WXK_DOWN, WXK_DOWN, WXK_RETURN});
  wxUIActionSimulator sim;
  sim.MouseMove(lines->ClientToScreen(wxPoint(60, lines->GetClientSize().y / 2)));
  Pump();
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(pick.Wait());
  std::string copied;
  ASSERT_TRUE(WaitFor([&] {
    if (wxTheClipboard->Open()) {
      wxTextDataObject text;
      if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text))
        copied = text.GetText().ToStdString();
      wxTheClipboard->Close();
    }
    return !copied.empty();
  }, 300));
  // As the whole report lists them, every line of every order.
  CErrorRows whole(DictionariesOf(child->GetDocument()));
  struct Lines : IErrorReportSink {
    explicit Lines(CErrorRows& to) : rows(to) {}
    void AddLine(const ErrorLine& line) override { rows.AddLine(line); }
    CErrorRows& rows;
  } plain(whole);
  CErrorReport(plain, DictionariesOf(child->GetDocument()), false).Build(child->GetDocument()->GetFile());
  EXPECT_EQ(copied, whole.ClipboardText());
  EXPECT_EQ(copied, pane->GetClipboardText());
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), rows.Size());

  // The close button hides the pane.
  wxWindow* close = pane->FindWindow(ID_ERRORS_CLOSE);
  ASSERT_NE(close, nullptr);
  ClickAt(close, wxPoint(8, 7));
  ASSERT_TRUE(WaitFor([&] { return !frame_->GetAuiManager().GetPane(pane).IsShown(); }));
  EXPECT_EQ(Saved(child), bytes);
}

// The tip of a value does not come up over the segment editor a double click opened, and a row
// deleted under the pointer takes its tip along.
TEST_F(EditingInputTest, ValueTipGoesForTheEditorAndADelete) {
  CChildFrame* child = OpenAtTransaction("order.x12", kX12Order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  ASSERT_EQ(list->GetRows().GetCellText(2, 1), "N1*ST*ACME CORP*92*1234");
  const wxPoint at = ValuePoint(list, 2, 6);
  auto tipShown = [&] { return !list->GetToolTip().GetDrawnRect().IsEmpty(); };
  MoveTo(list, at);
  MoveTo(list, at + wxPoint(1, 0));
  ASSERT_TRUE(WaitFor(tipShown, 100));

  // A double click a moment after the pointer moved on (the tip for the new place is on its
  // way): while the editor is open no tip is drawn.
  std::vector<bool> shownWhileEditing;
  ASSERT_TRUE(RunScript(Steps({
      ClickAtStep(list, at + wxPoint(3, 0), true),
      {Until([] { return ShownDialog<CSegmentEdit>() != nullptr; }), Pause(8),
       Do([&] { shownWhileEditing.push_back(tipShown()); }), Pause(8),
       Do([&] { shownWhileEditing.push_back(tipShown()); })},
      ClickOn(EditorButton(wxID_CANCEL)),
      {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
  })));
  EXPECT_EQ(shownWhileEditing, (std::vector<bool>{false, false}));
  EXPECT_EQ(Saved(child), kX12Order);

  // Del with the tip on screen: the row and its tip go, and no tip comes back while the
  // pointer rests.
  ClickAt(list, at);
  MoveTo(list, ValuePoint(list, 2, 3));  // onto N101: its tip
  ASSERT_TRUE(WaitFor(tipShown, 100));
  PressKey(WXK_DELETE);
  EXPECT_EQ(list->GetTransaction()->GetSegmentCount(), 5);
  EXPECT_FALSE(tipShown());
  Settle(40);
  EXPECT_FALSE(tipShown());
  EXPECT_EQ(Saved(child),
            Replaced(Replaced(kX12Order, "N1*ST*ACME CORP*92*1234~\n", ""), "SE*6*0001~", "SE*5*0001~"));
}

// ---- the value under the pointer after an edit ----------------------------------------------------

// The characters of a row's Data text drawn on the hot value's colour, as the screen shows them:
// each character's column (within the row) is looked at for a pixel of that colour.
std::vector<int> HighlightedChars(CEDIListView* list, int row, const std::string& shotName) {
  std::vector<int> chars;
  for (int i = 0; i < 25; ++i) {
    Pump(1);
    wxMilliSleep(20);
  }
  const std::string shot = (fs::temp_directory_path() / ("tarnix-hot-" + std::to_string(getpid()) + ".png")).string();
  if (system(("import -window root '" + shot + "'").c_str()) != 0) {
    ADD_FAILURE() << "no picture of the screen";
    return chars;
  }
  ShotNow(shotName);
  wxImage::AddHandler(new wxPNGHandler);
  const wxImage screen(shot, wxBITMAP_TYPE_PNG);
  fs::remove(shot);
  if (!screen.IsOk()) {
    ADD_FAILURE() << "the picture of the screen does not load";
    return chars;
  }
  const wxColour hot = list->GetHighlightBackground();
  const int top = row * list->GetRowHeight(), bottom = top + list->GetRowHeight();
  std::vector<bool> seen(list->GetRows().GetCellText(row, 1).size(), false);
  for (int x = list->GetColumnWidth(0); x < list->GetClientSize().x; ++x) {
    bool right = false;
    const int index = list->CharIndexFromPoint(wxPoint(x, top + 1), row, &right);
    if (index < 0 || static_cast<std::size_t>(index) >= seen.size()) continue;
    for (int y = top; y < bottom; ++y) {
      const wxPoint p = list->ClientToScreen(wxPoint(x, y));
      if (p.x < 0 || p.y < 0 || p.x >= screen.GetWidth() || p.y >= screen.GetHeight()) continue;
      if (screen.GetRed(p.x, p.y) == hot.Red() && screen.GetGreen(p.x, p.y) == hot.Green() &&
          screen.GetBlue(p.x, p.y) == hot.Blue())
        seen[static_cast<std::size_t>(index)] = true;
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i]) chars.push_back(static_cast<int>(i));
  return chars;
}

std::vector<int> CharsFrom(int start, int length) {
  std::vector<int> chars;
  for (int i = start; i < start + length; ++i) chars.push_back(i);
  return chars;
}

// A value typed shorter in the segment editor: the highlight of the value under the pointer has
// the width of the new value, where the pointer rests after the editor closed and once it moves
// over the row again; nothing after the value is drawn as highlighted.
TEST_F(EditingInputTest, HoverHighlightTakesTheWidthOfAValueTypedShorter) {
  CChildFrame* child = OpenAtTransaction("order.x12", kX12Order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  ASSERT_EQ(list->GetRows().GetCellText(2, 1), "N1*ST*ACME CORP*92*1234");
  ASSERT_NE(list->GetHighlightBackground(), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  const wxPoint over = ValuePoint(list, 2, 7);
  MoveTo(list, over);
  MoveTo(list, over + wxPoint(1, 0));
  ASSERT_TRUE(WaitFor([&] { return list->GetHotRow() == 2; }));
  EXPECT_EQ(list->GetHotLength(), 9);  // ACME CORP
  EXPECT_EQ(HighlightedChars(list, 2, "list-hot-before-edit"), CharsFrom(6, 9));

  const Typed typed = EditByTyping(list, 2, "ACME CORP", "APEX");
  EXPECT_EQ(typed.shown, "ACME CORP");
  EXPECT_EQ(typed.refused, "");
  ASSERT_EQ(list->GetRows().GetCellText(2, 1), "N1*ST*APEX*92*1234");
  EXPECT_EQ(Saved(child), Replaced(kX12Order, "ACME CORP", "APEX"));
  // The pointer rests on the row where the double click was.
  Settle(10);
  const std::vector<int> resting = HighlightedChars(list, 2, "list-hot-after-edit");
  for (int c : resting) EXPECT_TRUE(c >= 6 && c < 10) << "character " << c << " highlighted";
  if (list->GetHotRow() == 2) {
    EXPECT_EQ(list->GetHotStart(), 6);
    EXPECT_EQ(list->GetHotLength(), 4);
  }

  // Over the row again: the new value, and only it.
  const wxPoint again = ValuePoint(list, 2, 8);
  MoveTo(list, again);
  MoveTo(list, again + wxPoint(1, 0));
  ASSERT_TRUE(WaitFor([&] { return list->GetHotRow() == 2; }));
  EXPECT_EQ(list->GetHotStart(), 6);
  EXPECT_EQ(list->GetHotLength(), 4);
  EXPECT_EQ(HighlightedChars(list, 2, "list-hot-moved"), CharsFrom(6, 4));
  EXPECT_EQ(Saved(child), Replaced(kX12Order, "ACME CORP", "APEX"));
}

// ---- the editor's tabs show where the findings are ------------------------------------------------

// The segment editor a double click opens marks the tab of each element with a finding with the
// error icon, and only those; a clean segment has no marked tab.
TEST_F(EditingInputTest, EditorTabsOfElementsWithFindingsCarryTheErrorIcon) {
  const std::string order = OrderWithNameLacking();
  CChildFrame* child = OpenAtTransaction("order.x12", order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  struct Case {
    int row;
    std::vector<int> images;  // per tab
  } cases[] = {{3, {0, -1}}, {2, {-1, -1, -1, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(list->GetRows().GetCellText(c.row, 1));
    std::vector<int> images;
    const wxPoint beside(list->GetClientSize().x - 10, c.row * list->GetRowHeight() + list->GetRowHeight() / 2);
    // (A loaded machine gets half a minute for the editor to come.)
    InputScript script(Steps({
        ClickAtStep(list, beside, true),
        {Until([] { return ShownDialog<CSegmentEdit>() && ShownDialog<CSegmentEdit>()->IsShownOnScreen(); }),
         Pause(6), Do([&] {
           wxNotebook* tabs = ShownDialog<CSegmentEdit>()->GetTabs();
           for (size_t i = 0; i < tabs->GetPageCount(); ++i) images.push_back(tabs->GetPageImage(i));
           if (c.row == 3) ShotNow("segment-editor-error-tab");
         })},
        ClickOn(EditorButton(wxID_CANCEL)),
        {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    }));
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
    EXPECT_EQ(images, c.images);
  }
  EXPECT_EQ(Saved(child), order);
}

// ---- the editor in the chosen theme ----------------------------------------------------------------

// With "Office 2010 Black" chosen, the segment editor's buttons are drawn in the theme's colours
// and its code list is the program's own drop-down; Escape cancels the editor, OK clicked keeps
// the value typed.
TEST_F(EditingInputTest, EditorControlsTakeTheChosenTheme) {
  AddThemes(GetAppGlobals());
  ApplyTheme(29767);  // Office 2010 Black
  CChildFrame* child = OpenAtTransaction("order.x12", kX12Order);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  auto editor = [] { return ShownDialog<CSegmentEdit>(); };
  const auto okButton = EditorButton(wxID_OK);
  auto nameEdit = [&]() -> wxWindow* {
    return editor() ? editor()->GetValueControl(editor()->GetModel().RowsOfElement(1).front(), 0) : nullptr;
  };
  const wxPoint name = ValuePoint(list, 2, 8);  // N102
  struct Seen {
    bool ownButtons = false, ownDropDown = false;
    wxColour fill, drawn, plainFill;
  } seen;
  ASSERT_TRUE(RunScript(Steps({
      ClickAtStep(list, name, true),
      {Until([&] { return nameEdit() && nameEdit()->IsShownOnScreen(); }), Pause(6), Do([&] {
         CSegmentEdit* e = editor();
         seen.ownButtons = dynamic_cast<COurButton*>(e->FindWindow(wxID_OK)) &&
                           dynamic_cast<COurButton*>(e->FindWindow(wxID_CANCEL)) &&
                           dynamic_cast<COurButton*>(e->FindWindow(CSegmentEdit::kIdQuickEntry));
         seen.ownDropDown = dynamic_cast<COurDropDown*>(e->GetValueControl(e->GetModel().RowsOfElement(0).front(), 0));
         auto* ok = static_cast<COurButton*>(e->FindWindow(wxID_OK));
         wxColour text, border;
         ok->GetStateColours(&text, &border, &seen.fill);
         const wxPoint at = ok->GetScreenRect().GetTopLeft() + wxPoint(4, 4);
         const std::string shot = "/tmp/tarnix-theme-" + std::to_string(getpid()) + ".png";
         if (system(("import -window root '" + shot + "'").c_str()) == 0) {
           wxImage::AddHandler(new wxPNGHandler);
           wxImage screen(shot, wxBITMAP_TYPE_PNG);
           if (screen.IsOk())
             seen.drawn = wxColour(screen.GetRed(at.x, at.y), screen.GetGreen(at.x, at.y), screen.GetBlue(at.x, at.y));
           std::filesystem::remove(shot);
         }
         ShotNow("segment-editor-office-2010-black");
         const CThemePalette* palette = GetActiveThemePalette();
         SetActiveThemePalette(nullptr);
         ok->GetStateColours(&text, &border, &seen.plainFill);
         SetActiveThemePalette(palette);
       })},
      ClickOn(nameEdit), KeyPress('A', wxMOD_CONTROL), Typing("NOT KEPT"), KeyPress(WXK_ESCAPE),
      {Until([&] { return editor() == nullptr; })},
  })));
  EXPECT_TRUE(seen.ownButtons);
  EXPECT_TRUE(seen.ownDropDown);
  EXPECT_EQ(seen.drawn, seen.fill);
  EXPECT_NE(seen.fill, seen.plainFill);
  EXPECT_EQ(Saved(child), kX12Order);

  ASSERT_TRUE(RunScript(Steps({
      ClickAtStep(list, name, true), ClickOn(nameEdit), KeyPress('A', wxMOD_CONTROL), Typing("APEX"),
      ClickOn(okButton), {Until([&] { return editor() == nullptr; })},
  })));
  EXPECT_EQ(Saved(child), Replaced(kX12Order, "ACME CORP", "APEX"));
  SetActiveThemePalette(nullptr);
}

// ---- repeats in the segment editor ---------------------------------------------------------------

// PID-3 holds three repeats: a double click on the second opens the editor on it with its value
// shown, the repeat chooser (readable) goes to the third, and a value typed there replaces that
// repeat alone.
TEST_F(EditingInputTest, EditorShowsEveryRepeatAndTypingChangesThatOneOnly) {
  CChildFrame* child = OpenAtTransaction("admissions.hl7", kHl7Admissions);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  ASSERT_EQ(list->GetRows().GetCellText(2, 1).substr(0, 4), "PID|");
  const std::size_t at = list->GetRows().GetCellText(2, 1).find("67890");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> seen;
  auto idEdit = []() -> wxTextCtrl* {
    CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
    if (!editor) return nullptr;
    const std::vector<int> rows = editor->GetModel().RowsOfElement(2);
    return rows.empty() ? nullptr : dynamic_cast<wxTextCtrl*>(editor->GetValueControl(rows.front(), 0));
  };
  auto repeats = []() -> wxChoice* {
    CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
    if (!editor) return nullptr;
    const std::vector<int> rows = editor->GetModel().RowsOfElement(2);
    return rows.empty() ? nullptr : editor->GetRepeatChoice(rows.front(), 0);
  };
  auto note = [&] {
    wxChoice* choice = repeats();
    seen.push_back(idEdit() ? idEdit()->GetValue().ToStdString() : "(none)");
    seen.push_back(choice ? choice->GetStringSelection().ToStdString() : "(none)");
    if (choice) {
      EXPECT_GE(choice->GetSize().x, choice->GetBestSize().x) << "the repeat shows cut";
    }
  };
  ASSERT_TRUE(RunScript(Steps({
      ClickAtStep(list, ValuePoint(list, 2, static_cast<int>(at) + 1), true),
      {Until([&] { return idEdit() && idEdit()->IsShownOnScreen(); }), Pause(4), Do(note)},
      ClickOn(repeats),
      KeyPress(WXK_DOWN),
      KeyPress(WXK_RETURN),
      {Pause(6), Do(note)},
      ClickOn([&] { return idEdit(); }),
      KeyPress('A', wxMOD_CONTROL),
      Typing("55556"),
      ClickOn(EditorButton(wxID_OK)),
      {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
  })));
  EXPECT_EQ(seen, (std::vector<std::string>{"67890", "Repeat 2", "55555", "Repeat 3"}));
  EXPECT_EQ(Saved(child), Replaced(kHl7Admissions, "~55555^^^LAB^LR", "~55556^^^LAB^LR"));
}

// ---- a drag in the tree ------------------------------------------------------------------------

const char kX12TwoOrders[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261213*1030*U*00401*000000101*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO-1**20261213~\n"
    "SE*3*0001~\n"
    "ST*850*0002~\n"
    "BEG*00*SA*PO-2**20261213~\n"
    "SE*3*0002~\n"
    "GE*2*101~\n"
    "IEA*1*000000101~\n";

// A transaction's item dragged onto the first transaction's item with the left button: a plain
// drag moves it before that transaction, a drag with Ctrl or Shift held copies it there (the
// dragged one stays).
TEST_F(EditingInputTest, DragInTheTreeMovesAndWithCtrlOrShiftCopies) {
  const std::string first = "ST*850*0001~\nBEG*00*SA*PO-1**20261213~\nSE*3*0001~\n";
  const std::string second = "ST*850*0002~\nBEG*00*SA*PO-2**20261213~\nSE*3*0002~\n";
  const struct {
    const char* modifier;  // xdotool's name of the key held, or none
    std::string txns;      // the group's transactions as saved
  } cases[] = {
      {"", second + first},
      {"ctrl", second + first + second},
      {"shift", second + first + second},
  };
  for (const auto& c : cases) {
    CChildFrame* child = OpenAtTransaction(std::string("orders-") + c.modifier + ".edi", kX12TwoOrders);
    ASSERT_NE(child, nullptr) << c.modifier;
    CEDITreeView* tree = child->GetTreeView();
    CEDIGrp* group = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
    const wxTreeItemId from = tree->FindObjectItem(group->GetLastTransaction());
    const wxTreeItemId onto = tree->FindObjectItem(group->GetFirstTransaction());
    wxRect a, b;
    ASSERT_TRUE(tree->GetBoundingRect(from, a, true));
    ASSERT_TRUE(tree->GetBoundingRect(onto, b, true));
    // The user marks the transaction first, then drags it.
    ClickAt(tree, a.GetPosition() + wxPoint(6, a.height / 2));
    ASSERT_TRUE(WaitFor([&] { return tree->IsSelected(from) && !tree->IsSelected(onto); })) << c.modifier;
    std::atomic<int> begun{0};
    tree->Bind(wxEVT_TREE_BEGIN_DRAG, [&begun](wxTreeEvent& e) {
      ++begun;
      e.Skip();
    });
    ASSERT_EQ(DragThroughDisplay(tree->ClientToScreen(a.GetPosition() + wxPoint(6, a.height / 2)),
                                 tree->ClientToScreen(b.GetPosition() + wxPoint(6, b.height / 2)), c.modifier, begun,
                                 [&] { return tree->DropHighlight() == onto; }),
              "")
        << c.modifier;
    EXPECT_EQ(begun.load(), 1) << c.modifier;
    const std::string head = std::string(kX12TwoOrders).substr(0, std::string(kX12TwoOrders).find("ST*"));
    const std::string tail = "GE*" + std::to_string(std::count(c.txns.begin(), c.txns.end(), '~') / 3) +
                             "*101~\nIEA*1*000000101~\n";
    EXPECT_TRUE(child->GetDocument()->IsModified()) << c.modifier;
    EXPECT_EQ(Saved(child), head + c.txns + tail) << c.modifier;
  }
}

// A press with Ctrl or Shift on a marked item waits for a drag; without one it is the click it
// always was: Ctrl+click unmarks a marked item and marks it again, Shift+click marks the range.
TEST_F(EditingInputTest, CtrlAndShiftClicksWithoutADragStillMark) {
  CChildFrame* child = OpenAtTransaction("orders.edi", kX12TwoOrders);
  ASSERT_NE(child, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CEDIGrp* group = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
  const wxTreeItemId first = tree->FindObjectItem(group->GetFirstTransaction());
  const wxTreeItemId second = tree->FindObjectItem(group->GetLastTransaction());
  auto clickWith = [&](const wxTreeItemId& item, int key) {
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    wxMilliSleep(600);  // far enough apart not to make a double click
    MoveTo(tree, rect.GetPosition() + wxPoint(6, rect.height / 2));
    wxUIActionSimulator sim;
    sim.KeyDown(key);
    sim.MouseClick();
    sim.KeyUp(key);
    Settle();
  };
  ASSERT_TRUE(tree->IsSelected(first));
  clickWith(second, WXK_CONTROL);
  EXPECT_TRUE(WaitFor([&] { return tree->IsSelected(first) && tree->IsSelected(second); }));
  clickWith(second, WXK_CONTROL);
  EXPECT_TRUE(WaitFor([&] { return tree->IsSelected(first) && !tree->IsSelected(second); }));
  clickWith(first, WXK_CONTROL);
  EXPECT_TRUE(WaitFor([&] { return !tree->IsSelected(first) && !tree->IsSelected(second); }));
  wxMilliSleep(600);
  ClickAt(tree, [&] {
    wxRect rect;
    tree->GetBoundingRect(first, rect, true);
    return rect.GetPosition() + wxPoint(6, rect.height / 2);
  }());
  clickWith(second, WXK_SHIFT);
  EXPECT_TRUE(WaitFor([&] { return tree->IsSelected(first) && tree->IsSelected(second); }));
  EXPECT_FALSE(child->GetDocument()->IsModified());
  EXPECT_EQ(Saved(child), kX12TwoOrders);
}

// ---- a guide's segment is titled by its usage --------------------------------------------------

// With the dictionaries the program ships, the 837 guide names each usage of NM1 by its loop: a
// double-click on the NM1 of loop 1000B opens the segment editor titled "NM1 - Receiver Name",
// and on the NM1 of 1000A "NM1 - Submitter Name".
class GuideTitlesInputTest : public EditingInputTest {
 protected:
  void SetUp() override {
    EditingInputTest::SetUp();
    UseShippedDictionaries();
  }
};

TEST_F(GuideTitlesInputTest, TheSegmentEditorIsTitledByTheLoopOfTheSegment) {
  std::ifstream in(std::string(TARNIX_SOURCE_DIR) + "/render/tests/data/837p-loops.edi", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ASSERT_FALSE(bytes.str().empty());
  CChildFrame* child = OpenAtTransaction("claims.edi", bytes.str());
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  ASSERT_NE(list, nullptr);
  const struct {
    const char* value;  // a value of the segment's row
    const char* title;
  } cases[] = {
      {"CLEARING HOUSE", "NM1 - Receiver Name"},
      {"BILLING SERVICE", "NM1 - Submitter Name"},
      {"12 ELM STREET", "N3 - Subscriber Address"},
  };
  for (const auto& c : cases) {
    int row = -1;
    for (int r = 0; r < list->GetRows().GetRowCount() && row < 0; ++r)
      if (list->GetRows().GetCellText(r, 1).find(c.value) != std::string::npos) row = r;
    ASSERT_GE(row, 0) << c.value;
    ASSERT_LT((row + 1) * list->GetRowHeight(), list->GetClientSize().y) << c.value << ": the row is not in sight";
    const std::size_t at = list->GetRows().GetCellText(row, 1).find(c.value);
    std::string title;
    const bool ran = RunScript(Steps({
        ClickAtStep(list, ValuePoint(list, row, static_cast<int>(at) + 1), true),
        {Until([] { return ShownDialog<CSegmentEdit>() != nullptr; }), Do([&title] {
           title = ShownDialog<CSegmentEdit>()->GetTitle().ToStdString();
           ClickNow(ShownDialog<CSegmentEdit>()->FindWindow(wxID_CANCEL));
         }),
         Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    }));
    EXPECT_TRUE(ran) << c.value;
    EXPECT_EQ(title, c.title) << c.value;
  }
  // Nothing was changed: the file saves as it was read.
  EXPECT_EQ(Saved(child), bytes.str());
}

// ---- repeats of an X12 5010 composite -----------------------------------------------------------

// The claims' guides come with the dictionaries the program ships.
class ShippedDictionariesInputTest : public GuideTitlesInputTest {};

// An X12 5010 claim whose DMG05 (a composite) holds two repeats, ISA11 "^" separating them.
std::string ClaimWithRepeatedDemographics() {
  std::ifstream in(std::string(TARNIX_SOURCE_DIR) + "/render/tests/data/837p-loops.edi", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Replaced(bytes.str(), "DMG*D8*19700101*M~", "DMG*D8*19700101*M**:RET:2135-2^:RET:2186-5~");
}

int RowStarting(CEDIListView* list, const std::string& start) {
  for (int r = 0; r < list->GetRows().GetRowCount(); ++r)
    if (list->GetRows().GetCellText(r, 1).rfind(start, 0) == 0) return r;
  std::string rows;
  for (int r = 0; r < list->GetRows().GetRowCount(); ++r) rows += list->GetRows().GetCellText(r, 1) + "\n";
  ADD_FAILURE() << "no row " << start << " among\n" << rows;
  return 0;
}

// Typing another value of a segment whose composite repeats leaves every repeat as it was.
TEST_F(ShippedDictionariesInputTest, EditingASegmentKeepsTheRepeatsOfItsComposite) {
  const std::string claim = ClaimWithRepeatedDemographics();
  CChildFrame* child = OpenAtTransaction("claim.edi", claim);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  const Typed typed = EditByTyping(list, RowStarting(list, "DMG*"), "19700101", "19800202");
  EXPECT_EQ(typed.refused, "");
  EXPECT_EQ(typed.shown, "19700101");
  EXPECT_EQ(Saved(child), Replaced(claim, "DMG*D8*19700101*", "DMG*D8*19800202*"));
}

// DMG05 repeats as its standard says (up to ten): a double click on its first repeat's race code
// opens the editor there, the repeat chooser goes to the second, and the value typed replaces
// that repeat's code alone.
TEST_F(ShippedDictionariesInputTest, TheRepeatsOfACompositeAreChosenAndTyped) {
  const std::string claim = ClaimWithRepeatedDemographics();
  CChildFrame* child = OpenAtTransaction("claim.edi", claim);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  const int row = RowStarting(list, "DMG*");
  const std::size_t at = list->GetRows().GetCellText(row, 1).find("2135-2");
  ASSERT_NE(at, std::string::npos);
  auto codeRow = []() -> int {
    CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
    if (!editor) return -1;
    const std::vector<int> rows = editor->GetModel().RowsOfElement(4);
    return rows.size() == 3 ? rows[2] : -1;
  };
  auto codeEdit = [codeRow]() -> wxTextCtrl* {
    const int r = codeRow();
    return r < 0 ? nullptr : dynamic_cast<wxTextCtrl*>(ShownDialog<CSegmentEdit>()->GetValueControl(r, 0));
  };
  auto repeats = [codeRow]() -> wxChoice* {
    const int r = codeRow();
    return r < 0 ? nullptr : ShownDialog<CSegmentEdit>()->GetRepeatChoice(r, 0);
  };
  std::vector<std::string> seen;
  auto note = [&] {
    seen.push_back(codeEdit() ? codeEdit()->GetValue().ToStdString() : "(none)");
    seen.push_back(repeats() ? repeats()->GetStringSelection().ToStdString() : "(none)");
  };
  ASSERT_TRUE(RunScript(Steps({
      ClickAtStep(list, ValuePoint(list, row, static_cast<int>(at) + 1), true),
      {Until([&] { return codeEdit() && codeEdit()->IsShownOnScreen(); }), Pause(4), Do(note)},
      ClickOn(repeats), KeyPress(WXK_DOWN), KeyPress(WXK_RETURN), {Pause(6), Do(note)},
      ClickOn([&] { return codeEdit(); }), KeyPress('A', wxMOD_CONTROL), Typing("2131-1"),
      ClickOn([] { return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(wxID_OK) : nullptr; }),
      {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
  })));
  EXPECT_EQ(seen, (std::vector<std::string>{"2135-2", "Repeat 1", "2186-5", "Repeat 2"}));
  EXPECT_EQ(Saved(child), Replaced(claim, "^:RET:2186-5~", "^:RET:2131-1~"));
}

// ---- real files: an edit changes the value typed and no other byte --------------------------------

// Files as partners send them (a byte-order mark, a line break as terminator, indented segments,
// blanks after terminators, stale trailer counts, released release characters, field repeats): a
// value typed in the segment editor changes that value alone in the saved file; Ctrl+Z brings back
// the file as an unchanged save writes it, Ctrl+Y the edit. An unchanged save keeps every byte
// except what the writer puts in its own form (blanks between segments, trailer counts).
TEST_F(ShippedDictionariesInputTest, RealFilesKeepEveryByteNotTyped) {
  const fs::path dir = samples::Dir();
  ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder " << dir;
  const struct {
    const char* file;
    bool asRead;        // an unchanged save writes the file's own bytes
    const char* row;    // the start of the row edited
    const char* value;  // the value double-clicked
    const char* shown;  // as the editor shows it
    const char* typed;
    const char* before;
    const char* after;
  } cases[] = {
      {"x12/edifabric__Hipaa_837P_00401.txt", true, "NM1*41", "LINE MEDICAL", "LINE MEDICAL ASSOCIATES",
       "LINE MEDICAL GROUP", "NM1*41*2*LINE MEDICAL ASSOCIATES*", "NM1*41*2*LINE MEDICAL GROUP*"},
      {"x12/pyx12__example834_5010.txt", false, "BGN*", "88880070301", "88880070301  00", "88880070302",
       "BGN*00*88880070301  00*", "BGN*00*88880070302*"},
      {"x12/edinet__204-MGCTLYST-SAMPLE.EDI", false, "N1*BT", "Catalyst", "c/o Catalyst Paper Corporation",
       "c/o Catalyst Pulp Corp", "N1*BT*c/o Catalyst Paper Corporation*", "N1*BT*c/o Catalyst Pulp Corp*"},
      {"x12/staedi__sample837-original.edi", false, "NM1*41", "SAMPLE INC", "SAMPLE INC", "SAMPLE LLC",
       "NM1*41*2*SAMPLE INC*", "NM1*41*2*SAMPLE LLC*"},
      {"edifact/edifabric__Edifact_INVOIC_D00A_EscapedEscape.txt", true, "FTX+", "Free text",
       "Free text Free ?text Free text", "Odd ?text+", "FTX+AAI??+++Free text Free ??text Free text'",
       "FTX+AAI??+++Odd ??text?+'"},
      {"edifact/edinet__edifact.01.edi", false, "CUX+", "SEK", "SEK", "EUR", "CUX+2:SEK'", "CUX+2:EUR'"},
      {"tradacoms/edinet__tradacoms.order9.edi", true, "DIN=", "RING BEFORE", "RING BEFORE DELIVERY", "RING+CALL",
       "DIN=940328+++RING BEFORE DELIVERY'", "DIN=940328+++RING?+CALL'"},
      {"hl7/hapi__adt_a03.txt", true, "PID|", "5520255", "5520255", "5520256", "PID|||5520255^", "PID|||5520256^"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string original = samples::ReadBytes(dir / c.file);
    ASSERT_FALSE(original.empty());
    CChildFrame* child = OpenAtTransaction(fs::path(c.file).filename().string(), original);
    ASSERT_NE(child, nullptr);
    CEDIListView* list = List(child);
    ASSERT_NE(list, nullptr);
    Shot("sample-" + fs::path(c.file).stem().string());
    const std::string unchanged = Saved(child);
    if (c.asRead) {
      EXPECT_EQ(unchanged, original);
    }
    const std::string edited = Replaced(unchanged, c.before, c.after);
    // (A save that read the file again may have put a new list in place.)
    list = List(child);
    ASSERT_NE(list, nullptr);
    const int row = RowStarting(list, c.row);
    const Typed typed = EditByTyping(list, row, c.value, c.typed);
    EXPECT_EQ(typed.shown, c.shown);
    EXPECT_EQ(typed.refused, "");
    EXPECT_EQ(Saved(child), edited);
    list = List(child);
    ClickValue(list, row, 1);
    PressKey('Z', wxMOD_CONTROL);
    EXPECT_EQ(Saved(child), unchanged);
    list = List(child);
    ClickValue(list, row, 1);
    PressKey('Y', wxMOD_CONTROL);
    EXPECT_EQ(Saved(child), edited);
    CloseUnsaved(child);
  }
}

// Free-form editing of real files that parse cleanly: a value typed into the text (Ctrl+Shift+E to
// begin and to end) reaches the saved file with every other byte as an unchanged save writes it,
// a byte-order mark, a file on one line and HL7's line ends included.
TEST_F(ShippedDictionariesInputTest, FreeFormEditOfRealFilesKeepsTheirBytes) {
  const fs::path dir = samples::Dir();
  ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder " << dir;
  const struct {
    const char* file;
    const char* before;  // typed is put in front of this text
    const char* typed;
  } cases[] = {
      {"x12/pyx12__835_mult_loops.txt", "00GR~", "1"},
      {"edifact/medici__invtax.edi", "Invoice Number'", "Our "},
      {"tradacoms/edinet__tradacoms.order9.edi", "RING BEFORE", "PLEASE "},
      {"hl7/hapi__adt_a03.txt", "Mastoplastica", "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string original = samples::ReadBytes(dir / c.file);
    WriteProfileInt("View", "DefaultView", 2);
    CChildFrame* child = OpenFile(fs::path(c.file).filename().string(), original);
    ASSERT_NE(child, nullptr);
    const std::string unchanged = Saved(child);
    auto* view = dynamic_cast<CTextView*>(child->GetSecondView());
    ASSERT_NE(view, nullptr);
    ClickAt(view, wxPoint(20, 20));
    PressKey('E', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(view->IsFreeFormEditing());
    const int at = view->FindText(0, view->GetLength(), c.before);
    ASSERT_GE(at, 0);
    view->ScrollToColumn(view->GetColumn(at));  // (a long line may reach past the view's width)
    Settle(3);
    ClickAt(view, view->PointFromPosition(at) + wxPoint(1, view->TextHeight(0) / 2));
    ASSERT_EQ(view->GetCurrentPos(), at);
    TypeText(c.typed);
    Shot("free-form-" + fs::path(c.file).stem().string());
    std::vector<std::string> asked;
    {
      Loud loud;
      Answers answers([&](wxDialog* dialog) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) asked.push_back(box->GetMessage().ToStdString());
        return int(wxID_CANCEL);
      });
      PressKey('E', wxMOD_CONTROL | wxMOD_SHIFT);
    }
    EXPECT_TRUE(asked.empty()) << asked.front() << frame_->GetErrorsPane()->GetClipboardText();
    EXPECT_FALSE(view->IsFreeFormEditing());
    EXPECT_EQ(Saved(child), Replaced(unchanged, c.before, std::string(c.typed) + c.before));
    CloseUnsaved(child);
  }
}

// A damaged acknowledgement as a partner sent it: AK101 holds a text that is no code. The code
// typed in the segment editor takes the finding out of the Errors pane, the transaction's image
// in the tree follows at once (no reload), and the saved file changes in that value alone.
TEST_F(ShippedDictionariesInputTest, AFixTypedIntoARealFileIsCheckedAtOnce) {
  const fs::path dir = samples::Dir();
  ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder " << dir;
  const std::string original = samples::ReadBytes(dir / "bad/staedi__invalid997.edi");
  ASSERT_FALSE(original.empty());
  CChildFrame* child = OpenAtTransaction("invalid997.edi", original);
  ASSERT_NE(child, nullptr);
  CEDIListView* list = List(child);
  CEDITreeView* tree = child->GetTreeView();
  CEDITxn* txn = list->GetTransaction();
  auto errorsListed = [&] {
    frame_->GetErrorsPane()->FinishFill();
    return frame_->GetErrorsPane()->GetClipboardText();
  };
  tree->OnViewErrors();
  Pump();
  const std::string before = errorsListed();
  const std::string ak1Line = SegmentLine(*txn, "AK1");
  ASSERT_NE(before.find(ak1Line), std::string::npos) << before;
  const std::string unchanged = Saved(child);
  ASSERT_EQ(unchanged, original);
  Shot("invalid997-before");

  const Typed typed = EditByTyping(list, RowStarting(list, "AK1*"), "HC NOT", "HC");
  EXPECT_EQ(typed.refused, "");  // (AK101 is a code list: its control is a combo box)
  Shot("invalid997-fixed");
  const std::string after = errorsListed();
  EXPECT_EQ(after.find(ak1Line), std::string::npos) << after;
  EXPECT_EQ(tree->GetItemImage(tree->FindObjectItem(txn)), NodeImage(*txn));
  EXPECT_EQ(Saved(child), Replaced(original, "AK1*HC NOT IN CODESET*", "AK1*HC*"));
}

}  // namespace
}  // namespace tarn::ui::test
