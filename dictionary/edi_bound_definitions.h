#pragma once
// What a bound segment or transaction reads of its definitions: the model keeps a definition as
// its base (CEDIDefinition, engine/edi_definition.h); these read it as the dictionary's.

#include <memory>
#include <string>
#include <typeinfo>

#include "dictionary/edi_dictionary.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

// The definition as the dictionary's item of that class; null for none and for a definition of
// another class (the item classes are final, so the class compared is the whole check).
template <class Item>
Item* DefinitionAs(CEDIDefinition* definition) {
  return definition && typeid(*definition) == typeid(Item) ? static_cast<Item*>(definition) : nullptr;
}

// The dictionary's definition the segment / transaction is bound to; null when unbound, and
// when what it is bound to is not a definition of its kind.
inline CEDIDictSeg* DefinitionOf(const CEDISeg& segment) { return DefinitionAs<CEDIDictSeg>(segment.GetDefinition()); }
inline CEDIDictTxn* DefinitionOf(const CEDITxn& txn) { return DefinitionAs<CEDIDictTxn>(txn.GetDefinition()); }

// Installs on a bound segment's definition the context usage of the row the segment stands on,
// as the structure walk installs it before checking the segment: the element definitions (their code
// lists) read afterwards are that usage's, not those of the usage installed last for another
// segment of the tag. Answers what the definition held before, for PutBack; null when nothing
// was installed (no definition, no row, no context records for the transaction).
std::unique_ptr<CEDIDictSeg::Held> InstallOwnUsage(CEDISeg& segment);
// The element definition at a position of the segment; null when unbound or out of range.
CEDIDictElem* GetElementDef(const CEDISeg& segment, int element);
// kind 1 data-type letter, 2 minimum length, 3 maximum length, 4 data-type suffix letter; of the
// component for a negative sub-component, else of the sub-component; -1 when unbound, out of
// range or for another kind.
int GetElementDefValue(const CEDISeg& segment, int kind, int element, int component, int subComponent);
// The checked value; for an identifier ('I') sub-component of the definition, the description
// of its code instead. `out` is left alone when the segment is unbound and emptied for an element
// outside the definition.
void GetFormattedValue(const CEDISeg& segment, std::string& out, int element, int component, int subComponent,
                       int repeat);
// The segment's title where it stands: the bound row's own title when the owning transaction's
// definition gives one (NM1 of loop 1000B reads "Receiver Name"), else the definition's title;
// null when the segment is unbound.
const char* GetBoundTitle(const CEDISeg& segment);
// Fields of record `index` of the segment's dictionary's segment context table: first context
// key, grouping key, other context key, transaction id, second grouping key. 0 for a negative
// index (or no such record), else 1.
int GetElementDefFields(const CEDISeg& segment, int index, std::string& firstKey, std::string& groupKey,
                        std::string& otherKey, std::string& txnId, std::string& groupKey2);
