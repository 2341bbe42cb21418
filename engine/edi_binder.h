#pragma once
// How the model has what it adds bound to a dictionary's definitions. The model reads no
// dictionary itself: the operations that bind what they add (a group adding or linking a
// transaction, a transaction creating a segment at a row) take a binder from their caller, and
// the dictionary layer makes one for a manager (CEDIDictionaryBinder,
// dictionary/edi_dictionary_binding.h). A null binder leaves what was added unbound.

class CEDISeg;
class CEDITxn;

class IEDIBinder {
 public:
  virtual ~IEDIBinder() = default;
  // Binds dictionary, definition and segments of the transaction and places its segments
  // (bindOption 0 or 1: whether element repeats count; CEDIGrp::kDefinitionsOnly: without
  // placing); 1 when all succeeded.
  virtual int BindTransaction(CEDITxn& txn, int bindOption) const = 0;
  // Binds the segment to the definition of its tag in its parent's dictionary; 1 when one was
  // found (an HL7 Z-segment counts as defined).
  virtual int BindSegment(CEDISeg& segment) const = 0;
};
