// The toolkit's file choosers as an analyst works them: File > Save As and File > Open, the
// tree's Export Envelope, the folder browser of Tools > Options, and the folder a split writes
// to. The chooser is opened by real input (keys, menus, clicks through the display server) and
// answered by typing into it through xdotool once the window manager has activated it and the
// toolkit says it holds the keys; the program's question boxes are answered once the manager has
// made them active. Each test checks the model, the files written and their bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/settings_dialogs.h"
#include "app/ui/tests/chooser_commands.h"
#include "app/ui/tests/display_state.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/window_stack.h"
#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tools/tests/sheet_fixture.h"
#include "tools/ui/split_dialog.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// The time the xdotool commands of a chooser have in all, counted from before the input that
// opens it (a box before it and a long path typed key by key included), and how long a chooser
// may stay open before the watch cancels it. A loaded machine took more than 20 s for a box, the
// chooser and the typing together.
constexpr int kChooserLimitMs = 60000;

// The commands of several lists, in order.
std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The texts of every text field inside a window.
std::vector<std::string> FieldTexts(wxWindow* window) {
  std::vector<std::string> texts;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(child)) texts.push_back(field->GetValue().utf8_string());
    const std::vector<std::string> inner = FieldTexts(child);
    texts.insert(texts.end(), inner.begin(), inner.end());
  }
  return texts;
}

// Answers the program's question boxes with `key` (an xdotool key name) once the user could: the
// box is on the screen, the window manager has made it the active window and the toolkit has
// given it the keyboard. A key sent as soon as the box showed, before the manager focused it, was
// lost beside a window manager and left the box waiting. The box runs its own loop, and so does
// this timer.
class AnswerWhenFocused : public wxTimer, public wxModalDialogHook {
 public:
  explicit AnswerWhenFocused(std::string key) : key_(std::move(key)) {
    Register();
    Start(50);
  }
  ~AnswerWhenFocused() override {
    Stop();
    Unregister();
  }
  AnswerWhenFocused(const AnswerWhenFocused&) = delete;
  AnswerWhenFocused& operator=(const AnswerWhenFocused&) = delete;
  // How many boxes it answered.
  int Answered() const { return answered_; }

  void Notify() override {
    if (box_ && !HoldsTheKeys(box_)) AskForFocus();
    if (!box_ || !HoldsTheKeys(box_)) {
      ready_ = 0;
      return;
    }
    if (++ready_ < kSettleTicks) return;
    box_ = nullptr;  // answered once
    ++answered_;
    if (std::system(("xdotool key " + key_ + " >/dev/null 2>&1").c_str()) != 0) ADD_FAILURE() << "xdotool failed";
  }

 protected:
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<wxMessageDialogBase*>(dialog)) box_ = dialog;
    ready_ = 0;
    waited_ = 0;
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (dialog == box_) box_ = nullptr;
  }

 private:
  static constexpr int kSettleTicks = 4;  // ticks the box has been ready before the key
  static constexpr int kFocusTicks = 60;  // ticks a shown box may wait for the manager's focus

  // A box on the screen that the manager has left without the focus a while is activated, as the
  // user would click it; once.
  void AskForFocus() {
    auto* widget = static_cast<GtkWidget*>(box_->GetHandle());
    if (!widget || !gtk_widget_get_mapped(widget) || ++waited_ != kFocusTicks || XWindowOf(box_) == 0) return;
    std::fprintf(stderr, "the question box came up without the focus: activating it\n");
    const std::string command = DisplayHasWindowManager() ? "windowactivate" : "windowfocus";
    if (std::system(("xdotool " + command + " " + std::to_string(XWindowOf(box_)) + " >/dev/null 2>&1").c_str()) != 0)
      ADD_FAILURE() << "xdotool " << command << " failed";
  }

  std::string key_;
  wxDialog* box_ = nullptr;  // the box shown and not yet answered
  int ready_ = 0;
  int waited_ = 0;  // ticks the box was shown without the focus
  int answered_ = 0;
};

// Counts the progress boxes a save shows once it has taken half a second (a loaded machine makes
// them come): they are no question the input is to meet.
class ProgressBoxes : public wxModalDialogHook {
 public:
  ProgressBoxes() { Register(); }
  ~ProgressBoxes() override { Unregister(); }
  ProgressBoxes(const ProgressBoxes&) = delete;
  ProgressBoxes& operator=(const ProgressBoxes&) = delete;
  int Count() const { return static_cast<int>(seen_.size()); }

 protected:
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<CJobProgressDialog*>(dialog) && std::find(seen_.begin(), seen_.end(), dialog) == seen_.end())
      seen_.push_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::vector<wxDialog*> seen_;
};

class FileDialogsTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }

  CEDITreeView* Tree() { return frame_->GetActiveChild()->GetTreeView(); }
  CVeltraDoc* Doc() { return frame_->GetActiveChild()->GetDocument(); }

  // Raises the window and clicks the item, so the tree has the focus and the item the mark.
  void ClickItem(const wxTreeItemId& item) {
    frame_->Raise();
    ClickTreeItem(Tree(), item);
    WaitFor([this] { return wxWindow::FindFocus() == Tree(); });
  }

  // Ctrl+Shift+S on the window, the chooser answered by `keys`; whether every key reached it
  // and it closed by itself.
  bool SaveAsTyping(const std::vector<std::string>& keys) {
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    ProgressBoxes progress;
    ChooserInput chooser("Save As", keys, kChooserLimitMs);
    PressKey('s', wxMOD_CONTROL | wxMOD_SHIFT);
    const bool answered = chooser.Finish();
    EXPECT_EQ(chooser.Shown() - progress.Count(), 1 + extraBoxes_);
    Settle(20);
    return answered;
  }

  int extraBoxes_ = 0;  // modal boxes besides the chooser the input is to meet
};

// Save As under a new name: the new file holds the document's bytes (with the change made
// before), the document, its title, its tab and the recent files follow the new name, the file
// it came from is left as it was, and a later Ctrl+S writes the new file.
TEST_F(FileDialogsTest, SaveAsToANewNameWritesTheDocumentThere) {
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  const std::string opened = Doc()->GetPathName();
  CEDIEnv* env = Doc()->GetFirstEnvelope();
  ClickItem(Tree()->FindObjectItem(env));
  PressKey('i', wxMOD_CONTROL);  // every control number up by one: the model differs from the file
  ASSERT_TRUE(WaitFor([&] { return Doc()->IsModified(); }));
  ASSERT_EQ(env->GetProperty("control"), "000000050");

  const std::string target = dir_ + "/copies/renamed 856.edi";
  fs::create_directory(dir_ + "/copies");
  ASSERT_TRUE(SaveAsTyping(TypeName(target)));
  Shot("save-as-new-name");

  ASSERT_TRUE(fs::exists(target)) << "nothing written to " << target;
  const std::string written = ReadAll(target);
  EXPECT_EQ(written, Doc()->WriteModel());
  EXPECT_NE(written.find("*000000050*0*P"), std::string::npos) << written.substr(0, 120);
  EXPECT_EQ(ReadAll(opened), original_) << "the file the document came from was changed";
  EXPECT_EQ(Doc()->GetPathName(), target);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(frame_->GetTitle(), "renamed 856.edi - Corvane Tarnwell");
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageText(0), "renamed 856.edi");
  const std::vector<std::string> recent = frame_->GetRecentFiles();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front(), target);

  // The next change goes to the new file with Ctrl+S.
  PressKey('i', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return Doc()->IsModified(); }));
  PressKey('s', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return !Doc()->IsModified(); }));
  EXPECT_NE(ReadAll(target).find("*000000051*0*P"), std::string::npos);
  EXPECT_EQ(ReadAll(opened), original_);
}

// Save As a name without an extension: ".edi" is added.
TEST_F(FileDialogsTest, SaveAsAddsTheExtension) {
  ASSERT_NE(OpenSample("x12/pyx12__multiple_st_loops.txt"), nullptr);
  ASSERT_TRUE(SaveAsTyping(TypeName(dir_ + "/no extension")));
  EXPECT_FALSE(fs::exists(dir_ + "/no extension"));
  EXPECT_EQ(ReadAll(dir_ + "/no extension.edi"), Doc()->WriteModel());
  EXPECT_EQ(Doc()->GetPathName(), dir_ + "/no extension.edi");
}

// Save As over a file that exists: the question names the file; Yes writes the document over
// it and renames the document, No (the key that answers it, and the default) writes nothing
// and leaves the document as it was, still modified.
TEST_F(FileDialogsTest, SaveAsOverAnExistingFileAsksFirst) {
  struct Case {
    const char* name;
    const char* key;  // the key that answers the question
    bool overwrite;
  };
  for (const Case& c : {Case{"yes", "alt+y", true}, Case{"no", "alt+n", false}, Case{"enter", "Return", false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
    const std::string opened = Doc()->GetPathName();
    ClickItem(Tree()->FindObjectItem(Doc()->GetFirstEnvelope()));
    PressKey('i', wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return Doc()->IsModified(); }));
    const std::string target = dir_ + "/existing " + c.name + ".edi";
    const std::string before = "ISA*not the document~\n";
    std::ofstream(target, std::ios::binary) << before;

    Loud loud;
    extraBoxes_ = 1;
    Answers seen([](wxDialog*) { return int(wxID_NONE); });  // notes the question's text
    AnswerWhenFocused answer(c.key);
    ASSERT_TRUE(SaveAsTyping(TypeName(target)));
    EXPECT_EQ(answer.Answered(), 1);
    Shot(std::string("save-as-over-") + c.name);
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0], "File '" + target + "' already exists, do you wish to overwrite it?");
    if (c.overwrite) {
      EXPECT_EQ(ReadAll(target), Doc()->WriteModel());
      EXPECT_EQ(Doc()->GetPathName(), target);
      EXPECT_FALSE(Doc()->IsModified());
    } else {
      EXPECT_EQ(ReadAll(target), before);
      EXPECT_EQ(Doc()->GetPathName(), opened);
      EXPECT_TRUE(Doc()->IsModified());
    }
    EXPECT_EQ(ReadAll(opened), original_);
    CloseUnsaved(frame_->GetActiveChild());
  }
}

// Save As from the XML view asks whether to save XML. Yes: the name typed without an extension
// gets ".xml", the file holds the XML of the document, and the document keeps its path, name and
// recent files (it is still the EDI file). No: an EDI file under ".edi", and the document
// follows it.
TEST_F(FileDialogsTest, SaveAsFromTheXmlViewAsksForXml) {
  for (const bool xml : {true, false}) {
    SCOPED_TRACE(xml ? "XML" : "EDI");
    ASSERT_NE(OpenFile("orders.edi", Fixture("orders.x12.edi")), nullptr);
    const std::string opened = Doc()->GetPathName();
    original_ = ReadAll(opened);
    CEDIGrp* group = Doc()->GetFirstEnvelope()->GetFirstGroup();
    ASSERT_NE(group, nullptr);
    ClickItem(Tree()->FindObjectItem(group->GetFirstTransaction()));
    PressKey('v', wxMOD_ALT);
    PressKey('m');  // View > Data (XML)
    ASSERT_TRUE(WaitFor([this] { return Doc()->GetViewMode() == 4; })) << Doc()->GetViewMode();
    std::string expectedXml;
    ASSERT_TRUE(Doc()->ExportXml(expectedXml));

    Loud loud;
    Answers seen([](wxDialog*) { return int(wxID_NONE); });
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    const std::string typed = dir_ + "/saved " + (xml ? "xml" : "edi");
    AnswerWhenFocused answer(xml ? "alt+y" : "alt+n");
    ChooserInput chooser("Save As", TypeName(typed), kChooserLimitMs);
    PressKey('s', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(chooser.Finish());
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(chooser.Shown(), 2);
    Settle(20);
    Shot(std::string("save-as-from-xml-view-") + (xml ? "xml" : "edi"));
    ASSERT_FALSE(seen.messages.empty());
    EXPECT_EQ(seen.messages[0], "You are viewing this EDI data in XML form. Would you like to save it as XML?");
    if (xml) {
      EXPECT_EQ(ReadAll(typed + ".xml"), expectedXml);
      EXPECT_EQ(Doc()->GetPathName(), opened);
      EXPECT_EQ(frame_->GetTitle(), "orders.edi - Corvane Tarnwell");
      EXPECT_EQ(frame_->GetRecentFiles().front(), opened);
    } else {
      EXPECT_EQ(ReadAll(typed + ".edi"), Doc()->WriteModel());
      EXPECT_EQ(Doc()->GetPathName(), typed + ".edi");
    }
    EXPECT_FALSE(fs::exists(typed));
    EXPECT_EQ(ReadAll(opened), original_);
    CloseUnsaved(frame_->GetActiveChild());
  }
}

// Export from the tree's context menu (right click on the second interchange, E): the chooser
// writes that interchange alone, byte for byte as it stands in the file; the document is left
// as it was.
TEST_F(FileDialogsTest, TreeMenuExportWritesTheInterchange) {
  ASSERT_NE(OpenSample("x12/staedi__simple997-multiple-interchanges.edi"), nullptr);
  CEDIEnv* second = Doc()->GetFirstEnvelope()->GetNext();
  ASSERT_NE(second, nullptr);
  const std::size_t from = original_.find("ISA*", 1);
  const std::size_t to = original_.find("ISA*", from + 1);
  ASSERT_NE(to, std::string::npos);
  const std::string expected = original_.substr(from, to - from);
  ASSERT_NE(expected.find("IEA*1*000000002~"), std::string::npos);

  const wxTreeItemId item = Tree()->FindObjectItem(second);
  ClickItem(item);
  wxRect rect;
  ASSERT_TRUE(Tree()->GetBoundingRect(item, rect, true));
  MoveTo(Tree(), rect.GetPosition() + wxPoint(4, rect.height / 2));
  AwaitClickDue();
  const std::string target = dir_ + "/exported.edi";
  ChooserInput chooser("Export Envelope to File", TypeName(target), kChooserLimitMs);
  {
    PickFromNextPopup pick({'e'});
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    NoteClick();
    EXPECT_TRUE(pick.Wait());
  }
  EXPECT_TRUE(chooser.Finish());
  EXPECT_EQ(chooser.Shown(), 1);
  Settle(20);
  Shot("export-envelope");
  EXPECT_EQ(ReadAll(target), expected);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(Doc()->GetPathName()), original_);
}

// File > Open (Ctrl+O) on a sample typed into the chooser's location field: the document holds
// the file's bytes and path, and its tree shows every interchange.
TEST_F(FileDialogsTest, OpenThroughTheChooserShowsTheTree) {
  const fs::path sample = samples::Dir() / "edifact/edifabric__Edifact_INVOIC_D00A_MultipleGroups.txt";
  const std::string bytes = samples::ReadBytes(sample);
  ASSERT_FALSE(bytes.empty()) << sample;
  frame_->Raise();
  MoveTo(frame_, wxPoint(500, 300));
  ChooserInput chooser("Open", TypeLocation(sample.string()), kChooserLimitMs);
  PressKey('o', wxMOD_CONTROL);
  EXPECT_TRUE(chooser.Finish());
  ASSERT_TRUE(WaitFor([this] { return frame_->GetDocumentCount() == 1; }, 500));
  Settle(20);
  Shot("open-through-chooser");
  EXPECT_EQ(Doc()->GetPathName(), sample.string());
  EXPECT_EQ(Doc()->GetRawData(), bytes);
  ASSERT_NE(Doc()->GetFirstEnvelope(), nullptr);
  EXPECT_EQ(Doc()->GetFirstEnvelope()->GetProperty("control"), "131");  // UNB+...+131
  const wxTreeItemId envItem = Tree()->FindObjectItem(Doc()->GetFirstEnvelope());
  ASSERT_TRUE(envItem.IsOk());
  EXPECT_TRUE(Tree()->IsVisible(envItem));
  EXPECT_EQ(frame_->GetTitle(), wxString(sample.filename().string()) + " - Corvane Tarnwell");
  EXPECT_EQ(frame_->GetRecentFiles().front(), sample.string());
}

// A location mistyped into the Open chooser (as a character lost to the chooser's completion
// under load once made it): Enter there puts up the toolkit's own "folder contents could not be
// displayed" box, which runs its loop inside the chooser's. The test input closes that box, types
// the location again and opens the file, where the run used to wait on the box for good.
TEST_F(FileDialogsTest, MistypedLocationInTheOpenChooserIsTypedAgain) {
  const std::string path = WriteFile("typed.x12", tarn::test::kX12Order);
  const std::string mistyped = dir_ + "/missing/typed.x12";
  frame_->Raise();
  MoveTo(frame_, wxPoint(500, 300));
  // (The box comes once the chooser has failed to read the folder: the second typing waits.)
  const std::vector<std::string> mistake = Then(TypeLocation(mistyped), {"sleep 1"});
  ChooserInput chooser("Open", Then(mistake, TypeLocation(path)), kChooserLimitMs);
  PressKey('o', wxMOD_CONTROL);
  EXPECT_TRUE(chooser.Finish());
  EXPECT_EQ(chooser.BoxesClosed(), 1);
  EXPECT_EQ(chooser.Retyped(), 1);
  ASSERT_TRUE(WaitFor([this] { return frame_->GetDocumentCount() == 1; }, 500));
  EXPECT_EQ(Doc()->GetPathName(), path);
  EXPECT_EQ(Doc()->GetRawData(), std::string(tarn::test::kX12Order));
}

// The choosers remember where the user works: the first Ctrl+O of a run shows the start folder
// of the settings; once a file was opened from another folder the next Ctrl+O shows that one;
// Save As (Ctrl+Shift+S) of a document shows the document's own folder and offers the file
// types Open offers, the document's kind first.
TEST_F(FileDialogsTest, ChoosersStartWhereTheUserWorks) {
  const std::string start = dir_ + "/start";
  const std::string in = dir_ + "/in";
  const std::string kept = dir_ + "/kept";
  for (const std::string& folder : {start, in, kept}) fs::create_directory(folder);
  WriteProfileString("EDI", "DefaultDir", start.c_str());
  CloseWindows();
  ShowFrame();  // a new run: it reads the start folder
  const std::string order = WriteFile("in/order.x12", tarn::test::kX12Order);
  const std::string admit = WriteFile("kept/admit.hl7", tarn::test::kX12Order);
  auto chooser = [this](const std::string& title, const std::vector<std::string>& keys, int key, int modifiers) {
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    auto input = std::make_unique<ChooserInput>(title, keys, kChooserLimitMs);
    PressKey(key, modifiers);
    EXPECT_TRUE(input->Finish()) << title;
    Settle(20);
    return input;
  };
  const auto first = chooser("Open", TypeLocation(order), 'o', wxMOD_CONTROL);
  ASSERT_EQ(first->Folders().size(), 1u);
  EXPECT_EQ(first->Folders()[0], start);
  ASSERT_TRUE(WaitFor([this] { return frame_->GetDocumentCount() == 1; }, 500));

  const auto second = chooser("Open", {"key Escape"}, 'o', wxMOD_CONTROL);
  ASSERT_EQ(second->Folders().size(), 1u);
  EXPECT_EQ(second->Folders()[0], in) << "the second Open shows the folder the first one opened from";
  const std::vector<std::string> openTypes = second->Filters()[0];
  ASSERT_GE(openTypes.size(), 5u);
  EXPECT_EQ(openTypes[0], "EDI and Text Files (*.edi;*.hl7;*.mim;*.txt;*.x12)");

  // A document from a third folder, opened without a chooser: Save As shows its folder.
  ASSERT_TRUE(frame_->OpenDocumentFile(admit));
  Settle(20);
  ASSERT_EQ(Doc()->GetPathName(), admit);
  const auto save = chooser("Save As", {"sleep 0.5", "key Escape"}, 's', wxMOD_CONTROL | wxMOD_SHIFT);
  Shot("save-as-starts-in-document-folder");
  ASSERT_EQ(save->Folders().size(), 1u);
  EXPECT_EQ(save->Folders()[0], kept);
  EXPECT_EQ(save->Filters()[0], openTypes) << "Save As offers the types Open offers";
  EXPECT_EQ(Doc()->GetPathName(), admit) << "a cancelled Save As keeps the document where it was";

  // Open after the cancelled Save As: still the folder of the last file chosen.
  const auto third = chooser("Open", {"key Escape"}, 'o', wxMOD_CONTROL);
  ASSERT_EQ(third->Folders().size(), 1u);
  EXPECT_EQ(third->Folders()[0], in);
}

// The Options dialog (Tools > Options): "..." opens the folder browser, the folder typed there
// fills "Start in folder:", OK stores it in the settings file, and a window made afterwards (a
// new run) starts its first Open there. Cancel stores nothing.
TEST_F(FileDialogsTest, OptionsStartFolderChosenInTheBrowser) {
  const std::string stored = dir_ + "/stored start";
  const std::string chosen = dir_ + "/chosen start";
  fs::create_directory(stored);
  fs::create_directory(chosen);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    WriteProfileString("EDI", "DefaultDir", stored.c_str());
    // The dialog's controls are looked up at each step, never kept: should a watch end the
    // dialog, the steps find nothing instead of reading a control that is gone.
    auto option = [](int id) -> wxWindow* {
      COptionsDlg* dialog = ShownDialog<COptionsDlg>();
      return dialog ? dialog->FindWindow(id) : nullptr;
    };
    auto startIn = [option] {
      auto* field = dynamic_cast<wxTextCtrl*>(option(1099));
      return field ? field->GetValue().utf8_string() : std::string("<no field>");
    };
    std::string shownAtStart;
    std::string shownAfterBrowse;
    InputScript script(Steps({
        {Until([] { return ShownDialog<COptionsDlg>() != nullptr; }), Pause(6),
         Do([&] { shownAtStart = startIn(); })},
        ClickOn([option] { return option(1110); }),
        {Until([&] { return startIn() == chosen; }), Pause(6),
         Do([&] { shownAfterBrowse = startIn(); Shot("options-after-browse"); })},
        ClickOn([option, ok] { return option(ok ? wxID_OK : wxID_CANCEL); }),
    }));
    ChooserInput chooser("Select folder to start in", TypeLocation(chosen), kChooserLimitMs);
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    PressKey('t', wxMOD_ALT);
    PressKey('o');
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
    EXPECT_TRUE(chooser.Finish());
    EXPECT_EQ(chooser.Shown(), 2);  // the Options dialog and the browser
    EXPECT_EQ(shownAtStart, stored);
    EXPECT_EQ(shownAfterBrowse, chosen);
    WaitFor([] { return ShownDialog<COptionsDlg>() == nullptr; });
    EXPECT_EQ(GetProfileString("EDI", "DefaultDir", "<none>"), ok ? chosen : stored);
    // The settings file itself holds it (what the next run reads).
    const std::string hive = ReadAll(reg::HiveFilePath(reg::HKEY_CURRENT_USER));
    EXPECT_NE(hive.find("\"DefaultDir\"=\"" + (ok ? chosen : stored) + "\""), std::string::npos) << hive;
  }
  // A new window's first Open dialog starts in the stored folder.
  std::vector<std::string> folders;
  Answers boxes([&folders](wxDialog* dialog) {
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) folders.push_back(files->GetDirectory().utf8_string());
    return int(wxID_CANCEL);
  });
  CloseWindows();
  ShowFrame();
  frame_->Raise();
  MoveTo(frame_, wxPoint(500, 300));
  PressKey('o', wxMOD_CONTROL);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0], chosen);
}

// Split Envelope (Edit > Split Envelope with an interchange marked): the folder is the one the
// typed pattern names; OK writes one interchange per transaction there, the last message says
// the split is done, and the pattern is kept for the next split.
TEST_F(FileDialogsTest, SplitWritesIntoTheFolderThePatternNames) {
  ASSERT_NE(OpenSample("x12/pyx12__multiple_st_loops.txt"), nullptr);
  const std::string folder = dir_ + "/split out";
  fs::create_directory(folder);
  const std::string pattern = folder + "/piece{seq}_{txn}.edi";
  ClickItem(Tree()->FindObjectItem(Doc()->GetFirstEnvelope()));
  Loud loud;
  Answers done([](wxDialog* dialog) { return dynamic_cast<CDlgSplitEnvelope*>(dialog) ? int(wxID_NONE) : int(wxID_OK); });
  std::vector<std::string> fields;
  std::vector<std::string> names;
  ModalWatch watch;
  InputScript script(Steps({
      {Until([] { return ShownDialog<CDlgSplitEnvelope>() != nullptr; }), Pause(6)},
      KeyPress('a', wxMOD_CONTROL),  // the pattern field has the focus
      Typing(pattern),
      // The fields are read once the whole pattern has arrived (a loaded display delivers
      // typed keys late).
      {Until([&] {
         const std::vector<std::string> now = FieldTexts(ShownDialog<CDlgSplitEnvelope>());
         return std::find(now.begin(), now.end(), pattern) != now.end();
       }),
       Do([&] {
         auto* dialog = ShownDialog<CDlgSplitEnvelope>();
         fields = FieldTexts(dialog);
         names = dialog->GetNames();
         Shot("split-pattern-typed");
       })},
      ClickOn([] { return ShownDialog<CDlgSplitEnvelope>()->FindWindow(wxID_OK); }),
  }));
  frame_->Raise();
  MoveTo(frame_, wxPoint(500, 300));
  PressKey('e', wxMOD_ALT);
  PressKey('s');
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 3000));
  WaitFor([] { return ShownDialog<CDlgSplitEnvelope>() == nullptr; });
  Settle(20);
  // The folder box shows the pattern's folder.
  EXPECT_NE(std::find(fields.begin(), fields.end(), folder + "/"), fields.end()) << ::testing::PrintToString(fields);
  EXPECT_EQ(names, (std::vector<std::string>{"piece1_0001.edi", "piece2_0002.edi", "piece3_0003.edi",
                                             "piece4_0004.edi"}));
  ASSERT_FALSE(done.messages.empty());
  EXPECT_EQ(done.messages.back(), "Splitting complete.");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder)) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, names);
  for (std::size_t n = 0; n < written.size(); ++n) {
    const std::string bytes = ReadAll(folder + "/" + written[n]);
    EXPECT_EQ(bytes.rfind("ISA*", 0), 0u) << written[n];
    EXPECT_NE(bytes.find("ST*834*000" + std::to_string(n + 1) + "*"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("ST*", bytes.find("ST*") + 1), std::string::npos) << "more than one transaction";
    EXPECT_NE(bytes.find("IEA*1*"), std::string::npos);
  }
  EXPECT_EQ(GetProfileString("Settings", "SplitPattern", "<none>"), pattern);
  EXPECT_EQ(ReadAll(Doc()->GetPathName()), original_);
}

}  // namespace
}  // namespace tarn::ui::test
