// The world's configuration tables (type references, preloaded types,
// marked targets, report settings, map information) and the fly-by sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldConfigTables.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace worldconfigtest {

// A small type tree: T and D (derived from T) are marked, DD derives from
// D, T2 from T, and Neither from none of them. A and B are preloaded.
const char *const TypesConfig = R"(
class CfgVehicles {
  class All { AI_TYPE_KEYS; };
  class AllVehicles : All {};
  class Air : AllVehicles {};
  class Man : All {};
  class T : AllVehicles {};
  class D : T {};
  class DD : D {};
  class T2 : T {};
  class Neither : All {};
};
class CfgNonAIVehicles {
  class Static { simulation = "mark"; };
  class A { simulation = "mark"; model = "data\alpha"; };
  class B { simulation = "mark"; model = "data\beta"; };
};
class PreloadVehicles {
  class A { loadStyle = 1; };
  class B { loadStyle = 0; };
  value = 3;
  class Unknown { loadStyle = 1; };
};
class CfgMarkedTargets {
  class Derived { type = "D"; importance = 3; battleRadius = 80; farRadius = 900; transportSoldiers = 1; };
  class Base { type = "T"; importance = 2; battleRadius = 50; farRadius = 500; };
  class Nothing { type = "NoSuchType"; importance = 9; battleRadius = 9; };
};
)";

// Gives each test a world over the small type tree, with model files on disk for the two preloaded
// types. The world sits behind a pointer so that TearDown can destroy it ahead of the types it
// refers to; member order alone would not do that, because the types are cleared in TearDown,
// before the members go.
class WorldConfigTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The models are written before a test calls InitTypes, which already loads the shape of A.
    scope.dir.Write("data/alpha.p3d", p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()}));
    scope.dir.Write("data/beta.p3d", p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()}));
    Use(TypesConfig);
  }
  void TearDown() override {
    // The world's references go before the types.
    worldScope.reset();
    // The types hold shapes of the loaded models, so they are cleared before the model caches are
    // flushed.
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  // Goes through the type bank, so the result can be compared by address with the types the world
  // holds.
  Ref<EntityType> Type(const char *name) { return VehicleTypes().New(name); }
  int ErrorLines(const std::string &text) const { return lines.Count("error: " + text); }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  std::unique_ptr<entitytest::WorldScope> worldScope = std::make_unique<entitytest::WorldScope>();
  // Refers into worldScope and must not be used once TearDown has reset it.
  World &world = worldScope->world;
};

TEST_F(WorldConfigTest, TypeReferencesAndPreloadedTypes) {
  world.InitTypes();
  EXPECT_EQ(world.GetTypeRef(World::TypeAir), Type("Air").GetRef());
  EXPECT_EQ(world.GetTypeRef(World::TypeMan), Type("Man").GetRef());
  // The air vehicles and the kinds that seat a pilot are those of "Air".
  EXPECT_EQ(world.GetAirType(), Type("Air").GetRef());
  EXPECT_EQ(world.GetPilotsType(), Type("Air").GetRef());
  EXPECT_EQ(world.GetStaticType(), nullptr);
  // "Static" is a non-AI class here.
  EXPECT_EQ(world.GetTypeRef(World::TypeStatic), nullptr);
  // The class exists but is of the wrong kind, so the reference stays null and the mismatch is
  // reported once.
  EXPECT_EQ(ErrorLines("Type Static is not EntityAIType"), 1);
  // The configuration above has no classes for these types; they exist without it.
  for (auto which : {World::TypeMark, World::TypeSmoke, World::TypeAnimator})
    EXPECT_NE(world.GetInternalType(which), nullptr) << which;
  EXPECT_STREQ(world.GetInternalType(World::TypeSmoke)->GetName().Data(), "#smoke");

  // Only classes naming a type are kept, in order.
  ASSERT_EQ(world._preloadedTypes.Size(), 2);
  EXPECT_EQ(world._preloadedTypes[0].type, Type("A"));
  EXPECT_EQ(world._preloadedTypes[0].loadStyle, 1);
  EXPECT_EQ(world._preloadedTypes[1].type, Type("B"));
  EXPECT_EQ(world._preloadedTypes[1].loadStyle, 0);
  // A load style of 1 loads the shape at once and keeps one reference to it, while B with style 0
  // is listed but its model is not loaded.
  EXPECT_NE(Type("A")->GetShape(), nullptr);
  EXPECT_EQ(Type("A")->GetShapeRefCount(), 1);
  EXPECT_EQ(Type("B")->GetShape(), nullptr);
  EXPECT_EQ(Type("B")->GetShapeRefCount(), 0);
}

// An entry also covers the types derived from its own type. D and DD match both entries, and the
// one with importance 3 wins over the one with 2.
TEST_F(WorldConfigTest, MarkedTargetsMatchTheMostImportantKind) {
  world.LoadMarkedTargets();
  // The entry naming no type is left out; the rest sorted by importance.
  ASSERT_EQ(world.MarkedTargets().Size(), 2);
  // The configuration names D first, but the table is in ascending importance: T with 2 comes
  // before D with 3.
  EXPECT_EQ(world.MarkedTargets()[0].type, Type("T"));
  EXPECT_EQ(world.MarkedTargets()[1].type, Type("D"));
  // The Base entry has no transportSoldiers key, which reads as false.
  EXPECT_FALSE(world.MarkedTargets()[0].transportSoldiers);
  EXPECT_TRUE(world.MarkedTargets()[1].transportSoldiers);
  EXPECT_EQ(world.MarkedTargets()[1].farRadius, 900.0f);
  EXPECT_STREQ(world.MarkedTargets()[1].cls->GetName().Data(), "Derived");

  struct Case {
    const char *type;
    float importance, radius;
    int index;
  };
  // DD takes the values of D (3 and 80) at index 1, and T2 those of T (2 and 50) at index 0. A
  // type that matches no entry gets index -1 and the neutral values 1 and 1.
  for (const Case &c : {Case{"D", 3, 80, 1}, Case{"DD", 3, 80, 1}, Case{"T2", 2, 50, 0}, Case{"T", 2, 50, 0},
                        Case{"Neither", 1, 1, -1}}) {
    Ref<EntityType> type = Type(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    EXPECT_EQ(world.FindMarkedTarget(type), c.index) << c.type;
    EXPECT_FLOAT_EQ(world.GetMarkedTargetImportance(type), c.importance) << c.type;
    EXPECT_FLOAT_EQ(world.GetMarkedTargetBattleRadius(type), c.radius) << c.type;
  }
}

TEST(WorldReportSettings, FactorsAndCostWithTheirDefaults) {
  struct Case {
    const char *text;
    std::vector<float> factors;
    float cost;
  };
  const std::vector<float> defaults = {3.0f, 2.5f, 2.0f, 1.6f, 1.3f};
  // An empty factor list counts as a missing one. The case with its own values runs first, so the
  // later two also show that loading replaces what an earlier load left behind.
  for (const Case &c : {Case{"ReportTargetsChangeFactors[] = {2.0, 1.5}; ReportTargetsEmptyGroupCost = 0.7;",
                             {2.0f, 1.5f}, 0.7f},
                        Case{"ReportTargetsChangeFactors[] = {};", defaults, 0.4f}, Case{"x = 1;", defaults, 0.4f}}) {
    ParamFile file;
    ASSERT_EQ(file.ParseText(c.text, strlen(c.text), "test.cpp"), LSOK);
    World::LoadReportTargetsSettings(file);
    const ReportTargetsSettings &settings = GReportTargetsSettings();
    ASSERT_EQ(settings.changeFactors.Size(), int(c.factors.size())) << c.text;
    for (size_t i = 0; i < c.factors.size(); ++i) EXPECT_EQ(settings.changeFactors[int(i)], c.factors[i]) << c.text;
    EXPECT_FLOAT_EQ(settings.emptyGroupCost, c.cost) << c.text;
  }
  // The settings are global and outlive this test, so the defaults are put back.
  GReportTargetsSettings().SetDefaults();
}

// ---- map information ----

class LightingWorld : public entitytest::WorldDouble {
public:
  // Stands in for the real loading and notes the class name, so the test sees whether and with
  // which entry LoadMapInfo calls it.
  void LoadLighting(const ParamEntry &lighting) override { lightings.push_back(lighting.GetName().Data()); }
  std::vector<std::string> lightings;
};

const char *const MapConfig = R"(
class Plain {};
class North { latitude = 50; longitude = -10; };
class Gridded {
  class Grid {
    offsetX = 0; offsetY = 10240;
    class Zoom1 { zoomMax = 0.15; format = "XY"; formatX = "000"; formatY = "000"; stepX = 100; stepY = -100; };
    class Zoom2 { zoomMax = 0.85; format = "XY"; formatX = "00"; formatY = "00"; stepX = 0; stepY = 1000; };
    ignored = 1;
  };
  class Lighting { x = 1; };
};
)";

TEST(WorldMapInfo, PositionGridFormatsAndLighting) {
  ParamFile file;
  ASSERT_EQ(file.ParseText(MapConfig, strlen(MapConfig), "test.cpp"), LSOK);
  entitytest::EntityLines lines;
  LightingWorld world;
  world.LoadMapInfo(*file.FindEntry("Plain"));
  // Angles are given in degrees and kept in radians. Without keys the position is latitude -40 and
  // longitude 15: -40 * pi / 180 = -0.698.
  EXPECT_NEAR(world.GetLatitude(), -0.6981317f, 1e-6f);
  EXPECT_NEAR(world.GetLongitude(), 0.2617994f, 1e-6f);
  EXPECT_TRUE(world.lightings.empty());
  world.LoadMapInfo(*file.FindEntry("North"));
  EXPECT_NEAR(world.GetLatitude(), 0.8726646f, 1e-6f);
  EXPECT_NEAR(world.GetLongitude(), -0.1745329f, 1e-6f);

  world.LoadMapInfo(*file.FindEntry("Gridded"));
  EXPECT_EQ(world.lightings, std::vector<std::string>{"Lighting"});
  EXPECT_EQ(world.GetGridOffsetY(), 10240.0f);
  // The plain value inside Grid is passed over; its two classes give one entry each, in their
  // order.
  ASSERT_EQ(world.GridInfos().Size(), 2);
  const GridInfo &zoom1 = world.GridInfos()[0], &zoom2 = world.GridInfos()[1];
  // The inverse of the step is stored and keeps its sign: 1 / 100 = 0.01 and 1 / -100 = -0.01. A
  // step of 0 gives an inverse of 0 instead of a division by zero.
  EXPECT_NEAR(zoom1.invStepX, 0.01f, 1e-6f);
  EXPECT_NEAR(zoom1.invStepY, -0.01f, 1e-6f);
  EXPECT_EQ(zoom2.invStepX, 0.0f);
  EXPECT_NEAR(zoom2.invStepY, 0.001f, 1e-6f);
  EXPECT_STREQ(zoom1.formatX.Data(), "000");

  // The first entry whose zoomMax is not below the scale is chosen: 0.1 fits under 0.15, 0.5 needs
  // the second entry, and 0.85 still belongs to it because the bound is inclusive.
  EXPECT_EQ(world.GetGridInfo(0.1f), &zoom1);
  EXPECT_EQ(world.GetGridInfo(0.5f), &zoom2);
  EXPECT_EQ(world.GetGridInfo(0.85f), &zoom2);
  // No report may exist yet, so that the single line checked below comes from the lookup past the
  // last zoomMax.
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(world.GetGridInfo(1.0f), nullptr);
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_NE(lines.lines[0].find("lib/world("), std::string::npos) << lines.lines[0];
  EXPECT_NE(lines.lines[0].find("Grid info"), std::string::npos) << lines.lines[0];
}

// ---- the configuration step ----

int ConfigAliveCalls = 0;
// The alive handler takes a plain function without state, hence the counter at namespace scope.
void CountConfigAlive() { ++ConfigAliveCalls; }

TEST_F(WorldConfigTest, InitConfigRunsItsStepsAndRefreshesTheProgressOnce) {
  ASSERT_EQ(CurrentProgress(), nullptr);
  // The first run has no progress to refresh. The three checks below each show one step: type
  // references, marked targets and report settings, the last with the five default factors because
  // the configuration names none.
  world.InitConfig();
  EXPECT_EQ(world.GetTypeRef(World::TypeAir), Type("Air").GetRef());
  EXPECT_EQ(world.MarkedTargets().Size(), 2);
  EXPECT_EQ(GReportTargetsSettings().changeFactors.Size(), 5);

  // A progress without a title or display answers a refresh with a sign of
  // life; its first drawing lies far ahead.
  GlobalAliveImplementation alive;
  GlobalAliveInterface *previousAlive = InstallGlobalAlive(&alive);
  alive.Add(&CountConfigAlive);
  {
    Ref<Progress> progress = StartProgress(false, 1000000, 0);
    ASSERT_EQ(CurrentProgress(), progress.GetRef());
    // Starting the progress may already have given signs of life, so the count begins just before
    // the run under test.
    ConfigAliveCalls = 0;
    world.InitConfig();
    EXPECT_EQ(ConfigAliveCalls, 1);
  }
  // alive is a local object. If it was itself the handler in place before, putting it back would
  // leave a dangling pointer after the test, so null is installed instead.
  InstallGlobalAlive(previousAlive == &alive ? nullptr : previousAlive);
  // The second run rebuilt the table; appending would have left four entries.
  EXPECT_EQ(world.MarkedTargets().Size(), 2);
}

// ---- fly-by sounds ----

// The sound scene that records what the fly-bys open and gives test waves.
class FlyByScene : public SoundScene {
public:
  // One record for each sound opened. The wave is kept so that a test can end it by setting
  // terminated and compare it with the sound held by a queue entry.
  struct Opened {
    std::string name;
    float volume, frequency, distance;
    Ref<RecordingWave> wave;
  };
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &, const Vector3P &, float volume,
                                float frequency, float distance) override {
    Ref<RecordingWave> wave = new RecordingWave(name, true);
    opened.push_back({name, volume, frequency, distance, wave});
    return wave.GetRef();
  }
  std::vector<Opened> opened;
};

class FlyByType : public EntityType {
public:
  // Volume and frequency are 1, so the volume passed to the scene is the bare distance factor.
  FlyByType() {
    pars.name = "fly.wss";
    pars.vol = 1;
    pars.freq = 1;
    pars.distance = 100;
  }
  // Returns the same sound for every argument, by reference to a member that lives as long as the
  // type.
  const SoundPars &GetFlyBySound(float) const override { return pars; }
  SoundPars pars;
};

// Replaces the scene, sound scene, time and random generator, which are global, and restores them
// afterwards. The camera stands at the origin and the clock at 5000 ms, the base for the due times
// in the tests.
class FlyByTest : public ::testing::Test {
protected:
  FlyByTest()
      : _previousScene(GScene), _previousSoundScene(GSoundScene), _previousTime(Glob().time),
        _previousRandom(GRandGen) {
    scene.camera = Vector3P(0, 0, 0);
    GScene = &scene;
    GSoundScene = &sounds;
    Glob().time = 5000;
    // Fixed seeds make the random numbers the same in each test.
    GRandGen = RandomGenerator(1, 2);
    type = new FlyByType;
  }
  ~FlyByTest() override {
    // The queue and the entities are emptied while the globals still point to the test's scenes.
    world.ClearFlyBys();
    entities.clear();
    GScene = _previousScene;
    GSoundScene = _previousSoundScene;
    Glob().time = _previousTime;
    GRandGen = _previousRandom;
  }
  // An entity at the position heading along -z at the speed.
  entitytest::OpenEntity *At(const Vector3P &position, float speed = 100) {
    Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(nullptr, type);
    Matrix4P frame = MIdentity;
    frame.SetDirectionAndUp(Vector3P(0, 0, -1), Vector3P(0, 1, 0));
    frame.SetPosition(position);
    entity->SetTransform(frame);
    // The velocity points the same way as the heading, so an entity at z = 100 flies towards the
    // camera plane.
    entity->SetOwnSpeed(Vector3P(0, 0, -speed));
    // This list owns the entities. The world's queue holds them by a link that does not keep them
    // alive, so without it the returned pointer would dangle.
    entities.push_back(entity);
    return entity;
  }

  SceneDouble scene;
  FlyByScene sounds;
  Ref<FlyByType> type;
  std::vector<Ref<entitytest::OpenEntity>> entities;
  entitytest::WorldScope worldScope;
  World &world = worldScope.world;

private:
  AbstractScene *_previousScene;
  SoundScene *_previousSoundScene;
  int32_t _previousTime;
  RandomGenerator _previousRandom;
};

TEST_F(FlyByTest, OnlyObjectsPassingTheCameraAreQueuedWithTheirArrival) {
  struct Case {
    Vector3P position;
    float speed;
    int due; // -1: not queued
  };
  // The expected delay equals the squared distance over the squared speed, in seconds: 10009 /
  // 10000 gives 1001 ms and 10009 / 2500 gives 4004 ms, added to 5000. At a speed of 1e-4 the
  // result exceeds the range of the time and is held at INT32_MAX. Not queued are an object 20 m
  // ahead, one passing 4 m from the camera, and one that stands still.
  for (const Case &c : {Case{Vector3P(0, 3, 100), 100, 6001}, Case{Vector3P(0, 3, 100), 50, 9004},
                        Case{Vector3P(0, 3, 20), 100, -1}, Case{Vector3P(0, 4, 100), 100, -1},
                        Case{Vector3P(0, 3, 100), 0, -1}, Case{Vector3P(0, 3, 100), 1e-4f, INT32_MAX}}) {
    world.ClearFlyBys();
    entitytest::OpenEntity *entity = At(c.position, c.speed);
    world.AddFlyBy(entity);
    if (c.due < 0) {
      EXPECT_EQ(world.FlyBys().Size(), 0) << c.position.Z() << " " << c.speed;
      continue;
    }
    ASSERT_EQ(world.FlyBys().Size(), 1) << c.speed;
    EXPECT_EQ(world.FlyBys()[0].due, c.due) << c.speed;
    EXPECT_EQ(world.FlyBys()[0].entity.GetLink(), entity);
    // The sound is opened later by SimulateFlyBySounds, not when the object is queued.
    EXPECT_EQ(world.FlyBys()[0].sound, nullptr);
  }
  world.ClearFlyBys();
  world.AddFlyBy(nullptr);
  EXPECT_EQ(world.FlyBys().Size(), 0);
}

TEST_F(FlyByTest, TwoSoundsStartAStepAndTheirVolumeFallsWithTheDistance) {
  // Three due entries 1 m^2 from the camera.
  for (int i = 0; i < 3; ++i) world.AddFlyBy(At(Vector3P(0, 1, 100)));
  ASSERT_EQ(world.FlyBys().Size(), 3);
  // Queued from 100 m away, the entities now jump to 1 m above the camera; 7000 lies past their
  // due time.
  for (Ref<entitytest::OpenEntity> &e : entities) e->Move(Vector3P(0, 1, 0));
  Glob().time = 7000;
  world.SimulateFlyBySounds();
  // One call starts two sounds at the most, so the third entry has to wait for the next call.
  ASSERT_EQ(sounds.opened.size(), 2u);
  EXPECT_EQ(sounds.opened[0].name, "fly.wss");
  EXPECT_FLOAT_EQ(sounds.opened[0].volume, 0.91f);
  EXPECT_EQ(sounds.opened[0].frequency, 1.0f);
  EXPECT_EQ(sounds.opened[0].distance, 100.0f);
  EXPECT_EQ(world.FlyBys()[2].sound, nullptr);
  world.SimulateFlyBySounds();
  EXPECT_EQ(sounds.opened.size(), 3u);
  EXPECT_NE(world.FlyBys()[2].sound, nullptr);

  struct Case {
    float distance2, volume;
  };
  // The volume follows 1.01 - 0.1 * squared distance, capped at 1: 5.1 gives 0.5, 9.9 gives 0.02,
  // and 0.05 would give 1.005 and becomes 1. The same rule gives the 0.91 above for a squared
  // distance of 1.
  for (const Case &c : {Case{0.05f, 1.0f}, Case{5.1f, 0.5f}, Case{9.9f, 0.02f}}) {
    world.ClearFlyBys();
    sounds.opened.clear();
    entitytest::OpenEntity *entity = At(Vector3P(0, 3, 100));
    // The clock goes back before queueing. At 7000 the entry would be due at 8001 and the
    // simulation below would start nothing.
    Glob().time = 5000;
    world.AddFlyBy(entity);
    entity->Move(Vector3P(0, std::sqrt(c.distance2), 0));
    Glob().time = 7000;
    world.SimulateFlyBySounds();
    ASSERT_EQ(sounds.opened.size(), 1u) << c.distance2;
    EXPECT_NEAR(sounds.opened[0].volume, c.volume, 1e-5f) << c.distance2;
  }
}

TEST_F(FlyByTest, EntriesWaitUntilDueAndNearAndGoWithTheirObjectAndSound) {
  entitytest::OpenEntity *early = At(Vector3P(0, 3, 100));
  entitytest::OpenEntity *far = At(Vector3P(0, 3, 100));
  entitytest::OpenEntity *gone = At(Vector3P(0, 3, 100));
  entitytest::OpenEntity *silent = At(Vector3P(0, 3, 100));
  // The queue keeps this order, so early, far, gone and silent are entries 0 to 3 in the checks
  // below.
  for (entitytest::OpenEntity *e : {early, far, gone, silent}) world.AddFlyBy(e);
  ASSERT_EQ(world.FlyBys().Size(), 4);
  early->Move(Vector3P(0, 1, 0));
  // A squared distance of 12 is too far for a sound to start, although the entry comes due like
  // the others.
  far->Move(Vector3P(0, std::sqrt(12.0f), 0));
  gone->Move(Vector3P(0, 1, 0));
  silent->Move(Vector3P(0, 1, 0));
  Glob().time = 6000; // the entries are due at 6001
  world.SimulateFlyBySounds();
  EXPECT_TRUE(sounds.opened.empty());
  Glob().time = 6001;
  // Only gone and silent may start; early is moved away first.
  early->Move(Vector3P(0, 5, 0));
  world.SimulateFlyBySounds();
  ASSERT_EQ(sounds.opened.size(), 2u);
  // Starting a sound does not remove the entry; it now holds both the object and the wave.
  ASSERT_EQ(world.FlyBys().Size(), 4);
  RecordingWave *goneWave = sounds.opened[0].wave;
  RecordingWave *silentWave = sounds.opened[1].wave;
  EXPECT_EQ(world.FlyBys()[2].sound.GetRef(), goneWave);

  // gone's entity goes: its entry stays while its sound plays; silent's
  // entity goes after its sound ended and is dropped at once.
  entities[2] = nullptr;
  // The test held the last references, so the links in the queue become empty here.
  entities[3] = nullptr;
  silentWave->terminated = true;
  world.SimulateFlyBySounds();
  ASSERT_EQ(world.FlyBys().Size(), 3);
  // early and far are past their due time without a sound, yet they stay because their objects
  // still exist. Removal keeps the order of the rest.
  EXPECT_EQ(world.FlyBys()[0].entity.GetLink(), early);
  EXPECT_EQ(world.FlyBys()[1].entity.GetLink(), far);
  EXPECT_EQ(world.FlyBys()[2].sound.GetRef(), goneWave);
  // With the object gone and the sound ended, nothing holds this entry any more.
  goneWave->terminated = true;
  world.SimulateFlyBySounds();
  ASSERT_EQ(world.FlyBys().Size(), 2);
  EXPECT_EQ(world.FlyBys()[0].entity.GetLink(), early);
  EXPECT_EQ(world.FlyBys()[1].entity.GetLink(), far);
}

TEST_F(FlyByTest, AWorldResetClearsTheQueue) {
  world.AddFlyBy(At(Vector3P(0, 3, 100)));
  ASSERT_EQ(world.FlyBys().Size(), 1);
  // The entity is still alive here, so it is the reset that empties the queue and not a lost link.
  world.Clear();
  EXPECT_EQ(world.FlyBys().Size(), 0);
}

} // namespace worldconfigtest
