#pragma once
// The small languages of the transaction searches: segment paths
// (B.N1(ST).N3, B.N1(BT)#2) and the wildcard patterns of parameter lists.
// The searches themselves are members of CEDITxn (FindSegment, MatchesParams,
// BuildTitle, EvaluateReference, FindSegmentWhere, GetInsertableSegments).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CEDISeg;
class CEDITxn;

// One step of a segment path: a tag, optional element values it must match
// (wildcards, an empty value passes) and which hit counts (1-based).
struct CSegmentPathStep {
  std::string name;
  std::int32_t occurrence = 1;
  std::vector<std::string> values;
  std::int32_t hits = 0;  // reset at the start of each search

  // Tag and values match: the hit count rises, and the step matches once
  // the hits reach the occurrence number.
  bool Matches(const CEDISeg& segment);
};

// A parsed segment path: AREA.STEP.STEP... where AREA is the one-letter area
// of the dictionary's row paths (H, B, T) and a STEP is NAME, then optionally
// "(" values separated by "," ")", then "#" and an occurrence number.
class CSegmentPath {
 public:
  static constexpr std::size_t kMaxLength = 63;

  explicit CSegmentPath(std::string_view text);

  // The segment the path names, searching from `start` (or the first
  // segment); null when none. A text longer than kMaxLength finds nothing.
  CEDISeg* Find(const CEDITxn& txn, CEDISeg* start);

  const std::string& GetArea() const { return m_area; }
  const std::vector<CSegmentPathStep>& GetSteps() const { return m_steps; }
  const std::string& GetDescription() const { return m_description; }

 private:
  std::string m_area;
  std::vector<CSegmentPathStep> m_steps;
  std::string m_description;
  bool m_readable = true;
};

// A run of one to nine decimal digits as a number; -1 when the text is empty or holds anything
// else.
int ReadSearchNumber(std::string_view digits);

// Fills each "%s" of a message text with the next value, in order.
std::string FillText(std::string_view format, std::initializer_list<std::string_view> values);

// Matches a text against a parameter pattern ('*' skip-to, '?' any one
// character, '\' literal with \b \n \r \t, '|' alternatives). 1 when the
// text matches and negate is 0, or does not match and negate is 1.
int MatchPattern(std::string_view pattern, std::string_view text, int negate);

// Segment patterns of the free-text blocks: ROWPATH(VALUE,VALUE,...), where a
// whole pattern may add "#" with a number and "@" with an anchor segment path.
// 1 when the segment's row path is ROWPATH and element i equals value i.
int MatchSegmentPattern(const CEDISeg& segment, std::string_view pattern);
// Sets elements 0, 1, ... from the values when the row path matches; 1 then.
int ApplySegmentPattern(CEDISeg& segment, std::string_view pattern);
// The pattern up to "@" without "(...)" groups and "#" with its number.
void StripSegmentPattern(std::string_view pattern, std::string& out);

// The prefix of the title tables' keys for a standard: "X12.", "EDIFACT.",
// else "TRADACOMS.".
const char* TitleTablePrefix(int standard);
