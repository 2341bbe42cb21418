#pragma once
// CVeltraDoc: one open EDI file, without any window. It owns the parsed model and a byte copy
// of the file, keeps the state the views share (view mode, row style, selection path, change
// flags) and tells its views what changed through update hints. The window's views register
// through CDocView; questions and messages go through a reporter (the window shows a box,
// batch runs answer with the preset answer and log the text).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/background_job.h"
#include "document/doc_report.h"

class CEDIDictionaryManager;
class CEDIFile;
class CEDIEnv;
class CEDIParseObject;

namespace tarn {

class CDeferredBinding;
class IMailClient;
struct MailMessageFields;
struct MailSession;

// The kind of second view beside the tree; the same numbers as "View" "DefaultView".
// kViewNone is a document's mode when the stored number names no view: its window shows the
// tree alone (and the document takes kViewHtml).
enum ViewMode : int { kViewNone = -1, kViewHtml = 0, kViewEdit = 1, kViewText = 2, kViewHex = 3, kViewXml = 4 };
// Whether a stored number names a view mode.
constexpr bool IsViewMode(int n) { return n >= kViewHtml && n <= kViewXml; }
// The view mode a number names; the HTML view for a number that names none.
constexpr ViewMode ToViewMode(int n) { return IsViewMode(n) ? static_cast<ViewMode>(n) : kViewHtml; }
// The mode a new document starts in: the one a stored number names, or kViewNone.
constexpr ViewMode StoredViewMode(int n) { return IsViewMode(n) ? static_cast<ViewMode>(n) : kViewNone; }

// Update hints: what changed, sent to every view but the sender. The node letters of the
// engine objects (kHintFile 'F', kHintInterchange 'E', kHintGroup 'G', kHintTransaction 'T')
// carry the newly selected object as the payload's node.
enum class UpdateHint : int {
  kHintRedraw = 0,
  kHintRebuild = 1,
  kHintClear = 2,
  kHintProperties = 3,
  kHintSelectPath = 4,
  kHintLineBreaks = 5,
  kHintRefreshTree = 6,
  kHintEditView = 7,
  kHintBindingDone = 8,  // the interchanges left to bind after the open are bound
  kHintInterchange = 'E',
  kHintFile = 'F',
  kHintGroup = 'G',
  kHintTransaction = 'T',
  kHintRefill = 82,
  kHintCopyRows = 4097,
};

// The hint that announces a newly selected object: its node letter.
UpdateHint SelectionHint(const CEDIParseObject& node);
// Whether a hint is such a node letter (it carries the newly selected object).
inline bool IsSelectionHint(UpdateHint hint) {
  return hint == UpdateHint::kHintFile || hint == UpdateHint::kHintInterchange ||
         hint == UpdateHint::kHintGroup || hint == UpdateHint::kHintTransaction;
}

namespace ui {
struct CTreeNodeRequest;
}

// What comes with a hint: the selected object with a node letter (or the transaction a
// kHintTransaction or kHintRefill fills the list with), or another view's request to the tree
// with kHintProperties. Mostly nothing.
struct UpdatePayload {
  UpdatePayload() = default;
  UpdatePayload(std::nullptr_t) {}
  UpdatePayload(CEDIParseObject* object) : node(object) {}
  UpdatePayload(const ui::CTreeNodeRequest* treeRequest) : request(treeRequest) {}

  CEDIParseObject* node = nullptr;
  const ui::CTreeNodeRequest* request = nullptr;
};

// A view of a document: receives update hints.
class CDocView {
 public:
  virtual ~CDocView() = default;
  virtual void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) = 0;
};

// A selection path taken apart: "-" names the default tree level; otherwise the interchange's,
// group's and transaction's "control" and optional "sender=" / "receiver=" identifiers.
struct SelectionPath {
  bool defaultLevel = false;
  bool valid = false;  // three fields (or "-"); a shorter path selects nothing
  std::string interchange, group, transaction;
  std::string sender, receiver;
};
SelectionPath ParseSelectionPath(std::string_view path);
// The path that names a transaction; sender and receiver are added when not empty.
std::string MakeSelectionPath(std::string_view interchange, std::string_view group, std::string_view transaction,
                              std::string_view sender = {}, std::string_view receiver = {});

// The parse-error summary of a file's own messages (up to five); empty when it has no error.
std::string ParseErrorSummary(const CEDIFile& file);

class CVeltraDoc;
// The manager a document binds with; null for no document.
CEDIDictionaryManager* DictionariesOf(const CVeltraDoc* doc);

class CVeltraDoc {
 public:
  static constexpr std::size_t kLargeFile = 1000000;  // bytes above which HTML asks first
  static constexpr std::size_t kSniffBytes = 1000;    // bytes looked at for data that is not EDI

  // Row style from "View" "Style", view mode from "View" "DefaultView". `dictionaries` binds the
  // document's model (not owned: the application's or the batch job's; null binds none).
  explicit CVeltraDoc(CEDIDictionaryManager* dictionaries);
  ~CVeltraDoc();
  CVeltraDoc(const CVeltraDoc&) = delete;
  CVeltraDoc& operator=(const CVeltraDoc&) = delete;

  // The manager the model is bound with, which the views and tools editing it bind with too.
  CEDIDictionaryManager* GetDictionaryManager() const { return dictionaries_; }

  // --- Reporting and the window's side ---
  void SetReporter(DocReporter reporter) { reporter_ = std::move(reporter); }
  // Called when the document switches the second view (the Edit, Text or Hex command).
  void SetViewCommandHandler(std::function<void(ViewMode mode)> handler) { viewCommand_ = std::move(handler); }
  // The view a view command for `mode` shows while `selected` is the active node: a transaction
  // without its definition has no HTML page, so the HTML view gives way to the Text view, and the
  // document says why (the window's mode changes with it, so the next selection asks nothing).
  ViewMode ViewForSelection(ViewMode mode, const CEDIParseObject* selected);
  // Shows a message of a view of the document through its reporter (in a quiet run: the
  // preset answer) and returns the answer.
  DocAnswer Ask(const DocPrompt& prompt) { return Tell(false, prompt); }
  // The text of the last message the document reported or, in a quiet run, kept back.
  const std::string& GetLastMessage() const { return lastMessage_; }
  // Runs the long part of a parse (read, parse, bind the dictionaries; it touches nothing of
  // the document) and answers false when it was cancelled. The window runs it on a worker
  // thread behind a progress box with Cancel; without a runner it runs on the caller's thread.
  using WorkRunner = std::function<bool(const CBackgroundJob::Work& work)>;
  void SetWorkRunner(WorkRunner runner) { workRunner_ = std::move(runner); }

  // --- Open, parse, refresh ---
  // Opens interactively; on success the path becomes the document's path.
  bool OnOpenDocument(const std::string& path);
  // Unwraps a ".mim" file, asks about large files in the HTML view and parses. Quiet answers
  // every question with its preset and shows nothing; batch also keeps the view as it is.
  bool OpenFile(const std::string& path, bool quiet, bool batch);
  // Replaces the model by a parse of the path and takes the byte copy: 1 when the file held
  // interchanges (or is a mailbag), 0 otherwise; kParseCancelled when the user cancelled the
  // parse, leaving the model, the byte copy and the view mode as they were.
  static constexpr int kParseCancelled = -1;
  int ParseFile(const std::string& path, bool quiet, bool batch);
  // Whether the user cancelled the last parse.
  bool WasParseCancelled() const { return parseCancelled_; }
  // The errno of the last open's failed read of the file (EFBIG: a pipe beyond the most read
  // from one); 0 when the bytes were read.
  int GetReadError() const { return readError_; }
  // True when some group or transaction has no usable dictionary (messages added, Text mode).
  // Interchanges still waiting for their binding are left out: each is checked once bound.
  bool CheckDictionaries();
  // Whether a parse places the segments on their rows (the structure walk and its findings;
  // the default). The acknowledgement job opens without: its validation walks each
  // transaction once, into the acknowledgement, instead of a second time (HL7 messages are
  // placed all the same: see BindModelDictionaries).
  void SetPlaceOnOpen(bool place) { placeOnOpen_ = place; }
  bool GetPlaceOnOpen() const { return placeOnOpen_; }
  // Whether a parse keeps the file's bytes beside the model (the default), for the text and hex
  // views and what is printed from them. A batch job that needs only the model (every job
  // but printing as text or hex) opens without: the model is parsed from the file itself and
  // GetRawData is empty.
  void SetKeepBytesOnOpen(bool keep) { keepBytesOnOpen_ = keep; }
  bool GetKeepBytesOnOpen() const { return keepBytesOnOpen_; }

  // --- Binding after the open ---
  // With this on (the window), a parse that is not a batch one leaves the interchanges of a
  // file of more than kDeferBindingOver transactions to be bound after the model is shown
  // (interchanges of more than kDeferInterchangeUpTo are bound at once). Each is bound, and
  // checked for its dictionaries, as BindFor reaches it (a transaction at a time; it waits until
  // its last one) or whole when something asks for it. Whatever
  // reads bound definitions, findings or the dictionaries' messages asks first: BindObject for
  // the objects it shows, FinishBinding for the rest; the document's own saving, sending,
  // refreshing and reloading do it themselves.
  static constexpr long kDeferBindingOver = 5000;
  static constexpr long kDeferInterchangeUpTo = 2000;
  void SetDeferBinding(bool defer) { deferBinding_ = defer; }
  // Whether interchanges are still waiting for their binding.
  bool IsBinding() const;
  // Interchanges left to bind, and how many were left for later in all.
  std::size_t GetBindingLeft() const;
  std::size_t GetBindingTotal() const;
  // Binds on in file order for about `budget` (at least one step: a group's dictionary or a
  // transaction); true while some are left.
  bool BindFor(std::chrono::nanoseconds budget);
  // Binds the interchange `object` belongs to (every interchange for the file or a mailbag).
  void BindObject(const CEDIParseObject* object);
  // Binds every interchange left.
  void FinishBinding();
  // Called when the last interchange left is bound; the listener calls ApplyBindingResults
  // when it suits it (the window: after the event at hand). Without one it is applied at once.
  void SetBindingDoneListener(std::function<void()> listener) { bindingDone_ = std::move(listener); }
  // Switches to the Text view when the dictionaries' check of a late interchange asked for it,
  // and sends kHintBindingDone.
  void ApplyBindingResults();

  // Reparses the edited model when it is modified and marked as needing it (kHintRebuild and
  // the default selection); otherwise only kHintRedraw.
  void OnViewRefresh();
  // Reads the file from the disk again (kHintRebuild, default selection).
  void OnFileReload();
  // Empties the document for a new file.
  bool OnNewDocument();
  // Makes the model written by the engine the new byte copy; false when it cannot be written.
  bool RebuildRawData();

  // --- Save, export, send ---
  // Saves the model at the path: as EDI (the mailbag kept when the user says so), as MIME
  // again when the document came from a MIME file and the path ends in ".mim" or ".doc", or as
  // XML during SaveAs(path, true). The user's file is replaced only by a complete write; a
  // failure is reported and leaves the document modified. The writing runs through the save
  // runner when there is one; a save cancelled there leaves the file as it was and the document
  // modified, without a message. A saved EDI file is what the views show afterwards: when the
  // model held the reader's findings about counts, control numbers or trailers (which the
  // writers correct) the file is read into the model again; otherwise the byte copy becomes
  // the bytes written.
  bool OnSaveDocument(const std::string& path);
  // Runs the writing of a save to `path` (it reads the model and may renumber the message
  // headers TRADACOMS and HL7 count, nothing else of the document) and answers false when it
  // was cancelled. The window runs it on a worker thread behind a progress dialog with Cancel
  // while nothing of the document is drawn; without a runner it runs on the caller's thread.
  using SaveRunner = std::function<bool(const std::string& path, const CBackgroundJob::Work& work)>;
  void SetSaveRunner(SaveRunner runner) { saveRunner_ = std::move(runner); }
  // The save step of File > Save As after its questions. A saved EDI or MIME file becomes the
  // document's path; an XML export does not.
  bool SaveAs(const std::string& path, bool asXml);
  // The model as the engine writes it (the byte copy of a later parse).
  std::string WriteModel() const;
  // The XML export of the model; false when it failed.
  bool ExportXml(std::string& xml) const;
  // The same export saved to `path` as it is made (SaveFileSafelyWith): the export is never held
  // in memory whole. False with `error` set when it failed.
  bool SaveXmlExport(const std::string& path, std::string& error) const;
  // The steps of a send before the message is built. A document without interchanges is
  // refused with a message; false.
  bool CanSend(bool quiet);
  // A document with errors asks whether to send it all the same ("EDI" "VerifyOnSend", on
  // unless set to 0); false when the user declines. Quiet runs do not ask.
  bool ConfirmSendWithErrors(bool quiet);
  // What is sent, written to a new file in the user's private temporary folder: the model as
  // the engine writes it, or every transaction rendered as one HTML page. Its path (the
  // caller deletes it); empty when it could not be written.
  std::string WriteSendAttachment(bool html) const;
  // Sends the document as EDI through the client: refuses a document without interchanges,
  // asks before sending errors ("EDI" "VerifyOnSend"), writes the attachment, builds and
  // sends the message. 0 when the server accepted it.
  int SendEdi(IMailClient& client, MailMessageFields fields, const MailSession& session, bool quiet);

  // --- State ---
  CEDIFile* GetFile() const { return file_.get(); }
  // Gives the document a model made elsewhere (a new document's first envelope).
  void SetFile(std::unique_ptr<CEDIFile> file);
  // The first interchange, or null.
  CEDIEnv* GetFirstEnvelope() const;
  const std::string& GetRawData() const { return rawData_ ? *rawData_ : NoRawData(); }
  std::size_t GetRawLength() const { return rawData_ ? rawData_->size() : 0; }
  const std::string& GetPathName() const { return pathName_; }
  const std::string& GetTitle() const { return title_; }
  // The title of a document without a path (a new or pasted one).
  void SetTitle(const std::string& title) { title_ = title; }
  void SetPathName(const std::string& path);

  ViewMode GetViewMode() const { return viewMode_; }
  void SetViewMode(ViewMode mode) { viewMode_ = mode; }
  int GetRowStyle() const { return rowStyle_; }
  // Stores the style and writes it to "View" "Style".
  void SetRowStyle(int style);
  const std::string& GetSelectionPath() const { return selectionPath_; }
  // Stores the path and sends kHintSelectPath.
  void SetSelectionPath(const std::string& path);

  bool IsModified() const { return modified_; }
  // Stores the flag; a change is told to the modified-flag listener (the window repaints).
  void SetModifiedFlag(bool modified);
  void SetModifiedListener(std::function<void(bool)> listener) { modifiedListener_ = std::move(listener); }
  bool IsRefreshNeeded() const { return refreshNeeded_; }
  void SetRefreshNeeded(bool needed) { refreshNeeded_ = needed; }
  bool IsTreeRefreshPending() const { return treeRefreshPending_; }
  void SetTreeRefreshPending(bool pending) { treeRefreshPending_ = pending; }
  bool IsBusy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }
  // While the Text view is edited free-form its text is the document: no command may change
  // the model until the edit ends (the text view keeps the flag).
  bool IsFreeFormEditing() const { return freeForm_; }
  void SetFreeFormEditing(bool on) { freeForm_ = on; }
  bool IsMimeWrapped() const { return mimeWrapped_; }
  const std::string& GetMimeHeader() const { return mimeHeader_; }
  bool IsSavingAsXml() const { return saveAsXml_; }

  // --- Views ---
  void AddView(CDocView* view);
  void RemoveView(CDocView* view);
  // Sends the hint to every registered view except the sender.
  void UpdateAllViews(CDocView* sender, UpdateHint hint, const UpdatePayload& payload = {});

  // For a batch run whose process ends next: the model is let go without being freed (its
  // memory goes with the process; freeing it object by object only costs time). The model owns
  // nothing but memory of this process, and nothing reads it afterwards.
  void LeaveModelToProcessEnd();

 private:
  // Shows (or, quiet, keeps back) a message and returns the answer.
  DocAnswer Tell(bool quiet, DocPrompt prompt);
  void RunViewCommand(ViewMode mode);
  bool UnwrapMimeFile(const std::string& path, bool quiet, std::string& bodyPath);
  // The writing of a save (see SaveRunner): false with `error` set (empty when there is nothing
  // to tell) when the file could not be written or the write was cancelled.
  // False, with the reason, when an interchange kept as read (its model lacks bytes it was read
  // with) was edited: a write would lose those bytes.
  bool CheckWritesAsRead(std::string& error) const;
  bool WriteSavedFile(const std::string& path, const JobProgress& progress, const std::atomic<bool>& cancel,
                      std::string& error);
  void ChooseRawView();
  void DropModel();
  // After a save of the file at `path`: the model read again when it held the reader's findings
  // the writers correct, else the byte copy made again when it is not what was written.
  void AfterSave(const std::string& path);
  // Parses the model again from the saved bytes (kHintClear first, kHintRebuild and the
  // default selection after).
  void ReadSavedBytes(const std::string& path);
  // The dictionaries' check of one interchange (CheckDictionaries); `text` is set when it
  // asks for the Text view.
  bool CheckInterchangeDictionaries(CEDIEnv& env, bool& text);
  // Checks each interchange bound late; after the last one, the listener or ApplyBindingResults.
  std::function<void(CEDIEnv&)> LateBindingCheck();
  void AfterBinding(bool wasBinding);

  CEDIDictionaryManager* dictionaries_;
  int rowStyle_ = 0;
  std::string selectionPath_;
  std::unique_ptr<CEDIFile> file_;
  std::string mimeHeader_;
  std::string mimeTrailer_;  // a multipart message's parts after the EDI
  bool mimeWrapped_ = false;
  bool treeRefreshPending_ = false;
  // The file's bytes as read (or as last written); shared with the model, whose segments read
  // their values from them where they were read unchanged. Null: none.
  std::shared_ptr<const std::string> rawData_;
  static const std::string& NoRawData();
  ViewMode viewMode_ = kViewHtml;
  bool saveAsXml_ = false;
  bool busy_ = false;
  bool parseCancelled_ = false;
  int readError_ = 0;
  std::string shownPath_;  // the file OpenFile opens, named in its boxes (ParseFile may read a copy)
  bool refreshNeeded_ = false;
  bool freeForm_ = false;
  bool savedAsHeld_ = false;  // the last save wrote the very bytes the document held
  bool modified_ = false;
  bool placeOnOpen_ = true;
  bool keepBytesOnOpen_ = true;
  bool deferBinding_ = false;
  bool textViewDue_ = false;
  std::unique_ptr<CDeferredBinding> deferred_;
  std::function<void()> bindingDone_;
  std::string pathName_;
  std::string title_;
  std::vector<CDocView*> views_;
  DocReporter reporter_;
  WorkRunner workRunner_;
  SaveRunner saveRunner_;
  std::function<void(ViewMode)> viewCommand_;
  std::function<void(bool)> modifiedListener_;
  std::string lastMessage_;
};

}  // namespace tarn
