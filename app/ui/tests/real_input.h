#pragma once
// Input as the user gives it: clicks, drags, key presses and typing go through the display
// server (wxUIActionSimulator), so focus, accelerators and the controls' own handling all take
// part. A modal dialog that the input opens is worked by steps that run from its event loop.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/ui/tests/chooser_commands.h"
#include "app/ui/tests/display_state.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/window_stack.h"
#include "common/ui/job_progress_dialog.h"

namespace tarn::ui::test {

// Runs xdotool with the given words on its own thread, so the window's loop (or a box's) keeps
// running while it works; Finish pumps that loop until xdotool is done (up to five seconds) and
// answers its exit code. The thread is joined by Finish, Join or the destructor.
class XdoToolRun {
 public:
  XdoToolRun() = default;
  XdoToolRun(const XdoToolRun&) = delete;
  XdoToolRun& operator=(const XdoToolRun&) = delete;
  ~XdoToolRun() { Join(); }

  void Start(const std::string& words) {
    Join();
    done_ = false;
    tool_ = std::thread([this, words] {
      rc_ = system(("xdotool " + words + " >/dev/null 2>&1").c_str());
      done_ = true;
    });
  }
  int Finish() {
    for (int i = 0; i < 500 && !done_; ++i) {
      Pump(1);
      wxMilliSleep(10);
    }
    Join();
    return rc_;
  }
  void Join() {
    if (tool_.joinable()) tool_.join();
  }

 private:
  std::thread tool_;
  std::atomic<bool> done_{true};
  std::atomic<int> rc_{0};
};

// Works the toolkit's own file chooser (Open, Save, a folder browser) the way the user does:
// once a window titled `title` is shown, it is given the keyboard as a click would give it (beside
// a window manager the manager is asked to activate it; on a bare display xdotool focuses it) and
// the pointer rests on it; the typing waits until the toolkit says the chooser is the active
// window with the keys and has stayed so a moment (a manager handing the focus back to the main
// window as a box or a menu closes has taken it from a chooser focused a moment before). Then
// each of `actions` runs as an xdotool command of its own ("key ctrl+l", "type /tmp/x": a typed
// text takes every word after it, so it ends its command). Made before the input that opens the
// chooser; the chooser's modal loop runs the window meanwhile. A chooser still open `limitMs`
// after it came up is closed with Cancel from its own loop, so the test fails instead of hanging.
// Finish() pumps until xdotool is done and answers whether every action ran and the chooser
// closed.
class ChooserInput : public wxModalDialogHook {
 public:
  // `before`: commands that run before the chooser is looked for (answering a box that comes
  // first, say).
  ChooserInput(const std::string& title, std::vector<std::string> actions, int limitMs = 20000,
               const std::vector<std::string>& before = {})
      : limitMs_(limitMs),
        activate_("search --sync --onlyvisible --name '^" + title + "$' " +
                  (DisplayHasWindowManager() ? "windowactivate" : "windowfocus") +
                  " --sync %1 mousemove --window %1 40 60") {
    Register();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      Answer();
      Look();
      Watch();
    });
    timer_.Start(50);
    actions.insert(actions.begin(), kGiveKeys);
    actions.insert(actions.begin(), before.begin(), before.end());
    until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs_);
    tool_ = std::thread([this, actions = std::move(actions)] {
      int rc = 0;
      for (std::size_t i = 0; i < actions.size() && rc == 0; ++i) {
        if (actions[i] == kGiveKeys)
          rc = GiveKeys();
        else if (actions[i].rfind(kExpectText, 0) == 0)
          rc = Expect(actions[i].substr(std::string(kExpectText).size()), actions, i);
        else
          rc = Run(actions[i]);
      }
      rc_ = rc;
      done_ = true;
    });
  }
  ChooserInput(const ChooserInput&) = delete;
  ChooserInput& operator=(const ChooserInput&) = delete;
  ~ChooserInput() override {
    timer_.Stop();
    Unregister();
    {
      // (A tool thread that still checks a field gives up at once.)
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    answer_.notify_all();
    if (tool_.joinable()) tool_.join();
  }

  // Pumps until xdotool ended (the limit at most) and no dialog it met is open; whether every
  // action ran and no dialog had to be closed by the watch.
  bool Finish() {
    for (int i = 0; i < limitMs_ / 10 + 200 && (!done_ || !open_.empty()); ++i) {
      Pump(1);
      wxMilliSleep(10);
    }
    if (tool_.joinable() && done_) tool_.join();
    return done_ && rc_ == 0 && !cancelled_ && open_.empty();
  }
  // How many dialogs (the chooser, boxes it leads to) came up meanwhile.
  int Shown() const { return static_cast<int>(seen_.size()); }
  // How many times a typed text had to be typed again (see ExpectText), and how many boxes of
  // its own the toolkit had put over the chooser meanwhile.
  int Retyped() const { return retyped_; }
  int BoxesClosed() const { return boxes_; }
  // The folder each chooser showed when it came up, and the names in its list of file types.
  const std::vector<std::string>& Folders() const { return folders_; }
  const std::vector<std::vector<std::string>>& Filters() const { return filters_; }

 protected:
  int Enter(wxDialog* dialog) override {
    // (The toolkit's file dialog passes here twice as it shows.)
    if (std::find(seen_.begin(), seen_.end(), dialog) == seen_.end()) seen_.push_back(dialog);
    open_.push_back(dialog);
    since_ = std::chrono::steady_clock::now();
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    const auto at = std::find(open_.begin(), open_.end(), dialog);
    if (at != open_.end()) open_.erase(at);
  }

 private:
  // The step (no xdotool command) that gives the chooser the keyboard before the actions.
  static constexpr const char* kGiveKeys = "=give the chooser the keys";
  static constexpr int kActivations = 4;     // times the chooser is activated before the test gives up
  static constexpr int kHeldAsks = 4;        // asks in a row that find the keys with the chooser
  static constexpr int kKeysWaitAsks = 20;   // asks after an activation before it is made again
  static constexpr int kActivateSeconds = 10;  // the longest one activation may take

  // Runs one xdotool command within what is left of the limit (and `atMost` seconds); its exit
  // code.
  int Run(const std::string& action, long atMost = 0) const {
    auto left = std::chrono::duration_cast<std::chrono::seconds>(until_ - std::chrono::steady_clock::now()).count();
    if (atMost > 0) left = std::min<long>(left, atMost);
    if (left < 1) return -1;
    return std::system(("timeout " + std::to_string(left) + " xdotool " + action + " >/dev/null 2>&1").c_str());
  }

  // Gives the chooser the keyboard: it is activated (found by its title first, which waits for
  // it to show), and the keys are its once the toolkit has said so on several asks in a row. An
  // activation that did not bring the keys within two seconds or so (the manager gave them back
  // to another window meanwhile) is made again. 0 once the chooser holds the keys.
  int GiveKeys() {
    for (int round = 0; round < kActivations && !Closing(); ++round) {
      if (round > 0) std::fprintf(stderr, "the chooser did not get the keys: activating it again\n");
      const bool activated = Run(activate_, round == 0 ? 0 : kActivateSeconds) == 0;
      if (activated && HeldKeys()) return 0;
    }
    return 91;
  }

  // Whether the chooser is found holding the keys on kHeldAsks asks in a row, asked every tenth
  // of a second, kKeysWaitAsks times at most.
  bool HeldKeys() {
    int held = 0;
    for (int ask = 0; ask < kKeysWaitAsks && held < kHeldAsks && !Closing() && std::chrono::steady_clock::now() < until_;
         ++ask) {
      held = Ask().keys ? held + 1 : 0;
      if (held < kHeldAsks) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return held >= kHeldAsks;
  }

  // Waits until the keys typed have been handled and the field reads `text`. Under load the
  // toolkit's completion, working as the keys come, has been seen to lose a typed character;
  // then the field is focused again and the two actions before this one (selecting the field's
  // text, the typing) run once more, twice at most. 0 once the field reads `text`.
  int Expect(const std::string& text, const std::vector<std::string>& actions, std::size_t at) {
    for (int round = 0; round < 3; ++round) {
      const std::string field = Settled(text);
      if (field == text) return 0;
      if (Closing()) break;
      std::fprintf(stderr, "the chooser's field reads '%s' where '%s' was typed; typing it again\n",
                   field.c_str(), text.c_str());
      if (round == 2 || at < 2) break;
      ++retyped_;
      if (GiveKeys() != 0 || Run(actions[at - 2]) != 0 || Run(actions[at - 1]) != 0) break;
    }
    return 90;
  }

  // The field once it reads `text`, or once it has stayed the same for about a second (the
  // limit at most).
  std::string Settled(const std::string& text) {
    std::string field;
    std::string last;
    for (int same = 0; same < 8 && !Closing() && std::chrono::steady_clock::now() < until_;) {
      field = Ask().field;
      if (field == text) break;
      same = field == last ? same + 1 : 0;
      last = field;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return field;
  }

  // What the window's thread saw of the chooser: its focused text field, whether it holds the
  // keys.
  struct Seen {
    std::string field;
    bool keys = false;
  };
  // Asks the window's thread (which alone may touch the toolkit) to look at the chooser.
  Seen Ask() {
    std::unique_lock<std::mutex> lock(mutex_);
    asked_ = true;
    answered_ = false;
    answer_.wait_for(lock, std::chrono::seconds(2), [this] { return answered_ || closing_; });
    asked_ = false;
    return answered_ ? answer_seen_ : Seen{};
  }
  bool Closing() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closing_;
  }

  // On the window's thread, from the timer: answers a question the tool thread asked.
  void Answer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!asked_ || answered_) return;
    answer_seen_.field = ReadField();
    answer_seen_.keys = !open_.empty() && HoldsTheKeys(open_.back());
    answered_ = true;
    answer_.notify_all();
  }

  // What the chooser's focused text field reads, less a completion the toolkit offers selected
  // after the typed text.
  std::string ReadField() {
    if (open_.empty()) return {};
    auto* chooser = GTK_WINDOW(open_.back()->GetHandle());
    CloseToolkitBoxes(chooser);
    GtkWidget* focus = gtk_window_get_focus(chooser);
    if (!focus || !GTK_IS_ENTRY(focus)) return {};
    std::string text = gtk_entry_get_text(GTK_ENTRY(focus));
    gint start = 0, end = 0;
    if (gtk_editable_get_selection_bounds(GTK_EDITABLE(focus), &start, &end) &&
        end == gtk_entry_get_text_length(GTK_ENTRY(focus)))
      text.resize(static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), start) - text.c_str()));
    return text;
  }

  // Closes the boxes the toolkit runs over `chooser` on its own (a folder it cannot show, say):
  // their loop runs inside the chooser's, so the chooser could not be closed while one is up.
  void CloseToolkitBoxes(GtkWindow* chooser) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      auto* window = GTK_WINDOW(w->data);
      if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
          gtk_window_get_transient_for(window) == chooser) {
        gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
        ++boxes_;
      }
    }
    g_list_free(windows);
  }

  // On the window's thread: notes what a chooser that has just come up shows.
  void Look() {
    if (open_.empty() || looked_.size() == seen_.size()) return;
    wxDialog* dialog = open_.back();
    if (std::find(looked_.begin(), looked_.end(), dialog) != looked_.end()) return;
    GtkWidget* widget = dialog->GetHandle();
    if (!widget || !GTK_IS_FILE_CHOOSER(widget) || !gtk_widget_get_visible(widget)) return;
    // The chooser takes the folder it is given once it has looked the folder up (after it
    // shows): until then it has none, and it is looked at again on the next tick.
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(widget));
    if (!folder) return;
    looked_.push_back(dialog);
    folders_.push_back(folder);
    g_free(folder);
    std::vector<std::string> names;
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(widget));
    for (GSList* f = filters; f; f = f->next) {
      const char* name = gtk_file_filter_get_name(GTK_FILE_FILTER(f->data));
      names.push_back(name ? name : "");
    }
    g_slist_free(filters);
    filters_.push_back(names);
  }

  void Watch() {
    if (open_.empty() || cancelled_) return;
    if (std::chrono::steady_clock::now() - since_ < std::chrono::milliseconds(limitMs_)) return;
    cancelled_ = true;
    CloseToolkitBoxes(GTK_WINDOW(open_.back()->GetHandle()));
    open_.back()->EndModal(wxID_CANCEL);
  }

  int limitMs_;
  std::string activate_;  // the xdotool command that activates the chooser
  std::chrono::steady_clock::time_point until_;
  wxTimer timer_;
  std::thread tool_;
  std::atomic<bool> done_{false};
  std::atomic<int> rc_{-1};
  std::atomic<int> retyped_{0};
  int boxes_ = 0;
  std::vector<wxDialog*> open_;
  std::vector<wxDialog*> seen_;  // one entry per dialog
  std::vector<wxDialog*> looked_;  // the choosers Look has read
  std::vector<std::string> folders_;
  std::vector<std::vector<std::string>> filters_;
  std::chrono::steady_clock::time_point since_;
  bool cancelled_ = false;
  std::mutex mutex_;
  std::condition_variable answer_;
  bool asked_ = false;
  bool answered_ = false;
  bool closing_ = false;  // the input is being destroyed
  Seen answer_seen_;  // the last answer
};

// Presses `key` (an xdotool key name) through the display server from another thread once
// `shown` counts a box (up to ten seconds) and `delayMs` more have passed, so the box's own
// loop is running when the key comes. Join the thread once the box is gone.
inline std::thread PressKeyOnceShown(std::atomic<int>& shown, std::string key, int delayMs) {
  return std::thread([&shown, key = std::move(key), delayMs] {
    for (int i = 0; i < 1000 && shown == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (std::system(("xdotool key " + key).c_str()) != 0) ADD_FAILURE() << "xdotool failed";
  });
}

// Pumps events until `done` holds (about two seconds at most); whether it did.
inline bool WaitFor(const std::function<bool()>& done, int rounds = 200) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    Pump(1);
    wxMilliSleep(10);
  }
  return done();
}

// The clipboard's text as the user pastes it (UTF-8; empty when it holds none).
inline std::string ClipboardText() {
  std::string text;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
      text = data.GetText().utf8_string();
    wxTheClipboard->Close();
  }
  return text;
}

inline void EmptyClipboard() {
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
}

// Lets the display server's events arrive and be handled.
inline void Settle(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    Pump(1);
    wxMilliSleep(10);
  }
}

inline void MoveTo(wxWindow* window, const wxPoint& client) {
  // Beside a window manager a window just shown or raised may still be moved by it: a point
  // computed before then can miss it.
  WaitFor([window] { return PlacedOnScreen(window); }, 100);
  wxUIActionSimulator sim;
  sim.MouseMove(window->ClientToScreen(client));
  Settle(3);
}

// A click (or double click) sent now, noted for the next one's spacing.
inline void Click(wxUIActionSimulator& sim, bool twice) {
  if (twice) sim.MouseDblClick();
  else sim.MouseClick();
  NoteClick();
}

// A left click (or double click) at a client point of a window.
inline void ClickAt(wxWindow* window, const wxPoint& client, bool twice = false) {
  MoveTo(window, client);
  AwaitClickDue();
  wxUIActionSimulator sim;
  Click(sim, twice);
  Settle();
}

// A key with modifiers (wxMOD_CONTROL, wxMOD_SHIFT), pressed and released.
inline void PressKey(int key, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator sim;
  sim.Char(key, modifiers);
  Settle();
}

// Types a text key by key.
inline void TypeText(const std::string& text) {
  wxUIActionSimulator sim;
  sim.Text(text.c_str());
  Settle();
}

// A left-button drag between two screen points through the display server: the pointer rests
// on `from`, `modifier` (an xdotool key name such as "ctrl", or empty) goes down, the button is
// pressed, the pointer moves half way to `to` in small steps with the button held, and keeps
// moving a pixel to and fro there until `begun` counts a drag; then it goes the rest of the way
// and keeps moving a pixel to and fro on `to` until `overTarget` holds; then the button and the
// key are let go. A drag that starts runs the toolkit's own loop inside the handler of a motion,
// so the input comes from processes of their own while this thread keeps handling events. Each
// action has ten seconds, each wait about fifteen; the first that failed is returned (empty
// when all ran).
// Why the waits: the control starts a drag on the third motion with the button down that it
// handles, and a busy display merges motions that come close together, so a fixed number of
// steps may never start one. And the toolkit hears the drop target's answer to a motion through
// its own queue, behind the input already there: a button let go before the answer came drops
// nothing, however long the pause before it. `overTarget` runs on this thread, from a timer that
// the drag's loop runs too: the drop target says whether it takes the drag where the pointer is.
inline std::string DragThroughDisplay(const wxPoint& from, const wxPoint& to, const std::string& modifier,
                                      const std::atomic<int>& begun, const std::function<bool()>& overTarget) {
  constexpr int kSteps = 8;
  auto point = [](int x, int y) { return "mousemove " + std::to_string(x) + " " + std::to_string(y); };
  auto step = [&](int i) {
    return point(from.x + (to.x - from.x) * i / kSteps + (i % 2), from.y + (to.y - from.y) * i / kSteps);
  };
  AwaitClickDue(from);  // the press must not make a double click with the click that marked the item
  std::vector<std::string> pressing{step(0), "sleep 0.2"};
  if (!modifier.empty()) pressing.insert(pressing.end(), {"keydown " + modifier, "sleep 0.1"});
  pressing.push_back("mousedown 1");
  for (int i = 1; i <= kSteps / 2; ++i) pressing.insert(pressing.end(), {"sleep 0.08", step(i)});
  std::vector<std::string> dropping;
  for (int i = kSteps / 2 + 1; i <= kSteps; ++i) dropping.insert(dropping.end(), {"sleep 0.08", step(i)});
  dropping.insert(dropping.end(), {"sleep 0.1", point(to.x, to.y)});
  std::vector<std::string> releasing{"sleep 0.1", "mouseup 1"};
  if (!modifier.empty()) releasing.insert(releasing.end(), {"sleep 0.1", "keyup " + modifier});
  std::atomic<bool> taken{false};
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (overTarget()) taken = true;
  });
  watch.Start(20);
  std::atomic<bool> over{false};
  std::atomic<bool> back{false};  // the window thread left its loop: no drag holds it
  std::string failed;
  std::thread input([&] {
    // After a failure the rest is skipped, but the button and the key are always let go.
    auto run = [&failed](const std::vector<std::string>& actions, bool always) {
      for (const std::string& action : actions)
        if ((always || failed.empty()) && std::system(("timeout 10 xdotool " + action).c_str()) != 0 && failed.empty())
          failed = action;
    };
    // Moves a pixel to and fro about a point until `done` holds; `what` is the failure else.
    auto jiggleUntil = [&](const wxPoint& at, const auto& done, const char* what) {
      for (int i = 0; i < 150 && !done() && failed.empty(); ++i) run({"sleep 0.1", point(at.x + 1 - i % 2 * 2, at.y)}, false);
      if (!done() && failed.empty()) failed = what;
    };
    run(pressing, false);
    jiggleUntil(from + (to - from) / 2, [&] { return begun > 0; }, "no drag began");
    run(dropping, false);
    jiggleUntil(to, [&] { return taken.load(); }, "the drop target did not take the drag where the pointer came to");
    run(releasing, true);
    over = true;
    // A drop the toolkit never saw leaves its drag loop waiting for input that will not come:
    // end it with Escape so the test fails instead of hanging.
    for (int i = 0; i < 1500 && !back; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!back) {
      if (failed.empty()) failed = "the drag did not end after the button came up";
      if (std::system("timeout 10 xdotool key Escape") != 0) failed += " (and Escape could not be sent)";
    }
  });
  while (!over) {
    Pump(1);
    wxMilliSleep(10);
  }
  back = true;
  input.join();
  watch.Stop();
  NoteClick(to);
  Settle(20);
  return failed;
}

// Picks from the popup menu that the next click opens: made before the click, it presses `keys`
// (each a key code for wxUIActionSimulator::Char) once the menu is up and has had a moment to
// take the keys, never before, however slowly the click is handled. The toolkit tells every
// handler that a menu opened (wxEVT_MENU_OPEN) and closed (wxEVT_MENU_CLOSE); a filter sees both.
// A menu the keys did not close is closed with Escape, so the test fails instead of waiting in
// the menu's own loop. Wait() pumps until the menu came and went.
// On a loaded display the toolkit may fail to grab the pointer for the menu; it then drops the
// menu unseen, and nothing tells the window's handler so. A user clicks again, and so does
// Wait(), a few times at most, once the click's handling is over (its timer ticks again from
// Wait's own loop, not from one the handler runs) with no menu opened.
// The label of a menu item to pick (PickFromNextPopup).
struct MenuLabel {
  std::string text;
};

class PickFromNextPopup : public wxEventFilter {
 public:
  explicit PickFromNextPopup(std::vector<int> keys) : keys_(std::move(keys)) { Begin(); }
  // Picks the enabled item of this label (its mnemonic mark left out) with the arrow keys and
  // Return; Escape when the menu has no such item enabled.
  explicit PickFromNextPopup(MenuLabel label) : label_(std::move(label.text)) { Begin(); }
  void Begin() {
    wxEvtHandler::AddFilter(this);
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    timer_.Start(kTickMs);
  }
  PickFromNextPopup(const PickFromNextPopup&) = delete;
  PickFromNextPopup& operator=(const PickFromNextPopup&) = delete;
  ~PickFromNextPopup() override {
    timer_.Stop();
    wxEvtHandler::RemoveFilter(this);
    if (!opened_) ADD_FAILURE() << "no popup menu opened";
    else if (escaped_) ADD_FAILURE() << "the popup menu stayed open after the keys: closed with Escape";
  }

  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN && !opened_) {
      opened_ = true;
      menu_ = static_cast<const wxMenuEvent&>(event).GetMenu();
    }
    else if (type == wxEVT_MENU_CLOSE && opened_ && depth(event) == 0) closed_ = true;
    else if (type == wxEVT_RIGHT_UP && !opened_) clicked_ = true;
    return Event_Skip;
  }

  bool Opened() const { return opened_; }
  bool Closed() const { return closed_; }
  // The menu's items as they were shown when the keys went: each label without its mnemonic,
  // " (off)" after a disabled one; separators left out.
  const std::vector<std::string>& Shown() const { return shown_; }
  // Whether the shown menu had the item of this label, enabled.
  bool ShownEnabled(const std::string& label) const {
    return std::find(shown_.begin(), shown_.end(), label) != shown_.end();
  }
  bool ShownDisabled(const std::string& label) const {
    return std::find(shown_.begin(), shown_.end(), label + " (off)") != shown_.end();
  }
  // Where the menu stood on the screen when the keys went.
  const wxRect& ShownAt() const { return shownAt_; }

  // Pumps until the menu opened and closed again (half a minute at most: a loaded machine may
  // be slow to deliver the click); whether it did.
  bool Wait() {
    waitDepth_ = g_main_depth() + 1;  // the depth the timer ticks at from Wait's own loop
    for (int i = 0; i < 3000 && !closed_; ++i) {
      Pump(1);
      wxMilliSleep(10);
    }
    return closed_;
  }

 private:
  static constexpr int kTickMs = 50;
  static constexpr int kSettleTicks = 4;    // after the menu opened, before the keys
  static constexpr int kEscapeTicks = 200;  // after the keys, before Escape (ten seconds)
  static constexpr int kDroppedTicks = 6;   // after the click was handled, before a new click
  static constexpr int kMaxClicksAgain = 3;

  // A submenu that opens and closes under the menu is not the menu closing.
  static int depth(const wxEvent& event) {
    const auto* menu = static_cast<const wxMenuEvent&>(event).GetMenu();
    return menu && menu->GetParent() ? 1 : 0;
  }

  // Clicks again where the pointer is when the click was handled and no menu opened.
  void clickAgainIfDropped() {
    if (!clicked_ || g_main_depth() != waitDepth_ || ++ticksDropped_ < kDroppedTicks) return;
    if (clicksAgain_ == kMaxClicksAgain || !ClickDue(wxGetMousePosition())) return;
    clicked_ = false;
    ticksDropped_ = 0;
    ++clicksAgain_;
    std::fprintf(stderr, "no popup menu came of the right click: clicking again\n");
    wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
    NoteClick();
  }

  // Whether the display has put the menu on the screen: on a loaded display that may come well
  // after the toolkit showed it, and keys sent before then are lost.
  bool onScreen() const {
    if (!menu_ || !menu_->m_menu) return true;  // nothing to ask: the settling ticks must do
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(menu_->m_menu));
    return window && gdk_window_is_visible(window);
  }

  void Tick() {
    if (!opened_) clickAgainIfDropped();
    if (!opened_ || closed_) return;
    ++ticksOpen_;
    wxUIActionSimulator sim;
    if (!sent_ && ticksOpen_ >= kSettleTicks && (onScreen() || ticksOpen_ >= kEscapeTicks)) {
      sent_ = true;
      sentAt_ = ticksOpen_;
      int downs = 0;
      bool found = false;
      if (menu_)
        for (const wxMenuItem* item : menu_->GetMenuItems()) {
          if (item->IsSeparator()) continue;
          std::string text = item->GetItemLabelText().utf8_string();
          shown_.push_back(text + (item->IsEnabled() ? "" : " (off)"));
          while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
          if (!item->IsEnabled() || found) continue;
          ++downs;
          found = !label_.empty() && text == label_;
        }
      if (menu_ && menu_->m_menu) {
        GtkWidget* top = gtk_widget_get_toplevel(menu_->m_menu);
        GdkWindow* window = gtk_widget_get_window(top);
        int x = 0, y = 0;
        if (window) gdk_window_get_origin(window, &x, &y);
        shownAt_ = wxRect(x, y, gtk_widget_get_allocated_width(top), gtk_widget_get_allocated_height(top));
      }
      std::vector<int> keys = keys_;
      if (!label_.empty()) {
        keys.assign(found ? downs : 0, WXK_DOWN);
        keys.push_back(found ? WXK_RETURN : WXK_ESCAPE);
      }
      for (const int key : keys) sim.Char(key);
    } else if (sent_ && ticksOpen_ == sentAt_ + kEscapeTicks) {
      escaped_ = true;
      sim.Char(WXK_ESCAPE);
    }
  }

  std::vector<int> keys_;
  std::string label_;
  wxRect shownAt_;
  wxTimer timer_;
  bool opened_ = false;
  bool closed_ = false;
  bool escaped_ = false;
  bool clicked_ = false;  // a right button came up while no menu was open
  bool sent_ = false;     // the keys went
  int sentAt_ = 0;
  wxMenu* menu_ = nullptr;  // the menu open, while it is
  std::vector<std::string> shown_;
  int waitDepth_ = -1;
  int ticksOpen_ = 0;
  int ticksDropped_ = 0;
  int clicksAgain_ = 0;
};

// The shown top-level dialog of a class, when there is one.
template <class Dialog>
Dialog* ShownDialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<Dialog*>(w); dialog && dialog->IsShown()) return dialog;
  return nullptr;
}

// The shown job progress dialog's Cancel button, when there is one.
inline wxWindow* ProgressCancel() {
  auto* progress = ShownDialog<CJobProgressDialog>();
  return progress ? progress->GetCancelButton() : nullptr;
}

// Steps run one after another from the event loop, whichever loop runs it (a modal dialog's
// included): a step returns false to be tried again on the next tick. Steps that are still left
// when the script is destroyed count as a failure.
class InputScript : public wxTimer {
 public:
  using Step = std::function<bool()>;
  explicit InputScript(std::vector<Step> steps) : steps_(std::move(steps)) { Start(50); }
  ~InputScript() override {
    Stop();
    if (next_ < steps_.size()) ADD_FAILURE() << "input steps left: " << steps_.size() - next_;
  }
  bool Done() const { return next_ >= steps_.size(); }
  void Notify() override {
    if (busy_ || Done()) return;
    busy_ = true;
    if (steps_[next_]()) ++next_;
    busy_ = false;
    if (Done()) Stop();
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool busy_ = false;
};

// Steps of a script.
inline InputScript::Step Do(std::function<void()> action) {
  return [action = std::move(action)] {
    action();
    return true;
  };
}
inline InputScript::Step Until(std::function<bool()> done) { return done; }
inline InputScript::Step Pause(int ticks) {
  auto left = std::make_shared<int>(ticks);
  return [left] { return --*left <= 0; };
}

// Steps that click the middle of a window found when the step runs (not yet there: the step
// waits), press a key and type. They send input only: the loop that runs them delivers it.
inline std::vector<InputScript::Step> ClickOn(std::function<wxWindow*()> find, bool twice = false) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  auto target = std::make_shared<wxWindow*>(nullptr);
  return {Until([find, target] {
            *target = find();
            return *target && PlacedOnScreen(*target);
          }),
          Do([sim, target] {
            const wxSize size = (*target)->GetSize();
            sim->MouseMove((*target)->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
          }),
          Pause(2), Until([] { return ClickDue(); }), Do([sim, twice] { Click(*sim, twice); }), Pause(4)};
}
// Moves to the middle of a window and clicks it, all in one step.
inline void ClickNow(wxWindow* window) {
  wxUIActionSimulator sim;
  const wxSize size = window->GetSize();
  sim.MouseMove(window->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
  while (!ClickDue()) wxMilliSleep(10);  // (run from a step: the loop delivers events after it)
  Click(sim, false);
}
inline std::vector<InputScript::Step> ClickAtStep(wxWindow* window, const wxPoint& client, bool twice = false) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  const wxPoint screen = window->ClientToScreen(client);
  return {Do([sim, screen] { sim->MouseMove(screen); }), Pause(3), Until([] { return ClickDue(); }),
          Do([sim, twice] { Click(*sim, twice); }), Pause(4)};
}
inline std::vector<InputScript::Step> KeyPress(int key, int modifiers = wxMOD_NONE) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  return {Do([sim, key, modifiers] { sim->Char(key, modifiers); }), Pause(4)};
}
inline std::vector<InputScript::Step> Typing(const std::string& text) {
  auto sim = std::make_shared<wxUIActionSimulator>();
  return {Do([sim, text] { sim->Text(text.c_str()); }), Pause(4)};
}
// The steps of several lists, in order.
inline std::vector<InputScript::Step> Steps(std::initializer_list<std::vector<InputScript::Step>> lists) {
  std::vector<InputScript::Step> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// Runs the steps from the event loop and pumps until they are done (or about ten seconds
// passed); whether they all ran.
inline bool RunScript(std::vector<InputScript::Step> steps) {
  InputScript script(std::move(steps));
  WaitFor([&] { return script.Done(); }, 1000);
  return script.Done();
}

// Ends a modal dialog (the program's own, a box, the toolkit's chooser) still open `limitMs`
// after it came up with Cancel, from that dialog's own loop, so a test whose input went astray
// fails instead of hanging there; the destructor fails the test when it had to close one. Made
// before the input that opens the dialog. A dialog that another hook answered without showing
// it never runs modally and is forgotten at the next tick.
class ModalWatch : public wxModalDialogHook {
 public:
  explicit ModalWatch(int limitMs = 30000) : limit_(limitMs) {
    Register();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Watch(); });
    timer_.Start(100);
  }
  ModalWatch(const ModalWatch&) = delete;
  ModalWatch& operator=(const ModalWatch&) = delete;
  ~ModalWatch() override {
    timer_.Stop();
    Unregister();
    if (!closed_.empty()) ADD_FAILURE() << "left open, closed with Cancel: " << ::testing::PrintToString(closed_);
  }
  // The titles of the dialogs it had to close.
  const std::vector<std::string>& Closed() const { return closed_; }

 protected:
  int Enter(wxDialog* dialog) override {
    // (The toolkit's file dialog passes here twice as it shows.)
    if (std::none_of(open_.begin(), open_.end(), [dialog](const Open& o) { return o.dialog == dialog; }))
      open_.push_back({dialog, std::chrono::steady_clock::now()});
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    open_.erase(std::remove_if(open_.begin(), open_.end(), [dialog](const Open& o) { return o.dialog == dialog; }),
                open_.end());
  }

 private:
  struct Open {
    wxDialog* dialog;
    std::chrono::steady_clock::time_point since;
  };
  static bool Running(wxDialog* dialog) {
    return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), dialog) != wxTopLevelWindows.end() &&
           dialog->IsModal();
  }
  void Watch() {
    open_.erase(std::remove_if(open_.begin(), open_.end(), [](const Open& o) { return !Running(o.dialog); }),
                open_.end());
    if (open_.empty() || std::chrono::steady_clock::now() - open_.back().since < std::chrono::milliseconds(limit_))
      return;
    wxDialog* dialog = open_.back().dialog;
    open_.back().since = std::chrono::steady_clock::now();  // once per limit, should Cancel not end it
    closed_.push_back(dialog->GetTitle().utf8_string());
    ShotNow("left-open");
    dialog->EndModal(wxID_CANCEL);
  }

  int limit_;
  wxTimer timer_;
  std::vector<Open> open_;  // innermost last
  std::vector<std::string> closed_;
};

}  // namespace tarn::ui::test
