#pragma once
// A doubly linked list of object pointers with a current position and an ordering callback.
// An owner list deletes its items whenever a node is removed, the list is cleared, an item is
// replaced or the list is destroyed; a non-owner list only refers to them.
//
// The current position doubles as a cache: at() and goTo() start walking at the current node
// whenever the target lies at or after it, so visiting a list in order costs one step per item.
// Every insertion and removal keeps index() equal to the position of the current node.
//
// Counts and positions are plain ints, so a list is not limited to 32767 items.
#include "ui/classlib/object.h"

class CList : public CObject {
 public:
  // A list given no ordering callback orders by identity: an item equals only itself and every
  // other item counts as ordered after it. insertSorted() then appends and find(key, 0) finds
  // that very object.
  explicit CList(int owner = 0, CompareFunc order = nullptr);
  ~CList() override;
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  int append(CObject* item);
  int prepend(CObject* item);
  // Keeps equal items in the order they were inserted.
  int insertSorted(CObject* item);

  // The item at position i, or nullptr; the current position does not change.
  CObject* at(int i) const;
  // Removes position i, or the current node when i is -1.
  void remove(int i = -1);
  void clear();

  int first();
  int goTo(int i);
  // mode 0: first item equal to key; 1: first item ordered before it; 2: first ordered after it.
  int find(const CObject* key, int mode = 0);
  int next();
  int prev();
  int moveBy(int n);
  CObject* current() const { return current_ ? current_->item : nullptr; }
  void replaceCurrent(CObject* item);

  int count() const { return count_; }
  int index() const { return index_; }
  int owner() const { return owner_; }
  void setOwner(int owner) { owner_ = owner; }
  CompareFunc order() const { return order_; }
  void setOrder(CompareFunc order) { order_ = order; }

 private:
  struct Node;

 public:
  // Walks the items from the head without touching the current position:
  // for (CObject* item : list) ...
  class Iterator {
   public:
    explicit Iterator(const Node* node) : node_(node) {}
    CObject* operator*() const;
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return node_ != other.node_; }

   private:
    const Node* node_;
  };
  Iterator begin() const;
  Iterator end() const { return Iterator(nullptr); }

 protected:
  int compare(const CObject* a, const CObject* b) const;

 private:
  struct Node {
    Node* next;
    Node* prev;
    CObject* item;
  };
  // Walks to position i from the current node when that is not behind i, else from the head.
  Node* nodeAt(int i) const;
  void insertAfter(Node* before, int beforePosition, CObject* item);
  void dropItem(CObject* item);

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  Node* current_ = nullptr;
  int owner_;
  int index_ = -1;
  int count_ = 0;
  CompareFunc order_;
};
