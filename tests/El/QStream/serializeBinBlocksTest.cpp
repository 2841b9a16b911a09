// Compressed arrays read from a stream whose data lie in one memory block
// and from one that hands out its data in small blocks: the same bytes, the
// same errors and the same position afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "codecTestSupport.hpp"
#include "tests/El/QStream/smallBlockInputStream.hpp"

namespace {

using streamtest::SmallBlockInputStream;

// A marker, the array compressed, and another marker.
std::string FramedArray(const std::vector<uint8_t> &data, bool lzo) {
  QOStrStream out;
  SerializeBinStream save(&out);
  save.UseLZO(lzo);
  // The marker after the array shows whether reading stopped at the right byte: one byte too many
  // or too few and it no longer reads as 22.
  int32_t before = 11, after = 22;
  save.Transfer(before);
  save.TransferBinary(const_cast<uint8_t *>(data.data()), int32_t(data.size()), true);
  save.Transfer(after);
  return std::string(out.Data(), out.DataSize());
}

TEST(SerializeBin, CompressedArraysReadTheSameFromMemoryAndFromBlocks) {
  struct Source {
    const char *name;
    uint32_t piece; // 0: one memory block
  };
  const Source sources[] = {{"memory", 0}, {"blocks of 7", 7}, {"blocks of 1000", 1000}};
  // Both arrays are well above the 1024 bytes from which arrays are compressed, so the decoders
  // really run; the zeros give one long run that spans many blocks.
  const std::vector<uint8_t> arrays[] = {codectest::MixedData(30000, 12), std::vector<uint8_t>(9000, 0)};
  for (bool lzo : {true, false})
    for (const std::vector<uint8_t> &data : arrays) {
      const std::string framed = FramedArray(data, lzo);
      for (const Source &source : sources)
        for (bool skip : {false, true}) {
          SCOPED_TRACE(std::string(source.name) + (lzo ? " LZO" : " LZSS") + (skip ? " skip" : " load") + " " +
                       std::to_string(data.size()));
          QIStrStream memory(framed.data(), uint32_t(framed.size()));
          SmallBlockInputStream pieces(framed, source.piece ? source.piece : 1);
          // Without the cast the two operands would be unrelated stream classes, and the
          // conditional could not yield one reference to the common base.
          QIStream &in = source.piece ? static_cast<QIStream &>(pieces) : memory;
          SerializeBinStream load(&in);
          load.UseLZO(lzo);
          int32_t before = 0, after = 0;
          load.Transfer(before);
          // Filled with 0xEE so that a load that writes nothing cannot pass for the array of
          // zeros.
          std::vector<uint8_t> back(data.size(), 0xEE);
          if (skip) load.SkipCompressed(int32_t(data.size()), true);
          else load.TransferBinary(back.data(), int32_t(back.size()), true);
          load.Transfer(after);
          EXPECT_EQ(load.GetError(), LSOK);
          EXPECT_EQ(before, 11);
          EXPECT_EQ(after, 22);
          // Holds for load and skip alike: reading by blocks may not leave the position past what
          // was used or short of it.
          EXPECT_EQ(in.TellG(), framed.size());
          if (!skip) {
            EXPECT_TRUE(back == data);
          }
        }
    }
}

TEST(SerializeBin, CutLzoArraysFailFromMemoryAndFromBlocks) {
  const std::vector<uint8_t> data = codectest::MixedData(30000, 13);
  std::string framed = FramedArray(data, true);
  // The file is 4 bytes of marker, n of compressed data and 4 of marker, so half of n + 8 keeps
  // the first marker and n / 2 bytes of data: the cut is inside the array.
  framed.resize(framed.size() / 2);
  for (uint32_t piece : {0u, 7u, 1000u})
    for (bool skip : {false, true}) {
      SCOPED_TRACE(std::to_string(piece) + (skip ? " skip" : " load"));
      QIStrStream memory(framed.data(), uint32_t(framed.size()));
      SmallBlockInputStream pieces(framed, piece ? piece : 1);
      QIStream &in = piece ? static_cast<QIStream &>(pieces) : memory;
      SerializeBinStream load(&in);
      load.UseLZO(true);
      int32_t before = 0;
      load.Transfer(before);
      std::vector<uint8_t> back(data.size());
      if (skip) load.SkipCompressed(int32_t(data.size()), true);
      else load.TransferBinary(back.data(), int32_t(back.size()), true);
      EXPECT_EQ(load.GetError(), LSUnsupportedFormat);
      // All the remaining input is consumed by the time of the failure, wherever the block borders
      // fall.
      EXPECT_EQ(in.TellG(), framed.size());
    }
}

} // namespace
