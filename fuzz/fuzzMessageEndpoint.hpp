#pragma once
// The endpoint of the message fuzz targets that take received data objects
// into message objects: it knows network objects by their ids and one
// brain, and the AI type of the persons and entities those targets make
// (no configuration, no model); and the steps those targets share: a
// received block decoded, taken into a message object and sent back out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkComponent.hpp"

class FuzzMessageEndpoint : public NetworkComponent {
public:
  NetworkObject *GetObject(const NetworkId &id) const override {
    const auto found = objects.find({id.creator, id.id});
    return found == objects.end() ? nullptr : found->second;
  }
  AIBrain *GetBrain(const NetworkId &id) const override { return brain && id == brainId ? brain : nullptr; }
  // The object is known by the id, which it takes as its own.
  void Know(NetworkObject *object, const NetworkId &id) {
    object->SetNetworkId(id);
    objects[{id.creator, id.id}] = object;
  }
  // A new object known by the id, held by the caller.
  template <class T>
  Ref<T> Known(T *object, const NetworkId &id) {
    Ref<T> held = object;
    Know(object, id);
    return held;
  }
  std::map<std::pair<int32_t, int32_t>, NetworkObject *> objects;
  AIBrain *brain = nullptr;
  NetworkId brainId;
};

class FuzzMessagePersonType : public EntityAIType {
public:
  FuzzMessagePersonType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// The block (what follows a message's header) decoded with the type's
// format into a new data object, taken into the object, then the object
// sent out into a fresh data object; received runs between the two
// transfers. Nothing more after a block that does not decode, or without
// an object.
template <class Received>
void FuzzMessageReceiveAndSend(FuzzMessageEndpoint &endpoint, int32_t type, const uint8_t *block, size_t size,
                               NetworkSimpleObject *object, Received received) {
  const NetworkMessageFormat *format = endpoint.GetFormat(type);
  std::unique_ptr<NetworkMessage> message = endpoint.CreateMessage(type);
  if (!format || !message) std::abort();
  NetworkMessageRaw raw(block, int(size));
  if (!endpoint.DecodeMessage(*message, raw, *format, type) || !object) return;
  NetworkMessageContext receiving(message.get(), format, NMCCreate, false);
  receiving.SetComponent(&endpoint);
  (void)object->TransferMsg(receiving);
  received();
  std::unique_ptr<NetworkMessage> sent = endpoint.CreateMessage(type);
  NetworkMessageContext sending(sent.get(), format, NMCCreate, true);
  sending.SetComponent(&endpoint);
  (void)object->TransferMsg(sending);
}
