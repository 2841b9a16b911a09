// The tank type: its keys, the model pass (track textures, cargo light
// point, hit points), the track and damper sources, the damper positions
// and the texture hint per level, and the tank's path costs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/Entities/weaponsState.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/GroundVehicles/tank.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/tankFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace tanktypetest {

// VEHICLE_KEYS stands inside a raw string, so the preprocessor leaves it there as plain text.
// TrackedBase has no maxSpeed and no CargoLight, which lets NoLight add the speed and still lack
// the light. The HitPoints class in NoRightTrack names no base, so it replaces the inherited one,
// and HitRTrack is then absent rather than inherited.
const char *const TankConfig = R"(
class CfgVehicles {
  class TrackedBase {
    scope = 2; simulation = "tank"; VEHICLE_KEYS;
    canFloat = 0; leftDustEffect = ""; rightDustEffect = ""; leftWaterEffect = ""; rightWaterEffect = "";
    selectionBrakeLights = ""; memoryPointMissile = ""; memoryPointMissileDir = "";
    soundGear[] = {"", 1, 1}; class Exhausts {};
    memoryPointsLeftWaterEffect = ""; memoryPointsRightWaterEffect = "";
    gunnerHasFlares = 1;
    fireDustEffect = "TankFireDust";
    tracksSpeed = 1.5;
    selectionRightOffset = "track_r"; selectionLeftOffset = "track_l";
    memoryPointCargoLight = "cargo_light";
    class HitPoints {
      class HitHull { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitLTrack { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitRTrack { armor = 1; material = -1; name = ""; passThrough = 1; };
    };
  };
  class Tracked : TrackedBase {
    maxSpeed = 60;
    class CargoLight { color[] = {1, 0.5, 0, 0.8}; ambient[] = {0.1, 0.1, 0.1}; brightness = 0.2; };
  };
  class Floating : Tracked { canFloat = 1; };
  class Flashing : Tracked { selectionFireAnim = "flash"; };
  class Stopped : Tracked { maxSpeed = 0; };
  class BadColor : Tracked { class CargoLight { color[] = {1, 2}; ambient[] = {0.1, 0.1, 0.1, 0.5}; brightness = 1; }; };
  class NoLight : TrackedBase { maxSpeed = 60; };
  class NoRightTrack : Tracked {
    class HitPoints {
      class HitHull { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitLTrack { armor = 1; material = -1; name = ""; passThrough = 1; };
    };
  };
};
)";

// An animation type with fixed centres: its rest position and one per
// level (zero for a level not given); it moves nothing.
class FixedCenterAnimation : public AnimationType {
public:
  // The one string serves as both name and source. Loading a type with a model whose holder has a
  // "damper" animation is what gives the type its dampers, so the string passed here decides
  // whether a damper comes into being.
  FixedCenterAnimation(const char *source, const Vector3P &rest, std::map<int, Vector3P> perLevel = {})
      : _rest(rest), _perLevel(std::move(perLevel)) {
    _name = RStringB(source);
    _source = RStringB(source);
  }
  void InitLevel(LODShape *, int) override {}
  double GetMemoryUsed() const override { return 0; }
  int GetBone(int) const override { return -1; }
  void GetMatrix(Matrix4P &out, int, float) const override { out = Matrix4P(); }
  Vector3P GetCenter() const override { return _rest; }
  // Zero for a level missing from the map matters to the damper tests: there a zero centre counts
  // as no position, and the damper goes on looking at later levels.
  Vector3P GetCenter(int level) const override {
    const auto it = _perLevel.find(level);
    return it == _perLevel.end() ? Vector3P(0, 0, 0) : it->second;
  }
  void SerializeBinLevel(SerializeBinStream &, int) override {}
  int GetAnimType() const override { return IdDirect; }
  void Mirror(LODShape *) override {}

protected:
  void SerializeBinValues(SerializeBinStream &) override {}

private:
  Vector3P _rest;
  std::map<int, Vector3P> _perLevel;
};

// A tank whose track phases the tests set.
class PhaseTank : public Tank {
public:
  using Tank::Tank;
  // Writes the phases straight into the tank, without a simulation step, so a test can use values
  // outside one turn such as 2.75 or -1.25.
  void SetPhases(float left, float right) {
    _trackPhaseL = left;
    _trackPhaseR = right;
  }
};

// A level loaded at this resolution is the one that SpecialIndex(SLLandContact) is expected to
// find.
constexpr float LandContactResolution = 2e15f;

// Geography words from their fields.
struct Square {
  // The depth has two bits, 5 and 6, so it runs from 0 to 3. Word() does not mask, and a 4 here
  // would spill into the object bits.
  int depth = 0;
  bool road = false;
  bool full = false;
  int objects = 0;
  int hard = 0;
  int gradient = 0;
  // Packs the road flag into bit 4, full into bit 2, depth from bit 5, objects from bit 7, hard
  // from bit 9 and gradient from bit 11. For example {1, true, false, 2, 0, 4} gives 32 + 16 + 256
  // + 8192 = 8496. Objects and hard must stay within 0 to 3, or they change the field above them.
  uint32_t Word() const {
    return uint32_t(depth) << 5 | (road ? 0x10u : 0u) | (full ? 0x04u : 0u) | uint32_t(objects) << 7 |
           uint32_t(hard) << 9 | uint32_t(gradient) << 11;
  }
};

// Tests load types by class name from TankConfig, and put the tanks they make into the tanks list
// so that these are released at a known point.
class TankTypeTest : public tanktest::TrackedTypeTest<> {
protected:
  void SetUp() override {
    SetUpGlobals({.time = std::nullopt, .seedRandom = false});
    UseCrew(TankConfig);
  }
  // The tanks are dropped before the base fixture tears down its own state. Without the clear they
  // would live until the fixture's destructor, which GoogleTest runs after TearDown.
  void TearDown() override {
    tanks.clear();
    TrackedTypeTest::TearDown();
  }
  // Levels 1 (with the track selections) and 1000, a memory level with
  // the cargo light point, and the land-contact level when asked for; the
  // holder's animations: a clock, then the two dampers.
  Ref<LODShapeWithShadow> Model(bool landContact, std::vector<Ref<AnimationType>> animations) {
    // The tests rely on this order when they address levels by index: 0 is the resolution 1 level
    // with the track selections and 1 is the resolution 1000 level.
    std::vector<p3dwriter::Level> levels = {airtest::TexturedLevel(1, "data\\plain.pac", {"track_r", "track_l"}),
                                            airtest::TexturedLevel(1000, "data\\hinted.pac"),
                                            airtest::PointLevel(airtest::MemoryResolution,
                                                                {{"cargo_light", Vector3P(0.5f, 1.8f, -2)}})};
    if (landContact) levels.push_back(boxmodels::Box(1, LandContactResolution, false));
    Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
    auto holder = std::make_unique<AnimationHolder>();
    // The order of the list becomes the animation index that the dampers report later. With a
    // clock at 0, two dampers get 1 and 2.
    for (const Ref<AnimationType> &a : animations) holder->Add(a);
    // The model takes over the holder here, so holder is empty afterwards and must not be used
    // again.
    model->SetAnimationHolder(std::move(holder));
    return model;
  }

  std::vector<Ref<Tank>> tanks;
};

TEST_F(TankTypeTest, LoadReadsTheTankKeysAfterTheBaseKeysAndMarksTheTypeLoaded) {
  ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "Floating";
  Ref<TankType> fresh = new TankType(cls);
  // The constructor alone leaves the defaults, a track speed of 1 and no hull hit point (-1),
  // though the class itself gives tracksSpeed 1.5. The values come with Load.
  EXPECT_FLOAT_EQ(fresh->GetTracksSpeed(), 1.0f);
  EXPECT_EQ(fresh->GetHitHull(), -1);
  EXPECT_FALSE(fresh->IsTypeLoaded());
  fresh->Load(cls, "");
  EXPECT_TRUE(fresh->IsTypeLoaded());
  EXPECT_TRUE(fresh->CanFloat());
  EXPECT_TRUE(fresh->GunnerHasFlares());
  const Color &c = fresh->GetCargoLightColor();
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.b, 0);
  EXPECT_FLOAT_EQ(c.a, 0.8f);
  EXPECT_FLOAT_EQ(fresh->GetCargoLightAmbient().r, 0.1f);
  // The ambient array has three numbers, so the alpha falls back to 1, while the four-number
  // colour above keeps its own 0.8.
  EXPECT_FLOAT_EQ(fresh->GetCargoLightAmbient().a, 1);
  EXPECT_FLOAT_EQ(fresh->GetCargoLightBrightness(), 0.2f);
  EXPECT_STREQ(fresh->GetFireDustEffect().Data(), "TankFireDust");
  EXPECT_FLOAT_EQ(fresh->GetTracksSpeed(), 1.5f);

  // A colour of two numbers is not taken in part: green comes out as 1, not as the 2 in the array.
  // The ambient of the same class has four numbers and keeps its alpha of 0.5, so one bad array
  // does not spoil the other.
  TankType *bad = Load("BadColor");
  EXPECT_FLOAT_EQ(bad->GetCargoLightColor().r, 1);
  EXPECT_FLOAT_EQ(bad->GetCargoLightColor().g, 1);
  EXPECT_FLOAT_EQ(bad->GetCargoLightColor().a, 1);
  EXPECT_FLOAT_EQ(bad->GetCargoLightAmbient().a, 0.5f);

  // Earlier loads may have logged lines too. Clearing them makes the count below speak for NoLight
  // alone.
  lines.lines.clear();
  TankType *dark = Load("NoLight");
  // One line is expected for the missing class, not one for each of the three values that would
  // have been read from it.
  EXPECT_EQ(lines.Count("log: No entry 'config.cpp/CfgVehicles/NoLight.CargoLight'."), 1)
      << testing::PrintToString(lines.lines);
  // The keys next to the missing light still load, and the type still ends up marked as loaded.
  EXPECT_STREQ(dark->GetFireDustEffect().Data(), "TankFireDust");
  EXPECT_FLOAT_EQ(dark->GetTracksSpeed(), 1.5f);
  EXPECT_TRUE(dark->IsTypeLoaded());
}

TEST_F(TankTypeTest, InitShapeFindsTheTrackTexturesTheCargoLightAndTheHitPoints) {
  Ref<LODShapeWithShadow> model = Model(false, {});
  // Software-animated track selections copy their coordinates per level.
  model->_animationType = AnimTypeSoftware;
  // The selections are edited before Load and InitShapeLevel, because the coordinates are gathered
  // from the sections a selection covers at that time.
  Shape *shape = model->LevelShape(0);
  for (const char *name : {"track_r", "track_l"}) {
    const int sel = shape->FindNamedSel(name);
    ASSERT_GE(sel, 0);
    const int section = 0;
    shape->NamedSel(sel).Sections().Init(&section, 1);
    shape->NamedSel(sel).SetNeedsSections(true);
  }
  TankType *type = Load("Tracked", model);
  // The selections checked below are kept per level, so the levels have to be initialised one by
  // one after the load.
  for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
  const int visual = model->FindLevelByResolution(1);
  EXPECT_GE(type->GetRightOffsetUV().GetSelection(visual), 0);
  EXPECT_GE(type->GetLeftOffsetUV().GetSelection(visual), 0);
  // Two valid indices would not be enough: if both sides resolved to the same selection, one
  // track's motion would drive both textures.
  EXPECT_NE(type->GetRightOffsetUV().GetSelection(visual), type->GetLeftOffsetUV().GetSelection(visual));
  testsupport::ExpectNear(type->GetCargoLightPos(), Vector3P(0.5f, 1.8f, -2), 1e-6f);
  EXPECT_GE(type->GetHitHull(), 0);
  EXPECT_GE(type->GetHitLTrack(), 0);
  EXPECT_GE(type->GetHitRTrack(), 0);

  // The level data of both textures goes with the level.
  ASSERT_GT(type->GetRightOffsetUV().GetU(visual).Size(), 0);
  type->DeinitShapeLevel(visual);
  EXPECT_EQ(type->GetRightOffsetUV().GetU(visual).Size(), 0);
  EXPECT_EQ(type->GetLeftOffsetUV().GetU(visual).Size(), 0);

  lines.lines.clear();
  // This model has neither track selections nor a memory level. The type must still load, with the
  // cargo light at exactly zero and the left track's hit point found although the right one is
  // reported missing.
  Ref<LODShapeWithShadow> plain = boxmodels::LoadModel({airtest::TexturedLevel(1, "data\\plain.pac")});
  TankType *noTrack = Load("NoRightTrack", plain);
  EXPECT_EQ(noTrack->GetHitRTrack(), -1);
  EXPECT_GE(noTrack->GetHitLTrack(), 0);
  EXPECT_TRUE(lines.Has("class HitPoints::HitRTrack not found in NoRightTrack")) << testing::PrintToString(lines.lines);
  testsupport::ExpectNear(noTrack->GetCargoLightPos(), Vector3P(0, 0, 0), 0);
}

TEST_F(TankTypeTest, TheTrackSourcesReadTheOppositeTrackAndDamperSourcesAreCollected) {
  Ref<LODShapeWithShadow> model = Model(false, {});
  TankType *type = Load("Tracked", model);
  Ref<PhaseTank> tank = new PhaseTank(type, nullptr);
  tanks.push_back(tank);
  struct Case {
    const char *source;
    float left, right, phase;
  };
  // Each source returns the other side's phase with the whole turns cut off toward zero, so the
  // sign stays: wheelL with a right phase of 2.75 gives 0.75, and -1.25 gives -0.25, not 0.75. The
  // mixed spellings show that the case of the name does not matter.
  const Case cases[] = {{"wheelL", 0.1f, 2.75f, 0.75f}, {"wheelL", 0.1f, -1.25f, -0.25f},
                        {"WHEELR", 3.5f, 0.2f, 0.5f},   {"wheelr", -0.5f, 0.2f, -0.5f}};
  for (const Case &c : cases) {
    tank->SetPhases(c.left, c.right);
    Ref<AnimationSource> source = type->CreateAnimationSource(nullptr, c.source);
    ASSERT_TRUE(source) << c.source;
    EXPECT_FLOAT_EQ(source->GetPhase(tank), c.phase) << c.source << " " << c.left << " " << c.right;
  }
  // The model was built without animations, so the load itself created no dampers and the counts
  // below come from the direct calls.
  EXPECT_EQ(type->GetDampers().Size(), 0);
  Ref<AnimationSource> first = type->CreateAnimationSource(nullptr, "damper");
  EXPECT_EQ(type->GetDampers().Size(), 1);
  Ref<AnimationSource> second = type->CreateAnimationSource(nullptr, "Damper");
  ASSERT_EQ(type->GetDampers().Size(), 2);
  EXPECT_EQ(type->GetDampers()[1].GetRef(), second.GetRef());
  // A new damper has no animation index until InitShapeLevel matches it with an animation of the
  // model's holder.
  EXPECT_EQ(type->GetDampers()[1]->GetAnimationIndex(), -1);
  EXPECT_FLOAT_EQ(type->GetDampers()[1]->GetPhase(tank), 0);

  // Another name is the crewed type's: the clock source of the base.
  Ref<AnimationSource> time = type->CreateAnimationSource(nullptr, "time");
  EXPECT_TRUE(dynamic_cast<AnimationSourceTime *>(time.GetRef()));
  // A second model pass starts with no dampers.
  type->SetShape(model);
  // If the list were kept, a second pass would append its dampers behind the two old ones, whose
  // sources belong to the earlier pass.
  EXPECT_EQ(type->GetDampers().Size(), 0);
}

TEST_F(TankTypeTest, TheLandContactLevelGivesTheDampersTheirRestPositions) {
  const Vector3P restL(1.2f, 0.4f, 1), restR(-1.2f, 0.4f, 1);
  Ref<LODShapeWithShadow> model =
      Model(true, {new FixedCenterAnimation("time", Vector3P(0, 0, 0)),
                   new FixedCenterAnimation("damper", restL, {{0, Vector3P(9, 9, 9)}}),
                   new FixedCenterAnimation("damper", restR, {{0, Vector3P(8, 8, 8)}})});
  TankType *type = Load("Tracked", model);
  // Load created these two from the "damper" animations. The clock animation adds none.
  ASSERT_EQ(type->GetDampers().Size(), 2);
  const int contact = model->SpecialIndex(SLLandContact);
  ASSERT_GE(contact, 0);
  // The contact level comes first and level 0 second, to show that a later level does not
  // overwrite the rest position. The animations give no centre for the contact level, so reading
  // it per level would yield zero; the expected values can come only from GetCenter() without a
  // level.
  type->InitShapeLevel(contact);
  type->InitShapeLevel(0);
  // Index 0 belongs to the clock, so the dampers start at 1. A count over the dampers alone would
  // be off by one.
  EXPECT_EQ(type->GetDampers()[0]->GetAnimationIndex(), 1);
  EXPECT_EQ(type->GetDampers()[1]->GetAnimationIndex(), 2);
  testsupport::ExpectNear(type->GetDampers()[0]->GetWheelPosition(), restL, 0);
  testsupport::ExpectNear(type->GetDampers()[1]->GetWheelPosition(), restR, 0);
}

TEST_F(TankTypeTest, WithoutALandContactLevelADamperTakesTheFirstPositionAwayFromZero) {
  Ref<LODShapeWithShadow> model =
      Model(false, {new FixedCenterAnimation("time", Vector3P(0, 0, 0)),
                    new FixedCenterAnimation("damper", Vector3P(1.2f, 0.4f, 1), {{1, Vector3P(1.2f, 0.3f, 1)},
                                                                                   {2, Vector3P(7, 7, 7)}})});
  TankType *type = Load("Tracked", model);
  ASSERT_EQ(type->GetDampers().Size(), 1);
  // The animation has no centre for level 0 and returns zero, so the position stays unset.
  type->InitShapeLevel(0);
  testsupport::ExpectNear(type->GetDampers()[0]->GetWheelPosition(), Vector3P(0, 0, 0), 0);
  // Level 1 has the first centre away from zero. Its height of 0.3 differs from the 0.4 of the
  // rest position, which shows that the level's own centre was taken.
  type->InitShapeLevel(1);
  testsupport::ExpectNear(type->GetDampers()[0]->GetWheelPosition(), Vector3P(1.2f, 0.3f, 1), 0);
  // Level 2 offers (7, 7, 7), but the position already found is kept.
  type->InitShapeLevel(2);
  testsupport::ExpectNear(type->GetDampers()[0]->GetWheelPosition(), Vector3P(1.2f, 0.3f, 1), 0);
  EXPECT_EQ(type->GetDampers()[0]->GetAnimationIndex(), 1);

  // Only the resolution-1000 level's textures get the usage hint.
  EXPECT_EQ(Hints("data\\hinted.pac"), std::vector<int32_t>{2});
  // Level 0 holds this texture and was initialised as well, so the empty list shows that
  // initialising a level does not by itself give a hint.
  EXPECT_EQ(Hints("data\\plain.pac"), std::vector<int32_t>{});
}

TEST_F(TankTypeTest, ADamperNoAnimationUsesIsReportedAndKeepsItsPosition) {
  Ref<LODShapeWithShadow> model =
      Model(false, {new FixedCenterAnimation("damper", Vector3P(1, 1, 1), {{0, Vector3P(2, 2, 2)}})});
  TankType *type = Load("Tracked", model);
  // This source is added to the type's list, but no animation in the model's holder refers to it.
  Ref<AnimationSource> outside = type->CreateAnimationSource(nullptr, "damper");
  ASSERT_EQ(type->GetDampers().Size(), 2);
  AnimationSourceTankDamper *stray = type->GetDampers()[1];
  // A position away from zero makes it visible if InitShapeLevel resets or replaces it.
  stray->SetWheelPosition(Vector3P(0.1f, 0.1f, 0.1f));
  lines.lines.clear();
  type->InitShapeLevel(0);
  EXPECT_TRUE(lines.Has("index>=0")) << testing::PrintToString(lines.lines);
  EXPECT_EQ(stray->GetAnimationIndex(), -1);
  testsupport::ExpectNear(stray->GetWheelPosition(), Vector3P(0.1f, 0.1f, 0.1f), 0);
  // One unmatched damper does not stop the pass: the other still gets its index, 0 here as there
  // is no clock, and its centre.
  EXPECT_EQ(type->GetDampers()[0]->GetAnimationIndex(), 0);
  testsupport::ExpectNear(type->GetDampers()[0]->GetWheelPosition(), Vector3P(2, 2, 2), 0);
}

// The tolerance scales with the expected value, since the costs run from hundredths up to 1e30:
// 0.072 allows 7.2e-8. An expected 0 allows no difference at all.
void ExpectRelative(float actual, float expected, const std::string &what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-6f) << what;
}

TEST_F(TankTypeTest, TheFieldCostFollowsWaterObjectsGradientsAndRoads) {
  TankType *type = Load("Tracked");
  TankType *floating = Load("Floating");
  struct Case {
    const char *name;
    Square square;
    float plain, withGradient;
  };
  // At 60 km/h the plain cost is 1.2 / (60 / 3.6) = 0.072. Two objects multiply it by 1.1 to
  // 0.0792, and gradient 4 doubles that to 0.1584. Shallow water then adds 0.16666667, giving
  // 0.24586667 or 0.32506669, so it is added after the gradient factor and not scaled by it. A
  // road cancels the water at any depth tried here, and 1e30 marks a square that cannot be
  // entered.
  const Case cases[] = {
      {"plain", {}, 0.072f, 0.072f},
      {"objects 2", {0, false, false, 2}, 0.0792f, 0.0792f},
      {"objects 2 gradient 4", {0, false, false, 2, 0, 4}, 0.0792f, 0.1584f},
      {"shallow", {1, false, false, 2, 0, 4}, 0.24586667f, 0.32506669f},
      {"shallow road", {1, true, false, 2, 0, 4}, 0.0792f, 0.1584f},
      {"deep", {2}, 1e30f, 1e30f},
      {"deepest road", {3, true}, 0.072f, 0.072f},
      {"full", {0, false, true}, 1e30f, 1e30f},
      {"gradient 6", {0, false, false, 0, 0, 6}, 0.072f, 1e30f},
      {"gradient 7", {0, false, false, 0, 0, 7}, 0.072f, 1e30f},
  };
  for (const Case &c : cases) {
    // The same word is costed twice, because gradients count only in the second call: gradient 6
    // costs 0.072 here and 1e30 there.
    ExpectRelative(type->GetBaseCost(c.square.Word(), false, false), c.plain, c.name);
    ExpectRelative(type->GetBaseCost(c.square.Word(), true, true), c.withGradient, c.name);
  }
  // For a floating type, deep water has the flat cost 0.5 in place of the 1e30 that the plain type
  // gets at depth 2.
  ExpectRelative(floating->GetBaseCost(Square{2}.Word(), false, true), 0.5f, "deep floating");
  ExpectRelative(floating->GetBaseCost(Square{3}.Word(), false, false), 0.5f, "deepest floating");
  // A top speed of zero must not lead to a division by zero. The result is huge but finite, and
  // still below the 1e30 of a blocked square.
  ExpectRelative(Load("Stopped")->GetBaseCost(0, false, false), 1.2e10f, "stopped");
}

TEST_F(TankTypeTest, GradientPenaltyAndTurnCost) {
  TankType *type = Load("Tracked");
  // The values sit close to the steps: 0.59 still costs a factor of 3 while 0.6 is blocked. The
  // -0.7 shows that a steep descent is blocked as well.
  const std::pair<float, float> penalties[] = {{-0.7f, 1e30f}, {0.6f, 1e30f}, {0.59f, 3}, {0.4f, 3}, {0.3f, 2},
                                               {0.25f, 2},     {0.2f, 1.1f},  {0.1f, 1.05f}, {0.05f, 1}};
  for (const auto &[g, penalty] : penalties)
    ExpectRelative(type->GetGradientPenalty(g), penalty, "gradient " + std::to_string(g));
  // Turning one way is cheaper than the other: -17 costs 0.232, which is 0.8 of the 0.29 for 17.
  // Cost does not grow in proportion either, as 34 costs 0.66 rather than 0.58.
  const std::pair<int32_t, float> turns[] = {{0, 0}, {17, 0.29f}, {-17, 0.232f}, {34, 0.66f}, {8, 0.1265052f}};
  for (const auto &[change, cost] : turns) {
    // Starts at a value that GetStepCost must overwrite, so that an untouched output cannot pass
    // for zero.
    float extra = 123.0f;
    // A negative change is passed as its unsigned wrap-around, so the callee has to read the word
    // back as signed to tell -17 from 17.
    ExpectRelative(type->GetStepCost(uint32_t(change), extra), cost, "change " + std::to_string(change));
    EXPECT_EQ(extra, 0.0f) << change;
  }
}

TEST_F(TankTypeTest, FieldFactorsAndBehaviourPairs) {
  TankType *type = Load("Tracked");
  TankType *floating = Load("Floating");
  // Off the road, objects and hard count strongly. The road squares below stay near 1, even with
  // the object field at its highest value of 3.
  ExpectRelative(type->GetFieldCost(Square{0, false, false, 2, 3}.Word(), 0), 5.0f, "off road dense");
  ExpectRelative(type->GetFieldCost(0, 0), 1.0f, "off road empty");
  ExpectRelative(type->GetFieldCost(Square{0, true, false, 3, 1}.Word(), 0), 1.056f, "road mode 0");
  // The second argument matters on a road: the same empty road square costs 1.2 with mode 7 and
  // 1.0 with mode 3.
  ExpectRelative(type->GetFieldCost(Square{0, true}.Word(), 7), 1.2f, "road mode 7");
  ExpectRelative(type->GetFieldCost(Square{0, true}.Word(), 3), 1.0f, "road mode 3");

  struct Case {
    const TankType *type;
    int column, row;
    float first, second;
  };
  // Column 4 is closed to the plain type and open to the floating one with 2 and 1. Columns -1 and
  // 12 and rows 0 and 6 lie outside the table and must give 1e30 for both factors instead of
  // reading past it. Floating does not lift that row limit, as the last case shows.
  const Case cases[] = {{type, 8, 1, 10, 2},        {type, 8, 2, 10, 2},    {type, 8, 3, 6, 2},
                        {type, 8, 4, 1.5f, 1.5f},   {type, 8, 5, 15, 2},    {type, 6, 3, 0.75f, 0.5f},
                        {type, 9, 5, 30, 2},        {type, 4, 2, 1e30f, 1e30f}, {floating, 4, 2, 2, 1},
                        {type, 12, 1, 1e30f, 1e30f}, {type, -1, 1, 1e30f, 1e30f}, {type, 3, 0, 1e30f, 1e30f},
                        {type, 3, 6, 1e30f, 1e30f}, {floating, 4, 6, 1e30f, 1e30f}};
  for (const Case &c : cases) {
    const FieldFactors f = c.type->GetFieldKindFactors(c.column, c.row);
    const std::string what = std::to_string(c.column) + "," + std::to_string(c.row);
    ExpectRelative(f.first, c.first, what);
    ExpectRelative(f.second, c.second, what);
  }
}

// The track textures move by the opposite track's phase, the box grows for
// the moving tracks, and the muzzle flash section shows while the flash is
// current.
TEST_F(TankTypeTest, LevelAnimationMovesTheTrackTexturesWidensTheBoxAndShowsTheFlash) {
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel(
      {airtest::TexturedLevel(1, "data\\plain.pac", {"track_r", "track_l", "flash"}),
       airtest::TexturedLevel(1000, "data\\hinted.pac")});
  model->_animationType = AnimTypeSkeletal;
  const int visual = model->FindLevelByResolution(1);
  Shape *shape = model->LevelShape(visual);
  ASSERT_GT(shape->NSections(), 0);
  // One track selection at a time covers the level's section, so that the
  // offset read tells which phase moved which texture.
  const auto cover = [&](const char *name, bool on) {
    // A failed ASSERT inside the lambda returns from the lambda alone, so the test itself would
    // run on after it.
    const int sel = shape->FindNamedSel(name);
    ASSERT_GE(sel, 0) << name;
    const int section = 0;
    // Writing an empty list for the uncovered track matters in the second case, where the
    // selection still holds the section from the first.
    if (on) shape->NamedSel(sel).Sections().Init(&section, 1);
    else shape->NamedSel(sel).Sections().Init(nullptr, 0);
    shape->NamedSel(sel).SetNeedsSections(true);
  };
  // The flash covers the same section as the tracks, so hiding and texture motion can both be read
  // from section 0.
  cover("flash", true);
  AnimationContextStorage storage;
  const struct {
    bool rightCovered;
    float offset;
  } cases[] = {
      // The right texture by the L phase: r(-2.3 x 1.5) = -0.45.
      {true, -0.45f},
      // The left texture by the R phase: r(-0.4 x 1.5) = -0.6.
      {false, -0.6f},
  };
  for (const auto &c : cases) {
    // The coverage is switched before the type is loaded and its levels are initialised, so that
    // the fresh type binds its offset material to the chosen track.
    cover("track_r", c.rightCovered);
    cover("track_l", !c.rightCovered);
    types.clear();
    tanks.clear();
    TankType *type = Load("Flashing", model);
    for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    Ref<PhaseTank> tank = new PhaseTank(type, nullptr);
    tanks.push_back(tank);
    // The two phases give different fractions, -0.45 and -0.6, so a swap of the sides would show.
    tank->SetPhases(2.3f, 0.4f);
    // The bound track texture's section carries an offset material.
    const TexMaterial *material = shape->GetSection(0).GetMaterial();
    // The offset is read from this material below. Checking the class first stops the test if the
    // section still had an ordinary material.
    ASSERT_TRUE(dynamic_cast<const TexMaterialUVChange *>(material));
    AnimationContext context(storage);
    tank->Animate(context, visual, false, nullptr, 0);
    EXPECT_NEAR(material->GetUVTransform()->Position().Y(), c.offset, 1e-5f) << c.rightCovered;
    // The texture moves along one axis, so the other component must stay at zero.
    EXPECT_FLOAT_EQ(material->GetUVTransform()->Position().X(), 0.0f);
  }

  TankType *type = Load("Flashing", model);
  for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
  Ref<PhaseTank> tank = new PhaseTank(type, nullptr);
  tanks.push_back(tank);
  AnimationContext plain(storage);
  // The qualified name calls the base version of Animate and skips the tank's own widening. That
  // gives the box and sphere the factors below are measured against.
  tank->TankOrCar::Animate(plain, visual, false, nullptr, 0);
  // The centre, extent and radius are copied out as values, because the later contexts use the
  // same storage.
  const Vector3P centre = plain.BoundingCenter();
  const Vector3P extent = plain.MaxBox() - centre;
  const float radius = plain.BoundingSphere();

  const auto flashHidden = [&](AnimationContext &context) {
    return (context.Section(0).Special() & SectionFlags::IsHidden) != 0;
  };
  {
    AnimationContext context(storage);
    tank->Animate(context, visual, false, nullptr, 0);
    // The box grows about its old centre, by 3 in width and 1.2 in height and length, so a half
    // width of 1 would become 3.
    testsupport::ExpectNear(context.MaxBox() - centre,
                            Vector3P(extent.X() * 3, extent.Y() * 1.2f, extent.Z() * 1.2f), 1e-5f);
    EXPECT_NEAR(context.BoundingSphere(), radius * 2.5f, 1e-5f);
    EXPECT_TRUE(flashHidden(context)) << "no shot fired";
  }
  {
    // The fire time is set relative to the global clock, so the result does not depend on what
    // that clock shows.
    tank->GetWeaponsState()._mGunFireTime = Time(Glob().time);
    AnimationContext context(storage);
    tank->Animate(context, visual, false, nullptr, 0);
    EXPECT_FALSE(flashHidden(context)) << "a shot this instant";
  }
  {
    // The age equals the flash time exactly, and the section is already hidden: the end of the
    // interval does not belong to the flash.
    tank->GetWeaponsState()._mGunFireTime = Time(Glob().time - WeaponsState::MuzzleFlashMs);
    AnimationContext context(storage);
    tank->Animate(context, visual, false, nullptr, 0);
    EXPECT_TRUE(flashHidden(context)) << "a shot 50 ms ago";
  }
}

// An abstract type could not be instantiated as a vehicle, so a pure virtual left open in the
// class or a flag set wrongly would show here.
TEST_F(TankTypeTest, TheTypeIsFinal) { EXPECT_FALSE(Load("Tracked")->IsAbstract()); }

} // namespace tanktypetest
