/*
 * Text given to Open is written to a scratch file and loaded through a CVeltraDoc built on the
 * dictionary manager that SetUp starts. Env, Group and Txn then walk from that document to its
 * first envelope, group and transaction without null checks, so a test calls Open before them. The
 * sample texts give such tests one small X12, EDIFACT and HL7 input each.
 */
#pragma once
// A document parsed from EDI text with the build's test dictionaries bound, for the property
// sheet tests.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "common/tests/scratch.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "tarnix_build_dirs.h"

namespace tarn::test {

class SheetDocTest : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = dictmgr_test::StartManagerOn(TARNIX_BUILD_DICTIONARY_DIR); }
  void TearDown() override {
    // The document was built on a raw pointer to the manager, so it has to go first.
    doc_.reset();
    manager_.reset();
    ResetStandardVersionLists();
  }
  // Writes the text to a file of the scratch folder and opens it as the program does.
  CVeltraDoc& Open(const std::string& text, const std::string& name = "in.edi") {
    path_ = dir_.Path() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // OpenFile reads it.
    std::ofstream(path_, std::ios::binary) << text;
    // A second Open destroys the earlier document, and references taken from it dangle.
    doc_ = std::make_unique<CVeltraDoc>(manager_.get());
    EXPECT_TRUE(doc_->OpenFile(path_, true, true));
    return *doc_;
  }
  CEDIEnv& Env() { return *doc_->GetFirstEnvelope(); }
  CEDIGrp& Group() { return *Env().GetFirstGroup(); }
  CEDITxn& Txn() { return *Group().GetFirstTransaction(); }

  ScopedRegistry registry_;
  ScratchDir dir_{"tarnwell-sheets"};
  std::unique_ptr<CEDIDictionaryManager> manager_;
  std::unique_ptr<CVeltraDoc> doc_;
  std::string path_;
};

// SE carries 3 because the count takes in ST and SE themselves around BEG.
inline const char kX12Order[] =
    "ISA*00*          *00*          *ZZ*SENDER         *01*RECEIVER       "
    "*261213*1030*U*00401*000000101*0*T*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*101*X*004010~\n"
    "ST*850*0001~\n"
    "BEG*00*SA*PO-4471**20261213~\n"
    "SE*3*0001~\n"
    "GE*1*101~\n"
    "IEA*1*000000101~\n";

inline const char kEdifactOrder[] =
    "UNA:+.? '\n"
    "UNB+UNOA:2+SENDER:ZZ+RECEIVER:ZZ+261213:1030+202'\n"
    "UNH+1+ORDERS:D:96A:UN'\n"
    "BGM+220+PO-50'\n"
    "UNT+3+1'\n"
    "UNZ+1+202'\n";

inline const char kHL7Admit[] =
    "MSH|^~\\&|SENDAPP|SENDFAC|RECVAPP|RECVFAC|20261213103000||ADT^A01|MSG0001|P|2.3\r"
    "EVN|A01|20261213103000\r"
    "PID|1||12345||DOE^JOHN\r";

}  // namespace tarn::test
