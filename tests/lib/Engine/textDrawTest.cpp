// Text drawing on a recording engine: height choice and scaling, pixel
// snapping, one rectangle per visible character, and the width measure.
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
  Rect2D rect;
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
    pixels.push_back({pars, rect});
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
