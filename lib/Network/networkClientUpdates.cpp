// The client's bookkeeping of the objects it simulates: the update message
// of one class created, filled and handed to the send routine, the records
// of the local objects, and the completions the transport reports.
#include <cstdint>
#include <utility>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkComponent.hpp"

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

unsigned ClientUpdateWord(const void *pointer) { return unsigned(reinterpret_cast<uintptr_t>(pointer)); }
}  // namespace

NetworkLocalObjectInfo *NetworkClientEndpoint::AddLocalObjectInfo(NetworkObject *object) {
  if (!object || object->GetNetworkId().creator == 0) return nullptr;
  NetworkLocalObjectInfo record;
  record.id = object->GetNetworkId();
  record.object = SoftLink<NetworkObject>(object);
  return &_localObjects[_localObjects.Add(std::move(record))];
}

NetworkLocalObjectInfo *NetworkClientEndpoint::FindObjectInfo(const NetworkId &id) {
  for (NetworkLocalObjectInfo &record : _localObjects)
    if (record.id.creator == id.creator && record.id.id == id.id) return &record;
  return nullptr;
}

int32_t NetworkClientEndpoint::UpdateObject(NetworkObject *object, int32_t cls, int32_t flags) {
  if (!object || _clientState < NCSMissionReceived) return -1;
  const NetworkId id = object->GetNetworkId();
  if (id.creator == 0) {
    LogErrorLine("Client: Nonnetwork object %x.", ClientUpdateWord(object));
    return -1;
  }
  if (!object->IsLocal()) {
    LogErrorLine("Update of nonlocal object %d:%d called", id.creator, id.id);
    return -1;
  }
  NetworkLocalObjectInfo *record = FindObjectInfo(id);
  if (!record || cls < 0 || cls >= NMCUpdateN) return -1;
  const int32_t type = object->GetNMType(cls);
  if (type == -1) return -1;
  return CreateUpdateMessage(*record, *object, cls, type, flags);
}

void NetworkClientEndpoint::UpdateObjectAllClasses(NetworkObject *object, int32_t flags) {
  if (!object) return;
  const NetworkId id = object->GetNetworkId();
  if (id.creator == 0) {
    LogErrorLine("Client: Nonnetwork object %x.", ClientUpdateWord(object));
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

int32_t NetworkClientEndpoint::CreateUpdateMessage(NetworkLocalObjectInfo &record, NetworkObject &object, int32_t cls,
                                                   int32_t type, int32_t flags) {
  const Ref<NetworkMessage> message(CreateMessage(type).release());
  if (!message) return -1;
  message->time = CurrentTimeMs();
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
  if (size >= 0) message->encodedSize = size;
  const NetworkId id = record.id;
  const int32_t result = SendNetworkMessage(1, message, type, flags);
  if (result == -1) return -1;
  // The record is found again by its id: nothing may hold a pointer into
  // the array across the hand-over.
  NetworkLocalObjectInfo *found = FindObjectInfo(id);
  if (!found) return message->encodedSize;
  NetworkUpdateInfo &info = found->updates[cls];
  if (result == 0) {
    info.ResetCreated();
    info.lastSentMsg = message;
    return message->encodedSize;
  }
  if (result != 1) FailedCheck(ClientUpdateFile, ClientUpdateQueuedLine, "dwMsgId == 1");
  // The queue item names the record by value, resolved when it is flushed.
  auto &queue = (flags & NMFGuaranteed) ? _messageQueue : _messageQueueNonGuaranteed;
  for (int i = queue.Size() - 1; i >= 0; --i)
    if (queue[i].message.GetRef() == message.GetRef()) {
      queue[i].localObject = id;
      queue[i].localClass = cls;
      break;
    }
  info.lastCreatedMsg = message;
  info.lastCreatedMsgId = 0;
  info.lastCreatedMsgTime = int32_t(GetAppTimeMs());
  info.nonGuaranteed = (flags & NMFGuaranteed) == 0;
  return message->encodedSize;
}

void NetworkClientEndpoint::OnSendComplete(uint32_t messageId, bool ok) {
  for (NetworkLocalObjectInfo &record : _localObjects)
    for (NetworkUpdateInfo &info : record.updates) {
      if (info.lastCreatedMsgId != messageId) continue;
      info.Complete(ok);
    }
}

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

int NetworkClientEndpoint::CountLostLocalObjects() const {
  int lost = 0;
  for (const NetworkLocalObjectInfo &record : _localObjects)
    if (!record.object.GetLink()) ++lost;
  return lost;
}
