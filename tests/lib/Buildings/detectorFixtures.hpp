#pragma once
// Triggers as the tests build them: a world double whose camera unit the
// test chooses, side centres for east, west and guerrila, AI entities of a
// type whose threat the test sets, groups with units, a scene double, the
// recording audio back end, the configuration text with the type bank
// bound to it, a seeded random generator, the game clock at 0 and the
// frame's lines; everything is put back when the test ends.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace detectortest {

constexpr int32_t TriggerTestSeed = 815;

// An AI type with the threat the test gives it (a type's own threat stays
// zero until its weapons are valued).
class ThreatTestType : public EntityAITypePlain {
public:
  ThreatTestType(float soft, float armor, float air)
      : EntityAITypePlain(ParamEntryPtr()), _threat(soft, armor, air) {}
  Vector3P GetThreat(float distance2, float weight) const override { return _threat; }

private:
  Vector3P _threat;
};

// A world whose camera is on the unit the test names.
class TriggerWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraUnit; }
  AIBrain *cameraUnit = nullptr;
};

// A network manager that records the trigger activations it is told of.
class TriggerNetwork : public NetworkManager {
public:
  TriggerNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~TriggerNetwork() override { NetworkManager::SetInstance(_previous); }
  void DetectorActivation(Detector *detector, bool active) override { activations.push_back({detector, active}); }
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (NetworkObject *object : objects)
      if (object->GetNetworkId().creator == id.creator && object->GetNetworkId().id == id.id) return object;
    return nullptr;
  }
  std::vector<std::pair<Detector *, bool>> activations;
  // The network objects the manager knows by their ids.
  std::vector<NetworkObject *> objects;

private:
  NetworkManager *_previous;
};

// A mission machine of two states whose entries count.
class TriggerMission : public FSMCoded {
public:
  TriggerMission() : FSMCoded(States, 2, nullptr, 0) {}
  static std::unique_ptr<FSM> Make(::Mission &) { return std::make_unique<TriggerMission>(); }
  static inline int entered = 0;

private:
  static void EnterState(void *) { ++entered; }
  static inline const StateInfo States[] = {{"Init", EnterState, nullptr}, {"Go", EnterState, nullptr}};
};

class DetectorTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  }
  DetectorTest()
      : _previousWorld(GWorld), _previousScene(GScene), _previousSoundScene(GSoundScene),
        _previousRandom(GRandGen) {
    GWorld = &world;
    GScene = &camera;
    Glob().time = 0;
    GRandGen = RandomGenerator(0, TriggerTestSeed);
    Use("");
    type = new EntityAITypePlain(ParamEntryPtr());
    for (int side = 0; side < 3; ++side) {
      centers[side] = new AICenter(side);
      world.SetCenter(side, centers[side]);
    }
    // East and guerrila are friends; both are enemies of west.
    centers[0]->SetFriendship(1, 0);
    centers[0]->SetFriendship(2, 1);
    centers[1]->SetFriendship(0, 0);
    centers[1]->SetFriendship(2, 0);
  }
  ~DetectorTest() override {
    // The entities go before the types they were made of, and the types
    // before their configuration.
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.Animals().Clear();
    world.FastVehicles().Clear();
    GSoundScene = _previousSoundScene;
    scene.reset();
    VehicleTypes().Clear();
    FSMEntityTypes().Clear();
    Pars().Clear();
    GScene = _previousScene;
    GWorld = _previousWorld;
    GRandGen = _previousRandom;
    Glob().time = 0;
    GetDefaultNamespace()->Clear();
  }
  // The configuration text as the global configuration with the type bank
  // bound to it, and a new sound scene over it.
  void Use(const std::string &text) {
    GSoundScene = nullptr;
    scene.reset();
    VehicleTypes().Clear();
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK) << text;
    VehicleTypes().Init();
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
  }

  // A trigger at the position, an ellipse of 50 x 50 by default.
  Ref<Detector> NewTrigger(const Vector3P &position = Vector3P(100, 0, 100)) {
    Ref<Detector> trigger = new Detector(type, nullptr, CreateObjectId{});
    trigger->SetPosition(position);
    return trigger;
  }
  // An AI entity of the side at the position, listed among the world's
  // vehicles unless asked otherwise.
  Ref<EntityAI> NewUnit(int side, const Vector3P &position, EntityAIType *of = nullptr, bool listed = true) {
    Ref<EntityAI> unit = new EntityAI(nullptr, of ? of : type.GetRef(), CreateObjectId{});
    unit->SetSide(side);
    unit->SetPosition(position);
    if (listed) world.Vehicles().Add(unit);
    return unit;
  }
  // A brain in the vehicle (on foot when the vehicle is the person).
  Ref<AIBrain> NewBrain(Object *person, Object *vehicle = nullptr) {
    Ref<AIBrain> brain = new AIBrain;
    brain->SetPerson(person);
    if (vehicle) brain->SetInVehicle(vehicle);
    brains.push_back(brain);
    return brain;
  }
  // One step of the trigger's simulation after the clock moved on.
  void Step(Detector &trigger, float seconds = Detector::SimulationStep) {
    Glob().time += int32_t(seconds * 1000.0f);
    trigger.Simulate(seconds, 0);
  }
  // A global variable of the mission; HasMission tells whether it is set.
  GameValue Mission(const char *name) {
    GameValue value;
    world.GetMissionNamespace()->VarGet(Lower(name).c_str(), value);
    return value;
  }
  bool HasMission(const char *name) {
    GameValue value;
    return world.GetMissionNamespace()->VarGet(Lower(name).c_str(), value);
  }
  static std::string Lower(const char *name) {
    std::string text(name);
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  banktest::FrameLines lines;
  RecordingSoundScope sound;
  TriggerWorld world;
  SceneDouble camera;
  std::unique_ptr<SoundScene> scene;
  Ref<EntityAIType> type;
  Ref<AICenter> centers[3];
  std::vector<Ref<AIBrain>> brains;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  SoundScene *_previousSoundScene;
  RandomGenerator _previousRandom;
};

} // namespace detectortest
