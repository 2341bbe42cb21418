// Models parsed from text with the build's test dictionaries, an output stream in memory and
// template folders of the test's own.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/registry_store.h"
#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "render/format_stream.h"
#include "render/script_host.h"
#include "render/tests/script_test_util.h"
#include "tarnix_test_dir.h"

namespace tarn::testing {

inline std::string RenderFixture(const char* name) { return std::string(TARNIX_TEST_DIR) + "/data/" + name; }

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteTextFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// What an HTML checker (xmllint --html) says about a page file: its complaints, empty when
// there are none.
inline std::string HtmlCheckerComplaints(const std::string& path) {
  std::string text;
  if (FILE* pipe = popen(("xmllint --html --noout '" + path + "' 2>&1").c_str(), "r")) {
    char buf[512];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    const int status = pclose(pipe);
    if (status != 0 && text.empty()) text = "xmllint failed with " + std::to_string(status);
  }
  return text;
}

// A dictionary manager on the build's test dictionaries, in a registry of the test's own.
class DictionaryScope {
 public:
  // The data folder: the build's test dictionaries unless another is named (the shipped ones).
  explicit DictionaryScope(const std::string& folder = TARNIX_BUILD_DICTIONARY_DIR) {
    ResetStandardVersionLists();
    reg::PutValue(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath", reg::REG_SZ, folder.c_str(),
                  static_cast<std::uint32_t>(folder.size() + 1));
    manager_ = std::make_unique<CEDIDictionaryManager>();
    manager_->Initialize();
  }
  ~DictionaryScope() {
    manager_.reset();
    ResetStandardVersionLists();
  }
  CEDIDictionaryManager* Manager() const { return manager_.get(); }

  // A file parsed from text and bound to the dictionaries.
  std::unique_ptr<CEDIFile> ParseText(const std::string& text) const {
    auto file = std::make_unique<CEDIFile>();
    CFileStream in;
    in.OpenMemory(text);
    file->Parse(in, 0);
    LoadFileDictionaries(manager_.get(), *file, 0);
    return file;
  }

 private:
  test::ScopedRegistry registry_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

inline CEDITxn* FirstTxn(const CEDIFile& file) {
  return file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
}

// IFormatStream over memory.
class MemoryStream : public IFormatStream {
 public:
  bool Open() override { return true; }
  void Write(const void* bytes, std::size_t length) override { std::fwrite(bytes, 1, length, out_.get()); }
  void WriteString(const char* text) override { Write(text, std::strlen(text)); }
  void Printf(const char* format, ...) override {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    WriteString(buffer);
  }
  std::shared_ptr<script::IScriptObject> GetDispatch() override { return object_; }
  std::string Text() { return out_.Text(); }

 private:
  MemoryFile out_;
  std::shared_ptr<CMessageViewStream> object_ = std::make_shared<CMessageViewStream>(out_.get());
};

}  // namespace tarn::testing
