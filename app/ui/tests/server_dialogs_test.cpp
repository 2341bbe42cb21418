// The Select Server dialog and the partner dialogs (unknown partner, partner selection) in the
// window, against the test's own settings, a stub partner manager and an SQLite partner file.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tarnix_paths.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/control_logic.h"
#include "common/tests/program_starts.h"
#include "net/oskan_server.h"
#include "net/odbc.h"
#include "net/partner_database.h"
#include "net/partner_lookup.h"
#include "net/server_texts.h"
#include "net/ui/partner_dialogs.h"
#include "net/ui/select_server_dialog.h"

namespace tarn::ui::test {
namespace {

using Args = std::vector<std::string>;

// Looks the control up by id among the dialog's descendants and casts it to T. A missing id and a
// control of another type both give null. The failed expectation is only recorded, and the callers
// dereference the result straight away, so id and T must match the dialog.
template <typename T>
T* Control(wxWindow* dialog, int id) {
  auto* w = dynamic_cast<T*>(dialog->FindWindow(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// Points XDG_DATA_HOME into the test's own directory for the length of each test, so nothing that
// follows this variable touches the user's data.
class ServerDialogsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Copied into a string before setenv runs, because the pointer getenv returns may not outlive
    // a change to the variable.
    old_data_ = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
  }
  void TearDown() override {
    // Empty stands for "was not set". A variable that was set but empty ends up unset as well.
    if (old_data_.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", old_data_.c_str(), 1);
    GuiTest::TearDown();
  }
  // The partner manager as a stub program; the starts are recorded instead of run.
  void InstallStubTool() {
    const std::string tool = dir_ + "/vardel";
    // The unnamed stream is destroyed at the end of the statement, so the script is written out
    // and closed before chmod marks it executable.
    std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
    ::chmod(tool.c_str(), 0755);
    WriteProfileString("Tools", "Vardel", tool.c_str());
  }
  std::string old_data_;
};

TEST_F(ServerDialogsTest, SelectServerShowsDefinitionsAndRefusesScrambledPasswords) {
  ServerDefinition def;
  def.port = 4443;
  def.user = "ann";
  def.password = "pw";
  def.ssl = 1;
  SaveServerDefinition("edi1", def, false);
  // "edi2" is listed but has no stored definition, which the later steps rely on.
  SetServerList({"edi1", "edi2"});
  // The current server is what the "default" box reflects: checked for edi1 here, cleared once the
  // name changes to edi2.
  COskanServer::SetCurrentServer("edi1");

  SelectServerValues preset;
  preset.server = "edi1";
  CSelectServer dialog(nullptr, preset);
  dialog.TransferDataToWindow();
  auto* combo = Control<wxComboBox>(&dialog, kIdServerCombo);
  ASSERT_EQ(combo->GetCount(), 2u);
  EXPECT_EQ(combo->GetString(0), "edi1");
  EXPECT_EQ(combo->GetValue(), "edi1");
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, kIdServerPort)->GetValue(), "4443");
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, kIdServerUser)->GetValue(), "ann");
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, kIdServerPassword)->GetValue(), "pw");
  EXPECT_TRUE(Control<wxCheckBox>(&dialog, kIdServerSsl)->GetValue());
  EXPECT_TRUE(Control<wxCheckBox>(&dialog, kIdServerDefault)->GetValue());
  EXPECT_EQ(dialog.GetTitle(), "Select Oskan Server");
  dialog.Show();  // filled once more as it opens: the same values
  Pump();
  EXPECT_EQ(combo->GetValue(), "edi1");
  // Still two names: filling the dialog a second time must replace the list, not append to it.
  EXPECT_EQ(combo->GetCount(), 2u);
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, kIdServerUser)->GetValue(), "ann");
  EXPECT_TRUE(Control<wxCheckBox>(&dialog, kIdServerDefault)->GetValue());
  Shot("select_server");

  // Typing another name fills the other controls for it at once.
  combo->SetValue("edi2");
  Pump();
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, kIdServerUser)->GetValue(), "");
  EXPECT_FALSE(Control<wxCheckBox>(&dialog, kIdServerSsl)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(&dialog, kIdServerDefault)->GetValue());
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, kIdServerPort)->GetValue(), "4443");  // no definition: kept

  Loud loud;
  Answers answers([](wxDialog*) { return wxID_OK; });
  // ChangeValue sets the text without sending wxEVT_TEXT, unlike the SetValue used on the combo
  // above. A password already in scrambled form must be refused before anything is saved.
  Control<wxTextCtrl>(&dialog, kIdServerPassword)->ChangeValue("::S1:41");
  EXPECT_FALSE(dialog.TransferDataFromWindow());
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], server_text::kInvalidPassword);
  ServerDefinition none;
  EXPECT_FALSE(LoadServerDefinition("edi2", none));  // nothing was stored

  // Larger than a 32-bit int can hold (2147483647). The password is made acceptable in the same
  // step, so the port alone causes this second refusal.
  Control<wxTextCtrl>(&dialog, kIdServerPort)->ChangeValue("99999999999");
  Control<wxTextCtrl>(&dialog, kIdServerPassword)->ChangeValue("good");
  EXPECT_FALSE(dialog.TransferDataFromWindow());
  EXPECT_EQ(answers.messages.size(), 2u);

  // The password "good" is still in its field from the step before, so this transfer succeeds and
  // stores all three values under the name in the combo, edi2.
  Control<wxTextCtrl>(&dialog, kIdServerPort)->ChangeValue("3121");
  Control<wxTextCtrl>(&dialog, kIdServerUser)->ChangeValue("bob");
  ASSERT_TRUE(dialog.TransferDataFromWindow());
  ServerDefinition saved;
  ASSERT_TRUE(LoadServerDefinition("edi2", saved));
  EXPECT_EQ(saved.port, 3121);
  EXPECT_EQ(saved.user, "bob");
  EXPECT_EQ(saved.password, "good");
  EXPECT_EQ(COskanServer::GetCurrentServer(), "edi1");  // "default" was not checked
  dialog.Hide();
}

TEST_F(ServerDialogsTest, UnknownPartnerDialogShowsTheIdentificationAndCreates) {
  InstallStubTool();
  tarn::test::RecordedStarts starts;
  // A reference, not a copy: it shows the latest recorded start at the time of each check.
  const Args& started = starts.last;
  int flag = 1;
  UnknownPartnerRequest request{"ZZ", "ACME", "PO", "", 1, 1, &flag};
  CVardelAdd dialog(nullptr, request, nullptr, "edi1");
  EXPECT_EQ(dialog.GetTitle(), "Corvane Tarnwell");
  EXPECT_EQ(dialog.MessageLabel()->GetLabel(),
            "This envelope is from an unknown trading partner:\n\n\tQual,Id: ZZ,ACME (Group=PO)\n");
  EXPECT_TRUE(Control<wxCheckBox>(&dialog, kIdDontShowAgain)->IsShown());
  EXPECT_EQ(Control<wxButton>(&dialog, kIdPartnerCreate)->GetLabel(), "Create");
  dialog.Show();
  Shot("unknown_partner");
  dialog.Hide();

  // Create starts the partner manager; the result is the start's, 1.
  dialog.CallAfter([&] { Click(&dialog, kIdPartnerCreate); });
  // ShowModal blocks until the dialog ends, so the click had to be queued beforehand; it runs
  // inside the modal loop.
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(dialog.Result(), 1);
  // Empty fields keep their place between the colons: group PO followed by an empty field gives
  // "PO::1".
  EXPECT_EQ(started, (Args{dir_ + "/vardel", "/SERVER:edi1", "/NEWTP:ZZ:ACME:PO::1:0"}));
  // Creating a partner leaves the caller's prompting flag alone; the next test shows Cancel with
  // the box checked setting it to 0.
  EXPECT_EQ(flag, 1);

  // Without the offer of "Don't show this again" the box is hidden.
  UnknownPartnerRequest quiet{"ZZ", "ACME", "", "", 1, 0, nullptr};
  CVardelAdd plain(nullptr, quiet, nullptr, "(local)");
  EXPECT_FALSE(Control<wxCheckBox>(&plain, kIdDontShowAgain)->IsShown());
  // With an empty group the whole "(Group=...)" part is left out.
  EXPECT_EQ(plain.MessageLabel()->GetLabel(),
            "This envelope is to an unknown trading partner:\n\n\tQual,Id: ZZ,ACME\n");
}

TEST_F(ServerDialogsTest, CancelWithDontShowAgainStopsPromptingAndAddAttachesToTheChosenPartner) {
  InstallStubTool();
  tarn::test::RecordedStarts starts;
  const Args& started = starts.last;
  const std::string file = dir_ + "/vardel100.mdb";
  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + file + "'").c_str()), 0);
  CPartnerDatabase db;
  ASSERT_EQ(db.OpenSqliteFile(file), kPartnerOk) << db.LastError();
  // The rows are chosen to tell the orderings apart. By name the list is Acme Test (9), Bolt (7),
  // so index 1 is partner 7; by tpid index 1 would be 9. Status X keeps Gone (4) out of the list.
  ASSERT_TRUE(
      db.Connection().Execute("INSERT INTO Partners (tpid, name, status) VALUES (9, 'Acme Test', 'T')"));
  ASSERT_TRUE(db.Connection().Execute("INSERT INTO Partners (tpid, name, status) VALUES (4, 'Gone', 'X')"));
  ASSERT_TRUE(db.Connection().Execute("INSERT INTO Partners (tpid, name, status) VALUES (7, 'Bolt', 'P')"));

  WriteProfileInt("EDI", "UnknownPartnerPrompting", 1);
  int flag = 1;
  UnknownPartnerRequest request{"ZZ", "NEW", "", "", 1, 1, &flag};
  {
    // Cancel with the box checked: -2, and no more questions.
    Answers answers([](wxDialog* d) {
      if (auto* add = dynamic_cast<CVardelAdd*>(d)) {
        // The hook runs before the dialog's modal loop, so it only queues the click and returns
        // wxID_NONE to let the dialog run. The pointer is captured by value because the hook has
        // returned by the time the click happens.
        add->CallAfter([add] {
          // SetValue on a check box sends no event, so the dialog has to read the box when Cancel
          // is handled.
          static_cast<wxCheckBox*>(add->FindWindow(kIdDontShowAgain))->SetValue(true);
          Click(add, wxID_CANCEL);
        });
      }
      return wxID_NONE;
    });
    EXPECT_EQ(AskUnknownPartner(nullptr, request, &db, "edi1"), CPartnerLookup::kCancelled);
    EXPECT_EQ(flag, 0);
    // The fallback is 1, so reading 0 proves that the value was really stored.
    EXPECT_EQ(GetProfileInt("EDI", "UnknownPartnerPrompting", 1), 0);
  }
  {
    // Add: the selection lists the active partners by name; the chosen one gets the identification.
    std::vector<wxString> listed;
    bool openWithoutChoice = false;
    // Called for both dialogs in turn: the Add click in the first opens the partner selection,
    // which comes through this same hook.
    Answers answers([&](wxDialog* d) {
      if (auto* add = dynamic_cast<CVardelAdd*>(d)) add->CallAfter([add] { Click(add, kIdPartnerAdd); });
      if (auto* select = dynamic_cast<CVardelSelect*>(d)) {
        // The two results are captured by reference and outlive the call to AskUnknownPartner
        // below, which returns only after both dialogs have closed.
        select->CallAfter([select, &listed, &openWithoutChoice] {
          for (unsigned i = 0; i < select->List()->GetCount(); ++i)
            listed.push_back(select->List()->GetString(i));
          Click(select, wxID_OK);  // nothing chosen yet: OK refuses
          openWithoutChoice = select->IsModal();
          select->List()->SetSelection(1);
          Shot("select_partner");
          Click(select, wxID_OK);
        });
      }
      return wxID_NONE;
    });
    // The stored setting is 0 by now and there is no flag to update, yet the question is still
    // put: AskUnknownPartner does not consult the setting itself.
    request.prompting_flag = nullptr;
    EXPECT_EQ(AskUnknownPartner(nullptr, request, &db, "edi1"), 7);
    EXPECT_EQ(listed, (std::vector<wxString>{"Acme Test", "Bolt"}));
    EXPECT_TRUE(openWithoutChoice);
    // The chosen partner goes ahead of the identification as /PARTNER:7. Group and the field after
    // it are both empty here, hence the three colons after NEW.
    EXPECT_EQ(started, (Args{dir_ + "/vardel", "/SERVER:edi1", "/PARTNER:7", "/NEWTP:ZZ:NEW:::1:0"}));
  }
}

TEST_F(ServerDialogsTest, MissingPartnerManagerIsReported) {
  Loud loud;
  // Message boxes are answered with OK at once; other dialogs would be left to run.
  Answers answers([](wxDialog* d) { return dynamic_cast<wxMessageDialog*>(d) ? wxID_OK : wxID_NONE; });
  UnknownPartnerRequest request{"ZZ", "ACME", "", "", 1, 1, nullptr};
  const wxString note = "The partner manager is the program the setting \"Tools\" \"Vardel\" names; it names none.";
  WriteProfileString("Tools", "Vardel", "");
  // The notice is given once per run, so it is reset before the constructor below, which is what
  // reports it. Otherwise the outcome would depend on the tests run earlier.
  ForgetPartnerManagerNotice();
  CVardelAdd dialog(nullptr, request, nullptr, "edi1");
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], "Could not initialize the Vardel application.\n" + note);
  // The question keeps its caption and the partner's identification.
  dialog.TransferDataToWindow();
  EXPECT_EQ(dialog.GetTitle(), "Corvane Tarnwell");
  EXPECT_NE(dialog.MessageLabel()->GetLabel().find("Qual,Id: ZZ,ACME"), wxString::npos)
      << dialog.MessageLabel()->GetLabel();
  // Create cannot start it: the dialog says why, with the setting, and stays open.
  dialog.CreatePartner();
  ASSERT_EQ(answers.messages.size(), 2u);
  EXPECT_EQ(answers.messages[1], "VARDEL.EXE could not be located. Vardel failed to launch.\n" + note);
  // 0 because nothing was started; a successful start gives 1.
  EXPECT_EQ(dialog.Result(), 0);
  // A second question in the same run says it no more.
  CVardelAdd again(nullptr, request, nullptr, "edi1");
  EXPECT_EQ(answers.messages.size(), 2u);
}

}  // namespace
}  // namespace tarn::ui::test
