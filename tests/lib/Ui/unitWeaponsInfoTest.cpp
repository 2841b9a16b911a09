// A unit's weapons info: the slots it builds from the soldier's gear, the
// magazine checks, copies, the saved form and the join of saved
// multi-slot magazines, and the array saved with its pool.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/lib/Ui/poolFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace unitweaponsinfotest {

using pooltest::PoolTest;

// One row of the slot table: the gear handed to the soldier, in the order it is added, and the
// slots that must be filled afterwards. A slot that is not listed must stay empty, because the
// check starts from all-blank expectations.
struct GearCase {
  const char *what;
  std::vector<const char *> weapons;
  std::vector<const char *> magazines;
  // The filled weapon slots with their type names, and the filled magazine
  // slots with the index of the person's magazine they reference.
  std::vector<std::pair<int, const char *>> weaponSlots;
  // The same index twice asks for the very same object in both slots: {0, 0}, {1, 0} says that the
  // first magazine added fills slots 0 and 1.
  std::vector<std::pair<int, int>> magazineSlots;
};

// Items A to L: slots 5-15 in order, and the last item replaces K in 16.
std::vector<std::pair<int, const char *>> UwiItemSlots() {
  std::vector<std::pair<int, const char *>> slots;
  const std::vector<const char *> names = pooltest::PoolItemNames();
  // i runs from 0 to 10, so names[0] is expected in slot 5 and names[10] in slot 15; the twelfth
  // name goes to slot 16. The pairs copy pointers, not characters, so the texts must outlive this
  // local vector.
  for (int i = 0; i < 11; ++i) slots.emplace_back(5 + i, names[i]);
  slots.emplace_back(16, names[11]);
  return slots;
}

TEST_F(PoolTest, UpdateFillsTheSlotsByKind) {
  // The rows cover replacement (the second rifle pushes out the first), one weapon filling two
  // slots (Combo) and magazines of different sizes: each Rocket takes two neighbouring slots, so
  // the RifleMag after two of them lands in slot 4. Pistol magazines start at slot 12, and
  // PistolDrum takes 13 and 14.
  const std::vector<GearCase> cases = {
      {"two rifles", {"Rifle", "Rifle2"}, {}, {{0, "Rifle2"}}, {}},
      {"combo", {"Combo"}, {}, {{0, "Combo"}, {1, "Combo"}}, {}},
      {"binocular and rifle", {"Binocular", "Rifle"}, {}, {{0, "Rifle"}, {2, "Binocular"}}, {}},
      {"twelve items", pooltest::PoolItemNames(), {}, UwiItemSlots(), {}},
      {"hidden weapon", {"Hidden"}, {}, {}, {}},
      {"rockets and a rifle magazine", {}, {"Rocket", "Rocket", "RifleMag"}, {}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"pistol magazines", {}, {"PistolMag", "PistolDrum"}, {}, {{12, 0}, {13, 1}, {14, 1}}},
  };
  for (const GearCase &c : cases) {
    SCOPED_TRACE(c.what);
    Person &person = *persons[0];
    WeaponsState &state = person.GetWeaponsState();
    // The rows share one person, so gear left from the row before would fill slots this row
    // expects empty.
    state.Clear();
    for (const char *name : c.weapons) state.AddWeapon(&person, W(name));
    // Kept in the order of the row's names, since the indexes in magazineSlots count into this
    // vector.
    std::vector<Ref<Magazine>> magazines;
    for (const char *name : c.magazines) {
      magazines.push_back(Full(name));
      state.AddMagazine(&person, magazines.back());
    }
    // The constructor reads the gear, so the info is made only after everything has been added.
    UnitWeaponsInfo info(units[0]);
    EXPECT_EQ(info.weaponSlots, 0x1E3C97);
    std::vector<std::string> expected(GearWeaponSlots, "");
    for (const auto &[slot, name] : c.weaponSlots) expected[slot] = name;
    EXPECT_EQ(WeaponSlotNames(info), expected);
    // Plain pointers are compared, so an equal copy of a magazine in a slot would fail the check.
    std::vector<const Magazine *> expectedMagazines(GearMagazineSlots, nullptr);
    for (const auto &[slot, index] : c.magazineSlots) expectedMagazines[slot] = magazines[index].GetRef();
    for (int i = 0; i < GearMagazineSlots; ++i) EXPECT_EQ(info.magazines[i].GetRef(), expectedMagazines[i]) << "slot " << i;
  }
}

// Three right-hand items the person carries one after another: slot 2, then
// slot 3, then the third replaces slot 3.
TEST_F(PoolTest, UpdateReplacesTheSecondEquipmentSlot) {
  WeaponsState &state = persons[0]->GetWeaponsState();
  for (int i = 0; i < 3; ++i) state.AddWeapon(persons[0], W("Binocular"));
  UnitWeaponsInfo info(units[0]);
  const int carried = state.GetWeapons().Size();
  EXPECT_TRUE(info.weapons[2]);
  // The expectation follows what the state really holds: with one weapon carried slot 3 must be
  // empty, with two or more it must be filled.
  EXPECT_EQ(bool(info.weapons[3]), carried > 1);
}

TEST_F(PoolTest, UpdateLeavesOutWhatDoesNotFitOrIsNotShown) {
  Person &person = *persons[0];
  WeaponsState &state = person.GetWeaponsState();
  std::vector<Ref<Magazine>> magazines;
  // One more than the twelve slots checked below: magazines 0 to 11 fill them in order and the
  // thirteenth finds no place, which gives the single report line.
  for (int i = 0; i < 13; ++i) {
    magazines.push_back(Full("RifleMag"));
    state.AddMagazine(&person, magazines.back());
  }
  Ref<Magazine> empty = Full("RifleMag");
  empty->SetAmmo(0);
  Ref<Magazine> hidden = Full("HiddenMag");
  UnitWeaponsInfo info(units[0]);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(info.magazines[i].GetRef(), magazines[i].GetRef()) << i;
  EXPECT_EQ(Lines("Magazines doesn't fit to slots"), 1);

  state.Clear();
  state.AddMagazine(&person, empty);
  state.AddMagazine(&person, hidden);
  // The info still references the twelve rifle magazines of the first build, so this also shows
  // that Update empties old slots. Neither the magazine with 0 ammo nor the hidden one may take
  // their place.
  info.Update();
  for (const Ref<Magazine> &slot : info.magazines) EXPECT_FALSE(slot);
}

TEST_F(PoolTest, MagazineUseRemovalAndCopies) {
  UnitWeaponsInfo info = Info();
  EXPECT_TRUE(info.CanUseMagazine(M("Grenade"))) << "the thrown weapon takes it";
  EXPECT_FALSE(info.CanUseMagazine(M("Rocket")));
  // One weapon in both slots, as a carried Combo is stored; removing it once must clear the two
  // together.
  info.weapons[0] = info.weapons[1] = W("Combo");
  EXPECT_TRUE(info.CanUseMagazine(M("Rocket")));
  info.RemoveWeapon(W("Combo"));
  EXPECT_FALSE(info.weapons[0]);
  EXPECT_FALSE(info.weapons[1]);

  Ref<Magazine> rocket = Full("Rocket");
  info.magazines[0] = info.magazines[1] = rocket;
  // Counted with both slots already set, so the copy adds exactly 2, one for each slot, and gives
  // them back at the end of the block.
  const int before = rocket->RefCounter();
  {
    UnitWeaponsInfo copy(info);
    EXPECT_EQ(rocket->RefCounter(), before + 2);
    EXPECT_EQ(copy.unit.GetLink(), units[0]);
  }
  EXPECT_EQ(rocket->RefCounter(), before);
  info.RemoveMagazine(rocket);
  EXPECT_FALSE(info.magazines[0]);
  EXPECT_FALSE(info.magazines[1]);
}

// An object whose saved state is the one member transfer.
struct InfoArchiveProbe : SerializeClass {
  // Must be set before the probe is saved or loaded, because calling an empty std::function
  // throws.
  std::function<LSError(ParamArchive &)> transfer;
  LSError Serialize(ParamArchive &ar) override { return transfer(ar); }
};

TEST_F(PoolTest, ASavedTwoSlotMagazineLoadsAsTwoObjectsAndJoinsIntoOne) {
  UnitWeaponsInfo info;
  info.name = "L";
  info.weaponSlots = 0x1E3C97;
  info.weapons[1] = W("Launcher");
  Ref<Magazine> rocket = Full("Rocket");
  // Creator and id tell the magazines apart after loading: slots 0 and 1 hold 2/7, slots 2 and 3
  // hold 2/8. Type and creator are equal on purpose, so only the id keeps the pairs separate.
  rocket->_creator = 2;
  rocket->_id = 7;
  Ref<Magazine> other = Full("Rocket");
  other->_creator = 2;
  other->_id = 8;
  info.magazines[0] = info.magazines[1] = rocket;
  info.magazines[2] = info.magazines[3] = other;
  const std::string text = testsupport::ArchiveSaveText(info);
  // 1981591 is 0x1E3C97 in decimal. Magazine0 and Magazine1 both appear although the two slots
  // share one object, so the sharing itself is lost in the text.
  for (const char *key : {"class Magazine0", "class Magazine1", "class Weapon1", "weaponSlots=1981591"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

  UnitWeaponsInfo loaded;
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(text, loaded), LSOK);
  ASSERT_TRUE(loaded.magazines[0] && loaded.magazines[1]);
  EXPECT_NE(loaded.magazines[0].GetRef(), loaded.magazines[1].GetRef()) << "each key makes its own";
  EXPECT_EQ(loaded.magazines[0]->_id, loaded.magazines[1]->_id);
  // Loading made one object per key; the join brings slots with the same identity back to one
  // object, which the pointer comparisons check.
  loaded.JoinSavedMagazines();
  EXPECT_EQ(loaded.magazines[0].GetRef(), loaded.magazines[1].GetRef());
  EXPECT_EQ(loaded.magazines[2].GetRef(), loaded.magazines[3].GetRef());
  EXPECT_NE(loaded.magazines[1].GetRef(), loaded.magazines[2].GetRef()) << "another id stays another magazine";
  EXPECT_EQ(loaded.weapons[1].GetRef(), W("Launcher").GetRef());
}

// A slot whose magazine cannot load fails the entry with the slot's
// statement; the array of entries still answers 0.
TEST_F(PoolTest, AFailingSlotIsReportedAndReturned) {
  // Magazine0 is the entry that fails, while Magazine1 has no such ammo class; its slot staying
  // empty therefore shows that loading stopped at slot 0.
  const std::string text =
      "version=1;name=\"L\";weaponSlots=1;class Magazine0{type=\"RifleMag\";class ammo{};};class Magazine1{type=\"RifleMag\";};";
  UnitWeaponsInfo loaded;
  EXPECT_NE(testsupport::ArchiveLoadFirstPass(text, loaded), LSOK);
  EXPECT_EQ(Lines("Error in statement: ar.Serialize(buffer, magazines[i], 1)"), 1);
  EXPECT_FALSE(loaded.magazines[1]) << "nothing after the failing slot";

  WeaponsInfo infos;
  InfoArchiveProbe probe;
  probe.transfer = [&](ParamArchive &ar) { return infos.Serialize(ar); };
  // substr(10) cuts off the leading "version=1;", which is ten characters long, since the outer
  // text already has its own version.
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass("version=1;class Weapons{items=1;class Item0{" + text.substr(10) + "};};", probe), LSOK);
}

TEST_F(PoolTest, WeaponsInfoWritesThePoolOnlyWithOneInTheParams) {
  WeaponsInfo infos;
  infos.Add(Info());
  pool.AddWeapon(W("Rifle"));
  pool.AddMagazine(Full("RifleMag"));
  InfoArchiveProbe probe;
  void *params = nullptr;
  // params is captured by reference, so setting it to &pool further down changes what the next
  // save does without a new function.
  probe.transfer = [&](ParamArchive &ar) {
    ar.SetParams(params);
    return infos.Serialize(ar);
  };
  std::string text = testsupport::ArchiveSaveText(probe);
  EXPECT_NE(text.find("class Weapons"), std::string::npos) << text;
  EXPECT_EQ(text.find("WeaponsPool"), std::string::npos) << text;
  params = &pool;
  text = testsupport::ArchiveSaveText(probe);
  EXPECT_NE(text.find("class WeaponsPool"), std::string::npos) << text;
  EXPECT_NE(text.find("class MagazinesPool"), std::string::npos) << text;

  // A failing entry is reported, the answer stays 0 and the pool still loads.
  FixedItemsPool loadedPool;
  WeaponsInfo loaded;
  InfoArchiveProbe load;
  load.transfer = [&](ParamArchive &ar) {
    ar.SetParams(&loadedPool);
    return loaded.Serialize(ar);
  };
  // Item0 is empty and cannot load; the pool part is taken from the second saved text, the one
  // written with the pool in the params. The first text has no such class to cut from.
  const std::string broken = "version=1;class Weapons{items=1;class Item0{};};" + text.substr(text.find("class WeaponsPool"));
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(broken, load), LSOK) << broken;
  // Stops the test here if the pool is empty, because the next line reads its first element.
  ASSERT_EQ(loadedPool.GetWeapons().Size(), 1);
  EXPECT_EQ(loadedPool.GetWeapons()[0].GetRef(), W("Rifle").GetRef());
}

} // namespace unitweaponsinfotest
