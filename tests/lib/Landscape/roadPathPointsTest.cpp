#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Landscape/roadNet.hpp"
#include "lib/Paths/supressIdList.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"

namespace {

using roadtest::RoadModel;
using roadtest::RoadModelSpec;
using roadtest::RoadScope;

RoadModelSpec RoadPathBridgeSpec() {
  RoadModelSpec spec;
  spec.roadwayOnSurface = false;
  spec.geometry = true;
  return spec;
}

// Road elements made directly from their points (not through the network's
// build), over a flat landscape; a plain model 6 m wide and a bridge model.
struct RoadPathKit {
  explicit RoadPathKit(float height = 0) : scope(8, height) {}

  RoadScope scope;
  Ref<LODShapeWithShadow> plain = RoadModel("road\\pathplain.p3d");
  Ref<LODShapeWithShadow> bridge = RoadModel("road\\pathbridge.p3d", RoadPathBridgeSpec());
  std::vector<std::unique_ptr<RoadLink>> elements;

  RoadLink *Make(const std::vector<Vector3P> &points, const std::vector<int8_t> &dirs, const Vector3P &position,
                 LODShapeWithShadow *model) {
    Matrix4P transform = MIdentity;
    transform.SetPosition(position);
    elements.push_back(
        std::make_unique<RoadLink>(nullptr, model, transform, points.data(), dirs.data(), int(points.size())));
    return elements.back().get();
  }
  RoadLink *Make(const std::vector<Vector3P> &points, const std::vector<int8_t> &dirs, const Vector3P &position,
                 bool isBridge = false) {
    return Make(points, dirs, position, isBridge ? bridge.GetRef() : plain.GetRef());
  }
  // A straight element from one point to the other, placed halfway.
  RoadLink *Straight(const Vector3P &from, const Vector3P &to, bool isBridge = false) {
    return Make({from, to}, {0, 1}, (from + to) * 0.5f, isBridge);
  }
  // A right junction (side at +x), a left one (side at -x) and a crossroads
  // around the position, begin and end 6 m away along z.
  RoadLink *Junction(const Vector3P &p, int kind) {
    const Vector3P b = p + Vector3P(0, 0, -6), e = p + Vector3P(0, 0, 6);
    const Vector3P left = p + Vector3P(-6, 0, 0), right = p + Vector3P(6, 0, 0);
    if (kind == RoadLink::KindJunctionRight)
      return Make({b, e, right}, {0, 1, 3}, p);
    if (kind == RoadLink::KindJunctionLeft)
      return Make({b, e, left}, {0, 1, 2}, p);
    return Make({b, e, left, right}, {0, 1, 2, 3}, p);
  }
  static void Join(RoadLink *a, int ka, RoadLink *b, int kb) {
    a->SetConnection(ka, b);
    b->SetConnection(kb, a);
  }
};

void ExpectRoadPoint(const Vector3P &actual, const Vector3P &expected, const std::string &what) {
  EXPECT_NEAR(actual.X(), expected.X(), 1e-3f) << what;
  EXPECT_NEAR(actual.Y(), expected.Y(), 1e-3f) << what;
  EXPECT_NEAR(actual.Z(), expected.Z(), 1e-3f) << what;
}

// The successors of a point as "element:index" texts, elements named by
// their place in the list.
std::vector<std::string> RoadPathNextText(RoadLink *link, int index, bool roadside,
                                          const std::vector<RoadLink *> &names) {
  std::vector<std::string> out;
  for (int n = 0; n < link->GetNextPathPointCount(index, roadside); ++n) {
    const RoadPathPoint next = link->GetNextPathPoint(index, roadside, n);
    int name = -1;
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == next.link)
        name = int(i);
    out.push_back(std::to_string(name) + ":" + std::to_string(next.index));
  }
  return out;
}

using RoadNext = std::vector<std::string>;

// ---- counts ----

TEST(RoadPathPoints, CountsByClassLinksAndFlag) {
  RoadPathKit kit;
  const Vector3P p(200, 0, 200);
  struct Case {
    std::vector<int8_t> dirs;
    int bridges; // bit k: the element linked at point k is a bridge
    bool roadside;
    int count;
  } cases[] = {
      {{0}, 0, false, 2},          {{0}, 1, false, 4},
      {{1}, 1, true, 4},           {{0, 1}, 0, true, 2},
      {{0, 1}, 1, false, 4},       {{0, 1}, 3, false, 6},
      {{0, 1}, 2, true, 4},        {{0, 1, 3}, 0, true, 9},
      {{0, 1, 3}, 0, false, 3},    {{0, 1, 3}, 1, false, 5},
      {{0, 1, 2}, 6, false, 7},    {{0, 1, 2}, 7, false, 9},
      {{0, 1, 2, 3}, 0, true, 12}, {{0, 1, 2, 3}, 0, false, 4},
      {{0, 1, 2, 3}, 5, false, 8}, {{0, 1, 2, 3}, 15, false, 12},
  };
  for (const Case &c : cases) {
    std::vector<Vector3P> points;
    for (size_t i = 0; i < c.dirs.size(); ++i)
      points.push_back(p + Vector3P(float(i) - 2.0f, 0, float(i) * 3 - 5));
    RoadLink *link = kit.Make(points, c.dirs, p);
    for (int k = 0; k < int(c.dirs.size()); ++k)
      link->SetConnection(k, kit.Straight(Vector3P(0, 0, float(k)), Vector3P(0, 0, float(k) + 5), c.bridges >> k & 1));
    EXPECT_EQ(link->GetPathPointCount(c.roadside), c.count)
        << testing::PrintToString(c.dirs) << " bridges " << c.bridges << " roadside " << c.roadside;
  }
  // Classes 0 and 1 have one point, at the position, without successors.
  for (RoadLink *odd : {kit.Make({}, {}, p), kit.Make({p, p}, {1, 0}, p)})
    for (bool roadside : {false, true}) {
      EXPECT_EQ(odd->GetPathPointCount(roadside), 1);
      EXPECT_EQ(odd->GetPathPoint(0, roadside, 2), p);
      EXPECT_EQ(odd->GetNextPathPointCount(0, roadside), 0);
      EXPECT_EQ(odd->GetPathDirection(0), Vector3P(0, 0, 0));
    }
}

TEST(RoadPathPoints, AStraightBridgeHasPairsAlongItsLengthInGridUnits) {
  RoadPathKit kit;
  [[maybe_unused]] bool sized = kit.scope.Land().SetDimensions(8, 8, 8, 8, 48.0f);
  ASSERT_FLOAT_EQ(kit.scope.Land().GetLandGrid(), 48.0f);
  // Spacing unit 1.5 m: 47 m is 31.3 units, 46.5 m exactly 31, which the
  // rounding of 30.5 to even takes down to 30.
  struct Case {
    float length;
    int count;
  } cases[] = {{47.0f, 60}, {46.5f, 58}, {2.0f, 2}, {0.0f, 2}};
  for (const Case &c : cases) {
    RoadLink *link = kit.Straight(Vector3P(100, 0, 100), Vector3P(100, 3, 100 + c.length), true);
    EXPECT_EQ(link->GetPathPointCount(false), c.count) << c.length;
    EXPECT_EQ(link->GetPathPointCount(true), c.count) << c.length;
  }
}

// ---- positions ----

TEST(RoadPathPoints, RoadWidthComesFromTheBeginPairOfTheMemoryLevel) {
  RoadScope scope;
  RoadModelSpec wide;
  wide.points = {{"LB", Vector3P(-2.5f, 0, -5)}, {"PB", Vector3P(2.5f, 3, -5)}};
  RoadModelSpec noMemory;
  noMemory.memory = false;
  RoadModelSpec noRight;
  noRight.points = {{"LB", Vector3P(-3, 0, -5)}, {"LE", Vector3P(-3, 0, 5)}};
  struct Case {
    const char *name;
    RoadModelSpec spec;
    float width;
  } cases[] = {{"road\\w6.p3d", RoadModelSpec{}, 6},
               {"road\\w5.p3d", wide, 5},
               {"road\\nomem.p3d", noMemory, 4},
               {"road\\nopb.p3d", noRight, 4}};
  for (const Case &c : cases) {
    Ref<LODShapeWithShadow> model = RoadModel(c.name, c.spec);
    const Vector3P points[] = {Vector3P(0, 0, -5), Vector3P(0, 0, 5)};
    const int8_t dirs[] = {0, 1};
    RoadLink link(nullptr, model, MIdentity, points, dirs, 2);
    EXPECT_FLOAT_EQ(link.GetRoadWidth(), c.width) << c.name;
  }
  RoadLink modelless(nullptr, nullptr, MIdentity, nullptr, nullptr, 0);
  EXPECT_FLOAT_EQ(modelless.GetRoadWidth(), 4);
}

TEST(RoadPathPoints, LateralOffsetBySideFlagAndTravellerWidth) {
  RoadPathKit kit(5.0f);
  // Along world z the side vector is world x; the points take the terrain
  // height, not the element's.
  RoadLink *alongZ = kit.Straight(Vector3P(100, 20, 95), Vector3P(100, 20, 105));
  struct Case {
    bool roadside;
    float traveller;
    float offset;
  } cases[] = {{true, 2, 3.1f}, {true, 9, 3.1f}, {false, 2, 1.5f}, {false, 4, 0.7f}, {false, 6, 0}, {false, 8, 0}};
  for (const Case &c : cases) {
    const std::string what = std::to_string(c.roadside) + " " + std::to_string(c.traveller);
    ExpectRoadPoint(alongZ->GetPathPoint(0, c.roadside, c.traveller), Vector3P(100 + c.offset, 5, 100), what);
    ExpectRoadPoint(alongZ->GetPathPoint(1, c.roadside, c.traveller), Vector3P(100 - c.offset, 5, 100), what);
  }
  // Along world x the side vector is -z.
  RoadLink *alongX = kit.Straight(Vector3P(95, 0, 100), Vector3P(105, 0, 100));
  ExpectRoadPoint(alongX->GetPathPoint(0, true, 0), Vector3P(100, 5, 100 - 3.1f), "along x");
}

TEST(RoadPathPoints, HeightsFollowTheBridgeOrTheTerrainAboveWater) {
  // The terrain lies 20 m below the sea: points off bridges stand on the
  // water surface.
  RoadPathKit kit(-20.0f);
  RoadLink *road = kit.Straight(Vector3P(100, -20, 95), Vector3P(100, -20, 105));
  RoadLink *deck = kit.Straight(Vector3P(200, 10, 100), Vector3P(200, 14, 120), true);
  for (int i = 0; i < road->GetPathPointCount(false); ++i)
    EXPECT_FLOAT_EQ(road->GetPathPoint(i, false, 2).Y(), 0.0f) << i;
  ASSERT_EQ(deck->GetPathPointCount(false), 22);
  for (int i = 0; i < 22; ++i)
    EXPECT_FLOAT_EQ(deck->GetPathPoint(i, false, 2).Y(), 12.0f) << i;
}

TEST(RoadPathPoints, PlacesOfStraightBridgeAndJunctionPoints) {
  RoadPathKit kit;
  const float u = 50.0f / 32; // spacing unit on the 50 m grid
  // A level bridge along z: pairs one unit apart from its begin.
  RoadLink *deck = kit.Straight(Vector3P(100, 4, 100), Vector3P(100, 4, 120), true);
  ExpectRoadPoint(deck->GetPathPoint(0, false, 2), Vector3P(101.5f, 4, 100 + u), "bridge 0");
  ExpectRoadPoint(deck->GetPathPoint(1, false, 2), Vector3P(98.5f, 4, 100 + u), "bridge 1");
  ExpectRoadPoint(deck->GetPathPoint(5, false, 2), Vector3P(98.5f, 4, 100 + 3 * u), "bridge 5");

  // A right junction with every group (roadside flag, offset 3.1); its
  // begin link is a bridge (inset 1.5 units), the others not (0.1 m).
  RoadLink *junction = kit.Junction(Vector3P(200, 0, 200), RoadLink::KindJunctionRight);
  junction->SetConnection(0, kit.Straight(Vector3P(200, 0, 184), Vector3P(200, 0, 194), true));
  const float o = 3.1f, inset = 1.5f * u;
  const Vector3P expected[] = {
      {200 - o, 0, 200},         {200 + o, 0, 200 - o},     {200 + o, 0, 200 + o}, // c0 c1 c2
      {200 + o, 0, 194 + inset}, {200 - o, 0, 194 + inset},                        // b0 b1
      {200 + o, 0, 205.9f},      {200 - o, 0, 205.9f},                             // e0 e1
      {205.9f, 0, 200 - o},      {205.9f, 0, 200 + o},                             // r0 r1
  };
  ASSERT_EQ(junction->GetPathPointCount(true), 9);
  for (int i = 0; i < 9; ++i)
    ExpectRoadPoint(junction->GetPathPoint(i, true, 2), expected[i], std::to_string(i));
  // Without the flag only the bridge's group follows the centre.
  ASSERT_EQ(junction->GetPathPointCount(false), 5);
  ExpectRoadPoint(junction->GetPathPoint(3, false, 2), Vector3P(201.5f, 0, 194 + inset), "lane b0");

  // A left junction's side points lie inside its left link.
  RoadLink *left = kit.Junction(Vector3P(300, 0, 200), RoadLink::KindJunctionLeft);
  ExpectRoadPoint(left->GetPathPoint(7, true, 2), Vector3P(294.1f, 0, 200 - o), "l0");
}

TEST(RoadPathPoints, DirectionsByClassInTheFullNumbering) {
  RoadPathKit kit;
  const Vector3P forward(0, 0, 1), back(0, 0, -1), east(1, 0, 0), west(-1, 0, 0);
  RoadLink *deadEnd = kit.Make({Vector3P(100, 0, 95)}, {0}, Vector3P(100, 0, 100));
  RoadLink *straight = kit.Straight(Vector3P(100, 0, 95), Vector3P(100, 0, 105));
  RoadLink *deck = kit.Straight(Vector3P(100, 0, 95), Vector3P(100, 0, 125), true);
  RoadLink *right = kit.Junction(Vector3P(200, 0, 200), RoadLink::KindJunctionRight);
  RoadLink *left = kit.Junction(Vector3P(200, 0, 200), RoadLink::KindJunctionLeft);
  RoadLink *cross = kit.Junction(Vector3P(200, 0, 200), RoadLink::KindCrossroads);
  struct Case {
    RoadLink *link;
    std::vector<Vector3P> directions; // by index 0, 1, ...
  } cases[] = {
      {deadEnd, {forward, back, forward, back}},
      {straight, {forward, back, forward, back, forward, back}},
      {deck, {forward, back, forward, back, forward, back, forward}},
      {right, {back, forward, forward, forward, back, forward, back, east, west}},
      {left, {forward, back, back, forward, back, forward, back, east, west}},
      {cross, {forward, back, forward, back, forward, back, forward, back, east, west, east, west}},
  };
  for (size_t c = 0; c < std::size(cases); ++c)
    for (size_t i = 0; i < cases[c].directions.size(); ++i)
      ExpectRoadPoint(cases[c].link->GetPathDirection(int(i)), cases[c].directions[i],
                      std::to_string(c) + " index " + std::to_string(i));
}

// ---- successors ----

// Three straights in a row along z, linked end to begin.
struct RoadPathRow {
  explicit RoadPathRow(RoadPathKit &kit) {
    a = kit.Straight(Vector3P(100, 0, 85), Vector3P(100, 0, 95));
    s = kit.Straight(Vector3P(100, 0, 95), Vector3P(100, 0, 105));
    c = kit.Straight(Vector3P(100, 0, 105), Vector3P(100, 0, 115));
    RoadPathKit::Join(a, 1, s, 0);
    RoadPathKit::Join(s, 1, c, 0);
  }
  RoadLink *a, *s, *c;
};

TEST(RoadPathSuccessors, AStraightInTheMiddleOfARow) {
  RoadPathKit kit;
  RoadPathRow row(kit);
  const std::vector<RoadLink *> names = {row.a, row.s, row.c};
  // Lanes: each centre point runs on to the next element's lane.
  EXPECT_EQ(RoadPathNextText(row.s, 0, false, names), (RoadNext{"2:0"}));
  EXPECT_EQ(RoadPathNextText(row.s, 1, false, names), (RoadNext{"0:1"}));
  // Road edges: across first, then on.
  EXPECT_EQ(RoadPathNextText(row.s, 0, true, names), (RoadNext{"1:1", "0:0"}));
  EXPECT_EQ(RoadPathNextText(row.s, 1, true, names), (RoadNext{"1:0", "2:1"}));
  // The row's first element has no begin link: its back lane ends there.
  EXPECT_EQ(row.a->GetNextPathPointCount(1, false), 0);
  EXPECT_EQ(RoadPathNextText(row.a, 0, false, names), (RoadNext{"1:0"}));
  EXPECT_EQ(row.a->GetNextPathPoint(1, false, 0), RoadPathPoint{});
}

TEST(RoadPathSuccessors, DeadEnds) {
  RoadPathKit kit;
  RoadLink *end = kit.Make({Vector3P(100, 0, 95)}, {0}, Vector3P(100, 0, 100));
  RoadLink *road = kit.Straight(Vector3P(100, 0, 85), Vector3P(100, 0, 95));
  RoadPathKit::Join(end, 0, road, 1);
  const std::vector<RoadLink *> names = {end, road};
  EXPECT_EQ(RoadPathNextText(end, 0, false, names), RoadNext{});
  EXPECT_EQ(RoadPathNextText(end, 1, false, names), (RoadNext{"1:1"}));
  EXPECT_EQ(RoadPathNextText(end, 0, true, names), (RoadNext{"0:1", "1:0"}));
  EXPECT_EQ(RoadPathNextText(end, 1, true, names), (RoadNext{"0:0"}));
  // From the road the traveller enters the dead end at c0 (lanes) or c1
  // (road edges); the road's free begin is left out.
  EXPECT_EQ(RoadPathNextText(road, 0, false, names), (RoadNext{"0:0"}));
  EXPECT_EQ(RoadPathNextText(road, 1, true, names), (RoadNext{"1:0", "0:1"}));
  EXPECT_EQ(RoadPathNextText(road, 0, true, names), (RoadNext{"1:1"}));
}

TEST(RoadPathSuccessors, BridgeLinksAddGroupsThatLeadOnAndIn) {
  RoadPathKit kit;
  RoadLink *before = kit.Straight(Vector3P(100, 0, 65), Vector3P(100, 0, 95), true);
  RoadLink *s = kit.Straight(Vector3P(100, 0, 95), Vector3P(100, 0, 105));
  RoadLink *after = kit.Straight(Vector3P(100, 0, 105), Vector3P(100, 0, 115));
  RoadPathKit::Join(before, 1, s, 0);
  RoadPathKit::Join(s, 1, after, 0);
  const std::vector<RoadLink *> names = {before, s, after};
  const int last = before->GetPathPointCount(false) - 1;
  ASSERT_EQ(last, 35); // 30 m are 19 units of 1.5625 m: 18 pairs
  // s: c0 c1 b0 b1; the back lane leaves through b1 onto the bridge's
  // last odd point.
  ASSERT_EQ(s->GetPathPointCount(false), 4);
  EXPECT_EQ(RoadPathNextText(s, 1, false, names), (RoadNext{"1:3"}));
  EXPECT_EQ(RoadPathNextText(s, 3, false, names), (RoadNext{"0:" + std::to_string(last)}));
  EXPECT_EQ(RoadPathNextText(s, 2, false, names), (RoadNext{"1:0"}));
  // The bridge: even points run forward into s at b0, odd ones back.
  EXPECT_EQ(RoadPathNextText(before, 0, false, names), (RoadNext{"0:2"}));
  EXPECT_EQ(RoadPathNextText(before, last - 1, false, names), (RoadNext{"1:2"}));
  EXPECT_EQ(RoadPathNextText(before, 3, false, names), (RoadNext{"0:1"}));
  EXPECT_EQ(RoadPathNextText(before, 1, false, names), RoadNext{});
  // Road edges on the bridge: across, then on (its free begin is left out).
  EXPECT_EQ(RoadPathNextText(before, 0, true, names), (RoadNext{"0:1"}));
  EXPECT_EQ(RoadPathNextText(before, 4, true, names), (RoadNext{"0:5", "0:2"}));
  EXPECT_EQ(RoadPathNextText(before, last, true, names), (RoadNext{"0:" + std::to_string(last - 1), "1:3"}));
  EXPECT_EQ(before->GetEntryPathPoint(s, false), (RoadPathPoint{before, last}));
  EXPECT_EQ(before->GetEntryPathPoint(s, true), (RoadPathPoint{before, last - 1}));
  EXPECT_EQ(before->GetEntryPathPoint(after, false), RoadPathPoint{});
}

TEST(RoadPathSuccessors, JunctionsTurnThroughTheirCentre) {
  RoadPathKit kit;
  struct Case {
    int kind;
    RoadNext c0;      // lanes, with every link set
    int entryOfBegin; // lanes: where a traveller from the begin link enters
  } cases[] = {
      {RoadLink::KindJunctionRight, {"0:1", "1:0"}, 1},
      {RoadLink::KindJunctionLeft, {"0:2", "2:0"}, 0},
      {RoadLink::KindCrossroads, {"0:2", "4:0"}, 0},
  };
  for (const Case &c : cases) {
    RoadLink *j = kit.Junction(Vector3P(200, 0, 200), c.kind);
    std::vector<RoadLink *> names = {j};
    for (int k = 0; k < j->NConnections(); ++k) {
      // Each neighbour leaves the junction from its begin.
      const Vector3P from = j->PosConnection(k), to = from + (from - j->Position());
      RoadLink *other = kit.Straight(from, to);
      RoadPathKit::Join(j, k, other, 0);
      names.push_back(other);
    }
    EXPECT_EQ(RoadPathNextText(j, 0, false, names), c.c0) << c.kind;
    EXPECT_EQ(j->GetEntryPathPoint(names[1], false), (RoadPathPoint{j, c.entryOfBegin})) << c.kind;
  }
}

TEST(RoadPathSuccessors, EveryPointOfAJunctionAndACrossroads) {
  RoadPathKit kit;
  // Neighbours leave from their begin; bridges make every group of the
  // crossroads present in lanes too.
  auto surround = [&](RoadLink *j, bool bridges) {
    std::vector<RoadLink *> names = {j};
    for (int k = 0; k < j->NConnections(); ++k) {
      const Vector3P from = j->PosConnection(k), to = from + (from - j->Position()) * 3;
      RoadLink *other = kit.Straight(from, to, bridges);
      RoadPathKit::Join(j, k, other, 0);
      names.push_back(other);
    }
    return names;
  };
  struct Case {
    int kind;
    bool bridges, roadside;
    std::vector<RoadNext> next; // by index
  } cases[] = {
      // Road edges of a right junction: c0 c1 c2 b0 b1 e0 e1 r0 r1.
      {RoadLink::KindJunctionRight,
       false,
       true,
       {{"0:6"},
        {"0:3"},
        {"0:8"},
        {"0:4", "1:1"},
        {"0:3", "0:0"},
        {"0:6", "0:2"},
        {"0:5", "2:1"},
        {"0:8", "0:1"},
        {"0:7", "3:1"}}},
      // Road edges of a left junction: c0 c1 c2 b0 b1 e0 e1 l0 l1.
      {RoadLink::KindJunctionLeft,
       false,
       true,
       {{"0:3"},
        {"0:7"},
        {"0:6"},
        {"0:4", "1:1"},
        {"0:3", "0:1"},
        {"0:6", "0:0"},
        {"0:5", "2:1"},
        {"0:8", "3:1"},
        {"0:7", "0:2"}}},
      // Lanes of a crossroads among bridges: c0 c1 c2 c3 b0 b1 e0 e1 l0 l1
      // r0 r1; a bridge is entered at its point 0.
      {RoadLink::KindCrossroads,
       true,
       false,
       {{"0:2", "0:10"},
        {"0:0", "0:5"},
        {"0:3", "0:6"},
        {"0:1", "0:9"},
        {"0:0"},
        {"1:0"},
        {"2:0"},
        {"0:3"},
        {"0:1"},
        {"3:0"},
        {"4:0"},
        {"0:2"}}},
  };
  for (const Case &c : cases) {
    RoadLink *j = kit.Junction(Vector3P(200, 0, 200), c.kind);
    const std::vector<RoadLink *> names = surround(j, c.bridges);
    ASSERT_EQ(j->GetPathPointCount(c.roadside), int(c.next.size())) << c.kind;
    for (size_t i = 0; i < c.next.size(); ++i)
      EXPECT_EQ(RoadPathNextText(j, int(i), c.roadside, names), c.next[i]) << c.kind << " index " << i;
  }
}

TEST(RoadPathSuccessors, CentrePointsFormAOneWayRing) {
  RoadPathKit kit;
  struct Case {
    int kind;
    std::vector<int> ring;
  } cases[] = {
      {RoadLink::KindJunctionRight, {0, 1, 2}},
      {RoadLink::KindJunctionLeft, {0, 2, 1}},
      {RoadLink::KindCrossroads, {0, 2, 3, 1}},
  };
  for (const Case &c : cases) {
    // Without links each centre point has its ring successor only.
    RoadLink *j = kit.Junction(Vector3P(200, 0, 200), c.kind);
    for (size_t i = 0; i < c.ring.size(); ++i) {
      const int from = c.ring[i], to = c.ring[(i + 1) % c.ring.size()];
      ASSERT_EQ(j->GetNextPathPointCount(from, false), 1) << c.kind << " " << from;
      EXPECT_EQ(j->GetNextPathPoint(from, false, 0), (RoadPathPoint{j, to})) << c.kind << " " << from;
    }
  }
}

TEST(RoadPathSuccessors, EverySuccessorAndEntryOfAMixedNetworkIsAPoint) {
  // Junctions and crossroads whose links alternate between plain straights
  // and bridges, with the neighbours' far ends joined to dead ends.
  RoadPathKit kit;
  std::vector<RoadLink *> all;
  int at = 0;
  for (int kind : {RoadLink::KindJunctionRight, RoadLink::KindJunctionLeft, RoadLink::KindCrossroads})
    for (int pattern = 0; pattern < 2; ++pattern) {
      RoadLink *j = kit.Junction(Vector3P(100 + 60 * float(at++), 0, 200), kind);
      all.push_back(j);
      for (int k = 0; k < j->NConnections(); ++k) {
        const Vector3P from = j->PosConnection(k), to = from + (from - j->Position()) * 3;
        RoadLink *other = kit.Straight(from, to, (k + pattern) % 2 == 1);
        RoadLink *end = kit.Make({to}, {0}, to + (from - j->Position()));
        RoadPathKit::Join(j, k, other, 0);
        RoadPathKit::Join(other, 1, end, 0);
        all.push_back(other);
        all.push_back(end);
      }
    }
  for (bool roadside : {false, true})
    for (RoadLink *link : all) {
      const int count = link->GetPathPointCount(roadside);
      for (int i = 0; i < count; ++i) {
        const int n = link->GetNextPathPointCount(i, roadside);
        EXPECT_LE(n, 2);
        for (int s = 0; s < n; ++s) {
          const RoadPathPoint next = link->GetNextPathPoint(i, roadside, s);
          ASSERT_NE(next.link, nullptr);
          EXPECT_GE(next.index, 0);
          EXPECT_LT(next.index, next.link->GetPathPointCount(roadside));
          EXPECT_FALSE(next.link == link && next.index == i) << "a point leads to itself";
        }
      }
      for (int k = 0; k < link->NConnections(); ++k) {
        const RoadPathPoint entry = link->GetEntryPathPoint(link->Connection(k), roadside);
        ASSERT_EQ(entry.link, link);
        EXPECT_LT(entry.index, count);
      }
    }
}

// ---- searches ----

TEST(RoadPathSearch, NearestPointFacesTheHeadingUnlessRoadside) {
  RoadPathKit kit;
  RoadLink *s = kit.Straight(Vector3P(100, 0, 95), Vector3P(100, 0, 105));
  const Vector3P nearC1(98.5f, 0, 100);
  struct Case {
    bool roadside;
    float traveller;
    Vector3P position, heading;
    int index;
  } cases[] = {
      {false, 2, nearC1, Vector3P(0, 0, 1), 0},
      {false, 2, nearC1, Vector3P(0, 0, -1), 1},
      {true, 2, nearC1, Vector3P(0, 0, 1), 1},
      // A traveller as wide as the road: both lanes lie in the middle, and
      // a heading across the road counts both; the lower index wins.
      {false, 6, nearC1, Vector3P(1, 0, 0), 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(s->FindNearestPathPoint(c.roadside, c.traveller, c.position, c.heading), (RoadPathPoint{s, c.index}))
        << c.roadside << " " << c.heading.X() << " " << c.heading.Z();
}

TEST(RoadPathSearch, FindPathPointAheadPrefersAPointAheadWithinFifteenDegrees) {
  RoadPathKit kit;
  RoadNet net;
  const Vector3P vehicle(100, 0, 80), aim(100, 0, 100);
  // Without roads near the aim point the answer is the aim point itself.
  EXPECT_EQ(net.FindPathPointAhead(vehicle, aim, 20, 1, false, 2), aim);
  EXPECT_TRUE(net.IsReachable(aim));

  // Ahead: a lane point 30 m on and 1.5 m aside; beside: a nearer point
  // 25 degrees off the way.
  auto add = [&](const Vector3P &from, const Vector3P &to) {
    const Vector3P mid = (from + to) * 0.5f;
    Matrix4P transform = MIdentity;
    transform.SetPosition(mid);
    const Vector3P points[] = {from, to};
    const int8_t dirs[] = {0, 1};
    net.AddLink(mid.X(), mid.Z(), std::make_unique<RoadLink>(nullptr, kit.plain, transform, points, dirs, 2));
  };
  add(Vector3P(100, 0, 105), Vector3P(100, 0, 115));
  add(Vector3P(108, 0, 95), Vector3P(108, 0, 105));
  const Vector3P ahead(101.5f, 0, 110), beside(109.5f, 0, 100);
  struct Case {
    float minLead;
    Vector3P answer;
  } cases[] = {{20, ahead}, {35, beside}};
  for (const Case &c : cases)
    ExpectRoadPoint(net.FindPathPointAhead(vehicle, aim, c.minLead, 1, false, 2), c.answer, std::to_string(c.minLead));
  // A point closer than one spacing unit to the vehicle is never taken.
  ExpectRoadPoint(net.FindPathPointAhead(Vector3P(101.5f, 0, 109.5f), Vector3P(101.5f, 0, 130), 0, 1, false, 2),
                  Vector3P(101.5f, 0, 130), "too near");
}

// ---- counters and suppression ----

TEST(RoadLinkCounters, PackedIntoFourBitsEach) {
  RoadLink link(nullptr, nullptr, MIdentity, nullptr, nullptr, 0);
  struct Case {
    int16_t first, second;
    bool firstOnly;
    int packed;
  } cases[] = {{0, 0, false, 0}, {3, 5, false, 0x35}, {3, 5, true, 0x30}, {20, 40, false, 0xFF}, {15, 16, true, 0xF0}};
  for (const Case &c : cases) {
    link.Counter(0) = c.first;
    link.Counter(1) = c.second;
    EXPECT_EQ(link.GetCounters(c.firstOnly), c.packed) << c.first << " " << c.second;
  }
}

TEST(RoadLinkSuppression, ASegmentWithinTheRadiusAddsTheRangeLeft) {
  RoadPathKit kit;
  Ref<Object> shooter = new objlisttest::TestObject(nullptr, ObjectId::Vehicle(7));
  const Vector3P shooterAt(0, 2, 100), direction(1, 0, 0);
  // The plain model's radius is sqrt(3^2 + 5^2), about 5.83 m.
  struct Case {
    Vector3P from, to;
    float range;
    float priority; // strength 2 times the range left; 0: nothing added
  } cases[] = {
      {Vector3P(90, 0, 100), Vector3P(110, 0, 100), 50, 2 * 40},
      {Vector3P(80, 0, 100), Vector3P(97, 0, 100), 50, 2 * 33},   // nearest at the segment's end
      {Vector3P(103, 0, 100), Vector3P(103, 0, 100), 50, 2 * 50}, // no length
      {Vector3P(90, 0, 106), Vector3P(110, 0, 106), 50, 0},       // 6 m away
      {Vector3P(90, 0, 100), Vector3P(110, 0, 100), 10, 0},       // no range left
  };
  for (const Case &c : cases) {
    RoadLink *link = kit.Straight(Vector3P(100, 0, 95), Vector3P(100, 0, 105));
    link->AddSuppression(shooter, shooterAt, direction, 2, c.range, c.from, c.to);
    if (c.priority == 0) {
      EXPECT_EQ(link->FindSuppression(), nullptr) << c.from.X() << " " << c.range;
      continue;
    }
    ASSERT_NE(link->FindSuppression(), nullptr);
    const SuppressSource &source = link->FindSuppression()->Source(0);
    EXPECT_TRUE(source.InUse());
    EXPECT_EQ(source.sourceId, ObjectId::Vehicle(7));
    EXPECT_EQ(source.position, shooterAt);
    EXPECT_EQ(source.direction, direction);
    EXPECT_FLOAT_EQ(source.strength, 2);
    EXPECT_NEAR(source.priority, c.priority, 1e-3f) << c.from.X();
    // A second shot goes to the same list.
    link->AddSuppression(shooter, shooterAt, direction, 1, c.range, c.from, c.to);
    EXPECT_EQ(link->FindSuppression()->CountInUse(), 2);
  }
}

TEST(RoadLinkSuppression, TheListRefusesShootersWithoutIdAndHoldsThirtyTwo) {
  banktest::FrameLines lines;
  SupressIdList list;
  EXPECT_EQ(list.AddSource(nullptr, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 1, 10), -1);
  Ref<Object> unnamed = new objlisttest::TestObject(nullptr, ObjectId());
  EXPECT_EQ(list.AddSource(unnamed, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 1, 10), -1);
  EXPECT_EQ(lines.Count("error: lib/AI/suppressMap(0) : Assertion failed '!sourceId.IsNull()'"), 2);
  EXPECT_EQ(list.CountInUse(), 0);
  Ref<Object> shooter = new objlisttest::TestObject(nullptr, ObjectId::Static(1, 2, 3));
  // Strengths that differ are sources of their own.
  for (int i = 0; i < SupressIdList::MaxSources; ++i)
    EXPECT_EQ(list.AddSource(shooter, Vector3P(0, 0, 0), Vector3P(1, 0, 0), float(i + 1), 1), i);
  EXPECT_EQ(list.AddSource(shooter, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 100, 0.005f), -1);
  EXPECT_FLOAT_EQ(list.Source(31).priority, 32);
}

} // namespace
