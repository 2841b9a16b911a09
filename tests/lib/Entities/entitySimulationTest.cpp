// The entity's simulation step: the step drivers with their readiness rule,
// the random start of the step timers, the choice by screen area, and the
// base steps of textures, sources, ambient life, activities and named
// animation phases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace entitysimtest {

using entitytest::OpenEntity;
using entitytest::TestType;

// An entity that records its steps and answers readiness as told.
class SteppingEntity : public OpenEntity {
public:
  SteppingEntity(LODShapeWithShadow *shape, EntityType *type) : OpenEntity(shape, type) {}
  // Notes the length of the step and the ready frame as it stands during the step, which shows
  // whether the driver set it back before calling.
  void Simulate(float deltaT, SimulationImportance precision) override {
    steps.push_back(deltaT);
    readyFrames.push_back(_readyFrame);
    // Marks the entity for deletion from inside its own step, once that many steps have run. 0
    // turns this off.
    if (deleteAfter > 0 && int(steps.size()) >= deleteAfter) SetDelete();
  }
  void SimulateAI(float deltaT, SimulationImportance) override { aiSteps.push_back(deltaT); }
  // Counts the questions apart from the answer, so a test can tell a remembered answer from a new
  // one.
  bool PrepareSimulation() override {
    ++readyAsks;
    return ready;
  }
  // Sets the gathered times directly, so that a case can start below zero as after a random start,
  // or from nothing.
  void SetSkipped(float skipped, float aiSkipped) {
    _simulationSkipped = skipped;
    _simulationAISkipped = aiSkipped;
  }
  std::vector<float> steps, aiSteps;
  std::vector<int32_t> readyFrames;
  int readyAsks = 0, deleteAfter = 0;
  bool ready = true;
};

using Driver = std::function<void(Entity &, float)>;
const Driver StepDriver = [](Entity &e, float t) { e.SimulateStep(t, 0); };
const Driver StepsDriver = [](Entity &e, float t) { e.SimulateSteps(t, 0); };
const Driver RestDriver = [](Entity &e, float t) { e.SimulateRest(t, 0); };
const Driver RestStepsDriver = [](Entity &e, float t) { e.SimulateRestSteps(t, 0); };
// This driver also takes the length of the step itself, 0.05 s, apart from the entity's own step
// length of 0.1 s in the table.
const Driver FixedDriver = [](Entity &e, float t) { e.SimulateStepFixed(t, 0, 0.05f); };
const Driver AIStepDriver = [](Entity &e, float t) { e.SimulateAIStep(t, 0); };
const Driver AIRestDriver = [](Entity &e, float t) { e.SimulateAIRest(t, 0); };

class EntityDriverTest : public ::testing::Test {
protected:
  Ref<SteppingEntity> Make(float precision, float aiPrecision = 0.2f) {
    Ref<SteppingEntity> entity = new SteppingEntity(nullptr, type);
    entity->SetSimulationSteps(precision, aiPrecision);
    return entity;
  }
  entitytest::WorldScope scope;
  Ref<TestType> type = new TestType();
};

// Each row starts from a gathered time, adds time through one driver, and lists the steps taken
// and the time left over.
TEST_F(EntityDriverTest, EachDriverTurnsTimeIntoItsSteps) {
  struct Case {
    const char *name;
    float precision;
    // The gathered time before the call. It may be negative, which puts off the first step.
    float skipped;
    Driver driver;
    float time;
    std::vector<float> steps;
    float remainder;
    bool ai = false;
  };
  // Half of the step length 1/15. From -1/30, adding 0.11 s gives about 0.077, which is over
  // 0.067, so one step runs and 0.01 is left; adding 0.09 s gives about 0.057, and nothing runs.
  const float third = 1.0f / 30.0f;
  const std::vector<Case> cases = {
      {"step after 0.11 s from -1/30", 1.0f / 15, -third, StepDriver, 0.11f, {1.0f / 15}, -third + 0.11f - 1.0f / 15},
      {"no step after 0.09 s from -1/30", 1.0f / 15, -third, StepDriver, 0.09f, {}, -third + 0.09f},
      {"one step per call", 0.1f, 0, StepDriver, 0.25f, {0.1f}, 0.15f},
      {"fixed step of 0.05", 0.1f, 0, FixedDriver, 0.12f, {0.05f}, 0.07f},
      {"whole steps", 0.1f, 0, StepsDriver, 0.25f, {0.1f, 0.1f}, 0.05f},
      {"rest in one step", 0.1f, 0, RestDriver, 0.25f, {0.25f}, 0},
      {"rest below 0.0001 s waits", 0.1f, 0, RestDriver, 0.00005f, {}, 0.00005f},
      {"rest in steps", 0.1f, 0, RestStepsDriver, 0.25f, {0.1f, 0.1f, 0.05f}, 0},
      {"zero step length: whole steps in one", 0, 0, StepsDriver, 0.25f, {0.25f}, 0},
      {"zero step length: rest steps in one", 0, 0, RestStepsDriver, 0.25f, {0.25f}, 0},
      {"negative step length: whole steps in one", -1, 0, StepsDriver, 0.25f, {0.25f}, 0},
      // A step length that is not positive takes the rest rule, waits included.
      {"zero step length: time below zero waits", 0, -0.5f, StepsDriver, 0.25f, {}, -0.25f},
      {"zero step length: time below 0.0001 s waits", 0, 0, StepsDriver, 0.00005f, {}, 0.00005f},
      {"negative step length: time between it and zero waits", -1, -0.5f, StepsDriver, 0.25f, {}, -0.25f},
      {"AI step", 0.2f, 0, AIStepDriver, 0.25f, {0.2f}, 0.05f, true},
      {"no AI step yet", 0.2f, 0, AIStepDriver, 0.15f, {}, 0.15f, true},
      {"AI rest", 0.2f, 0, AIRestDriver, 0.15f, {0.15f}, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // For an AI row the precision goes to the AI step length, while the ordinary one is fixed at
    // 0.1 s. An AI driver that read the wrong length would then give other steps.
    Ref<SteppingEntity> entity = c.ai ? Make(0.1f, c.precision) : Make(c.precision);
    entity->SetSkipped(c.ai ? 0 : c.skipped, c.ai ? c.skipped : 0);
    c.driver(*entity, c.time);
    const std::vector<float> &steps = c.ai ? entity->aiSteps : entity->steps;
    ASSERT_EQ(steps.size(), c.steps.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.steps[i], 1e-6f);
    EXPECT_NEAR(c.ai ? entity->GetSimulationAISkipped() : entity->GetSimulationSkipped(), c.remainder, 1e-6f);
    // The two kinds of step have separate timers, so a driver of one kind must not run a step of
    // the other.
    EXPECT_TRUE(c.ai ? entity->steps.empty() : entity->aiSteps.empty());
  }
}

// One second is longer than each step length used here, so it is the answer to the readiness
// question that holds the steps back.
TEST_F(EntityDriverTest, NoDriverStepsWhileTheEntityIsNotReady) {
  for (const Driver &driver : {StepDriver, StepsDriver, RestDriver, RestStepsDriver, FixedDriver, AIStepDriver,
                               AIRestDriver}) {
    Ref<SteppingEntity> entity = Make(0.1f);
    entity->ready = false;
    driver(*entity, 1.0f);
    EXPECT_TRUE(entity->steps.empty());
    EXPECT_TRUE(entity->aiSteps.empty());
    // One question per call, also for the drivers that loop: after a refusal they give up instead
    // of asking again for the same time.
    EXPECT_EQ(entity->readyAsks, 1);
  }
}

// Follows the count of questions through two frames. A refusal is remembered for the rest of its
// frame, and each ordinary step makes the answer stale.
TEST_F(EntityDriverTest, ReadinessIsAskedOncePerFrameAndAgainAfterEachStep) {
  scope.world.SetFrameNumber(5);
  Ref<SteppingEntity> entity = Make(0.1f);
  entity->ready = false;
  entity->SimulateStep(0.5f, 0);
  entity->SimulateSteps(0.5f, 0);
  entity->SimulateAIStep(0.5f, 0);
  // Three calls in frame 5, and just the first one asks. The ordinary and the AI drivers share the
  // remembered answer.
  EXPECT_EQ(entity->readyAsks, 1);
  EXPECT_EQ(entity->GetReadyFrame(), 5);

  scope.world.SetFrameNumber(6);
  entity->ready = true;
  // The refused calls still gathered their time. It is cleared here, so that the next 0.25 s makes
  // exactly two steps of 0.1 s.
  entity->SetSkipped(0, 0);
  entity->SimulateSteps(0.25f, 0);
  // Asked again before the second step, since the first set it back.
  EXPECT_EQ(entity->readyAsks, 3);
  ASSERT_EQ(entity->readyFrames.size(), 2u);
  // The frame is 6 but the step sees 5: the ready frame is set back before Simulate runs, so the
  // next step has to ask again.
  EXPECT_EQ(entity->readyFrames[0], 5);
  EXPECT_EQ(entity->readyFrames[1], 5);
  // The AI step of the same frame asks once more, the next one uses that.
  entity->SimulateAIStep(0.25f, 0);
  entity->SimulateAIStep(0.25f, 0);
  EXPECT_EQ(entity->readyAsks, 4);
  EXPECT_EQ(entity->aiSteps.size(), 2u);
}

// 0.35 s would give three whole steps of 0.1 s. The entity marks itself in the first, and neither
// the remaining steps nor the rest of the time may run after that.
TEST_F(EntityDriverTest, StepsStopOnceTheEntityIsMarkedForDeletion) {
  for (const Driver &driver : {StepsDriver, RestStepsDriver}) {
    Ref<SteppingEntity> entity = Make(0.1f);
    entity->deleteAfter = 1;
    driver(*entity, 0.35f);
    EXPECT_EQ(entity->steps.size(), 1u);
    EXPECT_TRUE(entity->IsDeleted());
  }
}

TEST_F(EntityDriverTest, TheRandomStartDrawsFromTheGlobalGenerator) {
  // The generator is global, so its state is kept and put back at the end, and other tests draw
  // the same numbers as without this one.
  const RandomGenerator saved = GRandGen;
  GRandGen = RandomGenerator(0, 4321);
  // A copy gives the same numbers as the original, so the expected draws are known before the
  // entity makes them.
  RandomGenerator copy = GRandGen;
  const float r1 = copy.NextFloat();
  const float r2 = copy.NextFloat();
  Ref<SteppingEntity> entity = Make(1.0f / 15.0f, 0.2f);
  entity->RandomizeSimulationTime();
  // The first draw sets the ordinary timer and the second the AI timer. Swapping the two calls in
  // the code would change every start that depends on the generator.
  EXPECT_EQ(entity->GetSimulationSkipped(), -r1 * (1.0f / 15.0f));
  EXPECT_EQ(entity->GetSimulationAISkipped(), -r2 * 0.2f);
  // Equal states mean that exactly two numbers were drawn.
  EXPECT_EQ(GRandGen.State(), copy.State());
  GRandGen = saved;
}

// ---- the choice by screen area ----

class EntityAdaptiveTest : public EntityDriverTest {
protected:
  void SetUp() override {
    model = new LODShapeWithShadow();
    model->SetName("adaptive");
    // The radius enters the choice, since travel is measured against it. With 2, the expected
    // factors in the table are easy to follow.
    model->_boundingSphere = 2;
    entity = new SteppingEntity(model, type);
    entity->SetSimulationSteps(0.1f, 0.2f);
  }
  void TearDown() override {
    // The sort object is unlinked and the switch, which is shared by all entities, is turned off,
    // so that nothing of one test carries into the next.
    entity->SetSortObject(nullptr);
    Entity::LogAdaptiveSteps = false;
  }
  modelcache::ModelCacheScope cache;
  Ref<LODShapeWithShadow> model;
  Ref<SteppingEntity> entity;
  Ref<SortObject> record = new SortObject();
};

TEST_F(EntityAdaptiveTest, TheAreaAndTheTravelChooseTheStep) {
  struct Case {
    const char *name;
    bool drawn;
    float area;
    float speed;
    std::vector<float> steps;
  };
  const std::vector<Case> cases = {
      {"not drawn: one step of the step length", false, 0, 0, {0.1f}},
      {"large: all the time", true, 200, 0, {0.12f}},
      {"small: one step of the step length", true, 10, 0, {0.1f}},
      {"area 16: the step length", true, 16, 0, {0.1f}},
      {"area 58: half way to 0.05", true, 58, 0, {0.075f}},
      {"slow travel leaves the area", true, 30, 2.5f, {0.1f - 0.05f * 14 / 84}},
      // travel 1 m at radius 2: area x 2.25
      {"travel grows the area", true, 20, 1 / 0.12f, {0.1f - 0.05f * 29 / 84}},
      {"fast travel makes it large", true, 30, 2 / 0.12f, {0.12f}},
  };
  // The travel during the call scales the area by (1 + travel / radius) squared. One metre at
  // radius 2 gives 2.25, so 20 counts as 45 and the step is 0.1 - 0.05 * 29 / 84; two metres give
  // 4, so 30 counts as 120 and is large.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    entity->steps.clear();
    // One entity serves all the rows, so the time left by the last row must go, or it would add a
    // step to this one.
    entity->SetSkipped(0, 0);
    entity->SetOwnSpeed(Vector3P(c.speed, 0, 0));
    record->coveredArea = c.area;
    // Without a sort object the entity counts as not drawn, and the area in the record does not
    // matter.
    entity->SetSortObject(c.drawn ? record.GetRef() : nullptr);
    entity->SimulateAdaptive(0.12f, 0);
    ASSERT_EQ(entity->steps.size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_NEAR(entity->steps[i], c.steps[i], 1e-6f);
  }
}

// The time given equals the step length. If the formula came out even slightly above 0.1 at this
// end of the range, no step would run.
TEST_F(EntityAdaptiveTest, AreaSixteenStepsWithExactlyThePrecision) {
  record->coveredArea = 16;
  entity->SetSortObject(record);
  entity->SimulateAdaptive(0.1f, 0);
  ASSERT_EQ(entity->steps.size(), 1u);
  EXPECT_EQ(entity->steps[0], 0.1f);
}

TEST_F(EntityAdaptiveTest, TheDiagnosticSwitchLogsTheChoice) {
  entitytest::EntityLines lines;
  record->coveredArea = 58;
  // The record holds the square of the distance, so 144 must be logged as 12.0.
  record->distance2 = 144;
  entity->SetSortObject(record);
  entity->SimulateAdaptive(0.12f, 0);
  // The first call makes the same kind of choice with the switch off and must log nothing.
  EXPECT_TRUE(lines.lines.empty());
  Entity::LogAdaptiveSteps = true;
  entity->SimulateAdaptive(0.12f, 0);
  std::string expected = "log: ";
  expected += entity->GetDebugName().Data();
  expected += ": area 58, step 0.0750, dist 12.0";
  EXPECT_EQ(lines.Count(expected), 1);
}

// ---- the base steps ----

// A source that moves for a number of steps.
class MovingSource : public AnimationSource {
public:
  explicit MovingSource(int moving) : _moving(moving) {}
  float GetPhase(const Object *) const override { return 0; }
  void SetPhase(Object *, float) override {}
  // The count goes up before the comparison, so a source made with 2 reports movement on its first
  // two steps and rest from the third on.
  bool Simulate(Object *obj, float deltaT) override {
    ++steps;
    return steps <= _moving;
  }
  int steps = 0;

private:
  int _moving;
};

// An ambient controller that answers as told and records the camera.
class AmbientKeeper : public Object, public AmbientController {
public:
  AmbientKeeper() : Object(nullptr, CreateObjectId{}) {}
  void OnEntityDeleted(Entity *) override { ++deleted; }
  // Keeps every camera position it is given; the length of the list also tells how often it was
  // asked.
  bool KeepAlive(Entity *, const Vector3P &camera) override {
    cameras.push_back(camera);
    return keep;
  }
  bool keep = true;
  int deleted = 0;
  std::vector<Vector3P> cameras;
};

class EntityBaseStepTest : public ::testing::Test {
protected:
  modelcache::ModelCacheScope cache;
  entitytest::WorldScope scope;
  Ref<TestType> type = new TestType();
};

// 3 s at 0.5 turns per second is 1.5 turns, leaving 0.5, and at 2 it is 6 whole turns, leaving 0.
// The third phase would reach about 3e9, where taking off 1 no longer changes a float, so the wrap
// must not go turn by turn.
TEST_F(EntityBaseStepTest, TextureAnimationsAdvanceAndWrapBelowOne) {
  type->AddAnimatedTexture();
  type->AddAnimatedTexture();
  type->AddAnimatedTexture();
  type->GetAnimatedTextures()[0]->speed = 0.5f;
  type->GetAnimatedTextures()[1]->speed = 2.0f;
  // Far too fast for one turn at a time.
  type->GetAnimatedTextures()[2]->speed = 1e9f;
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  // Naming the base class calls its step directly, past any override in a derived class.
  entity->Entity::Simulate(3.0f, 0);
  const AutoArray<float> &phases = entity->GetTextureAnimationPhases();
  EXPECT_FLOAT_EQ(phases[0], 0.5f);
  EXPECT_FLOAT_EQ(phases[1], 0.0f);
  EXPECT_GE(phases[2], 0.0f);
  EXPECT_LT(phases[2], 1.0f);
  // Continues from the phase left by the first step: 0.5 plus 0.25.
  entity->Entity::Simulate(0.5f, 0);
  EXPECT_FLOAT_EQ(phases[0], 0.75f);
}

// An entity whose animated bounds the test can spoil.
class BoundsEntity : public OpenEntity {
public:
  using OpenEntity::OpenEntity;
  // A radius that no computation here would give, so a later 0 proves that the bounds were worked
  // out again.
  void SpoilBounds() { _animatedBoundRadius = 99; }
};

TEST_F(EntityBaseStepTest, SourcesReportMovementWhileAnyMoves) {
  // The type is handed the sources; the plain pointers are kept to read their step counts.
  MovingSource *shortOne = new MovingSource(1);
  MovingSource *longOne = new MovingSource(2);
  type->AddSource(shortOne);
  type->AddSource(longOne);
  Ref<BoundsEntity> entity = new BoundsEntity(nullptr, type);
  EXPECT_TRUE(entity->AnimateSources(0.1f));
  // The short source has stopped by now and the long one still moves: one moving source is enough
  // for a true answer.
  EXPECT_TRUE(entity->AnimateSources(0.1f));
  EXPECT_FALSE(entity->AnimateSources(0.1f));
  // Every source steps every time, whatever the others answered.
  EXPECT_EQ(shortOne->steps, 3);
  EXPECT_EQ(longOne->steps, 3);
  // The animated bounds are recomputed after the sources moved (to nothing,
  // for a type without a bounding selection).
  entity->SpoilBounds();
  entity->AnimateSources(0.1f);
  EXPECT_EQ(entity->GetAnimatedBoundRadius(), 0.0f);
  entity->Entity::Simulate(0.1f, 0);
  // Four direct calls and one through the entity's base step, so that step moves the sources as
  // well.
  EXPECT_EQ(longOne->steps, 5);
}

TEST_F(EntityBaseStepTest, AnAmbientEntityLivesOnlyWhileItsControllerSaysSo) {
  SceneDouble scene;
  // The scene is a global and the double lives on the stack, so the earlier one is put back before
  // the test ends.
  AbstractScene *previous = GScene;
  GScene = &scene;
  Ref<AmbientKeeper> keeper = new AmbientKeeper();
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  entity->SetAmbient(keeper, VZero);
  entity->Entity::Simulate(0.1f, 0);
  EXPECT_FALSE(entity->IsDeleted());
  ASSERT_EQ(keeper->cameras.size(), 1u);
  // The controller is given the scene's camera position, from which it can judge whether the
  // entity is still wanted.
  EXPECT_EQ(keeper->cameras[0], scene.camera);
  keeper->keep = false;
  entity->Entity::Simulate(0.1f, 0);
  EXPECT_TRUE(entity->IsDeleted());
  // A refusal marks the entity for deletion and tells the controller at once, and it is told a
  // single time even though another step follows.
  EXPECT_EQ(keeper->deleted, 1);
  // A deleted entity is not asked again.
  entity->Entity::Simulate(0.1f, 0);
  EXPECT_EQ(keeper->cameras.size(), 2u);
  GScene = previous;
}

// An activity that answers as told and records what was asked of it.
class ScriptedActivity : public EntityActivity {
public:
  // The log is held by reference, so it must outlive the activity. The test declares it before the
  // entity that owns the activities.
  ScriptedActivity(std::vector<std::string> &log, const char *name, bool goesOn, bool blocks = false)
      : _log(log), _name(name), _goesOn(goesOn), _blocks(blocks) {}
  bool Simulate(Entity *, float, int32_t) override {
    _log.push_back(std::string("step ") + _name);
    return _goesOn;
  }
  void Draw(Entity *) override { _log.push_back(std::string("draw ") + _name); }
  bool LocksMovement(const Entity *) const override { return _blocks; }
  // Never saved in these tests.
  const ActivityClassTypeInfo &GetTypeInfo() const override {
    static const ActivityClassTypeInfo type("Scripted");
    return type;
  }
  LSError Serialize(ParamArchive &) override { return LSOK; }

private:
  std::vector<std::string> &_log;
  const char *_name;
  bool _goesOn, _blocks;
};

// An entity whose activities the test gives.
class ActiveEntity : public OpenEntity {
public:
  using OpenEntity::OpenEntity;
  void Give(EntityActivity *activity) { _activities.Add(Ref<EntityActivity>(activity)); }
};

TEST_F(EntityBaseStepTest, FinishedActivitiesAreDroppedAndTheOthersKeepTheirOrder) {
  std::vector<std::string> log;
  Ref<ActiveEntity> entity = new ActiveEntity(nullptr, type);
  entity->Give(new ScriptedActivity(log, "a", true));
  auto *finishing = new ScriptedActivity(log, "b", false, true);
  // A weak link, taken before the entity gets the activity, so the test can see the object
  // disappear when the list lets it go.
  LLink<Activity> finished(finishing);
  entity->Give(finishing);
  entity->Give(new ScriptedActivity(log, "c", true));
  entity->Give(new ScriptedActivity(log, "d", false));
  // One blocking activity among several is enough; here it is b.
  EXPECT_TRUE(entity->ActivitiesBlock());
  entity->SimulateAI(0.2f, 0);
  // b ends in the middle of the round, but c still gets its step in the same call: dropping an
  // entry must not make the loop skip the next one.
  EXPECT_EQ(log, (std::vector<std::string>{"step a", "step b", "step c", "step d"}));
  EXPECT_EQ(entity->GetActivityCount(), 2);
  EXPECT_TRUE(finished.IsNull()) << "the list held the only reference";
  // The blocking activity was the finished one, so dropping it also frees the entity.
  EXPECT_FALSE(entity->ActivitiesBlock());
  log.clear();
  entity->DrawActivities();
  EXPECT_EQ(log, (std::vector<std::string>{"draw a", "draw c"}));
}

// An animation of a named source.
class SourceNamedAnimation : public AnimationHideType {
public:
  // The name of the source is what the phase lookup compares with, so setting it is enough for
  // these tests.
  explicit SourceNamedAnimation(const char *source) { _source = RStringB(source); }
};

// A source that keeps the phase it is given.
class PhaseSource : public AnimationSource {
public:
  explicit PhaseSource(float phase) : phase(phase) {}
  float GetPhase(const Object *) const override { return phase; }
  void SetPhase(Object *, float value) override {
    phase = value;
    ++sets;
  }
  float phase;
  int sets = 0;
};

// The animation and the source at the same index belong together: the animation brings the name
// and the source the phase. Two names differ just in case and must count as the same.
TEST_F(EntityBaseStepTest, NamedPhasesReachEveryMatchingSourceWithoutCase) {
  type->AddAnimation(new SourceNamedAnimation("Door"));
  type->AddAnimation(new SourceNamedAnimation("hatch"));
  type->AddAnimation(new SourceNamedAnimation("door"));
  PhaseSource *first = new PhaseSource(0.25f), *hatch = new PhaseSource(0.5f), *second = new PhaseSource(0.75f);
  type->AddSource(first);
  type->AddSource(hatch);
  type->AddSource(second);
  Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
  // Reading takes the first match, so 0.25 and not the 0.75 of the second door.
  EXPECT_EQ(entity->GetAnimationPhase("DOOR"), 0.25f);
  EXPECT_EQ(entity->GetAnimationPhase("Hatch"), 0.5f);
  // A name without a match reads as 0, and setting it further down changes no source.
  EXPECT_EQ(entity->GetAnimationPhase("lid"), 0.0f);
  // Setting, unlike reading, goes to every match, so both doors move together.
  entity->SetAnimationPhase("dOOr", 0.9f);
  EXPECT_EQ(first->phase, 0.9f);
  EXPECT_EQ(second->phase, 0.9f);
  EXPECT_EQ(hatch->sets, 0);
  entity->SetAnimationPhase("lid", 0.1f);
  // Two sets in all, both from the door, so the unknown name reached nothing.
  EXPECT_EQ(first->sets + hatch->sets + second->sets, 2);

  // A model with animations of its own is asked instead of the type.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("hinged");
  model->_animations = std::make_unique<AnimationHolder>();
  // The model's only animation has index 0, so it is paired with the type's first source.
  model->_animations->Add(new SourceNamedAnimation("lid"));
  Ref<OpenEntity> own = new OpenEntity(model, type);
  // The phase comes from that first source, which the door call above left at 0.9.
  EXPECT_EQ(own->GetAnimationPhase("lid"), 0.9f);
  // The type does have a hatch, but its names are not searched once the model has animations of
  // its own.
  EXPECT_EQ(own->GetAnimationPhase("hatch"), 0.0f);
}

} // namespace entitysimtest
