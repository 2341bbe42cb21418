#pragma once
// Giving a parsed file its dictionaries: each group gets the dictionary of its standard and
// version from the manager, its transactions the partners' custom dictionary when the
// partner database names one, and the transactions are bound. The model only holds what these
// hand it; a null manager binds nothing and leaves the "version unsupported" message.

class CEDIDictionaryManager;
class CEDIEnv;
class CEDIFile;
class CEDIGrp;

// Works out the group's dictionary name, opens it and binds every transaction (bindOption as
// CEDITxn::BindDefinition takes it, or CEDIGrp::kKeepBinding); 1 when every binding
// succeeded. With a manager holding a partner session, an X12 partner's flags and
// invalid-character settings go into the interchange's delimiter record.
int LoadGroupDictionary(CEDIDictionaryManager* manager, CEDIGrp& group, int bindOption);
// Every group of the interchange; 0 at the first group that fails, 1 when all succeeded.
int LoadInterchangeDictionaries(CEDIDictionaryManager* manager, CEDIEnv& env, int bindOption);
// Every interchange of the file, each asked even after one fails; 1 when all succeeded.
int LoadFileDictionaries(CEDIDictionaryManager* manager, CEDIFile& file, int bindOption);
