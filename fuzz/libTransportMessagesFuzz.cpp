// Crewed vehicle, turret and door messages as a peer may send them: the
// updates 94 and 236, the turret's update 100, position update 191 and
// creation 180, and the door's position update 237, with ids naming
// nothing, the vehicle's own crew or another vehicle's, arrays of any
// length, any floats and integers; received by a remote vehicle with crew,
// its turrets and a door, then one simulation step. Afterwards every person
// sits in at most one seat of the two vehicles.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/door.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// The run takes the first turret and its first nested turret without checking that they exist, and
// seats persons in cargo seats 0 and 1, so Main, Top and at least two cargo seats must stay in
// this text.
const char TransportMessagesFuzzConfig[] = R"(
class CfgVehicles {
  class FuzzVehicle {
    scope = 2; simulation = "tank"; side = 6; hasDriver = 1; transportSoldier = 3; fuelCapacity = 50;
    class Turrets { class Main { primaryGunner = 1; class Turrets { class Top { class Turrets {}; }; }; }; };
  };
};
)";

// Registers itself as the network manager for as long as it lives, so that ids read from messages
// are looked up in its own list.
class TransportMessagesFuzzNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager it replaces; the destructor puts that one back, so
  // instances must be destroyed in reverse order of creation.
  TransportMessagesFuzzNetwork() : _previous(SetInstance(this)) {}
  ~TransportMessagesFuzzNetwork() override { SetInstance(_previous); }
  Object *GetObject(const NetworkId &id) const override {
    // An id that is not listed yields null, which is how ids naming nothing reach the receiving
    // code.
    for (const auto &[key, object] : objects)
      if (key == id) return object;
    return nullptr;
  }
  // Plain pointers without ownership: the Refs held in TransportMessagesFuzzRun keep the objects
  // alive.
  std::vector<std::pair<NetworkId, Object *>> objects;

private:
  NetworkManager *_previous;
};

// Built from a null config entry, so the members set in the constructor take the place of loaded
// values.
class TransportMessagesFuzzType : public EntityAIType {
public:
  TransportMessagesFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Mostly yields ids near the registered ones, which are creator 1 with numbers 0 to 10. Bytes 7
// and 15 give {1, 3}, the first person; creator 0 or number 11 names nothing.
NetworkId TransportMessagesFuzzId(FuzzBytes &in) {
  const uint8_t pick = in.Byte();
  if (pick < 224) return NetworkId{int32_t(pick % 2), int32_t(in.Byte() % 12)};
  // Braced initialisers are evaluated left to right, so the creator is read before the number.
  return NetworkId{in.Int(), in.Int()};
}

float TransportMessagesFuzzFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.125f); }

// Counts the seats of the vehicle the person takes.
class SeatCount : public ITurretFunc {
public:
  explicit SeatCount(const Person *person) : _person(person) {}
  // Returns false on a match too, because a person wrongly seated in two turrets must be counted
  // twice.
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (context._turret && context._turret->GetGunner() == _person) ++count;
    return false;
  }
  int count = 0;

private:
  const Person *_person;
};

// Each comparison adds 0 or 1: a person who both drives and sits in cargo seat 1 gives 2. The
// person must not be null, or empty seats would count. The effective commander is not looked at,
// as that role is no seat here.
int SeatsOf(const Transport &vehicle, const Person *person) {
  SeatCount seats(person);
  vehicle.ForEachTurret(seats);
  int count = seats.count + (vehicle.GetDriver() == person);
  for (int i = 0; i < vehicle.GetMaxCargo(); ++i) count += vehicle.GetCargoMan(i) == person;
  return count;
}

void TransportMessagesFuzzRun(FuzzBytes &in) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    // Declared first in the block and so destroyed last, after the vehicles, door and persons
    // declared below it.
    TransportMessagesFuzzNetwork network;
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzVehicle";
    Ref<TransportType> type = new TransportType(cls);
    type->Load(cls, "");
    Ref<DoorType> doorType = new DoorType(cls);
    doorType->Load(cls, "");
    static Ref<TransportMessagesFuzzType> personType = new TransportMessagesFuzzType();
    // The first vehicle receives the messages; the second is there so that ids can name another
    // vehicle or its crew.
    Ref<Transport> vehicles[2] = {new Transport(type, nullptr, true), new Transport(type, nullptr, true)};
    Ref<Door> door = new Door(doorType, nullptr, true);
    Ref<Object> known[3] = {vehicles[0].GetRef(), vehicles[1].GetRef(), door.GetRef()};
    for (int i = 0; i < 3; ++i) {
      known[i]->SetNetworkId(NetworkId{1, i});
      // Marked not local, so the three objects take updates as remote copies.
      known[i]->SetLocal(false);
      network.objects.push_back({NetworkId{1, i}, known[i]});
    }
    // Eight persons, some with brains; a few seated in either vehicle.
    std::vector<Ref<Person>> persons;
    std::vector<Ref<AIBrain>> brains;
    Ref<AIGroup> group = new AIGroup();
    for (int i = 0; i < 8; ++i) {
      Ref<Person> person = new Person(nullptr, personType, CreateObjectId{});
      // Numbers go on after the two vehicles and the door, so person i has id 3 + i and the eight
      // persons take 3 to 10.
      person->SetNetworkId(NetworkId{1, 3 + i});
      person->SetLocal(in.Byte() % 4 != 0);
      if (in.Byte() & 1) {
        // Brain and person are linked both ways; the person's side is cleared again at the end of
        // the run.
        Ref<AIBrain> brain = new AIBrain();
        brain->SetPerson(person);
        person->SetBrain(brain);
        group->AddUnit(brain);
        brains.push_back(brain);
      }
      network.objects.push_back({NetworkId{1, 3 + i}, person.GetRef()});
      persons.push_back(person);
    }
    // Persons 0 to 4 start seated, 5 to 7 start outside. A message can therefore name someone
    // free, someone already in this vehicle or someone in the other one.
    vehicles[0]->SetDriver(persons[0]);
    vehicles[0]->SetCargoMan(1, persons[1]);
    vehicles[0]->GetTurrets()[0]->SetGunner(persons[2]);
    vehicles[1]->SetDriver(persons[3]);
    vehicles[1]->SetCargoMan(0, persons[4]);
    if (in.Byte() & 1) world.SetRealPlayer(persons[in.Byte() % 8]);

    const int32_t types[] = {NMTUpdateTransport, NMTUpdateDoor,         NMTUpdateTurret,
                             NMTUpdatePositionTurret, NMTCreateTurret, NMTUpdatePositionDoor};
    for (int round = 0; round < 4 && in.More(); ++round) {
      // The divisor must equal the number of entries in the table above.
      const int32_t messageType = types[in.Byte() % 6];
      // Start from what an owner sends, so that nested messages are there.
      Turret *turret = in.Byte() & 1 ? vehicles[0]->GetTurrets()[0].GetRef()
                                     : vehicles[0]->GetTurrets()[0]->GetTurrets()[0].GetRef();
      // A creation message also gets a turret as target, but only to fill the message; receiving
      // it goes through the static factory instead.
      NetworkObject *target = messageType == NMTUpdateDoor || messageType == NMTUpdatePositionDoor
                                  ? static_cast<NetworkObject *>(door.GetRef())
                              : messageType == NMTUpdateTransport ? static_cast<NetworkObject *>(vehicles[0].GetRef())
                                                                  : turret;
      const NetworkMessageClass cls = messageType == NMTCreateTurret          ? NMCCreate
                                      : messageType == NMTUpdatePositionTurret ? NMCUpdatePosition
                                      : messageType == NMTUpdatePositionDoor   ? NMCUpdatePosition
                                                                               : NMCUpdateGeneric;
      const NetworkMessageFormat *format = GetNetworkMessageFormat(messageType);
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
      if (!format || !message) continue;
      // When the bit is clear, the message keeps the contents it was created with, and nested
      // messages may be missing.
      if (in.Byte() & 1) {
        NetworkMessageContext send(message.get(), format, cls, true);
        (void)target->TransferMsg(send);
      }
      if (auto *m = dynamic_cast<NetworkMessageUpdateTransport *>(message.get())) {
        m->driver = TransportMessagesFuzzId(in);
        m->effCommander = TransportMessagesFuzzId(in);
        // Replacing the arrays drops whatever the send step put there, so the length comes from
        // the input alone. A byte of 13 gives five ids for three cargo seats.
        m->manCargo = AutoArray<NetworkId>();
        for (int i = in.Byte() % 8; i > 0; --i) m->manCargo.Add(TransportMessagesFuzzId(in));
        m->cargoLocked = AutoArray<bool>();
        for (int i = in.Byte() % 8; i > 0; --i) m->cargoLocked.Add(in.Byte() & 1);
        m->comFireTarget = TransportMessagesFuzzId(in);
        // Mostly -1 to 3, for instance 9 % 5 - 1 = 3; first bytes from 200 up let any integer
        // through.
        m->lock = in.Byte() < 200 ? int32_t(in.Byte() % 5) - 1 : in.Int();
        m->driverHiddenWanted = TransportMessagesFuzzFloat(in);
        m->fuel = TransportMessagesFuzzFloat(in);
        m->engineOff = in.Byte() & 1;
        m->respawnUnit = TransportMessagesFuzzId(in);
        m->respawnDelay = TransportMessagesFuzzFloat(in);
        m->respawnCount = in.Int();
      } else if (auto *t = dynamic_cast<NetworkMessageUpdateTurret *>(message.get())) {
        t->gunner = TransportMessagesFuzzId(in);
        t->locked = in.Byte() & 1;
        t->crewHiddenWanted = TransportMessagesFuzzFloat(in);
        // One byte value in four removes the nested weapons message, so the receiver also meets an
        // update without it.
        if (in.Byte() % 4 == 0) t->weapons.message = nullptr;
      } else if (auto *p = dynamic_cast<NetworkMessageUpdatePositionTurret *>(message.get())) {
        p->gunStabilized = in.Byte() & 1;
        p->yRotWanted = TransportMessagesFuzzFloat(in);
        p->xRotWanted = TransportMessagesFuzzFloat(in);
      } else if (auto *c = dynamic_cast<NetworkMessageCreateTurret *>(message.get())) {
        c->vehicle = TransportMessagesFuzzId(in);
        // Adds up to 23 steps to any path the send step left, though the turret tree is only two
        // levels deep. Steps are mostly -1 to 2, so negative and too large indices both come up.
        for (int i = in.Byte() % 24; i > 0; --i) c->path.Add(in.Byte() < 240 ? int(in.Byte() % 4) - 1 : in.Int());
        c->objectCreator = in.Int();
        c->objectId = in.Int();
      }
      NetworkMessageContext receive(message.get(), format, cls, false);
      if (messageType == NMTCreateTurret)
        (void)Turret::CreateFromMessage(receive);
      else
        (void)target->TransferMsg(receive);
      // Measured after the message was applied, through a fresh context, so the object's new state
      // is compared with the values it has just received.
      NetworkMessageContext error(message.get(), format, cls, false);
      (void)target->CalculateError(error);
      (void)message->CalculateError(*message);
    }
    // One step after all rounds, so the effects of several messages are simulated together.
    for (Transport *vehicle : {vehicles[0].GetRef(), vehicles[1].GetRef(), static_cast<Transport *>(door.GetRef())})
      vehicle->Simulate(0.05f, SimulationImportance(0));
    // No seat at all is fine, since a message may move a person out; only a second seat is an
    // error. The door's seats are not counted.
    for (const Person *person : persons)
      if (SeatsOf(*vehicles[0], person) + SeatsOf(*vehicles[1], person) > 1) std::abort();

    world.SetRealPlayer(nullptr);
    // Every seat is emptied, turrets included, before the Refs go, so that no crew reference
    // outlives the run.
    for (Transport *vehicle : {vehicles[0].GetRef(), vehicles[1].GetRef(), static_cast<Transport *>(door.GetRef())}) {
      vehicle->SetDriver(nullptr);
      vehicle->SetEffCommander(nullptr);
      for (int i = 0; i < vehicle->GetMaxCargo(); ++i) vehicle->SetCargoMan(i, nullptr);
      CleanUpGunner cleanUp;
      vehicle->ForEachTurret(cleanUp);
    }
    for (Person *person : persons) person->SetBrain(nullptr);
  }
  // The world is declared outside the inner block, so GWorld still points at a live world while
  // the objects are destroyed.
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfig(TransportMessagesFuzzConfig, 200000, data, size, TransportMessagesFuzzRun);
}
