/*
 * Moves, replaces and releases an owned byte block, calling Free before another block is taken
 * over.
 */
#include "Es/Containers/ownedBytes.hpp"

#include <cstring>

OwnedBytes &OwnedBytes::operator=(OwnedBytes &&src) noexcept {
  // Without this test a self-move would free the block it then takes.
  if (this != &src) {
    Free();
    _data = src._data;
    _size = src._size;
    src._data = nullptr;
    src._size = 0;
  }
  return *this;
}

void OwnedBytes::Allocate(int32_t n) {
  Free();
  if (n < 0) n = 0;
  _data = new char[n];
  _size = n;
}

void OwnedBytes::Allocate(const void *src, int32_t n) {
  Allocate(n);
  if (src && _size > 0) std::memcpy(_data, src, size_t(_size));
}

void OwnedBytes::Free() {
  delete[] _data;
  _data = nullptr;
  _size = 0;
}
