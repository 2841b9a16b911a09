/*
 * Checks the byte forms of voice traffic by writing them with the library's writers, comparing
 * against literal bytes and reading them back, then damaging single bytes or lengths to see the
 * readers refuse. The forms build on each other: chunks fill a payload, a 17-byte header goes
 * before it, and a peer datagram adds a relay trailer that is found from its last byte. Control
 * messages wrap their own payloads, such as clique lists. The tests that note empty voice share
 * one process-wide diagnostics object, so they reset it before and after use.
 */
#include "lib/NetTransport/voiceForms.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "lib/NetTransport/netMessage.hpp"
#include "lib/NetTransport/netMessagePool.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "lib/NetTransport/vonCodec.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// A voice packet of talker 7 with the given payload.
Bytes VoicePacketOf(const Bytes &payload, uint16_t duration = 160)
{
  Bytes packet(VoicePacketHeaderSize + payload.size());
  VoicePacketHeader header;
  header.talkerId = 7;
  header.channel = 0x45;
  header.startPosition = 3;
  header.duration = duration;
  // The length comes from the payload itself, so header and bytes agree here. Tests that need a
  // lie patch the finished packet at byte 15, the low byte of this field.
  header.payloadLength = uint16_t(payload.size());
  EXPECT_TRUE(WriteVoicePacketHeader(packet, header));
  std::copy(payload.begin(), payload.end(), packet.begin() + VoicePacketHeaderSize);
  return packet;
}

TEST(VoiceFormsTest, PacketWithSilenceChunkRoundTripsByteForByte)
{
  Bytes payload(6);
  // The silence chunk takes four bytes, a tag of 2 and the sample count, and the terminator two
  // more, which gives the 6 checked below.
  size_t at = WriteVoiceSilence(payload, 0, 160);
  at = WriteVoiceEnd(payload, at);
  ASSERT_EQ(at, 6u);
  Bytes packet = VoicePacketOf(payload);
  // Fields are little-endian and packed without gaps: talker at 0, channel at 4, an eight-byte
  // start position at 5, duration at 13 and payload length at 15. The payload starts at 17, so 160
  // samples show up as A0 00 both in the duration and in the silence chunk.
  Bytes expected = {0x07, 0x00, 0x00, 0x00, 0x45, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0xA0, 0x00, 0x06, 0x00, 0x02, 0x00, 0xA0, 0x00, 0x00, 0x00};
  EXPECT_EQ(packet, expected);

  VoicePacketHeader header;
  ASSERT_TRUE(ReadVoicePacketHeader(packet, header));
  EXPECT_EQ(header.talkerId, 7u);
  EXPECT_EQ(header.channel, 0x45);
  EXPECT_EQ(header.startPosition, 3u);
  EXPECT_EQ(header.duration, 160);
  EXPECT_EQ(header.payloadLength, 6);
  EXPECT_TRUE(VoicePacketFits(packet));
  std::span<const uint8_t> body(packet.data() + VoicePacketHeaderSize, 6);
  VoiceChunk silence = ReadVoiceChunk(body, 0);
  EXPECT_EQ(silence.kind, VoiceChunkKind::Silence);
  EXPECT_EQ(silence.silenceSamples, 160);
  EXPECT_EQ(ReadVoiceChunk(body, silence.size).kind, VoiceChunkKind::End);
  // One byte short of header + payload: refused.
  EXPECT_FALSE(VoicePacketFits(std::span<const uint8_t>(packet).first(packet.size() - 1)));
}

TEST(VoiceFormsTest, ChunksRunningPastThePayloadAreBroken)
{
  Bytes payload(16);
  Bytes block = {1, 2, 3, 4, 5};
  // A coded chunk is a two-byte length followed by the block, so five bytes end at offset 7. The
  // rest of the buffer stays zero, and the cuts below are taken from that layout.
  size_t at = WriteVoiceCoded(payload, 0, block);
  ASSERT_EQ(at, 7u);
  VoiceChunk coded = ReadVoiceChunk(payload, 0);
  ASSERT_EQ(coded.kind, VoiceChunkKind::Coded);
  EXPECT_EQ(Bytes(coded.coded.begin(), coded.coded.end()), block);
  // A coded block that the payload cuts, a silence tag without its count,
  // a payload that ends without terminator, a lone tag byte.
  std::span<const uint8_t> whole(payload);
  EXPECT_EQ(ReadVoiceChunk(whole.first(6), 0).kind, VoiceChunkKind::Broken);
  Bytes silenceCut = {0x02, 0x00, 0x10};
  EXPECT_EQ(ReadVoiceChunk(silenceCut, 0).kind, VoiceChunkKind::Broken);
  EXPECT_EQ(ReadVoiceChunk(whole.first(7), 7).kind, VoiceChunkKind::Broken);
  EXPECT_EQ(ReadVoiceChunk(whole.first(8), 7).kind, VoiceChunkKind::Broken);
  EXPECT_EQ(ReadVoiceChunk(whole, 99).kind, VoiceChunkKind::Broken);
  // Blocks of 0 or 2 bytes would read as terminator or silence: not written.
  EXPECT_EQ(WriteVoiceCoded(payload, 0, Bytes{1, 2}), 0u);
  EXPECT_EQ(WriteVoiceCoded(payload, 0, Bytes{}), 0u);
  // The chunk needs 7 bytes from offset 10, one more than the 16-byte buffer has. The writer
  // reports this as 0.
  EXPECT_EQ(WriteVoiceCoded(payload, 10, block), 0u);
}

TEST(VoiceFormsTest, SeventeenByteDatagramIsSpecialOnlyWithDurationZero)
{
  // A bare header is accepted as voice without a trailing relay count. A duration of 1 is enough
  // to tell it from a special packet, which has the same length.
  Bytes voice = VoicePacketOf({}, 1);
  PeerDatagram read = ReadPeerDatagram(voice);
  EXPECT_EQ(read.kind, PeerDatagramKind::Voice);
  EXPECT_EQ(read.header.payloadLength, 0);
  EXPECT_TRUE(read.relays.empty());

  Bytes special(17);
  ASSERT_EQ(WriteVoiceSpecial(special, 9, VoiceSpecialProbe), 17u);
  read = ReadPeerDatagram(special);
  EXPECT_EQ(read.kind, PeerDatagramKind::Special);
  EXPECT_EQ(read.special, VoiceSpecialProbe);
  EXPECT_EQ(read.header.talkerId, 9u);
  // The special value sits in the eight bytes of the start position, low byte first.
  EXPECT_EQ(Bytes(special.begin() + 5, special.begin() + 13), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

  // A negative value is sign-extended over all eight bytes, so -1 fills them with FF.
  WriteVoiceSpecial(special, 9, -1);
  EXPECT_EQ(Bytes(special.begin() + 5, special.begin() + 13), Bytes(8, 0xFF));
  EXPECT_EQ(ReadPeerDatagram(special).kind, PeerDatagramKind::BadSpecial);

  WriteVoiceSpecial(special, 9, 5);
  EXPECT_EQ(ReadPeerDatagram(special).kind, PeerDatagramKind::BadSpecial);
  // Only the low 32 bits count: a high word does not change the value.
  special[9] = 0x77;
  WriteVoiceSpecial(special, 9, VoiceSpecialResponse);
  // Byte 10 belongs to the upper half of the value, which spans bytes 9 to 12, while the response
  // value stands in bytes 5 to 8.
  special[10] = 0x12;
  EXPECT_EQ(ReadPeerDatagram(special).kind, PeerDatagramKind::Special);

  EXPECT_STREQ(VoiceSpecialName(0), "keep alive");
  EXPECT_STREQ(VoiceSpecialName(2), "response");
  EXPECT_STREQ(VoiceSpecialName(5), "unknown");
  EXPECT_EQ(ReadPeerDatagram(std::span<const uint8_t>(special).first(16)).kind, PeerDatagramKind::Bad);
}

TEST(VoiceFormsTest, RelayTrailerIsReadFromTheEnd)
{
  Bytes packet = VoicePacketOf({0, 0});
  struct Case {
    const char *name;
    Bytes trailer;
    PeerDatagramKind kind;
    std::vector<uint32_t> ids;
  };
  // An entry is eight bytes: a four-byte player id, the channel and three reserved bytes. The
  // count comes last, so a reader has to start from the end of the datagram.
  Bytes two = {5, 0, 0, 0, 0xC1, 0, 0, 0, 6, 0, 0, 0, 0x82, 0, 0, 0, 2};
  // Three entries need 24 bytes but only 20 are there. Of the 40-byte datagram, 15 bytes would be
  // left for the packet, less than its 17-byte header.
  Bytes threeShort(20, 0);
  threeShort.push_back(3);
  const Case cases[] = {
    {"count 0 after extra bytes", {9, 9, 9, 0}, PeerDatagramKind::Voice, {}},
    {"two entries", two, PeerDatagramKind::Voice, {5, 6}},
    {"three entries in 20 bytes", threeShort, PeerDatagramKind::Bad, {}},
    {"count beyond the whole datagram", {255}, PeerDatagramKind::Bad, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes datagram = packet;
    datagram.insert(datagram.end(), c.trailer.begin(), c.trailer.end());
    PeerDatagram read = ReadPeerDatagram(datagram);
    EXPECT_EQ(read.kind, c.kind);
    std::vector<uint32_t> ids;
    for (const RelayEntry &e : read.relays) ids.push_back(e.playerId);
    EXPECT_EQ(ids, c.ids);
    // Only the count and the listed entries are cut off. With count 0 the three extra bytes stay
    // in the packet, 22 bytes instead of 19.
    if (c.kind == PeerDatagramKind::Voice) EXPECT_EQ(read.packet.size(), datagram.size() - 1 - 8 * ids.size());
  }
  PeerDatagram read = ReadPeerDatagram([&] {
    Bytes d = packet;
    d.insert(d.end(), two.begin(), two.end());
    return d;
  }());
  EXPECT_EQ(read.relays[0].channel, 0xC1);
  EXPECT_EQ(read.relays[1].channel, 0x82);
  // A payload length beyond what stands before the trailer is refused.
  Bytes lying = packet;
  // The header now claims 17 + 40 = 57 bytes, while 19 stand before the count.
  lying[15] = 40;
  lying.push_back(0);
  EXPECT_EQ(ReadPeerDatagram(lying).kind, PeerDatagramKind::Bad);
}

TEST(VoiceFormsTest, RelayWriterPutsTheSingleDestinationIntoTheHeader)
{
  Bytes packet = VoicePacketOf({0, 0});
  Bytes out(64);
  RelayEntry self{11, 0xC3};
  // The last argument is the id of the player the datagram goes to. As the only entry names that
  // player, its channel replaces the one in the header and the trailer shrinks to a zero count.
  size_t n = WritePeerDatagram(out, packet, std::span<const RelayEntry>(&self, 1), 11);
  ASSERT_EQ(n, packet.size() + 1);
  EXPECT_EQ(out[4], 0xC3);
  EXPECT_EQ(out[n - 1], 0);

  RelayEntry two[] = {{11, 0xC3}, {12, 0x41}};
  // With a second destination both entries are written out, 2 * 8 + 1 = 17 bytes, and the header
  // keeps its own channel 0x45.
  n = WritePeerDatagram(out, packet, two, 11);
  ASSERT_EQ(n, packet.size() + 17);
  EXPECT_EQ(out[4], 0x45);
  PeerDatagram read = ReadPeerDatagram(std::span<const uint8_t>(out).first(n));
  ASSERT_EQ(read.kind, PeerDatagramKind::Voice);
  ASSERT_EQ(read.relays.size(), 2u);
  EXPECT_EQ(read.relays[1].playerId, 12u);
  EXPECT_EQ(read.relays[1].channel, 0x41);
  EXPECT_EQ(out[packet.size() + 5], 0);  // reserved bytes are zero
  EXPECT_EQ(WritePeerDatagram(std::span<uint8_t>(out).first(packet.size() + 16), packet, two, 11), 0u);
}

// Control messages are created as NetMessage objects, so the pool has to run around these tests.
// References held by a test body are gone before TearDown stops it.
class VoiceControlTest : public ::testing::Test {
protected:
  void SetUp() override { StartNetMessagePool(); }
  void TearDown() override { StopNetMessagePool(); }
};

TEST_F(VoiceControlTest, CodecParamsMessageBytesAndFlags)
{
  PCMCodec pcm(8000, 16, 250);
  uint8_t block[8];
  uint16_t length = pcm.WriteParams(block);
  Ref<NetMessage> message = NewVoNControlNetMessage(9, VoNControlCodecParams, std::span<const uint8_t>(block, length));
  ASSERT_TRUE(message);
  Bytes data(message->GetData(), message->GetData() + message->GetDataLength());
  // Four fixed bytes come first, then the subject 9, the type byte, a two-byte payload length of 5
  // and the codec parameters. Within those, 40 1F is the 8000 Hz rate.
  EXPECT_EQ(data, (Bytes{0x27, 0xA0, 0xC1, 0xC1, 0x09, 0, 0, 0, 0x01, 0x05, 0x00, 0x01, 0x40, 0x1F, 0xFC, 0x00}));
  EXPECT_EQ(message->GetFlags(), 0x8008);
  Ref<NetMessage> tunnel = NewVoNControlNetMessage(3, VoNControlTunnel, data);
  ASSERT_TRUE(tunnel);
  // A tunnel goes without the 0x8000 flag that the codec parameters carry.
  EXPECT_EQ(tunnel->GetFlags(), 0x0008);

  VoNControlMessage read;
  ASSERT_TRUE(ReadVoNControlMessage(data, read));
  EXPECT_EQ(read.subject, 9u);
  EXPECT_EQ(read.type, VoNControlCodecParams);
  EXPECT_EQ(read.payload.size(), 5u);
  // The length field still says 5 while four payload bytes remain.
  EXPECT_FALSE(ReadVoNControlMessage(std::span<const uint8_t>(data).first(data.size() - 1), read));
  data[0] = 0x28;
  EXPECT_FALSE(ReadVoNControlMessage(data, read));
}

TEST(VoiceFormsTest, CliquesAccumulateAndReplace)
{
  VoNCliqueList list;
  using Cliques = std::vector<std::vector<int32_t>>;
  // The second argument of the writer chooses between adding to the list and replacing it: {7}
  // joins {2, 5}, and the later {3} clears both.
  ASSERT_TRUE(list.Add(WriteVoNCliques({{2, 5}}, false)));
  ASSERT_TRUE(list.Add(WriteVoNCliques({{7}}, true)));
  EXPECT_EQ(list.Cliques(), (Cliques{{2, 5}, {7}}));
  ASSERT_TRUE(list.Add(WriteVoNCliques({{3}}, false)));
  EXPECT_EQ(list.Cliques(), (Cliques{{3}}));

  // Counts that do not fit, and a negative clique size: ignored, list kept.
  Bytes tooMany = WriteVoNCliques({{1}}, false);
  // A list starts with a four-byte clique count, and each clique with its four-byte size. This
  // claims two cliques where one follows, and the next case claims 200 members where one follows.
  tooMany[0] = 2;
  Bytes longClique = WriteVoNCliques({{1}}, false);
  longClique[4] = 200;
  Bytes negative = WriteVoNCliques({{}}, false);
  negative[4] = negative[5] = negative[6] = negative[7] = 0xFF;
  // This count has no positive counterpart in 32 bits, so negating it cannot give a usable number.
  Bytes hugeAppend = {0x00, 0x00, 0x00, 0x80};  // c = -2^31
  for (const Bytes &bad : {tooMany, longClique, negative, hugeAppend, Bytes{1, 0}}) {
    EXPECT_FALSE(list.Add(bad));
    EXPECT_EQ(list.Cliques(), (Cliques{{3}}));
  }
}

TEST(VoiceFormsTest, ConnectivityAndPeerLostPayloads)
{
  std::vector<int32_t> peers;
  std::vector<int32_t> sent = {4, -1, 9};
  // Ids are carried as they are, even -1; only the count in front decides whether the payload is
  // valid.
  ASSERT_TRUE(ReadVoNConnectivity(WriteVoNConnectivity(sent), peers));
  EXPECT_EQ(peers, sent);
  Bytes huge = {0xE8, 0x03, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};  // k = 1000 in 12 bytes
  EXPECT_FALSE(ReadVoNConnectivity(huge, peers));
  Bytes negative = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(ReadVoNConnectivity(negative, peers));

  int32_t peer = 0, reporter = 0;
  ASSERT_TRUE(ReadVoNPeerLost(WriteVoNPeerLost(12, 2), peer, reporter));
  EXPECT_EQ(peer, 12);
  EXPECT_EQ(reporter, 2);
  // The payload is two four-byte ids, so seven bytes cannot hold the reporter.
  EXPECT_FALSE(ReadVoNPeerLost(Bytes(7, 0), peer, reporter));
}

TEST(VoiceFormsTest, EmptyVoiceRecordsSentAndReceivedEvents)
{
  GVoiceTopologyDiagnostics().Reset();
  // 0x45 has bit 0x40 set and 0x85 has bit 0x80, so neither counts as empty. 0x3F and 0x05 below
  // have neither bit and are recorded, sending in slot 7 and receiving in slot 8.
  NoteSentVoiceChannel(0x45);
  NoteReceivedVoiceChannel(0x85);
  VoNDiagnostics records = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_EQ(records.issues[7], nullptr);
  EXPECT_EQ(records.issues[8], nullptr);
  NoteSentVoiceChannel(0x3F);
  NoteReceivedVoiceChannel(0x05);
  records = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_STREQ(records.issues[7], "BAD: Sending empty voice!");
  EXPECT_STREQ(records.issues[8], "BAD: Got empty voice packet!");
  GVoiceTopologyDiagnostics().Reset();
}

TEST(VoiceFormsTest, RelayedVoiceAcceptedOnlyWithMagicAndWholeLength)
{
  // The message has the size of a 20-byte voice packet, but its first eight bytes are overwritten
  // with the magic and the talker id. The payload length at byte 15 is untouched, so a cut to 19
  // bytes is noticed.
  Bytes message = VoicePacketOf({1, 2, 3});
  NetDatagram::WriteU32(message.data(), VOICE_RELAYED_MAGIC);
  NetDatagram::WriteU32(message.data() + 4, 42);
  uint32_t talker = 0;
  ASSERT_TRUE(AcceptRelayedVoice(message, talker));
  EXPECT_EQ(talker, 42u);
  EXPECT_FALSE(AcceptRelayedVoice(std::span<const uint8_t>(message).first(19), talker));
  message[0] ^= 1;
  EXPECT_FALSE(AcceptRelayedVoice(message, talker));
}

}  // namespace
