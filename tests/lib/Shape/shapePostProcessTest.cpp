// Whole editable models read level by level as the model loader does
// (a first reading, a second one with the special flags of the
// resolution, AddShape, PostProcessLevel, then BuildComponents): shadow
// volumes, proxies, two-sided foliage, shadow-buffer textures, sections,
// bone sections, convex components and centres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "img/TextureFile/textureFormat.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/modelConfig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/flaggedTexture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using namespace p3dwriter;
using banktest::FrameLines;

namespace {

// Reads every level of an editable file into the model the way the model
// loader does; false when a level or its processing fails.
bool LoadModel(LODShape &model, const std::string &bytes, const ShapeLoadParams &params = {}) {
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  char magic[4] = {};
  // These defaults describe a bare level with no container header: version 0 and one level. MLOD
  // replaces both, version first and then count, while NLOD has a count only.
  int32_t version = 0, count = 1;
  if (in.Read(magic, 4) == 4 && memcmp(magic, "MLOD", 4) == 0) {
    in.Read(&version, 4);
    in.Read(&count, 4);
  } else if (memcmp(magic, "NLOD", 4) == 0) {
    in.Read(&count, 4);
  } else {
    in.SeekG(0);
  }
  for (int i = 0; i < count; ++i) {
    // The start is kept because the special flags depend on the resolution, which is known only
    // after a complete reading. When there are flags, and faces for them to act on, the stream
    // returns here and a fresh Shape takes the place of the first one.
    uint32_t start = in.TellG();
    Ref<Shape> level = new Shape;
    float r = level->LoadEditableLevel(in, false, version, 0, model._massArray, &model, i);
    if (r < 0) return false;
    int special = LODShape::EditableSpecialFlags(r);
    if (special && level->NFaces() > 0) {
      in.SeekG(start);
      level = new Shape;
      r = level->LoadEditableLevel(in, false, version, special, model._massArray, &model, i);
      if (r < 0) return false;
    }
    int index = model.AddShape(level, r);
    // Uses the index that AddShape gave, not i, and passes no model configuration; a test that
    // needs sections from model.cfg has to run these steps itself.
    if (!model.PostProcessLevel(level, index, r, nullptr, params, special)) return false;
  }
  model.BuildComponents();
  return true;
}

// A closed tetrahedron (four triangles, outward winding in the file).
Level Tetrahedron() {
  Level l;
  l.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}};
  l.faces = TetrahedronFaces();
  return l;
}

// A box of twelve triangles over eight corners.
Level Box(float size = 1) {
  Level l;
  // The bits of i choose the corner: bit 0 gives x, bit 1 y and bit 2 z, so corner 5 of a unit box
  // is (1, 0, 1).
  for (int i = 0; i < 8; ++i) l.points.push_back(Point{size * float(i & 1), size * float((i >> 1) & 1), size * float(i >> 2)});
  l.normals = {{0, 1, 0}};
  // Each side is split along the line from its first corner: {0, 1, 3, 2} gives the triangles 0,
  // 1, 3 and 0, 3, 2. The order of the sides matters, as tests take faces 0 and 1 to be one whole
  // side.
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto &q : quads)
    for (int t = 0; t < 2; ++t) {
      Face f;
      f.corners = {{q[0], 0, 0, 0}, {q[1 + t], 0, 0, 0}, {q[2 + t], 0, 0, 0}};
      l.faces.push_back(f);
    }
  return l;
}

class PostProcessTest : public ::testing::Test {
protected:
  // The material bank and Pars are global, so what one test loads or parses could reach the next.
  // TearDown runs before the members are destroyed, so the engine scope still exists at this
  // point.
  void TearDown() override {
    GTexMaterialBank().FlushUnused();
    Pars().Clear();
  }
  // This member hides p3dwriter::WriteFile inside the tests, so they name the namespace when they
  // want the model writer.
  void WriteFile(const std::string &dataName, const std::string &text) {
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    scope.dir.Write(host, text);
  }
  int Count(const std::string &prefix) const {
    int n = 0;
    for (const std::string &l : lines.lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  banktest::DummyEngineScope scope;
  FrameLines lines;
  LODShape model;
};

// ---- shadow volumes ----------------------------------------------------------------------

TEST_F(PostProcessTest, ClosedTetrahedronGetsTwoFinsPerEdge) {
  Level l = Tetrahedron();
  l.resolution = 10000;
  ASSERT_TRUE(LoadModel(model, p3dwriter::WriteFile("MLOD", {l})));
  Shape *level = model.LevelShape(0);
  // Four triangles have 12 sides, and each edge is shared by two of them, so there are 6 edges;
  // two fins for each add 12 faces to the 4. The fins reuse the corner vertices, so the vertex
  // count stays at 4 times 3.
  EXPECT_EQ(level->NFaces(), 4 + 12);
  EXPECT_FALSE(lines.Has("Opposite edge"));
  // Every corner has a vertex of its own.
  EXPECT_EQ(level->NVertex(), 12);
  for (int s = 0; s < level->NSections(); ++s) {
    EXPECT_EQ(level->GetSection(s).GetTexture(), nullptr);
    // Of the special flags, only 0x10000000 and 0x20 may be set; the mask leaves any other bit to
    // fail the comparison.
    EXPECT_EQ(level->GetSection(s).Special() & ~0x10000020u, 0u);
  }
}

TEST_F(PostProcessTest, OpenShadowVolumeQuadsAndSecondSetAreReported) {
  Level box = Box();
  // The first two faces form one side of the box. Their shared diagonal goes with them, while the
  // side's four outer edges each keep one face, hence four reports.
  box.faces.erase(box.faces.begin(), box.faces.begin() + 2); // open: four edges lack a partner
  box.resolution = 10000;
  ASSERT_TRUE(LoadModel(model, p3dwriter::WriteFile("NLOD", {box})));
  EXPECT_EQ(Count("report: Error: : Opposite edge to P("), 4);

  LODShape quads;
  Level grid = Grid(1, 1);
  grid.tags = {UVSet(1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})};
  grid.resolution = 10000;
  lines.lines.clear();
  ASSERT_TRUE(LoadModel(quads, WriteLevel(grid)));
  EXPECT_EQ(lines.Count("report: Error: : Shadow polygon doesn't have 3 vertices - it has not been considered."), 1);
  EXPECT_FALSE(quads.LevelShape(0)->HasUV2());
}

TEST_F(PostProcessTest, ShadowVolumeDropsASecondSet) {
  // The level is read by hand, without post-processing, so the second set is still there to be
  // seen before CheckShadowVolume is called directly. The set has one pair for each face corner, 4
  // times 3.
  Level l = Tetrahedron();
  std::vector<std::pair<float, float>> pairs(12, {0.5f, 0.5f});
  l.tags = {UVSet(1, pairs)};
  std::string bytes = WriteLevel(l);
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  Ref<Shape> level = new Shape;
  AutoArray<float> masses;
  ASSERT_EQ(level->LoadEditableLevel(in, false, 257, 0, masses, &model, 0), 0.0f);
  ASSERT_TRUE(level->HasUV2());
  level->CheckShadowVolume(true, "thing");
  EXPECT_EQ(lines.Count("report: Warning: thing: Shadow volume LOD contains 2nd UV set."), 1);
  EXPECT_FALSE(level->HasUV2());
  EXPECT_EQ(level->NFaces(), 16);
}

// ---- proxies -----------------------------------------------------------------------------

TEST_F(PostProcessTest, ProxyTrianglesBecomeProxyObjects) {
  // The corner at the right angle gives the position, the shorter side from it the direction and
  // the longer side the up vector. The side along Z is 2 long: with b at length 1 the direction
  // follows b, with b at length 3 it follows Z.
  struct Case {
    Point b;
    Vector3P direction, up;
  } cases[] = {{{0, 1, 0}, Vector3P(0, 1, 0), Vector3P(0, 0, 1)}, {{0, 3, 0}, Vector3P(0, 0, 1), Vector3P(0, 1, 0)}};
  for (const Case &c : cases) {
    Level l = Grid(1, 1);
    size_t base = l.points.size();
    l.points.push_back({0, 0, 0});
    l.points.push_back(c.b);
    l.points.push_back({0, 0, 2});
    l.faces.push_back(Face{{{int32_t(base), 0, 0, 0}, {int32_t(base + 1), 0, 0, 0}, {int32_t(base + 2), 0, 0, 0}},
                           0, "", "", -1});
    // Sized after the three points and the face were added, so the lists match the level: 7 points
    // and 2 faces. Only the proxy's own entries are set.
    std::vector<uint8_t> points(l.points.size(), 0), faces(l.faces.size(), 0);
    points[base] = points[base + 1] = points[base + 2] = 1;
    faces.back() = 1;
    l.tags = {Selection("proxy:abc.02", points, faces)};
    LODShape m;
    ASSERT_TRUE(LoadModel(m, WriteLevel(l)));
    Shape *level = m.LevelShape(0);
    ASSERT_EQ(level->Proxies().Size(), 1);
    const ProxyObject &proxy = *level->Proxies()[0];
    EXPECT_EQ(proxy.name, RString("abc"));
    EXPECT_EQ(proxy.id, 2);
    EXPECT_GE(proxy.section, 0);
    EXPECT_LT(proxy.transform.Position().Distance2(Vector3P(0, 0, 0)), 1e-10f);
    EXPECT_LT(proxy.transform.Direction().Distance2(c.direction), 1e-10f);
    EXPECT_LT(proxy.transform.DirectionUp().Distance2(c.up), 1e-10f);
    EXPECT_EQ(level->GetSection(proxy.section).Special() & 0x10000000u, 0x10000000u);
  }
  Level bad = Grid(1, 1);
  // A selection over the four corners of a quad is no proxy triangle: it is reported and gives no
  // object, but the load still succeeds.
  bad.tags = {Selection("proxy:four", {1, 1, 1, 1}, {1})};
  LODShape m;
  lines.lines.clear();
  ASSERT_TRUE(LoadModel(m, WriteLevel(bad)));
  EXPECT_EQ(m.LevelShape(0)->Proxies().Size(), 0);
  EXPECT_EQ(lines.Count("report: :0: Bad proxy object definition proxy:four"), 2);
}

// ---- two-sided faces, shadow buffers, empty levels -------------------------------------------

TEST_F(PostProcessTest, TreeLevelKeepsOneOfTwoOppositeFaces) {
  WriteFile("data\\leaf.qzmat", "vertexShaderID=\"Tree\";\n");
  Level l;
  l.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}, {0, -1, 0}};
  // The second face has the same three points in reverse order with the opposite normal, and each
  // point keeps its texture coordinates, so the pair is one leaf seen from both sides.
  l.faces = {Face{{{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}}, 0, "", "data\\leaf.qzmat", -1},
             Face{{{2, 1, 0, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}}, 0, "", "data\\leaf.qzmat", -1}};
  ASSERT_TRUE(LoadModel(model, WriteLevel(l)));
  Shape *level = model.LevelShape(0);
  EXPECT_EQ(level->NFaces(), 1);
  ASSERT_EQ(level->NSections(), 1);
  EXPECT_EQ(level->GetSection(0).Special() & 0x1000u, 0x1000u);
}

TEST_F(PostProcessTest, ShadowBufferLevelKeepsOnlyAlphaTextures) {
  for (auto [name, flags] : {std::pair<const char *, uint32_t>{"data\\cut.paa", TextureFile::PacFlagAlphaTest},
                             {"data\\solid.paa", 0}}) {
    WriteFile(name, flaggedtexture::TextureBytes(flags));
  }
  Level l = Grid(2, 1);
  l.faces[0].texture = "data\\cut.paa";
  l.faces[1].texture = "data\\solid.paa";
  l.resolution = 11000;
  ASSERT_TRUE(LoadModel(model, WriteLevel(l)));
  Shape *level = model.LevelShape(0);
  // The two quads differ only in their texture. The solid one must lose it, so exactly one
  // textured section may remain, and only that one is asked for the 0x200 flag.
  int textured = 0;
  for (int s = 0; s < level->NSections(); ++s) {
    const ShapeSection &sec = level->GetSection(s);
    if (sec.GetTexture()) {
      ++textured;
      EXPECT_EQ(sec.GetTexture()->GetName(), RStringB("data\\cut.paa"));
      EXPECT_EQ(sec.Special() & 0x200u, 0x200u);
    }
    EXPECT_EQ(sec.GetMaterial(), nullptr);
  }
  EXPECT_EQ(textured, 1);
}

TEST_F(PostProcessTest, EmptyVisualLevelAndLevelWarningsAreReported) {
  Level first = Triangle(), empty;
  first.version = 0x101;
  empty.resolution = 1;
  ASSERT_TRUE(LoadModel(model, p3dwriter::WriteFile("MLOD", {first, empty})));
  EXPECT_EQ(lines.Count("log: Error: Empty LOD (1) detected in shape "), 1);
  EXPECT_EQ(lines.Count("report: Warnings in :0"), 1);
}

TEST_F(PostProcessTest, SectionMaterialsComeFromTheTextureTable) {
  const char config[] = "class CfgMaterials { class plain {}; };\n"
                        "class CfgTextureToMaterial { class A { textures[]={\"data\\wall.paa\"}; material=\"#plain\"; }; };\n";
  ASSERT_EQ(Pars().ParseText(config, sizeof config - 1, "config.cpp"), LSOK);
  scope.WriteTexture("data\\wall.paa");
  // The face names a texture but no material; the material comes from the class that lists this
  // texture, whose #plain refers to the class of that name in CfgMaterials.
  Level l = Triangle("data\\wall.paa");
  ASSERT_TRUE(LoadModel(model, WriteLevel(l)));
  ASSERT_EQ(model.LevelShape(0)->NSections(), 1);
  TexMaterial *m = model.LevelShape(0)->GetSection(0).GetMaterial();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->GetName().Data(), "#plain");
}

TEST_F(PostProcessTest, DeclarationThatNeedsASecondSetWithoutOneIsReported) {
  scope.WriteTexture("data\\t1.paa");
  WriteFile("data\\two.qzmat", "class stage1 { texture=\"data\\t1.paa\"; uvSource=\"tex1\"; };\n");
  Level l = Triangle("", "data\\two.qzmat");
  ASSERT_TRUE(LoadModel(model, WriteLevel(l)));
  EXPECT_EQ(lines.Count("report: Warning: :0: 2nd UV set needed, but not defined"), 1);

  // With the set the warning stays away.
  LODShape withSet;
  l.tags = {UVSet(1, {{0, 0}, {1, 0}, {0, 1}})};
  lines.lines.clear();
  ASSERT_TRUE(LoadModel(withSet, WriteLevel(l)));
  EXPECT_FALSE(lines.Has("2nd UV set needed"));
}

// ---- sections ----------------------------------------------------------------------------

TEST_F(PostProcessTest, SelectionsNamedInSectionsCoverWholeSections) {
  WriteFile("data\\model.cfg", "class CfgModels { class thing { sections[] = {\"door\"}; }; };\n");
  ModelConfig config("data\\thing.p3d");
  ASSERT_TRUE(config.GetModelClass());
  Level l = Grid(4, 1);
  // Grid(4, 1) has 5 by 2 points, hence the 10 point entries, and the selection takes faces 1 and
  // 2 of the four. Once the outside faces have moved to the front, the selection's faces are
  // numbers 2 and 3.
  l.tags = {Selection("door", std::vector<uint8_t>(10, 0), {0, 1, 1, 0})};
  std::string bytes = WriteLevel(l);
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  Ref<Shape> level = new Shape;
  AutoArray<float> masses;
  ASSERT_EQ(level->LoadEditableLevel(in, false, 257, 0, masses, &model, 0), 0.0f);
  int index = model.AddShape(level, 0);
  ASSERT_TRUE(model.PostProcessLevel(level, index, 0, &config, ShapeLoadParams(), 0));
  // The faces outside come first, then the selection's two faces, each run
  // a section of its own although their properties are equal.
  ASSERT_EQ(level->NSections(), 2);
  EXPECT_EQ(level->GetSection(1).end - level->GetSection(1).beg, 2 * 10);
  const NamedSelection &door = level->NamedSel(0);
  std::vector<int> faces;
  for (int i = 0; i < door.Faces().Size(); ++i) faces.push_back(door.Faces()[i]);
  EXPECT_EQ(faces, (std::vector<int>{2, 3}));
  ASSERT_EQ(door.Sections().Size(), 1);
  EXPECT_EQ(door.Sections()[0], 1);
}

// ---- bone sections -----------------------------------------------------------------------

class BoneSectionTest : public PostProcessTest {
protected:
  // A skeleton of n unparented bones "b0".."bn-1" under a unique name.
  Ref<Skeleton> MakeSkeleton(int n) {
    std::string bones;
    for (int i = 0; i < n; ++i) bones += std::string(i ? "," : "") + "\"b" + std::to_string(i) + "\",\"\"";
    static int serial = 0;
    std::string name = "rig" + std::to_string(++serial);
    std::string text = "class CfgSkeletons { class " + name + " { isDiscrete = 0; skeletonBones[] = {" + bones + "}; }; };";
    EXPECT_EQ(cfg.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    return new Skeleton(RStringB(name.c_str()), (cfg >> "CfgSkeletons").GetPointer());
  }
  ParamFile cfg;
};

TEST_F(BoneSectionTest, FourHeaviestBonesOfAVertexKeepAndSumTo255) {
  model._skeleton = MakeSkeleton(5);
  Level l = Triangle();
  // A stored byte other than 0 stands for 256 minus its value, so 200 means 56 and 50 means 206; 0
  // means that the point is not in the selection.
  const uint8_t weights[5] = {1, 200, 100, 150, 50}; // stored bytes: weights 255, 56, 156, 106, 206
  for (int b = 0; b < 5; ++b) l.tags.push_back(Selection("b" + std::to_string(b), {weights[b], 0, 0}, {0}));
  ASSERT_TRUE(LoadModel(model, WriteLevel(l)));
  Shape *level = model.LevelShape(0);
  int v = level->PointToVertex()[0];
  ASSERT_LT(v, level->BoneRefs().Size());
  const VertexBoneRef &ref = level->BoneRefs()[v];
  ASSERT_EQ(ref.count, 4);
  // The kept weights 255, 206, 156 and 106 add up to 723, so they have to be scaled down to reach
  // a sum of 255; 206 ends near 73.
  int sum = 0;
  std::vector<int> bones;
  for (int k = 0; k < 4; ++k) {
    sum += ref.bones[k].weight;
    bones.push_back(level->SubSkeleton()[ref.bones[k].index]);
  }
  EXPECT_EQ(sum, 255);
  std::sort(bones.begin(), bones.end());
  EXPECT_EQ(bones, (std::vector<int>{0, 2, 3, 4})); // bone 1 (weight 56) is the lightest
  EXPECT_FALSE(level->IsSingleBone());
}

TEST_F(BoneSectionTest, SixtyBonesWithLimit55SplitIntoWindows) {
  model._skeleton = MakeSkeleton(60);
  Level l = Grid(60, 1);
  // Quad i uses bone i over all its corners.
  for (int b = 0; b < 60; ++b) {
    std::vector<uint8_t> points(l.points.size(), 0), faces(l.faces.size(), 0);
    // A row has 61 points, so quad b has corners b and b + 1 in the first row, b + 61 and b + 62
    // in the second; the last quad has 59, 60, 120 and 121. Neighbouring quads share two points,
    // so an inner quad touches three bones.
    points[size_t(b)] = points[size_t(b) + 1] = points[size_t(b) + 61] = points[size_t(b) + 62] = 1;
    std::string name = "b"; // appended: g++ 12 misreads "b" + to_string(b) inlined here
    name += std::to_string(b);
    l.tags.push_back(Selection(name, points, faces));
  }
  ASSERT_TRUE(LoadModel(model, WriteLevel(l)));
  Shape *level = model.LevelShape(0);
  EXPECT_GE(level->NSections(), 2);
  EXPECT_EQ(level->SubSkeleton().Size(), 60);
  EXPECT_TRUE(lines.Has("report: Info: Old sections 1, new sections "));
  for (int s = 0; s < level->NSections(); ++s) EXPECT_LE(level->GetSection(s).boneCount, 55);
  // The vertices on the boundary between the two windows are present twice.
  EXPECT_GT(level->NVertex(), int(l.points.size()));
}

TEST_F(BoneSectionTest, FaceWithMoreBonesThanTheLimitFailsTheModel) {
  model._skeleton = MakeSkeleton(4);
  Level l = Grid(1, 1);
  for (int b = 0; b < 4; ++b) {
    std::vector<uint8_t> points(4, 0);
    points[size_t(b)] = 1;
    l.tags.push_back(Selection("b" + std::to_string(b), points, {0}));
  }
  ShapeLoadParams params;
  // Each corner has a bone of its own, so the single quad needs 4. A section cannot hold less than
  // a whole face, so with a limit of 3 no split can help and the load fails.
  params.bonesPerSection = 3;
  EXPECT_FALSE(LoadModel(model, WriteLevel(l), params));
  EXPECT_TRUE(lines.Has("faceBonesAll.Size() <= bonesInterval"));
}

// ---- components and centres --------------------------------------------------------------

TEST_F(PostProcessTest, ComponentsAndCentres) {
  Level visual = Triangle();
  Level geometry = Box(2);
  geometry.resolution = 1e13f;
  std::vector<uint8_t> all(8, 1), someFaces(12, 0);
  // Component02 names all the points but only the two triangles of one side, which do not close a
  // body; it is reported as strange and yields no component.
  someFaces[0] = someFaces[1] = 1;
  geometry.tags = {Selection("COMPONENT01", all, std::vector<uint8_t>(12, 1)), Selection("Component02", all, someFaces)};
  Level memory;
  memory.points = {{5, 6, 7}};
  memory.tags = {Selection("zamerny", {1}, {})};
  memory.resolution = 1e15f;
  Level fire = Box(1);
  fire.resolution = 7e15f;
  std::vector<uint8_t> corner(8, 0);
  corner[3] = 1;
  fire.tags = {Selection("component01", all, std::vector<uint8_t>(12, 1)), Selection("hit", corner, someFaces),
               Selection("miss", std::vector<uint8_t>(8, 0), std::vector<uint8_t>(12, 0))};
  ASSERT_TRUE(LoadModel(model, p3dwriter::WriteFile("MLOD", {visual, geometry, memory, fire})));
  AutoArray<int> touched;
  // The array is reused without being emptied: each call replaces its content, as the size of 0
  // after a size of 1 shows.
  model.FindComponentsOfSelection(touched, "hit");
  ASSERT_EQ(touched.Size(), 1);
  // The result is an index counted from 0, whereas _number keeps the 1 from the name component01.
  EXPECT_EQ(touched[0], 0);
  model.FindComponentsOfSelection(touched, "miss");
  EXPECT_EQ(touched.Size(), 0);
  model.FindComponentsOfSelection(touched, "absent");
  EXPECT_EQ(touched.Size(), 0);
  ConvexComponents *components = model.GetConvexComponents(model.FindGeometryLevel());
  ASSERT_NE(components, nullptr);
  ASSERT_EQ(components->Size(), 1);
  EXPECT_EQ((*components)[0]->_number, 1);
  // The reader keeps selection names in lower case.
  EXPECT_EQ(lines.Count("report: Strange convex component  in component02:geometry"), 1);
  // The box has side 2, so its centre is 1 away from the sides on each axis and its corners lie at
  // the square root of 3.
  EXPECT_NEAR(model._geometrySphere, std::sqrt(3.0f), 1e-5f);
  EXPECT_LT(model._aimingCenter.Distance2(Vector3P(5, 6, 7)), 1e-10f);

  LODShape noGeometry;
  // Without a geometry level, the geometry sphere and the aiming centre are taken from the
  // bounding values, which are set before the load so that the checks can recognise them.
  noGeometry._boundingSphere = 7;
  noGeometry._boundingCenter = Vector3P(1, 2, 3);
  ASSERT_TRUE(LoadModel(noGeometry, WriteLevel(Triangle())));
  EXPECT_EQ(noGeometry._geometrySphere, 7.0f);
  EXPECT_LT(noGeometry._aimingCenter.Distance2(Vector3P(1, 2, 3)), 1e-10f);
}

} // namespace
