// Screen fades, the mirrored picture, 3D-viewport helpers, lighting records
// and the preloaded textures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "bankFixtures.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "recordingEngine.hpp"

using banktest::DummyEngineScope;

namespace {

// Stretches the user interface area over the whole screen and records each picture with its
// rectangle. Draw2D ignores the clip rectangle, so area holds what was passed in, before any
// clipping. Full-screen rectangles and polygons are found in the base class's rects and polys.
class HelperEngine : public enginetest::RecordingEngine {
public:
  HelperEngine(int32_t w, int32_t h) {
    width = w, height = h;
    // The settings are read, changed and written back as a whole, so the fields not named here
    // keep their values.
    EngineViewSettings view = GetViewSettings();
    view.uiTopLeftX = view.uiTopLeftY = 0;
    view.uiBottomRightX = view.uiBottomRightY = 1;
    SetViewSettings(view);
  }
  void Draw2D(const Draw2DPars &pars, const Rect2D &rect, const Rect2D &) override { area.push_back({pars, rect}); }
  std::vector<std::pair<Draw2DPars, Rect2D>> area;
};

// A texture of fixed size for pictures.
class SizedTexture : public TextureDummy {
public:
  // The level is ignored: every level reports the same size.
  int32_t Width(int) override { return 64; }
  int32_t Height(int) override { return 64; }
};

} // namespace

TEST(ViewportDraw, FadeScreenAlphaIsRoundedAndClamped) {
  HelperEngine engine(640, 480);
  // An alpha of zero or less draws nothing at all, not even a transparent rectangle.
  engine.FadeScreen(PackedColor(0x00112233), 0.0f);
  engine.FadeScreen(PackedColor(0x00112233), -0.5f);
  EXPECT_TRUE(engine.rects.empty());
  engine.FadeScreen(PackedColor(0x00112233), 1.2f);
  ASSERT_EQ(engine.rects.size(), 1u);
  // 1.2 is held at 1, which gives the alpha byte 0xFF, and the colour bytes pass through
  // unchanged.
  EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), 0xFF112233u);
  EXPECT_EQ(engine.rects[0].pars.spec, 0x82108u);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.w, 640);
}

TEST(ViewportDraw, MirroredPictureShowsOneCopyPerQuarter) {
  HelperEngine engine(1600, 1200);
  Ref<Texture> texture(new SizedTexture());
  // The clip rectangle is larger than the picture, so it cuts nothing. The 128-unit square splits
  // into four quarters of 64.
  engine.DrawMirroredPicture(texture.GetRef(), PackedColor(0xFFFFFFFF), Rect2D{0, 0, 128, 128}, Rect2D{0, 0, 2000, 2000});
  ASSERT_EQ(engine.area.size(), 4u);
  // The quarters come row by row, left before right. The left one runs u from 0 to 1 and the right
  // one back from 1 to 0, so the copies meet at the same texture edge.
  const float expected[4][2] = {{0, 1}, {1, 0}, {0, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(engine.area[i].first.uBeg, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(engine.area[i].first.uEnd, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(engine.area[i].second.w, 64) << i;
  }
  // The fourth quarter is the lower right one: it starts at x 64 and is mirrored vertically as
  // well, so v begins at 1.
  EXPECT_FLOAT_EQ(engine.area[3].first.vBeg, 1);
  EXPECT_FLOAT_EQ(engine.area[3].second.x, 64);
}

TEST(ViewportDraw, ZeroLengthThickLineHasNoArea) {
  HelperEngine engine(800, 600);
  // The line starts and ends at the same point and so has no direction. Dividing by its length
  // would give NaN; instead a polygon is still emitted, with all its corners at x 5.
  engine.DrawThickLine3D(nullptr, Line2D{5, 5, 5, 5}, PackedColor(1), PackedColor(2), Rect2D{}, 3, 0x1, 0);
  ASSERT_EQ(engine.polys.size(), 1u);
  for (const TLVertex2D &v : engine.polys[0].vertices) {
    EXPECT_FALSE(std::isnan(v.x));
    EXPECT_FLOAT_EQ(v.x, 5);
  }
  EXPECT_EQ(engine.polys[0].spec, 0x8C111u);
  engine.DrawThickLine3D(nullptr, Line2D{0, 0, 10, 0}, PackedColor(1), PackedColor(2), Rect2D{}, 400, 0, 0);
  // The line is horizontal, so its thickness shows in y.
  EXPECT_FLOAT_EQ(engine.polys[1].vertices[0].y, 1.0f); // half-width 2 * 400 / 800
}

TEST(ViewportDraw, TextOfSpacesDrawsNoQuad) {
  HelperEngine engine(800, 600);
  Ref<Font> font(new Font());
  Ref<FontWithSize> size(new FontWithSize());
  pactest::FileBuilder f;
  // A font record of six 16-bit values for one character, 'a', stored as its code less 32, with
  // width 8 and height 24. The font therefore has no cell for the space.
  f.U16('a' - 32), f.U16(0), f.U16(0), f.U16(0), f.U16(8), f.U16(24);
  QIStrStream in;
  in.Init(f.b.data(), uint32_t(f.b.size()));
  size->LoadFromStream(in, "fonts\\s");
  font->AddSize(size.GetRef());
  TextDrawAttr attr;
  attr.font = font.GetRef(), attr.size = 0.04f;
  engine.DrawText3DViewport(nullptr, 0, 0, attr, "   ", Rect2D{}, 0);
  EXPECT_TRUE(engine.polys.empty());
  // The space adds no polygon of its own, so only the letter gives one.
  engine.DrawText3DViewport(nullptr, 0, 0, attr, " a", Rect2D{}, 0);
  ASSERT_EQ(engine.polys.size(), 1u);
  EXPECT_EQ(engine.polys[0].spec, 0x108C108u);
}

TEST(TLMaterialRecord, EqualityTolerance) {
  TLMaterial a, b;
  // The tolerance lies between the two differences tried: 0.0009 still counts as equal and 0.0011
  // does not. The second value is taken from a again, so the two steps do not add up.
  b.diffuse.r -= 0.0009f;
  EXPECT_TRUE(a.IsEqual(b));
  b.diffuse.r = a.diffuse.r - 0.0011f;
  EXPECT_FALSE(a.IsEqual(b));
  TLMaterial c;
  // The flags are compared as well; equal colours are not enough.
  c.specFlags = 4;
  EXPECT_FALSE(a.IsEqual(c));
  TLMaterial d;
  d.Init();
  TLMaterial::InitFromColor(d, Color(1, 0, 0, 1));
  EXPECT_EQ(d.diffuse, Color(1, 0, 0, 1));
  // Only the diffuse colour takes the given one; the forced diffuse stays at zero.
  EXPECT_EQ(d.forcedDiffuse, Color(0, 0, 0, 0));
  EXPECT_EQ(BrightTLMaterial().diffuse, Color(14, 14, 14, 1));
  EXPECT_EQ(AmbientOnlyTLMaterial().ambient, Color(1, 1, 1, 1));
}

TEST(PreloadedTexturesTest, SetUpOnceFlaresAndPreload) {
  DummyEngineScope scope;
  // The table is static and outlives a single test, so it is emptied before the first check.
  PreloadedTextures::Release();
  EXPECT_EQ(PreloadedTextures::Get(4), nullptr);
  const char config[] =
      "class CfgCoreData { textureDefault = \"data\\default.paa\"; textureLine = \"data\\line.paa\"; };\n"
      "class CfgWorlds { maskTextureFlare = \"data\\flare%02d.paa\"; };\n"
      "class CfgInGameUI { class Cursor { aim = \"\\Data\\Aim\"; }; };\n";
  ASSERT_EQ(Pars().ParseText(config, sizeof config - 1, "config.cpp"), LSOK);
  // The incomplete form loads the default texture but no flares, so slot 38 stays empty.
  PreloadedTextures::Init(false);
  ASSERT_NE(PreloadedTextures::Get(4), nullptr);
  EXPECT_EQ(GetDefaultTexture(), PreloadedTextures::Get(4));
  EXPECT_EQ(PreloadedTextures::Get(38), nullptr);
  Texture *before = PreloadedTextures::Get(4);
  // A table that is already set up is left alone, even when it is incomplete. Release has to come
  // first, as it does below, before Init(true) can fill the flare slots.
  PreloadedTextures::Init(true); // after an incomplete one: nothing
  EXPECT_EQ(PreloadedTextures::Get(38), nullptr);
  EXPECT_EQ(PreloadedTextures::Get(4), before);

  PreloadedTextures::Release();
  PreloadedTextures::Init(true);
  ASSERT_NE(PreloadedTextures::Get(38), nullptr);
  EXPECT_STREQ(PreloadedTextures::Get(38)->GetName().Data(), "data\\flare00.paa");
  // Flare n is in slot 38 + n, so slot 53 holds flare 15.
  EXPECT_STREQ(PreloadedTextures::Get(53)->GetName().Data(), "data\\flare15.paa");
  // The configured \Data\Aim loses its leading backslash, is put in lower case and gains the .paa
  // extension.
  EXPECT_STREQ(PreloadedTextures::Get(15)->GetName().Data(), "data\\aim.paa");
  Texture *again = PreloadedTextures::Get(53);
  PreloadedTextures::Init(true);
  EXPECT_EQ(PreloadedTextures::Get(53), again);

  const int size = PreloadedTextures::Array().Size();
  // Slot 41 is 38 + 3. The name is already in the table, so its texture is returned and the table
  // does not grow.
  EXPECT_EQ(PreloadTexture("data\\flare03.paa"), PreloadedTextures::Get(41));
  EXPECT_EQ(PreloadedTextures::Array().Size(), size);
  // A name not yet in the table is appended once; loading it again returns the same texture.
  Texture *cursor = PreloadTexture("data\\cursor.paa");
  EXPECT_EQ(PreloadedTextures::Array().Size(), size + 1);
  EXPECT_EQ(PreloadTexture("data\\cursor.paa"), cursor);
  // Released while the scope's engine still exists, since the static table would otherwise keep
  // its textures beyond it.
  PreloadedTextures::Release();
  Pars().Clear();
}

TEST(PreloadedTexturesTest, FlareFormatsWithOtherConversionsAreRefused) {
  DummyEngineScope scope;
  PreloadedTextures::Release();
  // The %s comes before the number. A printf-style call would read an integer argument as a string
  // pointer, so the format is refused and the flare slots stay empty.
  const char config[] = "class CfgWorlds { maskTextureFlare = \"data\\flare%s%d.paa\"; };\n";
  ASSERT_EQ(Pars().ParseText(config, sizeof config - 1, "config.cpp"), LSOK);
  PreloadedTextures::Init(true);
  EXPECT_EQ(PreloadedTextures::Get(38), nullptr);
  PreloadedTextures::Release();
  Pars().Clear();
}

// Frame lines collected on the drawing routine's own buffer, then the heap.
TEST(UIFrameLines, ThirtyTwoLinesStayInTheBufferAndTheNextMovesAllToTheHeap) {
  UIFrameLines lines;
  EXPECT_EQ(lines.MaxSize(), 32);
  for (int i = 0; i < 32; ++i)
    lines.Add(UIFrameLine{Point2DFloat(float(i), 0), Point2DFloat(0, float(i)), PackedColor(0xff000000u + i),
                          PackedColor(0u)});
  EXPECT_TRUE(lines.InBuffer());
  lines.Add(UIFrameLine{Point2DFloat(32, 0), Point2DFloat(0, 32), PackedColor(1u), PackedColor(2u)});
  EXPECT_FALSE(lines.InBuffer());
  // 32 + max(32, 32 / 2).
  EXPECT_EQ(lines.MaxSize(), 64);
  // The move to the heap keeps all 33 lines in their order, the first 32 and the one that caused
  // it.
  for (int i = 0; i < 33; ++i) ASSERT_EQ(lines[i].from.x, float(i));
  lines.Clear();
  EXPECT_EQ(lines.Size(), 0);
}
