// The gear display's pool list refilled as after every change: 200 weapon
// rows and 400 magazine rows, each counted over a full unit entry, then
// sorted, in fills per second; beside a standard sort of the same 600
// (kind, lower-cased name) keys, and beside the fill's own required work
// alone: the counts, three cells of text, colour and value per row with the
// class name, the sort by kind and name and the rows put in that order, in
// plain vectors with no list control around them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Es/Strings/crt.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/gearControls.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"

namespace {

// The scene fills the unit's slots from the front of these lists, so neither count may fall below
// GearWeaponSlots or GearMagazineSlots.
constexpr int GearListBenchWeapons = 200, GearListBenchMagazines = 400;

// Names in no order, so that the sort has work to do.
std::string GearListBenchName(const char *prefix, int i) { return prefix + std::to_string((i * 7919) % 1000); }

// The prefix alternates between lower and upper case, so a sort has to ignore case to mix the two:
// i = 1 gives "rifle 919" and i = 2 gives "Rifle 838". 7919 shares no factor with 1000, so names
// within a kind stay distinct and the sorted order is unique.
std::string GearListBenchConfig() {
  std::string text = "class CfgWeapons {\n";
  for (int i = 0; i < GearListBenchWeapons; ++i)
    text += "class W" + std::to_string(i) + " { scope = 2; type = 1; muzzles[] = {}; displayName = \"" +
            GearListBenchName(i % 2 ? "rifle " : "Rifle ", i) + "\"; };\n";
  text += "};\nclass CfgMagazines {\n";
  for (int i = 0; i < GearListBenchMagazines; ++i)
    text += "class M" + std::to_string(i) + " { scope = 2; type = 256; count = 30; displayName = \"" +
            GearListBenchName(i % 2 ? "mag " : "Mag ", i) + "\"; };\n";
  text += "};\nclass List { idc = 105; x = 0; y = 0; w = 0.5; h = 0.5; rowHeight = 0.04; columns[] = {0, 0.2, 0.8}; };\n";
  return text;
}

struct GearListBenchScene {
  GearListBenchScene() : config(GearListBenchConfig()), globals(config.c_str()) {
    for (int i = 0; i < GearListBenchWeapons; ++i) weapons.push_back(WeaponTypes().New(("W" + std::to_string(i)).c_str()));
    for (int i = 0; i < GearListBenchMagazines; ++i)
      magazines.push_back(MagazineTypes().New(("M" + std::to_string(i)).c_str()));
    // A full entry: every weapon and magazine slot taken.
    for (int i = 0; i < GearWeaponSlots; ++i) unit.weapons[i] = weapons[size_t(i)];
    for (int i = 0; i < GearMagazineSlots; ++i) unit.magazines[i] = new Magazine(magazines[size_t(i)]);
    list = new GearPoolListBox(nullptr, 105, *Pars().FindEntry("List"));
  }
  // References go first and the type banks after them, while globals is still alive, because
  // members are destroyed only once this body has ended.
  ~GearListBenchScene() {
    list = nullptr;
    unit = UnitWeaponsInfo();
    weapons.clear();
    magazines.clear();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
  }
  // Must stay declared before globals, whose initializer reads this string; members are built in
  // declaration order.
  std::string config;
  BenchGlobalsScope globals;
  std::vector<Ref<WeaponType>> weapons;
  std::vector<Ref<MagazineType>> magazines;
  UnitWeaponsInfo unit;
  Ref<GearPoolListBox> list;
};

// Each pass starts from an emptied list, so the row building is timed along with the sort. One
// item is a whole fill of 600 rows, not one row.
void BM_GearPoolListFillAndSort(benchmark::State &state) {
  GearListBenchScene scene;
  for (auto _ : state) {
    scene.list->Clear();
    for (const Ref<WeaponType> &weapon : scene.weapons) scene.list->AddWeaponRow(weapon, 2, scene.unit);
    for (const Ref<MagazineType> &magazine : scene.magazines) scene.list->AddMagazineRow(magazine, 5, scene.unit);
    scene.list->SortRows();
    benchmark::DoNotOptimize(scene.list->GetRows());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StdSortOfTheSameKeys(benchmark::State &state) {
  GearListBenchScene scene;
  std::vector<std::pair<int, std::string>> keys;
  for (const Ref<WeaponType> &weapon : scene.weapons) keys.emplace_back(0, weapon->GetDisplayName().Data());
  for (const Ref<MagazineType> &magazine : scene.magazines) keys.emplace_back(1, magazine->GetDisplayName().Data());
  for (auto _ : state) {
    // A fresh copy each pass keeps the input unsorted; sorting keys in place would hand later
    // passes sorted data. The copy and the lower-casing are part of the measured time.
    std::vector<std::pair<int, std::string>> sorted = keys;
    for (auto &key : sorted)
      for (char &c : key.second) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// Rows lie flat in one vector, three cells each, so cell c of row r is at r * 3 + c.
struct GearListFloorCell {
  RString text, data;
  int32_t value = 0;
  uint32_t color = 0;
};

// With poolCount 2 and unitCount 0 the cells read "2", the name and an empty text, coloured
// 0xFFFFFFFF, 0xFFFFFFFF and 0. With unitCount 1 the last text is "1" and all three take
// 0xFF00C000.
void AddGearListFloorRow(std::vector<GearListFloorCell> &cells, int kind, const RString &name, const RString &className,
                         int poolCount, int unitCount) {
  const uint32_t nameColor = unitCount > 0 ? 0xFF00C000u : 0xFFFFFFFFu;
  const auto countText = [](int count) { return count >= 1 ? RString(std::to_string(count).c_str()) : RString(""); };
  cells.push_back({countText(poolCount), RString(), poolCount, poolCount == 0 ? 0u : nameColor});
  cells.push_back({name, className, kind, nameColor});
  cells.push_back({countText(unitCount), RString(), unitCount, unitCount != 0 ? 0xFF00C000u : 0u});
}

void BM_GearPoolListRequiredWork(benchmark::State &state) {
  GearListBenchScene scene;
  // Declared outside the loop so that later passes reuse the capacity already grown.
  std::vector<GearListFloorCell> cells, sorted;
  // The name points into the text of a cell, so cells must not be changed between filling the keys
  // and the end of the sort.
  struct Key {
    int32_t kind;
    const char *name;
    int row;
  };
  std::vector<Key> keys;
  for (auto _ : state) {
    cells.clear();
    for (const Ref<WeaponType> &weapon : scene.weapons)
      AddGearListFloorRow(cells, 0, weapon->GetDisplayName(), weapon->GetName(), 2,
                          GearUnitWeaponCount(weapon, scene.unit));
    for (const Ref<MagazineType> &magazine : scene.magazines)
      AddGearListFloorRow(cells, 1, magazine->GetDisplayName(), magazine->GetName(), 5,
                          GearUnitMagazineCount(magazine, scene.unit));
    const int rows = int(cells.size() / 3);
    keys.clear();
    // The middle cell holds both sort keys, the kind in value and the name in text. Row 200, the
    // first magazine, is read from cell 601.
    for (int r = 0; r < rows; ++r) keys.push_back({cells[size_t(r) * 3 + 1].value, cells[size_t(r) * 3 + 1].text.Data(), r});
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
      return a.kind != b.kind ? a.kind < b.kind : stricmp(a.name, b.name) < 0;
    });
    sorted.clear();
    // Each row number occurs in one key, so no cell is moved from twice. A key with row 5 takes
    // cells 15, 16 and 17.
    for (const Key &key : keys)
      for (int c = 0; c < 3; ++c) sorted.push_back(std::move(cells[size_t(key.row) * 3 + size_t(c)]));
    // The ordered rows end up in cells, and the moved-from ones wait in sorted until the next pass
    // clears them.
    cells.swap(sorted);
    benchmark::DoNotOptimize(cells.data());
  }
  state.SetItemsProcessed(state.iterations());
}

} // namespace

// No iteration count is set, so the library chooses one for each benchmark; compare the items per
// second, where one item is a full pass in all three.
BENCHMARK(BM_GearPoolListFillAndSort);
BENCHMARK(BM_GearPoolListRequiredWork);
BENCHMARK(BM_StdSortOfTheSameKeys);
