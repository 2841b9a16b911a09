#pragma once
// The messages of the session itself and of its players: session, server
// and client states, logout and clean-up, time-out, clock, disconnection,
// mission parameters and counts (types 3 to 6, 8, 133, 148, 183, 200, 209,
// 235), and the welcome, identity, statistics, roles, person selection,
// camera reports and local player records (2, 7, 120, 17, 230, 18, 124,
// 234, 231, 232). The data classes come from the item lists of
// sessionMessageItems.hpp; the message objects with members are rows of
// the message object table, the others are written here.
#include <cstdint>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Network/localPlayerInfo.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Network/sessionMessageItems.hpp"

// The source position of the session messages' check of their data class.
constexpr const char *SessionMessageCheckFile = "lib/network/network";
constexpr int SessionMessageCheckLine = 1683;

// In a TransferMsg over the context named context: refuses a data object
// that is not of the class Data after the check line at the position above
// (TMBadMessage, nothing moved).
#define NETWORK_SESSION_TRANSFER_CHECK(Data)                                                                 \
  if (!NetworkTransferData<Data>(context, SessionMessageCheckFile, SessionMessageCheckLine,                  \
                                 "dynamic_cast<" #Data " *>(ctx.GetNetworkMessage())"))                      \
    return TMBadMessage;
// Moves one member by the given operation of the context; a failed move
// ends the transfer with its status.
#define NETWORK_TRANSFER_MOVE(operation, name, member)                                                       \
  if (const TMError e = context.operation(name, member); TransferFailed(e)) return e;

// One item of a session message as its list gives it: the format, its
// binding and the tests read these.
struct SessionMessageItem {
  const char *name;
  NetworkDataType type;
  NetworkCompressionType compression;
  NetworkValue defaultValue;
  int32_t errorType;
  float errorCoef;
};

#define NETWORK_SESSION_ITEM_MEMBER(MemberType, name, ...) MemberType name{};
#define NETWORK_SESSION_ITEM_ROW(MemberType, name, type, compression, def, ...)                                  \
  SessionMessageItem{#name, type, compression, NetworkValue(def), __VA_ARGS__},
#define NETWORK_SESSION_ITEM_ADD(MemberType, name, type, compression, def, ...)                                  \
  format.Add(#name, type, compression, NetworkValue(def), __VA_ARGS__);
#define NETWORK_SESSION_ITEM_BIND(MemberType, name, ...) format.SetItemOffset(#name, &Self::name);

// The body of a data class of an item list: its members, the format's
// items (CreateFormat) and their binding (BindMembers), the item list as
// data (Items) and its size.
#define NETWORK_SESSION_DATA_BODY(Class, ITEMS)                                                                  \
public:                                                                                                          \
  using Self = Class;                                                                                            \
  static void CreateFormat(NetworkMessageFormat &format) { ITEMS(NETWORK_SESSION_ITEM_ADD) }                     \
  static void BindMembers(NetworkMessageFormat &format) { ITEMS(NETWORK_SESSION_ITEM_BIND) }                     \
  static std::vector<SessionMessageItem> Items() { return {ITEMS(NETWORK_SESSION_ITEM_ROW)}; }                  \
  size_t GetSize() const override { return sizeof(*this); }                                                      \
  ITEMS(NETWORK_SESSION_ITEM_MEMBER)

// The transfer of a message object whose members are an item list: the
// check of its data class (a data object of another class writes the check
// line, moves nothing and answers TMBadMessage), then every item in order;
// a failed move ends the transfer with its status.
#define NETWORK_SESSION_MOVE_ITEM(MemberType, name, ...)                                                         \
  if (const TMError e = context.Transfer(#name, name); TransferFailed(e)) return e;
#define NETWORK_SESSION_TRANSFER(Name, Class, ITEMS)                                                             \
  int32_t Class::TransferMsg(NetworkMessageContext &context) {                                                   \
    if (!NetworkTransferData<NetworkMessage##Name>(context, SessionMessageCheckFile, SessionMessageCheckLine,     \
                                                   "dynamic_cast<NetworkMessage" #Name " *>(ctx.GetNetworkMessage())")) \
      return TMBadMessage;                                                                                       \
    ITEMS(NETWORK_SESSION_MOVE_ITEM)                                                                             \
    return TMOK;                                                                                                 \
  }

// A data class that answers its type code.
#define NETWORK_SESSION_DATA_CLASS(Name, ITEMS)                                                                  \
  class NetworkMessage##Name : public NetworkMessage {                                                           \
    NETWORK_SESSION_DATA_BODY(NetworkMessage##Name, ITEMS)                                                       \
    int32_t GetNMType() const override { return NMT##Name; }                                                     \
  };

NETWORK_SESSION_DATA_CLASS(Player, NETWORK_PLAYER_ITEMS)
NETWORK_SESSION_DATA_CLASS(ServerState, NETWORK_SERVER_STATE_ITEMS)
NETWORK_SESSION_DATA_CLASS(ClientState, NETWORK_CLIENT_STATE_ITEMS)
NETWORK_SESSION_DATA_CLASS(PlayerClientState, NETWORK_PLAYER_CLIENT_STATE_ITEMS)
NETWORK_SESSION_DATA_CLASS(Login, NETWORK_LOGIN_ITEMS)
NETWORK_SESSION_DATA_CLASS(Logout, NETWORK_LOGOUT_ITEMS)
NETWORK_SESSION_DATA_CLASS(Squad, NETWORK_SQUAD_ITEMS)
NETWORK_SESSION_DATA_CLASS(PlayerRole, NETWORK_PLAYER_ROLE_ITEMS)
NETWORK_SESSION_DATA_CLASS(SelectPlayer, NETWORK_SELECT_PLAYER_ITEMS)
NETWORK_SESSION_DATA_CLASS(MissionParams, NETWORK_MISSION_PARAMS_ITEMS)
NETWORK_SESSION_DATA_CLASS(CleanupPlayer, NETWORK_CLEANUP_PLAYER_ITEMS)
NETWORK_SESSION_DATA_CLASS(ServerTimeout, NETWORK_SERVER_TIMEOUT_ITEMS)
NETWORK_SESSION_DATA_CLASS(Disconnect, NETWORK_DISCONNECT_ITEMS)
NETWORK_SESSION_DATA_CLASS(MissionStats, NETWORK_MISSION_STATS_ITEMS)
NETWORK_SESSION_DATA_CLASS(PlayerRoleUpdate, NETWORK_PLAYER_ROLE_UPDATE_ITEMS)
NETWORK_SESSION_DATA_CLASS(LocPlayerInfo, NETWORK_LOC_PLAYER_INFO_ITEMS)
NETWORK_SESSION_DATA_CLASS(LocPlayerInfoList, NETWORK_LOC_PLAYER_INFO_LIST_ITEMS)
// Its "time" item hides the header's time in this class: the header is
// reached through NetworkMessage.
NETWORK_SESSION_DATA_CLASS(ServerTime, NETWORK_SERVER_TIME_ITEMS)

// The bundle (3): no items; the messages it carries travel in its own
// encoding.
class NetworkMessageMessages : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &) {}
  static void BindMembers(NetworkMessageFormat &) {}
  static std::vector<SessionMessageItem> Items() { return {}; }
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTMessages; }
};

// The connection statistics (120): an update message, weighed by its
// items' errors (the differences taken in 64 bits). Its type belongs to
// the sender (-1 here).
class NetworkMessagePlayerUpdate : public NetworkMessage {
  NETWORK_SESSION_DATA_BODY(NetworkMessagePlayerUpdate, NETWORK_PLAYER_UPDATE_ITEMS)
  float CalculateError(const NetworkMessage &other) const override;
};

// A client's camera (124) and the same for a named client (234), after the
// object part: the distance of the two cameras weighs; the client does not.
class NetworkMessageUpdateClientInfo : public NetworkMessageNetworkObject {
  NETWORK_SESSION_DATA_BODY(NetworkMessageUpdateClientInfo, NETWORK_UPDATE_CLIENT_INFO_ITEMS)
  float CalculateError(const NetworkMessage &other) const override;
};
class NetworkMessageUpdateClientInfoDpid : public NetworkMessageNetworkObject {
  NETWORK_SESSION_DATA_BODY(NetworkMessageUpdateClientInfoDpid, NETWORK_UPDATE_CLIENT_INFO_DPID_ITEMS)
  float CalculateError(const NetworkMessage &other) const override;
};

// The format of the types 7 and 120 (PlayerIdentity) by class: class 1
// the statistics, any other class the identity.
void DefinePlayerIdentityFormat(int32_t messageClass, NetworkMessageFormat &format);
// The format of the types 124 and 234 (ClientInfoObject) by class: the
// object part, then for class 0 the camera, for class 1 the camera and the
// client.
void DefineClientInfoFormat(int32_t messageClass, NetworkMessageFormat &format);

// A pending change of a role's holder and life state, counted (the count
// first): the members, type and transfer of PlayerRoleUpdateMessage.
class PlayerRoleUpdate : public RefCount, public PlayerRoleUpdateMessage {};

// The message object of the bundle (3): its transfer moves nothing.
class NetworkMessageQueue : public NetworkSimpleObject {
public:
  int32_t GetNMType(int32_t) const override { return NMTMessages; }
  int32_t TransferMsg(NetworkMessageContext &) override { return TMOK; }
};

// The network object of a client whose only state is the position of that
// client's camera: a local object without a model or a position of its own
// (the zero vector). Class 0 sends it as UpdateClientInfo, class 1 with the
// client's id as UpdateClientInfoDpid.
class ClientInfoObject : public NetworkObject {
public:
  // The camera's position when the world's camera is on an object (held
  // while it is read) and the scene has a camera; no position
  // (NETWORK_NO_POSITION) otherwise.
  static Vector3P CurrentCameraPosition();

  int32_t GetNMType(int32_t messageClass) const override;
  // The object part first; then by class: 0 the camera (refreshed from
  // the view when sending), 1 the camera and the client as they are, any
  // other class nothing more.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The base error; class 1: 0; class 0: plus the squared distance of the
  // sent camera from the current one, at most 1000000 (1000 m).
  float CalculateError(NetworkMessageContext &context) override;

  RString GetDebugName() const override { return "ClientInfoObject"; }
  // No object of the map: links reach it through its tracker alone.
  ObjectId GetObjectId() const override { return ObjectId(); }
  NetworkId GetNetworkId() const override { return _networkId; }
  void SetNetworkId(const NetworkId &id) override { _networkId = id; }
  // The camera is not the object's position: the zero vector.
  Vector3P GetPosition() const override { return Vector3P(0, 0, 0); }
  // Always this machine's.
  bool IsLocal() const override { return true; }
  void SetLocal(bool) override {}

  Vector3P cameraPosition = NETWORK_NO_POSITION;
  int32_t dpnid = 0;

private:
  NetworkId _networkId;
};

class NetworkComponent;
class PlayerRole;
// Sends the role with its index as a PlayerRole message (17) to the player,
// guaranteed, stamped with the component's time; nothing when the message
// cannot be made.
void SendPlayerRoleMessage(NetworkComponent &component, int32_t to, PlayerRole &role, int32_t index);
