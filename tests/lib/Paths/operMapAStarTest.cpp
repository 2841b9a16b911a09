// The search keys, the node store, the open list and the time-sliced A*
// over a grid of 8 x 8 cells and over small explicit graphs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "lib/Paths/operMapAStar.hpp"
#include "tests/lib/Paths/operMapAStarFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace astartest {

// ---- keys ----

TEST(ASOFieldTest, KeysCompareByKindAndIndicesAndHashTheirPair) {
  // A key built from three numbers is a grid cell: two indices and a heading. Its turn starts at 0
  // and its aux holds one particular bit pattern that counts as not set, which is why the raw bits
  // are compared here.
  const ASOField cell(3, 1, 64);
  EXPECT_EQ(cell.Kind(), NTGrid);
  EXPECT_EQ(cell._turn, 0);
  EXPECT_EQ(cell.AuxBits(), 0x7FC87F88u);
  EXPECT_FALSE(cell.IsAuxSet());
  const ASOField empty;
  EXPECT_EQ(empty.Kind(), NTError);
  EXPECT_EQ(empty._first, 0);
  EXPECT_EQ(empty._second, 0);

  ASOField other(3, 1, 128);
  other._turn = 9;
  other._aux = 2.5f;
  EXPECT_TRUE(other.IsAuxSet());
  // Equality looks at the kind and the two indices only. The heading (64 against 128), the turn
  // and the aux all differ here and the keys are still equal, so a cell has one node whatever
  // heading it is entered with.
  EXPECT_EQ(cell, other);
  EXPECT_NE(ASOField(NTHouse, 3, 1, 0), ASOField(NTGrid, 3, 1, 0));

  // Any other NaN is a value that is set.
  ASOField nan(0, 0, 0);
  nan._aux = std::nanf("");
  EXPECT_TRUE(nan.IsAuxSet());

  // The hash is kind << 32 | second << 16 | first, with 16 bits for each index. For cell (3, 1)
  // that is 3 << 32 = 12884901888 plus 65536 + 3. The remainders by 5 and 13 are its slots in the
  // first two table sizes.
  EXPECT_EQ(cell.HashValue(), 12884967427u);
  EXPECT_EQ(cell.HashValue() % 5, 2u);
  EXPECT_EQ(cell.HashValue() % 13, 7u);
  EXPECT_EQ(ASOField(-1, 0, 0).HashValue(), 12884967423u) << "the pair 0x0000FFFF, not sign-extended";
  EXPECT_EQ(ASOField(0, -1, 0).IndexPair(), 0xFFFF0000u);
}

TEST(ASOFieldTest, IndicesOfTheWrongKindReportAndGiveMinusOne) {
  banktest::FrameLines lines;
  // The constructor picks the kind: three numbers make a grid cell, two make a house, and a
  // leading kind is taken as given. Roads and bridges share the road getters.
  const ASOField cell(3, 1, 0), house(5, 7), road(NTRoad, 2, 9, 0), bridge(NTBridge, 4, 6, 0);
  struct Case {
    int got, expected;
    bool reports;
  };
  // The getters run while this array is filled, so every report is already captured when the lines
  // are counted below. The four entries marked true are the reads through a getter of another
  // kind.
  const Case cases[] = {
      {cell.GetX(), 3, false},          {cell.GetZ(), 1, false},          {cell.GetBuilding(), -1, true},
      {house.GetBuilding(), 5, false},  {house.GetBuildingPoint(), 7, false}, {house.GetX(), -1, true},
      {road.GetRoad(), 2, false},       {road.GetRoadPoint(), 9, false},  {bridge.GetRoad(), 4, false},
      {bridge.GetRoadPoint(), 6, false}, {cell.GetRoad(), -1, true},       {house.GetZ(), -1, true},
  };
  EXPECT_EQ(lines.lines.size(), 4u);
  for (const std::string &line : lines.lines) EXPECT_NE(line.find("Unexpected field type"), std::string::npos);
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected);
}

// ---- node store ----

class NodeStoreTest : public ::testing::Test {
protected:
  // The counters are static and so shared by every CountingStore in the program. A failAt left
  // over from another test would refuse a node here.
  void SetUp() override { CountingStore::Reset(); }
  void TearDown() override { CountingStore::Reset(); }
};

TEST_F(NodeStoreTest, TheTableGrowsThroughThePrimeSizesAndFindsEveryNode) {
  CountingStore store;
  EXPECT_EQ(store.TableSize(), 0);
  // A new store has a table of size 0, so a lookup has to give null before it takes a hash modulo
  // the size.
  EXPECT_EQ(store.Get(ASOField(0, 0, 0)), nullptr);
  struct Step {
    int after, count, size, limit;
  };
  // The insert that brings the count up to the limit also grows the table. The first node makes 5
  // slots with limit 3, the third reaches 3 and gives 13 slots with limit 7, and so on. Each limit
  // here equals size / 2 + 1, so the table stays about half empty at most.
  const Step steps[] = {{1, 1, 5, 3}, {3, 3, 13, 7}, {7, 7, 31, 16}, {16, 16, 61, 31}};
  int next = 0;
  for (int i = 0; i < 20; ++i) {
    ASSERT_NE(store.CreateNode(ASOField(i, 0, 0), nullptr, 0, 0), nullptr);
    if (next < 4 && steps[next].after == i + 1) {
      EXPECT_EQ(store.Count(), steps[next].count);
      EXPECT_EQ(store.TableSize(), steps[next].size) << "after " << i + 1;
      EXPECT_EQ(store.Limit(), steps[next].limit) << "after " << i + 1;
      ++next;
    }
  }
  for (int i = 0; i < 20; ++i) {
    // Looked up after three regrowths and with heading 200 instead of 0: growing must place each
    // node again by its hash modulo the new size, and the heading must not affect the search.
    ASONode *node = store.Get(ASOField(i, 0, 200));
    ASSERT_NE(node, nullptr) << i;
    EXPECT_EQ(node->_key._first, i);
  }
  EXPECT_EQ(store.Get(ASOField(NTHouse, 1, 0, 0)), nullptr) << "another kind";
}

TEST_F(NodeStoreTest, ANodeLandsInTheSlotOfItsHash) {
  struct Case {
    ASOField key;
    int slot;
  };
  // 12884967427 % 5 = 2; 12884967423 % 5 = 3; (2 << 32 | 0xFFFF0005) % 5 = 2.
  const Case cases[] = {{ASOField(3, 1, 0), 2}, {ASOField(-1, 0, 0), 3}, {ASOField(5, -1), 2}};
  for (const Case &c : cases) {
    // A fresh store for each key keeps the table at its first size of 5 and free of collisions, so
    // the node sits exactly in its hash slot.
    CountingStore store;
    store.CreateNode(c.key, nullptr, 0, 0);
    int cursor = 0;
    ASSERT_NE(store.Iterate(cursor), nullptr);
    // Iterate leaves the cursor one past the slot it returned, hence the - 1.
    EXPECT_EQ(cursor - 1, c.slot) << c.key._first << " " << c.key._second;
    EXPECT_EQ(int(c.key.HashValue() % 5), c.slot);
  }
}

TEST_F(NodeStoreTest, AnEqualKeyReplacesAndFreesTheOldNode) {
  CountingStore store;
  ASONode *first = store.CreateNode(ASOField(2, 3, 0), nullptr, 1, 1);
  ASSERT_NE(first, nullptr);
  store.CreateNode(ASOField(4, 3, 0), nullptr, 1, 1);
  ASONode *replacement = new ASONode;
  // Heading 96 against 0 does not make a new key, so Insert treats this node as a duplicate. The
  // count stays at 2, the old node is freed once, and the pointer in first must not be followed
  // afterwards.
  replacement->_key = ASOField(2, 3, 96);
  EXPECT_TRUE(store.Insert(replacement));
  EXPECT_EQ(store.Count(), 2);
  EXPECT_EQ(CountingStore::freed, 1);
  EXPECT_EQ(store.Get(ASOField(2, 3, 0)), replacement);
}

TEST_F(NodeStoreTest, IterationVisitsEveryNodeOnceInSlotOrderAndClearFreesThemAll) {
  CountingStore store;
  // The first indices run from -20 to 36, so negative keys are stored too. The seventh insert
  // grows the table from 13 to 31 slots, where nine nodes stay below the limit of 16.
  for (int i = 0; i < 9; ++i) store.CreateNode(ASOField(i * 7 - 20, i, 0), nullptr, 0, 0);
  std::vector<ASONode *> rounds[2];
  for (auto &round : rounds) {
    int cursor = 0;
    while (ASONode *node = store.Iterate(cursor)) round.push_back(node);
    // The end of an iteration is a null node together with a cursor of -1. A new round has to
    // start from 0 again.
    EXPECT_EQ(cursor, -1);
  }
  EXPECT_EQ(rounds[0], rounds[1]);
  EXPECT_EQ(rounds[0].size(), 9u);
  for (ASONode *node : rounds[0]) EXPECT_EQ(store.Get(node->_key), node);

  const int size = store.TableSize();
  // Clear frees the nodes but keeps the table at its size, so a refill need not grow it again. The
  // pointers gathered in rounds are dead from here on.
  store.Clear();
  EXPECT_EQ(CountingStore::freed, 9);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.TableSize(), size);
  int cursor = 0;
  EXPECT_EQ(store.Iterate(cursor), nullptr);
  EXPECT_EQ(cursor, -1);
}

// ---- open list ----

TEST(OpenListTest, EqualCostsComeOutInTheOrderOfTheSiftRules) {
  struct Case {
    float f[3];
    int order[3];
  };
  // a 5, b 3, c 3 gives b, c, a; a 1, b 2, c 2 gives a, c, b.
  const Case cases[] = {{{5, 3, 3}, {1, 2, 0}}, {{1, 2, 2}, {0, 2, 1}}};
  // Both orders are those of a binary heap that moves a node only past a strictly greater cost.
  // With 5, 3, 3, b rises over a and c stays below b; removing b puts c on top. With 1, 2, 2,
  // removing a moves the last node, c, to the top, and the equal b does not displace it.
  for (const Case &c : cases) {
    ASONode nodes[3];
    ASOOpenList open;
    for (int i = 0; i < 3; ++i) {
      nodes[i]._f = c.f[i];
      open.Add(&nodes[i]);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(open.First(), &nodes[c.order[i]]) << c.f[0] << " step " << i;
      EXPECT_TRUE(open.RemoveFirst());
    }
    // Removing from an empty list is allowed: it reports false, and First gives null.
    EXPECT_FALSE(open.RemoveFirst());
    EXPECT_EQ(open.First(), nullptr);
  }
}

TEST(OpenListTest, UpdateMovesALoweredNodeUpAndIgnoresOthersAndClearFreesNoNode) {
  ASONode nodes[5];
  ASOOpenList open;
  for (int i = 0; i < 5; ++i) {
    nodes[i]._f = float(i + 1);
    open.Add(&nodes[i]);
  }
  // The list does not notice a change of _f by itself; Update has to follow each lowering. Here 5
  // becomes 0.5, below the 1 of the current head.
  nodes[4]._f = 0.5f;
  open.Update(&nodes[4]);
  EXPECT_EQ(open.First(), &nodes[4]);
  ASONode outside;
  // With -1 this node would become the head if Update took it in, so an unchanged head and size
  // show that a node that was not added is ignored.
  outside._f = -1;
  open.Update(&outside);
  EXPECT_EQ(open.First(), &nodes[4]);
  EXPECT_EQ(open.Size(), 5);
  // The nodes live on the stack, so the list may only drop its pointers and must not delete them.
  open.Clear();
  EXPECT_EQ(open.Size(), 0);
  nodes[0]._f = 7; // still a live node
  EXPECT_EQ(nodes[0]._f, 7);
}

// ---- searches on the grid ----

class GridSearchTest : public ::testing::Test {
protected:
  // GridIterator finds its grid through a static pointer, so it has to be set before a search
  // runs. It is cleared with the fixture because the grid dies with it.
  GridSearchTest() { GridIterator::grid = &grid; }
  ~GridSearchTest() override { GridIterator::grid = nullptr; }

  template <class Search = GridSearch<>>
  std::unique_ptr<Search> Make(ASOField start, ASOField goal, int budget, const Job *job = nullptr) {
    // asked and hook are passed by address, so a test can change the hook while its search is
    // under way. nanStep is copied as it stands now and has to be set before Make is called.
    GridCosts costs;
    costs.grid = &grid;
    costs.asked = &asked;
    costs.hook = &hook;
    costs.nanStep = nanStep;
    return std::make_unique<Search>(costs, start, goal, typename Search::ReadyType{},
                                    ASOInterruptFunction(job, budget), AStarEndDefault<ASOField>(goal));
  }
  // Calls Process until done; the counts each call returned.
  std::vector<int> Run(IAStarOperative &search) {
    std::vector<int> counts;
    // The guard ends the loop after 1000 calls if a search never finishes; the caller's check of
    // the result then fails instead of the test hanging.
    for (int guard = 0; guard < 1000 && !search.IsDone(); ++guard) counts.push_back(search.Process(context));
    return counts;
  }
  // The number of expanded nodes (open -1) less the result node.
  static int Expanded(const IAStarOperative &search) {
    // An _open of -1 marks a node taken off the open list. The result node is taken off too but
    // ends the search before its neighbours are visited, so it is subtracted.
    int n = 0, cursor = 0;
    while (ASONode *node = search.GetClosedList().Iterate(cursor)) n += node->_open == -1;
    return n - (search.GetResult() ? 1 : 0);
  }
  static int Sum(const std::vector<int> &counts) {
    int sum = 0;
    for (int c : counts) sum += c;
    return sum;
  }
  // The uniform search from (0, 0) to (5, 2) ends at the result below.
  static void ExpectTheUniformResult(const IAStarOperative &search) {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(search.IsDone());
    ASSERT_TRUE(search.IsFound());
    EXPECT_FLOAT_EQ(search.GetResult()->_g, 5.8284273f);
    struct Point {
      int x, z;
      float g;
    };
    // The chain runs from the goal back to the start: two diagonal steps of 1.4142135 and three
    // straight steps of 1 give 5.8284273. That equals the octile estimate from (0, 0), so no way
    // can be shorter.
    const Point chain[] = {{5, 2, 5.8284273f}, {4, 2, 4.8284273f}, {3, 2, 3.828427f},
                           {2, 2, 2.828427f},  {1, 1, 1.4142135f}, {0, 0, 0.0f}};
    const ASONode *node = search.GetResult();
    for (const Point &p : chain) {
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->_key, ASOField(p.x, p.z, 0));
      EXPECT_FLOAT_EQ(node->_g, p.g);
      node = node->_parent;
    }
    EXPECT_EQ(node, nullptr);
    // This counts all nodes made, expanded or still open. 23 is past the limit 16 of the 31-slot
    // table and below the next limit 31, hence 61 slots.
    EXPECT_EQ(search.GetNodeCount(), 23);
    EXPECT_EQ(search.GetClosedList().TableSize(), 61);
  }

  Grid grid;
  ASOContext context;
  std::vector<std::pair<ASOField, ASOField>> asked;
  std::function<void(const ASOField &, const ASOField &)> hook;
  const std::pair<ASOField, ASOField> *nanStep = nullptr;
};

TEST_F(GridSearchTest, ABudgetCutsTheSearchIntoSlicesThatEndAtTheSameResult) {
  struct Case {
    int budget;
    std::vector<int> counts;
  };
  // The counts are nodes expanded per call and sum to 11 for each budget, for example 3 + 3 + 3 +
  // 2. With a budget of 1 no twelfth count of 0 follows, so the call that expands the last node
  // also finds the goal.
  const Case cases[] = {
      {250, {11}}, {3, {3, 3, 3, 2}}, {1, std::vector<int>(11, 1)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.budget);
    auto search = Make(ASOField(0, 0, 0), ASOField(5, 2, 0), c.budget);
    EXPECT_EQ(Run(*search), c.counts);
    ExpectTheUniformResult(*search);
    EXPECT_EQ(Expanded(*search), 11);
    EXPECT_EQ(search->GetDebugText(), RString("nodes 23"));
    // A finished search stays as it is.
    EXPECT_EQ(search->Process(context), 0);
    ExpectTheUniformResult(*search);
  }
}

TEST_F(GridSearchTest, AStopRequestMidNodeThrowsTheCostAwayAndTheNextCallAsksItAgain) {
  for (int32_t request : {Job::RequestInterrupt, Job::RequestCancel}) {
    SCOPED_TRACE(request);
    asked.clear();
    RequestJob job;
    // The fourth node expanded is the fourth distinct "from" key asked.
    std::vector<ASOField> froms;
    int neighbourOfFourth = 0;
    hook = [&](const ASOField &from, const ASOField &) {
      // Costs are asked for all neighbours of one node in a row, so a change of the from key means
      // the next node. The request is set once, at the third neighbour of the fourth node.
      if (froms.empty() || froms.back() != from) froms.push_back(from);
      if (froms.size() == 4 && ++neighbourOfFourth == 3) job.Set(request);
    };
    auto search = Make(ASOField(0, 0, 0), ASOField(5, 2, 0), 250, &job);
    // The node that was cut short is not counted, so only the three completed ones are returned.
    EXPECT_EQ(search->Process(context), 3);
    EXPECT_FALSE(search->IsDone());
    // GridCosts records a pair before it runs the hook, so the last entry is the step whose cost
    // was thrown away. The entry at index before is then the first one asked by the next call.
    const std::pair<ASOField, ASOField> cut = asked.back();
    const size_t before = asked.size();
    hook = nullptr;
    // The request has to be withdrawn, or the next call would stop again. The remaining 8 and the
    // earlier 3 make the same 11 as an uninterrupted search.
    job.Set(Job::RequestNone);
    EXPECT_EQ(search->Process(context), 8);
    ASSERT_GT(asked.size(), before);
    EXPECT_EQ(asked[before].first, cut.first);
    EXPECT_EQ(asked[before].second, cut.second) << "the same neighbour again";
    ExpectTheUniformResult(*search);
    EXPECT_EQ(Expanded(*search), 11);
  }
}

TEST_F(GridSearchTest, StartAtTheDestinationEndsAtOnceWithoutExpanding) {
  auto search = Make(ASOField(4, 4, 0), ASOField(4, 4, 0), 250);
  // The start is tested against the goal before any expansion, so the count is 0 and the single
  // node is both start and result.
  EXPECT_EQ(search->Process(context), 0);
  ASSERT_TRUE(search->IsFound());
  EXPECT_EQ(search->GetResult()->_g, 0);
  EXPECT_EQ(search->GetResult()->_parent, nullptr);
  EXPECT_EQ(search->GetNodeCount(), 1);
  EXPECT_EQ(Expanded(*search), 0);
}

TEST_F(GridSearchTest, AnEnclosedDestinationEmptiesTheOpenListAndTheBestNodeIsTheNearest) {
  // The first three cells close off the corner (7, 7). Raising (7, 5) as well removes a tie, since
  // it is as near to the goal as (5, 7). The search then reaches 64 - 4 - 1 = 59 cells.
  for (auto [x, z] : {std::pair{6, 6}, {6, 7}, {7, 6}, {7, 5}}) grid.Cost(x, z) = 1e30f;
  auto search = Make(ASOField(0, 0, 0), ASOField(7, 7, 0), 250);
  EXPECT_EQ(search->Process(context), 59);
  EXPECT_TRUE(search->IsDone());
  EXPECT_FALSE(search->IsFound());
  EXPECT_EQ(search->GetResult(), nullptr);
  EXPECT_EQ(search->GetNodeCount(), 59);
  EXPECT_EQ(Expanded(*search), 59);
  ASONode *best = search->GetBestNode(context);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->_key, ASOField(5, 7, 0));
}

TEST_F(GridSearchTest, TheInterfaceSlotsAnswerTheirBaseValues) {
  auto search = Make(ASOField(0, 0, 0), ASOField(5, 2, 0), 250);
  EXPECT_TRUE(search->OnDone(context));
  CoverInfo cover;
  EXPECT_EQ(search->GetCoverResult(context, cover, nullptr), nullptr);
  EXPECT_EQ(search->GetCandidate(0), nullptr);
  EXPECT_EQ(search->GetCandidateCount(), 0);
  EXPECT_EQ(search->GetSubSearch(), nullptr);
  EXPECT_EQ(search->GetStart(), ASOField(0, 0, 0));
  EXPECT_EQ(search->GetDestination(), ASOField(5, 2, 0));
  // The constructor already puts the start on the open list, before the first Process.
  EXPECT_EQ(search->GetOpenList().Size(), 1);
}

TEST_F(GridSearchTest, DestroyingASearchMidWayFreesEveryNode) {
  // This fixture does not reset the static counters itself. The inner scope below destroys the
  // search before frees and allocations are compared.
  CountingStore::Reset();
  {
    auto search = Make<GridSearch<AStarReadyAlways, CountingStore>>(ASOField(0, 0, 0), ASOField(7, 7, 0), 2);
    EXPECT_EQ(search->Process(context), 2);
    EXPECT_GT(search->GetNodeCount(), 2);
  }
  EXPECT_EQ(CountingStore::freed, CountingStore::allocated);
  CountingStore::Reset();
}

TEST_F(GridSearchTest, AFailedAllocationLeavesThatNeighbourOutAndTheSearchGoesOn) {
  banktest::FrameLines lines;
  CountingStore::Reset();
  // The second node made is (0, 1), the first neighbour of the start.
  CountingStore::failAt = 2;
  {
    // Only the second allocation is refused; later ones succeed. The expected cost is unchanged
    // because the uniform path goes through (1, 1) and does not need (0, 1).
    auto search = Make<GridSearch<AStarReadyAlways, CountingStore>>(ASOField(0, 0, 0), ASOField(5, 2, 0), 250);
    Run(*search);
    EXPECT_TRUE(lines.Has("Assertion failed 'node'"));
    ASSERT_TRUE(search->IsFound());
    EXPECT_FLOAT_EQ(search->GetResult()->_g, 5.8284273f);
  }
  // The counter also includes the refused attempt, which produced no node to free.
  EXPECT_EQ(CountingStore::freed, CountingStore::allocated - 1);
  CountingStore::Reset();
}

TEST_F(GridSearchTest, ACostThatIsNotANumberSkipsTheNeighbour) {
  // The diagonal step the uniform result takes first.
  const std::pair<ASOField, ASOField> step{ASOField(0, 0, 0), ASOField(1, 1, 0)};
  // Comparisons with NaN are false, so a NaN cost let through would reach _f and upset the order
  // of the open list. Make copies this pointer, so it is set first.
  nanStep = &step;
  auto search = Make(ASOField(0, 0, 0), ASOField(5, 2, 0), 250);
  Run(*search);
  ASSERT_TRUE(search->IsFound());
  EXPECT_TRUE(std::isfinite(search->GetResult()->_g));
  // (1, 1) is reached later from another cell, never from the start.
  ASONode *node = search->GetClosedList().Get(ASOField(1, 1, 0));
  // The test does not require that (1, 1) was reached at all, only that its parent is not the
  // start if it was.
  if (node) {
    ASSERT_NE(node->_parent, nullptr);
    EXPECT_NE(node->_parent->_key, ASOField(0, 0, 0));
    EXPECT_TRUE(std::isfinite(node->_f));
  }
  int cursor = 0;
  while (ASONode *n = search->GetClosedList().Iterate(cursor)) EXPECT_TRUE(std::isfinite(n->_f));
}

TEST_F(GridSearchTest, AReadyTestThatRefusesTheHeadHoldsTheSearch) {
  bool refusing = true;
  using Gated = GridSearch<GateReady>;
  GridCosts costs;
  costs.grid = &grid;
  // Built directly because Make uses a default ready test, whose null pointer refuses nothing.
  // GateReady keeps the address of refusing, so changing the variable below releases this same
  // search.
  Gated search(costs, ASOField(0, 0, 0), ASOField(5, 2, 0), GateReady{&refusing}, ASOInterruptFunction(nullptr, 250),
               AStarEndDefault<ASOField>(ASOField(5, 2, 0)));
  ASONode *head = search.GetOpenList().First();
  // A refused head is neither expanded nor taken off the list, so the search is held, not
  // finished, and later ends at the usual result.
  EXPECT_EQ(search.Process(context), 0);
  EXPECT_FALSE(search.IsDone());
  EXPECT_EQ(search.GetOpenList().First(), head);
  refusing = false;
  Run(search);
  ExpectTheUniformResult(search);
}

// ---- ordering on explicit graphs ----

TEST(GraphSearchTest, AClosedNodeIsNeverReopenedByACheaperWay) {
  // S 0, A 1, B 2, C 3, D 4.
  Graph graph;
  // Node 3 is first reached through 1 at cost 1 + 5 = 6 and expanded, which gives node 4 the cost
  // 26. Node 2 waits at 2 + 10 = 12 and only then offers 3 for node 3. That node is closed, so the
  // result stays 26, although the way through 2 costs 23.
  graph.edges = {{0, {{1, 1}, {2, 2}}}, {1, {{3, 5}}}, {2, {{3, 1}}}, {3, {{4, 20}}}};
  graph.estimates = {{2, 10}};
  std::vector<int> expanded;
  GraphIterator::graph = &graph;
  GraphIterator::expanded = &expanded;
  GraphSearch search(GraphCosts{&graph}, ASOField(0, 0, 0), ASOField(4, 0, 0), {}, ASOInterruptFunction(nullptr, 250),
                     AStarEndDefault<ASOField>(ASOField(4, 0, 0)));
  search.Process(ASOContext{});
  // Node 4 is missing because the goal ends the search without being expanded.
  EXPECT_EQ(expanded, (std::vector<int>{0, 1, 3, 2}));
  ASSERT_TRUE(search.IsFound());
  EXPECT_EQ(search.GetResult()->_g, 26);
  std::vector<int> chain;
  for (const ASONode *node = search.GetResult(); node; node = node->_parent) chain.push_back(node->_key._first);
  EXPECT_EQ(chain, (std::vector<int>{4, 3, 1, 0}));
  GraphIterator::graph = nullptr;
  GraphIterator::expanded = nullptr;
}

TEST(GraphSearchTest, AnEqualCostNeverReplacesANode) {
  Graph graph;
  // Both ways to node 3 cost 1 + 2 = 3. Node 1 is expanded first and becomes its parent; the equal
  // offer from node 2 is not strictly lower and changes nothing.
  graph.edges = {{0, {{1, 1}, {2, 1}}}, {1, {{3, 2}}}, {2, {{3, 2}}}};
  GraphIterator::graph = &graph;
  GraphSearch search(GraphCosts{&graph}, ASOField(0, 0, 0), ASOField(3, 0, 0), {}, ASOInterruptFunction(nullptr, 250),
                     AStarEndDefault<ASOField>(ASOField(3, 0, 0)));
  search.Process(ASOContext{});
  ASSERT_TRUE(search.IsFound());
  EXPECT_EQ(search.GetResult()->_parent->_key._first, 1);
  GraphIterator::graph = nullptr;
}

// ---- distances ----

TEST(NodeDistanceTest, RoadAndHouseKeysMapThroughTheContext) {
  struct Cells : IASOKeyCells {
    bool CellOfKey(const ASOField &key, int &x, int &z) const override {
      // Only house keys are mapped, all to cell (10, 20). A grid key gets false here, so its cell
      // can only come from its own indices.
      if (key.Kind() != NTHouse) return false;
      x = 10, z = 20;
      return true;
    }
  } cells;
  ASOContext context;
  context._cells = &cells;
  ASONode a, b;
  a._key = ASOField(13, 24, 0);
  b._key = ASOField(0, 1);
  // The two-number key is a house and lands on (10, 20). Against (13, 24) that is 3 * 3 + 4 * 4 =
  // 25, a squared distance with no root taken.
  EXPECT_EQ(ASONodeDistance2(a, b, context), 25.0f);
  b._key = ASOField(-2, -1, 0);
  EXPECT_EQ(ASONodeDistance2(a, b, context), 15.0f * 15 + 25 * 25);
}

} // namespace astartest
