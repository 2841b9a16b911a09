// The client's handling of the messages the server sends: the dispatch by
// type with its structure check, and the handlers of the session's own
// messages (join and log-in answers, identities, squads, roles, the mission
// header and file, chat, the administrator's answers, integrity questions,
// custom files and the server's clock). Everything read here comes from the
// server's machine: the data class is checked before any member is read,
// paths are kept inside the folders they are meant for and command
// contents are read within their length.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Common/gameDirs.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/voiceMessages.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {
// These values label the reports the handlers make through FailedAssertion, FailedCheck and the
// report log. Several unrelated checks share ClientDataClassLine, so it is the assertion text, not
// the number, that tells which check failed.
constexpr const char *ClientHandlerFile = "Lib/Network/networkClient";
constexpr int ClientDataClassLine = 20;
constexpr int ClientUnexpectedLine = 21;
constexpr int ClientSetSpeakerLine = 22;
// The longest chat text shown.
constexpr int ClientChatTextLimit = 150;
// The largest custom face offered to the server.
constexpr uint64_t ClientCustomFaceLimit = 102400;
// The largest custom sound file offered to the server.
constexpr uint64_t ClientCustomSoundLimit = 51200;
// The largest role index taken from the server: a role list is a mission's
// playable units, far fewer than this.
constexpr int32_t ClientRoleIndexLimit = 4096;

// A null Data() becomes an empty string here, because building a std::string from a null pointer
// is undefined. The handlers rely on this when they compare or join texts that may be unset.
std::string ClientText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Whether the message has the data class of the type; a failed check is
// reported as an assertion naming the class, and the handler stops.
bool ClientHasDataClass(const NetworkMessage *message, int32_t type) {
  if (NetworkComponent::IsOfDataClass(message, type)) return true;
  const NetworkMessageTypeInfo &info = GetNetworkMessageTypeInfo(type);
  // The type info may carry no name, and adding a null pointer to a std::string is undefined, so
  // an empty text takes its place.
  const std::string text = std::string("dynamic_cast<NetworkMessage") + (info.name ? info.name : "") +
                           " *>(ctx.GetNetworkMessage())";
  FailedAssertion(ClientHandlerFile, ClientDataClassLine, text.c_str());
  return false;
}

// The path split into its components ('\' or '/' between them, "." left
// out, ".." taking the component before it back) and joined with '\'; a
// leading separator stays. False when a ".." would climb above the start.
bool ClientNormalizedPath(const std::string &path, std::string &normalized) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound is inclusive so that the part after the last separator is looked at too, even when
  // it is empty. With no separator left, end becomes the size and start the size plus one, which
  // ends the loop. Example: "\a\.\b\..\c" gives the parts a and c and comes back as "\a\c".
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      // There is no earlier part to take back, so the path is refused instead of being cut off at
      // its start: "a\..\..\b" fails at the second "..".
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // A host path keeps its leading '/', a data name its leading '\\'.
  normalized = !path.empty() && (path[0] == '\\' || path[0] == '/') ? std::string(1, path[0]) : "";
  for (size_t i = 0; i < parts.size(); ++i) normalized += (i ? "\\" : "") + parts[i];
  return true;
}

// Whether the normalised path lies strictly below the normalised folder
// (ASCII case ignored).
bool ClientPathBelow(const std::string &path, const std::string &folder) {
  std::string p, f;
  // An empty folder is refused because it would match as a prefix of any path with a leading '\'.
  // Both sides are normalised first, so a ".." inside the path has been resolved before the
  // prefixes are compared.
  if (!ClientNormalizedPath(path, p) || !ClientNormalizedPath(folder, f) || f.empty()) return false;
  // The separator right after the prefix keeps sibling names apart: with the folder "c:\tmp" (6
  // characters), "c:\tmp2\a" has '2' at index 6 and is refused. The size test asks for at least
  // one character after that separator, so the folder itself does not count as below itself.
  return p.size() > f.size() + 1 && p[f.size()] == '\\' && strnicmp(p.c_str(), f.c_str(), int(f.size())) == 0;
}

// Deletes the folder with its files and subfolders; a link inside is
// removed as a link, never followed.
void ClientDeleteFolderTree(const std::string &folder) {
  // The names are collected into a list of this call's own before the first deletion, so removing
  // entries does not disturb the listing. The folder itself goes last, once its contents have been
  // dealt with.
  std::vector<Platform::FolderEntry> entries;
  if (Platform::ListFolderNames(folder, "*", entries))
    for (const Platform::FolderEntry &entry : entries) {
      const std::string path = folder + "\\" + entry.name;
      // Descending into a linked folder would delete files outside this tree, so a link takes the
      // DeleteFile branch like a plain file.
      if (entry.isFolder && !Platform::IsSymbolicLink(path))
        ClientDeleteFolderTree(path);
      else
        (void)Platform::DeleteFile(path);
    }
  (void)Platform::DeleteFolder(folder);
}

// The first of the custom faces in the folder that is at most the limit in
// size; empty for none.
std::string ClientCustomFace(const std::string &folder) {
  // The order of CustomFaceNames decides which face wins, and one that is too large is passed over
  // in favour of the next name. The name is appended directly, so the folder must end with a
  // separator.
  for (const char *name : CustomFaceNames) {
    const std::string path = folder + name;
    Platform::FileInfo info;
    if (Platform::GetFileInfo(path, info) && !info.isFolder && info.size <= ClientCustomFaceLimit) return path;
  }
  return std::string();
}

// A 32-bit little-endian value of a command's content.
bool ClientReadInt(NetworkCommandMessage &command, int32_t &value) {
  uint8_t bytes[4];
  // On a short read the value is left as it was, so callers stop at the first false and do not use
  // it.
  if (!command.Read(bytes, 4)) return false;
  // The bytes are widened to unsigned before the shifts, so a high top byte does not shift into a
  // sign bit. Example: 0x10 0x27 0x00 0x00 gives 0x2710, which is 10000, and four 0xFF bytes give
  // -1.
  value = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
  return true;
}
// The four bytes are read as an integer first, and their bit pattern is then copied into the float
// with memcpy, which avoids reading one type through a pointer to another.
bool ClientReadFloat(NetworkCommandMessage &command, float &value) {
  int32_t bits = 0;
  if (!ClientReadInt(command, bits)) return false;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}
// A zero-ended text of the content; false when no zero byte is left.
bool ClientReadText(NetworkCommandMessage &command, RString &text) {
  // An empty text and a failed read can look the same in the returned string, so the read position
  // decides: an empty text still uses up its zero byte and moves it.
  const int before = command.GetReadPosition();
  text = command.ReadString();
  return command.GetReadPosition() != before;
}

bool ClientTypeIn(int32_t type, std::initializer_list<int32_t> codes) {
  for (int32_t code : codes)
    if (code == type) return true;
  return false;
}

// The types the client does not handle: reported when one arrives.
bool ClientTypeUnhandled(int32_t type) {
  return ClientTypeIn(type, {0,   3,   11,  19,  21,  23,  80,  83,  87,  110, 111, 117, 145, 146, 156, 157, 160, 161,
                             165, 166, 167, 181, 187, 188, 189, 197, 213, 214, 216, 220, 226, 228, 231, 232, 233});
}

// The types of the second switch of the session handlers.
bool ClientSessionTypeHandled(int32_t type) {
  // This list has to match the cases of the second switch in HandleSessionMessage. A type with a
  // case there but no entry here is turned away before the switch is reached, and one listed here
  // without a case ends in its default branch after the class check.
  return ClientTypeIn(type, {NMTServerState, NMTClientState, NMTPlayerClientState, NMTLogout, NMTSquad, NMTPlayerRole,
                             NMTPlayerRoleUpdate, NMTPlayerUpdate, NMTMissionParams, NMTVotingMissionProgress,
                             NMTServerTimeout, NMTAcceptedKey, NMTAdditionalSignedFiles, NMTConnectVoiceDirect,
                             NMTDisconnect, NMTUpdateClientInfoDpid, NMTServerTime, NMTDeleteCustomFiles,
                             NMTDataSignatureAsk});
}

// The channel is a plain number from the message, so one outside CCGlobal to CCDirect is shown on
// the global channel instead of being cast to a value the enumeration lacks.
ChatChannel ClientChatChannel(int32_t channel) {
  return channel >= CCGlobal && channel <= CCDirect ? ChatChannel(channel) : CCGlobal;
}
} // namespace

// Turns the received path into a full path on this machine and accepts it when it lies below one
// of three folders. HandleFileMessage and OnMissionFileSegment both ask this before they pass a
// segment to ReceiveFileSegment.
bool NetworkClientEndpoint::IsReceivedFilePathAllowed(const RString &path) {
  // "#" stands for the session's temporary folder, "$" for the local
  // application folder.
  const std::string text = ClientText(path);
  // Cutting off just the '#' keeps the separator behind it: "#\a\b" becomes the temporary folder
  // followed by "\a\b". Without that separator, "#x" would give a sibling name of the folder,
  // which ClientPathBelow does not take as lying inside it.
  const std::string target = !text.empty() && text[0] == '#' ? ClientText(GetNetworkTmpDir()) + text.substr(1)
                                                             : ClientText(ResolveLocalPath(path));
  // The players' custom files are kept in the players folder.
  return ClientPathBelow(target, ClientText(GetNetworkTmpDir())) ||
         ClientPathBelow(target, ClientText(GetMissionsCacheDir())) ||
         ClientPathBelow(target, ClientText(ResolveLocalPath(RString("$\\players"))));
}

// The result points into _identities, so it must not be kept across an Add or Delete on that
// array. It is null for a player who has not been announced by a log-in, and callers then ignore
// the message.
PlayerIdentity *NetworkClientEndpoint::FindMutableIdentity(int32_t player) {
  for (PlayerIdentity &identity : _identities)
    if (identity.player == player) return &identity;
  return nullptr;
}

// ---- dispatch ----

void NetworkClientEndpoint::HandleMessage(int32_t from, NetworkMessage *message, int32_t type) {
  // The NMTDisconnect handler resets this state, so whatever still arrives after the session was
  // closed is dropped here.
  if (_serverState == NSSNone) return;
  const NetworkMessageFormat *format = GetFormat(type);
  if (!format) {
    LogReportLine("Client: Bad message %d(%s) format", type, NetworkMessageTypeName(type).Data());
    return;
  }
  if (!message) return;
  // The context starts in create mode. Handlers that update an existing object or read a position
  // build a second context over the same message with NMCUpdatePosition.
  NetworkMessageContext ctx(message, format, NMCCreate, false);
  ctx.SetComponent(this);
  const bool checked = _clientState == NCSBriefingRead;
  // The structure is tested before and after the message, so that a fault which was already there
  // is not blamed on this message. Both tests apply just while the client is in NCSBriefingRead.
  const bool validBefore = checked && CheckAICentres();

  // This test comes first, so a type on the unhandled list is logged and does not reach the pool,
  // object or game handlers. The remaining types are offered to the session handlers, then the
  // file handlers, and last the game handlers.
  if (ClientTypeUnhandled(type))
    LogReportLine("Client: Unhandled user message %s", NetworkMessageTypeName(type).Data());
  else if (IsPoolMessageType(type)) {
    if (ClientHasDataClass(message, type)) HandlePoolMessage(type, ctx);
  } else if (IsObjectMessageType(type)) {
    if (ClientHasDataClass(message, type)) HandleObjectMessage(message, type, ctx);
  } else if (!HandleSessionMessage(message, type, ctx) && !HandleFileMessage(message, type, ctx) &&
             IsGameMessageType(type) && ClientHasDataClass(message, type))
    HandleGameMessage(type, ctx);

  // The state is tested again because the handler may have changed it, for instance by closing the
  // session, and the comparison with the earlier result would then mean nothing.
  if (checked && validBefore && _clientState == NCSBriefingRead && !CheckAICentres()) {
    NetworkLog("Client: error in structure after message %s", NetworkMessageTypeName(type).Data());
    ctx.DumpMessage(*format, 3, "\t");
  }
}

// The session's own types; false for a type handled elsewhere or not at all.
bool NetworkClientEndpoint::HandleSessionMessage(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx) {
  switch (type) {
  case NMTMsgFormat:
    // The static_cast has no check of its own and depends on the data class test just before it.
    if (ClientHasDataClass(message, type)) _serverFormats.Receive(static_cast<NetworkMessageMsgFormat &>(*message));
    return true;
  case NMTPlayer: OnPlayer(ctx); return true;
  case NMTLogin: OnLogin(ctx); return true;
  case NMTChat:
  case NMTLocalizedChat: OnChat(message, type, ctx); return true;
  case NMTRadioChat:
  case NMTRadioChatWave: OnRadioChat(message, type, ctx); return true;
  case NMTMissionHeader: OnMissionHeader(ctx); return true;
  case NMTCustomFileList: OnCustomFileList(ctx); return true;
  case NMTNetworkCommand: OnNetworkCommand(ctx); return true;
  case NMTIntegrityQuestion: OnIntegrityQuestion(ctx); return true;
  case NMTUpdateClientInfo: FailedCheck(ClientHandlerFile, ClientUnexpectedLine, "Unexpected on client"); return true;
  case NMTSetSpeaker:
    LogReportLine("%s(%d) : %s", ClientHandlerFile, ClientSetSpeakerLine,
                  "Network message 'SetSpeaker' not implemented!");
    return true;
  // Ignored: nothing beyond the dispatch.
  case NMTVehicleDamaged:
  case NMTVoiceOn:
  case NMTRemoteMuteList:
  case NMTAskForStatsWrite:
  case NMTConnectVoiceNatNeg: return true;
  default: break;
  }
  if (!ClientSessionTypeHandled(type)) return false;
  // True is returned although the message is dropped: the type belongs here, and false would make
  // HandleMessage offer it to the file and game handlers.
  if (!ClientHasDataClass(message, type)) return true;
  switch (type) {
  case NMTServerState: {
    int32_t state = 0;
    if (ctx.Transfer("serverState", state) == TMOK) OnServerStateChanged(state);
    return true;
  }
  case NMTClientState: {
    int32_t state = 0;
    if (ctx.Transfer("clientState", state) == TMOK) OnClientStateChanged(state);
    return true;
  }
  case NMTPlayerClientState: {
    int32_t player = 0, state = 0;
    if (ctx.Transfer("dpnid", player) == TMOK && ctx.Transfer("clientState", state) == TMOK)
      if (PlayerIdentity *identity = FindMutableIdentity(player)) identity->clientState = state;
    return true;
  }
  case NMTLogout: {
    int32_t player = 0;
    if (ctx.Transfer("dpnid", player) != TMOK) return true;
    for (int i = 0; i < _identities.Size(); ++i)
      if (_identities[i].player == player) {
        // Deleting moves the later elements down, so the loop stops right away instead of going on
        // with an index that now stands for another identity.
        _identities.Delete(i);
        break;
      }
    return true;
  }
  case NMTSquad: {
    Ref<SquadIdentity> squad = new SquadIdentity;
    if (TransferFailed(squad->TransferMsg(ctx))) return true;
    // The first squad with an id stays and a repeated one is dropped, so identities already linked
    // to the stored object keep sharing it with the list.
    for (int i = 0; i < _squads.Size(); ++i)
      if (ClientText(_squads[i]->id) == ClientText(squad->id)) return true;
    _squads.Add(squad);
    return true;
  }
  case NMTPlayerRole: {
    int32_t index = -1;
    // The index sets how far the list grows, so it is bounded before the loop: at most 4096 roles
    // can result. Gaps are filled with default roles: index 5 on a list of two adds four entries,
    // and the last of them is then read from the message.
    if (ctx.Transfer("index", index) != TMOK || index < 0 || index >= ClientRoleIndexLimit) return true;
    while (_roles.Size() <= index) _roles.Add(PlayerRole());
    (void)_roles[index].TransferMsg(ctx);
    return true;
  }
  case NMTPlayerRoleUpdate: {
    int32_t index = -1, player = 0, lifeState = 0;
    // The three values are read before one of them is stored, so a failed read leaves the role as
    // it was. Unlike NMTPlayerRole, an index past the end is ignored here and does not grow the
    // list.
    if (ctx.Transfer("index", index) != TMOK || ctx.Transfer("player", player) != TMOK ||
        ctx.Transfer("lifeState", lifeState) != TMOK)
      return true;
    if (index >= 0 && index < _roles.Size()) {
      _roles[index].player = player;
      _roles[index].lifeState = lifeState;
    }
    return true;
  }
  case NMTPlayerUpdate: {
    int32_t player = 0;
    if (ctx.Transfer("dpnid", player) != TMOK) return true;
    if (PlayerIdentity *identity = FindMutableIdentity(player)) {
      // The identity already exists, so it is read again from the same message in update mode; the
      // outer context would read it as a newly created object.
      NetworkMessageContext update(ctx.GetNetworkMessage(), ctx.GetFormat(), NMCUpdatePosition, false);
      update.SetComponent(this);
      (void)identity->TransferMsg(update);
    }
    return true;
  }
  case NMTMissionParams: {
    float first = 0, second = 0;
    bool updateOnly = false;
    if (ctx.Transfer("param1", first) != TMOK || ctx.Transfer("param2", second) != TMOK ||
        ctx.Transfer("updateOnly", updateOnly) != TMOK)
      return true;
    // The parameters are stored in both cases. With updateOnly the handler ends there, without
    // asking for the mission file again or moving the client state back.
    _missionParam1 = first, _missionParam2 = second;
    if (updateOnly) return true;
    AskMissionFileMessage ask;
    // This tells the server whether the file found by OnMissionHeader can be used, so the header
    // has to be handled before the parameters.
    ask.valid = _missionFileValid;
    SendMsgToServerGuaranteed(&ask);
    SetClientState(NCSMissionAsked);
    return true;
  }
  case NMTVotingMissionProgress: {
    // The message is read into a new object that replaces the old one after a full read, so a
    // broken message leaves the last good progress in place.
    auto progress = std::make_unique<VotingMissionProgressMessage>();
    if (!TransferFailed(progress->TransferMsg(ctx))) _voteProgress = std::move(progress);
    return true;
  }
  case NMTServerTimeout: {
    int32_t timeout = 0;
    if (ctx.Transfer("timeout", timeout) == TMOK) _serverTimeout = timeout;
    return true;
  }
  case NMTAcceptedKey: {
    DataSignatureKey key;
    // The message object reads into the key whose address it was given. The stored keys are the
    // ones DataSignatureAnswerBank accepts, so they must arrive before the signatures are asked
    // for.
    AcceptedKeyMessage accepted(&key);
    if (!TransferFailed(accepted.TransferMsg(ctx))) _acceptedKeys.Add(key);
    return true;
  }
  case NMTAdditionalSignedFiles: {
    AutoArray<RString> files;
    AdditionalSignedFilesMessage list(&files);
    // The list is replaced as a whole, and its order matters: OnDataSignatureAsk numbers these
    // files by position, after the banks.
    if (!TransferFailed(list.TransferMsg(ctx))) _additionalSignedFiles = files;
    return true;
  }
  case NMTConnectVoiceDirect: {
    ConnectVoiceDirectMessage direct;
    if (TransferFailed(direct.TransferMsg(ctx))) return true;
    if (direct.dpnid == 2) _botDirectVoice = true;
    SessionSocketAddress address;
    // The address is put together in the layout OnLogin also uses: the kind in byte 0, the port in
    // bytes 2 and 3 with the high byte first, the address from byte 4. Port 2302 is 0x08FE and
    // gives the bytes 8 and 254.
    address.bytes[0] = 2;
    address.bytes[2] = uint8_t(uint32_t(direct.port) >> 8);
    address.bytes[3] = uint8_t(direct.port);
    std::memcpy(address.bytes + 4, &direct.addr, 4);
    (void)SetPlayerInfo(direct.dpnid, address);
    return true;
  }
  case NMTDisconnect: {
    RString text;
    if (ctx.Transfer("message", text) != TMOK) return true;
    GChatList().AddMessage(CCGlobal, nullptr, text, false, true);
    // The server's text is passed as an argument and not as the format, so a percent sign in it is
    // shown as it stands.
    ShowWarningMessage("%s", ClientText(text).c_str());
    CloseSession();
    // Both states are cleared after the session is closed. HandleMessage then skips its structure
    // check for this message and drops later ones at its first line.
    _clientState = NCSNone;
    _serverState = NSSNone;
    return true;
  }
  case NMTUpdateClientInfoDpid: {
    // The object is just a holder for reading: the camera position is handed to the manager and
    // the object is released on return.
    Ref<ClientInfoObject> info = new ClientInfoObject;
    NetworkMessageContext position(ctx.GetNetworkMessage(), ctx.GetFormat(), NMCUpdatePosition, false);
    position.SetComponent(this);
    if (TransferFailed(info->TransferMsg(position))) return true;
    if (NetworkManager *parent = GetParent()) parent->SetPlayerCameraPosition(info->dpnid, info->cameraPosition);
    return true;
  }
  case NMTServerTime: {
    int32_t time = 0, endTime = 0;
    if (ctx.Transfer("time", time) == TMOK && ctx.Transfer("endTime", endTime) == TMOK) SetServerTime(time, endTime);
    return true;
  }
  case NMTDeleteCustomFiles: OnDeleteCustomFiles(ctx); return true;
  case NMTDataSignatureAsk: OnDataSignatureAsk(ctx); return true;
  default: return false;
  }
}

// ---- join and log-in ----

void NetworkClientEndpoint::OnPlayer(NetworkMessageContext &ctx) {
  int32_t player = 0;
  if (ctx.Transfer("player", player) != TMOK) return;
  // This has to happen before the log-in answers arrive, because OnLogin compares with
  // GetOwnPlayer to tell this machine's identity from the others.
  SetOwnPlayer(player);
  PlayerIdentity identity;
  identity.player = player;
  identity.name = GPlayerName;
  identity.face = GIdentityFace;
  identity.glasses = GIdentityGlasses;
  identity.speaker = GIdentitySpeaker;
  identity.pitch = GIdentityPitch;
  identity.version = NetworkProtocolVersion;
  // These are fixed starting figures that are sent with the identity; nothing has been measured at
  // this point.
  identity.minPing = 10, identity.avgPing = 100, identity.maxPing = 1000;
  identity.minBandwidth = 14, identity.avgBandwidth = 28, identity.maxBandwidth = 33;
  {
    ParamFile profile;
    if (ParseUserParams(profile))
      if (ParamEntryPtr identityClass = profile.FindEntry("Identity"); identityClass && identityClass->IsClass())
        if (ParamEntryPtr squad = identityClass->FindEntry("squad")) identity.squadId = squad->GetValue();
  }

  // The custom face and sounds travel with the identity: copied into the
  // player's folder of the session's temporary folder, then uploaded.
  // Without a user folder there are no custom files to offer.
  std::string userFolder = ClientText(GetCurrentUserDir());
  // The identity is still sent in this case, because the log-in depends on it and not on the
  // custom files.
  if (userFolder.empty()) {
    SendMsgToServerGuaranteed(&identity);
    return;
  }
  if (userFolder.back() != '\\' && userFolder.back() != '/') userFolder += "\\";
  // File names and "sound" are appended directly to this folder below, so the code relies on it
  // ending with a separator.
  const std::string playerFolder = ClientText(CustomFilesPlayerFolder(GPlayerName));
  const std::string ownFolder = userFolder + playerFolder;
  (void)Platform::CreateFolders(ownFolder);
  const std::string tmpFolder = ClientText(GetNetworkTmpDir()) + "\\" + playerFolder;
  // Takes the full source path and its name relative to the player's folder, such as
  // "sound\a.ogg". The copy in the temporary folder is made in either case; the upload is left out
  // when this machine's manager also has the server.
  auto offer = [&](const std::string &source, const std::string &relative) {
    const std::string copy = tmpFolder + relative;
    // The search finds a separator, because tmpFolder was joined with one. For a sound the cut
    // also includes the "sound" subfolder, which must exist before the copy.
    const size_t slash = copy.find_last_of('\\');
    (void)Platform::CreateFolders(copy.substr(0, slash));
    (void)Platform::CopyFile(source, copy, false);
    NetworkManager *parent = GetParent();
    if (!(parent && parent->HasServer()))
      (void)TransferFileToServer(RString(("#\\" + playerFolder + relative).c_str()), RString(source.c_str()));
  };
  if (stricmp(ClientText(GIdentityFace).c_str(), "custom") == 0) {
    const std::string face = ClientCustomFace(ownFolder);
    if (!face.empty()) offer(face, face.substr(face.find_last_of('\\') + 1));
  }
  std::vector<Platform::FolderEntry> sounds;
  // Only plain files directly in the sound folder are offered. Subfolders and files above the
  // limit are passed over without a report.
  if (Platform::ListFolderNames(ownFolder + "sound", "*", sounds))
    for (const Platform::FolderEntry &entry : sounds) {
      const std::string source = ownFolder + "sound\\" + entry.name;
      Platform::FileInfo info;
      if (!entry.isFolder && Platform::GetFileInfo(source, info) && info.size <= ClientCustomSoundLimit)
        offer(source, "sound\\" + entry.name);
    }
  // The identity goes out after the custom files have been offered, so their transfers are
  // requested before the server receives it.
  SendMsgToServerGuaranteed(&identity);
}

// Stores the identity of a player who joined, and for this machine's own player also moves the
// client to the logged-in state and announces the voice address. The link to the squad is made
// last, for either kind of player.
void NetworkClientEndpoint::OnLogin(NetworkMessageContext &ctx) {
  PlayerIdentity identity;
  if (TransferFailed(identity.TransferMsg(ctx))) return;
  _identities.Add(identity);
  // The work goes on with the stored element, because the squad set at the end must be kept in the
  // array and not in the local copy.
  PlayerIdentity &added = _identities[_identities.Size() - 1];
  if (added.player == GetOwnPlayer()) {
    _creatorId = added.playerid;
    SetClientState(NCSLoggedIn);
    SessionSocketAddress address;
    // The voice set-up needs a transport that knows its private address, with the same kind in
    // byte 0 that the NMTConnectVoiceDirect handler writes. Without one the log-in still
    // completes, just without the voice request.
    if (_transport && _transport->GetPrivateAddress(address) && address.bytes[0] == 2) {
      const int32_t port = _transport->GetPort();
      address.bytes[2] = uint8_t(uint32_t(port) >> 8);
      address.bytes[3] = uint8_t(port);
      for (int i = 8; i < 16; ++i) address.bytes[i] = 0;
      (void)SetPlayerInfo(added.player, address);
      AskConnectVoiceMessage ask;
      std::memcpy(&ask.publicAddr, address.bytes + 4, 4);
      ask.privateAddr = ask.publicAddr;
      ask.voicePort = port;
      ask.serverAcc = false;
      ask.verNo = NetworkBuildNumber;
      SendMsgToServerGuaranteed(&ask);
    }
  }
  // The link is made by comparing ids, so the squad must have arrived before this log-in: the
  // NMTSquad handler does not go back over the identities. Without a match the squad stays as the
  // identity had it.
  if (added.squadId.Data() && added.squadId.Data()[0])
    for (int i = 0; i < _squads.Size(); ++i)
      if (ClientText(_squads[i]->id) == ClientText(added.squadId)) {
        added.squad = _squads[i];
        break;
      }
}

// ---- chat ----

void NetworkClientEndpoint::OnChat(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx) {
  if (!ClientHasDataClass(message, type)) return;
  int32_t channel = 0;
  AIBrain *sender = nullptr;
  RString name, text;
  // The two types differ in their text: a plain chat carries it ready to show, while a localized
  // one carries parts that are put together here in this machine's language.
  if (type == NMTChat) {
    ChatMessage chat;
    if (TransferFailed(chat.TransferMsg(ctx))) return;
    channel = chat.channel, sender = chat.sender.GetLink(), name = chat.name, text = chat.text;
  } else {
    LocalizedChatMessage chat;
    if (TransferFailed(chat.TransferMsg(ctx))) return;
    channel = chat.channel, sender = chat.sender.GetLink(), name = chat.name;
    text = LocalizeFormatted(chat.texts);
  }
  std::string shown = ClientText(text);
  // The cut is made on the bytes of the text: one of 200 bytes keeps the first 150.
  if (shown.size() > size_t(ClientChatTextLimit)) shown.resize(ClientChatTextLimit);
  // A sender with a person is shown through the unit itself. Otherwise, for example when the unit
  // is not known here, the name sent with the message takes its place.
  if (sender && sender->GetPerson())
    GChatList().AddMessage(ClientChatChannel(channel), sender, RString(shown.c_str()), false, false);
  else
    GChatList().AddRow(ClientChatChannel(channel), name, RString(shown.c_str()), false, false);
  if (_chatSound.name.GetLength() > 0) PlayUISound(_chatSound);
}

// Handles both a spoken sentence and a recorded wave. Either is dropped unless there is a player
// here, a radio channel for the sender, and that channel is audible to the player.
void NetworkClientEndpoint::OnRadioChat(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx) {
  if (!ClientHasDataClass(message, type)) return;
  RadioChatMessage chat;
  RadioChatWaveMessage wave;
  const bool isWave = type == NMTRadioChatWave;
  // The context is read once, into the object that fits the type; the other stays at its defaults
  // and is not used after the branch on isWave.
  if (TransferFailed(isWave ? wave.TransferMsg(ctx) : chat.TransferMsg(ctx))) return;
  const int32_t channel = isWave ? wave.channel : chat.channel;
  AIBrain *sender = isWave ? wave.sender.GetLink() : chat.sender.GetLink();
  // Only a machine whose player is in the game hears the radio.
  const EntityAI *player = CastToEntityAI(GWorld ? GWorld->GetRealPlayer() : nullptr);
  if (!player) return;
  // The channel of that kind the sender speaks on, as on the machine that
  // sent it; a message without a sender comes on the player's own.
  RadioChannel *radio = GetUnitRadioChannel(sender ? sender : player->GetBrain(), channel);
  if (!radio) return;
  // The world keeps the channels the player listens to audible (and a
  // speaker's direct channel while he stands near).
  if (sender && !radio->IsAudible()) return;
  if (isWave) {
    // A player's own recording is read from that player's folder.
    RString playerName;
    // The name stays empty for a sender without a person or for one whose player has no identity
    // here, and the wave is then played without a player's folder.
    const EntityAI *speaking = CastToEntityAI(sender ? sender->GetPerson() : nullptr);
    if (const PlayerIdentity *identity = speaking ? FindIdentity(speaking->GetRemotePlayer()) : nullptr)
      playerName = identity->name;
    radio->PlayRecordedMessage(wave.wave, sender, wave.senderName, playerName, 0.0f);
    return;
  }
  // Text and voice do not depend on each other: a message may bring just one of them, and a
  // sentence needs a sender with a speaker to be heard.
  if (!chat.text.IsEmpty()) GChatList().AddMessage(ClientChatChannel(channel), sender, chat.text, false, false);
  const Speaker *speaker = sender ? sender->GetSpeaker() : nullptr;
  if (speaker && chat.sentence.Size() > 0) SayWords(chat.sentence, sender->GetPerson(), *radio, *speaker);
}

// ---- the mission ----

void NetworkClientEndpoint::OnMissionHeader(NetworkMessageContext &ctx) {
  // The header is read into a new object first, so a failed read keeps the current one.
  auto header = std::make_unique<MissionHeader>();
  if (TransferFailed(header->TransferMsg(ctx))) return;
  _missionHeader = std::move(header);
  const MissionHeader &mission = *_missionHeader;
  // An update replaces the stored header and nothing else: the roles, add-ons, difficulty and
  // client state of the running mission stay as they are.
  if (mission.updateOnly) return;
  AutoArray<RString> missing;
  CheckMissingAddOns(mission.addOns, missing);
  // This test comes before the add-ons are activated and the roles cleared, so a client that
  // cannot play the mission leaves without having changed its world.
  if (missing.Size() > 0) {
    DisconnectWithMessage(FormatMissingAddOns(missing));
    return;
  }
  if (GWorld) GWorld->ActivateAddons(mission.addOns, mission.island);
  Config &config = Glob().config;
  const int32_t difficulty = config.diffNames.GetValue(ClientText(mission.diffName).c_str());
  // A name the table does not know gives a negative value. It is logged, and the difficulty in
  // force stays.
  if (difficulty >= 0)
    config.difficulty = difficulty;
  else
    LogReportLine("Unknown difficulty: %s", ClientText(mission.diffName).c_str());
  // NMTPlayerRole overwrites and extends this list but does not shorten it, so roles left from a
  // longer earlier mission would otherwise remain at its end.
  _roles.Clear();
  // With this flag no file is looked for, and the mission counts as valid at once.
  if (mission.noCopy) {
    _missionFileValid = true;
    SetClientState(NCSMissionSelected);
    return;
  }
  const std::string name = ClientText(mission.fileName);
  // The mission's own folder is tried first, and the cache is consulted when no fitting file is
  // found there.
  _missionFileValid = UseCachedMission(RString((ClientText(ResolveLocalPath(mission.fileDir)) + name).c_str()),
                                       mission) ||
                      UseCachedMission(RString((ClientText(GetMissionsCacheDir()) + name).c_str()), mission);
  // The state is the same whether or not a file was found. The server learns about the file from
  // the answer to NMTMissionParams.
  SetClientState(NCSMissionSelected);
}

// Answers the server's list with the files this machine still wants from it, then cleans up that
// player's files against the same list. The player number is sent back so that the answer can be
// matched to the list.
void NetworkClientEndpoint::OnCustomFileList(NetworkMessageContext &ctx) {
  CustomFileListMessage list;
  if (TransferFailed(TMError(list.TransferMsg(ctx)))) return;
  CustomFilesWantedMessage answer;
  answer.player = list.player;
  ListWantedCustomFiles(list.name, list.files, answer.filesWanted);
  SendMsgToServerGuaranteed(&answer);
  CleanupCustomFiles(list.name, list.files);
}

// The file segments: 20 for any file, 22 for the mission file.
bool NetworkClientEndpoint::HandleFileMessage(NetworkMessage *message, int32_t type, NetworkMessageContext &ctx) {
  if (type != NMTTransferFile && type != NMTTransferMissionFile) return false;
  if (!ClientHasDataClass(message, type)) return true;
  if (type == NMTTransferMissionFile) {
    OnMissionFileSegment(ctx);
    return true;
  }
  TransferFileMessage segment;
  if (TransferFailed(segment.TransferMsg(ctx))) return true;
  // The test stands before ReceiveFileSegment, so a refused path is not written to. True is still
  // returned, because the type has been dealt with.
  if (!IsReceivedFilePathAllowed(segment.path)) {
    LogReportLine("Client: file %s refused, outside the session's folders", ClientText(segment.path).c_str());
    return true;
  }
  (void)ReceiveFileSegment(segment);
  return true;
}

// Takes one piece of the mission file and, once the receiver reports success, opens the mission's
// bank and marks the file as valid.
void NetworkClientEndpoint::OnMissionFileSegment(NetworkMessageContext &ctx) {
  TransferMissionFileMessage segment;
  if (TransferFailed(segment.TransferMsg(ctx))) return;
  // The banks under the mission prefix are released first, before the receiver can write to a file
  // that one of them was opened from.
  UnloadBanksByPrefix(CurrentMPMissionPrefix);
  if (!IsReceivedFilePathAllowed(segment.path)) {
    LogReportLine("Client: file %s refused, outside the session's folders", ClientText(segment.path).c_str());
    return;
  }
  const int result = ReceiveFileSegment(segment);
  // A negative result ends the session with a message naming the file. Zero returns quietly,
  // leaving the bank closed and the file not yet valid, and a positive result goes on to open it.
  if (result < 0) {
    std::string text = ClientText(FormatLocalizedWithText("STR_MP_VALIDERROR_2", GetOwnPlayerName()));
    char file[1024];
    // The output is bounded by the buffer, so a very long path is cut in the message instead of
    // running past the end.
    std::snprintf(file, sizeof file, " - %s", ClientText(segment.path).c_str());
    DisconnectWithMessage(RString((text + file).c_str()));
    return;
  }
  if (result == 0) return;
  // The bank is opened where the receiver wrote the file.
  const std::string path = ClientText(segment.path);
  // The length is tested first, since the pointer would otherwise start before the text. The
  // ending is compared without case and then removed: "mp\a.PBO" is opened as "mp\a".
  if (path.size() < 4 || stricmp(path.c_str() + path.size() - 4, ".pbo") != 0) return;
  const std::string world = _missionHeader ? ClientText(_missionHeader->island) : std::string();
  (void)OpenCurrentMPMissionBank(RString(path.substr(0, path.size() - 4).c_str()), RString(world.c_str()));
  // A file is expected only while none was valid. A breach is reported and the handler goes on,
  // since the file just received is usable either way.
  if (_missionFileValid) FailedAssertion(ClientHandlerFile, ClientDataClassLine, "!_missionFileValid");
  _missionFileValid = true;
  if (NetworkManager *parent = GetParent(); parent && parent->HasServer())
    FailedAssertion(ClientHandlerFile, ClientDataClassLine, "!_parent->IsServer()");
}

// ---- the administrator's answers ----

void NetworkClientEndpoint::OnNetworkCommand(NetworkMessageContext &ctx) {
  if (!ClientHasDataClass(ctx.GetNetworkMessage(), NMTNetworkCommand)) return;
  NetworkCommandMessage command;
  if (TransferFailed(command.TransferMsg(ctx))) return;
  // The content is read front to back and each read moves the position, so the order of the reads
  // in a case is the layout of that command.
  switch (command.type) {
  case 1: {
    _gameMaster = true;
    uint8_t voted = 0;
    // If the byte is missing, the log-in still counts and _gameMasterVoted keeps its earlier
    // value.
    if (command.Read(&voted, 1)) _gameMasterVoted = voted != 0;
    GChatList().AddMessage(CCGlobal, nullptr, LocalizeStringByName("STR_MP_LOGGED"), false, true);
    break;
  }
  case 10: {
    float first = 0, second = 0, last = 0;
    int32_t bytes = 0, rateIn = 0, rateOut = 0;
    // The six values are read in the order they were sent, and a short content shows nothing
    // rather than a line with missing numbers.
    if (!ClientReadFloat(command, first) || !ClientReadFloat(command, second) || !ClientReadInt(command, bytes) ||
        !ClientReadInt(command, rateIn) || !ClientReadInt(command, rateOut) || !ClientReadFloat(command, last))
      break;
    AutoArray<LocalizedString> parts;
    parts.Add(LocalizedString(RString("STR_SERVER_MONITOR"), LocalizedString::StringtableText));
    // The scaling is for display: 2500000 bytes appear as 2.50, and a rate of 12500 as 100.00. The
    // values follow the stringtable text as plain parts, so their order is the order in which that
    // text uses them.
    const double values[] = {first, second, double(bytes) * 1e-6, double(rateIn) * 0.008, double(rateOut) * 0.008,
                             last};
    for (double value : values) {
      char number[64];
      std::snprintf(number, sizeof number, "%.2f", value);
      parts.Add(LocalizedString(RString(number), LocalizedString::PlainText));
    }
    GChatList().AddMessage(CCGlobal, nullptr, LocalizeFormatted(parts), false, true);
    break;
  }
  case 12: {
    _serverMissions.Clear();
    for (;;) {
      MPMissionInfo mission;
      // An empty name or the end of the content closes the list. An entry that breaks off later is
      // dropped, while the complete ones before it stay.
      if (!ClientReadText(command, mission.name) || mission.name.IsEmpty()) break;
      if (!ClientReadText(command, mission.world) || !ClientReadText(command, mission.gameType)) break;
      uint8_t kind = 0;
      if (!command.Read(&kind, 1) || !ClientReadText(command, mission.displayName.text)) break;
      // A nonzero kind marks the display name as a stringtable key to be looked up; zero means it
      // is shown as sent.
      mission.displayName.kind = kind ? LocalizedString::StringtableText : LocalizedString::PlainText;
      if (!ClientReadInt(command, mission.minPlayers) || !ClientReadInt(command, mission.maxPlayers) ||
          !ClientReadInt(command, mission.placement))
        break;
      _serverMissions.Add(mission);
    }
    // This is set for an empty list too, so that a received list without missions can be told from
    // one that has not come yet.
    _missionListReceived = true;
    if (_gameMaster) _gameMasterSelectMission = true;
    break;
  }
  case 13: {
    int32_t time = 0;
    // The command carries a duration, which is turned into a start time on this machine's clock:
    // at 100000 ms, a value of 40000 gives a start at 60000.
    if (ClientReadInt(command, time)) _gameStartTime = GetAppTimeMs() - time;
    break;
  }
  case 17:
    _gameMaster = false;
    _gameMasterSelectMission = false;
    GChatList().AddMessage(CCGlobal, nullptr, LocalizeStringByName("STR_MP_LOGGED_OUT"), false, true);
    break;
  case 19: {
    RString text;
    if (ClientReadText(command, text)) LogDebugLine("%s", ClientText(text).c_str());
    break;
  }
  case 22: {
    RString text;
    if (ClientReadText(command, text)) GChatList().AddMessage(CCGlobal, nullptr, text, false, true);
    break;
  }
  case CustomFilesProgressCommand: {
    int32_t first = 0, second = 0;
    // Both values must be read before either is stored, so the pair stays consistent.
    if (ClientReadInt(command, first) && ClientReadInt(command, second))
      _commandValues[0] = first, _commandValues[1] = second;
    break;
  }
  case 25: {
    const std::string status = ClientText(GetStatusText());
    NetworkCommandMessage answer;
    // The answer carries the type of the request, with the status as a zero-ended text. The zero
    // byte is added even for an empty status, so that a reader can tell it from a missing one.
    answer.type = 25;
    for (char c : status) answer.content.Add(uint8_t(c));
    answer.content.Add(uint8_t(0));
    SendMsgToServerGuaranteed(&answer);
    break;
  }
  default: break;
  }
}

// Computes the answer to a question from the server and sends it back with the question's id and
// type, by which the two can be matched. The class test comes before the transfer, so a message of
// the wrong class is not read.
void NetworkClientEndpoint::OnIntegrityQuestion(NetworkMessageContext &ctx) {
  IntegrityQuestionMessage question;
  if (!ClientHasDataClass(ctx.GetNetworkMessage(), NMTIntegrityQuestion) || TransferFailed(question.TransferMsg(ctx)))
    return;
  IntegrityAnswerMessage answer;
  answer.id = question.id;
  answer.type = question.type;
  answer.answer = CalculateIntegrityAnswer(question);
  SendMsgToServer(&answer, NMFGuaranteed | 2);
}

// ---- custom files ----

void NetworkClientEndpoint::OnDeleteCustomFiles(NetworkMessageContext &ctx) {
  DeleteCustomFilesMessage message;
  if (TransferFailed(message.TransferMsg(ctx))) return;
  const std::string players = ClientText(ResolveLocalPath(RString("$\\players")));
  for (const RString &name : message.list) {
    if (name.IsEmpty()) continue;
    // The name becomes part of a path whose whole tree is deleted, so it is tested here as text
    // and again below as a resolved path.
    if (!IsPlainName(name.Data())) {
      LogReportLine("Client: custom files of %s not deleted, outside the players folder", ClientText(name).c_str());
      continue;
    }
    const std::string folder =
        ClientText(ResolveLocalPath(RString(("$\\" + ClientText(CustomFilesPlayerFolder(name))).c_str())));
    // After normalising, a direct child has no further separator. With the root "c:\app\players"
    // (14 characters), the search starts at index 15: "c:\app\players\abc" passes, while
    // "c:\app\players\abc\sound" has one at index 18 and is refused. Normalising also drops a
    // trailing separator, which would otherwise count as a deeper level.
    std::string normalized, root;
    // Only a folder directly inside the players folder is deleted.
    if (folder.size() <= 8 || !ClientNormalizedPath(folder, normalized) || !ClientNormalizedPath(players, root) ||
        !ClientPathBelow(normalized, root) || normalized.find('\\', root.size() + 1) != std::string::npos) {
      LogReportLine("Client: custom files of %s not deleted, outside the players folder", ClientText(name).c_str());
      continue;
    }
    // The deletion gets the normalised path, the same text that passed the tests.
    ClientDeleteFolderTree(normalized);
  }
}

// ---- data signatures ----

bool NetworkClientEndpoint::DataSignatureAnswerBank(int32_t index, const QFBank &bank) {
  const std::string path = ClientText(bank.GetOpenName());
  DataSignature signature;
  // The search is limited to the keys the server sent. Without a signature by one of them nothing
  // is sent from here, and the caller reports the bank.
  if (!DataSignatures::FindSignature(signature, path.c_str(), _acceptedKeys.Data(), _acceptedKeys.Size()))
    return false;
  DataSignatureAnswerMessage answer;
  // The index goes back as the caller gave it, so for a single question it is the server's number
  // and not the position of the bank.
  answer.index = index;
  answer._filename = bank.GetOpenName();
  answer.key.name = signature.name;
  answer.key.key = signature.key;
  answer.signature = signature.signature;
  // The hash is taken before anything is sent, so a failure leaves no half-filled answer behind
  // and reaches the caller as a missing signature.
  if (!DataSignatures::GetHash(answer._hash, path.c_str())) {
    FailedAssertion(ClientHandlerFile, ClientDataClassLine, "bank.GetHash(answer._hash._content)");
    return false;
  }
  SendMsgToServerGuaranteed(&answer);
  return true;
}

// Answers for the whole set of data files when the index is negative, otherwise for the one the
// index selects. A file that cannot be answered for is reported to the server by name.
void NetworkClientEndpoint::OnDataSignatureAsk(NetworkMessageContext &ctx) {
  DataSignatureAskMessage ask;
  if (TransferFailed(ask.TransferMsg(ctx))) return;
  const int32_t banks = GFileBanks.Size();
  // Banks and additional files share one numbering, banks first: with 3 banks and 2 files, items 0
  // to 2 are banks and item 3 is the first additional file.
  const int32_t items = banks + _additionalSignedFiles.Size();
  // The kind tells the two paths apart: the full pass sends 0, a question about a single item
  // sends 2.
  auto sendHacked = [this](int32_t kind, const RString &name) {
    HackedDataMessage hacked;
    hacked.type = kind;
    hacked.filename = name;
    SendMsgToServerGuaranteed(&hacked);
  };
  if (ask.index < 0) {
    Ref<Progress> progress = StartProgress(false, LocalizeStringByName("STR_CREATE_CLIENT"));
    AutoArray<RString> failed;
    for (int32_t i = 0; i < banks; ++i) {
      // Going through the whole set can take long, so the progress display is refreshed before
      // each item.
      ProgressRefresh();
      if (!DataSignatureAnswerBank(i, GFileBanks[i])) failed.Add(GFileBanks[i].GetOpenName());
    }
    for (int32_t i = 0; i < _additionalSignedFiles.Size(); ++i) {
      ProgressRefresh();
      if (!DataSignatureAnswer(banks + i, _additionalSignedFiles[i], ask.level)) failed.Add(_additionalSignedFiles[i]);
    }
    if (progress) progress->Finish();
    if (failed.Size() == 0) {
      if (ask.level >= 1 && GWorld) GWorld->DataSignatureChecked(-1);
      return;
    }
    std::string names;
    // The warning names at most six files and ends with "..." when there are more, while the loop
    // below reports the full list to the server.
    for (int i = 0; i < failed.Size() && i < 6; ++i) names += (i ? ", \"" : "\"") + ClientText(failed[i]) + "\"";
    if (failed.Size() > 6) names += ", ...";
    ShowWarningMessage("%s", (ClientText(LocalizeStringByName("STR_SIGNATURE_MISSING")) + names).c_str());
    for (const RString &name : failed) sendHacked(0, name);
    return;
  }
  // This protects the remainder below from a division by zero.
  if (items == 0) return;
  // An index past the end wraps around: with 5 items, 7 selects item 2. The answer still carries
  // 7, whereas the world is told the item number 2.
  const int32_t item = ask.index % items;
  if (item < banks) {
    if (!DataSignatureAnswerBank(ask.index, GFileBanks[item])) sendHacked(2, GFileBanks[item].GetOpenName());
    else if (ask.level >= 1 && GWorld) GWorld->DataSignatureChecked(item);
  } else {
    // The banks are taken off the shared number: with 3 banks, item 4 is the additional file at
    // position 1.
    const RString &file = _additionalSignedFiles[item - banks];
    if (!DataSignatureAnswer(ask.index, file, ask.level)) sendHacked(2, file);
  }
}
