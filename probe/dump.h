#pragma once
// The dump of a parsed file: the model with all its messages as stable text,
// one object per line, children indented by two blanks. Other tools add lines
// through extensions: each registers a name and a function that is called for
// every object after the object's own lines; `tarnix-probe dump --with=NAME`
// switches it on.

#include <string>
#include <string_view>
#include <vector>

class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class CEDISeg;
class CEDITxn;

namespace tarn::probe {

// Appends indented lines to a text.
class DumpOut {
 public:
  explicit DumpOut(std::string& text) : m_text(text) {}
  void Line(int depth, std::string_view line);

 private:
  std::string& m_text;
};

// Bytes as a quoted text: printable ASCII as it is, '"' and '\' escaped,
// CR, LF and tab as \r \n \t, every other byte as \xNN.
std::string Quote(std::string_view bytes);

// The object an extension is called for; exactly one of the pointers below
// `file` is set for an interchange, group, transaction or segment, none for the file.
struct DumpNode {
  char kind;  // 'F', 'E', 'G', 'T', 'S'
  int depth;  // of the object's own line; an extension's lines go one deeper
  CEDIFile* file;
  CEDIEnv* env;
  CEDIGrp* group;
  CEDITxn* txn;
  CEDISeg* segment;
};
using DumpExtension = void (*)(const DumpNode& node, DumpOut& out);
bool RegisterDumpExtension(const char* name, DumpExtension fn);

struct DumpOptions {
  std::string name;                     // the file name shown in the first line
  int result = 0;                       // the parse result shown in the first line
  std::vector<std::string> extensions;  // names of the extensions to run
};

// The whole dump; false (with `error` set) when an extension is not known.
bool DumpFile(CEDIFile& file, const DumpOptions& options, std::string& text, std::string& error);

}  // namespace tarn::probe
