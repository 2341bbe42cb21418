// tarnix-probe xml [--data=DIR] IN OUT
// Parses IN, binds the standards dictionaries (the program's data folder, or DIR) and writes
// the XML export to OUT. Exit 0 when OUT was written (the parse's findings are error blocks
// in it), 3 when it could not be written, 2 for bad use or an input that cannot be opened.
#include <cstdio>
#include <cstring>
#include <string>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_file.h"
#include "engine/edi_stream.h"
#include "dictionary/edi_xml_export.h"
#include "probe/probe.h"

namespace tarn::probe {
namespace {

int RunXml(int argc, char** argv) {
  const char* data = nullptr;
  const char* paths[2] = {nullptr, nullptr};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--data=", 7) == 0) data = argv[i] + 7;
    else if (count < 2 && argv[i][0] != '-') paths[count++] = argv[i];
    else count = 3;
  }
  if (count != 2) {
    std::fprintf(stderr, "usage: tarnix-probe xml [--data=DIR] IN OUT\n");
    return 2;
  }
  CFileStream probeOpen;
  if (!probeOpen.OpenRead(paths[0])) {
    std::fprintf(stderr, "tarnix-probe xml: cannot open '%s'\n", paths[0]);
    return 2;
  }
  probeOpen.Close();
  CEDIDictionaryManager* manager = StartDictionaryManager(nullptr, 0);
  if (data) manager->SetDataPath(data);
  CEDIFile file;
  const EDIParseResult result = file.ParseFile(paths[0]);
  LoadFileDictionaries(manager, file, 0);
  std::fprintf(stderr, "%s: parse result %d, %d interchanges, %d errors, dictionaries from %s\n", paths[0],
               ParseResultNumber(result), file.GetEnvelopeCount(), file.GetErrorCount(),
               manager->GetDataPath().c_str());
  if (file.ExportXml(paths[1], nullptr, nullptr) != kXmlExportOk) {
    std::fprintf(stderr, "tarnix-probe xml: cannot write '%s'\n", paths[1]);
    return 3;
  }
  return 0;
}

const bool registered = Register("xml", "[--data=DIR] IN OUT", RunXml);

}  // namespace
}  // namespace tarn::probe
