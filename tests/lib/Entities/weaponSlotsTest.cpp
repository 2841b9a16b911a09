// The slot rules of weapons and magazines on a soldier-like entity: what
// fits, which carried weapons and magazines would have to go and in which
// order, the checked adds (by type and by name), the removals, and how the
// magazine slots divide between the weapons' ammunition.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace {

// Slot values are written in decimal: the soldier's 0x40C87 is primary,
// handgun, secondary, 8 handgun magazine slots, 12 magazine slots and 2
// items.
constexpr int SoldierSlots = 0x40C87;

// Each type value is a bit field that the checks add up: 1 primary, 2 handgun, 4 secondary, 16 one
// handgun magazine, 256 one magazine slot, 512 two, 4096 the right hand, 131072 one item and
// 262144 two items. XMag is in no muzzle's magazines list, so it is the magazine that fits a slot
// but no weapon. RifleB inherits both muzzles of Rifle but is a different type. The Odd types mix
// bits from several fields to set off the reports.
const char *const SlotsConfig = R"(
class CfgVehicles {};
class CfgAmmo { class SlotBullet { simulation = "shotBullet"; hit = 1; cost = 1; }; };
class CfgMagazines {
  class SlotMag { scope = 2; type = 256; count = 1; ammo = "SlotBullet"; };
  class RMag : SlotMag { count = 30; };
  class GMag : SlotMag { count = 1; };
  class PMag : SlotMag { type = 16; count = 8; };
  class LMag : SlotMag { type = 512; count = 1; };
  class XMag : SlotMag { count = 10; };
  class WorthOne : SlotMag { count = 10; value = 1; };
  class WorthFive : SlotMag { count = 10; value = 5; };
  class NoCount : SlotMag { count = 0; };
  class BareMag : SlotMag { type = 0; };
  class OddMag : SlotMag { type = 4097; };
  class OddCarried : SlotMag { type = 4096; };
  class OddWide : SlotMag { type = 4352; };
  class OddHand : SlotMag { type = 4112; };
};
class CfgWeapons {
  class SlotWeapon { scope = 2; type = 0; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class Rifle : SlotWeapon {
    type = 1; muzzles[] = {"rifle", "gl"};
    class rifle { magazines[] = {"RMag", "WorthOne", "WorthFive", "NoCount"}; modes[] = {"this"}; };
    class gl { magazines[] = {"GMag"}; modes[] = {"this"}; };
  };
  class RifleB : Rifle {};
  class Carbine : SlotWeapon { type = 1; magazines[] = {"RMag"}; };
  class Pistol : SlotWeapon { type = 2; magazines[] = {"PMag"}; };
  class Launcher : SlotWeapon { type = 4; magazines[] = {"LMag"}; };
  class Binoc : SlotWeapon { type = 4096; muzzles[] = {}; };
  class Binoc2 : Binoc {};
  class NVG : SlotWeapon { type = 131072; muzzles[] = {}; };
  class Lamp : SlotWeapon { type = 262144; };
  class Flare : SlotWeapon { type = 0; muzzles[] = {}; };
  class Odd : SlotWeapon { type = 257; muzzles[] = {}; };
};
)";

// An entity type whose "weaponSlots" the test sets.
class SlotType : public EntityAIType {
public:
  // The config entry is null, so the capacity comes from the argument alone and no CfgVehicles
  // class is needed.
  explicit SlotType(int slots) : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _weaponSlots = slots;
  }
  bool IsAbstract() const override { return false; }
};

// Adds nothing but a constructor, so the rules tested are those of EntityAIFull itself.
class SlotEntity : public EntityAIFull {
public:
  explicit SlotEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
};

// Shared by all tests here. The two type banks are emptied after each test, so no type built from
// one test's config is found by the next. Entities and magazines held in a test's local variables
// are already gone when TearDown runs.
class WeaponSlotsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override { Use(SlotsConfig); }
  void TearDown() override {
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  // The bank hands out the same object for the same name, which is why the tests can compare types
  // by pointer across separate calls.
  static Ref<WeaponType> Weapon(const char *name) { return WeaponTypes().New(name); }
  static Ref<MagazineType> MagType(const char *name) { return MagazineTypes().New(name); }
  // Makes a new object on each call, so two magazines of one type and load still differ by
  // identity. The ammo is set as given and not derived from the type's count: NoCount has a count
  // of 0 but is used with 5 rounds.
  static Ref<Magazine> Mag(const char *name, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagType(name));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  // An entity of the slot capacity carrying the weapons.
  static Ref<SlotEntity> Soldier(int slots, const std::vector<const char *> &weapons = {}) {
    Ref<SlotEntity> entity = new SlotEntity(new SlotType(slots));
    // AddWeapon on the state does not look at the capacity. Soldier(0x200, {"Rifle"}) has no
    // primary slot and still gets its rifle, which lets a case start from any mix of capacity and
    // weapons.
    for (const char *name : weapons) EXPECT_GE(entity->GetWeaponsState().AddWeapon(entity, Weapon(name)), 0) << name;
    return entity;
  }
  // Loads the carried magazine into the slots of the first muzzle that
  // takes it.
  static void Load(WeaponsState &state, Magazine *magazine) {
    // A weapon has a slot for each muzzle, so the search runs over slots, while the magazine is
    // attached by muzzle. RMag lands in the first muzzle of Rifle and GMag in its second.
    for (int i = 0; i < state.CountSlots(); ++i) {
      const MuzzleType *muzzle = state.GetSlot(i)._muzzle;
      if (muzzle && muzzle->CanUse(magazine->GetType())) {
        state.AttachMagazine(muzzle, magazine);
        return;
      }
    }
    // A case that asks for a loaded XMag ends here as a test failure instead of running on with
    // the magazine silently unloaded.
    ADD_FAILURE() << "no muzzle takes " << magazine->GetType()->GetName().Data();
  }
  // The lines of the slot reports.
  std::vector<std::string> SlotLines() const {
    // Keeps only the lines of the slot code, so that messages logged by other code during the
    // set-up of a case do not upset the comparison.
    std::vector<std::string> found;
    for (const std::string &line : lines.lines)
      if (line.find("lib/person") != std::string::npos) found.push_back(line);
    return found;
  }
  // Builds the full text of a failed assertion, because the cases compare whole lines. The
  // expression has to match the report character by character, including the expanded masks.
  static std::string Assertion(int line, const char *expression) {
    return "error: lib/person(" + std::to_string(line) + ") : Assertion failed '" + expression + "'";
  }

  // These members are built in this order before SetUp and destroyed in reverse after TearDown, so
  // the engine scope outlasts the log capture and the world.
  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
};

namespace WS = WeaponSlotsSource;

TEST_F(WeaponSlotsTest, CheckWeaponSlotsDecidesFitAndConflicts) {
  struct Case {
    const char *label;
    int capacity;
    std::vector<const char *> carried;
    const char *weapon;
    bool fits;
    std::vector<const char *> conflicts;
    std::vector<std::string> reports;
  };
  // Being carried is tested before the need for slots, which is why a second Flare is refused
  // although it takes none. In the items case the capacity is two, NVG takes one and Lamp two:
  // three do not fit, but Lamp fits once NVG goes. A field with too little capacity, as for
  // Launcher with capacity 1, is a plain refusal with no conflicts. Stray magazine bits are
  // reported but do not refuse the weapon.
  const std::vector<Case> cases = {
      {"already carried", SoldierSlots, {"Rifle"}, "Rifle", false, {}, {}},
      {"needs no slot", SoldierSlots, {}, "Flare", true, {}, {}},
      {"needs no slot, carried", SoldierSlots, {"Flare"}, "Flare", false, {}, {}},
      {"magazine bits",
       SoldierSlots,
       {},
       "Odd",
       true,
       {},
       {Assertion(WS::WeaponNeedsMagazineSlotsLine, "(slots & 0x00000F00) == 0")}},
      {"beyond the capacity", 1, {}, "Launcher", false, {}, {}},
      {"second primary", SoldierSlots, {"Rifle"}, "RifleB", true, {"Rifle"}, {}},
      {"free field", SoldierSlots, {"Rifle", "Pistol"}, "Launcher", true, {}, {}},
      {"right hand full", 0x1000, {"Binoc"}, "Binoc2", true, {"Binoc"}, {}},
      {"right hand of two", 0x2000, {"Binoc"}, "Binoc2", true, {}, {}},
      {"no right hand", SoldierSlots, {}, "Binoc", false, {}, {}},
      {"items", SoldierSlots, {"NVG"}, "Lamp", true, {"NVG"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared before the entity is built, so reports from giving it its weapons would count
    // against the case as well.
    lines.lines.clear();
    Ref<SlotEntity> entity = Soldier(c.capacity, c.carried);
    RefArray<WeaponType> conflicts;
    // No case expects Flare among its conflicts, so this entry shows that the check empties the
    // list first, on a refusal as well as on a fit.
    conflicts.Add(Weapon("Flare"));  // a list from an earlier call
    EXPECT_EQ(entity->CheckWeapon(Weapon(c.weapon), conflicts), c.fits);
    std::vector<std::string> names;
    for (const Ref<WeaponType> &weapon : conflicts) names.push_back(weapon->GetName().Data());
    EXPECT_EQ(names, std::vector<std::string>(c.conflicts.begin(), c.conflicts.end()));
    EXPECT_EQ(SlotLines(), c.reports);
  }
}

TEST_F(WeaponSlotsTest, CheckWeaponSlotsWeighsTheListGiven) {
  // The carried list of the call, not the entity's own weapons, decides.
  Ref<SlotEntity> entity = Soldier(SoldierSlots, {"Rifle"});
  RefArray<WeaponType> carried, conflicts;
  carried.Add(Weapon("Carbine"));
  carried.Add(Weapon("Launcher"));
  // Measured against the entity's own weapons, Rifle would be refused as already carried. In the
  // list given, only Carbine shares its primary field, and Launcher in the secondary field stays.
  EXPECT_TRUE(entity->CheckWeaponSlots(Weapon("Rifle"), conflicts, carried));
  ASSERT_EQ(conflicts.Size(), 1);
  EXPECT_EQ(conflicts[0].GetRef(), Weapon("Carbine").GetRef());
}

TEST_F(WeaponSlotsTest, CheckMagazineSlotsListsWhatMustGo) {
  struct Carried {
    const char *type;
    int ammo;
    bool loaded;
  };
  struct Case {
    const char *label;
    int capacity;
    std::vector<const char *> weapons;
    std::vector<Carried> carried;
    const char *type;
    bool keepLoaded;
    bool fits;
    std::vector<int> conflicts;  // indices into carried
    std::vector<std::string> reports;
  };
  // Fields are counted in slots: 0x400 holds four magazines of type 256. There, four carried ones
  // leave no room for RMag, and the empty GMag at index 2 goes before the unusable XMag. With
  // 0x300 and three carried, LMag needs two slots, so both empty ones go. A magazine that needs
  // the whole field, such as LMag in 0x200, is refused even when nothing is carried.
  const std::vector<Case> cases = {
      {"needs no slot", 0, {}, {{"RMag", 30, false}}, "BareMag", true, true, {}, {}},
      {"other bits",
       SoldierSlots,
       {},
       {},
       "OddMag",
       true,
       true,
       {},
       {Assertion(WS::MagazineNeedsOtherSlotsLine, "(slots & (0x00000F00 | 0x000000F0)) == slots")}},
      {"exactly the capacity", 0x200, {}, {}, "LMag", true, false, {}, {}},
      {"empty one goes, foreign one stays",
       0x400,
       {"Rifle"},
       {{"RMag", 30, true}, {"RMag", 30, false}, {"GMag", 0, false}, {"XMag", 10, false}},
       "RMag",
       true,
       true,
       {2},
       {}},
      {"loaded ones kept", 0x200, {"Rifle"}, {{"RMag", 30, true}, {"GMag", 1, true}}, "XMag", true, false, {}, {}},
      {"loaded ones may go, the less worth first",
       0x200,
       {"Rifle"},
       {{"GMag", 1, true}, {"RMag", 15, true}},
       "XMag",
       false,
       true,
       {1},
       {}},
      {"room in both fields",
       SoldierSlots,
       {"Rifle", "Pistol"},
       {{"RMag", 0, false}, {"PMag", 8, true}, {"XMag", 10, false}},
       "RMag",
       true,
       true,
       {},
       {}},
      {"two empty before a foreign one",
       0x300,
       {"Rifle"},
       {{"XMag", 10, false}, {"GMag", 0, false}, {"RMag", 0, false}},
       "LMag",
       true,
       true,
       {1, 2},
       {}},
      {"a candidate of no magazine kind",
       0x200,
       {"Rifle"},
       {{"OddCarried", 1, false}, {"WorthOne", 10, false}, {"WorthFive", 10, false}},
       "XMag",
       true,
       true,
       {1},
       {"error: lib/person(1216) : Unexpected magazine type"}},
      {"a magazine candidate with other bits",
       0x200,
       {"Rifle"},
       {{"WorthOne", 10, false}, {"OddWide", 1, false}},
       "XMag",
       true,
       true,
       {1},
       {Assertion(WS::CandidateMagazineLine, "(itemI & 0x00000F00) == itemI")}},
      {"a handgun candidate with other bits",
       0x20,
       {"Pistol"},
       {{"PMag", 8, false}, {"OddHand", 1, false}},
       "PMag",
       true,
       true,
       {1},
       {Assertion(WS::CandidateHandGunMagazineLine, "(itemIHandGun & 0x000000F0) == itemIHandGun")}},
  };
  // In the cases with odd bits, a carried magazine without any magazine bits takes no slot and is
  // passed over with a report, so WorthOne goes in its place. One that has a magazine bit beside
  // the odd one is reported too, but still counts as a candidate, and goes first because no muzzle
  // takes it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    lines.lines.clear();
    Ref<SlotEntity> entity = Soldier(c.capacity, c.weapons);
    WeaponsState &state = entity->GetWeaponsState();
    std::vector<Ref<Magazine>> carried;
    for (const Carried &item : c.carried) {
      carried.push_back(Mag(item.type, item.ammo));
      state.AddMagazine(entity, carried.back());
      // Loading follows each add at once, since a magazine must be carried before it is put in a
      // slot.
      if (item.loaded) Load(state, carried.back());
    }
    RefArray<Magazine> conflicts;
    conflicts.Add(Mag("RMag", 1));  // a list from an earlier call
    // CheckMagazineType works on the entity's own magazines and never offers a loaded one. Only
    // the direct call can pass false and let loaded ones go, as in the case where RMag with 15 of
    // 30 rounds is listed before the full GMag.
    const bool fits =
        c.keepLoaded ? entity->CheckMagazineType(MagType(c.type), conflicts)
                     : entity->CheckMagazineSlots(MagType(c.type), conflicts, state.GetMagazines(), false);
    EXPECT_EQ(fits, c.fits);
    std::vector<int> listed;
    for (const Ref<Magazine> &magazine : conflicts) {
      // An index of -1 marks a listed magazine that the entity does not carry, such as the one
      // left from the earlier call. No case expects it, so it fails the comparison.
      int index = -1;
      for (size_t i = 0; i < carried.size(); ++i)
        if (carried[i].GetRef() == magazine.GetRef()) index = int(i);
      listed.push_back(index);
    }
    // Magazines that compare equal may come in either order.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.conflicts);
    EXPECT_EQ(SlotLines(), c.reports);
  }
}

TEST_F(WeaponSlotsTest, AFalseResultAfterTheWalkLeavesTheListEmpty) {
  // The unloaded magazine is listed while the walk gives its slot back,
  // but the two loaded ones leave too little room all the same.
  Ref<SlotEntity> entity = Soldier(0x300, {"Rifle"});
  WeaponsState &state = entity->GetWeaponsState();
  Ref<Magazine> a = Mag("RMag", 30), b = Mag("GMag", 1), c = Mag("XMag", 10);
  for (Magazine *magazine : {a.GetRef(), b.GetRef(), c.GetRef()}) state.AddMagazine(entity, magazine);
  Load(state, a);
  Load(state, b);
  RefArray<Magazine> conflicts;
  // Each of the three slots is taken. Giving back the slot of c frees one, but LMag needs two, and
  // the other two are held by loaded magazines. The caller must not get c listed for a removal
  // that would not help.
  EXPECT_FALSE(entity->CheckMagazineType(MagType("LMag"), conflicts));
  EXPECT_EQ(conflicts.Size(), 0);
  // Without keeping loaded ones, the cheapest two go.
  EXPECT_TRUE(entity->CheckMagazineSlots(MagType("LMag"), conflicts, state.GetMagazines(), false));
  // After c, the full RMag and the full GMag are worth the same, so which of them is second is
  // left open and only the size is checked.
  EXPECT_EQ(conflicts.Size(), 2);
  EXPECT_EQ(conflicts.Find(c), 0) << "the magazine no muzzle takes goes first";
}

TEST_F(WeaponSlotsTest, RemovalOrderIsEmptyThenUnusableThenWorth) {
  Ref<SlotEntity> entity = Soldier(SoldierSlots, {"Rifle"});
  const WeaponsState &state = entity->GetWeaponsState();
  struct Case {
    const char *label;
    Ref<Magazine> a, b;
    int order;  // the sign of the answer
  };
  // Emptiness decides first, then whether a carried weapon takes the magazine, then its worth. A
  // full RMag has no value entry and equals WorthOne, so its default worth is 1, and 15 of 30
  // rounds rank it below that. A type with a count of 0 cannot give a share of rounds, so NoCount
  // is taken as full whatever its ammo.
  const std::vector<Case> cases = {
      {"empty before full, usable or not", Mag("RMag", 0), Mag("XMag", 10), -1},
      {"not usable before usable", Mag("XMag", 10), Mag("RMag", 30), -1},
      {"worth 1 before worth 5", Mag("WorthOne", 10), Mag("WorthFive", 10), -1},
      {"partly used before worth 1", Mag("RMag", 15), Mag("WorthOne", 10), -1},
      {"partly used before worth 5", Mag("RMag", 15), Mag("WorthFive", 10), -1},
      {"equal worth", Mag("RMag", 30), Mag("WorthOne", 10), 0},
      {"two empty", Mag("RMag", 0), Mag("GMag", 0), 0},
      // A type without a "count" above 0 counts one full magazine.
      {"no count is worth 1", Mag("NoCount", 5), Mag("WorthOne", 10), 0},
      {"no count before worth 5", Mag("NoCount", 5), Mag("WorthFive", 10), -1},
  };
  // Only the sign of the answer matters, so the comparison is free to return any size of
  // difference.
  const auto sign = [](int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(sign(CompareMagazinesForRemoval(c.a, c.b, state)), c.order);
    // Swapping the arguments must flip the sign, or an ordering built on this comparison would
    // depend on where the magazines started.
    EXPECT_EQ(sign(CompareMagazinesForRemoval(c.b, c.a, state)), -c.order);
  }
}

TEST_F(WeaponSlotsTest, CheckedAddsRefuseWithoutForceAndLeaveTheStateAlone) {
  Ref<SlotEntity> entity = Soldier(SoldierSlots, {"Rifle"});
  WeaponsState &state = entity->GetWeaponsState();
  const int slots = state.CountSlots();
  // A weapon that would push out the carried rifle, and a carried one.
  for (const char *name : {"RifleB", "Rifle"}) {
    SCOPED_TRACE(name);
    // Without force, a non-empty conflict list is refused just like a failed check: RifleB fits
    // only if Rifle goes, while Rifle itself is already carried. Both give -1, and the slot count
    // shows that no muzzle was added either.
    EXPECT_EQ(entity->AddWeaponChecked(Weapon(name), false), -1);
    EXPECT_EQ(state.GetWeapons().Size(), 1);
    EXPECT_EQ(state.CountSlots(), slots);
  }
  // A successful add returns the index of the new weapon, here 1 behind the rifle.
  EXPECT_EQ(entity->AddWeaponChecked(Weapon("Pistol"), false), 1);
  // Force adds the weapon without removing the one in conflict. The index 2 shows that Rifle and
  // Pistol are both still there, so the entity now carries more than its slots allow.
  EXPECT_EQ(entity->AddWeaponChecked(Weapon("RifleB"), true), 2);
  EXPECT_EQ(state.GetWeapons()[2].GetRef(), Weapon("RifleB").GetRef());
  // Two primary weapons now: a launcher would push one out.
  EXPECT_EQ(entity->AddWeaponChecked(Weapon("Launcher"), false), -1);

  // Two magazine slots, filled by a and b, so any further magazine needs one of them to go.
  Ref<SlotEntity> narrow = Soldier(0x200, {"Rifle"});
  WeaponsState &held = narrow->GetWeaponsState();
  Ref<Magazine> a = Mag("RMag", 30), b = Mag("GMag", 1);
  held.AddMagazine(narrow, a);
  held.AddMagazine(narrow, b);
  Load(held, a);
  // Refused at the check (two loaded ones kept) and with a list (the
  // unloaded one would have to go): nothing is added or removed.
  Load(held, b);
  EXPECT_EQ(narrow->AddMagazineChecked(Mag("XMag", 10), false), -1);
  // The last slot belongs to the grenade muzzle, where Load put b. Clearing it by hand unloads b
  // but leaves it carried, so the check now succeeds with b in its list, and the add is refused
  // for the list instead.
  held.GetSlot(held.CountSlots() - 1)._magazine = nullptr;
  EXPECT_EQ(narrow->AddMagazineChecked(Mag("XMag", 10), false), -1);
  ASSERT_EQ(held.GetMagazines().Size(), 2);
  EXPECT_EQ(held.GetMagazines()[1].GetRef(), b.GetRef());
  Ref<Magazine> forced = Mag("XMag", 10);
  // Force skips the removal as well: the new magazine is the third in a field of two, and a and b
  // stay in place.
  EXPECT_EQ(narrow->AddMagazineChecked(forced, true), 2);
  EXPECT_EQ(held.GetMagazines()[2].GetRef(), forced.GetRef());
  EXPECT_TRUE(SlotLines().empty());
}

TEST_F(WeaponSlotsTest, AClassOfAnAddonNotPermittedIsAddedWithAWarning) {
  world.world.classAllowed = false;
  Ref<SlotEntity> entity = Soldier(SoldierSlots);
  // Drops whatever the building of the entity logged, so the counts below cover the two adds only.
  lines.lines.clear();
  // A class that is not permitted is still added and gets its normal index; the only effect is one
  // warning for each add.
  EXPECT_EQ(entity->AddWeaponChecked(Weapon("Pistol"), false), 0);
  EXPECT_EQ(entity->AddMagazineChecked(Mag("PMag", 8), false), 0);
  EXPECT_EQ(lines.Count("warning: \nPistol"), 1);
  EXPECT_EQ(lines.Count("warning: \nPMag"), 1);
  world.world.classAllowed = true;
  lines.lines.clear();
  // With the class allowed again, the same type is added at index 1 without a warning, so the
  // earlier refusal of permission is not remembered.
  EXPECT_EQ(entity->AddMagazineChecked(Mag("PMag", 8), false), 1);
  EXPECT_FALSE(lines.Has("warning"));
}

TEST_F(WeaponSlotsTest, AMagazineByNameIsFullAndReadyOrReleased) {
  Ref<SlotEntity> entity = Soldier(SoldierSlots, {"Rifle"});
  WeaponsState &state = entity->GetWeaponsState();
  // The generator is seeded the same way twice: once to read the first number, and again so that
  // the add draws that same number. Any other draw between the second seeding and the add would
  // break the comparison of the reload duration.
  GRandGen = RandomGenerator(0, 11);
  const float draw = GRandGen.NextFloat();
  GRandGen = RandomGenerator(0, 11);
  ASSERT_EQ(entity->AddMagazineByName("RMag", false), 0);
  const Magazine *magazine = state.GetMagazines()[0];
  EXPECT_EQ(magazine->GetType(), MagType("RMag").GetRef());
  EXPECT_EQ(magazine->GetAmmo(), 30);
  EXPECT_EQ(magazine->_reload, 1.0f);
  // The duration starts at 0.8 and grows by a fifth of the draw, so a draw of 0.5 gives 0.9. Exact
  // equality works because both sides compute the same expression from the same number.
  EXPECT_EQ(magazine->_reloadDuration, 0.8f + 0.2f * draw);
  EXPECT_EQ(magazine->_reloadMagazine, 0.0f);
  EXPECT_EQ(magazine->_reloadMagazineTotal, 0.0f);

  // Refused: an entity without room releases the new magazine, so no
  // magazine of the type lives on.
  Ref<SlotEntity> full = Soldier(0x200);
  // Every living magazine of a type counts as one user. The refused add must bring the count back
  // to this value, while the forced one raises it by one for as long as the entity holds the
  // magazine.
  const int users = MagType("LMag")->GetShapeUsers();
  EXPECT_EQ(full->AddMagazineByName("LMag", false), -1);
  EXPECT_EQ(MagType("LMag")->GetShapeUsers(), users);
  EXPECT_EQ(full->GetWeaponsState().GetMagazines().Size(), 0);
  EXPECT_EQ(full->AddMagazineByName("LMag", true), 0);
  EXPECT_EQ(MagType("LMag")->GetShapeUsers(), users + 1);
}

TEST_F(WeaponSlotsTest, NamesWithoutAClassCreateNothing) {
  Ref<SlotEntity> entity = Soldier(SoldierSlots);
  // Force overrides the slot rules but not a missing class. An unknown name, an empty one and a
  // null one all end in -1 before anything is created.
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    EXPECT_EQ(entity->AddMagazineByName("NoSuchMag", force), -1);
    EXPECT_EQ(entity->AddWeaponByName("NoSuchGun", force), -1);
    EXPECT_EQ(entity->AddMagazineByName("", force), -1);
    EXPECT_EQ(entity->AddWeaponByName(nullptr, force), -1);
  }
  EXPECT_EQ(MagType("NoSuchMag")->GetShapeUsers(), 0);
  EXPECT_EQ(entity->GetWeaponsState().GetMagazines().Size(), 0);
  EXPECT_EQ(entity->GetWeaponsState().GetWeapons().Size(), 0);
  // Known names in any case, checked like any add.
  EXPECT_EQ(entity->AddWeaponByName("rIFLE", false), 0);
  // RifleB is a known class, so this refusal comes from the conflict with Rifle, and force turns
  // it into an add at index 1.
  EXPECT_EQ(entity->AddWeaponByName("RifleB", false), -1);
  EXPECT_EQ(entity->AddWeaponByName("RifleB", true), 1);
}

TEST_F(WeaponSlotsTest, RemovalsByNameAndOfAll) {
  Ref<SlotEntity> entity = Soldier(SoldierSlots, {"Rifle", "NVG", "Pistol"});
  WeaponsState &state = entity->GetWeaponsState();
  // The order matters for what follows: RMag stands first and PMag second, so the removal of a
  // single RMag is seen by PMag moving to index 0.
  for (const char *name : {"RMag", "PMag", "RMag", "RMag"}) ASSERT_GE(entity->AddMagazineByName(name, false), 0);
  // Takes one magazine only, the first of the type, leaving three of four. The plural form below
  // takes all that are left of it. Both ignore the case of the name.
  entity->RemoveMagazineByName("RMAG");
  EXPECT_EQ(state.GetMagazines().Size(), 3);
  EXPECT_EQ(state.GetMagazines()[0]->GetType(), MagType("PMag").GetRef());
  entity->RemoveMagazinesByName("rmag");
  ASSERT_EQ(state.GetMagazines().Size(), 1);
  EXPECT_EQ(state.GetMagazines()[0]->GetType(), MagType("PMag").GetRef());
  entity->RemoveWeaponByName("pistol");
  EXPECT_EQ(FindWeaponBySlotMask(state, WeaponKindHandGun, 0), -1);
  entity->RemoveAllMagazines();
  EXPECT_EQ(state.GetMagazines().Size(), 0);

  // With false, item weapons such as NVG are spared; with true they go too. RemoveAllItems below
  // is the opposite half and leaves only the weapons that are not items.
  entity->RemoveAllWeapons(false);
  ASSERT_EQ(state.GetWeapons().Size(), 1);
  EXPECT_EQ(state.GetWeapons()[0].GetRef(), Weapon("NVG").GetRef());
  entity->RemoveAllWeapons(true);
  EXPECT_EQ(state.GetWeapons().Size(), 0);

  Ref<SlotEntity> other = Soldier(SoldierSlots, {"Rifle", "NVG"});
  other->RemoveAllItems();
  ASSERT_EQ(other->GetWeaponsState().GetWeapons().Size(), 1);
  EXPECT_EQ(other->GetWeaponsState().GetWeapons()[0].GetRef(), Weapon("Rifle").GetRef());
}

TEST_F(WeaponSlotsTest, RemovingTheItemsTakesTheirSlotsAndKeepsTheSelection) {
  // The lamp is an item with a muzzle: its slot goes with it, and the
  // selected grenade slot of the rifle stays selected.
  Ref<SlotEntity> entity = Soldier(SoldierSlots, {"Lamp", "Rifle"});
  WeaponsState &state = entity->GetWeaponsState();
  // Lamp has one muzzle and Rifle two, so slot 0 is the lamp, slot 1 the rifle muzzle and slot 2
  // the grenade muzzle.
  ASSERT_EQ(state.CountSlots(), 3);
  const MuzzleType *gl = Weapon("Rifle")->GetMuzzles()[1];
  state._currentWeapon = 2;
  entity->RemoveAllItems();
  ASSERT_EQ(state.CountSlots(), 2);
  for (int i = 0; i < state.CountSlots(); ++i) EXPECT_EQ(state.GetSlot(i)._weapon.GetRef(), Weapon("Rifle").GetRef());
  // The selection is an index into the slots, so it must drop from 2 to 1 once the lamp's slot in
  // front is gone. Left at 2, it would point past the end of the two slots.
  EXPECT_EQ(state.GetCurrentWeapon(), 1);
  EXPECT_EQ(state.GetSlot(1)._muzzle.GetRef(), gl);

  // A selected item slot leaves no selection.
  Ref<SlotEntity> lit = Soldier(SoldierSlots, {"Rifle", "Lamp"});
  // With the rifle added first, index 2 is now the slot of the lamp itself. Its removal gives -1
  // and does not move the selection to a neighbouring slot.
  lit->GetWeaponsState()._currentWeapon = 2;
  lit->RemoveAllItems();
  EXPECT_EQ(lit->GetWeaponsState().GetCurrentWeapon(), -1);
  EXPECT_EQ(lit->GetWeaponsState().CountSlots(), 2);
}

TEST_F(WeaponSlotsTest, PersonFindsWeaponsBySlotMaskAndUsableMagazines) {
  Ref<SlotType> type = new SlotType(SoldierSlots);
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
  WeaponsState &state = person->GetWeaponsState();
  state.AddWeapon(nullptr, Weapon("Rifle"));
  state.AddWeapon(nullptr, Weapon("Launcher"));
  EXPECT_EQ(person->FindWeaponBySlotMask(1, 0), 0);
  // The first mask names the bits wanted and the second the bits that rule a weapon out. Rifle
  // matches 0x5 by its bit 1 but is excluded by 0x1, so the answer is Launcher with bit 4.
  EXPECT_EQ(person->FindWeaponBySlotMask(0x5, 0x1), 1);
  EXPECT_EQ(person->FindWeaponBySlotMask(0x8, 0), -1);
  // Usable means that some muzzle of some carried weapon takes the type: GMag through the second
  // muzzle of the rifle, LMag through the launcher. A null type is not usable.
  EXPECT_TRUE(person->IsMagazineUsable(MagType("GMag")));
  EXPECT_TRUE(person->IsMagazineUsable(MagType("LMag")));
  EXPECT_FALSE(person->IsMagazineUsable(MagType("XMag")));
  EXPECT_FALSE(person->IsMagazineUsable(nullptr));
}

TEST_F(WeaponSlotsTest, CountMagazineSlotsDividesTheSlots) {
  struct Carried {
    const char *type;
    int ammo;
  };
  struct Case {
    const char *label;
    std::vector<const char *> weapons;
    std::vector<Carried> magazines;
    // free primary, secondary, other, handgun; used primary, secondary,
    // other, handgun
    std::vector<int> counts;
    std::vector<float> full;  // primary, secondary, other, handgun
  };
  std::vector<Carried> sevenRifle(7, Carried{"RMag", 30});
  // Eleven RMag fill all but one of the twelve slots. LMag then needs two and does not fit, which
  // ends the count, so the last RMag is left out although a slot is free for it.
  std::vector<Carried> overflow(11, Carried{"RMag", 30});
  overflow.push_back({"LMag", 1});
  overflow.push_back({"RMag", 30});
  // The twelve slots split into 5 primary and 7 secondary, and the 7 pass to the others without a
  // secondary muzzle. Seven RMag take the 5 primary slots and 2 secondary, leaving 5. In the
  // groups case, LMag takes 2 and GMag and XMag one each of the 7, leaving 3; the half-used RMag
  // takes one primary slot and the empty one none. Partly used magazines take slots but do not
  // count as full.
  const std::vector<Case> cases = {
      {"rifle and launcher", {"Rifle", "Launcher"}, {}, {5, 7, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {"rifle with a grenade muzzle", {"Rifle"}, {}, {5, 7, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {"one-muzzle rifle", {"Carbine"}, {}, {5, 0, 7, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {"no weapon", {}, {}, {0, 0, 12, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {"seven rifle magazines", {"Rifle", "Launcher"}, sevenRifle, {0, 5, 0, 0, 7, 0, 0, 0}, {7, 0, 0, 0}},
      {"counting stops at the first that does not fit",
       {"Rifle", "Launcher"},
       overflow,
       {0, 1, 0, 0, 11, 0, 0, 0},
       {11, 0, 0, 0}},
      // The grenades find no muzzle of the launcher's role: other
      // magazines, in the secondary slots.
      {"groups",
       {"Rifle", "Launcher"},
       {{"LMag", 1}, {"GMag", 1}, {"XMag", 10}, {"RMag", 15}, {"RMag", 0}},
       {4, 3, 0, 0, 1, 2, 2, 0},
       {0, 1, 2, 0}},
      {"other magazines take secondary, then primary slots",
       {"Carbine", "Launcher"},
       std::vector<Carried>(9, Carried{"XMag", 10}),
       {3, 0, 0, 0, 0, 0, 9, 0},
       {0, 0, 9, 0}},
      {"handgun", {"Pistol"}, {{"PMag", 8}, {"PMag", 8}, {"PMag", 4}}, {0, 0, 12, 5, 0, 0, 0, 3}, {0, 0, 0, 2}},
      {"handgun magazines without a handgun", {"Rifle"}, {{"PMag", 8}}, {5, 7, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
      {"no count counts one full", {"Rifle"}, {{"NoCount", 5}}, {4, 7, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0}},
  };
  Ref<SlotType> type = new SlotType(SoldierSlots);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    WeaponsState &state = person->GetWeaponsState();
    for (const char *weapon : c.weapons) state.AddWeapon(nullptr, Weapon(weapon));
    for (const Carried &item : c.magazines) state.AddMagazine(nullptr, Mag(item.type, item.ammo));
    MagazineSlotSummary summary;
    // Cases such as rifle and launcher expect 0 here, so the stale 99 shows that the summary is
    // reset and not added to.
    summary._freeOther = 99;  // a summary from an earlier call
    person->CountMagazineSlots(summary);
    EXPECT_EQ((std::vector<int>{summary._freePrimary, summary._freeSecondary, summary._freeOther,
                                summary._freeHandGun, summary._usedPrimary, summary._usedSecondary,
                                summary._usedOther, summary._usedHandGun}),
              c.counts);
    EXPECT_EQ((std::vector<float>{summary._fullPrimary, summary._fullSecondary, summary._fullOther,
                                  summary._fullHandGun}),
              c.full);
  }
}

TEST_F(WeaponSlotsTest, CountMagazineSlotsNamesTheMuzzles) {
  Ref<SlotType> type = new SlotType(SoldierSlots);
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
  WeaponsState &state = person->GetWeaponsState();
  state.AddWeapon(nullptr, Weapon("Rifle"));
  MagazineSlotSummary summary;
  person->CountMagazineSlots(summary);
  EXPECT_EQ(summary._primaryMuzzle, Weapon("Rifle")->GetMuzzles()[0].GetRef());
  // Without a secondary weapon, the second muzzle of the rifle takes the secondary role. Once the
  // launcher is carried, its muzzle takes that role in the same summary, and the grenade magazines
  // then count among the others.
  EXPECT_EQ(summary._secondaryMuzzle, Weapon("Rifle")->GetMuzzles()[1].GetRef());
  EXPECT_EQ(summary._handGunMuzzle, nullptr);
  state.AddWeapon(nullptr, Weapon("Launcher"));
  state.AddWeapon(nullptr, Weapon("Pistol"));
  person->CountMagazineSlots(summary);
  EXPECT_EQ(summary._secondaryMuzzle, Weapon("Launcher")->GetMuzzles()[0].GetRef());
  EXPECT_EQ(summary._handGunMuzzle, Weapon("Pistol")->GetMuzzles()[0].GetRef());
}

TEST_F(WeaponSlotsTest, AMagazineIsLoadedInASlotWithRounds) {
  Ref<SlotEntity> entity = Soldier(SoldierSlots, {"Rifle"});
  WeaponsState &state = entity->GetWeaponsState();
  // The first and the last are alike in type and rounds and differ only as objects, so the answer
  // must come from the slot's own magazine and not from a matching type. The spent one sits in a
  // slot but has no rounds, which is not loaded.
  Ref<Magazine> loaded = Mag("RMag", 30), spent = Mag("GMag", 0), carried = Mag("RMag", 30);
  for (Magazine *magazine : {loaded.GetRef(), spent.GetRef(), carried.GetRef()}) state.AddMagazine(entity, magazine);
  Load(state, loaded);
  Load(state, spent);
  EXPECT_TRUE(entity->IsMagazineLoaded(loaded));
  EXPECT_FALSE(entity->IsMagazineLoaded(spent));
  EXPECT_FALSE(entity->IsMagazineLoaded(carried));
  EXPECT_FALSE(entity->IsMagazineLoaded(nullptr));
}

} // namespace
