// Weapon and target selection: SelectWeaponAndTarget for 100 armed
// entities of 2 weapon holders each against a group list of 50 enemies,
// over 100 AI steps of 0.1 s, beside the same number of direct
// EvaluateAttack calls as the decisions made (one per fire check; a
// decision makes at most 16). The decisions should cost little more than
// their evaluations.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/World/glob.hpp"

namespace {

// One static set-up holds the config, types, group, records and armed shooters for both
// benchmarks. The selection benchmark puts the fire states back and then runs all steps, calling
// SelectWeaponAndTarget for each holder of each shooter and moving the global clock between steps.
// The shooters count their fire checks as they go. The direct benchmark first does one such run
// untimed, takes its count, and makes that many EvaluateAttack calls on the same records and
// weapons.
constexpr int BenchEntities = 100, BenchEnemies = 50, BenchSteps = 100;
// Times are in milliseconds: 100 steps of 100 take the clock from 600000 to 610000.
constexpr int32_t BenchStepMs = 100, BenchStart = 600000;

const char *const BenchSelectConfig = R"(
class CfgVehicles {};
class CfgAmmo { class BenchRound { simulation = "shotBullet"; hit = 50; indirectHit = 0; indirectHitRange = 0; cost = 10; }; };
class CfgMagazines { class BenchMag30 { count = 30; ammo = "BenchRound"; initSpeed = 500; maxLeadSpeed = 100; }; };
)";

class BenchSelectType : public EntityAITypePlain {
public:
  // There is no config entry behind this type, so the values needed are set by hand. _invArmor has
  // to stay the reciprocal of _armor: armor 10 gives 0.1.
  BenchSelectType(float cost, float armor) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
    _invArmor = 1.0f / armor;
    _minFireTime = 5;
  }
};

class BenchMark : public EntityAI {
public:
  explicit BenchMark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// A unit that holds every side for an enemy while its own side counts as
// friendly: the fire checks then see their targets fully without the
// landscape's line tests, and every check reaches its evaluations.
class BenchUnit : public AIBrain {
public:
  bool IsEnemy(int) const override { return true; }
};

// A record that a unit knows, seen just now, of an enemy in combat.
class BenchRecord : public TargetInGroup {
public:
  BenchRecord(EntityAI *entity, const EntityAIType *recordType, float cost, float distance)
      : TargetInGroup(nullptr, entity) {
    type = recordType;
    side = 0;
    position = Vector3P(0, 0, distance);
    subjectiveCost = cost;
  }
  int GetState(const AIBrain *) const override { return TargetEnemyCombat; }
  bool IsKnownBy(const AIBrain *) const override { return true; }
  // Returns the current clock, so a record doesn't age during a run and isn't left with a time in
  // the future when Reset sets the clock back.
  Time GetLastSeen() const override { return Time(Glob().time); }
  bool IsPositionAccurateEnough(const AmmoType *, const AIBrain *) const override { return true; }
};

// Two holders: the entity's own weapons and one more; the fire checks are
// counted.
class BenchShooter : public EntityAIFull {
public:
  explicit BenchShooter(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // Counts the call and passes every argument on unchanged, so the decisions are those of the base
  // class.
  int CheckFireAt(FireResult &result, Target *record, const TurretContext &context, float horizon, bool bulletsOnly,
                  bool autoFireOnly) override {
    ++checks;
    return EntityAIFull::CheckFireAt(result, record, context, horizon, bulletsOnly, autoFireOnly);
  }
  WeaponsState second;
  // Each context points at a weapons state inside this same object: the first at the entity's own,
  // the second at the member above.
  TurretContext contexts[2];
  int checks = 0;
};

struct BenchSelectSetup {
  BenchSelectSetup() {
    // Registers the core tables only when no registration function is set yet, and does so before
    // the config text is parsed.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    const std::string text = BenchSelectConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    Glob().time = BenchStart;
    shooterType = new BenchSelectType(100, 10);
    enemyType = new BenchSelectType(1000, 100);
    group = new AIGroup();
    mode = new WeaponModeType();
    mode->_minRange = 0, mode->_midRange = 150, mode->_maxRange = 800;
    mode->_minRangeProbab = 0.5f, mode->_midRangeProbab = 0.4f, mode->_maxRangeProbab = 0.1f;
    // The slopes have to match the ranges and probabilities above: 0.5 falls to 0.4 over the first
    // 150, about -0.00067 per unit, then to 0.1 over the remaining 650, about -0.00046.
    mode->_slopeNear = (0.4f - 0.5f) / 150, mode->_slopeFar = (0.1f - 0.4f) / 650;
    mode->_reloadTime = 1;
    for (int i = 0; i < BenchEnemies; ++i) {
      marks.push_back(new BenchMark(enemyType));
      // Cost falls as distance grows: record 0 has 1000 at 100, record 49 has 951 at 590. All
      // distances are below the mode's maximum range of 800.
      records.push_back(new BenchRecord(marks.back(), enemyType, 1000.0f - float(i), 100.0f + 10.0f * float(i)));
      group->GetTargetList().Sublist(TgtCatEnemy).Add(records.back().GetRef());
    }
    for (int i = 0; i < BenchEntities; ++i) {
      units.push_back(new BenchUnit());
      BenchUnit *unit = units.back();
      unit->SetSide(0);
      unit->SetCombatModeMajor(CMCombat);
      group->AddUnit(unit);
      shooters.push_back(new BenchShooter(shooterType));
      BenchShooter *shooter = shooters.back();
      shooter->SetCrewBrains(unit, nullptr, nullptr);
      Arm(shooter->GetWeaponsState());
      Arm(shooter->second);
      // The shooters are allocated one by one and the vector holds only references, so these inner
      // addresses stay good while it grows.
      shooter->contexts[0]._weapons = &shooter->GetWeaponsState();
      shooter->contexts[1]._weapons = &shooter->second;
    }
  }
  void Arm(WeaponsState &state) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New("BenchMag30"));
    magazine->SetAmmo(30);
    // The same magazine goes into the list and into the slot, so both refer to one ammo count. The
    // mode is shared by all holders, but each holder has a magazine of its own.
    state._magazines.Add(magazine);
    state._magazineSlots.Resize(1);
    state._magazineSlots[0]._mode = mode;
    state._magazineSlots[0]._magazine = magazine;
  }
  // Every holder's fire state as new and the clock at the start.
  void Reset() {
    // The clock goes back with the fire states, since a finished run leaves it at 610000.
    Glob().time = BenchStart;
    for (BenchShooter *shooter : shooters) {
      for (WeaponsState *state : {&shooter->GetWeaponsState(), &shooter->second}) {
        FireState &fire = state->_fire;
        fire._fireTarget = nullptr;
        fire._gunner = nullptr;
        fire._weapon = -1;
        fire._firePrepareOnly = true;
        // Decision and search times left by an earlier run would lie ahead of the restarted clock
        // and hold decisions back, so all three are set to the start.
        fire._nextDecisionTime = fire._nextSearchTime = fire._targetHoldTime = Time(BenchStart);
      }
      shooter->checks = 0;
    }
  }
  ~BenchSelectSetup() {
    // Brains are taken off the shooters before the units go. The rest follows in order of use: the
    // group list and records before the marks they name, and the type tables and config only after
    // the objects made from them.
    for (BenchShooter *shooter : shooters) shooter->SetCrewBrains(nullptr, nullptr, nullptr);
    shooters.clear();
    group->GetTargetList().Clear();
    records.clear();
    marks.clear();
    group = nullptr;
    units.clear();
    mode = nullptr;
    shooterType = enemyType = nullptr;
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
  }
  Ref<BenchSelectType> shooterType, enemyType;
  Ref<AIGroup> group;
  Ref<WeaponModeType> mode;
  std::vector<Ref<BenchMark>> marks;
  std::vector<Ref<BenchRecord>> records;
  std::vector<Ref<BenchUnit>> units;
  std::vector<Ref<BenchShooter>> shooters;
};

BenchSelectSetup &BenchSelect() {
  // Built on the first call, which both benchmarks make ahead of their timed loop, and then shared
  // for the rest of the program.
  static BenchSelectSetup setup;
  return setup;
}

// The fire checks of one full run, counted once.
int CountChecks() {
  BenchSelectSetup &setup = BenchSelect();
  setup.Reset();
  for (int step = 0; step < BenchSteps; ++step) {
    // This loop must stay the same as the timed one in BM_SelectWeaponAndTarget, or the two
    // benchmarks no longer stand for the same number of checks.
    for (BenchShooter *shooter : setup.shooters)
      for (const TurretContext &context : shooter->contexts) shooter->SelectWeaponAndTarget(context);
    // The clock moves only after all shooters have decided, so everyone in a step sees the same
    // time.
    Glob().time += BenchStepMs;
  }
  int checks = 0;
  for (BenchShooter *shooter : setup.shooters) checks += shooter->checks;
  return checks;
}

void BM_SelectWeaponAndTarget(benchmark::State &state) {
  BenchSelectSetup &setup = BenchSelect();
  int checks = 0;
  for (auto _ : state) {
    // Putting the states back is left out of the time, yet needed: without it a second iteration
    // would start from targets already chosen and a clock already advanced.
    state.PauseTiming();
    setup.Reset();
    state.ResumeTiming();
    for (int step = 0; step < BenchSteps; ++step) {
      for (BenchShooter *shooter : setup.shooters)
        for (const TurretContext &context : shooter->contexts) shooter->SelectWeaponAndTarget(context);
      Glob().time += BenchStepMs;
    }
    // Reset clears the shooters' counts, so this is the number for one run and the counter shows
    // the last iteration, not a sum over all.
    checks = 0;
    for (BenchShooter *shooter : setup.shooters) checks += shooter->checks;
  }
  state.counters["fire_checks"] = double(checks);
}

void BM_DirectEvaluateAttack(benchmark::State &state) {
  BenchSelectSetup &setup = BenchSelect();
  // Done before the timed loop. It also leaves the clock at the end of the run, where it stays for
  // all the calls below.
  const int calls = CountChecks();
  BenchShooter *shooter = setup.shooters[0];
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < calls; ++i) {
      // Walks round the 50 records while i & 1 switches between the two holders. As 50 is even, a
      // record keeps its holder: calls 7 and 57 both take record 7 with the second one.
      BenchRecord *record = setup.records[size_t(i % BenchEnemies)];
      FireResult result;
      // The time limit is worked out inside the loop, so it counts as part of each evaluation.
      const float limit = shooter->GetFireTimeLimit(setup.units[0], record, 1.0f);
      shooter->EvaluateAttack(result, record, shooter->contexts[i & 1], 0, 1.0f, 0.0f, limit, 1.0f,
                              record->DistanceTo(shooter->GetPosition()), 3600.0f, true, false);
      // Summing the results and handing the sum to DoNotOptimize keeps the evaluations from being
      // dropped as unused.
      sum += result.gain - result.ammoCost - result.timeCost;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["evaluations"] = double(calls);
}

// The iteration count is fixed through benchsmoke instead of being found by the library, as a
// single iteration is already a full run of 100 steps.
BENCHMARK(BM_SelectWeaponAndTarget)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(5));
BENCHMARK(BM_DirectEvaluateAttack)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(5));

} // namespace

// Supplies the main function, which runs the benchmarks registered in all files linked into the
// program.
BENCHMARK_MAIN();
