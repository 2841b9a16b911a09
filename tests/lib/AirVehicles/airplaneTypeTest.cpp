// The airplane type: its keys with the speeds and class derived from them,
// the model pass (propeller sections, memory points, interior textures),
// the animation sources of a new airplane, and the path costs and stop
// distance of an aircraft.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/Vehicles/transportSources.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

// "altFullForce" is left out, so that a load shows its default. The zero "gearUpTime", the zero
// "landingSpeed" and "vtol = 1" are values that the load does not simply copy but works on
// further.
const std::vector<std::string> PlaneKeys = {
    "maxSpeed = 1000;",
    "gunAimDown = 0.1;",
    "minGunElev = -10;",
    "maxGunElev = 20;",
    "minGunTurn = -5;",
    "maxGunTurn = 90;",
    "altNoForce = 8000;",
    "gearRetracting = 1;",
    "cabinOpening = 1;",
    "vtol = 1;",
    "lightOnGear = 1;",
    "gearDownTime = 4;",
    "gearUpTime = 0;",
    "leftDustEffect = \"DustLeft\";",
    "rightDustEffect = \"DustRight\";",
    "damageEffect = \"Smoke\";",
    "dustEffect = \"Dust\";",
    "waterEffect = \"Spray\";",
    "envelope[] = {0, 0.2, 0.9, 1.5};",
    "aileronSensitivity = 0.8;",
    "elevatorSensitivity = 0.7;",
    "wheelSteeringSensitivity = 1.2;",
    "landingSpeed = 0;",
    "flapsFrictionCoef = 0.35;",
    "flaps = 1;",
    "airBrake = 1;",
    "landingAoa = 0.17;",
    "ejectDamageLimit = 0.45;",
    "ejectSpeed[] = {1, 2, 3};",
    "selectionRotorStill = \"prop still\";",
    "selectionRotorMove = \"prop move\";",
    "memoryPointGun = \"gun\";",
    "memoryPointLRocket = \"rocket l\";",
    "memoryPointRRocket = \"rocket r\";",
    "memoryPointLDust = \"dust l\";",
    "memoryPointRDust = \"dust r\";",
};

std::string PlaneConfig() {
  // The raw string closes before each Keys call and opens again after it, so the keys land inside
  // the class braces. VEHICLE_KEYS is plain text here, which C++ does not expand inside a string.
  // NoFlaps derives from AirBase because Plane would hand down the very key it must lack.
  return R"(
class CfgVehicles {
  class AirBase { scope = 2; simulation = "airplane"; VEHICLE_KEYS; };
  class Plane : AirBase { )" +
         airtest::Keys(PlaneKeys) + R"( };
  class NoFlaps : AirBase { )" +
         airtest::Keys(PlaneKeys, "flaps") + R"( };
  class GearUpNegative : Plane { gearUpTime = -1; };
  class EmptyEnvelope : Plane { envelope[] = {}; };
  class Slow : Plane { maxSpeed = 200; };
  class Landing72 : Plane { landingSpeed = 72; };
  class Fast : Plane { maxSpeed = 1500; };
  class Vtol3 : Plane { vtol = 3; };
  class ShortEject : Plane { ejectSpeed[] = {1, 2}; };
  class FixedGear : Plane { gearRetracting = 0; };
  class Ordered : Plane { selectionClan = "clan"; };
  class Costs : Plane { maxSpeed = 360; };
  class SlowStop : Plane { maxSpeed = 200; brakeDistance = 100; precision = 1; };
  class FastStop : Plane { maxSpeed = 1000; brakeDistance = 100; precision = 1; };
  class PreciseStop : Plane { maxSpeed = 200; brakeDistance = 100; precision = 5000; };
};
)";
}

// The model: levels of resolution 1 (the propeller and clan selections),
// 1000 and 1100, each with its own texture, and the memory points (inside
// the boxes, so that the model keeps its origin).
Ref<LODShapeWithShadow> PlaneModel() {
  // Each visible level has a texture of its own, so the hints of a texture tell which level was
  // marked. The memory level has no "dust r" although the class names it, which covers a point
  // that cannot be found.
  return boxmodels::LoadModel({
      airtest::TexturedLevel(1, "data\\outside.pac", {"prop still", "prop move", "clan"}),
      airtest::TexturedLevel(1000, "data\\gunner.pac"),
      airtest::TexturedLevel(1100, "data\\pilot.pac"),
      airtest::PointLevel(airtest::MemoryResolution, {{"gun", Vector3P(0, 1, 1.5f)},
                                                      {"rocket l", Vector3P(-2, 0, 1)},
                                                      {"rocket r", Vector3P(2, 0, 1)},
                                                      {"dust l", Vector3P(-1, -1, 0)}}),
  });
}

class AirplaneTypeTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    UseCrew(PlaneConfig());
  }
  ParamEntryPtr Class(const char *name) { return *(Pars() >> "CfgVehicles") >> name; }
  // The type of the class, loaded; on the model when one is given, every
  // level of it initialised.
  Ref<AirplaneType> MakePlane(const char *name, LODShapeWithShadow *model = nullptr) {
    // The constructor already reads the gun's downward aim, and Load converts the other keys. The
    // shape comes last, since the names of the points and selections to look up in it come from
    // the loaded keys.
    Ref<AirplaneType> type = new AirplaneType(Class(name));
    type->Load(Class(name), "");
    if (model) {
      type->SetShape(model);
      // The bindings are counted per level, so a caller that passes a model releases each level
      // once, through ReleaseLevels or DeinitShapeLevel.
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    }
    return type;
  }
  static void ReleaseLevels(AirplaneType &type, LODShape &model) {
    for (int level = 0; level < model.NLevels(); ++level) type.DeinitShapeLevel(level);
  }
};

TEST_F(AirplaneTypeTest, TheConstructorAimsTheGunDownAndLeavesTheShapeDataEmpty) {
  Ref<AirplaneType> type = new AirplaneType(Class("Plane"));
  // gunAimDown = 0.1 gives the direction (0, -0.1, 1), brought to length 1: divided by sqrt(1.01)
  // = 1.004988 it is (0, -0.0995, 0.9950).
  testsupport::ExpectNear(type->_gunDir, Vector3P(0, -0.09950372f, 0.9950372f), 1e-6f);
  testsupport::ExpectNear(type->_neutralGunDir, type->_gunDir, 0);
  testsupport::ExpectNear(type->_gunPos, Vector3P(0, 0, 0), 0);
  EXPECT_FALSE(type->_contactPlaneKnown);
  EXPECT_EQ(type->_envelope.Size(), 0);
  EXPECT_TRUE(type->_dustEffect.IsEmpty());
  EXPECT_FALSE(type->IsTypeLoaded());
}

TEST_F(AirplaneTypeTest, LoadConvertsTheKeysAndMarksTheTypeLoaded) {
  lines.lines.clear();
  Ref<AirplaneType> plane = MakePlane("Plane");
  EXPECT_TRUE(plane->IsTypeLoaded());
  // A public class of a concrete type class: airplanes can be made of it.
  EXPECT_GT(plane->GetScope(), 0);
  // The keys give angles in degrees and the type holds radians: -10 becomes -0.1745 and 90 becomes
  // 1.5708.
  EXPECT_NEAR(plane->_minGunElev, -0.17453292f, 1e-7f);
  EXPECT_NEAR(plane->_maxGunTurn, 1.5707963f, 1e-6f);
  // An absent "altFullForce" takes its default quietly.
  EXPECT_FLOAT_EQ(plane->_altFullForce, 5000.0f);
  EXPECT_FLOAT_EQ(plane->_altNoForce, 8000.0f);
  EXPECT_FALSE(lines.Has("altFullForce")) << testing::PrintToString(lines.lines);
  // Gear times become speeds as 1 / time, so 4 gives 0.25. A time of 0, or the -1 of
  // GearUpNegative, gives a speed of 0: there is no division by zero and no gear that runs
  // backwards.
  EXPECT_FLOAT_EQ(plane->_gearDownSpeed, 0.25f);
  EXPECT_FLOAT_EQ(plane->_gearUpSpeed, 0.0f);
  ASSERT_EQ(plane->_envelope.Size(), 4);
  const float envelope[] = {0, 0.2f, 0.9f, 1.5f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(plane->_envelope[i], envelope[i]) << i;
  testsupport::ExpectNear(plane->_ejectSpeed, Vector3P(1, 2, 3), 0);
  EXPECT_STREQ(plane->_leftDustEffect.Data(), "DustLeft");
  EXPECT_STREQ(plane->_rightDustEffect.Data(), "DustRight");
  EXPECT_STREQ(plane->_damageEffect.Data(), "Smoke");
  EXPECT_STREQ(plane->_dustEffect.Data(), "Dust");
  EXPECT_STREQ(plane->_waterEffect.Data(), "Spray");
  EXPECT_FLOAT_EQ(plane->_aileronSensitivity, 0.8f);
  EXPECT_FLOAT_EQ(plane->_elevatorSensitivity, 0.7f);
  EXPECT_FLOAT_EQ(plane->_wheelSteeringSensitivity, 1.2f);
  EXPECT_FLOAT_EQ(plane->_landingAoa, 0.17f);
  EXPECT_FLOAT_EQ(plane->_flapsFrictionCoef, 0.35f);
  EXPECT_FLOAT_EQ(plane->_ejectDamageLimit, 0.45f);
  EXPECT_TRUE(plane->_gearRetracting && plane->_cabinOpening && plane->_lightOnGear && plane->_flaps &&
              plane->_airBrake);

  Ref<AirplaneType> negative = MakePlane("GearUpNegative");
  EXPECT_FLOAT_EQ(negative->_gearUpSpeed, 0.0f);
  Ref<AirplaneType> empty = MakePlane("EmptyEnvelope");
  EXPECT_EQ(empty->_envelope.Size(), 0);
}

TEST_F(AirplaneTypeTest, AMissingKeyIsReportedAndTheLoadGoesOn) {
  lines.lines.clear();
  Ref<AirplaneType> type = MakePlane("NoFlaps");
  EXPECT_EQ(lines.Count("log: No entry 'config.cpp/CfgVehicles/NoFlaps.flaps'."), 1)
      << testing::PrintToString(lines.lines);
  EXPECT_FALSE(type->_flaps);
  // Keys read after it.
  EXPECT_TRUE(type->_airBrake);
  EXPECT_FLOAT_EQ(type->_landingAoa, 0.17f);
  testsupport::ExpectNear(type->_ejectSpeed, Vector3P(1, 2, 3), 0);
  EXPECT_TRUE(type->IsTypeLoaded());
}

TEST_F(AirplaneTypeTest, TheLandingSpeedGivesTheStallAndTakeOffSpeedsAndTheTopSpeedTheVectoringClass) {
  struct Case {
    const char *name;
    float landing, stall, takeOff;
    int vtol;
  };
  // For "Plane", 1000 km/h is 277.78 m/s and the landing speed is 0.33 of it, 91.67; an exact
  // third would be 92.59. The stall speed is 0.65 of that, 59.58, and the take-off speed is held
  // at 65. "Slow" would land at 0.33 * 55.56 = 18.33 and is raised to 33.33, which is also its
  // take-off speed, being below 65. The 72 km/h of "Landing72" are 20 m/s.
  const Case cases[] = {
      // No landing speed: a third of the top speed ...
      {"Plane", 91.66668f, 59.58334f, 65.0f, 2},
      // ... at least 120 km/h.
      {"Slow", 33.333336f, 21.666668f, 33.333336f, 2},
      // Slow landings stall at 0.87 of the landing speed.
      {"Landing72", 20.0f, 17.4f, 20.0f, 2},
      // Fast enough (about 340 m/s) to keep class 1.
      {"Fast", 137.50002f, 89.37501f, 65.0f, 1},
      {"Vtol3", 91.66668f, 59.58334f, 65.0f, 3},
  };
  for (const Case &c : cases) {
    Ref<AirplaneType> type = MakePlane(c.name);
    EXPECT_NEAR(type->_landingSpeed, c.landing, 1e-5f * c.landing) << c.name;
    EXPECT_NEAR(type->_stallSpeed, c.stall, 1e-5f * c.stall) << c.name;
    EXPECT_NEAR(type->_takeOffSpeed, c.takeOff, 1e-5f * c.takeOff) << c.name;
    // Class 1 from the keys becomes 2 when the airplane is too slow for it: 1000 km/h (277.8 m/s)
    // gives 2, while 1500 km/h (416.7 m/s) stays at 1. Class 3 is kept even at 1000 km/h.
    EXPECT_EQ(type->_vtol, c.vtol) << c.name;
  }
}

// Add-on data may give fewer numbers than the three read: the missing ones
// read as 0 with the configuration's message, nothing is read past the
// array.
TEST_F(AirplaneTypeTest, AShortEjectSpeedArrayReadsItsMissingAxesAsZero) {
  lines.lines.clear();
  Ref<AirplaneType> type = MakePlane("ShortEject");
  testsupport::ExpectNear(type->_ejectSpeed, Vector3P(1, 2, 0), 0);
  EXPECT_TRUE(lines.Has("'ejectSpeed' array does not have 3 entries.")) << testing::PrintToString(lines.lines);
}

TEST_F(AirplaneTypeTest, InitShapeReadsThePointsAndSectionsAndMarksTheInteriorTextures) {
  Ref<LODShapeWithShadow> model = PlaneModel();
  Ref<AirplaneType> type = MakePlane("Plane", model);
  testsupport::ExpectNear(type->_gunPos, Vector3P(0, 1, 1.5f), 0);
  testsupport::ExpectNear(type->_lRocketPos, Vector3P(-2, 0, 1), 0);
  testsupport::ExpectNear(type->_rRocketPos, Vector3P(2, 0, 1), 0);
  testsupport::ExpectNear(type->_lDustPos, Vector3P(-1, -1, 0), 0);
  // No such point in the memory level.
  testsupport::ExpectNear(type->_rDustPos, Vector3P(0, 0, 0), 0);

  // Selections are stored per level index, not per resolution, so the index is looked up first. 0
  // or more means a bound selection, -1 none.
  const int outside = model->FindLevelByResolution(1);
  ASSERT_GE(outside, 0);
  EXPECT_GE(type->_rotorStill.GetSelection(outside), 0);
  EXPECT_GE(type->_rotorMove.GetSelection(outside), 0);
  EXPECT_NE(type->_rotorStill.GetSelection(outside), type->_rotorMove.GetSelection(outside));

  // The levels at 1000 and 1100 serve as the interior views, and each of their textures is marked
  // once.
  EXPECT_EQ(Hints("data\\pilot.pac"), std::vector<int32_t>{2});
  EXPECT_EQ(Hints("data\\gunner.pac"), std::vector<int32_t>{2});
  EXPECT_TRUE(Hints("data\\outside.pac").empty());
  ReleaseLevels(*type, *model);
}

TEST_F(AirplaneTypeTest, WithoutAModelLevelsOrMemoryThePointsStayZero) {
  // A model of one level: it is the nearest to both interior views.
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel({airtest::TexturedLevel(1, "data\\only.pac")});
  Ref<AirplaneType> type = MakePlane("Plane", model);
  testsupport::ExpectNear(type->_gunPos, Vector3P(0, 0, 0), 0);
  testsupport::ExpectNear(type->_lDustPos, Vector3P(0, 0, 0), 0);
  // The single level is marked once for each of the two interior views, so its texture gets the
  // same hint twice.
  EXPECT_EQ(Hints("data\\only.pac"), (std::vector<int32_t>{2, 2}));
  ReleaseLevels(*type, *model);
}

TEST_F(AirplaneTypeTest, ThePropellerSectionsAreBoundAfterTheCrewedTypesAndReleasedWithThem) {
  Ref<LODShapeWithShadow> model = PlaneModel();
  lines.lines.clear();
  Ref<AirplaneType> type = MakePlane("Ordered", model);
  const int outside = model->FindLevelByResolution(1);
  // Every bound selection the model's configuration does not list is
  // reported as it is bound: the crewed type's clan section first.
  const int clan = LineOf("\"clan\",");
  const int still = LineOf("\"prop still\",");
  const int move = LineOf("\"prop move\",");
  // Only the clan line needs a check of its own. A missing line gives -1, so with clan at 0 or
  // more the comparisons below fail if either propeller line is missing.
  ASSERT_GE(clan, 0) << testing::PrintToString(lines.lines);
  EXPECT_LT(clan, still);
  EXPECT_LT(still, move);
  EXPECT_EQ(type->_rotorStill.GetInitCount(outside), 1);
  EXPECT_EQ(type->GetClanSection().GetInitCount(outside), 1);

  type->DeinitShapeLevel(outside);
  EXPECT_EQ(type->_rotorStill.GetInitCount(outside), 0);
  EXPECT_EQ(type->_rotorMove.GetInitCount(outside), 0);
  EXPECT_EQ(type->_rotorStill.GetSelection(outside), -1);
  EXPECT_EQ(type->GetClanSection().GetInitCount(outside), 0);
  // Each level is released once for its one initialisation, so the loop passes by the outside
  // level, which was released above.
  for (int level = 0; level < model->NLevels(); ++level)
    if (level != outside) type->DeinitShapeLevel(level);
}

// An airplane whose source values the tests set.
class OpenAirplane : public Airplane {
public:
  using Airplane::Airplane;
  // Returns a reference, so the test writes straight into the airplane. A name without a branch
  // ends at _wheelPhase: "wheelPhase" is reached that way, and a misspelt name would set the wheel
  // phase too, without a message.
  float &Member(const char *name) {
    const std::string n = name;
    if (n == "gearsUp") return _gearsUp;
    if (n == "flaps") return _flaps;
    if (n == "elevator") return _elevator;
    if (n == "rotorPosition") return _rotorPosition;
    if (n == "rudder") return _rudder;
    if (n == "brake") return _brake;
    if (n == "aileron") return _aileron;
    if (n == "cabinPos") return _cabinPos;
    if (n == "thrustVector") return _thrustVector;
    return _wheelPhase;
  }
};

TEST_F(AirplaneTypeTest, TheSourcesReadTheAirplanesMembers) {
  struct Case {
    const char *source;
    const char *member;
    float value;
    Vector3P speed;
    float expected;
  };
  const Vector3P still(0, 0, 0);
  // Some sources do more than copy the member. A rotorPosition of 7 is 7 / (2 * pi) = 1.1140846
  // turns, of which the fraction 0.1140846 remains, and a cabinPos of 0.2 times 60 gives 12. A
  // full brake moves aileronT and aileronB apart, to 1.4 and -1.4, while the aileron moves both to
  // 0.5. "GEAR" works like "gear", so case does not matter there.
  const Case cases[] = {
      {"GEAR", "gearsUp", 0.7f, still, 0.7f},
      {"rotor", "rotorPosition", 7.0f, still, 0.1140846f},
      {"aileronT", "brake", 1.0f, still, 1.4f},
      {"aileronT", "aileron", 1.0f, still, 0.5f},
      {"aileronB", "aileron", 1.0f, still, 0.5f},
      {"aileronB", "brake", 1.0f, still, -1.4f},
      {"aoa", "", 0, Vector3P(0, 0, 10), 0.05235988f},
      {"aoa", "", 0, Vector3P(0, 0.0005f, 0), 0.0f},
      {"aoa", "", 0, Vector3P(0, 0.002f, 0), -0.9476401f},
      {"cabin", "cabinPos", 0.2f, still, 12.0f},
      {"noseWheelTurn", "rudder", 0.5f, Vector3P(0, 0, 10), 0.3f},
      {"noseWheelTurn", "rudder", 0.5f, Vector3P(0, 0, -10), 0.3f},
      {"noseWheelTurn", "rudder", 0.5f, Vector3P(0, 0, 30), 0.0f},
      {"speedBrake", "brake", 0.6f, still, 0.6f},
      {"flap", "flaps", 0.4f, still, 0.4f},
      {"elevator", "elevator", -0.3f, still, -0.3f},
      {"rudder", "rudder", 0.25f, still, 0.25f},
      {"aileron", "aileron", -0.75f, still, -0.75f},
      {"thrustVector", "thrustVector", 0.9f, still, 0.9f},
      {"wheel", "wheelPhase", 3.5f, still, 3.5f},
  };
  Ref<AirplaneType> type = MakePlane("Plane");
  for (const Case &c : cases) {
    Ref<OpenAirplane> plane = new OpenAirplane(type, nullptr, false);
    // The "aoa" cases name no member because they depend on the speed alone; passing the empty
    // name on would set the wheel phase.
    if (*c.member) plane->Member(c.member) = c.value;
    // Level flight gives an "aoa" of 0.05236, which is 3 degrees in radians. Straight up at 0.002
    // it is -1 + 0.05236 = -0.94764, while 0.0005 counts as standing still and gives 0. The nose
    // wheel turns alike at 10 forward and backward, and not at all at 30.
    plane->SetSpeed(c.speed);
    Ref<AnimationSource> source = type->CreateAnimationSource(nullptr, c.source);
    ASSERT_TRUE(source) << c.source;
    EXPECT_NEAR(source->GetPhase(plane), c.expected, 1e-5f * std::fabs(c.expected) + 1e-7f)
        << c.source << " " << c.member << " " << c.value;
  }

  // A gear that does not retract shows no travel.
  Ref<AirplaneType> fixed = MakePlane("FixedGear");
  Ref<OpenAirplane> plane = new OpenAirplane(fixed, nullptr, false);
  plane->Member("gearsUp") = 0.7f;
  EXPECT_EQ(fixed->CreateAnimationSource(nullptr, "gear")->GetPhase(plane), 0.0f);
  // Other names are the crewed type's.
  Ref<AnimationSource> speed = fixed->CreateAnimationSource(nullptr, "speed");
  ASSERT_TRUE(speed);
  EXPECT_NE(dynamic_cast<AnimationSourceTransport *>(speed.GetRef()), nullptr);
}

TEST_F(AirplaneTypeTest, PathCostsWeighWaterTerrainGradientsAndTurns) {
  Ref<AirplaneType> type = MakePlane("Costs");
  struct BaseCase {
    uint32_t geography;
    bool withGradient;
    float cost;
  };
  // 360 km/h is 100 m/s, so the plain cost is 1 / 100 = 0.01. 0x1 lowers it to 0.8 of that and
  // 0x20 to 0.9; with both set, 0.8 holds and the factors are not multiplied. 0x1800 costs 1.3
  // times as much only when gradients are asked for; 0x2800 and 0x3800 cost 2.5 times.
  const BaseCase bases[] = {{0x1, false, 0.008f},    {0x20, false, 0.009f},  {0x21, false, 0.008f},
                            {0x1800, true, 0.013f},  {0x1800, false, 0.01f}, {0x3800, true, 0.025f},
                            {0x2800, true, 0.025f},  {0x0, true, 0.01f}};
  for (const BaseCase &c : bases)
    EXPECT_NEAR(type->GetBaseCost(c.geography, false, c.withGradient), c.cost, 1e-5f * c.cost) << c.geography;

  // The penalty rises in steps and not smoothly, and a slope down is weighed too: -0.3 gives 1.6.
  const std::pair<float, float> gradients[] = {{0.45f, 2.5f}, {-0.3f, 1.6f}, {0.2f, 1.3f},
                                               {0.12f, 1.2f}, {0.07f, 1.1f}, {0.01f, 1.0f}};
  for (const auto &[gradient, penalty] : gradients) EXPECT_FLOAT_EQ(type->GetGradientPenalty(gradient), penalty);

  // 17 steps one way cost 0.01 each, 0.17 together; the other way they cost 0.8 of that, 0.136. 34
  // steps cost 0.38 instead of 0.34, so a wide turn costs more than its share.
  const std::pair<int32_t, float> turns[] = {{0, 0.0f}, {17, 0.17f}, {-17, 0.136f}, {34, 0.38f}};
  for (const auto &[steps, cost] : turns) {
    float extra = 42.0f;
    // The cast turns -17 into a large unsigned number, which the function has to read as negative
    // again to find the cheaper side. It leaves extra alone, hence the 42.
    EXPECT_NEAR(type->GetStepCost(uint32_t(steps), extra), cost, 1e-5f * cost) << steps;
    EXPECT_EQ(extra, 42.0f);
  }
  // 0.952381 is 1 / 1.05. The two calls sit on both sides of the step between 0x0F and 0x10.
  EXPECT_NEAR(type->GetFieldCost(0x10, 0), 0.952381f, 1e-6f);
  EXPECT_EQ(type->GetFieldCost(0x0F, 0), 1.0f);
}

TEST_F(AirplaneTypeTest, TheStopDistanceIsTheLargestOfTheBrakingDistanceAndTheClassValues) {
  // The class values of "SlowStop" are only 100 and 1, so 268.2 is the braking distance worked out
  // for its speed. "FastStop" comes to 3000 with the same class values. A precision of 5000
  // outweighs the braking distance and is not cut to 3000.
  EXPECT_NEAR(MakePlane("SlowStop")->GetPrecision(), 268.2348f, 268.2348f * 1e-5f);
  EXPECT_FLOAT_EQ(MakePlane("FastStop")->GetPrecision(), 3000.0f);
  EXPECT_FLOAT_EQ(MakePlane("PreciseStop")->GetPrecision(), 5000.0f);
  Ref<AirplaneType> type = MakePlane("Plane");
  EXPECT_TRUE(type->IsAirType());
  EXPECT_TRUE(type->IsLargeType());
  EXPECT_FALSE(type->UsesRoadNetwork());
  EXPECT_FALSE(type->IsGenericType());
}

} // namespace
