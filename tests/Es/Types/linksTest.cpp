#include "Es/Types/lLinks.hpp"
#include "Es/Types/links.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "tests/support/debugCapture.hpp"

namespace {

struct Target : RemoveLLinks
{
  int value = 0;
};

TEST(LLink, NullLinksShareTheNeverFreedNullTracker)
{
  LLink<Target> a;
  LLink<Target> b(nullptr);
  EXPECT_TRUE(a.IsNull());
  EXPECT_EQ(a.GetTracker(), NullTrackLLinks());
  EXPECT_EQ(b.GetTracker(), NullTrackLLinks());
  EXPECT_EQ(NullTrackLLinks()->GetTarget(), nullptr);
  {
    LLinkArray<Target> links;
    links.Resize(3); // new elements hold the null tracker
    for (int i = 0; i < links.Size(); ++i) EXPECT_EQ(links[i].GetTracker(), NullTrackLLinks());
  }
  EXPECT_GE(NullTrackLLinks()->RefCounter(), 3); // its own count and a, b
}

TEST(LLink, LinksReadNullOnceTheTargetIsDestroyed)
{
  auto *target = new Target;
  LLink<Target> a(target);
  LLink<Target> b = a;
  LLinkArray<Target> array;
  array.Add(a);
  ASSERT_EQ(a.GetLink(), target);
  EXPECT_EQ(a.GetTracker(), b.GetTracker());
  EXPECT_EQ(target->GetTracker(), a.GetTracker());
  EXPECT_EQ(a.GetTracker()->RefCounter(), 3);

  delete target;
  EXPECT_TRUE(a.IsNull());
  EXPECT_TRUE(b.IsNull());
  EXPECT_TRUE(array[0].IsNull());
}

TEST(LLink, TrackerFreedWithTheLastLinkUnbindsTheTarget)
{
  Target target;
  {
    LLink<Target> a(&target);
    ASSERT_NE(target.GetTracker(), nullptr);
    a = nullptr;
    // The tracker went with its last link and cleared the target's pointer.
    EXPECT_EQ(target.GetTracker(), nullptr);
    a = &target; // a fresh tracker
    EXPECT_EQ(a.GetLink(), &target);
  }
  EXPECT_EQ(target.GetTracker(), nullptr);
}

TEST(LLink, ACopiedTargetIsNotSeenByLinksToTheOriginal)
{
  auto *original = new Target;
  LLink<Target> link(original);
  {
    Target copy(*original);
    EXPECT_EQ(copy.GetTracker(), nullptr);
  } // destroying the copy must not clear the original's links
  EXPECT_EQ(link.GetLink(), original);
  Target other;
  other = *original;
  EXPECT_EQ(other.GetTracker(), nullptr);
  delete original;
  EXPECT_TRUE(link.IsNull());
}

struct Node : RemoveLinks
{
};

TEST(TLink, TargetClearsEveryLinkWhenDestroyed)
{
  auto *node = new Node;
  TLink<Node> a(node), b(node);
  TLink<Node> c = a;
  TLink<Node> none(nullptr);
  EXPECT_TRUE(node->HasLinks());
  delete node;
  EXPECT_TRUE(a.IsNull());
  EXPECT_TRUE(b.IsNull());
  EXPECT_TRUE(c.IsNull());
  EXPECT_TRUE(none.IsNull());
}

TEST(TLink, AssignmentMovesBetweenListsAndUnlinkLeaves)
{
  Node x, y;
  {
    TLink<Node> a(&x), b(&x);
    a = &y;
    EXPECT_EQ(a.GetLink(), &y);
    b.Unlink();
    EXPECT_TRUE(b.IsNull());
    EXPECT_FALSE(x.HasLinks());
    EXPECT_TRUE(y.HasLinks());
    TLink<Node> c(&y);
    a = c; // same target: stays once in the list
  } // links destroyed before their targets leave the lists
  EXPECT_FALSE(y.HasLinks());
  x.RemoveAllLinks();
}

TEST(TLink, ALinkMissingFromItsTargetsListIsReported)
{
  Node node;
  TLink<Node> real(&node);
  // A byte copy claims the target without being in its list.
  alignas(TLink<Node>) unsigned char raw[sizeof(TLink<Node>)];
  std::memcpy(raw, static_cast<void *>(&real), sizeof raw);
  auto *stray = std::launder(reinterpret_cast<TLink<Node> *>(raw));

  testsupport::DebugCapture capture;
  stray->Unlink();

  EXPECT_EQ(capture.Text(), "Es/Containers/list(62) : Item not in list\n");
  EXPECT_TRUE(stray->IsNull());
  EXPECT_EQ(real.GetLink(), &node); // the real link is untouched
}

} // namespace
