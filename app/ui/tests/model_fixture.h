/*
 * Builds an EDI model in memory from the top down, with no text to parse: a file, its envelopes,
 * their groups and their transactions. Each Add helper creates one object, hands its ownership to
 * the parent and returns a plain pointer, which serves as the parent for the next level. So a
 * parent has to exist before its children are added.
 */
#pragma once
// Small object models for the window tests, built with the engine's own constructors.
#include <memory>
#include <string>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace tarn::ui::test {

inline CEDIEnv* AddEnv(CEDIFile& file, int standard, const std::string& senderQual,
                       const std::string& sender, const std::string& receiverQual,
                       const std::string& receiver, const std::string& control) {
  auto env = std::make_unique<CEDIEnv>();
  env->SetStandard(standard);
  env->SetProperty(EDIKey::kSenderQual, senderQual);
  env->SetProperty(EDIKey::kSenderId, sender);
  env->SetProperty(EDIKey::kReceiverQual, receiverQual);
  env->SetProperty(EDIKey::kReceiverId, receiver);
  env->SetProperty(EDIKey::kControl, control);
  // Taken before the move, because env is null once its ownership has been passed on.
  CEDIEnv* raw = env.get();
  file.AddEnvelope(std::move(env));
  return raw;
}

inline CEDIGrp* AddGrp(CEDIEnv& env, const std::string& sender, const std::string& receiver,
                       const std::string& control) {
  auto grp = std::make_unique<CEDIGrp>(nullptr, nullptr);
  // Read from the envelope at this moment, so the envelope needs its standard before a group is
  // added.
  grp->SetStandard(env.GetStandard());
  grp->SetProperty(EDIKey::kSender, sender);
  grp->SetProperty(EDIKey::kReceiver, receiver);
  grp->SetProperty(EDIKey::kControl, control);
  CEDIGrp* raw = grp.get();
  env.AddGroup(std::move(grp));
  return raw;
}

inline CEDITxn* AddTxn(CEDIGrp& grp, const std::string& type, const std::string& control) {
  auto txn = std::make_unique<CEDITxn>(type, nullptr, nullptr);
  CEDITxn* raw = txn.get();
  grp.AddTransaction(std::move(txn), 0);
  // Set through raw, since txn is empty after the move; the control number is therefore not yet
  // there while AddTransaction runs.
  raw->SetProperty(EDIKey::kControl, control);
  return raw;
}

// One X12 interchange ZZ/A->01/B, Ctrl=000000001 with group A->B, Ctrl=1 holding the
// transactions 850 Ctrl=0001 and 810 Ctrl=0002, and a second interchange ZZ/C->01/D,
// Ctrl=000000002 with group C->D, Ctrl=7 and transaction 997 Ctrl=0003.
inline std::unique_ptr<CEDIFile> MakeTwoInterchanges() {
  auto file = std::make_unique<CEDIFile>();
  CEDIEnv* env = AddEnv(*file, EDIStandard::X12, "ZZ", "A", "01", "B", "000000001");
  CEDIGrp* grp = AddGrp(*env, "A", "B", "1");
  AddTxn(*grp, "850", "0001");
  AddTxn(*grp, "810", "0002");
  CEDIEnv* env2 = AddEnv(*file, EDIStandard::X12, "ZZ", "C", "01", "D", "000000002");
  // The inner call runs first, and its group becomes the parent of the 997.
  AddTxn(*AddGrp(*env2, "C", "D", "7"), "997", "0003");
  return file;
}

}  // namespace tarn::ui::test
