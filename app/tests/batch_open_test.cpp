// The batch jobs' open parses the model straight from the file, without the copy of its bytes
// the window's open keeps: the model, its findings (placed on open or not) and what it writes
// back are the same either way, for every sample and for a file whose pieces straddle the file
// reader's buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/tests/scratch.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "dictionary/tests/model_errors.h"
#include "document/doc_engine.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tarnix_build_dirs.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

const std::atomic<bool> kNever{false};

// What an open gives: whether the file was read, the model's counts, every error with where it
// is, and the model written back.
std::string Describe(ParsedFile& parsed) {
  std::string text = "read " + std::to_string(parsed.read) + " error " + std::to_string(parsed.error) + "\n";
  if (!parsed.file) return text + "no model\n";
  CEDIFile& file = *parsed.file;
  text += "interchanges " + std::to_string(file.GetEnvelopeCount()) + " errors " +
          std::to_string(file.GetErrorCount()) + " flagged " + std::to_string(file.GetFlaggedCount()) + "\n";
  ErrorList errors;
  errors.Collect(file);
  text += errors.Text();
  text += "tail [" + std::string(file.GetUnreadTail()) + "]\n";
  std::string written;
  WriteModelBytes(file, written);
  return text + "written [" + written + "]\n";
}

// Both opens of one file, placed on open or not, must describe the same.
void ExpectSameOpen(CEDIDictionaryManager* manager, const std::string& path) {
  for (const bool place : {true, false}) {
    SCOPED_TRACE(place ? "placed" : "definitions only");
    ParsedFile kept, streamed;
    ReadParseAndBind(manager, path, kept, [](int) {}, kNever, place, true);
    ReadParseAndBind(manager, path, streamed, [](int) {}, kNever, place, false);
    EXPECT_EQ(streamed.bytes, nullptr) << "the batch open keeps no copy of the file";
    EXPECT_EQ(Describe(streamed), Describe(kept));
  }
}

class BatchOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = dictmgr_test::StartManagerOn((fs::path(TARNIX_BIN_DIR).parent_path() / "share/tarnix/dictionaries").string());
  }
  void TearDown() override {
    manager_.reset();
    ResetStandardVersionLists();
  }

  test::ScopedRegistry registry_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
  test::ScratchDir dir_{"batch-open"};
};

TEST_F(BatchOpen, EverySampleOpensTheSameFromTheFile) {
  const fs::path dir = samples::Dir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  int opened = 0;
  for (const std::string& name : samples::Files(dir)) {
    SCOPED_TRACE(name);
    ExpectSameOpen(manager_.get(), (dir / name).string());
    ++opened;
  }
  EXPECT_GT(opened, 50);
}

// Interchanges across many 64 KB buffers of the file reader: a byte-order mark, text that is no
// EDI between them, X12 orders with findings (a stale count), EDIFACT messages, and a last
// interchange cut off before its trailers.
TEST_F(BatchOpen, AFileLargerThanTheReadersBufferOpensTheSame) {
  std::string edi = "\xEF\xBB\xBF";
  for (int i = 1; i <= 1000; ++i) {
    const std::string n = std::to_string(1000000000 + i).substr(1);
    if (i % 3 == 0) {
      edi += "UNA:+.? 'UNB+UNOA:3+SENDER+RECEIVER+261213:1200+" + n + "'UNH+1+ORDERS:D:96A:UN'BGM+220+PO" + n +
             "+9'DTM+137:20261213:102'UNT+3+1'UNZ+1+" + n + "'\n";
      continue;
    }
    edi += "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*" + n +
           "*0*P*>~\nGS*PO*SENDER*RECEIVER*20261213*1200*" + std::to_string(i) + "*X*004010~\n";
    for (int t = 1; t <= 3; ++t) {
      edi += "ST*850*000" + std::to_string(t) + "~\nBEG*00*SA*PO" + n + "**20261213~\n";
      for (int line = 1; line <= 4; ++line)
        edi += "PO1*" + std::to_string(line) + "*10*EA*9.95**VP*ITEM" + std::to_string(line) + "~\n";
      edi += "CTT*4~\nSE*" + std::string(i % 7 == 0 ? "9" : "8") + "*000" + std::to_string(t) + "~\n";
    }
    edi += "GE*3*" + std::to_string(i) + "~\nIEA*1*" + n + "~\n";
    if (i % 50 == 0) edi += "a line that is no EDI\n";
  }
  edi += "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000999*0*P*>~\n"
         "GS*PO*SENDER*RECEIVER*20261213*1200*999*X*004010~\nST*850*0001~\nBEG*00*SA*PO1**20261213~\n";
  ASSERT_GT(edi.size(), 6u * 65536u);
  const std::string path = dir_ / "big.edi";
  std::ofstream(path, std::ios::binary) << edi;
  ExpectSameOpen(manager_.get(), path);

  ParsedFile streamed;
  ReadParseAndBind(manager_.get(), path, streamed, [](int) {}, kNever, true, false);
  ASSERT_TRUE(streamed.file);
  // The last interchange, cut off before its SE, GE and IEA, is in the model with what it holds.
  EXPECT_EQ(streamed.file->GetEnvelopeCount(), 1001);
  EXPECT_GT(streamed.file->GetErrorCount(), 0);
  EXPECT_TRUE(streamed.file->GetLastEnvelope()->IsTrailerMissing());
  EXPECT_TRUE(streamed.file->GetUnreadTail().empty());

  // The window's open reads the values from the bytes it keeps; the batch open copies them.
  ParsedFile kept;
  ReadParseAndBind(manager_.get(), path, kept, [](int) {}, kNever, true, true);
  ASSERT_TRUE(kept.file && kept.bytes);
  auto firstSegment = [](const ParsedFile& parsed) {  // behind the ST
    return parsed.file->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction()->GetFirstSegment()->GetNext();
  };
  EXPECT_STREQ(firstSegment(kept)->GetTag(), "BEG");
  EXPECT_TRUE(firstSegment(kept)->ValuesInInput());
  EXPECT_FALSE(firstSegment(streamed)->ValuesInInput());
}

TEST_F(BatchOpen, AFileThatCannotBeReadIsReportedAsTheWindowsOpenReportsIt) {
  const std::string missing = dir_ / "missing.edi";
  ParsedFile streamed;
  ReadParseAndBind(manager_.get(), missing, streamed, [](int) {}, kNever, true, false);
  EXPECT_FALSE(streamed.read);
  EXPECT_EQ(streamed.error, ENOENT);
  EXPECT_FALSE(streamed.file);
  ExpectSameOpen(manager_.get(), missing);
  ExpectSameOpen(manager_.get(), dir_.Path());  // a folder: read as the window's open reads it
}

}  // namespace
}  // namespace tarn
