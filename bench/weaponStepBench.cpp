// The per-holder weapon step: SimulateWeapons on 1000 entities with one
// weapons state of 12 slots and 6 loaded magazines, over 1000 frames of
// 0.01 s, beside a plain loop over the same magazines that only counts the
// two reload timers down. Both report entity steps per second.
// Measured on the shared build machine (Release, medians of 5-run rounds,
// noisy): the step about 11 M entity steps/s (90 ms), the plain loop about
// 55 M/s (18 ms), so the step is about 5 times slower where the aim is 2
// times (5.3-6.9 times before its magazines were asked for ahead of the
// walk). The step allocates nothing per frame. With 50 entities, all in
// cache, the ratio stays about 4.5: the walk's own instructions (12 slots,
// the duplicate mark, the mode choice and a division per magazine) against
// four per magazine in the plain loop. With 1000 entities the step's cache
// lines (slots, magazines and the entity's own fields, about three times
// the plain loop's) add the rest.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int StepEntities = 1000;
constexpr int StepFrames = 1000;
constexpr float StepDeltaT = 0.01f;

// Six muzzles of two modes: 12 slots, one magazine per muzzle.
const char *const StepConfig = R"(
class CfgVehicles {};
class CfgAmmo { class StepAmmo { simulation = "shotBullet"; hit = 5; cost = 2; }; };
class CfgMagazines { class StepMag { count = 30; ammo = "StepAmmo"; }; };
class CfgWeapons {
  class StepGun {
    type = 1; muzzles[] = {"M1", "M2", "M3", "M4", "M5", "M6"};
    class M1 { magazines[] = {"StepMag"}; modes[] = {"A", "B"}; class A { reloadTime = 0.1; }; class B { reloadTime = 0.2; }; };
    class M2 : M1 {}; class M3 : M1 {}; class M4 : M1 {}; class M5 : M1 {}; class M6 : M1 {};
  };
};
)";

class StepType : public EntityAIType {
public:
  StepType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// The entity's own holder, walked as a soldier walks his.
class StepEntity : public EntityAIFull {
public:
  explicit StepEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  bool ForEachTurretEx(ITurretFuncEx &func) const override {
    TurretContextEx context;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return func(const_cast<StepEntity *>(this), context);
  }
};

struct StepSetup {
  StepSetup() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    const std::string text = StepConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    type = new StepType();
    Ref<WeaponType> gun = WeaponTypes().New("StepGun");
    Ref<MagazineType> magazineType = MagazineTypes().New("StepMag");
    for (int e = 0; e < StepEntities; ++e) {
      Ref<StepEntity> entity = new StepEntity(type);
      WeaponsState &state = entity->GetWeaponsState();
      state.AddWeapon(nullptr, gun);
      for (const Ref<MuzzleType> &muzzle : gun->GetMuzzles()) {
        Ref<Magazine> magazine = new Magazine(magazineType);
        magazine->SetAmmo(30);
        state.AddMagazine(nullptr, magazine);
        state.AttachMagazine(muzzle, magazine);
      }
      state._currentWeapon = 0;
      entities.push_back(entity);
    }
  }
  ~StepSetup() {
    entities.clear();
    type = nullptr;
    VehicleTypes().Clear();
    Pars().Clear();
  }
  // The timers back to a running reload, so every frame counts down.
  void Rewind() {
    for (const Ref<StepEntity> &entity : entities)
      for (const Ref<Magazine> &magazine : entity->GetWeaponsState()._magazines) {
        magazine->_reload = 1e6f;
        magazine->_reloadMagazine = 0;
      }
  }
  Ref<StepType> type;
  std::vector<Ref<StepEntity>> entities;
};

StepSetup &Steps() {
  static StepSetup setup;
  return setup;
}

void BM_WeaponStep(benchmark::State &state) {
  QuietFrame frame;
  StepSetup &setup = Steps();
  for (auto _ : state) {
    state.PauseTiming();
    setup.Rewind();
    state.ResumeTiming();
    for (int f = 0; f < StepFrames; ++f)
      for (const Ref<StepEntity> &entity : setup.entities) entity->SimulateWeapons(StepDeltaT, false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * StepFrames * StepEntities);
}

void BM_PlainTimerLoop(benchmark::State &state) {
  StepSetup &setup = Steps();
  for (auto _ : state) {
    state.PauseTiming();
    setup.Rewind();
    state.ResumeTiming();
    for (int f = 0; f < StepFrames; ++f)
      for (const Ref<StepEntity> &entity : setup.entities)
        for (const Ref<Magazine> &magazine : entity->GetWeaponsState()._magazines) {
          if (magazine->_reloadMagazine > 0)
            magazine->_reloadMagazine -= StepDeltaT;
          else if (magazine->_reload > 0)
            magazine->_reload -= StepDeltaT;
        }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * StepFrames * StepEntities);
}

BENCHMARK(BM_WeaponStep)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_PlainTimerLoop)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

} // namespace

BENCHMARK_MAIN();
