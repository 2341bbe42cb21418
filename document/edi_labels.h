#pragma once
// The labels of the interchange tree's items, built from the objects' properties. The Errors
// pane finds tree items by these labels, so both use these functions.
#include <string>

class CEDIParseObject;

namespace tarn {

// "Mailbag: %s,%s->%s/%s, Ctrl=%s" (sender qualifier and id, receiver qualifier and id,
// control) of a mailbag's file object.
std::string FormatFileLabel(const CEDIParseObject& file);
// "%s/%s->%s/%s, Ctrl=%s"; TRADACOMS and HL7 without qualifiers; place-holders by name.
std::string FormatEnvelopeLabel(const CEDIParseObject& env);
// "%s->%s, Ctrl=%s"; TRADACOMS "Ctrl=%s"; a place-holder group (or one in a place-holder
// interchange) "(group place-holder)", for HL7 "(batch place-holder)".
std::string FormatGroupLabel(const CEDIParseObject& grp);
// "%s%s%s Ctrl=%s": set id, ":" and the title when there is one, control number.
std::string FormatTransactionLabel(const CEDIParseObject& txn, const std::string& title);

}  // namespace tarn
