// The position, direction, velocity and damage commands on a flat world at
// height 10 (sea at 0): the height conventions of the readers, the setters'
// operand errors and non-finite operands, the move's notice and dropped
// shadows, and the damage and aircraft slots they reach.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/objectStateCommands.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace objectstatecommandstest {

using gamevaluetest::ArgumentMessages;
using gamevaluetest::NumbersOf;
using objlisttest::TestObject;

// Used as operands in MalformedOrNonFiniteOperandsChangeNothing. A NaN that leaked into an entity
// would also fail the Near checks, because a comparison with NaN is false.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// The three axes go in as given, with no normalising, so callers must pass perpendicular unit
// vectors. An upright object facing +x, for example, needs aside (0, 0, -1), up (0, 1, 0) and
// direction (1, 0, 0). All four parameters share one type, so a swapped pair still compiles.
Matrix4P Frame(const Vector3P &aside, const Vector3P &up, const Vector3P &direction, const Vector3P &position) {
  Matrix4P m = MIdentity;
  m.SetDirectionAside(aside);
  m.SetDirectionUp(up);
  m.SetDirection(direction);
  m.SetPosition(position);
  return m;
}

// The Object * parameter fixes the type of the value, so Value(nullptr) gives an object value that
// holds null, which is how the tests pass a null object.
GameValue Value(Object *object) { return GameValueExt(object); }

// Keeps the order of the script array, so positions come out as x, z, height. Items are read as
// scalars without a check, so it suits arrays of numbers.
std::vector<float> Numbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

::testing::AssertionResult Near(const Vector3P &got, const Vector3P &expected) {
  // Compares the distance between the points, so the tolerance covers the three axes together. A
  // NaN component makes the comparison false and the check fail.
  if ((got - expected).Size() <= 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.X() << ", " << got.Y() << ", " << got.Z() << ")";
}

::testing::AssertionResult Near(const GameValue &value, std::vector<float> expected) {
  const std::vector<float> got = Numbers(value);
  // The sizes are compared first, and the loop stops once same is false, so expected is never
  // indexed past its end when the lengths differ.
  bool same = got.size() == expected.size();
  for (size_t i = 0; same && i < got.size(); ++i) same = std::fabs(got[i] - expected[i]) <= 1e-4f;
  if (same) return ::testing::AssertionSuccess();
  std::string text;
  for (float f : got) text += std::to_string(f) + " ";
  return ::testing::AssertionFailure() << "got [ " << text << "]";
}

// An entity that records the aircraft slots.
class RecordingEntity : public EntityAI {
public:
  using EntityAI::EntityAI;
  // None of the three overrides calls the base class, so a command leaves no trace but the
  // recorded value. The vectors also show how often each slot was reached.
  void SetFlyingHeight(float height) override { heights.push_back(height); }
  void LandAt(int airport) override { landings.push_back(airport); }
  void AssignToAirport(int airport) override { homes.push_back(airport); }
  std::vector<float> heights;
  std::vector<int> landings, homes;
};

// A network manager that records the damage it is asked to set.
class DamageNetwork : public gamevaluetest::ScriptNetwork {
public:
  // Both requests are recorded and not carried out. A test can therefore tell a change asked of
  // the network from one made to the local object, which has to stay as it was.
  void AskForSetDamage(Object *object, float damage) override { asked.push_back({object, damage}); }
  void AskForMoveObject(Object *object, const Matrix4P &transform) override {
    moved.push_back({object, transform.Position()});
  }
  std::vector<std::pair<Object *, float>> asked;
  std::vector<std::pair<Object *, Vector3P>> moved;
};

// The flat world with the entity E facing north at (100, 10, 200) on the
// ground and a plain object P.
class ObjectStateWorld : public ::testing::Test {
protected:
  ObjectStateWorld() {
    // A clock other than zero lets a fresh time stamp be told from Time(0), which the tests use as
    // the mark of an entity that was not moved.
    Glob().time = 5000;
    RegisterGameStateExtTypes(state);
    entity = new RecordingEntity(nullptr, aiType, CreateObjectId{1, ObjectId::Vehicle(1)});
    entity->SetTransform(Frame(Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1), Vector3P(100, 10, 200)));
    // Temporary matters here: StaticMapObjectsAreNotMoved switches the type to Primary, and the
    // setters then leave the object where it is.
    plain = new TestObject(nullptr, ObjectId::Vehicle(40), Object::Temporary);
    // With the ground at 10, y 13 puts the object 3 above the surface, the height getPos has to
    // report.
    plain->SetPosition(Vector3P(10, 13, 10));
  }
  // The clock is global and outlives the fixture, so it is put back for the tests that run
  // afterwards.
  ~ObjectStateWorld() override { Glob().time = 0; }
  // Data() is checked for null because a std::string must not be built from a null pointer.
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  Vector3P Position(Object *object) const { return object->GetTransform().Position(); }

  // Members are built in the order they are declared and destroyed in reverse, so the landscape
  // exists before the evaluator, the type and the objects, and outlives them.
  roadtest::RoadScope scope{8, 10.0f};
  ArgumentMessages messages;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> aiType = new gamevaluetest::ScriptAIType;
  Ref<RecordingEntity> entity;
  Ref<Object> plain;
};

// ---- positions ----

TEST_F(ObjectStateWorld, GetPosReadsHeightByTheObjectsConvention) {
  // Script positions are x, z, height: the world position (100, 10, 200) reads as {100, 200, 0},
  // the height being 10 - 10 above the ground.
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(entity)), {100, 200, 0}));
  entity->SetPosition(Vector3P(100, 40, 200));
  // The entity is now at y 40 over ground at 10, so getPos gives 30, while getPosASL below gives
  // 40 because the sea is at 0.
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(entity)), {100, 200, 30}));
  // A plain object without a model: its height above the surface.
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(plain)), {10, 10, 3}));
  // A null object reads as the origin in both conventions; the null check for getPosASL comes
  // last.
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(nullptr)), {0, 0, 0}));
  EXPECT_TRUE(Near(ObjGetPosASL(&state, Value(entity)), {100, 200, 40}));
  EXPECT_TRUE(Near(ObjGetPosASL(&state, Value(nullptr)), {0, 0, 0}));
}

// Without a third number the entity is put on the ground. Raised by 5 it goes to 10 + 5 = 15,
// loses its land contact and gets a new last-moved stamp; raised by 0.05 it moves to 10.05 but
// keeps its contact and its old stamp. The limit for waking thus lies between those two heights.
TEST_F(ObjectStateWorld, SetPosPlacesAndLiftsAnEntity) {
  struct Case {
    GameValue position;
    Vector3P placed;
    bool woken;
  };
  const Case cases[] = {
      {NumbersOf({GameValue(50.0f), GameValue(60.0f)}), Vector3P(50, 10, 60), false},
      {NumbersOf({GameValue(50.0f), GameValue(60.0f), GameValue(5.0f)}), Vector3P(50, 15, 60), true},
      {NumbersOf({GameValue(50.0f), GameValue(60.0f), GameValue(0.05f)}), Vector3P(50, 10.05f, 60), false},
  };
  for (const Case &c : cases) {
    // Position, contact and stamp are all reset for each row; otherwise the contact lost in the
    // second row would carry over into the third.
    entity->SetTransform(Frame(Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1), Vector3P(100, 10, 200)));
    entity->SetContacts(true, false, false);
    entity->SetLastMoved(Time(0));
    ObjSetPos(&state, Value(entity), c.position);
    EXPECT_TRUE(Near(Position(entity), c.placed));
    EXPECT_EQ(entity->GetLastMoved() != Time(0), c.woken);
    EXPECT_EQ(entity->GetLandContact(), !c.woken);
  }
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(ObjectStateWorld, SetPosOfAPlainObjectIsAboveTheSurface) {
  // Ground 10 plus the given 2 puts the object at y 12; script order [20, 30, 2] becomes the world
  // position (20, 12, 30).
  ObjSetPos(&state, Value(plain), NumbersOf({GameValue(20.0f), GameValue(30.0f), GameValue(2.0f)}));
  EXPECT_TRUE(Near(Position(plain), Vector3P(20, 12, 30)));
}

// One loop serves five setters through a function pointer. Wrong array sizes and item types raise
// an error that names the mismatch, while NaN and infinity are dropped without one; either way
// position, direction, speed and damage have to stay put.
TEST_F(ObjectStateWorld, MalformedOrNonFiniteOperandsChangeNothing) {
  struct Case {
    GameValue (*command)(GameState *, const GameValue &, const GameValue &);
    GameValue operand;
    std::string error;
  };
  const Case cases[] = {
      {ObjSetPos, NumbersOf({GameValue(1.0f)}), "dim 1 3"},
      {ObjSetPos, NumbersOf({GameValue(1.0f), GameValue("a")}), "STRING"},
      {ObjSetPos, NumbersOf({GameValue(NaN), GameValue(0.0f)}), ""},
      {ObjSetPos, NumbersOf({GameValue(1.0f), GameValue(2.0f), GameValue(Inf)}), ""},
      {ObjSetPosASL, NumbersOf({GameValue(1.0f), GameValue(2.0f)}), "dim 2 3"},
      {ObjSetPosASL, NumbersOf({GameValue(1.0f), GameValue(NaN), GameValue(3.0f)}), ""},
      {ObjSetVelocity, NumbersOf({GameValue(1.0f), GameValue(2.0f)}), "dim 2 3"},
      {ObjSetVelocity, NumbersOf({GameValue(Inf), GameValue(2.0f), GameValue(3.0f)}), ""},
      {ObjSetDir, GameValue(NaN), ""},
      {ObjSetDammage, GameValue(NaN), ""},
  };
  for (const Case &c : cases) {
    // Each row gets its own evaluator, so an error raised by one row cannot be taken for the
    // result of the next.
    GameState fresh;
    RegisterGameStateExtTypes(fresh);
    const Matrix4P before = entity->GetTransform();
    c.command(&fresh, Value(entity), c.operand);
    const std::string error = fresh.GetErrorText().Data() ? fresh.GetErrorText().Data() : "";
    // A row with an empty error text expects the evaluator to stay at EvalOK. The others need only
    // contain the text, so the rest of the message may change freely.
    if (c.error.empty()) EXPECT_EQ(fresh.GetError(), EvalOK) << error;
    else EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(Near(Position(entity), before.Position()));
    EXPECT_TRUE(Near(entity->GetTransform().Direction(), before.Direction()));
    // Speed and damage are compared with zero and not with saved values, because the fixture's
    // entity starts at rest and undamaged.
    EXPECT_TRUE(Near(entity->GetSpeed(), VZero));
    EXPECT_EQ(entity->GetTotalDamage(), 0.0f);
  }
}

TEST_F(ObjectStateWorld, StaticMapObjectsAreNotMoved) {
  // The object keeps its position and changes only its type, so what holds it in place below is
  // the type Primary, under both setters.
  plain->SetObjectType(Object::Primary);
  ObjSetPos(&state, Value(plain), NumbersOf({GameValue(20.0f), GameValue(30.0f)}));
  ObjSetPosASL(&state, Value(plain), NumbersOf({GameValue(20.0f), GameValue(30.0f), GameValue(40.0f)}));
  EXPECT_TRUE(Near(Position(plain), Vector3P(10, 13, 10)));
}

// Height 0 is above the ground, so the entity lands at y 10. Here the move alone is checked; the
// text of the warning is checked by SetPosAtTheOriginIsReportedAndShown.
TEST_F(ObjectStateWorld, SetPosAtTheOriginWarnsAndStillMoves) {
  ObjSetPos(&state, Value(entity), NumbersOf({GameValue(0.0f), GameValue(0.0f), GameValue(0.0f)}));
  EXPECT_TRUE(Near(Position(entity), Vector3P(0, 10, 0)));
}

TEST_F(ObjectStateWorld, SetPosASLReadsBackAndWakes) {
  // With the sea at 0 the height 31 is also the world y, 21 above the ground, which is high enough
  // to wake the entity.
  ObjSetPosASL(&state, Value(entity), NumbersOf({GameValue(60.0f), GameValue(70.0f), GameValue(31.0f)}));
  EXPECT_TRUE(Near(ObjGetPosASL(&state, Value(entity)), {60, 70, 31}));
  EXPECT_NE(entity->GetLastMoved(), Time(0));
}

TEST_F(ObjectStateWorld, TheMoveTellsTheEntityAndDropsItsShadows) {
  // The address of a local gives a non-null pointer for the shadow slots. No RemmemberShadow lies
  // behind it, so it can be compared and dropped but not read through.
  int token = 0;
  entity->SetShadow(0, reinterpret_cast<RemmemberShadow *>(&token));
  entity->SetShadow(3, reinterpret_cast<RemmemberShadow *>(&token));
  // Stopped is set beforehand so that the notice of the move shows: an entity told of its move is
  // no longer stopped.
  entity->SetStopped(true);
  ObjSetPos(&state, Value(entity), NumbersOf({GameValue(50.0f), GameValue(60.0f)}));
  EXPECT_EQ(entity->GetShadowData(), nullptr);
  EXPECT_FALSE(entity->IsStopped());
}

TEST_F(ObjectStateWorld, ARemoteObjectIsMovedThroughTheNetwork) {
  DamageNetwork network;
  NetworkManager *previous = NetworkManager::SetInstance(&network);
  entity->SetLocal(false);
  ObjSetPos(&state, Value(entity), NumbersOf({GameValue(50.0f), GameValue(60.0f)}));
  // The previous manager goes back before the assertions, because a failing ASSERT leaves the test
  // at once and the global would then point at a destroyed local.
  NetworkManager::SetInstance(previous);
  ASSERT_EQ(network.moved.size(), 1u);
  EXPECT_EQ(network.moved[0].first, entity.GetRef());
  // The height is already resolved in the request: [50, 60] goes out as (50, 10, 60), so the
  // ground is looked up on the asking side. The local object stays at its old place.
  EXPECT_TRUE(Near(network.moved[0].second, Vector3P(50, 10, 60)));
  EXPECT_TRUE(Near(Position(entity), Vector3P(100, 10, 200)));
}

// ---- directions ----

TEST_F(ObjectStateWorld, GetDirIsACompassAngle) {
  struct Case {
    Vector3P direction, aside;
    float angle;
  };
  const Case cases[] = {
      {Vector3P(-1, 0, 0), Vector3P(0, 0, 1), 270.0f},
      {Vector3P(1, 0, 0), Vector3P(0, 0, -1), 90.0f},
      {Vector3P(0, 0, 1), Vector3P(1, 0, 0), 0.0f},
  };
  for (const Case &c : cases) {
    entity->SetTransform(Frame(c.aside, Vector3P(0, 1, 0), c.direction, Vector3P(5, 10, 5)));
    // North, +z, is 0 and the angle grows clockwise through +x at 90. Facing -x has to read 270
    // and not -90, so the result stays in the range from 0 up.
    EXPECT_NEAR(ObjGetDir(&state, Value(entity)).GetScalar(), c.angle, 1e-4f);
  }
  EXPECT_EQ(ObjGetDir(&state, Value(nullptr)).GetScalar(), 0.0f);
}

TEST_F(ObjectStateWorld, SetDirStandsATiltedObjectUpright) {
  // The frame is pitched nose up: (0, 0.6, 0.8) and (0, 0.8, -0.6) are unit vectors at right
  // angles, since 0.48 - 0.48 = 0. After setDir the pitch must be gone, leaving a level direction
  // and a vertical up axis.
  entity->SetTransform(Frame(Vector3P(1, 0, 0), Vector3P(0, 0.8f, -0.6f), Vector3P(0, 0.6f, 0.8f), Vector3P(5, 10, 5)));
  ObjSetDir(&state, Value(entity), GameValue(90.0f));
  EXPECT_TRUE(Near(entity->GetTransform().Direction(), Vector3P(1, 0, 0)));
  EXPECT_TRUE(Near(entity->GetTransform().DirectionUp(), Vector3P(0, 1, 0)));
  EXPECT_NEAR(ObjGetDir(&state, Value(entity)).GetScalar(), 90.0f, 1e-4f);
}

TEST_F(ObjectStateWorld, SetDirOfAnAttachedObjectTurnsItWithinItsParent) {
  // The parent faces +x; the child turned to 90 within it faces -z.
  Ref<RecordingEntity> parent = new RecordingEntity(nullptr, aiType, CreateObjectId{7, ObjectId::Vehicle(7)});
  parent->SetTransform(Frame(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0), Vector3P(5, 10, 5)));
  entity->AttachTo(parent, VZero, -1);
  ASSERT_EQ(entity->GetAttachedTo(), parent.GetRef());
  ObjSetDir(&state, Value(entity), GameValue(90.0f));
  // The angle is stored relative to the parent, where 90 is +x. In the world that +x is the
  // parent's aside axis, (0, 0, -1), which the next check expects.
  EXPECT_TRUE(Near(entity->GetAttachedTrans().Direction(), Vector3P(1, 0, 0)));
  EXPECT_TRUE(Near(entity->GetTransform().Direction(), Vector3P(0, 0, -1)));
  // The parent is a local and is released before the fixture's entity, so the link is cut while
  // both still exist.
  entity->Detach();
}

// ---- velocity ----

TEST_F(ObjectStateWorld, VelocityIsInScriptOrderAndSpeedInKmh) {
  // Script order swaps the last two axes, so (3, 0, 4) reads as {3, 4, 0}. The speed is the length
  // 5 times 3.6, or 18; the part along the entity's facing, +z, would give just 14.4.
  entity->SetSpeed(Vector3P(3, 0, 4));
  EXPECT_TRUE(Near(ObjGetVelocity(&state, Value(entity)), {3, 4, 0}));
  EXPECT_NEAR(ObjGetSpeed(&state, Value(entity)).GetScalar(), 18.0f, 1e-4f);
  ObjSetVelocity(&state, Value(entity), NumbersOf({GameValue(1.0f), GameValue(2.0f), GameValue(3.0f)}));
  EXPECT_TRUE(Near(entity->GetSpeed(), Vector3P(1, 3, 2)));
  // A plain object reads as standing still, with no error.
  EXPECT_EQ(ObjGetSpeed(&state, Value(plain)).GetScalar(), 0.0f);
  EXPECT_TRUE(Near(ObjGetVelocity(&state, Value(plain)), {0, 0, 0}));
}

// A soldier that records how long it is kept airborne, and its speed then.
class FallingSoldier : public Person {
public:
  using Person::Person;
  // The speed is taken at the moment of the call, which makes the order of the two steps in
  // setVelocity visible. The base version is not called.
  void ExtendFreeFall(float time) override { falls.push_back({time, GetSpeed()}); }
  std::vector<std::pair<float, Vector3P>> falls;
};

// The soldier has to be kept airborne for 1.0 before the speed is stored: the recorded speed is
// still zero, and only afterwards does it read (1, 3, 2).
TEST_F(ObjectStateWorld, ASoldierGivenASpeedIsFirstKeptAirborne) {
  Ref<FallingSoldier> soldier = new FallingSoldier(nullptr, aiType, CreateObjectId{8, ObjectId::Vehicle(8)});
  ObjSetVelocity(&state, Value(soldier), NumbersOf({GameValue(1.0f), GameValue(2.0f), GameValue(3.0f)}));
  ASSERT_EQ(soldier->falls.size(), 1u);
  EXPECT_EQ(soldier->falls[0].first, 1.0f);
  EXPECT_TRUE(Near(soldier->falls[0].second, VZero)) << "before the speed is set";
  EXPECT_TRUE(Near(soldier->GetSpeed(), Vector3P(1, 3, 2)));
}

// ---- damage ----

TEST_F(ObjectStateWorld, DamageIsCappedAndSetLocallyOrAskedOfTheOwner) {
  // The raw value is put above the range on purpose; the cap at 1 belongs to the reader.
  plain->SetDamageValue(1.4f);
  EXPECT_EQ(ObjGetDammage(&state, Value(plain)).GetScalar(), 1.0f);
  EXPECT_EQ(ObjGetDammage(&state, Value(nullptr)).GetScalar(), 0.0f);

  entity->SetDamage(1.0f);
  ASSERT_TRUE(entity->IsDestroyed());
  // Setting 0.5 on a destroyed entity has to bring it back: the destroyed state is cleared along
  // with the total being lowered.
  ObjSetDammage(&state, Value(entity), GameValue(0.5f));
  EXPECT_FALSE(entity->IsDestroyed());
  EXPECT_NEAR(entity->GetTotalDamage(), 0.5f, 1e-6f);

  DamageNetwork network;
  NetworkManager *previous = NetworkManager::SetInstance(&network);
  entity->SetLocal(false);
  // The entity is no longer local, so the command asks for 0.25 over the network and the total
  // keeps the 0.5 set before. The manager is restored ahead of the ASSERT for the same reason as
  // in the move test.
  ObjSetDammage(&state, Value(entity), GameValue(0.25f));
  NetworkManager::SetInstance(previous);
  ASSERT_EQ(network.asked.size(), 1u);
  EXPECT_EQ(network.asked[0].first, entity.GetRef());
  EXPECT_EQ(network.asked[0].second, 0.25f);
  EXPECT_NEAR(entity->GetTotalDamage(), 0.5f, 1e-6f);
}

TEST_F(ObjectStateWorld, AllowDamageSetsTheFlag) {
  ObjAllowDamage(&state, Value(entity), GameValue(false));
  EXPECT_FALSE(entity->IsDamageAllowed());
  ObjAllowDamage(&state, Value(entity), GameValue(true));
  EXPECT_TRUE(entity->IsDamageAllowed());
}

// An entity that is no person answers 1 for its hands and false for standing, the opposite of an
// undamaged soldier, who gives 0 and true.
TEST_F(ObjectStateWorld, BodyQueriesOfAVehicleGiveTheNeutralAnswers) {
  EXPECT_EQ(ObjHandsHit(&state, Value(entity)).GetScalar(), 1.0f);
  EXPECT_FALSE(ObjCanStand(&state, Value(entity)).GetBool());
}

// The order counts: the unknown name is tried first, while the evaluator has no error yet, because
// the second call leaves one. The last call uses a fresh evaluator so that its text can be
// compared in full.
TEST_F(ObjectStateWorld, SetHitWithAnUnknownEntityOrBadOperandChangesNothing) {
  ObjSetHit(&state, Value(entity), NumbersOf({GameValue("legs"), GameValue(0.95f)}));
  EXPECT_EQ(entity->GetTotalDamage(), 0.0f);
  EXPECT_EQ(state.GetError(), EvalOK);
  ObjSetHit(&state, Value(entity), NumbersOf({GameValue(1.0f), GameValue(0.95f)}));
  EXPECT_NE(Error().find("STRING"), std::string::npos) << Error();
  GameState fresh;
  RegisterGameStateExtTypes(fresh);
  ObjSetHit(&fresh, Value(entity), NumbersOf({GameValue("legs")}));
  EXPECT_EQ(std::string(fresh.GetErrorText().Data() ? fresh.GetErrorText().Data() : ""), "dim 1 2");
}

TEST_F(ObjectStateWorld, BodyQueriesOfAPersonFollowItsDamage) {
  Ref<Person> soldier = new Person(nullptr, aiType, CreateObjectId{3, ObjectId::Vehicle(3)});
  EXPECT_TRUE(ObjCanStand(&state, Value(soldier)).GetBool());
  EXPECT_EQ(ObjHandsHit(&state, Value(soldier)).GetScalar(), 0.0f);
  // Above 0.8 the total counts for every hit point: 0.99 maps to 0.95.
  soldier->SetDamageValue(0.99f);
  // A leg value of 0.95 is also the one at which the soldier in LegsAndHandsFollowTheirHitPoints
  // can no longer stand; 0.89 is not enough.
  EXPECT_FALSE(ObjCanStand(&state, Value(soldier)).GetBool());
  EXPECT_EQ(ObjHandsHit(&state, Value(soldier)).GetScalar(), 1.0f);
  // Here the real ExtendFreeFall of Person runs, and the speed still has to arrive, even on a
  // soldier this badly damaged.
  ObjSetVelocity(&state, Value(soldier), NumbersOf({GameValue(1.0f), GameValue(2.0f), GameValue(3.0f)}));
  EXPECT_TRUE(Near(soldier->GetSpeed(), Vector3P(1, 3, 2)));
}

// ---- aircraft ----

TEST_F(ObjectStateWorld, AircraftCommandsReachTheirSlotsWithRoundedAirports) {
  ObjSetFlyingHeight(&state, Value(entity), GameValue(50.0f));
  // Airport numbers arrive as floats and are rounded, so 1.4 reaches the slot as 1. Airport 0 is a
  // valid index and has to be passed on as well.
  ObjLandAt(&state, Value(entity), GameValue(1.4f));
  ObjAssignToAirport(&state, Value(entity), GameValue(0.0f));
  // Comparing whole vectors also proves that each slot was called exactly once.
  EXPECT_EQ(entity->heights, std::vector<float>{50.0f});
  EXPECT_EQ(entity->landings, std::vector<int>{1});
  EXPECT_EQ(entity->homes, std::vector<int>{0});
  // A plain object is no entity: nothing happens.
  ObjSetFlyingHeight(&state, Value(plain), GameValue(50.0f));
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST(ObjectStateCommands, AirportSideOutsideTheListIsUnknown) {
  gamevaluetest::ScriptValueScope scope;
  const GameValue side = AirportGetSide(scope.state.get(), GameValue(5.0f));
  // The type is asserted before the data is read, because the static_cast below is unchecked and
  // would misread a value of another type.
  ASSERT_EQ(side.GetType(), GameSide);
  EXPECT_EQ(static_cast<GameDataSide *>(side.GetData())->GetSide(), TSideUnknown);
}

// ---- the person's timer and the placement by the bounding centre ----

TEST_F(ObjectStateWorld, APersonPlacedByAScriptGetsItsTimerFiveSecondsAhead) {
  Ref<Person> soldier = new Person(nullptr, aiType, CreateObjectId{3, ObjectId::Vehicle(3)});
  soldier->SetPosition(Vector3P(20, 10, 20));
  ObjSetPos(&state, Value(soldier), NumbersOf({GameValue(30.0f), GameValue(40.0f)}));
  // The timer is the current clock plus PlacedTimerMs, counted from 5000 here. Moving the clock to
  // 7000 then shows that setPosASL sets it afresh and does not keep the earlier value.
  EXPECT_EQ(soldier->GetTimer(), Time(5000 + Person::PlacedTimerMs));
  Glob().time = 7000;
  ObjSetPosASL(&state, Value(soldier), NumbersOf({GameValue(30.0f), GameValue(40.0f), GameValue(12.0f)}));
  EXPECT_EQ(soldier->GetTimer(), Time(7000 + Person::PlacedTimerMs));
}

TEST_F(ObjectStateWorld, AnEntityStandingOnItsBoundingCentreIsPlacedByIt) {
  // Facing +x: the negated centre (-2, -1, -3) turns to (-3, -1, 2).
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->_boundingCenter = Vector3P(2, 1, 3);
  Ref<RecordingEntity> centred = new RecordingEntity(model, aiType, CreateObjectId{5, ObjectId::Vehicle(5)});
  centred->SetTransform(Frame(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0), Vector3P(50, 11, 60)));
  // Until the land contact is tied to the bounding centre, the origin of the frame is what counts:
  // 11 - 10 = 1 above the ground.
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(centred)), {50, 60, 1}));
  centred->SetLandContactAtInvBoundingCenter(true);
  EXPECT_TRUE(Near(centred->GetLandContactOffset(), Vector3P(-2, -1, -3)));
  // The turned offset is added to the frame's position: 50 - 3 = 47, 60 + 2 = 62 and 11 - 1 = 10,
  // which is ground level and so height 0.
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(centred)), {47, 62, 0}));
  // setPosASL lifts the frame by the vertical part only: ASL 31 is y 32.
  ObjSetPosASL(&state, Value(centred), NumbersOf({GameValue(100.0f), GameValue(200.0f), GameValue(31.0f)}));
  EXPECT_TRUE(Near(Position(centred), Vector3P(100, 32, 200)));
  // The vertical offset is taken off again on reading, so y 32 gives back the 31 that was set.
  EXPECT_NEAR(Numbers(ObjGetPosASL(&state, Value(centred)))[2], 31.0f, 1e-4f);
}

// ---- hit points by selection ----

// A soldier whose total follows its "body" hit point, as a type that maps
// its hit points into the total does; the destruction effects and damage
// notices are recorded.
class HitSoldier : public Person {
public:
  using Person::Person;
  // SetDamageValue must not call back into this method, or the two would recurse; the count of one
  // change per hit in the tests relies on that. The index check keeps the total alone until
  // bodyIndex is set.
  void OnDamageChanged() override {
    ++damageChanges;
    if (bodyIndex >= 0) SetDamageValue(GetHit()[bodyIndex]);
  }
  // The arguments are kept and the base version is not called, so a destroyed soldier sets off no
  // real effects.
  void DestroyEffects(EntityAI *killer, float damage, float a, float b) override {
    effects.push_back({killer, damage, a, b});
  }
  struct Effects {
    EntityAI *killer;
    float damage, a, b;
  };
  // The value -1 means that no hit point feeds the total; SetUp replaces it with the index of
  // "body".
  int bodyIndex = -1;
  int damageChanges = 0;
  std::vector<Effects> effects;
};

// The base fixture builds its world in the constructor, so it is ready when SetUp runs. Tests go
// through the setHit command and then read the soldier's hit points, the totals they lead to and
// the recorded effects.
class SetHitTest : public ObjectStateWorld {
protected:
  // A model whose hit-points level holds the selections "legs", "hands"
  // and "body"; the type's hit points name them in that order.
  void SetUp() override {
    p3dwriter::Level hits;
    hits.points = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    hits.resolution = 5e15f;
    // Each selection gives weight to a single point, so the hit points lie apart at heights 0, 1
    // and 2. The last test relies on this when it aims at one of them.
    hits.tags = {p3dwriter::Selection("legs", {1, 0, 0}, {}), p3dwriter::Selection("hands", {0, 1, 0}, {}),
                 p3dwriter::Selection("body", {0, 0, 1}, {})};
    model = boxmodels::LoadModel({boxmodels::Box(1, 1, false), hits, boxmodels::Box(0.5f, 1e13f)});
    hitType->SetShape(model);
    for (const char *name : {"legs", "hands", "body"}) hitType->AddHitPoint(name, 1.0f);
    // A fatal failure in SetUp keeps the test body from running, so no test works with hit points
    // that are missing or not bound to a selection of the model.
    ASSERT_EQ(hitType->GetHitPoints().Size(), 3);
    ASSERT_GE(hitType->GetHitPoints()[2].selection, 0);
    soldier = new HitSoldier(model, hitType, CreateObjectId{6, ObjectId::Vehicle(6)});
    // Legs are 0 and hands 1, and "body" is 2 below: these follow the order of the AddHitPoint
    // calls and have to change with it.
    soldier->SetBodyHitIndices(0, 1);
    soldier->bodyIndex = 2;
  }
  void TearDown() override {
    // The soldier goes first, so that none is left using the type when its shape is taken away.
    soldier = nullptr;
    hitType->SetShape(nullptr);
  }
  void SetHit(const char *name, float damage) {
    ObjSetHit(&state, Value(soldier), NumbersOf({GameValue(name), GameValue(damage)}));
  }
  // Declared ahead of the model and the soldier, so the engine outlives them.
  banktest::DummyEngineScope engine;
  Ref<LODShapeWithShadow> model;
  Ref<gamevaluetest::ScriptAIType> hitType = new gamevaluetest::ScriptAIType;
  Ref<HitSoldier> soldier;
};

// The rows run on one soldier and build on each other. Lowering the legs from 0.95 to 0.89 lets it
// stand again, so setHit replaces the value and does not add to it. The legs stay at 0.89 through
// the hands rows, and handsHit gives 0 or 1, never the fraction: 0.5 reads as 0.
TEST_F(SetHitTest, LegsAndHandsFollowTheirHitPoints) {
  struct Case {
    const char *name;
    float damage;
    bool canStand;
    float handsHit;
  } cases[] = {{"legs", 0.95f, false, 0.0f}, {"legs", 0.89f, true, 0.0f}, {"hands", 1.0f, true, 1.0f},
               {"hands", 0.5f, true, 0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.damage);
    SetHit(c.name, c.damage);
    EXPECT_EQ(ObjCanStand(&state, Value(soldier)).GetBool(), c.canStand);
    EXPECT_EQ(ObjHandsHit(&state, Value(soldier)).GetScalar(), c.handsHit);
  }
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(SetHitTest, AHitIsCappedAtOneAndAnUnknownSelectionChangesNothing) {
  SetHit("legs", 5.0f);
  EXPECT_EQ(soldier->GetHit()[0], 1.0f);
  // One change notice for one hit. The unknown "tail" below must leave this count at 1, and the
  // other hit points at 0.
  EXPECT_EQ(soldier->damageChanges, 1);
  SetHit("tail", 0.5f);
  EXPECT_EQ(soldier->damageChanges, 1);
  EXPECT_EQ(soldier->GetHit()[1], 0.0f);
  EXPECT_EQ(soldier->GetHit()[2], 0.0f);
}

TEST_F(SetHitTest, AHitThatDestroysRunsTheDestructionOnce) {
  // Half damage to the body brings the total to 0.5, which does not destroy. The hit of 1.0 does,
  // with the soldier named as its own killer, and repeating it must not start the effects again.
  SetHit("body", 0.5f);
  EXPECT_TRUE(soldier->effects.empty());
  SetHit("body", 1.0f);
  ASSERT_EQ(soldier->effects.size(), 1u);
  EXPECT_EQ(soldier->effects[0].killer, soldier.GetRef());
  EXPECT_EQ(soldier->effects[0].damage, 1.0f);
  EXPECT_EQ(soldier->effects[0].a, 0.05f);
  EXPECT_EQ(soldier->effects[0].b, 0.1f);
  SetHit("body", 1.0f);
  EXPECT_EQ(soldier->effects.size(), 1u) << "destroyed already";
}

TEST_F(SetHitTest, AnEntityThatAllowsNoDamageTakesNoHit) {
  // The pass that allows damage is the control: it proves that the hit reaches the hands, so a
  // zero in the second pass comes from the flag and not from a miss.
  for (bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    soldier->SetDamageValue(0.0f);
    // Hit points and total are cleared separately, since the first pass leaves damage behind.
    for (int i = 0; i < 3; ++i) soldier->SetHitPartDamage(nullptr, i, 0.0f, false);
    ObjAllowDamage(&state, Value(soldier), GameValue(allow));
    DamageResult result;
    // The hit is centred on (0, 1, 0), the point of the "hands" selection, which is why hit point
    // 1 is checked. Damage is first gathered in the result and takes effect when that is applied.
    soldier->DistributeHit(result, Vector3P(0, 1, 0), 10.0f, 2.0f);
    soldier->ApplyDamageResult(result, nullptr, RString());
    EXPECT_EQ(soldier->GetHit()[1] > 0.0f, allow);
  }
}

// ---- the acceptance world ----

const char *const TankConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Tank : Vehicle { class Turrets { class Main : NewTurret {}; }; };
};
)";

// A world whose camera the tests move.
class ScriptedWorld : public gamevaluetest::ScriptWorld {};

// Terrain at 10 over the sea at 0 (320 m square), a road bridge deck at 25
// over (120, 120), a soldier S at (50, 10, 50), a helicopter H, a tank T
// driven by D, a house of the map and an evaluator with the game's
// commands; S, H, T, D and the house are mission variables.
class AcceptanceWorld : public commandtest::ScriptGroupTest<ScriptedWorld> {
protected:
  // The landscape comes first, because StaticId and File look up squares in it, and the vehicle
  // config has to be in place before Make("Tank"). The script variables are filled last, once the
  // objects they refer to exist.
  void SetUp() override {
    Landscape &land = FlatLand(8, 32, 10.0f);
    LandscapeTestAccess::SetSeaLevel(land, 0.0f);
    InstallWorld(land);
    UseCrew(TankConfig);
    // A clock other than zero gives meaning to the check that the driver's timer is still Time(0).
    Glob().time = 20000;
    soldierType = new EntityAITypePlain(ParamEntryPtr());
    // A group of no centre.
    group = new AIGroup;
    mainSubgroup = new AISubgroup;
    group->SetMainSubgroup(mainSubgroup);
    // The bridge deck: a roadway at its own height, not the terrain's.
    roadtest::RoadModelSpec spec;
    spec.width = 20;
    spec.length = 20;
    spec.roadwayOnSurface = false;
    deckModel = roadtest::RoadModel("bridgedeck", spec);
    // The fixture holds no Ref to the deck, so the landscape's list is what keeps it. StaticId
    // uses x and z alone, which is why its y can be 0.
    File(new objlisttest::TestObject(deckModel, StaticId(Vector3P(120, 0, 120)), Object::Network), Vector3P(120, 25, 120));
    house = new objlisttest::TestObject(nullptr, StaticId(Vector3P(200, 0, 200)), Object::Primary);
    File(house, Vector3P(200, 10, 200));
    S = Soldier(Vector3P(50, 10, 50));
    H = new RecordingEntity(nullptr, soldierType, CreateObjectId{});
    // At y 55 the helicopter is 30 above the deck but 45 above the terrain, so the two possible
    // answers of getPos cannot be confused.
    H->SetPosition(Vector3P(120, 55, 120));
    tankType = Make("Tank");
    T = new Transport(tankType, nullptr, true);
    T->SetPosition(Vector3P(150, 10, 100));
    D = Soldier(Vector3P(150, 10, 100));
    // The link has two ends, the tank's driver and the vehicle known to the brain, and both have
    // to be set here and cut again in TearDown.
    T->GetInDriver(D, false);
    D->GetBrain()->SetInVehicle(T);
    StartScripts();
    auto *vars = world.GetMissionNamespace();
    // The scripts in the tests write S, H, T and D in capitals while the names are stored in lower
    // case; keep new names in lower case too.
    vars->VarSet("s", GameValueExt(S.GetRef()));
    vars->VarSet("h", GameValueExt(H.GetRef()));
    vars->VarSet("t", GameValueExt(T.GetRef()));
    vars->VarSet("d", GameValueExt(static_cast<Object *>(D)));
    vars->VarSet("house", GameValueExt(house.GetRef()));
  }
  void TearDown() override {
    // The evaluator goes first, then both ends of the link between driver and tank are cut before
    // the world is cleared. A test in which the driver already left passes through the same calls
    // with nothing left to undo.
    state.reset();
    if (D) D->GetBrain()->SetInVehicle(nullptr);
    T->SetDriver(nullptr);
    world.Clear();
    T = nullptr;
    ScriptGroupTest::TearDown();
  }
  // Objects are let go before the model and the types they use, and the global clock is put back
  // to zero.
  void Release() override {
    S = nullptr;
    H = nullptr;
    house = nullptr;
    deckModel = nullptr;
    tankType = nullptr;
    soldierType = nullptr;
    Glob().time = 0;
  }
  // The running number keeps ids distinct even when two objects share a square.
  ObjectId StaticId(const Vector3P &at) {
    int x, z;
    GLandscape->PositionToSquare(at.X(), at.Z(), x, z);
    return ObjectId::Static(x, z, nextStatic++);
  }
  void File(Object *object, const Vector3P &at) {
    Matrix4P frame = MIdentity;
    frame.SetPosition(at);
    // The frame is set before filing, so the object already stands in the square it is listed
    // under. Passing the same position to StaticId makes the id name that square too.
    object->SetTransform(frame);
    int x, z;
    GLandscape->PositionToSquare(at.X(), at.Z(), x, z);
    GLandscape->AddObjectToSquare(object, x, z);
  }
  // The local Ref ends with the call, so after Join the person lives on through whatever the group
  // keeps, and the caller gets a plain pointer. S takes a Ref of its own; D stays a plain pointer.
  Person *Soldier(const Vector3P &at) {
    Ref<Person> person = new Person(nullptr, soldierType, CreateObjectId{});
    person->Move(at);
    Join(person, mainSubgroup);
    return person;
  }
  // Counts lines and not occurrences: a line that holds the text twice adds one.
  int FrameLines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : terrain.frameLines.lines) n += line.find(text) != std::string::npos;
    return n;
  }

  Ref<EntityAITypePlain> soldierType;
  Ref<crewtest::OpenTransportType> tankType;
  Ref<LODShapeWithShadow> deckModel;
  Ref<Person> S;
  Ref<RecordingEntity> H;
  Ref<Transport> T;
  Person *D = nullptr;
  Ref<Object> house;
  int nextStatic = 1;
};

TEST_F(AcceptanceWorld, HeightsAreReadAboveTheGroundOrTheBridgeDeck) {
  EXPECT_TRUE(Near(Eval("getPos S"), {50, 50, 0})) << ErrorText();
  // The helicopter is at 55 and the deck at 25, which gives 30; measured from the terrain it would
  // be 45.
  EXPECT_TRUE(Near(Eval("getPos H"), {120, 120, 30})) << "over the deck, not the terrain";
  EXPECT_TRUE(Near(Eval("getPosASL S"), {50, 50, 10}));
}

// The steps share one soldier: first on the ground at 10, then 5 above it at 15, where the land
// contact goes. The malformed call comes last, since it leaves an error behind.
TEST_F(AcceptanceWorld, SetPosThroughAScriptPlacesOnTheSurface) {
  Eval("S setPos [100, 200]");
  EXPECT_TRUE(Near(S->GetTransform().Position(), Vector3P(100, 10, 200))) << ErrorText();
  Eval("S setPos [100, 200, 5]");
  EXPECT_TRUE(Near(S->GetTransform().Position(), Vector3P(100, 15, 200)));
  EXPECT_FALSE(S->GetLandContact());
  Eval("house setPos [10, 20, 3]");
  EXPECT_TRUE(Near(house->GetTransform().Position(), Vector3P(200, 10, 200))) << "a house of the map stays";
  Eval("S setPos [1]");
  EXPECT_NE(ErrorText().find("dim 1 3"), std::string::npos) << ErrorText();
}

TEST_F(AcceptanceWorld, SetPosAtTheOriginIsReportedAndShown) {
  Eval("S setPos [0, 0, 0]");
  EXPECT_EQ(FrameLines("Bad setPos 0,0,0 on unit"), 1);
  // The list is asserted not to be empty because calling back() on an empty one is undefined.
  ASSERT_FALSE(GEngine->Messages().empty());
  EXPECT_NE(std::string(GEngine->Messages().back().text.Data()).find("Bad setPos 0,0,0 on unit"), std::string::npos);
  EXPECT_TRUE(Near(S->GetTransform().Position(), Vector3P(0, 10, 0))) << "moved all the same";
}

TEST_F(AcceptanceWorld, TheTanksDriverMovedByAScriptLeavesItAtThePlace) {
  // The camera starts on the tank, so that its passing to the driver shows below.
  world.SetCameraOnObject(T);
  const Vector3P facing = D->GetTransform().Direction();
  // The speed is made non-zero so that the zero expected after the move proves it was cleared.
  D->SetSpeed(Vector3P(1, 2, 3));
  Eval("D setPos [60, 70]");
  EXPECT_EQ(T->GetDriver(), nullptr) << ErrorText();
  // Leaving the tank has its own path: the driver arrives at x 60, z 70 with his facing kept, and
  // the group gets a single notice. Height is not checked.
  EXPECT_NEAR(D->GetTransform().Position().X(), 60.0f, 1e-4f);
  EXPECT_NEAR(D->GetTransform().Position().Z(), 70.0f, 1e-4f);
  EXPECT_TRUE(Near(D->GetTransform().Direction(), facing));
  EXPECT_EQ(D->GetSpeed().SquareSize(), 0.0f);
  EXPECT_EQ(group->GetLeftVehicleNotices(), 1);
  EXPECT_EQ(world.GetCameraOn(), static_cast<Object *>(D));
  // Had he been placed like a soldier on foot, the timer would be 20000 plus PlacedTimerMs.
  EXPECT_EQ(D->GetTimer(), Time(0)) << "taken out, not placed";
  // The tank answers the body queries of a vehicle.
  EXPECT_EQ(Eval("handsHit T").GetScalar(), 1.0f);
  EXPECT_FALSE(Eval("canStand T").GetBool());
}

} // namespace objectstatecommandstest
