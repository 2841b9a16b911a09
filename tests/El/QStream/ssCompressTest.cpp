/*
 * Checks the LZSS block codec from both ends: blocks come from the encoder or are spelled out byte
 * by byte, then pass through RunDecoder, which gives the four decoders one common calling form. A
 * block carries no length of its own, so the test passes the unpacked size to the decoder with it.
 * Results are judged on three things: the output bytes, how many packed bytes were consumed, and
 * the error lines caught by an ErrorCapture that has to exist before the decoder runs. Blocks
 * written by hand pin the format itself, which a round trip alone cannot do.
 */
#include "El/QStream/ssCompress.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "codecTestSupport.hpp"

using namespace codectest;

namespace {

// These are compared as whole lines, so the number in parentheses is part of what the tests
// expect.
const char *const ReadFailedLine = "El/QStream/ssCompress(212) : LZW: stream read failed";
const char *const OverflowLine = "El/QStream/ssCompress(233) : LZW overflow";
const char *const EndOfStreamLine = "El/QStream/ssCompress(261) : LZW: end of stream";
const char *const ChecksumLine = "El/QStream/ssCompress(266) : Checksum";

enum class Decoder { Memory, Stream, ToSink, Skip };
const Decoder AllDecoders[] = {Decoder::Memory, Decoder::Stream, Decoder::ToSink, Decoder::Skip};

const char *Name(Decoder d) {
  switch (d) {
  case Decoder::Memory: return "LzssDecode";
  case Decoder::Stream: return "LzssDecodeStream";
  case Decoder::ToSink: return "LzssDecodeToStream";
  case Decoder::Skip: return "LzssSkip";
  }
  // Reached only for a value outside the enumerators; it keeps a return on every path.
  return "";
}

struct DecodeResult {
  bool ok;
  std::vector<uint8_t> out;  // empty for the skip decoder
  // Stays 0 for Decoder::Memory, which returns before a source exists.
  size_t consumed;
};

// Runs one decoder; the stream decoders get their input in blocks of chunk bytes.
DecodeResult RunDecoder(Decoder d, const std::vector<uint8_t> &packed, int32_t size,
                 LzssChecksum kind = LzssChecksum::Unsigned, size_t chunk = 7) {
  // A new ring for each run, so no decoder can pass thanks to history left by the one before it.
  auto ring = std::make_unique<LzssRing>();
  DecodeResult r{false, {}, 0};
  if (d == Decoder::Memory) {
    // The 0xCD fill makes bytes the decoder never wrote show up in a comparison. A negative size
    // becomes 0 here, because converted to size_t it would ask for an enormous vector.
    r.out.assign(size > 0 ? size : 0, 0xCD);
    r.ok = LzssDecode(*ring, r.out.data(), size, packed.data(), packed.size(), kind);
    return r;
  }
  ChunkSource in(packed, chunk);
  switch (d) {
  case Decoder::Stream:
    r.out.assign(size > 0 ? size : 0, 0xCD);
    r.ok = LzssDecodeStream(*ring, r.out.data(), size, in, kind);
    break;
  case Decoder::ToSink: {
    // The sink writes to r.out, which starts empty, so after a failure r.out still shows what had
    // been handed on.
    CodecVectorSink sink(r.out);
    r.ok = LzssDecodeToStream(*ring, sink, size, in, kind);
    break;
  }
  // Stands for Skip, since Memory has already returned. It leaves r.out empty.
  default: r.ok = LzssSkip(*ring, size, in, kind); break;
  }
  r.consumed = in.Consumed();
  return r;
}

// Lays the sum out low byte first, as it ends a block: 576 is 0x240 and becomes 40 02 00 00.
std::vector<uint8_t> Checksum(uint32_t sum) {
  return {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
}

// A block of one match of 18 bytes from the pre-filled spaces.
std::vector<uint8_t> EighteenSpacesBlock() {
  // Flag byte 0 marks the items as matches. In the pair 18, 0x0F the distance is 18 and the low
  // nibble 15 stands for a length of 15 + 3 = 18.
  std::vector<uint8_t> b = {0x00, 18, 0x0F};
  auto sum = Checksum(18 * 0x20);
  b.insert(b.end(), sum.begin(), sum.end());
  return b;
}

} // namespace

TEST(Lzss, OneByteEncodesToLiteralAndChecksum) {
  // Bit 0 of the flags is set for a literal, then come the byte 0x41 and its sum as four bytes.
  // Both checksum kinds agree because 0x41 is below 0x80 and has the same value signed or
  // unsigned.
  std::vector<uint8_t> expected = {0x01, 0x41, 0x41, 0x00, 0x00, 0x00};
  EXPECT_EQ(LzssEncodeBlock("A", 1), expected);
  EXPECT_EQ(LzssEncodeBlock("A", 1, LzssChecksum::SignedBytes), expected);
}

TEST(Lzss, EmptyInputWritesNothingAndSizeZeroReadsNothing) {
  EXPECT_TRUE(LzssEncodeBlock("", 0).empty());
  // Bytes that would decode to something if a decoder touched them; with size 0 even the checksum
  // is not read.
  std::vector<uint8_t> junk = {0xFF, 0x00};
  for (Decoder d : AllDecoders) {
    ErrorCapture capture;
    DecodeResult r = RunDecoder(d, junk, 0);
    EXPECT_TRUE(r.ok) << Name(d);
    EXPECT_EQ(r.consumed, 0u) << Name(d);
    EXPECT_TRUE(capture.lines.empty());
  }
}

TEST(Lzss, LeadingSpacesMatchThePrefilledRing) {
  std::vector<uint8_t> data(20, ' ');
  data.push_back('x');
  std::vector<uint8_t> packed = LzssEncodeBlock(data.data(), data.size());
  ASSERT_GE(packed.size(), 3u);
  // Flag bits are used from the lowest up, and a clear bit means a match.
  EXPECT_EQ(packed[0] & 1, 0) << "first item must be a match";
  EXPECT_EQ(packed[2] & 0x0F, 15) << "of length 18";
  // The distance has 12 bits: the first byte holds the low eight, the high nibble of the second
  // byte the upper four. Shifting that nibble left by 4 moves it from bits 4-7 to bits 8-11.
  int distance = packed[1] | ((packed[2] & 0xF0) << 4);
  EXPECT_GE(distance, 18) << "referring to spaces before the data";
}

TEST(Lzss, ChecksumKindDecidesHowHighBytesAdd) {
  std::vector<uint8_t> data = {0xFF, 0x80, 0x01};
  std::vector<uint8_t> plain = LzssEncodeBlock(data.data(), data.size());
  std::vector<uint8_t> textured = LzssEncodeBlock(data.data(), data.size(), LzssChecksum::SignedBytes);
  auto tail = [](const std::vector<uint8_t> &b) { return std::vector<uint8_t>(b.end() - 4, b.end()); };
  // Unsigned, the bytes add up to 255 + 128 + 1 = 384, stored as 80 01 00 00. Signed, they give -1
  // - 128 + 1 = -128, which wraps to 0xFFFFFF80 and is stored as 80 FF FF FF.
  EXPECT_EQ(tail(plain), Checksum(0xFF + 0x80 + 1));
  EXPECT_EQ(tail(textured), Checksum(uint32_t(-1 - 128 + 1)));

  ErrorCapture capture;
  EXPECT_TRUE(RunDecoder(Decoder::Memory, textured, 3, LzssChecksum::SignedBytes).ok);
  EXPECT_FALSE(RunDecoder(Decoder::Memory, textured, 3, LzssChecksum::Unsigned).ok);
  // One capture spans both runs, so a single line also proves that the matching kind logged
  // nothing.
  EXPECT_EQ(capture.lines, std::vector<std::string>{ChecksumLine});
}

TEST(Lzss, RoundTripsThroughEveryDecoder) {
  struct Case {
    const char *name;
    std::vector<uint8_t> data;
  };
  // Multiplying by 7, which is odd, permutes the values modulo 256, so each of the 40 passes holds
  // every byte value once, shifted by rep. The total is 10240 bytes, more than the ring's 4096
  // positions.
  std::vector<uint8_t> allBytes;
  for (int rep = 0; rep < 40; rep++)
    for (int i = 0; i < 256; i++) allBytes.push_back(uint8_t(i * 7 + rep));
  const Case cases[] = {
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0xFF}},
      {"text", Bytes("class CfgPatches { class Thing { units[] = {}; weapons[] = {}; }; };\r\n")},
      {"zeros crossing the window", std::vector<uint8_t>(10000, 0)},
      {"spaces", std::vector<uint8_t>(5000, ' ')},
      {"all byte values", allBytes},
      {"mixed 200 KB", MixedData(200000, 1)},
      {"noise", MixedData(3000, 7)},
  };
  for (const Case &c : cases) {
    for (LzssChecksum kind : {LzssChecksum::Unsigned, LzssChecksum::SignedBytes}) {
      std::vector<uint8_t> packed = LzssEncodeBlock(c.data.data(), c.data.size(), kind);
      for (Decoder d : AllDecoders) {
        // The piece size varies with the case between 1 and 13 bytes, so flags, match pairs and
        // checksums get split at different places: 10000 bytes give 1 + 3 = 4.
        DecodeResult r = RunDecoder(d, packed, int32_t(c.data.size()), kind, 1 + c.data.size() % 13);
        ASSERT_TRUE(r.ok) << c.name << " / " << Name(d);
        if (d != Decoder::Skip) {
          EXPECT_EQ(r.out, c.data) << c.name << " / " << Name(d);
        }
        if (d != Decoder::Memory) {
          EXPECT_EQ(r.consumed, packed.size()) << c.name << " / " << Name(d);
        }
      }
    }
  }
}

TEST(Lzss, StreamDecoderStopsRightAfterTheChecksum) {
  std::vector<uint8_t> first = MixedData(9000, 3), second = Bytes("second block, second block");
  std::vector<uint8_t> joined = LzssEncodeBlock(first.data(), first.size());
  size_t firstSize = joined.size();
  std::vector<uint8_t> packed2 = LzssEncodeBlock(second.data(), second.size());
  joined.insert(joined.end(), packed2.begin(), packed2.end());

  // Pieces of 100 bytes can hold the end of one block together with the start of the next, so a
  // decoder must not count bytes beyond its own checksum as consumed.
  ChunkSource in(joined, 100);
  LzssRing ring;
  std::vector<uint8_t> out1(first.size()), out2(second.size());
  ASSERT_TRUE(LzssDecodeStream(ring, out1.data(), int32_t(out1.size()), in));
  EXPECT_EQ(in.Consumed(), firstSize);
  // Continues on the same source and the same ring; the history of the first block must not leak
  // into the second.
  ASSERT_TRUE(LzssDecodeStream(ring, out2.data(), int32_t(out2.size()), in));
  EXPECT_EQ(out1, first);
  EXPECT_EQ(out2, second);
}

// Matches reaching before the first byte read the ring's spaces, and a
// distance of 0 reads the byte written 4096 positions earlier; the decoder
// that writes straight into the destination must agree with the ring.
TEST(Lzss, MatchesBeforeTheStartAndDistanceZero) {
  // The match begins at output position 2 - 5 = -3, so it copies three spaces from before the
  // start and then the 'A' at position 0.
  std::vector<uint8_t> block = {0x03, 'A', 'B', 5, 0x01};  // 2 literals, match d=5 len=4
  std::vector<uint8_t> expected = Bytes("AB   A");
  auto sum = Checksum('A' * 2 + 'B' + 3 * ' ');
  block.insert(block.end(), sum.begin(), sum.end());
  for (Decoder d : {Decoder::Memory, Decoder::Stream, Decoder::ToSink}) {
    DecodeResult r = RunDecoder(d, block, 6);
    ASSERT_TRUE(r.ok) << Name(d);
    EXPECT_EQ(r.out, expected) << Name(d);
  }

  // Exactly 4096 literals fill the ring once, so distance 0 at position 4096 refers to position 0
  // and the match repeats the first three literals.
  std::vector<uint8_t> literals = MixedData(4096, 11);
  std::vector<uint8_t> zeroDistance;
  uint32_t total = 0;
  for (size_t i = 0; i < literals.size(); i++) {
    // Every eight items need a flag byte, and 0xFF declares eight literals. As 4096 is a multiple
    // of 8, the match that follows needs a flag byte of its own.
    if (i % 8 == 0) zeroDistance.push_back(0xFF);
    zeroDistance.push_back(literals[i]);
    total += literals[i];
  }
  zeroDistance.insert(zeroDistance.end(), {0x00, 0x00, 0x00});  // match d=0 len=3
  std::vector<uint8_t> want = literals;
  want.insert(want.end(), literals.begin(), literals.begin() + 3);
  total += literals[0] + literals[1] + literals[2];
  auto tail = Checksum(total);
  zeroDistance.insert(zeroDistance.end(), tail.begin(), tail.end());
  for (Decoder d : {Decoder::Memory, Decoder::Stream, Decoder::ToSink}) {
    DecodeResult r = RunDecoder(d, zeroDistance, int32_t(want.size()));
    ASSERT_TRUE(r.ok) << Name(d);
    EXPECT_EQ(r.out, want) << Name(d);
  }
}

TEST(Lzss, DamagedBlocksFailWithTheirErrorLine) {
  std::vector<uint8_t> text = Bytes("In the beginning the data was plain; then it was compressed, compressed.");
  std::vector<uint8_t> packedText = LzssEncodeBlock(text.data(), text.size());
  // Position of the first literal and of the first match in packedText.
  size_t firstLiteral = 1, firstMatch = 0;
  // Walks the items as a decoder would, one byte per literal, and stops at the first match. The
  // last four bytes are the checksum and are kept out of the walk. Position 0 is a flag byte, so
  // firstMatch == 0 can mean "none found".
  for (size_t pos = 0, item = 0; pos + 4 < packedText.size() && !firstMatch;) {
    uint8_t flags = packedText[pos++];
    for (int bit = 0; bit < 8 && pos + 4 < packedText.size(); bit++, item++) {
      if (flags & (1 << bit)) pos++;
      else {
        firstMatch = pos;
        break;
      }
    }
  }
  ASSERT_NE(firstMatch, 0u) << "the text must compress to at least one match";

  // Both helpers take the block by value, so each case damages a fresh copy.
  auto flipped = [](std::vector<uint8_t> b, size_t at, uint8_t bit) {
    b[at] ^= bit;
    return b;
  };
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  std::vector<uint8_t> one = {0x01, 0x41, 0x41, 0x00, 0x00, 0x00};
  std::vector<uint8_t> spaces = EighteenSpacesBlock();
  int32_t textSize = int32_t(text.size());

  struct Case {
    const char *name;
    std::vector<uint8_t> block;
    int32_t size;
    const char *line;
  };
  // Two cases rely on bytes being read in another role. With its flag cleared, the one-byte block
  // yields the pair 0x41, 0x41, a match of 1 + 3 = 4 bytes where 1 is wanted. The shortened match
  // gives 17 of 18 bytes, and the checksum bytes 0x40, 0x02 are then taken for a match of 5.
  const Case cases[] = {
      {"literal bit flipped", flipped(packedText, firstLiteral, 0x10), textSize, ChecksumLine},
      {"match distance changed", flipped(packedText, firstMatch, 0x01), textSize, ChecksumLine},
      {"checksum byte flipped", flipped(one, 3, 0x80), 1, ChecksumLine},
      {"flag turns literal into a long match", flipped(one, 0, 0x01), 1, OverflowLine},
      {"match longer than what remains", spaces, 10, OverflowLine},
      {"match shortened, next item runs past", flipped(spaces, 2, 0x01), 18, OverflowLine},
      {"checksum cut short", cut(one, 1), 1, EndOfStreamLine},
      {"checksum missing", cut(one, 4), 1, EndOfStreamLine},
      {"data cut inside a match", cut(spaces, 5), 18, ReadFailedLine},
      {"flag byte missing", {}, 5, ReadFailedLine},
      {"data ends before the size", {0xFF, 0x41, 0x42}, 5, ReadFailedLine},
  };
  for (const Case &c : cases) {
    // Skip is left out because it accepts a match that runs past the size, as the next test shows.
    for (Decoder d : {Decoder::Memory, Decoder::Stream, Decoder::ToSink}) {
      ErrorCapture capture;
      DecodeResult r = RunDecoder(d, c.block, c.size);
      EXPECT_FALSE(r.ok) << c.name << " / " << Name(d);
      EXPECT_EQ(capture.lines, std::vector<std::string>{c.line}) << c.name << " / " << Name(d);
    }
  }
}

TEST(Lzss, SkipTakesAWholeMatchPastTheSize) {
  ErrorCapture capture;
  std::vector<uint8_t> spaces = EighteenSpacesBlock();
  DecodeResult r = RunDecoder(Decoder::Skip, spaces, 10);
  EXPECT_TRUE(r.ok);
  // The seven bytes are consumed although only 10 of the 18 unpacked bytes were asked for; the
  // checksum fits because it covers the whole match.
  EXPECT_EQ(r.consumed, spaces.size());
  EXPECT_TRUE(capture.lines.empty());
  // Changes the low checksum byte from 0x40 to 0x41, which shows that skipping still verifies the
  // sum.
  spaces[3] ^= 1;
  EXPECT_FALSE(RunDecoder(Decoder::Skip, spaces, 10).ok);
  EXPECT_EQ(capture.lines, std::vector<std::string>{ChecksumLine});
}

TEST(Lzss, SinkDecoderHandsOnWhatItProducedBeforeAFailure) {
  std::vector<uint8_t> data = MixedData(20000, 5);
  std::vector<uint8_t> packed = LzssEncodeBlock(data.data(), data.size());
  // Removes just the checksum, so the data decodes completely before the failure and the sink must
  // have received it in full.
  packed.resize(packed.size() - 4);
  ErrorCapture capture;
  DecodeResult r = RunDecoder(Decoder::ToSink, packed, int32_t(data.size()));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.out, data);
}

TEST(Lzss, EncoderReadsASourceBlockByBlock) {
  std::vector<uint8_t> data = MixedData(30000, 8);
  // The way the source is cut up must not influence the packed bytes; the one-call encoder serves
  // as the reference.
  for (size_t chunk : {size_t(1), size_t(17), size_t(4096)}) {
    ChunkSource in(data, chunk);
    std::vector<uint8_t> packed;
    CodecVectorSink sink(packed);
    LzssEncode(sink, in, LzssChecksum::SignedBytes);
    EXPECT_EQ(in.Consumed(), data.size());
    EXPECT_EQ(packed, LzssEncodeBlock(data.data(), data.size(), LzssChecksum::SignedBytes)) << chunk;
  }
}
