#include "tools/report.h"

#include <cstdarg>
#include <cstdio>

#include "common/app_globals.h"
#include "common/file_util.h"
#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

using namespace reportflag;

constexpr char kSettingsKey[] = "Settings";
constexpr char kTypeValue[] = "ReportType";
constexpr char kEnvFlagsValue[] = "ReportEnvFlags";
constexpr char kGrpFlagsValue[] = "ReportGrpFlags";
constexpr char kTxnFlagsValue[] = "ReportTxnFlags";
constexpr char kColumns[] = "columns";
constexpr char kEnumerated[] = "enumerated";
constexpr char kLineEnd[] = "\r\n";

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    out.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
}

const char* Prop(const CEDIParseObject& object, const char* key) { return object.GetProperty(key).c_str(); }

void AppendColumns(std::string& out, const CEDIFile& file, std::uint32_t flags) {
  std::string header;
  if (flags & kEnvSender) header += "SENDER\t";
  if (flags & kEnvReceiver) header += "RECEIVER\t";
  if (flags & kEnvControl) header += "CONTROL NUMBER\t";
  if (flags & kEnvVersion) header += "VERSION\t";
  if (flags & kEnvDateTime) header += "DATE\tTIME\t";
  if (!header.empty()) header.pop_back();
  out += header + kLineEnd;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (flags & kEnvSender) Append(out, "%.2s:%-15s\t", Prop(*env, EDIKey::kSenderQual), Prop(*env, EDIKey::kSenderId));
    if (flags & kEnvReceiver)
      Append(out, "%.2s:%-15s\t", Prop(*env, EDIKey::kReceiverQual), Prop(*env, EDIKey::kReceiverId));
    if (flags & kEnvControl) Append(out, "%-9s\t", Prop(*env, EDIKey::kControl));
    if (flags & kEnvVersion) Append(out, "%s\t", Prop(*env, EDIKey::kVersion));
    if (flags & kEnvDateTime) Append(out, "%s\t%s\t", Prop(*env, EDIKey::kDate), Prop(*env, EDIKey::kTime));
    out += kLineEnd;
  }
}

void AppendTransaction(std::string& out, const CEDITxn& txn, const char* indent, std::uint32_t flags) {
  if (flags & kTxnType) Append(out, "%sMessage             %s\r\n", indent, Prop(txn, EDIKey::kTxn));
  if (flags & kTxnControl) Append(out, "%sControl Number      %s\r\n", indent, Prop(txn, EDIKey::kControl));
  if (flags & kTxnVersion)
    Append(out, "%sVersion             %s%s\r\n", indent, Prop(txn, EDIKey::kVersion), Prop(txn, EDIKey::kRelease));
  if (flags & kTxnSegments) Append(out, "%sNumber of Segments  %d\r\n", indent, txn.GetSegmentCount());
  if (flags & kTxnReference) {
    std::string title, subtype;
    txn.BuildTitle(title, subtype, nullptr);
    Append(out, "%sDocument Reference  %s\r\n", indent, title.c_str());
  }
  out += kLineEnd;
}

void AppendGroup(std::string& out, const CEDIGrp& group, const ReportOptions& o) {
  const bool real = group.GetProperty(EDIKey::kVisible) != "false";
  if (real) {
    const std::uint32_t f = o.grpFlags;
    if (f & kGrpType) Append(out, "\tGroup Type      %s\r\n", Prop(group, EDIKey::kGroup));
    if (f & kGrpSender) Append(out, "\tSender          %s\r\n", Prop(group, EDIKey::kSender));
    if (f & kGrpReceiver) Append(out, "\tReceiver        %s\r\n", Prop(group, EDIKey::kReceiver));
    if (f & kGrpControl) Append(out, "\tControl Number  %s\r\n", Prop(group, EDIKey::kControl));
    if (f & kGrpVersion)
      Append(out, "\tVersion         %s%s\r\n", Prop(group, EDIKey::kVersion), Prop(group, EDIKey::kRelease));
    if (f & kGrpDateTime) {
      Append(out, "\tDate            %s\r\n", Prop(group, EDIKey::kDate));
      Append(out, "\tTime            %s\r\n", Prop(group, EDIKey::kTime));
    }
    out += kLineEnd;
  }
  for (const CEDITxn* txn : group.Transactions()) AppendTransaction(out, *txn, real ? "\t\t" : "\t", o.txnFlags);
}

void AppendHierarchy(std::string& out, const CEDIFile& file, const ReportOptions& o) {
  const std::uint32_t f = o.envFlags;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (f & kEnvSender)
      Append(out, "Sender          %.2s:%-15s\r\n", Prop(*env, EDIKey::kSenderQual), Prop(*env, EDIKey::kSenderId));
    if (f & kEnvReceiver)
      Append(out, "Receiver        %.2s:%-15s\r\n", Prop(*env, EDIKey::kReceiverQual), Prop(*env, EDIKey::kReceiverId));
    if (f & kEnvControl) Append(out, "Control Number  %s\r\n", Prop(*env, EDIKey::kControl));
    if (f & kEnvVersion) Append(out, "Version         %s\r\n", Prop(*env, EDIKey::kVersion));
    if (f & kEnvDateTime) {
      Append(out, "Date            %s\r\n", Prop(*env, EDIKey::kDate));
      Append(out, "Time            %s\r\n", Prop(*env, EDIKey::kTime));
    }
    out += kLineEnd;
    for (const CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext()) AppendGroup(out, *group, o);
  }
}

}  // namespace

ReportOptions ReadReportOptions() {
  ReportOptions o;
  const std::string type = ReadAppRegistryString(reg::HKEY_CURRENT_USER, kSettingsKey, kTypeValue, kColumns);
  o.columns = !type.empty() && type[0] == 'c';
  o.envFlags = ReadAppRegistryDword(reg::HKEY_CURRENT_USER, kSettingsKey, kEnvFlagsValue, 7);
  o.grpFlags = ReadAppRegistryDword(reg::HKEY_CURRENT_USER, kSettingsKey, kGrpFlagsValue, 255);
  o.txnFlags = ReadAppRegistryDword(reg::HKEY_CURRENT_USER, kSettingsKey, kTxnFlagsValue, 255);
  return o;
}

void WriteReportOptions(const ReportOptions& o) {
  WriteAppRegistryString(reg::HKEY_CURRENT_USER, kSettingsKey, kTypeValue, o.columns ? kColumns : kEnumerated);
  WriteAppRegistryDword(reg::HKEY_CURRENT_USER, kSettingsKey, kEnvFlagsValue, o.envFlags);
  WriteAppRegistryDword(reg::HKEY_CURRENT_USER, kSettingsKey, kGrpFlagsValue, o.grpFlags);
  WriteAppRegistryDword(reg::HKEY_CURRENT_USER, kSettingsKey, kTxnFlagsValue, o.txnFlags);
}

std::string BuildReport(const CEDIFile& file, const ReportOptions& options) {
  std::string out;
  if (options.columns) AppendColumns(out, file, options.envFlags);
  else AppendHierarchy(out, file, options);
  return out;
}

std::string ReportFilePath(std::time_t now) {
  const std::string folder = GetPrivateTempFolder();
  if (folder.empty()) return {};
  return folder + "rpt" + std::to_string(static_cast<long>(now)) + ".txt";
}

bool WriteReport(const CEDIFile& file, const ReportOptions& options, std::time_t now, std::string& path,
                 std::string& error) {
  path = ReportFilePath(now);
  if (path.empty()) {
    error = "No temporary folder for the report.";
    return false;
  }
  if (!WriteFileReplacing(path, BuildReport(file, options))) {
    error = "Could not write the report '" + path + "'.";
    return false;
  }
  return true;
}

}  // namespace tarn
