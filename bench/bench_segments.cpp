// tarnix-bench segments [FILE]: reads every segment of an X12 body into pooled
// segment records (tag scan + CEDISeg::Read) and writes them back; without a
// file, 200,000 generated segments are used.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"

namespace {

using namespace tarn::bench;

// Each round adds an N1 and a PO1, so the body holds 400,000 segments. The PO1 has an empty
// element after the price.
std::string GeneratedBody() {
  std::string body;
  for (int i = 0; i < 200000; ++i) {
    body += "N1*ST*ACME DISTRIBUTION CENTER " + std::to_string(i) + "*92*" + std::to_string(100000 + i) + "~\n";
    body += "PO1*" + std::to_string(i) + "*12*EA*9.95**VP*ABC-" + std::to_string(i) + "*UP*0123456789~\n";
  }
  return body;
}

int RunSegmentBench(int argc, char** argv) {
  std::string data;
  if (argc > 1) {
    if (!ReadWholeFile(argv[1], data)) return 1;
  } else {
    data = GeneratedBody();
  }
  CEDIDelimiters d;
  // The defaults come first because the assignments below override them; the newline as trailing
  // matches the generated body's line ends.
  d.SetStandardDefaults(EDIStandard::X12);
  d.terminator = '~';
  d.component = ':';
  d.trailing = '\n';
  // The pool hands out the segments and segs keeps plain pointers to them, so the pool must live
  // until the write loop is done.
  CEDISegPool pool;
  CFileStream in;
  in.OpenMemory(data);
  std::vector<CEDISeg*> segs;
  double start = NowSeconds();
  for (;;) {
    char tag[9] = {};
    int n = 0, c;
    while ((c = in.GetByte()) >= 0 && c != d.element && c != d.terminator) {
      // Keeps at most 8 characters, so the zeroed array stays terminated; the rest of a longer tag
      // is read and dropped.
      if (n < 8) tag[n++] = static_cast<char>(c);
    }
    // Input that ends inside a tag adds no segment.
    if (c < 0) break;
    CEDISeg* seg = pool.Allocate(tag);
    // A tag closed by the terminator has no elements to read.
    if (c == d.element) seg->Read(in, d);
    segs.push_back(seg);
  }
  double readSeconds = NowSeconds() - start;
  std::string out;
  // Reserved up front so that growing the string does not count as write time.
  out.reserve(data.size());
  CFileStream writer;
  writer.OpenMemoryOutput(out);
  start = NowSeconds();
  for (CEDISeg* seg : segs) seg->Write(writer, d);
  double writeSeconds = NowSeconds() - start;
  double mb = data.size() / 1e6;
  std::printf("segments: %zu, %.1f MB, round trip %s\n", segs.size(), mb, out == data ? "identical" : "differs");
  std::printf("write: %.1f MB/s\n", mb / writeSeconds);
  std::printf("peak memory: %.1f MB\n", PeakMemoryMB());
  std::printf("segments: read %.1f MB/s\n", mb / readSeconds);
  return 0;
}

const bool kRegistered = Register("segments", "[FILE]", RunSegmentBench);

}  // namespace
