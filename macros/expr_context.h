// What an expression sees of a transaction, and the context in which it is evaluated.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "macros/expr_variant.h"

// Result codes of evaluation: 0 success, negative failure (the automation error numbers).
constexpr int kExprOk = 0;
constexpr int kExprFail = static_cast<std::int32_t>(0x80004005u);           // E_FAIL
constexpr int kExprBadParamCount = static_cast<std::int32_t>(0x8002000Eu);  // DISP_E_BADPARAMCOUNT
// The evaluation took more steps than its budget allows and was stopped (E_ABORT).
constexpr int kExprTooComplex = static_cast<std::int32_t>(0x80004004u);

// A transaction's segments as the evaluator reads them, by position from 0. Indexes below 0 mean
// "that level is not used"; absent values read as the empty text. The engine's transaction is
// adapted to this interface; tests use a fake.
class IExprTransaction {
public:
  virtual ~IExprTransaction() = default;
  virtual int GetSegmentCount() const = 0;
  // The tag of the segment's dictionary definition; empty when the segment is unbound.
  virtual std::string GetDefinitionTag(int segment) const = 0;
  // The segment's row key in the transaction definition ("H.N1"); empty when unbound.
  virtual std::string GetTableKey(int segment) const = 0;
  virtual int GetElementCount(int segment) const = 0;
  // Counts in the element's first repeat.
  virtual int GetComponentCount(int segment, int element) const = 0;
  virtual int GetSubComponentCount(int segment, int element, int component) const = 0;
  // The text at that position in the element's first repeat (component and sub-component -1
  // when not used; an element or component with deeper parts gives its first part).
  virtual std::string GetValue(int segment, int element, int component, int subComponent) const = 0;
  // The first letter of the data type of that position's definition: with subComponent -1 the
  // type of component entry 'component' (0 for a simple element), else of sub-component entry
  // 100 * component + subComponent; 0 when the position has no definition.
  virtual char GetDataType(int segment, int element, int component, int subComponent) const = 0;
};

// What one evaluation shares between its contexts: the steps it may still take, and the results
// of count() and sum() already computed. Both functions search the whole transaction from its
// first segment whatever the context they are called in, so their result depends on the
// transaction alone and is computed once (count(count(PO1)) stays linear).
class CExprRun {
public:
  // Enough for every linear expression over a transaction of a few hundred thousand segments.
  static constexpr long long kDefaultSteps = 20'000'000;

  explicit CExprRun(long long budget = kDefaultSteps) : m_budget(budget) {}
  // Takes `steps` from the budget; false (and from then on Exceeded) when it is spent.
  bool Charge(long long steps) {
    if (m_exceeded) return false;
    m_taken += steps;
    if (m_taken > m_budget) m_exceeded = true;
    return !m_exceeded;
  }
  bool Exceeded() const { return m_exceeded; }
  long long StepsTaken() const { return m_taken; }

  struct Result {
    int code = 0;
    CExprVariant value;
  };
  // The result of a function node for a path-text flag, or null when not computed yet.
  const Result* FindResult(const void* node, int pathText) const;
  void KeepResult(const void* node, int pathText, int code, const CExprVariant& value);

private:
  long long m_budget;
  long long m_taken = 0;
  bool m_exceeded = false;
  std::map<std::pair<const void*, int>, Result> m_results;
};

// The segments of one loop occurrence: [start, end) by position, and the table-key prefix its
// loop's segments share ("B.PO1.").
struct ExprLoopScope {
  int start = 0;
  int end = 0;
  std::string prefix;
  int index = 0;  // where the next reference inside the occurrence searches from
};
// The loop occurrences that hold the segment at `segment`, the innermost first; empty when the
// segment is in no loop. A loop's occurrence begins with the segment whose table key ends with
// the loop's name twice ("B.PO1.PO1") and runs while the keys begin with the loop's prefix.
std::vector<ExprLoopScope> FindLoopScopes(const IExprTransaction& txn, int segment);

// A transaction and the position from which value references search; a successful search moves
// the position to the segment it found.
struct EXPR_CONTEXT {
  const IExprTransaction* txn = nullptr;
  int segIndex = 0;
  // Shared by the contexts of one evaluation; CExprEval::Evaluate provides one when it is null.
  CExprRun* run = nullptr;
  // When set, a reference first looks in these loop occurrences (innermost first), and outside
  // them passes over the other occurrences of the same loops: a value of the segment's own line
  // is read, not the first line's.
  std::vector<ExprLoopScope> scopes;

  EXPR_CONTEXT() = default;
  EXPR_CONTEXT(const IExprTransaction* t, int index, CExprRun* r = nullptr) : txn(t), segIndex(index), run(r) {}

  // Finds the value that a reference such as "N103", "PO1" or "H.N1" names (Algorithms of the
  // value lookup); with 'strict' set a reference that finds no segment fails instead of giving 0.
  int ResolveValue(const std::string& name, CExprVariant& result, int strict);

private:
  // The first segment in [from, to) that the reference names, skipping the other occurrences
  // of the scoped loops when `skipOtherOccurrences`; -1 when none. `rest` gets the reference's
  // characters after the matched part.
  int Walk(const std::string& ref, int from, int to, bool skipOtherOccurrences, std::string& rest);
  bool InOtherOccurrence(int segment) const;

  // Per reference, the last search over the whole transaction: from where it started and what it
  // found (the segment count when nothing). count() and sum() search again from every later
  // position; a start between the two gives the same answer without walking again.
  struct LastSearch {
    int from = 0;
    int found = 0;
    std::string rest;
  };
  std::unordered_map<std::string, LastSearch> m_lastSearch;
};
