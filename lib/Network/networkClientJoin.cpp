// Where a player goes on the client: into a unit the server's bot client
// chose for a joining player (directly, or through the unit's owner), into
// another unit of his group after his death (the group's owner chooses and
// answers), and out of the world once he left the session.
//
// The messages come from the server's machine and name objects chosen by
// peers: a unit or group that is not this machine's is not joined into,
// and a person that is not there is only reported.
#include <cstdint>
#include <string>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Soldiers/manRespawn.hpp"
#include "lib/World/world.hpp"

namespace {

// The source positions of the checks of this file.
constexpr const char *ClientJoinFile = "Lib/Network/networkClient";
constexpr int ClientJoinUnitLine = 3301;
constexpr int ClientJoinGroupLine = 3302;

std::string JoinText(const RString &text) { return text.Data() ? text.Data() : ""; }

std::string JoinObjectText(const Object *object) { return object ? JoinText(object->GetDebugName()) : "<null>"; }

// The address of an AI object as the log lines show it.
unsigned JoinAddress(const void *object) { return unsigned(reinterpret_cast<uintptr_t>(object)); }

Person *JoinPersonOf(const AIBrain *unit) { return unit ? dynamic_cast<Person *>(unit->GetPerson()) : nullptr; }

const char *JoinLifeStateText(int state) {
  const char *name = GetEnumName(LifeStateNames, state).Data();
  return name ? name : "";
}

// The first unit of the group a dead player may take over in group
// respawn: with a role, its person here, played by nobody and not
// destroyed.
AIBrain *GroupRespawnCandidate(const AIGroup &group) {
  for (int i = 0; i < group.NUnits(); ++i) {
    AIBrain *unit = group.GetUnit(i);
    const Person *person = JoinPersonOf(unit);
    if (!unit || unit->GetPlayerRoleIndex() < 0 || !person) continue;
    if (person->IsLocal() && !person->IsPlayer() && !person->IsDestroyed()) return unit;
  }
  return nullptr;
}

// The first person of the entities whose player is the id; null for none.
Person *FindPlayedPerson(const EntityList &list, int32_t player) {
  for (int i = 0; i < list.Size(); ++i) {
    auto *person = dynamic_cast<Person *>(list[i].GetRef());
    if (person && person->GetRemotePlayer() == player) return person;
  }
  return nullptr;
}

Person *FindPlayedPerson(World &world, int32_t player) {
  for (int level = 0; level < EntitiesDistributed::NLevels; ++level)
    if (Person *person = FindPlayedPerson(world.Vehicles().Level(level), player)) return person;
  for (int i = 0; i < world.OutVehicles().Size(); ++i) {
    auto *person = dynamic_cast<Person *>(world.OutVehicles()[i].GetRef());
    if (person && person->GetRemotePlayer() == player) return person;
  }
  return nullptr;
}

} // namespace

void NetworkClientEndpoint::JoinIntoUnit(int32_t player, int32_t roleIndex, AIBrain *unit, AIGroup *group) {
  Person *person = nullptr;
  if (unit) {
    // Another machine's unit is joined by its owner.
    if (!unit->IsAILocal()) {
      FailedAssertion(ClientJoinFile, ClientJoinUnitLine, "playerUnit->IsLocal()");
      return;
    }
    person = JoinPersonOf(unit);
  } else {
    if (!group || !group->IsLocal()) {
      FailedAssertion(ClientJoinFile, ClientJoinGroupLine, "playerGroup->IsLocal()");
      return;
    }
    const NetworkManager &manager = GetParent() ? *GetParent() : NetworkManager::GetInstance();
    const int32_t mode = manager.GetRespawnMode();
    const bool role = roleIndex >= 0 && roleIndex < _roles.Size();
    bool create = false;
    if (role && (mode == RespawnInstant || mode == RespawnAtBase)) {
      create = true;
    } else if (role && mode == RespawnInGroup) {
      if (_roles[roleIndex].flags & PlayerRole::PRFEnabledAI) {
        NetworkLog("  Respawn in group - searching for respawn candidate");
        if (AIBrain *candidate = GroupRespawnCandidate(*group)) {
          person = JoinPersonOf(candidate);
          NetworkLog("  Respawn in group into %s (%x)", JoinObjectText(person).c_str(), JoinAddress(candidate));
        }
      } else {
        create = true;
      }
    }
    if (create) person = JoinPersonOf(CreateRoleUnit(group, roleIndex));
  }
  NetworkLog("  Person %s", JoinObjectText(person).c_str());
  SelectPlayer(player, person, false);
}

void NetworkClientEndpoint::ChoosePlayerCandidate(int32_t player) {
  NetworkLog("Choosing player candidate");
  int roleIndex = -1;
  for (int i = 0; i < _roles.Size() && roleIndex < 0; ++i)
    if (_roles[i].player == player) roleIndex = i;
  NetworkLog("  Role index %d", roleIndex);
  if (roleIndex < 0) return;
  const PlayerRole &role = _roles[roleIndex];
  AICenter *center = GWorld ? GWorld->GetCenter(role.side) : nullptr;
  if (!center) return;
  NetworkLog("  Center %s (%x), %d groups", JoinText(center->GetDebugName()).c_str(), JoinAddress(center),
             center->CountGroups());
  AIGroup *group = center->GetGroup(role.groupIndex + 1);
  if (!group) return;
  NetworkLog("  Group %s (%x), %d units", JoinText(group->GetDebugName()).c_str(), JoinAddress(group),
             group->NUnits());
  AIBrain *unit = nullptr;
  for (int i = 0; i < group->NUnits() && !unit; ++i) {
    AIBrain *member = group->GetUnit(i);
    const Person *person = JoinPersonOf(member);
    if (!member || member->GetPlayerRoleIndex() != roleIndex || (person && person->IsPlayer())) continue;
    NetworkLog("  Unit %s (%x)", JoinText(member->GetDebugName()).c_str(), JoinAddress(member));
    NetworkLog("  Life state %s", JoinLifeStateText(member->GetLifeState()));
    // A dead unit is nobody's to take over.
    if (member->IsAlive()) unit = member;
  }
  if (!unit) {
    NetworkLog("  List of units in group:");
    for (int i = 0; i < group->NUnits(); ++i)
      if (const AIBrain *member = group->GetUnit(i))
        NetworkLog("    %s (%x): roleIndex %d", JoinText(member->GetDebugName()).c_str(), JoinAddress(member),
                   member->GetPlayerRoleIndex());
  }
  if (unit ? !unit->IsAILocal() : !group->IsLocal()) {
    JoinIntoUnitMessage join;
    join.dpnid = player;
    join.roleIndex = roleIndex;
    join.unit = unit;
    join.group = group;
    (void)SendMsgToServer(&join, NMFGuaranteed);
    return;
  }
  JoinIntoUnit(player, roleIndex, unit, group);
}

void NetworkClientEndpoint::CleanupPlayer(int32_t player, const NetworkId &person) {
  if (person.creator != 0 && !GetObject(person))
    NetworkLog("Warning: Cleanup player - person %d:%d not found", person.creator, person.id);
  if (AIStatsMPRow *row = GStats.FindMPRowOfPlayer(player)) row->_dpnid = -1;
  if (!GWorld) return;
  if (Person *played = FindPlayedPerson(*GWorld, player)) DestroyObject(played);
}

// ---- the messages ----

bool NetworkClientEndpoint::IsRespawnMessageType(int32_t type) {
  return type == NMTAskForGroupRespawn || type == NMTGroupRespawnDone || type == NMTJoinIntoUnit ||
         type == NMTCleanupPlayer;
}

void NetworkClientEndpoint::HandleRespawnMessage(int32_t type, NetworkMessageContext &ctx) {
  switch (type) {
  case NMTAskForGroupRespawn: {
    AskForGroupRespawnMessage ask;
    if (TransferFailed(ask.TransferMsg(ctx))) return;
    Person *person = ask.person.GetLink();
    AIGroup *group = ask.group.GetLink();
    NetworkLog("Group respawn: ask received - person %s, group %s, from %d", JoinObjectText(person).c_str(),
               group ? JoinText(group->GetDebugName()).c_str() : "<null>", ask.from);
    const AIBrain *brain = person ? person->GetBrain() : nullptr;
    if (!brain || !group || brain->GetGroup() != group) return;
    Person *respawn = ProcessGroupRespawn(person, ask.from);
    GroupRespawnDoneMessage done;
    done.person = person;
    done.killer = ask.killer.GetLink();
    done.respawn = respawn;
    done.to = ask.from;
    NetworkLog("Group respawn: sending answer - person %s, respawn %s, to %d", JoinObjectText(person).c_str(),
               JoinObjectText(respawn).c_str(), ask.from);
    (void)SendMsgToServer(&done, NMFGuaranteed);
    return;
  }
  case NMTGroupRespawnDone: {
    GroupRespawnDoneMessage done;
    if (TransferFailed(done.TransferMsg(ctx))) return;
    Person *person = done.person.GetLink();
    Person *respawn = done.respawn.GetLink();
    NetworkLog("Group respawn: answer received - person %s, respawn %s", JoinObjectText(person).c_str(),
               JoinObjectText(respawn).c_str());
    if (!person) return;
    if (respawn) RespawnAsOtherUnit(person, done.killer.GetLink(), respawn);
    else RespawnAsSeagull(person, done.killer.GetLink());
    return;
  }
  case NMTJoinIntoUnit: {
    JoinIntoUnitMessage join;
    if (TransferFailed(join.TransferMsg(ctx))) return;
    JoinIntoUnit(join.dpnid, join.roleIndex, join.unit.GetLink(), join.group.GetLink());
    return;
  }
  case NMTCleanupPlayer: {
    CleanupPlayerMessage cleanup;
    if (TransferFailed(cleanup.TransferMsg(ctx))) return;
    CleanupPlayer(cleanup.dpnid, NetworkId{cleanup.creator, cleanup.id});
    return;
  }
  default: return;
  }
}
