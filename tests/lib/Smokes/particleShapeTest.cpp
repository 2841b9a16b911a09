// Loading cloudlet and particle models: plain models, the sprite checks in
// their order, the sprite material chosen from the section's own material,
// loading without waiting, and the scene's sprite loading on top of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/loadSprite.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "lib/Smokes/particleShape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace particleshapetest {

using banktest::FrameLines;

// A quad level split into two sections.
Ref<Shape> SplitQuadLevel() {
  Ref<Shape> level = shapetest::MakeLevel(2);
  AutoArray<ShapeSection> sections;
  const FaceData faces = level->Faces();
  // The second face starts where the first ends. The sections are the half-open ranges from Begin
  // to here and from here to End, so together they cover both faces without gap or overlap.
  const int second = faces.Next(faces.Begin());
  SectionProperties other;
  other.SetSpecial(0x1000);
  sections.Add(ShapeSection(SectionProperties(), faces.Begin(), second));
  sections.Add(ShapeSection(other, second, faces.End()));
  level->SetFaces(faces, sections);
  return level;
}

// A material that has not been loaded yet.
class PendingMaterial : public TexMaterial {
public:
  // Starts out as not loaded, so a test can see both how the loader treats such a material and
  // whether it loads it.
  PendingMaterial() { _loaded = false; }
};

// Writes one usable sprite model and three others that each break a single sprite rule: too many
// levels, too many sections, or the wrong vertex count. The preloaded materials are created only
// when absent, and cleared only if this fixture created them.
class ParticleShapeTest : public ::testing::Test {
protected:
  ParticleShapeTest() : _madeMaterials(!GlobPreloadedMaterial(1)) {
    if (_madeMaterials) PreloadedMaterials::Init();
    scope.WriteModel("data\\quad.p3d", *shapetest::MakeModel({{1, 2}}));
    scope.WriteModel("data\\twolevels.p3d", *shapetest::MakeModel({{1, 2}, {2, 2}}));
    scope.WriteModel("data\\five.p3d", *shapetest::MakeModel({{1, 3}}));
    Ref<LODShape> split = new LODShape;
    split->SetName(RString("m"));
    split->AddShape(SplitQuadLevel(), 1);
    scope.WriteModel("data\\split.p3d", *split);
  }

  ~ParticleShapeTest() override {
    if (_madeMaterials) PreloadedMaterials::Array().Clear();
  }

  scenetest::SceneScope scope;

private:
  bool _madeMaterials;
};

// The model used here has the wrong vertex count for a sprite, yet it loads, because the checks
// apply only when a sprite is asked for.
TEST_F(ParticleShapeTest, APlainModelIsKeptAsItIs) {
  Ref<LODShapeWithShadow> out;
  ASSERT_TRUE(LoadParticleShape("data\\five.p3d", 0x10, out, false, true));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->_loadFlags, 0x10u) << "the flags go to the bank unchanged";
  EXPECT_EQ(out->_vertexBufferUsage, 0);
}

// Each failing file passes the checks that come before the one it breaks, so the message shows
// which check stopped it. A missing file is reported by the first check, the one on levels.
TEST_F(ParticleShapeTest, ASpriteMustHaveOneLevelOneSectionAndFourVertices) {
  struct Case {
    const char *name;
    const char *why;
  };
  const std::vector<Case> cases = {{"data\\quad.p3d", nullptr},
                                   {"data\\twolevels.p3d", "it has not just one LOD level"},
                                   {"data\\split.p3d", "it has not just 1 section"},
                                   {"data\\five.p3d", "it has not just 4 vertices"},
                                   {"data\\none.p3d", "it has not just one LOD level"}};
  for (const Case &c : cases) {
    // Starts out holding a model, so the empty result expected on failure proves that the loader
    // cleared it.
    Ref<LODShapeWithShadow> out = new LODShapeWithShadow;
    FrameLines frame;
    EXPECT_EQ(LoadParticleShape(c.name, 0, out, true, true), c.why == nullptr) << c.name;
    EXPECT_EQ(bool(out), c.why == nullptr) << c.name;
    if (c.why) {
      EXPECT_TRUE(frame.Has(std::string("Error: Model ") + c.name + " cannot be used as a sprite - " + c.why))
          << c.name;
      // The message must be reported exactly once. The frame is made anew for each case, so
      // earlier reports do not count.
      EXPECT_EQ(frame.Count("report: Error: Model " + std::string(c.name) + " cannot be used as a sprite - " + c.why), 1)
          << c.name;
      continue;
    }
    // The call passed 0 as flags, yet a sprite is loaded with SpriteLoadFlags.
    EXPECT_EQ(out->_loadFlags, SpriteLoadFlags);
    EXPECT_EQ(out->_vertexBufferUsage, 0);
    Shape *level = out->LevelShape(0);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GetSection(0).GetMaterial(), GlobPreloadedMaterial(1)) << "no material of its own";
    EXPECT_EQ(level->GetVertexDeclaration(), SpriteVertexDeclaration) << "the single-texture layout";
  }
}

// A loaded material with flag 64 selects preloaded material 2, and one without it selects 1. The
// pending material carries the flag too but still gives 1, so flags count only once a material is
// loaded.
TEST_F(ParticleShapeTest, TheSectionsOwnMaterialChoosesTheSpriteMaterial) {
  struct Case {
    const char *name;
    bool loaded;
    uint32_t flags;
    int wanted;
  };
  const Case cases[] = {{"flagged", true, 64, 2}, {"plain", true, 0, 1}, {"pending", false, 64, 1}};
  for (const Case &c : cases) {
    Ref<TexMaterial> material = c.loaded ? new TexMaterial() : new PendingMaterial();
    ASSERT_EQ(material->IsLoaded(), c.loaded) << c.name;
    material->AddRenderFlags(c.flags);
    Ref<LODShape> model = shapetest::MakeModel({{1, 2}});
    const std::string name = std::string("data\\") + c.name + ".p3d";
    scope.WriteModel(name, *model);
    // The bank's own model of the file, its section given the material.
    Ref<LODShapeWithShadow> banked = GShapes().New(name.c_str(), SpriteLoadFlags);
    banked->MakeLevelsPermanent(false);
    banked->LevelShape(0)->GetSection(0).SetMaterial(material);
    Ref<LODShapeWithShadow> out;
    ASSERT_TRUE(LoadParticleShape(name.c_str(), 0, out, true, true)) << c.name;
    // The loader must return the very model that was given the material above. With a fresh copy
    // from the file, the section would have no material and the case would test nothing.
    EXPECT_EQ(out.GetRef(), banked.GetRef());
    EXPECT_EQ(out->LevelShape(0)->GetSection(0).GetMaterial(), GlobPreloadedMaterial(c.wanted)) << c.name;
    EXPECT_EQ(material->IsLoaded(), c.loaded) << c.name << ": nothing loads the material";
  }
}

// Not ready is different from unusable: the call returns false, reports nothing and leaves the
// caller's model in place, whereas a failed sprite check empties it. The same call can therefore
// simply be repeated later.
TEST_F(ParticleShapeTest, WithoutWaitingAModelNotReadyGivesFalseSilently) {
  banktest::CountingFileFunctions files;
  files.notReady = "quad.p3d";
  Ref<LODShapeWithShadow> out = new LODShapeWithShadow;
  LODShapeWithShadow *before = out.GetRef();
  {
    FrameLines frame;
    EXPECT_FALSE(LoadParticleShape("data\\quad.p3d", 0, out, true, false));
    EXPECT_TRUE(frame.lines.empty());
  }
  EXPECT_EQ(out.GetRef(), before) << "nothing stored";
  // Both the name and the handle are reset, so the file counts as ready and the repeated call
  // succeeds, still without waiting.
  files.notReady.clear();
  files.notReadyHandle = {};
  EXPECT_TRUE(LoadParticleShape("data\\quad.p3d", 0, out, true, false));
  EXPECT_NE(out.GetRef(), before);
  EXPECT_EQ(out->NLevels(), 1);
}

TEST_F(ParticleShapeTest, SceneSpritesLoadThroughTheParticleLoader) {
  Ref<LODShapeWithShadow> sprite;
  EXPECT_TRUE(LoadSprite(sprite, "data\\quad.p3d"));
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->LevelShape(0)->GetSection(0).GetMaterial(), GlobPreloadedMaterial(1));
  FrameLines frame;
  // The sprite still holds the quad from the first load, so this also shows that a failed load
  // empties it and does not leave the old model behind.
  EXPECT_FALSE(LoadSprite(sprite, "data\\split.p3d"));
  EXPECT_FALSE(sprite);
  EXPECT_TRUE(frame.Has("Error: Model data\\split.p3d cannot be used as a sprite - it has not just 1 section"));
}

} // namespace particleshapetest
