// The record queries every AI step asks for each unit and target:
// IsKnownBy, GetPositionError and GetAimPosition on 10,000 group records,
// 100 rounds (a million calls each), beside the same arithmetic on a flat
// struct of the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/World/glob.hpp"

namespace {

// Measures three queries on heap-allocated target records against hand-written arithmetic on a
// contiguous array of plain structs. Fill and the initialiser list in BM_PlainRecordQueries give
// both sides the same ages, delays and positions, so a change to one has to be repeated in the
// other. The clock stands still during a run, so each round repeats the same work. The sums only
// keep the results in use; nothing compares them.
constexpr int Records = 10000;
constexpr int Rounds = 100;
constexpr int32_t BenchNow = 1000000;

class BenchTargetType : public EntityAIType {
public:
  BenchTargetType() : EntityAIType(ParamEntryPtr()) { _maxSpeed = 36.0f; }
  bool IsAbstract() const override { return false; }
};

// Records of varied ages: positions known from 0 to 200 s ago.
int32_t AgeOf(int i) { return (i % 200) * 1000; }

void Fill(TargetNormal &record, const EntityAIType *type, int i) {
  record.type = type;
  record.isKnown = true;
  record.spotability = 4.0f;
  record.spotabilityTime = Time(BenchNow - AgeOf(i));
  record.lastSeen = Time(BenchNow - AgeOf(i));
  // Delays fall 1 s before now, at now and 1 s after it in turn, so the known test meets both
  // outcomes.
  record.delay = Time(BenchNow - 1000 + (i % 3) * 1000);
  record.posAccuracy = 5.0f;
  record.posAccuracyTime = Time(BenchNow - AgeOf(i));
  record.position = Vector3P(float(i), 0, 0);
  record.speed = Vector3P(1, 0, 0);
  record.posErrorDirection = Vector3P(0.5f, 0, -0.5f);
}

void BM_TargetRecordQueries(benchmark::State &state) {
  // Set before the queries, since the ages in Fill are counted back from BenchNow; the clock goes
  // back to 0 at the end.
  Glob().time = BenchNow;
  Ref<BenchTargetType> type = new BenchTargetType();
  std::vector<Ref<TargetInGroup>> records;
  records.reserve(Records);
  for (int i = 0; i < Records; ++i) {
    Ref<TargetInGroup> record = new TargetInGroup();
    Fill(*record, type, i);
    records.push_back(record);
  }
  float sum = 0;
  int known = 0;
  for (auto _ : state) {
    for (int round = 0; round < Rounds; ++round)
      for (const Ref<TargetInGroup> &record : records) {
        known += record->IsKnownBy(nullptr);
        sum += record->GetPositionError();
        sum += record->GetAimPosition(nullptr, nullptr, false, nullptr).X();
      }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(known);
  state.SetItemsProcessed(state.iterations() * Rounds * Records * 3);
  Glob().time = 0;
}

struct PlainRecord {
  bool isKnown;
  float spotability;
  int32_t spotabilityTime, lastSeen, delay, posAccuracyTime;
  float posAccuracy, rate;
  Vector3P position, speed, errorDirection;
};

// The error stays at posAccuracy for 5 s, grows at the full rate for the next 5 s and at a tenth
// of it after that, with the age capped at 180 s. With accuracy 5 and rate 1.65, an age of 20 s
// gives e = 15 and 5 + 1.65 * (5 + 1) = 14.9.
inline float PlainError(const PlainRecord &r, int32_t now) {
  const int64_t age = int64_t(now) - r.posAccuracyTime;
  if (age <= 5000) return r.posAccuracy;
  const float e = std::min(float(age) / 1000.0f, 180.0f) - 5.0f;
  return e < 5 ? r.posAccuracy + e * r.rate : r.posAccuracy + r.rate * (5 + (e - 5) * 0.1f);
}

inline bool PlainKnown(const PlainRecord &r, int32_t now) {
  if (!r.isKnown) return false;
  const float t = float(int64_t(now) - r.spotabilityTime) / 1000.0f - 6.0f;
  // Spotability holds for 6 s and then loses 1 per 90 s. The oldest record here, at 199 s, still
  // has about 1.86, so the cut below 0.06 is not reached and the delay decides the result.
  const float spot = t < 0 ? r.spotability : std::clamp(r.spotability - t / 90.0f, 0.0f, 4.0f);
  if (spot < 0.06f && int64_t(now) - r.lastSeen > 120000) return false;
  return now >= r.delay;
}

void BM_PlainRecordQueries(benchmark::State &state) {
  std::vector<PlainRecord> records;
  records.reserve(Records);
  // The values are matched to the fields by position, and four of them are neighbouring int32_t
  // times, so reordering PlainRecord would mix them up without a compile error.
  for (int i = 0; i < Records; ++i)
    records.push_back({true, 4.0f, BenchNow - AgeOf(i), BenchNow - AgeOf(i), BenchNow - 1000 + (i % 3) * 1000,
                       BenchNow - AgeOf(i), 5.0f, 1.65f, Vector3P(float(i), 0, 0), Vector3P(1, 0, 0),
                       Vector3P(0.5f, 0, -0.5f)});
  const int32_t now = BenchNow;
  float sum = 0;
  int known = 0;
  for (auto _ : state) {
    for (int round = 0; round < Rounds; ++round)
      for (const PlainRecord &r : records) {
        known += PlainKnown(r, now);
        sum += PlainError(r, now);
        // Movement is projected for at most 10 s: record 20, aged 20 s, gives X = 20 + 10 + 0.5 *
        // 5 = 32.5.
        const float t = std::min(float(int64_t(now) - r.posAccuracyTime) / 1000.0f, 10.0f);
        sum += (r.position + r.speed * t + r.errorDirection * r.posAccuracy).X();
      }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(known);
  state.SetItemsProcessed(state.iterations() * Rounds * Records * 3);
}

BENCHMARK(BM_TargetRecordQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRecordQueries)->Unit(benchmark::kMillisecond);

} // namespace
