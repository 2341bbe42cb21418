// The text report and the purge of interchanges.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "tools/purge.h"
#include "tools/report.h"
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

using namespace reportflag;

// Built in place: GCC -O1 saw a false bound in a sum of temporaries.
std::string Fixture(const char* name) {
  std::string path = TARNIX_TEST_DIR;
  path.append("/data/").append(name);
  return path;
}

// Every test in this group starts from the same parsed X12 file with two interchanges, control
// numbers 000000905 and 000000906. The registry member is built before SetUp runs, so stored
// report choices are read and written under it throughout the test.
class ReportTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests may use the envelopes
  // without checking the parse again.
  void SetUp() override { ASSERT_EQ(file_.ParseFile(Fixture("split.x12.edi")), EDIParseResult::kParsed); }
  CEDIFile file_;
  test::ScopedRegistry registry_;
};

TEST_F(ReportTest, ColumnsOfTheChosenInterchangeFields) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    const char* expected;
  };
  // The heading has tabs only between names, while a data line puts a tab after each value, the
  // last included. With no flags there is still one line end for the heading and one for each of
  // the two interchanges, hence three. Identifiers keep their padding to 15 characters, and the
  // date and time flag gives two columns.
  const Case kCases[] = {
      {"none", 0, "\r\n\r\n\r\n"},
      {"sender", kEnvSender, "SENDER\r\nZZ:SENDER1        \t\r\nZZ:SENDER1        \t\r\n"},
      {"default", 7,
       "SENDER\tRECEIVER\tCONTROL NUMBER\r\n"
       "ZZ:SENDER1        \tZZ:ACME           \t000000905\t\r\n"
       "ZZ:SENDER1        \t01:OTHER/CO:1     \t000000906\t\r\n"},
      {"version and time", kEnvVersion | kEnvDateTime,
       "VERSION\tDATE\tTIME\r\n00401\t261213\t1030\t\r\n00401\t261213\t1031\t\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ReportOptions options;
    options.envFlags = c.flags;
    EXPECT_EQ(BuildReport(file_, options), c.expected);
  }
}

TEST_F(ReportTest, QualifierIsCutToTwoCharacters) {
  file_.GetFirstEnvelope()->SetProperty(EDIKey::kSenderQual, "ZZZ");
  ReportOptions options;
  options.envFlags = kEnvSender;
  EXPECT_EQ(BuildReport(file_, options).substr(0, 30), "SENDER\r\nZZ:SENDER1        \t\r\nZ");
}

TEST_F(ReportTest, HierarchyListsGroupsAndTransactionsIndented) {
  ReportOptions options;
  options.columns = false;
  options.envFlags = kEnvControl;
  options.grpFlags = kGrpType | kGrpControl;
  options.txnFlags = kTxnType | kTxnControl | kTxnSegments;
  const std::string report = BuildReport(file_, options);
  // Each level is indented one tab deeper and lines its values up in a column of its own: 16
  // characters after the indent for interchange and group, 20 for transactions, which is "Number
  // of Segments" plus two spaces. A blank line closes each block.
  const std::string first =
      "Control Number  000000905\r\n\r\n"
      "\tGroup Type      PO\r\n\tControl Number  41\r\n\r\n"
      "\t\tMessage             850\r\n\t\tControl Number      0001\r\n\t\tNumber of Segments  3\r\n\r\n"
      "\t\tMessage             850\r\n\t\tControl Number      0002\r\n\t\tNumber of Segments  4\r\n\r\n";
  EXPECT_EQ(report.substr(0, first.size()), first);
  // A control number made of path characters is printed as it stands; in this report it is plain
  // text.
  EXPECT_NE(report.find("\t\tControl Number      ../../x\r\n"), std::string::npos);
}

TEST_F(ReportTest, PlaceHolderGroupHasNoBlockAndItsTransactionsOneTab) {
  CEDIFile edifact;
  ASSERT_EQ(edifact.ParseFile(Fixture("split.edifact.edi")), EDIParseResult::kParsed);
  ReportOptions options;
  options.columns = false;
  // With no interchange fields chosen, only the blank line that ends the block remains, which is
  // the first line end expected below.
  options.envFlags = 0;
  options.grpFlags = 255;
  options.txnFlags = kTxnControl;
  // All group flags are set, yet no group lines appear, and the transactions move up to one tab.
  // The value column stays 20 wide although the longest label is not chosen, so the width does not
  // depend on the flags.
  EXPECT_EQ(BuildReport(edifact, options),
            "\r\n\tControl Number      1\r\n\r\n\tControl Number      2\r\n\r\n");
}

TEST_F(ReportTest, ChoicesAreStoredPerUser) {
  // Read before anything is stored, so these are the built-in defaults; 7 selects sender, receiver
  // and control number, as in the column test.
  const ReportOptions defaults = ReadReportOptions();
  EXPECT_TRUE(defaults.columns);
  EXPECT_EQ(defaults.envFlags, 7u);
  EXPECT_EQ(defaults.grpFlags, 255u);
  EXPECT_EQ(defaults.txnFlags, 255u);
  ReportOptions changed;
  changed.columns = false;
  changed.envFlags = 0x11;
  changed.grpFlags = 0x20;
  // A stored zero must come back as zero and not be taken for a missing value, which would give
  // 255.
  changed.txnFlags = 0;
  WriteReportOptions(changed);
  const ReportOptions read = ReadReportOptions();
  EXPECT_FALSE(read.columns);
  EXPECT_EQ(read.envFlags, 0x11u);
  EXPECT_EQ(read.grpFlags, 0x20u);
  EXPECT_EQ(read.txnFlags, 0u);
}

TEST_F(ReportTest, ReportFileIsWrittenInTheTemporaryFolder) {
  test::ScratchDir runtime("tarnwell-rpt");
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path());
  std::string path, error;
  ASSERT_TRUE(WriteReport(file_, ReportOptions{}, 1700000000, path, error)) << error;
  // The number passed in becomes part of the file name, so the test can predict the path.
  EXPECT_EQ(path, runtime.Path() + "/tarnwell/rpt1700000000.txt");
  // Binary mode keeps the CR LF pairs as written; the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), BuildReport(file_, ReportOptions{}));
  {
    // The failure is in force only inside this block. A different number is used so that the
    // report already written cannot be mistaken for this one.
    test::ScopedReplaceFailure failure;
    EXPECT_FALSE(WriteReport(file_, ReportOptions{}, 1700000001, path, error));
  }
  EXPECT_EQ(error, "Could not write the report '" + runtime.Path() + "/tarnwell/rpt1700000001.txt'.");
}

// An interchange of many orders, each with its own control number.
std::string ManyOrders(int orders) {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER1        *ZZ*ACME           *261213*1030*U*00401*000000905*0*T*>~\n"
      "GS*PO*SENDER1*ACME*20261213*1030*41*X*004010~\n";
  // Control numbers start at 1001, so 6000 orders end at 7000, the number looked for later. The 3
  // in SE counts ST, BEG and SE itself.
  for (int n = 1; n <= orders; ++n) {
    const std::string control = std::to_string(1000 + n);
    text += "ST*850*" + control + "~\nBEG*00*SA*PO-" + std::to_string(n) + "**20261213~\nSE*3*" + control + "~\n";
  }
  return text + "GE*" + std::to_string(orders) + "*41~\nIEA*1*000000905~\n";
}

// Written as a job to its end, the report holds the text the plain call writes; cancelled while
// it is built or written, it leaves no file in the temporary folder.
TEST_F(ReportTest, AJobWritesTheSameReportAndACancelledOneLeavesNoFile) {
  test::ScratchDir runtime("tarnwell-rpt");
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path());
  const std::string input = runtime / "orders.edi";
  // The temporary stream is closed at the end of this statement, so the whole input is on disk
  // before it is parsed.
  std::ofstream(input, std::ios::binary) << ManyOrders(6000);
  CEDIFile file;
  ASSERT_EQ(file.ParseFile(input), EDIParseResult::kParsed);
  ReportOptions options;
  options.columns = false;
  std::string path, error;
  std::vector<int> seen;
  const std::atomic<bool> never{false};
  ASSERT_EQ(WriteReport(file, options, 1700000000, path, error, [&seen](int p) { seen.push_back(p); }, never),
            ReportOutcome::kWritten)
      << error;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), BuildReport(file, options));
  EXPECT_NE(bytes.str().find("Control Number      7000\r\n"), std::string::npos);  // the last order's
  // Stops the test before back() is used on an empty list, and asks for several progress calls
  // rather than a single one at the end.
  ASSERT_GT(seen.size(), 5u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  // The finished report has to go, or the check for an empty folder after each cancelled run would
  // find it. The input file lies one level higher and does not count.
  std::filesystem::remove(path);

  for (int stopAt : {0, 40, 80}) {  // while it is built, and as its writing starts
    SCOPED_TRACE(stopAt);
    std::atomic<bool> cancel{false};
    EXPECT_EQ(WriteReport(file, options, 1700000001, path, error,
                          [&](int percent) {
                            // The flag is raised from within the progress call, so the run has to
                            // look at it again after reporting. With 0 the very first report
                            // cancels; each round starts with a fresh flag.
                            if (percent >= stopAt) cancel = true;
                          },
                          cancel),
              ReportOutcome::kCancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(path).parent_path()));
  }
}

TEST(Purge, RemovesEveryInterchangeNotKept) {
  CEDIFile file;
  ASSERT_EQ(file.ParseFile(Fixture("split.x12.edi")), EDIParseResult::kParsed);
  CEDIEnv* first = file.GetFirstEnvelope();
  CEDIEnv* second = first->GetNext();
  // The list names the interchanges to keep, not those to remove, and the result is the number
  // removed. Naming both therefore changes nothing.
  EXPECT_EQ(PurgeEnvelopes(file, {first, second}), 0);
  EXPECT_EQ(file.GetEnvelopeCount(), 2);
  // From here on only the second pointer may be used. The kept envelope stays the same object and
  // becomes the first of the file.
  EXPECT_EQ(PurgeEnvelopes(file, {second}), 1);
  ASSERT_EQ(file.GetEnvelopeCount(), 1);
  EXPECT_EQ(file.GetFirstEnvelope(), second);
  EXPECT_EQ(file.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "000000906");
  // An empty list keeps nothing, so it clears the whole file.
  EXPECT_EQ(PurgeEnvelopes(file, {}), 1);
  EXPECT_EQ(file.GetEnvelopeCount(), 0);
  EXPECT_EQ(file.GetFirstEnvelope(), nullptr);
}

}  // namespace
}  // namespace tarn
