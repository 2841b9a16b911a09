// A world written in the old binary form and read back through the binary
// loader: grids in the order the loader reads them, heights, textures,
// objects with their models and transforms, and the roads built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Landscape/roadType.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int OldReadBackRange = 16;

// The geography of a square: every bit used somewhere, and x and z apart
// so that a transposed grid shows.
int OldReadBackGeography(int x, int z) { return (x * 0x1111 + z * 0x0A5) & 0xFFFF; }
float OldReadBackHeight(int x, int z) { return float(x) + 100.0f * float(z); }
int OldReadBackTexIndex(int x, int z) { return (x + 2 * z) % 3; }

// The loader's recoding of the water bits of files below version 19.
int OldReadBackRecoded(int v) {
  static constexpr int Recode[4] = {0, 0, 1, 3};
  return (v & 0xFF9C) | Recode[v & 3] | ((v & 3) << 5);
}

// What an object read back is: id, model name, the 12 floats of its
// transform.
using OldReadBackObject = std::tuple<int, std::string, std::vector<float>>;

OldReadBackObject OldReadBackDescribe(const Object &object) {
  const Matrix4P &m = object.Transform();
  std::vector<float> values;
  for (const Vector3P *column : {&m.DirectionAside(), &m.DirectionUp(), &m.Direction(), &m.Position()})
    for (int k = 0; k < 3; ++k) values.push_back((*column)[k]);
  const char *name = object.GetShape() ? object.GetShape()->GetName() : "";
  return {object.GetId(), name ? name : "", values};
}

class LandSaveOldReadBack : public ::testing::Test {
protected:
  LandSaveOldReadBack() {
    EXPECT_TRUE(worldtest::SetWorldConfig({{"DefaultWorld", {{"LandGrid", "50"}}}}));
  }
  ~LandSaveOldReadBack() override {
    GLocationTypes().Clear();
    ClearRoadTypeBank();
  }

  Landscape &Land() { return roads.Land(); }

  void Material(int index, const std::string &file) {
    roads.squares.engineScope.dir.Write("data/" + file, "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n");
    Land().SetTexture(index, ("data\\" + file).c_str(), 0);
  }

  // A primary object of the bank's model on the terrain at (x, z), turned
  // by heading, with the world-file id. (Road pieces are the network kind:
  // loading gives objects their kind from their models.)
  void Put(const char *model, int id, float x, float z, float heading) {
    Ref<LODShapeWithShadow> shape = GShapes().New(model, ShapeBank::LoadNoBankMark);
    models.push_back(shape);
    Matrix4P transform = MIdentity;
    Matrix3P turn;
    turn.SetRotationY(heading);
    transform.SetOrientation(turn);
    transform.SetPosition(Vector3P(x, Land().SurfaceY(x, z), z));
    int sx, sz;
    Land().PositionToSquare(x, z, sx, sz);
    Ref<Object> object = new objlisttest::TestObject(shape, ObjectId::Static(sx, sz, id));
    object->SetId(id);
    object->SetTransform(transform);
    Land().AddObjectToSquare(object, sx, sz);
  }

  // Every square's objects, sorted by id within the square.
  std::map<std::pair<int, int>, std::vector<OldReadBackObject>> Objects() {
    std::map<std::pair<int, int>, std::vector<OldReadBackObject>> all;
    for (int x = 0; x < OldReadBackRange; ++x)
      for (int z = 0; z < OldReadBackRange; ++z) {
        ObjectListUsed list = Land().UseObjects(x, z);
        std::vector<OldReadBackObject> square;
        for (int i = 0; i < list.Size(); ++i) square.push_back(OldReadBackDescribe(*list[i]));
        std::sort(square.begin(), square.end());
        if (!square.empty()) all[{x, z}] = square;
      }
    return all;
  }

  // The ends of every road element, rounded to centimetres, sorted.
  std::vector<std::vector<int>> RoadEnds() {
    std::vector<std::vector<int>> ends;
    if (!Land().GetRoadNet()) return ends;
    for (RoadLink *link : roadtest::RoadScope::Elements(*Land().GetRoadNet())) {
      std::vector<int> element;
      for (int i = 0; i < link->NConnections(); ++i) {
        const Vector3P p = link->PosConnection(i);
        element.push_back(int(std::lround(p.X() * 100)));
        element.push_back(int(std::lround(p.Z() * 100)));
      }
      ends.push_back(element);
    }
    std::sort(ends.begin(), ends.end());
    return ends;
  }

  roadtest::RoadScope roads{OldReadBackRange};
  std::vector<Ref<LODShapeWithShadow>> models;
};

TEST_F(LandSaveOldReadBack, AnOldFormWorldLoadsBackWithItsGridsObjectsAndRoads) {
  Landscape &land = Land();
  for (int z = 0; z < OldReadBackRange; ++z)
    for (int x = 0; x < OldReadBackRange; ++x) {
      LandscapeTestAccess::SetGeography(land, x, z, OldReadBackGeography(x, z));
      land.SetEnvironment(x, z, (x * 16 + z * 3) & 0xFF);
      LandscapeTestAccess::SetTexIndex(land, x, z, OldReadBackTexIndex(x, z));
      land.SetHeight(x, z, OldReadBackHeight(x, z));
    }
  Material(1, "meadow.qzmat");
  Material(2, "gravel.qzmat");
  Ref<Location> peak = new Location(GLocationTypes().New("Mount"), Vector3P(420, 77, 130), 0, 0, 0);
  land.GetLocations().AddLocation(peak);

  Put("data\\stone.p3d", 3, 120, 30, 0.25f);
  Put("data\\shed.p3d", 4, 30, 120, 1.0f);
  Put("data\\stone.p3d", 5, 30, 130, 2.0f);
  Put("data\\shed.p3d", 6, 777, 555, -0.5f);
  Ref<LODShapeWithShadow> piece = roadtest::RoadModel("data\\lane.p3d");
  piece->_className = RString("road");
  roads.Place(piece, Vector3P(275, land.SurfaceY(275, 425), 425), 0.5f)->SetId(7);
  roads.Place(piece, Vector3P(610, land.SurfaceY(610, 90), 90))->SetId(8);
  land.BuildRoadNet();

  const auto objects = Objects();
  const auto roadEnds = RoadEnds();
  ASSERT_GE(roadEnds.size(), 2u);
  const std::vector<float> heights(LandscapeTestAccess::Heights(land),
                                   LandscapeTestAccess::Heights(land) + OldReadBackRange * OldReadBackRange);

  QOStrStream out;
  ASSERT_EQ(land.SaveBinaryOld(out), LSOK);
  const std::string file(out.Data(), out.DataSize());

  // A different world in between, so nothing is left over by chance.
  ASSERT_TRUE(land.SetDimensions(4, 4, 4, 4, 10));
  land.GetLocations().Clear();
  roads.lines.lines.clear();
  const ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "DefaultWorld";
  QIStrStream in(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(land.LoadBinary(in, cls.operator->()));
  ASSERT_EQ(land.GetLandRange(), OldReadBackRange);
  ASSERT_EQ(land.GetTerrainRange(), OldReadBackRange);
  EXPECT_EQ(land.GetLandGrid(), 50.0f);
  EXPECT_FALSE(roads.lines.Has("Bad land texture")) << ::testing::PrintToString(roads.lines.lines);

  for (int z = 0; z < OldReadBackRange; ++z)
    for (int x = 0; x < OldReadBackRange; ++x) {
      SCOPED_TRACE(::testing::Message() << x << ", " << z);
      EXPECT_EQ(land.GetGeographyBits(x, z), OldReadBackRecoded(OldReadBackGeography(x, z)));
      EXPECT_EQ(land.GetEnvironment(x, z), (x * 16 + z * 3) & 0xFF);
      EXPECT_EQ(land.GetTexIndex(x, z), OldReadBackTexIndex(x, z));
    }
  EXPECT_EQ(std::vector<float>(LandscapeTestAccess::Heights(land),
                               LandscapeTestAccess::Heights(land) + OldReadBackRange * OldReadBackRange),
            heights);
  ASSERT_EQ(land.GetTerrainMaterialCount(), 3);
  EXPECT_EQ(land.GetTerrainMaterial(0), nullptr);
  ASSERT_NE(land.GetTerrainMaterial(1), nullptr);
  ASSERT_NE(land.GetTerrainMaterial(2), nullptr);
  EXPECT_STREQ(land.GetTerrainMaterial(1)->GetName().Data(), "data\\meadow.qzmat");
  EXPECT_STREQ(land.GetTerrainMaterial(2)->GetName().Data(), "data\\gravel.qzmat");

  std::vector<float> peaks;
  land.GetLocations().ForEachLocation([&peaks](Location &location) {
    peaks.insert(peaks.end(), {location._position.X(), location._position.Y(), location._position.Z()});
    return false;
  });
  EXPECT_EQ(peaks, (std::vector<float>{420, 77, 130}));

  EXPECT_EQ(Objects(), objects);
  EXPECT_EQ(RoadEnds(), roadEnds);
}

} // namespace
