// tarnix-bench script: the cost of calling an empty event procedure, and of a template
// loop over 100,000 segments with a few string operations each.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "render/script_host.h"

namespace tarn::bench {
namespace {

using script::NameEquals;
using script::ScriptArgs;

// A segment with a tag and a few element values, as the templates see one.
class BenchSegment : public IScriptObject {
 public:
  BenchSegment(std::string tag, std::vector<std::string> values) : tag_(std::move(tag)), values_(std::move(values)) {}
  // Answers the template's reads: Type, Count, Data, and the empty name, which is handled like
  // Data so that seg(4) works without naming a property. Another name returns false and leaves out
  // untouched.
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override {
    if (NameEquals(name, "Type")) {
      out = Variant::String(tag_);
      return true;
    }
    if (NameEquals(name, "Count")) {
      out = Variant::Long(static_cast<std::int32_t>(values_.size()));
      return true;
    }
    if (!name.empty() && !NameEquals(name, "Data")) return false;
    // Element numbers start at 1, and a read without an argument gives element 1. Data(2) takes
    // values_[1], the name; a number below 1 or past the last value gives an empty string instead
    // of failing.
    const std::int32_t e = args.empty() ? 1 : script::ToLong(args[0]);
    out = Variant::String(e >= 1 && e <= static_cast<std::int32_t>(values_.size()) ? values_[e - 1] : std::string());
    return true;
  }

 private:
  std::string tag_;
  std::vector<std::string> values_;
};

class BenchSegments : public IScriptObject {
 public:
  explicit BenchSegments(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      // Multiples of 3 become PO1 and the rest N1, so 100,000 segments split into 33,334 PO1 and
      // 66,666 N1 and both branches of the template's loop run.
      items_.push_back(std::make_shared<BenchSegment>(
          k % 3 ? "N1" : "PO1", std::vector<std::string>{"ST", "Tarnwell Foods " + std::to_string(k), "92", std::to_string(k)}));
    }
  }
  bool GetProperty(std::string_view name, ScriptArgs, Variant& out) override {
    if (!NameEquals(name, "Count")) return false;
    out = Variant::Long(static_cast<std::int32_t>(items_.size()));
    return true;
  }
  // Each call makes a new enumerator with its own position, so a second For Each starts again at
  // the first segment.
  std::unique_ptr<script::IScriptEnumerator> Enumerate() override {
    struct Enum : script::IScriptEnumerator {
      explicit Enum(const std::vector<std::shared_ptr<BenchSegment>>& v) : items(v) {}
      bool Next(Variant& out) override {
        if (pos >= items.size()) return false;
        out = Variant::Object(items[pos++]);
        return true;
      }
      // A reference, not a copy: the collection must outlive its enumerators.
      const std::vector<std::shared_ptr<BenchSegment>>& items;
      std::size_t pos = 0;
    };
    return std::make_unique<Enum>(items_);
  }

 private:
  std::vector<std::shared_ptr<BenchSegment>> items_;
};

// On_Empty has no body, so timing it measures the call alone. In On_Segments, segment 1 (N1)
// writes a row with TARNWELL and Tarnwell&nbsp;Foods&nbsp;1, while segment 0 (PO1) writes the
// paragraph "PO1: 0".
constexpr const char* kTemplate =
    "Dim rows\n"
    "Sub On_Empty()\n"
    "End Sub\n"
    "Sub On_Segments(segs)\n"
    "  Dim seg, name, tag\n"
    "  For Each seg In segs\n"
    "    tag = seg.Type\n"
    "    name = Trim(seg.Data(2))\n"
    "    If tag = \"N1\" And Len(name) > 0 Then\n"
    "      document.write \"<tr><td>\" & UCase(Left(name, 8)) & \"</td><td>\" & Replace(name, \" \", \"&nbsp;\") & \"</td></tr>\"\n"
    "    Else\n"
    "      document.writeln \"<p>\" & tag & \": \" & seg(4) & \"</p>\"\n"
    "    End If\n"
    "    rows = rows + 1\n"
    "  Next\n"
    "End Sub\n";

int RunScriptBench(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (!sink) return 1;
  // LoadFile takes a path, so the template goes through a temporary file, removed once it has
  // loaded.
  const std::string path = "/tmp/tarnix-bench-template.vbs";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs(kTemplate, f);
    std::fclose(f);
  }
  CScriptEngine engine;
  engine.Create(nullptr, "VBScript");
  engine.SetState(ScriptState::Started);
  if (!Succeeded(engine.LoadFile(path))) {
    std::fprintf(stderr, "script: template did not load\n");
    return 1;
  }
  std::remove(path.c_str());
  engine.AddNamedItem("document", kScriptItemIsVisible, std::make_shared<CMessageViewStream>(sink));
  engine.SetState(ScriptState::Connected);

  constexpr int kCalls = 1000000;
  double start = NowSeconds();
  for (int k = 0; k < kCalls; ++k) engine.CallProcedure("On_Empty");
  // Total seconds turned into nanoseconds per call: 0.25 s for the million calls gives 250 ns.
  const double callNs = (NowSeconds() - start) * 1e9 / kCalls;

  // Built before the clock is restarted, so creating the 100,000 segment objects is not part of
  // the loop's time.
  const Variant segs = Variant::Object(std::make_shared<BenchSegments>(100000));
  start = NowSeconds();
  const ScriptResult r = engine.CallProcedure("On_Segments", std::span(&segs, 1));
  // Taken before the sink is closed, which leaves the last flush out of the figure.
  const double loopMs = (NowSeconds() - start) * 1e3;
  std::fclose(sink);
  if (!Succeeded(r)) {
    std::fprintf(stderr, "script: loop failed\n");
    return 1;
  }
  std::printf("empty event call: %.0f ns (%d calls)\n", callNs, kCalls);
  std::printf("loop over 100000 segments: %.0f ms\n", loopMs);
  std::printf("script: call %.0f ns, loop %.0f ms\n", callNs, loopMs);
  return 0;
}

const bool kRegistered = Register("script", "(no arguments)", RunScriptBench);

}  // namespace
}  // namespace tarn::bench
