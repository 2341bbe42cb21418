#pragma once
// The model's child lists (a file's interchanges, an interchange's groups, a
// group's transactions) are singly linked through each node's next link, kept
// as first and last links and a count.
//
// EDIOwnedList<Node, Link> holds the two ends and owns every node of its list:
// a node comes in as a unique_ptr and leaves as one (or dies with the list);
// the pointers it hands out only read a node or name a place. Link is how the
// ends are kept: a plain pointer, or an EDINearLink where the owner is carved
// from the model's regions (its size is then that of the two links it
// replaces). The count lives with the owner (a field the model object's base
// keeps for it) and is handed in, so that the list adds no bytes. Node has
// GetNext() and SetNext(Node*).

#include <cstdint>
#include <memory>

#include "engine/edi_near_link.h"

namespace EDIListLinks {
template <class Node>
Node* Get(Node* const& link) {
  return link;
}
template <class Node>
void Set(Node*& link, Node* target) {
  link = target;
}
template <class Node>
Node* Get(const EDINearLink<Node>& link) {
  return link.Get();
}
template <class Node>
void Set(EDINearLink<Node>& link, Node* target) {
  link.Set(target);
}
}  // namespace EDIListLinks

template <class Node, class Link = Node*>
class EDIOwnedList {
 public:
  EDIOwnedList() = default;
  EDIOwnedList(const EDIOwnedList&) = delete;
  EDIOwnedList& operator=(const EDIOwnedList&) = delete;
  // The owner destroys its nodes itself (DestroyAll) while it is whole; what is left goes here.
  ~EDIOwnedList() {
    std::int32_t count = 0;
    DestroyAll(count);
  }

  Node* First() const { return EDIListLinks::Get(m_first); }
  Node* Last() const { return EDIListLinks::Get(m_last); }

  // Takes `node` as the last one (its next link cleared) and hands back where it is now; a null
  // node adds nothing and hands back null.
  Node* Append(std::unique_ptr<Node> node, std::int32_t& count) {
    if (!node) return nullptr;
    Node* added = node.release();
    added->SetNext(nullptr);
    if (Node* last = Last()) last->SetNext(added);
    else EDIListLinks::Set(m_first, added);
    EDIListLinks::Set(m_last, added);
    ++count;
    return added;
  }
  // Takes `node` after `anchor`, a node of this list (null: at the front).
  Node* InsertAfter(Node* anchor, std::unique_ptr<Node> node, std::int32_t& count) {
    if (!node) return nullptr;
    Node* added = node.release();
    if (anchor) {
      added->SetNext(anchor->GetNext());
      anchor->SetNext(added);
    } else {
      added->SetNext(First());
      EDIListLinks::Set(m_first, added);
    }
    if (anchor == Last()) EDIListLinks::Set(m_last, added);
    ++count;
    return added;
  }
  // Takes `node` before `anchor`; when `anchor` is not in the list nothing is taken (`node` stays
  // the caller's) and null comes back.
  Node* InsertBefore(Node* anchor, std::unique_ptr<Node>& node, std::int32_t& count) {
    if (!node || !anchor) return nullptr;
    Node* previous = nullptr;
    Node* at = First();
    for (; at && at != anchor; at = at->GetNext()) previous = at;
    if (!at) return nullptr;
    return InsertAfter(previous, std::move(node), count);
  }
  // Unlinks `node` and hands it to the caller; null when it is not in the list.
  std::unique_ptr<Node> Remove(Node* node, std::int32_t& count) {
    Node* previous = nullptr;
    for (Node* at = First(); at; previous = at, at = at->GetNext()) {
      if (at != node) continue;
      Node* after = at->GetNext();
      if (previous) previous->SetNext(after);
      else EDIListLinks::Set(m_first, after);
      if (Last() == at) EDIListLinks::Set(m_last, previous);
      --count;
      return std::unique_ptr<Node>(at);
    }
    return nullptr;
  }
  // Destroys every node, first to last.
  void DestroyAll(std::int32_t& count) {
    for (Node* node = First(); node;) {
      Node* next = node->GetNext();
      delete node;
      node = next;
    }
    EDIListLinks::Set(m_first, static_cast<Node*>(nullptr));
    EDIListLinks::Set(m_last, static_cast<Node*>(nullptr));
    count = 0;
  }

 private:
  Link m_first{};
  Link m_last{};
};
