// The server's player records and roles as the handlers share them: a
// player's state changed and told to everyone, the queries by player id,
// the person-unit table, the roles' player and life state kept in step
// with the clients, the choice of a role for a joining player, and the
// recipients of chat and voice by channel.
//
// Role indexes, sides and player ids arrive from peers: every index is
// checked against the role list before it is used, and a side outside the
// four counted ones is never counted or chosen.
#include <cstdint>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Vehicles/turretType.hpp"

namespace {
// The respawn modes whose role life state the server leaves to the units.
constexpr int32_t ServerRespawnInstant = 2;
constexpr int32_t ServerRespawnBase = 3;
// The counted sides of the role balance; side 9 counts as the last one.
constexpr int ServerBalancedSides = 4;
constexpr int32_t ServerSideAsLast = 9;
// A sender of this side reaches nobody on the side and command channels.
constexpr int32_t ServerSideUnheard = 4;
} // namespace

// ---- states and queries ----

void NetworkServer::SetPlayerState(int32_t player, int32_t state) {
  if (NetworkPlayerInfo *info = GetPlayerInfo(player)) {
    info->clientState = state;
    if (state == NCSRoleAssigned && _serverState < NSSLoadingGame) info->createdFlag = 0;
  }
  if (PlayerIdentity *identity = FindServerIdentity(player)) identity->clientState = state;
  ClientStateMessage own;
  own.clientState = state;
  SendObjectMessage(player, &own, NMFGuaranteed);
  PlayerClientStateMessage others;
  others.dpnid = player;
  others.clientState = state;
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].dpid != player && _players[i].clientState >= NCSConnected)
      SendObjectMessage(_players[i].dpid, &others, NMFGuaranteed);
}

int32_t NetworkServer::GetPlayerPlayTime(int32_t player) const {
  const NetworkPlayerInfo *info = GetPlayerInfo(player);
  return info ? info->playStart : 2147483647;
}

Vector3P NetworkServer::GetPlayerPosition(int32_t player) const {
  const NetworkPlayerInfo *info = GetPlayerInfo(player);
  return info ? info->cameraPosition : Vector3P(0, 0, 0);
}

bool NetworkServer::OnVoiceConnected(int32_t player) {
  NetworkPlayerInfo *info = GetPlayerInfo(player);
  if (!info) return false;
  info->voiceId = player;
  return true;
}

void NetworkServer::AddUnitId(const NetworkId &person, const NetworkId &unit) { _unitPersons.Add({person, unit}); }

NetworkId NetworkServer::GetUnitOfPerson(const NetworkId &person) const {
  for (const auto &[p, u] : _unitPersons)
    if (p == person) return u;
  return NetworkId{};
}

NetworkId NetworkServer::GetPersonOfUnit(const NetworkId &unit) const {
  for (const auto &[p, u] : _unitPersons)
    if (u == unit) return p;
  return NetworkId{};
}

int32_t NetworkServer::GetRespawnMode() const { return _missionHeader ? _missionHeader->respawn : 0; }

// ---- roles ----

void NetworkServer::BroadcastRoleUpdate(int index) {
  if (index < 0 || index >= _roles.Size()) return;
  PlayerRoleUpdateMessage message;
  message.index = index;
  message.player = _roles[index].player;
  message.lifeState = _roles[index].lifeState;
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].clientState >= NCSConnected) SendObjectMessage(_players[i].dpid, &message, NMFGuaranteed);
}

void NetworkServer::OnPlayerRoleUpdate(int32_t from, int32_t type, NetworkMessage *message) {
  if (_serverState < NSSAssigningRoles) return;
  NetworkMessageContext ctx(message, GetFormat(type), NMCCreate, false);
  ctx.SetComponent(this);
  PlayerRoleUpdateMessage update;
  if (TransferFailed(update.TransferMsg(ctx))) return;
  // A peer's index outside the list names no role, and a role is held by
  // a present player or by none (1).
  if (update.index < 0 || update.index >= _roles.Size()) return;
  if (update.player != PlayerRole::AIPlayer && !GetPlayerInfo(update.player)) return;
  int held = -1;
  if (update.player != PlayerRole::AIPlayer)
    for (int i = 0; i < _roles.Size(); ++i)
      if (_roles[i].player == update.player) {
        held = i;
        break;
      }
  PlayerRole &role = _roles[update.index];
  const int32_t mode = GetRespawnMode();
  if (mode != ServerRespawnInstant && mode != ServerRespawnBase) role.lifeState = update.lifeState;
  role.player = update.player;
  if (held >= 0 && held != update.index) {
    _roles[held].player = PlayerRole::AIPlayer;
    BroadcastRoleUpdate(held);
  }
  BroadcastRoleUpdate(update.index);
}

void NetworkServer::SetRoleLifeState(int32_t roleIndex, int32_t lifeState) {
  if (roleIndex < 0 || roleIndex >= _roles.Size()) return;
  const int32_t mode = GetRespawnMode();
  if (mode == ServerRespawnInstant || mode == ServerRespawnBase) return;
  _roles[roleIndex].lifeState = lifeState;
  BroadcastRoleUpdate(roleIndex);
}

int NetworkServer::ChooseRole(const RString &name) {
  if (!name.IsEmpty())
    for (const RoleIndex2PlayerName &entry : _playerRoleNames) {
      if (!entry._name.Data() || std::strcmp(entry._name.Data(), name.Data()) != 0) continue;
      const int index = entry._roleIndex;
      if (index >= 0 && index < _roles.Size() && _roles[index].player == PlayerRole::AIPlayer &&
          _roles[index].lifeState != LifeDead)
        return index;
      break;
    }
  int counted[ServerBalancedSides] = {};
  int firstFree[ServerBalancedSides] = {-1, -1, -1, -1};
  for (int i = 0; i < _roles.Size(); ++i) {
    const PlayerRole &role = _roles[i];
    const int side = role.side == ServerSideAsLast ? ServerBalancedSides - 1 : role.side;
    if (side < 0 || side >= ServerBalancedSides) continue;
    if (role.player != PlayerRole::AIPlayer || role.lifeState == LifeDead)
      ++counted[side];
    else if (firstFree[side] < 0)
      firstFree[side] = i;
  }
  int best = -1;
  for (int side = 0; side < ServerBalancedSides; ++side)
    if (firstFree[side] >= 0 && (best < 0 || counted[side] < counted[best])) best = side;
  return best < 0 ? -1 : firstFree[best];
}

int32_t NetworkServer::GetPlayerJoinTime(int32_t player) const { return GetPlayerPlayTime(player); }

// ---- chat and voice recipients ----

bool NetworkServer::IsDeadOrAway(const NetworkPlayerInfo &info) {
  if (info.clientState != NCSBriefingShown && info.clientState != NCSBriefingRead) return true;
  const ObjectInfo *record = FindObjectInfo(info.unit);
  if (!record) return true;
  const NetworkCurrentUpdate &update = record->current[NMCUpdateGeneric];
  if (!update.message) return false;
  if (update.type != NMTUpdateAIBrain && update.type != NMTUpdateAIUnit && update.type != 88) return false;
  const NetworkMessageFormat *format = GetFormat(update.type);
  if (!format) return false;
  NetworkMessageContext ctx(update.message, format, NMCUpdateGeneric, false);
  ctx.SetComponent(this);
  int32_t lifeState = LifeAlive;
  if (ctx.Transfer("lifeState", lifeState) != TMOK) return false;
  return lifeState == LifeDead;
}

namespace {
void AddRecipient(AutoArray<int32_t> &list, const NetworkPlayerInfo &info, bool voice) {
  if (!voice) {
    list.Add(info.dpid);
  } else if (info.voiceId != 0) {
    list.Add(info.voiceId);
  }
}
} // namespace

void NetworkServer::GetChatRecipients(AutoArray<int32_t> &list, int32_t channel, int32_t sender, bool voice) {
  // Emptied, its room kept for the next call.
  list.Resize(0);
  if (channel == CCGroup) {
    const NetworkPlayerInfo *from = GetPlayerInfo(sender);
    if (from && IsDeadOrAway(*from)) {
      for (const NetworkPlayerInfo &info : _players)
        if (info.dpid != sender && info.clientState >= NCSConnected && IsDeadOrAway(info))
          AddRecipient(list, info, voice);
      return;
    }
  }
  if (channel == CCGlobal) {
    for (const NetworkPlayerInfo &info : _players)
      if (info.dpid != sender && info.clientState >= NCSConnected) AddRecipient(list, info, voice);
    return;
  }
  if (channel < CCSide || channel > CCVehicle) return;
  const PlayerRole *own = FindPlayerRole(sender);
  if (!own) return;
  if ((channel == CCSide || channel == CCCommand) && own->side == ServerSideUnheard) return;
  if ((channel == CCGroup || channel == CCVehicle) && own->groupIndex < 0) return;
  for (const PlayerRole &role : _roles) {
    if (&role == own || role.player == sender || role.side != own->side) continue;
    if (channel == CCCommand && !role.leader) continue;
    if ((channel == CCGroup || channel == CCVehicle) && role.groupIndex != own->groupIndex) continue;
    if (channel == CCVehicle && role.unitIndex != own->unitIndex) continue;
    const NetworkPlayerInfo *info = GetPlayerInfo(role.player);
    if (!info || info->clientState < NCSConnected) continue;
    AddRecipient(list, *info, voice);
  }
}

void NetworkServer::GetUnitRecipients(AutoArray<int32_t> &list, const AutoArray<NetworkId> &units, int32_t sender,
                                      bool voice) {
  // Emptied, its room kept for the next call.
  list.Resize(0);
  for (const NetworkPlayerInfo &info : _players) {
    if (info.dpid == sender || info.clientState < NCSConnected) continue;
    for (const NetworkId &unit : units)
      if (unit == info.person) {
        AddRecipient(list, info, voice);
        break;
      }
  }
}
