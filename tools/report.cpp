/*
 * Builds a text listing of a file's interchanges in memory and saves it in the private temporary
 * folder. The stored choices select one of two layouts: one tab-separated row per interchange, or
 * nested blocks that go down through groups to transactions. Both layouts append to one string and
 * call a shared progress counter after each object written. A false from that counter is handed up
 * through every level, so the caller must then drop the partial text. The saving step uses the
 * last fifth of the progress range.
 */
#include "tools/report.h"

#include "common/app_globals.h"
#include "common/file_util.h"
#include "common/settings_table.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_titles.h"
#include "document/doc_util.h"
#include "document/safe_save.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

using namespace reportflag;

// The stored layout names. Reading back looks at the first letter only, so the two must go on
// starting with different letters.
constexpr char kColumns[] = "columns";
constexpr char kEnumerated[] = "enumerated";
constexpr char kLineEnd[] = "\r\n";

const char* Prop(const CEDIParseObject& object, const char* key) { return object.GetProperty(key).c_str(); }

// The report's look at its check: once every so many interchanges and transactions written,
// with the share of them done. False once the check asked to stop.
class CReportLooks {
 public:
  // Counts every interchange and transaction up front, because the share done needs a total.
  // Without a check the walk is skipped and Next answers true at once.
  CReportLooks(const CEDIFile& file, const StepCheck& check) : m_check(check) {
    if (!m_check) return;
    for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      ++m_total;
      for (const CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext())
        m_total += static_cast<std::size_t>(group->GetTransactionCount());
    }
  }
  bool Next() {
    // The check runs on call 512, 1024 and so on, which keeps its cost small. With 2000 objects
    // counted the first look reports 512 / 2000 = 0.256. The total cannot be zero here, since an
    // object was written before each call.
    if (!m_check || ++m_done % kObjectsPerLook != 0) return true;
    return m_check(static_cast<double>(m_done) / static_cast<double>(m_total));
  }

 private:
  static constexpr std::size_t kObjectsPerLook = 512;
  // Held by reference: the check has to outlive this object.
  const StepCheck& m_check;
  std::size_t m_total = 0;
  std::size_t m_done = 0;
};

bool AppendColumns(std::string& out, const CEDIFile& file, std::uint32_t flags, CReportLooks& looks) {
  std::string header;
  if (flags & kEnvSender) header += "SENDER\t";
  if (flags & kEnvReceiver) header += "RECEIVER\t";
  if (flags & kEnvControl) header += "CONTROL NUMBER\t";
  if (flags & kEnvVersion) header += "VERSION\t";
  if (flags & kEnvDateTime) header += "DATE\tTIME\t";
  // Drops the tab after the last title. The test matters because pop_back on an empty string is
  // undefined; with no flag set the header is a bare line end.
  if (!header.empty()) header.pop_back();
  out += header + kLineEnd;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    // The qualifier is cut to two characters and the identifier padded to 15, so "ZZ" and "ACME"
    // give "ZZ:ACME" followed by eleven blanks. A longer identifier is not cut.
    if (flags & kEnvSender)
      out += FormatDocText("%.2s:%-15s\t", Prop(*env, EDIKey::kSenderQual), Prop(*env, EDIKey::kSenderId));
    if (flags & kEnvReceiver)
      out +=
          FormatDocText("%.2s:%-15s\t", Prop(*env, EDIKey::kReceiverQual), Prop(*env, EDIKey::kReceiverId));
    if (flags & kEnvControl) out += FormatDocText("%-9s\t", Prop(*env, EDIKey::kControl));
    if (flags & kEnvVersion) out += FormatDocText("%s\t", Prop(*env, EDIKey::kVersion));
    if (flags & kEnvDateTime)
      out += FormatDocText("%s\t%s\t", Prop(*env, EDIKey::kDate), Prop(*env, EDIKey::kTime));
    out += kLineEnd;
    if (!looks.Next()) return false;
  }
  return true;
}

void AppendTransaction(std::string& out, const CEDITxn& txn, const char* indent, const ReportOptions& o) {
  const std::uint32_t flags = o.txnFlags;
  if (flags & kTxnType) out += FormatDocText("%sMessage             %s\r\n", indent, Prop(txn, EDIKey::kTxn));
  if (flags & kTxnControl)
    out += FormatDocText("%sControl Number      %s\r\n", indent, Prop(txn, EDIKey::kControl));
  // Version and release are joined with nothing between them: "D" and "96A" print as "D96A".
  if (flags & kTxnVersion)
    out += FormatDocText("%sVersion             %s%s\r\n", indent, Prop(txn, EDIKey::kVersion),
                         Prop(txn, EDIKey::kRelease));
  if (flags & kTxnSegments)
    out += FormatDocText("%sNumber of Segments  %d\r\n", indent, txn.GetSegmentCount());
  if (flags & kTxnReference) {
    std::string title, subtype;
    // The title comes from the tables in the options, which are not among the stored choices, so
    // the caller has to set them. The subtype is filled in by the call but not printed.
    BuildTransactionTitle(o.tables, txn, title, subtype, nullptr);
    out += FormatDocText("%sDocument Reference  %s\r\n", indent, title.c_str());
  }
  out += kLineEnd;
}

bool AppendGroup(std::string& out, const CEDIGrp& group, const ReportOptions& o, CReportLooks& looks) {
  // A group marked not visible prints no lines of its own, and its transactions move one tab to
  // the left as if they hung directly from the interchange.
  const bool real = group.GetProperty(EDIKey::kVisible) != "false";
  if (real) {
    const std::uint32_t f = o.grpFlags;
    if (f & kGrpType) out += FormatDocText("\tGroup Type      %s\r\n", Prop(group, EDIKey::kGroup));
    if (f & kGrpSender) out += FormatDocText("\tSender          %s\r\n", Prop(group, EDIKey::kSender));
    if (f & kGrpReceiver) out += FormatDocText("\tReceiver        %s\r\n", Prop(group, EDIKey::kReceiver));
    if (f & kGrpControl) out += FormatDocText("\tControl Number  %s\r\n", Prop(group, EDIKey::kControl));
    if (f & kGrpVersion)
      out += FormatDocText("\tVersion         %s%s\r\n", Prop(group, EDIKey::kVersion),
                           Prop(group, EDIKey::kRelease));
    if (f & kGrpDateTime) {
      out += FormatDocText("\tDate            %s\r\n", Prop(group, EDIKey::kDate));
      out += FormatDocText("\tTime            %s\r\n", Prop(group, EDIKey::kTime));
    }
    out += kLineEnd;
  }
  for (const CEDITxn* txn : group.Transactions()) {
    AppendTransaction(out, *txn, real ? "\t\t" : "\t", o);
    if (!looks.Next()) return false;
  }
  return true;
}

bool AppendHierarchy(std::string& out, const CEDIFile& file, const ReportOptions& o, CReportLooks& looks) {
  const std::uint32_t f = o.envFlags;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (f & kEnvSender)
      out += FormatDocText("Sender          %.2s:%-15s\r\n", Prop(*env, EDIKey::kSenderQual),
                           Prop(*env, EDIKey::kSenderId));
    if (f & kEnvReceiver)
      out += FormatDocText("Receiver        %.2s:%-15s\r\n", Prop(*env, EDIKey::kReceiverQual),
                           Prop(*env, EDIKey::kReceiverId));
    if (f & kEnvControl) out += FormatDocText("Control Number  %s\r\n", Prop(*env, EDIKey::kControl));
    if (f & kEnvVersion) out += FormatDocText("Version         %s\r\n", Prop(*env, EDIKey::kVersion));
    if (f & kEnvDateTime) {
      out += FormatDocText("Date            %s\r\n", Prop(*env, EDIKey::kDate));
      out += FormatDocText("Time            %s\r\n", Prop(*env, EDIKey::kTime));
    }
    out += kLineEnd;
    // The interchange counts as done before its groups are written; the transactions count
    // themselves in AppendGroup.
    if (!looks.Next()) return false;
    for (const CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext())
      if (!AppendGroup(out, *group, o, looks)) return false;
  }
  return true;
}

}  // namespace

ReportOptions ReadReportOptions() {
  ReportOptions o;
  const std::string type = ReadAppKeyText(AppKeyRow(app_key_setting::kReportType), kColumns);
  // Any text that starts with a small "c" means columns; everything else, an empty text included,
  // means the hierarchical listing.
  o.columns = !type.empty() && type[0] == 'c';
  // The default 7 is 1 + 2 + 4: sender, receiver and control number. The 255 used for groups and
  // transactions covers all their field bits, and the bits left over select nothing.
  o.envFlags = ReadAppKeyNumber(AppKeyRow(app_key_setting::kReportEnvFlags), 7);
  o.grpFlags = ReadAppKeyNumber(AppKeyRow(app_key_setting::kReportGrpFlags), 255);
  o.txnFlags = ReadAppKeyNumber(AppKeyRow(app_key_setting::kReportTxnFlags), 255);
  return o;
}

void WriteReportOptions(const ReportOptions& o) {
  WriteAppKeyText(AppKeyRow(app_key_setting::kReportType), o.columns ? kColumns : kEnumerated);
  WriteAppKeyNumber(AppKeyRow(app_key_setting::kReportEnvFlags), o.envFlags);
  WriteAppKeyNumber(AppKeyRow(app_key_setting::kReportGrpFlags), o.grpFlags);
  WriteAppKeyNumber(AppKeyRow(app_key_setting::kReportTxnFlags), o.txnFlags);
}

bool BuildReport(const CEDIFile& file, const ReportOptions& options, std::string& out, const StepCheck& check) {
  // The builders only append, so text left from an earlier report has to go first.
  out.clear();
  CReportLooks looks(file, check);
  return options.columns ? AppendColumns(out, file, options.envFlags, looks) : AppendHierarchy(out, file, options, looks);
}

std::string BuildReport(const CEDIFile& file, const ReportOptions& options) {
  std::string out;
  // An empty check cannot stop the build, so the result needs no test.
  BuildReport(file, options, out, {});
  return out;
}

std::string ReportFilePath(std::time_t now) {
  const std::string folder = GetPrivateTempFolder();
  if (folder.empty()) return {};
  // The folder is put in front as it is, with no separator added. The name changes once a second:
  // two reports within the same second get the same path.
  return folder + "rpt" + std::to_string(static_cast<long>(now)) + ".txt";
}

ReportOutcome WriteReport(const CEDIFile& file, const ReportOptions& options, std::time_t now, std::string& path,
                          std::string& error, const JobProgress& progress, const std::atomic<bool>& cancel) {
  // The path is set before anything is written, so callers must go by the outcome and not by a
  // filled path.
  path = ReportFilePath(now);
  if (path.empty()) {
    error = "No temporary folder for the report.";
    return ReportOutcome::kNotWritten;
  }
  std::string text;
  // Building takes 0 to 80 percent of the progress and saving the rest. A stop here comes before
  // any file is touched.
  if (!BuildReport(file, options, text, JobStep(progress, cancel, 0, 80))) return ReportOutcome::kCancelled;
  std::string saveError;
  if (!SaveFileSafelyChecked(path, text, JobStep(progress, cancel, 80, 100), saveError)) {
    // A cancelled save also comes back as false, so the flag is looked at before the failure is
    // called an error. After a cancel the error text is left as it was.
    if (cancel.load()) return ReportOutcome::kCancelled;
    error = "Could not write the report '" + path + "'.";
    return ReportOutcome::kNotWritten;
  }
  return ReportOutcome::kWritten;
}

bool WriteReport(const CEDIFile& file, const ReportOptions& options, std::time_t now, std::string& path,
                 std::string& error) {
  // Never set, so the outcome is either written or not written, and one bool is enough to tell
  // them apart.
  const std::atomic<bool> never{false};
  return WriteReport(file, options, now, path, error, JobProgress(), never) == ReportOutcome::kWritten;
}

}  // namespace tarn
