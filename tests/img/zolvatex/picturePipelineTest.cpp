/*
 * Builds small synthetic pictures in memory and checks what the zolvatex picture code does with
 * them, from choosing a texture format through mipmap filters to files on disk. Writer tests send
 * a picture through SelectTextureWriter into a memory stream, then check the leading format code
 * or read the stream back as a texture. Filter tests change a picture in place and compare its
 * pixels with values worked out by hand. The gamma halving and the linear average are also
 * compared with slow reference versions kept here. Log output is caught by swapping the global
 * frame functions for the life of one object.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "img/zolvatex/pictureOps.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"
#include "tests/support/tempDir.hpp"

using namespace zolvatex;

namespace {

// Calls f row by row with x running fastest. A callback that draws from a random generator relies
// on this order to give the same picture on each run.
Picture Filled(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)> &f) {
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.Pixel(x, y) = f(x, y);
  return p;
}

struct Written {
  PictureResult::Status result;
  std::vector<uint8_t> bytes;
  // The code is the first two bytes, low byte first: 03 FF reads as 0xFF03. Output shorter than
  // two bytes gives 0, so a writer that wrote nothing fails the comparison instead of reading past
  // the end.
  uint32_t Code() const { return bytes.size() >= 2 ? bytes[0] | (bytes[1] << 8) : 0; }
};

// Takes the picture by value, so whatever the writer does to it stays in this copy and a test can
// use one source picture for several cases.
Written Select(Picture picture, const TextureHints &hints, bool isPaa, Picture *after = nullptr) {
  QOStrStream out;
  Written w;
  w.result = SelectTextureWriter(picture, out, hints, isPaa).GetStatus();
  // The stream dies with this call, so its bytes are copied out before returning.
  w.bytes.assign(out.Data(), out.Data() + out.DataSize());
  if (after) *after = picture;
  return w;
}

} // namespace

TEST(PicturePipeline, WriterChoiceByFormatAlphaAndSize) {
  // Checkerboard of 64-pixel tiles: cheap to compress, still two colours.
  auto board = [](uint32_t alphaOdd) {
    // Tile (0,0) is opaque 0xFF2040C0 and its neighbours are green with the given alpha:
    // board(128) gives 0x8000FF00 there. The argument alone decides whether the picture is opaque,
    // has on/off alpha or is blended.
    return Filled(512, 512, [alphaOdd](int32_t x, int32_t y) {
      return ((x / 64 + y / 64) & 1) ? (alphaOdd << 24) | 0x00FF00u : 0xFF2040C0u;
    });
  };
  TextureHints dxt;
  TextureHints noDxt;
  noDxt._enableDXT = false;
  struct Case {
    const char *name;
    Picture picture;
    const TextureHints *hints;
    bool isPaa;
    uint32_t code;
  };
  // Both 2x2 pictures are smaller than one 4x4 DXT block, so even with DXT enabled an uncompressed
  // format is expected: 1555 when opaque, 4444 when alpha has a middle value such as 0x80.
  Picture tiny = Filled(2, 2, [](int32_t, int32_t) { return 0xFF102030u; });
  Picture tinyBlend = Filled(2, 2, [](int32_t x, int32_t) { return x ? 0x80102030u : 0xFF102030u; });
  Picture notPow2 = Filled(12, 8, [](int32_t, int32_t) { return 0xFF102030u; });
  std::vector<Case> cases = {
      {"paa alpha 0/255", board(0), &dxt, true, PacCodeDXT1},
      {"paa alpha 128", board(128), &dxt, true, PacCodeDXT5},
      {"paa alpha 128 without DXT", board(128), &noDxt, true, PacCodeARGB4444},
      {"paa opaque without DXT", board(255), &noDxt, true, PacCodeARGB1555},
      {"pac whatever alpha", board(128), &dxt, false, PacCodeDXT1},
      {"pac without DXT", board(128), &noDxt, false, PacCodeARGB1555},
      {"2x2 opaque", tiny, &dxt, true, PacCodeARGB1555},
      {"2x2 blended", tinyBlend, &dxt, true, PacCodeARGB4444},
      {"not a power of two", notPow2, &dxt, true, PacCodeARGB1555},
  };
  for (Case &c : cases) {
    Written w = Select(c.picture, *c.hints, c.isPaa);
    EXPECT_EQ(w.result, PictureResult::Status::Done) << c.name;
    EXPECT_EQ(w.Code(), c.code) << c.name;
  }
}

TEST(PicturePipeline, ExplicitFormatsAndTheirFallbacks) {
  // Opaque with two colours, the first column differing from the rest. Full alpha is what lets the
  // autoreduce case expect DXT1 although DXT3 was asked for.
  Picture square = Filled(8, 8, [](int32_t x, int32_t) { return x ? 0xFF102030u : 0xFF405060u; });
  Picture odd = Filled(12, 8, [](int32_t, int32_t) { return 0xFF102030u; });
  struct Case {
    TexFormat format;
    const Picture *picture;
    bool autoreduce;
    uint32_t code;
  };
  // The code expected is not always the one requested: ARGB8888 comes out as ARGB4444, and the
  // 12x8 picture drops its DXT5 request.
  std::vector<Case> cases = {
      {TexFormat::ARGB8888, &square, false, PacCodeARGB4444},
      {TexFormat::AI88, &square, false, PacCodeAI88},
      {TexFormat::DXT3, &square, false, 0xFF03},
      {TexFormat::DXT3, &square, true, PacCodeDXT1},  // opaque, autoreduce
      {TexFormat::DXT5, &odd, false, PacCodeARGB1555}, // not powers of two: Default
  };
  for (const Case &c : cases) {
    TextureHints hints;
    hints._format = c.format;
    hints._autoreduce = c.autoreduce;
    Written w = Select(*c.picture, hints, true);
    EXPECT_EQ(w.result, PictureResult::Status::Done) << int(c.format);
    EXPECT_EQ(w.Code(), c.code) << int(c.format);
  }
  // An explicit DXT1 request for a 2x2 picture has to fail, while the same picture with default
  // hints quietly gets ARGB1555. LoadAndSaveFiles uses this failure to make a save break off.
  TextureHints dxt1;
  dxt1._format = TexFormat::DXT1;
  Picture tiny = Filled(2, 2, [](int32_t, int32_t) { return 0xFF102030u; });
  EXPECT_EQ(Select(tiny, dxt1, true).result, PictureResult::Status::Failed);
}

TEST(PicturePipeline, SizeLimitAndAutoreduce) {
  TextureHints hints;
  hints._limitSize = 32;
  // The first level of the file has the reduced size.
  QOStrStream out;
  // Both sides halve together until the larger one fits the limit: 256x64, 128x32, 64x16, 32x8.
  Picture p = Filled(256, 64, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x); });
  ASSERT_TRUE(SelectTextureWriter(p, out, hints, true).Ok());
  Picture level0;
  QIStrStream in(out.Data(), out.DataSize());
  ASSERT_TRUE(ReadTextureFile(level0, in, 0).Ok());
  EXPECT_EQ(level0.Width(), 32);
  EXPECT_EQ(level0.Height(), 8);

  // A side of 1 ends the reduction.
  hints._limitSize = 4;
  QOStrStream out2;
  // The height of 16 is over the limit of 4, but a width of 1 cannot be halved, so the picture is
  // stored unchanged.
  Picture line = Filled(1, 16, [](int32_t, int32_t) { return 0xFF000000u; });
  ASSERT_TRUE(SelectTextureWriter(line, out2, hints, true).Ok());
  QIStrStream in2(out2.Data(), out2.DataSize());
  ASSERT_TRUE(ReadTextureFile(level0, in2, 0).Ok());
  EXPECT_EQ(level0.Height(), 16);

  TextureHints reduce;
  reduce._autoreduce = true;
  QOStrStream out3;
  // One flat colour carries no detail, so autoreduce alone, with no size limit set here, takes
  // 1024 down to 4 in eight halvings.
  Picture flat = Filled(1024, 1024, [](int32_t, int32_t) { return 0xFF336699u; });
  ASSERT_TRUE(SelectTextureWriter(flat, out3, reduce, true).Ok());
  QIStrStream in3(out3.Data(), out3.DataSize());
  ASSERT_TRUE(ReadTextureFile(level0, in3, 0).Ok());
  EXPECT_EQ(level0.Width(), 4);
  EXPECT_EQ(level0.Height(), 4);
  // Reading has moved in3 forward, so the second request gets a fresh stream over the same bytes.
  // Level 1 is absent because the reduced 4x4 picture is the only level stored.
  QIStrStream again(out3.Data(), out3.DataSize());
  EXPECT_EQ(ReadTextureFile(level0, again, 1).GetStatus(), PictureResult::Status::NoSuchLevel);
}

TEST(PicturePipeline, Halvings) {
  // One 2x2 block: opaque white, transparent black, half-alpha grey, opaque red.
  Picture block = Filled(2, 2, [](int32_t x, int32_t y) {
    static const uint32_t c[4] = {0xFFFFFFFFu, 0x00000000u, 0x80808080u, 0xFFFF0000u};
    return c[y * 2 + x];
  });
  // Each halving overwrites its picture, so every filter starts from its own copy of block.
  Picture box = block;
  ASSERT_TRUE(box.HalveBox());
  // Every channel is averaged on its own with +2 for rounding, giving (160, 160, 96, 96). Alpha
  // has no say here, so the transparent black pixel darkens the colour.
  EXPECT_EQ(box.Pixels()[0], MakeArgb((255 + 128 + 255 + 2) / 4, (255 + 128 + 255 + 2) / 4, (255 + 128 + 2) / 4,
                                     (255 + 128 + 2) / 4));
  Picture weighted = block;
  ASSERT_TRUE(weighted.HalveAlphaWeighted());
  // Colours are weighted by alpha and divided by the alpha sum of 638, so the transparent pixel
  // drops out. Red becomes (146434 + 319) / 638 = 230 instead of the box filter's 160, while alpha
  // is still the plain mean, 160.
  uint32_t sumA = 255 + 128 + 255;
  auto mean = [sumA](uint32_t s) { return (s + sumA / 2) / sumA; };
  EXPECT_EQ(weighted.Pixels()[0], MakeArgb((sumA + 2) / 4, mean(255 * 255 + 128 * 128 + 255 * 255),
                                          mean(255 * 255 + 128 * 128), mean(255 * 255 + 128 * 128)));
  // Gamma: the mean of black and white in linear light is far above 128.
  Picture bw = Filled(2, 2, [](int32_t x, int32_t) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
  ASSERT_TRUE(bw.HalveGamma());
  EXPECT_EQ(bw.Pixels()[0] >> 24, 255u);
  EXPECT_NEAR(double(ArgbR(bw.Pixels()[0])), 188.0, 1.0);
  // White has to survive the trip to linear light and back exactly; a loss of one step would
  // darken each further mipmap level.
  Picture white = Filled(2, 2, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  ASSERT_TRUE(white.HalveGamma());
  EXPECT_EQ(white.Pixels()[0], 0xFFFFFFFFu);

  // A width of 3 cannot be split into pairs, so the halvings report false and leave the picture at
  // its old size.
  Picture odd = Filled(3, 2, [](int32_t, int32_t) { return 0xFF000000u; });
  EXPECT_FALSE(odd.HalveBox());
  EXPECT_FALSE(odd.HalveGamma());
  EXPECT_EQ(odd.Width(), 3);
}

TEST(PicturePipeline, FadeOutTowardGrey) {
  TextureHints fade;
  fade._mipmapFilter = MipmapFilter::FadeOut;
  Picture big = Filled(64, 64, [](int32_t, int32_t) { return 0xFF00FF28u; });
  big.ApplyMipmapFilter(1, fade);
  // 20 percent of the way: k = round(0.8 x 65536).
  int64_t k = 52429;
  // The shift cuts off the fraction instead of rounding: 255 becomes 229 (from 229.6), 0 becomes
  // 25 and 0x28 becomes 57. Alpha moves toward 128 like the colours.
  auto moved = [k](int64_t c) { return uint32_t((k * c + (65536 - k) * 128) >> 16); };
  EXPECT_EQ(big.Pixel(5, 5), MakeArgb(moved(255), moved(0), moved(255), moved(0x28)));
  // At 1x1 nothing of the original is left, alpha included, whereas the 128x2 picture below must
  // come through untouched.
  Picture one = Filled(1, 1, [](int32_t, int32_t) { return 0xFF00FF28u; });
  one.ApplyMipmapFilter(6, fade);
  EXPECT_EQ(one.Pixels()[0], 0x80808080u);
  Picture large = Filled(128, 2, [](int32_t, int32_t) { return 0xFF00FF28u; });
  large.ApplyMipmapFilter(0, fade);
  EXPECT_EQ(large.Pixels()[0], 0xFF00FF28u);

  EXPECT_FLOAT_EQ(MipmapFadeFactor(16, 8), 0.67f);
  EXPECT_FLOAT_EQ(MipmapFadeFactor(2, 2), 0.125f);
}

TEST(PicturePipeline, NormalMapFilters) {
  TextureHints normalize;
  normalize._mipmapFilter = MipmapFilter::NormalizeNormalMap;
  // (0.5, 0, 0.5) scaled: renormalised to about (0.707, 0, 0.707).
  Picture p = Filled(2, 2, [](int32_t, int32_t) { return MakeArgb(77, 191, 128, 191); });
  p.ApplyMipmapFilter(0, normalize);
  uint32_t c = p.Pixels()[0];
  EXPECT_EQ(ArgbA(c), 77u);
  EXPECT_NEAR(double(ArgbR(c)), (0.7071 + 1) * 127.5, 1.0);
  EXPECT_NEAR(double(ArgbB(c)), (0.7071 + 1) * 127.5, 1.0);

  // The fading form at 1x1 flattens to (0, 0, 1).
  TextureHints flatten;
  flatten._mipmapFilter = MipmapFilter::NormalizeNormalMapFade;
  // Starts from a vector near (1, -1, 0), far from the flat normal, so the expected (128, 128,
  // 255) can only come from the filter.
  Picture one = Filled(1, 1, [](int32_t, int32_t) { return MakeArgb(255, 255, 0, 128); });
  one.ApplyMipmapFilter(9, flatten);
  EXPECT_EQ(one.Pixels()[0], MakeArgb(255, 128, 128, 255));

  // Alpha noise equalises: alpha spreads over the whole range.
  TextureHints noise;
  noise._mipmapFilter = MipmapFilter::AlphaNoise;
  // Every pixel starts with alpha 128, so any spread in the result comes from the noise. The loop
  // also checks that the colour bits are left alone.
  Picture n = Filled(64, 64, [](int32_t, int32_t) { return 0x80FFFFFFu; });
  n.ApplyMipmapFilter(0, noise);
  uint32_t lo = 255, hi = 0;
  for (size_t i = 0; i < n.PixelCount(); ++i) {
    lo = std::min(lo, ArgbA(n.Pixels()[i]));
    hi = std::max(hi, ArgbA(n.Pixels()[i]));
    EXPECT_EQ(n.Pixels()[i] & 0xFFFFFF, 0xFFFFFFu);
  }
  EXPECT_LT(lo, 16u);
  EXPECT_EQ(hi, 255u);
}

TEST(PicturePipeline, MaximumColourAndLinearAverage) {
  Picture p = Filled(2, 1, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  // Applying the maximum colour multiplies it into the pixels' RGB, so 0xFF turns into 0x80, 0x80
  // and 0, and then sets its own RGB back to white. Pixel alpha and the maximum's alpha 0x40 take
  // no part.
  p.SetMaximumColour(0x40808000u);
  p.ApplyMaximumColour();
  EXPECT_EQ(p.Pixels()[0], 0xFF808000u);
  EXPECT_EQ(p.MaximumColour(), 0x40FFFFFFu);

  Picture half = Filled(2, 1, [](int32_t x, int32_t) { return x ? 0xFFFFFFFFu : 0x00000000u; });
  uint32_t avg = half.AverageColourLinear();
  EXPECT_EQ(ArgbA(avg), 128u);
  EXPECT_EQ(ArgbR(avg), 255u); // the transparent pixel does not count
  // With an alpha sum of 0 there is nothing to weight by, so the result is 0 even though the
  // pixels are white.
  Picture none = Filled(2, 1, [](int32_t, int32_t) { return 0x00FFFFFFu; });
  EXPECT_EQ(none.AverageColourLinear(), 0u);
}

namespace {

// The gamma-correct halving of one 2x2 block, weighted by alpha, in the
// plain form: every channel through 64-bit sums and the clamped inverse.
uint32_t PlainHalveGamma(const uint32_t q[4]) {
  uint32_t sumA = ArgbA(q[0]) + ArgbA(q[1]) + ArgbA(q[2]) + ArgbA(q[3]);
  uint32_t out = ((sumA + 2) >> 2) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    int64_t mean;
    // Alpha sums of 0 and 1020 (4 x 255) mean equal weights, so a plain mean does. This also keeps
    // the division away from a zero sum, and a fully transparent block still gets an averaged
    // colour.
    if (sumA != 0 && sumA != 1020) {
      int64_t weighted = 0;
      // The shifted value still has the higher channels above the wanted byte, so this relies on
      // GammaToLinear looking at the low eight bits only.
      for (int i = 0; i < 4; ++i) weighted += int64_t(ArgbA(q[i])) * GammaToLinear(q[i] >> shift);
      mean = (weighted + sumA / 2) / sumA;
    } else {
      int64_t sum = 0;
      for (int i = 0; i < 4; ++i) sum += GammaToLinear(q[i] >> shift);
      mean = (sum + 2) >> 2;
    }
    out |= LinearToGamma(mean) << shift;
  }
  return out;
}

// The linear average in the plain form: every channel scaled by alpha in
// floats unless the picture is premultiplied.
uint32_t PlainAverageColourLinear(const Picture &p) {
  uint64_t sumA = 0, sum[3] = {0, 0, 0};
  for (size_t i = 0; i < p.PixelCount(); ++i) {
    const uint32_t c = p.Pixels()[i], a = ArgbA(c);
    sumA += a;
    for (int k = 0; k < 3; ++k) {
      uint32_t v = (c >> (16 - 8 * k)) & 0xFF;
      // The scaling happens on the gamma-encoded value and drops the fraction: alpha 128 and value
      // 200 give 100. The order matters, as scaling after GammaToLinear would give another result.
      if (!p.Premultiplied()) v = uint32_t(float(a) / 255.0f * float(v));
      sum[k] += uint64_t(GammaToLinear(std::min<uint32_t>(v, 255)));
    }
  }
  // Returns before both divisions; an empty picture has an alpha sum of 0 as well.
  if (sumA == 0 || p.PixelCount() == 0) return 0;
  const uint32_t a = uint32_t(std::min<uint64_t>((sumA + p.PixelCount() / 2) / p.PixelCount(), 255));
  uint32_t rgb[3];
  // Multiplying by 255 before dividing undoes the alpha scaling without losing precision. In a
  // premultiplied picture with colours larger than their alpha the quotient can exceed the linear
  // range, which is why LinearToGamma has to clamp.
  for (int k = 0; k < 3; ++k) rgb[k] = LinearToGamma(int64_t((sum[k] * 255 + sumA / 2) / sumA));
  return MakeArgb(a, rgb[0], rgb[1], rgb[2]);
}

// Collects log lines by putting itself in GFrameFunctions and restoring the previous object on
// destruction. Nested instances must end in reverse order of creation, or the global is left
// pointing at a dead one.
class DebugLines : public AppFrameFunctions {
public:
  DebugLines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~DebugLines() override { GFrameFunctions = _previous; }
  void LogLine(const char *format, va_list argptr) override {
    // vsnprintf cuts a longer line to 255 characters and still ends it with a zero, which is
    // enough for tests that look at the start of a line.
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(buffer);
  }
  std::vector<std::string> lines;

private:
  AppFrameFunctions *_previous;
};

} // namespace

// Opaque pixels and blocks of equal weight take shorter roads through the
// halving and the linear average: on seeded pictures of every alpha kind
// they give what the plain forms give.
TEST(PicturePipeline, GammaHalvingAndLinearAverageMatchThePlainForms) {
  struct Case {
    const char *name;
    int32_t w, h;
    int alpha; // 0 opaque, 1 random, 2 all transparent, 3 opaque and transparent blocks, 4 random premultiplied
  };
  const Case cases[] = {{"opaque", 16, 8, 0},     {"random alpha", 8, 6, 1},         {"transparent", 4, 4, 2},
                        {"mixed blocks", 8, 8, 3}, {"premultiplied", 6, 4, 4},        {"one pixel", 1, 1, 1},
                        {"odd opaque", 5, 3, 0}};
  for (const Case &c : cases) {
    // The seed depends only on the size and the alpha kind, so a failing case can be repeated.
    std::mt19937 rng(uint32_t(c.w * 131 + c.h * 7 + c.alpha));
    Picture p = Filled(c.w, c.h, [&](int32_t x, int32_t y) {
      uint32_t a = 255;
      if (c.alpha == 1 || c.alpha == 4) a = rng() % 256;
      if (c.alpha == 2) a = 0;
      // These tiles line up with the 2x2 blocks of the halving, so each block has an alpha sum of
      // either 0 or 1020 and the equal-weight road is taken for both.
      if (c.alpha == 3) a = ((x / 2 + y / 2) % 2) ? 255 : 0;
      return MakeArgb(a, rng() % 256, rng() % 256, rng() % 256);
    });
    // The flag must be set before either average runs, since PlainAverageColourLinear reads it to
    // decide whether to scale by alpha. The random colours are not held below their alpha.
    p.SetPremultiplied(c.alpha == 4);
    Picture average = p;
    EXPECT_EQ(average.AverageColourLinear(), PlainAverageColourLinear(p)) << c.name;
    // 1x1 and 5x3 check the average only, because HalveGamma refuses odd sides.
    if (c.w % 2 || c.h % 2) continue;
    Picture half = p;
    ASSERT_TRUE(half.HalveGamma()) << c.name;
    for (int32_t y = 0; y < c.h / 2; ++y)
      for (int32_t x = 0; x < c.w / 2; ++x) {
        // The four pixels of the source block at (2x, 2y), upper row first.
        const uint32_t q[4] = {p.Pixel(2 * x, 2 * y), p.Pixel(2 * x + 1, 2 * y), p.Pixel(2 * x, 2 * y + 1),
                               p.Pixel(2 * x + 1, 2 * y + 1)};
        EXPECT_EQ(half.Pixel(x, y), PlainHalveGamma(q)) << c.name << " at " << x << "," << y;
      }
  }
}

// The precision warning looks at every pixel, the last ones of a picture
// whose size is not a multiple of four included, and at every channel.
TEST(PicturePipeline, PrecisionWarningSeesEveryPixelAndChannel) {
  struct Case {
    const char *name;
    int32_t w, h;
    uint32_t last; // the last pixel; all others are 0xFF102030
    bool warns;
  };
  // The cases place the limit between 0x3F and 0x40: a picture that varies and stays below 0x40 in
  // each colour channel warns, and one channel reaching 0x40 silences it. A flat picture does not
  // warn. In the alpha case blue differs by just one step, 0x31 against 0x30.
  const Case cases[] = {
      {"all dark and varied by the last pixel", 7, 1, 0xFF10203Fu, true},
      {"one bright blue at the end", 5, 1, 0xFF102040u, false},
      {"one bright red at the end", 3, 3, 0xFF402030u, false},
      {"one bright green at the end of a multiple of four", 4, 2, 0xFF104030u, false},
      {"flat dark", 6, 1, 0xFF102030u, false},
      {"alpha does not count", 5, 1, 0x00102031u, true},
  };
  for (const Case &c : cases) {
    Picture p = Filled(c.w, c.h, [&](int32_t x, int32_t y) {
      return x == c.w - 1 && y == c.h - 1 ? c.last : 0xFF102030u;
    });
    // Created anew for each case, so lines from an earlier case cannot count and the global is
    // restored after each one.
    DebugLines log;
    p.WarnPrecision();
    bool warned = false;
    // find() == 0 accepts the text only at the start of a line.
    for (const std::string &line : log.lines) warned |= line.find("Bit precision not used effectively") == 0;
    EXPECT_EQ(warned, c.warns) << c.name;
  }
}

TEST(PicturePipeline, LoadAndSaveFiles) {
  testsupport::TempDir dir;
  Picture p = Filled(8, 8, [](int32_t x, int32_t y) { return MakeArgb(255, uint32_t(x * 32), uint32_t(y * 32), 0); });
  TextureHints hints;
  hints._format = TexFormat::ARGB4444;
  std::string path = dir / "Wall Co.paa";
  // Saves a temporary copy, as p is needed again for the failing saves at the end.
  PictureResult saved = Picture(p).Save(path.c_str(), &hints);
  ASSERT_TRUE(saved.Ok()) << saved.Reason();
  Picture back;
  EXPECT_TRUE(back.Load(path.c_str(), 0).Ok());
  EXPECT_EQ(back.Width(), 8);
  // An 8x8 picture has the levels 8, 4, 2 and 1, numbered 0 to 3. Level 3 is therefore the last
  // that loads, and 4 reports NoSuchLevel.
  EXPECT_TRUE(back.Load(path.c_str(), 3).Ok());
  EXPECT_EQ(back.Width(), 1);
  EXPECT_EQ(back.Load(path.c_str(), 4).GetStatus(), PictureResult::Status::NoSuchLevel);
  EXPECT_TRUE(back.Load((dir / "missing.paa").c_str(), 0).IsFailed());
  // After the failed load the picture is empty instead of holding pixels from an earlier one.
  EXPECT_EQ(back.Width(), 0);

  // This name gives a built-in picture with no file behind it: 8x8, premultiplied, with index 63,
  // the last pixel, fully clear.
  EXPECT_TRUE(back.Load("#Transparent#", 0).Ok());
  EXPECT_EQ(back.Width(), 8);
  EXPECT_TRUE(back.Premultiplied());
  EXPECT_EQ(back.Pixels()[63], 0u);
  EXPECT_TRUE(back.Load("#transparent#", 1).IsFailed());
  EXPECT_TRUE(back.Load((dir / "picture.xyz").c_str(), 0).IsFailed());

  // A writer that fails leaves the existing target as it was and no
  // temporary file beside it.
  std::ofstream(dir / "old.paa") << "old";
  TextureHints dxt1;
  dxt1._format = TexFormat::DXT1;
  Picture tiny = Filled(2, 2, [](int32_t, int32_t) { return 0xFF000000u; });
  EXPECT_TRUE(tiny.Save((dir / "old.paa").c_str(), &dxt1).IsFailed());
  EXPECT_EQ(testsupport::TempDir::Read(dir / "old.paa"), "old");
  size_t files = 0;
  // Adds 1 for each regular file directly in the folder, so a leftover temporary file would raise
  // the count to 3.
  for (auto &entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u); // Wall Co.paa and old.paa

  // The reason is the system's text of the error, for the picture writers
  // as for the texture writer.
  for (const char *name : {"no folder/x.paa", "no folder/x.tga", "no folder/x.png"}) {
    PictureResult failed = Picture(p).Save((dir / name).c_str(), &hints);
    EXPECT_TRUE(failed.IsFailed()) << name;
    // The text is the Windows message for a missing folder, not for a missing file, so the folder
    // in the path must not exist.
    EXPECT_NE(failed.Reason().find("(The system cannot find the path specified.)"), std::string::npos)
        << name << ": " << failed.Reason();
  }
}
