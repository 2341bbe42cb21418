/*
 * Joins property values of a parse object into one line of text, with a fixed text instead for
 * hidden envelopes and groups. The envelope and group labels test for hidden objects first, then
 * let the standard choose the layout.
 */
#include "document/edi_labels.h"

#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"

namespace tarn {

namespace {

// Only the exact text "false" hides an object; other values leave it visible.
bool IsPlaceHolder(const CEDIParseObject& o) { return o.GetProperty("visible") == "false"; }

const std::string& P(const CEDIParseObject& o, const char* key) { return o.GetProperty(key); }

}  // namespace

// The sender pair is joined by a comma, the receiver pair by a slash: "Mailbag: 01,ACME->ZZ/BUYER,
// Ctrl=7".
std::string FormatFileLabel(const CEDIParseObject& file) {
  return "Mailbag: " + P(file, "sender-qual") + "," + P(file, "sender-id") + "->" +
         P(file, "receiver-qual") + "/" + P(file, "receiver-id") + ", Ctrl=" +
         P(file, "control");
}

std::string FormatEnvelopeLabel(const CEDIParseObject& env) {
  const int standard = env.GetStandard();
  if (IsPlaceHolder(env))
    return standard == EDIStandard::HL7 ? "(file place-holder)" : "(envelope place-holder)";
  if (standard == EDIStandard::TRADACOMS || standard == EDIStandard::HL7)
    return P(env, "sender-id") + "->" + P(env, "receiver-id") + ", Ctrl=" + P(env, "control");
  return P(env, "sender-qual") + "/" + P(env, "sender-id") + "->" + P(env, "receiver-qual") +
         "/" + P(env, "receiver-id") + ", Ctrl=" + P(env, "control");
}

std::string FormatGroupLabel(const CEDIParseObject& grp) {
  const int standard = grp.GetStandard();
  const CEDIParseObject* env = grp.GetParent();
  // A visible group under a hidden envelope is labelled as a place-holder too; a group without a
  // parent is judged alone.
  if (IsPlaceHolder(grp) || (env && IsPlaceHolder(*env)))
    return standard == EDIStandard::HL7 ? "(batch place-holder)" : "(group place-holder)";
  if (standard == EDIStandard::TRADACOMS) return "Ctrl=" + P(grp, "control");
  return P(grp, "sender") + "->" + P(grp, "receiver") + ", Ctrl=" + P(grp, "control");
}

std::string FormatTransactionLabel(const CEDIParseObject& txn, const std::string& title) {
  std::string label = P(txn, "txn");
  if (!title.empty()) label += ":" + title;
  return label + " Ctrl=" + P(txn, "control");
}

}  // namespace tarn
