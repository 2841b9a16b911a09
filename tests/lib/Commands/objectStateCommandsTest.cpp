// The position, direction, velocity and damage commands on a flat world at
// height 10 (sea at 0): the height conventions of the readers, the setters'
// operand errors and non-finite operands, the move's notice and dropped
// shadows, and the damage and aircraft slots they reach.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/objectStateCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"

namespace objectstatecommandstest {

using gamevaluetest::ArgumentMessages;
using gamevaluetest::NumbersOf;
using objlisttest::TestObject;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

Matrix4P Frame(const Vector3P &aside, const Vector3P &up, const Vector3P &direction, const Vector3P &position) {
  Matrix4P m = MIdentity;
  m.SetDirectionAside(aside);
  m.SetDirectionUp(up);
  m.SetDirection(direction);
  m.SetPosition(position);
  return m;
}

GameValue Value(Object *object) { return GameValueExt(object); }

std::vector<float> Numbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

::testing::AssertionResult Near(const Vector3P &got, const Vector3P &expected) {
  if ((got - expected).Size() <= 1e-4f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.X() << ", " << got.Y() << ", " << got.Z() << ")";
}

::testing::AssertionResult Near(const GameValue &value, std::vector<float> expected) {
  const std::vector<float> got = Numbers(value);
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
  void SetFlyingHeight(float height) override { heights.push_back(height); }
  void LandAt(int airport) override { landings.push_back(airport); }
  void AssignToAirport(int airport) override { homes.push_back(airport); }
  std::vector<float> heights;
  std::vector<int> landings, homes;
};

// A network manager that records the damage it is asked to set.
class DamageNetwork : public gamevaluetest::ScriptNetwork {
public:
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
    Glob().time = 5000;
    RegisterGameStateExtTypes(state);
    entity = new RecordingEntity(nullptr, aiType, CreateObjectId{1, ObjectId::Vehicle(1)});
    entity->SetTransform(Frame(Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1), Vector3P(100, 10, 200)));
    plain = new TestObject(nullptr, ObjectId::Vehicle(40), Object::Temporary);
    plain->SetPosition(Vector3P(10, 13, 10));
  }
  ~ObjectStateWorld() override { Glob().time = 0; }
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  Vector3P Position(Object *object) const { return object->GetTransform().Position(); }

  roadtest::RoadScope scope{8, 10.0f};
  ArgumentMessages messages;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> aiType = new gamevaluetest::ScriptAIType;
  Ref<RecordingEntity> entity;
  Ref<Object> plain;
};

// ---- positions ----

TEST_F(ObjectStateWorld, GetPosReadsHeightByTheObjectsConvention) {
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(entity)), {100, 200, 0}));
  entity->SetPosition(Vector3P(100, 40, 200));
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(entity)), {100, 200, 30}));
  // A plain object without a model: its height above the surface.
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(plain)), {10, 10, 3}));
  EXPECT_TRUE(Near(ObjGetPos(&state, Value(nullptr)), {0, 0, 0}));
  EXPECT_TRUE(Near(ObjGetPosASL(&state, Value(entity)), {100, 200, 40}));
  EXPECT_TRUE(Near(ObjGetPosASL(&state, Value(nullptr)), {0, 0, 0}));
}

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
  ObjSetPos(&state, Value(plain), NumbersOf({GameValue(20.0f), GameValue(30.0f), GameValue(2.0f)}));
  EXPECT_TRUE(Near(Position(plain), Vector3P(20, 12, 30)));
}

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
    GameState fresh;
    RegisterGameStateExtTypes(fresh);
    const Matrix4P before = entity->GetTransform();
    c.command(&fresh, Value(entity), c.operand);
    const std::string error = fresh.GetErrorText().Data() ? fresh.GetErrorText().Data() : "";
    if (c.error.empty()) EXPECT_EQ(fresh.GetError(), EvalOK) << error;
    else EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(Near(Position(entity), before.Position()));
    EXPECT_TRUE(Near(entity->GetTransform().Direction(), before.Direction()));
    EXPECT_TRUE(Near(entity->GetSpeed(), VZero));
    EXPECT_EQ(entity->GetTotalDamage(), 0.0f);
  }
}

TEST_F(ObjectStateWorld, StaticMapObjectsAreNotMoved) {
  plain->SetObjectType(Object::Primary);
  ObjSetPos(&state, Value(plain), NumbersOf({GameValue(20.0f), GameValue(30.0f)}));
  ObjSetPosASL(&state, Value(plain), NumbersOf({GameValue(20.0f), GameValue(30.0f), GameValue(40.0f)}));
  EXPECT_TRUE(Near(Position(plain), Vector3P(10, 13, 10)));
}

TEST_F(ObjectStateWorld, SetPosAtTheOriginWarnsAndStillMoves) {
  ObjSetPos(&state, Value(entity), NumbersOf({GameValue(0.0f), GameValue(0.0f), GameValue(0.0f)}));
  EXPECT_TRUE(Near(Position(entity), Vector3P(0, 10, 0)));
}

TEST_F(ObjectStateWorld, SetPosASLReadsBackAndWakes) {
  ObjSetPosASL(&state, Value(entity), NumbersOf({GameValue(60.0f), GameValue(70.0f), GameValue(31.0f)}));
  EXPECT_TRUE(Near(ObjGetPosASL(&state, Value(entity)), {60, 70, 31}));
  EXPECT_NE(entity->GetLastMoved(), Time(0));
}

TEST_F(ObjectStateWorld, TheMoveTellsTheEntityAndDropsItsShadows) {
  int token = 0;
  entity->SetShadow(0, reinterpret_cast<RemmemberShadow *>(&token));
  entity->SetShadow(3, reinterpret_cast<RemmemberShadow *>(&token));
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
  NetworkManager::SetInstance(previous);
  ASSERT_EQ(network.moved.size(), 1u);
  EXPECT_EQ(network.moved[0].first, entity.GetRef());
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
    EXPECT_NEAR(ObjGetDir(&state, Value(entity)).GetScalar(), c.angle, 1e-4f);
  }
  EXPECT_EQ(ObjGetDir(&state, Value(nullptr)).GetScalar(), 0.0f);
}

TEST_F(ObjectStateWorld, SetDirStandsATiltedObjectUpright) {
  entity->SetTransform(Frame(Vector3P(1, 0, 0), Vector3P(0, 0.8f, -0.6f), Vector3P(0, 0.6f, 0.8f), Vector3P(5, 10, 5)));
  ObjSetDir(&state, Value(entity), GameValue(90.0f));
  EXPECT_TRUE(Near(entity->GetTransform().Direction(), Vector3P(1, 0, 0)));
  EXPECT_TRUE(Near(entity->GetTransform().DirectionUp(), Vector3P(0, 1, 0)));
  EXPECT_NEAR(ObjGetDir(&state, Value(entity)).GetScalar(), 90.0f, 1e-4f);
}

// ---- velocity ----

TEST_F(ObjectStateWorld, VelocityIsInScriptOrderAndSpeedInKmh) {
  entity->SetSpeed(Vector3P(3, 0, 4));
  EXPECT_TRUE(Near(ObjGetVelocity(&state, Value(entity)), {3, 4, 0}));
  EXPECT_NEAR(ObjGetSpeed(&state, Value(entity)).GetScalar(), 18.0f, 1e-4f);
  ObjSetVelocity(&state, Value(entity), NumbersOf({GameValue(1.0f), GameValue(2.0f), GameValue(3.0f)}));
  EXPECT_TRUE(Near(entity->GetSpeed(), Vector3P(1, 3, 2)));
  EXPECT_EQ(ObjGetSpeed(&state, Value(plain)).GetScalar(), 0.0f);
  EXPECT_TRUE(Near(ObjGetVelocity(&state, Value(plain)), {0, 0, 0}));
}

// ---- damage ----

TEST_F(ObjectStateWorld, DamageIsCappedAndSetLocallyOrAskedOfTheOwner) {
  plain->SetDamageValue(1.4f);
  EXPECT_EQ(ObjGetDammage(&state, Value(plain)).GetScalar(), 1.0f);
  EXPECT_EQ(ObjGetDammage(&state, Value(nullptr)).GetScalar(), 0.0f);

  entity->SetDamage(1.0f);
  ASSERT_TRUE(entity->IsDestroyed());
  ObjSetDammage(&state, Value(entity), GameValue(0.5f));
  EXPECT_FALSE(entity->IsDestroyed());
  EXPECT_NEAR(entity->GetTotalDamage(), 0.5f, 1e-6f);

  DamageNetwork network;
  NetworkManager *previous = NetworkManager::SetInstance(&network);
  entity->SetLocal(false);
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

TEST_F(ObjectStateWorld, BodyQueriesOfAVehicleGiveTheNeutralAnswers) {
  EXPECT_EQ(ObjHandsHit(&state, Value(entity)).GetScalar(), 1.0f);
  EXPECT_FALSE(ObjCanStand(&state, Value(entity)).GetBool());
}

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
  EXPECT_FALSE(ObjCanStand(&state, Value(soldier)).GetBool());
  EXPECT_EQ(ObjHandsHit(&state, Value(soldier)).GetScalar(), 1.0f);
  ObjSetVelocity(&state, Value(soldier), NumbersOf({GameValue(1.0f), GameValue(2.0f), GameValue(3.0f)}));
  EXPECT_TRUE(Near(soldier->GetSpeed(), Vector3P(1, 3, 2)));
}

// ---- aircraft ----

TEST_F(ObjectStateWorld, AircraftCommandsReachTheirSlotsWithRoundedAirports) {
  ObjSetFlyingHeight(&state, Value(entity), GameValue(50.0f));
  ObjLandAt(&state, Value(entity), GameValue(1.4f));
  ObjAssignToAirport(&state, Value(entity), GameValue(0.0f));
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
  ASSERT_EQ(side.GetType(), GameSide);
  EXPECT_EQ(static_cast<GameDataSide *>(side.GetData())->GetSide(), TSideUnknown);
}

} // namespace objectstatecommandstest
