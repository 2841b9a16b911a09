// Face arrays: the growth rule of Add, Realloc and Reserve, Resize, and the
// walk of OffsetOfFace, which stops at the bytes in use whatever the counts
// stored in the buffer say.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/Shape/shape.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

const Poly FaceArrayTriangle{0, 1, 2};
const Poly FaceArrayQuad{0, 1, 2, 3};

TEST(FaceArray, AddGrowsByItsRule) {
  FaceData faces;
  EXPECT_EQ(faces.Capacity(), 0);
  // A triangle is 8 bytes: Reserve(8, 8 + 32 - 1).
  EXPECT_EQ(faces.Add(FaceArrayTriangle), 0);
  EXPECT_EQ(faces.Size(), 8);
  EXPECT_EQ(faces.Capacity(), 39);
  const uint16_t *block = faces.Data();
  EXPECT_EQ(faces.Add(FaceArrayTriangle), 8);
  EXPECT_EQ(faces.Data(), block) << "no reallocation";
  EXPECT_EQ(faces.NFaces(), 2);

  struct Case {
    int capacity, used, expected;
  };
  // Below 64 bytes the array grows by 32, from 64 on by half its capacity.
  const Case cases[] = {{40, 40, 48 + 31}, {63, 56, 64 + 31}, {64, 64, 72 + 31}, {100, 96, 104 + 49}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.capacity);
    FaceData grown;
    grown.Realloc(c.capacity);
    for (int i = 0; i < c.used / 8; ++i) grown.Add(FaceArrayTriangle);
    ASSERT_EQ(grown.Capacity(), c.capacity);
    EXPECT_EQ(grown.Add(FaceArrayTriangle), c.used);
    EXPECT_EQ(grown.Capacity(), c.expected);
    EXPECT_EQ(grown[c.used].N(), 3);
    EXPECT_EQ(grown[0].GetVertex(2), 2) << "the faces are kept";
  }
}

TEST(FaceArray, ReallocAndReserve) {
  FaceData faces;
  faces.Add(FaceArrayTriangle);
  faces.Add(FaceArrayQuad);
  const uint16_t *block = faces.Data();
  faces.Realloc(faces.Capacity());
  EXPECT_EQ(faces.Data(), block);
  faces.Reserve(10, 100);
  EXPECT_EQ(faces.Data(), block) << "a capacity inside [min, max] keeps the block";
  faces.Reserve(10, 20);
  EXPECT_EQ(faces.Capacity(), 20);
  EXPECT_EQ(faces.Size(), 18);
  EXPECT_EQ(faces[8].GetVertex(3), 3);
  faces.Compact();
  EXPECT_EQ(faces.Capacity(), 18);
  faces.Realloc(8);
  EXPECT_EQ(faces.Size(), 8) << "a smaller block cuts the bytes in use";
  faces.Realloc(0);
  EXPECT_EQ(faces.Data(), nullptr);
  EXPECT_EQ(faces.Size(), 0);
  EXPECT_EQ(faces.Capacity(), 0);

  FaceData copy;
  copy.Add(FaceArrayQuad);
  FaceData other = copy;
  EXPECT_NE(other.Data(), copy.Data());
  EXPECT_EQ(other.Size(), 10);
  EXPECT_EQ(other[0].GetVertex(3), 3);
}

TEST(FaceArray, OffsetOfFaceStopsAtTheBytesInUse) {
  FaceData faces;
  faces.Add(FaceArrayTriangle);
  faces.Add(FaceArrayTriangle);
  struct Case {
    int index, offset;
    bool reported;
  };
  for (const Case &c : {Case{0, 0, false}, Case{1, 8, false}, Case{2, 16, false}, Case{3, 16, true}}) {
    SCOPED_TRACE(c.index);
    testsupport::DebugCapture log;
    EXPECT_EQ(faces.OffsetOfFace(c.index), c.offset);
    EXPECT_EQ(log.Has("No entry"), c.reported) << log.Text();
  }

  // A count read from data whose face runs past the end.
  FaceData raw;
  raw.Resize(10);
  EXPECT_EQ(raw.Size(), 10);
  EXPECT_GE(raw.Capacity(), 10);
  raw.Data()[0] = 40000;
  testsupport::DebugCapture log;
  EXPECT_EQ(raw.OffsetOfFace(1), 10);
  EXPECT_TRUE(log.Has("No entry")) << log.Text();
  // An odd number of bytes: the count at offset 2 would reach past it.
  FaceData odd;
  odd.Resize(3);
  EXPECT_EQ(odd.OffsetOfFace(1), 2) << "a face of no vertices";
  EXPECT_EQ(odd.OffsetOfFace(2), 3);
}

TEST(FaceArray, TheLevelForwardsToItsFaces) {
  Shape level;
  level.AddFaceOnly(FaceArrayTriangle);
  level.AddFaceOnly(FaceArrayQuad);
  EXPECT_EQ(level.FaceByIndex(1).N(), 4);
  EXPECT_EQ(level.FaceByIndex(0).GetVertex(1), 1);
}

} // namespace
