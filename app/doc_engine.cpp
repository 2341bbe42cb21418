#include "app/doc_engine.h"

#include <algorithm>
#include <cstdint>

#include "app/doc_util.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_xml_export.h"

namespace tarn {

namespace {

// No partner database, default dialect, bind option 1 (element repeats checked). HL7 messages
// are placed all the same: their acknowledgements are made from the findings placing leaves on
// their segments, which a validation into a sink does not leave.
void BindInterchange(CEDIEnv& env, bool place) {
  env.LoadDictionaries(nullptr, 0, 0, 0, place || env.GetStandard() == EDIStandard::HL7 ? 1 : CEDIGrp::kDefinitionsOnly);
}

}  // namespace

void BindModelDictionaries(CEDIFile& file, bool place) {
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) BindInterchange(*env, place);
}

void ReadParseAndBind(const std::string& path, ParsedFile& out, const std::function<void(int)>& progress,
                      const std::atomic<bool>& cancel, bool place) {
  // Shares of the whole: the parse by bytes, then binding by interchange.
  constexpr int kParseShare = 70;
  out = ParsedFile();
  out.read = ReadFileBytes(path, out.bytes, out.error);
  if (!out.read) return;
  auto file = std::make_unique<CEDIFile>();
  CEDIParseProgress parseProgress;
  parseProgress.total = static_cast<std::int64_t>(out.bytes.size());
  parseProgress.every = std::max<std::int64_t>(parseProgress.total / 200, 64 << 10);
  parseProgress.report = [&](std::int64_t done, std::int64_t total) {
    if (total > 0) progress(static_cast<int>(done * kParseShare / total));
    return !cancel.load();
  };
  CFileStream stream;
  stream.OpenMemory(out.bytes);
  stream.SetProgress(&parseProgress);
  const bool stopped = file->Parse(stream, -1) == CEDIFile::kParseStopped;
  // Binding, interchange by interchange, as BindModelDictionaries does it.
  const int count = file->GetEnvelopeCount();
  int bound = 0;
  for (CEDIEnv* env = file->GetFirstEnvelope(); env && !stopped && !cancel.load(); env = env->GetNext()) {
    BindInterchange(*env, place);
    progress(kParseShare + (100 - kParseShare) * ++bound / std::max(count, 1));
  }
  out.cancelled = stopped || cancel.load();
  if (out.cancelled) return;  // the partial model goes with `file`
  out.file = std::move(file);
}

void WriteModelBytes(CEDIFile& file, std::string& bytes) {
  CFileStream stream;
  stream.OpenMemoryOutput(bytes);
  file.Write(stream);
  stream.Close();
}

bool ExportModelXmlPieces(const CEDIFile& file, const std::function<bool(std::string_view)>& write) {
  // An exported file stores every line end as CR LF. The error blocks come with theirs already;
  // a carriage return of the data never stands bare in the export (it is a character reference).
  // `last` carries the byte before each piece across pieces.
  std::string crlf;
  char last = '\0';
  const auto convert = [&](std::string_view piece) {
    crlf.clear();
    std::size_t start = 0;
    for (std::size_t i = piece.find('\n'); i != std::string_view::npos; i = piece.find('\n', i + 1)) {
      const char before = i > 0 ? piece[i - 1] : last;
      if (before == '\r') continue;
      crlf.append(piece, start, i - start);
      crlf += "\r";
      start = i;
    }
    crlf.append(piece, start, std::string_view::npos);
    if (!piece.empty()) last = piece.back();
    return write(crlf);
  };
  return WriteXmlPieces(file, convert, nullptr, nullptr);
}

bool ExportModelXml(CEDIFile& file, std::string& xml) {
  return ExportModelXmlPieces(file, [&xml](std::string_view piece) {
    xml.append(piece);
    return true;
  });
}

}  // namespace tarn
