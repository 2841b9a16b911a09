// Received format messages (type 1) handed to a client's received formats,
// then received bytes decoded with the format that results. The first byte
// picks the message type the format is taken for (among the types with a
// data class); the bytes after it are the format message's items, and
// whatever the format message leaves unread is the message decoded with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/networkMessageFuzzTypes.hpp"
#include "lib/Network/networkFormatExchange.hpp"

namespace {

// A client endpoint whose formats from type 4 on are the received ones.
class ReceivedFormatsFuzzClient : public NetworkComponent {
public:
  ReceivedFormatsFuzzClient() : received(own) {}
  const NetworkMessageFormat *GetFormat(int32_t type) const override { return received.GetFormat(type); }
  void InitMessageDefaults(NetworkMessage &message, int32_t type) override {
    received.InitMessageDefaults(message, type);
  }
  NetworkComponent own;
  NetworkReceivedFormats received;
};

const std::vector<int32_t> &ReceivedFormatsFuzzTypes() {
  static const std::vector<int32_t> types = NetworkFuzzTypesWithClass(4);
  return types;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] {
    const std::vector<int32_t> &types = ReceivedFormatsFuzzTypes();
    if (types.empty()) return;
    const int32_t type = types[data[0] % types.size()];
    ReceivedFormatsFuzzClient client;
    std::unique_ptr<NetworkMessage> formatMessage = CreateNetworkMessage(NMTMsgFormat);
    auto *received = dynamic_cast<NetworkMessageMsgFormat *>(formatMessage.get());
    if (!received) std::abort();
    NetworkMessageRaw raw(data + 1, int(size - 1));
    if (!client.DecodeMessage(*received, raw, *client.GetFormat(NMTMsgFormat), NMTMsgFormat)) return;
    received->index = type;
    client.received.Receive(*received);
    const NetworkMessageFormat *format = client.GetFormat(type);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    if (!format || !message) std::abort();
    // No received item may be bound to a member of another data type.
    const NetworkMessageFormat *own = client.own.GetFormat(type);
    for (int i = 0; i < format->Size(); ++i) {
      if (!(*format)[i].IsBound()) continue;
      const int mine = own->FindItem((*format)[i].name.Data());
      if (mine < 0 || (*own)[mine].type != (*format)[i].type) std::abort();
    }
    client.DecodeMessage(*message, raw, *format, type);
    if (raw.GetPos() < 0 || raw.GetPos() > raw.GetSize()) std::abort();
    client.CalculateMessageSize(*message, type);
  });
}
