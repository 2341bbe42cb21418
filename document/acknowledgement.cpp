#include "document/acknowledgement.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_fa.h"
#include "document/doc_util.h"
#include "engine/edi_database.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

// The standard's name as the user knows it.
std::string StandardName(int standard) {
  switch (standard) {
    case EDIStandard::X12: return "X12";
    case EDIStandard::EDIFACT: return "EDIFACT";
    case EDIStandard::HL7: return "HL7";
    case EDIStandard::GEIS: return "GEIS";
    case EDIStandard::TRADACOMS: return "TRADACOMS";
    default: return "these";
  }
}

// The message types of an interchange, each once, in file order ("ORU^R01, MDM^T02").
std::string MessageTypes(const CEDIEnv& env) {
  std::vector<std::string> types;
  for (const CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext())
    for (const CEDITxn* txn = g->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
      const std::string& type = txn->GetProperty(EDIKey::kTxn);
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
  std::string list;
  for (const std::string& type : types) list += (list.empty() ? "" : ", ") + type;
  return list;
}

// Why the control-number store gave no number: its file and what is wrong with it.
std::string ControlStoreProblem(const CEDIDatabase* store) {
  const std::string problem = store ? store->GetProblem() : std::string();
  const std::string path = store ? store->GetStorePath() : CEDIDatabase().GetStorePath();
  return FormatDocText(app_text::kControlsNotDrawn, path.c_str(), problem.empty() ? "" : (": " + problem).c_str());
}


// The answered interchange taken from its file and deleted: its segment pool's memory goes back
// before the reply is written and read back.
void LetGo(CEDIEnv& interchange) {
  if (auto* file = dynamic_cast<CEDIFile*>(interchange.GetParent())) file->RemoveEnvelope(&interchange);
}

Acknowledgement Refused(std::string problem) {
  Acknowledgement none;
  none.problem = std::move(problem);
  return none;
}

}  // namespace

Acknowledgement BuildAcknowledgement(CEDIDictionaryManager* dictionaries, CEDIEnv& interchange, AckInput input) {
  CEDIValidateFA builder(dictionaries);
  ValidateInterchange(interchange, builder, input == AckInput::kDone ? GroupControls::kDropped : GroupControls::kKept);
  CEDIFile* reply = builder.GetReplyFile();
  CEDIEnv* first = reply ? reply->GetFirstEnvelope() : nullptr;
  if (!first) return Refused(FormatDocText(app_text::kNoAckForStandard, StandardName(interchange.GetStandard()).c_str()));
  // A reply whose control numbers could not be stored would go out with blank numbers.
  if (builder.ControlStoreFailed()) return Refused(ControlStoreProblem(builder.GetDatabase()));
  // An HL7 reply is its acknowledgement messages alone: when no message has one (types
  // without an acknowledgement), there is nothing to write.
  bool answered = first->GetStandard() != EDIStandard::HL7;
  for (const CEDIGrp* g = first->GetFirstGroup(); g && !answered; g = g->GetNext())
    answered = g->GetFirstTransaction() != nullptr;
  if (!answered) return Refused(FormatDocText(app_text::kNoAckForMessages, MessageTypes(interchange).c_str()));
  Acknowledgement ack;
  if (first->GetStandard() == EDIStandard::HL7 && !first->GetProperty("name").empty())
    ack.name = std::filesystem::path(first->GetProperty("name")).filename().string();
  first->SetProperty(EDIKey::kAck, "0");
  if (input == AckInput::kDone) LetGo(interchange);
  // A reply its own reader would take otherwise (delimiters that collide with its values) is
  // not written. Only the bytes are wanted: the reply's model goes once they are written.
  if (!reply->WriteReadingBackTheSame(ack.bytes, true)) return Refused(app_text::kAckNotReadBack);
  return ack;
}

}  // namespace tarn
