// tarnix-bench xml FILE [OUT]: parses FILE, binds its dictionaries (the program's data folder)
// and times the XML export into OUT (default /dev/null). The figure is MB of EDI input exported
// per second of wall time; the line before it gives the same per second of CPU time.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_file.h"
#include "dictionary/edi_xml_export.h"

namespace {

using namespace tarn::bench;

constexpr double kMB = 1024.0 * 1024.0;

double FileMB(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<double>(st.st_size) / kMB : 0.0;
}

int RunXmlBench(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tarnix-bench xml FILE [OUT]\n");
    return 2;
  }
  const double mb = FileMB(argv[1]);
  if (mb == 0) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", argv[1]);
    return 1;
  }
  const std::string out = argc > 2 ? argv[2] : "/dev/null";
  CEDIDictionaryManager* manager = StartDictionaryManager(nullptr, 0);
  CEDIFile file;
  double start = NowSeconds();
  const EDIParseResult result = file.ParseFile(argv[1]);
  const double parseSeconds = NowSeconds() - start;
  start = NowSeconds();
  const int bound = LoadFileDictionaries(manager, file, 0);
  const double bindSeconds = NowSeconds() - start;
  start = NowSeconds();
  const double cpuStart = CpuSeconds();
  const XmlExportStatus exported = file.ExportXml(out, nullptr, nullptr);
  const double exportSeconds = NowSeconds() - start;
  const double exportCpu = CpuSeconds() - cpuStart;
  std::printf("file: %.1f MB, parse result %d, %d interchanges, dictionaries %s (%s)\n", mb,
              ParseResultNumber(result), file.GetEnvelopeCount(), bound ? "bound" : "not all bound",
              manager->GetDataPath().c_str());
  std::printf("parse: %.3f s, bind: %.3f s, export: %.3f s (CPU %.3f s), output %.1f MB, peak %.0f MB\n",
              parseSeconds, bindSeconds, exportSeconds, exportCpu, FileMB(out), PeakMemoryMB());
  std::printf("xml by CPU time: %.0f MB/s\n", exportCpu > 0 ? mb / exportCpu : 0.0);
  if (exported != kXmlExportOk) {
    std::fprintf(stderr, "tarnix-bench: cannot write '%s'\n", out.c_str());
    return 1;
  }
  std::printf("xml: %.0f MB/s\n", exportSeconds > 0 ? mb / exportSeconds : 0.0);
  return 0;
}

const bool registered = Register("xml", "FILE [OUT]", RunXmlBench);

}  // namespace
