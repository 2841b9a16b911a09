#include "Es/Framework/appInit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

template <int Tag>
void Record()
{
  gCalls.push_back(std::to_string(Tag));
}

std::vector<const AppInitNode *> Walk(const AppInitList &list)
{
  std::vector<const AppInitNode *> nodes;
  for (const AppInitLinks *pos = list.Sentinel()->next; pos && pos != list.Sentinel(); pos = pos->next)
    nodes.push_back(static_cast<const AppInitNode *>(pos));
  return nodes;
}

TEST(AppInit, EmptyListRunsNothing)
{
  gCalls.clear();
  AppInitList list;
  list.RunAll();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(list.IsEmpty());
}

TEST(AppInit, RunsByAscendingPriorityLaterRegistrationFirstAmongEquals)
{
  gCalls.clear();
  // Tags name the registration: priority * 10 + order of registration.
  AppInitNode n4(4, &Record<41>), n2a(2, &Record<22>), n10(10, &Record<103>),
      n2b(2, &Record<24>), n1(1, &Record<15>);
  AppInitList list;  // declared after the nodes: its clean-up still finds them alive
  for (AppInitNode *n : {&n4, &n2a, &n10, &n2b, &n1}) list.Register(*n);

  list.RunAll();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"15", "24", "22", "41", "103"}));

  // Nothing is marked done: a second run calls everything again.
  list.RunAll();
  EXPECT_EQ(gCalls.size(), 10u);
}

TEST(AppInit, NullFunctionStaysLinkedAndIsSkipped)
{
  gCalls.clear();
  AppInitNode a(1, &Record<1>), none(2, nullptr), b(3, &Record<3>);
  AppInitList list;
  list.Register(b);
  list.Register(none);
  list.Register(a);
  list.RunAll();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Walk(list), (std::vector<const AppInitNode *>{&a, &none, &b}));
}

TEST(AppInit, NegativePrioritiesSortFirstAndReservedWordIsCleared)
{
  AppInitNode zero(0, nullptr), neg(-5, nullptr), big(1000, nullptr);
  AppInitList list;
  neg.reserved = 1234;
  list.Register(zero);
  list.Register(big);
  list.Register(neg);
  EXPECT_EQ(Walk(list), (std::vector<const AppInitNode *>{&neg, &zero, &big}));
  EXPECT_EQ(neg.reserved, 0);
}

TEST(AppInit, NodeAndListCleanUpTolerateEitherOrder)
{
  AppInitNode a(1, nullptr), b(2, nullptr), c(3, nullptr);
  {
    AppInitList list;
    list.Register(a);
    list.Register(b);
    list.Register(c);

    // A node's clean-up first: the list no longer finds it.
    AppInitList::Unlink(b);
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(Walk(list), (std::vector<const AppInitNode *>{&a, &c}));
    AppInitList::Unlink(b); // unlinked twice: nothing happens

    list.Clear();
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(c.IsLinked());
    EXPECT_EQ(list.Sentinel()->next, nullptr);
    EXPECT_EQ(list.Sentinel()->prev, nullptr);
    // The node's clean-up after the list's finds null links.
    AppInitList::Unlink(a);
    list.RunAll();
  }
  // The list's destructor ran on an already cleared list.
  EXPECT_FALSE(c.IsLinked());
}

// A real static registration in the global list.
void StaticInitFunction() { gCalls.push_back("static"); }
AppInitRegistration sRegistration(7, &StaticInitFunction);

TEST(AppInit, StaticRegistrationJoinsTheGlobalList)
{
  const auto nodes = Walk(GAppInitFunctions);
  ASSERT_NE(std::find(nodes.begin(), nodes.end(), &sRegistration), nodes.end());
  for (size_t i = 1; i < nodes.size(); ++i) EXPECT_LE(nodes[i - 1]->priority, nodes[i]->priority);
  gCalls.clear();
  AppInitFunctions::RunAll();
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "static"), gCalls.end());
}

} // namespace
