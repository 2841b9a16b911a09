#pragma once
// OwnedBytes: a block of bytes from the language heap that the object owns.
#include <cstdint>

class OwnedBytes {
public:
  OwnedBytes() = default;
  // n bytes (uninitialised); a negative n counts as 0.
  explicit OwnedBytes(int32_t n) { Allocate(n); }
  // n bytes holding a copy of src[0, n).
  OwnedBytes(const void *src, int32_t n) { Allocate(src, n); }
  OwnedBytes(OwnedBytes &&src) noexcept : _data(src._data), _size(src._size) {
    src._data = nullptr;
    src._size = 0;
  }
  OwnedBytes &operator=(OwnedBytes &&src) noexcept;
  OwnedBytes(const OwnedBytes &) = delete;
  OwnedBytes &operator=(const OwnedBytes &) = delete;
  ~OwnedBytes() { Free(); }

  // Replaces the block by a new one of n bytes (with a copy of src).
  void Allocate(int32_t n);
  void Allocate(const void *src, int32_t n);
  // Releases the block; data becomes null and the size 0.
  void Free();

  char *Data() { return _data; }
  const char *Data() const { return _data; }
  int32_t Size() const { return _size; }

private:
  char *_data = nullptr;
  int32_t _size = 0;
};
