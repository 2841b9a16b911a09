#pragma once
// The server's records of object replication: one record per network
// object (its owner, its creation message and the newest accepted update of
// each update class), one record per object and receiving player (what was
// last created for the player and what is known to have reached him), and
// the entries of the messages the transport has accepted and not reported
// yet. The records are counted: queue items and pending entries hold
// references, so a record removed while its message waits stays readable.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Network/networkMessage.hpp"

// The message id of an update info with nothing in flight, and the id the
// transport answers for a refused send.
constexpr uint32_t NetworkNoMessageId = 0xFFFFFFFFu;

// One update class of one object for one receiver.
// A pointer in the update diagnostics' lines, as the 32-bit hexadecimal
// word those lines print.
inline unsigned NetworkLogWord(const void *pointer) { return unsigned(reinterpret_cast<uintptr_t>(pointer)); }

struct NetworkUpdateInfo {
  // The message created for the receiver and not completed yet (null when
  // nothing is in flight), its transport id (0 while it waits in a queue,
  // NetworkNoMessageId when nothing is in flight) and its creation time
  // (application ms; 0 for none).
  Ref<NetworkMessage> lastCreatedMsg;
  uint32_t lastCreatedMsgId = NetworkNoMessageId;
  int32_t lastCreatedMsgTime = 0;
  // The last message of the class known to have reached the receiver.
  Ref<NetworkMessage> lastSentMsg;
  // The cached difference between the current message and lastSentMsg.
  float error = 0;
  bool errorValid = false;
  bool nonGuaranteed = false;

  // Ends the life of lastCreatedMsg: on success it becomes lastSentMsg
  // ("netCN" and "netCS" grow), on failure lastSentMsg stays ("netFN",
  // "netFS"). False, with the check "Message ID without message", when
  // nothing was in flight.
  bool Complete(bool ok);
  // Back to idle: no message in flight.
  void ResetCreated() {
    lastCreatedMsg = nullptr;
    lastCreatedMsgId = NetworkNoMessageId;
    lastCreatedMsgTime = 0;
  }
};

// What one player has received of one object, per update class.
struct NetworkPlayerObjectInfo : public RefCount {
  int32_t player = 0;
  NetworkUpdateInfo updates[NMCUpdateN];

  // Whether the pointer is one of this record's update infos.
  bool Holds(const NetworkUpdateInfo *info) const { return info >= updates && info < updates + NMCUpdateN; }
};

// The newest update of one class accepted from the owner.
struct NetworkCurrentUpdate {
  int32_t type = -1;
  int32_t from = 0;
  Ref<NetworkMessage> message;
};

// One network object as the server relays it.
struct NetworkObjectInfo : public RefCount {
  NetworkId id;
  // The player simulating the object now, and the one that created it.
  int32_t owner = 0;
  int32_t creator = 0;
  // The server's own copy of the creation message and its type (-1 for a
  // record made without one).
  Ref<NetworkMessage> creation;
  int32_t type = -1;
  NetworkCurrentUpdate current[NMCUpdateN];
  // One record per player the object was considered for, in order of
  // creation.
  AutoArray<Ref<NetworkPlayerObjectInfo>> playerObjects;

  // The record of the player, appended in its initial state when new.
  NetworkPlayerObjectInfo *CreatePlayerObjectInfo(int32_t player);
  NetworkPlayerObjectInfo *FindPlayerObjectInfo(int32_t player) const;
  bool HasPlayerObject(const NetworkPlayerObjectInfo *record) const;
  // Removes the first record of the player; nothing without one.
  void DeletePlayerObjectInfo(int32_t player);
};

// An update message the transport accepted under msgID and has not
// reported yet.
struct NetworkPendingMessage {
  Ref<NetworkObjectInfo> objectInfo;
  Ref<NetworkPlayerObjectInfo> playerObjectInfo;
  NetworkUpdateInfo *updateInfo = nullptr;
  uint32_t msgID = 0;
};
