#pragma once
// One computed hit: the damage it adds to the total and the damage per hit
// point of the target (empty for plain objects). Hits are computed on every
// machine and applied afterwards where the target is local.
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"

struct DamageResult {
  // Short results (a few hit points) stay inside the result.
  static constexpr int InlineHits = 16;

  float total = 0;
  AutoArray<float, MemAllocLocal<float, InlineHits>> hits;

  // Adds the other's total and, element by element, its hits; hits grows to
  // the other's length with new entries starting at 0.
  void Add(const DamageResult &other) {
    total += other.total;
    const int old = hits.Size();
    if (old < other.hits.Size()) {
      hits.Resize(other.hits.Size());
      for (int i = old; i < hits.Size(); ++i) hits[i] = 0;
    }
    for (int i = 0; i < other.hits.Size(); ++i) hits[i] += other.hits[i];
  }
};
