// The server's update bookkeeping after a message was handed to a player's
// queue: the transport ids of flushed queue items, the pending list of
// accepted sends, their completion, the consistency check and the sweeps
// that give up messages left unconfirmed, and the weights the send loop
// ranks updates by.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUpdateInfo.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/glob.hpp"

namespace {
// The source positions of the bookkeeping's assertions and checks.
constexpr const char *UpdateBookFile = "Lib/Network/networkServer";
constexpr int UpdateBookCompleteLine = 2001;
constexpr int UpdateBookQueuedIdLine = 2002;
constexpr int UpdateBookQueuedFreshLine = 2003;
constexpr int UpdateBookPendingInfoLine = 2004;
constexpr int UpdateBookPendingIdLine = 2005;
constexpr int UpdateBookRangeLine = 2006;
constexpr int UpdateBookFoundLine = 2007;
constexpr int UpdateBookIdLine = 2008;
constexpr int UpdateBookMissingLine = 2009;
constexpr int UpdateBookLateLine = 2010;

// A message older than this (ms) is given up by the sweeps.
constexpr int64_t UpdateBookGiveUpMs = 5000;

// The four counters are function-local statics, so they are constructed together on the first
// call. Complete picks them by number: 0 and 1 count messages and bytes that were confirmed, 2 and
// 3 those that failed.
PerfCounter &UpdateBookCounter(int which) {
  static PerfCounter completedCount("netCN", "\"other\"", &GEventCounters(), 1);
  static PerfCounter completedSize("netCS", "\"other\"", &GEventCounters(), 1);
  static PerfCounter failedCount("netFN", "\"other\"", &GEventCounters(), 1);
  static PerfCounter failedSize("netFS", "\"other\"", &GEventCounters(), 1);
  switch (which) {
  case 0: return completedCount;
  case 1: return completedSize;
  case 2: return failedCount;
  default: return failedSize;
  }
}

// Whether the pending entry's three records belong together; each broken
// invariant is reported as its assertion. The update info is read only
// when it lies inside the player object record.
bool UpdateBookEntryLinked(const NetworkPendingMessage &pending) {
  // This reference also keeps the record's memory alive: the update info is a pointer into its
  // updates array, so it may be read only after Holds has accepted it.
  const NetworkPlayerObjectInfo *playerObject = pending.playerObjectInfo.GetRef();
  if (!playerObject || !playerObject->Holds(pending.updateInfo)) {
    FailedAssertion(UpdateBookFile, UpdateBookRangeLine, "uInfo>=poInfo->updates && uInfo<poInfo->updates+NMCUpdateN");
    return false;
  }
  if (!pending.objectInfo || !pending.objectInfo->HasPlayerObject(playerObject))
    FailedAssertion(UpdateBookFile, UpdateBookFoundLine, "found");
  // A missing link to the object is reported but still answers true, because the update info was
  // found inside a live record and the caller can complete or reset it.
  return true;
}

// Picks the types that age faster in UpdateAgeError, at 0.005 per second instead of 0.002. Each
// type listed here is also in UpdateBookIsRankedByDistance; one missing there would get a distance
// weight of 0.
bool UpdateBookIsPositionType(int32_t type) {
  switch (type) {
  case 67: case 96: case 99: case 102: case 104: case 106: case 109: case 113: case 119: case 237: return true;
  default: return false;
  }
}

// A type that is neither listed here nor among the four fixed ones in UpdateDistanceCoef is logged
// there and weighs 0, so after its first send it would never pass the send threshold again.
bool UpdateBookIsRankedByDistance(int32_t type) {
  switch (type) {
  case 64: case 66: case 67: case 69: case 70: case 72: case 79: case 82: case 84: case 86: case 90: case 91:
  case 93: case 94: case 95: case 96: case 97: case 98: case 99: case 100: case 101: case 102: case 103: case 104:
  case 105: case 106: case 107: case 108: case 109: case 112: case 113: case 118: case 119: case 121: case 122:
  case 134: case 137: case 191: case 215: case 236: case 237: return true;
  default: return false;
  }
}
} // namespace

// ---- records ----

bool NetworkUpdateInfo::Complete(bool ok) {
  // Without a created message there is nothing to confirm, so neither the baseline nor the
  // counters change and the caller gets false.
  if (!lastCreatedMsg) {
    FailedCheck(UpdateBookFile, UpdateBookCompleteLine, "Message ID without message");
    ResetCreated();
    return false;
  }
  // Read before ResetCreated below, while the record still refers to the message.
  const int32_t size = lastCreatedMsg->encodedSize;
  if (ok) {
    UpdateBookCounter(0).Add(1);
    UpdateBookCounter(1).Add(size);
    // The confirmed message becomes the baseline that RankUpdates measures the next error against,
    // so the error cached for the old baseline is marked stale. On failure the old baseline stays,
    // and the lost change still counts in the next ranking.
    lastSentMsg = lastCreatedMsg;
    errorValid = false;
  } else {
    UpdateBookCounter(2).Add(1);
    UpdateBookCounter(3).Add(size);
  }
  // Needed after success and failure alike: RankUpdates passes over a record while its
  // lastCreatedMsg is set, so one left unreleased would stop further updates of this class to the
  // player.
  ResetCreated();
  return true;
}

// The pointer is borrowed from the list, which holds the reference; a caller that needs the record
// beyond its removal must take a reference of its own, as a pending entry does.
NetworkPlayerObjectInfo *NetworkObjectInfo::FindPlayerObjectInfo(int32_t player) const {
  for (int i = 0; i < playerObjects.Size(); ++i)
    if (playerObjects[i] && playerObjects[i]->player == player) return playerObjects[i].GetRef();
  return nullptr;
}

NetworkPlayerObjectInfo *NetworkObjectInfo::CreatePlayerObjectInfo(int32_t player) {
  // Returning the existing record keeps one record per player. A second one would split the
  // baseline and the message in flight between two places.
  if (NetworkPlayerObjectInfo *found = FindPlayerObjectInfo(player)) return found;
  Ref<NetworkPlayerObjectInfo> made(new NetworkPlayerObjectInfo);
  made->player = player;
  playerObjects.Add(made);
  // The list's reference keeps the record alive once the local one goes.
  return made.GetRef();
}

// Stops at the first match, which is enough because CreatePlayerObjectInfo adds no second record
// for a player. Pending entries may still refer to the removed record; HasPlayerObject is how the
// bookkeeping notices that.
void NetworkObjectInfo::DeletePlayerObjectInfo(int32_t player) {
  for (int i = 0; i < playerObjects.Size(); ++i)
    if (playerObjects[i] && playerObjects[i]->player == player) {
      playerObjects.Delete(i);
      return;
    }
}

bool NetworkObjectInfo::HasPlayerObject(const NetworkPlayerObjectInfo *record) const {
  for (int i = 0; i < playerObjects.Size(); ++i)
    if (playerObjects[i].GetRef() == record) return true;
  return false;
}

// ---- queue items and pending messages ----

void NetworkServer::OnQueuedMessageSent(uint32_t msgID, const NetworkQueuedMessage &item) {
  // Id 0 is reserved for an update that is still queued; the test for an earlier flush further
  // down relies on it.
  if (msgID == 0) FailedAssertion(UpdateBookFile, UpdateBookQueuedIdLine, "msgID != 0");
  NetworkUpdateInfo *info = item.updateInfo;
  // Messages without an update record need no confirmation. Holds is asked before the record is
  // touched, since the pointer is good only inside its player object record.
  if (!info || !item.playerObjectInfo || !item.playerObjectInfo->Holds(info)) return;
  // The object, or the player's record of it (dropped when he passed the
  // object on), went while the update waited: nothing is pending for it.
  if (!item.objectInfo || FindObjectInfo(item.objectInfo->id) != item.objectInfo.GetRef() ||
      !item.objectInfo->HasPlayerObject(item.playerObjectInfo.GetRef())) {
    // The record is released only if it still waits for this very message; if it has moved on to
    // another one, that one is left alone.
    if (info->lastCreatedMsg.GetRef() == item.message.GetRef()) info->ResetCreated();
    return;
  }
  if (info->lastCreatedMsg.GetRef() != item.message.GetRef()) {
    LogReportLine("Last created message is bad:");
    LogReportLine("  sending message: %x (type Type_%d), id = %x", NetworkLogWord(item.message.GetRef()),
                  int(item.type), unsigned(msgID));
    LogReportLine("  attached object info: %x", NetworkLogWord(info));
    LogReportLine("  last created message: %x, id = %x", NetworkLogWord(info->lastCreatedMsg.GetRef()),
                  unsigned(info->lastCreatedMsgId));
    LogReportLine("  last sent message: %x", NetworkLogWord(info->lastSentMsg.GetRef()));
    // The item's message is what was really sent, so it replaces the record's. Otherwise a later
    // confirmation would make a different message the baseline.
    info->lastCreatedMsg = item.message;
  }
  if (info->lastCreatedMsgId != 0) {
    FailedAssertion(UpdateBookFile, UpdateBookQueuedFreshLine, "item.msg->objectUpdateInfo->lastCreatedMsgId == 0");
    // An earlier flush of the record is replaced by this one.
    RemovePendingMessagesOf(info);
  }
  // Must equal the id of the pending entry added below: OnSendComplete, the sweep and the
  // integrity check all compare the two.
  info->lastCreatedMsgId = msgID;
  // No completion will arrive for this id, so no entry is made and the created message is dropped,
  // which lets RankUpdates choose the record again. FlushQueuedRun passes this id when the encoder
  // answers a negative one.
  if (msgID == NetworkNoMessageId) {
    info->lastCreatedMsg = nullptr;
    info->lastCreatedMsgTime = 0;
    return;
  }
  AddPendingMessage(msgID, item.objectInfo.GetRef(), info, item.playerObjectInfo.GetRef());
}

void NetworkServer::AddPendingMessage(uint32_t msgID, ObjectInfo *info, NetworkUpdateInfo *updateInfo,
                                      NetworkPlayerObjectInfo *playerObject) {
  if (!info) FailedAssertion(UpdateBookFile, UpdateBookPendingInfoLine, "info");
  if (msgID == 0) FailedAssertion(UpdateBookFile, UpdateBookPendingIdLine, "msgID!=0");
  NetworkPendingMessage pending;
  pending.objectInfo = info;
  // This reference keeps the memory behind updateInfo alive, even if the object drops the player's
  // record before the transport reports.
  pending.playerObjectInfo = playerObject;
  pending.updateInfo = updateInfo;
  pending.msgID = msgID;
  _pendingMessages.Add(pending);
}

int NetworkServer::FindPendingMessage(const NetworkUpdateInfo *updateInfo) const {
  for (int i = 0; i < _pendingMessages.Size(); ++i)
    if (_pendingMessages[i].updateInfo == updateInfo) return i;
  return -1;
}

// Updates bundled into one transport message share its id, so several entries may match. The first
// is returned, which is enough to tell whether the id is pending at all.
int NetworkServer::FindPendingMessageById(uint32_t msgID) const {
  for (int i = 0; i < _pendingMessages.Size(); ++i)
    if (_pendingMessages[i].msgID == msgID) return i;
  return -1;
}

// Completes the updates that travelled under the id. If three updates were bundled as message 17,
// three entries carry 17, and one report settles and removes all three.
void NetworkServer::OnSendComplete(uint32_t messageId, bool ok) {
  bool found = false;
  for (int i = 0; i < _pendingMessages.Size();) {
    if (_pendingMessages[i].msgID != messageId) {
      ++i;
      continue;
    }
    found = true;
    // This refers to the entry in the list, so the record must be completed before
    // RemovePendingMessage takes the entry away.
    const NetworkPendingMessage &pending = _pendingMessages[i];
    if (UpdateBookEntryLinked(pending)) {
      // The record may have gone on to another id since; then this report says nothing about its
      // present message, and just the entry is removed.
      if (pending.updateInfo->lastCreatedMsgId == messageId)
        pending.updateInfo->Complete(ok);
      else
        FailedAssertion(UpdateBookFile, UpdateBookIdLine, "uInfo->lastCreatedMsgId==msgID");
    }
    // Every entry of the id goes; the next one moves to this index.
    RemovePendingMessage(i);
  }
  // Neither a queued message (0) nor an idle record carries a transport id.
  if (found || messageId == 0 || messageId == NetworkNoMessageId) return;
  // No entry had the id, so the records themselves are searched. The search runs to the end
  // because a bundle's id can stand in several records, and a record left uncompleted would stay
  // blocked until the sweep.
  for (int o = 0; o < _objects.Size(); ++o) {
    const ObjectInfo &object = *_objects[o];
    for (int p = 0; p < object.playerObjects.Size(); ++p)
      for (NetworkUpdateInfo &info : object.playerObjects[p]->updates)
        if (info.lastCreatedMsgId == messageId) {
          LogErrorLine("dumb search found pending message %x", unsigned(messageId));
          info.Complete(ok);
        }
  }
}

// Only reports and repairs nothing. It checks both ways: that entries lead to a matching record,
// and that records in flight have an entry.
bool NetworkServer::CheckIntegrityOfPendingMessages() const {
  bool ok = true;
  for (const NetworkPendingMessage &pending : _pendingMessages) {
    const NetworkPlayerObjectInfo *playerObject = pending.playerObjectInfo.GetRef();
    // The tests build on each other: the update info is read in the last one, after Holds has
    // shown that the pointer lies inside a live record.
    if (!playerObject || !playerObject->Holds(pending.updateInfo)) {
      LogReportLine("Pending message %x - wrong update pointer", unsigned(pending.msgID));
      ok = false;
    } else if (!pending.objectInfo || !pending.objectInfo->HasPlayerObject(playerObject)) {
      LogReportLine("Pending message %x not found in playerObjects", unsigned(pending.msgID));
      ok = false;
    } else if (pending.updateInfo->lastCreatedMsgId != pending.msgID) {
      LogReportLine("Pending message invalid ID %x!=%x", unsigned(pending.updateInfo->lastCreatedMsgId),
                    unsigned(pending.msgID));
      ok = false;
    }
  }
  for (int o = 0; o < _objects.Size(); ++o) {
    const ObjectInfo &object = *_objects[o];
    for (int p = 0; p < object.playerObjects.Size(); ++p)
      for (const NetworkUpdateInfo &info : object.playerObjects[p]->updates) {
        // Id 0 with a created message is an update still waiting in a queue, which rightly has no
        // pending entry.
        if (!info.lastCreatedMsg || info.lastSentMsg || info.lastCreatedMsgId == 0) continue;
        if (FindPendingMessageById(info.lastCreatedMsgId) >= 0) continue;
        LogReportLine("Pending message %x not found", unsigned(info.lastCreatedMsgId));
        LogReportLine("  info.lastCreatedMsg: %x", NetworkLogWord(info.lastCreatedMsg.GetRef()));
        ok = false;
      }
  }
  return ok;
}

void NetworkServer::CheckPendingMessages() {
  // Checked before the sweep, which removes entries and resets records and would so hide some
  // mismatches.
  if (!CheckIntegrityOfPendingMessages())
    FailedAssertion(UpdateBookFile, UpdateBookMissingLine, "CheckIntegrityOfPendingMessages()");
  SweepPendingMessages(GetAppTimeMs());
}

// Works in two passes: first from the pending entries to their records, then over all records, to
// catch expired messages that the first pass skipped or that have no entry.
void NetworkServer::SweepPendingMessages(int32_t now) {
  const auto expired = [now](const NetworkUpdateInfo &info) {
    // Widened to 64 bits so that adding the limit cannot overflow. The comparison is strict: a
    // message created at 10000 is kept at 15000 and given up at 15001.
    return info.lastCreatedMsg && int64_t(info.lastCreatedMsgTime) + UpdateBookGiveUpMs < int64_t(now);
  };
  for (int i = 0; i < _pendingMessages.Size();) {
    const NetworkPendingMessage &pending = _pendingMessages[i];
    // An entry whose record cannot be reached is left in place, and the index must move on or the
    // loop would not end.
    if (!UpdateBookEntryLinked(pending)) {
      ++i;
      continue;
    }
    NetworkUpdateInfo &info = *pending.updateInfo;
    if (info.lastCreatedMsgId != pending.msgID) {
      FailedAssertion(UpdateBookFile, UpdateBookIdLine, "uInfo->lastCreatedMsgId==pend.msgID");
      ++i;
      continue;
    }
    if (!expired(info)) {
      ++i;
      continue;
    }
    NetworkLog("Server: Network message %x is pending", unsigned(pending.msgID));
    // Reset before the entry is removed, because the entry may hold the last reference to the
    // record. Complete is not called, so the message counts as neither confirmed nor failed and
    // the old baseline stays.
    info.ResetCreated();
    RemovePendingMessage(i);
  }
  for (int o = 0; o < _objects.Size(); ++o) {
    const ObjectInfo &object = *_objects[o];
    for (int p = 0; p < object.playerObjects.Size(); ++p)
      for (NetworkUpdateInfo &info : object.playerObjects[p]->updates) {
        // A record reset by the first pass has no created message any more and is not expired
        // here.
        if (!expired(info)) continue;
        NetworkLog("Server: Late pending discovery - message %x", unsigned(info.lastCreatedMsgId));
        // The entry of this record: another record's message may carry
        // the same id.
        int index = -1;
        for (int k = 0; k < _pendingMessages.Size() && index < 0; ++k)
          if (_pendingMessages[k].msgID == info.lastCreatedMsgId && _pendingMessages[k].updateInfo == &info) index = k;
        if (index >= 0) {
          RemovePendingMessage(index);
          NetworkLog("  Deleted from pending message list");
        } else {
          FailedCheck(UpdateBookFile, UpdateBookMissingLine, "  Message missing in pending message list");
        }
        FailedCheck(UpdateBookFile, UpdateBookLateLine, "Late pending discovery");
        info.ResetCreated();
      }
  }
}

// ---- owners and ranking weights ----

int32_t NetworkServer::GetObjectOwnerNumber(const NetworkId &id) const {
  // Three answers are possible: the owner's player number, 1 for an object whose owner has no
  // identity, and 0 for an id that names no object.
  for (int i = 0; i < _objects.Size(); ++i) {
    if (_objects[i]->id != id) continue;
    const PlayerIdentity *identity = FindIdentity(_objects[i]->owner);
    return identity ? identity->playerid : 1;
  }
  return 0;
}

float NetworkServer::UpdateAgeError(int32_t type, const NetworkMessage &current, const NetworkMessage &sent) const {
  // Answers 0 for a type out of range, so age adds nothing to the update's error.
  if (type < 0 || type > 237) {
    LogErrorLine("Server: Bad message %d format", int(type));
    return 0.0f;
  }
  const float coefficient = UpdateBookIsPositionType(type) ? 0.005f : 0.002f;
  // Times are in milliseconds and subtracted in 64 bits. If the current message is 4000 ms newer
  // than the sent one, a position type gets 0.005 * 4 = 0.02 and another type 0.008; at full
  // relevance, age alone brings only the first above the send threshold of 0.01.
  return coefficient * (float(int64_t(current.time) - int64_t(sent.time)) * 0.001f);
}

float NetworkServer::UpdateDistanceCoef(int32_t type, const Vector3P &viewer, const Vector3P &position) const {
  if (type == 77 || type == 124 || type == 144 || type == 234) return 1.0f;
  if (!UpdateBookIsRankedByDistance(type)) {
    LogErrorLine("Server: Unknown update message %d(Type_%d)", int(type), int(type));
    return 0.0f;
  }
  // This X value marks a camera position that is not known; without it no distance can be judged,
  // so the update keeps its full weight.
  if (viewer.X() == -FLT_MAX) return 1.0f;
  const float d2 = (viewer - position).SquareSize();
  // Full weight up to a distance of 20, then falling with the square: at 100 it is 400 / 10000 =
  // 0.04. The limit also keeps a distance of zero out of the division.
  return d2 <= 400.0f ? 1.0f : 400.0f / d2;
}

// ---- the send loop ----

namespace {
constexpr int32_t SendLoopGuaranteedBundle = 512;
constexpr int32_t SendLoopBundle = 256;
constexpr float SendLoopThreshold = 0.01f;
// The largest finite float, so an update the player never got ranks ahead of the measured ones. It
// doubles as the mark by which the desynchronisation sample leaves such updates out.
constexpr float SendLoopNeverSent = 3.4028235e38f;
constexpr float SendLoopUrgentError = 100.0f;
constexpr float SendLoopUrgentRaw = 10000.0f;
constexpr float SendLoopDesyncCap = 1e9f;
// An urgent damage update: guaranteed, and marked as such for the
// transport.
constexpr int32_t SendLoopUrgentFlags = 3;
constexpr int SendLoopBotEmptyLine = 2011;
constexpr int SendLoopQueuedLine = 2012;
constexpr int SendLoopBotBundleLine = 2013;
constexpr int SendLoopLeftLine = 2014;
constexpr int SendLoopVehicleClassLine = 2015;
constexpr int SendLoopTurretClassLine = 2016;
// The relevance of a vehicle carrying the player, or of a turret he mans.
constexpr float SendLoopOwnVehicle = 2.0f;

// The vehicle updates whose class-0 message names the crew.
bool SendLoopIsVehicleUpdate(int32_t type) {
  switch (type) {
  case 94: case 97: case 98: case 101: case 103: case 105: case 107: case 108: case 112: case 236: return true;
  default: return false;
  }
}

// Whether the class-0 update names the person as the vehicle's driver or
// in its cargo, or as the turret's gunner. An update of another data class
// than its type's is reported and not read.
bool SendLoopCarries(const NetworkCurrentUpdate &update, const NetworkId &person) {
  if (SendLoopIsVehicleUpdate(update.type)) {
    // The cast also gives null for a message of another class, so the crew fields are never read
    // from the wrong layout.
    const auto *vehicle = dynamic_cast<const NetworkMessageUpdateTransport *>(update.message.GetRef());
    if (!vehicle) {
      FailedAssertion(UpdateBookFile, SendLoopVehicleClassLine,
                      "dynamic_cast<NetworkMessageUpdateTransport *>(ctx.GetNetworkMessage())");
      return false;
    }
    if (vehicle->driver == person) return true;
    for (const NetworkId &cargo : vehicle->manCargo)
      if (cargo == person) return true;
    return false;
  }
  if (update.type == NMTUpdateTurret) {
    const auto *turret = dynamic_cast<const NetworkMessageUpdateTurret *>(update.message.GetRef());
    if (!turret) {
      FailedAssertion(UpdateBookFile, SendLoopTurretClassLine,
                      "dynamic_cast<NetworkMessageUpdateTurret *>(ctx.GetNetworkMessage())");
      return false;
    }
    return turret->gunner == person;
  }
  return false;
}

// The position an update names; unknown (-3.4028235e38) for a message
// without an object part.
Vector3P SendLoopPositionOf(const NetworkMessage *message) {
  if (const auto *object = dynamic_cast<const NetworkMessageNetworkObject *>(message)) return object->objectPosition;
  return Vector3P(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}
} // namespace

int32_t NetworkServer::QueuedMessageSize(const NetworkQueuedMessage &item) {
  return item.message ? CalculateMessageSize(*item.message, item.type) : 0;
}

DelayedMessageInfo::DelayedMessageInfo(NetworkMessage *effect, int32_t effectType)
    : message(effect), type(effectType), time(Glob().time) {
  if (type == NMTExplosionDamageEffects) {
    // The importance fades by this share per second, so an explosion reaches zero after 20
    // seconds, and a shot, with 0.2, after 5.
    coef = 0.05f;
    if (const auto *explosion = dynamic_cast<const NetworkMessageExplosionDamageEffects *>(effect)) {
      position = explosion->pos;
      // The type name in the message is looked up to find the ammunition's strength; if it names
      // something other than ammunition, the error keeps its initial value. With explosive 0.8 and
      // an indirect range of 5 the importance is 5 * 10 * 0.8 = 40, while below 0.5 explosive it
      // is a flat 0.5.
      const Ref<EntityType> found = VehicleTypes().New(explosion->type.Data());
      if (const auto *ammo = dynamic_cast<const AmmoType *>(found.GetRef()))
        error = ammo->explosive < 0.5f ? 0.5f : ammo->indirectHitRange * 10.0f * ammo->explosive;
    }
  } else if (type == NMTFireWeapon) {
    coef = 0.2f;
    if (const auto *fire = dynamic_cast<const NetworkMessageFireWeapon *>(effect)) {
      position = fire->pos;
      error = fire->visible * 2.0f;
    }
  }
  // The values come from a peer or a configuration: an importance that is
  // not a number would never fade below the threshold and would break the
  // candidates' order, an infinite one would never fade.
  if (!std::isfinite(error)) error = 1.0f;
}

// Answers 2 for a vehicle or turret the player is in, a distance weight up to 1 for other objects,
// and -1 for an object without any update, which RankUpdates then skips.
float NetworkServer::GetUpdateRelevance(const NetworkPlayerInfo &player, const ObjectInfo &object) const {
  const NetworkCurrentUpdate &generic = object.current[NMCUpdateGeneric];
  // The player's person must be set before the crew is compared: a null id would match an empty
  // driver or gunner place.
  if (generic.message && player.person != NetworkId{} && SendLoopCarries(generic, player.person))
    return SendLoopOwnVehicle;
  int newest = -1;
  for (int cls = 0; cls < NMCUpdateN; ++cls) {
    if (!object.current[cls].message) continue;
    // On equal times the lower class wins, since a later one must be strictly newer.
    if (newest < 0 || object.current[cls].message->time > object.current[newest].message->time) newest = cls;
  }
  if (newest < 0) return -1.0f;
  const NetworkCurrentUpdate &update = object.current[newest];
  return UpdateDistanceCoef(update.type, player.cameraPosition, SendLoopPositionOf(update.message.GetRef()));
}

void NetworkServer::RankUpdates(UpdateCandidates &candidates, NetworkPlayerInfo &player) {
  const int32_t now = GetAppTimeMs();
  for (int o = 0; o < _objects.Size(); ++o) {
    ObjectInfo &object = *_objects[o];
    // The owner is where the object's updates come from, so they are not sent back to him.
    if (object.owner == player.dpid) continue;
    const float relevance = GetUpdateRelevance(player, object);
    if (relevance < 0) continue;
    // Made after the relevance test, so objects without an update leave no record behind.
    NetworkPlayerObjectInfo *playerObject = object.CreatePlayerObjectInfo(player.dpid);
    for (int cls = 0; cls < NMCUpdateN; ++cls) {
      const NetworkCurrentUpdate &current = object.current[cls];
      NetworkUpdateInfo &info = playerObject->updates[cls];
      // One message per record and class may be in flight; the next is ranked after the earlier
      // one is confirmed, fails or is given up.
      if (!current.message || info.lastCreatedMsg) continue;
      // Used unweighted when nothing was confirmed yet, so the first update of a class goes out
      // however far away the object is.
      float raw = SendLoopNeverSent, weighted = SendLoopNeverSent;
      if (info.lastSentMsg) {
        const NetworkMessage &sent = *info.lastSentMsg;
        if (!info.errorValid) {
          // Cached because comparing two messages for each player in each round is costly;
          // Complete drops the cached value when the baseline changes.
          info.error = current.message->CalculateError(sent);
          info.errorValid = true;
        }
        const float seconds = float(int64_t(now) - int64_t(sent.time)) * 0.001f;
        // Three parts add up: the age of the baseline, the measured difference, and the drift
        // expected over the seconds since it was sent. A raw error of 0.5 at a distance of 40
        // weighs 0.5 * 0.25 = 0.125 and passes the threshold.
        raw = UpdateAgeError(current.type, *current.message, sent) + info.error +
              current.message->CalculateErrorDt(sent, seconds);
        weighted = raw * relevance;
      }
      // A NaN error fails the comparison and is never a candidate.
      if (!(weighted > SendLoopThreshold)) continue;
      UpdateCandidate candidate;
      candidate.object = &object;
      candidate.cls = cls;
      candidate.error = weighted;
      candidate.rawError = raw;
      candidates.Add(candidate);
    }
  }
  // The delayed effects fade with age and with the distance from the
  // camera; one faded to the threshold (or sent, its importance 0) goes.
  const int32_t gameTime = Glob().time;
  const bool cameraKnown = player.cameraPosition.X() != -FLT_MAX;
  AutoArray<Ref<DelayedMessageInfo>> &delayed = player.delayedMessages;
  for (int i = 0; i < delayed.Size();) {
    DelayedMessageInfo &record = *delayed[i];
    // Measured in game time, like the record's own time. A shot of importance 4, seen 2 seconds
    // later from a distance of 40, has age 1 - 2 * 0.2 = 0.6 and weighs 0.25 * 0.6 * 4 = 0.6.
    const float age = 1.0f - float(int64_t(gameTime) - int64_t(record.time)) * 0.001f * record.coef;
    float distance = 1.0f;
    if (cameraKnown && record.position.X() != -FLT_MAX) {
      const float q = (player.cameraPosition - record.position).SquareSize();
      if (q > 400.0f) distance = 400.0f / q;
    }
    const float base = age * record.error;
    const float weighted = distance * base;
    // A NaN (an infinite base at an infinite distance) fades too.
    if (!(weighted > SendLoopThreshold)) {
      delayed.Delete(i);
      continue;
    }
    UpdateCandidate candidate;
    candidate.message = delayed[i];
    // One past the last update class: together with the empty object it sets an effect apart from
    // an object update.
    candidate.cls = NMCUpdateN;
    candidate.error = weighted;
    candidate.rawError = base;
    candidates.Add(candidate);
    ++i;
  }
  // NaN errors are never appended, so the order is a strict weak one; the
  // sort works in place.
  std::sort(candidates.Data(), candidates.Data() + candidates.Size(),
            [](const UpdateCandidate &a, const UpdateCandidate &b) { return a.error > b.error; });
}

void NetworkServer::FlushQueuedRun(AutoArray<NetworkQueuedMessage> &queue, int run, int32_t id) {
  // The encoder answers a negative id when there is no transport id to wait for.
  const uint32_t msgID = id < 0 ? NetworkNoMessageId : uint32_t(id);
  // Taken out first: recording the id may not see the items still queued.
  AutoArray<NetworkQueuedMessage> flushed;
  // Runs start at the front of the queue. The copies keep the messages and records referenced
  // after the queue has let them go.
  for (int i = 0; i < run && i < queue.Size(); ++i) flushed.Add(queue[i]);
  queue.Delete(0, flushed.Size());
  // Updates of either queue wait for the transport's report under the id
  // the encoder answered; other messages carry no update record.
  for (const NetworkQueuedMessage &item : flushed)
    if (item.updateInfo) OnQueuedMessageSent(msgID, item);
}

void NetworkServer::SendMessages() {
  // The server's own identity is not counted, and an empty list gives 0 rather than -1.
  const int32_t others = std::max(int32_t(_identities.Size()) - 1, int32_t(0));
  // Reused by every player: a longer list keeps its larger storage.
  UpdateCandidates candidates;
  for (int p = 0; p < _players.Size(); ++p) {
    NetworkPlayerInfo &player = _players[p];
    const int32_t to = player.dpid;
    int32_t maxMessages = 0, maxBytes = 0;
    GetSendBudget(player, others, maxMessages, maxBytes);
    int64_t sent = 0, bytes = 0;

    // The guaranteed queue: a large message alone, smaller ones bundled.
    AutoArray<NetworkQueuedMessage> &queue = player._messageQueue;
    // The budget is tested before a send, not against its size, so the last one may go over: with
    // 900 of 1000 bytes used, a bundle of 300 still goes.
    while (queue.Size() > 0 && sent < maxMessages && bytes < maxBytes) {
      const int32_t first = QueuedMessageSize(queue[0]);
      int run = 1;
      int64_t runBytes = first;
      if (first < SendLoopGuaranteedBundle) {
        while (run < queue.Size()) {
          const int32_t next = QueuedMessageSize(queue[run]);
          // Sizes 200, 250 and 100 give a run of two: 450 fits, 550 would exceed 512, and the
          // third message starts the next bundle.
          if (runBytes + next > SendLoopGuaranteedBundle) break;
          runBytes += next;
          ++run;
        }
      }
      const int32_t id = first >= SendLoopGuaranteedBundle
                             ? EncodeMessage(to, *queue[0].message, queue[0].type, NMFGuaranteed | NMFSentAlone)
                             : EncodeMessages(to, queue, 0, run, NMFGuaranteed);
      FlushQueuedRun(queue, run, id);
      ++sent;
      bytes += runBytes;
    }

    // Candidates, and the urgent damage updates at once.
    candidates.Resize(0);
    // Before this point no updates are ranked and the candidate list stays empty, so the loop
    // below just sends what is already queued.
    if (_serverState == NSSPlaying && player.clientState == NCSBriefingRead) {
      RankUpdates(candidates, player);
      for (int c = 0; c < candidates.Size(); ++c) {
        UpdateCandidate &candidate = candidates[c];
        if (!candidate.object || candidate.cls != NMCUpdateDamage) continue;
        // Both limits must be met. At a distance of 400 the relevance is 0.0025, so a raw error of
        // 10000 weighs 25 and is not urgent; it would take 40000.
        if (candidate.error < SendLoopUrgentError || candidate.rawError < SendLoopUrgentRaw) continue;
        candidate.done = true;
        const int32_t size = SendUpdate(player, candidate.object.GetRef(), candidate.cls, SendLoopUrgentFlags);
        // Urgent updates are not held back by the budget, but they use it up, leaving less for the
        // ordinary ones. A negative size means nothing was sent.
        if (size >= 0) ++sent, bytes += size;
      }
    }

    // The non-guaranteed queue, extended by the candidates in rank order.
    AutoArray<NetworkQueuedMessage> &loose = player._messageQueueNonGuaranteed;
    // The place in the ranked candidates, moved on by SendNextUpdate; the sample at the end starts
    // from it.
    int next = 0;
    bool empty = false;
    const bool bot = IsBotClient(to);
    for (;;) {
      if (!(empty && loose.Size() > 0)) {
        if (sent >= maxMessages || bytes >= maxBytes) break;
        if (loose.Size() == 0) {
          if (!SendNextUpdate(player, candidates, next)) {
            empty = true;
            break;
          }
          // A bot client's update is expected to bypass the queue, so there is nothing to bundle;
          // it counts as one message and no bytes.
          if (bot) {
            if (loose.Size() != 0)
              FailedAssertion(UpdateBookFile, SendLoopBotEmptyLine, "pInfo._messageQueueNonGuaranteed.Size() == 0");
            ++sent;
            continue;
          }
          if (loose.Size() == 0) {
            FailedAssertion(UpdateBookFile, SendLoopQueuedLine, "pInfo._messageQueueNonGuaranteed.Size() > 0");
            continue;
          }
        }
      }
      const int32_t first = QueuedMessageSize(loose[0]);
      // A message as large as a whole bundle goes alone, since nothing could share the bundle with
      // it.
      if (first >= SendLoopBundle || sent >= maxMessages || bytes >= maxBytes) {
        FlushQueuedRun(loose, 1, EncodeMessage(to, *loose[0].message, loose[0].type, NMFSentAlone));
        ++sent;
        bytes += first;
        continue;
      }
      int run = 0;
      int64_t runBytes = 0;
      for (;;) {
        // When the queued items are used up and room is left, the next candidate is queued, so the
        // bundle fills in rank order.
        if (run == loose.Size()) {
          if (empty || !SendNextUpdate(player, candidates, next)) {
            empty = true;
            break;
          }
          if (bot) FailedAssertion(UpdateBookFile, SendLoopBotBundleLine, "pInfo.dpid != 2");
          if (run == loose.Size()) continue;
        }
        const int32_t size = QueuedMessageSize(loose[run]);
        // The item that does not fit stays in the player's queue and opens the next bundle, or
        // waits for the next call if the budget is spent.
        if (runBytes + size > SendLoopBundle) break;
        runBytes += size;
        ++run;
      }
      // A bundle must take at least one item, or the queue would not shrink and the outer loop
      // would not advance.
      if (run == 0) run = 1, runBytes = first;
      FlushQueuedRun(loose, run, EncodeMessages(to, loose, 0, run, 0));
      ++sent;
      bytes += runBytes;
    }
    if (empty && loose.Size() > 0)
      FailedAssertion(UpdateBookFile, SendLoopLeftLine, "!empty || pInfo._messageQueueNonGuaranteed.Size() == 0");

    // The desynchronisation sample: the first unsent candidate's error.
    float sample = 0.0f;
    // Candidates are in falling order, so the first measured error from here on is the largest of
    // them. With none left the sample is 0.
    for (int c = next; c < candidates.Size(); ++c)
      if (candidates[c].error < SendLoopNeverSent) {
        sample = std::min(candidates[c].error, SendLoopDesyncCap);
        break;
      }
    player.desyncStats.Add(sample, 0.001f);
  }
}
