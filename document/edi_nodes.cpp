/*
 * Walks the parsed model as a tree of file, interchanges, groups and transactions, and derives
 * what a view shows for a node: children, label, image and property rows. Each walk switches on
 * the node's kind and then casts to the matching class, so a kind must agree with the object's
 * real type. Segments are not handed out as children, yet the search for messages goes down to
 * them, so an error on a segment changes the image of its transaction, group, interchange and
 * file.
 */
#include "document/edi_nodes.h"

#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_titles.h"
#include "document/edi_labels.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

namespace tarn {

int NodeKind(const CEDIParseObject& node) { return static_cast<int>(node.GetKind()); }

// The pointers come in the model's order and still belong to it, so the list must not outlive the
// nodes. A transaction or a segment gives an empty list.
std::vector<CEDIParseObject*> ChildNodes(const CEDIParseObject& node) {
  std::vector<CEDIParseObject*> children;
  switch (node.GetKind()) {
    case CEDINodeKind::File:
      for (CEDIEnv* e = static_cast<const CEDIFile&>(node).GetFirstEnvelope(); e; e = e->GetNext())
        children.push_back(e);
      break;
    case CEDINodeKind::Interchange:
      for (CEDIGrp* g = static_cast<const CEDIEnv&>(node).GetFirstGroup(); g; g = g->GetNext())
        children.push_back(g);
      break;
    case CEDINodeKind::Group:
      for (CEDITxn* t = static_cast<const CEDIGrp&>(node).GetFirstTransaction(); t;
           t = CEDIGrp::NextOf(t))
        children.push_back(t);
      break;
    default: break;
  }
  return children;
}

// The title builder also fills a subtype, which is dropped here.
std::string TransactionTitle(const CEDIDictionaryManager* tables, const CEDITxn& txn) {
  std::string title;
  std::string subtype;
  BuildTransactionTitle(tables, txn, title, subtype, nullptr);
  return title;
}

// The dictionaries matter only for a transaction's title; a segment has no label and gives an
// empty string.
std::string NodeLabel(const CEDIDictionaryManager* tables, const CEDIParseObject& node) {
  switch (node.GetKind()) {
    case CEDINodeKind::File: return FormatFileLabel(node);
    case CEDINodeKind::Interchange: return FormatEnvelopeLabel(node);
    case CEDINodeKind::Group: return FormatGroupLabel(node);
    case CEDINodeKind::Transaction:
      return FormatTransactionLabel(node, TransactionTitle(tables, static_cast<const CEDITxn&>(node)));
    case CEDINodeKind::Segment: break;
  }
  return {};
}

// This form searches the node's subtree for messages on each call; a caller that already knows the
// answer passes it to the other form.
int NodeImage(const CEDIParseObject& node) { return NodeImage(node, HasMessagesBelow(node)); }

// A file shares the envelope image. The error images must lie at the same offset from each plain
// image, as one constant is added for all kinds.
int NodeImage(const CEDIParseObject& node, bool errorsBelow) {
  int image = kNodeImageEnvelope;
  if (node.GetKind() == CEDINodeKind::Group) image = kNodeImageGroup;
  else if (node.GetKind() == CEDINodeKind::Transaction) image = kNodeImageTransaction;
  return errorsBelow ? image + kNodeImageErrorOffset : image;
}

// Looks at the node's own messages first, then depth first below it, and stops at the first hit. A
// subtree with nothing to find is therefore walked to its last segment. With `flagged` false, a
// list with 0 errors and 2 flagged messages does not count; with it true, it does.
bool HasMessagesBelow(const CEDIParseObject& node, bool flagged) {
  const auto holds = [flagged](const CEDIMessageList& list) {
    return list.GetErrorCount() > 0 || (flagged && list.GetFlaggedCount() > 0);
  };
  if (holds(node.Messages())) return true;
  switch (node.GetKind()) {
    case CEDINodeKind::File:
      for (const CEDIEnv* env = static_cast<const CEDIFile&>(node).GetFirstEnvelope(); env; env = env->GetNext())
        if (HasMessagesBelow(*env, flagged)) return true;
      return false;
    case CEDINodeKind::Interchange:
      for (const CEDIGrp* grp = static_cast<const CEDIEnv&>(node).GetFirstGroup(); grp; grp = grp->GetNext())
        if (HasMessagesBelow(*grp, flagged)) return true;
      return false;
    case CEDINodeKind::Group:
      for (const CEDITxn* txn = static_cast<const CEDIGrp&>(node).GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn))
        if (HasMessagesBelow(*txn, flagged)) return true;
      return false;
    case CEDINodeKind::Transaction:
      // Segments are the lowest level, so their lists are tested directly without another
      // recursive call.
      for (const CEDISeg* seg = static_cast<const CEDITxn&>(node).GetFirstSegment(); seg; seg = seg->GetNext())
        if (holds(seg->Messages())) return true;
      return false;
    case CEDINodeKind::Segment: return false;
  }
  return false;
}

std::string SegmentKey(const CEDISeg& segment) {
  // The table key (the segment's row path, "H.SG11.LOC") tells repeated segments apart; a
  // segment without a bound row is named by its tag.
  const std::string& key = segment.GetTableKey();
  return key.empty() ? segment.GetTag() : key;
}

// Counts from 0 and compares addresses, not contents: the third segment gives 2, and an equal copy
// or a segment of another transaction gives -1.
int SegmentIndex(const CEDITxn& txn, const CEDISeg& segment) {
  int index = 0;
  for (const CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext(), ++index)
    if (s == &segment) return index;
  return -1;
}

namespace {

const char* KindName(CEDINodeKind kind) {
  switch (kind) {
    case CEDINodeKind::File: return "File";
    case CEDINodeKind::Interchange: return "Interchange";
    case CEDINodeKind::Group: return "Group";
    case CEDINodeKind::Transaction: return "Transaction";
    case CEDINodeKind::Segment: return "Segment";
  }
  return "Object";
}

// The keys a view lists, in the order users read an envelope.
constexpr const char* kShownKeys[] = {
    EDIKey::kTxn,         EDIKey::kControl,      EDIKey::kSenderQual,  EDIKey::kSenderId,
    EDIKey::kReceiverQual, EDIKey::kReceiverId,  EDIKey::kSender,      EDIKey::kReceiver,
    EDIKey::kGroup,       EDIKey::kDate,         EDIKey::kTime,        EDIKey::kVersion,
    EDIKey::kRelease,     EDIKey::kStandard,     EDIKey::kTest,        EDIKey::kAck,
    EDIKey::kEnvelope,    EDIKey::kAuthQual,     EDIKey::kAuthId,      EDIKey::kSecurityQual,
    EDIKey::kSecurityId,  EDIKey::kIcRef,        EDIKey::kAppRef,      EDIKey::kPriority,
    EDIKey::kName,        EDIKey::kVisible,      EDIKey::kTrailerCount, EDIKey::kTrailerControl,
    EDIKey::kMessageCount,
};

}  // namespace

// Rows come in a fixed order: kind and label, the properties that hold a value, then the counts.
// An empty property gets no row, so the number of rows varies from node to node.
std::vector<std::pair<std::string, std::string>> DescribeNode(const CEDIDictionaryManager* tables, const CEDIParseObject& node) {
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back("kind", KindName(node.GetKind()));
  rows.emplace_back("label", NodeLabel(tables, node));
  for (const char* key : kShownKeys) {
    const std::string& value = node.GetProperty(key);
    if (!value.empty()) rows.emplace_back(key, value);
  }
  rows.emplace_back("errors", std::to_string(node.GetErrorCount()));
  rows.emplace_back("flagged", std::to_string(node.GetFlaggedCount()));
  // ChildNodes gives nothing for a transaction, so its segment count is shown instead of a
  // "children" row of 0. A segment gets neither row.
  if (node.GetKind() == CEDINodeKind::Transaction)
    rows.emplace_back("segments",
                      std::to_string(static_cast<const CEDITxn&>(node).GetSegmentCount()));
  else if (node.GetKind() != CEDINodeKind::Segment)
    rows.emplace_back("children", std::to_string(ChildNodes(node).size()));
  return rows;
}

}  // namespace tarn
