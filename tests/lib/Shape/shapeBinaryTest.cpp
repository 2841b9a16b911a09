// The binary model form: what the writer puts down reads back, legacy
// layouts read with their own rules, and the reader refuses files whose
// counts, offsets or indices do not fit instead of trusting them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeStreaming.hpp"
#include "lib/Animation/animation.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"

using banktest::FrameLines;
using namespace shapetest;

namespace {

// Copies with memcpy because the positions used here are often not multiples of 4 (250, 17), where
// reading through an int pointer would be undefined. Nothing checks the range, so pos + 4 must not
// pass the end of bytes.
int32_t IntAt(const std::string &bytes, size_t pos) {
  int32_t v;
  std::memcpy(&v, bytes.data() + pos, 4);
  return v;
}
// Overwrites four bytes in place and never grows the string, so the positions of everything behind
// them stay valid.
void PutInt(std::string &bytes, size_t pos, int32_t v) { std::memcpy(bytes.data() + pos, &v, 4); }

// The file position of the level start offsets of a model without
// skeleton, masses, class, damage or removed selections.
size_t StartOffsetsPos(int nLevels) { return 12 + 4 * size_t(nLevels) + 229 + 1; }

} // namespace

// ---- round trip ---------------------------------------------------------------------------

TEST(ShapeBinary, HeaderAndLevelsReadBackAsWritten) {
  // Each pair is a resolution and a face count. 1e13 makes level 1 the geometry level and 1e15
  // makes level 2 the memory level, which the Find calls below confirm.
  Ref<LODShape> src = MakeModel({{1, 12}, {1e13f, 4}, {1e15f, 2}});
  LODShape &m = *src;
  // Related fields get differing values, such as 0x100 against 0x300 for the hints and false
  // against true for the two auto centre flags, so a reader that swaps neighbours fails the
  // comparisons.
  m._specialFlags = 0x10;
  m._properties = 0;
  m._andHints = 0x100;
  m._orHints = 0x300;
  m._color = PackedColor(0x80112233);
  m._colorTop = PackedColor(0x44556677);
  m._centerOfMass = Vector3P(0, 1, 0);
  m._autoCenter = false;
  m._lockAutoCenter = true;
  m._canOcclude = true;
  m._forceNotAlpha = true;
  m._shadowSource = 2;
  m._preferShadowVolume = false;
  m._mapType = 4;
  m._mass = 10;
  m._invMass = 0.1f;
  m.SetArmor(50);
  m._className = "house";
  m._damageName = "wall";
  m._frequent = true;
  m._minShadow = 0;
  m._removedSelections.Add(RString("component01"));
  m._configDeclaresSkeleton = true;
  // The model's own shadow offset field is not set here: the 0.25 expected after loading comes
  // from this property on the geometry level.
  m.LevelShape(1)->SetNamedProperty("shadowoffset", "0.25");
  // The geometry centre, radius and aiming centre a loader leaves: from
  // the geometry level's box, which the reader builds them from again.
  m.BuildComponents();
  // If the two centres were equal, a reader that used the bounding centre for both would pass the
  // comparisons below.
  ASSERT_FALSE(m._geometryCenter == m._boundingCenter);

  FrameLines frame;
  std::string bytes = Save(m);
  // Four bytes of tag, then the version 0x30 = 48 and the level count 3 as little-endian integers.
  // The explicit length 12 is needed because the literal contains zero bytes that would otherwise
  // end the string.
  ASSERT_EQ(bytes.substr(0, 12), std::string("ODOL\x30\0\0\0\x03\0\0\0", 12));
  Ref<LODShape> back = Load(bytes);
  ASSERT_TRUE(back);
  const LODShape &r = *back;
  EXPECT_EQ(r.NLevels(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Resolution(i), m.Resolution(i));
  EXPECT_EQ(r._specialFlags, m._specialFlags);
  EXPECT_EQ(r._andHints, m._andHints);
  EXPECT_EQ(r._orHints, m._orHints);
  EXPECT_EQ(r._boundingSphere, m._boundingSphere);
  EXPECT_EQ(r._geometrySphere, m._geometrySphere);
  EXPECT_EQ(r._aimingCenter, m._aimingCenter);
  EXPECT_EQ(r._color.Value(), m._color.Value());
  EXPECT_EQ(r._colorTop.Value(), m._colorTop.Value());
  EXPECT_EQ(r._minMax[0], m._minMax[0]);
  EXPECT_EQ(r._minMax[1], m._minMax[1]);
  EXPECT_EQ(r._boundingCenter, m._boundingCenter);
  EXPECT_EQ(r._geometryCenter, m._geometryCenter);
  EXPECT_EQ(r._centerOfMass, m._centerOfMass);
  EXPECT_EQ(r._autoCenter, m._autoCenter);
  EXPECT_EQ(r._lockAutoCenter, m._lockAutoCenter);
  EXPECT_EQ(r._canOcclude, m._canOcclude);
  EXPECT_EQ(r._canBeOccluded, m._canBeOccluded);
  EXPECT_EQ(r._forceNotAlpha, m._forceNotAlpha);
  EXPECT_EQ(r._shadowSource, m._shadowSource);
  EXPECT_EQ(r._preferShadowVolume, m._preferShadowVolume);
  EXPECT_EQ(r._shadowOffset, 0.25f);
  EXPECT_EQ(r._mapType, m._mapType);
  EXPECT_EQ(r._mass, m._mass);
  EXPECT_EQ(r._invMass, m._invMass);
  EXPECT_EQ(r.GetArmor(), m.GetArmor());
  EXPECT_EQ(r._className, m._className);
  EXPECT_EQ(r._damageName, m._damageName);
  EXPECT_EQ(r._frequent, m._frequent);
  EXPECT_EQ(r._configDeclaresSkeleton, m._configDeclaresSkeleton);
  ASSERT_EQ(r._removedSelections.Size(), 1);
  EXPECT_EQ(r._removedSelections[0], RString("component01"));
  EXPECT_TRUE(r._isBinary);
  // Rebuilt after reading.
  EXPECT_EQ(r.FindGeometryLevel(), 1);
  EXPECT_EQ(r.FindMemoryLevel(), 2);
  EXPECT_EQ(r._centerAtLoad, m._boundingCenter);
  // 128 matches the top byte 0x80 of the colour set above: 128 / 255 * 1.5 is about 0.753, the
  // logarithm of the remaining 0.247 is about -1.398, and four times that gives about -5.59.
  EXPECT_FLOAT_EQ(r._viewDensity, 4.0f * std::log(1.0f - 128.0f / 255.0f * 1.5f));
  // The levels.
  for (int i = 0; i < 3; ++i) {
    const Shape *a = m.LevelShape(i);
    const Shape *b = r.LevelShape(i);
    ASSERT_TRUE(b) << i;
    EXPECT_EQ(b->NVertex(), a->NVertex()) << i;
    EXPECT_EQ(b->NFaces(), a->NFaces()) << i;
    EXPECT_EQ(b->NSections(), a->NSections()) << i;
    EXPECT_EQ(b->Faces().Size(), a->Faces().Size()) << i;
    for (int v = 0; v < a->NVertex(); ++v) {
      // Positions and normals are compared exactly, without a tolerance, so the current version
      // must bring back the very values the source holds.
      EXPECT_EQ(b->Pos(v), a->Pos(v)) << i;
      EXPECT_EQ(b->Normals()[v], a->Normals()[v]) << i;
    }
    // This one is an ASSERT because the loop below indexes the selections of both levels with the
    // same counter.
    ASSERT_EQ(b->NNamedSel(), a->NNamedSel()) << i;
    for (int s = 0; s < a->NNamedSel(); ++s) {
      EXPECT_EQ(b->NamedSel(s).GetName(), a->NamedSel(s).GetName());
      EXPECT_EQ(b->NamedSel(s).Vertices().Size(), a->NamedSel(s).Vertices().Size());
      EXPECT_EQ(b->NamedSel(s).Faces().Size(), a->NamedSel(s).Faces().Size());
    }
  }
  EXPECT_EQ(r.LevelShape(1)->GetNamedProperty("shadowoffset"), RString("0.25"));
}

// A model read back writes the same bytes again: nothing the reader
// rebuilds changes what the writer puts down (the streamed level too).
TEST(ShapeBinary, AModelReadBackWritesTheSameBytes) {
  // 150 faces on the only graphical level is enough to have it streamed after loading. With a
  // small level the test would lose its streamed half, which the check on the managed interface
  // guards against.
  Ref<LODShape> src = MakeModel({{1, 150}, {1e13f, 4}, {1e15f, 2}});
  src->BuildComponents(); // the centres a loader leaves
  const std::string first = Save(*src);
  Ref<LODShape> back = Load(first);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->LevelRef(0)->GetManagedInterface()) << "level 0 is streamed";
  // Nothing has locked level 0 since loading, so this save has to fetch its data through the
  // level's source instead of finding it in memory.
  const std::string again = Save(*back);
  // Equal sizes have to be certain before the loop, which bounds its index by first.size() only
  // and reads both strings.
  ASSERT_EQ(again.size(), first.size());
  size_t differ = 0;
  while (differ < first.size() && first[differ] == again[differ]) ++differ;
  // The loop stops at the size when no byte differs, so on failure the printed value is the file
  // position of the first difference.
  EXPECT_EQ(differ, first.size()) << "the first difference";
}

// A file whose geometry level is streamed (no writer makes one): the
// level is locked while the special levels are found, which reads its
// record without vertices; no components are made from positions that are
// not there, and its geometry still comes through its source.
// The levels' arrays compressed on several processors give the bytes of a
// save that compresses each array when it is written.
TEST(ShapeBinary, LevelsCompressedOnSeveralProcessorsGiveTheSameBytes) {
  Ref<LODShape> m = MakeModel({{1, 3000}, {2, 1500}, {3, 700}, {1e13f, 400}});
  std::string bytes[3];
  // One processor gives the reference bytes in bytes[0]; the runs with two and four are compared
  // with it.
  const int processors[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    SerializeBinStream::SetCompressAheadProcessors(processors[i]);
    bytes[i] = Save(*m);
  }
  // The setting is static and would carry over into later tests, so it is put back before the
  // first ASSERT that could leave this one early.
  SerializeBinStream::SetCompressAheadProcessors(0);
  ASSERT_GT(bytes[0].size(), 10000u);
  EXPECT_EQ(bytes[1], bytes[0]);
  EXPECT_EQ(bytes[2], bytes[0]);
  ASSERT_TRUE(Load(bytes[2]));
}

// The file is made by editing a saved one: level 1's permanent flag is cleared, the summary that a
// streamed level carries is inserted, and the level offsets are moved to match.
TEST(ShapeBinary, AStreamedGeometryLevelGivesNoComponentsWithoutItsVertices) {
  // Level 0 has only 12 faces and so is permanent and carries no summary. That is why level 1's
  // summary can go directly behind the two flags.
  Ref<LODShape> src = MakeModel({{1, 12}, {1e13f, 4}});
  std::string bytes = Save(*src);
  // The offset table holds two starts and two ends of four bytes each, so the flags, one byte per
  // level, begin 16 bytes after it.
  const size_t starts = StartOffsetsPos(2), flags = starts + 16;
  ASSERT_EQ(bytes[flags + 1], 1);
  bytes[flags + 1] = 0;
  std::string summary(17, '\0');
  PutInt(summary, 0, 4); // faces
  bytes.insert(flags + 2, summary);
  // The insertion moved the level data back by 17 bytes, so both starts and both ends grow by 17.
  // The table lies before the insertion point, so its own position still holds.
  for (size_t i = 0; i < 4; ++i) PutInt(bytes, starts + 4 * i, IntAt(bytes, starts + 4 * i) + 17);

  Ref<LODShape> m = Load(bytes);
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->LevelRef(1)->GetManagedInterface());
  // The component list must exist and be empty, which is different from having no list at all.
  ASSERT_NE(m->GetConvexComponents(1), nullptr);
  EXPECT_EQ(m->GetConvexComponents(1)->Size(), 0);
  ShapeUsedLock lock(m, 1);
  ASSERT_TRUE(lock);
  // The lock alone gives the level without its vertices; they have to be loaded before Pos may be
  // read.
  lock->LoadGeometry();
  EXPECT_EQ(lock->Pos(3), src->LevelShape(1)->Pos(3));
}

TEST(ShapeBinary, AnimationHolderTravelsWithTheModel) {
  const std::string text = "class Animations { class a { type = \"hide\"; selection = \"door\"; };"
                           " class b { type = \"translationY\"; selection = \"lid\"; }; };";
  ParamFile config;
  ASSERT_EQ(config.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  Ref<LODShape> src = MakeModel({{1, 12}, {1e13f, 4}});
  // This copy is saved before the animations are set, so it shows that a model without animations
  // reads back with a null holder, not an empty one.
  Ref<LODShape> plain = Load(Save(*src));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetAnimationHolder(), nullptr);

  src->SetAnimations(*(config >> "Animations"));
  const std::string bytes = Save(*src);
  Ref<LODShape> back = Load(bytes);
  ASSERT_TRUE(back);
  AnimationHolder *holder = back->GetAnimationHolder();
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->Size(), 2);
  // The entries are compared by index, so their order has to survive as well as their types and
  // names.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ((*holder)[i]->GetAnimType(), (*src->GetAnimationHolder())[i]->GetAnimType());
    EXPECT_EQ((*holder)[i]->GetName(), (*src->GetAnimationHolder())[i]->GetName());
  }
  // Read from the file, the holder is not the model's load handler.
  EXPECT_FALSE(back->HasLoadHandler(holder));
}

// A level read from the file gives the textures of its vegetation
// materials a usage hint by pixel shader: the section's texture and every
// stage texture of the material.
TEST(ShapeBinary, ReadLevelsGiveTheTexturesOfVegetationMaterialsTheirUsageHints) {
  landtest::LandscapeScope<> scope;
  struct Case {
    const char *shader;
    int32_t hint; // 0: none
  };
  // The last two rows are the counterexamples: TreeSimple differs from Tree only by its ending and
  // must still give no hint.
  const Case cases[] = {{"Grass", 200},
                        {"Tree", 100},
                        {"TreePRT", 100},
                        {"NormalMapThrough", 100},
                        {"NormalMapSpecularThrough", 100},
                        {"NormalMapThroughSimple", 100},
                        {"NormalMapSpecularThroughSimple", 100},
                        {"TreeSimple", 0},
                        {"Normal", 0}};
  const int n = int(std::size(cases));
  Ref<Shape> level = MakeLevel(0);
  ASSERT_TRUE(level->Resize(3));
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < 3; ++i) {
    // Gives the corners (0, 0, 0), (1, 0, 0) and (0, 0, 1), one triangle that the faces of all
    // cases share.
    level->SetPos(i) = Vector3P(float(i % 2), 0, float(i / 2));
    level->SetNormal(i, Vector3P(0, 1, 0));
  }
  // For example, kind "stage" and i = 3 give data\stage3.paa. The same function names the textures
  // when they are made and when they are looked up, so the two cannot drift apart.
  auto textureName = [](const char *kind, int i) { return "data\\" + std::string(kind) + std::to_string(i) + ".paa"; };
  for (int i = 0; i < n; ++i) {
    const std::string material = "data\\m" + std::to_string(i) + ".qzmat";
    scope.Write(material, std::string("pixelShaderID=\"") + cases[i].shader + "\";\nclass stage1 { texture=\"" +
                              textureName("stage", i) + "\"; };\n");
    // Each case gets a face with its own texture and its own material, so a hint found on a
    // texture later points to exactly one shader.
    SectionProperties properties;
    properties.SetTexture(GlobLoadTexture(textureName("face", i).c_str()));
    properties.SetMaterial(GTexMaterialBank().New(material.c_str()));
    level->AddFaceWithSection(Poly{0, 1, 2}, properties);
  }
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  Ref<LODShape> model = MakeModel({});
  model->AddShape(level, 1);
  const std::string bytes = Save(*model);
  landtest::RecordingTextBank &bank = scope.engine->bank;
  // Building the level has already loaded these textures. Clearing their records leaves only the
  // hints that come from reading the file below.
  for (auto &[name, texture] : bank.textures) static_cast<landtest::RecordingTexture *>(texture.GetRef())->hints.clear();

  Ref<LODShape> back = Load(bytes);
  ASSERT_TRUE(back);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].shader);
    for (const char *kind : {"face", "stage"}) {
      const landtest::RecordingTexture *texture = bank.Find(textureName(kind, i));
      ASSERT_NE(texture, nullptr) << kind;
      const std::vector<int32_t> &hints = texture->hints;
      // Both values are counted for every texture: Grass needs 200 once and 100 not at all, and a
      // case with hint 0 needs neither. A hint given twice fails too.
      for (int32_t hint : {100, 200})
        EXPECT_EQ(std::count(hints.begin(), hints.end(), hint), hint == cases[i].hint ? 1 : 0) << kind << " " << hint;
    }
  }
}

TEST(ShapeBinary, MissingShadowOffsetIsWrittenUnsetAndGetsTheBoxDefault) {
  Ref<LODShape> m = MakeModel({{1, 2}, {1e13f, 2}});
  // The box is set by hand after the model is built so that the default below follows from round
  // numbers.
  m->_minMax[0] = Vector3P(0, 0, 0);
  m->_minMax[1] = Vector3P(3, 4, 0); // diagonal 5
  std::string bytes = Save(*m);
  float written;
  // The field lies at 12 + 8 + 178 = 198: the 12-byte header, two level resolutions of four bytes
  // each, then 178 bytes into the fixed part. A change of layout before it moves this number.
  std::memcpy(&written, bytes.data() + 12 + 8 + 178, 4);
  EXPECT_EQ(written, FLT_MAX);
  Ref<LODShape> back = Load(bytes);
  ASSERT_TRUE(back);
  // This comes to about 0.0467 for the diagonal of 5. The unset mark FLT_MAX must not reach the
  // loaded model.
  EXPECT_FLOAT_EQ(back->_shadowOffset, 0.02f + 2.5f * 0.08f / 7.5f);
}

TEST(ShapeBinary, PermanentLevelsFollowFaceCountsAndKinds) {
  struct Case {
    const char *what;
    std::vector<LevelSpec> levels;
    std::vector<bool> permanent;
  };
  // A lone graphical level changes from permanent to streamed between 99 and 100 faces. With two
  // graphical levels the second stays permanent even at 150 faces. Of the special levels with 150
  // faces, the one at 1e15 stays and the one at 10000 is streamed.
  const Case cases[] = {
      {"one small graphical level", {{1, 99}, {1e13f, 2}}, {true, true}},
      {"one large graphical level", {{1, 100}, {1e13f, 2}}, {false, true}},
      {"two graphical levels", {{1, 200}, {2, 150}}, {false, true}},
      {"special levels", {{1e15f, 150}, {10000, 150}}, {true, false}},
  };
  for (const Case &c : cases) {
    FrameLines frame;
    Ref<LODShape> m = MakeModel(c.levels);
    Ref<LODShape> back = Load(Save(*m));
    ASSERT_TRUE(back) << c.what;
    for (size_t i = 0; i < c.permanent.size(); ++i) {
      ShapeRef *ref = back->LevelRef(int(i));
      // A level without a managed interface is permanent; a streamed one has its source there.
      EXPECT_EQ(ref->GetManagedInterface() == nullptr, c.permanent[i]) << c.what << " level " << i;
      // The face count has to be right for streamed levels too, although nothing has locked them
      // yet.
      EXPECT_EQ(ref->NFaces(), c.levels[i].faces) << c.what << " level " << i;
    }
  }
}

TEST(ShapeBinary, AllEqualArraysTakeOneElement) {
  Ref<Shape> level = MakeLevel(1);
  // Puts the flags into their one-per-vertex form first, so that the writer itself has to find
  // that all three are equal.
  level->ClipFlags().Expand();
  for (int i = 0; i < 3; ++i) level->SetClip(i, 0x1234);
  QOStrStream out;
  SerializeBinStream f(&out);
  f.SetVersion(48);
  Shape::BinaryRanges ranges;
  // The level is written on its own, without the model header, so the positions below count from
  // the start of the level record.
  level->SerializeBin(f, true, ranges, nullptr);
  std::string bytes(out.Data(), out.DataSize());
  // Proxies, sub-skeleton and skeleton lists are empty: 12 bytes.
  EXPECT_EQ(IntAt(bytes, 12), 3);
  // The element count 3 takes bytes 12 to 15, this byte marks that all elements are equal, and the
  // single stored value follows at 17.
  EXPECT_EQ(bytes[16], 1);
  EXPECT_EQ(IntAt(bytes, 17), 0x1234);
}

// ---- legacy layouts and versions ----------------------------------------------------------

TEST(ShapeBinary, Version45ReadsNormalsNegated) {
  Ref<LODShape> m = MakeModel({{1, 2}});
  Vector3P n = m->LevelShape(0)->Normal(0);
  // The version chosen here governs what Save writes. Both files hold the same normal, so the
  // different signs after loading come from the reader's rule for versions below 46.
  m->_binarySaveVersion = 46;
  Ref<LODShape> v46 = Load(Save(*m));
  m->_binarySaveVersion = 45;
  Ref<LODShape> v45 = Load(Save(*m));
  ASSERT_TRUE(v46 && v45);
  // The tolerance leaves room for the precision lost in the stored form of these versions; the
  // sign is what matters here.
  EXPECT_NEAR(v46->LevelShape(0)->Normal(0).Y(), n.Y(), 1e-2f);
  EXPECT_NEAR(v45->LevelShape(0)->Normal(0).Y(), -n.Y(), 1e-2f);
}

TEST(ShapeBinary, OldVersionsReadWithTheirLayout) {
  for (int version : {28, 30, 35, 38, 43, 44, 47}) {
    FrameLines frame;
    Ref<LODShape> m = MakeModel({{1, 12}, {1e13f, 4}});
    m->_binarySaveVersion = version;
    std::string bytes = Save(*m);
    Ref<LODShape> back = Load(bytes);
    ASSERT_TRUE(back) << version;
    EXPECT_EQ(back->LevelShape(0)->NFaces(), 12) << version;
    EXPECT_NEAR(back->LevelShape(0)->U(1), m->LevelShape(0)->U(1), 1e-3f) << version;
    // The message is expected for 28 and 30 and must stay away from 35 upwards, so it is checked
    // in both directions.
    EXPECT_EQ(frame.Has("m: Old model format"), version < 31) << version;
  }
}

TEST(ShapeBinary, UnsupportedVersionIsShown) {
  Ref<LODShape> m = MakeModel({{1, 2}});
  m->_binarySaveVersion = 49;
  std::string bytes = Save(*m);
  FrameLines frame;
  Ref<LODShape> back = new LODShape;
  // The name has to be set before loading because the messages checked below contain it.
  back->SetName(RString("m"));
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  EXPECT_FALSE(back->LoadBinaryFile(in));
  EXPECT_TRUE(frame.Has("Error: Model m is in unsupported format 49 (current format is 48, minimum supported is 28)"));
  EXPECT_TRUE(frame.Has("Bad version 49 in p3d file 'm'"));
}

TEST(ShapeBinary, NotABinaryModelLeavesTheStreamToTheCaller) {
  std::string bytes = "MLOD\x01\x01\0\0";
  LODShape m;
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  EXPECT_FALSE(m.LoadBinaryFile(in));
}

// ---- checks of the reader -----------------------------------------------------------------

// Faults the writer puts down as they are held; the reader must refuse
// each of them with the bad-format message.
TEST(ShapeBinary, ReaderRefusesIndicesThatDoNotFit) {
  struct Case {
    const char *what;
    void (*spoil)(LODShape &);
  };
  const Case cases[] = {
      {"face vertex beyond the vertices", [](LODShape &m) { m.LevelShape(0)->AddFaceOnly(Poly{0, 1, 7}); }},
      {"section past the faces", [](LODShape &m) { m.LevelShape(0)->GetSection(0).end += 8; }},
      {"section inside a face", [](LODShape &m) { m.LevelShape(0)->GetSection(0).end -= 2; }},
      {"bone window past the sub-skeleton", [](LODShape &m) { m.LevelShape(0)->GetSection(0).boneCount = 3; }},
      {"proxy selection past the selections",
       [](LODShape &m) {
         ProxyObject *p = new ProxyObject;
         // The level has far fewer selections than this index needs, so the proxy points past
         // their end.
         p->index = 9;
         m.LevelShape(0)->AddProxy(p);
       }},
      {"phase of the wrong size",
       [](LODShape &m) {
         // One position only, while the level has six vertices: a phase must hold as many
         // positions as its level has vertices.
         AnimationPhase phase;
         phase.positions.Add(Vector3P(0, 0, 0));
         m.LevelShape(0)->Phases().Add(phase);
         m.LevelShape(0)->SetNamedProperty("keyframe", "1");
       }},
      {"bone byte past the sub-skeleton",
       [](LODShape &m) {
         Shape *s = m.LevelShape(0);
         // One reference per vertex makes the array size correct, leaving the bone number 7 as the
         // only thing for the reader to refuse.
         s->BoneRefs().Resize(s->NVertex());
         for (VertexBoneRef &r : s->BoneRefs()) r = VertexBoneRef{1, {{7, 255}, {}, {}, {}}};
       }},
  };
  for (const Case &c : cases) {
    // A new model for each case keeps one fault from hiding behind another.
    Ref<LODShape> m = MakeModel({{1, 4}});
    c.spoil(*m);
    std::string bytes = Save(*m);
    FrameLines frame;
    LODShape back;
    back.SetName(RString("m"));
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(back.LoadBinaryFile(in)) << c.what;
    EXPECT_TRUE(frame.Has("Bad file format in p3d file 'm'.")) << c.what;
  }
}

TEST(ShapeBinary, ReaderRefusesBadCountsAndOffsets) {
  Ref<LODShape> m = MakeModel({{1, 4}, {1e13f, 4}});
  const std::string good = Save(*m);
  // For two levels this is 12 + 8 + 230 = 250. The starts then lie at 250 and 254, the ends at 258
  // and 262.
  size_t starts = StartOffsetsPos(2);
  // The cases below rely on this layout: starts is level 0's start and starts + 8 is its end. The
  // check also shows that the computed table position really points at offsets.
  ASSERT_EQ(IntAt(good, starts + 12), IntAt(good, starts)) << "level 1 (written first) ends where level 0 starts";
  struct Case {
    const char *what;
    size_t pos;
    int32_t value;
  };
  // Position 8 is the level count. The limits are tried closely: an end one byte before its start
  // and an end one byte past the file must both be refused.
  const Case cases[] = {
      {"no levels", 8, 0},
      {"33 levels", 8, 33},
      {"start past the file", starts, int32_t(good.size()) + 4},
      {"negative start", starts, -8},
      {"end before start", starts + 8, IntAt(good, starts) - 1},
      {"end past the file", starts + 8, int32_t(good.size()) + 1},
  };
  for (const Case &c : cases) {
    // Every case starts from the intact bytes, so exactly one integer is wrong at a time.
    std::string bytes = good;
    PutInt(bytes, c.pos, c.value);
    FrameLines frame;
    LODShape back;
    back.SetName(RString("m"));
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    EXPECT_FALSE(back.LoadBinaryFile(in)) << c.what;
    EXPECT_TRUE(frame.Has("Bad file format in p3d file 'm'.")) << c.what;
  }
}

TEST(ShapeBinary, NegativeFirstShadowLevelIsReportedAndReadAsZero) {
  Ref<LODShape> m = MakeModel({{1, 4}, {2, 2}});
  std::string bytes = Save(*m);
  // The field lies at 12 + 8 + 217 = 237, counted like the other positions in the fixed part.
  // Unlike a bad offset, a negative value here is reported and the load goes on.
  PutInt(bytes, 12 + 8 + 217, -5);
  FrameLines frame;
  Ref<LODShape> back = Load(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(frame.Has("_minShadow>=0"));
  EXPECT_EQ(back->GetMinShadow(), 0);
}

// Cut or damaged files are refused or read, never trusted past their end;
// what was read is written again as it is or not at all.
TEST(ShapeBinary, TruncatedAndDamagedFilesNeverReadPastTheirData) {
  Ref<LODShape> m = MakeModel({{1, 120}, {2, 40}, {1e13f, 8}});
  const std::string good = Save(*m);
  // Begins at 4 so that the tag is whole and the file is still taken for a binary model. The step
  // of 7 keeps the test short, and being odd it cuts at every position within a four-byte value.
  for (size_t n = 4; n < good.size(); n += 7) {
    FrameLines frame;
    LODShape back;
    back.SetName(RString("m"));
    QIStrStream in(good.data(), uint32_t(n));
    EXPECT_FALSE(back.LoadBinaryFile(in)) << n;
    EXPECT_TRUE(frame.Has("Bad file format in p3d file 'm'.")) << n;
  }
  // The fixed seed makes the damage the same in each run, so a failing i can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    std::string bytes = good;
    // The first 12 bytes, the tag, version and level count, are spared so that the damage reaches
    // the data behind them. The mask is from 1 to 255 and never 0, so the byte really changes.
    bytes[12 + random() % (bytes.size() - 12)] ^= char(1 + random() % 255);
    FrameLines frame;
    Ref<LODShape> back = new LODShape;
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    // Both outcomes are acceptable, since a changed byte may only alter a value that is still
    // valid, such as a coordinate.
    if (!back->LoadBinaryFile(in)) continue;
    for (int l = 0; l < back->NLevels(); ++l)
      if (ShapeRef *ref = back->LevelRef(l)) {
        // A streamed level reads its record when it is locked, so damage inside it can first show
        // here, after the load has succeeded.
        ref->Lock();
        ref->Unlock();
      }
    QOStrStream out;
    // A save may fail on such a model, but then it must leave the stream empty instead of a
    // partial file.
    if (back->SaveBinary(out) != LSOK) {
      EXPECT_EQ(out.DataSize(), 0u) << i;
    }
  }
}

TEST(ShapeBinary, CorruptCompressedDataIsABadFormat) {
  Ref<LODShape> m = MakeModel({{1, 400}, {1e13f, 4}});
  std::string bytes = Save(*m);
  // The positions of the 402-vertex level are one LZO block; damage its
  // middle by overwriting a run of bytes with an impossible pattern.
  size_t start = IntAt(bytes, StartOffsetsPos(2) + 4); // level 0 (streamed)
  ASSERT_GT(start, 0u);
  Ref<LODShape> all = new LODShape;
  // Overwrites bytes 60 to 123 of level 0's record, counted from the level's start offset.
  for (size_t k = 0; k < 64; ++k) bytes[size_t(IntAt(bytes, StartOffsetsPos(2))) + 60 + k] = char(0xFF);
  FrameLines frame;
  all->SetName(RString("m"));
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  // The load succeeds although the data is damaged: with 400 faces level 0 is streamed, and its
  // arrays are unpacked later.
  EXPECT_TRUE(all->LoadBinaryFile(in));
  // When loading has not met the damage, locking the level and asking for its geometry forces the
  // damaged block to be read.
  if (!frame.Has("Bad file format in p3d file 'm'.")) {
    ShapeUsedLock lock(all, 0);
    if (lock) lock->LoadGeometry();
  }
  EXPECT_TRUE(frame.Has("Bad file format in p3d file 'm'."));
  // A level that cannot be read cannot be written: nothing is.
  EXPECT_FALSE(all->MakeLevelsPermanent(false));
  QOStrStream out;
  // The save fails with the bad-file status and not as a success with a level left out.
  EXPECT_EQ(all->SaveBinary(out), LSBadFile);
  EXPECT_EQ(out.DataSize(), 0u);
}

// ---- reports ------------------------------------------------------------------------------

TEST(ShapeBinary, SectionOrderAndLevelOrderAreReported) {
  {
    Ref<LODShape> m = MakeModel({{1, 4}});
    Shape *s = m->LevelShape(0);
    ShapeSection first = s->GetSection(0), second = s->GetSection(0);
    // A triangle takes 8 units in the face stream, so the first section covers faces 0 and 1 and
    // the second, starting where it ends, covers faces 2 and 3. Sections must meet at face borders
    // or the reader refuses the file.
    first.end = first.beg + 8 * 2;
    second.beg = first.end;
    // Both sections are copies of one, so this flag is their only difference. A section to be
    // drawn last standing before an ordinary one is the order to be reported.
    first.SetSpecial(SectionFlags::DrawLast);
    AutoArray<ShapeSection> sections;
    sections.Add(first);
    sections.Add(second);
    s->SetFaces(s->Faces(), sections);
    FrameLines frame;
    ASSERT_TRUE(Load(Save(*m)));
    EXPECT_TRUE(frame.Has("  bad section order:  before ")) << frame.lines.size();
  }
  struct Case {
    std::vector<LevelSpec> levels;
    bool warned;
  };
  // Equal face counts already cause the warning, while 10 followed by 9 does not. The third row
  // has equal counts too, but its resolutions 100 and 300 keep it out of the check.
  const Case cases[] = {
      {{{1, 10}, {2, 10}}, true},
      {{{1, 10}, {2, 9}}, false},
      {{{100, 10}, {300, 10}}, false},
  };
  for (const Case &c : cases) {
    Ref<LODShape> m = MakeModel(c.levels);
    FrameLines frame;
    ASSERT_TRUE(Load(Save(*m)));
    EXPECT_EQ(frame.Has("LODs not ordered by face count"), c.warned) << c.levels[1].resolution;
  }
  Ref<LODShape> m = MakeModel({{1, 10}, {2, 10}});
  FrameLines frame;
  ASSERT_TRUE(Load(Save(*m)));
  // The text gives each level as its index with the resolution in brackets, so "0 (1)" is level 0
  // at resolution 1.
  EXPECT_TRUE(frame.Has("Warning: 'm': LODs not ordered by face count 0 (1): 10 faces < 1 (2) 10 faces"));
}

// ---- saving ----------------------------------------------------------------------------------

TEST(ShapeBinary, SaveFileReportsFailureAndLeavesNothing) {
  TempDir dir;
  std::string folder = (dir.Path() / "out.p3d").string();
  // A folder already holding the target name makes the save fail at that path.
  ASSERT_TRUE(Platform::CreateFolder(folder));
  Ref<LODShape> m = MakeModel({{1, 4}});
  EXPECT_FALSE(m->SaveBinaryFile(folder.c_str()));
  std::string good = (dir.Path() / "good.p3d").string();
  EXPECT_TRUE(m->SaveBinaryFile(good.c_str()));
  Ref<LODShape> back = new LODShape;
  EXPECT_TRUE(back->LoadFile(good.c_str(), false));
  EXPECT_EQ(back->NLevels(), 1);
  std::vector<std::string> names = ListFolder(dir.Path().string());
  // The listing shows only the good file and the folder made above, so neither save left a
  // temporary file behind.
  EXPECT_EQ(names, (std::vector<std::string>{"good.p3d", "out.p3d"}));
}

TEST(ShapeBinary, SavingAStreamedModelWritesEveryLevelWhole) {
  Ref<LODShape> m = MakeModel({{1, 300}, {2, 200}, {1e13f, 4}});
  Ref<LODShape> streamed = Load(Save(*m));
  ASSERT_TRUE(streamed);
  ASSERT_TRUE(streamed->IsStreaming());
  // The source of this second save is itself streamed: levels that are not in memory must be
  // fetched whole, or the copy would lack vertices.
  Ref<LODShape> again = Load(Save(*streamed));
  ASSERT_TRUE(again);
  ShapeUsedLock lock(again, 0);
  ASSERT_TRUE(lock);
  // The positions are compared only after this call, since the lock by itself does not promise
  // them for a streamed level.
  lock->LoadGeometry();
  EXPECT_EQ(lock->NFaces(), 300);
  EXPECT_EQ(lock->Positions().Size(), m->LevelShape(0)->NVertex());
  EXPECT_EQ(lock->Pos(5), m->LevelShape(0)->Pos(5));
}

// Writes the seed files of the binary model fuzz target when
// CT_WRITE_MODEL_SEEDS names a folder; nothing otherwise.
TEST(ShapeBinary, WritesFuzzSeedsWhenAsked) {
  const char *folder = std::getenv("CT_WRITE_MODEL_SEEDS");
  // Without the variable the test counts as skipped and writes nothing, so ordinary runs leave the
  // disk alone.
  if (!folder) GTEST_SKIP() << "CT_WRITE_MODEL_SEEDS not set";
  struct Seed {
    const char *name;
    std::vector<LevelSpec> levels;
    int version;
  };
  // The face counts steer the form: 12 faces keep the graphical level permanent, while a lone one
  // with 150 or 400 is streamed. The older versions add their own layouts.
  const Seed seeds[] = {
      {"permanent.p3d", {{1, 12}, {1e13f, 4}, {1e15f, 2}}, 48},
      {"streamed.p3d", {{1, 150}, {2, 110}, {1e13f, 6}}, 48},
      {"large.p3d", {{1, 400}, {1e13f, 4}}, 48},
      {"v45.p3d", {{1, 150}, {1e13f, 4}}, 45},
      {"v38.p3d", {{1, 150}, {1e13f, 4}}, 38},
      {"v30.p3d", {{1, 12}}, 30},
  };
  for (const Seed &s : seeds) {
    Ref<LODShape> m = MakeModel(s.levels);
    m->_binarySaveVersion = s.version;
    ASSERT_TRUE(m->SaveBinaryFile((std::string(folder) + "/" + s.name).c_str()));
  }
}
