// Preloading around a position: the distance levels of the gathering, when
// a call gathers again and when it plans the next gathering, the requests
// that expire, which objects and entities are checked, the failures with
// their log lines and the allowance of failures.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "El/Common/highResTimer.hpp"
#include "El/Common/timeManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/preloadState.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// The preloading's clock: ticks of a microsecond that only the doubles move.
int64_t GPreloadTicks = 0;
// Both clock functions read the same counter, so ticks and milliseconds cannot drift apart; 1500
// ticks read as 1 ms.
int64_t PreloadTestTicks() { return GPreloadTicks; }
uint32_t PreloadTestMs() { return uint32_t(GPreloadTicks / 1000); }
// The product is taken in double, so a move of 2 s adds exactly 2000000 ticks.
void AdvancePreloadClock(float seconds) { GPreloadTicks += int64_t(double(seconds) * 1e6); }

// The application clock the test sets, and the log lines.
class PreloadFrame : public AppFrameFunctions {
public:
  // Installs itself for its own lifetime and puts the earlier functions back at the end. Copying
  // is deleted because a copy's destructor would write the saved pointer a second time.
  PreloadFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~PreloadFrame() override { GFrameFunctions = _previous; }
  PreloadFrame(const PreloadFrame &) = delete;
  PreloadFrame &operator=(const PreloadFrame &) = delete;

  void LogLine(const char *format, va_list argptr) override {
    // Text beyond 1023 characters is cut off by vsnprintf, so a longer line is stored shortened.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(buffer);
  }
  void ReportLine(const char *, va_list) override {}
  int32_t AppTimeMs() override { return now; }

  // Counts the lines that begin with the prefix. A line shorter than the prefix does not match,
  // and an empty prefix matches every line.
  int Count(const std::string &prefix) const {
    int n = 0;
    for (const std::string &line : lines) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  // In milliseconds and independent of GPreloadTicks: gathering times and request expiry follow
  // this clock, while the budget of a call runs on the ticks.
  int32_t now = 100000;
  std::vector<std::string> lines;

private:
  AppFrameFunctions *_previous;
};

// "what:name", built without operator+ on a literal (which g++ 12 warns
// about wrongly).
std::string Key(const char *what, const std::string &name) {
  std::string key(what);
  key += name;
  return key;
}

// A scene that chooses level 0 of every model and answers each readiness
// question as the test sets it per model name; it counts the level choices.
class PreloadScene : public SceneDouble {
public:
  // The name is recorded before the answer, so a model whose level is not ready counts as asked
  // too. The answer -1 stands for a level that is not ready, unlike Object::NoLevel, which means
  // that nothing is drawn.
  int ObjectLevel(const LODShape *model, float) const override {
    asked.insert(model->GetName());
    return notReady.count(Key("lod:", model->GetName())) ? -1 : level;
  }
  bool IsVertexBufferReady(const LODShape *model, int) override { return Ready("vbuffer:", model); }
  bool AreTexturesReady(const LODShape *model, int, float) override { return Ready("texture:", model); }
  bool AreProxiesReady(const Object *, const LODShape *model, int, float) override { return Ready("proxy:", model); }
  bool IsShadowReady(const LODShape *model, float) override { return Ready("shadow:", model); }

  // Everything is ready unless its key is listed: "texture:a.p3d" makes just the textures of that
  // one model fail.
  bool Ready(const char *what, const LODShape *model) const {
    return !notReady.count(Key(what, model->GetName()));
  }

  // The level chosen for every model that is ready; a test sets Object::NoLevel here to have
  // nothing drawn.
  int level = 0;
  std::set<std::string> notReady;
  // Mutable because ObjectLevel is const. As a set it shows which models were reached, not how
  // often.
  mutable std::set<std::string> asked;
};

// A landscape whose clutter, terrain segments and terrain squares answer as
// the test sets; a segment request can take time.
class PreloadLandscape : public Landscape {
public:
  using Landscape::Landscape;
  bool ClutterReady(const Vector3P &, float range, bool) override {
    clutterRange = range;
    return clutterReady;
  }
  // The request itself succeeds; it fails a call only by using up its time, as with 2 s spent
  // against a budget of 1 s.
  bool PrepareSegment(int, int, const Vector3P &) override {
    ++segments;
    AdvancePreloadClock(segmentSeconds);
    return true;
  }
  bool TerrainSquareReady(int, int, float) override { return squaresReady; }

  bool clutterReady = true, squaresReady = true;
  // A clutterRange of -1 means that the clutter was never asked about.
  float segmentSeconds = 0, clutterRange = -1;
  int segments = 0;
};

// The centre of square (8, 8) of a 16 x 16 world of 50 m squares.
const Vector3P Centre(425, 0, 425);

// Sets up a world in which everything is ready, so a test has to switch on the one failure it is
// about. Place and AddEntity fill the landscape and the vehicles, Preload runs one call, and Main
// and Gathered look at what it left behind. The timer and the scene are reached through global
// pointers, so the destructor takes both back before the members go.
class LandscapePreloadTest : public ::testing::Test {
protected:
  LandscapePreloadTest() : timer(HighResTimer::Source{&PreloadTestTicks, 1000000, &PreloadTestMs}) {
    SetPreloadTimer(&timer);
    GGlobalBudget().NewFrame(100.0f);
    _previousScene = GScene;
    GScene = &scene;
    // Drops whatever was logged while the members were built, so the tests can compare the whole
    // list of lines.
    frame.lines.clear();
  }
  ~LandscapePreloadTest() override {
    GScene = _previousScene;
    SetPreloadTimer(nullptr);
    GGlobalBudget().NewFrame(0);
  }

  PreloadLandscape &Land() { return *lists.land; }
  PreloadDataStateItem &Main() { return Land().GetPreloadState()->MainItem(); }

  // A model of one level.
  Ref<LODShapeWithShadow> Model(const char *name) {
    Ref<LODShapeWithShadow> model = objlisttest::Cube(name, 1);
    model->AddShape(new Shape, 1);
    return model;
  }
  // A static object of the model at the position, filed in its square.
  Ref<objlisttest::TestObject> Place(LODShapeWithShadow *model, const Vector3P &position, bool isStatic = true) {
    int x, z;
    Land().PositionToSquare(position.X(), position.Z(), x, z);
    // The id carries the same square the object is filed in, and the running index keeps ids apart
    // within a square.
    Ref<objlisttest::TestObject> object =
        new objlisttest::TestObject(model, ObjectId::Static(x, z, nextIndex++));
    object->SetPosition(position);
    object->SetStatic(isStatic);
    Land().AddObjectToSquare(object, x, z);
    return object;
  }
  // A moving entity of the model at the position in the world's vehicles.
  Ref<objlisttest::TestObject> AddEntity(LODShapeWithShadow *model, const Vector3P &position, bool isStatic = false) {
    Ref<objlisttest::TestObject> entity = new objlisttest::TestObject(model, ObjectId(1 + nextIndex++));
    entity->SetKind(Object::TypeVehicle);
    entity->SetPosition(position);
    entity->SetStatic(isStatic);
    lists.world.Vehicles().Add(entity);
    return entity;
  }

  // The default keepTime of FLT_MAX works on the main item. A finite one, in seconds, goes through
  // the list of requests and leaves the main item alone.
  bool Preload(float range = 100, float budget = 1, bool verbose = false, float keepTime = FLT_MAX,
               const Vector3P &position = Centre, bool noDelay = false) {
    return Land().PreloadData(position, range, budget, 0, nullptr, noDelay, keepTime, verbose, nullptr, -1);
  }

  // The sum over all levels, for tests that care whether something was gathered and not at what
  // distance.
  int Gathered() {
    int n = 0;
    for (int i = 0; i < PreloadDataStateItem::LevelCount; ++i) n += Main().Level(i).Size();
    return n;
  }

  HighResTimer timer;
  PreloadFrame frame;
  objlisttest::SquareListScope<PreloadLandscape> lists;
  PreloadScene scene;
  int nextIndex = 0;

private:
  AbstractScene *_previousScene = nullptr;
};

// The expected levels are log2(distance2 / 100) rounded to the nearest whole number: 144 gives
// 0.53 and so 1, 141 gives 0.496 and so 0. The ends are clamped: 1e8 gives 19.93, which would
// round to 20 but stays at 19, and zero or negative input gives 0.
TEST(PreloadLevelsTest, SquaredDistancesFallInTheirLevels) {
  struct Case {
    float distance2;
    int level;
  };
  const Case cases[] = {
      {0, 0},            // at the position itself
      {121, 0},          // 11 m: level 0.28
      {144, 1},          // 12 m: level 0.53
      {400, 2},          // 20 m: level exactly 2
      {141.0f, 0},       // just below 100 x 2^0.5
      {142.0f, 1},       // just above it
      {1e8f, 19},        // 10 km
      {-5, 0},           // no negative level
  };
  for (const Case &c : cases) EXPECT_EQ(PreloadDataStateItem::LevelOf2(c.distance2), c.level) << c.distance2;
}

TEST_F(LandscapePreloadTest, GatheringFilesStaticModelsInRangeByDistance) {
  Ref<LODShapeWithShadow> near = Model("near.p3d"), twelve = Model("twelve.p3d"), twenty = Model("twenty.p3d");
  Ref<LODShapeWithShadow> moving = Model("moving.p3d"), far = Model("far.p3d");
  Place(near, Centre + Vector3P(11, 0, 0));
  Place(twelve, Centre + Vector3P(0, 0, -12));
  // Straight above the centre, in the same square: height counts in the distance, and 20 m squared
  // is 400, which is level 2.
  Place(twenty, Centre + Vector3P(0, 20, 0));
  Place(moving, Centre + Vector3P(5, 0, 0), false);
  Place(nullptr, Centre + Vector3P(6, 0, 0));
  // One metre beyond the range of 100 m, though its square is still touched by that range.
  Place(far, Centre + Vector3P(101, 0, 0));

  EXPECT_TRUE(Preload());
  ASSERT_EQ(Gathered(), 3);
  ASSERT_EQ(Main().Level(0).Size(), 1);
  EXPECT_EQ(Main().Level(0)[0].shape.GetRef(), near.GetRef());
  ASSERT_EQ(Main().Level(1).Size(), 1);
  EXPECT_EQ(Main().Level(1)[0].shape.GetRef(), twelve.GetRef());
  ASSERT_EQ(Main().Level(2).Size(), 1);
  EXPECT_EQ(Main().Level(2)[0].shape.GetRef(), twenty.GetRef());
  // What was not gathered is not asked about either: the moving object, the one without a model
  // and the far one.
  EXPECT_EQ(scene.asked, (std::set<std::string>{"near.p3d", "twelve.p3d", "twenty.p3d"}));
}

TEST_F(LandscapePreloadTest, WithoutTheListCacheEverythingIsReady) {
  // The model would fail its level check, so the true answer shows that the call ends before it
  // looks at any model.
  Land().DestroyObjectListCaches();
  scene.notReady.insert("lod:a.p3d");
  Place(Model("a.p3d"), Centre);
  EXPECT_TRUE(Preload());
  EXPECT_TRUE(scene.asked.empty());
}

TEST_F(LandscapePreloadTest, NoTimeAnswersFalseAfterTheGathering) {
  Place(Model("a.p3d"), Centre);
  EXPECT_FALSE(Preload(100, 0));
  // The gathering ran out of time at once: every square is left.
  EXPECT_EQ(Gathered(), 0);
  // With nothing gathered all 25 squares are left, which calls for the short wait of 200 ms.
  EXPECT_EQ(Main().nextGatherTime, uint32_t(frame.now + 200));
  // The call stopped before the clutter check, so the range still has its initial value.
  EXPECT_EQ(Land().clutterRange, -1);
  EXPECT_TRUE(scene.asked.empty());
}

TEST_F(LandscapePreloadTest, TheNextGatheringWaitsByWhatWasLeft) {
  // Range 120 from the centre of square (8, 8) touches squares 6 .. 10 on
  // either axis: 25 squares. Each reading of the clock moves it by one
  // microsecond, so a budget of n.5 microseconds gathers n squares.
  struct Case {
    const char *name;
    float budget;
    bool noDelay;
    int delay;
  };
  // With ten or more squares left the wait is 200 ms, with one to nine it is 500 ms, and with none
  // it is 5000 ms. For example, 15.5 microseconds gather 15 of 25 squares and leave 10, while 16.5
  // leave 9. With noDelay, squares left over are due at once.
  const Case cases[] = {
      {"every square", 1, false, 5000},
      {"16 squares left", 9.5e-6f, false, 200},
      {"10 squares left", 15.5e-6f, false, 200},
      {"9 squares left", 16.5e-6f, false, 500},
      {"1 square left", 24.5e-6f, false, 500},
      {"left, without delay", 16.5e-6f, true, 0},
  };
  // The shared clock stands still unless moved, so a budget this small would never run out on it;
  // here each reading is itself one tick.
  struct TickingScope {
    static int64_t Ticks() { return ++GPreloadTicks; }
  };
  for (const Case &c : cases) {
    // Without the reset the position would be unchanged and the next gathering not yet due, so the
    // call would keep the time planned by the case before.
    Land().ResetPreloadState();
    HighResTimer ticking(HighResTimer::Source{&TickingScope::Ticks, 1000000, &PreloadTestMs});
    SetPreloadTimer(&ticking);
    (void)Land().PreloadData(Centre, 120, c.budget, 0, nullptr, c.noDelay, FLT_MAX, false, nullptr, -1);
    // The ticking timer ends with this pass of the loop, so the global pointer must go back to the
    // fixture's timer first.
    SetPreloadTimer(&timer);
    EXPECT_EQ(Main().nextGatherTime, uint32_t(frame.now + c.delay)) << c.name;
  }
}

TEST_F(LandscapePreloadTest, OnlyMovesAndDueTimesGatherAgain) {
  Place(Model("a.p3d"), Centre);
  ASSERT_TRUE(Preload());
  ASSERT_EQ(Gathered(), 1);
  // Placed after the gathering as a probe: the count can rise to 2 only if a later call gathers
  // again.
  Place(Model("b.p3d"), Centre + Vector3P(20, 0, 0));

  frame.now += 150;
  // The offset (4, 0, 3) is exactly 5 m long, the largest move that still keeps the gathering.
  EXPECT_TRUE(Preload(100, 1, false, FLT_MAX, Centre + Vector3P(4, 0, 3)));
  EXPECT_EQ(Gathered(), 1) << "a move of 5 m keeps the gathering";
  EXPECT_TRUE(Preload(104));
  EXPECT_EQ(Gathered(), 1) << "a range 4 m larger keeps the gathering";

  EXPECT_TRUE(Preload(100, 1, false, FLT_MAX, Centre + Vector3P(5.1f, 0, 0)));
  EXPECT_EQ(Gathered(), 2) << "a move of more than 5 m gathers again";

  Place(Model("c.p3d"), Centre + Vector3P(-20, 0, 0));
  // The gathering after the 5.1 m move planned the next one 5000 ms ahead. One millisecond before
  // that nothing happens, and at exactly 5000 ms it is due.
  frame.now += 4999;
  EXPECT_TRUE(Preload(100, 1, false, FLT_MAX, Centre + Vector3P(5.1f, 0, 0)));
  EXPECT_EQ(Gathered(), 2);
  frame.now += 1;
  EXPECT_TRUE(Preload(100, 1, false, FLT_MAX, Centre + Vector3P(5.1f, 0, 0)));
  EXPECT_EQ(Gathered(), 3) << "the next gathering time was reached";
}

TEST_F(LandscapePreloadTest, RequestsAreFoundAgainDoneAndRemoved) {
  Place(Model("a.p3d"), Centre);
  AutoArray<PreloadRequest> &requests = Land().GetPreloadState()->Requests();
  scene.notReady.insert("texture:a.p3d");

  EXPECT_FALSE(Preload(100, 1, false, 15));
  ASSERT_EQ(requests.Size(), 1);
  // The keep time is in seconds and the expiry in milliseconds: 15 becomes 15000 on the
  // application clock.
  EXPECT_EQ(requests[0].expireTime, uint32_t(frame.now + 15000));
  EXPECT_FALSE(requests[0].done);

  scene.notReady.clear();
  // The request turns done but stays in the list, so that a later call can still collect the
  // answer.
  EXPECT_TRUE(Preload(100, 1, false, 15, Centre + Vector3P(1.5f, 0, 0)));
  ASSERT_EQ(requests.Size(), 1) << "found again within 2 m";
  EXPECT_TRUE(requests[0].done);
  EXPECT_EQ(Main().nextGatherTime, 0u) << "the main item is not used";

  // The texture is missing again, so the true answer of the next call can come only from the done
  // flag. That call also removes the request.
  scene.notReady.insert("texture:a.p3d");
  EXPECT_TRUE(Preload(100, 1, false, 15));
  EXPECT_EQ(requests.Size(), 0);

  // An expired request is removed and answers true.
  EXPECT_FALSE(Preload(100, 1, false, 15));
  ASSERT_EQ(requests.Size(), 1);
  // One millisecond past the expiry. The texture is still missing, so this true answer does not
  // mean that the data is ready.
  frame.now += 15001;
  EXPECT_TRUE(Preload(100, 1, false, 15));
  EXPECT_EQ(requests.Size(), 0);
}

TEST_F(LandscapePreloadTest, EntitiesWithTheStaticFlagOrLeftOutAreNotChecked) {
  AddEntity(Model("moving.p3d"), Centre + Vector3P(10, 0, 0));
  AddEntity(Model("fixed.p3d"), Centre + Vector3P(10, 0, 0), true);
  AddEntity(Model("far.p3d"), Centre + Vector3P(150, 0, 0));
  // In range and not static, but handed to the call as the object to leave out.
  Ref<objlisttest::TestObject> left = AddEntity(Model("left.p3d"), Centre);
  EXPECT_TRUE(Land().PreloadData(Centre, 100, 1, 0, left, false, FLT_MAX, false, nullptr, -1));
  EXPECT_EQ(scene.asked, (std::set<std::string>{"moving.p3d"}));
}

// An entity that records the animation of its levels.
class PreloadAnimatedEntity : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  // Notes whether the level is locked at the moment of the call, which lets the test check that
  // the lock is taken before the animation.
  void Animate(AnimationContext &, int level, bool, Object *, float) override {
    events.push_back("animate " + std::to_string(level) + (GetShape()->IsLevelLocked(level) ? " locked" : ""));
  }
  void Deanimate(int level, bool) override { events.push_back("deanimate " + std::to_string(level)); }
  std::vector<std::string> events;
};

TEST_F(LandscapePreloadTest, AnEntitysLevelIsAnimatedForItsChecks) {
  // Built by hand because AddEntity creates a plain TestObject, which would not record the events.
  Ref<PreloadAnimatedEntity> entity = new PreloadAnimatedEntity(Model("moving.p3d"), ObjectId(1 + nextIndex++));
  entity->SetKind(Object::TypeVehicle);
  entity->SetPosition(Centre + Vector3P(10, 0, 0));
  entity->SetStatic(false);
  lists.world.Vehicles().Add(entity.GetRef());
  EXPECT_TRUE(Preload());
  EXPECT_EQ(entity->events, (std::vector<std::string>{"animate 0 locked", "deanimate 0"}));

  // Nothing is animated when the scene draws nothing of it.
  entity->events.clear();
  scene.level = Object::NoLevel;
  // Makes the second call start afresh instead of building on the state of the first.
  Land().ResetPreloadState();
  EXPECT_TRUE(Preload());
  EXPECT_TRUE(entity->events.empty());
  lists.world.Vehicles().Clear();
}

TEST_F(LandscapePreloadTest, VerboseFailuresNameWhatIsMissing) {
  struct Case {
    const char *notReady;
    bool entity;
    const char *line;
  };
  // The first four rows go through the entity check and the last three through the gathered static
  // models.
  const Case cases[] = {
      {"lod:m.p3d", true, "  not done, lod level of m.p3d"},
      {"vbuffer:m.p3d", true, "  not done, vbuffer on m.p3d"},
      {"texture:m.p3d", true, "  not done, texture on m.p3d"},
      {"proxy:m.p3d", true, "  not done, proxy on m.p3d"},
      {"lod:m.p3d", false, "  not done, lod level of m.p3d"},
      {"vbuffer:m.p3d", false, "  not done, vbuffer on m.p3d"},
      {"texture:m.p3d", false, "  not done, texture on m.p3d"},
  };
  Ref<LODShapeWithShadow> model = Model("m.p3d");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Ref<Object> object = c.entity ? AddEntity(model, Centre + Vector3P(3, 0, 0)) : Place(model, Centre + Vector3P(3, 0, 0));
    scene.notReady = {c.notReady};
    // The object was just placed at an unchanged position and time, so without a reset a static
    // one would not be gathered.
    Land().ResetPreloadState();
    frame.lines.clear();
    EXPECT_FALSE(Preload(100, 1, true));
    EXPECT_EQ(frame.lines, std::vector<std::string>{c.line});

    // The same failure again without verbose: the answer stays false, but nothing is logged.
    Land().ResetPreloadState();
    frame.lines.clear();
    EXPECT_FALSE(Preload(100, 1, false));
    EXPECT_TRUE(frame.lines.empty());
    // Takes the object out again so that the next case has a single object and logs a single line.
    if (c.entity)
      lists.world.Vehicles().Clear();
    else
      Land().RemoveObject(object);
  }
}

TEST_F(LandscapePreloadTest, ClutterAndTimeFailuresStopTheCall) {
  Place(Model("a.p3d"), Centre);
  Land().clutterReady = false;
  EXPECT_FALSE(Preload(100, 1, true));
  EXPECT_EQ(frame.lines, std::vector<std::string>{"  not done, ground clutter"});
  // The clutter comes before the gathered models, so its failure leaves them unasked.
  EXPECT_TRUE(scene.asked.empty());

  // The time runs out with the first terrain segment: range 300 m covers
  // two segments of 12 squares along x.
  Land().clutterReady = true;
  // The first segment takes 2 s of a 1 s budget, so the second one is never requested and the
  // count stays at 1.
  Land().segmentSeconds = 2;
  frame.lines.clear();
  EXPECT_FALSE(Preload(300, 1, true));
  ASSERT_EQ(frame.lines.size(), 1u);
  // Compares just the start of the line, since the position follows it.
  EXPECT_EQ(frame.lines[0].rfind("  not done, terrain at ", 0), 0u) << frame.lines[0];
  EXPECT_EQ(Land().segments, 1);

  // The time is already out after the entities.
  struct Slow : PreloadScene {
    // Each level choice costs 2 s, so a single entity uses up the budget although all its checks
    // succeed.
    int ObjectLevel(const LODShape *model, float distance2) const override {
      AdvancePreloadClock(2);
      return PreloadScene::ObjectLevel(model, distance2);
    }
  } slow;
  GScene = &slow;
  AddEntity(Model("e.p3d"), Centre + Vector3P(3, 0, 0));
  frame.lines.clear();
  EXPECT_FALSE(Preload(100, 1, true));
  EXPECT_EQ(frame.lines, std::vector<std::string>{"  not done, time"});
  // The local scene ends with this function, so the global pointer must not keep pointing to it.
  GScene = &scene;
}

TEST_F(LandscapePreloadTest, TenFailuresEndThePass) {
  for (int i = 0; i < 15; ++i) {
    const std::string name = Key("e", std::to_string(i)).append(".p3d");
    // The entities stand 0 to 14 m from the centre, all well within range, so it is not distance
    // that ends the pass after ten.
    AddEntity(Model(name.c_str()), Centre + Vector3P(float(i), 0, 0));
    scene.notReady.insert(Key("lod:", name));
  }
  Place(Model("a.p3d"), Centre);
  EXPECT_FALSE(Preload(100, 1, true));
  EXPECT_EQ(frame.Count("  not done, lod level of e"), 10);
  // No further line is written when the allowance is used up; the ten failures are the whole log.
  EXPECT_EQ(frame.lines.size(), 10u);
  EXPECT_EQ(scene.asked.count("a.p3d"), 0u) << "the gathered models are not reached";

  // Failing squares count too.
  lists.world.Vehicles().Clear();
  // The models are ready again and the entities gone, so the squares alone use up the allowance,
  // and they do so before a.p3d is asked about.
  scene.notReady.clear();
  Land().squaresReady = false;
  frame.lines.clear();
  scene.asked.clear();
  EXPECT_FALSE(Preload(100, 1, true));
  EXPECT_TRUE(scene.asked.empty());
}

} // namespace
