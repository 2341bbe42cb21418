// The acknowledgement job opens a file without placing its segments and lets its validation
// place them, once: its replies and findings must be those of a document that was placed on
// open and validated again, for every sample and for files whose placement depends on the
// rows a first walk bound.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/tests/ack_readback.h"

namespace {

using ack_test::ReadAll;

class AckOneWalk : public ack_test::ShippedAckReadBack {
 protected:
  // Every reply of the source's interchanges (as AcknowledgeEach writes them) with a fresh
  // control-number store, so that both ways of opening number their replies alike.
  std::vector<std::string> Replies(const std::string& source, const std::string& name, bool placeOnOpen) {
    std::ofstream(scratch_ / "program/zevuzoz/controls.ini", std::ios::trunc).close();
    std::vector<std::string> texts;
    int refused = 0;
    for (const std::string& path : AcknowledgeEach(source, name + (placeOnOpen ? ".placed" : ".once"), &refused,
                                                   placeOnOpen))
      texts.push_back(ReadAll(path));
    texts.push_back("refused " + std::to_string(refused));
    return texts;
  }

  // What validation of every interchange reports, with the position of each finding.
  std::vector<std::string> Findings(const std::string& source, bool placeOnOpen) {
    std::vector<std::string> lines;
    tarn::CVeltraDoc doc(manager_.get());
    doc.SetPlaceOnOpen(placeOnOpen);
    if (!doc.OpenFile(source, true, true) || !doc.GetFile()) return {"not opened"};
    ack_test::FindingSink sink(lines);
    for (CEDIEnv* env = doc.GetFirstEnvelope(); env; env = env->GetNext()) ValidateInterchange(*env, sink);
    return lines;
  }

  void ExpectSameBothWays(const std::string& source, const std::string& name) {
    SCOPED_TRACE(name);
    const std::vector<std::string> once = Replies(source, name, false);
    const std::vector<std::string> placed = Replies(source, name, true);
    EXPECT_EQ(once, placed);
    EXPECT_EQ(Findings(source, false), Findings(source, true));
  }
};

// 837 claims of the 5010 guide: the guide's context usages and the loops told apart by
// qualifiers, where a strict and a loose row search answer differently; one claim lacks its
// mandatory HI and one service line carries a value too long.
const char k837[] =
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*000000001*0*P*:~\n"
    "GS*HC*SENDER*RECEIVER*20261213*1200*1*X*005010X222A1~\n"
    "ST*837*0001*005010X222A1~\n"
    "BHT*0019*00*9320869*20261213*1200*CH~\n"
    "NM1*41*2*BILLING SERVICE*****46*277943081~\n"
    "PER*IC*JANE*TE*5555551234~\n"
    "NM1*40*2*PAYER NAME*****46*58356~\n"
    "HL*1**20*1~\n"
    "NM1*85*2*CLINIC 14*****XX*9677197024~\n"
    "N3*1 HEALTH WAY~\n"
    "N4*CITY*NY*10001~\n"
    "REF*EI*892178135~\n"
    "HL*2*1*22*0~\n"
    "SBR*P*18*******CI~\n"
    "NM1*IL*1*DOE*JOHN****MI*143428946~\n"
    "DMG*D8*19700101*M~\n"
    "NM1*PR*2*INSURER*****PI*32183~\n"
    "CLM*54500440*852.00***11:B:1*Y*A*Y*Y~\n"
    "HI*ABK:J209~\n"
    "LX*1~\n"
    "SV1*HC:99213*183.00*UN*1***1~\n"
    "DTP*472*D8*20261201~\n"
    "CLM*54500441*200.00***11:B:1*Y*A*Y*Y~\n"
    "LX*1~\n"
    "SV1*HC:99213*200.00*UN*1***1~\n"
    "DTP*472*D8*202612011~\n"
    "SE*24*0001~\n"
    "GE*1*1~\n"
    "IEA*1*000000001~\n";

TEST_F(AckOneWalk, RepliesAndFindingsOfFixturesAreTheSameWhetherPlacedOnOpenOrNot) {
  const std::string path = WriteSource("claims.837", k837);
  ExpectSameBothWays(path, "claims.837");
  // The fixture must give findings, or the comparison shows little.
  const std::vector<std::string> findings = Findings(path, false);
  EXPECT_GE(findings.size(), 2u);
  const std::vector<std::string> replies = Replies(path, "claims.837", false);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_NE(replies[0].find("ST*999*"), std::string::npos) << replies[0];
  EXPECT_NE(replies[0].find("IK5*R"), std::string::npos) << replies[0];
}

TEST_F(AckOneWalk, RepliesAndFindingsOfEverySampleAreTheSameWhetherPlacedOnOpenOrNot) {
  const std::filesystem::path dir = samples::Dir();
  if (!std::filesystem::is_regular_file(dir / "MANIFEST.tsv")) GTEST_FAIL() << "no samples in " << dir;
  int compared = 0;
  for (const std::string& file : samples::Files(dir)) {
    std::string name = file;
    for (char& c : name)
      if (c == '/' || c == ',') c = '_';
    ExpectSameBothWays((dir / file).string(), name);
    ++compared;
  }
  EXPECT_GT(compared, 60);
}

}  // namespace
