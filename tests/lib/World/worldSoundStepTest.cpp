// The world's sound step: the order of its stages, the listener at the
// scene camera, the entities' sounds, the environment slots at the camera,
// the supersonic cracks of fast shots passing it, and the camera cut.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace worldsoundsteptest {

// The order of what the step reaches, shared by the doubles.
std::vector<std::string> GTrace;

// The world with the obstruction factors the test sets.
class StepWorld : public World {
public:
  // Ignores the object and the flag and gives back the two fields, so a test can look for the same
  // pair in the SetObstruction record of a wave.
  void GetSoundObstruction(Object *, bool, float &obstruction, float &occlusion) const override {
    obstruction = first;
    occlusion = second;
  }
  float first = 1, second = 1;
};

// A back end that also traces its listener and its commit.
class TracingSystem : public RecordingSoundSystem {
public:
  void SetListener(const Vector3P &position, const Vector3P &velocity, const Vector3P &direction,
                   const Vector3P &up) override {
    // Traced before the base class records the values, so GTrace holds the place in the step and
    // the inherited fields hold what was passed.
    GTrace.push_back("listener");
    RecordingSoundSystem::SetListener(position, velocity, direction, up);
  }
  void Commit() override {
    GTrace.push_back("commit");
    RecordingSoundSystem::Commit();
  }
};

// The network voice as the step advances it, with the scene time it saw.
class VoiceNetwork : public NetworkManager {
public:
  void SimulateVoice(float time, bool paused) override {
    GTrace.push_back("voice");
    // The scene clock is read inside the call, so the stored value shows whether the scene had
    // already advanced when the voice ran. Without a sound scene it is -1.
    voices.push_back({time, paused, GSoundScene ? GSoundScene->GetTime() : -1});
  }
  struct Voice {
    float time;
    bool paused;
    int32_t sceneTime;
  };
  std::vector<Voice> voices;
};

// Counts the cuts passed on to the engine, so a cut that is dropped or sent twice shows as a
// number other than 1.
class CutEngine : public EngineDummy {
public:
  void OnCameraCut() override { ++cuts; }
  int cuts = 0;
};

// An entity that records its sound calls.
class SoundingEntity : public entitytest::OpenEntity {
public:
  using OpenEntity::OpenEntity;
  // The trace entry carries no identity. With several entities, tell them apart by the calls list
  // each one keeps.
  void Sound(bool inside, float deltaT) override {
    GTrace.push_back("entity");
    calls.push_back({inside, deltaT});
  }
  struct Call {
    bool inside;
    float deltaT;
  };
  std::vector<Call> calls;
};

// Environment sounds with the volumes and offers the test sets.
class EnvDouble : public IEnvSoundManager {
public:
  // The parameter hides the member and is moved from first, so the entry count has to come from
  // this->volumes. That works because volumes is declared before entries and is therefore
  // initialised first. The beds are named bed0.wss, bed1.wss and so on, with volume and frequency
  // 1, so the volume from EvaluateVolume is the factor that differs between them.
  explicit EnvDouble(std::vector<float> volumes) : volumes(std::move(volumes)), entries(this->volumes.size()) {
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i]._sound.name = RString(("bed" + std::to_string(i) + ".wss").c_str());
      entries[i]._sound.vol = 1;
      entries[i]._sound.freq = 1;
    }
    offer.name = "drop.wss";
    offer.vol = 1;
    offer.freq = 1;
  }
  // The returned count is the number of volumes passed in. EvaluateVolume does not check its
  // index, so callers must stay below this count.
  int UpdateVariables(const Vector3P &centre) override {
    centres.push_back(centre);
    return int(entries.size());
  }
  // The entry is returned by reference into the vector, so entries must not be resized while a
  // caller still uses it.
  const EnvSoundEntry &EvaluateVolume(int index, float &volume) const override {
    volume = volumes[index];
    return entries[index];
  }
  // Offers the same sound for any index and never declines, so the indexes in asked show which
  // slots the step itself chose.
  bool GetRandomSound(int index, SoundPars &pars) override {
    asked.push_back(index);
    pars = offer;
    return true;
  }
  std::vector<float> volumes;
  std::vector<EnvSoundEntry> entries;
  SoundPars offer;
  std::vector<Vector3P> centres;
  std::vector<int> asked;
};

// Answers listed draws in turn (0 once they run out).
class ListedRandom : public AmbientRandom {
public:
  // Installs itself as the global source for as long as it lives. The destructor puts back nullptr
  // and not an earlier source, so two of these must not overlap, and the object has to outlive the
  // steps that draw from it.
  ListedRandom() { SetAmbientRandom(this); }
  ~ListedRandom() override { SetAmbientRandom(nullptr); }
  float NextFloat() override {
    if (draws.empty()) return 0.0f;
    const float v = draws.front();
    draws.erase(draws.begin());
    return v;
  }
  std::vector<float> draws;
};

// An ammunition type with its two cracks.
class CrackType : public EntityType {
public:
  // The two volumes are separate so that the near and the far crack can be told apart by loudness
  // as well as by name.
  CrackType(const char *nearName, float nearVolume, const char *farName, float farVolume) {
    _supersonicCrackNear.name = nearName;
    _supersonicCrackNear.vol = nearVolume;
    _supersonicCrackNear.freq = 1;
    _supersonicCrackFar.name = farName;
    _supersonicCrackFar.vol = farVolume;
    _supersonicCrackFar.freq = 1;
  }
};

class WorldSoundStepTest : public ::testing::Test {
protected:
  // The globals are saved in the initialiser list, before the body points them at the doubles. The
  // private members are declared after the doubles, so they are filled once the doubles have been
  // constructed.
  WorldSoundStepTest()
      : _previousWorld(GWorld), _previousScene(GScene), _previousSystem(GSoundSystem),
        _previousSoundScene(GSoundScene), _previousLandscape(GLandscape), _previousEngine(GEngine),
        _previousTime(Glob().time) {
    // The trace lives at namespace scope and outlasts a fixture, so entries of an earlier test
    // would otherwise show up in this one.
    GTrace.clear();
    Pars().Clear();
    GWorld = &world;
    GScene = &scene;
    GSoundSystem = &system;
    // With no landscape the expected heights count from zero: a camera at Y 30 is 30 m up, and a
    // sound 5 m above the ground ends at Y 5.
    GLandscape = nullptr;
    GEngine = &engine;
    Glob().time = 10000;
    sounds = std::make_unique<SoundScene>();
    GSoundScene = sounds.get();
    // SetInstance hands back the instance it replaces, which is why this one is saved here and not
    // in the initialiser list.
    _previousNetwork = NetworkManager::SetInstance(&network);
    scene.camera = Vector3P(0, 0, 0);
    // The expected crack volumes further down depend on these two values, 1.0 for the near crack
    // and 0.5 for the far one.
    type = new CrackType("near.wss", 1.0f, "far.wss", 0.5f);
  }
  // The world lets go of its entities first, while the doubles are still installed. With the fast
  // list empty the rebuild leaves no supersonic records, and only then does held drop its
  // references.
  ~WorldSoundStepTest() override {
    world.ClearFlyBys();
    world.FastVehicles().Clear();
    world.RebuildSupersonicObjects();
    held.clear();
    NetworkManager::SetInstance(_previousNetwork);
    // The global moves off the scene before the scene is destroyed, so it never points at a dead
    // object. The recording sound system is still installed at that point and outlives the scene's
    // waves.
    GSoundScene = _previousSoundScene;
    sounds.reset();
    GWorld = _previousWorld;
    GScene = _previousScene;
    GSoundSystem = _previousSystem;
    GLandscape = _previousLandscape;
    GEngine = _previousEngine;
    Glob().time = _previousTime;
    // A failed ASSERT leaves a test body at once and skips any reset written there, so the flag is
    // put back here as well.
    GDisableEnvironment = false;
  }

  // An entity at the position moving at the velocity, its frame along it.
  SoundingEntity *Shot(const Vector3P &position, const Vector3P &velocity, EntityType *shotType = nullptr) {
    // The velocity must not be zero, because the frame's direction is its normalised value.
    Ref<SoundingEntity> entity = new SoundingEntity(nullptr, shotType ? shotType : type.GetRef());
    Matrix4P frame = MIdentity;
    // The up vector must not be parallel to the direction, or the frame has no sideways axis.
    // Level shots have Y 0 and use VUp. A climb with Y 0.8 or a shot straight up with Y 1 is over
    // 0.7 and uses VForward.
    frame.SetDirectionAndUp(velocity.Normalized(), std::fabs(velocity.Normalized().Y()) > 0.7f ? VForward : VUp);
    frame.SetPosition(position);
    entity->SetTransform(frame);
    entity->SetOwnSpeed(velocity);
    // This reference keeps the entity alive until the fixture ends, which is what makes the
    // returned raw pointer usable for a whole test.
    held.push_back(entity);
    return entity;
  }
  // Installs an environment double; the world owns it.
  EnvDouble *Env(std::vector<float> volumes) {
    auto manager = std::make_unique<EnvDouble>(std::move(volumes));
    // Taken before the move empties the unique_ptr. The pointer is good only until another manager
    // is installed, so a loop has to call Env again and use the new result.
    EnvDouble *raw = manager.get();
    world.SetEnvSoundManager(std::move(manager));
    return raw;
  }
  // The cast relies on the scene's waves coming from the recording system. A null slot stays null
  // through it, so tests can compare the result with nullptr.
  RecordingWave *Slot(int slot) { return static_cast<RecordingWave *>(sounds->GetAmbientSound(slot)); }
  RecordingWave *RandomSlot(int slot) {
    return static_cast<RecordingWave *>(sounds->GetAmbientSoundPositional(slot));
  }
  // The wave must not be null, so check the slot first.
  float Volume(RecordingWave *wave) { return wave->Last("SetVolume").at(0); }

  StepWorld world;
  SceneDouble scene;
  TracingSystem system;
  VoiceNetwork network;
  CutEngine engine;
  std::unique_ptr<SoundScene> sounds;
  Ref<CrackType> type;
  std::vector<Ref<SoundingEntity>> held;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  SoundSystem *_previousSystem;
  SoundScene *_previousSoundScene;
  Landscape *_previousLandscape;
  Engine *_previousEngine;
  NetworkManager *_previousNetwork = nullptr;
  int32_t _previousTime;
};

// ---- the step ----

TEST_F(WorldSoundStepTest, EnabledTheWorldSoundsComeFirstThenTheSceneTheVoiceAndTheCommit) {
  SoundingEntity *entity = Shot(Vector3P(0, 0, 50), Vector3P(0, 0, 1));
  world.Animals().Add(entity);
  // The two times differ on purpose: the voice gets the step time 0.04, while the scene clock
  // advances by the real 0.25 s, which reads as 250.
  world.SimulateSound(0.04f, 0.25f, nullptr, true);
  EXPECT_EQ(GTrace, (std::vector<std::string>{"listener", "entity", "voice", "commit"}));
  ASSERT_EQ(network.voices.size(), 1u);
  EXPECT_FLOAT_EQ(network.voices[0].time, 0.04f);
  EXPECT_FALSE(network.voices[0].paused);
  // The scene advanced with the real time before the voice.
  EXPECT_EQ(network.voices[0].sceneTime, 250);

  GTrace.clear();
  // Two things change at once here: the step time is 0, which the voice sees as paused, and the
  // last argument is false, which leaves out the listener and the entities. The voice and the
  // commit still run.
  world.SimulateSound(0.0f, 0.25f, nullptr, false);
  EXPECT_EQ(GTrace, (std::vector<std::string>{"voice", "commit"}));
  EXPECT_EQ(system.listenerSets, 1);
  EXPECT_EQ(entity->calls.size(), 1u);
  // Paused: the scene's time stands, and the voice hears it.
  EXPECT_TRUE(network.voices[1].paused);
  EXPECT_EQ(sounds->GetTime(), 250);
  // The fixture's destructor empties only the fly-bys and the fast list, so entities put in other
  // lists are taken out by the test.
  world.Animals().Clear();
}

TEST_F(WorldSoundStepTest, TheListenerFollowsTheCameraAndEveryListedEntitySoundsOnce) {
  Camera camera;
  Matrix4P frame = MIdentity;
  frame.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  frame.SetPosition(Vector3P(5, 6, 7));
  camera.SetTransform(frame);
  // Three different components, so a swapped axis would show in the listener's velocity.
  camera.SetSpeed(Vector3P(1, 2, 3));
  scene.cameraObject = &camera;
  scene.camera = Vector3P(5, 6, 7);

  SoundingEntity *inVehicles = Shot(Vector3P(0, 0, 50), Vector3P(0, 0, 1));
  SoundingEntity *inAnimals = Shot(Vector3P(0, 0, 50), Vector3P(0, 0, 1));
  SoundingEntity *inSlow = Shot(Vector3P(0, 0, 50), Vector3P(0, 0, 1));
  SoundingEntity *inVerySlow = Shot(Vector3P(0, 0, 50), Vector3P(0, 0, 1));
  SoundingEntity *inFast = Shot(Vector3P(0, 0, 50), Vector3P(0, 0, 1));
  world.Vehicles().Add(inVehicles);
  world.Animals().Add(inAnimals);
  world.SlowVehicles().Add(inSlow);
  world.VerySlowVehicles().Add(inVerySlow);
  world.FastVehicles().Add(inFast);
  // The first argument is the entity the listener is inside. Only inSlow should hear true, and the
  // other four false.
  world.SimulateWorldSounds(inSlow, 0.04f);

  EXPECT_NEAR(system.listener.X(), 5, 1e-6);
  EXPECT_NEAR(system.listener.Z(), 7, 1e-6);
  EXPECT_NEAR(system.listenerVelocity.Y(), 2, 1e-6);
  EXPECT_NEAR(system.listenerDirection.X(), 1, 1e-6);
  EXPECT_NEAR(system.listenerUp.Y(), 1, 1e-6);
  for (SoundingEntity *e : {inVehicles, inAnimals, inSlow, inVerySlow, inFast}) {
    ASSERT_EQ(e->calls.size(), 1u);
    EXPECT_EQ(e->calls[0].inside, e == inSlow);
    EXPECT_FLOAT_EQ(e->calls[0].deltaT, 0.04f);
  }

  // Without a sound system nothing happens.
  GSoundSystem = nullptr;
  // The count stays at 1 from the call before, so the step returned before it reached the fast
  // list.
  world.SimulateWorldSounds(inSlow, 0.04f);
  EXPECT_EQ(inFast->calls.size(), 1u);
  GSoundSystem = &system;
  // The camera is a local and is destroyed before the fixture's destructor runs, so the scene must
  // not keep its address past this body.
  scene.cameraObject = nullptr;
  world.Vehicles().Clear();
  world.Animals().Clear();
  world.SlowVehicles().Clear();
  world.VerySlowVehicles().Clear();
}

// ---- environment slots ----

TEST_F(WorldSoundStepTest, EnvironmentSlotsFollowTheVolumesTheHeightAndTheObstruction) {
  // Two different factors, so an exchange of obstruction and occlusion would be seen.
  world.first = 0.8f;
  world.second = 0.9f;
  scene.camera = Vector3P(100, 30, 200);
  EnvDouble *env = Env({0.5f, 0.04f});
  ListedRandom random;
  // The one listed draw gives the bearing: 0.25 of a turn points along +X. Later draws return 0.
  random.draws = {0.25f};
  world.SimulateWorldSounds(nullptr, 0.04f);

  ASSERT_EQ(env->centres.size(), 1u);
  EXPECT_NEAR(env->centres[0].Y(), 30, 1e-6);
  ASSERT_NE(Slot(0), nullptr);
  ASSERT_NE(Slot(1), nullptr);
  // At 30 m the height leaves a factor of 0.7: 0.5 * 0.7 = 0.35 for the first bed and 0.04 * 0.7 =
  // 0.028 for the second.
  EXPECT_NEAR(Volume(Slot(0)), 0.35f, 1e-6);
  EXPECT_NEAR(Volume(Slot(1)), 0.028f, 1e-6);
  EXPECT_EQ(Slot(0)->Last("SetObstruction"), (std::vector<float>{0.8f, 0.9f, 0}));
  EXPECT_EQ(Slot(1)->Last("SetObstruction"), (std::vector<float>{0.8f, 0.9f, 0}));

  // Only slot 0 is loud enough for its random sound, 20 m east of the
  // listener (a quarter turn) and 5 m above the ground.
  EXPECT_EQ(env->asked, (std::vector<int>{0}));
  RecordingWave *drop = RandomSlot(0);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(std::string(drop->Name().Data()), "drop.wss");
  EXPECT_EQ(RandomSlot(1), nullptr);
  // Camera X 100 plus 20 m gives 120 and Z stays 200. The height is taken from the ground, so Y is
  // 5 and not 35.
  EXPECT_NEAR(drop->position.X(), 120, 1e-4);
  EXPECT_NEAR(drop->position.Y(), 5, 1e-4);
  EXPECT_NEAR(drop->position.Z(), 200, 1e-4);
  // The offered volume 1 times the height factor 0.7. The bed's own 0.5 plays no part in it.
  EXPECT_NEAR(Volume(drop), 0.7f, 1e-6);
  EXPECT_EQ(drop->Last("SetObstruction"), (std::vector<float>{0.8f, 0.9f, 0}));
}

TEST_F(WorldSoundStepTest, TheMissionAmbienceTakesTheSlotAfterThePlacesOwn) {
  Env({0.5f, 0.5f});
  scene.camera = Vector3P(0, 30, 0);
  SoundPars ambience;
  ambience.name = "amb";
  ambience.vol = 1;
  ambience.freq = 1;
  // The manager reports two beds, in slots 0 and 1, so the ambience lands in slot 2.
  world.SetEnvSound(ambience);
  world.SimulateWorldSounds(nullptr, 0.04f);
  ASSERT_NE(Slot(2), nullptr);
  EXPECT_EQ(std::string(Slot(2)->Name().Data()), "amb");

  // Without it the count is 2 and the third slot is let go.
  world.SetEnvSound(SoundPars());
  world.SimulateWorldSounds(nullptr, 0.04f);
  EXPECT_NE(Slot(1), nullptr);
  EXPECT_EQ(Slot(2), nullptr);
}

// A straight fade that leaves 0.7 at 30 m would give -0.5 at 150 m, so it has to stop at 0. The
// disabled case stays at 30 m, where the beds would otherwise be heard, so its silence comes from
// the flag alone.
TEST_F(WorldSoundStepTest, HighAboveTheGroundOrDisabledEverythingIsSilentNeverNegative) {
  struct Case {
    const char *name;
    float height;
    bool disabled;
  } cases[] = {{"150 m up", 150, false}, {"disabled", 30, true}};
  for (const Case &c : cases) {
    EnvDouble *env = Env({0.5f, 0.5f});
    SoundPars ambience;
    ambience.name = "amb";
    ambience.vol = 1;
    ambience.freq = 1;
    world.SetEnvSound(ambience);
    GDisableEnvironment = c.disabled;
    scene.camera = Vector3P(0, c.height, 0);
    world.SimulateWorldSounds(nullptr, 0.04f);
    // Silent beds are let go (no wave plays); a random sound plays at 0.
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(Slot(slot), nullptr) << c.name << slot;
    // Both beds are asked for a random sound although nothing is heard, so the choice rests on the
    // volume from EvaluateVolume, 0.5 here, before the height or the flag reduces it. The ambience
    // in slot 2 is not asked.
    EXPECT_EQ(env->asked.size(), 2u) << c.name;
    for (int slot = 0; slot < 2; ++slot) {
      ASSERT_NE(RandomSlot(slot), nullptr) << c.name;
      EXPECT_EQ(Volume(RandomSlot(slot)), 0.0f) << c.name;
    }
    GDisableEnvironment = false;
  }
  world.SetEnvSound(SoundPars());
}

// ---- supersonic objects ----

TEST_F(WorldSoundStepTest, RegistrationNeedsTheSpeedAndTheCameraAhead) {
  struct Case {
    const char *name;
    float speed, z;
    bool registered;
  } cases[] = {
      {"329 m/s", 329, -100, false},
      {"330 m/s, camera ahead", 330, -100, true},
      {"330 m/s, camera behind", 330, 100, false},
  };
  for (const Case &c : cases) {
    // The fast list is empty here, so a rebuild clears the records and each case starts from none.
    world.RebuildSupersonicObjects();
    SoundingEntity *shot = Shot(Vector3P(3, 0, c.z), Vector3P(0, 0, c.speed));
    world.AddSupersonicObject(shot);
    EXPECT_EQ(world.IsSupersonicObject(shot), c.registered) << c.name;
  }
  // Offered again as it moves, a shot keeps one record.
  world.RebuildSupersonicObjects();
  SoundingEntity *moving = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800));
  world.AddSupersonicObject(moving);
  moving->Move(Vector3P(3, 0, -50));
  world.AddSupersonicObject(moving);
  EXPECT_EQ(world.SupersonicObjects().Size(), 1);

  // The rebuild keeps only the qualifying entities of the fast list.
  SoundingEntity *ahead = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800));
  SoundingEntity *behind = Shot(Vector3P(3, 0, 100), Vector3P(0, 0, 800));
  SoundingEntity *slow = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 100));
  SoundingEntity *unlisted = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800));
  // This shot qualifies by speed and position but is not in the fast list, so the rebuild drops
  // it, as it does the earlier moving one. Of the three listed, behind and slow fail the
  // conditions and one record remains.
  world.AddSupersonicObject(unlisted);
  for (SoundingEntity *e : {ahead, behind, slow}) world.FastVehicles().Add(e);
  world.RebuildSupersonicObjects();
  ASSERT_EQ(world.SupersonicObjects().Size(), 1);
  EXPECT_TRUE(world.IsSupersonicObject(ahead));
  EXPECT_FALSE(world.IsSupersonicObject(unlisted));
}

// The distance is the X offset, the closest the straight path comes to the camera, not the gap to
// the shot, which in the 20 m case is about 22.4 m at z 10. At 3 m only the near crack plays, at
// 20 m both, at 100 m only the far one.
TEST_F(WorldSoundStepTest, CracksFollowTheDistanceOfThePath) {
  struct Case {
    float distance;
    float nearVolume, farVolume; // 0: not played
  } cases[] = {{3, 8.0f, 0}, {20, 1.3333333f, 0.3333333f}, {100, 0, 0.2f}};
  for (const Case &c : cases) {
    world.RebuildSupersonicObjects();
    // Named searches the waves created so far, so those of the case before must go or the counts
    // would add up.
    system.created.clear();
    SoundingEntity *shot = Shot(Vector3P(c.distance, 0, -100), Vector3P(0, 0, 800));
    world.AddSupersonicObject(shot);
    ASSERT_TRUE(world.IsSupersonicObject(shot)) << c.distance;
    // Not yet past: nothing plays.
    world.SimulateSupersonicCracks();
    EXPECT_TRUE(system.created.empty()) << c.distance;
    shot->Move(Vector3P(c.distance, 0, 10));
    world.SimulateSupersonicCracks();
    const auto nearWaves = system.Named("near.wss"), farWaves = system.Named("far.wss");
    ASSERT_EQ(nearWaves.size(), c.nearVolume > 0 ? 1u : 0u) << c.distance;
    ASSERT_EQ(farWaves.size(), c.farVolume > 0 ? 1u : 0u) << c.distance;
    for (auto [waves, volume] : {std::pair{nearWaves, c.nearVolume}, std::pair{farWaves, c.farVolume}}) {
      // A crack expected at volume 0 has no wave at all, so there is no first element to look at.
      if (waves.empty()) continue;
      EXPECT_FALSE(waves[0]->positional) << c.distance;
      EXPECT_EQ(waves[0]->Last("Repeat"), (std::vector<float>{1})) << c.distance;
      const std::vector<float> set = waves[0]->Last("SetVolume");
      EXPECT_NEAR(set.at(0), volume, 1e-6) << c.distance;
      EXPECT_EQ(set.at(1), 1.0f) << c.distance;
    }
    // Played once, however long the record lives.
    world.SimulateSupersonicCracks();
    EXPECT_EQ(system.Named("near.wss").size() + system.Named("far.wss").size(), nearWaves.size() + farWaves.size());
  }
}

TEST_F(WorldSoundStepTest, RecordsLiveWhileTheirCracksPlayOrTheirEntityMayStillPass) {
  // Played: kept until both cracks have finished.
  SoundingEntity *passing = Shot(Vector3P(20, 0, -100), Vector3P(0, 0, 800));
  world.AddSupersonicObject(passing);
  passing->Move(Vector3P(20, 0, 10));
  world.SimulateSupersonicCracks();
  ASSERT_EQ(world.SupersonicObjects().Size(), 1);
  world.SimulateSupersonicCracks();
  EXPECT_EQ(world.SupersonicObjects().Size(), 1);
  // At 20 m both cracks were started, so with the near one finished the far one alone still holds
  // the record.
  system.Named("near.wss").at(0)->Finish();
  world.SimulateSupersonicCracks();
  EXPECT_EQ(world.SupersonicObjects().Size(), 1);
  system.Named("far.wss").at(0)->Finish();
  world.SimulateSupersonicCracks();
  EXPECT_EQ(world.SupersonicObjects().Size(), 0);

  // Not played: dropped when the entity goes or slows; the others keep
  // their order.
  Ref<CrackType> silent = new CrackType("", 1.0f, "far.wss", 0.0f);
  SoundingEntity *first = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800));
  SoundingEntity *slowing = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800));
  SoundingEntity *second = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800));
  SoundingEntity *mute = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800), silent);
  // Made without Shot, because held would keep a second reference. This is the only one, so
  // setting it to null destroys the entity and the record's link has nothing left to return.
  Ref<SoundingEntity> going = new SoundingEntity(nullptr, type.GetRef());
  going->SetTransform(first->Transform());
  going->SetOwnSpeed(Vector3P(0, 0, 800));
  for (Entity *e : {static_cast<Entity *>(first), static_cast<Entity *>(going.GetRef()),
                    static_cast<Entity *>(slowing), static_cast<Entity *>(second), static_cast<Entity *>(mute)})
    world.AddSupersonicObject(e);
  ASSERT_EQ(world.SupersonicObjects().Size(), 5);
  going = nullptr;
  // Still at z -100 with the camera ahead, so the speed below 330 is the only reason for its
  // record to go.
  slowing->SetOwnSpeed(Vector3P(0, 0, 300));
  mute->Move(Vector3P(3, 0, 10));
  world.SimulateSupersonicCracks();
  // Records 0 to 4 are first, going, slowing, second and mute. Numbers 1, 2 and 4 are dropped, so
  // the survivors come from both sides of a gap, and the next two checks would catch a removal
  // that swaps in the last record.
  ASSERT_EQ(world.SupersonicObjects().Size(), 2);
  EXPECT_EQ(world.SupersonicObjects()[0]._entity.GetLink(), first);
  EXPECT_EQ(world.SupersonicObjects()[1]._entity.GetLink(), second);
  // This one wave belongs to the passing shot of the first half, so the pass of mute added none.
  EXPECT_TRUE(system.Named("far.wss").size() == 1u);
}

TEST_F(WorldSoundStepTest, ASteepShotIsTrackedAlongItsPath) {
  struct Case {
    const char *name;
    Vector3P direction;
  } cases[] = {{"climbing", Vector3P(0, 0.8f, 0.6f)}, {"straight up", Vector3P(0, 1, 0)}};
  for (const Case &c : cases) {
    world.RebuildSupersonicObjects();
    system.created.clear();
    // Both directions have length 1, so the shot starts 100 m before the point (3, 0, 0). The
    // climbing one starts at (3, -80, -60). Its path is at right angles to the X offset there, so
    // it passes the camera at 3 m.
    SoundingEntity *shot = Shot(Vector3P(3, 0, 0) - c.direction * 100, c.direction * 800);
    world.AddSupersonicObject(shot);
    ASSERT_TRUE(world.IsSupersonicObject(shot)) << c.name;
    world.SimulateSupersonicCracks();
    EXPECT_TRUE(system.created.empty()) << c.name;
    shot->Move(Vector3P(3, 0, 0) + c.direction * 10);
    world.SimulateSupersonicCracks();
    ASSERT_EQ(system.Named("near.wss").size(), 1u) << c.name;
    // The same 8.0 as a level shot at 3 m. A check along the ground alone would fail for the shot
    // straight up, which has no level movement.
    EXPECT_NEAR(system.Named("near.wss")[0]->Last("SetVolume").at(0), 8.0f, 1e-4) << c.name;
  }
}

// ---- the camera cut ----

TEST_F(WorldSoundStepTest, ACameraCutResetsTheApertureTellsTheEngineAndForgetsWhatIsBehind) {
  SoundingEntity *shot = Shot(Vector3P(3, 0, -100), Vector3P(0, 0, 800));
  // Listed as fast, so that losing its record after the cut comes from the new camera position and
  // not from being absent from the list.
  world.FastVehicles().Add(shot);
  world.AddSupersonicObject(shot);
  // It flies along -Z, so a camera at z -500 is still ahead of it. Its direction is no reason to
  // drop it, yet the cut is expected to leave no fly-bys.
  SoundingEntity *flying = Shot(Vector3P(0, 3, 100), Vector3P(0, 0, -100));
  world.AddFlyBy(flying);
  ASSERT_EQ(world.FlyBys().Size(), 1);
  ASSERT_TRUE(world.IsSupersonicObject(shot));

  // The new camera lies behind the shot.
  scene.camera = Vector3P(0, 0, -500);
  world.OnCameraCut();
  EXPECT_TRUE(world.IsApertureTakenAtOnce());
  EXPECT_EQ(engine.cuts, 1);
  EXPECT_FALSE(world.IsSupersonicObject(shot));
  EXPECT_EQ(world.FlyBys().Size(), 0);
}

} // namespace worldsoundsteptest
