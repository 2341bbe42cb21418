// The batch run of the application: one file loaded without a window, one job, a log line for
// every failure and an exit code.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_log.h"
#include "app/doc_commands.h"
#include "app/doc_util.h"
#include "app/mail_message.h"
#include "app/print_tool.h"
#include "app/safe_save.h"
#include "app/script_stream.h"
#include "app/send_settings.h"
#include "app/settings.h"
#include "app/veltra_app.h"
#include "app/veltra_doc.h"
#include "common/sanitizer.h"
#include "dictionary/edi_validate_fa.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "render/script_renderer.h"
#include "tools/split.h"
#include "views/hex_dump.h"
#include "views/text_view_text.h"

namespace tarn {
namespace {

constexpr int kJobFailed = -1;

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
    const char* e = env->GetProperty(EDIKey::kControl).c_str();
    ForEachMessage(*env, [&](const std::string& t) { log(FormatDocText(app_text::kLogEnvelope, e, t.c_str())); });
    for (const CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) {
      const char* g = group->GetProperty(EDIKey::kControl).c_str();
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
  // A print run goes through the interactive start's partner step (quietly); the other batch
  // jobs run without the partner database.
  if (m_cmdInfo.m_printText || m_cmdInfo.m_printHex) {
    m_serverName = m_cmdInfo.m_server;
    ConnectAtStart();
  }
  CVeltraDoc doc;
  // The acknowledgement's validation places every segment of the interchange it answers: the
  // open need not place them first (that walk's findings would only be found again).
  doc.SetPlaceOnOpen(!(m_cmdInfo.m_acknowledge && !m_cmdInfo.m_send));
  // Only printing as text or hex reads the file's bytes; the other jobs (the XML export among
  // them) need the model alone and parse it straight from the disk, with no copy beside it.
  doc.SetKeepBytesOnOpen(m_cmdInfo.m_printText || m_cmdInfo.m_printHex);
  if (!doc.OpenFile(name, true, true)) {
    m_exitCode = kJobFailed;
    Log(FormatDocText(app_text::kLogCannotOpen, name.c_str()));
  } else if (!doc.GetFile() || doc.GetFile()->GetEnvelopeCount() == 0) {
    m_exitCode = kJobFailed;
    Log(FormatDocText(app_text::kLogNoEdi, name.c_str()));
  } else if (RunBatchJob(doc) != 0) {
    m_exitCode = kJobFailed;
  }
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

int CVeltraApp::RunBatchJob(CVeltraDoc& doc) {
  const CTarnixCommandLineInfo& c = m_cmdInfo;
  const auto failed = [&](const char* command) {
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
    Log(FormatDocText(app_text::kLogTargetIsInput, c.m_target.c_str(), c.m_strFileName.c_str()));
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
  return 0;
}

// Counts only what the open found: parse messages, dictionary binding and its structure checks.
int CVeltraApp::RunBatchValidate(CVeltraDoc& doc) {
  const CEDIFile& file = *doc.GetFile();
  if (!m_cmdInfo.m_verbose) {
    if (file.GetErrorCount() == 0) return 0;
    Log(FormatDocText(app_text::kLogValidationFailed, m_cmdInfo.m_strFileName.c_str()));
    return kJobFailed;
  }
  if (file.GetErrorCount() == 0 && file.GetFlaggedCount() == 0) return 0;
  // One line per finding, often hundreds of thousands: written in whole-line pieces.
  CBatchLogLines lines(m_cmdInfo.m_log, m_cmdInfo.m_logFile);
  LogEveryMessage(file, [&lines](const std::string& text) { lines.Add(text); });
  if (!lines.Finish()) m_logFailed = true;
  return kJobFailed;
}

// Only the first interchange of a file is acknowledged.
int CVeltraApp::RunBatchAck(CVeltraDoc& doc, const std::string& target) {
  CEDIEnv* first = doc.GetFirstEnvelope();
  if (!first || target.empty()) return kJobFailed;
  CEDIValidateFA builder;
  first->Validate(builder);
  CEDIFile* reply = builder.GetReplyFile();
  // A reply whose control numbers could not be stored would go out with blank numbers.
  if (!reply || !reply->GetFirstEnvelope() || builder.ControlStoreFailed()) return kJobFailed;
  // An HL7 reply is its acknowledgement messages alone: when no message has one (types
  // without an acknowledgement), there is nothing to write and the job fails.
  bool answered = reply->GetFirstEnvelope()->GetStandard() != EDIStandard::HL7;
  for (const CEDIGrp* g = reply->GetFirstEnvelope()->GetFirstGroup(); g && !answered; g = g->GetNext())
    answered = g->GetFirstTransaction() != nullptr;
  if (!answered) return kJobFailed;
  reply->GetFirstEnvelope()->SetProperty(EDIKey::kAck, "0");
  // A reply its own reader would take otherwise (delimiters that collide with its values) is
  // not written.
  std::string bytes;
  if (!reply->WriteReadingBackTheSame(bytes)) return kJobFailed;
  return WriteFileReplacing(target, bytes) ? 0 : kJobFailed;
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
  for (const auto& names : lists) {
    for (const std::string& name : names) {
      const std::string path = (parts.folder.empty() ? "./" : parts.folder) + name;
      if (IsSameFile(path, m_cmdInfo.m_strFileName)) {
        Log(FormatDocText(app_text::kLogTargetIsInput, path.c_str(), m_cmdInfo.m_strFileName.c_str()));
        return kJobFailed;
      }
    }
  }
  std::string error;
  int result = kSplitDone;
  if (!byTransaction) {
    result = SplitFileByEnvelope(*file, parts.folder, lists.front(), {}, &error);
  } else {
    std::size_t k = 0;
    for (const CEDIEnv* env = file->GetFirstEnvelope(); env && result == kSplitDone; env = env->GetNext())
      result = SplitFileByTransaction(*file, *env, parts.folder, lists[k++], {}, &error);
  }
  if (result == kSplitDone) return 0;
  if (!error.empty()) Log(FormatDocText(app_text::kLogSplitFailed, error.c_str()));
  return kJobFailed;
}

int CVeltraApp::RunBatchPrintXml(CVeltraDoc& doc, const std::string& target) {
  std::string error;
  return !target.empty() && doc.SaveXmlExport(target, error) ? 0 : kJobFailed;
}

// The page goes to the target; a target ending in ".pdf" gets the printed page, and without a
// target the page is printed.
int CVeltraApp::RunBatchPrintHtml(CVeltraDoc& doc, const std::string& target) {
  if (!doc.GetFile()) return kJobFailed;
  const bool print = target.empty() || IsPdfPath(target);
  CStreamToFile stream(print ? std::string("htm") : target);
  if (!stream.Open()) return kJobFailed;
  RenderEveryTransaction(stream, *doc.GetFile(), true, ViewSettings::AutoExpandHtml());
  if (!stream.Close()) return kJobFailed;
  return print ? PrintFile(stream.GetName(), target) : 0;
}

int CVeltraApp::RunBatchPrint(CVeltraDoc& doc) {
  const CTarnixCommandLineInfo& c = m_cmdInfo;
  const std::string text =
      c.m_printText ? MakeViewText(doc.GetRawData(), ViewSettings::TextViewLineBreaks() ? FirstTerminator(doc.GetFile()) : -1)
                    : MakeHexPrintText(doc.GetPathName().empty() ? c.m_strFileName : doc.GetPathName(), doc.GetRawData());
  if (!c.m_target.empty() && !IsPdfPath(c.m_target)) {
    std::string error;
    return SaveFileSafely(c.m_target, text, error) ? 0 : kJobFailed;
  }
  CStreamToFile stream("txt");
  if (!stream.Open()) return kJobFailed;
  stream.Write(text.data(), text.size());
  if (!stream.Close()) return kJobFailed;
  return PrintFile(stream.GetName(), c.m_target);
}

int CVeltraApp::PrintFile(const std::string& file, const std::string& pdf) {
  HtmlPrintRequest request;
  request.file = file;
  request.pdf = pdf;
  std::string error;
  if (RunHtmlPrint(request, &error)) return 0;
  if (!error.empty()) Log(error);
  return kJobFailed;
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
  if (!m_mailClientFactory) return kJobFailed;
  fields.attachmentName = BaseName(c.m_strFileName);
  fields.contentType = MailContentType(doc.GetFirstEnvelope()->GetStandard());
  std::string attachment = c.m_strFileName;
  // The HTML form: the rendered page, in a temporary file deleted with its stream.
  std::optional<CStreamToFile> page;
  if (html) {
    page.emplace("html");
    if (!page->Open()) return kJobFailed;
    RenderEveryTransaction(*page, *doc.GetFile(), false, ViewSettings::AutoExpandHtml());
    if (!page->Close()) return kJobFailed;
    attachment = page->GetName();
    fields.attachmentName = AttachmentNameForFormat(fields.attachmentName, true);
    fields.contentType = "text/html";
  }
  const std::unique_ptr<IMailClient> client = m_mailClientFactory();
  if (!client) return kJobFailed;
  return BuildMailMessage(true, *client, attachment, fields, session, {});
}

}  // namespace tarn
