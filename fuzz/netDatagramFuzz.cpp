// Arbitrary bytes as a received datagram: the receive checks, then for an
// accepted one a pooled message made from it and the extended
// acknowledgement read from its data. The input is copied into a block of
// exactly its size, so a read past the bytes given is caught.
#include "lib/NetTransport/netDatagram.hpp"
#include "lib/NetTransport/netMessagePool.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Ref<NetMessagePool> pool = new NetMessagePool();
  std::vector<uint8_t> bytes(data, data + size);
  if (NetDatagram::CheckReceived(bytes.data(), bytes.size()) != NetDatagram::Check::Accepted) return 0;
  const int length = NetDatagram::ReadU16(bytes.data());
  Ref<NetMessage> message = pool->NewMessage(length - int(NetDatagram::HeaderSize));
  if (!message) return 0;
  message->SetFromDatagram(bytes.data());
  if (message->GetLength() != length) std::abort();
  NetDatagram::AckPayload payload;
  if (NetDatagram::ReadAckPayload(message->GetData(), uint32_t(message->GetDataLength()), payload)) {
    uint32_t bits = 0;
    for (uint32_t i = 0; i < payload.wordCount; ++i) bits ^= payload.Word(i);
    if (payload.wordCount && NetDatagram::AckPayloadHeader + 4 * payload.wordCount > uint32_t(message->GetDataLength()))
      std::abort();
    (void)bits;
  }
  pool->ReleaseMessage(message);
  return 0;
}
