#pragma once
// The engine's reading and writing as the document uses them, in one place.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/edi_file.h"

namespace tarn {

// Binds the dictionaries of every interchange (no partner database). With `place` the
// segments are placed on their rows as well (the structure walk, with its findings); without
// it only the definitions are bound, for a validation that walks next (HL7 messages are
// placed either way).
void BindModelDictionaries(CEDIFile& file, bool place = true);

// The long part of opening a file: its bytes, the model parsed from them and bound to the
// dictionaries. `read` false: the file could not be read (`error` holds errno).
struct ParsedFile {
  bool read = false;
  int error = 0;
  bool cancelled = false;
  std::string bytes;  // empty when the parse read the file itself (see ReadParseAndBind)
  std::unique_ptr<CEDIFile> file;
};
// Reads, parses and binds the file at `path`, telling `progress` how far it is (0 to 100:
// the parse by bytes to 70, then binding by interchange, `place` as BindModelDictionaries takes
// it) and stopping soon after `cancel` is set (then `cancelled`, and the model is dropped).
// Touches nothing but `out`, so it runs on any thread. Without `keepBytes` a regular file is
// parsed from the file itself and `out.bytes` stays empty (a job that shows neither text nor
// hex needs no copy of the file beside its model); a pipe is read into `out.bytes` all the
// same, as the parse moves back and forth in what it reads. A file that cannot be read to its
// end is not `read` (`error` EIO).
void ReadParseAndBind(const std::string& path, ParsedFile& out, const std::function<void(int)>& progress,
                      const std::atomic<bool>& cancel, bool place = true, bool keepBytes = true);

// The model as the engine writes it, appended to `bytes`.
void WriteModelBytes(CEDIFile& file, std::string& bytes);
// The XML export of the model (every LF stored as CR LF, as in an exported file); false
// when it failed.
bool ExportModelXml(CEDIFile& file, std::string& xml);
// The same export handed to `write` piece by piece as it is made (no copy of the whole, the
// line ends written as CR LF from the start); false when `write` refused a piece.
bool ExportModelXmlPieces(const CEDIFile& file, const std::function<bool(std::string_view)>& write);

}  // namespace tarn
