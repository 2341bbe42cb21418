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
#include <string>
#include <vector>

#include "app/tests/registry_sandbox.h"
#include "app/veltra_app.h"
#include "common/quiet.h"
#include "common/scoped_override.h"
#include "engine/tests/samples_util.h"
#include "tarnix_build_dirs.h"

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

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AckValidates : public RegistrySandbox {
 protected:
  void SetUp() override {
    RegistrySandbox::SetUp();
    Set(tarn::reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", TARNIX_SHIPPED_DICTIONARY_DIR);
    data_.emplace("XDG_DATA_HOME", dir_ + "/data");
    state_.emplace("XDG_STATE_HOME", dir_ + "/state");
  }
  // Runs tarnix with the words as a batch job in this process; its exit code.
  static int Tarnix(std::vector<std::string> words) {
    words.insert(words.begin(), "tarnix");
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    tarn::CVeltraApp app;
    EXPECT_EQ(app.StartCore(static_cast<int>(argv.size()), argv.data()), tarn::RunKind::Batch);
    return app.RunBatch();
  }

  tarn::ScopedOverride quiet_{tarn::GetQuietFlag, tarn::SetQuietFlag, 0};
  std::optional<tarn::test::ScopedEnv> data_;
  std::optional<tarn::test::ScopedEnv> state_;
};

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

}  // namespace
