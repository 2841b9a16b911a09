/*
 * Stamps and checks datagram CRCs and converts the acknowledgement payload between fields and
 * bytes. StampCrc and CheckReceived share Crc, so both count the CRC field as zero; the stamp must
 * come last, once the length and all other bytes are final. Writer and reader both size the bitmap
 * with AckWordsOfWindow.
 */
#include "lib/NetTransport/netDatagram.hpp"

#include <zlib.h>

namespace NetDatagram {

uint32_t Crc(const uint8_t *datagram, uint32_t length) {
  static const uint8_t zeros[4] = {};
  uLong crc = crc32(0L, Z_NULL, 0);
  const uint32_t before = length < CrcOffset ? length : uint32_t(CrcOffset);
  crc = crc32(crc, datagram, before);
  if (length > CrcOffset) {
    // A datagram that ends inside the CRC field counts only the part present: length 6 feeds 2
    // zeros.
    const uint32_t field = length - CrcOffset < 4 ? length - uint32_t(CrcOffset) : 4;
    crc = crc32(crc, zeros, field);
    if (length > CrcOffset + 4) crc = crc32(crc, datagram + CrcOffset + 4, length - uint32_t(CrcOffset) - 4);
  }
  return uint32_t(crc);
}

void StampCrc(uint8_t *datagram) { WriteU32(datagram + CrcOffset, Crc(datagram, ReadU16(datagram + LengthOffset))); }

Check CheckReceived(const uint8_t *datagram, size_t received) {
  if (received < HeaderSize) return Check::Foreign;
  const uint32_t length = ReadU16(datagram + LengthOffset);
  // The length is proved equal to the received count before Crc reads that many bytes.
  if (received != length || length < HeaderSize || length > MaxLength) return Check::Foreign;
  return Crc(datagram, length) == ReadU32(datagram + CrcOffset) ? Check::Accepted : Check::BadCrc;
}

uint32_t AckWordsOfWindow(uint32_t first, uint32_t last) {
  // Only full words count: serials 1..31 give 0 words, 1..32 one and 1..64 two. The 64-bit sum
  // keeps a first serial near the 32-bit limit from wrapping.
  if (uint64_t(first) + 31 > last) return 0;
  return uint32_t((uint64_t(last) - first - 31) / 32 + 1);
}

uint32_t WriteAckPayload(uint8_t *data, uint32_t dataLength, uint32_t rate, uint32_t first, uint32_t last,
                         const uint32_t *bitmap) {
  if (dataLength < AckPayloadHeader + 4) return 0;
  WriteU32(data, NET_ACK_MAGIC);
  WriteU32(data + 4, rate);
  WriteU32(data + 8, last);
  WriteU32(data + 12, first);
  uint32_t words = AckWordsOfWindow(first, last);
  const uint32_t room = (dataLength - AckPayloadHeader) / 4;
  // Words that do not fit are dropped from the end, while first and last still name the whole
  // window.
  if (words > room) words = room;
  for (uint32_t i = 0; i < words; ++i) WriteU32(data + AckPayloadHeader + 4 * i, bitmap[i]);
  return AckPayloadHeader + 4 * words;
}

bool ReadAckPayload(const uint8_t *data, uint32_t dataLength, AckPayload &payload) {
  payload = AckPayload();
  if (dataLength < AckPayloadHeader + 4 || ReadU32(data) != NET_ACK_MAGIC) return false;
  payload.rate = ReadU32(data + 4);
  payload.last = ReadU32(data + 8);
  payload.first = ReadU32(data + 12);
  // The walk is bounded by the data as well as by the window.
  const uint32_t present = (dataLength - AckPayloadHeader) / 4;
  const uint32_t words = AckWordsOfWindow(payload.first, payload.last);
  payload.wordCount = words < present ? words : present;
  payload.words = data + AckPayloadHeader;
  return true;
}

} // namespace NetDatagram
