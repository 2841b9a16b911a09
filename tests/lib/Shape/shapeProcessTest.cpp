// Level processing: clamp flags, vertex splitting and its limit, merging,
// vertex order, neighbours, face records, phases and the string readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeProcess.hpp"
#include "lib/Engine/txtBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::DummyEngineScope;
using banktest::FrameLines;

namespace {

// Appends a vertex at (x, y, z) with coordinates (u, v) and clip flags.
int Vertex(Shape &level, float x, float y, float z, float u = 0, float v = 0, uint32_t clip = 0) {
  // The normal is the same for every vertex, so a test can tell vertices apart only by position,
  // coordinates and clip flags.
  VertexData d;
  d.pos = Vector3P(x, y, z);
  d.norm = Vector3P(0, 1, 0);
  d.u = u;
  d.v = v;
  d.clip = clip;
  return level.AddVertexAppend(d);
}

// Faces are reached by offset, not by index: the walk starts at Begin() and calls Next() once per
// face to skip. Nothing checks for the end, so the index must be below the number of faces.
std::vector<int> Corners(const Shape &level, int face) {
  int o = level.Faces().Begin();
  for (int i = 0; i < face; ++i) o = level.Faces().Next(o);
  std::vector<int> out;
  for (int i = 0; i < level.Face(o).N(); ++i) out.push_back(level.Face(o).GetVertex(i));
  return out;
}

// Linear search by vertex index. The weight is written only on a match, so a caller that reads it
// afterwards has to initialise it.
bool Contains(const WeightedSelection &sel, int vertex, uint8_t *weight = nullptr) {
  for (int i = 0; i < sel.Size(); ++i)
    if (sel[i] == vertex) {
      if (weight) *weight = sel.Weight(i);
      return true;
    }
  return false;
}

// The size is passed along with the pointer because the test strings hold zero bytes that belong
// to the data.
QIStrStream Stream(const std::string &bytes) { return QIStrStream(bytes.data(), uint32_t(bytes.size())); }

} // namespace

// ---- clamp flags -------------------------------------------------------------------------

TEST(ShapeClampFlags, UnitRangeWithSlackDecidesPerTexture) {
  struct Case {
    float maxU;
    uint32_t expected;
  };
  // Only the U range varies; V stays at 0 to 1. A U of 1.0078 still yields both bits of 0xC000,
  // while 1.01 drops 0x4000 and keeps 0x8000, so the tolerated overshoot ends somewhere between
  // the two.
  const Case cases[] = {{1.0f, 0xC000}, {1.0078f, 0xC000}, {1.01f, 0x8000}, {2.0f, 0x8000}};
  DummyEngineScope scope;
  Ref<Texture> texture = scope.Bank()->Load("data\\wall.paa");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maxU);
    Ref<Shape> level = new Shape;
    level->TexCoord(0).Init(0, 0, c.maxU, 1);
    Vertex(*level, 0, 0, 0, 0, 0);
    Vertex(*level, 1, 0, 0, c.maxU, 0);
    Vertex(*level, 0, 0, 1, 0, 1);
    Vertex(*level, 1, 0, 1, 0.5f, 0.5f);
    level->Textures().Add(texture);
    SectionProperties textured, plain, decided;
    textured.SetTexture(texture);
    decided.SetTexture(texture);
    // This face arrives with 0x4000 already set. Though it shares the texture with the first two
    // faces, its flags must come out unchanged for each range.
    decided.SetSpecial(0x4000);
    level->AddFace(Poly{0, 1, 2}, textured);
    // The corners used here have U values 0, 0.5 and 0, inside the unit range even when maxU is 2.
    // The record must still match that of the first face, since one result is reached for all
    // undecided faces of a texture.
    level->AddFace(Poly{2, 3, 0}, textured);
    // Without a texture there is no range to judge, and the face is expected to get 0x2000
    // whatever maxU is.
    level->AddFace(Poly{0, 1, 2}, plain);
    level->AddFace(Poly{0, 1, 2}, decided);
    level->ComputeClampFlags();
    const auto &records = level->FaceProperties();
    EXPECT_EQ(records[0].Special(), c.expected);
    EXPECT_EQ(records[1].Special(), c.expected);
    EXPECT_EQ(records[2].Special(), 0x2000u);
    EXPECT_EQ(records[3].Special(), 0x4000u);
  }
}

TEST(ShapeClampFlags, TextureMissingFromTheListIsReported) {
  DummyEngineScope scope;
  Ref<Shape> level = new Shape;
  Vertex(*level, 0, 0, 0);
  Vertex(*level, 1, 0, 0);
  Vertex(*level, 0, 0, 1);
  SectionProperties textured;
  // The texture comes from the bank but is never added to level->Textures(), which is the list
  // ComputeClampFlags() works from.
  textured.SetTexture(scope.Bank()->Load("data\\lost.paa"));
  level->AddFace(Poly{0, 1, 2}, textured);
  // Created just before the call, so the counts below cover the reports of ComputeClampFlags() and
  // not those of the setup.
  FrameLines frame;
  level->ComputeClampFlags();
  // The face is left with no flags at all, and the missing texture is reported once at each of two
  // places.
  EXPECT_EQ(level->FaceProperties()[0].Special(), 0u);
  EXPECT_EQ(frame.Count("error: lib/Shape/Shape(2594) : Texture?"), 1);
  EXPECT_EQ(frame.Count("error: lib/Shape/Shape(2626) : Texture?"), 1);
}

// ---- splitting shared vertices -----------------------------------------------------------

TEST(ShapeSplitVertices, SecondUseGetsACopyWithItsAttributes) {
  Ref<Shape> level = new Shape;
  // U grows by 0.1 per vertex and X by 1, so a copy taken from the wrong vertex would show in
  // either value.
  for (int i = 0; i < 6; ++i) Vertex(*level, float(i), 0, 0, 0.1f * float(i), 0);
  level->AddFaceOnly(Poly{0, 1, 5});
  // Vertex 5 is the only corner the two faces share, so exactly one copy is expected and the count
  // goes from 6 to 7.
  level->AddFaceOnly(Poly{2, 3, 5});
  // Points are numbered from 10, so vertex 5 belongs to point 15 and a point cannot be mistaken
  // for a vertex index.
  for (int i = 0; i < 6; ++i) level->VertexToPoint().Add(int16_t(10 + i));
  NamedSelection sel{RString("part")};
  short indices[] = {5, 1};
  // Weights run parallel to the indices: vertex 5 has 100 and vertex 1 has 254. The copy of vertex
  // 5 must join the selection with 100.
  uint8_t weights[] = {100, 254};
  sel.Vertices().Set(indices, weights, 2);
  level->AddNamedSel(sel);
  AnimationPhase phase;
  // A phase holds one position per vertex, so it has to grow together with the vertex table or
  // index 6 would lie past its end.
  for (int i = 0; i < 6; ++i) phase.positions.Add(Vector3P(0, float(i), 0));
  level->Phases().Add(phase);

  ASSERT_TRUE(level->SplitSharedVertices());
  ASSERT_EQ(level->NVertex(), 7);
  // The first face to use a vertex keeps the original; only the later face is redirected to the
  // copy.
  EXPECT_EQ(Corners(*level, 0), (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(Corners(*level, 1), (std::vector<int>{2, 3, 6}));
  EXPECT_EQ(level->Pos(6), level->Pos(5));
  EXPECT_EQ(level->TexCoord(0).Pairs()[6], level->TexCoord(0).Pairs()[5]);
  uint8_t weight = 0;
  EXPECT_TRUE(Contains(level->NamedSel(0).Vertices(), 6, &weight));
  EXPECT_EQ(weight, 100);
  EXPECT_EQ(level->VertexToPoint()[6], 15);
  EXPECT_EQ(level->Phases()[0].positions[6], Vector3P(0, 5, 0));
}

TEST(ShapeSplitVertices, VertexLimitStopsWithoutWrappedIndices) {
  Ref<Shape> level = new Shape;
  // Indices now run from 0 to 32766. One more vertex would make the count 32768, which the
  // condition in the reported message refuses, so no copy can be made for vertex 2, the corner
  // shared by both faces.
  ASSERT_TRUE(level->Resize(32767));
  level->AddFaceOnly(Poly{0, 1, 2});
  level->AddFaceOnly(Poly{2, 3, 4});
  FrameLines frame;
  EXPECT_EQ(level->DuplicateVertex(0), -1);
  // The split gives up with false instead of storing a bad index, and the vertex count stays as it
  // was.
  EXPECT_FALSE(level->SplitSharedVertices());
  EXPECT_EQ(level->NVertex(), 32767);
  for (int face = 0; face < 2; ++face)
    for (int v : Corners(*level, face)) EXPECT_LT(v, 32767);
  // An ASSERT, because the next line reads lines[0], which must exist.
  ASSERT_FALSE(frame.lines.empty());
  EXPECT_NE(frame.lines[0].find("'_nVertex < 32768'"), std::string::npos);
}

// ---- merging -----------------------------------------------------------------------------

TEST(ShapeMerge, UnionOfRangesAndSharedVertices) {
  Ref<Shape> target = new Shape;
  target->TexCoord(0).Init(0, 0, 1, 1);
  Vertex(*target, 0, 0, 0, 0, 0);
  Vertex(*target, 1, 0, 0, 1, 0);
  Vertex(*target, 0, 0, 1, 0.3f, 1);
  target->AddFaceWithSection(Poly{0, 1, 2}, SectionProperties());

  Ref<Shape> src = new Shape;
  // The U range here is twice as wide as the target's. The union is 0 to 2, so coordinates already
  // stored in the target have to be expressed again in the wider range.
  src->TexCoord(0).Init(0, 0, 2, 1);
  // Moved by (1, 0, 0): its first vertex lands on target vertex 1.
  Vertex(*src, 0, 0, 0, 1, 0);
  // Becomes target vertex 3 at (2, 0, 0) after the move. The first source vertex matches target
  // vertex 1 in position and coordinates and is reused, giving 3 + 3 - 1 = 5 vertices.
  Vertex(*src, 1, 0, 0, 2, 0);
  Vertex(*src, 0, 0, 1, 1.5f, 1);
  src->AddFaceWithSection(Poly{0, 1, 2}, SectionProperties());

  Matrix4P m = MIdentity;
  m.SetPosition(Vector3P(1, 0, 0));
  target->Merge(*src, m);
  EXPECT_EQ(target->TexCoord(0).MaxU(), 2.0f);
  ASSERT_EQ(target->NVertex(), 5);
  EXPECT_EQ(Corners(*target, 1), (std::vector<int>{1, 3, 4}));
  // The tolerance is one step of a range 2 wide divided into 32767 parts, about 0.00006. The
  // target's 0.3 must survive the change of range within that error.
  const float step = 2.0f / 32767;
  EXPECT_NEAR(target->U(2), 0.3f, step);
  EXPECT_NEAR(target->U(4), 1.5f, step);
  EXPECT_EQ(target->Pos(3), Vector3P(2, 0, 0));
  // Both faces have default properties, so the merged face extends the existing section rather
  // than opening a second one, and the section must end where the faces end.
  ASSERT_EQ(target->NSections(), 1);
  EXPECT_EQ(target->GetSection(0).end, target->Faces().End());
}

// ---- vertex order ------------------------------------------------------------------------

TEST(ShapeSortVertices, ByMaskedClipThenPointAndEverythingRenumbered) {
  Ref<Shape> level = new Shape;
  Vertex(*level, 0, 0, 0, 0, 0, 0x00200000);
  Vertex(*level, 1, 0, 0, 0, 0, 0x00100000 | 0x7);
  Vertex(*level, 2, 0, 0, 0, 0, 0x00100000);
  level->VertexToPoint().Add(0);
  level->VertexToPoint().Add(9);
  level->VertexToPoint().Add(4);
  // Point 0 maps to vertex 0 and point 1 to vertex 2. After sorting, old vertex 2 sits at index 0,
  // so the entry for point 1 must read 0.
  level->PointToVertex().Add(0);
  level->PointToVertex().Add(2);
  level->AddFaceOnly(Poly{0, 1, 2});
  NamedSelection sel{RString("s")};
  short indices[] = {0};
  sel.Vertices().Set(indices, nullptr, 1);
  level->AddNamedSel(sel);
  AnimationPhase phase;
  for (int i = 0; i < 3; ++i) phase.positions.Add(Vector3P(float(i), 1, 0));
  level->Phases().Add(phase);

  level->SortVertices();
  // Old order 2 (clip 1, point 4), 1 (clip 1, point 9), 0 (clip 2).
  EXPECT_EQ(level->Pos(0), Vector3P(2, 0, 0));
  EXPECT_EQ(level->Pos(1), Vector3P(1, 0, 0));
  EXPECT_EQ(level->Pos(2), Vector3P(0, 0, 0));
  // The whole clip word travels with its vertex, including the low bits 0x7 that came with old
  // vertex 1.
  EXPECT_EQ(level->Clip(1), 0x00100007u);
  // Renumbering is 0 to 2, 1 to 1 and 2 to 0. The face {0, 1, 2} therefore reads {2, 1, 0} and
  // still joins the same positions in the same order.
  EXPECT_EQ(Corners(*level, 0), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(level->VertexToPoint()[0], 4);
  EXPECT_EQ(level->PointToVertex()[1], 0);
  EXPECT_EQ(level->NamedSel(0).Vertices()[0], 2);
  // Phase rows are reordered like the vertices: row 0 now holds what was row 2, (2, 1, 0).
  EXPECT_EQ(level->Phases()[0].positions[0], Vector3P(2, 1, 0));
}

// ---- neighbours and face records ---------------------------------------------------------

TEST(ShapeNeighbours, RecordsAroundFacesAndDegenerateWarning) {
  Ref<Shape> level = new Shape;
  Vertex(*level, 0, 0, 0);
  Vertex(*level, 1, 0, 0);
  Vertex(*level, 0, 0, 1);
  Vertex(*level, 0, 0, 1); // same place as vertex 2
  level->AddFaceOnly(Poly{0, 1, 2});
  // Corners 2 and 3 lie at the same place, which makes this face degenerate.
  level->AddFaceOnly(Poly{0, 2, 3});
  level->SetSingleSection(SectionProperties());
  AutoArray<Vector3P> source;
  // These positions differ from the level's own, so the records show which set they were filled
  // from: prevValue is (2, 0, 0) from here, whereas vertex 2 of the level is at (0, 0, 1).
  for (int i = 0; i < 4; ++i) source.Add(Vector3P(float(i), 0, 0));
  AutoArray<NeighbourRecord> out;
  LODShape model;
  model.SetName(RString("box"));
  FrameLines frame;
  level->BuildNeighbours(source, out, &model, 1.0f);
  ASSERT_EQ(out.Size(), 4);
  // Vertex 0 is in both faces. The neighbours 1 and 2 come from the first face; the second would
  // have given 2 and 3.
  EXPECT_EQ(out[0].next, 1);
  EXPECT_EQ(out[0].prev, 2);
  EXPECT_EQ(out[0].prevValue, Vector3P(2, 0, 0));
  EXPECT_EQ(out[3].next, 0);
  // In its only face, vertex 3 comes after vertex 2. A 0 here instead of 2 shows that the
  // degenerate face filled in no neighbours.
  EXPECT_EQ(out[3].prev, 0);
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"report: Warning: Degenerated faces found in model box:1 "}));
}

TEST(ShapeFullFaces, RecordsCarryPointsAndProperties) {
  Ref<Shape> level = new Shape;
  Vertex(*level, 0, 0, 0);
  Vertex(*level, 1, 0, 0);
  Vertex(*level, 0, 0, 1);
  level->VertexToPoint().Add(7);
  level->VertexToPoint().Add(8);
  level->VertexToPoint().Add(9);
  SectionProperties p;
  p.SetSpecial(0x40);
  level->AddFace(Poly{2, 1, 0}, p);
  // Added without properties, so there is no record to copy for this face and its full record
  // falls back to empty flags.
  level->AddFaceOnly(Poly{0, 1, 2});
  AutoArray<FullFace> faces;
  level->MakeFullFaces(faces, false);
  ASSERT_EQ(faces.Size(), 2);
  EXPECT_EQ(faces[0].properties.Special(), 0x40u);
  EXPECT_EQ(faces[1].properties.Special(), 0u);
  EXPECT_EQ(faces[0].nVertex, 3);
  // The first corner of {2, 1, 0} is vertex 2, which belongs to point 9. Points start at 7 so that
  // the two fields cannot be confused.
  EXPECT_EQ(faces[0].vertices[0].point, 9);
  EXPECT_EQ(faces[0].vertices[0].vertex, 2);
  EXPECT_EQ(faces[0].vertices[0].pos, Vector3P(0, 0, 1));
}

// ---- phases and faces --------------------------------------------------------------------

TEST(ShapePhases, EqualTimesKeepInsertionOrder) {
  Shape level;
  for (auto [time, tag] : std::vector<std::pair<float, float>>{{0.5f, 1}, {0.2f, 2}, {0.5f, 3}, {0.2f, 4}, {0.9f, 5}}) {
    AnimationPhase p;
    p.time = time;
    // The tag is stored as the X of the only position and identifies the phase after sorting.
    // Phases 2 and 4 share time 0.2, and 1 and 3 share 0.5; each pair must keep its order.
    p.positions.Add(Vector3P(tag, 0, 0));
    level.AddPhase(p);
  }
  std::vector<float> tags;
  for (const AnimationPhase &p : level.Phases()) tags.push_back(p.positions[0].X());
  EXPECT_EQ(tags, (std::vector<float>{2, 4, 1, 3, 5}));
}

TEST(ShapeFaces, ReverseFaceByVertexCount) {
  struct Case {
    std::vector<int> in, out;
  };
  // Each result runs round the face the opposite way, but the starting corner differs: three
  // corners swap the first two, four swap within each pair, and five are reversed end to end.
  const Case cases[] = {{{1, 2, 3}, {2, 1, 3}}, {{1, 2, 3, 4}, {2, 1, 4, 3}}, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}};
  for (const Case &c : cases) {
    Poly poly;
    poly.SetN(int(c.in.size()));
    for (size_t i = 0; i < c.in.size(); ++i) poly.Set(int(i), c.in[i]);
    ReverseFace(poly);
    std::vector<int> got;
    for (int i = 0; i < poly.N(); ++i) got.push_back(poly.GetVertex(i));
    EXPECT_EQ(got, c.out);
  }
}

// ---- strings of the editable file --------------------------------------------------------

TEST(EditableStrings, LongTagNameIsCutAndReportedPerExtraCharacter) {
  // A leading byte 1 announces a zero-terminated name, followed by a four-byte length with the low
  // byte first. The pieces with zeros are built with explicit sizes, since a plain literal would
  // stop at the first zero.
  std::string bytes = "\x01" + std::string(2000, 'n') + std::string("\0", 1) + std::string("\x05\x00\x00\x00", 4);
  QIStrStream in = Stream(bytes);
  RString name;
  int32_t length = 0;
  FrameLines frame;
  ASSERT_TRUE(ReadTagName(in, name, length));
  EXPECT_EQ(std::string(name.Data()), std::string(1024, 'n'));
  EXPECT_EQ(length, 5);
  // 2000 characters less the 1024 kept leaves 976, with one report for each. The length still
  // reads as 5, so the surplus was consumed and not left in the stream.
  EXPECT_EQ(frame.lines.size(), 976u);
  // The test frame keeps the first 1023 characters of a line.
  EXPECT_EQ(frame.lines[0].rfind("report: Too long tag (selection) name nnnn", 0), 0u);
}

TEST(EditableStrings, FixedTagFieldAndShortData) {
  // With no leading byte 1, the name fills a fixed field of 5 + 59 = 64 bytes padded with zeros,
  // and the length follows it.
  std::string field = "wheel" + std::string(59, '\0');
  std::string bytes = field + std::string("\x10\x00\x00\x00", 4);
  QIStrStream in = Stream(bytes);
  RString name;
  int32_t length = 0;
  ASSERT_TRUE(ReadTagName(in, name, length));
  EXPECT_STREQ(name.Data(), "wheel");
  EXPECT_EQ(length, 16);
  // The stream is used up, so this read fails and also clears the name left from the previous one.
  EXPECT_FALSE(ReadTagName(in, name, length));
  // Data() may be null for an empty string, and std::string must not be built from a null pointer.
  EXPECT_EQ(name.Data() ? std::string(name.Data()) : std::string(), "");

  // Three ways to run short: a marked name without its closing zero, 10 of the 64 field bytes, and
  // 2 of the 4 length bytes. The first literal is written in two parts because "ab" would
  // otherwise be read as hex digits of the escape.
  for (const std::string &cut : {std::string("\x01" "ab"), field.substr(0, 10), field + "\x01\x02"}) {
    QIStrStream shortIn = Stream(cut);
    // Preset so that the test can see a failed read clear the name rather than leave the old
    // value.
    name = RString("old");
    EXPECT_FALSE(ReadTagName(shortIn, name, length));
    EXPECT_EQ(name.Data() ? std::string(name.Data()) : std::string(), "");
  }
}

TEST(EditableStrings, StringOverflowAndReadError) {
  std::string bytes = std::string(5000, 's') + std::string("\0", 1) + "end";
  QIStrStream in = Stream(bytes);
  RString out;
  FrameLines frame;
  EXPECT_TRUE(ReadString(in, out));
  // The result is cut to 4095 characters with a single report, unlike the tag name, which reports
  // each extra character.
  EXPECT_EQ(std::string(out.Data()).size(), 4095u);
  EXPECT_EQ(frame.lines.size(), 1u);
  EXPECT_EQ(frame.lines[0].rfind("report: String overflow: sss", 0), 0u);
  // Dropped so that the last check sees only the reports of the second read.
  frame.lines.clear();
  // The stream now stands at "end", so the cut string was skipped up to its zero. No zero follows
  // "end", so the read fails, yet the characters read are still handed back.
  EXPECT_FALSE(ReadString(in, out));
  EXPECT_STREQ(out.Data(), "end");
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"error: lib/Shape/Shape(630) : File read error"}));
}
