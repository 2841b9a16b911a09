// CRC-32 in bytes per second (Google Benchmark reports it as MB/s and GB/s):
// the table-driven calculator against zlib's crc32 over the same buffers.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "El/Common/crc32.hpp"

namespace {

// Measures checksum throughput on repeatable pseudo-random bytes, whole or in blocks, with zlib as
// the yardstick. A fixed start value makes buffers of equal size identical, so both
// implementations read the same data. Each byte is the top one of a 32-bit linear congruential
// step that wraps on overflow, since the low bits of such a generator repeat quickly.
std::vector<unsigned char> MakeBuffer(size_t size) {
  std::vector<unsigned char> data(size);
  uint32_t x = 0x12345678u;
  for (auto &b : data) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<unsigned char>(x >> 24);
  }
  return data;
}

void BM_CRCCalculator(benchmark::State &state) {
  auto data = MakeBuffer(static_cast<size_t>(state.range(0)));
  CRCCalculator calc;
  for (auto _ : state) {
    uint32_t crc = calc.CRC(data.data(), static_cast<int32_t>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Incremental use as files are checksummed: 64 KB blocks.
void BM_CRCCalculatorBlocks(benchmark::State &state) {
  auto data = MakeBuffer(static_cast<size_t>(state.range(0)));
  CRCCalculator calc;
  const size_t block = 64 * 1024;
  for (auto _ : state) {
    // Add carries the running state from block to block; without a reset, each iteration would
    // continue the previous checksum.
    calc.Reset();
    uint32_t crc = 0;
    for (size_t pos = 0; pos < data.size(); pos += block) {
      // Shortens the last block when the size is no multiple of 64 KB.
      size_t n = std::min(block, data.size() - pos);
      crc = calc.Add(data.data() + pos, static_cast<int32_t>(n));
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State &state) {
  auto data = MakeBuffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // With a null buffer zlib returns its starting value.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_CRCCalculator)->Arg(4096)->Arg(1 << 20);
// 4 MB makes 64 full blocks.
BENCHMARK(BM_CRCCalculatorBlocks)->Arg(1 << 22);
BENCHMARK(BM_ZlibCrc32)->Arg(4096)->Arg(1 << 20);
