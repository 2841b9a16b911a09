// The magazine fit check of a soldier: EntityAIFull::CheckMagazineType for
// a soldier with 12 carried magazines of 4 types, half of them loaded, and
// a new magazine of two slots that needs two removals, beside std::sort of
// the same 12 records by the same three keys (empty, usable, worth) plus one
// pass over them summing their slot fields, and beside the floor of the
// check: its required steps over flat arrays (each magazine's slots taken,
// the loaded test over the slots, the keys of the candidates with the
// usable test over the muzzles, their sort and the give-back walk). All
// report checks per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/quickSort.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"

namespace {

constexpr int BenchChecks = benchsmoke::Size(1000000, 1000);
constexpr int BenchCarried = 12;

const char *const BenchSlotsConfig = R"(
class CfgVehicles {};
class CfgAmmo { class BenchAmmo { simulation = "shotBullet"; hit = 5; cost = 2; }; };
class CfgMagazines {
  class BenchR { scope = 2; type = 256; count = 30; ammo = "BenchAmmo"; };
  class BenchG : BenchR { count = 1; };
  class BenchD : BenchR { count = 10; value = 5; };
  class BenchX : BenchR { count = 10; };
  class BenchL : BenchR { type = 512; count = 1; };
};
class CfgWeapons {
  class BenchRifle {
    scope = 2; type = 1; muzzles[] = {"m1", "m2", "m3", "m4", "m5", "m6"};
    class m1 { magazines[] = {"BenchR", "BenchG", "BenchD"}; modes[] = {"this"}; };
    class m2 : m1 {}; class m3 : m1 {}; class m4 : m1 {}; class m5 : m1 {}; class m6 : m1 {};
  };
};
)";

class BenchSlotsType : public EntityAIType {
public:
  BenchSlotsType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _weaponSlots = 0x40C87;
  }
  bool IsAbstract() const override { return false; }
};

class BenchSoldier : public EntityAIFull {
public:
  explicit BenchSoldier(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
};

// One carried magazine as the peer and the floor see it.
struct BenchRecord {
  bool empty;
  bool usable;
  float worth;
  int slots;
};

struct BenchSlotsSetup {
  BenchSlotsSetup() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    const std::string text = BenchSlotsConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    type = new BenchSlotsType();
    soldier = new BenchSoldier(type);
    WeaponsState &state = soldier->GetWeaponsState();
    state.AddWeapon(soldier, WeaponTypes().New("BenchRifle"));
    newType = MagazineTypes().New("BenchL");
    // Four types in turn; the usable ones of the first eight are loaded
    // into the six muzzles, so half of the twelve are loaded.
    const char *names[] = {"BenchR", "BenchG", "BenchD", "BenchX"};
    int muzzle = 0;
    for (int i = 0; i < BenchCarried; ++i) {
      Ref<Magazine> magazine = new Magazine(MagazineTypes().New(names[i % 4]));
      magazine->SetAmmo(i == 9 ? 0 : i == 4 ? 12 : magazine->GetType()->GetMaxAmmo());
      state.AddMagazine(soldier, magazine);
      if (i % 4 != 3 && muzzle < 6) state.GetSlot(muzzle++)._magazine = magazine;
    }
    for (const Ref<Magazine> &magazine : state.GetMagazines()) {
      const MagazineType *magazineType = magazine->GetType();
      records.push_back({magazine->GetAmmo() <= 0, IsMagazineUsable(state, magazineType),
                         float(MagazineFullCount(*magazine)) * magazineType->GetValue(),
                         magazineType->GetMagazineType()});
    }
  }
  ~BenchSlotsSetup() {
    soldier = nullptr;
    type = nullptr;
    newType = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    VehicleTypes().Clear();
    Pars().Clear();
  }
  Ref<BenchSlotsType> type;
  Ref<BenchSoldier> soldier;
  Ref<MagazineType> newType;
  std::vector<BenchRecord> records;
};

BenchSlotsSetup &BenchSlots() {
  static BenchSlotsSetup setup;
  return setup;
}

void BM_CheckMagazineSlots(benchmark::State &state) {
  BenchSlotsSetup &setup = BenchSlots();
  RefArray<Magazine> conflicts;
  // The check as the benchmark times it: true with two magazines listed.
  if (!setup.soldier->CheckMagazineType(setup.newType, conflicts) || conflicts.Size() != 2) {
    state.SkipWithError("the check does not list two magazines");
    return;
  }
  for (auto _ : state) {
    int listed = 0;
    for (int i = 0; i < BenchChecks; ++i) {
      benchmark::DoNotOptimize(setup.soldier);
      listed += setup.soldier->CheckMagazineType(setup.newType, conflicts) ? conflicts.Size() : 0;
    }
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * BenchChecks);
}

// The peer: the 12 records sorted by the three keys, then their slot
// fields summed.
void BM_PlainSortAndSum(benchmark::State &state) {
  const std::vector<BenchRecord> &source = BenchSlots().records;
  for (auto _ : state) {
    int total = 0;
    for (int i = 0; i < BenchChecks; ++i) {
      BenchRecord records[BenchCarried];
      std::copy(source.begin(), source.end(), records);
      benchmark::DoNotOptimize(records);
      std::sort(records, records + BenchCarried, [](const BenchRecord &a, const BenchRecord &b) {
        if (a.empty != b.empty) return a.empty;
        if (a.usable != b.usable) return !a.usable;
        return a.worth < b.worth;
      });
      int free = 12, freeHandGun = 8;
      for (const BenchRecord &record : records) {
        free -= (record.slots & 0xF00) / 0x100;
        freeHandGun -= (record.slots & 0xF0) / 0x10;
      }
      total += free + freeHandGun + int(records[0].worth);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * BenchChecks);
}

// The floor: the steps the check must take, over flat arrays of the same
// magazines, slots and muzzles, without the entity, the counted lists or
// the reports.
void BM_FloorCheckMagazineSlots(benchmark::State &state) {
  BenchSlotsSetup &setup = BenchSlots();
  const WeaponsState &weapons = setup.soldier->GetWeaponsState();
  std::vector<const Magazine *> carried, loaded;
  for (const Ref<Magazine> &magazine : weapons.GetMagazines()) carried.push_back(magazine);
  for (int i = 0; i < weapons.CountSlots(); ++i) loaded.push_back(weapons.GetSlot(i)._magazine);
  std::vector<const MuzzleType *> muzzles;
  for (const Ref<MuzzleType> &muzzle : weapons.GetWeapons()[0]->GetMuzzles()) muzzles.push_back(muzzle);
  const MagazineType *newType = setup.newType;
  struct Candidate {
    const Magazine *magazine;
    int slots;
    BenchRecord key;
  };
  for (auto _ : state) {
    int listed = 0;
    for (int n = 0; n < BenchChecks; ++n) {
      benchmark::DoNotOptimize(carried.data());
      int free = 12 - (newType->GetMagazineType() & 0xF00) / 0x100, freeHandGun = 8;
      Candidate candidates[BenchCarried];
      int count = 0;
      for (const Magazine *magazine : carried) {
        const MagazineType *type = magazine->GetType();
        const int slots = type->GetMagazineType();
        free -= (slots & 0xF00) / 0x100;
        freeHandGun -= (slots & 0xF0) / 0x10;
        const bool empty = magazine->GetAmmo() <= 0;
        if (type == newType && !empty) continue;
        if (!empty && std::find(loaded.begin(), loaded.end(), magazine) != loaded.end()) continue;
        candidates[count++] = {magazine, slots, {}};
      }
      for (int i = 0; i < count; ++i) {
        const MagazineType *type = candidates[i].magazine->GetType();
        bool usable = false;
        for (const MuzzleType *muzzle : muzzles)
          if (muzzle->CanUse(type)) {
            usable = true;
            break;
          }
        const int full = type->GetMaxAmmo();
        candidates[i].key = {candidates[i].magazine->GetAmmo() <= 0, usable,
                             float(full > 0 ? candidates[i].magazine->GetAmmo() / full : 1) * type->GetValue(),
                             candidates[i].slots};
      }
      QuickSortUnstable(candidates, count, [](const Candidate &a, const Candidate &b) {
        if (a.key.empty != b.key.empty) return a.key.empty ? -1 : 1;
        if (a.key.usable != b.key.usable) return a.key.usable ? 1 : -1;
        return a.key.worth < b.key.worth ? -1 : b.key.worth < a.key.worth ? 1 : 0;
      });
      for (int i = 0; i < count; ++i) {
        const int need = (candidates[i].slots & 0xF00) / 0x100;
        free += need;
        if (free < need) ++listed;
      }
      listed += freeHandGun;
    }
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * BenchChecks);
}

BENCHMARK(BM_CheckMagazineSlots)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_PlainSortAndSum)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));
BENCHMARK(BM_FloorCheckMagazineSlots)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

} // namespace

BENCHMARK_MAIN();
