// Classes of a binary file loaded when first touched and unloaded again.
#include <gtest/gtest.h>

#include <string>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramClassSources.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::DebugCapture;

// Tree has a base and two levels of nested classes, while Stone has no ties to the others, so it
// shows whether work on Tree leaves an unrelated class alone. The values all differ, so a wrong
// class can't pass for the right one.
const char GText[] =
    "class Base { size = 2; };\n"
    "class Tree : Base { leaves = 40; class Branch { length = 3; class Twig { buds = 5; }; }; };\n"
    "class Stone { weight = 9; };\n";

class Streamed : public ::testing::Test {
protected:
  // Takes the text through a parsed ParamFile into a binary file, then loads that file with an
  // owner that knows its path. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ParamFile source;
    // Leaves out the terminating zero that sizeof counts.
    ASSERT_EQ(source.ParseText(GText, sizeof GText - 1), LSOK);
    path = dir.Write("world.bin", "");
    ASSERT_TRUE(ParamFileSaveBin(source, path.c_str()));
    owner = new ParamClassOwnerFilename(RString("Addon"), &file, path.c_str());
    ASSERT_EQ(ParamFileLoadBin(file, path.c_str(), owner.GetRef()), LSOK);
  }
  // Declared first and so destroyed last: the folder with the binary file outlives the ParamFile
  // that loads classes from it.
  testsupport::TempDir dir;
  std::string path;
  ParamFile file;
  Ref<IParamClassSource> owner;
};

TEST_F(Streamed, SubclassesArePlaceholdersUntilTouched) {
  for (const char *name : {"Base", "Tree", "Stone"}) {
    int index = file.FindIndex(name);
    ASSERT_GE(index, 0);
    // FindIndex and EntryAt look at an entry without loading it; the >> operator would load the
    // class and spoil the check.
    EXPECT_TRUE(file.EntryAt(index)->IsPlaceholder()) << name;
  }
  EXPECT_EQ(file.GetUnloadCount(), 0);
  {
    // Each >> loads one more level. The block ends the life of these pointers before the unload
    // count is read below, since a class still held is not waiting to be unloaded.
    ParamEntryPtr twig = file >> "Tree" >> "Branch" >> "Twig";
    EXPECT_EQ((twig >> "buds")->GetInt(), 5);
    // Inherited through the base, loaded on the way.
    EXPECT_EQ((file >> "Tree" >> "size")->GetInt(), 2);
    // The owner was given as "Addon"; its name comes back in lower case.
    EXPECT_STREQ(twig->GetOwnerName().Data(), "addon");
  }
  EXPECT_FALSE(file.EntryAt(file.FindIndex("Tree"))->IsPlaceholder());
  EXPECT_TRUE(file.EntryAt(file.FindIndex("Stone"))->IsPlaceholder());
  // Unused now: the leaf of the loaded chain waits to be unloaded.
  EXPECT_GT(file.GetUnloadCount(), 0);

  // The text form loads everything it writes.
  QOStrStream out;
  // Stone is still a placeholder at this point, so its weight can reach the text only if saving
  // loads it.
  file.SaveStream(out);
  std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("weight=9;"), std::string::npos) << text;
}

TEST_F(Streamed, FreeOneClassTurnsItBackIntoAPlaceholder) {
  { EXPECT_EQ((file >> "Stone" >> "weight")->GetInt(), 9); }
  // The pointers of the line above are gone, so Stone is now the one class waiting.
  ASSERT_EQ(file.GetUnloadCount(), 1);
  EXPECT_EQ(file.MemoryControlled(), 200u);
  // Returns the size it freed, equal to the controlled memory just read. With the list empty, the
  // next call returns 0.
  EXPECT_EQ(file.FreeOneClass(), 200u);
  EXPECT_TRUE(file.EntryAt(file.FindIndex("Stone"))->IsPlaceholder());
  EXPECT_EQ(file.GetUnloadCount(), 0);
  EXPECT_EQ(file.FreeOneClass(), 0u);
  // And loads again.
  EXPECT_EQ((file >> "Stone" >> "weight")->GetInt(), 9);
}

TEST_F(Streamed, AClassLockedFromOutsideStaysLoaded) {
  // Held to the end of the test; this is what makes the unload below fail.
  ParamEntryPtr stone = file >> "Stone";
  ParamClassPtr base = (file >> "Tree").GetClass()->GetBase();
  DebugCapture log;
  // A refused unload must change nothing: it reports the class by its path, and the entry stays
  // loaded, keeps its parent and can still be read through the old pointer.
  file.UnloadClassAt(file.FindIndex("Stone"));
  EXPECT_TRUE(log.Has("world.bin/Stone/") && log.Has("Error: Cannot unload ")) << log.Text();
  EXPECT_FALSE(file.EntryAt(file.FindIndex("Stone"))->IsPlaceholder());
  EXPECT_EQ(stone->GetClassInterface()->GetParentPointer(), &file);
  EXPECT_EQ((stone >> "weight")->GetInt(), 9);
}

TEST_F(Streamed, CheckReadyLoadsTheClassAndItsBases) {
  // Names Tree alone, but Base must be loaded with it, because Tree inherits from it.
  EXPECT_TRUE(file.CheckReady("Tree", true));
  EXPECT_FALSE(file.EntryAt(file.FindIndex("Tree"))->IsPlaceholder());
  EXPECT_FALSE(file.EntryAt(file.FindIndex("Base"))->IsPlaceholder());
  DebugCapture log;
  // A class that doesn't exist counts as ready, with a message in the log.
  EXPECT_TRUE(file.CheckReady("Nothing", false));
  EXPECT_TRUE(log.Has("Base class requested not found"));
}

TEST_F(Streamed, DisableStreamingLoadsEverythingForGood) {
  // Loads Stone without any access to it. Later use of other classes puts nothing on the unload
  // list either.
  file.DisableStreaming(true);
  EXPECT_FALSE(file.EntryAt(file.FindIndex("Stone"))->IsPlaceholder());
  { EXPECT_EQ((file >> "Tree" >> "Branch" >> "length")->GetInt(), 3); }
  EXPECT_EQ(file.GetUnloadCount(), 0);
  EXPECT_EQ(file.FreeOneClass(), 0u);
}

TEST_F(Streamed, MergedClassesStopUnloading) {
  ParamFile addon;
  const char text[] = "class Stone { color = 1; };";
  ASSERT_EQ(addon.ParseText(text, sizeof text - 1), LSOK);
  // Stone now holds weight from the binary file and color from the addon. Loading it again from
  // the binary file would bring back weight alone, so a merged class must no longer be unloaded.
  file.Update(addon);
  ParamEntryPtr stone = file >> "Stone";
  EXPECT_EQ((stone >> "weight")->GetInt(), 9);
  EXPECT_EQ((stone >> "color")->GetInt(), 1);
  ASSERT_NE(stone->GetSource(), nullptr);
  EXPECT_FALSE(stone->GetSource()->CanUnload());
  EXPECT_FALSE(stone->GetClassInterface()->CanBeUnloaded());
}

TEST(ParamStreaming, NoUnloadOwnersNeverEnterTheList) {
  ParamFile source;
  ASSERT_EQ(source.ParseText(GText, sizeof GText - 1), LSOK);
  QOStrStream bin;
  ASSERT_TRUE(ParamFileSaveBin(source, bin));
  QIStrStream in(bin.Data(), bin.DataSize());
  ParamFile file;
  // With this owner the classes are loaded during the call itself, as the check on the untouched
  // Stone shows, and using and releasing them adds nothing to the unload list.
  ASSERT_EQ(ParamFileLoadBinFromStream(file, in, new ParamClassOwnerNoUnload(RString("fixed"))), LSOK);
  EXPECT_FALSE(file.EntryAt(file.FindIndex("Stone"))->IsPlaceholder());
  { EXPECT_EQ((file >> "Tree" >> "Branch" >> "Twig" >> "buds")->GetInt(), 5); }
  EXPECT_EQ(file.GetUnloadCount(), 0);
}

} // namespace
