// The flag cloth: its parameters, placement and look-ups, and the frame
// step (rigid placement far away, rest, row constraints, speed limit,
// substeps, the pinned column, springs of coincident and overstretched
// neighbours, normals, and parameters that make no cloth).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Buildings/cloth.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace clothtest {

using testsupport::ExpectNear;

// The parameters of a "CfgCloth" >> "flag" text.
ClothParams ClothFromText(const std::string &text) {
  ParamFile file;
  EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "cloth.cpp"), LSOK);
  ClothParams params;
  ParamEntryPtr flag = file >> "CfgCloth" >> "flag";
  EXPECT_TRUE(flag);
  if (flag) params.Load(*flag);
  return params;
}

// 6 x 4 points, substeps of 0.01 s.
ClothParams FlagCloth(float stretch = 0, float fric = 0, float wind = 0, float grav = 0) {
  ClothParams params;
  params.colPoints = 6;
  params.rowPoints = 4;
  params.stepSize = 0.01f;
  params.stretchCoef = stretch;
  params.fricCoef = fric;
  params.windCoef = wind;
  params.gravCoef = grav;
  return params;
}

Matrix4P PoleFrame(float angle, const Vector3P &position) {
  Matrix4P m;
  m.SetRotationY(angle);
  m.SetPosition(position);
  return m;
}

// A scene whose camera stands beside the poles, and a known view distance.
class ClothTest : public ::testing::Test {
protected:
  ClothTest() : previousScene(GScene), previousView(GViewDistance) {
    scene.camera = Vector3P(0, 0, 0);
    GScene = &scene;
    GViewDistance = 1000;
  }
  ~ClothTest() override {
    GScene = previousScene;
    GViewDistance = previousView;
  }
  SceneDouble scene;
  AbstractScene *previousScene;
  float previousView;
};

TEST_F(ClothTest, LoaderPlacementAndLookups) {
  const ClothParams loaded = ClothFromText(R"(
class CfgCloth { class flag {
  stepSize = 0.02; stretchCoef = 900; fricCoef = 3.5; windCoef = 1.25; gravCoef = 0.5;
  rowPoints = 4; colPoints = 6;
}; };
)");
  EXPECT_FLOAT_EQ(loaded.stepSize, 0.02f);
  EXPECT_FLOAT_EQ(loaded.stretchCoef, 900);
  EXPECT_FLOAT_EQ(loaded.fricCoef, 3.5f);
  EXPECT_FLOAT_EQ(loaded.windCoef, 1.25f);
  EXPECT_FLOAT_EQ(loaded.gravCoef, 0.5f);
  EXPECT_EQ(loaded.rowPoints, 4);
  EXPECT_EQ(loaded.colPoints, 6);
  EXPECT_EQ(loaded.offsetX, 0);
  EXPECT_EQ(loaded.offsetY, 0);
  EXPECT_EQ(loaded.sizeX, 0.5f);
  EXPECT_EQ(loaded.sizeY, 0.5f);
  EXPECT_TRUE(loaded.CanMakeCloth());

  ClothParams params = loaded;
  params.SetRectangle(0.1f, -0.2f, 1.0f, 0.6f);
  const Matrix4P frame = PoleFrame(0.5f, Vector3P(10, 2, 3));
  const Vector3P speed(1, 0, -2);
  ClothGrid grid;
  grid.Resize(6, 4);
  grid.Place(params, frame, speed);
  ASSERT_EQ(grid.NPoints(), 24);
  EXPECT_EQ(grid.Index(2, 3), 2 + 3 * 6);
  const float dx = 1.0f / 5, dy = 0.6f / 3;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) {
      const ClothPoint &point = grid.Point(c, r);
      ExpectNear(point.position, frame.FastTransform(Vector3P(0.1f + float(c) * dx, -0.2f + float(r) * dy, 0)));
      EXPECT_EQ(point.velocity, speed);
      ExpectNear(point.normal, frame.DirectionAside());
    }
  EXPECT_EQ(grid.LastSpeed(), speed);
  EXPECT_EQ(&grid.PositionAt(1, 1), &grid.Point(5, 3).position);
  EXPECT_EQ(&grid.PositionAt(-0.2f, 0), &grid.Point(0, 0).position);
  EXPECT_EQ(&grid.PositionAt(0.5f, 0.5f), &grid.Point(2, 2).position); // 2.5 and 1.5 to even
  EXPECT_EQ(&grid.NormalAt(7, -3), &grid.Point(5, 0).normal);
  EXPECT_EQ(&grid.PositionAt(std::nanf(""), 0.3f), &grid.Point(0, 1).position);

  // Init: a grid of the parameters' size at rest.
  grid.Init(params, frame);
  EXPECT_EQ(grid.Columns(), 6);
  EXPECT_EQ(grid.Rows(), 4);
  EXPECT_EQ(grid.Point(3, 1).velocity, VZero);
}

TEST_F(ClothTest, FarPolesAreReplacedRigidlyAndARestingClothStaysAtRest) {
  const ClothParams params = FlagCloth(800, 2, 1, 1);
  const Matrix4P start = PoleFrame(0, Vector3P(10, 0, 10));
  const Matrix4P moved = PoleFrame(1.0f, Vector3P(12, 1, 10));
  const Vector3P speed(3, 0, 0);
  ClothGrid far;
  far.Init(params, start);
  scene.camera = Vector3P(5000, 0, 0);
  far.Simulate(params, moved, speed, 0.05f, Vector3P(5, 0, 0), 0);
  ClothGrid placed;
  placed.Resize(6, 4);
  placed.Place(params, moved, speed);
  for (int i = 0; i < 24; ++i) {
    ExpectNear(far.Point(i % 6, i / 6).position, placed.Point(i % 6, i / 6).position);
    EXPECT_EQ(far.Point(i % 6, i / 6).velocity, speed);
  }

  scene.camera = Vector3P(0, 0, 0);
  const ClothParams calm = FlagCloth(800, 2, 1, 0);
  ClothGrid rest;
  rest.Init(calm, start);
  ClothGrid reference;
  reference.Init(calm, start);
  for (int frame = 0; frame < 30; ++frame) rest.Simulate(calm, start, VZero, 1.0f / 30, VZero, 0);
  for (int i = 0; i < 24; ++i) {
    ExpectNear(rest.Point(i % 6, i / 6).position, reference.Point(i % 6, i / 6).position, 1e-4f);
    ExpectNear(rest.Point(i % 6, i / 6).velocity, VZero, 1e-3f);
  }
}

TEST_F(ClothTest, RowNeighboursStayWithinTenPercentOfTheSpacing) {
  const ClothParams params = FlagCloth(600, 1.5f, 2, 1);
  ClothGrid grid;
  grid.Init(params, PoleFrame(0, Vector3P(0, 5, 0)));
  const float dx = 0.5f / 5;
  for (int frame = 0; frame < 120; ++frame) {
    const float t = float(frame) / 30;
    const Matrix4P pole = PoleFrame(std::sin(t) * 2, Vector3P(std::cos(t) * 3, 5, 0));
    const Vector3P speed(-std::sin(t) * 3 * 30 / 30, 0, 0);
    grid.Simulate(params, pole, speed, 1.0f / 30, Vector3P(8, 1, 4), frame % 3);
    for (int r = 0; r < 4; ++r)
      for (int c = 1; c < 6; ++c) {
        const float d = std::sqrt(grid.Point(c, r).position.Distance2(grid.Point(c - 1, r).position));
        EXPECT_GE(d, 0.9f * dx * 0.9999f) << frame << " " << c << " " << r;
        EXPECT_LE(d, 1.1f * dx * 1.0001f) << frame << " " << c << " " << r;
      }
  }
}

TEST_F(ClothTest, APointFasterThanTenMetresASecondAgainstThePoleIsSlowed) {
  const ClothParams params = FlagCloth();
  const Matrix4P pole = PoleFrame(0, Vector3P(0, 0, 0));
  const Vector3P speed(1, 2, 0);
  ClothGrid grid;
  grid.Init(params, pole);
  grid.Place(params, pole, speed);
  grid.Point(3, 2).velocity = speed + Vector3P(0, 0, 20);
  grid.Point(4, 2).velocity = speed + Vector3P(0, 0, 6);
  grid.Simulate(params, pole, speed, 0.01f, VZero, 2);
  ExpectNear(grid.Point(3, 2).velocity, speed + Vector3P(0, 0, 10), 1e-3f);
  ExpectNear(grid.Point(4, 2).velocity, speed + Vector3P(0, 0, 6), 1e-5f);
}

TEST_F(ClothTest, PrecisionChoosesTheTimeAndSubstepsNeverExceedTheStepSize) {
  // The wind alone drives the free points: v += h k (W - v) per substep, so
  // the speed of the last column tells the substeps apart.
  const float k = 20;
  const ClothParams params = FlagCloth(0, 0, k, 0);
  const Matrix4P pole = PoleFrame(0, Vector3P(0, 0, 0));
  const Vector3P wind(0, 0, 1);
  struct Case {
    int precision;
    float deltaT;
    std::vector<float> substeps;
  };
  const Case cases[] = {
      {0, 0.035f, {0.01f, 0.01f, 0.01f, 0.005f}},
      {0, 0.02f, {0.01f, 0.01f}},
      {1, 0.035f, {0.01f, 0.0075f}},
      {2, 0.5f, {0.01f}},
      {3, 0.001f, {0.01f}},
      {0, 0.0f, {}},
      {0, -1.0f, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.precision << " " << c.deltaT);
    ClothGrid grid;
    grid.Init(params, pole);
    // Facing the wind, as the first substep's normals will.
    for (int i = 0; i < 24; ++i) grid.Point(i % 6, i / 6).normal = Vector3P(0, 0, -1);
    grid.Simulate(params, pole, VZero, c.deltaT, wind, c.precision);
    float v = 0;
    for (float h : c.substeps) v += h * k * (1 - v);
    EXPECT_NEAR(grid.Point(5, 1).velocity.Z(), v, 2e-5f);
    EXPECT_EQ(grid.Point(0, 1).velocity, VZero);
  }
}

TEST_F(ClothTest, ThePinnedColumnFollowsThePoleAndNeverFalls) {
  const ClothParams params = FlagCloth(500, 1, 0, 1);
  const Matrix4P start = PoleFrame(0, Vector3P(0, 2, 0));
  ClothGrid grid;
  grid.Init(params, start);
  const Matrix4P end = PoleFrame(0.3f, Vector3P(0.2f, 2.1f, 0));
  const Vector3P speed(6, 3, 0);
  grid.Simulate(params, end, speed, 0.035f, VZero, 0);
  const float dy = 0.5f / 3;
  for (int r = 0; r < 4; ++r) {
    ExpectNear(grid.Point(0, r).position, end.FastTransform(Vector3P(0, float(r) * dy, 0)), 1e-5f);
    ExpectNear(grid.Point(0, r).velocity, speed, 1e-5f);
  }
  // The free points fell below the pinned ones' height.
  EXPECT_LT(grid.Point(5, 3).position.Y(), grid.Point(0, 3).position.Y());
  EXPECT_EQ(grid.LastSpeed(), speed);
}

TEST_F(ClothTest, CoincidentAndOverstretchedNeighbours) {
  // Two columns of two rows 0.01 m apart: the vertical spring of column 1
  // is the one the arrangements test.
  ClothParams params = FlagCloth(1000, 0, 0, 0);
  params.colPoints = 2;
  params.rowPoints = 2;
  params.SetRectangle(0, 0, 0.5f, 0.01f);
  const Matrix4P pole = MIdentity;
  {
    // 0.0005 m apart: 1/|d| is taken as 999.99994 (not 2000), so the push
    // apart is about half of what the distance gives.
    ClothGrid grid;
    grid.Init(params, pole);
    grid.Point(1, 1).position = grid.Point(1, 0).position + Vector3P(0, 0.0005f, 0);
    grid.Simulate(params, pole, VZero, 0.01f, VZero, 2);
    const float major = 0.01f * 1000 * (0.0005f * 0.0005f * 999.99994f - 0.01f) * 999.99994f * -0.0005f;
    EXPECT_NEAR(grid.Point(1, 1).velocity.Y(), major, 5e-4f);
    EXPECT_LT(grid.Point(1, 1).velocity.Y(), 0.06f);
  }
  {
    // Pulled 0.876 m apart (87 rest lengths): the extension counts as 20
    // rest lengths.
    ClothGrid grid;
    grid.Init(params, pole);
    const float s = std::sqrt(3.0f) / 2;
    grid.Point(1, 0).position = Vector3P(0.25f, -0.5f * s, 0);
    grid.Point(1, 1).position = Vector3P(0.25f, 0.01f + 0.5f * s, 0);
    grid.Simulate(params, pole, VZero, 0.01f, VZero, 2);
    // 1000 x 0.2 m pulls the point down, the stretched diagonal a little more.
    EXPECT_NEAR(grid.Point(1, 1).velocity.Y(), -2.04f, 0.05f);
    EXPECT_NEAR(grid.Point(1, 0).velocity.Y(), 2.04f, 0.05f);
  }
}

TEST_F(ClothTest, NormalsAtTheBorderAndOfADegenerateCloth) {
  // A flat cloth bent up at its last two columns; a single tiny substep
  // leaves the points where they are.
  ClothParams params = FlagCloth();
  params.stepSize = 1e-6f;
  ClothGrid grid;
  grid.Init(params, MIdentity);
  for (int r = 0; r < 4; ++r) {
    grid.Point(4, r).position = grid.Point(4, r).position + Vector3P(0, 0, 0.02f);
    grid.Point(5, r).position = grid.Point(5, r).position + Vector3P(0, 0, 0.06f);
  }
  grid.Simulate(params, MIdentity, VZero, 0.1f, VZero, 2);
  const float dy = 0.5f / 3;
  const Vector3P a(-0.1f, 0, -0.04f);
  const Vector3P side = a.CrossProduct(Vector3P(0, 2 * dy, 0)).Normalized();
  ExpectNear(grid.Point(5, 1).normal, side, 1e-4f);
  ExpectNear(grid.Point(5, 0).normal, side, 1e-4f); // one-sided both ways
  ExpectNear(grid.Point(2, 3).normal, Vector3P(0, 0, -1), 1e-4f);
  ExpectNear(grid.Point(0, 0).normal, Vector3P(0, 0, -1), 1e-4f);

  // A fabric of no height: every cross product vanishes.
  params.SetRectangle(0, 0, 0.5f, 0);
  ClothGrid flat;
  flat.Init(params, MIdentity);
  flat.Simulate(params, MIdentity, VZero, 0.1f, VZero, 2);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(flat.Point(i % 6, i / 6).normal, VUp);
}

TEST_F(ClothTest, ParametersThatCannotBeSteppedMakeNoClothAndNeverHang) {
  struct Case {
    const char *what;
    float stepSize;
    int columns, rows;
  };
  const Case cases[] = {
      {"no substep", 0, 6, 4},
      {"a negative substep", -0.01f, 6, 4},
      {"a substep that is not a number", std::nanf(""), 6, 4},
      {"one column", 0.01f, 1, 4},
      {"one row", 0.01f, 6, 1},
      {"no rows", 0.01f, 6, 0},
      {"ten billion points", 0.01f, 100000, 100000},
      {"one point too many", 0.01f, 65537, 1},
      {"more than 65536 points", 0.01f, 257, 256},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClothParams params = FlagCloth(800, 1, 1, 1);
    params.stepSize = c.stepSize;
    params.colPoints = c.columns;
    params.rowPoints = c.rows;
    EXPECT_FALSE(params.CanMakeCloth());
    ClothGrid grid;
    grid.Init(params, MIdentity);
    EXPECT_LE(grid.NPoints(), 65536);
    // A step of such parameters ends and only places the cloth.
    grid.Simulate(params, PoleFrame(0, Vector3P(1, 0, 0)), Vector3P(1, 0, 0), 0.05f, VZero, 0);
    EXPECT_EQ(grid.LastSpeed(), Vector3P(1, 0, 0));
  }
  ClothParams largest = FlagCloth();
  largest.colPoints = 256;
  largest.rowPoints = 256;
  EXPECT_TRUE(largest.CanMakeCloth());

  // A frame far longer than its substeps can count ends too.
  ClothParams params = FlagCloth(800, 1, 1, 1);
  for (float deltaT : {1e30f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    ClothGrid grid;
    grid.Init(params, MIdentity);
    grid.Simulate(params, MIdentity, VZero, deltaT, VZero, 0);
    EXPECT_EQ(grid.LastSpeed(), VZero) << deltaT;
  }
}

} // namespace clothtest
