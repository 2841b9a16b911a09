// The parachute: its type (pilot position, canopy animations, path
// costs), the canopy's drag, the opening, the contacts and crash, the rest
// on land, the landing, the entity answers, the AI and player steps, the
// save and the update message.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/AirVehicles/parachute.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/AirVehicles/airplaneFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// One simulation step in seconds. Fifteen steps make one second, so rates given per second turn
// into step counts through this value; the step counts 22 and 71 in the opening test hold for this
// step length only.
constexpr float ChuteStep = 1.0f / 15.0f;

// The world whose camera sits on an object the test names.
class ChuteWorld : public entitytest::WorldDouble {
public:
  // Answers with whatever the test put in `linked`. The null default means the camera is on no
  // object, which is the case in the tests that leave it alone.
  Object *GetCameraLinkedObject() const override { return linked; }
  int GetCameraTypeBlended() const override { return cameraType; }
  Object *linked = nullptr;
  int cameraType = 1;
};

// A parachute of 100 kg whose locality the test sets and whose crash hits
// are recorded.
class TestChute : public ParachuteAuto {
public:
  using ParachuteAuto::ParachuteAuto;
  float GetMass() const override { return 100.0f; }
  // Must stay the reciprocal of GetMass: the step can use either one, and the expected forces and
  // speeds assume that both describe the same 100 kg.
  float GetInvMass() const override { return 0.01f; }
  float GetRadius() const override { return 2.0f; }
  bool IsLocal() const override { return local; }
  using ParachuteAuto::HitBy;
  // Records the hit and applies nothing, so a crash leaves the chute's damage as it was and the
  // test reads position, strength and radius from `hits`. The using-declaration before it keeps
  // the base's other HitBy overloads visible, which this override would otherwise hide.
  void HitBy(DamageResult &, EntityAI *, const Vector3P &position, float strength, float radius) override {
    hits.push_back({position, strength, radius});
  }
  void SetAngMomentum(const Vector3P &momentum) { _angMomentum = momentum; }
  struct Hit {
    Vector3P position;
    float strength, radius;
  };
  std::vector<Hit> hits;
  // True makes the chute the owner's copy, which carries out its own landing and removal. Tests
  // set it to false to get the copy that only receives updates.
  bool local = true;
};

// A static object of a mass.
class ChuteObstacle : public Object {
public:
  explicit ChuteObstacle(float mass) : Object(nullptr, CreateObjectId{}), _mass(mass) {}
  float GetMass() const override { return _mass; }

private:
  float _mass;
};

// The tests share this world, network, landscape and contact source. Chutes, types, models,
// persons and brains made by the helpers are held in the vectors below, so the raw pointers the
// helpers return stay valid until TearDown.
class ParachuteTest : public airtest::AirTypeTest {
protected:
  // The animation files are written before the config text is put together because their paths are
  // pasted into it. The types are loaded from that config later, by the tests themselves.
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene);
    savedNetwork = NetworkManager::SetInstance(&network);
    const std::string open = Animation("open.rtm", 10), drop = Animation("drop.rtm", 10);
    const std::string empty = Animation("empty.rtm", 0);
    // EmptyDrop and Still inherit everything from Chute and change one value each: a drop
    // animation without keyframes, and a top speed of zero. A difference in a test's result can
    // thus be put down to that one value.
    UseCrew(R"(
class CfgVehicles {
  class Person { scope = 0; AI_TYPE_KEYS; };
  class Jumper : Person {};
  class ChuteBase { scope = 2; simulation = "parachute"; VEHICLE_KEYS; };
  class Chute : ChuteBase {
    maxSpeed = 36; armor = 1; memoryPointPilot = "pilot";
    class ViewPilot {
      initAngleY = 0; minAngleY = -150; maxAngleY = 150; initAngleX = 0; minAngleX = -50; maxAngleX = 50;
      initFov = 0.7; minFov = 0.2; maxFov = 1.6;
    };
    animationOpen = ")" + open + R"("; animationDrop = ")" + drop + R"(";
  };
  class EmptyDrop : Chute { animationDrop = ")" + empty + R"("; };
  class Still : Chute { maxSpeed = 0; };
};
)");
    jumper = typetest::LoadType<EntityAITypePlain>("Jumper");
    // The bone names must be the ones Animation writes, "pelvis" and "spine", or the canopy
    // animations would have no bones to move in a model bound to this skeleton.
    const std::string skeletons = "class CfgSkeletons { class Body { skeletonInherit = \"\"; isDiscrete = 0;"
                                  " skeletonBones[] = {\"pelvis\", \"\", \"spine\", \"pelvis\"}; }; };";
    ASSERT_EQ(skeletonFile.ParseText(skeletons.c_str(), skeletons.size(), "model.cfg"), LSOK);
    skeleton = new Skeleton("Body", (skeletonFile >> "CfgSkeletons").GetPointer());
    land = globals.MakeLand<Landscape>(world);
  }
  // Takes things down from the users to what they use: player and camera first, then drivers out
  // of their chutes, then chutes, persons, brains, types and models. The shared globals are put
  // back before the base fixture ends.
  void TearDown() override {
    world.SetPlayerOn(nullptr);
    world.SwitchCameraTo(nullptr, 0, false);
    // A chute and its driver are parted before either list is cleared, so neither is left pointing
    // at the other while it goes away.
    for (TestChute *chute : chutes) chute->SetDriver(nullptr);
    chutes.clear();
    // Driver gives the person to the brain and the brain to the person. Cutting the link here
    // keeps the pair from holding on to each other once the lists are emptied.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    brains.clear();
    types.clear();
    models.clear();
    jumper = nullptr;
    // The global landscape is restored before `land` is reset, so the global never points at a
    // destroyed landscape.
    globals.RestoreLandscape();
    land.reset();
    skeleton = nullptr;
    DiscardAnimationLoadRequests();
    // `network` is a member of the fixture and dies with it, so the instance that was active
    // before SetUp has to be put back first.
    NetworkManager::SetInstance(savedNetwork);
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }

  // An animation of the skeleton's bones with the phases at even times in
  // 0..1; the pelvis rises by 1 over the cycle.
  std::string Animation(const char *name, int phases) {
    testsupport::RtmFile file;
    file.boneNames = {"pelvis", "spine"};
    for (int i = 0; i < phases; ++i) {
      testsupport::RtmPhase phase;
      phase.time = float(i) / float(phases - 1);
      phase.bones = {testsupport::RtmAt("pelvis", 0, phase.time, 0), testsupport::RtmAt("spine", 0, 2, 0)};
      file.phases.push_back(phase);
    }
    return dir.Write(name, testsupport::WriteRtm(file));
  }
  // Levels 1 and 1100 (with the point "pilot" at pilotPoint), a geometry
  // box, the memory
  // level with "pilot" at (0.3, 1, 1.5) and the driver's get-in points;
  // bound to the skeleton when asked for, as the type's loading binds it.
  LODShapeWithShadow *Model(const Vector3P &pilotPoint, bool withSkeleton) {
    p3dwriter::Level pilot = airtest::TexturedLevel(1100, "data\\pilot.pac");
    pilot.points.push_back(p3dwriter::Point{pilotPoint.X(), pilotPoint.Y(), pilotPoint.Z()});
    // The selection has one weight for each point. Only the point just appended gets weight 1, so
    // "pilot" in this level means pilotPoint alone and none of the textured face's corners.
    std::vector<uint8_t> eye(pilot.points.size(), 0);
    eye.back() = 1;
    pilot.tags.push_back(p3dwriter::Selection("pilot", eye, std::vector<uint8_t>(pilot.faces.size(), 0)));
    p3dwriter::Level geometry = boxmodels::Box(2, 1e13f);
    // Turns off the recentring of the model on loading. The points then keep the coordinates
    // written here, which the tests compare against directly.
    geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
    std::vector<p3dwriter::Level> levels = {
        airtest::TexturedLevel(1, "data\\canopy.pac"), pilot, geometry,
        airtest::PointLevel(airtest::MemoryResolution, {{"pilot", Vector3P(0.3f, 1, 1.5f)},
                                                        {"pos driver", Vector3P(2, 0, 0)},
                                                        {"pos driver dir", Vector3P(2, 0, 1)}})};
    Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
    // Binding comes before the model is handed to a type, because the type decides on its
    // animations when it gets the shape. An unbound model yields a type with neither canopy
    // animation.
    if (withSkeleton) model->BindSkeleton(skeleton);
    models.push_back(model);
    return model;
  }
  // Without a model the type has no canopy animations, which changes the landing: the canopy then
  // collapses in a single step. Tests that need a gradual collapse must pass a model bound to the
  // skeleton.
  Ref<ParachuteType> Type(const char *name, LODShapeWithShadow *model = nullptr) {
    Ref<ParachuteType> type = typetest::LoadType<ParachuteType>(name);
    if (model) {
      type->SetShape(model);
      // The shape is set first and its levels are initialised after it, one by one, so that data
      // taken from single levels is available as well.
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    }
    types.push_back(type);
    return type;
  }
  // A parachute at (1000, 100, 1000), awake, in the air.
  TestChute *New(ParachuteType *type = nullptr) {
    Ref<TestChute> made = new TestChute(type ? type : Type("Chute").GetRef(), nullptr);
    made->SetStopped(false);
    made->SetPosition(Vector3P(1000, 100, 1000));
    made->SetContacts(false, false, false);
    chutes.push_back(made);
    return made;
  }
  // A person seated as the driver; with a brain of the life state unless
  // brainless.
  Person *Driver(TestChute &chute, bool brain = true, int lifeState = LifeAlive) {
    Ref<Person> person = new Person(nullptr, jumper, CreateObjectId{});
    if (brain) {
      Ref<AIBrain> unit = new AIBrain();
      unit->SetPerson(person);
      person->SetBrain(unit);
      unit->SetLifeState(lifeState);
      brains.push_back(unit);
    }
    chute.SetDriver(person);
    persons.push_back(person);
    return person;
  }
  // Runs the whole simulation step at importance 0, the nearest to the camera, so objects are
  // included in the contact search. Effects of one step, such as contact flags and phase, carry
  // over to the next.
  static void Step(TestChute &chute, int steps = 1) {
    for (int i = 0; i < steps; ++i) chute.Simulate(ChuteStep, SimulationImportance(0));
  }
  // A contact with level ground, as the slopes are left at their defaults. `depth` is how far the
  // point is below the surface, and a test sets dX itself to tilt it.
  static GroundContactInfo Ground(float depth, bool water = false) {
    GroundContactInfo info;
    info.depth = depth;
    info.water = water ? 1 : 0;
    return info;
  }
  // One contact step of the chute against its own frame; the sums.
  static ParachuteStepSums Contacts(TestChute &chute, Matrix4P *predicted = nullptr) {
    Matrix4P frame = chute.Transform();
    ParachuteStepSums sums;
    chute.ContactStep(frame, frame.Position(), sums, SimulationImportance(0));
    if (predicted) *predicted = frame;
    return sums;
  }

  ChuteWorld world;
  SceneDouble scene;
  NetworkManager network;
  // The source of ground and object contacts. It keeps what a test puts in until the test replaces
  // it, so a second chute in the same test meets the same contacts; left empty, the chute hangs in
  // free air.
  airplanetest::AirContactDouble contacts;
  testsupport::TempDir dir;
  ParamFile skeletonFile;
  Ref<Skeleton> skeleton;
  std::unique_ptr<Landscape> land;
  Ref<EntityAITypePlain> jumper;
  std::vector<Ref<ParachuteType>> types;
  std::vector<Ref<LODShapeWithShadow>> models;
  std::vector<Ref<TestChute>> chutes;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIBrain>> brains;

private:
  airtest::StepGlobals globals;
  NetworkManager *savedNetwork = nullptr;
};

// ---- the type ----

TEST_F(ParachuteTest, ThePilotPositionComesFromTheViewLevelOrTheMemoryLevel) {
  const struct {
    Vector3P inView, expected;
  } cases[] = {{Vector3P(0, -1, 0.2f), Vector3P(0, -1, 0.2f)}, {Vector3P(0.1f, 0.1f, 0.1f), Vector3P(0.3f, 1, 1.5f)}};
  for (const auto &c : cases) {
    Ref<ParachuteType> type = Type("Chute", Model(c.inView, false));
    testsupport::ExpectNear(type->GetPilotPos(), c.expected);
  }
}

TEST_F(ParachuteTest, APublicClassMakesAnInstanceableType) {
  EXPECT_GT(Type("Chute")->GetScope(), 0);
}

TEST_F(ParachuteTest, TheCanopyAnimationsNeedASkeletonAndKeyframes) {
  Ref<ParachuteType> type = Type("Chute", Model(Vector3P(0, -1, 0), true));
  EXPECT_EQ(type->GetAnimated(), 2);
  // The test holds its own references, so the preload counts can still be read after the type has
  // let the animations go.
  Ref<AnimationRT> open = type->GetOpenAnimation(), drop = type->GetDropAnimation();
  ASSERT_TRUE(open && drop);
  EXPECT_EQ(open->GetPhaseCount(), 10);
  EXPECT_EQ(open->GetLooped(), 0);
  EXPECT_EQ(open->GetPreloadCount(), 1);
  EXPECT_EQ(drop->GetPreloadCount(), 1);
  EXPECT_EQ(Lines("Bad animation"), 0);
  // The model initialised again: the keyframes of the first load are let
  // go, the new ones held once.
  type->InitShape();
  EXPECT_EQ(open->GetPreloadCount(), 0);
  ASSERT_NE(type->GetOpenAnimation(), nullptr);
  EXPECT_EQ(type->GetOpenAnimation()->GetPreloadCount(), 1);
  type->DeinitShape();
  type->InitShape();
  open = type->GetOpenAnimation();
  drop = type->GetDropAnimation();
  ASSERT_TRUE(open && drop);

  // Both let go, their keyframes released.
  type->DeinitShape();
  EXPECT_EQ(type->GetOpenAnimation(), nullptr);
  EXPECT_EQ(type->GetDropAnimation(), nullptr);
  EXPECT_EQ(open->GetPreloadCount(), 0);
  EXPECT_EQ(drop->GetPreloadCount(), 0);

  // A file without keyframes is reported by name and dropped.
  lines.lines.clear();
  // Only the faulty file is dropped. The opening animation of the same type stays usable, and the
  // log line names both the path and the purpose of the bad one.
  Ref<ParachuteType> empty = Type("EmptyDrop", Model(Vector3P(0, -1, 0), true));
  EXPECT_NE(empty->GetOpenAnimation(), nullptr);
  EXPECT_EQ(empty->GetDropAnimation(), nullptr);
  EXPECT_EQ(Lines("Bad animation " + (dir / "empty.rtm") + " used for parachute drop"), 1)
      << testing::PrintToString(lines.lines);

  // No skeleton, no animations.
  Ref<ParachuteType> bare = Type("Chute", Model(Vector3P(0, -1, 0), false));
  EXPECT_EQ(bare->GetOpenAnimation(), nullptr);
  EXPECT_EQ(bare->GetDropAnimation(), nullptr);
}

TEST_F(ParachuteTest, PathCostsAreThoseOfAnAircraftThatKeepsToTheGround) {
  Ref<ParachuteType> type = Type("Chute");
  // Places the value 4 in the bits from the eleventh up, the form in which GetBaseCost takes its
  // class. The third argument then adds 30 percent to the cost.
  const uint32_t class4 = 4u << 11;
  EXPECT_FLOAT_EQ(type->GetBaseCost(class4, true, false), type->GetInvMaxSpeed());
  EXPECT_FLOAT_EQ(type->GetBaseCost(class4, true, true), type->GetInvMaxSpeed() * 1.3f);
  float extra = 7;
  // The step is passed unsigned but read as signed. Taken as it stands, -3 would be 4294967293 and
  // the cost enormous; read back as -3 it costs 0.504, less than the 0.63 for +3.
  EXPECT_FLOAT_EQ(type->GetStepCost(uint32_t(-3), extra), 0.504f);
  EXPECT_FLOAT_EQ(type->GetStepCost(3, extra), 0.63f);
  EXPECT_FLOAT_EQ(type->GetStepCost(0, extra), 0.0f);
  // GetStepCost must leave the caller's second value alone, so the 7 put in beforehand is still
  // there after three calls.
  EXPECT_FLOAT_EQ(extra, 7);
  EXPECT_FLOAT_EQ(type->GetGradientPenalty(-0.3f), 1.3f);
  EXPECT_FLOAT_EQ(type->GetFieldCost(0xFFFF, 3), 1.0f);
  EXPECT_TRUE(type->IsAirType());
  EXPECT_FALSE(type->IsLargeType());
  EXPECT_TRUE(type->UsesRoadNetwork());
  EXPECT_FALSE(type->IsGenericType());
}

// ---- drag and opening ----

TEST_F(ParachuteTest, TheDragGrowsWithTheOpening) {
  const struct {
    Vector3P a;
    float o;
    Vector3P expected;
  } cases[] = {
      {Vector3P(0, -7, 0), 1, Vector3P(0, -2170, 0)},
      {Vector3P(0, -7, 0), 0, Vector3P(0, -108.5f, 0)},
      {Vector3P(0, -7, 0), 0.5f, Vector3P(0, -7 * 310 * 0.346875f, 0)},
      {Vector3P(2, 0, 0), 1, Vector3P(100, 0, 0)},
      {Vector3P(0, 0, -2), 1, Vector3P(0, 0, -100)},
  };
  for (const auto &c : cases) testsupport::ExpectNear(Parachute::Drag(c.a, c.o), c.expected, 1e-2f);
}

TEST_F(ParachuteTest, TheCanopyDragTurnsTheBodyAboutItsCanopy) {
  TestChute *chute = New();
  chute->SetOpenPhase(2);
  chute->SetSpeed(Vector3P(2, 0, 0));
  Step(*chute);
  // The drag of 100 acts 5 above the centre against a movement along x, which gives a torque of 5
  // x 100 = 500 about z. This is what swings the body below its canopy. The force is gravity
  // alone, 100 kg x 9.8066.
  testsupport::ExpectNear(chute->GetLastSums().torque, Vector3P(0, 0, 500), 1e-3f);
  testsupport::ExpectNear(chute->GetLastSums().friction, Vector3P(100, 0, 0), 1e-3f);
  testsupport::ExpectNear(chute->GetLastSums().force, Vector3P(0, -980.66f, 0), 1e-2f);
}

TEST_F(ParachuteTest, TheCanopyOpensInTheAirAndStopsOpen) {
  TestChute *chute = New();
  int toOne = 0, toTwo = 0;
  for (int step = 1; step <= 120; ++step) {
    Step(*chute);
    // Each counter keeps the first step that reaches its phase; zero means not reached yet, which
    // is why the steps are counted from 1.
    if (!toOne && chute->GetOpenPhase() >= 1) toOne = step;
    if (!toTwo && chute->GetOpenPhase() >= 2) toTwo = step;
    ASSERT_LE(chute->GetOpenPhase(), 2.0f);
  }
  // 1 / 0.7 s, then 1 / 0.3 s more, at the step boundaries.
  EXPECT_EQ(toOne, 22);
  EXPECT_NEAR(toOne * ChuteStep, 1.43f, ChuteStep);
  EXPECT_EQ(toTwo, 71);
  EXPECT_NEAR(toTwo * ChuteStep, 4.76f, ChuteStep);
  EXPECT_FLOAT_EQ(chute->GetOpenPhase(), 2.0f);
}

TEST_F(ParachuteTest, TouchingLandCollapsesTheCanopy) {
  // With a drop animation at 0.5 per second.
  TestChute *slow = New(Type("Chute", Model(Vector3P(0, -1, 0), true)));
  ASSERT_NE(slow->Type()->GetDropAnimation(), nullptr);
  slow->SetOpenPhase(2);
  contacts.ground = {Ground(0.01f)};
  // Fifteen steps are one second, so 0.5 per second takes the phase from 2 to 2.5, halfway through
  // the collapse.
  Step(*slow, 15);
  EXPECT_NEAR(slow->GetOpenPhase(), 2.5f, 1e-4f);
  // Without one at once.
  TestChute *quick = New();
  quick->SetOpenPhase(1.5f);
  Step(*quick);
  EXPECT_FLOAT_EQ(quick->GetOpenPhase(), 3.0f);
  // Water collapses it too.
  contacts.ground = {Ground(0.3f, true)};
  TestChute *wet = New();
  wet->SetOpenPhase(2);
  Step(*wet);
  EXPECT_FLOAT_EQ(wet->GetOpenPhase(), 3.0f);
}

TEST_F(ParachuteTest, TheCanopyAnimationFollowsThePhase) {
  Ref<ParachuteType> type = Type("Chute", Model(Vector3P(0, -1, 0), true));
  TestChute *chute = New(type);
  // The whole part of the phase picks the animation and the rest is its time. Up to 1 the opening
  // waits at time 0, from 1 to 2 it plays (1.25 gives 0.25), and from 2 to 3 the drop plays (2.5
  // gives 0.5). Exactly 2 still belongs to the opening, at its end.
  const struct {
    float phase;
    bool drop;
    float time;
  } cases[] = {{0.5f, false, 0}, {1.25f, false, 0.25f}, {2, false, 1}, {2.5f, true, 0.5f}, {3, true, 1}};
  for (const auto &c : cases) {
    chute->SetOpenPhase(c.phase);
    float time = -1;
    AnimationRT *animation = chute->CanopyAnimation(time);
    EXPECT_EQ(animation, c.drop ? type->GetDropAnimation() : type->GetOpenAnimation()) << c.phase;
    EXPECT_FLOAT_EQ(time, c.time) << c.phase;
  }
}

// ---- contacts ----

TEST_F(ParachuteTest, GroundContactsPushAlongTheNormalAndLiftOutOfDeepGround) {
  TestChute *chute = New();
  contacts.ground = {Ground(0.05f)};
  ParachuteStepSums sums = Contacts(*chute);
  // A depth of 0.05 pushes the 100 kg chute with 200, straight up on level ground.
  testsupport::ExpectNear(sums.force, Vector3P(0, 200, 0), 1e-3f);
  EXPECT_TRUE(chute->GetLandContact());

  // Sloped: along the surface's normal.
  GroundContactInfo slope = Ground(0.05f);
  // A slope of 1 along x makes the normal (-1, 1, 0) / sqrt(2). The push keeps its size of 200 and
  // only turns.
  slope.dX = 1;
  contacts.ground = {slope};
  testsupport::ExpectNear(Contacts(*New()).force, Vector3P(-1, 1, 0) * (200 / std::sqrt(2.0f)), 1e-3f);

  // Deep: lifted by the depth beyond 0.2, and slowed to 1 m/s.
  TestChute *deep = New();
  deep->SetSpeed(Vector3P(0, -3, 0));
  contacts.ground = {Ground(0.3f)};
  Matrix4P predicted;
  Contacts(*deep, &predicted);
  // The depth 0.3 is 0.1 more than the 0.2 allowed, so the frame rises from 100 to 100.1. The fall
  // of 3 m/s is cut to 1 in the same step, or the chute would sink in again at once.
  EXPECT_NEAR(predicted.Position().Y(), 100.1f, 1e-4f);
  testsupport::ExpectNear(deep->GetSpeed(), Vector3P(0, -1, 0));
}

TEST_F(ParachuteTest, AHardLandingDamagesOnceASecond) {
  TestChute *chute = New();
  contacts.ground = {Ground(0.05f)};
  // The crash speed is 9.5: the descent of 8 plus 1.5 from the sideways 5. It is not the length of
  // the vector, which is about 9.43. Above the limit of 8.5 each m/s counts 6, so the strength is
  // 6 and the volume a tenth of it, 0.6.
  chute->SetSpeed(Vector3P(3, -8, 4));
  lines.lines.clear();
  Contacts(*chute);
  ASSERT_EQ(chute->hits.size(), 1u);
  EXPECT_FLOAT_EQ(chute->hits[0].strength, 6);
  testsupport::ExpectNear(chute->hits[0].position, Vector3P(0, 0, 0), 0);
  EXPECT_FLOAT_EQ(chute->hits[0].radius, 2);
  EXPECT_EQ(chute->GetCrashKind(), Transport::CrashLand);
  EXPECT_NEAR(chute->GetCrashVolume(), 0.6f, 1e-5f);
  EXPECT_EQ(Lines("para crash 0.600, speed 9.5"), 1) << testing::PrintToString(lines.lines);
  // The clock stands at 10000 ms, and the crash sets the time of the next possible one a second
  // later. At 10999 the same contact is therefore ignored.
  EXPECT_EQ(chute->GetCrashTime(), 11000);
  // Within the second: nothing more.
  Glob().time = 10999;
  Contacts(*chute);
  EXPECT_EQ(chute->hits.size(), 1u);

  const struct {
    float speed;
    size_t hits;
    float strength;
    const char *line;
  } cases[] = {{8.5f, 0, 0, nullptr}, {10, 1, 9, "para crash 0.900, speed 10.0"}};
  for (const auto &c : cases) {
    TestChute *falling = New();
    falling->SetSpeed(Vector3P(0, -c.speed, 0));
    lines.lines.clear();
    Contacts(*falling);
    ASSERT_EQ(falling->hits.size(), c.hits) << c.speed;
    if (c.hits) { EXPECT_NEAR(falling->hits[0].strength, c.strength, 1e-4f); }
    if (c.line) { EXPECT_EQ(Lines(c.line), 1) << testing::PrintToString(lines.lines); }
  }
}

TEST_F(ParachuteTest, WaterPushesLittleAndIsNeitherGroundNorRest) {
  TestChute *chute = New();
  contacts.ground = {Ground(0.5f, true)};
  Matrix4P predicted;
  ParachuteStepSums sums = Contacts(*chute, &predicted);
  // Ten times the depth of the land case gives a hundredth of its force, 2 against 200.
  testsupport::ExpectNear(sums.force, Vector3P(0, 2, 0), 1e-4f);
  EXPECT_TRUE(chute->GetWaterContact());
  EXPECT_FALSE(chute->GetLandContact());
  // Not the deepest ground depth: nothing lifts the frame.
  EXPECT_FLOAT_EQ(predicted.Position().Y(), 100);

  // A crash in water and on land at once is a water crash.
  TestChute *splash = New();
  splash->SetSpeed(Vector3P(0, -10, 0));
  // Both surfaces are touched at once and the water is listed last. These contacts stay in place
  // for the next chute too, so it touches land as well and is still kept awake by the water.
  contacts.ground = {Ground(0.05f), Ground(0.5f, true)};
  Contacts(*splash);
  EXPECT_EQ(splash->GetCrashKind(), Transport::CrashWater);

  // Touching water the parachute does not rest: it stays awake.
  TestChute *afloat = New();
  // Marks the chute as having been still since time 0, far back on a clock at 10000, so that
  // waiting time can't be the reason it stays awake.
  afloat->SetStillSince(Time(0));
  Step(*afloat);
  EXPECT_FALSE(afloat->IsStopped());
}

TEST_F(ParachuteTest, OnlyHeavySolidObjectsPush) {
  Ref<ChuteObstacle> light = new ChuteObstacle(40), heavy = new ChuteObstacle(60), tiny = new ChuteObstacle(5);
  const struct {
    ChuteObstacle *object;
    // The limit for pushing the 100 kg chute lies between 40 and 60. Lighter objects still set the
    // contact flag and just add no force, so the two are checked apart. The heavy one at 0.05
    // pushes with the same 200 as ground of that depth.
    bool pushes;
  } cases[] = {{light.GetRef(), false}, {tiny.GetRef(), false}, {heavy.GetRef(), true}};
  for (const auto &c : cases) {
    TestChute *chute = New();
    CollisionInfo record;
    record.object = c.object;
    record.pos = chute->Position();
    record.dirOut = Vector3P(0, 0, -1);
    record.under = 0.05f;
    contacts.objects = {record};
    ParachuteStepSums sums = Contacts(*chute);
    EXPECT_TRUE(chute->GetObjectContact()) << c.object->GetMass();
    testsupport::ExpectNear(sums.force, c.pushes ? Vector3P(0, 0, -200) : Vector3P(0, 0, 0), 1e-3f);
  }
  // Far from the camera objects are not asked.
  TestChute *far = New();
  Matrix4P frame = far->Transform();
  ParachuteStepSums sums;
  // The heavy object's record is still in `contacts`, so the clear flag shows that the search for
  // objects was left out at importance 2, not that nothing was there.
  far->ContactStep(frame, frame.Position(), sums, SimulationImportance(2));
  EXPECT_FALSE(far->GetObjectContact());
}

// ---- rest ----

TEST_F(ParachuteTest, OnLandAnUprightSlowParachuteFreezes) {
  const struct {
    float speed2, upY;
    bool driver, frozen;
  } cases[] = {{0.4f, 0.96f, true, true},
               {0.5f, 0.96f, true, false},
               {0.4f, 0.94f, true, false},
               {1.0f, 0.96f, false, true},
               {1.5f, 0.96f, false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.speed2);
    TestChute *chute = New();
    if (c.driver) Driver(*chute);
    Matrix3P tilt;
    // Turning about z by the arc cosine leaves an up axis whose y is exactly upY. The speed is
    // given along z, so it isn't affected by the tilt.
    tilt.SetRotationZ(std::acos(c.upY));
    chute->SetOrientation(tilt);
    chute->SetSpeed(Vector3P(0, 0, std::sqrt(c.speed2)));
    chute->SetStillSince(Time(0));
    contacts.ground = {Ground(0.01f)};
    Step(*chute);
    EXPECT_EQ(chute->IsStopped(), c.frozen);
    // A chute that fails the check starts its waiting time anew from the current time, 10000,
    // instead of keeping the old mark of 0. Otherwise it could freeze in the first slow moment
    // afterwards.
    if (!c.frozen) { EXPECT_EQ(chute->GetStillSince().Ms(), 10000); }
    testsupport::ExpectNear(chute->GetLastSums().torque, Vector3P(0, 0, 0), 0);
  }
}

// ---- landing ----

TEST_F(ParachuteTest, ALivingUnitLeavesTheLandedParachuteAsAUnit) {
  TestChute *chute = New();
  Person *person = Driver(*chute);
  // Phase 3 is the finished collapse, which is what sets off the landing. Setting it directly
  // skips the fall and the ground contact.
  chute->SetOpenPhase(3);
  Step(*chute);
  const auto &records = person->GetBrain()->GetOutRecords();
  ASSERT_GE(records.Size(), 1);
  // The living driver gets out through his brain as an ordinary leave: no ejection, no new
  // parachute, no offset. The chute stays for this step because it isn't empty yet.
  EXPECT_EQ(records[0].kind, AIBrain::GetOutRecord::Leave);
  EXPECT_FALSE(records[0].eject);
  EXPECT_FALSE(records[0].parachute);
  testsupport::ExpectNear(records[0].offset, Vector3P(0, 0, 0), 0);
  EXPECT_FALSE(chute->IsDeleted());
}

TEST_F(ParachuteTest, ADeadDriverIsPutDownAtTheGetOutPointAndTheCameraFollowsThePlayer) {
  Ref<ParachuteType> type = Type("Chute", Model(Vector3P(0, -1, 0), false));
  TestChute *chute = New(type);
  Person *person = Driver(*chute, true, LifeDead);
  // The camera moves to the person only if it was on this chute and the person is the player, so
  // both are set up here. The next test leaves the camera elsewhere to show the other outcome.
  world.linked = chute;
  world.SetPlayerOn(person);
  chute->SetOpenPhase(3);
  Step(*chute);
  EXPECT_EQ(chute->GetDriver(), nullptr);
  // The get-in point (2, 0, 0) facing away from its direction point.
  testsupport::ExpectNear(person->Position(), chute->Transform().FastTransform(Vector3P(2, 0, 0)), 1e-3f);
  testsupport::ExpectNear(person->Transform().DirectionUp(), Vector3P(0, 1, 0), 1e-4f);
  // The direction point lies at (2, 0, 1), one ahead of the get-in point along z. Someone getting
  // in faces that way; the body put down faces the opposite way, -z.
  testsupport::ExpectNear(person->Transform().Direction(), Vector3P(0, 0, -1), 1e-4f);
  EXPECT_EQ(world.GetCameraOn(), person);
  // Empty now: the next step removes it.
  Step(*chute);
  EXPECT_TRUE(chute->IsDeleted());
}

TEST_F(ParachuteTest, TheCameraStaysWhenItIsNotOnTheParachute) {
  Ref<ParachuteType> type = Type("Chute", Model(Vector3P(0, -1, 0), false));
  TestChute *chute = New(type);
  Person *person = Driver(*chute, false);
  world.SetPlayerOn(person);
  chute->SetOpenPhase(3);
  Step(*chute);
  EXPECT_EQ(chute->GetDriver(), nullptr);
  EXPECT_NE(world.GetCameraOn(), person);
}

TEST_F(ParachuteTest, ARemoteParachuteLeavesTheLandingToItsOwner) {
  TestChute *chute = New();
  Person *person = Driver(*chute, false);
  // On a copy that isn't local, a finished collapse neither takes the driver out nor deletes the
  // chute, not even once it is empty. Both would otherwise happen twice, here and at the owner.
  chute->local = false;
  chute->SetOpenPhase(3);
  Step(*chute);
  EXPECT_EQ(chute->GetDriver(), person);
  EXPECT_FALSE(chute->IsDeleted());
  chute->SetDriver(nullptr);
  Step(*chute);
  EXPECT_FALSE(chute->IsDeleted());
}

// ---- turbulence ----

TEST_F(ParachuteTest, TheTurbulenceIsDrawnEveryTwoSeconds) {
  TestChute *chute = New();
  // Exactly two seconds after the start at 10000: not yet more than the interval, so the
  // turbulence is still zero. The first draw comes one millisecond later, at 12001.
  Glob().time = 12000;
  Step(*chute);
  testsupport::ExpectNear(chute->GetTurbulence(), Vector3P(0, 0, 0), 0);
  for (int i = 0; i < 20; ++i) {
    // Steps of 2001 ms are just over the interval, so every pass draws anew. Twenty draws test the
    // ranges: x and z in -3 up to 3, y in -1 up to 1, the upper ends excluded.
    Glob().time = 12001 + 2001 * i;
    Step(*chute);
    EXPECT_EQ(chute->GetTurbulenceTime(), Glob().time);
    const Vector3P t = chute->GetTurbulence();
    EXPECT_TRUE(t.X() >= -3 && t.X() < 3 && t.Y() >= -1 && t.Y() < 1 && t.Z() >= -3 && t.Z() < 3);
  }
  const Vector3P kept = chute->GetTurbulence();
  Glob().time += 1999;
  Step(*chute);
  testsupport::ExpectNear(chute->GetTurbulence(), kept, 0);
}

// ---- entity answers ----

TEST_F(ParachuteTest, TheEntityAnswersAsAnOpenParachute) {
  Ref<ParachuteType> type = Type("Chute", Model(Vector3P(0, -1, 0), false));
  TestChute *chute = New(type);
  // The call does more than return the distance: it also opens the canopy fully, sets the fall to
  // 7 m/s and clears the contacts, as the next lines check.
  EXPECT_FLOAT_EQ(chute->StartInFlightAhead(), 150);
  EXPECT_FLOAT_EQ(chute->GetOpenPhase(), 2);
  testsupport::ExpectNear(chute->GetSpeed(), Vector3P(0, -7, 0), 0);
  EXPECT_FALSE(chute->GetLandContact() || chute->GetObjectContact());
  EXPECT_FLOAT_EQ(chute->GetImpulseCoefficient(), 0.1f);
  EXPECT_FLOAT_EQ(chute->GetRangeValue(), 100);
  EXPECT_FLOAT_EQ(chute->GetValueQuery(), 45);
  EXPECT_STREQ(chute->GetKindName(), "Aircraft");
  EXPECT_EQ(chute->GetCameraLevel(), type->GetShape()->FindLevelByResolution(1100));
  EXPECT_FLOAT_EQ(chute->GetSearchHeight(), 30);
  EXPECT_FLOAT_EQ(chute->GetSearchHeightMin(), 30);
  EXPECT_FLOAT_EQ(chute->GetSearchHeightMax(), 100);
  EXPECT_FLOAT_EQ(chute->AimQuality(), 1);
  EXPECT_FALSE(chute->LaunchWeapon(TurretContext(), 0, nullptr, nullptr, true));
  EXPECT_TRUE(chute->IsModeAccepted(2));
  EXPECT_FALSE(chute->IsModeAccepted(1));
  EXPECT_TRUE(chute->CanMove() && chute->IsAbleToMove() && chute->IsAirborne());
  // Land contact alone turns all three answers round, so a landed chute no longer counts as moving
  // or airborne.
  chute->SetContacts(true, false, false);
  EXPECT_FALSE(chute->CanMove() || chute->IsAbleToMove() || chute->IsAirborne());

  AutoArray<UIAction> actions;
  Person *person = Driver(*chute);
  chute->GetActions(actions, person->GetBrain(), true, false);
  EXPECT_EQ(actions.Size(), 0);

  // The field of view 1.5 is inside the class's maxFov of 1.6 and is still cut to 1.2. The limits
  // here are thus the chute's own, tighter than those in the config, and each value is clamped in
  // place.
  float heading = -2, dive = 0.5f, fov = 1.5f;
  chute->LimitView(0, heading, dive, fov);
  EXPECT_FLOAT_EQ(fov, 1.2f);
  EXPECT_FLOAT_EQ(heading, -1.8f);
  EXPECT_FLOAT_EQ(dive, 0.3f);
}

TEST_F(ParachuteTest, TheWindSoundFollowsTheSpeed) {
  TestChute *chute = New();
  chute->SetSpeed(Vector3P(0, -5, 0));
  float frequency = 0;
  // The volume is the speed as a share of the top speed: 36 km/h are 10 m/s, so 5 m/s give 0.5.
  EXPECT_NEAR(chute->GetEnvironmentSoundPars(frequency), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(frequency, 1);
  EXPECT_FLOAT_EQ(chute->GetEngineSound(frequency), 0);
  // A type without a top speed makes none (and divides by nothing).
  TestChute *still = New(Type("Still"));
  still->SetSpeed(Vector3P(0, -5, 0));
  // With a top speed of zero the share would be infinite at 5 m/s and not a number at rest. Both
  // must come out as exactly zero, so the two cases are tried.
  EXPECT_EQ(still->GetEnvironmentSoundPars(frequency), 0.0f);
  still->SetSpeed(Vector3P(0, 0, 0));
  EXPECT_EQ(still->GetEnvironmentSoundPars(frequency), 0.0f);
}

TEST_F(ParachuteTest, TheElevationFactorFavoursShallowDescents) {
  TestChute *chute = New();
  const float deg = 0.017453292f;
  const struct {
    Vector3P direction;
    float factor, tolerance;
  } cases[] = {
      {Vector3P(0, -std::sin(10 * deg), std::cos(10 * deg)), 1.7053079f, 2e-3f},
      {Vector3P(0, -std::sin(15 * deg), std::cos(15 * deg)), 0, 0},
      {Vector3P(0, 0.1f, 1), 0, 0},
      {Vector3P(1, 0, 0), 1, 2e-3f},
      {Vector3P(0, 0, 0), 0, 0},
      {Vector3P(0, -1, 0), 0, 0},
  };
  for (const auto &c : cases) {
    const float factor = chute->ElevationAimFactor(TurretContext(), 0, c.direction);
    EXPECT_TRUE(std::isfinite(factor));
    EXPECT_NEAR(factor, c.factor, c.tolerance) << c.direction.Y();
  }
}

// ---- the crew's steps ----

TEST_F(ParachuteTest, AStoppingPilotOnLandWaitsForTheCrew) {
  TestChute *chute = New();
  Driver(*chute);
  AIBrain *pilot = chute->DriverBrain();
  pilot->SetState(7);
  // The crew's waiting time is set afresh (now, for an empty get-in list).
  const Time later(Glob().time + 12345);
  chute->SetGetInTime(later);
  chute->AIPilot(pilot);
  EXPECT_EQ(chute->GetGetInTime(), later);
  chute->SetContacts(true, false, false);
  chute->AIPilot(pilot);
  EXPECT_EQ(chute->GetGetInTime(), Time(Glob().time));
  // Two calls were made so far and only the one on land updated the move state; the one in the air
  // did nothing.
  EXPECT_EQ(pilot->GetMoveStateUpdates(), 1);
  chute->SetGetInTime(later);
  // In another state the pilot leaves the waiting time alone, even though the chute is still on
  // land.
  pilot->SetState(9);
  chute->AIPilot(pilot);
  EXPECT_EQ(chute->GetGetInTime(), later);
}

TEST_F(ParachuteTest, WithoutACurrentTargetTheFireStateIsCleared) {
  TestChute *chute = New();
  Person *gunner = Driver(*chute);
  WeaponsState weapons;
  // The fire state is filled beforehand, so that the cleared values below come from AIFire and not
  // from a fresh WeaponsState.
  weapons._fire._weapon = 2;
  weapons._fire._gunner = gunner;
  TurretContext context;
  context._gunner = gunner;
  context._weapons = &weapons;
  chute->AIFire(context);
  EXPECT_EQ(weapons._fire._weapon, -1);
  EXPECT_EQ(weapons._fire._gunner.GetLink(), nullptr);
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), nullptr);
}

TEST_F(ParachuteTest, TheLookKeysTurnTheDriversViewAndEjectingNeedsNoParachute) {
  TestChute *chute = New();
  chute->KeyboardPilot(0.25f);
  // A reference to the chute's own record of the call. The axes are asked for again below and must
  // match what was passed on, together with the time step and the type's pilot view.
  const Transport::KeyboardAimCall &call = chute->GetKeyboardAimCall();
  EXPECT_EQ(call.calls, 1);
  float heading = 1, dive = 1;
  chute->GetAimAxes(heading, dive);
  EXPECT_FLOAT_EQ(call.heading, heading);
  EXPECT_FLOAT_EQ(call.dive, dive);
  EXPECT_FLOAT_EQ(call.deltaT, 0.25f);
  EXPECT_EQ(call.view, &chute->Type()->GetViewPilot());

  Person *person = Driver(*chute);
  chute->EjectCrew(person->GetBrain(), Vector3P(1, 2, 3));
  const auto &records = person->GetBrain()->GetOutRecords();
  ASSERT_GE(records.Size(), 1);
  // Ejecting is told apart from the landing's leave by this flag and by the offset, which is
  // passed on unchanged. No parachute is asked for, as the person already hangs on one.
  EXPECT_TRUE(records[0].eject);
  EXPECT_FALSE(records[0].parachute);
  testsupport::ExpectNear(records[0].offset, Vector3P(1, 2, 3), 0);
}

// ---- save ----

TEST_F(ParachuteTest, TheTailValuesAreSavedWhenSet) {
  TestChute *chute = New();
  std::string text = testsupport::ArchiveSaveText(*chute);
  // Values at their default of zero are left out of the archive. "backRotor" is also the beginning
  // of "backRotorWanted", so this one search covers both.
  EXPECT_EQ(text.find("backRotor"), std::string::npos);
  chute->SetBackRotor(0.25f);
  chute->SetBackRotorWanted(-0.5f);
  text = testsupport::ArchiveSaveText(*chute);
  EXPECT_NE(text.find("backRotor=0.25"), std::string::npos) << text;
  EXPECT_NE(text.find("backRotorWanted=-0.5"), std::string::npos) << text;
  TestChute *loaded = New();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_FLOAT_EQ(loaded->GetBackRotor(), 0.25f);
  EXPECT_FLOAT_EQ(loaded->GetBackRotorWanted(), -0.5f);
  // An archive of identities carries neither.
  EXPECT_EQ(testsupport::ArchiveSaveText(*chute, 0x10005).find("backRotor"), std::string::npos);
  // Each step zeroes both.
  Step(*chute);
  EXPECT_EQ(chute->GetBackRotor(), 0.0f);
  EXPECT_EQ(chute->GetBackRotorWanted(), 0.0f);
}

TEST_F(ParachuteTest, AFailingTransferNamesItsStatement) {
  TestChute *chute = New();
  chute->SetBackRotor(0.25f);
  std::string text = testsupport::ArchiveSaveText(*chute);
  const size_t at = text.find("backRotor=0.25;");
  ASSERT_NE(at, std::string::npos) << text;
  // The number is replaced by a class of the same name. The entry is found but can't be read as a
  // number, so the transfer fails instead of falling back to the default.
  text.replace(at, std::string("backRotor=0.25;").size(), "class backRotor {};");
  lines.lines.clear();
  EXPECT_NE(testsupport::ArchiveLoadFirstPass(text, *New()), LSOK);
  // The log quotes the statement word for word. Renaming the member or changing the arguments of
  // that Serialize call alters this text.
  EXPECT_EQ(Lines("Error in statement: ar.Serialize(\"backRotor\", _backRotor, 1, 0)"), 1)
      << testing::PrintToString(lines.lines);
}

// ---- network ----

TEST_F(ParachuteTest, TheMessageTypesAndTheUpdateFormat) {
  TestChute *chute = New();
  EXPECT_EQ(chute->GetNMType(NMCUpdateGeneric), 107);
  EXPECT_EQ(chute->GetNMType(NMCUpdatePosition), 67);
  EXPECT_EQ(chute->GetNMType(NMCUpdateDamage), 121);
  EXPECT_EQ(chute->GetNMType(NMCCreate), 65);
  const NetworkMessageFormat &format = *GetNetworkMessageFormat(107);
  // The parachute's format is format 94 with one item added at the end, so that format's size is
  // also the index of the new item.
  const int last = GetNetworkMessageFormat(94)->Size();
  ASSERT_EQ(format.Size(), last + 1);
  ASSERT_EQ(format.FindItem("backRotorWanted"), last);
  const NetworkFormatItem &item = format[last];
  EXPECT_EQ(item.type, NDTFloat);
  EXPECT_EQ(item.compression, NCTFloatM1ToP1);
  EXPECT_EQ(item.errorType, NetworkErrorType::AbsDif);
  // A difference in the value weighs tenfold in the error: 0.5 counts as 5, which the next test
  // uses.
  EXPECT_FLOAT_EQ(item.errorCoef, 10);
  auto message = CreateNetworkMessage(107);
  ASSERT_NE(dynamic_cast<NetworkMessageUpdateParachute *>(message.get()), nullptr);
  EXPECT_EQ(message->GetSize(), sizeof(NetworkMessageUpdateParachute));
}

TEST_F(ParachuteTest, TheWantedTailValueTravelsAndWeighsInTheError) {
  TestChute *owner = New();
  owner->SetBackRotorWanted(0.5f);
  std::unique_ptr<NetworkMessage> sent = CreateNetworkMessage(107);
  {
    // The last argument gives the direction: true fills the message from the entity, false reads
    // the message into it.
    NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(107), NMCUpdateGeneric, true);
    EXPECT_EQ(owner->TransferMsg(context), TMOK);
  }
  auto &update = dynamic_cast<NetworkMessageUpdateParachute &>(*sent);
  EXPECT_FLOAT_EQ(update.backRotorWanted, 0.5f);

  TestChute *remote = New();
  remote->local = false;
  {
    NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(107), NMCUpdateGeneric, false);
    EXPECT_EQ(remote->TransferMsg(context), TMOK);
  }
  EXPECT_FLOAT_EQ(remote->GetBackRotorWanted(), 0.5f);

  // Against the entity and against the message sent before.
  TestChute *same = New();
  const float base = [&] {
    NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(107), NMCUpdateGeneric, false);
    // The qualified call runs only the base's part of the error. The difference to the full call
    // is then what the parachute adds, whatever the base's value may be.
    return same->Transport::CalculateError(context);
  }();
  {
    NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(107), NMCUpdateGeneric, false);
    // This chute still has 0 where the message carries 0.5, so its own share is 10 x 0.5 = 5.
    EXPECT_NEAR(same->CalculateError(context), base + 5, 1e-4f);
  }
  // An older message that differs in the tail value only: 10 x 0.5.
  std::unique_ptr<NetworkMessage> older = CreateNetworkMessage(107);
  auto &olderUpdate = dynamic_cast<NetworkMessageUpdateParachute &>(*older);
  // Copying the whole message first makes all the other values equal, so the error between the two
  // comes from the tail value alone.
  olderUpdate = update;
  olderUpdate.backRotorWanted = 0;
  EXPECT_NEAR(update.CalculateError(*older), 5, 1e-4f);
}

TEST_F(ParachuteTest, AMessageOfAnotherClassOrANonFiniteValueIsRefused) {
  // A tank-or-car update, filled as an owner fills it, read through the
  // parachute's format: nothing of the parachute's own is moved.
  std::unique_ptr<NetworkMessage> other = CreateNetworkMessage(97);
  lines.lines.clear();
  {
    NetworkMessageContext context(other.get(), GetNetworkMessageFormat(97), NMCUpdateGeneric, true);
    // The message is filled through its own format, which gives the base's items proper values.
    // The result is still a bad message, because the object isn't of the parachute's message
    // class.
    EXPECT_EQ(New()->TransferMsg(context), TMBadMessage);
  }
  TestChute *remote = New();
  remote->local = false;
  remote->SetBackRotorWanted(0.25f);
  {
    NetworkMessageContext context(other.get(), GetNetworkMessageFormat(107), NMCUpdateGeneric, false);
    EXPECT_EQ(remote->TransferMsg(context), TMBadMessage);
    // CalculateError has no status to return, so for a message of another class it must at least
    // give a finite number.
    EXPECT_TRUE(std::isfinite(remote->CalculateError(context)));
  }
  // One line for each failed cast: the filling, the reading and the error calculation. The text is
  // the cast expression itself, so rewording it in the code changes what is logged.
  EXPECT_EQ(Lines("dynamic_cast<NetworkMessageUpdateParachute *>(ctx.GetNetworkMessage())"), 3)
      << testing::PrintToString(lines.lines);
  EXPECT_FLOAT_EQ(remote->GetBackRotorWanted(), 0.25f);

  // A received value that is not a number.
  std::unique_ptr<NetworkMessage> sent = CreateNetworkMessage(107);
  {
    NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(107), NMCUpdateGeneric, true);
    ASSERT_EQ(New()->TransferMsg(context), TMOK);
  }
  // The value is spoiled after a valid transfer, so it is the only thing wrong with the message.
  // It must be refused before it is stored: the earlier 0.25 has to survive.
  dynamic_cast<NetworkMessageUpdateParachute &>(*sent).backRotorWanted = std::nanf("");
  NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(107), NMCUpdateGeneric, false);
  EXPECT_NE(remote->TransferMsg(context), TMOK);
  EXPECT_FLOAT_EQ(remote->GetBackRotorWanted(), 0.25f);
}

} // namespace
