// Fire evaluation: EntityAIFull::EvaluateFire of a weapon with a 30-round
// magazine against a target over a 120 s horizon, 1,000,000 calls at 64
// distances, beside a plain loop of the same shot-by-shot and burst
// arithmetic over locals (the per-call lookups left out). The heap requests
// inside the timed loop are counted (the evaluation makes none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "bench/allocationCounter.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {

// One timed iteration makes this many calls, so both benchmarks report iterations times BenchCalls
// as their items.
constexpr int BenchCalls = 1000000;
constexpr int BenchDistances = 64;
constexpr float BenchHorizon = 120.0f, BenchTimeLimit = 60.0f;

const char *const BenchFireConfig = R"(
class CfgVehicles {};
class CfgAmmo { class BenchRound { simulation = "shotBullet"; hit = 50; indirectHit = 0; indirectHitRange = 0; cost = 10; }; };
class CfgMagazines { class BenchMag30 { count = 30; ammo = "BenchRound"; initSpeed = 500; maxLeadSpeed = 100; }; };
)";

// "cost", "armor" and "maxSpeed" set directly.
class BenchFireType : public EntityAITypePlain {
public:
  // The parameter entry is empty, so the values are set here by hand. _invArmor has to stay the
  // reciprocal of _armor: armor 100 gives 0.01.
  BenchFireType(float cost, float armor) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
    _invArmor = 1.0f / armor;
  }
};

class BenchTarget : public EntityAI {
public:
  explicit BenchTarget(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

struct BenchFireSetup {
  BenchFireSetup() {
    // A command table that is already installed is left alone.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    const std::string text = BenchFireConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    // The config text is parsed before this point because BenchMag30, made below by name, is a
    // class of that text.
    VehicleTypes().Init();
    shooterType = new BenchFireType(100, 10);
    targetType = new BenchFireType(1000, 100);
    shooter = new EntityAIFull(nullptr, shooterType, CreateObjectId{});
    target = new BenchTarget(targetType);
    mode = new WeaponModeType();
    mode->_minRange = 10, mode->_midRange = 150, mode->_maxRange = 400;
    mode->_minRangeProbab = 0.3f, mode->_midRangeProbab = 0.8f, mode->_maxRangeProbab = 0.2f;
    // Each slope is the change in probability over the width of its range: 0.5 over 140 m going
    // up, -0.6 over 250 m going down. Both lines give 0.8 at 150 m, so the probability has no jump
    // at the middle range. Changing a range or a probability above means changing these too.
    mode->_slopeNear = (0.8f - 0.3f) / 140, mode->_slopeFar = (0.2f - 0.8f) / 250;
    mode->_reloadTime = 1;
    magazine = new Magazine(MagazineTypes().New("BenchMag30"));
    magazine->SetAmmo(30);
    WeaponsState &state = shooter->GetWeaponsState();
    state._magazines.Add(magazine);
    state._magazineSlots.Resize(1);
    state._magazineSlots[0]._mode = mode;
    state._magazineSlots[0]._magazine = magazine;
    // The context points into the shooter's own weapons state, so it is valid only while the
    // shooter lives.
    context._weapons = &state;
    // The distances run from 20 m to 366.5 m, all inside the weapon's 10 to 400 m. The first 24
    // lie below the middle range and use the near slope, the other 40 use the far one.
    for (int i = 0; i < BenchDistances; ++i) distances[i] = 20.0f + 5.5f * float(i);
  }
  // The objects are let go before their types, and every reference held here before the type banks
  // and the config are cleared.
  ~BenchFireSetup() {
    shooter = nullptr;
    target = nullptr;
    magazine = nullptr;
    mode = nullptr;
    shooterType = targetType = nullptr;
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
  }
  Ref<BenchFireType> shooterType, targetType;
  Ref<EntityAIFull> shooter;
  Ref<BenchTarget> target;
  Ref<WeaponModeType> mode;
  Ref<Magazine> magazine;
  TurretContext context;
  float distances[BenchDistances] = {};
};

// Built on the first call and shared by both benchmarks, which fetch it ahead of their timed
// loops.
BenchFireSetup &BenchFire() {
  static BenchFireSetup setup;
  return setup;
}

// The engagement over locals: the hit probability at the distance, then
// the shot loop and the burst loop with the values the evaluation derives
// (one hit's damage 0.2025, value 1000, 30 rounds, a shot a second).
float PlainEngagement(const WeaponModeType &m, float distance) {
  const float costRate = 100.0f / BenchTimeLimit;
  float p = distance < m._midRange ? m._minRangeProbab + (distance - m._minRange) * m._slopeNear
                                   : m._maxRangeProbab + (distance - m._maxRange) * m._slopeFar;
  // These numbers repeat the setup by hand: cost 10 of the round, cost 1000 of the target, reload
  // time 1 and, below, the 30 rounds. A change there must be made here too, or the two benchmarks
  // no longer do the same arithmetic.
  const float hitDamage = 0.2025f, value = 1000, interval = 1, ammoCost = 10;
  const float shotCost = interval * costRate + ammoCost;
  float gain = 0, damage = 0, timeCost = 0, spent = 0, x = 0, share = 0, t = 0;
  int left = 30;
  // Traced with p = 0.8: five shots are worth 81 each and bring x to 0.81. The sixth could finish
  // the target and is worth 476, the seventh 95.2. The eighth would bring about 3, less than the
  // shot cost of 11.67, so the loop stops with a gain of about 976.
  for (bool first = true; BenchHorizon > t && x < 1; first = false) {
    float v;
    if (x + hitDamage >= 1) {
      v = 0.5f * ((1 - share) + (1 - x)) * value * p;
      // The first shot is counted even when it costs more than it brings.
      if (!first && v < shotCost) break;
      damage += (1 - x) * p;
      x += (1 - x) * p;
      share = std::min(share + p, 1.0f);
    } else {
      v = 0.5f * value * hitDamage * p;
      if (!first && v < shotCost) break;
      damage += hitDamage * p;
      x += hitDamage * p;
    }
    gain += v;
    timeCost += interval * costRate;
    spent += ammoCost;
    if (--left <= 0) break;
    t += interval;
    if (t >= BenchHorizon) break;
  }
  // min(119.5, 30) gives 30, so the magazine and not the horizon sets the limit, and the loop
  // tries bursts of 1 to 29 rounds.
  const int bursts = int(std::rint(std::min(BenchHorizon / interval - 0.5f, 30.0f)));
  for (int i = 1; i < bursts; ++i) {
    // Taking off a half before rounding gives roughly the whole hits to expect: 7 rounds at p =
    // 0.8 give 5.1, so 5 hits. Their damage of 1.0125 reaches 1, and the full value of 1000 beats
    // the 976 of the shot loop.
    const int k = int(std::rint(float(i) * p - 0.5f));
    if (float(k) * hitDamage < 1) {
      const float v = 0.5f * value * float(k) * hitDamage;
      if (v > gain) gain = v, damage = float(k) * hitDamage, spent = float(i) * ammoCost;
    } else {
      const float v = value;
      if (v > gain) gain = v, damage = 1, spent = float(i) * ammoCost;
      // A longer burst cannot bring more than the full value and only spends more rounds.
      break;
    }
  }
  return gain - spent + damage + timeCost;
}

void BM_EvaluateFire(benchmark::State &state) {
  BenchFireSetup &setup = BenchFire();
  // Made after the setup is fetched, so that the setup's own allocations stay out of the count.
  AllocationCounter counter;
  const Vector3P still(0, 0, 0);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      FireResult result;
      setup.shooter->EvaluateFire(result, setup.target, setup.targetType, still, setup.context, 0, 1, 0,
                                  BenchTimeLimit, 1, setup.distances[i % BenchDistances], BenchHorizon, false);
      // All four results go into the sum, as in PlainEngagement, so each of them is used.
      sum += result.gain - result.ammoCost + result.damage + result.timeCost;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["allocations"] = double(counter.Allocations());
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

void BM_PlainEngagement(benchmark::State &state) {
  BenchFireSetup &setup = BenchFire();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      // Makes the compiler treat the mode as changed on each call, so it cannot move the loads of
      // its fields out of the loop.
      benchmark::DoNotOptimize(setup.mode);
      sum += PlainEngagement(*setup.mode, setup.distances[i % BenchDistances]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

BENCHMARK(BM_EvaluateFire)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));
BENCHMARK(BM_PlainEngagement)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

} // namespace

BENCHMARK_MAIN();
