// The server's roles after the set-up: the players' role requests, units
// made playable by scripts, the reset of the role list, and the roles file
// of a saved game that gives every player his old role back.
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"

namespace {

// Turns a null text into an empty one, because std::string may not be built from a null pointer.
// SaveRoles and LoadRoles can then test with empty() alone.
std::string RolesText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The version the roles file is written with.
constexpr int32_t RolesFileVersion = 1;

} // namespace

// Runs for both directions, under the saving archive of SaveRoles and the loading one of
// LoadRolesFile, so the two keys are part of the file format.
LSError NetworkServer::RoleIndex2PlayerName::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("name", _name, 1), "ar.Serialize(\"name\", _name, 1)");
  PAR_CHECK_AS(ar.Serialize("roleIndex", _roleIndex, 1), "ar.Serialize(\"roleIndex\", _roleIndex, 1)");
  return LSOK;
}

// ---- requests ----

void NetworkServer::OnPlayerRole(int32_t from, int32_t type, NetworkMessage *message) {
  if (_serverState < NSSAssigningRoles || !message) return;
  NetworkMessageContext ctx(message, GetFormat(type), NMCCreate, false);
  ctx.SetComponent(this);
  int32_t index = -1;
  // The index is read before the rest, since it selects the role that the whole request is judged
  // against; one outside the list drops the request.
  if (ctx.Transfer("index", index) != TMOK) return;
  if (index < 0 || index >= _roles.Size()) return;
  PlayerRole request;
  if (TransferFailed(TMError(request.TransferMsg(ctx)))) return;

  // The role the requested player holds now, or -1. AIPlayer is left out of the search because
  // many roles can hold it at once.
  int current = -1;
  if (request.player != PlayerRole::AIPlayer)
    for (int i = 0; i < _roles.Size() && current < 0; ++i)
      if (_roles[i].player == request.player) current = i;
  if ((current >= 0 && (_roles[current].flags & PRFPlayerUnit)) || (request.flags & PRFPlayerUnit)) return;

  PlayerRole &target = _roles[index];
  // A bot client may place any player and have its own side and flags stored. If the player
  // already holds this role, the lock flag stays as the request sent it.
  if (IsBotClient(from)) {
    if (current != index) {
      if (current >= 0) {
        _roles[current].player = PlayerRole::AIPlayer;
        _roles[current].flags &= ~PlayerRole::PRFLocked;
      }
      if (request.player != PlayerRole::AIPlayer && request.player != 2)
        request.flags |= PlayerRole::PRFLocked;
      else
        request.flags &= ~PlayerRole::PRFLocked;
    }
  } else {
    if ((target.flags & PlayerRole::PRFLocked) || (current >= 0 && (_roles[current].flags & PlayerRole::PRFLocked)))
      return;
    // For any other sender just three changes pass: taking a free role for himself, leaving his
    // own, or a request that keeps a free role free. Player 7 asking for a role held by player 9
    // fails all three.
    const int32_t holder = target.player;
    const bool takes = holder == PlayerRole::AIPlayer && request.player == from;
    const bool leaves = holder == from && request.player == PlayerRole::AIPlayer;
    const bool free = holder == PlayerRole::AIPlayer && request.player == PlayerRole::AIPlayer;
    if (!takes && !leaves && !free) return;
    // Only a taking request gets here with a current role, and it is the sender's own. If player 7
    // holds role 0 and takes role 3, role 0 goes back to AIPlayer first, so he never holds two.
    if (current >= 0) {
      _roles[current].player = PlayerRole::AIPlayer;
      _roles[current].flags &= ~PlayerRole::PRFLocked;
    }
    // A player only takes or leaves the role: what else his copy of it
    // says (side, unit, vehicle, turret, flags) is not his to change.
    const int32_t player = request.player;
    request = target;
    request.player = player;
  }
  // The role keeps what the request does not carry.
  request.group = target.group;
  request.unit = target.unit;
  request.vehicle = target.vehicle;
  _roles[index] = request;
  BroadcastRole(index);
  // A move changes two roles, so the one given up is sent as well; the test against index avoids
  // sending the same role twice.
  if (current >= 0 && current != index) BroadcastRole(current);
}

// ---- playable units ----

int32_t NetworkServer::AddPlayableRole(int32_t side, const RString &vehicleType) {
  if (_serverState >= NSSLoadingGame) return -1;
  PlayerRole role;
  role.side = side;
  role.groupIndex = -1;
  role.unitIndex = -1;
  role.vehicleType = vehicleType;
  role.leader = false;
  return _roles.Add(role);
}

int32_t NetworkServer::NextPlayableRole() {
  // The counter advances even past the end: with two roles, successive calls give 0, 1, -1, -1.
  // Roles are handed out purely by call order, so units must come in the order in which their
  // roles were added.
  if (_serverState != NSSLoadingGame) return -1;
  const int32_t index = _roleCounter++;
  return index < _roles.Size() ? index : -1;
}

// Works in two passes. Before NSSLoadingGame it appends a role for the unit; in that state it
// binds the unit to the next existing role and passes on that role's player. In later states it
// gives -1.
int32_t NetworkServer::SetPlayable(Person *person) {
  AIBrain *unit = person ? person->GetBrain() : nullptr;
  if (!unit) return -1;
  if (_serverState < NSSLoadingGame) {
    const AIGroup *group = unit->GetGroup();
    const AICenter *center = group ? group->GetCenter() : nullptr;
    // Side 4 is used when the unit has no group or centre, and also for a negative side.
    const int32_t side = center ? center->GetSide() : 4;
    return AddPlayableRole(side < 0 ? 4 : side, person->GetTypeName());
  }
  const int32_t index = NextPlayableRole();
  if (index < 0) return -1;
  unit->SetPlayerRoleIndex(index);
  person->SetRemotePlayer(_roles[index].player);
  return index;
}

// Before loading the list itself is emptied; while loading the roles must survive, so only the
// counter is rewound and NextPlayableRole starts again at role 0.
void NetworkServer::ResetRoles() {
  if (_serverState < NSSLoadingGame)
    _roles.Clear();
  else if (_serverState == NSSLoadingGame)
    _roleCounter = 0;
}

// ---- the roles file ----

RString NetworkServer::GetRolesFileName(int32_t saveType) {
  // The save type is the position in this table, so the order matters: type 3 gives "save2.roles."
  // followed by the extension.
  static constexpr const char *prefixes[] = {"autosave.", "save.",  "continue.", "save2.",
                                             "save3.",    "save4.", "save5.",    "save6."};
  if (saveType < 0 || saveType >= int32_t(std::size(prefixes))) {
    LogErrorLine("Save game type");
    return RString();
  }
  return RString((std::string(prefixes[saveType]) + "roles." + RolesText(GetSaveGameExtension())).c_str());
}

void NetworkServer::SaveRoles(int32_t saveType) {
  _playerRoleNames.Clear();
  for (const NetworkPlayerInfo &info : _players)
    for (int r = 0; r < _roles.Size(); ++r)
      if (_roles[r].player == info.dpid) {
        RoleIndex2PlayerName pair;
        pair._name = info.name;
        pair._roleIndex = r;
        _playerRoleNames.Add(pair);
        // One pair per player, for the first role he holds. A player without a role gets no pair.
        break;
      }
  const std::string folder = RolesText(GetSaveDirectory());
  const std::string name = RolesText(GetRolesFileName(saveType));
  // Without a name the archive would be written to the folder's own path.
  if (folder.empty() || name.empty()) return;
  ParamArchiveSave ar(RolesFileVersion);
  if (ar.SerializeArray("PlayerRoles", _roles, 1) != LSOK) return;
  if (ar.SerializeArray("PlayerInfo", _playerRoleNames, 1) != LSOK) return;
  if (!ar.Save((folder + name).c_str())) LogErrorLine("Cannot write the roles file %s", (folder + name).c_str());
}

bool NetworkServer::LoadRoles() {
  const std::string folder = RolesText(GetSaveDirectory());
  const std::string name = RolesText(GetRolesFileName(_saveType));
  if (folder.empty() || name.empty()) return false;
  return LoadRolesFile(RString((folder + name).c_str()));
}

bool NetworkServer::LoadRolesFile(const RString &path) {
  if (!Platform::FileExists(RolesText(path))) return false;
  ParamArchiveLoad ar;
  if (!ar.Load(path.Data())) return false;
  // The file is a saved game's: read into copies, so that a file that
  // fails to parse leaves the roles as they were.
  AutoArray<PlayerRole> roles;
  AutoArray<RoleIndex2PlayerName> names;
  if (ar.SerializeArray("PlayerRoles", roles, 1) != LSOK) return false;
  if (ar.SerializeArray("PlayerInfo", names, 1) != LSOK) return false;
  // The roles are replaced first because the check below measures against the new list. With three
  // roles, a pair for role 3 is dropped and the load still succeeds.
  _roles = roles;
  _playerRoleNames.Clear();
  for (const RoleIndex2PlayerName &pair : names)
    if (pair._roleIndex >= 0 && pair._roleIndex < _roles.Size()) _playerRoleNames.Add(pair);
  return true;
}
