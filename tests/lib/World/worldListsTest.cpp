// The world's entity lists: the failures of adding and removing, the pass
// that takes deleted and moving entities out between list steps, the very
// slow share per frame, the re-sort by distance, the list steps and the
// identity and landscape checks.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/world.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace worldliststest {

using entitytest::EntityLines;
using entitytest::OpenEntity;
using entitytest::TestType;

// What the entities of a test did, in order.
struct ListTrace {
  std::vector<std::string> events;
  int Count(const std::string &event) const {
    int n = 0;
    for (const std::string &e : events) n += e == event;
    return n;
  }
  int IndexOf(const std::string &event) const {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] == event) return int(i);
    return -1;
  }
};

// An entity that writes its steps ("step NAME TIME LEVEL" with the time in
// tenths), sound unloads and end into the trace; its step may run a hook.
class TracedEntity : public OpenEntity {
public:
  TracedEntity(EntityType *type, ListTrace &trace, std::string name)
      : OpenEntity(nullptr, type), _trace(trace), _name(std::move(name)) {}
  ~TracedEntity() override { _trace.events.push_back("gone " + _name); }
  void Simulate(float deltaT, SimulationImportance level) override {
    _trace.events.push_back("step " + _name + " " + std::to_string(int(deltaT * 10.0f + 0.5f)) + " " +
                            std::to_string(level));
    if (onStep) onStep();
  }
  void SimulateAI(float deltaT, SimulationImportance level) override {
    _trace.events.push_back("second " + _name + " " + std::to_string(level));
    if (onAIStep) onAIStep();
  }
  void UnloadSound() override { _trace.events.push_back("unload " + _name); }
  int GetMaxUpdatePrecision() const override { return maxLevel; }
  const std::string &Name() const { return _name; }

  std::function<void()> onStep;
  std::function<void()> onAIStep;
  int maxLevel = 3;

private:
  ListTrace &_trace;
  std::string _name;
};

class WorldListsTest : public ::testing::Test {
protected:
  WorldListsTest() : _previous(GWorld) { GWorld = &world; }
  ~WorldListsTest() override {
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.Animals().Clear();
    world.FastVehicles().Clear();
    GWorld = _previous;
  }
  // The fixture keeps a reference unless the test wants the lists to hold
  // the only one.
  TracedEntity *Make(const std::string &name, bool keep = true) {
    auto *entity = new TracedEntity(type, trace, name);
    if (keep) kept.push_back(Ref<TracedEntity>(entity));
    return entity;
  }
  static std::vector<Object *> Contents(const EntityList &list) {
    std::vector<Object *> out;
    for (int i = 0; i < list.Size(); ++i) out.push_back(list[i]);
    return out;
  }

  ListTrace trace;
  EntityLines lines;
  Ref<TestType> type = new TestType();
  std::vector<Ref<TracedEntity>> kept;
  entitytest::WorldDouble world;

private:
  World *_previous;
};

constexpr World::EntityStep StepOp = &Entity::Simulate;
constexpr World::EntityStep SecondOp = &Entity::SimulateAI;

TEST_F(WorldListsTest, FailuresOfAddingAndRemovingReportAndChangeNothing) {
  TracedEntity *a = Make("a");
  world.Vehicles().AddToLevel(4, a);
  world.Vehicles().AddToLevel(-1, a);
  EXPECT_EQ(lines.Count("error: lib/world(470) : Bad precision"), 2);
  EXPECT_EQ(world.Vehicles().Size(), 0);

  world.Vehicles().Remove(a);
  EXPECT_EQ(lines.Count("error: lib/world(497) : Deleting vehicle which is not present"), 1);

  world.Vehicles().Add(a);
  world.Vehicles().Add(a);
  EXPECT_EQ(lines.Count("log: Entity listed twice " + std::string(a->GetDebugName().Data())), 1);
  EXPECT_EQ(lines.Count("error: lib/world(330) : Entity listed twice."), 1);
  EXPECT_EQ(world.Vehicles().Size(), 1);
}

TEST_F(WorldListsTest, RemovingAFastEntityThroughTheVehiclesLeavesItInItsList) {
  TracedEntity *fast = Make("fast");
  world.FastVehicles().Add(fast);
  world.RemoveAnyVehicle(fast);
  const std::string name = fast->GetDebugName().Data();
  EXPECT_EQ(lines.Count("log: RemoveAnyVehicle: Unknown list (" + name + ")"), 1);
  EXPECT_EQ(lines.Count("error: lib/world(6150) : Assertion failed '_vehicles.IsPresent(vehicle)'"), 1);
  EXPECT_EQ(lines.Count("error: lib/world(500) : Assertion failed 'this == vehicle->GetList()->GetParent()'"), 1);
  EXPECT_EQ(world.FastVehicles().Find(fast), 0);
  EXPECT_EQ(fast->GetList(), &world.FastVehicles()) << "the fast list still holds it, so it keeps its list";
  // A later deletion still finds its queue.
  fast->SetDelete();
  EXPECT_EQ(world.FastVehicles().QueuedCount(), 1);

  lines.lines.clear();
  TracedEntity *other = Make("other");
  world.FastVehicles().Add(other);
  world.DeleteAnyVehicle(other);
  EXPECT_EQ(lines.Count("log: DeleteAnyVehicle: Unknown list (" + std::string(other->GetDebugName().Data()) + ")"),
            1);
  EXPECT_EQ(other->GetList(), &world.FastVehicles());
}

TEST_F(WorldListsTest, RemovingFromTheRightDistributedListClearsTheList) {
  TracedEntity *a = Make("a");
  world.Animals().AddToLevel(2, a);
  world.RemoveAnyVehicle(a);
  EXPECT_EQ(world.Animals().Size(), 0);
  EXPECT_EQ(a->GetList(), nullptr);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(WorldListsTest, DuplicateIdentitiesAmongTheVehiclesAreFound) {
  TracedEntity *a = Make("a"), *b = Make("b"), *c = Make("c");
  a->SetObjectId(ObjectId(7));
  b->SetObjectId(ObjectId(8));
  c->SetObjectId(ObjectId(7));
  world.Vehicles().Add(a);
  world.Vehicles().AddToLevel(1, b);
  EXPECT_TRUE(world.CheckObjectIdsUnique());
  world.Vehicles().AddToLevel(3, c);
  EXPECT_FALSE(world.CheckObjectIdsUnique());
  EXPECT_EQ(lines.Count("log: Duplicate ObjectId: 7 (" + std::string(c->GetDebugName().Data()) + ")"), 1);
}

// Whether the landscape's square of the entity lists it.
bool InLandscape(const Landscape &land, const Object *object) {
  int x, z;
  land.PositionToSquare(object->Position().X(), object->Position().Z(), x, z);
  const ObjectListFull *list = land.GetObjectList(x, z);
  for (int i = 0; list && i < list->Size(); ++i)
    if ((*list)[i] == object) return true;
  return false;
}

TEST_F(WorldListsTest, EntitiesMarkedDuringAStepLeaveAfterItAndAreDetachedFirst) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 4, 10, [](int, int) { return 0.0f; });
  Landscape *previous = GLandscape;
  GLandscape = &land;
  std::vector<TracedEntity *> e;
  for (const char *name : {"A", "B", "C", "D"}) {
    // Only the list holds B and D.
    e.push_back(Make(name, name[0] == 'A' || name[0] == 'C'));
    world.Vehicles().Add(e.back());
  }
  e[1]->onStep = [&] {
    e[1]->SetDelete();
    e[3]->SetDelete();
  };
  world.SimulateVehicleLists(0.1f, StepOp, SecondOp, 3);
  for (const char *name : {"A", "B", "C", "D"}) EXPECT_EQ(trace.Count(std::string("step ") + name + " 1 0"), 1);
  EXPECT_EQ(Contents(world.Vehicles().VisibleNear()), (std::vector<Object *>{e[0], e[2]}));
  EXPECT_EQ(trace.Count("unload B"), 1);
  EXPECT_EQ(trace.Count("unload D"), 1);
  EXPECT_GE(trace.IndexOf("gone B"), 0);
  EXPECT_LT(trace.IndexOf("unload B"), trace.IndexOf("gone B")) << "detached while still alive";
  EXPECT_LT(trace.IndexOf("step D 1 0"), trace.IndexOf("gone D"));
  EXPECT_TRUE(InLandscape(land, e[0]));
  EXPECT_TRUE(InLandscape(land, e[2]));
  // B and D are gone: no square lists them (they left it while alive).
  int listed = 0;
  for (int z = 0; z < land.GetLandRange(); ++z)
    for (int x = 0; x < land.GetLandRange(); ++x)
      if (const ObjectListFull *list = land.GetObjectList(x, z)) listed += list->Size();
  EXPECT_EQ(listed, 2);
  GLandscape = previous;
}

TEST_F(WorldListsTest, MoveOutEndsInTheOutVehiclesAndACancelledOneKeepsItsPlace) {
  TracedEntity *a = Make("a"), *crew = Make("crew"), *passenger = Make("passenger"), *vehicle = Make("vehicle");
  for (TracedEntity *entity : {a, crew, passenger, vehicle}) world.Vehicles().Add(entity);
  crew->MoveOut(vehicle);
  passenger->MoveOut(vehicle);
  passenger->CancelMoveOut();
  world.ProcessMoveOutOrDeleteDistributed(world.Vehicles());
  EXPECT_EQ(crew->GetMoveOutState(), MOMovedOut);
  EXPECT_EQ(crew->GetList(), nullptr);
  ASSERT_EQ(world.OutVehicles().Size(), 1);
  EXPECT_EQ(world.OutVehicles()[0].GetRef(), crew);
  EXPECT_EQ(lines.Count("log: Moving " + std::string(crew->GetDebugName().Data()) + " from landscape"), 1);
  EXPECT_EQ(trace.Count("unload crew"), 1);
  EXPECT_EQ(Contents(world.Vehicles().VisibleNear()), (std::vector<Object *>{a, passenger, vehicle}));
  EXPECT_EQ(passenger->GetList(), &world.Vehicles().VisibleNear());
  world.RemoveOutVehicle(crew);
  EXPECT_EQ(world.OutVehicles().Size(), 0);
  world.RemoveOutVehicle(crew);
  EXPECT_EQ(lines.Count("error: lib/world(6131) : Assertion failed '_outVehicles.Find(vehicle)>=0'"), 1);
}

TEST_F(WorldListsTest, TheVerySlowListStepsAShareEachFrame) {
  struct Case {
    const char *what;
    int entities;
    int cursor;
    int frames;
    int steppedOnce;
    int cursorAfter;
  } cases[] = {
      {"10 entities: 10 x 0.1 x 0.2 rounds to 0", 10, 0, 1, 0, 0},
      {"50 entities: one per frame", 50, 0, 1, 1, 1},
      {"a negative cursor starts at 0", 50, -3, 1, 1, 1},
      {"over 5 s each steps once and the cursor is back at 0", 50, 0, 50, 50, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    trace.events.clear();
    world.VerySlowVehicles().Clear();
    for (int i = 0; i < c.entities; ++i) world.VerySlowVehicles().Add(Make("v" + std::to_string(i)));
    world.SetVerySlowVehiclesIndex(c.cursor);
    for (int f = 0; f < c.frames; ++f) world.SimulateSlowLists(0.1f, StepOp);
    int once = 0;
    for (int i = 0; i < c.entities; ++i) {
      const int steps = trace.Count("step v" + std::to_string(i) + " 50 0");
      EXPECT_LE(steps, 1) << i;
      once += steps;
    }
    EXPECT_EQ(once, c.steppedOnce);
    EXPECT_EQ(int(trace.events.size()), c.steppedOnce) << "every step is one of 5 s at level 0";
    EXPECT_EQ(world.GetVerySlowVehiclesIndex(), c.cursorAfter);
  }
}

TEST_F(WorldListsTest, TheSlowListsAreTimedUnderTheirOwnCounters) {
  world.VerySlowVehicles().Add(Make("v"));
  world.SimulateSlowLists(0.1f, StepOp);
  PerfCounters &timing = GTimingCounters();
  for (const char *name : {"wSimS", "wSimV"}) {
    const int index = timing.Find(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_STREQ(timing.Slot(index).category, "other") << name;
  }
}

TEST_F(WorldListsTest, DroppingBeforeTheCursorMovesItBack) {
  struct Case {
    int dropped;
    int cursorAfter;
  } cases[] = {{2, 4}, {7, 5}, {5, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dropped);
    world.VerySlowVehicles().Clear();
    std::vector<TracedEntity *> e;
    for (int i = 0; i < 10; ++i) {
      e.push_back(Make("v" + std::to_string(i)));
      world.VerySlowVehicles().Add(e.back());
    }
    int cursor = 5;
    e[size_t(c.dropped)]->SetDelete();
    world.ProcessMoveOutOrDelete(world.VerySlowVehicles(), &cursor);
    EXPECT_EQ(cursor, c.cursorAfter);
    EXPECT_EQ(world.VerySlowVehicles().Size(), 9);
  }
}

TEST_F(WorldListsTest, ReSortingMovesEntitiesToTheLevelOfTheirDistance) {
  const float previousView = GViewDistance, previousObjects = GObjectViewDistance;
  GViewDistance = GObjectViewDistance = 800.0f;
  const float distances[] = {50, 500, 90, 2000, 1200};
  std::vector<TracedEntity *> e;
  for (float d : distances) {
    e.push_back(Make(std::to_string(int(d))));
    e.back()->SetPosition(Vector3P(d, 0, 0));
    world.Vehicles().Add(e.back());
  }
  TracedEntity *capped = Make("capped");
  capped->maxLevel = 1;
  capped->SetPosition(Vector3P(2000, 0, 0));
  world.Vehicles().Add(capped);
  const Vector3P observer(0, 0, 0);
  world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleNear(), 0, &observer, 1);
  EXPECT_EQ(Contents(world.Vehicles().VisibleNear()), (std::vector<Object *>{e[0], e[2]}));
  EXPECT_EQ(Contents(world.Vehicles().VisibleFar()), (std::vector<Object *>{e[1], capped}));
  EXPECT_EQ(Contents(world.Vehicles().InvisibleNear()), (std::vector<Object *>{e[4]}));
  EXPECT_EQ(Contents(world.Vehicles().InvisibleFar()), (std::vector<Object *>{e[3]}));
  EXPECT_EQ(e[3]->GetList(), &world.Vehicles().InvisibleFar());

  e[0]->SetDelete();
  world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleNear(), 0, &observer, 1);
  EXPECT_EQ(lines.Count("error: lib/world(6230) : Assertion failed '!list.IsMoveOutOrDeletePending()'"), 1);
  GViewDistance = previousView;
  GObjectViewDistance = previousObjects;
}

TEST_F(WorldListsTest, DistributedStepsChooseTheOperationByLevelAndStoreIt) {
  TracedEntity *near = Make("n"), *far = Make("f"), *hidden = Make("h"), *away = Make("a");
  world.Vehicles().AddToLevel(0, near);
  world.Vehicles().AddToLevel(1, far);
  world.Vehicles().AddToLevel(2, hidden);
  world.Vehicles().AddToLevel(3, away);
  world.SimulateDistributed(world.Vehicles(), 0.1f, StepOp, SecondOp, 1);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"step n 1 0", "step f 1 1", "second h 2", "second a 3"}));
  EXPECT_EQ(away->GetPrec(), 3);

  // In network mode a remote entity at level 0 keeps its own level.
  trace.events.clear();
  world.SetMode(0);
  TracedEntity *remote = Make("r"), *fresh = Make("x");
  remote->SetLocal(false);
  remote->SetPrec(2);
  fresh->SetLocal(false);
  world.FastVehicles().Add(remote);
  world.FastVehicles().Add(fresh);
  world.SimulateFastList(0.1f, StepOp);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"step r 1 2", "step x 1 0"}));
  world.SetMode(1);
}

TEST_F(WorldListsTest, SlowEntitiesGoByTheirStepLength) {
  TracedEntity *slow = Make("slow"), *verySlow = Make("verySlow");
  slow->SetSimulationPrecision(10.0f);
  verySlow->SetSimulationPrecision(10.5f);
  world.InsertEntity(slow);
  world.InsertEntity(verySlow);
  EXPECT_EQ(world.SlowVehicles().Find(slow), 0);
  EXPECT_EQ(world.VerySlowVehicles().Find(verySlow), 0);

  TracedEntity *s1 = Make("s1"), *s2 = Make("s2"), *s3 = Make("s3"), *after = Make("after");
  world.SlowVehicles().AddToLevel(3, s3);
  world.SlowVehicles().AddToLevel(1, s1);
  world.SlowVehicles().AddToLevel(2, s2);
  world.VerySlowVehicles().Add(after);
  std::vector<Object *> walked;
  const bool stopped = world.ForEachSlowVehicleUntil([&](Object *object) {
    walked.push_back(object);
    return object == verySlow;
  });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(walked, (std::vector<Object *>{slow, s1, s2, s3, verySlow}))
      << "the four levels of the slow list in order, then the very slow list up to the first true";
  walked.clear();
  EXPECT_FALSE(world.ForEachSlowVehicleUntil([&](Object *object) {
    walked.push_back(object);
    return false;
  }));
  EXPECT_EQ(walked.size(), 6u);
}

TEST_F(WorldListsTest, AnOutVehicleStillInASquareIsReported) {
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 4, 10, [](int, int) { return 0.0f; });
  Landscape *previous = GLandscape;
  GLandscape = &land;
  TracedEntity *rider = Make("rider"), *gone = Make("gone");
  rider->SetPosition(Vector3P(15, 0, 25));
  gone->SetPosition(Vector3P(5, 0, 5));
  land.AddObject(rider);
  world.AddOutVehicle(rider);
  world.AddOutVehicle(gone);
  world.CheckOutVehiclesNotInLandscape();
  // The landscape's scope takes the lines while it lives.
  const banktest::FrameLines &landLines = terrain.frameLines;
  EXPECT_EQ(landLines.Count("log: Out Vehicle " + std::string(rider->GetDebugName().Data()) + " in landscape (1,2)"),
            1);
  int reports = 0;
  for (const std::string &line : landLines.lines) reports += line.rfind("log: Out Vehicle ", 0) == 0;
  EXPECT_EQ(reports, 1) << "an out vehicle no square lists is not reported";
  land.RemoveObject(rider);
  world.RemoveOutVehicle(rider);
  world.RemoveOutVehicle(gone);
  GLandscape = previous;
}

// An AI entity that writes the world's announcements it is asked to check.
class AnnouncedAI : public EntityAI {
public:
  AnnouncedAI(EntityAIType *type, ListTrace &trace, std::string name, AIBrain *commander)
      : EntityAI(nullptr, type, CreateObjectId{}), _trace(trace), _name(std::move(name)), _commander(commander) {}
  AIBrain *CommanderUnit() const override { return _commander.GetRef(); }
  AIBrain *DriverBrain() const override { return driver.GetRef(); }
  void CheckNewTarget(Entity *) override { _trace.events.push_back("new " + _name); }
  void CheckGetIn(Entity *, Entity *) override { _trace.events.push_back("get in " + _name); }
  void CheckTargetChange(Entity *, EntityAI *) override { _trace.events.push_back("change " + _name); }
  Ref<AIBrain> driver;

private:
  ListTrace &_trace;
  std::string _name;
  Ref<AIBrain> _commander;
};

// A brain whose own consistency test fails.
class BrokenBrain : public AIBrain {
public:
  bool AssertValid() const override { return false; }
};

TEST_F(WorldListsTest, AnnouncementsReachTheGroupedAIVehiclesOnly) {
  Ref<EntityAIType> aiType = new EntityAITypePlain(ParamEntryPtr());
  Ref<AIGroup> group = new AIGroup();
  Ref<AIBrain> grouped = new AIBrain(), loose = new AIBrain(), groupedSlow = new AIBrain();
  grouped->SetGroup(group);
  groupedSlow->SetGroup(group);
  Ref<AnnouncedAI> far = new AnnouncedAI(aiType, trace, "far", grouped);
  Ref<AnnouncedAI> near = new AnnouncedAI(aiType, trace, "near", grouped);
  Ref<AnnouncedAI> alone = new AnnouncedAI(aiType, trace, "alone", loose);
  Ref<AnnouncedAI> nobody = new AnnouncedAI(aiType, trace, "nobody", nullptr);
  Ref<AnnouncedAI> slow = new AnnouncedAI(aiType, trace, "slow", groupedSlow);
  world.Vehicles().AddToLevel(2, far);
  world.Vehicles().AddToLevel(0, near);
  world.Vehicles().AddToLevel(1, alone);
  world.Vehicles().AddToLevel(1, nobody);
  world.Vehicles().AddToLevel(0, Make("plain"));
  world.SlowVehicles().Add(slow);
  TracedEntity *newcomer = Make("newcomer");
  world.AnnounceNewTarget(newcomer);
  world.AnnounceGetIn(newcomer, far);
  world.AnnounceTargetChange(newcomer, near);
  EXPECT_EQ(trace.events,
            (std::vector<std::string>{"new near", "new far", "get in near", "get in far", "change near", "change far"}));

  // The unit structure check names the entity whose crew brain fails.
  near->driver = new BrokenBrain();
  world.CheckUnitStructure();
  EXPECT_EQ(lines.Count("log: Unit structure problem in " + std::string(near->GetDebugName().Data())), 1);
  int reports = 0;
  for (const std::string &line : lines.lines) reports += line.rfind("log: Unit structure problem in ", 0) == 0;
  EXPECT_EQ(reports, 1);
  world.Vehicles().Clear();
  world.SlowVehicles().Clear();
}

TEST_F(WorldListsTest, UnloadingSoundsWalksTheListsThenReleasesTheScenesSounds) {
  RecordingSoundScope sound;
  SoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  Ref<RecordingWave> kept = new RecordingWave("kept");
  scene.AddSound(kept);
  world.Animals().Add(Make("animal"));
  world.FastVehicles().Add(Make("fast"));
  world.VerySlowVehicles().Add(Make("verySlow"));
  world.SlowVehicles().AddToLevel(2, Make("slow"));
  world.Vehicles().AddToLevel(3, Make("vehicle"));
  world.AddOutVehicle(Make("out"));
  world.UnloadEntitySounds();
  EXPECT_EQ(trace.events,
            (std::vector<std::string>{"unload vehicle", "unload slow", "unload verySlow", "unload animal", "unload fast"}));
  EXPECT_EQ(scene.KeptSoundCount(), 0);
  GSoundScene = previous;
}

TEST_F(WorldListsTest, AnEntityHeldOnlyByItsListIsReported) {
  TracedEntity *alone = Make("alone", false);
  world.Vehicles().Add(alone);
  world.CheckVehiclesInLandscape();
  EXPECT_EQ(lines.Count("log: Vehicle " + std::string(alone->GetDebugName().Data()) +
                        " not present in the landscape (RefCount)"),
            1);
}

TEST_F(WorldListsTest, AVehicleOfTheAllVehiclesKindBecomesATarget) {
  Ref<EntityAIType> vehicleType = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAI> vehicle = new EntityAI(nullptr, vehicleType, CreateObjectId{});
  Ref<EntityAI> other = new EntityAI(nullptr, vehicleType, CreateObjectId{});
  world.AddVehicle(other);
  EXPECT_EQ(world.Sensors().GetColCount(), 0) << "no AllVehicles type set";
  EXPECT_EQ(other->GetSensorColID(), -1);
  world.SetAllVehiclesType(vehicleType);
  world.AddVehicle(vehicle);
  ASSERT_EQ(world.Sensors().GetColCount(), 1);
  EXPECT_EQ(world.Sensors().GetCol(0).GetTarget(), vehicle.GetRef());
  EXPECT_EQ(vehicle->GetSensorColID(), 0);
  world.AddVehicle(Make("plain"));
  EXPECT_EQ(world.Sensors().GetColCount(), 1) << "an entity that is no AI entity is no target";
  world.Vehicles().Clear();
  world.SetAllVehiclesType(nullptr);
}

// The stepped entity is kept alive by its list until its step returns, even
// when the step takes it out of the list, while the others the step lets go
// die at once; with the world's own drivers as with any step.
TEST_F(WorldListsTest, AnEntityTakenOutOfItsListDuringItsStepLivesUntilTheStepReturns) {
  struct Case {
    const char *what;
    bool clear;
    World::EntityStep step;
    // The AI step drivers run the hook from the AI step, with a time that
    // makes one due.
    bool ai = false;
  } cases[] = {
      {"removed, any step", false, StepOp},
      {"removed, the fixed step driver", false, &Entity::SimulateStep},
      {"removed, the whole steps driver", false, &Entity::SimulateSteps},
      {"removed, the AI step driver", false, &Entity::SimulateAIStep, true},
      {"list cleared, any step", true, StepOp},
      {"list cleared, the fixed step driver", true, &Entity::SimulateStep},
      {"list cleared, the whole steps driver", true, &Entity::SimulateSteps},
      {"list cleared, the AI step driver", true, &Entity::SimulateAIStep, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    trace.events.clear();
    // Only the list holds them.
    TracedEntity *a = Make("a", false), *b = Make("b", false);
    world.Vehicles().Add(a);
    world.Vehicles().Add(b);
    (c.ai ? b->onAIStep : b->onStep) = [&, b] {
      if (c.clear) world.Vehicles().Clear();
      else world.Vehicles().Remove(b);
      trace.events.push_back("after b");
    };
    world.SimulateDistributed(world.Vehicles(), c.ai ? 0.25f : 0.1f, c.step, c.step, 3);
    const int after = trace.IndexOf("after b");
    ASSERT_GE(after, 0);
    EXPECT_GT(trace.IndexOf("gone b"), after) << "b outlives its own step";
    EXPECT_EQ(trace.Count("gone b"), 1);
    if (c.clear) {
      EXPECT_GE(trace.IndexOf("gone a"), 0);
      EXPECT_LT(trace.IndexOf("gone a"), after) << "the others go when the list lets them go";
    } else {
      EXPECT_EQ(trace.IndexOf("gone a"), -1);
      EXPECT_EQ(Contents(world.Vehicles().VisibleNear()), (std::vector<Object *>{a}));
    }
    world.Vehicles().Clear();
  }
}

// Entities that begin and end their frame ("begin NAME", "end NAME").
class FrameHookEntity : public TracedEntity {
public:
  FrameHookEntity(EntityType *type, ListTrace &trace, std::string name)
      : TracedEntity(type, trace, std::move(name)), _hooks(trace) {}
  void BeginStep() override { _hooks.events.push_back("begin " + Name()); }
  void EndStep() override { _hooks.events.push_back("end " + Name()); }

protected:
  ListTrace &_hooks;
};
// Its slots come from its parent class.
class InheritedHookEntity : public FrameHookEntity {
public:
  using FrameHookEntity::FrameHookEntity;
};
// Ends its frame only.
class EndHookEntity : public TracedEntity {
public:
  EndHookEntity(EntityType *type, ListTrace &trace, std::string name)
      : TracedEntity(type, trace, std::move(name)), _hooks(trace) {}
  void EndStep() override { _hooks.events.push_back("end " + Name()); }

private:
  ListTrace &_hooks;
};

TEST_F(WorldListsTest, EveryListedEntityWithItsOwnFrameSlotsBeginsAndEndsTheFrameInListOrder) {
  std::vector<Ref<TracedEntity>> own;
  auto add = [&](TracedEntity *entity) {
    own.push_back(Ref<TracedEntity>(entity));
    return entity;
  };
  world.Vehicles().AddToLevel(0, Make("plain"));
  world.Vehicles().AddToLevel(0, add(new FrameHookEntity(type, trace, "near")));
  world.Vehicles().AddToLevel(2, add(new InheritedHookEntity(type, trace, "inherited")));
  world.Animals().Add(add(new EndHookEntity(type, trace, "animal")));
  world.FastVehicles().Add(add(new FrameHookEntity(type, trace, "fast")));
  world.SlowVehicles().Add(add(new FrameHookEntity(type, trace, "slow")));
  world.VerySlowVehicles().Add(add(new FrameHookEntity(type, trace, "verySlow")));
  world.SimulateEntities(0.1f, nullptr);
  std::vector<std::string> hooks;
  for (const std::string &e : trace.events)
    if (e.rfind("begin ", 0) == 0 || e.rfind("end ", 0) == 0) hooks.push_back(e);
  EXPECT_EQ(hooks, (std::vector<std::string>{"begin near", "begin inherited", "begin fast", "begin slow",
                                             "begin verySlow", "end near", "end inherited", "end animal",
                                             "end fast", "end slow", "end verySlow"}));
  auto first = [&](const std::string &prefix) {
    for (size_t i = 0; i < trace.events.size(); ++i)
      if (trace.events[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
  };
  ASSERT_GE(first("step plain"), 0);
  ASSERT_GE(first("step slow"), 0);
  EXPECT_LT(trace.IndexOf("begin verySlow"), first("step ")) << "the frame begins before any step";
  EXPECT_LT(trace.IndexOf("end verySlow"), first("step slow")) << "the slow lists step after the end";
  // Taken out, an entity is told no more; the list left is still walked.
  world.FastVehicles().Remove(own[3].GetRef());
  trace.events.clear();
  world.SimulateEntities(0.1f, nullptr);
  EXPECT_EQ(trace.Count("begin fast"), 0);
  EXPECT_EQ(trace.Count("begin slow"), 1);
  world.SlowVehicles().Clear();
  world.Animals().Clear();
}

// The entries the walks read follow every change of the list: taking
// deleted entities out, re-sorting and removing.
TEST_F(WorldListsTest, StepsAfterTakingOutReSortingAndRemovingReachTheListedEntities) {
  const float previousView = GViewDistance, previousObjects = GObjectViewDistance;
  GViewDistance = GObjectViewDistance = 800.0f;
  std::vector<TracedEntity *> e;
  for (const char *name : {"a", "b", "c", "d", "e"}) {
    e.push_back(Make(name));
    e.back()->SetPosition(Vector3P(50, 0, 0));
    world.Vehicles().Add(e.back());
  }
  e[1]->SetDelete();
  world.ProcessMoveOutOrDelete(world.Vehicles().VisibleNear());
  e[2]->SetPosition(Vector3P(2000, 0, 0));
  const Vector3P observer(0, 0, 0);
  world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleNear(), 0, &observer, 1);
  world.Vehicles().Remove(e[3]);
  trace.events.clear();
  world.SimulateDistributed(world.Vehicles(), 0.1f, StepOp, SecondOp, 0);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"step a 1 0", "step e 1 0", "second c 3"}));
  EXPECT_EQ(e[2]->GetPrec(), 3);
  GViewDistance = previousView;
  GObjectViewDistance = previousObjects;
}

// The walks run the inline forms of the drivers on the listed entities and
// read the list again only after a step that ran. Each driver must give a
// listed entity the steps, times, level and remaining times that calling
// it on an entity by itself gives, whatever writes the step state: the
// setters between frames and the entity's own step.
TEST_F(WorldListsTest, TheListWalksStepAsEachDriverCalledByItself) {
  struct Case {
    const char *what;
    World::EntityStep step;
    // A scene record of this area; none when 0.
    float area = 0;
  } cases[] = {
      {"fixed step", &Entity::SimulateStep},
      {"AI step", &Entity::SimulateAIStep},
      {"whole steps", &Entity::SimulateSteps},
      {"rest", &Entity::SimulateRest},
      {"adaptive, not drawn", &Entity::SimulateAdaptive},
      {"adaptive, drawn small", &Entity::SimulateAdaptive, 10},
      {"adaptive, drawn between", &Entity::SimulateAdaptive, 58},
      {"adaptive, drawn large", &Entity::SimulateAdaptive, 200},
  };
  const float frames[] = {0.025f, 0.1f, 0.013f, 0.06f, 0.2f, 0.025f, 0.0f, 0.07f, 0.031f, 0.12f};
  constexpr int Level = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ListTrace walkedTrace, aloneTrace;
    Ref<TracedEntity> walked = new TracedEntity(type, walkedTrace, "e");
    Ref<TracedEntity> alone = new TracedEntity(type, aloneTrace, "e");
    Ref<SortObject> walkedRecord = new SortObject(), aloneRecord = new SortObject();
    walkedRecord->coveredArea = aloneRecord->coveredArea = c.area;
    for (TracedEntity *e : {walked.GetRef(), alone.GetRef()}) {
      e->SetSimulationSteps(0.07f, 0.15f);
      if (c.area > 0) e->SetSortObject(e == walked.GetRef() ? walkedRecord.GetRef() : aloneRecord.GetRef());
      // The entity's own step writes its step length.
      e->onStep = [e] { e->SetSimulationPrecision(e->GetSimulationPrecision() == 0.07f ? 0.05f : 0.07f); };
    }
    world.Vehicles().AddToLevel(Level, walked);
    for (int f = 0; f < int(std::size(frames)); ++f) {
      SCOPED_TRACE(f);
      // The setters between frames.
      if (f == 3)
        for (TracedEntity *e : {walked.GetRef(), alone.GetRef()}) e->SetSimulationPrecision(0.03f);
      if (f == 6)
        for (TracedEntity *e : {walked.GetRef(), alone.GetRef()}) e->SetSimulationSteps(0.11f, 0.05f);
      world.SetFrameNumber(f + 1);
      world.SimulateDistributed(world.Vehicles(), frames[f], c.step, c.step, 3);
      (alone.GetRef()->*c.step)(frames[f], Level);
      EXPECT_EQ(walkedTrace.events, aloneTrace.events);
      // Bit for bit: the same additions in the same order.
      EXPECT_EQ(std::bit_cast<uint32_t>(walked->GetSimulationSkipped()),
                std::bit_cast<uint32_t>(alone->GetSimulationSkipped()));
      EXPECT_EQ(std::bit_cast<uint32_t>(walked->GetSimulationAISkipped()),
                std::bit_cast<uint32_t>(alone->GetSimulationAISkipped()));
      EXPECT_EQ(walked->GetPrec(), Level);
      EXPECT_EQ(walked->GetReadyFrame(), alone->GetReadyFrame());
    }
    EXPECT_FALSE(walkedTrace.events.empty());
    world.Vehicles().Clear();
    walked->SetSortObject(nullptr);
    alone->SetSortObject(nullptr);
  }
}

// A step that changes its list is seen by the rest of the walk, as an
// index walk over the list sees it: an entity added behind is stepped, one
// taken out is not, and taking out one in front moves the rest forward by
// one, so the walk passes over the next one.
TEST_F(WorldListsTest, AStepThatChangesItsListIsSeenByTheRestOfTheWalk) {
  struct Case {
    const char *what;
    World::EntityStep step;
    // What b's step does: 0 adds d and takes c out, 1 takes a out.
    int change;
    std::vector<std::string> steps;
  } cases[] = {
      {"added behind, taken out behind, fixed step", &Entity::SimulateStep, 0, {"a", "b", "d"}},
      {"added behind, taken out behind, rest", &Entity::SimulateRest, 0, {"a", "b", "d"}},
      {"added behind, taken out behind, any step", StepOp, 0, {"a", "b", "d"}},
      {"taken out in front, fixed step", &Entity::SimulateStep, 1, {"a", "b"}},
      {"taken out in front, whole steps", &Entity::SimulateSteps, 1, {"a", "b"}},
      {"taken out in front, any step", StepOp, 1, {"a", "b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    trace.events.clear();
    TracedEntity *a = Make("a"), *b = Make("b"), *cc = Make("c"), *d = Make("d");
    for (TracedEntity *e : {a, b, cc, d}) e->SetSimulationSteps(0.05f, 0.05f);
    for (TracedEntity *e : {a, b, cc}) world.Vehicles().AddToLevel(1, e);
    b->onStep = [&, a, cc, d] {
      if (c.change == 0) {
        world.Vehicles().AddToLevel(1, d);
        world.Vehicles().Remove(cc);
      } else {
        world.Vehicles().Remove(a);
      }
    };
    world.SetFrameNumber(world.GetFrameNumber() + 1);
    world.SimulateList(world.Vehicles().VisibleFar(), 0.06f, c.step, 1);
    std::vector<std::string> stepped;
    for (const std::string &e : trace.events)
      if (e.rfind("step ", 0) == 0) stepped.push_back(e.substr(5, 1));
    EXPECT_EQ(stepped, c.steps);
    world.Vehicles().Clear();
  }
}

// The re-sort keeps a copy of each entity's position and scale beside its
// entry. Every frame setter makes it read them again, and the locality and
// level byte are always read from the entity: after each change, the level
// the re-sort gives is the one UpdatePrecisionClass computes from the
// entity itself, and it differs from the level before the change.
TEST_F(WorldListsTest, ReSortingFollowsEveryChangeOfTheFrameScaleAndLocality) {
  const float previousView = GViewDistance, previousObjects = GObjectViewDistance;
  GViewDistance = GObjectViewDistance = 800.0f;
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->_boundingSphere = 30;
  Matrix3P small = M3Identity;
  small.SetScale(0.1f, 0.1f, 0.1f);
  const auto placed = [](float distance) {
    Matrix4P frame = MIdentity;
    frame.SetPosition(Vector3P(distance, 0, 0));
    return frame;
  };
  // Radius 30 at 105 m measures 75 m (level 0); scaled by 0.1 it is 105 m
  // (level 1).
  struct Case {
    const char *name;
    float distance, scale;
    std::function<void(OpenEntity &)> change;
  };
  const Case cases[] = {
      {"SetPosition", 50, 1, [](OpenEntity &e) { e.SetPosition(Vector3P(2000, 0, 0)); }},
      {"SetTransform", 50, 1, [&](OpenEntity &e) { e.SetTransform(placed(500)); }},
      {"SetTransformGeneral", 50, 1, [&](OpenEntity &e) { e.SetTransformGeneral(placed(1200)); }},
      {"SetTransformCheckOrthogonal", 50, 1, [&](OpenEntity &e) { e.SetTransformCheckOrthogonal(placed(2000)); }},
      {"SetOrient", 105, 0.1f, [](OpenEntity &e) { e.SetOrient(Vector3P(0, 0, 1), Vector3P(0, 1, 0)); }},
      {"SetOrientation", 105, 1, [&](OpenEntity &e) { e.SetOrientation(small); }},
      {"SetOrientationGeneral", 105, 1, [&](OpenEntity &e) { e.SetOrientationGeneral(small); }},
      {"SetScale", 105, 1, [](OpenEntity &e) { e.SetScale(0.1f); }},
      {"SetLocal", 50, 1,
       [](OpenEntity &e) {
         e.SetLocal(false);
         e.SetPrec(2);
       }},
  };
  const Vector3P observer(0, 0, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<OpenEntity> entity = new OpenEntity(model, type);
    entity->SetScale(c.scale);
    entity->SetPosition(Vector3P(c.distance, 0, 0));
    world.Vehicles().Add(entity);
    world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleNear(), 0, &observer, 1);
    const int before = entity->GetList() == &world.Vehicles().VisibleNear() ? 0 : 1;
    // Listed in that level, its entry holds a current copy.
    world.RedistributeList(world.Vehicles(), world.Vehicles().Level(before), before, &observer, 1);
    ASSERT_EQ(entity->GetList(), &world.Vehicles().Level(before));
    c.change(*entity);
    const uint8_t prec = entity->GetPrec();
    const int expected = entity->UpdatePrecisionClass(&observer, 1);
    entity->SetPrec(prec);
    EXPECT_NE(expected, before);
    world.RedistributeList(world.Vehicles(), world.Vehicles().Level(before), before, &observer, 1);
    EXPECT_EQ(entity->GetList(), &world.Vehicles().Level(expected));
    world.Vehicles().Clear();
  }

  // Two lists that hold the same entity keep a copy each: one list reading
  // the moved entity again does not make the other's copy current.
  Ref<OpenEntity> shared = new OpenEntity(model, type);
  shared->SetPosition(Vector3P(50, 0, 0));
  world.Vehicles().AddToLevel(0, shared);
  world.SlowVehicles().AddToLevel(0, shared);
  world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleNear(), 0, &observer, 1);
  world.RedistributeList(world.SlowVehicles(), world.SlowVehicles().VisibleNear(), 0, &observer, 1);
  shared->SetPosition(Vector3P(500, 0, 0));
  world.RedistributeList(world.SlowVehicles(), world.SlowVehicles().VisibleNear(), 0, &observer, 1);
  EXPECT_EQ(shared->GetList(), &world.SlowVehicles().VisibleFar());
  world.RedistributeList(world.Vehicles(), world.Vehicles().VisibleNear(), 0, &observer, 1);
  EXPECT_EQ(Contents(world.Vehicles().VisibleFar()), (std::vector<Object *>{shared}));
  world.Vehicles().Clear();
  world.SlowVehicles().Clear();
  GViewDistance = previousView;
  GObjectViewDistance = previousObjects;
}

// The entries also copy the level byte and the locality, and a re-sort or
// a step answers from the copies while the entity noted no change. Each
// way of writing the level byte, the locality or the entity's list must
// reach the list whose copy it makes stale: after each change the re-sort
// puts the entity where UpdatePrecisionClass puts it and leaves the level
// byte as that gives it. The fast answer of a stale copy differs in every
// row.
TEST_F(WorldListsTest, ReSortingFollowsEveryWriteOfTheLevelLocalityAndList) {
  const float previousView = GViewDistance, previousObjects = GObjectViewDistance;
  GViewDistance = GObjectViewDistance = 800.0f; // level 0 up to 100 m, 1 up to 800 m
  const Vector3P observer(0, 0, 0);
  struct Case {
    const char *name;
    bool local;
    int prec;   // the level byte before the change
    float distance;
    // Makes the change; the entity is listed in the vehicles' level prec
    // and its entry holds current copies.
    std::function<void(World &, OpenEntity &)> change;
    int level;  // where the re-sort puts it afterwards
    int after;  // its level byte then
  };
  const Case cases[] = {
      {"SetPrec of a remote entity", false, 1, 50, [](World &, OpenEntity &e) { e.SetPrec(3); }, 3, 3},
      {"SetLocal", false, 2, 50, [](World &, OpenEntity &e) { e.SetLocal(true); }, 0, 0},
      {"UpdatePrecisionClass for other viewers", true, 0, 50,
       [](World &, OpenEntity &e) {
         const Vector3P far(2000, 0, 0);
         e.UpdatePrecisionClass(&far, 1);
       },
       0, 0},
      {"a network position update", false, 1, 50,
       [](World &, OpenEntity &e) {
         std::unique_ptr<NetworkMessage> message(CreateNetworkMessage(NMTUpdatePositionVehicle));
         auto &m = dynamic_cast<NetworkMessageUpdatePositionVehicle &>(*message);
         m.position = e.Position();
         m.orientation = e.Orientation();
         m.prec = 2;
         NetworkMessageContext context(message.get(), GetNetworkMessageFormat(NMTUpdatePositionVehicle),
                                       NMCUpdatePosition, false);
         ASSERT_EQ(e.TransferMsg(context), TMOK);
       },
       2, 2},
      {"the step of another list that holds it", false, 1, 50,
       [](World &w, OpenEntity &e) {
         // The slow list's walk stores level 3 in the entity, which names
         // the vehicles' list again, and that list has read it since.
         w.SlowVehicles().AddToLevel(0, &e);
         e.ForceList(&w.Vehicles().Level(1));
         const Vector3P observer(0, 0, 0);
         w.Vehicles().Level(1).Redistribute(1, &observer, 1);
         w.SimulateList(w.SlowVehicles().VisibleNear(), 0.0f, StepOp, 3);
       },
       3, 3},
      {"taken by another list, then moved", true, 0, 50,
       [](World &w, OpenEntity &e) {
         w.SlowVehicles().AddToLevel(0, &e);
         e.SetPosition(Vector3P(500, 0, 0));
       },
       1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
    entity->SetPosition(Vector3P(c.distance, 0, 0));
    entity->SetLocal(c.local);
    entity->SetPrec(uint8_t(c.prec));
    world.Vehicles().AddToLevel(c.prec, entity);
    // The first re-sort reads the entity and clears the change marks; the
    // second answers from the copies.
    for (int pass = 0; pass < 2; ++pass) {
      world.RedistributeList(world.Vehicles(), world.Vehicles().Level(c.prec), c.prec, &observer, 1);
      ASSERT_EQ(entity->GetList(), &world.Vehicles().Level(c.prec));
    }
    c.change(world, *entity);
    world.Vehicles().Level(c.prec).Redistribute(c.prec, &observer, 1);
    EXPECT_TRUE(world.Vehicles().Level(c.level).Find(entity) >= 0);
    EXPECT_EQ(entity->GetPrec(), c.after);
    // The slow answer, from the entity itself, agrees.
    EXPECT_EQ(entity->UpdatePrecisionClass(&observer, 1), c.level);
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
  }
  GViewDistance = previousView;
  GObjectViewDistance = previousObjects;
}


TEST_F(WorldListsTest, TheAIPassAndTheVerySlowShareStoreLevelZeroAfterEveryWriteOfTheLevel) {
  // Both store the level through the list's copy of the level byte, which
  // leaves the write out where the copy is current and already 0.
  const Vector3P observer(0, 0, 0);
  struct Case {
    const char *name;
    // Writes the level byte, or something the entry copies, of an entity
    // whose entry holds level 0 and current copies.
    std::function<void(World &, OpenEntity &)> change;
  };
  const Case cases[] = {
      {"SetPrec", [](World &, OpenEntity &e) { e.SetPrec(2); }},
      {"SetPrec to the same level", [](World &, OpenEntity &e) { e.SetPrec(0); }},
      {"SetLocal, then SetPrec", [](World &, OpenEntity &e) {
         e.SetLocal(false);
         e.SetPrec(3);
       }},
      {"UpdatePrecisionClass for other viewers", [](World &, OpenEntity &e) {
         const Vector3P far(2000, 0, 0);
         e.UpdatePrecisionClass(&far, 1);
       }},
      {"a network position update", [](World &, OpenEntity &e) {
         std::unique_ptr<NetworkMessage> message(CreateNetworkMessage(NMTUpdatePositionVehicle));
         auto &m = dynamic_cast<NetworkMessageUpdatePositionVehicle &>(*message);
         m.position = e.Position();
         m.orientation = e.Orientation();
         m.prec = 1;
         NetworkMessageContext context(message.get(), GetNetworkMessageFormat(NMTUpdatePositionVehicle),
                                       NMCUpdatePosition, false);
         ASSERT_EQ(e.TransferMsg(context), TMOK);
       }},
      {"the step of another list that holds it", [](World &w, OpenEntity &e) {
         EntityList &own = *e.GetList();
         w.SlowVehicles().AddToLevel(0, &e);
         w.SimulateList(w.SlowVehicles().VisibleNear(), 0.0f, StepOp, 3);
         e.ForceList(&own);
       }},
  };
  for (const bool verySlow : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (verySlow ? ", very slow share" : ", AI pass"));
      Ref<OpenEntity> entity = new OpenEntity(nullptr, type);
      entity->SetPosition(Vector3P(50, 0, 0));
      EntityList &list = verySlow ? world.VerySlowVehicles() : world.Vehicles().Level(0);
      if (verySlow) {
        // Alone in the list with a cursor at it: 50 x 0.1 x 0.2 is one.
        for (int i = 0; i < 49; ++i) list.Add(Make("pad" + std::to_string(i)));
        list.Add(entity);
      } else {
        world.Vehicles().AddToLevel(0, entity);
        // The re-sort reads the entity and clears the change marks, so
        // that the entry answers from its copies.
        for (int pass = 0; pass < 2; ++pass)
          world.RedistributeList(world.Vehicles(), world.Vehicles().Level(0), 0, &observer, 1);
      }
      auto pass = [&] {
        if (verySlow) {
          world.SetVerySlowVehiclesIndex(list.Find(entity));
          world.SimulateSlowLists(0.1f, SecondOp);
        } else {
          world.SimulateEntitiesAI(0.025f, nullptr, FLT_MAX);
        }
      };
      pass();
      ASSERT_EQ(entity->GetPrec(), 0);
      c.change(world, *entity);
      ASSERT_EQ(entity->GetList(), &list);
      pass();
      EXPECT_EQ(entity->GetPrec(), 0);
      if (!verySlow) {
        // The copy the list keeps agrees with the entity: a re-sort from
        // it gives the entity's own answer.
        entity->SetLocal(true);
        world.Vehicles().Level(0).Redistribute(0, &observer, 1);
        const int stored = entity->GetPrec();
        EXPECT_EQ(stored, entity->UpdatePrecisionClass(&observer, 1));
      }
      world.Vehicles().Clear();
      world.SlowVehicles().Clear();
      world.VerySlowVehicles().Clear();
    }
  }
}

} // namespace worldliststest
