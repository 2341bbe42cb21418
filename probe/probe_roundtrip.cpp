// tarnix-probe roundtrip IN OUT
// Parses IN and writes the model to OUT with the engine's writer. Exit 0 when the parse had no
// errors, 1 when it had (OUT is written all the same), 3 when OUT could not be written, 2 for
// bad arguments or an input that cannot be opened. The parse result and the file's own
// messages go to stderr.
#include <cstdio>
#include <string>

#include "engine/edi_file.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_stream.h"
#include "probe/probe.h"

namespace tarn::probe {
namespace {

int RunRoundtrip(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarnix-probe roundtrip IN OUT\n");
    return 2;
  }
  const char* in = argv[1];
  const char* out = argv[2];
  CFileStream probeOpen;
  if (!probeOpen.OpenRead(in)) {
    std::fprintf(stderr, "tarnix-probe roundtrip: cannot open '%s'\n", in);
    return 2;
  }
  probeOpen.Close();
  CEDIFile file;
  const EDIParseResult result = file.ParseFile(in);
  const int errors = file.GetErrorCount();
  std::fprintf(stderr, "%s: parse result %d, %d interchanges, %d errors\n", in, ParseResultNumber(result),
               file.GetEnvelopeCount(), errors);
  for (const CEDIParseMessage* m = file.Messages().GetFirst(); m; m = m->GetNext())
    std::fprintf(stderr, "%s: %d %s\n", in, m->GetCode(), m->GetText().c_str());
  if (file.WriteFile(out, false) != EDIWriteResult::kWritten) {
    std::fprintf(stderr, "tarnix-probe roundtrip: cannot write '%s'\n", out);
    return 3;
  }
  return result == EDIParseResult::kParsed && errors == 0 ? 0 : 1;
}

const bool kRegistered = Register("roundtrip", "IN OUT", RunRoundtrip);

}  // namespace
}  // namespace tarn::probe
