// The server's handling of the messages its clients send: the dispatch by
// type, the relay rules, owner routing, log-in with bans, uploads to the
// server and the network command. Everything read here comes from a peer:
// the data class of a message is checked before any member is read.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/requestMessageTable.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Network/voiceMessages.hpp"
#include "lib/Network/sessionTransports.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/glob.hpp"

namespace {
// Takes a message from a client through HandleMessage and HandleByType, which check it, then act
// on it or relay it by state, owner or player. Creations and updates end in the records of
// _objects; these and _initMessages are kept so that a later player can be brought up to date.
// SendUpdate ties what is sent to records for the receiving player and to the pending list, so a
// record and its pending entries have to go together. ChangeOwner moves single objects, and
// log-in, bans, uploads, signatures and kicks work on the shared player and identity lists.
constexpr const char *ServerHandlerFile = "Lib/Network/networkServer";
constexpr int ServerDataClassLine = 10;
constexpr int ServerUnexpectedLine = 11;
constexpr int ServerCommandTypeLine = 12;
constexpr int ServerSupersedeFlagLine = 13;
constexpr int ServerSupersedeIndexLine = 14;
constexpr int ServerSupersedeGoneLine = 15;
constexpr int ServerQueuedResultLine = 16;
constexpr int ServerQueuedFreeLine = 17;
constexpr int ServerQueuedIdleLine = 18;
// Handling that takes longer than this, 10 ms, is noted in the debug log.
constexpr double ServerSlowMessageSeconds = 0.01;
// The bound on a file's announced total size. A file of exactly 131072 passes, one of 131073 gets
// its sender kicked.
constexpr int32_t ServerLargestUpload = 131072;

// Whether the message has the data class of the type; a failed check is
// reported as an assertion naming the class, and the handler stops.
// The data class of each type, as the receive entry makes them (learned on
// first use).
const std::type_info *GServerDataClasses[NMTN] = {};

// The type code is compared first. If it differs, the exact class is compared with that of a
// sample made for the type, so one class may serve several types, but a class derived from the
// sample's does not pass.
bool ServerHasDataClass(const NetworkMessage *message, int32_t type) {
  if (message && message->GetNMType() == type) return true;
  if (message && type >= 0 && type < NMTN) {
    if (!GServerDataClasses[type])
      if (const std::unique_ptr<NetworkMessage> made = CreateNetworkMessage(type)) {
        const NetworkMessage &object = *made;
        GServerDataClasses[type] = &typeid(object);
      }
    if (GServerDataClasses[type] && *GServerDataClasses[type] == typeid(*message)) return true;
  }
  // A null message arrives here as well, so callers may pass the result of a failed cast and need
  // no null check of their own.
  const NetworkMessageTypeInfo &info = GetNetworkMessageTypeInfo(type);
  const std::string text = std::string("dynamic_cast<NetworkMessage") + (info.name ? info.name : "") +
                           " *>(ctx.GetNetworkMessage())";
  FailedAssertion(ServerHandlerFile, ServerDataClassLine, text.c_str());
  return false;
}

// The received data object taken into a message object, after its data
// class was checked; false when it was not taken.
bool ServerTakeInto(NetworkComponent &server, NetworkSimpleObject &object, NetworkMessage *message, int32_t type) {
  if (!ServerHasDataClass(message, type)) return false;
  NetworkMessageContext ctx(message, server.GetFormat(type), NMCCreate, false);
  ctx.SetComponent(&server);
  // On a failed transfer the object may be partly filled. The callers return at once and use none
  // of it.
  return !TransferFailed(object.TransferMsg(ctx));
}

bool ServerTypeIn(int32_t type, std::initializer_list<int32_t> codes) {
  for (int32_t code : codes)
    if (code == type) return true;
  return false;
}

bool ServerTypeInRange(int32_t type, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  // Both bounds belong to the range: {201, 208} takes in 201 and 208.
  for (const auto &[low, high] : ranges)
    if (type >= low && type <= high) return true;
  return false;
}

// The creation types and the update types of each class.
bool ServerIsCreation(int32_t type) {
  // HandleObjectLife tests this before the update class, so a code added here is treated as a
  // creation even if it is also in an update list.
  return ServerTypeIn(type, {63, 65, 68, 71, 78, 81, 83, 85, 87, 89, 123, 143, 169, 174, 175, 180, 189}) ||
         ServerTypeInRange(type, {{73, 76}});
}
// The result is the index into ObjectInfo::current where the update is kept: type 67 gives 1, type
// 94 gives 0 through the range. A type that is no update gives -1.
int32_t ServerUpdateClass(int32_t type) {
  if (ServerTypeIn(type, {64, 66, 69, 70, 72, 77, 79, 82, 84, 86, 88, 97, 98, 100, 101, 103, 105, 107, 108, 112, 118,
                          134, 137, 144, 190, 236}) ||
      ServerTypeInRange(type, {{90, 95}}))
    return 0;
  if (ServerTypeIn(type, {67, 96, 99, 102, 104, 106, 109, 113, 119, 191, 237})) return 1;
  if (ServerTypeIn(type, {121, 122, 215})) return 2;
  return -1;
}

// The requests routed to the owner of the object one item names, for the
// types whose data class does not carry its route.
struct ServerOwnerRoute {
  // The message type, and the name of the item to read from it: an object id in the owner table, a
  // player number in the player table.
  int32_t type;
  const char *item;
};
// Consulted for messages that are not a NetworkMessageRequest; those tell their route through
// RouteBy. The search stops at the first row with the type, so a second row for it would have no
// effect.
constexpr ServerOwnerRoute ServerOwnerRoutes[] = {
    {31, "vehicle"},  {32, "vehicle"},  {33, "vehicle"},   {38, "vehicle"},    {114, "vehicle"}, {125, "vehicle"},
    {129, "vehicle"}, {49, "vehicle"},  {50, "vehicle"},   {51, "vehicle"},    {52, "vehicle"},  {53, "vehicle"},
    {54, "vehicle"},  {55, "vehicle"},  {56, "vehicle"},   {57, "vehicle"},    {171, "vehicle"}, {172, "vehicle"},
    {34, "join"},     {35, "join"},     {128, "group"},    {135, "mine"},      {138, "fireplace"}, {149, "from"},
    {150, "from"},    {153, "from"},    {154, "from"},     {151, "to"},        {152, "to"},      {130, "to"},
    {170, "receiver"}, {155, "flag"},   {211, "unit"},     {212, "unit"},      {131, "group"},   {217, "to"},
    {47, "carrier"},  {48, "owner"},
};
// The messages addressed to the player of an item.
constexpr ServerOwnerRoute ServerPlayerRoutes[] = {{132, "to"}, {173, "to"}, {218, "player"}};

// A path component of ".." or "." anywhere, a drive letter, or a root.
bool ServerPathEscapes(const std::string &relative) {
  // An empty rest names the folder itself and no file in it, so it is refused as well.
  if (relative.empty()) return true;
  if (relative[0] == '\\' || relative[0] == '/') return true;
  if (relative.find(':') != std::string::npos) return true;
  size_t start = 0;
  // The path is cut at both kinds of separator and each part is compared whole. In "a\.." the
  // parts are "a" and "..", which is refused, while "a..b" is a single part and passes. The last
  // part is tested because the end of the text counts as a separator.
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    if (part == ".." || part == ".") return true;
    start = end + 1;
  }
  return false;
}

// Turns a null string into an empty one, since a std::string must not be built from a null
// pointer.
std::string ServerText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Reads or writes one item of an object record's kept creation message,
// through that message's own format and only when the format has the item
// with the data type: a creation message of another class has no such
// member. False when nothing was moved.
template <class Value>
bool ServerKeptItem(NetworkServer &server, NetworkServer::ObjectInfo &info, const char *item, int32_t dataType,
                    Value &value, bool write) {
  if (!info.creation) return false;
  const NetworkMessageFormat *format = server.GetFormat(info.type);
  const int index = format ? format->FindItem(item) : -1;
  if (index < 0 || (*format)[index].type != dataType) return false;
  // With write set, value goes into the kept message, otherwise it is filled from it. The message
  // is changed in place, so anything that still shares it sees the change.
  NetworkMessageContext kept(info.creation.GetRef(), format, NMCCreate, write);
  kept.SetComponent(&server);
  return kept.Transfer(item, value) == TMOK;
}
} // namespace

void NetworkServer::RecordIssue(int index) { GVoiceTopologyDiagnostics().RecordIssue(index); }
bool NetworkServer::IsIssueRecorded(int index) {
  // The range is tested first, so a bad index gives false and does not reach the array.
  return index >= 0 && index < VoNDiagnostics::IssueCount &&
         GVoiceTopologyDiagnostics().Snapshot().issues[index] != nullptr;
}
void NetworkServer::ClearIssues() { GVoiceTopologyDiagnostics().Reset(true); }

// ---- dispatch ----

void NetworkServer::HandleMessage(int32_t from, NetworkMessage *message, int32_t type) {
  const auto start = std::chrono::steady_clock::now();
  // The handlers build their contexts with GetFormat(type), and some dereference it, so a type
  // without a format must stop here.
  if (!GetFormat(type)) {
    LogReportLine("Server: Bad message %d(%s) format", type, NetworkMessageTypeName(type).Data());
    return;
  }
  // False means that no branch claimed the type. A message that is malformed or was dropped on
  // purpose counts as handled and is not logged as unknown.
  if (!HandleByType(from, message, type))
    LogReportLine("Server: Unhandled user message %s", NetworkMessageTypeName(type).Data());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (seconds > ServerSlowMessageSeconds) LogDebugLine("Warn: %.2f ms spent, NMT=%d", seconds * 1000.0, type);
}

bool NetworkServer::HandleByType(int32_t from, NetworkMessage *message, int32_t type) {
  if (!message) return true;
  // The handlers called from this first switch check the data class themselves. Types that pass it
  // are checked once, below, before their items are read.
  switch (type) {
  case NMTLogin: HandleLogin(from, message); return true;
  case NMTTransferFileToServer: HandleUpload(from, message); return true;
  case NMTNetworkCommand: HandleNetworkCommand(from, message); return true;
  case NMTChat:
  case NMTLocalizedChat:
  case NMTRadioChat:
  case NMTRadioChatWave:
  case NMTMarkerCreate: HandleChat(from, message, type); return true;
  // The server makes this type itself, in HandleClientCamera, and sends it to players. It is not
  // expected from one.
  case NMTUpdateClientInfoDpid:
    FailedCheck(ServerHandlerFile, ServerUnexpectedLine, "Unexpected on server");
    return true;
  case 181: return true; // a mission vote: ignored
  case NMTSelectPlayer: HandleSelectPlayer(from, message); return true;
  case NMTAskConnectVoice: HandleConnectVoice(from, message); return true;
  case NMTDataSignatureAnswer: HandleDataSignatureAnswer(from, message); return true;
  case NMTUpdateClientInfo: HandleClientCamera(from, message); return true;
  case NMTPoolAskWeapon:
  case NMTPoolAskMagazine:
  case NMTPoolReturnWeapon:
  case NMTPoolReturnMagazine: HandlePoolRequest(from, message, type); return true;
  default: break;
  }
  if (!ServerHasDataClass(message, type)) return true;
  NetworkMessageContext ctx(message, GetFormat(type), NMCCreate, false);
  ctx.SetComponent(this);

  switch (type) {
  case NMTClientState: {
    int32_t state = 0;
    // The state is booked on the sender of the message, so the message needs no player number.
    if (ctx.Transfer("clientState", state) == TMOK) OnClientStateChanged(from, state);
    return true;
  }
  case NMTPlayerClientState: {
    int32_t player = 0, state = 0;
    if (ctx.Transfer("dpnid", player) == TMOK && ctx.Transfer("clientState", state) == TMOK)
      SetPlayerState(player, state);
    return true;
  }
  case 17: OnPlayerRole(from, type, message); return true;
  case 230: OnPlayerRoleUpdate(from, type, message); return true;
  case 117: OnIntegrityAnswer(from, message); return true;
  case NMTAskMissionFile: {
    bool valid = false;
    // A report of false changes nothing here; the flag is cleared when a player logs in late.
    if (ctx.Transfer("valid", valid) == TMOK && valid)
      if (NetworkPlayerInfo *info = GetPlayerInfo(from)) info->missionFileValid = true;
    return true;
  }
  case NMTHackedData: {
    RString file;
    if (ctx.Transfer("filename", file) == TMOK) OnHackedData(from, file);
    return true;
  }
  case NMTMissionParams: {
    float p1 = 0, p2 = 0;
    // Both values are read before either is stored, so a message that is only half readable leaves
    // the old pair in place.
    if (ctx.Transfer("param1", p1) != TMOK || ctx.Transfer("param2", p2) != TMOK) return true;
    _missionParam1 = p1, _missionParam2 = p2;
    RelayToState(from, message, type, NCSConnected, NMFGuaranteed);
    return true;
  }
  case NMTAttachPerson: {
    NetworkId person, unit;
    if (ctx.Transfer("person", person) != TMOK || ctx.Transfer("unit", unit) != TMOK || unit.creator == 0) return true;
    // The pairs hold the person first and the unit second. The person of a known unit is replaced;
    // a unit without a pair gets none here, since pairs are added when the unit is created.
    for (int i = 0; i < _unitPersons.Size(); ++i)
      if (_unitPersons[i].second == unit) {
        _unitPersons[i].first = person;
        break;
      }
    return true;
  }
  case NMTCustomFilesWanted: {
    int32_t player = 0;
    AutoArray<int> wanted;
    if (ctx.Transfer("player", player) != TMOK || ctx.Transfer("filesWanted", wanted) != TMOK) return true;
    for (int i = 0; i < _pendingIdentities.Size(); ++i)
      if (_pendingIdentities[i]->player == player) {
        _pendingIdentities[i]->OnFilesWanted(from, wanted);
        break;
      }
    return true;
  }
  case NMTVoiceOn: RelayToState(from, message, type, NCSConnected, NMFGuaranteed); return true;
  case NMTTransferFile:
  case NMTTransferMissionFile:
  case 162:
  case 209: RelayToState(from, message, type, NCSMissionReceived, NMFGuaranteed); return true;
  case NMTMarkerDelete: RelayToState(from, message, type, NCSGameLoaded, NMFGuaranteed); return true;
  case NMTSetRoleIndex: {
    NetworkId unit;
    int32_t roleIndex = 0;
    // The index is also written into the unit's kept creation, so that a player who joins later is
    // sent the present one. The relay below goes out even if the unit has no record.
    if (ctx.Transfer("unit", unit) == TMOK && ctx.Transfer("roleIndex", roleIndex) == TMOK)
      if (ObjectInfo *info = FindObjectInfo(unit))
        ServerKeptItem(*this, *info, "roleIndex", NDTInteger, roleIndex, true);
    RelayToState(from, message, type, NCSGameLoaded, NMFGuaranteed);
    return true;
  }
  // SendNextUpdate sets the error of a record to 0 once it is sent. With a record shared between
  // players, the first send would drop the effect for the others too.
  case NMTExplosionDamageEffects:
  case NMTFireWeapon:
    // Each other player in the game gets a record of his own, which his
    // send loop relays when the effect ranks.
    for (NetworkPlayerInfo &player : _players)
      if (player.dpid != from && player.clientState == NCSBriefingRead)
        player.delayedMessages.Add(Ref<DelayedMessageInfo>(new DelayedMessageInfo(message, type)));
    return true;
  default: break;
  }
  // These are kept as well as relayed. Players below NCSMissionReceived are passed over by the
  // relay and get the kept message from the replay when they join.
  if (ServerTypeIn(type, {10, 43, 213, 221, 222, 225}) || ServerTypeInRange(type, {{201, 208}})) {
    AddInitMessage(type, message);
    RelayToState(from, message, type, NCSMissionReceived, NMFGuaranteed);
    return true;
  }
  if (ServerTypeInRange(type, {{39, 42}})) {
    // Added directly, without AddInitMessage: earlier messages of these types are not superseded
    // and stay in the replay.
    _initMessages.Add(NetworkQueuedMessage{type, Ref<NetworkMessage>(message)});
    RelayInGame(from, message, type, NMFGuaranteed);
    return true;
  }
  if (ServerTypeIn(type, {223, 224})) {
    AddInitMessage(type, message);
    RelayInGame(from, message, type, NMFGuaranteed);
    return true;
  }
  if (ServerTypeIn(type, {44, 59, 60, 126, 127, 136, 140})) {
    RelayInGame(from, message, type, NMFGuaranteed);
    return true;
  }
  // Tried before the routing tables. It also answers true for object messages that it drops
  // because no game is being loaded yet.
  if (HandleObjectLife(from, message, type)) return true;
  if (type == 219) {
    NetworkId fromGroup, fromLeader, target;
    if (ctx.Transfer("fromGroup", fromGroup) != TMOK || ctx.Transfer("fromLeader", fromLeader) != TMOK ||
        ctx.Transfer("from", target) != TMOK)
      return true;
    // The group moves first, so the relay below goes to the owner the target has after the
    // transfer.
    if (fromGroup.creator != 0) TransferGroup(fromGroup, fromLeader);
    RelayToOwner(target, message, type);
    return true;
  }
  if (type == 142) {
    NetworkId unit, group;
    if (ctx.Transfer("unit", unit) != TMOK || ctx.Transfer("group", group) != TMOK) return true;
    // The unit decides where the message goes; the group stands in when the unit's id is empty.
    RelayToOwner(unit.creator != 0 ? unit : group, message, type);
    return true;
  }
  for (const ServerOwnerRoute &route : ServerPlayerRoutes)
    if (route.type == type) {
      int32_t player = 0;
      if (ctx.Transfer(route.item, player) == TMOK && GetPlayerInfo(player))
        SendNetworkMessage(player, message, type, NMFGuaranteed);
      return true;
    }
  if (!dynamic_cast<const NetworkMessageRequest *>(message))
    for (const ServerOwnerRoute &route : ServerOwnerRoutes)
      if (route.type == type) {
        NetworkId reference;
        if (ctx.Transfer(route.item, reference) == TMOK) RelayToOwner(reference, message, type);
        return true;
      }
  // Requests: the route their table row reads from the message.
  if (const auto *request = dynamic_cast<const NetworkMessageRequest *>(message)) {
    // The message itself says whom it concerns: the owner of an object, one player, or the others.
    // The request counts as handled even when nobody is found to receive it.
    const NetworkRequestRoute route = request->RouteBy();
    if (route.kind == NetworkRequestRoute::ToOwner) {
      if (type == NMTAskForAnimationPhase) {
        // The phase of a map object is kept for players joining later; any
        // other object's request goes to its owner.
        if (route.by.creator == 1) {
          AddInitMessage(type, message);
          RelayInGame(from, message, type, 0);
        } else if (route.by.creator != 0) {
          RelayToOwner(route.by, message, type);
        }
      } else if (type == NMTStaticObjectDestructed) {
        // Kept in any case, so later players learn of the destruction. Those already playing are
        // told just when the message has now set.
        AddInitMessage(type, message);
        bool now = false;
        if (ctx.Transfer("now", now) == TMOK && now) RelayStaticAware(from, route.by, message, type);
      } else if (type == 24 || type == 25 || type == 177) {
        RelayStaticAware(from, route.by, message, type);
      } else {
        RelayToOwner(route.by, message, type);
      }
    } else if (route.kind == NetworkRequestRoute::ToPlayer) {
      // A request addressed back to its sender, or to a player who has left, is dropped.
      if (route.player != from && GetPlayerInfo(route.player))
        SendNetworkMessage(route.player, message, type, NMFGuaranteed);
    } else if (route.kind == NetworkRequestRoute::ToOthers) {
      // Kept before it is relayed, so that players too early for the relay find it in their
      // replay.
      if (route.kept) AddInitMessage(type, message);
      RelayToState(from, message, type, NCSMissionReceived, NMFGuaranteed);
    }
    return true;
  }
  return false;
}

// ---- relaying ----

void NetworkServer::RelayToState(int32_t from, NetworkMessage *message, int32_t type, int32_t minimumState,
                                 int32_t flags) {
  // The client states are compared by rank, so a player further on than minimumState is included.
  // The sender is left out.
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].dpid != from && _players[i].clientState >= minimumState)
      SendNetworkMessage(_players[i].dpid, message, type, flags);
}

void NetworkServer::RelayInGame(int32_t from, NetworkMessage *message, int32_t type, int32_t flags) {
  // This asks for exactly NCSBriefingRead: a player who has finished the game gets nothing, though
  // RelayToState with a lower state would include him.
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].dpid != from && _players[i].clientState == NCSBriefingRead)
      SendNetworkMessage(_players[i].dpid, message, type, flags);
}

void NetworkServer::RelayToOwner(const NetworkId &object, NetworkMessage *message, int32_t type) {
  const ObjectInfo *info = FindObjectInfo(object);
  if (!info) {
    // A missing object is logged while a game is loading or running. In the other states the
    // message is dropped without a word.
    if (_serverState >= NSSLoadingGame && _serverState <= NSSPlaying)
      LogReportLine("Server: Object %d:%d not found (message %d)", object.creator, object.id, type);
    return;
  }
  SendNetworkMessage(info->owner, message, type, NMFGuaranteed);
}

void NetworkServer::RelayStaticAware(int32_t from, const NetworkId &object, NetworkMessage *message, int32_t type) {
  if (object.creator == 0) return;
  // Creator 1 marks a map object, which has no owner to ask, so the players in the game all get
  // the message, not guaranteed. Other objects go to their owner.
  if (object.creator == 1)
    RelayInGame(from, message, type, 0);
  else
    RelayToOwner(object, message, type);
}

// ---- chat ----

void NetworkServer::HandleChat(int32_t from, NetworkMessage *message, int32_t type) {
  if (!ServerHasDataClass(message, type)) return;
  NetworkMessageContext ctx(message, GetFormat(type), NMCCreate, false);
  AutoArray<NetworkId> units;
  int32_t channel = 0;
  if (ctx.Transfer("units", units) != TMOK || ctx.Transfer("channel", channel) != TMOK) return;
  const bool chat = type == NMTChat || type == NMTLocalizedChat;
  // Radio messages and markers off channel 0 go by their unit list even if it is empty. Chat needs
  // at least one unit for that and otherwise falls back to its channel.
  const bool byUnits = channel != 0 && (!chat || units.Size() > 0);
  const int32_t flags = !chat ? NMFGuaranteed : _serverState == NSSPlaying ? NMFGuaranteed : NMFGuaranteed | 2;
  AutoArray<int32_t> recipients;
  if (byUnits)
    GetUnitRecipients(recipients, units, from, false);
  else
    GetChatRecipients(recipients, chat ? channel : CCGlobal, from, false);
  for (const int32_t to : recipients) SendNetworkMessage(to, message, type, flags);
}

// ---- object life ----

bool NetworkServer::HandleObjectLife(int32_t from, NetworkMessage *message, int32_t type) {
  const bool creation = ServerIsCreation(type);
  const int32_t cls = ServerUpdateClass(type);
  const bool deletion = type == NMTDeleteObject || type == NMTDeleteCommand;
  // False hands the type back to HandleByType, which then tries the routing tables.
  if (!creation && cls < 0 && !deletion && type != NMTForceDeleteObject) return false;
  // Before loading there are no objects to act on, so the message is consumed unused. A forced
  // deletion is still carried out.
  if (type != NMTForceDeleteObject && _serverState < NSSLoadingGame) return true;
  NetworkMessageContext ctx(message, GetFormat(type), NMCCreate, false);
  ctx.SetComponent(this);
  if (type == NMTForceDeleteObject) {
    NetworkId object;
    if (ctx.Transfer("object", object) != TMOK) return true;
    // Unlike the deletion of a command below, which skips the object's former owner, the relay
    // here skips the sender.
    DeleteObjectInfo(object);
    RelayToState(from, message, type, NCSMissionReceived, NMFGuaranteed);
    return true;
  }
  NetworkId id;
  if (deletion) {
    if (ctx.Transfer("creator", id.creator) != TMOK || ctx.Transfer("id", id.id) != TMOK) return true;
    if (type == NMTDeleteObject) {
      DeleteObject(id);
      return true;
    }
    // The former owner is read off the removed record and gets no message. Without a record the
    // result is 0, so no player is left out on that account.
    const int32_t former = DeleteObjectInfo(id);
    for (int i = 0; i < _players.Size(); ++i)
      if (_players[i].dpid != former && _players[i].clientState >= NCSMissionReceived)
        SendNetworkMessage(_players[i].dpid, message, type, NMFGuaranteed);
    return true;
  }
  if (ctx.Transfer("objectCreator", id.creator) != TMOK || ctx.Transfer("objectId", id.id) != TMOK) return true;
  if (creation) {
    // The record gets a copy of its own. It is edited later through ServerKeptItem, while the
    // message received goes into the players' queues as it came.
    std::unique_ptr<NetworkMessage> copy = CreateMessage(type);
    if (!copy) return true;
    CopyMessage(*copy, *message, *GetFormat(type));
    // The record takes over the copy. If the object is already known, CreateObjectInfo releases
    // the copy and changes just the owner.
    CreateObjectInfo(id, from, copy.release(), type);
    RelayToState(from, message, type, NCSMissionReceived, NMFGuaranteed);
    if (type == 83 || type == 85) {
      NetworkId person;
      if (ctx.Transfer("person", person) != TMOK) return true;
      bool known = false;
      // A creation sent again must not add its pair twice, as the searches stop at the first pair
      // they find.
      for (int i = 0; i < _unitPersons.Size() && !known; ++i) known = _unitPersons[i].first == person && _unitPersons[i].second == id;
      if (!known) _unitPersons.Add({person, id});
      // If a player already has this person, the new unit becomes his: it gets into his record,
      // and its ownership goes from the sender to him.
      for (int i = 0; i < _players.Size(); ++i)
        if (_players[i].person == person) {
          _players[i].unit = id;
          ChangeOwner(id, from, _players[i].dpid);
          break;
        }
    }
    return true;
  }
  // Null means that the object is unknown, the sender does not own it or the update is older than
  // the one kept. Nothing is then passed on or derived from it.
  ObjectInfo *info = UpdateObject(id, from, message, type, cls);
  if (!info) return true;
  bool guaranteed = false;
  // A guaranteed update goes out at once to the others who have the mission. An ordinary one stays
  // in the record until SendNextUpdate picks it.
  if (ctx.Transfer("guaranteed", guaranteed) == TMOK && guaranteed)
    for (int i = 0; i < _players.Size(); ++i)
      if (_players[i].dpid != from && _players[i].clientState >= NCSMissionReceived)
        SendUpdate(_players[i], info, cls, NMFGuaranteed);
  // The steps below read items of the general update, class 0. The other classes end here.
  if (cls != 0) return true;
  // A vehicle is simulated where its driver is, or its gunner for type 100. This picks the item
  // that names him.
  const char *follows = ServerTypeIn(type, {94, 97, 98, 101, 103, 105, 107, 108, 112, 236}) ? "driver"
                        : type == 100                                                      ? "gunner"
                                                                                           : nullptr;
  if (follows) {
    NetworkId driver;
    if (ctx.Transfer(follows, driver) == TMOK && driver.creator != 0) {
      // If the driver belongs to player 5 and the vehicle to player 2, the vehicle goes to 5. An
      // owner of 0 means the driver is unknown, and the vehicle stays where it is.
      const int32_t owner = GetObjectOwner(driver);
      if (owner != 0 && owner != info->owner) ChangeOwner(id, info->owner, owner);
    }
  } else if (type == 79) {
    NetworkId leader;
    if (ctx.Transfer("leader", leader) == TMOK) TransferGroup(id, leader);
  } else if (ServerTypeIn(type, {82, 84, 86, 88})) {
    UpdateKeptStructure(*info, ctx, type);
  }
  return true;
}

// Brings the kept creations in line with a structure update, so that a player joining later is
// sent the present groups and persons and not those of the start.
void NetworkServer::UpdateKeptStructure(ObjectInfo &info, NetworkMessageContext &update, int32_t type) {
  if (type == 82) {
    NetworkId group;
    if (update.Transfer("group", group) != TMOK) return;
    ServerKeptItem(*this, info, "group", NDTRef, group, true);
    AutoArray<NetworkId> units;
    if (update.Transfer("units", units) != TMOK) return;
    // Membership is kept on the unit's side, so each listed unit gets this subgroup's id in its
    // own creation. A unit without a record is logged, and the rest are still updated.
    for (int i = 0; i < units.Size(); ++i) {
      ObjectInfo *unit = FindObjectInfo(units[i]);
      if (!unit) {
        LogReportLine("Unit %d:%d not found, cannot update", units[i].creator, units[i].id);
        continue;
      }
      NetworkId subgroup = info.id;
      ServerKeptItem(*this, *unit, "subgroup", NDTRef, subgroup, true);
    }
    return;
  }
  NetworkId person;
  if (update.Transfer("person", person) != TMOK) return;
  NetworkId kept;
  // The kept person is read first. A creation without such an item ends here, and so does an
  // unchanged person, which keeps the log to real changes.
  if (!ServerKeptItem(*this, info, "person", NDTRef, kept, false) || kept == person) return;
  LogDebugLine("*** AIUnit::_person updated (%d:%d -> %d:%d) for unit %d:%d", kept.creator, kept.id, person.creator,
               person.id, info.id.creator, info.id.id);
  ServerKeptItem(*this, info, "person", NDTRef, person, true);
}

// ---- player selection and voice ----

void NetworkServer::HandleSelectPlayer(int32_t from, NetworkMessage *message) {
  LogDebugLine("Server: received SelectPlayer");
  // A failed cast gives null, which the check below reports and refuses. After it the pointer can
  // be used.
  auto *select = dynamic_cast<NetworkMessageSelectPlayer *>(message);
  if (!ServerHasDataClass(select, NMTSelectPlayer)) return;
  const NetworkId person{select->creator, select->id};
  NetworkId unit;
  // When the person belongs to no known unit, the id stays empty and clears the unit in the
  // player's record.
  for (int i = 0; i < _unitPersons.Size(); ++i)
    if (_unitPersons[i].first == person) {
      unit = _unitPersons[i].second;
      break;
    }
  if (NetworkPlayerInfo *info = GetPlayerInfo(select->player)) {
    info->person = person;
    info->unit = unit;
    info->cameraPosition = select->position;
    info->cameraTime = select->time;
  }
  // The selected player is told before the ownership changes below are sent. A player who made the
  // choice himself gets no echo.
  if (select->player != from) {
    LogDebugLine("  sending to %x", select->player);
    SendNetworkMessage(select->player, message, NMTSelectPlayer, NMFGuaranteed);
  }
  if (const ObjectInfo *info = FindObjectInfo(person)) {
    // The person and its unit move together, so that one player simulates both. A unit without a
    // record is left out.
    ChangeOwner(person, info->owner, select->player);
    if (unit.creator != 0)
      if (const ObjectInfo *unitInfo = FindObjectInfo(unit)) ChangeOwner(unit, unitInfo->owner, select->player);
  }
}

int32_t NetworkServer::VoiceCookie() {
  const auto draw = [this] { return uint32_t(_voiceCookieRandom.NextFloat() * 32768.0f) & 0x7fffu; };
  // Three draws of 15 bits make 32: two bits of the first, then all of the second and third. Draws
  // of 5, 1 and 2 give (5 & 3) << 30, 1 << 15 and 2, together 1073774594. Separate variables keep
  // the order of the draws fixed.
  const uint32_t first = draw(), second = draw(), third = draw();
  return int32_t((first & 3u) << 30 | second << 15 | third);
}

void NetworkServer::HandleConnectVoice(int32_t from, NetworkMessage *message) {
  auto *ask = dynamic_cast<NetworkMessageAskConnectVoice *>(message);
  if (!ServerHasDataClass(ask, NMTAskConnectVoice)) return;
  NetworkPlayerInfo *asker = GetPlayerInfo(from);
  if (!asker) return;
  // Stored before the walk, so that a player who asks later finds these addresses and can be
  // paired with this one.
  asker->publicAddress = ask->publicAddr;
  asker->privateAddress = ask->privateAddr;
  asker->voicePort = ask->voicePort;
  SessionSocketAddress address;
  // Recorded for the diagnostics when the transport has no address for the asker. The pairing
  // below goes on, and the bot client is exempt.
  if ((!_transport || !_transport->GetPlayerAddress(from, address)) && !IsBotClient(from))
    RecordIssue(2);
  for (int i = 0; i < _players.Size(); ++i) {
    const NetworkPlayerInfo &other = _players[i];
    // A voice port of 0 means that the other player has not reported one. The pair is made when he
    // asks in his turn.
    if (other.dpid == from || other.voicePort == 0) continue;
    // Two cases allow a direct link by private address: for both players the public and private
    // addresses are the same, or both show the same public address and so share a network.
    const bool direct = (asker->publicAddress == asker->privateAddress && other.publicAddress == other.privateAddress) ||
                        asker->publicAddress == other.publicAddress;
    if (direct) {
      ConnectVoiceDirectMessage toAsker, toOther;
      toAsker.dpnid = other.dpid, toAsker.addr = other.privateAddress, toAsker.port = other.voicePort;
      toOther.dpnid = from, toOther.addr = asker->privateAddress, toOther.port = asker->voicePort;
      SendObjectMessage(from, &toAsker, NMFGuaranteed);
      SendObjectMessage(other.dpid, &toOther, NMFGuaranteed);
    } else {
      // Both sides get the same cookie and different indexes, 0 for the asker and 1 for the other,
      // so that the two halves of one attempt can be matched.
      const int32_t cookie = VoiceCookie();
      ConnectVoiceNatNegMessage toAsker, toOther;
      toAsker.dpnid = other.dpid, toAsker.cookie = cookie, toAsker.clientIndex = 0;
      toOther.dpnid = from, toOther.cookie = cookie, toOther.clientIndex = 1;
      SendObjectMessage(from, &toAsker, NMFGuaranteed);
      SendObjectMessage(other.dpid, &toOther, NMFGuaranteed);
    }
  }
}

// ---- log-in ----

AutoArray<int64_t> NetworkServer::ParseBanList(const char *data, size_t size) {
  AutoArray<int64_t> ids;
  size_t i = 0;
  while (data && i < size) {
    // Whatever is not a digit separates ids, so "12, 34" and lines of one id read alike. A sign is
    // skipped too: "-5" gives 5.
    if (data[i] < '0' || data[i] > '9') {
      ++i;
      continue;
    }
    int64_t value = 0;
    for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
      const int digit = data[i] - '0';
      // Tested before multiplying, so the value cannot overflow. An id too long for 64 bits stays
      // at INT64_MAX however many digits follow.
      value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
    }
    bool known = false;
    // Duplicates are dropped: "12 34 12" gives 12 and 34.
    for (int k = 0; k < ids.Size() && !known; ++k) known = ids[k] == value;
    if (!known) ids.Add(value);
  }
  return ids;
}

int64_t NetworkServer::ParsePlayerUid(const char *text) {
  if (!text) return 0;
  // Just the leading digits count: "76x1" gives 76, while "x76", an empty text and null give 0.
  // Parsing goes through ParseBanList, so an overlong id ends at the same value as in a ban list
  // and still compares equal.
  size_t length = 0;
  while (text[length] >= '0' && text[length] <= '9') ++length;
  const AutoArray<int64_t> ids = ParseBanList(text, length);
  return ids.Size() > 0 ? ids[0] : 0;
}

void NetworkServer::HandleLogin(int32_t from, NetworkMessage *message) {
  PlayerIdentity identity;
  if (!ServerTakeInto(*this, identity, message, NMTLogin)) return;
  const int64_t uid = ParsePlayerUid(identity.id.Data());
  // The bot client is not held against the ban lists.
  if (!IsBotClient(from)) {
    // The file is read again at each log-in of a client other than the bot, so an edited list
    // counts from the next log-in on. The second list, _banList, is the one Ban adds to.
    LoadBanList();
    for (const AutoArray<int64_t> *list : {&_banListFile, &_banList})
      for (int i = 0; i < list->Size(); ++i)
        if ((*list)[i] == uid) {
          KickOff(from, 1);
          return;
        }
  }
  SquadIdentity *squad = nullptr;
  bool newSquad = false;
  const RString squadText = identity.squadId;
  if (squadText.GetLength() > 0) {
    // Members of one squad share a single object, found by the text of its id. Without a match a
    // new one is made, and newSquad tells the check that it is not in _squads yet.
    for (int i = 0; i < _squads.Size() && !squad; ++i)
      if (ServerText(_squads[i]->id) == ServerText(squadText)) squad = _squads[i];
    if (!squad) {
      squad = new SquadIdentity();
      squad->id = squadText;
      newSquad = true;
    }
  }
  // The log-in is not finished here: the identity is handed to a check that waits in
  // _pendingIdentities, where the answers about wanted files also find it.
  _pendingIdentities.Add(std::make_unique<CheckSquadObject>(identity, squad, newSquad, RString(), this));
  if (squad)
    LogDebugLine("Server: Identity check started - name %s, id %d (total %d identities, %d players)",
                 identity.name.Data() ? identity.name.Data() : "", identity.player, _identities.Size(),
                 _players.Size());
  // Sent at once, without waiting for the identity check.
  SendServerTime(from);
}

void NetworkServer::LoadBanList(const RString &fileName, AutoArray<int64_t> &list) {
  // Cleared before the read, so a file that is missing, unreadable or too large leaves an empty
  // list and not the previous one.
  list.Clear();
  // A list of ids stays far below this; a larger file is not read.
  constexpr uint64_t BanListLimit = uint64_t(1) << 24;
  std::string text;
  if (fileName.IsEmpty() || !Platform::ReadWholeFile(fileName.Data(), text, BanListLimit)) return;
  list = ParseBanList(text.data(), text.size());
}

void NetworkServer::LoadBanList() {
  LoadBanList(RString("ban.txt"), _banListFile);
  NoteOperation("LoadBanList", _banListFile.Size());
}

bool NetworkServer::SaveBanList(const AutoArray<int64_t> &list, const RString &fileName) {
  if (fileName.IsEmpty()) return false;
  std::string text;
  // One decimal id to a line, a form ParseBanList reads back. An empty list gives an empty file.
  for (int i = 0; i < list.Size(); ++i) text += std::to_string(list[i]) + "\r\n";
  return Platform::WriteFileAtomic(fileName.Data(), text.data(), text.size());
}

RString NetworkServer::UserBanListFile() {
  const RString folder = GetUserDirectory();
  if (folder.IsEmpty()) return RString();
  // Joined without a separator, so the folder has to end with one. An empty folder gives an empty
  // name, which SaveBanList refuses.
  return RString((std::string(folder.Data()) + "ban.txt").c_str());
}

void NetworkServer::Ban(int32_t player) {
  const PlayerIdentity *identity = FindIdentity(player);
  if (!identity) return;
  const int64_t id = ParsePlayerUid(identity->id.Data());
  bool known = false;
  for (int i = 0; i < _banList.Size() && !known; ++i) known = _banList[i] == id;
  // The list in memory is changed before the file is written, so the ban holds for this server
  // even if saving fails.
  if (!known) _banList.Add(id);
  const RString file = UserBanListFile();
  if (!SaveBanList(_banList, file))
    LogDebugLine("Server: Cannot write the ban list %s", file.Data() ? file.Data() : "");
  // The player is dropped directly, without the announcement KickOff makes. The 3 is the code
  // KickOffCode gives for reason 1, a ban.
  if (_transport) _transport->DropPlayer(player, 3, nullptr);
}

// ---- uploads ----

bool NetworkServer::IsUploadInPlayerFolder(const RString &expanded, const RString &playerName) const {
  // The separator is part of the root, so that a sibling folder whose name merely starts the same
  // does not match.
  const std::string root = ServerText(GetNetworkTmpDir()) + "\\";
  const std::string path = ServerText(expanded);
  if (path.size() <= root.size() || strnicmp(path.c_str(), root.c_str(), root.size()) != 0) return false;
  // The root is cut off before the escape test, since it may itself hold a drive letter, which
  // that test refuses.
  const std::string relative = path.substr(root.size());
  if (ServerPathEscapes(relative)) return false;
  const std::string folder = ServerText(CustomFilesPlayerFolder(playerName));
  // The rest has to begin with the player's folder, in any letter case, and be longer than it, so
  // that something remains to name a file.
  return relative.size() > folder.size() && strnicmp(relative.c_str(), folder.c_str(), folder.size()) == 0;
}

void NetworkServer::HandleUpload(int32_t from, NetworkMessage *message) {
  TransferFileToServerMessage segment;
  if (!ServerTakeInto(*this, segment, message, NMTTransferFileToServer)) return;
  const RString expanded = ExpandTransferPath(segment.path);
  NetworkPlayerInfo *info = GetPlayerInfo(from);
  // KickOff marks the player, so the remaining segments of a refused file are ignored here and do
  // not announce and kick again.
  if (!info || info->kicked) {
    LogDebugLine("Transfer file %s request ignored, sender is being kicked off", expanded.Data());
    return;
  }
  const std::string folder = ServerText(GetNetworkTmpDir()) + "\\" + ServerText(CustomFilesPlayerFolder(info->name));
  std::string relative = ServerText(expanded);
  // The folder is cut off just for the message shown to the players. The checks and the receiver
  // use the full path.
  if (relative.size() >= folder.size() && strnicmp(relative.c_str(), folder.c_str(), folder.size()) == 0)
    relative = relative.substr(folder.size());
  // The total comes with each segment and is compared before any data is stored, so a file that is
  // too large is refused at its first one.
  if (segment.totSize > ServerLargestUpload) {
    char size[32], largest[32];
    std::snprintf(size, sizeof(size), "%d", segment.totSize);
    std::snprintf(largest, sizeof(largest), "%d", ServerLargestUpload);
    AutoArray<LocalizedString> texts;
    texts.Add(LocalizedString(RString("STR_DS_PLAYER_KICKED_BIG_CUSTOM_FILE"), LocalizedString::StringtableText));
    texts.Add(LocalizedString(info->name, LocalizedString::PlainText));
    texts.Add(LocalizedString(RString(relative.c_str()), LocalizedString::PlainText));
    texts.Add(LocalizedString(RString(size), LocalizedString::PlainText));
    texts.Add(LocalizedString(RString(largest), LocalizedString::PlainText));
    ShowMessageToAll(LocalizeFormatted(texts));
    KickOff(from, 0);
    return;
  }
  // The folder is checked with the name the server has for the sender, not one from the message,
  // so a player can write to his own folder and no other.
  if (!IsUploadInPlayerFolder(expanded, info->name)) {
    AutoArray<LocalizedString> texts;
    texts.Add(LocalizedString(RString("STR_DS_PLAYER_KICKED_INVALID_CUSTOM_FILE"), LocalizedString::StringtableText));
    texts.Add(LocalizedString(info->name, LocalizedString::PlainText));
    texts.Add(LocalizedString(expanded, LocalizedString::PlainText));
    ShowMessageToAll(LocalizeFormatted(texts));
    KickOff(from, 0);
    return;
  }
  // The receiver checks the path as sent, then resolves its folder mark.
  ReceiveFileSegment(segment);
}

// ---- network command ----

void NetworkServer::HandleNetworkCommand(int32_t from, NetworkMessage *message) {
  NetworkCommandMessage command;
  if (!ServerTakeInto(*this, command, message, NMTNetworkCommand)) return;
  // Type 3, the request to kick a player, is the one command taken from a client. Another type is
  // reported and goes no further.
  if (command.type != 3) {
    FailedCheck(ServerHandlerFile, ServerCommandTypeLine, "Network command type");
    return;
  }
  if (!IsBotClient(from)) return;
  int32_t player = 0;
  // The content must hold four bytes for the player number. Player 2, the bot client, cannot be
  // kicked this way.
  if (command.Read(&player, 4) && player != 2) KickOff(player, 0);
}

// ---- data signatures ----

namespace {
bool ServerSameBytes(const DataSignatureBytes &a, const DataSignatureBytes &b) {
  // Two empty arrays are equal, and memcmp is not called for them, as their data pointers may be
  // null.
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), size_t(a.Size())) == 0);
}
} // namespace

void NetworkServer::HandleDataSignatureAnswer(int32_t from, NetworkMessage *message) {
  DataSignatureAnswerMessage answer;
  if (!ServerTakeInto(*this, answer, message, NMTDataSignatureAnswer)) return;
  NetworkPlayerInfo *info = GetPlayerInfo(from);
  if (!info) return;
  // An index of 0 or more answers a question the server asked. The question is closed before the
  // answer is judged, so a bad answer closes it too. A negative index matches no question.
  if (answer.index >= 0)
    for (int i = 0; i < info->signatureAsks.Size(); ++i)
      if (info->signatureAsks[i].index == answer.index) {
        info->signatureAsks.Delete(i);
        break;
      }
  // Valid: the key is one the server accepts and the signature is that
  // key's signature of the hash the player sent.
  bool valid = false;
  // Keys are compared by their bytes. The search goes on past a key whose verification fails, in
  // case another entry has the same bytes.
  for (int i = 0; i < _acceptedKeys.Size() && !valid; ++i) {
    if (!ServerSameBytes(_acceptedKeys[i].key, answer.key.key)) continue;
    DataSignature signature;
    signature.name = answer.key.name;
    signature.key = answer.key.key;
    signature.signature = answer.signature;
    valid = DataSignatures::VerifySignature(answer._hash, signature);
  }
  if (!valid) {
    OnHackedData(from, answer._filename);
    return;
  }
  // Without a question there is no file to compare, so the check ends with the signature.
  if (answer.index < 0) return;
  // The hash must be the one of the server's own copy of the file. Only a
  // data name inside the working folder is read: the name is the peer's.
  const std::string name = ServerText(answer._filename);
  DataSignatureBytes own;
  // When the server cannot get a hash of its own for the name, there is nothing to compare, and
  // the result of the signature check stands.
  if (name.empty() || !Platform::IsRelativeDataName(name.c_str()) || !DataSignatures::GetHash(own, name.c_str()))
    return;
  if (!ServerSameBytes(own, answer._hash)) OnHackedData(from, answer._filename);
}

// ---- pool requests ----

FixedItemsPool &NetworkServer::GetItemsPool() {
  // Made at first use, so callers need no null check and a server whose pool is not touched holds
  // none.
  if (!_itemsPool) _itemsPool = std::make_unique<FixedItemsPool>();
  return *_itemsPool;
}

void NetworkServer::BroadcastWeaponsPool() {
  NoteOperation("BroadcastWeaponsPool");
  // The whole pool is sent, not the change. Players who do not have the mission yet are left out.
  SendToStatePlayers(GetItemsPool().GetWeapons(), NMFGuaranteed, NCSMissionReceived);
}

void NetworkServer::BroadcastMagazinesPool() {
  NoteOperation("BroadcastMagazinesPool");
  SendToStatePlayers(GetItemsPool().GetMagazines(), NMFGuaranteed, NCSMissionReceived);
}

void NetworkServer::HandlePoolRequest(int32_t from, NetworkMessage *message, int32_t type) {
  FixedItemsPool &pool = GetItemsPool();
  switch (type) {
  case NMTPoolAskWeapon: {
    PoolAskWeaponMessage ask;
    if (!ServerTakeInto(*this, ask, message, type)) return;
    WeaponsPool &weapons = pool.GetWeapons();
    for (int i = 0; i < weapons.Size(); ++i) {
      const WeaponType *weapon = weapons[i];
      // Names are compared without regard to case. The first match is given away, so of two equal
      // weapons one stays in the pool.
      if (!weapon || stricmp(ServerText(weapon->GetName()).c_str(), ServerText(ask.weapon).c_str()) != 0) continue;
      PoolReplaceWeaponMessage grant;
      // The name is taken before the entry is deleted below, as the pool may hold the last
      // reference to the weapon.
      grant.creator = ask.creator, grant.id = ask.id, grant.weapon = weapon->GetName(), grant.slot = ask.slot;
      SendObjectMessage(from, &grant, NMFGuaranteed);
      weapons.Delete(i);
      // Sent after the deletion, so that the players see the pool without the weapon.
      BroadcastWeaponsPool();
      return;
    }
    return;
  }
  case NMTPoolAskMagazine: {
    PoolAskMagazineMessage ask;
    if (!ServerTakeInto(*this, ask, message, type) || ask.type.IsEmpty()) return;
    // Only a type the configuration has: a peer's name adds no record.
    const Ref<MagazineType> magazineType = MagazineTypes().NewConfigured(ask.type.Data());
    if (!magazineType) return;
    const Ref<Magazine> magazine = pool.RemoveMagazine(magazineType);
    // With no such magazine left, nothing is sent, neither a refusal nor the pool.
    if (!magazine) return;
    PoolReplaceMagazineMessage grant;
    grant.creator = ask.creator, grant.id = ask.id, grant.magazine = magazine, grant.slot = ask.slot;
    SendObjectMessage(from, &grant, NMFGuaranteed);
    BroadcastMagazinesPool();
    return;
  }
  case NMTPoolReturnWeapon: {
    PoolReturnWeaponMessage back;
    if (!ServerTakeInto(*this, back, message, type) || back.weapon.IsEmpty()) return;
    const Ref<WeaponType> weapon = WeaponTypes().NewConfigured(back.weapon.Data());
    if (!weapon) return;
    pool.AddWeapon(weapon);
    BroadcastWeaponsPool();
    return;
  }
  case NMTPoolReturnMagazine: {
    PoolReturnMagazineMessage back;
    // A return without a magazine object is dropped before it can put an empty entry into the
    // pool.
    if (!ServerTakeInto(*this, back, message, type) || !back.magazine) return;
    pool.AddMagazine(back.magazine);
    BroadcastMagazinesPool();
    return;
  }
  default: return;
  }
}

// ---- the camera of a client ----

void NetworkServer::HandleClientCamera(int32_t from, NetworkMessage *message) {
  if (!ServerHasDataClass(message, NMTUpdateClientInfo)) return;
  const Ref<ClientInfoObject> camera(new ClientInfoObject);
  NetworkMessageContext ctx(message, GetFormat(NMTUpdateClientInfo), NMCUpdateGeneric, false);
  ctx.SetComponent(this);
  if (TransferFailed(camera->TransferMsg(ctx))) return;
  NetworkPlayerInfo *info = GetPlayerInfo(from);
  // The time must be strictly later: a repeated camera message, or one overtaken by a newer one,
  // changes nothing.
  if (!info || !(info->cameraTime < message->time)) return;
  info->cameraPosition = camera->cameraPosition;
  info->cameraTime = message->time;
  if (_serverState < NSSLoadingGame) return;
  NetworkId id;
  if (ctx.Transfer("objectCreator", id.creator) != TMOK || ctx.Transfer("objectId", id.id) != TMOK) return;
  // For a dead or absent player a record is made with the sender as its owner, because
  // UpdateObject refuses an object that is unknown or not the sender's. On later messages
  // CreateObjectInfo finds that record and adds no second.
  if (!IsDeadOrAway(*info)) return;
  // The camera of a dead or absent player goes to the others as a position
  // update that carries his id.
  CreateObjectInfo(id, from, nullptr, -1);
  camera->SetNetworkId(id);
  camera->dpnid = from;
  const Ref<NetworkMessage> update(CreateMessage(NMTUpdateClientInfoDpid).release());
  if (!update) return;
  update->time = CurrentTimeMs();
  NetworkMessageContext out(update, GetFormat(NMTUpdateClientInfoDpid), NMCUpdatePosition, true);
  out.SetComponent(this);
  if (TransferFailed(camera->TransferMsg(out))) return;
  bool guaranteed = false;
  if (out.Transfer("guaranteed", guaranteed) != TMOK) return;
  // The camera is stored as the object's current position update, and from there it is sent on
  // like other updates.
  UpdateObject(id, from, update, NMTUpdateClientInfoDpid, NMCUpdatePosition);
}

// ---- object records and the least operations ----

void NetworkServer::NoteOperation(const char *name, int32_t a, int32_t b) {
  char text[96];
  // A text longer than the buffer is cut to 95 characters and still ends properly.
  std::snprintf(text, sizeof(text), "%s %d %d", name, a, b);
  _operationCalls.Add(RString(text));
}

NetworkServer::ObjectInfo *NetworkServer::FindObjectInfo(const NetworkId &id) {
  // The pointer is borrowed from _objects and lasts as long as the record does. A caller that
  // sends while using it should hold a Ref, as SendUpdate and ChangeOwner do.
  for (int i = 0; i < _objects.Size(); ++i)
    if (_objects[i]->id == id) return _objects[i].GetRef();
  return nullptr;
}

NetworkServer::ObjectInfo *NetworkServer::UpdateObject(const NetworkId &id, int32_t from, NetworkMessage *message,
                                                       int32_t type, int32_t cls) {
  ObjectInfo *info = FindObjectInfo(id);
  if (!info) {
    if (_serverState >= NSSLoadingGame && _serverState <= NSSPlaying)
      LogReportLine("Server: Object %d:%d not found (message %d)", id.creator, id.id, type);
    return nullptr;
  }
  // Updates that were under way when the object changed hands still arrive from the old owner, and
  // they are dropped here.
  if (from != info->owner) {
    NetworkLog("Server: Update of object %d:%d arrived from nonowner", id.creator, id.id);
    return nullptr;
  }
  if (!GetFormat(type)) {
    NetworkLog("Server: Bad message %d(Type_%d) format", type, type);
    return nullptr;
  }
  if (!message || cls < 0 || cls >= NMCUpdateN) return nullptr;
  NetworkCurrentUpdate &current = info->current[cls];
  // Messages may overtake each other. With 5000 kept, 4990 is dropped and 5000 is accepted again.
  // ChangeOwner sets the kept time to 0, so that a new owner's clock does not matter.
  if (current.message && current.message->time > message->time) {
    if (_diagnosticLevel >= 1)
      NetworkLog("Server: update message is old (%.3f s)",
                 double(int64_t(current.message->time) - int64_t(message->time)) * 0.001);
    return nullptr;
  }
  current.type = type;
  current.from = from;
  current.message = message;
  // The errors stored for the players were worked out against the message just replaced, so they
  // have to be computed again.
  for (int i = 0; i < info->playerObjects.Size(); ++i) info->playerObjects[i]->updates[cls].errorValid = false;
  if (_diagnosticLevel >= 4) NetworkLog("Server: object %d:%d updated", id.creator, id.id);
  return info;
}

// Gives -1 when nothing was sent, otherwise the encoded size. The send itself answers below 0 for
// failure, 0 for sent at once and 1 for queued, and the bookkeeping differs between the last two.
int32_t NetworkServer::SendUpdate(NetworkPlayerInfo &player, ObjectInfo *info, int32_t cls, int32_t flags) {
  if (!info) {
    NetworkLog("Server: Object not found");
    return -1;
  }
  if (cls < 0 || cls >= NMCUpdateN || !info->current[cls].message) return -1;
  // Held here: the send may hand the message to a client that drops it.
  const Ref<ObjectInfo> object(info);
  const Ref<NetworkMessage> message = info->current[cls].message;
  const int32_t type = info->current[cls].type;
  const int32_t to = player.dpid;
  const int32_t result = SendNetworkMessage(to, message.GetRef(), type, flags);
  // A failed send returns before a player record is made, so it leaves the bookkeeping as it was.
  if (result < 0) return -1;
  NetworkPlayerObjectInfo *playerObject = info->CreatePlayerObjectInfo(to);
  NetworkUpdateInfo &update = playerObject->updates[cls];
  if (result == 0) {
    // Delivered at once: what was in flight is superseded.
    if (update.lastCreatedMsg) {
      if (!(flags & NMFGuaranteed))
        FailedAssertion(ServerHandlerFile, ServerSupersedeFlagLine, "dwFlags&NMFGuaranteed");
      const int index = FindPendingMessage(&update);
      if (index < 0)
        FailedAssertion(ServerHandlerFile, ServerSupersedeIndexLine, "index>=0");
      else
        RemovePendingMessage(index);
      if (FindPendingMessage(&update) >= 0)
        FailedAssertion(ServerHandlerFile, ServerSupersedeGoneLine, "FindPendingMessage(&poInfo->updates[cls])<0");
      // Reset after the pending entry is gone; otherwise an entry could remain for a message that
      // this record no longer names.
      update.ResetCreated();
    }
    update.lastSentMsg = message;
    update.errorValid = false;
    return message->encodedSize;
  }
  if (result != 1) FailedAssertion(ServerHandlerFile, ServerQueuedResultLine, "dwMsgId == 1");
  // The records go with the player's own queue item, never into the
  // message, which other players' queues share.
  if (NetworkPlayerInfo *queued = GetPlayerInfo(to)) {
    AutoArray<NetworkQueuedMessage> &queue =
        flags & NMFGuaranteed ? queued->_messageQueue : queued->_messageQueueNonGuaranteed;
    // The newest item belongs to this update only if it holds this very message. The test keeps
    // the records from being tied to another item.
    if (queue.Size() > 0 && queue[queue.Size() - 1].message == message) {
      NetworkQueuedMessage &item = queue[queue.Size() - 1];
      item.objectInfo = info;
      item.playerObjectInfo = playerObject;
      item.updateInfo = &update;
    }
  }
  if (update.lastCreatedMsg)
    FailedAssertion(ServerHandlerFile, ServerQueuedFreeLine, "poInfo->updates[cls].lastCreatedMsg==0");
  if (update.lastCreatedMsgId != NetworkNoMessageId)
    FailedAssertion(ServerHandlerFile, ServerQueuedIdleLine, "poInfo->updates[cls].lastCreatedMsgId == 0xffffffff");
  // A message still pending is replaced: its entry would no longer match.
  RemovePendingMessagesOf(&update);
  update.lastCreatedMsg = message;
  // The message has no number from the transport yet. The 0 differs from NetworkNoMessageId, which
  // the check above takes as a sign that nothing is under way.
  update.lastCreatedMsgId = 0;
  update.lastCreatedMsgTime = GetAppTimeMs();
  update.nonGuaranteed = !(flags & NMFGuaranteed);
  return message->encodedSize;
}

bool NetworkServer::SendNextUpdate(NetworkPlayerInfo &player, UpdateCandidates &candidates, int &next) {
  // The caller keeps next between calls, so each call goes on where the last one stopped. At most
  // one candidate is sent per call, and false means that the list is used up.
  for (; next < candidates.Size(); ++next) {
    UpdateCandidate &candidate = candidates[next];
    if (candidate.done) continue;
    if (candidate.object) {
      // A failed update is passed over and the next candidate is tried, so one bad object does not
      // hold up the rest.
      if (SendUpdate(player, candidate.object.GetRef(), candidate.cls, 0) >= 0) {
        ++next;
        return true;
      }
      continue;
    }
    // A delayed effect: relayed as it came; its importance goes, so the
    // next ranking drops the record.
    if (candidate.message) {
      SendNetworkMessage(player.dpid, candidate.message->message.GetRef(), candidate.message->type, 0);
      candidate.message->error = 0.0f;
    }
    candidate.error = 0.0f;
    ++next;
    return true;
  }
  return false;
}

int32_t NetworkServer::GetObjectOwner(const NetworkId &id) {
  // The record decides. Without one, a player who has selected the object as his person counts as
  // its owner, and 0 means that nobody is known.
  if (const ObjectInfo *info = FindObjectInfo(id)) return info->owner;
  LogDebugLine("Owner not known - searching player");
  for (const NetworkPlayerInfo &player : _players)
    if (player.person == id) {
      LogDebugLine("Owner not known - player found");
      return player.dpid;
    }
  return 0;
}

// The key by which a kept message supersedes the earlier kept ones of its
// type; empty for a type whose kept messages all stay.
std::string NetworkServer::InitMessageKey(int32_t type, const NetworkMessage *message) {
  // For variables of an object or group the key joins both parts of the id and the name: object
  // 3:17 with the variable fuel gives "3:17:fuel".
  const auto idKey = [](const NetworkId &id, const RString &name) {
    return std::to_string(id.creator) + ":" + std::to_string(id.id) + ":" + ServerText(name);
  };
  switch (type) {
  case NMTPublicVariable:
    if (const auto *variable = dynamic_cast<const NetworkMessagePublicVariable *>(message))
      return "=" + ServerText(variable->name);
    return std::string();
  case NMTObjectSetVariable:
    if (const auto *variable = dynamic_cast<const NetworkMessageObjectSetVariable *>(message))
      return idKey(variable->object, variable->name);
    return std::string();
  case NMTGroupSetVariable:
    if (const auto *variable = dynamic_cast<const NetworkMessageGroupSetVariable *>(message))
      return idKey(variable->group, variable->name);
    return std::string();
  default: break;
  }
  // The kept requests name their key in their table row (the object and
  // the animation of a phase, a destructed object, an airport, the
  // waypoints' group).
  if (const auto *request = dynamic_cast<const NetworkMessageRequest *>(message)) {
    const std::string key = ServerText(request->RouteBy().replaces);
    // A request that names nothing to replace keeps its empty key, so its earlier messages stay.
    return key.empty() ? key : "=" + key;
  }
  return std::string();
}

void NetworkServer::AddInitMessage(int32_t type, NetworkMessage *message, AutoArray<int> *indexes) {
  const std::string key = InitMessageKey(type, message);
  if (!key.empty()) {
    AutoArray<int> removed;
    // Two counters run here: i is the place in the shrinking list and stays put after a deletion,
    // while original is the place before any deletion, which the correction of the indexes below
    // needs.
    for (int i = 0, original = 0; i < _initMessages.Size(); ++original) {
      const NetworkQueuedMessage &kept = _initMessages[i];
      if (kept.type == type && InitMessageKey(type, kept.message.GetRef()) == key) {
        removed.Add(original);
        _initMessages.Delete(i);
      } else {
        ++i;
      }
    }
    if (indexes)
      for (int &index : *indexes) {
        // Each index moves down by the number of entries removed at or before it. With 1 and 4
        // removed, 5 becomes 3, and 4, itself removed, becomes 2, the place of the entry before
        // it.
        int lower = 0;
        for (const int at : removed) lower += at <= index;
        index -= lower;
      }
  }
  // The new message goes to the end, even when it replaces an early one, so the replay sends it in
  // the order of its arrival.
  _initMessages.Add(NetworkQueuedMessage{type, Ref<NetworkMessage>(message)});
}

NetworkServer::ObjectInfo *NetworkServer::CreateObjectInfo(const NetworkId &id, int32_t owner, NetworkMessage *creation,
                                                           int32_t type) {
  if (ObjectInfo *info = FindObjectInfo(id)) {
    info->owner = owner;
    // Only the owner changes: a creation message given now is released.
    const Ref<NetworkMessage> unused(creation);
    return info;
  }
  Ref<ObjectInfo> info(new ObjectInfo);
  info->id = id;
  info->owner = owner;
  // The creator keeps this first value when the ownership moves later.
  info->creator = owner;
  info->creation = creation;
  info->type = type;
  _objects.Add(info);
  return info.GetRef();
}

int32_t NetworkServer::DeleteObjectInfo(const NetworkId &id) {
  NoteOperation("DeleteObjectInfo", id.id);
  for (int i = 0; i < _objects.Size(); ++i)
    if (_objects[i]->id == id) {
      // Its pending entries go with it; queue items keep their own hold.
      for (int k = 0; k < _pendingMessages.Size();)
        if (_pendingMessages[k].objectInfo == _objects[i]) {
          LogDebugLine("Deleted pending message %x for object %x", unsigned(_pendingMessages[k].msgID),
                       unsigned(reinterpret_cast<uintptr_t>(_objects[i].GetRef())));
          // The index does not advance here, as the next entry takes the place of the removed one.
          RemovePendingMessage(k);
        } else {
          ++k;
        }
      // Read before the deletion, which may free the record. Callers use it to leave out the
      // player who need not be told.
      const int32_t owner = _objects[i]->owner;
      _objects.Delete(i);
      return owner;
    }
  return 0;
}

void NetworkServer::SendOwnershipMessage(int32_t to, int32_t type, const NetworkId &id, int32_t owner,
                                         bool disconnected) {
  const Ref<NetworkMessage> message(CreateMessage(type).release());
  if (!message) return;
  message->time = CurrentTimeMs();
  NetworkMessageContext out(message, GetFormat(type), NMCCreate, true);
  out.SetComponent(this);
  // Transfer takes its values by reference, so the parts of the constant id are copied first. If
  // one item cannot be written, the message is not sent.
  int32_t creator = id.creator, object = id.id;
  if (out.Transfer("creator", creator) != TMOK || out.Transfer("id", object) != TMOK) return;
  if (type == NMTChangeOwner && (out.Transfer("owner", owner) != TMOK ||
                                 out.Transfer("disconnected", disconnected) != TMOK))
    return;
  SendNetworkMessage(to, message, type, NMFGuaranteed);
}

void NetworkServer::DeleteObject(const NetworkId &id) {
  NoteOperation("DeleteObject", id.id);
  const int32_t former = DeleteObjectInfo(id);
  // Everyone who has the mission learns it, even without a record.
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].clientState >= NCSMissionReceived && _players[i].dpid != former)
      SendOwnershipMessage(_players[i].dpid, NMTDeleteObject, id);
}

void NetworkServer::ChangeOwner(const NetworkId &id, int32_t oldOwner, int32_t newOwner) {
  NoteOperation("ChangeOwner", oldOwner, newOwner);
  // Nothing to do for an unchanged owner or an empty id, so callers may pass either without a
  // test.
  if (oldOwner == newOwner || id.creator == 0) return;
  ObjectInfo *info = FindObjectInfo(id);
  if (!info) {
    LogReportLine("Server: Object info %d:%d not found.", int(id.creator), int(id.id));
    return;
  }
  // Held: the sends below may reach the manager's own client.
  const Ref<ObjectInfo> held(info);
  // Set before anything is sent, so that an update arriving during the sends is already judged by
  // the new owner.
  info->owner = newOwner;
  // The new owner gets the object's latest state.
  if (NetworkPlayerInfo *player = GetPlayerInfo(newOwner))
    for (int cls = 0; cls < NMCUpdateN; ++cls) SendUpdate(*player, info, cls, NMFGuaranteed);
  // The old owner's record goes with what is pending for it: an update sent
  // to him before he owned the object would stay in the pending list
  // without a record to complete.
  if (const NetworkPlayerObjectInfo *old = info->FindPlayerObjectInfo(oldOwner)) {
    for (int k = 0; k < _pendingMessages.Size();) {
      if (_pendingMessages[k].playerObjectInfo.GetRef() == old)
        RemovePendingMessage(k);
      else
        ++k;
    }
  }
  // The record goes after the pending entries that refer to it. In the other order they could no
  // longer be matched to it.
  info->DeletePlayerObjectInfo(oldOwner);
  // The new owner's first update of each class is accepted whatever its time.
  for (NetworkCurrentUpdate &current : info->current)
    if (current.message) current.message->time = 0;
  // Both are told after the latest state went to the new owner, so that he does not take over the
  // object from old values.
  SendOwnershipMessage(oldOwner, NMTChangeOwner, id, newOwner, false);
  SendOwnershipMessage(newOwner, NMTChangeOwner, id, newOwner, false);
}

void NetworkServer::CleanupPlayer(int32_t player, const NetworkId &person) {
  NoteOperation("CleanupPlayer", player);
  // The pending entries go first, since they are found through the player records that the loop
  // below deletes.
  for (int k = 0; k < _pendingMessages.Size();)
    if (_pendingMessages[k].playerObjectInfo && _pendingMessages[k].playerObjectInfo->player == player)
      RemovePendingMessage(k);
    else
      ++k;
  for (int i = 0; i < _objects.Size(); ++i) {
    ObjectInfo &info = *_objects[i];
    info.DeletePlayerObjectInfo(player);
    for (NetworkCurrentUpdate &current : info.current)
      if (current.from == player) {
        // An update from the player is dropped, and the slot counts as the bot client's, whose
        // next update is accepted whatever its time, as no message is left to compare with.
        current.from = 2;
        current.message = nullptr;
      }
    if (info.owner != player) continue;
    // The bot client takes over what the player simulated.
    info.owner = 2;
    // The ownership is set directly and just the bot client is told, with the disconnected mark.
    // ChangeOwner would also write to the player who is leaving.
    if (info.id.creator != 0) SendOwnershipMessage(2, NMTChangeOwner, info.id, 2, true);
  }
  // Sent after the ownership messages, when the bot client has been told what it took over.
  CleanupPlayerMessage message;
  message.dpnid = player;
  message.creator = person.creator;
  message.id = person.id;
  SendObjectMessage(2, &message, NMFGuaranteed);
}

void NetworkServer::DestroyObjects() {
  NoteOperation("DestroyObjects");
  _objects.Clear();
  _pendingMessages.Clear();
  // The players stay, but what they refer to is gone with the records, so their ids are emptied.
  // Delayed effects of the old game must not be sent in the next one.
  for (NetworkPlayerInfo &player : _players) {
    player.person = NetworkId{};
    player.unit = NetworkId{};
    player.group = NetworkId{};
    player.delayedMessages.Clear();
  }
  _unitPersons.Clear();
  _initMessages.Clear();
}

namespace {
bool ServerIsTransportUpdate(int32_t type) {
  switch (type) {
  // The same codes as the list in HandleObjectLife whose owner follows the driver, so a new kind
  // of vehicle has to be added to both. Type 100 is not here, as it goes by its gunner.
  case 94: case 97: case 98: case 101: case 103: case 105: case 107: case 108: case 112: case 236: return true;
  default: return false;
  }
}
} // namespace

void NetworkServer::TransferGroup(const NetworkId &group, const NetworkId &leader) {
  NoteOperation("TransferGroup", group.id, leader.id);
  NetworkPlayerInfo *inGroup = nullptr, *leading = nullptr;
  for (NetworkPlayerInfo &player : _players) {
    if (player.group == group) inGroup = &player;
    if (player.unit == leader) leading = &player;
  }
  // Cleared before the new group is set: if the same player already had the group and still leads
  // it, he ends with it set.
  if (inGroup) inGroup->group = NetworkId{};
  if (leading) leading->group = group;
  ObjectInfo *groupInfo = FindObjectInfo(group);
  if (!groupInfo) return;
  const Ref<ObjectInfo> heldGroup(groupInfo);
  const ObjectInfo *leaderInfo = leader.creator != 0 ? FindObjectInfo(leader) : nullptr;
  // Without a known leader the group keeps its owner, but the walk below still brings its
  // subgroups and units to him.
  const int32_t newOwner = leaderInfo ? leaderInfo->owner : groupInfo->owner;
  ChangeOwner(group, groupInfo->owner, newOwner);

  AutoArray<NetworkId> persons;
  // Walked by index: the records stay while owners change.
  for (int i = 0; i < _objects.Size(); ++i) {
    const Ref<ObjectInfo> subgroup = _objects[i];
    const NetworkCurrentUpdate &current = subgroup->current[NMCUpdateGeneric];
    if (!current.message || current.type != NMTUpdateAISubgroup) continue;
    // A message of another data class is skipped, never read as a subgroup.
    if (!ServerHasDataClass(current.message, current.type)) continue;
    // Held while the owners change, because a send may bring in a new update that replaces the one
    // being read.
    const Ref<NetworkMessage> message = current.message;
    NetworkMessageContext ctx(message, GetFormat(NMTUpdateAISubgroup), NMCUpdateGeneric, false);
    ctx.SetComponent(this);
    NetworkId owningGroup;
    AutoArray<NetworkId> units;
    if (ctx.Transfer("group", owningGroup) != TMOK || owningGroup != group) continue;
    if (ctx.Transfer("units", units) != TMOK) continue;
    ChangeOwner(subgroup->id, subgroup->owner, newOwner);
    for (const NetworkId &unit : units) {
      if (unit.creator == 0) continue;
      bool playerUnit = false;
      // A unit that a player controls stays with him, even when the AI around it goes to another
      // owner.
      for (const NetworkPlayerInfo &player : _players) playerUnit = playerUnit || player.unit == unit;
      if (playerUnit) continue;
      ObjectInfo *unitInfo = FindObjectInfo(unit);
      if (!unitInfo) continue;
      // Saved first, because ChangeOwner overwrites the record. The person is then moved from the
      // same old owner as its unit.
      const int32_t oldOwner = unitInfo->owner;
      ChangeOwner(unit, oldOwner, newOwner);
      NetworkId person;
      for (const std::pair<NetworkId, NetworkId> &pair : _unitPersons)
        if (pair.second == unit) {
          person = pair.first;
          break;
        }
      // A unit without a person adds nothing: a transport without a driver
      // stays with its owner.
      if (person == NetworkId{}) continue;
      persons.Add(person);
      ChangeOwner(person, oldOwner, newOwner);
    }
  }
  // The vehicles are looked at after all subgroups, when the list of moved persons is complete.
  // Without any there is no driver to follow.
  if (persons.Size() == 0) return;
  for (int i = 0; i < _objects.Size(); ++i) {
    const Ref<ObjectInfo> transport = _objects[i];
    const NetworkCurrentUpdate &current = transport->current[NMCUpdateGeneric];
    if (!current.message || !ServerIsTransportUpdate(current.type)) continue;
    if (!ServerHasDataClass(current.message, current.type)) continue;
    NetworkMessageContext ctx(current.message, GetFormat(current.type), NMCUpdateGeneric, false);
    ctx.SetComponent(this);
    NetworkId driver;
    if (ctx.Transfer("driver", driver) != TMOK) continue;
    for (const NetworkId &person : persons)
      if (driver == person) {
        // The vehicle goes with its driver, so that the two are not simulated in different places.
        ChangeOwner(transport->id, transport->owner, newOwner);
        break;
      }
  }
}

// Turns the server's reason into the code the transport sends. Reason 2 has no case of its own and
// gives 9, as an unknown reason does.
int32_t NetworkServer::KickOffCode(int32_t reason) {
  switch (reason) {
  case 0: return 2;
  case 1: return 3;
  case 3: return 4;
  case 4: return 5;
  case 5: return 6;
  case 6: return 8;
  default: return 9;
  }
}

RString NetworkServer::KickOffText(int32_t reason, const RString &name, const RString &text) {
  switch (reason) {
  case 0:
  case 1: {
    AutoArray<LocalizedString> texts;
    texts.Add(LocalizedString(RString(reason == 0 ? "STR_MP_KICKED" : "STR_MP_BANNED"),
                              LocalizedString::StringtableText));
    texts.Add(LocalizedString(name, LocalizedString::PlainText));
    return LocalizeFormatted(texts);
  }
  case 6:
    // The service's text and the name are outside data: put in as they
    // are, never read as formats.
    return RString(("Player " + ServerText(name) + " kicked off by BattlEye: " + ServerText(text)).c_str());
  // An empty text means that KickOff announces nothing; the player is dropped all the same.
  default: return RString();
  }
}

void NetworkServer::KickOff(int32_t player, int32_t reason, const RString &text) {
  NoteOperation("KickOff", player, reason);
  if (PlayerIdentity *identity = FindServerIdentity(player)) {
    // The transport may take a while to drop the player, and further requests until then must not
    // announce him again.
    if (identity->kickInProgress) {
      LogDebugLine("%s: KickOff in progress, new request ignored", identity->name.Data() ? identity->name.Data() : "");
      return;
    }
    const RString announced = KickOffText(reason, identity->name, text);
    if (!announced.IsEmpty()) {
      if (NetworkManager *parent = GetParent())
        parent->ChatUnit(CCGlobal, nullptr, AutoArray<NetworkObject *>(), announced);
      GChatList().AddMessage(CCGlobal, nullptr, announced, false, true);
    }
    identity->kickInProgress = true;
    identity->kickTime = Glob().uiTime + 15000;
  }
  // Set even for a player without an identity. From here on HandleUpload ignores what he sends.
  for (int i = 0; i < _players.Size(); ++i)
    if (_players[i].dpid == player) _players[i].kicked = true;
  // The reason is turned into the transport's code, and an empty text is passed as null.
  if (_transport) _transport->DropPlayer(player, KickOffCode(reason), text.IsEmpty() ? nullptr : text.Data());
  PublishSessionDescription();
}

