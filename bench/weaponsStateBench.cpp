// The sums of an armed entity over its weapon holders: GetAmmoHit and
// NeedsRearm on an entity of three weapons states with 20 magazines each,
// 1,000,000 calls, beside a plain loop over the same magazine arrays that
// computes the same sums. All report calls per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {

constexpr int BenchHolders = 3;
constexpr int BenchMagazines = 20;
constexpr int BenchCalls = benchsmoke::Size(1000000, 1000);

// Both config strings count: a full magazine holds 30 rounds of hit 5, so it adds 150 to a hit
// sum. There is no CfgWeapons, since the sums need only magazines.
const char *const BenchWeaponsConfig = R"(
class CfgVehicles {};
class CfgAmmo { class BenchAmmo { simulation = "shotBullet"; hit = 5; cost = 2; }; };
class CfgMagazines { class BenchMag { count = 30; ammo = "BenchAmmo"; }; };
)";

// Built from a null config entry, so the constructor fills in the shape and scope fields by hand
// instead of taking them from CfgVehicles.
class BenchWeaponsType : public EntityAIType {
public:
  BenchWeaponsType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Three holders, walked as a crewed vehicle walks its own weapons and its
// turrets.
class BenchArmedEntity : public EntityAIFull {
public:
  // Holder 0 is the inherited _weaponsState, so only holders 1 and 2 are allocated here, into
  // extra[0] and extra[1].
  explicit BenchArmedEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {
    for (int i = 1; i < BenchHolders; ++i) extra[i - 1] = std::make_unique<WeaponsState>();
  }
  // The index must lie in 0 to BenchHolders - 1; there is no range check.
  WeaponsState &Holder(int index) { return index == 0 ? _weaponsState : *extra[index - 1]; }
  // Visits the holders in index order and stops at the first call that returns true, so a sum over
  // all holders needs a func that keeps returning false. One context serves the whole walk, with
  // only its _weapons pointer changed between calls.
  bool ForEachTurret(ITurretFunc &func) const override {
    auto *self = const_cast<BenchArmedEntity *>(this);
    TurretContext context;
    for (int i = 0; i < BenchHolders; ++i) {
      context._weapons = &self->Holder(i);
      if (func(self, context)) return true;
    }
    return false;
  }
  std::unique_ptr<WeaponsState> extra[BenchHolders - 1];
};

struct BenchWeaponsSetup {
  // The config has to be parsed before MagazineTypes() is asked for BenchMag, whose values come
  // from it.
  BenchWeaponsSetup() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    const std::string text = BenchWeaponsConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    type = new BenchWeaponsType();
    entity = new BenchArmedEntity(type);
    Ref<MagazineType> magazineType = MagazineTypes().New("BenchMag");
    for (int h = 0; h < BenchHolders; ++h)
      for (int m = 0; m < BenchMagazines; ++m) {
        Ref<Magazine> magazine = new Magazine(magazineType);
        // The running index goes from 0 to 59, so the counts are 0 to 30 and then 0 to 28: 871
        // rounds in all, with magazines 0 and 31 empty.
        magazine->SetAmmo((h * BenchMagazines + m) % 31);
        entity->Holder(h).AddMagazine(nullptr, magazine);
      }
  }
  // Drops the entity and its type first, so that their references are gone before the type banks
  // and the config are cleared.
  ~BenchWeaponsSetup() {
    entity = nullptr;
    type = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
  }
  Ref<BenchWeaponsType> type;
  Ref<BenchArmedEntity> entity;
};

// Built on the first call and then shared by the four benchmarks, which fetch it before their
// timed loops and only read it.
BenchWeaponsSetup &BenchWeapons() {
  static BenchWeaponsSetup setup;
  return setup;
}

void BM_EntityGetAmmoHit(benchmark::State &state) {
  BenchArmedEntity &entity = *BenchWeapons().entity;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) sum += entity.GetAmmoHit();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

void BM_EntityNeedsRearm(benchmark::State &state) {
  BenchArmedEntity &entity = *BenchWeapons().entity;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) sum += entity.NeedsRearm();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

// The same sums straight over the holders' magazine arrays.
float PlainAmmoHit(BenchArmedEntity &entity) {
  // With the magazines of the setup this comes to 871 * 5 = 4355.
  float sum = 0;
  for (int h = 0; h < BenchHolders; ++h)
    for (const Ref<Magazine> &magazine : entity.Holder(h)._magazines) {
      const AmmoType *ammo = magazine->GetType() ? magazine->GetType()->GetAmmo() : nullptr;
      if (ammo && magazine->GetAmmo() != 0) sum += float(magazine->GetAmmo()) * ammo->hit;
    }
  return sum;
}

void BM_PlainAmmoHit(benchmark::State &state) {
  BenchArmedEntity &entity = *BenchWeapons().entity;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      // Makes the compiler treat the entity as possibly changed on each round; otherwise it could
      // compute the sum once and reuse it.
      benchmark::DoNotOptimize(entity);
      sum += PlainAmmoHit(entity);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

void BM_PlainRearmNeed(benchmark::State &state) {
  BenchArmedEntity &entity = *BenchWeapons().entity;
  for (auto _ : state) {
    float total = 0;
    for (int i = 0; i < BenchCalls; ++i) {
      benchmark::DoNotOptimize(entity);
      float minimum = 1, hit = 0, maxHit = 0;
      for (int h = 0; h < BenchHolders; ++h)
        for (const Ref<Magazine> &magazine : entity.Holder(h)._magazines) {
          const MagazineType *type = magazine->GetType();
          const AmmoType *ammo = type ? type->GetAmmo() : nullptr;
          // A capacity of zero would divide by zero in the next step.
          if (!type || type->GetMaxAmmo() == 0) continue;
          // The fullness counts one and a half times: 10 of 30 rounds give 0.5, and from 20 rounds
          // up the minimum stays at 1.
          minimum = std::min(minimum, 1.5f * float(magazine->GetAmmo()) / float(type->GetMaxAmmo()));
          // Comes after the minimum on purpose of the sum: a magazine without ammo still lowers
          // the minimum but adds no hit.
          if (!ammo) continue;
          maxHit += float(type->GetMaxAmmo()) * ammo->hit;
          if (magazine->GetAmmo() != 0) hit += float(magazine->GetAmmo()) * ammo->hit;
        }
      minimum = std::clamp(minimum, 0.0f, 1.0f);
      // The need follows the worse of the emptiest magazine and the total hit share. Here the
      // share is 4355 / 9000, about 0.48, but the empty magazines bring the minimum to 0, so the
      // need is 1. A zero maxHit gives 0 and avoids the division.
      total += maxHit <= 0 ? 0 : 1 - std::min(minimum, hit / maxHit);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * BenchCalls);
}

BENCHMARK(BM_EntityGetAmmoHit)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_PlainAmmoHit)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_EntityNeedsRearm)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_PlainRearmNeed)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

} // namespace

BENCHMARK_MAIN();
