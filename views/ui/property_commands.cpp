/*
 * Edits engine objects through modal sheets: a page structure is filled from the object, shown,
 * and written back only after OK, so Cancel skips the write. RunObjectProperties picks the sheet
 * by node kind, then brings the model up to date with what changed, and last of all tells the
 * document. The page lives on the stack of the function that fills it, so it lasts exactly as long
 * as its sheet.
 */
#include "views/ui/property_commands.h"

#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "tools/envelope_sheet.h"
#include "tools/group_sheet.h"
#include "tools/property_pages.h"
#include "tools/txn_sheet.h"
#include "tools/ui/property_sheets.h"
#include "views/tree_properties.h"

namespace tarn::ui {

namespace {

// Shows the sheet of a filled page and, after OK, writes the page back.
template <typename Sheet, typename Page, typename Write>
int RunPage(wxWindow* parent, Page& page, Write write) {
  // The sheet and the write callback both refer to the caller's page; both are done with it before
  // this returns, so neither outlives it.
  Sheet sheet(parent, page);
  if (RunSheet(sheet) != wxID_OK) return kPropertiesCancel;
  write();
  return kPropertiesOk;
}

}  // namespace

int EnvelopeProperties(wxWindow* parent, CEDIDictionaryManager* dictionaries, CEDIEnv& env, const std::string& focus,
                       bool newEnvelope) {
  CEnvGeneralPage page;
  FillEnvelopePage(page, env, focus, newEnvelope);
  return RunPage<CEnvPropertySheet>(parent, page, [&] { WriteEnvelopePage(dictionaries, page, env); });
}

int GroupProperties(wxWindow* parent, CEDIGrp& group, const std::string& focus) {
  if (group.GetStandard() == EDIStandard::TRADACOMS) return kPropertiesCancel;
  CGrpGeneralProperty page;
  FillGroupPage(page, group, focus);
  return RunPage<CGrpPropertySheet>(parent, page, [&] { WriteGroupPage(page, group); });
}

int TransactionProperties(wxWindow* parent, CEDIDictionaryManager* dictionaries, CEDITxn& txn, bool newTxn,
                          const CEDIGrp* group) {
  switch (txn.GetStandard()) {
    case EDIStandard::EDIFACT: {
      CEdifactTxnGeneralPage page;
      FillEdifactTxnPage(page, txn);
      page.dictionaries = dictionaries;
      return RunPage<CTxnGridSheet>(parent, page, [&] { WriteEdifactTxnPage(page, txn); });
    }
    case EDIStandard::HL7: {
      CHL7TxnGeneralPage page;
      FillHL7TxnPage(page, txn);
      return RunPage<CTxnGridSheet>(parent, page, [&] { WriteHL7TxnPage(page, txn); });
    }
    // Every other standard shares this page, and only here do newTxn and group have an effect; the
    // EDIFACT and HL7 pages are filled from the transaction alone.
    default: {
      CTxnGeneralProperty page;
      FillTxnGeneralPage(dictionaries, page, txn, newTxn, group);
      return RunPage<CTxnPropertySheet>(parent, page, [&] { WriteTxnGeneralPage(page, txn); });
    }
  }
}

int RunObjectProperties(wxWindow* parent, CVeltraDoc& doc, CEDIParseObject& object, const std::string& focus,
                        bool newEnvelope, CDocView* sender) {
  int result = 0;
  switch (object.GetKind()) {
    case CEDINodeKind::Interchange: {
      auto& env = static_cast<CEDIEnv&>(object);
      result = EnvelopeProperties(parent, doc.GetDictionaryManager(), env, focus, newEnvelope);
      if (result == kPropertiesOk) EnvelopeChanged(doc.GetDictionaryManager(), env);
      break;
    }
    case CEDINodeKind::Group: {
      auto& group = static_cast<CEDIGrp&>(object);
      // Read before the sheet opens, because OK writes the page into the group and GroupChanged
      // needs the version from before that write.
      const std::string oldVersion = group.GetProperty(EDIKey::kVersion);
      result = GroupProperties(parent, group, focus);
      if (result == kPropertiesOk) GroupChanged(&doc, group, oldVersion);
      break;
    }
    case CEDINodeKind::Transaction: {
      auto& txn = static_cast<CEDITxn&>(object);
      // Leaves before the shared end of the function, so the document is not told. A TRADACOMS
      // group differs: GroupProperties gives kPropertiesCancel, which still reaches
      // DocumentAfterProperties.
      if (txn.GetStandard() == EDIStandard::TRADACOMS) return 0;
      const std::string old = FormatVersionRelease(txn.GetStandard(), txn.GetProperty(EDIKey::kVersion),
                                                   txn.GetProperty(EDIKey::kRelease));
      result = TransactionProperties(parent, doc.GetDictionaryManager(), txn, false);
      if (result == kPropertiesOk) TransactionChanged(doc.GetDictionaryManager(), txn, old);
      break;
    }
    default:
      return 0;
  }
  // Comes after the kind-specific update, so the document and its views meet a model already
  // adjusted to the new values. Cancel arrives here too; the result passed along tells the two
  // apart.
  DocumentAfterProperties(doc, result, sender);
  return result;
}

}  // namespace tarn::ui
