// The evaluator's view of the engine's segments: a transaction's linked list of CEDISeg records
// read through the interface the expressions use.
#pragma once

#include <vector>

#include "macros/expr_context.h"

class CEDISeg;

class CExprSegmentList : public IExprTransaction {
public:
  // The segments from 'first' on, following their links (a transaction's segment list); the
  // segments must outlive this object and stay unchanged while it is used.
  explicit CExprSegmentList(const CEDISeg* first);

  int GetSegmentCount() const override { return static_cast<int>(m_segments.size()); }
  std::string GetDefinitionTag(int segment) const override;
  std::string GetTableKey(int segment) const override;
  int GetElementCount(int segment) const override;
  int GetComponentCount(int segment, int element) const override;
  int GetSubComponentCount(int segment, int element, int component) const override;
  std::string GetValue(int segment, int element, int component, int subComponent) const override;
  char GetDataType(int segment, int element, int component, int subComponent) const override;

private:
  std::vector<const CEDISeg*> m_segments;
};
