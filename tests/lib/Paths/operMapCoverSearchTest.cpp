// The cover search: how well a cover point shields, the combined value,
// the candidates its end test collects, the second phase, the score and
// the unit's choice of cover with its fallbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Paths/operMapCoverSearch.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Paths/operMapSearchFixtures.hpp"

using namespace opersearchtest;

namespace opercovertest {

constexpr uint16_t Free = 2;
constexpr float Pi = 3.14159265f;

OperCoverPoint Point(float x, float z, int type, float heading, int penalty = 0) {
  return OperCoverPoint(Vector3P(x, 10, z), type, penalty, heading, 0, 0);
}

// A position at the angle a = atan2(x, z) and 10 m from the origin.
Vector3P At(float angle) { return Vector3P(10 * std::sin(angle), 0, 10 * std::cos(angle)); }

// The search with its parts open to the test.
class TestCover : public AStarCover {
public:
  using AStarCover::AStarCover;
  AStarCoverEnd &End() { return _end; }
  void SetDone() { _done = true; }
  void Empty() {
    _open.Clear();
    _closed.Clear();
  }
  ASONode *Store(const ASOField &key, ASONode *parent, float g, float f) { return _closed.CreateNode(key, parent, g, f); }
  void AddCandidate(const OperCoverPoint &point, ASONode *node) { _candidates.Add(ASOCoverCandidate{point, node}); }
  void SetContinuation(std::unique_ptr<TestCover> continuation, float g0) {
    _continuation = std::move(continuation);
    _g0 = g0;
  }
};

// The way from (5, 5) along x with the costs g 0, 8, 16, 24, 30.
void Chain(ASONode (&chain)[5]) {
  const float g[5] = {0, 8, 16, 24, 30};
  for (int i = 0; i < 5; ++i) {
    chain[i]._key = ASOField(5 + i, 5, 192);
    chain[i]._g = g[i];
    chain[i]._parent = i > 0 ? &chain[i - 1] : nullptr;
  }
}

// A unit that refuses cover points of one heading.
class ChoosyBrain : public AIBrain {
public:
  bool IsCoverAcceptable(const CoverInfo &cover) const override { return cover._oper._heading != refused; }
  float refused = -100;
};

// A vehicle whose cover pose stands so that the candidate lies at the
// given place in the pose's frame, with the free room of the test, and
// refuses cover points of one heading.
class PoseVehicle : public EntityAI {
public:
  using EntityAI::EntityAI;
  bool GetCoverPose(CoverVars &cover, const OperCoverPoint &candidate, const Vector3P &aim) override {
    aims.push_back(aim);
    if (candidate._heading == refused) return false;
    cover._type = candidate._type;
    cover._coverPos = MIdentity;
    cover._coverPos.SetPosition(Vector3P(place.X() - local.X(), 12, place.Z() - local.Z()));
    cover._areaFreeLeft = 1, cover._areaFreeRight = 2, cover._areaFreeBack = 1.5f;
    return true;
  }
  Vector3P place{0, 0, 0}, local{0, 0, -0.5f};
  float refused = -100;
  std::vector<Vector3P> aims;
};

class CoverSearchTest : public ::testing::Test {
protected:
  CoverSearchTest() : world(std::make_unique<OperSearchScope>()) {
    for (int x = 0; x < 2; ++x)
      for (int z = 0; z < 2; ++z) {
        OperFieldEntry *entry = Map().CreateField(x, z, 0, world->type.GetRef(), 2, false);
        Ref<CoverField> field = new CoverField(x, z);
        entry->_field = field.GetRef();
        covers.push_back(field);
      }
    vehicle = new PoseVehicle(world->type.GetRef(), false);
    unit = new ChoosyBrain;
    unit->SetInVehicle(vehicle.GetRef());
  }
  OperMap &Map() { return *world->map; }
  // A search from (5, 5) to (25, 5) around the centre cell (10, 10) of
  // radius 5, for cover against (12, 0, -10) and (10, 0, -10) (the second
  // counter-clockwise of the first, seen from the cells around the centre).
  std::unique_ptr<TestCover> Search(float maxCost = 20, int phase = 0, float g0 = 0) {
    return std::make_unique<TestCover>(&Map(), ASOField(5, 5, 0), ASOField(25, 5, 0), Vector3P(12, 0, -10),
                                       Vector3P(10, 0, -10), 10, 10, 5.0f, maxCost, 250, phase, g0);
  }

  std::unique_ptr<OperSearchScope> world;
  std::vector<Ref<CoverField>> covers;
  Ref<PoseVehicle> vehicle;
  Ref<ChoosyBrain> unit;
};

// ---- coverage ----

// The heading h (near start) for which the arc's left end c - 1.4137167
// comes out as exactly 0 in single precision.
float HeadingWithArcEndAtZero() {
  float h = 1.4137167f - Pi;
  for (int i = 0; i < 200; ++i) {
    for (const float candidate : {h, std::nextafter(h, 10.0f)}) {
      const float c = candidate + Pi;
      if (c - 1.4137167f + 0.0f == 0.0f) return candidate;
    }
    h = std::nextafter(h, -10.0f);
  }
  return NAN;
}

TEST(OperCoverageTest, ThePointShieldsByItsTypeAndTheShareOfTheThreatArcInsideItsArc) {
  const struct {
    int type;
    Vector3P p1, p2;
    float coverage;
  } cases[] = {
      {CoverWall, Vector3P(1, 0, -10), Vector3P(-1, 0, -10), 0.8f},
      {CoverEdgeMiddle, Vector3P(1, 0, -10), Vector3P(-1, 0, -10), 0.94f},
      {CoverWall, Vector3P(10, 0, 0.1f), Vector3P(10, 0, -0.1f), 0.0f},
      {CoverWall, At(1.5f), At(2.0f), 0.4353983f},
      {CoverLeftCornerHigh, At(2.0f), At(3.0f), 1.0f},
      {CoverLeftCornerHigh, At(2.6f), At(3.0f), 0.875831f},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(AStarCover::Coverage(Point(0, 0, c.type, 0), c.p1, c.p2), c.coverage, 1e-5f) << c.type;

  // Both threats in one direction: inside the arc fully covered, outside
  // not at all (no division by the empty arc).
  EXPECT_NEAR(AStarCover::Coverage(Point(0, 0, CoverWall, 0), At(Pi), At(Pi)), 0.8f, 1e-6f);
  EXPECT_EQ(AStarCover::Coverage(Point(0, 0, CoverWall, 0), At(0.5f), At(0.5f)), 0.0f);

  // A threat arc that meets the arc end exactly is as long as its overlap:
  // the quality alone (0.7 for an edge), logged.
  const float h = HeadingWithArcEndAtZero();
  ASSERT_FALSE(std::isnan(h));
  banktest::FrameLines lines;
  EXPECT_NEAR(AStarCover::Coverage(Point(0, 0, CoverEdgeLow, h), Vector3P(0, 0, 10), At(0.5f)), 0.7f, 1e-6f);
  EXPECT_TRUE(lines.Has("Late full cover detection"));
}

// ---- combined value and end test ----

TEST_F(CoverSearchTest, NearTheCentreAndBelowTheMaximumCostTheEstimateCountsHalf) {
  Map().SetEstimateCostDirect(1);
  const ASOCoverCostFunctions costs(&Map(), 20, 5, 10, 10);
  const ASOField node(12, 10, 192), destination(20, 10, 0);
  const float estimate = costs.Estimate(node, destination);
  ASSERT_GT(estimate, 0);
  EXPECT_FLOAT_EQ(costs.Combined(5, ASOField(11, 10, 0), node, destination), 5 + 0.5f * estimate);
  EXPECT_FLOAT_EQ(costs.Combined(25, ASOField(11, 10, 0), node, destination), 25 + estimate);
  EXPECT_FLOAT_EQ(costs.Combined(5, ASOField(16, 10, 0), node, destination), 5 + estimate);
}

TEST_F(CoverSearchTest, TheEndTestTakesCoveringPointsNearTheCentreAndEndsWithEnoughOrTooDear) {
  // Facing -z (heading 0) the points shield against the threats at -z;
  // facing +z they do not. (13.9, 10.5) lies 3.9 m from the centre
  // cell's corner, beyond a radius of 3 m.
  covers[0]->SetCovers({Point(12.5f, 10.5f, CoverWall, 0), Point(12.6f, 10.5f, CoverWall, Pi),
                        Point(13.9f, 10.5f, CoverWall, 0), Point(20.5f, 10.5f, CoverWall, 0)});
  std::unique_ptr<TestCover> search = Search();
  AStarCoverEnd &end = search->End();
  end._radius = 3;
  AutoArray<ASOCoverCandidate> &candidates = *end._candidates;
  ASONode near, far, goal;
  near._key = ASOField(12, 10, 0), far._key = ASOField(20, 10, 0), goal._key = ASOField(25, 5, 0);
  for (ASONode *node : {&near, &far}) EXPECT_FALSE(end.IsEnd(*node));
  ASSERT_EQ(candidates.Size(), 1);
  EXPECT_EQ(candidates[0]._cover._pos.X(), 12.5f);
  EXPECT_EQ(candidates[0]._node, &near);

  // The destination reached: the search goes on below the maximum cost
  // with few candidates, ends with five or at the maximum cost.
  goal._g = 10;
  EXPECT_FALSE(end.IsEnd(goal));
  EXPECT_EQ(end._best, &goal);
  ASONode dear;
  dear._key = ASOField(6, 6, 0);
  dear._g = 20;
  EXPECT_TRUE(end.IsEnd(dear)) << "the maximum cost is not above g";
  for (int i = 0; i < 4; ++i) candidates.Add(candidates[0]);
  dear._g = 1;
  EXPECT_TRUE(end.IsEnd(dear)) << "five candidates in the first phase";
  end._phase = 1;
  EXPECT_FALSE(end.IsEnd(dear));
}

// ---- the second phase ----

TEST_F(CoverSearchTest, TheSecondPhaseStartsWhereTheWayLeavesTheCostBudget) {
  const ASOContext context = Map().Context();
  std::unique_ptr<TestCover> search = Search();
  ASONode chain[5];
  Chain(chain);
  search->End()._best = &chain[4];
  search->SetDone();
  EXPECT_FALSE(search->OnDone(context));
  const auto *continuation = dynamic_cast<const AStarCover *>(search->GetSubSearch());
  ASSERT_NE(continuation, nullptr);
  EXPECT_EQ(continuation->GetStart(), chain[2]._key);
  EXPECT_EQ(continuation->GetG0(), 16.0f);
  EXPECT_EQ(continuation->GetMaxCost(), 26.0f);
  EXPECT_EQ(continuation->GetPhase(), 1);
  EXPECT_FALSE(search->IsDone());
  for (int i = 0; i < 1000 && !search->IsDone(); ++i) search->Process(context);
  EXPECT_TRUE(search->IsDone()) << "done once the continuation is";
  EXPECT_TRUE(search->GetSubSearch()->OnDone(context)) << "the second phase is finished";

  // Neither a best nor any stored node: finished at once.
  std::unique_ptr<TestCover> empty = Search();
  empty->Empty();
  EXPECT_TRUE(empty->OnDone(context));
  EXPECT_TRUE(empty->IsSecondPhaseFinished());
  EXPECT_EQ(empty->GetSubSearch(), nullptr);
}

// ---- score and choice ----

TEST_F(CoverSearchTest, TheScoreAddsCostDifferenceTypeLackOfCoverageCostPenaltyAndFormation) {
  std::unique_ptr<TestCover> search = Search(20);
  ASONode node;
  node._g = 10;
  const OperCoverPoint wall = Point(0, 0, CoverWall, 0, 5);
  const Vector3P a(1, 0, -10), b(-1, 0, -10);
  EXPECT_NEAR(search->Score(wall, node, 12, a, b, nullptr), 14.25f, 1e-5f);
  const Vector3P formation(10, 10, 0);
  EXPECT_NEAR(search->Score(wall, node, 12, a, b, &formation), 15.25f, 1e-5f);
  // The type weights of a low right and a low left corner.
  const float right = search->Score(Point(0, 0, CoverRightCornerLow, 0), node, 0, a, b, nullptr);
  const float left = search->Score(Point(0, 0, CoverLeftCornerLow, 0), node, 0, a, b, nullptr);
  EXPECT_NEAR(left - right, 0.81f - 0.66f, 1e-5f);
}

TEST_F(CoverSearchTest, TheUnitGetsTheBestCandidateItsVehicleCanStandBehind) {
  const ASOContext context = Map().Context();
  unit->SetCoverReference(Vector3P(12, 0, -10), Vector3P(10, 0, -10));
  std::unique_ptr<TestCover> search = Search(20);
  ASONode *cheap = search->Store(ASOField(11, 11, 0), nullptr, 2, 3);
  ASONode *dear = search->Store(ASOField(12, 11, 0), nullptr, 6, 8);
  ASONode *beyond = search->Store(ASOField(13, 11, 0), nullptr, 10, 10);
  search->AddCandidate(Point(11.5f, 11.5f, CoverWall, 0.1f), dear);
  search->AddCandidate(Point(10.5f, 11.5f, CoverWall, 0.2f), cheap);
  search->AddCandidate(Point(12.5f, 11.5f, CoverWall, 0.3f), beyond);
  vehicle->place = Map().Lists().KeyPosition(cheap->_key);

  CoverInfo cover;
  EXPECT_EQ(search->GetCoverResult(context, cover, unit.GetRef()), cheap) << "the better score first";
  EXPECT_EQ(cover._oper._heading, 0.2f);
  ASSERT_NE(cover._payload.GetRef(), nullptr);
  EXPECT_EQ(cover._payload->RefCounter(), 1);
  EXPECT_EQ(cover._payload->_entry, Vector3P(vehicle->place.X(), 12, vehicle->place.Z()));
  EXPECT_EQ(cover._payload->_areaFreeRight, 2.0f);

  // Refused by the unit or by its vehicle, the next is taken; the one at
  // the limit of f never is.
  vehicle->place = Map().Lists().KeyPosition(dear->_key);
  unit->refused = 0.2f;
  EXPECT_EQ(search->GetCoverResult(context, cover, unit.GetRef()), dear);
  unit->refused = -100;
  vehicle->refused = 0.2f;
  EXPECT_EQ(search->GetCoverResult(context, cover, unit.GetRef()), dear);
  vehicle->refused = 0.1f;
  unit->refused = 0.2f;
  CoverInfo none;
  search->GetCoverResult(context, none, unit.GetRef());
  EXPECT_EQ(none._payload.GetRef(), nullptr);
  EXPECT_EQ(none._oper._heading, FLT_MAX);
}

TEST_F(CoverSearchTest, TheCandidateMustStandInTheFreeRoomBehindThePose) {
  const ASOContext context = Map().Context();
  const struct {
    float x, z;
    bool taken;
  } cases[] = {{-1, -0.5f, true}, {0, -1.5f, true}, {1.9f, -0.5f, true}, {2, -0.5f, false}, {0, 0, false},
               {-1.1f, -0.5f, false}, {0, -1.6f, false}};
  for (const auto &c : cases) {
    std::unique_ptr<TestCover> search = Search(20);
    ASONode *node = search->Store(ASOField(11, 11, 0), nullptr, 2, 3);
    search->AddCandidate(Point(10.5f, 11.5f, CoverWall, 0), node);
    vehicle->place = Map().Lists().KeyPosition(node->_key);
    vehicle->local = Vector3P(c.x, 0, c.z);
    CoverInfo cover;
    search->GetCoverResult(context, cover, unit.GetRef());
    EXPECT_EQ(cover._payload.GetRef() != nullptr, c.taken) << c.x << " " << c.z;
  }
}

TEST_F(CoverSearchTest, ALeftCornerTurnedAwayFromTheThreatsIsTakenAsTheRightCornerAndAimsAtA) {
  const ASOContext context = Map().Context();
  // Heading 0: the arc's centre at pi (-z). The threats to the -x side of
  // -z lie at angles beyond pi, the positive side.
  const Vector3P a(10.5f - 5, 0, 11.5f - 10), b(10.5f - 3, 0, 11.5f - 10);
  unit->SetCoverReference(a, b);
  std::unique_ptr<TestCover> search = Search(20);
  ASONode *node = search->Store(ASOField(11, 11, 0), nullptr, 2, 3);
  search->AddCandidate(Point(10.5f, 11.5f, CoverLeftCornerLow, 0), node);
  vehicle->place = Map().Lists().KeyPosition(node->_key);
  CoverInfo cover;
  search->GetCoverResult(context, cover, unit.GetRef());
  EXPECT_EQ(cover._oper._type, CoverRightCornerLow);
  ASSERT_EQ(vehicle->aims.size(), 1u);
  EXPECT_EQ(vehicle->aims[0], b) << "a right corner aims at B";
}

TEST_F(CoverSearchTest, WithAContinuationOnlyPointsItFoundCountAtTheCostOfBothWays) {
  const ASOContext context = Map().Context();
  std::unique_ptr<TestCover> search = Search(20);
  ASONode *first = search->Store(ASOField(11, 11, 0), nullptr, 4, 5);
  ASONode *second = search->Store(ASOField(12, 11, 0), nullptr, 1, 2);
  const OperCoverPoint shared = Point(10.5f, 11.5f, CoverWall, 0.5f), alone = Point(11.5f, 11.5f, CoverWall, 0.6f);
  search->AddCandidate(alone, second);
  search->AddCandidate(shared, first);
  std::unique_ptr<TestCover> later = Search(26, 1, 4);
  ASONode *found = later->Store(ASOField(11, 12, 0), nullptr, 3, 3);
  later->AddCandidate(shared, found);
  search->SetContinuation(std::move(later), 4);
  vehicle->place = Map().Lists().KeyPosition(first->_key);
  CoverInfo cover;
  EXPECT_EQ(search->GetCoverResult(context, cover, unit.GetRef()), first);
  EXPECT_EQ(cover._oper._heading, 0.5f) << "the point found by both phases";
}

TEST_F(CoverSearchTest, WithoutCoverAContinuationOffersTheNodeNearestTheWantedDistance) {
  const ASOContext context = Map().Context();
  unit->SetCoverDistance(10);
  std::unique_ptr<TestCover> search = Search(20);
  ASONode *start = search->Store(ASOField(9, 9, 0), nullptr, 0, 0);
  ASONode *far = search->Store(ASOField(11, 11, 0), start, 12, 12);
  ASONode *near = search->Store(ASOField(12, 11, 0), start, 6, 6);
  std::unique_ptr<TestCover> later = Search(14, 1, 4);
  later->Store(ASOField(11, 11, 0), nullptr, 2, 2);
  later->Store(ASOField(12, 11, 0), nullptr, 3, 3);
  // Beyond W.g <= g0: not considered.
  later->Store(ASOField(9, 9, 0), nullptr, 5, 5);
  search->SetContinuation(std::move(later), 4);
  // |12 - 7| + 10 x 12 + 10 = 135 against |6 - 7| + 10 x 6 + 5 = 66.
  CoverInfo cover;
  EXPECT_EQ(search->GetCoverResult(context, cover, unit.GetRef()), near);
  EXPECT_NE(far, near);
}

TEST_F(CoverSearchTest, WithoutCoverTheWayIsWalkedBackToSevenTenthsOfTheCoverDistance) {
  const ASOContext context = Map().Context();
  ASONode chain[5];
  Chain(chain);
  const struct {
    float distance;
    int node;
  } cases[] = {{20, 1}, {40, 3}, {50, 4}, {0, 0}};
  for (const auto &c : cases) {
    std::unique_ptr<TestCover> search = Search(20);
    search->End()._best = &chain[4];
    unit->SetCoverDistance(c.distance);
    CoverInfo cover;
    cover._oper._heading = 1;
    EXPECT_EQ(search->GetCoverResult(context, cover, unit.GetRef()), &chain[c.node]) << c.distance;
    EXPECT_EQ(cover._oper._heading, FLT_MAX);
    EXPECT_EQ(cover._oper._pos, Vector3P(0, 0, 0));
  }
}

TEST_F(CoverSearchTest, TheDebugTextShowsTheBestNodeOrTheContinuation) {
  std::unique_ptr<TestCover> search = Search(20);
  EXPECT_EQ(std::string(search->GetDebugText().Data()), "nodes 1");
  ASONode *best = nullptr;
  for (int i = 0; i < 11; ++i) best = search->Store(ASOField(30 + i, 30, 0), nullptr, 1, 3.5f);
  search->End()._best = best;
  EXPECT_EQ(std::string(search->GetDebugText().Data()), "nodes 12, f=3.5, maxF=10, maxCost=20");
  EXPECT_EQ(search->GetCandidateCount(), 0);
  search->AddCandidate(Point(1, 1, CoverWall, 0), best);
  EXPECT_EQ(search->GetCandidateCount(), 1);
  EXPECT_EQ(search->GetCandidate(0)->_node, best);
  EXPECT_EQ(search->GetCandidate(1), nullptr);
  search->SetContinuation(Search(26, 1, 16), 16);
  EXPECT_EQ(std::string(search->GetDebugText().Data()), "nodes 1");
}

TEST_F(CoverSearchTest, TheBaseCoverPoseFacesTheAimHalfAMetreFromThePoint) {
  Ref<EntityAI> entity = new EntityAI(world->type.GetRef(), false);
  CoverVars vars;
  const OperCoverPoint point = Point(10, 10, CoverEdgeLow, 0);
  ASSERT_TRUE(entity->GetCoverPose(vars, point, Vector3P(10, 50, 20)));
  EXPECT_EQ(vars._type, CoverEdgeLow);
  EXPECT_EQ(vars._coverPos.Position(), Vector3P(10, 10, 10.5f));
  EXPECT_EQ(vars._coverPos.Direction(), Vector3P(0, 0, 1));
  EXPECT_EQ(vars._areaFreeLeft + vars._areaFreeRight + vars._areaFreeBack, 3.0f);
  // The point itself lies 0.5 m behind the frame, inside its free room.
  const Vector3P local = vars._coverPos.InverseGeneral().FastTransform(point._pos);
  EXPECT_NEAR(local.Z(), -0.5f, 1e-6f);
}

// ---- through the search entry ----

TEST_F(CoverSearchTest, ACoverRequestFarFromTheStartRunsTheCoverSearchToAResult) {
  covers[0]->SetCovers({Point(14.5f, 16.5f, CoverWall, 0), Point(16.5f, 16.5f, CoverWall, 0)});
  unit->SetCoverDistance(10);
  unit->SetCoverReference(Vector3P(16, 0, 0), Vector3P(15, 0, 0));
  OperNodeRequest from, to;
  from._x = 5, from._z = 5, to._x = 25, to._z = 25;
  OperCoverRequest request;
  request._p1 = Vector3P(16, 0, 0), request._p2 = Vector3P(15, 0, 0);
  request._centreX = 15.5f, request._centreZ = 16.5f, request._maxCost = 60;
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), from, to, 0, true, &request));
  ASSERT_NE(dynamic_cast<AStarCover *>(Map().GetAlgorithm()), nullptr);
  for (int i = 0; i < 1000 && !Map().Update(unit.GetRef()); ++i) {
  }
  EXPECT_GT(Map().GetAlgorithm()->GetCandidateCount(), 0);
  vehicle->place = Vector3P(0, 0, 0);
  EXPECT_TRUE(Map().ProcessResult(unit.GetRef()));

  // A centre near the start is a plain path search.
  Map().Clear();
  request._centreX = 6.5f, request._centreZ = 6.5f;
  ASSERT_FALSE(Map().FindPath(unit.GetRef(), from, to, 0, true, &request));
  EXPECT_EQ(dynamic_cast<AStarCover *>(Map().GetAlgorithm()), nullptr);
}

} // namespace opercovertest
