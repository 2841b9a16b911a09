// What reaches the player's ears: sounds damped through the closed vehicles
// of source and listener and by the camera unit's sight of the source, the
// radio test of a unit, the channels the player listens to, and the
// blended camera type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Vehicles/crewedKeys.hpp"

namespace worldsoundtest {

// SetUp passes this text through crewtest::WithCrewKeys before it is used. ItemWatch inherits
// everything from ItemRadio except its simulation, so when the two items give different answers in
// the radio test, the cause is not the item type, muzzles or magazines.
const char *const RadioConfig = R"(
class CfgVehicles {
  class ClosedBase { VEHICLE_KEYS; };
  class SoundTank : ClosedBase { enableRadio = 1; };
};
class CfgWeapons {
  class ItemRadio { type = 131072; simulation = "ItemRadio"; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class ItemWatch : ItemRadio { simulation = "ItemWatch"; };
};
)";

// An AI type whose radio flag and target flags the test sets.
class SoundType : public EntityAITypePlain {
public:
  SoundType() : EntityAITypePlain(ParamEntryPtr()) {}
  void SetRadio(bool on) { _enableRadio = on; }
  void SetFlag(Flag flag, bool on = true) { _flags[flag] = on; }
};

// A closed vehicle of the type's damping (occludeSoundsWhenIn 0.3,
// obstructSoundsWhenIn 0.4) with its own channel; it records the modes its
// hull is asked for.
class Tank : public Transport {
public:
  explicit Tank(EntityAIType *type) : Transport(nullptr, type, CreateObjectId{}) {}
  void GiveRadio(RadioChannel *channel) { _radio = channel; }
  // Records the mode and then forwards to Transport, so the factors a test reads are the real ones
  // while the list shows whether, and in which mode, the hull was asked.
  void AdjustSoundForListener(const Person *listener, float &occlusion, float &obstruction,
                              int mode) const override {
    modes.push_back(mode);
    Transport::AdjustSoundForListener(listener, occlusion, obstruction, mode);
  }
  // Mutable because the recording override is const. A test has to clear it before each case,
  // since entries pile up over calls.
  mutable std::vector<int> modes;
};

// A channel that records its name with every audible switch.
class RecordingChannel : public RadioChannel {
public:
  // The log is kept by reference, so it has to outlive each channel that writes to it.
  RecordingChannel(std::vector<std::string> &log, std::string name) : _log(log), _name(std::move(name)) {}
  // An entry is written for every call, not only when the state changes, so a repeated update
  // shows up as repeated entries. The base call keeps IsAudible() truthful.
  void SetAudible(bool audible) override {
    _log.push_back(_name + (audible ? "+" : "-"));
    RadioChannel::SetAudible(audible);
  }

private:
  std::vector<std::string> &_log;
  std::string _name;
};

// Builds one scene for all the tests: the tank and the soldier at the same spot, and the listener,
// who carries the camera, 10 m further on. The hull tests and the radio tests only change who sits
// where.
class WorldSoundTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The clock is global, so the old value is kept for TearDown to put back.
    previousTime = Glob().time;
    Glob().time = 1000000;
    // The configuration has to be in place before the next line looks the tank's class up in it.
    Use(crewtest::WithCrewKeys(RadioConfig));
    ParamEntryPtr tankClass = *(Pars() >> "CfgVehicles") >> "SoundTank";
    tankType = new TransportType(tankClass);
    tankType->Load(tankClass, "");
    tank = new Tank(tankType);
    tank->Move(Vector3P(50, 0, 0));
    soldier = Man(Vector3P(50, 0, 0));
    // This is 60 m from the origin, far beyond the 10 m at which the sight test below finds no
    // damping. The enclosure cases therefore measure hulls alone.
    listener = Man(Vector3P(60, 0, 0));
    world().SetCameraOnObject(listener);
  }
  // Takes the scene apart from the outside in: first what the world points at, then the links
  // between tank, brains and persons, then the objects, and last their types and the configuration
  // they were read from.
  void TearDown() override {
    world().SetCameraOnObject(nullptr);
    world().SetRealPlayer(nullptr);
    world().SetCameraEffect(nullptr);
    world().Sensors().Clear();
    tank->SetCrewBrains(nullptr, nullptr, nullptr);
    // Persons and brains point at each other, so the links are cut from both sides before either
    // list is emptied.
    for (Ref<AIBrain> &brain : brains) {
      brain->SetInVehicle(nullptr);
      brain->SetPerson(nullptr);
    }
    for (Ref<Person> &person : persons) person->SetBrain(nullptr);
    persons.clear();
    brains.clear();
    // The tank goes before its type, and the type before the configuration is cleared.
    tank = nullptr;
    tankType = nullptr;
    WeaponTypes().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
  }
  World &world() { return scope.world; }

  // A person with a living brain at the position.
  Person *Man(const Vector3P &position, AIBrain *brain = nullptr) {
    // The persons list owns the new person. The raw pointer handed back stays good until TearDown
    // empties that list.
    persons.push_back(new Person(nullptr, personType, CreateObjectId{}));
    Person *person = persons.back();
    person->Move(position);
    // A caller may pass its own brain, as the radio test does with an AIUnit; otherwise a plain
    // one is made. Either way the brains list holds a reference to it.
    brains.push_back(brain ? brain : new AIBrain());
    brains.back()->SetPerson(person);
    person->SetBrain(brains.back());
    return person;
  }
  // Only the brain learns of the vehicle; the tank's crew is not touched. A test that needs the
  // tank to know its crew calls SetCrewBrains as well. Null puts the person back on foot.
  static void Board(Person *person, Object *vehicle) { person->GetBrain()->SetInVehicle(vehicle); }

  struct Factors {
    float obstruction, occlusion;
  };
  Factors Obstruction(Object *source, bool inside) {
    // No case expects -1, so a factor that the call leaves unwritten fails the comparison instead
    // of passing by chance.
    Factors f{-1, -1};
    // Obstruction comes before occlusion here, while AdjustSoundForListener takes occlusion first.
    // Both are plain floats, so the compiler would not notice a swap.
    world().GetSoundObstruction(source, inside, f.obstruction, f.occlusion);
    return f;
  }

  // Members are built from the top down and destroyed in reverse, so the engine and the world
  // scope exist before the types and objects below them and outlast them.
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  entitytest::WorldScope scope;
  Ref<SoundType> personType = new SoundType();
  Ref<TransportType> tankType;
  Ref<Tank> tank;
  // Borrowed from the persons list, which owns both.
  Person *soldier = nullptr, *listener = nullptr;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIBrain>> brains;
  int32_t previousTime = 0;
};

// ---- enclosures ----

TEST_F(WorldSoundTest, SoundsAreDampedByTheHullsBetweenSourceAndListener) {
  // The expected modes tell how the hull was asked: 1 for a source inside heard from outside, 0
  // for a listener inside and a sound from outside, 2 for the tank's own exterior heard from
  // within. An empty list means the hull was not asked at all, which factors of 1 alone could not
  // show. In the last row the camera effect removes the listener: the hull is asked in mode 1 but
  // damps nothing.
  struct Case {
    const char *what;
    int source; // 0 none, 1 the soldier, 2 the tank
    bool soldierInside, inside, listenerInside, effect;
    float obstruction, occlusion;
    std::vector<int> modes;
  } cases[] = {
      {"soldier and listener in the same tank", 1, true, false, true, false, 1, 1, {}},
      {"the tank's engine heard inside it", 2, false, true, true, false, 1, 1, {}},
      {"the tank's engine heard on foot", 2, false, true, false, false, 0.4f, 0.3f, {1}},
      {"the tank's exterior heard inside it", 2, false, false, true, false, 0.8f, 0.5f, {2}},
      {"a soldier inside heard on foot", 1, true, false, false, false, 0.4f, 0.3f, {1}},
      {"a soldier on foot heard inside", 1, false, false, true, false, 0.4f, 0.3f, {0}},
      {"no source, heard inside", 0, false, false, true, false, 0.4f, 0.3f, {0}},
      {"no listener counts as inside", 1, true, false, true, true, 1, 1, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Board(soldier, c.soldierInside ? tank.GetRef() : nullptr);
    Board(listener, c.listenerInside ? tank.GetRef() : nullptr);
    // Set in every case, also to null, so that an effect does not carry over to the next row.
    world().SetCameraEffect(c.effect ? new CameraEffect(nullptr) : nullptr);
    tank->modes.clear();
    // The cast gives both branches a common type; a Person pointer and a Tank pointer have none of
    // their own.
    Object *source = c.source == 1 ? static_cast<Object *>(soldier) : c.source == 2 ? tank.GetRef() : nullptr;
    const Factors f = Obstruction(source, c.inside);
    EXPECT_NEAR(f.obstruction, c.obstruction, 1e-6f);
    EXPECT_NEAR(f.occlusion, c.occlusion, 1e-6f);
    EXPECT_EQ(tank->modes, c.modes);
  }
}

// The camera sits on the tank and not on a person, so the listener has to be found through the
// tank's crew. From outside nobody listens from within, and the soldier on foot is heard with
// factor 1.
TEST_F(WorldSoundTest, TheListenerIsThePersonInsideUnlessTheCameraIsExternal) {
  Person *driver = Man(Vector3P(50, 0, 0));
  Board(driver, tank);
  tank->SetCrewBrains(driver->GetBrain(), nullptr, nullptr);
  world().SetCameraOnObject(tank);
  // A soldier on foot: heard through the hull only by a listener inside.
  const struct {
    int type;
    float factor;
  } cases[] = {{World::CamInternal, 0.4f}, {World::CamGunner, 0.4f}, {World::CamExternal, 1.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    world().SetCameraTypeBlended(c.type);
    EXPECT_NEAR(Obstruction(soldier, false).obstruction, c.factor, 1e-6f);
  }
}

// ---- the sight near the camera ----

TEST_F(WorldSoundTest, NearTheCameraTheCameraUnitsSightDampsTheSound) {
  // The position is 5 m from the origin (3, 4, 5). Further down (6, 0, 8) makes it 10 m, where the
  // sight no longer counts.
  Person *watcher = Man(Vector3P(3, 0, 4));
  world().SetCameraOnObject(watcher);
  SensorList &sensors = world().Sensors();
  // The sensor gives the row and the target the column; their cell holds how well the watcher sees
  // that target.
  const int row = sensors.AddSensor(watcher);
  const int soldierCol = sensors.AddTarget(soldier), tankCol = sensors.AddTarget(tank);
  tank->SetCrewBrains(soldier->GetBrain(), nullptr, nullptr);
  // The occlusion rows fit 0.5 + 0.5 * v, so 0.6 gives 0.8. The obstruction equals v, except that
  // an unseen source keeps 0.02 and does not fall silent.
  struct Case {
    const char *what;
    float v;
    float obstruction, occlusion;
  } cases[] = {
      {"unseen", 0.0f, 0.02f, 0.5f},
      {"partly seen", 0.6f, 0.6f, 0.8f},
      {"fully seen", 1.0f, 1.0f, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sensors.Cell(row, soldierCol).SetVisibility(c.v);
    const Factors f = Obstruction(soldier, false);
    EXPECT_NEAR(f.obstruction, c.obstruction, 1e-6f);
    EXPECT_NEAR(f.occlusion, c.occlusion, 1e-6f);
  }

  // A source in a vehicle is looked up as its vehicle (which also damps it).
  sensors.Cell(row, soldierCol).SetVisibility(0.0f);
  // The two cells differ on purpose: the soldier's own column would give 0.02, the tank's gives
  // 0.6.
  sensors.Cell(row, tankCol).SetVisibility(0.6f);
  Board(soldier, tank);
  Factors f = Obstruction(soldier, false);
  // The hull's factor and the sight's factor multiply: 0.4 * 0.6 and 0.3 * 0.8 both come to 0.24.
  EXPECT_NEAR(f.obstruction, 0.4f * 0.6f, 1e-6f);
  EXPECT_NEAR(f.occlusion, 0.3f * 0.8f, 1e-6f);
  Board(soldier, nullptr);

  // No change: the camera's object 10 m away, a dead commander, the
  // camera's object as the source.
  watcher->Move(Vector3P(6, 0, 8));
  EXPECT_NEAR(Obstruction(soldier, false).obstruction, 1.0f, 1e-6f);
  watcher->Move(Vector3P(3, 0, 4));
  watcher->GetBrain()->SetLifeState(LifeDead);
  EXPECT_NEAR(Obstruction(soldier, false).obstruction, 1.0f, 1e-6f);
  watcher->GetBrain()->SetLifeState(LifeAlive);
  EXPECT_NEAR(Obstruction(watcher, false).obstruction, 1.0f, 1e-6f);
  // With the watcher back in place and alive, the damping returns. The undamped results above came
  // from the changed conditions and not from a lasting state.
  EXPECT_NEAR(Obstruction(soldier, false).obstruction, 0.02f, 1e-6f);
}

TEST_F(WorldSoundTest, ACommanderWithoutASensorRowSeesNothing) {
  // A destroyed person gets no sensor row; its brain still commands.
  Person *watcher = Man(Vector3P(3, 0, 4));
  watcher->SetDamage(1.0f);
  world().SetCameraOnObject(watcher);
  // The soldier has a column but the watcher has no row, so there is no cell to read. The result
  // is that of the unseen case, visibility 0, and not that of undamped sound.
  world().Sensors().AddTarget(soldier);
  const Factors f = Obstruction(soldier, false);
  EXPECT_EQ(watcher->GetSensorRowID(), -1);
  EXPECT_NEAR(f.obstruction, 0.02f, 1e-6f);
  EXPECT_NEAR(f.occlusion, 0.5f, 1e-6f);
}

// ---- radios ----

TEST_F(WorldSoundTest, AUnitHasARadioInARadioVehicleOrWithARadioItem) {
  // The unit doubles as the person's brain, so boarding the person and arming him change what
  // HasRadio(unit) finds.
  Ref<AIUnit> unit = new AIUnit(nullptr);
  Person *person = Man(Vector3P(0, 0, 0), unit);
  // The first two rows differ only in the unit's state, which shows that state 6 alone takes the
  // vehicle's radio away.
  struct Case {
    const char *what;
    bool inTank, unitState6;
    const char *item;
    bool radio;
  } cases[] = {
      {"in a radio vehicle", true, false, nullptr, true},
      {"in a radio vehicle, unit state 6", true, true, nullptr, false},
      {"on foot with a radio item", false, false, "ItemRadio", true},
      {"on foot with another item", false, false, "ItemWatch", false},
      {"neither", false, false, nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Board(person, c.inTank ? tank.GetRef() : nullptr);
    unit->SetState(c.unitState6 ? 6 : 0);
    // Clears the item of the previous row, which would otherwise still count as a radio.
    person->GetWeaponsState().RemoveAllWeapons(nullptr, true);
    if (c.item) {
      // A negative index means the item was not added. Stopping here keeps the ItemWatch row from
      // passing merely because the person carries nothing.
      ASSERT_GE(person->GetWeaponsState().AddWeaponByName(nullptr, c.item, false, false), 0);
    }
    EXPECT_EQ(world().HasRadio(unit), c.radio);
  }
  EXPECT_FALSE(world().HasRadio(nullptr));
}

// The player's unit: a leader in a group of a centre, in the tank, with
// every channel recording.
class PlayerChannelsTest : public WorldSoundTest {
protected:
  void SetUp() override {
    // The base comes first: it makes the tank and the world that the lines below use.
    WorldSoundTest::SetUp();
    center->SetSideRadio(new RecordingChannel(log, "side"));
    center->SetCommandRadio(new RecordingChannel(log, "command"));
    group = NewGroup("group");
    tank->GiveRadio(new RecordingChannel(log, "vehicle"));
    player = Man(Vector3P(50, 0, 0));
    brain = player->GetBrain();
    group->AddUnit(brain);
    group->SetLeader(brain);
    Board(player, tank);
    world().SetRealPlayer(player);
    world().SetCameraOnObject(player);
    world().SetMode(1);
    // Starts silent, so a test can tell that the update itself made the world's radio audible.
    world().GetRadio()->SetAudible(false);
    // Drops whatever the set-up itself logged; the tests compare the log as a whole.
    log.clear();
  }
  void TearDown() override {
    // The last row of the disabled radio test leaves the flag off.
    world()._enableRadio = true;
    WorldSoundTest::TearDown();
  }
  Ref<AIGroup> NewGroup(const char *channel) {
    Ref<AIGroup> made = new AIGroup();
    made->SetCenter(center);
    made->SetRadio(new RecordingChannel(log, channel));
    return made;
  }
  // Links as the world holds them: side, command, group, vehicle.
  std::vector<RadioChannel *> Linked() {
    // The order matches All(), since the tests compare the two lists index by index.
    return {world().GetSideChannelListened(), world().GetCommandChannelListened(),
            world().GetGroupChannelListened(), world().GetVehicleChannelListened()};
  }
  // Reads the first group's channel even after the player has moved to another group.
  std::vector<RadioChannel *> All() {
    return {center->GetSideRadio(), center->GetCommandRadio(), group->GetRadio(), tank->GetRadio()};
  }

  // Declared before the centre and the group, so it is destroyed after them and their channels
  // never refer to a dead log. The tank's channel is let go earlier, in the base TearDown.
  std::vector<std::string> log;
  Ref<AICenter> center = new AICenter(1);
  Ref<AIGroup> group;
  Person *player = nullptr;
  AIBrain *brain = nullptr;
};

TEST_F(PlayerChannelsTest, ALeaderWithARadioListensToEveryChannelInOrder) {
  world().UpdatePlayerRadioChannels();
  EXPECT_EQ(log, (std::vector<std::string>{"side+", "command+", "group+", "vehicle+"}));
  EXPECT_EQ(Linked(), All());
  EXPECT_TRUE(world().GetRadio()->IsAudible());
  // Every call makes the linked channels audible again.
  log.clear();
  world().UpdatePlayerRadioChannels();
  EXPECT_EQ(log, (std::vector<std::string>{"side+", "command+", "group+", "vehicle+"}));
}

TEST_F(PlayerChannelsTest, WhatTheUnitHearsDependsOnModeLeadershipAndRadio) {
  // Mode 2 keeps only side and command, and losing the lead costs only the command channel.
  // Without the tank the player has neither a radio nor a vehicle channel, so all four links go.
  struct Case {
    const char *what;
    int mode;
    bool leader, radio;
    std::vector<bool> linked;
  } cases[] = {
      {"intro", 2, true, true, {true, true, false, false}},
      {"not the leader", 1, false, true, {true, false, true, true}},
      {"no radio", 1, true, false, {false, false, false, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    world().SetMode(c.mode);
    group->SetLeader(c.leader ? brain : nullptr);
    Board(player, c.radio ? tank.GetRef() : nullptr);
    world().UpdatePlayerRadioChannels();
    const std::vector<RadioChannel *> linked = Linked(), all = All();
    for (size_t i = 0; i < 4; ++i) {
      // The link and the audible state are checked apart: a channel that is dropped must also be
      // switched off, not just forgotten.
      EXPECT_EQ(linked[i], c.linked[i] ? all[i] : nullptr) << i;
      EXPECT_EQ(all[i]->IsAudible(), c.linked[i]) << i;
    }
    // The world's own radio stays audible even in the row where no channel is linked.
    EXPECT_TRUE(world().GetRadio()->IsAudible());
    // Back to everything linked.
    world().SetMode(1);
    group->SetLeader(brain);
    Board(player, tank);
    world().UpdatePlayerRadioChannels();
    // Each row has to start with everything linked, or there would be nothing for it to drop.
    ASSERT_EQ(Linked(), All());
  }
}

TEST_F(PlayerChannelsTest, ADisabledRadioOrADeadPlayerSilencesEveryChannel) {
  // Disabling the radio silences it in both modes, while the player's death does so only in mode 1
  // and not in mode 0.
  struct Case {
    const char *what;
    int mode;
    bool enabled, playerDead, heard;
  } cases[] = {
      {"disabled", 1, false, false, false},
      {"a dead real player", 1, true, true, false},
      {"a dead real player in the network game", 0, true, true, true},
      {"disabled in the network game", 0, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the full set of links first and clears the log afterwards, so the log holds only
    // the calls made by the change under test.
    world().SetMode(1);
    world()._enableRadio = true;
    brain->SetLifeState(LifeAlive);
    world().UpdatePlayerRadioChannels();
    ASSERT_EQ(Linked(), All());
    log.clear();
    world().SetMode(c.mode);
    world()._enableRadio = c.enabled;
    brain->SetLifeState(c.playerDead ? LifeDead : LifeAlive);
    world().UpdatePlayerRadioChannels();
    EXPECT_EQ(world().GetRadio()->IsAudible(), c.heard);
    if (c.heard) {
      EXPECT_EQ(Linked(), All());
    } else {
      // Each channel is switched off exactly once, in the same order in which they are linked.
      EXPECT_EQ(log, (std::vector<std::string>{"side-", "command-", "group-", "vehicle-"}));
      EXPECT_EQ(Linked(), (std::vector<RadioChannel *>(4, nullptr)));
    }
  }
  brain->SetLifeState(LifeAlive);
}

TEST_F(PlayerChannelsTest, AnotherGroupMovesTheGroupLinkAndADestroyedChannelIsNotTouched) {
  world().UpdatePlayerRadioChannels();
  Ref<AIGroup> second = NewGroup("second");
  second->AddUnit(brain);
  second->SetLeader(brain);
  log.clear();
  world().UpdatePlayerRadioChannels();
  // The old group's channel is silenced at the group's place in the order, just before the new one
  // is switched on. The other three links are unchanged and are simply made audible again.
  EXPECT_EQ(log, (std::vector<std::string>{"side+", "command+", "group-", "second+", "vehicle+"}));
  EXPECT_EQ(world().GetGroupChannelListened(), second->GetRadio());

  // The group is disbanded while the player listens to its channel: the
  // link reads empty and the next group's channel is linked without a call
  // on the dead one.
  Ref<AIGroup> third = NewGroup("third");
  third->AddUnit(brain);
  third->SetLeader(brain);
  // Drops the test's reference after the player's brain has joined the third group.
  second = nullptr;
  EXPECT_EQ(world().GetGroupChannelListened(), nullptr);
  log.clear();
  world().UpdatePlayerRadioChannels();
  // A call on the old channel would have left a "second-" entry here.
  EXPECT_EQ(log, (std::vector<std::string>{"side+", "command+", "third+", "vehicle+"}));
  EXPECT_EQ(world().GetGroupChannelListened(), third->GetRadio());
}

// ---- the blended camera type ----

TEST_F(WorldSoundTest, TheBlendedCameraTypeIsTheNewOnePastTheMiddleOfATransition) {
  // The setter writes both the old and the new type, so no transition is left that could change
  // the answer.
  world().SetCameraTypeBlended(World::CamGunner);
  EXPECT_EQ(world().GetCameraTypeBlended(), World::CamGunner);
  EXPECT_EQ(world()._camTypeOld, World::CamGunner);
  EXPECT_EQ(world()._camTypeNew, World::CamGunner);
  world()._camTypeOld = World::CamInternal;
  world()._camTypeNew = World::CamExternal;
  // The switch happens strictly above one half: 0.5 still gives the old type, 0.51 the new one.
  const struct {
    float transition;
    int type;
  } cases[] = {{0.0f, World::CamInternal}, {0.5f, World::CamInternal}, {0.51f, World::CamExternal},
               {1.0f, World::CamExternal}};
  for (const auto &c : cases) {
    world()._camTypeTransition = c.transition;
    EXPECT_EQ(world().GetCameraTypeBlended(), c.type) << c.transition;
  }
}

} // namespace worldsoundtest
