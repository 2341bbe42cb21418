#pragma once
// The text report of a file's interchanges, groups and transactions: tab-separated columns of
// interchange fields, or a hierarchical listing. Every line ends with CR LF. The choices are
// kept per user under "Settings". No window code; the Report dialog drives it.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

#include "common/job_step.h"

class CEDIDictionaryManager;
class CEDIFile;

namespace tarn {

// Field bits of the three flag values.
namespace reportflag {
inline constexpr std::uint32_t kEnvSender = 0x01, kEnvReceiver = 0x02, kEnvControl = 0x04, kEnvVersion = 0x08,
                               kEnvDateTime = 0x10;
inline constexpr std::uint32_t kGrpSender = 0x01, kGrpReceiver = 0x02, kGrpControl = 0x04, kGrpVersion = 0x08,
                               kGrpDateTime = 0x10, kGrpType = 0x20;
inline constexpr std::uint32_t kTxnType = 0x01, kTxnSegments = 0x02, kTxnControl = 0x04, kTxnVersion = 0x08,
                               kTxnReference = 0x10;
}  // namespace reportflag

struct ReportOptions {
  bool columns = true;  // "columns"; false: "enumerated" (hierarchical)
  std::uint32_t envFlags = 7;
  std::uint32_t grpFlags = 255;
  std::uint32_t txnFlags = 255;
  // The title tables a transaction's "Document Reference" comes from (the document's
  // manager, not owned; null: none). Not stored.
  const CEDIDictionaryManager* tables = nullptr;
};

// The stored choices ("ReportType", "ReportEnvFlags", "ReportGrpFlags", "ReportTxnFlags").
ReportOptions ReadReportOptions();
void WriteReportOptions(const ReportOptions& options);

// The report's text.
std::string BuildReport(const CEDIFile& file, const ReportOptions& options);
// The same into `out`, looking at `check` as it goes: false (and `out` incomplete) when the
// check asked to stop.
bool BuildReport(const CEDIFile& file, const ReportOptions& options, std::string& out, const StepCheck& check);
// "rpt<seconds>.txt" in the private temporary folder; empty when there is none.
std::string ReportFilePath(std::time_t now);
enum class ReportOutcome {
  kWritten,     // the report is at its path
  kNotWritten,  // no report (the error names the file)
  kCancelled,   // stopped by the cancel flag: nothing was written
};

// Writes the report to ReportFilePath(now) through a temporary file renamed over it. Runs on a
// worker thread while nothing changes the file's model: it reports how far it is and looks at
// `cancel` while it builds and writes.
ReportOutcome WriteReport(const CEDIFile& file, const ReportOptions& options, std::time_t now, std::string& path,
                          std::string& error, const JobProgress& progress, const std::atomic<bool>& cancel);
// The same without progress or cancel: false with `error` naming the file when it could not be
// written.
bool WriteReport(const CEDIFile& file, const ReportOptions& options, std::time_t now, std::string& path,
                 std::string& error);

}  // namespace tarn
