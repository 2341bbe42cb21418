// The document's road from a path to a parsed model and back to the disk: open, unwrap,
// parse, refresh, reload, save, export and send.
#include "document/veltra_doc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "document/batch_log.h"
#include "document/doc_texts.h"
#include "document/doc_engine.h"
#include "document/doc_util.h"
#include "document/mail_message.h"
#include "document/mime_wrap.h"
#include "document/safe_save.h"
#include "document/script_stream.h"
#include "document/settings.h"
#include "common/app_globals.h"
#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_txn.h"
#include "engine/edi_stream.h"
#include "render/script_renderer.h"

namespace tarn {

// ---- Open ----------------------------------------------------------------------------------------

bool CVeltraDoc::OnOpenDocument(const std::string& path) {
  if (!OpenFile(path, false, false)) return false;
  SetPathName(path);
  SetModifiedFlag(false);
  return true;
}

bool CVeltraDoc::UnwrapMimeFile(const std::string& path, bool quiet, std::string& bodyPath) {
  std::string data;
  int err = 0;
  if (!ReadFileBytes(path, data, err)) {
    Tell(quiet, {FormatDocText(doctext::kCouldNotOpenMime, path.c_str()), DocIcon::Error, DocButtons::Ok, DocAnswer::Ok, {}});
    return false;
  }
  MimeParts parts = SplitMime(data);
  mimeHeader_ = std::move(parts.header);
  mimeTrailer_ = std::move(parts.trailer);
  const std::string& body = parts.body;
  // The body goes to a new file in the user's private temporary folder, deleted at exit.
  if (!MakeTempFilePath(bodyPath, "edi", true)) return false;
  std::string error;
  if (!SaveFileSafely(bodyPath, body, error)) return false;
  mimeWrapped_ = true;
  return true;
}

bool CVeltraDoc::OpenFile(const std::string& path, bool quiet, bool batch) {
  quiet = quiet || batch;
  mimeWrapped_ = false;
  mimeHeader_.clear();
  mimeTrailer_.clear();
  std::string parsePath = path;
  if (IsMimePath(path) && !UnwrapMimeFile(path, quiet, parsePath)) return false;

  struct stat st;
  if (::stat(parsePath.c_str(), &st) != 0) {
    Tell(quiet, {FormatDocText(doctext::kCouldNotOpenSize, path.c_str()), DocIcon::Error, DocButtons::Ok, DocAnswer::Ok, {}});
    return false;
  }
  // A device or folder has no end to read to (/dev/zero) or no bytes at all; a pipe is read
  // once, to its end.
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    const std::string text = S_ISDIR(st.st_mode)
                                 ? FormatDocText(doctext::kCouldNotOpenBecause, path.c_str(), doctext::kReasonFolder)
                                 : FormatDocText(doctext::kNotAFile, path.c_str());
    Tell(quiet, {text, DocIcon::Error, DocButtons::Ok, DocAnswer::Ok, {}});
    return false;
  }
  bool editView = false;
  if (static_cast<std::size_t>(st.st_size) > kLargeFile && viewMode_ == kViewHtml &&
      ViewSettings::PromptLargeHtml()) {
    const DocAnswer answer =
        Tell(quiet, {doctext::kLargeHtml, DocIcon::Question, DocButtons::YesNoCancel, DocAnswer::Yes, {}});
    if (answer == DocAnswer::Cancel) return false;
    editView = answer == DocAnswer::Yes;
    if (editView) RunViewCommand(kViewEdit);
  }
  shownPath_ = path;
  const bool opened = ParseFile(parsePath, quiet, batch) == 1;
  shownPath_.clear();
  // The Edit view the user chose for a large file comes after the parse's own choice (Text for
  // data without a usable dictionary), as a command that runs once the window is there.
  if (editView && !batch && !parseCancelled_) RunViewCommand(kViewEdit);
  return opened;
}

int CVeltraDoc::ParseFile(const std::string& path, bool quiet, bool batch) {
  quiet = quiet || batch;
  // The file is read once: the model is parsed from the same bytes the document keeps. The
  // reading, parsing and binding touch nothing of the document until they are done, so a
  // cancelled parse leaves it as it was.
  ParsedFile parsed;
  parseCancelled_ = false;
  DeferBinding defer;
  if (deferBinding_ && !batch) defer = {kDeferBindingOver, kDeferInterchangeUpTo};
  const CBackgroundJob::Work work = [&](const JobProgress& progress, const std::atomic<bool>& cancel) {
    ReadParseAndBind(dictionaries_, path, parsed, progress, cancel, placeOnOpen_, keepBytesOnOpen_, defer);
  };
  if (workRunner_ && !batch) {
    if (!workRunner_(work) || parsed.cancelled) {
      parseCancelled_ = true;
      return kParseCancelled;
    }
  } else {
    const std::atomic<bool> never{false};
    work([](int) {}, never);
  }
  if (file_) file_->ClearMessages();
  deferred_->Clear();
  textViewDue_ = false;
  readError_ = parsed.read ? 0 : parsed.error;
  if (!parsed.read) {
    rawData_.reset();
    file_ = std::make_unique<CEDIFile>();
    Tell(quiet, {FormatDocText(doctext::kCouldNotOpenCopy, path.c_str(), std::strerror(parsed.error)), DocIcon::Error,
                 DocButtons::Ok, DocAnswer::Ok, {}});
    return 0;
  }
  rawData_ = std::move(parsed.bytes);
  file_ = std::move(parsed.file);
  *deferred_ = std::move(parsed.deferred);
  int result = 1;

  // A file that held an envelope whose header could not be read opens all the same, in the Text
  // view, with what the parse found (the summary below, the Errors pane): its bytes are EDI.
  const bool damaged = file_->GetEnvelopeCount() == 0 && !file_->IsMailbag() && file_->HeldDamagedEnvelope();
  const bool noEdi = file_->GetEnvelopeCount() == 0 && !file_->IsMailbag() && !damaged;
  // Bytes that are no text at all (or none) get one box that names the file and says why; the
  // parse's findings over them would only quote the bytes.
  const std::string reason = noEdi && !quiet && rawData_ ? ContentFailureReason(*rawData_) : std::string();
  if (!reason.empty()) {
    const std::string& shown = shownPath_.empty() ? path : shownPath_;
    Tell(quiet, {FormatDocText(doctext::kCouldNotOpenBecause, shown.c_str(), reason.c_str()), DocIcon::Error,
                 DocButtons::Ok, DocAnswer::Ok, {}});
    result = 0;
  } else {
    const std::string summary = ParseErrorSummary(*file_);
    if (!summary.empty())
      Tell(quiet, {summary, DocIcon::Information, DocButtons::Ok, DocAnswer::Ok, doctext::kParseErrorsCaption});
    if (noEdi) {
      Tell(quiet, {doctext::kNoEnvelopes, DocIcon::Error, DocButtons::Ok, DocAnswer::Ok, {}});
      result = 0;
    }
  }

  CheckDictionaries();
  refreshNeeded_ = false;

  if (damaged && !batch) viewMode_ = kViewText;  // shown by the Text command that follows
  else if (file_->GetEnvelopeCount() == 0 && viewMode_ != kViewHex && !batch) ChooseRawView();
  if (viewMode_ == kViewText && !batch) RunViewCommand(kViewText);
  return result;
}

void CVeltraDoc::OnViewRefresh() {
  FinishBinding();
  if (!file_ || !modified_ || !refreshNeeded_) {
    UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
    return;
  }
  std::string temp;
  std::string error;
  if (!MakeTempFilePath(temp, "tmp", false)) {
    UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
    return;
  }
  if (!SaveFileSafely(temp, WriteModel(), error)) {
    ::unlink(temp.c_str());
    UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
    return;
  }
  const int parsed = ParseFile(temp, true, false);
  ::unlink(temp.c_str());
  if (parsed == kParseCancelled) {  // the edited model stays, still to be refreshed
    UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
    return;
  }
  refreshNeeded_ = false;
  UpdateAllViews(nullptr, UpdateHint::kHintRebuild);
  SetSelectionPath("-");
}

void CVeltraDoc::OnFileReload() {
  // The model is put aside, not freed, while the file is read again: a cancelled reload
  // takes it back (bound whole, so that nothing of it waits for a binding).
  FinishBinding();
  std::unique_ptr<CEDIFile> keptFile = std::move(file_);
  std::shared_ptr<const std::string> keptBytes = std::move(rawData_);
  DropModel();
  busy_ = false;
  treeRefreshPending_ = false;
  const bool modified = modified_;
  const bool opened = OpenFile(pathName_, false, false);
  if (parseCancelled_) {
    file_ = std::move(keptFile);
    rawData_ = std::move(keptBytes);
    UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
    return;
  }
  if (opened) SetPathName(pathName_);
  SetModifiedFlag(modified);
  UpdateAllViews(nullptr, UpdateHint::kHintRebuild);
  SetSelectionPath("-");
}

bool CVeltraDoc::OnNewDocument() {
  DropModel();
  UpdateAllViews(nullptr, UpdateHint::kHintProperties);
  refreshNeeded_ = false;
  return true;
}

bool CVeltraDoc::RebuildRawData() {
  if (!file_) return false;
  rawData_ = std::make_shared<const std::string>(WriteModel());
  return true;
}

// ---- Save ----------------------------------------------------------------------------------------

std::string CVeltraDoc::WriteModel() const {
  std::string bytes;
  if (file_) WriteModelBytes(*file_, bytes);
  return bytes;
}

bool CVeltraDoc::ExportXml(std::string& xml) const {
  xml.clear();
  return file_ && ExportModelXml(*file_, xml);
}

bool CVeltraDoc::SaveXmlExport(const std::string& path, std::string& error) const {
  if (!file_) return false;
  return SaveFileSafelyWith(path, [this](const FilePieceWriter& write) { return ExportModelXmlPieces(*file_, write); },
                            error);
}

bool CVeltraDoc::WriteSavedFile(const std::string& path, const JobProgress& progress, const std::atomic<bool>& cancel,
                                std::string& error) {
  if (saveAsXml_) {
    if (!file_) return false;
    // The export goes to the file as it is made; a cancel stops it between two pieces.
    return SaveFileSafelyWith(
        path,
        [this, &cancel](const FilePieceWriter& write) {
          return ExportModelXmlPieces(*file_, [&](std::string_view piece) { return !cancel.load() && write(piece); });
        },
        error);
  }
  // Refused before the file is touched.
  if (!CheckWritesAsRead(error)) return false;
  if (mimeWrapped_ && IsMimeSaveExtension(path)) {
    // The MIME body is made of the whole model; a cancel given meanwhile is taken before the
    // file is touched.
    const std::string bytes = WrapMime(mimeHeader_, WriteModel(), mimeTrailer_);
    return SaveFileSafelyChecked(path, bytes, JobStep(progress, cancel, 50, 100), error);
  }
  if (!file_) return SaveFileSafely(path, std::string_view(), error);
  // The model goes to the file as the engine writes it, a piece at a time: a cancel is taken at
  // the next piece, and no copy of the whole file is made. The progress counts against the
  // size the file had when it was read.
  const StepCheck check = JobStep(progress, cancel, 0, 100);
  const double expected = rawData_ && !rawData_->empty() ? static_cast<double>(rawData_->size()) : 0.0;
  std::size_t written = 0;
  // Whether the file gets the very bytes the document holds (then the model read from them
  // is the file's already).
  const std::string_view held = rawData_ ? std::string_view(*rawData_) : std::string_view();
  bool same = true;
  const bool saved = SaveFileSafelyWith(
      path,
      [&](const FilePieceWriter& write) {
        return WriteModelPieces(*file_, [&](std::string_view piece) {
          same = same && written + piece.size() <= held.size() && held.substr(written, piece.size()) == piece;
          written += piece.size();
          const double done = expected > 0 ? std::min(0.99, static_cast<double>(written) / expected) : 0.0;
          return check(done) && write(piece);
        });
      },
      error);
  savedAsHeld_ = saved && same && written == held.size();
  return saved;
}

namespace {

// Whether a list holds a finding of the reader that the writers correct: trailer counts and
// control numbers are written from the model.
bool HoldsCorrectedFinding(const CEDIMessageList& messages) {
  if (messages.GetErrorCount() == 0) return false;
  for (const CEDIParseMessage* m = messages.GetFirst(); m; m = m->GetNext()) {
    switch (m->GetCode()) {
      case EDICode::kEnvControlMismatch:
      case EDICode::kCountWrong:
      case EDICode::kTxnControlMismatch:
      case EDICode::kTxnSegmentCount:
      case EDICode::kMailbagControls:
      case EDICode::kMailbagEnvelopeCount:
      case EDICode::kMailbagAckCount:
        return true;
      default:
        break;
    }
  }
  return false;
}

// Such findings of the file, its interchanges, groups and transactions.
bool HoldsCorrectedFindings(const CEDIFile& file) {
  if (HoldsCorrectedFinding(file.Messages())) return true;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (HoldsCorrectedFinding(env->Messages())) return true;
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      if (HoldsCorrectedFinding(grp->Messages())) return true;
      for (const CEDITxn* txn : grp->Transactions())
        if (HoldsCorrectedFinding(txn->Messages())) return true;
    }
  }
  return false;
}

}  // namespace

void CVeltraDoc::AfterSave(const std::string& path) {
  // An XML export is not the document.
  if (saveAsXml_ || !file_) return;
  // The reader's findings about what the writers correct (stale counts, control numbers that
  // differ, trailers) no longer hold: the file is read into the model again, and every view
  // shows it as read.
  if (HoldsCorrectedFindings(*file_)) {
    ReadSavedBytes(path);
    return;
  }
  // Otherwise the model stands (the edits' findings are checked as they are made, and the
  // segment list keeps its undo steps); the views that show the bytes show those written.
  if (!savedAsHeld_ && RebuildRawData()) UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
}

void CVeltraDoc::ReadSavedBytes(const std::string& path) {
  std::string parsePath = path;
  std::string temp;
  if (mimeWrapped_ && IsMimeSaveExtension(path)) {
    std::string error;
    if (!MakeTempFilePath(temp, "edi", false) || !SaveFileSafely(temp, WriteModel(), error)) {
      if (!temp.empty()) ::unlink(temp.c_str());
      return;
    }
    parsePath = temp;
  }
  UpdateAllViews(nullptr, UpdateHint::kHintClear);
  const int parsed = ParseFile(parsePath, true, false);
  if (!temp.empty()) ::unlink(temp.c_str());
  // A cancelled read leaves the model as it was, still to be refreshed.
  if (parsed == kParseCancelled) refreshNeeded_ = true;
  UpdateAllViews(nullptr, UpdateHint::kHintRebuild);
  SetSelectionPath("-");
}

bool CVeltraDoc::CheckWritesAsRead(std::string& error) const {
  for (CEDIEnv* env = file_ ? file_->GetFirstEnvelope() : nullptr; env; env = env->GetNext()) {
    if (!env->HasBytesAsRead() || !env->EditedSinceRead()) continue;
    error = FormatDocText(doctext::kEditedNotAsRead, env->GetProperty(EDIKey::kControl).c_str());
    return false;
  }
  return true;
}

bool CVeltraDoc::OnSaveDocument(const std::string& path) {
  FinishBinding();
  if (file_ && file_->IsMailbag() && !IsQuiet() && reporter_) {
    const DocAnswer keep = Tell(false, {doctext::kKeepMailbag, DocIcon::Question, DocButtons::YesNo, DocAnswer::No, {}});
    if (keep == DocAnswer::No) file_->SetMailbag(false);
  }
  std::string error;
  bool written = false;
  bool cancelled = false;
  savedAsHeld_ = false;
  const CBackgroundJob::Work work = [&](const JobProgress& progress, const std::atomic<bool>& cancel) {
    written = WriteSavedFile(path, progress, cancel, error);
    cancelled = cancel.load();
  };
  if (saveRunner_) {
    saveRunner_(path, work);
  } else {
    const std::atomic<bool> never{false};
    work(JobProgress(), never);
  }
  if (!written) {
    // A cancelled save is the user's choice: the file is as it was, nothing to tell.
    if (!cancelled && !error.empty()) Tell(false, {error, DocIcon::Error, DocButtons::Ok, DocAnswer::Ok, {}});
    return false;
  }
  SetModifiedFlag(false);
  AfterSave(path);
  return true;
}

bool CVeltraDoc::SaveAs(const std::string& path, bool asXml) {
  saveAsXml_ = asXml;
  const bool saved = OnSaveDocument(path);
  saveAsXml_ = false;
  if (saved && !asXml) SetPathName(path);
  return saved;
}

// ---- Send ----------------------------------------------------------------------------------------

bool CVeltraDoc::CanSend(bool quiet) {
  FinishBinding();
  if (GetFirstEnvelope()) return true;
  Tell(quiet,
       {doctext::kNoEnvelopeToSend, DocIcon::Information, DocButtons::Ok, DocAnswer::Ok, doctext::kCaption});
  return false;
}

bool CVeltraDoc::ConfirmSendWithErrors(bool quiet) {
  FinishBinding();
  if (!EdiSettings::VerifyOnSend() || !file_ || file_->GetErrorCount() == 0 || IsQuiet(quiet)) return true;
  return Tell(quiet, {doctext::kSendWithErrors, DocIcon::Question, DocButtons::YesNo, DocAnswer::No, {}}) ==
         DocAnswer::Yes;
}

std::string CVeltraDoc::WriteSendAttachment(bool html) const {
  std::string path;
  if (!file_ || !MakeTempFilePath(path, html ? "html" : "edi", false)) return {};
  bool written = false;
  if (html) {
    CStreamToFile page(path);
    written = page.Open();
    if (written) {
      RenderEveryTransaction(dictionaries_, page, *file_, false, ViewSettings::AutoExpandHtml());
      written = page.Close();
    }
  } else {
    std::string error;
    written = SaveFileSafely(path, WriteModel(), error);
  }
  if (written) return path;
  ::unlink(path.c_str());
  return {};
}

int CVeltraDoc::SendEdi(IMailClient& client, MailMessageFields fields, const MailSession& session,
                        bool quiet) {
  if (!CanSend(quiet) || !ConfirmSendWithErrors(quiet)) return kMailFailed;
  const std::string attachment = WriteSendAttachment(false);
  if (attachment.empty()) return kMailFailed;
  fields.contentType = MailContentType(GetFirstEnvelope()->GetStandard());
  const int result = BuildMailMessage(quiet, client, attachment, fields, session, reporter_);
  ::unlink(attachment.c_str());
  return result;
}

}  // namespace tarn
