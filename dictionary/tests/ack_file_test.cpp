// The acknowledgement as a file: built with a pinned clock and a fresh control-number store
// from one X12 group of two valid 850s, written whole, it is the expected 997 interchange,
// it reads back without errors, and the store holds the numbers it drew.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_fa.h"
#include "dictionary/tests/shipped_fixture.h"
#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_stream.h"
#include "engine/tests/samples_util.h"
#include "engine/tests/write_util.h"
#include "tarnix_build_dirs.h"

namespace {

constexpr std::time_t kNoon = 1765627200;  // 2025-12-13 12:00:00 UTC

const char kTwo850[] =
    "ISA*00*          *00*          *ZZ*ACMESHOP       *01*SUPPLIER       *251212*0900*U*00401*000000017*0*P*>~\n"
    "GS*PO*ACMESHOP*SUPPLIER*20251212*0900*7*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO1**20251212~\nPO1*1*2*EA*9.5**VP*A1~\nCTT*1~\nSE*5*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO2**20251212~\nPO1*1*4*EA*1.25**VP*B2~\nCTT*1~\nSE*5*0002~\n"
    "GE*2*7~\nIEA*1*000000017~\n";

// The test dictionaries of the build hold the 850 and the 997 of 4010.
class AckFileTest : public ShippedDictionariesTest {
 protected:
  AckFileTest() : ShippedDictionariesTest(TARNIX_DICTIONARY_DIR) {}
};

TEST_F(AckFileTest, TwoValid850sGiveA997ThatReadsBack) {
  EDIClock::Set(kNoon);
  CFileStream in;
  in.OpenMemory(kTwo850);
  CEDIFile source;
  ASSERT_EQ(source.Parse(in, -1), EDIParseResult::kParsed);
  LoadFileDictionaries(&Manager(), source, 0);
  ASSERT_NE(source.GetFirstEnvelope()->GetFirstGroup()->GetDictionary(), nullptr);
  ASSERT_EQ(source.GetErrorCount(), 0);
  CEDIValidateFA builder(&Manager());
  ValidateInterchange(*source.GetFirstEnvelope(), builder);

  const std::string written = WrittenText(*builder.GetReplyFile());
  EXPECT_EQ(written,
            "ISA*00*          *00*          *01*SUPPLIER       *ZZ*ACMESHOP       *251213*1200*U*00401*000000001*0*P*>~"
            "GS*FA*SUPPLIER*ACMESHOP*20251213*1200*1*X*004010~"
            "ST*997*00001~AK1*PO*7~AK2*850*0001~AK5*A~AK2*850*0002~AK5*A~AK9*A*2*2*2~SE*8*00001~"
            "GE*1*1~IEA*1*000000001~");

  // Read back: no parse error, and the 997 is valid against its dictionary too.
  CFileStream replyIn;
  replyIn.OpenMemory(written);
  CEDIFile back;
  EXPECT_EQ(back.Parse(replyIn, -1), EDIParseResult::kParsed);
  LoadFileDictionaries(&Manager(), back, 0);
  ASSERT_EQ(back.GetEnvelopeCount(), 1);
  EXPECT_NE(back.GetFirstEnvelope()->GetFirstGroup()->GetDictionary(), nullptr);
  EXPECT_EQ(back.GetErrorCount(), 0);
  EXPECT_EQ(back.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 1);

  // The store was fresh: the first numbers of the partner's section were drawn.
  EXPECT_EQ(samples::ReadBytes(ControlsPath()), "[ZZ_ACMESHOP]\nENVELOPE=000000001\nGROUP=1\nTXN=00001\n");
}

// One valid 850 in an interchange of its own, numbered as a batch of many small files is.
std::string Small850(int number) {
  char text[512];
  std::snprintf(text, sizeof text,
                "ISA*00*          *00*          *ZZ*ACMESHOP       *01*SUPPLIER       *251212*0900*U*00401*%09d*0*P*>~\n"
                "GS*PO*ACMESHOP*SUPPLIER*20251212*0900*%d*X*004010~\n"
                "ST*850*0001~\nBEG*00*SA*PO1**20251212~\nPO1*1*2*EA*9.5**VP*A1~\nCTT*1~\nSE*5*0001~\n"
                "GE*1*%d~\nIEA*1*%09d~\n",
                number, number, number, number);
  return text;
}

// The batch jobs read the control numbers of every interchange and group (the checks, the
// acknowledgement, the XML export): interchanges and groups that keep theirs packed keep them so
// through all of it, and what the jobs write carries each one's own numbers.
TEST_F(AckFileTest, BatchJobsReadPackedControlNumbersWithoutMakingTheirTexts) {
  EDIClock::Set(kNoon);
  const std::string bytes = Small850(41) + Small850(42) + Small850(43);
  CFileStream in;
  in.OpenMemory(bytes);
  CEDIFile source;
  ASSERT_EQ(source.Parse(in, -1), EDIParseResult::kParsed);
  LoadFileDictionaries(&Manager(), source, 0);
  ASSERT_EQ(source.GetErrorCount(), 0);
  auto packedLevels = [&source] {
    int packed = 0;
    for (const CEDIEnv* env = source.GetFirstEnvelope(); env; env = env->GetNext())
      packed += env->IsControlPacked() + env->GetFirstGroup()->IsControlPacked();
    return packed;
  };
  ASSERT_EQ(packedLevels(), 4);  // the second and third interchanges and their groups

  CEDIValidateFA builder(&Manager());
  for (CEDIEnv* env = source.GetFirstEnvelope(); env; env = env->GetNext()) ValidateInterchange(*env, builder);
  std::string xml;
  CFileStream xmlOut;
  xmlOut.OpenMemoryOutput(xml);
  EXPECT_EQ(source.WriteXml(xmlOut, nullptr, nullptr), 0);
  xmlOut.Close();
  EXPECT_EQ(packedLevels(), 4);

  const std::string reply = WrittenText(*builder.GetReplyFile());
  for (const char* ak1 : {"AK1*PO*41~", "AK1*PO*42~", "AK1*PO*43~"}) EXPECT_NE(reply.find(ak1), std::string::npos) << ak1;
  for (const char* control : {"\"000000041\"", "\"000000042\"", "\"000000043\""})
    EXPECT_NE(xml.find(control), std::string::npos) << control;
  EXPECT_EQ(source.GetErrorCount(), 0);
  EXPECT_EQ(WrittenText(source), bytes);
}

}  // namespace
