// Passing over an LZO stream without writing it, and matches that repeat a
// short stretch right behind them many times over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/lzoCompress.hpp"
#include "codecTestSupport.hpp"

namespace {

// Packs at the default level. A failure is only recorded, since a function with a return value
// cannot use ASSERT.
std::vector<uint8_t> PackForSkipTest(const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(LzoCompress(data.data(), data.size(), out));
  return out;
}

// A pattern of the given period, then a few bytes that break it.
std::vector<uint8_t> PeriodicBytes(size_t period, size_t n) {
  // Steps of 7 keep the bytes within one period distinct. Period 3 gives a, h, o, a, h, o. The
  // three closing letters end the repetition, so literals have to follow the long match.
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(uint8_t('a' + (i % period) * 7));
  for (uint8_t tail : {'X', 'Y', 'Z'}) out.push_back(tail);
  return out;
}

// The decoder is the measure here: for good and damaged streams alike, skipping must give its
// result code and both of its counts.
TEST(LzoSkip, AgreesWithTheDecoderOnEveryStream) {
  struct Case {
    std::string name;
    std::vector<uint8_t> stream;
    size_t expected;
  };
  std::vector<Case> cases;
  const std::vector<uint8_t> text = codectest::MixedData(20000, 8), zeros(50000, 0);
  for (const auto &[name, data] : {std::pair<std::string, std::vector<uint8_t>>{"mixed", text}, {"zeros", zeros}}) {
    const std::vector<uint8_t> packed = PackForSkipTest(data);
    cases.push_back({name + " whole", packed, data.size()});
    cases.push_back({name + " larger destination", packed, data.size() + 100});
    // Half the size makes the decoder stop with data left over, and skipping has to stop at the
    // same point although it has no destination to fill.
    cases.push_back({name + " smaller destination", packed, data.size() / 2});
    // Nothing at all, a single byte, a third of the stream, and all but the last byte, which cuts
    // into the end marker.
    for (size_t cut : {size_t(0), size_t(1), packed.size() / 3, packed.size() - 1})
      cases.push_back({name + " cut at " + std::to_string(cut),
                       std::vector<uint8_t>(packed.begin(), packed.begin() + std::ptrdiff_t(cut)), data.size()});
    std::vector<uint8_t> followed = packed;
    // Bytes after the end marker belong to someone else, so they must not count as consumed.
    followed.insert(followed.end(), {1, 2, 3, 4});
    cases.push_back({name + " followed by other bytes", followed, data.size()});
  }
  cases.push_back({"match before the start", {0x11, 0x04, 0x00}, 16});
  cases.push_back({"far match before the start", {0x15, 'a', 'b', 'c', 'd', 0x20 | 1, 0x40, 0x00}, 16});
  cases.push_back({"long literal run past the size", {0x00, 0x00, 0x01}, 100});
  // 0x15 announces four literals and only two follow.
  cases.push_back({"trailing literals cut", {0x15, 'a', 'b'}, 16});

  for (const Case &c : cases) {
    std::vector<uint8_t> out(c.expected + 1);
    // The two pairs start with different values, so a count that neither function sets would show
    // as a difference.
    size_t produced = 99, consumed = 99, skipProduced = 77, skipConsumed = 77;
    const int32_t result = LzoDecode(c.stream.data(), c.stream.size(), out.data(), c.expected, produced, &consumed);
    // Takes the expected size for its limit but no buffer, so matches can be checked only by
    // counting how much would have been written.
    const int32_t skipped = LzoSkip(c.stream.data(), c.stream.size(), c.expected, skipProduced, &skipConsumed);
    EXPECT_EQ(skipped, result) << c.name;
    EXPECT_EQ(skipProduced, produced) << c.name;
    EXPECT_EQ(skipConsumed, consumed) << c.name;
  }
}

TEST(Lzo, ShortPeriodsRepeatedFarDecodeToTheirBytes) {
  // A match longer than its distance copies bytes it has just written itself. With period 1 each
  // byte comes from the one before, and a copy in blocks wider than the period would read bytes
  // not yet there. 7 and 9 lie on both sides of an eight-byte block.
  for (size_t period : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(7), size_t(9), size_t(31)}) {
    const std::vector<uint8_t> data = PeriodicBytes(period, 40000 + period);
    const std::vector<uint8_t> packed = PackForSkipTest(data);
    std::vector<uint8_t> memoryOut(data.size()), streamOut(data.size());
    size_t produced = 0, consumed = 0;
    ASSERT_EQ(LzoDecode(packed.data(), packed.size(), memoryOut.data(), data.size(), produced, &consumed),
              LzoDecodeOk)
        << period;
    EXPECT_EQ(produced, data.size()) << period;
    EXPECT_EQ(consumed, packed.size()) << period;
    EXPECT_TRUE(memoryOut == data) << period;
    // Three bytes at a time, so the stream decoder meets the same long matches with their codes
    // split between chunks.
    codectest::ChunkSource in(packed, 3);
    ASSERT_EQ(LzoStreamDecode(in, streamOut.data(), data.size(), produced), LzoDecodeOk) << period;
    EXPECT_TRUE(streamOut == data) << period;
  }
}

} // namespace
