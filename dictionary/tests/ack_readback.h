#pragma once
// Acknowledgements written the way the batch job writes them, with a data folder of dictionaries,
// a fresh control-number store and a fixed clock, and read back: parse, bind and the structure
// checks of the reply's own dictionary.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/veltra_app.h"
#include "common/registry_store.h"
#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_context.h"
#include "document/veltra_doc.h"
#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tarnix_build_dirs.h"

namespace ack_test {

namespace reg = tarn::reg;

inline constexpr std::time_t kFixedClock = 1797163200;  // 2026-12-13 12:00:00 UTC

inline void PutString(const char* key, const char* name, const std::string& value) {
  ASSERT_EQ(reg::PutValue(reg::HKEY_LOCAL_MACHINE, key, name, reg::REG_SZ, value.c_str(),
                          static_cast<std::uint32_t>(value.size() + 1)),
            reg::ERROR_SUCCESS);
}

inline std::string ReadAll(const std::string& path) { return samples::ReadBytes(path); }

// Every error message of the file and everything in it, as "tag: code text" lines.
inline void CollectErrors(const CEDIParseMessage* first, const std::string& where, std::vector<std::string>& out) {
  for (const CEDIParseMessage* m = first; m; m = m->GetNext()) {
    if (!m->IsFlagged()) out.push_back(where + ": " + std::to_string(m->GetCode()) + " " + m->GetText());
  }
}

// Findings a validation run reports into its sink.
class FindingSink : public CEDIValidateContext {
 public:
  explicit FindingSink(std::vector<std::string>& out) : m_out(out) {}
  void Report(char kind, int code, std::string_view text) override {
    std::string line = std::string("finding ") + kind + " " + std::to_string(code) + " '" + std::string(text) + "'";
    if (currentTransaction) line += " in " + currentTransaction->GetProperty(EDIKey::kTxn);
    line += " segment " + std::to_string(segmentPosition) + " element " + std::to_string(elementPosition);
    m_out.push_back(line);
  }
  void Begin(char) override {}
  void End(char) override {}

 private:
  std::vector<std::string>& m_out;
};

inline bool IsAcknowledgementGroup(const CEDIGrp& group) {
  const std::string& name = group.GetProperty(EDIKey::kGroup);
  return name == "FA" || name == "CONTRL";
}

inline bool IsAcknowledgementTxn(const CEDITxn& txn) {
  const std::string& type = txn.GetProperty(EDIKey::kTxn);
  return type == "997" || type == "CONTRL";
}

// Reads a written reply back: parse status, dictionary binding, the validation of every
// interchange and the structure checks of the acknowledgement messages themselves, which
// validation of an interchange passes over. Without `bind` (no dictionary for the reply's
// version) only the parse counts. Answers every problem; empty when it is clean.
inline std::vector<std::string> ReadBackProblems(CEDIDictionaryManager* manager, const std::string& path,
                                                 bool bind = true) {
  std::vector<std::string> problems;
  CEDIFile reply;
  if (const EDIParseResult status = reply.ParseFile(path); status != EDIParseResult::kParsed)
    problems.push_back("parse status " + std::to_string(ParseResultNumber(status)));
  if (reply.GetEnvelopeCount() == 0) problems.push_back("no interchange");
  if (bind && !LoadFileDictionaries(manager, reply, 1))
    problems.push_back("dictionaries not bound");
  FindingSink sink(problems);
  for (CEDIEnv* env = bind ? reply.GetFirstEnvelope() : nullptr; env; env = env->GetNext()) {
    ValidateInterchange(*env, sink);
    for (CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) {
      if (!group->GetDictionary()) problems.push_back("group without dictionary: " + group->GetProperty(EDIKey::kGroup));
      const bool skipped = IsAcknowledgementGroup(*group);
      sink.currentInterchange = env;
      sink.currentGroup = group;
      if (skipped) ValidateGroup(*group, sink);
      for (CEDITxn* txn = group->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
        if (skipped || IsAcknowledgementTxn(*txn)) ValidateStructure(*txn, &sink, 1);
      }
    }
  }
  CollectErrors(reply.Messages().GetFirst(), "file", problems);
  for (const CEDIEnv* env = reply.GetFirstEnvelope(); env; env = env->GetNext()) {
    CollectErrors(env->Messages().GetFirst(), "interchange", problems);
    for (const CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) {
      CollectErrors(group->Messages().GetFirst(), "group", problems);
      for (const CEDITxn* txn = group->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
        CollectErrors(txn->Messages().GetFirst(), txn->GetProperty(EDIKey::kTxn), problems);
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext())
          CollectErrors(seg->Messages().GetFirst(), seg->GetTag(), problems);
      }
    }
  }
  if (reply.GetErrorCount() != 0 && problems.empty()) problems.push_back("error count " + std::to_string(reply.GetErrorCount()));
  return problems;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A data folder of dictionaries, an empty control-number store of this test (numbers start at
// 1) and the clock pinned to noon UTC. The small test dictionaries know the orders and their
// acknowledgement; the shipped ones are what users acknowledge real files with.
class AckReadBack : public testing::Test {
 protected:
  virtual const char* DataFolder() const { return TARNIX_DICTIONARY_DIR; }
  void SetUp() override {
    ResetStandardVersionLists();
    PutString("SOFTWARE\\Corvane\\Dravo", "DataPath", DataFolder());
    const std::string program = scratch_ / "program";
    std::filesystem::create_directories(program + "/zevuzoz");
    std::ofstream(program + "/zevuzoz/controls.ini").close();
    PutString("SOFTWARE\\Halvern\\Quenby\\Directories", "ProgramDirectory", program);
    ::tzset();
    EDIClock::Set(kFixedClock);
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->Initialize();
  }
  void TearDown() override {
    manager_.reset();
    EDIClock::Reset();
    ResetStandardVersionLists();
  }

  // The source opened as the batch run opens it for the acknowledgement job (segments not
  // placed: the job's validation places them), then acknowledged by the batch job: one
  // reply file per interchange (the job answers the first one; each interchange is dropped
  // after its turn so that the next one comes first). Answers the paths of the replies the
  // job wrote; an interchange the job refuses has none, and `refused` counts it. With
  // `placeOnOpen` the document is opened as for every other job (placed, then validated again).
  std::vector<std::string> AcknowledgeEach(const std::string& source, const std::string& name, int* refused = nullptr,
                                           bool placeOnOpen = false) {
    std::vector<std::string> replies;
    if (refused) *refused = 0;
    tarn::CVeltraDoc doc(manager_.get());
    doc.SetPlaceOnOpen(placeOnOpen);
    if (!doc.OpenFile(source, true, true) || !doc.GetFile()) return replies;
    tarn::CVeltraApp app;
    for (int n = 1; doc.GetFirstEnvelope(); ++n) {
      const std::string target = scratch_ / (name + "." + std::to_string(n) + ".ack");
      CEDIEnv* answered = doc.GetFirstEnvelope();
      if (app.RunBatchAck(doc, target) == 0) {
        replies.push_back(target);
        // The job takes the interchange it answered from the file.
        EXPECT_NE(doc.GetFirstEnvelope(), answered);
      } else {
        if (refused) ++*refused;
        EXPECT_FALSE(std::filesystem::exists(target)) << "a refused acknowledgement left " << target;
      }
      // One refused before its reply was built is still there.
      if (doc.GetFirstEnvelope() == answered) doc.GetFile()->RemoveEnvelope(answered);
    }
    return replies;
  }

  std::string WriteSource(const std::string& name, const std::string& text) {
    const std::string path = scratch_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  tarn::test::ScopedRegistry registry_;
  tarn::test::ScopedEnv tz_{"TZ", "UTC"};
  tarn::test::ScratchDir scratch_{"tarnwell-acks"};
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

// The same with the dictionaries the program ships.
class ShippedAckReadBack : public AckReadBack {
 protected:
  const char* DataFolder() const override { return TARNIX_SHIPPED_DICTIONARY_DIR; }
};

}  // namespace ack_test
