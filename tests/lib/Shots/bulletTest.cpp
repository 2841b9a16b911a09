// Bullets: their tracer times, the trail of a frame's positions, the
// suppression they trace along their first 150 m, the tracer's length,
// bounds and draw test, the drawn tracer, and what is (not) saved.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shots/shotFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

// A bullet whose model, position, speed and tracer end time the test sets.
class OpenBullet : public ShotBullet {
public:
  using ShotBullet::ShotBullet;
  // Sets the position and speed directly, without time passing or a trail point being added, so a
  // test can also call it later to shift a bullet by a chosen distance.
  void Launch(const Vector3P &position, const Vector3P &speed) {
    Entity::Move(position);
    SetSpeed(speed);
  }
  void SetModel(LODShapeWithShadow *model) { _shape = model; }
  void SetTracerEndTime(float seconds) { _tracerEndTime = seconds; }
  // One frame of the world: the frame-start hook, the step, the hook after
  // the substeps.
  void Frame(float deltaT) {
    // BeginStep is what fixes the tracer's start position and resets the trail. A test that calls
    // Simulate alone therefore uses up time and distance that do not count as flown by the tracer.
    BeginStep();
    Simulate(deltaT, 0);
    EndStep();
  }
};

// No terrain; walls across the path (point, outward normal) that the
// segments entering them from the front meet.
class BulletRays : public LandRayQueries {
public:
  // Reports a miss by returning a distance beyond the maximum asked for: a maximum of 90 gives 99.
  // The hit position is still filled in at that distance when the caller wants it.
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                 float, float maximum) const override {
    if (hit) *hit = from + direction * (1.1f * maximum);
    return 1.1f * maximum;
  }
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t, int32_t) const override {
    for (const auto &[point, normal] : walls) {
      // Signed distances of the segment's ends from the wall's plane, positive on the side the
      // normal points to.
      const float a = (from - point).DotProduct(normal);
      const float b = (to - point).DotProduct(normal);
      // Only a segment going from the front to behind is met. One that ends exactly on the plane
      // is not, but the next one, starting there with a = 0, is. The test also keeps a - b above
      // zero, so the division below cannot be by zero.
      if (!(a >= 0 && b < 0)) continue;
      // The part of the segment in front of the wall. With a = 6.95 and b = -8.68, as in the
      // ricochet test, f is 6.95 / 15.63 = 0.444, which is 40 m of a 90 m segment.
      const float f = a / (a - b);
      CollisionInfo &info = result.Append();
      info.pos = from + (to - from) * f;
      info.under = f;
      info.normal = normal;
      info.dirOut = VZero;
      info.object = wall;
      info.component = 0;
    }
  }
  std::vector<std::pair<Vector3P, Vector3P>> walls;
  // One object stands for all the walls. The reference here keeps it alive while collision results
  // point to it.
  Ref<Object> wall = new ObjectPlain(nullptr, CreateObjectId{});
};

// The scene double with a camera of its own and a night factor.
class BulletScene : public SceneDouble {
public:
  Camera *GetCamera() const override { return &view; }
  float GetMainLightNight() const override { return night; }
  // Puts the camera at the position, looking along the direction.
  void Look(const Vector3P &position, const Vector3P &direction) {
    // The double's own camera position and the view are set together; a test that changed just one
    // would leave the scene with two different camera places.
    camera = position;
    Matrix3P orientation;
    // The up vector must not be parallel to the direction, or no orientation can be built from the
    // two. Looking straight down, with Y = -1, therefore takes Z as up instead of Y.
    orientation.SetDirectionAndUp(direction, std::fabs(direction.Y()) > 0.9f ? Vector3P(0, 0, 1) : Vector3P(0, 1, 0));
    view.SetOrientation(orientation);
    view.SetPosition(position);
  }
  // Mutable because GetCamera is const but hands out a pointer through which the camera can be
  // changed.
  mutable Camera view;
  float night = 0;
};

// An ammunition class of a bullet without drag and gravity; the extra keys
// come first.
std::string BulletAmmo(const std::string &name, const std::string &extra) {
  // Without drag and gravity the speed stays at its launch value, so distances in the tests are
  // plain products: 0.1 s at 900 m/s is 90 m.
  return "class " + name + " { simulation = \"shotBullet\"; " + extra +
         " timeToLive = 100; airFriction = 0; coefGravity = 0; typicalSpeed = 900; hit = 8; deflecting = 30;"
         " caliber = 1; };\n";
}

constexpr Vector3P BulletStart{0, 10, 5};
constexpr Vector3P BulletSpeed{0, 0, 900};

// Each test gets its own world, landscape, scene and recording engine, reached by the tested code
// through globals. The constructor points the globals at the members, and TearDown and the
// destructor undo this in an order that matters.
class BulletTest : public typetest::TypeConfigTest {
protected:
  BulletTest() : _previousWorld(GWorld) {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    GWorld = &world;
    land = std::make_unique<shottest::HitRecordingLandscape>(GEngine, &world, true);
    auto owned = std::make_unique<BulletRays>();
    // The landscape takes ownership of the rays below; this plain pointer lets tests add walls and
    // is valid only as long as the landscape exists.
    rays = owned.get();
    land->SetRayQueries(std::move(owned));
    land->CreateAICaches();
    GLandscape = land.get();
    GScene = &scene;
    scene.Look(Vector3P(100, 10, 105), Vector3P(-1, 0, 0));
    // Tracers are not drawn while the world has no camera object, so every test starts with one.
    world.SetCameraOnObject(cameraOn.GetRef());
    // This switch lives outside the fixture and would carry over into later tests, hence the reset
    // in the destructor.
    ShotShell::GaussAtModeForTests() = true;
    // A fixed seed gives the bullets the same random tracer times in every run.
    GRandGen = RandomGenerator(0, Seed);
    // Plain has no start time and so shows no tracer, Instant starts at once, and NightOnly shows
    // its tracer only in night vision.
    UseBullets(BulletAmmo("Tracer", "tracerStartTime = 0.1;") + BulletAmmo("Plain", "") +
               BulletAmmo("Instant", "tracerStartTime = 0;") +
               BulletAmmo("NightOnly", "tracerStartTime = 0.1; nvgOnly = 1;"));
  }
  // Runs after TearDown, so the landscape is normally gone already. The globals must be cleared
  // here, before the members they point to are destroyed.
  ~BulletTest() override {
    ShotShell::GaussAtModeForTests() = false;
    world.SetCameraOnObject(nullptr);
    GScene = nullptr;
    land.reset();
    GLandscape = nullptr;
    GWorld = _previousWorld;
  }
  void TearDown() override {
    // Bullets that crossed land squares are kept in the squares' lists:
    // they go with the landscape, before their ammunition's class.
    GLandscape = nullptr;
    land.reset();
    held.clear();
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  void UseBullets(const std::string &classes) { Use("class CfgAmmo {\n" + classes + "};\n"); }
  // The returned pointer does not own the type; the entry in held keeps it alive until TearDown.
  // The result is null if the class does not make an ammunition type.
  AmmoType *Ammo(const char *name) {
    held.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(held.back().GetRef());
  }
  // The bullet is live and already has position and speed, but no frame has begun: its trail is
  // empty and its tracer has no start position yet. Without a parent it traces no suppression.
  Ref<OpenBullet> Bullet(const char *ammo, Entity *parent = nullptr, bool tracer = true) {
    Ref<OpenBullet> bullet = new OpenBullet(parent, Ammo(ammo), true, tracer);
    bullet->Launch(BulletStart, BulletSpeed);
    bullet->SetModel(rig.model);
    return bullet;
  }
  // Refers to the cache's own record, which later frames extend and ClearSegments empties. Tests
  // that go on flying copy the segments they need.
  const SuppressCache::SegmentRecord &Segments() const { return land->GetSuppressCache()->Segments(); }
  // Draws the bullet; the calls go to the recording engine.
  void Draw(ShotBullet &bullet) {
    // Both records are emptied first, so that Drawn and DrawColour speak of this draw alone and
    // not of an earlier one in the same test.
    engine.ClearRecord();
    engine.meshTransforms.clear();
    bullet.Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 100, MIdentity, nullptr);
  }
  bool Drawn() const { return !engine.meshTransforms.empty(); }
  // The colour of the last draw: (r, g, b, a).
  std::vector<double> DrawColour() const {
    const auto calls = engine.CallsOf("SetInstanceInfo");
    // An empty result makes the size check in the caller fail, instead of an access to a call that
    // was never made.
    if (calls.empty()) return {};
    return {calls.back().args[1], calls.back().args[2], calls.back().args[3], calls.back().args[4]};
  }
  // The tracer flown 100 m with its start passed: a frame of 0.1 s, then
  // one of 1/90 s.
  Ref<OpenBullet> StartedTracer(const char *ammo = "Tracer") {
    // The random start time is at most 0.1 x 1.05 = 0.105 s, and the two frames last 0.111 s, so
    // it has passed for any draw. The 100 m flown also exceed the 90 m that the start distance
    // demands.
    Ref<OpenBullet> bullet = Bullet(ammo);
    bullet->Frame(0.1f);
    bullet->Frame(10.0f / 900.0f);
    return bullet;
  }
  // The frame drawn: the width along the first two axes, the length along
  // the third.
  void ExpectScaledFrame(const ShotBullet &bullet, float width, float length) {
    // A fatal failure leaves only this helper, not the calling test. It is needed because the last
    // transform is read next, which an empty record does not have.
    ASSERT_TRUE(Drawn());
    const Matrix4P &frame = engine.meshTransforms.back();
    const Matrix3P &orientation = bullet.Orientation();
    for (int c = 0; c < 3; ++c) {
      // Each column of the matrix is an axis of the model. The first two are scaled by the width
      // and the third by the length, and the tolerance grows with the scale.
      const float scale = c < 2 ? width : length;
      for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(frame.Orientation().Get(r, c), orientation.Get(r, c) * scale, 1e-4f * scale) << r << c;
    }
    EXPECT_EQ(frame.Position(), bullet.GetPosition());
  }

  static constexpr int32_t Seed = 4711;
  // Declared first, so it is built before the world and landscape and outlives them.
  banktest::DummyEngineScope engineScope;
  World world;
  std::unique_ptr<shottest::HitRecordingLandscape> land;
  BulletRays *rays = nullptr;
  BulletScene scene;
  entitytest::EntityLines lines;
  Ref<entitytest::TestType> shooterType = new entitytest::TestType();
  Ref<entitytest::OpenEntity> shooter = new entitytest::OpenEntity(nullptr, shooterType.GetRef());
  Ref<Object> cameraOn = new ObjectPlain(nullptr, CreateObjectId{});
  std::vector<Ref<EntityType>> held;
  // Must stand before the scope that takes its address, as members are destroyed in reverse order.
  objectdrawtest::DrawEngine engine;
  objectdrawtest::CountedModel rig;

private:
  World *_previousWorld;
  objectdrawtest::DrawEngineScope _drawScope{&engine};
};

// ---- construction ----

TEST_F(BulletTest, ConstructionDrawsTheTracerTimesAndStartsTheCounters) {
  AmmoType *type = Ammo("Tracer");
  // Seeded again after the type was made, so whatever that drew cannot shift the bullet's own
  // draws. The twin generator below then yields the same numbers.
  GRandGen = RandomGenerator(0, Seed);
  RandomGenerator expected(0, Seed);
  // The order of the two draws matters: the constructor takes the start time's variation first and
  // the end time's second.
  const float r1 = expected.PlusMinus(0, 0.05f);
  const float r2 = expected.PlusMinus(0, 0.05f);
  Ref<OpenBullet> bullet = new OpenBullet(nullptr, type, true, true);
  EXPECT_EQ(bullet->GetTracerStartTime(), 0.1f * (1 + r1));
  // The class sets no end time, so 4 s applies, varied by up to 5 percent: 3.8 s to 4.2 s. The
  // comparison is exact because the same float operations are repeated.
  EXPECT_EQ(bullet->GetTracerEndTime(), 4.0f * (1 + r2));
  for (float r : {r1, r2}) {
    EXPECT_GE(r, -0.05f);
    EXPECT_LT(r, 0.05f);
  }
  EXPECT_TRUE(bullet->HasTracer());
  EXPECT_EQ(bullet->GetSuppressDistanceLeft(), 150.0f);
  EXPECT_EQ(bullet->GetTrailCount(), 0);
  EXPECT_EQ(bullet->GetMass(), 0.01f);
  EXPECT_EQ(bullet->GetInvMass(), 100.0f);
  EXPECT_TRUE(bullet->IsLive());

  // The default start time (-1) shows no tracer, whatever was asked.
  EXPECT_FALSE(Ref<OpenBullet>(new OpenBullet(nullptr, Ammo("Plain"), true, true))->HasTracer());
  // The class has a start time, but no tracer was asked for: both are needed.
  EXPECT_FALSE(Ref<OpenBullet>(new OpenBullet(nullptr, Ammo("Tracer"), true, false))->HasTracer());
  Ref<Shot> made = NewShot(nullptr, Ammo("Tracer"), nullptr, false, true);
  auto *madeBullet = dynamic_cast<ShotBullet *>(made.GetRef());
  ASSERT_NE(madeBullet, nullptr);
  EXPECT_TRUE(madeBullet->HasTracer());
  EXPECT_FALSE(madeBullet->IsLive()) << "the factory hands live on";
}

// ---- suppression ----

TEST_F(BulletTest, SuppressionIsTracedAlongTheFirst150Metres) {
  Ref<OpenBullet> bullet = Bullet("Plain", shooter.GetRef());
  bullet->Frame(0.1f);
  ASSERT_EQ(Segments().size(), 1u);
  // A copy, as the frames below add to the record.
  const SuppressCache::Segment first = Segments()[0];
  EXPECT_EQ(first.shooter, shooter.GetRef());
  EXPECT_EQ(first.hit, 8.0f);
  EXPECT_EQ(first.distance, 150.0f) << "the distance left at the call";
  EXPECT_EQ(first.from, BulletStart);
  EXPECT_NEAR(first.to.Distance(first.from), 90.0f, 1e-3f);
  // 150 m less the 90 m of this frame.
  EXPECT_NEAR(bullet->GetSuppressDistanceLeft(), 60.0f, 1e-3f);

  const Vector3P frameStart = bullet->GetPosition();
  bullet->Frame(0.1f);
  ASSERT_EQ(Segments().size(), 2u);
  const SuppressCache::Segment cut = Segments()[1];
  EXPECT_NEAR(cut.distance, 60.0f, 1e-3f);
  EXPECT_EQ(cut.from, frameStart);
  // 60 of the frame's 90 m.
  EXPECT_NEAR(cut.to.Z(), frameStart.Z() + 60.0f, 1e-3f);
  // Exactly 0, with no rounding remainder that could let a later frame trace another short piece.
  EXPECT_EQ(bullet->GetSuppressDistanceLeft(), 0.0f);
  // The traced end stays at the cut, 30 m behind the place the bullet itself has reached.
  EXPECT_EQ(bullet->GetSuppressTraced(), cut.to);

  bullet->Frame(0.1f);
  bullet->Frame(0.1f);
  EXPECT_EQ(Segments().size(), 2u) << "nothing after 150 m";

  // Without a shooter nothing is traced.
  land->GetSuppressCache()->ClearSegments();
  Ref<OpenBullet> orphan = Bullet("Plain");
  orphan->Frame(0.1f);
  EXPECT_TRUE(Segments().empty());
  // The distance is not used up by frames that trace nothing.
  EXPECT_EQ(orphan->GetSuppressDistanceLeft(), 150.0f);
}

TEST_F(BulletTest, ARicochetEndsTheSuppression) {
  // A wall at 10 degrees to the path, met after 40 m.
  const float a = 10.0f * 3.14159265f / 180.0f;
  // The wall's plane has a constant Z and the path climbs towards it by sin 10 degrees per metre.
  // Placed 40 x sin 10 = 6.95 m ahead in Z, it is met after 40 m of path. The angle is well below
  // the class's deflecting value of 30.
  const Vector3P speed(900 * std::cos(a), 0, 900 * std::sin(a));
  rays->walls.push_back({Vector3P(0, 0, BulletStart.Z() + 40 * std::sin(a)), Vector3P(0, 0, -1)});
  Ref<OpenBullet> bullet = Bullet("Plain", shooter.GetRef());
  bullet->Launch(BulletStart, speed);
  bullet->Frame(0.1f);
  ASSERT_EQ(land->hits.size(), 1u) << "it glanced off";
  EXPECT_GT(land->hits[0].info.objectVelocity.SquareSize(), 0.0f);
  float traced = 0;
  // Summed over all segments, so a frame traced in several pieces beyond the wall would show up as
  // more than 40 m.
  for (const SuppressCache::Segment &segment : Segments()) traced += segment.to.Distance(segment.from);
  EXPECT_NEAR(traced, 40.0f, 1e-2f);
  ASSERT_EQ(Segments().size(), 1u);
  // 110 m were still unused, but the ricochet discards them.
  EXPECT_EQ(bullet->GetSuppressDistanceLeft(), 0.0f) << "stopped for good";
  EXPECT_EQ(bullet->GetTrailCount(), 2) << "the ricochet and the frame's end";
}

TEST_F(BulletTest, TracingBeforeTheFirstFrameIsReportedAndGoesOn) {
  Ref<OpenBullet> bullet = Bullet("Plain", shooter.GetRef());
  // Drops what was reported while the bullet was made, so the line found below comes from the
  // tracing.
  lines.lines.clear();
  bullet->TraceSuppression(false);
  EXPECT_TRUE(lines.Has("_posSuppressTraced.SquareSize() > 0.0f")) << testing::PrintToString(lines.lines);
  // The report does not stop the work: the segment is recorded and the trail gets its point.
  EXPECT_EQ(Segments().size(), 1u);
  EXPECT_EQ(bullet->GetTrailCount(), 1);
}

// ---- the trail ----

TEST_F(BulletTest, TheFrameStartResetsTheTrailAndAdditionsKeepTheLast) {
  Ref<OpenBullet> bullet = Bullet("Tracer");
  bullet->BeginStep();
  EXPECT_EQ(bullet->GetTrailCount(), 0);
  // The start position is stored at index 0 but not counted, so the last position is always at the
  // index GetTrailCount returns.
  EXPECT_EQ(bullet->GetTrail(0), BulletStart);
  EXPECT_EQ(bullet->GetTracerStartPosition(), BulletStart);
  // Only four points fit after the start. The fifth takes the place of the fourth, so the trail
  // ends at 5 m and the point at 4 m is lost, while those at 1 to 3 m stay.
  for (int i = 1; i <= 5; ++i) bullet->AddTrailPoint(BulletStart + Vector3P(0, 0, float(i)));
  EXPECT_EQ(bullet->GetTrailCount(), 4);
  EXPECT_EQ(bullet->GetTrail(4), BulletStart + Vector3P(0, 0, 5));
  EXPECT_EQ(bullet->GetTrail(3), BulletStart + Vector3P(0, 0, 3));

  bullet->Simulate(0.1f, 0);
  bullet->BeginStep();
  EXPECT_EQ(bullet->GetTrailCount(), 0);
  EXPECT_EQ(bullet->GetTrail(0), bullet->GetPosition());
  EXPECT_EQ(bullet->GetTracerStartPosition(), BulletStart) << "set once";
}

// ---- length, bounds and the draw test ----

TEST_F(BulletTest, TheTracerGrowsLongerAtNight) {
  Ref<OpenBullet> bullet = Bullet("Tracer");
  EXPECT_FLOAT_EQ(bullet->GetTracerLength(), 18.0f);
  scene.night = 1;
  EXPECT_FLOAT_EQ(bullet->GetTracerLength(), 45.0f);
}

TEST_F(BulletTest, TheDrawTestSeesStartedTracersAtAnyDistance) {
  struct Case {
    const char *name, *ammo;
    bool tracer;
    float distance, simulated;
    bool invisible;
  };
  // The distances lie either side of 400 m, the limit for a bullet without a visible tracer.
  // Simulating 0.2 s passes any possible start time, which is 0.105 s at most.
  const Case cases[] = {
      {"no tracer at 401 m", "Tracer", false, 401, 0.2f, true},
      {"no tracer at 399 m", "Tracer", false, 399, 0.2f, false},
      {"a started tracer at 1000 m", "Tracer", true, 1000, 0.2f, false},
      {"a tracer before its start at 1000 m", "Tracer", true, 1000, 0.0f, true},
      {"a tracer before its start at 399 m", "Tracer", true, 399, 0.0f, false},
  };
  rays->walls.clear();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<OpenBullet> bullet = Bullet(c.ammo, nullptr, c.tracer);
    if (c.simulated > 0) bullet->Simulate(c.simulated, 0);
    scene.Look(bullet->GetPosition() + Vector3P(c.distance, 0, 0), Vector3P(-1, 0, 0));
    EXPECT_EQ(static_cast<const Object &>(*bullet).Unnamed15(), c.invisible);
  }
}

TEST_F(BulletTest, TheBoundsFollowTheTrail) {
  Ref<OpenBullet> bullet = Bullet("Tracer");
  bullet->BeginStep();
  bullet->AddTrailPoint(BulletStart + Vector3P(2, 0, 4));
  Vector3P center;
  float radius = 0;
  // The box around (0, 0, 0) and (2, 0, 4), relative to the start, has the diagonal sqrt(4 + 16),
  // of which half is the radius.
  EXPECT_FLOAT_EQ(bullet->GetLevelSphere(0, center, radius, MIdentity, 1), std::sqrt(20.0f) / 2);
  EXPECT_EQ(center, BulletStart + Vector3P(1, 0, 2)) << "the middle of the two";
  bullet->AddTrailPoint(BulletStart + Vector3P(-2, 6, 8));
  bullet->GetLevelSphere(0, center, radius, MIdentity, 1);
  // With the third point the box spans -2 to 2, 0 to 6 and 0 to 8. Its middle differs from the
  // average of the three points.
  EXPECT_EQ(center, BulletStart + Vector3P(0, 3, 4));
  EXPECT_FLOAT_EQ(radius, std::sqrt(16.0f + 36.0f + 64.0f) / 2) << "half the diagonal of the box";

  // In model space: the first position and one tracer length behind it.
  Vector3P box[2];
  bullet->GetBoundingBox(box);
  EXPECT_NEAR(box[1].Z() - box[0].Z(), 18.0f, 1e-4f);
  EXPECT_NEAR(box[1].Z(), 0.0f, 1e-4f) << "the first position is the bullet's";
}

// ---- drawing ----

TEST_F(BulletTest, TheTracerIsDrawnOnlyOnceItHasFlownItsStartDistance) {
  engine.canDrawFromVertexBuffer = true;
  Ref<OpenBullet> bullet = Bullet("Tracer");
  // Lets the start time run out without a frame. The start position is then set by the Frame
  // below, so the 180 m flown here do not count and only the distance rule can hold the tracer
  // back.
  bullet->Simulate(0.2f, 0);
  bullet->Frame(0.06f);
  scene.Look(bullet->GetPosition() + Vector3P(100, 0, 0), Vector3P(-1, 0, 0));
  EXPECT_NEAR(bullet->GetTracerStartPosition().Distance(bullet->GetTrail(bullet->GetTrailCount())), 54.0f, 1e-3f);
  Draw(*bullet);
  EXPECT_FALSE(Drawn()) << "54 m is below 0.1 x 900";
  bullet->Frame(0.06f);
  scene.Look(bullet->GetPosition() + Vector3P(100, 0, 0), Vector3P(-1, 0, 0));
  Draw(*bullet);
  EXPECT_TRUE(Drawn()) << "108 m";
}

TEST_F(BulletTest, WidthLengthAndOpacityOfTheTracer) {
  engine.canDrawFromVertexBuffer = true;
  struct Case {
    const char *name, *ammo;
    float distance;
    bool nightVision;
    bool drawn;
    float width, alpha;
  };
  // Ten times the distance gives ten times the width, and night vision triples it. The opacity is
  // 500 / (width x width x length), at most 1: a width of 3.5 gives 500 / 220.5 = 2.27, cut to 1,
  // and 35 gives 500 / 22050 = 0.023.
  const Case cases[] = {
      {"100 m to the side", "Tracer", 100, false, true, 3.5f, 1.0f},
      {"1000 m to the side", "Tracer", 1000, false, true, 35.0f, 500.0f / (1225.0f * 18.0f)},
      {"in night vision", "Tracer", 100, true, true, 10.5f, 500.0f / (10.5f * 10.5f * 18.0f)},
      {"night vision only, by day", "NightOnly", 100, false, false, 0, 0},
      {"night vision only, in night vision", "NightOnly", 100, true, true, 10.5f, 500.0f / (10.5f * 10.5f * 18.0f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<OpenBullet> bullet = StartedTracer(c.ammo);
    world.SetNightVision(c.nightVision);
    scene.Look(bullet->GetPosition() + Vector3P(c.distance, 0, 0), Vector3P(-1, 0, 0));
    Draw(*bullet);
    ASSERT_EQ(Drawn(), c.drawn);
    if (!c.drawn) continue;
    // The length: min(18, 100), under 0.6 x the 100 m flown.
    ExpectScaledFrame(*bullet, c.width, 18.0f);
    const std::vector<double> colour = DrawColour();
    ASSERT_EQ(colour.size(), 4u);
    EXPECT_EQ(colour[0], 1.0);
    EXPECT_EQ(colour[1], 1.0);
    EXPECT_EQ(colour[2], 1.0);
    EXPECT_NEAR(colour[3], c.alpha, 1e-6);
  }
  world.SetNightVision(false);
}

TEST_F(BulletTest, NothingIsDrawnAtTheCameraWithoutACameraObjectOrOnceOut) {
  engine.canDrawFromVertexBuffer = true;
  {
    SCOPED_TRACE("flying at the camera");
    Ref<OpenBullet> bullet = StartedTracer();
    // The camera looks back along the flight path, so the tracer would be seen end on.
    scene.Look(bullet->GetPosition() + Vector3P(0, 0, 200), Vector3P(0, 0, -1));
    Draw(*bullet);
    EXPECT_FALSE(Drawn());
  }
  {
    SCOPED_TRACE("no camera object");
    Ref<OpenBullet> bullet = StartedTracer();
    scene.Look(bullet->GetPosition() + Vector3P(100, 0, 0), Vector3P(-1, 0, 0));
    world.SetCameraOnObject(nullptr);
    Draw(*bullet);
    EXPECT_FALSE(Drawn());
    // The same bullet is drawn as soon as the object is back, which shows that nothing else had
    // hidden it.
    world.SetCameraOnObject(cameraOn.GetRef());
    Draw(*bullet);
    EXPECT_TRUE(Drawn());
  }
  {
    SCOPED_TRACE("the tracer's end");
    Ref<OpenBullet> bullet = StartedTracer();
    const float end = bullet->GetTracerEndTime();
    // The end time counts down in flight: at least 3.8 s, less the 0.111 s flown, for which 0.2 s
    // is allowed.
    EXPECT_GE(end, 4.0f * 0.95f - 0.2f);
    bullet->Simulate(end, 0);
    EXPECT_LE(bullet->GetTracerEndTime(), 0.0f);
    bullet->Frame(0.01f);
    scene.Look(bullet->GetPosition() + Vector3P(100, 0, 0), Vector3P(-1, 0, 0));
    Draw(*bullet);
    EXPECT_FALSE(Drawn()) << "gone out";
    // Only the exact value -1 means no end; the other values at or below 0 mean that the tracer
    // has gone out.
    bullet->SetTracerEndTime(-1.0f);
    bullet->Frame(0.01f);
    Draw(*bullet);
    EXPECT_TRUE(Drawn()) << "exactly -1: for ever";
    EXPECT_EQ(bullet->GetTracerEndTime(), -1.0f) << "no longer counted down";
  }
}

TEST_F(BulletTest, ATracerThatHasNotMovedIsNotDrawn) {
  engine.canDrawFromVertexBuffer = true;
  // The start time 0: the path flown since the tracer started may be 0.
  Ref<OpenBullet> bullet = Bullet("Instant");
  bullet->Simulate(0.1f, 0);
  // Start position and trail both begin here, and the tracing below adds the same position again,
  // so the path is 0 long.
  bullet->BeginStep();
  bullet->TraceSuppression(false);
  scene.Look(bullet->GetPosition() + Vector3P(100, 0, 0), Vector3P(-1, 0, 0));
  Draw(*bullet);
  EXPECT_FALSE(Drawn()) << "a length of 0 is not drawn";
  EXPECT_TRUE(engine.CallsOf("SetInstanceInfo").empty());

  // 1 m flown: 0.6 x 1 m, below the lower bound of 1.
  bullet->BeginStep();
  // Moves the bullet by hand, so the path is exactly 1 m and not the 9 m of even a 0.01 s step.
  bullet->Launch(bullet->GetPosition() + Vector3P(0, 0, 1), BulletSpeed);
  bullet->TraceSuppression(false);
  Draw(*bullet);
  ExpectScaledFrame(*bullet, 3.5f, 0.6f);
}

TEST_F(BulletTest, TheTracerSpansTheLastPartOfTheFramesPath) {
  engine.canDrawFromVertexBuffer = true;
  Ref<OpenBullet> bullet = StartedTracer();
  bullet->BeginStep();
  const Vector3P at = bullet->GetPosition();
  bullet->AddTrailPoint(at + Vector3P(0, 0, 10));
  // The path bends by 45 degrees after 10 m. Its last piece runs from (0, 0, 10) to (10, 0, 20)
  // and gives the direction (0.707, 0, 0.707) expected below.
  bullet->AddTrailPoint(at + Vector3P(10, 0, 20));
  // Seen from above, both pieces lie across the view, so neither is hidden for being end on.
  scene.Look(bullet->GetPosition() + Vector3P(0, 100, 0), Vector3P(0, -1, 0));
  Draw(*bullet);
  ASSERT_TRUE(Drawn());
  // Drawing changes the bullet: the trail now begins at the bend, and the orientation follows the
  // last piece.
  EXPECT_EQ(bullet->GetTrail(0), at + Vector3P(0, 0, 10));
  const Vector3P forward = bullet->Orientation().Direction();
  EXPECT_NEAR(forward.X(), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(forward.Z(), std::sqrt(0.5f), 1e-5f);
}

// ---- saved state ----

TEST_F(BulletTest, NothingOfTheTracerIsSaved) {
  Ref<OpenBullet> saved = StartedTracer();
  saved->SetVehicleId(600);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  // The shell's keys (those at their default of 0 are left out).
  for (const char *key : {"initDelay=", "timeToExplosion=", "timeToLive="})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  for (const char *key : {"trail", "tracer", "suppress", "Suppress"})
    EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;
  Ref<OpenBullet> loaded = new OpenBullet(nullptr, Ammo("Tracer"), true, true);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetTrailCount(), 0);
  loaded->BeginStep();
  EXPECT_EQ(loaded->GetTrail(0), saved->GetPosition()) << "rebuilt at the frame start";
  // The saved bullet had started at BulletStart. The loaded one counts its start distance afresh
  // from where it was loaded.
  EXPECT_EQ(loaded->GetTracerStartPosition(), saved->GetPosition());
}

} // namespace
