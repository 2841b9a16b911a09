// Pictures written by other programs (ImageMagick's convert, cjpeg,
// nvcompress) at test time, read by our readers and compared with
// ImageMagick's own decoding of the same file. A test skips itself when a
// tool is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Es/Platform/process.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "tests/support/tempDir.hpp"

using namespace zolvatex;

namespace {

enum class ToolRun { Missing, Failed, Ok };

ToolRun RunTool(const std::string &program, const std::vector<std::string> &arguments) {
  Platform::Process process;
  if (!Platform::SpawnProcess(program, arguments, process)) return ToolRun::Missing;
  uint32_t code = 0;
  if (Platform::WaitProcess(process, 120000, code) != Platform::WaitResult::Exited) return ToolRun::Failed;
  // A program that cannot be started in the child reports 127.
  if (code == 127) return ToolRun::Missing;
  return code == 0 ? ToolRun::Ok : ToolRun::Failed;
}

#define RUN_TOOL(program, ...)                                                                                      \
  do {                                                                                                             \
    ToolRun run_ = RunTool(program, __VA_ARGS__);                                                                      \
    if (run_ == ToolRun::Missing) GTEST_SKIP() << program << " is not installed";                                 \
    ASSERT_EQ(run_, ToolRun::Ok) << program << " failed";                                                          \
  } while (0)

std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::string s = testsupport::TempDir::Read(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A 16x8 RGBA source with every kind of alpha (0, partial, 255) and colours
// that differ in every channel.
std::string WriteSourcePam(const testsupport::TempDir &dir, int32_t w = 16, int32_t h = 8) {
  std::string text = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  static const uint8_t alphas[4] = {255, 0, 128, 200};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      text += char(x * 255 / (w - 1));
      text += char(y * 255 / (h - 1));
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

// ImageMagick's decoding of a file as RGBA bytes, applying the file's row
// order (TGA files record it instead of having their rows turned).
std::vector<uint8_t> Reference(const testsupport::TempDir &dir, const std::string &file) {
  std::string raw = dir / "reference.rgba";
  if (RunTool("convert", {file, "-auto-orient", "-depth", "8", "rgba:" + raw}) != ToolRun::Ok) return {};
  return ReadBytes(raw);
}

// Largest channel difference between the picture and RGBA reference bytes;
// -1 when the sizes differ.
int32_t MaxDifference(const Picture &picture, const std::vector<uint8_t> &rgba) {
  if (!picture.HasPixels() || rgba.size() != picture.PixelCount() * 4) return -1;
  int32_t worst = 0;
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
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], c.colourType);
    EXPECT_EQ(bytes[28], c.interlace);

    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.Height(), 8);
    EXPECT_FALSE(picture.Premultiplied());
    EXPECT_EQ(MaxDifference(picture, Reference(dir, file)), 0);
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
    EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_EQ(picture.Width(), 0);
    int32_t w = 1, h = 1;
    std::vector<uint32_t> pixels{1};
    QIFStream in;
    in.Open(file.c_str());
    PictureResult result = GPictureFormatPNG.Load(in, w, h, pixels);
    EXPECT_TRUE(result.IsFailed());
    EXPECT_EQ(result.Reason(), "palette and 16-bit PNG pictures are not supported");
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
  ASSERT_EQ(ReadBytes(file).at(2), 10);
  Picture picture;
  EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
  EXPECT_FALSE(picture.HasPixels());
}

TEST(PictureToolFiles, CjpegFilesLoadCloseToImageMagick) {
  testsupport::TempDir dir;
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
    args.insert(args.end(), {"-outfile", file, src});
    RUN_TOOL("cjpeg", args);
    Picture picture;
    ASSERT_TRUE(picture.Load(file.c_str(), 0).Ok());
    EXPECT_EQ(picture.Width(), 32);
    EXPECT_EQ(picture.Height(), 16);
    int32_t diff = MaxDifference(picture, Reference(dir, file));
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, 2);
    EXPECT_EQ(JpegLibraryUsers(), 0);
    EXPECT_FALSE(JpegLibraryLoaded());
  }
}

TEST(PictureToolFiles, JpegWhoseSidesAreNotPowersOfTwoFails) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePpm(dir, "odd.ppm", 24, 16);
  std::string file = dir / "odd.jpg";
  RUN_TOOL("cjpeg", {"-outfile", file, src});
  Picture picture;
  EXPECT_TRUE(picture.Load(file.c_str(), 0).IsFailed());
  EXPECT_FALSE(picture.HasPixels());
  EXPECT_EQ(JpegLibraryUsers(), 0);
  EXPECT_FALSE(JpegLibraryLoaded());
}

TEST(PictureToolFiles, DdsFilesOfImageMagickAndNvcompressLoad) {
  testsupport::TempDir dir;
  std::string src = WriteSourcePam(dir);
  std::string png = dir / "src32.png";
  RUN_TOOL("convert", {src, "png32:" + png});
  struct Case {
    const char *name;
    const char *program;
    std::vector<std::string> options; // the input and output are added
    const char *fourCC;
  };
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
    ASSERT_GT(bytes.size(), 128u);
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
