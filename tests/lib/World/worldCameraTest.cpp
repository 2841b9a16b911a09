// The world's camera types with their transition, the object whose interior
// the camera shows, and the camera switch.
#include <gtest/gtest.h>

#include <string>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"

namespace worldcameratest {

// Replaces the two hooks with counters and does not call the base, so a camera switch can be
// checked by how often it reached each of them.
class CutWorld : public entitytest::WorldDouble {
public:
  void OnCameraCut() override { ++cuts; }
  void UpdatePlayerRadioChannels() override { ++radioUpdates; }
  int cuts = 0, radioUpdates = 0;
};

// Counts the notices and still passes them on, so the interface keeps its normal behaviour.
class CameraUI : public InGameUI {
public:
  void OnCameraChanged(EntityAI *camera) override {
    ++changes;
    InGameUI::OnCameraChanged(camera);
  }
  int changes = 0;
};

// An effect that always reports its camera as inside the object it follows.
class InsideEffect : public CameraEffect {
public:
  using CameraEffect::CameraEffect;
  bool IsInside() const override { return true; }
};

class WorldCameraTest : public ::testing::Test {
protected:
  WorldCameraTest() : _previous(GWorld) { GWorld = &world; }
  ~WorldCameraTest() override {
    GWorld = _previous;
    // The time is global and some tests set it, so it goes back to zero for the next one.
    Glob().time = 0;
  }
  // Puts the world in the middle of a change of type. `SetCameraType` must come first: it ends any
  // transition and sets both the old and the new type, which would undo the fields written after
  // it.
  void Transition(int from, int to, float factor) {
    world.SetCameraType(from);
    world._camTypeOld = from;
    world._camTypeNew = to;
    world._camTypeTransition = factor;
  }
  entitytest::EntityLines lines;
  CutWorld world;
  Ref<entitytest::TestType> type = new entitytest::TestType();
  Ref<EntityAIType> aiType = new EntityAITypePlain(ParamEntryPtr());

private:
  World *_previous;
};

constexpr int In = World::CamInternal, Gun = World::CamGunner, Ext = World::CamExternal, Grp = World::CamGroup;

TEST_F(WorldCameraTest, TheInsideObjectAndTheEffectiveTypeDuringATransition) {
  Ref<entitytest::OpenEntity> car = new entitytest::OpenEntity(nullptr, type);
  world.SwitchCameraTo(car, In, false);
  struct Inside {
    int from, to;
    float factor;
    bool inside;
  };
  // On the way out of the internal view the car no longer counts at 0.5, and on the way in it does
  // at 0.9. Gunner and external views give no inside object here.
  const Inside insides[] = {{Ext, Gun, 0.5f, false}, {In, Ext, 0.5f, false}, {Ext, In, 0.9f, true}};
  for (const Inside &c : insides) {
    Transition(c.from, c.to, c.factor);
    EXPECT_EQ(world.GetCameraInsideObject(), c.inside ? car.GetRef() : nullptr) << c.from << c.to << c.factor;
  }
  struct Effective {
    int from, to;
    float factor;
    int type;
  };
  // Between group and external view the effective type changes with the factor, the old one at 0.3
  // and the new one at 0.7. Out of the gunner's view the old type still holds at 0.9.
  const Effective effectives[] = {
      {Grp, Ext, 0.3f, Grp}, {Grp, Ext, 0.7f, Ext}, {Gun, Ext, 0.9f, Gun}, {In, Grp, 0.1f, In}};
  for (const Effective &c : effectives) {
    Transition(c.from, c.to, c.factor);
    EXPECT_EQ(world.GetEffectiveCameraType(), c.type) << c.from << c.to << c.factor;
  }

  Ref<entitytest::OpenEntity> inside = new entitytest::OpenEntity(nullptr, type);
  world.SetCameraEffect(new InsideEffect(inside));
  // The effect's object takes precedence over the car the camera is on.
  EXPECT_EQ(world.GetCameraInsideObject(), inside.GetRef());
  world.SetCameraEffect(nullptr);
  world.SwitchCameraTo(nullptr, In, false);
}

TEST_F(WorldCameraTest, SettingATypeEndsTheTransitionAndTheGroupViewIsLeft) {
  Transition(In, Ext, 0.3f);
  // Set away from 1 so that the reset of the fade can be seen.
  world._camTypeFade = 0.2f;
  world.SetCameraType(Gun);
  EXPECT_EQ(world.GetCameraType(), Gun);
  EXPECT_EQ(world._camTypeOld, Gun);
  EXPECT_EQ(world._camTypeNew, Gun);
  EXPECT_EQ(world._camTypeTransition, 1.0f);
  EXPECT_EQ(world._camTypeFade, 1.0f);

  world.SetCameraType(Grp);
  // The external choice decides where leaving the group view leads: with it set, the type becomes
  // external.
  world.SetCameraExternal(true);
  world._showMap = true;
  world.LeaveGroupCamera();
  EXPECT_EQ(world.GetCameraType(), Grp) << "not while the map is shown";
  world._showMap = false;
  world.LeaveGroupCamera();
  EXPECT_EQ(world.GetCameraType(), Ext);
}

TEST_F(WorldCameraTest, SwitchingSetsTheExternalChoiceLogsAndAgesTheStamps) {
  Ref<entitytest::OpenEntity> car = new entitytest::OpenEntity(nullptr, type);
  Glob().time = 100000;
  // Each type differs from the one before, so every round is a real switch and logs one line. The
  // internal view comes last, which the repeated switch below relies on.
  for (int t : {Gun, Grp, Ext, In}) {
    world.SwitchCameraTo(car, t, false);
    EXPECT_EQ(world.IsCameraExternal(), t != In) << t;
  }
  EXPECT_EQ(lines.Count("log: Camera switched to " + std::string(car->GetDebugName().Data())), 4);
  // The stamps are set 60000 before the current time: 100000 - 60000 = 40000, and later 200000 -
  // 60000 = 140000.
  EXPECT_EQ(world._nearImportanceDistributionTime, 40000);
  EXPECT_EQ(world._farImportanceDistributionTime, 40000);

  // The same object and type change nothing but the stamps.
  Glob().time = 200000;
  world.SwitchCameraTo(car, In, true);
  EXPECT_EQ(lines.Count("log: Camera switched to " + std::string(car->GetDebugName().Data())), 4);
  // The last argument asks for a cut, but a switch that changes neither object nor type makes
  // none.
  EXPECT_EQ(world.cuts, 0);
  EXPECT_EQ(world._nearImportanceDistributionTime, 140000);

  world.SwitchCameraTo(nullptr, In, true);
  EXPECT_EQ(lines.Count("log: Camera switched to NULL"), 1);
  EXPECT_EQ(world.cuts, 1);
  // Four switches in the loop and the one to no object make five; the repeated switch adds none.
  // Setting the player below is a further source of updates.
  EXPECT_EQ(world.radioUpdates, 5) << "every switch that changed something";
  world.SetPlayerOn(car);
  EXPECT_EQ(world.radioUpdates, 6);
  world.SetPlayerOn(nullptr);
}

TEST_F(WorldCameraTest, TheInterfaceHearsOnlyOfANewFullAIEntity) {
  Ref<CameraUI> ui = new CameraUI();
  world.SetInGameUI(ui);
  Ref<EntityAIFull> tank = new EntityAIFull(nullptr, aiType, CreateObjectId{});
  Ref<entitytest::OpenEntity> plain = new entitytest::OpenEntity(nullptr, type);
  // The plain entity is a new camera object too, but not a full AI entity, so the interface is not
  // told.
  world.SwitchCameraTo(plain, In, false);
  EXPECT_EQ(ui->changes, 0);
  world.SwitchCameraTo(tank, In, false);
  EXPECT_EQ(ui->changes, 1);
  world.SwitchCameraTo(tank, Ext, false);
  EXPECT_EQ(ui->changes, 1) << "a new type alone is no new entity";
  world.SwitchCameraTo(nullptr, In, false);
  world.SetInGameUI(nullptr);
}

TEST_F(WorldCameraTest, TheRealPlayerIsDeadWithoutABrainOrInLifeStateOne) {
  EXPECT_TRUE(IsRealPlayerDead()) << "no real player";
  Ref<EntityAIFull> person = new EntityAIFull(nullptr, aiType, CreateObjectId{});
  world.SetRealPlayer(person);
  EXPECT_TRUE(IsRealPlayerDead()) << "no brain";
  Ref<AIBrain> brain = new AIBrain();
  person->SetBrain(brain);
  // Only state 1 counts as dead; the higher state 2 does not, so this is a test for equality and
  // not for a threshold.
  const std::pair<int, bool> states[] = {{0, false}, {1, true}, {2, false}};
  for (const auto &[state, dead] : states) {
    brain->SetLifeState(state);
    EXPECT_EQ(IsRealPlayerDead(), dead) << state;
  }
  person->SetBrain(nullptr);
  world.SetRealPlayer(nullptr);
}

TEST_F(WorldCameraTest, TheControllingBrainOfAnObject) {
  auto full = [&] { return Ref<EntityAIFull>(new EntityAIFull(nullptr, aiType, CreateObjectId{})); };
  // The brain refers to its person without keeping it alive. The caller has to hold the person,
  // and the cases below drop it on purpose.
  auto brainOf = [](Object *person) {
    Ref<AIBrain> brain = new AIBrain();
    brain->SetPerson(person);
    return brain;
  };
  Ref<EntityAIFull> player = full(), gunnerPerson = full(), tank = full(), car = full();
  Ref<AIBrain> playerBrain = brainOf(player), gunner = brainOf(gunnerPerson);
  player->SetBrain(playerBrain);
  world.SetPlayerOn(player);

  // A building (no AI) has none, even with the player inside.
  Ref<entitytest::OpenEntity> building = new entitytest::OpenEntity(nullptr, type);
  playerBrain->SetInVehicle(building);
  // The player's brain says it is in the building, but an object without AI is ruled out before
  // that matters.
  EXPECT_EQ(world.GetControllingBrain(building), nullptr);

  // The gunner the player controls remotely, even with the player in the tank.
  gunner->SetRemoteControlled(player);
  tank->SetCrewBrains(playerBrain, nullptr, gunner);
  playerBrain->SetInVehicle(tank);
  // The player's brain is the first in the crew and is in the tank, yet the remotely controlled
  // gunner wins.
  EXPECT_EQ(world.GetControllingBrain(tank), gunner.GetRef());

  // A remotely controlled crew member whose person is gone still controls
  // the tank; the player's own brain would not be asked.
  {
    Ref<EntityAIFull> remotePerson = full();
    Ref<AIBrain> remote = brainOf(remotePerson);
    remote->SetRemoteControlled(player);
    tank->SetCrewBrains(playerBrain, nullptr, remote);
    remotePerson = nullptr;
    // Makes sure the person is really gone; otherwise the next check would only repeat the
    // ordinary remote case.
    ASSERT_EQ(remote->GetPerson(), nullptr);
    EXPECT_EQ(world.GetControllingBrain(tank), remote.GetRef());
    tank->SetCrewBrains(playerBrain, nullptr, gunner);
  }

  // On foot: the empty car's commander, none.
  playerBrain->SetInVehicle(nullptr);
  // The player is in no vehicle and the car has no crew yet, so there is no brain to find.
  EXPECT_EQ(world.GetControllingBrain(car), nullptr);

  // The player in the car as its commander.
  car->SetCrewBrains(playerBrain, nullptr, nullptr);
  playerBrain->SetInVehicle(car);
  EXPECT_EQ(world.GetControllingBrain(car), playerBrain.GetRef());

  // A brain whose person is gone.
  {
    Ref<EntityAIFull> driverPerson = full();
    Ref<AIBrain> driver = brainOf(driverPerson);
    Ref<EntityAIFull> truck = full();
    truck->SetCrewBrains(driver, driver, nullptr);
    // Without a player, the answer can only come from the truck's own crew.
    world.SetPlayerOn(nullptr);
    EXPECT_EQ(world.GetControllingBrain(truck), driver.GetRef());
    driverPerson = nullptr;
    // In contrast to the remotely controlled brain above, a crew brain found this way needs a
    // living person.
    EXPECT_EQ(world.GetControllingBrain(truck), nullptr);
    truck->SetCrewBrains(nullptr, nullptr, nullptr);
  }
  tank->SetCrewBrains(nullptr, nullptr, nullptr);
  car->SetCrewBrains(nullptr, nullptr, nullptr);
  player->SetBrain(nullptr);
}

class PickEntity : public EntityAIFull {
public:
  PickEntity(EntityAIType *type, int32_t vehicleId) : EntityAIFull(nullptr, type, CreateObjectId{}) {
    SetVehicleId(vehicleId);
    // `commander` is initialised before the constructor's body runs, so it can already be handed
    // over here. It gives every such entity a crew brain of its own.
    SetCrewBrains(commander, nullptr, nullptr);
  }
  bool IsSelectable() const override { return selectable; }
  bool IsHiddenForDrawing() const override { return hidden; }
  Ref<AIBrain> commander = new AIBrain();
  bool selectable = true, hidden = false;
};

TEST_F(WorldCameraTest, CyclingTheCameraByObjectId) {
  // Listed out of order: the cycling follows the ids.
  Ref<PickEntity> nine = new PickEntity(aiType, 8), three = new PickEntity(aiType, 2), five = new PickEntity(aiType, 4);
  for (PickEntity *e : {nine.GetRef(), three.GetRef(), five.GetRef()}) world.Vehicles().Add(e);
  world.SetCameraOnObject(five);
  // A step of zero keeps the current object.
  world.CycleCameraObject(0);
  EXPECT_EQ(world.GetCameraOn(), five.GetRef());
  world.CycleCameraObject(1);
  EXPECT_EQ(world.GetCameraOn(), nine.GetRef());
  // Going on from the highest id, 8, wraps round to the lowest, 2.
  world.CycleCameraObject(1);
  EXPECT_EQ(world.GetCameraOn(), three.GetRef());
  world.SetCameraOnObject(five);
  world.CycleCameraObject(-1);
  EXPECT_EQ(world.GetCameraOn(), three.GetRef());

  world.SetCameraOnObject(five);
  nine->hidden = true;
  three->selectable = false;
  // Hidden and unselectable entities are passed over, so the search comes back to where it started
  // and does not end on nothing.
  world.CycleCameraObject(1);
  EXPECT_EQ(world.GetCameraOn(), five.GetRef()) << "nothing else to pick";
  nine->hidden = false;
  // The nine is visible again but at full damage, which rules it out as well; the three is still
  // not selectable.
  nine->SetDamage(1.0f);
  world.CycleCameraObject(-1);
  EXPECT_EQ(world.GetCameraOn(), five.GetRef());
  world.SetCameraOnObject(nullptr);
  world.Vehicles().Clear();
}

// A vehicle whose commander seat forces the optics.
class OpticsVehicle : public EntityAIFull {
public:
  explicit OpticsVehicle(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // Notes that it was asked before deciding, so a test can tell a refusal from a question never
  // put. It agrees only to the internal view, and only for the seated person.
  bool ForceOptics(const Object *person, int cameraType) const override {
    asked = true;
    return cameraType == World::CamInternal && person == seated;
  }
  const Object *seated = nullptr;
  mutable bool asked = false;
};

TEST_F(WorldCameraTest, ASeatThatForcesOpticsTurnsTheInternalViewIntoTheGunners) {
  Ref<EntityAIFull> person = new EntityAIFull(nullptr, aiType, CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain();
  brain->SetPerson(person);
  Ref<OpticsVehicle> vehicle = new OpticsVehicle(aiType);
  vehicle->seated = person;
  vehicle->SetCrewBrains(brain, nullptr, nullptr);
  world.SwitchCameraTo(vehicle, In, false);
  // The internal view was asked for, but the person of the commander's brain sits on a seat that
  // forces the optics.
  EXPECT_EQ(world.GetCameraType(), Gun);
  vehicle->SetCrewBrains(nullptr, nullptr, nullptr);

  // Without a brain there is no person to ask for.
  Ref<OpticsVehicle> empty = new OpticsVehicle(aiType);
  world.SwitchCameraTo(empty, In, false);
  EXPECT_EQ(world.GetCameraType(), In);
  // The view stays internal because the vehicle was not asked at all, not because it refused.
  EXPECT_FALSE(empty->asked);
  world.SwitchCameraTo(nullptr, In, false);
}

TEST_F(WorldCameraTest, TheCameraRidesAsCargoWhenItsBrainDoes) {
  Ref<EntityAIFull> person = new EntityAIFull(nullptr, aiType, CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain();
  brain->SetPerson(person);
  Ref<EntityAIFull> truck = new EntityAIFull(nullptr, aiType, CreateObjectId{});
  truck->SetCrewBrains(brain, nullptr, nullptr);
  world.SwitchCameraTo(truck, In, false);
  EXPECT_FALSE(world.IsCameraInCargo());
  brain->SetInCargo(true);
  EXPECT_TRUE(world.IsCameraInCargo());
  brain->SetInCargo(false);
  GForceCommandingMode = true;
  // The global mode makes the camera count as cargo even though the brain is not in cargo. It is
  // switched off again below because it would carry over into other tests.
  EXPECT_TRUE(world.IsCameraInCargo());
  GForceCommandingMode = false;
  world.SwitchCameraTo(nullptr, In, false);
  // With no camera object there is no brain to ask, and the answer is no.
  EXPECT_FALSE(world.IsCameraInCargo());
  truck->SetCrewBrains(nullptr, nullptr, nullptr);
}

TEST_F(WorldCameraTest, AJumpOfMoreThanFourHundredMetresRebuildsTheCaches) {
  landtest::LandscapeScope<> land;
  Landscape *previous = GLandscape;
  GLandscape = land.landscape.get();
  Ref<entitytest::OpenEntity> a = new entitytest::OpenEntity(nullptr, type);
  Ref<entitytest::OpenEntity> b = new entitytest::OpenEntity(nullptr, type);
  Ref<entitytest::OpenEntity> c = new entitytest::OpenEntity(nullptr, type);
  // The jumps are measured from one camera object to the next: from 0 to 399 is 399 m, and from
  // 399 to 800 is 401 m, one on each side of the limit.
  b->Move(Vector3P(399, 0, 0));
  c->Move(Vector3P(800, 0, 0));
  auto rebuilds = [&] {
    int n = 0;
    // `rfind` with position 0 matches only at the start of the line, so this counts lines with
    // that prefix; the comparison adds 1 or 0.
    for (const std::string &l : lines.lines) n += l.rfind("log: Recreate caches", 0) == 0;
    return n;
  };
  world.SwitchCameraTo(a, In, false);
  // Taken as the baseline after the first switch, so the test does not depend on whether moving to
  // the first object rebuilds anything.
  const int first = rebuilds();
  world.SwitchCameraTo(b, In, false);
  EXPECT_EQ(rebuilds(), first) << "399 m";
  world.SwitchCameraTo(c, In, false);
  EXPECT_EQ(rebuilds(), first + 1) << "401 m";
  world.SwitchCameraTo(c, Ext, false);
  EXPECT_EQ(rebuilds(), first + 1) << "the same object";
  world.SwitchCameraTo(nullptr, In, false);
  // The old landscape is put back before `land` goes out of scope, so the global does not point at
  // a destroyed one.
  GLandscape = previous;
}

} // namespace worldcameratest
