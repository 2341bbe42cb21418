// Runs script text in an engine with "document" bound to an in-memory output and
// collects the output and the reported errors.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/script_host.h"

namespace tarn::testing {

// An output file in memory.
class MemoryFile {
 public:
  MemoryFile() { file_ = open_memstream(&buf_, &size_); }
  ~MemoryFile() {
    if (file_) std::fclose(file_);
    std::free(buf_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() const { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(buf_, size_);
  }

 private:
  std::FILE* file_ = nullptr;
  char* buf_ = nullptr;
  std::size_t size_ = 0;
};

// A script file in the temporary folder, removed with the object.
class TempScript {
 public:
  explicit TempScript(const std::string& bytes) {
    char name[] = "/tmp/tarnix-script-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    FILE* f = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempScript() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An engine with "document" and error capture, loaded the way the renderer loads one.
struct ScriptRun {
  MemoryFile out;
  std::shared_ptr<CMessageViewStream> stream = std::make_shared<CMessageViewStream>(out.get());
  std::vector<ScriptErrorInfo> errors;
  CScriptEngine engine;
  ScriptResult loaded = ScriptResult::Failed;

  explicit ScriptRun(const std::string& code) {
    auto site = std::make_unique<CActiveScriptSite>();
    site->SetErrorHandler([this](const ScriptErrorInfo& e) { errors.push_back(e); });
    engine.Create(std::move(site), "VBScript");
    engine.AddNamedItem("document", kScriptItemIsVisible, stream);
    engine.SetState(ScriptState::Started);
    TempScript file(code);
    loaded = engine.LoadFile(file.path());
  }
  std::string Output() { return out.Text(); }
  std::string FirstError() const {
    if (errors.empty()) return {};
    return std::to_string(errors[0].line) + ": " + errors[0].description;
  }
};

}  // namespace tarn::testing
