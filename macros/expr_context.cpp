#include "macros/expr_context.h"

#include "macros/expr_variant.h"

namespace {

std::string Upper(const std::string& s) {
  std::string r = s;
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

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

int EXPR_CONTEXT::ResolveValue(const std::string& name, CExprVariant& result, int strict) {
  const std::string ref = Upper(name);
  const int count = txn ? txn->GetSegmentCount() : 0;
  int start = segIndex < 0 ? 0 : segIndex;
  auto miss = m_noMatchFrom.find(ref);
  const bool knownMiss = miss != m_noMatchFrom.end() && start >= miss->second;
  if (knownMiss) start = count;

  int found = -1;
  std::string rest;
  // Segments before the search position are passed over, so the walk starts there.
  for (int i = start; i < count; ++i) {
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
    if ((ref.size() - matched) % 2 != 0) continue;
    found = i;
    rest = ref.substr(matched);
    break;
  }
  if (found < 0) {
    if (!knownMiss) m_noMatchFrom[ref] = start;
    if (strict) return kExprFail;
    result = CExprVariant::MakeReal(0);
    return kExprOk;
  }
  segIndex = found;
  if (rest.empty()) return kExprOk;  // a whole segment: the result stays as it was

  const int e = PositionNumber(rest.substr(0, 2)) - 1;
  const bool hasComponent = rest.size() >= 4;
  const bool hasSub = rest.size() >= 6;
  const int c = hasComponent ? PositionNumber(rest.substr(2, 2)) - 1 : -1;
  const int s = hasSub ? PositionNumber(rest.substr(4, 2)) - 1 : -1;
  if (e < 0 || e >= txn->GetElementCount(found)) return kExprFail;
  if (hasComponent && c >= txn->GetComponentCount(found, e)) return kExprFail;
  if (hasSub && s >= txn->GetSubComponentCount(found, e, c)) return kExprFail;

  std::string text = txn->GetValue(found, e, c, s);
  char type = hasSub ? txn->GetDataType(found, e, c, s) : txn->GetDataType(found, e, hasComponent ? c : 0, -1);
  if (type == 'N' || type == 'R') result = CExprVariant::MakeReal(LeadingReal(text));
  else result = CExprVariant::MakeText(std::move(text));
  return kExprOk;
}
