/*
 * Checks the datagram format byte by byte: header layout, CRC, the sorting of received datagrams
 * and the acknowledgement payload. The first two tests start from one 27-byte datagram whose CRC
 * is stamped after its other fields. Received bytes are judged by length before CRC, so a wrong
 * length counts as foreign and damage elsewhere as a bad CRC. The payload test writes serial
 * ranges, reads them back, and then shortens a buffer to see where reading stops.
 */
#include "lib/NetTransport/netDatagram.hpp"

#include <gtest/gtest.h>

#include <vector>
#include <zlib.h>

#include "El/Common/crc32.hpp"
#include "lib/NetTransport/netMessage.hpp"

namespace {

// The 27-byte datagram of a message with the data "abc".
std::vector<uint8_t> DatagramOfAbc() {
  Ref<NetMessage> message = new NetMessage(64);
  message->SetData("abc", 3);
  message->ChangeFlags(0, 0x8001);
  message->SetSerial(0x01020304);
  message->SetAckSerial(5);
  message->SetAckBits(0x1F);
  message->SetControl2(0);
  // Stamped last, because the CRC covers the fields set above; a later change to one of them would
  // make it wrong.
  NetDatagram::StampCrc(message->GetHeader());
  return std::vector<uint8_t>(message->GetHeader(), message->GetHeader() + message->GetLength());
}

TEST(NetDatagram, HeaderBytesAndCrc) {
  const std::vector<uint8_t> bytes = DatagramOfAbc();
  ASSERT_EQ(bytes.size(), 27u);
  // Little-endian: length 27 is 0x1B 0x00 and flags 0x8001 are 0x01 0x80. Bytes 4 to 7 hold the
  // CRC and are compared separately below.
  const std::vector<uint8_t> head = {0x1B, 0x00, 0x01, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), head);
  const std::vector<uint8_t> rest = {0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), rest);

  std::vector<uint8_t> zeroed = bytes;
  // The CRC is computed with its own four bytes at zero, over header and data together.
  for (int i = 4; i < 8; ++i) zeroed[i] = 0;
  const uint32_t zlibCrc = uint32_t(crc32(0, zeroed.data(), 27));
  EXPECT_EQ(NetDatagram::ReadU32(bytes.data() + 4), zlibCrc);
  // The basic library's checksum runs most significant bit first: another
  // value for the same bytes.
  const CRCCalculator other;
  EXPECT_NE(other.CRC(zeroed.data(), 27), zlibCrc);
}

TEST(NetDatagram, ReceiveChecks) {
  const std::vector<uint8_t> good = DatagramOfAbc();
  // The header alone, its CRC over exactly 24 bytes.
  std::vector<uint8_t> header(24, 0);
  header[0] = 24;
  NetDatagram::StampCrc(header.data());
  std::vector<uint8_t> thirty(30, 0);
  thirty[0] = 30;
  NetDatagram::StampCrc(thirty.data());
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    size_t received;
    NetDatagram::Check want;
  } cases[] = {
      {"23 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 23), 23, NetDatagram::Check::Foreign},
      {"length 30, 29 received", thirty, 29, NetDatagram::Check::Foreign},
      {"header only", header, 24, NetDatagram::Check::Accepted},
      {"abc", good, 27, NetDatagram::Check::Accepted},
  };
  for (const Case &c : cases) EXPECT_EQ(NetDatagram::CheckReceived(c.bytes.data(), c.received), c.want) << c.name;

  // Bytes 0 and 1 hold the length: 27 with its lowest bit flipped says 26, which no longer equals
  // the 27 received. A flip inside the CRC field also ends as BadCrc, and the stored CRC must read
  // the same after the check as before.
  for (int byte = 0; byte < 27; ++byte)
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> flipped = good;
      flipped[byte] ^= uint8_t(1 << bit);
      const NetDatagram::Check want = byte < 2 ? NetDatagram::Check::Foreign : NetDatagram::Check::BadCrc;
      const uint32_t crcBefore = NetDatagram::ReadU32(flipped.data() + 4);
      EXPECT_EQ(NetDatagram::CheckReceived(flipped.data(), flipped.size()), want) << byte << ":" << bit;
      EXPECT_EQ(NetDatagram::ReadU32(flipped.data() + 4), crcBefore);
    }
}

TEST(NetDatagram, ExtendedAcknowledgement) {
  const uint32_t bitmap[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  struct Case {
    uint32_t first, last, dataLength;
    // Range and buffer both limit the count: 64 serials give 2 words, 62 give 1, a lone serial or
    // a reversed range none, and 10,001 serials in 24 bytes only the 2 that fit.
    uint32_t wantWords;
  } cases[] = {{1, 64, 64, 2}, {1, 62, 64, 1}, {1, 1, 64, 0}, {1, 10001, 24, 2}, {100, 90, 64, 0}};
  for (const Case &c : cases) {
    std::vector<uint8_t> data(c.dataLength, 0);
    NetDatagram::WriteAckPayload(data.data(), c.dataLength, 7, c.first, c.last, bitmap);
    NetDatagram::AckPayload payload;
    ASSERT_TRUE(NetDatagram::ReadAckPayload(data.data(), c.dataLength, payload)) << c.last;
    EXPECT_EQ(payload.rate, 7u);
    EXPECT_EQ(payload.first, c.first);
    EXPECT_EQ(payload.last, c.last);
    EXPECT_EQ(payload.wordCount, c.wantWords) << c.first << ".." << c.last;
    for (uint32_t i = 0; i < payload.wordCount; ++i) EXPECT_EQ(payload.Word(i), bitmap[i]);
  }

  // A window of 10,000 serials claimed in 24 bytes: only the word present.
  std::vector<uint8_t> claim(24, 0);
  // The magic is at 0, the rate at 4, the last serial at 8, the first at 12, and the bitmap starts
  // at 16. So 24 bytes leave room for two words and 20 for one.
  NetDatagram::WriteU32(claim.data(), NET_ACK_MAGIC);
  NetDatagram::WriteU32(claim.data() + 8, 10001);
  NetDatagram::WriteU32(claim.data() + 12, 1);
  NetDatagram::AckPayload payload;
  ASSERT_TRUE(NetDatagram::ReadAckPayload(claim.data(), 24, payload));
  EXPECT_EQ(payload.wordCount, 2u);
  ASSERT_TRUE(NetDatagram::ReadAckPayload(claim.data(), 20, payload));
  EXPECT_EQ(payload.wordCount, 1u);

  // Too short, or the magic in the wrong byte order: a keep-alive.
  EXPECT_FALSE(NetDatagram::ReadAckPayload(claim.data(), 19, payload));
  std::vector<uint8_t> bigEndian = {0xB1, 0x8A, 0xC2, 0x12};
  bigEndian.resize(20, 0);
  // Twenty bytes were enough above, so the refusal comes from the magic.
  EXPECT_FALSE(NetDatagram::ReadAckPayload(bigEndian.data(), 20, payload));
  const std::vector<uint8_t> wire = {0x12, 0xC2, 0x8A, 0xB1};
  EXPECT_EQ(std::vector<uint8_t>(claim.begin(), claim.begin() + 4), wire);
}

} // namespace
