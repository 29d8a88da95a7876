/*
 * Implements the list on two-way linked nodes, with one cursor kept as the pair current_ and
 * index_. All three ways to add an item end in insertAfter(), and at(), goTo() and remove() find a
 * position through nodeAt(). With no current node current_ is nullptr and index_ is -1, so code
 * that changes one must change the other. goTo(), find(), next() and prev() return 0 and leave the
 * cursor alone when they cannot move.
 */
#include "ui/classlib/list.h"

CList::CList(int owner, CompareFunc order) : owner_(owner), order_(order) {}

CList::~CList() { clear(); }

CObject* CList::Iterator::operator*() const { return node_->item; }

CList::Iterator& CList::Iterator::operator++() {
  node_ = node_->next;
  return *this;
}

CList::Iterator CList::begin() const { return Iterator(head_); }

int CList::compare(const CObject* a, const CObject* b) const {
  if (order_) return order_(a, b);
  return a == b ? 0 : 1;
}

void CList::dropItem(CObject* item) {
  if (owner_) delete item;
}

// Links a new node after `before` (at the front when before is nullptr), whose position is
// beforePosition (-1 for the front).
void CList::insertAfter(Node* before, int beforePosition, CObject* item) {
  Node* node = new Node{nullptr, before, item};
  node->next = before ? before->next : head_;
  if (node->next)
    node->next->prev = node;
  else
    tail_ = node;
  if (before)
    before->next = node;
  else
    head_ = node;
  ++count_;
  // The new node sits at beforePosition + 1, so a cursor there or later moves up. With index_ 2,
  // inserting behind position 0 makes it 3; inserting behind position 2 leaves it.
  if (current_ && index_ >= beforePosition + 1) ++index_;
}

int CList::append(CObject* item) {
  insertAfter(tail_, count_ - 1, item);
  return 1;
}

int CList::prepend(CObject* item) {
  insertAfter(nullptr, -1, item);
  return 1;
}

int CList::insertSorted(CObject* item) {
  if (!head_ || compare(item, head_->item) < 0) return prepend(item);
  Node* node = head_;
  int position = 0;
  // Going on while the result is 0 puts the item behind its equals.
  while (node->next && compare(item, node->next->item) >= 0) {
    node = node->next;
    ++position;
  }
  insertAfter(node, position, item);
  return 1;
}

CList::Node* CList::nodeAt(int i) const {
  if (i < 0 || i >= count_) return nullptr;
  Node* node = head_;
  int position = 0;
  // With index_ 5, position 7 takes two steps from the cursor, but position 4 takes four from the
  // head.
  if (current_ && i >= index_) {
    node = current_;
    position = index_;
  }
  while (node && position < i) {
    node = node->next;
    ++position;
  }
  return node;
}

CObject* CList::at(int i) const {
  Node* node = nodeAt(i);
  return node ? node->item : nullptr;
}

void CList::remove(int i) {
  Node* node;
  int position;
  if (i == -1) {
    node = current_;
    position = index_;
  } else {
    node = nodeAt(i);
    position = i;
  }
  if (!node) return;
  // The successor takes over the removed node's index. At the tail the cursor steps back instead,
  // and removing the sole node leaves it at -1.
  if (node == current_) {
    if (node->next) {
      current_ = node->next;  // same index
    } else {
      current_ = node->prev;
      index_ = current_ ? index_ - 1 : -1;
    }
  } else if (current_ && position < index_) {
    --index_;
  }
  if (node->prev)
    node->prev->next = node->next;
  else
    head_ = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    tail_ = node->prev;
  --count_;
  CObject* item = node->item;
  delete node;
  // Deleted last, when the links, count and cursor no longer refer to it.
  dropItem(item);
}

void CList::clear() {
  // The list is already empty when the first item is deleted; the local pointer alone keeps the
  // chain.
  Node* node = head_;
  head_ = tail_ = current_ = nullptr;
  count_ = 0;
  index_ = -1;
  while (node) {
    Node* next = node->next;
    CObject* item = node->item;
    delete node;
    dropItem(item);
    node = next;
  }
}

int CList::first() {
  current_ = head_;
  index_ = head_ ? 0 : -1;
  return head_ ? 1 : 0;
}

int CList::goTo(int i) {
  Node* node = nodeAt(i);
  if (!node) return 0;
  current_ = node;
  index_ = i;
  return 1;
}

int CList::find(const CObject* key, int mode) {
  if (mode < 0 || mode > 2) return 0;
  int position = 0;
  for (Node* node = head_; node; node = node->next, ++position) {
    int c = compare(node->item, key);
    if ((mode == 0 && c == 0) || (mode == 1 && c < 0) || (mode == 2 && c > 0)) {
      current_ = node;
      index_ = position;
      return 1;
    }
  }
  return 0;
}

int CList::next() {
  if (!current_ || !current_->next) return 0;
  current_ = current_->next;
  ++index_;
  return 1;
}

int CList::prev() {
  if (!current_ || !current_->prev) return 0;
  current_ = current_->prev;
  --index_;
  return 1;
}

int CList::moveBy(int n) {
  if (!current_) {
    if (n <= 0 || !head_) return 0;
    current_ = head_;
    index_ = 0;
  }
  int steps = 0;
  if (n > 0) {
    while (steps < n && next()) ++steps;
  } else {
    while (steps > n && prev()) --steps;
  }
  return steps;
}

void CList::replaceCurrent(CObject* item) {
  if (!current_) return;
  // Putting the same object back must not delete it, or the node would point to freed memory.
  if (current_->item != item) dropItem(current_->item);
  current_->item = item;
}
