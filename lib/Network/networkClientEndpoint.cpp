/*
 * Carries a client's session from the connect in its constructor, through the state changes that
 * client and server announce, to its end. OnUpdate drives it once a frame: indicators, the session
 * check, messages deferred earlier, newly received bytes, respawns, sends, then the server time.
 * Received bytes pass from the transport to OnUserMessage, are decoded, and reach OnMessage, which
 * defers them while Receive is running. The methods share _transport, whose null value means not
 * connected, and the pair _clientState and _serverState, which decides what is sent and whether a
 * lost session is still to be reported.
 */
#include "lib/Network/networkClientEndpoint.hpp"

#include <cstdio>

#include "El/Common/perfLog.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// One flag for the whole program, so the static setter switches the lines for whichever endpoint
// runs its update.
bool GClientOnScreenDiagnostics = false;

// The integer entry of the game configuration's root class; the fallback
// when it is missing.
int32_t ClientGameConfigInt(const char *name, int32_t fallback) {
  ParamEntryPtr entry = Pars().FindEntry(name);
  return entry ? entry->GetInt() : fallback;
}

// The text the session's end is shown with. The kick reason comes from the
// anti-cheat service through the transport: it is an argument only.
RString ClientSessionEndText(int32_t reason, const RString &kickReason) {
  // Codes without a case of their own, 1 or 4 for example, end in the general "session lost" text.
  // Only 8 uses kickReason, and a null one leaves the brackets without a reason.
  switch (reason) {
  case 0: return LocalizeStringByName("STR_MP_TIMEOUT_CLIENT");
  case 2: return LocalizeStringByName("STR_MP_KICKED_CLIENT");
  case 3: return LocalizeStringByName("STR_MP_BANNED_CLIENT");
  case 7: return LocalizeStringByName("STR_MP_SESSION_LOCKED");
  case 8: {
    std::string text = LocalizeStringByName("STR_MP_KICKED_CLIENT").Data();
    text += " (BattlEye: ";
    text += kickReason.Data() ? kickReason.Data() : "";
    text += ")";
    return RString(text.c_str());
  }
  default: return LocalizeStringByName("STR_MP_SESSION_LOST");
  }
}

bool ClientJoinProgress() { return true; }

// The session's temporary folder is named after the port.
void ClientNameSessionFolder(int32_t port) {
  // Room to spare: "Tmp", at most eleven characters for a 32-bit number and the closing zero make
  // 15.
  char name[32];
  std::snprintf(name, sizeof name, "Tmp%d", port);
  SetNetworkTmpName(RString(name));
}
} // namespace

void NetworkClientEndpoint::SetOnScreenDiagnostics(bool on) { GClientOnScreenDiagnostics = on; }
bool NetworkClientEndpoint::IsOnScreenDiagnostics() { return GClientOnScreenDiagnostics; }

// ---- construction ----

void NetworkClientEndpoint::InitMembers() {
  // The class gives this array no initial values, so the handles would be indeterminate without
  // the loop.
  for (int32_t &handle : _diagHandles) handle = -1;
  // Makes GetClientTime count from about 0 at construction, until SetClientTimeBase moves the
  // base.
  _clientTimeBase = GetAppTimeMs();
}

void NetworkClientEndpoint::LoadChatSound() {
  // Reset first, so that a missing CfgInGameUI or Chat class leaves the default sound. The second
  // lookup needs the check on ui because it dereferences it.
  _chatSound = SoundPars();
  ParamEntryPtr ui = ControlClassEntry(Pars(), "CfgInGameUI");
  ParamEntryPtr chat = ui ? ControlClassEntry(*ui, "Chat") : ParamEntryPtr();
  if (chat) ControlReadSound(*chat, "sound", _chatSound);
}

NetworkClientEndpoint::NetworkClientEndpoint(NetworkManager *parent, const RString &address, const RString &password)
    : NetworkClient(parent), _serverFormats(_ownFormats) {
  // _ownFormats is declared before _serverFormats and is therefore already built when the
  // initializer list hands it over. A failed connect does not stop the constructor: the states are
  // set all the same, and the creator learns the outcome from GetConnectResult.
  InitMembers();
  (void)ConnectToServer(address, password);
  _clientState = NCSCreated;
  _serverState = 1;
  LoadChatSound();
  _clientInfo = new ClientInfoObject;
}

NetworkClientEndpoint::NetworkClientEndpoint(NetworkManager *parent, int32_t)
    : NetworkClient(parent), _serverFormats(_ownFormats) {
  InitMembers();
  (void)ConnectBotClient();
  _clientState = NCSCreated;
  _serverState = 1;
  LoadChatSound();
  _clientInfo = new ClientInfoObject;
}

NetworkClientEndpoint::~NetworkClientEndpoint() {
  // The voice is closed while the transport still exists, since Disconnect destroys it. Virtual
  // steps called from here run in this class's form, even for a derived object.
  CloseVoice();
  Disconnect();
  ClearPublicVariableEventHandlers();
  _messageQueue.Clear();
  _messageQueueNonGuaranteed.Clear();
}

// ---- connecting ----

bool NetworkClientEndpoint::CreateTransport(ParamFile &config) {
  (void)ParseGameConfig(config);
  // The old transport is destroyed before the factory runs. With the second reset alone, both
  // would exist for a moment.
  _transport.reset();
  _transport.reset(CreateClientSessionTransport(config));
  if (!_transport) {
    _connectResult = 3;
    return false;
  }
  _transport->Configure(config);
  return true;
}

bool NetworkClientEndpoint::ConnectToServer(const RString &address, const RString &password) {
  ParamFile config;
  if (!CreateTransport(config)) return false;
  int32_t port = NetworkDefaultPort;
  ConnectInfo info;
  info.SetVersion(NetworkProtocolVersion);
  info.SetRequiredVersion(NetworkProtocolVersion);
  info.SetFlag(0);
  info.SetKind(1);
  const RString mods = GetModList();
  info.SetMods(mods.Data());
  // Any result but 0 is a failure and drops the transport, so a null _transport is enough to tell
  // the update and SendMsg that there is no session. Voice and the temporary folder are set up
  // only after a successful join.
  _connectResult =
      _transport->Join(address, password, 0, port, GPlayerName, info, SessionApplicationMagic, &ClientJoinProgress);
  if (_connectResult != 0) {
    _transport.reset();
    return false;
  }
  InitVoice(false);
  ClientNameSessionFolder(port);
  return true;
}

bool NetworkClientEndpoint::ConnectBotClient() {
  ParamFile config;
  if (!CreateTransport(config)) return false;
  const int32_t port = NetworkDefaultPort;
  // Id 2 is what CheckSession and the diagnostics lines recognise the bot client by. It is set
  // here directly because no join takes place.
  SetOwnPlayer(2);
  _connectResult = 0;
  InitVoice(true);
  ClientNameSessionFolder(port);
  return true;
}

void NetworkClientEndpoint::ReceiveMessages() {
  if (!_transport) return;
  // Set just for the duration of Receive: OnMessage then defers, so no message handler runs inside
  // the transport's own call.
  _receiving = true;
  _transport->Receive(&NetworkClientEndpoint::OnUserMessage, this);
  _receiving = false;
}

void NetworkClientEndpoint::OnUserMessage(const char *data, int32_t size, NetworkClient *client) {
  PROFILE_SCOPE(nwCUM, "network");
  auto *endpoint = dynamic_cast<NetworkClientEndpoint *>(client);
  // A client of another class, null data or an empty message is dropped before the size is used.
  if (!endpoint || !data || size <= 0) return;
  // The record reads the transport's bytes in place and ends with this
  // call; whatever waits for the next update holds decoded data objects.
  NetworkMessageRaw raw(reinterpret_cast<const uint8_t *>(data), size);
  endpoint->ReceiveRawMessage(1, raw);
}

void NetworkClientEndpoint::OnSendCompleteCallback(uint32_t messageId, bool ok, NetworkClient *client) {
  PROFILE_SCOPE(nwCSC, "network");
  if (auto *endpoint = dynamic_cast<NetworkClientEndpoint *>(client)) endpoint->OnSendComplete(messageId, ok);
}

void NetworkClientEndpoint::Disconnect() {
  // Order matters: the session is closed and the voice channels released while the transport still
  // exists. Afterwards OnUpdate stops at its transport test.
  CloseSession();
  ReleaseVoiceChannels();
  _transport.reset();
  ResetVoiceTopologyDiagnostics();
}

void NetworkClientEndpoint::DisconnectWithMessage(const RString &text) {
  CloseSession();
  // With the server state at 0, CheckSession no longer treats the closed session as a loss, so the
  // player does not get a second message. The transport itself stays until Disconnect.
  _clientState = NCSNone;
  _serverState = 0;
  if (const PlayerIdentity *identity = FindIdentity(GetOwnPlayer())) {
    GChatList().AddRow(CCGlobal, identity->name, text, false, true);
    if (NetworkManager *parent = GetParent())
      parent->Chat(CCGlobal, identity->name, AutoArray<NetworkObject *>(), text);
  } else {
    GChatList().AddMessage(CCGlobal, nullptr, text, false, true);
    ShowWarningMessage("%s", text.Data() ? text.Data() : "");
  }
}

// ---- the component ----

bool NetworkClientEndpoint::SendMsg(int32_t, NetworkMessageRaw &raw, int32_t &messageId, int32_t flags) {
  if (!_transport) return false;
  // Stays 0 when the transport assigns no id, so the caller does not read an unset value.
  uint32_t id = 0;
  const bool ok = _transport->Send(raw.GetData(), raw.GetSize(), id, uint32_t(flags));
  messageId = int32_t(id);
  return ok;
}

bool NetworkClientEndpoint::EnqueueMsg(int32_t, NetworkMessage *message, int32_t type) {
  if (!message) return false;
  // The Ref keeps the message alive until the queue is flushed. The receiver is ignored because
  // this queue goes to the server alone.
  _messageQueue.Add(NetworkQueuedMessage{type, Ref<NetworkMessage>(message)});
  return true;
}

bool NetworkClientEndpoint::EnqueueMsgNonGuaranteed(int32_t, NetworkMessage *message, int32_t type) {
  if (!message) return false;
  _messageQueueNonGuaranteed.Add(NetworkQueuedMessage{type, Ref<NetworkMessage>(message)});
  return true;
}

void NetworkClientEndpoint::OnMessage(int32_t from, NetworkMessage *message, int32_t type) {
  if (_receiving)
    DeferMessage(from, message, type);
  else
    HandleMessage(from, message, type);
}

// ---- the session ----

void NetworkClientEndpoint::CopyStateToOwnIdentity(int32_t state) {
  for (PlayerIdentity &identity : _identities)
    if (identity.player == GetOwnPlayer()) {
      identity.clientState = state;
      return;
    }
}

void NetworkClientEndpoint::SetClientState(int32_t state) {
  // Compared before _clientState changes: repeating NCSBriefingRead must not register the client
  // info again. GameStarted thus also runs before the new state is sent to the server.
  if (state == NCSBriefingRead && state != _clientState) GameStarted();
  _clientState = state;
  CopyStateToOwnIdentity(state);
  if (state > NCSCreated) {
    ClientStateMessage message;
    message.clientState = state;
    SendMsgToServerGuaranteed(&message);
  }
}

void NetworkClientEndpoint::OnClientStateChanged(int32_t state) {
  // Kept because both branches below compare with the state before the change.
  const int32_t previous = _clientState;
  _clientState = state;
  CopyStateToOwnIdentity(state);
  if (state == NCSMissionReceived) {
    if (previous != NCSRoleAssigned)
      LogReportLine("NetworkClient::OnClientStateChanged state %s, expected %s", GetClientStateName(previous).Data(),
                    GetClientStateName(NCSRoleAssigned).Data());
    NetworkManager *parent = GetParent();
    // When the manager also has the server, only the statistics are cleared and PrepareGame is not
    // called.
    if (parent && parent->HasServer())
      GStats.ClearMultiplayer();
    else if (!PrepareGame())
      FailedAssertion("lib/Network/networkClientEndpoint", 1, "PrepareGame()");
    // Drops the handlers in both cases, so those registered for an earlier mission do not run in
    // this one.
    ClearPublicVariableEventHandlers();
  } else if (state == NCSBriefingRead && previous != NCSBriefingRead) {
    GameStarted();
  }
}

void NetworkClientEndpoint::OnServerStateChanged(int32_t state) {
  _serverState = state;
  // The largest value stands for no timeout; a new server state cancels the one that was running.
  _serverTimeout = 2147483647;
  switch (state) {
  case NSSNone: SetClientState(NCSNone); break;
  case NSSSelectingMission:
  case NSSEditingMission:
    // The comparison only takes the client back; a client at or below the target state keeps its
    // own.
    if (_clientState > NCSLoggedIn) SetClientState(NCSLoggedIn);
    // Returns early so that _missionListReceived survives while a mission is being selected. Every
    // other state clears it at the end.
    if (state == NSSSelectingMission) return;
    break;
  case NSSAssigningRoles:
    if (_clientState > NCSMissionAsked) SetClientState(NCSMissionAsked);
    break;
  case NSSBriefing:
    ClearRespawnQueue();
    // The NSSPlaying case lifts a client only from NCSGameLoaded or NCSBriefingShown. One still in
    // NCSMissionReceived would be passed over there, so it is moved on here.
    if (_clientState == NCSMissionReceived) {
      SetClientState(NCSGameLoaded);
      LogDebugLine("Enforced NCSGameLoaded state");
    }
    break;
  case NSSPlaying:
    if (_clientState == NCSGameLoaded || _clientState == NCSBriefingShown) SetClientState(NCSBriefingRead);
    _gameStartTime = GetAppTimeMs();
    break;
  case NSSMissionAborted:
    if (_clientState == NCSBriefingRead) SetClientState(NCSGameFinished);
    break;
  default: break;
  }
  _missionListReceived = false;
}

void NetworkClientEndpoint::GameStarted() {
  LogDebugLine("Client: Game started, creating client info");
  // Must come before the update, which needs the network id and the record that registering gives
  // the object.
  RegisterLocalObject(_clientInfo);
  UpdateObjectAllClasses(_clientInfo);
  // Stored as the negated limit: an entry of 10, or none, gives -10, so the limit is used up at 0.
  // Wrecks work the same way from 5.
  _bodiesOverLimit = -ClientGameConfigInt("maxBodiesAdded", 10);
  _wrecksOverLimit = -ClientGameConfigInt("maxWrecksAdded", 5);
}

// ---- times and progress ----

void NetworkClientEndpoint::SetServerTime(int32_t serverTime, int32_t estimatedEnd) {
  // With tick count 50000 and server time 12000 the base is 38000; at tick 50016 OnUpdate then
  // gets 12016 without another message from the server.
  _serverTimeBase = int32_t(ServerTickCount()) - serverTime;
  _serverTime = serverTime;
  _estimatedEndTime = estimatedEnd;
}

int32_t NetworkClientEndpoint::GetClientTime() const { return GetAppTimeMs() - _clientTimeBase; }

void NetworkClientEndpoint::SyncClock() {
  const int32_t time = GetClientTime();
  // The clock takes a fraction of a year of 8760 hours: one hour, 3600000 ms, becomes 1/8760. The
  // division is done in double and narrowed last.
  Glob().clock.AdvanceTime(float(double(time) * 0.001 / (60.0 * 60.0 * 8760.0)));
  Glob().time = time;
}

void NetworkClientEndpoint::SetLoadCounts(int32_t objectsTotal, int32_t objectsMissing, int32_t updatesTotal,
                                          int32_t updatesMissing) {
  _loadTotals[0] = objectsTotal, _loadMissing[0] = objectsMissing;
  _loadTotals[1] = updatesTotal, _loadMissing[1] = updatesMissing;
}

bool NetworkClientEndpoint::GetLoadProgress(float &progress) const {
  // Totals start at -1, so progress stays unknown until SetLoadCounts has supplied both.
  if (_loadTotals[0] < 0 || _loadTotals[1] < 0) return false;
  // Summed in 64 bits because two large 32-bit totals could overflow. For totals 80 and 20 with 20
  // and 5 missing, the result is 1 - 25/100 = 0.75.
  const int64_t total = int64_t(_loadTotals[0]) + _loadTotals[1];
  // Nothing to load counts as finished, and the division by zero below is avoided.
  if (total == 0) {
    progress = 1.0f;
    return true;
  }
  const int64_t missing = int64_t(_loadMissing[0]) + _loadMissing[1];
  progress = float(1.0 - double(missing) / double(total));
  return true;
}

RString NetworkClientEndpoint::GetOwnPlayerName() const {
  const PlayerIdentity *identity = FindIdentity(GetOwnPlayer());
  return identity ? identity->name : GPlayerName;
}

PlayerIdentity *NetworkClientEndpoint::SetPlayerInfo(int32_t player, const SessionSocketAddress &address) {
  // Stored before the search, so the bot's address is kept even when its identity is not listed
  // yet.
  if (player == 2) _botClientAddress = address;
  // Byte 4 goes into the lowest eight bits of inaddr. UpdateDiagnosticsLines takes the number
  // apart in the same order, so both must change together.
  for (PlayerIdentity &identity : _identities)
    if (identity.player == player) {
      // The IPv4 address lies at bytes 4 to 7 of the socket address.
      identity.inaddr = int32_t(uint32_t(address.bytes[4]) | uint32_t(address.bytes[5]) << 8 |
                                uint32_t(address.bytes[6]) << 16 | uint32_t(address.bytes[7]) << 24);
      return &identity;
    }
  return nullptr;
}

// ---- the update ----

void NetworkClientEndpoint::UpdateDiagnosticsLines() {
  int line = 0;
  for (const PlayerIdentity &identity : _identities) {
    if (identity.player == GetOwnPlayer()) continue;
    // The table of line handles is fixed; players beyond it get no line.
    if (line >= DiagnosticLines) break;
    // Unsigned, so that the shift by 24 gives a top byte of 200 as 200 and not as a negative
    // number.
    const uint32_t address = uint32_t(identity.inaddr);
    // The port lies high byte first: bytes 8 and 252 give 8 * 256 + 252 = 2300. Only the bot's
    // full socket address is kept, so other players show 0.
    const int32_t port = identity.player == 2 ? (_botClientAddress.bytes[2] << 8 | _botClientAddress.bytes[3]) : 0;
    ShowDiagMessage(_diagHandles[line++], 0, 500, "Player %s IP: %d.%d.%d.%d:%d %s",
                    identity.name.Data() ? identity.name.Data() : "", int(address & 0xFF), int(address >> 8 & 0xFF),
                    int(address >> 16 & 0xFF), int(address >> 24), port, identity.player == 2 ? "(bot client)" : "");
  }
}

void NetworkClientEndpoint::UpdateConnectionIndicators() {
  _connectionQuality = 0;
  _pingQuality = 0;
  NetworkManager *parent = GetParent();
  // Silence is judged only once remote objects exist and when the server is not in this program.
  if (_transport && _remoteObjects.Size() > 0 && !(parent && parent->HasServer())) {
    const float silence = _transport->GetSilence();
    if (silence > 10.0f) {
      _connectionQuality = 2;
      // Limits the chat warning to one in five seconds while the silence lasts; ResetWarning below
      // restarts that age.
      if (_transport->GetWarningAge() >= 5.0f) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.0f", double(silence));
        GChatList().AddMessage(CCGlobal, nullptr, FormatLocalizedWithText("STR_MP_NO_MESSAGE", RString(seconds)),
                               false, true);
        _transport->ResetWarning();
      }
    } else if (silence > 5.0f) {
      _connectionQuality = 1;
    }
  }
  if (const PlayerIdentity *identity = FindIdentity(GetOwnPlayer())) {
    // The higher limit is tested first: 25000 gives 2, 2500 gives 1, and exactly 2000 leaves 0.
    if (identity->avgPing > 20000)
      _pingQuality = 2;
    else if (identity->avgPing > 2000)
      _pingQuality = 1;
  }
  _noAcknowledge = _transport && _transport->GetDelay() > 10.0f;
}

bool NetworkClientEndpoint::CheckSession() {
  PROFILE_SCOPE(nwCSM, "network");
  if (!_transport) return false;
  // The bot client never joined and is left out. A server state of 0 means the end was already
  // dealt with.
  if (_transport->IsSessionEnded() && GetOwnPlayer() != 2 && _serverState != 0) {
    _clientState = NCSNone;
    _serverState = 0;
    _serverTimeout = 2147483647;
    RString kickReason;
    // Reason and kick text must be read before Disconnect destroys the transport.
    const int32_t reason = _transport->GetEndReason();
    if (reason == 8) _transport->GetKickReason(kickReason);
    const RString text = ClientSessionEndText(reason, kickReason);
    GChatList().AddMessage(CCGlobal, nullptr, text, false, true);
    if (GWorld) GWorld->OnSessionLost(text);
    Disconnect();
    return true;
  }
  _transport->ReportSends(&NetworkClientEndpoint::OnSendCompleteCallback, this);
  return false;
}

void NetworkClientEndpoint::OnUpdate() {
  PROFILE_SCOPE(nwCli, "network");
  Update();
  UpdateVoiceTargets();
  if (GClientOnScreenDiagnostics) UpdateDiagnosticsLines();
  UpdateConnectionIndicators();
  {
    PROFILE_SCOPE(nwCRv, "network");
    // True means the transport is gone and the end has been shown, so the rest of the frame is
    // skipped.
    if (CheckSession()) return;
    // Messages deferred in an earlier frame are handled before new ones are received, which keeps
    // them in order of arrival.
    DispatchQueuedMessages();
    ReceiveMessages();
  }
  // CheckSession also answers false without a transport, so a client that failed to connect stops
  // here.
  if (!_transport) return;
  // Runs before the sends, so that what a respawn announces can go out in the same frame.
  ProcessRespawnQueue();
  {
    PROFILE_SCOPE(nwCSd, "network");
    PrepareAndSendUpdates();
  }
  _serverTime = int32_t(ServerTickCount()) - _serverTimeBase;
  UpdateVoiceChannels();
  CheckPendingUpdates();
}
