// Number plates of a model level: one plate per face of the plate
// selection, in storage order, with its centre, unit normal and text size;
// faces of no area or of fewer than three vertices give size 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Entities/plateBuffer.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace platetest {

using testsupport::ExpectNear;

// A level of the points and faces (vertex lists); the selection "plate"
// lists the faces given by their ordinal when asked.
Ref<Shape> PlateLevel(const std::vector<Vector3P> &points, const std::vector<std::vector<int>> &faces,
                      const std::vector<short> &selected, bool withSelection = true) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) level->SetPos(int(i)) = points[i];
  for (const std::vector<int> &face : faces) {
    Poly poly;
    poly.SetN(int(face.size()));
    for (size_t i = 0; i < face.size(); ++i) poly.Set(int(i), face[i]);
    level->AddFaceOnly(poly);
  }
  if (withSelection) {
    NamedSelection plate{RString("plate")};
    plate.Faces().Set(selected.data(), nullptr, int(selected.size()));
    level->AddNamedSel(plate);
  }
  return level;
}

class PlateBufferTest : public testing::Test {
protected:
  void SetUp() override {
    const std::string text = "class Plate { name = \"plate\"; };";
    ASSERT_EQ(config.ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  Ref<LODShapeWithShadow> Model(Shape *level) {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    model->AddShape(level, 1.0f);
    return model;
  }
  ParamFile config;
};

TEST_F(PlateBufferTest, EachSelectedFaceGivesItsCentreNormalAndSize) {
  // Points: a unit triangle, a square of side 2, three points on a line
  // and a two-vertex face; face 4 is not selected.
  Ref<Shape> level = PlateLevel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {3, 0, 0}},
                                {{0, 1, 2}, {0, 3, 4, 5}, {0, 1, 3}, {0, 3}, {0, 1, 2}}, {0, 1, 2, 3});
  Ref<LODShapeWithShadow> model = Model(level);
  // The level is locked while it is read, and let go afterwards.
  Ref<objectdrawtest::CountingRef> ref = new objectdrawtest::CountingRef(level);
  model->_lods[0] = ref.GetRef();
  Ref<PlateBuffer> plates = new PlateBuffer(model, *(config >> "Plate"), FontID{});
  plates->InitLevel(model, 0);
  EXPECT_EQ(ref->locks, 1);
  EXPECT_EQ(ref->unlocks, 1);

  const AutoArray<PlateInfo> &made = plates->GetPlates(0);
  ASSERT_EQ(made.Size(), 4);
  struct Expected {
    const char *name;
    Vector3P center, normal;
    float size;
  };
  const Expected expected[] = {
      {"triangle", {1.0f / 3, 1.0f / 3, 0}, {0, 0, -1}, 0.4f},
      {"square of side 2", {1, 1, 0}, {0, 0, -1}, 0.8f},
      {"no area", {1, 0, 0}, {0, 0, 0}, 0.0f},
      {"two vertices", {1, 0, 0}, {0, 0, 0}, 0.0f},
  };
  for (int i = 0; i < made.Size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    ExpectNear(made[i].center, expected[i].center);
    EXPECT_EQ(made[i].normal, expected[i].normal);
    EXPECT_FLOAT_EQ(made[i].size, expected[i].size);
  }
}

TEST_F(PlateBufferTest, ALevelWithoutTheSelectionKeepsItsPlates) {
  Ref<LODShapeWithShadow> model = Model(PlateLevel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {0}));
  Ref<PlateBuffer> plates = new PlateBuffer(model, *(config >> "Plate"), FontID{});
  plates->InitLevel(model, 0);
  ASSERT_EQ(plates->GetPlates(0).Size(), 1);
  Ref<LODShapeWithShadow> bare = Model(PlateLevel({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {}, false));
  plates->InitLevel(bare, 0);
  ASSERT_EQ(plates->GetPlates(0).Size(), 1);
  EXPECT_FLOAT_EQ(plates->GetPlates(0)[0].size, 0.4f);
}

} // namespace platetest
