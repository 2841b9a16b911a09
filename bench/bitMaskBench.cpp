// An acknowledgement window of 1024 bits that slides as sequence numbers
// grow: Set of each new number, NextSet scans from the window's start, and a
// slide by one word whenever the window is full. The same work on a
// std::bitset<1024> (shifting by 32 for the slide) stands beside it.
#include <benchmark/benchmark.h>

#include <bitset>

#include "Es/Containers/bitMask.hpp"

namespace {

constexpr int WindowBits = 1024;

// Sets every number in turn; when the window is full its lowest word is
// cleared and the window slides up by it. One operation per number.
void BM_BitMaskSetSlide(benchmark::State &state) {
  BitMask mask;
  int32_t next = 0, low = 0;
  for (auto _ : state) {
    mask.Set(next++);
    if (next - low >= WindowBits) {
      mask.SetRange(low, 32, false);
      low += 32;
      mask.Slide(true, BitMask::NoNumber);
    }
  }
  benchmark::DoNotOptimize(mask.CountSet());
  state.SetItemsProcessed(state.iterations());
}

void BM_BitsetSetSlide(benchmark::State &state) {
  std::bitset<WindowBits> bits;
  int32_t next = 0, low = 0;
  for (auto _ : state) {
    bits.set(size_t(next++ - low));
    if (next - low >= WindowBits) {
      bits >>= 32;
      low += 32;
    }
  }
  benchmark::DoNotOptimize(bits.count());
  state.SetItemsProcessed(state.iterations());
}

// Every eighth number of a full window is missing; each operation finds the
// next set number after the previous one, wrapping at the window's end.
void BM_BitMaskNextSet(benchmark::State &state) {
  BitMask mask;
  for (int i = 0; i < WindowBits; ++i)
    if (i % 8) mask.Set(i);
  int32_t at = -1;
  for (auto _ : state) {
    at = mask.NextSet(at);
    if (at == BitMask::NoNumber) at = -1;
    benchmark::DoNotOptimize(at);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BitsetNextSet(benchmark::State &state) {
  std::bitset<WindowBits> bits;
  for (int i = 0; i < WindowBits; ++i)
    if (i % 8) bits.set(size_t(i));
  size_t at = 0;
  bool started = false;
  for (auto _ : state) {
    at = started ? bits._Find_next(at) : bits._Find_first();
    started = at < WindowBits;
    benchmark::DoNotOptimize(at);
  }
  state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_BitMaskSetSlide);
BENCHMARK(BM_BitsetSetSlide);
BENCHMARK(BM_BitMaskNextSet);
BENCHMARK(BM_BitsetNextSet);
