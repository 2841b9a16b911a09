#include "Es/Types/softLinks.hpp"

#include "Es/Containers/array.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/debugCapture.hpp"

namespace {

// A small stand-in for the landscape and its objects: ids below 0 are static
// map objects living in one square whose lock count the test can read.
struct FakeObject;

struct FakeLandscape
{
  std::map<int32_t, FakeObject *> objects;
  int squareLocks = 0;
  TListBidir<SoftLinkIdEntry<int32_t>> idList;
};
FakeLandscape *gLandscape = nullptr;

struct FakePolicy
{
  static bool IsNull(int32_t id) { return id == 0; }
  static RString GetDebugName(int32_t id) { return FormatString("Obj-%d", id); }
  static FakeObject *GetObjectFromId(int32_t id);
  static TListBidir<SoftLinkIdEntry<int32_t>> *IdList() { return gLandscape ? &gLandscape->idList : nullptr; }
};
using FakeTraits = SoftLinkIdTraits<int32_t, FakePolicy>;

struct FakeObject : RemoveSoftLinks<FakeTraits>
{
  int32_t id;
  explicit FakeObject(int32_t i) : id(i)
  {
    if (id < 0) gLandscape->objects[id] = this;
  }
  ~FakeObject() override
  {
    if (id < 0) gLandscape->objects.erase(id);
  }
  int32_t GetObjectId() const override { return id < 0 ? id : 0; }
  RString GetDebugName() const override { return FormatString("Live-%d", id); }
  bool IsUnloadable() const { return id < 0; }
  void LockLink()
  {
    if (IsUnloadable()) ++gLandscape->squareLocks;
  }
  void UnlockLink()
  {
    if (IsUnloadable()) --gLandscape->squareLocks;
  }
};

FakeObject *FakePolicy::GetObjectFromId(int32_t id)
{
  auto it = gLandscape->objects.find(id);
  if (it == gLandscape->objects.end()) return nullptr;
  it->second->LockLink(); // comes back locked, as the landscape does
  return it->second;
}

using Link = SoftLink<FakeObject>;
using ExplicitLink = SoftLink<FakeObject, SoftLinkLocking::Explicit>;
using Tracker = SoftLinkTracker<FakeTraits>;

class SoftLinks : public ::testing::Test
{
protected:
  FakeLandscape landscape;
  testsupport::DebugCapture capture;

  void SetUp() override
  {
    gLandscape = &landscape;
  }
  void TearDown() override
  {
    EXPECT_TRUE(landscape.idList.Empty()) << "a tracker leaked";
    gLandscape = nullptr;
  }
};

TEST_F(SoftLinks, UnlockedLinkToStaticObjectHoldsIdOnlyAndFindsTheRebuiltObject)
{
  auto *tree = new FakeObject(-77);
  Link link(tree);
  EXPECT_EQ(link.GetLink(), tree);
  EXPECT_EQ(link.GetTracker(), tree->GetTracker());
  EXPECT_EQ(landscape.squareLocks, 1);

  link.Unlock();
  EXPECT_EQ(link.GetLockCount(), 0);
  EXPECT_TRUE(link.IsNull()); // id only: pins nothing
  EXPECT_EQ(link.GetId(), -77);
  EXPECT_EQ(landscape.squareLocks, 0);
  EXPECT_EQ(tree->GetTracker(), nullptr); // its tracker went with the last holder
  EXPECT_EQ(landscape.idList.Size(), 1);

  delete tree; // the square is unloaded; the link is not touched
  auto *rebuilt = new FakeObject(-77);
  link.Lock();
  EXPECT_EQ(link.GetLink(), rebuilt);
  EXPECT_EQ(rebuilt->GetTracker(), link.GetTracker());
  EXPECT_EQ(landscape.squareLocks, 1);
  link.Unlock();
  EXPECT_EQ(landscape.squareLocks, 0);

  link.Lock(); // keep it balanced for the destructor
  delete rebuilt;
  EXPECT_TRUE(link.IsNull());
  EXPECT_EQ(link.GetId(), -77); // the tracker keeps the id
  link.Unlock();
  link.Lock(); // nothing with that id any more: null for good
  EXPECT_EQ(link.GetTracker(), Tracker::Null());
  auto *again = new FakeObject(-77);
  link.Unlock();
  link.Lock();
  EXPECT_TRUE(link.IsNull());
  delete again;
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(SoftLinks, UnresolvableIdGivesANullLink)
{
  {
    Link link(int32_t{-5});
    EXPECT_TRUE(link.IsNull());
    EXPECT_EQ(link.GetTracker(), Tracker::Null());
    Link none(int32_t{0});
    EXPECT_EQ(none.GetTracker(), Tracker::Null());
  }
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(SoftLinks, DestroyingAStillLockedLinkIsReported)
{
  FakeObject tree(-3);
  {
    Link quiet(&tree); // locked once on construction, unlocked once at the end
  }
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(landscape.squareLocks, 0);
  {
    Link link(&tree);
    link.Lock();
  }
  EXPECT_EQ(capture.Text(), "Link to object Live--3 locked (1)\n");
  EXPECT_EQ(landscape.squareLocks, 1); // that lock is not released
  landscape.squareLocks = 0;

  capture.Clear();
  {
    ExplicitLink manual(&tree);
    EXPECT_EQ(manual.GetLockCount(), 0);
    manual.Lock();
    EXPECT_EQ(manual.GetLink(), &tree);
  }
  EXPECT_EQ(capture.Text(), "Link to object Live--3 locked (1)\n");
  landscape.squareLocks = 0;
}

TEST_F(SoftLinks, LinkToPermanentObjectKeepsItsTrackerAndReadsNullAfterDestruction)
{
  auto *vehicle = new FakeObject(12);
  Link link(vehicle);
  link.Unlock();
  EXPECT_EQ(link.GetLink(), vehicle); // not unloadable: own tracker when unlocked too
  link.Lock();
  Link copy = link;
  EXPECT_EQ(copy.GetTracker(), link.GetTracker());
  EXPECT_EQ(vehicle->GetTracker()->RefCounter(), 2);
  EXPECT_TRUE(landscape.idList.Empty()); // no id, no entry
  delete vehicle;
  EXPECT_TRUE(link.IsNull());
  EXPECT_TRUE(copy.IsNull());
  EXPECT_EQ(landscape.squareLocks, 0);
}

TEST_F(SoftLinks, CopiesAndAssignmentsKeepSquareLocksBalanced)
{
  FakeObject a(-1), b(-2);
  {
    Link la(&a);
    Link copy = la; // id-only copy, then locked: finds a again
    EXPECT_EQ(copy.GetLink(), &a);
    EXPECT_EQ(copy.GetTracker(), la.GetTracker());
    EXPECT_EQ(landscape.squareLocks, 2);

    Link lb(&b);
    Link &self = la;
    la = self; // nothing happens
    EXPECT_EQ(landscape.squareLocks, 3);
    copy = lb;
    EXPECT_EQ(copy.GetLink(), &b);
    EXPECT_EQ(landscape.squareLocks, 3);

    ExplicitLink manual;
    manual.AssignId(lb);
    EXPECT_EQ(manual.GetLockCount(), 0);
    EXPECT_TRUE(manual.IsNull()); // id only until locked
    EXPECT_EQ(manual.GetId(), -2);
    manual.Lock();
    EXPECT_EQ(manual.GetLink(), &b);
    manual.Unlock();
  }
  EXPECT_EQ(landscape.squareLocks, 0);
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(SoftLinks, ArrayGrowthMovesLinksWithoutRelocking)
{
  FakeObject tree(-9);
  {
    AutoArray<Link> links;
    for (int i = 0; i < 40; ++i) links.Add(Link(&tree)); // past the first capacity
    EXPECT_EQ(landscape.squareLocks, 40);
    links.Delete(0);
    EXPECT_EQ(landscape.squareLocks, 39);
    for (int i = 0; i < links.Size(); ++i) EXPECT_EQ(links[i].GetLockCount(), 1);
  }
  EXPECT_EQ(landscape.squareLocks, 0);
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(SoftLinks, PermanentLinkToStaticObjectIsReportedAndMadeAnyway)
{
  FakeObject tree(-4), vehicle(5);
  {
    PermanentLink<FakeObject> ok(&vehicle);
    EXPECT_EQ(capture.Text(), "");
    PermanentLink<FakeObject> bad(&tree);
    EXPECT_EQ(capture.Text(), "Permanent link to Live--4 not allowed\n"
                       "Es/Types/softLinks(915) : Permanent link cannot point to non-permanent object\n");
    EXPECT_EQ(bad.GetLink(), &tree);
    PermanentLink<FakeObject> shared = ok;
    shared = ok;
    EXPECT_EQ(vehicle.GetTracker()->RefCounter(), 2);
    PermanentLink<FakeObject> none;
    EXPECT_TRUE(none.IsNull());
  }
  EXPECT_EQ(vehicle.GetTracker(), nullptr);
  EXPECT_EQ(tree.GetTracker(), nullptr);

  auto *gone = new FakeObject(6);
  PermanentLink<FakeObject> link(gone);
  delete gone;
  EXPECT_TRUE(link.IsNull());
}

struct OtherThreadFrame : AppFrameFunctions
{
  bool CheckMainThread() override { return false; }
};

TEST_F(SoftLinks, OperationsOffTheMainThreadAreReportedAndGoOn)
{
  FakeObject vehicle(8);
  OtherThreadFrame frame;
  AppFrameFunctions *saved = GFrameFunctions;
  GFrameFunctions = &frame;
  {
    Link link(&vehicle);
    EXPECT_EQ(link.GetLink(), &vehicle);
  }
  GFrameFunctions = saved;
  const std::string line = "Es/Types/softLinks(310) : Assertion failed 'CheckMainThread()'\n";
  EXPECT_EQ(capture.Text(), line + line); // the lock on construction, the unlock at the end
}

TEST_F(SoftLinks, ACheckedReadOfAnUnlockedLinkIsReportedAndAnswersTheTarget)
{
  FakeObject flag(9);
  ExplicitLink link(&flag);
  EXPECT_EQ(link.GetLockedLink(), &flag);
  EXPECT_EQ(capture.Text(), "Es/Types/softLinks(570) : Assertion failed '_locked>0'\n");
  capture.Clear();
  EXPECT_EQ(link.GetLink(), &flag) << "the plain read checks nothing";
  link.Lock();
  EXPECT_EQ(link.GetLockedLink(), &flag);
  link.Unlock();
  ExplicitLink none(nullptr);
  none.Lock();
  EXPECT_EQ(none.GetLockedLink(), nullptr);
  none.Unlock();
  EXPECT_EQ(capture.Text(), "");
}

TEST(SoftLinkAddressName, IsUpperCaseHexOfPointerWidth)
{
  RString name = SoftLinkAddressName(reinterpret_cast<const void *>(uintptr_t(0xABC)));
  EXPECT_EQ(std::string(name), std::string(2 * sizeof(void *) - 3, '0') + "ABC");
}

} // namespace
