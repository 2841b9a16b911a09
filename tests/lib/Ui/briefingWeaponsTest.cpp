// The briefing's gear: the weapons information built from the camera
// unit's group, "weapons.cfg" saved and loaded with the pool, the gear
// handed to the soldiers, and the refresh of the open map and gear
// displays.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Ui/briefingDisplays.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Ui/campaignHistoryFixture.hpp"
#include "tests/lib/Ui/poolFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace briefingweaponstest {

// The pool's recorder with the session state the test sets and the
// weapon updates it is asked to send.
class BriefingNetwork : public pooltest::PoolNetwork {
public:
  int32_t GetClientState() const override { return clientState; }
  bool HasServer() const override { return server; }
  // Nothing is sent; the entity is only noted. The pointers do not own the soldiers and serve for
  // comparison alone.
  void UpdateWeapons(EntityAIFull *entity) override { updated.push_back(entity); }

  int32_t clientState = 0;
  bool server = false;
  std::vector<EntityAIFull *> updated;
};

// A soldier that takes the built-in weapons of a soldier again.
class BriefingSoldier : public Person {
public:
  using Person::Person;
  // Applying the gear takes away what a soldier carries and then calls this. The names are
  // therefore expected at the end of his list, behind the weapons of his entry.
  void AddDefaultWeapons() override {
    (void)AddWeaponByName("Throw", true);
    (void)AddWeaponByName("Put", true);
  }
};

// Read in binary so that the bytes are compared as written, zero bytes included. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> WeaponNames(const Person &person) {
  std::vector<std::string> names;
  for (const Ref<WeaponType> &weapon : person.GetWeaponsState().GetWeapons()) names.push_back(weapon->GetName().Data());
  return names;
}

// Lists the magazines a soldier owns, one name per object, so a magazine that fills two slots
// appears once. The slot lists of an entry name it twice.
std::vector<std::string> MagazineNames(const Person &person) {
  std::vector<std::string> names;
  for (const Ref<Magazine> &magazine : person.GetWeaponsState().GetMagazines())
    names.push_back(magazine->GetType()->GetName().Data());
  return names;
}

// The group of the pool tests (L leads and is the player, O) with two more
// soldiers: D, who is dead, and R; the camera on L, the save folder a
// temporary one.
class BriefingWeaponsTest : public pooltest::PoolTest {
protected:
  void SetUp() override {
    PoolTest::SetUp();
    previousNetwork = NetworkManager::SetInstance(&session);
    // The order fixes the indexes used below: persons and units hold L, O, D and R as 0 to 3.
    for (const char *name : {"D", "R"}) {
      Ref<Person> person = new BriefingSoldier(nullptr, soldierType, CreateObjectId{});
      Join(person, mainSubgroup, name);
    }
    // Life state 1 marks D as dead. He stays in the group but gets no entry, so in the information
    // R has index 2 while in units he has 3.
    units[2]->SetLifeState(1);
    // The information is built from the group of the unit the camera is on; without one nothing is
    // built.
    world.SetCameraOnObject(persons[0]);
    // The directory ends in a slash, and a closing briefing is expected to write weapons.cfg
    // directly inside it.
    SetSaveDirectory(RString((folder.Path().string() + "/").c_str()));
    MissionConfig().Clear();
  }
  // The display goes before the soldiers and the world it refers to, and the world's links to the
  // map, the dialog and the camera are cleared before the base fixture releases its objects. The
  // session is a member here and must not stay installed.
  void Release() override {
    display = nullptr;
    SetSaveDirectory(RString());
    MissionConfig().Clear();
    world._map = nullptr;
    world._dialog = nullptr;
    world.SetCameraOnObject(nullptr);
    NetworkManager::SetInstance(previousNetwork);
    PoolTest::Release();
  }
  static void Mission(const char *text) {
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(text, std::strlen(text), "description.ext"), LSOK);
  }
  // A plain map display with the information of the group.
  DisplayMap *Map() {
    // A plain map display is given its information by an explicit call, while a briefing has it
    // once constructed. Calling Map again releases the earlier display, so pointers from the first
    // call are then dead.
    display = new DisplayMap();
    display->BuildWeaponsInfo();
    return display.GetRef();
  }
  std::string File() const { return folder / "weapons.cfg"; }
  // The information and the pool in the archive's text form.
  static void SaveText(DisplayMap &map, const std::string &path) {
    // The pool goes along as the archive's second argument, so the one Transfer of the information
    // writes both. This version is saved as text and can be loaded by the same LoadWeapons as the
    // binary file.
    ParamArchiveSave ar(2, &map.GetPool());
    ASSERT_EQ(map.GetWeaponsInfo().Transfer(ar), LSOK);
    ASSERT_TRUE(ar.Save(path.c_str(), false));
  }

  BriefingNetwork session;
  testsupport::TempDir folder;
  Ref<DisplayMap> display;

private:
  NetworkManager *previousNetwork = nullptr;
};

TEST_F(BriefingWeaponsTest, TheInformationHoldsTheLivingUnitsAndTheBriefingsPoolComesFromTheMission) {
  // The counts are spread out into objects: the pool gets two rifles and three single magazines.
  Mission("class Weapons { class Rifle { count = 2; }; }; class Magazines { class RifleMag { count = 3; }; };");
  (void)persons[0]->AddWeaponByName("Rifle", true);
  Ref<DisplayGetReady> briefing = new DisplayGetReady();
  EXPECT_TRUE(briefing->HasUnit()) << "single player: the camera unit leads";
  const AutoArray<UnitWeaponsInfo> &entries = briefing->GetWeaponsInfo().GetEntries();
  ASSERT_EQ(entries.Size(), 3) << "none for the dead soldier";
  EXPECT_EQ(entries[0].unit.GetLink(), units[0].GetRef());
  EXPECT_EQ(entries[1].unit.GetLink(), units[1].GetRef());
  EXPECT_EQ(entries[2].unit.GetLink(), units[3].GetRef());
  EXPECT_EQ(WeaponSlotNames(entries[0])[0], "Rifle");
  EXPECT_EQ(briefing->GetPool().GetWeapons().Size(), 2);
  EXPECT_EQ(PoolMagazineNames(briefing->GetPool()), (std::vector<std::string>{"RifleMag", "RifleMag", "RifleMag"}));

  // Without a camera unit the information stays as it was.
  world.SetCameraOnObject(nullptr);
  briefing->BuildWeaponsInfo();
  EXPECT_EQ(briefing->GetWeaponsInfo().GetEntries().Size(), 3);
  // O does not lead the group, so in single player he equips no one and the pool stays empty
  // although the mission still lists weapons.
  world.SetCameraOnObject(persons[1]);
  briefing = new DisplayGetReady();
  EXPECT_FALSE(briefing->HasUnit()) << "single player: a unit that does not lead";
  EXPECT_EQ(briefing->GetPool().GetWeapons().Size(), 0);
}

TEST_F(BriefingWeaponsTest, TheCampaignsPoolFillsTheBriefingAndTakesItBackWhenItCloses) {
  // Both scopes are needed before the briefing is made: one provides the campaign's history, the
  // other a description that uses the pool.
  const campaigntest::CampaignPoolScope campaign;
  const campaigntest::CampaignDescriptionScope pool;
  // The history offers one launcher and the mission two rifles. A pool with a single launcher
  // proves that the campaign's pool replaces the mission's and is not added to it.
  CurrentCampaignHistory().GetLastMission()->weapons.Add(WeaponPoolEntry{"Launcher", 1});
  Mission("class Weapons { class Rifle { count = 2; }; };");
  Ref<DisplayGetReady> briefing = new DisplayGetReady();
  ASSERT_EQ(briefing->GetPool().GetWeapons().Size(), 1);
  EXPECT_EQ(std::string(briefing->GetPool().GetWeapons()[0]->GetName().Data()), "Launcher");

  briefing->GetPool().AddWeapon(W("Rifle"));
  // Closing writes the pool back to the last mission of the history, including the rifle added
  // here during the briefing, gives the entries to the soldiers and saves the file.
  briefing->OnDestroy();
  const MissionHistory &kept = *CurrentCampaignHistory().GetLastMission();
  EXPECT_EQ(WeaponPool::Count(kept.weapons, "Launcher"), 1);
  EXPECT_EQ(WeaponPool::Count(kept.weapons, "Rifle"), 1);
  EXPECT_EQ(briefing->GetWeaponsInfo().GetEntries().Size(), 0) << "handed to the soldiers";
  EXPECT_TRUE(Platform::FileExists(File())) << "single player saves the gear";
}

TEST_F(BriefingWeaponsTest, MarkingWeaponsNeedsTheCampaignsPoolAndTheMissionsSwitch) {
  struct Case {
    const char *campaign, *mission;
    bool enabled;
  };
  // Both switches must be on, each in its own description. In the last row the mission sets
  // weaponPool itself, and that does not count.
  const Case cases[] = {
      {"weaponPool = 1;", "markWeapons = 1;", true},
      {"weaponPool = 1;", "markWeapons = 0;", false},
      {"weaponPool = 0;", "markWeapons = 1;", false},
      {"", "markWeapons = 1; weaponPool = 1;", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.campaign) + " / " + c.mission);
    const campaigntest::CampaignDescriptionScope campaign(c.campaign);
    Mission(c.mission);
    EXPECT_EQ(WeaponPool::MarkWeaponsEnabled(), c.enabled);
  }
}

TEST_F(BriefingWeaponsTest, TheWeaponsFileReadsBackInBothFormsWithOneNewObjectPerMagazine) {
  DisplayMap *map = Map();
  UnitWeaponsInfo &entry = map->GetWeaponsInfo().GetEntries()[0];
  entry.weapons[1] = W("Launcher");
  // The rocket covers two slots with one object, so three slots are filled from two magazines. The
  // returned objects are kept to show later that loading makes new ones.
  const std::vector<Ref<Magazine>> laid = Lay(entry, 0, {"Rocket", "RifleMag"});
  map->GetPool().AddWeapon(W("Rifle"));
  map->GetPool().AddMagazine(Full("RifleMag"));
  map->GetPool().AddMagazine(Full("PistolMag"));
  ASSERT_TRUE(map->SaveWeapons(RString(File().c_str())));
  const std::string bytes = ReadFile(File());
  // The length is given because the first byte is zero; without it the expected string would end
  // before its first character.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\0raP", 4)) << "the binary form";
  for (const char *key : {"Weapons", "WeaponsPool", "MagazinesPool"}) EXPECT_NE(bytes.find(key), std::string::npos) << key;

  const std::string text = folder / "text.cfg";
  SaveText(*map, text);
  for (const std::string &path : {File(), text}) {
    SCOPED_TRACE(path);
    // Read before the load, so that an id at or above it must have been handed out during the load
    // and cannot be the one saved in the file.
    const int32_t next = world.GetNextMagazineID();
    // This display never builds its information, so the three entries found in it can only come
    // from the file.
    Ref<DisplayMap> loaded = new DisplayMap();
    ASSERT_TRUE(loaded->LoadWeapons(RString(path.c_str())));
    const AutoArray<UnitWeaponsInfo> &entries = loaded->GetWeaponsInfo().GetEntries();
    ASSERT_EQ(entries.Size(), 3);
    const UnitWeaponsInfo &back = entries[0];
    EXPECT_EQ(WeaponSlotNames(back)[1], "Launcher");
    EXPECT_EQ(MagazineSlotNames(back, 0, 3), (std::vector<std::string>{"Rocket", "Rocket", "RifleMag"}));
    ASSERT_EQ(back.magazines[0].GetRef(), back.magazines[1].GetRef()) << "the two-slot magazine is one object";
    EXPECT_NE(back.magazines[0].GetRef(), laid[0].GetRef());
    EXPECT_NE(back.magazines[0]->_id, back.magazines[2]->_id);
    EXPECT_GE(back.magazines[0]->_id, next) << "ids from the world's counter";
    EXPECT_EQ(loaded->GetPool().GetWeapons().Size(), 1);
    EXPECT_EQ(PoolMagazineNames(loaded->GetPool()), (std::vector<std::string>{"RifleMag", "PistolMag"}));
    const MagazinesPool &pool = loaded->GetPool().GetMagazines();
    EXPECT_NE(pool[0]->_id, pool[1]->_id);
    // Ids must differ across the pool and the slots as well, not only within each of them.
    EXPECT_NE(pool[0]->_id, back.magazines[0]->_id);
  }
}

TEST_F(BriefingWeaponsTest, PoolMagazinesOfOneSavedIdStayTwoObjects) {
  DisplayMap *map = Map();
  for (int i = 0; i < 2; ++i) {
    Ref<Magazine> magazine = Full("RifleMag");
    // Both magazines are saved under the same creator and id. In the slots of an entry two places
    // may mean one object, but in the pool each item is a magazine of its own and must not be
    // merged.
    magazine->_creator = 1, magazine->_id = 7;
    map->GetPool().AddMagazine(magazine);
  }
  const std::string path = folder / "edited.cfg";
  SaveText(*map, path);
  Ref<DisplayMap> loaded = new DisplayMap();
  ASSERT_TRUE(loaded->LoadWeapons(RString(path.c_str())));
  const MagazinesPool &pool = loaded->GetPool().GetMagazines();
  ASSERT_EQ(pool.Size(), 2);
  EXPECT_NE(pool[0].GetRef(), pool[1].GetRef());
  EXPECT_NE(pool[0]->_id, pool[1]->_id);
}

TEST_F(BriefingWeaponsTest, AFailedLoadLeavesTheInformationAndThePoolAsTheyWere) {
  DisplayMap *map = Map();
  map->GetPool().AddWeapon(W("Rifle"));
  // The addresses are compared as well as the contents, because a gear display is given pointers
  // to both and would be left with dead ones if a failed load replaced the objects.
  const WeaponsInfo *info = &map->GetWeaponsInfo();
  const FixedItemsPool *pool = &map->GetPool();
  // The entries and the weapons read well; the magazines' count names
  // more items than the class holds.
  const std::string damaged = "version = 2;\nclass Weapons { items = 1; class Item0 { name = \"x\"; weaponSlots = 0; "
                              "class Weapon0 { name = \"Launcher\"; }; }; };\n"
                              "class WeaponsPool { items = 1; class Item0 { name = \"Pistol\"; }; };\n"
                              "class MagazinesPool { items = 3; class Item0 { type = \"RifleMag\"; }; };\n";
  const std::string path = folder / "damaged.cfg";
  std::ofstream(path, std::ios::binary) << damaged;
  // One file breaks off only after the entry and the weapons have been read, the other is no
  // archive. In both cases nothing read so far may show: the three entries and the Rifle stay, and
  // the file's Pistol does not appear.
  for (const std::string &file : {path, folder / "garbage.cfg"}) {
    SCOPED_TRACE(file);
    if (file != path) std::ofstream(file, std::ios::binary) << "\x01\x02 not an archive {{";
    EXPECT_FALSE(map->LoadWeapons(RString(file.c_str())));
    EXPECT_EQ(&map->GetWeaponsInfo(), info);
    EXPECT_EQ(&map->GetPool(), pool);
    EXPECT_EQ(map->GetWeaponsInfo().GetEntries().Size(), 3);
    ASSERT_EQ(map->GetPool().GetWeapons().Size(), 1);
    EXPECT_EQ(std::string(map->GetPool().GetWeapons()[0]->GetName().Data()), "Rifle");
  }
}

namespace {
// Fails the way the real call does, with -1 and errno set.
int BriefingFailingRename(const char *, const char *) {
  errno = EACCES;
  return -1;
}
} // namespace

TEST_F(BriefingWeaponsTest, AFailedSaveKeepsTheOldFileAndAnEmptyPathSavesNothing) {
  DisplayMap *map = Map();
  std::ofstream(File(), std::ios::binary) << "old";
  // Only the rename is replaced in a copy of the current operations, so the new contents can still
  // be written and the save fails at the last step. The old file survives because it is not
  // written to directly.
  Platform::FileOperations failing = Platform::CurrentFileOperations();
  failing.rename = BriefingFailingRename;
  const Platform::FileOperations previous = Platform::SetFileOperations(failing);
  EXPECT_FALSE(map->SaveWeapons(RString(File().c_str())));
  // Put back before anything else is checked. The save above is tested with EXPECT, which does not
  // leave the test, so this line is reached after a failure too.
  Platform::SetFileOperations(previous);
  EXPECT_EQ(ReadFile(File()), "old");
  EXPECT_FALSE(map->SaveWeapons(RString()));
}

TEST_F(BriefingWeaponsTest, ApplyingGivesEachSoldierHisEntryOnce) {
  (void)persons[3]->AddWeaponByName("Pistol", true);
  (void)persons[3]->AddMagazineByName("PistolMag", true);
  // Built after R has received his pistol, so his entry starts from that gear and is then emptied
  // and filled anew.
  DisplayMap *map = Map();
  UnitWeaponsInfo &entry = map->GetWeaponsInfo().GetEntries()[2];
  ASSERT_EQ(entry.unit.GetLink(), units[3].GetRef());
  // Each slot is cleared, so the Throw and Put found afterwards do not come from the entry but
  // from AddDefaultWeapons.
  for (Ref<WeaponType> &weapon : entry.weapons) weapon = Ref<WeaponType>();
  for (Ref<Magazine> &magazine : entry.magazines) magazine = Ref<Magazine>();
  entry.weapons[0] = W("Rifle");
  entry.weapons[1] = W("Launcher");
  (void)Lay(entry, 0, {"Rocket", "RifleMag"});
  persons[3]->GetWeaponsState().SelectWeapon(persons[3], -1);
  // O now belongs to another machine. His weapons must be sent over the network, while the local
  // soldiers need no message.
  persons[1]->SetLocal(false);

  map->ApplyWeaponsInfo();
  EXPECT_EQ(WeaponNames(*persons[3]), (std::vector<std::string>{"Rifle", "Launcher", "Throw", "Put"}));
  EXPECT_EQ(MagazineNames(*persons[3]), (std::vector<std::string>{"Rocket", "RifleMag"})) << "the rocket once";
  EXPECT_EQ(session.updated, std::vector<EntityAIFull *>{persons[1].GetRef()}) << "only the remote soldier is sent";
  // The information is empty after it has been applied, so a second call would have nothing to
  // give out.
  EXPECT_EQ(map->GetWeaponsInfo().GetEntries().Size(), 0);
  persons[1]->SetLocal(true);
}

TEST_F(BriefingWeaponsTest, InANetworkGameOnlyThePlayersOwnAndHisAISoldiersChange) {
  struct Case {
    int player;
    // With L as the player he and the AI soldier O change. With O as the player only O does, since
    // he does not lead the group.
    std::vector<bool> changed;  // L, O, R
  };
  // R is another machine's player.
  const Case cases[] = {{0, {true, true, false}}, {1, {false, true, false}}};
  session.clientState = 10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.player);
    world.SetRealPlayer(persons[c.player]);
    // A role index of 0 makes R a player's soldier; -1, set again below, makes him an AI one.
    // Being remote alone would not tell the two apart.
    units[3]->SetPlayerRoleIndex(0);
    persons[3]->SetLocal(false);
    DisplayMap *map = Map();
    for (UnitWeaponsInfo &entry : map->GetWeaponsInfo().GetEntries()) {
      // All three entries ask for a rifle, so who ends up with one depends only on whom the
      // display may change.
      entry.weapons[0] = W("Rifle");
      entry.weapons[4] = Ref<WeaponType>();
    }
    for (int i : {0, 1, 3}) {
      // Done after the information was built, so the pistol is not in the entries. It marks a
      // soldier who was passed over, while a rifle in first place marks one who got his entry.
      persons[i]->GetWeaponsState().Clear();
      (void)persons[i]->AddWeaponByName("Pistol", true);
    }
    map->ApplyWeaponsInfo();
    // Turns the positions of the expected results into person indexes, leaving out D at 2.
    const int soldiers[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(WeaponNames(*persons[soldiers[i]])[0] == "Rifle", c.changed[i]) << soldiers[i];
    persons[3]->SetLocal(true);
    units[3]->SetPlayerRoleIndex(-1);
  }
  world.SetRealPlayer(persons[0]);
}

TEST_F(BriefingWeaponsTest, AWeaponsChangeRebuildsTheMapsInformationAndRefreshesTheGear) {
  DisplayMap *map = Map();
  world._map = map;
  // The gear display shares the map's information, so it has to be refreshed after the map has
  // rebuilt it.
  Ref<DisplayGear> gear = new DisplayGear(map, true, &map->GetWeaponsInfo(), &map->GetPool(), units[0], true, "");
  world._dialog = gear.GetRef();
  (void)persons[1]->AddWeaponByName("Rifle", true);
  // The counter is not reset between tests, so only its increase is compared.
  const int before = GetWeaponsDisplayUpdates();
  // The rifle was added after the information was built, so O's entry is out of date until this
  // call. It finds the map and the gear display through the world, where both were installed
  // above.
  UpdateWeaponsInDisplays();
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before + 1);
  EXPECT_EQ(WeaponSlotNames(map->GetWeaponsInfo().GetEntries()[1])[0], "Rifle");
  EXPECT_EQ(gear->GetRefreshes(), 1);
  EXPECT_EQ(gear->GetIDD(), DisplayGear::IDD);
}

} // namespace briefingweaponstest
