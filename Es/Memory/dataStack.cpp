#include "Es/Memory/dataStack.hpp"

#include <cstdlib>

#include "Es/Framework/appFrame.hpp"

namespace {
constexpr const char *DataStackSource = "Es/Memory/dataStack";
constexpr int DataStackTopLine = 61;
} // namespace

void *DataStack::Push(size_t bytes) {
  bytes = (bytes + 15) & ~size_t(15);
  if (!_data) _data.reset(new unsigned char[Capacity]);
  if (_used + bytes > Capacity) return std::malloc(bytes);
  void *block = _data.get() + _used;
  _used += bytes;
  return block;
}

void DataStack::Pop(void *block, size_t bytes) {
  bytes = (bytes + 15) & ~size_t(15);
  unsigned char *p = static_cast<unsigned char *>(block);
  if (!_data || p < _data.get() || p >= _data.get() + Capacity) {
    std::free(block);
    return;
  }
  if (p + bytes != _data.get() + _used) {
    FailedAssertion(DataStackSource, DataStackTopLine, "block==top");
    return;
  }
  _used -= bytes;
}

DataStack &MainDataStack() {
  static DataStack stack;
  return stack;
}
