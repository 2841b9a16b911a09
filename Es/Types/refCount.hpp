#pragma once
// Intrusive reference counting: objects that carry their own count and get
// rid of themselves when the last reference goes, and the smart pointers
// that hold one count each.

#include <atomic>
#include <cstdint>
#include <utility>

// Counted base of shared objects. The count is changed only with interlocked
// operations, so a counted object may be shared between threads.
class RefCount
{
  mutable std::atomic<int32_t> _count{0};

public:
  RefCount() noexcept = default;
  // A copy is a new object: it starts unreferenced.
  RefCount(const RefCount &) noexcept {}
  RefCount &operator=(const RefCount &) noexcept { return *this; }
  virtual ~RefCount() = default;

  // Kept for the layout of the virtual table; no class overrides it.
  virtual void EmptyHook() {}
  // Called when a release brings the count to 0. The base destroys the object.
  virtual void OnUnused() const { delete this; }
  // Memory held beyond the object itself.
  virtual double GetMemoryUsed() const { return 0; }

  // Returns the new count.
  int32_t AddRef() const noexcept { return _count.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Returns the new count; at 0 the object has been handed to OnUnused.
  int32_t Release() const
  {
    int32_t ret = _count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (ret == 0) OnUnused();
    return ret;
  }
  int32_t RefCounter() const noexcept { return _count.load(std::memory_order_relaxed); }
};

// The same count for objects of the AI task system.
class TaskEnabledRefCount : public RefCount
{
};

// Counted base of objects shared between threads that need no OnUnused step:
// releasing the last reference destroys the object directly.
class RefCountSafe
{
  mutable std::atomic<int32_t> _count{0};

public:
  RefCountSafe() noexcept = default;
  RefCountSafe(const RefCountSafe &) noexcept {}
  RefCountSafe &operator=(const RefCountSafe &) noexcept { return *this; }
  virtual ~RefCountSafe() = default;
  virtual double GetMemoryUsed() const { return 0; }

  int32_t AddRef() const noexcept { return _count.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t Release() const
  {
    int32_t ret = _count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (ret == 0) delete this;
    return ret;
  }
  int32_t RefCounter() const noexcept { return _count.load(std::memory_order_relaxed); }
};

// One pointer that is null or holds one count of its target. T is any class
// with AddRef and Release (RefCount, RefCountSafe and their subclasses).
// The layout is a single pointer, so an all-zero Ref is a valid null Ref.
template <class T>
class Ref
{
  T *_ref = nullptr;

  template <class U> friend class Ref;

public:
  Ref() noexcept = default;
  Ref(T *source) : _ref(source) { if (_ref) _ref->AddRef(); }
  Ref(const Ref &source) : _ref(source._ref) { if (_ref) _ref->AddRef(); }
  Ref(Ref &&source) noexcept : _ref(source._ref) { source._ref = nullptr; }
  template <class U>
  Ref(const Ref<U> &source) : _ref(source._ref) { if (_ref) _ref->AddRef(); }
  ~Ref() { Free(); }

  // The new target is counted first and the old one released last, so
  // assigning a reference to itself keeps the object alive.
  Ref &operator=(T *source)
  {
    if (source) source->AddRef();
    T *old = _ref;
    _ref = source;
    if (old) old->Release();
    return *this;
  }
  Ref &operator=(const Ref &source) { return operator=(source._ref); }
  template <class U>
  Ref &operator=(const Ref<U> &source) { return operator=(static_cast<T *>(source._ref)); }
  Ref &operator=(Ref &&source) noexcept
  {
    if (this != &source)
    {
      T *old = _ref;
      _ref = source._ref;
      source._ref = nullptr;
      if (old) old->Release();
    }
    return *this;
  }

  // Releases the target and becomes null.
  void Free()
  {
    T *old = _ref;
    _ref = nullptr;
    if (old) old->Release();
  }

  T *GetRef() const noexcept { return _ref; }
  T *operator->() const noexcept { return _ref; }
  T &operator*() const noexcept { return *_ref; }
  operator T *() const noexcept { return _ref; }
  bool IsNull() const noexcept { return _ref == nullptr; }
  bool NotNull() const noexcept { return _ref != nullptr; }
};

// Releases the counted reference held in the second member of each of n
// consecutive pairs (a key followed by a Ref) and leaves it null; the keys
// stay.
template <class Pair>
void ReleaseRefPairs(Pair *pairs, int n)
{
  for (int i = 0; i < n; ++i) pairs[i].second.Free();
}

// Two counted references held side by side; the second is released before
// the first.
template <class First, class Second = First>
struct RefPair
{
  Ref<First> first;
  Ref<Second> second;

  ~RefPair()
  {
    second.Free();
    first.Free();
  }
};

// The lock interface through which configuration classes are counted. It is
// a secondary base of those classes, so a pointer to it is not a pointer to
// the object's first base. After the destructor it offers, in this order,
// lock, unlock and lock of the object with everything it contains.
class ILockInterface
{
public:
  virtual ~ILockInterface() = default;
  virtual void Lock() const = 0;
  virtual void Unlock() const = 0;
  virtual void LockRecursive() const = 0;
};

// One pointer to an object counted through its lock interface: taking a
// reference locks the object, dropping it unlocks it.
template <class T>
class InterfaceRef
{
  T *_ref = nullptr;

  static void LockOf(T *ref) { if (ref) static_cast<const ILockInterface *>(ref)->Lock(); }
  static void UnlockOf(T *ref) { if (ref) static_cast<const ILockInterface *>(ref)->Unlock(); }

public:
  InterfaceRef() noexcept = default;
  InterfaceRef(T *source) : _ref(source) { LockOf(_ref); }
  InterfaceRef(const InterfaceRef &source) : _ref(source._ref) { LockOf(_ref); }
  ~InterfaceRef() { Free(); }

  InterfaceRef &operator=(T *source)
  {
    LockOf(source);
    T *old = _ref;
    _ref = source;
    UnlockOf(old);
    return *this;
  }
  InterfaceRef &operator=(const InterfaceRef &source) { return operator=(source._ref); }

  // Drops the reference and becomes null.
  void Free()
  {
    T *old = _ref;
    _ref = nullptr;
    UnlockOf(old);
  }

  T *GetRef() const noexcept { return _ref; }
  T *operator->() const noexcept { return _ref; }
  T &operator*() const noexcept { return *_ref; }
  operator T *() const noexcept { return _ref; }
  bool IsNull() const noexcept { return _ref == nullptr; }
  bool NotNull() const noexcept { return _ref != nullptr; }
};
