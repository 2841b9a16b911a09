// The export of the world as an enhanced metafile, read back record by
// record: a world of terrain range 256 (6400 m) unless a test makes
// another, with files in a folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/enhancedMetafile.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "tests/lib/Ui/staticMapFixture.hpp"

namespace staticmaptest {
namespace {

using Metafile = Platform::EnhancedMetafile;

// One record: its type and its words after type and size.
struct MapExportRecord {
  uint32_t type = 0;
  std::vector<int32_t> words;
};

// Splits a metafile into its records. ok is set only when the records fill the file exactly to its
// last byte, so a test asserts it before relying on the contents.
struct MapExportFile {
  std::vector<uint8_t> bytes;
  std::vector<MapExportRecord> records;
  bool ok = false;
  explicit MapExportFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
      const uint32_t type = Word(at), size = Word(at + 4);
      // A size below 8 could not hold its own type and size, and a size of 0 would keep the loop
      // in place forever. A size that is no multiple of 4 or runs past the end would make Word
      // read beyond the bytes. Either way ok stays false.
      if (size < 8 || size % 4 || at + size > bytes.size()) return;
      MapExportRecord record{type, {}};
      for (size_t i = at + 8; i < at + size; i += 4) record.words.push_back(int32_t(Word(i)));
      records.push_back(record);
      at += size;
    }
    ok = at == bytes.size();
  }
  // The words are little-endian. Each byte is widened to uint32_t before the shift, because a byte
  // of 0x80 or more shifted by 24 would not fit in an int.
  uint32_t Word(size_t at) const {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
  }
  int Count(uint32_t type) const {
    return int(std::count_if(records.begin(), records.end(), [&](const MapExportRecord &r) { return r.type == type; }));
  }
  // The handle of the brush or pen created with the colour (0 when none).
  int32_t HandleOf(uint32_t type, uint32_t color) const {
    // The first match wins. A brush record holds handle, style and colour, so its colour is word
    // 2; a pen record has two width words before the colour, which makes it word 4.
    for (const auto &r : records)
      if (r.type == type && uint32_t(r.words[type == Metafile::RecordCreatePen ? 4 : 2]) == color) return r.words[0];
    return 0;
  }
  // The polygons drawn while the brush was selected.
  int PolygonsWith(int32_t brush) const {
    int32_t selected = 0;
    int n = 0;
    // Replays the selections. Pens and brushes are selected with the same record type, so this map
    // keeps a pen from replacing the selected brush. Handles may be used again after deletion, so
    // the latest create record decides what a handle is.
    std::map<int32_t, bool> isBrush;
    for (const auto &r : records) {
      if (r.type == Metafile::RecordCreateBrush) isBrush[r.words[0]] = true;
      if (r.type == Metafile::RecordCreatePen) isBrush[r.words[0]] = false;
      if (r.type == Metafile::RecordSelectObject &&
          (isBrush[r.words[0]] || uint32_t(r.words[0]) == Metafile::StockObject(Metafile::StockNullBrush)))
        selected = r.words[0];
      if (r.type == Metafile::RecordPolygon && selected == brush) ++n;
    }
    return n;
  }
};

class StaticMapExportTest : public StaticMapTest {
protected:
  void SetUp() override {
    StaticMapTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/mapExportTestXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    StaticMapTest::TearDown();
  }
  void FlatAt(float height) {
    // Heights belong to the corners of the cells, one more than there are cells in each direction,
    // so both loops include range.
    const int range = land->GetTerrainRange();
    for (int z = 0; z <= range; ++z)
      for (int x = 0; x <= range; ++x) land->SetHeight(x, z, height);
  }
  MapObjectListFull &Square(int x, int z) {
    // A square has no list until something is put on it; the first use makes one and hands it to
    // the landscape.
    if (!land->GetMapObjectList(x, z)) land->SetMapObjectList(x, z, new MapObjectListFull());
    return *land->GetMapObjectList(x, z);
  }
  MapExportFile Export(bool grid = false) {
    // Every export of a test goes to the same path, so a second one replaces the first. The result
    // is parsed at once and no longer needs the file.
    const std::string path = folder + "/world.emf";
    CStaticMap::ExportMap(RString(path.c_str()), grid);
    return MapExportFile(path);
  }
  std::string folder;
};

TEST_F(StaticMapExportTest, HeaderRecordsAndObjects) {
  FlatAt(0);
  const MapExportFile file = Export();
  ASSERT_TRUE(file.ok);
  ASSERT_GE(file.records.size(), 2u);
  const MapExportRecord &header = file.records[0];
  EXPECT_EQ(header.type, uint32_t(Metafile::RecordHeader));
  // The words start after type and size, so word 8 is at byte 40. Words 10 and 11 hold the file's
  // length in bytes and its number of records, both known only once everything has been written.
  EXPECT_EQ(uint32_t(header.words[8]), Metafile::Signature);
  EXPECT_EQ(uint32_t(header.words[10]), file.bytes.size());
  EXPECT_EQ(uint32_t(header.words[11]), file.records.size());
  std::string description;
  // The description starts at byte 88 in two-byte characters. Taking the low byte of each is
  // enough for plain ASCII and stops at the terminating zero.
  for (size_t i = 88; i + 1 < file.bytes.size() && file.bytes[i]; i += 2) description += char(file.bytes[i]);
  EXPECT_EQ(description, "Yorv 2");
  EXPECT_EQ(file.records.back().type, uint32_t(Metafile::RecordEndOfFile));
  // Terrain range 256 gives blocks of one cell, all at 0 m: sea.
  const int32_t sea = file.HandleOf(Metafile::RecordCreateBrush, Metafile::Rgb(199, 230, 252));
  // HandleOf gives 0 for a colour that was never created, and the count below would then be for no
  // brush at all.
  ASSERT_NE(sea, 0);
  EXPECT_EQ(file.PolygonsWith(sea), 256 * 256);
  // Every pen, brush and font made is deleted again.
  EXPECT_EQ(file.Count(Metafile::RecordCreatePen) + file.Count(Metafile::RecordCreateBrush) +
                file.Count(Metafile::RecordCreateFont),
            file.Count(Metafile::RecordDeleteObject));
  EXPECT_FALSE(std::filesystem::exists(folder + "/world.emf.part")) << "the temporary name is gone";
}

TEST_F(StaticMapExportTest, ABlockAcrossTheCoastSplitsOnTheZeroLine) {
  FlatAt(10);
  // The first block's corners: -10, -10 on its south edge, 10, 10 north
  // (its neighbour east shares the vertex (1, 0) and is split too).
  land->SetHeight(0, 0, -10), land->SetHeight(1, 0, -10);
  const MapExportFile file = Export();
  ASSERT_TRUE(file.ok);
  const int32_t sea = file.HandleOf(Metafile::RecordCreateBrush, Metafile::Rgb(199, 230, 252));
  EXPECT_EQ(file.PolygonsWith(sea), 2);
  // The sea part runs from y = T (z 0) up to the 0 m line half a cell on.
  for (const auto &r : file.records)
    if (r.type == Metafile::RecordPolygon && r.words[4] == 4 && r.words[1] == 6400 - 25 && r.words[3] == 6400) {
      SUCCEED();
      return;
    }
  ADD_FAILURE() << "no polygon from the coast line (y 6375) to the south edge";
}

TEST_F(StaticMapExportTest, TreesRoadColoursGridAndObjectsOutsideTheMap) {
  // A red of alpha 0.5 over white leaves green and blue at half of 255, rounded to 128, which is
  // the pen colour looked for below.
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) +
         IslandMapText({{"colorRoads[]", "{1, 0, 0, 0.5}"}}) + MapClassText() +
         "class RscMapControl { class Tree { size = 20; }; };\n");
  FlatAt(10);
  Square(3, 3).Add(std::make_unique<MapObjectWithPos>(MapTree, 160.0f, 160.0f));
  // An x of 6400 lies exactly on the far edge and already counts as outside. The object is put on
  // square 4, 4 inside the map, so the skip must go by its position and not by its square.
  auto outside = std::make_unique<MapObjectWithPos>(MapTree, 6400.0f, 100.0f);
  outside->SetId(ObjectId(77));
  Square(4, 4).Add(std::move(outside));
  const MapExportFile file = Export(true);
  ASSERT_TRUE(file.ok);
  EXPECT_NE(file.HandleOf(Metafile::RecordCreatePen, Metafile::Rgb(255, 128, 128)), 0) << "the road colour over white";
  ASSERT_EQ(file.Count(Metafile::RecordEllipse), 1) << "the tree outside the map is skipped";
  for (const auto &r : file.records)
    if (r.type == Metafile::RecordEllipse) EXPECT_EQ(r.words[2] - r.words[0], 20) << "radius 10";
  EXPECT_TRUE(frame.Has("Object 77 out of map"));
  // The grid: 100 vertical lines from y = T to 0, the first at x = 0 and
  // none at x = T.
  std::vector<int32_t> columns;
  // A grid line is a MoveTo followed directly by a LineTo with the same x. The types are compared
  // before the words are read, since other records may have fewer words.
  for (size_t i = 0; i + 1 < file.records.size(); ++i) {
    const auto &a = file.records[i], &b = file.records[i + 1];
    if (a.type == Metafile::RecordMoveTo && b.type == Metafile::RecordLineTo && a.words[1] == 6400 && b.words[1] == 0 &&
        a.words[0] == b.words[0])
      columns.push_back(a.words[0]);
  }
  ASSERT_EQ(columns.size(), 100u);
  EXPECT_EQ(columns.front(), 0);
  EXPECT_EQ(std::count(columns.begin(), columns.end(), 6400), 0);
}

TEST_F(StaticMapExportTest, TreeOfSizeOneHasRadiusZero) {
  Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + IslandMapText() + MapClassText() +
         "class RscMapControl { class Tree { size = 1; }; };\n");
  // Half of size 1 in whole numbers is 0, where size 20 gave 10. The ellipse is still written,
  // with a width of 0.
  Square(3, 3).Add(std::make_unique<MapObjectWithPos>(MapTree, 160.0f, 160.0f));
  const MapExportFile file = Export();
  for (const auto &r : file.records)
    if (r.type == Metafile::RecordEllipse) EXPECT_EQ(r.words[2] - r.words[0], 0);
  EXPECT_EQ(file.Count(Metafile::RecordEllipse), 1);
}

TEST_F(StaticMapExportTest, AFolderThatCannotBeWrittenLeavesNoFile) {
  // The folder "missing" does not exist and the export does not create it. Neither the final nor
  // the temporary name may be left behind.
  const std::string path = folder + "/missing/world.emf";
  CStaticMap::ExportMap(RString(path.c_str()), false);
  EXPECT_TRUE(frame.Has("Export of map failed - 0x2"));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST_F(StaticMapExportTest, TheWorldNameIsMadeFileNameSafe) {
  const char *previous = std::getenv("XDG_DOCUMENTS_DIR");
  // The value is copied because setenv may make the pointer from getenv invalid. Afterwards
  // previous only tells whether the variable was set, so that an unset one is removed again
  // instead of left empty.
  const std::string kept = previous ? previous : "";
  setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
  EXPECT_EQ(CStaticMap::ExportFileName(RString("..\\x")), folder + "/__x.emf");
  // Each ".." becomes one underscore, as does each slash, backslash or line break. The four at the
  // front come from "../../", so the name cannot leave the folder.
  EXPECT_EQ(CStaticMap::ExportFileName(RString("../../etc/a\nb")), folder + "/____etc_a_b.emf");
  EXPECT_EQ(CStaticMap::ExportFileName(RString("Testland")), folder + "/Testland.emf");
  if (previous) setenv("XDG_DOCUMENTS_DIR", kept.c_str(), 1);
  else unsetenv("XDG_DOCUMENTS_DIR");
}

} // namespace
} // namespace staticmaptest

namespace staticmaptest {
namespace {

TEST_F(StaticMapExportTest, ForestAndRockCellsAreFilledAndBordered) {
  FlatAt(10);
  MapForestCell full;
  full.cellsX = full.cellsZ = 2;
  // Density 1 is the border of the forest. With 2 at every corner the cell is inside as a whole;
  // with 2 at one corner and 0 at the other three only a triangle remains.
  for (float &d : full.density) d = 2;
  MapForestCell corner = full;
  corner.density[1] = corner.density[2] = corner.density[3] = 0;
  Square(10, 10).Add(std::make_unique<MapObjectForest>(MapForest, full));
  Square(11, 10).Add(std::make_unique<MapObjectForest>(MapForest, corner));
  Square(12, 10).Add(std::make_unique<MapObjectForest>(MapRocks, corner));
  const MapExportFile file = Export();
  ASSERT_TRUE(file.ok);
  const int32_t forest = file.HandleOf(Metafile::RecordCreateBrush, Metafile::Rgb(204, 230, 153));
  const int32_t rocks = file.HandleOf(Metafile::RecordCreateBrush, Metafile::Rgb(214, 199, 181));
  EXPECT_EQ(file.PolygonsWith(forest), 2) << "the full cell and the corner's triangle";
  EXPECT_EQ(file.PolygonsWith(rocks), 1);
  // The triangle of the corner cell: its corner at (550, T - 500) and the
  // cuts half way (density 2 to 0 crosses 1 at the middle) along its edges.
  bool triangle = false;
  for (const auto &r : file.records)
    if (r.type == Metafile::RecordPolygon && r.words[4] == 3) {
      // The first four words of a polygon are its bounds and the fifth its number of points, so
      // the coordinates start at word 5. The cuts lie 12.5 m along the 25 m edges: 562.5 is
      // rounded to 563 and 5887.5 to 5888.
      const std::vector<int32_t> points(r.words.begin() + 5, r.words.end());
      triangle = triangle || points == std::vector<int32_t>{550, 5900, 563, 5900, 550, 5888};
    }
  EXPECT_TRUE(triangle) << "the corner cell's triangle";
  // One border segment per cut cell, in the forest's and the rock's pen.
  const int32_t forestPen = file.HandleOf(Metafile::RecordCreatePen, Metafile::Rgb(102, 204, 0));
  // The rock pen has the same colour as the rock brush; they are told apart by the record type
  // passed to HandleOf.
  const int32_t rockPen = file.HandleOf(Metafile::RecordCreatePen, Metafile::Rgb(214, 199, 181));
  std::map<int32_t, int> lines;
  int32_t pen = 0;
  for (const auto &r : file.records) {
    // Selecting the null brush leaves the current pen as it is. Any other object sets it to 0, so
    // lines drawn after that are not counted for the forest or the rocks.
    if (r.type == Metafile::RecordSelectObject && (r.words[0] == forestPen || r.words[0] == rockPen)) pen = r.words[0];
    else if (r.type == Metafile::RecordSelectObject && uint32_t(r.words[0]) != Metafile::StockObject(Metafile::StockNullBrush))
      pen = 0;
    if (r.type == Metafile::RecordLineTo) ++lines[pen];
  }
  // The full forest cell adds no line, since no edge of it crosses the border density; the one
  // segment belongs to the corner cell.
  EXPECT_EQ(lines[forestPen], 1);
  EXPECT_EQ(lines[rockPen], 1);
}

} // namespace
} // namespace staticmaptest
