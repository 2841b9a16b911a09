// The binary world file: what the writer puts where, reading it back, the
// older versions the reader accepts, the texture segments, the seasonal
// model names, and files whose sizes, counts or offsets cannot be right.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Landscape/roadType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectRecordWriter.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

using objrecord::At;

constexpr const char *WorldSaveMaterialText = "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n";

// Reads a file of versions 15 .. 24 field by field, as the table lays them
// out, keeping every value and where the counts and the object index lie.
struct WorldFileWalk {
  // The scalars are read from in and the packed arrays through f. Both move the same read
  // position, so the two kinds of call can be mixed freely but must stay in file order. Tests
  // check ok before they trust other members.
  explicit WorldFileWalk(const std::string &bytes) : in(bytes.data(), uint32_t(bytes.size())), f(&in) {
    char magicBytes[4];
    in.Read(magicBytes, 4);
    magic.assign(magicBytes, 4);
    in.Read(&version, 4);
    // The packing depends on the version, so this has to be set before the first array is read.
    // With the wrong method each later field would be misread.
    f.UseLZO(version >= 23);
    in.Read(ranges, sizeof ranges);
    in.Read(&grid, 4);
    // Land and terrain grids are taken as square: one range of each pair is used.
    const int lr = ranges[0], tr = ranges[2];
    // The stored tree does not repeat its size, so it is dimensioned from the header before
    // reading. The other trees below need the same.
    geography.Dim(lr, lr, 0);
    geography.SerializeBin(f);
    environment.Dim(lr, lr, 0);
    environment.SerializeBin(f);
    int32_t peakCount = 0;
    in.Read(&peakCount, 4);
    // Three floats per peak: x, height, z.
    peaks.resize(size_t(peakCount) * 3);
    in.Read(peaks.data(), int(peaks.size() * 4));
    texIndex.Dim(lr, lr, 0);
    texIndex.SerializeBin(f);
    // Versions up to 20 carry one more array here, two bytes per square. Its values are not
    // needed, but it must be passed over to reach the next field.
    if (version <= 20) f.SkipCompressed(lr * lr * 2, true);
    // The vertex arrays came in step by step: version 18 has the grass but no primary layer,
    // version 22 has both. Reading one that the version lacks would eat into the heights.
    if (version >= 18) {
      grass.resize(size_t(tr * tr));
      f.LoadCompressed(grass.data(), tr * tr);
    }
    if (version >= 22) {
      primary.resize(size_t(tr * tr));
      f.LoadCompressed(primary.data(), tr * tr);
    }
    heights.resize(size_t(tr * tr));
    f.LoadCompressed(heights.data(), tr * tr * 4);
    // Kept so that a test can overwrite just this count in a copy of the file.
    textureCountAt = in.TellG();
    int32_t count = 0;
    in.Read(&count, 4);
    for (int i = 0; i < count; ++i) {
      RStringB name;
      f.Transfer(name);
      uint8_t major = 0;
      in.Read(&major, 1);
      textures.push_back(name.Data() ? name.Data() : "");
      majors.push_back(major);
    }
    modelCountAt = in.TellG();
    in.Read(&count, 4);
    for (int i = 0; i < count; ++i) {
      RStringB name;
      f.Transfer(name);
      models.push_back(name.Data() ? name.Data() : "");
    }
    // Each class record is two strings, a position and an id. Position and id are read to move on,
    // and the strings are kept joined as "class|model".
    in.Read(&count, 4);
    for (int i = 0; i < count; ++i) {
      RString className, model;
      f.Transfer(className);
      f.Transfer(model);
      float p[3];
      int32_t id;
      in.Read(p, sizeof p);
      in.Read(&id, 4);
      classRecords.push_back(std::string(className.Data() ? className.Data() : "") + "|" +
                             (model.Data() ? model.Data() : ""));
    }
    // Where the object index starts, so that a test can rewrite its offsets in place.
    objIndexAt = in.TellG();
    objOffsets.Dim(lr, lr, -1);
    objOffsets.SerializeBin(f);
    in.Read(&objBytes, 4);
    mapOffsets.Dim(lr, lr, -1);
    mapOffsets.SerializeBin(f);
    in.Read(&mapBytes, 4);
    persistence.resize(size_t(lr * lr));
    f.LoadCompressed(persistence.data(), lr * lr);
    // One byte per terrain vertex, passed over here.
    f.SkipCompressed(tr * tr, true);
    in.Read(&lastId, 4);
    in.Read(&roadBytes, 4);
    // Directly behind the road size, so the four bytes before this position are that size. Roads,
    // objects and map objects follow as three blocks.
    blocksAt = in.TellG();
    // The three blocks must fill the rest of the file exactly. The sum is done in 64 bits so that
    // large sizes cannot wrap round to a matching total.
    ok = f.GetError() == LSOK && !in.Failed() &&
         uint64_t(blocksAt) + uint64_t(roadBytes) + uint64_t(objBytes) + uint64_t(mapBytes) == bytes.size();
  }

  // The 60-byte records of the object block: id and model index of each.
  std::vector<std::pair<int32_t, int32_t>> ObjectRecords(const std::string &bytes) const {
    std::vector<std::pair<int32_t, int32_t>> records;
    // The object block starts after the roads. The bound is tested for a whole record, so a tail
    // shorter than 60 bytes is left out rather than read past the block.
    for (uint32_t at = blocksAt + uint32_t(roadBytes); at + 60 <= blocksAt + uint32_t(roadBytes + objBytes); at += 60) {
      int32_t id, model;
      // Copied out because a record need not lie at an address aligned for an int32_t.
      std::memcpy(&id, bytes.data() + at, 4);
      std::memcpy(&model, bytes.data() + at + 4, 4);
      records.emplace_back(id, model);
    }
    return records;
  }

  // Must stay first: f is built on the address of in, and members are built in the order of their
  // declaration.
  QIStrStream in;
  SerializeBinStream f;
  std::string magic;
  int32_t version = 0, ranges[4] = {};
  float grid = 0;
  QuadTreeCont<uint16_t> geography, texIndex;
  QuadTreeCont<uint8_t> environment;
  std::vector<float> peaks, heights;
  std::vector<uint8_t> grass, primary, persistence;
  std::vector<std::string> textures, models, classRecords;
  std::vector<int> majors;
  QuadTreeCont<int32_t> objOffsets, mapOffsets;
  // Sizes start at -1 so that a field never read differs from a stored 0.
  int32_t objBytes = -1, mapBytes = -1, lastId = -1, roadBytes = -1;
  uint32_t textureCountAt = 0, modelCountAt = 0, objIndexAt = 0, blocksAt = 0;
  bool ok = false;
};

// Little-endian bytes of a version 3 file, written field by field.
struct OldWorldBytes {
  // Copies the value as it lies in memory, which gives the file's byte order on a little-endian
  // machine.
  void Int(int32_t v) { bytes.append(reinterpret_cast<const char *>(&v), 4); }
  void Float(float v) { bytes.append(reinterpret_cast<const char *>(&v), 4); }
  // Strings are stored with their closing zero, hence the extra byte. An empty name is a single
  // zero byte.
  void Text(const std::string &text) { bytes.append(text.c_str(), text.size() + 1); }
  std::string bytes;
};

// Fixed dates stand in for the local clock, since the date of a load can change a model name.
void WorldSaveSummerDay(int &month, int &day) { month = 6, day = 1; }
void WorldSaveDec24(int &month, int &day) { month = 12, day = 24; }
void WorldSaveDec25(int &month, int &day) { month = 12, day = 25; }
void WorldSaveDec26(int &month, int &day) { month = 12, day = 26; }

class LandSaveTest : public ::testing::Test {
protected:
  LandSaveTest() {
    // A day outside the season keeps the model names independent of when the tests run. Tests of
    // the season set their own date.
    Landscape::SetLocalDateFunction(WorldSaveSummerDay);
    GGlobalBudget().NewFrame(1.0f);
  }
  // The forced version, the date function, the frame budget, the vehicle types and the road types
  // are all process-wide, so they are put back here, or one test's settings would reach the next.
  // Version 0 means the current form again.
  ~LandSaveTest() override {
    Landscape::ForceSaveVersionForTests(0);
    Landscape::SetLocalDateFunction(nullptr);
    GGlobalBudget().NewFrame(0);
    VehicleTypes().Clear();
    // The road objects of loaded worlds filed their models' road types.
    ClearRoadTypeBank();
  }

  Landscape &Land() { return roads.Land(); }
  void Size(int land, int terrain) { ASSERT_TRUE(Land().SetDimensions(land, land, terrain, terrain, 50.0f)); }
  // The world configuration and CfgVehicles with the classes given.
  void Config(const std::string &vehicles, const worldtest::WorldKeys &keys = {}) {
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", keys}}) + "class CfgVehicles {\n" + vehicles + "};\n";
    // The old configuration goes first, so that no class of an earlier text is left to be found.
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  // A material file at the next texture index.
  int Material(const std::string &dataName) {
    // The landscape knows the file under its name with backslashes, while the test folder is
    // written with forward slashes.
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    roads.squares.engineScope.dir.Write(host, WorldSaveMaterialText);
    // Index 0 is left for the empty texture: the first material gets 1 even when the landscape has
    // none yet, the next one 2.
    const int index = std::max(Land().GetTerrainMaterialCount(), 1);
    Land().SetTexture(index, dataName.c_str(), 0);
    return index;
  }
  // An object of the model (class property given) filed in its square with
  // the world-file id; the static id's index is the id.
  Object *Place(const char *model, const char *simulation, int id, float x, float y, float z,
                uint8_t kind = Object::Primary) {
    Ref<LODShapeWithShadow> shape = objlisttest::Cube(model, 1.0f);
    shape->_className = RString(simulation);
    // A value the object records carry, checked again after loading.
    shape->_loadFlags = 2;
    models.push_back(shape);
    int sx, sz;
    // The square follows from the position, so list and transform agree. With 50 m squares, (140,
    // 60) goes to square (2, 1).
    Land().PositionToSquare(x, z, sx, sz);
    Ref<objlisttest::TestObject> object = new objlisttest::TestObject(shape, ObjectId::Static(sx, sz, id), kind);
    object->SetId(id);
    object->SetTransform(At(x, y, z));
    Land().AddObjectToSquare(object, sx, sz);
    return object;
  }
  void MountAt(float x, float height, float z) {
    Ref<Location> mount = new Location(GLocationTypes().New("Mount"), Vector3P(x, height, z), 0, 0, 0);
    // Importance equals height, so ordering by either one gives the same list.
    mount->_importance = height;
    Land().GetLocations().AddLocation(mount);
  }
  std::string Save() {
    QOStrStream out;
    Land().SaveBinary(out);
    return std::string(out.Data() ? out.Data() : "", out.DataSize());
  }
  // The lines that time the heights' transfer.
  int TerrainTimings() const {
    int n = 0;
    // rfind with start 0 can match at the very beginning only, so this adds 1 for each line with
    // that prefix.
    for (const std::string &line : roads.lines.lines) n += line.rfind("log: Load Terrain took ", 0) == 0;
    return n;
  }
  // Reads the file into the landscape (its locations cleared first, as a
  // new world's are).
  LSError Load(const std::string &bytes, const ParamEntry *cls = nullptr) {
    // The default null class will do for current files. A version 3 file needs a world class and
    // is refused without one.
    Land().GetLocations().Clear();
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    SerializeBinStream f(&in);
    // SerializeBin reads here because the stream was made from an input. Its result is left in the
    // stream's error, which is what this returns.
    Land().SerializeBin(f, cls);
    return f.GetError();
  }
  // A 4 x 4 world over 16 terrain vertices per side: varied grids and
  // heights, two textures, objects in several squares, a map object, a road
  // piece and two Mount locations.
  void BuildWorld() {
    // The world is 200 m wide with vertices 12.5 m apart. The raised vertices 13 to 15 start at
    // 162.5 m and slope the ground from 150 m on, while the farthest object stands at x = 140.
    Size(4, 16);
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) {
        // The different factors make a transposed grid show: square (3, 2) holds 27, square (2, 3)
        // holds 23.
        LandscapeTestAccess::SetGeography(Land(), x, z, (x * 7 + z * 3) & 0xFF);
        Land().SetEnvironment(x, z, (x + z) & 3);
      }
    // Heights away from the land-square corners and from the squares with
    // objects, so reading the lists back leaves the objects where they are.
    for (int z = 13; z < 16; ++z)
      for (int x = 13; x < 16; ++x) Land().SetHeight(x, z, float(x * 3 + z) * 0.5f);
    Material("data\\grass.qzmat");
    Material("data\\rock.qzmat");
    LandscapeTestAccess::SetTexIndex(Land(), 1, 0, 1);
    LandscapeTestAccess::SetTexIndex(Land(), 2, 3, 2);
    for (int i = 0; i < 16 * 16; ++i) {
      // Different divisors keep the two arrays apart, so a swap of grass and primary layer would
      // be noticed.
      Land().GrassMapStored()[i] = uint8_t(i % 7);
      LandscapeTestAccess::PrimaryLayers(Land())[i] = uint8_t(i % 5);
    }
    // Shed, pine, shed and rock lie in squares (0, 0), (0, 0), (1, 0) and (2, 1). The second shed
    // shares the first one's model index, so four objects and the road piece need four names.
    Place("data\\shed.p3d", "", 5, 10, 0, 10);
    Place("data\\pine.p3d", "", 6, 20, 0, 30);
    Place("data\\shed.p3d", "", 7, 60, 0, 10);
    Place("data\\rock.p3d", "", 9, 140, 0, 60);
    Ref<LODShapeWithShadow> piece = roadtest::RoadModel("data\\road.p3d");
    piece->_className = RString("road");
    roads.Place(piece, Vector3P(75, 0, 125));
    // The net is built from the pieces already placed, so this comes after Place. Without it the
    // file would have no road data to check.
    Land().BuildRoadNet();
    auto list = new MapObjectListFull();
    std::unique_ptr<MapObject> map = MapObject::New(0);
    list->Add(std::move(map));
    Land().SetMapObjectList(2, 1, list);
    // The lower mountain is added first, so the order found in the file must come from sorting and
    // not from adding.
    MountAt(30, 40, 30);
    MountAt(130, 90, 130);
  }

  roadtest::RoadScope roads{4};
  std::vector<Ref<LODShapeWithShadow>> models;
};

// ---- writing version 24 ----

TEST_F(LandSaveTest, WritesTheFieldsInTheTablesOrder) {
  BuildWorld();
  const std::string file = Save();
  ASSERT_GE(file.size(), 8u);
  // The version, 0x18, is 24. The explicit length 8 is needed because the text contains zero
  // bytes.
  EXPECT_EQ(file.substr(0, 8), std::string("OPRW\x18\0\0\0", 8));
  WorldFileWalk walk(file);
  ASSERT_TRUE(walk.ok);
  EXPECT_EQ(std::vector<int32_t>(walk.ranges, walk.ranges + 4), (std::vector<int32_t>{4, 4, 16, 16}));
  EXPECT_EQ(walk.grid, 50.0f);
  EXPECT_EQ(walk.geography(3, 2), (3 * 7 + 2 * 3) & 0xFF);
  EXPECT_EQ(walk.environment(1, 2), 3);
  // Highest first.
  EXPECT_EQ(walk.peaks, (std::vector<float>{130, 90, 130, 30, 40, 30}));
  EXPECT_EQ(walk.texIndex(1, 0), 1);
  EXPECT_EQ(walk.texIndex(2, 3), 2);
  EXPECT_EQ(walk.grass[100], 100 % 7);
  EXPECT_EQ(walk.primary[101], 101 % 5);
  // Vertex x = 14, z = 15 at index z * 16 + x = 254, with the height (42 + 15) * 0.5 = 28.5.
  EXPECT_EQ(walk.heights[15 * 16 + 14], float(14 * 3 + 15) * 0.5f);
  EXPECT_EQ(walk.textures, (std::vector<std::string>{"", "data\\grass.qzmat", "data\\rock.qzmat"}));
  EXPECT_EQ(walk.majors, (std::vector<int>{0, 0, 0}));
  // First appearance, squares x outer and z inner.
  EXPECT_EQ(walk.models, (std::vector<std::string>{"data\\shed.p3d", "data\\pine.p3d", "data\\road.p3d", "data\\rock.p3d"}));
  EXPECT_EQ(walk.lastId, 9);
  EXPECT_GT(walk.roadBytes, 0);
  // The road piece is an ordinary 60-byte record as well, next to its part in the road block.
  EXPECT_EQ(walk.objBytes, 5 * 60);
  EXPECT_GT(walk.mapBytes, 0);
  // The object block in quad-tree order: square (0, 0) first.
  const auto records = walk.ObjectRecords(file);
  ASSERT_EQ(records.size(), 5u);
  // Pairs of id and model index: the shed with id 5 is model 0, the pine with id 6 model 1.
  EXPECT_EQ(records[0], std::make_pair(5, 0));
  EXPECT_EQ(records[1], std::make_pair(6, 1));
  EXPECT_EQ(walk.objOffsets(0, 0), 0);
  EXPECT_EQ(TerrainTimings(), 1);
}

TEST_F(LandSaveTest, ReportsObjectsFarFromTheTerrainAndStillWritesThem) {
  Size(4, 4);
  // Placed 600 m above flat ground at height 0. The position is logged but not corrected, and the
  // record is still written.
  Place("data\\kite.p3d", "", 3, 10, 600, 10);
  const std::string file = Save();
  EXPECT_EQ(roads.lines.Count("log: 3:data\\kite.p3d - Bad position 10,600,10 (surface 0.0)"), 1);
  WorldFileWalk walk(file);
  ASSERT_TRUE(walk.ok);
  EXPECT_EQ(walk.objBytes, 60);
}

TEST_F(LandSaveTest, ClassRecordsComeFromLandClassesOfTheVehicleConfiguration) {
  // The class looked for is Land_ plus the model's bare name, with a space turned into an
  // underscore: "old oak" belongs to Land_old_oak.
  Config("class Land_shed {};\nclass Land_kiosk {};\nclass Land_old_oak {};\n");
  Size(4, 4);
  // The five objects take the cases in turn: house with a class gives a record; class without a
  // property is logged; tree with a class gives nothing; house without a class is logged; forest
  // without a class.
  Place("data\\shed.p3d", "house", 1, 10, 0, 10);
  Place("data\\kiosk.p3d", "", 2, 10, 0, 60);
  Place("data\\old oak.p3d", "treehard", 3, 60, 0, 10);
  Place("data\\barn.p3d", "house", 4, 60, 0, 60);
  Place("data\\hedge.p3d", "forest", 5, 60, 0, 70);
  const std::string file = Save();
  EXPECT_EQ(roads.lines.Count("log: Class Land_kiosk exists, but there is no property class in data\\kiosk.p3d"), 1);
  EXPECT_EQ(roads.lines.Count("log: data\\barn.p3d: house, config class 'Land_barn' missing"), 1);
  WorldFileWalk walk(file);
  ASSERT_TRUE(walk.ok);
  // The tree gives none, though its class exists.
  EXPECT_EQ(walk.classRecords, (std::vector<std::string>{"Land_shed|data\\shed.p3d"}));
  // Square (1, 1): a house (16) and a forest (8).
  EXPECT_EQ(walk.persistence[1 * 4 + 1], 16 | 8);
  EXPECT_EQ(walk.persistence[1 * 4 + 0], 0);
  // The shed's square has the house value alone. The barn in square (1, 1) counted as a house too,
  // although its config class is missing, so these bits follow the model's property.
  EXPECT_EQ(walk.persistence[0 * 4 + 0], 16);
}

// ---- reading back ----

TEST_F(LandSaveTest, ASavedWorldReadsBackAndSavesToTheSameBytes) {
  BuildWorld();
  // Copied before the load, which replaces the landscape's own array.
  const std::vector<float> heights(LandscapeTestAccess::Heights(Land()), LandscapeTestAccess::Heights(Land()) + 256);
  const std::string first = Save();
  // Drops the lines of the save, so the timing count and the assertion search below see the load
  // alone.
  roads.lines.lines.clear();
  ASSERT_EQ(Load(first), LSOK) << ::testing::PrintToString(roads.lines.lines);
  EXPECT_EQ(TerrainTimings(), 1);
  EXPECT_FALSE(roads.lines.Has("Assertion")) << ::testing::PrintToString(roads.lines.lines);

  // Grids, heights and textures.
  EXPECT_EQ(Land().GetLandRange(), 4);
  EXPECT_EQ(Land().GetTerrainRange(), 16);
  EXPECT_EQ(Land().GetGeographyBits(3, 2), (3 * 7 + 2 * 3) & 0xFF);
  EXPECT_EQ(Land().GetEnvironment(1, 2), 3);
  EXPECT_EQ(Land().GetTexIndex(2, 3), 2);
  EXPECT_EQ(std::vector<float>(LandscapeTestAccess::Heights(Land()), LandscapeTestAccess::Heights(Land()) + 256), heights);
  EXPECT_EQ(Land().GrassMapStored()[100], 100 % 7);
  EXPECT_EQ(LandscapeTestAccess::PrimaryLayers(Land())[101], 101 % 5);
  ASSERT_EQ(Land().GetTerrainMaterialCount(), 3);
  ASSERT_NE(Land().GetTerrainMaterial(2), nullptr);
  EXPECT_STREQ(Land().GetTerrainMaterial(2)->GetName().Data(), "data\\rock.qzmat");

  // Model names, objects by square, map objects, roads, Mount locations.
  ASSERT_NE(Land().GetObjectIndex(), nullptr);
  const AutoArray<RStringB> &names = Land().GetObjectIndex()->ModelNames();
  ASSERT_EQ(names.Size(), 4);
  EXPECT_STREQ(names[3].Data(), "data\\rock.p3d");
  {
    // The used list is held just for this block and is let go before the world is saved again.
    ObjectListUsed square = Land().UseObjects(0, 0);
    ASSERT_EQ(square.Size(), 2);
    // Ids 5 and 6 are compared by their sum, since the order within the square is not part of this
    // check.
    EXPECT_EQ(square[0]->GetId() + square[1]->GetId(), 5 + 6);
    EXPECT_EQ(square[0]->GetShape()->_loadFlags, 2u);
    ObjectListUsed rocks = Land().UseObjects(2, 1);
    ASSERT_EQ(rocks.Size(), 1);
    EXPECT_EQ(rocks[0]->GetId(), 9);
    EXPECT_EQ(rocks[0]->Position().X(), 140.0f);
    EXPECT_EQ(rocks[0]->Position().Y(), 0.0f);
    EXPECT_EQ(rocks[0]->Position().Z(), 60.0f);
  }
  {
    MapObjectListUsed map = Land().UseMapObjects(2, 1);
    ASSERT_NE(map.GetList(), nullptr);
    EXPECT_EQ(map.GetList()->Size(), 1);
  }
  ASSERT_NE(Land().GetRoadNet(), nullptr);
  EXPECT_EQ(roadtest::RoadScope::Elements(*Land().GetRoadNet()).size(), 1u);
  std::vector<float> mounts;
  Land().GetLocations().ForEachLocation([&mounts](Location &location) {
    mounts.push_back(location._position.Y());
    // Returning false lets the visit go on to the next location; both must be seen.
    return false;
  });
  // Sorted so that the check does not depend on the order in which locations are visited.
  std::sort(mounts.begin(), mounts.end());
  EXPECT_EQ(mounts, (std::vector<float>{40, 90}));
  EXPECT_EQ(Land().GetLastObjectId().Encode(), 9);

  // A file read back and saved again is the same file.
  const std::string second = Save();
  // The bytes are compared from the second file on: it was written from a loaded world, and
  // loading it and saving again must change nothing. The first file is not compared with it.
  ASSERT_EQ(Load(second), LSOK);
  EXPECT_EQ(Save(), second);
}

TEST_F(LandSaveTest, TheSquareSummariesFollowTheListsOfALoadedWorld) {
  BuildWorld();
  const std::string bytes = Save();
  ASSERT_EQ(Load(bytes), LSOK);
  // Checked before any square has been asked for its objects, then again while one list is in use.
  EXPECT_TRUE(objlisttest::SummariesMatchLists(Land()));
  {
    ObjectListUsed square = Land().UseObjects(0, 0);
    ASSERT_EQ(square.Size(), 2);
    EXPECT_EQ(Land().GetObjectListSummary(0, 0).size, 2);
    EXPECT_TRUE(objlisttest::SummariesMatchLists(Land()));
  }
  // A second load replaces every list.
  ASSERT_EQ(Load(bytes), LSOK);
  EXPECT_TRUE(objlisttest::SummariesMatchLists(Land()));
}

TEST_F(LandSaveTest, AWorldWithoutObjectsHasEmptyBlocksAndNeverReadsALists) {
  Size(4, 16);
  // Nothing was placed, so the object and map blocks have size 0 and each square's offset can stay
  // 0.
  const std::string file = Save();
  WorldFileWalk walk(file);
  ASSERT_TRUE(walk.ok);
  EXPECT_EQ(walk.objBytes, 0);
  EXPECT_EQ(walk.mapBytes, 0);
  EXPECT_EQ(walk.objOffsets(3, 3), 0);
  ASSERT_EQ(Load(file), LSOK);
  // A world without objects still gets an object index. An empty square is answered from it with a
  // null list, not with a list of size 0, so callers must test for null.
  ASSERT_TRUE(Land().IsStreaming());
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 4; ++x) {
      EXPECT_TRUE(Land().GetObjectIndex()->IsEmpty(x, z));
      ObjectListUsed used = Land().UseObjects(x, z);
      EXPECT_EQ(used.GetList(), nullptr);
    }
}

// ---- older versions ----

TEST_F(LandSaveTest, EveryForcedVersionWritesTheFieldsItCarriesAndReadsBack) {
  // The reading back is done by the walk, not by the landscape's loader. Its ok flag needs the
  // fields to end exactly at the file's end, so a field written in a version that should lack it,
  // or left out, fails the case.
  BuildWorld();
  for (int version = 15; version <= 24; ++version) {
    SCOPED_TRACE(version);
    Landscape::ForceSaveVersionForTests(version);
    const std::string file = Save();
    // The walk decodes arrays with LZO from version 23 and LZSS before.
    WorldFileWalk walk(file);
    ASSERT_TRUE(walk.ok);
    EXPECT_EQ(walk.version, version);
    EXPECT_EQ(walk.heights[15 * 16 + 14], float(14 * 3 + 15) * 0.5f);
    EXPECT_EQ(walk.models.size(), 4u);
  }
  Landscape::ForceSaveVersionForTests(0);
}

TEST_F(LandSaveTest, OlderVersionsLoadTheirGridsByTheirRules) {
  BuildWorld();
  // Both low bits are set, which makes the recoding of old water bits visible.
  LandscapeTestAccess::SetGeography(Land(), 1, 1, 0x0003);
  struct Case {
    int version;
    int geography;  // square (1, 1) after loading
    int primary101; // primary layer of vertex 101
  };
  // Version 18 is recoded on loading: 3 stays 3 and is also copied to bits 5 and 6, 3 | 0x60 =
  // 0x63. From 19 on the value is kept. Versions 18 and 19 carry no primary layer, so it loads as
  // 0; version 22 brings back 101 % 5 = 1.
  for (const Case &c : {Case{18, 0x0063, 0}, Case{19, 0x0003, 0}, Case{22, 0x0003, 101 % 5}}) {
    SCOPED_TRACE(c.version);
    Landscape::ForceSaveVersionForTests(c.version);
    const std::string file = Save();
    ASSERT_EQ(Load(file), LSOK);
    EXPECT_EQ(Land().GetGeographyBits(1, 1), c.geography);
    EXPECT_EQ(Land().GrassMapStored()[100], 100 % 7);
    EXPECT_EQ(LandscapeTestAccess::PrimaryLayers(Land())[101], c.primary101);
    // Put the grids back for the next case.
    LandscapeTestAccess::SetGeography(Land(), 1, 1, 0x0003);
    // The load has just replaced these layers, with zeros for versions 18 and 19. Without this the
    // version 22 case would save zeros and could not show that the layer is read.
    for (int i = 0; i < 256; ++i) LandscapeTestAccess::PrimaryLayers(Land())[i] = uint8_t(i % 5);
  }
}

TEST_F(LandSaveTest, ALoadMarksTheRoadwaySquaresOfTheGeographyItReads) {
  BuildWorld();
  // Squares without a list, whose records alone say they hold roadways.
  LandscapeTestAccess::SetGeography(Land(), 2, 2, 0x4000);
  // Bit 0x4000 marks a roadway. The low bits 3 make version 18 recode this square to 0x4063, so
  // the mark must survive a value that changes.
  LandscapeTestAccess::SetGeography(Land(), 3, 1, 0x4003);
  // The current form, and one whose records are recoded after reading.
  for (const int version : {0, 18}) {
    SCOPED_TRACE(version);
    // 0 selects the current form, so the two passes cover a grid taken as read and one changed
    // after reading.
    Landscape::ForceSaveVersionForTests(version);
    const std::string file = Save();
    // A mark the file does not have: the load drops it.
    LandscapeTestAccess::SetGeography(Land(), 3, 3, 0x4000);
    ASSERT_EQ(Load(file), LSOK);
    // The marks are kept apart from the geography, so they are compared with it over the whole
    // grid before single squares are tested.
    EXPECT_TRUE(Land().RoadwaySquaresInStep());
    EXPECT_TRUE(LandscapeTestAccess::RoadwayMark(Land(), 2, 2));
    EXPECT_TRUE(LandscapeTestAccess::RoadwayMark(Land(), 3, 1));
    EXPECT_FALSE(LandscapeTestAccess::RoadwayMark(Land(), 3, 3));
  }
}

TEST_F(LandSaveTest, AnUnknownVersionIsRefusedWithAWarning) {
  Size(4, 4);
  Land().SetWorldFileName(RString("worlds\\dune.wrp"));
  std::string file = Save();
  // 14 and 25 lie just outside the accepted range 15 to 24, and 2 just below the old form's 3.
  for (int32_t version : {14, 2, 25}) {
    // The version follows the four magic bytes.
    std::memcpy(file.data() + 4, &version, 4);
    EXPECT_EQ(Load(file), LSStructure);
    EXPECT_EQ(roads.lines.Count("warning: Bad version " + std::to_string(version) + " in landscape worlds\\dune.wrp"), 1);
  }
  // A wrong magic is told apart from a bad version: it gives LSNoFile instead of LSStructure.
  EXPECT_EQ(Load(std::string("8WVRxxxxxxxx")), LSNoFile);
}

// A version 3 file of a 4 x 4 world: geography value 0x13, a rock and a road
// piece.
std::string OldWorldFile() {
  OldWorldBytes b;
  b.bytes = "OPRW";
  b.Int(3);
  for (int i = 0; i < 4; ++i) b.Int(4);
  // Index 5 is 1 * 4 + 1, square (1, 1). The arrays are written unpacked, which suits these small
  // sizes: the largest has 64 bytes.
  for (int i = 0; i < 16; ++i) b.Int(i == 5 ? 0x13 : 0);
  // The environment, one byte per square; the texture indices after the peaks take two.
  for (int i = 0; i < 16; ++i) b.bytes.push_back('\0');
  b.Int(0); // peaks
  for (int i = 0; i < 16; ++i) b.bytes.append(2, '\0');
  for (int i = 0; i < 16; ++i) b.Int(0); // obsolete grid
  for (int i = 0; i < 16; ++i) b.Float(0);
  // One texture, the empty name for index 0, followed by its one-byte field.
  b.Int(1);
  b.Text("");
  b.bytes.push_back('\1');
  b.Int(2);
  b.Text("data\\rock.p3d");
  b.Text("data\\road.p3d");
  // Three unturned axes and then the position, 12 floats in a row. The rock stands in square (0,
  // 0), the road piece in (1, 2).
  const float rock[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 10};
  const float road[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 75, 0, 125};
  // Each object is its id, its index into the two names above, and its matrix: id 4 is the rock,
  // id 8 the road.
  b.Int(4);
  b.Int(0);
  b.bytes.append(reinterpret_cast<const char *>(rock), sizeof rock);
  b.Int(8);
  b.Int(1);
  b.bytes.append(reinterpret_cast<const char *>(road), sizeof road);
  // A lone negative id ends the object list, which has no count.
  b.Int(-1);
  return b.bytes;
}

TEST_F(LandSaveTest, AVersion3FileLoadsItsObjectListAndBuildsItsRoads) {
  // The old header holds ranges but no grid size, so the 50 m have to come from the world class.
  Config("", {{"LandGrid", "50"}});
  Ref<LODShapeWithShadow> piece = roadtest::RoadModel("data\\road.p3d");
  // The file gives just the model's name. That the object is a road follows from this property of
  // the model, and without it no road net would come of it.
  piece->_className = RString("road");
  const ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "DefaultWorld";
  ASSERT_EQ(Load(OldWorldFile(), cls.operator->()), LSOK) << ::testing::PrintToString(roads.lines.lines);
  EXPECT_TRUE(roads.lines.Has("Quad tree order does not match"));
  // This form has no object index to stream from. All objects are put in their squares' lists
  // during the load, so GetObjectList finds them at once.
  EXPECT_FALSE(Land().IsStreaming());
  // Bits 0-2 kept, bit 3 dropped, the rest down by one, then the water
  // bits recoded: 0x13 -> 0x0B -> 0x6B.
  EXPECT_EQ(Land().GetGeographyBits(1, 1), 0x6B);
  ASSERT_NE(Land().GetObjectList(0, 0), nullptr);
  EXPECT_EQ(Land().GetObjectList(0, 0)->Size(), 1);
  // The larger of the two ids, 4 and 8, so that new objects can be numbered after it.
  EXPECT_EQ(Land().GetLastObjectId().Encode(), 8);
  ASSERT_NE(Land().GetRoadNet(), nullptr);
  EXPECT_EQ(roadtest::RoadScope::Elements(*Land().GetRoadNet()).size(), 1u);
}

TEST_F(LandSaveTest, AVersion3FileMarksTheRoadwaySquaresOfItsGeography) {
  Config("", {{"LandGrid", "50"}});
  Ref<LODShapeWithShadow> piece = roadtest::RoadModel("data\\road.p3d");
  piece->_className = RString("road");
  const ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "DefaultWorld";
  // Square (1, 1)'s old record 0x13 with its top bit, which becomes the
  // roadway bit.
  std::string file = OldWorldFile();
  // The header and the entries before it hold no 0x13, so the first match is the record of square
  // (1, 1).
  const size_t at = file.find(std::string("\x13\0\0\0", 4));
  ASSERT_NE(at, std::string::npos);
  // Makes the record 0x8013. Loading keeps the low 3 and moves the rest down by one, 0x400B, and
  // the water recoding adds 0x60, giving 0x406B.
  file[at + 1] = '\x80';
  ASSERT_EQ(Load(file, cls.operator->()), LSOK);
  EXPECT_EQ(Land().GetGeographyBits(1, 1), 0x406B);
  EXPECT_TRUE(Land().RoadwaySquaresInStep());
  EXPECT_TRUE(LandscapeTestAccess::RoadwayMark(Land(), 1, 1));
}

TEST_F(LandSaveTest, AVersion3FileWithoutAWorldClassIsRefused) {
  // With no class there is no grid size to be had, so the file is refused in the same way as an
  // unknown version.
  EXPECT_EQ(Load(OldWorldFile(), nullptr), LSStructure);
  EXPECT_TRUE(roads.lines.Has("warning: Bad version 3 in landscape"));
}

// ---- textures ----

TEST_F(LandSaveTest, TexturesOfOneSegmentMapToTheLastOneWithoutN) {
  struct Case {
    std::vector<std::string> titles;
    std::vector<int> mapped; // the index each texture's square reads back
  };
  // In the first case texture 2 ends in n, so both squares read 1. In the second, _l and _c share
  // a segment and _c is the later, so both read 2. Both names of segment 003-002 contain an n and
  // keep 3 and 4.
  const Case cases[] = {
      {{"p_001-002_l", "p_001-002_n"}, {1, 1}},
      // The last without 'n' stands for the segment; a segment with none
      // keeps its textures, and so does a name of another form.
      {{"p_001-002_l", "p_001-002_c", "p_003-002_n", "p_003-002_nx", "rock"}, {2, 2, 3, 4, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.titles.front());
    Size(4, 4);
    // The materials of the case before would otherwise stay and shift the indices. With the empty
    // texture set at 0, the first title gets index 1.
    LandscapeTestAccess::Materials(Land()).Clear();
    Land().SetTexture(0, "", 0);
    for (size_t i = 0; i < c.titles.size(); ++i) {
      Material("data\\" + c.titles[i] + ".qzmat");
      // Square number i uses texture i + 1. The fifth title goes to the second row, square (0, 1).
      LandscapeTestAccess::SetTexIndex(Land(), int(i % 4), int(i / 4), int(i + 1));
    }
    ASSERT_EQ(Load(Save()), LSOK);
    // Textures that were mapped away keep their slot, as null, so the indices of the later ones do
    // not move.
    ASSERT_EQ(Land().GetTerrainMaterialCount(), int(c.titles.size()) + 1);
    for (size_t i = 0; i < c.titles.size(); ++i) {
      const int index = int(i) + 1;
      EXPECT_EQ(Land().GetTexIndex(int(i % 4), int(i / 4)), c.mapped[i]) << c.titles[i];
      // Only the textures that stand for themselves are set.
      EXPECT_EQ(Land().GetTerrainMaterial(index) != nullptr, c.mapped[i] == index) << c.titles[i];
    }
  }
}

TEST_F(LandSaveTest, ASquareIndexBeyondTheTexturesBecomes0) {
  Size(4, 4);
  Material("data\\grass.qzmat");
  // The file has two textures, 0 and 1, so 7 points past the end. The load still succeeds and logs
  // the square.
  LandscapeTestAccess::SetTexIndex(Land(), 3, 1, 7);
  ASSERT_EQ(Load(Save()), LSOK);
  EXPECT_EQ(roads.lines.Count("log: Bad land texture on 3,1"), 1);
  EXPECT_EQ(Land().GetTexIndex(3, 1), 0);
}

// ---- the seasonal model names ----

TEST_F(LandSaveTest, TheSpruceIsReplacedOn24And25December) {
  Size(4, 4);
  Place("Data3D\\STR_smrcicicek.p3d", "", 1, 10, 0, 10);
  // Saved once, on the summer date, with the spruce's own name. The replacement happens on
  // loading, so the same bytes give different names on different days.
  const std::string file = Save();
  struct Case {
    Landscape::LocalDateFunction date;
    const char *name;
  };
  for (const Case &c : {Case{WorldSaveDec24, "data3d\\pa_sx.p3d"}, Case{WorldSaveDec25, "data3d\\pa_sx.p3d"},
                        Case{WorldSaveDec26, "Data3D\\STR_smrcicicek.p3d"}}) {
    Landscape::SetLocalDateFunction(c.date);
    ASSERT_EQ(Load(file), LSOK);
    EXPECT_STREQ(Land().GetObjectIndex()->ModelNames()[0].Data(), c.name);
  }
}

// ---- files that cannot be right ----

TEST_F(LandSaveTest, CountsBeyondTheFileFailWithoutAllocating) {
  BuildWorld();
  const std::string file = Save();
  WorldFileWalk walk(file);
  ASSERT_TRUE(walk.ok);
  struct Case {
    const char *what;
    uint32_t at;
    int32_t value;
  };
  // The second count equals the file's whole size. Every name takes at least its closing zero, and
  // part of the file lies before the names, so that many cannot fit.
  for (const Case &c : {Case{"texture count", walk.textureCountAt, INT32_MAX},
                        Case{"model names", walk.modelCountAt, int32_t(file.size())},
                        Case{"negative model names", walk.modelCountAt, -2}}) {
    SCOPED_TRACE(c.what);
    std::string bad = file;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    EXPECT_EQ(Load(bad), LSUnsupportedFormat);
  }
  // Cut anywhere, the file fails cleanly.
  for (size_t cut : {size_t(20), file.size() / 3, size_t(walk.objIndexAt + 3), file.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_NE(Load(file.substr(0, cut)), LSOK);
  }
}

TEST_F(LandSaveTest, BlockSizesBeyondTheFileFail) {
  BuildWorld();
  const std::string file = Save();
  WorldFileWalk walk(file);
  ASSERT_TRUE(walk.ok);
  std::string bad = file;
  const int32_t huge = INT32_MAX;
  // The four bytes before the blocks are the size of the road block, the first to be passed over.
  std::memcpy(bad.data() + walk.blocksAt - 4, &huge, 4);
  EXPECT_EQ(Load(bad), LSUnsupportedFormat);
}

TEST_F(LandSaveTest, AnIndexWhoseOffsetsDecreaseFailsTheLoad) {
  BuildWorld();
  const std::string file = Save();
  WorldFileWalk walk(file);
  ASSERT_TRUE(walk.ok);
  // The index of a 4 x 4 grid with differing offsets: flag 1, an empty
  // child mask, then the sixteen offsets; make them fall.
  std::string bad = file;
  ASSERT_EQ(bad[walk.objIndexAt], 1);
  // The offsets run from 200 down to 185, all inside the 300 bytes of the object block, so it is
  // their order and not their range that must be found wrong. They start three bytes in, after the
  // flag and the two-byte mask.
  for (int i = 0; i < 16; ++i) {
    const int32_t offset = 200 - i;
    std::memcpy(bad.data() + walk.objIndexAt + 3 + 4 * i, &offset, 4);
  }
  EXPECT_EQ(Load(bad), LSUnsupportedFormat);
  EXPECT_TRUE(roads.lines.Has("Offsets not monotone"));
  EXPECT_TRUE(roads.lines.Has("Assertion failed '_objIndex->CheckIntegrity()'"));
  // After the failed check the landscape must not go on reading lists through the bad index.
  EXPECT_FALSE(Land().IsStreaming());
}

TEST_F(LandSaveTest, AModelNameLeadingOutsideTheDataFolderIsMissing) {
  Size(4, 4);
  // The two steps up lead out of the data folder. Saving keeps the name as it is; it is judged on
  // loading.
  Place("data\\..\\..\\secret.p3d", "", 1, 10, 0, 10);
  ASSERT_EQ(Load(Save()), LSOK);
  // The load succeeds and the name keeps its slot as an empty text, so the model indices in the
  // object records still fit the list.
  EXPECT_STREQ(Land().GetObjectIndex()->ModelNames()[0].Data(), "");
  EXPECT_TRUE(roads.lines.Has("secret.p3d"));
}

} // namespace
