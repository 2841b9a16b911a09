#pragma once
// StatisticsByName: a small table of counters keyed by a short text, in the
// order the names first appeared. Diagnostic code fills one to summarise a
// population by kind and hands it to its caller, who owns it from then on.
//
// Names take part up to their first 111 characters and match byte for byte
// (case-sensitive). Look-up is linear. The items live in one block of the
// platform's global memory; a table is filled by one thread.
#include <cstdint>

class StatisticsByName {
public:
  static constexpr int NameSize = 124;
  static constexpr int NameLength = 111;

  struct Item {
    char name[NameSize];
    int32_t count;
  };

  StatisticsByName() = default;
  ~StatisticsByName();
  StatisticsByName(const StatisticsByName &) = delete;
  StatisticsByName &operator=(const StatisticsByName &) = delete;

  // Adds amount to the counter of name (a new item starts at 0). When the
  // table cannot grow, the new name is not counted.
  void Count(const char *name, int32_t amount);

  int Size() const { return _count; }
  const Item &operator[](int i) const { return _items[i]; }

private:
  bool Grow();

  Item *_items = nullptr;
  int32_t _count = 0;
  int32_t _capacity = 0;
};
