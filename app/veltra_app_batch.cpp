// The batch run of the application: one file loaded without a window, one job, a log line for
// every failure and an exit code.
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/send_settings.h"
#include "app/veltra_app.h"
#include "common/app_globals.h"
#include "common/file_util.h"
#include "common/sanitizer.h"
#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_fa.h"
#include "document/acknowledgement.h"
#include "document/batch_log.h"
#include "document/doc_commands.h"
#include "document/doc_util.h"
#include "document/mail_message.h"
#include "document/print_tool.h"
#include "document/safe_save.h"
#include "document/script_stream.h"
#include "document/settings.h"
#include "document/veltra_doc.h"
#include "engine/edi_database.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "render/hex_dump.h"
#include "render/script_host.h"
#include "render/script_renderer.h"
#include "render/text_view_text.h"
#include "tools/split.h"

namespace tarn {
namespace {

constexpr int kJobFailed = -1;
constexpr int kDefaultMailPort = 25;

// Calls `line` with the text of every message of the object's own list.
template <typename Object, typename Fn>
void ForEachMessage(const Object& object, Fn line) {
  for (const CEDIParseMessage* m = object.Messages().GetFirst(); m; m = m->GetNext()) line(m->GetText());
}

// One log line for every message of the file: its own (the findings its open reports), then each
// interchange, its groups, each group's transactions and each transaction's segments, depth first
// in file order.
template <typename Log>
void LogEveryMessage(const CEDIFile& file, Log log) {
  ForEachMessage(file, [&](const std::string& t) { log(FormatDocText(app_text::kLogFile, t.c_str())); });
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    const EDIPropertyText envControl = env->GetPropertyText(EDIKey::kControl);
    const char* e = envControl.c_str();
    ForEachMessage(*env, [&](const std::string& t) { log(FormatDocText(app_text::kLogEnvelope, e, t.c_str())); });
    for (const CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) {
      const EDIPropertyText groupControl = group->GetPropertyText(EDIKey::kControl);
      const char* g = groupControl.c_str();
      ForEachMessage(*group, [&](const std::string& t) { log(FormatDocText(app_text::kLogGroup, e, g, t.c_str())); });
      for (const CEDITxn* txn = group->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
        const char* x = txn->GetProperty(EDIKey::kControl).c_str();
        ForEachMessage(*txn, [&](const std::string& t) {
          log(FormatDocText(app_text::kLogTransaction, e, g, x, t.c_str()));
        });
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) {
          const char* key = seg->GetTableKey().c_str();
          ForEachMessage(*seg, [&](const std::string& t) {
            log(FormatDocText(app_text::kLogSegment, e, g, x, key, t.c_str()));
          });
        }
      }
    }
  }
}

// The file name after its last slash.
std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Replaces `target` safely by the contents of the file `from`, read piece by piece.
bool ReplaceWithFile(const std::string& target, const std::string& from, std::string& error) {
  return SaveFileSafelyWith(
      target,
      [&from](const FilePieceWriter& write) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.c_str(), "rb"), std::fclose);
        if (!in) return false;
        std::vector<char> piece(1 << 16);
        std::size_t n = 0;
        while ((n = std::fread(piece.data(), 1, piece.size(), in.get())) > 0)
          if (!write(std::string_view(piece.data(), n))) return false;
        return std::ferror(in.get()) == 0;
      },
      error);
}

// Why a send failed, in words: the client's failure line, with the server's refusal when one
// came, or the server's last reply alone.
std::string MailFailureReason(const IMailClient& client) {
  std::string reply = client.GetLastReply();
  reply = reply.substr(0, reply.find_first_of("\r\n"));
  const bool refusal = !reply.empty() && (reply[0] == '4' || reply[0] == '5');
  const std::string failure = client.GetFailure();
  std::string reason;
  if (failure.empty())
    reason = reply.empty() ? std::string(app_text::kMailNoAnswer) : FormatDocText(app_text::kMailRefused, reply.c_str());
  else
    reason = refusal ? FormatDocText(app_text::kMailServerAnswer, failure.c_str(), reply.c_str()) : failure;
  return FormatDocText(app_text::kMailNotSent, reason.c_str());
}

bool HoldsTransaction(const CEDIFile& file) {
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      if (grp->GetFirstTransaction()) return true;
  return false;
}

template <typename T>
void FillEmpty(T& value, const T& stored) {
  if (value == T{}) value = stored;
}

}  // namespace

void CVeltraApp::Log(const std::string& line) const {
  if (!WriteBatchLine(line, m_cmdInfo.m_log, m_cmdInfo.m_logFile)) m_logFailed = true;
}

int CVeltraApp::RunBatch(bool processEnds) {
  const std::string& name = m_cmdInfo.m_strFileName;
  // The log is a target like any other: one that names the file the job reads (by any path, or a
  // link to it) would have the job's lines appended to the EDI. The job is refused; its lines go
  // to standard error alone.
  if (m_cmdInfo.m_log && IsSameFile(m_cmdInfo.m_logFile, name)) {
    m_cmdInfo.m_log = false;
    Log(FormatDocText(
        app_text::kLogJobReason,
        FormatDocText(app_text::kTargetIsInput, m_cmdInfo.m_logFile.c_str(), name.c_str()).c_str()));
    Log(FormatDocText(app_text::kLogCommandFailed,
                      m_cmdInfo.m_verbose ? app_text::kSwitchVerbose : app_text::kSwitchLog, name.c_str()));
    m_exitCode = kJobFailed;
    return m_exitCode;
  }
  // A print run goes through the interactive start's partner step (quietly); the other batch
  // jobs run without the partner database.
  bool serverFailed = false;
  if (m_cmdInfo.m_printText || m_cmdInfo.m_printHex) {
    m_serverName = m_cmdInfo.m_server;
    ConnectAtStart();
    // The server or the partner database could not be read: the job says why and fails,
    // though it still prints.
    for (const std::string& line : SplitLines(GetPartnerFailure())) {
      Log(FormatDocText(app_text::kLogJobReason, line.c_str()));
      serverFailed = true;
    }
  }
  CVeltraDoc doc(GetDictionaryManager());
  // The acknowledgement's validation places every segment of the interchange it answers: the
  // open need not place them first (that walk's findings would only be found again).
  doc.SetPlaceOnOpen(!(m_cmdInfo.m_acknowledge && !m_cmdInfo.m_send));
  // Only printing as text or hex reads the file's bytes; the other jobs (the XML export among
  // them) need the model alone and parse it straight from the disk, with no copy beside it.
  doc.SetKeepBytesOnOpen(m_cmdInfo.m_printText || m_cmdInfo.m_printHex);
  if (name.empty()) {
    m_exitCode = kJobFailed;
    Log(app_text::kLogNoFileGiven);
  } else if (!doc.OpenFile(name, true, true)) {
    m_exitCode = kJobFailed;
    Log(FormatDocText(app_text::kLogBecause, FormatDocText(app_text::kLogCannotOpen, name.c_str()).c_str(),
                      OpenFailureReason(name, doc.GetReadError()).c_str()));
  } else if (!doc.GetFile() || doc.GetFile()->GetEnvelopeCount() == 0) {
    m_exitCode = kJobFailed;
    // What the parse found tells why: an envelope whose header could not be read, text that is
    // no EDI.
    if (doc.GetFile()) LogEveryMessage(*doc.GetFile(), [this](const std::string& text) { Log(text); });
    Log(FormatDocText(app_text::kLogNoEdi, name.c_str()));
  } else if (RunBatchJob(doc) != 0) {
    m_exitCode = kJobFailed;
  }
  if (serverFailed) m_exitCode = kJobFailed;
  // A log cut short (a full disk) must not pass for a complete one.
  if (m_logFailed) {
    m_exitCode = kJobFailed;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(stderr, app_text::kLogNotWritten, GetLogPath(m_cmdInfo.m_logFile, local).c_str());
  }
  if (processEnds && !kSanitizerBuild) doc.LeaveModelToProcessEnd();
  return m_exitCode;
}

int CVeltraApp::FailJob(std::string reason) {
  m_jobFailure = std::move(reason);
  return kJobFailed;
}

int CVeltraApp::FailJob(const char* format, const std::string& value) {
  return FailJob(FormatDocText(format, value.c_str()));
}

int CVeltraApp::RunBatchJob(CVeltraDoc& doc) {
  const CTarnixCommandLineInfo& c = m_cmdInfo;
  m_jobFailure.clear();
  // Every failed job says why, then which switch failed on which file.
  const auto failed = [&](const char* command) {
    if (!m_jobFailure.empty()) Log(FormatDocText(app_text::kLogJobReason, m_jobFailure.c_str()));
    Log(FormatDocText(app_text::kLogCommandFailed, command, c.m_strFileName.c_str()));
    return kJobFailed;
  };
  // A job that writes must never replace the file it reads.
  const char* writer = c.m_acknowledge ? app_text::kSwitchAck
                       : c.m_printHtml ? app_text::kSwitchPrintHtml
                       : c.m_printXml  ? app_text::kSwitchPrintXml
                       : c.m_printText ? app_text::kSwitchPrintText
                       : c.m_printHex  ? app_text::kSwitchPrintHex
                                       : nullptr;
  if (writer && !c.m_send && IsSameFile(c.m_target, c.m_strFileName)) {
    FailJob(FormatDocText(app_text::kTargetIsInput, c.m_target.c_str(), c.m_strFileName.c_str()));
    return failed(writer);
  }
  if (c.m_send) return RunBatchSend(doc) == 0 ? 0 : failed(app_text::kSwitchSend);
  if (c.m_acknowledge) return RunBatchAck(doc, c.m_target) == 0 ? 0 : failed(app_text::kSwitchAck);
  if (c.m_validate) return RunBatchValidate(doc);
  if (!c.m_splitPattern.empty())
    return RunBatchSplit(doc, c.m_splitPattern, c.m_splitByTxn) == 0 ? 0 : failed(app_text::kSwitchSplit);
  if (c.m_printHtml) return RunBatchPrintHtml(doc, c.m_target) == 0 ? 0 : failed(app_text::kSwitchPrintHtml);
  if (c.m_printXml) return RunBatchPrintXml(doc, c.m_target) == 0 ? 0 : failed(app_text::kSwitchPrintXml);
  if (c.m_printText || c.m_printHex)
    return RunBatchPrint(doc) == 0 ? 0 : failed(c.m_printText ? app_text::kSwitchPrintText : app_text::kSwitchPrintHex);
  // A batch run with no job left is a split without its pattern ("/SPLIT:"): nothing would be
  // done, which must not pass for a done job.
  FailJob(app_text::kSplitNeedsPattern);
  return failed(app_text::kSwitchSplit);
}

// Counts only what the open found: parse messages, dictionary binding and its structure checks.
int CVeltraApp::RunBatchValidate(CVeltraDoc& doc) {
  const CEDIFile& file = *doc.GetFile();
  if (!m_cmdInfo.m_verbose) {
    if (file.GetErrorCount() == 0) return 0;
    const int errors = file.GetErrorCount();
    Log(FormatDocText(app_text::kLogErrorCount,
                      FormatDocText(app_text::kLogValidationFailed, m_cmdInfo.m_strFileName.c_str()).c_str(), errors,
                      errors == 1 ? "" : "s"));
    return kJobFailed;
  }
  if (file.GetErrorCount() == 0 && file.GetFlaggedCount() == 0) return 0;
  // One line per finding, often hundreds of thousands: written in whole-line pieces.
  CBatchLogLines lines(m_cmdInfo.m_log, m_cmdInfo.m_logFile);
  LogEveryMessage(file, [&lines](const std::string& text) { lines.Add(text); });
  if (!lines.Finish()) m_logFailed = true;
  return kJobFailed;
}

// Only the first interchange of a file is acknowledged; nothing reads it after its reply, and it
// leaves the file once the reply is built.
int CVeltraApp::RunBatchAck(CVeltraDoc& doc, const std::string& target) {
  CEDIEnv* first = doc.GetFirstEnvelope();
  if (!first) return FailJob(app_text::kNoInterchange);
  if (target.empty()) return FailJob(FormatDocText(app_text::kJobNeedsTarget, app_text::kSwitchAck, app_text::kTargetAckForm));
  Acknowledgement ack = BuildAcknowledgement(doc.GetDictionaryManager(), *first, AckInput::kDone);
  if (!ack.problem.empty()) return FailJob(std::move(ack.problem));
  std::string error;
  return SaveFileSafely(target, ack.bytes, error) ? 0 : FailJob(std::move(error));
}

int CVeltraApp::RunBatchSplit(CVeltraDoc& doc, const std::string& pattern, bool byTransaction) {
  const CEDIFile* file = doc.GetFile();
  if (!file || !file->GetFirstEnvelope() || pattern.empty()) return 1;
  const SplitPatternParts parts = SplitSplitPattern(pattern);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  const std::tm* when = localtime_r(&now, &local);
  // Every name first: no file is written when one of them would replace the input.
  std::vector<std::vector<std::string>> lists;
  if (byTransaction) {
    int seq = 0;
    for (const CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext())
      lists.push_back(BuildTransactionNames(*env, ExpandSplitPattern(parts.name, *env, when), seq));
  } else {
    lists.push_back(BuildEnvelopeNames(*file, parts.name, when));
  }
  // ... and none where two parts would go to one file (the second would replace the first).
  std::set<std::string> paths;
  for (const auto& names : lists) {
    for (const std::string& name : names) {
      const std::string path = (parts.folder.empty() ? "./" : parts.folder) + name;
      if (IsSameFile(path, m_cmdInfo.m_strFileName))
        return FailJob(FormatDocText(app_text::kTargetIsInput, path.c_str(), m_cmdInfo.m_strFileName.c_str()));
      if (!paths.insert(path).second) return FailJob(app_text::kSplitNamesCollide, path);
    }
  }
  std::string error;
  SplitResult result = SplitResult::kDone;
  if (!byTransaction) {
    result = SplitFileByEnvelope(*file, parts.folder, lists.front(), {}, &error);
  } else {
    // The pieces of every interchange share the numbers in use: none repeats one of the file's.
    SplitControlsInUse inUse = ControlsOfFile(*file);
    std::size_t k = 0;
    for (const CEDIEnv* env = file->GetFirstEnvelope(); env && result == SplitResult::kDone;
         env = env->GetNext())
      result = SplitFileByTransaction(*file, *env, parts.folder, lists[k++], {}, &error, &inUse);
  }
  if (result == SplitResult::kDone) return 0;
  return FailJob(std::move(error));
}

int CVeltraApp::RunBatchPrintXml(CVeltraDoc& doc, const std::string& target) {
  if (target.empty())
    return FailJob(FormatDocText(app_text::kJobNeedsTarget, app_text::kSwitchPrintXml, app_text::kTargetForm));
  std::string error;
  return doc.SaveXmlExport(target, error) ? 0 : FailJob(std::move(error));
}

// The page is made in a temporary file; it goes to the target by a safe replace (a run cut
// short leaves the previous page), is printed into a target ending in ".pdf", and without a
// target is printed.
int CVeltraApp::RunBatchPrintHtml(CVeltraDoc& doc, const std::string& target) {
  if (!doc.GetFile()) return FailJob(app_text::kNoInterchange);
  // The page shows transactions: envelopes without any would give an empty page.
  if (!HoldsTransaction(*doc.GetFile())) return FailJob(app_text::kNoTransactionToPrint);
  CStreamToFile stream("htm");
  if (const int failed = RenderPage(stream, *doc.GetFile(), true)) return failed;
  if (target.empty() || IsPdfPath(target)) return PrintFile(stream.GetName(), target);
  std::string error;
  return ReplaceWithFile(target, stream.GetName(), error) ? 0 : FailJob(std::move(error));
}

namespace {

// Holds the first script error of the templates while it lives, in place of the log line a
// quiet run would write: a page a template could not finish fails its job.
class ScriptErrorCatch {
 public:
  ScriptErrorCatch() : previous_(GetScriptErrorReporter()) {
    SetScriptErrorReporter([this](const std::string&, const ScriptErrorInfo& info) {
      if (first_.empty()) first_ = FormatScriptErrorLogLine(info);
    });
  }
  ~ScriptErrorCatch() { SetScriptErrorReporter(previous_); }
  ScriptErrorCatch(const ScriptErrorCatch&) = delete;
  ScriptErrorCatch& operator=(const ScriptErrorCatch&) = delete;
  const std::string& First() const { return first_; }

 private:
  ScriptErrorReporter previous_;
  std::string first_;
};

}  // namespace

int CVeltraApp::RenderPage(CStreamToFile& stream, const CEDIFile& file, bool expand) {
  if (!stream.Open()) return FailTempNotMade();
  ScriptErrorCatch errors;
  RenderEveryTransaction(GetDictionaryManager(), stream, file, expand, ViewSettings::AutoExpandHtml());
  if (!stream.Close()) return FailPageNotWritten(stream.GetName());
  return errors.First().empty() ? 0 : FailJob(errors.First());
}

int CVeltraApp::FailTempNotMade() {
  const int error = errno;
  return FailJob(FormatDocText(app_text::kTempNotMade, GetPrivateTempFolder().c_str(), std::strerror(error)));
}

int CVeltraApp::FailPageNotWritten(const std::string& name) {
  const int error = errno;
  return FailJob(FormatDocText(app_text::kPageNotWritten, name.c_str(), std::strerror(error)));
}

int CVeltraApp::RunBatchPrint(CVeltraDoc& doc) {
  const CTarnixCommandLineInfo& c = m_cmdInfo;
  const std::string text =
      c.m_printText ? MakeViewText(doc.GetRawData(), ViewSettings::TextViewLineBreaks() ? FirstTerminator(doc.GetFile()) : -1)
                    : MakeHexPrintText(doc.GetPathName().empty() ? c.m_strFileName : doc.GetPathName(), doc.GetRawData());
  std::string error;
  if (!c.m_target.empty() && !IsPdfPath(c.m_target))
    return SaveFileSafely(c.m_target, text, error) ? 0 : FailJob(std::move(error));
  CStreamToFile stream("txt");
  if (!stream.Open()) return FailTempNotMade();
  stream.Write(text.data(), text.size());
  if (!stream.Close()) return FailPageNotWritten(stream.GetName());
  return PrintFile(stream.GetName(), c.m_target);
}

int CVeltraApp::PrintFile(const std::string& file, const std::string& pdf) {
  HtmlPrintRequest request;
  request.file = file;
  request.pdf = pdf;
  std::string error;
  if (RunHtmlPrint(request, &error)) return 0;
  return FailJob(std::move(error));
}

int CVeltraApp::RunBatchSend(CVeltraDoc& doc) {
  const CTarnixCommandLineInfo& c = m_cmdInfo;
  MailMessageFields fields;
  fields.to = c.m_to;
  fields.from = c.m_from;
  fields.subject = c.m_subject;
  fields.messageText = c.m_message;
  MailSession session;
  session.server = c.m_server;
  session.port = c.m_mailPort;
  session.user = c.m_user;
  session.password = c.m_password;
  session.useBasicAuth = c.m_basicAuth;
  session.acceptTimeout = c.m_mailTimeout;
  session.requireTls = MailTlsRequired();
  bool html = c.m_formatIsHtml;
  if (!c.m_noDefaults) {
    const SendToSettings stored = LoadSendToSettings();
    FillEmpty(fields.to, stored.to);
    FillEmpty(fields.from, stored.from);
    FillEmpty(fields.subject, stored.subject);
    FillEmpty(fields.messageText, stored.message);
    FillEmpty(session.server, stored.server);
    FillEmpty(session.port, std::atoi(stored.port.c_str()));
    FillEmpty(session.user, stored.username);
    FillEmpty(session.password, stored.password);
    FillEmpty(session.useBasicAuth, stored.useBasicAuth);
    FillEmpty(session.acceptTimeout, std::atoi(stored.timeout.c_str()));
    if (!c.m_formatGiven && !html) html = stored.saveType == 1;
  }
  session.allowLoginWithoutTls = MailLoginWithoutTlsAllowed();
  // No port given anywhere (/nodefault without /port): the mail port.
  if (session.port == 0) session.port = kDefaultMailPort;
  if (session.server.empty()) return FailJob(app_text::kMailNoServer);
  if (session.port < 0 || session.port > 65535) return FailJob(FormatDocText(app_text::kMailPortInvalid, session.port));
  if (session.acceptTimeout < 0)
    return FailJob(FormatDocText(app_text::kMailTimeoutInvalid, session.acceptTimeout));
  if (!m_mailClientFactory) return FailJob(app_text::kNoMailClient);
  fields.attachmentName = BaseName(c.m_strFileName);
  fields.contentType = MailContentType(doc.GetFirstEnvelope()->GetStandard());
  std::string attachment = c.m_strFileName;
  // The HTML form: the rendered page, in a temporary file deleted with its stream.
  std::optional<CStreamToFile> page;
  if (html) {
    page.emplace("html");
    if (const int failed = RenderPage(*page, *doc.GetFile(), false)) return failed;
    attachment = page->GetName();
    fields.attachmentName = AttachmentNameForFormat(fields.attachmentName, true);
    fields.contentType = "text/html";
  }
  const std::unique_ptr<IMailClient> client = m_mailClientFactory();
  if (!client) return FailJob(app_text::kNoMailClient);
  // What the message building would show (a header with a line break, no temporary file).
  std::string problem;
  if (BuildMailMessage(true, *client, attachment, fields, session, {}, &problem) == 0) return 0;
  return FailJob(problem.empty() ? MailFailureReason(*client) : problem);
}

}  // namespace tarn
