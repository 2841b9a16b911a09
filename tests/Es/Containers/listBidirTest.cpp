/*
 * Checks a doubly linked list whose links live inside the elements themselves. The two helpers
 * read a list forwards and backwards, which tests both link directions. Nodes are declared before
 * the lists that use them, so a list is destroyed first and can still unlink nodes that exist.
 */
#include "Es/Containers/listBidir.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Each numbered base holds its own links, so one node can sit in a list 0 and a list 1 at once.
// The bases share member names, hence the casts in the tests that say which link is meant.
struct Node : TLinkBidir<0>, TLinkBidir<1> {
  int value;
  explicit Node(int v) : value(v) {}
};

template <int n>
std::vector<int> Values(const TListBidir<Node, n> &list) {
  std::vector<int> values;
  for (Node *node = list.First(); node; node = list.Next(node)) values.push_back(node->value);
  return values;
}
template <int n>
std::vector<int> ValuesBackwards(const TListBidir<Node, n> &list) {
  std::vector<int> values;
  for (Node *node = list.Last(); node; node = list.Prev(node)) values.push_back(node->value);
  return values;
}
} // namespace

TEST(TListBidir, OldestFirstNewestLast) {
  Node a(1), b(2), c(3), d(0);
  TListBidir<Node> list;
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.First(), nullptr);
  list.Insert(&a);
  list.Insert(&b);
  list.Insert(&c);
  list.InsertFirst(&d);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ValuesBackwards(list), (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(list.Size(), 4);
}

TEST(TListBidir, UnlinkJoinsNeighboursAndClearsTheNode) {
  Node a(1), b(2), c(3);
  TListBidir<Node> list;
  list.Insert(&a);
  list.Insert(&b);
  list.Insert(&c);
  list.Delete(&b);
  EXPECT_EQ(static_cast<TLinkBidir<0> &>(b).Next(), nullptr);
  EXPECT_EQ(static_cast<TLinkBidir<0> &>(b).Prev(), nullptr);
  EXPECT_FALSE(static_cast<TLinkBidir<0> &>(b).IsLinked());
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
  // Unlinking a node that is in no list does nothing.
  static_cast<TLinkBidir<0> &>(b).Unlink();
  list.Delete(&a);
  list.Delete(&c);
  EXPECT_TRUE(list.Empty());
}

TEST(TListBidir, AnElementCanSitInTwoLists) {
  Node a(1), b(2);
  TListBidir<Node, 0> first;
  TListBidir<Node, 1> second;
  first.Insert(&a);
  first.Insert(&b);
  second.Insert(&b);
  second.Insert(&a);
  first.Delete(&a);
  EXPECT_EQ(Values(first), (std::vector<int>{2}));
  EXPECT_EQ(Values(second), (std::vector<int>{2, 1}));
}

TEST(TListBidir, AppendMovesInOrderAndDestructionUnlinks) {
  Node a(1), b(2), c(3);
  TListBidir<Node> target;
  target.Insert(&a);
  {
    TListBidir<Node> source;
    source.Insert(&b);
    source.Insert(&c);
    // The nodes move over, so the end of source must not unlink b and c from target.
    target.Append(source);
    EXPECT_TRUE(source.Empty());
  }
  EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));
  {
    TListBidir<Node> temporary;
    // The node must leave target first: both lists use link 0, which can serve only one list at a
    // time.
    target.Delete(&c);
    temporary.Insert(&c);
  }
  EXPECT_FALSE(static_cast<TLinkBidir<0> &>(c).IsLinked());
  EXPECT_EQ(Values(target), (std::vector<int>{1, 2}));
  target.Clear();
}
