#pragma once
// Links to world objects. A static map object (a tree, a house) is destroyed
// when its land square is unloaded and built again when the square is
// loaded, so a soft link remembers the object's identity and finds the object
// again through the landscape when it is next locked. Links share a tracker
// {count, object, id}; while a link to an unloadable object is unlocked it
// holds an id-only tracker and pins nothing.
//
// The objects and landscape code plug in through the traits parameter of
// RemoveSoftLinks. Traits supplies:
//   using Id = ...;                         // the identity type (value type)
//   static bool IsNull(const Id &);         // "no identity"
//   static RString GetDebugName(const Id &);
//   static T *GetObjectFromId(const Id &);  // found object comes back with its
//                                           // storage locked, or null
//   static TListBidir<SoftLinkIdEntry<Id>> *IdList(); // the landscape's list
//                                           // of id entries, or null
// SoftLinkIdTraits<Id, Policy> builds such traits from an identity type and a
// policy class that has those static functions.
// A target type T derives RemoveSoftLinks<Traits> and provides LockLink(),
// UnlockLink() and IsUnloadable().
//
// All soft-link operations belong to the main thread (asserted); tracker
// counts are plain.

#include <cstdint>

#include "Es/Containers/listBidir.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Types/refCount.hpp"

namespace SoftLinksSource {
// Source positions of the checks and assertions of this file.
constexpr const char *File = "Es/Types/softLinks";
constexpr int MainThreadLine = 310;
constexpr int PermanentLinkLine = 915;
constexpr int LockedReadLine = 570;
constexpr const char *LockedReadExpression = "_locked>0";
constexpr const char *MainThreadExpression = "CheckMainThread()";
constexpr const char *PermanentLinkMessage = "Permanent link cannot point to non-permanent object";
constexpr const char *LinkLockedFormat = "Link to object %s locked (%d)";
constexpr const char *PermanentNotAllowedFormat = "Permanent link to %s not allowed";
} // namespace SoftLinksSource

inline void SoftLinkAssertMainThread()
{
  if (!CheckMainThread())
    FailedAssertion(SoftLinksSource::File, SoftLinksSource::MainThreadLine,
                    SoftLinksSource::MainThreadExpression);
}

// The address of an object as text, the default debug name of a target.
RString SoftLinkAddressName(const void *object);

template <class IdT, class Policy>
struct SoftLinkIdTraits : Policy
{
  using Id = IdT;
};

// An id entry of a tracker; entries with an id are kept in the landscape's
// list while their tracker lives.
template <class Id>
struct SoftLinkIdEntry : TLinkBidir<>
{
  Id id{};
};

template <class Traits> class SoftLinkTracker;

// Base of every world object.
template <class Traits>
class RemoveSoftLinks : public RefCount
{
  friend class SoftLinkTracker<Traits>;

  SoftLinkTracker<Traits> *_tracker = nullptr;

public:
  using SoftLinkTraits = Traits;
  using Id = typename Traits::Id;

  RemoveSoftLinks() noexcept = default;
  // A copy is a new object: links to the original do not follow it.
  RemoveSoftLinks(const RemoveSoftLinks &other) noexcept : RefCount(other) {}
  RemoveSoftLinks &operator=(const RemoveSoftLinks &other) noexcept
  {
    RefCount::operator=(other);
    return *this;
  }
  // The tracker keeps the id: its links find a rebuilt object by it.
  ~RemoveSoftLinks() override;

  virtual Id GetObjectId() const = 0;
  virtual RString GetDebugName() const { return SoftLinkAddressName(this); }

  SoftLinkTracker<Traits> *GetTracker() const noexcept { return _tracker; }
};

template <class Traits>
class SoftLinkTracker
{
  friend class RemoveSoftLinks<Traits>;

public:
  using Id = typename Traits::Id;
  using Object = RemoveSoftLinks<Traits>;

  // Binds the tracker to a live object both ways (when given) and puts an
  // entry with an id into the landscape's list.
  SoftLinkTracker(Object *object, const Id &id) : _object(object)
  {
    _entry.id = id;
    if (object) object->_tracker = this;
    if (!Traits::IsNull(id))
    {
      if (auto *list = Traits::IdList()) list->InsertFirst(&_entry);
    }
  }
  SoftLinkTracker(const SoftLinkTracker &) = delete;
  SoftLinkTracker &operator=(const SoftLinkTracker &) = delete;
  ~SoftLinkTracker() { Unlink(); }

  void AddRef() noexcept { ++_count; }
  // At 0 the tracker is unlinked and freed.
  void Release()
  {
    if (--_count == 0) delete this;
  }
  int32_t RefCounter() const noexcept { return _count; }

  Object *GetObject() const noexcept { return _object; }
  // The live object's id, else the stored one.
  Id GetId() const { return _object ? _object->GetObjectId() : _entry.id; }
  const SoftLinkIdEntry<Id> &GetEntry() const noexcept { return _entry; }
  RString GetDebugName() const
  {
    return _object ? _object->GetDebugName() : Traits::GetDebugName(_entry.id);
  }

  // Clears the live object's tracker pointer and the object pointer, and
  // takes the entry out of the landscape's list.
  void Unlink()
  {
    if (_object) _object->_tracker = nullptr;
    _object = nullptr;
    _entry.Unlink();
  }

  // The tracker shared by all null links (built on first use, never freed).
  static SoftLinkTracker *Null()
  {
    static SoftLinkTracker *const null = [] {
      auto *tracker = new SoftLinkTracker(nullptr, Id{});
      tracker->AddRef();
      return tracker;
    }();
    return null;
  }
  // A new id-only tracker, or the null tracker for no id. Not yet counted.
  static SoftLinkTracker *ForId(const Id &id)
  {
    return Traits::IsNull(id) ? Null() : new SoftLinkTracker(nullptr, id);
  }
  // The object's own tracker, created and bound both ways when it has none.
  // Not yet counted.
  static SoftLinkTracker *Of(Object *object)
  {
    if (!object) return Null();
    if (object->_tracker) return object->_tracker;
    return new SoftLinkTracker(object, object->GetObjectId());
  }

private:
  int32_t _count = 0;
  Object *_object = nullptr;
  SoftLinkIdEntry<Id> _entry;
};

template <class Traits>
RemoveSoftLinks<Traits>::~RemoveSoftLinks()
{
  if (_tracker) _tracker->_object = nullptr;
  _tracker = nullptr;
}

// How a soft link is locked: once on construction (and unlocked once on
// destruction), or only by explicit Lock/Unlock calls.
enum class SoftLinkLocking { OnCreate, Explicit };

template <class T, SoftLinkLocking Locking = SoftLinkLocking::OnCreate>
class SoftLink
{
  template <class U, SoftLinkLocking L> friend class SoftLink;

public:
  using Traits = typename T::SoftLinkTraits;
  using Id = typename Traits::Id;
  using Tracker = SoftLinkTracker<Traits>;

  SoftLink() : _tracker(Hold(Tracker::Null())) { LockOnCreate(); }
  SoftLink(T *object) : _tracker(Hold(TrackerFor(object))) { LockOnCreate(); }
  explicit SoftLink(const Id &id) : _tracker(Hold(Tracker::ForId(id))) { LockOnCreate(); }
  SoftLink(const SoftLink &source) : _tracker(Hold(TrackerFrom(source))) { LockOnCreate(); }
  // Takes the tracker and the locks over; the source is left a null link
  // whose own destruction balances.
  SoftLink(SoftLink &&source) noexcept : _tracker(source._tracker), _locked(source._locked)
  {
    source._tracker = Hold(Tracker::Null());
    source._locked = Locking == SoftLinkLocking::OnCreate ? 1 : 0;
  }

  SoftLink &operator=(const SoftLink &source)
  {
    if (this == &source) return *this;
    if constexpr (Locking == SoftLinkLocking::OnCreate)
    {
      Unlock();
      Take(TrackerFrom(source));
      _locked = 0;
      Lock();
    }
    else
    {
      AssignId(source);
    }
    return *this;
  }

  ~SoftLink()
  {
    if constexpr (Locking == SoftLinkLocking::OnCreate) Unlock();
    if (_locked > 0)
    {
      // Still locked: reported, and the object's lock is not released.
      LogReportLine(SoftLinksSource::LinkLockedFormat, _tracker->GetDebugName().Data(), _locked);
    }
    _tracker->Release();
  }

  // Takes the tracker as the copy constructor does and sets the lock count
  // to 0 without locking.
  template <SoftLinkLocking OtherLocking>
  void AssignId(const SoftLink<T, OtherLocking> &source)
  {
    SoftLinkAssertMainThread();
    if (static_cast<const void *>(this) == &source) return;
    Take(TrackerFrom(source));
    _locked = 0;
  }

  // Raises the lock count, then resolves the target: a live object is
  // locked; an id is looked up through the landscape (the found object comes
  // back locked); an id that cannot be resolved makes this a null link.
  void Lock()
  {
    SoftLinkAssertMainThread();
    ++_locked;
    if (auto *object = _tracker->GetObject())
    {
      static_cast<T *>(object)->LockLink();
      return;
    }
    Id id = _tracker->GetId();
    if (Traits::IsNull(id)) return;
    auto *found = Traits::GetObjectFromId(id);
    if (!found)
    {
      Take(Tracker::Null());
      return;
    }
    Take(Tracker::Of(static_cast<T *>(found)));
  }

  // Lowers the lock count; the live object is unlocked, and at lock count 0
  // an unloadable object's tracker is replaced by an id-only one.
  void Unlock()
  {
    SoftLinkAssertMainThread();
    --_locked;
    auto *object = static_cast<T *>(_tracker->GetObject());
    if (!object) return;
    if (_locked == 0 && object->IsUnloadable())
      Take(new Tracker(nullptr, object->GetObjectId()));
    object->UnlockLink();
  }

  T *GetLink() const noexcept { return static_cast<T *>(_tracker->GetObject()); }
  // The target, read where the link must be locked: an unlocked read is
  // reported and still answers the target.
  T *GetLockedLink() const
  {
    if (_locked <= 0)
      FailedAssertion(SoftLinksSource::File, SoftLinksSource::LockedReadLine,
                      SoftLinksSource::LockedReadExpression);
    return GetLink();
  }
  operator T *() const noexcept { return GetLink(); }
  T *operator->() const noexcept { return GetLink(); }
  bool IsNull() const noexcept { return GetLink() == nullptr; }
  bool NotNull() const noexcept { return GetLink() != nullptr; }
  Id GetId() const { return _tracker->GetId(); }
  int32_t GetLockCount() const noexcept { return _locked; }
  Tracker *GetTracker() const noexcept { return _tracker; }

private:
  static Tracker *Hold(Tracker *tracker)
  {
    tracker->AddRef();
    return tracker;
  }
  // Counts the new tracker first, then releases the old one.
  void Take(Tracker *tracker)
  {
    tracker->AddRef();
    Tracker *old = _tracker;
    _tracker = tracker;
    old->Release();
  }
  static Tracker *TrackerFor(T *object)
  {
    if (!object) return Tracker::Null();
    if (object->IsUnloadable()) return Tracker::ForId(object->GetObjectId());
    return Tracker::Of(object);
  }
  // A link to a live unloadable object gets its own id-only tracker;
  // anything else shares the source's tracker.
  template <SoftLinkLocking OtherLocking>
  static Tracker *TrackerFrom(const SoftLink<T, OtherLocking> &source)
  {
    auto *object = static_cast<T *>(source._tracker->GetObject());
    if (object && object->IsUnloadable()) return Tracker::ForId(source._tracker->GetId());
    return source._tracker;
  }
  void LockOnCreate()
  {
    if constexpr (Locking == SoftLinkLocking::OnCreate)
      Lock();
    else
      SoftLinkAssertMainThread();
  }

  Tracker *_tracker;
  int32_t _locked = 0;
};

// A link to an object that stays loaded; it shares the object's own tracker
// and is never locked. Pointing it to an unloadable object is reported.
template <class T>
class PermanentLink
{
public:
  using Traits = typename T::SoftLinkTraits;
  using Tracker = SoftLinkTracker<Traits>;

  PermanentLink() : _tracker(Tracker::Null()) { _tracker->AddRef(); }
  PermanentLink(T *object) : _tracker(TrackerFor(object)) { _tracker->AddRef(); }
  PermanentLink(const PermanentLink &source) : _tracker(source._tracker) { _tracker->AddRef(); }
  ~PermanentLink() { _tracker->Release(); }

  PermanentLink &operator=(const PermanentLink &source)
  {
    Take(source._tracker);
    return *this;
  }
  PermanentLink &operator=(T *object)
  {
    Take(TrackerFor(object));
    return *this;
  }

  T *GetLink() const noexcept { return static_cast<T *>(_tracker->GetObject()); }
  operator T *() const noexcept { return GetLink(); }
  T *operator->() const noexcept { return GetLink(); }
  bool IsNull() const noexcept { return GetLink() == nullptr; }
  bool NotNull() const noexcept { return GetLink() != nullptr; }
  Tracker *GetTracker() const noexcept { return _tracker; }

private:
  void Take(Tracker *tracker)
  {
    tracker->AddRef();
    Tracker *old = _tracker;
    _tracker = tracker;
    old->Release();
  }
  // The link is made all the same after the reports.
  static Tracker *TrackerFor(T *object)
  {
    if (object && object->IsUnloadable())
    {
      LogReportLine(SoftLinksSource::PermanentNotAllowedFormat, object->GetDebugName().Data());
      FailedCheck(SoftLinksSource::File, SoftLinksSource::PermanentLinkLine,
                  SoftLinksSource::PermanentLinkMessage);
    }
    return Tracker::Of(object);
  }

  Tracker *_tracker;
};
