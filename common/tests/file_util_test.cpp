#include "common/file_util.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/ini_file.h"
#include "common/registry.h"
#include "common/tests/registry_fixture.h"

namespace {

namespace fs = std::filesystem;
using tarn::test::ScratchDir;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A writer that replaces a file; each must ignore whatever is planted beside the target.
struct Writer {
  const char* name;
  std::function<bool(const std::string& target)> write;
  const char* expected;  // what the target holds afterwards
};

class ReplaceTest : public RegistryTest {};

TEST_F(ReplaceTest, WritersNeverFollowAPlantedTemporaryName) {
  const Writer writers[] = {
      {"WriteFileReplacing", [](const std::string& t) { return tarn::WriteFileReplacing(t, "new bytes"); },
       "new bytes"},
      {"CIniFile::Save",
       [](const std::string& t) {
         tarn::CIniFile ini;
         ini.SetString("Section", "Key", "1");
         return ini.Save(t);
       },
       nullptr},
  };
  for (const auto& w : writers) {
    ScratchDir dir;
    const std::string target = dir / "out.dat";
    const std::string victim = dir / "victim";
    Write(victim, "precious");
    Write(target, "old");
    // The names a careless writer would choose.
    fs::create_symlink(victim, target + ".tmp");
    fs::create_symlink(victim, dir / ".out.dat.tmp");
    ASSERT_TRUE(w.write(target)) << w.name;
    EXPECT_EQ(Read(victim), "precious") << w.name;
    if (w.expected) {
      EXPECT_EQ(Read(target), w.expected) << w.name;
    }
    EXPECT_NE(Read(target), "old") << w.name;
    EXPECT_TRUE(fs::is_symlink(target + ".tmp")) << w.name;
    // Nothing but the target, the victim and the planted links is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 4) << w.name;
  }
}

TEST_F(ReplaceTest, SettingsHiveIgnoresAPlantedTemporaryName) {
  const std::string victim = dir_ + "/victim";
  Write(victim, "precious");
  fs::create_symlink(victim, UserFile() + ".tmp");
  ASSERT_TRUE(tarn::WriteProfileString("Section", "Entry", "value"));
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_NE(Read(UserFile()).find("value"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ReplaceTest, FailedReplacementKeepsTheTargetAndLeavesNoFile) {
  ScratchDir dir;
  const std::string target = dir / "keep.dat";
  Write(target, "old");
  ::chmod(target.c_str(), 0640);
  const tarn::FileReplaceCalls real = tarn::GetFileReplaceCalls();
  tarn::GetFileReplaceCalls().fsync = [](int) {
    errno = EIO;
    return -1;
  };
  const int err = tarn::ReplaceFileContents(target, "new", tarn::ReplacementMode(target));
  tarn::GetFileReplaceCalls() = real;
  EXPECT_EQ(err, EIO);
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  // A successful replacement keeps the file's permission bits.
  ASSERT_EQ(tarn::ReplaceFileContents(target, "new", tarn::ReplacementMode(target)), 0);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Read(target), "new");
}

// Contents made while they are written: every piece lands in order; a producer that gives up or a
// write that fails leaves the target as it was, no temporary file, and stops the producer.
TEST_F(ReplaceTest, ContentsMadeWhileWrittenReplaceOnlyWhenComplete) {
  struct Case {
    const char* name;
    bool giveUpAfterTwo;
    bool failSecondWrite;
    int expectedErr;
    int expectedPieces;  // pieces the producer got to hand over
  };
  const Case cases[] = {
      {"complete", false, false, 0, 5},
      {"producer gives up", true, false, EIO, 2},
      {"second write fails", false, true, ENOSPC, 2},
  };
  static int writes = 0;
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string target = dir / "out.xml";
    Write(target, "old");
    const tarn::FileReplaceCalls real = tarn::GetFileReplaceCalls();
    writes = 0;
    if (c.failSecondWrite) {
      tarn::GetFileReplaceCalls().write = [](int fd, const void* buf, size_t n) -> ssize_t {
        if (++writes == 2) {
          errno = ENOSPC;
          return -1;
        }
        return ::write(fd, buf, n);
      };
    }
    int handed = 0;
    const int err = tarn::ReplaceFileContentsWith(
        target,
        [&](const tarn::FilePieceWriter& write) {
          for (int i = 0; i < 5; ++i) {
            if (c.giveUpAfterTwo && i == 2) return false;
            ++handed;
            if (!write("piece" + std::to_string(i) + ";")) return false;
          }
          return true;
        },
        tarn::ReplacementMode(target));
    tarn::GetFileReplaceCalls() = real;
    EXPECT_EQ(err, c.expectedErr) << c.name;
    EXPECT_EQ(handed, c.expectedPieces) << c.name;
    EXPECT_EQ(Read(target), c.expectedErr == 0 ? "piece0;piece1;piece2;piece3;piece4;" : "old") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << c.name;
  }
}

TEST_F(ReplaceTest, BatchReplacesItsFilesOnlyAtCommit) {
  ScratchDir dir;
  const std::string a = dir / "a.dat", b = dir / "b.dat";
  Write(a, "old a");
  const std::string victim = dir / "victim";
  Write(victim, "precious");
  fs::create_symlink(victim, dir / "link.dat");
  {
    tarn::CFileReplaceBatch batch;
    ASSERT_EQ(batch.Add(a, "new a", 0644), 0);
    ASSERT_EQ(batch.Add(b, "new b", 0600), 0);
    ASSERT_EQ(batch.Add(dir / "link.dat", "replaces the link", 0644), 0);
    EXPECT_EQ(batch.PendingFiles(), 3u);
    EXPECT_EQ(batch.PendingBytes(), 27u);
    EXPECT_EQ(Read(a), "old a") << "nothing is replaced before the commit";
    EXPECT_FALSE(fs::exists(b));
    ASSERT_EQ(batch.Commit(), 0);
    EXPECT_EQ(batch.PendingFiles(), 0u);
  }
  EXPECT_EQ(Read(a), "new a");
  EXPECT_EQ(Read(b), "new b");
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(dir / "link.dat"));
  struct stat st {};
  ASSERT_EQ(::stat(b.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 4);

  // Not committed: the temporary files go with the batch, the targets stay.
  {
    tarn::CFileReplaceBatch batch;
    ASSERT_EQ(batch.Add(a, "lost", 0644), 0);
  }
  EXPECT_EQ(Read(a), "new a");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 4);
  // A folder that does not exist fails at once.
  tarn::CFileReplaceBatch batch;
  EXPECT_EQ(batch.Add(dir / "missing/c.dat", "c", 0644), ENOENT);
  EXPECT_EQ(batch.PendingFiles(), 0u);
}

TEST_F(ReplaceTest, BatchWhoseRenameFailsNamesTheFileAndLeavesNothingPending) {
  ScratchDir dir;
  const std::string a = dir / "a.dat";
  Write(a, "old a");
  tarn::CFileReplaceBatch batch;
  ASSERT_EQ(batch.Add(a, "new a", 0644), 0);
  ASSERT_EQ(batch.Add(dir / "b.dat", "new b", 0644), 0);
  const tarn::FileReplaceCalls real = tarn::GetFileReplaceCalls();
  tarn::GetFileReplaceCalls().rename = [](const char*, const char*) {
    errno = EIO;
    return -1;
  };
  std::string failed;
  const int err = batch.Commit(&failed);
  tarn::GetFileReplaceCalls() = real;
  EXPECT_EQ(err, EIO);
  EXPECT_EQ(failed, a);
  EXPECT_EQ(batch.PendingFiles(), 0u);
  EXPECT_EQ(Read(a), "old a");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// What a save must write into instead of replacing: devices and pipes, also through a link.
TEST_F(ReplaceTest, DevicesAndPipesAreWrittenInPlace) {
  ScratchDir dir;
  const std::string file = dir / "file.edi";
  const std::string fifo = dir / "pipe";
  const std::string link = dir / "link-to-pipe";
  Write(file, "x");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  const struct {
    std::string path;
    bool inPlace;
  } cases[] = {
      {"/dev/null", true}, {fifo, true}, {link, true}, {file, false}, {dir.Path(), false}, {dir / "missing", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tarn::IsWrittenInPlace(c.path), c.inPlace) << c.path;
}

// A pipe given as the target gets the bytes and stays a pipe; nothing is left beside it.
TEST_F(ReplaceTest, APipeTargetGetsTheBytesAndStaysAPipe) {
  ScratchDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Open for reading first (without waiting for a writer), so the writer's open does not block.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(tarn::WriteFileReplacing(fifo, "ISA*00~"));
  char buffer[64] = {};
  const ssize_t n = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "ISA*00~");
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// A run killed while it wrote a file leaves its new file beside the target; the next
// replacement of that target removes it once its process has ended (a live one's stays).
TEST_F(ReplaceTest, NewFilesOfAKilledRunAreRemovedByTheNextReplacement) {
  ScratchDir dir;
  const std::string target = dir / "export.xml";
  Write(target, "old");
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string stale = dir / (".export.xml.tarnix" + std::to_string(ended) + ".Ab12Cd");
  const std::string live = dir / (".export.xml.tarnix" + std::to_string(::getppid()) + ".Ef34Gh");
  const std::string other = dir / ".other.xml.tarnix1.Ij56Kl";
  for (const std::string& path : {stale, live, other}) Write(path, std::string(1000, 'x'));
  ASSERT_TRUE(tarn::WriteFileReplacing(target, "new"));
  EXPECT_EQ(Read(target), "new");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live)) << "a running process's new file stays";
  EXPECT_TRUE(fs::exists(other)) << "another target's stays";
}

}  // namespace

namespace {

// The path of the shared object that holds `symbol`.
std::string SharedObjectOf(const void* symbol) {
  Dl_info info{};
  return ::dladdr(symbol, &info) != 0 && info.dli_fname ? info.dli_fname : "";
}

}  // namespace

// A shared library cut short would be mapped with pages the file lacks, and touching them ends
// the program with SIGBUS: such a file is named before it is loaded, as is one that is no
// library at all. The whole file passes.
TEST(ModuleCheck, ACutLibraryIsNamedBeforeItIsLoaded) {
  ScratchDir dir;
  const std::string library = SharedObjectOf(reinterpret_cast<const void*>(&::pread));
  ASSERT_FALSE(library.empty());
  std::ifstream in(library, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 4096u);
  const struct {
    const char* name;
    std::string bytes;
    std::string why;  // the start of the answer; empty: none
  } cases[] = {
      {"whole", whole, ""},
      {"cut after its header", whole.substr(0, 64), "cut short"},
      {"cut in half", whole.substr(0, whole.size() / 2), "cut short"},
      {"cut by one byte", whole.substr(0, whole.size() - 1), "cut short"},
      {"text", "not a library\n", "not an ELF file"},
      {"empty", "", "not an ELF file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "module.so";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    const std::string why = tarn::WhyModuleIsNotWhole(path);
    if (c.why.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
  }
  EXPECT_EQ(tarn::WhyModuleIsNotWhole(dir / "missing.so"), std::strerror(ENOENT));
}
