#include "app/doc_engine.h"

#include "engine/edi_file.h"
#include "engine/edi_stream.h"

namespace tarn {

// No partner database, default dialect, bind option 1.
void BindModelDictionaries(CEDIFile& file) { file.LoadDictionaries(nullptr, 0, 1); }

void WriteModelBytes(CEDIFile& file, std::string& bytes) {
  CFileStream stream;
  stream.OpenMemoryOutput(bytes);
  file.Write(stream);
  stream.Close();
}

bool ExportModelXml(CEDIFile& file, std::string& xml) {
  std::string lf;
  CFileStream stream;
  stream.OpenMemoryOutput(lf);
  file.WriteXml(stream, nullptr, nullptr);
  stream.Close();
  // An exported file stores every line end as CR LF. The error blocks come with theirs already;
  // a carriage return of the data never stands bare in the export (it is a character reference).
  xml.reserve(lf.size() + lf.size() / 16);
  for (const char c : lf) {
    if (c == '\n' && (xml.empty() || xml.back() != '\r')) xml.push_back('\r');
    xml.push_back(c);
  }
  return true;
}

}  // namespace tarn
