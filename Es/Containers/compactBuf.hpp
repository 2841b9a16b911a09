#pragma once
// compactBuf: a counted array in one heap block from the language heap:
// {count of holders (plain increments), element count, the elements}. The
// releasing holder frees the block directly; deleting one through the class
// is a fault that is reported and frees nothing.
#include <cstddef>
#include <cstdint>
#include <new>

// Reports "delete: Should be never used." (Es/Containers/compactBuf, line 97).
void CompactBufDeleteReported();

template <class Type>
class compactBuf {
public:
  // A new block of n elements (n >= 0) with holder count 0. Plain elements
  // stay uninitialised; objects are default-constructed.
  static compactBuf *New(int32_t n) {
    if (n < 0) n = 0;
    void *mem = ::operator new(DataOffset() + sizeof(Type) * size_t(n));
    compactBuf *buf = ::new (mem) compactBuf(n);
    Type *data = buf->Data();
    for (int32_t i = 0; i < n; ++i) ::new (static_cast<void *>(data + i)) Type;
    return buf;
  }

  // Destroys nothing: the elements go with the block in Release.
  ~compactBuf() = default;
  compactBuf(const compactBuf &) = delete;
  compactBuf &operator=(const compactBuf &) = delete;

  int32_t AddRef() { return ++_count; }
  // Count - 1; the block is freed when the count reaches 0. Returns the new
  // count.
  int32_t Release() {
    int32_t count = --_count;
    if (count == 0) Free(this);
    return count;
  }
  int32_t RefCounter() const { return _count; }
  int32_t Size() const { return _size; }
  Type *Data() { return reinterpret_cast<Type *>(reinterpret_cast<char *>(this) + DataOffset()); }
  const Type *Data() const {
    return reinterpret_cast<const Type *>(reinterpret_cast<const char *>(this) + DataOffset());
  }
  Type &operator[](int i) { return Data()[i]; }
  const Type &operator[](int i) const { return Data()[i]; }

  // Blocks are freed by Release only.
  static void operator delete(void *) { CompactBufDeleteReported(); }

  static constexpr size_t DataOffset() {
    return (sizeof(Header) + alignof(Type) - 1) / alignof(Type) * alignof(Type);
  }

private:
  struct Header {
    int32_t count;
    int32_t size;
  };
  explicit compactBuf(int32_t n) : _count(0), _size(n) {}

  static void Free(compactBuf *buf) {
    Type *data = buf->Data();
    for (int32_t i = 0; i < buf->_size; ++i) data[i].~Type();
    buf->~compactBuf();
    ::operator delete(static_cast<void *>(buf));
  }

  int32_t _count;
  int32_t _size;
};
