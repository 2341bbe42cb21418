// Dialogs and editing tools as the user meets them beside a window manager, by real input. What
// the user types first: each dialog opened through its menu or key, the keys typed at once (no
// click puts them in a field first) and Return pressed, checking where the text landed, what was
// stored, and that the dialog stood centred on the main window, on top of it with the keys (the
// dialogs opened from other dialogs and the toolkit's choosers and question boxes too). The
// segment editor and Quick Entry on the code lists of the segment's own loop of an 837P; the
// editor confirmed without a change; EDIFACT message properties in a group without dictionary;
// the acknowledgement of a transaction edited in the segment list.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/anybutton.h>
#include <wx/base64.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/bmpcbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "document/business_validation.h"
#include "document/command_ids.h"
#include "app/send_settings.h"
#include "document/settings.h"
#include "app/ui/about_box.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/report_viewer.h"
#include "app/ui/send_dialogs.h"
#include "app/ui/settings_dialogs.h"
#include "document/veltra_doc.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/partner_fixture.h"
#include "app/ui/tests/popup_probe.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/tests/window_stack.h"
#include "common/registry.h"
#include "common/tests/program_starts.h"
#include "common/tests/scratch.h"
#include "common/ui/dialog_placement.h"
#include "common/ui/yes_no_dialogs.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "net/oskan_server.h"
#include "macros/macro_store.h"
#include "macros/ui/tallvex_editor.h"
#include "macros/ui/tallvex_manager.h"
#include "net/odbc.h"
#include "net/ui/partner_dialogs.h"
#include "net/ui/select_server_dialog.h"
#include "tools/ui/compare_dialog.h"
#include "tools/ui/control_numbers_dialog.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"
#include "tools/ui/purge_dialog.h"
#include "tools/ui/report_dialog.h"
#include "tools/ui/segment_edit_dialog.h"
#include "tools/ui/validation_dialogs.h"
#include "views/ui/edi_list_view.h"
#include "tarnix_test_dir.h"

#define TARNIX_VALIDATION_FAKE_SCRIPT TARNIX_TEST_DIR "/../../tests/validation_fake.py"
#include "app/tests/validation_fake.h"
#define TARNIX_SMTP_SINK_SCRIPT TARNIX_TEST_DIR "/../../tests/smtp_sink.py"
#include "app/tests/smtp_sink.h"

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

// Where the manager shows a top-level window, its frame included (the window's own place where
// no manager frames it).
wxRect ShownRect(wxTopLevelWindow* window) {
  const wxRect framed = FramedRect(XWindowOf(window));
  return framed.IsEmpty() ? window->GetScreenRect() : framed;
}

std::string Described(const wxWindow* window) {
  const wxRect r = window->GetRect();
  std::string label = window->GetLabel().utf8_string();
  if (label.size() > 30) label.resize(30);
  return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " '" + label + "' at " + RectText(r);
}

// What of a window's content the window gives no room to: a sizer asking for more than the
// window has, a control reaching out of the window or panel holding it, a button over another
// control; empty when all of it fits. (A scrolled panel's content may reach past its edges.)
std::string Crowded(wxWindow* window) {
  const wxSize room = window->GetClientSize();
  if (wxSizer* sizer = window->GetSizer()) {
    const wxSize need = sizer->GetMinSize();
    if (need.x > room.x || need.y > room.y)
      return Described(window) + " needs " + std::to_string(need.x) + "x" + std::to_string(need.y) + " and has " +
             std::to_string(room.x) + "x" + std::to_string(room.y);
  }
  std::vector<wxWindow*> shown;
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel() && child->IsShown()) shown.push_back(child);
  for (wxWindow* child : shown) {
    const wxRect r = child->GetRect();
    if (r.x < 0 || r.y < 0 || r.GetRight() >= room.x || r.GetBottom() >= room.y)
      return Described(child) + " reaches out of " + Described(window);
    if (dynamic_cast<wxAnyButton*>(child))
      for (wxWindow* other : shown)
        if (other != child && !dynamic_cast<wxStaticBox*>(other) && r.Intersects(other->GetRect()))
          return Described(child) + " lies over " + Described(other);
    const bool holds = dynamic_cast<wxPanel*>(child) || dynamic_cast<wxStaticBox*>(child);
    if (holds && !dynamic_cast<wxScrollHelperBase*>(child) && !dynamic_cast<wxBookCtrlBase*>(child))
      if (std::string inner = Crowded(child); !inner.empty()) return inner;
  }
  return {};
}

// How often `part` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The rows of a shown property sheet as "caption=value|", and the text of the value being edited.
std::string GridRows(CGridSheet* sheet) {
  std::string rows;
  if (!sheet) return "(no sheet)";
  wxPropertyGrid* grid = sheet->GetGrid()->GetGrid();
  for (auto it = grid->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it)
    if (!(*it)->IsCategory())
      rows += (*it)->GetLabel().utf8_string() + "=" + (*it)->GetValueAsString().utf8_string() + "|";
  if (auto* editing = dynamic_cast<wxTextEntry*>(grid->GetEditorControl()))
    rows += " editing: " + editing->GetValue().utf8_string();
  return rows;
}

// Whether the segment editor is shown, placed and holds the keys.
bool EditorHoldsTheKeys() {
  wxDialog* d = ShownDialog<CSegmentEdit>();
  return d && PlacedOnScreen(d) && HoldsTheKeys(d);
}

// Tab pressed until `target` holds the keys (five times at most).
std::vector<InputScript::Step> TabTo(std::function<wxWindow*()> target) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  auto presses = std::make_shared<int>(0);
  return {Until([sim, presses, target] {
            wxWindow* focus = wxWindow::FindFocus();
            wxWindow* wanted = target();
            if (wanted && focus && (focus == wanted || wanted->IsDescendant(focus))) return true;
            if (++*presses > 5) return true;
            sim->Char(WXK_TAB);
            return false;
          }),
          Pause(4)};
}

// Types the text `text()` gives when the step runs.
std::vector<InputScript::Step> TypingLater(std::function<std::string()> text) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  return {Do([sim, text] { sim->Text(text().c_str()); }), Pause(4)};
}

// Whether a dialog stands on the screen where the manager placed it. The toolkit's message box
// runs a loop of its own and tells the program nothing of being shown: its window is asked.
bool DialogOnScreen(wxDialog* d) {
  if (!dynamic_cast<wxMessageDialogBase*>(d)) return PlacedOnScreen(d);
  auto* widget = static_cast<GtkWidget*>(d->GetHandle());
  return widget && gtk_widget_get_mapped(widget) && !FramedRect(XWindowOf(d)).IsEmpty();
}

// How a dialog stood when the keys were typed into it.
struct Standing {
  bool seen = false;
  bool centred = false;   // its middle on the main window's, as the manager shows both
  bool inside = false;    // wholly on the main window
  bool onTop = false;
  std::string crowded;    // what of its content it gave no room to (empty: none)
  wxRect rect;            // where the manager showed it, its frame included
  wxWindow* holder = nullptr;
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
  std::vector<InputScript::Step> after;          // steps answering the dialogs it leads to
  // For a dialog typed nothing into: the control that must hold the keys as it opens.
  std::function<wxWindow*(wxDialog*)> first;
  // The toolkit's message boxes of the row are the user's to answer (none is answered for it).
  bool boxesTyped = false;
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
              return d && DialogOnScreen(d) && HoldsTheKeys(d);
            }),
            Pause(4), Do([this, dialog, &standing] { Note(dialog(), standing); })};
  }
  // How a shown dialog (or viewer) stands over the main window, with a picture of the screen.
  void Note(wxTopLevelWindow* d, Standing& standing) {
    standing.seen = true;
    standing.rect = ShownRect(d);
    const wxRect main = ShownRect(frame_);
    const wxPoint middle(standing.rect.x + standing.rect.width / 2, standing.rect.y + standing.rect.height / 2);
    standing.centred = std::abs(middle.x - (main.x + main.width / 2)) <= 40 &&
                       std::abs(middle.y - (main.y + main.height / 2)) <= 40;
    standing.inside = main.Contains(standing.rect);
    standing.crowded = Crowded(d);
    standing.onTop = OnTopWithTheKeys(d, frame_);
    wxWindow* f = wxWindow::FindFocus();
    // (while the popup menu it was picked from is current, the window names the control that
    // had the keys before the menu: the toolkit's own record of the dialog's focus is asked)
    if (!f || wxGetTopLevelParent(f) != d) f = ToolkitKeysHolder(d);
    standing.holder = f;
    standing.focus = f ? wxString(f->GetClassInfo()->GetClassName()).utf8_string() + " " +
                             f->GetName().utf8_string() + " id " + std::to_string(f->GetId())
                       : std::string("(none)");
    ShotNow(std::string("first-keys-") + d->GetTitle().utf8_string().substr(0, 20));
  }
  // Expectations on how a dialog stood.
  void ExpectStoodWell(const Standing& standing) {
    EXPECT_TRUE(standing.seen);
    EXPECT_TRUE(standing.centred) << "shown at " << standing.rect.x << "," << standing.rect.y << " "
                                  << standing.rect.width << "x" << standing.rect.height << ", main window at "
                                  << ShownRect(frame_).x << "," << ShownRect(frame_).y << " "
                                  << ShownRect(frame_).width << "x" << ShownRect(frame_).height;
    EXPECT_TRUE(standing.inside) << standing.rect.width << "x" << standing.rect.height;
    EXPECT_EQ(standing.crowded, "");
    EXPECT_TRUE(standing.onTop);
  }

  // Steps that wait for a report viewer to show its loaded page over the window with the keys,
  // note how it stands and how wide its page is, and close it with Esc.
  std::vector<InputScript::Step> AwaitViewer(Standing& standing) {
    const auto viewer = [] { return ShownDialog<CReportViewer>(); };
    return Steps({{Until([viewer] {
                     CReportViewer* v = viewer();
                     return v && v->IsLoaded() && PlacedOnScreen(v) && HoldsTheKeys(v);
                   }),
                   Pause(6), Do([this, viewer, &standing] {
              Note(viewer(), standing);
              wxString widths;
              if (!viewer()->GetPage()->RunScript(
                      "document.documentElement.scrollWidth + ' ' + document.documentElement.clientWidth", &widths))
                standing.crowded += "(the page's width could not be read)";
              long content = 0, shown = 0;
              const wxString second = widths.AfterFirst(' ');
              if (widths.BeforeFirst(' ').ToLong(&content) && second.ToLong(&shown) && content > shown)
                standing.crowded += "the page is " + std::to_string(content) + " wide in " + std::to_string(shown);
            })},
                  KeyPress(WXK_ESCAPE), {Until([viewer] { return viewer() == nullptr; })}});
  }
  void ExpectViewer(const Standing& standing) {
    SCOPED_TRACE("the report viewer");
    ExpectStoodWell(standing);
  }

  void Run(FirstKeysCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.prepare()) << c.name;
    Standing standing;
    const auto dialog = c.dialog;
    bool inFirst = false;
    InputScript script(Steps({c.before, AwaitKeys(dialog, standing),
                              {Do([&] { 
                                wxWindow* first = c.first ? c.first(dialog()) : nullptr;
                                inFirst = first && (standing.holder == first || first->IsDescendant(standing.holder));
                              })},
                              c.typed, KeyPress(WXK_RETURN),
                              {Until([dialog] { return dialog() == nullptr; })}, c.after}));
    EXPECT_TRUE(RunWhile(script, c.open));
    Settle(10);
    ExpectStoodWell(standing);
    SCOPED_TRACE("the keys were in " + standing.focus);
    if (c.first) {
      EXPECT_TRUE(inFirst);
    }
    c.check();
  }

  // Runs the rows one after another, each on a main window as large as the program makes it at
  // its first start; the message boxes the rows lead to are answered as a user who goes on
  // answers them.
  void RunTable(std::vector<FirstKeysCase>& cases) {
    const FirstKeysCase* running = nullptr;
    Answers told([&running](wxDialog* d) {
      if (running && running->boxesTyped) return static_cast<int>(wxID_NONE);
      return dynamic_cast<wxMessageDialog*>(d) ? AgreeTo(d) : static_cast<int>(wxID_NONE);
    });
    const wxSize first(1000, 720);
    CloseWindows();
    ShowFrame(first.x, first.y);
    for (FirstKeysCase& c : cases) {
      running = &c;
      Run(c);
      CloseWindows();
      ShowFrame(first.x, first.y);
    }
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
                   },
                   {}, {}});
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
                   },
                   {}, {}});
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
                   },
                   {}, {}});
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
                   },
                   {}, {}});

  // The segment editor on the payer's name of an 837P, opened by a double-click on the name: the
  // typed name replaces the name.
  cases.push_back({"segment editor on the payer's name",
                   [&] {
                     if (!OpenSample("x12/imsweb__x12_multiple_gs.txt")) return false;
                     CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
                     ClickObject(txn);
                     return WaitFor([&] { return List() && List()->GetTransaction() == txn; });
                   },
                   [&] {
                     CEDIListView* list = List();
                     const int row = RowStarting(list, "NM1*PR*");
                     const std::size_t at = list->GetRows().GetCellText(row, 1).find("HEALTH");
                     // (the row lies below the list's end: scrolled into view, its point taken
                     // from the first row shown)
                     list->ScrollToRow(static_cast<size_t>(row));
                     Settle(5);
                     const int first = static_cast<int>(list->GetVisibleRowsBegin());
                     const wxPoint point = ValuePoint(list, row, static_cast<int>(at) + 2);
                     frame_->Raise();
                     ClickAt(list, wxPoint(point.x, point.y - first * list->GetRowHeight()), true);
                   },
                   Shown<CSegmentEdit>, {}, Typing("WELLNESS"),
                   [&] {
                     const std::string saved = SaveWithKeys();
                     EXPECT_EQ(Occurrences(saved, "NM1*PR*2*WELLNESS*****PI*11122333~"), 1u) << saved.substr(0, 900);
                     EXPECT_EQ(Occurrences(saved, "NM1*PR*2*HEALTH INSURANCE COMPANY*****PI*11122333~"),
                               Occurrences(original_, "NM1*PR*2*HEALTH INSURANCE COMPANY*****PI*11122333~") - 1);
                   },
                   {}, {}});
  // Quick Entry opened from the editor with Ctrl+Q: the line typed at once sets the elements it
  // names; Return there and in the editor writes them.
  cases.push_back({"quick entry of the segment editor", [&] { return OpenShipNotice(); },
                   [&] {
                     CEDIListView* list = List();
                     const int row = RowStarting(list, "TD1*");
                     frame_->Raise();
                     ClickAt(list, ValuePoint(list, row, 5), true);
                   },
                   Shown<CSegmentQuickEntry>, Steps({{Until(EditorHoldsTheKeys), Pause(4)}, KeyPress('Q', wxMOD_CONTROL)}),
                   Typing("CTN*3"),
                   [&] {
                     const std::string saved = SaveWithKeys();
                     EXPECT_NE(saved.find("\nTD1*CTN*3~\n"), std::string::npos) << saved.substr(0, 600);
                   },
                   Steps({{Until(EditorHoldsTheKeys), Pause(4)}, KeyPress(WXK_RETURN),
                          {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })}}),
                   {}});
  RunTable(cases);
}

// The table goes on in a suite of its own (each suite runs in a process of its own, side by side).
class DialogTableTest : public EditingToolsTrialTest {};

// Every other dialog the menus open, the same way: the keys typed at once land in its first field
// (or the dialog has them in the one control it shows), Return is its default button, and it
// stood centred on the main window, wholly on it, on top with the keys, its content given room.
TEST_F(DialogTableTest, EveryDialogTakesTheKeysTypedAtOnceCentredOnTheWindow) {
  Loud loud;
  tarn::test::ScratchDir scratch("dialog-table");
  std::vector<FirstKeysCase> cases;
  // File > Properties (Alt+Enter) on the interchange, the group and the transaction of the 856:
  // the keys are in the sheet's first row's value (the group's functional code takes "77").
  const auto sheetGrid = [](wxDialog* d) -> wxWindow* { return static_cast<CGridSheet*>(d)->GetGrid(); };
  std::string envelopeTyped = "(not read)";
  cases.push_back({"envelope properties",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope());
                     return true;
                   },
                   [&] { PressKey(WXK_RETURN, wxMOD_ALT); }, Shown<CGridSheet>, {},
                   {{Do([&] { envelopeTyped = GridRows(ShownDialog<CGridSheet>()); })}},
                   [&] {
                     // (its first row, the sender's qualifier, is a list of codes)
                     EXPECT_NE(envelopeTyped.find("editing: 12 Phone (Telephone Companies)"), std::string::npos)
                         << envelopeTyped;
                     const std::string saved = SaveWithKeys();
                     EXPECT_EQ(saved.substr(0, saved.find('\n')), original_.substr(0, original_.find('\n')));
                   },
                   {}, sheetGrid});
  std::string groupTyped = "(not read)";
  cases.push_back({"group properties",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope()->GetFirstGroup());
                     return true;
                   },
                   [&] { PressKey(WXK_RETURN, wxMOD_ALT); }, Shown<CGridSheet>, {},
                   Steps({Typing("77"), {Do([&] { groupTyped = GridRows(ShownDialog<CGridSheet>()); })}}),
                   [&] {
                     EXPECT_NE(groupTyped.find("editing: 77"), std::string::npos) << groupTyped;
                     const std::string saved = SaveWithKeys();
                     EXPECT_NE(saved.find("\nGS*77*4405197800*"), std::string::npos) << saved.substr(0, 300);
                   },
                   {}, sheetGrid});
  cases.push_back({"transaction properties",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
                     return true;
                   },
                   [&] { PressKey(WXK_RETURN, wxMOD_ALT); }, Shown<CTxnPropertySheet>, {}, Typing("810"),
                   [&] {
                     const std::string saved = SaveWithKeys();
                     EXPECT_NE(saved.find("\nST*810*"), std::string::npos) << saved.substr(0, 400);
                   },
                   {}, {}});
  // Tools > Settings and Help > About: the keys in the first field; Return is OK and changes
  // nothing.
  cases.push_back({"settings", [] { return true; }, [&] { MenuKeys(frame_, 't', {'s'}); }, Shown<CSettingsSheet>, {},
                   {}, [] { EXPECT_EQ(GetProfileInt("View", "DefaultView", -1), 1); }, {},
                   [](wxDialog* d) -> wxWindow* { return FirstDialogField(d); }});
  cases.push_back({"about", [] { return true; }, [&] { MenuKeys(frame_, 'h', {'a'}); }, Shown<CAboutDlg>, {}, {},
                   [] {}, {}, [](wxDialog* d) -> wxWindow* {
                     for (wxWindow* child : d->GetChildren())
                       if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && text->IsMultiLine()) return text;
                     return nullptr;
                   }});
  // Tools > Purge and Tools > Report on the 856: Return in Purge keeps every interchange; Return
  // in Report writes the report, which opens in a viewer over the window, wide enough for it.
  cases.push_back({"purge", [&] { return OpenShipNotice(); }, [&] { MenuKeys(frame_, 't', {'p'}); }, Shown<CEDIPurge>,
                   {}, {},
                   [&] {
                     EXPECT_FALSE(Doc()->IsModified());
                     EXPECT_EQ(Doc()->GetFile()->GetEnvelopeCount(), 1);
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return static_cast<CEDIPurge*>(d)->GetList(); }});
  Standing reportViewer;
  cases.push_back({"report", [&] { return OpenShipNotice(); }, [&] { MenuKeys(frame_, 't', {'r'}); }, Shown<CDlgReport>,
                   {}, {}, [&] { ExpectViewer(reportViewer); }, AwaitViewer(reportViewer),
                   [](wxDialog* d) -> wxWindow* { return static_cast<CDlgReport*>(d)->GetColumns(); }});
  // File > Compare with the 856 open: the left file typed over the document's path, Tab past its
  // browse button, the right file typed; Return writes the report, which opens over the window
  // wide enough for both columns.
  Standing compareViewer;
  cases.push_back({"compare",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     std::ofstream(dir_ + "/other.edi", std::ios::binary) << Replaced(original_, "REF*BM*", "REF*BX*");
                     return true;
                   },
                   [&] { MenuKeys(frame_, 'f', {'r'}); }, Shown<CDlgFileDiff>, {},
                   Steps({Typing(dir_ + "/other.edi"), TabTo([]() -> wxWindow* {
                            CDlgFileDiff* d = ShownDialog<CDlgFileDiff>();
                            return d ? d->GetRightBox() : nullptr;
                          }),
                          TypingLater([this] { return Doc()->GetPathName(); })}),
                   [&] { ExpectViewer(compareViewer); }, AwaitViewer(compareViewer), {}});
  // Tools > Manage Control Numbers: the partner typed at once into its qualifier and identifier.
  cases.push_back({"control numbers", [] { return true; }, [&] { MenuKeys(frame_, 't', {'c'}); },
                   Shown<CDlgControlNrMgt>, {}, {}, [] {}, {},
                   [](wxDialog* d) -> wxWindow* { return FirstDialogField(d); }});
  // File > Send: the address typed at once replaces the stored one and Return sends to a local
  // mail server; the result box then stands over the window, Close above Details, and Return
  // closes it.
  tarn::test::SmtpSink sink(scratch.Path() + "/mail", "seller", "pw");
  ASSERT_EQ(sink.Problem(), "");
  Standing sendTo;
  std::string headline = "(not read)";
  cases.push_back({"send result",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1);
                     StoreSendToSink(sink.Port());
                     return true;
                   },
                   [&] { MenuKeys(frame_, 'f', {'d'}); }, Shown<CSendResults>,
                   Steps({AwaitKeys(Shown<CSendTo>, sendTo), Typing("ann@example.com"), KeyPress(WXK_RETURN),
                          {Until([] { return ShownDialog<CSendResults>() != nullptr; }), Do([&] {
                             headline = static_cast<wxStaticText*>(ShownDialog<CSendResults>()->FindWindow(kIdHeadline))
                                            ->GetLabel()
                                            .utf8_string();
                           })}}),
                   {},
                   [&] {
                     {
                       SCOPED_TRACE("Send To");
                       ExpectStoodWell(sendTo);
                     }
                     EXPECT_EQ(headline.rfind("Success!", 0), 0u) << headline;
                     EXPECT_EQ(ReadAll(sink.Message(1) + "envelope"), "a@example.com\nann@example.com\n");
                     EXPECT_EQ(LoadSendToSettings().to, "ann@example.com");
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return d->FindWindow(wxID_OK); }});

  // Edit > Split Envelope on the 856's interchange: the name typed at once is the pattern;
  // Return writes the one transaction's file into the folder shown.
  std::string splitFolder = "(not read)";
  cases.push_back({"split envelope",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope());
                     return true;
                   },
                   [&] { StartSplitWithKeys(); }, Shown<CDlgSplitEnvelope>, {},
                   Steps({Typing(dir_ + "/shipment.edi"), {Do([&] {
                            splitFolder = ShownDialog<CDlgSplitEnvelope>()->GetFolder()->GetValue().utf8_string();
                          })}}),
                   [&] {
                     const std::string written = ReadAll(splitFolder + "/shipment.edi");
                     EXPECT_EQ(written.rfind("ISA*", 0), 0u) << splitFolder;
                     EXPECT_NE(written.find("ST*856*"), std::string::npos);
                   },
                   {}, {}});
  // Tools > Manage Tallvex Macros with a macro of the user's: the keys in its list, Return is OK
  // and keeps the macro.
  CTallvexMacroStore store;
  struct Restore {
    ~Restore() { SetAppMacroStore(nullptr); }
  } restore;
  cases.push_back({"macro manager",
                   [&] {
                     store.SetFolders(scratch.Path() + "/dict", scratch.Path() + "/user");
                     store.Load();
                     if (!store.UpdateMacro(nullptr, "X12", "856", "CTT01", "count(HL)", "", "")) return false;
                     SetAppMacroStore(&store);
                     WriteProfileInt("View", "TallvexEnabled", 1);
                     return OpenShipNotice();
                   },
                   [&] { MenuKeys(frame_, 't', {'t'}); }, Shown<CTallvexMacroManager>, {}, {},
                   [&] {
                     CTallvexMacroStore reloaded;
                     reloaded.SetFolders(scratch.Path() + "/dict", scratch.Path() + "/user");
                     reloaded.Load();
                     std::vector<std::string> kept;
                     for (const auto& [key, macro] : reloaded.GetMacros())
                       if (!macro->IsDefault()) kept.push_back(macro->GetElement() + "=" + macro->GetMacro());
                     EXPECT_EQ(kept, std::vector<std::string>{"CTT01=count(HL)"});
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return static_cast<CTallvexMacroManager*>(d)->GetList(); }});
  // View > Switch Pane Order asks whether the order is to stay: Return is Yes and stores it.
  cases.push_back({"switch pane order", [&] { return OpenShipNotice(); }, [&] { MenuKeys(frame_, 'v', {'w'}); },
                   Shown<CYesNoDontShowDlg>, {}, {},
                   [&] { EXPECT_EQ(ViewSettings::DefaultLayout(), frame_->IsTreeRight() ? 1 : 0); }, {},
                   [](wxDialog* d) -> wxWindow* { return static_cast<CYesNoDontShowDlg*>(d)->GetCheckBox(); }});
  // Tools > Options: the keys in its first field, the default view's drop-down; "t" picks "Text"
  // as a pick from its list would, and Return is OK (not the list's opening) and stores it.
  cases.push_back({"options", [] { return true; }, [&] { MenuKeys(frame_, 't', {'o'}); }, Shown<COptionsDlg>, {},
                   Typing("t"),
                   [] {
                     EXPECT_EQ(GetProfileInt("View", "DefaultView", -1), 2);
                     WriteProfileInt("View", "DefaultView", 1);  // (the rows after it open the Edit view)
                   },
                   {},
                   [](wxDialog* d) -> wxWindow* { return static_cast<COptionsDlg*>(d)->Controls().choices[&setting::kDefaultView]; }});
  // The same drop-down's list opened with Space: Down and Return pick "Text" and close the list,
  // the dialog stays; the next Return is OK.
  const auto defaultView = []() -> wxChoice* {
    COptionsDlg* d = ShownDialog<COptionsDlg>();
    return d ? d->Controls().choices[&setting::kDefaultView] : nullptr;
  };
  const auto listOpen = [defaultView] {
    gboolean shown = FALSE;
    if (wxChoice* choice = defaultView()) g_object_get(choice->GetHandle(), "popup-shown", &shown, nullptr);
    return shown == TRUE;
  };
  std::string afterList = "(not read)";
  cases.push_back({"options with its list opened", [] { return true; }, [&] { MenuKeys(frame_, 't', {'o'}); },
                   Shown<COptionsDlg>, {},
                   Steps({KeyPress(' '), {Until(listOpen), Pause(4)}, KeyPress(WXK_DOWN), KeyPress(WXK_RETURN),
                          {Until([listOpen] { return !listOpen(); }), Pause(4), Do([&, defaultView] {
                             wxChoice* choice = defaultView();
                             afterList = choice && choice->IsShownOnScreen()
                                             ? choice->GetStringSelection().utf8_string() + " picked, the dialog open"
                                             : std::string("the dialog closed");
                           })}}),
                   [&] {
                     EXPECT_EQ(afterList, "Text picked, the dialog open");
                     EXPECT_EQ(GetProfileInt("View", "DefaultView", -1), 2);
                     WriteProfileInt("View", "DefaultView", 1);
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return static_cast<COptionsDlg*>(d)->Controls().choices[&setting::kDefaultView]; }});
  // File > Properties on the INVOIC of an EDIFACT group whose version has no dictionary: the
  // control number typed at once replaces the message's, and Return is taken (the message's own
  // version gives its type) and writes it into UNH and UNT.
  std::string messageTyped = "(not read)";
  cases.push_back({"edifact message properties",
                   [&] {
                     if (!OpenSample("edifact/edifabric__Edifact_INVOIC_D00A_Group.txt")) return false;
                     ClickObject(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
                     return true;
                   },
                   [&] { PressKey(WXK_RETURN, wxMOD_ALT); }, Shown<CTxnGridSheet>, {},
                   Steps({Typing("4711"), {Do([&] { messageTyped = GridRows(ShownDialog<CTxnGridSheet>()); })}}),
                   [&] {
                     EXPECT_NE(messageTyped.find("Transaction=INVOIC|Version=D.00A|"), std::string::npos) << messageTyped;
                     EXPECT_NE(messageTyped.find(" editing: 4711"), std::string::npos) << messageTyped;
                     const std::string saved = SaveWithKeys();
                     EXPECT_NE(saved.find("\nUNH+4711+INVOIC:D:00A:UN'"), std::string::npos) << saved.substr(0, 300);
                     EXPECT_NE(saved.find("\nUNT+41+4711'"), std::string::npos) << saved.substr(saved.size() - 200);
                   },
                   {}, sheetGrid});
  // The Diagnostics pane's entry: a right-click on it and the menu's Properties, or Enter on the
  // entry, opens it over the main window with the keys on Close; Return closes it.
  std::string entryShown = "(not read)";
  const auto entryText = [&] {
    return Do([&] { entryShown = static_cast<wxTextCtrl*>(ShownDialog<CDebugEntry>()->FindWindow(127))->GetValue().utf8_string(); });
  };
  const auto entryPoint = [this] {
    wxListView* list = frame_->GetDiagnosticsPane()->GetList();
    wxRect rect;
    list->GetItemRect(list->GetItemCount() - 1, rect);
    return wxPoint(rect.x + 30, rect.y + rect.height / 2);
  };
  const auto entryReady = [this, entryPoint] {
    if (!OpenShipNotice()) return false;
    CDebugWindow* pane = frame_->GetDiagnosticsPane();
    if (!pane->IsShownOnScreen()) MenuKeys(frame_, 'v', {'d'});
    if (!WaitFor([pane] { return pane->IsShownOnScreen(); })) return false;
    pane->AddEntry("the entry of the table", 3);
    Settle(5);
    frame_->Raise();
    ClickAt(pane->GetList(), entryPoint());
    return WaitFor([pane] { return pane->GetList()->GetSelectedItemCount() == 1; });
  };
  const auto entryClose = [](wxDialog* d) -> wxWindow* { return d->FindWindow(wxID_OK); };
  const auto entryClosed = [&] {
    EXPECT_EQ(entryShown, "the entry of the table");
    EXPECT_GT(frame_->GetDiagnosticsPane()->GetList()->GetItemCount(), 0);
  };
  cases.push_back({"diagnostics entry from its menu", entryReady,
                   [&] {
                     wxListView* list = frame_->GetDiagnosticsPane()->GetList();
                     // Select All, Copy, Delete Entry, Clear List, Properties (separators passed)
                     PickFromNextPopup pick({WXK_HOME, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
                     MoveTo(list, entryPoint());
                     AwaitClickDue();
                     wxUIActionSimulator sim;
                     sim.MouseClick(wxMOUSE_BTN_RIGHT);
                     NoteClick();
                     EXPECT_TRUE(pick.Wait());
                   },
                   Shown<CDebugEntry>, {}, {entryText()}, entryClosed, {}, entryClose});
  // (closed, Enter on the entry opens it again, and Esc closes it)
  bool escaped = false;
  const auto entryUp = [] {
    wxDialog* d = ShownDialog<CDebugEntry>();
    return d && PlacedOnScreen(d) && HoldsTheKeys(d);
  };
  cases.push_back({"diagnostics entry by Enter", entryReady, [] { PressKey(WXK_RETURN); }, Shown<CDebugEntry>, {},
                   {entryText()},
                   [&] {
                     entryClosed();
                     EXPECT_TRUE(escaped);
                   },
                   Steps({{Until([this] { return HoldsTheKeys(frame_); }), Pause(4)},
                          KeyPress(WXK_RETURN),
                          {Until(entryUp), Pause(4)},
                          KeyPress(WXK_ESCAPE),
                          {Until([] { return ShownDialog<CDebugEntry>() == nullptr; }), Do([&] { escaped = true; })}}),
                   entryClose});
  // Edit > Insert Envelope, Insert Group and Insert Transaction on the 856, each by its menu's
  // letter: the keys typed at once land in the sheet's first row, Return inserts the item and
  // the saved file holds it.
  std::string insertTyped = "(not read)";
  const auto noteSheet = [&] {
    return Do([&] {
      auto* sheet = ShownDialog<CGridSheet>();
      insertTyped = sheet ? GridRows(sheet) : "(no sheet)";
    });
  };
  cases.push_back({"insert envelope",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope());
                     return true;
                   },
                   [&] { MenuKeys(frame_, 'e', {'e'}); }, Shown<CGridSheet>, {},
                   Steps({Typing("ZZ"), KeyPress(WXK_TAB), Typing("SENDER"), KeyPress(WXK_TAB), Typing("ZZ"),
                          KeyPress(WXK_TAB), Typing("RECEIVER"), {noteSheet()}}),
                   [&] {
                     EXPECT_NE(insertTyped.find("Sender Qualifier=ZZ Mutually Defined|Sender Identifier=SENDER|Receiver "
                                                "Qualifier=ZZ Mutually Defined|"),
                               std::string::npos)
                         << insertTyped;
                     EXPECT_NE(insertTyped.find(" editing: RECEIVER"), std::string::npos) << insertTyped;
                     EXPECT_EQ(Doc()->GetFile()->GetEnvelopeCount(), 2);
                     const std::string saved = SaveWithKeys();
                     EXPECT_EQ(Occurrences(saved, "ISA*"), 2u) << saved;
                     EXPECT_NE(saved.find("*ZZ*SENDER         *ZZ*RECEIVER       *"), std::string::npos) << saved;
                   },
                   {}, sheetGrid});
  cases.push_back({"insert group",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope());
                     return true;
                   },
                   [&] { MenuKeys(frame_, 'e', {'g'}); }, Shown<CGridSheet>, {}, Steps({Typing("IN"), {noteSheet()}}),
                   [&] {
                     EXPECT_NE(insertTyped.find("Functional ID Code=|Sender Identifier=|"), std::string::npos) << insertTyped;
                     EXPECT_NE(insertTyped.find(" editing: IN"), std::string::npos) << insertTyped;
                     const std::string saved = SaveWithKeys();
                     EXPECT_NE(saved.find("\nGS*IN*"), std::string::npos) << saved;
                   },
                   {}, sheetGrid});
  cases.push_back({"insert transaction",
                   [&] {
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope()->GetFirstGroup());
                     return true;
                   },
                   [&] { MenuKeys(frame_, 'e', {'r'}); }, Shown<CTxnPropertySheet>, {}, Typing("810"),
                   [&] {
                     const std::string saved = SaveWithKeys();
                     EXPECT_EQ(Occurrences(saved, "\nST*"), 2u) << saved;
                     EXPECT_NE(saved.find("\nST*810*"), std::string::npos) << saved;
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return static_cast<CTxnPropertySheet*>(d)->TxnCombo(); }});
  RunTable(cases);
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

// The toolkit's own dialog the program shows (a file chooser or a message box), while it is
// shown: they are no windows of the program's list, so they are taken as they open.
class ToolkitDialogShown : public wxModalDialogHook {
 public:
  ToolkitDialogShown() { Register(); }
  ~ToolkitDialogShown() override { Unregister(); }
  ToolkitDialogShown(const ToolkitDialogShown&) = delete;
  ToolkitDialogShown& operator=(const ToolkitDialogShown&) = delete;
  wxDialog* Shown() const { return shown_; }

 protected:
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<wxMessageDialogBase*>(dialog) || dynamic_cast<wxFileDialogBase*>(dialog)) shown_ = dialog;
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (dialog == shown_) shown_ = nullptr;
  }

 private:
  wxDialog* shown_ = nullptr;
};

// The user's macros of a store read back from its files, as "element=expression".
std::vector<std::string> UserMacrosSaved(const std::string& folder) {
  CTallvexMacroStore reloaded;
  reloaded.SetFolders(folder + "/dict", folder + "/user");
  reloaded.Load();
  std::vector<std::string> kept;
  for (const auto& [key, macro] : reloaded.GetMacros())
    if (!macro->IsDefault()) kept.push_back(macro->GetStandard() + " " + macro->GetElement() + "=" + macro->GetMacro());
  return kept;
}

// The rest of the table: the macro editor, the business-validation answer, the trading partner
// questions and the toolkit's choosers and question boxes the program opens.
class MoreDialogsTableTest : public EditingToolsTrialTest {};

// The same way for the dialogs behind other dialogs and the toolkit's own: the macro editor
// (Create and Edit of the macro manager) takes the element or the expression typed at once and
// Return stores the macro; the business-validation answer stands over the window and closes with
// Esc and with Return; the unknown-partner question and the partner selection take Return and
// start the partner manager on the partner; File > Open and Save As take a path or name typed at
// once and Return opens or writes that file; the save question on Ctrl+W saves with Return.
TEST_F(MoreDialogsTableTest, DialogsBehindDialogsAndTheToolkitsTakeTheKeysTypedAtOnce) {
  Loud loud;
  tarn::test::ScratchDir scratch("more-dialogs");
  std::vector<FirstKeysCase> cases;
  const auto managerHolds = [] {
    wxDialog* d = ShownDialog<CTallvexMacroManager>();
    return d && PlacedOnScreen(d) && HoldsTheKeys(d) && !ShownDialog<CTallvexEditor>();
  };
  // OK of the manager, reached with Tab, writes the user's macro file.
  const std::vector<InputScript::Step> managerOk =
      Steps({{Until(managerHolds), Pause(4)}, TabTo([]() -> wxWindow* {
               wxDialog* d = ShownDialog<CTallvexMacroManager>();
               return d ? d->FindWindow(wxID_OK) : nullptr;
             }),
             KeyPress(WXK_RETURN), {Until([] { return ShownDialog<CTallvexMacroManager>() == nullptr; })}});
  CTallvexMacroStore store;
  struct Restore {
    ~Restore() { SetAppMacroStore(nullptr); }
  } restore;
  const auto useStore = [&](bool withMacro) {
    const std::string folder = scratch.Path() + (withMacro ? "/edit" : "/create");
    store.SetFolders(folder + "/dict", folder + "/user");
    store.Load();
    if (withMacro && !store.UpdateMacro(nullptr, "X12", "856", "CTT01", "count(HL)", "", "")) return false;
    SetAppMacroStore(&store);
    WriteProfileInt("View", "TallvexEnabled", 1);
    return OpenShipNotice();
  };
  const auto editorElement = [](wxDialog* d) -> wxWindow* { return static_cast<CTallvexEditor*>(d)->GetElementEdit(); };
  const auto editorExpression = [](wxDialog* d) -> wxWindow* {
    return static_cast<CTallvexEditor*>(d)->GetExpressionEdit();
  };
  // Tools > Manage Tallvex Macros, Tab to Create and Return: the element typed at once, Tab, the
  // expression, Return; OK of the manager writes it.
  cases.push_back({"macro editor creating", [&] { return useStore(false); }, [&] { MenuKeys(frame_, 't', {'t'}); },
                   Shown<CTallvexEditor>,
                   Steps({{Until(managerHolds), Pause(4)}, KeyPress(WXK_TAB), KeyPress(WXK_RETURN)}),
                   Steps({Typing("PO102"), KeyPress(WXK_TAB), Typing("count(PO1)")}),
                   [&] {
                     EXPECT_EQ(UserMacrosSaved(scratch.Path() + "/create"),
                               std::vector<std::string>{"X12 PO102=count(PO1)"});
                   },
                   managerOk, editorElement});
  // The same with the user's macro picked in the list (Down, Return): the expression typed at
  // once replaces the macro's.
  cases.push_back({"macro editor editing", [&] { return useStore(true); }, [&] { MenuKeys(frame_, 't', {'t'}); },
                   Shown<CTallvexEditor>,
                   Steps({{Until(managerHolds), Pause(4)}, KeyPress(WXK_DOWN), KeyPress(WXK_RETURN)}),
                   Typing("count(HL)*2"),
                   [&] {
                     EXPECT_EQ(UserMacrosSaved(scratch.Path() + "/edit"),
                               std::vector<std::string>{"X12 CTT01=count(HL)*2"});
                   },
                   managerOk, editorExpression});

  // Tools > Run Business Logic Validation with the login stored, against a local stand-in that
  // answers with a fault: the answer closes with Esc; asked again, with Return.
  tarn::test::ValidationFake fake(scratch.Path() + "/service");
  ASSERT_TRUE(fake.Problem().empty()) << fake.Problem();
  std::string answerShown = "(not read)";
  const auto validationKeys = [] {
    return Steps({KeyPress('t', wxMOD_ALT), KeyPress(WXK_END), KeyPress(WXK_UP), KeyPress(WXK_UP), KeyPress(WXK_RETURN)});
  };
  const auto answerHolds = [] {
    wxDialog* d = ShownDialog<CValidationResponse>();
    return d && PlacedOnScreen(d) && HoldsTheKeys(d);
  };
  cases.push_back({"business validation answer",
                   [&] {
                     fake.Serve(AppValidationEndpoint());
                     AppValidationEndpoint().path = "fault";
                     ValidationSettings::SetEulaAccepted();
                     ValidationSettings::StoreLogin("val", "pw-1");
                     if (!OpenShipNotice()) return false;
                     ClickObject(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
                     return true;
                   },
                   [&] { MenuKeys(frame_, 't', {WXK_END, WXK_UP, WXK_UP, WXK_RETURN}); }, Shown<CValidationResponse>,
                   Steps({{Until(answerHolds), Pause(4)},
                          KeyPress(WXK_ESCAPE),
                          {Until([] { return ShownDialog<CValidationResponse>() == nullptr; }), Pause(6)},
                          validationKeys()}),
                   {{Do([&] { answerShown = ShownDialog<CValidationResponse>()->GetText()->GetValue().utf8_string(); })}},
                   [&] {
                     EXPECT_TRUE(fake.Received(2));
                     EXPECT_FALSE(fake.Received(3));
                     EXPECT_NE(answerShown.find("ISA06 is not a known sender"), std::string::npos) << answerShown;
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return d->FindWindow(wxID_OK); }});

  // Tools > Trading Partners > Edit Sender on the interchange whose sender the partner database
  // does not know: Return is Create; Tab, Return is Add, where Down picks the first partner and
  // Return adds the sender to it. Either starts the partner manager once, on that identification.
  CPartnerDatabase partners;
  std::string tool;
  ASSERT_NO_FATAL_FAILURE(UseStubPartners(dir_, partners, tool));
  struct PartnersBack {
    ~PartnersBack() { SetAppPartnerAccess({}); }
  } partnersBack;
  for (const char* row : {"(9, 'Acme Test', 'T')", "(7, 'Bolt', 'P')"})
    ASSERT_TRUE(partners.Connection().Execute(std::string("INSERT INTO Partners (tpid, name, status) VALUES ") + row));
  tarn::test::RecordedStarts starts;
  const auto editSender = [&] {
    starts.last.clear();
    if (!OpenShipNotice()) return false;
    ClickObject(Doc()->GetFirstEnvelope());
    return true;
  };
  // A busy display may drop a menu's first keys (the submenu's above all): when no partner box and
  // no start came of them, the menu is closed and the keys go again, as a user would try again.
  const auto editSenderKeys = [&] {
    for (int round = 0; round < 6; ++round) {
      if (round > 0) {
        PressKey(WXK_ESCAPE);
        PressKey(WXK_ESCAPE);
      }
      MenuKeys(frame_, 't', {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT, 's'});
      if (WaitFor([&] { return ShownDialog<CVardelAdd>() != nullptr || !starts.last.empty(); }, 150)) return;
    }
  };
  const std::string sender = "/NEWTP:12:4405197800:";
  cases.push_back({"unknown partner", editSender, editSenderKeys, Shown<CVardelAdd>, {}, {},
                   [&] {
                     ASSERT_EQ(starts.last.size(), 3u);
                     EXPECT_EQ(starts.last[2].rfind(sender, 0), 0u) << starts.last[2];
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return d->FindWindow(kIdPartnerCreate); }});
  cases.push_back({"partner selection", editSender, editSenderKeys, Shown<CVardelSelect>,
                   Steps({{Until([] {
                             wxDialog* d = ShownDialog<CVardelAdd>();
                             return d && PlacedOnScreen(d) && HoldsTheKeys(d);
                           }),
                           Pause(4)},
                          KeyPress(WXK_TAB), KeyPress(WXK_RETURN)}),
                   KeyPress(WXK_DOWN),
                   [&] {
                     ASSERT_EQ(starts.last.size(), 4u);
                     EXPECT_EQ(starts.last[2], "/PARTNER:9");
                     EXPECT_EQ(starts.last[3].rfind(sender, 0), 0u) << starts.last[3];
                     EXPECT_EQ(ShownDialog<CVardelAdd>(), nullptr);
                   },
                   {}, [](wxDialog* d) -> wxWindow* { return static_cast<CVardelSelect*>(d)->List(); }});

  // File > Open: the sample's path typed at once, Return opens it. File > Save As: the name typed
  // at once, Return writes the document under it beside the file. Ctrl+W after a change: Return in
  // the question saves the change and closes the document.
  ToolkitDialogShown toolkit;
  const auto chooser = [&toolkit] { return toolkit.Shown(); };
  const std::filesystem::path sample = samples::Dir() / "x12/nodex12__856.edi";
  cases.push_back({"open chooser", [] { return true; },
                   [&] {
                     frame_->Raise();
                     PressKey('o', wxMOD_CONTROL);
                   },
                   chooser, {}, Typing(sample.string()),
                   [&] {
                     ASSERT_TRUE(WaitFor([&] { return frame_->GetDocumentCount() == 1; }, 500));
                     EXPECT_EQ(Doc()->GetPathName(), sample.string());
                     EXPECT_EQ(Doc()->GetRawData(), samples::ReadBytes(sample));
                   },
                   {}, {}});
  cases.push_back({"save as chooser", [&] { return OpenShipNotice(); },
                   [&] {
                     frame_->Raise();
                     PressKey('s', wxMOD_CONTROL | wxMOD_SHIFT);
                   },
                   chooser, {}, Typing("renamed"),
                   [&] {
                     EXPECT_EQ(ReadAll(dir_ + "/renamed.edi"), original_);
                     EXPECT_EQ(Doc()->GetPathName(), dir_ + "/renamed.edi");
                   },
                   {}, {}});
  std::string changed = "(not opened)";
  FirstKeysCase savePrompt{"save question on closing",
                           [&] {
                             if (!OpenShipNotice()) return false;
                             changed = Doc()->GetPathName();
                             ClickObject(Doc()->GetFirstEnvelope());
                             PressKey('i', wxMOD_CONTROL);  // the control numbers up by one
                             return WaitFor([&] { return Doc()->IsModified(); });
                           },
                           [&] {
                             frame_->Raise();
                             PressKey('w', wxMOD_CONTROL);
                           },
                           chooser, {}, {},
                           [&] {
                             EXPECT_TRUE(WaitFor([&] { return frame_->GetDocumentCount() == 0; }, 300));
                             const std::string saved = ReadAll(changed);
                             EXPECT_EQ(saved.rfind("ISA*01*0000000000*01*ABCCO     *12*4405197800     *01*999999999      "
                                                   "*111206*1719*-*00406*000000050*0*P*>~",
                                                   0),
                                       0u)
                                 << saved.substr(0, 120);
                           },
                           {}, {}};
  savePrompt.boxesTyped = true;
  cases.push_back(savePrompt);
  RunTable(cases);
}

}  // namespace
}  // namespace tarn::ui::test
