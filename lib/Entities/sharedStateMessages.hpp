#pragma once
// The messages that change shared state across the session: a flag taken
// by a person (47 to the carrier's owner, 48 to the person's owner), a
// network object handed to another player (58), sounds played (59) and
// their later state (60), objects and subgroup commands deleted (61, 62),
// session commands (115), targets shown to a person (125) or revealed to a
// group (173), a group's synchronisation (126), a detector switched (127),
// a finished group respawn (132), a player's role index (168), the groups
// of a high commander (204 to 206), a group's leader (207, 208) and the
// copy of a group's waypoints (222).
//
// Every type but 48 and 115 is one table of items (see
// lib/Network/requestMessageTable.hpp): X(message object member, item name,
// data type, compression, default). 48 is 47 under its own code; 115
// carries raw bytes that its receiver reads with a bounded read position.
// The server keeps 204 to 208 and 222 among its init messages, and saves
// them with its other messages of lasting changes.
#include <cstdint>
#include <utility>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/requestMessageTable.hpp"

// ---- the items ----

// 47 and 48: the person who now owns the flag (null for none) and the
// flag's carrier.
#define SET_FLAG_OWNER_ITEMS(X)                                                                              \
  X(PermanentLink<Person>, owner, NDTRef, NCTNone, NetworkId{})                                              \
  X(PermanentLink<EntityAI>, carrier, NDTRef, NCTNone, NetworkId{})

// 58: the network object {creator, id} and its new owner's player id;
// disconnected when its previous owner left the session.
#define CHANGE_OWNER_ITEMS(X)                                                                                \
  X(int32_t, creator, NDTInteger, NCTSmallUnsigned, int32_t(0))                                              \
  X(int32_t, id, NDTInteger, NCTSmallUnsigned, int32_t(0))                                                   \
  X(int32_t, owner, NDTInteger, NCTNone, int32_t(1))                                                         \
  X(bool, disconnected, NDTBool, NCTNone, false)

// 59: a sound, where it plays and how, and {creator, soundId}: the sending
// player and its sound counter, by which later states name the sound.
#define PLAY_SOUND_ITEMS(X)                                                                                  \
  X(RString, name, NDTString, NCTNone, RString())                                                            \
  X(Vector3P, position, NDTVector, NCTNone, Vector3P(0, 0, 0))                                               \
  X(Vector3P, speed, NDTVector, NCTNone, Vector3P(0, 0, 0))                                                  \
  X(float, volume, NDTFloat, NCTNone, 0.0f)                                                                  \
  X(float, frequency, NDTFloat, NCTNone, 0.0f)                                                               \
  X(int32_t, creator, NDTInteger, NCTSmallUnsigned, int32_t(0))                                              \
  X(int32_t, soundId, NDTInteger, NCTSmallUnsigned, int32_t(0))

// 60: the new state of the sound {creator, soundId}.
#define SOUND_STATE_ITEMS(X)                                                                                 \
  X(int32_t, state, NDTInteger, NCTSmallUnsigned, int32_t(0))                                                \
  X(int32_t, creator, NDTInteger, NCTSmallUnsigned, int32_t(0))                                              \
  X(int32_t, soundId, NDTInteger, NCTSmallUnsigned, int32_t(0))

// 61: the network object {creator, id} to delete.
#define DELETE_OBJECT_ITEMS(X)                                                                               \
  X(int32_t, creator, NDTInteger, NCTSmallUnsigned, int32_t(0))                                              \
  X(int32_t, id, NDTInteger, NCTSmallUnsigned, int32_t(0))

// 62: the command {creator, id} of a subgroup, deleted.
#define DELETE_COMMAND_ITEMS(X)                                                                              \
  DELETE_OBJECT_ITEMS(X)                                                                                     \
  X(PermanentLink<AISubgroup>, subgrp, NDTRef, NCTNone, NetworkId{})

// 125: a target shown to a person.
#define SHOW_TARGET_ITEMS(X)                                                                                 \
  X(PermanentLink<Person>, vehicle, NDTRef, NCTNone, NetworkId{})                                            \
  X(SoftLink<EntityAI>, target, NDTRef, NCTNone, NetworkId{})

// 126: a group's state for one synchronisation.
#define GROUP_SYNCHRONIZATION_ITEMS(X)                                                                       \
  X(PermanentLink<AIGroup>, group, NDTRef, NCTNone, NetworkId{})                                             \
  X(int32_t, synchronization, NDTInteger, NCTNone, int32_t(0))                                               \
  X(bool, active, NDTBool, NCTNone, true)

// 127: a detector switched on or off.
#define DETECTOR_ACTIVATION_ITEMS(X)                                                                         \
  X(PermanentLink<Detector>, detector, NDTRef, NCTNone, NetworkId{})                                         \
  X(bool, active, NDTBool, NCTNone, true)

// 132: a respawn into the group carried out: the dead person, its killer,
// the person respawned and the player id told.
#define GROUP_RESPAWN_DONE_ITEMS(X)                                                                          \
  X(PermanentLink<Person>, person, NDTRef, NCTNone, NetworkId{})                                             \
  X(PermanentLink<EntityAI>, killer, NDTRef, NCTNone, NetworkId{})                                           \
  X(PermanentLink<Person>, respawn, NDTRef, NCTNone, NetworkId{})                                            \
  X(int32_t, to, NDTInteger, NCTNone, int32_t(0))

// 168: the role index of a unit's player.
#define SET_ROLE_INDEX_ITEMS(X)                                                                              \
  X(LLink<AIUnit>, unit, NDTRef, NCTNone, NetworkId{})                                                       \
  X(int32_t, roleIndex, NDTInteger, NCTSmallUnsigned, int32_t(0))

// 173: a target revealed to a group on the client of the player id to.
#define REVEAL_TARGET_ITEMS(X)                                                                               \
  X(int32_t, to, NDTInteger, NCTNone, int32_t(0))                                                            \
  X(PermanentLink<AIGroup>, group, NDTRef, NCTNone, NetworkId{})                                             \
  X(SoftLink<EntityAI>, target, NDTRef, NCTNone, NetworkId{})

// 206: a high commander (or, with a group, 205, 207 and 208: a commander
// and one of its groups, a group and its leader).
#define HC_CLEAR_GROUPS_ITEMS(X) X(LLink<AIUnit>, unit, NDTRef, NCTNone, NetworkId{})
#define UNIT_GROUP_ITEMS(X)                                                                                  \
  HC_CLEAR_GROUPS_ITEMS(X)                                                                                   \
  X(PermanentLink<AIGroup>, group, NDTRef, NCTNone, NetworkId{})

// 204: a group put under a high commander in a team, with a name.
#define HC_SET_GROUP_ITEMS(X)                                                                                \
  UNIT_GROUP_ITEMS(X)                                                                                        \
  X(int32_t, team, NDTInteger, NCTSmallUnsigned, int32_t(0))                                                 \
  X(RString, name, NDTString, NCTDefault, RString())

// 222: the waypoints of the group from copied to the group to.
#define WAYPOINTS_COPY_ITEMS(X)                                                                              \
  X(PermanentLink<AIGroup>, to, NDTRef, NCTNone, NetworkId{})                                                \
  X(PermanentLink<AIGroup>, from, NDTRef, NCTNone, NetworkId{})

// ---- the types ----

// One row per type in code order: T(name, items, route by, saving).
#define SHARED_STATE_MESSAGE_TYPES(T)                                                                        \
  T(SetFlagOwner, SET_FLAG_OWNER_ITEMS, NETWORK_ROUTE_OWNER(carrier), NETWORK_REQUEST_NOT_SAVED)             \
  T(ChangeOwner, CHANGE_OWNER_ITEMS, NETWORK_ROUTE_SERVER, NETWORK_REQUEST_NOT_SAVED)                        \
  T(PlaySound, PLAY_SOUND_ITEMS, NETWORK_ROUTE_OTHERS, NETWORK_REQUEST_NOT_SAVED)                            \
  T(SoundState, SOUND_STATE_ITEMS, NETWORK_ROUTE_OTHERS, NETWORK_REQUEST_NOT_SAVED)                          \
  T(DeleteObject, DELETE_OBJECT_ITEMS, NETWORK_ROUTE_SERVER, NETWORK_REQUEST_NOT_SAVED)                      \
  T(DeleteCommand, DELETE_COMMAND_ITEMS, NETWORK_ROUTE_OTHERS, NETWORK_REQUEST_NOT_SAVED)                    \
  T(ShowTarget, SHOW_TARGET_ITEMS, NETWORK_ROUTE_OWNER(vehicle), NETWORK_REQUEST_NOT_SAVED)                  \
  T(GroupSynchronization, GROUP_SYNCHRONIZATION_ITEMS, NETWORK_ROUTE_OTHERS, NETWORK_REQUEST_NOT_SAVED)      \
  T(DetectorActivation, DETECTOR_ACTIVATION_ITEMS, NETWORK_ROUTE_OTHERS, NETWORK_REQUEST_NOT_SAVED)          \
  T(GroupRespawnDone, GROUP_RESPAWN_DONE_ITEMS, NETWORK_ROUTE_PLAYER(to), NETWORK_REQUEST_NOT_SAVED)         \
  T(SetRoleIndex, SET_ROLE_INDEX_ITEMS, NETWORK_ROUTE_OTHERS, NETWORK_REQUEST_NOT_SAVED)                     \
  T(RevealTarget, REVEAL_TARGET_ITEMS, NETWORK_ROUTE_PLAYER(to), NETWORK_REQUEST_NOT_SAVED)                  \
  T(HCSetGroup, HC_SET_GROUP_ITEMS, NETWORK_ROUTE_KEPT_EACH(NETWORK_ROUTE_OTHERS), NETWORK_REQUEST_SAVED)    \
  T(HCRemoveGroup, UNIT_GROUP_ITEMS, NETWORK_ROUTE_KEPT_EACH(NETWORK_ROUTE_OTHERS), NETWORK_REQUEST_SAVED)   \
  T(HCClearGroups, HC_CLEAR_GROUPS_ITEMS, NETWORK_ROUTE_KEPT_EACH(NETWORK_ROUTE_OTHERS), NETWORK_REQUEST_SAVED) \
  T(GroupSetUnconsciousLeader, UNIT_GROUP_ITEMS, NETWORK_ROUTE_KEPT_EACH(NETWORK_ROUTE_OTHERS),              \
    NETWORK_REQUEST_SAVED)                                                                                   \
  T(GroupSelectLeader, UNIT_GROUP_ITEMS, NETWORK_ROUTE_KEPT_EACH(NETWORK_ROUTE_OTHERS), NETWORK_REQUEST_SAVED) \
  T(WaypointsCopy, WAYPOINTS_COPY_ITEMS, NETWORK_ROUTE_KEPT(NETWORK_ROUTE_OTHERS, to), NETWORK_REQUEST_SAVED)

// The data classes and message objects.
#define SHARED_STATE_DATA_CLASS(Name, ITEMS, route, SAVE) NETWORK_REQUEST_DATA_CLASS(Name, ITEMS, SAVE)
SHARED_STATE_MESSAGE_TYPES(SHARED_STATE_DATA_CLASS)
#undef SHARED_STATE_DATA_CLASS
#define SHARED_STATE_MESSAGE_CLASS(Name, ITEMS, route, SAVE) NETWORK_REQUEST_MESSAGE_CLASS(Name, ITEMS)
SHARED_STATE_MESSAGE_TYPES(SHARED_STATE_MESSAGE_CLASS)
#undef SHARED_STATE_MESSAGE_CLASS

// 48: the pair of 47, sent on to the machine that owns the person. Its
// data passes the check of 47's message object, which moves it.
class NetworkMessageSetFlagCarrier : public NetworkMessageSetFlagOwner {
public:
  int32_t GetNMType() const override { return NMTSetFlagCarrier; }
  size_t GetSize() const override { return sizeof(*this); }
  NetworkRequestRoute RouteBy() const override { return NetworkRouteOwner(owner); }
};

class SetFlagCarrierMessage : public SetFlagOwnerMessage {
public:
  static constexpr int32_t Type = NMTSetFlagCarrier;
  int32_t GetNMType(int32_t) const override { return Type; }
};

// 115: a session command's code and its arguments as raw bytes, in the
// layout the command defines: a text as its bytes and a zero byte, an
// integer or a float as 4 bytes least significant first, a flag as one
// byte.
#define NETWORK_COMMAND_ITEMS(X)                                                                             \
  X(int32_t, type, NDTInteger, NCTSmallUnsigned, int32_t(0))                                                 \
  X(AutoArray<uint8_t>, content, NDTRawData, NCTNone, AutoArray<uint8_t>())
NETWORK_REQUEST_DATA_CLASS(NetworkCommand, NETWORK_COMMAND_ITEMS, NETWORK_REQUEST_NOT_SAVED)

// The command as it is sent and received. The content is the peer's: it
// is read from a read position that never passes its end.
class NetworkCommandMessage : public NetworkMessageObject {
public:
  static constexpr int32_t Type = NMTNetworkCommand;
  int32_t GetNMType(int32_t) const override { return Type; }
  int32_t TransferMsg(NetworkMessageContext &context) override;

  // Copies n bytes from the read position into target and moves past
  // them; when fewer are left, copies nothing, stays and answers false.
  bool Read(void *target, int n);
  // The text up to the next zero byte, the position moved past that byte;
  // the empty text, the position unchanged, when no zero byte is left.
  RString ReadString();
  // One byte, then a text as ReadString reads it; {0, empty} and nothing
  // read when no byte is left.
  std::pair<uint8_t, RString> ReadByteAndString();
  int GetReadPosition() const { return _read; }
  // Appends n bytes to the content (an integer or a float least
  // significant byte first, a flag as one byte), and a text as its bytes
  // followed by one zero byte.
  void Write(const void *source, int n);
  void WriteString(const RString &text);

  NETWORK_COMMAND_ITEMS(NETWORK_MESSAGE_OBJECT_MEMBER)

private:
  int _read = 0;
};
