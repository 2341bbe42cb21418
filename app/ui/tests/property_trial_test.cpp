// Envelope and batch headers worked through the Properties sheet as an analyst works them:
// the file opened through the Open chooser, the envelope (or batch) clicked in the tree, the
// sheet opened with Alt+Enter, its rows read, one value typed over, OK clicked and Ctrl+S
// pressed. The sheet shows what the header holds (never the defaults a new interchange takes),
// the model takes the typed value, and the saved file differs from the opened one in that
// value alone. GEIS, HL7 file and batch headers, TRADACOMS and private files, built around the
// real samples.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <wx/propgrid/propgrid.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/tests/window_stack.h"
#include "app/ui/window_commands.h"
#include "common/ui/wx_text.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

// ---- the files --------------------------------------------------------------------------------

// A GEIS envelope around an X12 remittance (one line a segment).
std::string Geis() {
  const std::string body = Sample("x12/pyx12__835_mult_loops.txt");
  std::string header = "GESGEIS1.000ZZSENDER         ZZRECEIVER       2612131030000000042";
  header += std::string(14, ' ') + "X\n";
  const long lines = std::count(body.begin(), body.end(), '\n') + 2;
  char trailer[48];
  std::snprintf(trailer, sizeof trailer, "GEE%06ld%9s\n", lines, "000000042");
  return header + body + trailer;
}

// ---- the cases --------------------------------------------------------------------------------

struct Row {
  const char* category;
  const char* caption;
};

struct PropertiesCase {
  const char* name;  // the file's name in the test folder
  std::string bytes;
  bool group;         // the first batch rather than the envelope
  const char* title;  // the sheet's title
  std::map<std::string, std::string> shown;  // "category/caption" -> the value the grid shows
  std::vector<Row> absent;                   // rows the header has no field for
  Row edited;                                // the row typed over (no category: none)
  std::string typed;
  const char* key;    // the property the typed value goes to
  std::string saved;  // the file as Ctrl+S writes it afterwards
};

std::vector<PropertiesCase> Cases() {
  std::vector<PropertiesCase> cases;
  {
    const std::string geis = Geis();
    cases.push_back({"geis.edi", geis, false, "Envelope Properties",
                     {{"Sender/Sender Qualifier", "ZZ"},
                      {"Sender/Sender Identifier", "SENDER"},
                      {"Receiver/Receiver Qualifier", "ZZ"},
                      {"Receiver/Receiver Identifier", "RECEIVER"},
                      {"General/Date", "261213"},
                      {"General/Time", "1030"},
                      {"General/Control Number", "000000042"},
                      {"General/Standard", "X"}},
                     {{"General", "Version"},
                      {"General", "Test Indicator"},
                      {"General", "Acknowledgement"},
                      {"Delimiters", "Segment Terminator (TR)"},
                      {"Security", "Authorization Information"}},
                     {"Sender", "Sender Identifier"},
                     "NEWSENDER",
                     "sender-id",
                     Replaced(geis, "ZZSENDER         ZZ", "ZZNEWSENDER      ZZ")});
  }
  {
    const std::string hl7 = Hl7Batch();
    cases.push_back({"file.hl7", hl7, false, "Envelope Properties",
                     {{"General/Sender", "FAC"},
                      {"General/Receiver", "RFAC"},
                      {"General/Date", "20261213"},
                      {"General/Sender's Transmission Reference", "F77"},
                      {"General/Standard", "HL7"},
                      {"Delimiters/Element Separator (GS)", "|"},
                      {"Security/Security Information", ""}},
                     {{"General", "Version"},
                      {"General", "Time"},
                      {"General", "Recipient's Transmission Reference"},
                      {"General", "Application Reference"},
                      {"General", "Processing Priority Code"}},
                     {"General", "Sender"},
                     "NEWFAC",
                     "sender-id",
                     Replaced(hl7, "FHS|^~\\&|APP|FAC|", "FHS|^~\\&|APP|NEWFAC|")});
    cases.push_back({"batch.hl7", hl7, true, "Group Properties",
                     {{"General/Sender Identifier", "FAC"},
                      {"General/Receiver Identifier", "RFAC"},
                      {"General/Date", "20261213"},
                      {"General/Control Number", "B77"}},
                     {{"General", "Version"}, {"General", "Time"}},
                     {"General", "Control Number"},
                     "B78",
                     "control",
                     Replaced(hl7, "|BATCH1|BHDR|B77\r", "|BATCH1|BHDR|B78\r")});
  }
  {
    const std::string tradacoms = Sample("tradacoms/medici__priinf.edi");
    cases.push_back({"prices.edi", tradacoms, false, "Envelope Properties",
                     {{"Sender/Sender Identifier", "5000117000008"},
                      {"Sender/Sender Name", "SUPPLIER NAME"},
                      {"Receiver/Receiver Identifier", "5010011900016"},
                      {"General/Version", "1"},
                      {"General/Standard", "ANA TRADACOMS"},
                      {"General/Date", "990809"},
                      {"General/Time", "104041"},
                      {"General/Sender's Transmission Reference", "005919"}},
                     {{"General", "Test Indicator"}, {"General", "Acknowledgement"}},
                     {"Sender", "Sender Name"},
                     "SUPPLIER LTD",
                     "sender-name",
                     Replaced(tradacoms, ":SUPPLIER NAME+5010011900016", ":SUPPLIER LTD+5010011900016")});
  }
  {
    // A private file goes back to the disk as it was read: its rows are shown, not editable.
    const std::string file = PrivateFile();
    cases.push_back({"private.dat", file, false, "Envelope Properties",
                     {{"Sender/Sender Qualifier", "ZZ"},
                      {"Sender/Sender Identifier", "SENDER"},
                      {"Receiver/Receiver Identifier", "RECEIVER"},
                      {"General/Date", "261213"},
                      {"General/Time", "1030"},
                      {"General/Version", "VERSION1"},
                      {"General/Control Number", "000000007"},
                      {"General/Test Indicator", "T"},
                      {"General/Application Identifier", "APP"},
                      {"General/Format", "F"}},
                     {{"General", "Acknowledgement"}, {"Delimiters", "Segment Terminator (TR)"}},
                     {"Sender", "Sender Identifier"},
                     "NEWSENDER",
                     "sender-id",
                     file});
  }
  return cases;
}

// ---- the window -------------------------------------------------------------------------------

// The grid of the property sheet that is shown (null when none is).
CHalvernPropertyGridControl* ShownGrid() {
  CGridSheet* sheet = ShownDialog<CGridSheet>();
  return sheet ? sheet->GetGrid() : nullptr;
}

// The screen point of a row's value cell.
wxPoint ValueCell(CHalvernPropertyGridControl* grid, const Row& row) {
  return ValueCellOnScreen(grid, row.category, row.caption);
}

class PropertyTrialTest : public TrialWindowTest {
 protected:
  // Alt+Enter on the tree; in the sheet, the value cell of `edited` clicked and its text typed
  // over (when the case edits one), a picture taken and OK clicked. The grid's values and the
  // rows missing from it, as the sheet showed them before the edit.
  void WorkSheet(const PropertiesCase& c, std::map<std::string, std::string>& shown, std::vector<std::string>& present,
                 std::string& title) {
    const auto grid = [] { return ShownGrid(); };
    const auto ok = []() -> wxWindow* {
      CGridSheet* sheet = ShownDialog<CGridSheet>();
      return sheet ? sheet->FindWindow(wxID_OK) : nullptr;
    };
    auto sim = std::make_shared<wxUIActionSimulator>();
    std::vector<InputScript::Step> steps = Steps({
        KeyPress(WXK_RETURN, wxMOD_ALT),
        {Until([grid] { return grid() && grid()->IsShownOnScreen(); }), Pause(4),
         Do([&, grid] {
           title = FromWx(ShownDialog<CGridSheet>()->GetTitle());
           for (const auto& [at, value] : c.shown) {
             const std::size_t slash = at.find('/');
             wxPGProperty* p = grid()->FindRowProperty(at.substr(0, slash), at.substr(slash + 1));
             shown[at] = p ? FromWx(p->GetValueAsString()) : std::string("(no row)");
           }
           for (const Row& row : c.absent)
             if (grid()->FindRowProperty(row.category, row.caption)) present.push_back(row.caption);
         }),
         Do([sim, grid, &c] { sim->MouseMove(ValueCell(grid(), c.edited)); }), Pause(3),
         Until([] { return ClickDue(); }), Do([sim] { Click(*sim, false); }), Pause(6)},
        KeyPress('A', wxMOD_CONTROL),
        KeyPress(WXK_BACK),
        Typing(c.typed),
        {Pause(4), Do([&c] { ShotNow(std::string("property-sheet-") + c.name); })},
        ClickOn(ok),
        {Until([] { return ShownDialog<CGridSheet>() == nullptr; })},
    });
    EXPECT_TRUE(RunScript(std::move(steps)));
    // A sheet the script left open would hold the test in its loop.
    if (CGridSheet* left = ShownDialog<CGridSheet>()) left->EndModal(wxID_CANCEL);
    Settle(10);
  }
};

// Each kind of header opens with its own values, takes a typed value into the model and saves
// that value alone; a private file keeps its header as read.
TEST_F(PropertyTrialTest, EachHeaderShowsItsValuesAndSavesTheTypedOneAlone) {
  for (const PropertiesCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(OpenWithKeys(WriteFile(c.name, c.bytes)), nullptr);
    CEDIEnv* env = Doc()->GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    CEDIParseObject* object = env;
    if (c.group) object = env->GetFirstGroup();
    ASSERT_NE(object, nullptr);
    const std::string before = object->GetProperty(c.key);
    frame_->Raise();
    const wxTreeItemId item = Tree()->FindObjectItem(object);
    ASSERT_TRUE(item.IsOk());
    ClickTreeItem(Tree(), item);
    std::map<std::string, std::string> shown;
    std::vector<std::string> present;
    std::string title;
    WorkSheet(c, shown, present, title);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(present, std::vector<std::string>()) << "rows the header has no field for";
    const bool kept = c.saved == c.bytes;
    EXPECT_EQ(object->GetProperty(c.key), kept ? before : c.typed);
    EXPECT_EQ(SaveWithKeys(), c.saved);
    Doc()->SetModifiedFlag(false);
    frame_->GetCommands()->CloseDocument(frame_->GetActiveChild());
    Settle(10);
  }
}

// Edit > Insert Transaction by keys under a group of advance ship notices: the sheet lists every
// set of the group's version with its title and starts on the group's own kind (GS01 "SH": the
// 856); typing a title's first letters or a set's number selects it; OK appends the set with its
// mandatory segments, and the saved file holds it.
TEST_F(PropertyTrialTest, InsertTransactionListsTitlesFindsWhatIsTypedAndStartsOnTheGroupsKind) {
  ASSERT_NE(OpenWithKeys(WriteFile("856.edi", samples::Sample("x12/nodex12__856.edi"))), nullptr);
  CEDIGrp* group = Doc()->GetFirstEnvelope()->GetFirstGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetTransactionCount(), 1);
  ClickObject(group);
  const auto combo = []() -> wxComboBox* {
    CTxnPropertySheet* sheet = ShownDialog<CTxnPropertySheet>();
    return sheet && sheet->TxnCombo()->IsShownOnScreen() ? sheet->TxnCombo() : nullptr;
  };
  const auto ok = []() -> wxWindow* {
    CTxnPropertySheet* sheet = ShownDialog<CTxnPropertySheet>();
    return sheet ? sheet->FindWindow(wxID_OK) : nullptr;
  };
  std::vector<std::string> selected;
  const auto note = [&selected, combo] { selected.push_back(FromWx(combo()->GetStringSelection())); };
  std::size_t offered = 0;
  std::string focused;
  CloseLeftOpen<CTxnPropertySheet> rescue("insert-transaction", 30);
  EXPECT_TRUE(RunScript(Steps({
      {Do([this] {
        frame_->Raise();
        Tree()->SetFocus();
      }),
       Pause(2)},
      KeyPress('E', wxMOD_ALT),
      {Pause(10)},
      KeyPress('R'),  // Insert Transaction...
      {Until([combo] { return combo() != nullptr; }), Pause(6), Do([&, combo] {
         offered = combo()->GetCount();
         wxWindow* f = wxWindow::FindFocus();
         focused = f && (f == combo() || f->GetParent() == combo()) ? "list" : "elsewhere";
         note();
       })},
      Typing("invoi"),
      {Pause(4), Do(note), Do([] { ShotNow("insert-transaction-typed-title"); })},
      {Pause(30)},  // a pause starts a new search
      Typing("850"),
      {Pause(4), Do(note), Do([] { ShotNow("insert-transaction-typed-number"); })},
      ClickOn(ok),
      {Until([] { return ShownDialog<CTxnPropertySheet>() == nullptr; })},
  })));
  EXPECT_GT(offered, 250u);
  EXPECT_EQ(focused, "list");
  EXPECT_EQ(selected, (std::vector<std::string>{"856 - Ship Notice/Manifest", "810 - Invoice", "850 - Purchase Order"}));
  ASSERT_EQ(group->GetTransactionCount(), 2);
  CEDITxn* added = CEDIGrp::NextOf(group->GetFirstTransaction());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetProperty(EDIKey::kTxn), "850");
  const std::string control = added->GetProperty(EDIKey::kControl);
  ASSERT_NE(added->GetFirstSegment(), nullptr);
  EXPECT_STREQ(added->GetFirstSegment()->GetTag(), "ST");
  EXPECT_STREQ(added->GetLastSegment()->GetTag(), "SE");
  const std::string saved = SaveWithKeys();
  const std::string count = std::to_string(added->GetSegmentCount());
  EXPECT_NE(saved.find("ST*850*" + control + "~"), std::string::npos) << saved;
  EXPECT_NE(saved.find("SE*" + count + "*" + control + "~"), std::string::npos) << saved;
  EXPECT_NE(saved.find("GE*2*49~"), std::string::npos) << saved;
}

// File > Properties by its mnemonics on a transaction of the 856: the Transaction Properties
// sheet comes up centred over the window, above it, with the keys in its transaction list; the
// control number clicked and typed over and OK go into the model, and Ctrl+S writes it in ST02
// and SE02, nothing else changed.
TEST_F(PropertyTrialTest, TransactionPropertiesOpenCentredOverTheWindowWithTheKeys) {
  const WindowManagerBeside manager;
  ASSERT_TRUE(manager.Runs()) << "placing is a window manager's: openbox did not start";
  const std::string bytes = samples::Sample("x12/nodex12__856.edi");
  ASSERT_NE(bytes.find("ST*856*0008~"), std::string::npos);
  ASSERT_NE(OpenWithKeys(WriteFile("856.edi", bytes)), nullptr);
  CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  ClickObject(txn);
  const auto sheet = [] { return ShownDialog<CTxnPropertySheet>(); };
  const auto control = []() -> wxWindow* {
    CTxnPropertySheet* shown = ShownDialog<CTxnPropertySheet>();
    return shown && shown->ControlEdit()->HasFocus() ? shown->ControlEdit() : nullptr;
  };
  const auto ok = []() -> wxWindow* {
    CTxnPropertySheet* shown = ShownDialog<CTxnPropertySheet>();
    return shown ? shown->FindWindow(wxID_OK) : nullptr;
  };
  bool onTop = false;
  bool centred = false;
  std::string focus = "none";
  wxRect placed;
  int looks = 0;
  CloseLeftOpen<CTxnPropertySheet> rescue("transaction-properties", 30);
  EXPECT_TRUE(RunScript(Steps({
      {Do([this] {
         frame_->Raise();
         Tree()->SetFocus();
       }),
       Pause(2)},
      KeyPress('F', wxMOD_ALT),
      {Pause(10)},
      KeyPress('T'),  // Properties
      {Until([sheet] { return sheet() && PlacedOnScreen(sheet()); }), Until([&] {
         onTop = OnTopWithTheKeys(sheet(), frame_);
         centred = CentredOn(sheet(), frame_);
         return (onTop && centred) || ++looks > 600;  // (a look each 50 ms: half a minute for a loaded manager)
       }),
       Do([&] {
         placed = sheet()->GetScreenRect();
         wxWindow* f = wxWindow::FindFocus();
         if (f && wxGetTopLevelParent(f) == sheet())
           focus = f == sheet()->TxnCombo() || f->GetParent() == sheet()->TxnCombo() ? "list" : "elsewhere";
         ShotNow("transaction-properties-over-window");
       })},
      ClickOn([]() -> wxWindow* {
        CTxnPropertySheet* shown = ShownDialog<CTxnPropertySheet>();
        return shown ? shown->ControlEdit() : nullptr;
      }),
      {Until([control] { return control() != nullptr; })},
      KeyPress('A', wxMOD_CONTROL),
      Typing("0099"),
      {Until([sheet] { return sheet()->ControlEdit()->GetValue() == "0099"; })},
      ClickOn(ok),
      {Until([sheet] { return sheet() == nullptr; })},
  })));
  const wxRect window = frame_->GetScreenRect();
  EXPECT_TRUE(onTop) << "stacking " << ::testing::PrintToString(StackingOrder()) << ", active " << ActiveWindow();
  EXPECT_TRUE(centred) << "at " << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height
                       << " over " << window.x << "," << window.y << " " << window.width << "x" << window.height;
  EXPECT_TRUE(window.Contains(placed)) << "the sheet stands outside the window";
  EXPECT_EQ(focus, "list");
  EXPECT_EQ(txn->GetProperty(EDIKey::kControl), "0099");
  std::string expected = bytes;
  expected.replace(expected.find("ST*856*0008~"), 12, "ST*856*0099~");
  expected.replace(expected.find("SE*31*0008~"), 11, "SE*31*0099~");
  EXPECT_EQ(SaveWithKeys(), expected);
}

// Tab and Shift+Tab through the rows of the envelope and group sheets of an 856: after each key
// the description box below the grid names and describes the row that now has the focus, not the
// one before it.
TEST_F(PropertyTrialTest, DescriptionFollowsTheRowTabMovesTo) {
  ASSERT_NE(OpenWithKeys(WriteFile("856.edi", samples::Sample("x12/nodex12__856.edi"))), nullptr);
  CEDIEnv* env = Doc()->GetFirstEnvelope();
  ASSERT_NE(env, nullptr);
  struct Move {
    int key;
    int modifiers;
  };
  const Move moves[] = {{WXK_TAB, wxMOD_NONE}, {WXK_TAB, wxMOD_NONE}, {WXK_TAB, wxMOD_NONE}, {WXK_TAB, wxMOD_SHIFT}};
  for (CEDIParseObject* object : {static_cast<CEDIParseObject*>(env), static_cast<CEDIParseObject*>(env->GetFirstGroup())}) {
    SCOPED_TRACE(object == env ? "envelope" : "group");
    ClickObject(object);
    const auto grid = [] { return ShownGrid(); };
    const Row first = object == env ? Row{"Sender", "Sender Qualifier"} : Row{"General", "Date"};
    // What the row with the focus is and what the box says, after the click and after each key.
    std::vector<std::string> focused, described;
    const auto note = [&, grid] {
      wxPGProperty* p = grid()->GetSelection();
      focused.push_back(p ? FromWx(p->GetLabel()) + "\n" + FromWx(p->GetHelpString()) : std::string("(none)"));
      described.push_back(grid()->DescriptionShown());
    };
    auto sim = std::make_shared<wxUIActionSimulator>();
    std::vector<InputScript::Step> steps = Steps({
        KeyPress(WXK_RETURN, wxMOD_ALT),
        {Until([grid] { return grid() && grid()->IsShownOnScreen() && HoldsTheKeys(ShownDialog<CGridSheet>()); }),
         Pause(4), Do([sim, grid, first] { sim->MouseMove(ValueCell(grid(), first)); }), Pause(3),
         Until([] { return ClickDue(); }), Do([sim] { Click(*sim, false); }),
         Until([grid, first] {
           wxPGProperty* p = grid()->GetSelection();
           return p && FromWx(p->GetLabel()) == first.caption;
         }),
         Pause(4), Do(note)},
    });
    // After each key: the focus has left the row it was on, and the grid has drawn.
    auto moved = std::make_shared<wxPGProperty*>(nullptr);
    for (const Move& m : moves) {
      steps.push_back(Do([moved, grid] { *moved = grid()->GetSelection(); }));
      for (auto& step : KeyPress(m.key, m.modifiers)) steps.push_back(step);
      steps.push_back(Until([moved, grid] { return grid()->GetSelection() != *moved; }));
      steps.push_back(Pause(2));
      steps.push_back(Do(note));
    }
    steps.push_back(Do([] { ShotNow("property-description-after-tab"); }));
    for (auto& step : KeyPress(WXK_ESCAPE)) steps.push_back(step);
    steps.push_back(Until([] { return ShownDialog<CGridSheet>() == nullptr; }));
    EXPECT_TRUE(RunScript(std::move(steps)));
    if (CGridSheet* left = ShownDialog<CGridSheet>()) left->EndModal(wxID_CANCEL);
    Settle(10);
    ASSERT_EQ(focused.size(), 1 + std::size(moves));
    EXPECT_EQ(described, focused);
    // The keys moved the focus: four different rows, the last back on the second.
    EXPECT_NE(focused[1], focused[0]);
    EXPECT_NE(focused[2], focused[1]);
    EXPECT_NE(focused[3], focused[2]);
    EXPECT_EQ(focused[4], focused[2]);
  }
}

}  // namespace
}  // namespace tarn::ui::test
