// The marker lights and reflectors of AI entities: a type whose
// declarations the test sets, an entity whose lights and hit points it
// sets, and a scene that records its two light lists.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

class LightsType : public EntityAIType {
public:
  // Fills in by hand what a config entry would supply. The name matters to a test: it appears in
  // the message about a bad light kind.
  LightsType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _name = "LightsKind";
  }
  bool IsAbstract() const override { return false; }
  // The kind goes unchecked into the blinking field: 0 makes a steady light, 1 a blinking one, and
  // a test passes 2 to provoke the complaint about a bad kind.
  void AddMarker(int kind, float x, float brightness, const Color &color = Color(1, 1, 1, 1)) {
    MarkerLightInfo info;
    info.blinking = kind;
    info.position = Vector3P(x, 0, 0);
    info.color = color;
    info.ambient = Color(0, 0, 0, 1);
    info.brightness = brightness;
    _markerLights.Add(info);
  }
  // Creates the groups up to the given index as needed. The returned record is held by reference
  // counting, so it stays valid while the groups grow; tests adjust it before the entity makes its
  // lights from it.
  ReflectorInfo &AddReflector(int group, float brightness, const Vector3P &position) {
    if (_aggReflectors.Size() <= group) _aggReflectors.Resize(group + 1);
    Ref<ReflectorInfo> info = new ReflectorInfo;
    info->brightness = brightness;
    info->position = position;
    info->size = 30;
    _aggReflectors[group].Add(info);
    return *info;
  }
};

// A type whose hidden selections and back-light selection the test names.
class SelectionsType : public LightsType {
public:
  // The name is kept as a bare pointer in a list parallel to the selections, index for index, so
  // it must outlive the type's binding. String literals do.
  void AddHidden(const char *name) {
    _hiddenSelections.push_back(std::make_unique<AnimationSection>());
    _hiddenSelections.back()->SetSelection(name, "");
    hiddenNames.push_back(name);
  }
  // Resolves the selections against level 0 of the model. It walks what has been declared so far,
  // so it must come after the last AddHidden() and AddReflector(). All reflectors share the one
  // selection "beam".
  void Bind(LODShape *model) {
    for (size_t i = 0; i < _hiddenSelections.size(); ++i)
      _hiddenSelections[i]->InitLevel(model, 0, hiddenNames[i], "");
    _backLightsSection.SetSelection("back", "");
    _backLightsSection.InitLevel(model, 0, "back", "");
    _clanSection.SetSelection("clan", "");
    _clanSection.InitLevel(model, 0, "clan", "");
    for (int g = 0; g < _aggReflectors.Size(); ++g)
      for (int i = 0; i < _aggReflectors[g].Size(); ++i) {
        _aggReflectors[g][i]->selection.SetSelection("beam", "");
        _aggReflectors[g][i]->selection.InitLevel(model, 0, "beam", "");
      }
  }
  std::vector<const char *> hiddenNames;
};

class LightsEntity : public EntityAI {
public:
  explicit LightsEntity(EntityAIType *type, LODShapeWithShadow *shape = nullptr)
      : EntityAI(shape, type, CreateObjectId{}) {}
  void SetHit(int index, float damage) {
    // The array grows on demand, so a test may damage hit point 2 without setting 0 and 1 first.
    if (_hit.Size() <= index) _hit.Resize(index + 1);
    _hit[index] = damage;
  }
};

class EntityAILightsTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousScene = GScene;
    GScene = &scene;
    Glob().time = 100000;
    // The marker tests predict the random blink origin with a second generator of this same seed;
    // the two seeds must stay equal.
    GRandGen = RandomGenerator(0, 4711);
  }
  void TearDown() override {
    // The entity goes while the recording scene is still the current one, then the former scene
    // comes back.
    entity = nullptr;
    GScene = previousScene;
    Glob().time = 0;
  }
  LightsEntity &Entity() {
    // Made on first use, so that a test can finish declaring the type's lights before an entity is
    // built from it.
    if (!entity) entity = new LightsEntity(type);
    return *entity;
  }
  static std::vector<float> Xs(const RefArray<LightPointOnVehicle> &lights) {
    std::vector<float> xs;
    for (int i = 0; i < lights.Size(); ++i) xs.push_back(lights[i]->GetModelPosition().X());
    return xs;
  }

  entitytest::EntityLines lines;
  SceneDouble scene;
  AbstractScene *previousScene = nullptr;
  Ref<LightsType> type = new LightsType;
  Ref<LightsEntity> entity;
};

TEST_F(EntityAILightsTest, SixSteadyLightsAreMadeAndMergedToFour) {
  // Two more than the four that remain, so two merges are needed, and the nearest pairs give them:
  // 0 with 1 and 10 with 11.
  for (float x : {0.0f, 1.0f, 10.0f, 11.0f, 20.0f, 40.0f}) type->AddMarker(0, x, 1);
  RandomGenerator predicted(0, 4711);
  // The first draw is the one that sets the blink origin. This holds because the call with the
  // lights off draws nothing.
  const float r = predicted.NextFloat();
  LightsEntity &e = Entity();
  e.SimulateMarkerLights(0.1f);
  EXPECT_TRUE(scene.primaryLights.empty()) << "the lights are off";
  e.SetLightOn(true);
  e.SimulateMarkerLights(0.1f);
  // All six enter the primary list as declared, before merging; the secondary list below gets the
  // four that are left.
  ASSERT_EQ(scene.primaryLights.size(), 6u);
  for (const Ref<Light> &light : scene.primaryLights)
    EXPECT_FLOAT_EQ(static_cast<LightPoint *>(light.GetRef())->GetBrightness(), 50.0f);
  const RefArray<LightPointOnVehicle> &steady = e.GetSteadyMarkerLights();
  // A merged light leaves its pair's places and is appended at the end, in the middle between the
  // two: 0.5 and 10.5.
  EXPECT_EQ(Xs(steady), (std::vector<float>{20, 40, 0.5f, 10.5f}));
  // Brightness adds up as the root of the squares: sqrt(1 + 1) = 1.414 rather than 2.
  EXPECT_FLOAT_EQ(steady[2]->GetBrightness(), 1.41421354f * LightPoint::BrightnessScale);
  EXPECT_FLOAT_EQ(steady[3]->GetBrightness(), 1.41421354f * LightPoint::BrightnessScale);
  EXPECT_FLOAT_EQ(steady[0]->GetBrightness(), 50.0f);
  ASSERT_EQ(scene.secondaryLights.size(), 4u);
  EXPECT_EQ(e.GetBlinkingMarkerLights().Size(), 0);
  EXPECT_EQ(e.GetMarkerBlinkOrigin().Ms(), 100000 - int(std::lround(1000 * r)));

  // Off: both lists go; on again: built anew with a new origin.
  e.SetLightOn(false);
  e.SimulateMarkerLights(0.1f);
  EXPECT_EQ(steady.Size(), 0);
  // The next draw of the same sequence, so exactly one number is used per switching on.
  const float r2 = predicted.NextFloat();
  e.SetLightOn(true);
  e.SimulateMarkerLights(0.1f);
  EXPECT_EQ(steady.Size(), 4);
  EXPECT_EQ(e.GetMarkerBlinkOrigin().Ms(), 100000 - int(std::lround(1000 * r2)));
}

TEST_F(EntityAILightsTest, LightsOfDifferentKindsNeverMergeAndABadKindJoinsNoList) {
  // Five usable lights against a limit of four call for one merge. The nearest neighbours overall,
  // 0 and 0.5, are of different kinds and stay apart; of the pairs at distance 2 the first steady
  // one is taken, which yields 1 next to the remaining 4.
  for (float x : {0.0f, 2.0f, 4.0f}) type->AddMarker(0, x, 1);
  for (float x : {0.5f, 2.5f}) type->AddMarker(1, x, 1);
  type->AddMarker(2, 100, 1);
  LightsEntity &e = Entity();
  e.SetLightOn(true);
  e.SimulateMarkerLights(0.1f);
  EXPECT_TRUE(lines.Has("Bad light type 2 in LightsKind"));
  // The bad light is still created and counted here, but it joins neither list: the secondary
  // count is 2 + 2.
  EXPECT_EQ(scene.primaryLights.size(), 6u);
  // Five alike records: the steady pair (0, 2) merges, nothing across kinds.
  EXPECT_EQ(Xs(e.GetSteadyMarkerLights()), (std::vector<float>{4, 1}));
  EXPECT_EQ(Xs(e.GetBlinkingMarkerLights()), (std::vector<float>{0.5f, 2.5f}));
  EXPECT_EQ(scene.secondaryLights.size(), 4u);
}

TEST_F(EntityAILightsTest, TwoDarkLightsMergeToTheirMiddleWithoutNaN) {
  type->AddMarker(0, 0, 0);
  type->AddMarker(0, 2, 0);
  // These bring the count to five, so exactly one merge happens, and they stand far enough apart
  // for the dark pair to be the nearest.
  for (float x : {100.0f, 200.0f, 300.0f}) type->AddMarker(0, x, 1);
  LightsEntity &e = Entity();
  e.SetLightOn(true);
  e.SimulateMarkerLights(0.1f);
  const RefArray<LightPointOnVehicle> &steady = e.GetSteadyMarkerLights();
  ASSERT_EQ(steady.Size(), 4);
  const LightPointOnVehicle *merged = steady[3];
  // An average weighted by brightness would be 0 / 0 for this pair; the plain middle, (0 + 2) / 2
  // = 1, is expected instead.
  EXPECT_FLOAT_EQ(merged->GetModelPosition().X(), 1.0f);
  EXPECT_EQ(merged->GetBrightness(), 0.0f);
  EXPECT_FALSE(std::isnan(merged->GetDiffuse().r));
}

TEST_F(EntityAILightsTest, BlinkingLightsAlternateEveryHalfSecond) {
  type->AddMarker(1, 0, 1);
  type->AddMarker(0, 5, 1);
  LightsEntity &e = Entity();
  e.SetLightOn(true);
  e.SimulateMarkerLights(0.1f);
  // Read back from the entity, as it is random. All times below count from it.
  const int origin = e.GetMarkerBlinkOrigin().Ms();
  LightPointOnVehicle *blinking = e.GetBlinkingMarkerLights()[0];
  LightPointOnVehicle *steady = e.GetSteadyMarkerLights()[0];
  struct Case {
    int afterMs;
    bool on;
  };
  // Whole half seconds since the origin decide: 600 ms is in the second one (on), 1100 ms in the
  // third (off), 1600 ms in the fourth (on).
  for (const Case &c : {Case{600, true}, Case{1100, false}, Case{1600, true}}) {
    Glob().time = origin + c.afterMs;
    e.SimulateMarkerLights(0.1f);
    EXPECT_EQ(blinking->IsOn(), c.on) << c.afterMs;
    EXPECT_TRUE(steady->IsOn()) << c.afterMs;
  }
}

TEST_F(EntityAILightsTest, ReflectorsSwitchWithTheLightsTheirHitPointAndTheirPeriod) {
  ReflectorInfo &blinking = type->AddReflector(0, 1, Vector3P(0, 1, 0));
  // Half a blink per second is a period of 2000 ms, and a quarter of it, 500 ms, is lit. So 400 is
  // on, 600 is off, and 2200 is 200 ms into the next period and on again. These times are
  // absolute, without a random origin.
  blinking.blinkFrequency = 0.5f;
  blinking.onFraction = 0.25f;
  type->AddReflector(1, 1, Vector3P(0, 1, 0)).hitPoint = 2;
  LightsEntity &e = Entity();
  e.CreateReflectors(type->GetReflectorGroups());
  e.SetLightOn(true);
  const LightReflectorOnVehicle *first = e.GetReflectors()[0][0];
  const LightReflectorOnVehicle *hit = e.GetReflectors()[1][0];
  struct Case {
    int ms;
    bool on;
  };
  for (const Case &c : {Case{400, true}, Case{600, false}, Case{2200, true}}) {
    Glob().time = c.ms;
    e.SimulateReflectors(0.1f);
    EXPECT_EQ(first->IsOn(), c.on) << c.ms;
    EXPECT_EQ(e.GetReflectorGroupLights()[0]->IsOn(), c.on) << c.ms;
  }
  EXPECT_TRUE(hit->IsOn());
  e.SetHit(2, 0.9f);
  e.SimulateReflectors(0.1f);
  EXPECT_FALSE(hit->IsOn());
  // The damage is undone before the lights go out, so the following off state comes from the
  // switch alone. The clock stands at 2200, where the blinking reflector would otherwise be on.
  e.SetHit(2, 0);
  e.SetLightOn(false);
  e.SimulateReflectors(0.1f);
  EXPECT_FALSE(hit->IsOn());
  EXPECT_FALSE(first->IsOn());
}

TEST_F(EntityAILightsTest, AGroupShinesAsOneLightOfItsReflectorsAverages) {
  ReflectorInfo &a = type->AddReflector(0, 1, Vector3P(0, 1, 0));
  ReflectorInfo &b = type->AddReflector(0, 3, Vector3P(2, 1, 0));
  a.color = Color(1, 0, 0, 1);
  b.color = Color(0, 0, 1, 1);
  b.direction = Vector3P(1, 0, 0);
  LightsEntity &e = Entity();
  e.CreateReflectors(type->GetReflectorGroups());
  e.SetLightOn(true);
  // Cleared so that the count below covers this one simulation step.
  scene.secondaryLights.clear();
  e.SimulateReflectors(0.1f);
  ASSERT_EQ(e.GetReflectorGroupLights().Size(), 1);
  const LightReflectorOnVehicle *light = e.GetReflectorGroupLights()[0];
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(scene.secondaryLights.size(), 1u);
  EXPECT_EQ(scene.secondaryLights[0].GetRef(), static_cast<const Light *>(light));
  EXPECT_TRUE(light->IsOn());
  // Plain averages over the group: brightness (1 + 3) / 2 = 2, and red (1 + 0) / 2 = 0.5. Were the
  // colour weighted by brightness, red would be 0.25.
  EXPECT_FLOAT_EQ(light->GetBrightness(), 2 * LightReflector::BrightnessScale);
  EXPECT_FLOAT_EQ(light->GetDiffuse().r, 0.5f);
  EXPECT_FLOAT_EQ(light->GetDiffuse().b, 0.5f);
  EXPECT_FLOAT_EQ(light->GetModelPosition().X(), 1.0f);
  // The tangent of 15 degrees, half of the size 30 that AddReflector() sets.
  EXPECT_FLOAT_EQ(light->GetTanHalfAngle(), 0.267949194f);
  EXPECT_FLOAT_EQ(light->GetCosOuter(), 0.984838068f);
  EXPECT_FLOAT_EQ(light->GetCosInner(), 0.99325186f);

  // Both out: the same light stays, off, with every average 0.
  e.SetLightOn(false);
  e.SimulateReflectors(0.1f);
  EXPECT_EQ(e.GetReflectorGroupLights()[0].GetRef(), light);
  EXPECT_FALSE(light->IsOn());
  EXPECT_EQ(light->GetBrightness(), 0.0f);
  EXPECT_EQ(light->GetDiffuse().r, 0.0f);
  // Still the one entry from the lit step: a group light that is off is not handed to the scene
  // again.
  EXPECT_EQ(scene.secondaryLights.size(), 1u);
}

TEST_F(EntityAILightsTest, AnEmptyReflectorGroupIsReported) {
  type->AddReflector(0, 1, Vector3P(0, 0, 0));
  LightsEntity &e = Entity();
  e.CreateReflectors(type->GetReflectorGroups());
  // The getter is const, but the type object itself is not, so casting the const away is allowed.
  // The group added has no reflectors, and the second creation makes the entity take it up.
  const_cast<ReflectorGroups &>(type->GetReflectorGroups()).Add(ReflectorGroup());
  e.CreateReflectors(type->GetReflectorGroups());
  e.SimulateReflectors(0.1f);
  EXPECT_TRUE(lines.Has("Assertion failed 'realReflectorsSize > 0'"));
}

// A model of one level with one single-triangle section per selection:
// the names given.
Ref<LODShapeWithShadow> SelectionModel(const std::vector<const char *> &names) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  Ref<Shape> level = new Shape;
  // EXPECT and not ASSERT, since gtest's fatal assertions need a function returning void.
  EXPECT_TRUE(level->Resize(3));
  for (size_t i = 0; i < names.size(); ++i) {
    level->AddFaceOnly(Poly{0, 1, 2});
    // Sections lie end to end, 8 units of face offset for one triangle: section 1 runs from 8 to
    // 16.
    level->AddSection(ShapeSection(SectionProperties(), int(8 * i), int(8 * (i + 1))));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    NamedSelection selection{RString(names[i])};
    // Selection i covers section i alone, so a name's place in the list is the section index a
    // test looks at.
    const int section = int(i);
    selection.Sections().Init(&section, 1);
    selection.SetNeedsSections(true);
    level->AddNamedSel(selection);
  }
  model->AddShape(level, 1);
  return model;
}

bool SectionHidden(const AnimationContext &context, int section) {
  return (context.Section(section).Special() & SectionFlags::IsHidden) != 0;
}

TEST(EntityAILevelAnimation, HiddenSelectionsFollowTheEntitysTexturesAndBackLightsAndReflectorsTheLights) {
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  SceneDouble scene;
  AbstractScene *previousScene = GScene;
  GScene = &scene;
  Ref<LODShapeWithShadow> model = SelectionModel({"one", "two", "three", "back", "clan", "beam"});
  Ref<SelectionsType> type = new SelectionsType;
  for (const char *name : {"one", "two", "three"}) type->AddHidden(name);
  type->AddReflector(0, 1, Vector3P(0, 0, 0));
  // Comes after all declarations, and with the model the entity will use, since it binds what
  // exists at this moment.
  type->Bind(model);
  Ref<LightsEntity> entity = new LightsEntity(type, model);
  entity->CreateReflectors(type->GetReflectorGroups());
  Ref<Texture> painted = engine.Bank()->Load("data\\paint.paa");
  // Two textures, the second none, on a type of three selections.
  entity->SetObjectTexture(1, nullptr);
  entity->SetObjectTexture(0, painted);
  for (bool lightOn : {true, false}) {
    entity->SetLightOn(lightOn);
    // Brings the reflectors in line with the switch before animating; the beam's section follows
    // the reflector's state.
    entity->SimulateReflectors(0.1f);
    AnimationContextStorage storage;
    // Each pass animates a fresh context, so a section hidden in one pass cannot pass for hidden
    // in the next.
    AnimationContext context(storage);
    entity->Animate(context, 0, false, nullptr, 0);
    ASSERT_EQ(context.NSections(), 6);
    EXPECT_FALSE(SectionHidden(context, 0));
    EXPECT_EQ(context.Section(0).GetTexture(), painted.GetRef());
    EXPECT_TRUE(SectionHidden(context, 1));
    EXPECT_TRUE(SectionHidden(context, 2)) << "beyond the entity's textures";
    EXPECT_EQ(SectionHidden(context, 3), !lightOn);
    EXPECT_TRUE(SectionHidden(context, 4)) << "no commander, no clan sign";
    EXPECT_EQ(SectionHidden(context, 5), !lightOn) << "the reflector's selection";
  }
  // Released before the scene pointer is put back and the local scene ends, as the fixture above
  // does in its TearDown.
  entity = nullptr;
  GScene = previousScene;
}

} // namespace
