// The campaign's weapon pool: its list operations and script commands, the
// transfers into and out of a crate's cargo, loading it into a gear pool and
// storing it back, and the collection of marked soldiers' gear. The pool is
// the last mission of a campaign history of the test's own; the types come
// from the pool fixture's configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "tests/lib/Ui/campaignHistoryFixture.hpp"
#include "tests/lib/Ui/poolFixture.hpp"

namespace weaponpooltest {

using PoolCounts = std::map<std::string, int>;

// Turns a list into a map so that comparisons ignore the order of the entries. A name that occurs
// twice keeps the count of its later entry, so two entries of 1 read as 1, not 2.
PoolCounts CountsOf(const AutoArray<WeaponPoolEntry> &list) {
  PoolCounts counts;
  for (const WeaponPoolEntry &entry : list) counts[entry.name.Data()] = entry.count;
  return counts;
}

// The map's keys are unique and sorted, so the list gets one entry per name, in name order,
// whatever order the test wrote them in.
AutoArray<WeaponPoolEntry> ListOf(const PoolCounts &counts) {
  AutoArray<WeaponPoolEntry> list;
  for (const auto &[name, count] : counts) list.Add(WeaponPoolEntry{name.c_str(), count});
  return list;
}

TEST(WeaponPoolListTest, AddItemKeepsEveryCountAboveZeroAndSaturates) {
  struct Case {
    PoolCounts before;
    const char *name;
    int32_t n;
    PoolCounts after;
  };
  const int32_t max = std::numeric_limits<int32_t>::max();
  const int32_t min = std::numeric_limits<int32_t>::min();
  // An entry whose count falls to zero or below leaves the list: 2 - 2 removes M16, and so does 2
  // plus the smallest int32. Adding 0 or a negative count to an absent name creates nothing. "m16"
  // finds the entry "M16", whose first spelling stays. The largest int32 added to itself stays at
  // the largest instead of wrapping to a negative count.
  const std::vector<Case> cases = {
      {{{"M16", 2}}, "M16", -2, {}},
      {{}, "M16", -2, {}},
      {{}, "M16", 0, {}},
      {{}, "M16", 3, {{"M16", 3}}},
      {{{"M16", 2}}, "m16", 1, {{"M16", 3}}},
      {{{"M16", 2}}, "M16", -1, {{"M16", 1}}},
      {{{"M16", max}}, "M16", max, {{"M16", max}}},
      {{{"M16", 2}}, "M16", min, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.n));
    AutoArray<WeaponPoolEntry> list = ListOf(c.before);
    WeaponPool::AddItem(list, c.name, c.n);
    EXPECT_EQ(CountsOf(list), c.after);
  }
  // Lookup ignores case in the same way as adding, and a name that is not listed counts as 0.
  const AutoArray<WeaponPoolEntry> list = ListOf({{"M16", 2}});
  EXPECT_EQ(WeaponPool::Count(list, "m16"), 2);
  EXPECT_EQ(WeaponPool::Count(list, "AK"), 0);
}

class WeaponPoolTest : public pooltest::PoolTest {
protected:
  // The base goes first, as the crate's type is loaded from the configuration it brings. The crate
  // is named C before SetNames runs, so that the script text of the tests can refer to it.
  void SetUp() override {
    pooltest::PoolTest::SetUp();
    StartScripts();
    crateType = typetest::LoadType<EntityAITypePlain>("PoolCrate");
    crate = new EntityAI(nullptr, crateType, CreateObjectId{});
    Name("C", crate);
    SetNames();
  }
  // Undoes SetUp in reverse: cargo, crate, crate type, then the base. The null checks let it run
  // for a crate that was not made or that has no supply.
  void Release() override {
    if (crate && crate->GetSupply()) crate->GetSupply()->ClearCargo();
    crate = nullptr;
    crateType = nullptr;
    pooltest::PoolTest::Release();
  }
  // Gives the history entry itself, not a copy. Tests write its lists directly as the starting
  // state and read them back after a command. Those that clear the campaign history do not call
  // this afterwards.
  MissionHistory &Pool() { return campaign.Pool(); }

  // As a member it is constructed before SetUp and destroyed after the fixture has been torn down,
  // so the campaign covers the whole test.
  campaigntest::CampaignPoolScope campaign;
  Ref<EntityAITypePlain> crateType;
  Ref<EntityAI> crate;
};

TEST_F(WeaponPoolTest, ScriptCommandsEditTheListsAndLogEachChange) {
  struct Case {
    PoolCounts before;
    const char *command;
    PoolCounts after;
    const char *line; // "" for none
  };
  // The logged number is the amount asked for after conversion, not the resulting count: -2 is
  // logged even when the pool had no M16. 1.5 is rounded to 2. A third element, or name and number
  // swapped, changes nothing and logs nothing.
  const std::vector<Case> cases = {
      {{{"M16", 2}}, "addWeaponPool [\"M16\", -2]", {}, "Weapons added to weapon pool - M16 : -2"},
      {{}, "addWeaponPool [\"M16\", -2]", {}, "Weapons added to weapon pool - M16 : -2"},
      {{}, "addWeaponPool [\"M16\", 1.5]", {{"M16", 2}}, "Weapons added to weapon pool - M16 : 2"},
      {{}, "addWeaponPool [\"M16\", 1, 2]", {}, ""},
      {{}, "addWeaponPool [1, \"M16\"]", {}, ""},
      {{{"M16", 2}}, "clearWeaponPool", {}, "Weapon pool - weapons removed"},
      // Numbers a 32-bit count cannot hold are clamped, and the sum
      // saturates; a value that is no number adds nothing.
      {{{"M16", 2147483647}}, "addWeaponPool [\"M16\", 1e12]", {{"M16", 2147483647}},
       "Weapons added to weapon pool - M16 : 2147483647"},
      {{{"M16", 2}}, "addWeaponPool [\"M16\", -1e12]", {}, "Weapons added to weapon pool - M16 : -2147483648"},
      {{{"M16", 2}}, "addWeaponPool [\"M16\", 1e39]", {{"M16", 2147483647}}, "M16 : 2147483647"},
      {{{"M16", 2}}, "addWeaponPool [\"M16\", sqrt -1]", {{"M16", 2}}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    // The first two cases expect the same line. Without this, the second would find it twice and
    // fail its count of 1.
    terrain.frameLines.lines.clear();
    Pool().weapons = ListOf(c.before);
    Run(c.command);
    EXPECT_EQ(CountsOf(Pool().weapons), c.after);
    // A case without a line must also leave no addition message behind, so a silent case is told
    // apart from one that logged something unexpected.
    if (*c.line) EXPECT_EQ(Lines(c.line), 1);
    else EXPECT_EQ(Lines("weapon pool"), 0);
  }

  // The last case above logged nothing after its lines were cleared, so the counts of 1 below
  // start from an empty log.
  Pool().weapons = ListOf({{"M16", 2}});
  EXPECT_EQ(Run("queryWeaponPool \"m16\"").GetScalar(), 2.0f);
  Run("addMagazinePool [\"30Rnd\", 3]");
  EXPECT_EQ(CountsOf(Pool().magazines), (PoolCounts{{"30Rnd", 3}}));
  EXPECT_EQ(Lines("Magazines added to weapon pool - 30Rnd : 3"), 1);
  EXPECT_EQ(Run("queryMagazinePool \"30RND\"").GetScalar(), 3.0f);
  Run("clearMagazinePool");
  EXPECT_TRUE(Pool().magazines.Size() == 0);
  EXPECT_EQ(Lines("Weapon pool - magazines removed"), 1);
}

TEST_F(WeaponPoolTest, OutsideACampaignTheCommandsDoNothing) {
  // Filled before the history is cleared, so the answer of 0 further down shows that the commands
  // no longer reach these two rifles.
  Pool().weapons = ListOf({{"M16", 2}});
  CurrentCampaignHistory().Clear("C1");
  // Cleared after the history, so that the check for an empty log covers the commands alone.
  terrain.frameLines.lines.clear();
  for (const char *command : {"addWeaponPool [\"M16\", 1]", "addMagazinePool [\"30Rnd\", 1]", "clearWeaponPool",
                              "clearMagazinePool", "putWeaponPool C", "pickWeaponPool C"})
    Run(command);
  EXPECT_EQ(Run("queryWeaponPool \"M16\"").GetScalar(), 0.0f);
  EXPECT_EQ(Run("queryMagazinePool \"30Rnd\"").GetScalar(), 0.0f);
  EXPECT_TRUE(terrain.frameLines.lines.empty());
  EXPECT_EQ(crate->GetWeaponCargoSize(), 0);
}

TEST_F(WeaponPoolTest, ThePoolGoesIntoACrateAndComesBackOneItemAtATime) {
  Pool().weapons = ListOf({{"Rifle", 2}});
  Pool().magazines = ListOf({{"RifleMag", 3}});
  // Going in, each entry is logged once with its whole count and becomes that many separate cargo
  // items: Rifle 2 gives two weapons and RifleMag 3 gives three magazines.
  Run("putWeaponPool C");
  EXPECT_EQ(Lines("Transfer weapon pool to vehicle "), 1);
  EXPECT_EQ(Lines(" - weapon Rifle : 2"), 1);
  EXPECT_EQ(Lines(" - magazine RifleMag : 3"), 1);
  // The sizes are asserted rather than expected because the next check reads the first magazine,
  // which has to exist.
  ASSERT_EQ(crate->GetWeaponCargoSize(), 2);
  ASSERT_EQ(crate->GetMagazineCargoSize(), 3);
  EXPECT_EQ(crate->GetMagazineCargo(0)->GetAmmo(), 30);
  EXPECT_TRUE(Pool().weapons.Size() == 0 && Pool().magazines.Size() == 0);
  Run("putWeaponPool C");
  EXPECT_EQ(crate->GetWeaponCargoSize(), 2) << "the second transfer has nothing to give";

  terrain.frameLines.lines.clear();
  // Coming back, each item is logged by itself with a count of 1, hence two rifle lines and three
  // magazine lines.
  Run("pickWeaponPool C");
  EXPECT_EQ(Lines("Transfer weapon pool from vehicle "), 1);
  EXPECT_EQ(Lines(" - weapon Rifle : 1"), 2);
  EXPECT_EQ(Lines(" - magazine RifleMag : 1"), 3);
  // CountsOf would show 1 if the two rifles had come back as two entries, so 2 also shows that
  // they were merged into one.
  EXPECT_EQ(CountsOf(Pool().weapons), (PoolCounts{{"Rifle", 2}}));
  EXPECT_EQ(CountsOf(Pool().magazines), (PoolCounts{{"RifleMag", 3}}));
  EXPECT_EQ(crate->GetWeaponCargoSize(), 0);
  EXPECT_EQ(crate->GetMagazineCargoSize(), 0);
}

TEST_F(WeaponPoolTest, AnEntityWithoutCargoLeavesThePoolAsItWas) {
  Pool().weapons = ListOf({{"Rifle", 2}});
  // A transfer that emptied the pool before finding out that the target takes no cargo would lose
  // both rifles.
  Run("putWeaponPool L");
  EXPECT_EQ(CountsOf(Pool().weapons), (PoolCounts{{"Rifle", 2}}));
}

TEST_F(WeaponPoolTest, LoadingFillsTheGearPoolWithFullMagazinesAtRest) {
  Pool().missionName = "m1";
  Pool().weapons = ListOf({{"Rifle", 2}, {"NoSuchWeapon", 1}});
  Pool().magazines = ListOf({{"RifleMag", 3}, {"NoSuchMagazine", 1}});
  // Each known entry is spread into single items, so counts of 2 and 3 give two weapons and three
  // magazines. The names without a type are skipped without spoiling the rest.
  WeaponPool::Load(pool);
  EXPECT_EQ(Lines("Campaign: Loading weapon pool of mission m1"), 1);
  ASSERT_EQ(pool.GetWeapons().Size(), 2);
  EXPECT_EQ(pool.GetWeapons()[0].GetRef(), W("Rifle").GetRef());
  ASSERT_EQ(pool.GetMagazines().Size(), 3);
  for (const Ref<Magazine> &magazine : pool.GetMagazines()) {
    EXPECT_EQ(magazine->GetAmmo(), 30);
    EXPECT_EQ(magazine->_reload, 1.0f);
    // The duration is checked as a range from 0.8 to 1.0, both ends included, while the other
    // values must match exactly.
    EXPECT_GE(magazine->_reloadDuration, 0.8f);
    EXPECT_LE(magazine->_reloadDuration, 1.0f);
    EXPECT_EQ(magazine->_reloadMagazine, 0.0f);
  }

  // Stored back: counted by type name.
  pool.GetWeapons().Add(W("Pistol"));
  // The lists are replaced, not added to: Rifle is 2 afterwards, not 4. The two unknown names,
  // which never reached the gear pool, are gone from the lists as well.
  WeaponPool::Fill(pool);
  EXPECT_EQ(Lines("Campaign: Saving weapon pool of mission m1"), 1);
  EXPECT_EQ(CountsOf(Pool().weapons), (PoolCounts{{"Pistol", 1}, {"Rifle", 2}}));
  EXPECT_EQ(CountsOf(Pool().magazines), (PoolCounts{{"RifleMag", 3}}));

  FixedItemsPool other;
  WeaponPool::Load(nullptr, other);
  EXPECT_EQ(Lines("Campaign: Loading weapon pool of mission <none>"), 1);
  EXPECT_EQ(other.GetWeapons().Size(), 0);
}

TEST_F(WeaponPoolTest, CollectingTakesTheGearOfMarkedSoldiersThatStillExist) {
  EXPECT_FALSE(WeaponPool::IsMarkedForCollection(persons[0]));
  WeaponPool::MarkForCollection(persons[0]);
  // Marking is idempotent: the second call for the same soldier adds no second entry, which would
  // otherwise have his gear counted twice.
  WeaponPool::MarkForCollection(persons[0]);
  EXPECT_EQ(Pool().markedEntities.Size(), 1);
  EXPECT_TRUE(WeaponPool::IsMarkedForCollection(persons[0]));
  {
    // This soldier is marked and then loses his last reference at the closing brace, leaving a
    // mark without a soldier that the collection has to step over. His gear is cleared first.
    Ref<Person> gone = new Person(nullptr, soldierType, CreateObjectId{});
    gone->GetWeaponsState().AddWeapon(gone, W("Launcher"));
    WeaponPool::MarkForCollection(gone);
    gone->GetWeaponsState().Clear();
  }
  WeaponsState &weapons = persons[0]->GetWeaponsState();
  weapons.AddWeapon(persons[0], W("Rifle"));
  weapons.AddMagazine(persons[0], Full("RifleMag"));
  // A magazine without rounds is not collected. Of the two given to the soldier the pool gains
  // one.
  Ref<Magazine> empty = Full("RifleMag");
  empty->SetAmmo(0);
  weapons.AddMagazine(persons[0], empty);
  // One rifle is already there, so the collected one must raise the count to 2 rather than replace
  // the entry.
  Pool().weapons = ListOf({{"Rifle", 1}});

  // Collection takes place when campaign, battle and mission all match the pool's own. The first
  // two calls fail on the mission and on the empty campaign name; the third matches although its
  // letter case differs.
  WeaponPool::CollectWeapons("C1", "B1", "M2");
  EXPECT_FALSE(Pool().completed) << "another mission";
  WeaponPool::CollectWeapons("", "B1", "m1");
  EXPECT_FALSE(Pool().completed) << "no campaign";
  WeaponPool::CollectWeapons("c1", "b1", "M1");
  EXPECT_TRUE(Pool().completed);
  // One line in all: the two refused calls logged nothing either.
  EXPECT_EQ(Lines("Weapon pool - collected weapons"), 1);
  EXPECT_EQ(Lines(" - weapon Rifle : 1"), 1);
  EXPECT_EQ(CountsOf(Pool().weapons), (PoolCounts{{"Rifle", 2}}));
  EXPECT_EQ(CountsOf(Pool().magazines), (PoolCounts{{"RifleMag", 1}}));
  EXPECT_TRUE(Run("isMarkedForCollection L").GetBool());
  weapons.Clear();
}

TEST_F(WeaponPoolTest, MarkedEntitiesTravelWithTheWorldsSaveGame) {
  WeaponPool::MarkForCollection(persons[1]);
  ParamArchiveSave save(1);
  ASSERT_EQ(SerializeMarkedEntities(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("class MarkedEntities"), std::string::npos) << text;

  // Emptied so that the entry found at the end can come from the archive alone.
  Pool().markedEntities.Clear();
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in);
  // Loading takes two passes over the same archive, the second selected by SetPass(2). The list
  // must still hold one entry afterwards, so the second pass must not append again.
  ASSERT_EQ(SerializeMarkedEntities(load), LSOK);
  load.SetPass(2);
  ASSERT_EQ(SerializeMarkedEntities(load), LSOK);
  ASSERT_EQ(Pool().markedEntities.Size(), 1);
  // The soldier stayed alive throughout, so the loaded link has to lead to the very same object,
  // not to a copy.
  EXPECT_EQ(Pool().markedEntities[0].GetLink(), persons[1].GetRef());
}

TEST_F(WeaponPoolTest, WithoutAPoolEveryEntityCountsAsMarked) {
  CurrentCampaignHistory().Clear("C1");
  // With no pool there is no list to look in and the answer is true, the opposite of an unmarked
  // soldier while a pool exists.
  EXPECT_TRUE(WeaponPool::IsMarkedForCollection(persons[0]));
  // Marking must tolerate the missing pool and must not create one, which the null check below
  // confirms.
  WeaponPool::MarkForCollection(persons[0]);
  EXPECT_EQ(WeaponPool::GetPool(), nullptr);
}

} // namespace weaponpooltest
