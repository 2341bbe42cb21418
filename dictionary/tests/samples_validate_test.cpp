// The real-world samples (folder from TARNIX_SAMPLES_DIR, default /work/shared/samples; skipped
// when absent) validated against the shipped standards dictionaries, bound through the
// dictionary manager the way the program binds them. Every sample whose standard and version a
// shipped dictionary answers is listed with the number of errors a careful reader expects of it;
// a sample that binds a dictionary but is not listed fails, so a new sample is looked at too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/registry_store.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_standard_info.h"
#include "dictionary/edi_validate_context.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

namespace fs = std::filesystem;

namespace {

namespace reg = tarn::reg;

fs::path SamplesDir() {
  const char* dir = std::getenv("TARNIX_SAMPLES_DIR");
  return dir && *dir ? fs::path(dir) : fs::path("/work/shared/samples");
}

// The files MANIFEST.tsv lists, in its order.
std::vector<std::string> ManifestFiles(const fs::path& dir) {
  std::vector<std::string> files;
  std::ifstream in(dir / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const std::string name = line.substr(0, line.find('\t'));
    if (!name.empty()) files.push_back(name);
  }
  return files;
}

// Every error message of the model, one line each with where it is: "E1 G1 T1 S4 NM1 #301 text".
class ErrorList {
 public:
  void Add(const std::string& where, const CEDIMessageList& list) {
    for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) {
      if (m->IsFlagged()) continue;
      m_lines.push_back(where + " #" + std::to_string(m->GetCode()) + " " + m->GetText());
    }
  }
  void Collect(const CEDIFile& file) {
    Add("file", file.Messages());
    int e = 0;
    for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      const std::string envAt = "E" + std::to_string(++e);
      Add(envAt, env->Messages());
      int g = 0;
      for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
        const std::string grpAt = envAt + " G" + std::to_string(++g);
        Add(grpAt, grp->Messages());
        int t = 0;
        for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
          const std::string txnAt = grpAt + " T" + std::to_string(++t);
          Add(txnAt, txn->Messages());
          int s = 0;
          for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext())
            Add(txnAt + " S" + std::to_string(++s) + " " + seg->GetTag(), seg->Messages());
        }
      }
    }
  }
  int Count() const { return static_cast<int>(m_lines.size()); }
  std::string Text() const {
    std::string text;
    for (const std::string& l : m_lines) text += "  " + l + "\n";
    return text;
  }

 private:
  std::vector<std::string> m_lines;
};

// A sample and the errors its validation gives, with why.
struct Expected {
  const char* file;
  int errors;
  const char* why;
};

const std::vector<Expected> kExpected = {
};

class SamplesValidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStandardVersionLists();
    const std::string data = TARNIX_SHIPPED_DICTIONARY_DIR;
    ASSERT_EQ(reg::PutValue(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", reg::REG_SZ,
                            data.c_str(), static_cast<std::uint32_t>(data.size() + 1)),
              reg::ERROR_SUCCESS);
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->Initialize();
  }
  void TearDown() override {
    manager_.reset();
    ResetStandardVersionLists();
  }

  dictmgr_test::ScopedRegistry registry_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

// Binds the dictionaries of every interchange; true when at least one group found one.
bool BindShippedDictionaries(CEDIFile& file) {
  bool bound = false;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) env->LoadDictionaries(nullptr, 0, 0, 0, 0);
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      if (grp->GetDictionary()) bound = true;
  return bound;
}

TEST_F(SamplesValidateTest, EachSampleGivesTheErrorsItShould) {
  const fs::path dir = SamplesDir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no samples folder " << dir;
  std::map<std::string, const Expected*> table;
  for (const Expected& e : kExpected) table[e.file] = &e;

  int validated = 0;
  for (const std::string& name : ManifestFiles(dir)) {
    SCOPED_TRACE(name);
    CEDIFile file;
    file.ParseFile((dir / name).string());
    const bool bound = BindShippedDictionaries(file);
    auto row = table.find(name);
    if (!bound) {
      EXPECT_EQ(row, table.end()) << "listed, but no shipped dictionary answers it";
      continue;
    }
    for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      CEDIRecordingValidateContext sink;
      env->Validate(sink);
    }
    ErrorList errors;
    errors.Collect(file);
    ++validated;
    if (row == table.end()) {
      ADD_FAILURE() << "a shipped dictionary answers it but it has no row: " << errors.Count() << " errors\n"
                    << errors.Text();
      continue;
    }
    EXPECT_EQ(errors.Count(), row->second->errors) << row->second->why << "\n" << errors.Text();
    table.erase(row);
  }
  for (const auto& [file, row] : table) ADD_FAILURE() << "listed but not in the samples folder: " << file;
  EXPECT_GT(validated, 0);
}

}  // namespace
