// tarnix-probe dump [--clock=SECONDS] [--with=NAME,...] FILE
// Parses FILE and prints the model with all its messages (see dump.h).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "probe/dump.h"
#include "probe/probe.h"

namespace tarn::probe {
namespace {

// Compared after each whole line, so a piece written is at least 65536 bytes, save the last, and
// ends at a line end.
constexpr std::size_t kDumpChunk = 1 << 16;

// Built on first use, so static initializers of other source files can register in any order. The
// list keeps the name pointers, not copies; a name must live as long as the program, as a literal
// does.
std::vector<std::pair<const char*, DumpExtension>>& Extensions() {
  static std::vector<std::pair<const char*, DumpExtension>> list;
  return list;
}

const char* StandardName(int standard) {
  switch (standard) {
    case EDIStandard::X12: return "X12";
    case EDIStandard::EDIFACT: return "EDIFACT";
    case EDIStandard::HL7: return "HL7";
    case EDIStandard::GEIS: return "GEIS";
    case EDIStandard::TRADACOMS: return "TRADACOMS";
    case EDIStandard::PrivateFile: return "private";
  }
  return "unknown";
}

std::string Delimiter(char c) {
  // A zero byte means the delimiter is not set. The bare word cannot be mistaken for a delimiter,
  // which is printed in quotes.
  if (c == 0) return "none";
  return Quote(std::string_view(&c, 1));
}

// Walks the model from the file down to the segments. Each object writes its own lines, then runs
// the extensions, and only then descends to its children, so an extension's lines stand between an
// object and its children. The DumpOut is held by reference and must outlive the walk.
class Dumper {
 public:
  Dumper(DumpOut& out, std::vector<DumpExtension> extensions) : m_out(out), m_extensions(std::move(extensions)) {}

  void File(CEDIFile& file, const DumpOptions& options) {
    m_out.Line(0, "file " + Quote(options.name) + " result " +
                      std::to_string(ParseResultNumber(options.result)) + " interchanges " +
                      std::to_string(file.GetEnvelopeCount()) + " mailbag " +
                      (file.IsMailbag() ? "yes" : "no"));
    Properties(1, file);
    Messages(1, file.Messages());
    for (const CEDIMailbagAck& ack : file.GetMailbagAcks()) MailbagAck(1, "mailbag-ack read", ack);
    for (const CEDIMailbagAck& ack : file.GetGeneratedMailbagAcks()) MailbagAck(1, "mailbag-ack generated", ack);
    Extend({'F', 0, &file, nullptr, nullptr, nullptr, nullptr});
    // Counted from 1 in file order; the numbers of groups and transactions likewise start again
    // within each parent.
    int n = 0;
    for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) Interchange(file, *env, ++n);
  }

 private:
  void Interchange(CEDIFile& file, CEDIEnv& env, int n) {
    const int standard = env.GetStandard();
    m_out.Line(1, "interchange " + std::to_string(n) + " " + StandardName(standard) + " groups " +
                      std::to_string(env.GetGroupCount()) + " errors " + std::to_string(env.GetErrorCount()) +
                      " flagged " + std::to_string(env.GetFlaggedCount()));
    const CEDIDelimiters& d = env.Delimiters();
    m_out.Line(2, "delimiters terminator " + Delimiter(d.terminator) + " element " + Delimiter(d.element) +
                      " component " + Delimiter(d.component) + " repetition " + Delimiter(d.repetition) +
                      " release " + Delimiter(d.release) + " sub-component " + Delimiter(d.subComponent) +
                      " tag " + Delimiter(d.tagSeparator) + " line-end " + Delimiter(d.trailing));
    Properties(2, env);
    Messages(2, env.Messages());
    for (int i = 0; i < env.GetInterchangeAckCount(); ++i) {
      const CEDIInterchangeAck& a = env.GetInterchangeAck(i);
      m_out.Line(2, "ta1 control " + Quote(a.control) + " date " + Quote(a.date) + " time " + Quote(a.time) +
                        " ack " + Quote(a.ackCode) + " note " + Quote(a.noteCode));
    }
    for (int i = 0; i < env.GetServiceSegmentCount(); ++i) {
      const CEDIServiceSegment& s = env.GetServiceSegment(i);
      m_out.Line(2, "service-segment after-groups " + std::to_string(s.groupsBefore) + " " +
                        Quote(SegmentText(*s.segment)));
    }
    // A raw body that is present but empty is still shown, as raw-body 0 "". The size counts the
    // bytes before quoting, so the quoted text can be longer.
    if (env.HasRawBody() || !env.GetRawBody().empty()) {
      m_out.Line(2, "raw-body " + std::to_string(env.GetRawBody().size()) + " " + Quote(env.GetRawBody()));
    }
    Extend({'E', 1, &file, &env, nullptr, nullptr, nullptr});
    int g = 0;
    for (CEDIGrp* group = env.GetFirstGroup(); group; group = group->GetNext()) Group(file, env, *group, ++g);
  }

  void Group(CEDIFile& file, CEDIEnv& env, CEDIGrp& group, int n) {
    m_out.Line(2, "group " + std::to_string(n) + " " + StandardName(group.GetStandard()) + " transactions " +
                      std::to_string(group.GetTransactionCount()));
    Properties(3, group);
    Messages(3, group.Messages());
    Extend({'G', 2, &file, &env, &group, nullptr, nullptr});
    int t = 0;
    for (CEDITxn* txn = group.GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
      Transaction(file, env, group, *txn, ++t);
    }
  }

  void Transaction(CEDIFile& file, CEDIEnv& env, CEDIGrp& group, CEDITxn& txn, int n) {
    m_out.Line(3, "transaction " + std::to_string(n) + " " + Quote(txn.GetProperty(EDIKey::kTxn)) + " segments " +
                      std::to_string(txn.GetSegmentCount()));
    // Keys the transaction answers from fields of its own, then its map.
    for (const char* key : {EDIKey::kTxn, EDIKey::kControl, EDIKey::kTrailerControl, EDIKey::kTrailerCount,
                            EDIKey::kMessageCount}) {
      // Written for each of the keys whatever the value, so an empty one shows up as "".
      m_out.Line(4, std::string("property ") + key + " " + Quote(txn.GetProperty(key)));
    }
    Properties(4, txn);
    Messages(4, txn.Messages());
    Extend({'T', 3, &file, &env, &group, &txn, nullptr});
    for (CEDISeg* seg = txn.GetFirstSegment(); seg; seg = seg->GetNext()) {
      m_out.Line(4, "segment " + Quote(SegmentText(*seg)));
      // Read through the const overload: asking a segment without messages for its list to
      // change would give it one (memory of every segment of the file).
      Messages(5, std::as_const(*seg).Messages());
      Extend({'S', 4, &file, &env, &group, &txn, seg});
    }
  }

  // Tag and values with fixed separators: '*' element, ':' component, '&'
  // sub-component, '^' repeat (the interchange's own delimiters may be any byte).
  static std::string SegmentText(const CEDISeg& seg) {
    // In the buffer a zero byte introduces a separator and the byte after it gives the level: 1
    // element, 2 component, 3 sub-component, 4 repeat. For the tag NM1 the bytes 41 0 2 X 0 1 Y 0
    // 0, with 41, X and Y as characters, print as NM1*41:X*Y.
    std::string out = seg.GetTag();
    std::string scratch;
    std::string_view b = seg.GetBuffer(scratch);
    // The buffer holds no separator before the first element, so it is added here; a segment
    // without elements prints as its bare tag.
    if (seg.GetElementCount() > 0) out += '*';
    // A separator takes two bytes, so the loop stops where no pair is left.
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
      if (b[i] != 0) {
        out += b[i];
        continue;
      }
      const char level = b[++i];
      // Two zeros in a row end the segment's data; whatever follows in the buffer is not printed.
      if (level == 0) break;
      out += "?*:&^"[level < 5 ? level : 0];
    }
    return out;
  }

  void Properties(int depth, const CEDIParseObject& object) {
    for (const auto& [key, value] : object.GetPropertyMap()) {
      m_out.Line(depth, "property " + key + " " + Quote(value));
    }
  }

  void Messages(int depth, const CEDIMessageList& list) {
    for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) {
      std::string line = "message " + std::to_string(m->GetCode()) + (m->IsFlagged() ? " flagged" : " error");
      // A negative position means the message has none, and the "at" part is left out.
      if (m->GetPosition() >= 0) line += " at " + std::to_string(m->GetPosition());
      m_out.Line(depth, line + " " + Quote(m->GetText()));
    }
  }

  void MailbagAck(int depth, const char* label, const CEDIMailbagAck& ack) {
    std::string line = std::string(label) + " control " + Quote(ack.control) + " status " + Quote(ack.status);
    for (const std::string& code : ack.codes) line += " " + Quote(code);
    m_out.Line(depth, line);
  }

  void Extend(const DumpNode& node) {
    // Extensions run in the order they were named, and one named twice runs twice for each object.
    for (DumpExtension fn : m_extensions) fn(node, m_out);
  }

  DumpOut& m_out;
  std::vector<DumpExtension> m_extensions;
};

// Everything after "--with=" split at commas.
void SplitNames(const char* list, std::vector<std::string>& names) {
  std::string current;
  // The terminating zero is treated like a comma, so the last name is stored before the return.
  // Empty names are dropped: "a,,b," gives a and b. Names are appended, so several --with options
  // add up.
  for (const char* p = list;; ++p) {
    if (*p == ',' || *p == 0) {
      if (!current.empty()) names.push_back(current);
      current.clear();
      if (*p == 0) return;
    } else {
      current += *p;
    }
  }
}

// Returns 0 once the dump is written, 1 when the file cannot be opened or the output fails, and 2
// for wrong usage or an unknown extension. A bad parse result does not change the exit code; it is
// only shown in the first line of the dump.
int RunDump(int argc, char** argv) {
  DumpOptions options;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--clock=", 8) == 0) {
      // A pinned clock, read in UTC, so that defaults taken from the clock print the same everywhere.
      setenv("TZ", "UTC", 1);
      // Makes the C library take up the changed TZ for its local time functions.
      tzset();
      // Must happen before ParseFile, which runs only after all options are read. A value without
      // digits counts as 0.
      EDIClock::Set(static_cast<std::time_t>(std::strtoll(argv[i] + 8, nullptr, 10)));
    } else if (std::strncmp(argv[i], "--with=", 7) == 0) {
      SplitNames(argv[i] + 7, options.extensions);
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      // A second file name or an unknown option clears the path, which leads to the usage text
      // below. A file whose name starts with '-' has to be given as ./-name.
      path = nullptr;
      break;
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: tarnix-probe dump [--clock=SECONDS] [--with=NAME,...] FILE\n");
    return 2;
  }
  // Opened and closed once before parsing, so that a file that cannot be read gives a plain
  // message and exit code 1 instead of a dump.
  CFileStream probeOpen;
  if (!probeOpen.OpenRead(path)) {
    std::fprintf(stderr, "tarnix-probe dump: cannot open '%s'\n", path);
    return 1;
  }
  probeOpen.Close();
  CEDIFile file;
  options.result = file.ParseFile(path);
  // Only the last part of the path is shown, so the dump does not depend on the directory:
  // in/a.edi prints as a.edi.
  const char* slash = std::strrchr(path, '/');
  options.name = slash ? slash + 1 : path;
  std::string error;
  if (!DumpFile(file, options, stdout, error)) {
    std::fprintf(stderr, "tarnix-probe dump: %s\n", error.c_str());
    return std::ferror(stdout) ? 1 : 2;  // a failed write, or an unknown extension
  }
  return 0;
}

// Its initializer enters the subcommand in the table before main looks it up; nothing else refers
// to RunDump.
const bool registered = Register("dump", "[--clock=SECONDS] [--with=NAME,...] FILE", RunDump);

}  // namespace

void DumpOut::Line(int depth, std::string_view line) {
  m_text.append(static_cast<std::size_t>(depth) * 2, ' ');
  m_text += line;
  m_text += '\n';
  // The result can be ignored here: a failure is remembered in m_failed and comes out of the last
  // Flush.
  if (m_stream && m_text.size() >= kDumpChunk) Flush();
}

// The text is emptied even after a failed write, so memory stays bounded while the walk goes on.
// Without a stream the text stays in place for the caller.
bool DumpOut::Flush() {
  if (m_stream && !m_text.empty()) {
    if (std::fwrite(m_text.data(), 1, m_text.size(), m_stream) != m_text.size()) m_failed = true;
    m_text.clear();
  }
  return !m_failed;
}

std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  // Taken as unsigned, since a negative char would be widened in the %02X below: E9 must print as
  // \xE9, not as \xFFFFFFE9.
  for (unsigned char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        }
    }
  }
  return out + "\"";
}

// Returns true so that a static variable's initializer can make the call.
bool RegisterDumpExtension(const char* name, DumpExtension fn) {
  Extensions().emplace_back(name, fn);
  return true;
}

namespace {

// The extensions named in the options; false (with `error` set) when one is not known.
bool ChooseExtensions(const DumpOptions& options, std::vector<DumpExtension>& chosen, std::string& error) {
  for (const std::string& name : options.extensions) {
    DumpExtension found = nullptr;
    for (const auto& [known, fn] : Extensions()) {
      // The search goes on after a match, so of several registrations under one name the last is
      // used.
      if (name == known) found = fn;
    }
    if (!found) {
      error = "unknown dump extension '" + name + "'";
      return false;
    }
    chosen.push_back(found);
  }
  return true;
}

}  // namespace

bool DumpFile(CEDIFile& file, const DumpOptions& options, std::string& text, std::string& error) {
  std::vector<DumpExtension> chosen;
  // Names are resolved before anything is written, so an unknown one leaves the text as it was. On
  // success the dump is appended to what the text already holds.
  if (!ChooseExtensions(options, chosen, error)) return false;
  DumpOut out(text);
  Dumper(out, std::move(chosen)).File(file, options);
  return true;
}

bool DumpFile(CEDIFile& file, const DumpOptions& options, std::FILE* stream, std::string& error) {
  std::vector<DumpExtension> chosen;
  if (!ChooseExtensions(options, chosen, error)) return false;
  std::string text;
  DumpOut out(text, stream);
  Dumper(out, std::move(chosen)).File(file, options);
  // Flush writes the remainder below the chunk size and reports earlier failures too. fflush then
  // pushes out the stream's own buffer, as an error such as a full disk may show only there.
  if (out.Flush() && std::fflush(stream) == 0 && !std::ferror(stream)) return true;
  error = "cannot write the dump";
  return false;
}

}  // namespace tarn::probe
