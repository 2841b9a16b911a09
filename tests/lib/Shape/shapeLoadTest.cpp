// Whole-model loading through LODShape::LoadFile: the binary form first,
// the editable containers, the refused headers and the model-wide settings
// taken from the geometry level's named properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using namespace p3dwriter;

namespace {

// A closed tetrahedron: a valid shadow-volume mesh.
Level Tetrahedron(float resolution) {
  // The resolution alone says what the level stands for: the tests here pass 1e13 for a geometry
  // level and 10000 or 10010 for shadow volumes.
  Level l;
  l.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}};
  l.faces = TetrahedronFaces();
  l.resolution = resolution;
  return l;
}

// A visual grid and a geometry level carrying the named properties.
std::string ModelWithProperties(const std::vector<std::pair<std::string, std::string>> &properties,
                                std::vector<Level> extra = {}) {
  // The order is fixed: the visual grid is level 0, the extra levels follow, and the geometry
  // level is last. Without extra levels the geometry is therefore level 1, the index several tests
  // use.
  Level visual = Grid(2, 2);
  Level geometry = Tetrahedron(1e13f);
  geometry.tags.push_back(Mass({1, 1, 1, 1}));
  for (const auto &[name, value] : properties) geometry.tags.push_back(Property(name, value));
  std::vector<Level> levels = {visual};
  for (Level &l : extra) levels.push_back(l);
  levels.push_back(geometry);
  return WriteFile("MLOD", levels);
}

class ShapeLoadTest : public ::testing::Test {
protected:
  // Writes the bytes as "name" in the scope's folder and loads them.
  bool Load(LODShape &model, const std::string &name, const std::string &bytes, bool reversed = false) {
    // The file is written first and then opened by its bare name, so the load depends on relative
    // names being looked up in the scope's folder. A second call with the same name replaces the
    // bytes.
    scope.dir.Write(name, bytes);
    return model.LoadFile(name.c_str(), reversed);
  }
  static void ExpectOneEmptyLevel(const LODShape &model) {
    ASSERT_EQ(model.NLevels(), 1);
    EXPECT_EQ(model.Resolution(0), 0.0f);
    ASSERT_NE(model.LevelShape(0), nullptr);
    EXPECT_EQ(model.LevelShape(0)->NFaces(), 0);
  }

  // Members are destroyed in reverse order, so the line recorder goes before the engine scope, and
  // models local to a test body go before both.
  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
};

TEST_F(ShapeLoadTest, BinaryFileIsReadAsBinaryAndTurnedWithTheReverseSwitch) {
  LODShape source;
  ASSERT_TRUE(Load(source, "src.p3d", ModelWithProperties({})));
  ASSERT_TRUE(source.SaveBinaryFile("bin.p3d"));
  lines.lines.clear();

  for (bool reversed : {false, true}) {
    LODShape model;
    ASSERT_TRUE(model.LoadFile("bin.p3d", reversed));
    EXPECT_TRUE(model._isBinary);
    EXPECT_EQ(model.NLevels(), source.NLevels());
    EXPECT_EQ((model._properties & LODShape::PropertyMirrored) != 0, reversed);
    EXPECT_FALSE(lines.Has("Very old object")) << "the editable reader saw a binary file";
    Shape *level = model.LevelShape(0);
    ASSERT_NE(level, nullptr);
    Vector3P lo = level->MinBox(), hi = level->MaxBox();
    Vector3P slo = source.LevelShape(0)->MinBox(), shi = source.LevelShape(0)->MaxBox();
    if (reversed) {
      // A reversed model has X and Z negated, which swaps the ends of its box: a source range of
      // -1 to 3 becomes -3 to 1, so the new minimum is minus the old maximum.
      EXPECT_FLOAT_EQ(lo.X(), -shi.X());
      EXPECT_FLOAT_EQ(hi.Z(), -slo.Z());
    } else {
      EXPECT_FLOAT_EQ(lo.X(), slo.X());
      EXPECT_FLOAT_EQ(hi.Z(), shi.Z());
    }
  }
}

TEST_F(ShapeLoadTest, AnUnreadableBinaryFileFailsTheLoad) {
  LODShape source;
  ASSERT_TRUE(Load(source, "src.p3d", ModelWithProperties({})));
  ASSERT_TRUE(source.SaveBinaryFile("bin.p3d"));
  std::string bytes = testsupport::TempDir::Read(scope.dir / "bin.p3d");
  ASSERT_GT(bytes.size(), 12u);
  bytes.resize(bytes.size() - 8); // cut inside the last level
  lines.lines.clear();
  LODShape model;
  EXPECT_FALSE(Load(model, "bin.p3d", bytes));
  EXPECT_TRUE(lines.Has("Bad file format in p3d file 'bin.p3d'."));
  EXPECT_FALSE(lines.Has("Very old object")) << "the editable reader saw a binary file";
  ExpectOneEmptyLevel(model);
}

TEST_F(ShapeLoadTest, ABinaryReadBuildsTheComponentsAndDropsTheirSelectionsUnlessAsked) {
  Level visual = Grid(2, 2);
  Level geometry = Tetrahedron(1e13f);
  // The first list of a selection has an entry for each of the four points, the second for each of
  // the four faces, so component01 covers the whole tetrahedron.
  geometry.tags = {Selection("component01", {1, 1, 1, 1}, {1, 1, 1, 1})};
  LODShape source;
  ASSERT_TRUE(Load(source, "src.p3d", WriteFile("MLOD", {visual, geometry})));
  ASSERT_TRUE(source.SaveBinaryFile("bin.p3d"));
  // One binary file is loaded both ways: the component must be built either way, and the switch
  // decides whether its selection stays in the level or is counted in _removedSelections.
  for (bool keep : {false, true}) {
    ShapeLoadParams params;
    params.keepComponentSelections = keep;
    LODShape model;
    ASSERT_TRUE(model.LoadFile("bin.p3d", false, params));
    ConvexComponents *components = model.GetConvexComponents(1);
    ASSERT_NE(components, nullptr) << keep;
    EXPECT_EQ(components->Size(), 1) << keep;
    EXPECT_EQ(model._geometryCenter, source._geometryCenter) << keep;
    EXPECT_EQ(model.LevelShape(1)->FindNamedSel("component01") >= 0, keep);
    EXPECT_EQ(model._removedSelections.Size(), keep ? 0 : 1);
  }
}

// An engine with render bit 0 (the tree-crown request) for every material.
class CrownEngine : public EngineDummy {
public:
  uint32_t GetMaterialRenderBits(const TexMaterial &) const override { return 1; }
};

TEST_F(ShapeLoadTest, ALevelWhoseMaterialAsksGivesTheModelItsTreeCrown) {
  Level visual = Grid(2, 2);
  for (Face &f : visual.faces) f.material = "crown.qzmat";
  const std::string bytes = WriteFile("MLOD", {visual, Tetrahedron(1e13f)});
  LODShape plain;
  ASSERT_TRUE(Load(plain, "m.p3d", bytes));
  EXPECT_FALSE(plain.HasTreeCrown());

  CrownEngine crownEngine;
  Engine *previous = GEngine;
  GEngine = &crownEngine;
  LODShape model;
  bool loaded = Load(model, "m.p3d", bytes);
  // The global engine is put back before an ASSERT can return from the test; otherwise GEngine
  // would keep pointing at the local crownEngine after its destruction. That is why the result of
  // the load is held in a variable first.
  GEngine = previous;
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(model.HasTreeCrown());
  Vector3P crown[2];
  model.GetTreeCrown(crown);
  // Built from the geometry level standing for the view geometry, then
  // moved with the model when it was centred.
  EXPECT_EQ(crown[0], model.LevelShape(1)->MinBox());
  EXPECT_EQ(crown[1], model.LevelShape(1)->MaxBox());
}

TEST_F(ShapeLoadTest, ShapeBankSharesEditableModelsByName) {
  scope.dir.Write("shared.p3d", ModelWithProperties({{"map", "house"}}));
  ShapeBank &bank = GShapes();
  Ref<LODShape> first = bank.New("shared.p3d");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->NLevels(), 2);
  EXPECT_EQ(first->_mapType, 4);
  EXPECT_EQ(bank.New("SHARED.p3d").GetRef(), first.GetRef());
  // A name that cannot be opened still gives a model object, but with no level at all, unlike a
  // file that is opened and refused, which leaves one empty level.
  EXPECT_EQ(bank.New("missing.p3d")->NLevels(), 0) << "an empty model";
  first.Free();
  FlushModelCaches();
}

TEST_F(ShapeLoadTest, ContainerHeaders) {
  Level level = Grid(1, 1);
  std::string nlodWith40 = "NLOD";
  // The explicit length of 4 matters: the count is a little-endian 40 (0x28) whose other bytes are
  // zero, and a plain string append would stop at the first of them.
  nlodWith40.append("\x28\0\0\0", 4);
  nlodWith40 += WriteLevel(level);
  // The version holds the major number in its high byte and the minor one in the low byte: 0x1FF
  // reads as 1.255, which still loads, and 0x200 as 2.00, which is refused. An empty expected list
  // checks no line; it does not demand silence.
  struct Case {
    const char *what;
    std::string bytes;
    bool loads;
    std::vector<std::string> expected;
  } cases[] = {
      {"no container header", WriteLevel(level), true,
       {"message: Warning: preNLOD format in object m.p3d", "Very old object loaded."}},
      {"MLOD 1.255", WriteFile("MLOD", {level}, 0x1FF), true, {}},
      {"MLOD 2.00", WriteFile("MLOD", {level}, 0x200), false, {"warning: m.p3d: Unsupported version 2.00"}},
      {"NLOD with 40 levels", nlodWith40, false, {"warning: Error loading m.p3d (nLods)"}},
      {"MLOD with no level", WriteFile("MLOD", {}), false, {"warning: Error loading m.p3d (nLods)"}},
      {"truncated magic", "ML", false, {"warning: Error loading m.p3d (Magic)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Two neighbouring cases expect the same (nLods) line, so without this the second could pass
    // on the line left by the first.
    lines.lines.clear();
    LODShape model;
    EXPECT_EQ(Load(model, "m.p3d", c.bytes), c.loads);
    for (const std::string &e : c.expected) EXPECT_TRUE(lines.Has(e)) << e;
    if (c.loads) {
      ASSERT_EQ(model.NLevels(), 1);
      EXPECT_EQ(model.LevelShape(0)->NFaces(), 1);
    } else {
      ExpectOneEmptyLevel(model);
    }
  }
}

TEST_F(ShapeLoadTest, NamesThatCannotBeOpened) {
  LODShape tooLong;
  std::string name(1025, 'a');
  EXPECT_FALSE(tooLong.LoadFile(name.c_str(), false));
  // The line is longer than the recorder keeps: check its start.
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_EQ(lines.lines[0].rfind("warning: Name '" + name.substr(0, 100), 0), 0u);

  LODShape missing;
  EXPECT_FALSE(missing.LoadFile("Missing.p3d", false));
  // The name is turned to lower case, in the message as well as in GetName, which keeps it even
  // though the load failed.
  EXPECT_TRUE(lines.Has("Cannot open object missing.p3d"));
  EXPECT_STREQ(missing.GetName(), "missing.p3d");

  // An empty name (a configuration that names no model) names no file:
  // nothing is opened or reported.
  const size_t before = lines.lines.size();
  LODShape none;
  EXPECT_FALSE(none.LoadFile("", false));
  EXPECT_EQ(none.NLevels(), 0);
  EXPECT_EQ(lines.lines.size(), before);
}

TEST_F(ShapeLoadTest, ABrokenLevelFailsTheLoadWithOneEmptyLevel) {
  Level bad = Grid(1, 1);
  // Only the second level is damaged. The first is good and has one face, so the check for zero
  // faces shows that nothing already read is kept.
  bad.magic = "XXXX";
  LODShape model;
  EXPECT_FALSE(Load(model, "bad.p3d", WriteFile("MLOD", {Grid(1, 1), bad})));
  ExpectOneEmptyLevel(model);
}

TEST_F(ShapeLoadTest, ModelWideSettingsFromProperties) {
  // Map type 22 is what a model gets with no map property or with an unknown one, and the unknown
  // one is also reported. The case of the value does not matter: RAILWAY gives 35.
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> properties;
    int32_t mapType;
    const char *damage;
    const char *line;
  } cases[] = {
      {"no map", {}, 22, "", nullptr},
      {"map house", {{"map", "house"}}, 4, "", nullptr},
      {"map railway", {{"map", "RAILWAY"}}, 35, "", nullptr},
      {"unknown map", {{"map", "castle"}}, 22, "", "warning: m.p3d: Unknown map type castle"},
      {"dammage only", {{"dammage", "x"}}, 22, "x", nullptr},
      {"damage wins", {{"damage", "y"}, {"dammage", "x"}}, 22, "y", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    lines.lines.clear();
    LODShape model;
    ASSERT_TRUE(Load(model, "m.p3d", ModelWithProperties(c.properties)));
    EXPECT_EQ(model._mapType, c.mapType);
    // Data may be null when no name was set; turning null into an empty text lets one comparison
    // serve all cases.
    EXPECT_STREQ(model._damageName.Data() ? model._damageName.Data() : "", c.damage);
    if (c.line) {
      EXPECT_TRUE(lines.Has(c.line));
    }
  }
}

TEST_F(ShapeLoadTest, OcclusionPropertiesOverrideTheSizeRules) {
  LODShape model;
  ASSERT_TRUE(Load(model, "m.p3d", ModelWithProperties({{"canbeoccluded", "0"}, {"canocclude", "1"}})));
  EXPECT_TRUE(model._canOcclude);
  EXPECT_FALSE(model._canBeOccluded);
}

TEST_F(ShapeLoadTest, ShadowVolumeSourceAddsShadowBufferLevels) {
  LODShape model;
  // The file has four levels: the grid, two shadow volumes and the geometry. Each shadow volume
  // gives one more level with 1000 added to its resolution, 10000 to 11000 and 10010 to 11010, and
  // these follow the geometry at indices 4 and 5.
  ASSERT_TRUE(Load(model, "m.p3d",
                   ModelWithProperties({{"sbsource", "shadowvolume"}}, {Tetrahedron(10000), Tetrahedron(10010)})));
  EXPECT_EQ(model._shadowSource, 1);
  ASSERT_EQ(model.NLevels(), 6);
  EXPECT_EQ(model.Resolution(4), 11000.0f);
  EXPECT_EQ(model.Resolution(5), 11010.0f);
  EXPECT_EQ(model.FindShadowBuffer(), 5);
}

TEST_F(ShapeLoadTest, ModelConfigurationGivesSkeletonAndAnimations) {
  // The configuration is found through the model's path: model.cfg lies in the folder of man.p3d,
  // and the class man bears the file's name.
  scope.dir.Write("f/model.cfg", "class CfgSkeletons { class rigA { isDiscrete = 0; skeletonBones[] = {\"arm\",\"\"}; }; };"
                               "class CfgModels { class man { skeletonName = \"rigA\";"
                               "  class Animations { class wave { type = \"hide\"; selection = \"arm\"; }; }; }; };");
  Level visual = Grid(1, 1);
  visual.tags = {Selection("arm", {1, 1, 1, 1}, {1})};
  LODShape model;
  scope.dir.Write("f/man.p3d", WriteFile("MLOD", {visual}));
  ASSERT_TRUE(model.LoadFile("f\\man.p3d", false));
  EXPECT_EQ(model._animationType, 2);
  EXPECT_STRCASEEQ(model.GetSkeletonName().Data(), "rigA");
  ASSERT_NE(model.GetAnimationHolder(), nullptr);
  EXPECT_EQ(model.GetAnimationHolder()->Size(), 1);
  EXPECT_TRUE(model.HasLoadHandler(model.GetAnimationHolder()));
  EXPECT_EQ(model.LevelShape(0)->SubSkeleton().Size(), 1);

  // Without a configuration class the model has neither.
  LODShape plain;
  // plain.p3d lies beside the same model.cfg, so what is absent is a class of its name, not the
  // configuration file.
  scope.dir.Write("f/plain.p3d", WriteFile("MLOD", {Grid(1, 1)}));
  ASSERT_TRUE(plain.LoadFile("f\\plain.p3d", false));
  EXPECT_EQ(plain._animationType, 0);
  EXPECT_EQ(plain.GetAnimationHolder(), nullptr);
}

} // namespace
