// The old binary world form: its fields read back field by field, the
// objects' raw transforms and order, and the refusal of worlds whose terrain
// grid the form cannot describe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "lib/Mission/locations.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using objlisttest::Cube;
using objlisttest::TestObject;

// The fields of an old-form file as a loading stream reads them.
struct OldWorldFile {
  // One object entry as stored: id, model index, then the transform's aside, up, direction and
  // position columns, three floats each, 56 bytes in the file.
  struct Record {
    int32_t id = 0, model = 0;
    float matrix[12] = {};
  };
  char magic[4] = {};
  int32_t version = 0;
  int32_t ranges[4] = {};
  std::vector<int32_t> geography;
  std::vector<uint8_t> environment;
  std::vector<Vector3P> peaks;
  std::vector<uint16_t> texIndex;
  std::vector<int32_t> obsolete;
  std::vector<float> heights;
  std::vector<std::pair<std::string, int>> textures;
  std::vector<std::string> models;
  std::vector<Record> objects;
  // The id that ended the object list. -1 is the writer's own end mark.
  int32_t end = 0;
  // Bytes still unread after the end mark. 0 proves that the field list below covers the whole
  // file.
  uint32_t left = 0;
  LSError error = LSOK;
};

// Follows the file strictly in order, because no field says where the next one starts: a wrong
// element type or count at one step shifts everything after it. Errors stay in the stream and are
// returned with the values, so a test should check error and left first.
OldWorldFile ReadOldWorld(const std::string &bytes) {
  OldWorldFile file;
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  f.TransferBinary(file.magic, 4);
  f.Transfer(file.version);
  for (int32_t &range : file.ranges) f.Transfer(range);
  // The land grid is taken as square, so the first range stands for both sides, while the vertex
  // count uses both terrain ranges.
  const int squares = file.ranges[0] * file.ranges[0];
  const int vertices = file.ranges[2] * file.ranges[3];
  // Sizes the vector first and lets the stream unpack into it. The last argument marks the array
  // as one that may be packed, so the byte count must equal the writer's. In a 4 x 4 world the
  // largest array has 16 * 4 = 64 bytes.
  auto array = [&f](auto &values, int n) {
    values.resize(size_t(n));
    f.TransferBinary(values.data(), int32_t(n * sizeof(values[0])), true);
  };
  // An empty string may come back with a null Data(), which std::string must not be given.
  auto text = [&f] {
    RString s;
    f.Transfer(s);
    return std::string(s.Data() ? s.Data() : "");
  };
  array(file.geography, squares);
  array(file.environment, squares);
  int32_t count = 0;
  f.Transfer(count);
  // The error test ends the loop on a stream that ran dry, whatever the count says.
  for (int i = 0; i < count && f.GetError() == LSOK; ++i) {
    float p[3];
    f.TransferBinary(p, sizeof p);
    file.peaks.push_back(Vector3P(p[0], p[1], p[2]));
  }
  array(file.texIndex, squares);
  array(file.obsolete, squares);
  array(file.heights, vertices);
  f.Transfer(count);
  for (int i = 0; i < count && f.GetError() == LSOK; ++i) {
    std::string name = text();
    uint8_t major = 0;
    f.Transfer(major);
    file.textures.emplace_back(name, major);
  }
  f.Transfer(count);
  for (int i = 0; i < count && f.GetError() == LSOK; ++i) file.models.push_back(text());
  // The objects have no count in front. The list runs until a negative id, which stands alone with
  // no model index or matrix behind it.
  for (;;) {
    OldWorldFile::Record record;
    f.Transfer(record.id);
    if (record.id < 0 || f.GetError() != LSOK) {
      file.end = record.id;
      break;
    }
    f.Transfer(record.model);
    f.TransferBinary(record.matrix, sizeof record.matrix);
    file.objects.push_back(record);
  }
  file.left = f.LoadBytesLeft();
  file.error = f.GetError();
  return file;
}

// Starts each test with 4 x 4 squares and as many terrain vertices, 50 m apart. The location types
// are global and tests add to them, so the destructor empties them.
class LandSaveOldTest : public ::testing::Test {
protected:
  LandSaveOldTest() { EXPECT_TRUE(land.SetDimensions(4, 4, 4, 4, 50)); }
  ~LandSaveOldTest() override { GLocationTypes().Clear(); }

  // An object of that kind and world-file id in square (x, z).
  Ref<Object> Put(LODShapeWithShadow *shape, int x, int z, int id, uint8_t kind, const Matrix4P &transform) {
    Ref<Object> object = new TestObject(shape, ObjectId::Static(x, z, id), kind);
    object->SetId(id);
    object->SetTransform(transform);
    land.AddObjectToSquare(object, x, z);
    return object;
  }
  // Hands back the bytes and, through result, the writer's return code, so a refused save can be
  // checked for both its error and its empty output.
  std::string Save(int &result) {
    QOStrStream out;
    result = land.SaveBinaryOld(out);
    return std::string(out.Data() ? out.Data() : "", out.DataSize());
  }

  banktest::FrameLines lines;
  objlisttest::SquareListScope<> scope;
  // Refers into scope, so it has to stay declared after it.
  Landscape &land = *scope.land;
};

// A turned transform at a position inside square (x, z) of 50 m.
Matrix4P OldTurned(int x, int z, float angle) {
  Matrix4P m = MIdentity;
  Matrix3P turn;
  turn.SetRotationY(angle);
  m.SetOrientation(turn);
  // The offsets 20 and 30 differ so that swapped axes show: square (1, 0) gives the position (70,
  // 3, 30).
  m.SetPosition(Vector3P(x * 50.0f + 20, 3, z * 50.0f + 30));
  return m;
}

TEST_F(LandSaveOldTest, WritesEveryFieldOfTheOldForm) {
  scope.engineScope.dir.Write("data/ground.qzmat", "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n");
  land.SetTexture(1, "data\\ground.qzmat", 0);
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 4; ++x) land.SetHeight(x, z, float(10 * z + x));
  // The form moves the bits from bit 4 up by one place. 0x13 keeps its low 3 and its bit 4 becomes
  // bit 5, giving 0x23. In 0x801F bit 15 becomes bit 16, which is why the file holds 32-bit
  // entries.
  LandscapeTestAccess::SetGeography(land, 1, 0, 0x0013);
  LandscapeTestAccess::SetGeography(land, 2, 3, 0x801F);
  land.SetEnvironment(3, 1, 7);
  LandscapeTestAccess::SetTexIndex(land, 0, 2, 1);
  // The Hill is higher than every Mount, so it would head the list if the type were not tested.
  // The Mounts are added as 10, 30, 20 and must come out as 30, 20, 10.
  for (const auto &[type, height] : std::vector<std::pair<const char *, float>>{
           {"Mount", 10}, {"Hill", 90}, {"Mount", 30}, {"Mount", 20}}) {
    Ref<Location> location = new Location(GLocationTypes().New(type), Vector3P(height, height, 5), 0, 0, 0);
    land.GetLocations().AddLocation(location);
  }
  // Square (0, 1) comes before square (1, 0): squares go x outer, z inner.
  Ref<LODShapeWithShadow> rock = Cube("data\\rock.p3d", 1), wall = Cube("data\\wall.p3d", 1);
  Ref<LODShapeWithShadow> cart = Cube("data\\cart.p3d", 1);
  // Placed first but written last, since its square (1, 0) comes after (0, 1). The wall thus
  // becomes model 0 and the rock model 1. The cart is a vehicle, so neither it nor its model is
  // written.
  Put(rock, 1, 0, 11, Object::Primary, OldTurned(1, 0, 0.5f));
  Put(wall, 0, 1, 12, Object::Primary, OldTurned(0, 1, 1.0f));
  Put(rock, 0, 1, 13, Object::Network, OldTurned(0, 1, 1.5f));
  Put(cart, 0, 1, 14, Object::TypeVehicle, OldTurned(0, 1, 0));

  int result = -1;
  // The form's check line is one for the developers: the debugger output,
  // past the frame.
  testsupport::DebugCapture debug;
  const std::string bytes = Save(result);
  EXPECT_EQ(result, LSOK);
  ASSERT_GE(bytes.size(), 8u);
  // The letters OPRW, then version 3 as a little-endian 32-bit number.
  const unsigned char head[8] = {0x4F, 0x50, 0x52, 0x57, 0x03, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
  EXPECT_TRUE(debug.Has("lib/landSave(1936) : No longer supported\n")) << debug.Text();

  const OldWorldFile file = ReadOldWorld(bytes);
  EXPECT_EQ(file.error, LSOK);
  EXPECT_EQ(file.left, 0u);
  for (int32_t range : file.ranges) EXPECT_EQ(range, 4);
  // Grids are stored row by row, index z * 4 + x, so this is square (1, 0).
  EXPECT_EQ(file.geography[0 * 4 + 1], 0x23);
  EXPECT_EQ(file.geography[3 * 4 + 2], 0x1003F);
  EXPECT_EQ(file.geography[0], 0);
  EXPECT_EQ(file.environment[1 * 4 + 3], 7);
  ASSERT_EQ(file.peaks.size(), 3u) << "Mount locations only";
  EXPECT_FLOAT_EQ(file.peaks[0].Y(), 30);
  EXPECT_FLOAT_EQ(file.peaks[1].Y(), 20);
  EXPECT_FLOAT_EQ(file.peaks[2].Y(), 10);
  EXPECT_EQ(file.texIndex[2 * 4 + 0], 1);
  EXPECT_EQ(file.texIndex[0], 0);
  for (int32_t value : file.obsolete) EXPECT_EQ(value, 0);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(file.heights[i], float(10 * (i / 4) + i % 4)) << i;
  // Texture 0 is the empty name. The byte after each name is 1 in this form.
  const std::vector<std::pair<std::string, int>> textures = {{"", 1}, {"data\\ground.qzmat", 1}};
  EXPECT_EQ(file.textures, textures);
  const std::vector<std::string> models = {"data\\wall.p3d", "data\\rock.p3d"};
  EXPECT_EQ(file.models, models);

  EXPECT_EQ(file.end, -1);
  ASSERT_EQ(file.objects.size(), 3u) << "objects of the two static kinds";
  const int ids[] = {12, 13, 11}, modelIndex[] = {0, 1, 1};
  const Matrix4P transforms[] = {OldTurned(0, 1, 1.0f), OldTurned(0, 1, 1.5f), OldTurned(1, 0, 0.5f)};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.objects[i].id, ids[i]);
    EXPECT_EQ(file.objects[i].model, modelIndex[i]);
    const Matrix4P &m = transforms[i];
    // The floats are stored as they are, so they are compared for exact equality rather than
    // within a tolerance.
    const Vector3P *columns[] = {&m.DirectionAside(), &m.DirectionUp(), &m.Direction(), &m.Position()};
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(file.objects[i].matrix[c * 3 + k], (*columns[c])[k]) << c << k;
  }
}

TEST_F(LandSaveOldTest, LargeArraysAreCompressedAndReadBack) {
  // With 1024 squares even the smallest array, one byte per square, reaches 1024 bytes. Unpacked,
  // the five arrays would take 1024 * 15 = 15360 bytes, and the heights take just 11 different
  // values, so they pack well.
  ASSERT_TRUE(land.SetDimensions(32, 32, 32, 32, 50));
  for (int z = 0; z < 32; ++z)
    for (int x = 0; x < 32; ++x) land.SetHeight(x, z, float((x * 7 + z * 3) % 11));
  int result = -1;
  const std::string bytes = Save(result);
  EXPECT_EQ(result, LSOK);
  EXPECT_LT(bytes.size(), size_t(32 * 32 * (4 + 1 + 2 + 4 + 4))) << "the arrays of 1024 bytes and more are packed";
  const OldWorldFile file = ReadOldWorld(bytes);
  EXPECT_EQ(file.error, LSOK);
  EXPECT_EQ(file.left, 0u);
  ASSERT_EQ(file.heights.size(), 1024u);
  for (int i = 0; i < 1024; ++i) ASSERT_FLOAT_EQ(file.heights[i], float(((i % 32) * 7 + (i / 32) * 3) % 11)) << i;
  EXPECT_TRUE(file.objects.empty());
  EXPECT_EQ(file.end, -1);
}

TEST_F(LandSaveOldTest, AFinerTerrainGridWritesNothingAndFails) {
  // Four terrain vertices per land square side. The save must fail before the first byte goes out,
  // though the developers' line still appears.
  ASSERT_TRUE(land.SetDimensions(8, 8, 32, 32, 50));
  int result = -1;
  testsupport::DebugCapture debug;
  const std::string bytes = Save(result);
  EXPECT_EQ(result, LSStructure);
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(debug.Has(") : No longer supported\n"));
}

TEST_F(LandSaveOldTest, ALoadingStreamIsRefused) {
  const std::string bytes(64, '\0');
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  // The call logs and returns without reading or setting an error, so a caller cannot tell the
  // refusal from the stream's state.
  land.SerializeBinOld(f);
  EXPECT_EQ(f.GetError(), LSOK);
  EXPECT_EQ(in.TellG(), 0u);
  EXPECT_EQ(lines.Count("log: Old serialization cann't be used for loading"), 1);
  EXPECT_FALSE(lines.Has("No longer supported"));
}

} // namespace
