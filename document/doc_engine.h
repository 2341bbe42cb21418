#pragma once
// The engine's reading and writing as the document uses them, in one place.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/edi_file.h"

class CEDIDictionary;
class CEDIDictionaryManager;
class CEDIGrp;
class CEDITxn;

namespace tarn {

// Binds the dictionaries `dictionaries` gives (null: none) to every interchange. With `place` the
// segments are placed on their rows as well (the structure walk, with its findings); without
// it only the definitions are bound, for a validation that walks next (HL7 messages are
// placed either way).
void BindModelDictionaries(CEDIDictionaryManager* dictionaries, CEDIFile& file, bool place = true);

// Interchanges of a model whose binding was left for later, bound in file order a little at a
// time or one by one when something needs them. Each is bound the way BindModelDictionaries
// binds it, in the same steps and order (a group's dictionary, then its transactions one by
// one); a slice of time may end between two steps. An interchange counts as waiting until its
// last step, and asking for it (BindNow, BindAll) finishes it: a caller that asked for an
// interchange never finds it bound in part, and whatever reads its bound definitions or findings
// asks first. It keeps pointers into the model: it is cleared or dropped whenever the model is.
class CDeferredBinding {
 public:
  // Binds with `dictionaries` (not owned; null binds nothing).
  void Add(CEDIDictionaryManager* dictionaries, CEDIEnv& env, bool place);
  void Clear();
  bool Pending() const { return left_ > 0; }
  std::size_t Total() const { return entries_.size(); }
  std::size_t Left() const { return left_; }
  // Whether `env` still waits for its binding.
  bool IsPending(const CEDIEnv* env) const;
  // Binds on in file order until `budget` has passed (at least one step: a group's dictionary
  // or one transaction); each interchange finished is handed to `bound`. True while some are
  // left.
  bool BindFor(std::chrono::nanoseconds budget, const std::function<void(CEDIEnv&)>& bound = {});
  // Binds `env` now when it is still waiting; true when it did.
  bool BindNow(const CEDIEnv* env, const std::function<void(CEDIEnv&)>& bound = {});
  // Binds all that is left.
  void BindAll(const std::function<void(CEDIEnv&)>& bound = {});

 private:
  struct Entry {
    CEDIDictionaryManager* dictionaries = nullptr;
    CEDIEnv* env = nullptr;
    bool place = true;
    bool bound = false;
    // How far its binding has come: the group at hand (the first until the first step), its
    // transactions' dictionary once it is open, and the next transaction to bind.
    bool started = false;
    CEDIGrp* group = nullptr;
    CEDIDictionary* dictionary = nullptr;
    CEDITxn* txn = nullptr;
  };
  // One step of the entry's binding; true once the interchange is bound.
  static bool Step(Entry& entry);
  // Moves the entry on to its next group; true when there is none.
  static bool NextGroup(Entry& entry);
  // Marks the entry bound and hands it to `bound`.
  void Finish(Entry& entry, const std::function<void(CEDIEnv&)>& bound);
  void Bind(Entry& entry, const std::function<void(CEDIEnv&)>& bound);
  Entry* Find(const CEDIEnv* env);
  std::vector<Entry> entries_;
  std::unordered_map<const CEDIEnv*, std::size_t> index_;  // an interchange's entry
  std::size_t next_ = 0;  // entries before it are bound
  std::size_t left_ = 0;
};

// The long part of opening a file: its bytes, the model parsed from them and bound to the
// dictionaries. `read` false: the file could not be read (`error` holds errno). `deferred`
// holds the interchanges whose binding was left for later (see ReadParseAndBind).
struct ParsedFile {
  bool read = false;
  int error = 0;
  bool cancelled = false;
  // Null when the parse read the file itself (see ReadParseAndBind). Shared with the model: its
  // segments read their values from these bytes where they were read unchanged.
  std::shared_ptr<const std::string> bytes;
  std::unique_ptr<CEDIFile> file;
  CDeferredBinding deferred;
};
// When the binding of a file may be left for later: a file of more than `over` transactions
// (0: never) leaves every interchange of at most `interchangeUpTo` transactions to `deferred`;
// larger interchanges are bound at once (one of them would keep its binder busy too long at a
// time).
struct DeferBinding {
  long over = 0;
  long interchangeUpTo = 2000;
};
// Reads, parses and binds the file at `path` (with `dictionaries`, null for none), telling `progress` how far it is (0 to 100:
// the parse by bytes to 70, then binding by interchange, `place` as BindModelDictionaries takes
// it) and stopping soon after `cancel` is set (then `cancelled`, and the model is dropped).
// Touches nothing but `out`, so it runs on any thread. Without `keepBytes` a regular file is
// parsed from the file itself and `out.bytes` stays empty (a job that shows neither text nor
// hex needs no copy of the file beside its model); a pipe is read into `out.bytes` all the
// same, as the parse moves back and forth in what it reads. A file that cannot be read to its
// end is not `read` (`error` EIO).
void ReadParseAndBind(CEDIDictionaryManager* dictionaries, const std::string& path, ParsedFile& out,
                      const std::function<void(int)>& progress, const std::atomic<bool>& cancel, bool place = true, bool keepBytes = true,
                      DeferBinding defer = {});
// The transactions of an interchange and of a file.
long CountTransactions(const CEDIEnv& env);
long CountTransactions(const CEDIFile& file);

// The model as the engine writes it, appended to `bytes`.
void WriteModelBytes(CEDIFile& file, std::string& bytes);
// The same bytes handed to `write` in pieces as the engine makes them (never more than a
// piece held); a `write` that answers false stops the writer within a transaction. False
// when a piece was refused.
bool WriteModelPieces(CEDIFile& file, const std::function<bool(std::string_view)>& write);
// The XML export of the model (every LF stored as CR LF, as in an exported file); false
// when it failed.
bool ExportModelXml(CEDIFile& file, std::string& xml);
// The same export handed to `write` piece by piece as it is made (no copy of the whole, the
// line ends written as CR LF from the start); false when `write` refused a piece.
bool ExportModelXmlPieces(const CEDIFile& file, const std::function<bool(std::string_view)>& write);

}  // namespace tarn
