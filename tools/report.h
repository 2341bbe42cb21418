#pragma once
// The text report of a file's interchanges, groups and transactions: tab-separated columns of
// interchange fields, or a hierarchical listing. Every line ends with CR LF. The choices are
// kept per user under "Settings". No window code; the Report dialog drives it.
#include <cstdint>
#include <ctime>
#include <string>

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
};

// The stored choices ("ReportType", "ReportEnvFlags", "ReportGrpFlags", "ReportTxnFlags").
ReportOptions ReadReportOptions();
void WriteReportOptions(const ReportOptions& options);

// The report's text.
std::string BuildReport(const CEDIFile& file, const ReportOptions& options);
// "rpt<seconds>.txt" in the private temporary folder; empty when there is none.
std::string ReportFilePath(std::time_t now);
// Writes the report to ReportFilePath(now) through a temporary file renamed over it; false with
// `error` naming the file when it could not be written.
bool WriteReport(const CEDIFile& file, const ReportOptions& options, std::time_t now, std::string& path,
                 std::string& error);

}  // namespace tarn
