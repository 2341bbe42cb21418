// tarnix-bench macros [LINES]: an 850 of LINES line items (100,000 segments by default) bound to
// the shipped dictionary; times running every Tallvex macro of the transaction (a line count and
// a quantity total, each over every segment) and writing the results back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "common/file_util.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "macros/macro_store.h"
#include "views/segment_macros.h"

namespace {

using namespace tarn::bench;

// Control numbers and counts must agree across the envelopes: ST and SE share 0001, GS and GE 11,
// ISA and IEA 000000101. The ISA elements are fixed width, so their padding spaces must stay.
std::string PurchaseOrder(int lines) {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
      "*261213*1030*U*00401*000000101*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~ST*850*0001~BEG*00*SA*PO123**20261213~";
  for (int k = 1; k <= lines; ++k) text += "PO1*" + std::to_string(k) + "*2*EA*1.5~";
  // CTT starts with zeros for the macros to replace. SE01 counts ST, BEG, CTT and SE besides the
  // PO1 lines, so the default 99996 lines give 100000 segments.
  text += "CTT*0*0~SE*" + std::to_string(lines + 4) + "*0001~GE*1*11~IEA*1*000000101~";
  return text;
}

int RunMacroBench(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 99996;
  // atoi gives 0 for text that is not a number, so such an argument ends here too.
  if (lines <= 0) {
    std::fprintf(stderr, "usage: tarnix-bench macros [LINES]\n");
    return 2;
  }
  // A writable array, because mkstemp puts the generated name over the X's in place.
  char path[] = "/tmp/tarnix-bench-macros-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  if (!tarn::WriteFileReplacing(path, PurchaseOrder(lines))) return 1;
  CEDIDictionaryManager manager;
  manager.Initialize();
  CEDIFile file;
  file.ParseFile(path);
  unlink(path);
  // The parse result is not looked at; a failed parse shows up here as a missing envelope or
  // group.
  CEDIGrp* grp = file.GetFirstEnvelope() ? file.GetFirstEnvelope()->GetFirstGroup() : nullptr;
  if (!grp) return 1;
  LoadGroupDictionary(&manager, *grp, 0);
  CEDITxn* txn = grp->GetFirstTransaction();
  if (!txn || !DefinitionOf(*txn)) {
    std::fprintf(stderr, "tarnix-bench: the 850 did not bind to a shipped dictionary\n");
    return 1;
  }
  CTallvexMacroStore store;
  // These folders are not meant to exist, leaving the two macros below as the ones to time.
  store.SetFolders("/nonexistent", "/nonexistent");
  store.Load();
  // With the default size, count(PO1) should come to 99996 and sum(PO102), at 2 per line, to
  // 199992.
  store.UpdateMacro(nullptr, "X12", "850", "CTT01", "count(PO1)", "", "");
  store.UpdateMacro(nullptr, "X12", "850", "CTT02", "sum(PO102)", "", "");
  auto map = tarn::BuildTransactionMacroMap(store, *txn);
  if (!map) return 1;
  // The clock starts after parsing, binding and building the map, so only the macro run is timed.
  const double start = NowSeconds();
  const tarn::MacroRunResult run = tarn::RunAllMacros(*map, *txn, false);
  const double seconds = NowSeconds() - start;
  const CEDISeg* ctt = txn->FindSegment("CTT");
  std::printf("segments: %d, macros: %zu, CTT: %s*%s, errors: '%s'\n", txn->GetSegmentCount(), map->size(),
              ctt ? std::string(ctt->GetElement(0)).c_str() : "-",
              ctt ? std::string(ctt->GetElement(1)).c_str() : "-", run.Message().c_str());
  std::printf("macros: %.3f s for every macro of %d segments, peak %.0f MB\n", seconds,
              txn->GetSegmentCount(), PeakMemoryMB());
  // A message from any macro makes the exit status 1.
  return run.Message().empty() ? 0 : 1;
}

const bool kRegistered = Register("macros", "[LINES]", RunMacroBench);

}  // namespace
