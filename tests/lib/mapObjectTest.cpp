// Map-object records: the kind of every map type, record sizes and round
// trips, the colour rule on load, short records, and the map-type table.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "El/QStream/serializeBin.hpp"
#include "lib/mapObject.hpp"
#include "tests/lib/bankFixtures.hpp"

namespace {

using banktest::FrameLines;

// Saving writes the map type itself as the first four bytes, while loading needs the caller to
// read the type first, because it picks the class to make. So this needs one call of SerializeBin,
// and LoadMapRecord needs a Transfer before it.
std::string SaveMapRecord(MapObject &object) {
  QOStrStream out;
  SerializeBinStream f(&out);
  object.SerializeBin(f);
  EXPECT_EQ(f.GetError(), LSOK);
  // The length is passed because a record is binary and can hold zero bytes, where a plain C
  // string would end.
  return std::string(out.Data(), out.DataSize());
}

// Reads a record as the world loader does: the type, then the kind's data.
std::unique_ptr<MapObject> LoadMapRecord(const std::string &bytes, LSError *error = nullptr) {
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  // As unsigned, -1 is 0xFFFFFFFF, a type that MapObject::New refuses, so a type that was never
  // filled in makes no object.
  int32_t type = -1;
  f.Transfer(type);
  std::unique_ptr<MapObject> object = MapObject::New(uint32_t(type));
  if (object) object->SerializeBin(f);
  if (error) *error = f.GetError();
  // The record must be used up to its last byte, but only when an object was made and the stream
  // is still good. A refused type or a short record may stop anywhere.
  EXPECT_TRUE(!object || f.GetError() != LSOK || in.TellG() == bytes.size());
  return object;
}

// The whole record takes 8 + dataBytes bytes: type 35 adds 25 and so takes 33. The kind is a
// pointer because a type_info cannot be copied.
struct KindCase {
  int32_t type;
  const std::type_info *kind;
  size_t dataBytes;
};

// Every map type, its kind and the bytes its record adds after type and id.
const KindCase MapKindCases[] = {
    {0, &typeid(MapObjectWithPos), 8},           {1, &typeid(MapObjectWithPos), 8},          {2, &typeid(MapObjectWithPos), 8},
    {3, &typeid(MapObjectWithRectColored), 36},  {4, &typeid(MapObjectWithRectColored), 36}, {5, &typeid(MapObjectPlain), 0},
    {6, &typeid(MapObjectWithAngle), 4},         {7, &typeid(MapObjectPlain), 0},            {8, &typeid(MapObjectWithRectColored), 36},
    {9, &typeid(MapObjectWithRectColored), 36},  {10, &typeid(MapObjectWithPos), 8},         {11, &typeid(MapObjectWithPos), 8},
    {12, &typeid(MapObjectWithPos), 8},          {13, &typeid(MapObjectWithPos), 8},         {14, &typeid(MapObjectWithPos), 8},
    {15, &typeid(MapObjectWithPos), 8},          {16, &typeid(MapObjectWithPos), 8},         {17, &typeid(MapObjectWithPos), 8},
    {18, &typeid(MapObjectWithRectColored), 36}, {19, &typeid(MapObjectWithRectColored), 36}, {20, &typeid(MapObjectWithRectColored), 36},
    {21, &typeid(MapObjectWithRectColored), 36}, {22, &typeid(MapObjectWithPos), 8},         {23, &typeid(MapObjectWithPos), 8},
    {24, &typeid(MapObjectWithRect), 32},        {25, &typeid(MapObjectForest), 20},         {26, &typeid(MapObjectWithPos), 8},
    {27, &typeid(MapObjectWithPos), 8},          {28, &typeid(MapObjectWithRectColored), 36}, {29, &typeid(MapObjectWithRectColored), 36},
    {30, &typeid(MapObjectWithPos), 8},          {31, &typeid(MapObjectWithRect), 32},       {32, &typeid(MapObjectWithRect), 32},
    {33, &typeid(MapObjectForest), 20},          {34, &typeid(MapObjectWithLine), 16},       {35, &typeid(MapObjectRailWay), 25},
};

// A record of the type with its id and data bytes 1, 2, 3, ... (the colour
// of a coloured rectangle is given so that it loads unchanged).
std::string MapRecordBytes(int32_t type, int32_t id, size_t dataBytes) {
  // The type fills bytes 0 to 3 and the id bytes 4 to 7, both in the byte order of the machine;
  // the data starts at byte 8.
  std::string bytes(8 + dataBytes, '\0');
  std::memcpy(bytes.data(), &type, 4);
  std::memcpy(bytes.data() + 4, &id, 4);
  for (size_t i = 0; i < dataBytes; ++i) bytes[8 + i] = char(i + 1);
  // In the table only coloured rectangles have 36 data bytes, so the size is enough to tell them.
  // Their colour is the last four bytes, at offset 40. The counting bytes would give it an alpha
  // of 0x24, which loading turns into 0xFF, and the saved record would then differ.
  if (dataBytes == 36) {
    const uint32_t opaqueGrey = 0xFF404040u;
    std::memcpy(bytes.data() + 8 + 32, &opaqueGrey, 4);
  }
  // Only type 35 has 25 data bytes. Counting would leave 25 here, while a true flag is saved as 1,
  // so only 0 or 1 is sure to read back as the same byte.
  if (dataBytes == 25) bytes.back() = 1; // the railway's flag
  return bytes;
}

TEST(MapObject, EveryTypeMakesItsKindAndRecordsReadBackByteForByte) {
  for (const KindCase &c : MapKindCases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<MapObject> made = MapObject::New(uint32_t(c.type));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), c.type);
    EXPECT_EQ(made->GetId(), MapObject::NoId);
    const MapObject &object = *made;
    // For a reference to a polymorphic class typeid gives the class of the object itself, so this
    // compares the derived kind and not MapObject.
    EXPECT_EQ(typeid(object), *c.kind) << typeid(object).name();
    EXPECT_GE(made->GetMemoryUsed(), sizeof(MapObject));

    // The four bytes of the id all differ, so swapped or shifted bytes would show, and adding the
    // type gives each case its own id.
    std::string bytes = MapRecordBytes(c.type, 0x01020304 + c.type, c.dataBytes);
    LSError error = LSOK;
    std::unique_ptr<MapObject> loaded = LoadMapRecord(bytes, &error);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(error, LSOK);
    EXPECT_EQ(loaded->GetId(), 0x01020304 + c.type);
    EXPECT_EQ(SaveMapRecord(*loaded), bytes);
  }
}

TEST(MapObject, TypesAbove35AreRefused) {
  // 36 is the first value past the table, and uint32_t(-1) is what a negative type in a record
  // turns into.
  for (uint32_t type : {36u, 1000u, uint32_t(-1)}) {
    FrameLines frame;
    EXPECT_FALSE(MapObject::New(type));
    EXPECT_TRUE(frame.Has("lib/mapObject(0) : Unknown map type loaded")) << type;
  }
}

TEST(MapObject, ShortRecordsFailTheStream) {
  for (const KindCase &c : MapKindCases) {
    std::string bytes = MapRecordBytes(c.type, 7, c.dataBytes);
    // The cuts leave the type alone, half of the id, and all but the last byte. For a kind without
    // data the last cut is at 7, still inside the id. The type is whole in each case, so an object
    // is made and the error can only come from reading the rest.
    for (size_t cut : {size_t(4), size_t(6), bytes.size() - 1}) {
      if (cut < 4 || cut >= bytes.size()) continue;
      SCOPED_TRACE(testing::Message() << c.type << " cut at " << cut);
      LSError error = LSOK;
      std::unique_ptr<MapObject> loaded = LoadMapRecord(bytes.substr(0, cut), &error);
      EXPECT_TRUE(loaded);
      EXPECT_EQ(error, LSUnsupportedFormat);
    }
  }
}

TEST(MapObject, RecordsOfOneSquareFollowEachOtherWithoutPadding) {
  // The records take 16, 33, 8 and 28 bytes, 85 in all. The odd length of the railway makes the
  // next two start at 49 and 57, so a reader that aligned its position would go wrong there.
  std::string square = MapRecordBytes(MapHide, 1, 8) + MapRecordBytes(MapRailWay, 2, 25) +
                       MapRecordBytes(MapForestBorder, 3, 0) + MapRecordBytes(MapForest, -1, 20);
  QIStrStream in(square.data(), uint32_t(square.size()));
  SerializeBinStream f(&in);
  int32_t ids[4] = {};
  for (int32_t &id : ids) {
    int32_t type = -1;
    f.Transfer(type);
    std::unique_ptr<MapObject> object = MapObject::New(uint32_t(type));
    ASSERT_TRUE(object);
    object->SerializeBin(f);
    id = object->GetId();
  }
  EXPECT_EQ(f.GetError(), LSOK);
  EXPECT_EQ(in.TellG(), square.size());
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 3);
  EXPECT_EQ(ids[3], -1);
}

TEST(MapObject, ColouredRectanglesLoadOpaqueWithTheLargestChannelAtMost128) {
  struct Case {
    uint32_t stored, loaded;
  };
  // The largest channel is brought down to 128 and the others by the same ratio: C8, 64, 32 is
  // 200, 100, 50 and becomes 128, 64, 32. A largest channel of 64 stays as it is, 129 is just over
  // the limit, and black has no channel to divide by. Alpha becomes 0xFF in each case.
  const Case cases[] = {
      {0x80FF8000u, 0xFF804000u},
      {0x00C86432u, 0xFF804020u},
      {0x00404040u, 0xFF404040u},
      {0x00000000u, 0xFF000000u},
      {0x00008100u, 0xFF008000u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.stored);
    MapObjectWithRectColored original(MapHouse, {}, PackedColor(c.stored));
    std::string bytes = SaveMapRecord(original);
    uint32_t written = 0;
    std::memcpy(&written, bytes.data() + bytes.size() - 4, 4);
    // The colour ends the record and is written as it was given, so the rule acts on loading and
    // not in the constructor or on saving.
    EXPECT_EQ(written, c.stored);
    std::unique_ptr<MapObject> loaded = LoadMapRecord(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetColor().Value(), c.loaded);
  }
}

TEST(MapObject, KindsAnswerTheirPointsAndPosition) {
  // The position to fall back on: a kind with no place of its own returns it, and the others
  // ignore it.
  const Vector3P given(9, 9, 9);
  MapObjectPlain plain(MapForestSquare);
  EXPECT_EQ(plain.GetPosition(given), given);
  EXPECT_EQ(plain.GetPoint4(), Vector3P(0, 0, 0));
  EXPECT_EQ(plain.GetColor().Value(), 0xFF000000u);
  EXPECT_FALSE(plain.HasThirdPoint());

  EXPECT_EQ(MapObjectWithPos(MapHide, 3, 4).GetPosition(given), Vector3P(3, 0, 4));

  MapObjectWithLine line(MapPowerLines, 0, 0, 10, 20);
  // The middle of the two ends: (0 + 10) / 2 = 5 and (0 + 20) / 2 = 10. A line has no third point
  // of its own and answers with the first.
  EXPECT_EQ(line.GetPosition(given), Vector3P(5, 0, 10));
  EXPECT_EQ(line.GetPoint3(), line.GetPoint1());
  EXPECT_EQ(line.GetPoint4(), Vector3P(10, 0, 20));

  MapObjectRailWay rail(MapRailWay, {2, 2, 4, 6, 8, 8}, false);
  // Only the first two points count: (2 + 4) / 2 = 3 and (2 + 6) / 2 = 4. The third point can be
  // read even while its flag is false.
  EXPECT_EQ(rail.GetPosition(given), Vector3P(3, 0, 4));
  EXPECT_EQ(rail.GetPoint3(), Vector3P(8, 0, 8));
  EXPECT_EQ(rail.GetPoint4(), Vector3P(0, 0, 0));
  EXPECT_FALSE(rail.HasThirdPoint());
  rail.SetThirdPoint();
  EXPECT_TRUE(rail.HasThirdPoint());

  MapObjectWithRect rect(MapRoad, {0, 0, 4, 0, 0, 8, 4, 8});
  EXPECT_EQ(rect.GetPosition(given), Vector3P(2, 0, 4));
  EXPECT_EQ(rect.GetPoint2(), Vector3P(4, 0, 0));

  MapObjectWithAngle angle(MapForestTriangle, 1.5f);
  angle.SetAngle(0.25f);
  EXPECT_EQ(angle.GetAngle(), 0.25f);
  // A kind without an angle accepts the call and drops the value.
  plain.SetAngle(1);
  EXPECT_EQ(plain.GetAngle(), 0);
}

TEST(MapObject, MapTypeTableFindsTextsIgnoringCase) {
  EXPECT_EQ(FindMapType("HIDE"), MapHide);
  EXPECT_EQ(FindMapType("forest border"), MapForestBorder);
  EXPECT_EQ(FindMapType("Power Lines"), MapPowerLines);
  EXPECT_EQ(FindMapType("VIEW-TOWER"), MapViewTower);
  // The whole text must match; being the end of "VIEW-TOWER" is not enough.
  EXPECT_EQ(FindMapType("TOWER"), -1);
  EXPECT_STREQ(MapTypeName(MapRailWay), "RAILWAY");
  EXPECT_EQ(MapTypeName(36), nullptr);
  EXPECT_EQ(MapTypeName(-1), nullptr);
}

} // namespace
