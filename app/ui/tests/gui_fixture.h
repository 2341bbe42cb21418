#pragma once
// Shared parts of the window tests: each test gets an empty settings folder, events are
// pumped through the toolkit, and frames are closed the way the user closes them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "document/settings.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/display_state.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_standard_info.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_list_view.h"
#include "tarnix_test_dir.h"

namespace tarn::ui::test {

// Lets the toolkit deliver pending events (size, paint, CallAfter).
inline void Pump(int rounds = 6) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxTheApp->ProcessIdle();
  }
}

// Clicks the tests send on one place come more than the toolkit's double-click time apart
// (400 ms unless set otherwise): two single clicks one after the other there would otherwise
// make a double click whenever the machine runs the steps between them quickly, and a double
// click opens an item's properties or a segment's editor. Each click helper waits until its
// click is due and notes the time and place of its own.
struct LastClick {
  std::chrono::steady_clock::time_point time;
  wxPoint at{-1000, -1000};  // on the screen
};
inline LastClick& LastClickMade() {
  static LastClick last;
  return last;
}
inline bool ClickDue(const wxPoint& at = wxGetMousePosition()) {
  const LastClick& last = LastClickMade();
  const wxPoint moved = at - last.at;
  return std::abs(moved.x) > 8 || std::abs(moved.y) > 8 ||
         std::chrono::steady_clock::now() >= last.time + std::chrono::milliseconds(600);
}
inline void NoteClick(const wxPoint& at = wxGetMousePosition()) {
  LastClickMade() = {std::chrono::steady_clock::now(), at};
}
// Handles events until a click at `at` is due.
inline void AwaitClickDue(const wxPoint& at = wxGetMousePosition()) {
  while (!ClickDue(at)) {
    Pump(1);
    wxMilliSleep(10);
  }
}

// Clicks a tree item as the user does, through the display server, and waits until the tree
// has taken it as its focused item.
inline void ClickTreeItem(wxTreeCtrl* tree, const wxTreeItemId& item) {
  tree->EnsureVisible(item);
  Pump();
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
  wxUIActionSimulator sim;
  sim.MouseMove(tree->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.height / 2)));
  Pump();
  AwaitClickDue();
  sim.MouseClick();
  NoteClick();
  for (int i = 0; i < 50 && tree->GetFocusedItem() != item; ++i) Pump(1);
}

// Closes a frame as the user would (its close handler runs) and destroys it.
inline void CloseFrame(wxFrame* frame) {
  frame->Close(true);
  Pump();
}

// Closes a document window as a test's last step: its document is made unmodified first, so no
// save question comes.
inline void CloseUnsaved(CChildFrame* child) {
  child->GetDocument()->SetModifiedFlag(false);
  child->Close(true);
  Pump();
}

// Closes the main frame as a test's last step, every document made unmodified first.
inline void CloseUnsaved(CMainFrame* frame) {
  for (int i = 0; i < frame->GetDocumentCount(); ++i)
    if (CChildFrame* child = frame->GetChildAt(i); child && child->GetDocument())
      child->GetDocument()->SetModifiedFlag(false);
  CloseFrame(frame);
}

// The bytes of a file as they are on disk (empty when it cannot be read).
inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A file that holds no EDI text, as the tests name it to the program, with what the test wants
// of it (the key that answers its box, the reason the box gives).
struct FileWithoutEdi {
  const char* name;
  std::string bytes;
  const char* want;
};
// The files without EDI text an analyst meets: the first 3,000 bytes of a program (/bin/ls) as
// "x.edi", wanting `forProgram`, and an empty file "empty.edi", wanting `forEmpty`. A test
// failure when the program is shorter than that.
inline std::vector<FileWithoutEdi> FilesWithoutEdi(const char* forProgram, const char* forEmpty) {
  std::string program = ReadAll("/bin/ls");
  EXPECT_GE(program.size(), 3000u) << "/bin/ls is too short to stand for a program";
  program.resize(3000);
  return {{"x.edi", program, forProgram}, {"empty.edi", "", forEmpty}};
}

// The bytes of a fixture file of tests/data.
inline std::string Fixture(const std::string& name) { return ReadAll(std::string(TARNIX_TEST_DIR) + "/data/" + name); }

// The bytes of a file of the shared samples folder (`relative` below samples::Dir()); a test
// failure at the caller's line when there are none.
using samples::Sample;

// `text` with the first `from` replaced by `to`; a test failure when `from` is not there.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The bytes with every line feed that has no carriage return before it given one, as SMTP
// carries a text.
inline std::string WithCrLf(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

// A picture of the display as it is now, when TARNIX_SHOT_DIR names a folder (also from inside
// a dialog's loop, where Shot's own event pumping must not run).
inline void ShotNow(const std::string& name) {
  const char* dir = getenv("TARNIX_SHOT_DIR");
  if (!dir || !*dir) return;
  const std::string cmd = "import -window root '" + std::string(dir) + "/" + name + ".png'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << "screenshot failed: " << cmd;
}

// Saves a picture of the virtual display when TARNIX_SHOT_DIR names a folder (to look at what
// a test drew).
inline void Shot(const std::string& name) {
  const char* dir = getenv("TARNIX_SHOT_DIR");
  if (!dir || !*dir) return;
  // The toolkit paints on its frame clock: give it time to bring the screen up to date.
  for (int i = 0; i < 25; ++i) {
    Pump(1);
    wxMilliSleep(20);
  }
  ShotNow(name);
}

// Presses a button of a shown dialog as the user does.
inline void Click(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// Answers the modal boxes that would be shown, counting them.
class Answers : public wxModalDialogHook {
 public:
  explicit Answers(std::function<int(wxDialog*)> answer) : answer_(std::move(answer)) { Register(); }
  ~Answers() override { Unregister(); }
  int shown = 0;
  std::vector<wxString> messages;

 protected:
  int Enter(wxDialog* dialog) override {
    ++shown;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) messages.push_back(box->GetMessage());
    return answer_(dialog);
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<int(wxDialog*)> answer_;
};

// Answers OK to every message box shown while it lives and keeps its text; other dialogs are
// left to the test's own input.
class MessageBoxesAnswered : public Answers {
 public:
  MessageBoxesAnswered()
      : Answers([](wxDialog* dialog) { return dynamic_cast<wxMessageDialog*>(dialog) ? int(wxID_OK) : int(wxID_NONE); }) {}
  // The boxes' texts, in the order they were shown.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const wxString& message : messages) texts.push_back(message.utf8_string());
    return texts;
  }
};

// Boxes are shown in these tests (the window tests run quiet otherwise).
class Loud {
 public:
  Loud() : old_(GetQuietFlag()) { SetQuietFlag(0); }
  ~Loud() { SetQuietFlag(old_); }

 private:
  int old_;
};

// The answer a user who goes on gives a message box: Yes to a question, else OK.
inline int AgreeTo(wxDialog* dialog) {
  auto* box = dynamic_cast<wxMessageDialog*>(dialog);
  return box && (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarngui-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("TARNIX_REGISTRY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    Pump();
    std::filesystem::remove_all(dir_);
  }

  // Writes a file below the test folder and returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;

  std::string dir_;
};

// A point over the character `index` of a segment list row's Data text.
inline wxPoint ValuePoint(CEDIListView* list, int row, int index) {
  const int y = row * list->GetRowHeight() + list->GetRowHeight() / 2;
  for (int x = list->GetColumnWidth(0); x < list->GetClientSize().x; ++x) {
    bool right = false;
    if (list->CharIndexFromPoint(wxPoint(x, y), row, &right) == index && !right) return wxPoint(x, y);
  }
  ADD_FAILURE() << "no point over character " << index << " of row " << row;
  return wxPoint(list->GetColumnWidth(0) + 20, y);
}

// The first segment list row whose Data text starts with `start`.
inline int RowStarting(CEDIListView* list, const std::string& start) {
  for (int r = 0; r < list->GetRows().GetRowCount(); ++r)
    if (list->GetRows().GetCellText(r, 1).rfind(start, 0) == 0) return r;
  ADD_FAILURE() << "no row " << start;
  return 0;
}

// The document windows' tests: the settings folder of GuiTest, the Edit view as the default
// view, the build's dictionaries bound through a manager as the program binds its own (codes checked
// as the settings say), message boxes kept back (the quiet flag set) and a main frame
// (ShowFrame). TearDown answers no save question (every document is made
// unmodified), closes the frame and resets the sheet runner and the dictionaries' lists.
class DocumentWindowTest : public GuiTest {
 protected:
  // `defaultView` is the view a document window opens beside the tree (0 the HTML page,
  // 1 the segment list).
  explicit DocumentWindowTest(int defaultView = 1) : defaultView_(defaultView) {}
  void SetUp() override {
    GuiTest::SetUp();
    WriteProfileInt("View", "DefaultView", defaultView_);
    quietBefore_ = GetQuietFlag();
    SetQuietFlag(1);
    StartManager(TARNIX_BUILD_DICTIONARY_DIR);
  }
  void TearDown() override {
    CloseWindows();
    SetSheetRunner(nullptr);
    manager_.reset();
    ResetStandardVersionLists();
    SetQuietFlag(quietBefore_);
    GuiTest::TearDown();
  }
  // Puts the dictionaries the program ships in place of the tests' own, as the user has them.
  // A frame keeps the manager it was made with, so a frame shown before is made again, at its
  // size, over the new manager (it would hold the old one after it is gone).
  // (The size asked for, not the one read back: the first window of a process is sized by the
  // toolkit and the manager a moment after it is shown, and reads back small until then.)
  void UseShippedDictionaries() {
    const wxSize shownAt = frame_ ? shownSize_ : wxSize();
    CloseWindows();
    manager_.reset();
    ResetStandardVersionLists();
    StartManager(std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries");
    if (shownAt != wxSize()) ShowFrame(shownAt.x, shownAt.y);
  }
  // Makes and shows the main frame, and lets it be placed where it stays (beside a window
  // manager a moment after it is shown): a point computed in it before then may miss.
  CMainFrame* ShowFrame(int width = 1000, int height = 700) {
    frame_ = new CMainFrame(manager_.get());
    frame_->SetSize(0, 0, width, height);
    frame_->Show();
    shownSize_ = wxSize(width, height);
    for (int round = 0; round < 500 && !PlacedOnScreen(frame_); ++round) {
      Pump();
      wxMilliSleep(10);
    }
    Pump();
    return frame_;
  }
  // Opens the bytes as the file `name` the way the user opens a file; the active document
  // window (null when the file did not open).
  CChildFrame* OpenFile(const std::string& name, const std::string& bytes) {
    if (!frame_->OpenDocumentFile(WriteFile(name, bytes))) return nullptr;
    Pump();
    return frame_->GetActiveChild();
  }
  // Opens a file of the samples folder the same way, its bytes (kept in original_) written into
  // the test folder under its own name; null when there is no such sample.
  CChildFrame* OpenSample(const std::string& relative) {
    original_ = samples::ReadBytes(samples::Dir() / relative);
    if (original_.empty()) {
      ADD_FAILURE() << "no sample " << (samples::Dir() / relative);
      return nullptr;
    }
    return OpenFile(std::filesystem::path(relative).filename().string(), original_);
  }
  // Closes the main frame and its documents without a save question.
  void CloseWindows() {
    if (!frame_) return;
    CloseUnsaved(frame_);
    frame_ = nullptr;
  }

  std::unique_ptr<CEDIDictionaryManager> manager_;
  CMainFrame* frame_ = nullptr;
  wxSize shownSize_;
  std::string original_;  // the bytes of the file OpenSample opened last

 private:
  // Binds the dictionaries of `folder` through a manager started as the program starts its own.
  void StartManager(const std::string& folder) {
    manager_ = dictmgr_test::StartManagerOn(folder);
    manager_->SetVerifyCodes(EdiSettings::VerifyCodes());
  }

  int defaultView_;
  int quietBefore_ = 1;
};

}  // namespace tarn::ui::test
