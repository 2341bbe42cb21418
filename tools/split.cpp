#include "tools/split.h"

#include <sys/stat.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "common/file_util.h"
#include "common/settings_table.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "tools/control_numbers.h"

namespace tarn {
namespace {

constexpr char kDefaultName[] = "split{seq}_env={env}_txn={txn}_tp={qual},{id}.edi";
// Characters a file name built from the pattern may not keep: "/" would leave the folder, the
// others are the ones file systems of other platforms refuse.
constexpr std::string_view kUnsafe = "<>/:*?\"|";

void ReplaceAll(std::string& text, std::string_view token, std::string_view value) {
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
}

std::string Clean(std::string text) {
  for (char& c : text) {
    if (c == '\0' || kUnsafe.find(c) != std::string_view::npos) c = '_';
  }
  return text;
}

std::string Padded(int value, int width) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

std::string InFolder(std::string folder, const std::string& name) {
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  return folder + name;
}

// The control number after `base`, which becomes the new base; zero-filled to the width of the
// source's number, so a fixed-width field (an X12 ISA13 of nine digits) stays valid.
std::string NextFromBase(long long& base, std::size_t width) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%0*lld", static_cast<int>(width > 40 ? 40 : width), ++base);
  return buffer;
}

// A stored partner number of digits only, zero-filled to the source number's width.
std::string Widened(std::string control, std::size_t width) {
  if (control.size() < width && control.find_first_not_of("0123456789") == std::string::npos)
    control.insert(0, width - control.size(), '0');
  return control;
}

std::size_t ControlWidth(const CEDIParseObject* object) {
  return object ? object->GetProperty(EDIKey::kControl).size() : 0;
}

long long ControlBase(const CEDIParseObject* object) {
  return object ? std::atoll(object->GetProperty(EDIKey::kControl).c_str()) : 0;
}

// The next control number of a piece, not one in `used` (which it joins): drawn by `draw`
// (the partner's store; empty when it has none), else the base plus 1. A store that only hands
// out used numbers gives way to the base after as many draws as there are used numbers.
template <typename Draw>
std::string NextUnusedControl(std::set<long long>& used, const Draw& draw, long long& base, std::size_t width) {
  std::string control;
  for (std::size_t tries = 0;; ++tries) {
    std::string drawn = tries <= used.size() ? draw() : std::string();
    control = drawn.empty() ? NextFromBase(base, width) : Widened(std::move(drawn), width);
    if (used.insert(std::atoll(control.c_str())).second) return control;
  }
}

bool Continue(const SplitProgress& progress, std::size_t done, std::size_t total) {
  return !progress || progress(done, total);
}

// A split writes thousands of small files: they are replaced in batches, each flushed to disk
// once, so a piece on disk is always whole and no file costs a flush of its own.
constexpr std::size_t kBatchBytes = std::size_t{64} << 20;
constexpr std::size_t kBatchFiles = 20000;

// Writes the pieces of one split.
class PieceWriter {
 public:
  explicit PieceWriter(std::string* error) : m_error(error) {
    if (m_error) m_error->clear();
  }
  // Queues one piece; false (with the error set) when it, or an earlier one, could not be written.
  // The piece goes to its file as it is written: a piece of a whole file's size (a file of one
  // interchange) is never held in memory beside its model.
  bool Write(CEDIFile& piece, const std::string& path) {
    const auto produce = [&piece](const FilePieceWriter& write) {
      CFileStream stream;
      stream.OpenPieceOutput(write);
      piece.Write(stream);
      return stream.Close();
    };
    if (const int code = m_batch.Add(path, produce, ModeOf(path))) {
      Flush();  // the pieces before it are whole: they stay
      return Failed(path, code);
    }
    return m_batch.PendingBytes() < kBatchBytes && m_batch.PendingFiles() < kBatchFiles ? true : Flush();
  }
  // Puts every queued piece in place.
  bool Flush() {
    std::string failed;
    if (const int code = m_batch.Commit(&failed)) return Failed(failed, code);
    return true;
  }

 private:
  // The error names the file and the reason ("No space left on device").
  bool Failed(const std::string& path, int code) {
    if (m_error && m_error->empty()) *m_error = "Could not write '" + path + "': " + std::strerror(code) + ".";
    return false;
  }
  // An existing file keeps its permission bits; a new one gets 0666 less the umask.
  mode_t ModeOf(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : m_newMode;
  }
  CFileReplaceBatch m_batch;
  const mode_t m_newMode = ReplacementMode(std::string());
  std::string* m_error;
};

// The end of a split: the queued pieces are put in place whatever ended it. Pieces that could
// not be put in place fail the split, a cancelled one too: its caller would tell them written.
SplitResult Finish(PieceWriter& writer, SplitResult result) {
  return writer.Flush() ? result : SplitResult::kWriteFailed;
}

// A file object to write one piece: the source file's properties and dictionary.
std::unique_ptr<CEDIFile> NewOutputFile(const CEDIFile& source) {
  auto out = std::make_unique<CEDIFile>();
  for (const auto& [key, value] : source.GetPropertyMap()) out->SetProperty(key, value);
  out->SetDictionary(source.GetDictionary());
  return out;
}

std::size_t CountTransactions(const CEDIEnv& env) {
  std::size_t n = 0;
  for (const CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext())
    n += static_cast<std::size_t>(g->GetTransactionCount());
  return n;
}

}  // namespace

SplitPatternParts SplitSplitPattern(std::string_view pattern) {
  const std::size_t slash = pattern.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(pattern)};
  return {std::string(pattern.substr(0, slash + 1)), std::string(pattern.substr(slash + 1))};
}

std::string DefaultSplitPattern(const std::string& documentPath) {
  // The document's own folder, also when it was named without one (never the root's).
  const std::string path = AbsolutePath(documentPath);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return folder + "/" + kDefaultName;
}

std::string ReadSplitPattern(const std::string& documentPath) {
  return ReadAppKeyText(AppKeyRow(app_key_setting::kSplitPattern), DefaultSplitPattern(documentPath));
}

void WriteSplitPattern(const std::string& pattern) {
  WriteAppKeyText(AppKeyRow(app_key_setting::kSplitPattern), pattern);
}

std::string ExpandSplitPattern(std::string_view namePattern, const CEDIEnv& env) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  return ExpandSplitPattern(namePattern, env, localtime_r(&now, &local) ? &local : nullptr);
}

std::string ExpandSplitPattern(std::string_view namePattern, const CEDIEnv& env, const std::tm* now) {
  std::string name(namePattern);
  ReplaceAll(name, "{second}", Padded(now ? now->tm_sec : -1, 2));
  ReplaceAll(name, "{minute}", Padded(now ? now->tm_min : -1, 2));
  ReplaceAll(name, "{hour}", Padded(now ? now->tm_hour : -1, 2));
  ReplaceAll(name, "{day}", Padded(now ? now->tm_mday : 0, 2));
  ReplaceAll(name, "{month}", Padded(now ? now->tm_mon + 1 : 0, 2));
  ReplaceAll(name, "{year}", Padded(now ? now->tm_year + 1900 : 0, 4));
  ReplaceAll(name, "{qual}", env.GetProperty(EDIKey::kReceiverQual));
  ReplaceAll(name, "{id}", env.GetProperty(EDIKey::kReceiverId));
  ReplaceAll(name, "{env}", env.GetProperty(EDIKey::kControl));
  return Clean(std::move(name));
}

std::string SafeSplitName(std::string name) {
  if (name.find_first_not_of('.') != std::string::npos) return name;
  if (name.empty()) return "_";
  for (char& c : name) c = '_';
  return name;
}

std::string SplitFileName(std::string_view expanded, std::string_view txnControl, int seq) {
  std::string name(expanded);
  ReplaceAll(name, "{txn}", Clean(std::string(txnControl)));
  ReplaceAll(name, "{seq}", std::to_string(seq));
  return SafeSplitName(std::move(name));
}

std::string FirstRepeatedSplitPath(const std::string& folder, const std::vector<std::string>& names) {
  std::set<std::string> paths;
  for (const std::string& name : names) {
    std::string path = (folder.empty() ? "./" : folder) + name;
    if (!paths.insert(path).second) return path;
  }
  return {};
}

std::vector<std::string> BuildTransactionNames(const CEDIEnv& env, std::string_view expanded, int& seq) {
  std::vector<std::string> names;
  for (const CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext()) {
    for (const CEDITxn* txn : g->Transactions())
      names.push_back(SplitFileName(expanded, txn->GetProperty(EDIKey::kControl), ++seq));
  }
  return names;
}

std::vector<std::string> BuildEnvelopeNames(const CEDIFile& file, std::string_view namePattern,
                                            const std::tm* now) {
  std::vector<std::string> names;
  int seq = 0;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    std::string name = ExpandSplitPattern(namePattern, *env, now);
    ReplaceAll(name, "{seq}", std::to_string(++seq));
    names.push_back(SafeSplitName(std::move(name)));
  }
  return names;
}

SplitControlsInUse ControlsOfFile(const CEDIFile& file) {
  SplitControlsInUse inUse;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    inUse.interchanges.insert(ControlBase(env));
    for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) inUse.groups.insert(ControlBase(g));
  }
  return inUse;
}

SplitResult SplitFileByTransaction(const CEDIFile& file, const CEDIEnv& env, const std::string& folder,
                                   const std::vector<std::string>& names, const SplitProgress& progress,
                                   std::string* error, SplitControlsInUse* inUse) {
  const std::size_t total = CountTransactions(env);
  if (names.size() != total) return SplitResult::kBadNames;
  SplitControlsInUse ofFile;
  if (!inUse) {
    ofFile = ControlsOfFile(file);
    inUse = &ofFile;
  }
  long long envBase = ControlBase(&env);
  long long groupBase = ControlBase(env.GetFirstGroup());
  const std::size_t envWidth = ControlWidth(&env);
  const std::size_t groupWidth = ControlWidth(env.GetFirstGroup());
  const std::string& qual = env.GetProperty(EDIKey::kReceiverQual);
  const std::string& id = env.GetProperty(EDIKey::kReceiverId);
  // Numbers are drawn for every piece only from a partner that has them stored.
  const bool stored = HasSequenceControlNrs(qual, id);

  // One output interchange serves every piece: a group of the source's header per source group,
  // holding one copied transaction at a time.
  std::unique_ptr<CEDIFile> out = NewOutputFile(file);
  auto owned = std::make_unique<CEDIEnv>();
  CEDIEnv* piece = owned.get();
  piece->CopyHeaderFrom(env);
  out->AddEnvelope(std::move(owned));
  PieceWriter writer(error);
  std::size_t k = 0;
  for (const CEDIGrp* source = env.GetFirstGroup(); source; source = source->GetNext()) {
    auto group = std::make_unique<CEDIGrp>(nullptr, &piece->Delimiters());
    group->CopyHeaderFrom(*source);
    CEDIGrp* target = group.get();
    piece->AddGroup(std::move(group));
    for (const CEDITxn* txn : source->Transactions()) {
      if (!Continue(progress, k, total)) return Finish(writer, SplitResult::kCancelled);
      auto copy = std::make_unique<CEDITxn>("NONAME", target->GetDictionary(), &piece->Delimiters());
      copy->CopyFrom(*txn);
      CEDITxn* added = copy.get();
      // The copy carries the source's binding: binding it again would cost a validation.
      target->AddTransaction(std::move(copy), CEDIGrp::kKeepBinding);
      piece->SetProperty(EDIKey::kControl, NextUnusedControl(
                                               inUse->interchanges,
                                               [&] { return stored ? GetNextInterchangeControlNr(qual, id) : std::string(); },
                                               envBase, envWidth));
      target->SetProperty(EDIKey::kControl, NextUnusedControl(
                                                inUse->groups,
                                                [&] { return stored ? GetNextGroupControlNr(qual, id) : std::string(); },
                                                groupBase, groupWidth));
      if (!writer.Write(*out, InFolder(folder, names[k++]))) return Finish(writer, SplitResult::kWriteFailed);
      target->RemoveTransaction(added);
    }
    piece->RemoveGroup(target);
  }
  const SplitResult result = Finish(writer, SplitResult::kDone);
  if (result == SplitResult::kDone && progress) progress(total, total);
  return result;
}

SplitResult SplitFileByEnvelope(const CEDIFile& file, const std::string& folder,
                                const std::vector<std::string>& names, const SplitProgress& progress,
                                std::string* error) {
  const std::size_t total = static_cast<std::size_t>(file.GetEnvelopeCount());
  if (names.size() != total) return SplitResult::kBadNames;
  PieceWriter writer(error);
  std::size_t k = 0;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (!Continue(progress, k, total)) return Finish(writer, SplitResult::kCancelled);
    std::unique_ptr<CEDIFile> out = NewOutputFile(file);
    auto copy = std::make_unique<CEDIEnv>();
    copy->CopyFrom(*env);
    out->AddEnvelope(std::move(copy));
    if (!writer.Write(*out, InFolder(folder, names[k++]))) return Finish(writer, SplitResult::kWriteFailed);
  }
  const SplitResult result = Finish(writer, SplitResult::kDone);
  if (result == SplitResult::kDone && progress) progress(total, total);
  return result;
}

}  // namespace tarn
