// Text drawing on a recording engine: height choice and scaling, pixel
// snapping, one rectangle per visible character, the width measure, the
// formatted forms, text along directions in a 3D viewport and text in the
// world.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "bankFixtures.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "recordingEngine.hpp"

using banktest::FrameLines;

namespace {

struct PixelCall {
  Draw2DPars pars;
  Rect2D rect, clip;
};

class TextEngine : public enginetest::RecordingEngine {
public:
  // Square pixels and a 2D area of the whole 800 x 600 screen.
  TextEngine(int32_t w = 800, int32_t h = 600) {
    width = w, height = h;
    EngineViewSettings view = GetViewSettings();
    view.uiTopLeftX = view.uiTopLeftY = 0;
    view.uiBottomRightX = view.uiBottomRightY = 1;
    SetViewSettings(view);
  }
  void Draw2DPixel(const Draw2DPars &pars, const Rect2D &rect, const Rect2D &clip) override {
    pixels.push_back({pars, rect, clip});
  }
  std::vector<PixelCall> pixels;
};

// A height whose cells are 'a' (w 10, kw 11), 'b' (w 8, kw 9) and 'o' (w 6).
Ref<FontWithSize> Height(uint16_t h, int32_t version) {
  pactest::FileBuilder f;
  if (version >= 0) {
    f.b.insert(f.b.end(), {'Z', 'Q', 'F', 'o'});
    f.U32(uint32_t(version));
  }
  struct R {
    uint16_t code, x, w, kw;
  };
  for (R r : {R{'a', 20, 10, 11}, R{'b', 40, 8, 9}, R{'o', 60, 6, 6}}) {
    f.U16(r.code - 32), f.U16(0), f.U16(r.x), f.U16(4), f.U16(r.w), f.U16(h);
    if (version >= 0x101) f.U16(r.kw);
  }
  QIStrStream in;
  in.Init(f.b.data(), uint32_t(f.b.size()));
  Ref<FontWithSize> size(new FontWithSize());
  size->LoadFromStream(in, ("fonts\\h" + std::to_string(h)).c_str());
  return size;
}

Ref<Font> Family(int32_t version = 0x101) {
  Ref<Font> font(new Font());
  for (uint16_t h : {16, 24, 32}) font->AddSize(Height(h, version).GetRef());
  return font;
}

TextDrawAttr Attr(Font *font, float size) {
  TextDrawAttr attr;
  attr.font = font, attr.size = size, attr.color = PackedColor(0xFF336699);
  return attr;
}

} // namespace

TEST(TextDraw, ExactHeightDrawsUnscaledAndOtherSizesScaleWithOneWarning) {
  TextEngine engine;
  Ref<Font> font = Family(0);
  bool exact;
  float sy, sx;
  FontWithSize *f = engine.SelectFontHeight(Attr(font.GetRef(), 0.04f), "x", exact, sy, sx);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(exact);
  EXPECT_EQ(f->Height(), 24);
  engine.DrawTextPixelsNoClip(100, 50, Attr(font.GetRef(), 0.04f), "ab");
  ASSERT_EQ(engine.pixels.size(), 2u);
  EXPECT_FLOAT_EQ(engine.pixels[0].rect.w, 10);
  EXPECT_FLOAT_EQ(engine.pixels[0].rect.h, 24);

  FrameLines log;
  const int before = FontSizeWarningCount();
  f = engine.SelectFontHeight(Attr(font.GetRef(), 0.045f), "first", exact, sy, sx);
  EXPECT_FALSE(exact);
  EXPECT_EQ(f->Height(), 24);
  EXPECT_FLOAT_EQ(sy, 0.045f * 600 / 24);
  EXPECT_FLOAT_EQ(sx, sy);
  engine.SelectFontHeight(Attr(font.GetRef(), 0.045f), "second", exact, sy, sx);
  EXPECT_EQ(FontSizeWarningCount(), before + 1);
  EXPECT_EQ(log.Count("log: Warning: Font size fonts\\h24 - wanted 27.0:1.000, now 24 (in text 'first')"), 1)
      << ::testing::PrintToString(log.lines);
}

TEST(TextDraw, OtherAspectsAlwaysScale) {
  TextEngine engine(1000, 600);
  Ref<Font> font = Family();
  bool exact;
  float sy, sx;
  FontWithSize *f = engine.SelectFontHeight(Attr(font.GetRef(), 0.04f), "x", exact, sy, sx);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(exact);
  EXPECT_EQ(f->Height(), 32); // nearest to the larger wanted height, 30
  EXPECT_FLOAT_EQ(sx, 1.25f * sy);
}

TEST(TextDraw, UnscaledTextSnapsToWholePixels) {
  TextEngine engine;
  Ref<Font> font = Family(0);
  const float cases[][2] = {{10.0f, 10}, {11.0f, 12}, {10.3f, 11}};
  for (const auto &c : cases) {
    engine.pixels.clear();
    engine.DrawTextPixelsNoClip(c[0], 7.0f, Attr(font.GetRef(), 0.04f), "a");
    ASSERT_EQ(engine.pixels.size(), 1u);
    EXPECT_FLOAT_EQ(engine.pixels[0].rect.x, c[1]) << c[0];
  }
}

TEST(TextDraw, EachVisibleCharacterIsOneRectangle) {
  TextEngine engine;
  Ref<Font> font = Family(0);
  engine.DrawTextPixelsNoClip(0, 0, Attr(font.GetRef(), 0.04f), "a b\xC2\xA0" "a");
  ASSERT_EQ(engine.pixels.size(), 3u);
  for (const PixelCall &call : engine.pixels) {
    EXPECT_EQ(call.pars.spec, 0x0108C108u);
    EXPECT_EQ(call.pars.colorTL.Value(), 0xFF336699u);
  }
  // a (kw 10 without advance widths) + space (o's width 6) + b (8) + no-break space (6).
  EXPECT_FLOAT_EQ(engine.pixels[1].rect.x, 16);
  EXPECT_FLOAT_EQ(engine.pixels[2].rect.x, 30);
  EXPECT_FLOAT_EQ(engine.pixels[0].pars.uBeg, 20);
  EXPECT_FLOAT_EQ(engine.pixels[0].pars.uEnd, 30);
  engine.pixels.clear();
  engine.DrawTextPixelsNoClip(0, 0, Attr(font.GetRef(), 0.04f), "");
  EXPECT_TRUE(engine.pixels.empty());
}

TEST(TextDraw, BorderedFontsDrawOneTexelWider) {
  TextEngine engine;
  Ref<Font> font = Family(0x101);
  engine.DrawTextPixelsNoClip(10, 10, Attr(font.GetRef(), 0.04f), "a");
  ASSERT_EQ(engine.pixels.size(), 1u);
  EXPECT_FLOAT_EQ(engine.pixels[0].rect.x, 9);
  EXPECT_FLOAT_EQ(engine.pixels[0].rect.w, 11);
  EXPECT_FLOAT_EQ(engine.pixels[0].pars.uBeg, 19);
}

TEST(TextDraw, WidthCountsSpacingAfterEveryCharacter) {
  TextEngine engine;
  // spacing 0.5 of o's width (3 px) and space width 2 (12 px) through a family file.
  banktest::DummyEngineScope scope; // a working folder for the family's file
  GEngine = &engine;
  pactest::FileBuilder fb;
  fb.b.insert(fb.b.end(), {'Z', 'Q', 'F', 'o'});
  fb.U32(0x101);
  for (auto r : {std::array<uint16_t, 4>{'a', 20, 10, 11}, std::array<uint16_t, 4>{'b', 40, 8, 9},
                 std::array<uint16_t, 4>{'o', 60, 6, 6}})
    fb.U16(r[0] - 32), fb.U16(0), fb.U16(r[1]), fb.U16(4), fb.U16(r[2]), fb.U16(24), fb.U16(r[3]);
  scope.dir.Write("fonts/w24.fxy", std::string(fb.b.begin(), fb.b.end()));
  const char config[] = "class CfgFontFamilies { class W { fonts[] = {\"fonts\\w24\"}; spaceWidth = 2; spacing = 0.5; }; };";
  ASSERT_EQ(Pars().ParseText(config, sizeof config - 1, "config.cpp"), LSOK);
  Ref<Font> spaced = engine.LoadFont("w", 9);
  Pars().Clear();
  ASSERT_EQ(spaced->Sizes(), 1);
  const float width = engine.GetTextWidth(Attr(spaced.GetRef(), 0.04f), "a b");
  EXPECT_FLOAT_EQ(width, (11 + 3 + 12 + 3 + 9 + 3) / 800.0f);
  EXPECT_FLOAT_EQ(engine.GetTextWidth(Attr(spaced.GetRef(), 0.04f), ""), 0.0f);
  GEngine = scope.engine.get();
}

namespace {
// A page of 64 x 64 texels.
class PageTexture : public TextureDummy {
public:
  int32_t Width(int) override { return 64; }
  int32_t Height(int) override { return 64; }
};

struct EngineAsGlobal {
  explicit EngineAsGlobal(Engine *engine) : previous(GEngine) { GEngine = engine; }
  ~EngineAsGlobal() { GEngine = previous; }
  Engine *previous;
};
} // namespace

TEST(TextDraw, FormattedFormsDrawWhatTheirPlainFormsDraw) {
  TextEngine engine;
  Ref<Font> font = Family(0);
  // Position and clip in 2D-area units: the whole 800 x 600 screen.
  engine.DrawTextClippedColorF(0.1f, 0.2f, Rect2D{0.1f, 0.1f, 0.5f, 0.5f}, 0.04f, font.GetRef(),
                               PackedColor(0xFF00FF00), "%c%s", 'a', "~");
  ASSERT_EQ(engine.pixels.size(), 1u); // '~' has no cell: it advances only
  EXPECT_FLOAT_EQ(engine.pixels[0].rect.x, 80);
  EXPECT_FLOAT_EQ(engine.pixels[0].rect.y, 120);
  EXPECT_FLOAT_EQ(engine.pixels[0].rect.h, 24);
  EXPECT_FLOAT_EQ(engine.pixels[0].clip.x, 80);
  EXPECT_FLOAT_EQ(engine.pixels[0].clip.w, 400);
  EXPECT_FLOAT_EQ(engine.pixels[0].clip.h, 300);
  EXPECT_EQ(engine.pixels[0].pars.colorBR.Value(), 0xFF00FF00u);

  FrameLines log;
  engine.pixels.clear();
  engine.DrawTextSizedObsoleteF(0, 0, 0.1f, 0.1f, Attr(font.GetRef(), 0.04f), "%s", "ab");
  EXPECT_TRUE(engine.pixels.empty());
  EXPECT_TRUE(log.Has(") : Obsolete, sizeH and sizeW calculation missing")) << ::testing::PrintToString(log.lines);
}

TEST(TextDraw, ViewportTextFollowsItsDirections) {
  TextEngine engine;
  Ref<Font> font = Family();
  TextDrawAttr attr = Attr(font.GetRef(), 0.04f);
  attr.flags = 0x4;
  // The height nearest 48 pixels is 32: one font pixel is (0, 2) along the
  // line and (-2, 0) down the cell.
  const Rect2D clip{1, 2, 300, 400};
  engine.DrawText3DDir(nullptr, 100, 50, Point2DFloat{0, 64}, Point2DFloat{-64, 0}, attr, "a b", clip, 9);
  ASSERT_EQ(engine.polys.size(), 2u);
  const auto &a = engine.polys[0].vertices;
  const float corners[4][2] = {{100, 50}, {100, 70}, {36, 70}, {36, 50}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(a[i].x, corners[i][0]) << i;
    EXPECT_FLOAT_EQ(a[i].y, corners[i][1]) << i;
  }
  EXPECT_FLOAT_EQ(a[0].u, 20); // a page-less cell counts texels
  EXPECT_FLOAT_EQ(a[2].v, 36);
  // a advances 11, the space o's width 6: b starts 17 font pixels on.
  EXPECT_FLOAT_EQ(engine.polys[1].vertices[0].y, 50 + 2 * 17);
  EXPECT_FLOAT_EQ(engine.polys[1].vertices[0].x, 100);
  for (const auto &poly : engine.polys) {
    EXPECT_EQ(poly.spec, 0x108C10Cu);
    EXPECT_FLOAT_EQ(poly.clip.w, 300);
    EXPECT_EQ(poly.extra, 9);
    EXPECT_EQ(poly.vertices[0].color.Value(), 0xFF336699u);
  }
  engine.polys.clear();
  engine.DrawText3DDir(nullptr, 100, 50, Point2DFloat{0, 64}, Point2DFloat{-64, 0}, attr, "", clip, 9);
  EXPECT_TRUE(engine.polys.empty());
}

TEST(TextDraw, WorldTextIsOneQuadPerGlyphCutAtItsRange) {
  TextEngine engine;
  EngineAsGlobal global(&engine);
  Ref<Font> font = Family();
  Ref<Texture> page(new PageTexture());
  FontWithSize *f = font->SelectSize(48);
  ASSERT_EQ(f->Height(), 32);
  f->AddChar('a')->page = page;
  f->AddChar('b')->page = page;
  // right spans 32 font pixels: 0.1 per pixel; a covers [0, 10], b [11, 19].
  const Vector3P position(0, 5, 0), right(3.2f, 0, 0), down(0, -3.2f, 0);
  struct Quad {
    float x0, x1, u0, u1; // the corners along right and their texture range
  };
  struct Case {
    float clipBeg, clipEnd;
    std::vector<Quad> quads;
  } cases[] = {
      {-1e9f, 1e9f, {{0, 1.0f, 20, 30}, {1.1f, 1.9f, 40, 48}}},
      // a cut at 0.2 of right (6.4 pixels), b at 0.5 (16 pixels)
      {0.2f, 0.5f, {{0.64f, 1.0f, 26.4f, 30}, {1.1f, 1.6f, 40, 45}}},
      // a wholly before the range is skipped, and b is still where it was
      {0.32f, 1e9f, {{1.1f, 1.9f, 40, 48}}},
      {0.6f, 1e9f, {}},
  };
  for (const Case &c : cases) {
    engine.meshes.clear();
    engine.DrawText3D(-1, position, right, down, font.GetRef(), PackedColor(0xFF0000FF), 0x10, "ab", c.clipBeg,
                      c.clipEnd);
    ASSERT_EQ(engine.meshes.size(), c.quads.size()) << c.clipBeg;
    for (size_t i = 0; i < c.quads.size(); ++i) {
      const auto &mesh = engine.meshes[i];
      const Quad &q = c.quads[i];
      ASSERT_EQ(mesh.positions.size(), 4u);
      EXPECT_NEAR(mesh.positions[0].X(), q.x0, 1e-5) << c.clipBeg << " " << i;
      EXPECT_NEAR(mesh.positions[1].X(), q.x1, 1e-5) << c.clipBeg << " " << i;
      EXPECT_NEAR(mesh.positions[0].Y(), 5, 1e-6);
      EXPECT_NEAR(mesh.positions[2].Y(), 5 - 3.2, 1e-5); // the cell is the full height
      EXPECT_NEAR(mesh.uvs[0].first * 64, q.u0, 1e-2) << c.clipBeg << " " << i;
      EXPECT_NEAR(mesh.uvs[1].first * 64, q.u1, 1e-2) << c.clipBeg << " " << i;
      EXPECT_NEAR(mesh.uvs[0].second * 64, 4, 1e-2);
      EXPECT_NEAR(mesh.uvs[2].second * 64, 36, 1e-2);
      EXPECT_NEAR(mesh.normals[0].Z(), -1, 1e-2);
      EXPECT_EQ(mesh.texture, page.GetRef());
      EXPECT_FLOAT_EQ(mesh.diffuse.b, 1);
      EXPECT_FLOAT_EQ(mesh.diffuse.r, 0);
    }
  }
  // The page was asked for the level its largest quad needs: 1 x 3.2 world
  // units over 10 x 32 of its 64 x 64 texels.
  EXPECT_NEAR(page->NeededMeasure(), 3.2f / (10.0f / 64 * 32.0f / 64), 1e-3);
  engine.meshes.clear();
  engine.DrawText3DF(-1, position, right, down, font.GetRef(), PackedColor(0xFF0000FF), 0, -1e9f, 1e9f, "%s", "ab");
  EXPECT_EQ(engine.meshes.size(), 2u);
  engine.DrawText3DClipped(-1, position, right, down, font.GetRef(), 0.1f, "ab", 0, 0, 1, 1, 1);
  EXPECT_EQ(engine.meshes.size(), 2u);
}

TEST(TextDraw, WorldTextSizeIsTheSummedAdvancesAlongRight) {
  TextEngine engine;
  Ref<Font> font = Family();
  const Vector3P right(0, 0, 6.4f); // 0.2 per font pixel
  // a 11 + space (o's width) 6 + b 9; a character without a cell advances like a space.
  const struct {
    const char *text;
    float pixels;
  } cases[] = {{"ab", 20}, {"a b", 26}, {"a~", 17}, {"", 0}};
  for (const auto &c : cases) {
    const Vector3P size = engine.GetText3DSize(right, font.GetRef(), c.text);
    EXPECT_NEAR(size.Z(), c.pixels * 0.2f, 1e-5) << c.text;
    EXPECT_EQ(size.X(), 0) << c.text;
  }
  EXPECT_NEAR(engine.GetText3DSizeF(right, font.GetRef(), "%c%c", 'a', 'b').Z(), 4.0f, 1e-5);
  Ref<Font> empty(new Font());
  EXPECT_EQ(engine.GetText3DSize(right, empty.GetRef(), "ab").Z(), 0);
}

