// One million update errors of a 20-item message (10 floats with the
// absolute difference, 5 vectors with the distance, 5 ints compared for
// inequality) through the format's error table, beside a hand-written sum
// over a plain structure of the same values, and beside the least the walk
// must do per item.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>

#include "lib/Network/networkMessage.hpp"

namespace {

constexpr int64_t NuebPairs = 1000000;

struct NuebMessage : NetworkMessage {
  size_t GetSize() const override { return sizeof(*this); }
  float f[10] = {};
  Vector3P v[5] = {};
  int32_t i[5] = {};
};

// The items bound by index: a member pointer cannot name an array element,
// so each item reads its element through a small binding of its own.
template <int K>
void *NuebFloat(NetworkMessage &m) { return &static_cast<NuebMessage &>(m).f[K]; }
template <int K>
void *NuebVector(NetworkMessage &m) { return &static_cast<NuebMessage &>(m).v[K]; }
template <int K>
void *NuebInt(NetworkMessage &m) { return &static_cast<NuebMessage &>(m).i[K]; }

// The 20 items; members are bound by the bench (CopyBinding).
NetworkMessageFormat NuebFormat() {
  NetworkMessageFormat f;
  for (int k = 0; k < 10; ++k)
    f.Add(("f" + std::to_string(k)).c_str(), NDTFloat, NCTNone, 0.0f, NetworkErrorType::AbsDif, 1.0f);
  for (int k = 0; k < 5; ++k)
    f.Add(("v" + std::to_string(k)).c_str(), NDTVector, NCTNone, VZero, NetworkErrorType::AbsDif, 2.0f);
  for (int k = 0; k < 5; ++k)
    f.Add(("i" + std::to_string(k)).c_str(), NDTInteger, NCTNone, int32_t(0), NetworkErrorType::NotEqual, 3.0f);
  return f;
}

float NuebHandWritten(const NuebMessage &a, const NuebMessage &b) {
  float sum = 0.0f;
  for (int k = 0; k < 10; ++k) sum += 1.0f * std::fabs(a.f[k] - b.f[k]);
  for (int k = 0; k < 5; ++k) sum += 2.0f * a.v[k].Distance(b.v[k]);
  for (int k = 0; k < 5; ++k) sum += a.i[k] != b.i[k] ? 3.0f : 0.0f;
  return sum;
}

void NuebFill(NuebMessage &a, NuebMessage &b) {
  for (int k = 0; k < 10; ++k) {
    a.f[k] = float(k);
    b.f[k] = float(k) * 1.5f;
  }
  for (int k = 0; k < 5; ++k) {
    a.v[k] = Vector3P(float(k), 1, 2);
    b.v[k] = Vector3P(1, float(k), 3);
    a.i[k] = k;
    b.i[k] = k & 1;
  }
}

void BM_UpdateErrorThroughTheFormat(benchmark::State &state) {
  NetworkMessageFormat format = NuebFormat();
  const auto bind = [&](int index, void *(*member)(NetworkMessage &)) {
    NetworkFormatItem item = format[index];
    item.member = member;
    format.CopyBinding(index, item);
  };
  void *(*floats[])(NetworkMessage &) = {NuebFloat<0>, NuebFloat<1>, NuebFloat<2>, NuebFloat<3>, NuebFloat<4>,
                                         NuebFloat<5>, NuebFloat<6>, NuebFloat<7>, NuebFloat<8>, NuebFloat<9>};
  void *(*vectors[])(NetworkMessage &) = {NuebVector<0>, NuebVector<1>, NuebVector<2>, NuebVector<3>, NuebVector<4>};
  void *(*ints[])(NetworkMessage &) = {NuebInt<0>, NuebInt<1>, NuebInt<2>, NuebInt<3>, NuebInt<4>};
  for (int k = 0; k < 10; ++k) bind(k, floats[k]);
  for (int k = 0; k < 5; ++k) bind(10 + k, vectors[k]);
  for (int k = 0; k < 5; ++k) bind(15 + k, ints[k]);
  NuebMessage a, b;
  NuebFill(a, b);
  for (auto _ : state) benchmark::DoNotOptimize(NetworkFormatError(format, a, b));
}
BENCHMARK(BM_UpdateErrorThroughTheFormat)->Iterations(NuebPairs);

// The least a walk over a format must do per item: reach both values
// through a type-erased binding (here a plain function, cheaper than the
// format's) and apply the item's rule with its coefficient: three indirect
// calls per item, with no check and no loop over the format's items.
void BM_UpdateErrorFloorOfTheWalk(benchmark::State &state) {
  const NetworkMessageFormat format = NuebFormat();
  NetworkErrorRule rules[20];
  float coefs[20];
  void *(*const members[20])(NetworkMessage &) = {
      NuebFloat<0>,  NuebFloat<1>,  NuebFloat<2>,  NuebFloat<3>,  NuebFloat<4>,  NuebFloat<5>,  NuebFloat<6>,
      NuebFloat<7>,  NuebFloat<8>,  NuebFloat<9>,  NuebVector<0>, NuebVector<1>, NuebVector<2>, NuebVector<3>,
      NuebVector<4>, NuebInt<0>,    NuebInt<1>,    NuebInt<2>,    NuebInt<3>,    NuebInt<4>};
  for (int k = 0; k < 20; ++k) {
    rules[k] = format[k].errorRule;
    coefs[k] = format[k].errorCoef;
  }
  NuebMessage a, b;
  NuebFill(a, b);
  for (auto _ : state) {
    benchmark::DoNotOptimize(&a);
    float sum = 0.0f;
    for (int k = 0; k < 20; ++k) sum += coefs[k] * rules[k](members[k](a), members[k](b));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_UpdateErrorFloorOfTheWalk)->Iterations(NuebPairs);

void BM_UpdateErrorHandWritten(benchmark::State &state) {
  NuebMessage a, b;
  NuebFill(a, b);
  for (auto _ : state) {
    benchmark::DoNotOptimize(&a);
    benchmark::DoNotOptimize(NuebHandWritten(a, b));
  }
}
BENCHMARK(BM_UpdateErrorHandWritten)->Iterations(NuebPairs);

} // namespace
