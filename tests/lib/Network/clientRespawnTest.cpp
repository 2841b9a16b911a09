// The client's respawn queue: due times from the mission's and the
// vehicle's delays, the shared due time of a vehicle and its respawn unit,
// and the walk that hands due entries to the processing, drops the ones
// that cannot respawn and takes a crew's second entry along at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"

namespace {

using clientmsgtest::ClientMessagesTest;

// A network manager whose respawn delay the test sets and whose client is
// the test's.
class DelayNetwork : public NetworkManager {
public:
  // A person's due time is built from this delay, in seconds, while a vehicle brings its own
  // respawnDelay. At the default of 0 a person is due the moment he is queued.
  float GetRespawnDelay() const override { return delay; }
  NetworkClient *GetClient() const override { return client; }
  float delay = 0.0f;
  NetworkClient *client = nullptr;
};

// A world whose real player and camera's unit the test names.
class RespawnPlayerWorld : public entitytest::WorldDouble {
public:
  // A person queued while he is this object gets the player mark on his entry, and the player's
  // countdown looks for that mark.
  Object *GetRealPlayer() const override { return realPlayer; }
  // The vehicle countdown starts from this brain: null stands for no unit under the camera and
  // gives -1.
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  Object *realPlayer = nullptr;
  AIBrain *cameraBrain = nullptr;
};

// A client whose processing records the objects it was given and makes
// the new object only when the test says so.
class RecordingClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  Person *ProcessRespawn(const NetworkRespawnEntry &item) override {
    // The object is recorded before make is looked at, so a failed attempt shows up in processed
    // too. That lets a test tell an entry that was tried and dropped from one that was dropped
    // untried.
    processed.push_back(item.object.GetLink());
    return make ? madePerson : nullptr;
  }
  // The new vehicle takes the wreck's respawn unit, as the real one does.
  Transport *ProcessVehicleRespawn(const NetworkRespawnEntry &item) override {
    processed.push_back(item.object.GetLink());
    if (!make) return nullptr;
    // The entry links to a plain NetworkObject, so the wreck's respawnUnit can be reached only
    // through the cast.
    if (auto *wreck = dynamic_cast<Transport *>(item.object.GetLink())) madeVehicle->respawnUnit = wreck->respawnUnit;
    return madeVehicle;
  }
  // These raw pointers serve for comparison and keep nothing alive, so a test has to hold its own
  // Refs until it has compared them.
  std::vector<NetworkObject *> processed;
  bool make = true;
  Person *madePerson = nullptr;
  Transport *madeVehicle = nullptr;
};

class ClientRespawnTest : public ClientMessagesTest {
protected:
  // The base fixture comes up first, then its client is replaced by the recording one, and the
  // manager and the world are swapped in last. The old manager and world are remembered because
  // both are global and TearDown has to put them back.
  void SetUp() override {
    ClientMessagesTest::SetUp();
    auto recording = std::make_unique<RecordingClient>(nullptr, 0);
    // A fatal assertion in SetUp keeps the test body from running, so no test works with a client
    // that lacks its formats.
    ASSERT_EQ(clienttest::ReceiveServerFormats(*recording), NMTN - 4);
    // The raw pointer is taken before the move. Ownership passes to the base fixture's client
    // while the object stays where it is, so rec remains valid until client is reset.
    rec = recording.get();
    client = std::move(recording);
    // In this state entries are both queued and processed; a test of the state gate sets another
    // one itself.
    rec->SetClientState(NCSBriefingRead);
    network.client = rec;
    _previousNetwork = NetworkManager::SetInstance(&network);
    _previousWorld = GWorld;
    GWorld = &world;
    group = new AIGroup();
    madePerson = NewPerson({1, 90}, nullptr);
    madeVehicle = NewVehicle({1, 91});
    rec->madePerson = madePerson.GetRef();
    rec->madeVehicle = madeVehicle.GetRef();
  }
  void TearDown() override {
    // The brains are taken from the people while the test's world and manager are still installed;
    // only then do the previous ones return and the client go.
    for (Ref<Person> &person : people) person->SetBrain(nullptr);
    GWorld = _previousWorld;
    NetworkManager::SetInstance(_previousNetwork);
    network.client = nullptr;
    client.reset();
    ClientMessagesTest::TearDown();
  }
  // A local person with a unit in the test's group (or none).
  Ref<Person> NewPerson(NetworkId id, AIGroup *in) {
    Ref<Person> person = new Person(nullptr, nullptr, CreateObjectId{});
    person->SetNetworkId(id);
    person->SetLocal(true);
    Ref<AIBrain> brain = new AIBrain();
    // A null group is allowed and gives a unit without one, which is the case the missing group
    // report needs.
    brain->SetGroup(in);
    person->SetBrain(brain);
    brain->SetPerson(person);
    // The two lists hold references beside the caller's, so a person outlives the loop body that
    // made him. A test that wants him gone must drop the one in people as well.
    brains.push_back(brain);
    people.push_back(person);
    return person;
  }
  // Unlike a person, a vehicle is not kept in a list here: the returned Ref is the one the test
  // holds, and clearing it is enough to make the wreck disappear.
  Ref<Transport> NewVehicle(NetworkId id, float delay = 0.0f) {
    Ref<Transport> vehicle = new Transport(nullptr, nullptr, CreateObjectId{});
    vehicle->SetNetworkId(id);
    vehicle->SetLocal(true);
    vehicle->respawnSide = 1;
    vehicle->respawnDelay = delay;
    return vehicle;
  }
  // The person seated in the vehicle as its respawn unit, waiting.
  void Crew(Person *person, Transport *vehicle) {
    person->GetBrain()->SetInVehicle(vehicle);
    person->GetBrain()->SetLifeState(2);
    // This link is what ties the two entries together. Sitting in the vehicle is not enough, as
    // the end of the shared due time test shows.
    vehicle->respawnUnit = SoftLink<Object>(person);
  }
  std::vector<NetworkObject *> Queued() const {
    std::vector<NetworkObject *> objects;
    for (const NetworkRespawnEntry &entry : rec->GetRespawnQueue()) objects.push_back(entry.object.GetLink());
    return objects;
  }
  // The entry goes straight into the queue, past AddRespawnPerson and AddRespawnVehicle. So there
  // is no check for a local object, no shared due time and no player mark, and a test decides the
  // order and the times itself.
  void Queue(NetworkObject *object, bool vehicle, int32_t time) {
    NetworkRespawnEntry entry;
    entry.object = SoftLink<NetworkObject>(object);
    entry.vehicle = vehicle;
    entry.time = time;
    rec->GetRespawnQueue().Add(entry);
  }

  DelayNetwork network;
  RespawnPlayerWorld world;
  RecordingClient *rec = nullptr;
  Ref<AIGroup> group;
  Ref<Person> madePerson;
  Ref<Transport> madeVehicle;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<Person>> people;

private:
  NetworkManager *_previousNetwork = nullptr;
  World *_previousWorld = nullptr;
};

// The result is in milliseconds: 10 s times 0.5 from 1000 gives 6000, and 1.5 ms from 1000 gives
// 1002, so the fraction is not cut off. A negative, infinite or NaN input means due now. A sum too
// large for int32_t stops at its maximum, as with 1000 ms added to 10 below it.
TEST(ClientRespawnDueTime, DelayTimesFactorFromNowClampedAndSafe) {
  constexpr int32_t top = std::numeric_limits<int32_t>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int32_t now;
    float delay, factor;
    int32_t due;
  };
  for (const Case c : {Case{1000, 10.0f, 0.5f, 6000}, Case{1000, 0.0015f, 1.0f, 1002}, Case{1000, -3.0f, 1.0f, 1000},
                       Case{1000, nan, 1.0f, 1000}, Case{1000, inf, 1.0f, 1000}, Case{1000, 10.0f, nan, 1000},
                       Case{0, 1e9f, 1.0f, top}, Case{top - 10, 1.0f, 1.0f, top}}) {
    SCOPED_TRACE(c.delay);
    EXPECT_EQ(NetworkClientEndpoint::RespawnDueTime(c.now, c.delay, c.factor), c.due);
  }
}

// The 10 s of the mission times the factor 0.5 make 5000 ms from now. The world names this person
// as the real player before he is queued, which is what sets the player mark.
TEST_F(ClientRespawnTest, APersonIsQueuedAfterTheMissionDelayTimesTheFactor) {
  network.delay = 10.0f;
  Ref<Person> person = NewPerson({7, 3}, group);
  world.realPlayer = person.GetRef();
  rec->AddRespawnPerson(person, Vector3P(4, 0, 5), 0.5f);
  ASSERT_EQ(rec->GetRespawnQueue().Size(), 1);
  const NetworkRespawnEntry &entry = rec->GetRespawnQueue()[0];
  EXPECT_EQ(entry.time, clock.now + 5000);
  EXPECT_FALSE(entry.vehicle);
  EXPECT_TRUE(entry.player);
  EXPECT_EQ(entry.position.Z(), 5.0f);
  EXPECT_TRUE(clock.Logged("to respawn queue"));
  EXPECT_TRUE(clock.Logged("(7:3)"));
  EXPECT_FALSE(Reported("Respawning unit with no group"));
  // Queued once, however often asked.
  rec->AddRespawnPerson(person, Vector3P(4, 0, 5), 0.5f);
  EXPECT_EQ(rec->GetRespawnQueue().Size(), 1);
}

// Both objects fail the check for being local. It reports the failed condition by its text and
// returns without an entry, so the queue stays empty for the person and for the wreck.
TEST_F(ClientRespawnTest, AnotherMachinesSoldierOrWreckIsNotQueued) {
  Ref<Person> person = NewPerson({5, 3}, group);
  person->SetLocal(false);
  Ref<Transport> wreck = NewVehicle({5, 4});
  wreck->SetLocal(false);
  rec->AddRespawnPerson(person, Vector3P(0, 0, 0), 1.0f);
  rec->AddRespawnVehicle(wreck, Vector3P(0, 0, 0), 1.0f);
  EXPECT_EQ(rec->GetRespawnQueue().Size(), 0);
  EXPECT_TRUE(Reported("soldier->IsLocal()"));
  EXPECT_TRUE(Reported("vehicle->IsLocal()"));
}

TEST_F(ClientRespawnTest, AUnitWithoutGroupIsReportedAndStillQueued) {
  Ref<Person> person = NewPerson({7, 3}, nullptr);
  rec->AddRespawnPerson(person, Vector3P(0, 0, 0), 1.0f);
  EXPECT_TRUE(Reported("Respawning unit with no group"));
  EXPECT_EQ(rec->GetRespawnQueue().Size(), 1);
}

// Both orders of queueing are tried with either side having the longer delay, because the second
// entry may have to raise the first. With 30 s for the person and 2 s for the vehicle queued
// first, the vehicle's entry stands at 2000 and moves to 30000 when the person joins it.
TEST_F(ClientRespawnTest, AVehicleAndItsWaitingRespawnUnitShareTheLaterDueTime) {
  struct Case {
    bool vehicleFirst;
    float personDelay, vehicleDelay;
  };
  for (const Case c : {Case{true, 5.0f, 20.0f}, Case{false, 5.0f, 20.0f}, Case{true, 30.0f, 2.0f},
                       Case{false, 30.0f, 2.0f}}) {
    SCOPED_TRACE(testing::Message() << c.vehicleFirst << " " << c.personDelay << " " << c.vehicleDelay);
    // The rounds use the same ids and count the entries, so leftovers of the round before must go
    // first.
    rec->ClearRespawnQueue();
    network.delay = c.personDelay;
    Ref<Person> person = NewPerson({7, 3}, group);
    Ref<Transport> vehicle = NewVehicle({7, 4}, c.vehicleDelay);
    Crew(person, vehicle);
    if (c.vehicleFirst) rec->AddRespawnVehicle(vehicle, Vector3P(0, 0, 0), 1.0f);
    rec->AddRespawnPerson(person, Vector3P(0, 0, 0), 1.0f);
    if (!c.vehicleFirst) rec->AddRespawnVehicle(vehicle, Vector3P(0, 0, 0), 1.0f);
    ASSERT_EQ(rec->GetRespawnQueue().Size(), 2);
    const int32_t later = clock.now + int32_t(std::max(c.personDelay, c.vehicleDelay) * 1000);
    EXPECT_EQ(rec->GetRespawnQueue()[0].time, later);
    EXPECT_EQ(rec->GetRespawnQueue()[1].time, later);
    EXPECT_TRUE(clock.Logged("*** Adding vehicle"));
  }
  // A vehicle of which he is no respawn unit keeps its own time.
  rec->ClearRespawnQueue();
  network.delay = 5.0f;
  Ref<Person> person = NewPerson({7, 5}, group);
  Ref<Transport> other = NewVehicle({7, 6}, 20.0f);
  // He sits in the vehicle but its respawnUnit was not set, so the two entries keep 20000 and
  // 5000.
  person->GetBrain()->SetInVehicle(other);
  rec->AddRespawnVehicle(other, Vector3P(0, 0, 0), 1.0f);
  rec->AddRespawnPerson(person, Vector3P(0, 0, 0), 1.0f);
  EXPECT_EQ(rec->GetRespawnQueue()[0].time, clock.now + 20000);
  EXPECT_EQ(rec->GetRespawnQueue()[1].time, clock.now + 5000);
}

// A vanished body or wreck and a person without a brain are each reported with their own text.
// Entries met in a state that does not respawn leave without a report. Either way the entry is
// gone and the processing is not called.
TEST_F(ClientRespawnTest, EntriesThatCannotRespawnAreDroppedWithTheirReason) {
  struct Case {
    const char *name;
    int32_t state;
    bool vehicle, gone, noUnit;
    const char *report;
  };
  for (const Case c : {Case{"body", NCSBriefingRead, false, true, false, "Respawn failed - body disappeared"},
                       Case{"unit", NCSBriefingRead, false, false, true, "Respawn failed - unit disappeared"},
                       Case{"wreck", NCSBriefingRead, true, true, false, "Respawn failed - wreck disappeared"},
                       Case{"state", NCSGameFinished, false, false, false, nullptr},
                       Case{"state vehicle", NCSBriefingShown, true, false, false, nullptr}}) {
    SCOPED_TRACE(c.name);
    clock.errors.clear();
    rec->processed.clear();
    rec->SetClientState(c.state);
    Ref<Person> person = NewPerson({7, 3}, group);
    Ref<Transport> wreck = NewVehicle({7, 4});
    if (c.noUnit) person->SetBrain(nullptr);
    NetworkObject *object = c.vehicle ? static_cast<NetworkObject *>(wreck.GetRef()) : person.GetRef();
    Queue(object, c.vehicle, clock.now);
    if (c.gone && c.vehicle) wreck = nullptr;
    if (c.gone && !c.vehicle) {
      // The references in person and people both have to go before the entry's link can turn
      // empty. He was the last one added, so pop_back removes him and not an earlier person. His
      // brain stays in brains, so the test relies on a brain not keeping its person alive.
      person->SetBrain(nullptr);
      people.pop_back();
      person = nullptr;
    }
    rec->ProcessRespawnQueue();
    EXPECT_EQ(rec->GetRespawnQueue().Size(), 0);
    EXPECT_TRUE(rec->processed.empty());
    if (c.report) EXPECT_TRUE(Reported(c.report));
    else EXPECT_FALSE(Reported("Respawn failed"));
  }
}

// An entry is due when its time is not after the clock: now - 1 and now itself are processed and
// now + 1 stays. The waiting entry lies between the two due ones, so the walk must go on past it
// and cope with the removal of the first.
TEST_F(ClientRespawnTest, DueEntriesAreProcessedOnceAndLaterOnesWait) {
  Ref<Person> early = NewPerson({7, 1}, group);
  Ref<Person> late = NewPerson({7, 2}, group);
  Ref<Transport> wreck = NewVehicle({7, 3});
  Queue(early, false, clock.now - 1);
  Queue(late, false, clock.now + 1);
  Queue(wreck, true, clock.now);
  rec->ProcessRespawnQueue();
  EXPECT_EQ(rec->processed, (std::vector<NetworkObject *>{early.GetRef(), wreck.GetRef()}));
  EXPECT_EQ(Queued(), (std::vector<NetworkObject *>{late.GetRef()}));
  // An entry whose new object cannot be made is dropped, not retried
  // every frame.
  clock.now += 5;
  // With five more milliseconds the late entry is due, but its processing now returns null. One
  // record in processed and an empty queue show a single attempt.
  rec->make = false;
  rec->processed.clear();
  rec->ProcessRespawnQueue();
  EXPECT_EQ(rec->processed, (std::vector<NetworkObject *>{late.GetRef()}));
  EXPECT_TRUE(Queued().empty());
}

TEST_F(ClientRespawnTest, ACrewsSecondEntryIsProcessedAtOnceWithoutSkippingOthers) {
  // The crew's other entry lies before and after the walk's index.
  for (bool personFirst : {true, false}) {
    SCOPED_TRACE(personFirst);
    rec->ClearRespawnQueue();
    rec->processed.clear();
    Ref<Person> other = NewPerson({7, 1}, group);
    Ref<Person> driver = NewPerson({7, 2}, group);
    Ref<Transport> wreck = NewVehicle({7, 3});
    Ref<Person> last = NewPerson({7, 4}, group);
    Crew(driver, wreck);
    // The person's entry is not yet due: the vehicle's takes it along.
    Queue(other, false, clock.now);
    // With the driver ahead, the queue is other, driver, wreck, last. Processing the wreck removes
    // an entry in front of the walk's place, and last would be passed over if the index did not
    // follow. With the driver behind the wreck the index needs no such correction.
    if (personFirst) Queue(driver, false, clock.now + 100);
    Queue(wreck, true, clock.now);
    if (!personFirst) Queue(driver, false, clock.now + 100);
    Queue(last, false, clock.now);
    rec->ProcessRespawnQueue();
    EXPECT_EQ(rec->processed,
              (std::vector<NetworkObject *>{other.GetRef(), wreck.GetRef(), driver.GetRef(), last.GetRef()}));
    EXPECT_EQ(rec->GetRespawnQueue().Size(), 0);
  }
  // A due person takes his queued vehicle along.
  rec->processed.clear();
  Ref<Person> driver = NewPerson({8, 2}, group);
  Ref<Transport> wreck = NewVehicle({8, 3});
  Crew(driver, wreck);
  // Now the vehicle is the one not yet due, and it lies ahead of the driver; it is still processed
  // second, since his entry is what brings it in.
  Queue(wreck, true, clock.now + 100);
  Queue(driver, false, clock.now);
  rec->ProcessRespawnQueue();
  EXPECT_EQ(rec->processed, (std::vector<NetworkObject *>{driver.GetRef(), wreck.GetRef()}));
  EXPECT_EQ(rec->GetRespawnQueue().Size(), 0);
}

// The calls go through the manager to the client that GetClient returns. The wreck has no respawn
// unit, so the entries keep their own times: 2 s of the mission for the person, 1 s of its own for
// the vehicle, neither scaled.
TEST_F(ClientRespawnTest, TheManagerQueuesOnlyInTheClientsGameStates) {
  network.delay = 2.0f;
  struct Case {
    int32_t state;
    bool queued;
  };
  for (const Case c : {Case{NCSMissionReceived, false}, Case{NCSGameLoaded, true}, Case{NCSBriefingRead, true},
                       Case{NCSGameFinished, false}}) {
    SCOPED_TRACE(c.state);
    rec->ClearRespawnQueue();
    rec->SetClientState(c.state);
    Ref<Person> person = NewPerson({7, 3}, group);
    Ref<Transport> wreck = NewVehicle({7, 4}, 1.0f);
    NetworkManager &manager = network;
    manager.Respawn(person, Vector3P(1, 0, 1));
    manager.RespawnVehicle(wreck, Vector3P(1, 0, 1));
    EXPECT_EQ(rec->GetRespawnQueue().Size(), c.queued ? 2 : 0);
    if (c.queued) {
      EXPECT_EQ(rec->GetRespawnQueue()[0].time, clock.now + 2000);
      EXPECT_EQ(rec->GetRespawnQueue()[1].time, clock.now + 1000);
    }
  }
}

TEST_F(ClientRespawnTest, ThePlayersCountdownIsTheFirstPlayerEntrysSecondsLeft) {
  Ref<Person> other = NewPerson({7, 1}, group);
  Ref<Person> player = NewPerson({7, 2}, group);
  Ref<Transport> wreck = NewVehicle({7, 4});
  const NetworkManager &manager = network;
  EXPECT_EQ(rec->GetRespawnRemainingTime(), -1.0f);
  EXPECT_EQ(manager.GetRespawnRemainingTime(), -1.0f);
  EXPECT_EQ(manager.GetVehicleRespawnRemainingTime(), -1.0f);
  // Entries that are not the player's are passed over.
  Queue(other, false, clock.now + 100);
  Queue(wreck, true, clock.now + 200);
  EXPECT_EQ(rec->GetRespawnRemainingTime(), -1.0f);
  struct Case {
    int32_t dueIn;
    float seconds;
  };
  // An overdue entry counts below zero instead of stopping there: 500 ms late gives -0.5.
  for (const Case c : {Case{2500, 2.5f}, Case{-500, -0.5f}, Case{0, 0.0f}}) {
    SCOPED_TRACE(c.dueIn);
    while (rec->GetRespawnQueue().Size() > 2) rec->GetRespawnQueue().Delete(2);
    Queue(player, false, clock.now + c.dueIn);
    // Queue leaves the mark unset, so it is put on by hand; index 2 is the new entry, behind the
    // other person and the wreck.
    rec->GetRespawnQueue()[2].player = true;
    EXPECT_EQ(rec->GetRespawnRemainingTime(), c.seconds);
    EXPECT_EQ(manager.GetRespawnRemainingTime(), c.seconds);
  }
  // The first of two player entries counts.
  Queue(player, false, clock.now + 9000);
  rec->GetRespawnQueue()[3].player = true;
  // Index 2 still holds the last case, due now, so the answer is 0 and not the 9 seconds of the
  // entry behind it.
  EXPECT_EQ(manager.GetRespawnRemainingTime(), 0.0f);
}

// The way goes from the camera's brain to the vehicle it sits in and from there to that vehicle's
// entry. A break at any step gives -1.
TEST_F(ClientRespawnTest, TheVehicleCountdownFollowsTheTransportOfTheCamerasUnit) {
  Ref<Person> person = NewPerson({7, 1}, group);
  Ref<Transport> car = NewVehicle({7, 4}), truck = NewVehicle({7, 5});
  // The truck's entry first: only the camera's unit's car counts.
  Queue(truck, true, clock.now + 1000);
  Queue(car, true, clock.now + 4000);
  const NetworkManager &manager = network;
  EXPECT_EQ(manager.GetVehicleRespawnRemainingTime(), -1.0f) << "no unit under the camera";
  world.cameraBrain = person->GetBrain();
  EXPECT_EQ(manager.GetVehicleRespawnRemainingTime(), -1.0f) << "the unit is on foot";
  person->GetBrain()->SetInVehicle(car);
  EXPECT_EQ(manager.GetVehicleRespawnRemainingTime(), 4.0f);
  clock.now += 5000;
  // This -1 is a true countdown and not the sign of a missing entry: the car was due at 4000 and
  // the clock has moved by 5000. The truck, due at 1000, gives -4 in the same way.
  EXPECT_EQ(manager.GetVehicleRespawnRemainingTime(), -1.0f);
  person->GetBrain()->SetInVehicle(truck);
  EXPECT_EQ(manager.GetVehicleRespawnRemainingTime(), -4.0f);
  // An empty queue answers -1 for both.
  rec->ClearRespawnQueue();
  EXPECT_EQ(manager.GetVehicleRespawnRemainingTime(), -1.0f);
  EXPECT_EQ(manager.GetRespawnRemainingTime(), -1.0f);
}

}  // namespace
