// Shells: what they take from their ammunition, their flight, timers and
// fuses, what they do at walls and on the ground (stop, slide, glance off,
// pass through, hit), the hits they hand to the landscape, the decal of a
// passing explosive shell and the saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shots/shotFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

// A shell or bullet whose speed, position and timers the test sets.
template <class Base>
class OpenShell : public Base {
public:
  using Base::Base;
  // The qualified call runs Entity's own Move and no override further down. Position comes first,
  // then speed, and neither touches the fuse or the timers, so those stay as the constructor left
  // them.
  void Launch(const Vector3P &position, const Vector3P &speed) {
    Entity::Move(position);
    this->SetSpeed(speed);
  }
  // Lets a test give the fuse a value that differs from the one in the ammunition class.
  void SetFuseDistanceLeft(float d) { this->_fuseDistanceLeft = d; }
  int traces = 0;
  void TraceSuppression(bool) override { ++traces; }
};
using TestShell = OpenShell<ShotShell>;
using TestBullet = OpenShell<ShotBullet>;

// Adds a sea level to the recorded hits. The default of -100 lies far below every place where the
// tests put a shell, so water plays no part until a test raises it.
class ShellLandscape : public shottest::HitRecordingLandscape {
public:
  using shottest::HitRecordingLandscape::HitRecordingLandscape;
  float GetSeaLevel(float, float) const override { return sea; }
  float GetSeaLevelMax() const override { return sea; }
  float sea = -100;
};

// An object that records the damage given to it.
class ShellTarget : public Object {
public:
  // Belongs to no model and has a blank id; the tests need only its address and what it records.
  ShellTarget() : Object(nullptr, CreateObjectId{}) {}
  float DamageByComponent(DamageResult &, int component, float) override {
    components.push_back(component);
    return 1.0f;
  }
  void DoDamage(DamageResult &result, EntityAI *killer, const RString &ammo) override {
    killers.push_back(killer);
    damage.push_back(result.total);
    // A string without data may give a null pointer, from which std::string must not be built, so
    // it is recorded as empty text.
    ammoNames.push_back(ammo.Data() ? ammo.Data() : "");
  }
  std::vector<int> components;
  std::vector<EntityAI *> killers;
  std::vector<float> damage;
  std::vector<std::string> ammoNames;
};

class ShellTexture : public TextureDummy {};

// A plane wall: point, outward normal, thickness, the texture of its face.
struct ShellWall {
  // The plane has no edges: x and y do not matter for a wall across z. The texture is a bare
  // pointer, so the test must keep its own reference while the wall is in use, whereas the object
  // is kept alive by the wall.
  Vector3P point;
  Vector3P normal;
  float thickness;
  Texture *texture;
  Ref<Object> object;
  int component;
  // Found by every query that starts on its face or in front of it.
  bool sticky = false;
};

// Flat ground at y 0 (when given) and plane walls met by a segment that
// enters them from the front.
class ShellRays : public LandRayQueries {
public:
  // The result is counted in lengths of the direction. From y 5 along (0, -1, 0) it is 5 and the
  // hit lies at y 0. A miss gives 1.1 times the maximum, which the caller can tell from a hit
  // because it lies beyond the range asked for.
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                 float, float maximum) const override {
    ++groundRays;
    float t = 1.1f * maximum;
    // Level or rising flight is left out, which also keeps the division away from 0.
    if (ground && direction.Y() < 0) t = std::min(t, from.Y() / -direction.Y());
    if (hit) *hit = from + direction * t;
    return t;
  }
  // Compares the signed distances of both ends from each plane. Walls are reported in the order of
  // the list, not by distance, so a test with two walls adds the nearer one first.
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *,
                       const Vector3P &from, const Vector3P &to, float, int32_t, int32_t) const override {
    // The objects to ignore are reported all the same, so that the tests see
    // the shell pass its own shooter by.
    ++objectQueries;
    for (const ShellWall &wall : walls) {
      const float a = (from - wall.point).DotProduct(wall.normal);
      const float b = (to - wall.point).DotProduct(wall.normal);
      // A start exactly on the face counts as entering, an end exactly on it does not. For a wall
      // at z 10 and a segment from z 0 to z 20, a is 10 and b is -10: it enters. Coming from
      // behind, a is negative and the wall is passed over.
      if (!(a >= 0 && b < 0) && !wall.sticky) continue;
      // The share of the segment before the face: 10 / (10 + 10) = 0.5 in that example. Past the
      // test above a - b is above 0; a sticky wall has no such promise, so it takes 0 without
      // dividing.
      const float f = wall.sticky ? 0.0f : a / (a - b);
      CollisionInfo &info = result.Append();
      info.pos = from + (to - from) * f;
      info.under = f;
      info.normal = wall.normal;
      // Thickness is measured along the flight and not along the normal, so a slanting shell has
      // no longer way through. A wall at z 1 with thickness 0.5 is left at z 1.5 in straight
      // flight.
      info.dirOut = (to - from).Normalized() * wall.thickness;
      info.object = wall.object;
      info.texture = wall.texture;
      info.component = wall.component;
    }
  }
  bool ground = true;
  std::vector<ShellWall> walls;
  mutable int groundRays = 0, objectQueries = 0;
};

// An ammunition class of a shell without drag and gravity unless the extra
// keys give them.
std::string ShellAmmo(const std::string &name, const std::string &extra, const char *simulation = "shotShell") {
  // The extra keys go in first and the defaults are appended only where they are missing, so no
  // key is written twice.
  std::string body = std::string("simulation = \"") + simulation + "\"; " + extra;
  const std::pair<const char *, const char *> defaults[] = {
      {"timeToLive", "timeToLive = 100;"}, {"airFriction", "airFriction = 0;"}, {"coefGravity", "coefGravity = 0;"},
      {"typicalSpeed", "typicalSpeed = 100;"}, {"hit", "hit = 10;"},
  };
  for (const auto &[key, line] : defaults)
    if (extra.find(key) == std::string::npos) body += line;
  return "class " + name + " { " + body + " };\n";
}

// Puts a world, a landscape and a scene of its own behind the global pointers for each test. A
// test first loads its classes with UseShells, then makes shells from them, since Ammo looks the
// class up by name.
class ShellTest : public typetest::TypeConfigTest {
protected:
  ShellTest() : _previousWorld(GWorld) {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    GWorld = &world;
    land = std::make_unique<ShellLandscape>(GEngine, &world, true);
    auto owned = std::make_unique<ShellRays>();
    // The landscape takes ownership in the next line, so the plain pointer is fetched before the
    // move. It is valid as long as the landscape lives.
    rays = owned.get();
    land->SetRayQueries(std::move(owned));
    GLandscape = land.get();
    land->SetLastObjectId(ObjectId(500));
    GScene = &scene;
    scene.camera = VZero;
    // A static switch that outlives the fixture, so the destructor has to turn it off again. It is
    // on for the whole test because the expected speeds after a wall are exact numbers.
    ShotShell::GaussAtModeForTests() = true;
  }
  // The landscape is destroyed here by hand, while the world and the engine, which are members,
  // still exist; members go only after this body.
  ~ShellTest() override {
    ShotShell::GaussAtModeForTests() = false;
    GScene = nullptr;
    land.reset();
    GLandscape = nullptr;
    GWorld = _previousWorld;
  }
  // Runs before the destructor, so the landscape and the world can still be emptied. References to
  // types are dropped first, and only then are the types and their config cleared.
  void TearDown() override {
    // The recorded hits hold their ammunition: it goes before its class.
    land->hits.clear();
    held.clear();
    world.Animals().Clear();
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  void UseShells(const std::string &classes) { Use("class CfgAmmo {\n" + classes + "};\n"); }
  AmmoType *Ammo(const char *name) {
    // The list keeps the type alive until TearDown, so the plain pointer returned can be used for
    // the whole test. A class that is no ammunition gives null.
    held.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(held.back().GetRef());
  }
  // Makes a shell without a shooter, placed and moving. The fuse is the one of the class: with no
  // fuseDistance key the shell is armed from the start.
  Ref<TestShell> Shell(const char *ammo, const Vector3P &position, const Vector3P &speed, bool live = true) {
    Ref<TestShell> shell = new TestShell(nullptr, Ammo(ammo), live);
    shell->Launch(position, speed);
    return shell;
  }
  // A wall across the z axis at z, facing the shell coming along +z.
  ShellWall &Wall(float z, float thickness = 0.5f, Texture *texture = nullptr) {
    // Each wall gets a target of its own and component 3. The reference returned points into the
    // vector, so the next call may invalidate it; the target itself stays where it is.
    rays->walls.push_back(ShellWall{Vector3P(0, 0, z), Vector3P(0, 0, -1), thickness, texture,
                                    Ref<Object>(new ShellTarget()), 3});
    return rays->walls.back();
  }
  // Valid only for walls made by Wall, whose object is known to be a ShellTarget. Walls pushed by
  // hand may hold something else.
  ShellTarget *Target(const ShellWall &wall) { return static_cast<ShellTarget *>(wall.object.GetRef()); }
  // Counts lines, not occurrences: a line with the text twice counts once.
  int Errors(const char *text) {
    int n = 0;
    for (const std::string &line : lines.lines)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

  // Declared first, so it is built before the world and the landscape and destroyed after them.
  banktest::DummyEngineScope engineScope;
  World world;
  std::unique_ptr<ShellLandscape> land;
  ShellRays *rays = nullptr;
  SceneDouble scene;
  entitytest::EntityLines lines;
  std::vector<Ref<EntityType>> held;

private:
  World *_previousWorld;
};

// With a tolerance of 0 the components must be equal.
void ExpectNear3(const Vector3P &actual, const Vector3P &expected, float tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// ---- construction and flight ----

TEST_F(ShellTest, MembersComeFromTheAmmunition) {
  UseShells(ShellAmmo("Timed", "initTime = 2; fuseDistance = 20; explosionTime = 5; airFriction = -0.001;") +
            ShellAmmo("Plain", ""));
  // Not launched or simulated, so every value read below is the one taken from the class.
  Ref<TestShell> timed = new TestShell(nullptr, Ammo("Timed"), false);
  EXPECT_EQ(timed->GetInitDelay(), 2.0f);
  EXPECT_EQ(timed->GetFuseDistanceLeft(), 20.0f);
  EXPECT_EQ(timed->GetTimeToExplosion(), 5.0f);
  EXPECT_EQ(timed->GetAirFriction(), -0.001f);
  EXPECT_FALSE(timed->IsFinished());
  EXPECT_FALSE(timed->IsLive());
  EXPECT_FALSE(timed->IsTampered());
  // Goes through the factory, which must pick the shell class from the simulation key.
  Ref<Shot> plain = NewShot(nullptr, Ammo("Plain"), nullptr, true, false);
  auto *shell = dynamic_cast<ShotShell *>(plain.GetRef());
  ASSERT_NE(shell, nullptr);
  // Without an explosionTime key the timer starts at the largest float, which no run of steps
  // counts down to 0.
  EXPECT_EQ(shell->GetTimeToExplosion(), 3.4028235e38f);
  EXPECT_TRUE(shell->IsLive());
  EXPECT_TRUE(shell->IsFuseArmed());
}

// The step moves with the old speed, then changes it: 100 x 0.1 = 10 along z and no drop yet. Drag
// takes 0.0005 x 100 x 100 x 0.1 = 0.5, leaving 99.5, and gravity adds 9.8066 x 0.1 downwards.
TEST_F(ShellTest, FlightUnderDragAndGravity) {
  UseShells(ShellAmmo("Flying", "airFriction = -0.0005; coefGravity = 1; fuseDistance = 20;"));
  // The shell starts at y 0 and falls, so the ground would meet it at once.
  rays->ground = false;
  Ref<TestShell> shell = Shell("Flying", VZero, Vector3P(0, 0, 100));
  shell->Simulate(0.1f, 0);
  ExpectNear3(shell->GetPosition(), Vector3P(0, 0, 10), 1e-5f);
  ExpectNear3(shell->GetSpeed(), Vector3P(0, -0.98066f, 99.5f), 1e-4f);
  EXPECT_NEAR(shell->GetFuseDistanceLeft(), 10.0f, 1e-4f);
  // The second step uses up about 9.95 of the 10 left, so it takes the third to run past 0 and
  // show the lower bound.
  shell->Simulate(0.1f, 0);
  shell->Simulate(0.1f, 0);
  EXPECT_EQ(shell->GetFuseDistanceLeft(), 0.0f) << "never below 0";
  EXPECT_TRUE(land->hits.empty());
  EXPECT_FALSE(shell->IsFinished());
}

// ---- timers ----

TEST_F(ShellTest, TheStartDelayHoldsTheShellBack) {
  UseShells(ShellAmmo("Delayed", "initTime = 2;"));
  rays->ground = false;
  Ref<TestShell> shell = Shell("Delayed", VZero, Vector3P(0, 0, 100));
  // Three steps of 0.5 leave 0.5 of the delay. The fourth brings it to 0 and also flies its full
  // length, 100 x 0.5 = 50.
  for (int step = 1; step <= 3; ++step) {
    shell->Simulate(0.5f, 0);
    EXPECT_EQ(shell->GetPosition()[2], 0.0f) << step;
    EXPECT_TRUE(shell->Unnamed15()) << "not drawn, step " << step;
  }
  shell->Simulate(0.5f, 0);
  EXPECT_EQ(shell->GetInitDelay(), 0.0f);
  EXPECT_NEAR(shell->GetPosition()[2], 50.0f, 1e-4f);
}

TEST_F(ShellTest, TheTimeFuseAndTheTimeToLiveEndTheShell) {
  UseShells(ShellAmmo("Timed", "explosionTime = 5; fuseDistance = 0; explosive = 0.5;") +
            ShellAmmo("Short", "explosionTime = 5; fuseDistance = 0; timeToLive = 3;"));
  // Hangs still at y 50 with no walls about, so that only a timer can end it.
  Ref<TestShell> timed = Shell("Timed", Vector3P(0, 50, 0), VZero);
  int steps = 0;
  // The limit of 20 steps keeps a timer that never fires from hanging the test. 5 s in steps of
  // 0.5 make 10.
  while (!timed->IsFinished() && steps < 20) {
    timed->Simulate(0.5f, 0);
    ++steps;
  }
  EXPECT_EQ(steps, 10);
  ASSERT_EQ(land->hits.size(), 1u);
  EXPECT_EQ(land->hits[0].coefficient, 0.1f) << "a full stop";
  EXPECT_EQ(land->hits[0].info.objectVelocity.SquareSize(), 0.0f);
  EXPECT_EQ(land->hits[0].shot, timed.GetRef());

  // Its 3 s to live run out after 6 steps, before the 5 s fuse. The list of hits is not cleared in
  // between, so the one hit counted below is that of the first shell.
  Ref<TestShell> shortLived = Shell("Short", Vector3P(0, 50, 0), VZero);
  steps = 0;
  while (!shortLived->IsFinished() && steps < 20) {
    shortLived->Simulate(0.5f, 0);
    ++steps;
  }
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(land->hits.size(), 1u) << "no hit of its own";
  EXPECT_FALSE(shortLived->IsDeleted());
  // Ending and deleting are separate: a finished shell remains an object until its next BeginStep.
  shortLived->BeginStep();
  EXPECT_TRUE(shortLived->IsDeleted()) << "deleted at the start of the next frame";
}

// ---- walls ----

TEST_F(ShellTest, AnUnarmedShellRestsOffTheWall) {
  UseShells(ShellAmmo("Unarmed", "fuseDistance = 20;"));
  Wall(10);
  Ref<TestShell> shell = Shell("Unarmed", Vector3P(0, 5, 0), Vector3P(0, 0, 100));
  // The step would cover 20, but the wall stands at 10, so only half of the fuse distance is used
  // and the shell is not armed. It stops 0.001 off the face with a speed of 0.001 along the
  // normal.
  shell->Simulate(0.2f, 0);
  EXPECT_TRUE(land->hits.empty());
  ExpectNear3(shell->GetSpeed(), Vector3P(0, 0, -0.001f), 1e-7f);
  EXPECT_NEAR(shell->GetPosition()[2], 10.0f - 0.001f, 1e-5f);
  EXPECT_FALSE(shell->IsFinished());
}

TEST_F(ShellTest, RicochetsDependOnAngleSpeedAndDeflection) {
  UseShells(ShellAmmo("Glancing", "deflecting = 30;") + ShellAmmo("Straight", ""));
  // The angle is between the flight and the face of the wall, so a head-on shell comes in at 90
  // degrees and the grazing ones at 10.
  const float a = 10.0f * 3.14159265f / 180.0f;
  struct Case {
    const char *name, *ammo;
    Vector3P speed;
    bool glances;
  };
  const Case cases[] = {
      {"head-on", "Glancing", Vector3P(0, 0, 100), false},
      {"grazing at 10 degrees", "Glancing", Vector3P(100 * std::cos(a), 0, 100 * std::sin(a)), true},
      {"grazing too slowly", "Glancing", Vector3P(4 * std::cos(a), 0, 4 * std::sin(a)), false},
      {"no deflection", "Straight", Vector3P(100 * std::cos(a), 0, 100 * std::sin(a)), false},
  };
  Wall(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    land->hits.clear();
    // Meets the wall within the step.
    const float reach = 1.0f / c.speed[2];
    Ref<TestShell> shell = Shell(c.ammo, Vector3P(0, 5, 0), c.speed);
    shell->Simulate(2 * reach, 0);
    ASSERT_EQ(land->hits.size(), 1u);
    if (!c.glances) {
      EXPECT_TRUE(shell->IsFinished());
      EXPECT_EQ(land->hits[0].coefficient, 0.1f);
      continue;
    }
    EXPECT_FALSE(shell->IsFinished());
    // The glance keeps 72 of the 100 and turns the z part round, while x keeps its direction.
    const Vector3P out(72 * std::cos(a), 0, -72 * std::sin(a));
    ExpectNear3(land->hits[0].info.objectVelocity, out, 1e-3f);
    EXPECT_EQ(land->hits[0].coefficient, 0.3f);
    ExpectNear3(shell->GetSpeed(), out, 1e-3f);
    EXPECT_LT(shell->GetPosition()[2], 1.0f) << "left the wall";
  }
}

// At 1.5 into the wall the shell slides along it, where the fast one of the earlier test comes to
// rest. For 0.2 along the wall friction would take 0.302, more than there is, so the result is
// held at 0.
TEST_F(ShellTest, ASlowUnarmedShellSlidesWithoutReversing) {
  UseShells(ShellAmmo("Unarmed", "fuseDistance = 20;"));
  struct Case {
    float along, expected;
  };
  // Friction (3 + 0.1 x 1) over 0.1 s, and a component friction would reverse.
  for (const Case &c : {Case{1.0f, 1.0f - 0.31f}, Case{0.2f, 0.0f}}) {
    SCOPED_TRACE(c.along);
    rays->walls.clear();
    Wall(10);
    // 0.05 before the face at 1.5 for 0.1 s would cover 0.15, so the wall is met within the step.
    Ref<TestShell> shell = Shell("Unarmed", Vector3P(0, 5, 10 - 0.05f), Vector3P(c.along, 0, 1.5f));
    shell->Simulate(0.1f, 0);
    EXPECT_NEAR(shell->GetSpeed()[2], 0.0f, 1e-6f) << "the part into the wall is gone";
    EXPECT_NEAR(shell->GetSpeed()[0], c.expected, 1e-5f);
    EXPECT_TRUE(land->hits.empty());
  }
}

TEST_F(ShellTest, PenetrationByResistanceThicknessAndExplosive) {
  UseShells(ShellAmmo("Round", "caliber = 1;", "shotBullet") +
            ShellAmmo("Blast", "caliber = 1; explosive = 0.7;", "shotBullet"));
  SurfaceInfo surface;
  // With caliber 1 and thickness 0.5 the wall takes 10 x 0.5 = 5 from the speed: 100 leaves at 95,
  // while 5 has nothing left and stops. The explosive round ends at the wall although it is just
  // as fast.
  surface._bulletFactor = 10;
  Ref<Texture> texture = new ShellTexture();
  texture->SetSurface(&surface);
  struct Case {
    const char *ammo;
    float speed;
    bool passes;
  };
  for (const Case &c : {Case{"Round", 100, true}, Case{"Round", 5, false}, Case{"Blast", 100, false}}) {
    SCOPED_TRACE(testing::Message() << c.ammo << " " << c.speed);
    rays->walls.clear();
    land->hits.clear();
    Wall(1, 0.5f, texture.GetRef());
    Ref<TestBullet> bullet = new TestBullet(nullptr, Ammo(c.ammo), true, false);
    bullet->Launch(Vector3P(0, 5, 0), Vector3P(0, 0, c.speed));
    // Twice the time needed to reach the wall at z 1, whatever the speed, so 0.02 s at 100.
    bullet->Simulate(2.0f / c.speed, 0);
    ASSERT_EQ(land->hits.size(), 1u);
    if (!c.passes) {
      EXPECT_TRUE(bullet->IsFinished());
      continue;
    }
    EXPECT_NEAR(land->hits[0].info.objectVelocity.Size(), 95.0f, 1e-3f);
    EXPECT_NEAR(bullet->GetSpeed()[2], 95.0f, 1e-3f);
    // From the exit point at 1.5 for the rest of the step.
    EXPECT_NEAR(bullet->GetPosition()[2], 1.5f + 95.0f * (0.02f - 0.015f), 1e-3f);
    EXPECT_FALSE(bullet->IsFinished());
  }
  // The surface is a local variable, so the texture must not keep pointing at it.
  texture->SetSurface(nullptr);
}

TEST_F(ShellTest, AFaceOfNoThicknessEndsTheStepWithinTheBound) {
  UseShells(ShellAmmo("Round", "caliber = 1;", "shotBullet"));
  SurfaceInfo surface;
  surface._bulletFactor = 10;
  Ref<Texture> texture = new ShellTexture();
  texture->SetSurface(&surface);
  // On the face of a wall of no thickness: no time used, reported.
  Wall(0, 0.0f, texture.GetRef());
  Ref<TestBullet> bullet = new TestBullet(nullptr, Ammo("Round"), true, false);
  bullet->Launch(Vector3P(0, 5, 0), Vector3P(0, 0, 100));
  // Drops what was written during the setup, so that the count covers this one step.
  lines.lines.clear();
  bullet->Simulate(0.1f, 0);
  EXPECT_EQ(Errors("timeDone > 0.0f"), 1) << testing::PrintToString(lines.lines);
  EXPECT_LE(bullet->GetLastMoveDepth(), ShotShell::MaxMoveDepth);
  EXPECT_GT(bullet->GetPosition()[2], 9.0f) << "the step went on";

  // A face found again by every query (a shell trapped in it) would nest
  // without end; the step stops at the bound.
  rays->walls.clear();
  // Can be set on the returned reference because no other wall is added in between.
  Wall(0, 0.0f, texture.GetRef()).sticky = true;
  Ref<TestBullet> trapped = new TestBullet(nullptr, Ammo("Round"), true, false);
  trapped->Launch(Vector3P(0, 5, 0), Vector3P(0, 0, 100));
  trapped->Simulate(0.1f, 0);
  EXPECT_EQ(trapped->GetLastMoveDepth(), ShotShell::MaxMoveDepth);
  // At the bound the shell is put to rest as an unarmed one is at a wall, with 0.001 along the
  // normal.
  ExpectNear3(trapped->GetSpeed(), Vector3P(0, 0, -0.001f), 1e-7f);
  texture->SetSurface(nullptr);
}

// ---- the hit ----

TEST_F(ShellTest, SimulateHitEnergies) {
  UseShells(ShellAmmo("Explosive", "explosive = 0.4;") + ShellAmmo("Kinetic", "") +
            ShellAmmo("NoTypical", "typicalSpeed = 0;"));
  // Marks the case that is not live, where the loop continues before any energy is compared.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *name, *ammo;
    float after;
    bool live;
    float energy, coefficient;
    bool reported;
  };
  const Case cases[] = {
      {"full stop at the typical speed", "Explosive", 0, true, 1.0f, 0.1f, false},
      {"halved", "Kinetic", 50, true, 0.5f, 0.3f, false},
      {"not live", "Kinetic", 0, false, nan, 0, false},
      {"no loss", "Kinetic", 100, true, 0.0f, 0.3f, true},
      {"no typical speed", "NoTypical", 100, true, 0.0f, 0.3f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    land->hits.clear();
    lines.lines.clear();
    Ref<TestShell> shell = Shell(c.ammo, Vector3P(1, 2, 3), Vector3P(0, 0, 100), c.live);
    // The wall only supplies an object here; no ray is cast. Component 4 differs from the wall's
    // own 3, which shows that the argument is what gets passed on.
    Object *object = Target(Wall(50));
    EXPECT_TRUE(shell->SimulateHit(Vector3P(1, 2, 3), Vector3P(0, 1, 0), Vector3P(0, 0, c.after), object, nullptr, 4));
    if (!c.live) {
      // The call returns true even then, so the result does not tell whether a hit was handed
      // over.
      EXPECT_TRUE(land->hits.empty());
      continue;
    }
    ASSERT_EQ(land->hits.size(), 1u);
    const shottest::RecordedHit &hit = land->hits[0];
    EXPECT_FLOAT_EQ(hit.energy, c.energy);
    EXPECT_EQ(hit.coefficient, c.coefficient);
    EXPECT_EQ(hit.surface, object);
    EXPECT_EQ(hit.component, 4);
    EXPECT_EQ(hit.info.hit, 10.0f);
    EXPECT_EQ(hit.info.ammo.GetRef(), shell->GetAmmoType());
    ExpectNear3(hit.info.position, Vector3P(1, 2, 3), 0);
    ExpectNear3(hit.info.surfaceNormal, Vector3P(0, 1, 0), 0);
    ExpectNear3(hit.info.velocity, Vector3P(0, 0, 100), 0);
    EXPECT_EQ(Errors("Assert in SimulateHit(): energyFactor="), c.reported ? 1 : 0);
    EXPECT_EQ(Errors("energyFactor > 0.0f"), c.reported ? 1 : 0);
  }
}

// A speed of 60 after the contact means the shell goes on, so a crater is added to the world in
// place of a hit in the landscape. The point lies at y 0: a sea at 1 covers it and brings the
// water effects.
TEST_F(ShellTest, APassingExplosiveShellLeavesADecal) {
  UseShells(ShellAmmo("Blast", "explosive = 1;"));
  struct Case {
    float sea;
    const char *effects;
    float strength;
  };
  for (const Case &c : {Case{-100, "ImpactEffectsSmall", 0.02f}, Case{1, "ImpactEffectsWater", 0.3f}}) {
    SCOPED_TRACE(c.effects);
    land->sea = c.sea;
    Ref<TestShell> shell = Shell("Blast", Vector3P(3, 0, 3), Vector3P(0, 0, 100));
    // The crater of the first case is still in the world during the second, so the count is taken
    // relative to this.
    const int before = world.Animals().Size();
    EXPECT_TRUE(shell->SimulateHit(Vector3P(3, 0, 3), Vector3P(0, 0, -1), Vector3P(0, 0, 60), nullptr, nullptr, -1));
    EXPECT_TRUE(land->hits.empty());
    ASSERT_EQ(world.Animals().Size(), before + 1);
    auto *crater = dynamic_cast<Crater *>(world.Animals()[world.Animals().Size() - 1].GetRef());
    ASSERT_NE(crater, nullptr);
    EXPECT_LE(crater->GetSize(), 0.0022f * 0.5f);
    EXPECT_GT(crater->GetSize(), 0.0f);
    EXPECT_EQ(crater->GetEffectsTimeToLive(), c.strength);
    EXPECT_EQ(crater->GetEffectsType(), RString(c.effects));
    EXPECT_EQ(crater->GetTimeToLive(), 10.0f);
    // The last id is read after the hit, so it is the number that the crater itself has just
    // taken.
    EXPECT_EQ(crater->GetObjectIdRaw().Encode(), ObjectId::Vehicle(land->GetLastObjectId().Encode()).Encode())
        << "the next vehicle id";
  }
}

// ---- objects ----

TEST_F(ShellTest, TheShooterIsNeverHit) {
  UseShells(ShellAmmo("Plain", ""));
  Ref<entitytest::TestType> shooterType = new entitytest::TestType();
  Ref<entitytest::OpenEntity> shooter = new entitytest::OpenEntity(nullptr, shooterType.GetRef());
  // Pushed by hand because the object has to be the shooter itself. The rays report it like any
  // other wall, so passing it by is the work of the shell.
  rays->walls.push_back(ShellWall{Vector3P(0, 0, 1), Vector3P(0, 0, -1), 0.5f, nullptr, Ref<Object>(shooter.GetRef()), 0});
  Ref<TestShell> shell = new TestShell(shooter.GetRef(), Ammo("Plain"), true);
  shell->Launch(Vector3P(0, 5, 0), Vector3P(0, 0, 100));
  shell->Simulate(0.05f, 0);
  EXPECT_TRUE(land->hits.empty());
  // 100 x 0.05 = 5, the full step with no loss of speed at z 1.
  EXPECT_NEAR(shell->GetPosition()[2], 5.0f, 1e-4f) << "flew on";
  EXPECT_FALSE(shell->IsFinished());
}

TEST_F(ShellTest, NonLocalShellsEndAtObjectsWithoutHitting) {
  UseShells(ShellAmmo("Glancing", "deflecting = 30;"));
  Wall(1);
  Ref<TestShell> shell = Shell("Glancing", Vector3P(0, 5, 0), Vector3P(0, 0, 100));
  // The shell is live and meets the wall head-on, so the missing hit comes from this setting
  // alone.
  shell->SetLocal(false);
  shell->Simulate(0.05f, 0);
  EXPECT_TRUE(shell->IsFinished());
  EXPECT_TRUE(land->hits.empty());
}

TEST_F(ShellTest, BlackFacesTakeLocalHitsFromBulletsAndStopShells) {
  UseShells(ShellAmmo("Round", "", "shotBullet") + ShellAmmo("Plain", ""));
  Ref<Texture> black = new ShellTexture();
  RefArray<Texture> &preloaded = PreloadedTextures::Array();
  // The copy holds references, so the textures survive the clearing and can be put back at the
  // end.
  const RefArray<Texture> saved = preloaded;
  preloaded.Clear();
  // The black face is recognised by its place in this array, index 2; the other two only fill the
  // places before it.
  for (int i = 0; i < 3; ++i) preloaded.Add(i == 2 ? black : Ref<Texture>(new ShellTexture()));
  // The face stands before the wall, and a step of 0.05 s at 100 reaches both.
  ShellTarget *faceTarget = Target(Wall(1, 0.1f, black.GetRef()));
  ShellTarget *wallTarget = Target(Wall(2));

  Ref<EntityAIType> shooterType = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAIFull> shooter = new EntityAIFull(nullptr, shooterType, CreateObjectId{});
  Ref<TestBullet> bullet = new TestBullet(shooter.GetRef(), Ammo("Round"), true, false);
  bullet->Launch(Vector3P(0, 5, 0), Vector3P(0, 0, 100));
  // The bullet damages the face directly, which leaves no entry in the landscape, and flies on to
  // the wall at 2, whose hit is the recorded one.
  bullet->Simulate(0.05f, 0);
  EXPECT_EQ(faceTarget->components, std::vector<int>{3});
  EXPECT_EQ(faceTarget->damage, std::vector<float>{10.0f}) << "applied once";
  EXPECT_EQ(faceTarget->ammoNames, std::vector<std::string>{"Round"});
  EXPECT_EQ(faceTarget->killers, std::vector<EntityAI *>{shooter.GetRef()}) << "credited to the shooter";
  ASSERT_EQ(land->hits.size(), 1u);
  EXPECT_EQ(land->hits[0].hitObject, wallTarget);

  land->hits.clear();
  // The same face ends a shell: its hit goes through the landscape and names the face, not the
  // wall behind.
  Ref<TestShell> shell = Shell("Plain", Vector3P(0, 5, 0), Vector3P(0, 0, 100));
  shell->Simulate(0.05f, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  EXPECT_EQ(land->hits[0].hitObject, faceTarget);
  EXPECT_TRUE(shell->IsFinished());
  preloaded = saved;
}

// ---- the ground ----

TEST_F(ShellTest, AShellFallingOntoTheGround) {
  UseShells(ShellAmmo("Armed", "") + ShellAmmo("Unarmed", "fuseDistance = 200;"));
  Ref<TestShell> armed = Shell("Armed", Vector3P(0, 5, 0), Vector3P(0, -100, 0));
  armed->Simulate(0.1f, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  ExpectNear3(land->hits[0].info.position, VZero, 1e-5f);
  ExpectNear3(land->hits[0].info.surfaceNormal, Vector3P(0, 1, 0), 1e-6f);
  EXPECT_TRUE(armed->IsFinished());

  Ref<TestShell> unarmed = Shell("Unarmed", Vector3P(0, 5, 0), Vector3P(0, -100, 0));
  unarmed->Simulate(0.1f, 0);
  // Still the one hit of the armed shell.
  EXPECT_EQ(land->hits.size(), 1u);
  EXPECT_NEAR(unarmed->GetPosition()[1], 0.001f, 1e-5f);
  EXPECT_FALSE(unarmed->IsFinished());
}

// ---- saved state ----

TEST_F(ShellTest, SavedStateKeepsTheFuses) {
  UseShells(ShellAmmo("Timed", "initTime = 2; fuseDistance = 20; explosionTime = 5; airFriction = -0.001;") +
            ShellAmmo("Plain", ""));
  Ref<TestShell> saved = new TestShell(nullptr, Ammo("Timed"), false);
  saved->SetVehicleId(600);
  // Differs from the 20 of the class, so finding 7.5 after loading proves that the running value
  // was saved.
  saved->SetFuseDistanceLeft(7.5f);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  for (const char *key : {"airFriction=", "initDelay=", "fuseDistanceLeft=", "timeToExplosion=", "timeToLive="})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  EXPECT_EQ(text.find("finished"), std::string::npos);
  // Built from the other class and live, so the values of the first class can only come from the
  // archive, and the live flag shows that loading leaves it alone.
  Ref<TestShell> loaded = new TestShell(nullptr, Ammo("Plain"), true);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetAirFriction(), -0.001f);
  EXPECT_EQ(loaded->GetInitDelay(), 2.0f);
  EXPECT_EQ(loaded->GetFuseDistanceLeft(), 7.5f);
  EXPECT_EQ(loaded->GetTimeToExplosion(), 5.0f);
  EXPECT_TRUE(loaded->IsLive()) << "not saved";

  // Keys missing: 0.
  std::string bare = text;
  for (const char *key : {"airFriction=", "initDelay=", "fuseDistanceLeft=", "timeToExplosion="}) {
    const size_t at = bare.find(key);
    // Cuts from the key up to and including its semicolon, so the rest of the text stays readable.
    // The key must be present, which was checked above.
    bare.erase(at, bare.find(';', at) + 1 - at);
  }
  // Made from the class with non-zero values, so each 0 below was set by loading and is not simply
  // left over from the constructor.
  Ref<TestShell> defaults = new TestShell(nullptr, Ammo("Timed"), true);
  ASSERT_EQ(testsupport::ArchiveLoadText(bare, *defaults), LSOK);
  EXPECT_EQ(defaults->GetAirFriction(), 0.0f);
  EXPECT_EQ(defaults->GetInitDelay(), 0.0f);
  EXPECT_EQ(defaults->GetFuseDistanceLeft(), 0.0f);
  EXPECT_EQ(defaults->GetTimeToExplosion(), 0.0f);
}

} // namespace
