// The crewed vehicle's sound step over the recording audio back end: the
// sound controllers, the listener's camera position, the type's sound sets
// and events through their submix voices, the engine start and stop sound,
// the damage alarm, the crew and crash sounds, and the stop of them all.
// The fixture type has two "Sounds" groups (a loud and a quiet band with a
// cone), one "SoundEvents" group, named engine, alarm and crash sounds, a
// driver, one turret and two cargo seats.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Vehicles/submixGroups.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportSounds.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace transportsoundtest {

// The numbers here are the operands of the expected values further down, so changing one changes a
// test. "rpm*0+0.5" is a constant 0.5 whatever the engine does, which keeps "engine" sounding on
// every audible step, while "thrust" as a volume lets a test open and close "idle" by setting one
// field.
std::string SoundConfig() {
  return R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    insideSoundCoef = 0.25;
    soundEngineOnInt[] = {"onint", 0.8, 1};
    soundEngineOffInt[] = {"offint", 0.8, 1};
    soundEngineOnExt[] = {"onext", 1, 1};
    soundEngineOffExt[] = {"offext", 1, 1};
    soundDammage[] = {"alarm", 0.6, 1.2};
    soundGetOut[] = {"out", 0.7, 1};
    soundLandCrash[] = {"land", 0.8, 1};
    soundWoodCrash[] = {"w1", 0.5, "w2", 0.5};
    w1[] = {"wood1", 1, 1};
    w2[] = {"wood2", 1, 1};
    class Turrets { class T0 : NewTurret {}; };
    class Sounds {
      class Engine { sound[] = {"engine", 1, 1}; frequency = "1"; volume = "rpm*0+0.5"; };
      class Idle { sound[] = {"idle", 1, 1}; frequency = "1"; volume = "thrust"; };
      class Far { sound[] = {"far", 0.1, 1}; frequency = "1"; volume = "thrust"; cone[] = {1, 2, 0.5, 0.25}; };
    };
    class SoundEvents {
      class Bump { sound[] = {"bump", 1, 1}; expression = "randomizer"; limit = 1; };
    };
  };
  class Reloaded : Vehicle {
    class Sounds {
      class Idle { sound[] = {"idle", 1, 1}; frequency = "1"; volume = "rpm*0+1"; };
      class Spare { sound[] = {"spare", 1, 1}; frequency = "1"; volume = "rpm*0+1"; };
      class More { sound[] = {"more", 1, 1}; frequency = "1"; volume = "rpm*0+1"; };
    };
  };
  class Open : Vehicle { class Turrets { class T0 : NewTurret { viewGunnerInExternal = 1; }; }; };
  class Plane : Vehicle {};
  class Jet : Plane {
    soundEngineOnExt[] = {"jeton", 1, 1};
  };
};
)";
}

// A type whose sound sets the tests read again.
class SoundType : public crewtest::OpenTransportType {
public:
  using OpenTransportType::OpenTransportType;
  // Reading the groups again after a vehicle has made its holders leaves the two with different
  // sizes, which is the state the holder size test needs.
  void ReloadSounds(const ParamEntry &cls) { LoadSounds(cls); }
};

// A person whose own crew sounds are counted.
class CountingPerson : public Person {
public:
  explicit CountingPerson(EntityAIType *type) : Person(nullptr, type, CreateObjectId{}) {}
  // The base method is not called, so a person adds no waves of its own to the counts, only a
  // tally and the vehicle that asked.
  void CrewSound(EntityAI *vehicle, float) override {
    ++crewSounds;
    lastVehicle = vehicle;
  }
  int crewSounds = 0;
  EntityAI *lastVehicle = nullptr;
};

// A vehicle whose sound inputs the tests set.
class SoundVehicle : public Transport {
public:
  using Transport::Transport;
  // Thrust comes straight from the field, so a test can put the "thrust" volumes at an exact level
  // without running any simulation.
  float GetThrust() const override { return thrust; }
  // Counts the calls and plays nothing, so weapon sounds never mix with the waves a test looks
  // for.
  void MoveWeaponSounds(const TurretContext &, bool, float) override { ++weaponSounds; }
  void SetSurface(const SurfaceInfo *surface) { _surface = surface; }
  void SetAcceleration(const Vector3P &acceleration) { _acceleration = acceleration; }
  void SetLightRandom(float value) { _lightRandom = value; }
  void SetDamageAlarm(bool on) { _damageAlarm = on; }
  void SetCrewSound(AbstractWave *wave) { _crewSound = wave; }
  float thrust = 0;
  int weaponSounds = 0;
};

// The sound scene with its one-shot sounds, delays and kept sounds logged.
class LoggingScene : public SoundScene {
public:
  // The request is logged before it is passed on, so it counts even if the base scene returns no
  // wave. The logged name already carries its extension, as in "land.wss".
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *source, bool inside, const Vector3P &position,
                                const Vector3P &velocity, float volume, float frequency, float distance) override {
    played.push_back({name, volume, inside});
    return SoundScene::OpenAndPlay(name, source, inside, position, velocity, volume, frequency, distance);
  }
  // Shares one log with AddSound, so a test can check the order of the two calls and not just that
  // both happened.
  void AdjustForSoundDelay(AbstractWave *wave) override {
    log.push_back("delay");
    SoundScene::AdjustForSoundDelay(wave);
  }
  void AddSound(AbstractWave *wave) override {
    log.push_back("add");
    SoundScene::AddSound(wave);
  }
  struct Played {
    std::string name;
    float volume;
    bool inside;
  };
  std::vector<Played> played;
  std::vector<std::string> log;
};

// A world whose obstruction factors are fixed.
class SoundWorld : public entitytest::WorldDouble {
public:
  // Constant factors let a test recognise 0.6 and 0.7 in a wave's SetObstruction call and know
  // that they came from the world.
  void GetSoundObstruction(Object *, bool inside, float &obstruction, float &occlusion) const override {
    obstruction = 0.6f;
    occlusion = 0.7f;
    askedInside.push_back(inside);
  }
  mutable std::vector<bool> askedInside;
};

// Each test gets its own world, type, vehicle and recording back end. The scene and the random
// generator are reached through globals, so SetUp installs them and TearDown must put them back,
// or one test would leak into the next.
class TransportSoundsTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world, 100000);
    // Saved by value, because the crash test replaces the global generator with a seeded one.
    previousRandom = GRandGen;
    UseCrew(SoundConfig());
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    group = new AIGroup();
    scene = new LoggingScene();
    // The global only borrows the scene. The fixture owns it through a plain pointer, and TearDown
    // clears the global before the delete.
    GSoundScene = scene;
    ParamEntryPtr fixture = *(Pars() >> "CfgVehicles") >> "Fixture";
    type = new SoundType(fixture);
    type->Load(fixture, "");
    vehicle = new SoundVehicle(type, nullptr, true);
  }
  // Takes things down from user to used: first the camera, sounds, brains and seats of the
  // vehicle, then the vehicles, the people, the scene and last the types. Only "vehicle" is
  // emptied here, so a test that seats people or leaves sounds running in "other" has to clear
  // that one itself.
  void TearDown() override {
    world.SwitchCameraTo(nullptr, 0, false);
    if (vehicle) {
      vehicle->StopSounds();
      vehicle->SetCrewBrains(nullptr, nullptr, nullptr);
      crewtest::EmptySeats(*vehicle);
    }
    vehicle = nullptr;
    other = nullptr;
    // Crew() links person and brain in both directions. The person's side is cut first, so that
    // neither is left pointing at the other while the two lists are cleared.
    for (Person *person : crew) person->SetBrain(nullptr);
    crew.clear();
    brains.clear();
    group = nullptr;
    GSoundScene = nullptr;
    delete scene;
    type = nullptr;
    crewType = nullptr;
    GRandGen = previousRandom;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Makes a person with a brain, in the group and assigned to the vehicle, but does not seat them:
  // the caller still has to call SetDriver, SetGunner or SetCargoMan. The lists hold the
  // references, so the returned pointer is valid until TearDown.
  CountingPerson *Crew(Transport *in) {
    auto *person = new CountingPerson(crewType);
    crew.push_back(person);
    auto *brain = new AIBrain();
    brains.push_back(brain);
    brain->SetPerson(person);
    person->SetBrain(brain);
    group->AddUnit(brain);
    brain->SetInVehicle(in);
    return person;
  }
  CountingPerson *Driver() {
    CountingPerson *person = Crew(vehicle);
    vehicle->SetDriver(person);
    // The crew brains the world's controlling brain reads.
    vehicle->SetCrewBrains(person->GetBrain(), person->GetBrain(), nullptr);
    return person;
  }
  // The camera on the vehicle with the types (current, previous) and the
  // blend.
  void Camera(int current, int previous, float blend = 1.0f) {
    // The switch comes first and the fields are written after it, so the exact types and blend the
    // caller asked for stand, whatever the switch itself set.
    world.SwitchCameraTo(vehicle, current, false);
    world._camTypeNew = current;
    world._camTypeOld = previous;
    world._camTypeTransition = blend;
  }
  // "inside" is only the argument handed to Sound(). The camera position is separate and is set
  // with Camera(), so the two can disagree in a test.
  void Step(bool inside = false, float deltaT = 0.1f) { vehicle->Sound(inside, deltaT); }
  // The waves of the sound name (names take the default extension).
  std::vector<RecordingWave *> Waves(const std::string &name) const { return sound.system.Named(name + ".wss"); }
  // Uses EXPECT because ASSERT cannot return from a function with a result. With no wave it
  // returns null, so callers check the pointer before using it; with several it records a failure
  // and returns the first.
  RecordingWave *Only(const std::string &name) const {
    const auto waves = Waves(name);
    EXPECT_EQ(waves.size(), 1u) << name;
    return waves.empty() ? nullptr : waves.front();
  }
  // The cast is unchecked and relies on the recording back end having made every voice in these
  // tests.
  RecordingSubmixVoice *Voice(const AbstractSoundsHolder &holder) const {
    return static_cast<RecordingSubmixVoice *>(holder.GetVoice());
  }
  int Played(const std::string &name) const {
    int n = 0;
    for (const auto &p : scene->played) n += p.name == name + ".wss";
    return n;
  }

  // Declared first, so it is destroyed after the other members, and waves or voices still held by
  // them can be let go while the back end exists.
  RecordingSoundScope sound;
  SoundWorld world;
  LoggingScene *scene = nullptr;
  Ref<EntityAITypePlain> crewType;
  Ref<SoundType> type;
  Ref<SoundVehicle> vehicle, other;
  std::vector<Ref<Person>> crew;
  std::vector<Ref<AIBrain>> brains;
  Ref<AIGroup> group;

private:
  RandomGenerator previousRandom;
};

// ---- the controllers ----

TEST_F(TransportSoundsTest, TheControllersReadTheVehicleState) {
  const RString *names = TransportType::SoundVariableNames();
  // Fills the whole array again on every call, so each check sees the state set just before it.
  // The names and values are parallel arrays, and an unknown name records a failure and gives -1
  // instead of reading past the end.
  const auto value = [&](const char *name) {
    float values[Transport::SoundControllerCount];
    vehicle->GetSoundControllers(values);
    for (int i = 0; i < Transport::SoundControllerCount; ++i)
      if (names[i] == RString(name)) return values[i];
    ADD_FAILURE() << name;
    return -1.0f;
  };
  // The plain defaults and no surface.
  for (const char *name : {"rpm", "thrust", "gear", "flaps", "rotPos", "rotorSpeed", "rotorThrust", "angVelocity",
                           "damper0", "engineOn", "water", "speed", "gmeterZ", "roughness", "dustness", "rock",
                           "sand", "grass", "mud", "gravel", "asphalt"})
    EXPECT_EQ(value(name), 0.0f) << name;
  EXPECT_EQ(value("camPos"), 1.0f) << "the camera is elsewhere";

  // The sign is kept: moving backwards along the vehicle's own axis reads as a negative speed, not
  // as its magnitude.
  vehicle->SetSpeed(Vector3P(0, 0, -3));
  EXPECT_FLOAT_EQ(value("speed"), -3.0f);
  vehicle->SetAcceleration(Vector3P(0, 0, 9.80665f));
  EXPECT_NEAR(value("gmeterZ"), 9.80665f * 0.10197215f, 1e-6f);
  // The factor is slightly more than 1 / 9.80665 (about 0.1019716), so one standard gravity gives
  // a little over 1. The tolerance of 1e-6 is tighter than that excess of about 5e-6, so an exact
  // division would fail here.
  EXPECT_NEAR(value("gmeterZ"), 1.00000513f, 1e-6f);
  vehicle->SetEngineOff(false);
  EXPECT_EQ(value("engineOn"), 1.0f);
  vehicle->SetContacts(false, false, true);
  EXPECT_EQ(value("water"), 1.0f);
  vehicle->SetLightRandom(0.375f);
  EXPECT_EQ(value("randomizer"), 0.375f);

  Ref<SurfaceInfo> surface = new SurfaceInfo();
  surface->_roughness = 0.4f;
  surface->_dust = 0.6f;
  // The weights are read by index: 0 is grass, 1 is rock and 2 is sand. Only three are added, so
  // mud, gravel and asphalt lie past the end of the array and must read 0.
  surface->_groundWeights.Add(0.1f);
  surface->_groundWeights.Add(0.2f);
  surface->_groundWeights.Add(0.3f);
  vehicle->SetSurface(surface);
  const struct {
    const char *name;
    float expected;
  } weights[] = {{"grass", 0.1f}, {"rock", 0.2f}, {"sand", 0.3f}, {"mud", 0}, {"gravel", 0},
                 {"asphalt", 0},  {"roughness", 0.4f}, {"dustness", 0.6f}};
  for (const auto &row : weights) EXPECT_EQ(value(row.name), row.expected) << row.name;
  // The local reference owns the surface, so the vehicle is detached from it before the test ends.
  vehicle->SetSurface(nullptr);
}

TEST_F(TransportSoundsTest, TheCameraPositionFollowsTheViewOfAPersonInside) {
  EXPECT_EQ(vehicle->GetCamPos(), 1.0f) << "camera not on the vehicle";
  Driver();
  // Types 0 and 1 count as 0 and type 2 as 1, and the blend is the weight of the previous view.
  // From 2 to 0 at 0.3 gives 0 x 0.7 + 1 x 0.3 = 0.3, and from 0 to 2 gives 0.7. With type 3 as
  // the current view the result is 1 whatever the blend.
  const struct {
    int current, previous;
    float blend, expected;
  } rows[] = {{0, 1, 1.0f, 0.0f}, {1, 0, 0.5f, 0.0f}, {0, 2, 0.3f, 0.3f},
              {2, 0, 0.3f, 0.7f}, {2, 2, 1.0f, 1.0f}, {3, 0, 0.3f, 1.0f}};
  for (const auto &row : rows) {
    Camera(row.current, row.previous, row.blend);
    EXPECT_NEAR(vehicle->GetCamPos(), row.expected, 1e-6f) << row.current << " " << row.previous;
  }
}

TEST_F(TransportSoundsTest, ACommanderWhoSeesTheTurretFromOutsideIsNotInside) {
  // No driver: the turret's gunner commands; a turret viewed from outside
  // does not hold its gunner inside.
  Ref<crewtest::OpenTransportType> open = Make("Open");
  other = new SoundVehicle(open, nullptr, true);
  CountingPerson *gunner = Crew(other);
  other->GetTurrets()[0]->SetGunner(gunner);
  other->SetCrewBrains(gunner->GetBrain(), nullptr, gunner->GetBrain());
  // The gunner has to be the commander first, otherwise the result of 1 below could simply mean
  // that nobody relevant is on board.
  ASSERT_EQ(other->GetCommanderBrain(), gunner->GetBrain());
  world.SwitchCameraTo(other, 0, false);
  EXPECT_EQ(other->GetCamPos(), 1.0f);
  // TearDown clears only the fixture's main vehicle, so the camera, brains and seats of this one
  // are released here.
  world.SwitchCameraTo(nullptr, 0, false);
  other->SetCrewBrains(nullptr, nullptr, nullptr);
  crewtest::EmptySeats(*other);
}

// ---- the sound sets ----

TEST_F(TransportSoundsTest, TheFirstStepMakesOneHolderPerGroupWithItsVoice) {
  ASSERT_EQ(type->GetSoundGroups().Size(), 2);
  ASSERT_EQ(type->GetSoundEventGroups().Size(), 1);
  Step();
  const auto &sets = vehicle->GetSoundsHolders();
  ASSERT_EQ(sets.Size(), 2);
  EXPECT_EQ(sets[0]->SlotCount(), 2);
  EXPECT_EQ(sets[1]->SlotCount(), 1);
  ASSERT_EQ(vehicle->GetSoundEventsHolders().Size(), 1);
  EXPECT_EQ(vehicle->GetSoundEventsHolders()[0]->SlotCount(), 1);
  // Two sound groups and one event group make three voices. The start and stop sounds add none.
  ASSERT_EQ(sound.system.voices.size(), 3u);
  for (const auto &voice : sound.system.voices)
    EXPECT_EQ(voice->parameters, (std::vector<float>{0, 1, 100, 2000, 40, 6000}));
  // The holders are made once.
  AbstractSoundsHolder *first = sets[0];
  Step();
  EXPECT_EQ(vehicle->GetSoundsHolders()[0].GetRef(), first);
  EXPECT_EQ(sound.system.voices.size(), 3u);
}

TEST_F(TransportSoundsTest, AnAudibleEntryOpensOneLoopAndAQuietOneLetsItGo) {
  vehicle->SetPosition(Vector3P(10, 0, 5));
  Step();
  RecordingWave *engine = Only("engine");
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->positional);
  EXPECT_FALSE(engine->Has("Repeat")) << "a looping wave";
  // At the sound position, one unit forward, in world space.
  EXPECT_EQ(engine->position, Vector3P(10, 0, 6));
  // The wave's own volume 1 times the expression's constant 0.5.
  EXPECT_EQ(engine->Last("SetVolume"), (std::vector<float>{0.5f, 1, 0}));
  EXPECT_EQ(engine->Last("SetObstruction"), (std::vector<float>{0.6f, 0.7f, 0.1f}));
  EXPECT_EQ(engine->Last("StepRate"), (std::vector<float>{0.1f}));
  RecordingSubmixVoice *voice = Voice(*vehicle->GetSoundsHolders()[0]);
  EXPECT_EQ(voice->waves.count(engine), 1u);
  // "idle" follows the thrust, 0 so far.
  EXPECT_TRUE(Waves("idle").empty());

  Step();
  EXPECT_EQ(Waves("engine").size(), 1u) << "no second wave";

  vehicle->thrust = 0.2f;
  Step();
  RecordingWave *idle = Only("idle");
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(vehicle->GetSoundsHolders()[0]->GetWave(1), idle);
  // Not zero, yet low enough to count as silent: the slot is emptied at a small threshold and does
  // not wait for an exact 0.
  vehicle->thrust = 0.0005f;
  Step();
  EXPECT_EQ(vehicle->GetSoundsHolders()[0]->GetWave(1), nullptr);
  EXPECT_TRUE(idle->Has("Stop"));
  EXPECT_EQ(voice->waves.count(idle), 0u);
  EXPECT_EQ(voice->Count("RemoveWave"), 1);
  // A count of one means the vehicle, its holder and the voice have all let go. The wave can still
  // be examined because the recording system keeps it listed.
  EXPECT_EQ(idle->RefCounter(), 1) << "released";
}

TEST_F(TransportSoundsTest, AFailingExpressionGivesFrequencyOneAndVolumeZero) {
  SoundParsEx entry;
  // All inputs are zero, so "rpm + 2" gives 2, "rpm + 0.5" gives 0.5, and either quotient is 0 /
  // 0.
  float controllers[Transport::SoundControllerCount] = {};
  const struct {
    const char *frequency, *volume;
    float expectedFrequency, expectedVolume;
  } rows[] = {
      {"rpm + 2", "rpm + 0.5", 2.0f, 0.5f},
      {"", "", 1.0f, 0.0f},                     // nothing compiled
      {"speed / rpm", "rpm / speed", 1.0f, 0.0f}, // 0 / 0 is not finite
  };
  for (const auto &row : rows) {
    // One entry serves all the rows, so the previous row's program is cleared; otherwise an empty
    // text could be judged by the old expression.
    entry.frequency.Clear();
    entry.volume.Clear();
    (void)entry.frequency.Compile(row.frequency, TransportType::SoundVariableNames(), Transport::SoundControllerCount);
    (void)entry.volume.Compile(row.volume, TransportType::SoundVariableNames(), Transport::SoundControllerCount);
    // A value no row expects, so a call that failed to write the frequency would show up.
    float frequency = -5;
    const float volume = vehicle->GetSoundValues(frequency, entry, controllers, Transport::SoundControllerCount);
    EXPECT_EQ(frequency, row.expectedFrequency) << row.frequency;
    EXPECT_EQ(volume, row.expectedVolume) << row.volume;
  }
}

TEST_F(TransportSoundsTest, OutsideAnInaudibleEntryOpensNothingAndInsideTheVolumeIsScaled) {
  sound.system.estimate = 0;
  Step(false);
  EXPECT_TRUE(Waves("engine").empty());
  // Inside there is no audibility test.
  vehicle->thrust = 0.3f;
  // This step opens the waves. Their loudness can only be set once they exist, so a second inside
  // step is needed for the voice to take it up.
  Step(true);
  RecordingWave *engine = Only("engine");
  RecordingWave *idle = Only("idle");
  ASSERT_TRUE(engine && idle);
  engine->loudness = 2;
  idle->loudness = 4;
  Step(true);
  RecordingSubmixVoice *voice = Voice(*vehicle->GetSoundsHolders()[0]);
  EXPECT_EQ(voice->Count("Reset"), 2);
  EXPECT_EQ(voice->Count("UpdateCone"), 0);
  // Inside: not positional, loudness (2 + 4) / 2, volume (0.5 + 0.3) x 0.25 / 2.
  const std::vector<float> set = voice->Last("Set");
  ASSERT_EQ(set.size(), 9u);
  EXPECT_EQ(set[0], 0.0f);
  EXPECT_EQ(set[7], 3.0f);
  // This comes to 0.1. The 0.25 is the type's insideSoundCoef, and the 2 is the number of waves
  // playing in this group; "far" belongs to the other group and is not counted.
  EXPECT_FLOAT_EQ(set[8], (0.5f + 0.3f) * 0.25f / 2.0f);
  // The quiet band's cone turns only outside.
  sound.system.estimate = 1;
  Step(false);
  RecordingSubmixVoice *coned = Voice(*vehicle->GetSoundsHolders()[1]);
  // The configuration lists the cone as {1, 2, 0.5, 0.25}, and the voice receives the second pair
  // before the first.
  EXPECT_EQ(coned->Last("UpdateCone"), (std::vector<float>{0.5f, 0.25f, 1, 2}));
  EXPECT_EQ(coned->Last("Set")[0], 1.0f);
}

TEST_F(TransportSoundsTest, AHolderOfAnotherSizeIsWalkedBelowBothCounts) {
  Step();
  ASSERT_EQ(vehicle->GetSoundsHolders()[0]->SlotCount(), 2);
  // The type reads a group of three entries in the loud band.
  type->ReloadSounds(*(*(Pars() >> "CfgVehicles") >> "Reloaded"));
  ASSERT_EQ(type->GetSoundGroups().Size(), 1);
  ASSERT_EQ(type->GetSoundGroups()[0].sounds.Size(), 3);
  // The vehicle keeps its two holders while the type now has one group, and the first holder has
  // two slots for three entries. Walking by either count alone would read past the end of the
  // other, so both loops need the smaller one.
  Step();
  EXPECT_EQ(vehicle->GetSoundsHolders()[0]->SlotCount(), 2);
  // The first slot keeps its wave, the second opens the new entry's, and
  // the third entry has no slot.
  EXPECT_EQ(vehicle->GetSoundsHolders()[0]->GetWave(0), Only("engine"));
  EXPECT_EQ(vehicle->GetSoundsHolders()[0]->GetWave(1), Only("spare"));
  EXPECT_TRUE(Waves("more").empty());
}

// ---- the sound events ----

TEST_F(TransportSoundsTest, AnEventPlaysOncePerRisingEdgeOfItsTrigger) {
  Step();
  EXPECT_TRUE(Waves("bump").empty());
  // The event's expression is "randomizer" and its limit is 1, so 2 raises the trigger.
  vehicle->SetLightRandom(2);
  Step();
  RecordingWave *first = Only("bump");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Last("Repeat"), (std::vector<float>{1})) << "one shot";
  EXPECT_EQ(Voice(*vehicle->GetSoundEventsHolders()[0])->waves.count(first), 1u);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(Waves("bump").size(), 1u);
  // The finished wave goes.
  first->finished = true;
  Step();
  EXPECT_EQ(vehicle->GetSoundEventsHolders()[0]->GetWave(0), nullptr);
  EXPECT_EQ(first->RefCounter(), 1);
  EXPECT_EQ(Waves("bump").size(), 1u) << "still above the limit";
  // Down to the limit and up again.
  vehicle->SetLightRandom(1);
  Step();
  vehicle->SetLightRandom(2);
  Step();
  EXPECT_EQ(Waves("bump").size(), 2u);
  // A listener beyond the sound's distance hears no new one.
  Waves("bump")[1]->finished = true;
  Step();
  vehicle->SetLightRandom(0);
  Step();
  sound.system.listener = Vector3P(5000, 0, 0);
  vehicle->SetLightRandom(2);
  Step();
  EXPECT_EQ(Waves("bump").size(), 2u);
}

TEST_F(TransportSoundsTest, VehiclesOfOneTypeKeepTheirOwnEventEdges) {
  other = new SoundVehicle(type, nullptr, true);
  vehicle->SetLightRandom(2);
  Step();
  other->Sound(false, 0.1f);
  ASSERT_EQ(Waves("bump").size(), 1u);
  // The started flag lives in each vehicle's holder. If it were kept in the shared type, the other
  // vehicle's step below the limit would clear it, and this vehicle would play "bump" again.
  EXPECT_TRUE(vehicle->GetSoundEventsHolders()[0]->IsStarted(0));
  EXPECT_FALSE(other->GetSoundEventsHolders()[0]->IsStarted(0));
  // The first vehicle's wave ends while its trigger stays up; the other
  // vehicle, below the limit, does not make it play again.
  Waves("bump")[0]->finished = true;
  Step();
  other->Sound(false, 0.1f);
  Step();
  EXPECT_EQ(Waves("bump").size(), 1u);
  other->StopSounds();
}

// ---- the engine start and stop ----

TEST_F(TransportSoundsTest, EngineSwitchesPlayTheirSoundsFromTheMirroredPosition) {
  // A switch is found by comparing the engine state with that of the previous step, so one step
  // must pass before any change can be heard.
  Step();
  EXPECT_TRUE(vehicle->GetStartStopHolder()->IsInitialised());
  EXPECT_TRUE(Waves("onext").empty()) << "the first step only remembers";
  vehicle->SetEngineOff(false);
  Step();
  RecordingWave *on = Only("onext");
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->Last("SetPlayPosition"), (std::vector<float>{0}));
  EXPECT_EQ(on->Last("SetVolume"), (std::vector<float>{1, 1, 0}));
  // The stop sound starts at the mirrored point: with 0.3 of the start sound played, it begins at
  // 1 - 0.3 = 0.7, as if the engine had only partly run up.
  on->playPosition = 0.3f;
  vehicle->SetEngineOff(true);
  Step();
  RecordingWave *off = Only("offext");
  ASSERT_NE(off, nullptr);
  EXPECT_FLOAT_EQ(off->Last("SetPlayPosition")[0], 0.7f);
  EXPECT_TRUE(on->Has("Stop"));
  EXPECT_EQ(on->RefCounter(), 1);
  EXPECT_FALSE(on->HasOnTerminate());
  EXPECT_EQ(vehicle->GetStartStopHolder()->GetWave(), off);
  // Its end releases it.
  off->Finish();
  EXPECT_TRUE(vehicle->GetStartStopHolder()->IsFinished());
  Step();
  EXPECT_EQ(vehicle->GetStartStopHolder()->GetWave(), nullptr);
  EXPECT_EQ(off->RefCounter(), 1);
}

TEST_F(TransportSoundsTest, MovingInsideReplacesThePlayingSoundAtTheSamePosition) {
  Driver();
  Step();
  vehicle->SetEngineOff(false);
  Step();
  RecordingWave *on = Only("onext");
  ASSERT_NE(on, nullptr);
  on->playPosition = 0.4f;
  // Step() still passes inside as false, so the change to the interior sound is driven by the
  // camera position being below 0.5 and not by that argument.
  Camera(0, 0);
  ASSERT_LT(vehicle->GetCamPos(), 0.5f);
  Step();
  RecordingWave *inside = Only("onint");
  ASSERT_NE(inside, nullptr);
  // The engine has not switched, so the position carries over unmirrored, and the volume becomes
  // 0.8 x 0.25 = 0.2.
  EXPECT_FLOAT_EQ(inside->Last("SetPlayPosition")[0], 0.4f);
  EXPECT_FLOAT_EQ(inside->Last("SetVolume")[0], 0.8f * 0.25f);
  EXPECT_EQ(on->RefCounter(), 1);
  // Without a playing sound a move changes nothing.
  inside->Finish();
  Step();
  world.SwitchCameraTo(nullptr, 0, false);
  Step();
  EXPECT_TRUE(Waves("onext").size() == 1u);
}

TEST_F(TransportSoundsTest, ADestroyedEngineIsSilentExceptOnAnAirplane) {
  type->AddHitPoint("HitEngine", 1.0f);
  // A second vehicle is made after the hit point is added, because the fixture's own was built
  // from the type without it.
  other = new SoundVehicle(type, nullptr, true);
  const int hit = type->FindHitPoint("HitEngine");
  ASSERT_GE(hit, 0);
  other->SetHitPartDamage(nullptr, hit, 0.95f, false);
  other->Sound(false, 0.1f);
  other->SetEngineOff(false);
  other->Sound(false, 0.1f);
  EXPECT_TRUE(Waves("onext").empty());

  other->StopSounds();
  {
    // A world that knows its base types, gone before the types are.
    SoundWorld planes;
    // The airplane exception depends on the world's base types, so this world is made current
    // before the jet type is loaded.
    GWorld = &planes;
    planes.InitTypes();
    EXPECT_NE(planes.GetTypeRef(World::TypePlane), nullptr);
    Ref<crewtest::OpenTransportType> jet = Make("Jet");
    jet->AddHitPoint("HitEngine", 1.0f);
    Ref<SoundVehicle> plane = new SoundVehicle(jet, nullptr, true);
    plane->SetHitPartDamage(nullptr, jet->FindHitPoint("HitEngine"), 0.95f, false);
    plane->Sound(false, 0.1f);
    plane->SetEngineOff(false);
    plane->Sound(false, 0.1f);
    EXPECT_EQ(Waves("jeton").size(), 1u);
    plane->StopSounds();
    // The plane and its type are dropped by hand while their world is still the current one. Left
    // to the end of the block, they would go after the global had been switched back.
    plane = nullptr;
    jet = nullptr;
    GWorld = &world;
  }
}

TEST_F(TransportSoundsTest, AnEndAfterTheStopReachesNoReleasedHolder) {
  Step();
  vehicle->SetEngineOff(false);
  Step();
  // The test keeps the wave and its holder beyond the stop.
  Ref<RecordingWave> on = Only("onext");
  ASSERT_NE(on, nullptr);
  Ref<StartStopHolder> holder = vehicle->GetStartStopHolder();
  vehicle->StopSounds();
  EXPECT_EQ(vehicle->GetStartStopHolder(), nullptr);
  EXPECT_FALSE(on->HasOnTerminate());
  on->Finish();
  // The wave did finish, so a flag that is still clear shows that StopSounds cut the callback and
  // did not merely drop its references.
  EXPECT_FALSE(holder->IsFinished()) << "the callback was detached";
  holder = nullptr;

  // A holder dropped while its wave lives leaves a link that reads null.
  vehicle->SetEngineOff(true);
  // StopSounds removed the holder, so the first step makes a new one that only remembers the
  // engine as off. The switch after that can then be noticed.
  Step();
  Step();
  vehicle->SetEngineOff(false);
  Step();
  Ref<RecordingWave> again = Waves("onext").back();
  ASSERT_NE(again.GetRef(), on.GetRef());
  ASSERT_TRUE(again->HasOnTerminate());
  // Takes the vehicle's own callback off, so that the checks below see nothing but the link to the
  // dropped holder.
  again->SetOnTerminate(nullptr, nullptr);
  {
    Ref<StartStopHolder> dropped = new StartStopHolder();
    again->SetOnTerminate([](AbstractWave *, RemoveLinks *) { FAIL() << "called into a released holder"; },
                          dropped);
  }
  // The wave still has the function, but its link turned null when the block released the holder,
  // and a callback with a dead link counts as none. Finish() then must not reach the lambda.
  EXPECT_FALSE(again->HasOnTerminate());
  again->Finish();
}

// ---- the alarm, the crew and the crashes ----

TEST_F(TransportSoundsTest, TheDamageAlarmLoopsAtTheDamagePointWhileSet) {
  vehicle->SetPosition(Vector3P(0, 0, 20));
  vehicle->SetDamageAlarm(true);
  sound.system.estimate = 0;
  Step(false);
  EXPECT_TRUE(Waves("alarm").empty()) << "outside only when audible";
  sound.system.estimate = 1;
  Step(false);
  RecordingWave *alarm = Only("alarm");
  ASSERT_NE(alarm, nullptr);
  // No Repeat call means the wave loops; a one-shot sound gets Repeat with 1.
  EXPECT_FALSE(alarm->Has("Repeat"));
  EXPECT_EQ(vehicle->GetDamageSound(), alarm);
  EXPECT_EQ(alarm->Last("SetVolume"), (std::vector<float>{0.6f, 1.2f, 0}));
  EXPECT_EQ(alarm->Last("SetPositional"), (std::vector<float>{1}));
  EXPECT_EQ(alarm->position, vehicle->GetTransform().FastTransform(type->GetDamagePoint()));
  // The same wave is switched to non-positional inside, so no second alarm is opened.
  Step(true);
  EXPECT_EQ(alarm->Last("SetPositional"), (std::vector<float>{0}));
  EXPECT_EQ(Waves("alarm").size(), 1u);
  vehicle->SetDamageAlarm(false);
  Step();
  EXPECT_EQ(vehicle->GetDamageSound(), nullptr);
  EXPECT_TRUE(alarm->Has("Stop"));
  EXPECT_EQ(alarm->RefCounter(), 1);
}

TEST_F(TransportSoundsTest, TheCrewSoundFollowsTheVehicleWhilePlaying) {
  Ref<RecordingWave> wave = new RecordingWave("getin", true);
  vehicle->SetCrewSound(wave);
  vehicle->SetPosition(Vector3P(3, 0, 4));
  vehicle->SetSpeed(Vector3P(1, 0, 0));
  Step(false, 0.2f);
  EXPECT_EQ(wave->Last("SetVolume"), (std::vector<float>{0.7f, -1, 0}));
  // Position, then velocity, then a last 0: the sound is moved to where the vehicle is and given
  // its speed.
  EXPECT_EQ(wave->Last("SetPosition"), (std::vector<float>{3, 0, 4, 1, 0, 0, 0}));
  EXPECT_EQ(wave->Last("SetPositional"), (std::vector<float>{1}));
  EXPECT_EQ(wave->Last("SetObstruction"), (std::vector<float>{0.6f, 0.7f, 0.2f}));
  wave->terminated = true;
  // The earlier calls are wiped, so the check below sees only what the step after the end did.
  wave->ClearCalls();
  Step();
  EXPECT_FALSE(wave->Has("SetPosition")) << "no longer playing";
  vehicle->SetCrewSound(nullptr);
}

TEST_F(TransportSoundsTest, ACrashPlaysAtMostOnceASecondAndIsClearedEveryStep) {
  Glob().time = 10000;
  vehicle->SetCrash(Transport::CrashLand, 0.5f);
  Step();
  ASSERT_EQ(scene->played.size(), 1u);
  EXPECT_EQ(scene->played[0].name, "land.wss");
  EXPECT_FLOAT_EQ(scene->played[0].volume, 0.8f * 0.5f);
  // The delay must be set before the scene takes the sound over, hence the check on the order.
  EXPECT_EQ(scene->log, (std::vector<std::string>{"delay", "add"}));
  EXPECT_EQ(vehicle->GetCrashKind(), Transport::CrashNone);
  // Times are in milliseconds: 500 after the last crash is too soon. The crash is still cleared,
  // so it is dropped and not saved up for later.
  Glob().time = 10500;
  vehicle->SetCrash(Transport::CrashLand, 0.5f);
  Step();
  EXPECT_EQ(scene->played.size(), 1u);
  EXPECT_EQ(vehicle->GetCrashKind(), Transport::CrashNone);

  // A wood crash picks from its list with the global generator; inside the
  // volume is scaled too.
  for (int32_t seed = 1;; ++seed) {
    RandomGenerator probe(0, seed);
    if (probe.NextFloat() > 0.6f) {
      GRandGen = RandomGenerator(0, seed);
      break;
    }
  }
  Glob().time = 12000;
  vehicle->SetCrash(Transport::CrashWood, 0.5f);
  Step(true);
  ASSERT_EQ(scene->played.size(), 2u);
  EXPECT_EQ(scene->played[1].name, "wood2.wss");
  EXPECT_FLOAT_EQ(scene->played[1].volume, 1.0f * 0.5f * 0.25f);
  // Beyond the sound's distance nothing plays.
  sound.system.listener = Vector3P(5000, 0, 0);
  Glob().time = 14000;
  vehicle->SetCrash(Transport::CrashLand, 1.0f);
  Step();
  EXPECT_EQ(scene->played.size(), 2u);
  EXPECT_EQ(vehicle->GetCrashKind(), Transport::CrashNone);
}

TEST_F(TransportSoundsTest, TurretsCrewAndWeaponsSoundOncePerStep) {
  CountingPerson *driver = Driver();
  CountingPerson *gunner = Crew(vehicle);
  vehicle->GetTurrets()[0]->SetGunner(gunner);
  CountingPerson *cargo = Crew(vehicle);
  vehicle->SetCargoMan(1, cargo);
  Step();
  Step();
  for (CountingPerson *person : {driver, gunner, cargo}) {
    EXPECT_EQ(person->crewSounds, 2);
    EXPECT_EQ(person->lastVehicle, vehicle.GetRef());
  }
  // The weapons of the vehicle itself and of its one turret.
  EXPECT_EQ(vehicle->weaponSounds, 4);
}

// ---- the stop ----

TEST_F(TransportSoundsTest, StopSoundsReleasesEveryWaveAndHolder) {
  Driver();
  vehicle->thrust = 0.5f;
  vehicle->SetDamageAlarm(true);
  // Needed before the engine is switched on, since the first step only records the engine state
  // and would give no start sound.
  Step();
  vehicle->SetEngineOff(false);
  vehicle->SetLightRandom(2);
  Step();
  // The six are "engine", "idle", "far", the alarm, the engine start sound and "bump", so every
  // kind of holder has something to release.
  ASSERT_GE(sound.system.OpenWaves(), 6);
  vehicle->StopSounds();
  EXPECT_EQ(sound.system.OpenWaves(), 0);
  EXPECT_EQ(sound.system.OpenVoices(), 0);
  EXPECT_EQ(vehicle->GetSoundsHolders().Size(), 0);
  EXPECT_EQ(vehicle->GetSoundEventsHolders().Size(), 0);
  EXPECT_EQ(vehicle->GetStartStopHolder(), nullptr);
  EXPECT_EQ(vehicle->GetDamageSound(), nullptr);
  // The next step starts over.
  Step();
  EXPECT_EQ(vehicle->GetSoundsHolders().Size(), 2);
}

} // namespace transportsoundtest
