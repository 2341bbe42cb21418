// tarnix-bench render FILE: parses a file, binds the build's test dictionaries and renders
// every transaction through the program's template of its standard into one page (as the
// batch print does), one page per transaction; prints the time of each page and the slowest.
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "render/format_stream.h"
#include "render/script_host.h"
#include "render/script_renderer.h"
#include "tarnix_build_dirs.h"

namespace tarn::bench {
namespace {

// A page written to an unnamed temporary file, as a stream file would write it.
class NullStream : public IFormatStream {
 public:
  NullStream() : file_(std::tmpfile()), object_(std::make_shared<CMessageViewStream>(file_)) {}
  ~NullStream() {
    object_->SetFile(nullptr);
    if (file_) std::fclose(file_);
  }
  bool Open() override { return file_ != nullptr; }
  void Write(const void* bytes, std::size_t length) override { std::fwrite(bytes, 1, length, file_); }
  void WriteString(const char* text) override { std::fputs(text, file_); }
  void Printf(const char* format, ...) override { WriteString(format); }
  std::shared_ptr<script::IScriptObject> GetDispatch() override { return object_; }
  long Bytes() const { return std::ftell(file_); }

 private:
  std::FILE* file_;
  std::shared_ptr<CMessageViewStream> object_;
};

int RunRenderBench(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnix-bench render FILE\n");
    return 2;
  }
  CEDIDictionaryManager manager;
  manager.SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
  CEDIFile file;
  if (file.ParseFile(argv[1]) == EDIParseResult::kNotRead) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", argv[1]);
    return 1;
  }
  LoadFileDictionaries(&manager, file, 0);
  double slowest = 0;
  int slowestSegments = 0;
  long pages = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    for (CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) {
      for (CEDITxn* txn = group->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
        NullStream page;
        const double start = NowSeconds();
        {
          CScriptRenderer renderer(&manager);
          PartnerDisplayFields partner;
          RenderHtml(page, renderer, 'T', env, group, txn, partner, false, true, true);
          FinishHtmlPage(page, renderer);
        }
        const double seconds = NowSeconds() - start;
        ++pages;
        std::printf("transaction %s: %d segments, %.1f ms, %ld bytes of HTML\n", txn->GetProperty("control").c_str(),
                    txn->GetSegmentCount(), seconds * 1000, page.Bytes());
        if (seconds > slowest) {
          slowest = seconds;
          slowestSegments = txn->GetSegmentCount();
        }
      }
    }
  }
  std::printf("render: slowest page %.1f ms (%d segments), %ld pages\n", slowest * 1000, slowestSegments, pages);
  return 0;
}

const bool kRegistered = Register("render", "FILE", RunRenderBench);

}  // namespace
}  // namespace tarn::bench
