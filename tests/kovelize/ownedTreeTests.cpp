// The destination and the textures folder are the converter's own trees: a
// link below their roots is replaced by a real folder, never followed, while
// the folders named on the command line may themselves be links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Es/Platform/registry.hpp"
#include "kovelize/makeFunctions.hpp"
#include "tests/lib/Engine/pacFixtures.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

// The kinds of link that stand where the tree needs a folder, by the text
// the link holds (relative to the folder the link lies in).
struct LinkKind {
  const char *what;
  // Resolved from the folder that holds the link: for work/dst/m, "../outside" means work/outside
  // and "n" means work/dst/n.
  const char *text;
};
const LinkKind LinkKinds[] = {
    {"a folder link", "../outside"},
    {"a link to a link", "../hop"},
    {"a dangling link", "../nothere"},
    {"a link to a folder inside the tree", "n"},
};

// The folders a link could lead a write into, each holding only keep.txt
// when nothing was written there.
void MakeLinkTargets(const testsupport::TempDir &dir, const std::string &tree) {
  // These writes also create the tree's root, which has to exist before a test can put its link in
  // it.
  dir.Write("work/outside/keep.txt", "keep");
  dir.Write("work/" + tree + "/n/keep.txt", "keep");
  // hop points to outside, so a write through "../hop" ends in that same folder and is caught by
  // its listing.
  fs::create_directory_symlink("outside", dir / "work/hop");
}

// Lists both real target folders, so a file added, renamed or removed there shows up as a
// difference from the single keep.txt.
void ExpectNothingWrittenThrough(const testsupport::TempDir &dir, const std::string &tree, const std::string &what) {
  for (const std::string &folder : {std::string("work/outside"), "work/" + tree + "/n"}) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir / folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"}) << what << ": " << folder;
  }
  // A write that followed the dangling link would have to create this folder.
  EXPECT_FALSE(fs::exists(dir / "work/nothere")) << what;
  // Only the link inside the tree may be replaced; the one it leads to stays a link.
  EXPECT_TRUE(fs::is_symlink(dir / "work/hop")) << what;
}

std::string OneLevelModel() {
  using namespace p3dwriter;
  Level visual = Grid(2, 2);
  visual.resolution = 1;
  return WriteFile("MLOD", {visual});
}

TEST(KovelizeOwnedTrees, ALinkedFolderInTheDestinationBecomesARealFolder) {
  for (bool destinationIsALink : {false, true}) {
    for (const LinkKind &link : LinkKinds) {
      const std::string what = std::string(link.what) + (destinationIsALink ? ", destination a link" : "");
      testsupport::TempDir dir;
      MakeLinkTargets(dir, "dst");
      dir.Write("work/src/m/box.p3d", OneLevelModel());
      fs::create_directory_symlink(link.text, dir / "work/dst/m");
      // named leads to dst, so the checks below look at work/dst in both rounds.
      if (destinationIsALink) fs::create_directory_symlink("dst", dir / "work/named");
      const std::string destination = destinationIsALink ? "named" : "dst";
      auto run = testsupport::RunProgram(KOVELIZE_PATH, {"-silent", "src", destination}, dir / "work",
                                         {{"CT_REGISTRY", dir / "registry.txt"}});
      EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err;
      // is_symlink looks at the entry itself and does not follow it, so this tells a real folder
      // from a link to one.
      EXPECT_FALSE(fs::is_symlink(dir / "work/dst/m")) << what;
      // The input is written as MLOD, so ODOL at the start shows that a converted model reached
      // the new folder, not a copy of the source.
      EXPECT_EQ(testsupport::TempDir::Read(dir / "work/dst/m/box.p3d").substr(0, 4), "ODOL") << what;
      ExpectNothingWrittenThrough(dir, "dst", what);
      EXPECT_TRUE(!destinationIsALink || fs::is_symlink(dir / "work/named")) << what;
    }
  }
}

TEST(KovelizeOwnedTrees, ALinkedFolderInTheTexturesFolderBecomesARealFolder) {
  pactest::Bytes texture = pactest::WriteWith(zolvatex::WriteTextureARGB4444, pactest::Pattern(8, 8));
  ASSERT_FALSE(texture.empty());
  const fs::path tool(MAKETOOL_PATH);
  for (bool texturesAreALink : {false, true}) {
    for (const LinkKind &link : LinkKinds) {
      const std::string what = std::string(link.what) + (texturesAreALink ? ", textures folder a link" : "");
      testsupport::TempDir dir;
      // Set in this process first, so that the registry writes below land in the file the
      // converter is then given.
      setenv("CT_REGISTRY", (dir / "registry.txt").c_str(), 1);
      // parent_path drops the trailing slash, so it is added again; folder and program name are
      // stored as separate values.
      ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "path", tool.parent_path().string() + "/"),
                Platform::RegistryStatus::Ok);
      ASSERT_EQ(Platform::RegistryWriteString(MakeToolRegistryKey, "exe", tool.filename().string()),
                Platform::RegistryStatus::Ok);
      MakeLinkTargets(dir, "tex");
      dir.Write("work/data/wood_co.paa", std::string(texture.begin(), texture.end()));
      dir.Write("work/src/textures.lst", "data\\wood_co.paa\n");
      // The listed data\wood_co.paa belongs at tex/data/wood_co.paa, so this link stands right in
      // the path of the copy.
      fs::create_directory_symlink(link.text, dir / "work/tex/data");
      if (texturesAreALink) fs::create_directory_symlink("tex", dir / "work/named");
      const std::string option = std::string("-textures=") + (texturesAreALink ? "named" : "tex");
      auto run = testsupport::RunProgram(KOVELIZE_PATH, {"-silent", option, "src", "dst"}, dir / "work",
                                         {{"CT_REGISTRY", dir / "registry.txt"}});
      EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err;
      EXPECT_FALSE(fs::is_symlink(dir / "work/tex/data")) << what;
      EXPECT_EQ(testsupport::TempDir::Read(dir / "work/tex/data/wood_co.paa"),
                std::string(texture.begin(), texture.end()))
          << what;
      ExpectNothingWrittenThrough(dir, "tex", what);
      EXPECT_TRUE(!texturesAreALink || fs::is_symlink(dir / "work/named")) << what;
      // Cleared so that later tests in this process do not inherit this case's registry.
      unsetenv("CT_REGISTRY");
    }
  }
}

} // namespace
