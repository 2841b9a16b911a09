// The memory output stream grows its buffer in place and leaves the added
// bytes unset: these tests check that what it reports as written is exactly
// what a plain model of the stream holds, skipped bytes reading zero.
#include "El/QStream/qstream.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A model of a memory output stream: bytes skipped by a seek read zero.
struct StreamModel {
  std::string bytes;
  uint32_t position = 0;

  void Write(const char *data, uint32_t n) {
    if (bytes.size() < position + n) bytes.resize(position + n, '\0');
    std::memcpy(bytes.data() + position, data, n);
    position += n;
  }
};

// Leaves freed heap blocks full of non-zero bytes, so that storage handed
// out again unset would show up as data.
void DirtyTheHeap() {
  for (size_t size = 1 << 12; size <= (1u << 22); size *= 2) {
    std::vector<char> *block = new std::vector<char>(size, '\x5A');
    delete block;
  }
}

TEST(QOStrStreamGrowth, MixedWritesSeeksAndPutsMatchTheModel) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  DirtyTheHeap();
  QOStrStream out;
  StreamModel model;
  std::vector<char> chunk(300000);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(1 + i % 251);
  for (int step = 0; step < 400; ++step) {
    switch (next(5)) {
    case 0: { // a small write
      const uint32_t n = 1 + next(64);
      out.Write(chunk.data() + step, n);
      model.Write(chunk.data() + step, n);
      break;
    }
    case 1: { // a large write that crosses several doublings
      const uint32_t n = 1000 + next(100000);
      out.Write(chunk.data(), n);
      model.Write(chunk.data(), n);
      break;
    }
    case 2: { // one byte
      const char c = static_cast<char>(1 + next(255));
      out.Put(c);
      model.Write(&c, 1);
      break;
    }
    case 3: { // back into the written bytes
      const uint32_t pos = model.bytes.empty() ? 0 : next(static_cast<uint32_t>(model.bytes.size()));
      out.Seek(static_cast<int32_t>(pos), QSeekBeg);
      model.position = pos;
      break;
    }
    default: { // past the end, sometimes past the buffer
      const uint32_t pos = static_cast<uint32_t>(model.bytes.size()) + 1 + next(200000);
      out.Seek(static_cast<int32_t>(pos), QSeekBeg);
      model.position = pos;
      break;
    }
    }
    ASSERT_EQ(out.TellP(), model.position) << step;
    ASSERT_EQ(out.DataSize(), model.bytes.size()) << step;
  }
  ASSERT_GT(model.bytes.size(), 1000000u);
  EXPECT_TRUE(std::string(out.Data(), out.DataSize()) == model.bytes);
}

TEST(QOStrStreamGrowth, BytesSkippedBySeeksReadZero) {
  struct Case {
    const char *what;
    uint32_t gapEnd; // where the second write starts
  } cases[] = {
      {"inside the first buffer", 1000},
      {"just past the first buffer", 65537},
      {"several doublings past the buffer", 1000000},
  };
  for (const Case &c : cases) {
    DirtyTheHeap();
    QOStrStream out;
    out.WriteText("head");
    out.Seek(static_cast<int32_t>(c.gapEnd), QSeekBeg);
    out.WriteText("tail");
    ASSERT_EQ(out.DataSize(), c.gapEnd + 4) << c.what;
    const std::string data(out.Data(), out.DataSize());
    EXPECT_EQ(data.substr(0, 4), "head") << c.what;
    EXPECT_EQ(data.substr(c.gapEnd), "tail") << c.what;
    EXPECT_EQ(data.find_first_not_of('\0', 4), size_t(c.gapEnd)) << c.what;
  }
}

// An empty write far past the buffer makes the skipped bytes data, so the
// buffer grows to hold them.
TEST(QOStrStreamGrowth, EmptyWritePastTheBufferGrowsItToTheNewSize) {
  QOStrStream out;
  out.WriteText("head");
  out.Seek(300000, QSeekBeg);
  out.Write("", 0);
  ASSERT_EQ(out.DataSize(), 300000u);
  ASSERT_GE(out.GetBuffer()->Size(), 300000);
  const std::string data(out.Data(), out.DataSize());
  EXPECT_EQ(data.find_first_not_of('\0', 4), std::string::npos);
}

// A byte put far past the buffer grows it enough instead of being dropped.
TEST(QOStrStreamGrowth, PutFarPastTheBufferKeepsTheByte) {
  QOStrStream out;
  out.Seek(500000, QSeekBeg);
  out.Put('z');
  ASSERT_EQ(out.DataSize(), 500001u);
  EXPECT_EQ(out.Data()[500000], 'z');
  EXPECT_EQ(std::string(out.Data(), 500000).find_first_not_of('\0'), std::string::npos);
}

} // namespace
