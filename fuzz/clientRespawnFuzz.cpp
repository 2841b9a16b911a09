// Random sequences of deaths and respawn requests (delays of any value,
// NaN and infinities included), owner changes, bodies and wrecks added,
// objects vanishing, limits, client states and time jumps through the
// client's respawn queue and its body and wreck removal. After every step
// no object is queued twice and no object of another machine was deleted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz/fuzzBytes.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

// Gives the client's code its respawn delay and the way back to the client. The pointer is not
// owned and must be reset before the client goes.
class CrfManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  float GetRespawnDelay() const override { return delay; }
  NetworkClient *client = nullptr;
  float delay = 0.0f;
};

// New soldiers and vehicles made without a configuration.
class CrfClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  // The kind of the old object decides the new one: a Transport gives a Transport, anything else a
  // Person.
  Ref<Entity> NewRespawnEntity(const EntityAI &old) override {
    if (dynamic_cast<const Transport *>(&old)) return new Transport(nullptr, nullptr, CreateObjectId{});
    return new Person(nullptr, nullptr, CreateObjectId{});
  }
};

// The objects of a run; the made ones join them.
struct CrfPool {
  // Slots are set to null when an object goes away but never removed, so the vector is never empty
  // and the modulo that picks a slot stays valid.
  std::vector<Ref<Person>> persons;
  std::vector<Ref<Transport>> vehicles;
  // Kept apart from the persons because a brain is the way to find a newly made body: its
  // GetPerson is compared with the persons already held.
  std::vector<Ref<AIBrain>> brains;
};

// Links person and unit in both directions and records the brain. The person itself is left for
// the caller to add to the pool.
Ref<Person> CrfNewPerson(CrfPool &pool, AIGroup *group) {
  Ref<Person> person = new Person(nullptr, nullptr, CreateObjectId{});
  Ref<AIUnit> unit = new AIUnit(person.GetRef());
  person->SetBrain(unit.GetRef());
  if (group) group->AddUnit(unit.GetRef());
  pool.brains.push_back(unit.GetRef());
  return person;
}

// Person and brain must change sides together, or the client would see a person of one machine
// with a brain of another. A vehicle has its own flag alone.
void CrfSetLocal(Object &object, bool local) {
  object.SetLocal(local);
  if (auto *person = dynamic_cast<Person *>(&object))
    if (AIBrain *brain = person->GetBrain()) brain->SetAILocal(local);
}

// Entries whose object has vanished hold a null link and are passed over, so two of them do not
// count as a duplicate.
template <class Entries>
bool CrfUnique(const Entries &entries) {
  for (int i = 0; i < entries.Size(); ++i)
    for (int j = i + 1; j < entries.Size(); ++j)
      if (entries[i].object.GetLink() && entries[i].object.GetLink() == entries[j].object.GetLink()) return false;
  return true;
}

// NaN and infinities stay what they are under the factor, while finite values spread wider.
float CrfDelay(FuzzBytes &in) { return in.EdgeFloat() * 4.0f; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  CrfManager manager;
  NetworkManager *previousNetwork = NetworkManager::SetInstance(&manager);
  {
    // Client, group and pool live in this block, so they are destroyed while the world and the
    // manager are still installed.
    FuzzBytes in(data, size);
    CrfClient client(&manager, 0);
    client.SetCreatorId(7);
    client.SetOwnPlayer(7);
    client.OnClientStateChanged(NCSBriefingRead);
    manager.client = &client;
    Ref<AIGroup> group = new AIGroup(true);
    group->SetLocal(true);
    CrfPool pool;
    for (int i = 0; i < 4; ++i) {
      pool.persons.push_back(CrfNewPerson(pool, group));
      client.RegisterLocalObject(pool.persons.back().GetRef());
      Ref<Transport> vehicle = new Transport(nullptr, nullptr, CreateObjectId{});
      client.RegisterLocalObject(vehicle.GetRef());
      pool.vehicles.push_back(vehicle);
    }
    const int32_t states[] = {NCSBriefingRead, NCSGameLoaded, NCSBriefingShown, NCSGameFinished};
    // Includes no time at all, a step back and a very large leap, so queued times are met from
    // both sides.
    const int32_t jumps[] = {0, 500, 10001, -100, 1 << 30};
    for (int step = 0; step < 96 && in.More(); ++step) {
      // What another machine owns before the step, and which of them were
      // marked for deletion already.
      std::vector<std::pair<Ref<Entity>, bool>> remote;
      // The Ref keeps each object alive through the step, even if its pool slot is cleared, so the
      // check after the step can still read its flag.
      for (Ref<Person> &person : pool.persons)
        if (person && !person->IsLocal()) remote.push_back({person.GetRef(), person->IsMarkedForDelete()});
      for (Ref<Transport> &vehicle : pool.vehicles)
        if (vehicle && !vehicle->IsLocal()) remote.push_back({vehicle.GetRef(), vehicle->IsMarkedForDelete()});

      const size_t p = in.Byte() % pool.persons.size();
      const size_t v = in.Byte() % pool.vehicles.size();
      // Both pointers may be null after case 8. Some calls below pass them on as they are, so the
      // client also gets requests without an object.
      Person *person = pool.persons[p].GetRef();
      Transport *vehicle = pool.vehicles[v].GetRef();
      switch (in.Byte() % 10) {
      case 0: client.SetClientState(states[in.Byte() % 4]); break;
      case 1:
        // The delay is set before the request so that a client asking the manager during the call
        // already sees the new value.
        manager.delay = CrfDelay(in);
        if (person && person->GetBrain()) person->GetBrain()->SetLifeState(2);
        client.AddRespawnPerson(person, Vector3P(1, 0, 1), in.EdgeFloat());
        break;
      case 2:
        if (vehicle) {
          vehicle->respawnDelay = CrfDelay(in);
          vehicle->respawnSide = in.Byte() % 5;
          // Gives -1 to 2, so a negative count and zero are both drawn.
          vehicle->respawnCount = int32_t(in.Byte() % 4) - 1;
          vehicle->respawnUnit = SoftLink<Object>(in.Byte() & 1 ? person : nullptr);
          if (person && person->GetBrain() && (in.Byte() & 1)) person->GetBrain()->SetInVehicle(vehicle);
        }
        client.AddRespawnVehicle(vehicle, Vector3P(2, 0, 2), in.EdgeFloat());
        break;
      case 3:
        if (in.Byte() & 1) {
          if (person) CrfSetLocal(*person, !person->IsLocal());
        } else if (vehicle) {
          CrfSetLocal(*vehicle, !vehicle->IsLocal());
        }
        break;
      case 4: client.AddBody(person); break;
      case 5: client.AddWreck(vehicle); break;
      // Added in 64 bits and capped: two leaps of 1 << 30 come to 2147483648, one more than
      // int32_t holds.
      case 6: clock.now = int32_t(std::min<int64_t>(int64_t(clock.now) + jumps[in.Byte() % 5], INT32_MAX)); break;
      // Both limits lie between -3 and 2, so negative ones and zero occur too.
      case 7: client.SetBodiesOverLimit(int32_t(in.Byte() % 6) - 3), client.SetWrecksOverLimit(int32_t(in.Byte() % 6) - 3); break;
      case 8:
        // The object goes away.
        if (in.Byte() & 1) {
          // The brain is detached before the slot lets go of the person, but stays in pool.brains
          // and is still asked for a person later.
          if (person) person->SetBrain(nullptr);
          pool.persons[p] = nullptr;
        } else {
          pool.vehicles[v] = nullptr;
        }
        break;
      // Draw 9 alone runs the queue from here, so several requests can gather and the clock can
      // jump before it is worked off.
      default: client.ProcessRespawnQueue(); break;
      }
      // The respawned objects join the pool while it is small.
      if (pool.persons.size() < 12)
        for (const Ref<AIBrain> &brain : pool.brains)
          if (auto *made = dynamic_cast<Person *>(brain->GetPerson())) {
            // The size is tested once, before the loop over the four brains, so the pool can grow
            // from 11 to 15 at most. Null slots never match, since made is not null here.
            bool known = false;
            for (const Ref<Person> &held : pool.persons) known = known || held.GetRef() == made;
            if (!known) pool.persons.push_back(made);
          }

      if (!CrfUnique(client.GetRespawnQueue()) || !CrfUnique(client.GetBodies()) || !CrfUnique(client.GetWrecks()))
        std::abort();
      // An object marked before the step is exempt; one that was remote and unmarked must not have
      // become marked, whatever the step did.
      for (const auto &[entity, marked] : remote)
        if (!marked && entity->IsMarkedForDelete()) std::abort();
    }
    // Undoes the link made in CrfNewPerson while the client and the pool still exist.
    for (Ref<Person> &person : pool.persons)
      if (person) person->SetBrain(nullptr);
    // The client is destroyed at the end of this block but the manager is not, so GetClient must
    // already return null by then.
    manager.client = nullptr;
  }
  // Both globals point to objects on this stack frame and must be put back before it ends, or the
  // next run would find dangling pointers.
  NetworkManager::SetInstance(previousNetwork);
  GWorld = previousWorld;
  return 0;
}
