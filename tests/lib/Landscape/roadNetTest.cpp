/*
 * Checks a road network from building to storage: pieces placed on a landscape become elements
 * with up to four connection points, ends that meet are linked, and the result is queried and
 * written to and read from a binary block. Tests that need terrain or objects place pieces through
 * RoadScope and build from them, while the linking tests add hand-made elements to a bare RoadNet
 * and call Connect themselves. The block tests save a network to a string, or assemble the bytes
 * by hand, and load it into a second network. Reported lines are part of the expected results, so
 * log and debugger captures have to be open before the step they watch.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/serializeBin.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Paths/supressIdList.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/runProgram.hpp"

namespace {

using roadtest::RoadModel;
using roadtest::RoadModelSpec;
using roadtest::RoadScope;

// An element with the points and directions, position at the first
// point's x, z unless given.
std::unique_ptr<RoadLink> RoadNetElement(const std::vector<Vector3P> &points, const std::vector<int8_t> &dirs,
                                         const Vector3P *position = nullptr, LODShapeWithShadow *model = nullptr) {
  // The rotation stays identity, so points given in world coordinates also show the directions of
  // the element's own axes. With neither points nor position the element sits at the origin. An
  // empty dirs goes in as a null pointer; otherwise dirs needs one entry for each point.
  Matrix4P transform = MIdentity;
  transform.SetPosition(position ? *position : points.empty() ? Vector3P(0, 0, 0) : points[0]);
  return std::make_unique<RoadLink>(nullptr, model, transform, points.data(), dirs.empty() ? nullptr : dirs.data(),
                                    int(points.size()));
}

// Writes in the current format unless ForceSaveVersionForTests has set another one, which is how
// the legacy test gets its old blocks from this same helper.
std::string RoadNetSave(RoadNet &net, Landscape &land) {
  QOStrStream out;
  SerializeBinStream f(&out);
  net.SerializeBin(f, land);
  EXPECT_EQ(f.GetError(), LSOK);
  return std::string(out.Data(), out.DataSize());
}

// The block carries no version of its own, so the caller has to name it, and it must be set before
// SerializeBin reads the first record. The error is returned rather than asserted, because some
// tests expect a refusal.
LSError RoadNetLoad(RoadNet &net, Landscape &land, const std::string &bytes, int version) {
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  f.SetVersion(version);
  net.SerializeBin(f, land);
  return f.GetError();
}

// Appends the value's bytes as they lie in memory, without padding or alignment. T has to be
// trivially copyable, and its width is the field's width in the block, so callers name it
// explicitly.
template <class T> void RoadNetPut(std::string &bytes, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.append(raw, sizeof(T));
}

// The index of an element in the list, or -1.
int RoadNetIndexOf(const std::vector<RoadLink *> &all, const RoadLink *link) {
  // Lets links of two separate networks be compared, since their pointers can't match. An
  // unconnected point has a null link, which gives -1 in both networks and so compares equal.
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == link) return int(i);
  return -1;
}

// The kind depends on the number of points and on their directions in slot order: {0, 1} is kind 4
// but {1, 0} is 0. With three points the last one picks the side, 3 giving kind 5 and 2 giving
// kind 6. Four points are kind 7 even when all directions are -1.
TEST(RoadLinkKind, ClassFollowsPointCountAndDirections) {
  struct Case {
    std::vector<int8_t> dirs;
    int kind;
  } cases[] = {
      {{}, 1},
      {{0}, 2},
      {{1}, 3},
      {{-1}, 0},
      {{0, 1}, 4},
      {{1, 0}, 0},
      {{0, -1}, 0},
      {{0, 1, 3}, 5},
      {{0, 1, 2}, 6},
      {{0, 1, -1}, 0},
      {{-1, 1, 3}, 0},
      {{0, 1, 2, 3}, 7},
      {{-1, -1, -1, -1}, 7},
  };
  for (const Case &c : cases) {
    // All points share one place, so a kind can't come from the geometry here.
    std::vector<Vector3P> points(c.dirs.size(), Vector3P(1, 2, 3));
    Matrix4P transform = MIdentity;
    RoadLink link(nullptr, nullptr, transform, points.data(), c.dirs.data(), int(points.size()));
    EXPECT_EQ(link.GetKind(), c.kind) << testing::PrintToString(c.dirs);
  }
}

TEST(RoadNetBuild, PointsComeFromTheMemoryPairsInOrderTransformed) {
  RoadScope scope;
  Ref<LODShapeWithShadow> straight = RoadModel("road\\straight.p3d");
  RoadModelSpec crossSpec;
  crossSpec.width = crossSpec.length = 12;
  crossSpec.points = roadtest::CrossPoints(12);
  Ref<LODShapeWithShadow> cross = RoadModel("road\\cross.p3d", crossSpec);
  // Turned a quarter: the piece's z runs along world x.
  scope.Place(straight, Vector3P(100, 3, 120), 1.5707964f);
  // The crossing's points lie half of its 12 m from the middle, so its begin is expected at z 300
  // - 6 = 294 and its end at 306.
  scope.Place(cross, Vector3P(300, 4, 300));
  // Has to exist before Build, which writes the count lines checked at the end of the test.
  testsupport::DebugCapture debug;
  RoadNet &net = scope.Build();
  std::vector<RoadLink *> all = RoadScope::Elements(net);
  ASSERT_EQ(all.size(), 2u);

  const RoadLink &a = *all[0];
  ASSERT_EQ(a.NConnections(), 2);
  EXPECT_NEAR(a.PosConnection(0).Distance(Vector3P(95, 3, 120)), 0, 1e-4f);
  EXPECT_NEAR(a.PosConnection(1).Distance(Vector3P(105, 3, 120)), 0, 1e-4f);
  EXPECT_EQ(a.GetKind(), RoadLink::KindStraight);
  EXPECT_EQ(a.GetModel(), straight.GetRef());

  const RoadLink &c = *all[1];
  ASSERT_EQ(c.NConnections(), 4);
  const Vector3P expected[] = {Vector3P(300, 4, 294), Vector3P(300, 4, 306), Vector3P(294, 4, 300),
                               Vector3P(306, 4, 300)};
  // Slot number and direction value agree for a full crossing: begin, end, left and right are 0 to
  // 3. Code that finds a side by its slot leans on this order.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c.PosConnection(i).Distance(expected[i]), 0, 1e-4f) << i;
    EXPECT_EQ(c.Direction(i), i);
  }
  EXPECT_EQ(c.GetKind(), RoadLink::KindCrossroads);
  // Squares are 50 m wide, so x and z of 300 fall into square 300 / 50 = 6.
  EXPECT_EQ(net.GetList(6, 6)->Size(), 1);
  // Six count lines for point counts 0 to 5: developer lines, on the
  // debugger output past the frame.
  for (int n = 0; n < 6; ++n)
    EXPECT_EQ(testsupport::CountOccurrences(debug.Text(), "Road " + std::to_string(n) + " dirs: " +
                                                              std::to_string(n == 2 || n == 4) + "\n"),
              1u);
}

TEST(RoadNetBuild, SurfaceFlagsTakeTheTerrainHeight) {
  RoadScope scope(8, 5.0f);
  RoadModelSpec spec;
  spec.boundingCenter = Vector3P(0, 0.5f, 0);
  // A begin on the terrain, an end that keeps its height above it, and a
  // left side taken as it is.
  spec.points = {{"LB", Vector3P(-3, 1, -5), 0x100}, {"PB", Vector3P(3, 1, -5), 0x100},
                 {"LE", Vector3P(-3, 2, 5), 0x800},  {"PE", Vector3P(3, 2, 5), 0x800},
                 {"LD", Vector3P(-3, 1, 0)},         {"LH", Vector3P(-3, 3, 0)}};
  // The piece stands at height 20 over terrain at 5, so each rule gives a different height. The
  // begin drops to 5 whatever its own y. The end is 5 plus its y of 2 plus the bounding centre's
  // 0.5, which is 7.5. The left side, without flags, is 20 plus the mean of 1 and 3, which is 22.
  Ref<LODShapeWithShadow> model = RoadModel("road\\raised.p3d", spec);
  scope.Place(model, Vector3P(100, 20, 100));
  std::vector<RoadLink *> all = RoadScope::Elements(scope.Build());
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0]->NConnections(), 3);
  EXPECT_FLOAT_EQ(all[0]->PosConnection(0).Y(), 5.0f);
  EXPECT_FLOAT_EQ(all[0]->PosConnection(1).Y(), 5.0f + 2.0f + 0.5f);
  EXPECT_FLOAT_EQ(all[0]->PosConnection(2).Y(), 22.0f);
  EXPECT_EQ(all[0]->Direction(2), RoadLink::DirLeft);
  EXPECT_EQ(all[0]->GetKind(), RoadLink::KindJunctionLeft);
}

TEST(RoadNetBuild, PiecesWithoutMemoryOrRoadway) {
  RoadScope scope;
  RoadModelSpec noMemory;
  noMemory.memory = false;
  noMemory.geometry = true;
  RoadModelSpec noMemoryNoGeometry;
  noMemoryNoGeometry.memory = false;
  RoadModelSpec noRoadway;
  noRoadway.roadway = false;
  // The three models take three ways: without memory points the geometry box stands in and a line
  // is logged, without either there are no points and no such line, and without a roadway there
  // are no points although memory points exist.
  Ref<LODShapeWithShadow> a = RoadModel("road\\boxonly.p3d", noMemory);
  Ref<LODShapeWithShadow> b = RoadModel("road\\bare.p3d", noMemoryNoGeometry);
  Ref<LODShapeWithShadow> c = RoadModel("road\\noroadway.p3d", noRoadway);
  scope.Place(a, Vector3P(60, 2, 60));
  scope.Place(b, Vector3P(160, 2, 60));
  scope.Place(c, Vector3P(260, 2, 60));
  std::vector<RoadLink *> all = RoadScope::Elements(scope.Build());
  ASSERT_EQ(all.size(), 3u);
  // The geometry box gives a begin and an end along z at its top.
  ASSERT_EQ(all[0]->NConnections(), 2);
  EXPECT_NEAR(all[0]->PosConnection(0).Distance(Vector3P(60, 2, 55)), 0, 1e-4f);
  EXPECT_NEAR(all[0]->PosConnection(1).Distance(Vector3P(60, 2, 65)), 0, 1e-4f);
  EXPECT_EQ(scope.lines.Count("log: Road shape road\\boxonly.p3d missing connection points"), 1);
  EXPECT_EQ(all[1]->NConnections(), 0);
  EXPECT_FALSE(scope.lines.Has("road\\bare.p3d missing"));
  EXPECT_EQ(all[2]->NConnections(), 0);
  EXPECT_EQ(all[2]->GetKind(), RoadLink::KindNoPoints);
}

TEST(RoadNetAddLink, PositionsOutsideTheGridGoToTheNearestEdgeSquare) {
  RoadScope scope;
  RoadNet &net = scope.Land().CreateRoadNet();
  net.Build(scope.Land());
  struct Case {
    float x, z;
    int sx, sz;
  } cases[] = {{-10, 1000, 0, 7}, {399.9f, -0.1f, 7, 0}, {125, 75, 2, 1}, {1e30f, -1e30f, 7, 0}};
  // Worked cases: 125 / 50 = 2.5 gives square 2 and 75 / 50 = 1.5 gives square 1, while -10 and
  // 1000 go to 0 and 7. The 1e30 case needs the limit applied before the conversion to int,
  // because converting a float beyond int's range is undefined.
  for (const Case &c : cases) {
    // The network takes over the element; the returned pointer is for looking at it and is good as
    // long as the network keeps it.
    RoadLink *link = net.AddLink(c.x, c.z, RoadNetElement({}, {}));
    const RoadList *list = net.GetList(c.sx, c.sz);
    ASSERT_NE(list, nullptr) << c.x << " " << c.z;
    // Two of the cases end in square (7, 0), so the new element is looked for at the end of the
    // list, where AddLink puts it.
    EXPECT_EQ((*list)[list->Size() - 1], link);
  }
}

TEST(RoadNetConnect, GapsAreLinkedByTheExactOrTheNearestPass) {
  banktest::FrameLines lines;
  struct Case {
    float gap, heightDifference;
    bool loading, linked, moved;
  } cases[] = {
      {0.9f, 0, true, true, false},  {0.9f, 0, false, true, false}, {1.5f, 0, true, false, false},
      {1.5f, 0, false, true, true},  {5.0f, 2, false, false, false},
  };
  // A gap of 0.9 is linked in both modes and the points stay where they are. A gap of 1.5 is left
  // open when loading, but when building it is closed by moving both ends to their middle: 105 and
  // 106.5 meet at 105.75. A gap of 5 with a height difference of 2 stays open even when building.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.gap << (c.loading ? " loading" : " building"));
    RoadNet net;
    const Vector3P endA(100, 0, 105), beginB(100, c.heightDifference, 105 + c.gap);
    RoadLink *a = net.AddLink(100, 100, RoadNetElement({Vector3P(100, 0, 95), endA}, {0, 1}));
    RoadLink *b = net.AddLink(100, 110, RoadNetElement({beginB, Vector3P(100, 0, 115 + c.gap)}, {0, 1}));
    net.Connect(c.loading);
    EXPECT_EQ(a->Connection(1) == b, c.linked);
    EXPECT_EQ(b->Connection(0) == a, c.linked);
    // The outer begin has no partner and must stay free.
    EXPECT_EQ(a->Connection(0), nullptr);
    const Vector3P middle = (endA + beginB) * 0.5f;
    EXPECT_EQ(a->PosConnection(1) == middle, c.moved);
    EXPECT_EQ(b->PosConnection(0) == middle, c.moved);
    // Linking joins points that exist already, so the total remains two for each element.
    EXPECT_EQ(a->NConnections() + b->NConnections(), 4);
  }
}

TEST(RoadNetConnect, AnEndAtTheMiddleOfALinkedStraightAddsAJunctionBySide) {
  banktest::FrameLines lines;
  struct Case {
    float side;
    int direction, kind;
  } cases[] = {{6, RoadLink::DirRight, RoadLink::KindJunctionRight}, {-6, RoadLink::DirLeft, RoadLink::KindJunctionLeft}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.side);
    RoadNet net;
    const Vector3P centre(100, 0, 100);
    // The position is given because the default would be the first point, at z 95, and this test
    // needs the element's middle at z 100.
    RoadLink *straight = net.AddLink(100, 100, RoadNetElement({Vector3P(100, 0, 95), Vector3P(100, 0, 105)}, {0, 1}, &centre));
    // The straight's two ends are taken by pieces whose middles lie far.
    const Vector3P before(100, 0, 88), after(100, 0, 112);
    // Each of these has a single point lying exactly on an end of the straight, so the straight
    // has no free end left for the tee.
    net.AddLink(100, 88, RoadNetElement({Vector3P(100, 0, 95)}, {1}, &before));
    net.AddLink(100, 112, RoadNetElement({Vector3P(100, 0, 105)}, {0}, &after));
    const Vector3P teePosition(100 + c.side, 0, 100);
    // Half way between the two middles: with side 6 the tee stands at x 106 and its near end at
    // 103, with side -6 at 94 and 97. The sign of the offset decides between right and left.
    const Vector3P teeEnd(100 + c.side / 2, 0, 100);
    RoadLink *tee = net.AddLink(teePosition.X(), 100,
                                RoadNetElement({teeEnd, Vector3P(100 + c.side * 1.5f, 0, 100)}, {0, 1}, &teePosition));
    net.Connect(false);
    // The straight gains a third point at the tee's end, behind its begin and end, and its kind
    // changes to a junction with it. The link is made on both elements, and the tee's outer end
    // stays free.
    ASSERT_EQ(straight->NConnections(), 3);
    EXPECT_EQ(straight->Connection(2), tee);
    EXPECT_EQ(straight->PosConnection(2), teeEnd);
    EXPECT_EQ(straight->Direction(2), c.direction);
    EXPECT_EQ(straight->GetKind(), c.kind);
    EXPECT_EQ(tee->Connection(0), straight);
    EXPECT_EQ(tee->Connection(1), nullptr);
  }
}

TEST(RoadNetConnect, AddConnectionKeepsBeginEndAndSidesInTheirSlots) {
  banktest::FrameLines lines;
  RoadNet net;
  const Vector3P p(0, 0, 0);
  RoadLink *far = net.AddLink(50, 0, RoadNetElement({}, {}, nullptr));
  // A lone end gets the new point as the begin before it.
  RoadLink *endOnly = net.AddLink(0, 0, RoadNetElement({Vector3P(0, 0, 5)}, {1}, &p));
  // The new point goes in front of the existing one, so the old end moves from slot 0 to slot 1
  // and has to take its position and direction along.
  endOnly->AddConnection(Vector3P(0, 0, -5), far);
  ASSERT_EQ(endOnly->NConnections(), 2);
  EXPECT_EQ(endOnly->Direction(0), RoadLink::DirBegin);
  EXPECT_EQ(endOnly->Connection(0), far);
  EXPECT_EQ(endOnly->Direction(1), RoadLink::DirEnd);
  EXPECT_EQ(endOnly->PosConnection(1), Vector3P(0, 0, 5));
  // A right side moves to the last slot when a fourth point comes.
  RoadLink *junction = net.AddLink(0, 0, RoadNetElement({Vector3P(0, 0, -5), Vector3P(0, 0, 5), Vector3P(5, 0, 0)},
                                                        {0, 1, 3}, &p));
  // The left side belongs in slot 2, which the right side holds until now. Appending at the end
  // would give the directions 0, 1, 3, 2 and break the slot order of a crossing.
  junction->AddConnection(Vector3P(-5, 0, 0), far);
  ASSERT_EQ(junction->NConnections(), 4);
  EXPECT_EQ(junction->Direction(2), RoadLink::DirLeft);
  EXPECT_EQ(junction->PosConnection(2), Vector3P(-5, 0, 0));
  EXPECT_EQ(junction->Direction(3), RoadLink::DirRight);
  EXPECT_EQ(junction->PosConnection(3), Vector3P(5, 0, 0));
}

TEST(RoadNetConnect, AFifthConnectionIsRefusedAndReported) {
  banktest::FrameLines lines;
  RoadNet net;
  const Vector3P p(0, 0, 0);
  RoadLink *cross = net.AddLink(
      0, 0, RoadNetElement({Vector3P(0, 0, -5), Vector3P(0, 0, 5), Vector3P(-5, 0, 0), Vector3P(5, 0, 0)}, {0, 1, 2, 3}, &p));
  RoadLink *other = net.AddLink(0, 0, RoadNetElement({}, {}));
  cross->AddConnection(Vector3P(1.3f, 0, 2.5f), other);
  EXPECT_EQ(cross->NConnections(), 4);
  // The refusal must leave the element as it was: the four points are free, and none of them may
  // take the rejected link instead. The report gives the x and z of the refused point.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cross->Connection(i), nullptr);
  EXPECT_EQ(lines.Count("report: No more slot to add connection at  (1.3,2.5)"), 1);
}

TEST(RoadNetConnect, AOneWayLinkGetsItsSymmetricPoint) {
  banktest::FrameLines lines;
  RoadNet net;
  const Vector3P far(140, 0, 140);
  RoadLink *a = net.AddLink(100, 100, RoadNetElement({Vector3P(100, 0, 100)}, {0}));
  RoadLink *b = net.AddLink(140, 140, RoadNetElement({}, {}, &far));
  a->GetObjectLink() = SoftLink<Object, SoftLinkLocking::Explicit>(ObjectId(7));
  b->GetObjectLink() = SoftLink<Object, SoftLinkLocking::Explicit>(ObjectId(9));
  // Sets one side of the link by hand; b has no points at all, so nothing on it can answer until
  // Connect adds a point at the place of a's own. The object ids 7 and 9 are set so that the log
  // line can be matched.
  a->SetConnection(0, b);
  net.Connect(false);
  ASSERT_EQ(b->NConnections(), 1);
  EXPECT_EQ(b->Connection(0), a);
  EXPECT_EQ(b->PosConnection(0), Vector3P(100, 0, 100));
  EXPECT_EQ(lines.Count("log: Adding symmetric connection at  between 7 and 9"), 1);
}

TEST(RoadNetQuery, FindRoadAtRespectsTheTerrainAndTheDeck) {
  RoadScope scope(8, 5.0f);
  Ref<LODShapeWithShadow> onGround = RoadModel("road\\ground.p3d");
  RoadModelSpec bridgeSpec;
  bridgeSpec.roadwayOnSurface = false;
  bridgeSpec.geometry = true;
  Ref<LODShapeWithShadow> bridge = RoadModel("road\\bridge.p3d", bridgeSpec);
  scope.Place(onGround, Vector3P(100, 5, 100));
  scope.Place(bridge, Vector3P(300, 15, 300));
  RoadNet &net = scope.Build();
  std::vector<RoadLink *> all = RoadScope::Elements(net);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[0]->IsBridge());
  EXPECT_TRUE(all[1]->IsBridge());
  struct Case {
    Vector3P position;
    int element; // -1: none
  } cases[] = {
      {Vector3P(101, 5.2f, 102), 0},    {Vector3P(101, 4.0f, 102), 0},   {Vector3P(101, 6.0f, 102), -1},
      {Vector3P(110, 5.0f, 102), -1},   {Vector3P(301, 14.8f, 302), 1}, {Vector3P(301, 15.3f, 302), 1},
      {Vector3P(301, 14.2f, 302), -1},  {Vector3P(301, 16.0f, 302), -1}, {Vector3P(301, 5.0f, 302), -1},
  };
  // On the ground piece, with terrain at 5, a position 1 m below is still found but one 1 m above
  // is not. The bridge deck at 15 is found from 0.2 below and 0.3 above, and missed from 0.8 below
  // and 1.0 above. The terrain under the bridge, at 5, doesn't count as its road, and x 110 lies
  // beside the ground piece.
  for (const Case &c : cases) {
    RoadLink *found = net.FindRoadAt(c.position, 1.0f, 0.5f);
    EXPECT_EQ(found, c.element < 0 ? nullptr : all[size_t(c.element)])
        << c.position.X() << " " << c.position.Y() << " " << c.position.Z();
  }
}

TEST(RoadNetQuery, AModelWithoutRoadwayAnswersFalseAndIsReported) {
  banktest::FrameLines lines;
  {
    // The inner block ends the link and this reference before the cache is cleared; the link is
    // declared later and so goes first.
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
    model->SetName("road\\plain.p3d");
    std::unique_ptr<RoadLink> link = RoadNetElement({Vector3P(0, 0, 0)}, {0}, nullptr, model);
    EXPECT_FALSE(link->IsInside(Vector3P(0, 0, 0), 5, 5));
    EXPECT_EQ(lines.Count("report: No roadway in road road\\plain.p3d"), 1);
  }
  // The released model waits in the bank's unused list.
  GShapes().ClearCache();
}

TEST(RoadNetQuery, NearnessAndConnectedness) {
  banktest::FrameLines lines;
  RoadNet net;
  // The three elements form a chain along z, with a and b meeting at 5 and b and c at 15, so the
  // exact pass is enough to link them.
  RoadLink *a = net.AddLink(0, 0, RoadNetElement({Vector3P(0, 0, -5), Vector3P(0, 0, 5)}, {0, 1}));
  RoadLink *b = net.AddLink(0, 0, RoadNetElement({Vector3P(0, 0, 5), Vector3P(0, 0, 15)}, {0, 1}));
  RoadLink *c = net.AddLink(0, 0, RoadNetElement({Vector3P(0, 0, 15), Vector3P(0, 0, 25)}, {0, 1}));
  RoadLink *empty = net.AddLink(0, 0, RoadNetElement({}, {}));
  // The centre of a is the origin; 10 m asked reach 60 m.
  EXPECT_TRUE(a->IsNear(Vector3P(0, 0, 59), 10));
  EXPECT_FALSE(a->IsNear(Vector3P(0, 0, 61), 10));
  // An element without points is near nothing, however large the distance, although its centre
  // reads as the origin.
  EXPECT_FALSE(empty->IsNear(Vector3P(0, 0, 0), 100));
  EXPECT_EQ(empty->GetCenter(), Vector3P(0, 0, 0));
  EXPECT_EQ(empty->GetMidPosition().Y(), 0);
  net.Connect(true);
  // The number is how many links may be followed: b is one step from a, and c is two steps away
  // through b. The element without points isn't reached at any depth.
  EXPECT_TRUE(a->IsConnectedTo(b, 1));
  EXPECT_FALSE(a->IsConnectedTo(c, 1));
  EXPECT_TRUE(a->IsConnectedTo(c, 2));
  EXPECT_FALSE(a->IsConnectedTo(empty, 3));
}

// ---- road block ----

// Three pieces over two squares: a straight linked to a crossroads, and a
// straight on its own.
struct RoadNetWorld {
  // The straight ends at z 100 + 5 = 105 and the crossing begins at 111 - 6 = 105, so the two link
  // exactly. Both lie in square (2, 2) and the lone piece in (5, 1). Its turn of 0.5 gives the
  // block a transform that isn't just a shift. The pieces vector doesn't own the objects, and its
  // order is that of the built elements.
  RoadNetWorld() {
    RoadModelSpec crossSpec;
    crossSpec.width = crossSpec.length = 12;
    crossSpec.points = roadtest::CrossPoints(12);
    straight = RoadModel("road\\straight.p3d");
    cross = RoadModel("road\\cross.p3d", crossSpec);
    pieces.push_back(scope.Place(straight, Vector3P(100, 0, 100)));
    pieces.push_back(scope.Place(cross, Vector3P(100, 0, 111)));
    pieces.push_back(scope.Place(straight, Vector3P(260, 0, 60), 0.5f));
  }
  RoadScope scope;
  Ref<LODShapeWithShadow> straight, cross;
  std::vector<Object *> pieces;
};

TEST(RoadNetBlock, ACurrentBlockReadsBackTheSameNetwork) {
  RoadNetWorld world;
  RoadNet &built = world.scope.Build();
  const std::string bytes = RoadNetSave(built, world.scope.Land());
  RoadNet loaded;
  // Drops the lines written while building, so the later check sees those of the load alone.
  world.scope.lines.lines.clear();
  testsupport::DebugCapture debug;
  ASSERT_EQ(RoadNetLoad(loaded, world.scope.Land(), bytes, RoadNet::CurrentVersion), LSOK);
  const std::vector<RoadLink *> a = RoadScope::Elements(built), b = RoadScope::Elements(loaded);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t e = 0; e < a.size(); ++e) {
    SCOPED_TRACE(e);
    ASSERT_EQ(b[e]->NConnections(), a[e]->NConnections());
    EXPECT_EQ(b[e]->GetModel(), a[e]->GetModel());
    EXPECT_EQ(b[e]->Transform(), a[e]->Transform());
    EXPECT_EQ(b[e]->GetObjectLink().GetId(), a[e]->GetObjectLink().GetId());
    for (int i = 0; i < a[e]->NConnections(); ++i) {
      EXPECT_EQ(b[e]->PosConnection(i), a[e]->PosConnection(i));
      EXPECT_EQ(b[e]->Direction(i), a[e]->Direction(i));
      // Links are compared by index because the two networks hold different elements.
      EXPECT_EQ(RoadNetIndexOf(b, b[e]->Connection(i)), RoadNetIndexOf(a, a[e]->Connection(i)));
    }
  }
  // Makes sure there is a real link in the comparison; without one the indices could all agree at
  // -1.
  EXPECT_EQ(a[0]->Connection(1), a[1]);
  // Squares without elements must come back without a list, not with an empty one.
  for (int x = 0; x < 8; ++x)
    for (int z = 0; z < 8; ++z) EXPECT_EQ(loaded.GetList(x, z) != nullptr, built.GetList(x, z) != nullptr);
  EXPECT_TRUE(world.scope.lines.Has("log: Load Road took "));
  EXPECT_EQ(testsupport::CountOccurrences(debug.Text(), "Road 2 dirs: 2\n"), 1u);
}

TEST(RoadNetBlock, SquaresWithoutAListWriteACountOfZero) {
  RoadScope scope;
  RoadNet &net = scope.Land().CreateRoadNet();
  net.Build(scope.Land());
  const std::string empty = RoadNetSave(net, scope.Land());
  // One 32-bit count for each of the 64 squares and nothing else, so the block has no header and
  // its reader must know the grid size beforehand.
  EXPECT_EQ(empty, std::string(8 * 8 * 4, '\0'));
}

TEST(RoadNetBlock, AGonePieceWritesItsElementsOwnNameAndPlace) {
  RoadScope scope;
  RoadNet &net = scope.Land().CreateRoadNet();
  net.Build(scope.Land());
  Ref<LODShapeWithShadow> model = RoadModel("road\\lost.p3d");
  const Vector3P p(100, 0, 100);
  RoadLink *named = net.AddLink(100, 100, RoadNetElement({Vector3P(98, 1, 100), Vector3P(102, 3, 104)}, {0, 1}, &p, model));
  // No object has this id, so saving can't ask a piece for its name and transform and falls back
  // on the element itself.
  named->GetObjectLink() = SoftLink<Object, SoftLinkLocking::Explicit>(ObjectId::Static(2, 2, 5));
  RoadLink *unnamed = net.AddLink(100, 100, RoadNetElement({Vector3P(10, 0, 20)}, {0}, &p));
  const std::string bytes = RoadNetSave(net, scope.Land());
  EXPECT_EQ(scope.lines.Count("report: road\\lost.p3d position=(100.00,102.00)"), 1);
  EXPECT_EQ(scope.lines.Count("report: (shape name not known) position=(10.00,20.00)"), 1);
  (void)unnamed;

  // Read the stored records back: the id kept by the link, the name and
  // the identity rotation at the mean of the points.
  RoadNet loaded;
  ASSERT_EQ(RoadNetLoad(loaded, scope.Land(), bytes, RoadNet::CurrentVersion), LSOK);
  const RoadList *list = loaded.GetList(2, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 2);
  EXPECT_EQ((*list)[0]->GetObjectLink().GetId(), ObjectId::Static(2, 2, 5));
  EXPECT_EQ((*list)[0]->GetModel(), model.GetRef());
  Matrix4P expected = MIdentity;
  // The mean of (98, 1, 100) and (102, 3, 104). The element's own position was (100, 0, 100), so
  // the check tells the two apart.
  expected.SetPosition(Vector3P(100, 2, 102));
  EXPECT_EQ((*list)[0]->Transform(), expected);
  char notFound[64];
  // The report prints the encoded id in hexadecimal, so the expected text is made from the same
  // encoding. The element without an id is reported as 0.
  std::snprintf(notFound, sizeof notFound, "report: Road object %x not found", unsigned(ObjectId::Static(2, 2, 5).Encode()));
  EXPECT_EQ(scope.lines.Count(notFound), 1);
  EXPECT_EQ(scope.lines.Count("report: Road object 0 not found"), 1);
}

TEST(RoadNetBlock, LegacyVersionsReadTheirRecords) {
  struct Case {
    int version;
    bool directions, modelsFromPieces;
  } cases[] = {{23, false, false}, {16, false, false}, {15, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    RoadNetWorld world;
    RoadNet &built = world.scope.Build();
    const std::string current = RoadNetSave(built, world.scope.Land());
    // The forced version is shared by all saves and outlives this network, so it goes back to 0
    // right after this one. Left set, it would change the blocks of later tests.
    RoadNet::ForceSaveVersionForTests(c.version);
    const std::string bytes = RoadNetSave(built, world.scope.Land());
    RoadNet::ForceSaveVersionForTests(0);
    // The piece of the last element is gone before the block is read.
    Ref<LODShapeWithShadow> keep = world.straight;
    // The saved block still names this object. Versions 23 and 16 store the model name and need no
    // piece, while version 15 takes the model from the piece, so there the third element ends
    // without a model and one error is logged.
    world.scope.Land().RemoveObject(world.pieces[2]);
    world.scope.lines.lines.clear();
    RoadNet loaded;
    ASSERT_EQ(RoadNetLoad(loaded, world.scope.Land(), bytes, c.version), LSOK);
    const std::vector<RoadLink *> all = RoadScope::Elements(loaded);
    ASSERT_EQ(all.size(), 3u);
    for (RoadLink *link : all)
      for (int i = 0; i < link->NConnections(); ++i) EXPECT_EQ(link->Direction(i), RoadLink::DirAdded);
    // Without directions two points make no class; four still do.
    EXPECT_EQ(all[0]->GetKind(), RoadLink::KindOther);
    EXPECT_EQ(all[1]->GetKind(), RoadLink::KindCrossroads);
    EXPECT_EQ(all[0]->Connection(1), all[1]);
    EXPECT_EQ(all[0]->GetModel(), world.straight.GetRef());
    EXPECT_EQ(all[1]->GetModel(), world.cross.GetRef());
    EXPECT_EQ(world.scope.lines.Count("error: lib/roads(0) : Road object NULL"), c.modelsFromPieces ? 1 : 0);
    EXPECT_EQ(all[2]->GetModel(), c.modelsFromPieces ? nullptr : world.straight.GetRef());
    // Eight direction bytes less, and for the oldest no names and transforms.
    const size_t names = 2 * sizeof("road\\straight.p3d") + sizeof("road\\cross.p3d");
    // The elements have 2 + 4 + 2 = 8 points with a direction byte each. Version 15 also lacks
    // three transforms of 12 floats, 144 bytes, and the names with their terminators, 18 + 18 + 15
    // = 51, which makes it 203 bytes shorter than the current block.
    EXPECT_EQ(bytes.size(), current.size() - (c.directions ? 0 : 8u) - (c.modelsFromPieces ? 3 * 48 + names : 0));
  }
}

TEST(RoadNetBlock, RefusedRecordsSetErrorFour) {
  // One square's element count, the first element's point count, then zero bytes standing for the
  // rest.
  auto block = [](int32_t count, int16_t points, size_t pad) {
    std::string bytes;
    RoadNetPut<int32_t>(bytes, count);
    RoadNetPut<int16_t>(bytes, points);
    bytes.append(pad, '\0');
    return bytes;
  };
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"five points", block(1, 5, 5 * 13 + 4 + 60)},
      {"negative points", block(1, -1, 64)},
      {"more elements than the block holds", block(1000, 0, 64)},
      {"an element count near the limit", block(0x7FFFFFFF, 0, 64)},
      {"a truncated record", block(1, 2, 10)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A grid of one square, so the block's first count is the only one expected.
    RoadScope scope(1);
    RoadNet net;
    EXPECT_EQ(RoadNetLoad(net, scope.Land(), c.bytes, RoadNet::CurrentVersion), LSUnsupportedFormat);
    // A refused block leaves no list behind in the square.
    EXPECT_EQ(net.GetList(0, 0), nullptr);
  }
}

TEST(RoadNetBlock, ModelNamesLeadingOutOfTheDataFolderGiveNoModel) {
  // A step up at the start, more steps up than the path has folders, a path from the root and one
  // with a drive letter.
  const char *names[] = {"..\\outside.p3d", "road\\..\\..\\outside.p3d", "/etc/outside.p3d", "c:\\outside.p3d"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    RoadScope scope(1);
    std::string bytes;
    RoadNetPut<int32_t>(bytes, 1);
    RoadNetPut<int16_t>(bytes, 0); // no points, so no direction bytes
    RoadNetPut<int32_t>(bytes, 0);
    bytes.append(name, std::strlen(name) + 1);
    // Three axis vectors and then the position, the 48 bytes a record ends with.
    const float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 10};
    bytes.append(reinterpret_cast<const char *>(transform), sizeof transform);
    RoadNet net;
    // Only the model is dropped: the load still succeeds, and the element keeps its place.
    ASSERT_EQ(RoadNetLoad(net, scope.Land(), bytes, RoadNet::CurrentVersion), LSOK);
    std::vector<RoadLink *> all = RoadScope::Elements(net);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetModel(), nullptr);
    EXPECT_EQ(all[0]->Position(), Vector3P(10, 0, 10));
  }
}

TEST(RoadNetLandscape, BuildReplacesTheNetworkAndDimensionsDropIt) {
  RoadScope scope;
  Ref<LODShapeWithShadow> model = RoadModel("road\\straight.p3d");
  scope.Place(model, Vector3P(100, 0, 100));
  scope.Land().BuildRoadNet();
  RoadNet *first = scope.Land().GetRoadNet();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RoadScope::Elements(*first).size(), 1u);
  scope.Land().BuildRoadNet();
  // The network is fetched again because the second build replaced the first one, so pointers from
  // before it must not be used. One element rather than two shows that nothing was added to the
  // old network.
  ASSERT_NE(scope.Land().GetRoadNet(), nullptr);
  EXPECT_EQ(RoadScope::Elements(*scope.Land().GetRoadNet()).size(), 1u);
  RoadLink *link = RoadScope::Elements(*scope.Land().GetRoadNet())[0];
  // Looking for a suppression list doesn't create one; GetSuppression does, and later searches
  // return that same list.
  EXPECT_EQ(link->FindSuppression(), nullptr);
  SupressIdList *suppression = &link->GetSuppression();
  EXPECT_EQ(link->FindSuppression(), suppression);
  // New dimensions change the grid the lists are laid out on, and the network is dropped with the
  // old one. The element and suppression pointers above are not to be used from here on.
  [[maybe_unused]] bool sized = scope.Land().SetDimensions(4, 4, 4, 4, 50);
  EXPECT_EQ(scope.Land().GetRoadNet(), nullptr);
}

} // namespace
