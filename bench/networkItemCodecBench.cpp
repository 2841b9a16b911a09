// 100,000 items (a packed position, a packed orientation and a float in
// signed groups each) encoded into one reserved buffer and decoded again,
// in items per second, beside a memcpy of the same values into a byte
// buffer and back. The counter "allocations" must stay 0 after the reserve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/allocationCounter.hpp"
#include "lib/Network/networkMessageRaw.hpp"

namespace {

// Runs the same three value sequences through the packing codec and through plain copies. NicbData
// builds the values once and both benchmarks read them before their loops, so neither time
// includes generating them. Each iteration writes all items to a byte buffer and then reads them
// all back in the same order.
constexpr int NicbItems = 100000;

struct NicbValues {
  std::vector<Vector3P> positions;
  std::vector<Matrix3P> orientations;
  std::vector<float> floats;
  NicbValues() {
    for (int i = 0; i < NicbItems; ++i) {
      // The remainders keep the coordinates in fixed ranges, with z advancing seven times as fast
      // as x: i = 2000 gives x = 2000, y = 0 and z = 14000 % 12800 = 1200.
      positions.emplace_back(float(i % 12800), float(i % 1000), float((i * 7) % 12800));
      Matrix3P m;
      const float a = float(i) * 0.001f;
      m.SetDirectionAndUp(Vector3P(std::sin(a), 0, std::cos(a)), Vector3P(0, 1, 0));
      orientations.push_back(m);
      floats.push_back(float(i % 100) * 0.01f);
    }
  }
};

const NicbValues &NicbData() {
  static const NicbValues values;
  return values;
}

void BM_NetworkItemsEncodeDecode(benchmark::State &state) {
  const NicbValues &values = NicbData();
  NetworkMessageRaw raw;
  // Twenty bytes for each position, orientation and float together, 2,000,000 in all. This comes
  // before the counter is made, so that the reserve itself is not counted.
  raw.Reserve(NicbItems * 20);
  AllocationCounter allocations;
  for (auto _ : state) {
    raw.Rewind();
    for (int i = 0; i < NicbItems; ++i) {
      raw.WriteVector(values.positions[size_t(i)], NCTVectorPosition);
      raw.WriteMatrix(values.orientations[size_t(i)], NCTMatrixOrientation);
      raw.WriteFloat(values.floats[size_t(i)], NCTFloatMostly0To1);
    }
    NetworkMessageRaw in(raw.GetBuffer().Data(), raw.GetSize());
    Vector3P v;
    Matrix3P m;
    float f = 0;
    for (int i = 0; i < NicbItems; ++i) {
      // The reads must keep the order of the writes and name the same packing for each value, or
      // they would interpret the bytes of another item.
      in.ReadVector(v, NCTVectorPosition);
      in.ReadMatrix(m, NCTMatrixOrientation);
      in.ReadFloat(f, NCTFloatMostly0To1);
    }
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * NicbItems * 3);
  state.counters["allocations"] = double(allocations.Allocations());
}
BENCHMARK(BM_NetworkItemsEncodeDecode);

void BM_NetworkItemsMemcpy(benchmark::State &state) {
  const NicbValues &values = NicbData();
  constexpr size_t itemBytes = sizeof(Vector3P) + sizeof(Matrix3P) + sizeof(float);
  std::vector<uint8_t> bytes(NicbItems * itemBytes);
  for (auto _ : state) {
    uint8_t *at = bytes.data();
    for (int i = 0; i < NicbItems; ++i) {
      std::memcpy(at, &values.positions[size_t(i)], sizeof(Vector3P));
      std::memcpy(at + sizeof(Vector3P), &values.orientations[size_t(i)], sizeof(Matrix3P));
      std::memcpy(at + sizeof(Vector3P) + sizeof(Matrix3P), &values.floats[size_t(i)], sizeof(float));
      at += itemBytes;
    }
    // Makes the compiler treat the buffer as used here, so it cannot drop the copies in or take
    // the values below straight from their sources.
    benchmark::ClobberMemory();
    Vector3P v;
    Matrix3P m;
    float f = 0;
    at = bytes.data();
    for (int i = 0; i < NicbItems; ++i) {
      std::memcpy(&v, at, sizeof(Vector3P));
      std::memcpy(&m, at + sizeof(Vector3P), sizeof(Matrix3P));
      std::memcpy(&f, at + sizeof(Vector3P) + sizeof(Matrix3P), sizeof(float));
      at += itemBytes;
      benchmark::DoNotOptimize(f);
    }
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * NicbItems * 3);
}
BENCHMARK(BM_NetworkItemsMemcpy);

} // namespace
