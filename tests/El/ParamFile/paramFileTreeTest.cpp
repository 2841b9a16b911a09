// Tearing down trees whose classes lock one another through base and
// parent links.

#include <gtest/gtest.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// Bases point across subtrees and into deeper levels, so that a class is
// locked by classes destroyed both before and after it.
const char GTree[] =
    "class A { class A1 { class A11 { x = 1; }; }; class A2 : A1 { class A21 : A1 {}; }; };\n"
    "class B : A { class B1 : A2 { class B11 : A21 {}; }; class B2 : B1 {}; };\n"
    "class C { class C1 : B { class C11 : B2 { class C111 : A21 {}; }; }; };\n";

TEST(ParamTree, DestroyingAFileLeavesNoClassLocked) {
  DebugCapture log;
  {
    ParamFile file;
    ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
    ASSERT_TRUE((file >> "C" >> "C1" >> "C11" >> "C111")->IsClass());
  }
  EXPECT_EQ(log.Text().find("lock count"), std::string::npos) << log.Text();
}

TEST(ParamTree, ClearingAndReusingAFileLeavesNoClassLocked) {
  DebugCapture log;
  ParamFile file;
  ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
  ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
  EXPECT_EQ((file >> "C" >> "C1" >> "C11" >> "C111" >> "A11" >> "x")->GetInt(), 1);
  file.Clear();
  EXPECT_EQ(log.Text().find("lock count"), std::string::npos) << log.Text();
}

TEST(ParamTree, ClassDestroyedOnItsOwnReleasesItsSubtree) {
  DebugCapture log;
  {
    ParamFile file;
    ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
    // Removing one member class destroys it without its owner's teardown.
    int index = file.FindIndex("C");
    ASSERT_GE(index, 0);
    file.RemoveEntryAt(index);
    index = file.FindIndex("B");
    ASSERT_GE(index, 0);
    file.RemoveEntryAt(index);
    EXPECT_EQ(file.FindIndex("B"), -1);
    EXPECT_EQ(log.Text().find("lock count"), std::string::npos) << log.Text();
  }
  EXPECT_EQ(log.Text().find("lock count"), std::string::npos) << log.Text();
}

TEST(ParamTree, StandaloneClassWithLinkedChildrenDestroysCleanly) {
  DebugCapture log;
  auto *root = new ParamClass(RStringB("Root"));
  ParamClassPtr first = root->AddClass(RStringB("First"));
  ParamClassPtr second = root->AddClass(RStringB("Second"));
  ParamClassPtr inner = second->AddClass(RStringB("Inner"));
  second->SetBase(first.GetPointer());
  inner->SetBase(first.GetPointer());
  first = ParamClassPtr();
  second = ParamClassPtr();
  inner = ParamClassPtr();
  delete root;
  EXPECT_EQ(log.Text().find("lock count"), std::string::npos) << log.Text();
}

TEST(ParamTree, ReadGivesEveryClassTheSourceOrNone) {
  Ref<IParamClassSource> source(new IParamClassSource);
  ParamFile file;
  file.SetSource(source.GetRef(), true);
  // Text in memory: no source, even on a file that had one.
  ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
  EXPECT_EQ(file.GetSource(), nullptr);
  EXPECT_EQ((file >> "C" >> "C1" >> "C11" >> "C111")->GetSource(), nullptr);
  // Through the stream entry point with a source: every class down the tree.
  QIStrStream in(GTree, sizeof GTree - 1);
  ASSERT_EQ(file.ParseStream(in, source.GetRef()), 0);
  EXPECT_EQ(file.GetSource(), source.GetRef());
  EXPECT_EQ((file >> "C" >> "C1" >> "C11" >> "C111")->GetSource(), source.GetRef());
  EXPECT_EQ((file >> "A" >> "A2" >> "A21")->GetSource(), source.GetRef());
}

} // namespace
