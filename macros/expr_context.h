// What an expression sees of a transaction, and the context in which it is evaluated.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class CExprVariant;

// Result codes of evaluation: 0 success, negative failure (the automation error numbers).
constexpr int kExprOk = 0;
constexpr int kExprFail = static_cast<std::int32_t>(0x80004005u);           // E_FAIL
constexpr int kExprBadParamCount = static_cast<std::int32_t>(0x8002000Eu);  // DISP_E_BADPARAMCOUNT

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

// A transaction and the position from which value references search; a successful search moves
// the position to the segment it found.
struct EXPR_CONTEXT {
  const IExprTransaction* txn = nullptr;
  int segIndex = 0;

  EXPR_CONTEXT() = default;
  EXPR_CONTEXT(const IExprTransaction* t, int index) : txn(t), segIndex(index) {}

  // Finds the value that a reference such as "N103", "PO1" or "H.N1" names (Algorithms of the
  // value lookup); with 'strict' set a reference that finds no segment fails instead of giving 0.
  int ResolveValue(const std::string& name, CExprVariant& result, int strict);

private:
  // Per reference, the position from which no segment matches: count() and sum() search again
  // from every later position, and a reference that has run out need not walk the rest again.
  std::unordered_map<std::string, int> m_noMatchFrom;
};
