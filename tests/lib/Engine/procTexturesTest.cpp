/*
 * Creates procedural textures from their declaration strings and checks which declarations are
 * accepted, what is logged on refusal and which texels come out. Create passes a name to the
 * shared factory, which fills the level descriptors and returns a source, or null when it refuses.
 * Fill then takes one descriptor, sets the wanted format and pitch, has the source write the
 * pixels and widens them to 32-bit values for comparison. A test has to check the source before
 * calling Fill, which uses it unconditionally.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib/Engine/procTextures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// Keeps a source together with the level descriptors its creation filled, because Fill needs both.
// The source is null for a refused declaration.
struct Made {
  std::unique_ptr<ITextureSource> source;
  PacLevelMem levels[16];
};

Made Create(const char *name, int maxLevels = 16) {
  Made m;
  m.source.reset(TextureSourceProcFactoryInstance()->Create(name, m.levels, maxLevels));
  return m;
}

// Level i filled in format, rows packed.
std::vector<uint32_t> Fill(Made &m, int i, int32_t format, bool *ok = nullptr) {
  // Working on a copy lets one level be filled in several formats without changing the descriptor
  // in m.
  PacLevelMem mip = m.levels[i];
  mip._dFormat = uint8_t(format);
  const int bpp = format == PacARGB8888 ? 4 : 2;
  mip._pitch = int16_t(mip._w * bpp);
  // The 0xCD filling makes bytes the source did not write show up as wrong texels.
  std::vector<uint8_t> bytes(size_t(mip._w) * mip._h * bpp, 0xCD);
  bool done = m.source->GetMipmapData(bytes.data(), mip, i);
  if (ok) *ok = done;
  std::vector<uint32_t> texels(size_t(mip._w) * mip._h);
  // Texels are put together low byte first, so the two bytes 00 FC read as 0xFC00.
  for (size_t k = 0; k < texels.size(); ++k)
    texels[k] = bpp == 4 ? uint32_t(bytes[4 * k] | bytes[4 * k + 1] << 8 | bytes[4 * k + 2] << 16 | uint32_t(bytes[4 * k + 3]) << 24)
                         : uint32_t(bytes[2 * k] | bytes[2 * k + 1] << 8);
  return texels;
}

} // namespace

// An 8 by 8 texture halves through 8, 4, 2 and 1, so it has room for four levels: 3 is accepted
// and 5 refused. Upper-case keywords are accepted too.
TEST(ProceduralNames, DeclarationsAcceptedAndRefused) {
  const struct {
    const char *name;
    bool created;
    const char *line; // in the log when refused
  } cases[] = {
      {"#(argb,8,8,3)point()", true, nullptr},
      {"#(argb,8,8,5)point()", false, "Invalid texture dimensions in '#(argb,8,8,5)point()',"},
      {"#(ARGB,8,8,1)COLOR(1,0,0,1)", true, nullptr},
      {"#(ai,8,6,1)point()", false, "Invalid texture dimensions"},
      {"#(ai,-8,8,1)point()", false, "Procedural texture declaration syntax error in '#(ai,-8,8,1)point()',"},
      {"#(ai,8,8,1)color(-1,0,0,1)", false, "Syntax error in color arguments '-1,0,0,1'"},
      {"#(ai,8,8,1)sparkle()", false, "Procedural texture declaration syntax error in 'sparkle()',"},
      {"#(xy,8,8,1)point()", false, "Procedural texture declaration syntax error"},
      {"#(ai,8,8,1 point()", false, "Procedural texture declaration syntax error"},
      {"#(ai,8,8,1)point(", false, "Procedural texture declaration syntax error"},
      {"#(ai,8,8,1)irradiance()", false, "Syntax error in irradiance arguments ''"},
      {"#(ai,8,8,1)perlinNoise(1,2,3)", false, "Syntax error in perlin arguments '1,2,3'"},
      {"#(ai,8,8,1)dither(0,255,3)", false, "Syntax error in dither arguments"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case keeps a message of an earlier declaration from satisfying this
    // one.
    testsupport::DebugCapture log;
    Made m = Create(c.name);
    EXPECT_EQ(m.source != nullptr, c.created);
    if (c.line) {
      EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
  }
  EXPECT_TRUE(TextureSourceProcFactoryInstance()->Check("#(ai,8,8,1)sparkle(1)") == false);
  // Check turns down an unknown function but passes unreadable colour arguments, so its yes does
  // not promise that Create will succeed.
  EXPECT_TRUE(TextureSourceProcFactoryInstance()->Check("#(ai,8,8,1)color(bad)"));
}

TEST(ProceduralTextures, LevelsSizesAndTypes) {
  Made point = Create("#(argb,8,8,3)point()");
  ASSERT_TRUE(point.source);
  ASSERT_EQ(point.source->GetMipmapCount(), 3);
  EXPECT_EQ(point.levels[2]._w, 2);
  EXPECT_EQ(point.source->GetClamp(), 3);
  // The centre is opaque, the corners transparent; colour always white.
  std::vector<uint32_t> t = Fill(point, 0, PacARGB8888);
  EXPECT_EQ(t[0], 0x00FFFFFFu);
  // Row 3, column 3 is one of the four texels around the centre of the 8 by 8 level.
  EXPECT_EQ(t[3 * 8 + 3] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_GT(t[3 * 8 + 3] >> 24, 200u);

  Made red = Create("#(ARGB,8,8,1)COLOR(1,0,0,1)");
  ASSERT_TRUE(red.source);
  // A uniform colour is stored as a single texel whatever size is declared.
  EXPECT_EQ(red.levels[0]._w, 1);
  EXPECT_EQ(red.source->GetTextureType(), TexTypeSM);
  EXPECT_EQ(Fill(red, 0, PacARGB8888)[0], 0xFFFF0000u);
  // Opaque red in 1555 is 0x8000 for alpha plus 0x7C00 for red. In AI88 the high byte is alpha and
  // the low byte the brightness, 255 * 0.299 = 76.
  EXPECT_EQ(Fill(red, 0, PacARGB1555)[0], 0xFC00u);
  EXPECT_EQ(Fill(red, 0, PacARGB4444)[0], 0xFF00u);
  EXPECT_EQ(Fill(red, 0, PacAI88)[0], 0xFF00u | 76u);

  const struct {
    const char *name;
    // Without a suffix the type follows from the colour, so (0.5,0.5,1) counts as a normal map. A
    // suffix such as co or DT decides instead, in either case of letters.
    TexType type;
  } types[] = {{"#(argb,16,16,1)color(0.5,0.5,1,1)", TexTypeNormalMap},
               {"#(argb,16,16,1)color(0.5,0.5,1,1,co)", TexTypeColor},
               {"#(argb,16,16,1)color(0.5,0.5,0.5,1,DT)", TexTypeDetail},
               {"#(argb,16,16,1)color(0,1,0,1)", TexTypeColor},
               {"#(ai,16,16,1)fresnel()", TexTypeIrradiance},
               {"#(ai,16,16,1)treeCrown(0.5)", TexTypeTreeCrown}};
  for (const auto &c : types) {
    Made m = Create(c.name);
    ASSERT_TRUE(m.source) << c.name;
    EXPECT_EQ(m.source->GetTextureType(), c.type) << c.name;
  }

  for (const char *name : {"#(argb,64,64,1)fresnelGlass()", "#(argb,64,64,1)fresnel()"}) {
    Made m = Create(name);
    ASSERT_TRUE(m.source) << name;
    EXPECT_EQ(m.levels[0]._w, 64);
    // The declared 64 rows shrink to one, as the value varies along the columns alone.
    EXPECT_EQ(m.levels[0]._h, 1);
    std::vector<uint32_t> row = Fill(m, 0, PacARGB8888);
    EXPECT_EQ(row[0] & 0xFFFFFF, 0u);
    // Reflection grows toward grazing angles (column 0 is cos = 0).
    EXPECT_GT(row[0] >> 24, row[63] >> 24) << name;
  }
}

TEST(ProceduralTextures, DitherMatrix) {
  Made m = Create("#(ai,4,4,1)dither(0,255)");
  ASSERT_TRUE(m.source);
  EXPECT_EQ(m.source->GetMipmapCount(), 3); // 4, 2, 1: the declared count is not used
  EXPECT_EQ(m.source->GetAverageColor(), 0x7F7F7F7Fu);
  // The thresholds are 16 * k + 7 with each k from 0 to 15 used once: k = 0 gives 7 and k = 8
  // gives 135.
  const uint32_t expected[16] = {7, 135, 39, 167, 199, 71, 231, 103, 55, 183, 23, 151, 247, 119, 215, 87};
  std::vector<uint32_t> t = Fill(m, 0, PacAI88);
  // Multiplying by 0x101 repeats the byte in both halves, so 7 is expected as 0x0707.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(t[k], expected[k] * 0x101u) << k;

  testsupport::DebugCapture log;
  Made argb = Create("#(argb,4,4,1)dither(0,255)");
  ASSERT_TRUE(argb.source);
  bool ok = true;
  // The format is not checked at creation: the argb source exists, and the refusal comes when its
  // pixels are asked for.
  Fill(argb, 0, PacARGB8888, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(log.Has("Unsupported format"));
}

TEST(ProceduralTextures, EveryKindFillsEveryLevelWithoutError) {
  const char *names[] = {"#(ai,8,8,4)irradiance(2)",      "#(argb,8,8,4)waterIrradiance(1.5)",
                         "#(ai,8,8,4)perlinNoise(4,4,0,1)", "#(argb,8,8,4)treeCrown(0.3)",
                         "#(ai,8,8,4)treeCrownAmb(0.3)",  "#(argb,8,8,4)treeCrown(0)",
                         "#(ai,1,1,1)point()",            "#(ai,8,8,1)fresnel(0,0)",
                         "#(ai,8,8,1)fresnelGlass(1.5)"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    testsupport::DebugCapture log;
    Made m = Create(name);
    ASSERT_TRUE(m.source);
    for (int i = 0; i < m.source->GetMipmapCount(); ++i) {
      bool ok = false;
      Fill(m, i, m.source->GetFormat(), &ok);
      EXPECT_TRUE(ok) << i;
    }
    bool ok = true;
    // These kinds refuse 1555, unlike the plain colour, which converts to it.
    Fill(m, 0, PacARGB1555, &ok);
    EXPECT_FALSE(ok);
  }
  testsupport::DebugCapture log;
  Made fresnel = Create("#(ai,8,8,1)fresnel(0,0)");
  EXPECT_TRUE(log.Has("Fresnel n must be >0, given n=0,k=0"));
  // The n of 0 has already been replaced by 0.001 when k is checked, as the second message shows.
  EXPECT_TRUE(log.Has("Fresnel k must be >0, given n=0.001,k=0"));
  std::unique_ptr<ITextureSource> random(CreateRandomTestSource());
  PacLevelMem levels[16];
  // This source comes from its own function rather than from a declaration, so the test itself
  // calls Init to fill the levels.
  ASSERT_TRUE(random->Init(levels, 16));
  EXPECT_EQ(random->GetMipmapCount(), 7); // 64 .. 1
  std::unique_ptr<ITextureSource> colour(CreateColorSource(1, 1, 1, 0));
  EXPECT_EQ(colour->GetTextureType(), TexTypeMC);
  // Alpha 0 makes the colour source report that it is not opaque.
  EXPECT_TRUE(colour->IsAlphaNonOpaque());
}
