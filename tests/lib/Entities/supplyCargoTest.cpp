// The supply store's weapon and magazine cargo: capacity and overflow into
// weapon holders on the ground, removals and queries, the free spot of a
// new holder, take and put, the deletion of an emptied holder, and the
// cargo the type gives with its saved form.
#include "lib/Entities/supply.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace supplycargotest {

// "Supplier" holds 4 of each kind and "WeaponHolder" 1, so the number of holders equals the number
// of dropped items. "Crate" lists more than it can hold, 6 weapons for 2 places and 2 magazines
// for 1. W takes magazine M, V takes N, and Fixed inherits N from V but cannot be dropped. The put
// and take tests rely on these pairings.
const char *const CargoConfig = R"(
class CfgVehicles {
  class Base { AI_TYPE_KEYS; scope = 1; simulation = "thing"; };
  class Supplier : Base { transportMaxWeapons = 4; transportMaxMagazines = 4; };
  class WeaponHolder : Base { transportMaxWeapons = 1; transportMaxMagazines = 1; forceSupply = 1; };
  class Crate : Base {
    transportMaxWeapons = 2; transportMaxMagazines = 1; showWeaponCargo = 1;
    class TransportWeapons { class _xx_W { weapon = "W"; count = 6; }; };
    class TransportMagazines { class _xx_M { magazine = "M"; count = 2; }; };
  };
};
class CfgMagazines {
  class M { count = 30; type = 256; ammo = ""; };
  class N { count = 10; type = 256; ammo = ""; };
};
class CfgWeapons {
  class W { type = 1; muzzles[] = {"this"}; magazines[] = {"M"}; modes[] = {"this"}; canDrop = 1; };
  class V : W { magazines[] = {"N"}; };
  class Fixed : V { canDrop = 0; };
};
)";

// Every cargo and vehicle call the store makes, as text.
class RecordingNetwork : public NetworkManager {
public:
  // Returns true so that the store goes on as if the holder had been announced.
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    calls.push_back("CreateVehicle " + std::to_string(list) + " '" + Text(name) + "' " + std::to_string(index));
    return true;
  }
  void AddWeaponCargo(EntityAI *, const RString &weapon) override { calls.push_back("AddWeaponCargo " + Text(weapon)); }
  void RemoveWeaponCargo(EntityAI *, const RString &weapon) override {
    calls.push_back("RemoveWeaponCargo " + Text(weapon));
  }
  void AddMagazineCargo(EntityAI *, const Magazine *magazine) override {
    calls.push_back("AddMagazineCargo " + std::to_string(magazine->GetAmmo()));
  }
  void RemoveMagazineCargo(EntityAI *, const RString &type, int32_t ammo) override {
    calls.push_back("RemoveMagazineCargo " + Text(type) + " " + std::to_string(ammo));
  }
  void ReplaceWeapon(EntityAI *, EntityAIFull *, const WeaponType *weapon) override {
    calls.push_back("ReplaceWeapon " + Text(weapon->GetName()));
  }
  void ReplaceMagazine(EntityAI *, EntityAIFull *, Magazine *magazine, bool reload) override {
    calls.push_back("ReplaceMagazine " + std::to_string(magazine->GetAmmo()) + (reload ? " reload" : ""));
  }
  // Counts calls that start with the text, so a test may leave out trailing arguments. A prefix
  // that ends in a number also matches longer numbers: "AddMagazineCargo 3" would count
  // "AddMagazineCargo 30" too.
  int Count(const std::string &prefix) const {
    int n = 0;
    for (const std::string &c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // An RString may hand out a null pointer, from which a std::string must not be built.
  static std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }
  std::vector<std::string> calls;
};

// An armed entity with the store of its type.
class CargoEntity : public EntityAIFull {
public:
  explicit CargoEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
};

// The holders the "thing" creator made, in order.
std::vector<Ref<EntityAI>> &MadeHolders() {
  // Lives as long as the program, so the fixture's destructor has to empty it or one test's
  // holders would be counted in the next.
  static std::vector<Ref<EntityAI>> made;
  return made;
}
// Stands in for the creator of simulation "thing", which the config's vehicles share through Base.
// The cast is unchecked and relies on that. The record keeps its own reference, so a holder that
// the store gives up can still be examined.
Ref<Object> MakeThing(EntityType *type, bool) {
  Ref<EntityAI> entity = new CargoEntity(static_cast<EntityAIType *>(type));
  MadeHolders().push_back(entity);
  return Ref<Object>(entity.GetRef());
}

// An obstacle of a chosen horizontal radius.
class Obstacle : public objlisttest::TestObject {
public:
  Obstacle(LODShapeWithShadow *shape, ObjectId id, float radius) : TestObject(shape, id), radius(radius) {}
  // Replaces the shape's own radius, so a test can choose how much ground is blocked without
  // building another model.
  float GetCollisionRadius() const override { return radius; }
  float radius;
};

bool NoPassablePosition(Vector3P &) { return false; }

// The land grid: the spot pattern's spacing is 200 / 32 / 3 m.
constexpr float Grid = 200;
// 200 / 32 / 3 is about 2.083 m, the step between neighbouring points of the pattern.
constexpr float Spacing = Grid / 32.0f / 3.0f;
// 5 m above the ground, whose surface height is 0 here, so a holder placed at the supplier's
// height would be noticed. With 200 m squares the spot lies in square 5, 5.
const Vector3P Spot(1010, 5, 1010);

// Puts a world, a landscape, a recording network and the "thing" creator in place of the globals.
// This happens in the constructor and is undone in the destructor, so a derived fixture's SetUp
// can already create entities.
class SupplyCargoTest : public typetest::TypeConfigTest {
protected:
  SupplyCargoTest() {
    _previousWorld = GWorld;
    // Set before the landscape is built and taken back only after the landscape is gone.
    GWorld = &world;
    land = std::make_unique<Landscape>(GEngine, &world, true);
    GLandscape = land.get();
    EXPECT_TRUE(land->SetDimensions(16, 16, 16, 16, Grid));
    _previousNetwork = NetworkManager::SetInstance(&network);
    _previousCreator = RegisterEntityCreator(EntityCreatorSlot::Thing, &MakeThing);
  }
  ~SupplyCargoTest() override {
    // Entities go first, while the world, the network and the types they use are still in place.
    // The members themselves are destroyed only after this body, so the globals never point at
    // dead objects.
    entities.clear();
    SetFreePositionFinder(nullptr);
    RegisterEntityCreator(EntityCreatorSlot::Thing, _previousCreator);
    NetworkManager::SetInstance(_previousNetwork);
    // A store that is destroyed with cargo reports it, so the holders are emptied before their
    // last references are dropped.
    for (const Ref<EntityAI> &holder : MadeHolders())
      if (holder->GetSupply()) holder->GetSupply()->ClearCargo();
    MadeHolders().clear();
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    land.reset();
    GLandscape = nullptr;
    GWorld = _previousWorld;
    // Types are cleared last, once the entities and the landscape that may refer to them are
    // released.
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  void SetUp() override { Use(CargoConfig); }

  // The entity is also kept in a list until the destructor, so it outlives the test's own Ref. It
  // is not entered in the world.
  Ref<CargoEntity> Make(const char *typeName, const Vector3P &position = Spot) {
    Ref<EntityType> type = VehicleTypes().New(typeName);
    Ref<CargoEntity> entity = new CargoEntity(static_cast<EntityAIType *>(type.GetRef()));
    entity->SetPosition(position);
    entities.push_back(entity);
    return entity;
  }
  static Ref<WeaponType> Weapon(const char *name) { return WeaponTypes().New(name); }
  static Ref<MagazineType> MagType(const char *name) { return MagazineTypes().New(name); }
  // Makes a magazine with a chosen number of rounds, while the store's add by type and count makes
  // full ones, 30 for M.
  static Ref<Magazine> Mag(const char *name, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagType(name));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  // Keeps the cargo's order, so comparing with a list also checks which of several magazines was
  // taken and that the rest did not move.
  static std::vector<int> Rounds(const Supply &supply) {
    std::vector<int> rounds;
    for (const Ref<Magazine> &magazine : supply.GetMagazineCargo()) rounds.push_back(magazine->GetAmmo());
    return rounds;
  }
  static std::vector<int> Rounds(const WeaponsState &state) {
    std::vector<int> rounds;
    for (const Ref<Magazine> &magazine : state.GetMagazines()) rounds.push_back(magazine->GetAmmo());
    return rounds;
  }
  void Block(const Vector3P &position, float radius) {
    // Finds the land square by truncation, which is right for positive coordinates only: 1010 /
    // 200 is 5.05, so square 5.
    const int x = int(position.X() / Grid), z = int(position.Z() / Grid);
    Ref<Obstacle> obstacle =
        new Obstacle(objlisttest::Cube("data\\rock.p3d", 1).GetRef(), ObjectId::Static(x, z, obstacles++), radius);
    obstacle->SetPosition(position);
    land->AddObjectToSquare(obstacle, x, z);
  }

  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  World world;
  std::unique_ptr<Landscape> land;
  RecordingNetwork network;
  std::vector<Ref<CargoEntity>> entities;
  int obstacles = 0;

private:
  World *_previousWorld = nullptr;
  NetworkManager *_previousNetwork = nullptr;
  EntityCreator _previousCreator = nullptr;
};

// ---- adding ----

TEST_F(SupplyCargoTest, WhatDoesNotFitGoesToTheGroundOneHolderEach) {
  Ref<CargoEntity> supplier = Make("Supplier");
  Supply &supply = *supplier->GetSupply();
  Ref<WeaponType> w = Weapon("W");
  // The result is the index of the last item stored, not a count: two weapons in an empty store
  // take places 0 and 1.
  ASSERT_EQ(supply.AddWeaponCargo(w, 2, true), 1);
  EXPECT_TRUE(network.calls.empty()) << "a forced add is not announced";
  EXPECT_EQ(supply.FreeWeaponSpace(), 2);

  // Of five weapons, two fill places 2 and 3, hence the result 3. The other three go to the
  // ground, and as a holder takes one weapon, three holders are made.
  EXPECT_EQ(supply.AddWeaponCargo(w, 5, false), 3);
  EXPECT_EQ(supply.GetWeaponCargoSize(), 4);
  ASSERT_EQ(MadeHolders().size(), 3u);
  for (const Ref<EntityAI> &holder : MadeHolders()) {
    ASSERT_NE(holder->GetSupply(), nullptr);
    EXPECT_EQ(holder->GetSupply()->GetWeaponCargoSize(), 1);
  }
  EXPECT_EQ(network.Count("CreateVehicle 6 '' -1"), 3);
  EXPECT_EQ(network.Count("AddWeaponCargo W"), 5); // three into the holders, two into the store

  // A full store: the weapon goes to the ground.
  EXPECT_EQ(supply.AddWeaponCargo(w, 1, false), -1);
  EXPECT_EQ(MadeHolders().size(), 4u);
  EXPECT_EQ(supply.FreeWeaponSpace(), 0);

  // Forced, the capacity does not count.
  network.calls.clear();
  // The six join the four already there, so the last index is 9 and the free space becomes 4 - 10
  // = -6. Callers must therefore expect a negative room.
  EXPECT_EQ(supply.AddWeaponCargo(w, 6, true), 9);
  EXPECT_EQ(supply.FreeWeaponSpace(), -6);
  EXPECT_TRUE(network.calls.empty());
}

TEST_F(SupplyCargoTest, ACountOfNoneOrBelowAddsAndDropsNothing) {
  Ref<CargoEntity> supplier = Make("Supplier");
  Supply &supply = *supplier->GetSupply();
  // The lowest value probes the arithmetic: taking the free room of 4 away from -2147483647 would
  // overflow an int, so such a count has to be turned down before it is split between store and
  // ground.
  for (int count : {0, -3, -2147483647}) {
    EXPECT_EQ(supply.AddWeaponCargo(Weapon("W"), count, false), -1) << count;
    EXPECT_EQ(supply.AddMagazineCargo(MagType("M"), count, false), -1) << count;
  }
  EXPECT_EQ(supply.GetWeaponCargoSize(), 0);
  EXPECT_EQ(supply.GetMagazineCargoSize(), 0);
  EXPECT_TRUE(MadeHolders().empty());
  EXPECT_TRUE(network.calls.empty());
}

TEST_F(SupplyCargoTest, ACutsceneAnnouncesNothing) {
  // Scene mode 1 silences the messages but not the work: four of six weapons are stored, the last
  // at index 3, and two holders are still made.
  world.SetSceneMode(1);
  Ref<CargoEntity> supplier = Make("Supplier");
  EXPECT_EQ(supplier->GetSupply()->AddWeaponCargo(Weapon("W"), 6, false), 3);
  EXPECT_EQ(MadeHolders().size(), 2u);
  EXPECT_TRUE(network.calls.empty());
}

TEST_F(SupplyCargoTest, MagazinesBeyondTheRoomGoToTheGroundFirst) {
  Ref<CargoEntity> supplier = Make("Supplier");
  Supply &supply = *supplier->GetSupply();
  // Room for four: two magazines go to two holders and four stay, the last at index 3.
  EXPECT_EQ(supply.AddMagazineCargo(MagType("M"), 6, false), 3);
  EXPECT_EQ(Rounds(supply), (std::vector<int>{30, 30, 30, 30}));
  ASSERT_EQ(MadeHolders().size(), 2u);
  EXPECT_EQ(Rounds(*MadeHolders()[0]->GetSupply()), (std::vector<int>{30}));
  // The holders are announced before any magazine of the store.
  ASSERT_GE(network.calls.size(), 2u);
  EXPECT_EQ(network.calls[0], "CreateVehicle 6 '' -1");
  // Two for the holders and four for the store.
  EXPECT_EQ(network.Count("AddMagazineCargo 30"), 6);

  // The public form takes a magazine only with rounds left.
  Ref<CargoEntity> other = Make("Supplier");
  // An empty magazine is dropped without a report. The check sits in the entity's method, whereas
  // the take tests call the store directly.
  other->AddMagazineCargo(Mag("M", 0).GetRef());
  EXPECT_EQ(other->GetSupply()->GetMagazineCargoSize(), 0);
  other->AddMagazineCargo(Mag("M", 3).GetRef());
  EXPECT_EQ(Rounds(*other->GetSupply()), (std::vector<int>{3}));
}

// ---- removing and queries ----

TEST_F(SupplyCargoTest, RemovalsAndQueries) {
  Ref<CargoEntity> supplier = Make("Supplier");
  Supply &supply = *supplier->GetSupply();
  Ref<WeaponType> w = Weapon("W");
  supply.AddWeaponCargo(w, 2, true);
  int count = 0;
  // The second argument receives how many are in the cargo. It is set to 0 when none is found, so
  // a caller need not reset it.
  EXPECT_TRUE(supply.FindWeapon(w, &count));
  EXPECT_EQ(count, 2);
  // One call removes one weapon, and the third finds nothing left.
  EXPECT_TRUE(supply.RemoveWeaponCargo(w));
  EXPECT_TRUE(supply.RemoveWeaponCargo(w));
  EXPECT_FALSE(supply.RemoveWeaponCargo(w));
  EXPECT_FALSE(supply.FindWeapon(w, &count));
  EXPECT_EQ(count, 0);

  // Two magazines with the same 30 rounds and a smaller one between them show that the earliest
  // wins a tie, both in the search for the fullest and in the removal by rounds.
  Ref<Magazine> first = Mag("M", 30), middle = Mag("M", 10), last = Mag("M", 30);
  first->_creator = 4;
  first->_id = 7;
  for (Magazine *m : {first.GetRef(), middle.GetRef(), last.GetRef()}) supply.AddMagazineCargo(m, true);
  EXPECT_EQ(supply.FindFullestMagazine(MagType("M"), &count), first.GetRef());
  EXPECT_EQ(count, 3);
  // Lookup by name ignores case: "m" finds the magazines of type M.
  EXPECT_EQ(supply.FindFullestMagazine(RString("m"), &count), first.GetRef());
  EXPECT_EQ(supply.FindMagazine(4, 7), first.GetRef());

  // A removal from another machine names the rounds left.
  EXPECT_TRUE(supply.RemoveMagazineCargo(RString("M"), 30));
  EXPECT_EQ(Rounds(supply), (std::vector<int>{10, 30}));
  EXPECT_FALSE(supply.HasMagazine(first));
  EXPECT_FALSE(supply.RemoveMagazineCargo(RString("M"), 20));
  EXPECT_TRUE(lines.Has("Magazine M (20 ammo left) not found"));
  // Asking the bank for a type normally creates it, so the size is compared to show that a wrong
  // name in a message leaves no entry behind.
  const int typesBefore = MagazineTypes().Size();
  EXPECT_FALSE(supply.RemoveMagazineCargo(RString("Nope"), 5));
  EXPECT_TRUE(lines.Has("Wrong magazine type Nope"));
  EXPECT_EQ(MagazineTypes().Size(), typesBefore) << "no type is made for an unknown name";

  // Magazines without rounds are neither returned nor counted, although they remain in the cargo.
  for (const Ref<Magazine> &magazine : supply.GetMagazineCargo()) magazine->SetAmmo(0);
  EXPECT_EQ(supply.FindFullestMagazine(MagType("M"), &count), nullptr);
  EXPECT_EQ(count, 0);
}

// ---- the ground ----

TEST_F(SupplyCargoTest, AHolderStandsAtTheSupplyPointOnTheSurfaceWithARandomHeading) {
  Ref<CargoEntity> supplier = Make("Supplier");
  // Fills the store, so the single weapon added below must go to the ground.
  supplier->GetSupply()->AddWeaponCargo(Weapon("W"), 4, true);
  // A copy of the global generator foretells the next number without using it up. It must be taken
  // directly before the drop, and the heading must be the first number that the drop draws.
  // Another draw in between breaks this test.
  RandomGenerator draw = GRandGen;
  const float heading = 2.0f * 3.14159265f * draw.NextFloat();
  supplier->GetSupply()->AddWeaponCargo(Weapon("W"), 1, false);
  ASSERT_EQ(MadeHolders().size(), 1u);
  const Matrix4P &frame = MadeHolders()[0]->Transform();
  EXPECT_FLOAT_EQ(frame.Position().X(), Spot.X());
  EXPECT_FLOAT_EQ(frame.Position().Y(), 0) << "the surface height, not the supplier's";
  EXPECT_FLOAT_EQ(frame.Position().Z(), Spot.Z());
  EXPECT_NEAR(frame.DirectionUp().Y(), 1, 1e-6);
  Matrix4P turned;
  turned.SetRotationY(heading);
  EXPECT_NEAR(frame.Direction().X(), turned.Direction().X(), 1e-6);
  EXPECT_NEAR(frame.Direction().Z(), turned.Direction().Z(), 1e-6);
  // With a heading near 0 the comparisons above would hold even for a holder that is never turned.
  EXPECT_GT(std::fabs(heading), 0.01f) << "the draw turns the holder";
}

TEST_F(SupplyCargoTest, ABlockedSpotTakesTheFirstFreePointOfThePatternOrFails) {
  Ref<CargoEntity> supplier = Make("Supplier");
  Supply &supply = *supplier->GetSupply();
  supply.AddWeaponCargo(Weapon("W"), 4, true);
  // The obstacle's centre is 1 m from the supply point and its radius 2 m, so the point itself is
  // taken. The pattern's first point lies one spacing back on both axes, about 3.7 m from the
  // obstacle, and is free.
  Block(Spot + Vector3P(1, 0, 0), 2);
  supply.AddWeaponCargo(Weapon("W"), 1, false);
  ASSERT_EQ(MadeHolders().size(), 1u);
  const Vector3P placed = MadeHolders()[0]->Transform().Position();
  EXPECT_FLOAT_EQ(placed.X(), Spot.X() - Spacing);
  EXPECT_FLOAT_EQ(placed.Z(), Spot.Z() - Spacing);

  // Every point blocked: the weapon is lost.
  Block(Spot, 10);
  // The result is -1 as for a successful drop from a full store. What shows the loss is that no
  // second holder appears.
  EXPECT_EQ(supply.AddWeaponCargo(Weapon("W"), 1, false), -1);
  EXPECT_EQ(MadeHolders().size(), 1u);
  EXPECT_EQ(supply.GetWeaponCargoSize(), 4);
}

TEST_F(SupplyCargoTest, WithoutAPassablePositionTheItemIsLost) {
  // The replacement stays set after the test body, so the fixture's destructor resets the finder
  // to null.
  SetFreePositionFinder(&NoPassablePosition);
  Ref<CargoEntity> supplier = Make("Supplier");
  supplier->GetSupply()->AddMagazineCargo(MagType("M"), 5, false);
  EXPECT_TRUE(MadeHolders().empty());
  // The fifth magazine finds no place, but that does not stop the four that fit from being stored.
  EXPECT_EQ(supplier->GetSupply()->GetMagazineCargoSize(), 4);
  EXPECT_EQ(network.Count("CreateVehicle"), 0);
}

TEST_F(SupplyCargoTest, AHolderWithoutRoomIsReleasedAndTheDropFails) {
  std::string config = CargoConfig;
  const std::string holder = "class WeaponHolder : Base { transportMaxWeapons = 1;";
  // The searched text must match the config word for word. If it is not found, replace throws
  // instead of quietly testing the unchanged config.
  config.replace(config.find(holder), holder.size(), "class WeaponHolder : Base { transportMaxWeapons = 0;");
  // Loads the altered config over the one from SetUp, before the first type is made from it.
  Use(config);
  Ref<CargoEntity> supplier = Make("Supplier");
  Supply &supply = *supplier->GetSupply();
  supply.AddWeaponCargo(Weapon("W"), 4, true);
  EXPECT_EQ(supply.AddWeaponCargo(Weapon("W"), 1, false), -1);
  EXPECT_TRUE(lines.Has("WeaponHolder has no space for weapon"));
  ASSERT_EQ(MadeHolders().size(), 1u);
  EXPECT_EQ(MadeHolders()[0]->RefCounter(), 1) << "only the test's record holds it";
  // The holder is announced only once it has taken the item, so one given up for lack of room is
  // never sent.
  EXPECT_EQ(network.Count("CreateVehicle"), 0);
}

// ---- take and put ----

class SupplyTakeTest : public SupplyCargoTest {
protected:
  // The base SetUp has to run first, since it loads the config that both entities are made from.
  // The man shares the supplier's type: he only needs a weapons state, and he stands 1 m away.
  void SetUp() override {
    SupplyCargoTest::SetUp();
    supplier = Make("Supplier");
    man = Make("Supplier", Spot + Vector3P(1, 0, 0));
  }
  Supply &Store() { return *supplier->GetSupply(); }
  Ref<CargoEntity> supplier, man;
};

// A taken weapon brings along magazines it can use, as many as the slots allow. For a local man
// the store changes his weapons directly. For a remote one it sends replace messages and leaves
// his state alone, but its own cargo shrinks in both cases.
TEST_F(SupplyTakeTest, TakingAWeaponBringsTheMagazinesTheSlotsHold) {
  struct Case {
    int slots;
    bool local;
    std::vector<int> taken;
    std::vector<int> left;
  } cases[] = {
      {0x200, true, {30, 20}, {10, 5}},
      {0x300, true, {30, 20, 10}, {5}}, // every magazine of the type, none skipped
      {0x0F0, true, {}, {30, 20, 10, 5}},
      {0x200, false, {}, {10, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.slots << " local " << c.local);
    // The rows share one store and one man, so both are emptied first.
    Store().ClearCargo();
    man->GetWeaponsState().Clear();
    man->SetLocal(c.local);
    network.calls.clear();
    Store().AddWeaponCargo(Weapon("W"), 1, true);
    for (int rounds : {30, 20, 10}) Store().AddMagazineCargo(Mag("M", rounds), true);
    // W does not take N, so these 5 rounds must be left in the store in each row.
    Store().AddMagazineCargo(Mag("N", 5), true);
    // The cargo was filled by force, which announces nothing, so the calls counted below all come
    // from here.
    Store().TakeWeapon(man, Weapon("W"), c.slots);
    EXPECT_EQ(Store().GetWeaponCargoSize(), 0);
    EXPECT_EQ(Rounds(Store()).size(), c.left.size());
    EXPECT_EQ(Rounds(Store()), c.left);
    EXPECT_EQ(network.Count("RemoveWeaponCargo W"), 1);
    if (c.local) {
      ASSERT_EQ(man->GetWeaponsState().GetWeapons().Size(), 1);
      EXPECT_EQ(Rounds(man->GetWeaponsState()), c.taken);
      for (int rounds : c.taken) EXPECT_EQ(network.Count("RemoveMagazineCargo M " + std::to_string(rounds)), 1);
    } else {
      EXPECT_EQ(man->GetWeaponsState().GetWeapons().Size(), 0);
      EXPECT_EQ(network.Count("ReplaceWeapon W"), 1);
      // The reload mark goes with magazines that come along with a weapon. A magazine taken by
      // itself is sent without it.
      EXPECT_EQ(network.Count("ReplaceMagazine 30 reload"), 1);
      EXPECT_EQ(network.Count("ReplaceMagazine 20 reload"), 1);
    }
  }
  // A weapon the cargo lacks: nothing.
  network.calls.clear();
  // The wide slot mask makes sure that the missing weapon is the reason for the silence, not a
  // lack of room.
  Store().TakeWeapon(man, Weapon("V"), 0xFFF);
  EXPECT_TRUE(network.calls.empty());
}

TEST_F(SupplyTakeTest, TakingAMagazineGivesTheFullest) {
  // The fullest is in the middle, so the result cannot come from simply taking the first or the
  // last.
  for (int rounds : {10, 30, 20}) Store().AddMagazineCargo(Mag("M", rounds), true);
  Store().TakeMagazine(man, MagType("M"));
  EXPECT_EQ(Rounds(man->GetWeaponsState()), (std::vector<int>{30}));
  EXPECT_EQ(Rounds(Store()), (std::vector<int>{10, 20}));
  EXPECT_EQ(network.calls, (std::vector<std::string>{"RemoveMagazineCargo M 30"}));
  man->SetLocal(false);
  network.calls.clear();
  Store().TakeMagazine(man, MagType("M"));
  // The order counts: the magazine is handed to the man's machine before its removal from the
  // cargo is announced.
  EXPECT_EQ(network.calls, (std::vector<std::string>{"ReplaceMagazine 20", "RemoveMagazineCargo M 20"}));
}

// Three weapons, of which V and Fixed both take N. Giving up W leaves no user for M, so its
// magazines leave with it, while the N magazine stays because V and Fixed still take it.
TEST_F(SupplyTakeTest, PuttingAWeaponBringsTheMagazinesNoKeptWeaponTakes) {
  WeaponsState &state = man->GetWeaponsState();
  state.AddWeapon(man, Weapon("W"));
  state.AddWeapon(man, Weapon("V"));
  state.AddWeapon(man, Weapon("Fixed"));
  // One full, one empty and one of the other type: the three outcomes are stored, dropped and
  // kept.
  for (Ref<Magazine> magazine : {Mag("M", 30), Mag("M", 0), Mag("N", 5)}) state.AddMagazine(man, magazine);
  Store().PutWeapon(man, RString("Fixed"));
  EXPECT_EQ(Store().GetWeaponCargoSize(), 0) << "\"canDrop\" 0 keeps it";
  EXPECT_EQ(state.GetWeapons().Size(), 3);

  Store().PutWeapon(man, RString("W"));
  ASSERT_EQ(Store().GetWeaponCargoSize(), 1);
  EXPECT_EQ(Store().GetWeaponCargo(0), Weapon("W").GetRef());
  EXPECT_EQ(state.GetWeapons().Size(), 2);
  // The empty magazine the weapons kept cannot take is dropped, not stored.
  EXPECT_EQ(Rounds(Store()), (std::vector<int>{30}));
  EXPECT_EQ(Rounds(state), (std::vector<int>{5}));
}

TEST_F(SupplyTakeTest, PuttingAMagazineGivesTheEmptiestUnloadedOne) {
  WeaponsState &state = man->GetWeaponsState();
  state.AddWeapon(man, Weapon("W"));
  Ref<Magazine> loaded = Mag("M", 2);
  for (Ref<Magazine> magazine : {Mag("M", 10), Mag("M", 5), loaded}) state.AddMagazine(man, magazine);
  // Loaded into the muzzle, the magazine with 2 rounds is out of the choice although it is the
  // emptiest. Of 10 and 5 the store then gets 5.
  state.AttachMagazine(state.GetSlot(0)._muzzle, loaded);
  Store().PutMagazine(man, RString("M"));
  EXPECT_EQ(Rounds(Store()), (std::vector<int>{5}));
  EXPECT_EQ(Rounds(state), (std::vector<int>{10, 2}));

  // An empty one chosen is destroyed.
  state.AddMagazine(man, Mag("M", 0));
  Store().PutMagazine(man, RString("M"));
  EXPECT_EQ(Rounds(Store()), (std::vector<int>{5}));
  EXPECT_EQ(Rounds(state), (std::vector<int>{10, 2}));
}

// ---- deletion ----

TEST_F(SupplyCargoTest, AnEmptiedForceSupplyHolderIsDeletedOnceNothingHoldsIt) {
  Ref<CargoEntity> holder = Make("WeaponHolder");
  Supply &supply = *holder->GetSupply();
  supply.AddWeaponCargo(Weapon("W"), 1, true);
  // Removing the last item is what triggers the deletion. An empty holder that was never filled is
  // not covered here.
  supply.RemoveWeaponCargo(Weapon("W"));
  EXPECT_TRUE(holder->IsDeleted());

  Ref<CargoEntity> held = Make("WeaponHolder");
  held->GetSupply()->AddMagazineCargo(MagType("M"), 1, true);
  // A hold postpones the deletion: emptying the cargo does nothing yet, and ReleaseHold makes the
  // check again.
  held->GetSupply()->AddHold();
  held->GetSupply()->EmptyMagazineCargo();
  EXPECT_FALSE(held->IsDeleted());
  held->GetSupply()->ReleaseHold();
  EXPECT_TRUE(held->IsDeleted());

  Ref<CargoEntity> remote = Make("WeaponHolder");
  // Only the machine that owns the holder deletes it. Elsewhere the emptied holder stays.
  remote->SetLocal(false);
  remote->GetSupply()->AddWeaponCargo(Weapon("W"), 1, true);
  remote->GetSupply()->RemoveWeaponCargo(Weapon("W"));
  EXPECT_FALSE(remote->IsDeleted());

  // A plain supplier stays however empty.
  Ref<CargoEntity> supplier = Make("Supplier");
  supplier->GetSupply()->AddWeaponCargo(Weapon("W"), 1, true);
  supplier->GetSupply()->RemoveWeaponCargo(Weapon("W"));
  EXPECT_FALSE(supplier->IsDeleted());
}

// ---- construction and save ----

TEST_F(SupplyCargoTest, TheTypesCargoIsForcedAndAShownCargoCountsItsModelUses) {
  Ref<WeaponType> w = Weapon("W");
  Ref<MagazineType> m = MagType("M");
  Ref<CargoEntity> crate = Make("Crate");
  Supply &supply = *crate->GetSupply();
  // The type's own cargo is added by force: 6 weapons with room for 2, and neither messages nor
  // holders for the excess.
  EXPECT_EQ(supply.GetWeaponCargoSize(), 6);
  EXPECT_EQ(Rounds(supply), (std::vector<int>{30, 30}));
  EXPECT_TRUE(network.calls.empty());
  EXPECT_TRUE(MadeHolders().empty());
  // "showWeaponCargo" makes each stored item count as one use of its type's model, so the counters
  // follow the cargo sizes 6 and 2.
  EXPECT_EQ(w->GetShapeUsers(), 6);
  EXPECT_EQ(m->GetModelUsers(), 2);

  const std::string text = testsupport::ArchiveSaveText(supply);
  Ref<CargoEntity> loaded = Make("Crate");
  loaded->GetSupply()->ClearCargo();
  // One weapon is left in the store to show that loading replaces the cargo and gives its model
  // use back. Otherwise there would be 7 weapons here and 13 uses in all, not 6 and 12.
  loaded->GetSupply()->AddWeaponCargo(w, 1, true);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded->GetSupply()), LSOK) << text;
  EXPECT_EQ(loaded->GetSupply()->GetWeaponCargoSize(), 6);
  EXPECT_EQ(Rounds(*loaded->GetSupply()), (std::vector<int>{30, 30}));
  EXPECT_EQ(w->GetShapeUsers(), 12);
  EXPECT_EQ(m->GetModelUsers(), 4);
  // After both stores are cleared the counters must be exactly 0. A remainder would mean that
  // adding, loading and clearing do not count alike.
  supply.ClearCargo();
  loaded->GetSupply()->ClearCargo();
  EXPECT_EQ(w->GetShapeUsers(), 0);
  EXPECT_EQ(m->GetModelUsers(), 0);
}

} // namespace supplycargotest

namespace supplycargotest {

// Clearing is expected of the owner before a store is destroyed. If it is left out, the destructor
// reports both lists and still gives back the model uses, so the counters do not drift.
TEST_F(SupplyCargoTest, AStoreLetGoWithCargoIsReportedAndReleasesTheModelUses) {
  Ref<WeaponType> w = Weapon("W");
  Ref<MagazineType> m = MagType("M");
  Ref<CargoEntity> crate = Make("Crate");
  // Empties the crate's own store, so that the 6 and 2 uses below belong to the second store
  // alone.
  crate->GetSupply()->ClearCargo();
  // A second store for the same entity, held by the test, so that the moment of its destruction
  // can be chosen. It gets the type's cargo just as the first did.
  auto store = std::make_unique<Supply>(crate.GetRef());
  EXPECT_EQ(w->GetShapeUsers(), 6);
  EXPECT_EQ(m->GetModelUsers(), 2);
  store.reset();
  EXPECT_TRUE(lines.Has("_weaponCargo.Size() == 0"));
  EXPECT_TRUE(lines.Has("_magazineCargo.Size() == 0"));
  EXPECT_EQ(w->GetShapeUsers(), 0);
  EXPECT_EQ(m->GetModelUsers(), 0);
}

} // namespace supplycargotest
