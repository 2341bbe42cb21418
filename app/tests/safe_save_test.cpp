#include "app/safe_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/tests/doc_test_util.h"
#include "common/scoped_override.h"

namespace tarn {
namespace {

using testing::CountEntries;
using testing::ReadFileBytes;
using testing::ScratchDir;
using testing::WriteFileBytes;

TEST(SafeSave, ReplacesTheFileAndKeepsItsMode) {
  ScratchDir dir;
  const std::string path = dir.File("order.edi");
  WriteFileBytes(path, "old bytes");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(SaveFileSafely(path, "new bytes", error)) << error;
  EXPECT_EQ(ReadFileBytes(path), "new bytes");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(CountEntries(dir.path()), 1u);  // no temporary file left
}

TEST(SafeSave, CreatesANewFileAndWritesThroughALink) {
  ScratchDir dir;
  const std::string real = dir.File("real.edi");
  const std::string link = dir.File("link.edi");
  WriteFileBytes(real, "old");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(SaveFileSafely(link, "through", error)) << error;
  EXPECT_EQ(ReadFileBytes(real), "through");
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ASSERT_TRUE(SaveFileSafely(dir.File("fresh.edi"), std::string("a\0b", 3), error)) << error;
  EXPECT_EQ(ReadFileBytes(dir.File("fresh.edi")), std::string("a\0b", 3));
}

// Each system call of the save fails in turn: the original stays, no temporary file is left
// and the error names the file.
TEST(SafeSave, AFailingStepKeepsTheOriginal) {
  struct Case {
    const char* name;
    SafeSaveCalls calls;
  };
  const SafeSaveCalls real = GetSafeSaveCalls();
  const Case cases[] = {
      {"write fails", {[](int, const void*, size_t) -> ssize_t { errno = ENOSPC; return -1; }, real.fsync, real.rename}},
      {"write stalls", {[](int, const void*, size_t) -> ssize_t { return 0; }, real.fsync, real.rename}},
      {"fsync fails", {real.write, [](int) { errno = EIO; return -1; }, real.rename}},
      {"rename fails", {real.write, real.fsync, [](const char*, const char*) { errno = EXDEV; return -1; }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.File("keep.edi");
    WriteFileBytes(path, "original");
    std::string error;
    bool saved = false;
    {
      ScopedOverride calls(GetSafeSaveCalls(), c.calls);
      saved = SaveFileSafely(path, "replacement", error);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error.find("Could not save '" + path + "': "), 0u) << error;
    EXPECT_EQ(ReadFileBytes(path), "original");
    EXPECT_EQ(CountEntries(dir.path()), 1u);
  }
}

TEST(SafeSave, MissingFolderFails) {
  std::string error;
  EXPECT_FALSE(SaveFileSafely("/nonexistent-folder-of-tarnix/a.edi", "x", error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(SaveFileSafely("", "x", error));
}

// Runs the save as an unprivileged user (root writes into any folder), in a child process.
bool SaveAsUnprivileged(const std::string& path, const std::string& bytes) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    std::string error;
    ::_exit(SaveFileSafely(path, bytes, error) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SafeSave, ReadOnlyFolderFailsWithTheOriginalIntact) {
  ScratchDir dir;
  const std::string path = dir.File("order.edi");
  WriteFileBytes(path, "original");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  EXPECT_FALSE(SaveAsUnprivileged(path, "replacement"));
  EXPECT_EQ(ReadFileBytes(path), "original");
  EXPECT_EQ(CountEntries(dir.path()), 1u);
  // The same user may save once the folder is writable again: the failure was the folder's.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  EXPECT_TRUE(SaveAsUnprivileged(path, "replacement"));
  EXPECT_EQ(ReadFileBytes(path), "replacement");
}

}  // namespace
}  // namespace tarn
