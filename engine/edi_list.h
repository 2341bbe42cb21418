#pragma once
// The model's child lists (a file's interchanges, an interchange's groups, a
// group's transactions) are singly linked, kept as first and last pointers and
// a count.

#include <cstdint>

// Unlinks `target` from such a list; `next` reads a node's successor. The node
// is not deleted. False when it is not in the list.
template <class Node, class Next>
bool EDIUnlinkNode(Node*& first, Node*& last, std::int32_t& count, Node* target, Next next) {
  Node* previous = nullptr;
  for (Node* n = first; n; previous = n, n = next(n)) {
    if (n != target) continue;
    Node* after = next(n);
    if (previous) {
      previous->SetNext(after);
    } else {
      first = after;
    }
    if (last == n) last = previous;
    --count;
    return true;
  }
  return false;
}
