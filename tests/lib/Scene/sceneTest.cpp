// The scene: its core models from "CfgCoreData", the landscape it owns, the
// sky colours without a landscape, and the settings written back into the
// user's profile when it goes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/material.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace scenetest {
namespace {

using banktest::FrameLines;

// A recording engine whose texture bank gives a texture for every name, as
// the landscape needs.
struct LandscapeEngine : enginetest::RecordingEngine {
  // Texture requests through the engine reach `landBank` and not the base class's own bank, so a
  // landscape built on this engine finds a texture whatever name it asks for.
  AbstractTextBank *TextBank() override { return &landBank; }
  landtest::RecordingTextBank landBank;
};

// A level of two faces and four vertices split into two sections.
Ref<Shape> TwoSectionLevel() {
  // The face count decides the split: two faces give one face to each section, which is the
  // smallest level with more than one section.
  Ref<Shape> level = shapetest::MakeLevel(2);
  AutoArray<ShapeSection> sections;
  SectionProperties other;
  other.SetSpecial(0x1000);
  const FaceData faces = level->Faces();
  // Section bounds are positions in the face data and not face numbers, so the start of the second
  // face has to come from `Next`. The first section ends exactly where the second begins, and
  // together they cover all the faces.
  const int second = faces.Next(faces.Begin());
  sections.Add(ShapeSection(SectionProperties(), faces.Begin(), second));
  sections.Add(ShapeSection(other, second, faces.End()));
  level->SetFaces(faces, sections);
  return level;
}

// Fixture for the tests that need the core models. The constructor writes a configuration and a
// model file for each key before a test makes its `Scene`, because the models are loaded from
// there when a landscape is first set.
class SceneCoreTest : public ::testing::Test {
protected:
  SceneCoreTest() : scope(std::make_unique<LandscapeEngine>()) {
    // Every key names its own model file; the decals have two levels, the
    // cloudlets one level of four vertices (the missile's has two
    // sections).
    std::map<std::string, std::string> keys;
    // Going through the whole `CoreModel` range leaves no core model without a file, so a missing
    // one in a test points to the loading and not to the set-up.
    for (int i = 0; i < NCoreModels; ++i) {
      std::string key = CoreModelKey(CoreModel(i));
      keys[key] = "data\\" + key + ".p3d";
    }
    keys["collisionShape"] = "data\\collisionShape.p3d";
    scope.SetConfig(keys);
    for (const auto &[key, name] : keys) {
      Ref<LODShape> model = shapetest::MakeModel({{1, 2}});
      // The prefix test catches every key that starts with "crater". Two levels let the test check
      // that the decal flags reach each level and not just the first.
      if (key.rfind("crater", 0) == 0 || key == "slopBlood") model = shapetest::MakeModel({{1, 4}, {2, 4}});
      if (key == "cloudletMissile") {
        // This replaces the default model completely, so the two-section level is the only one in
        // the missile cloudlet's file.
        model = new LODShape;
        model->AddShape(TwoSectionLevel(), 1);
      }
      scope.WriteModel(name, *model);
    }
  }
  // The caller gets a raw pointer and must hand it to a scene, which then owns and deletes it.
  Landscape *NewLandscape() { return new Landscape(GEngine, nullptr, true); }

  SceneScope scope;
};

// The checks go group by group, since each kind of core model gets its own flags on loading.
// Comparing the masked value with the whole mask demands every bit of it, where a plain truth test
// would accept a single one.
TEST_F(SceneCoreTest, TheFirstLandscapeLoadsTheCoreModelsWithTheirFlags) {
  Scene scene;
  // Constructing a scene loads no core models; the first landscape does that.
  EXPECT_FALSE(scene.GetCoreModel(CMCraterShell));
  // The frame must exist before `SetLandscape`, because the error line checked at the end is
  // reported during that call.
  FrameLines frame;
  scene.SetLandscape(GEngine, NewLandscape(), "", "");

  for (CoreModel decal : {CMCraterShell, CMCraterBullet, CMSlopBlood}) {
    LODShapeWithShadow *m = scene.GetCoreModel(decal);
    ASSERT_TRUE(m) << CoreModelKey(decal);
    ASSERT_EQ(m->NLevels(), 2);
    EXPECT_EQ(m->GetSpecial() & Scene::DecalFlags, Scene::DecalFlags);
    for (int i = 0; i < m->NLevels(); ++i) {
      Shape *level = m->LevelShape(i);
      ASSERT_TRUE(level);
      EXPECT_TRUE(level->Special() & Scene::DecalLevelFlag);
      // The level flag is needed on the level and on each of its sections, so both are tested.
      for (int s = 0; s < level->NSections(); ++s) EXPECT_TRUE(level->GetSection(s).Special() & Scene::DecalLevelFlag);
    }
  }
  // Each light model is paired with the grey level expected as its emissive colour: the cobra and
  // half lights are dim at 0.005, the sphere light and the marker full at 1.
  const std::vector<std::pair<CoreModel, float>> lights = {
      {CMCobraLight, 0.005f}, {CMSphereLight, 1}, {CMHalfLight, 0.005f}, {CMMarker, 1}};
  for (auto [model, colour] : lights) {
    LODShapeWithShadow *m = scene.GetCoreModel(model);
    ASSERT_TRUE(m) << CoreModelKey(model);
    EXPECT_EQ(m->GetSpecial() & Scene::LightShapeFlags, Scene::LightShapeFlags) << CoreModelKey(model);
    // The lights shine by emission alone: the material has black ambient and diffuse colours, so
    // scene lighting adds nothing to them.
    TexMaterial *material = m->LevelShape(0)->GetSection(0).GetMaterial();
    ASSERT_TRUE(material) << CoreModelKey(model);
    EXPECT_EQ(material->GetEmmisive(), Color(colour, colour, colour, 1)) << CoreModelKey(model);
    EXPECT_EQ(material->GetAmbient(), Color(0, 0, 0, 1));
    EXPECT_EQ(material->GetDiffuse(), Color(0, 0, 0, 1));
  }
  for (CoreModel step : {CMFootStepL, CMFootStepR})
    EXPECT_EQ(scene.GetCoreModel(step)->GetSpecial() & Scene::FootStepFlags, Scene::FootStepFlags);
  for (CoreModel utility : {CMForceArrowModel, CMSphereModel, CMHalfSpaceModel, CMRectangleModel})
    EXPECT_EQ(scene.GetCoreModel(utility)->GetSpecial() & Scene::UtilityFlags, Scene::UtilityFlags);
  ASSERT_TRUE(scene.GetLineShape());
  EXPECT_EQ(scene.GetLineShape()->GetSpecial() & Scene::LineShapeFlags, Scene::LineShapeFlags);
  auto *collision = dynamic_cast<ObjectColored *>(scene.GetCollisionObject());
  ASSERT_TRUE(collision);
  // The collision object is no part of the landscape's numbered objects and carries the id -1.
  EXPECT_EQ(collision->GetId(), -1);
  EXPECT_EQ(collision->GetShape()->GetSpecial() & Scene::UtilityFlags, Scene::UtilityFlags);

  // The cloudlets are sprites; the one with two sections is refused.
  for (CoreModel cloudlet : {CMCloudletBasic, CMCloudletFire, CMCloudletFireD, CMCloudletWater}) {
    ASSERT_TRUE(scene.GetCoreModel(cloudlet)) << CoreModelKey(cloudlet);
    EXPECT_EQ(scene.GetCoreModel(cloudlet)->GetSpecial() & Scene::CloudletFlags, Scene::CloudletFlags);
  }
  // A refused sprite leaves its slot empty, so code that uses this model has to expect null.
  EXPECT_FALSE(scene.GetCoreModel(CMCloudletMissile));
  EXPECT_TRUE(frame.Has("Error: Model data\\cloudletMissile.p3d cannot be used as a sprite - it has not just 1 section"));
}

TEST_F(SceneCoreTest, TheSceneOwnsItsLandscapeAndLoadsTheCoreModelsOnce) {
  Scene scene;
  Landscape *first = NewLandscape();
  scene.SetLandscape(GEngine, first, "", "");
  LODShapeWithShadow *crater = scene.GetCoreModel(CMCraterShell);
  ASSERT_TRUE(crater);
  // Passing the landscape the scene already owns must not destroy it; otherwise the pointer kept
  // here would dangle.
  scene.SetLandscape(GEngine, first, "", "");
  EXPECT_EQ(scene.GetLandscape(), first);

  // Another landscape destroys the first (which clears GLandscape).
  GLandscape = first;
  scene.SetLandscape(GEngine, NewLandscape(), "", "");
  EXPECT_EQ(GLandscape, nullptr);
  EXPECT_NE(scene.GetLandscape(), nullptr);
  // The same address as before shows that the second landscape reused the loaded models.
  EXPECT_EQ(scene.GetCoreModel(CMCraterShell), crater);
  // The global points at the new landscape until the scene goes and destroys it.
  GLandscape = scene.GetLandscape();
}

// ---- the sky without a landscape --------------------------------------------------------

TEST(SceneSky, SkyColoursComeFromTheFirstSkyTexture) {
  // The scope is declared before the scene so that it is destroyed after it, and the scene's
  // destructor still finds the engine in place.
  SceneScope scope;
  // 2 x 2 pixels: (u 1, v 0) is the top right one, (u 1, v 1) the bottom right.
  Ref<Texture> sky(new cluttertest::PixelTexture(2, 2, {0xFF000000, 0xFF0000FF, 0xFF000000, 0xFFFF0000}));
  scope.engine->textBank.textures["data\\sky.paa"] = sky;
  Scene scene;
  scene.SetLandscape(GEngine, nullptr, "data\\sky.paa", "data\\skyR.paa");
  EXPECT_EQ(scene.GetSkyTexture(), sky.GetRef());
  // Colour A is the bottom right pixel (0xFFFF0000) and colour B the top right one (0xFF0000FF).
  EXPECT_EQ(scene.GetSkyColorA(), sky->GetColorAt(1, 1, 0));
  EXPECT_EQ(scene.GetSkyColorB(), sky->GetColorAt(1, 0, 0));
  EXPECT_EQ(scope.engine->textBank.loads["data\\skyR.paa"], 1);

  // Both colours are zeroed first, so the white found below must have been set by the call with
  // the missing texture and cannot be left over.
  scene.SetSkyColors(Color(0, 0, 0, 0), Color(0, 0, 0, 0));
  scene.SetLandscape(GEngine, nullptr, "data\\missing.paa", "");
  EXPECT_FALSE(scene.GetSkyTexture());
  EXPECT_EQ(scene.GetSkyColorA(), Color(1, 1, 1, 1));
  EXPECT_EQ(scene.GetSkyColorB(), Color(1, 1, 1, 1));
}

// ---- the settings written back ------------------------------------------------------------

TEST(SceneProfile, TheSettingsAreWrittenIntoAnExistingProfile) {
  SceneScope scope;
  // One key belongs to no scene setting and one is read by the scene, which covers both keeping
  // foreign entries and taking over stored values.
  const std::string path = scope.WriteProfile("keep = 5;\nviewDistance = 1500;\n");
  {
    // The inner block matters: the settings are written when the scene is destroyed, so the file
    // can be parsed only after it ends.
    Scene scene;
    EXPECT_FLOAT_EQ(scene.GetViewDistance(), 1500);
    scene.SetTerrainGrid(25);
    scene.SetSceneComplexity(250000);
    scene.SetShadingQuality(10);
    scene.SetShadowQuality(4);
  }
  ParamFile saved;
  ASSERT_EQ(saved.Parse(path.c_str()), LSOK);
  // The scene changes its own keys within the file, so an unrelated entry survives the writing.
  EXPECT_EQ((saved >> "keep")->GetInt(), 5);
  EXPECT_FLOAT_EQ((saved >> "viewDistance")->GetFloat(), 1500);
  EXPECT_FLOAT_EQ((saved >> "terrainGrid")->GetFloat(), 25);
  EXPECT_FLOAT_EQ((saved >> "sceneComplexity")->GetFloat(), 250000);
  EXPECT_EQ((saved >> "shadingQuality")->GetInt(), 10);
  EXPECT_EQ((saved >> "shadowQuality")->GetInt(), 4);
  // The quality has to be stored as an integer entry; `GetInt` alone would not show the
  // difference.
  EXPECT_TRUE((saved >> "shadowQuality")->IsIntValue());
}

TEST(SceneProfile, WithoutAProfileNothingIsWrittenAndEverythingIsFreed) {
  // A real landscape is built here, so the engine with the landscape texture bank is needed.
  SceneScope scope(std::make_unique<LandscapeEngine>());
  const std::string path = GetCurrentUserParamsPath().Data();
  {
    Scene scene;
    // Both globals are set by hand, so the null checks after the block prove that the destructors
    // cleared them.
    GScene = &scene;
    Landscape *landscape = new Landscape(GEngine, nullptr, true);
    scene.SetLandscape(GEngine, landscape, "", "");
    GLandscape = landscape;
  }
  EXPECT_EQ(GLandscape, nullptr);
  EXPECT_EQ(GScene, nullptr);
  // Saving only updates a profile that is already there; it never creates one.
  EXPECT_FALSE(Platform::FileExists(path));
}

} // namespace
} // namespace scenetest
