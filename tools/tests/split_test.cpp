// The split engine: patterns and their tokens, names that stay inside the output folder, and
// the files of a split by transaction and by envelope read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "common/registry.h"
#include "common/tests/scratch.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "tools/control_numbers.h"
#include "tools/split.h"
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

// Built in place: GCC -O1 saw a false bound in a sum of temporaries.
std::string Fixture(const char* name) {
  std::string path = TARNIX_TEST_DIR;
  path.append("/data/").append(name);
  return path;
}

// A file that cannot be opened gives an empty string, so a wrong path shows up as a failed search
// in the caller, not here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Subfolders are walked too and names are relative to the given folder, so a file one level down
// reads as "out/a.edi". Folders themselves are not listed, which lets an empty result mean that no
// file was left behind.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.insert(std::filesystem::relative(e.path(), folder).string());
  return names;
}

// 2026-03-04 05:06:07. The month, day, hour, minute and second all differ and have one digit, so a
// swapped token or a missing leading zero changes the expanded text. tm_year counts from 1900 and
// tm_mon from 0.
std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_sec = 7;
  return t;
}

TEST(SplitPattern, DefaultFolderAndNameParts) {
  // Only the folder is taken from the document's path; its own name, in.edi, does not appear in
  // the pattern.
  EXPECT_EQ(DefaultSplitPattern("/d/EDI/in.edi"), "/d/EDI/split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi");
  // A document named without its folder (as on a command line) splits into the folder it is
  // in, never the root of the file system.
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(DefaultSplitPattern("837p.edi"), here + "/split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi");
  // The "." and "sub/.." steps are folded away, which leaves the current folder.
  EXPECT_EQ(DefaultSplitPattern("./sub/../837p.edi"), here + "/split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi");
  const SplitPatternParts parts = SplitSplitPattern("/d/EDI/split{seq}.edi");
  EXPECT_EQ(parts.folder, "/d/EDI/");
  EXPECT_EQ(parts.name, "split{seq}.edi");
  // Without a slash the whole text is the name. The colon does not count as a folder separator,
  // and the empty folder stands for the current one when the split runs.
  const SplitPatternParts bare = SplitSplitPattern("x{seq}:y.edi");
  EXPECT_EQ(bare.folder, "");
  EXPECT_EQ(bare.name, "x{seq}:y.edi");
}

TEST(SplitPattern, StoredPatternFallsBackToTheDefault) {
  test::ScopedRegistry registry;
  EXPECT_EQ(ReadSplitPattern("/w/a.edi"), "/w/split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi");
  // Once a pattern is stored it is used as it stands: the document's folder /w no longer plays a
  // part.
  WriteSplitPattern("/out/{env}-{seq}.edi");
  EXPECT_EQ(ReadSplitPattern("/w/a.edi"), "/out/{env}-{seq}.edi");
}

// This is the first of two expansion stages. It fills what is the same for a whole interchange,
// namely the time, the receiver and the interchange control number, and leaves {seq} and {txn} in
// the text for the stage that names the single pieces.
TEST(SplitPattern, TokensAreReplacedAndUnsafeCharactersCleaned) {
  CEDIEnv env;
  env.SetProperty(EDIKey::kReceiverQual, "ZZ");
  env.SetProperty(EDIKey::kReceiverId, "A/B:C*D");
  env.SetProperty(EDIKey::kControl, "000000905");
  const std::tm now = FixedTime();
  struct Case {
    const char* pattern;
    const char* expanded;
  };
  // The receiver id "A/B:C*D" comes out as "A_B_C_D", and the same cleaning applies to characters
  // typed into the pattern itself. A token may occur more than once, as {qual}{qual} does, and an
  // unknown one stays as written, braces included.
  const Case kCases[] = {
      {"{year}-{month}-{day}T{hour}{minute}{second}", "2026-03-04T050607"},
      {"{qual},{id}_{env}", "ZZ,A_B_C_D_000000905"},
      {"{seq}_{txn}_{qual}{qual}", "{seq}_{txn}_ZZZZ"},
      {"a<b>c\"d|e?f", "a_b_c_d_e_f"},
      {"{unknown}.edi", "{unknown}.edi"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(ExpandSplitPattern(c.pattern, env, &now), c.expanded);
  }
  // Without a time the tokens still expand: hour, minute and second each give -1, day and month
  // 00, and year 0000.
  EXPECT_EQ(ExpandSplitPattern("{second}{minute}{hour}_{day}{month}_{year}", env, nullptr),
            "-1-1-1_0000_0000");
}

// Slashes become "_" while dots stay, so "../../x" turns into the harmless single name ".._.._x".
// A finished name of just "." or ".." has its dots replaced as well, and an empty one becomes "_".
// That last check looks at the whole name: ".." followed by sequence number 5 is "..5", an
// ordinary file name, and is kept.
TEST(SplitPattern, NamesBuiltFromValuesStayInTheFolder) {
  EXPECT_EQ(SplitFileName("split{seq}_txn={txn}.edi", "0001", 1), "split1_txn=0001.edi");
  EXPECT_EQ(SplitFileName("split{seq}_txn={txn}.edi", "../../x", 2), "split2_txn=.._.._x.edi");
  EXPECT_EQ(SplitFileName("{txn}", "..", 3), "__");
  EXPECT_EQ(SplitFileName("{txn}", "/", 3), "_");
  EXPECT_EQ(SplitFileName("{txn}", "", 4), "_");
  EXPECT_EQ(SplitFileName("{txn}{seq}", "..", 5), "..5");
  EXPECT_EQ(SafeSplitName("."), "_");
}

// Parses split.x12.edi afresh for each test. Its first interchange, 000000905 to ZZ/ACME, holds
// transactions 0001 and 0002, and its second is 000000906 to another partner. Output goes to out_,
// a folder below the scratch folder, so a test can also list the level above it.
class SplitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a parsed
    // file.
    ASSERT_EQ(file_.ParseFile(Fixture("split.x12.edi")), EDIParseResult::kParsed);
    out_ = scratch_.Path() + "/out";
    std::filesystem::create_directories(out_);
  }
  // Counts from 0 and gives null past the last interchange. The tests dereference the result
  // directly, so the index has to exist.
  CEDIEnv* Envelope(int index) {
    CEDIEnv* env = file_.GetFirstEnvelope();
    while (env && index-- > 0) env = env->GetNext();
    return env;
  }
  // The one interchange a written file holds, parsed.
  struct Piece {
    CEDIFile file;
    // Points into the file beside it, so it is valid only as long as the Piece is.
    CEDIEnv* env = nullptr;
  };
  // Fills a caller's Piece because ASSERT_ macros need a function that returns void. It insists on
  // one interchange, one group and one transaction, which fits files split by transaction but not
  // whole interchanges with more inside.
  void ReadPiece(const std::string& path, Piece& piece) {
    ASSERT_EQ(piece.file.ParseFile(path), EDIParseResult::kParsed) << path;
    ASSERT_EQ(piece.file.GetEnvelopeCount(), 1) << path;
    piece.env = piece.file.GetFirstEnvelope();
    ASSERT_EQ(piece.env->GetGroupCount(), 1);
    ASSERT_EQ(piece.env->GetFirstGroup()->GetTransactionCount(), 1);
  }

  test::ScopedRegistry registry_;
  test::ScratchDir scratch_{"tarnwell-split"};
  std::string out_;
  CEDIFile file_;
};

TEST_F(SplitTest, ByTransactionWritesTheExampleNamesWithNumbersFromTheSource) {
  const std::tm now = FixedTime();
  CEDIEnv& env = *Envelope(0);
  int seq = 0;
  // Names are made in two steps: this one fills the interchange's tokens and the time once, then
  // BuildTransactionNames fills {seq} and {txn} for each transaction in turn.
  const std::string expanded =
      ExpandSplitPattern(SplitSplitPattern(DefaultSplitPattern(Fixture("split.x12.edi"))).name, env, &now);
  const std::vector<std::string> names = BuildTransactionNames(env, expanded, seq);
  const std::vector<std::string> expected{"split1_env=000000905_txn=0001_tp=ZZ,ACME.edi",
                                          "split2_env=000000905_txn=0002_tp=ZZ,ACME.edi"};
  ASSERT_EQ(names, expected);
  // The counter goes in and out by reference and ends at the last number used, so naming another
  // interchange with it would go on at 3.
  EXPECT_EQ(seq, 2);
  ASSERT_EQ(SplitFileByTransaction(file_, env, out_, names), SplitResult::kDone);
  EXPECT_EQ(FilesBelow(out_), std::set<std::string>(expected.begin(), expected.end()));

  const char* txnControls[] = {"0001", "0002"};
  // 906 is the file's second interchange: the pieces pass over it.
  const char* envControls[] = {"000000907", "000000908"};
  // The source group is 41 and nothing is stored for this partner, so the pieces count on from
  // there.
  const char* groupControls[] = {"42", "43"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(expected[k]);
    Piece piece;
    ReadPiece(out_ + "/" + expected[k], piece);
    const CEDIGrp* group = piece.env->GetFirstGroup();
    EXPECT_EQ(piece.env->GetProperty(EDIKey::kControl), envControls[k]);
    EXPECT_EQ(piece.env->GetProperty(EDIKey::kReceiverId), "ACME");
    EXPECT_EQ(piece.env->GetProperty(EDIKey::kSenderId), "SENDER1");
    EXPECT_EQ(group->GetProperty(EDIKey::kControl), groupControls[k]);
    EXPECT_EQ(group->GetProperty(EDIKey::kGroup), "PO");
    EXPECT_EQ(group->GetFirstTransaction()->GetProperty(EDIKey::kControl), txnControls[k]);
    EXPECT_EQ(piece.file.GetErrorCount(), 0);
  }
  // The whole transaction goes over, segments and all, and the header keeps its fixed widths.
  const std::string second = ReadFile(out_ + "/" + expected[1]);
  EXPECT_NE(second.find("PO1*1*3*EA*15.00**VP*TR-310~"), std::string::npos) << second;
  EXPECT_NE(second.find("*00401*000000908*0*T*>~"), std::string::npos) << second;
  // The trailer has to repeat the new number from the header, and it counts the piece's one group.
  EXPECT_NE(second.find("IEA*1*000000908~"), std::string::npos) << second;
}

// The stored text starts with the next interchange number and the next group number. Two pieces
// draw 500 and 501, and 70 and 71, so 502 and 72 are left for the next split, while the third
// value stays 1. The key is the receiver's qualifier and id in lower case.
TEST_F(SplitTest, StoredPartnerNumbersAreDrawnForEachPiece) {
  ASSERT_TRUE(WriteControlNr("zz,acme", "500,70,1"));
  CEDIEnv& env = *Envelope(0);
  const std::vector<std::string> names{"a.edi", "b.edi"};
  ASSERT_EQ(SplitFileByTransaction(file_, env, out_, names), SplitResult::kDone);
  Piece a, b;
  ReadPiece(out_ + "/a.edi", a);
  ReadPiece(out_ + "/b.edi", b);
  EXPECT_EQ(a.env->GetProperty(EDIKey::kControl), "000000500");
  EXPECT_EQ(b.env->GetProperty(EDIKey::kControl), "000000501");
  EXPECT_EQ(a.env->GetFirstGroup()->GetProperty(EDIKey::kControl), "70");
  EXPECT_EQ(b.env->GetFirstGroup()->GetProperty(EDIKey::kControl), "71");
  EXPECT_EQ(ReadControlNrs()["zz,acme"], "502,72,1");
}

// A stored number that an interchange or group of the file already carries is passed over; one
// set of numbers in use serves every interchange of the file.
TEST_F(SplitTest, NumbersOfTheFileAreNeverHandedOutAgain) {
  ASSERT_TRUE(WriteControlNr("zz,acme", "905,41,1"));
  // Collected once from the source file and then passed to both calls, which add the numbers they
  // hand out.
  SplitControlsInUse inUse = ControlsOfFile(file_);
  ASSERT_EQ(SplitFileByTransaction(file_, *Envelope(0), out_, {"a.edi", "b.edi"}, {}, nullptr, &inUse),
            SplitResult::kDone);
  // The numbers 907 and 908 given to a and b are remembered in inUse, so c lands on 909 although
  // its own base plus 1 is 907.
  ASSERT_EQ(SplitFileByTransaction(file_, *Envelope(1), out_, {"c.edi"}, {}, nullptr, &inUse),
            SplitResult::kDone);
  Piece a, b, c;
  ReadPiece(out_ + "/a.edi", a);
  ReadPiece(out_ + "/b.edi", b);
  ReadPiece(out_ + "/c.edi", c);
  // Stored 905 and 906 are the file's; 41 is its first group's.
  EXPECT_EQ(a.env->GetProperty(EDIKey::kControl), "000000907");
  EXPECT_EQ(b.env->GetProperty(EDIKey::kControl), "000000908");
  EXPECT_EQ(a.env->GetFirstGroup()->GetProperty(EDIKey::kControl), "42");
  EXPECT_EQ(b.env->GetFirstGroup()->GetProperty(EDIKey::kControl), "43");
  // The other partner has no stored numbers: its base (906, 77) plus 1, past the numbers taken.
  EXPECT_EQ(c.env->GetProperty(EDIKey::kControl), "000000909");
  EXPECT_EQ(c.env->GetFirstGroup()->GetProperty(EDIKey::kControl), "78");
}

TEST_F(SplitTest, ATransactionControlNumberCannotLeaveTheFolder) {
  CEDIEnv& env = *Envelope(1);
  // Checks the test data first: the test means something only while the source really carries a
  // path as its control number.
  ASSERT_EQ(env.GetFirstGroup()->GetFirstTransaction()->GetProperty(EDIKey::kControl), "../../x");
  const std::tm now = FixedTime();
  int seq = 0;
  const std::vector<std::string> names =
      BuildTransactionNames(env, ExpandSplitPattern("{txn}", env, &now), seq);
  ASSERT_EQ(SplitFileByTransaction(file_, env, out_, names), SplitResult::kDone);
  // The listing starts one level above out_, so a file written beside that folder would show up
  // here.
  EXPECT_EQ(FilesBelow(scratch_.Path()), std::set<std::string>{"out/.._.._x"});
  // The receiver id with "/" and ":" is cleaned as well.
  EXPECT_EQ(ExpandSplitPattern("{id}", env, &now), "OTHER_CO_1");
}

TEST_F(SplitTest, AnEmptyFolderIsTheCurrentFolder) {
  const std::string before = std::filesystem::current_path();
  std::filesystem::current_path(out_);
  const SplitResult result = SplitFileByTransaction(file_, *Envelope(0), "", {"one.edi", "two.edi"});
  // The current folder belongs to the whole process, so it is put back before anything is checked.
  std::filesystem::current_path(before);
  EXPECT_EQ(result, SplitResult::kDone);
  EXPECT_EQ(FilesBelow(out_), (std::set<std::string>{"one.edi", "two.edi"}));
}

TEST_F(SplitTest, AFileThatCannotBeWrittenFailsTheSplit) {
  std::string error;
  // The split does not create a missing output folder. It fails on the first piece, and the
  // message names that file with the system's reason.
  EXPECT_EQ(SplitFileByTransaction(file_, *Envelope(0), out_ + "/missing", {"a.edi", "b.edi"}, {}, &error),
            SplitResult::kWriteFailed);
  EXPECT_EQ(error, "Could not write '" + out_ + "/missing/a.edi': No such file or directory.");
  {
    // The simulated failure lasts only for this block, and its reason is the "Input/output error"
    // in the message below.
    test::ScopedReplaceFailure failure;
    EXPECT_EQ(SplitFileByEnvelope(file_, out_, {"a.edi", "b.edi"}, {}, &error), SplitResult::kWriteFailed);
  }
  EXPECT_EQ(error, "Could not write '" + out_ + "/a.edi': Input/output error.");
  // Any regular file would be listed, so this also rules out a half-written or temporary file left
  // behind by the failed splits.
  EXPECT_TRUE(FilesBelow(out_).empty());
  // The interchange has two transactions and needs one name for each.
  EXPECT_EQ(SplitFileByTransaction(file_, *Envelope(0), out_, {"only-one.edi"}), SplitResult::kBadNames);
}

TEST_F(SplitTest, ProgressIsReportedAndCancelStopsBeforeTheNextFile) {
  // The callback runs before each piece with the number done so far and the total. At {0, 2} it
  // returns true and a.edi is written; at {1, 2} it returns false, so b.edi is never started and
  // a.edi stays.
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  EXPECT_EQ(SplitFileByTransaction(file_, *Envelope(0), out_, {"a.edi", "b.edi"},
                                   [&](std::size_t done, std::size_t total) {
                                     calls.emplace_back(done, total);
                                     return done < 1;
                                   }),
            SplitResult::kCancelled);
  const std::vector<std::pair<std::size_t, std::size_t>> expected{{0, 2}, {1, 2}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(FilesBelow(out_), std::set<std::string>{"a.edi"});
}

// A cancelled split whose pieces written before the Cancel cannot be put in place did not write
// them: it fails with the file named, it is not a cancel (whose caller tells the files written).
TEST_F(SplitTest, CancelledSplitWhosePiecesCannotBePutInPlaceFails) {
  std::string error;
  // Lets the first piece through and stops at the second, so exactly one piece is pending when the
  // cancel comes.
  const auto stopAtSecond = [](std::size_t done, std::size_t) { return done < 1; };
  {
    test::ScopedReplaceFailure failure;
    EXPECT_EQ(SplitFileByTransaction(file_, *Envelope(0), out_, {"a.edi", "b.edi"}, stopAtSecond, &error),
              SplitResult::kWriteFailed);
  }
  EXPECT_EQ(error, "Could not write '" + out_ + "/a.edi': Input/output error.");
  EXPECT_TRUE(FilesBelow(out_).empty());
  // The same call without the simulated failure is a plain cancel that keeps the first piece,
  // which shows that the result above came from the failed replacement alone.
  EXPECT_EQ(SplitFileByTransaction(file_, *Envelope(0), out_, {"a.edi", "b.edi"}, stopAtSecond, &error),
            SplitResult::kCancelled);
  EXPECT_EQ(FilesBelow(out_), std::set<std::string>{"a.edi"});
}

TEST_F(SplitTest, ByEnvelopeWritesEachInterchangeWhole) {
  const std::tm now = FixedTime();
  // An interchange can hold several transactions, so {txn} has no single value here and stays in
  // the name as written. {seq} starts at 1.
  const std::vector<std::string> names = BuildEnvelopeNames(file_, "env{seq}_{env}_{txn}.edi", &now);
  const std::vector<std::string> expected{"env1_000000905_{txn}.edi", "env2_000000906_{txn}.edi"};
  ASSERT_EQ(names, expected);
  ASSERT_EQ(SplitFileByEnvelope(file_, out_, names), SplitResult::kDone);
  CEDIFile first, second;
  ASSERT_EQ(first.ParseFile(out_ + "/" + expected[0]), EDIParseResult::kParsed);
  ASSERT_EQ(second.ParseFile(out_ + "/" + expected[1]), EDIParseResult::kParsed);
  ASSERT_EQ(first.GetEnvelopeCount(), 1);
  // Whole interchanges keep their own control numbers; only pieces split by transaction get new
  // ones.
  EXPECT_EQ(first.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "000000905");
  EXPECT_EQ(first.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 2);
  EXPECT_EQ(second.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "000000906");
}

// The biggest write a split made to its files (through the replaceable write call).
std::size_t largestWrite = 0;
// Both counters are at namespace scope because the lambda that stands in for write captures
// nothing and cannot reach a test's local variables.
int writesMade = 0;

// A file of one interchange is one piece as large as the file: it goes to its file as it is
// written, a write buffer's share at a time, and is never held whole beside its model. The piece
// holds the interchange's bytes as the model writes them.
TEST_F(SplitTest, APieceGoesToItsFileAsItIsWritten) {
  std::string text = "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1200*U*00401*000000001*0*P*>~\n"
                     "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n";
  // The control numbers run from 1001 to 4000, four digits throughout, so each transaction takes
  // 93 bytes with its line ends and all of them 279,000.
  const int transactions = 3000;  // some 250 KB: several write buffers
  for (int n = 1; n <= transactions; ++n) {
    const std::string control = std::to_string(1000 + n);
    text += "ST*850*" + control + "~\nBEG*00*SA*PO" + control + "**20261213~\nPO1*1*2*EA*3.50**UP*012345678905~\nCTT*1~\nSE*5*" +
            control + "~\n";
  }
  text += "GE*" + std::to_string(transactions) + "*1~\nIEA*1*000000001~\n";
  CEDIFile one;
  CFileStream in;
  in.OpenMemory(text);
  ASSERT_EQ(one.Parse(in, -1), EDIParseResult::kParsed);
  // The expected bytes come from the model's own Write into memory, not from the input text, so
  // the comparison does not depend on the writer repeating the input's layout.
  std::string expected;
  CFileStream written;
  written.OpenMemoryOutput(expected);
  one.Write(written);
  written.Close();
  // Guards the test itself: a piece that fitted into one write buffer would meet the size limit
  // below without proving anything.
  ASSERT_GT(expected.size(), std::size_t{200} << 10);

  // A copy of the calls, since GetFileReplaceCalls returns a reference to the set in use, which is
  // changed next.
  const FileReplaceCalls real = GetFileReplaceCalls();
  largestWrite = 0;
  writesMade = 0;
  GetFileReplaceCalls().write = [](int fd, const void* buf, size_t n) -> ssize_t {
    largestWrite = std::max(largestWrite, n);
    ++writesMade;
    // The bytes still go to the real file, so the result can be compared afterwards.
    return ::write(fd, buf, n);
  };
  const SplitResult result = SplitFileByEnvelope(one, out_, {"one.edi"});
  // Restored before the first ASSERT_, which would leave the function on failure and let later
  // tests run with the counting write.
  GetFileReplaceCalls() = real;
  ASSERT_EQ(result, SplitResult::kDone);
  // A piece held whole and written in one go would count 1 here. More than 200 KB in writes of at
  // most 65 KB takes at least four, so the bound leaves some room.
  EXPECT_GE(writesMade, 3);
  EXPECT_LE(largestWrite, std::size_t{65} << 10);  // a write buffer of 64 KB and the segment that filled it
  std::ifstream piece(out_ + "/one.edi", std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(piece)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, expected);
}

TEST_F(SplitTest, AnEdifactPieceKeepsItsSyntax) {
  CEDIFile edifact;
  ASSERT_EQ(edifact.ParseFile(Fixture("split.edifact.edi")), EDIParseResult::kParsed);
  CEDIEnv& env = *edifact.GetFirstEnvelope();
  ASSERT_EQ(SplitFileByTransaction(edifact, env, out_, {"1.edi", "2.edi"}), SplitResult::kDone);
  const std::string second = ReadFile(out_ + "/2.edi");
  // Searching backwards from position 0 can match only at the start, so this checks that the piece
  // begins with its UNA line.
  EXPECT_EQ(second.rfind("UNA:+.? '", 0), 0u) << second;
  EXPECT_NE(second.find("UNB+UNOA:2+SENDER1:ZZ+ACME:ZZ+261213:1030+702'"), std::string::npos) << second;
  // The 3 in UNT counts UNH, BGM and UNT, and the 2 after it repeats the reference in UNH.
  EXPECT_NE(second.find("UNH+2+ORDERS:D:96A:UN'\nBGM+220+PO-2+9'\nUNT+3+2'\n"), std::string::npos) << second;
  // With no groups in the interchange, UNZ counts messages, one in this piece, and repeats the 702
  // of the UNB.
  EXPECT_NE(second.find("UNZ+1+702'"), std::string::npos) << second;
}

}  // namespace
}  // namespace tarn
