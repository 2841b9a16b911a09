// Visibility tracking: the entries of an armed entity's line-of-sight cache
// (refresh, reach, eye and fire points, what a sight stores, the fire line,
// deleted targets), the cache's finds, its capped and purging growth, the
// last visible position across holders, target visibility with the sensor
// matrix behind it, the aim data, and the target locks the entries hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/visibilityTracker.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

// In milliseconds, and large enough that times set well before it stay positive.
constexpr int32_t TrackNow = 100000;
// In seconds: a result is reused for up to 300 ms.
constexpr float TrackRefresh = 0.3f;

// An AI type whose flags and infrared range the test sets.
class TrackType : public EntityAITypePlain {
public:
  // The type is built on an empty configuration entry, so the tests set what they need straight in
  // its fields.
  TrackType() : EntityAITypePlain(ParamEntryPtr()) {}
  void SetFlag(Flag flag, bool on) { _flags[flag] = on; }
  // A scanner that reaches range whatever the view distance.
  void SetIrRange(float range) {
    // With factor 0 and equal limits, the range no longer depends on the view distance.
    _irScanToEyeFactor = 0;
    _irScanRangeMin = _irScanRangeMax = range;
  }
};

// The landscape's view and line tests, scripted and counted.
class SightLandscape : public Landscape {
public:
  SightLandscape() : Landscape(GEngine, nullptr, true) {}
  // Returns the scripted sight and writes the flag that says whether the second aiming point was
  // the one seen. The arguments the tests look at are kept.
  float VisibleTarget(bool &secondPoint, const Vector3P &from, const Object *, const Object *, float sizeFactor,
                      int kind) override {
    ++sightCalls;
    sightFrom = from;
    sightSizeFactor = sizeFactor;
    sightKind = kind;
    secondPoint = sightSecond;
    return sight;
  }
  // The line test to a fixed point, used for the fire line. It has its own counter, so a test can
  // tell which of the two was asked.
  float Visible(const Vector3P &from, const Vector3P &to, float radius, const Object *, const Object *,
                int kind) override {
    ++lineCalls;
    lineFrom = from;
    lineTo = to;
    lineRadius = radius;
    lineKind = kind;
    return line;
  }
  // The defaults mean nothing is seen; a kind of -1 means no call has come yet.
  float sight = 0.0f, line = 0.0f;
  bool sightSecond = false;
  int sightCalls = 0, lineCalls = 0;
  Vector3P sightFrom{0, 0, 0}, lineFrom{0, 0, 0}, lineTo{0, 0, 0};
  float sightSizeFactor = 0, lineRadius = 0;
  int sightKind = -1, lineKind = -1;
};

// The world's sensor matrix, scripted and counted.
class SightWorld : public entitytest::WorldDouble {
public:
  float GetVisibility(AIBrain *unit, Object *object, float) override {
    ++sensorCalls;
    sensorUnit = unit;
    sensorObject = object;
    return sensorAnswer;
  }
  // A value no landscape script here uses, so an answer of 0.37 can only have come from the sensor
  // matrix.
  float sensorAnswer = 0.37f;
  int sensorCalls = 0;
  AIBrain *sensorUnit = nullptr;
  Object *sensorObject = nullptr;
};

// A target with set aiming points, size, speed and flight, that counts the
// locks its links hold.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  // The two aiming points differ in height, 1 and 1.6, so a stored position shows which one was
  // taken.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = aim; }
  void AimingPosition2(Vector3P &out) const override { out = aim2; }
  bool IsAirborne() const override { return airborne; }
  float GetTargetSize() const override { return size; }
  // Counts and then passes on, so the entity's own lock bookkeeping runs as usual.
  void LockLink() override {
    ++locks;
    EntityAI::LockLink();
  }
  void UnlockLink() override {
    --locks;
    EntityAI::UnlockLink();
  }
  void SetOwnSpeed(const Vector3P &speed) { _speed = speed; }
  Vector3P aim{0, 1, 0}, aim2{0, 1.6f, 0};
  bool airborne = false;
  float size = 2.5f;
  int locks = 0;
};

// The observer: its eyes and the model-space fire points of its own
// weapons and of its turret; the cache opened.
class Watcher : public EntityAIFull {
public:
  explicit Watcher(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  Vector3P EyePosition() const override { return eye; }
  // The holder decides the gun, not the weapon index. The points are in model space, so the caller
  // has to apply the observer's frame.
  Vector3P GetWeaponPosition(const TurretContext &context, int) const override {
    return context._turret ? turretGun : ownGun;
  }
  // Opens the cache so that tests can plant entries and change it without going through the
  // lookups.
  AutoArray<VisibilityTracker> &Cache() { return _visibilityTrackers; }
  Vector3P eye{0, 1.7f, 0}, ownGun{0, 1, 2}, turretGun{0, 2, 1};
};

// A target record whose aim answers and speed the test sets.
class Record : public TargetInGroup {
public:
  explicit Record(EntityAI *entity) : TargetInGroup(nullptr, entity) {}
  // The two aim functions give different positions and count their calls, which shows which one
  // GetAimData chose. The exact pointer may be null.
  Vector3P GetAimPosition(const AIBrain *, const WeaponType *, bool, bool *exact) const override {
    ++aimCalls;
    if (exact) *exact = answersExact;
    return aimAnswer;
  }
  Vector3P GetAimPositionShort(const AIBrain *, const WeaponType *, bool, bool *exact) const override {
    ++shortCalls;
    if (exact) *exact = answersExact;
    return shortAnswer;
  }
  Vector3P GetSpeed(const AIBrain *) const override { return speedAnswer; }
  Vector3P aimAnswer{5, 0, 5}, shortAnswer{6, 0, 6}, speedAnswer{1, 0, 2};
  bool answersExact = false;
  mutable int aimCalls = 0, shortCalls = 0;
};

class VisibilityTrackingTest : public ::testing::Test {
public:
  VisibilityTrackingTest()
      : _world(GWorld), _land(GLandscape), _viewDistance(GViewDistance), _time(Glob().time) {
    GWorld = &world;
    land = std::make_unique<SightLandscape>();
    GLandscape = land.get();
    GViewDistance = 1000.0f;
    Glob().time = TrackNow;
    observer = new Watcher(observerType);
    // One slot makes weapon index 0 valid for the observer, and the next line does the same for
    // the turret.
    observer->GetWeaponsState()._magazineSlots.Resize(1);
    turretWeapons._magazineSlots.Resize(1);
    gunner = new Person(nullptr, observerType, CreateObjectId{});
    unit = new AIBrain();
    // The gunner needs a brain, since GetAimData answers zero for a person without one.
    gunner->SetBrain(unit);
    own._gunner = gunner;
    own._weapons = &observer->GetWeaponsState();
    turret._turret = reinterpret_cast<Turret *>(&_turretKey);
    turret._gunner = gunner;
    turret._weapons = &turretWeapons;
  }
  ~VisibilityTrackingTest() override {
    // Records and the observer's cache hold links to the marks, so they go first, while the test's
    // world and landscape are still installed. The gunner is parted from the unit before either is
    // dropped.
    records.clear();
    observer = nullptr;
    marks.clear();
    gunner->SetBrain(nullptr);
    gunner = nullptr;
    unit = nullptr;
    GWorld = _world;
    GLandscape = _land;
    land.reset();
    GViewDistance = _viewDistance;
    Glob().time = _time;
  }

  // A target at the position.
  Mark *NewMark(Vector3P position = {100, 0, 0}) {
    // The fixture keeps the reference, so the returned pointer stays valid until Delete or the end
    // of the test.
    marks.push_back(new Mark(targetType));
    marks.back()->SetPosition(position);
    return marks.back();
  }
  Record *NewRecord(EntityAI *entity) {
    records.push_back(new Record(entity));
    return records.back();
  }
  // The entity of the target goes (its last reference is dropped).
  void Delete(Mark *mark) {
    // The slot is emptied and not erased, so the positions of the other marks in the vector do not
    // change.
    for (Ref<Mark> &held : marks)
      if (held.GetRef() == mark) held = nullptr;
  }
  // The usual call: from the observer's own eyes unless told otherwise, at size factor 1, with the
  // second-point flag thrown away.
  float Update(VisibilityTracker &entry, int weapon = -1, const TurretContext *context = nullptr) {
    bool alternative = false;
    return entry.UpdateVisibility(alternative, observer, context ? *context : own, weapon, 1.0f, TrackRefresh);
  }

  entitytest::EntityLines lines;
  SightWorld world;
  std::unique_ptr<SightLandscape> land;
  Ref<TrackType> observerType = new TrackType(), targetType = new TrackType();
  Ref<Watcher> observer;
  Ref<Person> gunner;
  Ref<AIBrain> unit;
  WeaponsState turretWeapons;
  TurretContext own, turret;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Record>> records;

private:
  // The turret is only a key of the cache here: its address is never read.
  alignas(8) char _turretKey = 0;
  World *_world;
  Landscape *_land;
  float _viewDistance;
  int32_t _time;
};

// ---- the entry ----

TEST_F(VisibilityTrackingTest, ANewEntryTestsAtOnce) {
  Mark *target = NewMark();
  VisibilityTracker entry(target, nullptr, TrackNow);
  // A new entry is dated 60000 ms back, 100000 - 60000 = 40000, far beyond any refresh used here,
  // so the first question runs a test.
  EXPECT_EQ(entry._lastCheck.Ms(), 40000);
  EXPECT_EQ(entry._visibility, 0.0f);
  EXPECT_FALSE(entry._positionKnown);
  // The fire check starts near the lowest 32-bit value, which makes it overdue as well.
  EXPECT_EQ(entry._lastFireCheck.Ms(), -2147483647);
  EXPECT_EQ(entry.GetTarget(), target);
  land->sight = 0.3f;
  EXPECT_FLOAT_EQ(Update(entry), 0.3f);
  EXPECT_EQ(land->sightCalls, 1);
  EXPECT_EQ(land->sightKind, IntersectView);
  EXPECT_EQ(entry._lastCheck.Ms(), TrackNow);
}

// The sight changes from 0.3 to 0.9 after the first test, so the answer tells whether it was
// stored or new. At exactly 300 ms the old value still holds; at 301 ms it is replaced.
TEST_F(VisibilityTrackingTest, AResultHoldsForTheRefreshInterval) {
  VisibilityTracker entry(NewMark(), nullptr, TrackNow);
  land->sight = 0.3f;
  Update(entry);
  land->sight = 0.9f;
  const struct {
    int32_t after;
    int calls;
    float answer;
  } cases[] = {{200, 1, 0.3f}, {300, 1, 0.3f}, {301, 2, 0.9f}};
  for (const auto &c : cases) {
    Glob().time = TrackNow + c.after;
    EXPECT_FLOAT_EQ(Update(entry), c.answer) << c.after;
    EXPECT_EQ(land->sightCalls, c.calls) << c.after;
  }
}

TEST_F(VisibilityTrackingTest, TheReachIsTheViewDistanceOrTheInfraredRange) {
  // The view distance is 1000, so targets at 1200 lie between the two reaches and the one at 1600
  // lies beyond both. In between, the target must be an irTarget and either be airborne or face a
  // scanner that covers the ground.
  observerType->SetIrRange(1500.0f);
  const struct {
    const char *what;
    float distance;
    bool irTarget, scanGround, airborne, tested;
  } cases[] = {
      {"within the view distance", 900, false, false, false, true},
      {"beyond it, no irTarget", 1200, false, true, true, false},
      {"irTarget, ground scanner", 1200, true, true, false, true},
      {"irTarget, no ground scanner, on the ground", 1200, true, false, false, false},
      {"irTarget, no ground scanner, airborne", 1200, true, false, true, true},
      {"irTarget beyond the infrared range", 1600, true, true, true, false},
  };
  for (const auto &c : cases) {
    targetType->SetFlag(EntityAIType::FlagIrTarget, c.irTarget);
    observerType->SetFlag(EntityAIType::FlagIrScanGround, c.scanGround);
    Mark *target = NewMark({c.distance, 0, 0});
    target->airborne = c.airborne;
    VisibilityTracker entry(target, nullptr, TrackNow);
    land->sightCalls = 0;
    land->sight = 0.8f;
    // The flag starts true and the landscape would answer true as well, so false afterwards shows
    // that a target out of reach clears it.
    bool alternative = true;
    land->sightSecond = true;
    const float seen = entry.UpdateVisibility(alternative, observer, own, -1, 1.0f, TrackRefresh);
    EXPECT_EQ(land->sightCalls, c.tested ? 1 : 0) << c.what;
    EXPECT_FLOAT_EQ(seen, c.tested ? 0.8f : 0.0f) << c.what;
    EXPECT_EQ(alternative, c.tested) << c.what;
    // A refusal is stamped like a test, so a target out of reach is not examined again before the
    // interval has passed.
    EXPECT_EQ(entry._lastCheck.Ms(), TrackNow) << c.what << ": checked either way";
  }
}

TEST_F(VisibilityTrackingTest, TheEyesOrTheHoldersFirePointLook) {
  // Turned a quarter about the vertical and moved, so that the fire point
  // shows the whole frame applied.
  observer->SetTransform(Matrix4P(Matrix3P({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), {10, 0, 20}));
  Mark *target = NewMark({10, 0, 120});
  const struct {
    const char *what;
    const TurretContext *context;
    int weapon;
    Vector3P from;
  } cases[] = {
      {"eyes", &own, -1, {0, 1.7f, 0}},
      {"own weapon", &own, 0, {12, 1, 20}},
      {"turret weapon", &turret, 0, {11, 2, 20}},
  };
  for (const auto &c : cases) {
    VisibilityTracker entry(target, c.context->_turret, TrackNow);
    bool alternative = false;
    entry.UpdateVisibility(alternative, observer, *c.context, c.weapon, 0.9f, TrackRefresh);
    SCOPED_TRACE(c.what);
    testsupport::ExpectNear(land->sightFrom, c.from);
    EXPECT_FLOAT_EQ(land->sightSizeFactor, 0.9f);
  }
}

// A sight of 0.6 stores a position and 0.5 does not. The flag selects the point: height 1.6 from
// aim2 when set, 1 from aim when not.
TEST_F(VisibilityTrackingTest, OnlyAClearSightStoresWhereTheTargetWas) {
  const struct {
    float sight;
    bool second, stored;
  } cases[] = {{0.6f, true, true}, {0.6f, false, true}, {0.5f, true, false}};
  for (const auto &c : cases) {
    Mark *target = NewMark();
    target->aim = {3, 1, 4};
    target->aim2 = {3, 1.6f, 4};
    VisibilityTracker entry(target, nullptr, TrackNow);
    land->sight = c.sight;
    land->sightSecond = c.second;
    // Starts as the opposite of the expected flag, so the check fails if the call does not write
    // it.
    bool alternative = !c.second;
    EXPECT_FLOAT_EQ(entry.UpdateVisibility(alternative, observer, own, -1, 1.0f, TrackRefresh), c.sight);
    EXPECT_EQ(alternative, c.second);
    EXPECT_EQ(entry._alternative, c.second);
    EXPECT_EQ(entry._positionKnown, c.stored) << c.sight;
    // After an unclear sight the position and its time keep their initial zeros.
    const Vector3P expected = c.stored ? Vector3P(3, c.second ? 1.6f : 1.0f, 4) : VZero;
    testsupport::ExpectNear(entry._lastVisiblePosition, expected);
    EXPECT_EQ(entry._lastVisibleTime.Ms(), c.stored ? TrackNow : 0);
  }
}

TEST_F(VisibilityTrackingTest, ADeletedTargetAnswersItsLastValues) {
  Mark *target = NewMark();
  VisibilityTracker entry(target, nullptr, TrackNow);
  land->sight = 0.7f;
  land->sightSecond = true;
  Update(entry);
  // Planted by hand, since no fire line has been tested for this entry.
  entry._fireVisibility = 0.4f;
  Delete(target);
  EXPECT_EQ(entry.GetTarget(), nullptr);
  // Five seconds make both checks overdue, yet without a target neither may run; the stored values
  // are the only ones left.
  Glob().time = TrackNow + 5000;
  land->sightCalls = 0;
  bool alternative = false;
  EXPECT_FLOAT_EQ(entry.UpdateVisibility(alternative, observer, own, -1, 1.0f, TrackRefresh), 0.7f);
  EXPECT_TRUE(alternative);
  Time seen(0);
  EXPECT_FLOAT_EQ(entry.UpdateFireVisibility(seen, observer, own, 0, 1.0f, TrackRefresh), 0.4f);
  // The sight of 0.7 was clear, so its time became the last visible time that the fire question
  // hands back.
  EXPECT_EQ(seen.Ms(), TrackNow);
  EXPECT_EQ(land->sightCalls + land->lineCalls, 0);
  // One line for each of the two questions asked after the target went.
  EXPECT_EQ(lines.Count("log: VisibilityTracker expired"), 2);
}

TEST_F(VisibilityTrackingTest, TheFireLineRunsToTheLastVisiblePosition) {
  observer->SetPosition({10, 0, 20});
  Mark *target = NewMark({10, 0, 120});
  VisibilityTracker entry(target, nullptr, TrackNow);
  land->line = 0.6f;
  Time seen(123);
  // With no known position there is nowhere to draw the line to, so the answer is zero and the
  // time is left untouched. The refusal does not use up the interval: the next question, at the
  // same moment, does run a test.
  EXPECT_EQ(entry.UpdateFireVisibility(seen, observer, own, 0, 1.0f, TrackRefresh), 0.0f);
  EXPECT_EQ(seen.Ms(), 123) << "nothing is known yet";
  EXPECT_EQ(land->lineCalls, 0);

  entry._positionKnown = true;
  // Differs from both the mark's position and its aiming point, so the end of the line shows that
  // the stored position is used.
  entry._lastVisiblePosition = {9, 1, 118};
  entry._lastVisibleTime = Time(TrackNow - 2000);
  EXPECT_FLOAT_EQ(entry.UpdateFireVisibility(seen, observer, own, 0, 1.0f, TrackRefresh), 0.6f);
  EXPECT_EQ(land->lineCalls, 1);
  // The observer is moved but not turned, so its position (10, 0, 20) plus the gun (0, 1, 2) gives
  // (10, 1, 22).
  testsupport::ExpectNear(land->lineFrom, {10, 1, 22});
  testsupport::ExpectNear(land->lineTo, {9, 1, 118});
  // The radius is the mark's target size, taken at size factor 1.
  EXPECT_FLOAT_EQ(land->lineRadius, 2.5f);
  EXPECT_EQ(land->lineKind, IntersectFire);
  EXPECT_EQ(seen.Ms(), TrackNow - 2000);
  EXPECT_EQ(entry._lastFireCheck.Ms(), TrackNow);

  // Not due: the stored value, no test.
  Glob().time = TrackNow + 300;
  // The new script value would show up if a test ran before the interval was over.
  land->line = 0.1f;
  EXPECT_FLOAT_EQ(entry.UpdateFireVisibility(seen, observer, own, 0, 1.0f, TrackRefresh), 0.6f);
  EXPECT_EQ(land->lineCalls, 1);
}

// Both cases return zero although 0.9 is stored, and both still hand back the last visible time
// and stamp the check. The far target is just one past the view distance of 1000.
TEST_F(VisibilityTrackingTest, NoWeaponOrAFarTargetHasNoFireLine) {
  const struct {
    const char *what;
    int weapon;
    float distance;
  } cases[] = {{"the eyes", -1, 100}, {"beyond the view distance", 0, 1001}};
  for (const auto &c : cases) {
    VisibilityTracker entry(NewMark({c.distance, 0, 0}), nullptr, TrackNow);
    entry._positionKnown = true;
    entry._fireVisibility = 0.9f;
    entry._lastVisibleTime = Time(TrackNow - 500);
    Time seen(0);
    EXPECT_EQ(entry.UpdateFireVisibility(seen, observer, own, c.weapon, 1.0f, TrackRefresh), 0.0f) << c.what;
    EXPECT_EQ(seen.Ms(), TrackNow - 500) << c.what;
    EXPECT_EQ(entry._lastFireCheck.Ms(), TrackNow) << c.what;
  }
  EXPECT_EQ(land->lineCalls, 0);
}

// ---- the cache ----

TEST_F(VisibilityTrackingTest, FindVisibilityTrustsAFreshBlockedFireLine) {
  Mark *target = NewMark();
  bool alternative = true;
  // The answer -1 means there is no entry, which callers must keep apart from 0, an entry that
  // sees nothing.
  EXPECT_EQ(observer->FindVisibility(alternative, own, 0, target, 1.0f, TrackRefresh), -1.0f);
  EXPECT_FALSE(alternative);

  const struct {
    float fire;
    int calls;
    float answer;
  } cases[] = {{0.01f, 0, 0.0f}, {0.02f, 1, 0.8f}};
  // A fresh fire line of 0.01 counts as blocked and gives zero without a sight test. At 0.02 it no
  // longer does, and the overdue sight is tested, giving 0.8.
  land->sight = 0.8f;
  for (const auto &c : cases) {
    observer->Cache().Clear();
    observer->Cache().Add(VisibilityTracker(target, nullptr, TrackNow));
    VisibilityTracker &entry = observer->Cache()[0];
    // A third value, which would reveal a stored sight being returned without a test.
    entry._visibility = 0.3f;
    entry._lastFireCheck = Time(TrackNow - 100);
    entry._fireVisibility = c.fire;
    land->sightCalls = 0;
    EXPECT_FLOAT_EQ(observer->FindVisibility(alternative, own, 0, target, 1.0f, TrackRefresh), c.answer) << c.fire;
    EXPECT_EQ(land->sightCalls, c.calls) << c.fire;
  }
}

TEST_F(VisibilityTrackingTest, FindFireVisibilityPrefersAFreshClearSight) {
  Mark *target = NewMark();
  Time seen(0);
  // Here a missing entry gives 0 and not the -1 of FindVisibility.
  EXPECT_EQ(observer->FindFireVisibility(seen, own, 0, target, 1.0f, TrackRefresh), 0.0f);

  const struct {
    const char *what;
    float sight;
    int32_t check, fireCheck;
    float answer;
    int32_t seen;
    int lines;
  } cases[] = {
      {"a fresh clear sight newer than the fire check", 0.8f, TrackNow - 100, TrackNow - 200, 0.8f, TrackNow - 100, 0},
      {"a fresh sight that is not clear, fire check due", 0.4f, TrackNow - 100, TrackNow - 301, 0.6f,
       TrackNow - 1000, 1},
      {"a clear sight that is old, fire check due", 0.8f, TrackNow - 301, TrackNow - 400, 0.6f, TrackNow - 1000, 1},
      {"a fresh fire check", 0.8f, TrackNow - 100, TrackNow - 50, 0.2f, TrackNow - 1000, 0},
  };
  // Each source has its own number: 0.8 the stored sight, 0.6 a new line test and 0.2 the stored
  // fire line. In the first row the sight is fresh, clear and newer than the fire check, so it
  // answers with its own check time. In the last row the fire check is newer and its stored value
  // wins.
  land->line = 0.6f;
  for (const auto &c : cases) {
    observer->Cache().Clear();
    observer->Cache().Add(VisibilityTracker(target, nullptr, TrackNow));
    VisibilityTracker &entry = observer->Cache()[0];
    entry._visibility = c.sight;
    entry._lastCheck = Time(c.check);
    entry._lastFireCheck = Time(c.fireCheck);
    entry._fireVisibility = 0.2f;
    entry._positionKnown = true;
    // The expected time wherever the fire line answers, since that line runs to the last visible
    // position.
    entry._lastVisibleTime = Time(TrackNow - 1000);
    land->lineCalls = 0;
    EXPECT_FLOAT_EQ(observer->FindFireVisibility(seen, own, 0, target, 1.0f, TrackRefresh), c.answer) << c.what;
    EXPECT_EQ(seen.Ms(), c.seen) << c.what;
    EXPECT_EQ(land->lineCalls, c.lines) << c.what;
  }
}

TEST_F(VisibilityTrackingTest, TheCappedCacheStopsAtFiveAndTheSensorMatrixAnswers) {
  land->sight = 0.4f;
  bool alternative = false;
  for (int i = 0; i < 5; ++i) {
    // Each new target gets an entry and an immediate test, so five targets cost five sight calls.
    EXPECT_FLOAT_EQ(observer->ObtainVisibilityCapped(alternative, own, 0, NewMark(), 1.0f, TrackRefresh), 0.4f);
  }
  EXPECT_EQ(observer->Cache().Size(), 5);
  EXPECT_EQ(land->sightCalls, 5);

  Mark *sixth = NewMark();
  // A full cache refuses with -1 and drops nothing to make room. GetTargetVisibility turns that
  // refusal into a question to the world's sensor matrix.
  EXPECT_EQ(observer->ObtainVisibilityCapped(alternative, own, 0, sixth, 1.0f, TrackRefresh), -1.0f);
  EXPECT_EQ(observer->Cache().Size(), 5);
  Record *record = NewRecord(sixth);
  // Set to true to show that the sensor answer, which knows no second point, clears the flag.
  alternative = true;
  EXPECT_FLOAT_EQ(observer->GetTargetVisibility(alternative, unit, own, 0, record, 1.0f), 0.37f);
  EXPECT_FALSE(alternative);
  EXPECT_EQ(world.sensorCalls, 1);
  EXPECT_EQ(world.sensorUnit, unit.GetRef());
  EXPECT_EQ(world.sensorObject, sixth);
  EXPECT_EQ(land->sightCalls, 5);

  // A cached target answers from its entry, with the flag of its sight.
  land->sightSecond = true;
  land->sight = 0.9f;
  // One millisecond past the refresh interval, so the cached entry has to look again and returns
  // the new 0.9.
  Glob().time = TrackNow + 301;
  Record *first = NewRecord(marks[0].GetRef());
  EXPECT_FLOAT_EQ(observer->GetTargetVisibility(alternative, unit, own, 0, first, 1.0f), 0.9f);
  EXPECT_TRUE(alternative);
  EXPECT_EQ(world.sensorCalls, 1);
}

// Adding an entry throws out those last checked more than 20000 ms ago and those whose target is
// gone. An age of 20000 stays and 20001 goes; a deleted target goes even at age 0.
TEST_F(VisibilityTrackingTest, ObtainVisibilityPurgesOldAndDeletedEntries) {
  bool alternative = false;
  std::vector<Mark *> kept;
  const struct {
    int32_t age;
    bool deleted, stays;
  } cases[] = {
      {20001, false, false}, {100, false, true}, {0, true, false}, {20000, false, true}, {30000, false, false},
  };
  for (int i = 0; i < 5; ++i) observer->ObtainVisibility(alternative, own, 0, NewMark(), 1.0f, TrackRefresh);
  ASSERT_EQ(observer->Cache().Size(), 5);
  for (int i = 0; i < 5; ++i) {
    observer->Cache()[i]._lastCheck = Time(TrackNow - cases[i].age);
    // The survivors are noted as plain pointers in cache order, here the second and the fourth.
    if (cases[i].stays) kept.push_back(marks[i].GetRef());
    if (cases[i].deleted) Delete(marks[i].GetRef());
  }
  Mark *fresh = NewMark();
  land->sight = 0.55f;
  EXPECT_FLOAT_EQ(observer->ObtainVisibility(alternative, own, 0, fresh, 1.0f, TrackRefresh), 0.55f);
  // Two survivors and the newcomer. The purge keeps the survivors' order and the new entry comes
  // last.
  ASSERT_EQ(observer->Cache().Size(), 3);
  EXPECT_EQ(observer->Cache()[0].GetTarget(), kept[0]);
  EXPECT_EQ(observer->Cache()[1].GetTarget(), kept[1]);
  EXPECT_EQ(observer->Cache()[2].GetTarget(), fresh);
}

TEST_F(VisibilityTrackingTest, EntriesAreFoundHoweverTheCacheChangedBehindItsIndex) {
  // 40 targets seen from both holders: 80 entries, each then marked by its
  // own fresh sight value, so that an answer tells which entry gave it.
  bool alternative = false;
  land->sight = 0.4f;
  for (int i = 0; i < 40; ++i) {
    Mark *mark = NewMark();
    observer->ObtainVisibility(alternative, own, 0, mark, 1.0f, TrackRefresh);
    observer->ObtainVisibility(alternative, turret, 0, mark, 1.0f, TrackRefresh);
  }
  ASSERT_EQ(observer->Cache().Size(), 80);
  for (int i = 0; i < 80; ++i) {
    // The entries alternate between the holders: target i has its own-weapon entry at 2i and its
    // turret entry at 2i + 1. The values are thus 0.001 * (2i + 1) and 0.001 * (2i + 2).
    observer->Cache()[i]._visibility = 0.001f * float(i + 1);
    observer->Cache()[i]._lastCheck = Time(TrackNow);
  }
  auto find = [&](const TurretContext &holder, Mark *target) {
    return observer->FindVisibility(alternative, holder, 0, target, 1.0f, TrackRefresh);
  };
  // The baseline for the rest of the test. The entries are fresh, so finding them must not cost a
  // sight test.
  const int sights = land->sightCalls;
  for (int i = 0; i < 40; ++i) {
    EXPECT_FLOAT_EQ(find(own, marks[size_t(i)]), 0.001f * float(2 * i + 1)) << i;
    EXPECT_FLOAT_EQ(find(turret, marks[size_t(i)]), 0.001f * float(2 * i + 2)) << i;
  }

  // The first entry deleted from outside: the others moved down one place.
  observer->Cache().Delete(0);
  EXPECT_EQ(find(own, marks[0]), -1.0f);
  EXPECT_FLOAT_EQ(find(turret, marks[0]), 0.002f);
  EXPECT_FLOAT_EQ(find(own, marks[39]), 0.079f);
  // The missing entry is made again with one sight test, which accounts for the + 1 below and
  // returns the size to 80.
  EXPECT_FLOAT_EQ(observer->ObtainVisibility(alternative, own, 0, marks[0], 1.0f, TrackRefresh), 0.4f);
  EXPECT_EQ(observer->Cache().Size(), 80);
  EXPECT_FLOAT_EQ(find(own, marks[0]), 0.4f);
  EXPECT_EQ(land->sightCalls, sights + 1);

  // Emptied and refilled from outside with two entries of one key: the
  // first answers, and keys no longer held are not found.
  observer->Cache().Clear();
  for (float value : {0.7f, 0.2f}) {
    VisibilityTracker entry(marks[5], turret._turret, TrackNow);
    entry._visibility = value;
    entry._lastCheck = Time(TrackNow);
    observer->Cache().Add(entry);
  }
  // Of two entries with the same key the earlier one answers, 0.7 and not 0.2.
  EXPECT_FLOAT_EQ(find(turret, marks[5]), 0.7f);
  EXPECT_EQ(find(own, marks[5]), -1.0f);
  EXPECT_EQ(find(turret, marks[6]), -1.0f);
  EXPECT_EQ(land->sightCalls, sights + 1);
}

TEST_F(VisibilityTrackingTest, NoEntryIsMadeForANullTarget) {
  bool alternative = true;
  // Zero and not -1, and this for the capped call too: a null target is not treated as a full
  // cache.
  EXPECT_EQ(observer->ObtainVisibility(alternative, own, 0, nullptr, 1.0f, TrackRefresh), 0.0f);
  EXPECT_EQ(observer->ObtainVisibilityCapped(alternative, own, 0, nullptr, 1.0f, TrackRefresh), 0.0f);
  EXPECT_FALSE(alternative);
  EXPECT_EQ(observer->Cache().Size(), 0);
  EXPECT_EQ(land->sightCalls, 0);
}

// The holders have separate entries for one target. The first look, at 0.2, is not clear and
// stores nothing; the turret's, at 0.9, stores the position. The lookup skips the entry without a
// position and takes the turret's.
TEST_F(VisibilityTrackingTest, TheLastVisiblePositionComesFromAnyHolder) {
  Mark *target = NewMark();
  Vector3P position;
  EXPECT_FALSE(observer->GetLastVisiblePosition(position, target));
  bool alternative = false;
  land->sight = 0.2f;
  observer->ObtainVisibility(alternative, own, 0, target, 1.0f, TrackRefresh);
  // Moved between the two looks so that the stored position can only stem from the second.
  target->aim = {7, 1, 7};
  land->sight = 0.9f;
  observer->ObtainVisibility(alternative, turret, 0, target, 1.0f, TrackRefresh);
  ASSERT_EQ(observer->Cache().Size(), 2) << "one entry per holder";
  EXPECT_FALSE(observer->Cache()[0]._positionKnown);
  ASSERT_TRUE(observer->GetLastVisiblePosition(position, target));
  testsupport::ExpectNear(position, {7, 1, 7});

  // With both known, the first entry's.
  observer->Cache()[0]._positionKnown = true;
  observer->Cache()[0]._lastVisiblePosition = {1, 1, 1};
  ASSERT_TRUE(observer->GetLastVisiblePosition(position, target));
  testsupport::ExpectNear(position, {1, 1, 1});
  // A target without any entry has no last position.
  EXPECT_FALSE(observer->GetLastVisiblePosition(position, NewMark()));
}

// ---- aim data ----

TEST_F(VisibilityTrackingTest, AimDataFollowsExactnessAlertnessAndSight) {
  // Without an exact request the answer is 0.7 plus 0.3 times the visibility: 0 gives 0.7 and 0.5
  // gives 0.85. An exact request about a record with an entity gives 1 and reads aim and speed
  // from the entity, leaving the record unasked.
  const struct {
    const char *what;
    bool exactIn;
    int alert;
    float sight;
    float answer;
    int aimAt; // 0 the entity, 1 GetAimPosition, 2 the last visible position
    float unseen;
  } cases[] = {
      {"exact on entry", true, 0, 0.0f, 1.0f, 0, 0.0f},
      {"relaxed, unseen", false, 0, 0.0f, 0.7f, 1, 0.0f},
      {"relaxed, half seen", false, 0, 0.5f, 0.85f, 1, 0.0f},
  };
  for (const auto &c : cases) {
    Mark *target = NewMark();
    target->aim = {4, 1, 4};
    target->SetOwnSpeed({3, 0, 0});
    Record *record = NewRecord(target);
    // Each row starts without entries, so the sight of the row before cannot answer.
    observer->Cache().Clear();
    observer->SetAlertLevel(c.alert);
    land->sight = c.sight;
    Vector3P aim, velocity;
    // Starts at -1 so that the expected zero shows the value was written.
    float unseen = -1;
    bool exact = c.exactIn;
    EXPECT_FLOAT_EQ(observer->GetAimData(aim, velocity, unseen, exact, own, record, 0), c.answer) << c.what;
    SCOPED_TRACE(c.what);
    if (c.aimAt == 0) {
      testsupport::ExpectNear(aim, {4, 1, 4});
      testsupport::ExpectNear(velocity, {3, 0, 0});
      EXPECT_EQ(record->aimCalls + record->shortCalls, 0);
    } else {
      testsupport::ExpectNear(aim, record->aimAnswer);
      testsupport::ExpectNear(velocity, record->speedAnswer);
      EXPECT_EQ(record->aimCalls, 1);
    }
    EXPECT_EQ(exact, c.exactIn);
    EXPECT_FLOAT_EQ(unseen, c.unseen);
  }
}

// Asked exactly about a record without an entity, the aim data takes the
// record's aim position and speed and leaves the exact flag as it came.
TEST_F(VisibilityTrackingTest, AnExactRequestWithoutAnEntityKeepsItsFlag) {
  Record *record = NewRecord(nullptr);
  observer->SetAlertLevel(0);
  // The nines are not expected in any answer, so a vector left unwritten is noticed.
  Vector3P aim(9, 9, 9), velocity(9, 9, 9);
  float unseen = -1;
  bool exact = true;
  // With no entity nothing can be seen, which leaves the base of 0.7.
  EXPECT_FLOAT_EQ(observer->GetAimData(aim, velocity, unseen, exact, own, record, 0), 0.7f);
  EXPECT_TRUE(exact);
  EXPECT_FLOAT_EQ(unseen, 0.0f);
  testsupport::ExpectNear(aim, record->aimAnswer);
  testsupport::ExpectNear(velocity, record->speedAnswer);
  EXPECT_EQ(record->aimCalls, 1);
  EXPECT_EQ(observer->Cache().Size(), 0);
}

TEST_F(VisibilityTrackingTest, AnAlertedGunnerAimsWhereTheTargetWasLastSeen) {
  Mark *target = NewMark();
  Record *record = NewRecord(target);
  observer->SetAlertLevel(2);
  observer->Cache().Add(VisibilityTracker(target, nullptr, TrackNow));
  VisibilityTracker &entry = observer->Cache()[0];
  // Both checks are fresh, so nothing is tested again. The fire check is the newer one and the
  // sight of 0.05 is not clear, so the fire value 0.4 counts: 0.7 + 0.3 * 0.4 = 0.82.
  entry._lastCheck = Time(TrackNow - 100);
  entry._visibility = 0.05f;
  entry._lastFireCheck = Time(TrackNow - 50);
  entry._fireVisibility = 0.4f;
  entry._positionKnown = true;
  entry._lastVisiblePosition = {8, 1, 9};
  // Seen 3000 ms ago, which comes back as 3 seconds unseen.
  entry._lastVisibleTime = Time(TrackNow - 3000);

  // When the record's short aim is exact, its position and speed are used and the flag turns true.
  // Otherwise the aim is the last visible position with no velocity.
  for (bool recordExact : {false, true}) {
    record->answersExact = recordExact;
    Vector3P aim, velocity;
    float unseen = -1;
    bool exact = false;
    EXPECT_NEAR(observer->GetAimData(aim, velocity, unseen, exact, own, record, 0), 0.82f, 1e-6f);
    SCOPED_TRACE(recordExact ? "record exact" : "record not exact");
    EXPECT_FLOAT_EQ(unseen, 3.0f);
    EXPECT_EQ(exact, recordExact);
    testsupport::ExpectNear(aim, recordExact ? record->shortAnswer : Vector3P(8, 1, 9));
    testsupport::ExpectNear(velocity, recordExact ? record->speedAnswer : VZero);
  }
  // The short aim is asked in both rounds, since only its answer tells whether it is exact.
  EXPECT_EQ(record->shortCalls, 2);
  EXPECT_EQ(land->sightCalls + land->lineCalls, 0) << "all from the cache";
}

// A context without a gunner and one whose gunner has no brain both give zero, even for an exact
// request, and no cache entry is made on the way.
TEST_F(VisibilityTrackingTest, AimDataNeedsAGunnerWithAUnit) {
  Record *record = NewRecord(NewMark());
  Ref<Person> unitless = new Person(nullptr, observerType, CreateObjectId{});
  // The cast gives both list elements the same type, which the loop's initializer list needs.
  for (Person *person : {static_cast<Person *>(nullptr), unitless.GetRef()}) {
    TurretContext context = own;
    context._gunner = person;
    Vector3P aim, velocity;
    float unseen = 0;
    bool exact = true;
    EXPECT_EQ(observer->GetAimData(aim, velocity, unseen, exact, context, record, 0), 0.0f);
  }
  EXPECT_EQ(observer->Cache().Size(), 0);
}

// ---- locks and records without an entity ----

TEST_F(VisibilityTrackingTest, EntriesKeepTheTargetsLockCountBalanced) {
  Mark *target = NewMark();
  Record *record = NewRecord(target);
  // Other links may lock the target too, the record's for one, so the counts are compared with
  // this start and not with zero.
  const int before = target->locks;
  bool alternative = false;
  EXPECT_GE(observer->GetTargetVisibility(alternative, unit, own, 0, record, 1.0f), 0.0f);
  EXPECT_EQ(target->locks, before + 1);
  {
    VisibilityTracker copy(observer->Cache()[0]);
    // Each entry owns one lock. The copy takes its own and gives it back at the end of the block;
    // sharing one would unlock the target twice.
    EXPECT_EQ(target->locks, before + 2) << "a copy holds its own lock";
  }
  EXPECT_EQ(target->locks, before + 1);
  // Growing to five relocates the entry.
  for (int i = 0; i < 4; ++i) observer->ObtainVisibilityCapped(alternative, own, 0, NewMark(), 1.0f, TrackRefresh);
  ASSERT_EQ(observer->Cache().Size(), 5);
  // When the array moves its entries to larger storage, each lock taken for a new place must be
  // matched by one released at the old.
  EXPECT_EQ(target->locks, before + 1);
  // Everything ages out; the purge leaves only the newcomer.
  Glob().time = TrackNow + 20001;
  observer->ObtainVisibility(alternative, own, 0, NewMark(), 1.0f, TrackRefresh);
  ASSERT_EQ(observer->Cache().Size(), 1);
  EXPECT_EQ(target->locks, before);
  // The entity logged no complaint about its locks at any point.
  EXPECT_FALSE(lines.Has("locked"));
}

// A record whose entity was deleted, one that never had any and a null record are treated alike.
// The answer is zero with the flag cleared, and neither the sensor matrix nor the landscape is
// asked.
TEST_F(VisibilityTrackingTest, ARecordWithoutAnEntityGivesNothingAndNoEntry) {
  Mark *target = NewMark();
  Record *gone = NewRecord(target);
  Delete(target);
  Record *empty = NewRecord(nullptr);
  for (Record *record : {gone, empty, static_cast<Record *>(nullptr)}) {
    bool alternative = true;
    EXPECT_EQ(observer->GetTargetVisibility(alternative, unit, own, 0, record, 1.0f), 0.0f);
    EXPECT_FALSE(alternative);
  }
  EXPECT_EQ(observer->Cache().Size(), 0);
  EXPECT_EQ(world.sensorCalls, 0);
  EXPECT_EQ(land->sightCalls, 0);
}

} // namespace
