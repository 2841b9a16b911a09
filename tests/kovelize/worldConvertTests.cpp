// kovelize over world sources: an editable world with terrain, materials,
// roads, buildings, bushes, trees and a replaced model converted to the
// binary form and read back against the same world computed in this
// process; the old form and its refusal; broken sources and unwritable
// outputs failing the run without leaving files behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/pacFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Landscape/editableWorldWriter.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Vehicles/crewedKeys.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

// ---- the source tree ----

// The replacement rule of "tiny": the model old gives way to the model new.
constexpr const char *TinyReplaceRules = "class one { replace = \"data\\old.p3d\"; with[] = {\"data\\new.p3d\"}; };";

// The main configuration: the default world and "tiny" (a forest threshold
// of 8 trees and the replacement rules), the location types, and a vehicle
// class for the house.
std::string WorldTreeConfig(const std::string &rules = TinyReplaceRules) {
  std::string text = worldtest::WorldConfigText(
      {{"DefaultWorld", {{"LandGrid", "50"}}}, {"tiny", {{"LandGrid", "50"}, {"minTreesInForestSquare", "8"}}}});
  const std::string tiny = "class tiny {\n";
  const size_t at = text.find(tiny);
  text.insert(at + tiny.size(), "  class ReplaceObjects { " + rules + " };\n");
  return text + "class CfgLocationTypes {\n"
                "  class Mount { drawStyle = \"Mount\"; importance = 0; };\n"
                "  class Name { drawStyle = \"Name\"; importance = 5; };\n"
                "};\n"
                "class CfgVehicles { class Land_house { scope = 1; }; };\n";
}

// A closed tetrahedron as the geometry level, with the model's properties.
p3dwriter::Level WorldGeometry(const std::vector<p3dwriter::Tag> &properties) {
  p3dwriter::Level l;
  l.points = {{-1, 0, -1}, {1, 0, -1}, {0, 3, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}};
  l.faces = p3dwriter::TetrahedronFaces();
  l.resolution = 1e13f;
  l.tags = properties;
  l.tags.push_back(p3dwriter::Mass({10, 10, 10, 10}));
  return l;
}

// A model of a visual grid and a geometry level with the class word and map
// type given.
std::string WorldObjectModel(const std::string &classWord, const std::string &map) {
  p3dwriter::Level visual = p3dwriter::Grid(2, 2);
  visual.resolution = 1;
  std::vector<p3dwriter::Tag> properties = {p3dwriter::Property("class", classWord)};
  if (!map.empty()) properties.push_back(p3dwriter::Property("map", map));
  return p3dwriter::WriteFile("MLOD", {visual, WorldGeometry(properties)});
}

// A straight road piece 6 m wide and 10 m long along z: its connection
// points in the memory level and its deck in the roadway level.
std::string WorldRoadModel() {
  p3dwriter::Level visual = p3dwriter::Grid(2, 2);
  visual.resolution = 1;
  visual.tags = {p3dwriter::Property("class", "road"), p3dwriter::Property("autocenter", "0")};
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  const std::vector<std::pair<std::string, p3dwriter::Point>> points = {
      {"LB", {-3, 0, -5}}, {"PB", {3, 0, -5}}, {"LE", {-3, 0, 5}}, {"PE", {3, 0, 5}}};
  for (size_t i = 0; i < points.size(); ++i) {
    memory.points.push_back(points[i].second);
    std::vector<uint8_t> selected(points.size(), 0);
    selected[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(points[i].first, selected, {}));
  }
  p3dwriter::Level roadway;
  roadway.resolution = 3e15f;
  roadway.points = {{-3, 0, -5}, {3, 0, -5}, {3, 0, 5}, {-3, 0, 5}};
  roadway.normals = {{0, 1, 0}};
  p3dwriter::Face deck;
  deck.corners = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 1, 1}, {3, 0, 0, 1}};
  roadway.faces = {deck};
  return p3dwriter::WriteFile("MLOD", {visual, memory, roadway});
}

constexpr int TinyLand = 8, TinyTerrain = 32;
constexpr float TinyGrid = 50;

// A hill around vertex (8, 24) and a sea in the corner at the origin.
float TinyHeight(int x, int z) {
  if (x + z < 8) return -12.0f;
  const float d = std::hypot(float(x - 8), float(z - 24));
  return std::max(0.0f, 40.0f * (1.0f - d / 6.0f));
}

// The world "tiny": 8 x 8 squares of 50 m over 32 x 32 vertices, two
// terrain materials, two road pieces end to end, a house, a bush, a model
// the configuration replaces and ten trees in square (5, 2).
std::string TinyWorld() {
  editworld::World w;
  w.version = 8;
  w.landX = w.landZ = TinyLand;
  w.terrainX = w.terrainZ = TinyTerrain;
  w.grid = TinyGrid;
  for (int z = 0; z < TinyTerrain; ++z)
    for (int x = 0; x < TinyTerrain; ++x) w.heights.push_back(TinyHeight(x, z));
  for (int z = 0; z < TinyLand; ++z)
    for (int x = 0; x < TinyLand; ++x) w.texIndex.push_back(uint16_t(1 + (x + z) % 2));
  // Entry 0 is the landscape's empty texture.
  w.textures = {{""}, {"data\\ground.qzmat"}, {"data\\rock.qzmat"}};
  int id = 1;
  auto add = [&w, &id](const char *model, float x, float z) {
    editworld::Record r;
    r.transform = editworld::At(x, 0, z);
    r.id = id++;
    r.name = model;
    w.records.push_back(r);
  };
  add("data\\road.p3d", 125, 110);
  add("data\\road.p3d", 125, 120);
  add("data\\house.p3d", 325, 75);
  add("data\\bush.p3d", 175, 375);
  add("data\\old.p3d", 375, 375);
  for (int i = 0; i < 10; ++i) add("data\\tree.p3d", 252.0f + float(i % 5) * 4.0f, 102.0f + float(i / 5) * 4.0f);
  return w.Bytes();
}

// A flat world whose terrain has one vertex per square, for the old form.
std::string FlatWorld() {
  editworld::World w;
  w.version = 8;
  w.landX = w.landZ = w.terrainX = w.terrainZ = TinyLand;
  w.grid = TinyGrid;
  w.textures = {{""}, {"data\\ground.qzmat"}};
  w.texIndex.assign(size_t(TinyLand) * TinyLand, 1);
  return w.Bytes();
}

void WriteWorldTree(const testsupport::TempDir &dir) {
  dir.Write("bin/config.cpp", WorldTreeConfig());
  const std::string material = "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n";
  dir.Write("data/ground.qzmat", material);
  dir.Write("data/rock.qzmat", material);
  dir.Write("data/road.p3d", WorldRoadModel());
  dir.Write("data/house.p3d", WorldObjectModel("house", "house"));
  dir.Write("data/bush.p3d", WorldObjectModel("bushsoft", "bush"));
  dir.Write("data/tree.p3d", WorldObjectModel("treehard", "tree"));
  dir.Write("data/old.p3d", WorldObjectModel("house", "house"));
  dir.Write("data/new.p3d", WorldObjectModel("house", "house"));
  dir.Write("src/tiny.wrp", TinyWorld());
}

testsupport::RunResult RunWorldKovelize(const testsupport::TempDir &dir, std::vector<std::string> options) {
  options.insert(options.begin(), "-binpath=.");
  options.push_back("src");
  options.push_back("dst");
  return testsupport::RunProgram(KOVELIZE_PATH, options, dir.Path().string(), {{"CT_REGISTRY", dir / "registry.txt"}});
}

std::string FileStart(const std::string &hostPath, size_t n) { return testsupport::TempDir::Read(hostPath).substr(0, n); }

// ---- a world whose ground grows clutter ----

constexpr int MeadowLand = 4, MeadowTerrain = 16;
// The terrain cell, and the clutter grid of the same size: every terrain
// vertex takes the clutter of its own cell.
constexpr float MeadowCell = TinyGrid * MeadowLand / MeadowTerrain;

// The world "meadow" with a clutter type "Tuft" of the tuft model, and a
// surface for the meadow's layer texture that grows a tuft in every cell.
std::string MeadowConfig() {
  std::string text = worldtest::WorldConfigText(
      {{"DefaultWorld", {{"LandGrid", "50"}}},
       {"meadow", {{"LandGrid", "50"}, {"clutterGrid", std::to_string(MeadowCell)}}}});
  const std::string meadow = "class meadow {\n";
  text.insert(text.find(meadow) + meadow.size(),
              "  class Clutter { class Tuft { model = \"data\\tuft.p3d\"; swLighting = 0; scaleMin = 1; scaleMax = 1; "
              "affectedByWind = 0; }; };\n");
  const std::string surfaces = "class CfgSurfaces {\n";
  text.insert(text.find(surfaces) + surfaces.size(),
              "  class Meadow { files = \"meadow_co*\"; rough = 0; dust = 0; soundEnviron = \"grass\"; "
              "character = \"Tufts\"; };\n");
  return text + "class CfgSurfaceCharacters { class Tufts { probability[] = {1}; names[] = {\"Tuft\"}; }; };\n";
}

// A terrain material of one layer: texture coordinates from world metres,
// a mask that gives layer 0 everywhere, and the layer's texture whose
// surface grows the clutter.
std::string MeadowMaterial() {
  std::string text = "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n"
                     "class texGen0 { uvSource=\"WorldPos\"; class uvTransform { aside[]={0.0078125,0,0}; "
                     "up[]={0,0,0}; dir[]={0,0.0078125,0}; pos[]={0,0,0}; }; };\n";
  const char *stages[] = {"data\\sat.paa", "data\\mask.paa", "data\\mid.paa", "data\\meadow_nopx.paa",
                          "data\\meadow_co.paa"};
  for (int i = 0; i < 5; ++i)
    text += "class stage" + std::to_string(i) + " { texture=\"" + stages[i] + "\"; texGen=0; };\n";
  return text;
}

std::string PlainTexture(uint32_t argb) {
  zolvatex::Picture picture(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) picture.Pixel(x, y) = argb;
  const pactest::Bytes bytes = pactest::WriteWith(zolvatex::WriteTextureARGB4444, picture);
  return std::string(bytes.begin(), bytes.end());
}

void WriteMeadowTree(const testsupport::TempDir &dir) {
  dir.Write("bin/config.cpp", MeadowConfig());
  dir.Write("data/meadow.qzmat", MeadowMaterial());
  dir.Write("data/mask.paa", PlainTexture(0xFF000000u));
  for (const char *name : {"data/sat.paa", "data/mid.paa", "data/meadow_nopx.paa", "data/meadow_co.paa"})
    dir.Write(name, PlainTexture(0xFF808080u));
  // A tuft 0.6 m high.
  p3dwriter::Level tuft = p3dwriter::Triangle();
  tuft.points[1].y = 0.6f;
  dir.Write("data/tuft.p3d", p3dwriter::WriteFile("MLOD", {tuft}));
  editworld::World w;
  w.landX = w.landZ = MeadowLand;
  w.terrainX = w.terrainZ = MeadowTerrain;
  w.grid = TinyGrid;
  w.textures = {{""}, {"data\\meadow.qzmat"}};
  w.texIndex.assign(size_t(MeadowLand) * MeadowLand, 1);
  dir.Write("src/meadow.wrp", w.Bytes());
}

// ---- what a world holds ----

struct WorldObjectState {
  int x, z;
  std::string model;
  Matrix4P transform;
};

struct WorldState {
  std::vector<float> heights;
  std::vector<int> texIndex, geography, environment;
  std::vector<std::string> textures;
  std::vector<WorldObjectState> objects;
  // Per square: the map-object types, in list order.
  std::vector<std::vector<int>> mapTypes;
  std::vector<std::pair<float, float>> mounts;
  std::vector<uint8_t> grass, primary;
  int roadLinks = 0, roadConnected = 0;
};

WorldState Snapshot(Landscape &land) {
  WorldState s;
  const int t = land.GetTerrainRange(), n = land.GetLandRange();
  for (int z = 0; z < t; ++z)
    for (int x = 0; x < t; ++x) s.heights.push_back(land.GetHeight(x, z));
  for (int i = 0; i < land.GetTerrainMaterialCount(); ++i) {
    TexMaterial *material = land.GetTerrainMaterial(i);
    s.textures.push_back(material ? material->GetName().Data() : "");
  }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      s.texIndex.push_back(land.GetTexIndex(x, z));
      s.geography.push_back(land.GetGeographyBits(x, z));
      s.environment.push_back(land.GetEnvironment(x, z));
      ObjectListUsed used = land.UseObjects(x, z);
      for (int i = 0; i < used.Size(); ++i) {
        Object *object = used[i];
        if (!object->GetShape()) continue;
        s.objects.push_back({x, z, object->GetShape()->GetName(), object->Transform()});
      }
      std::vector<int> types;
      MapObjectListUsed maps = land.UseMapObjects(x, z);
      if (MapObjectListFull *list = maps.GetList())
        for (int i = 0; i < list->Size(); ++i) types.push_back((*list)[i]->GetType());
      s.mapTypes.push_back(types);
    }
  land.GetLocations().ForEachLocation([&s](Location &l) {
    if (l._type && std::string(l._type->GetName().Data()) == "Mount") s.mounts.emplace_back(l._position.X(), l._position.Z());
    return false;
  });
  std::sort(s.mounts.begin(), s.mounts.end());
  s.grass.assign(LandscapeTestAccess::Grass(land).Data(),
                 LandscapeTestAccess::Grass(land).Data() + LandscapeTestAccess::Grass(land).Size());
  s.primary.assign(LandscapeTestAccess::PrimaryLayers(land).Data(),
                   LandscapeTestAccess::PrimaryLayers(land).Data() + LandscapeTestAccess::PrimaryLayers(land).Size());
  if (RoadNet *roads = land.GetRoadNet())
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x)
        if (RoadList *list = roads->GetList(x, z))
          for (int i = 0; i < list->Size(); ++i) {
            ++s.roadLinks;
            for (int c = 0; c < (*list)[i]->NConnections(); ++c) s.roadConnected += (*list)[i]->Connection(c) != nullptr;
          }
  return s;
}

// The world loaded in this process from a file, with the converter's
// geography pass when asked for.
WorldState LoadWorld(const char *name, bool geography) {
  ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "tiny";
  Landscape land(GEngine, nullptr, true);
  GLandscape = &land;
  WorldState state;
  EXPECT_EQ(land.LoadData(name, cls.GetPointer()), 0) << name;
  if (geography) {
    land.RemoveMountLocations();
    land.InitGeography();
  }
  state = Snapshot(land);
  land.ResetObjects();
  GLandscape = nullptr;
  return state;
}

// The same transform; the height may differ by what the placement on the
// terrain adjusts again after a load.
void ExpectSameTransform(const Matrix4P &a, const Matrix4P &b) {
  EXPECT_NEAR(a.Position().Y(), b.Position().Y(), 0.1f);
  for (int i : {0, 2}) EXPECT_NEAR(a.Position()[i], b.Position()[i], 1e-3f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.DirectionAside()[i], b.DirectionAside()[i], 1e-4f);
    EXPECT_NEAR(a.DirectionUp()[i], b.DirectionUp()[i], 1e-4f);
    EXPECT_NEAR(a.Direction()[i], b.Direction()[i], 1e-4f);
  }
}

class KovelizeWorlds : public testing::Test {
protected:
  // Texture copies run the logging stand-in of the make tool.
  KovelizeWorlds() {
    setenv("CT_REGISTRY", (scope.dir / "registry.txt").c_str(), 1);
    setenv("FAKE_MAKE_LOG", (scope.dir / "make.log").c_str(), 1);
    const fs::path tool(FAKE_MAKE_PATH);
    const char *key = "HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex";
    EXPECT_EQ(Platform::RegistryWriteString(key, "path", tool.parent_path().string() + "/"), Platform::RegistryStatus::Ok);
    EXPECT_EQ(Platform::RegistryWriteString(key, "exe", tool.filename().string()), Platform::RegistryStatus::Ok);
  }
  ~KovelizeWorlds() override {
    unsetenv("CT_REGISTRY");
    unsetenv("FAKE_MAKE_LOG");
    GShapes().ClearCache();
    GTexMaterialBank().FlushUnused();
    Pars().Clear();
    GAppModeFlag = savedFlag;
  }
  // The configuration of the tree, as the converter reads it.
  void UseTreeConfig(const std::string &rules = TinyReplaceRules) {
    const std::string text = WorldTreeConfig(rules);
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "bin\\config.cpp"), LSOK);
    GAppModeFlag = 0;
  }

  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
  uint8_t savedFlag = GAppModeFlag;
};

TEST_F(KovelizeWorlds, ConvertsAnEditableWorldThatReadsBackAsComputed) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);

  auto run = RunWorldKovelize(dir, {"-textures=T"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Convert world src/tiny.wrp -> dst/tiny.wrp"), std::string::npos) << run.out;
  EXPECT_NE(run.debug.find("<world = \"src/tiny.wrp\">"), std::string::npos) << run.debug;
  EXPECT_NE(run.debug.find("</world>"), std::string::npos) << run.debug;
  const std::string debug = run.err + run.debug;
  for (const char *line : {"Landscape::LoadData start", "Landscape::LoadData time ", "[InitGeography] done"})
    EXPECT_NE(debug.find(line), std::string::npos) << line << "\n" << debug;
  EXPECT_NE(debug.find("Total 15 objects, max. id 15"), std::string::npos) << debug;
  EXPECT_EQ(FileStart(dir / "dst/tiny.wrp", 8), std::string("OPRW\x18\0\0\0", 8));

  // The dependency file names the terrain materials and nothing opened or missing.
  const std::string dependencies = testsupport::TempDir::Read(dir / "dst/tiny.wrp.dep");
  EXPECT_NE(dependencies.find("data\\ground.qzmat"), std::string::npos) << dependencies;
  EXPECT_NE(dependencies.find("data\\rock.qzmat"), std::string::npos) << dependencies;
  EXPECT_EQ(dependencies.find('+'), std::string::npos) << dependencies;
  EXPECT_EQ(dependencies.find("\n-"), std::string::npos) << dependencies;
  auto again = RunWorldKovelize(dir, {"-textures=T"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out.find("Convert world"), std::string::npos) << again.out;

  // Read back, the output holds what the converter's road computes on the source.
  UseTreeConfig();
  WorldState source = LoadWorld("src\\tiny.wrp", true);
  WorldState output = LoadWorld("dst\\tiny.wrp", false);
  EXPECT_EQ(output.heights, source.heights);
  EXPECT_EQ(output.texIndex, source.texIndex);
  EXPECT_EQ(output.textures, source.textures);
  EXPECT_EQ(output.textures, (std::vector<std::string>{"", "data\\ground.qzmat", "data\\rock.qzmat"}));
  EXPECT_EQ(output.geography, source.geography);
  EXPECT_EQ(output.environment, source.environment);
  EXPECT_EQ(output.mounts, source.mounts);
  EXPECT_FALSE(output.mounts.empty()) << "the hill has a summit";
  EXPECT_EQ(output.grass, source.grass);
  EXPECT_EQ(output.primary, source.primary);
  EXPECT_EQ(output.mapTypes, source.mapTypes);
  // The objects of a square may come back in another order.
  for (std::vector<WorldObjectState> *objects : {&source.objects, &output.objects})
    std::sort(objects->begin(), objects->end(), [](const WorldObjectState &a, const WorldObjectState &b) {
      return std::make_tuple(a.x, a.z, a.transform.Position().X(), a.transform.Position().Z()) <
             std::make_tuple(b.x, b.z, b.transform.Position().X(), b.transform.Position().Z());
    });
  ASSERT_EQ(output.objects.size(), source.objects.size());
  ASSERT_EQ(output.objects.size(), 15u);
  for (size_t i = 0; i < source.objects.size(); ++i) {
    SCOPED_TRACE(source.objects[i].model);
    EXPECT_EQ(output.objects[i].x, source.objects[i].x);
    EXPECT_EQ(output.objects[i].z, source.objects[i].z);
    EXPECT_STRCASEEQ(output.objects[i].model.c_str(), source.objects[i].model.c_str());
    ExpectSameTransform(output.objects[i].transform, source.objects[i].transform);
  }
  auto modelAt = [&output](float x, float z) {
    for (const WorldObjectState &o : output.objects)
      if (std::fabs(o.transform.Position().X() - x) < 0.01f && std::fabs(o.transform.Position().Z() - z) < 0.01f)
        return o.model;
    return std::string();
  };
  EXPECT_STRCASEEQ(modelAt(375, 375).c_str(), "data\\new.p3d");
  EXPECT_STRCASEEQ(modelAt(325, 75).c_str(), "data\\house.p3d");

  // Forest cells in the crowded square, the bush as a map object of its own,
  // and the two road pieces linked to each other.
  const std::vector<int> &crowded = output.mapTypes[size_t(2 * TinyLand + 5)];
  EXPECT_NE(std::find(crowded.begin(), crowded.end(), 25), crowded.end());
  const std::vector<int> &bushSquare = output.mapTypes[size_t(7 * TinyLand + 3)];
  EXPECT_EQ(bushSquare.size(), 1u);
  EXPECT_EQ(source.roadLinks, 2);
  EXPECT_EQ(source.roadConnected, 2);
  EXPECT_EQ(output.roadLinks, 2);
  EXPECT_EQ(output.roadConnected, 2);
}

// Rules whose effect differs between the load's geography pass and the
// converter's own: a chain (old becomes mid in the first pass, mid becomes
// new in the second; mid is a tree, so the second pass's records differ
// from the first's), a rule that keeps its model (each pass adds a tree at
// the bush), and a house that becomes a road piece in the centre of its
// square (a roadway added while the grass map exists).
constexpr const char *ChainReplaceRules =
    "class one { replace = \"data\\old.p3d\"; with[] = {\"data\\mid.p3d\"}; };"
    "class two { replace = \"data\\mid.p3d\"; with[] = {\"data\\new.p3d\"}; };"
    "class three { replace = \"data\\bush.p3d\"; with[] = {\"data\\bush.p3d\", \"data\\tree.p3d\"}; };"
    "class four { replace = \"data\\house.p3d\"; with[] = {\"data\\road.p3d\"}; center = 1; };";

// The converted file has the bytes of the world taken through the full
// road: the editable loader's own geography pass, then the Mount locations
// removed and the pass run again, then saved.
TEST_F(KovelizeWorlds, AConvertedWorldHasTheBytesOfTheFullTwoPassRoad) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  dir.Write("bin/config.cpp", WorldTreeConfig(ChainReplaceRules));
  dir.Write("data/mid.p3d", WorldObjectModel("treehard", "tree"));
  auto run = RunWorldKovelize(dir, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  UseTreeConfig(ChainReplaceRules);
  {
    ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "tiny";
    Landscape land(GEngine, nullptr, true);
    GLandscape = &land;
    ASSERT_EQ(land.LoadData("src\\tiny.wrp", cls.GetPointer()), 0);
    land.RemoveMountLocations();
    land.InitGeography();
    EXPECT_EQ(land.SaveBinaryFile("full.wrp"), 0);
    land.ResetObjects();
    GLandscape = nullptr;
  }
  const std::string converted = testsupport::TempDir::Read(dir / "dst/tiny.wrp");
  ASSERT_FALSE(converted.empty());
  EXPECT_TRUE(converted == testsupport::TempDir::Read(dir / "full.wrp")) << "the converted file differs";

  // Both passes replaced: the chain reached its end, the bush gained a tree
  // in each pass, and the house's square holds the road piece.
  WorldState output = LoadWorld("dst\\tiny.wrp", false);
  auto count = [&output](const char *model) {
    return std::count_if(output.objects.begin(), output.objects.end(),
                         [model](const WorldObjectState &o) { return stricmp(o.model.c_str(), model) == 0; });
  };
  EXPECT_EQ(count("data\\new.p3d"), 1);
  EXPECT_EQ(count("data\\mid.p3d") + count("data\\old.p3d") + count("data\\house.p3d"), 0);
  EXPECT_EQ(count("data\\bush.p3d"), 1);
  EXPECT_EQ(count("data\\tree.p3d"), 12);
  EXPECT_EQ(count("data\\road.p3d"), 3);
  EXPECT_FALSE(output.mounts.empty()) << "the hill has a summit";
}

// The building classes of the world's models load as AI types: complete
// classes without a load error, a class missing "cost" with one.
TEST_F(KovelizeWorlds, BuildingClassesLoadAsAITypes) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  const std::string plainVehicles = "class CfgVehicles { class Land_house { scope = 1; }; };\n";
  auto building = [](const char *name, const std::string &keys) {
    return std::string("  class ") + name +
           " { scope = 1; simulation = \"house\"; coefInside = 1; coefInsideHeur = 1; replaceDamaged = \"\";"
           " replaceDamagedLimit = 0; replaceDamagedHitpoints[] = {}; " +
           keys + " };\n";
  };
  const std::string complete = typetest::AITypeKeys();
  std::string withoutCost = complete;
  withoutCost.erase(withoutCost.find("cost = 100;"), std::string("cost = 100;").size());
  struct Case {
    const std::string &newKeys;
    int errors;
  };
  for (const Case &c : {Case{complete, 0}, Case{withoutCost, 1}}) {
    SCOPED_TRACE(c.errors);
    std::string config = WorldTreeConfig();
    config.replace(config.find(plainVehicles), plainVehicles.size(),
                   "class CfgVehicles {\n" + building("Land_house", complete) + building("Land_new", c.newKeys) +
                       building("Land_old", complete) + "};\n");
    dir.Write("bin/config.cpp", config);
    fs::remove_all(dir / "dst");
    auto run = RunWorldKovelize(dir, {"-textures=T"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string debug = run.debug;
    int lines = 0;
    for (size_t at = debug.find("Error loading EntityAIType"); at != std::string::npos;
         at = debug.find("Error loading EntityAIType", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.errors) << debug;
    if (c.errors) {
      EXPECT_NE(debug.find("Error loading EntityAIType .\\bin\\config.cpp/CfgVehicles/Land_new/"), std::string::npos)
          << debug;
    }
    EXPECT_EQ(debug.find("CfgVehicles/Land_house."), std::string::npos) << debug;
  }
}

// The class of a world object whose simulation is "thing" loads as a thing
// type: it reads the thing's keys ("submerged" missing is reported).
TEST_F(KovelizeWorlds, ThingClassesLoadAsThingTypes) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  const std::string plainVehicles = "class CfgVehicles { class Land_house { scope = 1; }; };\n";
  std::string config = WorldTreeConfig();
  config.replace(config.find(plainVehicles), plainVehicles.size(),
                 std::string("class CfgVehicles {\n  class Land_house { scope = 1; simulation = \"thing\"; ") +
                     typetest::AITypeKeys() +
                     " submergeSpeed = 0; timetolive = 0; disappearAtContact = 0; airFriction2[] = {0, 0, 0};"
                     " airFriction1[] = {0, 0, 0}; airFriction0[] = {0, 0, 0}; airRotation = 0; gravityFactor = 1;"
                     " minHeight = 0; avgHeight = 0; maxHeight = 0; };\n};\n");
  dir.Write("bin/config.cpp", config);
  auto run = RunWorldKovelize(dir, {"-textures=T"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string all = run.err + run.debug;
  EXPECT_NE(all.find("CfgVehicles/Land_house.submerged'"), std::string::npos) << all;
  EXPECT_EQ(all.find("CfgVehicles/Land_house.submergeSpeed'"), std::string::npos) << all;
}

// An object's type that names a magazine loads the magazine type and the
// ammunition type it holds, with no sound system and no session.
TEST_F(KovelizeWorlds, AMagazineOfAnObjectsTypeLoadsWithItsAmmunition) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  const std::string plainVehicles = "class CfgVehicles { class Land_house { scope = 1; }; };\n";
  std::string keys = typetest::AITypeKeys();
  const std::string noMagazines = "magazines[] = {};";
  keys.replace(keys.find(noMagazines), noMagazines.size(), "magazines[] = {\"Clip\"};");
  std::string config = WorldTreeConfig();
  config.replace(config.find(plainVehicles), plainVehicles.size(),
                 "class CfgVehicles {\n  class Land_house { scope = 1; simulation = \"house\"; coefInside = 1;"
                 " coefInsideHeur = 1; replaceDamaged = \"\"; replaceDamagedLimit = 0;"
                 " replaceDamagedHitpoints[] = {}; " +
                     keys +
                     " };\n};\n"
                     // The round lacks "hit": its one line shows that it was loaded.
                     "class CfgAmmo { class Round { simulation = \"shotBullet\"; }; };\n"
                     "class CfgMagazines { class Clip { scope = 0; ammo = \"Round\"; }; };\n");
  dir.Write("bin/config.cpp", config);
  auto run = RunWorldKovelize(dir, {"-textures=T"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string all = run.err + run.debug;
  EXPECT_NE(all.find("Error: creating magazine Clip with scope=private"), std::string::npos) << all;
  EXPECT_NE(all.find("CfgAmmo/Round.hit'"), std::string::npos) << all;
  EXPECT_EQ(all.find("No class Round"), std::string::npos) << all;
  EXPECT_EQ(all.find("No ammo class"), std::string::npos) << all;
}

// An object's type that names a weapon loads the weapon type with its
// muzzle, its modes and the magazines the muzzle takes, with no sound system.
TEST_F(KovelizeWorlds, AWeaponOfAnObjectsTypeLoadsWithItsMuzzlesModesAndMagazines) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  const std::string plainVehicles = "class CfgVehicles { class Land_house { scope = 1; }; };\n";
  std::string keys = typetest::AITypeKeys();
  const std::string noWeapons = "weapons[] = {};";
  keys.replace(keys.find(noWeapons), noWeapons.size(), "weapons[] = {\"W1\"};");
  std::string config = WorldTreeConfig();
  config.replace(config.find(plainVehicles), plainVehicles.size(),
                 "class CfgVehicles {\n  class Land_house { scope = 1; simulation = \"house\"; coefInside = 1;"
                 " coefInsideHeur = 1; replaceDamaged = \"\"; replaceDamagedLimit = 0;"
                 " replaceDamagedHitpoints[] = {}; " +
                     keys +
                     " };\n};\n"
                     // Each part lacks a key: its line shows that it was loaded.
                     "class CfgWeapons { class W1 { scope = 0; muzzles[] = {\"this\"}; magazines[] = {\"Clip\"};"
                     " modes[] = {\"Single\"}; reloadSound[] = {\"reload.wss\", 1, 1}; class Single {}; }; };\n"
                     "class CfgAmmo { class Round { simulation = \"shotBullet\"; }; };\n"
                     "class CfgMagazines { class Clip { scope = 0; ammo = \"Round\"; }; };\n");
  dir.Write("bin/config.cpp", config);
  auto run = RunWorldKovelize(dir, {"-textures=T"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string all = run.err + run.debug;
  EXPECT_NE(all.find("Error: creating weapon W1 with scope=private"), std::string::npos) << all;
  EXPECT_NE(all.find("CfgWeapons/W1/Single.burst'"), std::string::npos) << all;
  EXPECT_NE(all.find("Error: creating magazine Clip with scope=private"), std::string::npos) << all;
  EXPECT_NE(all.find("Error loading WeaponType .\\bin\\config.cpp/CfgWeapons/W1/"), std::string::npos) << all;
}

// A building class with reflectors in two groups and a supply point its
// model lacks initialises from the model without an error line.
TEST_F(KovelizeWorlds, BuildingReflectorsAndSupplyPointInitialiseWithoutErrors) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  const std::string plainVehicles = "class CfgVehicles { class Land_house { scope = 1; }; };\n";
  const std::string reflector = " color[] = {1, 1, 1, 1}; ambient[] = {0, 0, 0, 1}; position = \"lamp\";"
                                " direction = \"lampdir\"; hitpoint = \"\"; selection = \"\"; size = 1; brightness = 1; ";
  const std::string house = std::string("  class Land_house { scope = 1; simulation = \"house\"; coefInside = 1; coefInsideHeur = 1;"
                            " replaceDamaged = \"\"; replaceDamagedLimit = 0; replaceDamagedHitpoints[] = {}; ") +
                            typetest::AITypeKeys() +
                            " memoryPointSupply = \"supply\"; armorLights = 0.5;"
                            " class Reflectors { class left {" + reflector + "}; class right {" + reflector +
                            "}; class rear {" + reflector + "}; };"
                            " aggregateReflectors[] = {{\"left\", \"rear\"}}; };\n";
  std::string config = WorldTreeConfig();
  config.replace(config.find(plainVehicles), plainVehicles.size(), "class CfgVehicles {\n" + house + "};\n");
  // The later keys of the class replace those of the common list.
  const std::string groupsKey = "aggregateReflectors[] = {};";
  const std::string supplyKey = "memoryPointSupply = \"\";";
  const std::string armorKey = "armorLights = 0;";
  for (const std::string *key : {&groupsKey, &supplyKey, &armorKey}) config.erase(config.find(*key), key->size());
  dir.Write("bin/config.cpp", config);
  auto run = RunWorldKovelize(dir, {"-textures=T"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // No error line but the program's own notes at exit on strings released
  // late, and nothing reported about the class.
  std::istringstream debug(run.debug);
  for (std::string line; std::getline(debug, line);) {
    if (line.rfind("Error", 0) == 0) {
      EXPECT_NE(line.find("late release"), std::string::npos) << line;
    }
    EXPECT_EQ(line.find("Land_house"), std::string::npos) << line;
    EXPECT_EQ(line.find("Assertion failed"), std::string::npos) << line;
  }
}

// The grass map of a converted world holds what its clutter grows: the
// surfaces learn their clutter before the grass is computed.
TEST_F(KovelizeWorlds, AConvertedWorldHoldsTheGrassItsClutterGrows) {
  const testsupport::TempDir &dir = scope.dir;
  WriteMeadowTree(dir);
  auto run = RunWorldKovelize(dir, {});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::string text = MeadowConfig();
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "bin\\config.cpp"), LSOK);
  Landscape land(GEngine, nullptr, true);
  GLandscape = &land;
  ASSERT_EQ(land.LoadData("dst\\meadow.wrp", (Pars() >> "CfgWorlds" >> "meadow").GetPointer()), 0);
  const AutoArray<uint8_t> &grass = land.GrassMapStored();
  ASSERT_EQ(grass.Size(), MeadowTerrain * MeadowTerrain);
  // Every cell grows a tuft of scale 1. The untextured tuft is opaque, so
  // its clutter stands 0.9 of its 0.6 m: 54 cm. The vertices at the lower
  // edges also take cells beyond the map, which grow nothing.
  for (int z = 1; z < MeadowTerrain; ++z)
    for (int x = 1; x < MeadowTerrain; ++x) ASSERT_EQ(grass[z * MeadowTerrain + x], 54) << x << "," << z;
  GLandscape = nullptr;
}

TEST_F(KovelizeWorlds, OldFormWritesVersion3AndRefusesAFinerTerrain) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  dir.Write("src/flat.wrp", FlatWorld());
  auto run = RunWorldKovelize(dir, {"-QL1"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(FileStart(dir / "dst/flat.wrp", 8), std::string("OPRW\x03\0\0\0", 8));
  // Why the old form cannot hold it; the form's own check line goes to the
  // debugger output of the run that writes it.
  EXPECT_NE(run.err.find("Conversion of world src/tiny.wrp failed: the old form (-QL1) holds one terrain vertex per "
                         "land square, and this world's terrain is finer\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("No longer supported"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "dst/tiny.wrp"));
}

// A source that is no world, and an output name taken by a folder: each
// fails its job with a message and the exit code, after the other files
// are converted, and leaves nothing under the output name.
// An editable world cut inside its object list fails whole: converted, it
// would lose the object the cut is in and every one after it.
TEST_F(KovelizeWorlds, AWorldCutInsideItsObjectListFailsAndWritesNothing) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  fs::remove(dir / "src/tiny.wrp");
  const std::string whole = TinyWorld();
  // The list ends with a 56-byte end record; the last object's record
  // (56 bytes and its name) stands before it.
  const size_t endRecord = whole.size() - 56;
  const std::vector<std::pair<std::string, size_t>> cuts = {
      {"end_record", whole.size() - 1}, {"last_name", endRecord - 1}, {"last_matrix", endRecord - 50}};
  for (const auto &[name, size] : cuts) dir.Write("src/" + name + ".wrp", whole.substr(0, size));
  auto run = RunWorldKovelize(dir, {});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const auto &[name, size] : cuts) {
    EXPECT_EQ(testsupport::CountOccurrences(run.err, "Conversion of world src/" + name + ".wrp failed: bad format\n"), 1u)
        << name << run.err;
    EXPECT_FALSE(fs::exists(dir / ("dst/" + name + ".wrp"))) << name;
  }
  EXPECT_NE(run.out.find("0 converted, 0 up to date, 3 failed"), std::string::npos) << run.out;
}

// A house whose model holds a door of a door class converts like any other
// house, with no line about the door's class or its creation.
TEST_F(KovelizeWorlds, AHouseWithADoorConverts) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  const std::string plainVehicles = "class CfgVehicles { class Land_house { scope = 1; }; };\n";
  std::string door = crewtest::WithCrewKeys(
      "  class Proxydoor { scope = 1; simulation = \"door\"; model = \"data\\door\"; "
      "VEHICLE_KEYS; };\n");
  const std::string marker = "AI_TYPE_KEYS;";
  door.replace(door.find(marker), marker.size(), typetest::AITypeKeys());
  const std::string house = std::string("  class Land_house { scope = 1; simulation = \"house\"; coefInside = 1;"
                                        " coefInsideHeur = 1; replaceDamaged = \"\"; replaceDamagedLimit = 0;"
                                        " replaceDamagedHitpoints[] = {}; ") +
                            typetest::AITypeKeys() + " };\n";
  std::string config = WorldTreeConfig();
  config.replace(config.find(plainVehicles), plainVehicles.size(), "class CfgVehicles {\n" + house + door + "};\n");
  dir.Write("bin/config.cpp", config);
  // The house's visual level is the door's proxy triangle.
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  visual.tags = {p3dwriter::Selection("proxy:\\data\\door.01", {1, 1, 1}, {1})};
  dir.Write("data/house.p3d", p3dwriter::WriteFile("MLOD", {visual, WorldGeometry({p3dwriter::Property("class", "house"),
                                                                                    p3dwriter::Property("map", "house")})}));
  p3dwriter::Level leaf = p3dwriter::Grid(2, 2);
  leaf.resolution = 1;
  dir.Write("data/door.p3d", p3dwriter::WriteFile("MLOD", {leaf, WorldGeometry({})}));

  auto run = RunWorldKovelize(dir, {"-textures=T"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FileStart(dir / "dst/tiny.wrp", 8), std::string("OPRW\x18\0\0\0", 8));
  EXPECT_NE(run.debug.find("Total 15 objects, max. id 15"), std::string::npos) << run.debug;
  const std::string all = run.err + run.debug;
  for (const char *line : {"Cannot create proxy object", "Unknown vehicle", "Bad vehicle type", "Unrecognized",
                           "Bad simulation", "Proxydoor", "house.p3d"})
    EXPECT_EQ(all.find(line), std::string::npos) << line << "\n" << all;
}

TEST_F(KovelizeWorlds, FailedWorldsWriteNothingAndFailTheRun) {
  const testsupport::TempDir &dir = scope.dir;
  WriteWorldTree(dir);
  dir.Write("src/bad.wrp", "Hello World: garbage bytes and no world at all");
  dir.Write("src/flat.wrp", FlatWorld());
  auto run = RunWorldKovelize(dir, {});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(testsupport::CountOccurrences(run.debug, "Cannot load world 'src\\bad.wrp'"), 1u) << run.debug;
  EXPECT_NE(run.err.find("Conversion of world src/bad.wrp failed"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "dst/bad.wrp"));
  EXPECT_EQ(FileStart(dir / "dst/flat.wrp", 4), "OPRW");
  EXPECT_EQ(FileStart(dir / "dst/tiny.wrp", 4), "OPRW");

  // The rename cannot replace a folder, whoever runs the test.
  fs::remove(dir / "dst/tiny.wrp");
  fs::create_directories(dir / "dst/tiny.wrp/inside");
  fs::remove(dir / "src/bad.wrp");
  auto folder = RunWorldKovelize(dir, {"-always"});
  EXPECT_EQ(folder.exitCode, 1) << folder.err;
  EXPECT_EQ(testsupport::CountOccurrences(folder.debug, "Cannot save world 'dst\\tiny.wrp'"), 1u) << folder.debug;
  EXPECT_NE(folder.err.find("Conversion of world src/tiny.wrp failed"), std::string::npos) << folder.err;
  EXPECT_TRUE(fs::is_directory(dir / "dst/tiny.wrp/inside"));
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir / "dst")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"flat.wrp", "tiny.wrp"}));
}

} // namespace
