// What the program writes from the real-world samples (folder from TARNIX_SAMPLES_DIR, default
// ../shared/samples beside the source tree; skipped when absent), with the shipped dictionaries
// bound: the XML export of every sample is well-formed XML (xmllint accepts it), and the
// acknowledgement of every sample, written as an EDI file, reads back without errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_fa.h"
#include "dictionary/tests/shipped_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "dictionary/edi_xml_export.h"
#include "engine/tests/samples_util.h"
#include "engine/tests/write_util.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kNoon = 1765627200;  // 2025-12-13 12:00:00 UTC

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a command; its output (standard output and error) and exit status.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  status = pclose(pipe);
  return out;
}

// Every error message of a file, one per line.
std::string ErrorTexts(CEDIFile& file) {
  std::string out;
  auto add = [&](const CEDIMessageList& list) {
    for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext())
      if (!m->IsFlagged()) out += std::to_string(m->GetCode()) + " " + m->GetText() + "\n";
  };
  add(file.Messages());
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) add(env->Messages());
  return out;
}

int Transactions(const CEDIFile& file) {
  int count = 0;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) count += g->GetTransactionCount();
  return count;
}

using SamplesOutputTest = ShippedDictionariesTest;

TEST_F(SamplesOutputTest, XmllintAcceptsTheExportOfEverySample) {
  const fs::path dir = samples::Dir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  int status = 0;
  RunCommand("xmllint --version", status);
  ASSERT_EQ(status, 0) << "xmllint (libxml2-utils) is missing";
  tarn::test::ScratchDir out("samples-xml");
  std::string list;
  int exported = 0;
  for (const std::string& name : samples::Files(dir)) {
    SCOPED_TRACE(name);
    CEDIFile file;
    file.ParseFile((dir / name).string());
    LoadFileDictionaries(&Manager(), file, 0);
    std::string flat = name;
    for (char& c : flat) c = c == '/' ? '_' : c;
    const std::string target = out / (flat + ".xml");
    ASSERT_EQ(file.ExportXml(target, nullptr, nullptr), kXmlExportOk);
    list += " " + ShellQuoted(target);
    ++exported;
  }
  ASSERT_GT(exported, 50);
  // One run for all files: xmllint names every file it refuses.
  const std::string report = RunCommand("xmllint --noout --nonet" + list, status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report, "");
}

TEST_F(SamplesOutputTest, TheAcknowledgementOfEverySampleReadsBack) {
  const fs::path dir = samples::Dir();
  if (!fs::is_directory(dir)) GTEST_FAIL() << "no samples folder " << dir;
  EDIClock::Set(kNoon);
  int acknowledged = 0, tradacoms = 0;
  for (const std::string& name : samples::Files(dir)) {
    SCOPED_TRACE(name);
    CEDIFile file;
    file.ParseFile((dir / name).string());
    LoadFileDictionaries(&Manager(), file, 0);
    CEDIValidateFA builder(&Manager());
    for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) ValidateInterchange(*env, builder);
    CEDIFile* reply = builder.GetReplyFile();
    if (file.GetFirstEnvelope() && file.GetFirstEnvelope()->GetStandard() == EDIStandard::TRADACOMS) {
      // TRADACOMS has no acknowledgement message of its own: each transmission is answered by a
      // CONTRL in a TRADACOMS message (MHD ... MTR), which reads back below like every reply.
      EXPECT_EQ(reply->GetEnvelopeCount(), file.GetEnvelopeCount());
      EXPECT_EQ(Transactions(*reply), reply->GetEnvelopeCount());
      ++tradacoms;
    }
    // An HL7 message type without an acknowledgement mapping gets no ACK: nothing to read back.
    if (!reply || Transactions(*reply) == 0) continue;
    ++acknowledged;
    const std::string written = WrittenText(*reply);
    CFileStream in;
    in.OpenMemory(written);
    CEDIFile back;
    EXPECT_EQ(back.Parse(in, -1), EDIParseResult::kParsed) << written;
    EXPECT_EQ(back.GetErrorCount(), 0) << ErrorTexts(back) << written;
    EXPECT_EQ(back.GetEnvelopeCount(), reply->GetEnvelopeCount()) << written;
  }
  EXPECT_GT(acknowledged, 40);
  EXPECT_EQ(tradacoms, 3);
}

}  // namespace
