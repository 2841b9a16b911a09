#pragma once
// The engine's unstable in-place quicksort: no recursion (a stack of 30
// ranges, the larger part waiting so the stack never holds more than
// log2(count) ranges), the middle element as pivot, and ranges of at most 8
// elements sorted by repeated selection of the largest. The order of equal
// elements is that of this algorithm, which callers may rely on.
//
// compare(a, b) answers negative when a comes first, 0 for equal, positive
// when b comes first.
#include <utility>

template <class Type, class Compare>
void QuickSortUnstable(Type *base, int count, Compare compare) {
  constexpr int Cutoff = 8;
  constexpr int StackSize = 30;
  if (count < 2) return;
  Type *loStack[StackSize], *hiStack[StackSize];
  int stack = 0;
  Type *lo = base, *hi = base + count - 1;
  for (;;) {
    const int size = int(hi - lo) + 1;
    if (size <= Cutoff) {
      for (Type *top = hi; top > lo; --top) {
        Type *max = lo;
        for (Type *p = lo + 1; p <= top; ++p)
          if (compare(*p, *max) > 0) max = p;
        std::swap(*max, *top);
      }
    } else {
      std::swap(lo[size / 2], *lo);
      Type *loGuy = lo, *hiGuy = hi + 1;
      for (;;) {
        do ++loGuy;
        while (loGuy <= hi && compare(*loGuy, *lo) <= 0);
        do --hiGuy;
        while (hiGuy > lo && compare(*hiGuy, *lo) >= 0);
        if (hiGuy < loGuy) break;
        std::swap(*loGuy, *hiGuy);
      }
      std::swap(*lo, *hiGuy);
      if (hiGuy - 1 - lo >= hi - loGuy) {
        if (lo + 1 < hiGuy) {
          loStack[stack] = lo;
          hiStack[stack] = hiGuy - 1;
          ++stack;
        }
        if (loGuy < hi) {
          lo = loGuy;
          continue;
        }
      } else {
        if (loGuy < hi) {
          loStack[stack] = loGuy;
          hiStack[stack] = hi;
          ++stack;
        }
        if (lo + 1 < hiGuy) {
          hi = hiGuy - 1;
          continue;
        }
      }
    }
    if (--stack < 0) return;
    lo = loStack[stack];
    hi = hiStack[stack];
  }
}
