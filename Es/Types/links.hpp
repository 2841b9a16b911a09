#pragma once
// The older intrusive weak link: every TLink is a node of a singly linked
// list headed by its target, which clears them all when it is destroyed.

#include "Es/Types/refCount.hpp"

class RemoveLinks;

// The untyped part of a link: the next link in the target's list, the target.
class TLinkBase
{
  friend class RemoveLinks;

protected:
  TLinkBase *_next = nullptr;
  RemoveLinks *_target = nullptr;

  TLinkBase() noexcept = default;
  explicit TLinkBase(RemoveLinks *target) { Join(target); }
  TLinkBase(const TLinkBase &source) { Join(source._target); }
  TLinkBase &operator=(const TLinkBase &source)
  {
    Assign(source._target);
    return *this;
  }
  ~TLinkBase() { Unlink(); }

  // Leaves the old target's list and joins the new target's list at its head.
  void Assign(RemoveLinks *target)
  {
    if (target == _target) return;
    Unlink();
    Join(target);
  }
  inline void Join(RemoveLinks *target);

public:
  // Leaves the target's list and clears the target.
  inline void Unlink();
};

// Base of objects a TLink may point to: the head of the list of its links.
class RemoveLinks : public RefCount
{
  friend class TLinkBase;

  TLinkBase *_first = nullptr;

  // Removes a link from the list; reports a broken list when it is missing.
  void Remove(TLinkBase *link);

public:
  RemoveLinks() noexcept = default;
  // A copy is a new object with no links.
  RemoveLinks(const RemoveLinks &other) noexcept : RefCount(other) {}
  RemoveLinks &operator=(const RemoveLinks &other) noexcept
  {
    RefCount::operator=(other);
    return *this;
  }
  ~RemoveLinks() override { RemoveAllLinks(); }

  // Takes every link from the head of the list and clears its target.
  void RemoveAllLinks();
  bool HasLinks() const noexcept { return _first != nullptr; }
};

void TLinkBase::Join(RemoveLinks *target)
{
  _target = target;
  if (target)
  {
    _next = target->_first;
    target->_first = this;
  }
}

void TLinkBase::Unlink()
{
  if (_target) _target->Remove(this);
  _next = nullptr;
  _target = nullptr;
}

template <class T>
class TLink : public TLinkBase
{
public:
  TLink() noexcept = default;
  TLink(T *target) : TLinkBase(target) {}
  TLink(const TLink &source) = default;
  TLink &operator=(const TLink &source) = default;
  TLink &operator=(T *target)
  {
    Assign(target);
    return *this;
  }

  T *GetLink() const noexcept { return static_cast<T *>(_target); }
  operator T *() const noexcept { return GetLink(); }
  T *operator->() const noexcept { return GetLink(); }
  bool IsNull() const noexcept { return _target == nullptr; }
  bool NotNull() const noexcept { return _target != nullptr; }
};
