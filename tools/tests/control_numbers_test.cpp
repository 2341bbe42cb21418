// Per-partner control numbers: the advance of each field, the store in the registry, the hive it
// uses, and two processes drawing numbers at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/tests/scratch.h"
#include "tools/control_numbers.h"

namespace tarn {
namespace {

// A file that cannot be opened reads as an empty string, so a search in its text finds nothing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ControlField, EachLevelAdvancesItsOwnFieldKeepingItsWidth) {
  struct Case {
    const char* data;
    ControlLevel level;
    bool found;
    const char* field;
    const char* stored;
  };
  // The field handed out is the old value and the stored one is one higher, padded to the old
  // width but free to outgrow it: "0005" becomes "0006", "999" becomes "1000". Digits are read up
  // to the first other character, so "x7" counts as 0 and is stored as "01". The transaction field
  // runs from the second comma to the end: "3,4" is handed out whole, read as 3 and stored as
  // "004". Interchange needs one comma in the data, group and transaction need two; otherwise the
  // data stays as it was.
  const Case kCases[] = {
      {"000000041,17,0005", ControlLevel::Interchange, true, "000000041", "000000042,17,0005"},
      {"000000042,17,0005", ControlLevel::Group, true, "17", "000000042,18,0005"},
      {"000000042,18,0005", ControlLevel::Transaction, true, "0005", "000000042,18,0006"},
      {"9,99,999", ControlLevel::Interchange, true, "9", "10,99,999"},
      {"10,99,999", ControlLevel::Group, true, "99", "10,100,999"},
      {"10,100,999", ControlLevel::Transaction, true, "999", "10,100,1000"},
      {",5,7", ControlLevel::Interchange, true, "", "1,5,7"},
      {"3,,7", ControlLevel::Group, true, "", "3,1,7"},
      {"1,2,3,4", ControlLevel::Transaction, true, "3,4", "1,2,004"},
      {"x7,1,1", ControlLevel::Interchange, true, "x7", "01,1,1"},
      {"12", ControlLevel::Interchange, false, "", "12"},
      {"12", ControlLevel::Group, false, "", "12"},
      {"12", ControlLevel::Transaction, false, "", "12"},
      {"5,", ControlLevel::Group, false, "", "5,"},
      {"5,6", ControlLevel::Group, false, "", "5,6"},
      {"5,6", ControlLevel::Transaction, false, "", "5,6"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.data) + " level " + std::to_string(static_cast<int>(c.level)));
    std::string data = c.data;
    // The marker tells a field that was left alone from one set to an empty string, which is what
    // a found but empty field such as the first in ",5,7" gives.
    std::string field = "untouched";
    EXPECT_EQ(AdvanceControlField(data, c.level, field), c.found);
    EXPECT_EQ(data, c.stored);
    if (c.found)
      EXPECT_EQ(field, c.field);
    else
      EXPECT_EQ(field, "untouched");
  }
}

TEST(ControlField, DialogColumnsAndSequenceData) {
  const ControlColumns timer = SplitControlColumns("");
  EXPECT_EQ(timer.interchange + timer.group + timer.transaction, "");
  // The columns skip an empty leading field, so 5 lands under interchange here, whereas
  // AdvanceControlField counts that empty field as the interchange number.
  const ControlColumns skipped = SplitControlColumns(",5,7");
  EXPECT_EQ(skipped.interchange, "5");
  EXPECT_EQ(skipped.group, "7");
  EXPECT_EQ(skipped.transaction, "");
  // Each column is reduced to its leading integer: padding zeros and trailing letters go, a minus
  // sign stays, and text without digits becomes 0.
  EXPECT_EQ(FormatSequenceData("0007", "12", ""), "7,12,0");
  EXPECT_EQ(FormatSequenceData(" 3x", "-2", "abc"), "3,-2,0");
  std::string q, id;
  // Only the first comma separates qualifier from id, so an id may hold commas itself; a name
  // without a comma is all id.
  SplitControlNrsName("ZZ,SENDER1,X", q, id);
  EXPECT_EQ(q, "ZZ");
  EXPECT_EQ(id, "SENDER1,X");
  SplitControlNrsName("LONE", q, id);
  EXPECT_EQ(q, "");
  EXPECT_EQ(id, "LONE");
}

class ControlNrsTest : public ::testing::Test {
 protected:
  // The seams are set through free functions, not fixture members, so they are reset here, where
  // gtest comes even after a failed ASSERT; otherwise a forced write error would reach the next
  // test.
  void TearDown() override {
    controlnrs::seam::SetMachineWritable(-1);
    reg::seam::FailWritesWith(0);
  }
  // A missing name also reads as an empty string here, so tests that must prove an entry is absent
  // use count() instead.
  std::string Stored(const std::string& name) { return ReadControlNrs()[name]; }
  test::ScopedRegistry registry_;
};

TEST_F(ControlNrsTest, TheThreeCallsWalkTheStoredEntry) {
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "000000041,17,0005"));
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "ACME"), "000000041");
  EXPECT_EQ(Stored("ZZ,ACME"), "000000042,17,0005");
  EXPECT_EQ(GetNextGroupControlNr("ZZ", "ACME"), "17");
  EXPECT_EQ(Stored("ZZ,ACME"), "000000042,18,0005");
  EXPECT_EQ(GetNextTransactionControlNr("ZZ", "ACME"), "0005");
  EXPECT_EQ(Stored("ZZ,ACME"), "000000042,18,0006");

  ASSERT_TRUE(WriteControlNr("01,WIDE", "9,99,999"));
  EXPECT_EQ(GetNextInterchangeControlNr("01", "WIDE"), "9");
  EXPECT_EQ(GetNextGroupControlNr("01", "WIDE"), "99");
  EXPECT_EQ(GetNextTransactionControlNr("01", "WIDE"), "999");
  EXPECT_EQ(Stored("01,WIDE"), "10,100,1000");
}

// The advanced value goes back under the spelling already stored; writing it under the caller's
// spelling would leave two entries for one partner.
TEST_F(ControlNrsTest, NamesMatchWithoutRegardToCaseAndKeepTheirOwn) {
  ASSERT_TRUE(WriteControlNr("zz,ABC", "5,6,7"));
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "abc"), "5");
  const auto entries = ReadControlNrs();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, "zz,ABC");
  EXPECT_EQ(entries.begin()->second, "6,6,7");
}

TEST_F(ControlNrsTest, TimerMissingAndCommaLessEntriesGiveNothingAndStoreNothing) {
  ASSERT_TRUE(WriteControlNr("ZZ,TIMER", ""));
  ASSERT_TRUE(WriteControlNr("ZZ,ONE", "12"));
  ASSERT_TRUE(WriteControlNr("ZZ,EMPTYFIRST", ",5,7"));
  for (const char* id : {"TIMER", "NOBODY", "ONE"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(GetNextInterchangeControlNr("ZZ", id), "");
    EXPECT_EQ(GetNextGroupControlNr("ZZ", id), "");
    EXPECT_EQ(GetNextTransactionControlNr("ZZ", id), "");
  }
  EXPECT_EQ(Stored("ZZ,TIMER"), "");
  EXPECT_FALSE(HasSequenceControlNrs("ZZ", "TIMER"));
  EXPECT_FALSE(HasSequenceControlNrs("ZZ", "NOBODY"));
  // An entry with any text counts as having numbers, even "12", from which no call can draw
  // because it has no comma.
  EXPECT_TRUE(HasSequenceControlNrs("zz", "one"));
  EXPECT_EQ(Stored("ZZ,ONE"), "12");
  EXPECT_EQ(ReadControlNrs().count("ZZ,NOBODY"), 0u);
  // An empty first field: nothing handed out, but the field is advanced.
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "EMPTYFIRST"), "");
  EXPECT_EQ(Stored("ZZ,EMPTYFIRST"), "1,5,7");
}

TEST_F(ControlNrsTest, DeleteRemovesTheEntryAndToleratesAMissingOne) {
  ASSERT_TRUE(WriteControlNr("ZZ,GONE", "1,2,3"));
  EXPECT_TRUE(DeleteControlNr("zz,gone"));
  EXPECT_EQ(ReadControlNrs().count("ZZ,GONE"), 0u);
  EXPECT_TRUE(DeleteControlNr("ZZ,NEVER"));
}

// Looking at the store (the Manage Control Numbers dialog opened and closed) writes nothing: as
// root it would make the machine-wide settings file.
TEST_F(ControlNrsTest, ReadingMakesNoSettingsFile) {
  // The missing machine.reg checked below proves something only while the machine hive is the one
  // in use.
  ASSERT_EQ(ControlNrsRoot(), reg::HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(ReadControlNrs().empty());
  EXPECT_FALSE(HasSequenceControlNrs("ZZ", "ACME"));
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "ACME"), "");
  EXPECT_FALSE(std::filesystem::exists(registry_.Path() + "/machine.reg"));
  EXPECT_FALSE(std::filesystem::exists(registry_.Path() + "/user.reg"));
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "1,1,1"));
  EXPECT_EQ(ReadControlNrs().at("ZZ,ACME"), "1,1,1");
}

TEST_F(ControlNrsTest, MachineHiveUnlessItCannotBeWritten) {
  ASSERT_TRUE(WriteControlNr("ZZ,MACHINE", "1,1,1"));
  EXPECT_EQ(ControlNrsRoot(), reg::HKEY_LOCAL_MACHINE);
  EXPECT_NE(ReadFile(registry_.Path() + "/machine.reg").find("ZZ,MACHINE"), std::string::npos);

  controlnrs::seam::SetMachineWritable(0);
  EXPECT_EQ(ControlNrsRoot(), reg::HKEY_CURRENT_USER);
  // There is no fallback from one hive to the other: the entry written to the machine hive above
  // is not seen once the user hive is chosen.
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "MACHINE"), "") << "the user's store has no entry";
  ASSERT_TRUE(WriteControlNr("ZZ,USER", "4,4,4"));
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "USER"), "4");
  const std::string user = ReadFile(registry_.Path() + "/user.reg");
  EXPECT_NE(user.find("[HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Corvane Tarnwell\\ControlNrs]"),
            std::string::npos)
      << user;
  // The draw just above handed out 4, so the file already holds 5 in the first field.
  EXPECT_NE(user.find("\"ZZ,USER\"=\"5,4,4\""), std::string::npos) << user;
  EXPECT_EQ(ReadFile(registry_.Path() + "/machine.reg").find("ZZ,USER"), std::string::npos);
}

TEST_F(ControlNrsTest, ANumberThatCannotBeStoredIsNotHandedOut) {
  ASSERT_TRUE(WriteControlNr("ZZ,ACME", "7,8,9"));
  reg::seam::FailWritesWith(EACCES);
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "ACME"), "");
  EXPECT_FALSE(WriteControlNr("ZZ,ACME", "1,1,1"));
  // A draw has to write the advanced entry, so writes must work again before the last call; it
  // gives 7 once more, as the failed draw used up no number.
  reg::seam::FailWritesWith(0);
  EXPECT_EQ(Stored("ZZ,ACME"), "7,8,9");
  EXPECT_EQ(GetNextInterchangeControlNr("ZZ", "ACME"), "7");
}

// Several processes draw numbers of one partner at the same time: every number is handed out
// once, and the stored entry has advanced by the numbers drawn.
TEST_F(ControlNrsTest, ParallelProcessesNeverShareANumber) {
  constexpr int kProcesses = 6;
  constexpr int kDraws = 40;
  // Nine digits keep the interchange numbers equally wide, so their text order in the set below is
  // also their numeric order.
  ASSERT_TRUE(WriteControlNr("ZZ,PARALLEL", "000000001,1,1"));
  test::ScratchDir out("tarnwell-draws");
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child writes to its own file, so the results need no locking and only the registry is
      // contended.
      std::ofstream file(out / std::to_string(p));
      for (int i = 0; i < kDraws; ++i) {
        // The two draws spell the partner differently, so both spellings must reach the same entry
        // under contention too.
        file << GetNextInterchangeControlNr("ZZ", "PARALLEL") << ' '
             << GetNextGroupControlNr("zz", "parallel") << '\n';
      }
      // _exit flushes no C++ streams, so the file is closed first, and the stream state then tells
      // whether the writing worked. Leaving this way also keeps the child from running gtest's
      // reporting and the destructors of the objects it copied from the parent.
      file.close();
      ::_exit(file ? 0 : 1);
    }
    children.push_back(pid);
  }
  // The files are complete only when their writers have ended, so the children are waited for
  // before anything is read.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> interchanges, groups;
  for (int p = 0; p < kProcesses; ++p) {
    std::istringstream lines(ReadFile(out / std::to_string(p)));
    std::string env, group;
    while (lines >> env >> group) {
      EXPECT_TRUE(interchanges.insert(env).second) << "interchange number " << env << " handed out twice";
      EXPECT_TRUE(groups.insert(group).second) << "group number " << group << " handed out twice";
    }
  }
  // 6 processes with 40 draws each make 240 numbers. The size check also catches a draw that
  // returned nothing, since an empty number leaves one word fewer in the file.
  EXPECT_EQ(interchanges.size(), static_cast<std::size_t>(kProcesses * kDraws));
  EXPECT_EQ(groups.size(), static_cast<std::size_t>(kProcesses * kDraws));
  EXPECT_EQ(*interchanges.begin(), "000000001");
  EXPECT_EQ(*interchanges.rbegin(), "000000240");
  // Both fields started at 1 and advanced 240 times, giving 241, the interchange still padded to
  // nine digits; the transaction field was not drawn and stays 1.
  EXPECT_EQ(Stored("ZZ,PARALLEL"), "000000241,241,1");
}

}  // namespace
}  // namespace tarn
