// The control-number store: numbers per partner in controls.ini, drawn, stored and rolled
// back; two processes never draw the same number; a killed writer never loses the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/registry_store.h"
#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_clock.h"
#include "engine/edi_database.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"

namespace {

constexpr char kQuenbyKey[] = "SOFTWARE\\Halvern\\Quenby\\Directories";

// A registry of its own whose server program folder holds an empty zevuzoz/controls.ini, so
// that the store works on a file of this test only.
class ControlStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // tmpfs when there is one: every drawing flushes the file to disk.
    const std::string base = std::filesystem::is_directory("/dev/shm")
                                 ? std::string("/dev/shm")
                                 : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/tarnctl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    registry_.emplace("TARNIX_REGISTRY_DIR", dir_ + "/registry");
    std::filesystem::create_directories(dir_ + "/registry");
    std::filesystem::create_directories(dir_ + "/server/zevuzoz");
    path_ = dir_ + "/server/zevuzoz/controls.ini";
    std::ofstream(path_, std::ios::binary).flush();
    SetProgramDirectory(dir_ + "/server");
    partner_.SetProperty(EDIKey::kReceiverQual, "ZZ");
    partner_.SetProperty(EDIKey::kReceiverId, "ACME");
  }
  void TearDown() override {
    EDIClock::Reset();
    registry_.reset();
    std::filesystem::remove_all(dir_);
  }

  static void SetProgramDirectory(const std::string& folder) {
    ASSERT_EQ(tarn::reg::PutValue(tarn::reg::HKEY_LOCAL_MACHINE, kQuenbyKey, "ProgramDirectory",
                                  tarn::reg::REG_SZ, folder.c_str(),
                                  static_cast<std::uint32_t>(folder.size() + 1)),
              0);
  }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

  std::string dir_;
  std::string path_;
  std::optional<tarn::test::ScopedEnv> registry_;
  CEDIEnv partner_;
};

TEST_F(ControlStoreTest, NewPartnerStartsAtOneInEachForm) {
  CEDIDatabase store;
  EXPECT_EQ(store.GetStorePath(), path_);
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000001");
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000002");
  EXPECT_STREQ(store.GetNextGroupControl(&partner_, nullptr), "1");
  EXPECT_STREQ(store.GetNextTransactionControl(&partner_, nullptr), "00001");
  EXPECT_STREQ(store.GetNextTransactionControl(&partner_, nullptr), "00002");
  EXPECT_FALSE(store.LastWriteFailed());
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000000002\nGROUP=1\nTXN=00002\n");

  // Another partner has numbers of its own; a partner without qualifier or id gets a section
  // with the missing parts empty around the underscore.
  CEDIEnv other;
  other.SetProperty(EDIKey::kReceiverQual, "01");
  other.SetProperty(EDIKey::kReceiverId, "BETA");
  EXPECT_STREQ(store.GetNextEnvelopeControl(&other), "000000001");
  CEDIEnv nobody;
  nobody.SetProperty(EDIKey::kReceiverQual, "");
  nobody.SetProperty(EDIKey::kReceiverId, "");
  EXPECT_STREQ(store.GetNextGroupControl(&nobody, nullptr), "1");
  tarn::CIniFile file;
  ASSERT_TRUE(file.Load(path_));
  EXPECT_EQ(file.GetString("01_BETA", "ENVELOPE", ""), "000000001");
  EXPECT_EQ(file.GetString("_", "GROUP", ""), "1");
}

TEST_F(ControlStoreTest, RollBackGivesTheNumbersBack) {
  CEDIDatabase store;
  for (int i = 0; i < 3; ++i) store.GetNextEnvelopeControl(&partner_);
  store.GetNextTransactionControl(&partner_, nullptr);
  store.RollBack(&partner_);
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000003");
  // Every key rolls back in the nine-digit form; read back it is the same number.
  tarn::CIniFile file;
  ASSERT_TRUE(file.Load(path_));
  EXPECT_EQ(file.GetString("ZZ_ACME", "TXN", ""), "000000000");
  EXPECT_FALSE(file.HasKey("ZZ_ACME", "GROUP"));  // a missing key stays missing
  EXPECT_STREQ(store.GetNextTransactionControl(&partner_, nullptr), "00001");

  // A key at 0 stays at 0.
  Write("[ZZ_ACME]\nENVELOPE=0\nGROUP=2\n");
  store.RollBack(&partner_);
  ASSERT_TRUE(file.Load(path_));
  EXPECT_EQ(file.GetString("ZZ_ACME", "ENVELOPE", ""), "0");
  EXPECT_EQ(file.GetString("ZZ_ACME", "GROUP", ""), "000000001");
}

TEST_F(ControlStoreTest, ExistingFileIsReadWithoutRegardToCaseAndLeadingZeros) {
  Write("; numbers of the partners\n[zz_acme]\nenvelope=41\ngroup = 0009\n");
  CEDIDatabase store;
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000042");
  EXPECT_STREQ(store.GetNextGroupControl(&partner_, nullptr), "10");
  EXPECT_EQ(Read(), "; numbers of the partners\n[zz_acme]\nENVELOPE=000000042\nGROUP=10\n");
}

// An editor's byte-order mark before the partner's section: the section is found, the number
// goes on from the stored one and the mark stays where it was.
TEST_F(ControlStoreTest, ByteOrderMarkBeforeTheSectionKeepsTheNumbering) {
  Write("\xEF\xBB\xBF[ZZ_ACME]\r\nENVELOPE=000000777\r\n");
  CEDIDatabase store;
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000778");
  EXPECT_EQ(store.GetProblem(), "");
  EXPECT_EQ(Read(), "\xEF\xBB\xBF[ZZ_ACME]\r\nENVELOPE=000000778\r\n");
}

TEST_F(ControlStoreTest, SetStoresTheLeadingDigitsInTheKeysForm) {
  CEDIDatabase store;
  store.SetEnvelopeControl(&partner_, "123abc");
  store.SetGroupControl(&partner_, nullptr, "0045");
  store.SetTransactionControl(&partner_, nullptr, "7");
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000000123\nGROUP=45\nTXN=00007\n");
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000124");
  // After the last nine-digit number the interchange number starts again at 1.
  store.SetEnvelopeControl(&partner_, "999999999");
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000001");
}

// Without a controls.ini in the server program's zevuzoz folder: a controls.ini this user can
// write in the data folder the registry names (a machine-wide store), else the user's own
// folder; never the data folder the program ships or found by itself.
TEST_F(ControlStoreTest, StoreFolderWithoutTheServerStore) {
  const tarn::test::ScopedEnv xdg("XDG_DATA_HOME", dir_ + "/xdg");
  const std::string user = dir_ + "/xdg/tarnwell";
  const std::string data = dir_ + "/data";
  std::filesystem::create_directories(data);
  std::filesystem::remove(path_);
  EXPECT_EQ(CEDIDatabase::GetStoreFolder(), user) << "nothing configured";
  EXPECT_NE(CEDIDatabase::GetStoreFolder(), GetDictionaryDataPath());

  const std::string dataPath = data + "/";
  ASSERT_EQ(tarn::reg::PutValue(tarn::reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath",
                                tarn::reg::REG_SZ, dataPath.c_str(),
                                static_cast<std::uint32_t>(dataPath.size() + 1)),
            0);
  EXPECT_EQ(CEDIDatabase::GetStoreFolder(), user) << "a data folder without a store";
  std::ofstream(data + "/controls.ini").flush();
  EXPECT_EQ(CEDIDatabase().GetStorePath(), dataPath + "controls.ini") << "a machine-wide store";
  if (::geteuid() != 0) {  // root writes read-only files anyway
    std::filesystem::permissions(data + "/controls.ini", std::filesystem::perms::owner_read);
    EXPECT_EQ(CEDIDatabase::GetStoreFolder(), user) << "a machine-wide store this user cannot write";
    std::filesystem::permissions(data + "/controls.ini", std::filesystem::perms::owner_all);
  }
  std::ofstream(path_).flush();
  EXPECT_EQ(CEDIDatabase::GetStoreFolder(), dir_ + "/server/zevuzoz") << "the server program's store first";
}

// The user's folder is made with the first number drawn; nothing was written before.
TEST_F(ControlStoreTest, FirstNumberMakesTheUsersStore) {
  const tarn::test::ScopedEnv xdg("XDG_DATA_HOME", dir_ + "/xdg");
  std::filesystem::remove(path_);
  CEDIDatabase store;
  EXPECT_EQ(store.GetStorePath(), dir_ + "/xdg/tarnwell/controls.ini");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/xdg"));
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000001");
  EXPECT_FALSE(store.LastWriteFailed());
  std::ifstream in(dir_ + "/xdg/tarnwell/controls.ini", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[ZZ_ACME]\nENVELOPE=000000001\n");
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000002");
}

TEST_F(ControlStoreTest, DateAndTimeInHeaderForms) {
  struct tm when {};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 13;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  when.tm_isdst = -1;
  EDIClock::Set(mktime(&when));
  CEDIDatabase store;
  EXPECT_STREQ(store.GetDate(8), "20261213");
  EXPECT_STREQ(store.GetDate(6), "261213");
  EXPECT_STREQ(store.GetTime(6), "090507");
  EXPECT_STREQ(store.GetTime(4), "0905");
}

TEST_F(ControlStoreTest, NumberThatCannotBeStoredIsNotHandedOut) {
  CEDIDatabase store;
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000001");
  {
    tarn::test::ScopedReplaceFailure failing;  // the replacement cannot be written
    EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "");
    EXPECT_TRUE(store.LastWriteFailed());
    store.SetGroupControl(&partner_, nullptr, "5");
    EXPECT_TRUE(store.LastWriteFailed());
  }
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000000001\n");
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000002");
  EXPECT_FALSE(store.LastWriteFailed());
}

// A partner's section that a cut or garbled file leaves behind gives no number: counting again
// from 1 (or from a cut number) would hand out numbers already sent. Other partners draw on.
TEST_F(ControlStoreTest, CutOrGarbledSectionGivesNoNumber) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
    std::string problem;
  } cases[] = {
      {"cut in a number", "[ZZ_ACME]\nENVELOPE=000000123\nGROUP=4", "it ends within line 3 (cut short)"},
      {"cut in a key", "[ZZ_ACME]\nENVELOPE=000000123\nGRO", "line 3 cannot be read"},
      {"control bytes", "[ZZ_ACME]\nENVELOPE=000000123\n\x01\x7f\x02\nGROUP=4\n", "line 3 cannot be read"},
      {"header cut", "[OTHER]\nGROUP=1\n[ZZ_AC\n", "line 3 cannot be read"},
      {"no number", "[ZZ_ACME]\nENVELOPE=0000x0123\n", "ENVELOPE is no number: '0000x0123'"},
      {"overflow", "[ZZ_ACME]\nENVELOPE=99999999999999999999999\n",
       "ENVELOPE is too large: '99999999999999999999999'"},
      {"overflow of a group", "[ZZ_ACME]\nENVELOPE=5\nGROUP=0000000000000000000000018446744073709551617\n",
       "GROUP is too large: '0000000000000000000000018446744073709551617'"},
      // Beyond the nine digits of a control number, the number after it would be 1 again.
      {"eighteen digits", "[ZZ_ACME]\nENVELOPE=999999999999999999\n",
       "ENVELOPE is too large: '999999999999999999'"},
      {"ten digits", "[ZZ_ACME]\nENVELOPE=5\nTXN=001000000000\n", "TXN is too large: '001000000000'"},
      // The section's header behind bytes that make it unreadable: the section is not missing.
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[ZZ_ACME]\nENVELOPE=000000123\n",
       "line 1 cannot be read"},
      {"a header behind a NUL", "[OTHER]\nGROUP=1\n\x00[ZZ_ACME]\nENVELOPE=000000123\n"s,
       "line 3 cannot be read"},
      {"only NUL bytes", std::string(64, '\0'), "line 1 cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.text);
    CEDIDatabase store;
    EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "");
    EXPECT_TRUE(store.LastWriteFailed());
    EXPECT_EQ(store.GetProblem(), "its section [ZZ_ACME] is cut or garbled: " + c.problem);
    // Nor is a number stored into it, or one rolled back.
    store.SetGroupControl(&partner_, nullptr, "5");
    EXPECT_TRUE(store.LastWriteFailed());
    store.RollBack(&partner_);
    EXPECT_TRUE(store.LastWriteFailed());
    EXPECT_EQ(store.GetProblem(), "its section [ZZ_ACME] is cut or garbled: " + c.problem);
    EXPECT_EQ(Read(), c.text) << "the store is left as it was";
  }
  // The last number of nine digits is followed by 1.
  Write("[ZZ_ACME]\nENVELOPE=999999999\n");
  EXPECT_STREQ(CEDIDatabase().GetNextEnvelopeControl(&partner_), "000000001");
  // A garbled line in another partner's section leaves this one alone.
  Write("[OTHER]\n\x01junk\n[ZZ_ACME]\nENVELOPE=000000123\n");
  CEDIDatabase store;
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000124");
  EXPECT_EQ(store.GetProblem(), "");
}

TEST_F(ControlStoreTest, AStoreThatCannotBeLockedSaysWhy) {
  std::filesystem::create_directories(path_ + ".lock");
  CEDIDatabase store;
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "");
  EXPECT_EQ(store.GetProblem(), "its lock '" + path_ + ".lock' cannot be taken: Is a directory");
}

// Draws `count` interchange numbers in a child process and writes them to `fd`.
pid_t DrawInChild(int count, int fd) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  CEDIEnv partner;
  partner.SetProperty(EDIKey::kReceiverQual, "ZZ");
  partner.SetProperty(EDIKey::kReceiverId, "ACME");
  CEDIDatabase store;
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += store.GetNextEnvelopeControl(&partner);
    out += '\n';
  }
  const bool ok = ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
  _exit(ok ? 0 : 1);
}

// A held store reads the file once and writes it once, on Release; meanwhile another process
// that draws waits for it, and draws after the held numbers.
TEST_F(ControlStoreTest, HeldStoreStoresItsNumbersOnRelease) {
  CEDIDatabase store;
  store.Hold();
  EXPECT_TRUE(store.IsHeld());
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000001");
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000002");
  EXPECT_STREQ(store.GetNextGroupControl(&partner_, nullptr), "1");
  EXPECT_FALSE(store.LastWriteFailed());
  EXPECT_EQ(Read(), "");  // nothing written while held
  const std::string drawnPath = dir_ + "/drawn";
  const int fd = ::open(drawnPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const pid_t child = DrawInChild(1, fd);
  ::close(fd);
  ASSERT_GT(child, 0);
  EXPECT_STREQ(store.GetNextTransactionControl(&partner_, nullptr), "00001");
  EXPECT_TRUE(store.Release());
  EXPECT_FALSE(store.IsHeld());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(drawnPath);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "000000003");
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000000003\nGROUP=1\nTXN=00001\n");
  // Released, every drawing is stored at once again.
  EXPECT_STREQ(store.GetNextGroupControl(&partner_, nullptr), "2");
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000000003\nGROUP=2\nTXN=00001\n");
}

// Numbers a held store could not store are reported by Release; none of them is kept, and a
// store destroyed while held stores what it drew.
TEST_F(ControlStoreTest, HeldNumbersThatCannotBeStoredFailTheRelease) {
  {
    CEDIDatabase store;
    store.Hold();
    EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000001");
    tarn::test::ScopedReplaceFailure failing;  // the replacement cannot be written
    EXPECT_FALSE(store.Release());
    EXPECT_TRUE(store.LastWriteFailed());
  }
  EXPECT_EQ(Read(), "");
  {
    CEDIDatabase store;
    store.Hold();
    EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "000000001");
  }
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000000001\n");
  // A store file that cannot be locked: nothing is handed out, and Release says so.
  std::filesystem::remove(path_ + ".lock");
  std::filesystem::create_directories(path_ + ".lock/blocked");
  CEDIDatabase store;
  store.Hold();
  EXPECT_STREQ(store.GetNextEnvelopeControl(&partner_), "");
  EXPECT_TRUE(store.LastWriteFailed());
  EXPECT_FALSE(store.Release());
}

TEST_F(ControlStoreTest, TwoProcessesNeverDrawTheSameNumber) {
  constexpr int kEach = 1000;
  std::vector<std::string> files;
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    files.push_back(dir_ + "/drawn" + std::to_string(child));
    const int fd = ::open(files.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    children.push_back(DrawInChild(kEach, fd));
    ::close(fd);
    ASSERT_GT(children.back(), 0);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> drawn;
  for (const std::string& name : files) {
    std::ifstream in(name);
    for (std::string line; std::getline(in, line);) {
      EXPECT_EQ(line.size(), 9u) << line;
      EXPECT_TRUE(drawn.insert(line).second) << "drawn twice: " << line;
    }
  }
  EXPECT_EQ(drawn.size(), 2u * kEach);
  EXPECT_EQ(*drawn.rbegin(), "000002000");
  EXPECT_EQ(Read(), "[ZZ_ACME]\nENVELOPE=000002000\n");
}

TEST_F(ControlStoreTest, KilledWriterNeverLosesTheFile) {
  Write("; kept\n[ZZ_ACME]\nENVELOPE=000000100\n");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CEDIEnv partner;
      partner.SetProperty(EDIKey::kReceiverQual, "ZZ");
      partner.SetProperty(EDIKey::kReceiverId, "ACME");
      CEDIDatabase store;
      for (int i = 0;; ++i) {
        store.GetNextEnvelopeControl(&partner);
        // Busy drawing: the parent may kill now.
        if (i == 20 && ::write(pipeFds[1], "x", 1) != 1) _exit(1);
      }
    }
    ::close(pipeFds[1]);
    char c;
    ASSERT_EQ(::read(pipeFds[0], &c, 1), 1);
    ::close(pipeFds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    // Whatever moment the kill hit, the file is whole: the comment, the section and a number.
    tarn::CIniFile file;
    ASSERT_TRUE(file.Load(path_));
    EXPECT_EQ(file.GetText().rfind("; kept\n[ZZ_ACME]\nENVELOPE=", 0), 0u) << file.GetText();
    const std::int64_t last = file.GetInt("ZZ_ACME", "ENVELOPE", 0);
    EXPECT_GT(last, 100 + 20 * round);
    // Drawing goes on from there, a stale temporary file notwithstanding.
    CEDIDatabase store;
    EXPECT_EQ(std::stoll(store.GetNextEnvelopeControl(&partner_)), last + 1);
  }
}

}  // namespace
