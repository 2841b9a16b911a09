// The landscape shell: construction, grid sizes and their refusals, the
// terrain level-of-detail bias, the world configuration (materials, clouds,
// water, locations, thresholds, the reset of the grids), the location tree,
// the collection of world entries and the scene flushes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/cloudField.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace {

// The configuration every landscape test starts from: a default world with
// every key the set-up reads, a second world class with the keys the tests
// look at, the water surface and two location types.
const char LandscapeTestConfig[] = R"(
class CfgWorlds {
  class DefaultWorld {
    class Weather {};
    midDetailTexture = "";
    seaTexture = "";
    class Rain { texture = ""; };
    seaMaterial = "";
    shoreMaterial = "";
    shoreFoamMaterial = "";
    shoreWetMaterial = "";
    clouds[] = {"sky\none1.p3d", "sky\none2.p3d", "sky\none3.p3d", "sky\none4.p3d"};
    clutterGrid = 1;
    clutterDist = 2;
    noDetailDist = 3;
    fullDetailDist = 4;
  };
  class Island : DefaultWorld {
    midDetailTexture = "Data\Mid.qztex";
    seaMaterial = "Data\Sea.qzmat";
    shoreMaterial = "data\shore.qzmat";
    clouds[] = {"Sky\Cloud.p3d", "sky\cloud.p3d", "sky\cloud.p3d", "sky\missing.p3d"};
    clutterGrid = 1.5;
    minTreesInForestSquare = 7;
    minRocksInRockSquare = 3;
    class Names {
      class First { name = "Alpha"; position[] = {10, 20}; type = "City"; angle = -90; radiusA = 100; radiusB = 50; };
      class Second { name = "Beta"; position[] = {30, 40}; angle = 720; };
      notAClass = 5;
      class Third { name = "Gamma"; position[] = {50, 60}; type = "City"; };
    };
  };
  class Other : DefaultWorld {
    class Names {
      class Only { name = "Delta"; position[] = {5, 5}; };
    };
  };
};
class CfgSurfaces {
  class Water { files = "water_*"; rough = 0.25; dust = 0.5; soundEnviron = "waterSound"; };
};
class CfgLocationTypes {
  class Name { drawStyle = "name"; importance = 1; };
  class City { drawStyle = "Icon"; importance = 5; };
};
)";

// A world whose view settings the tests choose and which accepts the
// objects it is told to.
class LandscapeTestWorld : public World {
public:
  // Reads the fields on each call, so a test can change view and grid between two calls on the
  // landscape and see the next update pick them up. The third argument has no effect here.
  void GetViewDistanceLimits(float &viewDistance, float &terrainGrid, int) const override {
    viewDistance = view;
    terrainGrid = grid;
  }
  // Matches by address. The set holds plain pointers and owns nothing, so the test must keep its
  // own references to the accepted objects.
  bool AcceptWorldEntry(Object *object) const override { return accepted.count(object) > 0; }
  float view = 1200, grid = 25;
  std::set<const Object *> accepted;
};

// A landscape that counts the calls of the operations its later parts fill.
class CountingLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // The override replaces the base operation and just counts. Calls made while the Landscape
  // constructor runs do not reach it, because the derived part does not exist yet.
  void ClearLandCache() override { ++landCacheClears; }
  void RebuildLocationDistances() override { ++distanceRebuilds; }
  // Records the object in call order and does not file it in any square. The stored pointers own
  // nothing, so the test holds the references.
  int AddObject(Object *object, int *, int *, bool) override {
    added.push_back(object);
    return 0;
  }
  int landCacheClears = 0, distanceRebuilds = 0;
  std::vector<Object *> added;
};


// Gives each test the parsed configuration in the global Pars, a dummy engine with a directory for
// model files, and the captured message lines. Tests that set GLandscape, GWorld or GScene rely on
// the tear-down to reset them.
class LandscapeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The size leaves out the terminating zero of the literal. A parse failure is fatal in the
    // set-up, so the test body is then not run on a half-read configuration.
    ASSERT_EQ(Pars().ParseText(LandscapeTestConfig, sizeof LandscapeTestConfig - 1, "config.cpp"), LSOK);
  }
  // Runs after the locals of the test body are gone but before the fixture's members are
  // destroyed. A global that pointed at a local world is therefore reset here, and the shape cache
  // is emptied while the engine scope still exists.
  void TearDown() override {
    GLandscape = nullptr;
    GWorld = nullptr;
    GScene = nullptr;
    Pars().Clear();
    GShapes().ClearCache();
  }
  // A model of one visual level under a data name.
  Ref<LODShapeWithShadow> WriteModel(const std::string &dataName) {
    // Data names use backslashes while the file on disk needs forward slashes: data\box.p3d is
    // written as data/box.p3d, then requested from the bank under its data name.
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    // The file has to be written before the bank is asked for the model, otherwise there is
    // nothing to load under that name.
    scope.dir.Write(host, p3dwriter::WriteFile("MLOD", {p3dwriter::Grid(2, 2)}));
    return GShapes().New(dataName.c_str());
  }
  // The reference points into Pars, so it can be used until the tear-down clears the
  // configuration.
  static const ParamEntry &WorldClass(const char *name) { return *(Pars() >> "CfgWorlds" >> name); }
  // Indexes the locations by their text. Two with equal text would collapse into one entry, so the
  // size checks depend on distinct names. The pointers belong to the landscape's locations, so the
  // map has to be built again after another InitWorld.
  static std::map<std::string, const Location *> LocationsByText(const Landscape &land) {
    std::map<std::string, const Location *> result;
    land.GetLocations().ForEachLocation([&](Location &location) {
      result[location._text.Data()] = &location;
      // False lets the iteration go on; the location tree test below shows that true ends a walk.
      return false;
    });
    return result;
  }

  // Declared before the captured lines, so it is destroyed after them.
  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
};

// ---- construction ----------------------------------------------------------------------------

TEST_F(LandscapeTest, NewLandscapeIsSmallFlatAndBelowTheSea) {
  Landscape land(scope.engine.get(), nullptr, true);
  EXPECT_EQ(land.GetLandRange(), 32);
  // The range is a power of two: 32 = 2^5 gives the logarithm 5 and the mask 31, which keeps an
  // index within 0 to 31.
  EXPECT_EQ(land.GetLandRangeMask(), 31);
  EXPECT_EQ(land.GetLandRangeLog(), 5);
  EXPECT_EQ(land.GetLandGrid(), 50.0f);
  EXPECT_EQ(land.GetTerrainRange(), 32);
  EXPECT_EQ(land.GetTerrainGrid(), 50.0f);
  EXPECT_EQ(land.GetInvTerrainGrid(), 1.0f / 50.0f);
  // A new landscape starts at -5, unlike the 0 that SetDimensions and InitWorld leave behind in
  // the tests below.
  for (int z = 0; z < 32; ++z)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(land.GetHeight(x, z), -5.0f) << x << "," << z;
  ASSERT_EQ(land.GetTerrainMaterialCount(), 1);
  EXPECT_EQ(land.GetTerrainMaterial(0), nullptr);
  EXPECT_EQ(land.GetTerrainLodBiasSetting(), 0.0f);
  EXPECT_FALSE(land.UpdateTerrainLodBias()); // no world
  EXPECT_EQ(land.GetLastObjectId().Encode(), -1);
  EXPECT_EQ(GLandscape, nullptr); // the caller sets it
}

// Both landscapes are allocated by hand so that the test decides the order of destruction.
// Deleting the one the global does not name must leave the global alone, or a temporary landscape
// would disconnect the current one.
TEST_F(LandscapeTest, DestructorClearsTheGlobalOnlyWhenItNamesIt) {
  auto *current = new Landscape(scope.engine.get(), nullptr, true);
  auto *other = new Landscape(scope.engine.get(), nullptr, true);
  GLandscape = current;
  delete other;
  EXPECT_EQ(GLandscape, current);
  delete current;
  EXPECT_EQ(GLandscape, nullptr);
}

// ---- sizes -----------------------------------------------------------------------------------

TEST_F(LandscapeTest, DimensionsDeriveTheTerrainCell) {
  Landscape land(scope.engine.get(), nullptr, true);
  ASSERT_TRUE(land.SetDimensions(256, 256, 1024, 1024, 50));
  // The terrain cell is the land square times the ratio of the ranges: 50 * 256 / 1024 = 12.5.
  EXPECT_EQ(land.GetTerrainGrid(), 12.5f);
  EXPECT_EQ(land.GetTerrainRangeLog(), 10);
  EXPECT_EQ(land.GetTerrainRangeMask(), 1023);
  EXPECT_EQ(land.GetInvLandRange(), 1.0f / 256);
  EXPECT_EQ(land.GetHeight(1023, 1023), 0.0f);
  ASSERT_TRUE(land.SetDimensions(256, 256, 2048, 2048, 50));
  // Changing the square size must derive the terrain cell again with the ranges unchanged: 40 *
  // 256 / 2048 = 5.
  land.SetLandGrid(40);
  EXPECT_EQ(land.GetTerrainGrid(), 5.0f);
  EXPECT_EQ(land.GetInvLandGrid(), 1.0f / 40);
}

TEST_F(LandscapeTest, BadDimensionsAreRefusedAndKeepTheSizes) {
  // NaN compares false with every number, so a test such as grid <= 0 would let it through, and
  // infinity is greater than 0. Each needs to be refused in its own right.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int lx, lz, tx, tz;
    float grid;
    // The exact lines expected from the refusal, in order. An empty list means that the call is
    // refused without a message.
    std::vector<std::string> messages;
  };
  // Both power-of-two checks run before the refusal, so 100x100 reports the land and the terrain,
  // and so does 0x0. In the coarse case a terrain cell would be 64 * 50 / 32 = 100, twice the
  // square.
  const Case cases[] = {
      {100, 100, 100, 100, 50,
       {"message: Landscape dimensions 100x100 not power of 2", "message: Terrain dimensions 100x100 not power of 2"}},
      {64, 32, 64, 64, 50, {"message: Landscape dimensions 64x32 not rectangular"}},
      {64, 64, 64, 32, 50, {"message: Terrain dimensions 64x32 not rectangular"}},
      {2048, 2048, 2048, 2048, 50, {}}, // static ids name 1024 squares per axis
      {0, 0, 0, 0, 50, {"message: Landscape dimensions 0x0 not power of 2", "message: Terrain dimensions 0x0 not power of 2"}},
      {64, 64, 32, 32, 50, {}},         // terrain coarser than the squares
      {64, 64, 16384, 16384, 50, {}},   // more terrain than memory holds
      {64, 64, 64, 64, 0, {}},
      {64, 64, 64, 64, -50, {}},
      {64, 64, 64, 64, nan, {}},
      {64, 64, 64, 64, inf, {}},
  };
  Landscape land(scope.engine.get(), nullptr, true);
  // None of these sizes, nor the grid of 40, occurs in the table, so a refused call that had
  // stored part of its arguments would show up in the checks.
  ASSERT_TRUE(land.SetDimensions(128, 128, 512, 512, 40));
  // A marked height in the last corner shows that a refused call neither clears nor reallocates
  // the height grid.
  land.SetHeight(511, 511, 3.0f);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.lx << "x" << c.lz << " " << c.tx << "x" << c.tz << " " << c.grid);
    // Drops the lines of the earlier cases, so the comparison sees the messages of one call.
    lines.lines.clear();
    EXPECT_FALSE(land.SetDimensions(c.lx, c.lz, c.tx, c.tz, c.grid));
    EXPECT_EQ(lines.lines, c.messages);
    EXPECT_EQ(land.GetLandRange(), 128);
    EXPECT_EQ(land.GetLandRangeLog(), 7);
    EXPECT_EQ(land.GetTerrainRange(), 512);
    EXPECT_EQ(land.GetLandGrid(), 40.0f);
    // Still derived from the accepted sizes: 40 * 128 / 512 = 10.
    EXPECT_EQ(land.GetTerrainGrid(), 10.0f);
    EXPECT_EQ(land.GetHeight(511, 511), 3.0f);
  }
}

TEST_F(LandscapeTest, NewDimensionsDestroyTheObjectLists) {
  Landscape land(scope.engine.get(), nullptr, true);
  Ref<LODShapeWithShadow> model = WriteModel("data\\box.p3d");
  Ref<Object> object = new ObjectPlain(model, CreateObjectId{});
  land.AddObjectToSquare(object, 31, 31);
  ASSERT_NE(land.GetObjectList(31, 31), nullptr);
  ASSERT_TRUE(land.SetDimensions(64, 64, 64, 64, 50));
  // Square (31, 31) also lies inside the new 64x64 map, so the null result comes from the
  // destroyed list and not from a range check.
  EXPECT_EQ(land.GetObjectList(31, 31), nullptr);
  // The count is back to the test's own reference, which shows that the list released the object
  // instead of leaking it.
  EXPECT_EQ(object->RefCounter(), 1);
  // Squares outside the map get no list.
  land.AddObjectToSquare(object, 64, 0);
  // Valid squares run from 0 to 63, so 64 and -1 are the first indices past either end. The
  // unchanged count shows that neither call kept the object.
  land.AddObjectToSquare(object, -1, 0);
  EXPECT_EQ(object->RefCounter(), 1);
}

// ---- terrain level-of-detail bias -------------------------------------------------------------

TEST_F(LandscapeTest, LodBiasFollowsTheWorldsViewSettings) {
  // The grid is first limited to view / 60. The expected values then fit log2(grid / 15.625),
  // where 15.625 is 1.25 times the terrain cell of 12.5. For a view of 1200 the grid of 25 becomes
  // 20, and 20 / 15.625 = 1.28. For a view of 600 the limit is 10, so 5 stays and the bias is
  // negative.
  struct Case {
    float view, grid;
    double bias;
  };
  const Case cases[] = {
      {1200, 25, std::log2(1.28)}, // the grid is lowered to 1200 / 60 = 20
      {3000, 25, std::log2(1.6)},  // 25 is below 3000 / 60
      {600, 5, std::log2(0.32)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.view);
    LandscapeTestWorld world;
    // Starting values that differ from each case, so the later update has a real change to find.
    // Here 15000 / 60 = 250 leaves the grid at 50, and 50 / 15.625 = 3.2.
    world.view = 15000;
    world.grid = 50;
    CountingLandscape land(scope.engine.get(), &world, true);
    ASSERT_TRUE(land.SetDimensions(256, 256, 1024, 1024, 50));
    // The bias is already right without a call to UpdateTerrainLodBias from the test.
    EXPECT_NEAR(land.GetTerrainLodBiasSetting(), std::log2(3.2), 1e-6);
    world.view = c.view;
    world.grid = c.grid;
    // Discards clears counted during the set-up, so that the count below belongs to the update
    // alone.
    land.landCacheClears = 0;
    EXPECT_TRUE(land.UpdateTerrainLodBias());
    EXPECT_NEAR(land.GetTerrainLodBiasSetting(), c.bias, 1e-6);
    EXPECT_EQ(land.landCacheClears, 1);
    // With unchanged settings the update reports no change and leaves the land cache alone, so
    // repeated calls do not cost a rebuild.
    EXPECT_FALSE(land.UpdateTerrainLodBias());
    EXPECT_EQ(land.landCacheClears, 1);
  }
}

// ---- world configuration ----------------------------------------------------------------------

TEST_F(LandscapeTest, InitWorldResetsTheTerrainAndReadsTheClass) {
  Ref<LODShapeWithShadow> model = WriteModel("data\\box.p3d");
  Landscape land(scope.engine.get(), nullptr, true);
  Ref<Object> object = new ObjectPlain(model, CreateObjectId{});
  // The object and the raised height are state from an earlier world, which InitWorld has to
  // remove.
  land.AddObjectToSquare(object, 3, 4);
  land.SetHeight(7, 7, 12.0f);
  land.InitWorld(WorldClass("Island"));

  ASSERT_EQ(land.GetTerrainMaterialCount(), 1);
  EXPECT_EQ(land.GetTerrainMaterial(0), nullptr);
  for (int z = 0; z < 32; ++z)
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(land.GetHeight(x, z), 0.0f);
      ASSERT_EQ(land.GetTexIndex(x, z), 0);
      ASSERT_EQ(land.GetObjectList(x, z), nullptr);
    }
  EXPECT_EQ(object->RefCounter(), 1);
  EXPECT_EQ(land.GetLastObjectId().Encode(), -1);
  EXPECT_EQ(land.GetPrimaryObjectId().Encode(), -1);
  EXPECT_EQ(land.GetMinTreesInForestSquare(), 7);
  EXPECT_EQ(land.GetMinRocksInRockSquare(), 3);
  EXPECT_EQ(land.GetClutterGrid(), 1.5f);
  // Island does not set this key, so the 4 is inherited from DefaultWorld, while clutterGrid shows
  // an overridden value.
  EXPECT_EQ(land.GetFullDetailDist(), 4.0f);

  // Material names are lower-cased; the mid-detail texture keeps its case.
  ASSERT_NE(land.GetSeaMaterial(), nullptr);
  EXPECT_STREQ(land.GetSeaMaterial()->GetName().Data(), "data\\sea.qzmat");
  // The material has to be the bank's own entry and not a private copy with the same name.
  EXPECT_TRUE(GTexMaterialBank().Contains(land.GetSeaMaterial()));
  EXPECT_STREQ(land.GetShoreMaterial()->GetName().Data(), "data\\shore.qzmat");
  ASSERT_NE(land.GetMidDetailTexture(), nullptr);
  EXPECT_STREQ(land.GetMidDetailTexture()->GetName().Data(), "Data\\Mid.qztex");
  EXPECT_NE(land.GetNoiseTexture(), nullptr);

  const SurfaceInfo &water = land.GetWaterSurface();
  EXPECT_STREQ(water._filesPattern.Data(), "water_*");
  EXPECT_EQ(water._roughness, 0.25f);
  EXPECT_EQ(water._dust, 0.5f);
  EXPECT_STREQ(water._soundEnviron.Data(), "waterSound");

  // A class without the thresholds sets them back to 0.
  const size_t linesBefore = lines.lines.size();
  land.InitWorld(WorldClass("DefaultWorld"));
  EXPECT_EQ(land.GetMinTreesInForestSquare(), 0);
  EXPECT_EQ(land.GetMinRocksInRockSquare(), 0);
  // Empty material names name no file: no material, nothing read or
  // reported for them.
  EXPECT_EQ(land.GetSeaMaterial(), nullptr);
  EXPECT_EQ(land.GetShoreMaterial(), nullptr);
  // Searches from the second set-up on. The first one names material files that the test does not
  // write, so its lines could contain such reports.
  for (size_t i = linesBefore; i < lines.lines.size(); ++i)
    EXPECT_EQ(lines.lines[i].find("Cannot load material file"), std::string::npos) << lines.lines[i];
}

TEST_F(LandscapeTest, CloudModelsAreMarkedAndGetTheCloudMaterial) {
  // Written and loaded before InitWorld, so the landscape finds the same shape in the bank. The
  // reference held here allows the pointer comparison below.
  Ref<LODShapeWithShadow> cloud = WriteModel("sky\\cloud.p3d");
  ASSERT_GT(cloud->NLevels(), 0);
  Landscape land(scope.engine.get(), nullptr, true);
  land.InitWorld(WorldClass("Island"));
  for (int i = 0; i < Landscape::CloudCount; ++i) {
    SCOPED_TRACE(i);
    Object *object = land.GetCloudObject(i);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectId().Encode(), -1);
    LODShapeWithShadow *shape = object->GetShape();
    ASSERT_NE(shape, nullptr);
    // Masking before the comparison requires all the cloud flags but tolerates other flags on the
    // model.
    EXPECT_EQ(shape->GetSpecial() & Landscape::CloudModelFlags, Landscape::CloudModelFlags);
    if (i < 3) {
      // The first three names differ at most in case, so they must resolve to one shared shape.
      EXPECT_EQ(shape, cloud.GetRef());
    } else {
      EXPECT_EQ(shape->NLevels(), 0); // no file: still an object
    }
  }
  // The level is used through the lock, which must stay in scope for all the section checks that
  // follow.
  ShapeUsedLock level(cloud, 0);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->Special(), Landscape::CloudLevelFlags);
  ASSERT_GT(level->NSections(), 0);
  TexMaterial *material = level->GetSection(0).GetMaterial();
  ASSERT_NE(material, nullptr);
  // Comparing pointers shows that the sections share one material and do not each get an equal
  // one.
  for (int s = 0; s < level->NSections(); ++s) EXPECT_EQ(level->GetSection(s).GetMaterial(), material);
  EXPECT_EQ(material->GetPixelShaderID(), PSCloud);
  EXPECT_EQ(material->GetFogMode(), FM_Alpha);
  EXPECT_EQ(material->GetDiffuse(), Color(0, 0, 0, 1));

  // A second set-up replaces the cloud objects.
  Object *first = land.GetCloudObject(0);
  // Keeps the old object alive past the second set-up. Without it the new cloud could be allocated
  // at the same address, and the comparison of pointers would fail by chance.
  Ref<Object> keep = first;
  land.InitWorld(WorldClass("Island"));
  EXPECT_NE(land.GetCloudObject(0), first);
}

// The clouds placed for drawing: four empty lists and three cleared layers
// from the start, and again after every world set-up.
TEST_F(LandscapeTest, TheCloudFieldStartsEmptyAndEveryWorldSetUpEmptiesIt) {
  Landscape land(scope.engine.get(), nullptr, true);
  CloudField *field = land.GetCloudField();
  ASSERT_NE(field, nullptr);
  // Checks capacity as well as size, so the instance storage must be released and not just
  // emptied. FLT_MAX is the starting value for a minimum: the first real squared distance is
  // smaller and replaces it.
  auto expectEmpty = [field]() {
    for (int kind = 0; kind < CloudLayout::KindCount; ++kind) {
      EXPECT_EQ(field->Kind(kind).instances.Size(), 0) << kind;
      EXPECT_EQ(field->Kind(kind).instances.MaxSize(), 0) << kind;
      EXPECT_EQ(field->Kind(kind).minDistance2, FLT_MAX) << kind;
    }
    for (int layer = 0; layer < CloudLayout::LayerCount; ++layer) {
      EXPECT_EQ(field->GetLayer(layer).cells, GridRectangle()) << layer;
      EXPECT_EQ(field->GetLayer(layer).drift.SquareSize(), 0.0f) << layer;
      EXPECT_EQ(field->GetLayer(layer).camera.SquareSize(), 0.0f) << layer;
    }
  };
  expectEmpty();
  // Puts something in each list and one layer, so the second check cannot pass merely because
  // nothing was touched.
  for (int kind = 0; kind < CloudLayout::KindCount; ++kind) {
    field->Kind(kind).instances.Add(ObjectInstanceInfo());
    field->Kind(kind).minDistance2 = 100;
  }
  field->GetLayer(2) = CloudField::Layer{GridRectangle{-4, -4, 4, 4}, Vector3P(1, 2, 3), Vector3P(4, 5, 6)};
  land.InitWorld(WorldClass("Island"));
  // The field is emptied in place. The pointer taken at the start, which the lambda also captured,
  // stays valid across set-ups.
  EXPECT_EQ(land.GetCloudField(), field);
  expectEmpty();
}

TEST_F(LandscapeTest, NamedLocationsFromTheWorldClass) {
  CountingLandscape land(scope.engine.get(), nullptr, true);
  land.InitWorld(WorldClass("Island"));
  // One rebuild for the whole set of locations, not one for each.
  EXPECT_EQ(land.distanceRebuilds, 1);
  auto byText = LocationsByText(land);
  ASSERT_EQ(byText.size(), 3u); // the entry that is not a class is skipped

  // Expected values after conversion. The second configured coordinate becomes z and y is 0,
  // missing radii and angles give 0, and a missing type falls back to Name. Angles are wrapped to
  // one turn and given in radians: -90 degrees becomes 270, which is 1.5 pi, and 720 becomes 0.
  struct Case {
    const char *text, *type;
    float x, z, a, b, angle, importance;
  };
  // Four entries in "Names": the earlier of two of one type ranks higher
  // by (n - j) / n.
  const Case cases[] = {
      {"Alpha", "City", 10, 20, 100, 50, 1.5f * std::numbers::pi_v<float>, 5 + 4 / 4.0f},
      {"Beta", "Name", 30, 40, 0, 0, 0, 1 + 3 / 4.0f},
      {"Gamma", "City", 50, 60, 0, 0, 0, 5 + 1 / 4.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(byText.count(c.text), 1u);
    const Location &l = *byText[c.text];
    ASSERT_NE(l._type, nullptr);
    EXPECT_STREQ(l._type->GetName().Data(), c.type);
    EXPECT_EQ(l._position, Vector3P(c.x, 0, c.z));
    EXPECT_EQ(l._a, c.a);
    EXPECT_EQ(l._b, c.b);
    EXPECT_FLOAT_EQ(l._angle, c.angle);
    // The skipped entry notAClass still counts in n and j. Alpha is entry 0 of 4 and gets 5 + 4/4
    // = 6, Beta is entry 1 and gets 1 + 3/4 = 1.75, and Gamma is entry 3 and gets 5 + 1/4 = 5.25.
    EXPECT_FLOAT_EQ(l._importance, c.importance);
  }
  EXPECT_EQ(byText["Alpha"]->_type->GetDrawStyle(), LocationStyle::Icon);
  EXPECT_EQ(byText["Beta"]->_type->GetDrawStyle(), LocationStyle::Name);

  land.InitWorld(WorldClass("Other"));
  // Built again because the earlier map points at locations of the previous world.
  byText = LocationsByText(land);
  ASSERT_EQ(byText.size(), 1u);
  EXPECT_EQ(byText.count("Delta"), 1u);
  EXPECT_EQ(land.distanceRebuilds, 2);

  // This class has no Names: the old locations must go, yet the distances are not rebuilt, so the
  // count stays at 2.
  land.InitWorld(WorldClass("DefaultWorld"));
  EXPECT_TRUE(LocationsByText(land).empty());
  EXPECT_EQ(land.distanceRebuilds, 2);
}

TEST_F(LandscapeTest, InitWorldOffersTheFirstEntityOfTheWorldsLists) {
  Ref<LODShapeWithShadow> model = WriteModel("data\\box.p3d");
  auto make = [&] { return Ref<Object>(new ObjectPlain(model, CreateObjectId{})); };
  LandscapeTestWorld world;
  // These references keep the entities alive after the world's lists are cleared, while the
  // landscape's record holds plain pointers.
  Ref<Object> v1 = make(), f1 = make(), f2 = make(), s1 = make(), s2 = make(), a1 = make();
  world.Vehicles().Add(v1);
  world.FastVehicles().Add(f1);
  world.FastVehicles().Add(f2);
  world.SlowVehicles().Add(s1);
  world.SlowVehicles().Add(s2);
  world.Animals().Add(a1);
  CountingLandscape land(scope.engine.get(), &world, true);
  land.InitWorld(WorldClass("DefaultWorld"));
  EXPECT_TRUE(land.added.empty()); // no global world
  // The lists are taken from the global world. Passing the world to the constructor was not
  // enough, as the empty result above shows.
  GWorld = &world;
  land.InitWorld(WorldClass("DefaultWorld"));
  EXPECT_EQ(land.added, (std::vector<Object *>{v1, f1})) << "the first vehicle, then the fast list's first";

  // Without vehicles and fast entities: the slow list's first only.
  land.added.clear();
  world.Vehicles().Clear();
  world.FastVehicles().Clear();
  // The slow list takes the place of the empty fast list. The animal is still in its list but is
  // not offered.
  land.InitWorld(WorldClass("DefaultWorld"));
  EXPECT_EQ(land.added, (std::vector<Object *>{s1}));
}

// ---- collected world entries ------------------------------------------------------------------

TEST_F(LandscapeTest, CollectWorldEntriesKeepsWhatTheWorldAccepts) {
  Ref<LODShapeWithShadow> house = WriteModel("data\\house.p3d");
  // The class name decides whether an object on a square can be collected; the plain model is left
  // without one.
  house->_className = "house";
  Ref<LODShapeWithShadow> plain = WriteModel("data\\plain.p3d");
  LandscapeTestWorld world;
  Landscape land(scope.engine.get(), &world, true);

  Ref<Object> entryKept = new ObjectPlain(plain, CreateObjectId{});
  Ref<Object> entryRefused = new ObjectPlain(plain, CreateObjectId{});
  Ref<Object> houseKept = new ObjectPlain(house, CreateObjectId{});
  houseKept->SetPosition(Vector3P(60, 1, 70));
  Ref<Object> houseRefused = new ObjectPlain(house, CreateObjectId{});
  Ref<Object> noClass = new ObjectPlain(plain, CreateObjectId{});
  Ref<Object> noModel = new ObjectPlain(nullptr, CreateObjectId{});
  // The last two are accepted by the world on purpose, so that their absence from the result is
  // due to the missing class name and the missing model.
  world.accepted = {entryKept, houseKept, noClass, noModel};
  // A precondition of the test, stated so that a different object type does not look like a
  // failure of the collection.
  ASSERT_EQ(houseKept->GetObjectType(), Object::Primary);

  land.StaticEntities().Add(entryKept, nullptr, Vector3P(1, 2, 3));
  land.StaticEntities().Add(entryRefused, nullptr, Vector3P(4, 5, 6));
  land.AddObjectToSquare(houseKept, 1, 1);
  land.AddObjectToSquare(houseRefused, 1, 1);
  land.AddObjectToSquare(noClass, 2, 1);
  land.AddObjectToSquare(noModel, 2, 2);
  // A stale entry and spare capacity, to show that collecting starts from an empty array and trims
  // it at the end.
  land.CollectedWorldEntries().Add(LandscapeWorldEntry{entryRefused, VZero});
  land.CollectedWorldEntries().Reserve(16, 16);

  land.CollectWorldEntries();
  const AutoArray<LandscapeWorldEntry> &collected = land.CollectedWorldEntries();
  ASSERT_EQ(collected.Size(), 2);
  EXPECT_EQ(collected[0].object.GetRef(), entryKept.GetRef());
  // Static entities come first and carry the position they were added with. They need no class
  // name, since this one uses the plain model.
  EXPECT_EQ(collected[0].position, Vector3P(1, 2, 3));
  EXPECT_EQ(collected[1].object.GetRef(), houseKept.GetRef());
  // An object from a square is recorded with its own position.
  EXPECT_EQ(collected[1].position, Vector3P(60, 1, 70));
  EXPECT_EQ(collected.MaxSize(), 2); // compacted
}

// ---- scene flushes ----------------------------------------------------------------------------

TEST_F(LandscapeTest, ResetAllCachesFlushesTheSceneWhenThereIsOne) {
  Landscape land(scope.engine.get(), nullptr, true);
  land.ResetAllCaches(); // no scene: nothing to flush
  // A reset leaves both caches in existence, whereas ClearCaches below removes them.
  EXPECT_NE(land.GetOperCache(), nullptr);
  EXPECT_NE(land.GetSuppressCache(), nullptr);
  SceneDouble scene;
  GScene = &scene;
  land.ResetAllCaches();
  EXPECT_EQ(scene.flushes, 1);
  land.ClearCaches();
  EXPECT_EQ(land.GetOperCache(), nullptr);
  EXPECT_EQ(land.GetSuppressCache(), nullptr);
  // The landscape flushes the scene again when it is destroyed, after the
  // scene.
  GScene = nullptr;
}

// ---- location tree ----------------------------------------------------------------------------

TEST_F(LandscapeTest, LocationTreeWalkOrderFilterAndStop) {
  LocationQuadTree tree;
  std::vector<Ref<Location>> keep;
  // Added out of order, so that the walk order checked below must come from the tree and not from
  // the insertion.
  for (auto [x, z] : {std::pair{3, 3}, {1, 1}, {3, 1}, {1, 3}}) {
    Ref<Location> location = new Location(nullptr, Vector3P(float(x), 0, float(z) + 0.4f), 0, 0, 0);
    tree.AddLocation(location);
    // The id is the index of the location within its own cell, so the first in each cell gets 0.
    EXPECT_EQ(location->_id, 0);
    keep.push_back(location);
  }
  // A second location of one cell joins its item.
  Ref<Location> twin = new Location(nullptr, Vector3P(0.6f, 0, 1.2f), 0, 0, 0);
  // Coordinates go to the nearest whole cell: (0.6, 1.2) lands in (1, 1), where cutting off the
  // fraction of 0.6 would give 0. The item count stays at 4 and the twin gets id 1.
  tree.AddLocation(twin);
  EXPECT_EQ(twin->_id, 1);
  EXPECT_EQ(tree.ItemCount(), 4);

  auto accept = [](int, int, int) { return true; };
  std::vector<std::pair<int, int>> visited;
  // Returning false asks for the next item; the walk then runs to its end and itself returns
  // false.
  auto record = [&](LocationsItem &item) {
    visited.push_back({item.X(), item.Z()});
    return false;
  };
  EXPECT_FALSE(tree.Walk(accept, record));
  // The order is by x first and then by z within each x.
  EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {3, 1}, {3, 3}}));

  visited.clear();
  std::vector<std::vector<int>> blocks;
  // The filter gets the corner and size of a block. Refusing the block at (0, 2) of size 2 skips
  // the cells x 0 to 1 and z 2 to 3, which hold the item (1, 3).
  auto refuseHighZ = [&](int x, int z, int size) {
    blocks.push_back({x, z, size});
    return !(x == 0 && z == 2);
  };
  EXPECT_FALSE(tree.Walk(refuseHighZ, record));
  EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {3, 3}}));
  ASSERT_GE(blocks.size(), 4u);
  EXPECT_EQ(blocks[0], (std::vector<int>{0, 0, 2}));

  visited.clear();
  // Returning true at (3, 1) ends the walk at once: (3, 3) is not visited, and Walk passes the
  // true on to its caller.
  auto stopAt31 = [&](LocationsItem &item) {
    visited.push_back({item.X(), item.Z()});
    return item.X() == 3 && item.Z() == 1;
  };
  EXPECT_TRUE(tree.Walk(accept, stopAt31));
  EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {3, 1}}));

  // Places outside the non-negative cells are not filed.
  Ref<Location> outside = new Location(nullptr, Vector3P(-10, 0, 5), 0, 0, 0);
  tree.AddLocation(outside);
  // An id of -1 tells the caller that the location was not filed.
  EXPECT_EQ(outside->_id, -1);
  EXPECT_EQ(tree.ItemCount(), 4);
  tree.Clear();
  EXPECT_EQ(tree.ItemCount(), 0);
  // Walking an empty tree is allowed and counts as not stopped.
  EXPECT_FALSE(tree.Walk(accept, record));
}

} // namespace
