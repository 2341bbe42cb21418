#pragma once
// The window trials that work the program as an analyst does: their fixture (the dictionaries
// the program ships, a frame as large as the analyst's, the active document's parts, a value
// edited in the segment editor and Ctrl+S) and their input helpers (dialogs left open by input
// that went astray, Edit > Split Envelope started and filled in by keys).
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/send_settings.h"
#include "app/ui/tests/chooser_commands.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "document/veltra_doc.h"
#include "engine/edi_txn.h"
#include "tools/ui/segment_edit_dialog.h"
#include "tools/ui/split_dialog.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {

// Ends, after `seconds`, a modal dialog of the class that input steps left open (they waited for
// a control that never came): the test then fails instead of waiting in the dialog's loop, and
// a picture "left-open-`name`" shows what was on the screen.
template <class Dialog>
class CloseLeftOpen : public wxTimer {
 public:
  CloseLeftOpen(std::string name, int seconds) : name_(std::move(name)) { StartOnce(seconds * 1000); }
  ~CloseLeftOpen() override { Stop(); }
  void Notify() override {
    if (Dialog* dialog = ShownDialog<Dialog>()) {
      ShotNow("left-open-" + name_);
      ADD_FAILURE() << "a dialog was left open: " << dialog->GetTitle();
      dialog->EndModal(wxID_CANCEL);
    }
  }

 private:
  std::string name_;
};

// Opens a menu of the frame's menu bar with Alt and its letter, then presses `keys` in it; the
// window is raised first so that it has the keyboard.
inline void MenuKeys(wxFrame* frame, char menu, std::initializer_list<int> keys) {
  frame->Raise();
  Settle(5);
  PressKey(menu, wxMOD_ALT);
  for (const int key : keys) PressKey(key);
}

// Runs the script while `input` gives the keys that open its first dialog; whether every
// step ran (the loaded machine gets half a minute).
// Dialogs still open after 40 seconds are ended with Cancel, so that input that did not
// arrive fails the test instead of hanging it.
inline bool RunWhile(InputScript& script, const std::function<void()>& input) {
  bool late = false;
  wxTimer deadline;
  deadline.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!late) ShotNow("net-stuck");
    late = true;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  });
  deadline.Start(40000);
  input();
  const bool done = WaitFor([&] { return script.Done(); }, 3000);
  deadline.Stop();
  EXPECT_FALSE(late) << "dialogs were still open after 40 s";
  return done && !late;
}

// Right-clicks the list at a client point and picks, with the keys, the first item of its
// context menu whose text `wanted` takes; false (a failure naming the items) when the menu has
// none, false when the menu did not come.
inline bool PickFromListMenu(CEDIListView* list, const wxPoint& at, const std::function<bool(const std::string&)>& wanted) {
  const auto items = list->GetContextMenuItems(at);
  const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return wanted(item.text); });
  if (found == items.end()) {
    std::string labels;
    for (const auto& item : items) labels += item.text + "|";
    ADD_FAILURE() << "no such item in " << labels;
    return false;
  }
  // Home first: a long menu comes up with an item under the pointer, which Down would go on from.
  // The keys pass over separators (items without text).
  std::vector<int> keys{WXK_HOME};
  for (auto it = items.begin(); it != found; ++it)
    if (!it->text.empty()) keys.push_back(WXK_DOWN);
  keys.push_back(WXK_RETURN);
  PickFromNextPopup pick(keys);
  MoveTo(list, at);
  AwaitClickDue();
  wxUIActionSimulator sim;
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  NoteClick();
  return pick.Wait();
}

// Edit > Split Envelope by its mnemonics (Alt+E, S), on what the active tree has marked.
inline void StartSplitWithKeys() {
  PressKey('E', wxMOD_ALT);
  Settle(20);
  PressKey('S');
}

// The shown segment editor's value box of element `element` (from 0; its first component), once
// it is on the screen; null until then.
inline std::function<wxWindow*()> EditorValueControl(int element) {
  return [element]() -> wxWindow* {
    CSegmentEdit* editor = ShownDialog<CSegmentEdit>();
    if (!editor) return nullptr;
    const std::vector<int> rows = editor->GetModel().RowsOfElement(element);
    if (rows.empty()) return nullptr;
    wxWindow* field = editor->GetValueControl(rows[0], 0);
    return field && field->IsShownOnScreen() ? field : nullptr;
  };
}

// The split dialog's input up to its OK: once the dialog is up, its file pattern is replaced by
// `pattern` as typed (xdotool types the braces of "{seq}", which the toolkit's simulator does
// not).
inline std::vector<InputScript::Step> TypeSplitPattern(const std::string& pattern) {
  const auto dialog = [] { return ShownDialog<CDlgSplitEnvelope>(); };
  return Steps({
      {Until([dialog] { return dialog() && dialog()->IsShownOnScreen(); }), Pause(4)},
      ClickOn([dialog]() -> wxWindow* { return dialog() ? dialog()->GetPattern() : nullptr; }),
      KeyPress('A', wxMOD_CONTROL),
      {Do([pattern] {
        if (std::system(("xdotool type --delay 15 '" + pattern + "'").c_str()) != 0) ADD_FAILURE() << "xdotool failed";
      })},
      // The keys reach the window after the typing program ends: on until the box holds them all.
      {Until([dialog, pattern] { return dialog() && dialog()->GetPattern()->GetValue().utf8_string() == pattern; }),
       Pause(2)},
  });
}

// Stores the File > Send settings that reach a local mail sink on `port` (127.0.0.1) as the user
// "seller" with the password "pw" remembered, from a@example.com to b@example.com.
inline void StoreSendToSink(int port) {
  SendToSettings stored = LoadSendToSettings();
  stored.to = "b@example.com";
  stored.from = "a@example.com";
  stored.server = "127.0.0.1";
  stored.port = std::to_string(port);
  stored.username = "seller";
  stored.password = "pw";
  stored.rememberPassword = true;
  SaveSendToSettings(stored);
}

// Hours and minutes as replies write them now.
inline std::string NowHhmm() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[8];
  std::strftime(text, sizeof text, "%H%M", &local);
  return text;
}

// The batch job's reply `batch`, made just after the window's `made`, as it reads when made in
// the same minute. Between `before` (the minute, HHMM, before the window's reply was made) and
// the batch job's end the minute may turn, before or after the window's reply was made.
inline std::string BatchInMinuteOf(const std::string& made, std::string batch, const std::string& before) {
  const std::string now = NowHhmm();
  if (before == now || batch == made) return batch;
  for (std::size_t at = batch.find(now); at != std::string::npos; at = batch.find(now, at + before.size()))
    batch.replace(at, now.size(), before);
  return batch;
}

// An HL7 file with file and batch headers around one admission message.
inline std::string Hl7Batch() {
  std::string message = Sample("hl7/hapi__adt_a03.txt");
  std::replace(message.begin(), message.end(), '\n', '\r');
  if (!message.empty() && message.back() != '\r') message += '\r';
  return "FHS|^~\\&|APP|FAC|RAPP|RFAC|20261213||FILE1|HDR|F77\r"
         "BHS|^~\\&|APP|FAC|RAPP|RFAC|20261213||BATCH1|BHDR|B77\r" +
         message + "BTS|1\rFTS|1\r";
}

// A private file whose records end with CR.
inline std::string PrivateFile() {
  std::string header = "PRHZZSENDER         ZZRECEIVER       2612131030VERSION1    000000007TAPPF";
  header += std::string(6, ' ') + "\r";
  return header + "REC ONE\rREC TWO*X\rPRT000000001000000007\r";
}

// The document window as an analyst works it: the dictionaries the program ships and a main
// frame as large as the analyst's.
class TrialWindowTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    UseShippedDictionaries();
    ShowFrame(1100, 760);
  }

  // The active document window's parts.
  CVeltraDoc* Doc() const { return frame_->GetActiveChild()->GetDocument(); }
  CEDITreeView* Tree() const { return frame_->GetActiveChild()->GetTreeView(); }
  CEDIListView* List() const { return dynamic_cast<CEDIListView*>(frame_->GetActiveChild()->GetSecondView()); }
  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(0).ToStdString(); }

  // Ctrl+O with the path typed into the chooser; the window it opened in (null when none did).
  CChildFrame* OpenWithKeys(const std::string& path) {
    const int before = frame_->GetDocumentCount();
    frame_->Raise();
    MoveTo(frame_, wxPoint(500, 300));
    ChooserInput chooser("Open", TypeLocation(path));
    PressKey('o', wxMOD_CONTROL);
    EXPECT_TRUE(chooser.Finish());
    if (!WaitFor([&] { return frame_->GetDocumentCount() > before; }, 500)) return nullptr;
    MoveTo(frame_, wxPoint(700, 600));  // (off the toolbar: no tip over the tree in pictures)
    Settle(10);
    return frame_->GetActiveChild();
  }

  // Clicks an object's tree item.
  void ClickObject(const CEDIParseObject* object) {
    frame_->Raise();
    const wxTreeItemId item = Tree()->FindObjectItem(object);
    ASSERT_TRUE(item.IsOk());
    ClickTreeItem(Tree(), item);
  }

  // Clicks the transaction in the tree, double-clicks `value` in the row starting with `row`,
  // and in the segment editor replaces the value of element `element` (from 0; its first
  // component) with `typed` and clicks OK; the value the editor showed.
  std::string EditValue(const CEDITxn* txn, const std::string& row, const std::string& value, int element,
                        const std::string& typed) {
    ClickObject(txn);
    EXPECT_TRUE(WaitFor([&] { return List() && List()->GetTransaction() == txn; }));
    CEDIListView* list = List();
    if (!list) return {};
    const int r = RowStarting(list, row);
    const std::size_t at = list->GetRows().GetCellText(r, 1).find(value);
    EXPECT_NE(at, std::string::npos) << value;
    if (at == std::string::npos) return {};
    const auto control = EditorValueControl(element);
    const auto ok = []() -> wxWindow* {
      return ShownDialog<CSegmentEdit>() ? ShownDialog<CSegmentEdit>()->FindWindow(wxID_OK) : nullptr;
    };
    std::string shown;
    CloseLeftOpen<CSegmentEdit> rescue("editor", 20);
    EXPECT_TRUE(RunScript(Steps({
        ClickAtStep(list, ValuePoint(list, r, static_cast<int>(at) + 1), true),
        ClickOn(control),
        {Do([&shown, control] {
          if (auto* edit = dynamic_cast<wxTextCtrl*>(control())) shown = edit->GetValue().utf8_string();
        })},
        KeyPress('A', wxMOD_CONTROL),
        Typing(typed),
        ClickOn(ok),
        {Until([] { return ShownDialog<CSegmentEdit>() == nullptr; })},
    })));
    if (CSegmentEdit* left = ShownDialog<CSegmentEdit>()) left->EndModal(wxID_CANCEL);
    Settle(10);
    return shown;
  }

  // Ctrl+S on the tree; the bytes written (the file on the disk is replaced first, so only the
  // save brings bytes back).
  std::string SaveWithKeys() {
    const std::string path = Doc()->GetPathName();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "replaced";
    frame_->Raise();
    Tree()->SetFocus();
    Pump();
    PressKey('s', wxMOD_CONTROL);
    std::string saved;
    WaitFor([&] { return (saved = ReadAll(path)) != "replaced"; }, 300);
    Settle(10);
    return saved;
  }
};

}  // namespace tarn::ui::test
