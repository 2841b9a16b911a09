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

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace {

// The source positions of the checks of this file.
constexpr const char *ClientRespawnFile = "Lib/Network/networkClient";
constexpr int ClientRespawnLocalLine = 3201;
constexpr int ClientRespawnGroupLine = 3202;
constexpr int ClientRespawnFailedLine = 3203;
// A brain's life state while it waits for its respawn.
constexpr int RespawnLifeWaiting = 2;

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

// The client endpoint of the manager, or null.
NetworkClientEndpoint *RespawnClient(const NetworkManager &manager) {
  return dynamic_cast<NetworkClientEndpoint *>(manager.GetClient());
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
      if (!made) {
        if (!wreck) _respawnQueue.Delete(i);
        else ++i;
        continue;
      }
      // The vehicle's respawn unit comes back with it.
      if (const int p = FindRespawnEntry(waiting); p >= 0 && !_respawnQueue[p].vehicle && !made->IsDestroyed()) {
        const NetworkRespawnEntry crew = _respawnQueue[p];
        (void)ProcessRespawn(crew);
        removeAt(p, i);
      }
    } else {
      auto *person = dynamic_cast<Person *>(object);
      Transport *vehicle = CrewRespawnVehicle(person);
      Person *made = ProcessRespawn(item);
      if (!made) {
        ++i;
        continue;
      }
      // The vehicle he respawns with comes back with him.
      if (const int v = FindRespawnEntry(vehicle); v >= 0 && _respawnQueue[v].vehicle) {
        const NetworkRespawnEntry wreck = _respawnQueue[v];
        (void)ProcessVehicleRespawn(wreck);
        removeAt(v, i);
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

// ---- the network manager's respawn services ----

float NetworkManager::GetRespawnRemainingTime() const {
  const NetworkClientEndpoint *client = RespawnClient(*this);
  return client ? client->GetRespawnRemainingTime() : -1.0f;
}

float NetworkManager::GetVehicleRespawnRemainingTime() const {
  const NetworkClientEndpoint *client = RespawnClient(*this);
  return client ? client->GetVehicleRespawnRemainingTime() : -1.0f;
}

int32_t NetworkManager::GetRespawnMode() const {
  const NetworkClientEndpoint *client = RespawnClient(*this);
  const MissionHeader *header = client ? client->GetMissionHeader() : nullptr;
  return header ? header->respawn : 0;
}

float NetworkManager::GetRespawnDelay() const {
  const NetworkClientEndpoint *client = RespawnClient(*this);
  const MissionHeader *header = client ? client->GetMissionHeader() : nullptr;
  return header ? header->respawnDelay : 0.0f;
}

float NetworkManager::GetRespawnVehicleDelay() const {
  const NetworkClientEndpoint *client = RespawnClient(*this);
  const MissionHeader *header = client ? client->GetMissionHeader() : nullptr;
  return header ? header->respawnVehicleDelay : 0.0f;
}

void NetworkManager::Respawn(Person *person, const Vector3P &position) {
  NetworkClientEndpoint *client = RespawnClient(*this);
  if (TakesRespawns(client)) client->AddRespawnPerson(person, position, 1.0f);
}

void NetworkManager::RespawnVehicle(EntityAI *vehicle, const Vector3P &position) {
  NetworkClientEndpoint *client = RespawnClient(*this);
  if (auto *transport = dynamic_cast<Transport *>(vehicle); transport && TakesRespawns(client))
    client->AddRespawnVehicle(transport, position, 1.0f);
}
