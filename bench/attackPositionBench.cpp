// Attack positions: FindAttackPosition with a full search and wide rounds
// (the stored places zeroed and the last search a minute old before every
// call) for an entity 1000 m from its target, against a landscape whose
// view test spins for 20 us a call. Each call reports the candidates
// evaluated, the view tests, the fire evaluations and the share of
// candidates the cheap gates (ready land, ground, band, sight range, fire
// angle) turned away before a view test, over all candidates and over the
// random ring and box points alone. Beside it in the same run: as
// many direct EvaluateAttack calls as the search made fire evaluations,
// and as many bare 20 us spins as it made view tests, so the call's own
// cost can be set against what it called.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/attackPosition.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int32_t BenchNow = 200000;
constexpr auto BenchTestCost = std::chrono::microseconds(20);

const char *const BenchAttackConfig = R"(
class CfgVehicles {};
class CfgAmmo { class BenchRound { simulation = "shotBullet"; hit = 50; indirectHit = 0; indirectHitRange = 0; cost = 10; }; };
class CfgMagazines { class BenchMag30 { count = 30; ammo = "BenchRound"; initSpeed = 500; maxLeadSpeed = 100; }; };
)";

void Spin() {
  const auto until = std::chrono::steady_clock::now() + BenchTestCost;
  while (std::chrono::steady_clock::now() < until) {
  }
}

class BenchType : public EntityAITypePlain {
public:
  BenchType(float cost, float armor) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
    _invArmor = 1.0f / armor;
  }
};

class BenchTarget : public EntityAI {
public:
  explicit BenchTarget(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// The armed entity: its own weapons as its one holder, with a gunner; the
// fire evaluations of candidates counted.
class BenchAttacker : public EntityAIFull {
public:
  explicit BenchAttacker(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  TurretContextEx Context() const {
    TurretContextEx context;
    context._gunner = gunner;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return context;
  }
  bool ForEachTurretEx(ITurretFuncEx &func) const override { return func(const_cast<BenchAttacker *>(this), Context()); }
  bool ForEachTurret(ITurretFunc &func) const override {
    if (dynamic_cast<CheckAttackResultFunc *>(&func)) fireEvaluations += _weaponsState.CountSlots();
    return func(const_cast<BenchAttacker *>(this), Context());
  }
  // The gunner's eyes 1.7 m above the origin (the entity has no model).
  Vector3P GetHolderEyePosition(const TurretContext &) const override { return Vector3P(0, 1.7f, 0); }
  void Restart() {
    _attackEconomicalResult = FireResult();
    _attackAggressiveResult = FireResult();
    _auxTimes[1] = Time(BenchNow - 60000);
  }
  Person *gunner = nullptr;
  mutable int64_t fireEvaluations = 0;
};

class BenchRecord : public TargetInGroup {
public:
  BenchRecord(EntityAI *entity, const EntityAIType *recordType) : TargetInGroup(nullptr, entity) {
    type = recordType;
    side = 0;
    position = Vector3P(0, 0, 1000);
  }
  Vector3P GetAimPosition(const AIBrain *, const WeaponType *, bool, bool *exact) const override {
    if (exact) *exact = true;
    return position;
  }
  Vector3P GetEstimatedPosition(const AIBrain *) const override { return position; }
  Vector3P GetSpeed(const AIBrain *) const override { return Vector3P(0, 0, 0); }
  bool IsKnownBy(const AIBrain *) const override { return true; }
  bool IsKnownBySome() const override { return true; }
};

// Every candidate the search evaluates asks whether its land is ready. The
// full search asks its four fixed places (the own place, the place along
// the line, the stored economical and aggressive places) first; every
// candidate after them in a call is a random ring or box point.
class BenchWorld : public World {
public:
  static constexpr int FixedCandidates = 4;
  bool AreLandSquaresReady(const Vector3P &, int) const override {
    ++candidates;
    if (candidatesInCall++ >= FixedCandidates) ++randomCandidates;
    return true;
  }
  bool InRandomCandidate() const { return candidatesInCall > FixedCandidates; }
  mutable int64_t candidates = 0, randomCandidates = 0;
  mutable int candidatesInCall = 0;
};

class SpinLandscape : public Landscape {
public:
  explicit SpinLandscape(const BenchWorld &world) : Landscape(GEngine, nullptr, true), _world(world) {}
  float VisibleTarget(bool &secondPoint, const Vector3P &, const Object *, const Object *, float, int) override {
    ++tests;
    if (_world.InRandomCandidate()) ++randomTests;
    Spin();
    secondPoint = false;
    return 0.6f;
  }
  int64_t tests = 0, randomTests = 0;

private:
  const BenchWorld &_world;
};

struct BenchAttackSetup {
  BenchAttackSetup() : previousWorld(GWorld), previousLand(GLandscape), previousTime(Glob().time) {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    const std::string text = BenchAttackConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    GWorld = &world;
    land = std::make_unique<SpinLandscape>(world);
    (void)land->SetDimensions(64, 64, 64, 64, 50.0f);
    GLandscape = land.get();
    GViewDistance = 1000.0f;
    Glob().time = BenchNow;
    GRandGen = RandomGenerator(0, 4711);
    ownType = new BenchType(100, 10);
    targetType = new BenchType(1000, 100);
    unit = new AIBrain();
    unit->SetSide(1);
    gunner = new Person(nullptr, ownType, CreateObjectId{});
    gunner->SetBrain(unit);
    attacker = new BenchAttacker(ownType);
    attacker->gunner = gunner;
    attacker->SetCrewBrains(unit, nullptr, nullptr);
    // The band [50, 400].
    mode = new WeaponModeType();
    mode->_minRange = 40, mode->_midRange = 80, mode->_maxRange = 1520.0f / 3.0f;
    mode->_minRangeProbab = mode->_midRangeProbab = mode->_maxRangeProbab = 0.6f;
    mode->_reloadTime = 1;
    Ref<MagazineType> magazineType = MagazineTypes().New("BenchMag30");
    muzzle = new MuzzleType();
    muzzle->_magazines.Add(magazineType);
    muzzle->_enableAttack = true;
    magazine = new Magazine(magazineType);
    magazine->SetAmmo(30);
    WeaponsState &state = attacker->GetWeaponsState();
    state._magazines.Add(magazine);
    state._magazineSlots.Resize(1);
    state._magazineSlots[0]._muzzle = muzzle;
    state._magazineSlots[0]._mode = mode;
    state._magazineSlots[0]._magazine = magazine;
    target = new BenchTarget(targetType);
    target->SetPosition(Vector3P(0, 0, 1000));
    record = new BenchRecord(target, targetType);
    attacker->SetAttackTarget(record);
  }
  ~BenchAttackSetup() {
    attacker->ClearAttackTarget();
    record = nullptr;
    gunner->SetBrain(nullptr);
    attacker = nullptr;
    gunner = nullptr;
    unit = nullptr;
    target = nullptr;
    magazine = nullptr;
    muzzle = nullptr;
    mode = nullptr;
    ownType = targetType = nullptr;
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
    GLandscape = previousLand;
    land.reset();
    GWorld = previousWorld;
    Glob().time = previousTime;
  }

  BenchWorld world;
  std::unique_ptr<SpinLandscape> land;
  Ref<BenchType> ownType, targetType;
  Ref<AIBrain> unit;
  Ref<Person> gunner;
  Ref<BenchAttacker> attacker;
  Ref<BenchTarget> target;
  Ref<Target> record;
  Ref<WeaponModeType> mode;
  Ref<MuzzleType> muzzle;
  Ref<Magazine> magazine;
  World *previousWorld;
  Landscape *previousLand;
  int32_t previousTime;
};

BenchAttackSetup &BenchAttack() {
  static BenchAttackSetup setup;
  return setup;
}

// What the last FindAttackPosition run did per call, for the runs beside it.
double GFireEvaluationsPerCall = 0, GTestsPerCall = 0;

void BM_FindAttackPositionFullSearch(benchmark::State &state) {
  BenchAttackSetup &setup = BenchAttack();
  const int64_t candidates0 = setup.world.candidates, tests0 = setup.land->tests,
                fire0 = setup.attacker->fireEvaluations, random0 = setup.world.randomCandidates,
                randomTests0 = setup.land->randomTests;
  for (auto _ : state) {
    setup.attacker->Restart();
    setup.world.candidatesInCall = 0;
    FireResult result;
    Vector3P position;
    benchmark::DoNotOptimize(setup.attacker->FindAttackPosition(result, position));
  }
  const double calls = double(state.iterations());
  const double candidates = double(setup.world.candidates - candidates0) / calls;
  const double tests = double(setup.land->tests - tests0) / calls;
  const double fire = double(setup.attacker->fireEvaluations - fire0) / calls;
  GFireEvaluationsPerCall = fire;
  GTestsPerCall = tests;
  state.counters["candidates"] = candidates;
  state.counters["view_tests"] = tests;
  state.counters["fire_evaluations"] = fire;
  state.counters["rejected_before_view"] = candidates > 0 ? (candidates - tests) / candidates : 0;
  // The same share among the random candidates alone.
  const double random = double(setup.world.randomCandidates - random0) / calls;
  const double randomTests = double(setup.land->randomTests - randomTests0) / calls;
  state.counters["random_candidates"] = random;
  state.counters["random_rejected_before_view"] = random > 0 ? (random - randomTests) / random : 0;
}

// As many EvaluateAttack calls as a search made fire evaluations, with the
// arguments of a candidate 300 m from the target.
void BM_DirectEvaluateAttack(benchmark::State &state) {
  BenchAttackSetup &setup = BenchAttack();
  const int calls = int(GFireEvaluationsPerCall + 0.5);
  const TurretContextEx context = setup.attacker->Context();
  const float delay = 700.0f + 5.0f;
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) {
      FireResult scratch;
      benchmark::DoNotOptimize(setup.attacker->EvaluateAttack(scratch, setup.record, context, 0, 1.0f, delay, 120.0f,
                                                              0.6f, 300.0f, delay + 30.0f, false, true));
    }
  }
  state.counters["evaluate_attack_calls"] = calls;
}

// As many bare view-test spins as a search made view tests.
void BM_ViewTestSpins(benchmark::State &state) {
  const int tests = int(GTestsPerCall + 0.5);
  for (auto _ : state)
    for (int i = 0; i < tests; ++i) Spin();
  state.counters["spins"] = tests;
}

BENCHMARK(BM_FindAttackPositionFullSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectEvaluateAttack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewTestSpins)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
