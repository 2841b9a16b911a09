// The car type: its handling keys and the turn cells, the model pass (hit
// points, plates, rocket models, the distances of the land-contact level,
// the dampers and the rocket proxies), its animation sources and the car's
// path costs.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>
#include <string>
#include <utility>
#include <vector>

#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"

namespace cartypetest {

using cartest::CarClass;

// Extra classes passed in `more` land inside CfgVehicles, before its closing brace, so each has to
// be a complete class. The plate font stands outside, at the top level of the configuration. The
// third argument of CarClass names a stock entry to leave out: NoTurnCoef ends up with no turnCoef
// at all, while the Coef classes put their own value in its place.
std::string CarConfig(const std::string &more = std::string()) {
  std::string text = "fontPlate = \"PlateFont\";\nclass CfgVehicles {\n";
  text += CarClass("Car", "maxSpeed = 72;");
  text += CarClass("Floater", "maxSpeed = 72; canFloat = 1; waterSpeedFactor = 0.5;");
  text += CarClass("NoTurnCoef", "maxSpeed = 72;", "turnCoef");
  for (const char *coef : {"1", "4", "0", "200"})
    text += CarClass(std::string("Coef") + coef, std::string("maxSpeed = 72; turnCoef = ") + coef + ";", "turnCoef");
  // Only three hit points are declared, so the test can tell found ones from absent ones. The
  // plate's name "spz" has to match the face selection that Model() puts on its visual level, or
  // no plate faces would be found.
  text += CarClass("Plated",
                   "maxSpeed = 72;\n"
                   "class PlateInfos { class plate1 { color[] = {1, 1, 1, 1}; name = \"spz\"; }; };\n"
                   "class HitPoints {\n"
                   "  class HitRGlass { armor = 1; material = -1; name = \"\"; passThrough = 1; };\n"
                   "  class HitBody { armor = 1; material = -1; name = \"\"; passThrough = 1; };\n"
                   "  class HitLFWheel { armor = 1; material = -1; name = \"\"; passThrough = 1; };\n"
                   "};",
                   "PlateInfos");
  text += more;
  text += "};\n";
  return text;
}

// A level's role in the model is told by its resolution value, so these two must stay as they are
// for the type to find its land-contact and geometry levels.
constexpr float LandContactResolution = 2e15f;
constexpr float GeometryResolution = 1e13f;

// A land-contact level of four points at the two z values.
p3dwriter::Level LandContact(float zMin, float zMax) {
  p3dwriter::Level level;
  level.resolution = LandContactResolution;
  // The points are symmetric in x and flat in y, so that only the two z values can influence the
  // distances the type derives.
  level.points = {{-1, 0, zMin}, {1, 0, zMin}, {-1, 0, zMax}, {1, 0, zMax}};
  return level;
}

// Geography words from their fields.
struct Square {
  int fullWater = 0;
  bool blocked = false;
  bool road = false;
  int partWater = 0;
  int density = 0;
  int gradient = 0;
  // The fields are joined without masking, so each must fit the room below the next: fullWater and
  // partWater up to 3, density up to 15. A density of 16 would spill into the gradient. Example: a
  // road with density 1 gives 0x10 | 0x80 = 0x90.
  uint32_t Word() const {
    return uint32_t(fullWater) | (blocked ? 0x04u : 0u) | (road ? 0x10u : 0u) | uint32_t(partWater) << 5 |
           uint32_t(density) << 7 | uint32_t(gradient) << 11;
  }
};

// A car whose wheel phase and launcher state the tests set.
class OpenCar : public Car {
public:
  using Car::Car;
  void SetWheelPhase(float phase) { _wheelPhase = phase; }
  void SetScudState(float state) { _scudState = state; }
};

class CarTypeTest : public airtest::AirTypeTest {
protected:
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    // The base fixture is set up first and torn down last; the doubles go in between, before the
    // configuration is loaded. TearDown undoes these steps in the opposite order.
    globals.Set(world, scene, {.time = std::nullopt, .seedRandom = false});
    UseCrew(CarConfig());
  }
  void TearDown() override {
    // Each car was built on one of the types, so the cars are released first, and both go while
    // the world and scene doubles are still installed.
    cars.clear();
    types.clear();
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  // The loaded type of the class; on the model (every level initialised)
  // when one is given.
  CarType *Make(const char *name, LODShapeWithShadow *model = nullptr) {
    Ref<CarType> type = typetest::LoadType<CarType>(name);
    if (model) {
      type->SetShape(model);
      // SetShape alone does not do the work of the single levels. Plate faces, for example, are
      // only found when their level is initialised, so every level is run here.
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    }
    // The fixture's reference keeps the type alive after the local one ends. The returned raw
    // pointer is therefore valid until TearDown clears the list.
    types.push_back(type);
    return type;
  }
  // A visual level with the plate selection "spz", a geometry level, a
  // memory level and, when given, the land-contact level; the centre of
  // mass at the origin.
  Ref<LODShapeWithShadow> Model(const p3dwriter::Level *landContact) {
    p3dwriter::Level geometry = boxmodels::Box(1, GeometryResolution);
    // Without this property the loader may shift the points to the model's own centre, and the z
    // values given by a test would no longer be the ones measured.
    geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
    // The visual level comes first and is therefore level 0, the index the plate test asks for.
    // The land-contact level is optional and goes last, so leaving it out does not move the
    // others.
    std::vector<p3dwriter::Level> levels = {airtest::TexturedLevel(1, "data\\plain.pac", {"spz"}), geometry,
                                            airtest::PointLevel(airtest::MemoryResolution, {{"centre", Vector3P()}})};
    if (landContact) levels.push_back(*landContact);
    Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
    // Front and rear distances are measured from the centre of mass. With it at the origin, the z
    // values of the contact points are the distances themselves.
    model->_centerOfMass = Vector3P(0, 0, 0);
    return model;
  }

  entitytest::WorldDouble world;
  SceneDouble scene;
  std::vector<Ref<CarType>> types;
  std::vector<Ref<Car>> cars;
  airtest::StepGlobals globals;
};

// ---- construction and load ----

TEST_F(CarTypeTest, ANewTankOrCarTypeStartsEmpty) {
  ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "Car";
  // The type is only constructed here, not loaded, so these are the values before any key is read.
  // A hit point that is absent is -1, because 0 is a valid index.
  Ref<TankOrCarType> fresh = new TankOrCarType(cls);
  EXPECT_TRUE(fresh->GetLeftDustEffect().IsEmpty());
  EXPECT_TRUE(fresh->GetRightDustEffect().IsEmpty());
  EXPECT_TRUE(fresh->GetLeftWaterEffect().IsEmpty());
  EXPECT_TRUE(fresh->GetRightWaterEffect().IsEmpty());
  EXPECT_TRUE(fresh->GetGearSound().name.IsEmpty());
  EXPECT_EQ(fresh->GetExhausts().Size(), 0);
  EXPECT_FALSE(fresh->GetInputTurnCurve().IsLoaded());
  EXPECT_EQ(fresh->GetHitEngine(), -1);
}

TEST_F(CarTypeTest, LoadReadsTheHandlingKeysAndTheDamperParameters) {
  CarType *car = Make("Car");
  EXPECT_TRUE(car->IsTypeLoaded());
  EXPECT_FLOAT_EQ(car->GetWheelCircumference(), 2.5f);
  // The turn cell cases on class Car further down count on this coefficient of 3.
  EXPECT_FLOAT_EQ(car->GetTurnCoef(), 3.0f);
  EXPECT_FLOAT_EQ(car->GetTerrainCoef(), 2.0f);
  EXPECT_FLOAT_EQ(car->GetWaterSpeedFactor(), 0.2f);
  EXPECT_FLOAT_EQ(car->GetDampers().GetTravel(), 0.2f);
  EXPECT_FLOAT_EQ(car->GetDampers().GetForceFactor(), 3.0f);
  EXPECT_FLOAT_EQ(car->GetDampers().GetDampingFactor(), 4.0f);
  EXPECT_FLOAT_EQ(Make("Floater")->GetWaterSpeedFactor(), 0.5f);

  // Lines captured during the earlier loads are dropped, so the count below covers this one load.
  lines.lines.clear();
  CarType *bare = Make("NoTurnCoef");
  EXPECT_EQ(lines.Count("log: No entry 'config.cpp/CfgVehicles/NoTurnCoef.turnCoef'."), 1)
      << testing::PrintToString(lines.lines);
  // A missing key is not fatal: it is logged once, the value reads as 0 and the type still counts
  // as loaded.
  EXPECT_FLOAT_EQ(bare->GetTurnCoef(), 0.0f);
  EXPECT_TRUE(bare->IsTypeLoaded());
}

TEST_F(CarTypeTest, TheFirstTurnCellsEstimateIsClampedToItsRange) {
  // With the 50 m grid: round(1.5625 x turnCoef x 0.64).
  const std::pair<const char *, int> cases[] = {{"Coef1", 1}, {"Coef4", 4}, {"Coef0", 1}, {"Coef200", 127}};
  // 1.5625 x 0.64 is 1, so the estimate equals the coefficient: 1 and 4 pass unchanged, 0 is
  // raised to 1 and 200 is cut to 127.
  for (const auto &[name, cells] : cases) EXPECT_EQ(Make(name)->GetTurnCells(), cells) << name;
  // Converting a float that is NaN or too large to int is undefined in C++, so the limits have to
  // take hold before the conversion. A huge value ends at 127; NaN and a negative one end at 1.
  EXPECT_EQ(CarType::TurnCells(50, 1e30f, 0.64f), 127);
  EXPECT_EQ(CarType::TurnCells(50, std::nanf(""), 0.64f), 1);
  EXPECT_EQ(CarType::TurnCells(50, -5, 0.64f), 1);
}

// ---- the model pass ----

TEST_F(CarTypeTest, HitPointsAndPlatesComeFromTheClass) {
  const p3dwriter::Level contact = LandContact(-2, 2.5f);
  Ref<LODShapeWithShadow> model = Model(&contact);
  CarType *car = Make("Plated", model);
  EXPECT_GE(car->GetHitRGlass(), 0);
  EXPECT_GE(car->GetHitBody(), 0);
  EXPECT_GE(car->GetHitWheel(CarType::WheelLF), 0);
  EXPECT_EQ(car->GetHitLGlass(), -1);
  EXPECT_EQ(car->GetHitFuel(), -1);
  for (CarType::Wheel wheel : {CarType::WheelRF, CarType::WheelLF2, CarType::WheelRF2, CarType::WheelLM,
                               CarType::WheelRM, CarType::WheelLB, CarType::WheelRB})
    EXPECT_EQ(car->GetHitWheel(wheel), -1) << CarType::WheelHitNames[wheel];

  ASSERT_EQ(car->GetPlates().Size(), 1);
  const PlateBuffer &plate = *car->GetPlates()[0];
  EXPECT_STREQ(plate.GetSelectionName().Data(), "spz");
  // The colour {1, 1, 1, 1} fills all four channels, each 1 becoming 0xFF.
  EXPECT_EQ(plate.GetColor().Value(), 0xFFFFFFFFu);
  EXPECT_STREQ(plate.GetFont().name.Data(), GetFontID("PlateFont").name.Data());
  // The visual level's plate faces are found as it loads, and go with it.
  EXPECT_GT(plate.GetPlates(0).Size(), 0);
  car->DeinitShapeLevel(0);
  EXPECT_EQ(plate.GetPlates(0).Size(), 0);
}

TEST_F(CarTypeTest, TheLandContactLevelSetsTheDistancesAndTheTurnCells) {
  struct Case {
    float zMin, zMax;
    float front, invRear;
    int cells;
  };
  // turnCoef 3: round(inverse rear x 1.5625 x 3 x 0.8). A level entirely
  // in front of the centre of mass keeps the inverse rear distance 1.
  const Case cases[] = {{-2, 2.5f, 2.5f, 0.5f, 2}, {0.5f, 3, 3, 1, 4}, {0, 1, 1, 1, 4}, {-0.25f, 1, 1, 4, 15}};
  // The front distance is zMax and the inverse rear distance is 1 / -zMin. For zMin -2 that is
  // 0.5, and 0.5 x 3.75 = 1.875 rounds to 2 cells; for -0.25 it is 4, and 4 x 3.75 = 15. The case
  // of zMin 0 is the edge: it must keep 1 instead of dividing by zero, and 3.75 rounds to 4.
  for (const Case &c : cases) {
    const p3dwriter::Level contact = LandContact(c.zMin, c.zMax);
    Ref<LODShapeWithShadow> model = Model(&contact);
    CarType *car = Make("Car", model);
    EXPECT_FLOAT_EQ(car->GetFrontDistance(), c.front) << c.zMin;
    EXPECT_FLOAT_EQ(car->GetInvRearDistance(), c.invRear) << c.zMin;
    EXPECT_EQ(car->GetTurnCells(), c.cells) << c.zMin;
    // Contact points alone make no springs; the model would also need damper animations.
    EXPECT_EQ(car->GetDampers().NSprings(), 0) << "no damper animations";
  }
}

TEST_F(CarTypeTest, WithoutALandContactLevelTheGeometryLevelIsReported) {
  lines.lines.clear();
  Ref<LODShapeWithShadow> model = Model(nullptr);
  CarType *car = Make("Car", model);
  EXPECT_EQ(lines.Count("report: Landcontact missing in Car:box"), 1) << testing::PrintToString(lines.lines);
  // The inverse rear distance rests at 1 and not 0, because it is a factor of the turn cell
  // estimate.
  EXPECT_FLOAT_EQ(car->GetInvRearDistance(), 1.0f);
  EXPECT_FLOAT_EQ(car->GetFrontDistance(), 0.0f);
}

TEST_F(CarTypeTest, RocketModelsLoadOnlyWithARocketName) {
  // The configuration names these models without an extension and with a backslash, while the
  // files are written as r/scud.p3d and r/scudfire.p3d.
  scope.dir.Write("r/scud.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.5f, 1, false)}));
  scope.dir.Write("r/scudfire.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.6f, 1, false)}));
  UseCrew(CarConfig(CarClass("WithRocket", "maxSpeed = 72; scudModel = \"r\\scud\"; scudModelFire = \"r\\scudfire\";",
                              "scudModel")));

  const p3dwriter::Level contact = LandContact(-2, 2.5f);
  Ref<LODShapeWithShadow> model = Model(&contact);
  // An empty rocket name loads nothing and leaves "scudModelFire" unread
  // (the class has none, and no missing key is reported).
  lines.lines.clear();
  CarType *plain = Make("Car", model);
  EXPECT_EQ(plain->GetScudModel(), nullptr);
  EXPECT_EQ(plain->GetScudModelFire(), nullptr);
  EXPECT_EQ(LineOf("scudModelFire"), -1) << testing::PrintToString(lines.lines);

  CarType *car = Make("WithRocket", model);
  ASSERT_NE(car->GetScudModel(), nullptr);
  ASSERT_NE(car->GetScudModelFire(), nullptr);
  EXPECT_NE(car->GetScudModel(), car->GetScudModelFire());

  // The model data goes with DeinitShape and comes back the same.
  const float front = car->GetFrontDistance();
  const int cells = car->GetTurnCells();
  car->DeinitShape();
  EXPECT_EQ(car->GetScudModel(), nullptr);
  EXPECT_EQ(car->GetScudModelFire(), nullptr);
  EXPECT_EQ(car->GetDampers().NDampers(), 0);
  car->SetShape(model);
  // Setting the shape again is not enough; its levels have to be initialised again too, just as
  // Make() does.
  for (int level = 0; level < model->NLevels(); ++level) car->InitShapeLevel(level);
  EXPECT_NE(car->GetScudModel(), nullptr);
  EXPECT_FLOAT_EQ(car->GetFrontDistance(), front);
  EXPECT_EQ(car->GetTurnCells(), cells);
}

TEST_F(CarTypeTest, RocketProxiesAreThoseNamedExactlyScud) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\launcher.p3d"));
  // The middle proxy shares only the beginning of the name. The expected results 0 and 2 are
  // positions in the level's proxy list, not the numbers given beside the names.
  model->AddShape(crewtest::CrewProxyLevel({{"scud", 1}, {"scud2", 1}, {"scud", 2}}), 1.0f);
  CarType *car = Make("Car", model);
  const AutoArray<int> &proxies = car->GetScudProxies(0);
  ASSERT_EQ(proxies.Size(), 2);
  EXPECT_EQ(proxies[0], 0);
  EXPECT_EQ(proxies[1], 2);
  // A level the model does not have gives an empty list.
  EXPECT_EQ(car->GetScudProxies(5).Size(), 0);
}

// ---- animation sources ----

TEST_F(CarTypeTest, TheCarSourcesReadTheCar) {
  const p3dwriter::Level contact = LandContact(-2, 2.5f);
  Ref<LODShapeWithShadow> model = Model(&contact);
  CarType *type = Make("Car", model);
  Ref<OpenCar> car = new OpenCar(type, nullptr);
  cars.push_back(car);

  // The upper-case name shows that source names are matched without regard to case.
  Ref<AnimationSource> wheel = type->CreateAnimationSource(nullptr, "WHEEL");
  ASSERT_NE(wheel, nullptr);
  // The phase is set after the source was created: the source holds no copy but reads the car
  // passed to GetPhase, so one source can serve every car of the type.
  car->SetWheelPhase(0.375f);
  EXPECT_FLOAT_EQ(wheel->GetPhase(car), 0.375f);

  // Creating a damper source also changes the type, adding one damper to its list. The count is
  // taken first because the model pass may have left some there.
  const int before = type->GetDampers().NDampers();
  Ref<AnimationSource> damper = type->CreateAnimationSource(nullptr, "damper");
  EXPECT_NE(dynamic_cast<AnimationSourceDamper *>(damper.GetRef()), nullptr);
  EXPECT_EQ(type->GetDampers().NDampers(), before + 1);

  Ref<AnimationSource> launch = type->CreateAnimationSource(nullptr, "scudLaunch");
  ASSERT_NE(launch, nullptr);
  // At these samples each whole step of the launcher state adds 0.5 to the phase. The last one
  // gives 1.5, so the phase is not limited to 1.
  const std::pair<float, float> states[] = {{0.5f, 0}, {1.5f, 0.5f}, {2.5f, 1}, {3.5f, 1.5f}};
  for (const auto &[state, value] : states) {
    car->SetScudState(state);
    EXPECT_FLOAT_EQ(launch->GetPhase(car), value) << state;
  }

  // Any other name is the crewed type's: the same value as its source.
  Ref<AnimationSource> fuel = type->CreateAnimationSource(nullptr, "fuel");
  ASSERT_NE(fuel, nullptr);
  // The qualified name bypasses the car type's override and calls the base version directly.
  Ref<AnimationSource> crewed = type->TransportType::CreateAnimationSource(nullptr, "fuel");
  ASSERT_NE(crewed, nullptr);
  // Applied to a reference to the object, typeid gives the class of the source itself; applied to
  // the Ref it would give only the handle's type.
  const AnimationSource &fuelSource = *fuel, &crewedSource = *crewed;
  EXPECT_EQ(typeid(fuelSource), typeid(crewedSource));
  EXPECT_FLOAT_EQ(fuel->GetPhase(car), crewed->GetPhase(car));
}

// ---- path costs ----

TEST_F(CarTypeTest, TheFieldCostFollowsWaterDensityAndGradient) {
  CarType *car = Make("Car");
  CarType *floater = Make("Floater");
  // The maximum speed of 72 km/h is 20 m/s, and its inverse is 0.05. The costs below scale with
  // it, so this is checked first: the plain field's 0.1 is twice that value.
  ASSERT_FLOAT_EQ(car->GetInvMaxSpeed(), 0.05f);
  struct Case {
    Square square;
    bool withGradient;
    float plain, floating;
  };
  const float X = CarType::Impassable;
  const Case cases[] = {
      {{}, false, 0.1f, 0.1f},
      {{.density = 3}, false, 0.14f, 0.14f},
      {{.blocked = true}, false, X, X},
      {{.gradient = 5}, true, 0.3f, 0.3f},
      {{.gradient = 5}, false, 0.1f, 0.1f},
      {{.gradient = 6}, true, X, X},
      {{.fullWater = 2, .partWater = 1}, false, X, 0.5f},
      {{.fullWater = 0, .partWater = 1}, false, 2.0f, 1.0f / 6.0f},
      {{.fullWater = 0, .partWater = 1, .density = 2}, false, 2.2f, 1.1f / 6.0f},
      // A road over water is dry ground.
      {{.fullWater = 2, .road = true, .partWater = 1}, false, 0.1f, 0.1f},
  };
  for (const Case &c : cases) {
    const uint32_t g = c.square.Word();
    EXPECT_FLOAT_EQ(car->GetBaseCost(g, false, c.withGradient), c.plain) << std::hex << g;
    EXPECT_FLOAT_EQ(floater->GetBaseCost(g, false, c.withGradient), c.floating) << std::hex << g;
  }
  // Taken as flooded, a road over water is water as well.
  const uint32_t road = Square{.road = true, .partWater = 1}.Word();
  // The second argument takes away the road's protection. The word has only partWater 1, yet the
  // costs are those of the fullWater 2 case above, impassable and 0.5, and not the 2.0 and 1/6 of
  // partly flooded ground.
  EXPECT_FLOAT_EQ(car->GetBaseCost(road, true, false), X);
  EXPECT_FLOAT_EQ(floater->GetBaseCost(road, true, false), 0.5f);
}

TEST_F(CarTypeTest, TheSlopeCostStepsWithTheSlope) {
  CarType *car = Make("Car");
  // The last case shows that the size of the slope counts and not its sign: -0.45 downhill costs
  // 3, just as 0.4 uphill does. At 0.6 the way is closed.
  const std::pair<float, float> cases[] = {{0.6f, CarType::Impassable}, {0.4f, 3}, {0.3f, 2}, {0.2f, 1.1f},
                                           {0.12f, 1.05f}, {0.06f, 1.02f}, {0.01f, 1}, {-0.45f, 3}};
  for (const auto &[slope, cost] : cases) EXPECT_FLOAT_EQ(car->GetGradientPenalty(slope), cost) << slope;
}

TEST_F(CarTypeTest, TheTurnTablePassesThroughItsPoints) {
  const auto &t = CarType::TurnCostTable();
  // Up to index 32 the table is linear, index / 32, so 18 gives 0.5625. From there to 48 it climbs
  // by 0.25 per index, and beyond that more steeply, up to 140 at index 256.
  const std::pair<int, float> points[] = {{0, 0},   {8, 0.25f}, {16, 0.5f}, {18, 0.5625f}, {20, 0.625f},
                                          {32, 1},  {40, 3},    {48, 5},    {136, 34.6875f}, {256, 140}};
  for (const auto &[index, value] : points) EXPECT_FLOAT_EQ(t[size_t(index)], value) << index;
  // The cost of an excess turn is a difference of two entries, so a table that did not rise
  // throughout could make a larger turn free or negative.
  for (size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i], t[i - 1]) << i;
}

TEST_F(CarTypeTest, TheTurnCostPaysForPendingAndExcessTurns) {
  const p3dwriter::Level contact = LandContact(-2, 2.5f);
  Ref<LODShapeWithShadow> model = Model(&contact);
  CarType *car = Make("Car", model);
  // The pending case below depends on this value. With 20 pending and 10 more in the same
  // direction, 2 cells are paid for at 2 / 32 = 0.0625, and 20 + 10 - 2 = 28 remain.
  ASSERT_EQ(car->GetTurnCells(), 2);
  struct Case {
    int a, p;
    bool final;
    float cost;
    int pendingAfter;
  };
  const Case cases[] = {
      {40, 0, true, 3, 0},
      {-40, 0, true, 2.4f, 0},
      {40, 0, false, 2, 32},
      {20, 0, false, 0, 20},
      {10, 20, false, 0.0625f, 28},
      // A turn against the pending one only adds to it.
      {-10, 20, false, 0, 10},
      {-40, 0, false, 2 * 0.8f, -32},
      {500, 0, true, 140, 0},
      {500, 0, false, 140 - 1, 32},
      {-2000000000, -2000000000, true, 140 * 0.8f, 0},
      {2000000000, 2000000000, false, 140 - 1, 32},
  };
  // A final turn pays in full and leaves nothing pending: 40 costs 3. Otherwise up to 32 is
  // carried on and only the excess is paid, 3 - 1 = 2. Negative turns cost 0.8 times as much. The
  // turn is capped at the table's 256, so 500 costs 140. The cases of two billion would overflow a
  // 32-bit int if simply added, so they have to be limited beforehand.
  for (const Case &c : cases) {
    // GetTurnCost reads the pending turn and writes the new one through the same reference, so it
    // works on a copy of the case.
    int p = c.p;
    EXPECT_FLOAT_EQ(car->GetTurnCost(c.a, p, c.final), c.cost) << c.a << " " << c.p << " " << c.final;
    EXPECT_EQ(p, c.pendingAfter) << c.a << " " << c.p << " " << c.final;
  }
  // The path finder's slot carries the pending turn in its float.
  float extra = 20;
  EXPECT_FLOAT_EQ(car->GetStepCost(uint32_t(10), extra), 0.0625f);
  EXPECT_FLOAT_EQ(extra, 28);
  // A slot that is not a number counts as no pending turn: the result is that of the case {40, 0,
  // false}, cost 2 with 32 left over.
  extra = std::nanf("");
  EXPECT_FLOAT_EQ(car->GetStepCost(uint32_t(40), extra), 2);
  EXPECT_FLOAT_EQ(extra, 32);
}

TEST_F(CarTypeTest, FieldTypeObstacleKindAndEstimateCosts) {
  CarType *car = Make("Car");
  CarType *floater = Make("Floater");
  EXPECT_FLOAT_EQ(car->GetFieldCost(Square{.density = 2}.Word(), 0), 1.5f);
  // On a road the density factor is multiplied by one that depends on the second argument: 1.2 for
  // 5 and 9, but 0.5 for 0. So density 3 with 0 gives 1.4 x 0.5 = 0.7.
  EXPECT_FLOAT_EQ(car->GetFieldCost(Square{.road = true, .density = 1}.Word(), 5), 1.1f * 1.2f);
  EXPECT_FLOAT_EQ(car->GetFieldCost(Square{.road = true, .density = 3}.Word(), 0), 1.4f * 0.5f);
  EXPECT_FLOAT_EQ(car->GetFieldCost(Square{.road = true}.Word(), 9), 1.2f);

  const float X = CarType::Impassable;
  EXPECT_EQ(floater->GetFieldKindFactors(4, 0), FieldFactors(2, 1));
  EXPECT_EQ(car->GetFieldKindFactors(4, 0), FieldFactors(X, X));
  // Kind 8 needs a heavy model; without one it is closed.
  EXPECT_EQ(car->GetFieldKindFactors(8, 2), FieldFactors(X, X));
  Ref<LODShapeWithShadow> light = Model(nullptr);
  // The mass is overwritten before Make() hands the model to the type. 2000 is still too light for
  // kind 8 and 5000 is enough; the exact limit between them is not fixed by this test.
  light->_mass = 2000;
  EXPECT_EQ(Make("Car", light)->GetFieldKindFactors(8, 2), FieldFactors(X, X));
  Ref<LODShapeWithShadow> heavy = Model(nullptr);
  heavy->_mass = 5000;
  CarType *truck = Make("Car", heavy);
  EXPECT_EQ(truck->GetFieldKindFactors(8, 2), FieldFactors(10, 10));
  EXPECT_EQ(truck->GetFieldKindFactors(8, 5), FieldFactors(10, 10));
  // For the heavy car the second argument decides the price: 0 makes kind 8 cheap at 1.5, while 2
  // and 5 both give 10.
  EXPECT_EQ(truck->GetFieldKindFactors(8, 0), FieldFactors(1.5f, 1.5f));
  EXPECT_EQ(truck->GetFieldKindFactors(7, 2), FieldFactors(2, 2));
  EXPECT_EQ(truck->GetFieldKindFactors(7, 1), FieldFactors(1, 1));
  // Kinds without a rule, a negative one included, come back closed, so an unexpected number
  // cannot make a field look passable.
  for (int kind : {12, -1, 1000}) EXPECT_EQ(car->GetFieldKindFactors(kind, 2), FieldFactors(X, X)) << kind;

  // The estimate does not reuse the field cost of the same word: 100 x 0.05 x 1.5 would be 7.5,
  // while 6 is expected, a factor of 1.2.
  EXPECT_FLOAT_EQ(car->GetCostEstimate(Square{.density = 2}.Word(), 100, 0), 6);
}

} // namespace cartypetest
