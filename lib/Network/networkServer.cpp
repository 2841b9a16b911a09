/*
 * Runs the server side of a multiplayer session, with OnUpdate as the frame loop: it pumps the
 * transport, handles queued messages, receives new ones, sends, and then refreshes statistics and
 * pending logins. A joining player first gets a player info and the message formats, and later,
 * once its pending identity is finished, an identity that is exchanged with the others;
 * RemovePlayer takes both away again. SetServerState moves the session through its phases and
 * tells the players and the session description. Player 2 is the bot client on the server's own
 * machine and is exempt from many of the checks. Much of the code works without a transport, so
 * the pointer is tested before use.
 */
#include "lib/Network/networkServer.hpp"

#include <cmath>
#include <string>

#include "El/Common/perfLog.hpp"
#include "El/Enum/enumNames.hpp"
#include "El/Math/random.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkFormatExchange.hpp"
#include "lib/Network/serverIntegrity.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/sessionTransports.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/folderWalk.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"

namespace {
// The source positions of the server's checks.
constexpr const char *ServerCheckFile = "lib/network/networkServer";
constexpr int ServerEditingCheckLine = 1;
constexpr int ServerSendingCheckLine = 2;
constexpr int ServerNameCheckLine = 3;
constexpr int ServerRemoveBotCheckLine = 4;
constexpr int ServerPlayerInfoCheckLine = 5;
constexpr int ServerGetObjectCheckLine = 6;

// The send limits: messages per player and frame, the total upload (bits
// per second, shared among the other players), no upper cap, and the
// floor of a player's share (bytes per second).
constexpr int32_t ServerMessagesPerFrame = 26;
constexpr int32_t ServerTotalUpload = 28800;
constexpr int32_t ServerNoSendLimit = 2147483647;
constexpr int32_t ServerBandwidthFloor = 100;
// The first message type a player can read only once its formats are
// registered.
constexpr int32_t ServerFirstRegisteredType = 4;
// The sender id of the messages the server hands its own machine's client.
constexpr int32_t ServerOwnPlayerId = 1;

NetworkTickFunction GServerTickSource = nullptr;
PlayerDisconnectedRunner GPlayerDisconnectedRunner = nullptr;

// Without a session folder name the temporary folder would be the local
// settings folder itself, which is never emptied or deleted.
bool SessionFolderNamed() { return GetNetworkTmpName().GetLength() > 0; }

// A string without data counts as empty, so a null and an empty name are equal and stricmp is not
// handed a null pointer.
bool ServerNamesEqualNoCase(const RString &a, const RString &b) {
  return stricmp(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "") == 0;
}

// A float clamped into the 32-bit range, then rounded; NaN gives 0.
int32_t ServerClampRound(double value) {
  if (std::isnan(value)) return 0;
  // The limits are tested before the conversion because lround has no defined result for a value
  // its return type cannot hold. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return int32_t(-2147483647 - 1);
  return int32_t(std::lround(value));
}
} // namespace

const EnumNameEntry NetworkServerStateNames[] = {
    {NSSNone, "NONE"},
    {NSSSelectingMission, "SELECTING MISSION"},
    {NSSEditingMission, "EDITING MISSION"},
    {NSSAssigningRoles, "ASSIGNING ROLES"},
    {NSSSendingMission, "SENDING MISSION"},
    {NSSLoadingGame, "LOADING GAME"},
    {NSSBriefing, "BRIEFING"},
    {NSSPlaying, "PLAYING"},
    {NSSDebriefing, "DEBRIEFING"},
    {NSSMissionAborted, "MISSION ABORTED"},
    {-1, ""},
};

const char *GetServerStateName(int32_t state) {
  const char *name = GetEnumName(NetworkServerStateNames, state).Data();
  return name ? name : "";
}

// Returns the source that was set before, so a caller can put it back afterwards. A null source
// returns ServerTickCount to the platform's counter.
NetworkTickFunction SetServerTickSource(NetworkTickFunction source) {
  NetworkTickFunction previous = GServerTickSource;
  GServerTickSource = source;
  return previous;
}

PlayerDisconnectedRunner SetPlayerDisconnectedRunner(PlayerDisconnectedRunner runner) {
  PlayerDisconnectedRunner previous = GPlayerDisconnectedRunner;
  GPlayerDisconnectedRunner = runner;
  return previous;
}

void RunPlayerDisconnected(int32_t player, const RString &uid, const RString &name) {
  if (GPlayerDisconnectedRunner) GPlayerDisconnectedRunner(player, uid, name);
}

uint32_t ServerTickCount() { return GServerTickSource ? GServerTickSource() : Platform::TickCount(); }

// Minimum, maximum and last take the plain value; only the sum is weighted. Adding 10 with weight
// 1 and then 40 with weight 3 leaves sum 130, weight 4, minimum 10 and maximum 40.
void NetworkStatistics::Add(float value, float sampleWeight) {
  if (value < minimum) minimum = value;
  if (value > maximum) maximum = value;
  sum += value * sampleWeight;
  weight += sampleWeight;
  last = value;
}

int32_t RoundStatistic(float value) { return ServerClampRound(double(value)); }

// Dividing by 128 is the same as multiplying by 8 bits and dividing by 1024, so 3600 bytes per
// second become 28.125 and are stored as 28.
int32_t BandwidthStatistic(float bytesPerSecond) { return ServerClampRound(double(bytesPerSecond) / 128.0); }

// Stores hundredths held to 0 to 100000: an average of 0.25 gives 25, and 1000 or more gives
// 100000. The bounds are tested before rounding, so infinity is covered as well, and NaN gives 0.
int32_t DesyncStatistic(float average) {
  const double scaled = double(average) * 100.0;
  if (std::isnan(scaled) || scaled <= 0) return 0;
  if (scaled >= 100000.0) return 100000;
  return int32_t(std::lround(scaled));
}

LSError NetworkPlayerInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("Name", name, 1), "ar.Serialize(\"Name\", name, 1)");
  PAR_CHECK_AS(ar.Serialize("player", dpid, 1, int32_t(PlayerRole::AIPlayer)),
               "ar.Serialize(\"player\", dpid, 1, AI_PLAYER)");
  return LSOK;
}

// ---- construction ----

NetworkServer::NetworkServer(NetworkManager *parent, const RString &transportName, const RString &password,
                             int32_t maxPlayers, int32_t transportParam)
    : NetworkComponent(parent) {
  const int32_t now = GetAppTimeMs();
  _serverStateTime = now;
  _nextDesyncEvaluation = now;
  _maxPlayers = maxPlayers;
  // The origin of the session clock. Session times elsewhere are the current tick minus this one,
  // so moving it would shift the end time and the time the clients are told.
  _startTick = ServerTickCount();
  _passwordProtected = password.GetLength() > 0;
  GStats.ClearMultiplayer();
  _transport.reset(CreateServerSessionTransport(transportName, password, 0, transportParam));
  _nextPlayerUpdate = AppTimeAfter(now, 5000);
  LoadBanList(UserBanListFile(), _banList);
  if (_transport && SessionFolderNamed()) {
    // Received custom files of an earlier session go; the folders stay.
    ForEachFileRecursive(GetNetworkTmpDir(), "*", [](const FolderItem &item) {
      Platform::DeleteFile(Platform::ToHostPath(std::string(item.folder.Data()) + item.name.Data()));
      return false;
    });
  }
}

NetworkServer::~NetworkServer() {
  // The order matters: the callbacks carry a pointer to this server, so they are withdrawn before
  // anything is torn down. SetServerState(NSSNone) then only records the state, because it returns
  // before its broadcast and the description update. The transport goes last.
  UnregisterCallbacks();
  SetServerState(NSSNone);
  _pendingIdentities.Clear();
  if (_transport) {
    if (SessionFolderNamed()) DeleteDirectory(GetNetworkTmpDir(), true);
    _transport.reset();
  }
}

// ---- the session ----

void NetworkServer::SendToStatePlayers(NetworkSimpleObject &object, int32_t flags, int32_t minimumState) {
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].clientState >= minimumState) SendObjectMessage(_players[i].dpid, &object, flags);
}

void NetworkServer::SendServerTime(int32_t to) {
  // The unsigned subtraction gives the right elapsed time across a wrap of the tick counter: a
  // start of 4294967000 and a tick of 704 give 1000 ms.
  _sessionTime = int32_t(ServerTickCount() - _startTick);
  ServerTimeMessage message;
  message.time = _sessionTime;
  message.endTime = _endTime;
  SendObjectMessage(to, &message, NMFGuaranteed | 2);
}

void NetworkServer::SetServerState(int32_t state) {
  LogDebugLine("Server: SetServerState to %s", GetServerStateName(state));
  // _serverState still holds the old state throughout this switch, which is what the transition
  // checks compare. A failed check reports, and the change to the new state is not refused here.
  switch (state) {
  case NSSEditingMission:
    if (_serverState != NSSSelectingMission)
      FailedAssertion(ServerCheckFile, ServerEditingCheckLine, "_serverState == NSSSelectingMission");
    break;
  case NSSSendingMission:
    if (_serverState != NSSAssigningRoles)
      FailedAssertion(ServerCheckFile, ServerSendingCheckLine, "_serverState == NSSAssigningRoles");
    for (const PlayerRole &role : _roles) {
      if (role.player == PlayerRole::AIPlayer) continue;
      // A player with a role who had already asked for the mission goes back to the role-assigned
      // state before sending starts. Players in other states are left as they are.
      if (GetPlayerState(role.player) == NCSMissionAsked) SetPlayerState(role.player, NCSRoleAssigned);
    }
    break;
  case NSSLoadingGame:
    // An end time of 0 means that there is no estimate; GetMinutesLeft then answers 15 during
    // play. Players holding a role are told at once, so an estimate from an earlier mission does
    // not stay with them.
    _endTimeOffset = 0;
    _endTime = 0;
    for (int i = 0; i < _roles.Size(); ++i)
      if (_roles[i].player != PlayerRole::AIPlayer) SendServerTime(_roles[i].player);
    break;
  case NSSPlaying:
    _sessionTime = int32_t(ServerTickCount() - _startTick);
    // The offset is the play time that remained when the estimate was made, so the end is counted
    // anew from the start of play. With an offset of 600000 and a session time of 90000, the end
    // becomes 690000, and time spent in the briefing does not shorten the mission.
    if (_endTime != 0) {
      _endTime = _endTimeOffset + _sessionTime;
      for (int i = 0; i < _roles.Size(); ++i)
        if (_roles[i].player != PlayerRole::AIPlayer) SendServerTime(_roles[i].player);
    }
    break;
  default: break;
  }
  if (state == NSSBriefing) {
    for (int i = 0; i < _players.Size(); ++i) {
      const NetworkPlayerInfo &info = _players[i];
      // A player whose person is still the null identity has nothing to select and is passed over.
      if (info.person == NetworkId{}) continue;
      SelectPlayerMessage message;
      message.player = info.dpid;
      message.creator = info.person.creator;
      message.id = info.person.id;
      message.position = info.cameraPosition;
      message.respawn = false;
      SendObjectMessage(info.dpid, &message, NMFGuaranteed);
    }
  } else if (state == NSSPlaying) {
    _playingTime = GetAppTimeMs();
  }
  // Stored before the broadcast and PublishSessionDescription, because the description is built
  // from _serverState and would otherwise show the previous phase.
  _serverState = state;
  _serverStateTime = GetAppTimeMs();
  _lastWaitAnnounced = 2147483647;
  // The destructor relies on this return: a server that is closing sends no state message and
  // publishes nothing.
  if (state == NSSNone) return;
  ServerStateMessage message;
  message.serverState = state;
  SendToStatePlayers(message, NMFGuaranteed);
  PublishSessionDescription();
}

void NetworkServer::SetMissionHeader(std::unique_ptr<MissionHeader> header) { _missionHeader = std::move(header); }

// Outside play the answer is 0, and during play it is at least 1, so an overdue mission still
// shows one minute. With an end time of 690000 and a session time of 300000, 6.5 minutes round to
// 7.
int32_t NetworkServer::GetMinutesLeft() const {
  if (_serverState != NSSPlaying) return 0;
  if (_endTime == 0) return 15;
  const int32_t sessionTime = int32_t(ServerTickCount() - _startTick);
  const int32_t minutes = int32_t(std::lround(double(_endTime - sessionTime) / 60000.0));
  return minutes < 1 ? 1 : minutes;
}

void NetworkServer::UpdateSessionDescription() {
  if (!_transport) return;
  const int32_t difficulty = Glob().config.difficulty;
  // Mission name, type and island are given only from role assignment on and only with a header;
  // before that the texts are empty and the time is 0. Later phases without a header still publish
  // the minutes left.
  if (_serverState >= NSSAssigningRoles && _missionHeader) {
    _transport->SetSessionDescription(_serverState, _missionHeader->gameType, _missionHeader->GetName(),
                                      _missionHeader->island, GetMinutesLeft(), difficulty);
  } else if (_serverState >= NSSAssigningRoles) {
    _transport->SetSessionDescription(_serverState, RString(), RString(), RString(), GetMinutesLeft(), difficulty);
  } else {
    _transport->SetSessionDescription(_serverState, RString(), RString(), RString(), 0, difficulty);
  }
}

void NetworkServer::RemoveKickedIdentities() {
  const int32_t now = Glob().uiTime;
  // Walks backwards because RemovePlayer deletes from this same array. The size is tested again in
  // each round, since a removal may shorten the list by more than the entry just visited.
  for (int i = _identities.Size() - 1; i >= 0; --i) {
    if (i >= _identities.Size()) continue;
    const PlayerIdentity &identity = _identities[i];
    // The bot client is never removed.
    if (identity.kickInProgress && now >= identity.kickTime && identity.player != 2) RemovePlayer(identity.player);
  }
}

void NetworkServer::PublishSessionDescription(bool) {
  UpdateSessionDescription();
  // Both values start equal here. UpdateSessionDescription alone leaves _descriptionTimeLeft and
  // _descriptionTime untouched, and OnUpdate uses that difference to decide whether a changed
  // minute is published.
  _descriptionTimeLeft = _publishedTimeLeft = GetMinutesLeft();
  _descriptionTime = GetAppTimeMs();
}

void NetworkServer::ShowMessageToAll(const RString &text) {
  GChatList().AddMessage(CCGlobal, nullptr, text, false, true);
  if (NetworkManager *parent = GetParent()) parent->Chat(CCGlobal, RString(), AutoArray<NetworkObject *>(), text);
}

void NetworkServer::LocalizedChatToAll(const AutoArray<LocalizedString> &texts) {
  GChatList().AddMessage(CCGlobal, nullptr, LocalizeFormatted(texts), false, true);
  NetworkManager *parent = GetParent();
  if (!parent || texts.Size() == 0) return;
  AutoArray<RString> args;
  // Entry 0 is the text to be formatted and goes separately, so the arguments start at 1. The
  // local chat line is added before the tests above, so it appears even without a parent.
  for (int i = 1; i < texts.Size(); ++i) args.Add(texts[i].text);
  parent->LocalizedChat(CCGlobal, texts[0].text, args);
}

// ---- the update ----

void NetworkServer::ReceiveCallback(int32_t sender, const char *data, int32_t size, NetworkServer *server) {
  // The transport knows only a plain function, so the server arrives as the last argument. Empty
  // packets end here, before a raw message is built from them.
  if (!server || !data || size <= 0) return;
  NetworkMessageRaw raw(reinterpret_cast<const uint8_t *>(data), size);
  server->ReceiveRawMessage(sender, raw);
}

void NetworkServer::PumpTransport() {
  if (!_transport) return;
  // The lambdas capture nothing, which lets them serve as plain callbacks; each gets the server
  // through the trailing this. They can add and delete players, so no pointer into _players may be
  // held across this method.
  _transport->ReportSends([](uint32_t id, bool ok, NetworkServer *server) { server->OnSendComplete(id, ok); },
                          this);
  _transport->RegisterPlayerCallbacks(
      [](int32_t player, bool skipModCheck, bool created, const RString &name, const RString &mods,
         int32_t reserved, NetworkServer *server) {
        return server->OnCreatePlayer(player, skipModCheck, created, name, mods, reserved);
      },
      [](int32_t player, NetworkServer *server) { server->OnDeletePlayer(player); }, this);
  _transport->RegisterVoiceConnected(
      [](int32_t player, NetworkServer *server) {
        if (NetworkPlayerInfo *info = server->GetPlayerInfo(player)) info->voiceId = player;
      },
      this);
}

void NetworkServer::OnMessage(int32_t from, NetworkMessage *message, int32_t type) {
  // While the receive step runs, a message is put off instead of handled. OnUpdate dispatches the
  // queue before it raises the flag, so a message received in this frame is handled in the next
  // one, and handlers do not run inside the transport's callback.
  if (_receiving)
    DeferMessage(from, message, type);
  else
    HandleMessage(from, message, type);
}

void NetworkServer::OnUpdate() {
  PROFILE_SCOPE(nwSer, "network");
  Update();
  {
    // Receiving: events, the messages of the last frame, then this frame's.
    PROFILE_SCOPE(nwSRv, "network");
    PumpTransport();
    DispatchQueuedMessages();
    _receiving = true;
    RegisterReceiveCallback();
    _receiving = false;
  }
  for (int i = 0; i < _players.Size(); ++i) {
    ProceedInvestigations(_players[i]);
    CheckDataSignatures(_players[i]);
  }
  VoiceTopologyDiagnostics();
  { PROFILE_SCOPE(nwDS, "network"); }
  RemoveKickedIdentities();
  {
    PROFILE_SCOPE(nwSSd, "network");
    SendMessages();
  }
  const int32_t now = GetAppTimeMs();
  _sessionTime = int32_t(ServerTickCount() - _startTick);
  // The time goes out again every 300000 ms of session time. SetEstimatedEndTime sets
  // _nextServerTime to the current session time, so a changed end reaches the players at the next
  // update with a later time.
  if (_sessionTime > _nextServerTime) {
    _nextServerTime = _sessionTime + 300000;
    for (int i = 0; i < _players.Size(); ++i)
      if (_players[i].clientState >= NCSConnected) SendServerTime(_players[i].dpid);
  }
  UpdateDesync(now);
  UpdatePlayerStatistics(now);
  CheckIntegrityQuestionTimeouts();
  UpdatePendingIdentities();
  const int32_t minutes = GetMinutesLeft();
  // A changed minute is published within 120000 ms of the last full publication; after that, only
  // a return to the minute of that publication is. If 15 was published in full, a change to 14
  // after 60 seconds goes out, while a change to 13 after 180 seconds does not.
  if (minutes != _publishedTimeLeft && (minutes == _descriptionTimeLeft || now <= _descriptionTime + 120000)) {
    UpdateSessionDescription();
    _publishedTimeLeft = minutes;
  }
  CheckPendingMessages();
  UpdateConnectionLosing();
  UpdateVoiceTopology();
}

void NetworkServer::UpdateDesync(int32_t now) {
  int32_t sum = 0, maximum = 0, count = 0;
  for (const NetworkPlayerInfo &info : _players) {
    if (info.dpid == 2) continue;
    const float last = info.desyncStats.last;
    // Only finite values below 1e9 are cast, since converting a larger float to int32_t may be
    // undefined. Anything else counts as 0, and the player still takes part in the average.
    const int32_t value = std::isfinite(last) && std::fabs(last) < 1e9f ? int32_t(last) : 0;
    sum += value;
    if (count == 0 || value > maximum) maximum = value;
    ++count;
  }
  // The worst player weighs 0.3 and the whole-number average 0.7. Values of 10, 20 and 45 give a
  // maximum of 45 and an average of 25, so the sample is 13.5 + 17.5 = 31. Without players other
  // than the bot it is 0.
  const float sample = count == 0 ? 0.0f : float(maximum) * 0.3f + float(sum / count) * 0.7f;
  _desyncStats.Add(sample, 0.001f);
  // Average and maximum change only when a window of about 5 seconds closes; between these moments
  // the level below is derived from the last finished window.
  if (now > _nextDesyncEvaluation) {
    _desyncAverage = _desyncStats.Average();
    _desyncMax = _desyncStats.HasSamples() ? _desyncStats.maximum : 0.0f;
    _desyncStats.Reset();
    _nextDesyncEvaluation = AppTimeAfter(now, 5000);
  }
  _desyncLevel = DesyncLevelOf(_desyncAverage);
}

void NetworkServer::UpdatePlayerStatistics(int32_t now) {
  // Runs every 30 seconds, or sooner when AddIdentity brings the time forward. The first loop
  // moves the collected samples into the identities and starts a new window; the second sends each
  // identity to each connected player, so three players cause up to nine messages.
  if (now < _nextPlayerUpdate) return;
  _nextPlayerUpdate = AppTimeAfter(now, 30000);
  for (NetworkPlayerInfo &info : _players) {
    PlayerIdentity *identity = FindServerIdentity(info.dpid);
    if (!identity) continue;
    const NetworkStatistics &ping = info.pingStats;
    // Without samples there is no meaningful minimum, maximum or average, so the identity shows 0
    // instead of a starting value of the statistics.
    identity->minPing = ping.HasSamples() ? RoundStatistic(ping.minimum) : 0;
    identity->avgPing = ping.HasSamples() ? RoundStatistic(ping.Average()) : 0;
    identity->maxPing = ping.HasSamples() ? RoundStatistic(ping.maximum) : 0;
    const NetworkStatistics &bandwidth = info.bandwidthStats;
    identity->minBandwidth = bandwidth.HasSamples() ? BandwidthStatistic(bandwidth.minimum) : 0;
    identity->avgBandwidth = bandwidth.HasSamples() ? BandwidthStatistic(bandwidth.Average()) : 0;
    identity->maxBandwidth = bandwidth.HasSamples() ? BandwidthStatistic(bandwidth.maximum) : 0;
    identity->desync = info.desyncStats.HasSamples() ? DesyncStatistic(info.desyncStats.Average()) : 0;
    info.pingStats.Reset();
    info.bandwidthStats.Reset();
    info.desyncStats.Reset();
  }
  const NetworkMessageFormat *format = GetFormat(NMTPlayerUpdate);
  for (int i = 0; i < _players.Size(); ++i) {
    if (_players[i].clientState < NCSConnected) continue;
    const int32_t to = _players[i].dpid;
    for (int k = 0; k < _identities.Size(); ++k) {
      // Each pair of receiver and identity gets its own message. The send queues keep a reference
      // to the object, so refilling a shared one would change messages that are still waiting.
      const Ref<NetworkMessage> message(CreateMessage(NMTPlayerUpdate).release());
      auto *update = dynamic_cast<NetworkMessagePlayerUpdate *>(message.GetRef());
      if (!update) return;
      update->time = Glob().time;
      NetworkMessageContext context(update, format, NMCUpdatePosition, true);
      context.SetComponent(this);
      if (_identities[k].TransferMsg(context) != TMOK) continue;
      update->dpnid = _identities[k].player;
      // Sent without the guaranteed flag: a lost update is replaced by the next round.
      SendNetworkMessage(to, update, NMTPlayerUpdate, 0);
    }
  }
}

void NetworkServer::UpdatePendingIdentities() {
  // At most one pending identity sends its files per frame.
  bool allowSend = true;
  // Whether the entry that was first when the walk began timed out, and
  // whether it is still in the list (the first place).
  bool firstTimedOut = false;
  bool firstStillThere = _pendingIdentities.Size() > 0;
  int j = 0;
  while (j < _pendingIdentities.Size()) {
    CheckSquadObject &entry = *_pendingIdentities[j];
    const bool isFirst = j == 0 && firstStillThere;
    if (isFirst) {
      // Only the entry at the head has a deadline, 30000 ms from the moment it is seen in the
      // custom files state; 0 means that none is set. With a start at tick 100000 it expires at
      // 130001, and the signed difference keeps the test right when the counter wraps.
      const uint32_t tick = ServerTickCount();
      if (_pendingIdentityTimeout != 0)
        firstTimedOut = int32_t(tick - _pendingIdentityTimeout) > 0;
      else if (entry.GetState() == CheckSquadObject::StateCustomFiles)
        _pendingIdentityTimeout = tick + 30000;
    }
    if (!entry.Update(allowSend, this)) {
      // The index moves on only past an unfinished entry. After a deletion the next entry slides
      // into the same place and is looked at without a step.
      ++j;
      continue;
    }
    Ref<SquadIdentity> squad(entry.GetSquad());
    if (squad)
      for (int s = 0; s < _squads.Size(); ++s)
        if (_squads[s] && _squads[s]->id == squad->id) {
          squad = nullptr;
          break;
        }
    // Copied by value, because the pending entry leaves the list before the identity is used.
    const PlayerIdentity identity = entry;
    // The entry goes before AddIdentity runs, so nothing it calls sees it.
    std::unique_ptr<CheckSquadObject> removed = std::move(_pendingIdentities[j]);
    _pendingIdentities.Delete(j);
    // The finished head takes its deadline along. The entry that moves to the front is not treated
    // as the head in this walk; its own deadline can start at the next update.
    if (isFirst) {
      _pendingIdentityTimeout = 0;
      firstTimedOut = false;
      firstStillThere = false;
    }
    AddIdentity(identity, squad);
  }
  // A head that ran out of time goes to the back, so one slow player does not hold up the rest. It
  // is not dropped, and when it is alone only its deadline starts again.
  if (firstTimedOut) {
    _pendingIdentityTimeout = 0;
    if (_pendingIdentities.Size() >= 2) {
      std::unique_ptr<CheckSquadObject> first = std::move(_pendingIdentities[0]);
      _pendingIdentities.Delete(0);
      _pendingIdentities.Add(std::move(first));
    }
  }
}

void NetworkServer::UpdateConnectionLosing() {
  if (!_transport) return;
  for (int i = 0; i < _players.Size(); ++i) {
    NetworkPlayerInfo &info = _players[i];
    // Silence is judged only for players who have read the briefing; the bot client is left out.
    if (info.clientState != NCSBriefingRead || info.dpid == 2) continue;
    const float silence = _transport->GetSilence(info.dpid);
    // Two thresholds keep the warning from flickering: it starts at 10 seconds of silence and ends
    // at 5 or less. A silence of 7 seconds changes nothing in either state, so the chat line
    // appears once for each loss.
    if (info.connectionLosing) {
      if (silence <= 5.0f) info.connectionLosing = false;
    } else if (silence >= 10.0f) {
      AutoArray<LocalizedString> texts;
      texts.Add(LocalizedString(RString("STR_MP_CONNECTION_LOOSING"), LocalizedString::StringtableText));
      texts.Add(LocalizedString(info.name, LocalizedString::PlainText));
      _players[i].connectionLosing = true;
      LocalizedChatToAll(texts);
    }
  }
}

void NetworkServer::UpdateVoiceTopology() {
  if (!_transport) return;
  // The bot client counts as present whatever its state, other players only from the logged-in
  // state on.
  auto present = [](const NetworkPlayerInfo &info) { return info.clientState >= NCSLoggedIn || info.dpid == 2; };
  AutoArray<int32_t> targets;
  targets.Realloc(32);
  for (int i = 0; i < _players.Size(); ++i) {
    if (!present(_players[i])) continue;
    targets.Resize(0);
    // Each present player gets the others as targets, but not itself: with 2, 5 and 6 present,
    // player 2 gets 5 and 6. A player alone gets an empty list. The one array is refilled for each
    // player, and the commit follows after the last.
    for (int k = 0; k < _players.Size(); ++k)
      if (k != i && present(_players[k])) targets.Add(_players[k].dpid);
    _transport->SetVoiceTargets(_players[i].dpid, targets);
  }
  _transport->CommitVoiceTopology();
}

// ---- players and identities ----

NetworkPlayerInfo *NetworkServer::GetPlayerInfo(int32_t player) {
  for (NetworkPlayerInfo &info : _players)
    if (info.dpid == player) return &info;
  return nullptr;
}

const NetworkPlayerInfo *NetworkServer::GetPlayerInfo(int32_t player) const {
  for (const NetworkPlayerInfo &info : _players)
    if (info.dpid == player) return &info;
  return nullptr;
}

PlayerIdentity *NetworkServer::FindServerIdentity(int32_t player) {
  for (PlayerIdentity &identity : _identities)
    if (identity.player == player) return &identity;
  return nullptr;
}

NetworkPlayerInfo *NetworkServer::OnCreatePlayer(int32_t player, bool skipModCheck, bool created,
                                                 const RString &name, const RString &mods, int32_t reserved) {
  // Different mods are only announced in the chat; the player is created all the same. The
  // comparison ignores case.
  if (!skipModCheck && !ServerNamesEqualNoCase(mods, GetModList())) {
    ShowMessageToAll(ModifiedDataLine(IQTFile, name, mods));
  }
  return CreatePlayer(player, created, name, reserved);
}

NetworkPlayerInfo *NetworkServer::CreatePlayer(int32_t player, bool created, const RString &name, int32_t) {
  // A locked session drops the player before any info exists, so there is nothing to clean up and
  // no formats are sent.
  if (_sessionLocked) {
    if (_transport) _transport->DropPlayer(player, 7, nullptr);
    return nullptr;
  }
  return AddPlayerInfo(player, created, name);
}

NetworkPlayerInfo *NetworkServer::AddPlayerInfo(int32_t player, bool created, const RString &name) {
  // The candidate is built as a whole text: a long name keeps its number,
  // so every counter gives a new candidate.
  const std::string base = name.Data() ? name.Data() : "";
  RString candidate(base.c_str());
  // Names must differ by more than case. With "Ann" and "ann (2)" taken, a third Ann becomes "Ann
  // (3)". The player's own entry does not count as a clash, so a repeated call for the same player
  // finds the same name again.
  for (int counter = 1;;) {
    bool clash = false;
    for (const NetworkPlayerInfo &info : _players)
      if (info.dpid != player && ServerNamesEqualNoCase(info.name, candidate)) {
        clash = true;
        break;
      }
    if (!clash) break;
    ++counter;
    candidate = RString((base + " (" + std::to_string(counter) + ")").c_str());
  }
  // A player already known keeps its entry, and none of the joining messages below are sent a
  // second time.
  if (NetworkPlayerInfo *existing = GetPlayerInfo(player)) {
    if (std::string(existing->name.Data() ? existing->name.Data() : "") != candidate.Data())
      FailedAssertion(ServerCheckFile, ServerNameCheckLine, "strcmp(info->name, playerName) == 0");
    return existing;
  }
  NetworkPlayerInfo &info = _players[_players.Add(NetworkPlayerInfo())];
  info.dpid = player;
  info.voiceId = player;
  info.clientState = NCSCreated;
  info.name = candidate;
  info.createdFlag = created ? 1 : 0;
  // The first random check comes 40 to 80 s after the player joined; the time
  // wraps in 32 bits like every application time.
  info.nextRandomCheck = AppTimeAfter(GetAppTimeMs(), 40000 + int32_t(std::lround(GRandGen.NextFloat() * 40000.0f)));
  LogDebugLine("Server: Player info added - name %s, id %d (total %d identities, %d players)", candidate.Data(),
               int(player), int(_identities.Size()), int(_players.Size()));
  // The formats must go before the state changes: SendObjectMessage refuses registered message
  // types for a player below NCSConnected. The keys and the player message therefore follow after
  // SetPlayerState.
  SendFormatsToPlayer(*this, player, Glob().time);
  SetPlayerState(player, NCSConnected);
  if (_dataSignatures && player != 2) SendAcceptedKeys(player);
  PlayerMessage message;
  message.player = player;
  message.name = candidate;
  message.server = false;
  if (NetworkManager *parent = GetParent()) {
    message.vonDisabled = parent->IsVoNDisabled();
    message.vonCodecQuality = parent->GetVoNCodecQuality();
  } else {
    message.vonCodecQuality = 3;
  }
  message.battlEye = false;
  SendObjectMessage(player, &message, NMFGuaranteed);
  if (player != 2) {
    LocalizedChatMessage chat;
    chat.channel = CCGlobal;
    chat.texts.Add(LocalizedString(RString("STR_MP_CONNECTING"), LocalizedString::StringtableText));
    chat.texts.Add(LocalizedString(candidate, LocalizedString::PlainText));
    SendToStatePlayers(chat, NMFGuaranteed);
  }
  // Looked up again instead of using the reference from above, which would be invalid if the array
  // had changed during the sends.
  return GetPlayerInfo(player);
}

void NetworkServer::AddIdentity(const PlayerIdentity &identity, SquadIdentity *squadGiven) {
  const Ref<SquadIdentity> squad(squadGiven);
  NetworkPlayerInfo *info = GetPlayerInfo(identity.player);
  // The player may have left while the identity was pending; without a player info, nothing is
  // added or announced.
  if (!info) return;
  const int32_t player = identity.player;
  PlayerIdentity &copy = _identities[_identities.Add(identity)];
  // The ids count upwards and are not given back when one player leaves; RemovePlayer sets the
  // counter to 2 when the last player info is gone.
  copy.playerid = _nextPlayerId++;
  if (player == 2) {
    copy.rights |= 1 << 8;
  } else if (_dataSignatures) {
    DataSignatureAskMessage ask;
    ask.index = -1;
    ask.level = 1;
    SendObjectMessage(player, &ask, NMFGuaranteed);
  }
  LogDebugLine("Server: Identity added - name %s, id %d (total %d identities, %d players)",
               identity.name.Data() ? identity.name.Data() : "", int(player), int(_identities.Size()),
               int(_players.Size()));
  if (squad) {
    // The squad goes to the other players before the loop further down sends them the new identity
    // that belongs to it.
    _squads.Add(squad);
    for (int i = 0; i < _identities.Size(); ++i)
      if (_identities[i].player != player) SendObjectMessage(_identities[i].player, squad.GetRef(), NMFGuaranteed);
  }
  // The appends above may have moved the identities: find the copy again.
  PlayerIdentity &added = _identities[_identities.Size() - 1];
  // The name from the player info replaces the one in the identity, because AddPlayerInfo has made
  // it unique within the session.
  added.name = info->name;
  added.clientState = NCSConnected;
  added.squad = squad;
  for (int s = 0; s < _squads.Size(); ++s) {
    SquadIdentity *known = _squads[s];
    if (!known) continue;
    // The names come from the players: only plain names make a path.
    const RString relative = SquadPicturePath(known->nick, known->picture);
    // An empty relative path stands for a name that cannot form a path, and then no file is sent.
    // The squad record itself still goes out, after its picture.
    if (known->picture.GetLength() > 0 && relative.GetLength() > 0) {
      const RString local(
          (std::string(GetNetworkTmpDir().Data() ? GetNetworkTmpDir().Data() : "") + relative.Data()).c_str());
      if (Platform::FileExists(Platform::ToHostPath(local.Data())))
        SendCustomFile(player, local, RString((std::string("$") + relative.Data()).c_str()));
    }
    SendObjectMessage(player, known, NMFGuaranteed);
  }
  // The stale custom files of the other players (the message's data class
  // comes with the custom files work).
  for (int i = 0; i < _identities.Size(); ++i) {
    PlayerIdentity &other = _identities[i];
    // One pass serves both directions: the new player receives the others, and each player
    // receives the new identity. The line after this block also runs for the new player itself,
    // which gets its own identity that way.
    if (other.player != player) {
      if (stricmp(other.face.Data() ? other.face.Data() : "", "custom") == 0 || other.filesCount > 0)
        SendPlayerCustomFiles(player, other);
      SendObjectMessage(player, &other, NMFGuaranteed);
    }
    SendObjectMessage(other.player, &_identities[_identities.Size() - 1], NMFGuaranteed);
  }
  ServerStateMessage state;
  state.serverState = _serverState;
  SendObjectMessage(player, &state, NMFGuaranteed);
  PlayerIdentity &stats = _identities[_identities.Size() - 1];
  // Starting values until UpdatePlayerStatistics replaces them with measured ones. They are set
  // after the identity was sent, so the messages above do not carry them.
  stats.minPing = 10;
  stats.avgPing = 100;
  stats.maxPing = 1000;
  stats.minBandwidth = 14;
  stats.avgBandwidth = 28;
  stats.maxBandwidth = 33;
  if (player != 2) {
    AutoArray<LocalizedString> texts;
    texts.Add(LocalizedString(RString("STR_MP_CONNECT"), LocalizedString::StringtableText));
    texts.Add(LocalizedString(info->name, LocalizedString::PlainText));
    LocalizedChatToAll(texts);
    const int32_t soon = AppTimeAfter(GetAppTimeMs(), 5000);
    // The time is only brought forward: a statistics round due in 20 seconds comes in 5, and one
    // due in 2 seconds stays.
    if (_nextPlayerUpdate > soon) _nextPlayerUpdate = soon;
    info = GetPlayerInfo(player);
    if (info) {
      info->nextQuestionTime = -1;
      const int32_t version = identity.version;
      if (version == 102) {
        StartProgramCheck(*info);
        info->questionRotation = 1;
      } else {
        char detail[32];
        if (version == 0)
          std::snprintf(detail, sizeof detail, "?.??");
        else
          std::snprintf(detail, sizeof detail, "%d.%02d", int(version / 100), int(version % 100));
        ReportModifiedData(player, IQTConfig, RString(detail), true);
      }
    }
  }
  PublishSessionDescription();
}

void NetworkServer::RemovePlayer(int32_t player) {
  if (player == 2) {
    FailedAssertion(ServerCheckFile, ServerRemoveBotCheckLine, "Not implemented.");
    return;
  }
  NetworkId person;
  // Found before anything is deleted, since the disconnect runner needs the id of the identity.
  // Player info, role and identity are searched separately below, so a player who left before
  // getting an identity is removed as well.
  const PlayerIdentity *identity = FindIdentity(player);
  for (int i = 0; i < _players.Size(); ++i) {
    if (_players[i].dpid != player) continue;
    const NetworkPlayerInfo &info = _players[i];
    AutoArray<LocalizedString> texts;
    texts.Add(LocalizedString(RString("STR_MP_DISCONNECT"), LocalizedString::StringtableText));
    texts.Add(LocalizedString(info.name, LocalizedString::PlainText));
    LocalizedChatToAll(texts);
    if (info.clientState == NCSBriefingRead)
      if (GPlayerDisconnectedRunner) GPlayerDisconnectedRunner(player, identity ? identity->id : RString(), info.name);
    // The person is copied out because the deletion below ends the info, while CleanupPlayer still
    // needs it.
    person = _players[i].person;
    LogDebugLine("Server: Player info removed - name %s, id %d (total %d identities, %d players)",
                 _players[i].name.Data() ? _players[i].name.Data() : "", int(player), int(_identities.Size()),
                 int(_players.Size() - 1));
    _players.Delete(i);
    // With the last player gone, the numbering and the votes start afresh for whoever joins next.
    if (_players.Size() == 0) {
      _nextPlayerId = 2;
      _votings.Clear();
    }
    break;
  }
  CleanupPlayer(player, person);
  for (int r = 0; r < _roles.Size(); ++r) {
    if (_roles[r].player != player) continue;
    // The role falls back to the AI and loses its lock, so another player can take it. The change
    // goes to each connected player; the search ends with the first role found.
    _roles[r].player = PlayerRole::AIPlayer;
    _roles[r].flags &= ~PlayerRole::PRFLocked;
    const NetworkMessageFormat *format = GetFormat(NMTPlayerRole);
    for (int i = 0; i < _players.Size(); ++i) {
      if (_players[i].clientState < NCSConnected) continue;
      const Ref<NetworkMessage> message(CreateMessage(NMTPlayerRole).release());
      auto *data = dynamic_cast<NetworkMessagePlayerRole *>(message.GetRef());
      if (!data) break;
      data->time = CurrentTimeMs();
      NetworkMessageContext context(data, format, NMCCreate, true);
      context.SetComponent(this);
      if (_roles[r].TransferMsg(context) != TMOK) continue;
      data->index = r;
      SendNetworkMessage(_players[i].dpid, data, NMTPlayerRole, NMFGuaranteed);
    }
    break;
  }
  for (int k = 0; k < _identities.Size(); ++k) {
    if (_identities[k].player != player) continue;
    // The reference keeps the squad alive after its identity is deleted, so it can still be
    // compared with the squads of the others.
    const Ref<SquadIdentity> squad = _identities[k].squad;
    LogDebugLine("Server: Identity removed - name %s, id %d (total %d identities, %d players)",
                 _identities[k].name.Data() ? _identities[k].name.Data() : "", int(player),
                 int(_identities.Size() - 1), int(_players.Size()));
    _identities.Delete(k);
    if (const NetworkPlayerInfo *still = GetPlayerInfo(player))
      LogDebugLine("Server error: identity deleted, player info still exist (%s, id %d)",
                   still->name.Data() ? still->name.Data() : "", int(player));
    if (squad) {
      bool shared = false;
      for (const PlayerIdentity &other : _identities)
        if (other.squad == squad) shared = true;
      // A squad leaves the list only with its last member; while another identity points to it, it
      // stays.
      if (!shared)
        for (int s = 0; s < _squads.Size(); ++s)
          if (_squads[s] == squad) {
            _squads.Delete(s);
            break;
          }
    }
    // Checked after the identity is gone, so the votes are judged against the players who remain.
    _votings.CheckAll(*this);
    break;
  }
  // The leaving player is no longer in _identities, so the logout goes only to those who stay.
  for (int k = 0; k < _identities.Size(); ++k) {
    LogoutMessage logout;
    logout.dpnid = player;
    SendObjectMessage(_identities[k].player, &logout, NMFGuaranteed);
  }
  PublishSessionDescription();
  if (_serverState == NSSSelectingMission) SendVoteProgress();
}

RString NetworkServer::GetPlayerName(int32_t player) const {
  const char *name = FindPlayerName(player);
  return RString(name ? name : "Unknown player");
}

// Null means an unknown player, an empty text a known player without a name; GetPlayerName turns
// only the null into "Unknown player".
const char *NetworkServer::FindPlayerName(int32_t player) const {
  const NetworkPlayerInfo *info = GetPlayerInfo(player);
  if (!info) return nullptr;
  return info->name.Data() ? info->name.Data() : "";
}

void NetworkServer::GetPlayerList(AutoArray<NetworkPlayerListEntry> &list) const {
  list.Resize(0);
  for (const NetworkPlayerInfo &info : _players) list.Add(NetworkPlayerListEntry{info.dpid, info.name});
}

int32_t NetworkServer::GetPlayerState(int32_t player) const {
  const NetworkPlayerInfo *info = GetPlayerInfo(player);
  return info ? info->clientState : NCSNone;
}

// The smallest of the applicable limits wins, and the number of roles counts only from role
// assignment on. With 32 places, a limit of 20 and 12 roles, the answer is 20 during mission
// selection and 12 afterwards.
int32_t NetworkServer::GetMaxPlayers() const {
  int32_t maximum = _maxPlayers;
  if (_serverState >= NSSAssigningRoles && _roles.Size() < maximum) maximum = _roles.Size();
  return _playerLimit < maximum ? _playerLimit : maximum;
}

void NetworkServer::SetMaxPlayers(int32_t limit) {
  _playerLimit = limit;
  if (_transport) _transport->SetMaxPlayers(GetMaxPlayers());
}

// Rounds down to a multiple of the step but not below one step: 14 players with step 4 give 12,
// and 3 give 4. A step of 0 or less skips the division.
int32_t NetworkServer::GetPlayerLimitStep(int32_t step) const {
  if (step <= 0) return GetMaxPlayers();
  const int32_t rounded = GetMaxPlayers() / step * step;
  return rounded < step ? step : rounded;
}

// ---- sending ----

bool NetworkServer::EnqueueMsg(int32_t to, NetworkMessage *message, int32_t type) {
  NetworkPlayerInfo *info = GetPlayerInfo(to);
  if (!info) FailedCheck(ServerCheckFile, ServerPlayerInfoCheckLine, "PlayerInfo");
  if (!info || !message) return false;
  // The queue holds its own reference, so the message stays alive until the entry is removed,
  // whatever the caller does with its own.
  info->_messageQueue.Add(NetworkQueuedMessage{type, Ref<NetworkMessage>(message)});
  return true;
}

bool NetworkServer::EnqueueMsgNonGuaranteed(int32_t to, NetworkMessage *message, int32_t type) {
  NetworkPlayerInfo *info = GetPlayerInfo(to);
  if (!info) FailedCheck(ServerCheckFile, ServerPlayerInfoCheckLine, "PlayerInfo");
  if (!info || !message) return false;
  info->_messageQueueNonGuaranteed.Add(NetworkQueuedMessage{type, Ref<NetworkMessage>(message)});
  return true;
}

NetworkObject *NetworkServer::GetObject(const NetworkId &) const {
  FailedCheck(ServerCheckFile, ServerGetObjectCheckLine, "Server: GetObject is not implemented");
  return nullptr;
}

int32_t NetworkServer::SendObjectMessage(int32_t to, NetworkSimpleObject *object, int32_t flags) {
  const NetworkPlayerInfo *info = GetPlayerInfo(to);
  if (!info) {
    NetworkLog("Server: cannot send message - player %d is not known.", int(to));
    return -1;
  }
  // Format items, formats, the player and bundles are what a player who
  // has not registered the formats yet can read.
  if (object && info->clientState < NCSConnected && object->GetNMType(NMCCreate) >= ServerFirstRegisteredType) {
    NetworkLog("Server: cannot send message - player's %s messages are not registred yet.",
               info->name.Data() ? info->name.Data() : "");
    return -1;
  }
  return NetworkComponent::SendObjectMessage(to, object, flags);
}

int32_t NetworkServer::SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) {
  if (!message) return -1;
  // The bot client runs in this process, so its messages skip the transport and go straight into
  // the client's queue; 0 is returned as there is no send to track. Without a parent or client the
  // normal path is taken.
  if (IsBotClient(to))
    if (NetworkManager *parent = GetParent())
      if (NetworkClient *client = parent->GetClient()) {
        client->DeferMessage(ServerOwnPlayerId, message, type);
        return 0;
      }
  return NetworkComponent::SendNetworkMessage(to, message, type, flags);
}

int32_t NetworkServer::GetPlayerBandwidth(int32_t player, int32_t others) const {
  if (IsBotClient(player)) return ServerNoSendLimit;
  if (others <= 0) return ServerBandwidthFloor;
  // The total is turned into bytes and shared: 4 other players get 28800 / 32 = 900 bytes per
  // second each. With 40 the share is 90 and is raised to the floor of 100. Capping the count
  // keeps the product with 8 from overflowing.
  int32_t bandwidth = ServerTotalUpload / (8 * std::min(others, ServerTotalUpload));
  int32_t limit = ServerNoSendLimit;
  if (_transport) _transport->GetBandwidthLimit(limit);
  if (bandwidth > limit) bandwidth = limit;
  // Applied after the transport's limit, so the floor wins even over a lower limit.
  if (bandwidth < ServerBandwidthFloor) bandwidth = ServerBandwidthFloor;
  return std::min(bandwidth, ServerNoSendLimit / 8);
}

void NetworkServer::GetSendBudget(NetworkPlayerInfo &player, int32_t others, int32_t &messages, int32_t &bytes) {
  if (IsBotClient(player.dpid)) {
    messages = bytes = ServerNoSendLimit;
    player.pingStats.Add(0.0f, 1.0f);
    player.bandwidthStats.Add(2147483648.0f, 1.0f);
    return;
  }
  SessionBacklog waiting, other;
  if (_transport) _transport->GetBacklog(player.dpid, waiting, other);
  // What still waits in the transport is taken off the frame's budget. At 50 ms per frame and 900
  // bytes per second there are 45 bytes; with 2 messages of 30 bytes together waiting, 24 messages
  // and 15 bytes remain. A larger backlog makes the results negative.
  int64_t backlogMessages = waiting.messages, backlogBytes = waiting.bytes;
  if (other.messages > 0) backlogMessages += other.messages, backlogBytes += other.bytes;
  const int32_t bandwidth = GetPlayerBandwidth(player.dpid, others);
  // A long frame makes a large product: clamped before it is converted.
  const int64_t frameBytes = ServerClampRound(double(GetAverageFrameDuration()) * double(bandwidth) * 0.001);
  messages = ServerClampRound(double(ServerMessagesPerFrame - backlogMessages));
  bytes = ServerClampRound(double(frameBytes - backlogBytes));
  player.pingStats.Add(0.0f, 1.0f);
  player.bandwidthStats.Add(0.0f, 1.0f);
}

void NetworkServer::SetEstimatedEndTime(int32_t endTime) {
  if (_missionHeader) {
    _missionHeader->estimatedEndTime = Time(endTime);
    _missionHeader->updateOnly = true;
  }
  // The given time is on the application clock, while the players are told session time. An end of
  // 1600000 at time 1000000 leaves 600000; at session time 90000 the end is stored as 690000. The
  // remainder is kept too, so SetServerState can count it again when play starts.
  _sessionTime = int32_t(ServerTickCount() - _startTick);
  const int32_t remaining = int32_t(int64_t(endTime) - int64_t(CurrentTimeMs()));
  _endTimeOffset = remaining;
  _endTime = int32_t(int64_t(_sessionTime) + remaining);
  _nextServerTime = _sessionTime;
  if (_missionHeader) SendToStatePlayers(*_missionHeader, NMFGuaranteed);
}

bool NetworkServer::SendMsg(int32_t to, NetworkMessageRaw &raw, int32_t &messageId, int32_t flags) {
  if (!_transport) return false;
  uint32_t id = 0;
  const bool ok = _transport->Send(to, raw.GetData(), raw.GetSize(), id, uint32_t(flags));
  // Written whether or not the send succeeded, so the return value decides whether the id means
  // anything. Without a transport the caller's variable stays unchanged.
  messageId = int32_t(id);
  return ok;
}

void NetworkServer::SetSessionTransport(std::unique_ptr<ServerSessionTransport> transport) {
  _transport = std::move(transport);
}

int32_t NetworkServer::GetTransportCounter() const { return _transport ? _transport->Query() : 0; }

bool NetworkServer::GetPlayerAddress(int32_t player, SessionSocketAddress &address) const {
  return _transport && _transport->GetPlayerAddress(player, address);
}

void NetworkServer::CloseSession() {
  if (_transport) _transport->CloseSession();
}

void NetworkServer::RegisterReceiveCallback() {
  if (_transport) _transport->Receive(&NetworkServer::ReceiveCallback, this);
}

void NetworkServer::UnregisterCallbacks() {
  if (!_transport) return;
  _transport->UnregisterSendReports();
  _transport->UnregisterPlayerCallbacks();
  _transport->UnregisterVoiceConnected();
}

void NetworkServer::SetSessionLocked(bool locked) {
  // Setting the same value again publishes nothing and does not touch the transport.
  if (locked == _sessionLocked) return;
  _sessionLocked = locked;
  PublishSessionDescription();
  // Unlocking does not open a session with a password: the transport stays closed while either
  // reason holds.
  if (_transport) _transport->SetClosed(_sessionLocked || _passwordProtected);
}

// ---- pacing of the custom files ----

uint32_t NetworkServer::GetTickCount() const { return ServerTickCount(); }

// Without an engine the duration is 0, so GetSendBudget grants no bytes to the players other than
// the bot client.
float NetworkServer::GetAverageFrameDuration() const { return GEngine ? GEngine->GetAvgFrameDuration(8) : 0.0f; }
