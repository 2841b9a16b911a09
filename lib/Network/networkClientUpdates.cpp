// The client's bookkeeping of the objects it simulates: the update message
// of one class created, filled and handed to the send routine, the records
// of the local objects, and the completions the transport reports.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkUpdateInfo.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/entityList.hpp"

namespace {
// The source positions of the client bookkeeping's checks.
constexpr const char *ClientUpdateFile = "Lib/Network/networkClient";
constexpr int ClientUpdateCompleteLine = 3001;
constexpr int ClientUpdateObjectMessageLine = 3002;
constexpr int ClientUpdateQueuedLine = 3003;
constexpr int ClientUpdateCheckLine = 3004;
// The type of the client info's second class, which is never sent as an
// update.
constexpr int32_t ClientUpdateSkippedType = 234;

}  // namespace

// Starts the bookkeeping for one object and returns a pointer into the array, good only until a
// record is added or deleted. An object without a network id gets none. No search for an existing
// record is made, and FindObjectInfo would return the earlier of two. The soft link lets
// PrepareNextUpdate notice later that the object is gone.
NetworkLocalObjectInfo *NetworkClientEndpoint::AddLocalObjectInfo(NetworkObject *object) {
  if (!object || object->GetNetworkId().creator == 0) return nullptr;
  NetworkLocalObjectInfo record;
  record.id = object->GetNetworkId();
  record.object = SoftLink<NetworkObject>(object);
  return &_localObjects[_localObjects.Add(std::move(record))];
}

// Compares both halves of the id, since the number alone is unique only per creator. The pointer
// must not be kept while records may be added or deleted; callers look it up again instead.
NetworkLocalObjectInfo *NetworkClientEndpoint::FindObjectInfo(const NetworkId &id) {
  for (NetworkLocalObjectInfo &record : _localObjects)
    if (record.id.creator == id.creator && record.id.id == id.id) return &record;
  return nullptr;
}

// Sends one class of one local object. The answer is the size of the message, or -1 if nothing was
// handed over. Before the mission has been received, updates are refused without a log line.
int32_t NetworkClientEndpoint::UpdateObject(NetworkObject *object, int32_t cls, int32_t flags) {
  if (!object || _clientState < NCSMissionReceived) return -1;
  const NetworkId id = object->GetNetworkId();
  if (id.creator == 0) {
    LogErrorLine("Client: Nonnetwork object %x.", NetworkLogWord(object));
    return -1;
  }
  if (!object->IsLocal()) {
    LogErrorLine("Update of nonlocal object %d:%d called", id.creator, id.id);
    return -1;
  }
  NetworkLocalObjectInfo *record = FindObjectInfo(id);
  // The class later indexes the record's updates, so its range is checked here.
  if (!record || cls < 0 || cls >= NMCUpdateN) return -1;
  const int32_t type = object->GetNMType(cls);
  // A type of -1 means that the object has no message for this class.
  if (type == -1) return -1;
  return CreateUpdateMessage(*record, *object, cls, type, flags);
}

// Sends the whole state of an object, class by class. It tests neither the client state nor
// whether the object is local, so the caller answers for both. The first class that fails ends the
// loop and later classes are not sent.
void NetworkClientEndpoint::UpdateObjectAllClasses(NetworkObject *object, int32_t flags) {
  if (!object) return;
  const NetworkId id = object->GetNetworkId();
  if (id.creator == 0) {
    LogErrorLine("Client: Nonnetwork object %x.", NetworkLogWord(object));
    return;
  }
  for (int32_t cls = 0; cls < NMCUpdateN; ++cls) {
    const int32_t type = object->GetNMType(cls);
    if (type == -1 || type == ClientUpdateSkippedType) continue;
    // The record is looked up per class: nothing here adds one, but the
    // send of one class may run a handler when the manager is the server.
    NetworkLocalObjectInfo *record = FindObjectInfo(id);
    if (!record || CreateUpdateMessage(*record, *object, cls, type, flags) < 0) return;
  }
}

namespace {
// Sends the full state of every turret object of a walk over an entity's
// weapon holders (the holder of the entity's own weapons has none).
class NetworkClientUpdateTurret : public ITurretFunc {
public:
  explicit NetworkClientUpdateTurret(NetworkClientEndpoint &client) : _client(client) {}
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (context._turret) _client.UpdateObjectAllClasses(context._turret, NMFGuaranteed);
    return false;
  }

private:
  NetworkClientEndpoint &_client;
};

void UpdateEntity(NetworkClientEndpoint &client, Object *entity) {
  // Entities without a network id are passed over quietly here; UpdateObjectAllClasses would log
  // an error for each.
  if (!entity || entity->GetNetworkId().creator == 0) return;
  client.UpdateObjectAllClasses(entity, NMFGuaranteed);
  // Turrets are network objects of their own, so the entity's update is followed by one for each
  // turret found.
  if (EntityAIFull *withTurrets = CastToEntityAIFull(entity)) {
    NetworkClientUpdateTurret turrets(client);
    withTurrets->ForEachTurret(turrets);
  }
}
}  // namespace

bool NetworkClientEndpoint::UpdateEntityArray(const RefArray<Object> &array) {
  for (int i = 0; i < array.Size(); ++i) UpdateEntity(*this, array[i].GetRef());
  return false;
}

bool NetworkClientEndpoint::UpdateEntityRange(const EntityList &list, int first, int end) {
  // The range is clipped to the list: from -2 to 10 in a list of four visits the entries 0 to 3.
  // The size is read again on each turn.
  for (int i = std::max(first, 0); i < end && i < list.Size(); ++i) UpdateEntity(*this, list[i].GetRef());
  return false;
}

// Covers each level of the holder in turn. A true answer from a range would stop the walk.
bool NetworkClientEndpoint::UpdateEntityLists(const EntitiesDistributed &holder) {
  for (int level = 0; level < EntitiesDistributed::NLevels; ++level) {
    const EntityList &list = holder.Level(level);
    if (UpdateEntityRange(list, 0, list.Size())) return true;
  }
  return false;
}

// The common path of updates: create the message, let the object fill it, hand it over, and note
// the outcome in the record. It returns the message's encodedSize, or -1 if the message could not
// be built or sent.
int32_t NetworkClientEndpoint::CreateUpdateMessage(NetworkLocalObjectInfo &record, NetworkObject &object, int32_t cls,
                                                   int32_t type, int32_t flags) {
  // The reference keeps the message alive across the hand-over, and the record shares it
  // afterwards.
  const Ref<NetworkMessage> message(CreateMessage(type).release());
  if (!message) return -1;
  message->time = CurrentTimeMs();
  // The last argument selects writing into the message. CollectUpdateCandidates passes false to
  // read an earlier one.
  NetworkMessageContext context(message, GetFormat(type), NetworkMessageClass(cls), true);
  context.SetComponent(this);
  if (object.TransferMsg(context) != TMOK) return -1;
  auto *objectMessage = dynamic_cast<NetworkMessageNetworkObject *>(message.GetRef());
  if (!objectMessage) {
    FailedCheck(ClientUpdateFile, ClientUpdateObjectMessageLine,
                "dynamic_cast<NetworkMessageNetworkObject *>(ctx.GetNetworkMessage())");
    return -1;
  }
  objectMessage->guaranteed = (flags & NMFGuaranteed) != 0;
  // The estimate goes into the header before the hand-over, so that the
  // answer and the cut of the bundles agree.
  const int size = CalculateMessageSize(*message, type);
  // A negative estimate means that no size could be found, and the message's own value stays.
  if (size >= 0) message->encodedSize = size;
  // The id is copied because the record may have moved or gone once the send routine returns.
  const NetworkId id = record.id;
  const int32_t result = SendNetworkMessage(1, message, type, flags);
  if (result == -1) return -1;
  // The record is found again by its id: nothing may hold a pointer into
  // the array across the hand-over.
  NetworkLocalObjectInfo *found = FindObjectInfo(id);
  // The record vanished during the hand-over, but the message did go out, so its size is still
  // reported.
  if (!found) return message->encodedSize;
  NetworkUpdateInfo &info = found->updates[cls];
  // A result of 0 means sent at once: nothing is left pending, and the message becomes the state
  // against which later errors are measured.
  if (result == 0) {
    info.ResetCreated();
    info.lastSentMsg = message;
    return message->encodedSize;
  }
  if (result != 1) FailedCheck(ClientUpdateFile, ClientUpdateQueuedLine, "dwMsgId == 1");
  // The queue item names the record by value, resolved when it is flushed.
  auto &queue = (flags & NMFGuaranteed) ? _messageQueue : _messageQueueNonGuaranteed;
  // Searched from the back, where a message just queued is found soonest. The id and class stored
  // here are how FlushQueue gets back to the record.
  for (int i = queue.Size() - 1; i >= 0; --i)
    if (queue[i].message.GetRef() == message.GetRef()) {
      queue[i].localObject = id;
      queue[i].localClass = cls;
      break;
    }
  // From here the class counts as pending, and CollectUpdateCandidates skips it until the message
  // is completed or given up. The id is 0 until FlushQueue knows the real one; the time is what
  // CheckPendingUpdates measures from.
  info.lastCreatedMsg = message;
  info.lastCreatedMsgId = 0;
  info.lastCreatedMsgTime = int32_t(GetAppTimeMs());
  info.nonGuaranteed = (flags & NMFGuaranteed) == 0;
  return message->encodedSize;
}

// One transport message may bundle several updates, so the search does not stop at the first
// match: if a bundle with id 41 carried three updates, three infos are completed.
void NetworkClientEndpoint::OnSendComplete(uint32_t messageId, bool ok) {
  for (NetworkLocalObjectInfo &record : _localObjects)
    for (NetworkUpdateInfo &info : record.updates) {
      if (info.lastCreatedMsgId != messageId) continue;
      info.Complete(ok);
    }
}

// A consistency check: the stored message of each live object must name that object. For each
// class the pending message is examined, or the last sent one if none is pending. The first
// mismatch is logged and ends the check.
bool NetworkClientEndpoint::CheckLocalObjectMessages() const {
  for (const NetworkLocalObjectInfo &record : _localObjects) {
    NetworkObject *object = record.object.GetLink();
    if (!object) continue;
    const NetworkId id = object->GetNetworkId();
    for (const NetworkUpdateInfo &info : record.updates) {
      const bool created = info.lastCreatedMsg.NotNull();
      const NetworkMessage *message = created ? info.lastCreatedMsg.GetRef() : info.lastSentMsg.GetRef();
      const auto *objectMessage = dynamic_cast<const NetworkMessageNetworkObject *>(message);
      if (!objectMessage) continue;
      if (objectMessage->objectCreator != id.creator || objectMessage->objectId != id.id) {
        FailedCheck(ClientUpdateFile, ClientUpdateCheckLine, created ? "lastCreatedMsg is bad" : "lastSentMsg is bad");
        return false;
      }
    }
  }
  return true;
}

// Counts the records whose object is gone and which PrepareNextUpdate has yet to report and
// delete.
int NetworkClientEndpoint::CountLostLocalObjects() const {
  int lost = 0;
  for (const NetworkLocalObjectInfo &record : _localObjects)
    if (!record.object.GetLink()) ++lost;
  return lost;
}

namespace {
// The bundle limits are compared with sums of encodedSize. A single message that reaches its limit
// is sent alone.
constexpr int ClientGuaranteedBundleLimit = 512;
constexpr int ClientBundleLimit = 256;
constexpr float ClientErrorThreshold = 0.01f;
constexpr float ClientUrgentDamageError = 10000.0f;
constexpr int32_t ClientPendingGiveUpMs = 5000;

int ClientQueuedSize(const NetworkQueuedMessage &entry) { return entry.message ? entry.message->encodedSize : 0; }

// The end of the longest run of entries from first whose sizes add up to at
// most the limit (at least one entry).
int ClientBundleEnd(const AutoArray<NetworkQueuedMessage> &queue, int first, int limit) {
  // With sizes 200, 250 and 100 and a limit of 512, the first two make 450 and the third would
  // make 550, so the end is first + 2. A first entry of 600 still yields first + 1, which keeps
  // the caller's loop moving.
  int end = first, total = 0;
  while (end < queue.Size() && total + ClientQueuedSize(queue[end]) <= limit) total += ClientQueuedSize(queue[end++]);
  return end > first ? end : first + 1;
}
}  // namespace

// The budget for one call of PrepareNextUpdate. If the manager also holds the server, both limits
// are the largest int32_t, in effect none.
void NetworkClientEndpoint::GetSendLimits(int32_t &messages, int32_t &bytes) const {
  NetworkManager *parent = GetParent();
  if (parent && parent->HasServer()) {
    messages = bytes = 2147483647;
    return;
  }
  messages = 26;
  bytes = 1024;
}

// Sends the entries from first up to, but not including, last as one transport message, ties its
// id to the records and removes the entries. The return value is the sum of the estimates, which
// the caller counts against its budget even if the send failed.
int NetworkClientEndpoint::FlushQueue(AutoArray<NetworkQueuedMessage> &queue, int first, int last, int32_t flags) {
  // The estimates are counted before the encoder writes the real sizes.
  int total = 0;
  for (int i = first; i < last; ++i) total += ClientQueuedSize(queue[i]);
  const int32_t sent = EncodeMessages(1, queue, first, last, flags);
  for (int i = first; i < last; ++i) {
    const NetworkQueuedMessage &entry = queue[i];
    // A negative class marks an entry that belongs to no object record, so there is nothing to
    // note.
    if (entry.localClass < 0) continue;
    NetworkLocalObjectInfo *record = FindObjectInfo(entry.localObject);
    if (!record) continue;
    NetworkUpdateInfo &info = record->updates[entry.localClass];
    if (info.lastCreatedMsg.GetRef() != entry.message.GetRef()) {
      LogErrorLine("Last created message is bad:");
      LogErrorLine("  sending message: %x (type %d), id = %x", NetworkLogWord(entry.message.GetRef()), entry.type,
                   unsigned(sent));
      LogErrorLine("  attached object info: %x", NetworkLogWord(&info));
      LogErrorLine("  last created message: %x, id = %x", NetworkLogWord(info.lastCreatedMsg.GetRef()),
                   info.lastCreatedMsgId);
      LogErrorLine("  last sent message: %x", NetworkLogWord(info.lastSentMsg.GetRef()));
      // The record is made to follow the entry that really leaves, so the id and the completion
      // apply to that message.
      info.lastCreatedMsg = entry.message;
    }
    // An entry the encoder left out for want of a format never reached
    // the server: it is refused like a failed send.
    if (sent == -1 || !GetFormat(entry.type))
      info.ResetCreated();
    else
      info.lastCreatedMsgId = uint32_t(sent);
  }
  // The entries go even after a failed send. Object updates are not lost by this: their pending
  // mark was reset above, so a later collection can choose them again with fresh state.
  queue.Delete(first, last - first);
  return total;
}

// Lists the classes that have drifted far enough from what was last sent, worst first. The
// candidates hold pointers to the records, so no record may be added or deleted while the list is
// in use.
void NetworkClientEndpoint::CollectUpdateCandidates(UpdateCandidateList &list) {
  list.Clear();
  for (NetworkLocalObjectInfo &record : _localObjects) {
    NetworkObject *object = record.object.GetLink();
    if (!object) continue;
    for (int32_t cls = 0; cls < NMCUpdateN; ++cls) {
      NetworkUpdateInfo &info = record.updates[cls];
      // One update per class may be under way. A newer state waits until that one is settled.
      if (info.lastCreatedMsg) continue;
      const int32_t type = object->GetNMType(cls);
      if (type == -1 || type == ClientUpdateSkippedType) continue;
      // A class that was never sent gets the largest float, which puts it ahead of ordinary
      // errors.
      float error = 3.4028235e38f;
      if (info.lastSentMsg) {
        const NetworkMessageFormat *format = GetFormat(type);
        if (!format) {
          LogErrorLine("Client: Bad message %d(%s) format", type, NetworkMessageTypeName(type).Data());
          continue;
        }
        // The last sent message is opened for reading, and the object compares its present state
        // with it.
        NetworkMessageContext context(info.lastSentMsg, format, NetworkMessageClass(cls), false);
        context.SetComponent(this);
        error = object->CalculateError(context);
        if (!std::isfinite(error))
          LogErrorLine("Client: Infinite error %g detected on %s", double(error), object->GetDebugName().Data());
      }
      // Written as a negation so that a NaN is dropped as well, which would also upset the sort
      // below. An infinite error passes. An error of 0.02 is taken, one of 0.005 is not.
      if (!(error > ClientErrorThreshold)) continue;
      if (!std::isfinite(error))
        LogErrorLine("Client: Infinite error error %g, caught on %s", double(error), object->GetDebugName().Data());
      list.Add(UpdateCandidate{&record, cls, error, false});
    }
  }
  std::sort(list.begin(), list.end(),
            [](const UpdateCandidate &a, const UpdateCandidate &b) { return a.error > b.error; });
}

// Moves index past each candidate it looks at, so after a true answer index - 1 is the one
// prepared. Candidates that fail are marked done as well and are not tried again in this call.
bool NetworkClientEndpoint::PrepareNextCandidate(UpdateCandidateList &list, int &index) {
  while (index < list.Size()) {
    UpdateCandidate &candidate = list[index++];
    if (candidate.done) continue;
    candidate.done = true;
    NetworkObject *object = candidate.record->object.GetLink();
    if (object && UpdateObject(object, candidate.cls, 0) >= 0) return true;
  }
  return false;
}

// One round of sending within the budget: first the guaranteed queue, then the reports of vanished
// objects, then urgent damage, and last the other updates by size of error, bundled where they
// fit.
void NetworkClientEndpoint::PrepareNextUpdate() {
  int32_t maxMessages = 0, maxBytes = 0;
  GetSendLimits(maxMessages, maxBytes);
  int32_t m = 0;
  // The sum is 64 bits wide because the limit itself may be the largest int32_t, and the last
  // message is added on top of it.
  int64_t b = 0;
  // The budget is tested before each flush, so the last one may overrun it: at 1000 of 1024 bytes
  // a bundle of 500 still leaves and the sum becomes 1500. Entries leave from the front, in their
  // queued order.
  while (_messageQueue.Size() > 0 && m < maxMessages && b < maxBytes) {
    // A message of 511 may share a bundle; one of 512 or more goes alone and is flagged so.
    const bool bundle = ClientQueuedSize(_messageQueue[0]) < ClientGuaranteedBundleLimit;
    const int end = bundle ? ClientBundleEnd(_messageQueue, 0, ClientGuaranteedBundleLimit) : 1;
    b += FlushQueue(_messageQueue, 0, end, bundle ? NMFGuaranteed : NMFGuaranteed | NMFSentAlone);
    ++m;
  }
  // Guaranteed messages leave in earlier states too, but object updates wait for this one.
  if (_clientState != NCSBriefingRead) return;

  // The index advances only past records that stay, since a deletion moves the next record into
  // the same place. This runs before the candidates are collected, because they point into the
  // array.
  for (int i = 0; i < _localObjects.Size();) {
    if (_localObjects[i].object.GetLink()) {
      ++i;
      continue;
    }
    const NetworkId id = _localObjects[i].id;
    DeleteObjectMessage message;
    message.creator = id.creator;
    message.id = id.id;
    SendMsgToServerGuaranteed(&message);
    if (IsOnScreenDiagnostics())
      NetworkLog("Client: local object destroyed (object not found) %d:%d", id.creator, id.id);
    _localObjects.Delete(i);
  }

  UpdateCandidateList candidates;
  CollectUpdateCandidates(candidates);
  for (UpdateCandidate &candidate : candidates) {
    // Damage with an error of 10000 or more is sent guaranteed, without regard to the remaining
    // budget, though it counts against it. Damage that was never sent qualifies too, by its
    // largest float error.
    if (candidate.cls != NMCUpdateDamage || candidate.error < ClientUrgentDamageError) continue;
    // Marked before sending, so that the loop below does not prepare the same class again.
    candidate.done = true;
    NetworkObject *object = candidate.record->object.GetLink();
    const int32_t size = object ? UpdateObject(object, candidate.cls, NMFGuaranteed | 2) : -1;
    if (size >= 0) ++m, b += size;
  }

  NetworkManager *parent = GetParent();
  const bool alsoServer = parent && parent->HasServer();
  int next = 0;
  bool taken = false, closing = false;
  for (;;) {
    if (_messageQueueNonGuaranteed.Size() == 0 || !taken) {
      // With the budget used, messages queued earlier in the frame
      // still leave (their records would otherwise wait at id 0), but no
      // further candidate is prepared.
      if (m >= maxMessages || b >= maxBytes) {
        if (_messageQueueNonGuaranteed.Size() == 0) break;
        closing = true;
      }
      if (_messageQueueNonGuaranteed.Size() == 0) {
        if (!PrepareNextCandidate(candidates, next)) break;
        taken = true;
        // With the server in the same manager the update is handed over without queueing, so there
        // is nothing to flush. The turn is counted and the next candidate follows.
        if (alsoServer) {
          ++m;
          continue;
        }
        if (_messageQueueNonGuaranteed.Size() == 0) {
          UpdateCandidate &prepared = candidates[next - 1];
          LogErrorLine("PrepareNextUpdate - no message was prepared - next %d, object 0x%x", next - 1,
                       NetworkLogWord(&prepared));
          // The same candidate once more; its answer is not counted again.
          if (NetworkObject *object = prepared.record->object.GetLink()) UpdateObject(object, prepared.cls, 0);
          ++m;
          continue;
        }
      }
    }
    // The default is one message on its own, used when the first entry reaches the bundle limit or
    // the budget is spent.
    int end = 1;
    int32_t flags = NMFSentAlone;
    if (ClientQueuedSize(_messageQueueNonGuaranteed[0]) < ClientBundleLimit && m < maxMessages && b < maxBytes) {
      flags = 0;
      int total = 0;
      end = 0;
      for (;;) {
        // At the end of the queue another candidate is prepared, and the next turn measures what
        // it queued. With entries of 100, 120 and 60, the first two make 220 and the third would
        // make 280, above 256; it stays queued and opens the next bundle.
        if (end == _messageQueueNonGuaranteed.Size() && (closing || !PrepareNextCandidate(candidates, next))) break;
        if (end == _messageQueueNonGuaranteed.Size()) continue;
        const int size = ClientQueuedSize(_messageQueueNonGuaranteed[end]);
        if (total + size > ClientBundleLimit) break;
        total += size;
        ++end;
      }
      if (end == 0) end = 1;
    }
    b += FlushQueue(_messageQueueNonGuaranteed, 0, end, flags);
    ++m;
  }
  // Both exits of the loop are taken with an empty queue, which this check confirms.
  if (_messageQueueNonGuaranteed.Size() != 0)
    FailedAssertion(ClientUpdateFile, ClientUpdateQueuedLine, "!empty || _messageQueueNonGuaranteed.Size() == 0");
}

// Frees updates whose completion has not come, so that their class can be sent again. It uses the
// same clock as CreateUpdateMessage. An update created at 1000 is still kept at 6000 and given up
// at 6001.
void NetworkClientEndpoint::CheckPendingUpdates() {
  const int32_t now = int32_t(GetAppTimeMs());
  for (NetworkLocalObjectInfo &record : _localObjects)
    for (NetworkUpdateInfo &info : record.updates) {
      if (!info.lastCreatedMsg || now - info.lastCreatedMsgTime <= ClientPendingGiveUpMs) continue;
      LogErrorLine("Client: Network message %x (update info %x) is pending", info.lastCreatedMsgId,
                   NetworkLogWord(&info));
      info.ResetCreated();
    }
}
