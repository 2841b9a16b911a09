/*
 * Keeps one counter per name in a single block: Count scans it from the front, adds to a match or
 * appends a new item, and calls Grow only when the block is full.
 */
#include "El/Statistics/statistics.hpp"

#include <algorithm>
#include <cstring>

#include "Es/Platform/globalMemory.hpp"

StatisticsByName::~StatisticsByName() { Platform::GlobalFree(_items); }

// Starting empty, the capacity goes 32, 64, 96, then 144, as half of 96 exceeds 32.
bool StatisticsByName::Grow() {
  // The growth rule of the system's growable arrays.
  int64_t capacity = int64_t(_count) + std::max<int64_t>(32, _capacity / 2);
  size_t bytes = size_t(capacity) * sizeof(Item);
  // Success keeps _items as it is, so this path relies on the block not moving.
  if (_items && Platform::GlobalReAlloc(_items, bytes, Platform::GmemFixed)) {
    _capacity = int32_t(capacity);
    return true;
  }
  auto *items = static_cast<Item *>(Platform::GlobalAlloc(Platform::GmemFixed, bytes));
  // The old block and capacity are still intact here, so existing counters survive a failed
  // growth.
  if (!items) return false;
  if (_count) std::memcpy(items, _items, size_t(_count) * sizeof(Item));
  Platform::GlobalFree(_items);
  _items = items;
  _capacity = int32_t(capacity);
  return true;
}

void StatisticsByName::Count(const char *name, int32_t amount) {
  char key[NameLength + 1];
  // strncpy writes no terminator when the name fills the key, hence the explicit zero after it.
  std::strncpy(key, name, sizeof(key));
  key[NameLength] = 0;
  for (int i = 0; i < _count; ++i) {
    if (std::strcmp(_items[i].name, key) == 0) {
      _items[i].count += amount;
      return;
    }
  }
  if (_count == _capacity && !Grow()) return;
  Item &item = _items[_count++];
  std::memset(item.name, 0, sizeof(item.name));
  std::memcpy(item.name, key, std::strlen(key));
  item.count = amount;
}
