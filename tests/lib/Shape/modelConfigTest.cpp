// Model configuration: which files are merged, in what order, and which
// classes are resolved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/Shape/modelConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Each test gets a fresh folder tree in its own _dir, while Pars() is shared by the whole process.
// Clearing it in TearDown() keeps the global classes of one test out of the next.
class ModelConfigTest : public ::testing::Test {
protected:
  void TearDown() override { Pars().Clear(); }
  // Replaces the global configuration instead of adding to it. A failed ASSERT here returns from
  // this helper only; the calling test is marked as failed but goes on.
  void Global(const char *text) {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text, strlen(text)), LSOK);
  }
  // The model's name as the engine writes it: folders joined by "\".
  std::string Model(const std::string &relative) const { return _dir.Path().string() + "/" + relative; }
  // Takes the same "\" spelling as Model() and turns it into "/" for the host, so a test can use
  // one form for both.
  void Write(const std::string &relative, const std::string &text) {
    std::string host = relative;
    for (char &c : host)
      if (c == '\\') c = '/';
    _dir.Write(host, text);
  }
  static std::string Value(const ParamEntry &cfg, const char *name) {
    ParamEntryPtr entry = cfg.FindEntry(name);
    return entry ? std::string(entry->GetValue().Data()) : std::string("<none>");
  }
  testsupport::TempDir _dir;
};

} // namespace

TEST_F(ModelConfigTest, ClassNamesComeFromTheTitle) {
  // The folder and everything from the first dot on are dropped, and characters that cannot stand
  // in a class name become "_". The space and "(" after the "a" give two in a row.
  EXPECT_STREQ(ModelConfig::ModelClassName("x\\tank-a (old).p3d").Data(), "tank_a__old_");
  EXPECT_STREQ(ModelConfig::ModelClassName("house.lod2.p3d").Data(), "house");
}

TEST_F(ModelConfigTest, FolderChainMergesUpToARootAndTheModelFileWins) {
  Write("up\\up.cfg", "above = 1;");
  Write("up\\a\\a.cfg", "fromA = \"a\"; shared = \"a\";");
  // Folder b supplies "model.cfg" while a uses a file with its own folder's name; both forms are
  // picked up.
  Write("up\\a\\b\\model.cfg", "fromB = \"b\"; shared = \"b\";");
  Write("up\\a\\b\\m.cfg", "shared = \"m\";");
  // Without "root" the folder above a is read too.
  EXPECT_EQ(Value(ModelConfig(Model("up\\a\\b\\m.p3d").c_str()), "above"), "1");
  Write("up\\a\\a.cfg", "root = 1; fromA = \"a\"; shared = \"a\";");
  // Built after the file was rewritten, so it sees the new "root". Files nearer the model override
  // the outer ones: "shared" goes from "a" to "b" to "m".
  ModelConfig cfg(Model("up\\a\\b\\m.p3d").c_str());
  EXPECT_EQ(Value(cfg, "fromA"), "a");
  EXPECT_EQ(Value(cfg, "fromB"), "b");
  EXPECT_EQ(Value(cfg, "shared"), "m");
  EXPECT_EQ(Value(cfg, "above"), "<none>");
}

// A name a user typed joins its folders with "/": the chain is the same.
TEST_F(ModelConfigTest, FolderChainFollowsSlashesAsBackslashes) {
  Write("s\\model.cfg", "above = 1; shared = \"s\";");
  Write("s\\sub\\model.cfg", "fromSub = 1; shared = \"sub\";");
  Write("s\\sub\\m.cfg", "own = 1;");
  for (const char *name : {"s/sub/m.rtm", "s/sub\\m.rtm", "s\\sub/m.rtm"}) {
    ModelConfig cfg(Model(name).c_str());
    EXPECT_EQ(Value(cfg, "above"), "1") << name;
    EXPECT_EQ(Value(cfg, "fromSub"), "1") << name;
    EXPECT_EQ(Value(cfg, "shared"), "sub") << name;
    EXPECT_EQ(Value(cfg, "own"), "1") << name;
  }
}

TEST_F(ModelConfigTest, OwnFileReplacesTheLastExtension) {
  Write("h\\house.lod2.cfg", "class CfgModels { class house { skeletonName = \"S\"; }; };");
  // A decoy: the class name is cut at the first dot, "house", but the file name loses only ".p3d".
  // Reading this file would define "wrong".
  Write("h\\house.cfg", "wrong = 1;");
  ModelConfig cfg(Model("h\\house.lod2.p3d").c_str());
  ASSERT_TRUE(cfg.GetModelClass());
  EXPECT_EQ(Value(*cfg.GetModelClass(), "skeletonName"), "S");
  EXPECT_EQ(Value(cfg, "wrong"), "<none>");
}

TEST_F(ModelConfigTest, ClassResolutionPrefersTheFolderAndUsesDefaultOnlyWithAGlobalList) {
  Write("f\\model.cfg", "root = 1; class CfgSkeletons { class S {}; };"
                        "class CfgModels { class default { v = \"local default\"; }; class tank { v = \"local\"; }; };");
  Global("class CfgModels { class default { v = \"global default\"; }; class tank { v = \"global\"; };"
         " class jeep { v = \"global jeep\"; }; };");
  struct Case {
    const char *model;
    const char *value;
  } cases[] = {{"f\\tank.p3d", "local"}, {"f\\jeep.p3d", "global jeep"}, {"f\\boat.p3d", "local default"}};
  for (const Case &k : cases) {
    ModelConfig cfg(Model(k.model).c_str());
    ASSERT_TRUE(cfg.GetModelClass()) << k.model;
    EXPECT_EQ(Value(*cfg.GetModelClass(), "v"), k.value) << k.model;
    EXPECT_TRUE(cfg.GetSkeletonsClass()) << k.model;
  }
  // Without a global "CfgModels" a missing class stays unresolved.
  Pars().Clear();
  ModelConfig none(Model("f\\boat.p3d").c_str());
  // Even though the folder's file has its own "CfgModels" with a default class, both results are
  // null.
  EXPECT_FALSE(none.GetModelClass());
  EXPECT_FALSE(none.GetModelsClass());
}
