// The helicopter type: its keys, the model pass (rotor sections, memory
// points, pilot eye, interior textures, hit points, damage textures), the
// lift table and altitude band, the animation sources of a new helicopter,
// and the path costs of an aircraft.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Es/Framework/globalAlive.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/Vehicles/transportSources.hpp"
#include "lib/World/progress.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

// One complete set of keys, shared by the test classes below. Changing a value moves expected
// results far away: maxSpeed 360 km/h is 100 m/s, which gives the base path cost 1/100 = 0.01, the
// sound level 0.5 at 50 m/s and the speed scale of the lift table. altFullForce and altNoForce are
// left out so that Load has to fall back to its defaults. Each dammage list pairs a texture with
// its replacement.
const std::vector<std::string> HeliKeys = {
    "maxSpeed = 360;",
    "enableSweep = 1;",
    "gearRetracting = 1;",
    "gearDownTime = 2;",
    "gearUpTime = 0;",
    "mainRotorSpeed = 1;",
    "backRotorSpeed = 2;",
    "minMainRotorDive = -10;",
    "maxMainRotorDive = 12;",
    "neutralMainRotorDive = 5;",
    "minBackRotorDive = -20;",
    "maxBackRotorDive = 20;",
    "neutralBackRotorDive = 10;",
    "dustEffect = \"Dust\";",
    "waterEffect = \"Spray\";",
    "damageEffect = \"Smoke\";",
    "envelope[] = {2, 4, 8};",
    "selectionHRotorStill = \"main still\";",
    "selectionHRotorMove = \"main move\";",
    "selectionVRotorStill = \"tail still\";",
    "selectionVRotorMove = \"tail move\";",
    "memoryPointLMissile = \"missile l\";",
    "memoryPointRMissile = \"missile r\";",
    "memoryPointLRocket = \"rocket l\";",
    "memoryPointRRocket = \"rocket r\";",
    "memoryPointGun = \"gun\";",
    "memoryPointPilot = \"pilot\";",
    "dammageHalf[] = {\"data\\outside.pac\", \"data\\half.pac\"};",
    "dammageFull[] = {\"data\\outside.pac\", \"data\\full.pac\"};",
};

// Returns a HitPoints class on a single line, with one subclass per name. All hit points get the
// same armor and an empty name, so the class name is what tells them apart. An empty list still
// gives a valid, empty class.
std::string HitPoints(const std::vector<const char *> &names) {
  std::string text = "class HitPoints {";
  for (const char *name : names)
    text += std::string(" class ") + name + " { armor = 1; material = -1; name = \"\"; passThrough = 1; };";
  return text + " };";
}

// The order matters twice: HeliConfig removes HitAvionics by its position, and the shape test
// compares entry i with the i-th hit member of the type.
const std::vector<const char *> AllHits = {"HitHull",   "HitEngine",   "HitAvionics", "HitVRotor",
                                           "HitHRotor", "HitMissiles", "HitRGlass",   "HitLGlass"};

// Builds the config text for the whole suite. Most classes derive from Heli and override one or
// two keys. NoSweep and NoAvionics derive from HeliBase instead, because under Heli they would
// inherit the very entry they are meant to lack.
std::string HeliConfig() {
  std::vector<const char *> noAvionics = AllHits;
  // Index 2 is HitAvionics in AllHits; the other seven names keep their order.
  noAvionics.erase(noAvionics.begin() + 2);
  return R"(
class CfgVehicles {
  class HeliBase { scope = 2; simulation = "helicopter"; VEHICLE_KEYS; };
  class Heli : HeliBase { )" +
         airtest::Keys(HeliKeys) + HitPoints(AllHits) + R"( };
  class NoSweep : HeliBase { )" +
         airtest::Keys(HeliKeys, "enableSweep") + HitPoints(AllHits) + R"( };
  class NoAvionics : HeliBase { )" +
         airtest::Keys(HeliKeys) + HitPoints(noAvionics) + R"( };
  class Band : Heli { altFullForce = 500; altNoForce = 2000; };
  class GearUpNegative : Heli { gearUpTime = -1; };
  class FixedGear : Heli { gearRetracting = 0; };
  class OneEntry : Heli { envelope[] = {5}; };
  class NoEnvelope : Heli { envelope[] = {}; };
  class Standing : Heli { maxSpeed = 0; };
  class Ordered : Heli { selectionClan = "clan"; };
  class Stop : Heli { brakeDistance = 80; precision = 30; };
  class PreciseStop : Heli { brakeDistance = 80; precision = 300; };
};
)";
}

// Levels of resolution 1 (the rotor and clan selections), 1000, 1100 with
// the pilot's eye point, 1200 when asked for, and the memory level; each
// visual level has its own texture.
Ref<LODShapeWithShadow> HeliModel(bool withCargoView, const Vector3P &pilotEye) {
  p3dwriter::Level pilot = airtest::TexturedLevel(1100, "data\\pilot.pac");
  // The eye point goes in before the weight vector is sized, so the last weight belongs to it. The
  // selection then holds this one point and no faces.
  pilot.points.push_back(p3dwriter::Point{pilotEye.X(), pilotEye.Y(), pilotEye.Z()});
  std::vector<uint8_t> eye(pilot.points.size(), 0);
  eye.back() = 1;
  pilot.tags.push_back(p3dwriter::Selection("pilot", eye, std::vector<uint8_t>(pilot.faces.size(), 0)));
  std::vector<p3dwriter::Level> levels = {
      airtest::TexturedLevel(1, "data\\outside.pac", {"main still", "main move", "tail still", "tail move", "clan"}),
      airtest::TexturedLevel(1000, "data\\gunner.pac"), pilot};
  if (withCargoView) levels.push_back(airtest::TexturedLevel(1200, "data\\cargo.pac"));
  // The pilot point here is (0.3, 1, 1.5), unlike any eye position passed in, so a test can tell
  // which level the eye was read from. There is no "gun" point, although the config names one.
  levels.push_back(airtest::PointLevel(airtest::MemoryResolution, {{"missile l", Vector3P(-1.5f, 0, 1)},
                                                                   {"missile r", Vector3P(1.5f, 0, 1)},
                                                                   {"rocket l", Vector3P(-1, -0.5f, 1)},
                                                                   {"rocket r", Vector3P(1, -0.5f, 1)},
                                                                   {"pilot", Vector3P(0.3f, 1, 1.5f)}}));
  return boxmodels::LoadModel(levels);
}

// Every test starts from the crew fixture loaded with HeliConfig, and makes its types through
// MakeHeli.
class HelicopterTypeTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    UseCrew(HeliConfig());
  }
  ParamEntryPtr Class(const char *name) { return *(Pars() >> "CfgVehicles") >> name; }
  // Follows the order the type needs: construct, Load the keys, set the shape, then initialise
  // each level. Without a model only the keys are loaded, which is enough for lift, costs and
  // sources. A caller that passes a model has to undo the level passes afterwards, as
  // ReleaseLevels does.
  Ref<HelicopterType> MakeHeli(const char *name, LODShapeWithShadow *model = nullptr) {
    Ref<HelicopterType> type = new HelicopterType(Class(name));
    type->Load(Class(name), "");
    if (model) {
      type->SetShape(model);
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    }
    return type;
  }
  // Undoes the level passes of MakeHeli, one DeinitShapeLevel for each InitShapeLevel. It must get
  // the same model that the type was made with, and a level already released must not be released
  // again.
  static void ReleaseLevels(HelicopterType &type, LODShape &model) {
    for (int level = 0; level < model.NLevels(); ++level) type.DeinitShapeLevel(level);
  }
};

// Only the constructor runs here, without Load. A hit index of -1 means that no hit point is
// bound, since 0 is a valid index.
TEST_F(HelicopterTypeTest, TheConstructorLeavesEverythingEmpty) {
  Ref<HelicopterType> type = new HelicopterType(Class("Heli"));
  for (int32_t hit : {type->_hullHit, type->_engineHit, type->_rotorHHit, type->_rotorVHit, type->_avionicsHit,
                      type->_missilesHit, type->_glassRHit, type->_glassLHit})
    EXPECT_EQ(hit, -1);
  testsupport::ExpectNear(type->_pilotPos, Vector3P(0, 0, 0), 0);
  testsupport::ExpectNear(type->_gunPos, Vector3P(0, 0, 0), 0);
  EXPECT_EQ(type->_envelope.Size(), 0);
  EXPECT_TRUE(type->_dustEffect.IsEmpty() && type->_waterEffect.IsEmpty() && type->_damageEffect.IsEmpty());
  EXPECT_FALSE(type->IsTypeLoaded());
}

TEST_F(HelicopterTypeTest, LoadConvertsTheKeysAndMarksTheTypeLoaded) {
  // The log is emptied first so that the checks below see only the messages of this load.
  lines.lines.clear();
  Ref<HelicopterType> heli = MakeHeli("Heli");
  EXPECT_TRUE(heli->IsTypeLoaded());
  // A public class of a concrete type class: helicopters can be made of it.
  EXPECT_GT(heli->GetScope(), 0);
  // Heli has neither altitude key, so these are the defaults 1000 and 3000. Unlike a missing
  // enableSweep, their absence must not be logged.
  EXPECT_FLOAT_EQ(heli->_altFullForce, 1000.0f);
  EXPECT_FLOAT_EQ(heli->_altNoForce, 3000.0f);
  EXPECT_FALSE(lines.Has("altFullForce") || lines.Has("altNoForce")) << testing::PrintToString(lines.lines);
  EXPECT_TRUE(heli->_enableSweep);
  EXPECT_TRUE(heli->_gearRetracting);
  // The gear times become speeds by inversion: gearDownTime 2 gives 1 / 2 = 0.5 per second.
  EXPECT_FLOAT_EQ(heli->_gearDownSpeed, 0.5f);
  // A time of 0 gives speed 0 and not a division by zero. GearUpNegative below shows the same for
  // -1.
  EXPECT_FLOAT_EQ(heli->_gearUpSpeed, 0.0f);
  EXPECT_FLOAT_EQ(heli->_mainRotorSpeed, 1.0f);
  EXPECT_FLOAT_EQ(heli->_backRotorSpeed, 2.0f);
  // Dive angles are written in degrees and kept in radians: -10 becomes -0.17453292 and 5 becomes
  // 0.08726646.
  EXPECT_NEAR(heli->_minMainRotorDive, -0.17453292f, 1e-7f);
  EXPECT_NEAR(heli->_neutralMainRotorDive, 0.08726646f, 1e-7f);
  EXPECT_NEAR(heli->_maxBackRotorDive, 0.34906584f, 1e-6f);
  EXPECT_NEAR(heli->_neutralBackRotorDive, 0.17453292f, 1e-7f);
  EXPECT_STREQ(heli->_dustEffect.Data(), "Dust");
  EXPECT_STREQ(heli->_waterEffect.Data(), "Spray");
  EXPECT_STREQ(heli->_damageEffect.Data(), "Smoke");
  ASSERT_EQ(heli->_envelope.Size(), 3);
  EXPECT_FLOAT_EQ(heli->_envelope[0], 2.0f);
  EXPECT_FLOAT_EQ(heli->_envelope[2], 8.0f);

  Ref<HelicopterType> band = MakeHeli("Band");
  EXPECT_FLOAT_EQ(band->_altFullForce, 500.0f);
  EXPECT_FLOAT_EQ(band->_altNoForce, 2000.0f);
  EXPECT_FLOAT_EQ(MakeHeli("GearUpNegative")->_gearUpSpeed, 0.0f);

  lines.lines.clear();
  Ref<HelicopterType> noSweep = MakeHeli("NoSweep");
  // A required key that is absent is logged exactly once and read as false. Loading goes on after
  // it, as the gear flag, the envelope and the loaded mark show.
  EXPECT_EQ(lines.Count("log: No entry 'config.cpp/CfgVehicles/NoSweep.enableSweep'."), 1)
      << testing::PrintToString(lines.lines);
  EXPECT_FALSE(noSweep->_enableSweep);
  EXPECT_TRUE(noSweep->_gearRetracting);
  EXPECT_EQ(noSweep->_envelope.Size(), 3);
  EXPECT_TRUE(noSweep->IsTypeLoaded());
}

// Counts the refreshes of a progress display without title: each one only
// signals the keep-alive functions.
int HeliAliveCount = 0;
void HeliCountAlive() { ++HeliAliveCount; }

TEST_F(HelicopterTypeTest, InitShapeReadsPointsSectionsHitsAndDamageTexturesAndRefreshesTheProgress) {
  Ref<LODShapeWithShadow> model = HeliModel(true, Vector3P(0.4f, 1.2f, 2));
  Ref<HelicopterType> type;
  {
    // The progress display reports through the global alive object, so this one must be installed
    // before the display starts and stay in place until the display has finished.
    GlobalAliveImplementation alive;
    GlobalAliveInterface *previous = InstallGlobalAlive(&alive);
    alive.Add(&HeliCountAlive);
    Ref<Progress> progress = StartProgress(false);
    ASSERT_TRUE(progress);
    // Set to zero after the display has started, so that refreshes made by starting it are not
    // counted.
    HeliAliveCount = 0;
    type = MakeHeli("Heli", model);
    // The count covers all of MakeHeli: construction, Load, SetShape and the passes over the
    // levels. Adding or removing a refresh in any of them changes it.
    EXPECT_EQ(HeliAliveCount, 5);
    progress->Finish();
    progress = nullptr;
    // The earlier object is put back before the local one leaves scope; otherwise the global
    // pointer would refer to a destroyed object.
    InstallGlobalAlive(previous == &alive ? nullptr : previous);
  }

  testsupport::ExpectNear(type->_missileLPos, Vector3P(-1.5f, 0, 1), 0);
  testsupport::ExpectNear(type->_missileRPos, Vector3P(1.5f, 0, 1), 0);
  testsupport::ExpectNear(type->_rocketLPos, Vector3P(-1, -0.5f, 1), 0);
  testsupport::ExpectNear(type->_rocketRPos, Vector3P(1, -0.5f, 1), 0);
  // No "gun" point in the memory level.
  testsupport::ExpectNear(type->_gunPos, Vector3P(0, 0, 0), 0);
  // The eye of the pilot's view level, not the memory level's.
  testsupport::ExpectNear(type->_pilotPos, Vector3P(0.4f, 1.2f, 2), 0);

  // Selections are indexed by level, so the level's index is looked up from its resolution instead
  // of being assumed.
  const int outside = model->FindLevelByResolution(1);
  ASSERT_GE(outside, 0);
  const AnimationSection *sections[] = {&type->_rotorHStill, &type->_rotorHMove, &type->_rotorVStill,
                                        &type->_rotorVMove};
  std::vector<int> bound;
  for (const AnimationSection *section : sections) {
    EXPECT_GE(section->GetSelection(outside), 0);
    bound.push_back(section->GetSelection(outside));
  }
  // std::unique drops only neighbouring duplicates, hence the sort. If nothing is dropped, the
  // four rotor sections are bound to four different selections.
  std::sort(bound.begin(), bound.end());
  EXPECT_EQ(std::unique(bound.begin(), bound.end()), bound.end());

  // Each interior view level has a texture of its own, so the hints show which levels were marked.
  // One entry means marked once, and the outside texture must get none.
  EXPECT_EQ(Hints("data\\gunner.pac"), std::vector<int32_t>{2});
  EXPECT_EQ(Hints("data\\pilot.pac"), std::vector<int32_t>{2});
  EXPECT_EQ(Hints("data\\cargo.pac"), std::vector<int32_t>{2});
  EXPECT_TRUE(Hints("data\\outside.pac").empty());

  // Listed in the order of AllHits, so that index i names the same hit point in both arrays. Each
  // value is an index into GetHitPoints().
  const int32_t hits[] = {type->_hullHit,   type->_engineHit,   type->_avionicsHit, type->_rotorVHit,
                          type->_rotorHHit, type->_missilesHit, type->_glassRHit,   type->_glassLHit};
  for (int i = 0; i < 8; ++i) {
    ASSERT_GE(hits[i], 0) << AllHits[size_t(i)];
    EXPECT_STREQ(type->GetHitPoints()[hits[i]].name.Data(), AllHits[size_t(i)]);
  }

  // Each table holds the section of the outside texture with its own
  // replacement; the definition it was built from is held by the table
  // alone.
  const std::pair<const WoundTextureSelections *, const char *> tables[] = {{&type->_woundsHalf, "data\\half.pac"},
                                                                           {&type->_woundsFull, "data\\full.pac"}};
  for (const auto &[table, wound] : tables) {
    ASSERT_EQ(table->TextureSelections(outside).Size(), 1) << wound;
    // The replacement is compared by pointer with the texture in the bank, so the table must hold
    // the bank's own texture and not a second copy.
    EXPECT_EQ(table->TextureSelections(outside)[0].GetWound(1), engine.bank.Find(wound)) << wound;
    const auto *def = dynamic_cast<const WoundTextureSelectionsBasicDef *>(table->GetDefinition());
    ASSERT_NE(def, nullptr);
    // A count of 1 means that the type kept no reference to the wound definition after building
    // the table.
    EXPECT_EQ(def->GetWounds()->RefCounter(), 1);
  }
  ReleaseLevels(*type, *model);
}

TEST_F(HelicopterTypeTest, ANearOriginEyeComesFromTheMemoryLevelAndAModelWithoutCargoViewMarksThePilotsTwice) {
  // The view level does have an eye point, but at (0.1, 0.1, 0.1) it lies only about 0.17 from the
  // origin and is treated as unset. The eye then comes from the memory level's pilot point.
  Ref<LODShapeWithShadow> model = HeliModel(false, Vector3P(0.1f, 0.1f, 0.1f));
  Ref<HelicopterType> type = MakeHeli("Heli", model);
  testsupport::ExpectNear(type->_pilotPos, Vector3P(0.3f, 1, 1.5f), 0);
  // With no cargo level the cargo pass falls on the pilot's level as well, so the same texture is
  // hinted twice.
  EXPECT_EQ(Hints("data\\pilot.pac"), (std::vector<int32_t>{2, 2}));
  ReleaseLevels(*type, *model);
}

// One missing hit point must not stop the search: those listed after HitAvionics still get valid
// indices.
TEST_F(HelicopterTypeTest, AMissingHitPointIsReportedAndKeepsMinusOne) {
  Ref<LODShapeWithShadow> model = HeliModel(true, Vector3P(0.4f, 1.2f, 2));
  lines.lines.clear();
  Ref<HelicopterType> type = MakeHeli("NoAvionics", model);
  EXPECT_EQ(type->_avionicsHit, -1);
  EXPECT_TRUE(lines.Has("class HitPoints::HitAvionics not found in NoAvionics")) << testing::PrintToString(lines.lines);
  EXPECT_GE(type->_rotorVHit, 0);
  EXPECT_GE(type->_glassLHit, 0);
  ReleaseLevels(*type, *model);
}

TEST_F(HelicopterTypeTest, LevelsBindTheCrewedTypeFirstAndReleaseTheWoundsAndSectionsFirst) {
  Ref<LODShapeWithShadow> model = HeliModel(true, Vector3P(0.4f, 1.2f, 2));
  lines.lines.clear();
  Ref<HelicopterType> type = MakeHeli("Ordered", model);
  const int outside = model->FindLevelByResolution(1);
  // Each bound selection the model's configuration does not list is
  // reported as it is bound.
  const int clan = LineOf("\"clan\",");
  ASSERT_GE(clan, 0) << testing::PrintToString(lines.lines);
  // The clan section belongs to the crewed base type, so its message has to come before those of
  // the rotor sections. Because clan is known to be at least 0, each comparison in this chain also
  // fails if its right-hand message is missing, provided the lookup then gives a negative index.
  EXPECT_LT(clan, LineOf("\"main still\","));
  EXPECT_LT(LineOf("\"main still\","), LineOf("\"main move\","));
  EXPECT_LT(LineOf("\"main move\","), LineOf("\"tail still\","));
  EXPECT_LT(LineOf("\"tail still\","), LineOf("\"tail move\","));
  // The counts are kept per level. One initialisation gives 1, and the single deinitialisation
  // below must bring it back to 0 for the wound tables, the rotor sections and the clan section
  // alike.
  EXPECT_EQ(type->_woundsHalf.InitCount(outside), 1);
  EXPECT_EQ(type->_woundsFull.InitCount(outside), 1);
  EXPECT_EQ(type->_rotorVMove.GetInitCount(outside), 1);

  type->DeinitShapeLevel(outside);
  EXPECT_EQ(type->_woundsHalf.InitCount(outside), 0);
  EXPECT_EQ(type->_woundsFull.InitCount(outside), 0);
  for (const AnimationSection *section :
       {&type->_rotorHStill, &type->_rotorHMove, &type->_rotorVStill, &type->_rotorVMove})
    EXPECT_EQ(section->GetInitCount(outside), 0);
  EXPECT_EQ(type->GetClanSection().GetInitCount(outside), 0);
  // The outside level was released above, so it is skipped here to keep init and deinit paired.
  for (int level = 0; level < model->NLevels(); ++level)
    if (level != outside) type->DeinitShapeLevel(level);
}

// The envelope {2, 4, 8} is read by horizontal speed with linear interpolation, its entries 70 m/s
// apart when the top speed is 100 m/s. At 35 m/s E is halfway between 2 and 4, so the lift is 4000
// x 3 + 40000 = 52000. From 140 m/s on, the next-to-last entry 4 is used. The altitude factor
// scales the whole sum: at 2000 m it is 0.5, giving 26000.
TEST_F(HelicopterTypeTest, TheLiftFollowsTheEnvelopeTheSinkRateAndTheAltitude) {
  struct Case {
    const char *type;
    Vector3P speed;
    float collective, altitude, lift;
  };
  // With a sink rate of 20 m/s the sink term is at its bound (e = -5) and
  // adds 40000 to 4000 x E.
  const Case cases[] = {
      {"Heli", Vector3P(35, -20, 0), 0, 0, 52000},         // E = 3
      {"Heli", Vector3P(0, -20, 35), 0, 0, 52000},         // any horizontal direction
      {"Heli", Vector3P(70, -20, 0), 0, 0, 56000},         // E = 4
      {"Heli", Vector3P(139, -20, 0), 0, 0, 71771.43f},    // E = 7.942857
      {"Heli", Vector3P(140, -20, 0), 0, 0, 56000},        // the next-to-last entry
      {"Heli", Vector3P(200, -20, 0), 0, 0, 56000},
      {"Heli", Vector3P(0, -20, 0), 0, 0, 48000},          // E = 2
      {"Heli", Vector3P(0, 0, 0), 0, 0, -10000},           // 8000 - 21600, at its bound
      {"Heli", Vector3P(0, 0, 0), 0.5f, 0, 48000},         // e = -6 raised to -5
      {"Heli", Vector3P(35, -20, 0), 0, 2000, 26000},      // half the force
      {"Heli", Vector3P(35, -20, 0), 0, 3000, 0},
      {"Band", Vector3P(35, -20, 0), 0, 1250, 26000},
      // Too short a table lifts nothing by itself.
      {"OneEntry", Vector3P(35, -20, 0), 0, 0, 40000},
      {"NoEnvelope", Vector3P(35, -20, 0), 0, 0, 40000},
      // No top speed: any motion is beyond the table, hovering its start.
      {"Standing", Vector3P(35, -20, 0), 0, 0, 56000},
      {"Standing", Vector3P(0, -20, 0), 0, 0, 48000},
  };
  for (const Case &c : cases) {
    Ref<HelicopterType> type = MakeHeli(c.type);
    const Vector3P lift = type->GetLift(c.speed, c.collective, c.altitude);
    EXPECT_EQ(lift.X(), 0.0f);
    EXPECT_EQ(lift.Z(), 0.0f);
    // The tolerance is relative to the expected lift, so the row that expects 0 at 3000 m demands
    // exactly zero.
    EXPECT_NEAR(lift.Y(), c.lift, 1e-5f * std::fabs(c.lift)) << c.type << " " << c.speed.X() << " " << c.altitude;
  }
}

// The factor is 1 up to the lower altitude and 0 from the upper one, and never goes negative.
// Between them it is (3000 - altitude) / (3000 - 1000), so 2000 gives 0.5.
TEST(HelicopterAltitudeForce, FallsLinearlyAcrossTheBand) {
  const std::pair<float, float> cases[] = {{1000, 1}, {500, 1}, {2000, 0.5f}, {3000, 0}, {3001, 0}};
  for (const auto &[altitude, factor] : cases) EXPECT_FLOAT_EQ(AltitudeForceFactor(altitude, 1000, 3000), factor);
}

// Opens the protected flight members to the tests by name, so that a table row can say which one
// to set.
class OpenHelicopter : public Helicopter {
public:
  using Helicopter::Helicopter;
  // Returns a reference, so that callers can assign through it. Any name not compared here ends up
  // at _cyclicAside, so a new member needs its own line above the last return.
  float &Member(const std::string &name) {
    if (name == "rotorPosition") return _rotorPosition;
    if (name == "backRotorPosition") return _backRotorPosition;
    if (name == "rotorDive") return _rotorDive;
    if (name == "gearsUp") return _gearsUp;
    if (name == "cyclicForward") return _cyclicForward;
    return _cyclicAside;
  }
};

TEST_F(HelicopterTypeTest, TheSourcesReadTheHelicoptersMembers) {
  constexpr float TwoPi = 6.2831853f;
  struct Case {
    const char *source;
    const char *member;
    float value, expected;
  };
  // Rotor sources give the fraction of a turn: 7 / 6.2831853 = 1.1140846, which leaves 0.1140846.
  // The tail rotor doubles its position first, so 3.5 gives the same phase. The dive sources
  // return minus the sum of dive and neutral angle: -(0.1 + 0.08726646) for the main rotor and
  // -(0.1 + 0.17453292) for the tail. "ROTORH" and "rotorv" show that the case of the name is
  // ignored.
  const Case cases[] = {
      {"ROTORH", "rotorPosition", 7, 0.1140846f},
      {"rotorH", "rotorPosition", 2.5f * TwoPi, 0.5f},
      // The tail rotor turns twice per unit.
      {"rotorv", "backRotorPosition", 3.5f, 0.11408460f},
      {"rotorHDive", "rotorDive", 0.1f, -0.18726646f},
      {"rotorVDive", "rotorDive", 0.1f, -0.27453292f},
      {"gear", "gearsUp", 0.7f, 0.7f},
      {"cyclicForward", "cyclicForward", -0.4f, -0.4f},
      {"cyclicAside", "cyclicAside", 0.3f, 0.3f},
  };
  Ref<HelicopterType> type = MakeHeli("Heli");
  for (const Case &c : cases) {
    // A new helicopter for each row, so that a member set by one row cannot affect the next.
    Ref<OpenHelicopter> heli = new OpenHelicopter(type, nullptr, false);
    heli->Member(c.member) = c.value;
    Ref<AnimationSource> source = type->CreateAnimationSource(nullptr, c.source);
    ASSERT_TRUE(source) << c.source;
    EXPECT_NEAR(source->GetPhase(heli), c.expected, 1e-5f * std::fabs(c.expected)) << c.source;
  }

  Ref<HelicopterType> fixed = MakeHeli("FixedGear");
  Ref<OpenHelicopter> heli = new OpenHelicopter(fixed, nullptr, false);
  heli->Member("gearsUp") = 0.7f;
  // Without retracting gear the stored position is ignored: both the getter and the "gear" source
  // give 0 although the member holds 0.7.
  EXPECT_EQ(heli->GetGearValue(), 0.0f);
  EXPECT_EQ(fixed->CreateAnimationSource(nullptr, "gear")->GetPhase(heli), 0.0f);
  // A name that is not one of the helicopter's own sources is passed on to the transport sources.
  Ref<AnimationSource> speed = fixed->CreateAnimationSource(nullptr, "speed");
  ASSERT_TRUE(speed);
  EXPECT_NE(dynamic_cast<AnimationSourceTransport *>(speed.GetRef()), nullptr);
}

TEST_F(HelicopterTypeTest, PathCostsWeighWaterGradientsAndTurns) {
  Ref<HelicopterType> type = MakeHeli("Heli");
  struct BaseCase {
    uint32_t geography;
    bool withGradient;
    float cost;
  };
  // Costs are factors on 0.01. Bit 0x1 gives 0.9 and bit 0x40 gives 0.95; with both set, 0x1 wins
  // and they do not multiply. The gradient bits count only when asked for: 0x2000 costs 0.013 with
  // them and 0.01 without.
  const BaseCase bases[] = {{0x1, false, 0.009f},    {0x40, false, 0.0095f}, {0x41, false, 0.009f},
                            {0x2000, true, 0.013f},  {0x2000, false, 0.01f}, {0x3800, true, 0.02f},
                            {0x0, true, 0.01f}};
  for (const BaseCase &c : bases)
    EXPECT_NEAR(type->GetBaseCost(c.geography, false, c.withGradient), c.cost, 1e-5f * c.cost) << c.geography;

  // The penalty depends on the size of the gradient and not its sign: -0.5 gives 1.5.
  const std::pair<float, float> gradients[] = {{0.95f, 2.0f}, {0.7f, 1.7f},   {-0.5f, 1.5f}, {0.3f, 1.3f},
                                               {0.2f, 1.2f},  {0.12f, 1.05f}, {0.07f, 1.02f}, {0.01f, 1.0f}};
  for (const auto &[gradient, penalty] : gradients) EXPECT_FLOAT_EQ(type->GetGradientPenalty(gradient), penalty);

  // The step count is signed but passed as unsigned, so -3 arrives as a very large number and must
  // be read back as a turn of three steps. Three steps cost 0.504, slightly less than three times
  // the 0.17 of one.
  const std::pair<int32_t, float> turns[] = {{-3, 0.504f}, {1, 0.17f}, {0, 0.0f}};
  for (const auto &[steps, cost] : turns) {
    // An arbitrary starting value that shows the call leaves its second argument alone.
    float extra = 42.0f;
    EXPECT_NEAR(type->GetStepCost(uint32_t(steps), extra), cost, 1e-5f * cost) << steps;
    EXPECT_EQ(extra, 42.0f);
  }
  EXPECT_EQ(type->GetFieldCost(0x10, 0), 1.0f);
  EXPECT_EQ(type->GetFieldCost(0x3FFF, 2), 1.0f);
  EXPECT_TRUE(type->IsAirType());
  EXPECT_TRUE(type->IsLargeType());
  EXPECT_FALSE(type->UsesRoadNetwork());
  EXPECT_FALSE(type->IsGenericType());
  // The precision is the larger of brakeDistance and the configured precision: 80 against 30 gives
  // 80, and 80 against 300 gives 300.
  EXPECT_FLOAT_EQ(MakeHeli("Stop")->GetPrecision(), 80.0f);
  EXPECT_FLOAT_EQ(MakeHeli("PreciseStop")->GetPrecision(), 300.0f);
}

} // namespace

// ---- the helicopter's queries and aerodynamics ----

namespace {

// A helicopter whose flight state the tests set.
class QueryHelicopter : public Helicopter {
public:
  using Helicopter::Helicopter;
  using Helicopter::_mainRotor;
  using Helicopter::_pilotGear;
  using Transport::_engineOff;
  using Helicopter::_rotorSpeed;
};

} // namespace

TEST_F(HelicopterTypeTest, AHelicopterStartsFrozenWithItsEffectsBound) {
  Ref<HelicopterType> type = MakeHeli("Heli");
  Ref<QueryHelicopter> heli = new QueryHelicopter(type, nullptr, true);
  EXPECT_TRUE(heli->IsStopped());
  EXPECT_FLOAT_EQ(heli->GetSimulationPrecision(), 0.05f);
  EXPECT_FLOAT_EQ(heli->GetSimulationAIPrecision(), 0.1f);
  EXPECT_TRUE(heli->GetPilotGear());
  // The factor is only known to lie above 0.95 and up to 1, so the sound test multiplies by the
  // helicopter's own value instead of a constant.
  EXPECT_GT(heli->GetRotorPitchFactor(), 0.95f);
  EXPECT_LE(heli->GetRotorPitchFactor(), 1.0f);
  EXPECT_EQ(heli->DustSource().GetEmitterKind(), 5);
  EXPECT_EQ(heli->WaterSource().GetEmitterKind(), 5);
  EXPECT_EQ(heli->DamageSource().GetEmitterKind(), 4);
  EXPECT_EQ(heli->DustSource().GetEmitterOwner(), heli.GetRef());
  // Without a player driver the engine stays off.
  EXPECT_FALSE(heli->IsEngineOn());
  EXPECT_TRUE(heli->IsKindOf(HelicopterClassToken));
  EXPECT_TRUE(heli->IsKindOf(PlaneOrHeliClassToken));
  EXPECT_EQ(heli->GetRangeValue(), 100);
  EXPECT_STREQ(heli->GetControlSchemeName().Data(), "Aircraft");
}

// The flag selects the drag table: the same forward speed of 10 gives 707 without it and 1156 with
// it. Drag here has the sign of the velocity, so a speed of -2 along y gives -1031.
TEST_F(HelicopterTypeTest, DragFollowsTheTableOfTheRotorKind) {
  struct Case {
    Vector3P v;
    float x;
    bool flag;
    Vector3P drag;
  } cases[] = {
      {Vector3P(1, 0, 10), 1, false, Vector3P(55, 0, 707)},
      {Vector3P(1, 0, 10), 1, true, Vector3P(55, 0, 1156)},
      {Vector3P(0, -2, 0), 1, true, Vector3P(0, -1031, 0)},
      // Without rotor speed x and y drag at 0.4, z unchanged.
      {Vector3P(1, -2, 10), 0, false, Vector3P(55 * 0.4f, -1014 * 0.4f, 707)},
  };
  for (const Case &c : cases) {
    const Vector3P drag = Helicopter::Drag(c.v, c.x, c.flag);
    EXPECT_NEAR(drag.X(), c.drag.X(), 1e-3f) << c.x << c.flag;
    EXPECT_NEAR(drag.Y(), c.drag.Y(), 1e-3f) << c.x << c.flag;
    EXPECT_NEAR(drag.Z(), c.drag.Z(), 1e-3f) << c.x << c.flag;
  }
}

TEST_F(HelicopterTypeTest, TheDownwashBlowsBelowTheRotorOnly) {
  Ref<QueryHelicopter> heli = new QueryHelicopter(MakeHeli("Heli"), nullptr, true);
  heli->_rotorSpeed = 1;
  heli->_mainRotor = 0.2f;
  const Vector3P a(1, 2, 3);
  // Eight metres below the rotor the downwash adds 15 m/s downwards to the given wind. Above the
  // rotor, or 45 m to the side, the wind must come back unchanged, which the zero tolerance
  // checks.
  testsupport::ExpectNear(heli->Downwash(Vector3P(0, -8, 0), a), a + Vector3P(0, -15, 0), 1e-4f);
  testsupport::ExpectNear(heli->Downwash(Vector3P(0, 5, 0), a), a, 0);
  testsupport::ExpectNear(heli->Downwash(Vector3P(45, -8, 0), a), a, 0);
}

TEST_F(HelicopterTypeTest, SoundsRpmAndTheRunningEngineFollowTheRotor) {
  Ref<QueryHelicopter> heli = new QueryHelicopter(MakeHeli("Heli"), nullptr, true);
  heli->_rotorSpeed = 1;
  heli->_mainRotor = 0.5f;
  EXPECT_FLOAT_EQ(heli->GetRPM(), 9.5f);
  float frequency = 0;
  EXPECT_EQ(heli->GetEngineSound(frequency), 1.0f);
  EXPECT_FLOAT_EQ(frequency, 0.95f * heli->GetRotorPitchFactor());
  heli->SetSpeed(Vector3P(0, 0, 50));
  // The volume is speed over top speed, 50 / 100 = 0.5, at an unchanged frequency of 1.
  EXPECT_FLOAT_EQ(heli->GetEnvironmentSoundPars(frequency), 0.5f);
  EXPECT_EQ(frequency, 1.0f);
  // A type without a top speed is silent, not infinite.
  Ref<QueryHelicopter> standing = new QueryHelicopter(MakeHeli("Standing"), nullptr, true);
  EXPECT_EQ(standing->GetEnvironmentSoundPars(frequency), 0.0f);
  standing->SetSpeed(Vector3P(0, 0, 0));
  EXPECT_EQ(standing->GetEnvironmentSoundPars(frequency), 0.0f);

  // With a radius of 10 a point 45 m away counts as near and one at 55 m does not. The rotor must
  // also be turning: at a speed of 0.0005 the same 45 m point is no longer near.
  EXPECT_TRUE(heli->IsNearRunningEngine(heli->GetPosition() + Vector3P(45, 0, 0), 10));
  EXPECT_FALSE(heli->IsNearRunningEngine(heli->GetPosition() + Vector3P(55, 0, 0), 10));
  heli->_rotorSpeed = 0.0005f;
  EXPECT_FALSE(heli->IsNearRunningEngine(heli->GetPosition() + Vector3P(45, 0, 0), 10));
  // The first contact flag alone is enough to keep the helicopter from being airborne.
  heli->SetContacts(true, false, false);
  EXPECT_FALSE(heli->Airborne());
  heli->SetContacts(false, false, false);
  EXPECT_TRUE(heli->Airborne());
}

TEST_F(HelicopterTypeTest, DisplayConditionsFollowEngineGearAndAvionics) {
  Ref<QueryHelicopter> heli = new QueryHelicopter(MakeHeli("Heli"), nullptr, true);
  // Starts at -1 so that the later 0 proves that the call writes the flags even when it returns no
  // names.
  int32_t flags = -1;
  EXPECT_EQ(heli->GetHUDConditions(flags), nullptr);
  EXPECT_EQ(flags, 0);
  heli->_engineOff = false;
  const char *const *names = heli->GetHUDConditions(flags);
  ASSERT_NE(names, nullptr);
  std::vector<std::string> listed;
  // The list of names ends with a null pointer and no length is returned.
  for (int i = 0; names[i]; ++i) listed.push_back(names[i]);
  EXPECT_EQ(listed, (std::vector<std::string>{"on", "ils", "mgun", "missile"}));
  EXPECT_EQ(flags, 1 | 2);
  // Raising the gear clears bit 2 and leaves bit 1, which stays set while the engine runs.
  heli->_pilotGear = false;
  heli->GetHUDConditions(flags);
  EXPECT_EQ(flags, 1);
  // Avionics destroyed: the display is out at every moment.
  const int avionics = heli->GetType()->FindHitPoint("HitAvionics");
  ASSERT_GE(avionics, 0);
  heli->SetHitPartDamage(nullptr, avionics, 1.0f, false);
  EXPECT_EQ(heli->GetHUDConditions(flags), nullptr);
  EXPECT_EQ(flags, 0);
}

TEST_F(HelicopterTypeTest, FuelTimeServiceNeedAndDisabledFollowFuelAndDamage) {
  Ref<QueryHelicopter> heli = new QueryHelicopter(MakeHeli("Heli"), nullptr, true);
  heli->SetFuel(18);
  // Fuel time is fuel divided by a use of 0.1 per second, so 18 lasts 180 seconds.
  EXPECT_FLOAT_EQ(heli->GetFuelTime(), 180.0f);
  EXPECT_FLOAT_EQ(heli->GetServiceNeed(), 0.5f);
  heli->SetDamageValue(0.85f);
  EXPECT_TRUE(heli->IsDisabled());
  // The limit itself does not disable the helicopter: 0.8 still counts as working, while 0.85 does
  // not.
  heli->SetDamageValue(0.8f);
  EXPECT_FALSE(heli->IsDisabled());
}
