// The moves graph: adding, overwriting and removing edges and their costs,
// the edges a moves class gives (interpolation groups, transition arrays,
// the per-move pairs, copied connections and disabled transitions), and
// the path search with its early stop, heap ties and damaged graphs.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {

// A graph of n moves named m0, m1, ... with no edges.
class PlainGraph : public MotionType {
public:
  // Edge lists are found by move index, so there must be one list, even if empty, for each name.
  // The names are closed once the last is added.
  explicit PlainGraph(int n) {
    for (int i = 0; i < n; ++i) _moveNames.AddValue(("m" + std::to_string(i)).c_str());
    _moveNames.Close();
    for (int i = 0; i < n; ++i) _edges.Add(AutoArray<MotionEdge>());
  }
  // Stores an edge record as it is, bypassing AddEdge's checks.
  void StoreRaw(int from, MotionEdge edge) { _edges[from].Add(edge); }
};

// Reduces a path to its move indexes, so that it compares with a plain list; contexts are checked
// separately.
std::vector<int> Moves(const MotionPath &path) {
  std::vector<int> moves;
  for (const MotionPathItem &item : path) moves.push_back(item.move);
  return moves;
}

// Keeps the lines that begin with "report: " and cuts off those eight characters, so the expected
// texts are written without the prefix. The order of the lines is kept, and tests compare it.
std::vector<std::string> Reports(const FrameLines &lines) {
  std::vector<std::string> reports;
  for (const std::string &line : lines.lines)
    // (A skeleton without a definition says so itself.)
    if (line.rfind("report: ", 0) == 0 && line.find("Obsolete CfgSkeletons") == std::string::npos)
      reports.push_back(line.substr(8));
  return reports;
}

// A moves class "G" of the moves A, B, C, D; top adds keys to the class,
// perMove[i] to the class of move i.
std::string GraphConfig(const std::string &top, const std::vector<std::string> &perMove = {}) {
  // The string leaves class G open for the keys and States added below. Default has empty
  // connection keys, so an edge can come only from what a test passes in top or perMove.
  std::string text = R"(
class G {
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "NoActions"; speed = 1; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
  };
)";
  const std::string keys = top;
  // A key is recognised by its spelling in top, so top has to write "transitionsSimple[]" with the
  // brackets. A key found there gets no empty default, which would otherwise define it a second
  // time.
  auto has = [&](const char *key) { return keys.find(key) != std::string::npos; };
  if (!has("class Interpolations")) text += "  class Interpolations {};\n";
  if (!has("transitionsInterpolated[]")) text += "  transitionsInterpolated[] = {};\n";
  if (!has("transitionsSimple[]")) text += "  transitionsSimple[] = {};\n";
  if (!has("transitionsDisabled[]")) text += "  transitionsDisabled[] = {};\n";
  text += "  " + top + "\n  class States {\n";
  const char *names[] = {"A", "B", "C", "D"};
  // The moves get the indexes 0 to 3 in this order, which the expected edges use. A short perMove
  // is allowed: {"", "connectAs = \"B\";"} gives keys to B and leaves A, C and D with the
  // defaults.
  for (int i = 0; i < 4; ++i)
    text += std::string("    class ") + names[i] + " : Default { " + (size_t(i) < perMove.size() ? perMove[size_t(i)] : "") +
            " };\n";
  text += "  };\n};\n";
  return text;
}

class MovesGraphTest : public ::testing::Test {
protected:
  // The animation bank and the config are global and outlive the fixture, so they are emptied for
  // the next test.
  void TearDown() override {
    bank.Clear();
    GAnimationRTBank().Clear();
    Pars().Clear();
  }
  // Loads "G" from the text, keeping the report lines of the load.
  Ref<MovesTypeBase> Load(const std::string &text) {
    // Each case calls its class "G", so the type and the config of the case before are dropped
    // before the new text is parsed.
    bank.Clear();
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(text.data(), text.size(), "config.cpp"), LSOK);
    // Created after the parse and just before the type is built, so the lines belong to the load
    // of the moves class.
    FrameLines lines;
    Ref<MovesTypeBase> type = bank.New("G");
    reports = Reports(lines);
    logs.clear();
    // Only warnings about unknown values are kept, without their "log: " prefix; other log lines
    // do not affect a test. Both lists describe the latest Load only.
    for (const std::string &line : lines.lines)
      if (line.rfind("log: Warning: unknown", 0) == 0) logs.push_back(line.substr(5));
    return type;
  }
  banktest::DummyEngineScope scope;
  MovesTypeBank bank;
  std::vector<std::string> reports;
  std::vector<std::string> logs;
};

// A pair without an edge is expected as EdgeNone with cost -1. Its target is not compared, because
// the shared empty edge has target -1 and not the move asked for.
void ExpectEdge(const MotionType &type, int from, int to, MotionEdgeKind kind, int cost) {
  const MotionEdge &edge = type.FindEdge(from, to);
  EXPECT_EQ(edge.kind, kind) << from << "->" << to;
  EXPECT_EQ(edge.cost, cost) << from << "->" << to;
  if (kind != EdgeNone) {
    EXPECT_EQ(edge.target, to);
  }
}

} // namespace

TEST(MovesGraphEdges, CostsAreStoredInThousandthsWithinSixteenBits) {
  struct Case {
    float cost;
    int stored;
    const char *report;
  } cases[] = {{1.0f, 1000, nullptr},  {0.0016f, 2, nullptr},   {0.0004f, 0, nullptr},
               {40.0f, 32767, "Cost for edge m0,m1 is too high (40>32.767)"}, {-40.0f, -32768, nullptr}};
  for (const Case &c : cases) {
    PlainGraph graph(4);
    FrameLines lines;
    graph.AddEdge(0, 1, EdgeSimple, c.cost);
    ExpectEdge(graph, 0, 1, EdgeSimple, c.stored);
    const std::vector<std::string> reports = Reports(lines);
    if (c.report) {
      EXPECT_EQ(reports, std::vector<std::string>{c.report}) << c.cost;
    } else {
      EXPECT_TRUE(reports.empty()) << c.cost;
    }
    // A negative cost reads as INT_MAX, just like a missing edge, although FindEdge still returns
    // the record. A cost of 0 stays usable.
    EXPECT_EQ(graph.GetEdgeCost(0, 1), c.stored < 0 ? INT_MAX : c.stored);
  }
}

TEST(MovesGraphEdges, OverwriteFindAndRemove) {
  PlainGraph graph(4);
  graph.AddEdge(0, 1, EdgeSimple, 1);
  // A second edge for the same pair replaces kind and cost instead of adding a record, so the list
  // keeps one entry, now at 2000.
  graph.AddEdge(0, 1, EdgeInterpolated, 2);
  ASSERT_EQ(graph.GetEdges(0).Size(), 1);
  ExpectEdge(graph, 0, 1, EdgeInterpolated, 2000);
  const MotionEdge &missing = graph.FindEdge(1, 0);
  // Compared by address: a miss returns the one shared empty edge, and so does a negative from,
  // which must not be used as an index.
  EXPECT_EQ(&missing, &EmptyMotionEdge());
  EXPECT_EQ(missing.target, -1);
  EXPECT_EQ(missing.cost, -1);
  EXPECT_EQ(missing.kind, EdgeNone);
  EXPECT_EQ(graph.GetEdgeCost(1, 0), INT_MAX);
  EXPECT_EQ(&graph.FindEdge(-1, 0), &EmptyMotionEdge());

  graph.AddEdge(0, 2, EdgeSimple, 3);
  graph.AddEdge(0, 3, EdgeSimple, 4);
  // Removal keeps the order of the remaining edges, here 1 and 3. The order matters because the
  // search follows it when costs tie.
  graph.RemoveEdge(0, 2);
  ASSERT_EQ(graph.GetEdges(0).Size(), 2);
  EXPECT_EQ(graph.GetEdges(0)[0].target, 1);
  EXPECT_EQ(graph.GetEdges(0)[1].target, 3);
  // Removing an edge that is already gone, or one from a move without edges, changes nothing.
  graph.RemoveEdge(0, 2);
  graph.RemoveEdge(3, 0);
  EXPECT_EQ(graph.GetEdges(0).Size(), 2);
}

TEST(MovesGraphEdges, TargetsBeyondSixteenBitsAreNotStored) {
  PlainGraph graph(2);
  graph.AddEdge(0, MaxEdgeTarget + 1, EdgeSimple, 1);
  graph.AddEdge(0, 65536 + 1, EdgeSimple, 1); // would wrap onto move 1
  graph.AddEdge(0, -1, EdgeSimple, 1);
  // Move 5 has no edge list in a graph of two moves, so the call must return without touching one.
  graph.AddEdge(5, 1, EdgeSimple, 1);
  EXPECT_EQ(graph.GetEdges(0).Size(), 0);
  EXPECT_EQ(graph.FindEdge(0, 1).kind, EdgeNone);
}

// In the expected edges kind 1 is simple and 2 interpolated, with costs in thousandths. A later
// source overwrites an earlier one for the same pair and direction only: the group gives A->B and
// B->A 500, then transitionsSimple turns A->B into simple 2000 and leaves B->A alone.
TEST_F(MovesGraphTest, LoadingTheSources) {
  struct Case {
    const char *what;
    // Triples with an unknown move are reported and skipped while the others still count; items
    // left over at the end, such as the seventh of 7, are reported and ignored. Disabled
    // transitions come last: A->B is set by transitionsSimple and again by connectFrom, and is
    // still gone at the end.
    std::string top;
    // connectAs copies edges in both directions but keeps those the move already has: C as B gains
    // D->C 2500 from D->B, yet its own C->A stays 4000 and does not become B's 1000. Moves are
    // handled by index, so A first copies B->D, and C, connected as A, then gets C->D 1500 from
    // that copy.
    std::vector<std::string> perMove;
    // {from, to, kind, cost}; every other pair of A..D has no edge.
    std::vector<std::vector<int>> edges;
    // Compared in order, which shows that interpolated transitions are read before simple ones:
    // the ipol report comes first.
    std::vector<std::string> reports;
    std::vector<std::string> logs;
  } cases[] = {
      {"group of three",
       "class Interpolations { g[] = {0.5, \"A\", \"B\", \"C\"}; };",
       {},
       {{0, 1, 2, 500}, {0, 2, 2, 500}, {1, 0, 2, 500}, {1, 2, 2, 500}, {2, 0, 2, 500}, {2, 1, 2, 500}},
       {},
       {}},
      {"unknown in a group",
       "class Interpolations { g[] = {0.5, \"A\", \"X\", \"B\"}; };",
       {},
       {{0, 1, 2, 500}, {1, 0, 2, 500}},
       {},
       {"Warning: unknown value 'X'"}},
      {"later source overwrites",
       "class Interpolations { g[] = {0.5, \"A\", \"B\"}; }; transitionsSimple[] = {\"A\", \"B\", 2};",
       {},
       {{0, 1, 1, 2000}, {1, 0, 2, 500}},
       {},
       {}},
      {"triples",
       "transitionsSimple[] = {\"A\", \"B\", 1, \"B\", \"C\", 2, \"C\"};",
       {},
       {{0, 1, 1, 1000}, {1, 2, 1, 2000}},
       {"config.cpp/G.transitionsSimple: item count not multiple of 3 (is 7)"},
       {}},
      {"bad triples",
       "transitionsSimple[] = {\"A\", \"X\", 1, \"C\", \"D\", 1}; transitionsInterpolated[] = {\"X\", \"B\", 1, \"B\", \"A\", 3};",
       {},
       {{1, 0, 2, 3000}, {2, 3, 1, 1000}},
       {"Bad ipol transition from X to B", "Bad simple transition from A to X"},
       {"Warning: unknown value 'X'", "Warning: unknown value 'X'"}},
      {"per-move pairs",
       "",
       {"", "connectFrom[] = {\"A\", 1}; connectTo[] = {\"C\", 1}; interpolateWith[] = {\"D\", 0.2};"},
       {{0, 1, 1, 1000}, {1, 2, 1, 1000}, {1, 3, 2, 200}, {3, 1, 2, 200}},
       {},
       {}},
      {"one direction each",
       "",
       {"", "interpolateTo[] = {\"A\", 2}; interpolateFrom[] = {\"C\", 3, \"X\", 1}; connectTo[] = {\"D\", 1, \"A\"};"},
       {{1, 0, 2, 2000}, {2, 1, 2, 3000}, {1, 3, 1, 1000}},
       {"config.cpp/G/States/B.connectTo: item count not multiple of 2 (is 3)", "  config.cpp/G/States/B.interpolateFrom: Bad move X"},
       {"Warning: unknown value 'X'"}},
      {"connectAs keeps own edges",
       "transitionsSimple[] = {\"B\", \"A\", 1, \"D\", \"B\", 2.5, \"C\", \"A\", 4};",
       {"", "connectAs = \"B\";", "connectAs = \"B\";"},
       {{1, 0, 1, 1000}, {3, 1, 1, 2500}, {2, 0, 1, 4000}, {3, 2, 1, 2500}},
       {},
       {}},
      {"connectAs in index order",
       "transitionsSimple[] = {\"B\", \"D\", 1.5};",
       {"connectAs = \"B\";", "", "connectAs = \"A\";"},
       {{1, 3, 1, 1500}, {0, 3, 1, 1500}, {2, 3, 1, 1500}},
       {},
       {}},
      {"disabled last",
       "transitionsSimple[] = {\"A\", \"B\", 1, \"B\", \"C\", 1}; transitionsDisabled[] = {\"A\", \"B\", \"C\", \"D\", \"X\", \"A\"};",
       {"", "connectFrom[] = {\"A\", 2};"},
       {{1, 2, 1, 1000}},
       {"Bad disabled transition from X to A"},
       {"Warning: unknown value 'X'"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MovesTypeBase> type = Load(GraphConfig(c.top, c.perMove));
    ASSERT_EQ(type->NMoves(), 4);
    // All sixteen pairs are compared, so an edge too many fails just as a missing one does.
    for (int from = 0; from < 4; ++from) {
      for (int to = 0; to < 4; ++to) {
        MotionEdgeKind kind = EdgeNone;
        int cost = -1;
        for (const std::vector<int> &e : c.edges)
          if (e[0] == from && e[1] == to) kind = MotionEdgeKind(e[2]), cost = e[3];
        ExpectEdge(*type, from, to, kind, cost);
      }
      // Loading trims each list to its size, also after edges were copied or removed.
      EXPECT_EQ(type->GetEdges(from).MaxSize(), type->GetEdges(from).Size());
    }
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(logs, c.logs);
  }
}

// GraphConfig writes no skeletonName, so the name can come only from the class.
TEST_F(MovesGraphTest, SkeletonDefaultsToTheMovesClassName) {
  Ref<MovesTypeBase> type = Load(GraphConfig(""));
  ASSERT_NE(type->GetSkeleton(), nullptr);
  EXPECT_STREQ(type->GetSkeleton()->GetName().Data(), "G");
}

// A path leaves out the start and ends with the target, so from equal to to succeeds with an empty
// path. The search does not promise the cheapest path: a direct edge of 9 beats 0->1->3 at 2, and
// "early stop" returns 1->2->4 at 6 although 1->3->4 costs 3, because 2 leaves the heap first and
// reaches the target. In "negative cycle" the edge of -5 counts as missing, so 3 cannot be
// reached.
TEST(MovesGraphSearch, Cases) {
  struct Case {
    const char *what;
    int moves;
    // {from, to, cost in units}
    std::vector<std::vector<int>> edges;
    int from, to;
    bool found;
    std::vector<int> path;
  } cases[] = {
      {"from is to", 4, {{0, 1, 1}}, 2, 2, true, {}},
      {"direct edge wins", 4, {{0, 1, 1}, {1, 3, 1}, {0, 3, 9}}, 0, 3, true, {3}},
      {"early stop", 5, {{1, 2, 1}, {2, 4, 5}, {1, 3, 2}, {3, 4, 1}}, 1, 4, true, {2, 4}},
      {"unreachable", 4, {{0, 1, 1}, {2, 3, 1}}, 0, 3, false, {}},
      {"from without edges", 4, {{1, 2, 1}, {2, 3, 1}}, 0, 3, false, {}},
      {"to without edges", 4, {{0, 1, 1}, {1, 2, 1}}, 0, 2, true, {1, 2}},
      {"negative cycle", 4, {{1, 2, -5}, {0, 1, 1}, {2, 1, 1}, {2, 3, 1}}, 0, 3, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlainGraph graph(c.moves);
    for (const std::vector<int> &e : c.edges) graph.AddEdge(e[0], e[1], EdgeSimple, float(e[2]));
    MotionPath path;
    // A leftover item shows that FindPath empties the path first, even when it then fails.
    path.Add(MotionPathItem(1, nullptr));
    Ref<ActionContextBase> context = new ActionContextDefault;
    EXPECT_EQ(graph.FindPath(path, c.from, c.to, context), c.found);
    EXPECT_EQ(Moves(path), c.path);
    // Only the last item carries the context; the steps on the way have none.
    for (int i = 0; i < path.Size(); ++i)
      EXPECT_EQ(path[i].context.GetRef(), i + 1 == path.Size() ? context.GetRef() : nullptr);
  }
}

// The total cost reaches 1499000 thousandths, far above the 32767 that a single edge can hold.
TEST(MovesGraphSearch, LongChainAndLongPath) {
  PlainGraph graph(1500);
  for (int i = 0; i + 1 < 1500; ++i) graph.AddEdge(i, i + 1, EdgeSimple, 1);
  MotionPath path;
  ASSERT_TRUE(graph.FindPath(path, 0, 1499, nullptr));
  ASSERT_EQ(path.Size(), 1499);
  for (int i = 0; i < path.Size(); ++i) ASSERT_EQ(path[i].move, i + 1);
  // Searching again with the filled path gives 100 items and not 1599, so the old ones are
  // replaced.
  ASSERT_TRUE(graph.FindPath(path, 1399, 1499, nullptr));
  EXPECT_EQ(path.Size(), 100);
  EXPECT_EQ(path[0].move, 1400);
}

TEST(MovesGraphSearch, TargetsBeyondTheMovesAreSkipped) {
  PlainGraph graph(3);
  // The record is first in the list of move 0 and costs 1 thousandth against 1000 for the real
  // edge, so a search that did not skip it would prefer it. Its target 7 lies outside the three
  // moves.
  MotionEdge stray;
  stray.target = 7;
  stray.cost = 1;
  stray.kind = EdgeSimple;
  graph.StoreRaw(0, stray);
  graph.AddEdge(0, 1, EdgeSimple, 1);
  graph.AddEdge(1, 2, EdgeSimple, 1);
  MotionPath path;
  ASSERT_TRUE(graph.FindPath(path, 0, 2, nullptr));
  EXPECT_EQ(Moves(path), (std::vector<int>{1, 2}));
}

// Six moves, 1 and 2 both reach 5 at cost 2; 0 reaches 1, 2 and 3 at cost
// 1, 3 -> 4 -> 5. The heap starts as [0 1 2 3 4] (moves with edges, by
// index; 5 has none). Popping 0 puts 4 at the root, which stays (its
// children are not cheaper). Then 0's edges in their order:
// - 0->2, 0->1, 0->3: 2 (cost 1) sifts up past 4: [2 1 4 3]; 1 and 3 are
//   not strictly cheaper than their parents and stay. 2 leaves the heap
//   next and gives 5 its cost: predecessor 2.
// - 0->3, 0->2, 0->1: 3 sifts to the root: [3 4 2 1], then 1 past 4:
//   [3 1 2 4]. Popping 3 puts 4 at the root; its children 1 and 2 cost
//   the same, the left one (1) is taken: [1 4 2]. 3 gives 4 cost 2, then
//   1 leaves the heap and gives 5 its cost: predecessor 1 (taking the right
//   child on a tie would have given 2).
TEST(MovesGraphSearch, TiesFollowTheHeapRules) {
  struct Case {
    std::vector<int> firstTargets;
    std::vector<int> path;
  } cases[] = {{{2, 1, 3}, {2, 5}}, {{3, 2, 1}, {1, 5}}};
  for (const Case &c : cases) {
    PlainGraph graph(6);
    // The order of these calls is the order of the edges of 0, and it is all that differs between
    // the two cases.
    for (int target : c.firstTargets) graph.AddEdge(0, target, EdgeSimple, 1);
    graph.AddEdge(1, 5, EdgeSimple, 1);
    graph.AddEdge(2, 5, EdgeSimple, 1);
    graph.AddEdge(3, 4, EdgeSimple, 1);
    graph.AddEdge(4, 5, EdgeSimple, 1);
    MotionPath path;
    ASSERT_TRUE(graph.FindPath(path, 0, 5, nullptr));
    EXPECT_EQ(Moves(path), c.path) << c.firstTargets[0];
  }
}
