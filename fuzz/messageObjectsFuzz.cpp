// Received LocalizedChat data objects (179) taken into message objects: the
// first byte picks what the endpoint answers for the ids (an object, a
// network object that is no object, a unit's brain, or nothing, by the id's
// low bits), the rest is the received block after the header, decoded with
// the registry's format. Every link and reference the message object took
// must be given back when it is destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Objects/object.hpp"

namespace {

class MofThing : public Object {
public:
  MofThing() : Object(nullptr, CreateObjectId{}) {}
  NetworkId GetNetworkId() const override { return {2, 8}; }
  void SetNetworkId(const NetworkId &) override {}
};

// A network object of no object class.
class MofBare : public NetworkObject {
public:
  ObjectId GetObjectId() const override { return ObjectId(); }
  NetworkId GetNetworkId() const override { return {3, 9}; }
  void SetNetworkId(const NetworkId &) override {}
  Vector3P GetPosition() const override { return Vector3P(0, 0, 0); }
  bool IsLocal() const override { return true; }
  void SetLocal(bool) override {}
};

class MofEndpoint : public NetworkComponent {
public:
  explicit MofEndpoint(uint8_t pick) : _pick(pick) {
    unit = new AIUnit(nullptr);
    unit->SetAINetworkId({2, 7});
    thing = new MofThing();
    bare = new MofBare();
  }
  NetworkObject *GetObject(const NetworkId &id) const override {
    switch ((uint32_t(id.id) + _pick) % 3) {
    case 0: return thing.GetRef();
    case 1: return bare.GetRef();
    default: return nullptr;
    }
  }
  AIBrain *GetBrain(const NetworkId &id) const override {
    return ((uint32_t(id.id) ^ _pick) & 1) ? unit.GetRef() : nullptr;
  }
  Ref<AIUnit> unit;
  Ref<MofThing> thing;
  Ref<MofBare> bare;

private:
  uint8_t _pick;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] {
    MofEndpoint endpoint(data[0]);
    const NetworkMessageFormat *format = endpoint.GetFormat(NMTLocalizedChat);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTLocalizedChat);
    if (!format || !message) std::abort();
    NetworkMessageRaw raw(data + 1, int(size - 1));
    if (!endpoint.DecodeMessage(*message, raw, *format, NMTLocalizedChat)) return;
    const int32_t thingCount = endpoint.thing->RefCounter();
    const int32_t bareCount = endpoint.bare->RefCounter();
    {
      LocalizedChatMessage chat;
      NetworkMessageContext context(message.get(), format, NMCCreate, false);
      context.SetComponent(&endpoint);
      if (TransferFailed(chat.TransferMsg(context))) std::abort();
      const auto &received = static_cast<const NetworkMessageLocalizedChat &>(*message);
      if (chat.units.Size() != received.units.Size()) std::abort();
      if (chat.sender.GetLink() && chat.sender.GetLink() != endpoint.unit.GetRef()) std::abort();
      // Sent back, the links give ids of the same count.
      NetworkMessageLocalizedChat echo;
      NetworkMessageContext out(&echo, format, NMCCreate, true);
      if (TransferFailed(chat.TransferMsg(out))) std::abort();
      if (echo.units.Size() != chat.units.Size()) std::abort();
    }
    // Every count taken was given back; the unit's link tracker is freed.
    if (endpoint.thing->RefCounter() != thingCount || endpoint.bare->RefCounter() != bareCount) std::abort();
    if (endpoint.unit->GetTracker() != nullptr) std::abort();
  });
}
