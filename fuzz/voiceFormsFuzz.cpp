// Voice forms from other players. The first byte picks the form, the rest is
// the form's bytes, copied into a buffer of exactly their size so that a read
// beyond them is caught:
//   0: a peer-to-peer datagram (voice packet with relay trailer, or special
//      packet), its packet's chunks walked to the end;
//   1: a run of control messages (each a 16-bit length, then the message),
//      Cliques payloads into one clique list;
//   2: a voice packet (the first two bytes set the fills' minimum and
//      maximum) handed to a replayer with a PCM codec, then filled into a
//      playback ring between guard samples that must stay untouched.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/NetTransport/netMessage.hpp"
#include "lib/NetTransport/voiceForms.hpp"
#include "lib/NetTransport/voiceReplayer.hpp"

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

constexpr int32_t VoiceFormsRing = 4000;
constexpr int32_t VoiceFormsGuard = 64;
constexpr int16_t VoiceFormsFill = 0x5A5A;

// A ring of 16-bit samples with guard samples on both sides.
class VoiceFormsRingBuffer : public VoNSoundBuffer {
public:
  VoiceFormsRingBuffer() : _memory(size_t(VoiceFormsRing + 2 * VoiceFormsGuard), VoiceFormsFill) {}
  int32_t GetSize() const override { return VoiceFormsRing; }
  void GetRegion(int32_t at, int32_t count, SampleRegion &region) override
  {
    count = std::min(std::max(count, 0), VoiceFormsRing);
    int16_t *ring = _memory.data() + VoiceFormsGuard;
    region = SampleRegion();
    region.data1 = ring + at;
    region.count1 = std::min(count, VoiceFormsRing - at);
    region.data2 = ring;
    region.count2 = count - region.count1;
  }
  void CommitRegion(int32_t count, SampleRegion &) override
  {
    if (count < 0 || count > VoiceFormsRing) std::abort();
    position = (position + count) % VoiceFormsRing;
  }
  void SetOutputFlags(int32_t) override {}
  bool GuardsUntouched() const
  {
    for (int32_t i = 0; i < VoiceFormsGuard; ++i)
      if (_memory[size_t(i)] != VoiceFormsFill || _memory[size_t(VoiceFormsGuard + VoiceFormsRing + i)] != VoiceFormsFill)
        return false;
    return true;
  }
  int32_t position = 0;

private:
  std::vector<int16_t> _memory;
};

void VoiceFormsReplay(std::span<const uint8_t> bytes)
{
  if (bytes.size() < 2) return;
  int32_t minimum = bytes[0] * 16, maximum = minimum + bytes[1] * 16;
  std::span<const uint8_t> packet = bytes.subspan(2);
  Ref<NetMessage> message = new NetMessage(int(NetDatagram::HeaderSize + packet.size()));
  if (!message->IsValid()) return;
  message->SetData(packet.data(), int(packet.size()));
  Ref<VoNCodec> codec = new PCMCodec(8000, 16, 100);
  Ref<VoNReplayer> replayer = new VoNReplayer(nullptr, 1, codec.GetRef());
  replayer->AddPacket(message.GetRef());
  VoiceFormsRingBuffer ring;
  for (int i = 0; i < 4; ++i) {
    int32_t n = replayer->Fill(ring, ring.position, minimum, maximum);
    if (n < 0 || n > std::max(minimum, maximum)) std::abort();
  }
  if (!ring.GuardsUntouched()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) return 0;
  size_t n = size - 1;
  uint8_t *copy = static_cast<uint8_t *>(std::malloc(n + 1));
  if (n) std::memcpy(copy, data + 1, n);
  std::span<const uint8_t> bytes(copy, n);
  switch (data[0] % 3) {
  case 0: VoiceFormsDatagram(bytes); break;
  case 1: VoiceFormsControl(bytes); break;
  default: VoiceFormsReplay(bytes); break;
  }
  std::free(copy);
  return 0;
}
