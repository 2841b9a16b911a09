#pragma once
// The UDP datagram of the transport: a 24-byte little-endian header
// (length, flags, CRC, serial, acknowledgement serial and bits, control
// word) followed by the message data. Header fields are read and written
// byte by byte at their offsets, never through a cast over the bytes.
#include <cstddef>
#include <cstdint>

namespace NetDatagram {

constexpr uint32_t HeaderSize = 24;
// A received datagram is read into this many bytes at most.
constexpr uint32_t MaxReceived = 2047;
constexpr uint32_t MaxLength = 2048;
// IPv4 and UDP headers: every datagram counts as its length + 28 bytes.
constexpr uint32_t IpUdpOverhead = 28;

// Field offsets.
constexpr size_t LengthOffset = 0;
constexpr size_t FlagsOffset = 2;
constexpr size_t CrcOffset = 4;
constexpr size_t SerialOffset = 8;
constexpr size_t AckSerialOffset = 12;
constexpr size_t AckBitsOffset = 16;
constexpr size_t Control2Offset = 20;

inline uint16_t ReadU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32(const uint8_t *p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void WriteU16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteU32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

} // namespace NetDatagram

// Message flags.
constexpr uint16_t MSG_VOICE = 0x0008;
constexpr uint16_t MSG_INTERNAL = 0x0040;
constexpr uint16_t MSG_PAIR = 0x0080;
constexpr uint16_t MSG_BANDWIDTH = 0x0100;
constexpr uint16_t MSG_PING = 0x0200;
constexpr uint16_t MSG_PONG = 0x0400;
constexpr uint16_t MSG_TO_CONTROL = 0x0800;
constexpr uint16_t MSG_NO_ACK = 0x1000;
constexpr uint16_t MSG_ORDERED = 0x2000;
constexpr uint16_t MSG_URGENT = 0x4000;
constexpr uint16_t MSG_GUARANTEED = 0x8000;
// The flags only the channel sets, and those a user may set.
constexpr uint16_t MSG_CHANNEL_FLAGS = 0x25C0;
constexpr uint16_t MSG_USER_FLAGS = 0xDA3F;
// User bits that a copy of a message does not take.
constexpr uint16_t MSG_NOT_COPIED_FLAGS = 0x0030;

// A serial not given yet.
constexpr uint32_t MSG_SERIAL_NULL = 0;
// First word of the extended acknowledgement payload.
constexpr uint32_t NET_ACK_MAGIC = 0xB18AC212u;

namespace NetDatagram {

// The CRC-32 of zlib over the first length bytes, the CRC field counted as
// zero (the bytes are not changed).
uint32_t Crc(const uint8_t *datagram, uint32_t length);
// Stores the CRC of the datagram's own length bytes in its CRC field.
void StampCrc(uint8_t *datagram);

enum class Check { Accepted, Foreign, BadCrc };
// The receive checks of a datagram of received bytes: foreign when the
// count differs from the header's length or the length lies outside
// 24..2048, a bad CRC, or accepted.
Check CheckReceived(const uint8_t *datagram, size_t received);

// The extended acknowledgement payload in a message's data: the magic, the
// sender's incoming rate, the last and the first serial covered, then
// bitmap words (word i, bit b: serial first + 32 i + b).
struct AckPayload {
  uint32_t rate = 0;
  uint32_t last = 0;
  uint32_t first = 0;
  // Bitmap words present: those with first + 32 i + 31 <= last that lie
  // within the data.
  uint32_t wordCount = 0;
  const uint8_t *words = nullptr;

  uint32_t Word(uint32_t i) const { return ReadU32(words + 4 * size_t(i)); }
};

// Bytes the payload header takes before the bitmap.
constexpr uint32_t AckPayloadHeader = 16;
// Bitmap words of the window first..last.
uint32_t AckWordsOfWindow(uint32_t first, uint32_t last);
// Writes the payload into data (at least 20 bytes): the bitmap words of the
// window that fit the data are copied from bitmap (which holds at least
// that many). Nothing received is first = last = 1. The bytes written.
uint32_t WriteAckPayload(uint8_t *data, uint32_t dataLength, uint32_t rate, uint32_t first, uint32_t last,
                         const uint32_t *bitmap);
// False when the data is shorter than 20 bytes or does not begin with the
// magic (a header-only keep-alive).
bool ReadAckPayload(const uint8_t *data, uint32_t dataLength, AckPayload &payload);

} // namespace NetDatagram
