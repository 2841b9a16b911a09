// The object block of the binary world file: the records of each square in
// its list order, the squares in quad-tree order, and the index offsets
// where each square's records begin, on a grid where quad-tree order, row
// order and the writer's own pass (x outer, z inner) all differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "lib/Landscape/landSaveTransfer.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"

namespace {

struct BlockPlacement {
  int x, z;
  int32_t id;
  const char *model;
  uint8_t kind;
};

TEST(LandSaveObjectBlock, RecordsFollowQuadTreeOrderWithEachSquaresListInOrder) {
  constexpr int Range = 16;
  objlisttest::SquareListScope scope(Range);
  Landscape &land = *scope.land;
  const float grid = land.GetLandGrid();
  const BlockPlacement placements[] = {
      {5, 0, 10, "data\\barn.p3d", Object::Primary},   {5, 0, 11, "data\\well.p3d", Object::Primary},
      {0, 5, 12, "data\\well.p3d", Object::Primary},   {3, 3, 13, "data\\barn.p3d", Object::Network},
      {4, 0, 14, "data\\stone.p3d", Object::Primary},  {4, 0, 20, "data\\cart.p3d", Object::TypeVehicle},
      {15, 15, 15, "data\\barn.p3d", Object::Primary}, {1, 0, 16, "data\\stone.p3d", Object::Primary},
      {5, 0, 17, "data\\stone.p3d", Object::Primary},  {0, 4, 18, "data\\well.p3d", Object::Primary},
  };
  std::vector<Ref<LODShapeWithShadow>> shapes;
  int perSquare[Range][Range] = {};
  for (const BlockPlacement &p : placements) {
    Ref<LODShapeWithShadow> shape = objlisttest::Cube(p.model, 1.0f);
    shape->_loadFlags = 2 + int(std::strlen(p.model) % 3);
    shapes.push_back(shape);
    Ref<objlisttest::TestObject> object =
        new objlisttest::TestObject(shape, ObjectId::Static(p.x, p.z, perSquare[p.x][p.z]++), p.kind);
    object->SetId(p.id);
    object->SetTransform(objrecord::At((float(p.x) + 0.25f) * grid, 0, (float(p.z) + 0.75f) * grid));
    land.AddObjectToSquare(object, p.x, p.z);
  }

  QOStrStream out;
  SerializeBinStream save(&out);
  save.UseLZO(true);
  LandscapeBinaryTransfer::SaveObjects(land, save, LandscapeBinaryTransfer::CurrentVersion);
  const std::string file(out.Data(), out.DataSize());

  // Walk the object part up to the blocks.
  QIStrStream in(file.data(), uint32_t(file.size()));
  SerializeBinStream f(&in);
  f.UseLZO(true);
  int32_t count = 0;
  in.Read(&count, 4);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    RStringB name;
    f.Transfer(name);
    names.push_back(name.Data() ? name.Data() : "");
  }
  int32_t classRecords = -1;
  in.Read(&classRecords, 4);
  EXPECT_EQ(classRecords, 0);
  QuadTreeCont<int32_t> offsets(Range, Range, -1), mapOffsets(Range, Range, -1);
  offsets.SerializeBin(f);
  int32_t objBytes = 0, mapBytes = 0, lastId = 0, roadBytes = 0;
  in.Read(&objBytes, 4);
  mapOffsets.SerializeBin(f);
  in.Read(&mapBytes, 4);
  f.SkipCompressed(Range * Range, true); // persistence
  f.SkipCompressed(Range * Range, true); // reserved bytes of the terrain vertices
  in.Read(&lastId, 4);
  in.Read(&roadBytes, 4);
  ASSERT_EQ(f.GetError(), LSOK);
  const uint32_t blockAt = in.TellG() + uint32_t(roadBytes);
  ASSERT_EQ(uint64_t(blockAt) + uint64_t(objBytes) + uint64_t(mapBytes), file.size());

  // Model names in order of first appearance, x outer and z inner; only
  // primary and road objects are written.
  std::vector<std::string> expectedNames;
  for (int x = 0; x < Range; ++x)
    for (int z = 0; z < Range; ++z) {
      const ObjectListFull *list = land.GetObjectList(x, z);
      for (int i = 0; list && i < list->Size(); ++i) {
        const Object *object = (*list)[i];
        const std::string model = object->GetShape()->GetName();
        if (object->GetObjectType() != Object::TypeVehicle &&
            std::find(expectedNames.begin(), expectedNames.end(), model) == expectedNames.end())
          expectedNames.push_back(model);
      }
    }
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(names.size(), 3u); // the vehicle's model is not among them
  EXPECT_EQ(lastId, 18);

  // The block, square by square in quad-tree order, each square's records
  // in the order of its list.
  int x = 0, z = 0, records = 0;
  do {
    EXPECT_EQ(offsets(x, z), records * 60) << x << "," << z;
    const ObjectListFull *list = land.GetObjectList(x, z);
    for (int i = 0; list && i < list->Size(); ++i) {
      const Object *object = (*list)[i];
      if (object->GetObjectType() == Object::TypeVehicle) continue;
      ASSERT_LE(uint32_t(records + 1) * 60, uint32_t(objBytes));
      int32_t values[15];
      std::memcpy(values, file.data() + blockAt + uint32_t(records) * 60, sizeof values);
      float position[3];
      std::memcpy(position, values + 11, sizeof position);
      EXPECT_EQ(values[0], object->GetId()) << x << "," << z;
      ASSERT_GE(values[1], 0);
      ASSERT_LT(size_t(values[1]), names.size());
      EXPECT_EQ(names[size_t(values[1])], object->GetShape()->GetName()) << object->GetId();
      EXPECT_EQ(position[0], object->Position().X()) << object->GetId();
      EXPECT_EQ(position[2], object->Position().Z()) << object->GetId();
      EXPECT_EQ(values[14], int32_t(object->GetShape()->_loadFlags)) << object->GetId();
      ++records;
    }
  } while (offsets.NextInGrid(x, z));
  EXPECT_EQ(records * 60, objBytes);
  EXPECT_EQ(records, 9);
}

} // namespace
