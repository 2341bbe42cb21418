#pragma once
// The work behind the window's document and application commands that needs no window:
// control-number increments over a document, the file written for Paste to New, the file
// dialogs' filters and the test for a file that is already open.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class CEDIParseObject;

namespace tarn {

class CVeltraDoc;

// Adds `step` to the object's "control" property and writes it back zero-padded to the old
// text's length (0009 + 1 = 0010, 9 + 1 = 10; an empty number counts as 0). The new number,
// or -1 without an object.
long IncrementControlNumber(CEDIParseObject* object, int step);
// Writes `number` into "control", zero-padded to the old text's length.
void SetControlNumber(CEDIParseObject* object, long number);

// The next number a partner store holds for an interchange (kind 0), group (1) or
// transaction (2) of the receiver (qualifier, id); empty when it holds none.
using NextControlNumber =
    std::function<std::string(int kind, const std::string& qualifier, const std::string& id)>;
// Gives every interchange, group and transaction of the document its next number from the
// store, or increments its own by `step`; marks the document modified and rebuilds its bytes.
void IncrementAllControlNumbers(CVeltraDoc& doc, int step, const NextControlNumber& next = {});

// The clipboard text as Paste to New writes it: each line feed as carriage return and line
// feed (a text-mode file).
std::string PasteFileText(std::string_view text);
// "EDI Document<n>.edi" in `folder` (which ends with "/"), and the title "EDI Document<n>".
std::string PasteFilePath(const std::string& folder, int n);
std::string UntitledTitle(int n);

// A filter of the form "Name|*.a;*.b|...||" as the toolkit's file dialogs take it: the
// closing bars dropped, blanks inside patterns removed, "*.*" as "*".
std::string DialogFilter(std::string_view filter);
// The Open dialog's first filter for the active document's path: 2 HL7 when ".hl7" stands
// after its first character, 3 MIME for ".mim", else 0 (EDI and text files).
int OpenFilterIndex(std::string_view activePath);

// The folder each file chooser of a run starts in. The first chooser starts in the start folder
// of the settings (when one is set); later, Save As of a document read from a file starts in
// that file's folder; every other chooser starts where the last one was answered.
class DialogFolders {
 public:
  explicit DialogFolders(std::string startFolder = {}) : first_(std::move(startFolder)) {}
  // The folder for the next chooser; `documentPath` is the file of the document a Save As
  // writes (empty for Open or a document never saved). Empty: the toolkit's own choice.
  std::string Next(const std::string& documentPath = {});
  // A chooser was answered with `path`: the next ones start in its folder.
  void Chosen(const std::string& path);

 private:
  std::string first_;
  std::string last_;
};

// Whether two paths name the same existing file (links and relative parts resolved).
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace tarn
