#pragma once
// The property sheets of the interchange tree's objects: each fills its sheet from the object,
// shows it and writes it back after OK (views/tree_properties holds the work without windows).
#include <string>

class wxWindow;
class CEDIEnv;
class CEDIGrp;
class CEDIParseObject;
class CEDIDictionaryManager;
class CEDITxn;

namespace tarn {
class CVeltraDoc;
class CDocView;
}  // namespace tarn

namespace tarn::ui {

// Each gives kPropertiesOk (1) or kPropertiesCancel (2).
// `dictionaries` binds the interchange again after OK (the document's manager; null: none).
int EnvelopeProperties(wxWindow* parent, CEDIDictionaryManager* dictionaries, CEDIEnv& env,
                       const std::string& focus, bool newEnvelope);
// A TRADACOMS group has no sheet: 2 at once.
int GroupProperties(wxWindow* parent, CEDIGrp& group, const std::string& focus);
// A new transaction names the group it goes into.
// `dictionaries` lists a version's transactions (the document's manager; null: none).
int TransactionProperties(wxWindow* parent, CEDIDictionaryManager* dictionaries, CEDITxn& txn, bool newTxn,
                          const CEDIGrp* group = nullptr);

// Properties of one tree object: its sheet, then the model brought up to date (messages,
// dictionaries) and the document told (refresh needed; after OK the byte copy rebuilt, the
// document modified and every view but `sender` rebuilt). 0 when the object has no sheet
// (the mailbag item, a TRADACOMS transaction), else the sheet's result.
int RunObjectProperties(wxWindow* parent, CVeltraDoc& doc, CEDIParseObject& object, const std::string& focus,
                        bool newEnvelope, CDocView* sender);

}  // namespace tarn::ui
