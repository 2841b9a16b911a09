// The geometry commands on a flat world of 50 m squares at height 10: the
// direction vectors, distances, model and world points, selection points of
// streamed models, weapon directions, the road queries and the readiness of
// streamed object squares, and the per-entity test of the entity search.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"

namespace geometrycommandstest {

using gamevaluetest::ArgumentMessages;
using gamevaluetest::NumbersOf;
using objlisttest::TestObject;

// An AI type with a name and a parent type.
class NamedType : public EntityAIType {
public:
  // The name, parent and scope are set by hand on a type without a config entry; the parent chain
  // is what the entity search test filters by.
  explicit NamedType(const char *name, EntityType *parent = nullptr) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    _parentType = parent;
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// The callers pass perpendicular vectors of length 1, so the frame is a pure rotation and move
// that the world to model test can undo exactly.
Matrix4P Frame(const Vector3P &aside, const Vector3P &up, const Vector3P &direction, const Vector3P &position) {
  Matrix4P m = MIdentity;
  m.SetDirectionAside(aside);
  m.SetDirectionUp(up);
  m.SetDirection(direction);
  m.SetPosition(position);
  return m;
}

GameValue ObjectValue(Object *object) { return GameValueExt(object); }

// The numbers of an array value.
std::vector<float> Numbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

::testing::AssertionResult Near(const GameValue &value, std::vector<float> expected) {
  const std::vector<float> got = Numbers(value);
  bool same = got.size() == expected.size();
  for (size_t i = 0; same && i < got.size(); ++i) same = std::fabs(got[i] - expected[i]) <= 1e-5f;
  if (same) return ::testing::AssertionSuccess();
  std::string text;
  for (float f : got) text += std::to_string(f) + " ";
  return ::testing::AssertionFailure() << "got [ " << text << "]";
}

std::vector<Object *> Objects(const GameValue &value) {
  std::vector<Object *> objects;
  // A null object stays in the list as nullptr; the connected roads test expects one at a given
  // place.
  for (const GameValue &item : value.GetArray()) objects.push_back(GetValueObject(item));
  return objects;
}

// The flat world at 10 m (sea at 0) with the entity E facing east (its
// aside pointing south) at (100, 12, 200) and a static object S.
class GeometryWorld : public ::testing::Test {
protected:
  GeometryWorld() {
    RegisterGameStateExtTypes(state);
    entity = new EntityAI(nullptr, aiType, CreateObjectId{1, ObjectId::Vehicle(1)});
    entity->SetTransform(Frame(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0), Vector3P(100, 12, 200)));
    staticObject = new TestObject(nullptr, ObjectId::Vehicle(40));
    staticObject->SetPosition(Vector3P(10, 10, 10));
  }
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  GameValue E() { return ObjectValue(entity); }

  // Members are destroyed from last to first, so the landscape in scope, declared first, outlives
  // the objects and the evaluator.
  roadtest::RoadScope scope{8, 10.0f};
  ArgumentMessages messages;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> aiType = new gamevaluetest::ScriptAIType;
  Ref<EntityAI> entity;
  // Not an entity; its link resolves without a landscape search.
  Ref<Object> staticObject;
};

// ---- directions ----

TEST_F(GeometryWorld, VectorsAreFrameColumnsWithNorthBeforeUp) {
  Ref<EntityAI> pitched = new EntityAI(nullptr, aiType, CreateObjectId{2, ObjectId::Vehicle(2)});
  // Script vectors are x, north, up, while the frame stores x, up, north: the direction (0, 0.6,
  // 0.8) is expected as 0, 0.8, 0.6.
  pitched->SetTransform(Frame(Vector3P(1, 0, 0), Vector3P(0, 0.8f, -0.6f), Vector3P(0, 0.6f, 0.8f), Vector3P(5, 10, 5)));
  struct Case {
    GameValue (*command)(GameState *, const GameValue &);
    GameValue object;
    std::vector<float> result;
  };
  const Case cases[] = {
      {ObjGetVectorDir, E(), {1, 0, 0}},
      {ObjGetVectorUp, E(), {0, 0, 1}},
      {ObjGetVectorDir, ObjectValue(pitched), {0, 0.8f, 0.6f}},
      {ObjGetVectorDir, ObjectValue(nullptr), {0, 0, 0}},
      {ObjGetVectorUp, GameValue(), {0, 0, 0}},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(Near(c.command(&state, c.object), c.result));
  }
  EXPECT_EQ(state.GetError(), EvalOK);
}

// ---- distance ----

TEST_F(GeometryWorld, DistanceTakesWorldPointsAndAnswersFarForWhatNamesNone) {
  const std::string typeError =
      std::string("type ") + state.GetTypeName(GameString).Data() + " " + state.GetTypeName(GameScalar).Data();
  struct Case {
    GameValue left, right;
    float distance;
    std::string error;
  };
  // A third number is a height above the surface, and without one the point lies on it. So [0, 0,
  // 1] is at 10 + 1 = 11 m, [3, 4] at 10 m, and the distance is the root of 9 + 16 + 1, or
  // 5.0990195. A null object or a bad array gives 1e10, which a script's "closer than" check
  // rejects; only the bad array also sets an error.
  const Case cases[] = {
      {E(), E(), 0, ""},
      {E(), ObjectValue(nullptr), 1e10f, ""},
      {ObjectValue(nullptr), NumbersOf({1.0f, 2.0f}), 1e10f, ""},
      // A point on the surface below E.
      {NumbersOf({100.0f, 200.0f}), E(), 2, ""},
      {NumbersOf({0.0f, 0.0f}), NumbersOf({3.0f, 4.0f}), 5, ""},
      {NumbersOf({0.0f, 0.0f, 1.0f}), NumbersOf({3.0f, 4.0f}), 5.0990195f, ""},
      {E(), NumbersOf({1.0f}), 1e10f, "dim 1 3"},
      {E(), NumbersOf({1.0f, "a"}), 1e10f, typeError},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    state.SetError(EvalOK);
    EXPECT_NEAR(ObjDistance(&state, c.left, c.right).GetScalar(), c.distance, 1e-5f);
    EXPECT_EQ(Error(), c.error);
  }
}

// ---- model and world ----

TEST_F(GeometryWorld, ModelPointsGoThroughTheFrameAndBack) {
  // Model numbers are aside, forward, up. E's aside is (0, 0, -1) and its direction (1, 0, 0), so
  // [1, 2, 3] moves 1 m south, 2 m east and 3 m up from (100, 12, 200) to (102, 15, 199); written
  // as a script position above the ground at 10 that is [102, 199, 5].
  EXPECT_TRUE(Near(ObjModelToWorld(&state, E(), NumbersOf({1.0f, 2.0f, 3.0f})), {102, 199, 5}));
  EXPECT_TRUE(Near(ObjModelToWorld(&state, E(), NumbersOf({1.0f, 2.0f})), {102, 199, 2}));
  const GameValue origin = ObjModelToWorld(&state, E(), NumbersOf({0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(Near(origin, {100, 200, 2}));
  EXPECT_TRUE(Near(ObjWorldToModel(&state, E(), NumbersOf({102.0f, 199.0f, 5.0f})), {1, 2, 3}));
  EXPECT_TRUE(Near(ObjWorldToModel(&state, E(), origin), {0, 0, 0}));
  EXPECT_EQ(state.GetError(), EvalOK);

  // The inverse frame follows a move.
  EXPECT_TRUE(Near(ObjWorldToModel(&state, E(), NumbersOf({110.0f, 200.0f, 2.0f})), {0, 10, 0}));
  // The point 10 m ahead of E becomes its origin after the move. An inverse frame kept from the
  // earlier calls would still answer [0, 10, 0].
  entity->SetPosition(Vector3P(110, 12, 200));
  EXPECT_TRUE(Near(ObjWorldToModel(&state, E(), NumbersOf({110.0f, 200.0f, 2.0f})), {0, 0, 0}));

  // Bad arrays report and give zeros; no object gives zeros silently.
  EXPECT_TRUE(Near(ObjModelToWorld(&state, E(), NumbersOf({1.0f})), {0, 0, 0}));
  // The text gives the length found, then the length wanted. It is cleared before the next call so
  // that each check sees its own error.
  EXPECT_EQ(Error(), "dim 1 3");
  state.SetError(EvalOK);
  EXPECT_TRUE(Near(ObjWorldToModel(&state, E(), NumbersOf({1.0f, 2.0f, 3.0f, 4.0f})), {0, 0, 0}));
  EXPECT_EQ(Error(), "dim 4 3");
  state.SetError(EvalOK);
  EXPECT_TRUE(Near(ObjModelToWorld(&state, ObjectValue(nullptr), NumbersOf({1.0f, 2.0f, 3.0f})), {0, 0, 0}));
  EXPECT_TRUE(Near(ObjWorldToModel(&state, ObjectValue(nullptr), NumbersOf({1.0f, 2.0f, 3.0f})), {0, 0, 0}));
  EXPECT_EQ(state.GetError(), EvalOK);
}

// ---- selection points ----

// A level reference of data that is streamed out; it counts every attempt
// to lock or load it.
class StreamedOutRef : public ShapeRef {
public:
  // Lock and Request both count, so touches staying 0 shows that the command never tried to bring
  // the level in.
  void Lock() override { ++touches; }
  void Unlock() override {}
  bool IsLocked() const override { return false; }
  bool IsLoaded() const override { return false; }
  bool Request(bool) override {
    ++touches;
    return false;
  }
  int touches = 0;
};

// A level of one point holding the named selection.
Ref<Shape> PointLevel(const char *selection, const Vector3P &point) {
  Ref<Shape> level = roadtest::RoadLevel({point}, {});
  NamedSelection named{RString(selection)};
  const short vertex = 0;
  named.Vertices().Set(&vertex, nullptr, 1);
  level->AddNamedSel(named);
  return level;
}

// An object whose animation lifts the first vertex of its memory level.
class LiftedObject : public TestObject {
public:
  using TestObject::TestObject;
  void AnimatePoint(Vector3P &out, int level, int index) const override {
    TestObject::AnimatePoint(out, level, index);
    // The lift applies to the memory level alone, after the base has written the point; y is the
    // height, so it shows as the third script number.
    if (lift && level == GetShape()->FindMemoryLevel() && index == 0) out[1] += 1.0f;
  }
  bool lift = false;
};

TEST_F(GeometryWorld, SelectionsComeFromTheFirstSpecialLevelInMemoryOnly) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  // The resolutions decide the kind of level: 1e15 makes the memory level and 1e13 the geometry
  // level, while 1.0 is an ordinary view level. Each has a selection of its own name, so the name
  // that is found tells which level was read.
  model->AddShape(PointLevel("view", Vector3P(9, 9, 9)), 1.0f);
  model->AddShape(PointLevel("pos", Vector3P(0.5f, 1, 2)), 1e15f);
  model->AddShape(PointLevel("geo", Vector3P(3, 4, 5)), 1e13f);
  ASSERT_GE(model->FindMemoryLevel(), 0);
  ASSERT_GE(model->FindGeometryLevel(), 0);
  Ref<LiftedObject> object = new LiftedObject(model, ObjectId::Vehicle(50));
  const GameValue value = ObjectValue(object);

  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, value, GameValue("pos")), {0.5f, 2, 1}));
  // The memory level is present but lacks "geo", and the search ends there with zeros instead of
  // going on to the geometry level.
  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, value, GameValue("geo")), {0, 0, 0}));
  object->lift = true;
  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, value, GameValue("pos")), {0.5f, 2, 2}));
  object->lift = false;

  // The memory level streamed out: never touched, the geometry level used.
  Ref<StreamedOutRef> out = new StreamedOutRef;
  // Replacing the level's reference is how the test streams it out. The geometry level becomes the
  // first usable one, so (3, 4, 5) is read as [3, 5, 4] and "pos" is no longer found.
  model->_lods[model->FindMemoryLevel()] = out.GetRef();
  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, value, GameValue("geo")), {3, 5, 4}));
  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, value, GameValue("pos")), {0, 0, 0}));
  EXPECT_EQ(out->touches, 0);

  // This model has "pos" only in an ordinary level, which is not searched.
  Ref<LODShapeWithShadow> plain = new LODShapeWithShadow;
  plain->AddShape(PointLevel("pos", Vector3P(1, 1, 1)), 1.0f);
  Ref<TestObject> noSpecial = new TestObject(plain, ObjectId::Vehicle(51));
  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, ObjectValue(noSpecial), GameValue("pos")), {0, 0, 0}));
  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, ObjectValue(nullptr), GameValue("pos")), {0, 0, 0}));
  EXPECT_TRUE(Near(ObjGetSelectionPosition(&state, ObjectValue(staticObject), GameValue("pos")), {0, 0, 0}));
}

// ---- weapon directions ----

const char *const WeaponConfig = R"(
class CfgWeapons {
  class M16Fixture { type = 1; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class LauncherFixture { type = 4; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
};
)";

// A vehicle whose primary holder is its own, each slot aiming its own way.
class ArmedVehicle : public EntityAIFull {
public:
  explicit ArmedVehicle(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  WeaponsState &Weapons() { return _weaponsState; }
  bool FindPrimaryTurret(TurretContext &context) const override {
    // The context gets the weapons even when primary is false, so the vehicle without a gunner
    // gives zeros only because the command respects the returned false. The cast is needed since
    // the method is const and the context wants a changeable pointer.
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return primary;
  }
  Vector3P GetWeaponDirection(const TurretContext &, int weapon) const override {
    // Slot 0 points up and slot 1 north, so the answer shows which slot was asked: [0, 0, 1] for
    // the first and [0, 1, 0] for the second.
    return weapon == 0 ? Vector3P(0, 1, 0) : Vector3P(0, 0, 1);
  }
  bool primary = true;
};

TEST_F(GeometryWorld, WeaponDirectionsAreAskedOfTheSlotWithTheWeapon) {
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(WeaponConfig, strlen(WeaponConfig), "config.cpp"), LSOK);
  Ref<Person> soldier = new Person(nullptr, aiType, CreateObjectId{3, ObjectId::Vehicle(3)});
  soldier->SetTransform(Frame(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0), Vector3P(20, 10, 20)));
  ASSERT_EQ(soldier->GetWeaponsState().AddWeapon(nullptr, WeaponTypes().New("M16Fixture")), 0);
  Ref<ArmedVehicle> vehicle = new ArmedVehicle(aiType);
  ASSERT_EQ(vehicle->Weapons().AddWeapon(nullptr, WeaponTypes().New("M16Fixture")), 0);
  ASSERT_EQ(vehicle->Weapons().AddWeapon(nullptr, WeaponTypes().New("LauncherFixture")), 1);
  Ref<ArmedVehicle> noGunner = new ArmedVehicle(aiType);
  noGunner->primary = false;
  ASSERT_EQ(noGunner->Weapons().AddWeapon(nullptr, WeaponTypes().New("M16Fixture")), 0);

  struct Case {
    Object *object;
    const char *weapon;
    std::vector<float> result;
  };
  // Weapon names match without regard to letter case; a weapon not carried, no primary turret, a
  // static object and a null object each give zeros.
  const Case cases[] = {
      {soldier, "m16fixture", {1, 0, 0}},
      {soldier, "LauncherFixture", {0, 0, 0}},
      {vehicle, "launcherfixture", {0, 1, 0}},
      {vehicle, "M16FIXTURE", {0, 0, 1}},
      {noGunner, "M16Fixture", {0, 0, 0}},
      {staticObject, "M16Fixture", {0, 0, 0}},
      {nullptr, "M16Fixture", {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.weapon);
    EXPECT_TRUE(Near(ObjGetWeaponDirection(&state, ObjectValue(c.object), GameValue(c.weapon)), c.result));
  }
  // The holders are released before the weapon types they refer to are cleared, and the types
  // before the config they were built from.
  soldier.Free();
  vehicle.Free();
  noGunner.Free();
  WeaponTypes().Clear();
  Pars().Clear();
}

// ---- roads ----

class RoadWorld : public GeometryWorld {
protected:
  RoadWorld() {
    model = roadtest::RoadModel("road\\piece.p3d");
    // On 50 m squares the pieces fall into (1, 1), (0, 1), (1, 2), (1, 3) and (2, 0) in this
    // order, so a search has to visit several squares to gather them.
    r1 = scope.Place(model, Vector3P(70, 10, 60));
    r2 = scope.Place(model, Vector3P(40, 10, 80));
    r3 = scope.Place(model, Vector3P(60, 10, 101));
    edge = scope.Place(model, Vector3P(50, 10, 150));
    moved = scope.Place(model, Vector3P(120, 10, 20));
    RoadNet &net = scope.Land().CreateRoadNet();
    e1 = Element(net, r1, 3);
    RoadLink *e2 = Element(net, r2, 1);
    Element(net, r3, 1);
    RoadLink *eEdge = Element(net, edge, 1);
    Element(net, moved, 1);
    // An element whose piece is gone.
    Ref<Object> gone = new TestObject(model, ObjectId::Static(7, 7, 0), Object::Network);
    gone->SetPosition(Vector3P(380, 10, 380));
    RoadLink *eGone = Element(net, gone, 1);
    // The element stays filed in the network while its piece dies with this last Ref.
    gone = nullptr;
    // The three slots of r1 cover the cases: a live neighbour, an empty slot and a neighbour whose
    // piece is gone. The expected answer is r2 and a null object, so the empty slot is skipped and
    // the lost piece is not.
    e1->SetConnection(0, e2);
    e1->SetConnection(1, nullptr);
    e1->SetConnection(2, eGone);
    eEdge->SetConnection(0, e1);
  }
  // An element of the piece with n connection slots, filed by the network.
  static RoadLink *Element(RoadNet &net, Object *piece, int n) {
    const Vector3P points[RoadLink::MaxConnections] = {piece->Position(), piece->Position(), piece->Position(),
                                                       piece->Position()};
    const Vector3P &p = piece->Position();
    return net.AddLink(p.X(), p.Z(),
                       std::make_unique<RoadLink>(piece, piece->GetShape(), piece->Transform(), points, nullptr, n));
  }

  Ref<LODShapeWithShadow> model;
  Object *r1, *r2, *r3, *edge, *moved;
  RoadLink *e1 = nullptr;
};

TEST_F(RoadWorld, NearRoadsWalkSquaresXOuterAndKeepPiecesWithinTheRadius) {
  // From (60, 60), r2 is 28.3 m away, r1 10 m and r3 41 m, just outside the 40. r2 comes first
  // because its square has x = 0 and x is the outer loop.
  EXPECT_EQ(Objects(GetNearRoads(&state, NumbersOf({60.0f, 60.0f}), GameValue(40.0f))), (std::vector<Object *>{r2, r1}));
  // Radius 0 still keeps a piece standing exactly at the centre.
  EXPECT_EQ(Objects(GetNearRoads(&state, NumbersOf({70.0f, 60.0f}), GameValue(0.0f))), (std::vector<Object *>{r1}));
  // E stands on no road; a static object is none.
  EXPECT_TRUE(Objects(GetNearRoads(&state, ObjectValue(staticObject), GameValue(5.0f))).empty());
  EXPECT_TRUE(Objects(GetNearRoads(&state, NumbersOf({1.0f}), GameValue(40.0f))).empty());
  EXPECT_EQ(Error(), "dim 1 3");
}

TEST_F(RoadWorld, ConnectedRoadsAreLookedUpWhereTheNetworkFiledThePiece) {
  EXPECT_EQ(Objects(GetConnectedRoads(&state, ObjectValue(r1))), (std::vector<Object *>{r2, nullptr}));
  // On the edge x = 50 the network files the piece in square 1, where
  // rounding halves to even would look in square 0.
  EXPECT_EQ(Objects(GetConnectedRoads(&state, ObjectValue(edge))), (std::vector<Object *>{r1}));
  EXPECT_FALSE(scope.lines.Has("roadsConnectedTo"));

  // Not a road piece, and a piece moved off the map (square -100).
  moved->SetPosition(Vector3P(-5000, 10, -5000));
  for (Object *object : {static_cast<Object *>(entity.GetRef()), moved}) {
    scope.lines.lines.clear();
    EXPECT_TRUE(Objects(GetConnectedRoads(&state, ObjectValue(object))).empty());
    EXPECT_TRUE(scope.lines.Has(GameGeometryCommandsSource::RoadNotFoundMessage));
  }
  EXPECT_TRUE(Objects(GetConnectedRoads(&state, ObjectValue(nullptr))).empty());
}

// ---- readiness of streamed squares ----

// The file layer while it lives: records the priorities of the range
// requests per start and answers "not ready" while asked to.
class ReadinessFiles : public QIFileServerFunctions {
public:
  // It puts itself in the global pointer and restores the previous layer when destroyed, so such
  // replacements must be nested.
  ReadinessFiles() : _previous(GFileFunctions) { GFileFunctions = this; }
  ~ReadinessFiles() override { GFileFunctions = _previous; }
  bool Preload(RequestableObject *requester, RequestContext *context, int priority, FileServerHandle handle,
               uint32_t start, uint32_t size) override {
    // The request is noted before the refusal, so it counts either way; the key is the start
    // offset, so asking again for the same range adds no entry.
    requests[start] = priority;
    if (notReady) return false;
    return QIFileServerFunctions::Preload(requester, context, priority, handle, start, size);
  }
  std::map<uint32_t, int> requests;
  bool notReady = false;

private:
  QIFileServerFunctions *_previous;
};

TEST(GeometryObjectsReady, EverySquareIsAskedAndAnyMissingOneMakesItFalse) {
  SetGlobalFrameNumber(0);
  GGlobalBudget().NewFrame(1.0f);
  objlisttest::SquareListScope<> squares;
  Landscape &land = *squares.land;
  ReadinessFiles files;
  banktest::FrameLines lines;
  objrecord::WorldFileBuilder builder{16};
  builder.modelNames = {"data\\rock.p3d"};
  // One rock in each of the squares (1, 1) and (2, 1), either side of x = 100.
  builder.Object(1, 1, 1, 0, objrecord::At(90, 0, 70));
  builder.Object(2, 1, 2, 0, objrecord::At(110, 0, 70));
  squares.engineScope.dir.Write("world.wrp", builder.Build());
  ASSERT_TRUE(builder.Hand(land, "world.wrp"));
  GameState state;
  RegisterGameStateExtTypes(state);

  files.notReady = true;
  // The circle spans x from 95 to 105 and so touches both squares. The first "not ready" must not
  // end the walk, since the second square would then stay unrequested until a later call.
  EXPECT_FALSE(GetNearObjectsReady(&state, NumbersOf({100.0f, 70.0f}), GameValue(5.0f)).GetBool());
  ASSERT_EQ(files.requests.size(), 2u) << "both squares are asked";
  for (const auto &[start, priority] : files.requests) EXPECT_EQ(priority, 10);

  files.notReady = false;
  EXPECT_TRUE(GetNearObjectsReady(&state, NumbersOf({100.0f, 70.0f}), GameValue(5.0f)).GetBool());

  // A malformed position answers true along with the error, so the error is the only sign that
  // nothing was checked.
  EXPECT_TRUE(GetNearObjectsReady(&state, NumbersOf({1.0f, 2.0f, 3.0f, 4.0f}), GameValue(5.0f)).GetBool());
  EXPECT_EQ(state.GetError(), EvalDim);
  GGlobalBudget().NewFrame(0);
}

// ---- the entity search ----

TEST_F(GeometryWorld, NearEntitiesKeepLiveNonStaticEntitiesWithinTheRadius) {
  Ref<NamedType> staticType = new NamedType("Static");
  Ref<NamedType> wall = new NamedType("WallFixture", staticType);
  Ref<NamedType> car = new NamedType("CarFixture");
  Ref<NamedType> sportsCar = new NamedType("SportsCarFixture", car);
  Ref<NamedType> soldierType = new NamedType("SoldierFixture");
  // This type belongs to the test, so the world is given null again at the end.
  scope.squares.world.SetStaticType(staticType.GetRef());

  int id = 10;
  auto make = [&](EntityAIType *type, const Vector3P &position) {
    Ref<EntityAI> e = new EntityAI(nullptr, type, CreateObjectId{id, ObjectId::Vehicle(id)});
    ++id;
    e->SetPosition(position);
    return e;
  };
  // At radius 5, (3, 4) lies exactly on the circle and counts, while z = 4.001 puts the next one
  // about 0.8 mm outside.
  Ref<EntityAI> onCircle = make(soldierType, Vector3P(3, 10, 4));
  Ref<EntityAI> beyond = make(soldierType, Vector3P(3, 10, 4.001f));
  Ref<EntityAI> destroyed = make(soldierType, Vector3P(1, 10, 1));
  destroyed->SetDamageValue(1.0f);
  Ref<EntityAI> wallPiece = make(wall, Vector3P(1, 10, 0));
  Ref<EntityAI> carEntity = make(sportsCar, Vector3P(0, 10, 2));
  // It stands at the centre with an ordinary type, so only its class, which is not an EntityAI,
  // can keep it out; the static object moved to 1 m away is likewise near enough.
  Ref<objlisttest::TestEntity> notAI = new objlisttest::TestEntity(nullptr, soldierType, ObjectId::Vehicle(99));
  notAI->SetPosition(Vector3P(0, 10, 0));

  staticObject->SetPosition(Vector3P(0, 10, 1));
  std::vector<Object *> all = {onCircle, beyond, destroyed, wallPiece, notAI, carEntity, staticObject};
  struct Case {
    AutoArray<const EntityType *> types;
    std::vector<Object *> kept;
  };
  AutoArray<const EntityType *> cars;
  // An empty type list lets the live non-static types through. With CarFixture in it,
  // SportsCarFixture passes through its parent type, just as WallFixture is excluded through its
  // parent Static.
  cars.Add(car.GetRef());
  const Case cases[] = {
      {{}, {onCircle, carEntity}},
      {cars, {carEntity}},
  };
  for (const Case &c : cases) {
    GameArrayType result;
    const NearEntitiesFunc func(result, c.types, Vector3P(0, 10, 0), 5.0f);
    // A true answer would stop the walk; the functor gives false for kept and rejected objects
    // alike and gathers the kept ones in result.
    for (Object *e : all) EXPECT_FALSE(func(e)) << "the walk goes on";
    EXPECT_EQ(Objects(GameValue(result)), c.kept);
  }
  scope.squares.world.SetStaticType(nullptr);
}

} // namespace geometrycommandstest
