// Picture readers and writers on small files made here: TGA and DDS headers
// byte by byte, PNG and JPEG through the libraries, and the JPEG library
// binding with the layer present, missing or without entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "img/zolvatex/dxtCompress.hpp"
#include "img/Jpeg/jpegLayer.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "tests/img/zolvatex/pictureFixtures.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

using namespace zolvatex;
using namespace zolvatex::testfixtures;

namespace {

// Appends the low 16 bits of v with the low byte first, the byte order of both TGA and DDS; higher
// bits are dropped. 0x1234 becomes the bytes 34 12.
void Put16(std::string &s, uint32_t v) {
  s += char(v & 255);
  s += char((v >> 8) & 255);
}
// The low half goes first, so the result is little-endian throughout: 0x1007 becomes 07 10 00 00.
void Put32(std::string &s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A file as a stream for the readers.
QIFStream FileStream(const std::string &path) {
  QIFStream in;
  in.Open(path.c_str());
  return in;
}

// ---- TGA ----
struct TgaHeader {
  // The defaults describe a valid uncompressed 2 x 2 true-colour file, so a test changes only the
  // field it is about. Descriptor 0x28 combines 0x20, rows stored from the top, with 8 alpha bits
  // per pixel.
  uint8_t idLength = 0, mapType = 0, imageType = 2;
  uint16_t mapFirst = 0, mapLength = 0;
  uint8_t mapEntry = 0;
  uint16_t x = 0, y = 0, width = 2, height = 2;
  uint8_t depth = 32, descriptor = 0x28;
};

// Writes the 18 header bytes field by field, so padding inside TgaHeader cannot reach the file.
// The id field is filled with idLength bytes of 'i', which puts the pixel data at offset 18 +
// idLength.
std::string TgaBytes(const TgaHeader &h, const std::string &data) {
  std::string s;
  s += char(h.idLength), s += char(h.mapType), s += char(h.imageType);
  Put16(s, h.mapFirst), Put16(s, h.mapLength);
  s += char(h.mapEntry);
  Put16(s, h.x), Put16(s, h.y), Put16(s, h.width), Put16(s, h.height);
  s += char(h.depth), s += char(h.descriptor);
  s += std::string(h.idLength, 'i');
  return s + data;
}

// ---- DDS ----
struct DdsHeader {
  // The fifth char of magic and fourCC holds the terminator of the literal; DdsBytes writes four
  // of them.
  char magic[5] = "DDS ";
  uint32_t size = 124;
  // These flags announce no data size. DxtHeader adds 0x80000 when it fills pitchOrLinear, and one
  // refusal case takes that bit away again.
  uint32_t flags = 0x1007;
  uint32_t width = 8, height = 4;
  uint32_t pitchOrLinear = 0;
  uint32_t pixelFlags = 0x4;
  char fourCC[5] = "DXT1";
  uint32_t bits = 0;
  uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};

// Gives 128 bytes before the data: 4 for the magic and 124 for the header. Values are written as
// given without checks, so a test can state a wrong size or code. In the file the height comes
// before the width.
std::string DdsBytes(const DdsHeader &h, const std::string &data) {
  std::string s(h.magic, 4);
  Put32(s, h.size);
  Put32(s, h.flags);
  Put32(s, h.height);
  Put32(s, h.width);
  Put32(s, h.pitchOrLinear);
  s += std::string(4 + 4 + 44, '\0'); // depth, mipmap count, reserved
  Put32(s, 32);                       // pixel format size
  Put32(s, h.pixelFlags);
  s += std::string(h.fourCC, 4);
  Put32(s, h.bits);
  for (uint32_t m : h.masks) Put32(s, m);
  s += std::string(20, '\0'); // caps and reserved
  return s + data;
}

// Builds a header whose declared size matches the blocks of a w x h picture. The code must have
// exactly four characters, because five bytes are copied including the terminator.
DdsHeader DxtHeader(const char *code, uint32_t w, uint32_t h) {
  DdsHeader d;
  std::memcpy(d.fourCC, code, 5);
  d.width = w, d.height = h;
  d.flags |= 0x80000;
  // Blocks cover 4 x 4 pixels, so the sides are rounded up first: 6 x 5 counts as 8 x 8. Every
  // code except DXT1 takes the DXT5 size, which fits DXT2 to DXT4 too since their blocks also have
  // 16 bytes.
  d.pitchOrLinear = uint32_t(DxtLevelBytes(std::strcmp(code, "DXT1") ? DxtKind::DXT5 : DxtKind::DXT1,
                                           int32_t((w + 3) & ~3u), int32_t((h + 3) & ~3u)));
  return d;
}

// Row-major test pixels that differ between neighbours in every direction, so swapped rows,
// columns or channels show up. Alpha wraps at 256: pixel (4, 1) gets 260 & 255 = 4. Pixel (0, 0)
// is 0x000000C8, transparent but not black, which keeps the picture from passing as premultiplied.
std::vector<uint32_t> Pattern(int32_t w, int32_t h) {
  std::vector<uint32_t> p(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) p[size_t(y) * w + x] = MakeArgb((x * 60 + y * 20) & 255, x * 30, y * 40, 200 - x * 10);
  return p;
}

// The string is sized first and then filled in place by the encoder. The result is lossy, so tests
// compare a loaded picture with the decoded blocks and not with the source pixels.
std::string Encoded(DxtKind kind, const std::vector<uint32_t> &pixels, int32_t w, int32_t h) {
  std::string s(DxtLevelBytes(kind, w, h), '\0');
  EncodeDxtLevel(kind, pixels.data(), w, h, DxtMetricEye, reinterpret_cast<uint8_t *>(s.data()));
  return s;
}

// The same value at every position, 60, 110, 160 and 210 for components 0 to 3. A flat picture
// passes through JPEG almost unchanged, which allows the tight tolerances of the tests using it.
uint8_t Flat(int32_t, int32_t, int32_t k) { return uint8_t(60 + 50 * k); }

// Largest difference over the four bytes, alpha included: 0xFF3C3C3C against 0xFF3D3C3A gives 2.
// The bytes are made signed before subtracting; an unsigned difference would wrap around.
int32_t ChannelDistance(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255)));
  return worst;
}

} // namespace

// ---------------------------------------------------------------- all readers

// Each reader gives the same picture from a file and from the same bytes in
// memory: the readers depend on the stream only, not on a file behind it.
TEST(PictureReaders, MemoryAndFileGiveTheSamePicture) {
  testsupport::TempDir dir;
  std::vector<uint32_t> tgaPixels = Pattern(2, 2);
  std::string tgaData;
  // TGA stores a pixel as blue, green, red, alpha. The default header has rows from the top, so
  // the pixels can follow in pattern order.
  for (uint32_t c : tgaPixels) tgaData += {char(ArgbB(c)), char(ArgbG(c)), char(ArgbR(c)), char(ArgbA(c))};
  std::vector<uint32_t> pngPixels = Pattern(4, 2);
  // The PNG bytes come from the writer of the converter itself and are then read back. The case
  // below uses the name p.PNG, so the upper-case extension is covered as well.
  std::string pngFile = dir / "made.png";
  ASSERT_TRUE(GPictureFormatPNG.Save(pngFile.c_str(), 4, 2, pngPixels.data()).Ok());
  // Stays within a byte for the 16 x 8 picture: red ends at 20 + 150 = 170 and green at 30 + 84 =
  // 114.
  auto gradient = [](int32_t x, int32_t y, int32_t k) { return uint8_t(k == 0 ? 20 + x * 10 : k == 1 ? 30 + y * 12 : 90); };
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"p.tga", TgaBytes(TgaHeader(), tgaData)},
      {"p.PNG", testsupport::TempDir::Read(pngFile)},
      {"p.jpg", EncodeJpeg(16, 8, 3, JCS_RGB, JCS_YCbCr, gradient)},
      {"p.dds", DdsBytes(DxtHeader("DXT5", 8, 4), Encoded(DxtKind::DXT5, Pattern(8, 4), 8, 4))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.Write(c.name, c.bytes);
    Picture fromFile;
    PictureResult fileResult = fromFile.Load(file.c_str(), 0);
    ASSERT_TRUE(fileResult.Ok()) << fileResult.Reason();
    QIStrStream memory;
    memory.Init(c.bytes.data(), uint32_t(c.bytes.size()));
    Picture fromMemory;
    PictureResult memoryResult = fromMemory.Load(memory, c.name, 0);
    ASSERT_TRUE(memoryResult.Ok()) << memoryResult.Reason();
    // Without this check two empty pictures would pass all the comparisons that follow.
    ASSERT_GT(fromFile.Width(), 0);
    EXPECT_EQ(fromMemory.Width(), fromFile.Width());
    EXPECT_EQ(fromMemory.Height(), fromFile.Height());
    EXPECT_EQ(fromMemory.Premultiplied(), fromFile.Premultiplied());
    EXPECT_TRUE(std::equal(fromFile.Pixels(), fromFile.Pixels() + fromFile.PixelCount(), fromMemory.Pixels()));
  }
  // The name chooses the reader; a name no reader takes fails.
  QIStrStream memory;
  memory.Init(cases[0].bytes.data(), uint32_t(cases[0].bytes.size()));
  Picture picture;
  // The stream holds the valid TGA file of the first case, so the failure comes from the name
  // alone; the content is not used to find a reader.
  EXPECT_TRUE(picture.Load(memory, "p.gif", 0).IsFailed());
  // The only dot belongs to the folder name. The search for an extension must stop at the
  // backslash, or "v2\noext" would be taken as one.
  EXPECT_EQ(FindPictureReader("dir.v2\\noext"), nullptr);
  EXPECT_EQ(FindPictureReader("A.TGA"), FindPictureReader("a.tga"));
}

// ---------------------------------------------------------------- TGA

TEST(PictureTga, BottomUp24BitRowsAreFlippedWithOpaqueAlpha) {
  testsupport::TempDir dir;
  TgaHeader h;
  // Descriptor 0 means rows from the bottom and no alpha bits, which is what a 24-bit file has to
  // state.
  h.depth = 24, h.descriptor = 0x00, h.idLength = 5; // the id bytes are skipped
  // Stored bottom row first: (blue, green, red) per pixel.
  std::string data = std::string("\x01\x02\x03\x04\x05\x06", 6) + std::string("\x07\x08\x09\x0a\x0b\x0c", 6);
  std::string file = dir.Write("a.tga", TgaBytes(h, data));
  TgaPixels tga;
  QIFStream in = FileStream(file);
  ASSERT_TRUE(ReadTgaPixels(in, tga).Ok());
  // The reader widens 24-bit pixels, so it reports 32 bits here and not the depth of the file.
  EXPECT_EQ(tga.bits, 32);
  // The second stored row comes out first. Bytes 01 02 03 are blue, green and red of the first
  // stored pixel, which becomes 0xFF030201 at index 2, the start of the bottom row.
  EXPECT_EQ(tga.pixels, (std::vector<uint32_t>{0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}));

  Picture picture;
  ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
  EXPECT_EQ(picture.Pixel(0, 0), 0xFF090807u);
  EXPECT_FALSE(picture.Premultiplied());
}

TEST(PictureTga, SixteenBitFileGivesRawValuesAndIsRefusedAsPicture) {
  testsupport::TempDir dir;
  TgaHeader h;
  // Descriptor 0x21 is rows from the top with one alpha bit, as fits 16-bit pixels.
  h.width = 2, h.height = 1, h.depth = 16, h.descriptor = 0x21;
  std::string file = dir.Write("a.tga", TgaBytes(h, std::string("\x34\x12\xff\xff", 4)));
  TgaPixels tga;
  QIFStream in = FileStream(file);
  ASSERT_TRUE(ReadTgaPixels(in, tga).Ok());
  EXPECT_EQ(tga.bits, 16);
  // Each 16-bit value is kept as it is in its own element, low byte first in the file: 34 12 gives
  // 0x1234. Expanding it to a colour is left to the caller, and Picture does not accept such data.
  EXPECT_EQ(tga.pixels, (std::vector<uint32_t>{0x1234, 0xFFFF}));
  Picture picture;
  EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
  EXPECT_FALSE(picture.HasPixels());
}

TEST(PictureTga, HeadersOutsideTheRulesAndShortFilesAreRefused) {
  testsupport::TempDir dir;
  // Exactly the 16 bytes that the default 2 x 2 header at 32 bits calls for, so a case fails by
  // its header change or by its shortened data.
  const std::string pixels(2 * 2 * 4, '\x40');
  struct Case {
    const char *name;
    std::function<void(TgaHeader &)> change;
    size_t dataBytes;
  };
  // Most cases change one field of a valid header. "depth 8" also clears the descriptor, so its 8
  // alpha bits cannot be the cause of the refusal. 16385 x 1 has a long side but few pixels, while
  // 16384 x 16384 has a huge pixel count. 8192 x 8192 would need 268435456 bytes of data and has
  // 16.
  const std::vector<Case> cases = {
      {"colour map", [](TgaHeader &h) { h.mapType = 1; }, pixels.size()},
      {"run-length", [](TgaHeader &h) { h.imageType = 10; }, pixels.size()},
      {"grey", [](TgaHeader &h) { h.imageType = 3; }, pixels.size()},
      {"map length", [](TgaHeader &h) { h.mapLength = 1; }, pixels.size()},
      {"origin", [](TgaHeader &h) { h.y = 2; }, pixels.size()},
      {"descriptor", [](TgaHeader &h) { h.descriptor = 0x20; }, pixels.size()},
      {"depth 8", [](TgaHeader &h) { h.depth = 8, h.descriptor = 0; }, pixels.size()},
      {"short data", [](TgaHeader &) {}, pixels.size() - 1},
      {"zero width", [](TgaHeader &h) { h.width = 0; }, pixels.size()},
      // Caps, checked before anything is allocated; the data check would
      // refuse these files too.
      {"side above cap", [](TgaHeader &h) { h.width = 16385, h.height = 1; }, pixels.size()},
      {"pixels above cap", [](TgaHeader &h) { h.width = 16384, h.height = 16384; }, pixels.size()},
      {"huge, short", [](TgaHeader &h) { h.width = 8192, h.height = 8192; }, pixels.size()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TgaHeader h;
    c.change(h);
    std::string file = dir.Write("bad.tga", TgaBytes(h, pixels.substr(0, c.dataBytes)));
    TgaPixels tga;
    QIFStream in = FileStream(file);
    EXPECT_TRUE(ReadTgaPixels(in, tga).IsFailed());
    // A failed read must leave no partial pixels behind for the caller.
    EXPECT_TRUE(tga.pixels.empty());
    Picture picture;
    EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
  }
  Picture picture;
  EXPECT_TRUE(picture.Load((dir / "missing.tga").c_str(), 0).IsFailed());
}

TEST(PictureTga, PremultipliedWhenTransparentIsBlackAndColoursStayBelowAlpha) {
  struct Case {
    const char *name;
    std::vector<uint32_t> pixels;
    bool premultiplied;
  };
  // A pixel passes when channel x 255 / alpha, rounded down, is at most 256. Red 0x82 = 130 at
  // alpha 128 gives 258 and fails, and 0x81 = 129 at alpha 127 gives 259 and fails. A picture of
  // opaque pixels only is not marked, although its channels would pass.
  const std::vector<Case> cases = {
      {"all opaque", {0xFF102030, 0xFFFFFFFF}, false},
      {"black transparent, colours below alpha", {0x00000000, 0x80404040, 0xFFFFFFFF}, true},
      {"transparent not black", {0x00000001, 0x80404040}, false},
      {"colour above alpha", {0x00000000, 0x80824040}, false},
      // 129 x 255 / 128 rounds down to 256 as well.
      {"one above alpha", {0x80814040}, true},
      // 255 x 255 / 254 rounds down to 256: still taken.
      {"at the limit", {0xFEFFFFFF}, true},
      {"just above", {0x7F818181}, false},
  };
  testsupport::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LooksPremultiplied(c.pixels.data(), c.pixels.size()), c.premultiplied);
    // Every case writes to the same name, so the writer must also replace a file that already
    // exists.
    std::string file = dir / "p.tga";
    ASSERT_TRUE(WriteTga(file.c_str(), int32_t(c.pixels.size()), 1, c.pixels.data()).Ok());
    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    // Loading must reach the same answer as the direct call, since the answer has to be found from
    // the pixels: the 18-byte header that WriteTga produces has no mark for premultiplied colours.
    EXPECT_EQ(picture.Premultiplied(), c.premultiplied);
  }
}

TEST(PictureTga, WriterBytesAndRoundTrip) {
  testsupport::TempDir dir;
  std::vector<uint32_t> pixels = Pattern(3, 2);
  std::string file = dir / "out.tga";
  ASSERT_TRUE(WriteTga(file.c_str(), 3, 2, pixels.data()).Ok());
  std::string bytes = testsupport::TempDir::Read(file);
  // Header and pixels only: 18 + 24 = 42 bytes, with nothing after the last row.
  ASSERT_EQ(bytes.size(), 18u + 3 * 2 * 4);
  // The length is passed because the text contains zero bytes and would otherwise end at the
  // first. The bytes say type 2, 3 x 2 pixels, 32 bits and rows from the top, so the writer does
  // not flip the picture.
  EXPECT_EQ(bytes.substr(0, 18), std::string("\0\0\2\0\0\0\0\0\0\0\0\0\3\0\2\0\x20\x28", 18));
  // First pixel, blue green red alpha.
  EXPECT_EQ(uint8_t(bytes[18]), ArgbB(pixels[0]));
  // Offsets 18 to 21 hold blue, green, red and alpha of the first pixel.
  EXPECT_EQ(uint8_t(bytes[21]), ArgbA(pixels[0]));
  TgaPixels back;
  QIFStream in = FileStream(file);
  ASSERT_TRUE(ReadTgaPixels(in, back).Ok());
  EXPECT_EQ(back.pixels, pixels);
  // Only the target is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  // A target folder that does not exist must come back as a failed result.
  EXPECT_TRUE(WriteTga((dir / "no/such/folder/x.tga").c_str(), 3, 2, pixels.data()).IsFailed());
}

TEST(PictureTga, SaveAppliesTheMaximumColour) {
  testsupport::TempDir dir;
  Picture picture(2, 1);
  picture.Pixel(0, 0) = 0xFFFFFFFF;
  picture.Pixel(1, 0) = 0x80FF8040;
  // Saving scales each channel by maximum / 255. With 0x80 as maximum, red 255 becomes 128, green
  // 128 becomes 64 and blue 64 becomes 32, while alpha keeps its value under a maximum of 255.
  // That gives 0x80804020, with a tolerance of one for rounding.
  picture.SetMaximumColour(0xFF808080);
  std::string file = dir / "max.tga";
  ASSERT_TRUE(picture.Save(file.c_str(), nullptr).Ok());
  Picture back;
  ASSERT_TRUE(back.Load(file.c_str(), 0).Ok());
  EXPECT_LE(ChannelDistance(back.Pixel(0, 0), 0xFF808080), 1);
  EXPECT_LE(ChannelDistance(back.Pixel(1, 0), 0x80804020), 1);
}

// ---------------------------------------------------------------- PNG

TEST(PicturePng, SaveThenLoadAndLoadRows) {
  testsupport::TempDir dir;
  std::vector<uint32_t> pixels = Pattern(5, 3);
  std::string file = dir / "out.png";
  ASSERT_TRUE(GPictureFormatPNG.Save(file.c_str(), 5, 3, pixels.data()).Ok());
  EXPECT_EQ(testsupport::TempDir::Read(file).substr(1, 3), "PNG");

  int32_t w = 0, h = 0;
  std::vector<uint32_t> back;
  QIFStream stream = FileStream(file);
  ASSERT_TRUE(GPictureFormatPNG.Load(stream, w, h, back).Ok());
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(back, pixels);

  std::vector<std::vector<uint8_t>> rows;
  // The stream was already read by Load and is not rewound here, so LoadRows has to start again
  // from the beginning of the file by itself.
  ASSERT_TRUE(GPictureFormatPNG.LoadRows(stream, h, rows).Ok());
  ASSERT_EQ(rows.size(), 3u);
  // Five pixels of four bytes each, so the rows carry alpha and no padding.
  ASSERT_EQ(rows[2].size(), 20u);
  uint32_t last;
  // Bytes 16 to 19 of row 2 are pixel (4, 2), index 2 x 5 + 4 = 14. Copying avoids an unaligned
  // read; the comparison holds because the row bytes lie in memory like a little-endian ARGB
  // value.
  std::memcpy(&last, rows[2].data() + 16, 4);
  EXPECT_EQ(last, pixels[14]);

  Picture picture;
  ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
  EXPECT_EQ(picture.Pixel(4, 2), pixels[14]);
  EXPECT_FALSE(picture.Premultiplied());
}

TEST(PicturePng, DamagedFilesFailWithoutCrashing) {
  testsupport::TempDir dir;
  std::vector<uint32_t> pixels = Pattern(16, 16);
  std::string good = dir / "good.png";
  ASSERT_TRUE(GPictureFormatPNG.Save(good.c_str(), 16, 16, pixels.data()).Ok());
  std::string bytes = testsupport::TempDir::Read(good);
  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x55; // a bad checksum in the image data
  const std::vector<std::pair<const char *, std::string>> cases = {
      {"empty", ""},
      {"not a png", "GIF89a not a picture at all"},
      {"signature only", bytes.substr(0, 8)},
      {"cut in the header", bytes.substr(0, 20)},
      {"cut in the data", bytes.substr(0, bytes.size() / 2)},
      {"damaged data", flipped},
  };
  for (const auto &[name, content] : cases) {
    SCOPED_TRACE(name);
    std::string file = dir.Write("bad.png", content);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> back;
    QIFStream stream = FileStream(file);
    EXPECT_TRUE(GPictureFormatPNG.Load(stream, w, h, back).IsFailed());
    std::vector<std::vector<uint8_t>> rows;
    EXPECT_TRUE(GPictureFormatPNG.LoadRows(stream, h, rows).IsFailed());
    // The second reader gets the stream after a failed Load, and it too must fail without handing
    // out the rows it decoded before the damage.
    EXPECT_TRUE(rows.empty());
  }
}

// Grey and RGB files with a transparency key load with alpha 0 where the
// key matches and 255 elsewhere; grey below 8 bits is widened to 0..255.
TEST(PicturePng, TransparencyKeysAndNarrowGreyLoadAsShown) {
  testsupport::TempDir dir;
  struct Case {
    const char *name;
    int32_t depth;
    int32_t colourType;
    std::vector<std::vector<uint8_t>> rows; // two pixels wide, one row
    std::vector<uint16_t> key;
    std::vector<uint32_t> expected;
  };
  // The key is compared with the stored sample, before widening. 0x90 holds the 2-bit samples 2
  // and 1, widened by 85 to 0xAA and 0x55, and key 2 matches the first. In 0x3F the 4-bit samples
  // 3 and 15 become 51 and 255. A keyed pixel loses its alpha but keeps its colour, as in
  // 0x00C8C8C8.
  const std::vector<Case> cases = {
      {"grey8 keyed", 8, PNG_COLOR_TYPE_GRAY, {{200, 17}}, {200}, {0x00C8C8C8, 0xFF111111}},
      {"rgb8 keyed", 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30, 10, 20, 31}}, {10, 20, 30}, {0x000A141E, 0xFF0A141F}},
      {"rgb8 key matches nothing", 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}}, {9, 9, 9}, {0xFF010203, 0xFF040506}},
      {"grey1", 1, PNG_COLOR_TYPE_GRAY, {{0x40}}, {}, {0xFF000000, 0xFFFFFFFF}},
      {"grey2 keyed", 2, PNG_COLOR_TYPE_GRAY, {{0x90}}, {2}, {0x00AAAAAA, 0xFF555555}},
      {"grey4", 4, PNG_COLOR_TYPE_GRAY, {{0x3F}}, {}, {0xFF333333, 0xFFFFFFFF}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.Write("keyed.png", EncodeKeyedPng(2, c.depth, c.colourType, c.rows, c.key));
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
    QIFStream stream = FileStream(file);
    ASSERT_TRUE(GPictureFormatPNG.Load(stream, w, h, pixels).Ok());
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(pixels, c.expected);
  }
}

// ---------------------------------------------------------------- DDS

TEST(PictureDds, UncompressedFilesLoad) {
  testsupport::TempDir dir;
  DdsHeader h32;
  // Pixel flags 0x41 are RGB data (0x40) with alpha (0x1). The size flags and the pitch stay at
  // their defaults, so the reader has to work out the row length from the width and the bit count.
  h32.pixelFlags = 0x41, h32.bits = 32, h32.width = 2, h32.height = 1;
  std::memcpy(h32.fourCC, "\0\0\0\0", 5);
  // The masks put blue in the lowest byte and alpha in the highest, so the file bytes 01 02 03 04
  // load as 0x04030201.
  std::copy_n((const uint32_t[]){0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 4, h32.masks);
  std::string file = dir.Write("a.dds", DdsBytes(h32, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)));
  Picture picture;
  ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
  EXPECT_EQ(picture.Pixel(0, 0), 0x04030201u);
  EXPECT_EQ(picture.Pixel(1, 0), 0x08070605u);

  DdsHeader h24 = h32;
  // Three bytes per pixel and no alpha mask: the pixels must come out opaque.
  h24.bits = 24, h24.masks[3] = 0;
  file = dir.Write("b.dds", DdsBytes(h24, std::string("\x01\x02\x03\x04\x05\x06", 6)));
  // The same picture object is loaded again, so a load has to replace the earlier size and pixels.
  ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
  EXPECT_EQ(picture.Pixel(0, 0), 0xFF030201u);
  EXPECT_EQ(picture.Pixel(1, 0), 0xFF060504u);
}

TEST(PictureDds, DxtKindsDecodeAndMarkPremultiplied) {
  testsupport::TempDir dir;
  std::vector<uint32_t> pixels = Pattern(8, 4);
  struct Case {
    const char *code;
    DxtKind kind;
    bool premultiplied;
  };
  // DXT2 and DXT4 have the block layouts of DXT3 and DXT5 but hold premultiplied colours by
  // definition. The mark therefore follows the code in the header and not the pixel values.
  for (const Case &c : {Case{"DXT1", DxtKind::DXT1, false}, Case{"DXT2", DxtKind::DXT2, true},
                        Case{"DXT3", DxtKind::DXT3, false}, Case{"DXT4", DxtKind::DXT4, true},
                        Case{"DXT5", DxtKind::DXT5, false}}) {
    SCOPED_TRACE(c.code);
    std::string blocks = Encoded(c.kind, pixels, 8, 4);
    std::vector<uint32_t> expected(pixels.size());
    // The expected pixels come from decoding the same blocks directly, so the comparison can be
    // exact although the compression is lossy.
    DecodeDxtLevel(c.kind, reinterpret_cast<const uint8_t *>(blocks.data()), 8, 4, expected.data());
    // A mipmap level after level 0 is not read.
    std::string file = dir.Write("a.dds", DdsBytes(DxtHeader(c.code, 8, 4), blocks + blocks.substr(0, 16)));
    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(std::vector<uint32_t>(picture.Pixels(), picture.Pixels() + picture.PixelCount()), expected);
    EXPECT_EQ(picture.Premultiplied(), c.premultiplied);
    // Opaque white is the neutral maximum: saving with it leaves the channels unscaled.
    EXPECT_EQ(picture.MaximumColour(), 0xFFFFFFFFu);
  }
}

TEST(PictureDds, SidesThatAreNotMultiplesOfFourKeepTheirPixels) {
  testsupport::TempDir dir;
  // The blocks are made for 8 x 8 pixels, while the header states 6 x 5. DxtHeader rounds the
  // sides up, so the declared size still matches the blocks.
  std::vector<uint32_t> padded = Pattern(8, 8);
  std::string blocks = Encoded(DxtKind::DXT5, padded, 8, 8);
  std::vector<uint32_t> decoded(64);
  DecodeDxtLevel(DxtKind::DXT5, reinterpret_cast<const uint8_t *>(blocks.data()), 8, 8, decoded.data());
  std::string file = dir.Write("a.dds", DdsBytes(DxtHeader("DXT5", 6, 5), blocks));
  Picture picture;
  ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
  ASSERT_EQ(picture.Width(), 6);
  ASSERT_EQ(picture.Height(), 5);
  // The decoded rows are 8 pixels apart and those of the picture 6. Pixel (5, 4) must equal
  // decoded[4 x 8 + 5 = 37]; using the picture width as the distance would shear the image.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(picture.Pixel(x, y), decoded[size_t(y) * 8 + x]) << x << "," << y;
}

TEST(PictureDds, FilesOutsideTheRulesFail) {
  testsupport::TempDir dir;
  // Two DXT1 blocks of 8 bytes, 16 bytes in all.
  const std::string blocks = Encoded(DxtKind::DXT1, Pattern(8, 4), 8, 4);
  struct Case {
    const char *name;
    std::function<void(DdsHeader &)> change;
    size_t dataBytes;
  };
  // Each case starts from a valid 8 x 4 DXT1 header. Where a size might hide the real reason it is
  // made to fit: the 32-bit case is 2 x 2 and needs just the 16 bytes present. 8192 x 8192 in DXT1
  // takes 0x2000000 bytes, as declared, so only the missing data is wrong there. A declared size
  // of 8 is half of what the two blocks need.
  const std::vector<Case> cases = {
      {"magic", [](DdsHeader &h) { h.magic[3] = 'X'; }, blocks.size()},
      {"header size", [](DdsHeader &h) { h.size = 128; }, blocks.size()},
      {"other code", [](DdsHeader &h) { std::memcpy(h.fourCC, "ATI2", 5); }, blocks.size()},
      {"16-bit", [](DdsHeader &h) {
         h.pixelFlags = 0x40, h.bits = 16;
         std::copy_n((const uint32_t[]){0xF800, 0x7E0, 0x1F, 0}, 4, h.masks);
       }, blocks.size()},
      {"32-bit without alpha mask", [](DdsHeader &h) {
         h.pixelFlags = 0x40, h.bits = 32, h.width = 2, h.height = 2;
         std::copy_n((const uint32_t[]){0xFF0000, 0xFF00, 0xFF, 0}, 4, h.masks);
       }, 16},
      {"neither code nor RGB", [](DdsHeader &h) { h.pixelFlags = 0x2; }, blocks.size()},
      {"short data", [](DdsHeader &) {}, blocks.size() - 1},
      {"declared size too small", [](DdsHeader &h) { h.pitchOrLinear = 8; }, blocks.size()},
      {"no size flags, no bits", [](DdsHeader &h) { h.flags = 0x1007; }, blocks.size()},
      {"side above cap", [](DdsHeader &h) { h.width = 65536, h.pitchOrLinear = 0xFFFFFFFF; }, blocks.size()},
      {"huge, short", [](DdsHeader &h) { h.width = h.height = 8192, h.pitchOrLinear = 0x2000000; }, blocks.size()},
      {"zero height", [](DdsHeader &h) { h.height = 0; }, blocks.size()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DdsHeader h = DxtHeader("DXT1", 8, 4);
    c.change(h);
    std::string file = dir.Write("bad.dds", DdsBytes(h, blocks.substr(0, c.dataBytes)));
    Picture picture;
    EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
    // A refused file must leave the picture empty, with no size that suggests there are pixels.
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_EQ(picture.Width(), 0);
  }
  // The unchanged header loads, which shows that the refusals above come from the changes.
  std::string good = dir.Write("good.dds", DdsBytes(DxtHeader("DXT1", 8, 4), blocks));
  Picture picture;
  EXPECT_TRUE(picture.Load(good.c_str(), 0).Ok());
  QIFStream in = FileStream(good);
  // The same good file fails when the last argument is 1 instead of 0.
  EXPECT_TRUE(ReadDds(picture, in, 1).IsFailed());
  // The file on disk is named good.dds, so this succeeds only when both the choice of the reader
  // and the opening of the file ignore case.
  EXPECT_TRUE(picture.Load(good.substr(0, good.size() - 4).append(".DDS").c_str(), 0).Ok());
}

// ---------------------------------------------------------------- JPEG

TEST(PictureJpeg, ColourGreyAndAlphaFilesLoad) {
  testsupport::TempDir dir;
  auto gradient = [](int32_t x, int32_t y, int32_t k) { return uint8_t(k == 0 ? 20 + x * 10 : k == 1 ? 30 + y * 12 : 90); };
  std::string colour = dir.Write("c.jpg", EncodeJpeg(16, 8, 3, JCS_RGB, JCS_YCbCr, gradient));
  Picture picture;
  ASSERT_TRUE(picture.Load(colour.c_str(), 0).Ok());
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_EQ(picture.Height(), 8);
  // The gradient at (5, 3) is 20 + 50 = 70, 30 + 36 = 66 and 90. JPEG is lossy and reduces the
  // chroma, hence the tolerance.
  EXPECT_LE(ChannelDistance(picture.Pixel(5, 3), MakeArgb(255, 70, 66, 90)), 4);

  std::string grey = dir.Write("g.jpg", EncodeJpeg(8, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, Flat));
  ASSERT_TRUE(picture.Load(grey.c_str(), 0).Ok());
  // The single component 60 = 0x3C is repeated in red, green and blue, with alpha 255.
  EXPECT_LE(ChannelDistance(picture.Pixel(7, 7), 0xFF3C3C3C), 1);

  // Four components stored as luma, chroma, chroma and alpha: a file
  // without the Adobe marker, which would declare CMYK.
  auto ycca = [](int32_t, int32_t, int32_t k) { return uint8_t(k == 0 ? 100 : k == 1 ? 128 : k == 2 ? 200 : 77); };
  // Using CMYK for both input and storage makes the library store the four components without
  // converting them, so the samples reach the file as given.
  std::string alpha = dir.Write("a.jpg", EncodeJpeg(8, 8, 4, JCS_CMYK, JCS_CMYK, ycca, false, false));
  ASSERT_TRUE(picture.Load(alpha.c_str(), 0).Ok());
  // R = Y + 1.402 (Cr - 128), G = Y - 0.714 (Cr - 128), B = Y.
  EXPECT_LE(ChannelDistance(picture.Pixel(3, 3), MakeArgb(77, 201, 49, 100)), 3);
}

// Files that declare CMYK or YCCK through the Adobe marker store inverted
// components (255 is no ink); they load as colour pictures without alpha.
// The same samples without the marker keep the luma-chroma-alpha reading.
TEST(PictureJpeg, CmykAndYcckFilesLoadAsOpaqueColour) {
  testsupport::TempDir dir;
  // Inverted cyan 255 - 40, magenta 255 - 120, yellow 255 - 200, black 255 - 30:
  // red = 215 x 225 / 255, green = 135 x 225 / 255, blue = 55 x 225 / 255.
  auto inks = [](int32_t, int32_t, int32_t k) { return uint8_t(k == 0 ? 215 : k == 1 ? 135 : k == 2 ? 55 : 225); };
  // Rounded, the products are 189.7 to 190, 119.1 to 119 and 48.5 to 49.
  const uint32_t expected = MakeArgb(255, 190, 119, 49);
  struct Case {
    const char *name;
    J_COLOR_SPACE stored;
    JpegLayer::ImageColour declared;
  };
  for (const Case &c : {Case{"cmyk", JCS_CMYK, JpegLayer::ImageColour::Cmyk},
                        Case{"ycck", JCS_YCCK, JpegLayer::ImageColour::Ycck}}) {
    SCOPED_TRACE(c.name);
    std::string bytes = EncodeJpeg(8, 8, 4, JCS_CMYK, c.stored, inks);
    JpegLayer::Properties props;
    ASSERT_EQ(JpegLayer::Init(&props), JpegLayer::Ok);
    props.bytes = reinterpret_cast<const uint8_t *>(bytes.data());
    props.byteCount = uint32_t(bytes.size());
    // The first read takes only the header and fills the image fields. Init has to come before it,
    // and Free ends the use of props.
    ASSERT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferParams), JpegLayer::Ok);
    EXPECT_EQ(props.imageChannels, 4);
    EXPECT_EQ(props.imageColour, c.declared);
    EXPECT_EQ(JpegLayer::Free(&props), JpegLayer::Ok);

    std::string file = dir.Write(std::string(c.name) + ".jpg", bytes);
    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_LE(ChannelDistance(picture.Pixel(4, 4), expected), 2);
    // Alpha must be 255 and not the black component 225, which is already multiplied into the
    // colours.
    EXPECT_EQ(ArgbA(picture.Pixel(0, 7)), 255);
    EXPECT_FALSE(picture.Premultiplied());
  }
  // Without the marker the same file is luma, chroma, chroma and alpha.
  std::string unmarked = dir.Write("unmarked.jpg", EncodeJpeg(8, 8, 4, JCS_CMYK, JCS_CMYK, inks, false, false));
  Picture picture;
  ASSERT_TRUE(picture.Load(unmarked.c_str(), 0).Ok());
  // Without the marker the fourth component, 225, is taken as alpha instead of black.
  EXPECT_EQ(ArgbA(picture.Pixel(4, 4)), 225);
}

TEST(JpegLayer, HeaderReportsTheDeclaredColourSpace) {
  auto flat4 = [](int32_t, int32_t, int32_t) { return uint8_t(90); };
  struct Case {
    const char *name;
    std::string bytes;
    JpegLayer::ImageColour declared;
  };
  const std::vector<Case> cases = {
      {"grey", EncodeJpeg(8, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, Flat), JpegLayer::ImageColour::Grey},
      {"ycbcr", EncodeJpeg(8, 8, 3, JCS_RGB, JCS_YCbCr, Flat), JpegLayer::ImageColour::YCbCr},
      {"rgb", EncodeJpeg(8, 8, 3, JCS_RGB, JCS_RGB, Flat), JpegLayer::ImageColour::Rgb},
      {"cmyk", EncodeJpeg(8, 8, 4, JCS_CMYK, JCS_CMYK, flat4), JpegLayer::ImageColour::Cmyk},
      {"four without marker", EncodeJpeg(8, 8, 4, JCS_CMYK, JCS_CMYK, flat4, false, false),
       JpegLayer::ImageColour::Unknown},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    JpegLayer::Properties props;
    ASSERT_EQ(JpegLayer::Init(&props), JpegLayer::Ok);
    props.bytes = reinterpret_cast<const uint8_t *>(c.bytes.data());
    props.byteCount = uint32_t(c.bytes.size());
    ASSERT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferParams), JpegLayer::Ok);
    EXPECT_EQ(props.imageColour, c.declared);
    // The CMYK conversion is refused for a file that does not declare CMYK.
    std::vector<uint8_t> buffer(8 * 8 * 4);
    // A whole-size decode of 8 x 8 pixels with four bytes each, which fits the buffer of 256
    // bytes.
    props.decodeWidth = 8, props.decodeHeight = 8, props.decodeChannels = 4;
    props.decodeColour = JpegLayer::Colour::RgbaFromCmyk;
    props.decodeBuffer = buffer.data();
    // Both sides are truth values: the read has to succeed for the file declared as CMYK and fail
    // for the others, including the four-component file without the marker.
    EXPECT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferImage) == JpegLayer::Ok,
              c.declared == JpegLayer::ImageColour::Cmyk);
    // A refused read leaves props initialised, so Free is still due and still succeeds.
    EXPECT_EQ(JpegLayer::Free(&props), JpegLayer::Ok);
  }
}

// The JPEG library only warns about data that ends early and makes the
// missing rows grey; the reader fails such a picture, from a file as from a
// file given by name to the library's own file mode.
TEST(PictureJpeg, DataThatEndsEarlyFails) {
  testsupport::TempDir dir;
  // Scatters the values so that the picture hardly compresses and its data spreads over all rows;
  // half of the file then really lacks a large part of the image. The unsigned factor makes the
  // product wrap, and the shift keeps its top byte.
  auto noise = [](int32_t x, int32_t y, int32_t k) { return uint8_t((x * 37 + y * 91 + k * 53) * 2654435761u >> 24); };
  std::string whole = EncodeJpeg(64, 64, 3, JCS_RGB, JCS_YCbCr, noise);
  std::string file = dir.Write("cut.jpg", whole.substr(0, whole.size() / 2));
  Picture picture;
  EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
  EXPECT_FALSE(picture.HasPixels());

  JpegLayer::Properties props;
  ASSERT_EQ(JpegLayer::Init(&props), JpegLayer::Ok);
  props.fileName = file.c_str();
  // The header lies in the half that was kept, so this read succeeds and the early end shows only
  // when the image is decoded.
  ASSERT_EQ(JpegLayer::Read(&props, JpegLayer::ReadFileParams), JpegLayer::Ok);
  std::vector<uint8_t> buffer(64 * 64 * 3);
  props.decodeWidth = 64, props.decodeHeight = 64, props.decodeChannels = 3;
  props.decodeColour = JpegLayer::Colour::Rgb;
  props.decodeBuffer = buffer.data();
  // The decoder's warning has to be turned into an error here; otherwise the grey rows would pass
  // as picture data.
  EXPECT_EQ(JpegLayer::Read(&props, JpegLayer::ReadFileImage), JpegLayer::ErrorDecode);
  EXPECT_EQ(JpegLayer::Free(&props), JpegLayer::Ok);

  // The whole file still loads.
  std::string good = dir.Write("whole.jpg", whole);
  EXPECT_TRUE(picture.Load(good.c_str(), 0).Ok());
}

TEST(PictureJpeg, LibraryIsLoadedPerPictureAndItsAbsenceIsReported) {
  testsupport::TempDir dir;
  std::string file = dir.Write("c.jpg", EncodeJpeg(8, 8, 3, JCS_RGB, JCS_YCbCr, Flat));
  struct Case {
    JpegLayer::Availability availability;
    int32_t result;
    const char *log;
  };
  // The log is compared as a whole, so an extra line fails the test too. When the entry points are
  // not found the module has already been opened: it is unloaded again, but no "loaded" line is
  // written.
  const std::vector<Case> cases = {
      {JpegLayer::Availability::Present, 0, "JPGLibrary loaded\nJPGLibrary unloaded\n"},
      {JpegLayer::Availability::Missing, -1, "No jpg import library found\n"},
      {JpegLayer::Availability::NoEntryPoints, -1, "Required JPG functions not found.\nJPGLibrary unloaded\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.log);
    // The availability is shared by the whole process. The earlier value is kept and put back at
    // the end of the round, or later JPEG tests would run without the library.
    JpegLayer::Availability before = JpegLayer::SetAvailability(c.availability);
    testsupport::DebugCapture capture;
    Picture picture;
    EXPECT_EQ(picture.Load(file.c_str(), 0).Ok(), c.result == 0);
    EXPECT_EQ(capture.Text(), c.log);
    EXPECT_EQ(picture.HasPixels(), c.result == 0);
    // The use count must return to zero after every load, failed ones included, or the library
    // would stay loaded.
    EXPECT_EQ(JpegLibraryUsers(), 0);
    EXPECT_FALSE(JpegLibraryLoaded());
    JpegLayer::SetAvailability(before);
  }
}

TEST(PictureJpeg, FailuresLeaveAnEmptyPictureAndTheLibraryUnloaded) {
  testsupport::TempDir dir;
  std::string good = EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, Flat);
  // The first file is a valid JPEG whose width of 12 is the reason for the refusal. The last one
  // is cut after 40 bytes, before its header is complete.
  const std::vector<std::pair<const char *, std::string>> cases = {
      {"not a power of two", EncodeJpeg(12, 8, 3, JCS_RGB, JCS_YCbCr, Flat)},
      {"empty", ""},
      {"not a jpeg", "\x89PNG not a jpeg"},
      {"cut in the header", good.substr(0, 40)},
  };
  for (const auto &[name, content] : cases) {
    SCOPED_TRACE(name);
    std::string file = dir.Write("bad.jpg", content);
    testsupport::DebugCapture capture;
    Picture picture;
    EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_FALSE(JpegLibraryLoaded());
  }
  // Two channels: the check line names the reader's position.
  std::string two = dir.Write("two.jpg", EncodeJpeg(8, 8, 2, JCS_UNKNOWN, JCS_UNKNOWN, Flat));
  testsupport::DebugCapture capture;
  Picture picture;
  EXPECT_TRUE(picture.Load(two.c_str(), 0).IsFailed());
  // The text is compared literally, path and number included, so the reader has to go on logging
  // exactly this position.
  EXPECT_TRUE(capture.Has("img/Picture/picture(800) : Unsupported")) << capture.Text();
  EXPECT_TRUE(picture.Load((dir / "missing.jpg").c_str(), 0).IsFailed());
}

TEST(JpegLayer, MemoryModesDecodeWholeAndScaledImages) {
  // A progressive file, so the scaled modes are tested on data that arrives in several passes over
  // the image.
  std::string bytes = EncodeJpeg(64, 32, 3, JCS_RGB, JCS_YCbCr, Flat, true);
  JpegLayer::Properties props;
  ASSERT_EQ(JpegLayer::Init(&props), JpegLayer::Ok);
  props.bytes = reinterpret_cast<const uint8_t *>(bytes.data());
  props.byteCount = uint32_t(bytes.size());
  ASSERT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferParams), JpegLayer::Ok);
  EXPECT_EQ(props.imageWidth, 64);
  EXPECT_EQ(props.imageHeight, 32);
  EXPECT_EQ(props.imageChannels, 3);
  struct Case {
    int32_t mode;
    // The sides are divided by 2 to this power; a shift of 3 turns 64 x 32 into 8 x 4.
    int32_t shift;
  };
  for (const Case &c : {Case{JpegLayer::ReadBufferImage, 0}, Case{JpegLayer::ReadBufferHalf, 1},
                        Case{JpegLayer::ReadBufferQuarter, 2}, Case{JpegLayer::ReadBufferEighth, 3}}) {
    SCOPED_TRACE(c.mode);
    const int32_t w = 64 >> c.shift, h = 32 >> c.shift, pad = 2;
    // Rows are w x 3 + pad bytes apart, with one guard byte after the last row. For the eighth
    // mode that is 26 x 4 + 1 = 105 bytes. All start as 0xEE, so a write in the wrong place is
    // visible.
    std::vector<uint8_t> buffer(size_t(w * 3 + pad) * h + 1, 0xEE);
    props.decodeWidth = w, props.decodeHeight = h, props.decodeChannels = 3;
    props.decodeColour = JpegLayer::Colour::Rgb;
    props.decodePadBytes = pad;
    props.decodeBuffer = buffer.data();
    // The header was read once before the loop; each mode decodes from the same props without
    // reading it again.
    ASSERT_EQ(JpegLayer::Read(&props, c.mode), JpegLayer::Ok);
    // Start of the bottom right pixel: in the eighth mode 26 x 3 + 7 x 3 = 99. It is followed by
    // the padding at 102 and 103 and the guard byte at 104.
    const uint8_t *last = &buffer[size_t(w * 3 + pad) * (h - 1) + size_t(w - 1) * 3];
    EXPECT_NEAR(last[0], 60, 2);
    EXPECT_NEAR(last[1], 110, 2);
    EXPECT_NEAR(last[2], 160, 2);
    // Padding and the byte after the buffer stay untouched.
    EXPECT_EQ(buffer[size_t(w) * 3], 0xEE);
    EXPECT_EQ(buffer.back(), 0xEE);
  }
  // A decode size that the mode does not produce is refused.
  props.decodeWidth = 64, props.decodeHeight = 32;
  // The half mode yields 32 x 16, so asking it for 64 x 32 is an unsupported request. The mode
  // number 4 in the next call is a different error, a wrong argument.
  EXPECT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferHalf), JpegLayer::ErrorUnsupported);
  EXPECT_EQ(JpegLayer::Read(&props, 4), JpegLayer::ErrorArguments);
  props.decodeColour = JpegLayer::Colour::RgbaFromYccAlpha;
  props.decodeChannels = 4;
  // The size now fits the whole image, so the colour is what gets refused: this conversion needs a
  // fourth component and the file has three.
  EXPECT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferImage), JpegLayer::ErrorUnsupported);
  // Ten bytes end within the header, which must give a decode error and still leave props fit for
  // Free.
  props.byteCount = 10;
  EXPECT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferParams), JpegLayer::ErrorDecode);
  EXPECT_EQ(JpegLayer::Free(&props), JpegLayer::Ok);
  // Free takes props back to the uninitialised state, so a further read and a second Free are both
  // refused.
  EXPECT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferParams), JpegLayer::ErrorNotInitialised);
  EXPECT_EQ(JpegLayer::Free(&props), JpegLayer::ErrorNotInitialised);
}

TEST(JpegLayer, ModuleAnswersOnlyToTheLibraryNames) {
  // Upper and lower case do not matter, and the name may stand alone or in the folder bin with
  // either slash.
  for (const char *name : {"ijl15.dll", "IJL15.DLL", "bin\\ijl15.dll", "bin/Ijl15.dll"}) {
    SCOPED_TRACE(name);
    auto module = JpegLayer::OpenModule(name);
    ASSERT_TRUE(module);
    // The module hands out the addresses of the layer's own functions, so calls through a
    // looked-up symbol and direct calls run the same code.
    EXPECT_EQ(module->Symbol("ijlInit"), reinterpret_cast<void *>(&JpegLayer::Init));
    EXPECT_EQ(module->Symbol("ijlRead"), reinterpret_cast<void *>(&JpegLayer::Read));
    EXPECT_EQ(module->Symbol("ijlFree"), reinterpret_cast<void *>(&JpegLayer::Free));
    // An entry point the layer does not offer gives null and no error.
    EXPECT_EQ(module->Symbol("ijlWrite"), nullptr);
  }
  // Another folder, a missing extension and an empty name are refused; the name is not merely
  // searched for "ijl15".
  for (const char *name : {"other.dll", "data\\ijl15.dll", "ijl15", ""}) EXPECT_FALSE(JpegLayer::OpenModule(name)) << name;
}
