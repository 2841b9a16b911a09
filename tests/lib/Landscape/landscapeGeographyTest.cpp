// The landscape's geography pass: the geography records of land squares,
// forests, the queries and guards of the pass, the environment records,
// Mount locations on summits, the distances between locations and the world
// class's object replacement rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// A landscape that counts its distance rebuilds.
class GeoCountingLandscape : public Landscape {
public:
  using Landscape::Landscape;
  void RebuildLocationDistances() override {
    ++rebuilds;
    Landscape::RebuildLocationDistances();
  }
  int rebuilds = 0;
};

// A model in memory: class word, map type, mass, a geometry level with the
// box given and one convex component, the model's box reaching `reach` on
// x and z.
Ref<LODShapeWithShadow> GeoModel(const char *name, const char *classWord, int mapType = 22, float mass = 0,
                                 float reach = 1, Vector3P geometryMin = Vector3P(-1, -1, -1),
                                 Vector3P geometryMax = Vector3P(1, 1, 1), bool roadway = false) {
  Ref<LODShapeWithShadow> model =
      objlisttest::Model(name, reach, Vector3P(-reach, -1, -reach), Vector3P(reach, 1, reach));
  model->_className = RString(classWord);
  model->_mapType = mapType;
  model->_mass = mass;
  Ref<Shape> geometry = new Shape;
  EXPECT_TRUE(geometry->Resize(2));
  geometry->SetPos(0) = geometryMin;
  geometry->SetPos(1) = geometryMax;
  geometry->CalculateMinMax();
  model->AddShape(geometry, 1e13f);
  model->FindSpecialLevels();
  Ref<ConvexComponent> component = new ConvexComponent;
  model->_geomComponents = new ConvexComponents;
  model->_geomComponents->Add(component);
  if (roadway) model->_special[SLRoadway] = 0;
  return model;
}

// A large model: mass 10, geometry from 1 m below its origin.
Ref<LODShapeWithShadow> GeoLarge(float reach, const char *classWord = "") {
  return GeoModel("data\\large.p3d", classWord, 22, 10, reach);
}

// The extra configuration the pass reads: the location types and the world
// "testland" with its replacement rules.
void GeoMergeConfig(const std::string &rules = "") {
  const std::string text = "class CfgLocationTypes {\n"
                           "  class Mount { drawStyle = \"Mount\"; importance = 0; };\n"
                           "  class NameCity { drawStyle = \"Name\"; importance = 5; };\n"
                           "};\n"
                           "class CfgWorlds { class testland { class ReplaceObjects {\n" +
                           rules + "}; }; };\n";
  ParamFile extra;
  ASSERT_EQ(extra.ParseText(text.c_str(), text.size(), "extra.cpp"), LSOK);
  Pars().Update(extra);
}

// A world of 8 x 8 squares of 50 m (one terrain cell per square) as
// GLandscape, flat at height 1, the converter's editor flag cleared and no
// current world name (a mission session of its own).
struct GeoWorld {
  explicit GeoWorld(const std::string &rules = "", int range = 8) : scope(range) {
    SetMissionSession(&session);
    GAppModeFlag = 0;
    GeoMergeConfig(rules);
    Flat(1.0f);
  }
  ~GeoWorld() {
    SetMissionSession(previousSession == &session ? nullptr : previousSession);
    GAppModeFlag = savedFlag;
    GLocationTypes().Clear();
  }
  Landscape &Land() { return *scope.land; }
  void Flat(float h) {
    for (int z = 0; z < Land().GetTerrainRange(); ++z)
      for (int x = 0; x < Land().GetTerrainRange(); ++x) Land().SetHeight(x, z, h);
  }
  // An object of the model at the position, filed in its square with a
  // static id.
  Ref<Object> Place(LODShapeWithShadow *model, float x, float z, uint8_t destruct = Object::DestructBuilding,
                    int id = -1) {
    int sx, sz;
    Land().PositionToSquare(x, z, sx, sz);
    const int number = id >= 0 ? id : nextId++;
    Ref<Object> object = new objlisttest::TestObject(model, Land().NewObjectId(number, sx, sz));
    object->SetId(number);
    object->SetDestructType(destruct);
    object->SetPosition(Vector3P(x, 0, z));
    Land().AddObject(object);
    return object;
  }
  SquareGeography At(int x, int z) { return Land().GetGeography(x, z); }
  SquareEnvironment Env(int x, int z) { return SquareEnvironment(uint8_t(Land().GetEnvironment(x, z))); }
  int MountCount() {
    int n = 0;
    Land().GetLocations().ForEachLocation([&n](Location &l) {
      n += l._type && std::string(l._type->GetName().Data()) == "Mount";
      return false;
    });
    return n;
  }

  banktest::FrameLines lines;
  MissionSessionFunctions *previousSession = &MissionSession();
  MissionSessionFunctions session;
  objlisttest::SquareListScope<GeoCountingLandscape> scope;
  uint8_t savedFlag = GAppModeFlag;
  int nextId = 0;
};

// ---- geography records ----

TEST(LandscapeGeography, SquareRecords) {
  struct Case {
    const char *name;
    std::function<void(GeoWorld &)> build;
    std::function<void(const SquareGeography &)> check;
  } cases[] = {
      {"deep square: full water 3, no gradient",
       [](GeoWorld &w) {
         for (int i = 2; i <= 3; ++i)
           for (int j = 2; j <= 3; ++j) w.Land().SetHeight(i, j, -3.0f - float(i * 7 + j * 5));
       },
       [](const SquareGeography &g) {
         EXPECT_EQ(g.FullWater(), 3);
         EXPECT_EQ(g.PartWater(), 3);
         EXPECT_EQ(g.Gradient(), 0);
       }},
      {"one vertex below -0.5: part water only",
       [](GeoWorld &w) { w.Land().SetHeight(3, 3, -0.6f); },
       [](const SquareGeography &g) {
         EXPECT_EQ(g.FullWater(), 0);
         EXPECT_EQ(g.PartWater(), 1);
       }},
      {"twenty counted objects: cover 3",
       [](GeoWorld &w) {
         Ref<LODShapeWithShadow> small = GeoLarge(0.5f);
         for (int i = 0; i < 20; ++i) w.Place(small, 101.0f + float(i) * 2, 110);
       },
       [](const SquareGeography &g) {
         EXPECT_EQ(g.Cover(), 3);
         EXPECT_FALSE(g.Road());
       }},
      {"road over steep terrain with twenty objects: gradient 5, cover 2",
       [](GeoWorld &w) {
         w.Land().SetHeight(3, 2, 60.0f);
         Ref<LODShapeWithShadow> small = GeoLarge(0.5f);
         for (int i = 0; i < 20; ++i) w.Place(small, 101.0f + float(i) * 2, 110);
         w.Place(GeoModel("data\\road.p3d", "road"), 120, 120);
       },
       [](const SquareGeography &g) {
         EXPECT_TRUE(g.Road());
         EXPECT_EQ(g.Gradient(), 5);
         EXPECT_EQ(g.Cover(), 2);
         EXPECT_FALSE(g.Blocked());
       }},
      {"road under a blocking object: blocked cleared",
       [](GeoWorld &w) {
         w.Place(GeoLarge(30), 125, 125);
         w.Place(GeoModel("data\\road.p3d", "road"), 120, 120);
       },
       [](const SquareGeography &g) {
         EXPECT_TRUE(g.Road());
         EXPECT_FALSE(g.Blocked());
         EXPECT_EQ(g.Cover(), 0);
       }},
      {"mass 5 never counts",
       [](GeoWorld &w) { w.Place(GeoModel("data\\light.p3d", "", 22, 5, 100), 125, 125); },
       [](const SquareGeography &g) {
         EXPECT_EQ(g.Cover(), 0);
         EXPECT_FALSE(g.Blocked());
         EXPECT_EQ(g.HardCover(), 0);
       }},
      {"mass 10 with its geometry from 4 m counts",
       [](GeoWorld &w) {
         w.Place(GeoModel("data\\raised.p3d", "", 22, 10, 100, Vector3P(-1, 4, -1), Vector3P(1, 6, 1)), 125, 125);
       },
       [](const SquareGeography &g) { EXPECT_TRUE(g.Blocked()); }},
      {"mass 10 with its geometry from 4.5 m does not count",
       [](GeoWorld &w) {
         w.Place(GeoModel("data\\high.p3d", "", 22, 10, 100, Vector3P(-1, 4.5f, -1), Vector3P(1, 6, 1)), 125, 125);
       },
       [](const SquareGeography &g) { EXPECT_EQ(g.Cover(), 0); }},
      {"indestructible 12 x 12: hard area 4 x 144 reaches a sixth",
       [](GeoWorld &w) { w.Place(GeoLarge(6), 125, 125, Object::DestructNo); },
       [](const SquareGeography &g) {
         EXPECT_EQ(g.HardCover(), 2);
         EXPECT_EQ(g.Cover(), 1);
       }},
      {"indestructible 10 x 10: hard area 400 stays below a sixth",
       [](GeoWorld &w) { w.Place(GeoLarge(5), 125, 125, Object::DestructNo); },
       [](const SquareGeography &g) { EXPECT_EQ(g.HardCover(), 1); }},
      {"building 12 x 12 adds only its overlap",
       [](GeoWorld &w) { w.Place(GeoLarge(6), 125, 125, Object::DestructBuilding); },
       [](const SquareGeography &g) { EXPECT_EQ(g.HardCover(), 1); }},
      {"tree adds nothing hard",
       [](GeoWorld &w) { w.Place(GeoLarge(6), 125, 125, Object::DestructTree); },
       [](const SquareGeography &g) {
         EXPECT_EQ(g.HardCover(), 0);
         EXPECT_EQ(g.Cover(), 1);
       }},
      {"48 x 48 of 50 x 50: blocked, cover 0",
       [](GeoWorld &w) { w.Place(GeoLarge(24), 125, 125); },
       [](const SquareGeography &g) {
         EXPECT_TRUE(g.Blocked());
         EXPECT_EQ(g.Cover(), 0);
       }},
      {"47 x 47 of 50 x 50: not blocked, cover 3",
       [](GeoWorld &w) { w.Place(GeoLarge(23.5f), 125, 125); },
       [](const SquareGeography &g) {
         EXPECT_FALSE(g.Blocked());
         EXPECT_EQ(g.Cover(), 3);
       }},
      {"a neighbour's object overlapping the square counts",
       [](GeoWorld &w) { w.Place(GeoLarge(10), 95, 125); },
       [](const SquareGeography &g) {
         EXPECT_EQ(g.Cover(), 1);
         EXPECT_FALSE(g.HasObjects());
       }},
      {"own objects: hasObjects and roadway",
       [](GeoWorld &w) { w.Place(GeoModel("data\\bridge.p3d", "", 22, 0, 1, Vector3P(-1, -1, -1), Vector3P(1, 1, 1), true), 110, 110); },
       [](const SquareGeography &g) {
         EXPECT_TRUE(g.HasObjects());
         EXPECT_TRUE(g.Roadway());
       }},
      {"own object without roadway",
       [](GeoWorld &w) { w.Place(GeoModel("data\\rock.p3d", ""), 110, 110); },
       [](const SquareGeography &g) {
         EXPECT_TRUE(g.HasObjects());
         EXPECT_FALSE(g.Roadway());
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GeoWorld w;
    c.build(w);
    w.Land().InitGeography();
    c.check(w.At(2, 2));
  }
}

TEST(LandscapeGeography, ThePassKeepsTheRoadwayMarksInStep) {
  GeoWorld w;
  // A record that claims a roadway in a square without objects, and a
  // bridge in square (2, 2).
  LandscapeTestAccess::SetGeography(w.Land(), 5, 5, 0x4000);
  Ref<Object> bridge =
      w.Place(GeoModel("data\\bridge.p3d", "", 22, 0, 1, Vector3P(-1, -1, -1), Vector3P(1, 1, 1), true), 110, 110);
  ASSERT_TRUE(LandscapeTestAccess::RoadwayMark(w.Land(), 5, 5));
  w.Land().InitGeography();
  EXPECT_TRUE(w.Land().RoadwaySquaresInStep());
  EXPECT_FALSE(LandscapeTestAccess::RoadwayMark(w.Land(), 5, 5)) << "the pass found no roadway there";
  // Without its list, the bridge's square has the record the pass wrote.
  w.Land().RemoveObject(bridge);
  EXPECT_TRUE(LandscapeTestAccess::RoadwayMark(w.Land(), 2, 2));
  EXPECT_TRUE(w.Land().RoadwaySquaresInStep());
}

TEST(LandscapeGeography, GradientAtTheSinglePrecisionLimit) {
  EXPECT_EQ(GradientClass(0.95f), 6);
  EXPECT_EQ(GradientClass(std::nextafter(0.95f, 1.0f)), 7);
  EXPECT_EQ(GradientClass(-0.25f), 4);
  EXPECT_EQ(CombinedSlope(0.4f, 0.4f), 0.4f * 1.4142135f);
  // One cell of 1 m whose steepest edge rises by the float 0.95.
  for (const auto &[rise, expected] : {std::pair{0.95f, 6}, std::pair{std::nextafter(0.95f, 1.0f), 7}}) {
    GeoWorld w;
    ASSERT_TRUE(w.Land().SetDimensions(8, 8, 8, 8, 1.0f));
    // Heights 0 and rise: the difference is exactly rise.
    w.Flat(0.0f);
    w.Land().SetHeight(3, 2, rise);
    w.Land().InitGeography();
    EXPECT_EQ(w.At(2, 2).Gradient(), expected) << rise;
  }
}

// ---- forests ----

TEST(LandscapeGeography, ForestByMapTypeAndTreeCount) {
  struct Case {
    int minTrees;
    std::vector<int> mapTypes;
    bool forest;
  } cases[] = {
      {0, {6}, true}, {0, {7}, true}, {0, {0, 0, 0, 1, 1}, false}, {0, {5}, false},
      {3, {0, 1, 0}, true}, {3, {0, 1}, false}, {3, {2, 2, 2}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.minTrees << " trees, " << c.mapTypes.size() << " objects");
    GeoWorld w;
    LandscapeTestAccess::SetMinTreesInForestSquare(w.Land(), c.minTrees);
    float x = 105;
    for (int type : c.mapTypes) w.Place(GeoModel("data\\tree.p3d", "", type), x += 3, 110);
    w.Land().InitGeography();
    EXPECT_EQ(w.At(2, 2).Forest(), c.forest);
  }
}

// ---- queries and guards ----

TEST(LandscapeGeography, OutsideTheMapOnlyWaterBits) {
  GeoWorld w;
  w.Land().SetHeight(0, 5, -0.7f);
  w.Place(GeoLarge(30), 25, 275);
  w.Land().InitGeography();
  const int inside = w.Land().GetGeographyBits(0, 5);
  ASSERT_NE(inside & ~SquareGeography::WaterBits, 0);
  ASSERT_NE(inside & SquareGeography::WaterBits, 0);
  EXPECT_EQ(w.Land().GetGeography(-1, 5).bits, inside & 0x63);
  EXPECT_EQ(w.Land().GetGeography(0, 5).bits, inside);
  EXPECT_EQ(w.Land().GetGeography(8, 9).bits, w.Land().GetGeographyBits(7, 7) & 0x63);
}

TEST(LandscapeGeography, AMountLocationStopsThePass) {
  GeoWorld w;
  w.Land().SetHeight(4, 4, -5.0f);
  Ref<Location> mount = new Location(GLocationTypes().New("Mount"), Vector3P(10, 0, 10), 0, 0, 0);
  w.Land().GetLocations().AddLocation(mount);
  testsupport::DebugCapture debug;
  w.Land().InitGeography();
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(w.Land().GetGeographyBits(x, z), 0);
      EXPECT_EQ(w.Land().GetEnvironment(x, z), 0);
    }
  EXPECT_FALSE(debug.Has("[InitGeography] done"));
  EXPECT_EQ(w.Land().GetRoadNet(), nullptr) << "a stopped pass builds no road network";
}

TEST(LandscapeGeography, RemoveMountLocationsKeepsTheOthers) {
  GeoWorld w;
  Ref<LocationType> mount = GLocationTypes().New("Mount"), city = GLocationTypes().New("NameCity");
  for (float x : {10.0f, 30.0f}) w.Land().GetLocations().AddLocation(new Location(mount, Vector3P(x, 0, 5), 0, 0, 0));
  Ref<Location> town = new Location(city, Vector3P(20, 0, 5), 0, 0, 0);
  w.Land().GetLocations().AddLocation(town);
  auto &land = static_cast<GeoCountingLandscape &>(w.Land());
  const int rebuilds = land.rebuilds;
  land.RemoveMountLocations();
  EXPECT_EQ(land.rebuilds, rebuilds + 1);
  std::vector<Location *> left;
  land.GetLocations().ForEachLocation([&left](Location &l) {
    left.push_back(&l);
    return false;
  });
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], town.GetRef());
  EXPECT_EQ(std::bit_cast<uint32_t>(town->_nearestMoreImportant), std::bit_cast<uint32_t>(std::sqrt(FLT_MAX)));
}

TEST(LandscapeGeography, EditorWithoutItsWorldClassClearsEveryRecord) {
  GeoWorld w;
  w.Land().SetHeight(4, 4, -5.0f);
  w.Land().SetHeight(3, 3, 9.0f);
  w.Land().SetWorldFileName("data\\nowhere.wrp");
  w.Land().InitGeography();
  ASSERT_NE(w.Land().GetGeographyBits(3, 3), 0);
  ASSERT_EQ(w.MountCount(), 1);
  EXPECT_NE(w.Land().GetRoadNet(), nullptr) << "the pass builds a road network";
  w.Land().RemoveMountLocations();
  EXPECT_EQ(w.Land().GetRoadNet(), nullptr) << "removing the summits deletes it";
  GAppModeFlag = 1;
  w.lines.lines.clear();
  testsupport::DebugCapture debug;
  w.Land().InitGeography();
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(w.Land().GetGeographyBits(x, z), 0);
  // A developer line: the debugger output, past the frame.
  EXPECT_TRUE(debug.Has("[InitGeography] done\n"));
  // The environment (its sea from the cleared records) and the summits are
  // made all the same.
  EXPECT_EQ(w.MountCount(), 1);
  EXPECT_EQ(w.Env(4, 4).GetRaw(EnvSea), 0);
  EXPECT_EQ(w.Env(4, 4).GetRaw(EnvMeadow), 3);
}

// ---- environment ----

TEST(LandscapeGeography, EnvironmentRecordStoresThirds) {
  struct Case {
    int type;
    float x;
    int raw;
  } cases[] = {{EnvSea, 0.5f, 2},        {EnvTrees, 0.16666667f, 0}, {EnvMeadow, 0.8333333f, 2},
               {EnvHouses, 2.0f, 3},     {EnvSea, -1.0f, 0},         {EnvTrees, 0.34f, 1},
               {EnvHouses, NAN, 0},      {EnvSea, INFINITY, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.x);
    SquareEnvironment e(0xFF);
    e.Set(c.type, c.x);
    EXPECT_EQ(e.GetRaw(c.type), c.raw);
    EXPECT_EQ(e.Get(c.type), float(c.raw) * 0.33333334f);
    for (int other = 0; other < 4; ++other)
      if (other != c.type) {
        EXPECT_EQ(e.GetRaw(other), 3);
      }
  }
  banktest::FrameLines lines;
  SquareEnvironment e(0x1B);
  e.Set(4, 1.0f);
  EXPECT_EQ(e.bits, 0x1B);
  EXPECT_EQ(e.Get(4), 0.0f);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"error: lib/landscape(815) : Bad EnvType",
                                                   "error: lib/landscape(802) : Bad EnvType"}));
}

TEST(LandscapeGeography, EnvironmentFromObjectsAndWater) {
  GeoWorld w;
  auto place = [&w](const char *cls, int count, int sx, int sz) {
    Ref<LODShapeWithShadow> model = GeoModel("data\\env.p3d", cls);
    for (int i = 0; i < count; ++i) w.Place(model, float(sx) * 50 + 5 + float(i), float(sz) * 50 + 5);
  };
  place("forest", 1, 1, 1);   // trees 1
  place("treehard", 1, 2, 1); // trees 0.5 next to it: its 3 stays
  place("bushsoft", 1, 5, 1); // 0.03
  place("bushsoft", 17, 6, 6);
  place("church", 1, 1, 5);
  place("house", 1, 5, 5);
  w.Land().SetHeight(4, 3, -0.6f); // square (3, 3) and its neighbours sharing the vertex
  w.Land().InitGeography();
  // Trees: the forest's 3 over its 3 x 3 block, not lowered by the tree hard.
  EXPECT_EQ(w.Env(0, 0).GetRaw(EnvTrees), 3);
  EXPECT_EQ(w.Env(2, 2).GetRaw(EnvTrees), 3);
  EXPECT_EQ(w.Env(3, 2).GetRaw(EnvTrees), 2);
  EXPECT_EQ(w.Env(5, 1).GetRaw(EnvTrees), 0);
  EXPECT_EQ(w.Env(7, 7).GetRaw(EnvTrees), 2); // 17 x 0.03
  EXPECT_EQ(w.Env(0, 4).GetRaw(EnvHouses), 3);
  EXPECT_EQ(w.Env(6, 6).GetRaw(EnvHouses), 2); // 0.5 -> nearest(1.5)
  // Sea: every square with part water spreads 3 over 5 x 5.
  for (int z = 0; z < 8; ++z)
    for (int x = 0; x < 8; ++x) {
      bool nearWater = false;
      for (int sz = 2; sz <= 3; ++sz)
        for (int sx = 3; sx <= 4; ++sx) nearWater |= std::abs(x - sx) <= 2 && std::abs(z - sz) <= 2;
      const SquareEnvironment e = w.Env(x, z);
      EXPECT_EQ(e.GetRaw(EnvSea), nearWater ? 3 : 0) << x << "," << z;
      const float open = 3 * (1 - float(e.GetRaw(EnvHouses)) / 3) * (1 - float(e.GetRaw(EnvTrees)) / 3) *
                         (1 - float(e.GetRaw(EnvSea)) / 3);
      EXPECT_EQ(e.GetRaw(EnvMeadow), std::clamp(int(std::nearbyint(open)), 0, 3)) << x << "," << z;
    }
}

// ---- Mount locations ----

TEST(LandscapeGeography, MountsOnStrictSummits) {
  GeoWorld w;
  w.Flat(0.0f);
  w.Land().SetHeight(0, 3, 9.0f); // border
  w.Land().SetHeight(7, 5, 9.0f); // border
  w.Land().SetHeight(3, 3, 5.0f); // two equal neighbours: the first in row order
  w.Land().SetHeight(4, 3, 5.0f);
  w.Land().SetHeight(5, 6, 2.5f);
  w.Land().SetHeight(5, 5, 2.5f); // (5, 6) is below it in row order: only (5, 5)
  w.Land().SetHeight(2, 6, -1.0f); // a hollow is no summit
  w.Land().CreateMountLocations();
  std::vector<std::pair<Vector3P, float>> mounts;
  w.Land().GetLocations().ForEachLocation([&mounts](Location &l) {
    mounts.push_back({l._position, l._importance});
    return false;
  });
  std::sort(mounts.begin(), mounts.end(), [](auto &a, auto &b) { return a.first.X() < b.first.X(); });
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].first, Vector3P(150, 5, 150));
  EXPECT_EQ(mounts[0].second, 5.0f);
  EXPECT_EQ(mounts[1].first, Vector3P(250, 2.5f, 250));
  EXPECT_EQ(mounts[1].second, 2.5f);
}

// Summits kept as positions apart give the peaks, in the order, that Mount
// locations in the tree give: on terrains whose summits tie in height (the
// tie goes by the tree's items), whose cells hold several summits (a
// terrain grid below a metre), and whose tree holds other locations in a
// summit's cell and elsewhere.
TEST(LandscapeGeography, MountPeaksApartGiveThePeaksOfTheLocations) {
  struct Case {
    const char *name;
    int land, terrain;
    float grid;
    bool others;
  };
  const Case cases[] = {
      {"coarse", 16, 128, 80.0f, false},
      {"coarse with other locations", 16, 128, 80.0f, true},
      {"a quarter metre", 16, 128, 2.0f, false},
      {"a quarter metre with other locations", 16, 128, 2.0f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3P> peaks[2];
    for (int apart = 0; apart < 2; ++apart) {
      GeoWorld w("", c.land);
      Landscape &land = w.Land();
      ASSERT_TRUE(land.SetDimensions(c.land, c.land, c.terrain, c.terrain, c.grid));
      land.SetMountPeaksApart(apart == 1);
      // Heights of a few levels only, so that many summits tie.
      for (int z = 0; z < c.terrain; ++z)
        for (int x = 0; x < c.terrain; ++x) land.SetHeight(x, z, float(int(4 * Landscape::Random3(x, z, 3))) + 1);
      const float step = land.GetTerrainGrid();
      if (c.others) {
        Ref<LocationType> city = GLocationTypes().New("NameCity");
        // One first in the tree away from the summits, then some in the
        // cells of summits and of other vertices.
        land.GetLocations().AddLocation(new Location(city, Vector3P(float(c.terrain) * step, 0, 0), 0, 0, 0));
        for (int z = 1; z < c.terrain - 1; z += 7)
          for (int x = 1; x < c.terrain - 1; x += 5)
            land.GetLocations().AddLocation(new Location(city, Vector3P(float(x) * step, 0, float(z) * step), 0, 0, 0));
      }
      land.CreateMountLocations();
      EXPECT_TRUE(land.HasMountLocations());
      EXPECT_EQ(w.MountCount() > 0, apart == 0);
      for (const Vector3P &peak : land.GetMountPeaks()) peaks[apart].push_back(peak);
      land.RemoveMountLocations();
      EXPECT_FALSE(land.HasMountLocations());
      EXPECT_EQ(land.GetMountPeaks().Size(), 0);
    }
    ASSERT_GT(peaks[0].size(), 300u);
    ASSERT_EQ(peaks[1].size(), peaks[0].size());
    for (size_t i = 0; i < peaks[0].size(); ++i)
      ASSERT_EQ(std::memcmp(&peaks[0][i], &peaks[1][i], sizeof(Vector3P)), 0) << i;
  }
}

// ---- distances ----

TEST(LandscapeGeography, EqualImportancesOrderedByPositionNoise) {
  GeoWorld w;
  Ref<LocationType> city = GLocationTypes().New("NameCity");
  // Two places of equal importance; the noisier position comes first.
  Ref<Location> a = new Location(city, Vector3P(100.4f, 0, 200), 0, 0, 0);
  Ref<Location> b = new Location(city, Vector3P(103, 0, 204), 0, 0, 0);
  w.Land().GetLocations().AddLocation(a);
  w.Land().GetLocations().AddLocation(b);
  w.Land().RebuildLocationDistances();
  const bool aFirst = Landscape::Random3(100, 200, 0) > Landscape::Random3(103, 204, 0);
  ASSERT_NE(Landscape::Random3(100, 200, 0), Landscape::Random3(103, 204, 0));
  const Location &first = aFirst ? *a : *b, &second = aFirst ? *b : *a;
  EXPECT_EQ(first._nearestMoreImportant, std::sqrt(FLT_MAX));
  const float dx = 103.0f - 100.4f;
  EXPECT_EQ(second._nearestMoreImportant, std::sqrt(dx * dx + 16.0f));
  // A more important place goes first whatever its noise.
  Ref<Location> c = new Location(city, Vector3P(400, 0, 200), 0, 0, 0);
  c->_importance = 6;
  w.Land().GetLocations().AddLocation(c);
  w.Land().RebuildLocationDistances();
  EXPECT_EQ(c->_nearestMoreImportant, std::sqrt(FLT_MAX));
}

TEST(LandscapeGeography, DistancePassLogsItsProgress) {
  GeoWorld w;
  Ref<LocationType> city = GLocationTypes().New("NameCity");
  for (int i = 0; i < 1001; ++i)
    w.Land().GetLocations().AddLocation(new Location(city, Vector3P(float(i % 40) * 3, 0, float(i / 40) * 3), 0, 0, 0));
  w.lines.lines.clear();
  // Developer lines: the debugger output, past the frame.
  testsupport::DebugCapture debug;
  w.Land().RebuildLocationDistances();
  const std::string text = debug.Text();
  EXPECT_NE(text.find("[m] Distance calcs: 0 / 1001\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[m] Distance calcs: 1000 / 1001\n"), std::string::npos) << text;
  const std::string last = "[m] RebuildLocationDistances done.\n";
  EXPECT_TRUE(text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0) << text;
}

// The grid search gives the distances of comparing every pair, bit for bit,
// on the summits of a noisy terrain.
TEST(LandscapeGeography, DistancesEqualThePairwiseRule) {
  GeoWorld w("", 64);
  ASSERT_TRUE(w.Land().SetDimensions(64, 64, 512, 512, 50.0f));
  for (int z = 0; z < 512; ++z)
    for (int x = 0; x < 512; ++x)
      w.Land().SetHeight(x, z, 100 * Landscape::Random3(x, z, 7) + 20 * std::sin(float(x) * 0.05f));
  w.Land().CreateMountLocations();
  std::vector<Location *> mounts;
  w.Land().GetLocations().Walk([](int, int, int) { return true; },
                               [&mounts](LocationsItem &item) {
                                 for (int i = 0; i < item.Size(); ++i) mounts.push_back(item[i]);
                                 return false;
                               });
  ASSERT_GT(mounts.size(), 5000u);
  auto noise = [](const Location *l) {
    return Landscape::Random3(RoundToInt(l->_position.X()), RoundToInt(l->_position.Z()), 0);
  };
  std::stable_sort(mounts.begin(), mounts.end(), [&noise](const Location *a, const Location *b) {
    if (a->_importance != b->_importance) return a->_importance > b->_importance;
    return noise(a) > noise(b);
  });
  // The positions as plain numbers: the test code is not optimised, and the
  // pairwise loop over several thousand summits must not call an accessor
  // for every pair.
  std::vector<float> xs, zs;
  for (const Location *m : mounts) xs.push_back(m->_position.X()), zs.push_back(m->_position.Z());
  const float *x = xs.data(), *z = zs.data();
  for (size_t k = 0; k < mounts.size(); ++k) {
    float best = FLT_MAX;
    for (size_t j = 0; j < k; ++j) {
      const float dx = x[j] - x[k];
      const float dz = z[j] - z[k];
      const float d = dx * dx + dz * dz;
      if (d < best) best = d;
    }
    ASSERT_EQ(std::bit_cast<uint32_t>(mounts[k]->_nearestMoreImportant), std::bit_cast<uint32_t>(std::sqrt(best)))
        << k;
  }
}

// ---- object replacement ----

// Models of the shape bank (their files missing, so they stay as the test
// sets them), named as the rules name them.
Ref<LODShapeWithShadow> GeoBankModel(const char *name, const Vector3P &centre = VZero, const char *cls = "") {
  Ref<LODShapeWithShadow> model = GShapes().New(name, ShapeBank::LoadNoBankMark);
  model->_boundingCenter = centre;
  model->_className = RString(cls);
  return model;
}

std::vector<Object *> GeoObjectsIn(Landscape &land, int x, int z) {
  std::vector<Object *> out;
  if (ObjectListFull *list = land.GetObjectList(x, z))
    for (int i = 0; i < list->Size(); ++i) out.push_back((*list)[i]);
  return out;
}

TEST(LandscapeGeography, ReplacementRules) {
  const std::string rules = "class First { replace = \"data\\a.p3d\"; with[] = {\"data\\b.p3d\", \"data\\c.p3d\"}; };\n"
                            "class Second { replace = \"data\\a.p3d\"; with[] = {\"data\\d.p3d\"}; };\n"
                            "class Centred { replace = \"data\\e.p3d\"; with[] = {\"data\\f.p3d\"}; center = 1; };\n"
                            "class Moving { replace = \"data\\g.p3d\"; with[] = {\"data\\h.p3d\"}; };\n"
                            "class Removing { replace = \"data\\i.p3d\"; with[] = {}; };\n"
                            "class Nothing { replace = \"\"; with[] = {\"data\\b.p3d\"}; };\n";
  GeoWorld w(rules);
  Landscape &land = w.Land();
  land.SetWorldFileName("data\\testland.wrp");
  Ref<LODShapeWithShadow> a = GeoBankModel("data\\a.p3d", Vector3P(0, 1, 0));
  Ref<LODShapeWithShadow> b = GeoBankModel("data\\b.p3d", Vector3P(0, 2, 0));
  Ref<LODShapeWithShadow> c = GeoBankModel("data\\c.p3d");
  Ref<LODShapeWithShadow> e = GeoBankModel("data\\e.p3d");
  Ref<LODShapeWithShadow> f = GeoBankModel("data\\f.p3d", Vector3P(1, 2, 3));
  Ref<LODShapeWithShadow> g = GeoBankModel("data\\g.p3d");
  Ref<LODShapeWithShadow> h = GeoBankModel("data\\h.p3d", Vector3P(60, 0, 0));
  Ref<LODShapeWithShadow> i = GeoBankModel("data\\i.p3d");
  Ref<LODShapeWithShadow> other = GeoBankModel("data\\other.p3d");
  land.SetHeight(2, 2, 7), land.SetHeight(3, 2, 7), land.SetHeight(2, 3, 7), land.SetHeight(3, 3, 7);

  Ref<Object> oldA = w.Place(a, 110, 110, Object::DestructBuilding, 40);
  Matrix3P turn;
  turn.SetRotationY(0.5f);
  oldA->SetOrientation(turn);
  w.Place(e, 260, 260, Object::DestructBuilding, 41);
  w.Place(g, 320, 110, Object::DestructBuilding, 42);
  w.Place(i, 20, 20, Object::DestructBuilding, 43);
  w.Place(other, 30, 20, Object::DestructBuilding, 44);
  w.Place(other, 20, 320, Object::DestructBuilding, 45);
  const int primary = land.GetPrimaryObjectId().Encode();
  land.InitGeography();

  // Only the first rule for a, with both models: the first keeps the id.
  const std::vector<Object *> at22 = GeoObjectsIn(land, 2, 2);
  ASSERT_EQ(at22.size(), 2u);
  Object *first = at22[0]->GetShape() == b.GetRef() ? at22[0] : at22[1];
  Object *second = first == at22[0] ? at22[1] : at22[0];
  ASSERT_EQ(first->GetShape(), b.GetRef());
  ASSERT_EQ(second->GetShape(), c.GetRef());
  EXPECT_EQ(first->GetId(), 40);
  EXPECT_EQ(first->GetObjectIdRaw(), ObjectId::Static(2, 2, 40));
  EXPECT_EQ(second->GetId(), primary + 1);
  EXPECT_EQ(second->GetObjectIdRaw(), ObjectId::Static(2, 2, primary + 1));
  EXPECT_EQ(first->GetObjectType(), Object::Primary);
  // Both origins where a's origin stood, turned as it was.
  const Vector3P origin = oldA->Position() - turn * a->BoundingCenter();
  EXPECT_LT((first->Position() - turn * b->BoundingCenter() - origin).Size(), 1e-4f);
  EXPECT_LT((second->Position() - origin).Size(), 1e-4f);
  EXPECT_LT((first->Orientation().Direction() - turn.Direction()).Size(), 1e-6f);

  // Centred: f's own origin on the terrain at the centre of square (5, 5).
  const std::vector<Object *> at55 = GeoObjectsIn(land, 5, 5);
  ASSERT_EQ(at55.size(), 1u);
  EXPECT_EQ(at55[0]->GetShape(), f.GetRef());
  EXPECT_EQ(at55[0]->Position() - f->BoundingCenter(), Vector3P(275, land.SurfaceY(275, 275), 275));

  // Moved by its new centre into the next square and filed there.
  EXPECT_TRUE(GeoObjectsIn(land, 6, 2).empty());
  const std::vector<Object *> at72 = GeoObjectsIn(land, 7, 2);
  ASSERT_EQ(at72.size(), 1u);
  EXPECT_EQ(at72[0]->GetShape(), h.GetRef());
  EXPECT_EQ(land.GetObjectList(6, 2), nullptr);

  // An empty "with" only removes; a rule without a model matches nothing.
  const std::vector<Object *> at00 = GeoObjectsIn(land, 0, 0);
  ASSERT_EQ(at00.size(), 1u);
  EXPECT_EQ(at00[0]->GetShape(), other.GetRef());
  EXPECT_EQ(GeoObjectsIn(land, 0, 6).size(), 1u);
}

// The current world name, when one is set, names the world class in place
// of the world file.
TEST(LandscapeGeography, ReplacingTheLastObjectEmptiesTheSquare) {
  GeoWorld w("class Removing { replace = \"data\\i.p3d\"; with[] = {\"\"}; };\n");
  w.Land().SetWorldFileName("data\\elsewhere.wrp");
  w.session.SetMission(RString("testland"), RString("m"), RString(), RString(), RString(), false);
  Ref<LODShapeWithShadow> i = GeoBankModel("data\\i.p3d");
  w.Place(i, 20, 20);
  w.Land().InitGeography();
  EXPECT_EQ(w.Land().GetObjectList(0, 0), nullptr);
  // The record still describes the square as it was before.
  EXPECT_TRUE(w.At(0, 0).HasObjects());
}

TEST(LandscapeGeography, GeographyBeforeAndEnvironmentAfterReplacement) {
  GeoWorld w("class Swap { replace = \"data\\house.p3d\"; with[] = {\"data\\wood.p3d\"}; };\n");
  w.Land().SetWorldFileName("data\\testland.wrp");
  Ref<LODShapeWithShadow> house = GeoBankModel("data\\house.p3d", VZero, "house");
  house->_mapType = 7;
  Ref<LODShapeWithShadow> wood = GeoBankModel("data\\wood.p3d", VZero, "forest");
  w.Place(house, 110, 110);
  w.Land().InitGeography();
  EXPECT_TRUE(w.At(2, 2).Forest()); // the house's map type
  EXPECT_EQ(w.Env(2, 2).GetRaw(EnvHouses), 0);
  EXPECT_EQ(w.Env(2, 2).GetRaw(EnvTrees), 3);
  EXPECT_EQ(GeoObjectsIn(w.Land(), 2, 2).at(0)->GetShape(), wood.GetRef());
}

// A square whose 2048 indices are all taken: the further replacement is
// reported and still made, with the wanted id + 1.
TEST(LandscapeGeography, ReplacementInAFullSquareIsStillMade) {
  GeoWorld w("class Two { replace = \"data\\a.p3d\"; with[] = {\"data\\b.p3d\", \"data\\c.p3d\"}; };\n");
  w.Land().SetWorldFileName("data\\testland.wrp");
  Ref<LODShapeWithShadow> a = GeoBankModel("data\\a.p3d");
  Ref<LODShapeWithShadow> b = GeoBankModel("data\\b.p3d");
  Ref<LODShapeWithShadow> c = GeoBankModel("data\\c.p3d");
  Ref<LODShapeWithShadow> filler = GeoBankModel("data\\filler.p3d");
  w.Place(a, 110, 110, Object::DestructBuilding, 0);
  for (int k = 1; k < 2048; ++k) w.Place(filler, 101 + float(k % 40), 101 + float(k / 40) * 0.5f, Object::DestructBuilding, k);
  ASSERT_EQ(w.Land().GetObjectList(2, 2)->Size(), 2048);
  const int primary = w.Land().GetPrimaryObjectId().Encode();
  w.lines.lines.clear();
  w.Land().InitGeography();
  EXPECT_EQ(w.lines.Count("error: Too many objects in grid rectangle 2,2"), 1);
  const std::vector<Object *> objects = GeoObjectsIn(w.Land(), 2, 2);
  ASSERT_EQ(objects.size(), 2049u);
  int made = 0;
  for (Object *object : objects) {
    if (object->GetShape() == b.GetRef()) {
      EXPECT_EQ(object->GetObjectIdRaw(), ObjectId::Static(2, 2, 0));
      ++made;
    }
    if (object->GetShape() == c.GetRef()) {
      EXPECT_EQ(object->GetObjectIdRaw(), ObjectId(primary + 2));
      ++made;
    }
  }
  EXPECT_EQ(made, 2);
}

} // namespace

// ---- the replacement alone ahead of the converter's pass ----

// What the pass leaves: per square the objects (model, id, position) and
// the two records, and the Mount locations.
struct GeoOutcome {
  std::vector<std::string> objects;
  std::vector<int> geography, environment;
  std::vector<std::string> mounts;
  bool operator==(const GeoOutcome &) const = default;
};

GeoOutcome GeoOutcomeOf(Landscape &land) {
  GeoOutcome out;
  for (int z = 0; z < land.GetLandRange(); ++z)
    for (int x = 0; x < land.GetLandRange(); ++x) {
      out.geography.push_back(land.GetGeographyBits(x, z));
      out.environment.push_back(land.GetEnvironment(x, z));
      for (Object *object : GeoObjectsIn(land, x, z)) {
        const Vector3P p = object->Position();
        out.objects.push_back(std::to_string(x) + "," + std::to_string(z) + " " + object->GetShape()->GetName() + " #" +
                              std::to_string(object->GetId()) + " " + std::to_string(object->GetObjectIdRaw().Encode()) +
                              " " + std::to_string(p.X()) + " " + std::to_string(p.Y()) + " " + std::to_string(p.Z()));
      }
    }
  for (const Vector3P &peak : land.GetMountPeaks())
    out.mounts.push_back(std::to_string(peak.X()) + " " + std::to_string(peak.Y()) + " " + std::to_string(peak.Z()));
  return out;
}

// InitGeographyReplacement, then RemoveMountLocations and InitGeography,
// leave what two full passes leave, with rules whose second run changes
// the world again (a chain, a rule that keeps its model): in a plain world,
// in one that holds a Mount location (neither first pass replaces), and in
// the editor (no pass replaces).
TEST(LandscapeGeography, ReplacementAloneBeforeTheConvertersPassLeavesWhatAFullPassLeaves) {
  const std::string rules = "class Chain { replace = \"data\\a.p3d\"; with[] = {\"data\\b.p3d\"}; };\n"
                            "class Next { replace = \"data\\b.p3d\"; with[] = {\"data\\wood.p3d\"}; };\n"
                            "class Keep { replace = \"data\\bush.p3d\"; with[] = {\"data\\bush.p3d\", \"data\\c.p3d\"}; };\n";
  enum class Start { Plain, WithMount, Editor };
  for (Start start : {Start::Plain, Start::WithMount, Start::Editor}) {
    SCOPED_TRACE(int(start));
    GeoOutcome outcomes[2];
    for (int light = 0; light < 2; ++light) {
      GeoWorld w(rules);
      Landscape &land = w.Land();
      land.SetWorldFileName("data\\testland.wrp");
      Ref<LODShapeWithShadow> a = GeoBankModel("data\\a.p3d", Vector3P(0, 1, 0), "house");
      a->_mapType = 7;
      Ref<LODShapeWithShadow> b = GeoBankModel("data\\b.p3d", Vector3P(0, 2, 0), "house");
      Ref<LODShapeWithShadow> wood = GeoBankModel("data\\wood.p3d", VZero, "forest");
      Ref<LODShapeWithShadow> bush = GeoBankModel("data\\bush.p3d", VZero, "bushsoft");
      Ref<LODShapeWithShadow> c = GeoBankModel("data\\c.p3d", VZero, "treehard");
      land.SetHeight(3, 3, 9.0f);
      land.SetHeight(4, 4, -5.0f);
      w.Place(a, 110, 110, Object::DestructBuilding, 40);
      w.Place(bush, 260, 160, Object::DestructBuilding, 41);
      if (start == Start::WithMount)
        land.GetLocations().AddLocation(new Location(GLocationTypes().New("Mount"), Vector3P(10, 0, 10), 0, 0, 0));
      if (start == Start::Editor) GAppModeFlag = 1;
      if (light) land.InitGeographyReplacement();
      else land.InitGeography();
      land.RemoveMountLocations();
      land.InitGeography();
      outcomes[light] = GeoOutcomeOf(land);
    }
    EXPECT_TRUE(outcomes[1] == outcomes[0]);
    EXPECT_EQ(outcomes[1].objects, outcomes[0].objects);
    EXPECT_EQ(outcomes[1].mounts, outcomes[0].mounts);
    EXPECT_FALSE(outcomes[1].mounts.empty());
    // In the plain world both passes replaced: the chain reached its end and
    // the bush gained a tree in each.
    auto count = [&outcomes](const char *model) {
      return std::count_if(outcomes[1].objects.begin(), outcomes[1].objects.end(),
                           [model](const std::string &o) { return o.find(model) != std::string::npos; });
    };
    if (start == Start::Plain) {
      EXPECT_EQ(count("wood.p3d"), 1);
      EXPECT_EQ(count("c.p3d"), 2);
    } else if (start == Start::WithMount) {
      EXPECT_EQ(count("b.p3d"), 1) << "only the second pass replaced";
    } else {
      EXPECT_EQ(count("a.p3d"), 1) << "no pass replaced";
    }
  }
}
