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

// The lock interface is not the first base of a class, so a counted
// reference must reach it through the proper base, not the object address.
TEST(ParamClassLocks, InterfaceRefLocksAndUnlocksARealClass) {
  ParamFile file;
  ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
  ParamClass *a = (file >> "A")->GetClassInterface();
  ParamClass *b = (file >> "B")->GetClassInterface();
  ASSERT_TRUE(a && b);
  const int32_t a0 = a->GetLockCount(), b0 = b->GetLockCount();
  {
    InterfaceRef<ParamClass> r(a);
    EXPECT_EQ(a->GetLockCount(), a0 + 1);
    InterfaceRef<ParamClass> copy = r;
    EXPECT_EQ(a->GetLockCount(), a0 + 2);
    copy = b; // the new one locked, the old one unlocked
    EXPECT_EQ(b->GetLockCount(), b0 + 1);
    EXPECT_EQ(a->GetLockCount(), a0 + 1);
    r.Free();
    EXPECT_TRUE(r.IsNull());
    EXPECT_EQ(a->GetLockCount(), a0);
    r.Free(); // a second free does nothing
    EXPECT_EQ(a->GetLockCount(), a0);
  }
  EXPECT_EQ(b->GetLockCount(), b0);
}

TEST(ParamClassLocks, RecursiveLockReachesNestedClassesAndBases) {
  ParamFile file;
  ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
  auto cls = [&](ParamEntryPtr p) { return p->GetClassInterface(); };
  ParamClass *b = cls(file >> "B");
  ParamClass *nested = cls(file >> "B" >> "B1");
  ParamClass *base = cls(file >> "A");
  ParamClass *baseOfNested = cls(file >> "A" >> "A2");
  ParamClass *unrelated = cls(file >> "C");
  const int32_t before[] = {b->GetLockCount(), nested->GetLockCount(), base->GetLockCount(),
                            baseOfNested->GetLockCount(), unrelated->GetLockCount()};
  const ILockInterface &locks = *b;
  locks.LockRecursive();
  EXPECT_EQ(b->GetLockCount(), before[0] + 1);
  EXPECT_GT(nested->GetLockCount(), before[1]);
  EXPECT_GT(base->GetLockCount(), before[2]);
  EXPECT_GT(baseOfNested->GetLockCount(), before[3]);
  EXPECT_EQ(unrelated->GetLockCount(), before[4]);
  b->UnlockRecursive();
  const int32_t after[] = {b->GetLockCount(), nested->GetLockCount(), base->GetLockCount(),
                           baseOfNested->GetLockCount(), unrelated->GetLockCount()};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST(ParamClassLocks, IdentityFindsTheClassAgainInItsParent) {
  ParamFile file;
  ASSERT_EQ(file.ParseText(GTree, sizeof GTree - 1), 0);
  ParamClass *a2 = (file >> "A" >> "A2")->GetClassInterface();
  ParamClassId id = a2->GetId();
  EXPECT_EQ(id.parent.GetPointer(), (file >> "A")->GetClassInterface());
  EXPECT_STREQ(id.name.Data(), "A2");
  EXPECT_FALSE(ParamClassIdPolicy::IsNull(id));
  EXPECT_TRUE(ParamClassIdPolicy::IsNull(ParamClassId{}));

  const int32_t locks = a2->GetLockCount();
  ParamClass *found = ParamClassIdPolicy::GetObjectFromId(id);
  EXPECT_EQ(found, a2);
  EXPECT_EQ(a2->GetLockCount(), locks + 1) << "found comes back locked";
  found->Unlock();
  id.name = RStringB("Missing");
  EXPECT_EQ(ParamClassIdPolicy::GetObjectFromId(id), nullptr);
}

TEST(ParamClassLocks, FileDebugNameIsItsNameWithoutFolders) {
  struct Case {
    const char *name;
    const char *debug;
  } cases[] = {{"folder\\sub\\config.cpp", "config.cpp"}, {"P:config.bin", "config.bin"}, {"plain.cpp", "plain.cpp"}};
  for (const Case &c : cases) {
    ParamFile file;
    file.SetName(RStringB(c.name));
    EXPECT_STREQ(file.GetDebugName().Data(), c.debug) << c.name;
  }
}

TEST(ParamClassLocks, ContextErrorEntryIsAnError) {
  EXPECT_TRUE(GParamEntryCtxError().IsError());
  EXPECT_TRUE(GParamEntryCtxError().IsClass());
  EXPECT_NE(static_cast<ParamClass *>(&GParamEntryCtxError()), static_cast<ParamClass *>(&GParamEntryError()));
}

} // namespace
