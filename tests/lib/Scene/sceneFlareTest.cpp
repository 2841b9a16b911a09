// The flares of bright lights on a 1024 x 768 recording engine, seen by a
// camera at the origin looking along +z with tangents 1: where the sprites
// go, how large and bright they are, the edge fade and the occlusion test.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace sceneflaretest {

using scenetest::SceneScope;

// Runs Scene::DrawFlare with a light at a chosen point and checks it two ways: by the brightness
// it returns and by the calls and sprites the recording engine keeps. The fixture makes the scene
// after its scope has installed that engine, sets the camera, fills the preloaded textures and
// materials, then clears the record so that a test starts with its own calls. Members go in
// reverse order, so the scene is destroyed before the scope that owns the engine. A test that
// counts the calls of one draw after another clears the record in between.
class SceneFlareTest : public ::testing::Test {
protected:
  SceneFlareTest() {
    scene = std::make_unique<Scene>();
    Camera camera;
    camera.SetPerspective(0.1f, 1000, 1, 1, 1000, 1000, 1);
    scene->SetCamera(camera);
    scene->GetCamera()->UpdateFrustum(GEngine);
    // Every preloaded texture 64 pixels wide.
    RefArray<Texture> &textures = PreloadedTextures::Array();
    // Emptied and refilled in index order, so that Get(37) or Get(38 + i) is a texture object of
    // its own and comparing it with a sprite's texture tells which one was drawn.
    textures.Clear();
    for (int i = 0; i < PreloadedTextures::Count; ++i)
      textures.Add(Ref<Texture>(new cluttertest::PixelTexture(64, 1, std::vector<uint32_t>(64, 0xFFFFFFFF))));
    PreloadedMaterials::Init();
    engine().ClearRecord();
  }
  // The body runs before the members are destroyed, so the preloaded textures and materials are
  // released while the recording engine is still GEngine.
  ~SceneFlareTest() override { ReleasePreloaded(); }
  enginetest::RecordingEngine &engine() { return *scope.engine; }
  int Count(const char *name) { return engine().counts[name]; }

  SceneScope scope;
  std::unique_ptr<Scene> scene;
  const Color white{1, 1, 1, 1};
};

TEST_F(SceneFlareTest, ALightBehindTheCameraDrawsNothing) {
  // The points lie behind the camera, nearer than the near plane at 0.1, and at the camera itself,
  // where dividing by z has no result. No round may reach even the occlusion test or the flush, so
  // the counts stay 0 without clearing the record.
  for (const Vector3P &at : {Vector3P(0, 0, -10), Vector3P(0, 0, 0.05f), Vector3P(0, 0, 0)}) {
    for (bool lens : {false, true}) {
      EXPECT_EQ(scene->DrawFlare(white, at, lens, true), 0) << at.Z();
      EXPECT_EQ(Count("TestVisibility") + Count("DrawSprite") + Count("FlushSprites"), 0) << at.Z();
    }
  }
}

TEST_F(SceneFlareTest, APointLightDrawsOneGlareSprite) {
  EXPECT_FLOAT_EQ(scene->DrawFlare(white, Vector3P(0, 0, 10), false, false), 0.9f);
  ASSERT_EQ(engine().calls.size(), 2u);
  EXPECT_EQ(engine().calls[0].name, "DrawSprite");
  EXPECT_EQ(engine().calls[1].name, "FlushSprites");
  const auto &sprite = engine().sprites.at(0);
  EXPECT_FLOAT_EQ(sprite.position.X(), 512);
  EXPECT_FLOAT_EQ(sprite.position.Y(), 384);
  EXPECT_FLOAT_EQ(sprite.position.Z(), 1);
  // The size is half of 0.8 of the half screen: 0.5 * 0.8 * 512 = 204.8 across and 0.5 * 0.8 * 384
  // = 153.6 down.
  EXPECT_FLOAT_EQ(sprite.sizeX, 204.8f);
  EXPECT_FLOAT_EQ(sprite.sizeY, 153.6f);
  EXPECT_EQ(sprite.flags, 575752u);
  EXPECT_EQ(sprite.material, GlobPreloadedMaterial(3));
  EXPECT_EQ(sprite.texture, PreloadedTextures::Get(37));
  EXPECT_EQ(sprite.color, PackedColor(Color(1, 1, 1, 0.9f)));
}

TEST_F(SceneFlareTest, TheOcclusionTestComesFirstAndUsesItsMaterial) {
  EXPECT_FLOAT_EQ(scene->DrawFlare(white, Vector3P(0, 0, 10), false, true), 0.9f);
  ASSERT_EQ(engine().calls.size(), 3u);
  // The query uses the same screen point as the sprite, 512, 384. Asking for it also changes the
  // material from 3 to 4, while the returned brightness stays 0.9.
  EXPECT_EQ(engine().calls[0], (enginetest::RecordingEngine::Call{"TestVisibility", {512, 384, 13, 10}}));
  EXPECT_EQ(engine().calls[1].name, "DrawSprite");
  EXPECT_EQ(engine().calls[2].name, "FlushSprites");
  EXPECT_EQ(engine().sprites.at(0).material, GlobPreloadedMaterial(4));
}

TEST_F(SceneFlareTest, FlaresFadeTowardsTheScreenEdge) {
  struct Case {
    Vector3P at;
    float brightness;
    int sprites;
  };
  // The fade goes by x / z or y / z. At 7.5 / 10 = 0.75 the flare is still full, at 0.875 it is
  // half way to the edge and gives 0.9 * 0.5 = 0.45, and from 1 on nothing is drawn. The negative
  // y shows that the distance from the centre counts, not its sign.
  const std::vector<Case> cases = {
      {Vector3P(7.5f, 0, 10), 0.9f, 1},
      {Vector3P(8.75f, 0, 10), 0.45f, 1},
      {Vector3P(0, -8.75f, 10), 0.45f, 1},
      {Vector3P(10, 0, 10), 0, 0},
      {Vector3P(30, 0, 10), 0, 0},
  };
  for (const Case &c : cases) {
    engine().ClearRecord();
    engine().sprites.clear();
    EXPECT_NEAR(scene->DrawFlare(white, c.at, false, false), c.brightness, 1e-6f) << c.at.X() << " " << c.at.Y();
    // A wrong count must end the test here, because sprites[0] is read next.
    ASSERT_EQ(int(engine().sprites.size()), c.sprites) << c.at.X();
    if (c.sprites) {
      // The colour fades with the brightness; the alpha does not.
      const uint32_t argb = engine().sprites[0].color.Value();
      EXPECT_EQ(argb >> 24, PackedColor(Color(0, 0, 0, 0.9f)).Value() >> 24);
      EXPECT_EQ(argb & 0xFF, PackedColor(Color(0, 0, c.brightness / 0.9f, 0)).Value() & 0xFF);
    }
  }
}

TEST_F(SceneFlareTest, APointLightGrowsWithItsBrightness) {
  struct Case {
    float brightness, sizeFactor;
  };
  // The size factor is 1.5 times the brightness, kept within 0.1 and 0.8: 0.3 gives 0.45, 0.05
  // would give 0.075 and is raised to 0.1, and 1 would give 1.5 and is cut to 0.8.
  for (const Case &c : {Case{0.3f, 0.45f}, Case{0.05f, 0.1f}, Case{1, 0.8f}}) {
    engine().sprites.clear();
    // Undoes the factor 0.9 that DrawFlare applies, so that the returned brightness is the one in
    // the table; for 1 the grey is about 1.11, brighter than white.
    const float grey = c.brightness / 0.9f;
    EXPECT_NEAR(scene->DrawFlare(Color(grey, grey, grey, 1), Vector3P(0, 0, 10), false, false), c.brightness,
                1e-6f);
    ASSERT_EQ(engine().sprites.size(), 1u);
    EXPECT_NEAR(engine().sprites[0].sizeX, 0.5f * c.sizeFactor * 512, 1e-3f) << c.brightness;
    EXPECT_NEAR(engine().sprites[0].sizeY, 0.5f * c.sizeFactor * 384, 1e-3f) << c.brightness;
  }
}

TEST_F(SceneFlareTest, TheLensFlareDrawsSixteenSpritesThroughTheCentre) {
  EXPECT_FLOAT_EQ(scene->DrawFlare(white, Vector3P(5, 0, 10), true, false), 0.9f);
  ASSERT_EQ(engine().sprites.size(), 16u);
  EXPECT_EQ(engine().calls.back().name, "FlushSprites");
  // The first sprite sits on the light and has half the size and twice the alpha of the other
  // fifteen. The light is level with the centre, so the whole row keeps y = 384.
  for (int i = 0; i < 16; ++i) {
    const auto &sprite = engine().sprites[i];
    EXPECT_EQ(sprite.texture, PreloadedTextures::Get(38 + i)) << i;
    EXPECT_FLOAT_EQ(sprite.position.Y(), 384) << i;
    EXPECT_FLOAT_EQ(sprite.sizeX, i == 0 ? 25.6f : 51.2f) << i;
    EXPECT_EQ(sprite.color.Value() >> 24, PackedColor(Color(0, 0, 0, i == 0 ? 0.9f : 0.45f)).Value() >> 24) << i;
  }
  // The light is 5 / 10 * 512 = 256 pixels right of the centre, at 768. Sprite 1 lies at 1.2 times
  // that offset, 512 + 307.2, and sprite 15 at -0.1 times, 512 - 25.6, on the other side of the
  // centre.
  EXPECT_FLOAT_EQ(engine().sprites[0].position.X(), 768);
  EXPECT_FLOAT_EQ(engine().sprites[1].position.X(), 819.2f);
  EXPECT_FLOAT_EQ(engine().sprites[15].position.X(), 486.4f);
}

TEST_F(SceneFlareTest, TexturesNotReadyDrawNoSpriteButFlush) {
  // Every test texture has the empty name.
  engine().textBank.ready[""] = false;
  for (bool lens : {false, true}) {
    // Needed in each round, since the flush count must be 1 for this draw alone. The returned
    // brightness stays 0.9 because it does not depend on a sprite being drawn.
    engine().ClearRecord();
    EXPECT_FLOAT_EQ(scene->DrawFlare(white, Vector3P(0, 0, 10), lens, false), 0.9f);
    EXPECT_EQ(Count("DrawSprite"), 0);
    EXPECT_EQ(Count("FlushSprites"), 1);
  }
  // Missing textures are skipped the same way.
  engine().textBank.ready.clear();
  PreloadedTextures::Release();
  engine().ClearRecord();
  EXPECT_FLOAT_EQ(scene->DrawFlare(white, Vector3P(0, 0, 10), true, false), 0.9f);
  EXPECT_EQ(Count("DrawSprite"), 0);
  EXPECT_EQ(Count("FlushSprites"), 1);
}

} // namespace sceneflaretest
