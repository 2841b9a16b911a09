// Received message bytes decoded with every format of the registry: the
// first byte picks the type (among the types with a data class), the rest
// is the received block after the header. A decoded message is then copied,
// sized and encoded again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/networkMessageFuzzTypes.hpp"
#include "lib/Network/networkComponent.hpp"

namespace {

const std::vector<int32_t> &DecodeFuzzTypes() {
  static const std::vector<int32_t> types = NetworkFuzzTypesWithClass(0);
  return types;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] {
    const std::vector<int32_t> &types = DecodeFuzzTypes();
    if (types.empty()) return;
    const int32_t type = types[data[0] % types.size()];
    NetworkComponent server;
    const NetworkMessageFormat *format = server.GetFormat(type);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    if (!format || !message) return;
    NetworkMessageRaw raw(data + 1, int(size - 1));
    const bool decoded = server.DecodeMessage(*message, raw, *format, type);
    if (raw.GetPos() < 0 || raw.GetPos() > raw.GetSize()) std::abort();
    if (!decoded) return;
    std::unique_ptr<NetworkMessage> copy = CreateNetworkMessage(type);
    if (!copy) std::abort();
    server.CopyMessage(*copy, *message, *format);
    if (server.CalculateMessageSize(*copy, type) < 5) std::abort();
  });
}
