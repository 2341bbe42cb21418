/*
 * Finds the value that a reference such as "N103" names in a transaction. FindLoopScopes works out
 * which loop occurrences hold a segment; ResolveValue searches those scopes first, then the
 * transaction from segIndex on, and reads what follows the matched tag or key as two-digit
 * positions. Searches move the scope's index or segIndex forward, so the order of references in an
 * expression matters. Walk charges the shared CExprRun for each segment it visits, and a spent
 * budget ends the evaluation with kExprTooComplex.
 */
#include "macros/expr_context.h"

#include "macros/expr_variant.h"

namespace {

std::string Upper(const std::string& s) {
  std::string r = s;
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

// An empty prefix matches nothing; otherwise the empty key of an unbound segment would match every
// reference.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

// A two-digit position number counted from 1, read as C's atoi reads it; 0 when it is no number.
int PositionNumber(const std::string& two) {
  std::size_t p = 0;
  while (p < two.size() && (two[p] == ' ' || (two[p] >= '\t' && two[p] <= '\r'))) ++p;
  bool negative = false;
  if (p < two.size() && (two[p] == '+' || two[p] == '-')) negative = two[p++] == '-';
  int v = 0;
  for (; p < two.size() && two[p] >= '0' && two[p] <= '9'; ++p) v = v * 10 + (two[p] - '0');
  return negative ? -v : v;
}

}  // namespace

// The pointer leads into the map and stays valid while other results are added, but KeepResult for
// the same key overwrites what it shows.
const CExprRun::Result* CExprRun::FindResult(const void* node, int pathText) const {
  auto it = m_results.find({node, pathText});
  return it == m_results.end() ? nullptr : &it->second;
}

void CExprRun::KeepResult(const void* node, int pathText, int code, const CExprVariant& value) {
  m_results[{node, pathText}] = Result{code, value};
}

std::vector<ExprLoopScope> FindLoopScopes(const IExprTransaction& txn, int segment) {
  std::vector<ExprLoopScope> scopes;
  const int count = txn.GetSegmentCount();
  if (segment < 0 || segment >= count) return scopes;
  const std::string key = txn.GetTableKey(segment);
  // "B.PO1.N1.N3": the loops are "B.PO1.N1." (innermost) and "B.PO1."; the area letter is none.
  std::vector<std::size_t> dots;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (key[i] == '.') dots.push_back(i);
  // Stops before the first dot, so "H.N1" yields no loop. With keys B.PO1.PO1, B.PO1.N1.N1,
  // B.PO1.N1.N3, B.PO1.PO1 at 4 to 7, segment 6 gets [5, 7) for N1 and [4, 7) for PO1.
  for (std::size_t d = dots.size(); d-- > 1;) {
    const std::string prefix = key.substr(0, dots[d] + 1);
    const std::string name = key.substr(dots[d - 1] + 1, dots[d] - dots[d - 1] - 1);
    const std::string startKey = prefix + name;
    int start = -1;
    for (int i = segment; i >= 0; --i) {
      const std::string k = txn.GetTableKey(i);
      if (!StartsWith(k, prefix)) break;
      if (k == startKey) {
        start = i;
        break;
      }
    }
    // A level without its starting segment is left out; the outer levels are still tried.
    if (start < 0) continue;
    int end = start + 1;
    while (end < count) {
      const std::string k = txn.GetTableKey(end);
      if (!StartsWith(k, prefix) || k == startKey) break;
      ++end;
    }
    scopes.push_back(ExprLoopScope{start, end, prefix, start});
  }
  return scopes;
}

// Being inside one scope does not settle it: a second N1 loop of the same PO1 lies within the
// outer scope but is another occurrence of the inner one.
bool EXPR_CONTEXT::InOtherOccurrence(int segment) const {
  for (const ExprLoopScope& scope : scopes) {
    if (segment >= scope.start && segment < scope.end) continue;
    if (StartsWith(txn->GetTableKey(segment), scope.prefix)) return true;
  }
  return false;
}

int EXPR_CONTEXT::Walk(const std::string& ref, int from, int to, bool skipOtherOccurrences, std::string& rest) {
  for (int i = from; i < to; ++i) {
    // Returns the same -1 as for no match, so callers must ask Exceeded to tell the two apart.
    if (run && !run->Charge(1)) return -1;
    std::string tag = txn->GetDefinitionTag(i);
    if (tag.empty()) continue;  // unbound: no tag, never matches
    std::size_t matched = 0;
    if (StartsWith(ref, tag)) {
      matched = tag.size();
    } else {
      std::string key = txn->GetTableKey(i);
      if (!StartsWith(ref, key)) continue;
      matched = key.size();
    }
    // Positions come in pairs of digits: "N103" against tag "N1" leaves "03", while "N10" leaves
    // "0" and is passed over.
    if ((ref.size() - matched) % 2 != 0) continue;
    if (skipOtherOccurrences && InOtherOccurrence(i)) continue;
    rest = ref.substr(matched);
    return i;
  }
  return -1;
}

int EXPR_CONTEXT::ResolveValue(const std::string& name, CExprVariant& result, int strict) {
  if (run && run->Exceeded()) return kExprTooComplex;
  const std::string ref = Upper(name);
  const int count = txn ? txn->GetSegmentCount() : 0;
  const int start = segIndex < 0 ? 0 : segIndex;

  int found = -1;
  std::string rest;
  for (ExprLoopScope& scope : scopes) {
    // The search includes the segment found last, so N103 followed by N104 reads one segment. A
    // hit here leaves segIndex alone.
    found = Walk(ref, scope.index < scope.start ? scope.start : scope.index, scope.end, false, rest);
    if (found >= 0) {
      scope.index = found;
      break;
    }
  }
  if (found < 0 && count > 0) {
    auto last = m_lastSearch.find(ref);
    // If a search from 3 found segment 10, one from 7 finds it too, but one from 11 must walk.
    // Entries are kept by reference alone, so they hold only while the transaction and scope
    // bounds stay the same.
    if (last != m_lastSearch.end() && start >= last->second.from && start <= last->second.found) {
      found = last->second.found < count ? last->second.found : -1;
      rest = last->second.rest;
    } else {
      // Segments before the search position are passed over, so the walk starts there.
      found = Walk(ref, start, count, !scopes.empty(), rest);
      // Checked before storing, so that a walk cut short is not remembered as "nothing found".
      if (run && run->Exceeded()) return kExprTooComplex;
      m_lastSearch[ref] = LastSearch{start, found < 0 ? count : found, rest};
    }
    if (found >= 0) segIndex = found;
  }
  // A scope walk may have run out of budget even though the remembered search gave an answer.
  if (run && run->Exceeded()) return kExprTooComplex;
  if (found < 0) {
    if (strict) return kExprFail;
    result = CExprVariant::MakeReal(0);
    return kExprOk;
  }
  if (rest.empty()) return kExprOk;  // a whole segment: the result stays as it was

  // Positions count from 1 in the text and from 0 here: "0302" is element 2, component 1. Text
  // that is no number becomes -1 and fails the element check.
  const int e = PositionNumber(rest.substr(0, 2)) - 1;
  const bool hasComponent = rest.size() >= 4;
  const bool hasSub = rest.size() >= 6;
  const int c = hasComponent ? PositionNumber(rest.substr(2, 2)) - 1 : -1;
  const int s = hasSub ? PositionNumber(rest.substr(4, 2)) - 1 : -1;
  if (e < 0 || e >= txn->GetElementCount(found)) return kExprFail;
  if (hasComponent && c >= txn->GetComponentCount(found, e)) return kExprFail;
  if (hasSub && s >= txn->GetSubComponentCount(found, e, c)) return kExprFail;

  std::string text = txn->GetValue(found, e, c, s);
  // Only types N and R give a number; any other type, or a position without a definition, stays
  // text.
  char type = hasSub ? txn->GetDataType(found, e, c, s) : txn->GetDataType(found, e, hasComponent ? c : 0, -1);
  if (type == 'N' || type == 'R') result = CExprVariant::MakeReal(LeadingReal(text));
  else result = CExprVariant::MakeText(std::move(text));
  return kExprOk;
}
