// Curves of vehicle handling: a point curve inside, beyond and without its
// points, and the configuration's curve family with its blending, its
// unloaded and partly loaded forms and the malformed elements that stop it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/GroundVehicles/curveTables.hpp"

namespace curvetest {

LinCurve1D Points(std::initializer_list<std::pair<float, float>> points) {
  LinCurve1D curve;
  for (const auto &[x, y] : points) curve.Add(x, y);
  return curve;
}

TEST(LinCurve1D, InterpolatesBetweenItsPointsAndHoldsItsEndsBeyond) {
  struct Case {
    const char *name;
    LinCurve1D curve;
    float x, y;
  };
  const Case cases[] = {
      {"between", Points({{0, 0}, {10, 1}}), 5, 0.5f},
      {"below", Points({{0, 0}, {10, 1}}), -1, 0},
      {"beyond", Points({{0, 0}, {10, 1}}), 20, 1},
      {"on the last", Points({{0, 0}, {10, 1}}), 10, 1},
      {"one point below", Points({{3, 7}}), -100, 7},
      {"one point on it", Points({{3, 7}}), 3, 7},
      {"one point beyond", Points({{3, 7}}), 100, 7},
      {"six points inside", Points({{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 10}}), 3.5f, 7},
      {"six points beyond", Points({{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 10}}), 9, 10},
      // Without points the argument passes (it would read before the
      // points otherwise).
      {"no points", Points({}), 0.4f, 0.4f},
  };
  for (const Case &c : cases) EXPECT_FLOAT_EQ(c.curve.Evaluate(c.x), c.y) << c.name;
}

class ConfigCurveTest : public ::testing::Test {
protected:
  // The entry "inputTurnCurve" of the text.
  const ParamEntry &Entry(const std::string &value) {
    const std::string text = "inputTurnCurve" + value + ";";
    file = std::make_unique<ParamFile>();
    EXPECT_EQ(file->ParseText(text.c_str(), text.size(), "curve.cpp"), LSOK) << text;
    ParamEntryPtr entry = file->FindEntry("inputTurnCurve");
    EXPECT_TRUE(entry) << text;
    return *entry;
  }
  std::unique_ptr<ParamFile> file;
  ConfigCurve3D curve;
};

TEST_F(ConfigCurveTest, TheFamilyBlendsTheCurvesOfTheKeysAroundTheFirstArgument) {
  ASSERT_TRUE(curve.Load(Entry("[] = {{0, {0, 0, 1, 1}}, {20, {0, 0, 1, 0.3}}}")));
  EXPECT_TRUE(curve.IsLoaded());
  struct Case {
    float a, b, r;
  } cases[] = {{0, 1, 1}, {10, 1, 0.65f}, {20, 1, 0.3f}, {30, 1, 0.3f}, {-5, 1, 1}, {5, 0.5f, 0.4125f}};
  for (const Case &c : cases) EXPECT_NEAR(curve.Evaluate(c.a, c.b), c.r, 1e-6f) << c.a << ", " << c.b;
}

TEST_F(ConfigCurveTest, AnIndexThatIsNoNumberLeavesTheSecondArgument) {
  // A key beyond the float range reads as infinity: between it and the
  // first key at infinity, the index is no number.
  ASSERT_TRUE(curve.Load(Entry("[] = {{0, {0, 0, 1, 1}}, {1e39, {0, 0, 1, 0.3}}}")));
  EXPECT_EQ(curve.Evaluate(INFINITY, 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0, 0.25f), 0.25f);
}

TEST_F(ConfigCurveTest, UntilLoadedTheSecondArgumentPasses) {
  EXPECT_EQ(curve.Evaluate(10, 0.7f), 0.7f);
  EXPECT_FALSE(curve.Load(Entry(" = 5")));
  EXPECT_FALSE(curve.IsLoaded());
  EXPECT_TRUE(curve.Load(Entry("[] = {}")));
  EXPECT_FALSE(curve.IsLoaded());
  EXPECT_EQ(curve.Evaluate(10, 0.7f), 0.7f);
}

TEST_F(ConfigCurveTest, AMalformedElementStopsTheLoadAndKeepsWhatWasRead) {
  EXPECT_FALSE(curve.Load(Entry("[] = {{0, {0, 0, 1, 1}}, {20, {0, 0, 1, 0.3}, 5}}")));
  EXPECT_TRUE(curve.IsLoaded());
  EXPECT_FLOAT_EQ(curve.Evaluate(0, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(curve.Evaluate(40, 0.5f), 0.5f) << "the second curve was not read";

  // A key that is no number: the family is marked loaded but has no curve,
  // and the second argument passes.
  ConfigCurve3D text;
  EXPECT_FALSE(text.Load(Entry("[] = {{\"x\", {0, 0}}}")));
  EXPECT_TRUE(text.IsLoaded());
  EXPECT_EQ(text.Evaluate(3, 0.2f), 0.2f);
}

TEST_F(ConfigCurveTest, PointListsPairTheirValuesAndMayBeEmpty) {
  // The odd last value is left out: one point (0, 0).
  ASSERT_TRUE(curve.Load(Entry("[] = {{0, {0, 0, 1}}}")));
  EXPECT_EQ(curve.Evaluate(0, 5), 0.0f);
  // Curves without points pass the second argument.
  ConfigCurve3D empty;
  ASSERT_TRUE(empty.Load(Entry("[] = {{0, {}}, {10, {4}}}")));
  EXPECT_FLOAT_EQ(empty.Evaluate(5, 0.3f), 0.3f);
}

} // namespace curvetest
