// Threat sums: EntityAIFull::GetThreat of an entity with three weapon
// holders of four muzzles x three modes each, and the strategic threat of
// its type, 1,000,000 calls each, beside a plain loop over flat arrays of
// the same mode values computing the same maxima and sums. The heap
// requests inside the timed loops are counted (the sums make none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "bench/allocationCounter.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {

// Builds one entity whose holders carry the same configured gun, copies the mode values into flat
// arrays, and times the engine's threat sums against plain loops over those copies.
// BenchThreatSetup owns both sides and is built once, on the first BenchThreat() call, outside
// timing. Live threat uses the rounds loaded in each holder, strategic threat the full magazine
// count and the weapons listed by the type. BM_SumsAgree is registered first and checks that both
// sides give the same answers over the same distances.
constexpr int BenchHolders = 3;
constexpr int BenchCalls = benchsmoke::Size(1000000, 1000);
// The distances run from 20 to 20 + 12.5 * 63 = 807.5. Only the last lies past the longest
// maxRange, 800, so the out-of-range exit is exercised too.
constexpr int BenchDistances = 64;

// Muzzles A and C take the shared modes unchanged. B stretches Single to 800, which sets the range
// of a whole holder. The Auto in D names BenchMode as its base, not the Auto of BenchMuzzle, so it
// states only its own minRange and maxRangeProbab over the BenchMode values.
const char *const BenchThreatConfig = R"(
class CfgVehicles {};
class CfgAmmo { class BenchRound { simulation = "shotBullet"; hit = 8; }; };
class CfgMagazines { class BenchMag { count = 40; ammo = "BenchRound"; }; };
class BenchMode {
  minRange = 10; minRangeProbab = 0.2; midRange = 150; midRangeProbab = 0.7; maxRange = 600; maxRangeProbab = 0.1;
  reloadTime = 0.2;
};
class BenchMuzzle {
  magazines[] = {"BenchMag"}; modes[] = {"Single", "Burst", "Auto"};
  class Single : BenchMode {};
  class Burst : BenchMode { midRange = 100; midRangeProbab = 0.6; reloadTime = 0.1; };
  class Auto : BenchMode { maxRange = 300; midRangeProbab = 0.9; reloadTime = 0.05; };
};
class CfgWeapons {
  class BenchGun {
    type = 1; muzzles[] = {"A", "B", "C", "D"};
    class A : BenchMuzzle {};
    class B : BenchMuzzle { class Single : BenchMode { maxRange = 800; }; };
    class C : BenchMuzzle {};
    class D : BenchMuzzle { class Auto : BenchMode { minRange = 50; maxRangeProbab = 0.3; }; };
  };
};
)";

class BenchThreatType : public EntityAIType {
public:
  BenchThreatType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    // The plain timed loops multiply by the first value but BM_SumsAgree does not, which holds
    // only while that value is 1.
    _threat[0] = 1, _threat[1] = 0.5f, _threat[2] = 0.2f;
    _sensitivity = 2.5f;
    _sensitivityEar = 0.5f;
  }
  bool IsAbstract() const override { return false; }
  void Give(WeaponType *weapon) { _weapons.Add(Ref<WeaponType>(weapon)); }
};

// Three manned holders, walked as a crewed vehicle walks its own weapons
// and its turrets.
class BenchThreatEntity : public EntityAIFull {
public:
  explicit BenchThreatEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {
    for (int i = 1; i < BenchHolders; ++i) extra[i - 1] = std::make_unique<WeaponsState>();
  }
  // Index 0 is the holder the base class already has; 1 and 2 are the extra ones made in the
  // constructor.
  WeaponsState &Holder(int index) { return index == 0 ? _weaponsState : *extra[index - 1]; }
  // A true answer from func ends the walk early and is passed on. The cast is needed because the
  // context carries a pointer to a holder that may be changed, while the walk itself is const.
  bool ForEachTurret(ITurretFunc &func) const override {
    auto *self = const_cast<BenchThreatEntity *>(this);
    TurretContext context;
    context._gunner = gunner;
    for (int i = 0; i < BenchHolders; ++i) {
      context._weapons = &self->Holder(i);
      if (func(self, context)) return true;
    }
    return false;
  }
  std::unique_ptr<WeaponsState> extra[BenchHolders - 1];
  // Not owned here: BenchThreatSetup holds the reference and must release the entity before the
  // person.
  Person *gunner = nullptr;
};

// The mode values the plain loops read, flat.
struct FlatMode {
  // The setup fills these by position, so the order of the fields must match its initializer list.
  float minRange, minP, midRange, midP, maxRange, maxP, slopeNear, slopeFar, reloadTime;
};
struct FlatMuzzle {
  FlatMode modes[3];
  // rounds is what the magazine holds now, for the live sum; count is a full magazine, for the
  // strategic sum.
  float hit, rounds, count;
};

struct BenchThreatSetup {
  BenchThreatSetup() {
    // The core commands and simple expressions are registered before the config is parsed, and the
    // config is parsed before any type is made from it.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    const std::string text = BenchThreatConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    type = new BenchThreatType();
    entity = new BenchThreatEntity(type);
    gunner = new Person(nullptr, type, CreateObjectId{});
    entity->gunner = gunner;
    Ref<WeaponType> gun = WeaponTypes().New("BenchGun");
    for (int h = 0; h < BenchHolders; ++h) {
      // The type receives the gun once per holder, so its own weapon list covers the same twelve
      // muzzles as the flat array.
      type->Give(gun);
      WeaponsState &state = entity->Holder(h);
      state.AddWeapon(nullptr, gun);
      for (int m = 0; m < gun->GetMuzzles().Size(); ++m) {
        Ref<Magazine> magazine = new Magazine(MagazineTypes().New("BenchMag"));
        // The remainder is taken before the 10 is added, so loads vary between muzzles but stay
        // within 10 to 40, the magazine's count. Holder 1, muzzle 1 gives 35 % 31 + 10 = 14.
        magazine->SetAmmo(10 + 7 * (h * 4 + m) % 31);
        state.AddMagazine(nullptr, magazine);
        state.AttachMagazine(gun->GetMuzzles()[m], magazine);
        FlatMuzzle flat{};
        const MuzzleType &muzzle = *gun->GetMuzzles()[m];
        for (int i = 0; i < 3; ++i) {
          const WeaponModeType &mode = *muzzle._modes[i];
          flat.modes[i] = {mode._minRange, mode._minRangeProbab, mode._midRange,  mode._midRangeProbab,
                           mode._maxRange, mode._maxRangeProbab, mode._slopeNear, mode._slopeFar,
                           mode._reloadTime};
        }
        flat.hit = muzzle._typicalMagazine->GetAmmo()->hit;
        flat.rounds = float(magazine->GetAmmo());
        flat.count = float(muzzle._typicalMagazine->GetMaxAmmo());
        // Muzzles are stored holder by holder, the grouping PlainLiveThreat relies on to find each
        // holder's share.
        flats.push_back(flat);
      }
    }
    for (int i = 0; i < BenchDistances; ++i) {
      const float d = 20.0f + 12.5f * float(i);
      // Stored squared, since the threat calls take a squared distance.
      distances2[i] = d * d;
    }
  }
  ~BenchThreatSetup() {
    // Cleared by hand because members are destroyed only after this body: otherwise the type banks
    // and the config would be cleared while these references were still held. The entity goes
    // first, as it points at the gunner.
    entity = nullptr;
    gunner = nullptr;
    type = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
  }
  Ref<BenchThreatType> type;
  Ref<BenchThreatEntity> entity;
  Ref<Person> gunner;
  std::vector<FlatMuzzle> flats;
  float distances2[BenchDistances] = {};
};

BenchThreatSetup &BenchThreat() {
  static BenchThreatSetup setup;
  return setup;
}

// Two straight lines meet at midRange, and outside minRange to maxRange the result is 0. The far
// line is measured back from maxRange, so x = maxRange gives exactly maxP. With a minRange of 50,
// x = 45 gives 0.
float FlatHit(const FlatMode &m, float x) {
  if (x < m.midRange) return x < m.minRange ? 0 : m.minP + (x - m.minRange) * m.slopeNear;
  return x > m.maxRange ? 0 : m.maxP + (x - m.maxRange) * m.slopeFar;
}
// The smaller of the rounds at hand and what the reload time allows. A reload of 0.2 allows 300,
// so a load of 40 is the limit. The 0.01 floor prevents a division by zero.
float FlatShots(const FlatMode &m, float rounds) { return std::min(rounds, 60.0f / std::max(m.reloadTime, 0.01f)); }

// The live sum over the flat arrays: per holder its range test, per muzzle
// the best mode.
float PlainLiveThreat(const std::vector<FlatMuzzle> &flats, float d2, float w) {
  float sum = 0;
  // Assumes each holder has the same number of muzzles, here 12 / 3 = 4.
  const int perHolder = int(flats.size()) / BenchHolders;
  for (int h = 0; h < BenchHolders; ++h) {
    const FlatMuzzle *muzzles = flats.data() + h * perHolder;
    float maxRange = 0;
    for (int m = 0; m < perHolder; ++m)
      for (const FlatMode &mode : muzzles[m].modes) maxRange = std::max(maxRange, mode.maxRange);
    // Comparing squares leaves the square root to holders that can reach. At exactly maxRange the
    // holder already counts as out of reach.
    if (maxRange * maxRange <= d2) continue;
    const float d = std::sqrt(d2);
    for (int m = 0; m < perHolder; ++m) {
      float best = 0;
      // Modes of one muzzle exclude each other, so the best one counts, while muzzles add up. At
      // 795 only Single of muzzle B is in range, so the other three muzzles add 0.
      for (const FlatMode &mode : muzzles[m].modes)
        best = std::max(best, FlatHit(mode, d) * w * muzzles[m].hit * w * FlatShots(mode, muzzles[m].rounds));
      sum += best;
    }
  }
  return sum;
}

float PlainStrategicThreat(const std::vector<FlatMuzzle> &flats, float d2, float w, float sensitivity, float ear) {
  float maxRange = 0;
  for (const FlatMuzzle &muzzle : flats)
    for (const FlatMode &mode : muzzle.modes) maxRange = std::max(maxRange, mode.maxRange);
  // One range test covers all muzzles, unlike the live sum. It also catches an empty array, whose
  // maxRange of 0 would otherwise be divided by below.
  if (d2 >= maxRange * maxRange) return 0;
  const float d = std::sqrt(d2);
  float sum = 0;
  for (const FlatMuzzle &muzzle : flats) {
    float best = 0;
    for (const FlatMode &mode : muzzle.modes) {
      float range, p;
      // Finds the range at which the mode hits best. BenchMode, with 0.2, 0.7 and 0.1, gives 150
      // and 0.7.
      if (mode.minP < mode.midP) {
        if (mode.midP < mode.maxP) range = mode.maxRange, p = mode.maxP;
        else range = mode.midRange, p = mode.midP;
      } else {
        range = mode.minRange, p = mode.minP;
      }
      // Up to its best range a mode keeps its peak probability, even below minRange; only beyond
      // it does the distance curve apply.
      if (d > range) p = FlatHit(mode, d) * w;
      best = std::max(best, p * w * muzzle.hit * FlatShots(mode, muzzle.count));
    }
    sum += best;
  }
  // Past 150 the sum fades linearly towards maxRange and the two sensitivities swap weights. With
  // 2.5 and 0.5 the factor is 4.75 near and 2.75 far; at 157.5 the far one is also scaled by 1 -
  // 157.5 / 800, about 0.80.
  if (d > 150) return sum * (1 - d / maxRange) * (2.5f * (0.3f * sensitivity + 0.7f * ear));
  return sum * (2.5f * (0.7f * sensitivity + 0.3f * ear));
}

void BM_EntityGetThreat(benchmark::State &state) {
  BenchThreatSetup &setup = BenchThreat();
  // Created after the setup is fetched, so building the setup falls outside the counter's life.
  AllocationCounter counter;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) sum += setup.entity->GetThreat(setup.distances2[i % BenchDistances], 1).X();
    benchmark::DoNotOptimize(sum);
  }
  // A total over all iterations, not a figure per call.
  state.counters["allocations"] = double(counter.Allocations());
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

void BM_PlainLiveThreat(benchmark::State &state) {
  BenchThreatSetup &setup = BenchThreat();
  const float *threat = setup.type->GetThreatValues();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      // Makes the compiler assume the arrays may have changed, so it cannot reuse a sum when one
      // of the 64 distances comes round again.
      benchmark::DoNotOptimize(setup.flats);
      sum += PlainLiveThreat(setup.flats, setup.distances2[i % BenchDistances], 1) * threat[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

void BM_TypeGetStrategicThreat(benchmark::State &state) {
  BenchThreatSetup &setup = BenchThreat();
  AllocationCounter counter;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i)
      sum += setup.type->GetStrategicThreat(setup.distances2[i % BenchDistances], 1, 0).X();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["allocations"] = double(counter.Allocations());
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

void BM_PlainStrategicThreat(benchmark::State &state) {
  BenchThreatSetup &setup = BenchThreat();
  const float *threat = setup.type->GetThreatValues();
  // Read once before timing, so the plain loop pays only for the arithmetic.
  const float sensitivity = setup.type->GetSensitivity(), ear = setup.type->GetSensitivityEar();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      benchmark::DoNotOptimize(setup.flats);
      sum += PlainStrategicThreat(setup.flats, setup.distances2[i % BenchDistances], 1, sensitivity, ear) * threat[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

// The sums agree with the plain loops before anything is timed.
void BM_SumsAgree(benchmark::State &state) {
  BenchThreatSetup &setup = BenchThreat();
  float worst = 0;
  for (auto _ : state) {
    for (float d2 : setup.distances2) {
      const float live = setup.entity->GetThreat(d2, 1).X(), plainLive = PlainLiveThreat(setup.flats, d2, 1);
      const float strategic = setup.type->GetStrategicThreat(d2, 1, 0).X();
      const float plainStrategic = PlainStrategicThreat(setup.flats, d2, 1, setup.type->GetSensitivity(),
                                                        setup.type->GetSensitivityEar());
      // The difference is relative for sums above 1 and absolute below. That keeps the 807.5 case,
      // where the plain sums are 0, from dividing by zero.
      worst = std::max({worst, std::fabs(live - plainLive) / std::max(1.0f, plainLive),
                        std::fabs(strategic - plainStrategic) / std::max(1.0f, plainStrategic)});
    }
  }
  state.counters["worstRelativeDifference"] = double(worst);
  // Marks this benchmark as failed, but the timed ones after it still run.
  if (worst > 1e-5f) state.SkipWithError("the sums differ from the plain loops");
}

BENCHMARK(BM_SumsAgree)->Iterations(benchsmoke::Iterations(1));
// The iteration count is set explicitly because a single iteration already makes BenchCalls calls.
BENCHMARK(BM_EntityGetThreat)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_PlainLiveThreat)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_TypeGetStrategicThreat)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_PlainStrategicThreat)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
