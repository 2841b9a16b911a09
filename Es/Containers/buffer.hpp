#pragma once
// Buffer<T>: a counted array block {count, data from the language heap}.
// Its count is a RefCount, so a buffer may be handed between threads.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Es/Types/refCount.hpp"

template <class Type>
class Buffer : public RefCount {
public:
  Buffer() = default;
  // n default-initialised elements (plain values stay uninitialised).
  explicit Buffer(int32_t n) { Init(n); }
  Buffer(const Type *src, int32_t n) { Init(src, n); }
  Buffer(const Buffer &src) : RefCount(src) { Init(src._data, src._count); }
  Buffer &operator=(const Buffer &src) {
    if (this != &src) Init(src._data, src._count);
    return *this;
  }
  ~Buffer() override { Delete(); }

  // Replaces the data by n new elements (with copies of src).
  void Init(int32_t n) {
    Delete();
    if (n <= 0) return;
    _data = new Type[n];
    _count = n;
  }
  void Init(const Type *src, int32_t n) {
    Init(n);
    for (int32_t i = 0; i < _count; ++i) _data[i] = src[i];
  }
  // Frees the data; count and data become 0.
  void Delete() {
    delete[] _data;
    _data = nullptr;
    _count = 0;
  }

  int32_t Size() const { return _count; }
  Type *Data() { return _data; }
  const Type *Data() const { return _data; }
  Type &operator[](int i) { return _data[i]; }
  const Type &operator[](int i) const { return _data[i]; }

  double GetMemoryUsed() const override {
    return static_cast<double>(static_cast<uint32_t>(_count) * static_cast<uint32_t>(sizeof(Type)));
  }

private:
  int32_t _count = 0;
  Type *_data = nullptr;
};
