// libFuzzer entry for Tallvex expressions: the input's first line is an expression, the rest
// (when there is any) EDI data. The expression is parsed (the parser refuses what it cannot read
// with a message and never nests deeper than its limits); one that parses is evaluated, as a
// macro is, at segments of every transaction of the data, bound to the build's test
// dictionaries: decimal arithmetic, count(), sum() and the lookups run on real segment values.
// Each evaluation has a step budget, so no input runs long. Nothing may crash, hang, leak or
// trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "macros/expr_context.h"
#include "macros/expr_eval.h"
#include "macros/expr_segments.h"
#include "tarnix_build_dirs.h"

namespace {

// Evaluations of one input, and the steps each may take: enough for every function over a
// transaction of a real file, few enough that no input runs for long.
constexpr int kMostEvaluations = 64;
constexpr long long kStepsEach = 200'000;

// One manager for the whole run, on the build's test dictionaries (kept to the end of the process).
CEDIDictionaryManager* StartDictionaries() {
  static CEDIDictionaryManager* manager = [] {
    auto* m = new CEDIDictionaryManager;
    m->SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
    return m;
  }();
  return manager;
}

// Evaluates the expression at the first segments of each transaction, strictly and not, until
// the evaluations are spent.
void EvaluateOver(const CExprEval& eval, CEDIFile& file) {
  int left = kMostEvaluations;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env && left > 0; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp && left > 0; grp = grp->GetNext())
      for (CEDITxn* txn = grp->GetFirstTransaction(); txn && left > 0; txn = CEDIGrp::NextOf(txn)) {
        const CExprSegmentList segments(txn->GetFirstSegment());
        for (int at = 0; at < segments.GetSegmentCount() && left > 0; ++at, --left) {
          CExprRun run(kStepsEach);
          EXPR_CONTEXT ctx(&segments, at, &run);
          CExprVariant result;
          (void)eval.Evaluate(result, ctx, at & 1, (at >> 1) & 1);
        }
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  const std::string_view text = input.substr(0, lineEnd);
  CExprEval eval;
  if (eval.Parse(text) != 0) {
    (void)eval.GetErrorText();
    return 0;
  }
  // An expression alone is evaluated against no segments.
  if (lineEnd == std::string_view::npos) {
    const CExprSegmentList none(nullptr);
    CExprRun run(kStepsEach);
    EXPR_CONTEXT ctx(&none, 0, &run);
    CExprVariant result;
    (void)eval.Evaluate(result, ctx, 0, 0);
    return 0;
  }
  CEDIDictionaryManager* manager = StartDictionaries();
  CFileStream in;
  in.OpenMemory(input.substr(lineEnd + 1));
  CEDIFile file;
  file.Parse(in, -1);
  LoadFileDictionaries(manager, file, 1);
  EvaluateOver(eval, file);
  return 0;
}
