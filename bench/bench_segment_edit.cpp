// tarnix-bench segment-edit FILE [RUNS]: parses and binds a file as the program opens it, then
// builds the segment editor's rows (every element, component and code list the editor shows)
// for each segment with a definition, RUNS times (default 5); prints the slowest segment's time,
// the part of the editor's opening that does not draw.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "tools/segment_edit.h"

namespace {

using namespace tarn::bench;

int RunSegmentEditBench(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tarnix-bench segment-edit FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
  CEDIDictionaryManager* manager = StartDictionaryManager(nullptr, 0);
  CEDIFile file;
  file.ParseFile(argv[1]);
  if (file.GetEnvelopeCount() == 0) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", argv[1]);
    return 1;
  }
  LoadFileDictionaries(manager, file, 1);
  double slowest = 0;
  std::string slowestTag;
  long built = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* txn : grp->Transactions())
        for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) {
          if (!DefinitionOf(*seg)) continue;
          double best = 1e9;
          for (int r = 0; r < runs; ++r) {
            tarn::CSegmentEditModel model;
            const double start = NowSeconds();
            if (!model.Build(*seg, env->GetStandard())) break;
            best = std::min(best, NowSeconds() - start);
          }
          if (best == 1e9) continue;
          ++built;
          if (best > slowest) {
            slowest = best;
            slowestTag = seg->GetTag();
          }
        }
  std::printf("segments built: %ld, best of %d runs each\n", built, runs);
  std::printf("segment-edit: slowest %s %.1f ms\n", slowestTag.c_str(), slowest * 1000);
  return 0;
}

const bool kRegistered = Register("segment-edit", "FILE [RUNS]", RunSegmentEditBench);

}  // namespace
