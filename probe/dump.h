#pragma once
// The dump of a parsed file: the model with all its messages as stable text,
// one object per line, children indented by two blanks. Other tools add lines
// through extensions: each registers a name and a function that is called for
// every object after the object's own lines; `tarnix-probe dump --with=NAME`
// switches it on.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum class EDIParseResult : int;
class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class CEDISeg;
class CEDITxn;

namespace tarn::probe {

// Appends indented lines to a text; with a file to stream to, the text is written to it in
// pieces of about 64 KB as it grows, so a dump needs no memory of its size.
class DumpOut {
 public:
  explicit DumpOut(std::string& text, std::FILE* stream = nullptr) : m_text(text), m_stream(stream) {}
  void Line(int depth, std::string_view line);
  // Writes what the text holds to the stream and empties it (nothing without a stream); false
  // once any write has failed.
  bool Flush();

 private:
  std::string& m_text;
  std::FILE* m_stream;
  bool m_failed = false;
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
  EDIParseResult result{};              // the parse result shown in the first line (its number)
  std::vector<std::string> extensions;  // names of the extensions to run
};

// The whole dump; false (with `error` set) when an extension is not known.
bool DumpFile(CEDIFile& file, const DumpOptions& options, std::string& text, std::string& error);
// The whole dump written to `stream` as it is made; false (with `error` set) when an extension
// is not known (nothing is written then) or a write failed.
bool DumpFile(CEDIFile& file, const DumpOptions& options, std::FILE* stream, std::string& error);

}  // namespace tarn::probe
