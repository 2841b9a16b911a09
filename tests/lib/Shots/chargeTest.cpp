// Flares, smoke shells, pipe bombs and mines: the flare's light, drag and
// mission script, the smoke shell's smoke, the charges' explosions and
// triggers, the disarmed mine's tipping, and their saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shots/shotFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

// Flat ground at y 0 and nothing else.
class FlatGroundRays : public LandRayQueries {
public:
  // Gives the distance along the direction at which height 0 is reached, or one beyond the maximum
  // for a miss. From height 5 straight down with a maximum of 10, it is min(11, 5) = 5.
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                 float, float maximum) const override {
    float t = 1.1f * maximum;
    // Only a descending direction can reach the ground from above, and the test also keeps a level
    // one from dividing by zero.
    if (direction.Y() < 0) t = std::min(t, from.Y() / -direction.Y());
    if (hit) *hit = from + direction * t;
    return t;
  }
  // Leaves the buffer as it came, so no shell in these tests ever meets an object.
  void ObjectCollision(Landscape &, CollisionBuffer &, const Object *, const Object *, const Vector3P &,
                       const Vector3P &, float, int32_t, int32_t) const override {}
};

// An entity of a given mass.
class WeighedEntity : public entitytest::OpenEntity {
public:
  WeighedEntity(EntityType *type, float mass) : OpenEntity(nullptr, type), _mass(mass) {}
  // Replaces the mass the entity would otherwise report, so the mine tests can tell a soldier from
  // a tank by this number alone.
  float GetMass() const override { return _mass; }

private:
  float _mass;
};

// A shell whose speed and position the test sets.
template <class Base>
class Placed : public Base {
public:
  using Base::Base;
  // The default speed leaves a charge at rest. The speed is set through this because the base
  // depends on the template parameter and its members are not found by plain name.
  void Place(const Vector3P &position, const Vector3P &speed = VZero) {
    Entity::Move(position);
    this->SetSpeed(speed);
  }
};

// Smoke1 names ColouredSmoke as its effects, whose two parts name the particle and light classes
// above. The light's diffuse colour is written in terms of colorR to colorA, which lets a test
// read the shell's smokeColor back from the light. The derived classes change only what their test
// is about: a shorter life, a fuse or a colour with a single entry.
const char *const ChargeConfig = R"(
class CfgLights {
  class SmokeGlow { position[] = {"0", "0", "0"}; diffuse[] = {"colorR", "colorG", "colorB", "colorA"};
    ambient[] = {"0", "0", "0", "1"}; brightness = "1"; };
};
class CfgCloudlets {
  class SmokePuff { particleShape = ""; animationName = ""; particleType = "Billboard";
    onTimerScript = ""; beforeDestroyScript = ""; angleVar = 0; sizeVar = 0;
    interval = "100"; circleRadius = "0"; circleVelocity[] = {"0", "0", "0"};
    timerPeriod = "0"; lifeTime = "1"; moveVelocity[] = {"0", "0", "0"};
    rotationVelocity = "0"; weight = "1"; volume = "0"; rubbing = "0"; angle = "0";
    size[] = {"1"}; color[] = {{"1", "1", "1", "1"}}; animationSpeed[] = {"1"};
    randomDirectionPeriod = "0"; randomDirectionIntensity = "0"; lifeTimeVar = "0";
    positionVar[] = {"0", "0", "0"}; moveVelocityVar[] = {"0", "0", "0"};
    rotationVelocityVar = "0"; colorVar[] = {"0", "0", "0", "0"};
    randomDirectionPeriodVar = "0"; randomDirectionIntensityVar = "0"; };
};
class ColouredSmoke {
  class Puff { simulation = "particles"; type = "SmokePuff"; };
  class Glow { simulation = "light"; type = "SmokeGlow"; };
};
class CfgAmmo {
  class Flare1 { simulation = "shotIlluminating"; timeToLive = 25; lightColor[] = {1, 0.5, 0.2}; brightness = 2;
    size = 0.8; airFriction = 0; coefGravity = 0; };
  class ShortFlare : Flare1 { timeToLive = 1.5; };
  class Smoke1 { simulation = "shotSmoke"; timeToLive = 20; effectsSmoke = "ColouredSmoke";
    smokeColor[] = {0.2, 0.4, 0.6, 1}; airFriction = 0; coefGravity = 1; };
  class TimedSmoke : Smoke1 { explosionTime = 3; };
  class PaleSmoke : Smoke1 { smokeColor[] = {0.2}; };
  class Charge { simulation = "shotPipeBomb"; timeToLive = 20; hit = 50; };
  class Mine1 { simulation = "shotMine"; timeToLive = 20; hit = 50; };
};
)";

// The fixture connects the globals to its own world, landscape, scene and mission session. Shots
// are made with Make, moved on by calling Simulate directly, and judged by the hits the landscape
// records, the scene's light lists and the world's scripts.
class ChargeTest : public typetest::TypeConfigTest {
protected:
  ChargeTest() : _previousWorld(GWorld) {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    GWorld = &world;
    land = std::make_unique<shottest::HitRecordingLandscape>(GEngine, &world, true);
    land->SetRayQueries(std::make_unique<FlatGroundRays>());
    GLandscape = land.get();
    GScene = &scene;
    scene.camera = VZero;
    ShotShell::GaussAtModeForTests() = true;
    // A mission session of its own: no campaign another test chose.
    SetMissionSession(&session);
    Use(ChargeConfig);
  }
  // Runs after TearDown, which has already released the landscape. What remains is to detach the
  // globals from members that are about to be destroyed.
  ~ChargeTest() override {
    ShotShell::GaussAtModeForTests() = false;
    SetMissionSession(nullptr);
    GScene = nullptr;
    GWorld = _previousWorld;
  }
  void TearDown() override {
    // What crossed land squares is kept in their lists, and the recorded
    // hits hold their ammunition: both go before the ammunition's class.
    world.Vehicles().Clear();
    DropScripts();
    GLandscape = nullptr;
    land.reset();
    held.clear();
    // The scene is a member and outlives this function, so its lists would keep the flares' lights
    // alive past the types and models dropped below.
    scene.primaryLights.clear();
    scene.secondaryLights.clear();
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  // The entry in held owns the type; the pointer returned is good until TearDown clears the list,
  // and null if the class is not an ammunition class.
  AmmoType *Ammo(const char *name) {
    held.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(held.back().GetRef());
  }
  // Returns the shot through its Placed wrapper, so a test can still reach the shell's own
  // interface. Position and speed are set after construction, so anything the constructor does
  // with them sees other values.
  template <class T> Ref<Placed<T>> Make(const char *ammo, const Vector3P &position, const Vector3P &speed = VZero,
                                         Entity *parent = nullptr) {
    Ref<Placed<T>> shot = new Placed<T>(parent, Ammo(ammo));
    shot->Place(position, speed);
    return shot;
  }
  // Always ends the script in the first place, since the list changes with each one ended, and
  // stops when that place is empty.
  void DropScripts() {
    while (world.GetScriptCount() > 0 && world.GetScript(0)) world.TerminateScript(world.GetScript(0));
  }
  static bool Holds(const std::vector<Ref<Light>> &list, const Light *light) {
    // Compares identity and not contents: another light with the same colour does not count.
    for (const Ref<Light> &l : list)
      if (l.GetRef() == light) return true;
    return false;
  }

  static constexpr int32_t Seed = 1234;
  banktest::DummyEngineScope engineScope;
  // Declared before the landscape, which is built with its address, so the world is destroyed
  // after it.
  World world;
  std::unique_ptr<shottest::HitRecordingLandscape> land;
  SceneDouble scene;
  entitytest::EntityLines lines;
  MissionSessionFunctions session;
  Ref<entitytest::TestType> entityType = new entitytest::TestType();
  std::vector<Ref<EntityType>> held;

private:
  World *_previousWorld;
};

// With the default tolerance of 0 the colours must match exactly; a test that expects rounding
// passes its own.
void ExpectColor(const Color &actual, const Color &expected, float tolerance = 0) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// ---- flares ----

TEST_F(ChargeTest, AFlareLightsUpAfterTwoSecondsAndFlickers) {
  Ref<Placed<Flare>> flare = Make<Flare>("Flare1", Vector3P(0, 300, 0));
  // The class gives three entries; the fourth, alpha, becomes 1.
  ExpectColor(flare->GetLightColor(), Color(1, 0.5f, 0.2f, 1));
  EXPECT_EQ(flare->GetSize(), 0.8f);
  EXPECT_EQ(flare->GetBrightness(), 2.0f);
  // Three steps of 0.5 s end at 1.5 s, short of the 2 s at which the flare lights. Until then the
  // friction is the class's 0.
  for (int step = 1; step <= 3; ++step) {
    flare->Simulate(0.5f, 0);
    EXPECT_EQ(flare->GetLight(), nullptr) << step;
    EXPECT_EQ(flare->GetAirFriction(), 0.0f);
  }
  // Seeded just before the step that lights the flare, because that step already draws the first
  // flicker. The twin generator must then be asked once for each step.
  GRandGen = RandomGenerator(0, Seed);
  RandomGenerator expected(0, Seed);
  flare->Simulate(0.5f, 0);
  EXPECT_EQ(flare->GetTimeToLive(), 23.0f);
  LightPointOnVehicle *light = flare->GetLight();
  ASSERT_NE(light, nullptr);
  // The light hangs half a metre behind the flare along its own axis. As the flare is not turned,
  // the offset is the same in the world.
  EXPECT_EQ(light->GetModelPosition(), Vector3P(0, 0, -0.5f));
  EXPECT_EQ(light->GetPosition(), flare->GetPosition() + Vector3P(0, 0, -0.5f));
  ExpectColor(light->GetAmbient(), Color(0, 0, 0, 1));
  // The light's brightness is a fixed 100 and not the class's 2, whereas its size does come from
  // the class.
  EXPECT_EQ(light->GetBrightness(), 100.0f);
  EXPECT_EQ(light->GetSize(), 0.8f);
  EXPECT_TRUE(Holds(scene.primaryLights, light));
  // The same light is entered in both of the scene's lists.
  EXPECT_TRUE(Holds(scene.secondaryLights, light));
  // Lighting replaces the class's friction of 0.
  EXPECT_EQ(flare->GetAirFriction(), -0.2f);
  // The colour (1, 0.5, 0.2, 1) times a flicker in [0.6, 1), every step.
  for (int step = 0; step < 3; ++step) {
    // The colour of the step before is checked first and the next step follows, which keeps both
    // generators in pace. Alpha is scaled by the flicker as well.
    const float k = expected.PlusMinus(0.8f, 0.2f);
    EXPECT_GE(k, 0.6f);
    EXPECT_LT(k, 1.0f);
    ExpectColor(light->GetDiffuse(), Color(1, 0.5f, 0.2f, 1) * k);
    flare->Simulate(0.5f, 0);
  }
  EXPECT_EQ(flare->GetLight(), light) << "one light";
  // The later steps reuse the light instead of adding another.
  EXPECT_EQ(scene.primaryLights.size(), 1u);
}

TEST_F(ChargeTest, AShortFlareNeverLightsAndFlaresAreAlwaysLive) {
  // It lives for 1.5 s and so ends before the 2 s are reached, however long it is simulated
  // afterwards.
  Ref<Placed<Flare>> flare = Make<Flare>("ShortFlare", Vector3P(0, 300, 0));
  for (int step = 0; step < 10; ++step) flare->Simulate(0.5f, 0);
  EXPECT_TRUE(flare->IsFinished());
  EXPECT_EQ(flare->GetLight(), nullptr);
  EXPECT_TRUE(scene.primaryLights.empty());

  for (const char *ammo : {"Flare1", "Smoke1"}) {
    // The factory is asked for a shot that is not live, yet these two kinds come out live. For a
    // bullet the same request is respected.
    Ref<Shot> shot = NewShot(nullptr, Ammo(ammo), nullptr, false, false);
    auto *shell = dynamic_cast<ShotShell *>(shot.GetRef());
    ASSERT_NE(shell, nullptr) << ammo;
    EXPECT_TRUE(shell->IsLive()) << ammo;
  }
}

TEST_F(ChargeTest, ALitFlareStartsTheMissionsScript) {
  SetMission("Island", "Alpha", "missions\\", "", "", false);
  // The script is looked for in the mission's folder, whose name joins mission and island:
  // Alpha.Island.
  engineScope.dir.Write("missions/Alpha.Island/onFlare.zxs", "hint \"lit\"\n");
  Ref<entitytest::OpenEntity> shooter = new entitytest::OpenEntity(nullptr, entityType.GetRef());
  struct Case {
    const char *name;
    Entity *parent;
  };
  for (const Case &c : {Case{"with a shooter", shooter.GetRef()}, Case{"without one", nullptr}}) {
    SCOPED_TRACE(c.name);
    // The script of the previous case would otherwise be counted with this one's.
    DropScripts();
    Ref<Placed<Flare>> flare = Make<Flare>("Flare1", Vector3P(0, 300, 0), VZero, c.parent);
    // The flare lights in the fourth step. The two after it show that the script is not started
    // again.
    for (int step = 0; step < 6; ++step) flare->Simulate(0.5f, 0);
    ASSERT_EQ(world.GetScriptCount(), 1) << "started once";
    const Script *script = static_cast<const Script *>(world.GetScript(0));
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->GetName().Data(), "onFlare.zxs");
    EXPECT_EQ(script->GetCurrentLine(), 0) << "not run at once";
    // The script receives two values: the colour as an array of three numbers, and the shooter.
    const GameArrayType &argument = script->GetArgument().GetArray();
    ASSERT_EQ(argument.Size(), 2);
    const GameArrayType &colour = argument[0].GetArray();
    ASSERT_EQ(colour.Size(), 3) << "no alpha";
    EXPECT_EQ(colour[0].GetScalar(), 1.0f);
    EXPECT_EQ(colour[1].GetScalar(), 0.5f);
    EXPECT_EQ(colour[2].GetScalar(), 0.2f);
    // Without a shooter the second value is still of the object type, holding null, so the script
    // can always expect the same kinds of value.
    EXPECT_EQ(argument[1].GetType(), GameObject);
    EXPECT_EQ(GetValueObject(argument[1]), c.parent);
  }
}

TEST_F(ChargeTest, WithoutTheScriptNoneStarts) {
  SetMission("Island", "Alpha", "missions\\", "", "", false);
  Ref<Placed<Flare>> flare = Make<Flare>("Flare1", Vector3P(0, 300, 0));
  for (int step = 0; step < 6; ++step) flare->Simulate(0.5f, 0);
  // The missing script costs only the script: the flare lights as usual.
  ASSERT_NE(flare->GetLight(), nullptr);
  EXPECT_EQ(world.GetScriptCount(), 0);
}

TEST_F(ChargeTest, AFlaresSavedStateKeepsTheColourAndALoadedOneLightsAgain) {
  Ref<Placed<Flare>> saved = Make<Flare>("Flare1", Vector3P(0, 300, 0));
  // 2.5 s, of which the last step comes after lighting: 22.5 s of life remain, and the friction
  // has already changed.
  for (int step = 0; step < 5; ++step) saved->Simulate(0.5f, 0);
  ASSERT_NE(saved->GetLight(), nullptr);
  saved->SetVehicleId(600);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  const size_t colourAt = text.find("lightColor[]=");
  ASSERT_NE(colourAt, std::string::npos) << text;
  // The position in the text shows the order of writing: the shell's part goes first and the flare
  // adds its colour.
  EXPECT_GT(colourAt, text.find("timeToLive=")) << "after the shell's keys";
  EXPECT_GT(colourAt, text.find("airFriction=")) << "after the shell's keys";

  // Made at another place and with a full 25 s to live, so the values checked below can only come
  // from the text.
  Ref<Placed<Flare>> loaded = Make<Flare>("Flare1", VZero);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  ExpectColor(loaded->GetLightColor(), Color(1, 0.5f, 0.2f, 1));
  EXPECT_EQ(loaded->GetTimeToLive(), 22.5f);
  EXPECT_EQ(loaded->GetAirFriction(), -0.2f);
  EXPECT_EQ(loaded->GetLight(), nullptr) << "the light is not saved";
  // The age is already past 2 s and there is no light, so the very first step makes a new one.
  loaded->Simulate(0.5f, 0);
  EXPECT_NE(loaded->GetLight(), nullptr);
}

// ---- smoke shells ----

TEST_F(ChargeTest, ASmokeShellSmokesFromItsImpactUntilItsTimeEnds) {
  // In 0.2 s it would fall 10 m from a height of 5 m, so the first step already meets the ground.
  Ref<Placed<SmokeShell>> shell = Make<SmokeShell>("Smoke1", Vector3P(0, 5, 0), Vector3P(0, -50, 0));
  const EntityEffects &effects = shell->GetSmokeEffects();
  EXPECT_EQ(effects.GetKind(), 7);
  // One particle source and one light, as the Puff and Glow classes of the effects describe.
  EXPECT_EQ(effects.GetParticleSources().Size(), 1);
  ASSERT_EQ(effects.GetLights().Size(), 1);
  // Taken before the impact and read after it: the light exists from the start and is only
  // switched on and coloured when the smoke begins.
  const LightPoint &glow = *effects.GetLights()[0].light;
  EXPECT_FALSE(shell->IsSmoking());
  const float *colour = shell->GetSmokeColor();
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.2f, 0.4f, 0.6f, 1}));

  shell->Simulate(0.2f, 0);
  EXPECT_TRUE(shell->IsSmoking()) << "the armed impact";
  // The impact that would make another shell explode only starts the smoke here, and the shell
  // stays in the world.
  EXPECT_TRUE(land->hits.empty()) << "no damage";
  EXPECT_EQ(world.Animals().Size(), 0) << "no crater";
  EXPECT_FALSE(shell->IsFinished());
  EXPECT_NEAR(shell->GetPosition().Y(), 0.001f, 1e-5f) << "stopped on the ground";
  // The shell's smoke colour reaches the light through the colour names in its class.
  ExpectColor(glow.GetDiffuse(), Color(0.2f, 0.4f, 0.6f, 1), 1e-6f);
  EXPECT_TRUE(glow.IsOn()) << "active";

  int steps = 1;
  // The limit of 200 steps ends the test with a failure if the shell should never finish, instead
  // of looping for ever.
  while (!shell->IsFinished() && steps < 200) {
    shell->Simulate(0.2f, 0);
    ++steps;
  }
  // The first step is included, so the 20 s run from the launch and not from the impact: 20 / 0.2
  // = 100.
  EXPECT_EQ(steps, 100) << "20 s";
  EXPECT_TRUE(land->hits.empty());
}

TEST_F(ChargeTest, ATimeFuseOnTheGroundStartsTheSmokeWhenItRunsOut) {
  Ref<Placed<SmokeShell>> shell = Make<SmokeShell>("TimedSmoke", Vector3P(0, 5, 0), Vector3P(0, -50, 0));
  // The shell lands in this step, but with a fuse set the impact does not start the smoke.
  shell->Simulate(0.5f, 0);
  EXPECT_NEAR(shell->GetPosition().Y(), 0.001f, 1e-4f) << "on the ground";
  EXPECT_FALSE(shell->IsSmoking()) << "the fuse still runs";
  // Steps two to five end at 2.5 s. The sixth completes the 3 s, a sum that floats hold exactly
  // with steps of 0.5.
  for (int step = 2; step <= 5; ++step) {
    shell->Simulate(0.5f, 0);
    EXPECT_FALSE(shell->IsSmoking()) << step;
  }
  shell->Simulate(0.5f, 0);
  EXPECT_TRUE(shell->IsSmoking()) << "3 s";
  EXPECT_FALSE(shell->IsFinished());
}

TEST_F(ChargeTest, MissingSmokeColourEntriesReadAsZero) {
  lines.lines.clear();
  Ref<Placed<SmokeShell>> shell = Make<SmokeShell>("PaleSmoke", VZero);
  const float *colour = shell->GetSmokeColor();
  // The three entries that are missing become 0, alpha included, and each is reported by a line of
  // its own.
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.2f, 0, 0, 0}));
  // Read through the configuration's bounded access, which names them.
  for (int entries = 2; entries <= 4; ++entries)
    EXPECT_TRUE(lines.Has("Config: 'smokeColor' array does not have " + std::to_string(entries) + " entries."))
        << testing::PrintToString(lines.lines);
}

TEST_F(ChargeTest, ASmokeShellSavesWhetherItSmokesFirst) {
  Ref<Placed<SmokeShell>> saved = Make<SmokeShell>("TimedSmoke", Vector3P(0, 50, 0));
  saved->SetVehicleId(600);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  const size_t smokingAt = text.find("smoking=");
  // The key is in the text although the shell is not smoking yet.
  ASSERT_NE(smokingAt, std::string::npos) << text;
  EXPECT_LT(smokingAt, text.find("timeToExplosion=")) << "before the shell's keys";
  EXPECT_LT(smokingAt, text.find("timeToLive=")) << "before the shot's keys";

  // The class used here has no fuse, so the 3 s found after loading are the saved ones.
  Ref<Placed<SmokeShell>> loaded = Make<SmokeShell>("Smoke1", VZero);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_FALSE(loaded->IsSmoking());
  EXPECT_EQ(loaded->GetTimeToExplosion(), 3.0f);

  // An older save without the key: a smoking shell.
  std::string old = text;
  // Cuts from the key up to and including its semicolon, which leaves the rest of the text a valid
  // archive.
  old.erase(smokingAt, old.find(';', smokingAt) + 1 - smokingAt);
  Ref<Placed<SmokeShell>> older = Make<SmokeShell>("Smoke1", VZero);
  ASSERT_EQ(testsupport::ArchiveLoadText(old, *older), LSOK);
  // A new shell does not smoke, so this value comes from the default of the load and not from the
  // constructor.
  EXPECT_TRUE(older->IsSmoking());
}

// ---- pipe bombs ----

TEST_F(ChargeTest, APipeBombWithoutTimerWaitsForItsOwner) {
  Ref<Placed<PipeBomb>> bomb = Make<PipeBomb>("Charge", Vector3P(3, 0, 4));
  // The largest float, although the class says 20 s: the class's time is not used. Taking 0.5 from
  // so large a number leaves it unchanged, so the time never runs down.
  EXPECT_EQ(bomb->GetTimeToLive(), 3.4028235e38f);
  for (int step = 0; step < 1000; ++step) bomb->Simulate(0.5f, 0);
  EXPECT_TRUE(land->hits.empty());
  EXPECT_FALSE(bomb->IsDeleted());

  // Only a mark is set here; the explosion comes with the next step.
  bomb->SetTouchedOff(true);
  bomb->Simulate(0.5f, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  const shottest::RecordedHit &hit = land->hits[0];
  EXPECT_EQ(hit.shot, bomb.GetRef());
  // There is no surface, object or component, as nothing was struck: the bomb explodes where it
  // lies.
  EXPECT_EQ(hit.surface, nullptr);
  EXPECT_EQ(hit.hitObject, nullptr);
  EXPECT_EQ(hit.component, -1);
  EXPECT_EQ(hit.energy, 1.0f);
  EXPECT_EQ(hit.coefficient, 0.3f);
  EXPECT_EQ(hit.info.position, Vector3P(3, 0, 4));
  EXPECT_EQ(hit.info.surfaceNormal, VZero);
  // The velocity is a unit vector pointing up and not the bomb's own, which is 0.
  EXPECT_EQ(hit.info.velocity, Vector3P(0, 1, 0));
  EXPECT_EQ(hit.info.objectVelocity, VZero);
  // The value comes from the ammunition class.
  EXPECT_EQ(hit.info.hit, 50.0f);
  EXPECT_TRUE(bomb->IsDeleted());
}

TEST_F(ChargeTest, APipeBombsTimerRunsOutBelowZero) {
  Ref<Placed<PipeBomb>> bomb = Make<PipeBomb>("Charge", Vector3P(3, 0, 4));
  bomb->SetTimeToLive(30);
  // 60 steps of 0.5 s use up the 30 s exactly. The next step takes the time to -0.5 and sets the
  // bomb off.
  for (int step = 0; step < 60; ++step) bomb->Simulate(0.5f, 0);
  EXPECT_EQ(bomb->GetTimeToLive(), 0.0f);
  EXPECT_TRUE(land->hits.empty()) << "0 is not below 0";
  bomb->Simulate(0.5f, 0);
  EXPECT_EQ(land->hits.size(), 1u);
  EXPECT_TRUE(bomb->IsDeleted());

  // A copy on another machine never decides.
  Ref<Placed<PipeBomb>> remote = Make<PipeBomb>("Charge", Vector3P(3, 0, 4));
  remote->SetLocal(false);
  // Both reasons to explode are given, so being remote is all that holds it back.
  remote->SetTimeToLive(1);
  remote->SetTouchedOff(true);
  for (int step = 0; step < 10; ++step) remote->Simulate(0.5f, 0);
  // Still the one hit of the first bomb.
  EXPECT_EQ(land->hits.size(), 1u);
  EXPECT_FALSE(remote->IsDeleted());
}

// ---- mines ----

TEST_F(ChargeTest, AMineChecksForHeavyVehiclesNearIt) {
  // Seeded before the mine is made, because its constructor already draws the first delay.
  GRandGen = RandomGenerator(0, Seed);
  RandomGenerator expected(0, Seed);
  Ref<Placed<Mine>> mine = Make<Mine>("Mine1", Vector3P(10, 0, 10));
  const float first = expected.PlusMinus(0.5f, 0.1f);
  // For a mine the time to live is the time until the next check, between 0.4 s and 0.6 s, in
  // place of the class's 20 s.
  EXPECT_EQ(mine->GetTimeToLive(), first);
  EXPECT_GE(first, 0.4f);
  EXPECT_LT(first, 0.6f);
  EXPECT_TRUE(mine->IsActive());

  // A soldier standing on it and a tank just out of reach.
  Ref<WeighedEntity> soldier = new WeighedEntity(entityType.GetRef(), 80);
  soldier->SetPosition(Vector3P(10, 0, 10));
  Ref<WeighedEntity> tank = new WeighedEntity(entityType.GetRef(), 30000);
  // 6.1 m from the mine; further down it moves to 5.9 m, so the reach lies between the two.
  tank->SetPosition(Vector3P(16.1f, 0, 10));
  world.Vehicles().Add(soldier.GetRef());
  world.Vehicles().Add(tank.GetRef());
  // The soldier is right on the mine but too light, and the tank is heavy enough but too far away.
  EXPECT_FALSE(mine->IsTriggered(mine->GetPosition()));
  // Longer than the longest delay of 0.6 s, so a check is certain to fall due.
  mine->Simulate(0.7f, 0);
  EXPECT_TRUE(land->hits.empty());
  // The second draw is taken as it is, without subtracting the time by which the step overran the
  // first.
  EXPECT_EQ(mine->GetTimeToLive(), expected.PlusMinus(0.5f, 0.1f)) << "a new delay";

  tank->SetPosition(Vector3P(15.9f, 0, 10));
  EXPECT_TRUE(mine->IsTriggered(mine->GetPosition()));
  // Shorter than the shortest delay of 0.4 s: the tank is in reach, but no check is due yet. With
  // the next step 0.7 s have passed, which is enough for any delay.
  mine->Simulate(0.1f, 0);
  EXPECT_TRUE(land->hits.empty()) << "not before the next check";
  mine->Simulate(0.6f, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  EXPECT_EQ(land->hits[0].info.position, Vector3P(10, 0, 10));
  EXPECT_EQ(land->hits[0].info.velocity, Vector3P(0, 1, 0));
  EXPECT_EQ(land->hits[0].energy, 1.0f);
  EXPECT_EQ(land->hits[0].coefficient, 0.3f);
  EXPECT_TRUE(mine->IsDeleted());

  // A copy on another machine never decides.
  Ref<Placed<Mine>> remote = Make<Mine>("Mine1", Vector3P(15, 0, 10));
  // The tank is only 0.9 m from this one, so 10 s of checks would set off a local mine.
  remote->SetLocal(false);
  for (int step = 0; step < 20; ++step) remote->Simulate(0.5f, 0);
  EXPECT_EQ(land->hits.size(), 1u);
  EXPECT_FALSE(remote->IsDeleted());
}

TEST_F(ChargeTest, ADisarmedMineTipsOntoItsSide) {
  Ref<Placed<Mine>> mine = Make<Mine>("Mine1", Vector3P(10, 0, 10));
  Ref<WeighedEntity> tank = new WeighedEntity(entityType.GetRef(), 30000);
  // Directly on the mine and heavy enough to set it off if it were active.
  tank->SetPosition(Vector3P(10, 0, 10));
  world.Vehicles().Add(tank.GetRef());
  mine->SetActive(false);
  mine->Simulate(0.1f, 0);
  // One step of 0.1 s turns it by 0.05 rad, and the height of its side axis is the sine of that
  // angle.
  EXPECT_NEAR(mine->Orientation().DirectionAside().Y(), std::sin(0.05f), 1e-6f) << "0.5 rad/s";
  EXPECT_NEAR(mine->Orientation().Direction().Z(), 1.0f, 1e-6f) << "about its forward axis";
  // 20 s at this rate would be 10 rad, several full turns, so the stop is well tested.
  for (int step = 0; step < 200; ++step) mine->Simulate(0.1f, 0);
  const float side = mine->Orientation().DirectionAside().Y();
  // A height of 0.5 is the sine of 30 degrees, reached after little more than a second.
  EXPECT_NEAR(side, 0.5f, 1e-4f);
  EXPECT_LE(side, 0.5f + 1e-6f) << "it stops there";
  EXPECT_TRUE(land->hits.empty()) << "never explodes";

  // Lying beyond that, it stays.
  Matrix3P tipped;
  // At 1 rad the side axis is at 0.84, above the 0.5 where tipping ends. The mine is neither
  // turned further nor brought back.
  tipped.SetRotationZ(1.0f);
  mine->SetOrientation(tipped);
  mine->Simulate(0.1f, 0);
  EXPECT_EQ(mine->Orientation().DirectionAside().Y(), tipped.DirectionAside().Y());
}

// ---- saved state of the charges ----

TEST_F(ChargeTest, TheChargesSaveTheirStateAfterTheShotsKeys) {
  struct Case {
    const char *key;
    bool saved, missing;
  };
  Ref<Placed<PipeBomb>> bomb = Make<PipeBomb>("Charge", Vector3P(3, 0, 4));
  // Each charge is given the opposite of its default, so a load that skipped the key could not
  // pass by chance.
  bomb->SetTouchedOff(true);
  bomb->SetVehicleId(600);
  Ref<Placed<Mine>> mine = Make<Mine>("Mine1", Vector3P(3, 0, 4));
  mine->SetActive(false);
  mine->SetVehicleId(601);
  // Both are handled through their common base, as the steps are the same and only the key and the
  // final check differ.
  for (SerializeClass *saved : {static_cast<SerializeClass *>(bomb.GetRef()), static_cast<SerializeClass *>(mine.GetRef())}) {
    const bool isBomb = saved == static_cast<SerializeClass *>(bomb.GetRef());
    SCOPED_TRACE(isBomb ? "pipe bomb" : "mine");
    const char *key = isBomb ? "explosion=" : "active=";
    const std::string text = testsupport::ArchiveSaveText(*saved);
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_GT(at, text.find("timeToLive=")) << "after the shot's keys";

    // Both kinds are made in each pass, but only the one matching the saved object is loaded.
    Ref<Placed<PipeBomb>> loadedBomb = Make<PipeBomb>("Charge", VZero);
    Ref<Placed<Mine>> loadedMine = Make<Mine>("Mine1", VZero);
    SerializeClass &loaded = isBomb ? static_cast<SerializeClass &>(*loadedBomb) : *loadedMine;
    ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
    if (isBomb) EXPECT_TRUE(loadedBomb->IsTouchedOff());
    else EXPECT_FALSE(loadedMine->IsActive());

    // Without the key: the defaults (not touched off, active).
    std::string bare = text;
    bare.erase(at, bare.find(';', at) + 1 - at);
    Ref<Placed<PipeBomb>> bareBomb = Make<PipeBomb>("Charge", VZero);
    Ref<Placed<Mine>> bareMine = Make<Mine>("Mine1", VZero);
    // Set against the defaults before loading, so the checks below show that the load itself
    // writes the default when the key is missing.
    bareBomb->SetTouchedOff(true);
    bareMine->SetActive(false);
    ASSERT_EQ(testsupport::ArchiveLoadText(bare, isBomb ? static_cast<SerializeClass &>(*bareBomb) : *bareMine), LSOK);
    if (isBomb) EXPECT_FALSE(bareBomb->IsTouchedOff());
    else EXPECT_TRUE(bareMine->IsActive());

    // A failing transfer names its statement.
    std::string broken = text;
    const size_t aside = broken.find("aside[]=");
    ASSERT_NE(aside, std::string::npos);
    // Removes part of the orientation, which the base class reads. Unlike the charge's own key it
    // has no default, so the load must fail.
    broken.erase(aside, broken.find(';', aside) + 1 - aside);
    // Emptied so that the line found below comes from this load and not from an earlier pass.
    lines.lines.clear();
    Ref<Placed<PipeBomb>> brokenBomb = Make<PipeBomb>("Charge", VZero);
    Ref<Placed<Mine>> brokenMine = Make<Mine>("Mine1", VZero);
    EXPECT_NE(testsupport::ArchiveLoadText(broken, isBomb ? static_cast<SerializeClass &>(*brokenBomb) : *brokenMine),
              LSOK);
    // The report holds the text of the failed statement, here the call to the base class, which
    // shows how far the load had come.
    EXPECT_TRUE(lines.Has("base::Serialize(ar)")) << testing::PrintToString(lines.lines);
  }
}

} // namespace
