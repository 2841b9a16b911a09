// Received blocks of arbitrary bytes (single messages and bundles) handed
// to a client's receive callback, over a client that holds the server's
// formats: some during the transport's receive pump (handled in the next
// update, after the transport has scrubbed the bytes), some directly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  NetworkClientEndpoint client(nullptr, RString("fuzz"), RString());
  if (!pair.client) return 0;
  clienttest::ReceiveServerFormats(client);
  FuzzBytes in(data, size);
  for (int block = 0; block < 16 && in.More(); ++block) {
    const uint8_t mode = in.Byte();
    const int length = in.Byte() | (mode & 0x30) << 4;
    std::vector<uint8_t> bytes;
    // Bundles are common: the type 3 in front of the bytes.
    if (mode & 1) bytes.push_back(3);
    for (int i = 0; i < length && in.More(); ++i) bytes.push_back(in.Byte());
    if (bytes.empty()) continue;
    if (mode & 2) {
      NetworkClientEndpoint::OnUserMessage(reinterpret_cast<const char *>(bytes.data()), int32_t(bytes.size()),
                                           &client);
    } else {
      pair.client->inbox.push_back(bytes);
      client.OnUpdate();
    }
  }
  client.OnUpdate();
  return 0;
}
