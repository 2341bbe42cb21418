#include "document/doc_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "document/doc_util.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "dictionary/edi_xml_export.h"

namespace tarn {

namespace {

// No partner database, default dialect, bind option 1 (element repeats checked). HL7 messages
// are placed all the same: their acknowledgements are made from the findings placing leaves on
// their segments, which a validation into a sink does not leave.
int BindOptionFor(const CEDIEnv& env, bool place) {
  return place || env.GetStandard() == EDIStandard::HL7 ? 1 : CEDIGrp::kDefinitionsOnly;
}

void BindInterchange(CEDIDictionaryManager* dictionaries, CEDIEnv& env, bool place) {
  LoadInterchangeDictionaries(dictionaries, env, BindOptionFor(env, place));
}

// Opens a regular file for the parse to read from the disk, with its size; false for anything
// else (a pipe, a file that cannot be opened: the caller reads it into memory and reports).
bool OpenRegularFile(const std::string& path, CFileStream& stream, std::int64_t& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !stream.OpenRead(path)) return false;
  size = static_cast<std::int64_t>(st.st_size);
  return true;
}

}  // namespace

long CountTransactions(const CEDIEnv& env) {
  long count = 0;
  for (const CEDIGrp* group = env.GetFirstGroup(); group; group = group->GetNext()) count += group->GetTransactionCount();
  return count;
}

long CountTransactions(const CEDIFile& file) {
  long count = 0;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) count += CountTransactions(*env);
  return count;
}

// ---- Deferred binding ----------------------------------------------------------------------------

void CDeferredBinding::Add(CEDIDictionaryManager* dictionaries, CEDIEnv& env, bool place) {
  index_.emplace(&env, entries_.size());
  entries_.push_back({dictionaries, &env, place, false});
  ++left_;
}

void CDeferredBinding::Clear() {
  entries_.clear();
  index_.clear();
  next_ = 0;
  left_ = 0;
}

CDeferredBinding::Entry* CDeferredBinding::Find(const CEDIEnv* env) {
  const auto found = index_.find(env);
  return found == index_.end() ? nullptr : &entries_[found->second];
}

bool CDeferredBinding::IsPending(const CEDIEnv* env) const {
  const auto found = left_ > 0 ? index_.find(env) : index_.end();
  return found != index_.end() && !entries_[found->second].bound;
}

// The steps of LoadInterchangeDictionaries: each group's dictionary, then its transactions;
// a group that could not be bound whole goes on to the next group, as there.
bool CDeferredBinding::Step(Entry& entry) {
  CEDIDictionaryManager* manager = entry.dictionaries;
  if (!entry.started) {
    entry.started = true;
    entry.group = entry.env->GetFirstGroup();
  }
  if (!entry.group) return true;
  if (!entry.dictionary) {
    entry.dictionary = OpenGroupDictionary(manager, *entry.group);
    if (!entry.dictionary) return NextGroup(entry);
    entry.txn = entry.group->GetFirstTransaction();
    return false;
  }
  if (entry.txn) {
    BindGroupTransaction(manager, entry.dictionary, *entry.txn, BindOptionFor(*entry.env, entry.place));
    entry.txn = CEDIGrp::NextOf(entry.txn);
    return false;
  }
  return NextGroup(entry);
}

bool CDeferredBinding::NextGroup(Entry& entry) {
  entry.group = entry.group->GetNext();
  entry.dictionary = nullptr;
  entry.txn = nullptr;
  return !entry.group;
}

void CDeferredBinding::Finish(Entry& entry, const std::function<void(CEDIEnv&)>& bound) {
  entry.bound = true;
  entry.group = nullptr;
  entry.dictionary = nullptr;
  entry.txn = nullptr;
  --left_;
  if (bound) bound(*entry.env);
  while (next_ < entries_.size() && entries_[next_].bound) ++next_;
}

void CDeferredBinding::Bind(Entry& entry, const std::function<void(CEDIEnv&)>& bound) {
  if (entry.bound) return;
  while (!Step(entry)) {
  }
  Finish(entry, bound);
}

bool CDeferredBinding::BindFor(std::chrono::nanoseconds budget, const std::function<void(CEDIEnv&)>& bound) {
  const auto end = std::chrono::steady_clock::now() + budget;
  while (left_ > 0 && next_ < entries_.size()) {
    Entry& entry = entries_[next_];
    if (Step(entry)) Finish(entry, bound);
    if (std::chrono::steady_clock::now() >= end) break;
  }
  return left_ > 0;
}

bool CDeferredBinding::BindNow(const CEDIEnv* env, const std::function<void(CEDIEnv&)>& bound) {
  Entry* entry = left_ > 0 ? Find(env) : nullptr;
  if (!entry || entry->bound) return false;
  Bind(*entry, bound);
  return true;
}

void CDeferredBinding::BindAll(const std::function<void(CEDIEnv&)>& bound) {
  while (left_ > 0 && next_ < entries_.size()) Bind(entries_[next_], bound);
}

// ---- Binding at once ------------------------------------------------------------------------------

void BindModelDictionaries(CEDIDictionaryManager* dictionaries, CEDIFile& file, bool place) {
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) BindInterchange(dictionaries, *env, place);
}

void ReadParseAndBind(CEDIDictionaryManager* dictionaries, const std::string& path, ParsedFile& out,
                      const std::function<void(int)>& progress, const std::atomic<bool>& cancel, bool place, bool keepBytes, DeferBinding defer) {
  // Shares of the whole: the parse by bytes, then binding by interchange.
  constexpr int kParseShare = 70;
  out = ParsedFile();
  CFileStream stream;
  std::int64_t size = 0;
  if (!keepBytes && OpenRegularFile(path, stream, size)) {
    out.read = true;
  } else {
    auto bytes = std::make_shared<std::string>();
    out.read = ReadFileBytes(path, *bytes, out.error);
    if (!out.read) return;
    size = static_cast<std::int64_t>(bytes->size());
    out.bytes = std::move(bytes);
    stream.OpenHeldMemory(out.bytes);
  }
  auto file = std::make_unique<CEDIFile>();
  CEDIParseProgress parseProgress;
  parseProgress.total = size;
  parseProgress.every = std::max<std::int64_t>(parseProgress.total / 200, 64 << 10);
  parseProgress.report = [&](std::int64_t done, std::int64_t total) {
    if (total > 0) progress(static_cast<int>(done * kParseShare / total));
    return !cancel.load();
  };
  stream.SetProgress(&parseProgress);
  const bool stopped = file->Parse(stream, -1) == EDIParseResult::kStopped;
  // A file that could not be read to its end gives no model (its parse saw an early end).
  if (stream.ReadError()) {
    out.read = false;
    out.error = EIO;
    return;
  }
  // Binding, interchange by interchange, as BindModelDictionaries does it; in a large file the
  // smaller interchanges are left for later.
  const bool deferring = defer.over > 0 && !stopped && CountTransactions(*file) > defer.over;
  const int count = file->GetEnvelopeCount();
  int bound = 0;
  for (CEDIEnv* env = file->GetFirstEnvelope(); env && !stopped && !cancel.load(); env = env->GetNext()) {
    if (deferring && CountTransactions(*env) <= defer.interchangeUpTo)
      out.deferred.Add(dictionaries, *env, place);
    else
      BindInterchange(dictionaries, *env, place);
    progress(kParseShare + (100 - kParseShare) * ++bound / std::max(count, 1));
  }
  out.cancelled = stopped || cancel.load();
  if (out.cancelled) {  // the partial model goes with `file`
    out.deferred.Clear();
    return;
  }
  out.file = std::move(file);
}

void WriteModelBytes(CEDIFile& file, std::string& bytes) {
  CFileStream stream;
  stream.OpenMemoryOutput(bytes);
  file.Write(stream);
  stream.Close();
}

bool WriteModelPieces(CEDIFile& file, const std::function<bool(std::string_view)>& write) {
  CFileStream stream;
  stream.OpenPieceOutput(write);
  file.Write(stream);
  return stream.Close();
}

bool ExportModelXmlPieces(const CEDIFile& file, const std::function<bool(std::string_view)>& write) {
  // An exported file stores every line end as CR LF: the writer makes them so as it goes (the
  // error blocks' CR LF stay as they are; a carriage return of the data never stands bare in
  // the export, it is a character reference).
  return WriteXmlPieces(file, write, nullptr, nullptr);
}

bool ExportModelXml(CEDIFile& file, std::string& xml) {
  return ExportModelXmlPieces(file, [&xml](std::string_view piece) {
    xml.append(piece);
    return true;
  });
}

}  // namespace tarn
