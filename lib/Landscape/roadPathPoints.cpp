// The path points the AI follows on the road network. Each road element
// offers its points on demand from its connection points, its class and its
// model: where each lies for a lane or the road's edges, which way it faces,
// which points follow it and where a traveller from a neighbour enters.
//
// The points of an element come in labelled groups: the centre points (c0,
// c1 and on junctions and crossroads c2, c3), and two points per link (b at
// the begin, e at the end, l and r at the left and right sides). The groups
// of a link are present where the linked element is a bridge, or on
// junctions and crossroads with the roadside flag; the indices run on
// through the groups that are present. A straight element that is itself a
// bridge has numbered pairs along its length instead.
#include <algorithm>
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Paths/supressIdList.hpp"

namespace {

// Path points per land square side.
constexpr float RoadPathUnitsPerSquare = 32.0f;
// Where the width points are missing.
constexpr float RoadDefaultWidth = 4.0f;
// With the roadside flag the points lie this far outside the edges.
constexpr float RoadsideMargin = 0.1f;
// A lane keeps this much more room to the middle of the road.
constexpr float RoadLaneMargin = 0.3f;
// The points of a link group lie this many spacing units inside a bridge
// link, and this many metres inside any other.
constexpr float RoadBridgeInsetUnits = 1.5f;
constexpr float RoadPlainInset = 0.1f;
// The search ahead: 30 m, 80 m from a bridge, 15 degrees, 6 m of height.
constexpr float RoadAheadDistance2 = 900.0f;
constexpr float RoadBridgeAheadDistance2 = 6400.0f;
constexpr float RoadAheadCos = 0.9659258f;
constexpr float RoadBridgeHeightLimit = 6.0f;

// The digit tells the side. B0 and E0 lie on the plus side of the axis from point 0 to point 1, B1
// and E1 on the minus side. L0 and R0 lie towards point 0, L1 and R1 towards point 1. The
// successor tables, the positions and the directions all rest on this, so a change to one of them
// needs the same change in the others.
enum class RoadPathLabel : int8_t { None = -1, C0, C1, C2, C3, B0, B1, E0, E1, L0, L1, R0, R1 };
constexpr int RoadPathLabelCount = 12;

// The labels present on an element, in index order.
struct RoadPathLayout {
  // Entries from count on are not set, so reads go through At or IndexOf, which stop at count. The
  // longest layout, a crossroads with every group, has 4 + 4 * 2 = 12 labels and just fills the
  // array.
  RoadPathLabel labels[RoadPathLabelCount];
  int count = 0;

  void Add(RoadPathLabel a, RoadPathLabel b) {
    labels[count++] = a;
    labels[count++] = b;
  }
  int IndexOf(RoadPathLabel label) const {
    for (int i = 0; i < count; ++i)
      if (labels[i] == label)
        return i;
    return -1;
  }
  // An index outside the layout gives None. No table row starts from None, so such an index ends
  // up with no successors, and RoadLabelPosition answers it with the element's own position.
  RoadPathLabel At(int index) const { return index >= 0 && index < count ? labels[index] : RoadPathLabel::None; }
};

// One successor or entry: the label when present, else the entry point of
// the element linked at point link; None with a link: that entry point
// only; a link of -1: the label only.
struct RoadPathStep {
  RoadPathLabel label = RoadPathLabel::None;
  int8_t link = -1;
};

constexpr RoadPathStep RoadAt(RoadPathLabel label) { return {label, -1}; }
constexpr RoadPathStep RoadEntry(int link) { return {RoadPathLabel::None, int8_t(link)}; }
// Example: C0 of a straight lane is RoadAtOr(E0, 1). With a bridge linked at point 1 the group e
// is present and the step goes to E0; without one the step goes straight to the neighbour's entry
// point.
constexpr RoadPathStep RoadAtOr(RoadPathLabel label, int link) { return {label, int8_t(link)}; }

// The successors of one labelled point.
struct RoadPathNext {
  RoadPathLabel from;
  RoadPathStep steps[2];
  // How many of the two steps are used, from the front. With 0 the route ends at this point, as at
  // C0 of a dead end's lane.
  int n;
};

using RoadLbl = RoadPathLabel;

// Lanes (roadside flag clear).
constexpr RoadPathNext RoadLaneDeadEnd[] = {{RoadLbl::C0, {}, 0},
                                            {RoadLbl::C1, {RoadAtOr(RoadLbl::B1, 0)}, 1},
                                            {RoadLbl::B0, {RoadAt(RoadLbl::C0)}, 1},
                                            {RoadLbl::B1, {RoadEntry(0)}, 1}};
// Lanes run along the axis on the plus side and back on the minus side: B0, C0, E0 one way and E1,
// C1, B1 the other. No step joins the two, so a traveller can't turn round on a straight piece.
constexpr RoadPathNext RoadLaneStraight[] = {{RoadLbl::C0, {RoadAtOr(RoadLbl::E0, 1)}, 1},
                                             {RoadLbl::C1, {RoadAtOr(RoadLbl::B1, 0)}, 1},
                                             {RoadLbl::B0, {RoadAt(RoadLbl::C0)}, 1},
                                             {RoadLbl::B1, {RoadEntry(0)}, 1},
                                             {RoadLbl::E0, {RoadEntry(1)}, 1},
                                             {RoadLbl::E1, {RoadAt(RoadLbl::C1)}, 1}};
// The centre points form a one-way ring, C0 to C1 to C2 and back to C0, and each of them can also
// leave by one arm. From the begin to the right side the route is B0, C1, R0; from the end to the
// right side it is E1, C0, C1, R0.
constexpr RoadPathNext RoadLaneRight[] = {{RoadLbl::C0, {RoadAt(RoadLbl::C1), RoadAtOr(RoadLbl::B1, 0)}, 2},
                                          {RoadLbl::C1, {RoadAt(RoadLbl::C2), RoadAtOr(RoadLbl::R0, 2)}, 2},
                                          {RoadLbl::C2, {RoadAt(RoadLbl::C0), RoadAtOr(RoadLbl::E0, 1)}, 2},
                                          {RoadLbl::B0, {RoadAt(RoadLbl::C1)}, 1},
                                          {RoadLbl::B1, {RoadEntry(0)}, 1},
                                          {RoadLbl::E0, {RoadEntry(1)}, 1},
                                          {RoadLbl::E1, {RoadAt(RoadLbl::C0)}, 1},
                                          {RoadLbl::R0, {RoadEntry(2)}, 1},
                                          {RoadLbl::R1, {RoadAt(RoadLbl::C2)}, 1}};
// The ring runs C0, C2, C1 and back to C0. It leaves to the end from C0, to the left side from C2
// and to the begin from C1. A turn from the begin to the left goes B0, C0, C2, L1.
constexpr RoadPathNext RoadLaneLeft[] = {{RoadLbl::C0, {RoadAt(RoadLbl::C2), RoadAtOr(RoadLbl::E0, 1)}, 2},
                                         {RoadLbl::C1, {RoadAt(RoadLbl::C0), RoadAtOr(RoadLbl::B1, 0)}, 2},
                                         {RoadLbl::C2, {RoadAt(RoadLbl::C1), RoadAtOr(RoadLbl::L1, 2)}, 2},
                                         {RoadLbl::B0, {RoadAt(RoadLbl::C0)}, 1},
                                         {RoadLbl::B1, {RoadEntry(0)}, 1},
                                         {RoadLbl::E0, {RoadEntry(1)}, 1},
                                         {RoadLbl::E1, {RoadAt(RoadLbl::C2)}, 1},
                                         {RoadLbl::L0, {RoadAt(RoadLbl::C1)}, 1},
                                         {RoadLbl::L1, {RoadEntry(2)}, 1}};
// The ring runs C0, C2, C3, C1 and back to C0, with the right, end, left and begin arms leaving in
// that order. From the begin to the left side a traveller passes B0, C0, C2, C3, L1. Connection 2
// is the left side here and connection 3 the right one.
constexpr RoadPathNext RoadLaneCross[] = {{RoadLbl::C0, {RoadAt(RoadLbl::C2), RoadAtOr(RoadLbl::R0, 3)}, 2},
                                          {RoadLbl::C1, {RoadAt(RoadLbl::C0), RoadAtOr(RoadLbl::B1, 0)}, 2},
                                          {RoadLbl::C2, {RoadAt(RoadLbl::C3), RoadAtOr(RoadLbl::E0, 1)}, 2},
                                          {RoadLbl::C3, {RoadAt(RoadLbl::C1), RoadAtOr(RoadLbl::L1, 2)}, 2},
                                          {RoadLbl::B0, {RoadAt(RoadLbl::C0)}, 1},
                                          {RoadLbl::B1, {RoadEntry(0)}, 1},
                                          {RoadLbl::E0, {RoadEntry(1)}, 1},
                                          {RoadLbl::E1, {RoadAt(RoadLbl::C3)}, 1},
                                          {RoadLbl::L0, {RoadAt(RoadLbl::C1)}, 1},
                                          {RoadLbl::L1, {RoadEntry(2)}, 1},
                                          {RoadLbl::R0, {RoadEntry(3)}, 1},
                                          {RoadLbl::R1, {RoadAt(RoadLbl::C2)}, 1}};

// Road edges (roadside flag set): every point of a pair also leads across.
constexpr RoadPathNext RoadEdgeDeadEnd[] = {{RoadLbl::C0, {RoadAt(RoadLbl::C1), RoadAtOr(RoadLbl::B0, 0)}, 2},
                                            {RoadLbl::C1, {RoadAt(RoadLbl::C0)}, 1},
                                            {RoadLbl::B0, {RoadAt(RoadLbl::B1), RoadEntry(0)}, 2},
                                            {RoadLbl::B1, {RoadAt(RoadLbl::B0), RoadAt(RoadLbl::C1)}, 2}};
// Travel along the edges runs against the lanes: the plus side leads towards point 0 and the minus
// side towards point 1. A traveller from point 0 comes in at B1 or C1 and goes on to E1 or the
// next element. RoadEntryOf and the straight bridge follow the same sense.
constexpr RoadPathNext RoadEdgeStraight[] = {{RoadLbl::C0, {RoadAt(RoadLbl::C1), RoadAtOr(RoadLbl::B0, 0)}, 2},
                                             {RoadLbl::C1, {RoadAt(RoadLbl::C0), RoadAtOr(RoadLbl::E1, 1)}, 2},
                                             {RoadLbl::B0, {RoadAt(RoadLbl::B1), RoadEntry(0)}, 2},
                                             {RoadLbl::B1, {RoadAt(RoadLbl::B0), RoadAt(RoadLbl::C1)}, 2},
                                             {RoadLbl::E0, {RoadAt(RoadLbl::E1), RoadAt(RoadLbl::C0)}, 2},
                                             {RoadLbl::E1, {RoadAt(RoadLbl::E0), RoadEntry(1)}, 2}};
// The centre steps need no link to fall back on, because RoadLayoutOf gives junctions and
// crossroads every group when the roadside flag is set. A walk from the begin to the right side
// crosses the end arm: B1, C0, E1, E0, C2, R1.
constexpr RoadPathNext RoadEdgeRight[] = {{RoadLbl::C0, {RoadAt(RoadLbl::E1)}, 1},
                                          {RoadLbl::C1, {RoadAt(RoadLbl::B0)}, 1},
                                          {RoadLbl::C2, {RoadAt(RoadLbl::R1)}, 1},
                                          {RoadLbl::B0, {RoadAt(RoadLbl::B1), RoadEntry(0)}, 2},
                                          {RoadLbl::B1, {RoadAt(RoadLbl::B0), RoadAt(RoadLbl::C0)}, 2},
                                          {RoadLbl::E0, {RoadAt(RoadLbl::E1), RoadAt(RoadLbl::C2)}, 2},
                                          {RoadLbl::E1, {RoadAt(RoadLbl::E0), RoadEntry(1)}, 2},
                                          {RoadLbl::R0, {RoadAt(RoadLbl::R1), RoadAt(RoadLbl::C1)}, 2},
                                          {RoadLbl::R1, {RoadAt(RoadLbl::R0), RoadEntry(2)}, 2}};
// The left side takes the short way, B1, C1, L0, and then the element at connection 2. The way to
// the end crosses the left arm first: B1, C1, L0, L1, C2, E1.
constexpr RoadPathNext RoadEdgeLeft[] = {{RoadLbl::C0, {RoadAt(RoadLbl::B0)}, 1},
                                         {RoadLbl::C1, {RoadAt(RoadLbl::L0)}, 1},
                                         {RoadLbl::C2, {RoadAt(RoadLbl::E1)}, 1},
                                         {RoadLbl::B0, {RoadAt(RoadLbl::B1), RoadEntry(0)}, 2},
                                         {RoadLbl::B1, {RoadAt(RoadLbl::B0), RoadAt(RoadLbl::C1)}, 2},
                                         {RoadLbl::E0, {RoadAt(RoadLbl::E1), RoadAt(RoadLbl::C0)}, 2},
                                         {RoadLbl::E1, {RoadAt(RoadLbl::E0), RoadEntry(1)}, 2},
                                         {RoadLbl::L0, {RoadAt(RoadLbl::L1), RoadEntry(2)}, 2},
                                         {RoadLbl::L1, {RoadAt(RoadLbl::L0), RoadAt(RoadLbl::C2)}, 2}};
// Each centre point is a corner between two arms: it is reached from one arm and leads out to the
// other. Going on from the begin to the end crosses the left arm: B1, C1, L0, L1, C3, E1.
constexpr RoadPathNext RoadEdgeCross[] = {{RoadLbl::C0, {RoadAt(RoadLbl::B0)}, 1},
                                          {RoadLbl::C1, {RoadAt(RoadLbl::L0)}, 1},
                                          {RoadLbl::C2, {RoadAt(RoadLbl::R1)}, 1},
                                          {RoadLbl::C3, {RoadAt(RoadLbl::E1)}, 1},
                                          {RoadLbl::B0, {RoadAt(RoadLbl::B1), RoadEntry(0)}, 2},
                                          {RoadLbl::B1, {RoadAt(RoadLbl::B0), RoadAt(RoadLbl::C1)}, 2},
                                          {RoadLbl::E0, {RoadAt(RoadLbl::E1), RoadAt(RoadLbl::C2)}, 2},
                                          {RoadLbl::E1, {RoadAt(RoadLbl::E0), RoadEntry(1)}, 2},
                                          {RoadLbl::L0, {RoadAt(RoadLbl::L1), RoadEntry(2)}, 2},
                                          {RoadLbl::L1, {RoadAt(RoadLbl::L0), RoadAt(RoadLbl::C3)}, 2},
                                          {RoadLbl::R0, {RoadAt(RoadLbl::R1), RoadAt(RoadLbl::C0)}, 2},
                                          {RoadLbl::R1, {RoadAt(RoadLbl::R0), RoadEntry(3)}, 2}};

// The table is taken by reference to keep its length, so rows can be added without a count to
// update. A label without a row gives null, which the caller reads as no successors.
template <size_t N> const RoadPathNext *FindNext(const RoadPathNext (&table)[N], RoadPathLabel from) {
  for (const RoadPathNext &row : table)
    if (row.from == from)
      return &row;
  return nullptr;
}

const RoadPathNext *RoadNextOf(int kind, bool roadside, RoadPathLabel from) {
  switch (kind) {
  case RoadLink::KindBeginOnly:
  case RoadLink::KindEndOnly:
    return roadside ? FindNext(RoadEdgeDeadEnd, from) : FindNext(RoadLaneDeadEnd, from);
  case RoadLink::KindStraight:
    return roadside ? FindNext(RoadEdgeStraight, from) : FindNext(RoadLaneStraight, from);
  case RoadLink::KindJunctionRight:
    return roadside ? FindNext(RoadEdgeRight, from) : FindNext(RoadLaneRight, from);
  case RoadLink::KindJunctionLeft:
    return roadside ? FindNext(RoadEdgeLeft, from) : FindNext(RoadLaneLeft, from);
  case RoadLink::KindCrossroads:
    return roadside ? FindNext(RoadEdgeCross, from) : FindNext(RoadLaneCross, from);
  default:
    return nullptr;
  }
}

// The entry point of a traveller from the element linked at point k, by
// class, for lanes and road edges: the point of the link's group, else a
// point that is always present.
struct RoadPathEntry {
  // The fallback serves lanes, whose link groups may be absent, and the edges of dead ends and
  // straight pieces. The edges of junctions and crossroads leave it at None, since their groups
  // are present whenever the roadside flag is set.
  RoadPathLabel label = RoadPathLabel::None, fallback = RoadPathLabel::None;
};

// The index k is the connection that holds the neighbour. It must be below the number of
// connections: the crossroads case uses it as an array index without a check of its own, and
// GetEntryPathPoint tests it first.
RoadPathEntry RoadEntryOf(int kind, bool roadside, int k) {
  switch (kind) {
  case RoadLink::KindBeginOnly:
  case RoadLink::KindEndOnly:
    return roadside ? RoadPathEntry{RoadLbl::B1, RoadLbl::C1} : RoadPathEntry{RoadLbl::B0, RoadLbl::C0};
  case RoadLink::KindStraight:
    if (k == 0)
      return roadside ? RoadPathEntry{RoadLbl::B1, RoadLbl::C1} : RoadPathEntry{RoadLbl::B0, RoadLbl::C0};
    return roadside ? RoadPathEntry{RoadLbl::E0, RoadLbl::C0} : RoadPathEntry{RoadLbl::E1, RoadLbl::C1};
  case RoadLink::KindJunctionRight: {
    constexpr RoadPathEntry lanes[] = {
        {RoadLbl::B0, RoadLbl::C1}, {RoadLbl::E1, RoadLbl::C0}, {RoadLbl::R1, RoadLbl::C2}};
    constexpr RoadPathEntry edges[] = {{RoadLbl::B1}, {RoadLbl::E0}, {RoadLbl::R0}};
    return k < 3 ? (roadside ? edges[k] : lanes[k]) : RoadPathEntry{};
  }
  case RoadLink::KindJunctionLeft: {
    constexpr RoadPathEntry lanes[] = {
        {RoadLbl::B0, RoadLbl::C0}, {RoadLbl::E1, RoadLbl::C2}, {RoadLbl::L0, RoadLbl::C1}};
    constexpr RoadPathEntry edges[] = {{RoadLbl::B1}, {RoadLbl::E0}, {RoadLbl::L1}};
    return k < 3 ? (roadside ? edges[k] : lanes[k]) : RoadPathEntry{};
  }
  case RoadLink::KindCrossroads: {
    constexpr RoadPathEntry lanes[] = {
        {RoadLbl::B0, RoadLbl::C0}, {RoadLbl::E1, RoadLbl::C3}, {RoadLbl::L0, RoadLbl::C1}, {RoadLbl::R1, RoadLbl::C2}};
    constexpr RoadPathEntry edges[] = {{RoadLbl::B1}, {RoadLbl::E0}, {RoadLbl::L1}, {RoadLbl::R0}};
    return roadside ? edges[k] : lanes[k];
  }
  default:
    return {};
  }
}

// Whether the element linked at point k is a bridge.
bool RoadLinkIsBridge(const RoadLink &link, int k) {
  // A point that does not exist or has no element linked counts as no bridge. An open arm
  // therefore gets no lane points of its own.
  const RoadLink *other = k < link.NConnections() ? link.Connection(k) : nullptr;
  return other && other->IsBridge();
}

// The labels of an element that is not a straight bridge, in index order.
RoadPathLayout RoadLayoutOf(const RoadLink &link, int kind, bool roadside) {
  // The order of the Add calls fixes the indices, so an index has a meaning only with the same
  // roadside flag and the same links. A right junction with no bridge beside it has 3 points as
  // lanes and 9 with the flag: index 3 doesn't exist in the first case and is B0 in the second. A
  // straight piece with a bridge at the end alone has E0 at index 2, not 4.
  RoadPathLayout layout;
  switch (kind) {
  case RoadLink::KindBeginOnly:
  case RoadLink::KindEndOnly:
    layout.Add(RoadLbl::C0, RoadLbl::C1);
    if (RoadLinkIsBridge(link, 0))
      layout.Add(RoadLbl::B0, RoadLbl::B1);
    break;
  case RoadLink::KindStraight:
    layout.Add(RoadLbl::C0, RoadLbl::C1);
    if (RoadLinkIsBridge(link, 0))
      layout.Add(RoadLbl::B0, RoadLbl::B1);
    if (RoadLinkIsBridge(link, 1))
      layout.Add(RoadLbl::E0, RoadLbl::E1);
    break;
  case RoadLink::KindJunctionRight:
  case RoadLink::KindJunctionLeft:
  case RoadLink::KindCrossroads:
    layout.labels[layout.count++] = RoadLbl::C0;
    layout.labels[layout.count++] = RoadLbl::C1;
    layout.labels[layout.count++] = RoadLbl::C2;
    if (kind == RoadLink::KindCrossroads)
      layout.labels[layout.count++] = RoadLbl::C3;
    if (roadside || RoadLinkIsBridge(link, 0))
      layout.Add(RoadLbl::B0, RoadLbl::B1);
    if (roadside || RoadLinkIsBridge(link, 1))
      layout.Add(RoadLbl::E0, RoadLbl::E1);
    if (roadside || RoadLinkIsBridge(link, 2)) {
      if (kind == RoadLink::KindJunctionRight)
        layout.Add(RoadLbl::R0, RoadLbl::R1);
      else
        layout.Add(RoadLbl::L0, RoadLbl::L1);
    }
    if (kind == RoadLink::KindCrossroads && (roadside || RoadLinkIsBridge(link, 3)))
      layout.Add(RoadLbl::R0, RoadLbl::R1);
    break;
  default:
    break;
  }
  return layout;
}

float RoadSpacingUnit() {
  // The bridge pairs and insets scale with the land grid. A grid of 50 m gives a unit of 50 / 32 =
  // 1.5625 m.
  const float grid = GLandscape ? GLandscape->GetLandGrid() : Landscape::DefaultLandGrid;
  return grid / RoadPathUnitsPerSquare;
}

// The number of pairs along a straight bridge: the length in spacing units
// rounded down (as the quotient less a half, rounded to even).
int RoadBridgePointCount(const RoadLink &link) {
  const float quotient = link.PosConnection(0).DistanceXZ(link.PosConnection(1)) / RoadSpacingUnit();
  const int n = RoundToInt(quotient - 0.5f);
  // The pairs stand at whole units from point 0, from 1 to n - 1, so the last keeps at least about
  // a unit from the far end. With a unit of 1.5625 m, a 10 m bridge has a quotient of 6.4, n = 6
  // and 10 points in 5 pairs. A very short bridge still gets one pair, so the entry indices count
  // - 2 and count - 1 exist.
  return n >= 2 ? 2 * (n - 1) : 2;
}

// Other classes keep their labelled points even when their own model is a bridge; GetPathPoint
// then changes just the height. Counting, placing, successors and entries all have to make this
// same choice, or their indices would not agree.
bool RoadIsStraightBridge(const RoadLink &link, int kind) { return kind == RoadLink::KindStraight && link.IsBridge(); }

// Where an element's points are placed.
struct RoadPathFrame {
  // The axis is a unit vector from connection point 0 to point 1, or to the element's position
  // when there is a single point. The side is the horizontal unit vector across it: an axis of (0,
  // 0, 1) gives a side of (1, 0, 0).
  Vector3P position, axis, side;
  float offset, unit;
};

RoadPathFrame RoadFrameOf(const RoadLink &link, bool roadside, float travellerWidth) {
  RoadPathFrame frame;
  frame.position = link.Position();
  frame.unit = RoadSpacingUnit();
  const float width = link.GetRoadWidth();
  if (roadside)
    frame.offset = width * 0.5f + RoadsideMargin;
  else if (width > travellerWidth)
    frame.offset = std::min(width * 0.25f, (width - travellerWidth) * 0.5f - RoadLaneMargin);
  else
    frame.offset = 0;
  const Vector3P &p0 = link.PosConnection(0);
  const Vector3P to = link.NConnections() >= 2 ? link.PosConnection(1) : frame.position;
  frame.axis = (to - p0).Normalized();
  // The world x axis turned by the orientation along the axis with world up.
  frame.side = Vector3P(frame.axis.Z(), 0, -frame.axis.X()).Normalized();
  return frame;
}

// The inset of a link group: deeper into a bridge.
float RoadInset(const RoadLink &link, int k, float unit) {
  return RoadLinkIsBridge(link, k) ? RoadBridgeInsetUnits * unit : RoadPlainInset;
}

// The horizontal place of a labelled point (the height comes later).
Vector3P RoadLabelPosition(const RoadLink &link, int kind, RoadPathLabel label, const RoadPathFrame &f) {
  const Vector3P &a = f.axis, &s = f.side;
  const float o = f.offset;
  const Vector3P &p0 = link.PosConnection(0);
  if (kind == RoadLink::KindBeginOnly || kind == RoadLink::KindEndOnly || kind == RoadLink::KindStraight) {
    // The bridge inset needs no test here, because in these classes a link group is in the layout
    // only when its neighbour is a bridge.
    const float inset = RoadBridgeInsetUnits * f.unit;
    switch (label) {
    case RoadLbl::C0:
      return f.position + s * o;
    case RoadLbl::C1:
      return f.position - s * o;
    case RoadLbl::B0:
      return p0 + a * inset + s * o;
    case RoadLbl::B1:
      return p0 + a * inset - s * o;
    case RoadLbl::E0:
      return link.PosConnection(1) - a * inset + s * o;
    case RoadLbl::E1:
      return link.PosConnection(1) - a * inset - s * o;
    default:
      return f.position;
    }
  }
  const Vector3P &p1 = link.PosConnection(1);
  // The centre points are laid round the middle between points 0 and 1, not round the transform's
  // position. On a crossroads with an offset of 2 m, the axis along z and the middle at the
  // origin, C0 is (2, 0, -2), C1 (-2, 0, -2), C2 (2, 0, 2) and C3 (-2, 0, 2).
  const Vector3P m = (p0 + p1) * 0.5f;
  switch (label) {
  case RoadLbl::C0:
    return kind == RoadLink::KindJunctionRight  ? m - s * o
           : kind == RoadLink::KindJunctionLeft ? m + s * o
                                                : m - a * o + s * o;
  case RoadLbl::C1:
    return kind == RoadLink::KindJunctionRight ? m + s * o - a * o : m - a * o - s * o;
  case RoadLbl::C2:
    return kind == RoadLink::KindJunctionRight  ? m + s * o + a * o
           : kind == RoadLink::KindJunctionLeft ? m + a * o - s * o
                                                : m + a * o + s * o;
  case RoadLbl::C3:
    return m + a * o - s * o;
  case RoadLbl::B0:
    return p0 + a * RoadInset(link, 0, f.unit) + s * o;
  case RoadLbl::B1:
    return p0 + a * RoadInset(link, 0, f.unit) - s * o;
  case RoadLbl::E0:
    return p1 - a * RoadInset(link, 1, f.unit) + s * o;
  case RoadLbl::E1:
    return p1 - a * RoadInset(link, 1, f.unit) - s * o;
  case RoadLbl::L0:
    // The left side lies towards minus side, so adding the side vector moves the point into the
    // element. The offset runs along the axis here, since this arm lies across it.
    return link.PosConnection(2) + s * RoadInset(link, 2, f.unit) - a * o;
  case RoadLbl::L1:
    return link.PosConnection(2) + s * RoadInset(link, 2, f.unit) + a * o;
  case RoadLbl::R0:
  case RoadLbl::R1: {
    // The right side is the third link of a junction, the fourth of a
    // crossroads.
    const int k = kind == RoadLink::KindCrossroads ? 3 : 2;
    const Vector3P base = link.PosConnection(k) - s * RoadInset(link, k, f.unit);
    return label == RoadLbl::R0 ? base - a * o : base + a * o;
  }
  default:
    return f.position;
  }
}

} // namespace

// ---- counters and suppression -------------------------------------------------------------

int RoadLink::GetCounters(bool firstOnly) const {
  constexpr int CounterMax = 15;
  // Each counter is held to 15 so that it fits its four bits. Counters of 20 and 3 give 240 + 3 =
  // 243, or 240 for the first part alone.
  const int first = std::min(int(_counters[0]), CounterMax) << 4;
  return firstOnly ? first : first + std::min(int(_counters[1]), CounterMax);
}

SupressIdList &RoadLink::GetSuppression() {
  // The list is made on the first request and kept until the element is destroyed. Code that only
  // wants to look uses FindSuppression, which returns null instead of making one.
  if (!_suppression)
    _suppression = std::make_unique<SupressIdList>();
  return *_suppression;
}

void RoadLink::AddSuppression(const Object *shooter, const Vector3P &shooterPosition, const Vector3P &direction,
                              float strength, float range, const Vector3P &from, const Vector3P &to) {
  // An element without a model has no radius to be reached within.
  if (!_model)
    return;
  const Vector3P segment = to - from;
  const float length2 = segment.SquareSize();
  Vector3P nearest = from;
  // A segment of no length keeps the start as its nearest point, which avoids a division by zero.
  // The clamp keeps the point between both ends, so fire that stops short of the element is
  // measured from where it stopped.
  if (length2 > 0) {
    const float t = std::clamp((Position() - from).DotProduct(segment) / length2, 0.0f, 1.0f);
    nearest = from + segment * t;
  }
  const float radius = _model->_boundingSphere;
  if (nearest.Distance2(Position()) >= radius * radius)
    return;
  // The range is spent from the start of the segment to its nearest point. From (0, 0, 0) to (100,
  // 0, 0), an element at (40, 0, 5) with a radius of 10 has t = 0.4 and its nearest point at (40,
  // 0, 0). A range of 60 leaves 20 to record, a range of 40 leaves nothing.
  const float left = range - std::sqrt(nearest.Distance2(from));
  if (left <= 0)
    return;
  // The list is asked for after both tests, so fire that misses the element does not create one.
  GetSuppression().AddSource(shooter, shooterPosition, direction, strength, left);
}

// ---- path points --------------------------------------------------------------------------

float RoadLink::GetRoadWidth() const {
  if (!_model)
    return RoadDefaultWidth;
  const int level = _model->FindMemoryLevel();
  const Shape *memory = RoadModelLevels::LoadedLevel(*_model, level);
  if (!memory)
    return RoadDefaultWidth;
  const int left = RoadModelLevels::FirstSelectionVertex(*_model, level, "LB");
  const int right = RoadModelLevels::FirstSelectionVertex(*_model, level, "PB");
  // Both vertex numbers are checked against the level before use, so a missing selection or a
  // number past the last vertex ends in the default width.
  if (left < 0 || right < 0 || left >= memory->NVertex() || right >= memory->NVertex())
    return RoadDefaultWidth;
  return memory->Pos(left).DistanceXZ(memory->Pos(right));
}

int RoadLink::GetPathPointCount(bool roadside) const {
  // Classes 0 and 1 offer a single point, their own position. It has no successors and no entry,
  // so a route cannot run through them, but a nearest-point search can still return it.
  const int kind = GetKind();
  if (kind == KindOther || kind == KindNoPoints)
    return 1;
  if (RoadIsStraightBridge(*this, kind))
    return RoadBridgePointCount(*this);
  return RoadLayoutOf(*this, kind, roadside).count;
}

Vector3P RoadLink::GetPathPoint(int index, bool roadside, float travellerWidth) const {
  const int kind = GetKind();
  if (kind == KindOther || kind == KindNoPoints)
    return Position();
  const RoadPathFrame frame = RoadFrameOf(*this, roadside, travellerWidth);
  const bool bridge = IsBridge();
  Vector3P point;
  if (kind == KindStraight && bridge) {
    // Index 5 is in the third pair: 5 / 2 + 1 = 3 units from point 0, and being odd it lies on the
    // minus side. The index is not checked against the count here.
    const Vector3P along = _pos[0] + frame.axis * (float(index / 2 + 1) * frame.unit);
    point = index % 2 == 0 ? along + frame.side * frame.offset : along - frame.side * frame.offset;
  } else {
    point = RoadLabelPosition(*this, kind, RoadLayoutOf(*this, kind, roadside).At(index), frame);
  }
  // The height is set last, since the steps along a sloping axis change it too. A bridge takes one
  // level for all its points, because the surface under them is the ground or water below. Without
  // a landscape the computed height stays.
  if (bridge)
    point[1] = GetMidPosition().Y();
  else if (GLandscape)
    point[1] = GLandscape->SurfaceYAboveWater(point.X(), point.Z());
  return point;
}

Vector3P RoadLink::GetPathDirection(int index) const {
  const int kind = GetKind();
  if (kind == KindOther || kind == KindNoPoints)
    return VZero;
  const Vector3P mid = GetMidPosition();
  if (kind == KindBeginOnly || kind == KindEndOnly) {
    // With one connection there is no second point to aim at, so the direction runs from it to the
    // middle of the element. The plus side points, 0 and 2, face inwards and the others outwards.
    const Vector3P in = mid - _pos[0];
    return (index == 0 || index == 2 ? in : -in).Normalized();
  }
  const Vector3P forward = _pos[1] - _pos[0];
  Vector3P direction;
  switch (kind) {
  case KindStraight:
    if (IsBridge())
      direction = index % 2 == 0 ? forward : -forward;
    else
      direction = index == 0 || index == 2 || index == 4 ? forward : -forward;
    break;
  case KindJunctionRight:
    // With every group present, 0 to 2 are the centre points, 3 and 4 the begin, 5 and 6 the end,
    // 7 and 8 the right side. R0 leaves by the side arm and R1 comes in by it.
    switch (index) {
    case 0:
    case 4:
    case 6:
      direction = -forward;
      break;
    case 1:
    case 2:
    case 3:
    case 5:
      direction = forward;
      break;
    case 7:
      direction = _pos[2] - mid;
      break;
    default:
      direction = mid - _pos[2];
      break;
    }
    break;
  case KindJunctionLeft:
    // The side arm is mirrored against the right junction: 7 is L0, which comes in, and 8 is L1,
    // which leaves.
    switch (index) {
    case 0:
    case 3:
    case 5:
      direction = forward;
      break;
    case 1:
    case 2:
    case 4:
    case 6:
      direction = -forward;
      break;
    case 7:
      direction = mid - _pos[2];
      break;
    default:
      direction = _pos[2] - mid;
      break;
    }
    break;
  default: // crossroads
    // Indices 0 to 7 are the centre, begin and end points, where even ones face from point 0 to
    // point 1. 8 and 9 are the left side, in and out; 10 and 11 the right side, out and in.
    if (index >= 0 && index < 8)
      direction = index % 2 == 0 ? forward : -forward;
    else if (index == 8)
      direction = mid - _pos[2];
    else if (index == 9)
      direction = _pos[2] - mid;
    else if (index == 10)
      direction = _pos[3] - mid;
    else
      direction = mid - _pos[3];
    break;
  }
  return direction.Normalized();
}

namespace {

// The successors of a point, null links left out.
struct RoadPathSuccessors {
  RoadPathPoint points[2];
  int count = 0;
};

RoadPathSuccessors RoadSuccessorsOf(RoadLink &link, int index, bool roadside) {
  RoadPathSuccessors next;
  const int kind = link.GetKind();
  if (kind == RoadLink::KindOther || kind == RoadLink::KindNoPoints)
    return next;
  const int count = link.GetPathPointCount(roadside);
  if (index < 0 || index >= count)
    return next;
  // The result has room for two points and neither helper checks it. The table rows and each
  // bridge case add at most two; a longer row would need a larger array.
  auto own = [&](int i) { next.points[next.count++] = {&link, i}; };
  auto entryOf = [&](int k) {
    // A neighbour that gives no entry point, for example one of class 0 or 1, is still counted and
    // leaves a null point in the list. Users of a successor therefore have to test IsNull.
    RoadLink *other = k < link.NConnections() ? link.Connection(k) : nullptr;
    if (other)
      next.points[next.count++] = other->GetEntryPathPoint(&link, roadside);
  };
  if (RoadIsStraightBridge(link, kind)) {
    // Even points run along the axis, odd ones back; with the roadside flag
    // each first leads across to its partner.
    if (index % 2 == 0) {
      if (roadside)
        own(index + 1);
      // With the flag the sense of travel turns round, as in the edge tables. With 10 points the
      // even lane runs 0, 2, 4, 6, 8 and into the element at point 1, while the even edge runs 8,
      // 6, 4, 2, 0 and into the element at point 0.
      if (roadside && index == 0)
        entryOf(0);
      else if (roadside)
        own(index - 2);
      else if (index == count - 2)
        entryOf(1);
      else
        own(index + 2);
    } else {
      if (roadside)
        own(index - 1);
      if (roadside && index == count - 1)
        entryOf(1);
      else if (roadside)
        own(index + 2);
      else if (index == 1)
        entryOf(0);
      else
        own(index - 2);
    }
    return next;
  }
  const RoadPathLayout layout = RoadLayoutOf(link, kind, roadside);
  const RoadPathNext *row = RoadNextOf(kind, roadside, layout.At(index));
  if (!row)
    return next;
  for (int i = 0; i < row->n; ++i) {
    const RoadPathStep &step = row->steps[i];
    const int present = step.label == RoadLbl::None ? -1 : layout.IndexOf(step.label);
    if (present >= 0)
      own(present);
    else if (step.link >= 0)
      entryOf(step.link);
  }
  return next;
}

} // namespace

int RoadLink::GetNextPathPointCount(int index, bool roadside) const {
  // The successors name this element; counting them leaves it unchanged.
  return RoadSuccessorsOf(const_cast<RoadLink &>(*this), index, roadside).count;
}

RoadPathPoint RoadLink::GetNextPathPoint(int index, bool roadside, int n) {
  const RoadPathSuccessors next = RoadSuccessorsOf(*this, index, roadside);
  return n >= 0 && n < next.count ? next.points[n] : RoadPathPoint{};
}

RoadPathPoint RoadLink::GetEntryPathPoint(const RoadLink *from, bool roadside) {
  const int kind = GetKind();
  if (kind == KindOther || kind == KindNoPoints)
    return {};
  int k = 0;
  // The first connection that names the other element decides. If it is linked at two points, the
  // later one isn't considered.
  while (k < _nCon && _con[k] != from)
    ++k;
  if (k == _nCon)
    return {};
  if (RoadIsStraightBridge(*this, kind)) {
    const int count = RoadBridgePointCount(*this);
    // A traveller from point 0 starts at the first pair, one from point 1 at the last. The side
    // within the pair is the one whose successors lead away from where the traveller came.
    if (k == 0)
      return {this, roadside ? 1 : 0};
    return {this, roadside ? count - 2 : count - 1};
  }
  const RoadPathLayout layout = RoadLayoutOf(*this, kind, roadside);
  const RoadPathEntry entry = RoadEntryOf(kind, roadside, k);
  int index = layout.IndexOf(entry.label);
  if (index < 0)
    index = layout.IndexOf(entry.fallback);
  return index < 0 ? RoadPathPoint{} : RoadPathPoint{this, index};
}

RoadPathPoint RoadLink::FindNearestPathPoint(bool roadside, float travellerWidth, const Vector3P &position,
                                             const Vector3P &heading) {
  const int count = GetPathPointCount(roadside);
  if (count == 0)
    return {};
  // When no point faces along the heading, this start value is returned. The result is therefore
  // point 0 rather than null, and callers can't tell from it that nothing matched.
  int best = 0;
  float bestDistance2 = 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    // A point at right angles to the heading still counts, and so does the zero direction of
    // classes 0 and 1.
    if (!roadside && heading.DotProduct(GetPathDirection(i)) < 0)
      continue;
    const float distance2 = GetPathPoint(i, roadside, travellerWidth).Distance2(position);
    if (!found || distance2 < bestDistance2) {
      best = i;
      bestDistance2 = distance2;
      found = true;
    }
  }
  return {this, best};
}

// ---- the network's search ahead -----------------------------------------------------------

Vector3P RoadNet::FindPathPointAhead(const Vector3P &vehiclePosition, const Vector3P &aim, float minLead, float size,
                                     bool roadside, float travellerWidth) const {
  const Vector3P way = (aim - vehiclePosition).Normalized();
  Vector3P ahead = aim, fallback = aim;
  float aheadDistance2 = RoadAheadDistance2, fallbackDistance2 = RoadAheadDistance2;
  // The limit keeps the starting value of aheadDistance2, so that the end can tell whether a point
  // ahead was found. Both must be changed together, as for a bridge below. The fallback keeps its
  // 30 m even there.
  float aheadLimit = RoadAheadDistance2;
  RoadLink *under = FindRoadAt(aim, size, size);
  const bool underBridge = under && under->IsBridge();
  if (under) {
    // When the vehicle is already on the element under the aim point, no point of it is fixed in
    // advance and the fallback comes from the search over the squares.
    if (!under->IsInside(vehiclePosition, size, size)) {
      const RoadPathPoint nearest = under->FindNearestPathPoint(roadside, travellerWidth, aim, way);
      if (!nearest.IsNull()) {
        // Taken with no distance: no later point replaces it.
        fallback = under->GetPathPoint(nearest.index, roadside, travellerWidth);
        fallbackDistance2 = 0;
      }
    }
    if (underBridge)
      aheadDistance2 = aheadLimit = RoadBridgeAheadDistance2;
  }
  const float unit = _grid / RoadPathUnitsPerSquare;
  const float fx = std::floor(aim.X() / _grid), fz = std::floor(aim.Z() / _grid);
  // Far or undefined aim points lie beside no square.
  if (fx >= -2 && fz >= -2 && fx <= float(_range + 1) && fz <= float(_range + 1)) {
    const int x = int(fx), z = int(fz);
    for (int sz = z - 1; sz <= z + 1; ++sz)
      for (int sx = x - 1; sx <= x + 1; ++sx) {
        const RoadList *list = GetList(sx, sz);
        if (!list)
          continue;
        for (int e = 0; e < list->Size(); ++e) {
          RoadLink &link = *(*list)[e];
          // Each element offers one candidate, its point nearest to the aim point rather than to
          // the vehicle. The tests below can therefore reject an element even when another of its
          // points would pass.
          const RoadPathPoint nearest = link.FindNearestPathPoint(roadside, travellerWidth, aim, way);
          if (nearest.IsNull())
            continue;
          const Vector3P point = link.GetPathPoint(nearest.index, roadside, travellerWidth);
          // Points within one spacing unit of the vehicle, 1.56 m on a 50 m grid, are left out, as
          // they would give it nowhere to go.
          if (point.Distance2(vehiclePosition) < unit * unit)
            continue;
          // This keeps a bridge apart from a road passing under it, which can be close to it on
          // the map.
          if ((underBridge || link.IsBridge()) && std::fabs(point.Y() - aim.Y()) > RoadBridgeHeightLimit)
            continue;
          const Vector3P toPoint = point - vehiclePosition;
          const float lead = toPoint.DotProduct(way);
          const float distance2 = point.Distance2(aim);
          // With the vehicle at the origin, the aim at (0, 0, 20) and a minimum lead of 10, a
          // point at (2, 0, 24) has a lead of 24, a squared distance of 20 and a cosine of about
          // 0.997, so it is taken as ahead. A point that passes the lead and the angle but isn't
          // nearer than the best one ahead can still become the fallback.
          if (lead > minLead && distance2 < aheadDistance2 && way.CosAngle(toPoint) > RoadAheadCos) {
            ahead = point;
            aheadDistance2 = distance2;
          } else if (distance2 < fallbackDistance2) {
            fallback = point;
            fallbackDistance2 = distance2;
          }
        }
      }
  }
  // A point ahead wins over the fallback even when the fallback is nearer to the aim. If neither
  // was found, the fallback still holds the aim point itself.
  return aheadDistance2 < aheadLimit ? ahead : fallback;
}
