// Every sample of the samples folder acknowledged by the batch job (tarnix FILE /FA:ACK), and
// every acknowledgement written validated by the batch job a user runs on it (tarnix ACK
// /VALIDATE /VERBOSE:LOG), with the dictionaries the program ships: an acknowledgement gets no
// finding it did not earn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/batch_sandbox.h"
#include "engine/tests/samples_util.h"

namespace {

// Samples whose acknowledgement carries a finding its source earned it, and why. Every other
// acknowledgement must validate clean.
struct Earned {
  const char* file;
  const char* why;
};

const Earned kEarned[] = {
    // A UNH without a message type: the CONTRL's UCM has none to name (UCM02 is mandatory).
    {"edifact/edinet__edifact.D95B.CUSCAR.EDI", "no message type to answer in UCM02"},
    // HL7 messages damaged by a fuzzer: MSH-10 is gone, so the reply's MSA-2 (required) is empty.
    {"bad/nhapi__id_000087,sig_02,src_000967+001832,op_splice,rep_2", "no MSH-10 to answer in MSA-2"},
    {"bad/nhapi__id_000119,sig_02,src_001911,op_havoc,rep_64", "no MSH-10 to answer in MSA-2"},
    {"bad/nhapi__id_000146,sig_02,src_000682+002159,op_splice,rep_4", "no MSH-10 to answer in MSA-2"},
    {"bad/nhapi__id_000172,sig_02,src_001146+002011,op_splice,rep_16", "no MSH-10 to answer in MSA-2"},
    {"bad/nhapi__id_000176,sig_02,src_002656+002699,op_splice,rep_32", "no MSH-10 to answer in MSA-2"},
    {"bad/nhapi__id_000205,sig_02,src_001449,op_havoc,rep_2",
     "no MSH-10 to answer in MSA-2, and the trigger event it answers in MSH-9 is 'A03*'"},
};

const Earned* FindEarned(const std::string& file) {
  for (const Earned& e : kEarned)
    if (file == e.file) return &e;
  return nullptr;
}

class AckValidates : public BatchSandbox {};

TEST_F(AckValidates, EveryAcknowledgementOfTheSamplesValidatesClean) {
  const std::filesystem::path dir = samples::Dir();
  if (!std::filesystem::is_regular_file(dir / "MANIFEST.tsv")) GTEST_FAIL() << "no samples in " << dir;
  int samplesSeen = 0, written = 0, clean = 0, earned = 0, notWritten = 0;
  for (const std::string& file : samples::Files(dir)) {
    SCOPED_TRACE(file);
    ++samplesSeen;
    std::string name = file;
    for (char& c : name)
      if (c == '/' || c == ',') c = '_';
    const std::string ack = dir_ + "/" + name + ".ack";
    const std::string ackLog = dir_ + "/" + name + ".ack.log";
    if (Tarnix({(dir / file).string(), "/FA:" + ack, "/LOG:" + ackLog}) != 0) {
      // No acknowledgement: the file holds no interchange, or no message has one (the log says).
      EXPECT_FALSE(std::filesystem::exists(ack));
      ++notWritten;
      continue;
    }
    ++written;
    const std::string log = dir_ + "/" + name + ".validate.log";
    const int exit = Tarnix({ack, "/VALIDATE", "/VERBOSE:" + log});
    const Earned* listed = FindEarned(file);
    if (!listed) {
      EXPECT_EQ(exit, 0) << ReadAll(ack) << "\n" << ReadAll(log);
      if (exit == 0) ++clean;
    } else {
      // A listed acknowledgement that validates clean now belongs in the full check.
      EXPECT_NE(exit, 0) << "validates clean now, though listed: " << listed->why;
      ++earned;
    }
  }
  std::printf(
      "samples %d, acknowledgements written %d (clean %d, with earned findings %d), none written %d\n",
      samplesSeen, written, clean, earned, notWritten);
  EXPECT_GT(written, 60);
}

// The acknowledgements of the issue's shapes, as written: the CONTRL of an INVOIC quotes the
// partner's qualifiers as sent and is a UN message whatever the group's agency; the 997 of a
// 002040 group names the earliest release the program has; an HL7 2.4 ACK with several findings
// carries one ERR whose ERR-1 repeats; a TRADACOMS STX has its time with seconds.
TEST_F(AckValidates, TheAcknowledgementsOfTheIssuesShapes) {
  const std::filesystem::path dir = samples::Dir();
  struct Case {
    const char* file;
    const char* pattern;  // what the acknowledgement holds
  };
  const Case cases[] = {
      {"edifact/edifabric__Edifact_INVOIC_D00A_Group.txt",
       "UNH\\+\\d+\\+CONTRL:2:2:UN'UCI\\+131\\+102096559TEST:16:ZZUK\\+PARTNERID:01:ZZUK\\+7'"},
      {"x12/edifabric__X12_810_00204_MultipleGroups.txt", "GS\\*FA\\*[^~]*\\*X\\*003040~ST\\*997\\*"},
      {"odd/hapi__messages.txt",
       "\\|2\\.4\\sMSA\\|AE\\|[^\\r\\n]*\\sERR\\|GT1\\^1\\^1\\^101&Required field missing&HL70357~"
       "\\^\\^\\^100&Segment sequence error&HL70357[^\\r\\n]*\\sMSH"},
      {"tradacoms/edinet__tradacoms.order9.edi", "^STX=ANA:1\\+[^+]*\\+[^+]*\\+\\d{6}:\\d{6}\\+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string ack = dir_ + "/shape.ack";
    ASSERT_EQ(Tarnix({(dir / c.file).string(), "/FA:" + ack, "/LOG:" + dir_ + "/shape.log"}), 0);
    const std::string reply = ReadAll(ack);
    EXPECT_TRUE(std::regex_search(reply, std::regex(c.pattern))) << reply;
    EXPECT_EQ(reply.find("002040"), std::string::npos);
    EXPECT_EQ(Tarnix({ack, "/VALIDATE", "/LOG:" + dir_ + "/shape.log"}), 0) << ReadAll(dir_ + "/shape.log");
    std::filesystem::remove(ack);
  }
}

}  // namespace
