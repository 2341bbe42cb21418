#pragma once
// The engine's reading and writing as the document uses them, in one place.
#include <string>

class CEDIFile;

namespace tarn {

// Binds the dictionaries of every interchange (no partner database).
void BindModelDictionaries(CEDIFile& file);
// The model as the engine writes it, appended to `bytes`.
void WriteModelBytes(CEDIFile& file, std::string& bytes);
// The XML export of the model (every LF stored as CR LF, as in an exported file); false
// when it failed.
bool ExportModelXml(CEDIFile& file, std::string& xml);

}  // namespace tarn
