#pragma once
// AutoArray: the system's growable array, with a pluggable storage allocator
// (see memAlloc.hpp). It is the array type of data that crosses a module
// boundary and wherever the system's own interfaces name it; inside a
// module's implementation the standard containers serve as well.
//
// Elements [0, Size()) are constructed, [Size(), MaxSize()) are raw storage.
// Plain values (trivially copyable types) are moved with byte copies and new
// ones made by Resize/Access stay uninitialised; counted references start null
// (their default constructor); other objects are constructed and destroyed
// one by one. Growth is geometric: max(minimum growth, capacity / 2).
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "Es/Containers/memAlloc.hpp"

// Reports "Array index out of range" (Es/Containers/array, line 844).
void AutoArrayIndexOutOfRange();

template <class Type, class Allocator = MemAllocD>
class AutoArray {
public:
  using DataType = Type;

  AutoArray() = default;
  // An array over a given allocator (for example caller storage).
  explicit AutoArray(const Allocator &alloc) : _alloc(alloc) {}
  // An empty array with room for capacity elements (or what the allocator
  // gives when it gives more).
  explicit AutoArray(int capacity) { Realloc(capacity); }
  // Copies and moved-to arrays of allocators that cannot take a block over
  // start with a default allocator of the same kind.
  AutoArray(const AutoArray &src) { Copy(src.Data(), src.Size()); }
  AutoArray(AutoArray &&src) noexcept(Allocator::CanTakeOver) { TakeOver(src); }
  AutoArray &operator=(const AutoArray &src) {
    if (this != &src) Copy(src.Data(), src.Size());
    return *this;
  }
  AutoArray &operator=(AutoArray &&src) noexcept(Allocator::CanTakeOver) {
    if (this != &src) {
      Clear();
      TakeOver(src);
    }
    return *this;
  }
  ~AutoArray() { Clear(); }

  int Size() const { return _n; }
  int MaxSize() const { return _maxN; }
  // The allocator the array takes its block from.
  const Allocator &GetAllocator() const { return _alloc; }
  Type *Data() { return _data; }
  const Type *Data() const { return _data; }
  // No bounds check.
  Type &operator[](int i) { return _data[i]; }
  const Type &operator[](int i) const { return _data[i]; }

  Type *begin() { return _data; }
  Type *end() { return _data + _n; }
  const Type *begin() const { return _data; }
  const Type *end() const { return _data + _n; }

  // When the capacity is below min or above max, reallocates to max.
  void Reserve(int min, int max) {
    if (_maxN < min || _maxN > max) Realloc(max);
  }

  // Capacity becomes exactly n (or what the allocator gave when it gives
  // more); elements beyond n are destroyed first.
  void Realloc(int n) {
    if (n == _maxN) return;
    if (n < _n) Resize(n);
    if (_data && n > 0 && _alloc.Resize(_data, Bytes(n))) {
      _maxN = n;
      return;
    }
    Type *newData = nullptr;
    int newMax = 0;
    if (n > 0) {
      size_t bytes = Bytes(n);
      newData = static_cast<Type *>(_alloc.Alloc(bytes));
      newMax = static_cast<int>(bytes / sizeof(Type));
    }
    // Elements exist only when n > 0, and then the allocator gave storage.
    if (newData) Relocate(newData, _data, _n);
    if (_data) _alloc.Free(_data);
    _data = newData;
    _maxN = newMax;
  }

  // Count becomes n: new elements are default-initialised (plain values stay
  // uninitialised, references null), surplus elements destroyed.
  void Resize(int n) {
    if (_maxN < n) Reserve(n, n - 1 + Growth());
    if (n > _n) {
      for (int i = _n; i < n; ++i) ::new (static_cast<void *>(_data + i)) Type;
    } else {
      Destroy(_data + n, _n - n);
    }
    _n = n;
  }

  // Makes the element at the index exist (growing as Resize would).
  Type &Access(int index) {
    if (_n <= index) Resize(index + 1);
    return _data[index];
  }

  // Appends a copy; returns its index.
  int Add(const Type &src) {
    if (_n >= _maxN) {
      if (PointsInside(&src)) {
        Type copy(src);
        return Add(std::move(copy));
      }
      Reserve(_n + 1, _n + Growth());
    }
    ::new (static_cast<void *>(_data + _n)) Type(src);
    return _n++;
  }
  int Add(Type &&src) {
    if (_n >= _maxN) {
      if (PointsInside(&src)) {
        Type moved(std::move(src));
        return Add(std::move(moved));
      }
      Reserve(_n + 1, _n + Growth());
    }
    ::new (static_cast<void *>(_data + _n)) Type(std::move(src));
    return _n++;
  }
  // Append without a capacity check, for callers that reserved first.
  int AddFast(const Type &src) {
    ::new (static_cast<void *>(_data + _n)) Type(src);
    return _n++;
  }
  int AddFast(Type &&src) {
    ::new (static_cast<void *>(_data + _n)) Type(std::move(src));
    return _n++;
  }

  // Inserts a copy before the element at index (0 <= index <= Size()).
  void Insert(int index, const Type &src) {
    if (index < 0 || index > _n) {
      AutoArrayIndexOutOfRange();
      return;
    }
    Type copy(src);
    if (_n >= _maxN) Reserve(_n + 1, _n + Growth());
    for (int i = _n; i > index; --i) RelocateOne(_data + i, _data + i - 1);
    ::new (static_cast<void *>(_data + index)) Type(std::move(copy));
    ++_n;
  }

  // Removes n elements from index; the tail moves down. Out of range: the
  // check line "Array index out of range" and nothing is removed.
  void Delete(int index, int n = 1) {
    if (index < 0 || n < 0 || static_cast<long long>(index) + n > _n) {
      AutoArrayIndexOutOfRange();
      return;
    }
    if (n == 0) return;
    Destroy(_data + index, n);
    if constexpr (std::is_trivially_copyable_v<Type>) {
      std::memmove(static_cast<void *>(_data + index), _data + index + n,
                   sizeof(Type) * size_t(_n - index - n));
    } else {
      for (int i = index; i < _n - n; ++i) RelocateOne(_data + i, _data + i + n);
    }
    _n -= n;
  }

  // Count becomes n with copies of src[0, n).
  void Copy(const Type *src, int n) {
    if (_maxN < n) Realloc(n);
    int common = n < _n ? n : _n;
    for (int i = 0; i < common; ++i) _data[i] = src[i];
    if (n > _n) {
      for (int i = _n; i < n; ++i) ::new (static_cast<void *>(_data + i)) Type(src[i]);
    } else {
      Destroy(_data + n, _n - n);
    }
    _n = n;
  }

  // Destroys every element and frees the storage.
  void Clear() {
    Resize(0);
    if (_data) _alloc.Free(_data);
    _data = nullptr;
    _maxN = 0;
  }

protected:
  int Growth() const {
    int half = _maxN / 2;
    return half > Allocator::MinGrow ? half : Allocator::MinGrow;
  }
  static size_t Bytes(int n) { return size_t(n) * sizeof(Type); }
  bool PointsInside(const Type *p) const {
    return _data && std::less_equal<const Type *>()(_data, p) && std::less<const Type *>()(p, _data + _n);
  }
  static void Destroy(Type *p, int n) {
    if constexpr (!std::is_trivially_destructible_v<Type>) {
      for (int i = 0; i < n; ++i) p[i].~Type();
    }
  }
  // Moves one element into raw storage at dst; src becomes raw storage.
  static void RelocateOne(Type *dst, Type *src) {
    if constexpr (std::is_trivially_copyable_v<Type>) {
      std::memcpy(static_cast<void *>(dst), src, sizeof(Type));
    } else {
      ::new (static_cast<void *>(dst)) Type(std::move(*src));
      src->~Type();
    }
  }
  // Moves n elements into raw, non-overlapping storage.
  static void Relocate(Type *dst, Type *src, int n) {
    if (n <= 0) return;
    if constexpr (std::is_trivially_copyable_v<Type>) {
      std::memcpy(static_cast<void *>(dst), src, Bytes(n));
    } else {
      for (int i = 0; i < n; ++i) RelocateOne(dst + i, src + i);
    }
  }
  void TakeOver(AutoArray &src) {
    if constexpr (Allocator::CanTakeOver) {
      _data = src._data;
      _n = src._n;
      _maxN = src._maxN;
      src._data = nullptr;
      src._n = src._maxN = 0;
    } else {
      if (src._n > 0) {
        Reserve(src._n, src._n);
        for (int i = 0; i < src._n; ++i) ::new (static_cast<void *>(_data + i)) Type(std::move(src._data[i]));
        _n = src._n;
      }
      src.Clear();
    }
  }

  Type *_data = nullptr;
  int _n = 0;
  int _maxN = 0;
  [[no_unique_address]] Allocator _alloc;
};

// How FindArray compares an element with a key: == by default.
template <class Type>
struct FindArrayTraits {
  template <class Key>
  static bool IsEqual(const Type &element, const Key &key) { return element == key; }
};

// Strings are found ignoring ASCII case.
class RString;
template <>
struct FindArrayTraits<RString> {
  static bool IsEqual(const RString &element, const char *key);
};

// An AutoArray with linear search.
template <class Type, class Allocator = MemAllocD>
class FindArray : public AutoArray<Type, Allocator> {
  using Base = AutoArray<Type, Allocator>;

public:
  using Base::Base;

  // Index of the first element equal to the key, or -1.
  template <class Key>
  int Find(const Key &key) const {
    for (int i = 0; i < this->_n; ++i) {
      if (FindArrayTraits<Type>::IsEqual(this->_data[i], key)) return i;
    }
    return -1;
  }
  // Appends only when Find finds nothing: the new index, else -1.
  int AddUnique(const Type &src) {
    if (Find(src) >= 0) return -1;
    return this->Add(src);
  }
};
