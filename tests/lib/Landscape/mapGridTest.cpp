// Grid references of world positions on a world of 256 x 256 squares of
// 50 m (12800 m a side) with its "Grid" class, and the grid number
// patterns.
#include "lib/Landscape/mapGrid.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace mapgridtest {

// PositionToGrid reads the world and the landscape from globals, so the fixture points both at its
// own members for the length of a test.
class MapGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousWorld = GWorld;
    previousLandscape = GLandscape;
    GLandscape = &terrain.Make(256, 256, 50.0f, [](int, int) { return 0.0f; });
    GWorld = &world;
  }
  // Runs before the members are destroyed, so the globals do not keep pointing at a world that is
  // gone. It also undoes a test that sets GWorld to null itself.
  void TearDown() override {
    GWorld = previousWorld;
    GLandscape = previousLandscape;
  }
  // The world's grid: one level with the format and the steps, no offsets
  // unless given.
  void Grid(const std::string &format, float stepX = 100, float stepY = 100, const std::string &extra = "") {
    // The extra text stands in Grid, outside Level, because the offsets belong to the whole grid.
    // std::to_string writes six decimals, so 0.000001 is the smallest step that survives.
    const std::string text = "class Test { class Grid { " + extra + " class Level { zoomMax = 1e30; format = \"" +
                             format + "\"; formatX = \"000\"; formatY = \"000\"; stepX = " + std::to_string(stepX) +
                             "; stepY = " + std::to_string(stepY) + "; }; }; };";
    ParamFile file;
    // A failed assertion leaves only this helper; the calling test goes on with the grid loaded
    // before.
    ASSERT_EQ(file.ParseText(text.c_str(), text.size(), "grid.cpp"), LSOK);
    world.LoadMapInfo(*(file >> "Test"));
  }
  static std::string Of(const Vector3P &position) {
    const RString grid = PositionToGrid(position);
    // Data() may be null for an empty string, and a std::string must not be built from null.
    return grid.Data() ? grid.Data() : "";
  }

  terraintest::TerrainLandscapeScope terrain;
  World world;
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
};

// 12800 - 12345 = 455: the row counts from the north edge.
const Vector3P Sample(4550, 0, 455);

TEST_F(MapGridTest, ColumnsAndRowsInTheWorldsFormat) {
  const struct {
    const char *format;
    float stepX;
    const char *extra;
    std::string grid;
  } cases[] = {
      {"XY", 100, "", "045123"},
      {"X-Y", 100, "", "045-123"},
      {"Grid xy", 100, "", "Grid 045123"},
      // A step against the axis: column -46, written by its floor digits.
      {"XY", -100, "", "954123"},
      {"XY", 100, "offsetX = 1000; offsetY = 300;", "035120"},
      // West of the offset: column -1.
      {"X", 100, "offsetX = 4600;", "999"},
  };
  // Column 4550 / 100 = 45.5 gives 045, and row 12345 / 100 = 123.45 gives 123. Offsets are
  // subtracted before dividing: (4550 - 1000) / 100 gives 035 and (12345 - 300) / 100 gives 120.
  for (const auto &c : cases) {
    Grid(c.format, c.stepX, 100, c.extra);
    EXPECT_EQ(Of(Sample), c.grid) << c.format << " " << c.stepX << " " << c.extra;
  }
}

TEST_F(MapGridTest, AnyLengthOfFormatIsWrittenWhole) {
  const std::string words(600, '.');
  Grid(words + "X" + words);
  EXPECT_EQ(Of(Sample), words + "045" + words);
}

TEST_F(MapGridTest, IndicesOutsideTheIntegersAreClamped) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  Grid("X,Y");
  EXPECT_EQ(Of(Vector3P(NaN, 0, NaN)), "000,000");
  // INT32_MAX ends in 647; INT32_MIN's floor digits end in 352.
  EXPECT_EQ(Of(Vector3P(1e30f, 0, -1e30f)), "647,647");
  // The row counts against z, so a huge positive z gives the lowest row, and a huge negative z the
  // highest.
  EXPECT_EQ(Of(Vector3P(-1e30f, 0, 1e30f)), "352,352");
  // 12000 / 0.000001 is 1.2e10, beyond INT32_MAX, although the position itself is on the map.
  Grid("X", 0.000001f, 0.000001f);
  EXPECT_EQ(Of(Vector3P(12000, 0, 0)), "647") << "a tiny step";
}

TEST_F(MapGridTest, NoWorldOrNoGridLevelGivesAnEmptyReference) {
  Grid("XY");
  ParamFile bare;
  const char *text = "class Test {};";
  ASSERT_EQ(bare.ParseText(text, std::strlen(text), "bare.cpp"), LSOK);
  // A grid was loaded just before, so the empty answer also shows that loading a class without one
  // drops the old levels.
  world.LoadMapInfo(*(bare >> "Test"));
  EXPECT_EQ(Of(Sample), "");
  // With a valid grid back in place, only the missing world can make the next answer empty.
  Grid("XY");
  GWorld = nullptr;
  EXPECT_EQ(Of(Sample), "");
}

TEST(MapGridNumbers, PatternsWriteDigitsAndLettersFromTheLast) {
  const struct {
    const char *format;
    int32_t n;
    const char *text;
  } cases[] = {
      {"000", 45, "045"},  {"A", 0, "A"},     {"A", 1, "B"},     {"A", 25, "Z"},   {"A", 26, "A"},
      {"Aa", 13, "Bd"},    {"00", -1, "99"},  {"-00", 7, "-07"}, {"00", 123, "23"}, {"0:0", 45, "4:5"},
      {"a", 27, "b"},      {"AA", 105, "KF"}, {"05", 7, "02"},   {"", 5, ""},      {"--", 5, "--"},
  };
  // Digits are taken from the right: "Aa" with 13 gives d for 3, then B for 1. "AA" with 105 gives
  // F for 5, then K for 10, as the leftmost letter runs to Z. A digit in the pattern is added
  // without carry: 5 + 7 writes 2.
  for (const auto &c : cases) {
    // The text starts non-empty to show that the number is appended and what stood there is kept.
    std::string text = "<";
    FormatGridNumber(text, c.format, c.n);
    EXPECT_EQ(text, std::string("<") + c.text) << c.format << " " << c.n;
  }
}

} // namespace mapgridtest
