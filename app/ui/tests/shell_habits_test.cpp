// The shell as a desktop user expects it: a file that holds no EDI says so in one box that names
// the file and the reason, fits the screen and stands over the window; Ctrl+C in the Diagnostics
// list copies its rows; the Errors pane names a segment by its place in the transaction (as the
// batch log does) and prints a report with its pictures inside it; looking at the control
// numbers writes nothing. Every step is real input through the display server.
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/report_viewer.h"
#include "app/ui/tests/chooser_commands.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/partner_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/registry.h"
#include "common/ui/wx_text.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "tools/ui/control_numbers_dialog.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

constexpr int kChooserLimitMs = 60000;

// The program's message boxes as the user sees them: each one that comes up is looked at once it
// has stood on the screen a moment (where its frame lies, the screen it is on, its text), a
// picture is taken, and it is answered as a click on OK answers it.
class BoxWatch {
 public:
  struct Seen {
    std::string text;
    GdkRectangle box{};
    GdkRectangle screen{};
  };
  explicit BoxWatch(std::string shot = {}) : shot_(std::move(shot)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
    timer_.Start(100);
  }
  const std::vector<Seen>& Boxes() const { return seen_; }

 private:
  void Look() {
    GtkWidget* box = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
      if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) box = GTK_WIDGET(w->data);
    g_list_free(windows);
    if (!box) {
      ticks_ = 0;
      return;
    }
    if (++ticks_ < 6) return;  // placed by the window manager and drawn
    ticks_ = 0;
    Seen seen;
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    seen.text = text ? text : "";
    g_free(text);
    GdkWindow* window = gtk_widget_get_window(box);
    gdk_window_get_frame_extents(window, &seen.box);
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gtk_widget_get_display(box), window), &seen.screen);
    if (!shot_.empty()) ShotNow(shot_ + "-" + std::to_string(seen_.size() + 1));
    seen_.push_back(seen);
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  }

  std::string shot_;
  wxTimer timer_;
  int ticks_ = 0;
  std::vector<Seen> seen_;
};

// The frame of a window on the screen, decorations included.
GdkRectangle FrameOnScreen(wxWindow* window) {
  GdkRectangle rect{};
  gdk_window_get_frame_extents(gtk_widget_get_window(window->GetHandle()), &rect);
  return rect;
}

class ShellHabitsTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }
  void TearDown() override {
    EmptyClipboard();
    DocumentWindowTest::TearDown();
  }

  // Ctrl+O with `path` typed into the chooser's location field; the boxes its opening showed.
  std::vector<BoxWatch::Seen> OpenThroughTheChooser(const std::string& path, const std::string& shot) {
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    BoxWatch watch(shot);
    ChooserInput chooser("Open", TypeLocation(path), kChooserLimitMs);
    PressKey('o', wxMOD_CONTROL);
    EXPECT_TRUE(chooser.Finish()) << path;
    Settle(20);
    return watch.Boxes();
  }
};

// Data that is no EDI text (the first 3,000 bytes of a program; an empty file) opened through
// Ctrl+O: one box says which file and why, it fits the screen and stands centred on the window,
// and no document opens. A folder named to the window (as a command line names it) says so too.
TEST_F(ShellHabitsTest, AFileWithoutEdiSaysWhichAndWhyInOneBoxOverTheWindow) {
  Loud loud;
  const std::vector<FileWithoutEdi> cases = FilesWithoutEdi("it holds binary data, not EDI text", "the file is empty");
  ASSERT_FALSE(HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.name, c.bytes);
    const std::vector<BoxWatch::Seen> boxes = OpenThroughTheChooser(path, std::string("no-edi-box-") + c.name);
    ASSERT_EQ(boxes.size(), 1u) << "one box, not a summary of the bytes and another";
    EXPECT_EQ(boxes[0].text, "Could not open '" + path + "': " + c.want + ".");
    const GdkRectangle& box = boxes[0].box;
    const GdkRectangle& screen = boxes[0].screen;
    EXPECT_GE(box.x, screen.x);
    EXPECT_GE(box.y, screen.y);
    EXPECT_LE(box.x + box.width, screen.x + screen.width) << "the box reaches past the screen's right edge";
    EXPECT_LE(box.y + box.height, screen.y + screen.height);
    const GdkRectangle main = FrameOnScreen(frame_);
    EXPECT_NEAR(box.x + box.width / 2, main.x + main.width / 2, 40) << "not centred on the window";
    EXPECT_NEAR(box.y + box.height / 2, main.y + main.height / 2, 60) << "not centred on the window";
    EXPECT_EQ(frame_->GetDocumentCount(), 0);
  }
  const std::string folder = dir_ + "/a folder.edi";
  fs::create_directory(folder);
  BoxWatch watch;
  EXPECT_FALSE(frame_->OpenDocumentFile(folder));
  WaitFor([&] { return !watch.Boxes().empty(); }, 100);
  ASSERT_EQ(watch.Boxes().size(), 1u);
  EXPECT_EQ(watch.Boxes()[0].text, "Could not open '" + folder + "': it is a folder.");
}

// The Diagnostics list clicked, then Ctrl+C: the clipboard holds the clicked row as the list
// shows it (time, kind, text), not the document's selection.
TEST_F(ShellHabitsTest, CtrlCInTheDiagnosticsListCopiesItsRows) {
  ASSERT_NE(OpenFile("orders.edi", Fixture("orders.x12.edi")), nullptr);
  frame_->GetPaneBar(ID_VIEW_DIAGNOSTICS_PANE)->ShowBar(true);
  Settle(20);
  CDebugWindow* pane = frame_->GetDiagnosticsPane();
  wxListView* list = pane->GetList();
  ASSERT_GE(list->GetItemCount(), 1);
  long row = -1;
  for (long r = 0; r < list->GetItemCount() && row < 0; ++r)
    if (list->GetItemText(r, 2).StartsWith("Opened '")) row = r;
  ASSERT_GE(row, 0);
  list->EnsureVisible(row);
  Settle(5);
  EmptyClipboard();
  wxRect rect;
  ASSERT_TRUE(list->GetItemRect(row, rect));
  frame_->Raise();
  ClickAt(list, rect.GetPosition() + wxPoint(20, rect.height / 2));
  ASSERT_TRUE(WaitFor([&] { return list->IsSelected(row); }));
  PressKey('c', wxMOD_CONTROL);
  const std::string expected = FromWx(list->GetItemText(row, 0) + "\t" + list->GetItemText(row, 1) + "\t" +
                                      list->GetItemText(row, 2));  // (no line break after the last row)
  std::string copied;
  EXPECT_TRUE(WaitFor([&] { return !(copied = ClipboardText()).empty(); }));
  EXPECT_EQ(copied, expected);
  EXPECT_NE(copied.find("orders.edi'"), std::string::npos) << copied;
  Shot("diagnostics-copied");
}

// Two orders each with a faulty N2 inside its N1 loop: the Errors pane names the segment by its
// table key (as the batch log prints it), so the place in the transaction is seen; a click on
// the line selects the segment's transaction.
TEST_F(ShellHabitsTest, TheErrorsPaneNamesASegmentByItsPlace) {
  const std::string bytes =
      "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       *261213*1030*U*00401*000000101*0*T*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n"
      "ST*850*0001~\nBEG*00*SA*PO-4471**20261213~\nN1*ST*ACME CORP*92*1234~\nN2**SECOND~\n"
      "PO1*1*10*EA*9.95**VP*ITEM1~\nCTT*1~\nSE*7*0001~\nGE*1*101~\nIEA*1*000000101~\n";
  CChildFrame* child = OpenFile("order.x12", bytes);
  ASSERT_NE(child, nullptr);
  CEDITxn* txn = child->GetDocument()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  const CEDISeg* n2 = txn->GetFirstSegment();
  while (n2 && std::string(n2->GetTag()) != "N2") n2 = n2->GetNext();
  ASSERT_NE(n2, nullptr);
  const std::string key = n2->GetTableKey();
  ASSERT_FALSE(key.empty()) << "the N2 is placed in the transaction's table";
  EXPECT_NE(key, "N2");
  EXPECT_EQ(key.substr(key.size() - 3), ".N2") << key;
  frame_->ShowErrorsPane();
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  pane->FinishFill();
  Settle(10);
  const CErrorRows& rows = pane->GetRows();
  int line = -1;
  for (int r = 0; r < rows.Size() && line < 0; ++r)
    if (rows.Text(r).rfind("In segment ", 0) == 0) line = r;
  ASSERT_GE(line, 0) << pane->GetClipboardText();
  EXPECT_EQ(rows.Text(line), "In segment " + key);
  wxVListBox* lines = pane->GetList();
  lines->ScrollToRow(static_cast<size_t>(line));
  Settle(5);
  const wxRect rect = lines->GetItemRect(static_cast<size_t>(line));
  ASSERT_FALSE(rect.IsEmpty());
  frame_->Raise();
  ClickAt(lines, rect.GetPosition() + wxPoint(40, rect.height / 2));
  EXPECT_TRUE(WaitFor([&] { return pane->GetItemText(pane->GetSelection()) == "In segment " + key; }));
  EXPECT_TRUE(WaitFor([&] { return child->GetTreeView()->GetSelectedObject() == txn; }));
  Shot("errors-pane-segment-key");
}

// The report of a document is found in the window that Print opens.
CReportViewer* ShownViewer() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* viewer = dynamic_cast<CReportViewer*>(top); viewer && !viewer->IsBeingDeleted()) return viewer;
  return nullptr;
}

// The viewer's page once loaded, its text, and whether every picture on it was drawn.
struct ShownReport {
  std::string text;
  bool picturesDrawn = false;
  int pictures = 0;
};

// `awaited`: a text the report is to hold (one that does not is read when the wait ends). The
// text is the report the window has loaded, as written.
ShownReport ReadViewer(CReportViewer* viewer, const std::string& awaited) {
  ShownReport shown;
  WaitFor([&] { return viewer->IsLoaded() && ReadAll(viewer->GetPath()).find(awaited) != std::string::npos; }, 500);
  Settle(20);
  shown.text = ReadAll(viewer->GetPath());
  wxString result;
  if (viewer->GetPage()->RunScript(
          "(function(){var n=0,ok=true;for(var i=0;i<document.images.length;++i){var m=document.images[i];++n;"
          "if(!m.complete||m.naturalWidth==0)ok=false;}return n+':'+ok;})()",
          &result)) {
    const std::string answer = FromWx(result);
    shown.pictures = std::atoi(answer.c_str());
    shown.picturesDrawn = answer.find(":true") != std::string::npos;
  }
  return shown;
}

// Errors pane > Print on a faulty order: the report window shows the findings with every
// picture drawn (none names a file that is not there); Print again with another document listed
// shows that document's report in the same window.
TEST_F(ShellHabitsTest, TheErrorsReportShowsItsPicturesAndFollowsTheDocument) {
  Loud loud;  // the report window is shown only to a user
  const std::string bad =
      "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       *261213*1030*U*00401*000000101*0*T*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n"
      "ST*850*0001~\nBEG*00*SA*PO-4471**20261213~\nN1*ST*ACME CORP*92*1234~\nN2**SECOND~\n"
      "PO1*1*10*EA*9.95**VP*ITEM1~\nCTT*1~\nSE*7*0001~\nGE*1*101~\nIEA*1*000000101~\n";
  ASSERT_NE(OpenFile("first.x12", bad), nullptr);
  frame_->ShowErrorsPane();
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  pane->FinishFill();
  Settle(10);
  wxButton* print = pane->GetPrintButton();
  ASSERT_TRUE(print->IsEnabled());
  frame_->Raise();
  ClickAt(print, wxPoint(print->GetSize().x / 2, print->GetSize().y / 2));
  ASSERT_TRUE(WaitFor([] { return ShownViewer() != nullptr; }, 300));
  CReportViewer* viewer = ShownViewer();
  const ShownReport first = ReadViewer(viewer, "At envelope");
  Shot("errors-report-pictures");
  EXPECT_NE(first.text.find("At envelope"), std::string::npos) << first.text;
  EXPECT_GE(first.pictures, 3) << "envelope, group and message";
  EXPECT_TRUE(first.picturesDrawn) << "a picture of the report is not drawn";
  EXPECT_EQ(ReadAll(viewer->GetPath()).find("res://"), std::string::npos);

  // Another document with another finding: its report in the same window.
  const std::string other = Replaced(Replaced(bad, "000000101", "000000202"), "PO-4471", "PO-9999");
  ASSERT_NE(OpenFile("second.x12", other), nullptr);
  frame_->ShowErrorsPane();
  pane->FinishFill();
  Settle(10);
  frame_->Raise();
  ClickAt(print, wxPoint(print->GetSize().x / 2, print->GetSize().y / 2));
  Settle(10);
  EXPECT_EQ(ShownViewer(), viewer) << "one report window";
  const ShownReport second = ReadViewer(viewer, "000000202");
  EXPECT_NE(second.text.find("000000202"), std::string::npos) << second.text;
  EXPECT_NE(second.text, first.text) << "the first document's report is still shown";
  Shot("errors-report-second-document");
  viewer->Close(true);
  Settle(5);
}

// Tools > Manage Control Numbers opened by the keys and closed with Escape, by a user who may
// write the machine-wide settings (root): the machine-wide settings file is not written.
TEST_F(ShellHabitsTest, LookingAtTheControlNumbersWritesNothing) {
  const std::string machine = reg::HiveFilePath(reg::HKEY_LOCAL_MACHINE);
  fs::remove(machine);
  bool seen = false;
  InputScript script(Steps({
      {Until([] { return ShownDialog<CDlgControlNrMgt>() != nullptr; }), Pause(6),
       Do([&] {
         seen = true;
         Shot("control-numbers-open");
       })},
      KeyPress(WXK_ESCAPE),
  }));
  frame_->Raise();
  MoveTo(frame_, wxPoint(500, 300));
  PressKey('t', wxMOD_ALT);
  PressKey('c');
  EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 1000));
  EXPECT_TRUE(WaitFor([] { return ShownDialog<CDlgControlNrMgt>() == nullptr; }, 300));
  EXPECT_TRUE(seen);
  EXPECT_FALSE(fs::exists(machine)) << "opening the dialog wrote " << machine;
}

// The Tools menu opened by Alt+T, as its items read.
std::vector<std::string> ToolsMenuAsShown(CMainFrame* frame, const std::string& shot) {
  frame->Raise();
  MoveTo(frame, wxPoint(500, 300));
  PressKey('t', wxMOD_ALT);
  Settle(20);
  Shot(shot);
  std::vector<std::string> labels;
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenu* tools = bar->GetMenu(static_cast<size_t>(bar->FindMenu("Tools")));
  for (wxMenuItem* item : tools->GetMenuItems()) labels.push_back(item->GetItemLabelText().utf8_string());
  PressKey(WXK_ESCAPE);
  Settle(5);
  return labels;
}

// A fresh profile without a partner database: Tools has no "Trading Partners". Once a partner
// database is connected, the menu has it again after "Create Functional Acknowledgment".
TEST_F(ShellHabitsTest, TradingPartnersOnlyWithAPartnerDatabase) {
  const std::vector<std::string> without = ToolsMenuAsShown(frame_, "tools-menu-without-partners");
  ASSERT_FALSE(without.empty());
  EXPECT_EQ(std::count(without.begin(), without.end(), "Trading Partners"), 0);
  CPartnerDatabase partners;
  std::string tool;
  UseStubPartners(dir_, partners, tool);
  Settle(10);
  const std::vector<std::string> with = ToolsMenuAsShown(frame_, "tools-menu-with-partners");
  SetAppPartnerAccess({});
  const auto at = std::find(with.begin(), with.end(), "Trading Partners");
  ASSERT_NE(at, with.end());
  ASSERT_NE(at, with.begin());
  EXPECT_EQ(*(at - 1), "Create Functional Acknowledgment");
  EXPECT_EQ(with.size(), without.size() + 1);
}

}  // namespace
}  // namespace tarn::ui::test
