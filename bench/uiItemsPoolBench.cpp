// The pool lists the gear display rebuilds: the weapons of a pool of 2000
// weapons of 40 types and the magazines of 5000 magazines of 60 types
// counted by type, in lists per second, with the heap requests of one
// rebuild counted (none while the rows fit the list's own 64); beside a
// standard unordered map counting the same references.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "bench/allocationCounter.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/itemsPool.hpp"

namespace {

constexpr int PoolBenchWeapons = 2000, PoolBenchWeaponTypes = 40;
constexpr int PoolBenchMagazines = 5000, PoolBenchMagazineTypes = 60;

std::string PoolBenchConfig() {
  std::string text = "class CfgAmmo { class Bullet { simulation = \"shotBullet\"; hit = 1; }; };\nclass CfgWeapons {\n";
  for (int i = 0; i < PoolBenchWeaponTypes; ++i)
    text += "class W" + std::to_string(i) + " { scope = 2; type = 1; muzzles[] = {}; };\n";
  text += "};\nclass CfgMagazines {\n";
  for (int i = 0; i < PoolBenchMagazineTypes; ++i)
    text += "class M" + std::to_string(i) + " { scope = 2; type = 256; count = 30; ammo = \"Bullet\"; };\n";
  return text + "};\n";
}

struct PoolBenchScene {
  PoolBenchScene() : config(PoolBenchConfig()), globals(config.c_str()) {
    for (int i = 0; i < PoolBenchWeapons; ++i)
      pool.AddWeapon(WeaponTypes().New(("W" + std::to_string(i % PoolBenchWeaponTypes)).c_str()));
    for (int i = 0; i < PoolBenchMagazines; ++i)
      pool.AddMagazine(new Magazine(MagazineTypes().New(("M" + std::to_string(i % PoolBenchMagazineTypes)).c_str())));
  }
  ~PoolBenchScene() {
    pool.Clear();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
  }
  std::string config;
  BenchGlobalsScope globals;
  FixedItemsPool pool;
};

int PoolBenchRebuild(const FixedItemsPool &pool) {
  WeaponTypeCountList weapons;
  MagazineTypeCountList magazines;
  pool.ListWeapons(weapons, -1, 0);
  pool.ListMagazines(magazines, -1, 0);
  return weapons.Size() + magazines.Size();
}

void BM_PoolListWeaponsAndMagazines(benchmark::State &state) {
  PoolBenchScene scene;
  int64_t allocations = 0;
  {
    AllocationCounter counter;
    benchmark::DoNotOptimize(PoolBenchRebuild(scene.pool));
    allocations = counter.Allocations();
  }
  for (auto _ : state) benchmark::DoNotOptimize(PoolBenchRebuild(scene.pool));
  state.SetItemsProcessed(state.iterations());
  state.counters["allocationsPerRebuild"] = double(allocations);
}

void BM_StdMapCountOfTheSameReferences(benchmark::State &state) {
  PoolBenchScene scene;
  for (auto _ : state) {
    std::unordered_map<const WeaponType *, int> weapons;
    std::unordered_map<const MagazineType *, int> magazines;
    for (const Ref<WeaponType> &weapon : scene.pool.GetWeapons()) ++weapons[weapon.GetRef()];
    for (const Ref<Magazine> &magazine : scene.pool.GetMagazines()) ++magazines[magazine->GetType()];
    benchmark::DoNotOptimize(weapons.size() + magazines.size());
  }
  state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_PoolListWeaponsAndMagazines);
BENCHMARK(BM_StdMapCountOfTheSameReferences);
