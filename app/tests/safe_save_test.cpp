#include "document/safe_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/tests/doc_test_util.h"
#include "common/file_util.h"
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

// In a sticky folder others may write to (as /tmp), a link another user planted is not followed:
// the save fails and the file it names keeps its bytes. The user's own link, and one of the
// folder's owner, are followed as ever. (The link of another user needs root to make.)
TEST(SafeSave, ALinkPlantedByAnotherUserInAStickyFolderIsRefused) {
  ScratchDir dir;
  const std::string victim = dir.File("victim.edi");
  WriteFileBytes(victim, "precious");
  const std::string shared = dir.File("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string planted = shared + "/out.edi";
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0) << "making another user's link needs root";
  std::string error;
  EXPECT_FALSE(SaveFileSafely(planted, "overwritten", error));
  EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;
  EXPECT_FALSE(WriteFileReplacing(planted, "overwritten"));
  EXPECT_EQ(ReadFileBytes(victim), "precious");
  // A link to that link, of this user's, does not get past it.
  const std::string mine = dir.File("mine.edi");
  ASSERT_EQ(::symlink(planted.c_str(), mine.c_str()), 0);
  EXPECT_FALSE(SaveFileSafely(mine, "overwritten", error));
  EXPECT_EQ(ReadFileBytes(victim), "precious");

  // The user's own link in the same folder is followed.
  const std::string own = shared + "/own.edi";
  ASSERT_EQ(::symlink(victim.c_str(), own.c_str()), 0);
  ASSERT_TRUE(SaveFileSafely(own, "through", error)) << error;
  EXPECT_EQ(ReadFileBytes(victim), "through");
  // So is the other user's link in a folder that is not sticky.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  ASSERT_TRUE(SaveFileSafely(planted, "again", error)) << error;
  EXPECT_EQ(ReadFileBytes(victim), "again");
}

// A checked save asks its check before each piece with how far it is: run to its end it writes
// the bytes as they are; stopped half-way it leaves the original and no temporary file.
TEST(SafeSave, ACheckedSaveStoppedHalfWayKeepsTheOriginal) {
  ScratchDir dir;
  const std::string path = dir.File("order.edi");
  WriteFileBytes(path, "old bytes");
  std::string bytes(3 * (1u << 20) + 17, 'x');
  bytes[1u << 20] = 'y';
  std::vector<double> seen;
  std::string error;
  ASSERT_TRUE(SaveFileSafelyChecked(path, bytes, [&seen](double done) {
    seen.push_back(done);
    return true;
  }, error)) << error;
  EXPECT_EQ(ReadFileBytes(path), bytes);
  ASSERT_EQ(seen.size(), 5u);  // four pieces and the end
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.front(), 0.0);
  EXPECT_EQ(seen.back(), 1.0);

  for (int stopAt : {0, 2, 4}) {  // before the first piece, half-way, after the last one
    SCOPED_TRACE(stopAt);
    WriteFileBytes(path, "old bytes");
    int asked = 0;
    EXPECT_FALSE(SaveFileSafelyChecked(path, bytes, [&](double) { return asked++ < stopAt; }, error));
    EXPECT_EQ(ReadFileBytes(path), "old bytes");
    EXPECT_EQ(CountEntries(dir.path()), 1u);
  }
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

// An export to a pipe or device (/dev/null, a named pipe a reader waits on) is written into it;
// a rename would put a plain file where the pipe or device was.
TEST(SafeSave, APipeTargetIsWrittenToNotReplaced) {
  ScratchDir dir;
  const std::string fifo = dir.File("export.pipe");
  const std::string link = dir.File("export.xml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  for (const std::string& target : {fifo, link}) {
    SCOPED_TRACE(target);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // so the save's open does not wait
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_TRUE(SaveFileSafelyWith(
        target, [](const FilePieceWriter& write) { return write("<a>") && write("</a>"); }, error))
        << error;
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "<a></a>");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(CountEntries(dir.path()), 2u);
  }
}

// A producer that gives up fails the save into a pipe too.
TEST(SafeSave, AProducerGivingUpFailsThePipeSave) {
  ScratchDir dir;
  const std::string fifo = dir.File("export.pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_FALSE(SaveFileSafelyWith(fifo, [](const FilePieceWriter& write) { return write("<a>") && false; }, error));
  EXPECT_EQ(error.find("Could not save '" + fifo + "': "), 0u) << error;
  ::close(reader);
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
