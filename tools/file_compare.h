#pragma once
// File compare: two files read into lines (an EDI file segment by segment, other files by
// their text lines), paired in one greedy forward pass, and written as a side-by-side HTML
// difference report. No window code; the Compare dialog drives it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/job_step.h"

namespace tarn {

enum class LineStatus : std::int32_t { Normal = 0, Changed = 1, Added = 2, Deleted = 3 };

// One line of a compared file: its text lies in the partition's byte store. For a segment the
// text ends with its terminator and holds neither the line breaks nor the release characters
// the reader dropped.
struct CFileLine {
  std::size_t offset = 0;
  std::uint32_t length = 0;
  LineStatus status = LineStatus::Normal;
};

struct DiffCounts {
  int added = 0;
  int changed = 0;
  int deleted = 0;
};

// Reads pieces of a file held in memory: one segment up to its terminator, or one text line
// when there is no terminator.
class CEdiReader {
 public:
  explicit CEdiReader(std::string_view bytes) : m_bytes(bytes) {}
  // The next piece into `out`; false at the end of the file with nothing read. A zero
  // terminator reads a text line (its line break removed).
  bool ReadSegment(std::string& out, char terminator, char release);
  // How many bytes have been read.
  std::size_t GetPosition() const { return m_pos; }

 private:
  bool ReadTextLine(std::string& out);
  // True when the '>' just read closes an XML-like element.
  bool ClosesElement(std::string_view piece) const;
  int Get() { return m_pos < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_pos++]) : -1; }
  int Peek(std::size_t ahead) const {
    return m_pos + ahead < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_pos + ahead]) : -1;
  }

  std::string_view m_bytes;
  std::size_t m_pos = 0;
};

// One file as a list of lines. An input partition (read with LoadFile or AddLine) keeps a
// hash of each line; the output partitions the comparison fills keep lines and statuses.
class CFilePartition {
 public:
  // No limit: every line of the file takes part. A positive limit cuts the file after that
  // many pieces and ends it with the cut-off line.
  static constexpr std::int32_t kNoLineLimit = 0;

  // Reads the file into lines. False when the path is empty or the file cannot be read;
  // the partition is then left without lines and GetError says why. A `check` that asks to
  // stop leaves the lines read so far.
  bool LoadFile(const std::string& path, const std::string& name, const StepCheck& check = {});
  // Reads bytes as LoadFile reads a file's contents (the path decides the reading modes).
  void LoadBytes(std::string_view bytes, const std::string& path, const StepCheck& check = {});

  void AddLine(std::string_view text);
  void AppendLine(std::string_view text, LineStatus status);
  void AppendBlank();

  std::size_t GetCount() const { return m_lines.size(); }
  std::string_view GetLineText(std::size_t index) const;
  LineStatus GetLineStatus(std::size_t index) const;
  DiffCounts CountStatuses() const;
  // Looks for this partition's line `line` in `other` from `start` on; on a match `start`
  // becomes its index.
  bool FindLine(std::size_t line, const CFilePartition& other, std::size_t& start) const;
  // True when this partition's line `line` and the other's line `otherLine` are equal.
  bool SameLine(std::size_t line, const CFilePartition& other, std::size_t otherLine) const;

  const std::string& GetPath() const { return m_path; }
  const std::string& GetName() const { return m_name; }
  void SetPath(std::string path, std::string name);
  void SetLineLimit(std::int32_t limit) { m_lineLimit = limit; }
  const std::string& GetError() const { return m_error; }

 private:
  // The first index at or after `start` whose hash is `hash` and whose text is `text`.
  bool FindText(std::int32_t hash, std::string_view text, std::size_t& start) const;

  std::string m_path;
  std::string m_name;
  std::vector<CFileLine> m_lines;
  std::string m_text;  // the texts of all lines, one after the other
  std::vector<std::int32_t> m_hashes;  // input partitions only, one per line
  // (hash, index) of every line, sorted; built on the first search.
  mutable std::vector<std::pair<std::int32_t, std::uint32_t>> m_index;
  std::int32_t m_lineLimit = kNoLineLimit;
  std::string m_error;
};

// The hash of a line kept by input partitions: h = 3h + c over the bytes taken as signed.
std::int32_t LineHash(std::string_view text);

// Pairs two input partitions into two output partitions of equal length and writes the
// report. A `check` that asks to stop leaves the outputs or the report incomplete.
class CDiffEngine {
 public:
  void Compare(const CFilePartition& left, const CFilePartition& right, CFilePartition& leftOut,
               CFilePartition& rightOut, const StepCheck& check = {}) const;
  // The number of differences the report counts: a changed pair counts once.
  static int CountDifferences(const CFilePartition& leftOut, const CFilePartition& rightOut);
  void BuildHtml(std::string& out, const CFilePartition& leftOut, const CFilePartition& rightOut,
                 const StepCheck& check = {}) const;
  // Writes the report as it is (no line-end translation) through a temporary file renamed over
  // the path. False when it cannot be written or `check` asked to stop; the path is then left
  // as it was.
  bool WriteReport(const std::string& path, const std::string& report, const StepCheck& check = {});
  const std::string& GetError() const { return m_error; }

 private:
  std::string m_textColor = "black";
  std::string m_tableBackground = "white";
  std::string m_changedColor = "#DDEEFF";
  std::string m_addedColor = "#BBFFBB";
  std::string m_deletedColor = "#FFBBBB";
  std::string m_bodyHeader;
  std::string m_footer = "<br><font size='-2' color='#BBBBBB'>Corvane</font>";
  std::string m_title = "File Diff";
  std::string m_error;
};

// The report's cell text for a line: HTML-escaped, leading blanks and tabs kept visible,
// an empty line as one non-breaking space.
std::string FormatCellText(std::string_view text);
// The two cells of a changed pair with the differing middle of each highlighted.
std::pair<std::string, std::string> FormatChangedCells(std::string_view left, std::string_view right,
                                                       bool leftChanged, bool rightChanged);

// The display name of a path: the part after its last '/'.
std::string FileDisplayName(const std::string& path);

// The entries of the Compare dialog's two lists: the open documents' paths in their order
// (duplicates kept), then each recent file not already listed.
std::vector<std::string> CompareFileChoices(const std::vector<std::string>& openFiles,
                                            const std::vector<std::string>& recentFiles);

// Where the difference report goes: "diff.html" in the user's private temporary folder
// (replaced by each comparison); empty when there is no such folder.
std::string CompareReportPath();

enum class CompareOutcome {
  kWritten,     // the report is at its path
  kNotWritten,  // the report could not be written (the error says why)
  kCancelled,   // stopped by the cancel flag: the report path is left as it was
};

// Compares two files and writes the report to `reportPath`; a file that cannot be read takes
// part as a file without lines. Runs on any thread: it reports how far it is and looks at
// `cancel` while it reads, pairs, builds and writes.
CompareOutcome CompareFiles(const std::string& leftPath, const std::string& rightPath,
                            const std::string& reportPath, std::string& error, const JobProgress& progress,
                            const std::atomic<bool>& cancel);
// The same without progress or cancel: false (error set) when the report cannot be written.
bool CompareFiles(const std::string& leftPath, const std::string& rightPath, const std::string& reportPath,
                  std::string& error);

}  // namespace tarn
