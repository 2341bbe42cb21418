// tarnix-bench xmlpage FILE [PAGE]: parses FILE, binds its dictionaries and times what the XML
// view does with it: the export into memory, then the view's page built from the export (and
// written to PAGE when given). Prints the sizes, the times and the peak memory after each step.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "document/doc_engine.h"
#include "engine/edi_file.h"
#include "views/xml_page.h"

namespace {

using namespace tarn::bench;

constexpr double kMB = 1024.0 * 1024.0;

int RunXmlPageBench(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tarnix-bench xmlpage FILE [PAGE]\n");
    return 2;
  }
  CEDIDictionaryManager* manager = StartDictionaryManager(nullptr, 0);
  CEDIFile file;
  file.ParseFile(argv[1]);
  LoadFileDictionaries(manager, file, 0);
  std::printf("parsed and bound: peak %.0f MB\n", PeakMemoryMB());
  double start = NowSeconds();
  std::string xml;
  if (!tarn::ExportModelXml(file, xml)) {
    std::fprintf(stderr, "tarnix-bench: the export of '%s' failed\n", argv[1]);
    return 1;
  }
  std::printf("xml: %.1f MB in %.2f s, peak %.0f MB\n", xml.size() / kMB, NowSeconds() - start, PeakMemoryMB());
  start = NowSeconds();
  std::string page;
  std::string error;
  if (!tarn::BuildXmlPage(xml, page, &error)) {
    std::fprintf(stderr, "tarnix-bench: no page: %s\n", error.c_str());
    return 1;
  }
  std::printf("page: %.1f MB in %.2f s, peak %.0f MB\n", page.size() / kMB, NowSeconds() - start, PeakMemoryMB());
  if (argc > 2) std::ofstream(argv[2], std::ios::binary | std::ios::trunc) << page;
  return 0;
}

const bool registered = Register("xmlpage", "FILE [PAGE]", RunXmlPageBench);

}  // namespace
