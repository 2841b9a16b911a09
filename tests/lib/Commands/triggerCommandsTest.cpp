// Trigger creation, attributes and effects, guarded points and side
// friendship on flat terrain at height 10 of 20 x 20 squares of 50 m:
// centres WEST, EAST and LOGIC (no ENEMY centre), group G with two
// waypoints, trigger T, soldier S, tank K at (500, 10, 600) and a bridge
// deck at 14 over (300, 400). The world makes "EmptyDetector" triggers on
// a model whose bounding centre is 1.5 m up; a recording network manager
// takes the announcements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/triggerCommands.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"

namespace triggercommandstest {

using gamevaluetest::NumbersOf;

// Stands in for the network layer while a test runs: it sends nothing and keeps each announcement
// in call order, so a test can compare exactly what was announced. SetUp installs it and TearDown
// puts the former instance back.
class TriggerNetwork : public NetworkManager {
public:
  // The entity is a bare pointer, used for identity checks and not owned here.
  struct Vehicle {
    Entity *entity;
    int32_t list;
    std::string name;
    int32_t index;
  };
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    // The text of an RString can be null, and building a std::string from null is undefined, so
    // null is recorded as "".
    vehicles.push_back({entity, list, name.Data() ? name.Data() : "", index});
    return true;
  }
  void UpdateObject(AICenter *center) override { centers.push_back(center); }
  std::vector<Vehicle> vehicles;
  std::vector<AICenter *> centers;
};

// The factory answers one exact, case-sensitive type name and returns null for others, which is
// what the "NoSuchType" case relies on. The type and model fields must be filled before a trigger
// is created, as SetUp does.
class TriggerWorld : public gamevaluetest::ScriptWorld {
public:
  Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *, bool) override {
    if (!typeName || std::strcmp(typeName, "EmptyDetector") != 0) return nullptr;
    return Ref<Entity>(new Detector(type, model, CreateObjectId{}));
  }
  Ref<EntityType> type;
  Ref<LODShapeWithShadow> model;
};

class TriggerCommandsTest : public ::testing::Test {
protected:
  // Runs before the first fixture object, and so before its GameState member, is constructed. A
  // table hook that is already set is left alone, since the variable is shared by the whole test
  // program.
  static void SetUpTestSuite() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  }
  void SetUp() override {
    previousWorld = GWorld;
    GWorld = &world;
    // SetInstance hands back the manager it replaces, which TearDown needs to restore it.
    previousNetwork = NetworkManager::SetInstance(&network);
    RegisterGameStateExtTypes(state);
    world.type = type;
    roadtest::RoadModelSpec spec;
    // This raises a created trigger above the ground: surface 10 plus 1.5 gives the 11.5 expected
    // in the creation test.
    spec.boundingCenter = Vector3P(0, 1.5f, 0);
    world.model = roadtest::RoadModel("emptydetector", spec);
    // TEnemy is left out on purpose of the tests: commands naming that side find no centre, and
    // the tests expect them to change nothing.
    for (int side : {int(TWest), int(TEast), int(TLogic)}) {
      centers[side] = new AICenter(side);
      world.SetCenter(side, centers[side]);
    }
    group = new AIGroup(true);
    centers[TWest]->AddGroup(group, 1);
    // Gives valid indexes 0 and 1, so Waypoint(1) exists and Waypoint(5) is out of range.
    group->Waypoints().Resize(2);
    trigger = new Detector(type, nullptr, CreateObjectId{});
    soldier = new EntityAI(nullptr, type, CreateObjectId{});
    tank = new EntityAI(nullptr, type, CreateObjectId{});
    // Well away from the positions passed to the guarded point command, so a point taken from the
    // tank can't be mistaken for the given one.
    tank->SetPosition(Vector3P(500, 10, 600));
    // A bridge deck at 14 over (300, 400).
    roadtest::RoadModelSpec deck;
    deck.roadwayOnSurface = false;
    land.Place(roadtest::RoadModel("bridgedeck", deck), Vector3P(300, 14, 400));
  }
  // Empties the entity lists and detaches the centres while the test world is still the current
  // one, and only then restores the two globals. The default namespace is cleared so that
  // variables set by one test don't reach the next.
  void TearDown() override {
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.SensorsMap().Clear();
    for (int side : {int(TWest), int(TEast), int(TLogic)}) world.SetCenter(side, nullptr);
    NetworkManager::SetInstance(previousNetwork);
    GWorld = previousWorld;
    GetDefaultNamespace()->Clear();
  }
  GameValue Obj(Object *object) { return GameValueExt(object); }
  GameValue T() { return Obj(trigger.GetRef()); }
  GameValue Side(int side) { return CreateGameSide(side); }
  GameValue Str(const char *text) { return GameValue(RString(text)); }
  GameValue Num(float number) { return GameValue(number); }
  GameValue Flag(bool flag) { return GameValue(flag); }
  // A waypoint operand is the array [group, index]; the index isn't checked here, so a test can
  // pass one out of range.
  GameValue Waypoint(int index) { return NumbersOf({GameValueExt(group.GetRef()), Num(float(index))}); }
  // Reads the error and resets it, so each call reports what happened since the previous one. The
  // text is copied before the reset. A command whose error isn't read leaves it for the next call
  // of Error().
  std::string Error() {
    std::string text = state.GetErrorText().Data() ? state.GetErrorText().Data() : "";
    state.SetError(EvalOK);
    return text;
  }
  // Builds the expected text in the order found type, then expected type, using the evaluator's
  // own type names. A union such as GameObject | GameArray is passed through as one expected type.
  std::string TypeError(const GameType &found, const GameType &expected) {
    return std::string("type ") + state.GetTypeName(found).Data() + " " + state.GetTypeName(expected).Data();
  }

  // Members are destroyed in reverse order of declaration, so the references to entities, group
  // and centres go before the evaluator, the network, the world and the land.
  roadtest::RoadScope land{20, 10.0f};
  gamevaluetest::ArgumentMessages messages;
  TriggerWorld world;
  TriggerNetwork network;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> type = new gamevaluetest::ScriptAIType;
  // Indexed by side number; entries for sides without a centre stay null.
  Ref<AICenter> centers[8];
  Ref<AIGroup> group;
  Ref<Detector> trigger;
  Ref<EntityAI> soldier, tank;
  World *previousWorld = nullptr;
  NetworkManager *previousNetwork = nullptr;
};

// ---- trigger attributes ----

TEST_F(TriggerCommandsTest, TheAreaIsStoredWithItsLongerExtentFirstAndBadArraysReport) {
  // The operand gives its angle in degrees, the expectations are in radians. For 50 x 100 at 0
  // degrees the extents swap and the area turns by a quarter, so a = 100, b = 50 and the angle is
  // pi/2; the focus is sqrt(100 * 100 - 50 * 50) = 86.60254. The second case describes the same
  // area without a swap. Equal extents need no turn and have focus 0.
  struct Case {
    GameValue area;
    float a, b, angle, focus;
    bool rectangular;
  } cases[] = {
      {NumbersOf({Num(50), Num(100), Num(0), Flag(false)}), 100, 50, 1.5707964f, 86.60254f, false},
      {NumbersOf({Num(100), Num(50), Num(90), Flag(true)}), 100, 50, 1.5707964f, 86.60254f, true},
      {NumbersOf({Num(60), Num(60), Num(0), Flag(false)}), 60, 60, 0, 0, false},
  };
  for (const Case &c : cases) {
    TriggerSetArea(&state, T(), c.area);
    EXPECT_EQ(Error(), "");
    EXPECT_FLOAT_EQ(trigger->GetA(), c.a);
    EXPECT_FLOAT_EQ(trigger->GetB(), c.b);
    EXPECT_FLOAT_EQ(trigger->GetSinAngle(), std::sin(c.angle));
    EXPECT_NEAR(trigger->GetFocus(), c.focus, 1e-3f);
    EXPECT_EQ(trigger->IsRectangular(), c.rectangular);
  }
  // In the "dim" texts the first number is the size found and the second the size wanted: "dim 3
  // 4" is three elements where four are needed.
  struct Bad {
    GameValue area;
    std::string error;
  } bad[] = {
      {NumbersOf({Num(1), Num(2), Num(3)}), "dim 3 4"},
      {NumbersOf({Num(1), Str("b"), Num(0), Flag(false)}), TypeError(GameString, GameScalar)},
      {NumbersOf({Num(1), Num(2), Num(0), Num(1)}), TypeError(GameScalar, GameBool)},
  };
  for (const Bad &c : bad) {
    TriggerSetArea(&state, T(), c.area);
    EXPECT_EQ(Error(), c.error);
    // 60 comes from the last good case. The bad arrays start with 1, so a value stored before the
    // later elements were checked would show here.
    EXPECT_FLOAT_EQ(trigger->GetA(), 60) << "unchanged";
  }
  // On a soldier: a good array does nothing, a bad one still reports.
  TriggerSetArea(&state, Obj(soldier), NumbersOf({Num(5), Num(5), Num(0), Flag(false)}));
  EXPECT_EQ(Error(), "");
  TriggerSetArea(&state, Obj(soldier), NumbersOf({Num(1), Num(2), Num(3)}));
  EXPECT_EQ(Error(), "dim 3 4");
}

// Names are matched without regard to case, as "west" and "PRESENT" both show. An unknown name
// isn't refused: it is stored as EnumValueNotFound, and the activation type given in the same
// array still takes effect.
TEST_F(TriggerCommandsTest, ActivationTimeoutAndStatementsAreStoredAndTheStatementsRun) {
  TriggerSetActivation(&state, T(), NumbersOf({Str("west"), Str("east d"), Flag(true)}));
  EXPECT_EQ(trigger->GetActivationBy(), ASAWest);
  EXPECT_EQ(trigger->GetActivationType(), ASATEastDetected);
  EXPECT_TRUE(trigger->IsRepeating());
  TriggerSetActivation(&state, T(), NumbersOf({Str("nobody"), Str("PRESENT"), Flag(false)}));
  EXPECT_EQ(int32_t(trigger->GetActivationBy()), EnumValueNotFound);
  EXPECT_EQ(trigger->GetActivationType(), ASATPresent);
  TriggerSetActivation(&state, T(), NumbersOf({Str("WEST")}));
  EXPECT_EQ(Error(), "dim 1 3");
  TriggerSetActivation(&state, T(), NumbersOf({Num(2), Str("PRESENT"), Flag(true)}));
  EXPECT_EQ(Error(), TypeError(GameScalar, GameString));

  // The three times are stored in the order given and not sorted, so the minimum may hold the
  // largest number.
  TriggerSetTimeout(&state, T(), NumbersOf({Num(15), Num(10), Num(5), Flag(false)}));
  EXPECT_EQ(trigger->GetTimeoutMin(), 15);
  EXPECT_EQ(trigger->GetTimeoutMid(), 10);
  EXPECT_EQ(trigger->GetTimeoutMax(), 5);

  TriggerSetStatements(&state, T(), NumbersOf({Str("this"), Str("x = 1")}));
  EXPECT_EQ(Error(), "dim 2 3");
  TriggerSetStatements(&state, T(), NumbersOf({Str("this"), Str("x = 1"), Str("x = 0")}));
  EXPECT_EQ(Error(), "");
  EXPECT_STREQ(trigger->GetCondition().Data(), "this");
  // Called directly instead of through simulation, so the statements run whatever the condition
  // says. They write into the mission namespace: activation leaves x at 1, deactivation then sets
  // it to 0.
  trigger->OnActivate(trigger);
  GameValue x;
  ASSERT_TRUE(world.GetMissionNamespace()->VarGet("x", x));
  EXPECT_EQ(x.GetScalar(), 1.0f);
  trigger->OnDeactivate();
  ASSERT_TRUE(world.GetMissionNamespace()->VarGet("x", x));
  EXPECT_EQ(x.GetScalar(), 0.0f);
}

// ---- guarded points ----

TEST_F(TriggerCommandsTest, AGuardedPointStandsOnTheGroundOrAtTheVehicleOrMapObject) {
  const GameValue none = Obj(nullptr);
  // Static map objects have negative ids: a number from 0 up names none,
  // and the given point stays.
  struct Case {
    // The third element decides before the vehicle does. With -1 the vehicle's position is used,
    // or the given point when the vehicle is null; with 5 the tank is passed over although it is
    // there. The expected heights 10 and 14 show that a given point rests on the bridge deck where
    // there is one, otherwise on the terrain.
    GameValue operand;
    Vector3P point;
  } cases[] = {
      {NumbersOf({Side(TWest), NumbersOf({Num(100), Num(200)}), Num(-1), none}), Vector3P(100, 10, 200)},
      {NumbersOf({Side(TWest), NumbersOf({Num(300), Num(400)}), Num(-1), none}), Vector3P(300, 14, 400)},
      {NumbersOf({Side(TWest), NumbersOf({Num(100), Num(200)}), Num(-1), Obj(tank)}), Vector3P(500, 10, 600)},
      {NumbersOf({Side(TWest), NumbersOf({Num(100), Num(200)}), Num(5), Obj(tank)}), Vector3P(100, 10, 200)},
  };
  // A reference to the centre's own list, so sizes and points read after a command are the current
  // ones.
  const AutoArray<Vector3P> &points = centers[TWest]->GuardedPoints();
  for (const Case &c : cases) {
    const int before = points.Size();
    GuardedPointCreate(&state, c.operand);
    EXPECT_EQ(Error(), "");
    // Exactly one point is appended per call; the assertion stops the test before an index past
    // the end is read.
    ASSERT_EQ(points.Size(), before + 1);
    EXPECT_FLOAT_EQ(points[before].X(), c.point.X());
    EXPECT_FLOAT_EQ(points[before].Y(), c.point.Y());
    EXPECT_FLOAT_EQ(points[before].Z(), c.point.Z());
  }
  // A side without a centre is silent, while wrong types and sizes report. A position may have two
  // or three elements, and the error for a shorter one names three.
  struct Bad {
    GameValue operand;
    std::string error;
  } bad[] = {
      {NumbersOf({Side(TEnemy), NumbersOf({Num(1), Num(2)}), Num(-1), none}), ""},
      {NumbersOf({Num(1), NumbersOf({Num(1), Num(2)}), Num(-1), none}), TypeError(GameScalar, GameSide)},
      {NumbersOf({Side(TWest), NumbersOf({Num(1), Num(2)}), Str("x"), none}), TypeError(GameString, GameScalar)},
      {NumbersOf({Side(TWest), NumbersOf({Num(1)}), Num(-1), none}), "dim 1 3"},
      {NumbersOf({Side(TWest), NumbersOf({Num(1), Num(2)}), Num(-1)}), "dim 3 4"},
  };
  const int count = points.Size();
  for (const Bad &c : bad) {
    GuardedPointCreate(&state, c.operand);
    EXPECT_EQ(Error(), c.error);
  }
  // None of the bad operands may leave a point behind, including those whose fault lies in the
  // last elements.
  EXPECT_EQ(points.Size(), count);
}

// ---- friendship ----

TEST_F(TriggerCommandsTest, FriendshipIsOneWayAndEveryCentreChangeIsAnnounced) {
  // The second pass sets a value that is already 0.5, and it is announced again: the announcement
  // depends neither on the mode nor on a real change.
  for (int mode : {World::GModeNetware, World::GModeArcade}) {
    world.SetMode(mode);
    network.centers.clear();
    CenterSetFriend(&state, Side(TWest), NumbersOf({Side(TEast), Num(0.5f)}));
    EXPECT_EQ(centers[TWest]->GetFriendship(TEast), 0.5f);
    // A friendship of exactly 0.5 already counts as enemy. The opposite direction, EAST towards
    // WEST, keeps its 1.0.
    EXPECT_TRUE(centers[TWest]->IsEnemy(TEast));
    EXPECT_FALSE(centers[TWest]->IsFriendly(TEast));
    EXPECT_EQ(centers[TEast]->GetFriendship(TWest), 1.0f);
    EXPECT_EQ(network.centers, (std::vector<AICenter *>{centers[TWest].GetRef()})) << mode;
  }
  network.centers.clear();
  CenterSetFriend(&state, Side(TWest), NumbersOf({Side(TLogic), Num(1)}));
  EXPECT_EQ(network.centers, (std::vector<AICenter *>{centers[TWest].GetRef()}));
  // Setting LOGIC must disturb no other entry: EAST keeps the 0.5 from the loop above and the rest
  // read 1.
  for (int side = 0; side < AICenter::FriendshipSides; ++side)
    EXPECT_EQ(centers[TWest]->GetFriendship(side), side == TEast ? 0.5f : 1.0f);
  network.centers.clear();
  // Without a centre for the left side there is nothing to change and nothing to announce.
  CenterSetFriend(&state, Side(TEnemy), NumbersOf({Side(TEast), Num(1)}));
  EXPECT_TRUE(network.centers.empty());
  CenterSetFriend(&state, Side(TWest), NumbersOf({Side(TEast)}));
  EXPECT_EQ(Error(), "dim 1 2");
  CenterSetFriend(&state, Side(TWest), NumbersOf({Side(TEast), Str("1")}));
  EXPECT_EQ(Error(), TypeError(GameString, GameScalar));
}

// ---- creation ----

TEST_F(TriggerCommandsTest, ANewTriggerStandsOnTheSurfaceAboveItsModelsCentreAndIsListed) {
  world.SetMode(World::GModeNetware);
  // The position is [x, z, height], so 200 ends up in Z. The result Y is 11.5; a 10 counted as
  // height above the ground would have given 21.5.
  GameValue made = TriggerCreate(&state, NumbersOf({Str("EmptyDetector"), NumbersOf({Num(100), Num(200), Num(10)})}));
  // The cast gives null for a null object as well as for another class, so the assertion below
  // covers both before the pointer is used.
  auto *created = dynamic_cast<Detector *>(GetValueObject(made));
  ASSERT_NE(created, nullptr);
  const Vector3P at = created->GetWorldPosition();
  EXPECT_FLOAT_EQ(at.X(), 100);
  EXPECT_FLOAT_EQ(at.Y(), 11.5f);
  EXPECT_FLOAT_EQ(at.Z(), 200);
  // Up along Y and forward along Z: the new trigger is unrotated.
  EXPECT_FLOAT_EQ(created->Transform().DirectionUp().Y(), 1);
  EXPECT_FLOAT_EQ(created->Transform().Direction().Z(), 1);
  // Either list will do; the test fixes that the trigger is simulated by the world, not how often.
  EXPECT_TRUE(world.SlowVehicles().Find(created) >= 0 || world.VerySlowVehicles().Find(created) >= 0);
  ASSERT_GT(world.SensorsMap().Size(), 0);
  // The newest sensor is the last entry, compared by address as an Object.
  EXPECT_EQ(world.SensorsMap()[world.SensorsMap().Size() - 1].GetLink(), static_cast<Object *>(created));
  ASSERT_EQ(network.vehicles.size(), 1u);
  EXPECT_EQ(network.vehicles[0].entity, static_cast<Entity *>(created));
  EXPECT_EQ(network.vehicles[0].list, 6);
  EXPECT_EQ(network.vehicles[0].index, -1);
  // Its settings are the trigger's own defaults.
  EXPECT_STREQ(created->GetCondition().Data(), Detector(type, nullptr, CreateObjectId{}).GetCondition().Data());

  // In this mode the trigger is still created but not announced, unlike changes of friendship,
  // which are announced in both modes.
  world.SetMode(World::GModeArcade);
  network.vehicles.clear();
  EXPECT_NE(GetValueObject(TriggerCreate(&state, NumbersOf({Str("EmptyDetector"), NumbersOf({Num(1), Num(2)})}))),
            nullptr);
  EXPECT_TRUE(network.vehicles.empty());

  // A failed creation answers a null object. Bad arrays also report, but a type the world can't
  // make leaves no error.
  EXPECT_EQ(GetValueObject(TriggerCreate(&state, NumbersOf({Str("EmptyDetector")}))), nullptr);
  EXPECT_EQ(Error(), "dim 1 2");
  EXPECT_EQ(GetValueObject(TriggerCreate(&state, NumbersOf({Num(5), NumbersOf({Num(1), Num(2)})}))), nullptr);
  EXPECT_EQ(Error(), TypeError(GameScalar, GameString));
  EXPECT_EQ(GetValueObject(TriggerCreate(&state, NumbersOf({Str("NoSuchType"), NumbersOf({Num(1), Num(2)})}))), nullptr);
  EXPECT_EQ(Error(), "");
}

// ---- effects ----

TEST_F(TriggerCommandsTest, EffectSettersReachTriggersAndWaypointsAfterTheirArrayChecks) {
  // The target is a trigger object or a [group, index] array. The other waypoint must keep its
  // default "true". An index out of range and an object that is no trigger are ignored silently,
  // whereas an array of the wrong size reports.
  EffectSetCondition(&state, T(), Str("alive S"));
  EXPECT_STREQ(trigger->Effects().condition.Data(), "alive S");
  EffectSetCondition(&state, Waypoint(1), Str("w1"));
  EXPECT_STREQ(group->Waypoints()[1].effects.condition.Data(), "w1");
  EXPECT_STREQ(group->Waypoints()[0].effects.condition.Data(), "true");
  EffectSetCondition(&state, Waypoint(5), Str("none"));
  EffectSetCondition(&state, Obj(soldier), Str("none"));
  EXPECT_EQ(Error(), "");
  EffectSetCondition(&state, NumbersOf({GameValueExt(group.GetRef())}), Str("none"));
  EXPECT_EQ(Error(), "dim 1 2");

  EffectSetSound(&state, T(), NumbersOf({Str("a"), Str("b"), Str("c"), Str("d")}));
  // Refers to the trigger's live effects, so the checks below see each later command's result
  // without fetching them again.
  const ArcadeEffects &effects = trigger->Effects();
  EXPECT_STREQ(effects.sound.Data(), "a");
  EXPECT_STREQ(effects.voice.Data(), "b");
  EXPECT_STREQ(effects.soundEnv.Data(), "c");
  EXPECT_STREQ(effects.soundDet.Data(), "d");
  EffectSetSound(&state, T(), NumbersOf({Str("x"), Str("x"), Str("x")}));
  EXPECT_EQ(Error(), "dim 3 4");
  // The array is checked before the target is looked at, so a soldier, which has no effects to
  // set, still gets the type error.
  EffectSetSound(&state, Obj(soldier), NumbersOf({Str("x"), Str("x"), Num(1), Str("x")}));
  EXPECT_EQ(Error(), TypeError(GameScalar, GameString));
  EffectSetSound(&state, T(), NumbersOf({Str("x"), Str("x"), Num(1), Str("x")}));
  EXPECT_EQ(Error(), TypeError(GameScalar, GameString));
  // The first two texts were valid, yet "x" wasn't stored: the four sounds are set together or not
  // at all.
  EXPECT_STREQ(effects.sound.Data(), "a") << "nothing changed";

  EffectSetMusic(&state, T(), Str("track1"));
  EXPECT_STREQ(effects.track.Data(), "track1");

  EffectSetTitle(&state, T(), NumbersOf({Str("text"), Str("black out"), Str("Hello")}));
  EXPECT_EQ(effects.titleType, ArcadeEffects::TitleText);
  EXPECT_EQ(effects.titleEffect, TitBlackOut);
  EXPECT_STREQ(effects.title.Data(), "Hello");
  EffectSetTitle(&state, Obj(soldier), NumbersOf({Str("NONE"), Str("PLAIN"), Str("")}));
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(effects.titleType, ArcadeEffects::TitleText);
  // "MOVIE" and "fizz" name no title type or effect; both are stored as EnumValueNotFound,
  // replacing the earlier values.
  EffectSetTitle(&state, T(), NumbersOf({Str("MOVIE"), Str("fizz"), Str("")}));
  EXPECT_EQ(effects.titleType, EnumValueNotFound);
  EXPECT_EQ(effects.titleEffect, EnumValueNotFound);
  EffectSetMusic(&state, Num(3), Str("x"));
  EXPECT_EQ(Error(), TypeError(GameScalar, GameObject | GameArray));
}

// Follows the stored EnumValueNotFound values into the code that uses them: simulation steps,
// activation and title playing. Apart from the check that the statement ran, the test passes by
// reaching its end.
TEST_F(TriggerCommandsTest, UnknownActivationAndTitleValuesStepActivateAndPlayWithoutACrash) {
  TriggerSetActivation(&state, T(), NumbersOf({Str("nobody"), Str("PRESENT"), Flag(false)}));
  TriggerSetStatements(&state, T(), NumbersOf({Str("true"), Str("fired = 1"), Str("")}));
  EffectSetTitle(&state, T(), NumbersOf({Str("MOVIE"), Str("fizz"), Str("text")}));
  for (int i = 0; i < 4; ++i) trigger->Simulate(Detector::SimulationStep, 0);
  trigger->OnActivate(trigger);
  GameValue fired;
  EXPECT_TRUE(world.GetMissionNamespace()->VarGet("fired", fired));
  // A known type is needed here so that the unknown effect is met together with a title that is
  // really to be shown.
  EffectSetTitle(&state, T(), NumbersOf({Str("TEXT"), Str("fizz"), Str("text")}));
  PlayArcadeMusicAndTitle(trigger->Effects());
}

} // namespace triggercommandstest
