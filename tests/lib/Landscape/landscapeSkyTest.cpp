// The sky of the landscape: the sky objects made from the world's models,
// each model's flags, scale and materials after one and after two set-ups,
// the sky's placement at the camera with the sun's glare, and the sun's
// cover by the hashed cloud layers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Landscape/cloudPlacement.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Landscape/skyLandscapeFixture.hpp"

namespace {

using skytest::SkyLandscapeScope;
using skytest::SkyKeys;
using skytest::Tetrahedron;
using skytest::WorldKeys;

// The box extents of a model.
Vector3P SkyTestExtents(const LODShape &model) { return model._minMax[1] - model._minMax[0]; }

// A model file loaded on its own, as it is before the landscape touched
// the shared one.
Ref<LODShapeWithShadow> SkyTestSource(const char *dataName) { return new LODShapeWithShadow(dataName, false); }

// The result is a borrowed pointer into the object's shape, and level 0 must exist. Tests on
// models without levels ask the shape for NLevels() instead.
Shape *SkyTestLevel0(const Object *object) { return object->GetShape()->LevelShape(0); }

// Each test gets its own scope and calls Create() itself, so a test can configure other worlds
// first.
class LandscapeSkyTest : public ::testing::Test {
protected:
  // Models and world class have to be in place before Create(), because the landscape's
  // constructor already sets up "DefaultWorld". A test with other keys calls Configure again
  // before it creates the landscape.
  void SetUp() override {
    scope.WriteSkyModels();
    scope.Configure({{"DefaultWorld", SkyKeys()}});
  }
  SkyLandscapeScope scope;
};

TEST_F(LandscapeSkyTest, SkyMaterials) {
  Landscape &land = scope.Create();
  // Both materials draw without fog; they differ in pixel shader and main light, which the table
  // pairs with each getter.
  struct Case {
    TexMaterial *material;
    int32_t pixelShader, mainLight;
  } cases[] = {{land.GetSkyMaterial(), PSInterpolation, ML_Sky}, {land.GetHorizonMaterial(), PSHorizon, ML_Horizon}};
  for (const Case &c : cases) {
    // Fatal, because the next lines read through the pointer.
    ASSERT_NE(c.material, nullptr);
    EXPECT_EQ(c.material->GetPixelShaderID(), c.pixelShader);
    EXPECT_EQ(c.material->GetMainLight(), c.mainLight);
    EXPECT_EQ(c.material->GetFogMode(), FM_None);
  }
  // The horizon's level draws with the horizon material.
  EXPECT_EQ(SkyTestLevel0(land.GetHorizonObject())->GetSection(0).GetMaterial(), land.GetHorizonMaterial());
}

TEST_F(LandscapeSkyTest, EveryObjectIsAPlainObjectWithoutId) {
  Landscape &land = scope.Create();
  const Object *objects[] = {land.GetSkyObject(),  land.GetStarsObject(), land.GetPointObject(),
                             land.GetHorizonObject(), land.GetSunObject(), land.GetSunDiscObject(),
                             land.GetMoonObject(), land.GetRainbowObject()};
  for (const Object *object : objects) {
    ASSERT_NE(object, nullptr);
    // The cast would also accept a class derived from ObjectPlain; it rules out objects of an
    // unrelated kind.
    EXPECT_NE(dynamic_cast<const ObjectPlain *>(object), nullptr);
    EXPECT_EQ(object->GetObjectIdRaw(), ObjectId(-1));
    EXPECT_NE(object->GetShape(), nullptr);
  }
}

TEST_F(LandscapeSkyTest, ModelFlagsOfTheSkyObjects) {
  Landscape &land = scope.Create();
  const uint32_t bankMark = ShapeBank::BankModelMark;
  // The rainbow keeps the flags its model file brings, so the expected value starts from a copy
  // loaded outside the bank. The bank's mark is added by hand in the table for the same reason.
  const uint32_t rainbowSource = SkyTestSource("sky\\rainbow.p3d")->GetSpecial();
  // The sun disc's value is written as the steps from the sun's flags: 0x188c130 with 0x40080
  // added is 0x18cc1b0, without 0x100 it is 0x18cc0b0, and with 0x200 it ends as 0x18cc2b0. The
  // moon has the sun's flags plus 0x800.
  struct Case {
    const char *name;
    const Object *object;
    uint32_t flags;
  } cases[] = {
      {"sky", land.GetSkyObject(), 0x1008030},
      {"stars", land.GetStarsObject(), 0x1082110},
      {"point", land.GetPointObject(), 0x1082100},
      {"horizon", land.GetHorizonObject(), 0x1008130},
      {"sun", land.GetSunObject(), 0x188c130},
      {"sun disc", land.GetSunDiscObject(), ((0x188c130u | 0x40080u) & ~0x100u) | 0x200u},
      {"moon", land.GetMoonObject(), 0x188c930},
      {"rainbow", land.GetRainbowObject(), rainbowSource | bankMark | 0x88c930u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.object->GetShape()->GetSpecial(), c.flags);
  }
  // The sky's level and sections took the sky's flags last; the point's and
  // the horizon's level 0 were given their own afterwards.
  Shape *sky = SkyTestLevel0(land.GetSkyObject());
  // Model, level and sections hold their flags separately, so the model's value checked above says
  // nothing about these.
  EXPECT_EQ(sky->Special(), 0x1008030u);
  for (int i = 0; i < sky->NSections(); ++i) EXPECT_EQ(sky->GetSection(i).Special(), 0x1008030u);
  // The point's level keeps all of the model's bits and gains 0xc000000, which makes 0xd082100.
  EXPECT_EQ(SkyTestLevel0(land.GetPointObject())->Special(), 0x1082100u | 0xc000000u);
  EXPECT_EQ(SkyTestLevel0(land.GetPointObject())->GetSection(0).Special(), 0x1082100u | 0xc000000u);
  // This value lacks the 0x1000000 of the horizon model's 0x1008130, so the level's flags are not
  // simply the model's with more bits added.
  EXPECT_EQ(SkyTestLevel0(land.GetHorizonObject())->Special(), 0xc90003du);
}

TEST_F(LandscapeSkyTest, StarAndPointMaterialsAndVertexFlags) {
  Landscape &land = scope.Create();
  // Stars and point share every material setting checked below except these two: the fog mode and
  // the emissive colour.
  struct Case {
    const char *name;
    const Object *object;
    int32_t fogMode;
    Color emissive;
  } cases[] = {{"stars", land.GetStarsObject(), FM_None, Color(0.3f, 0.3f, 0.3f, 1.0f)},
               {"point", land.GetPointObject(), FM_Alpha, Color(2.0f, 2.0f, 2.0f, 1.0f)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Shape *level = SkyTestLevel0(c.object);
    // Without this check a level with no sections would pass the loop unseen, and GetSection(0)
    // below would have nothing to return.
    ASSERT_GT(level->NSections(), 0);
    for (int i = 0; i < level->NSections(); ++i) {
      const ShapeSection &section = level->GetSection(i);
      // The sections carry no texture of their own; the point texture comes from stage 0 of the
      // material, checked further down.
      EXPECT_EQ(section.GetTexture(), nullptr);
      EXPECT_EQ(section.GetAreaOTex(0), 1.0f);
      EXPECT_EQ(section.GetAreaOTex(1), -1000.0f);
    }
    // Textures and areas are checked on every section, the material on the first one only.
    TexMaterial *material = level->GetSection(0).GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetVertexShaderID(), VSPoint);
    EXPECT_EQ(material->GetPixelShaderID(), PSCloud);
    EXPECT_EQ(material->GetMainLight(), ML_None);
    EXPECT_EQ(material->GetFogMode(), c.fogMode);
    EXPECT_TRUE(material->GetRenderFlag(RFAddBlend));
    EXPECT_EQ(material->GetStageCount(), 1);
    ASSERT_NE(material->GetStageTexture(0), nullptr);
    // Only the name of the procedural texture is compared, not its pixels.
    EXPECT_STREQ(material->GetStageTexture(0)->GetName().Data(), "#(argb,64,64,5)point()");
    EXPECT_EQ(material->GetEmmisive(), c.emissive);
    EXPECT_EQ(material->GetAmbient(), Color(0, 0, 0, 1));
  }
  Shape *point = SkyTestLevel0(land.GetPointObject());
  ASSERT_GT(point->NVertex(), 0);
  // The point's vertices must match in all bits, including the 0x0ff00000 part that is left out
  // for the stars below.
  for (int i = 0; i < point->NVertex(); ++i) EXPECT_EQ(point->Clip(i), 0x0ff0407du);
  Shape *stars = SkyTestLevel0(land.GetStarsObject());
  // The bits 0x0ff00000 are masked off, so they may differ from star to star. What remains,
  // 0x407d, is the same as in the point's 0x0ff0407d.
  for (int i = 0; i < stars->NVertex(); ++i) EXPECT_EQ(stars->Clip(i) & ~0x0ff00000u, 0x407du);
}

TEST_F(LandscapeSkyTest, SunAndMoonAreTheHaloWithTheBodyMerged) {
  Landscape &land = scope.Create();
  // Face counts come from separately loaded files, so a merge made into a shared model cannot
  // change the expected sum.
  const int haloFaces = SkyTestSource("sky\\halo.p3d")->LevelShape(0)->NFaces();
  const int bodyFaces = SkyTestSource("sky\\sun.p3d")->LevelShape(0)->NFaces();
  for (const Object *object : {land.GetSunObject(), land.GetMoonObject()}) {
    // If the disc shared its shape with the sun or the moon, it would show the halo's faces too.
    EXPECT_NE(object->GetShape(), land.GetSunDiscObject()->GetShape());
    EXPECT_EQ(SkyTestLevel0(object)->NFaces(), haloFaces + bodyFaces);
  }
  // The halo's faces draw as the halo, the merged body's as the body.
  struct Case {
    const Object *object;
    int32_t halo, body;
  } cases[] = {{land.GetSunObject(), ML_SunHaloObject, ML_SunObject},
               {land.GetMoonObject(), ML_MoonHaloObject, ML_MoonObject}};
  for (const Case &c : cases) {
    Shape *level = SkyTestLevel0(c.object);
    std::vector<int32_t> lights;
    for (int i = 0; i < level->NSections(); ++i) lights.push_back(level->GetSection(i).GetMaterial()->GetMainLight());
    // Comparing whole vectors fixes the number of sections as well as their order: exactly two,
    // the halo first and the body second.
    EXPECT_EQ(lights, (std::vector<int32_t>{c.halo, c.body}));
  }
  TexMaterial *rainbow = SkyTestLevel0(land.GetRainbowObject())->GetSection(0).GetMaterial();
  EXPECT_EQ(rainbow->GetPixelShaderID(), PSCloud);
  // The rainbow is lit as a sun object although it has its own model and shader.
  EXPECT_EQ(rainbow->GetMainLight(), ML_SunObject);
}

// The shared models are scaled once however often worlds are set up: the
// constructor sets up "DefaultWorld", InitWorld sets it up again.
TEST_F(LandscapeSkyTest, SharedModelsAreScaledOnce) {
  Landscape &land = scope.Create();
  // The second set-up meets models in the bank that the constructor has already scaled. Scaling
  // again would make the dome 10000 times its file's size instead of 100, and the moon 0.0625
  // instead of 0.25.
  land.InitWorld(scope.World("DefaultWorld"));
  // The moon is drawn through a copy; its own model is the shared one.
  struct Case {
    const char *file;
    const Object *object;
    float scale;
  } cases[] = {{"sky\\dome.p3d", land.GetSkyObject(), 100.0f},
               {"sky\\stars.p3d", land.GetStarsObject(), 1000.0f},
               {"sky\\point.p3d", land.GetPointObject(), 1000.0f},
               {"sky\\horizon.p3d", land.GetHorizonObject(), 100.0f},
               {"sky\\moon.p3d", nullptr, 0.25f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // The bank returns the model it already holds under this name, which is why its address can be
    // compared with the object's shape.
    Ref<LODShapeWithShadow> shared = GShapes().New(c.file, 0);
    if (c.object) {
      EXPECT_EQ(c.object->GetShape(), shared.GetRef());
    }
    // Loaded past the bank, this copy still has the size stored in the file and serves as the
    // unscaled reference.
    const Vector3P source = SkyTestExtents(*SkyTestSource(c.file));
    const Vector3P now = SkyTestExtents(*shared);
    // The tolerance is relative to the expected extent, so the same 1e-5 suits a factor of 1000
    // and one of 0.25.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(now[axis], source[axis] * c.scale, source[axis] * c.scale * 1e-5f);
  }
}

// A halo without levels stops only the later half of the set-up: sky, stars, point and horizon are
// made anew, while sun, sun disc, moon and rainbow stay the objects of the previous world.
TEST_F(LandscapeSkyTest, HaloWithoutLevelsKeepsTheBodies) {
  WorldKeys keys = SkyKeys();
  keys["haloObject"] = "sky\\missing.p3d";
  scope.Configure({{"DefaultWorld", SkyKeys()}, {"Bare", keys}});
  Landscape &land = scope.Create();
  auto objects = [&land] {
    return std::vector<Ref<Object>>{land.GetSkyObject(), land.GetStarsObject(), land.GetPointObject(),
                                    land.GetHorizonObject(), land.GetSunObject(), land.GetSunDiscObject(),
                                    land.GetMoonObject(), land.GetRainbowObject()};
  };
  // The references keep the old objects alive. Otherwise a new object could be given a freed
  // address and compare equal to the one it replaced.
  const std::vector<Ref<Object>> before = objects();
  land.InitSky(scope.World("Bare"));
  const std::vector<Ref<Object>> after = objects();
  // Indexes 0 to 3 are sky, stars, point and horizon; 4 to 7 are sun, sun disc, moon and rainbow.
  // The order of the list in the lambda matters for this split.
  for (int i = 0; i < 4; ++i) EXPECT_NE(after[i].GetRef(), before[i].GetRef()) << i;
  for (int i = 4; i < 8; ++i) EXPECT_EQ(after[i].GetRef(), before[i].GetRef()) << i;
}

// A sky model that cannot be found still gives an object with a shape of no levels, so callers get
// a non-null sky. Of the sky's usual flags 0x1008030 only 0x1000000 is set on it, beside the
// bank's mark.
TEST_F(LandscapeSkyTest, SkyWithoutLevelsGetsOnlyTheSkyMark) {
  WorldKeys keys = SkyKeys();
  keys["skyObject"] = "sky\\missing.p3d";
  keys.erase("rainbowObject"); // a missing key names the bank's empty model
  scope.Configure({{"DefaultWorld", keys}});
  Landscape &land = scope.Create();
  ASSERT_NE(land.GetSkyObject(), nullptr);
  LODShapeWithShadow *sky = land.GetSkyObject()->GetShape();
  EXPECT_EQ(sky->NLevels(), 0);
  EXPECT_EQ(sky->GetSpecial(), ShapeBank::BankModelMark | 0x1000000u);
  EXPECT_EQ(land.GetRainbowObject()->GetShape()->NLevels(), 0);
  // An absent key must be taken quietly, without a "No entry" line in the log.
  EXPECT_FALSE(scope.lines.Has("No entry"));
}

// ---- placement ----


TEST_F(LandscapeSkyTest, PlaceSkyMovesSkyAndStarsToTheCamera) {
  Landscape &land = scope.Create();
  SceneDouble scene;
  // A turn other than zero makes the orientation check below meaningful; with no turn, stars that
  // were never rotated could pass.
  scene.stars.SetRotationY(0.7f);
  land.PlaceSky(scene);
  for (Object *object : {land.GetSkyObject(), land.GetStarsObject()}) {
    // The position is the camera plus the model's bounding centre, not the camera alone, so a
    // model with an off-centre box would reveal a missing offset.
    const Vector3P expected = scene.camera + object->GetShape()->_boundingCenter;
    EXPECT_LT((object->Position() - expected).Size(), 1e-4f);
  }
  EXPECT_EQ(land.GetStarsObject()->Orientation(), scene.stars);
}

TEST_F(LandscapeSkyTest, PlaceSkyPutsTheSunDiscAgainstTheLight) {
  Landscape &land = scope.Create();
  SceneDouble scene;
  land.PlaceSky(scene);
  Object *sun = land.GetSunDiscObject();
  // The light vector points away from the sun, so the disc goes the opposite way from the camera,
  // at 120 times the vector.
  EXPECT_LT((sun->Position() - (scene.camera - scene.light * 120.0f)).Size(), 1e-4f);
  EXPECT_FLOAT_EQ(sun->Scale(), 0.01f);
  // Looking along the negated light, scaled down.
  EXPECT_LT((sun->Orientation().Direction() - (-scene.light) * 0.01f).Size(), 1e-6f);
  // The up axis is measured too, since the direction alone would not show a scale applied to one
  // axis only.
  EXPECT_LT(std::fabs(sun->Orientation().DirectionUp().Size() - 0.01f), 1e-6f);
}

TEST_F(LandscapeSkyTest, SunGlare) {
  Landscape &land = scope.Create();
  SceneDouble scene;
  Object *sun = land.GetSunDiscObject();
  Shape *level = sun->GetShape()->LevelShape(0);
  // The top byte 0x80 of the colour is 128, which returns as the factor 128/255 in the expected
  // glare.
  level->SetColors(PackedColor(0x80ffffff), level->GetColorTop());

  const float glare = land.PlaceSky(scene);
  // The model's radius is reduced by the same 0.01 that PlaceSky gives the disc as its scale.
  const float r = sun->GetShape()->_boundingSphere * 0.01f;
  const float d2 = 120.0f * 120.0f;
  // The factor 0.70710677 is one over the square root of two, so the two bracketed terms together
  // make half of r squared. Dividing by d2, 14400, turns the size into one seen from 120 away.
  const float expected = scene.area * scene.factorX * scene.factorY * (0.70710677f * r) * (0.70710677f * r) / d2 *
                         128.0f / 255.0f;
  // An expected value of zero would also make the tolerance zero, and a glare that is never
  // computed would then pass.
  ASSERT_GT(expected, 0.0f);
  EXPECT_NEAR(glare, expected, expected * 1e-5f);

  // The sun at or under the horizon gives no glare.
  for (float y : {0.05f, 0.02f}) {
    // The disc lies at the camera minus 120 times the light, so a positive y puts it below the
    // camera: 6 for 0.05 and 2.4 for 0.02.
    scene.light = Vector3P(0.9f, y, 0.1f);
    EXPECT_EQ(land.PlaceSky(scene), 0.0f) << y;
  }
}

// ---- sun cover ----

class SunCoverTest : public ::testing::Test {
protected:
  // Cloud models of the given radius (0: the bank's empty model) for the
  // four kinds.
  Landscape &Create(float radius0, float radius = 0) {
    // The files are written before Configure and Create, since the landscape looks up its cloud
    // models by these names.
    scope.WriteSkyModels();
    // The names come back with their quotes, because they are pasted into the text of a config
    // array. Create(3000) gives one real name followed by three empty ones.
    auto cloud = [&](const char *name, float r) -> std::string {
      if (r <= 0) return "\"\"";
      scope.WriteModel(name, {Tetrahedron(r, r, r)});
      return std::string("\"") + name + "\"";
    };
    const std::string clouds = cloud("sky\\cloud0.p3d", radius0) + ", " + cloud("sky\\cloud1.p3d", radius) + ", " +
                               cloud("sky\\cloud2.p3d", radius) + ", " + cloud("sky\\cloud3.p3d", radius);
    scope.Configure({{"DefaultWorld", SkyKeys()}}, clouds);
    return scope.Create();
  }
  SkyLandscapeScope scope;
};

TEST_F(SunCoverTest, CloudsWithoutModelsNeverCover) {
  Landscape &land = Create(0);
  for (const Vector3P &sun : {Vector3P(0, 1, 0), Vector3P(0.3f, 0.5f, 0.8f), Vector3P(-0.9f, 0.2f, 0.1f)}) {
    // The cover is cached, so without this call the second and third directions would only repeat
    // the first answer.
    land.SetSunCoverDirty();
    EXPECT_EQ(land.GetSunCover(Vector3P(500, 10, 700), sun), 0.0f);
  }
}

TEST_F(SunCoverTest, LowSunIsNeverCoveredAndFadesIn) {
  // Clouds far larger than a cell: every cloud in the searched cells hides
  // the sun completely, whatever the hashes place.
  Landscape &land = Create(200000, 200000);
  // The values fit a straight ramp between y = 0.1 and y = 0.3: at 0.2 it is (0.2 - 0.1) / 0.2 =
  // 0.5. Below the ramp the cover is 0, above it 1.
  struct Case {
    float y, cover;
  } cases[] = {{0.05f, 0}, {0.1f, 0}, {0.2f, 0.5f}, {0.3f, 1.0f}, {0.9f, 1.0f}};
  for (const Case &c : cases) {
    land.SetSunCoverDirty();
    const Vector3P sun(0.5f, c.y, 0.3f);
    EXPECT_NEAR(land.GetSunCover(Vector3P(1000, 50, 2000), sun), c.cover, 1e-6f) << c.y;
  }
}

TEST_F(SunCoverTest, CachedWithinTheFrame) {
  Landscape &land = Create(3000);
  const Vector3P sun = Vector3P(0.2f, 0.9f, 0.1f).Normalized();
  const float first = land.GetSunCover(Vector3P(0, 0, 0), sun);
  // The position is copied into a local value here, so it can be compared after later calls have
  // moved the cloud.
  const Vector3P placed = land.GetCloudObject(0)->Position();

  // Same frame: the cached answer, the clouds stay.
  EXPECT_EQ(land.GetSunCover(Vector3P(90000, 0, 40000), sun), first);
  EXPECT_EQ(land.GetCloudObject(0)->Position(), placed);

  land.SetSunCoverDirty();
  // The returned cover is not needed; the call is made because it places the clouds again.
  land.GetSunCover(Vector3P(90000, 0, 40000), sun);
  EXPECT_FALSE(land.GetCloudObject(0)->Position() == placed);
}

// The cloud of a kind stands where the hash of its cell, layer and kind
// puts it: the last cloud placed is the last one of the lowest layer.
TEST_F(SunCoverTest, CloudsArePlacedByTheHashOfTheirCell) {
  Landscape &land = Create(50);
  const Vector3P camera(7000, 30, -11000);
  const Vector3P sun = Vector3P(0.1f, 0.8f, -0.2f).Normalized();
  land.GetSunCover(camera, sun);

  // No weather yet: no travel, the lowest cloud factor.
  const int layer = 2, kind = 0;
  // The lowest layer lies at 1200.
  const float height = 0.6f * 2000.0f;
  // The ray from the camera to the sun is followed until its height is 1200. The camera is at 30,
  // so it climbs 1170 and lands at about x = 7146, z = -11293.
  const Vector3P hit = camera + sun * ((height - camera.Y()) / sun.Y());
  // The search covers two cells beyond those around the hit point: 7146 / 6000 is 1.19, which
  // gives cells -1 to 4.
  const int x0 = int(std::floor(hit.X() / 6000)) - 2, x1 = int(std::ceil(hit.X() / 6000)) + 2;
  // Here -11293 / 6000 is -1.88, so the cells run from -4 to 1. Plain truncation would round
  // negative values the wrong way, hence floor and ceil.
  const int z0 = int(std::floor(hit.Z() / 6000)) - 2, z1 = int(std::ceil(hit.Z() / 6000)) + 2;
  bool found = false;
  Vector3P expected;
  float turn = 0;
  // The loops must visit cells in the landscape's own order, z outside and x inside, because the
  // last cloud found is the one compared.
  for (int cz = z0; cz <= z1; ++cz)
    for (int cx = x0; cx <= x1; ++cx) {
      const int32_t key = HashMix3(cx, cz, layer + 3 * kind);
      // A cell has a cloud only if its hash value is below 4/32, that is 0.125.
      if (int(std::floor(HashRandom(key) * 32)) >= 4) continue;
      found = true;
      // The keys after the first supply the x offset, the z offset and the turn. The offset is the
      // hash value times 3000, half a cell. Adding in unsigned arithmetic keeps a key near the
      // integer limit from overflowing.
      expected = Vector3P(float(cx) * 6000 + HashRandom(int32_t(uint32_t(key) + 1)) * 3000, height,
                          float(cz) * 6000 + HashRandom(int32_t(uint32_t(key) + 2)) * 3000);
      turn = HashRandom(int32_t(uint32_t(key) + 3)) * 3.1415927f;
    }
  // If no cell held a cloud, the expected position would never have been set.
  ASSERT_TRUE(found);
  Object *cloud = land.GetCloudObject(0);
  // Coordinates near 10000 have a float step of about 0.001, so the tolerance is wider than for
  // the direction below.
  EXPECT_LT((cloud->Position() - expected).Size(), 1e-2f);
  Matrix3P rotation;
  rotation.SetRotationY(turn);
  EXPECT_LT((cloud->Orientation().Direction() - rotation.Direction()).Size(), 1e-6f);
}

} // namespace
