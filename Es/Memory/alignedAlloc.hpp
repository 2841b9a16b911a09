#pragma once
// Blocks of 16-byte aligned memory for buffers that four-wide vector code
// reads and writes with aligned loads and stores.
#include <cstddef>
#include <new>

constexpr std::size_t AlignedAllocAlignment = 16;

// size bytes aligned to 16; throws std::bad_alloc like operator new.
inline void *AlignedAlloc(std::size_t size) { return ::operator new(size, std::align_val_t(AlignedAllocAlignment)); }

// Frees a block of AlignedAlloc; null does nothing.
inline void AlignedFree(void *block) {
  if (block) ::operator delete(block, std::align_val_t(AlignedAllocAlignment));
}

// An owned aligned array of count elements of a trivial type, left
// uninitialised.
template <class T> class AlignedArray {
public:
  AlignedArray() = default;
  explicit AlignedArray(std::size_t count) : _data(static_cast<T *>(AlignedAlloc(count * sizeof(T)))), _count(count) {}
  ~AlignedArray() { AlignedFree(_data); }
  AlignedArray(const AlignedArray &) = delete;
  AlignedArray &operator=(const AlignedArray &) = delete;
  AlignedArray(AlignedArray &&other) noexcept : _data(other._data), _count(other._count) {
    other._data = nullptr;
    other._count = 0;
  }
  AlignedArray &operator=(AlignedArray &&other) noexcept {
    if (this != &other) {
      AlignedFree(_data);
      _data = other._data;
      _count = other._count;
      other._data = nullptr;
      other._count = 0;
    }
    return *this;
  }

  T *Data() const { return _data; }
  std::size_t Size() const { return _count; }
  T &operator[](std::size_t i) const { return _data[i]; }
  explicit operator bool() const { return _data != nullptr; }

private:
  T *_data = nullptr;
  std::size_t _count = 0;
};
