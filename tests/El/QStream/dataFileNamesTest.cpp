#include "El/QStream/dataFileNames.hpp"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "El/QStream/qbankList.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/tempDir.hpp"

using testsupport::TempDir;

namespace {

TEST(DataFileNames, NormalForms) {
  struct Case {
    RString (*normalize)(const RString &);
    const char *name, *expected;
  } cases[] = {
      {NormalizeModelName, "\\Data\\Tank", "data\\tank.p3d"},
      {NormalizeModelName, "data\\Tank.P3D", "data\\tank.p3d"},
      {NormalizeModelName, "data.old\\tree", "data.old\\tree.p3d"},
      {NormalizeAnimationName, "Anim\\Walk", "anim\\walk.rtm"},
      {NormalizeTextureName, "#(argb,8,8,3)color(1,0,0,1)", "#(argb,8,8,3)color(1,0,0,1)"},
      {NormalizeTextureName, "#Procedural", "#Procedural"},
      {NormalizeSoundName, "\\\\sound", "\\sound.wss"},
      {NormalizeSoundName, "Sound\\Ä\\Shot", "sound\\Ä\\shot.wss"}, // only ASCII folds
      {NormalizeModelName, "", ""},
      {NormalizeTextureName, "", ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(c.normalize(c.name), c.expected) << c.name;
  EXPECT_STREQ(NormalizeModelName(RString()), "");
  EXPECT_STREQ(NormalizeFileName("Fonts\\Tahoma", ""), "fonts\\tahoma");
  EXPECT_STREQ(NormalizeFileName("Tex\\Grass", ".pac"), "tex\\grass.pac");
}

TEST(DataFileNames, ProceduralNamesShareTheirBlock) {
  RString name("#Noise");
  EXPECT_EQ(NormalizeTextureName(name).GetRef(), name.GetRef());
}

TEST(DataFileNames, LongNamesAreCutBeforeTheExtension) {
  std::string name(300, 'A');
  RString cut = NormalizeModelName(name.c_str()); // no room left for ".p3d"
  EXPECT_EQ(std::string(cut.Data()), std::string(255, 'a'));
  std::string almost(253, 'B');
  EXPECT_EQ(std::string(NormalizeModelName(almost.c_str()).Data()), std::string(253, 'b') + ".p");
}

TEST(TextBuffer256, BoundedCopyAndAppend) {
  TextBuffer256 buffer;
  EXPECT_STREQ(buffer, "");
  buffer = "Hello";
  buffer += " World";
  buffer.Lower();
  EXPECT_STREQ(buffer, "hello world");
  std::string big(400, 'x');
  buffer = big.c_str();
  EXPECT_EQ(std::strlen(buffer), 255u);
  buffer += "more"; // already full: unchanged
  EXPECT_EQ(std::strlen(buffer), 255u);
}

// ---- mod search ----------------------------------------------------------------

class ModListScope {
public:
  explicit ModListScope(const char *list) : _saved(GetModList()) { SetModList(list); }
  ~ModListScope() { SetModList(_saved); }

private:
  RString _saved;
};

bool Collect(const RString &folder, void *context) {
  static_cast<std::vector<std::string> *>(context)->emplace_back(folder.Data());
  return false;
}

TEST(ModList, VisitOrders) {
  EXPECT_STREQ(GetModList(), "QJ");
  ModListScope scope("A;B");
  std::vector<std::string> visited;
  EXPECT_FALSE(ForEachMod(Collect, &visited));
  EXPECT_EQ(visited, (std::vector<std::string>{"A", "B", ""}));
  visited.clear();
  EXPECT_FALSE(ForEachModLastFirst(Collect, &visited));
  EXPECT_EQ(visited, (std::vector<std::string>{"B", "A", ""}));

  SetModList("");
  visited.clear();
  ForEachMod(Collect, &visited);
  EXPECT_EQ(visited, (std::vector<std::string>{""}));
  AddMod("First");
  AddMod("Second");
  EXPECT_STREQ(GetModList(), "First;Second");

  int calls = 0;
  EXPECT_TRUE(ForEachMod([](const RString &, void *c) { return ++*static_cast<int *>(c) == 1; }, &calls));
  EXPECT_EQ(calls, 1);
}

TEST(ModList, TextHelpers) {
  EXPECT_STREQ(SplitModListLast("A;B;C"), "A;B");
  EXPECT_STREQ(SplitModListLast("A"), "A");
  EXPECT_STREQ(LastModName("A;B;C"), "C");
  EXPECT_EQ(LastModName("A"), nullptr);
}

class DebugLines final : public AppFrameFunctions {
public:
  DebugLines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~DebugLines() override { GFrameFunctions = _previous; }
  void LogLine(const char *format, va_list argptr) override {
    char buffer[512];
    vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.emplace_back(buffer);
  }
  std::vector<std::string> lines;

private:
  AppFrameFunctions *_previous;
};

class WorkingFolder {
public:
  explicit WorkingFolder(const std::string &folder) : _saved(Platform::CurrentFolder()) {
    Platform::SetCurrentFolder(folder);
  }
  ~WorkingFolder() { Platform::SetCurrentFolder(_saved); }

private:
  std::string _saved;
};

TEST(FindFileInMods, FirstModThatHasTheFile) {
  TempDir dir;
  dir.Write("Mod A/worlds/other.wrp", "");
  dir.Write("Mod B/Worlds/Island.WRP", "");
  dir.Write("worlds/island.wrp", "");
  dir.Write("worlds/base.wrp", "");
  WorkingFolder cwd(dir.Path().string());
  ModListScope scope("Mod A;Mod B");
  DebugLines log;
  EXPECT_STREQ(FindFileInMods("Worlds\\Island", ".wrp"), "Mod B\\worlds\\island.wrp");
  EXPECT_STREQ(FindFileInMods("worlds\\other", ".wrp"), "Mod A\\worlds\\other.wrp");
  // The base folder is probed as a name from the working folder.
  EXPECT_STREQ(FindFileInMods("worlds\\base", ".wrp"), "\\worlds\\base.wrp");
  EXPECT_TRUE(log.lines.empty());
  // Names from the data root are not searched.
  EXPECT_STREQ(FindFileInMods("\\worlds\\w", ".wrp"), "worlds\\w.wrp");
  EXPECT_TRUE(log.lines.empty());
  EXPECT_STREQ(FindFileInMods("worlds\\none", ".wrp"), "worlds\\none.wrp");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "File worlds\\none.wrp not found in any mod");
}

TEST(FindFileInMods, FileOfALoadedBankCounts) {
  TempDir dir;
  dir.Write("packed.pbo", banktest::BuildBank({{"prefix", "Mod C\\worlds"}},
                                              {banktest::Stored("packed.wrp", "bank")}));
  WorkingFolder cwd(dir.Path().string());
  bool useBanks = GUseFileBanks;
  GUseFileBanks = true;
  std::string folder = dir.Path().string() + "/";
  EXPECT_FALSE(GFileBanks.Load(folder.c_str(), "", "packed", false).IsEmpty());
  {
    ModListScope scope("Mod A;Mod C");
    DebugLines log;
    EXPECT_STREQ(FindFileInMods("worlds\\Packed", ".wrp"), "Mod C\\worlds\\packed.wrp");
    EXPECT_TRUE(log.lines.empty());
  }
  GFileBanks.ClearBanks();
  GUseFileBanks = useBanks;
}

} // namespace
