#pragma once
// The work behind the interchange tree's structure and clipboard commands, without a window:
// removing objects from the model, copying them into stored copies and their EDI text,
// pasting stored copies into a file, an interchange or a group (with the messages the user
// is told), and moving or copying objects inside one document.
#include <memory>
#include <string>
#include <vector>

#include "tools/stored_objects.h"

class CEDIDictionaryManager;
class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class CEDIParseObject;
class CEDITxn;

namespace tarn {

// `dictionaries` is the document's manager (not owned), which binds what the commands add or
// change; null binds nothing.

// Unlinks the object from its parent and deletes it; the dictionaries of what held it are
// bound again. False for an object that is not an interchange, group or transaction, or
// that its parent does not hold.
bool RemoveObject(CEDIDictionaryManager* dictionaries, CEDIParseObject& object);

// The EDI text of an interchange, group or transaction, as the writer of its level writes it.
std::string ObjectText(CEDIParseObject& object);

// Stored copies of the objects of the first object's kind (objects of other kinds are left
// out) and their EDI text one after the other. Kind 0 when nothing was copied.
struct CopiedObjects {
  StoredObjects stored;
  std::string text;
};
CopiedObjects CopyObjects(const std::vector<CEDIParseObject*>& objects);

// What a paste made and the message for the user (empty when there is nothing to say).
struct PasteOutcome {
  std::vector<CEDIParseObject*> rebuilt;
  int refused = 0;
  std::string message;
};
// Rebuilds stored copies: interchanges at the end of the file, groups into the interchange
// `target`, transactions into the group `target` (with the standard check). A group or
// transaction paste without a target of the right kind rebuilds nothing and says which
// container to select. The rebuilt transactions are bound and checked as the document's open
// did (`place`: see BindAsOpened).
PasteOutcome PasteObjects(CEDIDictionaryManager* dictionaries, const StoredObjects& objects, CEDIFile& file,
                          CEDIParseObject* target, bool place = true);

// Places a copy of `source` (whose properties, control numbers included, travel unchanged)
// before `target` when both are of one kind, or at the end inside `target` (a group into an
// interchange, a transaction into a group); without a target at the end of the file's last
// container. A move deletes the source afterwards. False when the pair does not fit. The copy's
// transactions are bound and checked as the document's open did (`place`: see BindAsOpened);
// `placed` (may be null) gets the copy.
bool MoveOrCopyObject(CEDIDictionaryManager* dictionaries, CEDIFile& file, bool move, CEDIParseObject& source, CEDIParseObject* target,
                      bool place = true, CEDIParseObject** placed = nullptr);

// Binds every transaction of an interchange, group or transaction that was copied or pasted
// into a document and checks it again, as opening the document did: `place` is whether the
// open placed segments on their rows (then element repeats are counted, so a copy carries the
// same "Repeat count exceeded" findings as its original); HL7 is always placed.
void BindAsOpened(CEDIDictionaryManager* dictionaries, CEDIParseObject& object, bool place);

// Copies every key and value of the source's property map into the target's.
void CopyObjectProperties(const CEDIParseObject& source, CEDIParseObject& target);

// ---- Insert Envelope, Insert Group, Insert Transaction ----
// Each new object is proposed (made with the values its property sheet shows), the sheet runs
// (the window's part), and on OK the object is finished and linked in; on Cancel the caller
// deletes it.

// The standard of a new interchange: that of the file's first interchange, else "EDI"
// "DefaultStandard" (1).
int NewEnvelopeStandard(const CEDIFile* file);
// A new interchange of that standard. X12: the version is "EDI" "DefaultVersion" without its
// last character ("00401" when that is empty). X12, EDIFACT and HL7 take the delimiters of the
// settings of section "EDI" (X12Segment, UNRepeat, HL7Release, ...); the other standards keep
// their own.
std::unique_ptr<CEDIEnv> ProposeEnvelope(const CEDIFile* file);
// After the sheet: the receiver's next interchange control number (when the store has one),
// and an X12 version of 00501 or later repeats with '^' (ISA11 and the delimiter record).
void CompleteNewEnvelope(CEDIEnv& env);
// Appends the interchange as the file's last.
CEDIEnv* AppendNewEnvelope(CEDIFile& file, std::unique_ptr<CEDIEnv> env);

// A new group for the interchange (not linked in yet): its standard, the version (X12: the
// interchange's followed by "0", or "EDI" "DefaultVersion" when that begins with the
// interchange's and the default standard is X12; other standards: "EDI" "DefaultVersion"
// when the default standard is theirs; unset, the default release of the standard) and the
// receiver's next group control number.
std::unique_ptr<CEDIGrp> ProposeGroup(CEDIEnv& env);
// Appends the group to the interchange and binds its dictionary.
CEDIGrp* AppendNewGroup(CEDIDictionaryManager* dictionaries, CEDIEnv& env, std::unique_ptr<CEDIGrp> group);

// A new transaction "NONAME" for the group (not linked in yet): the next transaction control
// number of the interchange's receiver, the group's standard, version (X12: its first six
// characters) and release, and the dictionary of that version when `dictionaries` has one.
std::unique_ptr<CEDITxn> ProposeTransaction(CEDIDictionaryManager* dictionaries, CEDIGrp& group);
// Appends the transaction to the group, binds its definition and adds the definition's
// mandatory start rows (X12: ST with the set identifier, control number and reference, SE
// with the count and the control number).
CEDITxn* AppendNewTransaction(CEDIDictionaryManager* dictionaries, CEDIGrp& group, std::unique_ptr<CEDITxn> txn);

}  // namespace tarn
