#pragma once
// What the small controls and the yes/no boxes decide without a window: tooltip lines and
// placement, list cell ids and banding, theme colour derivations, type-ahead prefixes, the
// button sets and remembered answers of the yes/no boxes, and which addresses a hyperlink may
// open. The window classes in common/ui call these.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// ---- tooltips ----------------------------------------------------------------------------

// The lines of a tip: the text split at "\n", empty pieces dropped.
std::vector<std::string> SplitTipLines(std::string_view text);

struct TipRect {
  int left = 0, top = 0, width = 0, height = 0;
};
// The rectangle of a tip drawn at (x, y) whose longest line measures `extentWidth` x
// `extentHeight`: `extentWidth` + 10 wide, lines x `extentHeight` + 3 high. An edge that
// reaches the owner's right or bottom edge moves the tip back so it ends 2 pixels inside.
TipRect PlaceTip(int x, int y, int lines, int extentWidth, int extentHeight, int ownerWidth,
                 int ownerHeight);
// The index of the longest line by character count (the first of equals); 0 when none.
size_t LongestLine(const std::vector<std::string>& lines);

// ---- list ----------------------------------------------------------------------------------

// The tool id of a list cell: (row << 10 | column & 0x3FF) + 1.
inline int CellToolId(int row, int column) { return ((row << 10) | (column & 0x3FF)) + 1; }
// A cell tooltip text: at most 79 characters.
std::string CellTipText(std::string_view text);
// Band flags for `rows` rows: a row is banded when its place in the cycle of 2 x `bandSize`
// is at least `bandSize`. All false when `bandSize` is 0.
std::vector<bool> BandFlags(int rows, int bandSize);
// The band colour channel of a background channel: (v x 15) >> 4.
inline int BandChannel(int v) { return (v * 15) >> 4; }

// ---- colours of the owner-drawn controls ----------------------------------------------------

// A fill channel raised half way to white: 255 - ((255 - v) >> 1).
inline int LightenHalf(int v) { return 255 - ((255 - v) >> 1); }
// The border channel of a hot button: 255 - ((2 x (255 - v)) mod 256).
inline int HotBorderChannel(int v) { return 255 - ((2 * (255 - v)) % 256); }
// The top of the 13-pixel check box square in a control `height` pixels high.
inline int CheckBoxTop(int height) { return (height - 13) / 2; }

// ---- hyperlink -----------------------------------------------------------------------------

// Whether a hyperlink may open the address: http, https and mailto only.
bool IsOpenableLink(std::string_view address);

// ---- type-ahead ----------------------------------------------------------------------------

// The first item whose text begins with `prefix`, compared without regard to case; -1.
int FindPrefix(const std::vector<std::string>& items, std::string_view prefix);

// Letters and digits typed within a second of each other build a prefix that selects the
// first item beginning with it. `now` is a clock in seconds.
class TypeAhead {
 public:
  // The item to select for the key, or -1. A key after a pause of more than one second
  // starts afresh; a letter or digit that matches nothing empties the prefix.
  int OnKey(int keyCode, std::int64_t now, const std::vector<std::string>& items);
  const std::string& Prefix() const { return prefix_; }

 private:
  std::string prefix_;
  std::int64_t last_ = 0;
};

// ---- yes/no boxes ---------------------------------------------------------------------------

// Answers of the boxes.
enum YesNoAnswer : int {
  kAnswerOk = 1,
  kAnswerCancel = 2,
  kAnswerAbort = 3,
  kAnswerRetry = 4,
  kAnswerIgnore = 5,
  kAnswerYes = 6,
  kAnswerNo = 7,
  kAnswerYesToAll = 256,
  kAnswerNoToAll = 512,
  kAnswerRemembered = 1024,
  kAnswerSend = 2048,
};

// Button sets (styles).
enum YesNoStyle : int {
  kStyleOk = 0,
  kStyleOkCancel = 1,
  kStyleAbortRetryIgnore = 2,
  kStyleYesNoCancel = 3,
  kStyleYesNo = 4,
  kStyleRetryCancel = 5,
  kStyleAll = 16,
  kStyleSendCancel = 32,
};

// One of the four buttons of the box, left to right: Yes to All, Yes, No, No to All.
struct YesNoButton {
  std::string caption;  // empty: hidden
  int answer = 0;
};
struct YesNoButtons {
  YesNoButton yesToAll, yes, no, noToAll;
  bool centreYes = false;   // the only button, centred
  bool focusFirst = false;  // the focus goes to the first shown button
};
YesNoButtons ButtonsOfStyle(int style);

// Whether the box remembers its answer: the flag set, subkey and value name given, and the
// style none of 16, 256 and 512.
bool RemembersAnswer(bool flag, std::string_view subkey, std::string_view valueName, int style);

// The message measured in characters: lines = line feeds + 1; the longest line counts a tab
// as 8 characters and anything else (a carriage return too) as 1.
struct MessageExtent {
  int lines = 1;
  int longest = 0;
};
MessageExtent MeasureMessage(std::string_view message);

// The growth of a box whose label is `labelW` x `labelH`, for text needing `needW` x
// `needH`, with `roomW` x `roomH` left on the screen: never below 0 nor above the room.
struct BoxGrowth {
  int dx = 0, dy = 0;       // label growth
  int dialogDy = 0;         // the box's growth downwards
  int buttonsDx = 0;        // buttons move right by this
};
BoxGrowth GrowBox(int labelW, int labelH, int needW, int needH, int roomW, int roomH,
                  bool remember, int checkHeight);

// The remembered answer store of the first box: the key is the application key followed by
// `subkey`, under the machine root when `machineWide`. True when the value reads 1.
bool IsAnswerRemembered(bool machineWide, std::string_view subkey, std::string_view valueName);
// Writes the check state (0 or 1); failures are dropped.
void StoreRememberState(bool machineWide, std::string_view subkey, std::string_view valueName,
                        bool checked);

// The second box's store: the profile section "DontShow".
bool IsDontShowSet(std::string_view entry);
void StoreDontShow(std::string_view entry, bool checked);

// ---- programs ------------------------------------------------------------------------------

// Starts a program with an argument list (argv[0] is looked up in PATH), never through a
// shell, without waiting for it. False with a message when it cannot be started.
bool StartProgram(const std::vector<std::string>& argv, std::string* error);
// Opens an address or file with the desktop's handler (xdg-open).
bool OpenWithDesktop(const std::string& target, std::string* error);
// Starts a program as StartProgram does, keeping it as a child whose end the caller looks at
// with WatchedProgramEnded: its process id; 0 when a test's starter took the start (there is
// nothing to watch); -1 with `error` when it could not be started.
pid_t StartWatchedProgram(const std::vector<std::string>& argv, std::string* error);
// A watched program's exit status once it has ended (-1 when a signal ended it), collecting
// it; -2 while it still runs.
int WatchedProgramEnded(pid_t pid);
// Stops watching a program that still runs: its end is collected in the background, so no
// zombie stays.
void ForgetWatchedProgram(pid_t pid);
// The starter that StartProgram uses; tests put their own in place (empty: the real one).
using ProgramStarter = std::function<bool(const std::vector<std::string>&, std::string*)>;
void SetProgramStarter(ProgramStarter starter);
// Runs a program with an argument list (argv[0] is looked up in PATH), never through a shell,
// and waits for its end (blocked in waitpid, no polling). Answers its exit status, or -1 with
// a message when it could not be started or ended by a signal.
int RunProgramAndWait(const std::vector<std::string>& argv, std::string* error);
// The same with the program's standard error taken into `errors` (its first 4 KB, without the
// last line end) instead of passed on.
int RunProgramCapturingErrors(const std::vector<std::string>& argv, std::string& errors, std::string* error);
// Waits for a started program: its exit code, or -1 (with `error`) when it ended otherwise.
int WaitForProgram(const std::vector<std::string>& argv, pid_t pid, std::string* error);

}  // namespace tarn
