// tarnix-bench validate FILE: parses a file of any standard into the full model, as the program
// opens it, binds every group to the shipped dictionaries of its version and guide (the program's
// data folder; binding places every segment and runs the segment, element and structure checks)
// and validates every interchange again into a counting sink, as the acknowledgement job does.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/bench.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"

namespace {

using namespace tarn::bench;

constexpr double kMB = 1024.0 * 1024.0;

// Counts what validation reports.
class CountingSink : public CEDIValidateContext {
 public:
  void Report(char, int, std::string_view) override { ++reports; }
  void Begin(char) override {}
  void End(char) override {}
  long reports = 0;
};

double FileMB(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<double>(st.st_size) / kMB : 0.0;
}

double Rate(double mb, double seconds) { return seconds > 0 ? mb / seconds : 0.0; }

int RunValidateBench(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnix-bench validate FILE\n");
    return 2;
  }
  const double mb = FileMB(argv[1]);
  if (mb == 0) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", argv[1]);
    return 1;
  }
  CEDIDictionaryManager* manager = StartDictionaryManager(nullptr, 0);
  CEDIFile file;
  const double start = NowSeconds();
  file.ParseFile(argv[1]);
  const double parsed = NowSeconds();
  const std::uint64_t walksBefore = EDIStructureWalks();
  const int bound =
      LoadFileDictionaries(manager, file, 1);  // as a document binds on open
  const double bindDone = NowSeconds();
  const std::uint64_t walksBound = EDIStructureWalks();
  CountingSink sink;
  long groups = 0, transactions = 0, invalid = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (!ValidateInterchange(*env, sink)) ++invalid;
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      ++groups;
      transactions += grp->GetTransactionCount();
    }
  }
  const double done = NowSeconds();
  std::printf("interchanges: %d, groups: %ld, transactions: %ld, %.1f MB, dictionaries %s (%s)\n",
              file.GetEnvelopeCount(), groups, transactions, mb, bound ? "bound" : "not all bound",
              manager->GetDataPath().c_str());
  std::printf("errors after binding: %d, findings reported: %ld, interchanges with findings: %ld\n",
              file.GetErrorCount(), sink.reports, invalid);
  std::printf("parse: %.3f s, bind: %.3f s, validate again: %.3f s, peak %.0f MB\n", parsed - start,
              bindDone - parsed, done - bindDone, PeakMemoryMB());
  // A transaction found clean while binding is not walked again (its memo answers).
  std::printf("structure walks: bind %llu, validate again %llu\n",
              static_cast<unsigned long long>(walksBound - walksBefore),
              static_cast<unsigned long long>(EDIStructureWalks() - walksBound));
  std::printf("parse and bind: %.1f MB/s\n", Rate(mb, bindDone - start));
  std::printf("validate: %.1f MB/s (parse, bind and validate)\n", Rate(mb, done - start));
  return 0;
}

const bool kRegistered = Register("validate", "FILE", RunValidateBench);

}  // namespace
