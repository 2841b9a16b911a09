// The weapon sounds of a shot (the "soundBurst" gate, the pick from
// "soundBegin", the continuous extension, the restart with the listener's
// volume and frequency), the burst re-triggers, and the cartridge case
// ejected near the camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace weaponsoundtest {

// World time in milliseconds that SetUp writes to Glob().time. The tests count from it, so Now +
// 700 is 0.7 seconds after a shot fired at Now.
constexpr int32_t Now = 50000;

// The classes refer to each other by name: Rifle takes Mag, Mag holds Round, and Round throws out
// Case. Case has simulation "thing", which is why SetUp puts MakeCase in the Thing creator slot.
// Single stays empty because Arm fills in the mode's values itself.
const char *SoundConfig() {
  return R"(
class CfgVehicles { class Case { scope = 0; simulation = "thing"; }; };
class CfgAmmo {
  class Round { simulation = "shotBullet"; hit = 10; cartridge = "Case"; };
};
class CfgMagazines { class Mag { count = 30; ammo = "Round"; }; };
class CfgWeapons {
  class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"Mag"}; modes[] = {"Single"};
    class Single {};
  };
};
)";
}

class SoundType : public EntityAITypePlain {
public:
  SoundType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// The shooter: its weapon point, burst sound, camera test and eject frame
// are what the test sets.
class Gunner : public EntityAIFull {
public:
  explicit Gunner(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // An offset in the gunner's own frame. With the gunner at (10, 0, 20) a shot must sound at (10,
  // 1, 20.5).
  Vector3P GetWeaponPosition(const TurretContext &, int) const override { return weaponPosition; }
  SoundPars GetWeaponSoundPars(const TurretContext &, int) const override { return burstPars; }
  // The tests use 0 to let a case eject and 1 to hold it back.
  float CameraPositionTest(const Vector3P &) const override { return cameraTest; }
  // Both results are in the gunner's frame and have to be turned into world space by the caller.
  // It reports success every time, so whether a case appears depends on the camera conditions
  // alone.
  bool GetCartridgeEject(const TurretContext &, int, Matrix4P &transform, Vector3P &velocity) const override {
    transform = eject;
    velocity = ejectVelocity;
    return true;
  }
  Vector3P weaponPosition{0, 1, 0.5f};
  SoundPars burstPars;
  float cameraTest = 0;
  Matrix4P eject = MIdentity;
  Vector3P ejectVelocity{1, 2, 0};
};

// The listener hears every weapon sound at half its volume and twice its
// frequency.
class ListenerWorld : public entitytest::WorldDouble {
public:
  // Scales the values passed in rather than setting them, so a result also shows which volume and
  // frequency the caller started from.
  void GetListenerVolumeFrequency(const Object *, const Vector3P &, float &volume, float &frequency) const override {
    volume *= 0.5f;
    frequency *= 2.0f;
  }
};

// The cases the creators make, in order.
std::vector<Ref<Entity>> &MadeCases() {
  // One static list shared by all tests of the process, so TearDown has to empty it or a later
  // test would find old cases.
  static std::vector<Ref<Entity>> made;
  return made;
}
Ref<Object> MakeCase(EntityType *type, bool) {
  Ref<Entity> made = new entitytest::OpenEntity(nullptr, type);
  MadeCases().push_back(made);
  return Ref<Object>(made.GetRef());
}

// The volume 0.8 and frequency 1.1 are what the held sound test relies on when it expects 0.4 and
// 2.2 at the listener.
SoundProbab Alternative(const char *name, float probability) {
  SoundProbab sound;
  sound.name = name;
  sound.vol = 0.8f;
  sound.freq = 1.1f;
  sound.distance = 900;
  sound.probability = probability;
  return sound;
}

// Replaces the global world, scene, sound scene, clock and thing creator with test doubles, and
// puts the old ones back afterwards. A test calls Arm for a slot, fires it with Fire, and then
// reads the sound requests, the slot's Holder or MadeCases.
class WeaponSoundsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    previousWorld = GWorld;
    previousScene = GScene;
    previousSoundScene = GSoundScene;
    Glob().time = Now;
    // A fixed seed makes the draws the same on every run. Tests copy GRandGen before a shot to
    // learn its draw without using it up.
    GRandGen = RandomGenerator(0, 4242);
    Use(SoundConfig());
    GWorld = &world;
    GScene = &camera;
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
    previousThing = RegisterEntityCreator(EntityCreatorSlot::Thing, MakeCase);
    type = new SoundType();
    gunner = new Gunner(type);
    // Points into the gunner's own state, so the context is usable only while the gunner lives.
    context._weapons = &gunner->GetWeaponsState();
  }
  EntityCreator previousThing = nullptr;
  void TearDown() override {
    RegisterEntityCreator(EntityCreatorSlot::Thing, previousThing);
    // The cases leave the world before their type's configuration goes.
    for (const Ref<Entity> &made : MadeCases())
      if (world.Vehicles().IsPresent(made)) world.RemoveVehicle(made);
    MadeCases().clear();
    // Balances the ShapeAddRef of the cartridge test, and is skipped where no ammo was held. It
    // has to come before MagazineTypes().Clear(), since heldAmmo is a raw pointer that keeps
    // nothing alive.
    if (heldAmmo) heldAmmo->ShapeRelease();
    heldAmmo = nullptr;
    gunner = nullptr;
    type = nullptr;
    modes.clear();
    // The global is put back before scene.reset(), so GSoundScene never points to a destroyed
    // scene.
    GSoundScene = previousSoundScene;
    scene.reset();
    GScene = previousScene;
    GWorld = previousWorld;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
  }

  // A slot of the rifle with a magazine of the rounds and a mode of the
  // values, sounding "a.wss" (0.3) or "b.wss" (0.7); its index.
  int Arm(int rounds, int burst = 0, bool soundBurst = false, bool continuous = false, float reloadTime = 0.1f) {
    WeaponsState &state = gunner->GetWeaponsState();
    Ref<WeaponType> weapon = WeaponTypes().New("Rifle");
    Ref<WeaponModeType> mode = new WeaponModeType();
    mode->_parClass = *(*(Pars() >> "CfgWeapons") >> "Rifle") >> "Single";
    mode->_burst = burst;
    mode->_mult = 1;
    mode->_soundBurst = soundBurst;
    mode->_soundContinuous = continuous;
    mode->_reloadTime = reloadTime;
    mode->_sound.Add(Alternative("a.wss", 0.3f));
    mode->_sound.Add(Alternative("b.wss", 0.7f));
    // Keeps the mode reachable for the test: modes[0] belongs to the first Arm call.
    modes.push_back(mode);
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New("Mag"));
    loaded->SetAmmo(rounds);
    return entitytest::AddSlot(state, loaded, weapon->GetMuzzles()[0], mode, weapon);
  }
  Magazine &MagazineOf(int slot) { return *gunner->GetWeaponsState()._magazineSlots[slot]._magazine; }
  // The tests clear _weaponSounds and read the holder only after the next Fire, so call this once
  // the slot has fired.
  WeaponSlotSounds &Holder(int slot) { return gunner->GetWeaponsState()._weaponSounds[slot]; }
  void Fire(int slot) { gunner->FireWeapon(context, slot, &MagazineOf(slot), nullptr, false); }
  // An unchecked cast that relies on the waves coming from the recording sound system. Null passes
  // through, so callers can still assert on the result.
  static RecordingWave *Recorded(AbstractWave *wave) { return static_cast<RecordingWave *>(wave); }
  // The waves made with the name.
  int Made(const std::string &name) const {
    int n = 0;
    // Adds 1 for each matching request. Requests are counted rather than live waves, so a wave
    // that was stopped or replaced still counts.
    for (const auto &request : sound.system.requests) n += request.name == name;
    return n;
  }

  // Members are destroyed in reverse order, so the engine, sound and world doubles outlive the
  // sound scene, the type and the gunner.
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  RecordingSoundScope sound;
  ListenerWorld world;
  SceneDouble camera;
  std::unique_ptr<SoundScene> scene;
  Ref<SoundType> type;
  Ref<Gunner> gunner;
  std::vector<Ref<WeaponModeType>> modes;
  TurretContext context;
  AmmoType *heldAmmo = nullptr;

private:
  int32_t previousTime = 0;
  World *previousWorld = nullptr;
  AbstractScene *previousScene = nullptr;
  SoundScene *previousSoundScene = nullptr;
};

TEST_F(WeaponSoundsTest, ABurstModeSoundsOnlyAtTheStartOfItsBurst) {
  const int slot = Arm(30, 3, true);
  MagazineOf(slot)._burstLeft = 2;
  Fire(slot);
  EXPECT_TRUE(sound.system.requests.empty()) << "the burst is running";

  // With no rounds left over from a burst, the next shot starts a new one and passes the gate.
  MagazineOf(slot)._burstLeft = 0;
  // The pick is predicted on a copy, so the shot itself still gets the same draw from GRandGen.
  RandomGenerator expected = GRandGen;
  const std::string name = SelectSoundByProbability(modes[0]->_sound, expected.NextFloat()).name.Data();
  Fire(slot);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  EXPECT_EQ(sound.system.requests[0].name, name);

  // Without the gate every shot of a burst sounds.
  const int plain = Arm(30, 3, false);
  MagazineOf(plain)._burstLeft = 2;
  Fire(plain);
  EXPECT_EQ(sound.system.requests.size(), 2u);
}

TEST_F(WeaponSoundsTest, ANewSoundIsPickedByProbabilityAtTheWeaponPoint) {
  gunner->SetPosition(Vector3P(10, 0, 20));
  const int slot = Arm(30);
  // Draws of 0.3 and below pick the first sound, the others the second.
  for (int shot = 0; shot < 6; ++shot) {
    SCOPED_TRACE(shot);
    // Dropping the held sound forces every shot to pick anew; otherwise the sound of the previous
    // shot would be reused.
    gunner->GetWeaponsState()._weaponSounds.Clear();
    RandomGenerator expected = GRandGen;
    const float draw = expected.NextFloat();
    Fire(slot);
    RecordingWave *wave = Recorded(Holder(slot)._sound);
    ASSERT_NE(wave, nullptr);
    EXPECT_STREQ(wave->Name().Data(), draw <= 0.3f ? "a.wss" : "b.wss");
    EXPECT_EQ(wave->position, Vector3P(10, 1, 20.5f));
  }
  // Makes sure the loop saw both outcomes. This depends on the seed: six independent draws would
  // all land above 0.3 about 12% of the time (0.7 to the sixth power), so a new seed may need more
  // shots.
  EXPECT_GE(Made("a.wss"), 1);
  EXPECT_GE(Made("b.wss"), 1);

  // A mode without sounds draws nothing.
  const_cast<WeaponModeType *>(modes[0].GetRef())->_sound.Clear();
  gunner->GetWeaponsState()._weaponSounds.Clear();
  // If the shot drew nothing, GRandGen is still in step with this copy and both give the same next
  // number.
  RandomGenerator before = GRandGen;
  Fire(slot);
  EXPECT_EQ(Holder(slot)._sound.GetRef(), nullptr);
  EXPECT_EQ(GRandGen.NextFloat(), before.NextFloat());
}

TEST_F(WeaponSoundsTest, AHeldSoundIsExtendedOrRestartedAndSetToTheListener) {
  struct Case {
    const char *what;
    bool continuous, stopped;
    int skips, plays;
  };
  const Case cases[] = {
      {"continuous", true, false, 1, 0},
      {"stopped", false, true, 0, 1},
      {"still playing", false, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Glob().time = Now;
    gunner->GetWeaponsState()._magazineSlots.Clear();
    gunner->GetWeaponsState()._weaponSounds.Clear();
    const int slot = Arm(30, 0, false, c.continuous);
    Fire(slot);
    RecordingWave *wave = Recorded(Holder(slot)._sound);
    ASSERT_NE(wave, nullptr);
    wave->stopped = c.stopped;
    // Forgets the calls of the first shot, so the counts below belong to the second shot alone.
    wave->ClearCalls();
    // The move shows that a restart takes the new weapon point: (0, 0, 4) plus (0, 1, 0.5) gives
    // (0, 1, 4.5).
    gunner->SetPosition(Vector3P(0, 0, 4));
    Glob().time = Now + 700;
    Fire(slot);
    EXPECT_EQ(Holder(slot)._sound.GetRef(), wave) << "no second sound";
    ASSERT_EQ(wave->Count("Skip"), c.skips);
    if (c.skips) {
      // The 700 ms since the last shot, in seconds and negative.
      EXPECT_FLOAT_EQ(wave->Last("Skip")[0], -0.7f);
    }
    ASSERT_EQ(wave->Count("Play"), c.plays);
    if (c.plays) {
      EXPECT_EQ(wave->position, Vector3P(0, 1, 4.5f));
    }
    // The volume and frequency it started with, as the listener hears them.
    ASSERT_EQ(wave->Count("SetVolume"), 1);
    // 0.8 * 0.5 = 0.4 and 1.1 * 2 = 2.2. Scaling the already scaled values again would give 0.2
    // and 4.4, so the holder must keep the unscaled ones.
    EXPECT_FLOAT_EQ(wave->Last("SetVolume")[0], 0.4f);
    EXPECT_FLOAT_EQ(wave->Last("SetVolume")[1], 2.2f);
  }
}

TEST_F(WeaponSoundsTest, BurstReTriggersReplaceEveryThirdAndRestartAStoppedSound) {
  gunner->burstPars = Alternative("burst.wss", 1);
  // The reload time of 0.1 s is the interval between re-triggers, so the four after the shot fall
  // at Now + 100, 200, 300 and 400.
  const int slot = Arm(30, 5, true, false, 0.1f);
  Fire(slot);
  WeaponSlotSounds &holder = Holder(slot);
  EXPECT_EQ(holder._burstCount, 4) << "the rounds of the burst after the first";

  gunner->StepWeaponSounds(context, Time(Now + 99));
  EXPECT_EQ(Made("burst.wss"), 0) << "not before the interval";
  // The count is 4 here, not a multiple of three, but no burst sound is held yet, so one is made.
  gunner->StepWeaponSounds(context, Time(Now + 100));
  ASSERT_EQ(Made("burst.wss"), 1);
  RecordingWave *first = Recorded(holder._burstSound);
  EXPECT_EQ(holder._burstCount, 3);

  // Count 3: the old sound stops and a fresh one takes its place.
  gunner->StepWeaponSounds(context, Time(Now + 150));
  EXPECT_EQ(holder._burstCount, 3);
  gunner->StepWeaponSounds(context, Time(Now + 200));
  EXPECT_EQ(first->Count("Stop"), 1);
  ASSERT_EQ(Made("burst.wss"), 2);
  RecordingWave *second = Recorded(holder._burstSound);
  EXPECT_NE(second, first);

  // Count 2: a playing sound is left alone; count 1: a stopped one plays.
  gunner->StepWeaponSounds(context, Time(Now + 300));
  EXPECT_EQ(second->Count("Play"), 0);
  second->stopped = true;
  gunner->StepWeaponSounds(context, Time(Now + 400));
  EXPECT_EQ(second->Count("Play"), 1);
  EXPECT_EQ(holder._burstCount, 0);
  // The count has reached 0, so later steps neither make nor restart a sound.
  gunner->StepWeaponSounds(context, Time(Now + 1000));
  EXPECT_EQ(Made("burst.wss"), 2);
  EXPECT_EQ(second->Count("Play"), 1);
}

TEST_F(WeaponSoundsTest, TheWeaponStepRunsTheReTriggersAtTheWorldTime) {
  gunner->burstPars = Alternative("burst.wss", 1);
  const int slot = Arm(30, 3, true, false, 0.25f);
  Fire(slot);
  TurretContextEx stepped;
  // Copies only the TurretContext part, which carries the weapons pointer the step needs.
  static_cast<TurretContext &>(stepped) = context;
  // The re-triggers go by this clock, so it is set by hand before each step. At 200 ms the 250 ms
  // interval has not yet passed.
  Glob().time = Now + 200;
  gunner->SimulateWeaponActivity(stepped, 0.2f, false);
  EXPECT_EQ(Made("burst.wss"), 0);
  Glob().time = Now + 250;
  gunner->SimulateWeaponActivity(stepped, 0.05f, false);
  EXPECT_EQ(Made("burst.wss"), 1);
  // The next re-trigger is one interval after the one just played: 250 + 250 = 500.
  EXPECT_EQ(Holder(slot)._burstNext.Ms(), Now + 500);
}

TEST_F(WeaponSoundsTest, WithoutAWeaponSoundTheReTriggersPlayNothing) {
  // The qualified call goes past Gunner's override to check what the base class returns.
  EXPECT_TRUE(gunner->EntityAIFull::GetWeaponSoundPars(context, 0).name.IsEmpty());
  const int slot = Arm(30, 5, true);
  Fire(slot);
  // Taken after the shot, because the shot makes a sound of its own that must not count as a
  // re-trigger.
  const size_t made = sound.system.requests.size();
  // Ten steps of 100 ms are more than the four re-triggers need. The count must run down to 0 even
  // though nothing plays.
  for (int t = 100; t <= 1000; t += 100) gunner->StepWeaponSounds(context, Time(Now + t));
  EXPECT_EQ(sound.system.requests.size(), made);
  EXPECT_EQ(Holder(slot)._burstCount, 0);
}

TEST_F(WeaponSoundsTest, ACartridgeCaseEjectsOnlyNearTheCamera) {
  heldAmmo = MagazineTypes().New("Mag")->GetAmmo();
  ASSERT_NE(heldAmmo, nullptr);
  heldAmmo->ShapeAddRef();
  ASSERT_NE(heldAmmo->GetCartridge(), nullptr);
  // The gunner faces +x at (100, 0, 200); the eject point lies 0.2 m to
  // its right and 1 m up.
  Matrix4P frame;
  frame.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  frame.SetPosition(Vector3P(100, 0, 200));
  gunner->SetTransform(frame);
  gunner->eject.SetPosition(Vector3P(0.2f, 1, 0));
  struct Case {
    const char *what;
    float cameraDistance, cameraTest;
    bool ejects;
  };
  // The first case is the baseline and each of the others changes one value, so a missing case can
  // be traced to the distance or to the camera test.
  const Case cases[] = {
      {"camera at 80 m", 80, 0, true},
      {"camera at 120 m", 120, 0, false},
      {"camera test at 1", 80, 1, false},
  };
  const int slot = Arm(30);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // MadeCases keeps growing over the loop, so each round compares the size before and after its
    // own shot.
    const size_t before = MadeCases().size();
    camera.camera = Vector3P(100, 0, 200 + c.cameraDistance);
    gunner->cameraTest = c.cameraTest;
    Fire(slot);
    ASSERT_EQ(MadeCases().size() - before, c.ejects ? 1u : 0u);
    if (!c.ejects) continue;
    Entity *made = MadeCases().back();
    EXPECT_TRUE(world.Vehicles().IsPresent(made));
    EXPECT_EQ(made->GetType(), heldAmmo->GetCartridge());
    const Vector3P at = made->GetPosition();
    EXPECT_NEAR(at.X(), 100, 1e-5);
    EXPECT_NEAR(at.Y(), 1, 1e-5);
    // Facing +x, the gunner's right is -z, so 0.2 m to the right gives 200 - 0.2 = 199.8.
    EXPECT_NEAR(at.Z(), 199.8, 1e-4);
    EXPECT_NEAR(made->Transform().Direction().X(), 1, 1e-5);
    // (1, 2, 0) in the gunner's frame: forward is +x, right is -z.
    EXPECT_NEAR(made->GetSpeed().X(), 0, 1e-5);
    EXPECT_NEAR(made->GetSpeed().Y(), 2, 1e-5);
    EXPECT_NEAR(made->GetSpeed().Z(), -1, 1e-5);
  }
}

} // namespace weaponsoundtest
