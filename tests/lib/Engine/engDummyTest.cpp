// The engine without rendering and its header-only textures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "El/QStream/qbank.hpp"
#include "bankFixtures.hpp"
#include "img/zolvatex/textureFile.hpp"

using banktest::DummyEngineScope;
using banktest::FrameLines;

TEST(EngineDummy, FixedDeviceAnswers) {
  EngineDummy engine;
  EXPECT_EQ(engine.GetDeviceWidth(), 160);
  EXPECT_EQ(engine.GetDeviceHeight(), 120);
  EXPECT_EQ(engine.RefreshRate(), 0);
  EXPECT_EQ(engine.GetDeviceName(), RString("No"));
  EXPECT_TRUE(engine.CanCreateTexturesInBackground());
  EXPECT_NE(engine.TextBank(), nullptr);
}

TEST(EngineDummy, VideoSettingsAreStored) {
  EngineDummy engine;
  EXPECT_TRUE(engine.IsWindowed());
  EXPECT_EQ(engine.GetQualityLevelK(), 1);
  EXPECT_TRUE(engine.SetWindowed(false));
  // The four quality levels get four different values, so a getter that returned another level's
  // field would fail at its own index in the loop below.
  engine.SetQualityLevelA(2), engine.SetQualityLevelB(1), engine.SetQualityLevelK(4), engine.SetQualityLevelD(3);
  engine.SetAnisotropyLevel(2), engine.SetPostprocessLevel(1);
  EXPECT_FALSE(engine.IsWindowed());
  const int32_t levels[] = {engine.GetQualityLevelA(), engine.GetQualityLevelB(), engine.GetQualityLevelK(),
                            engine.GetQualityLevelD(), engine.GetAnisotropyLevel(), engine.GetPostprocessLevel()};
  const int32_t expected[] = {2, 1, 4, 3, 2, 1};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(levels[i], expected[i]) << i;
  // The screen and the gamma stay as the engine without rendering has them.
  EXPECT_TRUE(engine.SetVideoMode(1024, 768, 32));
  EXPECT_EQ(engine.Width(), 160);
  engine.SetGamma(2.0f);
  EXPECT_EQ(engine.GetGamma(), 1.0f);
}

// A released texture of a bank other than the engine's waits in its own
// bank's cache: the engine's cache must not delete it after its bank is gone.
TEST(TextureDummy, ReleasedTextureWaitsInItsOwnBank) {
  // Declared before the other bank, so the engine's bank outlives it and can still be flushed at
  // the end.
  DummyEngineScope scope;
  {
    TextBankDummy other;
    // A plain pointer does not keep the texture alive. It can be used after the inner block
    // because the bank's cache still holds the released texture.
    Texture *raw = nullptr;
    {
      // This reference ends with the inner block, so the release happens while both banks exist
      // and either cache could take the texture.
      Ref<Texture> texture = other.Load("data\\other.paa");
      raw = texture.GetRef();
    }
    // A texture found in a bank's cache gives a list index of 0 or more, and one that is not there
    // gives a negative number.
    EXPECT_GE(other.UnusedListOf(raw), 0);
    EXPECT_LT(scope.Bank()->UnusedListOf(raw), 0);
  }
  // By now the other bank and its texture are gone. Had the texture been put into this cache, the
  // flush would reach freed memory.
  scope.Bank()->FlushUnused();
}

TEST(TextureDummy, MissingFileHasNoSourceAndTinyTexturesNoLevels) {
  DummyEngineScope scope;
  // Loading a missing file still yields a texture object, so callers recognise it by its unknown
  // format and zero sizes, not by a null reference.
  Ref<Texture> missing = scope.Bank()->Load("data\\missing.paa");
  EXPECT_EQ(missing->GetFormat(), PacUnknown);
  EXPECT_EQ(missing->Width(0), 0);
  EXPECT_EQ(missing->Height(0), 0);
  EXPECT_EQ(missing->GetTimeStamp(), 0u);
  EXPECT_EQ(missing->MipmapCount(), 8);
  EXPECT_EQ(missing->GetSourceClass(), 7);

  scope.WriteTexture("data/one.paa", 1, 1);
  Ref<Texture> one = scope.Bank()->Load("data\\one.paa");
  auto *dummy = static_cast<TextureDummy *>(one.GetRef());
  EXPECT_EQ(dummy->UsableLevels(), 0);
  // Levels 4, 2 and 1: counting stops before the 1 x 1 level.
  scope.WriteTexture("data/four.paa", 4, 4);
  Ref<Texture> four = scope.Bank()->Load("data\\four.paa");
  EXPECT_EQ(static_cast<TextureDummy *>(four.GetRef())->UsableLevels(), 2);
}

TEST(TextureDummy, ConverterWrittenFileGivesSizesFormatAndTimeStamp) {
  DummyEngineScope scope;
  pactest::Bytes file = pactest::WriteWith(zolvatex::WriteTextureARGB4444, pactest::Pattern(16, 8));
  ASSERT_FALSE(file.empty());
  scope.dir.Write("data/t_co.paa", std::string(file.begin(), file.end()));
  Ref<Texture> t = scope.Bank()->Load("data\\t_co.paa");
  EXPECT_EQ(t->Width(0), 16);
  // The height asked for level 3 is still that of the top level: 8, where halving three times
  // would give 1.
  EXPECT_EQ(t->Height(3), 8);
  EXPECT_EQ(t->AreaOfLevel(0), 128);
  EXPECT_EQ(t->GetFormat(), PacARGB4444);
  EXPECT_EQ(t->GetTimeStamp(), QIFStreamB::TimeStamp("data\\t_co.paa"));
  EXPECT_NE(t->GetTimeStamp(), 0u);
  // Halving 16 x 8 gives 8 x 4, 4 x 2 and then 2 x 1. The three sizes with both sides above 1 are
  // counted.
  EXPECT_EQ(static_cast<TextureDummy *>(t.GetRef())->UsableLevels(), 3);
  RefArray<Texture> listed;
  scope.Bank()->ListTextures(listed);
  ASSERT_EQ(listed.Size(), 1);
  EXPECT_EQ(listed[0].GetRef(), t.GetRef());
}

TEST(TextureDummy, ProceduralArgbIsAnUnsupportedFormatKept) {
  DummyEngineScope scope;
  FrameLines log;
  Ref<Texture> t = scope.Bank()->Load("#(argb,8,8,3)color(1,0,0,1)");
  EXPECT_EQ(t->GetFormat(), PacARGB8888);
  EXPECT_EQ(log.Count("log: Unsupported source format 5"), 1) << ::testing::PrintToString(log.lines);
}

TEST(TextureDummy, CopyLevelInRefusesARectangleThatIsNotTheLevel) {
  DummyEngineScope scope;
  scope.WriteTexture("data/c.paa", 4, 4);
  Ref<Texture> t = scope.Bank()->Load("data\\c.paa");
  ASSERT_EQ(t->Width(0), 4);
  // Created after the load, so the exact comparison below holds just the lines of the refused
  // copy.
  FrameLines log;
  // Memory for a 2 x 2 rectangle with guard bytes behind it.
  std::vector<uint8_t> memory(2 * 2 * 2 + 16, 0xAB);
  // Here x is 1 instead of 0, and w and h are 2 instead of 4, while y is 0 as required. The checks
  // go on after a failure, so one call logs three messages.
  EXPECT_FALSE(t->CopyLevelIn(0, 1, 0, 2, 2, PacARGB4444, memory.data()));
  const std::vector<std::string> expected = {
      "error: LIB\\engDummy(335) : Assertion failed 'x==0'",
      "error: LIB\\engDummy(337) : Assertion failed 'w==mip._w'",
      "error: LIB\\engDummy(338) : Assertion failed 'h==mip._h'",
  };
  EXPECT_EQ(log.lines, expected);
  // The first 8 bytes must be untouched as well as the 16 guard bytes: a refused copy writes
  // nothing at all.
  for (uint8_t b : memory) EXPECT_EQ(b, 0xAB);

  std::vector<uint8_t> level(4 * 4 * 2, 0);
  EXPECT_TRUE(t->CopyLevelIn(0, 0, 0, 4, 4, PacARGB4444, level.data()));
  // Texels are 16 bits with the low byte first: 0x34 | 0x12 << 8 gives 0x1234.
  EXPECT_EQ(level[0] | level[1] << 8, 0x1234);
}
