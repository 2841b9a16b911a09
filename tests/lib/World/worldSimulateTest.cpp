// The world's frame step and entity step: substeps and remainder, the AI
// before the physics, the camera entity's catch-up, cloudlets, deletions in
// a step, re-sorting stamps, observer positions, frame time and budget, the
// stage order, drawing, save and load requests, the start of the
// simulation, exposure maps, hash checks and the base camera effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "El/QStream/bankPacker.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Memory/frameStore.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace worldsimulatetest {

// What happened during a frame, in order, from the world, the network, the
// engine and the entities.
struct FrameTrace {
  // Shared by the world, network, engine and entities of a test, so the order of calls across them
  // can be compared.
  std::vector<std::string> events;
  void Add(std::string event) { events.push_back(std::move(event)); }
  int IndexOf(const std::string &event, int from = 0) const {
    for (size_t i = size_t(from); i < events.size(); ++i)
      if (events[i] == event) return int(i);
    return -1;
  }
  int Count(const std::string &event) const { return int(std::count(events.begin(), events.end(), event)); }
  // Only the events of the names, in order.
  std::vector<std::string> Only(const std::vector<std::string> &names) const {
    std::vector<std::string> out;
    for (const std::string &e : events)
      if (std::find(names.begin(), names.end(), e) != names.end()) out.push_back(e);
    return out;
  }
};

// One Simulate or SimulateAI call of an entity.
struct SimCall {
  std::string name;
  // True for a SimulateAI call, false for a Simulate call.
  bool ai;
  float time;
  // The importance level passed to the step; the tests see 1 for a cloudlet and 3 for an entity
  // put on level 3.
  int level;
};

// Records its steps in the fixture's list and trace instead of moving, and can run a test's own
// action from inside a physics step.
class SimEntity : public entitytest::OpenEntity {
public:
  SimEntity(EntityType *type, std::vector<SimCall> &calls, FrameTrace &trace, std::string name)
      : OpenEntity(nullptr, type), _calls(calls), _trace(trace), _name(std::move(name)) {
    // Both intervals start at 0.025 s; tests that want no step to fall due on its own raise them
    // to 1 s.
    SetSimulationSteps(0.025f, 0.025f);
  }
  void Simulate(float deltaT, SimulationImportance level) override {
    _calls.push_back({_name, false, deltaT, level});
    _trace.Add("entity");
    // Called after the step is recorded, so a step that deletes its own entity still shows up in
    // the list.
    if (onStep) onStep();
  }
  // Adds no trace event and does not run onStep, so "entity" in a trace stands for physics steps
  // only.
  void SimulateAI(float deltaT, SimulationImportance level) override { _calls.push_back({_name, true, deltaT, level}); }
  std::function<void()> onStep;

private:
  // References into the fixture, whose list and trace are declared before the entities' holder and
  // therefore outlive them.
  std::vector<SimCall> &_calls;
  FrameTrace &_trace;
  std::string _name;
};

// A crewed vehicle with the network identity of its driver.
class PlayerCar : public Transport {
public:
  // The type is accepted but not used; the base gets null for it. The player number is what
  // matters: the observer test treats 2 and 3 as players and 1 as the AI.
  PlayerCar(EntityType *, int32_t player) : Transport(nullptr, nullptr, CreateObjectId{}), _player(player) {}
  int32_t GetRemotePlayer() const override { return _player; }

private:
  int32_t _player;
};

// Replaces the stages of a frame with trace entries, so a test sees when each one is called
// without running its real work. It also notes a few counters at the moment a stage runs, since
// their values after the frame would not show the order.
class StageWorld : public entitytest::WorldDouble {
public:
  explicit StageWorld(FrameTrace &trace) : _trace(trace) {}
  void SimulateDisplays(float deltaT) override {
    _trace.Add("SimulateDisplays");
    inputFrameAtDisplays = GInput().GetFrameNumber();
    globalFrameAtDisplays = GlobalFrameNumber();
    // Done from the displays stage, so the rest of the same frame finds the simulation as not
    // having run before and goes through its start.
    if (clearLastSimulationInDisplays) SetLastSimulationEnabled(false);
  }
  void SimulateCheats(float) override { globalFrameAtCheats = GlobalFrameNumber(); }
  void SimulateAI(float) override { _trace.Add("SimulateAI"); }
  void SimulateSound(float, float, Entity *, bool) override { _trace.Add("SimulateSound"); }
  void UpdateSensors() override { _trace.Add("UpdateSensors"); }
  void Draw(bool, Entity *, float, bool, float, UseWaitingTime &waiting, bool, float) override {
    _trace.Add("Draw");
    // Lets the work saved for waiting time run here. As "Draw" is traced first, that work appears
    // after it in the trace.
    waiting.UseTime();
  }
  void DrawHUD(bool) override { _trace.Add("DrawHUD"); }
  void PreloadAroundCamera(float limit) override { _trace.Add("PreloadAroundCamera " + std::to_string(int(limit))); }
  bool SaveGameType(int) override {
    _trace.Add("SaveGameType");
    // Counted at the moment of saving, because the lists after the frame would not tell whether
    // they were cleaned before or after the save.
    queuedAtSave = Vehicles().QueuedCount();
    presentAtSave = Vehicles().Size();
    return true;
  }
  // -1 means that no save took place, which keeps it apart from an empty list.
  int queuedAtSave = -1, presentAtSave = -1;

  int inputFrameAtDisplays = -1, globalFrameAtDisplays = -1, globalFrameAtCheats = -1;
  bool clearLastSimulationInDisplays = false;

  bool IsSimulationEnabled() const override { return simulationOpen; }
  bool simulationOpen = true;

  // A check whose queue entry went while it ran.
  void StartHashCheckAndDropItsEntry(int bank) {
    // Emptying the queue and then creating the check directly gives a running check with no entry
    // behind it, a state that AddHashCheck does not lead to by itself.
    _checkHashQueue.Clear();
    _checkHash = std::make_unique<BankHashCheck>(bank);
  }

private:
  FrameTrace &_trace;
};

// Traces the network's part in the frame and keeps the names of banks reported as changed.
class NetworkRecorder : public NetworkManager {
public:
  explicit NetworkRecorder(FrameTrace &trace) : _trace(trace) {}
  void FastUpdate() override {
    _trace.Add("FastUpdate");
    ++fastUpdates;
    // Passes the number of the call, so a test can act at a chosen point of the frame: by the
    // stage order checked below, the second call comes after the entity step and before drawing.
    if (onFastUpdate) onFastUpdate(fastUpdates);
  }
  int fastUpdates = 0;
  std::function<void(int)> onFastUpdate;
  void OnSimulate() override { _trace.Add("OnSimulate"); }
  bool HasServer() const override { return server; }
  // RString may hold a null pointer, from which a std::string must not be built, so null becomes
  // an empty name.
  void HackedData(const RString &name) override { hacked.push_back(name.Data() ? name.Data() : ""); }
  bool server = false;
  std::vector<std::string> hacked;

private:
  FrameTrace &_trace;
};

// The recording engine with its frame calls also in the shared trace.
class FrameEngine : public enginetest::RecordingEngine {
public:
  explicit FrameEngine(FrameTrace &trace) : _trace(trace) {}
  int32_t InitDraw(bool scene) override {
    _trace.Add("InitDraw");
    // The answer still comes from the recording engine, where a test can set it through
    // initDrawAnswers.
    return RecordingEngine::InitDraw(scene);
  }
  void BeforeDraw() override { _trace.Add("BeforeDraw"); }
  void NextFrame(bool drawn) override { _trace.Add("NextFrame"); }
  void NoDraw() override { _trace.Add("NoDraw"); }
  void NoFinishDraw() override { _trace.Add("NoFinishDraw"); }
  void Reset(bool full, bool textures) override {
    // The two flags become digits, so "Reset 11" is a full reset that includes the textures.
    _trace.Add(std::string("Reset ") + (full ? "1" : "0") + (textures ? "1" : "0"));
  }
  void BeginSaving() override { _trace.Add("BeginSaving"); }
  void EndSaving() override { _trace.Add("EndSaving"); }

private:
  FrameTrace &_trace;
};

// Traces its side on each exposure update, which shows both how many centres were updated and in
// what order.
class ExposureCenter : public AICenter {
public:
  ExposureCenter(int side, FrameTrace &trace) : AICenter(side), _trace(trace) {}
  void UpdateExposure() override { _trace.Add("exposure " + std::to_string(GetSide())); }

private:
  FrameTrace &_trace;
};

// Counts the load calls that reach it, for the test that hides it below two other displays.
class LoadingDisplay : public Display {
public:
  void LoadLastSave() override { ++loads; }
  int loads = 0;
};

// Makes the tracing world, network and engine the installed ones and starts both clocks at 0, so
// tests can compare absolute milliseconds.
class WorldSimulateTest : public ::testing::Test {
protected:
  WorldSimulateTest()
      : world(trace), network(trace), engine(trace), _previousWorld(GWorld), _previousEngine(GEngine) {
    GWorld = &world;
    GEngine = &engine;
    // SetInstance hands back the manager it replaces, which the destructor installs again.
    _previousNetwork = NetworkManager::SetInstance(&network);
    Glob().time = 0;
    Glob().uiTime = 0;
  }
  ~WorldSimulateTest() override {
    // The lists are emptied first, while this world, network and engine are still the installed
    // ones.
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.Animals().Clear();
    world.FastVehicles().Clear();
    world.Cloudlets().Clear();
    NetworkManager::SetInstance(_previousNetwork);
    GEngine = _previousEngine;
    GWorld = _previousWorld;
    Glob().time = 0;
    Glob().uiTime = 0;
  }
  SimEntity *Make(const std::string &name, const Vector3P &position = VZero) {
    auto *entity = new SimEntity(type, calls, trace, name);
    entity->Move(position);
    // The extra reference keeps the entity alive after the world has dropped it, so a test may
    // still use its pointer, for example to ask whether it is present.
    kept.push_back(Ref<SimEntity>(entity));
    return entity;
  }
  std::vector<SimCall> CallsOf(const std::string &name) const {
    std::vector<SimCall> out;
    for (const SimCall &c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  void Frame(float deltaT, bool scene = true, bool hud = true) { world.Simulate(deltaT, scene, hud); }

  // Declared before world, network and engine, which take a reference to it in their constructors.
  FrameTrace trace;
  std::vector<SimCall> calls;
  entitytest::EntityLines lines;
  Ref<entitytest::TestType> type = new entitytest::TestType();
  // Declared after the trace, the calls and the type, so the entities kept here are destroyed
  // before what they refer to.
  std::vector<Ref<SimEntity>> kept;
  StageWorld world;
  NetworkRecorder network;
  FrameEngine engine;

private:
  World *_previousWorld;
  Engine *_previousEngine;
  NetworkManager *_previousNetwork = nullptr;
};

// ---- the entity step ----

TEST_F(WorldSimulateTest, FramesRunWholeSubstepsWithTheAIFirstThenTheRemainder) {
  struct Case {
    float time;
    int substeps;
    float remainder;
  };
  // A substep runs only while more than 0.025 s is left, so the last full interval counts as
  // remainder: 0.1 s gives three substeps and 0.025, and a frame of exactly 0.025 s gives none.
  // 0.06 s gives two and 0.01. An empty frame makes no call at all.
  const Case cases[] = {{0.1f, 3, 0.025f}, {0.06f, 2, 0.01f}, {0.025f, 0, 0.025f}, {0.0f, 0, 0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.time);
    calls.clear();
    SimEntity *e = Make("e");
    world.Vehicles().Add(e);
    world.SimulateEntities(c.time, nullptr);
    const std::vector<SimCall> got = CallsOf("e");
    // Each substep makes an AI call and a physics call, and so does a remainder above 0. For 0.1 s
    // that is 2 * 3 + 2 = 8 calls.
    ASSERT_EQ(got.size(), size_t(2 * c.substeps + (c.remainder > 0 ? 2 : 0)));
    for (int i = 0; i < c.substeps; ++i) {
      EXPECT_TRUE(got[2 * i].ai) << "the AI steps before the physics in each substep";
      EXPECT_FALSE(got[2 * i + 1].ai);
      EXPECT_NEAR(got[2 * i + 1].time, 0.025f, 1e-6f);
    }
    if (c.remainder > 0) {
      EXPECT_TRUE(got[2 * c.substeps].ai);
      EXPECT_NEAR(got.back().time, c.remainder, 1e-6f);
    }
    // Otherwise the next case would step this entity along with its own, and both are named "e".
    world.Vehicles().Clear();
  }
}

TEST_F(WorldSimulateTest, SlowEntitiesStepOnceWithTheWholeFrame) {
  SimEntity *slow = Make("slow");
  slow->SetSimulationSteps(0.1f, 0.1f);
  world.SlowVehicles().Add(slow);
  world.SimulateEntities(0.1f, nullptr);
  const std::vector<SimCall> got = CallsOf("slow");
  // One call in all, not the pair of AI and physics that an entity in the vehicle list gets.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].time, 0.1f, 1e-6f);
}

TEST_F(WorldSimulateTest, TheCameraEntityOnAFarLevelUsesUpItsPendingTime) {
  SimEntity *camera = Make("camera");
  // With intervals of 1 s nothing is due in a frame of 0.01 s, so both calls below come from the
  // rule for the camera entity.
  camera->SetSimulationSteps(1.0f, 1.0f);
  world.Vehicles().AddToLevel(3, camera);
  world.SimulateEntities(0.01f, camera);
  const std::vector<SimCall> got = CallsOf("camera");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].ai);
  EXPECT_FALSE(got[1].ai);
  for (const SimCall &c : got) {
    EXPECT_EQ(c.level, 3);
    EXPECT_NEAR(c.time, 0.01f, 1e-6f);
  }
}

TEST_F(WorldSimulateTest, NearVehiclesWithinTwentyMetresTakeAllTheirAITime) {
  // The distance is measured from the scene camera, which is at the origin here, so 19 m and 21 m
  // lie on either side of the limit.
  SimEntity *inside = Make("inside", Vector3P(19, 0, 0));
  SimEntity *outside = Make("outside", Vector3P(21, 0, 0));
  for (SimEntity *e : {inside, outside}) {
    // The long interval keeps a regular AI step from falling due; the one AI call that appears is
    // owed to nearness alone.
    e->SetSimulationSteps(1.0f, 1.0f);
    world.Vehicles().Add(e);
  }
  world.SimulateEntities(0.01f, nullptr);
  auto aiCalls = [&](const std::string &name) {
    std::vector<SimCall> out;
    for (const SimCall &c : CallsOf(name))
      if (c.ai) out.push_back(c);
    return out;
  };
  ASSERT_EQ(aiCalls("inside").size(), 1u);
  EXPECT_NEAR(aiCalls("inside")[0].time, 0.01f, 1e-6f);
  EXPECT_TRUE(aiCalls("outside").empty()) << "an AI step waits for the AI interval";
}

TEST_F(WorldSimulateTest, ACloudletDeletedInItsStepGoesInTheSameFrame) {
  SimEntity *a = Make("a");
  SimEntity *b = Make("b");
  SimEntity *c = Make("c");
  // Capturing the plain pointer is enough, as the fixture holds a reference until the test ends.
  b->onStep = [b] { b->SetDelete(); };
  for (SimEntity *e : {a, b, c}) world.AddCloudlet(e);
  world.SimulateEntities(0.05f, nullptr);
  // The deleted cloudlet is gone when SimulateEntities returns, and the other two keep their
  // order.
  ASSERT_EQ(world.Cloudlets().Size(), 2);
  EXPECT_EQ(world.Cloudlets()[0].GetRef(), a);
  EXPECT_EQ(world.Cloudlets()[1].GetRef(), c);
  ASSERT_EQ(CallsOf("b").size(), 1u);
  EXPECT_EQ(CallsOf("b")[0].level, 1);
}

TEST_F(WorldSimulateTest, AnEntityDeletedByAnotherInTheStepStillStepsOnce) {
  // Away from the scene camera: no AI step in this frame.
  SimEntity *a = Make("a", Vector3P(100, 0, 0));
  SimEntity *b = Make("b", Vector3P(100, 0, 0));
  a->SetSimulationSteps(1.0f, 1.0f);
  b->SetSimulationSteps(1.0f, 1.0f);
  // a comes before b in the list, so b is already marked for deletion when its turn comes. It is
  // stepped all the same and leaves the list only afterwards.
  a->onStep = [b] { b->SetDelete(); };
  world.Vehicles().Add(a);
  world.Vehicles().Add(b);
  world.SimulateEntities(0.01f, nullptr);
  EXPECT_EQ(CallsOf("b").size(), 1u);
  EXPECT_FALSE(world.Vehicles().IsPresent(b));
  EXPECT_TRUE(world.Vehicles().IsPresent(a));
}

TEST_F(WorldSimulateTest, AttachedObjectsFollowTheirVehicleAfterTheSlowLists) {
  SimEntity *vehicle = Make("vehicle");
  vehicle->SetSimulationSteps(0.05f, 1.0f);
  world.SlowVehicles().Add(vehicle);
  vehicle->onStep = [vehicle] { vehicle->Move(Vector3P(10, 0, 0)); };
  SimEntity *rider = Make("rider");
  // The rider is in no list of the world and is moved only through this attachment, one metre
  // above the vehicle.
  AttachedOnVehicle attached(*rider, vehicle, Vector3P(0, 1, 0), Vector3P(0, 0, 1));
  world.SimulateEntities(0.05f, nullptr);
  // The vehicle reaches x = 10 only during its own step, so the rider being there after the same
  // call shows that attachments are placed after the slow vehicles have moved.
  EXPECT_NEAR(rider->Position().X(), 10.0f, 1e-5f);
  EXPECT_NEAR(rider->Position().Y(), 1.0f, 1e-5f);
}

// ---- distribution ----

TEST_F(WorldSimulateTest, TheLevelPairsAreResortedAtTheirIntervals) {
  // Both stamps start at 0 and an interval must be exceeded, not just reached: at 1000 ms the near
  // pair is still left alone and at 1001 it is sorted. At 1501 the far pair passes its 1500, while
  // the near pair is only 500 ms past its last sort.
  Glob().time = 1000;
  world.SimulateEntities(0, nullptr);
  EXPECT_EQ(world._nearImportanceDistributionTime, 0);
  Glob().time = 1001;
  world.SimulateEntities(0, nullptr);
  EXPECT_EQ(world._nearImportanceDistributionTime, 1001);
  EXPECT_EQ(world._farImportanceDistributionTime, 0) << "the invisible pair waits 1.5 s";
  Glob().time = 1501;
  world.SimulateEntities(0, nullptr);
  EXPECT_EQ(world._farImportanceDistributionTime, 1501);
  EXPECT_EQ(world._nearImportanceDistributionTime, 1001);
}

TEST_F(WorldSimulateTest, ObserverPositionsFollowTheCameraAndThePlayers) {
  AutoArray<Vector3P> positions;
  // Nothing: the scene camera (none here: the origin).
  world.CollectObserverPositions(positions);
  ASSERT_EQ(positions.Size(), 1);
  EXPECT_EQ(positions[0], VZero);

  // Single player: the camera object.
  SimEntity *camera = Make("camera", Vector3P(5, 0, 7));
  world.SetCameraOnObject(camera);
  // The same array is used throughout; the size stays 1 because each call replaces the contents
  // instead of adding to them.
  world.CollectObserverPositions(positions);
  ASSERT_EQ(positions.Size(), 1);
  EXPECT_EQ(positions[0], Vector3P(5, 0, 7));

  // Network: two players 5 m apart, the camera on one adds nothing.
  world.SetMode(0);
  // Only the player number tells these apart. The third car has number 1 and must not count as a
  // player's.
  Ref<PlayerCar> first = new PlayerCar(type, 2), second = new PlayerCar(type, 3), ai = new PlayerCar(type, 1);
  first->Move(Vector3P(100, 0, 0));
  second->Move(Vector3P(105, 0, 0));
  ai->Move(Vector3P(300, 0, 0));
  world.Vehicles().Add(first);
  world.Vehicles().Add(second);
  world.Vehicles().Add(ai);
  world.SetCameraOnObject(first);
  world.CollectObserverPositions(positions);
  // Players 5 m apart are not merged into one position, and the camera on the first car does not
  // repeat it.
  ASSERT_EQ(positions.Size(), 2);
  EXPECT_EQ(positions[0], Vector3P(100, 0, 0));
  EXPECT_EQ(positions[1], Vector3P(105, 0, 0));

  AutoArray<Ref<Entity>> players;
  world.CollectPlayerVehicles(players);
  ASSERT_EQ(players.Size(), 2) << "the AI-driven vehicle is no player's";

  // A camera effect: only its position.
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  Matrix4P transform = MIdentity;
  transform.SetPosition(Vector3P(1, 2, 3));
  effect->SetTransform(transform);
  // The players and the camera object are still set, so the single position below shows that a
  // camera effect comes before both.
  world.SetCameraEffect(effect);
  world.CollectObserverPositions(positions);
  ASSERT_EQ(positions.Size(), 1);
  EXPECT_EQ(positions[0], Vector3P(1, 2, 3));
  world.SetCameraEffect(nullptr);
  world.SetCameraOnObject(nullptr);
}

// ---- frame time ----

TEST_F(WorldSimulateTest, TheClocksGrowByTheRoundedFrameTimes) {
  const int32_t frame = GlobalFrameNumber();
  Frame(0.0166f);
  // 16.6 ms is rounded to 17, not cut to 16.
  EXPECT_EQ(Glob().time, 17);
  EXPECT_EQ(Glob().uiTime, 17);
  EXPECT_EQ(GlobalFrameNumber(), frame + 1);

  world.SetTimeAcceleration(4);
  Frame(1.0f);
  // Four times 1 s would be 4 s of game time. The cap makes it 100 ms, so the game clock reads 17
  // + 100, while the interface clock takes the full real second: 17 + 1000.
  EXPECT_EQ(Glob().time, 117) << "accelerated time is capped at 0.1 s";
  EXPECT_EQ(Glob().uiTime, 1017);
}

TEST_F(WorldSimulateTest, AClosedSimulationGateHoldsTheGameClockButNotTheInterfaceClock) {
  SimEntity *e = Make("e");
  world.Vehicles().Add(e);
  world.simulationOpen = false;
  Frame(0.0166f);
  EXPECT_TRUE(CallsOf("e").empty()) << "no entity steps";
  // The interface clock still gains its 17 ms, so menus go on while the game stands still.
  EXPECT_EQ(Glob().time, 0);
  EXPECT_EQ(Glob().uiTime, 17);
  world.simulationOpen = true;
  Frame(0.0166f);
  EXPECT_FALSE(CallsOf("e").empty());
  EXPECT_EQ(Glob().time, 17);
  world.Vehicles().Clear();
}

TEST_F(WorldSimulateTest, TheFrameBudgetTable) {
  struct Case {
    bool drawing, locked;
    float toNext, spent, budget;
  };
  // Unlocked drawing fits 0.05 s less the time already spent, with a floor of 0.003: 0.05 - 0.01 =
  // 0.04, but 0.05 - 0.049 = 0.001 is raised. Without drawing the whole 0.05 is given although
  // 0.04 is spent. With the lock, the time to the next refresh decides: 0.005 for 3 and 0.003 for
  // 1.
  const Case cases[] = {
      {false, false, 0, 0.04f, 0.05f}, {true, false, 0, 0.049f, 0.003f}, {true, false, 0, 0.01f, 0.04f},
      {true, true, 3, 0, 0.005f},      {true, true, 1, 0, 0.003f},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(World::FrameBudget(c.drawing, c.locked, 1.0f / 60, c.toNext, c.spent), c.budget, 1e-6f)
        << c.drawing << c.locked << " " << c.toNext << " " << c.spent;
}

TEST_F(WorldSimulateTest, RefreshBasedTimingCapsItsCorrection) {
  const float p = 1.0f / 60;
  // Two periods plus a correction of three: 2/60 + 3/60 = 0.08333. The world keeps the correction,
  // here 0.05.
  EXPECT_NEAR(world.RefreshBasedFrameTime(p, 2, 3), 0.0833333f, 1e-6f);
  EXPECT_NEAR(world.GetFrameTimeCorrection(), 0.05f, 1e-6f);

  // New worlds, because the correction kept from the call above would enter the result. 200
  // periods would be 3.33 s; the cap is 0.2 s normally and 2 s in mode 0.
  StageWorld single(trace), network(trace);
  network.SetMode(0);
  EXPECT_NEAR(single.RefreshBasedFrameTime(p, 2, 200), 2 * p + 0.2f, 1e-6f);
  EXPECT_NEAR(network.RefreshBasedFrameTime(p, 2, 200), 2 * p + 2.0f, 1e-6f);
}

TEST_F(WorldSimulateTest, BackgroundPreloadTimeFromTheRemainingTime) {
  // The values fit a quarter of the time above 0.04 s, with at most 0.01: 0.05 gives 0.01 / 4 =
  // 0.0025, and 0.1 would give 0.015 but is held at 0.01.
  const float cases[][2] = {{0.04f, 0}, {0.05f, 0.0025f}, {0.06f, 0.005f}, {0.1f, 0.01f}};
  for (const auto &c : cases) EXPECT_NEAR(World::BackgroundPreloadTime(c[0]), c[1], 1e-6f) << c[0];
}

// ---- stages ----

TEST_F(WorldSimulateTest, StagesRunInTheirOrder) {
  SimEntity *e = Make("e");
  world.Vehicles().Add(e);
  // A deferred button press is turned into a key code by the next frame, which also clears this
  // flag.
  GInput().deferredMouseButton = true;
  const int32_t inputFrame = GInput().GetFrameNumber();
  const int32_t globalFrame = GlobalFrameNumber();
  Frame(0.05f);

  // The input frame number moves before the displays run. The global one moves after them but
  // before the cheats.
  EXPECT_EQ(world.inputFrameAtDisplays, inputFrame + 1);
  EXPECT_EQ(world.globalFrameAtDisplays, globalFrame);
  EXPECT_EQ(world.globalFrameAtCheats, globalFrame + 1);

  const std::vector<std::string> order = trace.Only(
      {"FastUpdate", "OnSimulate", "entity", "Draw", "DrawHUD", "NextFrame", "BeforeDraw", "InitDraw"});
  // Folds a run of entity steps into one, since their number depends on the frame length. Other
  // events stay even when repeated, so a doubled network update would still fail the comparison.
  std::vector<std::string> collapsed;
  for (const std::string &s : order)
    if (collapsed.empty() || collapsed.back() != s || s != "entity") collapsed.push_back(s);
  // The network is updated six times a frame, around each longer stage. Tests that act on a
  // numbered FastUpdate depend on this sequence.
  const std::vector<std::string> expected = {"FastUpdate", "OnSimulate", "entity",  "FastUpdate", "BeforeDraw",
                                             "InitDraw",   "FastUpdate", "Draw",    "FastUpdate", "DrawHUD",
                                             "FastUpdate", "NextFrame",  "FastUpdate"};
  EXPECT_EQ(collapsed, expected);

  ASSERT_EQ(GInput().frameKeyCodes.Size(), 1);
  EXPECT_EQ(GInput().frameKeyCodes[0].code, 0x10081);
  EXPECT_EQ(GInput().frameKeyCodes[0].value, 1.0f);
  EXPECT_FALSE(GInput().deferredMouseButton);
  EXPECT_EQ(GGlobalBudget().Reserve(6), 0.0f);

  trace.events.clear();
  // In a viewer world the network's OnSimulate is left out. The key code of the frame before is
  // gone too, as the codes last for one frame only.
  world._viewerWorld = true;
  Frame(0.05f);
  EXPECT_EQ(trace.Count("OnSimulate"), 0);
  EXPECT_EQ(GInput().frameKeyCodes.Size(), 0);
}

TEST_F(WorldSimulateTest, AnEngineThatCannotDrawSkipsTheHUDButStepsEntities) {
  world.Vehicles().Add(Make("e"));
  // The first InitDraw answers 0, meaning that nothing can be drawn. The entity step comes earlier
  // in the frame and is therefore not affected.
  engine.initDrawAnswers = {0};
  Frame(0.05f);
  EXPECT_EQ(trace.Count("NoFinishDraw"), 1);
  EXPECT_EQ(trace.Count("DrawHUD"), 0);
  EXPECT_GT(trace.Count("entity"), 0);
}

TEST_F(WorldSimulateTest, ADeviceResetPreloadsAndInitialisesAgain) {
  engine.resetRequest = Engine::ResetRequestDevice;
  Frame(0.05f);
  // The frame clears the request itself; otherwise the next frame would reset the device again.
  EXPECT_EQ(engine.resetRequest, 0);
  // InitDraw is called a second time because the first one came before the reset.
  EXPECT_EQ(trace.Only({"InitDraw", "Reset 11", "PreloadAroundCamera 15"}),
            (std::vector<std::string>{"InitDraw", "Reset 11", "PreloadAroundCamera 15", "InitDraw"}));
}

TEST_F(WorldSimulateTest, NoDrawFlagsMeanNoInitDraw) {
  Frame(0.05f, false, false);
  EXPECT_EQ(trace.Count("InitDraw"), 0);
  // With neither scene nor HUD wanted, NoDraw takes the place of InitDraw, and the frame still
  // ends with NoFinishDraw.
  EXPECT_EQ(trace.Count("NoDraw"), 1);
  EXPECT_EQ(trace.Count("NoFinishDraw"), 1);
  EXPECT_EQ(trace.Count("DrawHUD"), 0);
}

TEST_F(WorldSimulateTest, WaitingTimeWorkRunsWhereTheEngineWantsIt) {
  const std::vector<std::string> names = {"SimulateAI", "SimulateSound", "UpdateSensors", "BeforeDraw", "Draw",
                                          "NextFrame"};
  // When the engine skips waiting time, AI and sound run before drawing and the sensors after
  // NextFrame. Otherwise all three run from within Draw, through the waiting object that
  // StageWorld::Draw uses.
  engine.skipsWaitingTime = true;
  Frame(0.05f);
  EXPECT_EQ(trace.Only(names), (std::vector<std::string>{"SimulateAI", "SimulateSound", "BeforeDraw", "Draw",
                                                         "NextFrame", "UpdateSensors"}));
  trace.events.clear();
  engine.skipsWaitingTime = false;
  Frame(0.05f);
  EXPECT_EQ(trace.Only(names), (std::vector<std::string>{"BeforeDraw", "Draw", "SimulateAI", "SimulateSound",
                                                         "UpdateSensors", "NextFrame"}));
}

// ---- requests ----

TEST_F(WorldSimulateTest, ASaveRequestCleansTheListsAndSavesBetweenTheEngineCalls) {
  SimEntity *player = Make("player");
  // A player who is alive and a mission name are both conditions of CanSaveGame; without them the
  // request would be dropped.
  world.SetRealPlayer(player);
  world._missionName = "mission";
  SimEntity *gone = Make("gone");
  gone->SetSimulationSteps(1.0f, 1.0f);
  world.Vehicles().Add(gone);
  // Turning saving off with the second flag set asks for one last save first, so the request is
  // open and saving is disabled only after it.
  world.EnableSaving(false, true);
  EXPECT_TRUE(world.IsSaveRequested());
  EXPECT_TRUE(world.IsSavingDisabledAfterSave());
  // Deleted after the entity step (by the network's update of stage 8).
  network.onFastUpdate = [gone](int n) {
    // By the second update the entity step is over, so its cleaning of the lists does not see this
    // deletion. The save has to clean them itself, which the two zeros below confirm.
    if (n == 2) gone->SetDelete();
  };
  Frame(0.0f);
  network.onFastUpdate = nullptr;
  EXPECT_EQ(trace.Only({"BeginSaving", "SaveGameType", "EndSaving"}),
            (std::vector<std::string>{"BeginSaving", "SaveGameType", "EndSaving"}));
  EXPECT_EQ(world.queuedAtSave, 0);
  EXPECT_EQ(world.presentAtSave, 0);
  EXPECT_FALSE(world.IsSaveRequested());
  EXPECT_FALSE(world.IsSavingDisabledAfterSave());
  // The last save has been made, so the switch given to EnableSaving now takes effect.
  EXPECT_FALSE(world.IsSavingEnabled());

  world.EnableSaving(true, false);
  EXPECT_TRUE(world.IsSavingEnabled());
  world.SetRealPlayer(nullptr);
}

TEST_F(WorldSimulateTest, EachFailedSaveConditionDropsTheRequest) {
  SimEntity *player = Make("player");
  SimEntity *dead = Make("dead");
  dead->SetDamage(1.0f);
  struct Case {
    const char *what;
    std::function<void(StageWorld &)> spoil;
  };
  // Each entry breaks one condition of a world that could otherwise save, so a failing case names
  // the condition that is no longer checked.
  const Case cases[] = {
      {"saving disabled", [](StageWorld &w) { w.EnableSaving(false, false); }},
      {"a network client", [](StageWorld &w) { w.SetMode(0); }},
      {"mission parameters", [](StageWorld &w) { w._missionHasParameters = true; }},
      {"no mission name", [](StageWorld &w) { w._missionName = RString(); }},
      {"a destroyed player", [dead](StageWorld &w) { w.SetRealPlayer(dead); }},
      {"the mission ended", [](StageWorld &w) { w._endMission = 1; }},
      {"saving false", [](StageWorld &w) { w._missionSaving = 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StageWorld w(trace);
    w.SetRealPlayer(player);
    w._missionName = "mission";
    // Checked before spoiling, so the refusal that follows can only come from the spoiled
    // condition.
    EXPECT_TRUE(w.CanSaveGame());
    c.spoil(w);
    EXPECT_FALSE(w.CanSaveGame());
    trace.events.clear();
    // The frame runs with this case's world as the global one. It is put back right after, because
    // w ends with the loop pass.
    GWorld = &w;
    w.RequestSave();
    bool scene = true, hud = true;
    w.Simulate(0.0f, scene, hud);
    GWorld = &world;
    EXPECT_EQ(trace.Count("SaveGameType"), 0);
    // The refused request is dropped, not held until saving becomes possible.
    EXPECT_FALSE(w.IsSaveRequested());
    w.SetRealPlayer(nullptr);
  }
}

TEST_F(WorldSimulateTest, ALoadRequestReachesTheMissionDisplayThroughChildDisplays) {
  Ref<Display> top = new Display();
  auto *middle = new Display();
  auto *mission = new LoadingDisplay();
  // Only the innermost display carries the mission's id, so the search has to go down through both
  // parents.
  mission->SetIDD(World::MissionDisplayIDD);
  top->SetChild(middle);
  middle->SetChild(mission);
  world.SetOptions(top);
  world.RequestLoad();
  Frame(0.0f);
  EXPECT_EQ(mission->loads, 1);
  EXPECT_FALSE(world.IsLoadRequested());
  world.SetOptions(nullptr);
}

TEST_F(WorldSimulateTest, TheFirstEnabledFrameStartsTheSimulationOnce) {
  // Clears the mark of an earlier simulated frame from within the frame, which makes this one
  // count as the first.
  world.clearLastSimulationInDisplays = true;
  const int resets = GInput().GetStateResets();
  Frame(0.05f);
  EXPECT_EQ(lines.Count("log: * Starting simulation"), 1);
  ASSERT_EQ(engine.CallsOf("ResetFrameHistory").size(), 1u);
  EXPECT_EQ(engine.CallsOf("ResetFrameHistory")[0].args, std::vector<double>{50});
  EXPECT_EQ(GInput().GetStateResets(), resets + 1);
  world.clearLastSimulationInDisplays = false;
  // The mark set by the first frame is now left alone, so the start is not repeated and the log
  // count stays at 1.
  Frame(0.05f);
  EXPECT_EQ(lines.Count("log: * Starting simulation"), 1);
}

TEST_F(WorldSimulateTest, ExposureMapsRotateTheirFirstCentre) {
  // Five centres are set but each frame is expected to update four. The frame's first centre moves
  // on by one side each time.
  for (int side : {0, 1, 2, 3, 7}) world.SetCenter(side, new ExposureCenter(side, trace));
  std::vector<std::string> firsts;
  for (int frame = 0; frame < 4; ++frame) {
    trace.events.clear();
    Frame(0.05f);
    std::vector<std::string> got = trace.Only({"exposure 0", "exposure 1", "exposure 2", "exposure 3", "exposure 7"});
    ASSERT_EQ(got.size(), 4u);
    firsts.push_back(got[0]);
  }
  EXPECT_EQ(firsts, (std::vector<std::string>{"exposure 0", "exposure 1", "exposure 2", "exposure 3"}));
  trace.events.clear();
  // A frame of no length updates no exposure map.
  Frame(0.0f);
  EXPECT_EQ(trace.Count("exposure 0") + trace.Count("exposure 1"), 0);
  for (int side : {0, 1, 2, 3, 7}) world.SetCenter(side, nullptr);
}

// ---- hash checks ----

TEST_F(WorldSimulateTest, HashCheckQueueOrderAndRefusals) {
  const int banks = GFileBanks.Size();
  // The index equal to the bank count is one past the end. Adding accepts it; the refusal, with
  // its log line, comes when the queue is processed, and the entry is dropped.
  world.AddHashCheck(banks, 0);
  world.SimulateHashChecks();
  EXPECT_EQ(lines.Count("log: Bank index out of range"), 1);
  EXPECT_EQ(world.HashCheckQueue().Size(), 0);

  auto order = [&] {
    std::vector<int> out;
    for (int i = 0; i < world.HashCheckQueue().Size(); ++i) out.push_back(world.HashCheckQueue()[i].bankIndex);
    return out;
  };
  // The queue is not processed from here on, so the numbers need not belong to loaded banks.
  world.AddHashCheck(10, 0);
  world.AddHashCheck(12, 0);
  world.AddHashCheck(11, 0);
  // A new entry goes right behind the front one, which is why 11 ends up before 12. Adding 12
  // again moves it to that second place, while the front entry keeps its position when it is added
  // again.
  EXPECT_EQ(order(), (std::vector<int>{10, 11, 12}));
  world.AddHashCheck(12, 0);
  EXPECT_EQ(order(), (std::vector<int>{10, 12, 11}));
  world.AddHashCheck(10, 0);
  EXPECT_EQ(order(), (std::vector<int>{10, 12, 11}));
  // -1 asks for all banks and is refused while entries are waiting; the queue stays as it was.
  world.AddHashCheck(-1, 0);
  EXPECT_EQ(lines.Count("log: Cannot add all banks when check is in progress"), 1);
  EXPECT_EQ(order(), (std::vector<int>{10, 12, 11}));
}

// Two small banks of the same files, the second with one byte changed
// after its trailer was written; both loaded into the bank list.
class HashBanks {
public:
  HashBanks() {
    dir.Write("src/a.txt", "some text of the first file\r\n");
    dir.Write("src/b.txt", std::string(3000, 'x'));
    BankPacker packer;
    const std::string good = dir / "good.pbo";
    EXPECT_EQ(packer.CreateBank(good.c_str(), (dir / "src").c_str(), false, true, nullptr, nullptr, nullptr, 0,
                                nullptr, 0),
              0);
    std::string bytes = testsupport::TempDir::Read(good);
    // Exchanges one letter without changing the length, so all offsets stay right and only the
    // hash differs. The text must lie uncompressed in the bank for the search to find it.
    bytes[bytes.find("first file")] = 'F';
    dir.Write("changed.pbo", bytes);
    const std::string folder = dir.Path().string() + "/";
    EXPECT_FALSE(GFileBanks.Load(folder.c_str(), "", "good", false).IsEmpty());
    // A loaded bank is appended to the list, so its index is the last one.
    goodIndex = GFileBanks.Size() - 1;
    EXPECT_FALSE(GFileBanks.Load(folder.c_str(), "other\\", "changed", false).IsEmpty());
    changedIndex = GFileBanks.Size() - 1;
  }
  // This body runs before dir is destroyed, so the banks are released while their files still
  // exist.
  ~HashBanks() { GFileBanks.ClearBanks(); }
  std::string Name(int index) const { return GFileBanks[index].GetOpenName().Data(); }

  testsupport::TempDir dir;
  int goodIndex = -1, changedIndex = -1;
};

TEST_F(WorldSimulateTest, HashChecksReportMatchesAndMismatchesByKind) {
  HashBanks banks;
  world.AddHashCheck(banks.goodIndex, 0);
  world.AddHashCheck(banks.changedIndex, 0);
  // A check is spread over many calls. The loop ends when the queue is empty and no check is
  // running; the upper limit keeps a check that never ends from hanging the test.
  for (int i = 0; i < 10000 && (world.HashCheckQueue().Size() > 0 || world.IsHashCheckRunning()); ++i)
    world.SimulateHashChecks();
  EXPECT_EQ(lines.Count("log: Hash of " + banks.Name(banks.goodIndex) + " checked."), 1);
  // A mismatch of kind 0 goes to the network as the name of the bank, while a match only leaves a
  // log line.
  EXPECT_EQ(network.hacked, std::vector<std::string>{banks.Name(banks.changedIndex)});

  lines.lines.clear();
  network.hacked.clear();
  // With kind 2 the same changed bank reaches neither the network nor the log.
  world.AddHashCheck(banks.changedIndex, 2);
  for (int i = 0; i < 10000 && (world.HashCheckQueue().Size() > 0 || world.IsHashCheckRunning()); ++i)
    world.SimulateHashChecks();
  EXPECT_TRUE(network.hacked.empty());
  EXPECT_FALSE(lines.Has("checked"));
  EXPECT_FALSE(world.IsHashCheckRunning());
}

TEST_F(WorldSimulateTest, ACheckThatEndsWithoutItsQueueEntryIsReportedAndDropped) {
  HashBanks banks;
  world.StartHashCheckAndDropItsEntry(banks.changedIndex);
  // Drops the lines written so far, so the search below sees only those of the check itself.
  lines.lines.clear();
  for (int i = 0; i < 10000 && world.IsHashCheckRunning(); ++i) world.SimulateHashChecks();
  EXPECT_FALSE(world.IsHashCheckRunning());
  // The log holds the text of the condition that did not hold, so this string has to follow its
  // wording in the world's code.
  EXPECT_TRUE(lines.Has("_checkHashQueue.Size() > 0"));
  EXPECT_TRUE(network.hacked.empty()) << "no entry to report the mismatch for";
  EXPECT_EQ(world.HashCheckQueue().Size(), 0);
}

// ---- camera effect ----

TEST_F(WorldSimulateTest, ABaseCameraEffectEndsInItsFirstFrame) {
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  EXPECT_EQ(effect->GetFOV(), -1.0f);
  EXPECT_FALSE(effect->IsInside());
  EXPECT_EQ(effect->GetHUDEnabled(), 0);
  world.SetCameraEffect(effect);
  // The suspension is set by hand to show that the end of the effect also lifts it.
  world.SetPlayerSuspended(true);
  Frame(0.05f);
  EXPECT_EQ(world.GetCameraEffect(), nullptr);
  EXPECT_FALSE(world.IsPlayerSuspended());
}

// Differs from the base only in its type, which the saved text shows as 2.
class TrackingEffect : public CameraEffect {
public:
  using CameraEffect::CameraEffect;
  int GetType() const override { return TypeTracking; }
};

// Saves the effect into memory and returns the text, so tests can look for single keys. A failed
// save is reported in the calling test.
std::string SavedEffectText(CameraEffect &effect) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(effect.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

TEST_F(WorldSimulateTest, ACameraEffectSavesItsTypeOnlyWhenNotZero) {
  SimEntity *target = Make("target");
  Ref<CameraEffect> base = new CameraEffect(target);
  base->SetTransform(MIdentity);
  const std::string text = SavedEffectText(*base);
  // The base type is 0 and is left out of the text.
  EXPECT_EQ(text.find("type"), std::string::npos) << text;
  EXPECT_NE(text.find("obj"), std::string::npos) << text;
  EXPECT_NE(text.find("transform"), std::string::npos) << text;

  Ref<CameraEffect> tracking = new TrackingEffect(nullptr);
  tracking->SetTransform(MIdentity);
  EXPECT_NE(SavedEffectText(*tracking).find("type=2"), std::string::npos) << SavedEffectText(*tracking);
}

TEST_F(WorldSimulateTest, AFailedObjectTransferReportsItsStatement) {
  SimEntity *target = Make("target");
  Ref<CameraEffect> effect = new CameraEffect(target);
  effect->SetTransform(MIdentity);
  // A closed sub-archive has nowhere to put the reference.
  ParamArchiveSave ar(1);
  ParamArchive closed;
  // Opened and closed again before use, so the transfer inside Serialize must fail and its error
  // has to come back to the caller.
  ASSERT_TRUE(ar.OpenSubclass("effect", closed));
  ar.CloseSubclass(closed);
  EXPECT_NE(effect->Serialize(closed), LSOK);
  // The message quotes the failing statement word for word, so changing that call in Serialize
  // means changing this text too.
  EXPECT_TRUE(lines.Has("Error in statement: ar.SerializeRef(\"obj\", _object, 1)"))
      << ::testing::PrintToString(lines.lines);
}

TEST_F(WorldSimulateTest, AnEffectKeepsRunningWhenItsObjectIsDestroyed) {
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  {
    // Not created with Make, which would keep a second reference. Here the block holds the only
    // one, and the entity is destroyed at its end.
    Ref<SimEntity> target = new SimEntity(type, calls, trace, "target");
    effect->SetObject(target);
    EXPECT_EQ(effect->GetObject(), target.GetRef());
  }
  // The effect does not keep its object alive, and its link becomes null when the object goes.
  EXPECT_EQ(effect->GetObject(), nullptr);
  // Simulating with no object must work, as the target of a running effect can disappear at any
  // time.
  effect->Simulate(0.1f);
  EXPECT_EQ(effect->GetFOV(), -1.0f);
}

} // namespace worldsimulatetest
