// The client's respawn queue: killed local persons and destroyed local
// vehicles wait here for their due time, and each frame the due entries
// are handed to the processing that makes the new soldier or vehicle. A
// person and the vehicle he respawns with share one due time and are
// processed together.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace {

// The source positions of the checks of this file.
constexpr const char *ClientRespawnFile = "Lib/Network/networkClient";
constexpr int ClientRespawnLocalLine = 3201;
constexpr int ClientRespawnGroupLine = 3202;
constexpr int ClientRespawnFailedLine = 3203;
constexpr int ClientRespawnUnitLine = 3204;
constexpr int ClientBodyLocalLine = 3205;
constexpr int ClientWreckLocalLine = 3206;
// A brain's life state while it waits for its respawn.
constexpr int RespawnLifeWaiting = 2;
// The vehicle list new soldiers and vehicles are announced in.
constexpr int32_t RespawnVehicleList = 0;
// The get-in position of a driver (AskForGetIn).
constexpr int32_t RespawnGetInDriver = 2;
// The unit's radio answer after its respawn.
constexpr int RespawnRadioAnswer = 4;
// Bodies and wrecks stay at least this long; a body scored this much or
// more is never removed by the limit.
constexpr int32_t BodyKeepMs = 10000;
constexpr float ImportantBodyScore = 1000.0f;
constexpr float TwoPi = 6.28318530718f;

// The mission's respawn gear by side: weapons, then magazines.
struct RespawnGearRow {
  int32_t side;
  const char *weapons;
  const char *magazines;
};
constexpr RespawnGearRow RespawnGearRows[] = {
    {0, "respawnWeaponsEast", "respawnMagazinesEast"},
    {1, "respawnWeaponsWest", "respawnMagazinesWest"},
    {2, "respawnWeaponsGuer", "respawnMagazinesGuer"},
    {3, "respawnWeaponsCiv", "respawnMagazinesCiv"},
};

// The object's network id for the log lines.
NetworkId RespawnId(const NetworkObject *object) { return object ? object->GetNetworkId() : NetworkId{}; }

// The side a respawned unit fights for: its centre's, else its own.
int32_t RespawnUnitSide(const AIBrain &unit) {
  const AIGroup *group = unit.GetGroup();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  return center ? center->GetSide() : unit.GetSide();
}

// A random heading: the random number times -2 pi.
Matrix3P RespawnOrientation() {
  const float heading = GRandGen.NextFloat() * -TwoPi;
  Matrix3P orientation;
  orientation.SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(std::sin(heading), 0, std::cos(heading)));
  return orientation;
}

// The new object takes the old one's script variable name, and the
// mission's variable of that name then names the new object.
void PassVariableName(EntityAI &from, EntityAI &to) {
  const RString name = from.GetVarName();
  if (name.IsEmpty()) return;
  to.SetVarName(name);
  if (GWorld) GWorld->SetMissionObjectVariable(name, &to);
}

void CopyEventHandlers(const EntityAI &from, EntityAI &to) {
  for (int event = 0; event < EntityEventCount; ++event) to.GetEventHandlers(event) = from.GetEventHandlers(event);
}

// The respawned object takes the old one's entry of the mission's vehicles.
void TakeMissionVehicleEntry(int index, Object *object) {
  if (GWorld && index >= 0 && index < GWorld->VehiclesMap().Size())
    GWorld->VehiclesMap()[index] = SoftLink<Object>(object);
}

// A text array of the mission's description; null when it has none.
ParamEntryPtr MissionTextArray(const char *name) {
  ParamEntryPtr entry = MissionConfig().FindEntry(name);
  return entry && entry->IsArray() ? entry : ParamEntryPtr();
}

// The name and id of an object for the queue's log lines.
std::string RespawnName(const Object *object) {
  if (!object) return "<null>";
  const RString name = object->GetDebugName();
  return name.Data() ? name.Data() : "";
}

// The vehicle the person sits in when it respawns with him as its respawn
// unit; null otherwise.
Transport *CrewRespawnVehicle(Person *person) {
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  if (!brain || !brain->IsInVehicle()) return nullptr;
  auto *transport = dynamic_cast<Transport *>(brain->GetVehicle());
  if (!transport || transport->respawnSide == EntityAI::SideUnknown) return nullptr;
  return transport->respawnUnit.GetLink() == person ? transport : nullptr;
}

// The respawn unit of the vehicle while he waits for his own respawn.
Person *WaitingRespawnUnit(Transport *vehicle) {
  auto *person = vehicle ? dynamic_cast<Person *>(vehicle->respawnUnit.GetLink()) : nullptr;
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain && brain->GetLifeState() == RespawnLifeWaiting ? person : nullptr;
}

// Whether the client takes respawn requests: states 8 to 10.
bool TakesRespawns(const NetworkClientEndpoint *client) {
  return client && client->GetClientState() >= NCSGameLoaded && client->GetClientState() <= NCSBriefingRead;
}

}  // namespace

int32_t NetworkClientEndpoint::RespawnDueTime(int32_t now, float delay, float factor) {
  const double ms = double(delay) * double(factor) * 1000.0;
  if (!std::isfinite(ms) || ms <= 0.0) return now;
  constexpr double limit = double(std::numeric_limits<int32_t>::max());
  const double due = double(now) + std::round(std::min(ms, limit));
  return int32_t(std::min(due, limit));
}

int NetworkClientEndpoint::FindRespawnEntry(const NetworkObject *object) const {
  if (!object) return -1;
  for (int i = 0; i < _respawnQueue.Size(); ++i)
    if (_respawnQueue[i].object.GetLink() == object) return i;
  return -1;
}

void NetworkClientEndpoint::AddRespawnPerson(Person *person, const Vector3P &position, float factor) {
  if (!person) return;
  if (!person->IsLocal()) {
    // Another machine's soldier is respawned by its owner.
    FailedCheck(ClientRespawnFile, ClientRespawnLocalLine, "soldier->IsLocal()");
    return;
  }
  if (FindRespawnEntry(person) >= 0) return;
  AIBrain *brain = person->GetBrain();
  if (!brain || !brain->GetGroup())
    FailedCheck(ClientRespawnFile, ClientRespawnGroupLine, "Respawning unit with no group");
  const float delay = NetworkManager::GetInstance().GetRespawnDelay();
  NetworkRespawnEntry entry;
  entry.object = SoftLink<NetworkObject>(person);
  entry.position = position;
  entry.time = RespawnDueTime(GetAppTimeMs(), delay, factor);
  entry.player = GWorld && GWorld->GetRealPlayer() == person;
  if (Transport *vehicle = CrewRespawnVehicle(person)) {
    const int v = FindRespawnEntry(vehicle);
    if (v >= 0 && _respawnQueue[v].vehicle) {
      const int32_t later = std::max(entry.time, _respawnQueue[v].time);
      entry.time = _respawnQueue[v].time = later;
    }
  }
  _respawnQueue.Add(entry);
  const NetworkId id = person->GetNetworkId();
  LogDebugLine("*** Adding %s (%d:%d) to respawn queue", RespawnName(person).c_str(), id.creator, id.id);
}

void NetworkClientEndpoint::AddRespawnVehicle(Transport *vehicle, const Vector3P &position, float factor) {
  if (!vehicle) return;
  if (!vehicle->IsLocal()) {
    FailedCheck(ClientRespawnFile, ClientRespawnLocalLine, "vehicle->IsLocal()");
    return;
  }
  if (FindRespawnEntry(vehicle) >= 0) return;
  NetworkRespawnEntry entry;
  entry.object = SoftLink<NetworkObject>(vehicle);
  entry.vehicle = true;
  entry.position = position;
  entry.time = RespawnDueTime(GetAppTimeMs(), vehicle->respawnDelay, factor);
  if (Person *unit = WaitingRespawnUnit(vehicle)) {
    const int p = FindRespawnEntry(unit);
    if (p >= 0 && !_respawnQueue[p].vehicle) {
      const int32_t later = std::max(entry.time, _respawnQueue[p].time);
      entry.time = _respawnQueue[p].time = later;
    }
  }
  _respawnQueue.Add(entry);
  const NetworkId id = vehicle->GetNetworkId();
  LogDebugLine("*** Adding vehicle %s (%d:%d) to respawn queue", RespawnName(vehicle).c_str(), id.creator, id.id);
}

namespace {

// Seats the respawned unit's person as the vehicle's driver: a local
// vehicle takes him at once (with the camera when it is on the unit), a
// remote one is asked of its owner. A vehicle that respawns raised is
// lifted by the height it flies at.
void SeatRespawnedDriver(AIBrain &unit, Transport &vehicle) {
  auto *person = dynamic_cast<Person *>(unit.GetPerson());
  if (!person) return;
  if (vehicle.IsLocal()) {
    vehicle.GetInDriver(person, false);
    if (GWorld && GWorld->GetCameraOnBrain() == &unit)
      GWorld->SwitchCameraTo(&vehicle, GWorld->GetCameraType(), true);
  } else {
    NetworkManager::GetInstance().AskForGetIn(person, &vehicle, RespawnGetInDriver, nullptr, -1);
  }
  unit.AssignAsDriver(&vehicle);
  unit.SetGetInOrdered(true);
  if (vehicle.respawnFlying && vehicle.IsLocal()) {
    Matrix4P frame = vehicle.Transform();
    frame.SetPosition(frame.Position() + Vector3P(0, vehicle.GetFlyingHeight(), 0));
    vehicle.Move(frame);
  }
}

}  // namespace

void NetworkClientEndpoint::ProcessRespawnQueue() {
  const int32_t now = GetAppTimeMs();
  // Removes the entry at the index; the walk's index follows when the
  // entry lay before it.
  auto removeAt = [this](int at, int &walk) {
    _respawnQueue.Delete(at);
    if (at < walk) --walk;
  };
  for (int i = 0; i < _respawnQueue.Size();) {
    const NetworkRespawnEntry item = _respawnQueue[i];
    if (item.time > now) {
      ++i;
      continue;
    }
    NetworkObject *object = item.object.GetLink();
    // Entries that cannot respawn are dropped without retry.
    const char *failure = nullptr;
    if (_clientState != NCSBriefingRead) {
      failure = "";
    } else if (!object) {
      failure = item.vehicle ? "Respawn failed - wreck disappeared" : "Respawn failed - body disappeared";
    } else if (!item.vehicle) {
      auto *person = dynamic_cast<Person *>(object);
      if (!person || !person->GetBrain()) failure = "Respawn failed - unit disappeared";
    }
    if (failure) {
      if (*failure) FailedCheck(ClientRespawnFile, ClientRespawnFailedLine, failure);
      _respawnQueue.Delete(i);
      continue;
    }
    if (item.vehicle) {
      auto *wreck = dynamic_cast<Transport *>(object);
      Person *waiting = WaitingRespawnUnit(wreck);
      Transport *made = wreck ? ProcessVehicleRespawn(item) : nullptr;
      auto *crew = made && !made->IsDestroyed() ? dynamic_cast<Person *>(made->respawnUnit.GetLink()) : nullptr;
      Ref<AIBrain> unit = crew ? crew->GetBrain() : nullptr;
      if (unit && !unit->IsAILocal()) {
        // Another machine's unit is seated by its owner.
        FailedAssertion(ClientRespawnFile, ClientRespawnUnitLine, "unit->IsLocal()");
        unit = nullptr;
      }
      if (unit) {
        // The vehicle's respawn unit comes back with it.
        if (const int p = FindRespawnEntry(waiting); p >= 0 && !_respawnQueue[p].vehicle && crew == waiting) {
          const NetworkRespawnEntry entry = _respawnQueue[p];
          if (Person *back = ProcessRespawn(entry)) made->respawnUnit = SoftLink<Object>(back);
          removeAt(p, i);
        }
        SeatRespawnedDriver(*unit, *made);
      }
    } else {
      auto *person = dynamic_cast<Person *>(object);
      AIBrain *brain = person ? person->GetBrain() : nullptr;
      Transport *vehicle = brain ? dynamic_cast<Transport *>(brain->GetInVehicle()) : nullptr;
      Ref<Transport> keep = vehicle;
      Transport *crewVehicle = CrewRespawnVehicle(person);
      Person *made = ProcessRespawn(item);
      AIBrain *unit = made ? made->GetBrain() : nullptr;
      if (unit && vehicle) {
        // The vehicle he respawns with comes back with him and takes the
        // old one's place.
        if (const int v = FindRespawnEntry(crewVehicle); v >= 0 && _respawnQueue[v].vehicle) {
          const NetworkRespawnEntry entry = _respawnQueue[v];
          Transport *back = ProcessVehicleRespawn(entry);
          removeAt(v, i);
          if (back) {
            back->respawnUnit = SoftLink<Object>(made);
            vehicle = back;
          }
        }
        if (!vehicle->IsDestroyed()) SeatRespawnedDriver(*unit, *vehicle);
      }
    }
    // The processed entry is the one at the index, moved when an entry
    // before it went; the next entry takes its place.
    _respawnQueue.Delete(i);
  }
}

namespace {
// Seconds from now until the due time (application ms); negative once it
// has passed.
float RespawnCountdown(int32_t due) { return float(int64_t(due) - int64_t(GetAppTimeMs())) * 0.001f; }
}  // namespace

float NetworkClientEndpoint::GetRespawnRemainingTime() const {
  for (const NetworkRespawnEntry &entry : _respawnQueue)
    if (entry.player) return RespawnCountdown(entry.time);
  return -1.0f;
}

float NetworkClientEndpoint::GetVehicleRespawnRemainingTime() const {
  // The vehicle the unit the camera follows sits in (the unit's own link
  // to it, as the vehicle's crew holds the unit).
  const AIBrain *unit = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (!unit || !unit->IsInVehicle()) return -1.0f;
  const auto *vehicle = dynamic_cast<const Transport *>(unit->GetVehicle());
  if (!vehicle) return -1.0f;
  for (const NetworkRespawnEntry &entry : _respawnQueue)
    if (entry.vehicle && entry.object.GetLink() == vehicle) return RespawnCountdown(entry.time);
  return -1.0f;
}

// ---- the new soldier and the new vehicle ----

Ref<Entity> NetworkClientEndpoint::NewRespawnEntity(const EntityAI &old) {
  const EntityAIType *type = old.GetAIType();
  if (!GWorld || !type) return nullptr;
  return GWorld->NewVehicleWithIDFromType(const_cast<EntityAIType *>(type));
}

void NetworkClientEndpoint::GiveRespawnGear(Person &person, int32_t side) {
  person.EntityAIFull::RemoveAllWeapons(true);
  person.RemoveAllMagazines();
  for (const RespawnGearRow &row : RespawnGearRows) {
    if (row.side != side) continue;
    ParamEntryPtr weapons = MissionTextArray(row.weapons);
    ParamEntryPtr magazines = MissionTextArray(row.magazines);
    if (!weapons || !magazines) break;
    for (int i = 0; i < weapons->GetSize(); ++i) {
      const RString name = (*weapons)[i].GetValueInterned();
      if (!name.IsEmpty()) (void)person.AddWeaponByName(name.Data(), true);
    }
    for (int i = 0; i < magazines->GetSize(); ++i) {
      const RString name = (*magazines)[i].GetValueInterned();
      if (!name.IsEmpty()) (void)person.AddMagazineByName(name.Data(), true);
    }
    return;
  }
  person.AddDefaultWeapons();
}

Person *NetworkClientEndpoint::ProcessRespawn(const NetworkRespawnEntry &item) {
  if (_clientState != NCSBriefingRead) return nullptr;
  Ref<Person> old = dynamic_cast<Person *>(item.object.GetLink());
  if (!old) {
    FailedCheck(ClientRespawnFile, ClientRespawnFailedLine, "Respawn failed - body disappeared");
    return nullptr;
  }
  Ref<AIBrain> unit = old->GetBrain();
  if (!unit) {
    FailedCheck(ClientRespawnFile, ClientRespawnFailedLine, "Respawn failed - unit disappeared");
    return nullptr;
  }
  if (!old->IsLocal()) {
    // Another machine's soldier is respawned by its owner.
    FailedAssertion(ClientRespawnFile, ClientRespawnLocalLine, "soldier->IsLocal()");
    return nullptr;
  }
  World *world = GWorld;
  if (!world) return nullptr;
  const int index = world->FindVehicleIndex(old);
  Ref<Entity> entity = NewRespawnEntity(*old);
  Ref<Person> person = dynamic_cast<Person *>(entity.GetRef());
  if (!person) return nullptr;

  // The unit's brain moves to the new soldier.
  old->SetBrain(nullptr);
  world->RemoveSensor(old);
  person->SetBrain(unit);
  unit->SetPerson(person);
  unit->SetInVehicle(nullptr);
  unit->SetInCargo(false);
  unit->UnassignVehicle();
  const int32_t side = RespawnUnitSide(*unit);
  person->SetSide(side);
  unit->SetLifeState(LifeAlive);
  person->GetVars()._vars = old->GetVars()._vars;
  AIUnitInfo &info = old->GetInfo();
  if (info.experience < info.initExperience) info.experience = info.initExperience;
  person->GetInfo() = info;
  old->ApplyIdentity();
  PassVariableName(*old, *person);
  CopyEventHandlers(*old, *person);
  GiveRespawnGear(*person, side);

  // The place: the nearest empty one, searched on the surface from half
  // the soldier's bounding centre up, and a random heading.
  Vector3P position = item.position;
  unit->FindNearestEmpty(position);
  if (const LODShapeWithShadow *shape = person->GetShape()) position[1] += 0.5f * shape->BoundingCenter().Y();
  if (GLandscape) position[1] = GLandscape->RoadSurfaceYAboveWaterPos(position);
  Matrix4P frame;
  frame.SetOrientation(RespawnOrientation());
  frame.SetPosition(position);
  person->Move(frame);
  person->InitPlacement(frame, true);
  world->AddVehicle(person);
  TakeMissionVehicleEntry(index, person);

  (void)CreateVehicle(person, RespawnVehicleList, person->GetVarName(), index);
  const NetworkId oldId = RespawnId(old), newId = RespawnId(person);
  NetworkLog("*** Identity %s transferred from %d:%d to %d:%d", info.name.Data() ? info.name.Data() : "",
             oldId.creator, oldId.id, newId.creator, newId.id);
  if (item.player) SelectPlayer(GetPlayer(), person, true);
  UpdateObjectAllClasses(person);
  if (AIUnit *radio = unit->GetUnit()) radio->SendAnswer(RespawnRadioAnswer);

  ++_bodiesOverLimit;
  AddBody(old);
  const NetworkId unitId = unit->GetAINetworkId();
  NetworkLog("Client: Respawn processed - unit %s (%d:%d), old body %d:%d, new body %d:%d",
             unit->GetDebugName().Data() ? unit->GetDebugName().Data() : "", unitId.creator, unitId.id, oldId.creator,
             oldId.id, newId.creator, newId.id);
  return person;
}

Transport *NetworkClientEndpoint::ProcessVehicleRespawn(const NetworkRespawnEntry &item) {
  if (_clientState != NCSBriefingRead) return nullptr;
  Ref<Transport> wreck = dynamic_cast<Transport *>(item.object.GetLink());
  if (!wreck) {
    FailedCheck(ClientRespawnFile, ClientRespawnFailedLine, "Respawn failed - wreck disappeared");
    return nullptr;
  }
  if (!wreck->IsLocal()) {
    FailedAssertion(ClientRespawnFile, ClientWreckLocalLine, "wreck->IsLocal()");
    return nullptr;
  }
  World *world = GWorld;
  if (!world) return nullptr;
  const int index = world->FindVehicleIndex(wreck);
  Ref<Entity> entity = NewRespawnEntity(*wreck);
  Ref<Transport> vehicle = dynamic_cast<Transport *>(entity.GetRef());
  if (!vehicle) return nullptr;

  // A count of 1 was the last respawn; above 1 one is used up; 0 or below
  // means no limit.
  if (wreck->respawnCount != 1) {
    vehicle->respawnSide = wreck->respawnSide;
    vehicle->respawnDelay = wreck->respawnDelay;
    vehicle->respawnCount = wreck->respawnCount > 1 ? wreck->respawnCount - 1 : wreck->respawnCount;
  }
  wreck->respawnSide = EntityAI::SideUnknown;
  vehicle->respawnFlying = wreck->respawnFlying;
  if (Object *unit = wreck->respawnUnit.GetLink()) {
    vehicle->respawnUnit = SoftLink<Object>(unit);
    const NetworkId vehicleId = RespawnId(vehicle), unitId = RespawnId(unit);
    NetworkLog("Client: new respawn vehicle %s (%d:%d) attached to unit %s (%d:%d)", RespawnName(vehicle).c_str(),
               vehicleId.creator, vehicleId.id, RespawnName(unit).c_str(), unitId.creator, unitId.id);
    wreck->respawnUnit = SoftLink<Object>();
  }
  PassVariableName(*wreck, *vehicle);
  CopyEventHandlers(*wreck, *vehicle);

  Vector3P position = item.position;
  Vector3P up(0, 1, 0);
  if (GLandscape && FindFreePosition(position, up, false, vehicle->GetAIType()))
    position[1] = GLandscape->RoadSurfaceYAboveWaterPos(position);
  Matrix4P frame;
  frame.SetOrientation(RespawnOrientation());
  frame.SetPosition(position);
  if (GLandscape) vehicle->PlaceOnSurface(frame);
  vehicle->Move(frame);
  vehicle->InitPlacement(frame, true);
  world->AddVehicle(vehicle);
  TakeMissionVehicleEntry(index, vehicle);

  UpdateObjectAllClasses(wreck);
  (void)CreateVehicle(vehicle, RespawnVehicleList, vehicle->GetVarName(), index);
  UpdateObjectAllClasses(vehicle);
  if (auto *unit = dynamic_cast<NetworkObject *>(vehicle->respawnUnit.GetLink())) UpdateObjectAllClasses(unit);

  ++_wrecksOverLimit;
  AddWreck(wreck);
  const NetworkId oldId = RespawnId(wreck), newId = RespawnId(vehicle);
  NetworkLog("Client: Vehicle respawn processed - old vehicle %s %d:%d, new vehicle %s %d:%d",
             RespawnName(wreck).c_str(), oldId.creator, oldId.id, RespawnName(vehicle).c_str(), newId.creator,
             newId.id);
  return vehicle;
}

// ---- bodies and wrecks ----

float NetworkClientEndpoint::BodyValue(const Person &body) {
  TurretContext context;
  if (!body.FindPrimaryTurret(context) || !context._weapons) return 0.0f;
  float value = 0.0f;
  for (const Ref<Magazine> &magazine : context._weapons->GetMagazines())
    if (magazine && magazine->GetType()) value += magazine->GetType()->GetValue();
  for (const Ref<WeaponType> &weapon : context._weapons->GetWeapons())
    if (weapon) value += weapon->GetValue();
  return value;
}

void NetworkClientEndpoint::AddBody(Person *body) {
  if (!body) return;
  if (!body->IsLocal()) {
    // Another machine's body is removed by its owner.
    FailedAssertion(ClientRespawnFile, ClientBodyLocalLine, "bodyInfo.body->IsLocal()");
    return;
  }
  const int32_t now = GetAppTimeMs();
  bool queued = false;
  for (const NetworkBodyEntry &entry : _bodies) queued = queued || entry.object.GetLink() == body;
  if (!queued) {
    NetworkBodyEntry entry;
    entry.object = SoftLink<NetworkObject>(body);
    entry.time = now > std::numeric_limits<int32_t>::max() - BodyKeepMs ? std::numeric_limits<int32_t>::max()
                                                                        : now + BodyKeepMs;
    _bodies.Add(entry);
  }
  for (int i = 0; i < _bodies.Size();) {
    const auto *person = dynamic_cast<const Person *>(_bodies[i].object.GetLink());
    if (!person) {
      _bodies.Delete(i);
      continue;
    }
    _bodies[i].score = BodyValue(*person) + (person->IsImportantBody() ? ImportantBodyScore : 0.0f);
    ++i;
  }
  std::stable_sort(_bodies.begin(), _bodies.end(),
                   [](const NetworkBodyEntry &a, const NetworkBodyEntry &b) { return a.score < b.score; });
  for (int i = 0; i < _bodies.Size() && _bodiesOverLimit > 0;) {
    if (_bodies[i].score >= ImportantBodyScore) break;
    if (_bodies[i].time > now) {
      ++i;
      continue;
    }
    Ref<Entity> entity = dynamic_cast<Entity *>(_bodies[i].object.GetLink());
    _bodies.Delete(i);
    if (!entity || !entity->IsLocal()) {
      // It became another machine's: left to its new owner.
      FailedAssertion(ClientRespawnFile, ClientBodyLocalLine, "bodyInfo.body->IsLocal()");
      continue;
    }
    entity->SetDelete();
    --_bodiesOverLimit;
  }
}

void NetworkClientEndpoint::AddWreck(Transport *wreck) {
  if (!wreck) return;
  if (!wreck->IsLocal()) {
    FailedAssertion(ClientRespawnFile, ClientWreckLocalLine, "wreck->IsLocal()");
    return;
  }
  const int32_t now = GetAppTimeMs();
  bool queued = false;
  for (const NetworkBodyEntry &entry : _wrecks) queued = queued || entry.object.GetLink() == wreck;
  if (!queued) {
    NetworkBodyEntry entry;
    entry.object = SoftLink<NetworkObject>(wreck);
    entry.time = now > std::numeric_limits<int32_t>::max() - BodyKeepMs ? std::numeric_limits<int32_t>::max()
                                                                        : now + BodyKeepMs;
    _wrecks.Add(entry);
  }
  for (int i = 0; i < _wrecks.Size() && _wrecksOverLimit > 0;) {
    Ref<Entity> entity = dynamic_cast<Entity *>(_wrecks[i].object.GetLink());
    if (!entity) {
      _wrecks.Delete(i);
      continue;
    }
    if (_wrecks[i].time > now) {
      ++i;
      continue;
    }
    _wrecks.Delete(i);
    if (!entity->IsLocal()) {
      FailedAssertion(ClientRespawnFile, ClientWreckLocalLine, "wreckInfo.wreck->IsLocal()");
      continue;
    }
    entity->SetDelete();
    --_wrecksOverLimit;
  }
}

// ---- the network manager's respawn services ----

float NetworkManager::GetRespawnRemainingTime() const {
  const NetworkClientEndpoint *client = GetClientEndpoint();
  return client ? client->GetRespawnRemainingTime() : -1.0f;
}

float NetworkManager::GetVehicleRespawnRemainingTime() const {
  const NetworkClientEndpoint *client = GetClientEndpoint();
  return client ? client->GetVehicleRespawnRemainingTime() : -1.0f;
}

void NetworkManager::AddBody(Person *body) {
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->AddBody(body);
}

int32_t NetworkManager::GetRespawnMode() const {
  const NetworkClientEndpoint *client = GetClientEndpoint();
  const MissionHeader *header = client ? client->GetMissionHeader() : nullptr;
  return header ? header->respawn : 0;
}

float NetworkManager::GetRespawnDelay() const {
  const NetworkClientEndpoint *client = GetClientEndpoint();
  const MissionHeader *header = client ? client->GetMissionHeader() : nullptr;
  return header ? header->respawnDelay : 0.0f;
}

float NetworkManager::GetRespawnVehicleDelay() const {
  const NetworkClientEndpoint *client = GetClientEndpoint();
  const MissionHeader *header = client ? client->GetMissionHeader() : nullptr;
  return header ? header->respawnVehicleDelay : 0.0f;
}

void NetworkManager::Respawn(Person *person, const Vector3P &position) {
  NetworkClientEndpoint *client = GetClientEndpoint();
  if (TakesRespawns(client)) client->AddRespawnPerson(person, position, 1.0f);
}

void NetworkManager::RespawnVehicle(EntityAI *vehicle, const Vector3P &position) {
  NetworkClientEndpoint *client = GetClientEndpoint();
  if (auto *transport = dynamic_cast<Transport *>(vehicle); transport && TakesRespawns(client))
    client->AddRespawnVehicle(transport, position, 1.0f);
}
