// The server's reaction to a client's report of its own state: recorded,
// told to the other players, and what the state asks for carried out (the
// mission and its time for a late log-in, a remembered role, a late
// joiner brought up to date, the server's own player driving the server
// state, the mission's connection handlers).
#include <cstdint>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"

namespace {
// The source positions of the checks of this file.
constexpr const char *ServerStatesFile = "Lib/Network/networkServer";
// These numbers label the checks in the failure reports, so each check needs a number of its own
// to be told apart from the others.
constexpr int ServerStatesReceivedLine = 4101;
constexpr int ServerStatesCreateLine = 4102;
constexpr int ServerStatesClientLine = 4103;
// The network command that tells a late player how long the game runs.
constexpr int32_t ServerPlayingTimeCommand = 13;

// Null until a runner is set, and RunPlayerHandler then skips the call. It is held per process,
// not per server object.
PlayerConnectedRunner GPlayerConnectedRunner = nullptr;

// The replay order of the late joiner's creations.
bool IsStructureCreation(int32_t type) {
  // A type listed here is held back from the first pass of ReplayToLateJoiner, which sends the
  // objects that the structure may refer to.
  return type == NMTCreateAICenter || type == NMTCreateAIGroup || type == NMTCreateAISubgroup ||
         type == NMTCreateAIBrain || type == NMTCreateAIUnit || type == 87 || type == NMTCreateCommand;
}
} // namespace

PlayerConnectedRunner SetPlayerConnectedRunner(PlayerConnectedRunner runner) {
  // The former runner goes back to the caller, who can restore it after a temporary replacement.
  PlayerConnectedRunner previous = GPlayerConnectedRunner;
  GPlayerConnectedRunner = runner;
  return previous;
}

void NetworkServer::RunPlayerHandler(bool connected, const NetworkPlayerInfo &info) {
  // A player without an identity still gets his handler run, with an empty uid and the name from
  // his player record.
  const PlayerIdentity *identity = FindIdentity(info.dpid);
  const RString uid = identity ? identity->id : RString();
  if (connected) {
    if (GPlayerConnectedRunner) GPlayerConnectedRunner(info.dpid, uid, info.name);
  } else {
    RunPlayerDisconnected(info.dpid, uid, info.name);
  }
}

// ---- later work, recorded ----

void NetworkServer::SetUpPools() { NoteOperation("SetUpPools"); }

void NetworkServer::ReportPlayerStatistics(const RString &name, int32_t side, int32_t player, int32_t roleIndex) {
  NoteOperation("ReportPlayerStatistics", player, roleIndex);
  NoteOperation("ReportPlayerSide", side);
}

void NetworkServer::ChoosePlayerCandidate(int32_t player) {
  // The choice is made by the client of the server's own manager. Without a manager or a client it
  // is reported and dropped.
  NetworkClient *client = GetParent() ? GetParent()->GetClient() : nullptr;
  if (!client) {
    FailedAssertion(ServerStatesFile, ServerStatesClientLine, "_parent->GetClient()");
    return;
  }
  client->ChoosePlayerCandidate(player);
}

// ---- the report ----

void NetworkServer::SendPlayingTime(int32_t player) {
  const uint32_t elapsed = uint32_t(GetAppTimeMs() - _playingTime);
  NetworkCommandMessage command;
  command.type = ServerPlayingTimeCommand;
  // The elapsed time goes out as four bytes, lowest first: 1000 ms is 0x3E8 and is sent as E8 03
  // 00 00.
  for (int shift = 0; shift < 32; shift += 8) command.content.Add(uint8_t(elapsed >> shift));
  SendObjectMessage(player, &command, NMFGuaranteed);
}

void NetworkServer::GiveRememberedRole(NetworkPlayerInfo &info) {
  if (FindPlayerRole(info.dpid)) return;
  for (const RoleIndex2PlayerName &entry : _playerRoleNames) {
    // Missing names are skipped before strcmp, which needs two real strings. The first entry that
    // matches decides: each path after it leaves the method.
    if (!entry._name.Data() || !info.name.Data() || std::strcmp(entry._name.Data(), info.name.Data()) != 0) continue;
    const int index = entry._roleIndex;
    // The remembered index may come from a role table of another size, so it is checked before it
    // is used.
    if (index < 0 || index >= _roles.Size()) return;
    PlayerRole &role = _roles[index];
    // A role is handed back if the AI still holds it and it is not dead. One taken by another
    // player meanwhile stays with him.
    if (role.player != PlayerRole::AIPlayer || role.lifeState == LifeDead) return;
    role.player = info.dpid;
    const NetworkMessageFormat *format = GetFormat(NMTPlayerRole);
    for (int i = 0; i < _players.Size(); ++i) {
      if (_players[i].clientState < NCSConnected) continue;
      const Ref<NetworkMessage> message(CreateMessage(NMTPlayerRole).release());
      auto *data = dynamic_cast<NetworkMessagePlayerRole *>(message.GetRef());
      if (!data) return;
      data->time = CurrentTimeMs();
      NetworkMessageContext context(data, format, NMCCreate, true);
      context.SetComponent(this);
      if (role.TransferMsg(context) != TMOK) continue;
      // The role's place in _roles is set after TransferMsg, so the transfer cannot overwrite it.
      data->index = index;
      SendNetworkMessage(_players[i].dpid, data, NMTPlayerRole, NMFGuaranteed);
    }
    return;
  }
}

void NetworkServer::ReplayToLateJoiner(NetworkPlayerInfo &info) {
  const int32_t player = info.dpid;
  if (info.clientState != NCSMissionReceived)
    FailedAssertion(ServerStatesFile, ServerStatesReceivedLine, "info->clientState == NCSMissionReceived");
  // The counts go out ahead of the replay. Both are the number of object records, so 200 records
  // give 200 and 200; they are no tally of the messages that follow.
  MissionStatsMessage stats;
  stats.toCreate = _objects.Size();
  stats.toUpdate = _objects.Size();
  SendObjectMessage(player, &stats, NMFGuaranteed);

  // With fresh set, the player gets a copy. The kept creation of a unit is edited in place later
  // (ServerKeptItem), and a queue sharing that message would send the edited state.
  auto sendCreation = [&](ObjectInfo &record, bool fresh) {
    if (!record.creation) {
      FailedAssertion(ServerStatesFile, ServerStatesCreateLine, "info->create.message");
      return;
    }
    if (!fresh) {
      SendNetworkMessage(player, record.creation, record.type, NMFGuaranteed);
      return;
    }
    const NetworkMessageFormat *format = GetFormat(record.type);
    const Ref<NetworkMessage> copy(CreateMessage(record.type).release());
    if (!copy || !format) return;
    CopyMessage(*copy, *record.creation, *format);
    SendNetworkMessage(player, copy, record.type, NMFGuaranteed);
  };
  for (const Ref<ObjectInfo> &record : _objects)
    if (!IsStructureCreation(record->type)) sendCreation(*record, false);
  // Three separate walks put the centers before the groups and the groups before the subgroups,
  // whatever order the records were created in.
  for (const int32_t type : {NMTCreateAICenter, NMTCreateAIGroup, NMTCreateAISubgroup})
    for (const Ref<ObjectInfo> &record : _objects)
      if (record->type == type) sendCreation(*record, false);
  for (const Ref<ObjectInfo> &record : _objects)
    if (record->type == NMTCreateAIBrain || record->type == NMTCreateAIUnit || record->type == 87)
      sendCreation(*record, true);

  // Updates follow after the creations, so that an update finds its object on the client. The
  // camera updates of dead or absent players are left out.
  for (const Ref<ObjectInfo> &record : _objects)
    for (const NetworkCurrentUpdate &update : record->current)
      if (update.message && update.type != NMTUpdateClientInfoDpid)
        SendNetworkMessage(player, update.message, update.type, NMFGuaranteed);
  for (const NetworkQueuedMessage &kept : _initMessages)
    SendNetworkMessage(player, kept.message, kept.type, NMFGuaranteed);

  // Past the briefing the flag stays set, and the person is chosen when the player reports
  // NCSBriefingRead.
  info.joinPending = true;
  SetPlayerState(player, NCSGameLoaded);
  if (_serverState <= NSSBriefing) {
    ChoosePlayerCandidate(player);
    info.joinPending = false;
  }
}

void NetworkServer::OnClientStateChanged(int32_t player, int32_t state) {
  PROFILE_SCOPE(onClS, "network");
  NetworkPlayerInfo *info = GetPlayerInfo(player);
  int32_t old = NCSNone;
  if (info) {
    old = info->clientState;
    // A repeated report ends here, so nothing is relayed or run twice. A late NCSRoleAssigned is
    // dropped too, since it would set back a player who is already further on.
    if (state == old || (state == NCSRoleAssigned && old > NCSRoleAssigned)) return;
    info->clientState = state;
  }
  if (PlayerIdentity *identity = FindServerIdentity(player)) identity->clientState = state;
  PlayerClientStateMessage relay;
  relay.dpnid = player;
  relay.clientState = state;
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].dpid != player && _players[i].clientState >= NCSConnected)
      SendObjectMessage(_players[i].dpid, &relay, NMFGuaranteed);

  NetworkManager *parent = GetParent();
  switch (state) {
  case NCSLoggedIn:
    // Whoever logs in after a mission was chosen missed the role messages. His mission file counts
    // as unchecked again, while the parameters count as valid when the mission has none.
    if (_serverState > NSSEditingMission) {
      SendRoles(player, false);
      if (info) {
        info->missionFileValid = false;
        info->paramsFileValid = !_missionHeader || !_missionHeader->hasMissionParams;
      }
    }
    if (_serverState == NSSPlaying) SendPlayingTime(player);
    if (_serverState == NSSSelectingMission) SendVoteProgress();
    break;
  case NCSMissionAsked:
    // A player who asks for the mission while a game is loaded starts over. What he owned is
    // released first, before a role is given back to him.
    if (_serverState >= NSSLoadingGame) CleanupPlayer(player, info ? info->person : NetworkId{});
    if (info && _serverState >= NSSAssigningRoles && old <= NCSMissionSelected) GiveRememberedRole(*info);
    break;
  case NCSRoleAssigned:
    if (_serverState > NSSAssigningRoles) SendMissionFile(player);
    // The mission file's send may have removed nothing, but look again.
    info = GetPlayerInfo(player);
    if (!info) break;
    if (_serverState >= NSSLoadingGame)
      ReplayToLateJoiner(*info);
    else
      info->joinPending = false;
    break;
  case NCSMissionReceived:
    // Player 2 is the bot client. The server's state follows his progress, and the comparison
    // keeps a repeated report from moving it backwards.
    if (player == 2 && _serverState < NSSLoadingGame) SetServerState(NSSLoadingGame);
    break;
  case NCSGameLoaded:
    if (player == 2 && _serverState < NSSBriefing) {
      // The pools are set up before the state changes, so that they are there when the briefing
      // starts.
      SetUpPools();
      SetServerState(NSSBriefing);
    }
    if (!info) break;
    // With a save type of 0 or more the player needs a person chosen as a late joiner does, so he
    // is marked as one.
    if (parent && parent->GetSaveType() >= 0) info->joinPending = true;
    if (info->joinPending && _serverState <= NSSBriefing) {
      ChoosePlayerCandidate(player);
      info->joinPending = false;
    }
    break;
  case NCSBriefingRead:
    if (!info) break;
    if (info->joinPending) ChoosePlayerCandidate(player);
    if (old != NCSBriefingRead) RunPlayerHandler(true, *info);
    for (int r = 0; r < _roles.Size(); ++r)
      if (_roles[r].player == player) {
        ReportPlayerStatistics(info->name, _roles[r].side, player, r);
        break;
      }
    info->playStart = CurrentTimeMs();
    break;
  case NCSGameFinished:
    if (_serverState == NSSPlaying) CleanupPlayer(player, info ? info->person : NetworkId{});
    break;
  default: break;
  }
  // The steps above may have removed the player, so the pointer is fetched again before use.
  info = GetPlayerInfo(player);
  // This is the counterpart of the handler run on NCSBriefingRead: leaving that state, for example
  // for NCSGameFinished, runs the disconnected one.
  if (info && old == NCSBriefingRead && state != NCSBriefingRead) RunPlayerHandler(false, *info);
}
