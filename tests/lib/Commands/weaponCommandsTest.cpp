// The weapon, magazine, cargo, weapon pool, move, gesture, mimic and
// texture commands, evaluated as script text on an evaluator with the
// game's command tables, and the fire command's turret functor. The
// fixture: soldier S of a type with 12 main and 8 handgun magazine slots,
// carrying RifleF and two Mag30; a tank T with a gunner's turret; a car V
// without turrets; a house H; an ammunition box B with a shown cargo of
// room for 1 weapon and 2 magazines; an entity P with three exchangeable
// textures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/weaponCommands.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Ui/campaignHistoryFixture.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace weaponcommandstest {

// A magazine's type number packs the room it takes: 256 for each main slot and 16 for each handgun
// slot. The soldier's 3200 is 12 * 256 + 8 * 16. So Mag30 and HandGrenade take one main slot,
// Rocket three and Big5 five (1280), PMag takes one handgun slot, Odd takes one of each (256 + 16
// = 272), and Zero takes none. RifleF has two modes on one muzzle and therefore gives two weapon
// slots. The weapons derived from RifleF and PistolF change nothing but the magazine list. The
// expected counts in the pool tests follow from these numbers.
const char *WeaponConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class AIBase { AI_TYPE_KEYS; };
  class SoldierT : AIBase { weaponSlots = 3200; };
  class BoxT : AIBase { transportMaxWeapons = 1; transportMaxMagazines = 2; showWeaponCargo = 1; };
  class Painted : AIBase { hiddenSelections[] = {"a", "b", "c"}; hiddenSelectionsTextures[] = {}; };
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Tank : Vehicle { class Turrets { class Main : NewTurret { }; }; };
  class Car : Vehicle { };
};
class CfgAmmo { class Bullet { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines {
  class Mag30 { count = 30; type = 256; ammo = "Bullet"; };
  class Big5 { count = 5; type = 1280; ammo = "Bullet"; };
  class Zero { count = 5; type = 0; ammo = "Bullet"; };
  class PMag { count = 8; type = 16; ammo = "Bullet"; };
  class HandGrenade { count = 1; type = 256; ammo = "Bullet"; };
  class Rocket { count = 1; type = 768; ammo = "Bullet"; };
  class Odd { count = 8; type = 272; ammo = "Bullet"; };
};
class CfgWeapons {
  class RifleF {
    type = 1; muzzles[] = {"this"}; magazines[] = {"Mag30"}; modes[] = {"Single", "Burst"};
    class Single { }; class Burst { };
  };
  class PistolF { type = 2; muzzles[] = {"this"}; magazines[] = {"PMag"}; modes[] = {"this"}; };
  class LauncherF { type = 4; muzzles[] = {"this"}; magazines[] = {"Rocket"}; modes[] = {"this"}; };
  class PistolOdd : PistolF { magazines[] = {"Odd"}; };
  class RifleBig : RifleF { magazines[] = {"Big5"}; };
  class RifleZero : RifleF { magazines[] = {"Zero"}; };
};
)";

// A soldier that records the move operations it is asked for and the
// slots it fires.
class RecordingPerson : public Person {
public:
  using Person::Person;
  // The overrides note the call and do not pass it on to Person, so no move has to exist in the
  // configuration for a command to be checked.
  bool QueueMoveByName(const RStringB &move, ActionContextBase *context) override {
    return Note("play", move, context);
  }
  bool SetExternalMoveByName(const RStringB &move, ActionContextBase *context) override {
    return Note("now", move, context);
  }
  void SwitchMoveByName(const RStringB &move, ActionContextBase *context) override { Note("switch", move, context); }
  // This operation has no context parameter, so its entry can't carry the ":context" mark.
  void PlayGesture(const RString &name) override { Note("gesture", name, nullptr); }
  void SwitchGestureByName(const RStringB &gesture, ActionContextBase *context) override {
    Note("switchGesture", gesture, context);
  }
  // No shot is made and no round is used up, so a test can still compare a magazine's ammunition
  // after firing. The slot number is what the fire tests look at.
  bool Fire(const TurretContext &, int slot, Object *) override {
    fired.push_back(slot);
    return true;
  }
  std::vector<std::string> calls;
  // Slots in the order they were fired; a test that fires more than once clears the list between
  // its parts.
  std::vector<int> fired;

private:
  // Writes one entry such as "play:m", or "play:m:context" when a context came along, so a
  // comparison of the whole list also proves that none was passed. An RString may hold a null
  // pointer, which must not be appended to a std::string, hence the check. The false result is
  // what the two overrides with a bool result hand back.
  bool Note(const char *what, const RString &name, ActionContextBase *context) {
    calls.push_back(std::string(what) + ":" + (name.Data() ? name.Data() : "") + (context ? ":context" : ""));
    return false;
  }
};

// SetUp builds the world, loads the types from WeaponConfig, creates the objects under the names
// the scripts use and then starts the scripts. A test runs command text and looks at the weapons
// states, the cargo or the textures directly. The teardown goes the other way: what the objects
// carry is cleared first, then the objects are dropped, then their types and the weapon and
// magazine type banks.
class WeaponCommandsTest : public commandtest::ScriptGroupTest<commandtest::CameraWorld> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(4, 16, 10.0f));
    UseCrew(WeaponConfig);
    // This type has no configuration entry behind it; the house uses it to stand for an entity
    // that the weapon, cargo and texture commands have nothing to change on.
    plainType = new EntityAITypePlain(ParamEntryPtr());
    soldierType = typetest::LoadType<EntityAITypePlain>("SoldierT");
    boxType = typetest::LoadType<EntityAITypePlain>("BoxT");
    paintedType = typetest::LoadType<EntityAITypePlain>("Painted");
    const Ref<LODShapeWithShadow> model = crewtest::CrewModel();
    paintedType->SetShape(model);
    // The type's levels are set up before P is created from it; the texture test then expects one
    // entry for each of the three hidden selections.
    for (int level = 0; level < model->NLevels(); ++level) paintedType->InitShapeLevel(level);

    MakeGroup();
    Ref<RecordingPerson> soldier = new RecordingPerson(nullptr, soldierType, CreateObjectId{});
    soldier->Move(Vector3P(110, 10, 190));
    // S has to join before A, because Soldier0 takes the first person of the list and casts it to
    // RecordingPerson.
    S = Join(soldier, mainSubgroup, "S");
    A = Soldier("A", mainSubgroup, Vector3P(120, 10, 180));
    group->SetLeader(S);
    WeaponsState &weapons = Weapons();
    // Two full magazines are the soldier's starting stock; the pool tests count them together with
    // what the pool offers.
    for (int i = 0; i < 2; ++i) weapons.AddMagazine(&Soldier0(), Mag("Mag30", 30));
    weapons.AddWeapon(&Soldier0(), WeaponTypes().New("RifleF"), true);

    tankType = Make("Tank");
    carType = Make("Car");
    tank = new Transport(tankType, nullptr, true);
    Name("T", tank);
    car = new Transport(carType, nullptr, true);
    Name("V", car);
    house = new Entity(nullptr, plainType, CreateObjectId{});
    Name("H", house);
    box = new EntityAI(nullptr, boxType, CreateObjectId{});
    Name("B", box);
    painted = new EntityAI(nullptr, paintedType, CreateObjectId{});
    Name("P", painted);

    StartScripts();
    // Comes after the last Name call, so that all the named objects are included.
    SetNames();
  }
  void TearDown() override {
    // The pool tests write a weaponPool entry into this configuration, which is not a member of
    // the fixture; left there, it would be seen by the next test.
    CampaignConfig().Clear();
    // The display test leaves a person in the tank's cargo. The seats are emptied while the
    // vehicles still exist. The pointers are checked because SetUp may have stopped before
    // creating them.
    for (Transport *vehicle : {tank.GetRef(), car.GetRef()})
      if (vehicle) crewtest::EmptySeats(*vehicle);
    ScriptGroupTest::TearDown();
  }
  // The weapons and cargo go while their configuration classes are there.
  void Release() override {
    // Objects of types loaded from the configuration leave the landscape
    // before the configuration goes.
    for (const auto &[name, object] : names)
      if (GLandscape) GLandscape->RemoveObject(object);
    for (Person *person : persons) person->GetWeaponsState().Clear();
    for (Transport *vehicle : {tank.GetRef(), car.GetRef()}) {
      vehicle->GetWeaponsState().Clear();
      // A turret keeps a weapons state of its own, apart from the vehicle's, so clearing the
      // vehicle's state would leave the gunner's weapons behind.
      for (Turret *turret : vehicle->GetTurrets()) turret->GetWeaponsState().Clear();
    }
    if (box->GetSupply()) box->GetSupply()->ClearCargo();
    tank = car = nullptr;
    house = nullptr;
    box = painted = nullptr;
    // The types are let go after the entities made from them, and the weapon and magazine banks
    // are cleared last, when the states and the cargo that referred to their entries are empty.
    tankType = carType = nullptr;
    soldierType = boxType = paintedType = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
  }

  // The cast is unchecked and holds because SetUp puts a RecordingPerson first in the list.
  RecordingPerson &Soldier0() { return static_cast<RecordingPerson &>(*persons[0]); }
  WeaponsState &Weapons() { return Soldier0().GetWeaponsState(); }
  // The ammunition is set apart from the type's count, so a test can have part-used or empty
  // magazines of a type that normally holds 30.
  static Ref<Magazine> Mag(const char *type, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(type));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  // Keeps the order of the state's list, so the comparisons also check that a new weapon is added
  // at the end.
  static std::vector<std::string> WeaponNames(const WeaponsState &weapons) {
    std::vector<std::string> names;
    for (const Ref<WeaponType> &weapon : weapons.GetWeapons()) names.push_back(weapon->GetName().Data());
    return names;
  }
  // The carried magazines by type name.
  static std::map<std::string, int> MagazineCounts(const RefArray<Magazine> &magazines) {
    std::map<std::string, int> counts;
    for (const Ref<Magazine> &magazine : magazines) ++counts[magazine->GetType()->GetName().Data()];
    return counts;
  }
  // Adds up the counts of entries with the same name, so the result does not depend on whether the
  // pool keeps one entry for a type or several.
  static std::map<std::string, int> RecordCounts(const AutoArray<WeaponPoolEntry> &entries) {
    std::map<std::string, int> counts;
    for (const WeaponPoolEntry &entry : entries) counts[entry.name.Data()] += entry.count;
    return counts;
  }
  // Every slot holds nothing or a magazine the state carries.
  static bool SlotsHoldCarriedMagazines(const WeaponsState &weapons) {
    for (int i = 0; i < weapons.CountSlots(); ++i)
      if (const Magazine *held = weapons.GetSlot(i)._magazine.GetRef(); held && weapons.FindMagazineIndex(held) < 0)
        return false;
    return true;
  }
  // The magazines are added in the order given, and tests rely on that when they pick one by
  // index. A test that needs a certain magazine in the weapon attaches it itself. An empty list
  // leaves the soldier without magazines.
  void ReplaceMagazines(std::initializer_list<std::pair<const char *, int>> magazines) {
    Weapons().RemoveAllMagazines(&Soldier0());
    for (const auto &[type, ammo] : magazines) Weapons().AddMagazine(&Soldier0(), Mag(type, ammo));
  }

  AIUnit *S = nullptr, *A = nullptr;
  Ref<EntityAITypePlain> soldierType, boxType, paintedType;
  Ref<crewtest::OpenTransportType> tankType, carType;
  Ref<Transport> tank, car;
  Ref<Entity> house;
  Ref<EntityAI> box, painted;
};

// ---- weapons and magazines ----

TEST_F(WeaponCommandsTest, WeaponsGoToTheContextThePrimaryTurretAnswers) {
  // The magazine must be carried before the pistol arrives, since the command is expected to load
  // the new weapon from what the soldier already has.
  Weapons().AddMagazine(&Soldier0(), Mag("PMag", 8));
  Run("S addWeapon \"PistolF\"");
  EXPECT_EQ(WeaponNames(Weapons()), (std::vector<std::string>{"RifleF", "PistolF"}));
  // RifleF fills slots 0 and 1 with its two modes, so the pistol's single slot is the last one, 2.
  const int pistolSlot = Weapons().CountSlots() - 1;
  ASSERT_NE(Weapons().GetSlot(pistolSlot)._magazine.GetRef(), nullptr) << "loaded with the carried magazine";
  EXPECT_STREQ(Weapons().GetSlot(pistolSlot)._magazine->GetType()->GetName().Data(), "PMag");

  // Log lines are compared with the number found just before the command, so earlier lines of the
  // same text don't matter.
  const int duplicates = Lines("Duplicate weapon");
  Run("S addWeapon \"RifleF\"");
  EXPECT_EQ(Lines("Duplicate weapon"), duplicates + 1);
  EXPECT_EQ(WeaponNames(Weapons()), (std::vector<std::string>{"RifleF", "PistolF"}));

  Run("T addWeapon \"RifleF\"");
  EXPECT_EQ(WeaponNames(tank->GetTurrets()[0]->GetWeaponsState()), std::vector<std::string>{"RifleF"});
  EXPECT_TRUE(tank->GetWeaponsState().GetWeapons().Size() == 0) << "not the tank's own";
  Run("V addWeapon \"RifleF\"");
  EXPECT_EQ(WeaponNames(car->GetWeaponsState()), std::vector<std::string>{"RifleF"});
  // An entity without weapons, a null object and an unknown weapon name must all pass without
  // effect; the soldier still has two weapons afterwards.
  Run("H addWeapon \"RifleF\"");
  Run("objNull addWeapon \"RifleF\"");
  Run("S addWeapon \"Nope\"");
  EXPECT_EQ(Weapons().GetWeapons().Size(), 2);

  // The name differs from the configuration's in case and still has to match. Of the three slots,
  // the rifle's two go and the pistol's one remains.
  Run("S removeWeapon \"riflef\"");
  EXPECT_EQ(WeaponNames(Weapons()), std::vector<std::string>{"PistolF"});
  EXPECT_EQ(Weapons().CountSlots(), 1) << "the rifle's slots went with it";
  EXPECT_LT(Weapons().GetCurrentWeapon(), Weapons().CountSlots()) << "no slot of the rifle stays selected";
}

TEST_F(WeaponCommandsTest, MagazinesAreAddedAndRemovedByTypeName) {
  ReplaceMagazines({{"Mag30", 30}, {"Mag30", 20}, {"Mag30", 10}});
  // The magazine to be removed may be the loaded one. Attaching one first makes the next check
  // meaningful: a slot must not go on pointing at a magazine that the soldier no longer carries.
  Weapons().AttachMagazine(Weapons().GetSlot(0)._muzzle, Weapons().GetMagazines()[0]);
  Run("S removeMagazine \"mag30\"");
  EXPECT_EQ(MagazineCounts(Weapons().GetMagazines())["Mag30"], 2);
  EXPECT_TRUE(SlotsHoldCarriedMagazines(Weapons())) << "taken out of the slots that held it";
  std::string error;
  // The evaluator accepts an array here without an error, and the command then removes nothing.
  Run("S removeMagazine [\"Mag30\"]", &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(MagazineCounts(Weapons().GetMagazines())["Mag30"], 2) << "an array names no magazine";
  Run("S removeMagazines \"Mag30\"");
  EXPECT_EQ(Weapons().GetMagazines().Size(), 0);
  EXPECT_TRUE(SlotsHoldCarriedMagazines(Weapons()));

  Run("S addMagazine \"Mag30\"");
  ASSERT_EQ(Weapons().GetMagazines().Size(), 1);
  EXPECT_EQ(Weapons().GetMagazines()[0]->GetAmmo(), 30);
  // With no other magazine left, the new full one must be the same object in the slot and in the
  // carried list, not a second copy.
  EXPECT_EQ(Weapons().GetSlot(0)._magazine.GetRef(), Weapons().GetMagazines()[0].GetRef()) << "reloaded";
}

TEST_F(WeaponCommandsTest, TheDisplaysRefreshWhenTheCameraUnitIsInTheEntity) {
  // The counter should move when the changed entity is the vehicle of the camera's unit. A starts
  // on foot, so the first change to the tank leaves it alone; once A sits in the tank, the next
  // change adds one.
  world.cameraBrain = A;
  const int before = GetWeaponsDisplayUpdates();
  Run("T addWeapon \"RifleF\"");
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before) << "the camera's unit is elsewhere";
  tank->GetInCargo(PersonOf(A), false, 0);
  // Seating the person and telling the unit which vehicle it is in are two separate steps, and the
  // test makes both before the next command.
  A->SetInVehicle(tank);
  Run("T addMagazine \"Mag30\"");
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before + 1);
  world.cameraBrain = S;
  Run("S removeMagazines \"Mag30\"");
  EXPECT_EQ(GetWeaponsDisplayUpdates(), before + 2) << "the unit on foot is its own vehicle";
  // The camera lets go of the unit before the fixture takes the group down.
  world.cameraBrain = nullptr;
}

// ---- moves ----

TEST_F(WeaponCommandsTest, MoveCommandsReachTheEntitysOperationsWithoutContext) {
  // The car and the house are asked for moves and a mimic too. These commands must evaluate
  // without adding to the soldier's list, which holds exactly the five calls made on S, in order.
  for (const char *text : {"S playMove \"m\"", "S playMoveNow \"m\"", "S switchMove \"m\"", "S playGesture \"g\"",
                           "S switchGesture \"g\"", "V playMove \"m\"", "H switchMove \"m\"", "V setMimic \"Smile\""})
    Run(text);
  EXPECT_EQ(Soldier0().calls,
            (std::vector<std::string>{"play:m", "now:m", "switch:m", "gesture:g", "switchGesture:g"}));
}

// ---- textures ----

TEST_F(WeaponCommandsTest, SetObjectTextureReplacesAnEntryWithinTheList) {
  ASSERT_EQ(painted->GetObjectTextures().Size(), 3);
  // An entry without a texture reads as an empty string, so untouched entries can be compared like
  // the others.
  const auto name = [&](int index) {
    const Texture *texture = painted->GetObjectTextures()[index].GetRef();
    return std::string(texture ? texture->GetName().Data() : "");
  };
  // 0.6 rounds to 1, the middle entry; cutting off the fraction would have changed entry 0
  // instead.
  Run("P setObjectTexture [0.6, \"Tex.paa\"]");
  EXPECT_EQ(name(1), "tex.paa") << "the index rounded, the name lower-cased";
  // The list has indices 0 to 2, so -1 and 3 miss it on either side. The next three use a valid
  // index with a path that climbs up, starts at the root or names a drive. The house has no such
  // list.
  for (const char *text : {"P setObjectTexture [-1, \"x\"]", "P setObjectTexture [3, \"x\"]",
                           "P setObjectTexture [0, \"..\\x.paa\"]", "P setObjectTexture [0, \"/x.paa\"]",
                           "P setObjectTexture [0, \"c:x.paa\"]", "H setObjectTexture [0, \"x\"]"})
    Run(text);
  EXPECT_EQ(name(0), "") << "nothing outside the list or outside the data folders";
  EXPECT_EQ(name(2), "");

  std::string error = ErrorOf("P setObjectTexture [1]");
  // An array of the wrong length is reported as a dimension error, whereas a wrong element type
  // gives a type error naming the type found first and the type wanted second.
  EXPECT_EQ(Error(), EvalDim) << error;
  error = ErrorOf("P setObjectTexture [\"0\", \"x\"]");
  EXPECT_EQ(error, TypeError(GameString, GameScalar));
  error = ErrorOf("P setObjectTexture [0, 1]");
  EXPECT_EQ(error, TypeError(GameScalar, GameString));
  EXPECT_EQ(name(0), "");
}

// ---- cargo ----

TEST_F(WeaponCommandsTest, CargoIsAddedWhateverTheRoomAndOnlyForWellFormedArrays) {
  Supply &supply = *box->GetSupply();
  const auto magazines = [&] { return supply.GetMagazineCargoSize(); };
  struct Case {
    const char *text;
    int added;
  };
  // The count is rounded, and halves go to the even neighbour: 2.5 adds 2 and 3.5 adds 4. Zero, a
  // negative count, an unknown type, a short array, a wrong first element and an entity without
  // cargo each add nothing and raise no script error.
  const Case cases[] = {
      {"B addMagazineCargo [\"Mag30\", 2.5]", 2}, {"B addMagazineCargo [\"Mag30\", 3.5]", 4},
      {"B addMagazineCargo [\"Mag30\", 0]", 0},   {"B addMagazineCargo [\"Mag30\", -1]", 0},
      {"B addMagazineCargo [\"Nope\", 1]", 0},    {"B addMagazineCargo [\"Mag30\"]", 0},
      {"B addMagazineCargo [1, 1]", 0},           {"H addMagazineCargo [\"Mag30\", 1]", 0},
  };
  for (const Case &c : cases) {
    // The cases share one box, so each is measured as a difference. After the first two it holds 6
    // magazines, although its type has room for 2.
    const int before = magazines();
    std::string error;
    Run(c.text, &error);
    EXPECT_EQ(error, "") << c.text;
    EXPECT_EQ(magazines() - before, c.added) << c.text;
  }
  EXPECT_GT(magazines(), 2) << "beyond the box's room";
  for (int i = 0; i < magazines(); ++i) EXPECT_EQ(supply.GetMagazineCargo(i)->GetAmmo(), 30);

  // The bank gives the same type object that the cargo refers to, so the users added by the box
  // are counted on it. The count before is kept because other holders of the rifle may use the
  // model as well.
  const WeaponType *rifle = WeaponTypes().New("RifleF");
  const int users = rifle->GetShapeUsers();
  Run("B addWeaponCargo [\"RifleF\", 2]");
  EXPECT_EQ(supply.GetWeaponCargoSize(), 2);
  EXPECT_EQ(rifle->GetShapeUsers(), users + 2) << "the shown cargo uses the model";

  // Full damage destroys the box, and from then on the same kind of command must leave the cargo
  // at 2.
  box->SetDamage(1);
  Run("B addWeaponCargo [\"RifleF\", 1]");
  EXPECT_EQ(supply.GetWeaponCargoSize(), 2) << "destroyed";
}

// ---- the weapon pool ----

class WeaponPoolCommandTest : public WeaponCommandsTest {
protected:
  // Runs the base fixture first and then switches the pool on. The record starts with ten Mag30
  // and ten HandGrenade, on top of the two Mag30 the soldier carries.
  void SetUp() override {
    WeaponCommandsTest::SetUp();
    const char pool[] = "weaponPool = 1;";
    // The length leaves out the terminating zero of the array: 15 characters out of 16.
    ASSERT_EQ(CampaignConfig().ParseText(pool, sizeof pool - 1, "description.ext"), LSOK);
    MissionHistory &record = campaign.Pool();
    record.magazines.Add(WeaponPoolEntry{"Mag30", 10});
    record.magazines.Add(WeaponPoolEntry{"HandGrenade", 10});
  }
  MissionHistory &Record() { return campaign.Pool(); }
  // A member with its own initialiser, so the campaign is in place before SetUp runs and remains
  // until after TearDown. Its mission name is the one that appears in the log lines.
  campaigntest::CampaignPoolScope campaign{"First"};
  // Changes the weapon and leaves the magazines alone; a test that wants none has to remove them
  // itself.
  void Arm(const char *weapon) {
    Weapons().RemoveAllWeapons(&Soldier0(), true);
    Weapons().AddWeapon(&Soldier0(), WeaponTypes().New(weapon), true);
  }
};

TEST_F(WeaponPoolCommandTest, ThePersonTakesMagazinesForItsSlotsAndTheRestStaysInThePool) {
  Run("fillWeaponsFromPool S");
  // The 12 main slots are shared between 8 grenades and 4 rifle magazines. The soldier's own two
  // count as part of the supply, so of 2 + 10 Mag30 4 are taken and 8 stay, and of 10 grenades 2
  // stay.
  EXPECT_EQ(MagazineCounts(Weapons().GetMagazines()), (std::map<std::string, int>{{"HandGrenade", 8}, {"Mag30", 4}}));
  EXPECT_EQ(WeaponNames(Weapons()), std::vector<std::string>{"RifleF"});
  EXPECT_NE(Weapons().GetSlot(0)._magazine.GetRef(), nullptr) << "reloaded";
  EXPECT_EQ(RecordCounts(Record().magazines), (std::map<std::string, int>{{"HandGrenade", 2}, {"Mag30", 8}}));
  EXPECT_EQ(Lines("Campaign: Loading weapon pool of mission First"), 1);
  EXPECT_EQ(Lines("Campaign: Saving weapon pool of mission First"), 1);
}

TEST_F(WeaponPoolCommandTest, HandgunMagazinesFillTheHandgunSlots) {
  Record().magazines.Add(WeaponPoolEntry{"PMag", 10});
  Weapons().AddWeapon(&Soldier0(), WeaponTypes().New("PistolF"), true);
  Run("fillWeaponsFromPool S");
  // PMag takes handgun slots, of which there are 8, so 8 of the 10 are taken and 2 remain,
  // whatever the main slots hold.
  EXPECT_EQ(MagazineCounts(Weapons().GetMagazines())["PMag"], 8);
  EXPECT_EQ(RecordCounts(Record().magazines)["PMag"], 2);
}

TEST_F(WeaponPoolCommandTest, MagazinesThatTakeTooManyOrNoSlotsGiveNone) {
  // Big5 takes five main slots and Zero takes none. Both are in the pool for either rifle, and in
  // both rounds the soldier must end without magazines and the record unchanged.
  for (const char *weapon : {"RifleBig", "RifleZero"}) {
    Record().magazines.Clear();
    Record().magazines.Add(WeaponPoolEntry{"Big5", 3});
    Record().magazines.Add(WeaponPoolEntry{"Zero", 3});
    Arm(weapon);
    ReplaceMagazines({});
    Run("fillWeaponsFromPool S");
    EXPECT_EQ(Weapons().GetMagazines().Size(), 0) << weapon;
    EXPECT_EQ(RecordCounts(Record().magazines), (std::map<std::string, int>{{"Big5", 3}, {"Zero", 3}})) << weapon;
  }
}

TEST_F(WeaponPoolCommandTest, AMagazineThePersonRefusesStaysInThePool) {
  // The handgun's magazines also take a main slot, and the rifle's
  // magazines and the grenades have taken them all.
  Record().magazines.Add(WeaponPoolEntry{"Odd", 3});
  // An Odd magazine needs a handgun slot and a main slot at once. The handgun slots are free, but
  // 8 grenades and 4 Mag30 use up all 12 main slots, so the three Odd must be back in the record
  // and not lost.
  Weapons().AddWeapon(&Soldier0(), WeaponTypes().New("PistolOdd"), true);
  Run("fillWeaponsFromPool S");
  EXPECT_EQ(MagazineCounts(Weapons().GetMagazines()), (std::map<std::string, int>{{"HandGrenade", 8}, {"Mag30", 4}}));
  EXPECT_EQ(RecordCounts(Record().magazines), (std::map<std::string, int>{{"HandGrenade", 2}, {"Mag30", 8}, {"Odd", 3}}));
}

TEST_F(WeaponPoolCommandTest, NothingHappensWithoutThePoolOrAPerson) {
  // The car is tried while the pool is still enabled, so it is the missing person that stops the
  // command; the soldier is then tried with the setting gone.
  Run("fillWeaponsFromPool V");
  CampaignConfig().Clear();
  Run("fillWeaponsFromPool S");
  EXPECT_EQ(MagazineCounts(Weapons().GetMagazines()), (std::map<std::string, int>{{"Mag30", 2}}));
  EXPECT_EQ(RecordCounts(Record().magazines), (std::map<std::string, int>{{"HandGrenade", 10}, {"Mag30", 10}}));
}

TEST_F(WeaponPoolCommandTest, WithoutARecordThePersonKeepsWhatTheRulesSelectFromItsOwn) {
  CurrentCampaignHistory().battles.Clear();
  Run("fillWeaponsFromPool S");
  EXPECT_EQ(MagazineCounts(Weapons().GetMagazines()), (std::map<std::string, int>{{"Mag30", 2}}));
  EXPECT_EQ(Lines("Campaign: Loading weapon pool of mission <none>"), 1);
  EXPECT_EQ(Lines("Campaign: Saving weapon pool of mission <none>"), 1);
}

// ---- the fire command's turret functor ----

TEST_F(WeaponCommandsTest, FireTurretWeaponSelectsTheMatchingSlot) {
  TurretContext context;
  ASSERT_TRUE(Soldier0().GetPrimaryTurret(context));
  const auto run = [&](const char *muzzle, const char *mode, const char *magazine) {
    // Calls the functor directly with the soldier's primary turret context. A true result ends the
    // walk over the turrets, even when nothing was fired; false lets it go on to the next turret.
    FireTurretWeapon fire{RString(muzzle), RString(mode), RString(magazine)};
    return fire(&Soldier0(), context);
  };
  const auto reset = [&](std::initializer_list<std::pair<const char *, int>> magazines) {
    ReplaceMagazines(magazines);
    // Selecting -1 leaves no weapon selected, so a slot chosen later can only come from the
    // functor.
    Weapons().SelectWeapon(&Soldier0(), -1);
    Soldier0().fired.clear();
  };
  // Slot 0 Single, slot 1 Burst.
  reset({{"Mag30", 0}, {"Mag30", 12}, {"Mag30", 30}});
  // The magazine with 12 rounds is loaded, neither the empty nor the full one, so a later switch
  // to the fullest can be seen.
  Weapons().AttachMagazine(Weapons().GetSlot(0)._muzzle, Weapons().GetMagazines()[1]);
  EXPECT_TRUE(run("riflef", "burst", nullptr));
  EXPECT_EQ(Weapons().GetCurrentWeapon(), 1);
  EXPECT_EQ(Soldier0().fired, std::vector<int>{1});
  EXPECT_TRUE(run("RifleF", "", nullptr));
  EXPECT_EQ(Weapons().GetCurrentWeapon(), 0) << "an empty mode names none";

  EXPECT_TRUE(run("RifleF", nullptr, "Mag30"));
  EXPECT_EQ(Weapons().GetSlot(0)._magazine->GetAmmo(), 30) << "the fullest";
  EXPECT_EQ(Weapons().GetSlot(1)._magazine.GetRef(), Weapons().GetSlot(0)._magazine.GetRef()) << "every slot";

  const int refusals = Lines("Cannot use magazine PMag in muzzle RifleF");
  Weapons().AddMagazine(&Soldier0(), Mag("PMag", 8));
  // PMag is carried by now, so the refusal comes from the muzzle's magazine list. The call still
  // returns true, and the loaded magazine stays where it was.
  const Magazine *held = Weapons().GetSlot(0)._magazine.GetRef();
  EXPECT_TRUE(run("RifleF", nullptr, "PMag"));
  EXPECT_EQ(Lines("Cannot use magazine PMag in muzzle RifleF"), refusals + 1);
  EXPECT_EQ(Weapons().GetSlot(0)._magazine.GetRef(), held);

  // Only empty magazines of the type: nothing loaded, and an empty present
  // magazine is not selected.
  reset({{"Mag30", 0}, {"Mag30", 0}});
  // The muzzle matches, but the magazine in it has no rounds and the other one is empty too. The
  // functor still returns true, while the selection stays at -1 and nothing is fired.
  Weapons().AttachMagazine(Weapons().GetSlot(0)._muzzle, Weapons().GetMagazines()[0]);
  EXPECT_TRUE(run("RifleF", nullptr, "Mag30"));
  EXPECT_EQ(Weapons().GetSlot(0)._magazine.GetRef(), Weapons().GetMagazines()[0].GetRef());
  EXPECT_EQ(Weapons().GetCurrentWeapon(), -1);
  EXPECT_TRUE(Soldier0().fired.empty());

  EXPECT_FALSE(run("Nope", nullptr, nullptr)) << "the walk goes on";
}

// ---- a soldier's face and gestures ----

class ManLooksTest : public movecmdtest::ManMoveCommandsTest {};

// Uses a real Man and calls the command functions directly, because the recording soldier replaces
// the gesture operations with notes.
TEST_F(ManLooksTest, SetMimicForcesTheHeadsMimicAndPlayGestureStartsTheGesture) {
  Ref<Man> man = NewMan();
  const GameValue object = CreateGameObject(man);
  ObjSetMimic(nullptr, object, GameValue(RString("Smile")));
  EXPECT_STREQ(man->GetForcedMimic().Data(), "Smile");
  // An empty name takes the forced mimic away again. The stored string may then be a null pointer,
  // so the check below turns it into an empty string before comparing.
  ObjSetMimic(nullptr, object, GameValue(RString("")));
  EXPECT_STREQ(man->GetForcedMimic().Data() ? man->GetForcedMimic().Data() : "", "");

  ObjPlayGesture(nullptr, object, GameValue(RString("Nod")));
  // The gesture must be the primary one at once, and one entry in the played list shows that it
  // was started a single time.
  EXPECT_EQ(man->_gesture._primary._move.move, Gesture("Nod"));
  EXPECT_EQ(man->GetPlayedGestures().Size(), 1);
}

} // namespace weaponcommandstest
