#pragma once
// Giving a parsed file its dictionaries: each group gets the dictionary of its standard and
// version from the manager, its transactions the partners' custom dictionary when the
// partner database names one, and the transactions and their segments are bound to their
// definitions. The model only holds what these hand it; a null manager binds nothing and leaves
// the "version unsupported" message.

#include <string>

#include "engine/edi_binder.h"

class CEDIDictionary;
class CEDIDictionaryManager;
class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class CEDIParseObject;
class CEDISeg;
class CEDITxn;
class CEDIValidateContext;

// Gives the object the manager's dictionary of its standard and the version; without one (or
// without a manager) the object holds none and gets code 2 naming standard and version. 1 when
// a dictionary is held.
int OpenDictionary(CEDIDictionaryManager* manager, CEDIParseObject& object, const std::string& version);

// Binds the segment to the definition of its tag in its parent's dictionary. 1 when one was
// found, and for an HL7 Z-segment (which counts as defined); else 0.
int BindSegment(CEDISeg& segment);

// Binds the transaction's definition from the dictionary it holds and every segment's, then
// places the segments with the structure check (checkRepeats 0 or 1). CEDIGrp::kDefinitionsOnly
// binds without placing (1 when every definition was found). 1 when all succeeded.
int BindTransactionDefinitions(CEDITxn& txn, int checkRepeats);
// The same after an EDIFACT or HL7 transaction has taken the manager's dictionary of its own
// version and release (a custom dictionary it holds stays).
int BindTransaction(CEDIDictionaryManager* manager, CEDITxn& txn, int checkRepeats);

// Header and trailer checks of a transaction into the sink (or none), then the structure check
// of its definition. 1 when valid; 0 for an unbound transaction.
int ValidateStructure(CEDITxn& txn, CEDIValidateContext* sink, int checkRepeats);

// The binder the model's insert operations take: binds through the manager (may be null).
class CEDIDictionaryBinder : public IEDIBinder {
 public:
  explicit CEDIDictionaryBinder(CEDIDictionaryManager* manager) : m_manager(manager) {}
  int BindTransaction(CEDITxn& txn, int bindOption) const override;
  int BindSegment(CEDISeg& segment) const override;

 private:
  CEDIDictionaryManager* m_manager;
};

// The binder for segments made or added in a transaction: a segment binds through its
// transaction's dictionary, which needs no manager.
const IEDIBinder& SegmentBinder();

// Works out the group's dictionary name, opens it and binds every transaction (bindOption as
// BindTransaction takes it, or CEDIGrp::kKeepBinding); 1 when every binding
// succeeded. With a manager holding a partner session, an X12 partner's flags and
// invalid-character settings go into the interchange's delimiter record.
int LoadGroupDictionary(CEDIDictionaryManager* manager, CEDIGrp& group, int bindOption);
// LoadGroupDictionary in steps, for a caller that binds a group's transactions a few at a time:
// OpenGroupDictionary works out and opens the group's dictionary (and applies the partner's
// settings) and hands back the dictionary its transactions take, null when there is none (then
// LoadGroupDictionary fails); BindGroupTransaction binds one transaction with it. The same steps
// in the same order bind the group as LoadGroupDictionary does.
CEDIDictionary* OpenGroupDictionary(CEDIDictionaryManager* manager, CEDIGrp& group);
int BindGroupTransaction(CEDIDictionaryManager* manager, CEDIDictionary* dictionary, CEDITxn& txn, int bindOption);
// Every group of the interchange, each asked even after one fails (a group of a version with no
// dictionary says so itself, and the groups after it are bound and checked as usual); 1 when
// all succeeded.
int LoadInterchangeDictionaries(CEDIDictionaryManager* manager, CEDIEnv& env, int bindOption);
// Every interchange of the file, each asked even after one fails; 1 when all succeeded.
int LoadFileDictionaries(CEDIDictionaryManager* manager, CEDIFile& file, int bindOption);
