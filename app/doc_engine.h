#pragma once
// The engine's reading and writing as the document uses them, in one place.
#include <functional>
#include <string>
#include <string_view>

class CEDIFile;

namespace tarn {

// Binds the dictionaries of every interchange (no partner database). With `place` the
// segments are placed on their rows as well (the structure walk, with its findings); without
// it only the definitions are bound, for a validation that walks next (HL7 messages are
// placed either way).
void BindModelDictionaries(CEDIFile& file, bool place = true);
// The model as the engine writes it, appended to `bytes`.
void WriteModelBytes(CEDIFile& file, std::string& bytes);
// The XML export of the model (every LF stored as CR LF, as in an exported file); false
// when it failed.
bool ExportModelXml(CEDIFile& file, std::string& xml);
// The same export handed to `write` piece by piece as it is made (no copy of the whole); false
// when `write` refused a piece.
bool ExportModelXmlPieces(const CEDIFile& file, const std::function<bool(std::string_view)>& write);

}  // namespace tarn
