/*
 * Works out what controls and message boxes need without touching a window: tip lines and
 * placement, row bands, search by typed prefix, button sets, box growth and remembered answers.
 * The rest starts other programs through posix_spawnp. A caller waits for the child, polls it by
 * process id, or leaves it to one shared collector that reaps it in the background. An installed
 * starter takes the place of the real launch for StartProgram, OpenWithDesktop and
 * StartWatchedProgram, but not for the functions that run a program and wait.
 */
#include "common/control_logic.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/background_job.h"
#include "common/registry.h"
#include "common/settings_table.h"
#include "common/utility_texts.h"

extern char** environ;

namespace tarn {

// Empty lines are dropped, so "a\n\nb" gives "a" and "b". At the last line end becomes the text
// size, which moves start past it and ends the loop.
std::vector<std::string> SplitTipLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A tip that would reach the owner's edge is moved back to end 2 short of it: 2 lines of 15 make a
// height of 33, so at y 90 in an owner 100 high the top becomes 65. A tip larger than the owner
// gets a negative position.
TipRect PlaceTip(int x, int y, int lines, int extentWidth, int extentHeight, int ownerWidth,
                 int ownerHeight) {
  TipRect r{x, y, extentWidth + 10, lines * extentHeight + 3};
  if (r.top + r.height >= ownerHeight) r.top = ownerHeight - 2 - r.height;
  if (r.left + r.width >= ownerWidth) r.left = ownerWidth - 2 - r.width;
  return r;
}

// Gives an index, not a length. The first of equally long lines wins, and an empty list also gives
// 0, so the caller must check for that before indexing.
size_t LongestLine(const std::vector<std::string>& lines) {
  size_t best = 0;
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i].size() > lines[best].size()) best = i;
  return best;
}

std::string CellTipText(std::string_view text) {
  return std::string(text.substr(0, std::min<size_t>(text.size(), 79)));
}

// Bands alternate starting with false: with bandSize 2 the counter runs 0 to 3 and the rows get
// false, false, true, true, then again from the start.
std::vector<bool> BandFlags(int rows, int bandSize) {
  std::vector<bool> flags(rows > 0 ? rows : 0, false);
  if (bandSize <= 0) return flags;
  int counter = 0;
  // vector<bool> hands out temporary proxy objects, which a plain auto& would not bind to.
  for (auto&& f : flags) {
    f = counter >= bandSize;
    if (++counter >= 2 * bandSize) counter = 0;
  }
  return flags;
}

bool IsOpenableLink(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
    if (address.size() > scheme.size() &&
        strncasecmp(address.data(), scheme.data(), scheme.size()) == 0)
      return true;
  }
  return false;
}

int FindPrefix(const std::vector<std::string>& items, std::string_view prefix) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].size() >= prefix.size() &&
        strncasecmp(items[i].data(), prefix.data(), prefix.size()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// Keys at most 1 apart in the unit of now build one prefix, so "b" then "e" looks for "be". A miss
// empties the prefix, and the next key starts a new search. Other keys leave last_ as it was.
int TypeAhead::OnKey(int keyCode, std::int64_t now, const std::vector<std::string>& items) {
  if (now - last_ > 1) prefix_.clear();
  // The range is tested first because isalnum is undefined for values outside unsigned char.
  if (keyCode < 0 || keyCode > 255 || !std::isalnum(keyCode)) return -1;
  last_ = now;
  prefix_ += static_cast<char>(keyCode);
  const int hit = FindPrefix(items, prefix_);
  if (hit < 0) prefix_.clear();
  return hit;
}

// Styles with three buttons put the third into the noToAll slot, whatever its caption, so callers
// must go by the answer stored with a button and not by its slot.
YesNoButtons ButtonsOfStyle(int style) {
  using namespace utiltext;
  YesNoButtons b;
  switch (style) {
    case kStyleOk:
      b.yes = {kCaptionOk, kAnswerOk};
      b.centreYes = b.focusFirst = true;
      break;
    case kStyleOkCancel:
      b.yes = {kCaptionOk, kAnswerOk};
      b.no = {kCaptionCancel, kAnswerCancel};
      b.focusFirst = true;
      break;
    case kStyleAbortRetryIgnore:
      b.yes = {kCaptionAbort, kAnswerAbort};
      b.no = {kCaptionRetry, kAnswerRetry};
      b.noToAll = {kCaptionIgnore, kAnswerIgnore};
      b.focusFirst = true;
      break;
    case kStyleYesNoCancel:
      b.yes = {kCaptionYes, kAnswerYes};
      b.no = {kCaptionNo, kAnswerNo};
      b.noToAll = {kCaptionCancel, kAnswerCancel};
      break;
    case kStyleRetryCancel:
      b.yes = {kCaptionRetry, kAnswerRetry};
      b.no = {kCaptionCancel, kAnswerCancel};
      b.focusFirst = true;
      break;
    case kStyleAll:
      b.yesToAll = {kCaptionYesToAll, kAnswerYesToAll};
      b.yes = {kCaptionYes, kAnswerYes};
      b.no = {kCaptionNo, kAnswerNo};
      b.noToAll = {kCaptionNoToAll, kAnswerNoToAll};
      break;
    // Cancel answers kAnswerNo here, unlike in the other styles with a Cancel button.
    case kStyleSendCancel:
      b.yes = {kCaptionSend, kAnswerSend};
      b.no = {kCaptionCancel, kAnswerNo};
      b.focusFirst = true;
      break;
    default:  // Yes, No and any other style
      b.yes = {kCaptionYes, kAnswerYes};
      b.no = {kCaptionNo, kAnswerNo};
      break;
  }
  return b;
}

bool RemembersAnswer(bool flag, std::string_view subkey, std::string_view valueName, int style) {
  return flag && !subkey.empty() && !valueName.empty() && style != 16 && style != 256 &&
         style != 512;
}

// A tab adds a flat 8, not the distance to the next tab stop: "ab\tc" measures 11. The longest
// width is updated at each character, so a last line without a newline counts too.
MessageExtent MeasureMessage(std::string_view message) {
  MessageExtent m;
  int current = 0;
  for (char c : message) {
    if (c == '\n') {
      ++m.lines;
      current = 0;
      continue;
    }
    current += c == '\t' ? 8 : 1;
    m.longest = std::max(m.longest, current);
  }
  return m;
}

// Growth never goes below 0 or beyond the room; the inner max keeps the upper bound of clamp from
// falling under its lower one. Without the remember box its space is taken off: dy 50 and
// checkHeight 20 give dialogDy 20, and a small dy makes it negative.
BoxGrowth GrowBox(int labelW, int labelH, int needW, int needH, int roomW, int roomH,
                  bool remember, int checkHeight) {
  BoxGrowth g;
  g.dx = std::clamp(needW - labelW, 0, std::max(roomW, 0));
  g.dy = std::clamp(needH - labelH, 0, std::max(roomH, 0));
  g.dialogDy = remember ? g.dy : g.dy - (3 * checkHeight) / 2;
  g.buttonsDx = g.dx / 2;
  return g;
}

namespace {
RegistryRoot RememberRoot(bool machineWide) { return machineWide ? RegistryRoot::Machine : RegistryRoot::User; }
}  // namespace

// A failed read and any number other than 1 both count as not remembered.
bool IsAnswerRemembered(bool machineWide, std::string_view subkey, std::string_view valueName) {
  std::uint32_t value = 0;
  return ReadRegistryEntryNumber(registry_setting::kRememberedAnswer, RememberRoot(machineWide), subkey, valueName,
                                 value) &&
         value == 1;
}

void StoreRememberState(bool machineWide, std::string_view subkey, std::string_view valueName, bool checked) {
  // a failed write is not reported
  WriteRegistryEntryNumber(registry_setting::kRememberedAnswer, RememberRoot(machineWide), subkey, valueName,
                           checked ? 1u : 0u);
}

bool IsDontShowSet(std::string_view entry) {
  return ReadEntryNumber(setting::kDontShow, std::string(entry)) == 1;
}

void StoreDontShow(std::string_view entry, bool checked) {
  WriteEntryNumber(setting::kDontShow, std::string(entry), checked ? 1 : 0);
}

namespace {
ProgramStarter& Starter() {
  static ProgramStarter starter;
  return starter;
}

// Starts the program with an argument list; false with a message when it cannot be started.
bool SpawnProgram(const std::vector<std::string>& argv, pid_t* pid, std::string* error,
                  const posix_spawn_file_actions_t* actions = nullptr) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program given";
    return false;
  }
  // The pointers borrow the strings of argv, which must outlive the call; the list has to end with
  // a null.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The error number is the return value, not errno, hence strerror(rc) below.
  const int rc = posix_spawnp(pid, args[0], actions, nullptr, args.data(), environ);
  if (rc != 0) {
    if (error) *error = argv[0] + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

// Collects the end of the programs nobody waits for, so no zombie stays behind: one background
// job looks at them every 50 ms while there are any and ends with the last. At the program's
// end the job is cancelled and waited for; programs still running then go on on their own.
class CChildCollector {
 public:
  // The job is moved out under the lock but destroyed after it is released: its destructor joins
  // the worker, which may itself be waiting for mutex_ in CollectEnded.
  ~CChildCollector() {
    std::unique_ptr<CBackgroundJob> job;
    {
      std::lock_guard lock(mutex_);
      job = std::move(job_);
    }
    if (job) job->Cancel();
  }

  // The pid is added under the same lock that CollectEnded holds when it clears collecting_, so
  // either the running job sees it or a new job is started.
  void Add(pid_t pid) {
    std::lock_guard lock(mutex_);
    children_.push_back(pid);
    if (collecting_) return;
    collecting_ = true;
    // This joins the old thread while mutex_ is held, which cannot deadlock because that thread no
    // longer takes the lock once collecting_ is false.
    job_.reset();  // the last job has ended (or is about to): it left collecting_ false
    job_ = std::make_unique<CBackgroundJob>([this](const JobProgress&, const std::atomic<bool>& cancel) {
      while (!cancel && CollectEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
  }

 private:
  // Collects the programs that have ended; false once none is left.
  bool CollectEnded() {
    std::lock_guard lock(mutex_);
    std::erase_if(children_, [](pid_t pid) {
      pid_t got = 0;
      while ((got = waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
      }
      return got != 0;  // ended and collected, or no child of ours any more
    });
    collecting_ = !children_.empty();
    return collecting_;
  }

  // Guards children_, collecting_ and job_.
  std::mutex mutex_;
  std::vector<pid_t> children_;
  bool collecting_ = false;  // a job runs that will look at children_ again
  std::unique_ptr<CBackgroundJob> job_;
};

CChildCollector& ChildCollector() {
  static CChildCollector collector;
  return collector;
}

bool SpawnDetached(const std::vector<std::string>& argv, std::string* error) {
  pid_t pid = 0;
  if (!SpawnProgram(argv, &pid, error)) return false;
  // The program runs on its own; its end is collected.
  ChildCollector().Add(pid);
  return true;
}
}  // namespace

void SetProgramStarter(ProgramStarter starter) { Starter() = std::move(starter); }

int RunProgramAndWait(const std::vector<std::string>& argv, std::string* error) {
  pid_t pid = 0;
  if (!SpawnProgram(argv, &pid, error)) return -1;
  return WaitForProgram(argv, pid, error);
}

// Returns what RunProgramAndWait would, and fills errors with the start of the program's standard
// error, without trailing line ends.
int RunProgramCapturingErrors(const std::vector<std::string>& argv, std::string& errors, std::string* error) {
  errors.clear();
  int pipeFds[2];
  // With no pipe to be had the program still runs, and errors stays empty.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return RunProgramAndWait(argv, error);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends close at exec through O_CLOEXEC, while the copy on descriptor 2 stays open. The
  // parent must close its own write end before reading, or the end would never arrive.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  pid_t pid = 0;
  const bool spawned = SpawnProgram(argv, &pid, error, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // Read to its end (the program's end closes it), keeping the first 4 KB.
  char buffer[4096];
  ssize_t n = 0;
  // Reading goes on after the buffer limit is reached, since a full pipe would block the program.
  // After 3000 bytes kept, a further 2000 adds only 1096.
  while (spawned && ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0 && errors.size() < sizeof buffer) errors.append(buffer, std::min<std::size_t>(n, sizeof buffer - errors.size()));
  ::close(pipeFds[0]);
  if (!spawned) return -1;
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
  return WaitForProgram(argv, pid, error);
}

// A normal end gives the exit code, even a nonzero one, with error untouched; a signal or a failed
// wait gives -1. The pid must not have been collected elsewhere.
int WaitForProgram(const std::vector<std::string>& argv, pid_t pid, std::string* error) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    if (error) *error = argv[0] + ": " + std::strerror(errno);
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (error) *error = argv[0] + ": ended by signal " + std::to_string(WTERMSIG(status));
  return -1;
}

bool StartProgram(const std::vector<std::string>& argv, std::string* error) {
  if (Starter()) return Starter()(argv, error);
  return SpawnDetached(argv, error);
}

// True means that xdg-open was started, not that the target was opened.
bool OpenWithDesktop(const std::string& target, std::string* error) {
  return StartProgram({"xdg-open", target}, error);
}

// 0 means the installed starter took the launch and there is no process to watch. Don't pass 0 or
// -1 to WatchedProgramEnded, because waitpid reads them as groups of children.
pid_t StartWatchedProgram(const std::vector<std::string>& argv, std::string* error) {
  if (Starter()) return Starter()(argv, error) ? 0 : -1;
  pid_t pid = 0;
  return SpawnProgram(argv, &pid, error) ? pid : -1;
}

// Gives -2 while the program runs. The first call after its end collects it and gives its exit
// code, or -1 after a signal; a later call finds no such child and gives -1.
int WatchedProgramEnded(pid_t pid) {
  int status = 0;
  pid_t got = 0;
  while ((got = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got == 0) return -2;
  if (got < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Hands the pid to the collector, after which it must not be polled, as either side might take the
// exit status. The check keeps 0 and -1 out, with which waitpid would reap other children.
void ForgetWatchedProgram(pid_t pid) {
  if (pid > 0) ChildCollector().Add(pid);
}

}  // namespace tarn
