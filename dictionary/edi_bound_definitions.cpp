// Reads of a bound segment's definitions.
#include "dictionary/edi_bound_definitions.h"

#include <algorithm>

#include "engine/edi_parse_object.h"

// Answers questions about a bound segment by going from the segment to its dictionary definition
// and on to the element definition at a position. The attribute and value reads build on that
// element lookup, so an unbound segment or a position outside the definition ends there as null.
// The title and context reads go from the definition to the owning transaction or the dictionary
// instead. Nothing is cached here.
CEDIDictElem* GetElementDef(const CEDISeg& segment, int element) {
  CEDIDictSeg* definition = DefinitionOf(segment);
  return definition ? definition->GetElementDef(element) : nullptr;
}

int GetElementDefValue(const CEDISeg& segment, int kind, int element, int component, int subComponent) {
  CEDIDictElem* def = GetElementDef(segment, element);
  if (!def) return -1;
  const bool ofComponent = subComponent < 0;
  // One number addresses a sub-component: component 2, sub-component 3 gives 203. With a negative
  // sub-component the number has no meaning, and ofComponent keeps it from being used.
  const int f = 100 * component + subComponent;
  switch (kind) {
    case 1: return ofComponent ? def->GetDataType(component) : def->GetSubDataType(f);
    case 2: return ofComponent ? def->GetMinLength(component) : def->GetSubMinLength(f);
    case 3: return ofComponent ? def->GetMaxLength(component) : def->GetSubMaxLength(f);
    case 4: return ofComponent ? def->GetDataTypeSuffix(component) : def->GetSubDataTypeSuffix(f);
    default: return -1;
  }
}

void GetFormattedValue(const CEDISeg& segment, std::string& out, int element, int component, int subComponent,
                       int repeat) {
  if (!segment.GetDefinition()) return;
  CEDIDictElem* def = GetElementDef(segment, element);
  if (!def) {
    out.clear();
    return;
  }
  std::string_view value = segment.GetSubComponentChecked(element, component, subComponent, repeat);
  // A negative sub-component is read as the first one; without the clamp, component 2 with -1
  // would give 199, which names component 1.
  const int f = 100 * component + std::max(subComponent, 0);
  if (def->GetSubDataType(f) == 'I') {
    out.clear();
    def->GetSubCodeDescription(value, out, component, std::max(subComponent, 0));
  } else {
    out.assign(value);
  }
}

const char* GetBoundTitle(const CEDISeg& segment) {
  CEDIDictSeg* definition = DefinitionOf(segment);
  if (!definition) return nullptr;
  CEDIParseObject* parent = segment.GetParent();
  if (parent && parent->GetKind() == CEDINodeKind::Transaction) {
    CEDIDictTxn* txn = DefinitionOf(*static_cast<CEDITxn*>(parent));
    // The empty string covers a transaction without a definition, so the test below can read a
    // character and fall through to the segment's own title.
    const char* title = txn ? txn->GetRowTitle(segment.GetRowIndex()) : "";
    if (*title) return title;
  }
  return definition->GetTitle();
}

int GetElementDefFields(const CEDISeg& segment, int index, std::string& firstKey, std::string& groupKey,
                        std::string& otherKey, std::string& txnId, std::string& groupKey2) {
  if (index < 0) return 0;
  CEDIDictSeg* definition = DefinitionOf(segment);
  CEDIDictionary* dictionary = definition ? definition->GetDictionary() : nullptr;
  CEDIDictSegContext context;
  // On failure the five strings keep what the caller had in them.
  if (!dictionary || !dictionary->GetSegmentContextRecord(index, context)) return 0;
  firstKey = context.firstKey;
  groupKey = context.groupKey;
  otherKey = context.otherKey;
  txnId = context.txnId;
  groupKey2 = context.groupKey2;
  return 1;
}
