// The scratch arrays of weapon types and magazines: deleting outside the
// array, and their saved form with the counts a save may hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// An object whose saved state is the one member transfer.
struct PoolArchiveProbe : SerializeClass {
  std::function<LSError(ParamArchive &)> transfer;
  LSError Serialize(ParamArchive &ar) override { return transfer(ar); }
};

class ItemsPoolArrays : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string text = "class CfgWeapons { class W0 {}; class W1 {}; class W2 {}; };";
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  void TearDown() override {
    WeaponTypes().Clear();
    Pars().Clear();
  }
  static WeaponTypeArray Weapons(int n) {
    WeaponTypeArray weapons;
    for (int i = 0; i < n; ++i) weapons.Add(WeaponTypes().New(("W" + std::to_string(i % 3)).c_str()));
    return weapons;
  }
};

TEST_F(ItemsPoolArrays, DeletingPastTheEndReportsAndChangesNothing) {
  testsupport::DebugCapture capture;
  WeaponTypeArray weapons = Weapons(5);
  const WeaponType *last = weapons[4].GetRef();
  weapons.Delete(4, 2);
  EXPECT_TRUE(capture.Has("Array index out of range")) << capture.Text();
  ASSERT_EQ(weapons.Size(), 5);
  EXPECT_EQ(weapons[4].GetRef(), last);
  weapons.Delete(1, 2);
  ASSERT_EQ(weapons.Size(), 3);
  EXPECT_EQ(weapons[2].GetRef(), last);
}

TEST_F(ItemsPoolArrays, WeaponTypesSaveByNameAndComeBackInTheFirstPass) {
  WeaponTypeArray saved = Weapons(3);
  PoolArchiveProbe save;
  save.transfer = [&](ParamArchive &ar) { return ar.Serialize("Weapons", saved, 1); };
  const std::string text = testsupport::ArchiveSaveText(save);
  EXPECT_NE(text.find("items=3;"), std::string::npos) << text;
  for (const char *item : {"class Item0", "class Item1", "class Item2"})
    EXPECT_NE(text.find(item), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"W2\""), std::string::npos) << text;

  WeaponTypeArray loaded;
  PoolArchiveProbe load;
  load.transfer = [&](ParamArchive &ar) { return ar.Serialize("Weapons", loaded, 1); };
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(text, load), LSOK);
  ASSERT_EQ(loaded.Size(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(loaded[i]);
    EXPECT_EQ(loaded[i].GetRef(), saved[i].GetRef()) << "the bank's type of the name";
  }
}

// A count from the save that its entries cannot hold fails on the first
// missing item, never sizing the array to it, and leaves the array empty.
TEST_F(ItemsPoolArrays, ASavedCountBeyondTheEntriesFailsAndEmptiesTheArray) {
  for (const char *items : {"-1", "1000000"}) {
    SCOPED_TRACE(items);
    const std::string text = std::string("version=1;class Magazines{items=") + items +
                             ";class Item0{type=\"\";};class Item1{type=\"\";};};";
    testsupport::DebugCapture capture;
    MagazineArray magazines;
    magazines.Add(Ref<Magazine>());
    PoolArchiveProbe load;
    load.transfer = [&](ParamArchive &ar) { return ar.Serialize("Magazines", magazines, 1); };
    EXPECT_EQ(testsupport::ArchiveLoadFirstPass(text, load), LSNoEntry);
    EXPECT_EQ(magazines.Size(), 0);
    EXPECT_LE(magazines.MaxSize(), 32);
    EXPECT_STREQ(ArchiveErrorContext().Data(), "/Magazines.Item2");
    EXPECT_TRUE(capture.Has("arCls.Serialize(\"items\", n, minVersion)")) << capture.Text();
  }
}

} // namespace
