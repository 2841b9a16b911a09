// Aiming checks and ballistics: EntityAIFull::GetAimed (unguided, not
// exact) over 50 target records and 4 weapon holders with the visibility
// cache warm, 100,000 calls, beside a plain loop of the same vector
// arithmetic; and BallisticsSolution::Solve of a target 1000 m away (100
// flight steps), 100,000 calls, beside a plain loop of the same
// integration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"

namespace {

// One iteration makes this many calls. It is a multiple of 50 records x 4 holders = 200 pairs, so
// every pair is visited equally often, 500 times per iteration.
constexpr int BenchCalls = 100000;
constexpr int BenchRecords = 50;
constexpr int BenchHolders = 4;
// Serves both as the world clock and as each record's last-seen time, so a record's age is zero
// whenever it is tested.
constexpr int32_t BenchNow = 100000;

// BenchLob inherits zero air friction and the 20 s life from BenchRound. At 100 m/s it needs 10 s
// for 1000 m, so the flight ends at the target and not at the time limit.
const char *const BenchAimConfig = R"(
class CfgVehicles {};
class CfgAmmo {
  class BenchRound { simulation = "shotBullet"; hit = 50; indirectHitRange = 0; timeToLive = 20;
                     airFriction = 0; coefGravity = 1; };
  class BenchLob : BenchRound { simulation = "shotShell"; };
};
class CfgMagazines {
  class BenchMag { count = 30; ammo = "BenchRound"; initSpeed = 500; };
  class BenchMagLob { count = 30; ammo = "BenchLob"; initSpeed = 100; };
};
)";

class BenchAimType : public EntityAITypePlain {
public:
  BenchAimType() : EntityAITypePlain(ParamEntryPtr()) {}
};

class BenchMark : public EntityAI {
public:
  explicit BenchMark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  // Uses the entity's origin for every weapon, so the marks need no model.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = Position(); }
};

// A record known and seen now, aimed at its entity.
class BenchRecord : public TargetInGroup {
public:
  // Copies the entity's position once, so a mark must be placed before its record is made; moving
  // the mark later leaves the record where it was.
  explicit BenchRecord(EntityAI *entity) : TargetInGroup(nullptr, entity) {
    position = entity->Position();
    lastSeen = Time(BenchNow);
  }
  bool IsKnownBy(const AIBrain *) const override { return true; }
  bool IsPositionAccurateEnough(const AmmoType *, const AIBrain *) const override { return true; }
  Vector3P GetSpeed(const AIBrain *) const override { return Vector3P(0, 0, 0); }
  // Reports the position as not exact, which selects the case being measured. The caller may pass
  // null for the flag.
  Vector3P GetAimPosition(const AIBrain *, const WeaponType *, bool, bool *exact) const override {
    if (exact) *exact = false;
    return position;
  }
};

struct BenchAimSetup {
  BenchAimSetup() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    // The order matters from here: the config text must be parsed before the vehicle types are
    // initialised and before magazine types are looked up by name below.
    const std::string text = BenchAimConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    Glob().time = BenchNow;
    type = new BenchAimType();
    shooter = new EntityAIFull(nullptr, type, CreateObjectId{});
    unit = new AIBrain();
    unit->SetAbility(1);
    gunner = new Person(nullptr, type, CreateObjectId{});
    gunner->SetBrain(unit);
    shooter->SetCrewBrains(unit, nullptr, unit);
    mode = new WeaponModeType();
    mode->_dispersion = 0.002f;
    mode->_reloadTime = 1;
    muzzle = new MuzzleType();
    muzzle->_ballisticsComputer = 1;
    turretType = new TurretType();
    for (int h = 0; h < BenchHolders; ++h) {
      holders.push_back(std::make_unique<WeaponsState>());
      WeaponsState &state = *holders.back();
      // Holder 0 gets the slow shell and the other three the 500 m/s round. BM_Solve relies on
      // this, because it takes contexts[0] for its long flight.
      Ref<Magazine> magazine = new Magazine(MagazineTypes().New(h == 0 ? "BenchMagLob" : "BenchMag"));
      state._magazines.Add(magazine);
      state._magazineSlots.Resize(1);
      state._magazineSlots[0]._muzzle = muzzle;
      state._magazineSlots[0]._mode = mode;
      state._magazineSlots[0]._magazine = magazine;
      state._currentWeapon = 0;
      TurretContext context;
      // Holders other than the own weapons are told apart by their key.
      context._turret = h == 0 ? nullptr : reinterpret_cast<Turret *>(&keys[h]);
      context._turretType = turretType;
      context._gunner = gunner;
      context._weapons = &state;
      contexts.push_back(context);
    }
    for (int i = 0; i < BenchRecords; ++i) {
      Ref<BenchMark> mark = new BenchMark(type);
      // The marks stand in a row 100 m ahead, 5 cm apart, from x = 0 to x = 2.45, so some lie
      // within the aiming tolerance and others outside it.
      mark->SetPosition(Vector3P(0.05f * float(i), 0, 100));
      marks.push_back(mark);
      records.push_back(new BenchRecord(mark));
    }
    Ref<BenchMark> far = new BenchMark(type);
    far->SetPosition(Vector3P(0, 0, 1000));
    // Kept with the other marks so that the destructor releases it with them; its record stays out
    // of the records list, so BM_GetAimed never visits it.
    marks.push_back(far);
    farRecord = new BenchRecord(far);
    // The visibility cache is warm: one entry per record and holder.
    for (const TurretContext &context : contexts)
      for (const Ref<BenchRecord> &record : records) (void)shooter->GetAimed(context, 0, record, false);
  }
  // Takes things down from user to used: records before marks, the brain off the gunner before
  // either is released, contexts before the holders they point into, and the type catalogues and
  // config last.
  ~BenchAimSetup() {
    records.clear();
    farRecord = nullptr;
    gunner->SetBrain(nullptr);
    shooter = nullptr;
    marks.clear();
    gunner = nullptr;
    unit = nullptr;
    contexts.clear();
    holders.clear();
    muzzle = nullptr;
    mode = nullptr;
    turretType = nullptr;
    type = nullptr;
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
  }
  Ref<BenchAimType> type;
  Ref<EntityAIFull> shooter;
  Ref<AIBrain> unit;
  Ref<Person> gunner;
  Ref<WeaponModeType> mode;
  Ref<MuzzleType> muzzle;
  Ref<TurretType> turretType;
  // Held by pointer because each context stores the address of its WeaponsState; growing the
  // vector moves the pointers but not the states.
  std::vector<std::unique_ptr<WeaponsState>> holders;
  std::vector<TurretContext> contexts;
  std::vector<Ref<BenchMark>> marks;
  std::vector<Ref<BenchRecord>> records;
  Ref<BenchRecord> farRecord;
  int keys[BenchHolders] = {};
};

// Built on the first call and shared by all four benchmarks. Each calls it before its timing loop,
// so the set-up is not measured.
BenchAimSetup &BenchAim() {
  static BenchAimSetup setup;
  return setup;
}

void BM_GetAimed(benchmark::State &state) {
  BenchAimSetup &setup = BenchAim();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      // Runs through all 50 records for one holder before going to the next: i = 173 gives holder
      // 3 and record 23, and i = 200 starts again at holder 0.
      const TurretContext &context = setup.contexts[size_t((i / BenchRecords) % BenchHolders)];
      sum += setup.shooter->GetAimed(context, 0, setup.records[size_t(i % BenchRecords)], false);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

// The unguided test's arithmetic over the same positions.
void BM_PlainAim(benchmark::State &state) {
  BenchAimSetup &setup = BenchAim();
  std::vector<Vector3P> targets;
  for (const Ref<BenchRecord> &record : setup.records) targets.push_back(record->GetPosition());
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      // Makes the compiler assume the mode may have changed, so it cannot compute the loop's
      // results once and reuse them.
      benchmark::DoNotOptimize(setup.mode);
      const Vector3P aim = targets[size_t(i % BenchRecords)];
      const Vector3P own = setup.shooter->Position(), weapon = own, direction(0, 0, 1), speed(0, 0, 0);
      const float d = (aim - own).Size();
      // Flight time at 500 m/s, as 0.002 = 1 / 500; 100 m takes 0.2 s.
      const float t = d * 0.002f;
      const Vector3P lead = aim + speed * t;
      Vector3P predicted = weapon + direction * (lead - weapon).Size();
      // Drop under gravity, with 4.9033 as half of 9.8066: about 0.196 m after 0.2 s.
      predicted[1] -= 4.9033f * t * t;
      Vector3P error = predicted - lead;
      error[1] *= 2;
      // At 100 m this allows 0.25 + 0.002 * 100 = 0.45 m. For a shooter at the origin the doubled
      // drop alone gives 0.392, so the mark at x = 0.20 passes with 0.440 and the one at x = 0.25
      // fails with 0.465.
      const float allowed = 0.25f + setup.mode->_dispersion * d;
      sum += allowed > error.Size() ? 1.0f : 0.0f;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

void BM_Solve(benchmark::State &state) {
  BenchAimSetup &setup = BenchAim();
  int solved = 0;
  for (auto _ : state) {
    for (int i = 0; i < BenchCalls; ++i) {
      // A new solution for every call, so no result is carried over from the previous one.
      BallisticsSolution solution;
      solved += solution.Solve(setup.shooter, setup.contexts[0], setup.farRecord) ? 1 : 0;
      benchmark::DoNotOptimize(solution._aimOffset);
    }
  }
  benchmark::DoNotOptimize(solved);
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

// The same 100 steps of the flight over locals.
void BM_PlainFlight(benchmark::State &state) {
  BenchAimSetup &setup = BenchAim();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      benchmark::DoNotOptimize(setup.mode);
      const float distance = 1000, friction = 0, gravity = 9.8066f, h0 = 100;
      float h = h0, v = 0, time = 0, height = 0, covered = 0;
      // Stops on whichever comes first: the step cap, the 20 s life, or a forward speed below 1%
      // of the start. With zero friction h stays at 100 and the target distance ends the loop.
      for (int step = 0; step < 100000 && time <= 20 && h >= h0 * 0.01f; ++step) {
        const float remaining = distance - covered;
        // Each full step covers 100 * 0.1 = 10 m. After 100 of them nothing remains, so the next
        // pass is the final one with dt = 0. The negated comparison also ends the loop on a NaN.
        const bool final = !(remaining >= h * 0.1f);
        const float dt = final ? remaining / h : 0.1f;
        time += dt;
        const float s = std::sqrt(h * h + v * v);
        // Height and distance advance with the speeds from before this step, so they must be
        // updated ahead of h and v. The total drop is 9.8066 * 0.01 * 4950, about 485 m, against
        // 490 m from the closed formula.
        height += dt * v;
        covered += dt * h;
        h += friction * s * h * dt;
        v += dt * (friction * s * v - gravity);
        if (final) break;
      }
      sum += height + time;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

// The iteration count is set here instead of being chosen by the library from elapsed time, since
// one iteration already holds 100,000 calls.
BENCHMARK(BM_GetAimed)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));
BENCHMARK(BM_PlainAim)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));
BENCHMARK(BM_Solve)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));
BENCHMARK(BM_PlainFlight)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

} // namespace

BENCHMARK_MAIN();
