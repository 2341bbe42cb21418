// Dump extension "validate" (tarnix-probe dump --with=validate FILE): binds
// the dictionaries of every interchange from the build's dictionaries through
// a dictionary manager, validates every interchange into a sink of its own and
// shows the findings: each one under the object it was reported for, with its
// level, code, positions and text. The messages validation adds to the objects
// show in the dump's own lines, which come after the file's.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "probe/dump.h"
#include "tarnix_build_dirs.h"

namespace tarn::probe {
namespace {

// One finding and the object it belongs to (the innermost one under check).
struct Finding {
  const void* owner;
  char kind;
  int code;
  std::string text;
  int segmentPosition;
  int elementPosition;
  std::string elementRef;
};

class FindingSink : public CEDIValidateContext {
 public:
  void Report(char kind, int code, std::string_view text) override {
    const void* owner = currentSegment && (kind == EDIValidateKind::kSegment || kind == EDIValidateKind::kElement)
                            ? static_cast<const void*>(currentSegment)
                        : currentTransaction ? static_cast<const void*>(currentTransaction)
                        : currentGroup       ? static_cast<const void*>(currentGroup)
                                             : static_cast<const void*>(currentInterchange);
    findings.push_back({owner, kind, code, std::string(text), segmentPosition, elementPosition, elementRef});
  }
  void Begin(char) override {}
  void End(char) override {}

  std::vector<Finding> findings;
};

struct State {
  std::unique_ptr<CEDIDictionaryManager> manager;  // lives until the program ends, after the file
  FindingSink sink;
};

State& Validation() {
  static State state;
  return state;
}

void Validate(CEDIFile& file, DumpOut& out, int depth) {
  State& s = Validation();
  if (!s.manager) {
    s.manager = std::make_unique<CEDIDictionaryManager>();
    s.manager->SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
  }
  s.sink.findings.clear();
  const int bound = LoadFileDictionaries(s.manager.get(), file, 0);
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) ValidateInterchange(*env, s.sink);
  out.Line(depth, "validation dictionaries " + std::string(bound ? "bound" : "not all bound") + " findings " +
                      std::to_string(s.sink.findings.size()));
}

void ShowFindings(const void* owner, DumpOut& out, int depth) {
  for (const Finding& f : Validation().sink.findings) {
    if (f.owner != owner) continue;
    std::string line = std::string("finding ") + f.kind + " " + std::to_string(f.code);
    if (f.kind == EDIValidateKind::kSegment || f.kind == EDIValidateKind::kElement)
      line += " segment " + std::to_string(f.segmentPosition);
    if (f.kind == EDIValidateKind::kElement)
      line += " element " + std::to_string(f.elementPosition) + " ref " + Quote(f.elementRef);
    out.Line(depth, line + " " + Quote(f.text));
  }
}

void ValidateExtension(const DumpNode& node, DumpOut& out) {
  const int depth = node.depth + 1;
  switch (node.kind) {
    case 'F': Validate(*node.file, out, depth); return;
    case 'E': ShowFindings(node.env, out, depth); return;
    case 'G': ShowFindings(node.group, out, depth); return;
    case 'T': ShowFindings(node.txn, out, depth); return;
    case 'S': ShowFindings(node.segment, out, depth); return;
  }
}

const bool registered = RegisterDumpExtension("validate", ValidateExtension);

}  // namespace
}  // namespace tarn::probe
