#pragma once
// Intrusive circular doubly linked lists. An element embeds a TLinkBidir<n>
// node (n tells apart several lists the same element can belong to). A list
// is a sentinel node: its next is the oldest element, its previous the
// newest, and an empty list is the sentinel linked to itself. A node in no
// list has both pointers null.

template <int n = 0>
class TLinkBidir {
public:
  TLinkBidir() = default;
  // A copy belongs to no list; assigning leaves both nodes' links as they are.
  TLinkBidir(const TLinkBidir &) {}
  TLinkBidir &operator=(const TLinkBidir &) { return *this; }

  TLinkBidir *Prev() const { return _prev; }
  TLinkBidir *Next() const { return _next; }
  bool IsLinked() const { return _prev != nullptr || _next != nullptr; }

  // Makes this node an empty list sentinel.
  void MakeSentinel() { _prev = _next = this; }

  // Inserts this (unlinked) node right after node / right before node.
  void InsertAfter(TLinkBidir *node) {
    _prev = node;
    _next = node->_next;
    node->_next->_prev = this;
    node->_next = this;
  }
  void InsertBefore(TLinkBidir *node) { InsertAfter(node->_prev); }

  // Moves every node of the list whose sentinel is head (another list) to
  // just before this node, in order, by relinking the ends; head is left
  // empty.
  void SpliceBefore(TLinkBidir *head) {
    if (head->_next == head) return;
    TLinkBidir *first = head->_next, *last = head->_prev;
    first->_prev = _prev;
    _prev->_next = first;
    last->_next = this;
    _prev = last;
    head->_next = head->_prev = head;
  }

  // Joins the neighbours and clears both pointers; nothing for a node that is
  // in no list.
  void Unlink() {
    if (_next) _next->_prev = _prev;
    if (_prev) _prev->_next = _next;
    _prev = _next = nullptr;
  }

private:
  TLinkBidir *_prev = nullptr;
  TLinkBidir *_next = nullptr;
};

// A list of Type elements (Type derives from TLinkBidir<n>). The list does not
// own its elements; destroying it unlinks whatever is still in it.
template <class Type, int n = 0>
class TListBidir {
public:
  using Node = TLinkBidir<n>;

  TListBidir() { _head.MakeSentinel(); }
  ~TListBidir() { Clear(); }
  TListBidir(const TListBidir &) = delete;
  TListBidir &operator=(const TListBidir &) = delete;

  bool Empty() const { return _head.Next() == &_head; }
  // Oldest and newest element; null when the list is empty.
  Type *First() const { return Item(_head.Next()); }
  Type *Last() const { return Item(_head.Prev()); }
  // Neighbours of an element of this list; null at the ends.
  Type *Next(const Type *item) const { return Item(static_cast<const Node *>(item)->Next()); }
  Type *Prev(const Type *item) const { return Item(static_cast<const Node *>(item)->Prev()); }

  // Appends at the newest end / inserts at the oldest end.
  void Insert(Type *item) { static_cast<Node *>(item)->InsertBefore(&_head); }
  void InsertFirst(Type *item) { static_cast<Node *>(item)->InsertAfter(&_head); }
  void InsertAfter(Type *pos, Type *item) { static_cast<Node *>(item)->InsertAfter(pos); }
  void InsertBefore(Type *pos, Type *item) { static_cast<Node *>(item)->InsertBefore(pos); }
  // Unlinks an element of this list.
  void Delete(Type *item) { static_cast<Node *>(item)->Unlink(); }

  // Moves every element of other to the newest end of this list, in order.
  void Append(TListBidir &other) { _head.SpliceBefore(&other._head); }

  // Unlinks every element (the elements themselves are not destroyed).
  void Clear() {
    while (Type *item = First()) Delete(item);
  }

  int Size() const {
    int count = 0;
    for (const Node *node = _head.Next(); node != &_head; node = node->Next()) ++count;
    return count;
  }

private:
  Type *Item(const Node *node) const {
    return node == &_head ? nullptr : static_cast<Type *>(const_cast<Node *>(node));
  }

  Node _head;
};
