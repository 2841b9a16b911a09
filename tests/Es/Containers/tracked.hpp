#pragma once
// Counts live instances, so tests see that every element is destroyed once.
struct Tracked {
  static int &Live() {
    static int live = 0;
    return live;
  }
  int value = 0;
  Tracked() { ++Live(); }
  Tracked(int v) : value(v) { ++Live(); }
  Tracked(const Tracked &o) : value(o.value) { ++Live(); }
  Tracked &operator=(const Tracked &o) = default;
  ~Tracked() { --Live(); }
  bool operator==(const Tracked &o) const { return value == o.value; }
};
