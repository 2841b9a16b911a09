// Cloudlet colour tables, cloudlet types read from their classes, the bank
// that shares them without keeping them alive, and the cloudlet shape
// names of "CfgCloudletShapes".
#include <gtest/gtest.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Smokes/cloudletType.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace cloudlettypetest {

// EXPECT rather than ASSERT lets all four channels report, so one wrong colour shows every channel
// that differs.
void ExpectColor(const Color &c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
  EXPECT_FLOAT_EQ(c.a, a);
}

TEST(CloudletTTable, ColoursBlendBetweenRowsAndHoldOutside) {
  CloudletTTable table;
  table.Add(0, Color(1, 0, 0, 1));
  table.Add(2, Color(0, 0, 1, 1));
  // t = 1 is halfway between the rows at 0 and 2, so red falls to 0.5 while blue rises to 0.5.
  ExpectColor(table.GetColor(1), 0.5f, 0, 0.5f, 1);
  ExpectColor(table.GetColor(-1), 1, 0, 0, 1);
  ExpectColor(table.GetColor(0), 1, 0, 0, 1);
  ExpectColor(table.GetColor(2), 0, 0, 1, 1);
  ExpectColor(table.GetColor(5), 0, 0, 1, 1);

  CloudletTTable empty;
  // With no rows there is nothing to blend, and the lookup gives opaque white.
  ExpectColor(empty.GetColor(3), 1, 1, 1, 1);
  CloudletTTable one;
  one.Add(1, Color(0.25f, 0.5f, 0.75f, 0.5f));
  for (float t : {-1.0f, 0.0f, 9.0f}) ExpectColor(one.GetColor(t), 0.25f, 0.5f, 0.75f, 0.5f);
}

class CloudletTypeTest : public ::testing::Test {
protected:
  CloudletTypeTest() {
    const std::string text = R"(
class CfgCloudlets {
  class Puff {
    class Table {
      class T0 { maxT = 0; color[] = {1, 0, 0, 1}; };
      class T1 { maxT = 2; color[] = {0, 0, 1, 0.5}; };
    };
  };
  class Short {
    class Table { class T0 { maxT = 1; color[] = {0.25, 0.75}; }; };
  };
  class Bare {};
};
)";
    // A constructor cannot use ASSERT, which returns from the function, so a failed parse is
    // reported and the test body still runs.
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "cloudlets.cpp"), LSOK);
    root = ParamClassPtr(&file);
  }
  // Gives null for a name that is not in the text. CloudletType accepts null as "no class", so a
  // mistyped name shows up as an empty table and not as a crash.
  const ParamClass *Class(const char *name) {
    ParamEntryPtr entry = file >> "CfgCloudlets" >> name;
    return entry ? entry->GetClassInterface() : nullptr;
  }

  // Members are built in this order and destroyed in reverse, so root lets go of file before file
  // itself is destroyed.
  banktest::FrameLines lines;
  ParamFile file;
  ParamClassPtr root;
};

TEST_F(CloudletTypeTest, ATypeReadsTheRowsOfItsTableInOrder) {
  CloudletType puff(root, Class("Puff"));
  ASSERT_EQ(puff.GetTable()->Size(), 2);
  EXPECT_EQ(puff.GetTable()->Get(0).maxT, 0);
  ExpectColor(puff.GetTable()->Get(0).color, 1, 0, 0, 1);
  EXPECT_EQ(puff.GetTable()->Get(1).maxT, 2);
  ExpectColor(puff.GetTable()->Get(1).color, 0, 0, 1, 0.5f);
  ParamClassPtr sourceFile;
  const ParamClass *sourceClass = nullptr;
  puff.GetSource(sourceFile, sourceClass);
  EXPECT_EQ(sourceFile.GetPointer(), &file);
  // Compares addresses: the type must hand back the very class it was built from, not an equal
  // one.
  EXPECT_EQ(sourceClass, Class("Puff"));

  // The items a short colour lacks read as 0.
  CloudletType shortColour(root, Class("Short"));
  ASSERT_EQ(shortColour.GetTable()->Size(), 1);
  ExpectColor(shortColour.GetTable()->Get(0).color, 0.25f, 0.75f, 0, 0);

  CloudletType none(root, nullptr);
  EXPECT_EQ(none.GetTable()->Size(), 0);
  ExpectColor(none.GetTable()->GetColor(1), 1, 1, 1, 1);
  CloudletType bare(root, Class("Bare"));
  EXPECT_EQ(bare.GetTable()->Size(), 0);
}

TEST_F(CloudletTypeTest, TheBankSharesATypeWhileItIsHeldAndReusesItsSlot) {
  CloudletTypeBank bank;
  Ref<CloudletType> puff = bank.New(root, Class("Puff"));
  // The reference returned here is a temporary that dies with the statement, so it does not add to
  // the count checked below.
  EXPECT_EQ(bank.New(root, Class("Puff")).GetRef(), puff.GetRef());
  Ref<CloudletType> bare = bank.New(root, Class("Bare"));
  Ref<CloudletType> none = bank.New(root, nullptr);
  EXPECT_EQ(none->GetTable()->Size(), 0);
  EXPECT_EQ(bank.New(root, nullptr).GetRef(), none.GetRef());
  // Puff, Bare and the null class take slots 0, 1 and 2; the repeated requests add none.
  ASSERT_EQ(bank.Size(), 3);
  EXPECT_EQ(puff->RefCounter(), 1) << "the bank holds no reference";

  // Drops the last reference, which destroys the type but leaves its slot in the bank.
  puff = nullptr;
  EXPECT_EQ(bank.Get(0), nullptr) << "the link reads null once the type is gone";
  Ref<CloudletType> shortColour = bank.New(root, Class("Short"));
  EXPECT_EQ(bank.Size(), 3) << "the free slot is taken";
  EXPECT_EQ(bank.Get(0), shortColour.GetRef());
  Ref<CloudletType> again = bank.New(root, Class("Puff"));
  // Puff's old slot now belongs to Short and the other two are still held, so Puff is read afresh
  // into a fourth slot.
  EXPECT_EQ(bank.Size(), 4);
  EXPECT_EQ(again->GetTable()->Size(), 2);
  EXPECT_EQ(bare->GetClass(), Class("Bare"));
}

TEST(CloudletShapeName, TheConfigurationMapsKnownNames) {
  const std::string text = "class CfgCloudletShapes { cl_basic = \"data\\cl_basic\"; };";
  // Pars() is shared by the whole program, so entries left by other code must go before parsing.
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  EXPECT_STREQ(CloudletShapeName("cl_basic").Data(), "data\\cl_basic");
  // An unlisted name comes back unchanged.
  EXPECT_STREQ(CloudletShapeName("nosuch").Data(), "nosuch");
  Pars().Clear();
  EXPECT_STREQ(CloudletShapeName("cl_basic").Data(), "cl_basic") << "no class at all";
}

} // namespace cloudlettypetest
