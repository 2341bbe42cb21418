/*
 * Adapts the engine's chain of CEDISeg records to the interface that expressions are evaluated
 * against. The constructor copies the links into a vector of borrowed pointers, so that a segment
 * can be reached by its index, and the methods pass a request on to that segment or its dictionary
 * definition. Indexes are not range-checked: callers must stay below GetSegmentCount().
 */
#include "macros/expr_segments.h"

#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "engine/edi_seg.h"

CExprSegmentList::CExprSegmentList(const CEDISeg* first) {
  for (const CEDISeg* seg = first; seg; seg = seg->GetNext()) m_segments.push_back(seg);
}

std::string CExprSegmentList::GetDefinitionTag(int segment) const {
  const CEDIDictSeg* def = DefinitionOf(*m_segments[std::size_t(segment)]);
  return def ? def->GetId() : "";
}

std::string CExprSegmentList::GetTableKey(int segment) const {
  return m_segments[std::size_t(segment)]->GetTableKey();
}

int CExprSegmentList::GetElementCount(int segment) const { return m_segments[std::size_t(segment)]->GetElementCount(); }

int CExprSegmentList::GetComponentCount(int segment, int element) const {
  return m_segments[std::size_t(segment)]->GetComponentCount(element, 0);
}

int CExprSegmentList::GetSubComponentCount(int segment, int element, int component) const {
  return m_segments[std::size_t(segment)]->GetSubComponentCount(element, component, 0);
}

std::string CExprSegmentList::GetValue(int segment, int element, int component, int subComponent) const {
  const CEDISeg* seg = m_segments[std::size_t(segment)];
  // A negative component asks for the whole element, a negative subComponent for the whole
  // component.
  if (component < 0) return std::string(seg->GetElement(element, 0));
  if (subComponent < 0) return std::string(seg->GetComponent(element, component, 0));
  return std::string(seg->GetSubComponent(element, component, subComponent, 0));
}

char CExprSegmentList::GetDataType(int segment, int element, int component, int subComponent) const {
  const CEDIDictElem* def = GetElementDef(*m_segments[std::size_t(segment)], element);
  if (!def || component < 0) return 0;
  // Sub-component types are looked up under 100 * component + subComponent: component 2,
  // sub-component 3 is 203.
  int type = subComponent < 0 ? def->GetDataType(component) : def->GetSubDataType(100 * component + subComponent);
  return type > 0 && type < 128 ? static_cast<char>(type) : 0;
}
