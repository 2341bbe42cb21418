#include "app/doc_engine.h"

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_xml_export.h"

namespace tarn {

// No partner database, default dialect, bind option 1 (element repeats checked). HL7 messages
// are placed all the same: their acknowledgements are made from the findings placing leaves on
// their segments, which a validation into a sink does not leave.
void BindModelDictionaries(CEDIFile& file, bool place) {
  if (place) {
    file.LoadDictionaries(nullptr, 0, 1);
    return;
  }
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    env->LoadDictionaries(nullptr, 0, 0, 0, env->GetStandard() == EDIStandard::HL7 ? 1 : CEDIGrp::kDefinitionsOnly);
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
