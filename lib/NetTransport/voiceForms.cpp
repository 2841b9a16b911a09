/*
 * Converts voice packets, peer datagrams and control messages between bytes and structs, keeping
 * no state except the clique list that Add builds up. A received datagram goes through
 * ReadPeerDatagram, which reads the header, sorts out special packets, cuts off the relay trailer
 * and only then checks the payload length; WritePeerDatagram builds the same layout. Payloads made
 * of 32-bit words share one bounds-checked reader and travel inside a control message. Spans in
 * the results point into the caller's bytes, so that buffer must outlive them.
 */
#include "lib/NetTransport/voiceForms.hpp"

#include <cstring>

#include "lib/NetTransport/netMessage.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/transportProblems.hpp"

using NetDatagram::ReadU16;
using NetDatagram::ReadU32;
using NetDatagram::WriteU16;
using NetDatagram::WriteU32;

// Leaves header untouched on failure. The payload length is copied as it came and is not compared
// with the bytes present; VoicePacketFits does that.
bool ReadVoicePacketHeader(std::span<const uint8_t> bytes, VoicePacketHeader &header)
{
  if (bytes.size() < VoicePacketHeaderSize) return false;
  const uint8_t *p = bytes.data();
  header.talkerId = ReadU32(p);
  header.channel = p[4];
  header.startPosition = VoiceReadU64(p + VoiceStartOffset);
  header.duration = ReadU16(p + VoiceDurationOffset);
  header.payloadLength = ReadU16(p + VoicePayloadLengthOffset);
  return true;
}

bool WriteVoicePacketHeader(std::span<uint8_t> out, const VoicePacketHeader &header)
{
  if (out.size() < VoicePacketHeaderSize) return false;
  uint8_t *p = out.data();
  WriteU32(p, header.talkerId);
  p[4] = header.channel;
  VoiceWriteU64(p + VoiceStartOffset, header.startPosition);
  WriteU16(p + VoiceDurationOffset, header.duration);
  WriteU16(p + VoicePayloadLengthOffset, header.payloadLength);
  return true;
}

// The size test has to come first, because the length field itself lies in bytes 15 and 16. With a
// payload length of 10, 27 bytes are needed; 30 bytes pass as well, since extra bytes are allowed.
bool VoicePacketFits(std::span<const uint8_t> bytes)
{
  return bytes.size() >= VoicePacketHeaderSize &&
         VoicePacketHeaderSize + ReadU16(bytes.data() + VoicePayloadLengthOffset) <= bytes.size();
}

void NoteSentVoiceChannel(uint8_t channel)
{
  if (IsEmptyVoice(channel)) NetTransport::SetNetBadEvent(7);
}

void NoteReceivedVoiceChannel(uint8_t channel)
{
  if (IsEmptyVoice(channel)) NetTransport::SetNetBadEvent(8);
}

// A fresh chunk is Broken with size 0, so each early return reports a broken chunk. A caller steps
// on by chunk.size and must stop on End and Broken, whose size of 0 would keep it at the same
// place.
VoiceChunk ReadVoiceChunk(std::span<const uint8_t> payload, size_t offset)
{
  VoiceChunk chunk;
  // The offset is compared before subtracting, because the sizes are unsigned and an offset past
  // the end would wrap to a huge remainder.
  if (offset > payload.size() || payload.size() - offset < 2) return chunk;
  const uint8_t *p = payload.data() + offset;
  size_t left = payload.size() - offset - 2;
  uint16_t tag = ReadU16(p);
  if (tag == VoiceChunkEndTag) {
    chunk.kind = VoiceChunkKind::End;
  } else if (tag == VoiceChunkSilenceTag) {
    if (left < 2) return chunk;
    chunk.kind = VoiceChunkKind::Silence;
    chunk.silenceSamples = ReadU16(p + 2);
    chunk.size = 4;
  } else {
    // A tag other than 0 or 2 is itself the length of the block. Tag 5 needs 5 bytes after the tag
    // and gives a chunk of size 7.
    if (left < tag) return chunk;
    chunk.kind = VoiceChunkKind::Coded;
    chunk.coded = payload.subspan(offset + 2, tag);
    chunk.size = 2 + size_t(tag);
  }
  return chunk;
}

// Success returns at least 4, so 0 can stand for failure even when the chunk is written at offset
// 0.
size_t WriteVoiceSilence(std::span<uint8_t> out, size_t offset, uint16_t samples)
{
  if (offset > out.size() || out.size() - offset < 4) return 0;
  WriteU16(out.data() + offset, VoiceChunkSilenceTag);
  WriteU16(out.data() + offset + 2, samples);
  return offset + 4;
}

size_t WriteVoiceCoded(std::span<uint8_t> out, size_t offset, std::span<const uint8_t> block)
{
  // The block's length doubles as its tag, so a length of 0 or 2 would be read back as the
  // terminator or as silence, and one above 0xFFFF would be cut to 16 bits.
  if (block.size() == VoiceChunkEndTag || block.size() == VoiceChunkSilenceTag || block.size() > 0xFFFF) return 0;
  if (offset > out.size() || out.size() - offset < 2 + block.size()) return 0;
  WriteU16(out.data() + offset, uint16_t(block.size()));
  std::memcpy(out.data() + offset + 2, block.data(), block.size());
  return offset + 2 + block.size();
}

size_t WriteVoiceEnd(std::span<uint8_t> out, size_t offset)
{
  if (offset > out.size() || out.size() - offset < 2) return 0;
  WriteU16(out.data() + offset, VoiceChunkEndTag);
  return offset + 2;
}

const char *VoiceSpecialName(int32_t value)
{
  switch (value) {
  case VoiceSpecialKeepAlive: return "keep alive";
  case VoiceSpecialProbe: return "probe";
  case VoiceSpecialResponse: return "response";
  default: return "unknown";
  }
}

// The result starts as Bad and turns into another kind only once its checks pass. The header is
// filled in even for a Bad datagram of 17 bytes or more, which lets the receiver choose its path
// by the duration.
PeerDatagram ReadPeerDatagram(std::span<const uint8_t> datagram)
{
  PeerDatagram result;
  if (!ReadVoicePacketHeader(datagram, result.header)) return result;
  if (result.header.duration == 0) {
    // Only the low 32 bits of the special value count.
    result.special = int32_t(uint32_t(result.header.startPosition));
    // The range test relies on the known special values being consecutive, 0 to 2.
    result.kind = result.special >= VoiceSpecialKeepAlive && result.special <= VoiceSpecialResponse
                    ? PeerDatagramKind::Special
                    : PeerDatagramKind::BadSpecial;
    return result;
  }
  size_t packetSize = datagram.size();
  // A datagram of exactly 17 bytes carries no count: its last byte is the high byte of the payload
  // length and must not be taken for one.
  if (datagram.size() > VoicePacketHeaderSize) {
    size_t k = datagram.back();
    size_t trailer = RelayEntrySize * k + 1;
    // Keeps at least a whole header in front of the trailer. With k = 2 the trailer is 17 bytes,
    // so a 74-byte datagram leaves a packet of 57 bytes, that is 40 bytes of payload.
    if (trailer > datagram.size() - VoicePacketHeaderSize) return result;
    packetSize = datagram.size() - trailer;
    const uint8_t *entry = datagram.data() + packetSize;
    result.relays.reserve(k);
    for (size_t i = 0; i < k; ++i, entry += RelayEntrySize)
      result.relays.push_back(RelayEntry{ReadU32(entry), entry[4]});
  }
  result.packet = datagram.first(packetSize);
  // Checked against the packet without its trailer, so a payload length cannot reach into the
  // relay list.
  if (!VoicePacketFits(result.packet)) {
    result.relays.clear();
    result.packet = {};
    return result;
  }
  result.kind = PeerDatagramKind::Voice;
  return result;
}

size_t WritePeerDatagram(std::span<uint8_t> out, std::span<const uint8_t> packet,
                         std::span<const RelayEntry> relays, uint32_t destinationId)
{
  if (packet.size() < VoicePacketHeaderSize || relays.size() > MaxRelayEntries) return 0;
  // A lone entry for the destination itself needs no list: the receiver takes an empty list as
  // meant for it and uses the header's channel. A 57-byte packet then takes 58 bytes instead of
  // 66.
  bool intoHeader = relays.size() == 1 && relays[0].playerId == destinationId;
  size_t k = intoHeader ? 0 : relays.size();
  size_t total = packet.size() + RelayEntrySize * k + 1;
  if (out.size() < total) return 0;
  std::memcpy(out.data(), packet.data(), packet.size());
  // Changes only the copy in out, so the caller can send the same packet to other players with
  // other channels.
  if (intoHeader) out[4] = relays[0].channel;
  uint8_t *entry = out.data() + packet.size();
  for (size_t i = 0; i < k; ++i, entry += RelayEntrySize) {
    WriteU32(entry, relays[i].playerId);
    entry[4] = relays[i].channel;
    // The entry takes 8 bytes but holds only 5 of data; the reader skips the other three.
    entry[5] = entry[6] = entry[7] = 0;
  }
  *entry = uint8_t(k);
  return total;
}

// Duration and payload length stay at their default 0, and the zero duration is what marks the
// packet as special for ReadPeerDatagram.
size_t WriteVoiceSpecial(std::span<uint8_t> out, uint32_t senderId, int32_t value)
{
  VoicePacketHeader header;
  header.talkerId = senderId;
  header.startPosition = uint64_t(int64_t(value));
  return WriteVoicePacketHeader(out, header) ? VoicePacketHeaderSize : 0;
}

// The layout is magic at 0, subject at 4, type at 8, payload length at 9 and payload from 11.
// Bytes after the stated length are ignored, and message is changed only on success.
bool ReadVoNControlMessage(std::span<const uint8_t> bytes, VoNControlMessage &message)
{
  if (bytes.size() < VoNControlHeaderSize || ReadU32(bytes.data()) != VOICE_CONTROL_MAGIC) return false;
  size_t length = ReadU16(bytes.data() + 9);
  if (bytes.size() - VoNControlHeaderSize < length) return false;
  message.subject = ReadU32(bytes.data() + 4);
  message.type = bytes[8];
  message.payload = bytes.subspan(VoNControlHeaderSize, length);
  return true;
}

size_t WriteVoNControlMessage(std::span<uint8_t> out, uint32_t subject, uint8_t type,
                              std::span<const uint8_t> payload)
{
  if (payload.size() > 0xFFFF || out.size() < VoNControlHeaderSize + payload.size()) return 0;
  WriteU32(out.data(), VOICE_CONTROL_MAGIC);
  WriteU32(out.data() + 4, subject);
  out[8] = type;
  WriteU16(out.data() + 9, uint16_t(payload.size()));
  // An empty span may have a null data pointer, which memcpy does not allow even for zero bytes.
  if (!payload.empty()) std::memcpy(out.data() + VoNControlHeaderSize, payload.data(), payload.size());
  return VoNControlHeaderSize + payload.size();
}

uint16_t VoNControlFlags(uint8_t type)
{
  return type == VoNControlTunnel ? MSG_VOICE : uint16_t(MSG_VOICE | MSG_GUARANTEED);
}

Ref<NetMessage> NewVoNControlNetMessage(uint32_t subject, uint8_t type, std::span<const uint8_t> payload)
{
  NetMessagePool *pool = GlobalMessagePool();
  if (!pool || payload.size() > 0xFFFF) return Ref<NetMessage>();
  size_t size = VoNControlHeaderSize + payload.size();
  Ref<NetMessage> message = pool->NewMessage(int(size));
  // The capacity is checked before writing, because the span built below claims size bytes
  // whatever the message can hold.
  if (!message || size_t(message->GetDataCapacity()) < size) return Ref<NetMessage>();
  WriteVoNControlMessage(std::span<uint8_t>(message->GetData(), size), subject, type, payload);
  message->SetDataLength(int(size));
  message->ChangeFlags(0xFFFF, VoNControlFlags(type));
  return message;
}

namespace {

// Reads signed 32-bit words in order, refusing any that is not there.
class VoiceWordReader {
public:
  explicit VoiceWordReader(std::span<const uint8_t> bytes) : _bytes(bytes) {}
  bool Next(int32_t &value)
  {
    // _at moves only after this test succeeds, so it stays within the size and the subtraction
    // cannot wrap.
    if (_bytes.size() - _at < 4) return false;
    value = int32_t(ReadU32(_bytes.data() + _at));
    _at += 4;
    return true;
  }
  // Whether count more words are there.
  bool Holds(int64_t count) const { return count >= 0 && uint64_t(count) <= (_bytes.size() - _at) / 4; }

private:
  std::span<const uint8_t> _bytes;
  size_t _at = 0;
};

void VoiceAppendWord(std::vector<uint8_t> &out, int32_t value)
{
  size_t at = out.size();
  out.resize(at + 4);
  WriteU32(out.data() + at, uint32_t(value));
}

}  // namespace

bool ReadVoNConnectivity(std::span<const uint8_t> payload, std::vector<int32_t> &peers)
{
  VoiceWordReader reader(payload);
  int32_t k = 0;
  // The count is checked against the remaining bytes before peers is sized, so a huge count causes
  // no allocation and the reads below cannot fail. Three ids need 16 bytes in all. On failure
  // peers keeps its old content.
  if (!reader.Next(k) || !reader.Holds(k)) return false;
  peers.assign(size_t(k), 0);
  for (int32_t &peer : peers) reader.Next(peer);
  return true;
}

std::vector<uint8_t> WriteVoNConnectivity(std::span<const int32_t> peers)
{
  std::vector<uint8_t> out;
  VoiceAppendWord(out, int32_t(peers.size()));
  for (int32_t peer : peers) VoiceAppendWord(out, peer);
  return out;
}

// When only the first word is there, peer has already been written although the answer is false.
bool ReadVoNPeerLost(std::span<const uint8_t> payload, int32_t &peer, int32_t &reporter)
{
  VoiceWordReader reader(payload);
  return reader.Next(peer) && reader.Next(reporter);
}

std::vector<uint8_t> WriteVoNPeerLost(int32_t peer, int32_t reporter)
{
  std::vector<uint8_t> out;
  VoiceAppendWord(out, peer);
  VoiceAppendWord(out, reporter);
  return out;
}

// A first word of 2 replaces the list with two cliques, and a following -1 adds a third. A word of
// 0 empties the list.
bool VoNCliqueList::Add(std::span<const uint8_t> payload)
{
  VoiceWordReader reader(payload);
  int32_t c = 0;
  if (!reader.Next(c)) return false;
  // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart in 32 bits.
  int64_t count = c < 0 ? -int64_t(c) : int64_t(c);
  // Every clique takes at least its size word.
  if (!reader.Holds(count)) return false;
  // Everything is read into a separate vector first, so a payload that fails halfway leaves the
  // held list as it was.
  std::vector<std::vector<int32_t>> read(static_cast<size_t>(count));
  for (std::vector<int32_t> &clique : read) {
    int32_t m = 0;
    if (!reader.Next(m) || !reader.Holds(m)) return false;
    clique.assign(size_t(m), 0);
    for (int32_t &id : clique) reader.Next(id);
  }
  if (c >= 0) _cliques.clear();
  for (std::vector<int32_t> &clique : read) _cliques.push_back(std::move(clique));
  return true;
}

// Appending needs at least one clique: with none the word is 0 either way, and Add reads that as a
// new, empty list.
std::vector<uint8_t> WriteVoNCliques(const std::vector<std::vector<int32_t>> &cliques, bool append)
{
  std::vector<uint8_t> out;
  int32_t c = int32_t(cliques.size());
  VoiceAppendWord(out, append ? -c : c);
  for (const std::vector<int32_t> &clique : cliques) {
    VoiceAppendWord(out, int32_t(clique.size()));
    for (int32_t id : clique) VoiceAppendWord(out, id);
  }
  return out;
}

bool AcceptRelayedVoice(std::span<const uint8_t> bytes, uint32_t &talker)
{
  // VoicePacketFits goes first and guarantees the 17 bytes from which both words are read.
  if (!VoicePacketFits(bytes) || ReadU32(bytes.data()) != VOICE_RELAYED_MAGIC) return false;
  talker = ReadU32(bytes.data() + 4);
  return true;
}
