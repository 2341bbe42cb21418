// Every sample of the samples folder acknowledged by the batch job with the shipped dictionaries;
// every reply must read back without an error.
#include "dictionary/tests/ack_readback.h"

namespace {

using ack_test::Join;
using ack_test::ReadAll;
using ack_test::ReadBackProblems;

// Samples that do not give replies which read back in full, and why. Every other sample must
// give at least one reply, and every reply must read back clean.
enum class Skip {
  NotOpened,          // the document holds no interchange: the batch job refuses the file
  NoAcknowledgement,  // the job writes nothing: no message has an acknowledgement
  NoDictionary,       // written, but no shipped dictionary knows the reply's version: parse only
  NotClean,           // written, but a reply does not read back clean for the reason given: parse only
};

struct Skipped {
  const char* file;
  Skip skip;
  const char* why;
};

const Skipped kSkipped[] = {
    {"bad/edifabric__X12_810_00204_InvalidHeader.txt", Skip::NotOpened, "no ISA header"},
    {"bad/imsweb__x12_bad_first_line.txt", Skip::NotOpened, "ISA separators cannot be read"},
    {"bad/nhapi__nullref1", Skip::NotOpened, "no MSH segment"},
    {"odd/apfelfrisch__custom-una.txt", Skip::NotOpened, "UNA only"},
    {"odd/apfelfrisch__edifact.txt", Skip::NotOpened, "UNH without UNB"},
    {"odd/edinet__edifact.D95B.Issue137.EDI", Skip::NotOpened, "UNH without UNB"},
    {"bad/nhapi__id_000001,sig_02,src_000000,op_havoc,rep_16", Skip::NoAcknowledgement, "damaged HL7"},
    {"bad/nhapi__id_000055,sig_02,src_000959+000226,op_splice,rep_16", Skip::NoAcknowledgement, "damaged HL7"},
    {"bad/nhapi__id_000064,sig_02,src_000051+000380,op_splice,rep_16", Skip::NoAcknowledgement, "damaged HL7"},
    {"bad/nhapi__id_000125,sig_02,src_004230+004691,op_splice,rep_16", Skip::NoAcknowledgement, "damaged HL7"},
    {"bad/nhapi__id_000213,sig_02,src_001353+000130,op_splice,rep_8", Skip::NoAcknowledgement, "damaged HL7"},
    {"bad/nhapi__so2", Skip::NoAcknowledgement, "HL7 2.8.1: no dictionary shipped"},
    {"bad/nhapi__so3", Skip::NoAcknowledgement, "damaged HL7"},
    {"bad/nhapi__stackoverflow2", Skip::NoAcknowledgement, "damaged HL7"},
    {"hl7/hapi__cv.04_001_chem.hl7", Skip::NoAcknowledgement, "ERP_R09 has no acknowledgement"},
    // HL7 2.2 messages damaged by a fuzzer: MSH-10 is gone, so the reply's MSA-2 is empty.
    {"edifact/edinet__edifact.D95B.CUSCAR.EDI", Skip::NotClean, "UNH without a message type: the UCM names none"},
    {"bad/nhapi__id_000087,sig_02,src_000967+001832,op_splice,rep_2", Skip::NotClean, "no MSH-10"},
    {"bad/nhapi__id_000119,sig_02,src_001911,op_havoc,rep_64", Skip::NotClean, "no MSH-10"},
    {"bad/nhapi__id_000146,sig_02,src_000682+002159,op_splice,rep_4", Skip::NotClean, "no MSH-10"},
    {"bad/nhapi__id_000172,sig_02,src_001146+002011,op_splice,rep_16", Skip::NotClean, "no MSH-10"},
    {"bad/nhapi__id_000176,sig_02,src_002656+002699,op_splice,rep_32", Skip::NotClean, "no MSH-10"},
    {"bad/nhapi__id_000205,sig_02,src_001449,op_havoc,rep_2", Skip::NotClean, "no MSH-10"},
};

const Skipped* FindSkipped(const std::string& file) {
  for (const Skipped& s : kSkipped)
    if (file == s.file) return &s;
  return nullptr;
}

class SampleAckReadBack : public ack_test::ShippedAckReadBack {};

TEST_F(SampleAckReadBack, EverySampleGivesRepliesThatReadBackClean) {
  const std::filesystem::path dir = samples::Dir();
  if (!std::filesystem::is_regular_file(dir / "MANIFEST.tsv")) GTEST_FAIL() << "no samples in " << dir;
  int checked = 0;
  for (const std::string& file : samples::Files(dir)) {
    SCOPED_TRACE(file);
    std::string name = file;
    for (char& c : name)
      if (c == '/' || c == ',') c = '_';
    int refused = 0;
    const std::vector<std::string> replies = AcknowledgeEach((dir / file).string(), name, &refused);
    const Skipped* skipped = FindSkipped(file);
    if (skipped && skipped->skip != Skip::NoDictionary && skipped->skip != Skip::NotClean) {
      // Listed as not answered: the list must stay true.
      SCOPED_TRACE(skipped->why);
      EXPECT_EQ(replies, std::vector<std::string>{});
      EXPECT_EQ(refused > 0, skipped->skip == Skip::NoAcknowledgement);
      continue;
    }
    EXPECT_FALSE(replies.empty()) << "no acknowledgement";
    EXPECT_EQ(refused, 0);
    for (const std::string& reply : replies) {
      const std::vector<std::string> problems = ReadBackProblems(manager_.get(), reply, !skipped);
      EXPECT_TRUE(problems.empty()) << reply << "\n" << ReadAll(reply) << "\n" << Join(problems);
    }
    if (!skipped) {
      ++checked;
    } else if (skipped->skip == Skip::NoDictionary) {
      // A "no dictionary" entry whose replies bind now belongs in the full check.
      for (const std::string& reply : replies)
        EXPECT_FALSE(ReadBackProblems(manager_.get(), reply).empty()) << "binds now, though listed: " << skipped->why;
    } else {
      // A "not clean" entry whose replies all read back clean now belongs in the full check.
      bool any = false;
      for (const std::string& reply : replies) any = any || !ReadBackProblems(manager_.get(), reply).empty();
      EXPECT_TRUE(any) << "reads back clean now, though listed: " << skipped->why;
    }
  }
  EXPECT_GT(checked, 40);
}

}  // namespace
