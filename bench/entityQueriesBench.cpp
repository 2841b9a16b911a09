// The sensing questions target knowledge asks for every pair of sensor and
// target: Visible, Audible and CanBeLockedBy on 10,000 AI entities of one
// type, 100 rounds, beside the same formulas written as one plain inline
// function over the same values. Both report queries per second (three per
// entity and round).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Shape/shape.hpp"

namespace {

constexpr int QueryEntities = 10000;
constexpr int QueryRounds = 100;

// The base class gets an empty entry, so the values the queries need are set by hand.
// BM_PlainQueries repeats the 2, the 1 and the infrared flag as literals; a change here must be
// made there too, or the two rows stop comparing the same work.
class BenchQueryType : public EntityAIType {
public:
  BenchQueryType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _camouflage = 2.0f;
    _audible = 1.0f;
    _flags[FlagIrTarget] = true;
  }
  bool IsAbstract() const override { return false; }
};

// The entities move at speeds spread over 0..20 m/s; a third of them have
// fired recently.
float SpeedOf(int i) { return float(i % 200) * 0.1f; }
// The speeds repeat every 200 entities and the shots every 3, so each speed occurs both with and
// without fire within 600 entities.
float FireVisibilityOf(int i) { return i % 3 == 0 ? 7.0f : 0.0f; }

void BM_EntityQueries(benchmark::State &state) {
  // Type, shape and ammunition are declared before the vector, so these references are released
  // after those of the entities.
  Ref<BenchQueryType> type = new BenchQueryType();
  Ref<LODShapeWithShadow> shape = new LODShapeWithShadow();
  shape->_boundingSphere = 5.0f;
  Ref<AmmoType> ammo = new AmmoType();
  ammo->irLock = true;
  std::vector<Ref<EntityAIFull>> entities;
  entities.reserve(QueryEntities);
  for (int i = 0; i < QueryEntities; ++i) {
    Ref<EntityAIFull> entity = new EntityAIFull(shape, type, CreateObjectId{});
    entity->SetSpeed(Vector3P(0, 0, SpeedOf(i)));
    entity->SetFireVisibility(FireVisibilityOf(i), FireVisibilityOf(i) * 0.5f, 1.0f);
    entities.push_back(entity);
  }
  float sum = 0;
  int locks = 0;
  for (auto _ : state) {
    for (int round = 0; round < QueryRounds; ++round)
      for (const Ref<EntityAIFull> &entity : entities) {
        const EntityAI *target = entity.GetRef();
        sum += target->Visible() + target->Audible();
        locks += target->CanBeLockedBy(ammo);
      }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(locks);
  state.SetItemsProcessed(state.iterations() * QueryRounds * QueryEntities * 3);
}

struct PlainTarget {
  float camouflage, audible, size, speed, fireVisibility, fireAudibility;
  bool engineOn, laserTarget, irTarget, airborne;
};
struct PlainAmmo {
  bool irLock, laserLock, airLock;
};

inline void PlainQueries(const PlainTarget &t, const PlainAmmo &a, float &visible, float &audible, bool &lock) {
  const float v = std::fabs(t.speed);
  const float v3 = 3.0f * v;
  // With camouflage 2 and size 5 the value stays 2 up to 3.33 m/s, is 2 * 30 / 5 = 12 at 10 m/s,
  // and stops at 16 from 13.33 m/s, where the factor reaches 8. The outer max matters only for a
  // camouflage below 1.
  float seen = v3 <= t.camouflage * t.size ? t.camouflage : std::max(t.camouflage * std::min(v3 / t.size, 8.0f), t.camouflage);
  visible = std::max(seen, t.fireVisibility);
  // For size 5, audible 1 and a running engine this gives 0.75 up to 0.5 m/s and 1.2 + 1.5 = 2.7
  // at 10 m/s.
  const float heard = v <= 0.1f * t.size ? t.audible * (t.engineOn ? 0.75f : 0.1f)
                                         : t.audible * (std::min(4.0f, v * 0.6f / t.size) + 1.5f);
  audible = std::max(heard, t.fireAudibility);
  // For a laser target laserLock alone decides. Otherwise any one of three mismatches refuses the
  // lock; the values used here have none, so every query adds one to locks.
  if (t.laserTarget) lock = a.laserLock;
  else lock = !(a.laserLock && !a.irLock) && !(t.airborne && !a.airLock) && !(!t.irTarget && a.irLock);
}

void BM_PlainQueries(benchmark::State &state) {
  std::vector<PlainTarget> targets;
  targets.reserve(QueryEntities);
  for (int i = 0; i < QueryEntities; ++i)
    targets.push_back({2.0f, 1.0f, 5.0f, SpeedOf(i), FireVisibilityOf(i), FireVisibilityOf(i) * 0.5f, true, false,
                       true, false});
  const PlainAmmo ammo{true, false, false};
  float sum = 0;
  int locks = 0;
  for (auto _ : state) {
    for (int round = 0; round < QueryRounds; ++round)
      for (const PlainTarget &target : targets) {
        // Keeps the compiler from working out a target's results once and reusing them in all 100
        // rounds.
        benchmark::DoNotOptimize(target);
        float visible, audible;
        bool lock;
        PlainQueries(target, ammo, visible, audible, lock);
        sum += visible + audible;
        locks += lock;
      }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(locks);
  state.SetItemsProcessed(state.iterations() * QueryRounds * QueryEntities * 3);
}

} // namespace

BENCHMARK(BM_EntityQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQueries)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
