#pragma once
// Weak links: LLink<T> reads null once its target is destroyed. The target
// (a RemoveLLinks) and all links to it share one small counted tracker; the
// target clears the tracker when it dies, so no link has to be found.

#include "Es/Types/refCount.hpp"

class TrackLLinks;

// Base of every object an LLink may point to. It pays one pointer until it
// is first linked.
class RemoveLLinks : public RefCount
{
  friend class TrackLLinks;
  template <class T, class Traits> friend class LLink;

  TrackLLinks *_tracker = nullptr;

public:
  RemoveLLinks() noexcept = default;
  // A copy is a new object: links to the original do not see it.
  RemoveLLinks(const RemoveLLinks &other) noexcept : RefCount(other) {}
  RemoveLLinks &operator=(const RemoveLLinks &other) noexcept
  {
    RefCount::operator=(other);
    return *this;
  }
  // Every link sharing the tracker reads null from now on.
  ~RemoveLLinks() override;

  TrackLLinks *GetTracker() const noexcept { return _tracker; }
  // Every link to this object reads null from now on; later links see it
  // again.
  void ClearLLinks() noexcept;
};

// For world objects with tasks.
class TaskEnabledRemoveLLinks : public RemoveLLinks
{
};

// The tracker shared by a target and its links; counted by the links
// (interlocked, like every RefCount).
class TrackLLinks : public RefCount
{
  friend class RemoveLLinks;
  template <class T, class Traits> friend class LLink;

  RemoveLLinks *_target = nullptr;

public:
  TrackLLinks() noexcept = default;
  // Binds tracker and target both ways.
  explicit TrackLLinks(RemoveLLinks *target) noexcept : _target(target)
  {
    if (target) target->_tracker = this;
  }
  TrackLLinks(const TrackLLinks &) = delete;
  TrackLLinks &operator=(const TrackLLinks &) = delete;
  ~TrackLLinks() override
  {
    if (_target) _target->_tracker = nullptr;
  }

  RemoveLLinks *GetTarget() const noexcept { return _target; }
};

inline RemoveLLinks::~RemoveLLinks()
{
  if (_tracker) _tracker->_target = nullptr;
  _tracker = nullptr;
}

inline void RemoveLLinks::ClearLLinks() noexcept
{
  if (_tracker) _tracker->_target = nullptr;
  _tracker = nullptr;
}

// The program-wide null tracker: target null, holding one count of its own so
// that it is never freed. Built on first use.
TrackLLinks *NullTrackLLinks();

// How an LLink turns the tracked base back into T.
template <class T>
struct DefLLinkTraits
{
  static T *Cast(RemoveLLinks *target) noexcept { return static_cast<T *>(target); }
};

template <class T, class Traits = DefLLinkTraits<T>>
class LLink
{
  Ref<TrackLLinks> _tracker;

  static TrackLLinks *TrackerOf(T *target)
  {
    if (!target) return NullTrackLLinks();
    RemoveLLinks *base = target;
    if (base->_tracker) return base->_tracker;
    return new TrackLLinks(base);
  }

public:
  LLink() : _tracker(NullTrackLLinks()) {}
  LLink(T *target) : _tracker(TrackerOf(target)) {}
  LLink(const LLink &source) = default;
  // Assignment counts the new tracker first, then releases the old one.
  LLink &operator=(const LLink &source) = default;
  LLink &operator=(T *target)
  {
    _tracker = TrackerOf(target);
    return *this;
  }
  ~LLink() = default;

  T *GetLink() const noexcept
  {
    TrackLLinks *tracker = _tracker.GetRef();
    return tracker && tracker->_target ? Traits::Cast(tracker->_target) : nullptr;
  }
  operator T *() const noexcept { return GetLink(); }
  T *operator->() const noexcept { return GetLink(); }
  T &operator*() const noexcept { return *GetLink(); }
  bool IsNull() const noexcept { return GetLink() == nullptr; }
  bool NotNull() const noexcept { return GetLink() != nullptr; }
  TrackLLinks *GetTracker() const noexcept { return _tracker.GetRef(); }
};

#include "Es/Containers/array.hpp"

// An array of weak links; new elements hold the shared null tracker.
template <class T, class Allocator = MemAllocD>
using LLinkArray = AutoArray<LLink<T>, Allocator>;
