/*
 * Writes small pictures to memory in the supported pixel formats, then checks the bytes and what
 * the readers make of them. Write runs a writer and returns its bytes; Tags and Levels take those
 * bytes apart without using the reader, so the layout is checked independently, while Read goes
 * through ReadTextureFile. Expected pixels come from applying the format's own conversion or block
 * codec to the source picture. Files without a format code are built by hand or by stripping the
 * code and go to the two legacy readers. The last test damages good files and expects reading to
 * fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/QStream/ssCompress.hpp"
#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/palette.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"

using namespace zolvatex;

namespace {

using Bytes = std::vector<uint8_t>;

// The picture is taken by value because the writer gets it by non-const reference and may change
// it, while the tests go on comparing with their own copy. Bytes are returned even when the writer
// failed, so a test that cares passes status.
Bytes Write(const std::function<PictureResult(Picture &, QOStream &, const TextureHints &)> &writer, Picture picture,
            const TextureHints &hints, PictureResult::Status *status = nullptr) {
  QOStrStream out;
  PictureResult r = writer(picture, out, hints);
  if (status) *status = r.GetStatus();
  return Bytes(out.Data(), out.Data() + out.DataSize());
}

// These readers use at(), so a position outside the file throws and fails the test instead of
// reading stray memory. Values are stored low byte first.
uint32_t U16(const Bytes &b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
uint32_t U24(const Bytes &b, size_t at) { return U16(b, at) | (uint32_t(b.at(at + 2)) << 16); }
uint32_t U32(const Bytes &b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// Tags of a file with a format code: name -> payload.
std::map<std::string, Bytes> Tags(const Bytes &b, size_t start = 2) {
  std::map<std::string, Bytes> tags;
  size_t pos = start;
  while (pos + 12 <= b.size() && std::memcmp(&b[pos], "GGAT", 4) == 0) {
    std::string name(reinterpret_cast<const char *>(&b[pos + 4]), 4);
    uint32_t length = U32(b, pos + 8);
    tags[name] = Bytes(b.begin() + long(pos + 12), b.begin() + long(pos + 12 + length));
    pos += 12 + length;
  }
  return tags;
}

// width is the raw field and may carry PacLzoWidthFlag. data is the position in the file of the
// first byte after the header, so data - 7 is the header itself.
struct LevelHeader {
  uint32_t width, height, length;
  size_t data;
};
// Level headers through the OFFS block.
std::vector<LevelHeader> Levels(const Bytes &b, size_t start = 2) {
  Bytes offs = Tags(b, start).at("SFFO");
  std::vector<LevelHeader> levels;
  for (size_t i = 0; i < 16; ++i) {
    uint32_t o = U32(offs, 4 * i);
    if (o == 0) break;
    size_t at = o;
    // A level can begin with a four-byte pair of palette markers; the size fields come after it.
    if (U16(b, at) == PacPaletteMarker1 && U16(b, at + 2) == PacPaletteMarker2) at += 4;
    levels.push_back({U16(b, at), U16(b, at + 2), U24(b, at + 4), at + 7});
  }
  return levels;
}

PictureResult Read(const Bytes &b, int32_t level, Picture &out) {
  QIStrStream in(b.data(), uint32_t(b.size()));
  return ReadTextureFile(out, in, level);
}

Picture FilledPicture(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)> &f) {
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p.Pixel(x, y) = f(x, y);
  return p;
}

// Switches the dynamic range off for the tests that compare pixels exactly or look at the stored
// maximum colour.
TextureHints PlainHints() {
  TextureHints h;
  h._enableDynRange = false;
  return h;
}

std::vector<uint32_t> PixelsOf(const Picture &p) { return std::vector<uint32_t>(p.Pixels(), p.Pixels() + p.PixelCount()); }

} // namespace

TEST(TextureFile, SingleColourDxt1FileIsExactlyItsBytes) {
  Picture red = FilledPicture(4, 4, [](int32_t, int32_t) { return 0xFFFF0000u; });
  PictureResult::Status result;
  Bytes file = Write(WriteTextureDXT1, red, TextureHints(), &result);
  ASSERT_EQ(result, PictureResult::Status::Done);

  Bytes expected = {0x01, 0xFF};
  // Appends one tag: marker, reversed name, length, values. The length is worked out before it is
  // put in front of the values, so it does not count itself: 16 offsets give 64.
  auto tag = [&expected](const char *name, std::vector<uint32_t> values) {
    expected.insert(expected.end(), {'G', 'G', 'A', 'T'});
    expected.insert(expected.end(), name, name + 4);
    uint32_t length = uint32_t(values.size() * 4);
    for (uint32_t v : std::vector<uint32_t>{length}) values.insert(values.begin(), v);
    for (uint32_t v : values)
      expected.insert(expected.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  };
  // Average in linear light: the sRGB curve has no linear part near black,
  // so black channels come back as 1.
  tag("CGVA", {0xFFFF0101u});
  tag("CXAM", {0xFFFFFFFFu});
  std::vector<uint32_t> offsets(16, 0);
  // The level starts after the format code (2), two tags with one value (12 + 4 each), the offsets
  // tag (12 + 64) and the palette count (2), which makes 112.
  offsets[0] = 2 + 16 + 16 + 76 + 2;
  tag("SFFO", offsets);
  expected.insert(expected.end(), {0x00, 0x00});                    // palette count
  expected.insert(expected.end(), {0x04, 0x00, 0x04, 0x00, 0x08, 0x00, 0x00}); // 4 x 4, 8 bytes
  // Both end colours are 0xF800, full red in 5-6-5 bits, and the index bits are all zero, so the
  // 16 pixels take the first colour.
  expected.insert(expected.end(), {0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00});
  // Six zero bytes close the file after the last level. The truncation loop in DamagedFilesFail
  // counts on this length.
  expected.insert(expected.end(), {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(file, expected);
}

TEST(TextureFile, Argb4444TwoByTwoHasTwoLevelsThatReadBack) {
  // A 4-bit channel v comes back as 17 * v, so 0x11, 0x88 and the like survive the format
  // unchanged.
  Picture p = FilledPicture(2, 2, [](int32_t x, int32_t y) { return x == y ? 0xFF112233u : 0x88446677u; });
  Bytes file = Write(WriteTextureARGB4444, p, PlainHints());
  ASSERT_EQ(U16(file, 0), PacCodeARGB4444);
  auto levels = Levels(file);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].width, 2u);
  EXPECT_EQ(levels[0].height, 2u);
  EXPECT_EQ(levels[1].width, 1u);
  EXPECT_EQ(levels[1].height, 1u);
  EXPECT_EQ(Tags(file).at("GALF"), (Bytes{1, 0, 0, 0})); // alpha 0x88: blending

  Picture back;
  ASSERT_TRUE(Read(file, 0, back).Ok());
  EXPECT_EQ(PixelsOf(back), PixelsOf(p)); // every channel is a multiple of 17
  ASSERT_TRUE(Read(file, 1, back).Ok());
  ASSERT_EQ(back.Width(), 1);
  // Level 1 is expected to be the box-filtered source put through the same 4-bit conversion.
  // Asking for a level past the last one gives NoSuchLevel, which callers can tell from a damaged
  // file.
  Picture half = p;
  ASSERT_TRUE(half.HalveBox());
  EXPECT_EQ(back.Pixels()[0], Argb4444ToArgb(ArgbToArgb4444(half.Pixels()[0])));
  EXPECT_EQ(Read(file, 2, back).GetStatus(), PictureResult::Status::NoSuchLevel);
}

// Each writer's file read back gives, level by level, what the writer's
// encoding of that level decodes to.
TEST(TextureFile, EveryWriterReadsBackLevelByLevel) {
  struct Case {
    const char *name;
    std::function<PictureResult(Picture &, QOStream &, const TextureHints &)> writer;
    std::function<uint32_t(uint32_t)> quantise; // null: block formats
    DxtKind dxt;
  };
  std::vector<Case> cases = {
      {"1555", WriteTextureARGB1555, [](uint32_t c) { return Argb1555ToArgb(ArgbToArgb1555(c)); }, DxtKind::DXT1},
      {"4444", WriteTextureARGB4444, [](uint32_t c) { return Argb4444ToArgb(ArgbToArgb4444(c)); }, DxtKind::DXT1},
      {"AI88", WriteTextureAI88, [](uint32_t c) { return Ai88ToArgb(ArgbToAi88(c)); }, DxtKind::DXT1},
      {"DXT1", WriteTextureDXT1, nullptr, DxtKind::DXT1},
      {"DXT3", [](Picture &p, QOStream &o, const TextureHints &h) { return WriteTextureDXT2to5(p, o, h, DxtKind::DXT3); },
       nullptr, DxtKind::DXT3},
      {"DXT5", [](Picture &p, QOStream &o, const TextureHints &h) { return WriteTextureDXT2to5(p, o, h, DxtKind::DXT5); },
       nullptr, DxtKind::DXT5},
  };
  // Alpha falls from 255 to 120 and red and green stay in range without a mask. Blue is masked
  // because x * y * 7 reaches 735.
  Picture source = FilledPicture(16, 8, [](int32_t x, int32_t y) {
    return MakeArgb(uint32_t(255 - 9 * x), uint32_t(16 * x), uint32_t(30 * y), uint32_t((x * y * 7) & 255));
  });
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PictureResult::Status result;
    Bytes file = Write(c.writer, source, PlainHints(), &result);
    ASSERT_EQ(result, PictureResult::Status::Done);
    // level stays the unquantised picture and is halved from itself; the conversion goes to a
    // separate array. Halving converted pixels instead would add up rounding errors from level to
    // level.
    Picture level = source;
    size_t expectedLevels = c.quantise ? 4 : 2; // 16x8 down to 2x1; DXT stops at sides of 4
    ASSERT_EQ(Levels(file).size(), expectedLevels);
    for (int32_t i = 0; i < int32_t(expectedLevels); ++i) {
      if (i > 0) {
        ASSERT_TRUE(level.HalveBox());
      }
      std::vector<uint32_t> expected(level.PixelCount());
      if (c.quantise) {
        for (size_t k = 0; k < expected.size(); ++k) expected[k] = c.quantise(level.Pixels()[k]);
      } else {
        std::vector<uint8_t> blocks(DxtLevelBytes(c.dxt, level.Width(), level.Height()));
        // DXT1 alpha is prepared on a copy just before encoding, so the next halving again starts
        // from the untouched alpha.
        Picture prepared = c.dxt == DxtKind::DXT1 ? PrepareDxt1Alpha(level) : level;
        // The metric has to be the one the writer uses for PlainHints, because another one may
        // choose other blocks. The blocks are then decoded, since a lossy format cannot be
        // compared with the source.
        ASSERT_TRUE(EncodeDxtLevel(c.dxt, prepared.Pixels(), level.Width(), level.Height(), DxtMetricEye, blocks.data()));
        ASSERT_TRUE(DecodeDxtLevel(c.dxt, blocks.data(), level.Width(), level.Height(), expected.data()));
      }
      Picture back;
      ASSERT_TRUE(Read(file, i, back).Ok()) << "level " << i;
      ASSERT_EQ(back.Width(), level.Width());
      EXPECT_EQ(PixelsOf(back), expected) << "level " << i;
    }
  }
}

TEST(TextureFile, LargeDxt5LevelsAreLzoPackedAndSmallOnesRaw) {
  // Large flat areas: LZO pays on the big levels.
  Picture p = FilledPicture(512, 512, [](int32_t x, int32_t y) {
    return ((x / 64 + y / 64) & 1) ? 0x80FF0000u : 0xFF0000FFu;
  });
  PictureResult::Status result;
  Bytes file = Write([](Picture &pic, QOStream &o, const TextureHints &h) {
    return WriteTextureDXT2to5(pic, o, h, DxtKind::DXT5);
  }, p, PlainHints(), &result);
  ASSERT_EQ(result, PictureResult::Status::Done);
  auto levels = Levels(file);
  ASSERT_EQ(levels.size(), 8u); // 512 .. 4
  for (size_t i = 0; i < levels.size(); ++i) {
    // DXT5 takes 16 bytes for 16 pixels, so the raw size of a level is side * side bytes. Sides
    // 512 and 256 have to be packed below that, while 128 and smaller have exactly that length.
    uint32_t side = 512u >> i;
    bool packed = (levels[i].width & PacLzoWidthFlag) != 0;
    EXPECT_EQ(levels[i].width & 0x7FFF, side);
    if (side > 255) {
      EXPECT_TRUE(packed) << side;
      EXPECT_LT(levels[i].length, side * side);
    } else {
      EXPECT_FALSE(packed) << side;
      EXPECT_EQ(levels[i].length, side * side);
    }
  }
  Picture back;
  // Levels 0 and 1 are packed and level 2 is raw, so both ways of reading are covered. The pixel
  // at 64 >> i is the first one of the second square, where alpha is 0x80.
  for (int32_t i : {0, 1, 2}) {
    ASSERT_TRUE(Read(file, i, back).Ok());
    EXPECT_EQ(back.Width(), 512 >> i);
    EXPECT_EQ(back.Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(back.Pixel(64 >> i, 0) >> 24, 0x80u);
  }
}

TEST(TextureFile, DxtWriterFailsOnSidesBelowFour) {
  // The first level already has sides of 2, less than one block, so the writer has no level it
  // could store.
  Picture p = FilledPicture(2, 2, [](int32_t, int32_t) { return 0xFF00FF00u; });
  PictureResult::Status result;
  Write(WriteTextureDXT1, p, PlainHints(), &result);
  EXPECT_EQ(result, PictureResult::Status::Failed);
}

TEST(TextureFile, AlphaFlagFollowsTheWriterKind) {
  struct Case {
    const char *name;
    std::function<PictureResult(Picture &, QOStream &, const TextureHints &)> writer;
    // Alpha of the column x == 1; the other columns are opaque.
    uint32_t secondAlpha;
    int32_t flag; // -1: no FLAG block
  };
  auto dxt5 = [](Picture &p, QOStream &o, const TextureHints &h) { return WriteTextureDXT2to5(p, o, h, DxtKind::DXT5); };
  // Flag 1 stands for blending and 2 for an alpha test. With ARGB4444 the flag depends on the
  // alpha found: 250 still counts as opaque, 0 gives the test and 128 blending. The 1555 and DXT1
  // cases give the test even for 128. DXT5 gives blending even for 0, but no flag for an opaque
  // picture.
  std::vector<Case> cases = {
      {"opaque 4444", WriteTextureARGB4444, 255, -1},
      {"alpha 250 4444", WriteTextureARGB4444, 250, -1},
      {"test 4444", WriteTextureARGB4444, 0, 2},
      {"blend 4444", WriteTextureARGB4444, 128, 1},
      {"blend AI88", WriteTextureAI88, 128, 1},
      {"1555 always test", WriteTextureARGB1555, 128, 2},
      {"DXT1 always test", WriteTextureDXT1, 128, 2},
      {"DXT5 opaque", dxt5, 255, -1},
      {"DXT5 always blend", dxt5, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Picture p = FilledPicture(4, 4, [&c](int32_t x, int32_t) { return x == 1 ? (c.secondAlpha << 24) | 0x336699u : 0xFF336699u; });
    Bytes file = Write(c.writer, p, PlainHints());
    auto tags = Tags(file);
    if (c.flag < 0) {
      EXPECT_EQ(tags.count("GALF"), 0u);
    } else {
      ASSERT_EQ(tags.count("GALF"), 1u);
      EXPECT_EQ(U32(tags["GALF"], 0), uint32_t(c.flag));
    }
    // The tags come in their order: AVGC, MAXC, ..., OFFS last.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&file[6]), 4), "CGVA");
  }
}

TEST(TextureFile, MaximumColourIsMultipliedInAndStoredWhite) {
  Picture p = FilledPicture(2, 2, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  // White times FF8800 gives the stored pixels, so the colour part of the maximum becomes white
  // and is not applied twice. Its alpha 0x80 is kept in the tag and does not touch the pixels,
  // which stay at alpha 255.
  p.SetMaximumColour(0x80FF8800u);
  Bytes file = Write(WriteTextureARGB4444, p, PlainHints());
  EXPECT_EQ(U32(Tags(file).at("CXAM"), 0), 0x80FFFFFFu);
  Picture back;
  ASSERT_TRUE(Read(file, 0, back).Ok());
  EXPECT_EQ(back.Pixels()[0], 0xFFFF8800u);
  EXPECT_EQ(back.MaximumColour(), 0x80FFFFFFu);
}

TEST(TextureFile, SwizzleIsRecordedAndUndoneOnReading) {
  Picture p = FilledPicture(4, 4, [](int32_t x, int32_t) { return x < 2 ? 0x1188CCFFu : 0xEE4411AAu; });
  TextureHints swap = PlainHints();
  // The slots are alpha, red, green, blue, and each names the source channel to store there. The
  // first pixel 0x1188CCFF is stored as 0x11FFCC77: red takes the blue 0xFF and blue takes 255 -
  // 0x88 = 0x77.
  swap._channelSwizzle = {ChannelSwizzle::A, ChannelSwizzle::B, ChannelSwizzle::G, ChannelSwizzle::InvR};
  Bytes file = Write(WriteTextureARGB4444, p, swap);
  EXPECT_EQ(Tags(file).at("ZIWS"), (Bytes{0, 3, 2, 5}));
  Picture back;
  ASSERT_TRUE(Read(file, 0, back).Ok());
  EXPECT_EQ(PixelsOf(back), PixelsOf(p));

  // The constant "one" in alpha: the stored alpha is 255 everywhere and stays.
  TextureHints opaque = PlainHints();
  // The source alphas 0x11 and 0xEE are lost in the file, so reading cannot bring them back.
  opaque._channelSwizzle = {ChannelSwizzle::One, ChannelSwizzle::R, ChannelSwizzle::G, ChannelSwizzle::B};
  file = Write(WriteTextureARGB4444, p, opaque);
  ASSERT_TRUE(Read(file, 0, back).Ok());
  for (uint32_t c : PixelsOf(back)) EXPECT_EQ(c >> 24, 255u);

  // Without virtualSwizzle the swizzle is applied but not recorded.
  swap._virtualSwizzle = false;
  file = Write(WriteTextureARGB4444, p, swap);
  EXPECT_EQ(Tags(file).count("ZIWS"), 0u);
  ASSERT_TRUE(Read(file, 0, back).Ok());
  EXPECT_EQ(back.Pixel(0, 0), 0x11FFCC77u);
}

TEST(TextureFile, ProcTextTravelsWithTheFile) {
  Picture p = FilledPicture(2, 2, [](int32_t, int32_t) { return 0xFF000000u; });
  p.SetProcText("fresnel(1,2)");
  Bytes file = Write(WriteTextureARGB1555, p, PlainHints());
  Picture back;
  ASSERT_TRUE(Read(file, 0, back).Ok());
  EXPECT_EQ(back.ProcText(), "fresnel(1,2)");
}

TEST(TextureFile, PaletteFileKeepsTheColoursAndReadsAsLegacyPac) {
  Picture p(16, 16);
  // The low byte is i * 7 modulo 256, which differs for all 256 values because 7 is odd, so the
  // picture needs a full palette. For large i the sum carries past bit 23, but the OR keeps alpha
  // at 255.
  for (int i = 0; i < 256; ++i) p.Pixels()[i] = 0xFF000000u | uint32_t(i * 0x010307 + (i & 15) * 0x100000);
  PictureResult::Status result;
  Bytes file = Write(WriteTextureP8, p, PlainHints(), &result);
  ASSERT_EQ(result, PictureResult::Status::Done);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "GGAT"); // no format code
  Picture back;
  QIStrStream in(file.data(), uint32_t(file.size()));
  // ReadTextureFile needs the format code and fails here. The same stream then goes on to
  // ReadLegacyPac without being rewound by the test.
  EXPECT_TRUE(ReadTextureFile(back, in, 0).IsFailed());
  ASSERT_TRUE(ReadLegacyPac(back, in, 0).Ok());
  ASSERT_EQ(back.PaletteCount(), 256);
  // Compared as sets because the writer may order the palette as it likes. MakePixels then
  // resolves the indices, which shows that they fit that order.
  std::set<uint32_t> palette(back.Palette(), back.Palette() + 256);
  EXPECT_EQ(palette, std::set<uint32_t>(p.Pixels(), p.Pixels() + 256));
  back.MakePixels();
  EXPECT_EQ(PixelsOf(back), PixelsOf(p));
}

TEST(TextureFile, LegacyPacRunLengthLevels) {
  // No code, no tags: palette of 2 (red, the key), one 4x2 level coded as
  // a run of 5 x index 0 and 3 literals.
  Bytes file = {2, 0, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, // palette: red, magenta key
                4, 0, 2, 0, 6, 0, 0,                       // 4 x 2, 6 bytes
                0x84, 0x00, 0x02, 0x01, 0x00, 0x01,        // run 5 x 0, literals 1 0 1
                0, 0, 0, 0, 0, 0};
  Picture back;
  QIStrStream in(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ReadLegacyPac(back, in, 0).Ok());
  ASSERT_EQ(back.Width(), 4);
  EXPECT_EQ(std::vector<uint8_t>(back.Indices(), back.Indices() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 0, 1}));
  EXPECT_EQ(back.Palette()[0], 0xFFFF0000u);
  EXPECT_EQ(back.Palette()[1], PaletteTransparentKey);
  EXPECT_EQ(ReadLegacyPac(back, in, 1).GetStatus(), PictureResult::Status::NoSuchLevel);

  // A run that the data cannot finish fails.
  Bytes shortRun = file;
  shortRun[7 + 7] = 0x01; // first packet: 2 literals, then the rest cannot fill the level
  shortRun[7 + 5] = 3;    // length now 3 bytes
  QIStrStream in2(shortRun.data(), uint32_t(shortRun.size()));
  EXPECT_TRUE(ReadLegacyPac(back, in2, 0).IsFailed());
}

TEST(TextureFile, LegacyPaaWithoutCode) {
  Picture p = FilledPicture(2, 2, [](int32_t x, int32_t) { return x ? 0xFF112233u : 0x00000000u; });
  Bytes coded = Write(WriteTextureARGB4444, p, PlainHints());
  // The offsets tag still counts the two bytes removed here, so a position taken from it would lie
  // two bytes too late in this file.
  Bytes legacy(coded.begin() + 2, coded.end()); // the same file without its code
  Picture back;
  QIStrStream in(legacy.data(), uint32_t(legacy.size()));
  EXPECT_TRUE(ReadTextureFile(back, in, 0).IsFailed());
  ASSERT_TRUE(ReadLegacyPaa(back, in, 0).Ok());
  EXPECT_EQ(PixelsOf(back), PixelsOf(p));
  EXPECT_TRUE(ReadLegacyPaa(back, in, 1).Ok());
  EXPECT_EQ(back.Width(), 1);
  EXPECT_EQ(ReadLegacyPaa(back, in, 5).GetStatus(), PictureResult::Status::NoSuchLevel);
  // A later level that is broken keeps the ones before it.
  Bytes broken = legacy;
  // Six of the ten bytes are the closing zeros, so the cut takes four bytes from the last level,
  // the 1 x 1 one. Asking for it gives NoSuchLevel, and back holds level 0, as its width of 2
  // shows.
  broken.resize(broken.size() - 10);
  QIStrStream in2(broken.data(), uint32_t(broken.size()));
  EXPECT_EQ(ReadLegacyPaa(back, in2, 1).GetStatus(), PictureResult::Status::NoSuchLevel);
  EXPECT_EQ(back.Width(), 2);
}

TEST(TextureFile, UnknownTagsAreSkippedAndBlackMaximumGetsAlpha) {
  Picture p = FilledPicture(2, 2, [](int32_t, int32_t) { return 0xFF808080u; });
  Bytes file = Write(WriteTextureARGB4444, p, PlainHints());
  // The unknown tag has an odd payload of 5 bytes, so the next tag is found only if its length is
  // followed exactly. Both tags add 33 bytes in front of the levels while the stored offsets keep
  // their old values.
  Bytes extra = {'G', 'G', 'A', 'T', 'X', 'Y', 'Z', 'W', 5, 0, 0, 0, 1, 2, 3, 4, 5,
                 'G', 'G', 'A', 'T', 'C', 'X', 'A', 'M', 4, 0, 0, 0, 0x80, 0x80, 0x80, 0x00};
  file.insert(file.begin() + 2, extra.begin(), extra.end());
  Picture back;
  ASSERT_TRUE(Read(file, 0, back).Ok());
  EXPECT_EQ(back.MaximumColour(), 0xFFFFFFFFu); // the writer's own MAXC comes later and wins
  // Only the extra MAXC: 0x00808080 reads as 0xFF808080.
  Bytes only = {0x44, 0x44};
  only.insert(only.end(), extra.begin(), extra.end());
  Bytes tail(file.begin() + 2 + long(extra.size()), file.end());
  auto tags = Tags(file, 2 + extra.size());
  // Adds up the size of the writer's own tags, so that they can be left out and the rest begins at
  // the palette count. This works because none of those names occurs twice; the map would hide a
  // repeated one.
  size_t skip = 0;
  for (auto &[name, payload] : tags) skip += 12 + payload.size();
  only.insert(only.end(), tail.begin() + long(skip), tail.end());
  ASSERT_TRUE(Read(only, 0, back).Ok());
  EXPECT_EQ(back.MaximumColour(), 0xFF808080u);
  // 0x80 becomes 8 in four bits and returns as 0x88. The grey maximum is reported but not
  // multiplied into the pixels.
  EXPECT_EQ(back.Pixels()[0], 0xFF888888u);
}

// Hostile input: every truncation and a table of corrupted fields fail the
// read instead of reading past the data.
TEST(TextureFile, DamagedFilesFail) {
  Picture p = FilledPicture(8, 8, [](int32_t x, int32_t y) { return MakeArgb(255, uint32_t(x * 30), uint32_t(y * 30), 7); });
  Bytes dxt = Write(WriteTextureDXT1, p, PlainHints());
  Bytes argb = Write(WriteTextureARGB1555, p, PlainHints());
  Picture back;
  for (const Bytes *file : {&dxt, &argb}) {
    // The longest cut still loses the six closing bytes and one byte of the last level. Level 8
    // does not exist in either file, so the reader cannot be done before it reaches the cut. A
    // failed read must also leave the picture empty.
    for (size_t n = 0; n + 6 < file->size(); ++n) {
      Bytes cut(file->begin(), file->begin() + long(n));
      EXPECT_TRUE(Read(cut, 8, back).IsFailed()) << n;
      EXPECT_EQ(back.Width(), 0);
    }
  }
  auto levels = Levels(dxt);
  // The level header is 7 bytes and follows the palette count, which takes 2.
  size_t header = levels[0].data - 7;
  size_t paletteAt = header - 2;
  struct Case {
    const char *name;
    std::function<void(Bytes &)> damage;
  };
  // Each entry spoils one field. The palette count becomes 257, one above the limit. The width
  // 0x7FFC is a multiple of 4 without the LZO flag, so its size alone is wrong. The raw length
  // becomes 31 where 8 x 8 pixels need 32. Bytes 10 and 11 belong to the length of the first tag.
  // The last entry sets the LZO flag on a level stored raw.
  std::vector<Case> cases = {
      {"unknown code", [](Bytes &b) { b[0] = 0x34; b[1] = 0x12; }},
      {"palette above 256", [&](Bytes &b) { b[paletteAt] = 0x01; b[paletteAt + 1] = 0x01; }},
      {"huge width", [&](Bytes &b) { b[header] = 0xFC; b[header + 1] = 0x7F; }},
      {"width not a multiple of 4", [&](Bytes &b) { b[header] = 6; }},
      {"raw length differs", [&](Bytes &b) { b[header + 4] = 31; }},
      {"zero height", [&](Bytes &b) { b[header + 2] = 0; }},
      {"tag length past the end", [](Bytes &b) { b[10] = 0xFF; b[11] = 0xFF; }},
      {"bad lzo flag", [&](Bytes &b) { b[header + 1] = 0x80; }},
  };
  for (const Case &c : cases) {
    Bytes b = dxt;
    c.damage(b);
    EXPECT_TRUE(Read(b, 0, back).IsFailed()) << c.name;
  }
  // LZSS data with a wrong checksum.
  Bytes bad = argb;
  auto argbLevels = Levels(argb);
  // Flips one bit in the last stored byte of the level.
  bad[argbLevels[0].data + argbLevels[0].length - 1] ^= 0x40;
  EXPECT_TRUE(Read(bad, 0, back).IsFailed());
  // A 16-bit level far larger than the data could hold.
  bad = argb;
  // The size becomes 32767 x 65535 pixels. At two bytes each that is 4294770690, just below 2^32,
  // so it does not wrap to a small size in 32 unsigned bits.
  bad[argbLevels[0].data - 7] = 0xFF;
  bad[argbLevels[0].data - 6] = 0x7F;
  bad[argbLevels[0].data - 5] = 0xFF;
  bad[argbLevels[0].data - 4] = 0xFF;
  EXPECT_TRUE(Read(bad, 0, back).IsFailed());
}
