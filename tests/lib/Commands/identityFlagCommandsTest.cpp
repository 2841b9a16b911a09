// The identity, flag, building, nearest-object and free-space commands on a
// world of 32 x 32 squares of 32 m at height 10 with a sea bay (x below 96)
// and a slope the tests set: identities from the mission before the global
// configuration, flags routed to local and remote poles, the nearest
// object within 50 m with its type filter and its scanning order, and the
// free-ground tests of isFlatEmpty, non-finite operands included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/identityFlagCommands.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Paths/operMapSearchFixtures.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace identityflagtest {

using objlisttest::TestObject;

constexpr float IfNaN = std::numeric_limits<float>::quiet_NaN();

GameValue IfValue(Object *object) { return GameValueExt(object); }

GameValue IfArray(std::initializer_list<GameValue> items) {
  GameArrayType array;
  for (const GameValue &item : items) array.Add(item);
  return GameValue(array);
}

// The position has no third element, so a command that needs a height has to supply one itself.
GameValue IfPos(float x, float z) { return IfArray({GameValue(x), GameValue(z)}); }

// An empty array becomes an empty vector, which the tests below read as "nothing found".
std::vector<float> IfNumbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

// An entity type with a name and an optional parent, for the kind tests.
class IfNamedType : public gamevaluetest::ScriptAIType {
public:
  // Name and parent are written straight into the fields, so a chain such as SoldierKind, Man,
  // Land exists without parsing a configuration. Kind tests then walk the parents.
  IfNamedType(const char *name, EntityType *parent = nullptr) {
    _name = RString(name);
    _parentType = parent;
  }
};

// A person that records the looks it is given.
class IfPerson : public Person {
public:
  using Person::Person;
  // Records the name exactly as the command passes it, an empty one included. The player argument
  // is dropped because no test looks at it.
  void SetFace(const RString &face, const RString &player) override {
    faces.push_back(face.Data() ? face.Data() : "");
  }
  void SetGlasses(const RString &glasses) override { this->glasses = glasses.Data() ? glasses.Data() : ""; }
  EntityAI *GetFlagCarrier() const override { return carrier; }
  std::vector<std::string> faces;
  std::string glasses;
  EntityAI *carrier = nullptr;
};

// A pole that records what the commands ask of it.
class IfPole : public EntityAI {
public:
  using EntityAI::EntityAI;
  // The owner is a plain field, so a test can also set it directly and prepare a state without
  // going through the counted setter.
  Person *GetFlagOwner() const override { return owner; }
  // The counter sits beside the owner because a repeated call with the same person would leave the
  // owner unchanged and go unnoticed.
  void SetFlagOwner(Person *person) override {
    owner = person;
    ++owned;
  }
  void SetFlagSide(int value) override { side = value; }
  void SetFlagTexture(const RString &name) override { texture = name.Data() ? name.Data() : ""; }
  Person *owner = nullptr;
  int owned = 0;
  // -1 is a value no test sets through a command, so a side that was not set cannot pass for a
  // real one.
  int side = -1;
  std::string texture;
};

class IfNetwork : public gamevaluetest::ScriptNetwork {
public:
  void SetFlagOwner(Person *owner, EntityAI *carrier) override { flagOwners.push_back({owner, carrier}); }
  std::vector<std::pair<Person *, EntityAI *>> flagOwners;
};

// One raised vertex beside (730, 730) and one beside (730, 830).
float IfHeight(int x, int z) {
  // Both raised points lie 1 m from the place that is tested, so a rise of 0.5 m is a slope of 0.5
  // and a rise of 0.6 m a slope of 0.6. They stand on either side of the limit used in the slope
  // test.
  if (x < 96) return -5.0f; // the bay
  if (x == 731 && z == 731) return 10.5f;
  if (x == 731 && z == 831) return 10.6f;
  return 10.0f;
}

class IdentityFlagCommands : public ::testing::Test {
protected:
  // The recording manager replaces the current one for the life of the fixture. The soldier and
  // the pole are made here and not in the member list so that their types already exist.
  IdentityFlagCommands() {
    previousNetwork = NetworkManager::SetInstance(&network);
    RegisterGameStateExtTypes(state);
    soldier = new IfPerson(nullptr, manType, CreateObjectId{2, ObjectId::Vehicle(2)});
    pole = new IfPole(nullptr, aiType, CreateObjectId{3, ObjectId::Vehicle(3)});
  }
  // The manager is restored before the network member is destroyed. Both configurations are
  // global, so identities parsed by one test would otherwise be found by the next.
  ~IdentityFlagCommands() override {
    NetworkManager::SetInstance(previousNetwork);
    MissionConfig().Clear();
    Pars().Clear();
  }
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  // An object at the position in the square that holds it.
  template <class Type = TestObject> Ref<Object> Place(Ref<Type> object, const Vector3P &at) {
    // The position is set before the object enters the landscape, and the square comes from the
    // same position: x 500 gives floor(500 / 32) = 15. A negative result from the landscape fails
    // the test. The order of the references kept in "placed" matters, because tests pick objects
    // from it by index.
    object->SetPosition(at);
    const int x = int(std::floor(at.X() / 32)), z = int(std::floor(at.Z() / 32));
    EXPECT_GE(world.land->AddObjectToSquare(object, x, z), 0);
    placed.push_back(object.GetRef());
    return Ref<Object>(object.GetRef());
  }
  Ref<Object> Plain(const Vector3P &at, uint8_t kind = Object::Primary) {
    const int x = int(std::floor(at.X() / 32)), z = int(std::floor(at.Z() / 32));
    return Place(Ref<TestObject>(new TestObject(nullptr, ObjectId::Static(x, z, next++), kind)), at);
  }
  Ref<Object> Typed(EntityAIType *type, const Vector3P &at) {
    // Braced initialisers are evaluated from left to right, so the first number uses the counter
    // before it is raised: with next at 1 the identifiers are 11 and 1, and next becomes 2.
    return Place(Ref<EntityAI>(new EntityAI(nullptr, type, CreateObjectId{10 + next, ObjectId::Vehicle(next++)})), at);
  }

  // Declared first and so destroyed last, after the placed objects, the soldier, the pole and
  // their types.
  opersearchtest::OperSearchScope world{[](int x, int z) { return IfHeight(x, z); }, 32};
  gamevaluetest::ArgumentMessages messages;
  IfNetwork network;
  NetworkManager *previousNetwork = nullptr;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> aiType = new gamevaluetest::ScriptAIType;
  Ref<IfNamedType> landType = new IfNamedType("Land");
  Ref<IfNamedType> manType = new IfNamedType("SoldierKind", new IfNamedType("Man", landType));
  Ref<IfNamedType> houseType = new IfNamedType("House", new IfNamedType("Building"));
  Ref<IfPerson> soldier;
  Ref<IfPole> pole;
  std::vector<Ref<Object>> placed;
  // One counter for static and vehicle objects alike, so each object made by the helpers in a test
  // gets its own number.
  int next = 1;
};

// ---- identity and face ----

TEST_F(IdentityFlagCommands, TheMissionsIdentityWinsAndReachesLooksAndVoice) {
  // The class has the same name in both configurations and different values in each key that is
  // checked, so one value taken from the wrong source would show.
  const char *global = "class CfgIdentities { class John { name = \"John Doe\"; face = \"Face12\"; glasses = "
                       "\"None\"; speaker = \"Male01\"; pitch = 1.05; }; };";
  const char *mission = "class CfgIdentities { class John { name = \"Mission John\"; face = \"Face3\"; glasses = "
                        "\"Round\"; speaker = \"Male02\"; pitch = 0.9; }; };";
  ASSERT_EQ(Pars().ParseText(global, std::strlen(global), "config.cpp"), LSOK);
  ASSERT_EQ(MissionConfig().ParseText(mission, std::strlen(mission), "description.ext"), LSOK);
  Ref<AIBrain> brain = new AIBrain();
  soldier->SetBrain(brain);

  // The name is given in lower case while the class is "John", so the lookup has to ignore case.
  // One call has to reach four places: the unit's info, the face, the glasses and the voice kept
  // in the brain.
  ObjSetIdentity(&state, IfValue(soldier), GameValue("john"));
  const AIUnitInfo &info = soldier->GetInfo();
  EXPECT_STREQ(info.name.Data(), "Mission John");
  EXPECT_EQ(soldier->faces, std::vector<std::string>{"Face3"});
  EXPECT_EQ(soldier->glasses, "Round");
  EXPECT_STREQ(brain->GetSpeakerName().Data(), "Male02");
  EXPECT_FLOAT_EQ(brain->GetSpeakerPitch(), 0.9f);

  // Only the global configuration knows the identity: it is taken there.
  MissionConfig().Clear();
  ParamEntryPtr john = FindIdentity(RString("John"));
  ASSERT_TRUE(john);
  EXPECT_STREQ(john->FindEntry("name")->GetValue().Data(), "John Doe");

  // An unknown identity and a vehicle change nothing.
  ObjSetIdentity(&state, IfValue(soldier), GameValue("Nobody"));
  // The count is still 1 from the first call, so the unknown name did not even set an empty face.
  EXPECT_EQ(soldier->faces.size(), 1u);
  ObjSetIdentity(&state, IfValue(pole), GameValue("John"));
  EXPECT_FALSE(FindIdentity(RString("")));
  soldier->SetBrain(nullptr);
}

TEST_F(IdentityFlagCommands, FaceNamesPassAndTheFaceAnimationIsRounded) {
  ObjSetFace(&state, IfValue(soldier), GameValue(""));
  ObjSetFace(&state, IfValue(soldier), GameValue("Face7"));
  EXPECT_EQ(soldier->faces, (std::vector<std::string>{"", "Face7"})) << "the man replaces an empty name by his default";
  // 2.6 becomes 3, where cutting off the fraction would give 2. The 3 also serves as the old value
  // that has to survive the NaN below.
  ObjSetFaceAnimation(&state, IfValue(soldier), GameValue(2.6f));
  EXPECT_EQ(soldier->GetFaceAnimation(), 3);
  ObjSetFaceAnimation(&state, IfValue(soldier), GameValue(IfNaN));
  EXPECT_EQ(soldier->GetFaceAnimation(), 3) << "a number that is none changes nothing";
}

// ---- flags ----

TEST_F(IdentityFlagCommands, FlagsGoToLocalPolesAtOnceAndToRemoteOnesThroughTheNetwork) {
  ObjSetFlagOwner(&state, IfValue(pole), IfValue(soldier));
  EXPECT_EQ(pole->owner, soldier.GetRef());
  EXPECT_EQ(GetValueObject(ObjGetFlagOwner(&state, IfValue(pole))), soldier.GetRef());
  soldier->carrier = pole;
  EXPECT_EQ(GetValueObject(ObjGetFlag(&state, IfValue(soldier))), pole.GetRef());
  EXPECT_EQ(GetValueObject(ObjGetFlag(&state, IfValue(pole))), nullptr) << "a pole carries no flag";

  // Null and a non-person give the flag back to the pole.
  ObjSetFlagOwner(&state, IfValue(pole), IfValue(nullptr));
  EXPECT_EQ(pole->owner, nullptr);
  // Set on the field, not through the command, so that the next call has an owner to take away and
  // the call counter is not raised.
  pole->owner = soldier;
  ObjSetFlagOwner(&state, IfValue(pole), IfValue(pole));
  EXPECT_EQ(pole->owner, nullptr);

  // From here on the command may not touch the pole. The three local calls, with the soldier, null
  // and the pole itself, brought the counter to 3, and the fourth has to leave it there and show
  // up in the network record with owner and pole in that order.
  pole->SetLocal(false);
  ObjSetFlagOwner(&state, IfValue(pole), IfValue(soldier));
  EXPECT_EQ(pole->owned, 3) << "the remote pole is not changed here";
  ASSERT_EQ(network.flagOwners.size(), 1u);
  EXPECT_EQ(network.flagOwners[0].first, soldier.GetRef());
  EXPECT_EQ(network.flagOwners[0].second, pole.GetRef());
}

TEST_F(IdentityFlagCommands, FlagSidesAndTextures) {
  // A value of the side type passes its number through, here 1. The scalar 2 is not read as side
  // 2: a value of another type counts as side 4.
  ObjSetFlagSide(&state, IfValue(pole), CreateGameSide(1));
  EXPECT_EQ(pole->side, 1);
  ObjSetFlagSide(&state, IfValue(pole), GameValue(2.0f));
  EXPECT_EQ(pole->side, 4) << "no side is the unknown side";
  ObjSetFlagTexture(&state, IfValue(pole), GameValue("flag_a"));
  EXPECT_EQ(pole->texture, "flag_a");
  Ref<TestObject> plain = new TestObject(nullptr, ObjectId::Vehicle(90));
  // Neither call may fail, although the first object is no entity and the second is one without a
  // flag of its own. The pole's texture shows that nothing leaked to it.
  ObjSetFlagTexture(&state, IfValue(plain), GameValue("flag_b")); // no entity: nothing
  ObjSetFlagTexture(&state, IfValue(soldier), GameValue("flag_b")); // other entities ignore it
  EXPECT_EQ(pole->texture, "flag_a");
}

TEST_F(IdentityFlagCommands, BuildingPointsOfObjectsWithoutPathsAreZero) {
  // Neither a null object nor an entity without building paths gives nil or an empty array. The
  // answer is three zeros, so a script can use it as a position without checking.
  for (const GameValue &object : {IfValue(nullptr), IfValue(pole)}) {
    EXPECT_EQ(IfNumbers(ObjGetBuildingPos(&state, object, GameValue(1.0f))), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(IfNumbers(ObjGetBuildingExit(&state, object, GameValue(-1.0f))), (std::vector<float>{0, 0, 0}));
  }
}

// A building type with path points, its building positions and its exits.
class IfPathsType : public operfieldtest::ListsPathsType {
public:
  // The two lists hold indices into the path points, not coordinates. The exits go to the base
  // class, and the building positions are added here.
  IfPathsType(const std::vector<Vector3P> &points, const std::vector<int> &positions, const std::vector<int> &exits)
      : ListsPathsType(points, exits) {
    for (int position : positions) _positions.Add(position);
  }
};

TEST_F(IdentityFlagCommands, BuildingPositionsAndExitsMapToPathPointsAboveTheSurface) {
  // Index 1 of the positions names point 1 at (110, 13, 100). The script order is x, z, height,
  // and the height is taken above the ground at 10, which gives {110, 100, 3}. Exit 0 names point
  // 3 and gives {130, 100, 2}. The positions run backwards through the points, so using the index
  // directly as a point number would fail.
  Ref<IfPathsType> type = new IfPathsType(
      {Vector3P(100, 10, 100), Vector3P(110, 13, 100), Vector3P(120, 10, 100), Vector3P(130, 12, 100)}, {2, 1, 0},
      {3, 0});
  Ref<operfieldtest::ListsHouse> house = new operfieldtest::ListsHouse(nullptr, 70, type);
  const struct {
    bool exit;
    float index;
    std::vector<float> expected;
  } cases[] = {
      {false, 1, {110, 100, 3}}, {false, 0.4f, {120, 100, 0}}, {false, 3, {0, 0, 0}}, {false, -1, {0, 0, 0}},
      {false, IfNaN, {0, 0, 0}}, {true, 0, {130, 100, 2}},    {true, 1, {100, 100, 0}}, {true, 2, {0, 0, 0}},
  };
  // An index of 0.4 counts as 0. Negative, too large and NaN indices give three zeros.
  for (const auto &c : cases) {
    const GameValue result = c.exit ? ObjGetBuildingExit(&state, IfValue(house), GameValue(c.index))
                                    : ObjGetBuildingPos(&state, IfValue(house), GameValue(c.index));
    EXPECT_EQ(IfNumbers(result), c.expected) << (c.exit ? "exit " : "position ") << c.index;
  }
}

TEST_F(IdentityFlagCommands, TheNearestBuildingHasAPathsLevel) {
  Ref<IfPathsType> type = new IfPathsType({Vector3P(0, 0, 0)}, {0}, {});
  LODShapeWithShadow *withPaths = type->GetShape();
  ASSERT_NE(withPaths, nullptr);
  Ref<operfieldtest::ListsHouse> far = new operfieldtest::ListsHouse(withPaths, 71, type);
  Ref<operfieldtest::ListsHouse> near = new operfieldtest::ListsHouse(withPaths, 72, type);
  Ref<operfieldtest::ListsHouse> bare = new operfieldtest::ListsHouse(withPaths, 73, nullptr);
  Ref<TestObject> plain = new TestObject(nullptr, ObjectId::Vehicle(74)); // no model
  far->SetPosition(Vector3P(40, 10, 0));
  near->SetPosition(Vector3P(20, 10, 0));
  bare->SetPosition(Vector3P(5, 10, 0)); // no paths interface
  plain->SetPosition(Vector3P(1, 10, 0));
  SoftLink<Object> result;
  // The functor is called once per object and writes the best candidate so far into this link. Its
  // limit is a squared distance, so it starts very large.
  NearestBuildingFunc nearest(Vector3P(0, 10, 0), 1e10f, result);
  // The two nearest objects do not qualify: one lacks the paths interface and the other has no
  // model. The one at 40 m is offered first and has to be displaced by the one at 20 m, whose
  // squared distance is 400.
  for (Object *object : std::initializer_list<Object *>{far, bare, plain, near}) nearest(object);
  EXPECT_EQ(result.GetLink(), near.GetRef());
  EXPECT_FLOAT_EQ(nearest.best2, 400.0f);
}

TEST_F(IdentityFlagCommands, NearestBuildingWalksTheSlowListsThenTheLinkedMapObjects) {
  // The command walks the lists of the global world, so a world of its own, with empty lists,
  // takes that place for this test. It has to be swapped back at the end because it is a local
  // variable.
  World buildingWorld;
  World *previousWorld = GWorld;
  GWorld = &buildingWorld;
  Ref<IfPathsType> type = new IfPathsType({Vector3P(0, 0, 0)}, {0}, {});
  // With paths set to false the house keeps the shape with the paths level but gets no type, so it
  // looks like a building and has no interface to its paths.
  auto house = [&](int id, const Vector3P &at, bool paths = true) {
    Ref<operfieldtest::ListsHouse> h = new operfieldtest::ListsHouse(type->GetShape(), id, paths ? type.GetRef() : nullptr);
    h->SetPosition(at);
    return h;
  };
  const Vector3P from(500, 10, 500);
  Ref<TestObject> origin = new TestObject(nullptr, ObjectId::Vehicle(90));
  origin->SetPosition(from);
  auto nearest = [&](Object *object) { return GetValueObject(ObjGetNearestBuilding(&state, IfValue(object))); };
  EXPECT_EQ(nearest(origin), nullptr) << "no building";
  EXPECT_EQ(nearest(nullptr), nullptr);

  Ref<operfieldtest::ListsHouse> b1 = house(91, from + Vector3P(30, 0, 0));
  Ref<Church> b2 = new Church(type->GetShape(), type, CreateObjectId{92, ObjectId::Vehicle(92)});
  b2->SetPosition(from + Vector3P(0, 0, 20));
  Ref<operfieldtest::ListsHouse> bare = house(93, from + Vector3P(5, 0, 0), false); // paths level, no interface
  // The distances are 30 m for b1, 20 m for b2 and 5 m for the bare house. The bare one would win
  // if the paths level alone were enough. b2 stands in the slow list and among the map objects,
  // and being met twice has to be harmless.
  buildingWorld.SlowVehicles().Add(b1);
  buildingWorld.SlowVehicles().Add(b2);
  buildingWorld.SlowVehicles().Add(bare);
  AutoArray<SoftLink<Object>> &mapObjects = world.land->LinkedMapObjects();
  mapObjects.Add(SoftLink<Object>(b2.GetRef()));
  EXPECT_EQ(nearest(origin), b2.GetRef());
  EXPECT_EQ(nearest(b1), b1.GetRef()) << "a building nearest to itself";

  // The height counts: 15 m above is nearer than 20 m aside.
  Ref<operfieldtest::ListsHouse> above = house(94, from + Vector3P(0, 15, 0));
  mapObjects.Add(SoftLink<Object>(above.GetRef()));
  EXPECT_EQ(nearest(origin), above.GetRef());

  // Of equally near buildings the first walked wins: slow, very slow, map.
  Ref<operfieldtest::ListsHouse> veryslow = house(95, from + Vector3P(-10, 0, 0));
  Ref<operfieldtest::ListsHouse> mapped = house(96, from + Vector3P(0, 0, -10));
  mapObjects.Add(SoftLink<Object>(mapped.GetRef()));
  buildingWorld.VerySlowVehicles().Add(veryslow);
  EXPECT_EQ(nearest(origin), veryslow.GetRef());
  Ref<operfieldtest::ListsHouse> slow = house(97, from + Vector3P(0, 0, 10));
  buildingWorld.SlowVehicles().Add(slow);
  EXPECT_EQ(nearest(origin), slow.GetRef());

  // A map object that is gone is skipped.
  Ref<operfieldtest::ListsHouse> gone = house(98, from + Vector3P(1, 0, 0));
  // At 1 m this house would beat all the others, so the unchanged answer proves that the dead link
  // was skipped. It is put at the front so that the walk has to get past it to the live objects.
  mapObjects.Insert(0, SoftLink<Object>(gone.GetRef()));
  gone = nullptr;
  EXPECT_EQ(mapObjects[0].GetLink(), nullptr);
  EXPECT_EQ(nearest(origin), slow.GetRef());

  // The lists are emptied while the houses and the local world still exist, and the global world
  // is put back afterwards.
  mapObjects.Clear();
  buildingWorld.SlowVehicles().Clear();
  buildingWorld.VerySlowVehicles().Clear();
  GWorld = previousWorld;
}

// ---- the nearest object ----

TEST_F(IdentityFlagCommands, TheIdFormFindsTheMapObjectOfThatId) {
  Ref<Object> plain = Plain(Vector3P(300, 10, 300));
  plain->SetId(12345);
  // The position is about 849 m from the object, far beyond the 50 m of the search by distance, so
  // the position does not limit the search by id. Both ids are small enough for a float to hold
  // exactly.
  EXPECT_EQ(GetValueObject(GetNearestObjectId(&state, IfPos(900, 900), GameValue(12345.0f))), plain.GetRef());
  EXPECT_EQ(GetValueObject(GetNearestObjectId(&state, IfPos(900, 900), GameValue(54321.0f))), nullptr);
}

TEST_F(IdentityFlagCommands, TheNearestObjectLiesWithin50MetresIn3D) {
  const Vector3P at(500, 10, 500);
  Plain(Vector3P(550, 10, 500));                 // exactly 50 m: never found
  Ref<Object> high = Plain(Vector3P(500, 40, 500)); // 30 m above
  Ref<Object> side = Plain(Vector3P(535, 10, 500)); // 35 m aside
  EXPECT_EQ(NearestObject(at, RString()).GetLink(), high.GetRef());
  // The position has no height here. Measured from height 0 the high object would be 40 m away and
  // the one aside about 36.4 m, so this result needs the ground height of 10 as the start.
  EXPECT_EQ(GetValueObject(GetNearestObject(&state, IfPos(500, 500))), high.GetRef());
  // Now 40 m above, which is farther than the 35 m aside although its horizontal distance is still
  // 0.
  high->SetPosition(Vector3P(500, 50, 500));
  EXPECT_EQ(NearestObject(at, RString()).GetLink(), side.GetRef()) << "distance in three dimensions";
  EXPECT_EQ(NearestObject(Vector3P(100, 10, 100), RString()).GetLink(), nullptr);
}

TEST_F(IdentityFlagCommands, ATypeNameKeepsObjectsOfThatKindAndThePairFormLeavesNoError) {
  Ref<Object> plain = Plain(Vector3P(501, 10, 500));
  Ref<Object> man = Typed(manType, Vector3P(510, 10, 500));
  Typed(houseType, Vector3P(505, 10, 500));
  // The plain object at 1 m and the house at 5 m are nearer than the man at 10 m, so only the
  // filter can choose him. The lower-case name matches the type "Man", the direct parent of his
  // own type.
  EXPECT_EQ(NearestObject(Vector3P(500, 10, 500), RString("man")).GetLink(), man.GetRef());
  EXPECT_EQ(NearestObject(Vector3P(500, 10, 500), RString("Land")).GetLink(), man.GetRef()) << "a parent's name";
  EXPECT_EQ(NearestObject(Vector3P(500, 10, 500), RString("")).GetLink(), plain.GetRef()) << "untyped included";

  // The first element is itself an array here, so the command has to tell this form from a bare
  // position. Trying it as a position first must not leave an error behind, hence the check of the
  // error state.
  const GameValue pair = IfArray({IfPos(500, 500), GameValue("Man")});
  EXPECT_EQ(GetValueObject(GetNearestObject(&state, pair)), man.GetRef());
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
  // Index 2 is the house, the third object placed in this test.
  EXPECT_EQ(GetValueObject(GetNearestObjectType(&state, IfPos(500, 500), GameValue("House"))), placed[2].GetRef());

  // A second element that is no string gives null and does not fall back to an untyped search,
  // which would find the object at 1 m.
  const GameValue notText = IfArray({IfPos(500, 500), GameValue(1.0f)});
  EXPECT_EQ(GetValueObject(GetNearestObject(&state, notText)), nullptr);
}

TEST_F(IdentityFlagCommands, EquallyDistantObjectsGoToTheFirstInScanningOrder) {
  // Squares by x first: the object of the lower x square is scanned first.
  // The east object is listed first, but in a square of higher x.
  Plain(Vector3P(522, 10, 500));
  Ref<Object> west = Plain(Vector3P(502, 10, 500));
  EXPECT_EQ(NearestObject(Vector3P(512, 10, 500), RString()).GetLink(), west.GetRef());
}

TEST_F(IdentityFlagCommands, PositionsThatAreNoNumbersFindNothing) {
  Plain(Vector3P(500, 10, 500));
  EXPECT_EQ(GetValueObject(GetNearestObject(&state, IfPos(IfNaN, 0))), nullptr);
  // Converting a float that is not finite to a square index is undefined in C++, so such positions
  // have to be turned away before any index is computed. Infinity is tried as well because a test
  // for NaN alone would let it through.
  EXPECT_EQ(NearestObject(Vector3P(IfNaN, 0, 500), RString()).GetLink(), nullptr);
  EXPECT_EQ(NearestObject(Vector3P(std::numeric_limits<float>::infinity(), 0, 500), RString()).GetLink(), nullptr);
  EXPECT_EQ(GetValueObject(GetNearestObjectId(&state, IfPos(IfNaN, 0), GameValue(1.0f))), nullptr);
  EXPECT_EQ(GetValueObject(GetNearestObjectId(&state, IfPos(500, 500), GameValue(IfNaN))), nullptr);
  EXPECT_TRUE(IfNumbers(IsFlatEmpty(&state, IfPos(IfNaN, 500), IfArray({}))).empty());
}

TEST_F(IdentityFlagCommands, CompareDistance2DIgnoresHeight) {
  Ref<TestObject> a = new TestObject(nullptr, ObjectId::Vehicle(80)), b = new TestObject(nullptr, ObjectId::Vehicle(81));
  // The first object is 10 m away on the ground but more than 500 m away in space, so any use of
  // the height would turn the result round. The sign follows the comparison: -1 when the first is
  // nearer, 0 for equal distances.
  a->SetPosition(Vector3P(10, 500, 0));
  b->SetPosition(Vector3P(20, 0, 0));
  const Vector3P point(0, 0, 0);
  EXPECT_EQ(CompareDistance2D(IfValue(a), IfValue(b), point), -1);
  EXPECT_EQ(CompareDistance2D(IfValue(b), IfValue(a), point), 1);
  b->SetPosition(Vector3P(0, 0, -10));
  EXPECT_EQ(CompareDistance2D(IfValue(a), IfValue(b), point), 0);
}

// ---- free ground ----

TEST_F(IdentityFlagCommands, FindEmptyPositionChecksItsParameters) {
  EXPECT_TRUE(IfNumbers(FindEmptyArea(&state, IfPos(500, 500), IfArray({GameValue(5.0f)}))).empty());
  EXPECT_EQ(state.GetError(), EvalDim);
  // The error stays in the state until it is reset, so each step starts from EvalOK again.
  state.SetError(EvalOK);
  EXPECT_TRUE(IfNumbers(FindEmptyArea(&state, IfPos(500, 500), IfArray({GameValue(5.0f), GameValue("a")}))).empty());
  EXPECT_EQ(state.GetError(), EvalType);
  state.SetError(EvalOK);
  // A type name that is unknown is no script error: the result is empty and the state stays at
  // EvalOK.
  const GameValue unknown = IfArray({GameValue(5.0f), GameValue(50.0f), GameValue("NoSuchType")});
  EXPECT_TRUE(IfNumbers(FindEmptyArea(&state, IfPos(500, 500), unknown)).empty());
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(IdentityFlagCommands, IsFlatEmptyTestsSurfaceShoreSlopeAndObjects) {
  // The house and the soldier each stand 3 m from the point that is tested, and the object without
  // a type 2 m, all within the 5 m asked for. The house goes first so that placed[0] can be handed
  // over as the object to ignore.
  Typed(houseType, Vector3P(803, 10, 800));
  Typed(manType, Vector3P(200, 10, 203));
  Ref<TestObject> untyped = new TestObject(nullptr, ObjectId::Static(9, 9, 99));
  Place(untyped, Vector3P(300, 10, 302));
  const GameValue B = IfValue(nullptr);
  // The rows show the meaning of the parameters in order: distance kept from objects, search
  // distance, steepest slope, radius of the slope test, water mode, shore wanted, object to
  // ignore. -1 switches a test off. Mode 0 accepts land only, 1 both and 2 only the sea. A slope
  // equal to the limit passes, and the shore point at x 110 lies 14 m from the bay.
  struct Case {
    const char *what;
    float x, z;
    std::vector<GameValue> parameters;
    bool found;
  } cases[] = {
      {"land", 500, 500, {}, true},
      {"sea", 50, 500, {}, false},
      {"mode 1 on land", 500, 500, {GameValue(-1.0f), GameValue(-1.0f), GameValue(-1.0f), GameValue(1.0f), GameValue(1.0f)}, true},
      {"mode 1 in the sea", 50, 500, {GameValue(-1.0f), GameValue(-1.0f), GameValue(-1.0f), GameValue(1.0f), GameValue(1.0f)}, true},
      {"mode 2 on land", 500, 500, {GameValue(-1.0f), GameValue(-1.0f), GameValue(-1.0f), GameValue(1.0f), GameValue(2.0f)}, false},
      {"mode 2 in the sea", 50, 500, {GameValue(-1.0f), GameValue(-1.0f), GameValue(-1.0f), GameValue(1.0f), GameValue(2.0f)}, true},
      {"shore near the bay", 110, 500, {GameValue(-1.0f), GameValue(-1.0f), GameValue(-1.0f), GameValue(1.0f), GameValue(0.0f), GameValue(true)}, true},
      {"shore far inland", 500, 500, {GameValue(-1.0f), GameValue(-1.0f), GameValue(-1.0f), GameValue(1.0f), GameValue(0.0f), GameValue(true)}, false},
      {"slope 0.5 passes", 730, 730, {GameValue(-1.0f), GameValue(-1.0f), GameValue(0.5f), GameValue(1.0f)}, true},
      {"slope 0.6 fails", 730, 830, {GameValue(-1.0f), GameValue(-1.0f), GameValue(0.5f), GameValue(1.0f)}, false},
      {"a house 3 m away blocks", 800, 800, {GameValue(5.0f)}, false},
      {"a soldier 3 m away does not", 200, 200, {GameValue(5.0f)}, true},
      {"the ignored house does not", 800, 800, {GameValue(5.0f), GameValue(-1.0f), GameValue(-1.0f), GameValue(1.0f), GameValue(0.0f), GameValue(false), IfValue(placed[0])}, true},
      {"an object without type or model does not", 300, 300, {GameValue(5.0f)}, true},
      {"R NaN", 500, 500, {GameValue(-1.0f), GameValue(-1.0f), GameValue(0.5f), GameValue(IfNaN)}, false},
      {"a wrong type", 500, 500, {GameValue("a")}, false},
  };
  for (const Case &c : cases) {
    GameArrayType parameters;
    for (const GameValue &p : c.parameters) parameters.Add(p);
    const std::vector<float> result = IfNumbers(IsFlatEmpty(&state, IfPos(c.x, c.z), GameValue(parameters)));
    // The row with a wrong type leaves an error in the state, which would otherwise still be there
    // for the next call.
    state.SetError(EvalOK);
    EXPECT_EQ(!result.empty(), c.found) << c.what;
    // No row asks for a search distance, so a position that passes comes back with its own x and
    // z.
    if (c.found && !result.empty()) {
      EXPECT_EQ(result[0], c.x) << c.what;
      EXPECT_EQ(result[1], c.z) << c.what;
    }
  }
}

} // namespace identityflagtest

namespace identityflagtest {

// The free-ground searches with the world's "PaperCar" and a named type.
class IdentityFreeGround : public typetest::TypeConfigTest {
protected:
  // The configuration is parsed before the world looks up its types, since "PaperCar" has to be in
  // it by then. AI_TYPE_KEYS supplies the common keys to the base class, from which the two others
  // inherit.
  void SetUp() override {
    Use("class CfgVehicles { class All { AI_TYPE_KEYS; }; class PaperCar : All {}; class Truck : All {}; };");
    worldScope->world.InitTypes();
    RegisterGameStateExtTypes(state);
  }
  // The world's references go before the types.
  void TearDown() override {
    worldScope.reset();
    ClearTypesAndConfig();
  }
  // The operative map's own answer for the type.
  std::vector<float> Expected(const Vector3P &at, float r, float d, const EntityAIType *type) {
    Vector3P found = at;
    OperMap map(false, world.land);
    if (!map.FindEmptyArea(found, r, d, type, false)) return {};
    return {found.X(), found.Z(), 0};
  }

  opersearchtest::OperSearchScope world{[](int x, int z) { return IfHeight(x, z); }, 32};
  std::unique_ptr<entitytest::WorldScope> worldScope = std::make_unique<entitytest::WorldScope>();
  entitytest::EntityLines lines;
  GameState state;
};

TEST_F(IdentityFreeGround, FindEmptyPositionUsesThePaperCarOrTheNamedType) {
  EntityAIType *paperCar = worldScope->world.GetTypeRef(World::TypePaperCar);
  ASSERT_NE(paperCar, nullptr);
  const std::vector<float> expected = Expected(Vector3P(500.3f, 10, 500.7f), 5, 50, paperCar);
  // Without this check two failed searches would compare as equal and the test would pass without
  // having found a place.
  ASSERT_EQ(expected.size(), 3u);
  const GameValue at = IfPos(500.3f, 500.7f);
  EXPECT_EQ(IfNumbers(FindEmptyArea(&state, at, IfArray({GameValue(5.0f), GameValue(50.0f)}))), expected);
  Ref<EntityType> truck = VehicleTypes().New("Truck");
  const std::vector<float> byName = IfNumbers(
      FindEmptyArea(&state, at, IfArray({GameValue(5.0f), GameValue(50.0f), GameValue("Truck")})));
  // The reference above keeps the type alive while its pointer is used here. The check after it
  // rules out that both searches came back empty.
  EXPECT_EQ(byName, Expected(Vector3P(500.3f, 10, 500.7f), 5, 50, dynamic_cast<EntityAIType *>(truck.GetRef())));
  EXPECT_FALSE(byName.empty());
}

TEST_F(IdentityFreeGround, IsFlatEmptyWithADistanceMovesThePositionToTheGround) {
  // The second parameter is the search distance, and giving it turns the test of one point into a
  // search around it. The type is not named, so the paper car's is used, as in the search for an
  // empty area.
  const std::vector<float> moved =
      IfNumbers(IsFlatEmpty(&state, IfPos(500.3f, 500.7f), IfArray({GameValue(5.0f), GameValue(50.0f)})));
  EXPECT_EQ(moved, Expected(Vector3P(500.3f, 10, 500.7f), 5, 50, worldScope->world.GetTypeRef(World::TypePaperCar)));
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[2], 0.0f);
  // Without a search distance the position comes back unmoved with its fractions, and the third
  // number is the ground height of 10 and not 0 as above.
  const std::vector<float> still = IfNumbers(IsFlatEmpty(&state, IfPos(500.3f, 500.7f), IfArray({})));
  EXPECT_EQ(still, (std::vector<float>{500.3f, 500.7f, 10}));
}

} // namespace identityflagtest
