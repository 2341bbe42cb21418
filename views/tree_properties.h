#pragma once
// The tree's Properties command without its windows: filling the envelope, group and
// transaction pages from the engine objects, writing them back after OK, and bringing the
// model and the document up to date afterwards. The window (views/ui/edi_tree_view) shows
// the sheets between the two.
#include <string>

class CEDIDictionaryManager;
class CEDIEnv;
class CEDIGrp;
class CEDIParseObject;
class CEDITxn;

namespace tarn {

class CVeltraDoc;
class CDocView;
class CEnvGeneralPage;
class CGrpGeneralProperty;
class CTxnGeneralProperty;
class CEdifactTxnGeneralPage;
class CHL7TxnGeneralPage;

// What a sheet ended with.
enum PropertiesResult : int { kPropertiesOk = 1, kPropertiesCancel = 2 };

void FillEnvelopePage(CEnvGeneralPage& page, CEDIEnv& env, const std::string& focus, bool newEnvelope);
// Writes the page back and binds the interchange's dictionaries again with `dictionaries`
// (the document's manager, not owned; null binds nothing), as the After-OK calls below do.
void WriteEnvelopePage(CEDIDictionaryManager* dictionaries, const CEnvGeneralPage& page, CEDIEnv& env);

void FillGroupPage(CGrpGeneralProperty& page, CEDIGrp& group, const std::string& focus);
void WriteGroupPage(const CGrpGeneralProperty& page, CEDIGrp& group);

void FillEdifactTxnPage(CEdifactTxnGeneralPage& page, CEDITxn& txn);
void WriteEdifactTxnPage(const CEdifactTxnGeneralPage& page, CEDITxn& txn);
void FillHL7TxnPage(CHL7TxnGeneralPage& page, CEDITxn& txn);
void WriteHL7TxnPage(const CHL7TxnGeneralPage& page, CEDITxn& txn);
// The group is the one a new transaction goes into (a transaction in a group needs none).
void FillTxnGeneralPage(CEDIDictionaryManager* dictionaries, CTxnGeneralProperty& page, CEDITxn& txn, bool newTxn,
                        const CEDIGrp* group = nullptr);
void WriteTxnGeneralPage(const CTxnGeneralProperty& page, CEDITxn& txn);

// After OK: messages cleared and dictionaries bound again. A changed group or transaction
// version also unbinds its segments from their table rows, so that they are looked up again.
void EnvelopeChanged(CEDIDictionaryManager* dictionaries, CEDIEnv& env);
void GroupChanged(CVeltraDoc* doc, CEDIGrp& group, const std::string& oldVersion);
void TransactionChanged(CEDIDictionaryManager* dictionaries, CEDITxn& txn, const std::string& oldVersionRelease);
// The document after a sheet: refresh needed always; after OK the byte copy is rebuilt, the
// document marked modified and every view but the sender (the tree, which relabels its item)
// rebuilt.
void DocumentAfterProperties(CVeltraDoc& doc, int result, CDocView* sender = nullptr);

// Whether Properties (and Edit Sender, Edit Receiver) may run on the object: not without one,
// not for TRADACOMS groups and transactions nor the mailbag item, HL7 by visibility, others
// unless the text view is in free-form editing.
bool PropertiesEnabled(const CEDIParseObject* object, bool freeForm);

}  // namespace tarn
