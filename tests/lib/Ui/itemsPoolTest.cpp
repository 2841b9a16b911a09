// The scratch arrays of weapon types and magazines (deleting outside the
// array, their saved form with the counts a save may hold) and the mission
// pool: who may take and drop, taking and placing into slots in single
// player and multiplayer, the lists by type and loading from a mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "tests/lib/Ui/poolFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// An object whose saved state is the one member transfer.
struct PoolArchiveProbe : SerializeClass {
  // Serves both saving and loading, since Serialize hands over whichever archive it is given. It
  // must be set before the probe is used: calling an empty std::function throws.
  std::function<LSError(ParamArchive &)> transfer;
  LSError Serialize(ParamArchive &ar) override { return transfer(ar); }
};

// Supplies a config with the three weapon classes W0, W1 and W2, so that the bank of weapon types
// can be asked for them by name.
class ItemsPoolArrays : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string text = "class CfgWeapons { class W0 {}; class W1 {}; class W2 {}; };";
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  // The bank and the config are reached through global functions, so whatever a test leaves there
  // would be met by the next one. The types go first, then the config that named their classes.
  void TearDown() override {
    WeaponTypes().Clear();
    Pars().Clear();
  }
  // Names repeat after three: Weapons(5) holds W0, W1, W2, W0, W1. A test that compares types by
  // pointer has to allow for equal entries at different places.
  static WeaponTypeArray Weapons(int n) {
    WeaponTypeArray weapons;
    for (int i = 0; i < n; ++i) weapons.Add(WeaponTypes().New(("W" + std::to_string(i % 3)).c_str()));
    return weapons;
  }
};

TEST_F(ItemsPoolArrays, DeletingPastTheEndReportsAndChangesNothing) {
  testsupport::DebugCapture capture;
  WeaponTypeArray weapons = Weapons(5);
  const WeaponType *last = weapons[4].GetRef();
  // The range covers indices 4 and 5 while the last valid index is 4. The whole call is refused;
  // it is not cut down to the one entry that exists.
  weapons.Delete(4, 2);
  EXPECT_TRUE(capture.Has("Array index out of range")) << capture.Text();
  ASSERT_EQ(weapons.Size(), 5);
  EXPECT_EQ(weapons[4].GetRef(), last);
  // This range lies inside the array: W0, W1, W2, W0, W1 loses indices 1 and 2 and becomes W0, W0,
  // W1, so the old last entry moves from index 4 to index 2.
  weapons.Delete(1, 2);
  ASSERT_EQ(weapons.Size(), 3);
  EXPECT_EQ(weapons[2].GetRef(), last);
}

TEST_F(ItemsPoolArrays, WeaponTypesSaveByNameAndComeBackInTheFirstPass) {
  WeaponTypeArray saved = Weapons(3);
  PoolArchiveProbe save;
  save.transfer = [&](ParamArchive &ar) { return ar.Serialize("Weapons", saved, 1); };
  const std::string text = testsupport::ArchiveSaveText(save);
  EXPECT_NE(text.find("items=3;"), std::string::npos) << text;
  for (const char *item : {"class Item0", "class Item1", "class Item2"})
    EXPECT_NE(text.find(item), std::string::npos) << text;
  // The saved form carries the name of the type, which is what lets loading find the same type
  // again instead of building a second one.
  EXPECT_NE(text.find("name=\"W2\""), std::string::npos) << text;

  WeaponTypeArray loaded;
  PoolArchiveProbe load;
  load.transfer = [&](ParamArchive &ar) { return ar.Serialize("Weapons", loaded, 1); };
  // Just the first pass is run, so the references must already be resolved by then and may not
  // wait for a later pass.
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(text, load), LSOK);
  ASSERT_EQ(loaded.Size(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(loaded[i]);
    // Compares pointers, not names: a fresh type with an equal name would fail here.
    EXPECT_EQ(loaded[i].GetRef(), saved[i].GetRef()) << "the bank's type of the name";
  }
}

// A count from the save that its entries cannot hold fails on the first
// missing item, never sizing the array to it, and leaves the array empty.
TEST_F(ItemsPoolArrays, ASavedCountBeyondTheEntriesFailsAndEmptiesTheArray) {
  // Both counts meet the same two entries. Item0 and Item1 can be read, Item2 cannot, so a
  // negative count ends in the same error as one that is far too large and is not taken for an
  // empty array.
  for (const char *items : {"-1", "1000000"}) {
    SCOPED_TRACE(items);
    const std::string text = std::string("version=1;class Magazines{items=") + items +
                             ";class Item0{type=\"\";};class Item1{type=\"\";};};";
    testsupport::DebugCapture capture;
    MagazineArray magazines;
    // One null entry is put in beforehand, so a size of 0 after the failure shows that the array
    // was emptied and not merely left unfilled.
    magazines.Add(Ref<Magazine>());
    PoolArchiveProbe load;
    load.transfer = [&](ParamArchive &ar) { return ar.Serialize("Magazines", magazines, 1); };
    EXPECT_EQ(testsupport::ArchiveLoadFirstPass(text, load), LSNoEntry);
    EXPECT_EQ(magazines.Size(), 0);
    // Looks at the capacity and not the size: reserving room for 1000000 entries before reading
    // them would show up here even though the array ends empty.
    EXPECT_LE(magazines.MaxSize(), 32);
    // The error context names the path of the entry that failed, which proves that reading stopped
    // at the third item and not at the count itself.
    EXPECT_STREQ(ArchiveErrorContext().Data(), "/Magazines.Item2");
    EXPECT_TRUE(capture.Has("arCls.Serialize(\"items\", n, minVersion)")) << capture.Text();
  }
}

using pooltest::PoolTest;

// Here units[0] is the player's own unit throughout, also in the rows where units[1] leads the
// group.
TEST_F(PoolTest, WhoMayDropAndTake) {
  AIBrain *leader = units[0], *other = units[1];
  struct RuleCase {
    const char *what;
    bool multiplayer, playerLeads, otherIsPlayer;
    bool forLeader, forOther;
  };
  // In single player the right hangs on leading the group, for the player's own unit too. In
  // multiplayer the player may always change the own unit, leading or not, while leading adds the
  // AI units but not those of other players.
  const RuleCase cases[] = {
      {"single player, leading", false, true, false, true, true},
      {"single player, not leading", false, false, false, false, false},
      {"multiplayer, leading, AI unit", true, true, false, true, true},
      {"multiplayer, leading, another player", true, true, true, true, false},
      {"multiplayer, not leading", true, false, false, true, false},
  };
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.what);
    SetMultiplayer(c.multiplayer);
    group->SetLeader(c.playerLeads ? leader : other);
    // The role index and the locality change together, so that units[1] looks like a player on
    // another machine in one row and like a local AI unit in the others. Both are set in each
    // round because the rows share the fixture's objects.
    other->SetPlayerRoleIndex(c.otherIsPlayer ? 1 : -1);
    persons[1]->SetLocal(!c.otherIsPlayer);
    EXPECT_EQ(pool.CanDrop(leader), c.forLeader);
    EXPECT_EQ(pool.CanTake(leader), c.forLeader);
    EXPECT_EQ(pool.CanDrop(other), c.forOther);
    EXPECT_EQ(pool.CanTake(other), c.forOther);
    EXPECT_FALSE(pool.CanRearm(leader));
  }
  // The last row left multiplayer on and the other unit leading. Going back to the state of the
  // first row, where the answer was yes, makes the missing player the one reason for the refusal
  // below.
  SetMultiplayer(false);
  group->SetLeader(leader);
  world.SetRealPlayer(nullptr);
  EXPECT_FALSE(pool.CanDrop(leader)) << "no player";
  EXPECT_FALSE(pool.CanDrop(nullptr));
  EXPECT_FALSE(pool.IsInWorld());
}

TEST_F(PoolTest, TakingAWeaponFillsItsSlotsFromOnePoolEntry) {
  UnitWeaponsInfo info = Info();
  pool.AddWeapon(W("Combo"));
  pool.AddWeapon(W("Combo"));
  pool.TakeWeapon(info, W("Combo"));
  // One entry of two is used up although two slots get filled: both slots refer to the same type
  // and stand for a single weapon.
  EXPECT_EQ(pool.GetWeapons().Size(), 1);
  EXPECT_EQ(info.weapons[0].GetRef(), W("Combo").GetRef());
  EXPECT_EQ(info.weapons[1].GetRef(), W("Combo").GetRef());
  // Placed again into its slot: nothing changes.
  pool.PutWeaponToSlot(info, 0, W("Combo"));
  // Taking the second entry for the same slot would leave 0 here, and giving the first one back
  // would leave 2.
  EXPECT_EQ(pool.GetWeapons().Size(), 1);

  // A rifle replaces the combo, which goes back whole.
  pool.AddWeapon(W("Rifle"));
  // The combo has to leave both slots, though the rifle needs just slot 0. Otherwise half a weapon
  // would stay in slot 1.
  pool.TakeWeapon(info, W("Rifle"));
  EXPECT_EQ(info.weapons[0].GetRef(), W("Rifle").GetRef());
  EXPECT_FALSE(info.weapons[1]);
  // Two combos are left: the one never taken and the one given back. Returning one for each
  // emptied slot would make three.
  ASSERT_EQ(pool.GetWeapons().Size(), 2);
  EXPECT_EQ(pool.GetWeapons()[1].GetRef(), W("Combo").GetRef());
}

TEST_F(PoolTest, ItemsGoToTheFirstFreeItemSlotThenTheLast) {
  for (const int occupied : {5, 11}) {
    SCOPED_TRACE(occupied);
    UnitWeaponsInfo info = Info();
    // Item slots start at index 5. With 5 occupied, slots 5 to 9 are full and 10 is the first free
    // one; with 11 occupied, slots 5 to 15 are full and 16 alone is left.
    for (int i = 0; i < occupied; ++i) info.weapons[5 + i] = W(pooltest::PoolItemNames()[i]);
    pool.TakeWeapon(info, W("Item"));
    const int expected = occupied == 5 ? 10 : 16;
    EXPECT_EQ(info.weapons[expected].GetRef(), W("Item").GetRef());
  }
}

TEST_F(PoolTest, PlacingOutsideTheSlotsChangesNothingAndAMissingTypeIsPlacedAllTheSame) {
  UnitWeaponsInfo info = Info();
  pool.AddWeapon(W("Item"));
  // Index 17 is the first past the weapon slots, and 17 + 3 = 20 the first past the magazine
  // slots, so the nearest bad index is tried as well as one far away.
  for (const int slot : {-1, 17, 1000}) {
    pool.PutWeaponToSlot(info, slot, W("Item"));
    pool.PutMagazineToSlot(info, slot + 3, M("RifleMag"));
  }
  EXPECT_EQ(WeaponSlotNames(info), std::vector<std::string>(GearWeaponSlots, ""));
  // The pool still holds its item, so the refused calls took nothing out of it.
  EXPECT_EQ(pool.GetWeapons().Size(), 1);
  // The pool has no rifle: it is placed all the same.
  pool.PutWeaponToSlot(info, 0, W("Rifle"));
  EXPECT_EQ(info.weapons[0].GetRef(), W("Rifle").GetRef());
  // Still the one item: placing a type the pool does not have removes no other entry in its stead.
  EXPECT_EQ(pool.GetWeapons().Size(), 1);
}

TEST_F(PoolTest, MagazinesFitInsideTheirRange) {
  UnitWeaponsInfo info = Info();
  Ref<Magazine> rocket = Full("Rocket");
  pool.AddMagazine(rocket);
  // A rocket needs two slots and the main magazine slots end at 11. Starting at 11 would run over
  // into the handgun slots at 12, so the start moves back to 10.
  pool.PutMagazineToSlot(info, 11, M("Rocket"));
  EXPECT_EQ(info.magazines[10].GetRef(), rocket.GetRef());
  EXPECT_EQ(info.magazines[11].GetRef(), rocket.GetRef());
  // Both slots point to the one magazine object, so the pool gives up a single entry.
  EXPECT_EQ(pool.GetMagazines().Size(), 0);

  // Nine handgun slots count as eight: a two-slot handgun magazine put
  // into slot 19 starts at 18, and nothing is written past the slots.
  Ref<Magazine> drum = Full("PistolDrum");
  pool.AddMagazine(drum);
  pool.PutMagazineToSlot(info, 19, M("PistolDrum"));
  EXPECT_EQ(info.magazines[18].GetRef(), drum.GetRef());
  EXPECT_EQ(info.magazines[19].GetRef(), drum.GetRef());

  // A slot held by another magazine gives it back first.
  Ref<Magazine> single = Full("RifleMag");
  pool.AddMagazine(single);
  pool.PutMagazineToSlot(info, 11, M("RifleMag"));
  EXPECT_EQ(info.magazines[11].GetRef(), single.GetRef());
  EXPECT_FALSE(info.magazines[10]) << "the whole rocket went back";
  // The rocket filled two slots but comes back once. Handling its slots one by one would put it
  // into the pool twice.
  ASSERT_EQ(pool.GetMagazines().Size(), 1);
  EXPECT_EQ(pool.GetMagazines()[0].GetRef(), rocket.GetRef());

  // A pool without the type leaves the slots as they were.
  pool.PutMagazineToSlot(info, 0, M("PistolMag"));
  pool.PutMagazineToSlot(info, 12, M("PistolMag"));
  EXPECT_FALSE(info.magazines[0]);
  EXPECT_FALSE(info.magazines[12]);
}

// The magazines lie with gaps, in slots 0, 3 and 7. After the take they stand in 0, 1 and 2 in
// their old order and the new one follows in 3.
TEST_F(PoolTest, TakingAMagazineCompactsTheSlots) {
  UnitWeaponsInfo info = Info();
  info.weapons[0] = W("Rifle");
  Ref<Magazine> kept[] = {Full("RifleMag"), Full("RifleMag"), Full("RifleMag")};
  info.magazines[0] = kept[0];
  info.magazines[3] = kept[1];
  info.magazines[7] = kept[2];
  Ref<Magazine> fresh = Full("RifleMag");
  pool.AddMagazine(fresh);
  pool.TakeMagazine(info, M("RifleMag"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(info.magazines[i].GetRef(), kept[i].GetRef()) << i;
  EXPECT_EQ(info.magazines[3].GetRef(), fresh.GetRef());
  for (int i = 4; i < GearMagazineSlots; ++i) EXPECT_FALSE(info.magazines[i]) << i;

  // Written straight into the slot, past the pool's own methods, to give the compaction a magazine
  // whose size it cannot tell. The report is expected although the pool's one rifle magazine is
  // already gone.
  info.magazines[5] = Full("NoSize");
  pool.TakeMagazine(info, M("RifleMag"));
  EXPECT_EQ(Lines("Bad magazine type"), 1);
}

TEST_F(PoolTest, MultiplayerAsksTheServerAndLeavesThePool) {
  SetMultiplayer(true);
  UnitWeaponsInfo info = Info();
  pool.AddWeapon(W("Rifle"));
  // In multiplayer placing sends a request and nothing more. The slot stays empty and the pool
  // keeps its entry, so code that calls this must not count on the weapon being there afterwards.
  pool.PutWeaponToSlot(info, 0, W("Rifle"));
  ASSERT_EQ(network.calls, std::vector<std::string>{"askWeapon Rifle 0"});
  EXPECT_EQ(network.takers[0], persons[0]);
  EXPECT_FALSE(info.weapons[0]);
  EXPECT_EQ(pool.GetWeapons().Size(), 1);

  network.calls.clear();
  // The slot is filled by hand, as the request above did not do it and the drop needs a weapon to
  // give back.
  info.weapons[0] = W("Rifle");
  pool.DropWeapon(info, W("Rifle"));
  EXPECT_EQ(network.calls, std::vector<std::string>{"returnWeapon Rifle"});
  ASSERT_EQ(network.sent.size(), 1u);
  EXPECT_EQ(network.sent[0], &info);
  // The dropped weapon was announced to the network and not added here, so the count is still that
  // of the one rifle put in at the start.
  EXPECT_EQ(pool.GetWeapons().Size(), 1);

  network.calls.clear();
  // The narrowed mask takes away the handgun slot and the handgun magazine slots. The check comes
  // before the request, so nothing is sent for them.
  info.weaponSlots = 0x1;
  pool.PutWeaponToSlot(info, 4, W("Pistol"));
  pool.PutMagazineToSlot(info, 12, M("PistolMag"));
  EXPECT_TRUE(network.calls.empty()) << "the unit has no such slots";
}

TEST_F(PoolTest, FindsAndListsByType) {
  // The rocket stands between rifle magazines on purpose: the list must join 3 + 2 of them into
  // one row of 5, and rows follow the first appearance of a type.
  for (const char *name : {"RifleMag", "RifleMag", "RifleMag", "Rocket", "RifleMag", "RifleMag"})
    pool.AddMagazine(Full(name));
  MagazineTypeCountList magazines;
  pool.ListMagazines(magazines, 0xFF0, 0);
  ASSERT_EQ(magazines.Size(), 2);
  EXPECT_EQ(magazines[0].type.GetRef(), M("RifleMag").GetRef());
  EXPECT_EQ(magazines[0].count, 5);
  EXPECT_EQ(magazines[1].type.GetRef(), M("Rocket").GetRef());
  EXPECT_EQ(magazines[1].count, 1);
  EXPECT_EQ(pool.FindMagazine(0x200)->GetType(), M("Rocket").GetRef());

  pool.AddWeapon(W("Combo"));
  pool.AddWeapon(W("Rifle"));
  // The first argument asks for a slot bit and the second rules one out. The combo comes first in
  // the pool but has the excluded bit, so the search goes on to the rifle.
  EXPECT_EQ(pool.FindWeapon(0x1, 0x4), W("Rifle").GetRef());
  EXPECT_EQ(pool.FindWeapon(0x1000, 0), nullptr);
  WeaponTypeCountList weapons;
  pool.ListWeapons(weapons, 0x1, 0x4);
  ASSERT_EQ(weapons.Size(), 1);
  EXPECT_EQ(weapons[0].type.GetRef(), W("Rifle").GetRef());
}

// The list is not emptied first, and rows past the 64 inline ones are
// found and counted like the first.
TEST_F(PoolTest, AListGrowsPastItsInlineRows) {
  WeaponTypeCountList list;
  std::vector<Ref<WeaponType>> others;
  // Fills rows 0 to 98 with types the pool does not hold, so the rifle's row is number 99, well
  // past the inline ones.
  for (int i = 0; i < 99; ++i) {
    others.push_back(new WeaponType(RString(("T" + std::to_string(i)).c_str())));
    list.Add(ItemTypeCount<WeaponType>{others.back(), 1});
  }
  pool.AddWeapon(W("Rifle"));
  pool.AddWeapon(W("Rifle"));
  pool.ListWeapons(list, 0x1, 0);
  pool.ListWeapons(list, 0x1, 0);
  ASSERT_EQ(list.Size(), 100);
  EXPECT_GT(list.MaxSize(), 64);
  EXPECT_EQ(list[99].type.GetRef(), W("Rifle").GetRef());
  // Two rifles counted by two calls give 4 in one row. The second call has to find the row the
  // first one added, or the list would have 101 rows.
  EXPECT_EQ(list[99].count, 4);
}

TEST_F(PoolTest, LoadsTheMissionClass) {
  // Of the four weapon classes just Rifle yields entries: Hidden gives none in spite of its count
  // of 3, and counts of 0 and -5 add nothing.
  const std::string text = R"(
class Weapons { class Rifle { count = 2; }; class Hidden { count = 3; }; class Item { count = 0; }; class Binocular { count = -5; }; };
class Magazines { class RifleMag { count = 3; }; };
)";
  ParamFile mission;
  ASSERT_EQ(mission.ParseText(text.c_str(), text.size(), "description.ext"), LSOK);
  // The reload durations are drawn from this global generator, so a fixed start is needed to get
  // the same numbers in each run.
  GRandGen = RandomGenerator(0, 0);
  pool.Load(mission);
  ASSERT_EQ(pool.GetWeapons().Size(), 2);
  for (const Ref<WeaponType> &weapon : pool.GetWeapons()) EXPECT_EQ(weapon.GetRef(), W("Rifle").GetRef());
  ASSERT_EQ(pool.GetMagazines().Size(), 3);
  // These values depend on the sequence of draws. A change that takes one more random number while
  // loading, or takes them in another order, shifts them.
  const float durations[] = {0.8000011f, 0.9310308f, 0.8609629f};
  for (int i = 0; i < 3; ++i) {
    const Magazine &magazine = *pool.GetMagazines()[i];
    EXPECT_EQ(magazine.GetAmmo(), 30);
    EXPECT_EQ(magazine._reload, 1.0f);
    EXPECT_EQ(magazine._reloadMagazine, 0.0f);
    EXPECT_FLOAT_EQ(magazine._reloadDuration, durations[i]) << i;
  }

  const std::string huge = "class Weapons { class Rifle { count = 2147483647; }; };";
  ParamFile big;
  ASSERT_EQ(big.ParseText(huge.c_str(), huge.size(), "description.ext"), LSOK);
  // Loads into a pool that still holds two rifles and three magazines. The sizes below show that
  // loading starts afresh and does not add to them.
  pool.Load(big);
  EXPECT_EQ(pool.GetWeapons().Size(), FixedItemsPool::MaxLoadCount);
  EXPECT_EQ(pool.GetMagazines().Size(), 0) << "no Magazines class";
  EXPECT_EQ(Lines("count 2147483647 of Rifle"), 1);
}

// A pool that loses every magazine of one type when asked to remove one,
// as if it went elsewhere after the weapon change looked for it.
class LosingPool : public FixedItemsPool {
public:
  // Walks from the last entry down, because Delete moves later entries forward and an upward walk
  // would skip some. The base method then finds nothing of that type.
  Ref<Magazine> RemoveMagazine(const MagazineType *type) override {
    if (type == lose)
      for (int i = GetMagazines().Size() - 1; i >= 0; --i)
        if (GetMagazines()[i]->GetType() == type) GetMagazines().Delete(i);
    return FixedItemsPool::RemoveMagazine(type);
  }
  // The type to lose, set by the test before filling. While it is null, requests for a real type
  // go to the base method unchanged.
  const MagazineType *lose = nullptr;
};

// The unit's slot mask with n magazine slots (every weapon slot kind and
// nine handgun magazine slots).
constexpr int MagazineSlotsOf(int n) { return 0x1E3097 | (n << 8); }

TEST_F(PoolTest, FillingMagazinesForANewMainWeapon) {
  using Names = std::vector<std::string>;
  const Names rifle6 = {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag"};
  struct FillCase {
    const char *what;
    int slots;
    const char *primary, *secondary;
    // The magazines before are laid from slot 0 on, one entry per magazine and not per slot: a
    // single Rocket here shows up twice in the expected slots.
    std::vector<const char *> before, pool;
    int slot;  // where the new weapon sits: 0 or 1
    // The slot range meant for the new weapon, with end one past the last slot: 0 and 6 mean slots
    // 0 to 5.
    int first, end;
    Names after, poolAfter;
    bool lost = false;
  };
  // In the last pair of launcher rows twelve slots are full and a rocket needs two, so the grenade
  // and one rifle magazine go back before the rocket is asked for. If it is then gone, slots 10
  // and 11 stay empty and what was given back is not fetched again; if it is there, it fills both.
  const FillCase cases[] = {
      {"a rifle beside a launcher takes six, the launcher's stay behind",
       10, "Rifle", "Launcher", {"LauncherMag", "LauncherMag"},
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag"}, 0, 0, 6,
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "LauncherMag", "LauncherMag", "", "", "", ""},
       {"RifleMag", "RifleMag"}},
      {"a launcher beside a rifle: the rifle's first, then the new ones",
       10, "Rifle", "Launcher", {"RifleMag", "RifleMag"}, {"Rocket", "Rocket", "Rocket", "Rocket"}, 1, 6, 12,
       {"RifleMag", "RifleMag", "Rocket", "Rocket", "Rocket", "Rocket", "", "", "", "", "", ""}, {"Rocket", "Rocket"}},
      {"magazines no weapon fires go back from the last until the rifle's fit",
       12, "Rifle", nullptr,
       {"Grenade", "Grenade", "Grenade", "Grenade", "Grenade", "Grenade", "Grenade", "Grenade", "Grenade", "Grenade",
        "Grenade", "Grenade"},
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag"}, 0, 0, 6,
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "Grenade", "Grenade", "Grenade",
        "Grenade", "Grenade", "Grenade"},
       {"RifleMag", "RifleMag", "Grenade", "Grenade", "Grenade", "Grenade", "Grenade", "Grenade"}},
      {"no magazine of the first type in the pool leaves the slots", 12, "Rifle", "Launcher", {"Grenade", "LauncherMag"},
       {"Rocket"}, 0, 0, 6, {"Grenade", "LauncherMag", "", "", "", "", "", "", "", "", "", ""}, {"Rocket"}},
      {"a magazine as large as the slots is not taken", 2, "Rifle", "Launcher", {"RifleMag"}, {"Rocket"}, 1, 0, 12,
       {"RifleMag", "", "", "", "", "", "", "", "", "", "", ""}, {"Rocket"}},
      {"the other weapon's first magazine leaves no room: nothing changes", 2, "Rifle", "Launcher", {"Rocket"},
       {"RifleMag", "RifleMag"}, 0, 0, 6, {"Rocket", "Rocket", "", "", "", "", "", "", "", "", "", ""},
       {"RifleMag", "RifleMag"}},
      {"a pool that lost the launcher's magazine gives nothing and keeps the rest", 12, "Rifle", "Launcher",
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag",
        "RifleMag", "RifleMag", "Grenade"},
       {"Rocket"}, 1, 6, 12,
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag",
        "RifleMag", "", ""},
       {"Grenade", "RifleMag"}, true},
      {"a pool that keeps it gives one after making room", 12, "Rifle", "Launcher",
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag",
        "RifleMag", "RifleMag", "Grenade"},
       {"Rocket"}, 1, 6, 12,
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag",
        "RifleMag", "Rocket", "Rocket"},
       {"Grenade", "RifleMag"}},
      {"fifteen magazine slots count as twelve", 15, "Combo", "Combo", {}, {"RifleMag", "RifleMag", "RifleMag",
       "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag",
       "RifleMag", "RifleMag"}, 0, 0, 12, Names(12, "RifleMag"), {"RifleMag", "RifleMag"}},
  };
  for (const FillCase &c : cases) {
    SCOPED_TRACE(c.what);
    LosingPool losing;
    UnitWeaponsInfo info = Info();
    info.weaponSlots = MagazineSlotsOf(c.slots);
    if (c.primary) info.weapons[0] = W(c.primary);
    if (c.secondary) info.weapons[1] = W(c.secondary);
    Lay(info, 0, c.before);
    // The handgun magazine slots are never touched.
    const std::vector<Ref<Magazine>> handGun = Lay(info, 13, {"PistolMag", "PistolMag"});
    for (const char *name : c.pool) losing.AddMagazine(Full(name));
    // The new weapon already sits in its slot when its magazines are filled in, so the call sees
    // it together with the weapon in the other slot.
    const Ref<WeaponType> weapon = info.weapons[c.slot];
    if (c.lost) losing.lose = M("Rocket");
    // The captured lines pile up over the rows, so the count from before is subtracted to see just
    // the assertions of this one.
    const int asserted = Lines("Assertion failed 'magazine'");
    losing.FillMagazines(info, weapon, c.first, c.end);
    EXPECT_EQ(MagazineSlotNames(info, 0, 12), c.after);
    EXPECT_EQ(PoolMagazineNames(losing), c.poolAfter);
    EXPECT_EQ(Lines("Assertion failed 'magazine'") - asserted, c.lost ? 1 : 0);
    // Slot 12 was left empty, so a fill that ran past the twelve main slots would be noticed here,
    // the row with a slot count of 15 included.
    EXPECT_FALSE(info.magazines[12]);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(info.magazines[13 + i].GetRef(), handGun[i].GetRef()) << i;
  }
}

TEST_F(PoolTest, FillingKeepsTheMagazinesItMovesAndGivesBackTheLastOnes) {
  UnitWeaponsInfo info = Info();
  info.weapons[0] = W("Rifle");
  std::vector<const char *> grenades(12, "Grenade");
  const std::vector<Ref<Magazine>> laid = Lay(info, 0, grenades);
  for (int i = 0; i < 6; ++i) pool.AddMagazine(Full("RifleMag"));
  pool.FillMagazines(info, W("Rifle"), 0, 6);
  // Pointers show that the grenades were moved and not replaced: the first six, once in slots 0 to
  // 5, now stand in 6 to 11 in the same order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(info.magazines[6 + i].GetRef(), laid[i].GetRef()) << i;
  ASSERT_EQ(pool.GetMagazines().Size(), 6);
  // The pool's rifle magazines are used up, so it holds just the returned grenades, with the one
  // from slot 11 first and the one from slot 6 last.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pool.GetMagazines()[i].GetRef(), laid[11 - i].GetRef()) << "from the last";
}

TEST_F(PoolTest, FillingHandgunMagazinesUsesTheFreeRuns) {
  struct HandGunCase {
    int stock;
    std::vector<int> filled;
  };
  // With slot 13 held, seven slots of 12 to 19 are free. A stock of 10 fills them and keeps 3; a
  // stock of 3 fills 12, then jumps over the held slot to 14 and 15.
  const HandGunCase cases[] = {{10, {12, 14, 15, 16, 17, 18, 19}}, {3, {12, 14, 15}}};
  for (const HandGunCase &c : cases) {
    SCOPED_TRACE(c.stock);
    FixedItemsPool stock;
    UnitWeaponsInfo info = Info();
    info.weaponSlots = 0x1E3C87;  // eight handgun magazine slots
    info.weapons[4] = W("Pistol");
    // Splits the free slots into a run of one, slot 12, and a run of six, slots 14 to 19.
    const Ref<Magazine> occupant = Lay(info, 13, {"PistolMag"})[0];
    for (int i = 0; i < c.stock; ++i) stock.AddMagazine(Full("PistolMag"));
    stock.FillHandgunMagazines(info, W("Pistol"), 12, 20);
    EXPECT_EQ(info.magazines[13].GetRef(), occupant.GetRef());
    for (int slot = 12; slot < 20; ++slot) {
      if (slot == 13) continue;
      const bool expected = std::find(c.filled.begin(), c.filled.end(), slot) != c.filled.end();
      EXPECT_EQ(bool(info.magazines[slot]), expected) << slot;
    }
    EXPECT_EQ(MagazineSlotNames(info, 0, 12), std::vector<std::string>(12, ""));
    EXPECT_EQ(stock.GetMagazines().Size(), c.stock - int(c.filled.size()));
  }
}

TEST_F(PoolTest, DroppingAWeaponGivesBackTheMagazinesNothingFires) {
  for (const bool multiplayer : {false, true}) {
    SCOPED_TRACE(multiplayer);
    SetMultiplayer(multiplayer);
    network.calls.clear();
    // A pool of its own for each mode starts out empty, so what it holds afterwards came from this
    // drop.
    FixedItemsPool back;
    UnitWeaponsInfo info = Info();
    info.weapons[0] = W("Rifle");
    info.weapons[1] = W("Launcher");
    // A magazine of neither size field counts as one slot: the rifle
    // magazine after it is still looked at.
    const std::vector<Ref<Magazine>> laid = Lay(info, 0, {"RifleMag", "NoSize", "RifleMag", "Grenade", "LauncherMag"});
    back.DropWeapon(info, W("Rifle"));
    // The two magazines that stay keep slots 3 and 4: dropping a weapon does not close the gaps.
    EXPECT_EQ(MagazineSlotNames(info, 0, 5), (std::vector<std::string>{"", "", "", "Grenade", "LauncherMag"}));
    if (multiplayer) {
      // The weapon is returned first, then the magazines in slot order, one message for each.
      EXPECT_EQ(network.calls, (std::vector<std::string>{"returnWeapon Rifle", "returnMagazine RifleMag",
                                                          "returnMagazine NoSize", "returnMagazine RifleMag"}));
      EXPECT_EQ(back.GetMagazines().Size(), 0);
    } else {
      EXPECT_TRUE(network.calls.empty());
      ASSERT_EQ(back.GetMagazines().Size(), 3);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(back.GetMagazines()[i].GetRef(), laid[i].GetRef()) << i;
    }
  }
  // The loop ends in multiplayer, so the mode is set back here.
  SetMultiplayer(false);
}

// Placing a rifle from the pool fills its magazines, and giving it back
// for another returns them.
TEST_F(PoolTest, PlacingAWeaponFillsAndReturnsItsMagazines) {
  UnitWeaponsInfo info = Info();
  pool.AddWeapon(W("Rifle"));
  pool.AddWeapon(W("Launcher"));
  for (int i = 0; i < 8; ++i) pool.AddMagazine(Full("RifleMag"));
  // Taking the weapon also fills slots 0 to 5 with six of the eight magazines, which leaves two in
  // the pool.
  pool.TakeWeapon(info, W("Rifle"));
  EXPECT_EQ(MagazineSlotNames(info, 0, 7), (std::vector<std::string>{"RifleMag", "RifleMag", "RifleMag", "RifleMag",
                                                                     "RifleMag", "RifleMag", ""}));
  EXPECT_EQ(pool.GetMagazines().Size(), 2);
  pool.DropWeapon(info, W("Rifle"));
  EXPECT_EQ(MagazineSlotNames(info, 0, 12), std::vector<std::string>(12, ""));
  // The six from the slots join the two left behind, so none is lost or doubled on the way out and
  // back.
  EXPECT_EQ(pool.GetMagazines().Size(), 8);
}

} // namespace
