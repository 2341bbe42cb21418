#pragma once
// The work behind the interchange tree's structure and clipboard commands, without a window:
// removing objects from the model, copying them into stored copies and their EDI text,
// pasting stored copies into a file, an interchange or a group (with the messages the user
// is told), and moving or copying objects inside one document.
#include <string>
#include <vector>

#include "tools/stored_objects.h"

class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class CEDIParseObject;
class CEDITxn;

namespace tarn {

// Unlinks the object from its parent and deletes it; the dictionaries of what held it are
// bound again. False for an object that is not an interchange, group or transaction, or
// that its parent does not hold.
bool RemoveObject(CEDIParseObject& object);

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
// container to select.
PasteOutcome PasteObjects(const StoredObjects& objects, CEDIFile& file, CEDIParseObject* target);

// Places a copy of `source` (whose properties, control numbers included, travel unchanged)
// before `target` when both are of one kind, or at the end inside `target` (a group into an
// interchange, a transaction into a group); without a target at the end of the file's last
// container. A move deletes the source afterwards. False when the pair does not fit.
bool MoveOrCopyObject(CEDIFile& file, bool move, CEDIParseObject& source, CEDIParseObject* target);

// Copies every key and value of the source's property map into the target's.
void CopyObjectProperties(const CEDIParseObject& source, CEDIParseObject& target);

}  // namespace tarn
