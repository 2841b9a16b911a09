#pragma once
// The byte forms of voice over the network, read and written as free
// functions over byte spans: voice packets (a 17-byte header and a payload
// of chunks), the peer-to-peer datagram (a packet, then a relay list read
// from the datagram's end), special peer-to-peer packets (keep-alives,
// probes, responses) and voice control messages with their payloads. Every
// field is little-endian at a fixed offset with no padding. All of these
// arrive from other players: every reader checks each length it uses
// against the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/netDatagram.hpp"

class NetMessage;

// ---- Voice packets ----

constexpr size_t VoicePacketHeaderSize = 17;

// Channel byte: bits 0-5 the channel number, bits 6 and 7 two flags.
constexpr uint8_t VoiceChannelMask = 0x3F;
constexpr uint8_t VoiceFlagA = 0x40;
constexpr uint8_t VoiceFlagB = 0x80;

struct VoicePacketHeader {
  uint32_t talkerId = 0;
  uint8_t channel = 0;
  uint64_t startPosition = 0;
  uint16_t duration = 0;
  uint16_t payloadLength = 0;
};

// Field offsets inside the header.
constexpr size_t VoiceStartOffset = 5;
constexpr size_t VoiceDurationOffset = 13;
constexpr size_t VoicePayloadLengthOffset = 15;

inline uint64_t VoiceReadU64(const uint8_t *p)
{
  return uint64_t(NetDatagram::ReadU32(p)) | (uint64_t(NetDatagram::ReadU32(p + 4)) << 32);
}
inline void VoiceWriteU64(uint8_t *p, uint64_t v)
{
  NetDatagram::WriteU32(p, uint32_t(v));
  NetDatagram::WriteU32(p + 4, uint32_t(v >> 32));
}

// False when bytes hold fewer than 17 bytes.
bool ReadVoicePacketHeader(std::span<const uint8_t> bytes, VoicePacketHeader &header);
// Writes the 17 header bytes; false when out is shorter.
bool WriteVoicePacketHeader(std::span<uint8_t> out, const VoicePacketHeader &header);
// The receiver's rule: the header is there and 17 + payload length bytes fit.
bool VoicePacketFits(std::span<const uint8_t> bytes);

// A channel byte without either flag marks an empty voice.
inline bool IsEmptyVoice(uint8_t channel) { return channel < VoiceFlagA; }
// Record the network problem of an empty voice sent (7) or received (8);
// nothing for a channel byte with a flag.
void NoteSentVoiceChannel(uint8_t channel);
void NoteReceivedVoiceChannel(uint8_t channel);

// ---- Chunks of a packet's payload ----

constexpr uint16_t VoiceChunkEndTag = 0;
constexpr uint16_t VoiceChunkSilenceTag = 2;

enum class VoiceChunkKind {
  End,      // the terminator
  Silence,  // silenceSamples samples of silence
  Coded,    // a coded block of coded.size() bytes
  Broken,   // the chunk runs past the payload (or no terminator came): stop here
};

struct VoiceChunk {
  VoiceChunkKind kind = VoiceChunkKind::Broken;
  uint16_t silenceSamples = 0;
  std::span<const uint8_t> coded;
  // Bytes of the chunk, tag included (0 for End and Broken).
  size_t size = 0;
};

// The chunk at offset of payload.
VoiceChunk ReadVoiceChunk(std::span<const uint8_t> payload, size_t offset);

// Append one chunk at offset of out; each answers the new offset, or 0 when
// the chunk does not fit (nothing written). A coded block must not be 0 or
// 2 bytes long (those tags mean the terminator and silence).
size_t WriteVoiceSilence(std::span<uint8_t> out, size_t offset, uint16_t samples);
size_t WriteVoiceCoded(std::span<uint8_t> out, size_t offset, std::span<const uint8_t> block);
size_t WriteVoiceEnd(std::span<uint8_t> out, size_t offset);

// ---- Peer-to-peer datagrams ----

struct RelayEntry {
  uint32_t playerId = 0;
  uint8_t channel = 0;
};
constexpr size_t RelayEntrySize = 8;
constexpr size_t MaxRelayEntries = 255;

// Special values of special packets.
enum VoiceSpecialValue : int32_t {
  VoiceSpecialKeepAlive = 0,
  VoiceSpecialProbe = 1,
  VoiceSpecialResponse = 2,
};
// "keep alive", "probe", "response", or "unknown".
const char *VoiceSpecialName(int32_t value);
// What the receiver logs when it refuses a special value.
constexpr const char *VoiceBadSpecialText = "Bad special value";

enum class PeerDatagramKind {
  Voice,       // packet and relays hold the voice packet and its relay list
  Special,     // special holds the value
  BadSpecial,  // a special packet with an unknown value ("Bad special value")
  Bad,         // refused: too short, or a trailer or payload beyond its bytes
};

struct PeerDatagram {
  PeerDatagramKind kind = PeerDatagramKind::Bad;
  VoicePacketHeader header;
  // The voice packet (header and payload) inside the datagram.
  std::span<const uint8_t> packet;
  std::vector<RelayEntry> relays;
  int32_t special = 0;
};

// Reads a datagram: a duration of 0 marks a special packet; a datagram of
// just the header is a packet without relay list; else the relay count is
// the last byte and the k entries stand before it.
PeerDatagram ReadPeerDatagram(std::span<const uint8_t> datagram);
// Writes packet, the relays and their count; a single relay naming the
// destination goes into the header's channel byte with a count of 0.
// Answers the bytes written, 0 when out is too small or there are more than
// 255 relays or the packet is shorter than its header.
size_t WritePeerDatagram(std::span<uint8_t> out, std::span<const uint8_t> packet,
                         std::span<const RelayEntry> relays, uint32_t destinationId);
// Writes the 17 bytes of a special packet (the value sign-extended to 64
// bits); 0 when out is too small.
size_t WriteVoiceSpecial(std::span<uint8_t> out, uint32_t senderId, int32_t value);

// ---- Control messages ----

constexpr uint32_t VOICE_CONTROL_MAGIC = 0xC1C1A027u;
constexpr uint32_t VOICE_RELAYED_MAGIC = 0xDADA8FC1u;
constexpr size_t VoNControlHeaderSize = 11;

enum VoNControlType : uint8_t {
  VoNControlCodecParams = 1,
  VoNControlLeave = 4,
  VoNControlConnectivity = 5,
  VoNControlCliques = 6,
  VoNControlTunnel = 7,
  VoNControlPeerLost = 8,
};

struct VoNControlMessage {
  uint32_t subject = 0;
  uint8_t type = 0;
  std::span<const uint8_t> payload;
};

// False (the message is ignored) for another magic or a message shorter
// than 11 + payload length.
bool ReadVoNControlMessage(std::span<const uint8_t> bytes, VoNControlMessage &message);
// Writes header and payload; answers the bytes written, 0 when out is too
// small or the payload exceeds 65535 bytes.
size_t WriteVoNControlMessage(std::span<uint8_t> out, uint32_t subject, uint8_t type,
                              std::span<const uint8_t> payload);
// MSG_VOICE | MSG_GUARANTEED, MSG_VOICE alone for a tunnel.
uint16_t VoNControlFlags(uint8_t type);
// A message of the global pool holding the control message, its flags set
// (kept mask 0xFFFF); null without pool or when it does not fit.
Ref<NetMessage> NewVoNControlNetMessage(uint32_t subject, uint8_t type, std::span<const uint8_t> payload);

// Voice handlers are registered for messages whose flags hold MSG_VOICE and
// answer this for every message they are offered.
constexpr uint16_t VoiceHandlerMask = MSG_VOICE;
constexpr uint16_t VoiceHandlerValue = MSG_VOICE;
constexpr int32_t VoiceHandlerAnswer = 14;

// Connectivity: k, then k player ids. False when the count does not fit
// the payload (or is negative).
bool ReadVoNConnectivity(std::span<const uint8_t> payload, std::vector<int32_t> &peers);
std::vector<uint8_t> WriteVoNConnectivity(std::span<const int32_t> peers);

// PeerLost: the lost peer, then the reporting client.
bool ReadVoNPeerLost(std::span<const uint8_t> payload, int32_t &peer, int32_t &reporter);
std::vector<uint8_t> WriteVoNPeerLost(int32_t peer, int32_t reporter);

// The clique list a receiver builds from Cliques messages: c >= 0 starts a
// new list of c cliques, c < 0 appends -c cliques to it.
class VoNCliqueList {
public:
  // False (the list unchanged) when a count does not fit the payload or a
  // clique size is negative.
  bool Add(std::span<const uint8_t> payload);
  const std::vector<std::vector<int32_t>> &Cliques() const { return _cliques; }

private:
  std::vector<std::vector<int32_t>> _cliques;
};
// One Cliques payload: c (negative: append) then the cliques.
std::vector<uint8_t> WriteVoNCliques(const std::vector<std::vector<int32_t>> &cliques, bool append);

// The client's acceptance of relayed voice: the relayed magic, and at least
// 17 + the 16-bit length at offset 15 bytes; talker is the second word.
bool AcceptRelayedVoice(std::span<const uint8_t> bytes, uint32_t &talker);
