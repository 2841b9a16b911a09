// The session messages' formats, update errors and transfers.
#include "lib/Network/sessionMessages.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

// The data object of the context when it is of the class Data; otherwise
// the failed check naming the class is reported and the answer is null.
template <class Data>
Data *SessionMessageData(NetworkMessageContext &context, const char *expression) {
  // Every check reports the same file and line constants, so the expression text alone tells which
  // data class was expected.
  return NetworkTransferData<Data>(context, SessionMessageCheckFile, SessionMessageCheckLine, expression);
}

// Builds the text by stringizing: for NetworkMessageLogin it is dynamic_cast<NetworkMessageLogin
// *>(ctx.GetNetworkMessage()). It is only reported and never compiled, so its ctx need not match
// the parameter name context.
#define SESSION_CHECK_EXPRESSION(Data) "dynamic_cast<" #Data " *>(ctx.GetNetworkMessage())"

// Moves one member through its item; a failed move ends the transfer.
#define SESSION_MOVE(name, member)                                                                               \
  if (const TMError e = context.Transfer(name, member); TransferFailed(e)) return e;

// The error of a against b under the format of a type in the registry.
float SessionFormatError(int32_t type, const NetworkMessage &a, const NetworkMessage &b) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
  // A type without a format weighs nothing: the answer is 0, the same as for two equal messages.
  return format ? NetworkFormatError(*format, a, b) : 0.0f;
}

} // namespace

// Each row defines TransferMsg of its second argument; the first completes the name of the data
// class to check. Player, for example, gives PlayerMessage::TransferMsg, which expects a
// NetworkMessagePlayer. An item's name serves both as the string and as the member, so the message
// object's members must be named exactly as the items. Classes whose names differ have their
// transfers written out below.
NETWORK_SESSION_TRANSFER(Player, PlayerMessage, NETWORK_PLAYER_ITEMS)
NETWORK_SESSION_TRANSFER(ServerState, ServerStateMessage, NETWORK_SERVER_STATE_ITEMS)
NETWORK_SESSION_TRANSFER(ClientState, ClientStateMessage, NETWORK_CLIENT_STATE_ITEMS)
NETWORK_SESSION_TRANSFER(PlayerClientState, PlayerClientStateMessage, NETWORK_PLAYER_CLIENT_STATE_ITEMS)
NETWORK_SESSION_TRANSFER(Logout, LogoutMessage, NETWORK_LOGOUT_ITEMS)
NETWORK_SESSION_TRANSFER(Squad, SquadMessage, NETWORK_SQUAD_ITEMS)
NETWORK_SESSION_TRANSFER(SelectPlayer, SelectPlayerMessage, NETWORK_SELECT_PLAYER_ITEMS)
NETWORK_SESSION_TRANSFER(MissionParams, MissionParamsMessage, NETWORK_MISSION_PARAMS_ITEMS)
NETWORK_SESSION_TRANSFER(CleanupPlayer, CleanupPlayerMessage, NETWORK_CLEANUP_PLAYER_ITEMS)
NETWORK_SESSION_TRANSFER(ServerTimeout, ServerTimeoutMessage, NETWORK_SERVER_TIMEOUT_ITEMS)
NETWORK_SESSION_TRANSFER(Disconnect, DisconnectMessage, NETWORK_DISCONNECT_ITEMS)
NETWORK_SESSION_TRANSFER(MissionStats, MissionStatsMessage, NETWORK_MISSION_STATS_ITEMS)
NETWORK_SESSION_TRANSFER(PlayerRoleUpdate, PlayerRoleUpdateMessage, NETWORK_PLAYER_ROLE_UPDATE_ITEMS)
NETWORK_SESSION_TRANSFER(ServerTime, ServerTimeMessage, NETWORK_SERVER_TIME_ITEMS)

float NetworkMessagePlayerUpdate::CalculateError(const NetworkMessage &other) const {
  // The type is given as a constant because this class does not override GetNMType.
  return SessionFormatError(NMTPlayerUpdate, *this, other);
}

// Compares two data objects through the format; ClientInfoObject::CalculateError instead compares
// the sent one with the current view.
float NetworkMessageUpdateClientInfo::CalculateError(const NetworkMessage &other) const {
  return SessionFormatError(NMTUpdateClientInfo, *this, other);
}

float NetworkMessageUpdateClientInfoDpid::CalculateError(const NetworkMessage &other) const {
  return SessionFormatError(NMTUpdateClientInfoDpid, *this, other);
}

// Takes every class but NMCUpdatePosition as the identity, including those for which
// PlayerIdentity::GetNMType answers -1. In both branches the items are added before they are
// bound, since binding finds them by name.
void DefinePlayerIdentityFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass == NMCUpdatePosition) {
    NetworkMessagePlayerUpdate::CreateFormat(format);
    NetworkMessagePlayerUpdate::BindMembers(format);
  } else {
    NetworkMessageLogin::CreateFormat(format);
    NetworkMessageLogin::BindMembers(format);
  }
}

void DefineClientInfoFormat(int32_t messageClass, NetworkMessageFormat &format) {
  // The object part comes first, in the same order as ClientInfoObject::TransferMsg moves it. It
  // needs its own pair of calls because CreateFormat and BindMembers of the derived classes cover
  // only their own item lists. A class matching neither branch keeps just this part.
  NetworkMessageNetworkObject::CreateFormat(format);
  NetworkMessageNetworkObject::BindMembers(format);
  if (messageClass == NMCUpdateGeneric) {
    NetworkMessageUpdateClientInfo::CreateFormat(format);
    NetworkMessageUpdateClientInfo::BindMembers(format);
  } else if (messageClass == NMCUpdatePosition) {
    NetworkMessageUpdateClientInfoDpid::CreateFormat(format);
    NetworkMessageUpdateClientInfoDpid::BindMembers(format);
  }
}

// ---- player identity ----

int32_t PlayerIdentity::GetNMType(int32_t messageClass) const {
  if (messageClass == NMCCreate) return NMTLogin;
  if (messageClass == NMCUpdatePosition) return NMTPlayerUpdate;
  // -1 means that the identity has no message for this class.
  return -1;
}

int32_t PlayerIdentity::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() == NMCUpdatePosition) {
    if (!SessionMessageData<NetworkMessagePlayerUpdate>(context,
                                                        SESSION_CHECK_EXPRESSION(NetworkMessagePlayerUpdate)))
      return TMBadMessage;
    // The same moves serve sending and receiving; the context decides the direction. There is no
    // rollback: if maxPing fails, minPing and avgPing have already been moved.
    SESSION_MOVE("minPing", minPing)
    SESSION_MOVE("avgPing", avgPing)
    SESSION_MOVE("maxPing", maxPing)
    SESSION_MOVE("minBandwidth", minBandwidth)
    SESSION_MOVE("avgBandwidth", avgBandwidth)
    SESSION_MOVE("maxBandwidth", maxBandwidth)
    SESSION_MOVE("desync", desync)
    SESSION_MOVE("rights", rights)
    return TMOK;
  }
  // Reached for any class but NMCUpdatePosition, so the data object's own class decides whether
  // the moves below happen.
  if (!SessionMessageData<NetworkMessageLogin>(context, SESSION_CHECK_EXPRESSION(NetworkMessageLogin)))
    return TMBadMessage;
  // The strings are the format's item names and must stay as the item list has them, even where
  // the member is called otherwise: dpnid goes with player, squad with squadId.
  SESSION_MOVE("dpnid", player)
  SESSION_MOVE("playerid", playerid)
  SESSION_MOVE("id", id)
  SESSION_MOVE("name", name)
  SESSION_MOVE("face", face)
  SESSION_MOVE("glasses", glasses)
  SESSION_MOVE("speaker", speaker)
  SESSION_MOVE("pitch", pitch)
  SESSION_MOVE("squad", squadId)
  SESSION_MOVE("fullname", fullname)
  SESSION_MOVE("email", email)
  SESSION_MOVE("icq", icq)
  SESSION_MOVE("remark", remark)
  SESSION_MOVE("filesCount", filesCount)
  SESSION_MOVE("clientState", clientState)
  SESSION_MOVE("version", version)
  return TMOK;
}

// ---- roles ----

int32_t PlayerRole::TransferMsg(NetworkMessageContext &context) {
  if (!SessionMessageData<NetworkMessagePlayerRole>(context, SESSION_CHECK_EXPRESSION(NetworkMessagePlayerRole)))
    return TMBadMessage;
  // The role's index is not moved here, as it is no part of this transfer: SendPlayerRoleMessage
  // writes it into the data object itself.
  SESSION_MOVE("side", side)
  SESSION_MOVE("group", groupIndex)
  SESSION_MOVE("unit", unitIndex)
  SESSION_MOVE("vehicle", vehicleType)
  SESSION_MOVE("turret", turret)
  SESSION_MOVE("leader", leader)
  SESSION_MOVE("player", player)
  SESSION_MOVE("flags", flags)
  SESSION_MOVE("description", description)
  SESSION_MOVE("unitName", unitName)
  SESSION_MOVE("lifeState", lifeState)
  return TMOK;
}

// ---- local player records ----

int32_t LocalPlayerInfo::TransferMsg(NetworkMessageContext &context) {
  if (!SessionMessageData<NetworkMessageLocPlayerInfo>(context, SESSION_CHECK_EXPRESSION(NetworkMessageLocPlayerInfo)))
    return TMBadMessage;
  SESSION_MOVE("signedToLive", signedToLive)
  return TMOK;
}

// Succeeds as soon as the data class matches; no member is moved in either direction.
int32_t LocalPlayerInfoList::TransferMsg(NetworkMessageContext &context) {
  if (!SessionMessageData<NetworkMessageLocPlayerInfoList>(context,
                                                           SESSION_CHECK_EXPRESSION(NetworkMessageLocPlayerInfoList)))
    return TMBadMessage;
  return TMOK;
}

// ---- client info ----

Vector3P ClientInfoObject::CurrentCameraPosition() {
  // Both globals are dereferenced below, so either one missing ends the read here.
  if (!GWorld || !GScene) return NETWORK_NO_POSITION;
  // The camera's object is held while the view is read.
  const Ref<Object> cameraOn(GWorld->GetCameraOn());
  if (!cameraOn) return NETWORK_NO_POSITION;
  const Camera *camera = GScene->GetCamera();
  return camera ? camera->Position() : NETWORK_NO_POSITION;
}

int32_t ClientInfoObject::GetNMType(int32_t messageClass) const {
  if (messageClass == NMCUpdateGeneric) return NMTUpdateClientInfo;
  if (messageClass == NMCUpdatePosition) return NMTUpdateClientInfoDpid;
  // There is no creation message for this object: NMCCreate also ends here with -1.
  return -1;
}

int32_t ClientInfoObject::TransferMsg(NetworkMessageContext &context) {
  // A failure in the object part returns before the camera or the client is touched.
  if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
  if (context.GetClass() == NMCUpdateGeneric) {
    if (!SessionMessageData<NetworkMessageUpdateClientInfo>(context,
                                                            SESSION_CHECK_EXPRESSION(NetworkMessageUpdateClientInfo)))
      return TMBadMessage;
    // The refresh writes the member itself, so a later NMCUpdatePosition transfer sends the
    // position stored here, not a fresh one. When receiving it is skipped, and the move below
    // fills the member from the message.
    if (context.IsSending()) cameraPosition = CurrentCameraPosition();
    SESSION_MOVE("cameraPosition", cameraPosition)
  } else if (context.GetClass() == NMCUpdatePosition) {
    if (!SessionMessageData<NetworkMessageUpdateClientInfoDpid>(
            context, SESSION_CHECK_EXPRESSION(NetworkMessageUpdateClientInfoDpid)))
      return TMBadMessage;
    SESSION_MOVE("cameraPosition", cameraPosition)
    SESSION_MOVE("dpnid", dpnid)
  }
  return TMOK;
}

float ClientInfoObject::CalculateError(NetworkMessageContext &context) {
  const float base = NetworkObject::CalculateError(context);
  // Answers 0 even when the base error is not, so this class never reports a difference.
  if (context.GetClass() == NMCUpdatePosition) return 0.0f;
  if (context.GetClass() != NMCUpdateGeneric) return base;
  const auto *sent =
      SessionMessageData<NetworkMessageUpdateClientInfo>(context, SESSION_CHECK_EXPRESSION(NetworkMessageUpdateClientInfo));
  // With a data object of another class only the object part's error counts.
  if (!sent) return base;
  // Two positions far apart (no position against a real one) overflow to
  // infinity: the cap holds them.
  const float d2 = sent->cameraPosition.Distance2(CurrentCameraPosition());
  // A camera 30 m from the sent position adds 900; one 2000 m away would add 4000000 and is held
  // at 1000000. The comparison is written so that a NaN, which is not less than anything, also
  // gives the cap.
  return base + (d2 < 1000000.0f ? d2 : 1000000.0f);
}

void SendPlayerRoleMessage(NetworkComponent &component, int32_t to, PlayerRole &role, int32_t index) {
  // This reference owns the message until the function returns; data is a plain pointer into it
  // and must not outlive it.
  const Ref<NetworkMessage> message(component.CreateMessage(NMTPlayerRole).release());
  auto *data = dynamic_cast<NetworkMessagePlayerRole *>(message.GetRef());
  // The cast gives null both for no message and for one of another class, and nothing is sent in
  // either case.
  if (!data) return;
  data->time = component.CurrentTimeMs();
  NetworkMessageContext context(data, component.GetFormat(NMTPlayerRole), NMCCreate, true);
  context.SetComponent(&component);
  // The transfer copies the role into the local data object first, so a failed one leaves nothing
  // half-filled on its way to the player. Any status but TMOK stops the send, and the caller is
  // not told.
  if (role.TransferMsg(context) != TMOK) return;
  // Must be set before the send, since the transfer leaves it untouched and the role does not
  // supply it.
  data->index = index;
  (void)component.SendNetworkMessage(to, data, NMTPlayerRole, NMFGuaranteed);
}
