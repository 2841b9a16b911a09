// The boat type and boat: the engine effect keys, the points read from the
// model, the path costs of small and big boats, construction, the boat's
// answers to its bases' queries, the get-in point over the highest ground,
// its network messages (108, 109) with the refusals of a peer's bad values,
// and its save game.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipMessages.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/shipFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"

namespace shiptest {

using messagetest::Receive;

// Builds its own small vehicle configuration and checks a boat type, its boats and their messages
// against fixed numbers. The fixture turns the configuration into a small boat type and two boats:
// owner is filled with known values, and remote, which is not local, receives them. Send puts a
// boat's state into a message, which a test may alter before Receive applies it to remote. The
// test subclasses open up protected members and replace the mass and surface queries, so results
// don't depend on a real model or terrain. The configuration has to be in use before a type is
// made, and a type before its boats.
std::string Config() {
  std::string text = "class NewTurret { TURRET_KEYS; };\nclass CfgVehicles {\n";
  // NewTurret stands at the top level of the text, before CfgVehicles, so that Front can inherit
  // from it here. The top speed of 36 is 10 m/s, which the speed ratio and field size tests rely
  // on.
  text += ShipClass("Boat", "maxSpeed = 36; armor = 10; fuelCapacity = 50; transportSoldier = 1;"
                            "class Turrets { class Front : NewTurret {}; };");
  // A top speed of 0 covers the cases where a ratio to the top speed has no divisor.
  text += ShipClass("Still", "maxSpeed = 0; armor = 10; fuelCapacity = 50;");
  // The last argument names the entry to leave out, so this class is missing just its left engine
  // effect.
  text += ShipClass("NoLeft", "maxSpeed = 36; armor = 10;", "leftEngineEffect");
  text += "};\n";
  return text;
}

// A boat type whose shape size the tests set.
class TestShipType : public ShipType {
public:
  using ShipType::ShipType;
  // The size stays set when the model data are bound again.
  void SetShapeSize(float size) { _shapeSize = _testSize = size; }
  // The base runs first and the test's size is written after it, so whatever the base leaves in
  // _shapeSize gives way to the test's value.
  void InitShape() override {
    ShipType::InitShape();
    if (_testSize > 0.0f) _shapeSize = _testSize;
  }

private:
  // Zero means that no size was given, and InitShape then keeps the one from the base.
  float _testSize = 0.0f;
};

// A boat whose members the tests set, whose surface queries answer from a
// table, and whose turret moves are counted.
class TestShip : public ShipWithAI {
public:
  using ShipWithAI::ShipWithAI;
  // The two masses are fixed and must stay reciprocal to each other: 1000 and 1/1000.
  float GetMass() const override { return 1000.0f; }
  float GetInvMass() const override { return 1.0f / 1000.0f; }
  // Counts the call and then passes it on, so the turrets still move as they do in the base.
  void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) override {
    ++turretMoves;
    ShipWithAI::MoveTurrets(oldOrientation, newOrientation);
  }
  // With surface unset the real query answers, and noSurface has no effect. With both set the
  // query fails and leaves y untouched.
  bool GetInSurfaceY(const Vector3P &position, float &y) const override {
    if (!surface) return Ship::GetInSurfaceY(position, y);
    if (noSurface) return false;
    // The surface is a step at x 0.5: a point at x 0 gets height 0, one at x 3 gets height 2. The
    // height found thus tells which point was asked about.
    y = position.X() < 0.5f ? 0.0f : 2.0f;
    return true;
  }
  // Writes the throttles as given, without holding them to a range, and keeps the actual and the
  // wanted ones apart.
  void SetThrusts(float left, float right, float leftWanted, float rightWanted) {
    _thrustL = left;
    _thrustR = right;
    _thrustLWanted = leftWanted;
    _thrustRWanted = rightWanted;
  }
  void SetPitchVariation(float v) { _pitchVariation = v; }
  void SetSink(float sink) { _sink = sink; }
  void SetStop(const Vector3P &position, StopState state) {
    _stopPosition = position;
    _stopState = state;
  }
  // Each value differs from the one a new boat has, because a member at its default isn't written
  // to the save game and would go untested. The numbers are exact in binary, so they survive the
  // text form unchanged, and they lie within the ranges a received message is held to.
  void SetAllSaved() {
    _pilotBrake = true;
    SetThrusts(0.5f, -0.25f, 0.75f, -0.5f);
    _sink = 3.5f;
    _turnSpeedWanted = 0.125f;
    SetStop(Vector3P(10, 2, 30), SSFindPath);
  }
  // Uses EXPECT throughout, so one run reports each member that differs rather than stopping at
  // the first.
  void ExpectSavedEqual(const TestShip &o) const {
    EXPECT_EQ(_pilotBrake, o._pilotBrake);
    EXPECT_FLOAT_EQ(_thrustL, o._thrustL);
    EXPECT_FLOAT_EQ(_thrustR, o._thrustR);
    EXPECT_FLOAT_EQ(_thrustLWanted, o._thrustLWanted);
    EXPECT_FLOAT_EQ(_thrustRWanted, o._thrustRWanted);
    EXPECT_FLOAT_EQ(_sink, o._sink);
    EXPECT_FLOAT_EQ(_turnSpeedWanted, o._turnSpeedWanted);
    EXPECT_EQ(_stopPosition, o._stopPosition);
    EXPECT_EQ(_stopState, o._stopState);
  }
  void SetSpeedVector(const Vector3P &speed) { _speed = speed; }
  // Counts from construction on, so a test compares the count before and after a step.
  int turretMoves = 0;
  bool surface = false;
  bool noSurface = false;
};

// The tests look for these keys in three saves: present when the members are set, absent when they
// are at their defaults, and absent in the save made with 0x10005. A newly saved member needs its
// key here, a value in SetAllSaved and a line in ExpectSavedEqual.
const char *const SavedKeys[] = {"pilotBrake",    "thrustL", "thrustLWanted",   "thrustR",     "thrustRWanted",
                                 "sink",          "turnSpeedWanted", "stopPosition", "stopState"};

// An array is written as "stopPosition[]=", a plain value as "sink=", so both forms are tried. The
// equals sign keeps "thrustL" from matching "thrustLWanted=".
bool HasKey(const std::string &text, const std::string &key) {
  return text.find(key + "=") != std::string::npos || text.find(key + "[]=") != std::string::npos;
}

class ShipTest : public airtest::AirTypeTest {
protected:
  // The order matters: the world, scene and network are set first, then the configuration, then
  // the type that is looked up in it by name, and last the boats, which New builds on that type.
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene, {.time = 100000, .network = &network});
    UseCrew(Config());
    type = Make("Boat");
    owner = New();
    remote = New();
    remote->SetLocal(false);
  }
  // Undoes SetUp in reverse. The boats go before their types, and both go while the globals are
  // still set, so their destructors still find the world and scene in place.
  void TearDown() override {
    owner = nullptr;
    remote = nullptr;
    type = nullptr;
    types.clear();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  // Gives a new type on each call, even for a name used before, so a test can enlarge one "Boat"
  // while type stays small. The reference kept in types makes the raw pointer valid until
  // TearDown. The size of 10 counts as a small boat.
  TestShipType *Make(const char *name) {
    Ref<TestShipType> made = typetest::LoadType<TestShipType>(name);
    made->SetShapeSize(10.0f);
    types.push_back(made);
    return made;
  }
  // The boat is built on the member type, which must be set by then, and its tank is filled to the
  // 50 of the configuration.
  Ref<TestShip> New() {
    Ref<TestShip> made = new TestShip(type, nullptr);
    made->SetFuel(50);
    return made;
  }
  // The same number picks both the message and its format, so the two can't disagree. A failed
  // transfer is reported, but the message is still returned.
  static std::unique_ptr<NetworkMessage> Send(NetworkObject &from, int32_t messageType, NetworkMessageClass cls) {
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(messageType), cls, true);
    EXPECT_EQ(from.TransferMsg(context), TMOK);
    return message;
  }

  entitytest::WorldDouble world;
  SceneDouble scene;
  NetworkManager network;
  Ref<TestShipType> type;
  std::vector<Ref<TestShipType>> types;
  Ref<TestShip> owner, remote;
  airtest::StepGlobals globals;
};

// ---- the type ----

TEST_F(ShipTest, TheTypeLoadsItsEngineEffectsAndReportsAMissingOne) {
  EXPECT_STREQ(type->GetLeftEngineEffect().Data(), "EngineLeft");
  EXPECT_STREQ(type->GetRightEngineEffect().Data(), "EngineRight");
  EXPECT_TRUE(type->IsTypeLoaded());
  // Collecting starts before the type is made, because the missing entry is reported while the
  // type loads.
  banktest::FrameLines lines;
  TestShipType *bare = Make("NoLeft");
  EXPECT_EQ(lines.Count("log: No entry 'config.cpp/CfgVehicles/NoLeft.leftEngineEffect'."), 1)
      << testing::PrintToString(lines.lines);
  // The missing entry leaves an empty name and doesn't stop the type from loading.
  EXPECT_TRUE(bare->GetLeftEngineEffect().IsEmpty());
  EXPECT_TRUE(bare->IsTypeLoaded());
}

TEST_F(ShipTest, ThePointsComeFromTheirLevels) {
  p3dwriter::Level geometry = boxmodels::Box(1, 1e13f);
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  // The same names appear in several levels with different coordinates, such as "pilotEye" in
  // three of them. A point read from the wrong level would give 9, 8 or 7 and fail the comparison
  // below.
  const std::vector<p3dwriter::Level> levels = {
      airtest::TexturedLevel(1, "data\\plain.pac"), geometry,
      airtest::PointLevel(1000, {{"pilot", Vector3P(1, 2, 3)}, {"pilotEye", Vector3P(9, 9, 9)}}),
      airtest::PointLevel(1100, {{"pilotEye", Vector3P(0.5f, 1, 2)}, {"commanderEye", Vector3P(-0.5f, 1.5f, 0)},
                                 {"pilot", Vector3P(7, 7, 7)}}),
      airtest::PointLevel(airtest::MemoryResolution,
                          {{"engineL", Vector3P(-1, 0, -4)}, {"engineR", Vector3P(1, 0, -4)},
                           {"pilotEye", Vector3P(8, 8, 8)}}),
  };
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
  TestShipType *boat = Make("Boat");
  boat->SetShape(model);
  // The levels are initialised one by one after SetShape, since the expected points are spread
  // over several of them.
  for (int level = 0; level < model->NLevels(); ++level) boat->InitShapeLevel(level);
  EXPECT_EQ(boat->GetPilotPos(), Vector3P(0.5f, 1, 2));
  EXPECT_EQ(boat->GetCommanderPos(), Vector3P(-0.5f, 1.5f, 0));
  EXPECT_EQ(boat->GetViewPilotPos(), Vector3P(1, 2, 3));
  EXPECT_EQ(boat->GetLeftEngineEffectPos(), Vector3P(-1, 0, -4));
  EXPECT_EQ(boat->GetRightEngineEffectPos(), Vector3P(1, 0, -4));

  // A model without the named points leaves them zero.
  Ref<LODShapeWithShadow> bare = boxmodels::LoadModel({airtest::TexturedLevel(1, "data\\plain.pac")});
  TestShipType *plain = Make("Boat");
  plain->SetShape(bare);
  EXPECT_EQ(plain->GetPilotPos(), Vector3P(0, 0, 0));
  EXPECT_EQ(plain->GetLeftEngineEffectPos(), Vector3P(0, 0, 0));
}

// ---- path costs ----

TEST_F(ShipTest, FieldCostsOfSmallAndBigBoats) {
  // Both types come from the same class, so the shape size alone, 10 against 20, makes one small
  // and the other big.
  TestShipType *big = Make("Boat");
  big->SetShapeSize(20.0f);
  EXPECT_FALSE(type->IsBigBoat());
  EXPECT_TRUE(big->IsBigBoat());
  EXPECT_TRUE(big->IsLargeType());
  const float X = ShipType::Impassable;
  const uint32_t g1 = 1u << 7, h1 = 1u << 9;
  // The costs are written as products to keep the factors visible. The bit 0x4 multiplies by 21
  // for a small boat, 0.4 to 8.4, but by 101 for a big one, 0.1 to 10.1. The bits g1 and h1
  // multiply by 2 and 5 for the small boat, and by 3 and 9 for the big one.
  const struct {
    bool big;
    uint32_t f;
    float cost;
  } cases[] = {
      {false, 0x0, X},
      {false, 0x3, X},
      {false, 0x20, 0.4f},
      {false, 0x20 | 0x1, 0.2f},
      {false, 0x40 | 0x2, 0.1f},
      {false, 0x20 | 0x2, 0.15f},
      {false, 0x20 | 0x4, 0.4f * 21},
      {false, 0x20 | g1 | h1, 0.4f * 2 * 5},
      {true, 0x20, X},
      {true, 0x40 | 0x3, X},
      {true, 0x60 | 0x3, 0.1f},
      {true, 0x60 | 0x2, 0.4f},
      {true, 0x60 | 0x1, 1.6f},
      {true, 0x60, 1.6f},
      {true, 0x60 | 0x3 | 0x4, 0.1f * 101},
      {true, 0x60 | 0x3 | g1, 0.1f * 3},
      {true, 0x60 | 0x3 | h1, 0.1f * 9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "big " << c.big << " f 0x" << std::hex << c.f);
    const ShipType *boat = c.big ? big : type.GetRef();
    EXPECT_FLOAT_EQ(boat->GetBaseCost(c.f, false, true), c.cost);
    // The gradient penalty and the field cost stay 1 in each row, including those whose base cost
    // is impassable.
    EXPECT_FLOAT_EQ(boat->GetGradientPenalty(0.7f), 1.0f);
    EXPECT_FLOAT_EQ(boat->GetFieldCost(c.f, 2), 1.0f);
  }
}

TEST_F(ShipTest, TurnObstacleAndLookAheadCosts) {
  TestShipType *big = Make("Boat");
  big->SetShapeSize(20.0f);
  float extra = 5.0f;
  // The extra cost starts at 5 to show that the call overwrites it with 0 rather than leaving it
  // alone.
  EXPECT_NEAR(type->GetStepCost(17, extra), 10.5f, 1e-5f);
  EXPECT_FLOAT_EQ(extra, 0.0f);
  EXPECT_NEAR(big->GetStepCost(17, extra), 2.6f, 1e-5f);
  // A turn the other way is passed as a negative number wrapped to unsigned. It costs 0.8 of the
  // same turn forwards: 8.4 instead of 10.5.
  EXPECT_NEAR(type->GetStepCost(uint32_t(-17), extra), 10.5f * 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(type->GetStepCost(0, extra), 0.0f);

  EXPECT_EQ(type->GetFieldKindFactors(4, 1), FieldFactors(1.0f, 1.0f));
  EXPECT_EQ(type->GetFieldKindFactors(3, 1), FieldFactors(ShipType::Impassable, ShipType::Impassable));

  float lo = 0, hi = 0;
  type->GetFieldSizeRange(5.0f, lo, hi);
  // At 5 m/s the boat runs at half its top speed of 10 m/s. The limits are 50/32 = 1.5625 times
  // 1.25 and times 2.75, while the type without a top speed below gets the factors 2 and 4.
  EXPECT_FLOAT_EQ(lo, 1.953125f);
  EXPECT_FLOAT_EQ(hi, 4.296875f);
  big->GetFieldSizeRange(5.0f, lo, hi);
  EXPECT_FLOAT_EQ(lo, 20.0f);
  EXPECT_FLOAT_EQ(hi, 40.0f);
  // No top speed: the ratio is taken as 1.
  Make("Still")->GetFieldSizeRange(5.0f, lo, hi);
  EXPECT_FLOAT_EQ(lo, 50.0f / 32 * 2);
  EXPECT_FLOAT_EQ(hi, 50.0f / 32 * 4);
}

// ---- construction and answers ----

TEST_F(ShipTest, ConstructionDrawsThePitchAndMakesTheEngineEffects) {
  Ref<TestShip> boat = New();
  // The pitch is drawn at random for each boat, so only its range can be checked, and two boats
  // must differ.
  EXPECT_GT(boat->GetPitchVariation(), 0.95f);
  EXPECT_LE(boat->GetPitchVariation(), 1.0f);
  EXPECT_NE(boat->GetPitchVariation(), New()->GetPitchVariation());
  EXPECT_STREQ(boat->GetLeftEngineEffect().GetEmitterClass().Data(), "EngineLeft");
  EXPECT_STREQ(boat->GetRightEngineEffect().GetEmitterClass().Data(), "EngineRight");
  EXPECT_EQ(boat->GetStopState(), ShipWithAI::SSNone);
  EXPECT_EQ(boat->GetStopPositionValue(), Vector3P(0, 0, 0));
  EXPECT_FLOAT_EQ(boat->GetSink(), 0.0f);
  EXPECT_FLOAT_EQ(boat->GetThrustL(), 0.0f);
}

TEST_F(ShipTest, TheBoatsAnswers) {
  TestShipType *big = Make("Boat");
  big->SetShapeSize(20.0f);
  Ref<TestShip> large = new TestShip(big, nullptr);
  EXPECT_FLOAT_EQ(owner->GetImpulseCoefficient(), 0.1f);
  EXPECT_FLOAT_EQ(owner->CameraFigureA(), 20.0f);
  EXPECT_FLOAT_EQ(large->CameraFigureA(), 40.0f);
  EXPECT_FLOAT_EQ(owner->GetRangeValue(), 80.0f);
  for (int kind = -1; kind < 6; ++kind) EXPECT_TRUE(owner->AllowsViewReset(kind));
  EXPECT_TRUE(owner->CanFloat());

  // The opposite signs tell magnitudes from signed sums. The wanted throttle of 0.5 is the mean of
  // 0.25 and 0.75 with the signs dropped; a signed mean would give -0.25, and 0 for the actual
  // throttles.
  owner->SetThrusts(0.5f, -0.5f, 0.25f, -0.75f);
  EXPECT_FLOAT_EQ(owner->GetEngineRpm(), 0.5f);
  EXPECT_FLOAT_EQ(owner->GetThrust(), 0.5f);
  EXPECT_FLOAT_EQ(owner->GetDrivingWheelPos(), -0.5f);
  EXPECT_FLOAT_EQ(owner->GetThrustWanted(), 0.5f);

  // Setting the variation to 1 removes the random draw from the frequency, which could not be
  // compared with a fixed number otherwise.
  owner->SetPitchVariation(1.0f);
  owner->SetEngineOff(false);
  float frequency = 0;
  EXPECT_FLOAT_EQ(owner->GetEngineSound(frequency), 0.75f);
  EXPECT_FLOAT_EQ(frequency, 1.02f);
  owner->SetEngineOff(true);
  EXPECT_FLOAT_EQ(owner->GetEngineSound(frequency), 0.0f);
  EXPECT_FLOAT_EQ(frequency, 1.0f);

  // The vector is 5 m/s long, half the top speed of the type.
  owner->SetSpeedVector(Vector3P(3, 0, 4));
  float first = 0;
  EXPECT_FLOAT_EQ(owner->GetSpeedRatio(first), 0.55f);
  EXPECT_FLOAT_EQ(first, 1.0f);
  // This boat has neither a speed nor a top speed, so the ratio must come out as a finite 0.1 and
  // not from a division by zero.
  Ref<TestShip> still = new TestShip(Make("Still"), nullptr);
  EXPECT_FLOAT_EQ(still->GetSpeedRatio(first), 0.1f);
  EXPECT_FLOAT_EQ(first, 0.7f);

  owner->SetSink(12.0f);
  owner->ResetStatus();
  EXPECT_FLOAT_EQ(owner->GetSink(), 0.0f);

  // Taken before a stop is set. Going back to SSNone must give this position again although the
  // stop position is still stored, so it is the state that decides which one is used.
  const Vector3P at = owner->PredictPosition();
  owner->SetStop(Vector3P(5, 0, 7), ShipWithAI::SSMove);
  EXPECT_EQ(owner->PredictPosition(), Vector3P(5, 0, 7));
  owner->SetStop(Vector3P(5, 0, 7), ShipWithAI::SSNone);
  EXPECT_EQ(owner->PredictPosition(), at);
}

TEST_F(ShipTest, TheGetInPointStandsOnTheSurface) {
  // The fixture's driver point (no memory level) lies at the model origin
  // 1 m up; the surface there is at 0.
  owner->surface = true;
  // The person stands at x 3, where the surface is at 2. A height of 0 therefore shows that the
  // surface was asked for under the driver's point and not under the person.
  const WorldGetInPoint point = owner->NearestGetInPointDriver(nullptr, Vector3P(3, 7, 4));
  EXPECT_EQ(point.position, Vector3P(0, 0, 0));
  // Points whose surface gives no height are skipped: the default point at
  // the person's point.
  owner->noSurface = true;
  const WorldGetInPoint outside = owner->NearestGetInPointDriver(nullptr, Vector3P(3, 7, 4));
  EXPECT_EQ(outside.position, Vector3P(3, 7, 4));
}

// ---- messages ----

TEST_F(ShipTest, MessageTypesAndTheUpdateFormat) {
  EXPECT_EQ(owner->GetNMType(NMCCreate), 65);
  EXPECT_EQ(owner->GetNMType(NMCUpdateGeneric), 108);
  EXPECT_EQ(owner->GetNMType(NMCUpdatePosition), 109);
  EXPECT_EQ(owner->GetNMType(NMCUpdateDamage), 121);
  // The boat without AI keeps the general message for its update; 108 comes in with ShipWithAI.
  Ref<Ship> plain = new Ship(type, nullptr);
  EXPECT_EQ(plain->GetNMType(NMCUpdateGeneric), NMTUpdateTankOrCar);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateShip *>(CreateNetworkMessage(108).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdatePositionShip *>(CreateNetworkMessage(109).get()), nullptr);

  const struct {
    const char *name;
    NetworkDataType type;
    int32_t compression, errorType;
    float coef;
  } rows[] = {
      {"thrustLWanted", NDTFloat, NCTFloatMostlyAngle, 0, 0}, {"thrustRWanted", NDTFloat, NCTFloatMostlyAngle, 0, 0}, {"stopPosition", NDTVector, 0, 0, 0},
      {"stopState", NDTInteger, 1, 0, 0},   {"sink", NDTFloat, 0, 2, 10},
  };
  const NetworkMessageFormat *format = GetNetworkMessageFormat(108);
  const NetworkMessageFormat *base = GetNetworkMessageFormat(NMTUpdateTankOrCar);
  // An ASSERT, because the loop below indexes past the base's items and would read outside the
  // format if the five weren't there. The boat's items follow those of the base, in the order of
  // the rows.
  ASSERT_EQ(format->Size(), base->Size() + 5);
  for (int i = 0; i < 5; ++i) {
    const NetworkFormatItem &item = (*format)[base->Size() + i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(item.name.Data(), rows[i].name);
    EXPECT_EQ(item.type, rows[i].type);
    EXPECT_EQ(int32_t(item.compression), rows[i].compression);
    EXPECT_EQ(item.errorType, rows[i].errorType);
    EXPECT_FLOAT_EQ(item.errorCoef, rows[i].coef);
  }
  // The position message adds no items of its own to the base's format.
  EXPECT_EQ(GetNetworkMessageFormat(109)->Size(), GetNetworkMessageFormat(NMTUpdatePositionVehicle)->Size());
}

TEST_F(ShipTest, UpdateErrorsCountOnlyTheSink) {
  NetworkMessageUpdateShip a, b;
  // The throttles have the error type 0 in the format, so even a full difference between them adds
  // nothing.
  b.thrustLWanted = 1.0f;
  b.thrustRWanted = -1.0f;
  EXPECT_FLOAT_EQ(a.CalculateError(b), 0.0f);
  // The sink's difference is weighted by its coefficient of 10, so 0.1 gives an error of 1.
  b.sink = 0.1f;
  EXPECT_NEAR(a.CalculateError(b), 1.0f, 1e-5f);
}

TEST_F(ShipTest, TheUpdateRoundTripsAndThePositionTurnsTheTurrets) {
  owner->SetAllSaved();
  std::unique_ptr<NetworkMessage> update = Send(*owner, 108, NMCUpdateGeneric);
  EXPECT_EQ(Receive(*remote, *update, 108, NMCUpdateGeneric), TMOK);
  EXPECT_TRUE(remote->GetPilotBrake());
  EXPECT_FLOAT_EQ(remote->GetThrustLWanted(), 0.75f);
  EXPECT_FLOAT_EQ(remote->GetThrustRWanted(), -0.5f);
  EXPECT_EQ(remote->GetStopPositionValue(), Vector3P(10, 2, 30));
  EXPECT_EQ(remote->GetStopState(), ShipWithAI::SSFindPath);
  EXPECT_FLOAT_EQ(remote->GetSink(), 3.5f);
  // The actual throttles are not sent.
  EXPECT_FLOAT_EQ(remote->GetThrustL(), 0.0f);

  std::unique_ptr<NetworkMessage> position = Send(*owner, 109, NMCUpdatePosition);
  // Taken after the general update has been received, so only the moves caused by the position
  // message are counted.
  const int before = remote->turretMoves;
  EXPECT_EQ(Receive(*remote, *position, 109, NMCUpdatePosition), TMOK);
  EXPECT_EQ(remote->turretMoves, before + 1);
}

TEST_F(ShipTest, APeersBadValuesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *name;
    void (*set)(NetworkMessageUpdateShip &);
    bool refused;
  };
  // Each case spoils one field of a message that is otherwise good, so a refusal can only come
  // from that field. The setters are plain function pointers, so the lambdas capture nothing and
  // make their NaN and infinity themselves.
  const Case cases[] = {
      {"stopState 7", [](NetworkMessageUpdateShip &m) { m.stopState = 7; }, true},
      {"stopState -1", [](NetworkMessageUpdateShip &m) { m.stopState = -1; }, true},
      {"NaN sink", [](NetworkMessageUpdateShip &m) { m.sink = std::numeric_limits<float>::quiet_NaN(); }, true},
      {"inf throttle", [](NetworkMessageUpdateShip &m) { m.thrustLWanted = std::numeric_limits<float>::infinity(); }, true},
      {"NaN stop", [](NetworkMessageUpdateShip &m) { m.stopPosition = Vector3P(std::nanf(""), 0, 0); }, true},
  };
  (void)nan;
  (void)inf;
  owner->SetAllSaved();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Puts remote back into a known finite state before each case, so the checks after the refusal
    // show that the bad value didn't get in.
    remote->SetAllSaved();
    std::unique_ptr<NetworkMessage> message = Send(*owner, 108, NMCUpdateGeneric);
    c.set(dynamic_cast<NetworkMessageUpdateShip &>(*message));
    EXPECT_NE(Receive(*remote, *message, 108, NMCUpdateGeneric), TMOK);
    EXPECT_EQ(remote->GetStopState(), ShipWithAI::SSFindPath);
    EXPECT_TRUE(std::isfinite(remote->GetSink()));
    EXPECT_TRUE(std::isfinite(remote->GetThrustLWanted()));
    EXPECT_TRUE(remote->GetStopPositionValue().IsFinite());
  }
  // Finite values out of range are held to them.
  std::unique_ptr<NetworkMessage> message = Send(*owner, 108, NMCUpdateGeneric);
  auto &m = dynamic_cast<NetworkMessageUpdateShip &>(*message);
  // Unlike NaN or an unknown state, these are accepted and clamped: 3 to 1, -3 to -1 and a sink of
  // 80 to 50. The state 3 is a known one and is taken as it is.
  m.thrustLWanted = 3.0f;
  m.thrustRWanted = -3.0f;
  m.sink = 80.0f;
  m.stopState = 3;
  EXPECT_EQ(Receive(*remote, *message, 108, NMCUpdateGeneric), TMOK);
  EXPECT_FLOAT_EQ(remote->GetThrustLWanted(), 1.0f);
  EXPECT_FLOAT_EQ(remote->GetThrustRWanted(), -1.0f);
  EXPECT_FLOAT_EQ(remote->GetSink(), 50.0f);
  EXPECT_EQ(remote->GetStopState(), ShipWithAI::SSStop);

  // A message of another class is refused after the check line.
  std::unique_ptr<NetworkMessage> other = CreateNetworkMessage(NMTUpdateTankOrCar);
  banktest::FrameLines lines;
  // The message is received as 108 although its object belongs to the base's class, so the boat's
  // own class check has to catch it.
  EXPECT_NE(Receive(*remote, *other, 108, NMCUpdateGeneric), TMOK);
  EXPECT_TRUE(lines.Has(ShipMessageSource::UpdateExpression));
}

// ---- save game ----

TEST_F(ShipTest, TheSavedMembersRoundTripWithTheStateByName) {
  owner->SetAllSaved();
  const std::string text = testsupport::ArchiveSaveText(*owner, 1);
  for (const char *key : SavedKeys) EXPECT_TRUE(HasKey(text, key)) << key;
  // The state is saved as a quoted name and not as a number, so a save doesn't depend on the order
  // of the enum.
  EXPECT_NE(text.find("\"FIND PATH\""), std::string::npos) << text;
  Ref<TestShip> loaded = New();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  owner->ExpectSavedEqual(*loaded);

  // A new boat has each of these members at its default, and defaults are left out of the text.
  const std::string defaults = testsupport::ArchiveSaveText(*New(), 1);
  for (const char *key : SavedKeys) EXPECT_FALSE(HasKey(defaults, key)) << key;

  // The owner still holds its changed values here, so the keys are missing because of the other
  // argument and not because of defaults.
  const std::string base = testsupport::ArchiveSaveText(*owner, 0x10005);
  for (const char *key : SavedKeys) EXPECT_FALSE(HasKey(base, key)) << key;
}

TEST_F(ShipTest, FailuresLogTheirStatement) {
  owner->SetAllSaved();
  const std::string text = testsupport::ArchiveSaveText(*owner, 1);
  // The text 1e999 is too large for a float, and a class in place of a value is an entry of the
  // wrong kind. The statements are compared as text, so they have to change together with the
  // boat's serialization code.
  const struct {
    const char *key, *replacement, *statement;
  } cases[] = {
      {"thrustL=", "thrustL=1e999", "ar.Serialize(\"thrustL\", _thrustL, 1, 0)"},
      {"pilotBrake=", "class pilotBrake {}", "ar.Serialize(\"pilotBrake\", t, 1, false)"},
      {"stopPosition[]=", "class stopPosition {}", "::Serialize(ar, \"stopPosition\", _stopPosition, 1, VZeroP)"},
      {"stopState=", "class stopState {}", "ar.SerializeEnum(\"stopState\", _stopState, 1, SSNone)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    std::string bad = text;
    const size_t at = bad.find(c.key);
    ASSERT_NE(at, std::string::npos) << text;
    // Replaces from the key up to the next semicolon, which stays to end the new entry:
    // "thrustL=0.5;" becomes "thrustL=1e999;". The equals sign in the key keeps the search from
    // stopping at "thrustLWanted".
    bad.replace(at, bad.find(';', at) - at, c.replacement);
    banktest::FrameLines lines;
    Ref<TestShip> loaded = New();
    EXPECT_NE(testsupport::ArchiveLoadText(bad, *loaded), LSOK);
    EXPECT_TRUE(lines.Has(std::string("Error in statement: ") + c.statement)) << testing::PrintToString(lines.lines);
  }
}

} // namespace shiptest
