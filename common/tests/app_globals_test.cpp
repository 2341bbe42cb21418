#include "common/app_globals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/tests/app_test_support.h"

extern char** environ;

namespace tarn {
namespace {

using test::Exists;
using test::PrivateTempEnv;
using test::ScratchDir;
using test::WriteFile;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(TempFiles, PrivateFolderIsMadeForThisUserOnly) {
  PrivateTempEnv env;
  EXPECT_EQ(GetPrivateTempFolder(), env.Folder());
  EXPECT_EQ(ModeOf(env.Folder()), 0700u);

  ::chmod(env.Folder().c_str(), 0755);  // widened by someone: narrowed again
  EXPECT_EQ(GetPrivateTempFolder(), env.Folder());
  EXPECT_EQ(ModeOf(env.Folder()), 0700u);

  // A link in the folder's place is not followed: the fallback under TMPDIR is used.
  ScratchDir other, tmp;
  std::filesystem::remove(env.Folder());
  std::filesystem::create_directory_symlink(other.Path(), env.Dir() / "tarnwell");
  const char* oldTmp = std::getenv("TMPDIR");
  std::string saved = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", tmp.Path().c_str(), 1);
  std::string expected = tmp.Path() + "/tarnwell-" + std::to_string(::geteuid()) + "/";
  EXPECT_EQ(GetPrivateTempFolder(), expected);
  EXPECT_EQ(ModeOf(expected), 0700u);
  if (oldTmp) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

TEST(TempFiles, MakeTempFilePathCreatesUnpredictableNames) {
  PrivateTempEnv env;
  CAppGlobals globals;
  std::string a, b, html;
  ASSERT_TRUE(MakeTempFilePath(globals, a, "", false));
  ASSERT_TRUE(MakeTempFilePath(globals, b, "", true));
  ASSERT_TRUE(MakeTempFilePath(globals, html, "html", true));
  EXPECT_NE(a, b);
  for (const auto& p : {a, b}) {
    SCOPED_TRACE(p);
    ASSERT_EQ(p.rfind(env.Folder(), 0), 0u);
    std::string name = p.substr(env.Folder().size());
    ASSERT_EQ(name.size(), 36u + 4u);
    EXPECT_EQ(name.substr(36), ".tmp");
    EXPECT_TRUE(std::all_of(name.begin(), name.begin() + 36,
                            [](char c) { return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }));
    EXPECT_TRUE(Exists(p));
    EXPECT_EQ(ModeOf(p), 0600u);
  }
  EXPECT_EQ(html.substr(html.size() - 5), ".html");
  EXPECT_EQ(globals.GetTempFiles(), (std::vector<std::string>{b, html}));  // a was not recorded
  EXPECT_EQ(MakeGuidText().size(), 36u);

  ScratchDir overrideDir;
  globals.SetTempFolder(overrideDir.Path() + "/pre-");  // taken as it stands
  std::string o;
  ASSERT_TRUE(MakeTempFilePath(globals, o, "x", false));
  EXPECT_EQ(o.rfind(overrideDir.Path() + "/pre-", 0), 0u);
  globals.SetTempFolder("");
  EXPECT_EQ(globals.GetTempFolder(), nullptr);
  globals.SetTempFolder("/nonexistent-folder-of-tarnwell/");
  EXPECT_FALSE(MakeTempFilePath(globals, o, "x", false));
}

TEST(TempFiles, RecordedFilesAreDeletedWithTheObject) {
  PrivateTempEnv env;
  std::string kept, gone, alreadyGone;
  {
    CAppGlobals globals;
    ASSERT_TRUE(MakeTempFilePath(globals, kept, "", false));
    ASSERT_TRUE(MakeTempFilePath(globals, gone, "", true));
    ASSERT_TRUE(MakeTempFilePath(globals, alreadyGone, "", true));
    std::filesystem::remove(alreadyGone);  // no error for a file already gone
  }
  EXPECT_TRUE(Exists(kept));
  EXPECT_FALSE(Exists(gone));
}

TEST(TempFiles, CompanionTmpOnlyInsideThePrivateFolder) {
  PrivateTempEnv env;
  ScratchDir elsewhere;
  std::string html;
  {
    CAppGlobals globals;
    ASSERT_TRUE(MakeTempFilePath(globals, html, "html", false));
    std::string companion = html.substr(0, html.size() - 5) + ".tmp";
    WriteFile(companion, "x");
    globals.AddTempFile(html);
    EXPECT_EQ(globals.GetTempFiles(), (std::vector<std::string>{html, companion}));

    std::string plainTmp;
    ASSERT_TRUE(MakeTempFilePath(globals, plainTmp, "", false));
    globals.AddTempFile(plainTmp);  // a ".tmp" path records nothing more
    EXPECT_EQ(globals.GetTempFiles().size(), 3u);

    // A user's file beside an unrelated ".tmp" file: the ".tmp" file is never touched.
    WriteFile(elsewhere / "report.html", "r");
    WriteFile(elsewhere / "report.tmp", "unrelated");
    globals.AddTempFile(elsewhere / "report.html");
    EXPECT_EQ(globals.GetTempFiles().size(), 4u);
  }
  EXPECT_TRUE(Exists(elsewhere / "report.tmp"));
  EXPECT_FALSE(Exists(html));
}

// A helper object with its own clock and `count` recorded files, oldest first.
class PurgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    globals.SetClock([this] { return now; });
  }
  std::string MakeFile(int i, std::time_t mtime) {
    std::string p = dir / ("f" + std::to_string(i));
    WriteFile(p, "");
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    return p;
  }
  std::vector<std::string> Fill(int count, std::time_t mtime) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(MakeFile(i, mtime));
      globals.AddTempFile(paths.back());
    }
    return paths;
  }

  ScratchDir dir;
  std::time_t now = 2'000'000'000;
  CAppGlobals globals;
};

TEST_F(PurgeTest, RunsOnlyAboveAThousandPaths) {
  auto paths = Fill(1000, now - 3 * 86400);
  EXPECT_EQ(globals.LastPurge(), -1);
  globals.AddTempFile(dir / "new1");  // 1000 before adding: no purge
  EXPECT_EQ(globals.LastPurge(), -1);
  EXPECT_EQ(globals.GetTempFiles().size(), 1001u);
  globals.AddTempFile(dir / "new2");  // 1001 before adding: purge
  EXPECT_EQ(globals.LastPurge(), now);
  // Everything but the 250 newest (999 is the newest file; new1 counts among them).
  auto left = globals.GetTempFiles();
  EXPECT_EQ(left.size(), 251u);
  EXPECT_EQ(left.front(), paths[751]);
  EXPECT_FALSE(Exists(paths[750]));
  EXPECT_FALSE(Exists(paths[0]));
  EXPECT_TRUE(Exists(paths[751]));
}

TEST_F(PurgeTest, YoungFilesStayAndThePurgeWaitsAnHour) {
  auto paths = Fill(1001, now - 86400);  // one second too young
  globals.AddTempFile(dir / "x");
  EXPECT_EQ(globals.LastPurge(), now);
  EXPECT_EQ(globals.GetTempFiles().size(), 1002u);
  EXPECT_TRUE(Exists(paths[0]));

  // Old enough now, but within the hour: no purge.
  now += 3600;
  globals.AddTempFile(dir / "y");
  EXPECT_EQ(globals.LastPurge(), now - 3600);
  now += 1;
  globals.AddTempFile(dir / "z");
  EXPECT_EQ(globals.LastPurge(), now);
  EXPECT_FALSE(Exists(paths[0]));
}

TEST_F(PurgeTest, SearchesForTheFirstOldFileThenDeletesEverythingOlder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 1001; ++i) {
    bool old = i >= 100 && i <= 700;
    paths.push_back(MakeFile(i, old ? now - 2 * 86400 : now - 10));
    globals.AddTempFile(paths.back());
  }
  std::filesystem::remove(paths[50]);  // gone: stays in the list
  globals.AddTempFile(dir / "trigger");
  auto left = globals.GetTempFiles();
  // Kept: the missing path, the young files 701..1000 and the new path.
  ASSERT_EQ(left.size(), 1u + 300u + 1u);
  EXPECT_EQ(left[0], paths[50]);
  EXPECT_EQ(left[1], paths[701]);
  EXPECT_TRUE(Exists(paths[701]));
  EXPECT_FALSE(Exists(paths[700]));
  EXPECT_FALSE(Exists(paths[10]));  // young but older than the first old file
}

TEST(Themes, TableEndsBehindTheLastEntrySet) {
  CAppGlobals globals;
  const CThemePalette& fallback = GetDefaultThemePalette();
  EXPECT_STREQ(fallback.paintManager, "CExtPaintManagerOffice2010_R1");
  EXPECT_EQ(globals.FindPaintManager(29764), &fallback);  // empty table

  const auto& palettes = GetThemePalettes();
  ASSERT_EQ(palettes.size(), 19u);
  for (std::size_t i = 0; i < 6; ++i)
    globals.SetTheme(i, "theme " + std::to_string(i), 29750 + static_cast<int>(i), &palettes[i]);
  EXPECT_EQ(globals.FindPaintManager(29755), &palettes[5]);
  EXPECT_EQ(globals.GetTheme(2).name, "theme 2");
  EXPECT_EQ(globals.GetTheme(2).id, 29752);

  globals.SetTheme(3, "again", 29753, &palettes[3]);
  EXPECT_EQ(globals.GetTheme(4).paintManager, nullptr);
  EXPECT_EQ(globals.GetTheme(4).name, "");
  EXPECT_EQ(globals.FindPaintManager(29755), &fallback);  // behind the end now
  EXPECT_EQ(globals.FindPaintManager(1), &fallback);
  EXPECT_EQ(globals.GetTheme(CAppGlobals::kMaxThemes).paintManager, nullptr);

  const CThemePalette* studio = FindThemePalette("CExtPaintManagerStudio2010");
  ASSERT_NE(studio, nullptr);
  EXPECT_EQ(studio->Colour(1032), studio->paneBack);
  EXPECT_EQ(studio->Colour(1001), studio->hotFill);
  EXPECT_EQ(studio->Colour(999), 0u);
  EXPECT_EQ(FindThemePalette("nothing"), nullptr);
}

// The child side of the own-folder tests: names its pid and its own temporary folder, writes a
// page there (recorded, as a window's pages are) and ends as `how` says.
[[noreturn]] void WriteOwnFolderPageThenEnd(const std::string& how, const char* list) {
  if (how == "sigterm") InstallTempFileCleanupOnSignals();
  const std::string own = GetProcessTempFolder();
  if (own.empty()) std::_Exit(94);
  const std::string page = own + "page.htm";
  WriteFile(page, "<p>");
  GetAppGlobals().AddTempFile(page);
  std::ofstream(list) << ::getpid() << "\n" << own << "\n";
  if (how == "sigterm") ::kill(::getpid(), SIGTERM);
  if (how == "exit") std::exit(0);
  if (how == "throw") std::thread([] { throw std::runtime_error("unexpected"); }).join();
  std::_Exit(92);
}

// The child side of the exit tests: runs only when the parent test starts it (CTest does not
// list it; a whole run of the program passes it over).
TEST(AppGlobalsChildEntry, RecordTempFilesThenEnd) {
  const char* mode = std::getenv("TARNIX_TEMP_CHILD");
  const char* list = std::getenv("TARNIX_TEMP_CHILD_LIST");
  if (!mode || !list) GTEST_SKIP() << "started by TempFiles.GoneAfterExit";
  const std::string how = mode;
  if (how.rfind("own-", 0) == 0) WriteOwnFolderPageThenEnd(how.substr(4), list);
  if (how == "ignored-sighup") {  // started under nohup: the hang-up stays ignored
    std::signal(SIGHUP, SIG_IGN);
    InstallTempFileCleanupOnSignals();
    ::kill(::getpid(), SIGHUP);
    std::exit(0);
  }
  const std::map<std::string, int> signals = {
      {"sigterm", SIGTERM}, {"sigint", SIGINT}, {"sighup", SIGHUP}, {"sigquit", SIGQUIT}};
  const bool bySignal = signals.count(how) > 0;
  if (bySignal) InstallTempFileCleanupOnSignals();
  std::ofstream out(list);
  for (int i = 0; i < 3; ++i) {
    std::string path;
    if (!MakeTempFilePath(path, "tmp", true)) std::_Exit(90);
    out << path << "\n";
  }
  // A file the program did not record for deletion stays.
  std::string kept;
  if (bySignal && !MakeTempFilePath(kept, "tmp", false)) std::_Exit(91);
  if (bySignal) out << "keep:" << kept << "\n";
  // A recorded path longer than the signal table's slots goes as well.
  if (bySignal) {
    const std::filesystem::path deep =
        std::filesystem::path(list).parent_path() / std::string(200, 'd') / std::string(200, 'e');
    std::filesystem::create_directories(deep);
    const std::string longPath = (deep / (std::string(150, 'f') + ".tmp")).string();
    std::ofstream(longPath) << "x";
    GetAppGlobals().AddTempFile(longPath);
    out << "long:" << longPath << "\n";
    // A file being written (a new file beside its target) is held while it exists.
    const std::string held = (std::filesystem::path(list).parent_path() / ".target.edi.tarnix1.ABCDEF").string();
    std::ofstream(held) << "x";
    if (HoldForSignals(held) < 0) std::_Exit(93);
    out << "held:" << held << "\n";
  }
  out.close();
  if (how == "exit") std::exit(0);
  if (bySignal) {
    const rlimit noCore{0, 0};  // SIGQUIT's default action dumps core
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::kill(::getpid(), signals.at(how));
    std::_Exit(92);  // the signal did not end the program
  }
  // An exception that nothing catches ends the program through std::terminate.
  std::thread([] { throw std::runtime_error("unexpected"); }).join();
}

std::vector<std::string> RunChild(const std::string& mode, const ScratchDir& dir, int& status) {
  std::string list = dir / ("list-" + mode);
  ::setenv("TARNIX_TEMP_CHILD", mode.c_str(), 1);
  ::setenv("TARNIX_TEMP_CHILD_LIST", list.c_str(), 1);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=AppGlobalsChildEntry.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ);
  ::unsetenv("TARNIX_TEMP_CHILD");
  ::unsetenv("TARNIX_TEMP_CHILD_LIST");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  std::vector<std::string> paths;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) paths.push_back(line);
  return paths;
}

// A program started with SIGHUP ignored (nohup) keeps ignoring it: a closed terminal does not
// end its job.
TEST(TempFiles, AnIgnoredHangUpStaysIgnored) {
  PrivateTempEnv env;
  int status = 0;
  RunChild("ignored-sighup", env.Dir(), status);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TempFiles, GoneAfterExitAlsoAfterAnUncaughtException) {
  PrivateTempEnv env;
  struct Case {
    const char* mode;
    bool aborted;
  };
  for (const Case& c : {Case{"exit", false}, Case{"throw", true}}) {
    SCOPED_TRACE(c.mode);
    int status = 0;
    auto paths = RunChild(c.mode, env.Dir(), status);
    ASSERT_EQ(paths.size(), 3u);
    if (c.aborted) {
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (const auto& p : paths) {
      EXPECT_EQ(p.rfind(env.Folder(), 0), 0u) << p;
      EXPECT_FALSE(Exists(p)) << p;
    }
  }
}

// SIGTERM, SIGINT, SIGHUP (a closed terminal) and SIGQUIT delete the recorded files and still end
// the program by that signal.
TEST(TempFiles, GoneAfterSigtermSigintSighupAndSigquit) {
  PrivateTempEnv env;
  const struct {
    const char* mode;
    int signal;
  } cases[] = {{"sigterm", SIGTERM}, {"sigint", SIGINT}, {"sighup", SIGHUP}, {"sigquit", SIGQUIT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    int status = 0;
    auto paths = RunChild(c.mode, env.Dir(), status);
    ASSERT_EQ(paths.size(), 6u);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    for (const auto& p : paths) {
      if (p.rfind("long:", 0) == 0) {
        const std::string path = p.substr(5);
        EXPECT_GE(path.size(), 550u);
        EXPECT_FALSE(Exists(path)) << path;
      } else if (p.rfind("held:", 0) == 0) {
        EXPECT_FALSE(Exists(p.substr(5))) << p;
      } else if (p.rfind("keep:", 0) == 0) {
        EXPECT_TRUE(Exists(p.substr(5))) << p;
        ::unlink(p.substr(5).c_str());
      } else {
        EXPECT_EQ(p.rfind(env.Folder(), 0), 0u) << p;
        EXPECT_FALSE(Exists(p)) << p;
      }
    }
  }
}

// At start the files a killed run left are purged when they are older than the purge rule's
// age and named as the program names them; young files (a running instance's) and other
// files stay.
TEST(TempFiles, StaleFilesOfAKilledRunArePurged) {
  ScratchDir dir;
  const std::time_t now = 2000000000;
  const struct {
    const char* name;
    std::time_t age;
    bool purged;
  } cases[] = {
      {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.htm", CAppGlobals::kPurgeMinAge + 10, true},
      {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1.edi", CAppGlobals::kPurgeMinAge, true},
      {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F2.htm", CAppGlobals::kPurgeMinAge - 1, false},
      {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f3.htm", CAppGlobals::kPurgeMinAge + 10, false},
      {"notes.htm", CAppGlobals::kPurgeMinAge + 10, false},
      {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F4", CAppGlobals::kPurgeMinAge + 10, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    WriteFile(path, "x");
    const struct timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // The pages of a process that has ended go at once; a running one's stay.
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  char endedName[64], ownName[64];
  std::snprintf(endedName, sizeof endedName, "tarnix-file6a5b4c3d-%x.html", static_cast<unsigned>(ended));
  std::snprintf(ownName, sizeof ownName, "tarnix-file6a5b4c3d-%x.html", static_cast<unsigned>(::getpid()));
  WriteFile(dir / endedName, "x");
  WriteFile(dir / ownName, "x");
  EXPECT_EQ(PurgeStaleTempFiles(now, dir / ""), 3);
  EXPECT_FALSE(Exists(dir / endedName));
  EXPECT_TRUE(Exists(dir / ownName));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Exists(dir / c.name), !c.purged);
  }
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Each process has a folder of its own for its pages, private to the user, the same for all
// of the process's calls, named for the process.
TEST(TempFiles, EachProcessHasItsOwnPrivateFolder) {
  PrivateTempEnv env;
  const std::string own = GetProcessTempFolder();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(GetProcessTempFolder(), own);
  EXPECT_EQ(own.rfind(env.Folder(), 0), 0u) << own;
  EXPECT_EQ(own.back(), '/');
  EXPECT_EQ(ModeOf(own), 0700u);
  const std::string name = own.substr(env.Folder().size());
  EXPECT_EQ(name.rfind("run-" + std::to_string(::getpid()) + "-", 0), 0u) << name;

  // Another process's folder is another.
  int status = 0;
  const auto lines = RunChild("own-exit", env.Dir(), status);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1], own);
  EXPECT_EQ(lines[1].rfind(env.Folder() + "run-" + lines[0] + "-", 0), 0u) << lines[1];

  // Gone from under the process (a cleaner of the temporary folder): a new one is made.
  std::filesystem::remove_all(own);
  const std::string again = GetProcessTempFolder();
  EXPECT_NE(again, "");
  EXPECT_TRUE(Exists(again));
  EXPECT_EQ(ModeOf(again), 0700u);
}

// The folder goes with its pages when the process ends: by exit, by an uncaught exception,
// by SIGTERM.
TEST(TempFiles, OwnFolderGoesWhenTheProcessEnds) {
  PrivateTempEnv env;
  const struct {
    const char* mode;
    bool exited;
  } cases[] = {{"own-exit", true}, {"own-throw", false}, {"own-sigterm", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    int status = 0;
    const auto lines = RunChild(c.mode, env.Dir(), status);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(WIFEXITED(status), c.exited) << status;
    if (c.exited) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(lines[1].rfind(env.Folder(), 0), 0u) << lines[1];
    EXPECT_FALSE(Exists(lines[1] + "page.htm"));
    EXPECT_FALSE(Exists(lines[1])) << lines[1];
  }
}

// A killed run's folder is purged once its process has ended; a running process's stays, and
// so does a folder of another name.
TEST(TempFiles, FolderOfAKilledRunIsPurged) {
  ScratchDir dir;
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string endedFolder = dir / ("run-" + std::to_string(ended) + "-AbC123");
  const std::string ownFolder = dir / ("run-" + std::to_string(::getpid()) + "-AbC123");
  const std::string otherFolder = dir / ("run-" + std::to_string(ended) + "-long-name");
  for (const std::string& folder : {endedFolder, ownFolder, otherFolder}) {
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/page.htm", "x");
  }
  EXPECT_EQ(PurgeStaleTempFiles(std::time(nullptr), dir / ""), 1);
  EXPECT_FALSE(Exists(endedFolder));
  EXPECT_TRUE(Exists(ownFolder + "/page.htm"));
  EXPECT_TRUE(Exists(otherFolder + "/page.htm"));
}

}  // namespace
// A job may hold many more files than the first table of the signal cleanup takes (a split keeps
// thousands pending): SIGTERM removes every one; given back, their slots are taken again.
TEST(TempFiles, EveryHeldFileGoesOnSigtermHoweverMany) {
  ScratchDir dir;
  constexpr int kHeld = 5000;
  const pid_t child = ::fork();
  if (child == 0) {
    InstallTempFileCleanupOnSignals();
    std::vector<int> slots;
    for (int i = 0; i < kHeld; ++i) {
      const std::string path = dir / (".piece" + std::to_string(i) + ".edi.tarnix1.AbCdEf");
      std::ofstream(path) << "x";
      const int slot = HoldForSignals(path);
      if (slot < 0) std::_Exit(4);
      slots.push_back(slot);
    }
    // Slots given back are used again, not beyond the end of the tables.
    for (int i = 0; i < 100; ++i) ReleaseForSignals(slots[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 100; ++i) {
      const std::string path = dir / (".piece" + std::to_string(i) + ".edi.tarnix1.AbCdEf");
      const int slot = HoldForSignals(path);
      if (slot < 0 || slot >= kHeld) std::_Exit(5);
    }
    std::ofstream(dir / "ready") << "1";
    for (;;) ::pause();
  }
  ASSERT_GT(child, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!std::filesystem::exists(dir / "ready") && std::chrono::steady_clock::now() < until &&
         ::waitpid(child, &status, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(dir / "ready")) << "the child ended with " << status;
  ::kill(child, SIGTERM);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    if (e.path().filename().string().rfind(".piece", 0) == 0) ++left;
  EXPECT_EQ(left, 0);
}

}  // namespace tarn
