/*
 * Walks the groups of an interchange and records the outcome in the validation sink.
 * ValidateInterchange hands each group except FA ones to ValidateGroup, which runs the structure
 * check on the transactions and then compares the trailer with the group. The sink carries the
 * shared state: its pointers and ordinals move along with the walk, and a group's Begin and End
 * nest inside those of the interchange. A failed group comes back from ValidateGroup as 0, which
 * ValidateInterchange does not pass on.
 */
#include "dictionary/edi_group_checks.h"

#include <cstdlib>
#include <string>

#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_control_set.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_txn.h"

namespace {

// The code the group's own errors are reported with: a version without a dictionary is a group
// version not supported (102); any other fault of its header a control number fault (106).
int GroupFindingCode(const CEDIGrp& group) {
  for (const CEDIParseMessage* m = group.Messages().GetFirst(); m; m = m->GetNext())
    if (!m->IsFlagged() && m->GetCode() == EDICode::kVersionUnsupported) return 102;
  return 106;
}

}  // namespace

int ValidateInterchange(CEDIEnv& env, CEDIValidateContext& sink, GroupControls controls) {
  sink.currentInterchange = &env;
  sink.Begin(EDIValidateKind::kInterchange);
  int ordinal = 0;
  for (CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext()) {
    // Counted before the FA skip, so the number is the group's place in the interchange: after a
    // leading FA group the next one is 2.
    sink.groupOrdinal = ++ordinal;
    if (g->GetProperty(EDIKey::kGroup) == "FA") continue;
    CEDIDictionary* dictionary = g->GetDictionary();
    if (dictionary && (dictionary->HasExtendedTables() || dictionary->GetHeader().VersionName().starts_with("5010X")))
      sink.reply999 = 1;
    ValidateGroup(*g, sink);
    if (controls == GroupControls::kDropped) g->DropValidatedControls();
  }
  sink.End(EDIValidateKind::kInterchange);
  sink.currentInterchange = nullptr;
  return 1;
}

int ValidateGroup(CEDIGrp& group, CEDIValidateContext& sink) {
  int result = 1;
  const std::string& kind = group.GetProperty(EDIKey::kGroup);
  const bool acknowledgement = kind == "FA" || kind == "CONTRL";
  if (!acknowledgement) {
    sink.currentGroup = &group;
    sink.Begin(EDIValidateKind::kGroup);
    group.ForgetValidatedControls();
    // Without a dictionary nothing can be checked against definitions: say so
    // once, and leave the transactions unchecked rather than failing them.
    const bool bound = group.GetDictionary() != nullptr;
    if (!bound) group.Messages().AddFlaggedF(EDICode::kGroupNote, "%s", EDIText::kGroupNoDictionary);
    int ordinal = 0;
    for (CEDITxn* txn = bound ? group.GetFirstTransaction() : nullptr; txn; txn = CEDIGrp::NextOf(txn)) {
      sink.transactionOrdinal = ++ordinal;
      sink.currentTransaction = txn;
      const std::string& type = txn->GetProperty(EDIKey::kTxn);
      if (type == "997" || type == "CONTRL") continue;
      if (!ValidateStructure(*txn, &sink, 0)) result = 0;
      // Inserted after the structure check, so while a transaction is being checked the set holds
      // only the numbers of those checked before it.
      group.ValidatedControls().Insert(txn->GetProperty(EDIKey::kControl));
    }
  }
  if (group.IsVisible()) {
    const std::string& count = group.GetProperty(EDIKey::kTrailerCount);
    const EDIPropertyText control = group.GetPropertyText(EDIKey::kTrailerControl);
    // Compared as numbers, so "003" matches three transactions; an empty count is not checked.
    if (!count.empty() && std::atoi(count.c_str()) != group.GetTransactionCount()) {
      sink.Report(EDIValidateKind::kGroup, EDICode::kGroupCountWrong, count);
      result = 0;
    }
    // Compared as text, unlike the count: "0001" and "1" are a mismatch.
    if (!control.empty() && control.View() != group.GetPropertyText(EDIKey::kControl).View()) {
      sink.Report(EDIValidateKind::kGroup, EDICode::kGroupControlMismatch, control);
      result = 0;
    }
    if (group.Messages().GetErrorCount() > 0) {
      sink.Report(EDIValidateKind::kGroup, GroupFindingCode(group), control);
      result = 0;
    }
  }
  if (!acknowledgement) {
    // End runs while currentGroup is still set; the pointer is cleared only afterwards.
    sink.End(EDIValidateKind::kGroup);
    sink.currentGroup = nullptr;
  }
  return result;
}
