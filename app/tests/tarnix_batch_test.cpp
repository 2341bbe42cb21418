// The program itself, run as a user runs it without a display: batch jobs, their log lines and
// exit codes, the file-type registration and the hand-off of a second start.
// The program is built with the window only (TARNIX_GUI=ON); a build without it has none of
// these tests, rather than tests that pass without running.
#ifdef TARNIX_PROGRAM_BUILT

#include <elf.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tarnix_paths.h"
#include "app/command_line.h"
#include "common/sanitizer.h"
#include "app/single_instance.h"
#include "app/tests/python_server.h"
#include "app/tests/smtp_sink.h"
#include "document/veltra_doc.h"
#include "common/registry.h"
#include "common/tests/closed_port.h"
#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "render/ole_edi.h"
#include "render/tests/render_fixture.h"
#include "tarnix_test_dir.h"

extern char** environ;

namespace tarn {
namespace {

using namespace std::string_literals;

std::string Fixture(const char* name) { return std::string(TARNIX_TEST_DIR) + "/data/" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// True when the text has the pattern's length and its characters: '#' stands for a digit.
bool MatchesPattern(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '#' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

// The text of a log line after its time stamp; the stamp's form is checked on the way.
std::string LogText(const std::string& line) {
  constexpr std::string_view kStamp = "####-##-## ##:##:## - ";
  if (line.size() < kStamp.size() || !MatchesPattern(std::string_view(line).substr(0, kStamp.size()), kStamp))
    return "<no time stamp: " + line + ">";
  return line.substr(kStamp.size());
}

// The verbose line of one finding: its level, the controls (and a segment's key), the text. A
// finding of the file itself names no controls.
bool IsFindingLine(const std::string& line) {
  constexpr std::string_view kFileHead = "File Error/Warning - '";
  if (line.rfind(kFileHead, 0) == 0) return line.size() > kFileHead.size() && line.back() == '\'';
  const struct {
    const char* head;
    int slashes;  // in the controls
    bool key;
  } kLevels[] = {{"Envelope Error/Warning - ", 0, false},
                 {"Group Error/Warning - ", 1, false},
                 {"Tranaction Error/Warning - ", 2, false},
                 {"Segment Error/Warning - ", 2, true}};
  for (const auto& level : kLevels) {
    if (line.rfind(level.head, 0) != 0) continue;
    const std::string rest = line.substr(std::string_view(level.head).size());
    const auto end = rest.find(' ');
    if (end == std::string::npos) return false;
    if (std::count(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(end), '/') != level.slashes) return false;
    std::string tail = rest.substr(end);
    if (level.key) {
      if (tail.rfind(" - ", 0) != 0) return false;
      const auto keyEnd = tail.find(' ', 3);
      if (keyEnd == std::string::npos || keyEnd == 3) return false;
      tail = tail.substr(keyEnd);
    }
    return tail.rfind(" - '", 0) == 0 && tail.size() >= 5 && tail.back() == '\'';
  }
  return false;
}

constexpr char kDictionaryKey[] = "SOFTWARE\\Corvane\\Dravo";
constexpr std::chrono::seconds kRunLimit{60};

// A user of its own: registry, data, state and runtime folders in a scratch folder, no display.
// The user's registry names the build's small test dictionaries as the data folder, which the
// fixtures of these tests are written against.
class Tarnix : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"reg", "data", "state", "run", "home", "work"})
      std::filesystem::create_directories(dir_ / sub);
    registry_.emplace("TARNIX_REGISTRY_DIR", dir_ / "reg");
    runtime_.emplace("XDG_RUNTIME_DIR", dir_ / "run");
    std::string error;
    ASSERT_TRUE(
        SetRegistry(reg::HKEY_LOCAL_MACHINE, kDictionaryKey, "DataPath", TARNIX_BUILD_DICTIONARY_DIR, error))
        << error;
    // The documents this test opens itself bind the same dictionaries as the program.
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->SetVerifyCodes(1);  // as the program does by default
    manager_->Initialize();
  }
  void TearDown() override {
    manager_.reset();
    runtime_.reset();
    registry_.reset();
  }

  // Runs build/bin/tarnix (or `program_`) with the words, in `cwd` (default: the work folder);
  // the exit code.
  int Run(const std::vector<std::string>& words, const std::string& cwd = {}) {
    int status = 0;
    const int code = Finish(Start(words, cwd), status);
    EXPECT_TRUE(WIFEXITED(status)) << output_;
    return code;
  }

  // Starts the program as Run does; its pid, or -1.
  pid_t Start(const std::vector<std::string>& words, const std::string& cwd = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "HOME" && name.rfind("XDG_", 0) != 0 &&
          name != "TARNIX_REGISTRY_DIR")
        env.push_back(entry);
    }
    env.push_back("HOME=" + (dir_ / "home"));
    env.push_back("XDG_DATA_HOME=" + (dir_ / "data"));
    env.push_back("XDG_STATE_HOME=" + (dir_ / "state"));
    env.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run"));
    env.push_back("TARNIX_REGISTRY_DIR=" + (dir_ / "reg"));
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
    const std::string program = std::string(TARNIX_BIN_DIR) + "/" + program_;
    std::vector<std::string> args{program};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = dir_ / "output.txt";
    const std::string errors = dir_ / "errors.txt";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string folder = cwd.empty() ? dir_ / "work" : cwd;
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;
    return spawned == 0 ? pid : -1;
  }

  // Waits for a program Start started (its wait status in `status`) and reads what it wrote:
  // its exit code, or -1000 when it did not exit.
  int Finish(pid_t pid, int& status) {
    status = 0;
    if (pid <= 0) return -1000;
    const std::string output = dir_ / "output.txt";
    const std::string errors = dir_ / "errors.txt";
    // A run that hangs is ended and fails the test instead of hanging the suite.
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "tarnix did not end within " << kRunLimit.count() << " s";
    }
    standardOutput_ = ReadAll(output);
    errors_ = ReadAll(errors);
    output_ = standardOutput_ + errors_;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  }

  std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(ReadAll(path))) texts.push_back(LogText(line));
    return texts;
  }

  test::ScratchDir dir_{"tarnix-e2e"};
  std::optional<test::ScopedEnv> registry_, runtime_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
  std::string output_;  // standard output, then standard error
  std::string standardOutput_;
  std::string errors_;  // standard error
  std::string program_ = "tarnix";     // the program Run starts, in build/bin
  std::vector<std::string> extraEnv_;  // "NAME=value" entries Run adds
};

constexpr int kFailed = 255;  // exit code -1

// The line of a failed validation: the file, how many errors the open found, and the hint.
std::string ValidationFailedLine(CEDIDictionaryManager* manager, const std::string& path) {
  CVeltraDoc doc(manager);
  doc.OpenFile(path, true, true);
  const int errors = doc.GetFile() ? doc.GetFile()->GetErrorCount() : -1;
  return "ERROR - File validation failed '" + path + "': " + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
         " found (/VERBOSE lists each one)";
}

TEST_F(Tarnix, ValidateExitCodesAndLogLines) {
  const std::string missing = dir_ / "work/missing.edi";
  const std::string notEdi = Fixture("notes.txt");
  ASSERT_GT(ValidationFailedLine(manager_.get(), Fixture("bad.x12.edi")).find("': "), 0u);
  const struct {
    const char* name;
    std::string file;
    int exitCode;
    std::vector<std::string> log;
  } cases[] = {
      {"good file", Fixture("good.x12.edi"), 0, {}},
      {"flagged findings only", Fixture("flagged.x12.edi"), 0, {}},
      {"bad file", Fixture("bad.x12.edi"), kFailed, {ValidationFailedLine(manager_.get(), Fixture("bad.x12.edi"))}},
      {"missing file", missing, kFailed, {"ERROR - File '" + missing + "' cannot be opened: it does not exist"}},
      {"no EDI", notEdi, kFailed,
       {"ERROR - File '" + notEdi + "' cannot be opened: no EDI envelopes were found in the data"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = dir_ / "work/validate.log";
    std::filesystem::remove(log);
    EXPECT_EQ(Run({c.file, "/VALIDATE", "/LOG:" + log}), c.exitCode) << output_;
    EXPECT_EQ(LogLines(log), c.log);
    EXPECT_EQ(Lines(errors_), c.log) << "the log's lines on standard error";
  }
  // Without LOG no log is written; the terminal still learns why the job failed.
  EXPECT_EQ(Run({Fixture("bad.x12.edi"), "-validate"}), kFailed);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state/tarnwell/Logs"));
  EXPECT_EQ(Lines(errors_), std::vector<std::string>{ValidationFailedLine(manager_.get(), Fixture("bad.x12.edi"))});
  EXPECT_EQ(standardOutput_, "");
}

// A file whose only envelope has a header that cannot be read (ISA06 one byte short) fails the
// job, and the log says what the parse found before it says there was no EDI to work on.
TEST_F(Tarnix, DamagedHeaderIsLoggedWithWhatTheParseFound) {
  std::string bytes = ReadAll(Fixture("good.x12.edi"));
  const std::size_t sender = bytes.find("*ZZ*") + 4;
  ASSERT_GT(sender, 4u);
  bytes.erase(sender, 1);
  const std::string path = dir_ / "work/short-isa06.edi";
  std::ofstream(path, std::ios::binary) << bytes;
  const std::string log = dir_ / "work/damaged.log";
  EXPECT_EQ(Run({path, "/VALIDATE", "/LOG:" + log}), kFailed) << output_;
  const std::vector<std::string> lines = LogLines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("File Error/Warning - 'The ISA is not valid."), std::string::npos) << lines.front();
  const std::string all = ReadAll(log);
  EXPECT_NE(all.find("at or near ISA06 (sender-id)"), std::string::npos) << all;
  EXPECT_EQ(lines.back(), "ERROR - File does not contain EDI '" + path + "'");
}

// A file that does not open says why: each kind of file the user may have named by mistake.
TEST_F(Tarnix, FileThatDoesNotOpenSaysWhy) {
  const std::string empty = dir_ / "work/empty.edi";
  std::ofstream(empty).close();
  const std::string binary = dir_ / "work/picture.edi";
  {
    std::ofstream out(binary, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 37) & 0xFF));
  }
  const struct {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"missing", dir_ / "work/missing.edi", "it does not exist"},
      {"folder", dir_ / "work", "it is a folder"},
      {"empty", empty, "the file is empty"},
      {"binary", binary, "it holds binary data, not EDI text"},
      {"text without EDI", Fixture("notes.txt"), "no EDI envelopes were found in the data"},
      {"device", "/dev/zero", "it is not a file that can be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run({c.file, "/VALIDATE"}), kFailed) << output_;
    EXPECT_EQ(Lines(errors_), std::vector<std::string>{"ERROR - File '" + c.file + "' cannot be opened: " + c.reason});
  }
}

// Switches the program does not know, and a second file for a batch job, are usage errors: the
// word is named, nothing runs, exit code 255. A second file for the window is opened.
TEST_F(Tarnix, UsageErrorsNameTheWord) {
  const std::string file = Fixture("good.x12.edi");
  const struct {
    std::vector<std::string> words;
    std::string problem;
  } cases[] = {
      {{file, "/BOGUS"}, "unknown switch '/BOGUS'"},
      {{"--frobnicate", file, "/VALIDATE"}, "unknown switch '--frobnicate'"},
      {{file, "/VALIDATE", "-x:1"}, "unknown switch '-x:1'"},
      {{file, Fixture("bad.x12.edi"), "/VALIDATE"}, "a batch job takes one file; '" + Fixture("bad.x12.edi") + "' is a second one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(Run(c.words), kFailed) << output_;
    EXPECT_EQ(errors_, "tarnix: " + c.problem + "\nTry 'tarnix --help' for the switches.\n");
    EXPECT_EQ(standardOutput_, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "state")) << "no job ran";
  for (const char* word : {"--version", "-V"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Run({word}), 0) << output_;
    EXPECT_EQ(standardOutput_, VersionBanner() + "\n");
  }
}

// A batch job writes nothing into the desktop's folders: no desktop entry, icon or MIME types
// appear in the user's data folder, whatever the job's outcome.
TEST_F(Tarnix, BatchRunsWriteNothingIntoDesktopFolders) {
  EXPECT_EQ(Run({Fixture("good.x12.edi"), "/VALIDATE"}), 0) << output_;
  EXPECT_EQ(Run({Fixture("bad.x12.edi"), "/VALIDATE"}), kFailed) << output_;
  EXPECT_EQ(Run({Fixture("good.x12.edi"), "/PRINT:XML", "/target:" + std::string(dir_ / "work/o.xml")}), 0) << output_;
  for (const char* folder : {"applications", "mime", "icons"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_ / "data") / folder)) << folder;
}

// Every message below the file of a quiet open: what a verbose validation logs.
std::size_t CountMessagesBelowFile(CEDIDictionaryManager* manager, const std::string& path) {
  CVeltraDoc doc(manager);
  doc.OpenFile(path, true, true);
  std::size_t n = 0;
  const auto count = [&n](const auto& object) {
    for (const CEDIParseMessage* m = object.Messages().GetFirst(); m; m = m->GetNext()) ++n;
  };
  for (const CEDIEnv* env = doc.GetFirstEnvelope(); env; env = env->GetNext()) {
    count(*env);
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) {
      count(*g);
      for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) {
        count(*t);
        for (const CEDISeg* s = t->GetFirstSegment(); s; s = s->GetNext()) count(*s);
      }
    }
  }
  return n;
}

TEST_F(Tarnix, VerboseValidationWritesOneLinePerFinding) {
  const std::string log = dir_ / "work/verbose.log";
  EXPECT_EQ(Run({Fixture("bad.x12.edi"), "/VALIDATE", "/VERBOSE:" + log}), kFailed) << output_;
  const std::vector<std::string> lines = LogLines(log);
  EXPECT_EQ(Lines(errors_), lines) << "every finding on standard error as well";
  EXPECT_EQ(lines.size(), CountMessagesBelowFile(manager_.get(), Fixture("bad.x12.edi")));
  EXPECT_GE(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_TRUE(IsFindingLine(line)) << line;
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Tranaction Error/Warning - 000000101/101/0001 - 'The trailer reports 9 segments but there are "
                      "really 10.'"),
            lines.end());

  // Flagged findings alone fail a verbose validation, with their lines.
  const std::string flagged = dir_ / "work/flagged.log";
  EXPECT_EQ(Run({Fixture("flagged.x12.edi"), "/VALIDATE", "/VERBOSE:" + flagged}), kFailed) << output_;
  EXPECT_EQ(LogLines(flagged),
            std::vector<std::string>{"Envelope Error/Warning - 000000101 - 'The repeat delimiter is set to 'U'.'"});

  // A good file logs nothing; VERBOSE without a value writes into the day's log file.
  EXPECT_EQ(Run({Fixture("good.x12.edi"), "/VALIDATE", "/VERBOSE"}), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state/tarnwell/Logs"));
  EXPECT_EQ(Run({Fixture("bad.x12.edi"), "/VALIDATE", "/VERBOSE"}), kFailed);
  std::vector<std::filesystem::path> days;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "state/tarnwell/Logs")) days.push_back(e.path());
  ASSERT_EQ(days.size(), 1u);
  EXPECT_TRUE(MatchesPattern(days[0].filename().string(), "Tarnix####-##-##.log")) << days[0];
  EXPECT_EQ(LogLines(days[0]), lines);
}

// A finding is logged once and in one wording: both groups of a real 810 of a version no
// dictionary covers say so alike, and a real 5010 834 cut short, whose header flags its 'U'
// repetition separator, has that finding on its interchange alone (the file says that the
// interchange is incomplete and where reading stopped).
TEST_F(Tarnix, EachFindingIsLoggedOnceInOneWording) {
  const std::filesystem::path groups = samples::Dir() / "x12/edifabric__X12_810_00204_MultipleGroups.txt";
  const std::filesystem::path loops = samples::Dir() / "x12/pyx12__multiple_st_loops.txt";
  ASSERT_TRUE(std::filesystem::exists(groups)) << groups;
  ASSERT_TRUE(std::filesystem::exists(loops)) << loops;
  const std::string groupsLog = dir_ / "work/groups.log";
  EXPECT_EQ(Run({groups.string(), "/VALIDATE", "/VERBOSE:" + groupsLog}), kFailed) << output_;
  const std::string unsupported =
      "Group Error/Warning - 810000263/810000263 - 'The version ANSI X12 '2040' is unsupported by this application.'";
  EXPECT_EQ(LogLines(groupsLog), (std::vector<std::string>{unsupported, unsupported}));

  const std::string whole = ReadAll(loops);
  const std::string cut = dir_ / "work/834-cut.edi";
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
  const std::string cutLog = dir_ / "work/834-cut.log";
  EXPECT_EQ(Run({cut, "/VALIDATE", "/VERBOSE:" + cutLog}), kFailed) << output_;
  std::vector<std::string> flagged, file;
  for (const std::string& line : LogLines(cutLog)) {
    if (line.find("The repeat delimiter is set to 'U'.") != std::string::npos) flagged.push_back(line);
    if (line.rfind("File ", 0) == 0) file.push_back(line);
  }
  EXPECT_EQ(flagged, std::vector<std::string>{"Envelope Error/Warning - 000701336 - 'The repeat delimiter is set to 'U'.'"});
  EXPECT_EQ(file, (std::vector<std::string>{"File Error/Warning - 'An envelope could not be completely parsed and cannot "
                                            "be used. Position:1, ICN:000701336.'",
                                            "File Error/Warning - 'Reading stopped at byte 1315: the 18 bytes from there to "
                                            "the end are kept as read.'"}));
  const std::vector<std::string> all = LogLines(cutLog);
  EXPECT_NE(std::find(all.begin(), all.end(), "Envelope Error/Warning - 000701336 - 'The envelope is not complete; missing a trailer.'"),
            all.end());
}

// An 850 whose item description is 8,200 or 12,000 bytes long, followed by another interchange
// with a finding of its own: both interchanges are read, the 12,000-byte segment (longer than the
// reader's own buffer) is reported on itself in the verbose log, and the finding of the
// interchange after it is there as well.
TEST_F(Tarnix, LongSegmentIsLoggedAndTheRestOfTheFileRead) {
  std::string order = ReadAll(Fixture("good.x12.edi"));
  const std::string after = ReadAll(Fixture("bad.x12.edi"));
  ASSERT_FALSE(order.empty() || after.empty());
  for (const char* control : {"*000000101*0*T*", "IEA*1*000000101~"}) {
    std::string renamed = control;
    renamed.replace(renamed.find("000000101"), 9, "000000777");
    ASSERT_NE(order.find(control), std::string::npos) << control;
    order.replace(order.find(control), std::strlen(control), renamed);
  }
  const std::string tooLong =
      "Segment too long; could be an abormally terminated interchange followed by another. ";
  const std::string laterFinding =
      "Tranaction Error/Warning - 000000101/101/0001 - 'The trailer reports 9 segments but there are really 10.'";
  for (const std::size_t length : {std::size_t{8200}, std::size_t{12000}}) {
    SCOPED_TRACE(length);
    std::string bytes = order;
    const std::size_t description = bytes.find("Kettle, stovetop");
    ASSERT_NE(description, std::string::npos);
    bytes.replace(description, 16, std::string(length, 'K'));
    const std::string path = dir_ / ("work/long-" + std::to_string(length) + ".edi");
    std::ofstream(path, std::ios::binary) << bytes << after;
    const std::string log = dir_ / ("work/long-" + std::to_string(length) + ".log");
    EXPECT_EQ(Run({path, "/VALIDATE", "/VERBOSE:" + log}), kFailed) << output_;
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(ReadAll(log).find("no EDI envelopes"), std::string::npos) << ReadAll(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), laterFinding), lines.end()) << ReadAll(log);
    std::vector<std::string> reported;
    for (const std::string& line : lines) {
      EXPECT_TRUE(IsFindingLine(line)) << line;
      EXPECT_EQ(line.find("Reading stopped"), std::string::npos) << line;
      if (line.find(tooLong) != std::string::npos) reported.push_back(line);
    }
    if (length < 9996) {
      EXPECT_TRUE(reported.empty()) << ReadAll(log);
    } else {
      ASSERT_EQ(reported.size(), 1u) << ReadAll(log);
      EXPECT_EQ(reported[0].rfind("Segment Error/Warning - 000000777/101/0001 - ", 0), 0u) << reported[0];
    }
  }
}

// A real 270 that lacks only its GE and IEA, and a file whose second start is a bad UNA: each
// validates with every finding its open showed in the log, the file's own among them.
TEST_F(Tarnix, DamagedFilesValidateWithEveryFinding) {
  const std::filesystem::path sample = samples::Dir() / "x12/imsweb__x270.txt";
  ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
  std::string cut;
  for (const std::string& line : Lines(ReadAll(sample)))
    if (line.rfind("GE*", 0) != 0 && line.rfind("IEA*", 0) != 0) cut += line + "\n";
  const std::string truncated = dir_ / "work/x270-no-trailers.edi";
  std::ofstream(truncated, std::ios::binary) << cut;

  EXPECT_EQ(Run({truncated, "/VALIDATE"}), kFailed) << output_;
  // One line: the failure with its count of findings, which the verbose log below lists.
  const std::vector<std::string> errorLines = Lines(errors_);
  ASSERT_EQ(errorLines.size(), 1u) << errors_;
  EXPECT_EQ(errorLines[0].rfind("ERROR - File validation failed '" + truncated + "': ", 0), 0u) << errorLines[0];
  EXPECT_NE(errorLines[0].find(" errors found (/VERBOSE lists each one)"), std::string::npos) << errorLines[0];

  const std::string log = dir_ / "work/truncated.log";
  EXPECT_EQ(Run({truncated, "/VALIDATE", "/VERBOSE:" + log}), kFailed) << output_;
  const std::vector<std::string> lines = LogLines(log);
  for (const std::string& line : lines) EXPECT_TRUE(IsFindingLine(line)) << line;
  for (const char* expected :
       {"File Error/Warning - 'An envelope could not be completely parsed and cannot be used. Position:1, ICN:000003438.'",
        "Envelope Error/Warning - 000003438 - 'The envelope is not complete; missing a trailer.'",
        "Group Error/Warning - 000003438/14420 - 'The group is not complete; missing a trailer.'",
        "Tranaction Error/Warning - 000003438/14420/000121 - 'The trailer reports 15 segments but there are really "
        "14.'"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

  // The UNA that is followed by no UNB is reported by the open alone: it is in the log too.
  const std::string badUna = dir_ / "work/bad-una.edi";
  std::ofstream(badUna, std::ios::binary) << ReadAll(Fixture("good.x12.edi")) << "UNA:+.? 'XYZ+1'\n";
  const std::string unaLog = dir_ / "work/bad-una.log";
  EXPECT_EQ(Run({badUna, "/VALIDATE", "/VERBOSE:" + unaLog}), kFailed) << output_;
  EXPECT_EQ(LogLines(unaLog),
            (std::vector<std::string>{"File Error/Warning - 'This envelope was not completely parsed and should not be used.'",
                                      "File Error/Warning - 'Non EDI data in file: 'UNA:+.? 'XYZ+1'\\n''",
                                      "File Error/Warning - 'Reading stopped at byte 405: the 16 bytes from there to the "
                                      "end are kept as read.'"}));
}

// The control-number store in a folder of this user's own: `program`'s empty controls.ini, the
// machine's program folder set to `program`.
::testing::AssertionResult UseOwnControlStore(const std::string& program) {
  std::filesystem::create_directories(program + "/zevuzoz");
  std::ofstream(program + "/zevuzoz/controls.ini").close();
  std::string error;
  if (!SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Quenby\\Directories", "ProgramDirectory", program,
                   error))
    return ::testing::AssertionFailure() << error;
  return ::testing::AssertionSuccess();
}

TEST_F(Tarnix, AcknowledgementIsWrittenAndReparses) {
  // The control numbers come from the store; this user's store lives in its own folder.
  const std::string program = dir_ / "program";
  ASSERT_TRUE(UseOwnControlStore(program));

  for (const int round : {1, 2}) {
    SCOPED_TRACE(round);
    const std::string ack = dir_ / "work/ack.edi";
    ASSERT_EQ(Run({Fixture("good.x12.edi"), "/FA:" + ack}), 0) << output_;
    CEDIFile reply;
    reply.ParseFile(ack);
    ASSERT_EQ(reply.GetEnvelopeCount(), 1);
    const CEDIEnv* env = reply.GetFirstEnvelope();
    EXPECT_EQ(env->GetProperty(EDIKey::kSenderId), "RECEIVERDEMO");
    EXPECT_EQ(env->GetProperty(EDIKey::kReceiverId), "TARNWELLDEMO");
    EXPECT_EQ(env->GetProperty(EDIKey::kControl), round == 1 ? "000000001" : "000000002");
    ASSERT_NE(env->GetFirstGroup(), nullptr);
    EXPECT_EQ(env->GetFirstGroup()->GetProperty(EDIKey::kGroup), "FA");
    const CEDITxn* txn = env->GetFirstGroup()->GetFirstTransaction();
    ASSERT_NE(txn, nullptr);
    EXPECT_EQ(txn->GetProperty(EDIKey::kTxn), "997");
    EXPECT_EQ(reply.Messages().GetErrorCount(), 0);
  }
  EXPECT_NE(ReadAll(program + "/zevuzoz/controls.ini").find("000000002"), std::string::npos)
      << ReadAll(program + "/zevuzoz/controls.ini");
}

// A batch job leaves the model to the process's end instead of freeing it: what it wrote is
// still all there. One interchange of 400 faulty orders (a log line for every finding, a reply
// set for every order, an export of every segment), each job's log or target compared whole with
// what the same work gives in this process, and each exit code.
TEST_F(Tarnix, JobsThatLeaveTheModelToTheProcessEndWriteEverything) {
  const std::string program = dir_ / "program";
  ASSERT_TRUE(UseOwnControlStore(program));
  const std::string bad = ReadAll(Fixture("bad.x12.edi"));
  const std::size_t st = bad.find("ST*"), ge = bad.find("GE*");
  constexpr int kOrders = 400;
  std::string big = bad.substr(0, st);
  for (int n = 1; n <= kOrders; ++n) {
    char control[5];
    std::snprintf(control, sizeof control, "%04d", n);
    std::string order = bad.substr(st, ge - st);
    for (std::size_t at = 0; (at = order.find("0001", at)) != std::string::npos; at += 4) order.replace(at, 4, control);
    big += order;
  }
  big += "GE*" + std::to_string(kOrders) + "*101~\nIEA*1*000000101~\n";
  const std::string input = dir_ / "work/orders.edi";
  std::ofstream(input, std::ios::binary) << big;

  // The log of a verbose validation: every finding, on standard error too.
  const std::string verbose = dir_ / "work/verbose.log";
  EXPECT_EQ(Run({input, "/VALIDATE", "/VERBOSE:" + verbose}), kFailed) << output_;
  const std::string logText = ReadAll(verbose);
  EXPECT_EQ(Lines(logText).size(), CountMessagesBelowFile(manager_.get(), input));
  EXPECT_GE(Lines(logText).size(), std::size_t{kOrders});
  EXPECT_EQ(logText.back(), '\n');
  EXPECT_EQ(Lines(errors_), LogLines(verbose));

  // The acknowledgement: a reply set for every order, its trailers last.
  const std::string ack = dir_ / "work/ack.edi";
  const std::string ackLog = dir_ / "work/ack.log";
  ASSERT_EQ(Run({input, "/FA:" + ack, "/LOG:" + ackLog}), 0) << output_;
  const std::string reply = ReadAll(ack);
  std::size_t answered = 0;
  for (std::size_t at = 0; (at = reply.find("AK2*850*", at)) != std::string::npos; ++at) ++answered;
  EXPECT_EQ(answered, std::size_t{kOrders});
  const std::string whole = reply.substr(0, reply.find_last_not_of("\r\n") + 1);
  ASSERT_NE(whole.rfind("IEA*"), std::string::npos) << reply;
  EXPECT_EQ(whole.substr(whole.rfind("IEA*")), "IEA*1*000000001~");
  CEDIFile parsed;
  parsed.ParseFile(ack);
  EXPECT_EQ(parsed.GetEnvelopeCount(), 1);
  EXPECT_EQ(parsed.Messages().GetErrorCount(), 0);
  EXPECT_EQ(ReadAll(ackLog), "");

  // The export: the same bytes as this process's export of the file.
  const std::string xml = dir_ / "work/orders.xml";
  ASSERT_EQ(Run({input, "/PRINT:XML", "/target:" + xml}), 0) << output_;
  CVeltraDoc doc(manager_.get());
  ASSERT_TRUE(doc.OpenFile(input, true, true));
  std::string expected;
  ASSERT_TRUE(doc.ExportXml(expected));
  EXPECT_EQ(ReadAll(xml), expected);
}

TEST_F(Tarnix, XmlExportIsTheDocumentsExport) {
  const std::string out = dir_ / "work/out.xml";
  ASSERT_EQ(Run({Fixture("good.x12.edi"), "/PRINT:xml", "/target:" + out}), 0) << output_;
  CVeltraDoc doc(manager_.get());
  ASSERT_TRUE(doc.OpenFile(Fixture("good.x12.edi"), true, true));
  std::string expected;
  ASSERT_TRUE(doc.ExportXml(expected));
  EXPECT_EQ(ReadAll(out), expected);
  EXPECT_NE(expected.find("PO-4471"), std::string::npos);

  // A relative target is written in the current folder.
  ASSERT_EQ(Run({Fixture("good.x12.edi"), "/PRINT:XML", "/target:rel.xml"}), 0) << output_;
  EXPECT_EQ(ReadAll(dir_ / "work/rel.xml"), expected);
}

// A print run in server mode whose EDI server takes the connection and never answers: one wait
// (the stall guard's, set short here), the server asked once, the print written, and the job
// fails naming the server and the cause, each on a line of its own.
TEST_F(Tarnix, PrintTextWithASilentServerFailsAfterOneWait) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2: a loopback address, not this machine's name
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string port = std::to_string(ntohs(addr.sin_port));
  std::string error;
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Setup", "Mode", 2u, error)) << error;
  ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Shared\\Setup", "Server", "127.0.0.2", error));
  const std::string definition = "SOFTWARE\\Halvern\\Shared\\Servers\\127.0.0.2";
  ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, definition, "Username", "ann", error));
  ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, definition, "Password", "s3cret", error));
  ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, definition, "Port", port, error));
  ASSERT_TRUE(WriteProfileInt("Application", "ServerStallSeconds", 1));

  const std::string input = Fixture("good.x12.edi");
  const std::string out = dir_ / "work/out.txt";
  const std::string log = dir_ / "work/print.log";
  EXPECT_EQ(Run({input, "/PRINT:TEXT", "/target:" + out, "/LOG:" + log}), kFailed) << output_;
  EXPECT_EQ(ReadAll(out), ReadAll(input));
  const std::vector<std::string> lines = LogLines(log);
  ASSERT_EQ(lines.size(), 2u) << output_;
  EXPECT_EQ(lines[0], "ERROR - The server '127.0.0.2' is not accessible.");
  EXPECT_EQ(lines[1], "ERROR - The server '127.0.0.2' (port " + port + ") did not answer within 1 seconds.");
  EXPECT_EQ(output_.find("SSL"), std::string::npos) << output_;
  ::fcntl(listener, F_SETFL, O_NONBLOCK);
  int asked = 0;
  for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0; ++asked) ::close(fd);
  EXPECT_EQ(asked, 1);
  ::close(listener);
}

// Print runs in server mode whose start-up connection fails, each as a user meets it: a tunnel
// to the server on "localhost" (asked over the network, as this machine has no server product),
// whose server offers no partner database; a server that refuses the connection; a partner
// database that cannot be reached. The job prints, then fails (exit 255) with each cause in
// plain words on a line of its own, on standard error and in its log; the program's log holds
// the same lines, none with a line break written as "\n".
TEST_F(Tarnix, PrintTextWhoseServerCannotBeUsedFailsWithTheCause) {
  const test::ClosedPort closed;  // nothing listens there: neither a server nor a database
  ASSERT_GT(closed.Port(), 0);
  const std::string closedPort = std::to_string(closed.Port());
  struct Case {
    const char* what;
    std::string server;
    std::string settings;  // the server's oskan.inf; empty: no server answers
    std::vector<std::string> causes;  // the job's log lines, a pattern where it ends in "*"
  };
  const Case cases[] = {
      {"a tunnel on localhost to a server without a partner database", "localhost", "[Data]\r\nDatabase=partners\r\n",
       {"ERROR - The server 'localhost' answered, but it offers no trading partner database: its settings file "
        "(oskan.inf) names none (\"Data\" \"Server\" is empty)."}},
      {"a server that refuses the connection", "127.0.0.1", "",
       {"ERROR - The server '127.0.0.1' is not accessible.",
        "ERROR - The server '127.0.0.1' refused the connection on port " + closedPort +
            ": no service is listening there."}},
      {"a partner database that cannot be reached", "127.0.0.1",
       "[Data]\r\nServer=127.0.0.1\r\nDatabase=partners\r\nPort=" + closedPort +
           "\r\nProvider=MySQL\r\nUsername=ann\r\nPassword=x\r\n",
       {"ERROR - Error (0x80004005) opening '127.0.0.1' Oskan server database (127.0.0.1.partners).", "*",
        "ERROR - Please verify permissions and licensing."}},
  };
  std::string error;
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Setup", "Mode", 2u, error)) << error;
  const std::string input = Fixture("good.x12.edi");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new user's folders: no settings file kept from the case before, an empty program log.
    for (const char* sub : {"data", "state"}) {
      std::filesystem::remove_all(dir_ / sub);
      std::filesystem::create_directories(dir_ / sub);
    }
    const std::string served = dir_ / "served";
    std::filesystem::remove_all(served);
    std::filesystem::create_directories(served);
    std::ofstream(served + "/oskan.inf", std::ios::binary) << c.settings;
    const std::string requests = dir_ / "requests.log";
    std::optional<test::PythonServer> server;
    std::string port = closedPort;
    if (!c.settings.empty()) {
      server.emplace(std::vector<std::string>{std::string(TARNIX_TEST_DIR) + "/../../net/tests/oskan_fake_server.py",
                                              served, requests});
      ASSERT_GT(server->Port(), 0);
      port = std::to_string(server->Port());
    }
    ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Shared\\Setup", "Server", c.server, error));
    const std::string definition = "SOFTWARE\\Halvern\\Shared\\Servers\\" + c.server;
    ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, definition, "Username", "ann", error));
    ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, definition, "Password", "s3cret", error));
    ASSERT_TRUE(SetRegistry(reg::HKEY_CURRENT_USER, definition, "Port", port, error));

    const std::string out = dir_ / "work/out.txt";
    const std::string log = dir_ / "work/print.log";
    std::filesystem::remove(log);
    EXPECT_EQ(Run({input, "/PRINT:TEXT", "/target:" + out, "/LOG:" + log}), kFailed) << output_;
    EXPECT_EQ(ReadAll(out), ReadAll(input)) << "the text as the view shows it: the file's bytes";
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(Lines(errors_), lines) << "standard error holds the log's lines";
    // The causes in order; "*" stands for the database driver's own lines.
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.causes.size(); ++i) {
      if (c.causes[i] == "*") {
        const std::size_t before = at;
        while (at < lines.size() && lines[at] != c.causes[i + 1]) ++at;
        EXPECT_GT(at, before) << "no reason of the driver's";
        continue;
      }
      ASSERT_LT(at, lines.size()) << output_;
      EXPECT_EQ(lines[at], c.causes[i]);
      ++at;
    }
    EXPECT_EQ(at, lines.size()) << output_;
    if (server) {
      EXPECT_NE(ReadAll(requests).find("getdata\toskan.inf"), std::string::npos) << "not asked over the network";
    }
    // The program's log: the same causes, each on a line of its own.
    std::string programLog;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ / "state"))
      if (entry.is_regular_file()) programLog += ReadAll(entry.path().string());
    EXPECT_EQ(programLog.find("\\n"), std::string::npos) << programLog;
    for (const std::string& cause : c.causes) {
      if (cause != "*") {
        EXPECT_NE(programLog.find(cause.substr(8) + "\n"), std::string::npos) << programLog;
      }
    }
  }
}

TEST_F(Tarnix, PrintTextWritesTheTextViewsText) {
  // The bytes as they are (a NUL and a byte above 127 included), nothing after them.
  const std::string data =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:~"
      "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010~ST*850*0001~BEG*00*SA*P\xe9\x00X**20261213~SE*3*0001~"
      "GE*1*1~IEA*1*000000001~"s;
  const std::string input = dir_ / "work/in.edi";
  std::ofstream(input, std::ios::binary) << std::string(data.data(), data.size());
  ASSERT_EQ(ReadAll(input).size(), data.size());
  const std::string out = dir_ / "work/out.txt";
  ASSERT_EQ(Run({input, "/PRINT:TEXT", "/target:" + out}), 0) << output_;
  EXPECT_EQ(ReadAll(out), data);
  EXPECT_EQ(errors_, "");

  // With the line-break setting every segment ends its line.
  ASSERT_TRUE(WriteProfileInt("View", "TextViewLineBreaks", 1));
  ASSERT_EQ(Run({input, "/print:text", "/target:" + out}), 0) << output_;
  std::string broken;
  for (char c : data) {
    broken.push_back(c);
    if (c == '~') broken.push_back('\n');
  }
  EXPECT_EQ(ReadAll(out), broken);
}

TEST_F(Tarnix, PrintHexWritesThePrintedDump) {
  const std::string input = dir_ / "work/in.edi";
  std::ofstream(input, std::ios::binary)
      << "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:~"
         "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010~ST*850*0001~BEG*00*SA*P\tX**20261213~SE*3*0001~GE*1*1~"
         "IEA*1*000000001~";
  const std::string out = dir_ / "work/out.txt";
  ASSERT_EQ(Run({input, "/PRINT:HEX", "/target:" + out}), 0) << output_;
  const std::vector<std::string> lines = Lines(ReadAll(out));
  ASSERT_EQ(lines.size(), 12 + 3u);
  EXPECT_EQ(lines[0], input);
  EXPECT_EQ(lines[1], "222 bytes");
  EXPECT_EQ(lines[2], "        ____________________________________________________________  ____________________");
  EXPECT_EQ(lines[3], "     0: 49 53 41 2a 30 30 2a 20 20 20 20  20 20 20 20 20 20 2a 30 30  ISA*00*          *00");
  // The tab shows as '.', the short last line keeps its columns.
  EXPECT_EQ(lines[11], "   160: 30 30 30 31 7e 42 45 47 2a 30 30  2a 53 41 2a 50 09 58 2a 2a  0001~BEG*00*SA*P.X**");
  EXPECT_EQ(lines.back(), "   220: 31 7e                                       1~");
}

// Every value of every segment of a file (element, repeat, component, sub-component), as the
// page shows it: escaped, with web addresses as links.
std::vector<std::string> SegmentValues(const CEDIFile& file) {
  std::vector<std::string> values;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext())
      for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t))
        for (const CEDISeg* seg = t->GetFirstSegment(); seg; seg = seg->GetNext())
          for (int e = 0; e < seg->GetElementCount(); ++e)
            for (int r = 0; r < seg->GetRepeatCount(e); ++r)
              for (int c = 0; c < seg->GetComponentCount(e, r); ++c)
                for (int sub = 0; sub < std::max(1, seg->GetSubComponentCount(e, c, r)); ++sub) {
                  const std::string_view v = seg->GetSubComponentChecked(e, c, sub, r);
                  if (!v.empty()) values.push_back(EscapeHtmlWithLinks(v));
                }
  return values;
}

TEST_F(Tarnix, PrintHtmlWritesTheRenderedPageOfEachStandard) {
  // The small files of each standard against the build's test dictionaries, then real-world
  // samples against the dictionaries the program ships (where the shared samples are at hand).
  const std::vector<std::string> fixtures = {Fixture("good.x12.edi"), Fixture("order.edifact.edi"),
                                             Fixture("admit.hl7"), Fixture("order.tradacoms.edi")};
  std::vector<std::string> samples;
  for (const char* sample : {"x12/pyx12__835_mult_loops.txt", "x12/edifabric__Hipaa_837P_00401.txt",
                             "edifact/medici__pricat.edi", "edifact/edireader__ORDERS-D01B-UNOC.edi",
                             "hl7/hapi__adt_a03.txt", "hl7/hapi__cv.04_001_chem.hl7",
                             "tradacoms/edinet__tradacoms.order9.edi"}) {
    const std::filesystem::path path = samples::Dir() / sample;
    if (std::filesystem::exists(path)) samples.push_back(path.string());
  }
  const std::vector<std::string>* lists[] = {&fixtures, &samples};
  for (const std::vector<std::string>* list : lists) {
    if (list == &samples) {
      const std::string shipped = std::string(TARNIX_BUILD_DICTIONARY_DIR) + "/../share/tarnix/dictionaries";
      ASSERT_EQ(reg::PutValue(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", reg::REG_SZ,
                              shipped.c_str(), static_cast<std::uint32_t>(shipped.size() + 1)),
                reg::ERROR_SUCCESS);
    }
    for (const std::string& file : *list) {
      SCOPED_TRACE(file);
      const std::string page = dir_ / "work/page.html";
      std::filesystem::remove(page);
      ASSERT_EQ(Run({file, "/PRINT:HTML", "/target:" + page}), 0) << output_;
      const std::string html = ReadAll(page);
      EXPECT_NE(html.find("charset=iso-8859-1"), std::string::npos);
      EXPECT_NE(html.find("</html>"), std::string::npos);
      EXPECT_EQ(html.find("class='error'"), std::string::npos);  // every transaction had its definition
      EXPECT_EQ(testing::HtmlCheckerComplaints(page), "");
      // No script error went to the day's log.
      EXPECT_FALSE(std::filesystem::exists(dir_ / "state/tarnwell/Logs"));
      CVeltraDoc doc(manager_.get());
      ASSERT_TRUE(doc.OpenFile(file, true, true));
      const std::vector<std::string> values = SegmentValues(*doc.GetFile());
      EXPECT_FALSE(values.empty());
      for (const std::string& value : values) EXPECT_NE(html.find(">" + value + "<"), std::string::npos) << value;
    }
  }
}

TEST_F(Tarnix, PrintHtmlEscapesValuesThatLookLikeMarkup) {
  std::ofstream(dir_ / "work/markup.edi", std::ios::binary)
      << "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:~"
         "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010~ST*850*0001~"
         "BEG*00*SA*<script>alert(1)</script>**20261213~N1*ST*\"><img src=x onerror=y>~SE*4*0001~GE*1*1~IEA*1*000000001~";
  const std::string page = dir_ / "work/markup.html";
  ASSERT_EQ(Run({dir_ / "work/markup.edi", "/PRINT:HTML", "/target:" + page}), 0) << output_;
  const std::string html = ReadAll(page);
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("\"&gt;&lt;img src=x onerror=y&gt;"), std::string::npos);
  EXPECT_EQ(testing::HtmlCheckerComplaints(page), "");
}

// Envelopes without a transaction give no page: the job fails saying so, and writes nothing.
TEST_F(Tarnix, PrintHtmlOfEnvelopesWithoutATransactionFails) {
  const std::string input = dir_ / "work/bare.edi";
  std::ofstream(input, std::ios::binary)
      << "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000001*0*P*:~"
         "GS*PO*SENDER*RECEIVER*20261213*1030*1*X*004010~GE*0*1~IEA*1*000000001~";
  const std::string page = dir_ / "work/bare.html";
  const std::string log = dir_ / "work/bare.log";
  EXPECT_EQ(Run({input, "/PRINT:HTML", "/target:" + page, "/LOG:" + log}), kFailed) << output_;
  const std::vector<std::string> lines{"ERROR - The file holds no transaction: there is no page to print",
                                       "ERROR - Command failed /PRINT:HTML '" + input + "'"};
  EXPECT_EQ(LogLines(log), lines);
  EXPECT_EQ(Lines(errors_), lines);
  EXPECT_FALSE(std::filesystem::exists(page));
}

TEST_F(Tarnix, JobsThatCannotWriteFail) {
  // A folder that cannot exist: its parent is a regular file (this stops root as well).
  std::ofstream(dir_ / "work/plain").close();
  const std::string blocked = dir_ / "work/plain/out";
  const std::string file = Fixture("good.x12.edi");
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {"xml", {"/PRINT:XML", "/target:" + blocked}, "ERROR - Command failed /PRINT:XML '" + file + "'"},
      {"xml without target", {"/PRINT:XML"}, "ERROR - Command failed /PRINT:XML '" + file + "'"},
      {"acknowledgement", {"/FA:" + blocked}, "ERROR - Command failed /FA '" + file + "'"},
      {"send without a mail client", {"/SEND", "/to:a@example.com", "/server:127.0.0.1"},
       "ERROR - Command failed /SEND '" + file + "'"},
      {"html printed without a display", {"/PRINT"}, "ERROR - Command failed /PRINT:HTML '" + file + "'"},
      {"html", {"/PRINT:HTML", "/target:" + blocked}, "ERROR - Command failed /PRINT:HTML '" + file + "'"},
      {"html into a PDF without a display", {"/PRINT:HTML", "/target:" + (dir_ / "work/page.pdf")},
       "ERROR - Command failed /PRINT:HTML '" + file + "'"},
      {"text", {"/PRINT:TEXT", "/target:" + blocked}, "ERROR - Command failed /PRINT:TEXT '" + file + "'"},
      {"text printed without a display", {"/PRINT:TEXT"}, "ERROR - Command failed /PRINT:TEXT '" + file + "'"},
      {"hex", {"/PRINT:HEX", "/target:" + blocked}, "ERROR - Command failed /PRINT:HEX '" + file + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = dir_ / "work/jobs.log";
    std::filesystem::remove(log);
    std::vector<std::string> words{file, "/LOG:" + log};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(Run(words), kFailed) << output_;
    // The reason first, then the switch that failed.
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 2u) << output_;
    EXPECT_EQ(lines[0].rfind("ERROR - ", 0), 0u);
    EXPECT_EQ(lines[1], c.line);
    EXPECT_EQ(Lines(errors_), lines);
  }
  // Without LOG the lines reach the terminal alone.
  EXPECT_EQ(Run({file, "/PRINT:XML"}), kFailed);
  EXPECT_EQ(Lines(errors_), (std::vector<std::string>{"ERROR - /PRINT:XML needs a target file (/target:file)",
                                                      "ERROR - Command failed /PRINT:XML '" + file + "'"}));
  EXPECT_EQ(ReadAll(dir_ / "work/plain"), "");
}

TEST_F(Tarnix, AcknowledgementWhoseNumbersCannotBeStoredFails) {
  // The store's lock is a folder: no number can be drawn (this stops root as well).
  const std::string program = dir_ / "program";
  std::filesystem::create_directories(program + "/zevuzoz/controls.ini.lock");
  ASSERT_TRUE(UseOwnControlStore(program));
  const std::string file = Fixture("good.x12.edi");
  const std::string ack = dir_ / "work/ack.edi";
  const std::string log = dir_ / "work/ack.log";
  EXPECT_EQ(Run({file, "/FA:" + ack, "/LOG:" + log}), kFailed) << output_;
  EXPECT_FALSE(std::filesystem::exists(ack));
  EXPECT_EQ(LogLines(log),
            (std::vector<std::string>{"ERROR - No control number could be drawn from the store '" + program +
                                          "/zevuzoz/controls.ini': its lock '" + program +
                                          "/zevuzoz/controls.ini.lock' cannot be taken: Is a directory",
                                      "ERROR - Command failed /FA '" + file + "'"}));
}

// The split fixture of the tools' tests: two interchanges, ZZ/ACME with transactions 0001 and
// 0002, and a receiver "OTHER/CO:1" whose one transaction is numbered "../../x".
std::string SplitFixture() { return std::string(TARNIX_TEST_DIR) + "/../../tools/tests/data/split.x12.edi"; }

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Tarnix, SplitThatCannotWriteFailsAndNamesTheFile) {
  // A folder that cannot exist: its parent is a regular file (this stops root as well).
  std::ofstream(dir_ / "work/plain").close();
  const std::string blocked = dir_ / "work/plain/out";
  const std::string file = Fixture("good.x12.edi");
  const std::string log = dir_ / "work/split.log";
  EXPECT_EQ(Run({file, "/LOG:" + log, "/SPLIT:" + blocked + "/{seq}.edi"}), kFailed) << output_;
  const std::vector<std::string> lines{"ERROR - Could not write '" + blocked + "/1.edi': Not a directory.",
                                       "ERROR - Command failed /SPLIT '" + file + "'"};
  EXPECT_EQ(LogLines(log), lines);
  EXPECT_EQ(Lines(errors_), lines);
}

TEST_F(Tarnix, SplitByTransactionWritesOneInterchangePerTransaction) {
  const std::string out = dir_ / "work/out";
  std::filesystem::create_directories(out);
  const std::string pattern = out + "/split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi";
  ASSERT_EQ(Run({SplitFixture(), "/SPLIT:" + pattern, "/txn"}), 0) << output_;
  const std::vector<std::string> expected{"split1_env=000000905_txn=0001_tp=ZZ,ACME.edi",
                                          "split2_env=000000905_txn=0002_tp=ZZ,ACME.edi",
                                          "split3_env=000000906_txn=.._.._x_tp=01,OTHER_CO_1.edi"};
  EXPECT_EQ(FilesIn(out), expected);
  // Nothing outside the target folder: the work folder holds only it.
  EXPECT_EQ(FilesIn(dir_ / "work"), std::vector<std::string>{"out"});
  CEDIFile third;
  ASSERT_EQ(third.ParseFile(out + "/" + expected[2]), EDIParseResult::kParsed);
  ASSERT_EQ(third.GetEnvelopeCount(), 1);
  EXPECT_EQ(third.GetFirstEnvelope()->GetProperty(EDIKey::kReceiverId), "OTHER/CO:1");
  // 906, 907 and 908 are taken: by the second interchange and the first two pieces.
  EXPECT_EQ(std::stol(third.GetFirstEnvelope()->GetProperty(EDIKey::kControl)), 909);
}

TEST_F(Tarnix, SplitByEnvelopeAndIntoTheCurrentFolder) {
  const std::string out = dir_ / "work/env";
  std::filesystem::create_directories(out);
  ASSERT_EQ(Run({SplitFixture(), "/SPLIT:" + out + "/{env}-{seq}.edi"}), 0) << output_;
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"000000905-1.edi", "000000906-2.edi"}));
  CEDIFile first;
  ASSERT_EQ(first.ParseFile(out + "/000000905-1.edi"), EDIParseResult::kParsed);
  EXPECT_EQ(first.GetEnvelopeCount(), 1);
  EXPECT_EQ(first.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 2);

  // A pattern without a folder writes into the current folder.
  const std::string here = dir_ / "work/here";
  std::filesystem::create_directories(here);
  ASSERT_EQ(Run({SplitFixture(), "/SPLIT:p{seq}.edi", "/txn"}, here), 0) << output_;
  EXPECT_EQ(FilesIn(here), (std::vector<std::string>{"p1.edi", "p2.edi", "p3.edi"}));
}

// The hidden new files of a split ("." name ".tarnix" pid "." six characters) in a folder.
std::vector<std::string> SplitTemporariesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : FilesIn(folder))
    if (name[0] == '.' && name.find(".tarnix") != std::string::npos) names.push_back(name);
  return names;
}

// A split of 50,000 interchanges keeps thousands of new files pending at once: ended by SIGTERM,
// SIGHUP (its terminal closed) or SIGQUIT while they are, it leaves none of them; one a killed run
// left (its process gone) is cleared by the next split into the folder.
TEST_F(Tarnix, SplitEndedBySignalLeavesNoHiddenFiles) {
  const std::string input = dir_ / "work/many.edi";
  {
    std::ofstream out(input, std::ios::binary);
    for (int i = 1; i <= 50000; ++i) {
      char control[10];
      std::snprintf(control, sizeof control, "%09d", i);
      out << "ISA*00*          *00*          *ZZ*TARNWELLDEMO   *ZZ*RECEIVERDEMO   *261213*1030*U*00401*"
          << control << "*0*T*>~\nGS*PO*TARNWELLDEMO*RECEIVERDEMO*20261213*1030*" << i
          << "*X*004010~\nST*850*0001~\nBEG*00*SA*PO-4471**20261213~\nSE*3*0001~\nGE*1*" << i
          << "~\nIEA*1*" << control << "~\n";
    }
  }
  const std::string out = dir_ / "work/out";
  std::filesystem::create_directories(out);
  // SIGQUIT's default action dumps core: none is written by the runs started here.
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  const rlimit noCore{0, core.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  int status = 0;
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t pid = Start({input, "/SPLIT:" + out + "/{seq}.edi"});
    ASSERT_GT(pid, 0);
    // More files pending than the first table of the signal cleanup holds.
    std::size_t pending = 0;
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while ((pending = SplitTemporariesIn(out).size()) < 1500 && std::chrono::steady_clock::now() < deadline &&
           ::waitpid(pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(pending, 1500u) << "the split ended or stalled before it held many files";
    ::kill(pid, signal);
    Finish(pid, status);
    ASSERT_TRUE(WIFSIGNALED(status)) << output_;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(SplitTemporariesIn(out), std::vector<std::string>{});
  }
  ::setrlimit(RLIMIT_CORE, &core);

  // A run killed outright leaves its files: the next split into the folder removes them, and
  // leaves the hidden file of a run still going (this test's own pid) alone.
  const pid_t gone = Start({"/nosuchswitch"});
  Finish(gone, status);
  const std::string stale = out + "/.7.edi.tarnix" + std::to_string(gone) + ".Ab1XyZ";
  const std::string live = out + "/.8.edi.tarnix" + std::to_string(::getpid()) + ".Ab1XyZ";
  std::ofstream(stale) << "half";
  std::ofstream(live) << "half";
  ASSERT_EQ(Run({SplitFixture(), "/SPLIT:" + out + "/{seq}.edi"}), 0) << output_;
  EXPECT_EQ(SplitTemporariesIn(out), std::vector<std::string>{".8.edi.tarnix" + std::to_string(::getpid()) + ".Ab1XyZ"});
}

// A released line feed and carriage return in a free-text value (and its other released
// delimiters) go into the split's piece as read: the piece opens without findings and holds the
// values whole.
TEST_F(Tarnix, SplitKeepsReleasedLineEndsInValues) {
  const std::string input =
      std::string(TARNIX_TEST_DIR) + "/../../engine/tests/roundtrip/edifact-released-line-ends.edi";
  const std::string out = dir_ / "work/pieces";
  std::filesystem::create_directories(out);
  ASSERT_EQ(Run({input, "/SPLIT:" + out + "/{seq}.edi"}), 0) << output_;
  ASSERT_EQ(FilesIn(out), std::vector<std::string>{"1.edi"});
  const std::string piece = ReadAll(out + "/1.edi");
  EXPECT_NE(piece.find("FTX+AAI+++first line?\nsecond line?\r?\nthird line with ?+?:?'?? released'"),
            std::string::npos)
      << piece;
  EXPECT_NE(piece.find("FTX+AAI+++?\n'"), std::string::npos) << piece;
  CFileStream in;
  in.OpenMemory(piece);
  CEDIFile file;
  ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
  EXPECT_EQ(file.GetErrorCount(), 0);
  const CEDITxn* txn = file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  const CEDISeg* ftx = txn->GetFirstSegment()->GetNext()->GetNext();  // after UNH and BGM
  ASSERT_STREQ(ftx->GetTag(), "FTX");
  EXPECT_EQ(ftx->GetElement(3), "first line\nsecond line\r\nthird line with +:'? released");
  EXPECT_EQ(ftx->GetNext()->GetElement(3), "\n");
}

TEST_F(Tarnix, SplitThatWouldReplaceItsInputIsRefused) {
  const std::string input = dir_ / "work/in.edi";
  std::filesystem::copy_file(SplitFixture(), input);
  const std::string original = ReadAll(input);
  EXPECT_EQ(Run({input, "/SPLIT:" + (dir_ / "work") + "/{seq}.edi"}), 0) << output_;
  EXPECT_EQ(Run({input, "/SPLIT:" + (dir_ / "work") + "/in.edi"}), kFailed) << output_;
  EXPECT_EQ(Lines(errors_), (std::vector<std::string>{
                                "ERROR - The target '" + input + "' is the input file '" + input + "'",
                                "ERROR - Command failed /SPLIT '" + input + "'"}));
  EXPECT_EQ(ReadAll(input), original);
}

TEST_F(Tarnix, TargetThatIsTheInputIsRefused) {
  const std::string input = dir_ / "work/in.edi";
  const std::string original = ReadAll(Fixture("good.x12.edi"));
  std::filesystem::create_symlink(input, dir_ / "work/link.edi");
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* command;
  } cases[] = {
      {"acknowledgement", {"/FA:" + input}, "/FA"},
      {"xml", {"/PRINT:XML", "/target:" + input}, "/PRINT:XML"},
      {"html", {"/PRINT:HTML", "/target:" + input}, "/PRINT:HTML"},
      {"text", {"/PRINT:TEXT", "/target:" + input}, "/PRINT:TEXT"},
      {"hex", {"/PRINT:HEX", "/target:" + input}, "/PRINT:HEX"},
      {"same file by another name", {"/PRINT:XML", "/target:./link.edi"}, "/PRINT:XML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(input, std::ios::binary | std::ios::trunc) << original;
    const std::string log = dir_ / "work/jobs.log";
    std::filesystem::remove(log);
    std::vector<std::string> words{input, "/LOG:" + log};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(Run(words), kFailed) << output_;
    EXPECT_EQ(ReadAll(input), original);
    const std::string target = c.words.back().substr(c.words.back().find(':') + 1);
    EXPECT_EQ(LogLines(log), (std::vector<std::string>{"ERROR - The target '" + target + "' is the input file '" +
                                                           input + "'",
                                                       std::string("ERROR - Command failed ") + c.command + " '" +
                                                           input + "'"}));
  }
}

// The log names the input (by its path, through a link, a hard link, a folder and "..", or from
// another folder): the job is refused as for any other target, and no line reaches the EDI file.
TEST_F(Tarnix, LogThatNamesTheInputIsRefused) {
  const std::string work = dir_ / "work";
  const std::string input = work + "/in.edi";
  const std::string original = ReadAll(Fixture("bad.x12.edi"));
  std::filesystem::create_directories(work + "/sub");
  std::filesystem::create_symlink(input, work + "/link.edi");
  std::ofstream(input, std::ios::binary) << original;
  std::filesystem::create_hard_link(input, work + "/hard.edi");
  const struct {
    const char* name;
    std::string log;  // as given, the job run in the work folder
    const char* logSwitch;
    std::string job;
  } cases[] = {
      {"the same path", input, "/LOG", "/VALIDATE"},
      {"verbose", input, "/VERBOSE", "/VALIDATE"},
      {"a link", work + "/link.edi", "/LOG", "/VALIDATE"},
      {"a hard link", work + "/hard.edi", "/VERBOSE", "/VALIDATE"},
      {"through a folder and back", work + "/sub/../in.edi", "/LOG", "/VALIDATE"},
      {"relative to the current folder", "in.edi", "/LOG", "/FA:" + work + "/ack.edi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run({input, std::string(c.logSwitch) + ":" + c.log, c.job}), kFailed) << output_;
    EXPECT_EQ(ReadAll(input), original);
    EXPECT_EQ(Lines(errors_),
              (std::vector<std::string>{
                  "ERROR - The target '" + c.log + "' is the input file '" + input + "'",
                  std::string("ERROR - Command failed ") + c.logSwitch + " '" + input + "'"}));
  }
  EXPECT_FALSE(std::filesystem::exists(work + "/ack.edi"));
}

// In a sticky folder others may write to (as /tmp), a link another user planted is not followed,
// wherever it stands in a path the program writes: a folder on the way to a target, a split's
// folder, the log (or a folder on its way). The job fails and the file the link leads to is left
// alone; the user's own link in the same folder is followed. (Another user's link needs root.)
TEST_F(Tarnix, LinksPlantedInAStickyFolderAreNotFollowed) {
  const std::string shared = dir_ / "work/shared";
  const std::string victim = dir_ / "work/victim";
  std::filesystem::create_directories(shared);
  std::filesystem::create_directories(victim);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const auto plant = [](const std::string& to, const std::string& at) {
    std::filesystem::create_symlink(to, at);
    return ::lchown(at.c_str(), 65534, 65534) == 0;
  };
  ASSERT_TRUE(plant(victim, shared + "/d")) << "making another user's link needs root";
  ASSERT_TRUE(plant(victim + "/victim.log", shared + "/jobs.log"));
  for (const char* name : {"out.xml", "ack.edi", "1.edi", "victim.log"})
    std::ofstream(victim + "/" + name) << "precious";
  const std::string good = Fixture("good.x12.edi");
  const std::string bad = Fixture("bad.x12.edi");
  const struct {
    const char* name;
    std::vector<std::string> words;
  } cases[] = {
      {"xml export", {good, "/PRINT:XML", "/target:" + shared + "/d/out.xml"}},
      {"acknowledgement", {good, "/FA:" + shared + "/d/ack.edi"}},
      {"split", {good, "/SPLIT:" + shared + "/d/{seq}.edi"}},
      {"split into a new folder", {good, "/SPLIT:" + shared + "/d/new/{seq}.edi"}},
      {"log", {bad, "/VALIDATE", "/LOG:" + shared + "/jobs.log"}},
      {"log in a folder", {bad, "/VALIDATE", "/VERBOSE:" + shared + "/d/victim.log"}},
      {"log in a new folder", {bad, "/VALIDATE", "/LOG:" + shared + "/d/logs/jobs.log"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.words), kFailed) << output_;
    EXPECT_EQ(FilesIn(victim), (std::vector<std::string>{"1.edi", "ack.edi", "out.xml", "victim.log"}));
    for (const char* name : {"out.xml", "ack.edi", "1.edi", "victim.log"})
      EXPECT_EQ(ReadAll(victim + "/" + name), "precious");
  }
  // The user's own link is followed.
  std::filesystem::create_symlink(victim, shared + "/mine");
  ASSERT_EQ(Run({good, "/PRINT:XML", "/target:" + shared + "/mine/out.xml"}), 0) << output_;
  EXPECT_NE(ReadAll(victim + "/out.xml"), "precious");
}

TEST_F(Tarnix, LogThatCannotBeWrittenFailsTheJobAndSaysSo) {
  // A full disk: every write of the log fails.
  EXPECT_EQ(Run({Fixture("bad.x12.edi"), "/VALIDATE", "/VERBOSE:/dev/full"}), kFailed);
  EXPECT_NE(output_.find("the log '/dev/full' could not be written"), std::string::npos) << output_;
  EXPECT_EQ(Run({Fixture("good.x12.edi"), "/VALIDATE", "/LOG:/dev/full"}), 0) << output_;
}

TEST_F(Tarnix, LogLinesCannotBeForged) {
  // A file name with a line feed cannot add a line of its own to the log.
  const std::string name = dir_ / "work/x\n2026-01-01 00:00:00 - INFO - File validated OK.edi";
  std::ofstream(name, std::ios::binary) << ReadAll(Fixture("bad.x12.edi"));
  const std::string log = dir_ / "work/forged.log";
  EXPECT_EQ(Run({name, "/VALIDATE", "/LOG:" + log}), kFailed) << output_;
  const auto lines = Lines(ReadAll(log));
  ASSERT_EQ(lines.size(), 1u) << ReadAll(log);
  EXPECT_NE(lines[0].find("x\\n2026-01-01 00:00:00 - INFO"), std::string::npos) << lines[0];
}

TEST_F(Tarnix, SpecialFilesAreReadOnceOrRefused) {
  // A device without an end is refused at once.
  const std::string log = dir_ / "work/special.log";
  EXPECT_EQ(Run({"/dev/zero", "/VALIDATE", "/LOG:" + log}), kFailed) << output_;
  EXPECT_EQ(LogLines(log), std::vector<std::string>{"ERROR - File '/dev/zero' cannot be opened: it is not a file that can be read"});
  std::filesystem::remove(log);
  EXPECT_EQ(Run({std::string(dir_ / "work"), "/VALIDATE", "/LOG:" + log}), kFailed) << output_;

  // A pipe is read once, to its end.
  const std::string fifo = dir_ / "work/in.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = ReadAll(Fixture("good.x12.edi"));
  std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
  EXPECT_EQ(Run({fifo, "/VALIDATE"}), 0) << output_;
  // Should the run not have opened the pipe, this open lets the writer go.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (fd >= 0) ::close(fd);
}

TEST_F(Tarnix, RegistrationWritesTheDesktopFilesAndEnds) {
  for (const char* word : {"/r", "/R"}) {
    SCOPED_TRACE(word);
    std::filesystem::remove_all(dir_ / "data");
    EXPECT_EQ(Run({word}), 0) << output_;
    const std::string types = ReadAll(dir_ / "data/mime/packages/tarnwell.xml");
    for (const char* type : {"application/edi-x12", "application/edifact", "application/edi-hl7",
                             "application/edi-consent", "*.edi", "*.hl7"})
      EXPECT_NE(types.find(type), std::string::npos) << type;
    const std::string entry = ReadAll(dir_ / "data/applications/tarnwell.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("Exec=\"" + std::string(TARNIX_BIN_DIR) + "/tarnix\" %F"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=tarnwell\n"), std::string::npos) << entry;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data/icons/hicolor/scalable/apps/tarnwell.svg"));
    // The desktop's databases are rebuilt: .edi files are the program's at once.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data/mime/mime.cache"));
    EXPECT_NE(ReadAll(dir_ / "data/applications/mimeinfo.cache").find("application/x-edi-document=tarnwell.desktop"),
              std::string::npos);
  }
}

// The batch program links no window toolkit, so a batch run loads none of its libraries; the
// window program beside it does, but not the web engine. (The loader lists what a program loads
// and runs nothing.)
TEST_F(Tarnix, TheBatchProgramLoadsNoWindowToolkit) {
  extraEnv_.push_back("LD_TRACE_LOADED_OBJECTS=1");
  const struct {
    const char* program;
    bool window;
  } cases[] = {{"tarnix", false}, {"tarnix-window", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    program_ = c.program;
    EXPECT_EQ(Run({Fixture("good.x12.edi"), "/VALIDATE"}), 0) << output_;
    EXPECT_NE(standardOutput_.find("libc.so"), std::string::npos) << standardOutput_;
    for (const char* library : {"libwx_", "libgtk-3"})
      EXPECT_EQ(standardOutput_.find(library) != std::string::npos, c.window) << library << "\n" << standardOutput_;
    // Neither program loads the web engine at start: the window opens its module with the
    // first page.
    for (const char* library : {"libwebkit2gtk", "libwx_gtk3u_webview"})
      EXPECT_EQ(standardOutput_.find(library), std::string::npos) << library << "\n" << standardOutput_;
  }
}

// A job that never connects does not load the network library, nor the TLS, Kerberos and LDAP
// libraries it brings, nor the mail client's TLS library; a job that reads no reply of a server
// and no partner database loads neither the XML and XSLT libraries (with the Unicode library they
// bring) nor the ODBC driver manager. Their pages would count in every job's memory. The C++
// runtime is part of the program's image (a GCC build without sanitizers, whose runtimes load
// it shared), so no job loads its shared library either. The loader's own list of the files it
// opens is read.
TEST_F(Tarnix, JobsThatNeverConnectLoadNoNetworkXmlOrDatabaseLibrary) {
  extraEnv_.push_back("LD_DEBUG=files");
  const std::string xml = dir_ / "out.xml";
  const std::string ack = dir_ / "ack.edi";
  const struct {
    std::vector<std::string> words;
    int exitCode;
  } jobs[] = {
      {{Fixture("good.x12.edi"), "/VALIDATE"}, 0},
      {{Fixture("bad.x12.edi"), "/VALIDATE", "/VERBOSE"}, kFailed},
      {{Fixture("good.x12.edi"), "/FA:" + ack}, 0},
      {{Fixture("good.x12.edi"), "/PRINT:XML", "/target:" + xml}, 0},
  };
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.words[0] + " " + job.words[1]);
    EXPECT_EQ(Run(job.words), job.exitCode) << output_;
    EXPECT_NE(errors_.find("file=libc.so.6"), std::string::npos) << errors_;
    for (const char* library : {"libcurl.so", "libgnutls.so", "libkrb5.so", "libldap", "libssl.so", "libcrypto.so",
                                "libxml2.so", "libxslt.so", "libicuuc.so", "libodbc.so", "libltdl.so"})
      EXPECT_EQ(errors_.find(library), std::string::npos) << library << "\n" << errors_;
#if defined(__GNUC__) && !defined(__clang__)
    if (!tarn::kSanitizerBuild) {
      for (const char* library : {"libstdc++.so", "libgcc_s.so"})
        EXPECT_EQ(errors_.find(library), std::string::npos) << library << "\n" << errors_;
    }
#endif
  }
  EXPECT_NE(ReadAll(ack).find("ISA*"), std::string::npos) << "the acknowledgement was written";
  EXPECT_NE(ReadAll(xml).find("<?xml"), std::string::npos) << "the XML export wrote its file";
}

// The storage a program gives every thread at its start: its thread-local variables, as the
// image's thread-storage header (PT_TLS) sizes them; nullopt when the image has none or is no
// 64-bit ELF image.
std::optional<std::uint64_t> ThreadStorageOf(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr entry{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + std::uint64_t{i} * header.e_phentsize));
    if (!in.read(reinterpret_cast<char*>(&entry), sizeof entry)) return std::nullopt;
    if (entry.p_type == PT_TLS) return entry.p_memsz;
  }
  return std::nullopt;
}

// Tables a thread fills only when it walks a transaction are made then: a batch job's thread
// that parses or writes XML, and the window's many threads, start without them (they were a
// quarter of a megabyte a thread, and their initial values as much again in the image).
TEST(TarnixImage, EveryThreadStartsWithLittleStorageOfItsOwn) {
  for (const char* program : {"tarnix", "tarnix-window"}) {
    SCOPED_TRACE(program);
    const std::optional<std::uint64_t> bytes = ThreadStorageOf(std::string(TARNIX_BIN_DIR) + "/" + program);
    ASSERT_TRUE(bytes.has_value()) << "no thread storage header read";
    EXPECT_LE(*bytes, 16u * 1024);
  }
}

// Started on its own, the window program makes the same start: its desktop entry names the
// batch program beside it, which starts it for an interactive run; its batch jobs run as that
// program's do.
TEST_F(Tarnix, TheWindowProgramRegistersTheProgramBesideIt) {
  program_ = "tarnix-window";
  EXPECT_EQ(Run({"/r"}), 0) << output_;
  const std::string entry = ReadAll(dir_ / "data/applications/tarnwell.desktop");
  EXPECT_NE(entry.find("Exec=\"" + std::string(TARNIX_BIN_DIR) + "/tarnix\" %F"), std::string::npos) << entry;
  const std::string log = dir_ / "work/window.log";
  EXPECT_EQ(Run({Fixture("bad.x12.edi"), "/VALIDATE", "/LOG:" + log}), kFailed) << output_;
  EXPECT_EQ(LogLines(log), std::vector<std::string>{ValidationFailedLine(manager_.get(), Fixture("bad.x12.edi"))});
}

TEST_F(Tarnix, HelpPrintsTheSwitchesAndEnds) {
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Run({Fixture("bad.x12.edi"), "/VALIDATE", word}), 0) << output_;
    EXPECT_EQ(standardOutput_, CommandLineHelp());
    EXPECT_EQ(errors_, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "data")) << "help registers nothing";
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "state")) << "help runs no job";
}

// Every file below a folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Snapshot(
    const std::filesystem::path& folder) {
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    files[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
  return files;
}

// A user without any settings, as on a fresh clone: the program run from the build tree reads
// the dictionaries it ships (build/share/tarnix/dictionaries), as an installed one does.
class FreshUser : public Tarnix {
 protected:
  void SetUp() override {
    Tarnix::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    reg::HKEY key;
    ASSERT_EQ(reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kDictionaryKey, reg::KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(reg::DeleteValue(key, "DataPath"), 0);
    reg::CloseKey(key);
    manager_->Initialize();
    ASSERT_EQ(manager_->GetDataPath(), ShippedFolder());
  }
  static std::string ShippedFolder() {
    return (std::filesystem::path(TARNIX_BIN_DIR).parent_path() / "share/tarnix/dictionaries").string();
  }

  // Validates with one line per finding; the lines, checked against what the documents this
  // test opens with the same dictionaries carry.
  std::vector<std::string> ValidateVerbose(const std::string& file) {
    const std::string log = dir_ / "work/verbose.log";
    std::filesystem::remove(log);
    const int exitCode = Run({file, "/VALIDATE", "/VERBOSE:" + log});
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(exitCode, lines.empty() ? 0 : kFailed) << output_;
    EXPECT_EQ(lines.size(), CountMessagesBelowFile(manager_.get(), file));
    for (const std::string& line : lines) {
      EXPECT_TRUE(IsFindingLine(line)) << line;
      EXPECT_EQ(line.find("unsupported"), std::string::npos) << line;
      EXPECT_EQ(line.find("doesn't belong"), std::string::npos) << line;
    }
    return lines;
  }
};

// The bundled sample, as scripts/run-sample validates it: its deliberate trailer count error
// is found, and no version is "unsupported".
TEST_F(FreshUser, BundledSampleIsCheckedWithTheShippedDictionaries) {
  const std::vector<std::string> lines =
      ValidateVerbose(std::string(TARNIX_SOURCE_DIR) + "/data/samples/sample.edi");
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "Tranaction Error/Warning - 000000101/101/0002 - 'The trailer reports 7 segments but there "
                "are really 5.'"),
      lines.end())
      << ::testing::PrintToString(lines);
}

// Valid files of the shapes users send, whose dictionaries the program ships now: StAEDI's
// TRADACOMS order (its OLD with the SACU slot and a two-line description), a 270 of the X279A1
// guide and an institutional 837 of X223A3: /VALIDATE of a user without settings passes them.
TEST_F(FreshUser, ValidFilesOfTheShippedGuidesPass) {
  const std::string isa = "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*"
                          "000000001*0*P*:~\n";
  const auto x12 = [&](const std::string& group, const std::string& version, const std::string& id,
                       const std::vector<std::string>& body) {
    std::string text = isa + "GS*" + group + "*SENDER*RECEIVER*20261213*1200*1*X*" + version + "~\nST*" + id +
                       "*0001*" + version + "~\n";
    for (const std::string& segment : body) text += segment + "~\n";
    return text + "SE*" + std::to_string(body.size() + 2) + "*0001~\nGE*1*1~\nIEA*1*000000001~\n";
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"StAEDI's TRADACOMS order",
       "STX=ANA:1+5000000000000:SOME STORES LTD+5010000000000:SUPPLIER UK LTD+070315:130233+000007+PASSW+ORDHDR+B'\n"
       "MHD=1+ORDHDR:9'\nTYP=0430+NEW-ORDERS'\nSDT=5010000000000:000030034'\nCDT=5000000000000'\nFIL=1630+1+070315'\n"
       "MTR=6'\nMHD=2+ORDERS:9'\nCLO=5000000000283:89828+EAST SOMEWHERE DEPOT'\nORD=70970::070315'\n"
       "DIN=070321++0000'\nOLD=1+5010210000000++:00893592+12+60++++CRUSTY ROLLS:4 PACK'\nOTR=1'\nMTR=7'\n"
       "MHD=3+ORDTLR:9'\nOFT=1'\nMTR=3'\nEND=3'\n"},
      {"270 of X279A1",
       x12("HS", "005010X279A1", "270",
           {"BHT*0022*13*10001234*20261213*1319", "HL*1**20*1", "NM1*PR*2*ABC COMPANY*****PI*842610001",
            "HL*2*1*21*1", "NM1*1P*2*BONE AND JOINT CLINIC*****XX*1234567893", "HL*3*2*22*0",
            "TRN*1*93175-012547*9877281234", "NM1*IL*1*SMITH*ROBERT****MI*11122333301", "DMG*D8*19430519",
            "DTP*291*D8*20261213", "EQ*30"})},
      {"837I of X223A3",
       x12("HC", "005010X223A3", "837",
           {"BHT*0019*00*9320869*20261213*1200*CH", "NM1*41*2*BILLING SERVICE*****46*277943081",
            "PER*IC*JANE*TE*5555551234", "NM1*40*2*PAYER NAME*****46*58356", "HL*1**20*1",
            "NM1*85*2*HOSPITAL 14*****XX*9677197024", "N3*1 HEALTH WAY", "N4*CITY*NY*10001", "REF*EI*892178135",
            "HL*2*1*22*0", "SBR*P*18*******CI", "NM1*IL*1*DOE*JOHN****MI*143428946",
            "NM1*PR*2*INSURER*****PI*32183", "CLM*54500440*852.00***11:A:1**A*Y*Y", "DTP*434*RD8*20261201-20261205",
            "CL1*1*1*01", "HI*ABK:J209", "LX*1", "SV2*0450*HC:99213*852.00*UN*1", "DTP*472*D8*20261201"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ / "work/valid.edi";
    std::ofstream(path, std::ios::binary) << c.text;
    const std::string log = dir_ / "work/valid.log";
    std::filesystem::remove(log);
    EXPECT_EQ(Run({path, "/VALIDATE", "/VERBOSE:" + log}), 0) << output_ << ReadAll(log);
    EXPECT_EQ(Lines(errors_), std::vector<std::string>{});
  }
}

// A real 837P of the 005010X222A1 guide is checked against the shipped guide: its faults are
// found (trailer counts, the split HI values) and its loops are where the guide puts them.
TEST_F(FreshUser, Real837PIsCheckedWithTheShippedGuide) {
  const std::filesystem::path sample = samples::Dir() / "x12/imsweb__x12_multiple_isa.txt";
  if (!std::filesystem::exists(sample)) GTEST_FAIL() << "no samples folder: " << samples::Dir();
  const std::vector<std::string> lines = ValidateVerbose(sample.string());
  EXPECT_FALSE(lines.empty());
  std::size_t trailers = 0;
  for (const std::string& line : lines)
    trailers += line.find("The trailer reports 25 segments but there are really 34.") != std::string::npos;
  EXPECT_EQ(trailers, 2u) << ::testing::PrintToString(lines);
}

// An acknowledgement takes its control numbers from the user's own store: the build tree and
// the data folder stay as they were, wherever the program is started from.
TEST_F(FreshUser, AcknowledgementLeavesTheBuildTreeAndDataFolderUntouched) {
  const std::filesystem::path build = std::filesystem::path(TARNIX_BIN_DIR).parent_path();
  const auto shipped = Snapshot(ShippedFolder());
  const auto tests = Snapshot(TARNIX_BUILD_DICTIONARY_DIR);
  int round = 0;
  for (const std::string& cwd : {build.string(), ShippedFolder(), dir_ / "work"}) {
    SCOPED_TRACE(cwd);
    ++round;
    const std::string ack = dir_ / "work/ack.edi";
    ASSERT_EQ(Run({Fixture("good.x12.edi"), "/FA:" + ack}, cwd), 0) << output_;
    CEDIFile reply;
    reply.ParseFile(ack);
    ASSERT_EQ(reply.GetEnvelopeCount(), 1);
    EXPECT_EQ(reply.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "00000000" + std::to_string(round));
  }
  EXPECT_NE(ReadAll(dir_ / "data/tarnwell/controls.ini").find("ENVELOPE=000000003"), std::string::npos)
      << ReadAll(dir_ / "data/tarnwell/controls.ini");
  EXPECT_EQ(Snapshot(ShippedFolder()), shipped);
  EXPECT_EQ(Snapshot(TARNIX_BUILD_DICTIONARY_DIR), tests);
  EXPECT_FALSE(std::filesystem::exists(build / "controls.ini"));
}

TEST_F(Tarnix, InteractiveStartWithoutDisplayEndsWithAMessage) {
  EXPECT_NE(Run({Fixture("good.x12.edi")}), 0);
  EXPECT_NE(output_.find("no display"), std::string::npos) << output_;
}

// The first instance is this test, with the receiver the window runs; the second start is the
// program, without a display, from another folder, naming a file relative to it.
TEST_F(Tarnix, SecondStartHandsItsFileToTheFirst) {
  CInstanceLock lock;
  ASSERT_TRUE(lock.TryAcquire());
  std::mutex m;
  std::vector<std::string> opened;
  int fronts = 0;
  CHandOffServer server(
      [&](const std::string& path) {
        std::lock_guard<std::mutex> g(m);
        opened.push_back(path);
        return 1;
      },
      [&] {
        std::lock_guard<std::mutex> g(m);
        ++fronts;
      });
  ASSERT_TRUE(server.Start());
  const std::string folder = dir_ / "work";
  EXPECT_EQ(Run({"order.edi", "/DOC:-"}, folder), 0) << output_;
  server.Stop();
  EXPECT_EQ(opened, std::vector<std::string>{folder + "/order.edi"});
  EXPECT_EQ(fronts, 1);
  EXPECT_EQ(output_.find("no display"), std::string::npos) << "started a window: " << output_;
}

// /SEND against a local aiosmtpd that requires a login: what arrives, taken apart by Python's
// own mail parser.
class TarnixSend : public Tarnix {
 protected:
  void SetUp() override {
    Tarnix::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(dir_ / "mail");
    sink_.emplace(dir_ / "mail", "seller", "s3cret");
    if (!sink_->Problem().empty()) GTEST_FAIL() << sink_->Problem();
    // The sink offers no STARTTLS: the login may go in the clear here.
    ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", 1));
  }
  void TearDown() override {
    sink_.reset();
    Tarnix::TearDown();
  }
  int Send(std::vector<std::string> more) {
    std::vector<std::string> words{Fixture("good.x12.edi"), "/SEND", "/nodefault", "/server:127.0.0.1",
                                   "/port:" + std::to_string(sink_->Port()), "/from:seller@example.com",
                                   "/to:buyer@example.com", "/subject:Orders", "/user:seller"};
    words.insert(words.end(), more.begin(), more.end());
    return Run(words);
  }
  std::string Got(int n, const char* name) const { return ReadAll(sink_->Message(n) + name); }
  static std::string WithoutCr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }
  std::string TranscriptPath() const { return dir_ / "state/tarnwell/Logs/sio.log"; }

  std::optional<test::SmtpSink> sink_;
};

TEST_F(TarnixSend, PlainLoginDeliversTheFileAndTheText) {
  ASSERT_EQ(Send({"/password:s3cret", "/message:Hello\n.dot line\n..two dots\n."}), 0) << output_;
  EXPECT_EQ(Got(1, "auth"), "PLAIN seller\n");
  EXPECT_EQ(Got(1, "envelope"), "seller@example.com\nbuyer@example.com\n");
  EXPECT_EQ(Got(1, "type"), "multipart/mixed");
  EXPECT_EQ(Got(1, "part1.type"), "text/plain");
  // Lines starting with "." arrive as written: the transparency was applied and undone.
  EXPECT_NE(WithoutCr(Got(1, "part1.data")).find("Hello\n.dot line\n..two dots\n.\n"), std::string::npos)
      << Got(1, "raw.eml");
  EXPECT_EQ(Got(1, "part1.charset"), "us-ascii");
  EXPECT_EQ(Got(1, "part2.type"), "application/edi-x12");
  // The base64 attachment decodes to the file itself, byte for byte, its line feeds included.
  const std::string file = ReadAll(Fixture("good.x12.edi"));
  ASSERT_EQ(file.find('\r'), std::string::npos);
  EXPECT_EQ(Got(1, "part2.data"), file);
  // A standard message: Python's parser finds nothing wrong, and the headers are there.
  EXPECT_EQ(Got(1, "defects"), "");
  const std::string headers = Got(1, "headers");
  EXPECT_NE(headers.find("\nMIME-Version: 1.0\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("\nMessage-ID: <"), std::string::npos) << headers;
  EXPECT_NE(Got(1, "date"), "unreadable");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "mail/2"));
  // The transcript lands in the state folder, without the password.
  const std::string transcript = ReadAll(TranscriptPath());
  EXPECT_NE(transcript.find("> QUIT\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("> (encoded password)"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("s3cret"), std::string::npos);
  EXPECT_EQ(transcript.find("AHNlbGxlcgBzM2NyZXQ="), std::string::npos);  // the AUTH PLAIN string
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work/sio.log"));
}

// A real file with line feeds (the shape of the report: its 45 lines must not gain a CR each),
// sent twice with text in Latin-1: each message has its own boundary and identity, the text is
// labelled ISO-8859-1 and reads back as typed, and the attachment arrives byte for byte.
TEST_F(TarnixSend, AttachmentArrivesUnchangedAndEachMessageIsItsOwn) {
  const std::filesystem::path sample = samples::Dir() / "x12/edifabric__Hipaa_837P_00401.txt";
  const std::string file = samples::Sample("x12/edifabric__Hipaa_837P_00401.txt");
  ASSERT_EQ(file.find('\r'), std::string::npos);
  ASSERT_GT(std::count(file.begin(), file.end(), '\n'), 40);
  const std::string text = "Gr\xfc\xdf" "e aus K\xf6ln";  // Latin-1 bytes, as a terminal may pass them
  for (int n = 1; n <= 2; ++n) {
    const std::vector<std::string> words{sample.string(), "/SEND", "/nodefault", "/server:127.0.0.1",
                                         "/port:" + std::to_string(sink_->Port()), "/from:seller@example.com",
                                         "/to:buyer@example.com", "/subject:Claims", "/user:seller",
                                         "/password:s3cret", "/message:" + text};
    ASSERT_EQ(Run(words), 0) << output_;
  }
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Got(n, "defects"), "");
    EXPECT_EQ(Got(n, "part1.charset"), "ISO-8859-1");
    EXPECT_EQ(WithoutCr(Got(n, "part1.data")), text + "\n");
    EXPECT_EQ(Got(n, "part2.data").size(), file.size());
    EXPECT_EQ(Got(n, "part2.data"), file);
  }
  const auto headerLine = [&](int n, const std::string& name) {
    const std::string headers = Got(n, "headers");
    const auto at = headers.find("\n" + name + ": ");
    return at == std::string::npos ? std::string() : headers.substr(at + 1, headers.find('\n', at + 1) - at - 1);
  };
  EXPECT_FALSE(headerLine(1, "boundary").empty());
  EXPECT_NE(headerLine(1, "boundary"), headerLine(2, "boundary"));
  EXPECT_FALSE(headerLine(1, "Message-ID").empty());
  EXPECT_NE(headerLine(1, "Message-ID"), headerLine(2, "Message-ID"));
  EXPECT_EQ(Got(1, "raw.eml").find("1144706373"), std::string::npos);

  // The message as it arrived opens as a ".mim" file: its EDI part is the file sent.
  const std::filesystem::path mim = dir_ / "work/received.mim";
  std::filesystem::create_directories(mim.parent_path());
  std::filesystem::copy_file(sink_->Message(1) + "raw.eml", mim);
  const std::filesystem::path fromMail = dir_ / "work/from-mail.xml";
  const std::filesystem::path fromFile = dir_ / "work/from-file.xml";
  ASSERT_EQ(Run({mim.string(), "/PRINT:XML", "/target:" + fromMail.string()}), 0) << output_;
  ASSERT_EQ(Run({sample.string(), "/PRINT:XML", "/target:" + fromFile.string()}), 0) << output_;
  EXPECT_EQ(ReadAll(fromMail), ReadAll(fromFile));
  EXPECT_NE(ReadAll(fromMail).find("NM1"), std::string::npos);
}

TEST_F(TarnixSend, BasicLoginAndHtmlForm) {
  ASSERT_EQ(Send({"/password:s3cret", "/use_basic", "/format:HTML"}), 0) << output_;
  EXPECT_EQ(Got(1, "auth"), "LOGIN seller\n");
  EXPECT_EQ(Got(1, "type"), "text/html");
  const std::string page = Got(1, "part1.data");
  EXPECT_NE(page.find("<html>"), std::string::npos) << Got(1, "raw.eml");
  EXPECT_NE(page.find("BEG"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST_F(TarnixSend, RefusedLoginFailsTheJob) {
  EXPECT_EQ(Send({"/password:wrong"}), kFailed) << output_;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "mail/1"));
  EXPECT_NE(ReadAll(TranscriptPath()).find("- unknown response to AUTH PLAIN string"), std::string::npos)
      << ReadAll(TranscriptPath());
}

TEST_F(TarnixSend, NoServerListeningFailsTheJob) {
  const int port = sink_->Port();
  sink_.reset();  // nothing listens on its port any more
  EXPECT_EQ(Run({Fixture("good.x12.edi"), "/SEND", "/nodefault", "/server:127.0.0.1", "/port:" + std::to_string(port),
                 "/from:seller@example.com", "/to:buyer@example.com"}),
            kFailed)
      << output_;
  EXPECT_NE(ReadAll(TranscriptPath()).find("- Could not connect to server '127.0.0.1' on port "), std::string::npos);
}

// A misbehaving SMTP server (smtp_standin.py): refuses, stays silent, offers no STARTTLS,
// refuses the sender, DATA or every login; it notes each command line it gets.
class SmtpStandIn {
 public:
  SmtpStandIn(const char* mode, const std::string& folder)
      : m_commands(folder + "/commands"),
        m_server(std::vector<std::string>{TARNIX_TEST_DIR "/smtp_standin.py", mode, folder}) {}
  int Port() const { return m_server.Port(); }
  std::vector<std::string> Commands() const { return Lines(ReadAll(m_commands)); }

 private:
  std::string m_commands;
  test::PythonServer m_server;
};

// Every batch job and the ways it can fail here: each failure ends with exit code 255, says why
// in a line of its own and then names the switch and the file, in the log and on standard error.
class TarnixFailures : public Tarnix {
 protected:
  struct Outcome {
    int exitCode = 0;
    std::vector<std::string> log;
    std::vector<std::string> errors;
  };
  Outcome RunLogged(std::vector<std::string> words) {
    const std::string log = dir_ / "work/jobs.log";
    std::filesystem::remove(log);
    words.push_back("/LOG:" + log);
    Outcome outcome;
    outcome.exitCode = Run(words);
    outcome.log = LogLines(log);
    outcome.errors = Lines(errors_);
    return outcome;
  }
  // The words of a send of the good fixture to the port, nothing taken from the settings.
  std::vector<std::string> SendTo(int port, std::vector<std::string> more = {}) const {
    std::vector<std::string> words{Fixture("good.x12.edi"), "/SEND", "/nodefault", "/server:127.0.0.1",
                                   "/port:" + std::to_string(port), "/from:seller@example.com",
                                   "/to:buyer@example.com", "/smtp_timeout:5"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }
  // (The file as the program names it: made whole where it entered, "sub/.." read.)
  static std::string CommandFailed(const char* command, const std::string& file) {
    const std::string whole = std::filesystem::absolute(file).lexically_normal().string();
    return std::string("ERROR - Command failed ") + command + " '" + whole + "'";
  }
};

TEST_F(TarnixFailures, EveryFailedJobSaysWhy) {
  const std::string good = Fixture("good.x12.edi");
  // A folder that cannot exist: its parent is a regular file (this stops root as well).
  std::ofstream(dir_ / "work/plain").close();
  const std::string blocked = dir_ / "work/plain/out";
  const std::string notADirectory = "Not a directory";
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* command;
    std::string reason;  // the line before the command's, after "ERROR - "; it starts so
  } cases[] = {
      {"acknowledgement without a target", {good, "/FA"}, "/FA", "/FA needs a target file (/FA:file)"},
      {"acknowledgement to an unwritable target", {good, "/FA:" + blocked}, "/FA",
       "Could not save '" + blocked + "': " + notADirectory},
      {"xml without a target", {good, "/PRINT:XML"}, "/PRINT:XML", "/PRINT:XML needs a target file (/target:file)"},
      {"xml to an unwritable target", {good, "/PRINT:XML", "/target:" + blocked}, "/PRINT:XML",
       "Could not save '" + blocked + "'"},
      {"html to an unwritable target", {good, "/PRINT:HTML", "/target:" + blocked}, "/PRINT:HTML",
       "Could not save '" + blocked + "': " + notADirectory},
      {"html printed without a display", {good, "/PRINT"}, "/PRINT:HTML", "htmlprint: "},
      {"text to an unwritable target", {good, "/PRINT:TEXT", "/target:" + blocked}, "/PRINT:TEXT",
       "Could not save '" + blocked + "': " + notADirectory},
      {"hex to an unwritable target", {good, "/PRINT:HEX", "/target:" + blocked}, "/PRINT:HEX",
       "Could not save '" + blocked + "': " + notADirectory},
      {"split without a pattern", {good, "/SPLIT:"}, "/SPLIT",
       "/SPLIT needs a file-name pattern (/SPLIT:folder/{seq}.edi)"},
      {"split into an unwritable folder", {good, "/SPLIT:" + blocked + "/{seq}.edi"}, "/SPLIT",
       "Could not write '" + blocked + "/1.edi': " + notADirectory + "."},
      {"split whose parts share a file", {SplitFixture(), "/SPLIT:" + (dir_ / "work") + "/same.edi"}, "/SPLIT",
       "Two parts of the split would be written to the same file '" + (dir_ / "work") + "/same.edi' (put {seq} "
       "into the pattern)"},
      {"send to a bad port", {good, "/SEND", "/nodefault", "/server:127.0.0.1", "/port:70000"}, "/SEND",
       "The mail port 70000 is no port number (1 to 65535)"},
      {"send without a server", {good, "/SEND", "/nodefault", "/to:a@example.com"}, "/SEND",
       "No mail server is given: name one with /server:HOST, or in File > Send To"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunLogged(c.words);
    EXPECT_EQ(outcome.exitCode, kFailed) << output_;
    ASSERT_EQ(outcome.log.size(), 2u) << output_;
    EXPECT_EQ(outcome.log[0].rfind("ERROR - " + c.reason, 0), 0u) << outcome.log[0];
    EXPECT_EQ(outcome.log[1], CommandFailed(c.command, c.words[0]));
    EXPECT_EQ(outcome.errors, outcome.log) << "the same lines on standard error";
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work/same.edi")) << "no part of a refused split is written";
  EXPECT_EQ(ReadAll(dir_ / "work/plain"), "");
}

// A template whose script fails while the page is made: the job fails with the script's error
// on standard error and in the log, and no page is written.
TEST_F(TarnixFailures, TemplateScriptErrorFailsThePrintJob) {
  // The test dictionaries, with an X12 template that divides by zero when the page begins.
  const std::filesystem::path data = dir_ / "broken-templates";
  std::filesystem::create_directories(data);
  for (const auto& entry : std::filesystem::directory_iterator(TARNIX_BUILD_DICTIONARY_DIR))
    std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
  std::filesystem::remove(data / "ansibase5.vbs");
  std::ofstream(data / "ansibase5.vbs") << "Sub On_Begin_Form(setting, expand)\r\n  x = 1 / 0\r\nEnd Sub\r\n";
  std::string error;
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, kDictionaryKey, "DataPath", data.string(), error)) << error;
  const std::string good = Fixture("good.x12.edi");
  const std::string page = dir_ / "work/page.html";
  const Outcome outcome = RunLogged({good, "/PRINT:HTML", "/target:" + page});
  EXPECT_EQ(outcome.exitCode, kFailed) << output_;
  ASSERT_EQ(outcome.log.size(), 2u) << output_;
  EXPECT_EQ(outcome.log[0].rfind("ERROR - Script error: ", 0), 0u) << outcome.log[0];
  EXPECT_NE(outcome.log[0].find("Division by zero"), std::string::npos) << outcome.log[0];
  EXPECT_EQ(outcome.log[1], CommandFailed("/PRINT:HTML", good));
  EXPECT_EQ(outcome.errors, outcome.log) << "the same lines on standard error";
  EXPECT_FALSE(std::filesystem::exists(page));
}

TEST_F(TarnixFailures, InputThatCannotBeUsedFails) {
  const std::string missing = dir_ / "work/missing.edi";
  const std::string folder = dir_ / "work";
  const std::string empty = dir_ / "work/empty.edi";
  std::ofstream(empty).close();
  for (const std::string& job : {"/VALIDATE"s, "/FA:" + (dir_ / "work/ack.edi"), "/PRINT:XML"s}) {
    for (const std::string& input : {missing, folder, empty}) {
      SCOPED_TRACE(job + " " + input);
      const Outcome outcome = RunLogged({input, job, "/target:" + (dir_ / "work/out.xml")});
      EXPECT_EQ(outcome.exitCode, kFailed) << output_;
      ASSERT_FALSE(outcome.log.empty());
      EXPECT_EQ(outcome.log.back().rfind("ERROR - File ", 0), 0u) << outcome.log.back();
      EXPECT_NE(outcome.log.back().find(input), std::string::npos) << outcome.log.back();
      EXPECT_EQ(outcome.errors, outcome.log);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work/ack.edi"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work/out.xml"));
  // A job with no file named says so, not that the file '' is missing.
  for (const std::string& job : {"/VALIDATE"s, "/PRINT:XML"s}) {
    SCOPED_TRACE(job + " without a file");
    const Outcome outcome = RunLogged({job});
    EXPECT_EQ(outcome.exitCode, kFailed) << output_;
    EXPECT_EQ(outcome.log, std::vector<std::string>{"ERROR - No file given: name the EDI file the job works on"});
    EXPECT_EQ(outcome.errors, outcome.log);
  }
}

// The page replaces its target whole, as the other outputs do: a second name of the old page
// keeps the old bytes (a page written in place would change both), and no new file is left.
TEST_F(TarnixFailures, PrintHtmlReplacesItsTargetWhole) {
  const std::string page = dir_ / "work/page.html";
  const std::string second = dir_ / "work/second-name.html";
  std::ofstream(page) << "old page";
  ASSERT_EQ(::link(page.c_str(), second.c_str()), 0);
  ASSERT_EQ(Run({Fixture("good.x12.edi"), "/PRINT:HTML", "/target:" + page}), 0) << output_;
  EXPECT_EQ(ReadAll(second), "old page");
  EXPECT_NE(ReadAll(page).find("</html>"), std::string::npos);
  EXPECT_EQ(FilesIn(dir_ / "work"), (std::vector<std::string>{"page.html", "second-name.html"}));
}

// A version no dictionary knows fails the validation, and the verbose log says which.
TEST_F(TarnixFailures, NoDictionaryFailsTheValidation) {
  std::string text = ReadAll(Fixture("good.x12.edi"));
  text.replace(text.find("*00401*"), 7, "*00999*");
  text.replace(text.find("*004010~"), 8, "*009990~");
  const std::string file = dir_ / "work/nodict.edi";
  std::ofstream(file, std::ios::binary) << text;
  EXPECT_EQ(Run({file, "/VALIDATE"}), kFailed) << output_;
  EXPECT_NE(errors_.find("ERROR - File validation failed '" + file + "'"), std::string::npos) << errors_;
  EXPECT_EQ(Run({file, "/VALIDATE", "/VERBOSE:" + (dir_ / "work/v.log")}), kFailed) << output_;
  EXPECT_NE(errors_.find("Group Error/Warning - 000000101/101 - 'The version ANSI X12 '9990' is unsupported by this "
                         "application.'"),
            std::string::npos)
      << errors_;
}

TEST_F(TarnixFailures, AcknowledgementFromAGarbledStoreIsRefused) {
  // The partner's section of the store cut short in a number, and garbled by a line of junk:
  // counting again from 1 would send numbers already used.
  const std::string store = dir_ / "data/tarnwell/controls.ini";
  std::filesystem::create_directories(dir_ / "data/tarnwell");
  const std::string ack = dir_ / "work/ack.edi";
  for (const char* contents : {"[ZZ_TARNWELLDEMO]\nENVELOPE=000000123\nGROUP=12\nTXN=0",
                               "[ZZ_TARNWELLDEMO]\nENVELOPE=000000123\n\x01\x02garbage\nGROUP=12\n",
                               "[ZZ_TARNWELLDEMO]\nENVELOPE=0000001x3\n"}) {
    SCOPED_TRACE(contents);
    std::ofstream(store, std::ios::binary | std::ios::trunc) << contents;
    const Outcome outcome = RunLogged({Fixture("good.x12.edi"), "/FA:" + ack});
    EXPECT_EQ(outcome.exitCode, kFailed) << output_;
    ASSERT_EQ(outcome.log.size(), 2u) << output_;
    EXPECT_EQ(outcome.log[0].rfind("ERROR - No control number could be drawn from the store '" + store +
                                       "': its section [",
                                   0),
              0u)
        << outcome.log[0];
    EXPECT_NE(outcome.log[0].find("is cut or garbled"), std::string::npos) << outcome.log[0];
    EXPECT_FALSE(std::filesystem::exists(ack));
    EXPECT_EQ(ReadAll(store), contents) << "the store is left as it was";
  }
}

TEST_F(TarnixFailures, SendFailuresNameTheirCause) {
  ASSERT_TRUE(WriteProfileInt("SendTo", "RequireTLS", 0));
  const struct {
    const char* name;
    const char* mode;
    std::vector<std::string> more;
    std::string reason;
    std::vector<std::string> lastCommands;  // what the server got last
  } cases[] = {
      {"refused at the greeting", "refuse", {}, "The server refused the connection. (the server answered '554 5.3.2 "
                                                "no service here')", {}},
      {"sender refused", "sender", {}, "The server refused the sender. (the server answered '550 5.7.1 sender "
                                       "refused')", {"MAIL FROM: <seller@example.com>"}},
      {"data refused", "data", {}, "The server refused to take the message. (the server answered '554 5.7.1 no "
                                   "data today')", {"RCPT TO: <buyer@example.com>", "DATA"}},
      {"login refused", "login", {"/user:seller", "/password:s3cret", "ALLOW"},
       "unknown response to AUTH PLAIN (the server answered '535 5.7.8 authentication failed')", {}},
      {"login not sent in the clear", "login", {"/user:seller", "/password:s3cret"},
       "Server '127.0.0.1' does not offer STARTTLS; the login was not sent in the clear.", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> more = c.more;
    const bool allow = !more.empty() && more.back() == "ALLOW";
    if (allow) more.pop_back();
    ASSERT_TRUE(WriteProfileInt("SendTo", "AllowLoginWithoutTLS", allow ? 1 : 0));
    const std::string folder = dir_ / ("mail-" + std::string(c.name));
    std::filesystem::create_directories(folder);
    SmtpStandIn server(c.mode, folder);
    ASSERT_GT(server.Port(), 0);
    const Outcome outcome = RunLogged(SendTo(server.Port(), more));
    EXPECT_EQ(outcome.exitCode, kFailed) << output_;
    ASSERT_EQ(outcome.log.size(), 2u) << output_;
    EXPECT_EQ(outcome.log[0], "ERROR - The message was not sent: " + c.reason);
    EXPECT_EQ(outcome.log[1], CommandFailed("/SEND", Fixture("good.x12.edi")));
    EXPECT_EQ(outcome.errors, outcome.log);
    const std::vector<std::string> got = server.Commands();
    if (!c.lastCommands.empty()) {
      ASSERT_GE(got.size(), c.lastCommands.size());
      EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<std::ptrdiff_t>(c.lastCommands.size()), got.end()),
                c.lastCommands)
          << "nothing is sent after a refusal";
    }
    for (const std::string& line : got) {
      EXPECT_EQ(line.find("AUTH"), allow ? line.find("AUTH") : std::string::npos) << line;
      EXPECT_EQ(line.find("AHNlbGxlcgBzM2NyZXQ="), std::string::npos) << "the password went out";
    }
  }
}

TEST_F(TarnixFailures, SendWithoutTheRequiredTlsFails) {
  ASSERT_TRUE(WriteProfileInt("SendTo", "RequireTLS", 1));
  const std::string folder = dir_ / "mail";
  std::filesystem::create_directories(folder);
  SmtpStandIn server("plain", folder);
  ASSERT_GT(server.Port(), 0);
  const Outcome outcome = RunLogged(SendTo(server.Port()));
  EXPECT_EQ(outcome.exitCode, kFailed) << output_;
  EXPECT_EQ(outcome.log, (std::vector<std::string>{
                             "ERROR - The message was not sent: Server '127.0.0.1' does not offer STARTTLS; "
                             "nothing was sent.",
                             CommandFailed("/SEND", Fixture("good.x12.edi"))}));
  EXPECT_EQ(outcome.errors, outcome.log);
  for (const std::string& line : server.Commands()) EXPECT_EQ(line.rfind("MAIL", 0), std::string::npos) << line;
}

TEST_F(TarnixFailures, SilentOrAbsentServerFails) {
  const std::string folder = dir_ / "mail";
  std::filesystem::create_directories(folder);
  int port = 0;
  {
    SmtpStandIn silent("silent", folder);
    ASSERT_GT(silent.Port(), 0);
    port = silent.Port();
    const Outcome outcome = RunLogged(SendTo(port));
    EXPECT_EQ(outcome.exitCode, kFailed) << output_;
    EXPECT_EQ(outcome.log, (std::vector<std::string>{
                               "ERROR - The message was not sent: timeout on waiting for greeting from remote host",
                               CommandFailed("/SEND", Fixture("good.x12.edi"))}));
  }
  // Nothing listens on the port any more.
  const Outcome outcome = RunLogged(SendTo(port));
  EXPECT_EQ(outcome.exitCode, kFailed) << output_;
  ASSERT_EQ(outcome.log.size(), 2u) << output_;
  EXPECT_EQ(outcome.log[0], "ERROR - The message was not sent: Could not connect to server '127.0.0.1' on port " +
                                std::to_string(port) + ".");
}

// A split that draws no number leaves the settings as they were: run as root, a read of the
// partners' numbers must not make the machine-wide settings file.
TEST_F(Tarnix, SplitWithoutStoredNumbersLeavesTheSettingsAlone) {
  const auto before = Snapshot(dir_ / "reg");
  const std::string out = dir_ / "work/out";
  std::filesystem::create_directories(out);
  ASSERT_EQ(Run({SplitFixture(), "/SPLIT:" + out + "/{seq}.edi"}), 0) << output_;
  ASSERT_EQ(Run({SplitFixture(), "/SPLIT:" + out + "/t{seq}.edi", "/txn"}), 0) << output_;
  EXPECT_EQ(Snapshot(dir_ / "reg"), before);
}

// The pieces of a split by transaction get numbers that no interchange or group of the file
// carries, and no two pieces share one.
TEST_F(Tarnix, SplitPiecesNeverRepeatANumberOfTheFile) {
  const std::string out = dir_ / "work/out";
  std::filesystem::create_directories(out);
  ASSERT_EQ(Run({SplitFixture(), "/SPLIT:" + out + "/{seq}.edi", "/txn"}), 0) << output_;
  CEDIFile source;
  ASSERT_EQ(source.ParseFile(SplitFixture()), EDIParseResult::kParsed);
  std::set<std::string> envelopes, groups;
  for (const CEDIEnv* env = source.GetFirstEnvelope(); env; env = env->GetNext()) {
    envelopes.insert(env->GetProperty(EDIKey::kControl));
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) groups.insert(g->GetProperty(EDIKey::kControl));
  }
  const std::size_t inFile = envelopes.size() + groups.size();
  for (const char* name : {"1.edi", "2.edi", "3.edi"}) {
    SCOPED_TRACE(name);
    CEDIFile piece;
    ASSERT_EQ(piece.ParseFile(out + "/" + name), EDIParseResult::kParsed);
    const CEDIEnv* env = piece.GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(envelopes.insert(env->GetProperty(EDIKey::kControl)).second) << env->GetProperty(EDIKey::kControl);
    EXPECT_TRUE(groups.insert(env->GetFirstGroup()->GetProperty(EDIKey::kControl)).second);
  }
  EXPECT_EQ(envelopes.size() + groups.size(), inFile + 6);
}

}  // namespace
}  // namespace tarn

#endif  // TARNIX_PROGRAM_BUILT
