// A level's texture requests for a viewing distance, and the readiness of
// the landscape's own models: the clouds asked for at 2 km, the sky,
// horizon, sun and moon up close.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "tests/lib/Landscape/skyLandscapeFixture.hpp"

namespace {

// A tetrahedron whose four faces carry the texture.
p3dwriter::Level TexturedTetrahedron(float size, const std::string &texture) {
  p3dwriter::Level level = skytest::Tetrahedron(size, size, size);
  for (p3dwriter::Face &face : level.faces) face.texture = texture;
  return level;
}

// The textures of the sections of an object's first level.
std::vector<Texture *> FirstLevelTextures(const Object *object) {
  std::vector<Texture *> textures;
  const Shape *level = object->GetShape()->LevelShape(0);
  // Sections without a texture are skipped, so an untextured model gives an empty list, and
  // SetLoaded then does nothing to it.
  for (int i = 0; i < level->NSections(); ++i)
    if (Texture *texture = level->GetSection(i).GetTexture()) textures.push_back(texture);
  return textures;
}

// Sets how much of each first-level texture counts as loaded, without loading anything. Zero makes
// a texture that has been asked for unready again.
void SetLoaded(const Object *object, float measure) {
  for (Texture *texture : FirstLevelTextures(object)) texture->SetLoadedMeasure(measure);
}

TEST(ShapePrepareTexturesTest, CountsSectionsWhoseTextureIsNotReady) {
  banktest::DummyEngineScope engine;
  Ref<Texture> near = engine.Bank()->Load("data\\near.paa");
  Ref<Texture> far = engine.Bank()->Load("data\\far.paa");
  Ref<Shape> level = new Shape();
  struct SectionSpec {
    Texture *texture;
    float area;
  };
  // The middle section has no texture but a large area. It must be skipped: the first call returns
  // 2, not 3.
  for (const SectionSpec &spec : {SectionSpec{near, 0.5f}, SectionSpec{nullptr, 9}, SectionSpec{far, 2}}) {
    SectionProperties properties;
    properties.SetTexture(spec.texture);
    properties.SetAreaOTex(0, spec.area);
    level->AddSection(ShapeSection(properties, 0, 0));
  }
  EXPECT_EQ(level->PrepareTextures(100), 2);
  // Each texture is asked for its section's texel area at the distance.
  EXPECT_FLOAT_EQ(near->NeededMeasure(), 50);
  // The argument is multiplied by the section's area: 0.5 * 100 gives 50 for near and 2 * 100
  // gives 200 here.
  EXPECT_FLOAT_EQ(far->NeededMeasure(), 200);
  // A loaded measure equal to the needed one is enough. Only far, which still needs 200, is left
  // to count.
  near->SetLoadedMeasure(50);
  EXPECT_EQ(level->PrepareTextures(100), 1);
  far->SetLoadedMeasure(1000);
  EXPECT_EQ(level->PrepareTextures(100), 0);
}

class LandscapeModelsReadyTest : public ::testing::Test {
protected:
  void SetUp() override {
    scope.WriteSkyModels();
    // Each model gets a texture file of its own, so changing the loaded measure of one object
    // cannot make another ready or unready. Halo and stars are textured too, although Asked()
    // leaves them out.
    const char *skyModels[][2] = {{"sky\\dome.p3d", "sky\\dome.paa"},   {"sky\\horizon.p3d", "sky\\horizon.paa"},
                                  {"sky\\sun.p3d", "sky\\sun.paa"},     {"sky\\moon.p3d", "sky\\moon.paa"},
                                  {"sky\\halo.p3d", "sky\\halo.paa"},   {"sky\\stars.p3d", "sky\\stars.paa"}};
    for (const auto &model : skyModels) scope.WriteModel(model[0], {TexturedTetrahedron(2, model[1])});
    std::string clouds;
    for (int i = 0; i < Landscape::CloudCount; ++i) {
      const std::string name = "sky\\cloud" + std::to_string(i);
      scope.WriteModel(name + ".p3d", {TexturedTetrahedron(3, name + ".paa")});
      // Builds a comma-separated list of quoted names, with the comma before each entry but the
      // first: "sky\cloud0.p3d", "sky\cloud1.p3d" and so on.
      clouds += (i ? ", \"" : "\"") + name + ".p3d\"";
    }
    // The landscape is created last, when the model files and the configuration that names them
    // are in place.
    scope.Configure({{"DefaultWorld", skytest::SkyKeys()}}, clouds);
    land = &scope.Create();
  }
  // The objects asked about, clouds first.
  std::vector<const Object *> Asked() const {
    std::vector<const Object *> objects;
    // The tests tell clouds from the rest by position, so indices below CloudCount must stay
    // clouds.
    for (int i = 0; i < Landscape::CloudCount; ++i) objects.push_back(land->GetCloudObject(i));
    objects.insert(objects.end(),
                   {land->GetSkyObject(), land->GetHorizonObject(), land->GetSunObject(), land->GetMoonObject()});
    return objects;
  }

  skytest::SkyLandscapeScope scope;
  // Null until SetUp has run. It points at what scope.Create() returned, and the fixture does not
  // delete it.
  Landscape *land = nullptr;
};

TEST_F(LandscapeModelsReadyTest, ReadyOnlyWhenEveryAskedTextureIs) {
  const std::vector<const Object *> asked = Asked();
  // An object without textures has nothing to wait for, so setting its measure to 0 in the loop
  // below could not make the landscape unready.
  for (const Object *object : asked) ASSERT_FALSE(FirstLevelTextures(object).empty());
  EXPECT_FALSE(land->AreLandscapeModelsReady());
  for (const Object *object : asked) SetLoaded(object, 1e12f);
  EXPECT_TRUE(land->AreLandscapeModelsReady());
  // The stars are not asked about.
  SetLoaded(land->GetStarsObject(), 0);
  EXPECT_TRUE(land->AreLandscapeModelsReady());
  // One object at a time is made unready and then restored, so each failure is due to object i
  // alone. This shows that no asked object is left out of the answer.
  for (size_t i = 0; i < asked.size(); ++i) {
    SetLoaded(asked[i], 0);
    EXPECT_FALSE(land->AreLandscapeModelsReady()) << i;
    SetLoaded(asked[i], 1e12f);
  }
}

TEST_F(LandscapeModelsReadyTest, CloudsAreAskedForAtTwoKilometresTheRestUpClose) {
  (void)land->AreLandscapeModelsReady();
  // The call above is made only for its side effect, the measures it asks of the textures. Nothing
  // is loaded yet, so the checks below also show that one unready object does not stop the
  // requests for the later ones.
  const std::vector<const Object *> asked = Asked();
  for (size_t i = 0; i < asked.size(); ++i) {
    const bool cloud = i < size_t(Landscape::CloudCount);
    const Shape *level = asked[i]->GetShape()->LevelShape(0);
    // All faces of a model share one texture, so the area of section 0 serves for every texture of
    // the level.
    const float area = level->GetSection(0).GetAreaOTex(0);
    // With an area of 0 a cloud would be expected to need 1, the same as the close objects, and
    // the test could not tell the two distances apart.
    if (cloud) {
      ASSERT_GT(area, 0.0f) << i;
    }
    // The factor is the squared distance, 2000 * 2000 = 4000000, and the result is never below 1.
    // An area of 0.5 would give 2000000, while an area of 0.0000001 would give 0.4 and be raised
    // to 1.
    const float expected = cloud ? std::max(1.0f, area * 4000000.0f) : 1.0f;
    for (Texture *texture : FirstLevelTextures(asked[i])) EXPECT_FLOAT_EQ(texture->NeededMeasure(), expected) << i;
  }
}

TEST(LandscapeModelsReadyWithoutModelsTest, CloudsWithoutModelsAreReady) {
  skytest::SkyLandscapeScope scope;
  scope.WriteSkyModels();
  // No cloud list is passed here, unlike in the fixture above, so the clouds have no models to ask
  // about.
  scope.Configure({{"DefaultWorld", skytest::SkyKeys()}});
  Landscape &land = scope.Create();
  // The sky models of the fixture have no textures: nothing to wait for.
  EXPECT_TRUE(land.AreLandscapeModelsReady());
}

} // namespace
