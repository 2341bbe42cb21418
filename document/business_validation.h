#pragma once
// The business-validation command without its window: the application's list of results (one
// per transaction label), the service's address, the request built from a transaction of the
// model, and the command's flow, which asks its questions and shows its answers through hooks
// (the tree view hands in the dialogs; tests hand in their own).
#include <functional>
#include <string>
#include <vector>

#include "common/background_job.h"
#include "net/validation_service.h"

class CEDIDictionaryManager;
class CEDITxn;

namespace tarn {

// One transaction's result.
struct Valdation {
  std::string label;    // the transaction's tree label: the key
  int code = 0;         // the service's code (0 success, -1 fault, 2 no business rules)
  std::string partner;  // the partner of a successful response
  std::string content;  // the validation content, or the whole response of a fault
};

// The application's results, in the order they were first made.
class CValdationArray {
 public:
  // The first result with exactly that label, or null.
  const Valdation* Find(const std::string& label) const;
  Valdation* Find(const std::string& label);
  // Appends the record unless one with the same label and partner is listed; true when appended.
  bool AddResult(const Valdation& record);
  // The record replaces the result of its label, or is appended when there is none.
  void Store(const Valdation& record);
  void Clear() { items_.clear(); }
  std::size_t Size() const { return items_.size(); }
  const std::vector<Valdation>& Items() const { return items_; }

 private:
  std::vector<Valdation> items_;
};

// The process's results and the service address (set at start-up from the settings and the
// command line).
CValdationArray& AppValidationResults();
ValidationEndpoint& AppValidationEndpoint();

// The request fields of a transaction of a document at `path`, with its interchange and group
// around it as the only ones; `level` is "Validation" "Level"; the transaction's label is made
// with `tables` (the document's manager; null: no title tables).
ValidationRequestFields MakeValidationRequestFields(const CEDIDictionaryManager* tables, const CEDITxn& txn, const std::string& path,
                                                    int level);
// The EDI text of the transaction alone in a copy of its interchange and group.
std::string WrapTransactionText(const CEDITxn& txn);

// What the command asks and shows.
struct ValidationCommandHooks {
  std::function<bool()> acceptAgreement;            // the agreement: true on Accept
  std::function<bool()> askLogin;                    // the login dialog (it stores): true on OK
  std::function<void(const std::string&)> message;   // a message box
  std::function<void(int code, const std::string& content)> showResponse;  // codes -1 and 2
  std::function<void(const std::string&)> status;    // the status bar
  std::function<void(bool)> busy;                    // the wait cursor on and off
  // Runs the exchange with the service off the calling thread and waits for it (the window
  // shows its progress with Cancel); false when the user cancelled it. Without this hook the
  // exchange runs on the calling thread.
  std::function<bool(const CBackgroundJob::Work& work)> runExchange;
};

enum class ValidationRun {
  Stored,         // the result is in the list
  NotConfigured,  // no service address: nothing sent
  Declined,       // the agreement was not accepted
  Cancelled,      // the login dialog was cancelled
  Failed,         // the exchange failed (the message was shown)
  Stopped,        // the user cancelled the exchange: nothing shown, nothing stored
};

// Runs the command for a transaction of the document at `path`: the agreement once, the login
// unless a user name is stored, the exchange, the response dialog for codes -1 and 2, and the
// result stored under the transaction's label (replacing an earlier one). The request is built
// and the answer applied on the calling thread; only the exchange runs through `runExchange`.
ValidationRun RunBusinessValidation(const CEDIDictionaryManager* tables, const CEDITxn& txn, const std::string& path,
                                    const ValidationEndpoint& endpoint, CValdationArray& results,
                                    const ValidationCommandHooks& hooks);

}  // namespace tarn
