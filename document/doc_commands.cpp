/*
 * Renumbers control fields, names and prepares pasted text, shapes file-dialog filters and tracks
 * chooser folders. IncrementAllControlNumbers walks the model from interchange to group to
 * transaction and passes each object through Renumber, where the store's number or the step
 * decides the new value; both ways keep the old width. DialogFolders alone carries state between
 * calls: Next comes before a chooser opens, Chosen after it was answered.
 */
#include "document/doc_commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_txn.h"

namespace tarn {

namespace {
constexpr std::string_view kControl = "control";

std::string Padded(long number, size_t width) {
  // The cap of 40 keeps the padded text inside the buffer, however long the old property was.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0*ld", static_cast<int>(std::min<size_t>(width, 40)), number);
  return buf;
}
}  // namespace

long IncrementControlNumber(CEDIParseObject* object, int step) {
  if (!object) return -1;
  const std::string old = object->GetProperty(kControl);
  // A number that outgrows its width gets longer instead of being cut: 9999 + 1 is written as
  // 10000.
  const long number = std::strtol(old.c_str(), nullptr, 10) + step;
  object->SetProperty(kControl, Padded(number, old.size()));
  return number;
}

void SetControlNumber(CEDIParseObject* object, long number) {
  if (!object) return;
  const std::string old = object->GetProperty(kControl);
  object->SetProperty(kControl, Padded(number, old.size()));
}

namespace {
void Renumber(CEDIParseObject* object, int kind, int step, const NextControlNumber& next,
              const std::string& qualifier, const std::string& id) {
  // No store and an empty answer both fall back to the object's own number plus the step.
  const std::string number = next ? next(kind, qualifier, id) : std::string();
  if (number.empty()) IncrementControlNumber(object, step);
  else SetControlNumber(object, std::strtol(number.c_str(), nullptr, 10));
}
}  // namespace

void IncrementAllControlNumbers(CVeltraDoc& doc, int step, const NextControlNumber& next) {
  CEDIFile* file = doc.GetFile();
  if (!file) return;
  for (CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext()) {
    // Groups and transactions are looked up under the receiver of their interchange, so it is read
    // once here.
    const std::string qualifier = env->GetProperty("receiver-qual");
    const std::string id = env->GetProperty("receiver-id");
    Renumber(env, 0, step, next, qualifier, id);
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      Renumber(grp, 1, step, next, qualifier, id);
      for (CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn))
        Renumber(txn, 2, step, next, qualifier, id);
    }
  }
  // The bytes are rebuilt before the views are told, so a view that reads them sees the new
  // numbers.
  doc.SetModifiedFlag(true);
  doc.RebuildRawData();
  doc.UpdateAllViews(nullptr, UpdateHint::kHintRebuild);
}

std::string PasteFileText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string PasteFilePath(const std::string& folder, int n) {
  return folder + UntitledTitle(n) + ".edi";
}

std::string UntitledTitle(int n) { return "EDI Document" + std::to_string(n); }

// For example "EDI|*.edi; *.txt;|All|*.*||" becomes "EDI|*.edi;*.txt|All|*".
std::string DialogFilter(std::string_view filter) {
  while (!filter.empty() && filter.back() == '|') filter.remove_suffix(1);
  std::string out;
  bool pattern = false;  // fields alternate: name, pattern, name, ...
  for (size_t i = 0; i < filter.size(); ++i) {
    const char c = filter[i];
    if (c == '|') {
      pattern = !pattern;
      out += c;
      continue;
    }
    if (pattern && c == ' ') continue;
    if (pattern && filter.substr(i, 3) == "*.*") {
      out += '*';
      // The loop's own step skips the third character.
      i += 2;
      continue;
    }
    out += c;
  }
  // A pattern list ending in ';' leaves an empty pattern behind.
  std::string clean;
  for (size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == ';' && (i + 1 == out.size() || out[i + 1] == '|'))) clean += out[i];
  return clean;
}

int OpenFilterIndex(std::string_view activePath) {
  if (activePath.size() > 1 && activePath.find(".hl7", 1) != std::string_view::npos) return 2;
  if (activePath.size() > 1 && activePath.find(".mim", 1) != std::string_view::npos) return 3;
  return 0;
}

std::string DialogFolders::Next(const std::string& documentPath) {
  // Taking the start folder empties it, so it is handed out once.
  std::string first = std::exchange(first_, std::string());
  if (!first.empty()) return first;
  const std::string folder = std::filesystem::path(documentPath).parent_path().string();
  return folder.empty() ? last_ : folder;
}

void DialogFolders::Chosen(const std::string& path) {
  // An answered chooser also retires a start folder not yet used.
  first_.clear();
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty()) last_ = folder;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // With the error code a missing file gives false instead of an exception.
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

}  // namespace tarn
