// Long work on large files as an analyst does it in the window: a file of many interchanges
// opened, edited in the middle and saved, a save stopped with its progress dialog's Cancel (a
// click, Esc or Return), a document closed while its interchanges are still being bound, a split of many
// transactions stopped half way. All input goes through the display server; each test checks
// the model, the views and the bytes on disk. The files are a few megabytes at most: enough for
// the work to run as a job behind its progress dialog, small enough for a quick suite.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "app/ui/tests/window_stack.h"
#include "common/file_util.h"
#include "common/ui/job_progress_dialog.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "tools/ui/split_dialog.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// ---- the files --------------------------------------------------------------------------------

// The ISA and IEA control number of interchange `n`.
std::string ControlOf(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%09d", n);
  return text;
}

// One X12 850 interchange numbered `n` whose purchase order has `lines` item lines.
std::string PurchaseOrder(int n, int lines) {
  const std::string control = ControlOf(n);
  std::string x = "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*" +
                  control + "*0*P*>~\n";
  x += "GS*PO*SENDER*RECEIVER*20261213*1200*" + std::to_string(n) + "*X*004010~\n";
  x += "ST*850*0001~\nBEG*00*SA*PO" + std::to_string(1000 + n) + "**20261213~\n";
  for (int line = 1; line <= lines; ++line) {
    x += "PO1*" + std::to_string(line) + "*" + std::to_string(line % 90 + 1) + "*EA*12.50**VN*ITEM" +
         std::to_string(n * 1000 + line) + "~\n";
    x += "PID*F****WIDGET MODEL " + std::to_string(line) + "~\n";
  }
  x += "CTT*" + std::to_string(lines) + "~\n";
  x += "SE*" + std::to_string(2 * lines + 4) + "*0001~\nGE*1*" + std::to_string(n) + "~\nIEA*1*" + control + "~\n";
  return x;
}

// `count` interchanges of `lines` item lines each, numbered from 1.
std::string PurchaseOrders(int count, int lines) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += PurchaseOrder(n, lines);
  return bytes;
}

// One interchange of `count` purchase orders of a few lines each.
std::string ManyTransactions(int count) {
  std::string x = "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*"
                  "000000001*0*P*>~\nGS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n";
  for (int n = 1; n <= count; ++n) {
    char control[16];
    std::snprintf(control, sizeof control, "%04d", n);
    x += std::string("ST*850*") + control + "~\nBEG*00*SA*PO" + std::to_string(n) + "**20261213~\n";
    for (int line = 1; line <= 3; ++line)
      x += "PO1*" + std::to_string(line) + "*1*EA*9.99**VN*ITEM" + std::to_string(n * 10 + line) + "~\n";
    x += std::string("CTT*3~\nSE*7*") + control + "~\n";
  }
  return x + "GE*" + std::to_string(count) + "*1~\nIEA*1*000000001~\n";
}

// The file with interchange `n`'s control number (header and trailer) raised by one.
std::string WithNextControl(const std::string& bytes, int n) {
  const std::string header = "*U*00401*" + ControlOf(n) + "*";
  const std::string trailer = "IEA*1*" + ControlOf(n) + "~";
  std::string out = bytes;
  const std::size_t at = out.find(header);
  const std::size_t end = out.find(trailer, at);
  if (at == std::string::npos || end == std::string::npos) return {};
  out.replace(end + 6, 9, ControlOf(n + 1));
  out.replace(at + 9, 9, ControlOf(n + 1));
  return out;
}

// ---- a save held at its first write ------------------------------------------------------------

// The file writes of a save made on a worker thread wait at their first piece until the test
// lets them go; the window thread's own writes (settings, say) pass at once.
class HeldSaveWrites {
 public:
  HeldSaveWrites() : real_(GetFileReplaceCalls()) {
    windowThread() = std::this_thread::get_id();
    open() = false;
    held() = 0;
    GetFileReplaceCalls().write = &Write;
  }
  ~HeldSaveWrites() {
    Open();
    GetFileReplaceCalls() = real_;
  }
  HeldSaveWrites(const HeldSaveWrites&) = delete;
  HeldSaveWrites& operator=(const HeldSaveWrites&) = delete;

  void Open() { open() = true; }
  // Writes that waited for Open.
  static int Held() { return held().load(); }

 private:
  static ssize_t Write(int fd, const void* buf, size_t n) {
    if (std::this_thread::get_id() != windowThread()) {
      if (!open()) ++held();
      for (int i = 0; i < 2000 && !open(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::write(fd, buf, n);
  }
  static std::atomic<bool>& open() {
    static std::atomic<bool> flag{false};
    return flag;
  }
  static std::atomic<int>& held() {
    static std::atomic<int> count{0};
    return count;
  }
  static std::thread::id& windowThread() {
    static std::thread::id id;
    return id;
  }

  FileReplaceCalls real_;
};

// True once the shown progress dialog has taken a Cancel (its button is then disabled).
bool ProgressCancelled() {
  wxWindow* cancel = ProgressCancel();
  return cancel && !cancel->IsEnabled();
}

// How far the centre of `window` lies from the centre of `frame` on the screen.
wxPoint CentreOffset(const wxWindow* window, const wxWindow* frame) {
  const wxRect shown = window->GetScreenRect();
  const wxRect under = frame->GetScreenRect();
  return wxPoint(shown.x + shown.width / 2 - (under.x + under.width / 2),
                 shown.y + shown.height / 2 - (under.y + under.height / 2));
}

// Files in a folder whose names are not in `known`.
std::vector<std::string> OtherFiles(const std::string& folder, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

class LongWorkTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }

  // The folder of the test's EDI files (the settings files lie beside it).
  std::string WorkFolder() const {
    const std::string folder = dir_ + "/work";
    fs::create_directories(folder);
    return folder;
  }
  // Writes the bytes as work/`name` and opens that file as the user opens a file; its path, empty
  // when it did not open.
  std::string OpenWork(const std::string& name, const std::string& bytes) {
    WorkFolder();
    const std::string path = WriteFile("work/" + name, bytes);
    if (!frame_->OpenDocumentFile(path)) return {};
    Pump();
    return path;
  }

  CEDITreeView* Tree() { return frame_->GetActiveChild()->GetTreeView(); }
  CVeltraDoc* Doc() { return frame_->GetActiveChild()->GetDocument(); }

  // The interchange numbered `n` (from 1) of the active document.
  CEDIEnv* Interchange(int n) {
    CEDIEnv* env = Doc()->GetFile()->GetFirstEnvelope();
    for (int i = 1; i < n && env; ++i) env = env->GetNext();
    return env;
  }

  // The number (from 1) of the interchange `object` is, 0 when it is none of them.
  int NumberOf(const CEDIParseObject* object) {
    int n = 1;
    for (CEDIEnv* env = Doc()->GetFile()->GetFirstEnvelope(); env; env = env->GetNext(), ++n)
      if (env == object) return n;
    return 0;
  }

  // Raises the window and clicks the item, so the tree has the focus and the item the mark.
  void ClickItem(const wxTreeItemId& item) {
    frame_->Raise();
    Tree()->EnsureVisible(item);
    Pump();
    ClickTreeItem(Tree(), item);
    WaitFor([this] { return wxWindow::FindFocus() == Tree(); });
  }

  // Right-clicks a tree item and picks the context menu's item by its letter.
  void PickFromTreeMenu(const wxTreeItemId& item, int key) {
    ClickItem(item);
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(item, rect, true));
    MoveTo(Tree(), rect.GetPosition() + wxPoint(4, rect.height / 2));
    AwaitClickDue();
    PickFromNextPopup pick({key});
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    NoteClick();
    EXPECT_TRUE(pick.Wait());
    Settle(40);
  }

  // Increment Control Number from the context menu of interchange `n`.
  void IncrementInterchange(int n) {
    CEDIEnv* env = Interchange(n);
    ASSERT_NE(env, nullptr);
    const wxTreeItemId item = Tree()->FindObjectItem(env);
    ASSERT_TRUE(item.IsOk());
    PickFromTreeMenu(item, 'n');
  }

  // A file of 40 interchanges of 900 orders each, opened as orders.x12, its 20th interchange's
  // control number incremented from the tree: the bytes opened, the path and the bytes to save.
  struct EditedOrders {
    std::string original;
    std::string path;
    std::string expected;
  };
  void OpenOrdersAndIncrementTheTwentieth(EditedOrders& orders) {
    orders.original = PurchaseOrders(40, 900);
    orders.path = OpenWork("orders.x12", orders.original);
    ASSERT_FALSE(orders.path.empty());
    orders.expected = WithNextControl(orders.original, 20);
    IncrementInterchange(20);
    ASSERT_TRUE(Doc()->IsModified());
  }
};

// Interchange 20 of 40 (2.4 MB) gets the next control number from its context menu and Ctrl+S
// saves: the file holds, byte for byte, the original with only that header and trailer number
// changed, and the document is saved.
TEST_F(LongWorkTrialTest, EditInTheMiddleSavedKeepsEveryOtherByte) {
  const std::string original = PurchaseOrders(40, 900);
  ASSERT_GT(original.size(), 2000000u);
  const std::string path = OpenWork("orders.x12", original);
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(Doc()->WriteModel(), original);
  const std::string expected = WithNextControl(original, 20);
  ASSERT_FALSE(expected.empty());

  IncrementInterchange(20);
  ASSERT_TRUE(Doc()->IsModified());
  ASSERT_EQ(Doc()->WriteModel(), expected);
  PressKey('s', wxMOD_CONTROL);
  WaitFor([this] { return !Doc()->IsModified(); });
  Shot("long-work-saved");
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(path), expected);
  EXPECT_EQ(OtherFiles(WorkFolder(), {"orders.x12"}), std::vector<std::string>{});
}

// A save of the edited file held at its first write shows its progress dialog centred on the
// window, on top, the keys on Cancel; Cancel, clicked or given with Esc or Return, stops it: the
// file on disk is the old one, whole, no temporary file is left, the document keeps its edit and
// stays modified, and the tree keeps its selection. A later Ctrl+S that runs to its end writes
// the edited bytes.
TEST_F(LongWorkTrialTest, CancelledSaveLeavesTheOldFileWholeAndTheEditInPlace) {
  Loud loud;
  EditedOrders orders;
  ASSERT_NO_FATAL_FAILURE(OpenOrdersAndIncrementTheTwentieth(orders));
  const std::string& original = orders.original;
  const std::string& path = orders.path;
  const std::string& expected = orders.expected;
  ASSERT_EQ(Doc()->WriteModel(), expected);
  ClickItem(Tree()->FindObjectItem(Interchange(20)));  // the edit rebuilt the tree
  CEDIParseObject* selected = Tree()->GetSelectedObject();
  ASSERT_EQ(selected, Interchange(20)) << NumberOf(selected);

  struct Case {
    const char* name;
    int key;  // the key pressed in the dialog; 0: Cancel clicked
  };
  for (const Case& c : {Case{"click", 0}, Case{"Esc", WXK_ESCAPE}, Case{"Return", WXK_RETURN}}) {
    SCOPED_TRACE(c.name);
    HeldSaveWrites held;
    // How the dialog stood once it held the keys: centred on the window, on top, the keys on
    // Cancel (the one control it offers).
    bool centred = false, onTop = false, keysOnCancel = false;
    wxPoint offset;
    std::vector<InputScript::Step> cancel = {Until([] {
                                               auto* progress = ShownDialog<CJobProgressDialog>();
                                               return progress && PlacedOnScreen(progress) && HoldsTheKeys(progress);
                                             }),
                                             Do([&] {
                                               auto* progress = ShownDialog<CJobProgressDialog>();
                                               centred = CentredOn(progress, frame_);
                                               offset = CentreOffset(progress, frame_);
                                               onTop = OnTopWithTheKeys(progress, frame_);
                                               keysOnCancel = wxWindow::FindFocus() == progress->GetCancelButton();
                                               Shot("long-work-save-progress");
                                             })};
    for (auto& step : c.key ? KeyPress(c.key) : ClickOn(ProgressCancel)) cancel.push_back(std::move(step));
    cancel.push_back(Until(ProgressCancelled));
    cancel.push_back(Do([] { Shot("long-work-save-cancelling"); }));
    cancel.push_back(Do([&held] { held.Open(); }));
    InputScript script(std::move(cancel));
    PressKey('s', wxMOD_CONTROL);
    WaitFor([&] { return script.Done() && !ShownDialog<CJobProgressDialog>(); }, 1000);
    Pump();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(centred) << offset.x << "," << offset.y << " from the window's centre";
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(keysOnCancel);
    EXPECT_EQ(HeldSaveWrites::Held(), 1);
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(OtherFiles(WorkFolder(), {"orders.x12"}), std::vector<std::string>{});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->WriteModel(), expected);
    EXPECT_EQ(Tree()->GetSelectedObject(), selected);
  }

  {
    // Let go as soon as the dialog shows: the save runs to its end.
    HeldSaveWrites held;
    InputScript script({Until([] { return ProgressCancel() != nullptr; }), Do([&held] { held.Open(); })});
    PressKey('s', wxMOD_CONTROL);
    WaitFor([&] { return script.Done() && !Doc()->IsModified(); }, 1000);
  }
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(path), expected);
  EXPECT_EQ(OtherFiles(WorkFolder(), {"orders.x12"}), std::vector<std::string>{});
}

// Counts the command state updates the window asks for (the menus' and the toolbar's), from
// the filter's making to its end.
class CountedCommandStates : public wxEventFilter {
 public:
  CountedCommandStates() { wxEvtHandler::AddFilter(this); }
  ~CountedCommandStates() override { wxEvtHandler::RemoveFilter(this); }
  CountedCommandStates(const CountedCommandStates&) = delete;
  CountedCommandStates& operator=(const CountedCommandStates&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_UPDATE_UI) ++count_;
    return Event_Skip;
  }
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

// While a save's progress dialog stands, the window behind it asks for no command states at the
// dialog's turns (its toolbar asks for every tool each time); once the dialog is gone they are
// asked for again, and the saved file is whole.
TEST_F(LongWorkTrialTest, CommandStatesWaitForTheProgressDialogToGo) {
  Loud loud;
  EditedOrders orders;
  ASSERT_NO_FATAL_FAILURE(OpenOrdersAndIncrementTheTwentieth(orders));
  const std::string& path = orders.path;
  const std::string& expected = orders.expected;

  CountedCommandStates counted;
  int whileShown = -1;
  int atShow = 0;
  HeldSaveWrites held;
  InputScript script(Steps({{Until([] { return HeldSaveWrites::Held() == 1 && ProgressCancel() &&
                                                ProgressCancel()->IsShownOnScreen(); }),
                             Do([&] { atShow = counted.Count(); }),
                             Pause(6),  // the dialog's timer turns every 50 ms
                             Do([&] {
                               whileShown = counted.Count() - atShow;
                               held.Open();
                             })}}));
  frame_->Raise();
  PressKey('s', wxMOD_CONTROL);
  EXPECT_TRUE(WaitFor([&] { return script.Done() && !Doc()->IsModified() && !ShownDialog<CJobProgressDialog>(); }, 1500));
  const int afterSave = counted.Count();
  Pump();
  EXPECT_EQ(whileShown, 0);
  EXPECT_GT(counted.Count(), afterSave);
  EXPECT_EQ(ReadAll(path), expected);
  EXPECT_EQ(OtherFiles(WorkFolder(), {"orders.x12"}), std::vector<std::string>{});
}

// A file of 6,000 interchanges shows its tree before they are all bound; Ctrl+W while the
// binding goes on closes the document at once: no question, no crash, the file as it was and
// nothing else written beside it.
TEST_F(LongWorkTrialTest, ClosingWhileTheInterchangesAreBoundEndsCleanly) {
  const std::string original = PurchaseOrders(6000, 1);
  const std::string folder = WorkFolder();
  const std::string path = WriteFile("work/many.x12", original);
  ASSERT_TRUE(frame_->OpenDocumentFile(path));
  CChildFrame* child = frame_->GetActiveChild();
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->GetDocument()->IsBinding());  // the tree is there, the binding still to come
  Answers answers([](wxDialog* dialog) { return AgreeTo(dialog); });
  frame_->Raise();
  PressKey('w', wxMOD_CONTROL);
  WaitFor([this] { return frame_->GetActiveChild() == nullptr || frame_->GetActiveDocument() == nullptr; });
  Pump(20);
  EXPECT_EQ(answers.shown, 0);
  EXPECT_EQ(frame_->GetActiveDocument(), nullptr);
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_EQ(OtherFiles(folder, {"many.x12"}), std::vector<std::string>{});
}

// The same file, and File > Exit (Alt+F, X) while the binding goes on: the main window closes
// without a question and nothing is written beside the file.
TEST_F(LongWorkTrialTest, ExitWhileTheInterchangesAreBoundEndsCleanly) {
  const std::string original = PurchaseOrders(6000, 1);
  const std::string folder = WorkFolder();
  const std::string path = WriteFile("work/many.x12", original);
  ASSERT_TRUE(frame_->OpenDocumentFile(path));
  ASSERT_NE(frame_->GetActiveDocument(), nullptr);
  ASSERT_TRUE(frame_->GetActiveDocument()->IsBinding());
  Answers answers([](wxDialog* dialog) { return AgreeTo(dialog); });
  wxWeakRef<CMainFrame> frame(frame_);
  frame_->Raise();
  PressKey('f', wxMOD_ALT);
  PressKey('x');
  WaitFor([&] { return !frame; });
  if (!frame) frame_ = nullptr;  // gone: nothing for the fixture to close
  EXPECT_EQ(frame_, nullptr);
  EXPECT_EQ(answers.shown, 0);
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_EQ(OtherFiles(folder, {"many.x12"}), std::vector<std::string>{});
}

// Edit > Split Envelope of an interchange of 120 transactions, the pattern typed, OK: the
// progress dialog shows, centred on the window, while the pieces are written, and the folder
// then holds 120 pieces.
// The same split into another folder, held at its first piece and cancelled there (a click on
// Cancel, then Esc), leaves only whole pieces, each the same bytes as the finished split's
// piece of that name, fewer than all and no temporary file; the split is not told as complete
// and the document is unchanged.
TEST_F(LongWorkTrialTest, SplitOfManyTransactionsCancelledLeavesOnlyWholePieces) {
  Loud loud;
  const std::string original = ManyTransactions(120);
  ASSERT_FALSE(OpenWork("many.x12", original).empty());
  ASSERT_EQ(Doc()->WriteModel(), original);

  // Where each split's progress dialog stood: its centre less the window's.
  std::vector<wxPoint> offsets;
  // Splits into work/`folder`, cancelled at the first piece when `cancel` is given (a click
  // when true, Esc when false); what the split told.
  const auto split = [&](const std::string& folder, std::optional<bool> cancel) {
    const std::string out = WorkFolder() + "/" + folder;
    fs::create_directories(out);
    ClickItem(Tree()->FindObjectItem(Interchange(1)));
    auto dialog = [] { return ShownDialog<CDlgSplitEnvelope>(); };
    HeldSaveWrites held;
    std::vector<InputScript::Step> steps = Steps({
        TypeSplitPattern(out + "/part{seq}.x12"),
        ClickOn([&]() -> wxWindow* { return dialog() ? dialog()->FindWindow(wxID_OK) : nullptr; }),
        {Until([] { return ProgressCancel() && ProgressCancel()->IsShownOnScreen(); }), Do([&] {
           offsets.push_back(CentreOffset(ShownDialog<CJobProgressDialog>(), frame_));
           Shot("long-work-split-progress");
         })},
    });
    if (cancel) {
      const std::vector<InputScript::Step> stop = *cancel ? ClickOn(ProgressCancel) : KeyPress(WXK_ESCAPE);
      steps.insert(steps.end(), stop.begin(), stop.end());
      steps.push_back(Until(ProgressCancelled));
    }
    steps.push_back(Do([&held] { held.Open(); }));
    steps.push_back(Until([&] { return dialog() == nullptr && !ShownDialog<CJobProgressDialog>(); }));
    InputScript script(std::move(steps));
    MessageBoxesAnswered told;
    StartSplitWithKeys();
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 1500));
    Pump();
    return told.Texts();
  };

  EXPECT_EQ(split("done", std::nullopt), std::vector<std::string>{"Splitting complete."});
  ASSERT_EQ(offsets.size(), 1u);
  EXPECT_LE(std::abs(offsets[0].x), 4) << "progress dialog centred " << offsets[0].x << " px beside the window's centre";
  EXPECT_LE(std::abs(offsets[0].y), 4) << "progress dialog centred " << offsets[0].y << " px below the window's centre";
  const std::string done = WorkFolder() + "/done";
  std::vector<std::string> pieces;
  for (const auto& entry : fs::directory_iterator(done)) pieces.push_back(entry.path().filename().string());
  ASSERT_EQ(pieces.size(), 120u);
  EXPECT_NE(ReadAll(done + "/part120.x12").find("ST*850*0120~"), std::string::npos);

  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "Esc");
    const std::string folder = click ? "clicked" : "escaped";
    const std::vector<std::string> told = split(folder, click);
    const std::string out = WorkFolder() + "/" + folder;
    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
      const std::string name = entry.path().filename().string();
      SCOPED_TRACE(name);
      ASSERT_NE(std::find(pieces.begin(), pieces.end(), name), pieces.end());
      EXPECT_EQ(ReadAll(entry.path()), ReadAll(done + "/" + name));
      ++kept;
    }
    EXPECT_LT(kept, 120u);
    // A stopped split is not told as a finished one.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0], "Splitting complete.");
    Shot("long-work-split-cancelled");
  }
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(Doc()->WriteModel(), original);
  EXPECT_EQ(ReadAll(WorkFolder() + "/many.x12"), original);
}

// ---- Cancel taken while a large save writes, a cancelled split told as cancelled ---------------

// The bytes a save hands to its file, counted on top of the held writes.
class CountedSaveWrites {
 public:
  CountedSaveWrites() : held_(GetFileReplaceCalls().write) {
    passedOn() = held_;
    bytes() = 0;
    GetFileReplaceCalls().write = &Write;
  }
  ~CountedSaveWrites() { GetFileReplaceCalls().write = held_; }
  CountedSaveWrites(const CountedSaveWrites&) = delete;
  CountedSaveWrites& operator=(const CountedSaveWrites&) = delete;
  static std::size_t Bytes() { return bytes().load(); }

 private:
  static ssize_t Write(int fd, const void* buf, size_t n) {
    bytes() += n;
    return passedOn()(fd, buf, n);
  }
  static std::atomic<std::size_t>& bytes() {
    static std::atomic<std::size_t> count{0};
    return count;
  }
  using WriteCall = ssize_t (*)(int, const void*, size_t);
  static WriteCall& passedOn() {
    static WriteCall call = nullptr;
    return call;
  }
  WriteCall held_;
};

// A save of a 5 MB file (80 interchanges) held at its first write: the save is then at its start (the gauge near
// zero, not with the whole model made), and Cancel, clicked or given with Esc, is taken at the
// next piece: no more than a piece reaches the disk, the file is the old one, whole, no
// temporary file is left and the document keeps its edit. The time from letting the save go to
// the dialog's closing is printed.
TEST_F(LongWorkTrialTest, CancelOfALargeSaveIsTakenWhileTheModelIsWritten) {
  Loud loud;
  const std::string original = PurchaseOrders(80, 1000);
  ASSERT_GT(original.size(), std::size_t{4} << 20);
  const std::string path = OpenWork("large.x12", original);
  ASSERT_FALSE(path.empty());
  const std::string expected = WithNextControl(original, 40);
  IncrementInterchange(40);
  ASSERT_TRUE(Doc()->IsModified());
  ASSERT_EQ(Doc()->WriteModel(), expected);

  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "Esc");
    HeldSaveWrites held;
    CountedSaveWrites counted;
    int gauge = -1;
    std::chrono::steady_clock::time_point letGo;
    std::chrono::steady_clock::time_point closed;
    std::vector<InputScript::Step> steps = Steps({
        {Until([] { return HeldSaveWrites::Held() == 1 && ProgressCancel() && ProgressCancel()->IsShownOnScreen(); }),
         Pause(6),  // the dialog looks at the job's progress every 50 ms
         Do([&gauge] { gauge = ShownDialog<CJobProgressDialog>()->GetGauge()->GetValue(); })},
        click ? ClickOn(ProgressCancel) : KeyPress(WXK_ESCAPE),
        {Until(ProgressCancelled), Do([] { Shot("long-work-large-save-cancelling"); }),
         Do([&] {
           letGo = std::chrono::steady_clock::now();
           held.Open();
         }),
         Until([] { return !ShownDialog<CJobProgressDialog>(); }),
         Do([&closed] { closed = std::chrono::steady_clock::now(); })},
    });
    InputScript script(std::move(steps));
    frame_->Raise();
    PressKey('s', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 1500));
    Pump();
    std::printf("cancel taken %.3f s after the held write was let go\n",
                std::chrono::duration<double>(closed - letGo).count());
    EXPECT_GE(gauge, 0);
    EXPECT_LT(gauge, 10);
    EXPECT_LE(CountedSaveWrites::Bytes(), std::size_t{128} << 10);
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(OtherFiles(WorkFolder(), {"large.x12"}), std::vector<std::string>{});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->WriteModel(), expected);
  }
  Shot("long-work-large-save-kept");
}

// A split of 120 transactions held at its first piece and cancelled there (a click on Cancel,
// then Esc) is told as cancelled, with an information icon and the number of files written,
// which are the whole pieces the folder then holds; nothing is told as failed.
TEST_F(LongWorkTrialTest, CancelledSplitIsToldAsCancelled) {
  Loud loud;
  const std::string original = ManyTransactions(120);
  ASSERT_FALSE(OpenWork("many.x12", original).empty());

  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "Esc");
    const std::string out = WorkFolder() + "/" + (click ? "clicked" : "escaped");
    fs::create_directories(out);
    ClickItem(Tree()->FindObjectItem(Interchange(1)));
    auto dialog = [] { return ShownDialog<CDlgSplitEnvelope>(); };
    HeldSaveWrites held;
    InputScript script(Steps({
        {Until([&] { return dialog() && dialog()->IsShownOnScreen(); }), Pause(4)},
        ClickOn([&]() -> wxWindow* { return dialog() ? dialog()->GetPattern() : nullptr; }),
        KeyPress('A', wxMOD_CONTROL),
        {Do([&] {
          if (std::system(("xdotool type --delay 10 '" + out + "/part{seq}.x12'").c_str()) != 0)
            ADD_FAILURE() << "xdotool failed";
        }),
         Pause(6)},
        ClickOn([&]() -> wxWindow* { return dialog() ? dialog()->FindWindow(wxID_OK) : nullptr; }),
        {Until([] { return HeldSaveWrites::Held() == 1 && ProgressCancel() && ProgressCancel()->IsShownOnScreen(); })},
        click ? ClickOn(ProgressCancel) : KeyPress(WXK_ESCAPE),
        {Until(ProgressCancelled), Do([&held] { held.Open(); }),
         Until([&] { return dialog() == nullptr && !ShownDialog<CJobProgressDialog>(); })},
    }));
    std::vector<std::string> told;
    std::vector<long> styles;
    Answers answers([&](wxDialog* d) {
      auto* box = dynamic_cast<wxMessageDialog*>(d);
      if (!box) return int(wxID_NONE);
      told.push_back(box->GetMessage().utf8_string());
      styles.push_back(box->GetMessageDialogStyle());
      ShotNow(click ? "long-work-split-told-cancelled" : "long-work-split-told-cancelled-esc");
      return int(wxID_OK);
    });
    frame_->Raise();
    PressKey('E', wxMOD_ALT);
    Settle(20);
    PressKey('S');
    EXPECT_TRUE(WaitFor([&] { return script.Done(); }, 1500));
    Pump();

    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(entry.path().filename().string().rfind("part", 0), 0u);
      EXPECT_NE(ReadAll(entry.path()).find("IEA*1*"), std::string::npos);  // whole
      ++kept;
    }
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 120u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Splitting cancelled.\n" + std::to_string(kept) + " of 120 files were written.");
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_TRUE(styles[0] & wxICON_INFORMATION);
    EXPECT_FALSE(styles[0] & wxICON_ERROR);
  }
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(Doc()->WriteModel(), original);
}

}  // namespace
}  // namespace tarn::ui::test
