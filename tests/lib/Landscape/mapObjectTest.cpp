// Map-object records: the kind of every map type, record sizes and round
// trips, the colour rule on load, short records, and the map-type table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

using banktest::FrameLines;

// Writing includes the type as the first four bytes, while reading starts after it. That is why
// LoadMapRecord takes the type from the stream itself before it calls SerializeBin.
std::string SaveMapRecord(MapObject &object) {
  QOStrStream out;
  SerializeBinStream f(&out);
  object.SerializeBin(f);
  EXPECT_EQ(f.GetError(), LSOK);
  return std::string(out.Data(), out.DataSize());
}

// Reads a record as the world loader does: the type, then the kind's data.
std::unique_ptr<MapObject> LoadMapRecord(const std::string &bytes, LSError *error = nullptr) {
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  // Starts as a type that New refuses, so a type left unread cannot pass for a valid one.
  int32_t type = -1;
  f.Transfer(type);
  // The type has to be known before the object exists, since it decides the class. A negative type
  // becomes a huge unsigned number and is refused like any other above 35.
  std::unique_ptr<MapObject> object = MapObject::New(uint32_t(type));
  if (object) object->SerializeBin(f);
  if (error) *error = f.GetError();
  // A record that loads without error must be used up to its last byte. The check is skipped when
  // there is no object or the stream has failed, as the position then means nothing.
  EXPECT_TRUE(!object || f.GetError() != LSOK || in.TellG() == bytes.size());
  return object;
}

struct MapKindCase {
  int32_t type;
  // A pointer, because std::type_info cannot be copied; the objects that typeid names last for the
  // whole program.
  const std::type_info *kind;
  // Follows from the fields: a position is two floats (8), a line four (16), a rectangle eight
  // (32), a coloured one adds a 4-byte colour (36), and a railway has six floats and a flag byte
  // (25).
  size_t dataBytes;
};

// Every map type, its kind and the bytes its record adds after type and id.
const MapKindCase MapKindCases[] = {
    {0, &typeid(MapObjectWithPos), 8},
    {1, &typeid(MapObjectWithPos), 8},
    {2, &typeid(MapObjectWithPos), 8},
    {3, &typeid(MapObjectWithRectColored), 36},
    {4, &typeid(MapObjectWithRectColored), 36},
    {5, &typeid(MapObjectPlain), 0},
    {6, &typeid(MapObjectWithAngle), 4},
    {7, &typeid(MapObjectPlain), 0},
    {8, &typeid(MapObjectWithRectColored), 36},
    {9, &typeid(MapObjectWithRectColored), 36},
    {10, &typeid(MapObjectWithPos), 8},
    {11, &typeid(MapObjectWithPos), 8},
    {12, &typeid(MapObjectWithPos), 8},
    {13, &typeid(MapObjectWithPos), 8},
    {14, &typeid(MapObjectWithPos), 8},
    {15, &typeid(MapObjectWithPos), 8},
    {16, &typeid(MapObjectWithPos), 8},
    {17, &typeid(MapObjectWithPos), 8},
    {18, &typeid(MapObjectWithRectColored), 36},
    {19, &typeid(MapObjectWithRectColored), 36},
    {20, &typeid(MapObjectWithRectColored), 36},
    {21, &typeid(MapObjectWithRectColored), 36},
    {22, &typeid(MapObjectWithPos), 8},
    {23, &typeid(MapObjectWithPos), 8},
    {24, &typeid(MapObjectWithRect), 32},
    {25, &typeid(MapObjectForest), 20},
    {26, &typeid(MapObjectWithPos), 8},
    {27, &typeid(MapObjectWithPos), 8},
    {28, &typeid(MapObjectWithRectColored), 36},
    {29, &typeid(MapObjectWithRectColored), 36},
    {30, &typeid(MapObjectWithPos), 8},
    {31, &typeid(MapObjectWithRect), 32},
    {32, &typeid(MapObjectWithRect), 32},
    {33, &typeid(MapObjectForest), 20},
    {34, &typeid(MapObjectWithLine), 16},
    {35, &typeid(MapObjectRailWay), 25},
};

// A record of the type with its id and data bytes 1, 2, 3, ... (the colour
// of a coloured rectangle is given so that it loads unchanged).
std::string MapRecordBytes(int32_t type, int32_t id, size_t dataBytes) {
  std::string bytes(8 + dataBytes, '\0');
  std::memcpy(bytes.data(), &type, 4);
  std::memcpy(bytes.data() + 4, &id, 4);
  // Each data byte differs from its neighbours, so fields that are swapped, skipped or read at the
  // wrong width show up when the record is written back.
  for (size_t i = 0; i < dataBytes; ++i) bytes[8 + i] = char(i + 1);
  // In the table above, only coloured rectangles have 36 data bytes, so the size is enough to
  // recognise them. Alpha is already full and 0x40 is below the limit of 128, so the colour rule
  // on load changes nothing.
  if (dataBytes == 36) {
    const uint32_t opaqueGrey = 0xFF404040u;
    std::memcpy(bytes.data() + 8 + 32, &opaqueGrey, 4);
  }
  // The counting pattern would put 25 here. A flag comes back as 0 or 1, so any other value could
  // not be expected to read back byte for byte.
  if (dataBytes == 25) bytes.back() = 1; // the railway's flag
  return bytes;
}

TEST(MapObject, EveryTypeMakesItsKindAndRecordsReadBackByteForByte) {
  for (const MapKindCase &c : MapKindCases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<MapObject> made = MapObject::New(uint32_t(c.type));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetType(), c.type);
    EXPECT_EQ(made->GetId(), MapObject::NoId);
    // typeid gives the dynamic class only for an expression of polymorphic class type, so the
    // object is named through a reference and not through the pointer.
    const MapObject &object = *made;
    EXPECT_EQ(typeid(object), *c.kind) << typeid(object).name();
    EXPECT_GE(made->GetMemoryUsed(), sizeof(MapObject));

    // The id has a different value in each of its bytes and varies with the type, so a wrong byte
    // order or an id left over from another record is noticed.
    std::string bytes = MapRecordBytes(c.type, 0x01020304 + c.type, c.dataBytes);
    LSError error = LSOK;
    std::unique_ptr<MapObject> loaded = LoadMapRecord(bytes, &error);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(error, LSOK);
    EXPECT_EQ(loaded->GetId().Encode(), 0x01020304 + c.type);
    EXPECT_EQ(SaveMapRecord(*loaded), bytes);
  }
}

TEST(MapObject, TypesAbove35AreRefused) {
  // 36 is the first value past the table. uint32_t(-1) stands for a negative type in a file, which
  // must not slip through as a small number.
  for (uint32_t type : {36u, 1000u, uint32_t(-1)}) {
    // Made anew for each type, so that a line reported for an earlier type cannot satisfy the
    // check.
    FrameLines frame;
    EXPECT_FALSE(MapObject::New(type));
    EXPECT_TRUE(frame.Has("lib/mapObject(0) : Unknown map type loaded")) << type;
  }
}

TEST(MapObject, ShortRecordsFailTheStream) {
  for (const MapKindCase &c : MapKindCases) {
    std::string bytes = MapRecordBytes(c.type, 7, c.dataBytes);
    // Cuts right after the type, in the middle of the id, and one byte before the end. The type
    // stays whole in each, because New must succeed before the rest of the record can fail.
    for (size_t cut : {size_t(4), size_t(6), bytes.size() - 1}) {
      if (cut < 4 || cut >= bytes.size()) continue;
      SCOPED_TRACE(testing::Message() << c.type << " cut at " << cut);
      LSError error = LSOK;
      std::unique_ptr<MapObject> loaded = LoadMapRecord(bytes.substr(0, cut), &error);
      // The object exists even though its data is incomplete, so a caller has to look at the
      // stream's error and not at the pointer.
      EXPECT_TRUE(loaded);
      EXPECT_EQ(error, LSUnsupportedFormat);
    }
  }
}

TEST(MapObject, RecordsOfOneSquareFollowEachOtherWithoutPadding) {
  // The records take 16, 33, 8 and 28 bytes, 85 in all. After the railway the next one starts at
  // offset 49, so a reader that rounded up to four bytes would take the wrong bytes for a type,
  // and the ids after it would be wrong.
  std::string square = MapRecordBytes(MapHide, 1, 8) + MapRecordBytes(MapRailWay, 2, 25) +
                       MapRecordBytes(MapForestBorder, 3, 0) + MapRecordBytes(MapForest, -1, 20);
  QIStrStream in(square.data(), uint32_t(square.size()));
  SerializeBinStream f(&in);
  int32_t ids[4] = {};
  for (int32_t &id : ids) {
    int32_t type = -1;
    f.Transfer(type);
    std::unique_ptr<MapObject> object = MapObject::New(uint32_t(type));
    // Asserted before use, as a misplaced read of the type would give no object to read into.
    ASSERT_TRUE(object);
    object->SerializeBin(f);
    id = object->GetId().Encode();
  }
  EXPECT_EQ(f.GetError(), LSOK);
  EXPECT_EQ(in.TellG(), square.size());
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 3);
  // The id is signed and -1 is kept as it is, not treated as an error.
  EXPECT_EQ(ids[3], -1);
}

TEST(MapObject, ColouredRectanglesLoadOpaqueWithTheLargestChannelAtMost128) {
  struct Case {
    uint32_t stored, loaded;
  };
  const Case cases[] = {
      {0x80FF8000u, 0xFF804000u},
      {0x00C86432u, 0xFF804020u},
      {0x00404040u, 0xFF404040u},
      {0x00000000u, 0xFF000000u},
      {0x00008100u, 0xFF008000u},
  };
  // The channels are scaled together by 128 over the largest: C8, 64, 32 (200, 100, 50) become
  // 128, 64, 32, that is 80, 40, 20. Colours within the limit keep their channels and gain full
  // alpha; black has no largest channel to divide by and stays black.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.stored);
    // Building and saving leave the colour as given, even with zero alpha, so the change seen
    // below comes from loading alone.
    MapObjectWithRectColored original(MapHouse, {}, PackedColor(c.stored));
    std::string bytes = SaveMapRecord(original);
    uint32_t written = 0;
    // The colour is the last field of the record, hence the final four bytes.
    std::memcpy(&written, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(written, c.stored);
    std::unique_ptr<MapObject> loaded = LoadMapRecord(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetColor().Value(), c.loaded);
  }
}

TEST(MapObject, KindsAnswerTheirPointsAndPosition) {
  // Differs from every position computed below, so a kind that returns its argument can be told
  // from one that has a position of its own.
  const Vector3P given(9, 9, 9);
  MapObjectPlain plain(MapForestSquare);
  EXPECT_EQ(plain.GetPosition(given), given);
  EXPECT_EQ(plain.GetPoint4(), Vector3P(0, 0, 0));
  EXPECT_EQ(plain.GetColor().Value(), 0xFF000000u);
  EXPECT_FALSE(plain.HasThirdPoint());

  EXPECT_EQ(MapObjectWithPos(MapHide, 3, 4).GetPosition(given), Vector3P(3, 0, 4));

  MapObjectWithLine line(MapPowerLines, 0, 0, 10, 20);
  // The middle of the two ends: (0 + 10) / 2 and (0 + 20) / 2.
  EXPECT_EQ(line.GetPosition(given), Vector3P(5, 0, 10));
  // A line has two points, so the third and fourth repeat the first and second. Code that asks any
  // kind for four corners then gets a flat rectangle.
  EXPECT_EQ(line.GetPoint3(), line.GetPoint1());
  EXPECT_EQ(line.GetPoint4(), Vector3P(10, 0, 20));

  MapObjectRailWay rail(MapRailWay, {2, 2, 4, 6, 8, 8}, false);
  // Only the first two points count: (2 + 4) / 2 = 3 and (2 + 6) / 2 = 4. The third point, (8, 8),
  // does not move the position.
  EXPECT_EQ(rail.GetPosition(given), Vector3P(3, 0, 4));
  EXPECT_EQ(rail.GetPoint3(), Vector3P(8, 0, 8));
  EXPECT_EQ(rail.GetPoint4(), Vector3P(0, 0, 0));
  // The flag is kept apart from the coordinates: point 3 already answers (8, 0, 8) while the
  // railway says that it has none.
  EXPECT_FALSE(rail.HasThirdPoint());
  rail.SetThirdPoint();
  EXPECT_TRUE(rail.HasThirdPoint());

  MapObjectWithRect rect(MapRoad, {0, 0, 4, 0, 0, 8, 4, 8});
  // The eight numbers are x and z pairs of the four corners, and the position is the centre of the
  // 4 by 8 rectangle.
  EXPECT_EQ(rect.GetPosition(given), Vector3P(2, 0, 4));
  EXPECT_EQ(rect.GetPoint2(), Vector3P(4, 0, 0));

  MapObjectWithAngle angle(MapForestTriangle, 1.5f);
  angle.SetAngle(0.25f);
  EXPECT_EQ(angle.GetAngle(), 0.25f);
  // Setting an angle on a kind without one is accepted and has no effect.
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
  // -1 is what FindMapType gives for an unknown text, so its result can be handed straight to
  // MapTypeName, which answers null.
  EXPECT_EQ(MapTypeName(-1), nullptr);
}

} // namespace

// ---- made from world objects --------------------------------------------------------------

namespace {

using MapTestPoints = std::vector<std::pair<std::string, p3dwriter::Point>>;

// The dynamic kind of a map object.
const std::type_info &MapKindOf(const MapObject &object) { return typeid(object); }

// An object whose kind a test chooses (road pieces are made by the world).
class MapTestObject : public Object {
public:
  using Object::Object;
  // Writes the kind straight into the base class, so one class can play road pieces, primary
  // objects and vehicles. It must be called before FromObject, which chooses by the kind.
  void SetKind(uint8_t kind) { _type = kind; }
};

struct MapTestModel {
  std::string map;            // the "map" property; empty: none
  bool geometry = true;       // a geometry level (x 0..2, y 0..3, z 0..4)
  bool memory = false;        // a memory level with the named points
  // Read only when memory is set. The default lets designated initialisers leave the field out.
  MapTestPoints points = {};
};

class MapObjectFromObjectTest : public ::testing::Test {
protected:
  // Models the tests let go wait in the shape bank's unused list: free them.
  void TearDown() override { GShapes().ClearCache(); }
  // Writes and loads a model: a visual quad grid (x and z 0..2), then the
  // levels asked for. Model-wide properties sit on the geometry level, else
  // on the visual level; the model is not moved to its centre.
  Ref<LODShapeWithShadow> Model(const std::string &name, const MapTestModel &m) {
    std::vector<p3dwriter::Level> levels;
    // Must stay the first level: without a geometry level the properties are put on levels[0]
    // further down.
    levels.push_back(p3dwriter::Grid(2, 2));
    std::vector<p3dwriter::Tag> properties = {p3dwriter::Property("autocenter", "0")};
    if (!m.map.empty()) properties.push_back(p3dwriter::Property("map", m.map));
    if (m.geometry) {
      p3dwriter::Level g;
      // A tetrahedron whose extent is the box (0, 0, 0) to (2, 3, 4). The far corner (2, 3, 4) is
      // not one of its points, so a corner found there comes from the box.
      g.points = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
      g.normals = {{0, 1, 0}};
      g.faces = p3dwriter::TetrahedronFaces();
      // The resolution is what marks a level as geometry; 1e15 below marks the memory level in the
      // same way.
      g.resolution = 1e13f;
      g.tags = properties;
      // One mass for each of the four points.
      g.tags.push_back(p3dwriter::Mass({1, 1, 1, 1}));
      levels.push_back(g);
    } else {
      levels[0].tags = properties;
    }
    if (m.memory) {
      p3dwriter::Level memory;
      memory.resolution = 1e15f;
      // Every point gets a named selection that holds it alone, because a memory point is looked
      // up by the name of its selection.
      for (size_t i = 0; i < m.points.size(); ++i) {
        memory.points.push_back(m.points[i].second);
        std::vector<uint8_t> selected(m.points.size(), 0);
        selected[i] = 1;
        memory.tags.push_back(p3dwriter::Selection(m.points[i].first, selected, {}));
      }
      levels.push_back(memory);
    }
    scope.dir.Write(name, p3dwriter::WriteFile("MLOD", levels));
    return new LODShapeWithShadow(name.c_str(), false);
  }
  // An object of the model and kind, turned and moved.
  Ref<MapTestObject> Place(LODShapeWithShadow *model, uint8_t kind) {
    // Two different ids are given. The records are expected to carry the static one,
    // ObjectId::Static(5, 7, 9).
    Ref<MapTestObject> object = new MapTestObject(model, CreateObjectId{3, ObjectId::Static(5, 7, 9)});
    object->SetKind(kind);
    object->SetTransform(placement);
    return object;
  }
  Vector3P At(float x, float y, float z) const { return placement.FastTransform(Vector3P(x, y, z)); }
  // The height of the expected point is ignored, as records keep only x and z and answer 0 for y.
  // Placement turns about y alone, so a model point's height does not shift its x or z.
  static void ExpectFlat(const Vector3P &got, const Vector3P &expected) {
    EXPECT_FLOAT_EQ(got.X(), expected.X());
    EXPECT_EQ(got.Y(), 0.0f);
    EXPECT_FLOAT_EQ(got.Z(), expected.Z());
  }

  banktest::DummyEngineScope scope;
  FrameLines lines;
  // The turn makes a point that was left in model space, or turned the wrong way, miss its target.
  // The height of 5 shows that y is dropped.
  Matrix4P placement = [] {
    Matrix4P m;
    m.SetRotationY(0.5f);
    m.SetPosition(Vector3P(100, 5, 200));
    return m;
  }();
};

TEST_F(MapObjectFromObjectTest, ObjectsWithoutAModelOrOfOtherKindsGiveNone) {
  EXPECT_FALSE(MapObject::FromObject(nullptr));
  MapTestObject noModel(nullptr, CreateObjectId{1, ObjectId::Static(1, 1, 1)});
  // A primary object can give a record, so here only the missing model is left to refuse it.
  noModel.SetKind(Object::Primary);
  EXPECT_FALSE(MapObject::FromObject(&noModel));
  // The same map text gives a record for road pieces and primary objects in the tests below, so
  // these two are refused for their kind alone.
  Ref<LODShapeWithShadow> model = Model("hide.p3d", {.map = "HIDE"});
  EXPECT_FALSE(MapObject::FromObject(Place(model, Object::Temporary)));
  EXPECT_FALSE(MapObject::FromObject(Place(model, Object::TypeVehicle)));
}

TEST_F(MapObjectFromObjectTest, RoadPiecesGiveAPositionOrARectangle) {
  Ref<LODShapeWithShadow> hide = Model("hide.p3d", {.map = "HIDE"});
  std::unique_ptr<MapObject> atPosition = MapObject::FromObject(Place(hide, Object::Network));
  ASSERT_TRUE(atPosition);
  EXPECT_EQ(MapKindOf(*atPosition), typeid(MapObjectWithPos));
  ExpectFlat(atPosition->GetPosition(VZero), Vector3P(100, 0, 200));
  EXPECT_EQ(atPosition->GetId(), ObjectId::Static(5, 7, 9));

  // Memory points, transformed; a missing point falls on the position.
  Ref<LODShapeWithShadow> track =
      Model("track.p3d", {.map = "TRACK", .memory = true, .points = {{"LB", {-1, 0, 0}}, {"pb", {1, 0, 0}}, {"LE", {-1, 0, 8}}}});
  std::unique_ptr<MapObject> rect = MapObject::FromObject(Place(track, Object::Network));
  ASSERT_TRUE(rect);
  EXPECT_EQ(MapKindOf(*rect), typeid(MapObjectWithRect));
  EXPECT_EQ(rect->GetType(), MapTrack);
  ExpectFlat(rect->GetPoint1(), At(-1, 0, 0));
  // The selection is written "pb" and is still found, so the case of the names does not matter.
  ExpectFlat(rect->GetPoint2(), At(1, 0, 0));
  ExpectFlat(rect->GetPoint3(), At(-1, 0, 8));
  ExpectFlat(rect->GetPoint4(), At(0, 0, 0));

  // A house placed as a road piece is drawn as a road.
  Ref<LODShapeWithShadow> house = Model("house.p3d", {.map = "HOUSE", .memory = true, .points = {{"LB", {0, 0, 0}}}});
  std::unique_ptr<MapObject> road = MapObject::FromObject(Place(house, Object::Network));
  ASSERT_TRUE(road);
  EXPECT_EQ(MapKindOf(*road), typeid(MapObjectWithRect));
  // The piece has a house's map type but is stored as MapRoad, and as a rectangle without colour.
  EXPECT_EQ(road->GetType(), MapRoad);

  // Without a memory level: the geometry box at its greatest y (3).
  Ref<LODShapeWithShadow> plain = Model("mainroad.p3d", {.map = "MAIN ROAD"});
  std::unique_ptr<MapObject> box = MapObject::FromObject(Place(plain, Object::Network));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetType(), MapMainRoad);
  // The corners go along x first and then along z: (0, 0), (2, 0), (0, 4), (2, 4).
  ExpectFlat(box->GetPoint1(), At(0, 3, 0));
  ExpectFlat(box->GetPoint2(), At(2, 3, 0));
  ExpectFlat(box->GetPoint3(), At(0, 3, 4));
  ExpectFlat(box->GetPoint4(), At(2, 3, 4));

  // With neither level: every corner on the position.
  Ref<LODShapeWithShadow> bare = Model("bare.p3d", {.map = "ROAD", .geometry = false});
  std::unique_ptr<MapObject> point = MapObject::FromObject(Place(bare, Object::Network));
  ASSERT_TRUE(point);
  EXPECT_EQ(point->GetType(), MapRoad);
  for (const Vector3P &corner : {point->GetPoint1(), point->GetPoint2(), point->GetPoint3(), point->GetPoint4()})
    ExpectFlat(corner, Vector3P(100, 0, 200));
}

TEST_F(MapObjectFromObjectTest, PrimaryObjectsGiveTheKindOfTheirMapType) {
  Ref<LODShapeWithShadow> house = Model("house.p3d", {.map = "HOUSE"});
  // Set on the loaded model itself, since the record takes its colour from there.
  house->_color = PackedColor(0xFF204060u);
  // The placed object is a temporary that is released at the end of this statement, so the record
  // must hold copies of all it answers later.
  std::unique_ptr<MapObject> rect = MapObject::FromObject(Place(house, Object::Primary));
  ASSERT_TRUE(rect);
  EXPECT_EQ(MapKindOf(*rect), typeid(MapObjectWithRectColored));
  EXPECT_EQ(rect->GetType(), MapHouse);
  EXPECT_EQ(rect->GetColor().Value(), 0xFF204060u);
  EXPECT_EQ(rect->GetId(), ObjectId::Static(5, 7, 9));
  const Vector3P min = house->_minMax[0], max = house->_minMax[1];
  // With an empty extent all four corners would coincide and the checks below could not tell their
  // order.
  ASSERT_LT(min.X(), max.X());
  ASSERT_LT(min.Z(), max.Z());
  ExpectFlat(rect->GetPoint1(), At(min.X(), 0, min.Z()));
  ExpectFlat(rect->GetPoint2(), At(max.X(), 0, min.Z()));
  ExpectFlat(rect->GetPoint3(), At(min.X(), 0, max.Z()));
  ExpectFlat(rect->GetPoint4(), At(max.X(), 0, max.Z()));

  Ref<LODShapeWithShadow> borderModel = Model("border.p3d", {.map = "forest border"});
  std::unique_ptr<MapObject> border = MapObject::FromObject(Place(borderModel, Object::Primary));
  ASSERT_TRUE(border);
  EXPECT_EQ(MapKindOf(*border), typeid(MapObjectPlain));

  Ref<MapTestObject> triangle = Place(Model("triangle.p3d", {.map = "FOREST TRIANGLE"}), Object::Primary);
  std::unique_ptr<MapObject> angle = MapObject::FromObject(triangle);
  ASSERT_TRUE(angle);
  EXPECT_EQ(MapKindOf(*angle), typeid(MapObjectWithAngle));
  // The heading is measured from the z axis towards x, hence x as the first argument.
  EXPECT_FLOAT_EQ(angle->GetAngle(), std::atan2(placement.Direction().X(), placement.Direction().Z()));
  // Guards the comparison above, which an angle left at 0 would also pass if the placement were
  // not turned.
  EXPECT_NE(angle->GetAngle(), 0.0f);

  Ref<LODShapeWithShadow> powerLines =
      Model("lines.p3d", {.map = "POWER LINES", .memory = true, .points = {{"map1", {0, 9, 1}}, {"map2", {0, 9, 30}}}});
  std::unique_ptr<MapObject> line = MapObject::FromObject(Place(powerLines, Object::Primary));
  ASSERT_TRUE(line);
  EXPECT_EQ(MapKindOf(*line), typeid(MapObjectWithLine));
  ExpectFlat(line->GetPoint1(), At(0, 9, 1));
  ExpectFlat(line->GetPoint2(), At(0, 9, 30));

  std::unique_ptr<MapObject> hide = MapObject::FromObject(Place(Model("hide.p3d", {.map = "HIDE"}), Object::Primary));
  ASSERT_TRUE(hide);
  EXPECT_EQ(MapKindOf(*hide), typeid(MapObjectWithPos));
  ExpectFlat(hide->GetPosition(VZero), Vector3P(100, 0, 200));

  // No "map" property: the model loader's type 22.
  std::unique_ptr<MapObject> unnamed = MapObject::FromObject(Place(Model("unnamed.p3d", {}), Object::Primary));
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->GetType(), MapHide);
}

TEST_F(MapObjectFromObjectTest, RailwaysHaveAThirdPointOnlyWhenMap3IsAwayFromTheOrigin) {
  struct Case {
    const char *what;
    MapTestPoints points;
    bool hasThird;
    Vector3P third;
  };
  const Case cases[] = {
      {"with map3", {{"map1", {0, 0, 0}}, {"map2", {0, 0, 10}}, {"map3", {0, 1, 0}}}, true, Vector3P(0, 1, 0)},
      {"without map3", {{"map1", {0, 0, 0}}, {"map2", {0, 0, 10}}}, false, Vector3P(0, 0, 0)},
      {"map3 at the origin", {{"map1", {0, 0, 0}}, {"map2", {0, 0, 10}}, {"map3", {0, 0, 0}}}, false, Vector3P(0, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<LODShapeWithShadow> model = Model("rail.p3d", {.map = "RAILWAY", .memory = true, .points = c.points});
    std::unique_ptr<MapObject> rail = MapObject::FromObject(Place(model, Object::Primary));
    ASSERT_TRUE(rail);
    EXPECT_EQ(MapKindOf(*rail), typeid(MapObjectRailWay));
    // The decision is made on the point in model space, before it is flattened. The first case
    // differs from the origin only in y, so its third point lands on the same x and z as in the
    // other two, and only the flag tells them apart.
    EXPECT_EQ(rail->HasThirdPoint(), c.hasThird);
    ExpectFlat(rail->GetPoint2(), At(0, 0, 10));
    // A missing third point is transformed like a real one, so it falls on the object's position
    // and not on the world's origin.
    ExpectFlat(rail->GetPoint3(), At(c.third.X(), c.third.Y(), c.third.Z()));
  }
}

TEST_F(MapObjectFromObjectTest, PrimaryObjectsOfRoadForestAndRockTypesAreRefused) {
  // New makes these types from a file, and road pieces with a road or track text give rectangles;
  // it is the primary kind that is refused here.
  for (const char *map : {"ROAD", "FOREST", "ROCKS", "MAIN ROAD", "TRACK"}) {
    SCOPED_TRACE(map);
    Ref<LODShapeWithShadow> model = Model("refused.p3d", {.map = map});
    // Drops what earlier rounds and the loading of the model reported, so the line checked below
    // can only come from this call.
    lines.lines.clear();
    EXPECT_FALSE(MapObject::FromObject(Place(model, Object::Primary)));
    EXPECT_TRUE(lines.Has("lib/mapObject(0) : Unknown map type")) << map;
  }
}

} // namespace
