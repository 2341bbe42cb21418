#pragma once
// The object model as the document views walk it: a file's interchanges, an interchange's
// groups, a group's transactions, each shown by one tree item with a label and an image.
// The Errors pane finds tree items by these labels, so both take them from here.
#include <string>
#include <vector>

class CEDIDictionaryManager;
class CEDIParseObject;
class CEDISeg;
class CEDITxn;

namespace tarn {

// Images of the interchange tree: the kind picture, plus 3 when the object has errors.
enum NodeImage : int {
  kNodeImageEnvelope = 0,  // also the mailbag item
  kNodeImageGroup = 1,
  kNodeImageTransaction = 2,
  kNodeImageErrorOffset = 3,
};

// The children a tree item shows: the interchanges of a file, the groups of an interchange,
// the transactions of a group; none below a transaction.
std::vector<CEDIParseObject*> ChildNodes(const CEDIParseObject& node);
// The label of the object's tree item (file, interchange, group or transaction); a
// transaction's title comes from the title tables of `tables` (null: none, see
// TransactionTitle).
std::string NodeLabel(const CEDIDictionaryManager* tables, const CEDIParseObject& node);
// The image of the object's tree item by its kind and whether it or anything below has errors.
int NodeImage(const CEDIParseObject& node);
// The same where whether it or anything below has errors is known (`errorsBelow`).
int NodeImage(const CEDIParseObject& node, bool errorsBelow);
// Whether the object or anything below it holds an error (with `flagged`: an error or a flagged
// message). Stops at the first one found, where the counts walk every segment below.
bool HasMessagesBelow(const CEDIParseObject& node, bool flagged = false);
// The kind letter ('F', 'E', 'G', 'T', 'S') of an object.
int NodeKind(const CEDIParseObject& node);

// The descriptive title of a transaction (its document reference: where the reference tables
// of the data folder point, held by `tables`; BGM02 for EDIFACT without them); empty when there
// is none.
std::string TransactionTitle(const CEDIDictionaryManager* tables, const CEDITxn& txn);
// The key that names a segment in messages and reports.
std::string SegmentKey(const CEDISeg& segment);
// The index of a segment in its transaction, from 0; -1 when it is not in the list.
int SegmentIndex(const CEDITxn& txn, const CEDISeg& segment);

// The (key, value) rows that describe an object: its kind, every property it holds a value
// for among the engine's keys, its error and flagged counts and how many children it has (its
// label as NodeLabel makes it with `tables`).
std::vector<std::pair<std::string, std::string>> DescribeNode(const CEDIDictionaryManager* tables,
                                                              const CEDIParseObject& node);

}  // namespace tarn
