// Street lamps: the type's rows and bulb hit point, the switching rule over
// light state, time of day and damage, the reflector the lit lamp hangs in
// the scene, the hooks that update it, the saved state, and the converter's
// case of a world loaded without a scene.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "lib/Entities/objectClasses.hpp"
#include "lib/Entities/streetLamp.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/archiveText.hpp"

namespace streetlamptest {

// The three types differ where the tests need a contrast. Only "Lamp" has a hit point, so it alone
// gets a bulb index, and its unequal colours and brightness of 0.4 let a test tell diffuse from
// ambient and scaled from raw values. "BareLamp" pairs with the model without a light point.
// "Land_post" is the type that the landscape test ends up with for data\post.p3d, so renaming the
// class or the model breaks that test.
const char *const LampConfig = R"(
class CfgNonAIVehicles {
  class Lamp {
    simulation = "streetlamp"; model = "data\lamp";
    colorDiffuse[] = {1, 0.9, 0.7, 1}; colorAmbient[] = {0.1, 0.08, 0.05, 1}; brightness = 0.4;
    class HitPoints { class HitBulb { armor = 1; material = -1; name = "bulb"; passThrough = 1; }; };
  };
  class BareLamp {
    simulation = "streetlamp"; model = "data\barelamp";
    colorDiffuse[] = {1, 1, 1, 1}; colorAmbient[] = {0, 0, 0, 1}; brightness = 1;
  };
  class Land_post {
    simulation = "streetlamp"; model = "data\post";
    colorDiffuse[] = {1, 1, 1, 1}; colorAmbient[] = {0, 0, 0, 1}; brightness = 1;
  };
};
)";

// A triangle, with a memory level holding the point "light" at (0, 4, 0.5)
// when asked.
std::string LampModel(bool lightPoint) {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  if (!lightPoint) return p3dwriter::WriteFile("MLOD", {visual});
  p3dwriter::Level memory;
  // The level's only point, 4 m up and half a metre forward. It is far enough from the model's
  // origin that a light hung at the origin by mistake shows up in the distance checks.
  memory.points = {{0, 4, 0.5f}};
  // The resolution is what makes this a memory level: the format reserves 1e15 for it, while the
  // visual level keeps the ordinary value 1.
  memory.resolution = 1e15f;
  memory.tags = {p3dwriter::Selection("light", {1}, {})};
  return p3dwriter::WriteFile("MLOD", {visual, memory});
}

// The clock at a time of day (days), through whole ticks.
void LampTimeOfDay(float day) {
  // The arithmetic stays in double and narrows to float only for the call, because SetTime takes
  // the time of day as a fraction of the year. For day 0.9 that fraction is only about 0.0025, so
  // rounding earlier could move a time across the 0.3 or 0.7 limit.
  const double ticks = double(day) * Clock::TicksPerDay;
  Glob().clock.SetTime(float(ticks / Clock::TicksPerYear), 0, 1985);
}

// Sets up models, types, a recording scene and a night clock for each test. A test that needs
// daylight, no scene or another model class changes that itself after SetUp, and TearDown puts the
// globals back.
class StreetLampTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    scope.dir.Write("data/lamp.p3d", LampModel(true));
    scope.dir.Write("data/barelamp.p3d", LampModel(false));
    scope.dir.Write("data/post.p3d", LampModel(true));
    Use(LampConfig);
    // Kept so that TearDown can restore it. While a test runs, lights that a lamp hangs are
    // recorded in the double's two lists.
    previousScene = GScene;
    GScene = &scene;
    // 0.9 lies past the dusk limit of 0.7, so an undamaged lamp in the automatic state is lit at
    // its first update unless the test moves the clock.
    LampTimeOfDay(0.9f);
  }
  void TearDown() override {
    // Members are destroyed only after TearDown, so the global lets go of the scene double while
    // that object still exists.
    GScene = previousScene;
    Glob().clock = Clock();
    ClearTypesAndConfig();
    GShapes().ClearCache();
  }
  // Goes through the general entity creator, so the cast also checks that simulation "streetlamp"
  // leads to a StreetLamp. Another class gives a null Ref, which callers assert on. The returned
  // Ref takes its own count before the local one is released.
  Ref<StreetLamp> Make(const char *name = "Lamp") {
    Ref<Object> object = NewNonAIVehicle(name);
    return Ref<StreetLamp>(dynamic_cast<StreetLamp *>(object.GetRef()));
  }
  // A lamp placed away from the origin, facing +x.
  Ref<StreetLamp> Placed(const char *name = "Lamp") {
    // The position matters as much as the heading: SwitchLight treats a lamp at the origin as not
    // in the landscape and makes no light for it. The quarter turn makes a light point that was
    // moved but not rotated land in the wrong place.
    Ref<StreetLamp> lamp = Make(name);
    if (!lamp) return lamp;
    Matrix4P frame = MIdentity;
    frame.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
    frame.SetPosition(Vector3P(200, 10, 300));
    lamp->SetTransform(frame);
    return lamp;
  }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  SceneDouble scene;
  AbstractScene *previousScene = nullptr;
};

// The bulb index depends on the shape being in use. It is -1 on a fresh type and becomes 0, the
// first hit point, once ShapeAddRef has run. "BareLamp" has no hit points and stays at -1 even
// with its shape loaded.
TEST_F(StreetLampTest, RowsMakeALampTypeWithItsBulbAndALampEntity) {
  Ref<EntityType> type = VehicleTypes().New("Lamp");
  auto *lampType = dynamic_cast<StreetLampType *>(type.GetRef());
  ASSERT_NE(lampType, nullptr);
  EXPECT_FALSE(lampType->IsAbstract());
  EXPECT_EQ(lampType->GetBulbHit(), -1);
  type->ShapeAddRef();
  EXPECT_EQ(lampType->GetBulbHit(), 0);
  type->ShapeRelease();
  Ref<EntityType> bare = VehicleTypes().New("BareLamp");
  bare->ShapeAddRef();
  EXPECT_EQ(dynamic_cast<StreetLampType *>(bare.GetRef())->GetBulbHit(), -1);
  bare->ShapeRelease();

  Ref<StreetLamp> lamp = Make();
  ASSERT_TRUE(lamp);
  EXPECT_TRUE(lamp->IsKindOf(StreetLampClassToken));
  EXPECT_EQ(lamp->GetDestructType(), Object::DestructTree);
  EXPECT_FLOAT_EQ(lamp->GetSimulationPrecision(), 12.1256f);
  // The first step comes at a random time within one step.
  EXPECT_LE(lamp->GetSimulationSkipped(), 0.0f);
  // Together with the check above, this puts the skipped time in the range above -12.1256 up to 0,
  // so lamps created together need not all step in the same frame.
  EXPECT_GT(lamp->GetSimulationSkipped(), -12.1256f);
  EXPECT_EQ(lamp->GetLightState(), LSAuto);
  EXPECT_EQ(lamp->GetLight(), nullptr);
  EXPECT_TRUE(lamp->PrepareSimulation());
  const Vector3P point = lamp->GetLightPoint();
  EXPECT_EQ(point, lamp->GetShape()->MemoryPoint("light"));
  // The model's point has a squared length of 16 + 0.25 = 16.25. Asking only for more than 1 rules
  // out the zero vector, which would also satisfy the comparison above if both lookups had failed.
  EXPECT_GT(point.SquareSize(), 1.0f);
  // Without the memory point the lookup's answer for a missing name.
  Ref<StreetLamp> bareLamp = Make("BareLamp");
  ASSERT_TRUE(bareLamp);
  EXPECT_EQ(bareLamp->GetLightPoint(), VZero);
}

TEST_F(StreetLampTest, ALandscapeModelOfClassStreetlampBecomesALampOfKindOne) {
  Ref<LODShapeWithShadow> model = GShapes().New("data\\post.p3d");
  ASSERT_TRUE(model);
  // Set before the object is made, because the creator picks the entity from the model's class
  // name. The model file written by the fixture carries none.
  model->_className = RString("streetlamp");
  Ref<Object> object = NewLandscapeObject(model, CreateObjectId{4, ObjectId::Static(1, 2, 3)});
  auto *lamp = dynamic_cast<StreetLamp *>(object.GetRef());
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->GetObjectType(), Object::Primary);
  EXPECT_EQ(lamp->GetId(), 4);
  EXPECT_STREQ(lamp->GetType()->GetName().Data(), "Land_post");
}

TEST_F(StreetLampTest, SwitchingFollowsStateTimeOfDayAndDamage) {
  struct Case {
    const char *what;
    int32_t state;
    float timeOfDay, damage, bulb;
    bool lit;
  };
  // The rows sit on both sides of each limit. At 0.3 and 0.7 exactly the lamp is dark, at 0.2999
  // and 0.7001 it is lit. Damage 0.29 with bulb 0.49 still shines, while 0.3 alone or 0.5 on the
  // bulb alone puts it out.
  const Case cases[] = {
      {"dawn limit", LSAuto, 0.3f, 0, 0, false},      {"dusk limit", LSAuto, 0.7f, 0, 0, false},
      {"before dawn", LSAuto, 0.2999f, 0, 0, true},   {"after dusk", LSAuto, 0.7001f, 0, 0, true},
      {"worn", LSAuto, 0.1f, 0.29f, 0.49f, true},     {"broken", LSAuto, 0.1f, 0.3f, 0, false},
      {"bulb broken", LSAuto, 0.1f, 0, 0.5f, false},  {"off at night", LSOff, 0.1f, 0, 0, false},
      {"on at noon", LSOn, 0.5f, 0, 0, true},         {"broken but on", LSOn, 0.5f, 0.3f, 0, false},
      {"unknown at night", 7, 0.1f, 0, 0, true},      {"unknown at noon", 7, 0.5f, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<StreetLamp> lamp = Placed();
    ASSERT_TRUE(lamp);
    LampTimeOfDay(c.timeOfDay);
    // Exact equality on purpose: if the trip through clock ticks changed the float even slightly,
    // the rows at the limits would test the wrong side.
    ASSERT_EQ(Glob().clock.GetTimeOfDay(), c.timeOfDay);
    lamp->SetDamageValue(c.damage);
    // Part 0 is the bulb, the only hit point of "Lamp".
    lamp->SetHitPartDamage(nullptr, 0, c.bulb, false);
    // Leaves only what this row's SwitchLight reports, so that the count below can demand exactly
    // one line for state 7 and none for the others.
    lines.lines.clear();
    lamp->SwitchLight(LightState(c.state));
    EXPECT_EQ(lamp->IsPilotLight(), c.lit);
    EXPECT_EQ(lamp->GetLight() != nullptr, c.lit);
    EXPECT_EQ(lines.Count("error: Lib/streetLamp(96) : Light state"), c.state == 7 ? 1 : 0);
  }
}

TEST_F(StreetLampTest, ALitLampHangsOneDownwardReflectorInBothLists) {
  Ref<StreetLamp> lamp = Placed();
  ASSERT_TRUE(lamp);
  Ref<LODShapeWithShadow> flare = new LODShapeWithShadow;
  // Must come before the step, since the light takes its flare model from the scene when it is
  // made.
  scene.flareModel = flare;
  lamp->Simulate(0.1f, SimulationImportance(0));
  LightReflector *light = lamp->GetLight();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetDiffuse(), Color(1, 0.9f, 0.7f, 1));
  EXPECT_EQ(light->GetAmbient(), Color(0.1f, 0.08f, 0.05f, 1));
  EXPECT_FLOAT_EQ(light->GetAngle(), 150);
  EXPECT_EQ(light->GetFlareModel(), flare.GetRef());
  EXPECT_FALSE(light->GetFlareFlag());
  EXPECT_FLOAT_EQ(light->GetFlareSize(), 1);
  // The type's brightness is scaled by 50 on its way to the light: 0.4 becomes 20.
  EXPECT_FLOAT_EQ(light->GetBrightness(), 0.4f * 50);
  // The light point of a lamp facing +x at (200, 10, 300).
  EXPECT_LT(light->GetPosition().Distance(lamp->Transform().FastTransform(lamp->GetLightPoint())), 1e-4f);
  // Guards the check above: it shows that the light point really lies away from the lamp's own
  // position.
  EXPECT_GT(light->GetPosition().Distance(lamp->Position()), 1.0f);
  EXPECT_LT(light->GetDirection().Distance(Vector3P(0, -1, 0)), 1e-6f);
  // A beam pointing straight down cannot use the vertical as its up vector, so the light's frame
  // takes +z instead.
  EXPECT_LT(light->Transform().DirectionUp().Distance(Vector3P(0, 0, 1)), 1e-6f);
  ASSERT_EQ(scene.primaryLights.size(), 1u);
  ASSERT_EQ(scene.secondaryLights.size(), 1u);
  EXPECT_EQ(scene.primaryLights[0].GetRef(), light);
  EXPECT_EQ(scene.secondaryLights[0].GetRef(), light);

  // "ON" keeps that light; going dark lets it go.
  lamp->SwitchLight(LSOn);
  EXPECT_EQ(lamp->GetLight(), light);
  EXPECT_EQ(scene.primaryLights.size(), 1u);
  lamp->SwitchLight(LSOff);
  EXPECT_EQ(lamp->GetLight(), nullptr);
  // The lamp gives up only its own reference. The double's list still holds the light, so its size
  // does not change.
  EXPECT_EQ(scene.primaryLights.size(), 1u);
}

TEST_F(StreetLampTest, ALampAtTheOriginKeepsTheSwitchForItsNextUpdate) {
  Ref<StreetLamp> lamp = Make();
  ASSERT_TRUE(lamp);
  // By day only the LSOn state can light the lamp, so the flag checked below comes from the switch
  // and not from the clock.
  LampTimeOfDay(0.5f);
  lamp->SwitchLight(LSOn);
  EXPECT_EQ(lines.Count("error: Lib/streetLamp(142) : Switched lamp not in landscape"), 1);
  EXPECT_EQ(lamp->GetLightState(), LSOn);
  EXPECT_TRUE(lamp->IsPilotLight());
  EXPECT_EQ(lamp->GetLight(), nullptr);
  // The step has no such position check: the lamp is still at the origin, yet it now gets the
  // light that the flag asked for.
  lamp->Simulate(0.1f, SimulationImportance(0));
  EXPECT_NE(lamp->GetLight(), nullptr);
}

// Each hook runs twice on one lamp: at 0.9 it must make the light and at 0.5 drop it, which shows
// that it applies the rule in both directions.
TEST_F(StreetLampTest, StepDamageMoveAndTimeSkipEachUpdateTheLight) {
  Matrix4P elsewhere = MIdentity;
  elsewhere.SetPosition(Vector3P(50, 0, 60));
  struct Case {
    const char *what;
    // A plain function pointer takes only lambdas without captures, so the target frame is passed
    // as an argument.
    void (*run)(StreetLamp &, const Matrix4P &);
  };
  const Case cases[] = {
      {"step", [](StreetLamp &l, const Matrix4P &) { l.Simulate(0.1f, SimulationImportance(0)); }},
      {"damage", [](StreetLamp &l, const Matrix4P &) { l.OnDamaged(nullptr, 0.1f, RString(), false); }},
      {"move", [](StreetLamp &l, const Matrix4P &m) { l.Move(m); }},
      {"time skip", [](StreetLamp &l, const Matrix4P &) { l.OnTimeSkipped(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<StreetLamp> lamp = Placed();
    ASSERT_TRUE(lamp);
    LampTimeOfDay(0.9f);
    c.run(*lamp, elsewhere);
    ASSERT_NE(lamp->GetLight(), nullptr);
    LampTimeOfDay(0.5f);
    c.run(*lamp, elsewhere);
    EXPECT_EQ(lamp->GetLight(), nullptr);
  }
  // The move places the light by the new transform.
  LampTimeOfDay(0.9f);
  Ref<StreetLamp> lamp = Placed();
  lamp->Move(elsewhere);
  ASSERT_NE(lamp->GetLight(), nullptr);
  EXPECT_LT(lamp->GetLight()->GetPosition().Distance(elsewhere.FastTransform(lamp->GetLightPoint())), 1e-4f);
}

TEST_F(StreetLampTest, RepairSetsAutoFirst) {
  Ref<StreetLamp> lamp = Placed();
  ASSERT_TRUE(lamp);
  lamp->SwitchLight(LSOff);
  // 0.5 is above the 0.3 limit, so the light below needs both the reset state and the removed
  // damage.
  lamp->SetDamage(0.5f);
  lamp->RepairAll();
  EXPECT_EQ(lamp->GetLightState(), LSAuto);
  EXPECT_EQ(lamp->GetDamage(), 0.0f);
  lamp->OnTimeSkipped();
  EXPECT_NE(lamp->GetLight(), nullptr);
}

TEST_F(StreetLampTest, StateAndLitFlagSaveAndLoadAndLoadingUpdates) {
  Ref<StreetLamp> lamp = Placed();
  ASSERT_TRUE(lamp);
  lamp->OnTimeSkipped();
  const std::string automatic = testsupport::ArchiveSaveText(*lamp);
  // Default values are not written: the automatic state leaves no "lightState", and an unlit lamp
  // leaves no "pilotLight". Loading must therefore fall back to the same defaults.
  EXPECT_EQ(automatic.find("lightState"), std::string::npos) << automatic;
  EXPECT_NE(automatic.find("pilotLight=1"), std::string::npos) << automatic;

  lamp->SwitchLight(LSOff);
  const std::string off = testsupport::ArchiveSaveText(*lamp);
  EXPECT_NE(off.find("lightState=\"OFF\""), std::string::npos) << off;
  EXPECT_EQ(off.find("pilotLight"), std::string::npos) << off;

  struct Case {
    const std::string *text;
    LightState state;
    bool lit;
  };
  const Case cases[] = {{&automatic, LSAuto, true}, {&off, LSOff, false}};
  for (const Case &c : cases) {
    // A fresh lamp starts automatic and without a light. As no step follows the load, a light
    // found below was made by the loading itself.
    Ref<StreetLamp> loaded = Make();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(testsupport::ArchiveLoadText(*c.text, *loaded), LSOK);
    EXPECT_EQ(loaded->GetLightState(), c.state);
    EXPECT_EQ(loaded->IsPilotLight(), c.lit);
    EXPECT_EQ(loaded->GetLight() != nullptr, c.lit);
  }
}

TEST_F(StreetLampTest, WithoutASceneALitLampMakesNoLightAndTouchesNoList) {
  // The double stays alive but is no longer the global scene, so its empty lists at the end show
  // that the lamp did not reach it.
  GScene = nullptr;
  Ref<StreetLamp> lamp = Placed();
  ASSERT_TRUE(lamp);
  lamp->Simulate(0.1f, SimulationImportance(0));
  lamp->SwitchLight(LSOn);
  EXPECT_TRUE(lamp->IsPilotLight());
  EXPECT_EQ(lamp->GetLight(), nullptr);
  EXPECT_TRUE(scene.primaryLights.empty());
  EXPECT_TRUE(scene.secondaryLights.empty());
  // The world's objects of a converted world: made from the model's class.
  Ref<LODShapeWithShadow> model = GShapes().New("data\\post.p3d");
  model->_className = RString("streetlamp");
  Ref<Object> object = NewLandscapeObject(model, CreateObjectId{});
  auto *placed = dynamic_cast<StreetLamp *>(object.GetRef());
  ASSERT_NE(placed, nullptr);
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(400, 0, 400));
  // Move runs the switching rule as usual at 0.9, so the lit flag is set although no light can be
  // made.
  placed->Move(frame);
  EXPECT_TRUE(placed->IsPilotLight());
  EXPECT_EQ(placed->GetLight(), nullptr);
}

} // namespace streetlamptest
