// The start shared by tarnix and tarnix-window: where the programs beside the running one are,
// and what an interactive start of tarnix does when the window program cannot be started.
#include "app/program_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/tests/scratch.h"

namespace tarn {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ProgramStart, ProgramsBesideTheRunningOne) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(RunningProgramPath("ignored"), self.string());
  EXPECT_EQ(ProgramBesideSelf(kWindowProgramName), (self.parent_path() / "tarnix-window").string());
  EXPECT_EQ(ProgramBesideSelf("htmlprint"), (self.parent_path() / "htmlprint").string());
}

// The start is made in a child process, whose standard error goes to a file: a window program
// that is not there makes the start fail with exit code 1 and say which program and why.
TEST(ProgramStart, AMissingWindowProgramFailsTheStartWithAMessage) {
  test::ScratchDir dir("program-start");
  const std::string missing = dir / "tarnix-window";
  const std::string errors = dir / "errors.txt";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(100);
    char program[] = "tarnix";
    char file[] = "order.edi";
    char* argv[] = {program, file, nullptr};
    ::_exit(ExecWindowProgram(missing, argv));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAll(errors),
            "tarnix: cannot start the window program '" + missing + "': No such file or directory\n");
}

// A window program that is there replaces the process: what it prints and its exit code are
// the start's (a script stands in for it, echoing its arguments).
TEST(ProgramStart, TheWindowProgramGetsTheSameArguments) {
  test::ScratchDir dir("program-start");
  const std::string window = dir / "tarnix-window";
  {
    std::ofstream script(window);
    script << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" << (dir / "args.txt") << "\"\nexit 7\n";
  }
  std::filesystem::permissions(window, std::filesystem::perms::owner_all);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char program[] = "tarnix";
    char file[] = "my order.edi";
    char option[] = "/DOC:-";
    char* argv[] = {program, file, option, nullptr};
    ::_exit(ExecWindowProgram(window, argv));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(ReadAll(dir / "args.txt"), window + "|my order.edi|/DOC:-|");
}

}  // namespace
}  // namespace tarn

// The first file named opens last and so ends active, with the selection path of /DOC.
TEST(CommandLineOpenOrder, FirstFileNamedOpensLast) {
  using V = std::vector<std::string>;
  EXPECT_EQ(tarn::CommandLineOpenOrder({}, true), V{});
  EXPECT_EQ(tarn::CommandLineOpenOrder({"a.edi", "b.edi", "c.edi"}, false), V{"a.edi"});
  EXPECT_EQ(tarn::CommandLineOpenOrder({"a.edi", "b.edi", "c.edi"}, true), (V{"b.edi", "c.edi", "a.edi"}));
  EXPECT_EQ(tarn::CommandLineOpenOrder({"a.edi"}, true), V{"a.edi"});
}
