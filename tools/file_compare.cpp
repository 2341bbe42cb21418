#include "tools/file_compare.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/app_globals.h"
#include "document/doc_util.h"
#include "document/safe_save.h"
#include "tools/tool_texts.h"

namespace tarn {
namespace {

constexpr std::size_t kFirstLineBuffer = 150;
// The long steps look at their check once every so many lines.
constexpr std::size_t kLinesPerLook = 4096;  // the first line is judged on at most 149 bytes
constexpr std::string_view kVariablePrefix = "<variable ";

std::string FormatWithPath(const char* format, const std::string& path) {
  std::string out(format);
  const auto at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, path);
  return out;
}

bool IsLineBreak(int c) { return c == '\n' || c == '\r'; }

// How the pieces of a file are cut: by segment terminator (with an optional release
// character), or by text line when the terminator is zero.
struct ReadMode {
  char terminator = 0;
  char release = 0;
};

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  text.remove_prefix(text.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != tail[i]) return false;
  }
  return true;
}

char CharAt(std::string_view line, std::size_t index) { return index < line.size() ? line[index] : 0; }

// The envelope of the file's first line decides how its pieces are cut.
ReadMode ChooseReadMode(std::string_view firstLine, const std::string& path) {
  if (firstLine.empty()) return {};
  if (firstLine[0] == '<') return {'>', 0};
  std::string tag(firstLine.substr(0, 3));
  for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (tag == "ISA") return {CharAt(firstLine, 105), 0};
  if (tag == "UNA") return {CharAt(firstLine, 8), CharAt(firstLine, 6)};
  if (tag == "UNB" || tag == "STX" || EndsWithNoCase(path, ".EDI")) return {'\'', '?'};
  if (tag == "MSH" || tag == "FHS") return {'\n', CharAt(firstLine, 6)};
  return {};
}

std::string_view FirstLine(std::string_view bytes) {
  std::string_view head = bytes.substr(0, kFirstLineBuffer - 1);
  const auto lf = head.find('\n');
  return lf == std::string_view::npos ? head : head.substr(0, lf + 1);
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Escapes a piece of a line for a report cell. `leading` is true while no character other
// than a blank or a tab has been seen on the line, and is updated.
void AppendEscaped(std::string& out, std::string_view text, bool& leading) {
  std::size_t i = 0;
  for (; leading && i < text.size(); ++i) {
    if (text[i] == ' ') {
      out += "&nbsp;";
    } else if (text[i] == '\t') {
      out += "&nbsp;&nbsp;&nbsp;&nbsp;";
    } else {
      leading = false;
      break;
    }
  }
  while (i < text.size()) {
    const std::size_t special = text.find_first_of("<>&", i);
    const std::size_t end = special == std::string_view::npos ? text.size() : special;
    out.append(text.data() + i, end - i);
    if (end == text.size()) break;
    out += text[end] == '<' ? "&lt;" : text[end] == '>' ? "&gt;" : "&amp;";
    i = end + 1;
  }
}

void AppendCellText(std::string& out, std::string_view text) {
  if (text.empty()) {
    out += "&nbsp;";
    return;
  }
  bool leading = true;
  AppendEscaped(out, text, leading);
}

const char* StatusClass(LineStatus status) {
  switch (status) {
    case LineStatus::Normal: return "";
    case LineStatus::Changed: return " class='C'";
    case LineStatus::Added: return " class='A'";
    case LineStatus::Deleted: return " class='D'";
  }
  return "";
}

// One side of a changed pair: prefix, highlighted middle, suffix. The suffix is shortened
// where it would overlap the prefix, so every byte of the line shows once.
std::string HighlightMiddle(std::string_view text, std::size_t prefix, std::size_t suffix) {
  suffix = std::min(suffix, text.size() - prefix);
  bool leading = true;
  std::string out;
  AppendEscaped(out, text.substr(0, prefix), leading);
  out += "<font style='background:blue;color:white;'>";
  AppendEscaped(out, text.substr(prefix, text.size() - prefix - suffix), leading);
  out += "</font>";
  AppendEscaped(out, text.substr(text.size() - suffix), leading);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CEdiReader

bool CEdiReader::ReadTextLine(std::string& out) {
  if (m_pos >= m_bytes.size()) return false;
  const auto lf = m_bytes.find('\n', m_pos);
  const std::size_t end = lf == std::string_view::npos ? m_bytes.size() : lf;
  std::size_t stop = end;
  if (lf != std::string_view::npos && stop > m_pos && m_bytes[stop - 1] == '\r') --stop;  // CR LF is one break
  out.assign(m_bytes.substr(m_pos, stop - m_pos));
  m_pos = lf == std::string_view::npos ? end : end + 1;
  return true;
}

bool CEdiReader::ClosesElement(std::string_view piece) const {
  if (!piece.empty() && piece.back() == '/') return true;
  const int next = Peek(0);
  const int after = Peek(1);
  if (next < 0 || after < 0) return true;
  if (IsLineBreak(next) || next == ' ' || next == '\t') return true;
  return next == '<' && after != '/';
}

bool CEdiReader::ReadSegment(std::string& out, char terminator, char release) {
  if (terminator == 0) return ReadTextLine(out);
  out.clear();
  const int term = static_cast<unsigned char>(terminator);
  const int rel = release ? static_cast<unsigned char>(release) : -1;
  const bool xmlLike = terminator == '>' && release == 0;
  for (;;) {
    // Copy the run of ordinary bytes up to the next one that needs a decision.
    std::size_t end = m_pos;
    while (end < m_bytes.size()) {
      const int b = static_cast<unsigned char>(m_bytes[end]);
      if (b == term || b == rel || IsLineBreak(b)) break;
      ++end;
    }
    out.append(m_bytes.data() + m_pos, end - m_pos);
    m_pos = end;
    int c = Get();
    if (c < 0) break;
    if (IsLineBreak(c) && c != term) {
      int last = c;
      // A break that is the terminator ends the run (a CR LF pair reads as one line feed).
      while (IsLineBreak(Peek(0)) && Peek(0) != term) last = Get();
      c = Get();
      if (c < 0) c = last;  // a line break at the very end is a piece of its own
    }
    if (c == term) {
      out += static_cast<char>(c);
      if (!xmlLike || ClosesElement(std::string_view(out).substr(0, out.size() - 1))) return true;
      continue;
    }
    if (c == rel) {
      const int literal = Get();
      if (literal >= 0) out += static_cast<char>(literal);
      continue;
    }
    out += static_cast<char>(c);
  }
  return !out.empty();
}

// ---------------------------------------------------------------------------------------------
// CFilePartition

std::int32_t LineHash(std::string_view text) {
  std::uint32_t h = 0;
  for (char c : text) h = 3 * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  return static_cast<std::int32_t>(h);
}

bool CFilePartition::LoadFile(const std::string& path, const std::string& name, const StepCheck& check) {
  if (path.empty()) {
    m_error = tooltext::kEmptyInputName;
    return false;
  }
  SetPath(path, name);
  std::string bytes;
  int err = 0;
  if (!ReadFileBytes(path, bytes, err)) {
    m_error = FormatWithPath(tooltext::kCannotOpen, path);
    return false;
  }
  LoadBytes(bytes, path, check);
  return true;
}

void CFilePartition::LoadBytes(std::string_view bytes, const std::string& path, const StepCheck& check) {
  const bool sortTags = path.find(".dtm") != std::string::npos;
  const bool plainLines = path.find(".tse") != std::string::npos;
  const ReadMode mode = plainLines ? ReadMode{} : ChooseReadMode(FirstLine(bytes), path);

  CEdiReader reader(bytes);
  std::vector<std::string> collected;  // "<variable " pieces waiting to be sorted
  auto flushCollected = [&] {
    std::sort(collected.begin(), collected.end(), LessNoCase);
    for (const auto& piece : collected) AddLine(piece);
    collected.clear();
  };
  m_text.reserve(bytes.size());
  std::int64_t pieces = 0;
  std::size_t looks = 0;
  std::string piece;
  while (reader.ReadSegment(piece, mode.terminator, mode.release)) {
    if (check && ++looks % kLinesPerLook == 0 &&
        !check(static_cast<double>(reader.GetPosition()) / static_cast<double>(bytes.size())))
      return;
    if (sortTags && piece.compare(0, kVariablePrefix.size(), kVariablePrefix) == 0) {
      collected.push_back(piece);
    } else {
      if (!collected.empty()) flushCollected();
      AddLine(piece);
    }
    if (m_lineLimit > 0 && ++pieces > m_lineLimit) {
      flushCollected();
      AddLine(tooltext::kFileTooLong);
      return;
    }
  }
  flushCollected();
}

void CFilePartition::SetPath(std::string path, std::string name) {
  m_path = std::move(path);
  m_name = std::move(name);
}

void CFilePartition::AddLine(std::string_view text) {
  m_hashes.push_back(LineHash(text));
  AppendLine(text, LineStatus::Normal);
  m_index.clear();
}

void CFilePartition::AppendLine(std::string_view text, LineStatus status) {
  m_lines.push_back({m_text.size(), static_cast<std::uint32_t>(text.size()), status});
  m_text.append(text);
}

void CFilePartition::AppendBlank() { m_lines.push_back({m_text.size(), 0, LineStatus::Normal}); }

std::string_view CFilePartition::GetLineText(std::size_t index) const {
  if (index >= m_lines.size()) return {};
  return std::string_view(m_text).substr(m_lines[index].offset, m_lines[index].length);
}

LineStatus CFilePartition::GetLineStatus(std::size_t index) const {
  return index < m_lines.size() ? m_lines[index].status : LineStatus::Normal;
}

DiffCounts CFilePartition::CountStatuses() const {
  DiffCounts counts;
  for (const auto& line : m_lines) {
    if (line.status == LineStatus::Added) ++counts.added;
    if (line.status == LineStatus::Changed) ++counts.changed;
    if (line.status == LineStatus::Deleted) ++counts.deleted;
  }
  return counts;
}

bool CFilePartition::FindLine(std::size_t line, const CFilePartition& other, std::size_t& start) const {
  if (m_hashes.empty() || line >= m_lines.size()) return false;
  return other.FindText(m_hashes[line], GetLineText(line), start);
}

bool CFilePartition::SameLine(std::size_t line, const CFilePartition& other, std::size_t otherLine) const {
  if (line >= m_hashes.size() || otherLine >= other.m_hashes.size()) return false;
  return m_hashes[line] == other.m_hashes[otherLine] && GetLineText(line) == other.GetLineText(otherLine);
}

bool CFilePartition::FindText(std::int32_t hash, std::string_view text, std::size_t& start) const {
  // The lines are indexed by hash, so a search visits only the lines of the same hash from
  // `start` on instead of every line to the end of the file.
  if (m_index.size() != m_hashes.size()) {
    m_index.clear();
    m_index.reserve(m_hashes.size());
    for (std::size_t i = 0; i < m_hashes.size(); ++i) m_index.emplace_back(m_hashes[i], static_cast<std::uint32_t>(i));
    std::sort(m_index.begin(), m_index.end());
  }
  auto it = std::lower_bound(m_index.begin(), m_index.end(), std::make_pair(hash, static_cast<std::uint32_t>(start)));
  for (; it != m_index.end() && it->first == hash; ++it) {
    if (GetLineText(it->second) == text) {
      start = it->second;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// CDiffEngine

namespace {

constexpr std::size_t kAnchorLines = 3;  // lines after a far match that must agree

// True when the lines after a's line `x` and b's line `y` agree for a few lines, or one of
// the files ends first.
bool RunsOn(const CFilePartition& a, std::size_t x, const CFilePartition& b, std::size_t y) {
  for (std::size_t t = 1; t <= kAnchorLines; ++t) {
    if (x + t >= a.GetCount() || y + t >= b.GetCount()) return true;
    if (a.GetLineText(x + t) != b.GetLineText(y + t)) return false;
  }
  return true;
}

// Looks for p's line `line` in q from `start`. A match right at `start` or the line after it
// is taken as it is; one further ahead only where the files run on together after it, so a
// line repeated elsewhere in a file (the same N4 or DTM in every transaction) is not paired
// with a far copy of itself.
bool FindAnchored(const CFilePartition& p, std::size_t line, const CFilePartition& q, std::size_t& start) {
  if (p.SameLine(line, q, start)) return true;  // the common case, without a search
  std::size_t at = start;
  while (p.FindLine(line, q, at)) {
    if (at <= start + 1 || RunsOn(p, line, q, at)) {
      start = at;
      return true;
    }
    ++at;
  }
  return false;
}

}  // namespace

void CDiffEngine::Compare(const CFilePartition& a, const CFilePartition& b, CFilePartition& l,
                          CFilePartition& r, const StepCheck& check) const {
  l.SetPath(a.GetPath(), a.GetName());
  r.SetPath(b.GetPath(), b.GetName());
  auto deleted = [&](std::size_t m) {
    l.AppendLine(a.GetLineText(m), LineStatus::Deleted);
    r.AppendBlank();
  };
  auto added = [&](std::size_t m) {
    l.AppendBlank();
    r.AppendLine(b.GetLineText(m), LineStatus::Added);
  };
  auto paired = [&](std::size_t x, std::size_t y, LineStatus status) {
    l.AppendLine(a.GetLineText(x), status);
    r.AppendLine(b.GetLineText(y), status);
  };
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t looks = 0;
  while (i < a.GetCount()) {
    if (check && ++looks % kLinesPerLook == 0 &&
        !check(static_cast<double>(i) / static_cast<double>(a.GetCount())))
      return;
    if (j >= b.GetCount()) {
      for (; i < a.GetCount(); ++i) deleted(i);
      break;
    }
    std::size_t jj = j;
    std::size_t k = i;
    if (FindAnchored(a, i, b, jj)) {
      if (jj == j) {
        paired(i++, j++, LineStatus::Normal);
      } else if (FindAnchored(b, j, a, k) && k < jj) {
        for (; i < k; ++i) deleted(i);
      } else {
        for (; j < jj; ++j) added(j);
        paired(i++, j++, LineStatus::Normal);
      }
    } else if (FindAnchored(b, j, a, k)) {
      for (; i < k; ++i) deleted(i);
    } else {
      paired(i++, j++, LineStatus::Changed);
    }
  }
  for (; j < b.GetCount(); ++j) added(j);
}

int CDiffEngine::CountDifferences(const CFilePartition& leftOut, const CFilePartition& rightOut) {
  const DiffCounts left = leftOut.CountStatuses();
  const DiffCounts right = rightOut.CountStatuses();
  return left.added + left.changed + left.deleted + right.added + right.deleted;
}

std::string FormatCellText(std::string_view text) {
  std::string out;
  AppendCellText(out, text);
  return out;
}

std::pair<std::string, std::string> FormatChangedCells(std::string_view left, std::string_view right,
                                                       bool leftChanged, bool rightChanged) {
  // The common prefix and suffix are measured on the lines themselves, not on their escaped
  // forms, so a highlight never cuts an entity in two.
  const std::size_t m = std::min(left.size(), right.size());
  std::size_t p = 0;
  while (p < m && left[p] == right[p]) ++p;
  std::size_t t = 0;
  while (t < m && left[left.size() - 1 - t] == right[right.size() - 1 - t]) ++t;
  std::pair<std::string, std::string> cells{FormatCellText(left), FormatCellText(right)};
  if (leftChanged && p < m) cells.first = HighlightMiddle(left, p, t);
  if (rightChanged && t < m) cells.second = HighlightMiddle(right, p, t);
  return cells;
}

void CDiffEngine::BuildHtml(std::string& out, const CFilePartition& l, const CFilePartition& r,
                            const StepCheck& check) const {
  out.clear();
  std::size_t textBytes = 0;
  for (std::size_t n = 0; n < l.GetCount(); ++n) textBytes += l.GetLineText(n).size() + r.GetLineText(n).size();
  out.reserve(2048 + textBytes + l.GetCount() * 160);
  out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<HTML>\r\n<HEAD>\r\n<TITLE>";
  out += m_title;
  out += "</TITLE>\r\n<style type='text/css'>\r\n<!--\r\n.N { background-color:white; }\r\n.C { background-color:";
  out += m_changedColor;
  out += "; }\r\n.A { background-color:";
  out += m_addedColor;
  out += "; }\r\n.D { background-color:";
  out += m_deletedColor;
  // (The line numbers stay whole where the lines' table breaks its lines.)
  out += "; }\r\nTD B { white-space:nowrap; }\r\n-->\r\n</style>\r\n</HEAD>\r\n\r\n<BODY BGCOLOR='#FFFFFF'>\r\n\r\n";
  out += m_bodyHeader;

  out += "<table border=0 bgcolor=0 cellpadding=1 cellspacing=1 width=100%><tr><td>\r\n"
         "\t<table width=100% bgcolor=white border=0 cellpadding=0 cellspacing=0>\r\n"
         "\t\t<tr bgColor='#EEEEEE' style='color:0'><td width=50%>";
  const int differences = CountDifferences(l, r);
  if (differences == 0) {
    out += tooltext::kFilesIdentical;
  } else if (differences == 1) {
    out += tooltext::kOneDifference;
  } else {
    std::string text = tooltext::kDifferences;
    text.replace(text.find("%d"), 2, std::to_string(differences));
    out += text;
  }

  const std::string legendOpen = ";width:20'>&nbsp;";
  const std::string legendClose = "&nbsp;</font>&nbsp;&nbsp;&nbsp;&nbsp;";
  out += "\t\t</td><td width=50%>\t\t\t<font style='background-color:" + m_deletedColor + legendOpen + "deleted" +
         legendClose + "\t\t\t<font style='background-color:" + m_changedColor + legendOpen + "changed" + legendClose +
         "\t\t\t<font style='background-color:" + m_addedColor + legendOpen + "added" + legendClose +
         "\t\t</td></tr>\r\n\t\t<tr bgColor='#EEEEEE' style='color:0'><td width=50%><code>";
  // The names come from the file system: escaped like any other text of the report.
  bool inText = false;  // names show their blanks as they are
  AppendEscaped(out, l.GetName(), inText);
  out += "\t\t\t</code></td><td width=50%><code>";
  AppendEscaped(out, r.GetName(), inText);
  out += "\t\t\t</code></td></tr>\t</table>\r\n\t</td></tr>\r\n</table>\r\n\r\n<br>\r\n\r\n";

  if (l.GetCount() == 0) {
    out += tooltext::kEmptyFiles;
  } else {
    // A line without blanks (an EDI segment) breaks where its column ends, so that both columns
    // stay on the page whatever its width.
    out += "<table border=0 bgcolor=0 cellpadding=1 cellspacing=1 width=100%><tr><td><table id='maintable' "
           "width=100% bgcolor='" +
           m_tableBackground + "' cellpadding=0 cellspacing=0 border=0 style='color:" + m_textColor +
           ";font-family: Courier New, Helvetica, sans-serif; font-size: 8pt; word-break:break-all'>\r\n";
    for (std::size_t n = 0; n < l.GetCount(); ++n) {
      if (check && (n + 1) % kLinesPerLook == 0 &&
          !check(static_cast<double>(n) / static_cast<double>(l.GetCount())))
        return;
      const LineStatus ls = l.GetLineStatus(n);
      const LineStatus rs = r.GetLineStatus(n);
      const std::string number = std::to_string(n + 1);
      auto appendCell = [&](LineStatus status, std::string_view text, const std::string* highlighted) {
        out += "<td width=0% align=right valign=top><b>";
        out += number;
        out += "</b>&nbsp;</td><td width=50%";
        out += StatusClass(status);
        out += '>';
        if (highlighted) {
          out += *highlighted;
        } else {
          AppendCellText(out, text);
        }
        out += "</td>";
      };
      const bool changed = ls == LineStatus::Changed || rs == LineStatus::Changed;
      const auto cells = changed ? FormatChangedCells(l.GetLineText(n), r.GetLineText(n), ls == LineStatus::Changed,
                                                      rs == LineStatus::Changed)
                                 : std::pair<std::string, std::string>();
      out += "<tr>";
      appendCell(ls, l.GetLineText(n), changed ? &cells.first : nullptr);
      appendCell(rs, r.GetLineText(n), changed ? &cells.second : nullptr);
      out += "</tr>";
    }
    out += "</table></td></tr></table>\r\n";
  }
  out += m_footer;
  out += "</BODY>\r\n</HTML>\r\n";
}

bool CDiffEngine::WriteReport(const std::string& path, const std::string& report, const StepCheck& check) {
  std::string error;
  if (!SaveFileSafelyChecked(path, report, check, error)) {
    m_error = FormatWithPath(tooltext::kCannotCreate, path);
    return false;
  }
  return true;
}

std::string FileDisplayName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> CompareFileChoices(const std::vector<std::string>& openFiles,
                                            const std::vector<std::string>& recentFiles) {
  std::vector<std::string> choices = openFiles;
  for (const auto& path : recentFiles) {
    if (std::find(choices.begin(), choices.end(), path) == choices.end()) choices.push_back(path);
  }
  return choices;
}

std::string CompareReportPath() {
  const std::string folder = GetPrivateTempFolder();
  return folder.empty() ? std::string() : folder + tooltext::kReportFileName;
}

CompareOutcome CompareFiles(const std::string& leftPath, const std::string& rightPath,
                            const std::string& reportPath, std::string& error, const JobProgress& progress,
                            const std::atomic<bool>& cancel) {
  // The steps' shares of the progress: reading each file, pairing, building, writing.
  CFilePartition left, right, leftOut, rightOut;
  // An unreadable file compares as an empty one.
  left.LoadFile(leftPath, FileDisplayName(leftPath), JobStep(progress, cancel, 0, 20));
  if (cancel.load()) return CompareOutcome::kCancelled;
  right.LoadFile(rightPath, FileDisplayName(rightPath), JobStep(progress, cancel, 20, 40));
  if (cancel.load()) return CompareOutcome::kCancelled;
  CDiffEngine engine;
  engine.Compare(left, right, leftOut, rightOut, JobStep(progress, cancel, 40, 65));
  if (cancel.load()) return CompareOutcome::kCancelled;
  std::string report;
  engine.BuildHtml(report, leftOut, rightOut, JobStep(progress, cancel, 65, 90));
  if (cancel.load()) return CompareOutcome::kCancelled;
  const bool written = engine.WriteReport(reportPath, report, JobStep(progress, cancel, 90, 100));
  if (cancel.load() && !written) return CompareOutcome::kCancelled;
  if (!written) {
    error = engine.GetError();
    return CompareOutcome::kNotWritten;
  }
  return CompareOutcome::kWritten;
}

bool CompareFiles(const std::string& leftPath, const std::string& rightPath, const std::string& reportPath,
                  std::string& error) {
  const std::atomic<bool> never{false};
  return CompareFiles(leftPath, rightPath, reportPath, error, JobProgress(), never) == CompareOutcome::kWritten;
}

}  // namespace tarn
