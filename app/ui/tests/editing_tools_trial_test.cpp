// Dialogs and editing tools as the user meets them beside a window manager, by real input. What
// the user types first: each dialog opened through its menu or key, the keys typed at once (no
// click puts them in a field first) and Return pressed, checking where the text landed, what was
// stored, and that the dialog stood centred on the main window, on top of it with the keys. The
// segment editor and Quick Entry on the code lists of the segment's own loop of an 837P; the
// editor confirmed without a change; EDIFACT message properties in a group without dictionary;
// the acknowledgement of a transaction edited in the segment list.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/base64.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include "app/business_validation.h"
#include "app/command_ids.h"
#include "app/settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/veltra_doc.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/popup_probe.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/tests/window_stack.h"
#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "net/oskan_server.h"
#include "net/ui/select_server_dialog.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"
#include "tools/ui/segment_edit_dialog.h"
#include "tools/ui/validation_dialogs.h"
#include "views/ui/edi_list_view.h"
#include "tarnix_test_dir.h"

#define TARNIX_VALIDATION_FAKE_SCRIPT TARNIX_TEST_DIR "/../../tests/validation_fake.py"
#include "app/tests/validation_fake.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// Every file below `root` that holds `secret`.
std::vector<std::string> FilesHolding(const std::string& root, const std::string& secret) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && ReadAll(entry.path()).find(secret) != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

// How a dialog stood when the keys were typed into it.
struct Standing {
  bool seen = false;
  bool centred = false;
  bool onTop = false;
  wxRect rect;
  std::string focus;  // the class and name of the window with the keys when typing began
};

// One dialog of the table: `open` gives the keys (or the menu pick) that open it; `typed` the
// steps typed once it holds the keys; Return follows; `check` looks at the result.
struct FirstKeysCase {
  const char* name;
  std::function<bool()> prepare;                 // false: the case cannot start (a failure)
  std::function<void()> open;
  std::function<wxDialog*()> dialog;             // the dialog the keys are typed into, when shown
  std::vector<InputScript::Step> before;         // steps answering dialogs before that one
  std::vector<InputScript::Step> typed;
  std::function<void()> check;
};

template <class Dialog>
wxDialog* Shown() {
  return ShownDialog<Dialog>();
}

class EditingToolsTrialTest : public TrialWindowTest {
 protected:
  void SetUp() override {
    TrialWindowTest::SetUp();
    AppValidationResults().Clear();
    savedEndpoint_ = AppValidationEndpoint();
  }
  void TearDown() override {
    AppValidationEndpoint() = savedEndpoint_;
    AppValidationResults().Clear();
    TrialWindowTest::TearDown();
  }

  // Steps that wait until the dialog is placed, on top and holds the keys, and note how it stands.
  std::vector<InputScript::Step> AwaitKeys(const std::function<wxDialog*()>& dialog, Standing& standing) {
    return {Until([dialog] {
              wxDialog* d = dialog();
              return d && PlacedOnScreen(d) && HoldsTheKeys(d);
            }),
            Pause(4), Do([this, dialog, &standing] {
              wxDialog* d = dialog();
              standing.seen = true;
              standing.rect = d->GetScreenRect();
              standing.centred = CentredOn(d, frame_);
              standing.onTop = OnTopWithTheKeys(d, frame_);
              wxWindow* f = wxWindow::FindFocus();
              standing.focus = f ? wxString(f->GetClassInfo()->GetClassName()).utf8_string() + " " +
                                       f->GetName().utf8_string() + " id " + std::to_string(f->GetId())
                                 : std::string("(none)");
              ShotNow(std::string("first-keys-") + d->GetTitle().utf8_string().substr(0, 20));
            })};
  }

  void Run(FirstKeysCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.prepare()) << c.name;
    Standing standing;
    const auto dialog = c.dialog;
    InputScript script(Steps({c.before, AwaitKeys(dialog, standing), c.typed, KeyPress(WXK_RETURN),
                              {Until([dialog] { return dialog() == nullptr; })}}));
    EXPECT_TRUE(RunWhile(script, c.open));
    Settle(10);
    EXPECT_TRUE(standing.seen);
    EXPECT_TRUE(standing.centred) << "dialog at " << standing.rect.x << "," << standing.rect.y << " "
                                  << standing.rect.width << "x" << standing.rect.height << ", frame "
                                  << frame_->GetScreenRect().x << "," << frame_->GetScreenRect().y;
    EXPECT_TRUE(standing.onTop);
    SCOPED_TRACE("the keys were in " + standing.focus);
    c.check();
  }

  // The list's context menu opened on the value of a row and the item labelled `label` picked
  // with the keys.
  bool PickFromRowMenu(int row, const std::string& label) {
    ClickRow(List(), row);
    return PickFromListMenu(List(), ValuePoint(List(), row, 1), [&](const std::string& text) { return text == label; });
  }
  void ClickRow(CEDIListView* list, int row) {
    frame_->Raise();
    ClickAt(list, ValuePoint(list, row, 0));
    Settle(5);
  }
  // The 856 opened at its transaction's segment list.
  bool OpenShipNotice() {
    if (!OpenSample("x12/nodex12__856.edi")) return false;
    ClickObject(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
    return WaitFor([&] { return List() != nullptr; });
  }

  ValidationEndpoint savedEndpoint_;
};

// Every dialog named below opens with the keys in its first field (or in the one field it asks
// for), typed into without a click, and takes Return as its default button.
TEST_F(EditingToolsTrialTest, TypedAtOnceLandsInTheFirstFieldAndReturnConfirms) {
  Loud loud;
  tarn::test::ScratchDir scratch("first-keys");
  tarn::test::ValidationFake fake(scratch.Path() + "/service");
  ASSERT_TRUE(fake.Problem().empty()) << fake.Problem();
  std::string typedPassword, typedServer, typedUser;

  std::vector<FirstKeysCase> cases;
  // The segment editor on the FOB inserted under the shipment's HL: "PP" picks the code list's
  // "PP" entry and Return writes it.
  cases.push_back({"segment editor on an inserted FOB", [&] { return OpenShipNotice(); },
                   [&] { EXPECT_TRUE(PickFromRowMenu(RowStarting(List(), "HL*1**S"), "Insert B.HL.FOB")); },
                   Shown<CSegmentEdit>, {}, Typing("PP"), [&] {
                     const std::string saved = SaveWithKeys();
                     EXPECT_NE(saved.find("HL*1**S~\nFOB*PP~\n"), std::string::npos) << saved.substr(0, 400);
                     EXPECT_NE(RowStarting(List(), "FOB*PP"), -1);
                   }});
  // The editor opened by a double-click on a value: the typed text lands in that value, over the
  // part of it double-clicked.
  cases.push_back({"segment editor on a double-clicked value", [&] { return OpenShipNotice(); },
                   [&] {
                     CEDIListView* list = List();
                     const int row = RowStarting(list, "REF*BM*");
                     frame_->Raise();
                     ClickAt(list, ValuePoint(list, row, 8), true);
                   },
                   Shown<CSegmentEdit>, {}, Typing("777000"), [&] {
                     const std::string saved = SaveWithKeys();
                     EXPECT_NE(saved.find("REF*BM*777000-001~"), std::string::npos) << saved.substr(0, 400);
                   }});
  // Tools > Run Business Logic Validation: Return accepts the agreement; the login takes the user,
  // Tab, the password and Return.
  cases.push_back({"business validation login",
                   [&] {
                     fake.Serve(AppValidationEndpoint());
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
                     return true;
                   },
                   [&] { MenuKeys(frame_, 't', {WXK_END, WXK_UP, WXK_UP, WXK_RETURN}); }, Shown<CValidationRequest>,
                   Steps({{Until([] {
                             wxDialog* d = ShownDialog<CValidationEULA>();
                             return d && PlacedOnScreen(d) && HoldsTheKeys(d);
                           }),
                           Pause(4)},
                          KeyPress(WXK_RETURN)}),
                   Steps({Typing("val"), KeyPress(WXK_TAB), Typing("pw&1")}), [&] {
                     EXPECT_TRUE(WaitFor([&] { return fake.Received(1); }, 1000));
                     const std::string login = "val:pw&1";
                     EXPECT_EQ(fake.Auth(1), "Basic " + wxBase64Encode(login.data(), login.size()).ToStdString());
                     EXPECT_EQ(ValidationSettings::User(), "val");
                     EXPECT_EQ(ValidationSettings::Password(), "pw&1");
                     EXPECT_EQ(ValidationSettings::StoredPassword().rfind("::S1:", 0), 0u);
                     EXPECT_EQ(FilesHolding(dir_, "pw&1"), std::vector<std::string>{});
                   }});
  // File > Select Server with a login whose password is always asked for: the keys go to the
  // password, the server and the user stay.
  cases.push_back({"select server asking the password",
                   [&] {
                     ServerDefinition ann;
                     ann.port = 4443;
                     ann.user = "ann";
                     SaveServerDefinition("edi1", ann, false);
                     SetServerList({"edi1"});
                     COskanServer::SetCurrentServer("edi1");
                     return true;
                   },
                   [&] { MenuKeys(frame_, 'f', {'e'}); }, Shown<CSelectServer>, {},
                   Steps({Typing("pw-9"), {Do([&] {
                            wxDialog* d = ShownDialog<CSelectServer>();
                            typedPassword = static_cast<wxTextCtrl*>(d->FindWindow(kIdServerPassword))->GetValue().utf8_string();
                            typedUser = static_cast<wxTextCtrl*>(d->FindWindow(kIdServerUser))->GetValue().utf8_string();
                            typedServer = static_cast<wxComboBox*>(d->FindWindow(kIdServerCombo))->GetValue().utf8_string();
                          })}}),
                   [&] {
                     EXPECT_EQ(typedPassword, "pw-9");
                     EXPECT_EQ(typedUser, "ann");
                     EXPECT_EQ(typedServer, "edi1");
                     ServerDefinition kept;
                     ASSERT_TRUE(LoadServerDefinition("edi1", kept));
                     EXPECT_EQ(kept.user, "ann");
                     EXPECT_EQ(kept.password, "");  // asked for every time: not kept
                     EXPECT_EQ(COskanServer::GetCurrentServer(), "edi1");
                     EXPECT_EQ(FilesHolding(dir_, "pw-9"), std::vector<std::string>{});
                   }});

  for (FirstKeysCase& c : cases) {
    Run(c);
    CloseWindows();
    ShowFrame(1100, 760);
  }
}

// What a code list of the segment editor showed.
struct CodesShown {
  std::string selected;
  std::vector<std::string> entries;
};
CodesShown CodesOf(wxWindow* control) {
  CodesShown shown;
  if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
    shown.selected = combo->GetValue().utf8_string();
    for (unsigned i = 0; i < combo->GetCount(); ++i) shown.entries.push_back(combo->GetString(i).utf8_string());
  }
  return shown;
}
bool HasEntryFor(const CodesShown& shown, const std::string& code) {
  for (const std::string& entry : shown.entries)
    if (entry.rfind(code + "=", 0) == 0 && entry != code + "=Unknown Code") return true;
  return false;
}

// In an 837P of the 5010 guide, the editor opened on a segment shows the code lists of that
// segment's own loop, not of the loop whose NM1 was checked last: the submitter's NM101 reads
// 41 with the guide's entries, the subscriber's NM108 offers MI, and Quick Entry takes the
// subscriber's line with MI that validation takes; Return saves it.
TEST_F(EditingToolsTrialTest, EditorAndQuickEntryTakeTheCodesOfTheSegmentsOwnLoop) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_gs.txt"), nullptr);
  CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ClickObject(txn);
  ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == txn; }));
  CEDIListView* list = List();
  const auto editorUp = [] {
    wxDialog* d = ShownDialog<CSegmentEdit>();
    return d && PlacedOnScreen(d) && HoldsTheKeys(d);
  };
  CloseLeftOpen<CSegmentEdit> rescue("editor", 60);

  // The submitter (1000A).
  const int submitter = RowStarting(list, "NM1*41*");
  ASSERT_GE(submitter, 0);
  CodesShown nm101;
  EXPECT_TRUE(RunScript(Steps({ClickAtStep(list, ValuePoint(list, submitter, 5), true),
                               {Until(editorUp), Pause(4), Do([&] { nm101 = CodesOf(EditorValueControl(0)()); })},
                               KeyPress(WXK_ESCAPE),
                               {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })}})));
  EXPECT_EQ(nm101.selected.rfind("41=", 0), 0u) << nm101.selected;
  EXPECT_EQ(nm101.selected.find("Unknown Code"), std::string::npos) << nm101.selected;
  EXPECT_FALSE(HasEntryFor(nm101, "PR")) << ::testing::PrintToString(nm101.entries);

  // The subscriber (2010BA): NM108 offers MI; Quick Entry takes the line whole.
  const int subscriber = RowStarting(list, "NM1*IL*");
  ASSERT_GE(subscriber, 0);
  const std::string cell = list->GetRows().GetCellText(subscriber, 1);
  const std::size_t mi = cell.find("*MI*");
  ASSERT_NE(mi, std::string::npos) << cell;
  CodesShown nm108;
  std::string message = "(not read)";
  EXPECT_TRUE(RunScript(Steps({ClickAtStep(list, ValuePoint(list, subscriber, static_cast<int>(mi) + 2), true),
                               {Until(editorUp), Pause(4), Do([&] { nm108 = CodesOf(EditorValueControl(7)()); })},
                               KeyPress('Q', wxMOD_CONTROL),
                               {Until([] {
                                  wxDialog* d = ShownDialog<CSegmentQuickEntry>();
                                  return d && PlacedOnScreen(d) && HoldsTheKeys(d);
                                }),
                                Pause(4)},
                               Typing("IL*1*GARCIA*JESSICA****MI*W202686885"), KeyPress(WXK_RETURN),
                               {Until([] { return ShownDialog<CSegmentQuickEntry>() == nullptr; }), Until(editorUp),
                                Pause(4), Do([&] { message = ShownDialog<CSegmentEdit>()->GetLastMessage(); })},
                               KeyPress(WXK_RETURN),
                               {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })}})));
  EXPECT_EQ(nm108.selected.rfind("MI=", 0), 0u) << nm108.selected;
  EXPECT_EQ(nm108.selected.find("Unknown Code"), std::string::npos) << nm108.selected;
  EXPECT_FALSE(HasEntryFor(nm108, "PI")) << ::testing::PrintToString(nm108.entries);
  EXPECT_EQ(message, "");
  // The elements the line leaves out between two values keep theirs (the middle name, the suffix).
  const std::string saved = SaveWithKeys();
  EXPECT_NE(saved.find("SBR*P**SUBSCRIBER GROUP******CI~\nNM1*IL*1*GARCIA*JESSICA*T**JR*MI*W202686885~\n"),
            std::string::npos)
      << saved;
  // Only the first subscriber changed: the other two transactions keep theirs.
  std::size_t kept = 0;
  for (std::size_t at = saved.find("NM1*IL*1*DOE*JOHN*T**JR*MI*123456~"); at != std::string::npos;
       at = saved.find("NM1*IL*1*DOE*JOHN*T**JR*MI*123456~", at + 1))
    ++kept;
  EXPECT_EQ(kept, 2u);
}

// The editor confirmed with Return at once, on a segment of code lists and on one of text: the
// document is not marked modified and a save writes the bytes read.
TEST_F(EditingToolsTrialTest, EditorConfirmedWithoutAChangeLeavesTheDocumentAsItWas) {
  ASSERT_TRUE(OpenShipNotice());
  CEDIListView* list = List();
  CloseLeftOpen<CSegmentEdit> rescue("editor", 30);
  for (const char* row : {"TD1*", "N1*SH*"}) {
    SCOPED_TRACE(row);
    const int at = RowStarting(list, row);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(RunScript(Steps({ClickAtStep(list, ValuePoint(list, at, 5), true),
                                 {Until([] {
                                    wxDialog* d = ShownDialog<CSegmentEdit>();
                                    return d && PlacedOnScreen(d) && HoldsTheKeys(d);
                                  }),
                                  Pause(4)},
                                 KeyPress(WXK_RETURN),
                                 {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })}})));
    Settle(10);
    EXPECT_FALSE(Doc()->IsModified());
  }
  const std::string out = dir_ + "/unchanged.edi";
  ASSERT_TRUE(Doc()->OnSaveDocument(out));
  EXPECT_EQ(ReadAll(out), original_);
}

// File > Properties on an INVOIC of a group whose version (UNG 7:77) has no dictionary: the
// Transaction row shows the message type from the message's own version (UNH D:00A) among that
// dictionary's types, OK is taken at once (no "A transaction must be selected."), and the saved
// file is the file read.
TEST_F(EditingToolsTrialTest, EdifactMessagePropertiesInAGroupWithoutDictionaryOfferTheMessageVersion) {
  Loud loud;
  ASSERT_NE(OpenSample("edifact/edifabric__Edifact_INVOIC_D00A_Group.txt"), nullptr);
  CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  ClickObject(txn);
  std::vector<wxString> boxes;
  Answers answers([&](wxDialog* dialog) {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) boxes.push_back(box->GetMessage());
    return static_cast<int>(wxID_NONE);
  });
  const auto sheet = [] { return ShownDialog<CTxnGridSheet>(); };
  std::string shown = "(not read)";
  std::vector<std::string> options;
  Standing standing;
  CloseLeftOpen<CTxnGridSheet> rescue("edifact-transaction-properties", 30);
  InputScript script(Steps({AwaitKeys([sheet]() -> wxDialog* { return sheet(); }, standing),
                            {Do([&] {
                              wxPGProperty* row = sheet()->GetGrid()->FindRowProperty("Message Identitifier", "Transaction");
                              if (!row) return;
                              shown = row->GetValueAsString().utf8_string();
                              const wxPGChoices& choices = row->GetChoices();
                              for (unsigned i = 0; i < choices.GetCount(); ++i)
                                options.push_back(choices.GetLabel(i).utf8_string());
                            })},
                            ClickOn([sheet]() -> wxWindow* { return sheet() ? sheet()->FindWindow(wxID_OK) : nullptr; }),
                            {Until([sheet] { return sheet() == nullptr; })}}));
  EXPECT_TRUE(RunWhile(script, [&] { MenuKeys(frame_, 'f', {'t'}); }));
  EXPECT_TRUE(standing.centred);
  EXPECT_TRUE(standing.onTop);
  EXPECT_EQ(shown, "INVOIC");
  EXPECT_NE(std::find(options.begin(), options.end(), "INVOIC"), options.end());
  EXPECT_NE(std::find(options.begin(), options.end(), "ORDERS"), options.end());
  EXPECT_EQ(boxes, std::vector<wxString>{});
  EXPECT_EQ(txn->GetProperty(EDIKey::kTxn), "INVOIC");
  const std::string out = dir_ + "/invoic.edi";
  ASSERT_TRUE(Doc()->OnSaveDocument(out));
  EXPECT_EQ(ReadAll(out), original_);
}

// The context menu of a claim's row in an 837P: every Insert entry reads differently (the claim's
// health-care code usages each by its name); the second HI entry's command inserts an HI of that
// usage, whose editor is titled with the usage's name.
TEST_F(EditingToolsTrialTest, InsertMenuTellsTheUsagesOfALoopApart) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_gs.txt"), nullptr);
  CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ClickObject(txn);
  ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == txn; }));
  const int claim = RowStarting(List(), "CLM*");
  ASSERT_GE(claim, 0);
  ClickRow(List(), claim);
  std::vector<std::string> labels, codes;
  std::vector<int> codeIds;
  for (const auto& item : List()->GetContextMenuItems(ValuePoint(List(), claim, 1)))
    if (item.text.rfind("Insert ", 0) == 0) {
      labels.push_back(item.text);
      if (item.text.find(".2300.HI - ") != std::string::npos) {
        codes.push_back(item.text);
        codeIds.push_back(item.id);
      }
    }
  std::vector<std::string> sorted = labels;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(labels);
  ASSERT_GE(codes.size(), 2u) << ::testing::PrintToString(labels);
  CloseLeftOpen<CSegmentEdit> rescue("editor", 30);
  std::string caption = "(not shown)";
  InputScript editor(Steps({{Until([] {
                               wxDialog* d = ShownDialog<CSegmentEdit>();
                               return d && PlacedOnScreen(d) && HoldsTheKeys(d);
                             }),
                             Pause(4), Do([&] { caption = ShownDialog<CSegmentEdit>()->GetTitle().utf8_string(); })},
                            KeyPress(WXK_ESCAPE),
                            {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })}}));
  // (The entry's command as the menu sends it: keys in a menu this long land on the item under
  // the pointer where the toolkit puts the menu.)
  wxCommandEvent pick(wxEVT_MENU, codeIds[1]);
  List()->GetEventHandler()->ProcessEvent(pick);
  EXPECT_TRUE(WaitFor([&] { return editor.Done(); }, 1000));
  EXPECT_EQ(caption, "HI" + codes[1].substr(codes[1].find(" - ")));
}

// Select Segment Group from the list's context menu on the loops of an 837P's guide, whose loops
// are numbered (2010AA, 2300, 2400) rather than named by their first segment's tag: from a row
// of a loop the rows from its first segment through its last are selected (a claim's service
// lines with it), and nothing after the loop.
TEST_F(EditingToolsTrialTest, SelectSegmentGroupFindsTheNumberedLoopsOfAGuide) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_gs.txt"), nullptr);
  CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ClickObject(txn);
  ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == txn; }));
  const struct {
    std::string loop;
    const char* mark;   // the row right-clicked
    const char* first;  // the loop's first row
    std::size_t rows;
    bool shortMenu;  // the row's context menu fits on the screen
  } cases[] = {
      {"2400 service line", "SV1*", "LX*1", 3, false},             // LX SV1 DTP
      {"2300 claim", "CLM*A37YH556", "CLM*A37YH556", 5, false},    // CLM HI and the 2400: LX SV1 DTP
      {"2010AA billing provider", "N3*3901", "NM1*85*", 6, true},  // NM1 N3 N4 REF PER PER
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loop);
    const int mark = RowStarting(List(), c.mark);
    const int first = RowStarting(List(), c.first);
    // (each case's row lies outside the group the case before selected, as a press on a row of
    // a selection keeps the selection)
    // The row scrolled up as far as it goes (ValuePoint counts from row 0 at the top, so the
    // point is moved by the rows above the top): on screen whatever the window's layout. A click the window took while it was still being laid out is given
    // again.
    List()->ScrollToRow(mark);
    Settle(3);
    const auto at = [&](int index) {
      const int top = static_cast<int>(List()->GetVisibleRowsBegin());
      return ValuePoint(List(), mark, index) - wxPoint(0, top * List()->GetRowHeight());
    };
    const auto marked = [&] { return List()->GetSelectedRows() == std::vector<int>{mark}; };
    for (int tries = 0; tries < 3 && !marked(); ++tries) {
      frame_->Raise();
      ClickAt(List(), at(0));
      WaitFor(marked, 300);
    }
    ASSERT_TRUE(marked()) << ::testing::PrintToString(List()->GetSelectedRows());
    if (c.shortMenu) {
      const MenuTrial trial = RightClickMenu(List(), at(1), "Select Segment Group");
      EXPECT_TRUE(trial.picked) << trial.Describe();
    } else {
      // (The entry's command as the menu sends it: the Insert entries of a claim's rows make its
      // menu run off the screen, and keys in a menu that long land on the entry under the pointer.)
      wxCommandEvent pick(wxEVT_MENU, ID_SELECT_SEGMENT_GROUP);
      List()->GetEventHandler()->ProcessEvent(pick);
    }
    std::vector<int> expected;
    for (int r = first; r < first + static_cast<int>(c.rows); ++r) expected.push_back(r);
    EXPECT_TRUE(WaitFor([&] { return List()->GetSelectedRows() == expected; }))
        << ::testing::PrintToString(List()->GetSelectedRows()) << " for " << ::testing::PrintToString(expected);
    Shot(std::string("select-segment-group-") + c.loop.substr(0, c.loop.find(' ')));
  }
}

// A clean 837P in the Edit view: its PRV row deleted with Del and the file saved with Ctrl+S;
// Tools > Create Functional Acknowledgment then accepts the transaction, as the batch job does
// with the saved bytes (the trailer's count follows the delete).
TEST_F(EditingToolsTrialTest, AcknowledgementAfterADeleteAnswersTheSavedTransaction) {
  Loud loud;
  ASSERT_NE(OpenSample("x12/staedi__sample837-original.edi"), nullptr);
  CVeltraDoc* edited = Doc();
  CEDITxn* txn = edited->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ClickObject(txn);
  ASSERT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == txn; }));
  CEDIListView* list = List();
  const int prv = RowStarting(list, "PRV*");
  ASSERT_GE(prv, 0);
  const int segments = txn->GetSegmentCount();
  frame_->Raise();
  ClickAt(list, ValuePoint(list, prv, 1));
  Settle(5);
  PressKey(WXK_DELETE);
  ASSERT_TRUE(WaitFor([&] { return edited->IsModified(); }));
  EXPECT_EQ(txn->GetSegmentCount(), segments - 1);
  const std::string saved = SaveWithKeys();
  EXPECT_EQ(saved.find("PRV*"), std::string::npos);
  EXPECT_NE(saved.find("SE*" + std::to_string(segments - 1) + "*"), std::string::npos) << saved;

  ClickObject(edited->GetFirstEnvelope());
  Answers boxes([](wxDialog*) { return wxID_OK; });
  MenuKeys(frame_, 't', {'a'});
  ASSERT_TRUE(WaitFor([&] { return frame_->GetDocumentCount() == 2; }, 500));
  // (GS08 names the claims' guide before its addendum, 005010X222, checked as the addendum's: the
  // reply is a 999; its segments end with line feeds.)
  const std::string reply = ReadAll(frame_->GetActiveDocument()->GetPathName());
  EXPECT_NE(reply.find("AK2*837*0001\nIK5*A\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("AK9*A*1*1*1"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("*R"), std::string::npos) << reply;
}

}  // namespace
}  // namespace tarn::ui::test
