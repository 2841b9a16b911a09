// Reading editable model levels: containers and level forms, flag words,
// vertices and their merging, coordinates and normals, textures and
// materials, tags, and the refusal of counts and indices the data cannot
// hold. Fixtures come from the byte writer in editableModelWriter.hpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Strings/crt.hpp"
#include "img/TextureFile/textureFormat.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeFile.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/flaggedTexture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using namespace p3dwriter;
using banktest::FrameLines;

namespace {

// Levels are built in memory, turned into bytes by WriteLevel and read back through
// LoadEditableLevel. The tests then look at the returned number, at the level and at the lines
// that FrameLines caught. Both Read forms end in the one that takes bytes, which replaces level
// and sets end. The fixture clears neither masses nor lines between two reads, so a test that
// counts lines over several reads clears them itself. Texture and material files must be written
// before the Read of a level that names them.
class EditableLevelTest : public ::testing::Test {
protected:
  // The material bank is reached through a global accessor and is no member of the fixture, so
  // unused materials are dropped here to keep one test's files from answering for the next. This
  // runs before the members, the engine scope among them, are destroyed.
  void TearDown() override { GTexMaterialBank().FlushUnused(); }

  // Reads the level record at the start of bytes.
  float Read(const std::string &bytes, int special = 0, int version = 257) {
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    // Each read gets a new Shape, so nothing of an earlier level can show up in a later check. The
    // Ref lets the earlier one go.
    level = new Shape;
    float r = level->LoadEditableLevel(in, false, version, special, masses, &model, 0);
    // The stream position is kept so that a test can tell whether the reader used up the whole
    // record.
    end = in.TellG();
    return r;
  }
  // The temporary bytes live until the other Read returns, which is as long as the stream needs
  // them.
  float Read(const Level &l, int special = 0, int version = 257) { return Read(WriteLevel(l), special, version); }
  // A data file under a data name.
  void WriteFile(const std::string &dataName, const std::string &text) {
    // Data names use backslashes while the host path needs forward slashes: data\one.qzmat is
    // written as data/one.qzmat. The level goes on using the backslash name.
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    scope.dir.Write(host, text);
  }
  // A texture file with the texture flags word (alpha blending 1, alpha test 2).
  void WriteTexture(const std::string &dataName, uint32_t flags) {
    WriteFile(dataName, flaggedtexture::TextureBytes(flags));
  }
  uint32_t FaceSpecial(int i) const { return level->FaceProperties()[i].Special(); }
  // Faces differ in length, so the offset of face index can't be computed; it is found by stepping
  // from Begin with Next. The index must be below NFaces, as nothing here checks it.
  std::vector<int> FaceVertices(int index) const {
    int offset = level->Faces().Begin();
    for (int i = 0; i < index; ++i) offset = level->Faces().Next(offset);
    FaceView f = level->Face(offset);
    std::vector<int> out;
    for (int k = 0; k < f.N(); ++k) out.push_back(f.GetVertex(k));
    return out;
  }

  // Members are destroyed in reverse order, so being first keeps the engine scope alive until the
  // level, the model and the caught lines are gone.
  banktest::DummyEngineScope scope;
  FrameLines lines;
  LODShape model;
  Ref<Shape> level;
  AutoArray<float> masses;
  uint32_t end = 0;
};

// ---- forms ------------------------------------------------------------------------------------

TEST_F(EditableLevelTest, EveryLevelFormReadsItsTriangleAndResolution) {
  for (const char *magic : {"P3DM", "SP3X", "SP3D"}) {
    Level l = Triangle();
    l.magic = magic;
    l.points[1].flags = 0x10; // ignored by the form without point flags
    l.resolution = 3.5f;
    std::string bytes = WriteLevel(l);
    EXPECT_EQ(Read(bytes), 3.5f) << magic;
    // Ending exactly at the last byte shows that no field of the form was skipped or read twice,
    // which the face and vertex counts alone would not reveal.
    EXPECT_EQ(end, bytes.size()) << magic;
    ASSERT_EQ(level->NFaces(), 1) << magic;
    ASSERT_EQ(level->NVertex(), 3) << magic;
    if (std::string(magic) == "SP3D") {
      // Had the 0x10 of point 1 been read, its clip word would be 0x0C80003F; in this form all
      // three points keep the plain 0x3F.
      for (int v = 0; v < 3; ++v) EXPECT_EQ(level->Clip(v), 0x3Fu) << magic;
    }
    EXPECT_FALSE(level->HasLoadWarnings()) << magic;
  }
}

TEST_F(EditableLevelTest, ContainersHoldLevelsOneAfterTheOther) {
  Level a = Triangle(), b = Grid(2, 1, "SP3X");
  // The two resolutions differ so that the returned number tells which level was read.
  a.resolution = 1, b.resolution = 2;
  for (const char *container : {"MLOD", "NLOD"}) {
    std::string file = p3dwriter::WriteFile(container, {a, b});
    // LoadEditableLevel expects the stream to stand at a level's own magic, so the container
    // header has to be stepped over first: 12 bytes for MLOD, 8 for the other form.
    size_t header = std::string(container) == "MLOD" ? 12 : 8;
    QIStrStream in(file.data(), uint32_t(file.size()));
    in.SeekG(uint32_t(header));
    Ref<Shape> first = new Shape, second = new Shape;
    EXPECT_EQ(first->LoadEditableLevel(in, false, 257, 0, masses, &model, 0), 1.0f);
    // There is no seek between the two reads: the second level is found only if the first read
    // stopped exactly at its own end.
    EXPECT_EQ(second->LoadEditableLevel(in, false, 257, 0, masses, &model, 1), 2.0f);
    EXPECT_EQ(second->NFaces(), 2);
    EXPECT_EQ(second->NVertex(), 6);
  }
}

TEST_F(EditableLevelTest, OtherLevelVersionIsReportedAndRead) {
  Level l = Triangle();
  l.version = 0x101;
  EXPECT_EQ(Read(l), 0.0f);
  // The version is printed in hexadecimal, so 0x101 appears as 101. An odd version only sets the
  // warning mark; the face is still read.
  EXPECT_EQ(lines.Count("report: Unsupported version 101"), 1);
  EXPECT_TRUE(level->HasLoadWarnings());
  EXPECT_EQ(level->NFaces(), 1);
}

TEST_F(EditableLevelTest, UnknownLevelMagicFails) {
  Level l = Triangle();
  l.magic = "QQQQ";
  // A refused level returns -1, which can't be mistaken for one of the resolutions used in these
  // tests.
  EXPECT_EQ(Read(l), -1.0f);
  EXPECT_EQ(lines.Count("warning: Bad file format (QQQQ)."), 1);
}

// ---- flags -----------------------------------------------------------------------------------

TEST(EditableModelFlags, PointFlagWordsGiveClipFlags) {
  // 0x3F is present in every result. The low bits each turn into a clip bit or a user field value,
  // and the value in bits 16 and up moves four places left: 0x00030001 gives 0x00300000 for the 3,
  // 0x100 for the 1, and so 0x0030013F. The hidden bit 0x01000000 leaves no trace in the clip
  // word.
  struct Case {
    uint32_t word, clip;
  } cases[] = {
      {0, 0x3F},           {0x00030001, 0x0030013F}, {0x2, 0x23F},      {0x4 | 0x8, 0x43F},
      {0x100, 0x103F},     {0x200, 0x203F},          {0x10, 0x0C80003F}, {0x40 | 0x20, 0x0CB0003F},
      {0x80, 0x0CA0003F},  {0x20, 0x0C90003F},       {0x1000, 0x403F},  {0x2000, 0x803F},
      {0x01000000, 0x3F},
  };
  for (const Case &c : cases) EXPECT_EQ(EditableModel::ClipFlagsOfPoint(c.word), c.clip) << std::hex << c.word;
}

TEST(EditableModelFlags, FaceFlagWordsGiveUserValueAndSpecialFlags) {
  // The user value of a face starts at bit 25 and is moved to bit 20: 0x06000000 holds 3 and gives
  // 0x00300000. In the last case the 0x1 would give 0x0C800000 on its own, but a user value that
  // is not zero wins over it.
  struct Case {
    uint32_t word, user, special;
  } cases[] = {
      {0, 0, 0},          {0x8, 0, 0x40},          {0x10, 0, 0x20},         {0x1, 0x0C800000, 0},
      {0x2, 0x0C900000, 0}, {0x4, 0x0CB00000, 0},  {0x300, 0, 0x0C000000},  {0x06000001, 0x00300000, 0},
  };
  for (const Case &c : cases) {
    // Both outputs start unset, so FaceFlagsOfWord has to write both for every word, zero
    // included.
    uint32_t user, special;
    EditableModel::FaceFlagsOfWord(c.word, user, special);
    EXPECT_EQ(user, c.user) << std::hex << c.word;
    EXPECT_EQ(special, c.special) << std::hex << c.word;
  }
}

TEST(EditableModelFlags, CornerUserFieldCombinesFaceAndPoint) {
  // The user field is bits 20 to 27. A point value of 0xC8 (200) adds 20 to the face value, so 3
  // becomes 23 or 0x17; 0xC9 (201) adds 40 and gives 43 or 0x2B. An ordinary point value such as 5
  // is replaced by the face value, and stays only when the face has none.
  EXPECT_EQ(EditableModel::CornerClipFlags(0x0C80003F, 0x00300000), 0x0170003Fu);
  EXPECT_EQ(EditableModel::CornerClipFlags(0x0C90003F, 0x00300000), 0x02B0003Fu);
  EXPECT_EQ(EditableModel::CornerClipFlags(0x0050003F, 0x00300000), 0x0030003Fu);
  EXPECT_EQ(EditableModel::CornerClipFlags(0x0050003F, 0), 0x0050003Fu);
  // Fogged points lose bit 0x2.
  EXPECT_EQ(EditableModel::CornerClipFlags(0x403F, 0), 0x403Du);
  // With 0x8000 set next to 0x4000, bit 0x2 stays.
  EXPECT_EQ(EditableModel::CornerClipFlags(0xC03F, 0), 0xC03Fu);
}

TEST_F(EditableLevelTest, InvalidFlagWordsAreReportedAndTakenAsZero) {
  Level l = Triangle();
  // One unknown bit voids the whole word: the 0x1 beside it is known and would give 0x100, yet the
  // clip word must come out as plain 0x3F. The face word works the same way, so its 0x8 must not
  // yield 0x40.
  l.points[2].flags = 0x00000400 | 0x1;
  l.faces[0].flags = 0x40 | 0x8;
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(lines.Count("report: Point 2: Invalid point flags 401."), 1);
  EXPECT_EQ(lines.Count("report: Face 0, Invalid face flags 48"), 1);
  EXPECT_TRUE(level->HasLoadWarnings());
  for (int v = 0; v < 3; ++v) EXPECT_EQ(level->Clip(v), 0x3Fu);
  EXPECT_EQ(FaceSpecial(0) & 0x40, 0u);
}

TEST_F(EditableLevelTest, FaceFlagsHiddenPointsAndOldStyleMaterialFlags) {
  Level l = Triangle();
  l.faces.push_back(l.faces[0]);
  l.faces[0].flags = 0x8 | 0x10;
  // All points are hidden, which has to reach both faces as 0x400000, whatever flags the faces
  // carry themselves. The 0x10 gives each point the user field 200.
  for (Point &p : l.points) p.flags = 0x01000000 | 0x10;
  l.faces[1].flags = 0x06000000; // user value 3 over points whose user field is 200
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(FaceSpecial(0) & 0x400060, 0x400060u);
  EXPECT_EQ(FaceSpecial(1) & 0x400000, 0x400000u);
  // Face 1's corners take 0x00300000 + 0x01400000.
  bool found = false;
  // The two faces use the same points with different user fields, so the corners become separate
  // vertices whose places depend on the sort. The test therefore searches for the value and does
  // not index it.
  for (int v = 0; v < level->NVertex(); ++v) found = found || (level->Clip(v) & 0x0FF00000) == 0x01700000;
  EXPECT_TRUE(found);
  // User fields are printed in decimal, 0xC8 as 200 and 0x17 as 23. Each value is reported once,
  // although three corners carry it.
  EXPECT_EQ(lines.Count("report: Old style material flags used - 200 (with texture <null>)"), 1);
  EXPECT_EQ(lines.Count("report: Old style material flags used - 23 (with texture <null>)"), 1);
}

// ---- vertices ------------------------------------------------------------------------------

TEST_F(EditableLevelTest, EqualCornersShareAVertexAndFacesAreStoredReversed) {
  Level l = Grid(2, 1);
  // The triangle goes over points 0, 1 and 3 with the coordinates and normal they already have in
  // the grid, so it must not add a vertex.
  l.faces.push_back(Face{{{0, 0, 0, 0}, {1, 0, 0.5f, 0}, {3, 0, 0, 1}}, 0, "", "", -1});
  l.points.push_back(Point{9, 9, 9});
  EXPECT_EQ(Read(l), 0.0f);
  // Six grid points, one unused point.
  EXPECT_EQ(level->NVertex(), 7);
  ASSERT_EQ(level->NFaces(), 3);
  // a b c d becomes b a d c; a b c becomes b a c.
  EXPECT_EQ(FaceVertices(0), (std::vector<int>{1, 0, 3, 4}));
  EXPECT_EQ(FaceVertices(2), (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(level->Pos(6).X(), 9.0f);
  // A point that no face uses still gets a vertex, so that per-point data such as phases and
  // selections has somewhere to go.
  EXPECT_EQ(level->PointToVertex()[6], 6);
}

TEST_F(EditableLevelTest, DifferentCoordinatesSplitAPoint) {
  Level l = Grid(2, 1);
  l.faces[1].corners[0].u = 0.25f; // point 1 again, with other coordinates
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(level->NVertex(), 7);
  // Vertices follow their points after the sort.
  EXPECT_EQ(level->VertexToPoint()[1], 1);
  // The split vertex is not left at the end: vertices 1 and 2 both come from point 1, and later
  // points move up by one.
  EXPECT_EQ(level->VertexToPoint()[2], 1);
}

TEST_F(EditableLevelTest, VerticesAreSortedByUserFieldThenPoint) {
  Level l = Grid(1, 1);
  l.points[0].flags = 0x00050000;
  l.points[2].flags = 0x00010000;
  EXPECT_EQ(Read(l), 0.0f);
  std::vector<int> points;
  for (int v = 0; v < 4; ++v) points.push_back(level->VertexToPoint()[v]);
  // Points 1 and 3 have user field 0 and come first in point order, then point 2 with 1, then
  // point 0 with 5. PointToVertex must follow the same move, so point 0 is found at vertex 3.
  EXPECT_EQ(points, (std::vector<int>{1, 3, 2, 0}));
  EXPECT_EQ(level->PointToVertex()[0], 3);
}

TEST_F(EditableLevelTest, LevelWithoutFacesGetsEveryPointAndTheUnitRange) {
  Level l;
  l.points = {{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(level->NVertex(), 2);
  // No corner supplies coordinates here, so the range can't be derived from data and falls back to
  // 0 to 1.
  EXPECT_EQ(level->TexCoord(0).MinU(), 0.0f);
  EXPECT_EQ(level->TexCoord(0).MaxU(), 1.0f);
  EXPECT_EQ(level->TexCoord(0).MaxV(), 1.0f);
}

TEST_F(EditableLevelTest, MoreVerticesThanTheLimitFailTheLevel) {
  Level l;
  l.normals = {{0, 1, 0}};
  l.points.resize(MaxLevelVertices + 1);
  // Every x differs, so equal points can't bring the count back under the limit. No faces are
  // needed, since unused points count as vertices too.
  for (size_t i = 0; i < l.points.size(); ++i) l.points[i].x = float(i);
  EXPECT_EQ(Read(l), -1.0f);
  EXPECT_EQ(lines.Count("warning: Error: : Too many vertices"), 1);
}

TEST(VertexCandidates, SearchAmongAllVerticesAgreesWithTheTableSearch) {
  VertexTable table;
  std::vector<VertexData> added;
  for (int i = 0; i < 40; ++i) {
    VertexData d;
    // The x steps of 0.00005 lie inside the tolerance of 0.0001, so many vertices have several
    // near matches. Normals, clip flags and coordinates vary with other periods, so that each can
    // decide a match.
    d.pos = Vector3P(float(i % 5) * 0.00005f, float(i % 3), 0);
    d.norm = i % 4 ? Vector3P(0, 1, 0) : Vector3P(0, 0.995f, 0.0998f);
    d.clip = i % 7 == 0 ? 0x13F : 0x3F;
    d.u = float(i % 2) * 0.5f;
    // Appending does not merge, so table index i stays the index in added and a new vertex would
    // get index 40.
    ASSERT_GE(table.AddVertexAppend(d), 0);
    added.push_back(d);
  }
  std::vector<int> all(40);
  for (int i = 0; i < 40; ++i) all[size_t(i)] = i;
  for (VertexData q : added) {
    for (float shift : {0.0f, 0.00008f, 0.0002f}) {
      // The shifts add up, because q is changed in place: the three queries lie 0, 0.00008 and
      // 0.00028 from the stored position.
      q.pos += Vector3P(shift, 0, 0);
      // AddVertex may add q to the table, so it works on a copy and the original keeps its 40
      // vertices for the next query.
      VertexTable copy(table);
      VertexMergeParams merge;
      merge.posTolerance = 0.0001f;
      merge.normTolerance = 0.01f;
      int expected = copy.AddVertex(q, merge);
      int found = table.FindEqualAmong(q, all.data(), 40, 0.0001f, 0.01f);
      // The two searches say "no match" differently: AddVertex returns the new index 40,
      // FindEqualAmong returns -1.
      EXPECT_EQ(found, expected == 40 ? -1 : expected);
    }
  }
}

// ---- coordinates and normals ----------------------------------------------------------------

TEST_F(EditableLevelTest, BadCoordinatesAndNormalsAreRepairedWithinABudget) {
  Level l = Triangle();
  l.normals.push_back(Normal{1.5f, 0, 0});
  l.faces[0].corners[0].u = 100000.0f;
  l.faces[0].corners[1].normal = 1;
  l.faces[0].corners[2].u = 150.0f;
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_TRUE(lines.Has("report: Face 0, point 0, face points 0,1,2 - invalid uv 100000,0"));
  EXPECT_TRUE(lines.Has("report: Face 0, point 1, face points 0,1,2 - invalid normal 1.5,0,0"));
  EXPECT_TRUE(lines.Has("report: Warning: UV coordinate on point 2 is too big UV(150.000000, 1.000000)"));
  // A bad coordinate is replaced by 0 and a bad normal by the upward one, so the face survives
  // with usable values.
  EXPECT_EQ(level->U(level->PointToVertex()[0]), 0.0f);
  EXPECT_EQ(level->Normal(level->PointToVertex()[1]).Y(), 1.0f);
  EXPECT_TRUE(level->HasLoadWarnings());

  // Ten faces with bad coordinates write five repair lines.
  Level many = Triangle();
  // Each ordered comparison with NaN is false, so a plain test against an upper limit would let
  // this value through.
  many.faces[0].corners[0].u = NAN;
  for (int i = 0; i < 9; ++i) many.faces.push_back(many.faces[0]);
  lines.lines.clear();
  EXPECT_EQ(Read(many), 0.0f);
  int repairs = 0;
  // Each line names its own face, so the lines are counted by the part they share and not by full
  // text.
  for (const std::string &line : lines.lines) repairs += line.find("invalid uv") != std::string::npos;
  EXPECT_EQ(repairs, 5);
}

TEST_F(EditableLevelTest, SecondCoordinateSetSplitsVerticesAndIsChecked) {
  Level l = Grid(2, 1);
  // Point 1 and 4 are shared by both quads; the second set differs there.
  std::vector<std::pair<float, float>> pairs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 0}, {6, 0}, {6, 1}, {60, 1}};
  // A phase read before the set keeps a position for every vertex.
  l.tags = {p3dwriter::Animation(1, std::vector<Point>(6, Point{1, 2, 3})), Property("keyframe", "1"), UVSet(1, pairs)};
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(level->NVertex(), 8);
  ASSERT_EQ(level->NPhases(), 1);
  EXPECT_EQ(level->Phases()[0].positions.Size(), 8);
  EXPECT_FALSE(lines.Has("Assertion"));
  EXPECT_TRUE(level->HasUV2());
  EXPECT_EQ(level->TexCoord(1).Pairs().Size(), level->NVertex());
  EXPECT_EQ(lines.Count("report: ReportStack: "), 1);
  EXPECT_TRUE(lines.Has("report: Warning: Suspicious values in the UV set 1 (minU=0.000000, minV=0.000000, "
                        "maxU=60.000000, maxV=1.000000)."));

  l.tags = {UVSet(2, pairs)};
  lines.lines.clear();
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(lines.Count("report: Warning: Unsupported UVSet 2"), 1);
  EXPECT_FALSE(level->HasUV2());
  // An unsupported set number is reported but does not set the warning mark.
  EXPECT_FALSE(level->HasLoadWarnings());

  l.tags = {UVSet(1, pairs)};
  lines.lines.clear();
  // The same set 1 is left out once the special argument is 3, with a report of its own.
  EXPECT_EQ(Read(l, 3), 0.0f);
  EXPECT_EQ(lines.Count("report: Warning: special LOD contains 2nd UV set."), 1);
  EXPECT_FALSE(level->HasUV2());
}

// ---- textures and materials ----------------------------------------------------------------

TEST(EditableModelFlags, PlainPaaNamesEarnTheirFlag) {
  // The suffix counts only in the file name: a_co as a folder leaves b.paa plain, and co.paa has
  // no underscore before it. A 000 bars the name both as a folder and at the start of the file
  // name.
  struct Case {
    const char *name;
    bool plain;
  } cases[] = {{"data\\wall.paa", true},     {"data\\wall_co.paa", false}, {"data\\wall_CO.PAA", false},
               {"data\\wall.pac", false},    {"data\\000\\wall.paa", false}, {"data\\x\\000wall.paa", false},
               {"co.paa", true},             {"data\\a_co\\b.paa", true}};
  for (const Case &c : cases) EXPECT_EQ(EditableModel::IsPlainPaaName(c.name), c.plain) << c.name;
}

TEST_F(EditableLevelTest, TextureQueriesAndNamesSetSpecialFlags) {
  WriteTexture("data\\blend.paa", TextureFile::PacFlagAlphaBlend);
  WriteTexture("data\\test_co.paa", TextureFile::PacFlagAlphaTest);
  WriteTexture("data\\plain.paa", 0);
  // The level spells the name in upper case, while the file and the expected texture name are in
  // lower case.
  Level l = Triangle("data\\BLEND.paa");
  for (const char *name : {"data\\test_co.paa", "data\\plain.paa", ""}) {
    l.faces.push_back(l.faces[0]);
    l.faces.back().texture = name;
  }
  EXPECT_EQ(Read(l), 0.0f);
  ASSERT_EQ(level->NFaces(), 4);
  // The mask picks three flags: 0x100 from an alpha blending texture, 0x200 from an alpha test
  // one, 0x20000 from a plain name. blend.paa earns the first and the last, test_co.paa only 0x200
  // because its suffix makes the name not plain.
  EXPECT_EQ(FaceSpecial(0) & 0x20300, 0x20100u);
  EXPECT_EQ(level->FaceProperties()[0].GetTexture()->GetName(), RStringB("data\\blend.paa"));
  EXPECT_EQ(FaceSpecial(1) & 0x20300, 0x200u);
  EXPECT_EQ(FaceSpecial(2) & 0x20300, 0x20000u);
  // Neither texture nor material: the default texture.
  EXPECT_EQ(level->FaceProperties()[3].GetTexture(), GetDefaultTexture());
  EXPECT_EQ(level->FaceProperties()[0].GetTexture(), level->FaceProperties()[0].GetTexture());
}

TEST_F(EditableLevelTest, MaterialPassesAreCopiedAndCyclesEnd) {
  WriteFile("data\\one.qzmat", "pixelShaderID=\"Normal\";\n");
  WriteFile("data\\two.qzmat", "nextPass=\"data\\two_b.qzmat\";\n");
  WriteFile("data\\two_b.qzmat", "pixelShaderID=\"Normal\";\n");
  WriteFile("data\\three.qzmat", "nextPass=\"data\\three_b.qzmat\";\n");
  WriteFile("data\\three_b.qzmat", "nextPass=\"data\\three_c.qzmat\";\n");
  WriteFile("data\\three_c.qzmat", "pixelShaderID=\"Normal\";\n");
  WriteFile("data\\loop.qzmat", "nextPass=\"data\\loop_b.qzmat\";\n");
  WriteFile("data\\loop_b.qzmat", "nextPass=\"data\\loop.qzmat\";\n");
  WriteFile("data\\self.qzmat", "nextPass=\"data\\self.qzmat\";\n");
  WriteFile("data\\through.qzmat", "pixelShaderID=\"Tree\";\n");
  struct Case {
    const char *material;
    int faces;
    // Each pass adds one copy of the face. A chain ends when it comes back to a material it
    // already holds: loop, loop_b and then loop again make two passes, and self makes one.
    int passesReported; // 0: no report
  } cases[] = {{"data\\one.qzmat", 1, 0},  {"data\\two.qzmat", 2, 0}, {"data\\three.qzmat", 3, 3},
               {"data\\loop.qzmat", 2, 0}, {"data\\self.qzmat", 1, 0}};
  for (const Case &c : cases) {
    Level l = Triangle("", c.material);
    // The selection names only face 0, but must grow with the copies, or the later passes would
    // not belong to the part.
    l.tags = {Selection("part", {1, 1, 1}, {1})};
    lines.lines.clear();
    EXPECT_EQ(Read(l), 0.0f) << c.material;
    EXPECT_EQ(level->NFaces(), c.faces) << c.material;
    EXPECT_EQ(level->NamedSel(0).Faces().Size(), c.faces) << c.material;
    EXPECT_EQ(lines.Has("More than 2-pass material used"), c.passesReported > 0) << c.material;
    if (c.passesReported) {
      EXPECT_EQ(lines.Count("report: More than 2-pass material used - data\\three.qzmat (3 passes)"), 1);
    }
    // A face with only a material has no texture.
    EXPECT_EQ(level->FaceProperties()[0].GetTexture(), nullptr);
  }
  Level through = Triangle("", "data\\THROUGH.qzmat");
  EXPECT_EQ(Read(through), 0.0f);
  EXPECT_EQ(FaceSpecial(0) & 0x200, 0x200u);
  EXPECT_EQ(level->FaceProperties()[0].GetMaterial()->GetName(), RStringB("data\\through.qzmat"));
}

// ---- tags --------------------------------------------------------------------------------

TEST_F(EditableLevelTest, SelectionsTakeWeightsAndWrongSizesAreReported) {
  Level l = Triangle();
  // Weight byte 1 means full and reads as 255, 128 reads as 128, and 0 leaves the point out, so
  // three points give two entries. Selections whose names begin with a minus sign or a dot are
  // dropped.
  l.tags = {Selection("part", {1, 0, 128}, {1}), Selection("-temp", {1, 1, 1}, {0}),
            Selection(".x", {1, 1, 1}, {0}), Selection("short", {1}, {}), Selection("-odd", {1}, {})};
  EXPECT_EQ(Read(l), 0.0f);
  ASSERT_EQ(level->NNamedSel(), 1);
  const NamedSelection &part = level->NamedSel(0);
  EXPECT_EQ(part.GetName(), RString("part"));
  ASSERT_EQ(part.Vertices().Size(), 2);
  EXPECT_EQ(part.Vertices().Weight(0), 255);
  EXPECT_EQ(part.Vertices().Weight(1), 128);
  EXPECT_EQ(part.Faces().Size(), 1);
  EXPECT_EQ(lines.Count("report: Invalid named selection short"), 1);
  // The size is checked before the name is, so a selection that would be dropped anyway is still
  // reported when it is too short.
  EXPECT_EQ(lines.Count("report: Invalid named selection -odd"), 1);
  EXPECT_EQ(lines.Count("report: Invalid named selection -temp"), 0);
  EXPECT_TRUE(level->HasLoadWarnings());
}

TEST_F(EditableLevelTest, PropertiesMaterialIndexMassAndPhases) {
  Level l = Triangle();
  l.tags = {Property("Autocenter", "ZERO"), MaterialIndex(0xFF, 0x1234ABCD, 0, 7), Mass({1, 2, 3}),
            p3dwriter::Animation(0.5f, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), Property("keyframe", "1")};
  l.resolution = 2;
  EXPECT_EQ(Read(l), 2.0f);
  EXPECT_EQ(level->GetNamedProperty("autocenter"), RString("zero"));
  // Each colour word is kept as text of eight hexadecimal digits with leading zeros.
  EXPECT_EQ(level->GetNamedProperty("__ambient"), RString("000000ff"));
  EXPECT_EQ(level->GetNamedProperty("__diffuse"), RString("1234abcd"));
  EXPECT_EQ(level->GetNamedProperty("__emissive"), RString("00000007"));
  ASSERT_EQ(masses.Size(), 3);
  EXPECT_EQ(masses[2], 3.0f);
  ASSERT_EQ(level->NPhases(), 1);
  // Phase positions are stored by vertex, while the tag lists them by point, so the lookup goes
  // through PointToVertex.
  EXPECT_EQ(level->Phases()[0].positions[level->PointToVertex()[2]].X(), 3.0f);
  EXPECT_FALSE(level->HasLoadWarnings());

  // Version 0: the mass is skipped with a log line; phases need "keyframe".
  l.tags = {Mass({4, 5, 6}), p3dwriter::Animation(0, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}})};
  masses.Clear();
  lines.lines.clear();
  EXPECT_EQ(Read(l, 0, 0), 2.0f);
  EXPECT_EQ(masses.Size(), 0);
  EXPECT_EQ(lines.Count("log: : Old mass no longer supported"), 1);
  EXPECT_EQ(lines.Count("report: Key frame animation, no 'keyframe' property"), 1);
}

TEST_F(EditableLevelTest, ShortKnownTagsAreSkippedWithTheWarningMark) {
  Level l = Triangle();
  l.tags = {Mass({1, 2}), Property("after", "yes")};
  masses.Clear();
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(masses.Size(), 0);
  EXPECT_TRUE(level->HasLoadWarnings());
  // Reading the property after the short mass shows that a bad tag is stepped over by its stated
  // size and does not shift the tags behind it.
  EXPECT_EQ(level->GetNamedProperty("after"), RString("yes"));
}

TEST_F(EditableLevelTest, MissingResolutionReadsZero) {
  Level l = Triangle();
  l.hasResolution = false;
  l.endOfFile = false;
  EXPECT_EQ(Read(l), 0.0f);
  EXPECT_EQ(level->NFaces(), 1);
}

// ---- refused data ------------------------------------------------------------------------

TEST_F(EditableLevelTest, CountsAndIndicesOutsideTheDataFailTheLevel) {
  struct Case {
    const char *what;
    Level level;
  };
  std::vector<Case> cases;
  Level bad = Triangle();
  // The triangle has points 0 to 2, so 3 is the first index outside.
  bad.faces[0].corners[2].point = 3;
  cases.push_back({"point index", bad});
  bad = Triangle();
  bad.faces[0].corners[1].normal = -1;
  cases.push_back({"normal index", bad});
  bad = Triangle();
  bad.faces[0].countOverride = 5;
  cases.push_back({"corner count", bad});
  bad = Triangle();
  // 2 to the power 31 does not fit a signed 32-bit integer, while the 0x7FFFFFFF used for the
  // points below does. A check for negative counts alone would miss the second one; counts have to
  // be held against the bytes that are left.
  bad.faceCount = int64_t(1) << 31;
  cases.push_back({"face count", bad});
  bad = Triangle();
  bad.pointCount = 0x7FFFFFFF;
  cases.push_back({"point count", bad});
  bad = Triangle();
  bad.faces.push_back(bad.faces[0]);
  // Two faces are written but three are announced, so the third is read from whatever follows
  // them.
  bad.faceCount = 3;
  cases.push_back({"face past the end", bad});
  for (const Case &c : cases) {
    lines.lines.clear();
    EXPECT_EQ(Read(c.level), -1.0f) << c.what;
    EXPECT_EQ(lines.Count("warning: Bad object."), 1) << c.what;
    // A refused level is left empty, not half filled.
    EXPECT_EQ(level->NFaces(), 0) << c.what;
    EXPECT_EQ(level->NVertex(), 0) << c.what;
  }
}

} // namespace
