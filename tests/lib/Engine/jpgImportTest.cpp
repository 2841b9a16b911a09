/*
 * Checks how JPEG files become texture levels, from the header to 16-bit texels. The tests write
 * their pictures into a temporary directory, open them through a source or the factory, and let
 * that call fill an array of level records, which then describe the size and format a decode has
 * to match. Refusals show as a false or null result, mostly with a log line naming the reason. The
 * decoding library is shared by live sources through a use count, which should be back at 0 once
 * they are gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "lib/Engine/jpgImport.hpp"
#include "tests/img/zolvatex/pictureFixtures.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

using zolvatex::testfixtures::EncodeJpeg;

namespace {

// Writes a JPEG of a single colour and returns its path. A flat picture comes through the lossy
// coding almost unchanged, so decoded texels can be compared with the input colour.
std::string Flat(const testsupport::TempDir &dir, const char *name, int w, int h, uint8_t r = 200, uint8_t g = 100,
                 uint8_t b = 40) {
  return dir.Write(name, EncodeJpeg(w, h, 3, JCS_RGB, JCS_YCbCr, [=](int32_t, int32_t, int32_t k) {
                     return k == 0 ? r : k == 1 ? g : b;
                   }));
}

} // namespace

TEST(JpegSource, LevelCounts) {
  testsupport::TempDir dir;
  const struct {
    int w, h;
    int reported, prepared;
  } cases[] = {{512, 256, 4, 6}, {16, 16, 4, 2}, {1, 1, 1, 0}, {8, 32, 4, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    std::string file = Flat(dir, "p.jpg", c.w, c.h);
    TextureSourceJPEG source(file.c_str());
    PacLevelMem levels[16];
    ASSERT_TRUE(source.Init(levels, 16));
    EXPECT_EQ(source.GetMipmapCount(), c.reported);
    EXPECT_EQ(source.PreparedLevels(), c.prepared);
    if (c.prepared > 1) {
      EXPECT_EQ(levels[1]._w, c.w / 2);
    }
  }
  EXPECT_EQ(JpegLibrary::UseCount(), 0);
}

TEST(JpegSource, RefusedPictures) {
  testsupport::TempDir dir;
  testsupport::DebugCapture log;
  std::string odd = Flat(dir, "odd.jpg", 640, 480);
  TextureSourceJPEG source(odd.c_str());
  PacLevelMem levels[16];
  EXPECT_FALSE(source.Init(levels, 16));
  EXPECT_TRUE(log.Has("dimensions 640x480 not 2^n"));

  std::string cmyk = dir.Write("cmyk.jpg", EncodeJpeg(16, 16, 4, JCS_CMYK, JCS_CMYK, [](int32_t, int32_t, int32_t k) {
                                 return uint8_t(40 * k);
                               }));
  log.Clear();
  EXPECT_EQ(TextureSourceJPEGFactoryInstance()->Create(cmyk.c_str(), levels, 16), nullptr);
  EXPECT_TRUE(log.Has("Lib/jpgImport(263) : Unsupported")) << log.Text();
  // The refused 640x480 source is still in scope here, so a failed Init must not keep the library
  // in use.
  EXPECT_EQ(JpegLibrary::UseCount(), 0);

  std::string junk = dir.Write("junk.jpg", "not a picture at all");
  log.Clear();
  EXPECT_EQ(TextureSourceJPEGFactoryInstance()->Create(junk.c_str(), levels, 16), nullptr);
  EXPECT_TRUE(log.Has("Cannot read JPG file header from"));
  EXPECT_EQ(TextureSourceJPEGFactoryInstance()->Create((dir / "missing.jpg").c_str(), levels, 16), nullptr);
  EXPECT_EQ(JpegLibrary::UseCount(), 0);
}

TEST(JpegSource, LibraryLoadedOnceForLiveSources) {
  testsupport::TempDir dir;
  std::string file = Flat(dir, "a.jpg", 16, 16);
  testsupport::DebugCapture log;
  PacLevelMem levels[16];
  {
    std::unique_ptr<ITextureSource> a(TextureSourceJPEGFactoryInstance()->Create(file.c_str(), levels, 16));
    std::unique_ptr<ITextureSource> b(TextureSourceJPEGFactoryInstance()->Create(file.c_str(), levels, 16));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(JpegLibrary::UseCount(), 2);
    // With b still alive, destroying a must not unload the library. The end of the block destroys
    // b, and the log is read only after that.
    a.reset();
    EXPECT_FALSE(log.Has("JPGLibrary unloaded"));
  }
  std::string text = log.Text();
  // Equal first and last positions mean at most one occurrence, and the npos checks rule out none.
  // The search for "loaded" cannot hit "unloaded", because the word must directly follow the
  // space.
  EXPECT_EQ(text.find("JPGLibrary loaded"), text.rfind("JPGLibrary loaded"));
  EXPECT_NE(text.find("JPGLibrary loaded"), std::string::npos);
  EXPECT_NE(text.find("JPGLibrary unloaded"), std::string::npos);
  EXPECT_EQ(text.find("JPGLibrary unloaded"), text.rfind("JPGLibrary unloaded"));

  log.Clear();
  // The setting outlives this test, so the old value is kept and put back at the end. It is
  // changed while no source is alive and the library has been unloaded.
  JpegLayer::Availability previous = JpegLayer::SetAvailability(JpegLayer::Availability::Missing);
  EXPECT_EQ(TextureSourceJPEGFactoryInstance()->Create(file.c_str(), levels, 16), nullptr);
  EXPECT_TRUE(log.Has("No jpg import library found"));
  JpegLayer::SetAvailability(JpegLayer::Availability::NoEntryPoints);
  EXPECT_EQ(TextureSourceJPEGFactoryInstance()->Create(file.c_str(), levels, 16), nullptr);
  EXPECT_TRUE(log.Has("Required JPG functions not found."));
  JpegLayer::SetAvailability(previous);
  EXPECT_EQ(JpegLibrary::UseCount(), 0);
}

TEST(JpegSource, LevelsDecodeIntoTheRecordsFormat) {
  testsupport::TempDir dir;
  std::string file = Flat(dir, "flat.jpg", 32, 16, 200, 100, 40);
  TextureSourceJPEG source(file.c_str());
  PacLevelMem levels[16];
  ASSERT_TRUE(source.Init(levels, 16));
  ASSERT_EQ(source.PreparedLevels(), 2);
  for (int level = 0; level < 2; ++level) {
    for (int32_t format : {PacRGB565, PacARGB1555}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " format " << format);
      PacLevelMem mip = levels[level];
      mip._dFormat = uint8_t(format);
      // Four extra texels of 0xABCD reveal a write past the end of the level.
      std::vector<uint16_t> texels(size_t(mip._w) * mip._h + 4, 0xABCD);
      ASSERT_TRUE(source.GetMipmapData(texels.data(), mip, level));
      for (size_t k = mip._w * mip._h; k < texels.size(); ++k) EXPECT_EQ(texels[k], 0xABCD);
      const uint16_t t = texels[5];
      const int r = format == PacRGB565 ? (t >> 11) : ((t >> 10) & 31);
      const int g = format == PacRGB565 ? ((t >> 5) & 63) : ((t >> 5) & 31);
      const int b = t & 31;
      // One step of tolerance covers coding loss and rounding. 200, 100, 40 should come out near
      // 25, 25, 5 in RGB565 and 25, 12, 5 in ARGB1555.
      EXPECT_LE(std::abs(r - 200 / 8), 1);
      EXPECT_LE(std::abs(g - (format == PacRGB565 ? 100 / 4 : 100 / 8)), 1);
      EXPECT_LE(std::abs(b - 40 / 8), 1);
      if (format == PacARGB1555) {
        EXPECT_TRUE(t & 0x8000);
      }
    }
  }
  testsupport::DebugCapture log;
  std::vector<uint16_t> memory(64, 0x1111);
  // Level 2 was not prepared: its record does not describe the decoded size.
  PacLevelMem unprepared;
  unprepared.Reset();
  EXPECT_FALSE(source.GetMipmapData(memory.data(), unprepared, 2));
  EXPECT_TRUE(log.Has("_prop.DIBWidth==mip._w"));
  // Level 1 decoded into memory sized for level 2's record: refused.
  PacLevelMem small = levels[1];
  // Level 1 decodes to 16 x 8 = 128 texels, twice what memory holds, so the refusal has to come
  // before anything is written.
  small._w = 4, small._h = 2;
  EXPECT_FALSE(source.GetMipmapData(memory.data(), small, 1));
  for (uint16_t t : memory) EXPECT_EQ(t, 0x1111);
  EXPECT_FALSE(source.GetMipmapData(memory.data(), levels[0], 4));
  EXPECT_TRUE(log.Has("Unsupported JPG mipmap (4) in"));
}
