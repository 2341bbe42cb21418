/*
 * Keeps one opened EDI file as a parse tree with its view state, and passes changes on to the
 * registered views. Dictionaries may be bound to interchanges after the open: BindFor, BindObject
 * and FinishBinding move that work along, LateBindingCheck examines the interchanges, and
 * AfterBinding acts once nothing is pending. The checks put their findings into the groups'
 * messages and turn viewMode_ to text. Pending work refers to envelopes of file_, so it is cleared
 * before the file is replaced or dropped. The free functions near the top handle selection paths
 * and the summary of parse errors.
 */
#include "document/veltra_doc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/registry.h"
#include "dictionary/edi_dictionary.h"
#include "document/batch_log.h"
#include "document/doc_engine.h"
#include "document/doc_texts.h"
#include "document/doc_util.h"
#include "document/settings.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

constexpr int kMaxSummaryErrors = 5;
// The characters an entry of the error summary shows at most ("<CR>" counts four).
constexpr std::size_t kMaxSummaryEntry = 160;
// Only in messages with this code does ParseErrorSummary show a line feed, as <LF>; in others it
// is dropped.
constexpr int kLineFeedCode = EDICode::kParse;
constexpr int kDictionaryCode = EDICode::kVersionUnsupported;

// A byte that makes data look binary: outside 0x20..0x7F and none of tab, LF, CR.
bool IsBinaryByte(unsigned char c) { return (c < 0x20 || c > 0x7F) && c != '\t' && c != '\n' && c != '\r'; }

bool HasMessageCode(const CEDIParseObject& object, int code) {
  for (const CEDIParseMessage* m = object.Messages().GetFirst(); m; m = m->GetNext())
    if (m->GetCode() == code) return true;
  return false;
}

bool AnyTransactionHasDictionary(const CEDIGrp& group) {
  for (const CEDITxn* t = group.GetFirstTransaction(); t; t = CEDIGrp::NextOf(t))
    if (t->GetDictionary()) return true;
  return false;
}

}  // namespace

// ---- Selection path -------------------------------------------------------------------------

SelectionPath ParseSelectionPath(std::string_view path) {
  SelectionPath result;
  if (path == "-") {
    result.defaultLevel = result.valid = true;
    return result;
  }
  // Empty fields are kept, so "1//3" has three fields with an empty group and is valid, while
  // "1/2" has two and is not.
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0;;) {
    const auto slash = path.find('/', pos);
    fields.push_back(path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos));
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  if (fields.size() < 3) return result;
  result.valid = true;
  result.interchange = fields[0];
  result.group = fields[1];
  result.transaction = fields[2];
  for (std::size_t i = 3; i < fields.size(); ++i) {
    // 7 and 9 are the lengths of the prefixes: "sender=AB" leaves "AB". Unknown extra fields are
    // passed over, and of two senders the last one counts.
    if (StartsWithNoCase(fields[i], "sender=")) result.sender = fields[i].substr(7);
    else if (StartsWithNoCase(fields[i], "receiver=")) result.receiver = fields[i].substr(9);
  }
  return result;
}

std::string MakeSelectionPath(std::string_view interchange, std::string_view group, std::string_view transaction,
                              std::string_view sender, std::string_view receiver) {
  std::string path;
  path.append(interchange).append("/").append(group).append("/").append(transaction);
  if (!sender.empty()) path.append("/sender=").append(sender);
  if (!receiver.empty()) path.append("/receiver=").append(receiver);
  return path;
}

// ---- Parse-error summary ---------------------------------------------------------------------

std::string ParseErrorSummary(const CEDIFile& file) {
  if (file.Messages().GetErrorCount() == 0) return {};
  std::string text = doctext::kParseErrorsHead;
  int number = 0;
  for (const CEDIParseMessage* m = file.Messages().GetFirst(); m; m = m->GetNext()) {
    // Tested before a message is written, so the stop text appears only when there is a sixth
    // message; exactly five end without it.
    if (number == kMaxSummaryErrors) {
      text += doctext::kParseErrorsStop;
      break;
    }
    char head[16];
    std::snprintf(head, sizeof head, "%2.2d. ", ++number);
    text += head;
    // A message quoting binary data would make a box wider than the screen: each entry shows
    // its first characters only.
    const std::size_t entryStart = text.size();
    for (const char ch : m->GetText()) {
      // The limit is tested before each character, not after, so a replacement may run past it: at
      // 159 characters a "<CR>" still fits in, making 163, and the dots follow if more text
      // remains.
      if (text.size() - entryStart >= kMaxSummaryEntry) {
        text += "...";
        break;
      }
      // Without the cast, bytes above 0x7F could be negative where char is signed, and would be
      // taken for control characters below.
      const auto c = static_cast<unsigned char>(ch);
      if (c == '\r') {
        text += "<CR>";
      } else if (c == '\n') {
        if (m->GetCode() == kLineFeedCode) text += "<LF>";
      } else if (c < 0x20) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "<%2.2x>", c);
        text += hex;
      } else {
        text.push_back(ch);
      }
    }
    text += "\r\n";
  }
  return text;
}

// ---- Document ----------------------------------------------------------------------------------

CVeltraDoc::CVeltraDoc(CEDIDictionaryManager* dictionaries)
    : dictionaries_(dictionaries),
      rowStyle_(ViewSettings::Style()),
      viewMode_(StoredViewMode(ViewSettings::DefaultView())),
      deferred_(std::make_unique<CDeferredBinding>()) {}

CVeltraDoc::~CVeltraDoc() { DropModel(); }

CEDIDictionaryManager* DictionariesOf(const CVeltraDoc* doc) { return doc ? doc->GetDictionaryManager() : nullptr; }

// Allocated once and never deleted on purpose, so the reference stays valid even while static
// objects are being destroyed at exit.
const std::string& CVeltraDoc::NoRawData() {
  static const std::string* none = new std::string;
  return *none;
}

// Gives the tree up without destroying it, leaving its memory to the end of the process. The
// document has no file afterwards, so a later DropModel deletes nothing.
void CVeltraDoc::LeaveModelToProcessEnd() { static_cast<void>(file_.release()); }

void CVeltraDoc::DropModel() {
  deferred_->Clear();
  file_.reset();
  rawData_.reset();
}

// The text is remembered even when nobody is asked. In quiet mode or without a reporter the
// prompt's preset is the answer, so callers must choose a preset they can act on.
DocAnswer CVeltraDoc::Tell(bool quiet, DocPrompt prompt) {
  lastMessage_ = prompt.text;
  if (IsQuiet(quiet) || !reporter_) return prompt.preset;
  return reporter_(prompt);
}

void CVeltraDoc::RunViewCommand(ViewMode mode) {
  viewMode_ = mode;
  if (viewCommand_) viewCommand_(mode);
}

ViewMode CVeltraDoc::ViewForSelection(ViewMode mode, const CEDIParseObject* selected) {
  if (mode != kViewHtml || !selected || selected->GetKind() != CEDINodeKind::Transaction) return mode;
  const auto& txn = static_cast<const CEDITxn&>(*selected);
  if (txn.GetDefinition()) return mode;
  const CEDIParseObject* group = txn.GetParent();
  const std::string version = group ? group->GetProperty(EDIKey::kVersion) : std::string();
  Ask({FormatDocText(doctext::kNoDefinitionSwitch, txn.GetProperty(EDIKey::kTxn).c_str(), version.c_str()),
       DocIcon::Warning, DocButtons::Ok, DocAnswer::Ok, {}});
  // Only records the mode; no view command runs here, so the caller has to switch to the mode it
  // gets back.
  viewMode_ = kViewText;
  return kViewText;
}

void CVeltraDoc::SetFile(std::unique_ptr<CEDIFile> file) {
  deferred_->Clear();
  file_ = std::move(file);
}

CEDIEnv* CVeltraDoc::GetFirstEnvelope() const { return file_ ? file_->GetFirstEnvelope() : nullptr; }

void CVeltraDoc::SetPathName(const std::string& path) {
  pathName_ = path;
  const auto slash = path.find_last_of('/');
  title_ = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Also saved through ViewSettings, from which the constructor takes the style of the next
// document.
void CVeltraDoc::SetRowStyle(int style) {
  rowStyle_ = style;
  ViewSettings::SetStyle(style);
}

void CVeltraDoc::SetSelectionPath(const std::string& path) {
  selectionPath_ = path;
  UpdateAllViews(nullptr, UpdateHint::kHintSelectPath);
}

void CVeltraDoc::SetModifiedFlag(bool modified) {
  const bool changed = modified != modified_;
  modified_ = modified;
  if (changed && modifiedListener_) modifiedListener_(modified);
}

// Adding a view twice has no effect, so it is told once per update. The list holds plain pointers:
// a view must be removed before it is destroyed.
void CVeltraDoc::AddView(CDocView* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CVeltraDoc::RemoveView(CDocView* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }

void CVeltraDoc::UpdateAllViews(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) {
  // A view may remove itself or another while handling a hint: walk a copy, skip the removed.
  const std::vector<CDocView*> views = views_;
  for (CDocView* v : views)
    if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end())
      v->OnUpdate(sender, hint, payload);
}

// The number is carried over unchanged, so the values of CEDINodeKind and of the matching hints
// must stay equal.
UpdateHint SelectionHint(const CEDIParseObject& node) {
  return static_cast<UpdateHint>(static_cast<int>(node.GetKind()));
}

// Data that holds no interchange shows as hex when its first bytes look binary, else as text.
void CVeltraDoc::ChooseRawView() {
  const std::string& raw = GetRawData();
  const std::size_t n = std::min(raw.size(), kSniffBytes);
  // One such byte within the first kSniffBytes is enough for hex: a 0x00 or 0x80 counts, a tab
  // does not. Empty data has none and goes to text.
  const bool binary = std::any_of(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n),
                                  [](char c) { return IsBinaryByte(static_cast<unsigned char>(c)); });
  if (binary) RunViewCommand(kViewHex);
  else if (viewMode_ != kViewText) viewMode_ = kViewText;  // shown by the Text command that follows
}

// Interchanges still waiting for their dictionaries are skipped, since they would look as if they
// had none; LateBindingCheck examines them later.
bool CVeltraDoc::CheckDictionaries() {
  bool missing = false;
  if (!file_) return false;
  bool text = false;
  for (CEDIEnv* env = file_->GetFirstEnvelope(); env; env = env->GetNext())
    if (!deferred_->IsPending(env) && CheckInterchangeDictionaries(*env, text)) missing = true;
  return missing;
}

// Answers whether a dictionary or definition is missing. `text` is only ever set to true, never
// reset, so a caller can pass the same variable for several interchanges.
bool CVeltraDoc::CheckInterchangeDictionaries(CEDIEnv& env, bool& text) {
  bool missing = false;
  for (CEDIGrp* group = env.GetFirstGroup(); group; group = group->GetNext()) {
    if (!group->GetDictionary()) {
      missing = true;
      // One transaction with its own dictionary is enough to spare the group the message and the
      // switch to text, though the group still counts as missing.
      if (AnyTransactionHasDictionary(*group)) continue;
      if (!HasMessageCode(*group, kDictionaryCode))
        group->Messages().AddErrorF(kDictionaryCode, doctext::kVersionUnsupported,
                                    group->GetProperty(EDIKey::kVersion).c_str());
      viewMode_ = kViewText;
      text = true;
      continue;
    }
    for (CEDITxn* txn = group->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
      const std::string& set = txn->GetProperty(EDIKey::kTxn);
      if (!txn->GetDictionary()) {
        // The "%s" keeps a percent sign in the text from being read as a format.
        group->Messages().AddErrorF(kDictionaryCode, "%s", doctext::kNoTxnDictionary);
      } else if (!txn->GetDictionary()->GetTransaction(set)) {
        group->Messages().AddErrorF(kDictionaryCode, doctext::kUnknownTxnSet, set.c_str());
      } else {
        continue;
      }
      viewMode_ = kViewText;
      text = true;
      missing = true;
      // The first transaction that fails ends the walk through its group, so a group gets one such
      // message per check.
      break;
    }
  }
  return missing;
}

// ---- Binding after the open ------------------------------------------------------------------------

bool CVeltraDoc::IsBinding() const { return deferred_->Pending(); }
std::size_t CVeltraDoc::GetBindingLeft() const { return deferred_->Left(); }
std::size_t CVeltraDoc::GetBindingTotal() const { return deferred_->Total(); }

// The returned function holds `this`, so it must not outlive the document. It only notes that the
// text view is due; the switch waits for ApplyBindingResults, when no interchange is pending.
std::function<void(CEDIEnv&)> CVeltraDoc::LateBindingCheck() {
  return [this](CEDIEnv& env) {
    bool text = false;
    CheckInterchangeDictionaries(env, text);
    if (text) textViewDue_ = true;
  };
}

// Goes on only if work was pending before the call and none is now, so the end is reported once.
// If bindingDone_ is set, applying the results is left to it.
void CVeltraDoc::AfterBinding(bool wasBinding) {
  if (!wasBinding || deferred_->Pending()) return;
  if (bindingDone_) bindingDone_();
  else ApplyBindingResults();
}

bool CVeltraDoc::BindFor(std::chrono::nanoseconds budget) {
  const bool was = deferred_->Pending();
  if (was) deferred_->BindFor(budget, LateBindingCheck());
  AfterBinding(was);
  return deferred_->Pending();
}

// Climbs from the object to its interchange and binds that one ahead of the rest. Reaching the
// file node binds everything; an object with neither above it is ignored.
void CVeltraDoc::BindObject(const CEDIParseObject* object) {
  if (!object || !deferred_->Pending()) return;
  while (object && object->GetKind() != CEDINodeKind::Interchange) {
    if (object->GetKind() == CEDINodeKind::File) {
      FinishBinding();
      return;
    }
    object = object->GetParent();
  }
  if (!object) return;
  deferred_->BindNow(static_cast<const CEDIEnv*>(object), LateBindingCheck());
  AfterBinding(true);
}

void CVeltraDoc::FinishBinding() {
  const bool was = deferred_->Pending();
  if (was) deferred_->BindAll(LateBindingCheck());
  AfterBinding(was);
}

void CVeltraDoc::ApplyBindingResults() {
  // The flag is cleared before the command runs, so a nested call does not repeat it. If the mode
  // has changed from text in the meantime, that choice stands and only the hint goes out.
  if (textViewDue_) {
    textViewDue_ = false;
    if (viewMode_ == kViewText) RunViewCommand(kViewText);
  }
  UpdateAllViews(nullptr, UpdateHint::kHintBindingDone);
}

}  // namespace tarn
