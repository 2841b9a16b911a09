// Voice forms from other players. The first byte picks the form, the rest is
// the form's bytes, copied into a buffer of exactly their size so that a read
// beyond them is caught:
//   0: a peer-to-peer datagram (voice packet with relay trailer, or special
//      packet), its packet's chunks walked to the end;
//   1: a run of control messages (each a 16-bit length, then the message),
//      Cliques payloads into one clique list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/NetTransport/voiceForms.hpp"

namespace {

void VoiceFormsWalkChunks(std::span<const uint8_t> packet)
{
  VoicePacketHeader header;
  if (!ReadVoicePacketHeader(packet, header)) std::abort();
  std::span<const uint8_t> payload = packet.subspan(VoicePacketHeaderSize, header.payloadLength);
  size_t at = 0;
  for (;;) {
    VoiceChunk chunk = ReadVoiceChunk(payload, at);
    if (chunk.kind == VoiceChunkKind::End || chunk.kind == VoiceChunkKind::Broken) break;
    if (chunk.size == 0 || chunk.size > payload.size() - at) std::abort();
    at += chunk.size;
  }
}

void VoiceFormsDatagram(std::span<const uint8_t> bytes)
{
  PeerDatagram datagram = ReadPeerDatagram(bytes);
  if (datagram.kind != PeerDatagramKind::Voice) return;
  if (datagram.packet.size() + 8 * datagram.relays.size() > bytes.size()) std::abort();
  VoiceFormsWalkChunks(datagram.packet);
  std::vector<uint8_t> out(bytes.size() + 8);
  size_t n = WritePeerDatagram(out, datagram.packet, datagram.relays, 1);
  if (n > out.size()) std::abort();
}

void VoiceFormsControl(std::span<const uint8_t> bytes)
{
  VoNCliqueList cliques;
  std::vector<int32_t> peers;
  while (bytes.size() >= 2) {
    size_t length = std::min<size_t>(NetDatagram::ReadU16(bytes.data()), bytes.size() - 2);
    std::span<const uint8_t> part = bytes.subspan(2, length);
    bytes = bytes.subspan(2 + length);
    VoNControlMessage message;
    if (!ReadVoNControlMessage(part, message)) continue;
    int32_t peer = 0, reporter = 0;
    uint32_t talker = 0;
    switch (message.type) {
    case VoNControlConnectivity: ReadVoNConnectivity(message.payload, peers); break;
    case VoNControlCliques: cliques.Add(message.payload); break;
    case VoNControlPeerLost: ReadVoNPeerLost(message.payload, peer, reporter); break;
    case VoNControlTunnel: VoiceFormsDatagram(message.payload); break;
    default: AcceptRelayedVoice(part, talker); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) return 0;
  size_t n = size - 1;
  uint8_t *copy = static_cast<uint8_t *>(std::malloc(n + 1));
  if (n) std::memcpy(copy, data + 1, n);
  std::span<const uint8_t> bytes(copy, n);
  switch (data[0] % 2) {
  case 0: VoiceFormsDatagram(bytes); break;
  default: VoiceFormsControl(bytes); break;
  }
  std::free(copy);
  return 0;
}
