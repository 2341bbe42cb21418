/*
 * Sends one transaction to a validation service and keeps the answer as a record under the
 * transaction's label. RunBusinessValidation leads the way: it checks the endpoint, the agreement
 * and the login, builds the request around a copy of the transaction in its own headers, runs the
 * exchange and stores the result. Talk with the user goes through optional hooks, so the same path
 * runs with or without a window. The results and the endpoint returned by the App functions are
 * single objects shared by all callers, while user, password, level and the agreement come from
 * ValidationSettings.
 */
#include "document/business_validation.h"

#include <filesystem>
#include <memory>

#include "common/file_util.h"
#include "document/edi_nodes.h"
#include "document/settings.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "net/validation_texts.h"

namespace tarn {
namespace {

// The kind is checked before the cast. A null result may be passed straight on to EnvelopeOf and
// then FileOf, which both accept null, so callers can climb the tree and test only the end.
const CEDIGrp* GroupOf(const CEDITxn& txn) {
  const CEDIParseObject* p = txn.GetParent();
  return p && p->GetKind() == CEDINodeKind::Group ? static_cast<const CEDIGrp*>(p) : nullptr;
}

const CEDIEnv* EnvelopeOf(const CEDIGrp* grp) {
  const CEDIParseObject* p = grp ? grp->GetParent() : nullptr;
  return p && p->GetKind() == CEDINodeKind::Interchange ? static_cast<const CEDIEnv*>(p) : nullptr;
}

const CEDIFile* FileOf(const CEDIEnv* env) {
  const CEDIParseObject* p = env ? env->GetParent() : nullptr;
  return p && p->GetKind() == CEDINodeKind::File ? static_cast<const CEDIFile*>(p) : nullptr;
}

template <typename F, typename... A>
void Call(const F& hook, A&&... args) {
  // An unset hook is simply skipped; hooks whose answer matters are tested by the caller instead.
  if (hook) hook(std::forward<A>(args)...);
}

// The exchange through the hook that runs it off the thread (or here without one); the status
// texts it gives are shown afterwards, on this thread.
int Exchange(const ValidationEndpoint& endpoint, const std::string& request, ValidationResponse& response,
             const ValidationCommandHooks& hooks) {
  // Read here, before the work may move to another thread. The work captures these locals by
  // reference, so runExchange must not return while it is still running.
  const std::string user = ValidationSettings::User();
  const std::string password = ValidationSettings::Password();
  std::vector<std::string> statuses;
  // Stays in force if the hook never runs the work.
  int result = kValidationCancelled;
  const CBackgroundJob::Work work = [&](const JobProgress&, const std::atomic<bool>& cancel) {
    result = PostValidationRequest(
        endpoint, request, user, password, response, [&statuses](const std::string& text) { statuses.push_back(text); },
        &cancel);
  };
  if (hooks.runExchange) {
    // A false return counts as cancelled, whatever result the work had already set.
    if (!hooks.runExchange(work)) result = kValidationCancelled;
  } else {
    const std::atomic<bool> never{false};
    work([](int) {}, never);
  }
  for (const std::string& text : statuses) Call(hooks.status, text);
  return result;
}

// The message box of a failed exchange; empty when the exchange gave a response.
std::string FailureMessage(int result, const ValidationEndpoint& endpoint, const ValidationResponse& response) {
  // The default case covers cancellation as well as success, so the caller must deal with
  // kValidationCancelled before it reads an empty text as a response.
  switch (result) {
    case kValidationServerError:
    case kValidationBadReply: return ValidationReplyMessage(result, response);
    case kValidationAccessDenied: return validation_text::kAccessDenied;
    case kValidationFail:
      // The cause, when one is known, on a line of its own.
      return response.failure.empty() ? std::string(validation_text::kNoConnection)
                                      : std::string(validation_text::kNoConnection) + "\n" + response.failure;
    case kValidationNotProcessed: return validation_text::kRequestError;
    case kValidationNoAnswer: return ValidationNoAnswerMessage(endpoint);
    default: return {};
  }
}

}  // namespace

// Gives the first match; AddResult can leave several records with one label when their partners
// differ.
const Valdation* CValdationArray::Find(const std::string& label) const {
  for (const Valdation& v : items_)
    if (v.label == label) return &v;
  return nullptr;
}

Valdation* CValdationArray::Find(const std::string& label) {
  return const_cast<Valdation*>(static_cast<const CValdationArray*>(this)->Find(label));
}

// A duplicate is the same label and partner together, and the record already held wins. Store goes
// by label alone and overwrites: with ("A", "P1") held, adding ("A", "P2") appends, while storing
// ("A", "P3") replaces the "P1" record.
bool CValdationArray::AddResult(const Valdation& record) {
  for (const Valdation& v : items_)
    if (v.label == record.label && v.partner == record.partner) return false;
  items_.push_back(record);
  return true;
}

void CValdationArray::Store(const Valdation& record) {
  if (Valdation* existing = Find(record.label)) {
    *existing = record;
    return;
  }
  items_.push_back(record);
}

CValdationArray& AppValidationResults() {
  static CValdationArray results;
  return results;
}

ValidationEndpoint& AppValidationEndpoint() {
  static ValidationEndpoint endpoint;
  return endpoint;
}

// Builds a small file holding just this transaction, under copies of its file properties and its
// envelope and group headers, and writes it to memory. The document itself is only read. The
// result is empty unless the transaction sits in a group, an envelope and a file.
std::string WrapTransactionText(const CEDITxn& txn) {
  const CEDIGrp* grp = GroupOf(txn);
  const CEDIEnv* env = EnvelopeOf(grp);
  const CEDIFile* file = FileOf(env);
  if (!file) return {};
  auto out = std::make_unique<CEDIFile>();
  for (const auto& [key, value] : file->GetPropertyMap()) out->SetProperty(key, value);
  out->SetDictionary(file->GetDictionary());
  auto envCopy = std::make_unique<CEDIEnv>();
  // The plain pointer is taken before the move empties envCopy; the group and transaction below
  // still need the envelope and its delimiters. The same holds for g.
  CEDIEnv* e = envCopy.get();
  e->CopyHeaderFrom(*env);
  out->AddEnvelope(std::move(envCopy));
  auto grpCopy = std::make_unique<CEDIGrp>(nullptr, &e->Delimiters());
  CEDIGrp* g = grpCopy.get();
  g->CopyHeaderFrom(*grp);
  e->AddGroup(std::move(grpCopy));
  auto txnCopy = std::make_unique<CEDITxn>("NONAME", g->GetDictionary(), &e->Delimiters());
  txnCopy->CopyFrom(txn);
  g->AddTransaction(std::move(txnCopy), CEDIGrp::kKeepBinding);
  std::string bytes;
  CFileStream stream;
  stream.OpenMemoryOutput(bytes);
  out->Write(stream);
  stream.Close();
  return bytes;
}

// A transaction outside a group or envelope still gets its fields, but those taken from the absent
// level keep their defaults, and the content is empty.
ValidationRequestFields MakeValidationRequestFields(const CEDIDictionaryManager* tables, const CEDITxn& txn, const std::string& path,
                                                    int level) {
  ValidationRequestFields f;
  const CEDIGrp* grp = GroupOf(txn);
  const CEDIEnv* env = EnvelopeOf(grp);
  f.level = level;
  f.content = WrapTransactionText(txn);
  f.reference = NodeLabel(tables, txn);
  f.file = AbsolutePath(path);
  f.doc = txn.GetProperty(EDIKey::kTxn);
  if (env) {
    f.standard = env->GetStandard();
    f.envelopeVersion = env->GetProperty(EDIKey::kVersion);
    f.senderQualifier = env->GetProperty(EDIKey::kSenderQual);
    f.senderId = env->GetProperty(EDIKey::kSenderId);
    f.receiverQualifier = env->GetProperty(EDIKey::kReceiverQual);
    f.receiverId = env->GetProperty(EDIKey::kReceiverId);
  }
  if (grp) {
    f.groupVersion = grp->GetProperty(EDIKey::kVersion);
    f.senderGroup = grp->GetProperty(EDIKey::kSender);
    f.receiverGroup = grp->GetProperty(EDIKey::kReceiver);
  }
  return f;
}

ValidationRun RunBusinessValidation(const CEDIDictionaryManager* tables, const CEDITxn& txn, const std::string& path,
                                    const ValidationEndpoint& endpoint, CValdationArray& results,
                                    const ValidationCommandHooks& hooks) {
  if (!endpoint.IsConfigured()) {
    Call(hooks.message, std::string(validation_text::kNotConfigured));
    return ValidationRun::NotConfigured;
  }
  if (!ValidationSettings::EulaAccepted()) {
    // Without a hook to ask, the agreement counts as declined. Acceptance is saved at once, so
    // cancelling the login afterwards does not bring the question back.
    if (!hooks.acceptAgreement || !hooks.acceptAgreement()) return ValidationRun::Declined;
    ValidationSettings::SetEulaAccepted();
  }
  // The login is asked for only when no user is set. Exchange reads the user and password later,
  // so it picks up what the hook has saved by then.
  if (ValidationSettings::User().empty() && (!hooks.askLogin || !hooks.askLogin()))
    return ValidationRun::Cancelled;

  Call(hooks.busy, true);
  const std::string request =
      BuildValidationRequest(MakeValidationRequestFields(tables, txn, path, ValidationSettings::Level()));
  Call(hooks.busy, false);
  ValidationResponse response;
  const int result = Exchange(endpoint, request, response, hooks);
  // Must come before FailureMessage, which has no text for a cancelled exchange; otherwise an
  // unanswered request would be stored as a result.
  if (result == kValidationCancelled) return ValidationRun::Stopped;
  const std::string failure = FailureMessage(result, endpoint, response);
  if (!failure.empty()) {
    Call(hooks.message, failure);
    return ValidationRun::Failed;
  }
  // These two codes are shown at once, but they are still stored like any other response.
  if (response.code == kValidationCodeFault || response.code == kValidationCodeNoRules)
    Call(hooks.showResponse, response.code, response.content);
  Valdation record;
  // The same label went out as the request's reference. Validating the transaction again under
  // that label replaces its earlier record.
  record.label = NodeLabel(tables, txn);
  record.code = response.code;
  record.partner = response.partner;
  record.content = response.content;
  results.Store(record);
  return ValidationRun::Stored;
}

}  // namespace tarn
