/*
 * Checks LZO packing and unpacking against the LZO library and against streams written out by
 * hand. Data is packed by the library's fast compressor or by LzoCompress, then unpacked from
 * memory with LzoDecode or piece by piece with LzoStreamDecode, and compared with the input.
 * Besides the bytes, the tests watch the result code and the counts produced and consumed, which
 * callers need when streams follow each other or are damaged.
 */
#include "El/QStream/lzoCompress.hpp"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <memory>

#include "codecTestSupport.hpp"

using namespace codectest;

namespace {

// The library's fast compressor, whose choice of items differs from LZO1X-999.
std::vector<uint8_t> CompressFast(const std::vector<uint8_t> &data) {
  // Sized for the worst case, as incompressible data grows a little when packed. It is cut to the
  // real length after the call.
  std::vector<uint8_t> out(LzoCompressBound(data.size()));
  // 64-bit words give the work memory the alignment the library needs, with the byte count rounded
  // up to whole words.
  std::vector<uint64_t> work((LZO1X_1_MEM_COMPRESS + 7) / 8);
  lzo_uint outLen = out.size();
  EXPECT_EQ(lzo1x_1_compress(data.data(), data.size(), out.data(), &outLen, work.data()), LZO_E_OK);
  out.resize(outLen);
  return out;
}

std::vector<uint8_t> Compress999(const std::vector<uint8_t> &data, int level = LzoLevelDefault) {
  std::vector<uint8_t> out;
  // An ASSERT cannot be used here because the function returns a value, so after a failure the
  // test goes on with whatever the output holds.
  EXPECT_TRUE(LzoCompress(data.data(), data.size(), out, level));
  return out;
}

} // namespace

TEST(Lzo, LibraryInitialises) { EXPECT_TRUE(LzoLibraryReady()); }

TEST(Lzo, DecodesWhatTheLibraryCompressed) {
  struct Case {
    const char *name;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> longRun(70000, 'z');  // long length fields
  std::vector<uint8_t> farRepeat = MixedData(40000, 21);
  std::vector<uint8_t> head(farRepeat.begin(), farRepeat.begin() + 3000);
  // The copied 3000 bytes lie 40000 bytes behind their repeat.
  farRepeat.insert(farRepeat.end(), head.begin(), head.end());  // a match beyond 16 KB
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"short text", Bytes("abcabcabcabcabc, and then something else entirely")},
      {"long run", longRun},
      {"noise", MixedData(5000, 9)},
      {"far repeat", farRepeat},
      {"mixed 1 MB", MixedData(1 << 20, 2)},
  };
  for (const Case &c : cases) {
    // The fast compressor, then LZO1X-999 at its lowest, a middle and its
    // default level: each chooses its items differently.
    for (int compressor = 0; compressor < 4; compressor++) {
      // Index 0 only fills the place of the fast compressor, which takes no level. Levels are read
      // from index 1 on.
      const int levels[] = {0, LzoLevelFastest, 5, LzoLevelDefault};
      std::vector<uint8_t> packed = compressor ? Compress999(c.data, levels[compressor]) : CompressFast(c.data);
      std::vector<uint8_t> out(c.data.size());
      // The 99 shows whether the decoder sets the count, which matters for the empty input, where
      // 0 is right.
      size_t produced = 99, consumed = 0;
      ASSERT_EQ(LzoDecode(packed.data(), packed.size(), out.data(), out.size(), produced, &consumed),
                LzoDecodeOk)
          << c.name << " / compressor " << compressor;
      EXPECT_EQ(produced, c.data.size()) << c.name;
      EXPECT_EQ(consumed, packed.size()) << c.name;
      EXPECT_TRUE(out == c.data) << c.name << " / compressor " << compressor;
    }
  }
}

// One overload fills a vector and the other an LzoPacked that owns its bytes. Both have to match a
// direct library call byte for byte, not merely unpack to the same data.
TEST(Lzo, BothFormsGiveTheLibrarysBytes) {
  const std::vector<uint8_t> inputs[] = {{}, Bytes("abcabcabcabcabc, and then something else entirely"),
                                         MixedData(300000, 4), std::vector<uint8_t>(200000, 'q')};
  std::vector<uint64_t> work((LZO1X_999_MEM_COMPRESS + 7) / 8);
  for (const std::vector<uint8_t> &data : inputs) {
    for (int level : {LzoLevelFastest, 5, LzoLevelDefault}) {
      std::vector<uint8_t> expected(LzoCompressBound(data.size()));
      lzo_uint length = expected.size();
      // The null arguments and the 0 mean no preset dictionary and no progress callback.
      ASSERT_EQ(lzo1x_999_compress_level(data.data(), data.size(), expected.data(), &length, work.data(), nullptr, 0,
                                         nullptr, level),
                LZO_E_OK);
      expected.resize(length);
      EXPECT_TRUE(Compress999(data, level) == expected) << data.size() << " bytes, level " << level;
      LzoPacked packed;
      ASSERT_TRUE(LzoCompress(data.data(), data.size(), packed, level));
      EXPECT_TRUE(std::vector<uint8_t>(packed.bytes.get(), packed.bytes.get() + packed.size) == expected)
          << data.size() << " bytes, level " << level;
    }
  }
  LzoPacked refused;
  // One above the highest level is refused, and the result keeps a size of 0.
  EXPECT_FALSE(LzoCompress("abc", 3, refused, LzoLevelMost + 1));
  EXPECT_EQ(refused.size, 0u);
}

TEST(Lzo, LevelOutsideOneToNineCompressesNothing) {
  const std::vector<uint8_t> data = MixedData(1000, 3);
  for (int level : {0, -1, 10}) {
    // Starts with five bytes, so an empty vector afterwards proves that a refused call clears old
    // contents.
    std::vector<uint8_t> out(5, 1);
    EXPECT_FALSE(LzoCompress(data.data(), data.size(), out, level)) << level;
    EXPECT_TRUE(out.empty()) << level;
  }
}

TEST(Lzo, StreamDecoderStopsAfterTheEndMarker) {
  std::vector<uint8_t> first = MixedData(30000, 4), second = Bytes("the second array, the second array");
  std::vector<uint8_t> joined = Compress999(first);
  size_t firstSize = joined.size();
  std::vector<uint8_t> packed2 = Compress999(second);
  joined.insert(joined.end(), packed2.begin(), packed2.end());
  // Chunks of 1 and 5 bytes split items across reads. With 4096 a chunk can hold the end of one
  // stream and the start of the next, and the decoder must still leave the rest unread.
  for (size_t chunk : {size_t(1), size_t(5), size_t(4096)}) {
    ChunkSource in(joined, chunk);
    std::vector<uint8_t> out1(first.size()), out2(second.size());
    size_t produced = 0;
    ASSERT_EQ(LzoStreamDecode(in, out1.data(), out1.size(), produced), LzoDecodeOk) << chunk;
    // The exact count is what lets the second call start on the second stream's first byte.
    EXPECT_EQ(in.Consumed(), firstSize);
    ASSERT_EQ(LzoStreamDecode(in, out2.data(), out2.size(), produced), LzoDecodeOk) << chunk;
    EXPECT_EQ(in.Consumed(), joined.size());
    EXPECT_TRUE(out1 == first && out2 == second) << chunk;
  }
}

TEST(Lzo, EveryTruncationFailsAsInputOverrun) {
  for (const std::vector<uint8_t> &data : {Bytes("abcabcabcabcabc xyz xyz xyz xyz!"), MixedData(3000, 5)}) {
    std::vector<uint8_t> packed = Compress999(data);
    std::vector<uint8_t> out(data.size());
    // Even with just the last byte missing, when all data may already be out, the incomplete end
    // marker makes the result an input overrun.
    for (size_t n = 0; n < packed.size(); n++) {
      size_t produced = 0;
      ASSERT_EQ(LzoDecode(packed.data(), n, out.data(), out.size(), produced), LzoDecodeInputOverrun)
          << "cut at " << n;
    }
  }
}

TEST(Lzo, NeverWritesPastTheExpectedSize) {
  std::vector<uint8_t> data = MixedData(6000, 6);
  std::vector<uint8_t> longRun(3000, 'q');
  for (const std::vector<uint8_t> &d : {data, longRun}) {
    std::vector<uint8_t> packed = Compress999(d);
    // Tries each size up to 8, then in steps that grow with the size: 8, 10, 12, 14, 16, 19. This
    // keeps small sizes dense without decoding thousands of times.
    for (size_t expected = 0; expected < d.size(); expected += 1 + expected / 8) {
      // The real size and 64 bytes more hold 0xEE, so a write past the allowed size lands in owned
      // memory and is seen.
      std::vector<uint8_t> out(d.size() + 64, 0xEE);
      size_t produced = 0;
      EXPECT_EQ(LzoDecode(packed.data(), packed.size(), out.data(), expected, produced), LzoDecodeOutputOverrun)
          << expected;
      EXPECT_LE(produced, expected);
      for (size_t i = expected; i < out.size(); i++) ASSERT_EQ(out[i], 0xEE) << "wrote at " << i;
      // What was written before the failure must be the right beginning of the data.
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + produced, d.begin()));
    }
  }
}

TEST(Lzo, MalformedStreams) {
  struct Case {
    const char *name;
    std::vector<uint8_t> stream;
    size_t expected;
    int32_t result;
    size_t produced;
  };
  // 0x15 opens a stream with 0x15 - 17 = 4 literals. The match after them in the second row
  // reaches back (0x40 >> 2) + 1 = 17 bytes with only 4 written, so it fails with 4 produced. In
  // the long literal run, 0x00 0x00 0x01 means 255 + 15 + 1 + 3 = 274 literals, and the limit of
  // 100 is reported before the lack of input.
  const Case cases[] = {
      {"match before the start", {0x11, 0x04, 0x00}, 16, LzoDecodeLookBehind, 0},
      {"far match before the start", {0x15, 'a', 'b', 'c', 'd', 0x20 | 1, 0x40, 0x00}, 16, LzoDecodeLookBehind, 4},
      {"end marker with a long length field", {0x15, 'a', 'b', 'c', 'd', 0x10, 0x01, 0x00, 0x00}, 16, LzoDecodeOk, 4},
      {"length field of zeros to the end", std::vector<uint8_t>(5000, 0x00), 1000, LzoDecodeInputOverrun, 0},
      {"long literal run past the size", {0x00, 0x00, 0x01}, 100, LzoDecodeOutputOverrun, 0},
      {"shorter than expected", {0x15, 'a', 'b', 'c', 'd', 0x11, 0x00, 0x00}, 16, LzoDecodeOk, 4},
      {"empty stream", {0x11, 0x00, 0x00}, 0, LzoDecodeOk, 0},
  };
  for (const Case &c : cases) {
    // One byte more than expected, so the buffer has an address even when the expected size is 0.
    std::vector<uint8_t> out(c.expected + 1);
    size_t produced = 99;
    EXPECT_EQ(LzoDecode(c.stream.data(), c.stream.size(), out.data(), c.expected, produced), c.result) << c.name;
    EXPECT_EQ(produced, c.produced) << c.name;
  }
}
