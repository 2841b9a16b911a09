// The hints list read from configuration text, the lookup by file name, the
// configuration check through the registry and the texture information list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "img/zolvatex/textureConverter.hpp"
#include "img/zolvatex/textureHints.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

using namespace zolvatex;

namespace {

// Replaces the current list with the one in the text. The converter is initialised first. A parse
// error ends this helper but not the calling test, which then goes on with the list as it was.
void LoadHints(const std::string &text) {
  InitTextureConverter();
  ParamFile file;
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "hints.cfg"), 0);
  LoadTextureHintsList(file);
}

// Points the registry store at a file of the test for the scope.
class RegistryScope {
public:
  RegistryScope(const testsupport::TempDir &dir, const std::string &content) {
    const char *old = std::getenv("CT_REGISTRY");
    // _had tells a variable that was not set from one set to an empty text, so the destructor can
    // restore either state. The old value is copied at once because setenv may invalidate the
    // pointer from getenv.
    _had = old != nullptr;
    if (old) _old = old;
    std::string path = dir.Write("registry.txt", content);
    setenv("CT_REGISTRY", path.c_str(), 1);
  }
  ~RegistryScope() {
    if (_had) setenv("CT_REGISTRY", _old.c_str(), 1);
    else unsetenv("CT_REGISTRY");
  }

private:
  bool _had = false;
  std::string _old;
};

// Without an items count the classes inside are taken in the order of the text.
constexpr const char *TwoItems = R"(
class textureHints {
  class nohq { name = "*_nohq.*"; format = "DXT5"; };
  class all { name = "*"; format = "ARGB4444"; };
};
)";

// Both patterns match wall_nohq.paa, so the order decides. The path with the folder x_nohq.d would
// match the first pattern if the folder were not dropped.
TEST(TextureHints, FirstMatchingItemWinsByFileName) {
  LoadHints(TwoItems);
  ASSERT_EQ(TextureHintsList().size(), 2u);
  EXPECT_EQ(FindTextureHints("wall_nohq.paa")._format, TexFormat::DXT5);
  EXPECT_EQ(FindTextureHints("wall_co.paa")._format, TexFormat::ARGB4444);
  // Only the file name is matched: folders of either kind are dropped.
  EXPECT_EQ(FindTextureHints("/tmp/x_nohq.d/wall_co.paa")._format, TexFormat::ARGB4444);
  // Case does not matter in the match, and a backslash separates folders like a slash.
  EXPECT_EQ(FindTextureHints("data\\Wall_NOHQ.PAA")._format, TexFormat::DXT5);
  EXPECT_EQ(FindTextureHints("c:wall_nohq.paa")._format, TexFormat::DXT5);

  // The same two items in reverse order: the general pattern now wins although the other one is
  // closer.
  LoadHints(R"(
class textureHints {
  class all { name = "*"; format = "ARGB4444"; };
  class nohq { name = "*_nohq.*"; format = "DXT5"; };
};
)");
  EXPECT_EQ(FindTextureHints("wall_nohq.paa")._format, TexFormat::ARGB4444);
  // The list is shared by the whole program, so the tests empty it to leave nothing for the next
  // one.
  ClearTextureHintsList();
}

// Two sets of defaults are compared: an item that leaves out limitSize gets 4096, while a name
// that no item matches gets the default hints with 65536.
TEST(TextureHints, ItemDefaultsDifferFromTheDefaultHints) {
  LoadHints(R"(
class textureHints {
  items = 2;
  class Item0 { name = "*.paa"; };
  class Item1 { name = "big*"; limitSize = 512; enableDXT = 0; dynRange = 0; mipmapFilter = "NormalizeNormalMapFade";
                errorMetrics = "DistanceXY"; channelSwizzleA = "1-R"; channelSwizzleR = "1"; channelSwizzleG = "b";
                channelSwizzleB = "A"; virtualSwizzle = 0; autoreduce = 1; };
};
)");
  ASSERT_EQ(TextureHintsList().size(), 2u);
  const TextureHints &item = FindTextureHints("A.PAA");
  EXPECT_EQ(item._limitSize, 4096);
  EXPECT_TRUE(item._enableDXT);
  EXPECT_TRUE(item._virtualSwizzle);
  EXPECT_FALSE(item._autoreduce);
  // "wall" does not match "wall.paa": patterns cover the whole name.
  EXPECT_EQ(FindTextureHints("picture.tga")._limitSize, 65536);

  // big.tga does not end in .paa, so it passes the first item and reaches the second.
  const TextureHints &big = FindTextureHints("big.tga");
  EXPECT_EQ(big._limitSize, 512);
  EXPECT_FALSE(big._enableDXT);
  EXPECT_FALSE(big._enableDynRange);
  EXPECT_EQ(big._mipmapFilter, MipmapFilter::NormalizeNormalMapFade);
  EXPECT_EQ(big._errorMode, ErrorMetrics::DistanceXY);
  // The array order is alpha, red, green, blue. "1-R" means the inverted red, "1" the constant
  // one, and the lower-case "b" is accepted as blue.
  EXPECT_EQ(big._channelSwizzle[0], ChannelSwizzle::InvR);
  EXPECT_EQ(big._channelSwizzle[1], ChannelSwizzle::One);
  EXPECT_EQ(big._channelSwizzle[2], ChannelSwizzle::B);
  EXPECT_EQ(big._channelSwizzle[3], ChannelSwizzle::A);
  EXPECT_FALSE(big._virtualSwizzle);
  EXPECT_TRUE(big._autoreduce);
  ClearTextureHintsList();
}

// DXT9 is no known format. The transfer of item a stops there, but the item stays in the list with
// what it had so far, and item b is loaded as usual.
TEST(TextureHints, BadValueEndsOnlyThatItemsTransfer) {
  std::string log;
  {
    testsupport::DebugCapture capture;
    LoadHints(R"(
class textureHints {
  class a { name = "a*"; limitSize = 256; format = "DXT9"; errorMetrics = "Distance"; autoreduce = 1; };
  class b { name = "b*"; format = "DXT1"; };
};
)");
    log = capture.Text();
  }
  ASSERT_EQ(TextureHintsList().size(), 2u);
  const TextureHints &a = TextureHintsList()[0];
  EXPECT_EQ(a._name, "a*");
  EXPECT_EQ(a._limitSize, 256);               // before the failing key
  EXPECT_EQ(a._format, TexFormat::Default);   // the failing key
  EXPECT_EQ(a._errorMode, ErrorMetrics::Eye); // after it: a fresh item's values
  EXPECT_FALSE(a._autoreduce);
  EXPECT_EQ(TextureHintsList()[1]._format, TexFormat::DXT1);
  // The log has to name the key that failed, since the list itself does not show that a value was
  // refused.
  EXPECT_NE(log.find("ar.SerializeEnum(\"format\""), std::string::npos) << log;
  ClearTextureHintsList();
}

TEST(TextureHints, ItemCountIsBoundByTheClass) {
  // The class has two entries, items and Item0, so the list cannot grow past 2 whatever count the
  // text claims.
  LoadHints("class textureHints { items = 2000000000; class Item0 { name = \"x\"; }; };");
  EXPECT_LE(TextureHintsList().size(), 2u);
  EXPECT_EQ(TextureHintsList()[0]._name, "x");
  // A text without the class leaves an empty list, so the item loaded before is gone.
  LoadHints("class other {};");
  EXPECT_TRUE(TextureHintsList().empty());
}

TEST(TextureHintsConfig, CodesFromRegistryAndFile) {
  testsupport::TempDir dir;
  std::string pathText;
  {
    // With no registry value there is no file to name, so pathText receives the registry key,
    // which a message can show instead.
    RegistryScope registry(dir, "");
    EXPECT_EQ(LoadTextureHintsConfig(pathText), HintsConfigNoRegistry);
    EXPECT_EQ(pathText, "HKEY_LOCAL_MACHINE/Software\\Kelmstor\\Glimvane");
  }
  {
    // A value that is present but empty counts as missing.
    RegistryScope registry(dir, "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:\n");
    EXPECT_EQ(LoadTextureHintsConfig(pathText), HintsConfigNoRegistry);
  }
  std::string missing = dir / "none.cfg";
  {
    // The key is written with SOFTWARE in capitals here and is still found. The file it names does
    // not exist, so the code differs from the one for a missing value and pathText is the file.
    RegistryScope registry(dir, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmstor\\Glimvane]\nconfigPath=string:" + missing + "\n");
    EXPECT_EQ(LoadTextureHintsConfig(pathText), HintsConfigNotFound);
    EXPECT_EQ(pathText, missing);
  }
  // Version 8 is still accepted, 9 is reported as newer, and a file without a version is fine. A
  // file that exists but has no hints class gives the same code as a missing file.
  struct Case {
    const char *text;
    int32_t code;
  } cases[] = {
      {"convertVersion = 8; class textureHints { class a { name = \"*\"; format = \"P8\"; }; };", HintsConfigOk},
      {"convertVersion = 9; class textureHints { class a { name = \"*\"; format = \"P8\"; }; };", HintsConfigNewer},
      {"class textureHints { class a { name = \"*\"; format = \"P8\"; }; };", HintsConfigOk},
      {"// nothing\n", HintsConfigNotFound},
  };
  for (const Case &c : cases) {
    std::string cfg = dir.Write("hints.cfg", c.text);
    RegistryScope registry(dir, "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" + cfg + "\n");
    // Cleared before loading, so a list left by the previous case cannot make the format check
    // pass.
    ClearTextureHintsList();
    EXPECT_EQ(LoadTextureHintsConfig(pathText), c.code) << c.text;
    EXPECT_EQ(pathText, cfg);
    // The list is loaded also when the version is too new.
    if (c.code != HintsConfigNotFound) {
      EXPECT_EQ(FindTextureHints("x.paa")._format, TexFormat::P8) << c.text;
    }
  }
  // The installer's form of the value: the install folder, then the rest of
  // the path with backslashes.
  dir.Write("inst/zolvatex/Glimvar.cfg", "class textureHints { class a { name = \"*\"; format = \"P8\"; }; };");
  {
    // The division binds tighter than the plus, so the value is the folder path with the backslash
    // part appended. Loading has to open the file in spite of the mixed separators.
    RegistryScope registry(dir, "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" + dir / "inst" +
                                    "\\zolvatex\\Glimvar.cfg\n");
    ClearTextureHintsList();
    EXPECT_EQ(LoadTextureHintsConfig(pathText), HintsConfigOk);
    EXPECT_EQ(FindTextureHints("x.paa")._format, TexFormat::P8);
  }
  ClearTextureHintsList();
}

// Builds one 40-byte record: the name in the first 32 bytes, filled up with zeros, and the limit
// low byte first at 34 and 35. A limit of 256 gives the bytes 0 and 1. A name of 32 characters has
// no closing zero.
std::string Record(const std::string &name, int16_t limit) {
  std::string r(40, '\0');
  std::memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 32));
  r[34] = char(uint16_t(limit) & 0xFF);
  r[35] = char(uint16_t(limit) >> 8);
  return r;
}

TEST(TexInfo, ListReadFromRegistryFolderAndAppendedOnMiss) {
  testsupport::TempDir dir;
  std::string folder = (dir / "info");
  std::string fullName(32, 'n'); // a name that fills its 32 bytes
  // The file is 40 + 40 + 20 bytes long, so two records are read and the incomplete one is
  // ignored.
  std::string bin = dir.Write("info/TexInfo.bin", Record("Wall.paa", 256) + Record(fullName, 128) +
                                                      std::string(20, 'x')); // a part record at the end
  RegistryScope registry(dir, "[HKEY_LOCAL_MACHINE\\Software\\Pellor\\Sarnifex]\nFinal Txt Source=string:" + folder + "\n");
  ClearTexInfoList();
  EXPECT_EQ(FindTexInfoPath(), folder + "\\TexInfo.bin");
  LoadTexInfoList();
  ASSERT_EQ(TexInfoList().size(), 2u);
  EXPECT_EQ(TexInfoList()[1].name, fullName);
  // The folder and the case of the name are ignored in the lookup.
  EXPECT_EQ(TexInfoSizeLimit("/some/where/WALL.PAA"), 256);
  EXPECT_EQ(TexInfoSizeLimit(("data\\" + fullName).c_str()), 128);
  // A name that is not listed gets 1024 and is added to the list, so even a lookup changes its
  // size.
  EXPECT_EQ(TexInfoSizeLimit("other.paa"), 1024);
  ASSERT_EQ(TexInfoList().size(), 3u); // appended, in memory only
  EXPECT_EQ(TexInfoList()[2].name, "other.paa");

  // A file that is not newer than the list is not read again.
  Platform::FileInfo info;
  // The time is taken before the file is rewritten. Setting it back afterwards makes the new
  // content look unchanged, so the old limit 256 has to remain.
  ASSERT_TRUE(Platform::GetFileInfo(bin, info));
  dir.Write("info/TexInfo.bin", Record("Wall.paa", 64));
  ASSERT_TRUE(Platform::SetFileWriteTime(bin, info.times.lastWrite));
  LoadTexInfoList();
  EXPECT_EQ(TexInfoSizeLimit("wall.paa"), 256);
  // Moved past the remembered time, so the file is read again. The new list replaces the old one,
  // and the entry added for other.paa goes with it.
  ASSERT_TRUE(Platform::SetFileWriteTime(bin, info.times.lastWrite + 20000000));
  LoadTexInfoList();
  EXPECT_EQ(TexInfoList().size(), 1u);
  EXPECT_EQ(TexInfoSizeLimit("wall.paa"), 64);
  ClearTexInfoList();
}

TEST(TexInfo, NoKeyMeansNoList) {
  testsupport::TempDir dir;
  RegistryScope registry(dir, "");
  ClearTexInfoList();
  // Without the registry value the path is empty, and loading from it must leave the list empty
  // rather than fail.
  EXPECT_EQ(FindTexInfoPath(), "");
  LoadTexInfoList();
  EXPECT_TRUE(TexInfoList().empty());
}

} // namespace

namespace {

// The hints file the tool chain ships, loaded as the program loads it:
// through the registry value that names it.
TEST(TextureHintsConfig, ShippedFileGivesEachSuffixKindItsItem) {
  testsupport::TempDir dir;
  // The macro for the path comes from the build. The first literal is made a std::string because
  // two literals cannot be joined with a plus.
  RegistryScope registry(dir, std::string("[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:") +
                                  SHIPPED_HINTS_PATH + "\n");
  InitTextureConverter();
  // Starts after the converter is initialised, so the text holds what loading the hints reports.
  testsupport::DebugCapture capture;
  std::string pathText;
  ASSERT_EQ(LoadTextureHintsConfig(pathText), HintsConfigOk) << capture.Text();
  // Every item transferred whole: a key that fails is logged.
  EXPECT_FALSE(capture.Has("Serialize")) << capture.Text();
  ASSERT_FALSE(TextureHintsList().empty());
  // The catch-all has to be last: the first match wins, so items after it would never be reached.
  EXPECT_EQ(TextureHintsList().back()._name, "*");

  // The suffixes overlap in their letters, as in _no, _nohq and _nofhq or _smdi and _dtsmdi, so
  // the table shows that none is caught by the pattern of another with different settings.
  struct Case {
    const char *name;
    TexFormat format;
    MipmapFilter filter;
  } cases[] = {
      {"data\\wall_co.paa", TexFormat::DXT1, MipmapFilter::Default},
      {"wall_ca.paa", TexFormat::DXT5, MipmapFilter::Default},
      {"wall_no.paa", TexFormat::DXT5, MipmapFilter::NormalizeNormalMap},
      {"wall_nohq.paa", TexFormat::DXT5, MipmapFilter::NormalizeNormalMap},
      {"wall_nofhq.paa", TexFormat::DXT5, MipmapFilter::NormalizeNormalMapFade},
      {"wall_nshq.paa", TexFormat::DXT5, MipmapFilter::NormalizeNormalMapAlpha},
      {"wall_smdi.paa", TexFormat::DXT5, MipmapFilter::Default},
      {"wall_dtsmdi.paa", TexFormat::DXT5, MipmapFilter::Default},
      {"wall_mco.paa", TexFormat::DXT1, MipmapFilter::FadeOut},
      {"wall_mask.paa", TexFormat::DXT5, MipmapFilter::Default},
      {"clouds_sky.paa", TexFormat::DXT1, MipmapFilter::Default},
      // A suffix that only contains a known one, and no suffix at all.
      {"wall_cox.paa", TexFormat::Default, MipmapFilter::Default},
      {"wall.paa", TexFormat::Default, MipmapFilter::Default},
  };
  for (const Case &c : cases) {
    const TextureHints &hints = FindTextureHints(c.name);
    EXPECT_EQ(hints._format, c.format) << c.name;
    EXPECT_EQ(hints._mipmapFilter, c.filter) << c.name;
  }
  // Format and filter of this name equal the defaults, so the table cannot tell the catch-all from
  // no match. The item's name can.
  EXPECT_EQ(FindTextureHints("wall.paa")._name, "*");
  ClearTextureHintsList();
}

} // namespace
