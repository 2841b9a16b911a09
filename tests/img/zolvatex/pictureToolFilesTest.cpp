// Pictures written by other programs (ImageMagick's convert, cjpeg,
// nvcompress) at test time, read by our readers and compared with
// ImageMagick's own decoding of the same file (JPEG files also with djpeg's).
// A test skips itself when a tool is not installed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Es/Platform/process.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "img/Jpeg/jpegLayer.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "tests/support/tempDir.hpp"

using namespace zolvatex;

namespace {

// Has external programs write picture files into a temporary directory, loads them with
// Picture::Load and compares the pixels with a second decoder's output. A typical test writes a
// small source picture, converts it through RUN_TOOL, checks header bytes to be sure the tool
// produced the intended kind of file, and then measures the result with MaxDifference. Lossless
// formats must match exactly, while some JPEG and block-compressed cases allow a small difference
// between decoders. Other tests check that unsupported kinds are refused and leave no pixels
// behind. ToolRun keeps a tool that is absent, which skips the test, apart from one that ran and
// failed, which fails it.
enum class ToolRun { Missing, Failed, Ok };

// Missing covers both a failed spawn and exit code 127. A process that does not exit within the
// wait limit, or exits with any other nonzero code, counts as Failed.
ToolRun RunTool(const std::string &program, const std::vector<std::string> &arguments) {
  Platform::Process process;
  if (!Platform::SpawnProcess(program, arguments, process)) return ToolRun::Missing;
  uint32_t code = 0;
  if (Platform::WaitProcess(process, 120000, code) != Platform::WaitResult::Exited) return ToolRun::Failed;
  // A program that cannot be started in the child reports 127.
  if (code == 127) return ToolRun::Missing;
  return code == 0 ? ToolRun::Ok : ToolRun::Failed;
}

// Both GTEST_SKIP and ASSERT_EQ return from the enclosing function, so the macro belongs directly
// in a test body; inside a helper it would end just the helper. The arguments are variadic because
// the preprocessor splits a braced list such as {src, "-compress"} at its commas, and __VA_ARGS__
// joins it again.
#define RUN_TOOL(program, ...)                                                                                      \
  do {                                                                                                             \
    ToolRun run_ = RunTool(program, __VA_ARGS__);                                                                      \
    if (run_ == ToolRun::Missing) GTEST_SKIP() << program << " is not installed";                                 \
    ASSERT_EQ(run_, ToolRun::Ok) << program << " failed";                                                          \
  } while (0)

// Converts to unsigned bytes so that header values of 0x80 and above compare as positive numbers.
std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::string s = testsupport::TempDir::Read(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A 16x8 RGBA source with every kind of alpha (0, partial, 255) and colours
// that differ in every channel.
std::string WriteSourcePam(const testsupport::TempDir &dir, int32_t w = 16, int32_t h = 8) {
  // PAM is used because, unlike PPM, it can carry an alpha channel. Both sides must be at least 2,
  // since the ramps below divide by w - 1 and h - 1.
  std::string text = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  // Picked by (x + y) & 3, so the first row starts with alphas 255, 0, 128, 200 and then repeats,
  // and the next row is shifted by one.
  static const uint8_t alphas[4] = {255, 0, 128, 200};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // A full ramp: x = 0 gives 0 and x = w - 1 gives 255.
      text += char(x * 255 / (w - 1));
      text += char(y * 255 / (h - 1));
      // The mask makes blue wrap round: x = 15, y = 7 gives 735 & 255 = 223. This adds abrupt
      // changes beside the two smooth ramps.
      text += char((x * y * 7) & 255);
      text += char(alphas[(x + y) & 3]);
    }
  return dir.Write("src.pam", text);
}

// A smooth RGB gradient for JPEG encoding.
std::string WriteSourcePpm(const testsupport::TempDir &dir, const std::string &name, int32_t w, int32_t h) {
  std::string text = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      text += char(40 + x * 8);
      text += char(200 - y * 6);
      text += char(100 + (x + y) * 2);
    }
  return dir.Write(name, text);
}

// A 16x8 RGB source with a white pixel in every third place and greys and
// colours between them.
std::string WriteSourceWithWhite(const testsupport::TempDir &dir) {
  std::string text = "P6\n16 8\n255\n";
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      // Pixel (0, 0) is white and (1, 0) is not, which the test of keyed files relies on. The
      // other pixels cannot be white by accident, as their red is at most 15 * 16 = 240.
      bool white = (x + y * 16) % 3 == 0;
      text += char(white ? 255 : x * 16);
      text += char(white ? 255 : y * 30);
      text += char(white ? 255 : 200 - x * 5);
    }
  return dir.Write("white.ppm", text);
}

// The pixels of a binary PPM (P6) or PGM (P5) file of 8-bit samples as RGB
// bytes; empty when the file is not one.
std::vector<uint8_t> ReadPnmAsRgb(const std::string &path) {
  std::string s = testsupport::TempDir::Read(path);
  if (s.size() < 2 || s[0] != 'P' || (s[1] != '5' && s[1] != '6')) return {};
  const int32_t channels = s[1] == '6' ? 3 : 1;
  size_t at = 2;
  int32_t fields[3] = {};
  // Reads width, height and maximum sample value in that order. Header comments are not
  // understood: a '#' where a digit is expected gives an empty result.
  for (int32_t &field : fields) {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    size_t end = at;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    if (end == at) return {};
    field = std::atoi(s.substr(at, end - at).c_str());
    at = end;
  }
  ++at; // the one white space before the samples
  const size_t count = size_t(fields[0]) * size_t(fields[1]);
  // The remaining bytes must match the sample count exactly, so a truncated file and one with
  // trailing data are both rejected.
  if (fields[2] != 255 || s.size() - at != count * channels) return {};
  std::vector<uint8_t> rgb;
  // A grey sample is written three times, so P5 and P6 files give output of the same size for the
  // same dimensions.
  for (size_t i = 0; i < count; ++i)
    for (int32_t k = 0; k < 3; ++k) rgb.push_back(uint8_t(s[at + i * channels + (channels == 3 ? k : 0)]));
  return rgb;
}

// ImageMagick's decoding of a file as RGBA bytes, applying the file's row
// order (TGA files record it instead of having their rows turned).
std::vector<uint8_t> Reference(const testsupport::TempDir &dir, const std::string &file) {
  std::string raw = dir / "reference.rgba";
  // An empty result on failure makes MaxDifference return -1, so a reference that could not be
  // made fails the comparison instead of passing as equal. The depth of 8 gives the one byte per
  // channel that the size check there expects.
  if (RunTool("convert", {file, "-auto-orient", "-depth", "8", "rgba:" + raw}) != ToolRun::Ok) return {};
  return ReadBytes(raw);
}

// Largest channel difference between the picture and RGBA reference bytes;
// -1 when the sizes differ.
int32_t MaxDifference(const Picture &picture, const std::vector<uint8_t> &rgba) {
  if (!picture.HasPixels() || rgba.size() != picture.PixelCount() * 4) return -1;
  int32_t worst = 0;
  // The picture holds packed ARGB values and the reference has its bytes in R, G, B, A order, so
  // the channels are paired by name rather than by position.
  for (size_t i = 0; i < picture.PixelCount(); ++i) {
    uint32_t c = picture.Pixels()[i];
    const uint8_t *r = &rgba[i * 4];
    for (auto [ours, theirs] : {std::pair{ArgbR(c), r[0]}, std::pair{ArgbG(c), r[1]}, std::pair{ArgbB(c), r[2]},
                                std::pair{ArgbA(c), r[3]}})
      worst = std::max(worst, std::abs(int32_t(ours) - int32_t(theirs)));
  }
  return worst;
}

} // namespace

TEST(PictureToolFiles, PngKindsLoadAsImageMagickDecodesThem) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePam(dir);
  struct Case {
    const char *name;
    std::vector<std::string> options;
    uint8_t colourType;
    uint8_t interlace;
  };
  // Colour types follow the PNG standard: 0 is grey, 2 RGB, 4 grey with alpha and 6 RGBA. The last
  // case repeats RGBA with interlacing, which changes the order of the stored pixels but not the
  // picture.
  const std::vector<Case> cases = {
      {"grey", {"-colorspace", "gray", "-alpha", "off", "-define", "png:color-type=0"}, 0, 0},
      {"greyAlpha", {"-colorspace", "gray", "-type", "GrayscaleAlpha", "-define", "png:color-type=4"}, 4, 0},
      {"rgb", {"-alpha", "off", "-define", "png:color-type=2"}, 2, 0},
      {"rgba", {"-define", "png:color-type=6"}, 6, 0},
      {"interlaced", {"-define", "png:color-type=6", "-interlace", "PNG"}, 6, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".png");
    std::vector<std::string> args = {src};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-define", "png:bit-depth=8", file});
    RUN_TOOL("convert", args);
    // The file is of the kind the case is about: depth 8, colour type and
    // interlace method as asked.
    std::vector<uint8_t> bytes = ReadBytes(file);
    // The highest offset read below is 28. After the 8-byte signature and the 8 bytes of chunk
    // length and type, IHDR holds width at 16, height at 20, bit depth at 24, colour type at 25
    // and interlace method at 28.
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], c.colourType);
    EXPECT_EQ(bytes[28], c.interlace);

    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.Height(), 8);
    EXPECT_FALSE(picture.Premultiplied());
    // PNG is lossless, so any difference at all is a decoding error.
    EXPECT_EQ(MaxDifference(picture, Reference(dir, file)), 0);
  }
}

// Files with a transparency key, as "-transparent" writes them, and grey
// files below 8 bits.
TEST(PictureToolFiles, KeyedAndNarrowGreyPngsLoadAsImageMagickDecodesThem) {
  testsupport::TempDir dir;
  // The source has no alpha of its own, so transparency in the keyed files comes from the white
  // key alone.
  std::string src = WriteSourceWithWhite(dir);
  struct Case {
    const char *name;
    std::vector<std::string> options;
    uint8_t depth;
    uint8_t colourType;
    bool keyed;
  };
  const std::vector<Case> cases = {
      {"greyKeyed", {"-colorspace", "gray", "-transparent", "white", "-define", "png:color-type=0"}, 8, 0, true},
      {"rgbKeyed", {"-transparent", "white", "-define", "png:color-type=2"}, 8, 2, true},
      {"grey1", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=1"}, 1, 0, false},
      {"grey2", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=2"}, 2, 0, false},
      {"grey4", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=4"}, 4, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".png");
    std::vector<std::string> args = {src};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // No common bit depth is appended here, because the narrow grey cases set their own.
    args.push_back(file);
    RUN_TOOL("convert", args);
    std::vector<uint8_t> bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(bytes[24], c.depth);
    EXPECT_EQ(bytes[25], c.colourType);
    // Searches the whole file for the name of the chunk that carries a transparency key. This
    // proves that keyed files store a key and that the others have none.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("tRNS") != std::string::npos, c.keyed);

    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(MaxDifference(picture, Reference(dir, file)), 0);
    if (c.keyed) {
      // The white pixel (0, 0) matches the key and becomes fully transparent, while its neighbour
      // (1, 0) stays opaque.
      EXPECT_EQ(ArgbA(picture.Pixel(0, 0)), 0);
      EXPECT_EQ(ArgbA(picture.Pixel(1, 0)), 255);
    }
  }
}

TEST(PictureToolFiles, PaletteAndSixteenBitPngsAreRefused) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePam(dir);
  struct Case {
    const char *name;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"palette", {"-define", "png:color-type=3", "-define", "png:bit-depth=8"}},
      {"rgba16", {"-define", "png:color-type=6", "-define", "png:bit-depth=16"}},
      {"grey16", {"-colorspace", "gray", "-alpha", "off", "-define", "png:color-type=0", "-define", "png:bit-depth=16"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".png");
    std::vector<std::string> args = {src};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file);
    RUN_TOOL("convert", args);
    Picture picture;
    // The refusal is tested twice: through Picture, which must stay empty, and below through the
    // PNG format object, whose result carries the reason.
    EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_EQ(picture.Width(), 0);
    int32_t w = 1, h = 1;
    // Starts with one element, so the final check for emptiness shows that a failed load clears
    // the caller's buffer.
    std::vector<uint32_t> pixels{1};
    QIFStream in;
    in.Open(file.c_str());
    PictureResult result = GPictureFormatPNG.Load(in, w, h, pixels);
    EXPECT_TRUE(result.IsFailed());
    // rfind with position 0 tests whether the reason starts with this text. What follows the
    // prefix is not compared.
    EXPECT_EQ(result.Reason().rfind("palette and 16-bit PNG pictures are not supported; write it with 8 bits per "
                                    "channel, RGB or RGBA, e.g. with ImageMagick: convert in.png -depth 8 PNG24:",
                                    0),
              0u)
        << result.Reason();
    EXPECT_TRUE(pixels.empty());
  }
}

TEST(PictureToolFiles, UncompressedTgasLoadInTheirRowOrder) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePam(dir);
  struct Case {
    const char *name;
    std::vector<std::string> options;
    uint8_t depth;
    uint8_t descriptor;
  };
  // ImageMagick writes bottom-up files unless told the picture's origin is
  // at the top.
  const std::vector<Case> cases = {
      {"bottomUp32", {}, 32, 0x08},
      {"topDown32", {"-orient", "TopLeft"}, 32, 0x28},
      {"bottomUp24", {"-alpha", "off"}, 24, 0x00},
      {"topDown24", {"-alpha", "off", "-orient", "TopLeft"}, 24, 0x20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".tga");
    std::vector<std::string> args = {src};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-compress", "none", file});
    RUN_TOOL("convert", args);
    std::vector<uint8_t> bytes = ReadBytes(file);
    // A TGA header takes 18 bytes. Byte 2 is the image type, where 2 means uncompressed true
    // colour, byte 16 the bits per pixel and byte 17 the descriptor.
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[16], c.depth);
    EXPECT_EQ(bytes[17], c.descriptor);

    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(MaxDifference(picture, Reference(dir, file)), 0);
  }
}

TEST(PictureToolFiles, RunLengthTgaIsRefused) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePam(dir);
  std::string file = dir / "rle.tga";
  RUN_TOOL("convert", {src, "-compress", "RLE", file});
  // Type 10 is run-length encoded true colour. The check makes sure that the refusal below is
  // about the compression, not about a file the tool wrote uncompressed.
  ASSERT_EQ(ReadBytes(file).at(2), 10);
  Picture picture;
  EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
  EXPECT_FALSE(picture.HasPixels());
}

TEST(PictureToolFiles, CjpegFilesLoadCloseToImageMagick) {
  testsupport::TempDir dir;
  // Both sides are powers of two, which the JPEG reader requires; a later test covers a width that
  // is not.
  std::string src = WriteSourcePpm(dir, "src.ppm", 32, 16);
  struct Case {
    const char *name;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"baseline", {"-quality", "90"}},
      {"progressive", {"-quality", "75", "-progressive"}},
      {"grey", {"-grayscale"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".jpg");
    std::vector<std::string> args = c.options;
    // cjpeg takes its switches before the input file, so the source comes last, unlike in the
    // convert calls.
    args.insert(args.end(), {"-outfile", file, src});
    RUN_TOOL("cjpeg", args);
    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(picture.Width(), 32);
    EXPECT_EQ(picture.Height(), 16);
    int32_t diff = MaxDifference(picture, Reference(dir, file));
    // MaxDifference reports a size mismatch or missing pixels as -1, which the upper bound alone
    // would accept. The tolerance of 2 covers differences between two decoders of the same file,
    // not the loss from compression, because the source picture is not compared.
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, 2);
    // After a load the JPEG library must have no users left and be unloaded again.
    EXPECT_EQ(JpegLibraryUsers(), 0);
    EXPECT_FALSE(JpegLibraryLoaded());
  }
}

// Every kind of file cjpeg writes loads exactly as djpeg decodes it.
TEST(PictureToolFiles, CjpegKindsLoadEqualToDjpeg) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePpm(dir, "src.ppm", 32, 16);
  struct Case {
    const char *name;
    std::vector<std::string> options;
  };
  // The kinds vary the entropy coding, the scan order, the chroma sampling and the restart
  // markers, each of which the decoder has to handle separately.
  const std::vector<Case> cases = {
      {"baseline", {"-quality", "90"}},
      {"progressive", {"-quality", "75", "-progressive"}},
      {"arithmetic", {"-arithmetic"}},
      {"grey", {"-grayscale"}},
      {"444", {"-sample", "1x1"}},
      {"422", {"-sample", "2x1"}},
      {"restarts", {"-restart", "1B"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".jpg");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-outfile", file, src});
    RUN_TOOL("cjpeg", args);
    std::string decoded = dir / (std::string(c.name) + ".pnm");
    RUN_TOOL("djpeg", {"-outfile", decoded, file});
    std::vector<uint8_t> rgb = ReadPnmAsRgb(decoded);
    // The grey case has this size too, since ReadPnmAsRgb expands its single channel to three.
    ASSERT_EQ(rgb.size(), 32u * 16 * 3);
    std::vector<uint8_t> rgba;
    // The PNM output has no alpha, so 255 is added to every pixel, which also requires the loaded
    // picture to be fully opaque.
    for (size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});

    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(MaxDifference(picture, rgba), 0);
  }
}

// A CMYK file as ImageMagick writes it (inverted components, Adobe marker)
// loads as ImageMagick shows it in RGB.
TEST(PictureToolFiles, CmykJpegLoadsAsImageMagickRendersIt) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePpm(dir, "src.ppm", 32, 16);
  std::string file = dir / "cmyk.jpg";
  RUN_TOOL("convert", {src, "-colorspace", "CMYK", "-quality", "95", file});
  std::vector<uint8_t> bytes = ReadBytes(file);
  JpegLayer::Properties props;
  ASSERT_EQ(JpegLayer::Init(&props), JpegLayer::Ok);
  // The properties point into the vector, so bytes has to stay alive and unchanged until Free.
  props.bytes = bytes.data();
  props.byteCount = uint32_t(bytes.size());
  // Reads the file's parameters without decoding the picture, which is enough to confirm four
  // channels. Init comes before the source is set, and Free ends the use of the properties.
  ASSERT_EQ(JpegLayer::Read(&props, JpegLayer::ReadBufferParams), JpegLayer::Ok);
  EXPECT_EQ(props.imageChannels, 4);
  // ImageMagick stores the components as YCCK.
  EXPECT_TRUE(props.imageColour == JpegLayer::ImageColour::Cmyk || props.imageColour == JpegLayer::ImageColour::Ycck);
  EXPECT_EQ(JpegLayer::Free(&props), JpegLayer::Ok);

  std::string raw = dir / "cmyk.rgba";
  // Reference is not used here because the CMYK data must first be converted to sRGB; without
  // that, the raw output would not be comparable with the loaded picture.
  RUN_TOOL("convert", {file, "-colorspace", "sRGB", "-depth", "8", "rgba:" + raw});
  Picture picture;
  ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
  int32_t diff = MaxDifference(picture, ReadBytes(raw));
  EXPECT_GE(diff, 0);
  EXPECT_LE(diff, 1);
  EXPECT_FALSE(picture.Premultiplied());
}

TEST(PictureToolFiles, JpegWhoseSidesAreNotPowersOfTwoFails) {
  testsupport::TempDir dir;
  // The height of 16 is a power of two and the width of 24 is not, so one unsuitable side is
  // enough for the refusal.
  std::string src = WriteSourcePpm(dir, "odd.ppm", 24, 16);
  std::string file = dir / "odd.jpg";
  RUN_TOOL("cjpeg", {"-outfile", file, src});
  Picture picture;
  EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
  EXPECT_FALSE(picture.HasPixels());
  // A failed load must release the JPEG library just as a successful one does.
  EXPECT_EQ(JpegLibraryUsers(), 0);
  EXPECT_FALSE(JpegLibraryLoaded());
}

TEST(PictureToolFiles, DdsFilesOfImageMagickAndNvcompressLoad) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePam(dir);
  std::string png = dir / "src32.png";
  // The prefix png32 forces RGBA output, so both programs start from the same picture with its
  // alpha channel intact.
  RUN_TOOL("convert", {src, "png32:" + png});
  struct Case {
    const char *name;
    const char *program;
    std::vector<std::string> options; // the input and output are added
    const char *fourCC;
  };
  // BC1, BC2 and BC3 are the newer names of DXT1, DXT3 and DXT5, which is why the nvcompress cases
  // expect the older codes in the header.
  const std::vector<Case> cases = {
      {"im-dxt1", "convert", {"-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0"}, "DXT1"},
      {"im-dxt5", "convert", {"-define", "dds:compression=dxt5", "-define", "dds:mipmaps=0"}, "DXT5"},
      {"nv-bc1", "nvcompress", {"-nocuda", "-nomips", "-bc1"}, "DXT1"},
      {"nv-bc2", "nvcompress", {"-nocuda", "-alpha", "-bc2"}, "DXT3"},
      {"nv-bc3", "nvcompress", {"-nocuda", "-alpha", "-bc3"}, "DXT5"},
      // Uncompressed 32-bit ARGB (no four-character code).
      {"nv-rgb", "nvcompress", {"-nocuda", "-nomips", "-alpha", "-rgb"}, "\0\0\0\0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".dds");
    std::vector<std::string> args;
    // The two programs order their arguments differently: convert wants the input before the
    // options, nvcompress wants it after them.
    if (std::string(c.program) == "convert") {
      args = {png};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(file);
    } else {
      args = c.options;
      args.insert(args.end(), {png, file});
    }
    RUN_TOOL(c.program, args);
    std::vector<uint8_t> bytes = ReadBytes(file);
    // A DDS file starts with a 4-byte magic and a 124-byte header, 128 bytes in all, and its
    // four-character code is at offset 84.
    ASSERT_GT(bytes.size(), 128u);
    // The explicit length of 4 keeps the zero bytes of the uncompressed case. Built from the
    // pointer alone, the expected string would end at the first zero and be empty.
    EXPECT_EQ(std::string(bytes.begin() + 84, bytes.begin() + 88), std::string(c.fourCC, 4));

    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.Height(), 8);
    EXPECT_FALSE(picture.Premultiplied());
    // Block decoders may round the interpolated colours differently.
    int32_t diff = MaxDifference(picture, Reference(dir, file));
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, 3);
    // Further levels of the file are not read.
    EXPECT_TRUE(picture.Load(file.c_str(), 1).IsFailed());
  }
}
