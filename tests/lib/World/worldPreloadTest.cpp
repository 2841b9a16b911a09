// The preload around the camera: its distances, the synchronous loop with
// its log lines and closing steps, the asynchronous preload of network
// games, the background preload, the locked land region's walk and the
// land-square readiness test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace worldpreloadtest {

// A landscape whose preload, sky and square readiness the test scripts;
// the square locks it is asked for are recorded.
class ScriptedLand : public Landscape {
public:
  // The base constructor receives GEngine as it is at this moment, so the fixture sets that global
  // before it builds its land.
  ScriptedLand() : Landscape(GEngine, nullptr, true) {}
  bool PreloadData(const Vector3P &position, float range, float timeBudget, float quality, const Object *exclude,
                   bool noDelay, float keepTime, bool verbose, const Vector3P *viewer, float viewFactor) override {
    // Just the three values the tests check are kept. The same `ready` flag answers each call, so
    // a test decides whether landscape passes succeed without loading any data.
    preloads.push_back({range, timeBudget, quality});
    return ready;
  }
  bool AreLandscapeModelsReady() override { return skyReady; }
  int ObjectListReady(int priority, int x, int z) override {
    // Requests go into a vector because the tests check their order and number. Priorities go into
    // a set, so comparing it with a single value proves that no request used another one.
    requests.push_back({x, z});
    priorities.insert(priority);
    return notReady.count({x, z}) ? 0 : 1;
  }
  bool UseObjectsKept(int x, int z) override {
    // The lock is granted whatever the readiness, and the set ignores repeats: it shows which
    // squares were ever locked, not how often or whether they still are.
    kept.insert({x, z});
    return true;
  }
  void ReleaseObjectsKept(int x, int z) override { released.insert({x, z}); }

  struct Preload {
    float range, time, quality;
  };
  bool ready = true, skyReady = true;
  std::set<std::pair<int, int>> notReady, kept, released;
  std::vector<std::pair<int, int>> requests;
  std::set<int> priorities;
  std::vector<Preload> preloads;
};

// The world with a test clock: every preparation of a pass moves it on by
// `passSeconds`; the camera placement is only counted.
class PreloadWorld : public entitytest::WorldDouble {
public:
  double PreloadClock() const override { return clock; }
  float TerrainViewDistance() const override { return terrainView; }
  void PrepareDraw(Object *, bool grow, float distance) override {
    radii.push_back(distance);
    // Time moves here and nowhere else in this double, so a preload's duration is its number of
    // passes times `passSeconds`. Eleven passes at 0.01 give 0.11 s on any machine.
    clock += passSeconds;
  }
  float SetupCamera(Engine *, float) override {
    ++setups;
    return 0;
  }
  mutable double clock = 0;
  double passSeconds = 0.01;
  float terrainView = 1200;
  std::vector<float> radii;
  int setups = 0;
};

class PreloadScene : public SceneDouble {
public:
  int GetNearDetailCount() const override { return nearDetail; }
  int nearDetail = 0;
};

// The application clock the test sets and the debug lines.
class PreloadFrame : public AppFrameFunctions {
public:
  // The constructor puts this object in front of the current frame functions and the destructor
  // puts the old ones back. A copy would restore the old pointer while the first object is still
  // in use, which is why copying is deleted.
  PreloadFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~PreloadFrame() override { GFrameFunctions = _previous; }
  PreloadFrame(const PreloadFrame &) = delete;
  PreloadFrame &operator=(const PreloadFrame &) = delete;
  int32_t AppTimeMs() override { return now; }
  void LogLine(const char *format, va_list args) override {
    char text[512];
    // The size bound cuts a longer line to 511 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    logs.push_back(text);
  }
  // Milliseconds. The clock stands still unless a test changes it, so a deadline can be computed
  // exactly: a 10 s limit ends at 5000 + 10 * 1000 = 15000.
  int32_t now = 5000;
  std::vector<std::string> logs;

private:
  AppFrameFunctions *_previous;
};

class CountingTextBank : public enginetest::NamedTextBank {
public:
  void PreloadNotify(int32_t flag) override { notices.push_back(flag); }
  std::vector<int32_t> notices;
};

class PreloadEngine : public enginetest::RecordingEngine {
public:
  AbstractTextBank *TextBank() override { return &bank; }
  int32_t InitDraw(bool sceneEnabled) override { return initDrawWorks ? RecordingEngine::InitDraw(sceneEnabled) : 0; }
  CountingTextBank bank;
  // InitDraw answers 0 when cleared.
  bool initDrawWorks = true;
};

// The preload-handler runner the tests install: records each run with the
// lines logged before it.
struct HandlerRuns {
  // The runner is installed as a plain function pointer and cannot carry an object, so its record
  // is static. It outlives a single test, and the fixture clears it before each one.
  static std::vector<std::string> &Runs() {
    static std::vector<std::string> runs;
    return runs;
  }
  static void Run(bool finished, float maxTime) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %g", finished ? "finished" : "started", double(maxTime));
    Runs().push_back(line);
  }
};

class PreloadTest : public ::testing::Test {
protected:
  // The globals are saved in the initializer list, before the body replaces them, so the
  // destructor can put the former values back.
  PreloadTest() : _previousWorld(GWorld), _previousScene(GScene), _previousLand(GLandscape), _previousEngine(GEngine) {
    GEngine = &engine;
    land = std::make_unique<ScriptedLand>();
    // 16 squares of 50 m make a map 800 m wide, which puts the camera at (400, 400) in its middle.
    [[maybe_unused]] bool sized = land->SetDimensions(16, 16, 16, 16, 50.0f);
    GLandscape = land.get();
    GWorld = &world;
    scene.cameraObject = &camera;
    GScene = &scene;
    camera.SetTransform(Matrix4P(M3Identity, Vector3P(400, 2, 400)));
    cameraObject = new objlisttest::TestObject(objlisttest::Cube("", 1), ObjectId::Vehicle(1), Object::TypeVehicle);
    world.SetCameraOnObject(cameraObject);
    // With these distances the preload target is 600 m, the figure that the expected log lines
    // repeat.
    GObjectViewDistance = 600, GShadowDistance = 100;
    HandlerRuns::Runs().clear();
    _previousRunner = World::SetPreloadHandlerRunner(&HandlerRuns::Run);
    // Lines logged while the fixture was being set up are dropped, so a test may compare the whole
    // log.
    frame.logs.clear();
  }
  ~PreloadTest() override {
    World::SetPreloadHandlerRunner(_previousRunner);
    // The camera object is let go while GWorld, GScene, GLandscape and GEngine still name the
    // test's own objects. The members themselves are destroyed after this body, in reverse order
    // of declaration.
    world.SetCameraOnObject(nullptr);
    GWorld = _previousWorld;
    GScene = _previousScene;
    GLandscape = _previousLand;
    GEngine = _previousEngine;
  }
  const std::vector<std::string> &Lines() const { return frame.logs; }
  std::string Text() const {
    std::string text;
    for (const std::string &line : frame.logs) text += line + "\n";
    return text;
  }
  bool Logged(const std::string &prefix) const {
    // Searching backwards from position 0 can match at the start of the line only, which makes
    // this a prefix test.
    for (const std::string &line : Lines())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }

  terraintest::TerrainLandscapeScope config;
  PreloadEngine engine;
  std::unique_ptr<ScriptedLand> land;
  PreloadWorld world;
  PreloadScene scene;
  Camera camera;
  Ref<Object> cameraObject;
  // Last, so that it is the frame object while the test runs.
  PreloadFrame frame;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  Landscape *_previousLand;
  Engine *_previousEngine;
  World::PreloadHandlerRunner _previousRunner = nullptr;
};

// ---- distances ----

TEST_F(PreloadTest, TheTargetFollowsTheViewAndTheNearDetail) {
  struct Case {
    float view, shadow;
    int nearDetail;
    float target;
  };
  // In all five cases the target is the larger of the view distance and 600: 400 gives 600, while
  // 1000 stays 1000. Changing the near detail from 2 to 0 at a view of 400 makes no difference.
  for (const Case &c : {Case{900, 100, 0, 900}, Case{400, 100, 2, 600}, Case{400, 100, 0, 600},
                        Case{1000, 100, 2, 1000}, Case{200, 300, 2, 600}}) {
    GObjectViewDistance = c.view, GShadowDistance = c.shadow;
    scene.nearDetail = c.nearDetail;
    EXPECT_NEAR(world.PreloadTargetDistance(), c.target, 1e-4f) << c.view << " " << c.nearDetail;
  }
}

TEST_F(PreloadTest, TheRequestedSquaresAreRoundedAndClampedToTheGrid) {
  world.terrainView = 500;
  const LandSquareRect near = world.PreloadSquares(Vector3P(1010, 0, 1010));
  // 9.7 and 30.7 rounded, then clamped to the 16 squares of the grid.
  EXPECT_EQ(near.xBeg, 10);
  // The end is exclusive: 16 is one past the last square. The camera stands at 1010 / 50 = 20.2
  // and the rectangle reaches 10.5 squares to each side.
  EXPECT_EQ(near.xEnd, 16);
  // The assignment destroys the smaller land, so GLandscape must be pointed at the new one before
  // the world is asked again. On 64 squares the rounded end of 31 needs no clamping.
  land = std::make_unique<ScriptedLand>();
  [[maybe_unused]] bool sized = land->SetDimensions(64, 64, 64, 64, 50.0f);
  GLandscape = land.get();
  const LandSquareRect wide = world.PreloadSquares(Vector3P(1010, 0, 1010));
  EXPECT_EQ(wide, (LandSquareRect{10, 31, 10, 31}));
  // A camera far outside the map asks for no square beyond the grid, and
  // the count of squares left stays exact.
  const LandSquareRect outside = world.PreloadSquares(Vector3P(1e7f, 0, -1e7f));
  // The fields run x begin, x end, z begin, z end. Each begin equals its end, so the rectangle is
  // empty: past the high edge in x, before the low edge in z.
  EXPECT_EQ(outside, (LandSquareRect{64, 64, 0, 0}));
  LockedLandRegion region(100, 5);
  region.SetRequested(LandSquareRect{0, 100000, 0, 100000});
  // The sum is 10,000,100,000, more than 32 bits can hold, so the multiplication is done in 64
  // bits.
  EXPECT_EQ(region.SquaresLeft(), int64_t(100000) * 100000 + 100000);
}

// ---- the synchronous preload ----

TEST_F(PreloadTest, EverythingReadyGrowsTheRadiusToTheTarget) {
  // Set beforehand so that the check below can tell that the preload cleared it.
  world.SetLastSimulationEnabled(true);
  world.PreloadAroundCamera(15);
  // The radius starts at 100 m and grows by a factor of 1.2 after a finished pass. The step after
  // 515.978 would be 619.17, which is cut to the target of 600.
  const float expected[] = {100, 120, 144, 172.8f, 207.36f, 248.832f, 298.5984f, 358.3181f, 429.9817f, 515.9780f, 600};
  ASSERT_EQ(world.radii.size(), std::size(expected));
  for (size_t i = 0; i < world.radii.size(); ++i) EXPECT_NEAR(world.radii[i], expected[i], expected[i] * 1e-4f);
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "<ignore>");
  EXPECT_EQ(lines.back(), "</ignore>");
  std::vector<std::string> progress;
  for (const std::string &line : lines)
    if (line.find(": loaded") != std::string::npos) progress.push_back(line);
  // Passes 1, 4, 7 and 10 of the eleven leave a progress line, so every third radius appears here.
  // The time has one decimal, which is why the early lines show 0.0.
  EXPECT_EQ(progress, (std::vector<std::string>{"  0.0: loaded 100 m of 600 m", "  0.0: loaded 172.8 m of 600 m",
                                                "  0.1: loaded 298.598 m of 600 m", "  0.1: loaded 515.978 m of 600 m"}));
  EXPECT_TRUE(Logged("Sync preload time: 0.11 (limit 15) Done, loaded 600 m of 600 m"));
  EXPECT_FALSE(world.GetLastSimulationEnabled());
  // The synchronous preload notifies the text bank with 0; the asynchronous one uses 1.
  EXPECT_EQ(engine.bank.notices, std::vector<int32_t>{0});
  EXPECT_EQ(HandlerRuns::Runs(), (std::vector<std::string>{"started 15", "finished 15"}));
  EXPECT_EQ(world.setups, 1);
  EXPECT_EQ(land->preloads.front().time, 0.2f);
  EXPECT_EQ(land->preloads.front().quality, 0.2f);
}

TEST_F(PreloadTest, ANeverReadyLandscapeRunsToTheLimitVerbosely) {
  land->ready = false;
  land->skyReady = false;
  // Five passes of 0.1 s use up the 0.5 s limit. The radius stays at 100 m because a pass that is
  // not done does not enlarge it.
  world.passSeconds = 0.1;
  world.PreloadAroundCamera(0.5f);
  EXPECT_EQ(world.radii.size(), 5u);
  int skyLines = 0;
  for (const std::string &line : Lines()) skyLines += line == "  not done, sky and clouds";
  EXPECT_EQ(skyLines, 5) << "every pass is verbose";
  EXPECT_TRUE(Logged("Sync preload time: 0.5 (limit 0.5) Not done, loaded 100 m of 600 m"));
  EXPECT_EQ(Lines().back(), "</ignore>");
}

TEST_F(PreloadTest, SquaresLeftInTheLockedRegionKeepThePassNotDone) {
  // Every square stays not ready, so the locked region never completes.
  for (int z = 0; z < 16; ++z)
    for (int x = 0; x < 16; ++x) land->notReady.insert({x, z});
  // Two passes reach the limit. The 272 squares reported are 16 * 16 plus 16, as the cursor never
  // leaves the first row and that row is counted twice.
  world.passSeconds = 0.25;
  world.PreloadAroundCamera(0.5f);
  EXPECT_TRUE(Logged(" Not done:Locking object around camera, 272 left (of 256)"));
  EXPECT_TRUE(Logged("Sync preload time: 0.5 (limit 0.5) Not done"));
}

TEST_F(PreloadTest, AnEngineThatCannotDrawEndsTheLoopButTheClosingStepsRun) {
  // The loop stops before its first PrepareDraw, so the clock does not move and the closing line
  // reports 0 s and the starting radius.
  engine.initDrawWorks = false;
  world.PreloadAroundCamera(15);
  EXPECT_TRUE(world.radii.empty());
  EXPECT_TRUE(Logged("Sync preload time: 0 (limit 15) Not done, loaded 100 m of 600 m"));
  EXPECT_EQ(Lines().back(), "</ignore>");
  EXPECT_EQ(engine.bank.notices, std::vector<int32_t>{0});
  EXPECT_EQ(HandlerRuns::Runs(), (std::vector<std::string>{"started 15", "finished 15"}));
  EXPECT_EQ(CurrentProgress(), nullptr) << "the progress is released";
}

TEST_F(PreloadTest, WithoutACameraObjectNothingHappens) {
  world.SetCameraOnObject(nullptr);
  world.PreloadAroundCamera(15);
  // The return comes before the opening log line and before the first handler run, so no closing
  // step is owed either.
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(HandlerRuns::Runs().empty());
}

// A handler that deletes the camera's object: the preload goes on with the
// object it holds and reads _cameraOn again.
void DropCamera(bool finished, float) {
  // Acts on the starting run only, so the object disappears before the passes begin.
  if (!finished && GWorld) GWorld->SetCameraOnObject(nullptr);
}

TEST_F(PreloadTest, AHandlerThatDropsTheCameraObjectLeavesThePreloadSound) {
  World::SetPreloadHandlerRunner(&DropCamera);
  // Once the handler clears the world's reference, only one held by the preload itself can keep
  // the object alive until the end.
  cameraObject = nullptr; // the world holds the only reference
  world.PreloadAroundCamera(15);
  EXPECT_TRUE(Logged("Sync preload time:"));
  EXPECT_EQ(Lines().back(), "</ignore>");
}

// ---- network mode ----

TEST_F(PreloadTest, NetworkModeStartsAnAsynchronousPreload) {
  world.SetMode(0);
  world.PreloadAroundCamera(10);
  EXPECT_TRUE(world.radii.empty()) << "returns at once";
  EXPECT_NE(world.GetNotFreezeDisplay(), nullptr);
  ASSERT_NE(world._mapPreloadRequest, nullptr);
  World::PreloadAsyncState &state = *world._mapPreloadRequest;
  EXPECT_EQ(state.step, 0);
  EXPECT_EQ(state.flag, 1);
  EXPECT_EQ(state.deadline, 15000);

  frame.logs.clear();
  // The first call opens the log and moves the state to step 1; it logs no pass yet.
  EXPECT_FALSE(world.PreloadAsync(state));
  EXPECT_EQ(Lines(), std::vector<std::string>{"<ignore>"});
  int frames = 0;
  // The bound of 100 turns a preload that never finishes into a failed check instead of an endless
  // loop. The test clock stands still, so the deadline cannot end it.
  while (state.step == 1 && frames < 100) {
    EXPECT_FALSE(world.PreloadAsync(state));
    ++frames;
  }
  // One pass a frame, with the same eleven radii from 100 m to 600 m as the synchronous preload.
  EXPECT_EQ(frames, 11);
  EXPECT_EQ(state.distance, 600.0f);
  EXPECT_TRUE(Logged("Async preload time: ")) << Text();
  EXPECT_NE(Text().find(" Done, loaded 600 m of 600 m"), std::string::npos);
  EXPECT_TRUE(engine.bank.notices.empty());
  // The call that completes the loading still answers false. The next one notifies the text bank
  // and answers true, and it does so once: a caller has to act on that single true.
  EXPECT_TRUE(world.PreloadAsync(state));
  EXPECT_EQ(engine.bank.notices, std::vector<int32_t>{1});
  EXPECT_FALSE(world.PreloadAsync(state)) << "later steps";
}

TEST_F(PreloadTest, APassedDeadlineEndsTheAsynchronousPreloadNotDone) {
  land->ready = false;
  World::PreloadAsyncState state;
  // The state is set up by hand in the middle of its run, with a deadline 1 ms in the past.
  // Running out of time leads to step 2 just as success does; the log line tells them apart.
  state.step = 1, state.distance = 100;
  state.deadline = frame.now - 1;
  EXPECT_FALSE(world.PreloadAsync(state));
  EXPECT_EQ(state.step, 2);
  EXPECT_NE(Text().find(" Not done, loaded 100 m of 600 m"), std::string::npos);
}

TEST_F(PreloadTest, AHugeLimitSaturatesTheDeadline) {
  world.SetMode(0);
  // Neither value fits a 32-bit millisecond count, and converting such a float to an integer is
  // undefined in C++, so the limit has to be capped before the conversion.
  for (float limit : {1e30f, INFINITY}) {
    world.PreloadAroundCamera(limit);
    ASSERT_NE(world._mapPreloadRequest, nullptr);
    EXPECT_EQ(world._mapPreloadRequest->deadline, INT32_MAX) << limit;
  }
}

// ---- background ----

TEST_F(PreloadTest, TheBackgroundPreloadUsesTheSlackOfTheFrame) {
  GObjectViewDistance = 900;
  world.terrainView = 1200;
  struct Case {
    float remaining;
    bool runs;
    float limit, quality;
  };
  // With 0.04 s remaining the landscape is not asked at all. At 0.06 the time is half of the 0.01
  // cap, and the quality of 0.625 lies halfway between 1 and the 0.25 reached at the cap. More
  // slack than 0.08 changes nothing.
  for (const Case &c : {Case{0.04f, false, 0, 0}, Case{0.06f, true, 0.005f, 0.625f}, Case{0.08f, true, 0.01f, 0.25f},
                        Case{0.1f, true, 0.01f, 0.25f}}) {
    land->preloads.clear();
    world.PreloadBackground(c.remaining);
    ASSERT_EQ(land->preloads.size(), c.runs ? 1u : 0u) << c.remaining;
    if (!c.runs) continue;
    EXPECT_NEAR(land->preloads[0].time, c.limit, 1e-4f);
    EXPECT_NEAR(land->preloads[0].quality, c.quality, 1e-4f);
    // 0.3 of the object view distance of 900 m; the terrain view of 1200 m plays no part.
    EXPECT_NEAR(land->preloads[0].range, 270.0f, 1e-4f);
  }
}

TEST_F(PreloadTest, TheDefaultPreloadResetsTheAmbientLifeFirst) {
  world.PreloadAroundCameraDefault();
  EXPECT_EQ(world.AmbLife().GetResets(), 1);
  ASSERT_EQ(world.GetCameraPreloads().Size(), 1);
  EXPECT_EQ(world.GetCameraPreloads()[0], 15.0f);
}

// ---- the locked land region ----

TEST_F(PreloadTest, TheLockedRegionWalksItsRectangle) {
  // The first argument limits the squares visited in one step, the second the unsatisfied requests
  // after which a step ends. A limit of 100 lets one step cover all twelve squares.
  LockedLandRegion region(100, 5);
  region.SetRequested(LandSquareRect{0, 4, 0, 3});
  EXPECT_EQ(region.SquaresLeft(), 3 * 4 + 4);
  // All ready: one step locks all twelve squares.
  EXPECT_TRUE(region.Step());
  EXPECT_EQ(land->kept.size(), 12u);
  EXPECT_EQ(land->priorities, std::set<int>{100});
  // The extra row in the count goes away on completion, so zero does mean that nothing is left.
  EXPECT_EQ(region.SquaresLeft(), 0);
  EXPECT_TRUE(region.Step());
  EXPECT_EQ(region.GetLocked(), (LandSquareRect{0, 4, 0, 3}));
  // Moving the rectangle releases the columns that leave it.
  region.SetRequested(LandSquareRect{2, 4, 0, 3});
  EXPECT_EQ(land->released, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
  // The cursor returns to the first corner of the new rectangle although its squares are still
  // locked, so the cursor alone does not tell what is held.
  EXPECT_EQ(region.GetCursorX(), 2);
  EXPECT_EQ(region.GetCursorZ(), 0);
  EXPECT_TRUE(region.IsReady(LandSquareRect{2, 4, 0, 3})) << "the kept part stays locked";
}

TEST_F(PreloadTest, UsesHeldOnAnotherLandscapeAreNotGivenToTheNewOne) {
  // Held by pointer so that the region can be destroyed at a chosen moment, while the other
  // landscape is the current one.
  auto region = std::make_unique<LockedLandRegion>(100, 5);
  region->SetRequested(LandSquareRect{0, 2, 0, 2});
  EXPECT_TRUE(region->Step());
  EXPECT_EQ(region->HeldCount(), 4);
  ScriptedLand other;
  [[maybe_unused]] bool sized = other.SetDimensions(16, 16, 16, 16, 50.0f);
  GLandscape = &other;
  region.reset();
  EXPECT_TRUE(other.released.empty());
  // `other` is destroyed at the end of this test, before the fixture's destructor runs, so the
  // global must stop pointing at it here.
  GLandscape = land.get();
}

TEST_F(PreloadTest, TheCountLeftAndTheReadinessFollowTheCursor) {
  LockedLandRegion region(100, 5);
  region.SetRequested(LandSquareRect{0, 4, 0, 3});
  // Square (0, 1) not ready stops the cursor there, then (2, 1).
  land->notReady = {{0, 1}};
  EXPECT_FALSE(region.Step());
  EXPECT_EQ(region.GetCursorX(), 0);
  EXPECT_EQ(region.GetCursorZ(), 1);
  // Row 0 is fully locked by now, yet the answer is no: readiness is judged by the cursor, whose x
  // is still 0. Once the cursor stands at (2, 1), the same rectangle is ready.
  EXPECT_FALSE(region.IsReady(LandSquareRect{0, 2, 0, 1}));
  land->notReady = {{2, 1}};
  EXPECT_FALSE(region.Step());
  EXPECT_EQ(region.GetCursorX(), 2);
  EXPECT_EQ(region.GetCursorZ(), 1);
  EXPECT_TRUE(region.IsReady(LandSquareRect{0, 2, 0, 1}));
  EXPECT_FALSE(region.IsReady(LandSquareRect{0, 4, 0, 2}));
  // The cursor's own row counts twice: 11 for the 7 squares left at (1, 1).
  LockedLandRegion other(100, 5);
  other.SetRequested(LandSquareRect{0, 4, 0, 3});
  land->notReady = {{1, 1}};
  EXPECT_FALSE(other.Step());
  // Five squares were walked, four in row 0 and one in row 1, which takes the initial 16 down to
  // 11.
  EXPECT_EQ(other.SquaresLeft(), 11);
}

TEST_F(PreloadTest, AStepEndsAtTheFifthUnsatisfiedRequest) {
  LockedLandRegion region(100, 5);
  region.SetRequested(LandSquareRect{0, 4, 0, 3});
  // Squares 2 to 7 in walk order are not ready.
  for (int i = 2; i <= 7; ++i) land->notReady.insert({i % 4, i / 4});
  EXPECT_FALSE(region.Step());
  EXPECT_EQ(land->requests.size(), 7u) << "two locked, then five unsatisfied";
  // Index 6 in walk order is 6 % 4 = 2, 6 / 4 = 1. Square 7 is not ready either but is never asked
  // for.
  EXPECT_EQ(land->requests.back(), (std::pair<int, int>{2, 1}));
  // The cursor stays at the first unsatisfied square, not at the last one visited, so the next
  // step asks for it again.
  EXPECT_EQ(region.GetCursorX(), 2);
  EXPECT_EQ(region.GetCursorZ(), 0);
}

TEST_F(PreloadTest, AStepVisitsAtMostItsLimitOfSquares) {
  LockedLandRegion region(3, 5);
  region.SetRequested(LandSquareRect{14, 20, 0, 2}); // squares 16 to 19 lie outside the grid
  EXPECT_FALSE(region.Step());
  // Squares 14 and 15 are locked and 16 is skipped, so a skipped square uses up the step's limit
  // too. Six columns by two rows at three a step take four steps.
  EXPECT_EQ(region.GetCursorX(), 17);
  EXPECT_FALSE(region.Step());
  EXPECT_FALSE(region.Step());
  EXPECT_TRUE(region.Step()) << "squares outside the grid are passed over";
  EXPECT_EQ(land->kept, (std::set<std::pair<int, int>>{{14, 0}, {15, 0}, {14, 1}, {15, 1}}));
}

TEST_F(PreloadTest, LandSquaresAreReadyWhenLockedOrAllLoaded) {
  LockedLandRegion &region = world.GetLockedLandRegion();
  region.SetRequested(LandSquareRect{0, 4, 0, 4});
  EXPECT_TRUE(region.Step());
  land->requests.clear();
  EXPECT_TRUE(world.AreLandSquaresReady(-5, 2, -1, 3, false)) << "clamped into the locked squares";
  // The locks alone answered; the landscape was not asked.
  EXPECT_TRUE(land->requests.empty());
  // With the last argument false, squares that are not locked count as not ready and no request
  // goes out. The request list checked below holds only those of the following call.
  EXPECT_FALSE(world.AreLandSquaresReady(8, 10, 8, 10, false));
  land->notReady = {{9, 8}};
  EXPECT_FALSE(world.AreLandSquaresReady(8, 10, 8, 10, true));
  // The walk runs along x first and stops at the first square that is not ready.
  EXPECT_EQ(land->requests, (std::vector<std::pair<int, int>>{{8, 8}, {9, 8}}));
  land->notReady.clear();
  // The z end of 30 is clamped to the 16 rows of the grid, so rows beyond the map do not block
  // readiness.
  EXPECT_TRUE(world.AreLandSquaresReady(8, 10, 8, 30, true));
  EXPECT_EQ(land->priorities, std::set<int>{100});
}

} // namespace worldpreloadtest
