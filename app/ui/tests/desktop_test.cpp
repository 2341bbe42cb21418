// The window as a desktop program: the close question saves on Enter, a file name outside
// Latin-1 reads as written everywhere it shows (title, tab, recent files, the desktop's
// recently-used list) and saves to its own path, and files dropped on a document's tree or
// view open. Every step is real input: keys and mouse moves through the X server.
#include <gtk/gtk.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/aui/auibook.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/second_view.h"

namespace tarn::ui::test {
namespace {

// From a thread of the test: once the box titled "Corvane Tarnwell" is on the screen, gives it
// the keyboard and presses Return, again whenever `gone` does not hold a while later (a key that
// came before the box could take it is lost); whether a key could be sent.
bool PressReturnOnTheBox(const std::atomic<bool>& gone) {
  const std::string box = " --onlyvisible --name '^Corvane Tarnwell$'";
  auto xdotool = [](const std::string& words) { return std::system(("xdotool " + words + " >/dev/null 2>&1").c_str()); };
  if (xdotool("search --sync" + box) != 0) return false;
  bool sent = false;
  for (int i = 0; i < 30 && !gone; ++i) {
    sent = xdotool("search" + box + " windowfocus --sync %1 mousemove --window %1 5 5 key Return") == 0 || sent;
    for (int j = 0; j < 200 && !gone; ++j) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return sent;
}

class DesktopTest : public DocumentWindowTest {
 protected:
  // Moves the pointer over the window and clicks, so that it has the keyboard (the test's X
  // server has no window manager: the keyboard goes where the pointer is).
  static void ClickOn(wxWindow* window) {
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenPosition() + wxPoint(20, 12));
    Pump();
    sim.MouseClick();
    Pump();
  }
  // Waits until `ready` holds (the toolkit's loop running meanwhile).
  static bool WaitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 3000; ++i) {
      if (ready()) return true;
      Pump(1);
      wxMilliSleep(10);
    }
    return ready();
  }
};

// A modified document and the window closed: the question's default button is Save, so Enter
// writes the changes to the file and the window closes.
TEST_F(DesktopTest, CloseQuestionSavesOnEnter) {
  ShowFrame();
  CChildFrame* child = OpenFile("order.edi", Fixture("orders.x12.edi"));
  ASSERT_NE(child, nullptr);
  const std::string path = child->GetDocument()->GetPathName();
  child->GetDocument()->GetFile()->GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000777");
  child->GetDocument()->SetModifiedFlag(true);
  Pump();
  // The window's title carries the tab's modified mark.
  EXPECT_EQ(frame_->GetTitle(), "order.edi * - Corvane Tarnwell");

  Loud loud;
  std::vector<wxString> asked;
  // The box is shown for real; Enter goes to it through the X server.
  std::thread keys;
  std::atomic<bool> gone{false};
  std::atomic<bool> answered{false};
  Answers answers([&](wxDialog* dialog) {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) asked.push_back(box->GetMessage());
    if (!keys.joinable()) keys = std::thread([&] { answered = PressReturnOnTheBox(gone); });
    return int(wxID_NONE);
  });
  CMainFrame* frame = frame_;
  const bool closed = frame->Close();
  gone = true;
  if (keys.joinable()) keys.join();
  EXPECT_TRUE(answered) << "xdotool could not answer the box";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Save changes to order.edi?");
  EXPECT_TRUE(closed);
  frame_ = nullptr;  // closed and destroyed with its documents
  Pump();
  const std::string saved = Fixture("orders.x12.edi");
  std::ifstream in(path, std::ios::binary);
  const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(now.find("*000000777*"), std::string::npos) << now.substr(0, 120);
  EXPECT_NE(now, saved);
}

// A name outside Latin-1: the title, the tab, the recent-file menu, the stored recent list and
// the desktop's recently-used list show it as written, and Ctrl+S saves to that very file.
TEST_F(DesktopTest, UnicodeFileNameReadsAsWrittenAndSavesToItsPath) {
  const std::string name = "my order \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.edi";  // "my order ü 日本.edi"
  const wxString shown = wxString::FromUTF8(name);
  ShowFrame();
  CChildFrame* child = OpenFile(name, Fixture("orders.x12.edi"));
  ASSERT_NE(child, nullptr);
  const std::string path = dir_ + "/" + name;
  EXPECT_EQ(child->GetDocument()->GetPathName(), path);
  EXPECT_EQ(frame_->GetTitle(), shown + " - Corvane Tarnwell");
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageText(0), shown);
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageToolTip(0), wxString::FromUTF8(path));
  ASSERT_EQ(frame_->GetRecentFiles().size(), 1u);
  EXPECT_EQ(frame_->GetRecentFiles()[0], path);
  wxMenuItem* recent = frame_->GetMenuBar()->FindItem(ID_FILE_MRU_FIRST);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->GetItemLabel(), "&1 " + shown);
  // The desktop's list names the file by its real URI.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  ASSERT_NE(uri, nullptr);
  const std::string link = uri;
  g_free(uri);
  // The desktop adds it once it has looked at the file.
  EXPECT_TRUE(WaitFor([&] { return gtk_recent_manager_has_item(gtk_recent_manager_get_default(), link.c_str()); }))
      << link;

  // Changed and saved with Ctrl+S: the bytes go to the file of that name, no other is made.
  child->GetDocument()->GetFile()->GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000555");
  child->GetDocument()->SetModifiedFlag(true);
  Pump();
  EXPECT_EQ(frame_->GetTitle(), shown + " * - Corvane Tarnwell");
  ClickOn(child->GetTreeView());
  wxUIActionSimulator sim;
  sim.Char('s', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return !child->GetDocument()->IsModified(); })) << "Ctrl+S did not save";
  std::ifstream in(path, std::ios::binary);
  const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(now.find("*000000555*"), std::string::npos);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    files += e.path().extension() == ".edi";
  EXPECT_EQ(files, 1);

  // The stored list keeps the path's bytes: the next start shows and opens the same file.
  CloseWindows();
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), path);
  ShowFrame();
  ASSERT_EQ(frame_->GetRecentFiles(), std::vector<std::string>{path});
  EXPECT_EQ(frame_->GetMenuBar()->FindItem(ID_FILE_MRU_FIRST)->GetItemLabel(), "&1 " + shown);
  // Opened from the menu by its keys: Alt+F, then 1.
  ClickOn(frame_->GetDocumentTabs());
  sim.Char('f', wxMOD_ALT);
  Pump();
  sim.Char('1');
  ASSERT_TRUE(WaitFor([&] { return frame_->GetDocumentCount() == 1; })) << "the recent file did not open";
  EXPECT_EQ(frame_->GetActiveDocument()->GetPathName(), path);
}

// Notes when a window of this process hears of the drag (the toolkit's drag motion) while the
// pointer is over `target`: the target's drop handler has answered that motion by the time the
// window's loop runs again, so a button let go after it drops there.
class DragMotionOver {
 public:
  explicit DragMotionOver(wxWindow* target)
      : target_(target), signal_(g_signal_lookup("drag-motion", GTK_TYPE_WIDGET)),
        hook_(g_signal_add_emission_hook(signal_, 0, &DragMotionOver::OnMotion, this, nullptr)) {}
  ~DragMotionOver() { g_signal_remove_emission_hook(signal_, hook_); }
  DragMotionOver(const DragMotionOver&) = delete;
  DragMotionOver& operator=(const DragMotionOver&) = delete;
  bool Seen() const { return seen_; }

 private:
  static gboolean OnMotion(GSignalInvocationHint*, guint, const GValue*, gpointer self) {
    auto* watch = static_cast<DragMotionOver*>(self);
    if (watch->target_->GetScreenRect().Contains(wxGetMousePosition())) watch->seen_ = true;
    return TRUE;
  }

  wxWindow* target_;
  guint signal_;
  gulong hook_;
  bool seen_ = false;
};

// A file source of this process: a drag of the file starts when the mouse moves with the left
// button down over it.
class FileSource : public wxFrame {
 public:
  explicit FileSource(const std::string& path)
      : wxFrame(nullptr, wxID_ANY, "source", wxPoint(1060, 80), wxSize(180, 160)), path_(path) {
    auto* panel = new wxPanel(this);
    panel->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
      if (!event.LeftIsDown() || dragging_) return;
      dragging_ = true;
      ++begun;
      wxFileDataObject data;
      data.AddFile(wxString::FromUTF8(path_));
      wxDropSource source(data, this);
      result = source.DoDragDrop(wxDrag_CopyOnly);
      dragging_ = false;
    });
  }
  wxDragResult result = wxDragNone;
  std::atomic<int> begun{0};  // drags started

 private:
  std::string path_;
  bool dragging_ = false;
};

// Files dragged from another window and dropped on the tree, then on the second view, open as
// documents (as they did only on the tab strip).
TEST_F(DesktopTest, FilesDroppedOnTheTreeOrTheViewOpen) {
  ShowFrame();
  CChildFrame* child = OpenFile("first.edi", Fixture("orders.x12.edi"));
  ASSERT_NE(child, nullptr);
  const struct {
    const char* name;
    bool onTree;
  } cases[] = {{"dropped on tree.edi", true}, {"dropped on view.edi", false}};
  int count = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.name, Fixture("orders.x12.edi"));
    auto* source = new FileSource(path);
    source->Show();
    Pump();
    CChildFrame* active = frame_->GetActiveChild();
    wxWindow* target = c.onTree ? static_cast<wxWindow*>(active->GetTreeView()) : active->GetSecondView()->GetWindow();
    ASSERT_TRUE(WaitFor([&] { return source->IsShownOnScreen(); }));
    const wxPoint from = source->GetScreenPosition() + wxPoint(60, 60);
    const wxPoint to = target->GetScreenPosition() + wxPoint(target->GetSize().x / 2, target->GetSize().y / 2);
    // The button comes up once the target has heard of the drag where the pointer is.
    DragMotionOver over(target);
    EXPECT_EQ(DragThroughDisplay(from, to, "", source->begun, [&over] { return over.Seen(); }), "");
    EXPECT_EQ(source->begun.load(), 1);
    ++count;
    ASSERT_TRUE(WaitFor([&] { return frame_->GetDocumentCount() == count; })) << "the dropped file did not open";
    EXPECT_EQ(frame_->GetActiveDocument()->GetPathName(), path);
    EXPECT_EQ(source->result, wxDragCopy);
    source->Destroy();
    Pump();
  }
}

}  // namespace
}  // namespace tarn::ui::test
