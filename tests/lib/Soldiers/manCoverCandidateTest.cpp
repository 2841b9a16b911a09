// The man's test of cover candidates: the danger's direction, walls and
// the two edge probes, the corner walk and its classes, the free area of
// the cover frame, the walk's step limit and the hits it takes, and the
// query whether the unit still searches for cover. The worlds are boxes the
// tests place in front of a candidate at (100, 0, 100) facing +z.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Soldiers/man.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace mancandtest {

constexpr float Tolerance = 1e-5f;
constexpr float GeometryResolution = 1e13f;
constexpr float Pi = 3.14159265f;

void ExpectNear(const Vector3P &actual, const Vector3P &expected, const char *what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], Tolerance) << what << " [" << i << "]";
}

// A box level with the half sizes around the origin.
p3dwriter::Level BoxLevel(const Vector3P &half, float resolution, bool component) {
  p3dwriter::Level level = boxmodels::Box(1, resolution, component);
  for (p3dwriter::Point &point : level.points) {
    point.x *= half.X();
    point.y *= half.Y();
    point.z *= half.Z();
  }
  return level;
}

// The object probes asked, answered from the world or, when scripted, with
// the records given for each call (none past the list).
class ProbeLog : public LandRayQueries {
public:
  void ObjectCollision(Landscape &land, CollisionBuffer &result, const Object *ignore1, const Object *ignore2,
                       const Vector3P &from, const Vector3P &to, float radius, int32_t kind,
                       int32_t fallbackKind) const override {
    segments.emplace_back(from, to);
    ignored.push_back(ignore1);
    if (!scripted) {
      LandRayQueries::ObjectCollision(land, result, ignore1, ignore2, from, to, radius, kind, fallbackKind);
      return;
    }
    const size_t call = segments.size() - 1;
    if (call < script.size())
      for (const CollisionInfo &info : script[call]) result.Add(info);
  }
  mutable std::vector<std::pair<Vector3P, Vector3P>> segments;
  mutable std::vector<const Object *> ignored;
  bool scripted = false;
  std::vector<std::vector<CollisionInfo>> script;
};

class ManCoverCandidateTest : public movecmdtest::ManMoveCommandsTest {
protected:
  void SetUp() override {
    ManMoveCommandsTest::SetUp();
    land = std::make_unique<Landscape>(GEngine, &world, true);
    GLandscape = land.get();
    ASSERT_TRUE(land->SetDimensions(16, 16, 16, 16, Landscape::DefaultLandGrid));
    auto queries = std::make_unique<ProbeLog>();
    probes = queries.get();
    land->SetRayQueries(std::move(queries));
    man = new Man(type, true);
    Place(*man, "A");
    unit = new AIUnit(man);
    man->SetBrain(unit);
  }
  void TearDown() override {
    if (man) man->SetBrain(nullptr);
    unit = nullptr;
    man = nullptr;
    for (int i = 0; i < filed.Size(); ++i) land->RemoveObject(filed[i]);
    filed.Clear();
    objects.Clear();
    GLandscape = nullptr;
    land.reset();
    models.Clear();
    ManMoveCommandsTest::TearDown();
  }
  // A box of the half sizes at the centre, turned by the yaw; filed in the
  // landscape unless only the scripted probes are to meet it.
  Object *AddBox(const Vector3P &half, const Vector3P &centre, float yaw = 0, bool file = true) {
    Ref<LODShapeWithShadow> model =
        boxmodels::LoadModel({BoxLevel(half, 0, false), BoxLevel(half, GeometryResolution, true)});
    model->_mass = 100;
    models.Add(model);
    Ref<Object> object = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
    Matrix4P frame;
    frame.SetRotationY(yaw);
    frame.SetPosition(centre);
    object->SetTransform(frame);
    if (file) {
      int x, z;
      land->PositionToSquare(centre.X(), centre.Z(), x, z);
      land->AddObjectToSquare(object, x, z);
      filed.Add(object);
    }
    objects.Add(object);
    return object;
  }
  // An unturned box between the two world corners.
  Object *AddSpan(const Vector3P &lo, const Vector3P &hi) { return AddBox((hi - lo) * 0.5f, (hi + lo) * 0.5f); }
  bool Check(CoverVars &cover, int type, float heading = 0, const Vector3P &danger = Vector3P(100, 0, 120)) {
    const OperCoverPoint candidate(Candidate, type, 0, heading, 0, 0);
    return man->GetCoverPose(cover, candidate, danger);
  }
  // A scripted hit on the object's only component.
  static CollisionInfo Hit(Object *object, float under, int component = 0) {
    CollisionInfo info;
    info.object = object;
    info.under = under;
    info.component = component;
    info.geomLevel = object->GetShape()->FindGeometryLevel();
    return info;
  }
  // The frame a passing record holds: at the ground under the position,
  // with the aside and the direction aside x up.
  static void ExpectFrame(const CoverVars &cover, const Vector3P &position, const Vector3P &aside) {
    ExpectNear(cover._coverPos.Position(), position, "frame position");
    ExpectNear(cover._coverPos.DirectionAside(), aside, "frame aside");
    ExpectNear(cover._coverPos.DirectionUp(), VUp, "frame up");
    ExpectNear(cover._coverPos.Direction(), aside.CrossProduct(VUp), "frame direction");
  }

  const Vector3P Candidate{100, 0, 100};
  std::unique_ptr<Landscape> land;
  ProbeLog *probes = nullptr;
  Ref<Man> man;
  Ref<AIUnit> unit;
  RefArray<Object> objects, filed;
  RefArray<LODShapeWithShadow> models;
};

// ---- the danger's direction ----

TEST_F(ManCoverCandidateTest, ADangerFarAboveOrBelowRejectsAtOnce) {
  const struct {
    float up;
    bool passes;
  } cases[] = {{0.85f, false}, {-0.85f, false}, {0.75f, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.up);
    CoverVars cover;
    cover._type = CoverLeftCornerLow;
    const Vector3P danger = Candidate + Vector3P(0, c.up, std::sqrt(1 - c.up * c.up)) * 10;
    EXPECT_EQ(Check(cover, CoverWall, 0, danger), c.passes);
    EXPECT_EQ(cover._type, c.passes ? int(CoverWall) : int(CoverLeftCornerLow)) << "untouched when rejected";
  }
  // A danger at the candidate itself gives no direction.
  CoverVars cover;
  EXPECT_FALSE(Check(cover, CoverWall, 0, Candidate));
  EXPECT_TRUE(probes->segments.empty());
}

// ---- walls and edges ----

TEST_F(ManCoverCandidateTest, WallsPassAndEdgesNeedALowObstacleWithAFreeViewAbove) {
  struct Case {
    const char *what;
    float wallHeight; // 0: free space
    int type;
    bool passes;
  };
  const Case cases[] = {
      {"wall in free space", 0, CoverWall, true},
      {"middle edge before 1.3 m", 1.3f, CoverEdgeMiddle, true},
      {"middle edge before 2 m: the view is blocked", 2.0f, CoverEdgeMiddle, false},
      {"middle edge before 0.5 m: nothing blocks", 0.5f, CoverEdgeMiddle, false},
      {"low edge before 0.5 m", 0.5f, CoverEdgeLow, true},
      {"low edge before 1.3 m: the view is blocked", 1.3f, CoverEdgeLow, false},
      {"middle edge in free space", 0, CoverEdgeMiddle, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Object *wall = c.wallHeight > 0 ? AddSpan(Vector3P(97, 0, 100.5f), Vector3P(103, c.wallHeight, 100.8f)) : nullptr;
    CoverVars cover;
    EXPECT_EQ(Check(cover, c.type), c.passes);
    if (c.passes) {
      EXPECT_EQ(cover._type, c.type);
      ExpectNear(cover._pos, Candidate, "position");
      ExpectFrame(cover, Candidate, Vector3P(1, 0, 0));
      EXPECT_NEAR(cover._areaFreeLeft, 3, Tolerance);
      EXPECT_NEAR(cover._areaFreeRight, 3, Tolerance);
      EXPECT_NEAR(cover._areaFreeBack, 3, Tolerance);
    }
    if (wall) {
      land->RemoveObject(wall);
      filed.Clear();
    }
  }
}

TEST_F(ManCoverCandidateTest, TheWallsAsideFollowsTheHeadingAndTheEdgeProbesRunAtTheirHeights) {
  const float h = 0.3f;
  CoverVars cover;
  ASSERT_TRUE(Check(cover, CoverWall, h));
  ExpectFrame(cover, Candidate, Vector3P(std::cos(h), 0, -std::sin(h)));
  ExpectNear(cover._coverPos.Direction(), Vector3P(std::sin(h), 0, std::cos(h)), "the heading's direction");
  EXPECT_TRUE(probes->segments.empty()) << "a wall needs no probe";

  // The probes start 0.1 m behind the candidate, 3 m low and 5 m high
  // towards the danger, and leave the man out.
  AddSpan(Vector3P(97, 0, 100.5f), Vector3P(103, 1.3f, 100.8f));
  ASSERT_TRUE(Check(cover, CoverEdgeMiddle));
  ASSERT_EQ(probes->segments.size(), 2u);
  ExpectNear(probes->segments[0].first, Vector3P(100, 1.05f, 99.9f), "low from");
  ExpectNear(probes->segments[0].second, Vector3P(100, 1.05f, 102.9f), "low to");
  ExpectNear(probes->segments[1].first, Vector3P(100, 1.45f, 99.9f), "high from");
  ExpectNear(probes->segments[1].second, Vector3P(100, 1.45f, 104.9f), "high to");
  EXPECT_EQ(probes->ignored[0], man.GetRef());
  EXPECT_EQ(probes->ignored[1], man.GetRef());
}

// ---- the corner walk ----

TEST_F(ManCoverCandidateTest, TheCornerWalkFindsTheEndsAndClassesThemByHeight) {
  struct Case {
    const char *what;
    float top, left, right; // the obstacle's top and ends along x, from the candidate
    float yaw;
    bool passes;
    int type;
    Vector3P pos;
  };
  const Case cases[] = {
      {"1.0 m, 1 m to the right", 1.0f, -1, 1, 0, true, CoverRightCornerLow, Vector3P(101, 0.3f, 100.5f)},
      {"the same box turned round", 1.0f, -1, 1, Pi, true, CoverRightCornerLow, Vector3P(101, 0.3f, 100.5f)},
      {"1.5 m", 1.5f, -1, 1, 0, true, CoverRightCornerMiddle, Vector3P(101, 1.0f, 100.5f)},
      {"2.0 m", 2.0f, -1, 1, 0, true, CoverRightCornerHigh, Vector3P(101, 1.6f, 100.5f)},
      {"0.4 m", 0.4f, -1, 1, 0, false, CoverNone, VZero},
      {"right end beyond 2 m, left end within 1 m", 2.0f, -0.5f, 2.5f, 0, true, CoverLeftCornerHigh,
       Vector3P(99.5f, 1.6f, 100.5f)},
      {"the same 1.0 m high", 1.0f, -0.5f, 2.5f, 0, true, CoverLeftCornerLow, Vector3P(99.5f, 0.3f, 100.5f)},
      {"left end beyond 1 m", 2.0f, -1.5f, 2.5f, 0, false, CoverNone, VZero},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    probes->segments.clear();
    const Vector3P lo(100 + c.left, 0, 100.5f), hi(100 + c.right, c.top, 101.5f);
    Object *box = AddBox((hi - lo) * 0.5f, (hi + lo) * 0.5f, c.yaw);
    CoverVars cover;
    EXPECT_EQ(Check(cover, CoverRightCornerHigh), c.passes);
    if (c.passes) {
      EXPECT_EQ(cover._type, c.type);
      ExpectNear(cover._pos, c.pos, "position");
      // Both corner axes of the box's corner point along +x in the world,
      // turned box or not.
      ExpectFrame(cover, Vector3P(c.pos.X(), 0, c.pos.Z()), Vector3P(1, 0, 0));
      EXPECT_NEAR(cover._areaFreeLeft, 3, Tolerance);
      EXPECT_NEAR(cover._areaFreeRight, 3, Tolerance);
      EXPECT_NEAR(cover._areaFreeBack, 3, Tolerance);
    } else {
      EXPECT_EQ(cover._type, CoverNone);
    }
    land->RemoveObject(box);
    filed.Clear();
  }
}

TEST_F(ManCoverCandidateTest, CornerProbesAreShortFirstThenLongFromBesideTheLastCorner) {
  AddSpan(Vector3P(99, 0, 100.5f), Vector3P(101, 1, 101.5f));
  CoverVars cover;
  ASSERT_TRUE(Check(cover, CoverLeftCornerMiddle));
  ASSERT_EQ(probes->segments.size(), 2u);
  ExpectNear(probes->segments[0].first, Vector3P(100, 0.2f, 99.9f), "first from");
  ExpectNear(probes->segments[0].second, Vector3P(100, 0.2f, 101.9f), "first to");
  // 0.2 m to the right of the corner and 1 m back, 5 m long.
  ExpectNear(probes->segments[1].first, Vector3P(101.2f, 0.2f, 99.5f), "second from");
  ExpectNear(probes->segments[1].second, Vector3P(101.2f, 0.2f, 104.5f), "second to");

  // The left pass steps 0.15 m to the left of its corner.
  land->RemoveObject(filed[0]);
  filed.Clear();
  probes->segments.clear();
  AddSpan(Vector3P(99.5f, 0, 100.5f), Vector3P(102.5f, 2, 101.5f));
  ASSERT_TRUE(Check(cover, CoverRightCornerHigh));
  ASSERT_EQ(probes->segments.size(), 3u);
  ExpectNear(probes->segments[1].first, Vector3P(100, 0.2f, 99.9f), "the left pass starts at the candidate");
  ExpectNear(probes->segments[1].second, Vector3P(100, 0.2f, 104.9f), "with the long probe");
  ExpectNear(probes->segments[2].first, Vector3P(99.35f, 0.2f, 99.5f), "beside the left corner");
}

TEST_F(ManCoverCandidateTest, ACornerFacingTheDangerIsSkipped) {
  // A long thin box turned 80 degrees: the far corner of its right side
  // lies furthest right but its diagonal points towards the danger, so the
  // walk takes the near corner of its left side. The next probe meets the
  // box again with no corner further right, which ends the walk.
  Object *box = AddBox(Vector3P(1.5f, 1, 0.25f), Vector3P(100.3f, 1, 102), 80 * Pi / 180);
  CoverVars cover;
  EXPECT_FALSE(Check(cover, CoverRightCornerHigh));
  EXPECT_EQ(cover._type, CoverNone);
  const Vector3P near = box->Transform().FastTransform(Vector3P(-1.5f, 1, -0.25f));
  ExpectNear(cover._pos, Vector3P(near.X(), 1.6f, near.Z()), "the corner of the first step");
  ASSERT_EQ(probes->segments.size(), 2u);
  EXPECT_NEAR(probes->segments[1].first.X(), near.X() + 0.2f, Tolerance);
}

// ---- the free area ----

TEST_F(ManCoverCandidateTest, TheFreeAreaShrinksMovesTheCoverBackAndRejectsNarrowRoom) {
  struct Box {
    Vector3P lo, hi;
  };
  struct Case {
    const char *what;
    std::vector<Box> boxes;
    bool passes;
    float left, right, back;
    Vector3P pos;
  };
  const Case cases[] = {
      {"free space", {}, true, 3, 3, 3, Vector3P(100, 0, 100)},
      {"a box ending 0.4 m in front of the frame moves the cover back by 0.3 m",
       {{Vector3P(99, 0, 99.6f), Vector3P(101, 1, 101)}},
       true,
       3,
       3,
       2.7f,
       Vector3P(100, 0, 99.7f)},
      {"1.4 m between two boxes: narrower than twice the border",
       {{Vector3P(96, 0, 99.4f), Vector3P(99, 1, 102)}, {Vector3P(100.4f, 0, 99.4f), Vector3P(103, 1, 102)}},
       false,
       1,
       0.4f,
       3,
       Vector3P(100, 0, 100)},
      {"1.7 m between two boxes",
       {{Vector3P(96, 0, 99.4f), Vector3P(99, 1, 102)}, {Vector3P(100.7f, 0, 99.4f), Vector3P(103, 1, 102)}},
       true,
       1,
       0.7f,
       3,
       Vector3P(100, 0, 100)},
      {"a box across the frame leaves no room", {{Vector3P(99.5f, 0, 98), Vector3P(100.5f, 1, 99.5f)}}, false, 0, 0, 0,
       Vector3P(100, 0, 100)},
      {"1.2 m of room behind: shallower than border and margin",
       {{Vector3P(95, 0, 95), Vector3P(99.9f, 1, 98.8f)}},
       false,
       3,
       3,
       1.2f,
       Vector3P(100, 0, 100)},
      {"1.7 m of room behind", {{Vector3P(95, 0, 95), Vector3P(99.9f, 1, 98.3f)}}, true, 3, 3, 1.7f,
       Vector3P(100, 0, 100)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const Box &b : c.boxes) AddSpan(b.lo, b.hi);
    CoverVars cover;
    EXPECT_EQ(Check(cover, CoverWall), c.passes);
    if (c.left > 0) {
      EXPECT_NEAR(cover._areaFreeLeft, c.left, Tolerance);
      EXPECT_NEAR(cover._areaFreeRight, c.right, Tolerance);
      EXPECT_NEAR(cover._areaFreeBack, c.back, Tolerance);
      ExpectNear(cover._pos, c.pos, "position");
    }
    if (c.passes) ExpectFrame(cover, c.pos, Vector3P(1, 0, 0));
    for (int i = 0; i < filed.Size(); ++i) land->RemoveObject(filed[i]);
    filed.Clear();
  }
}

TEST_F(ManCoverCandidateTest, ACornersFreeBoxCountsFrontBoxesOnlyCloserThanAWalls) {
  // A box ending 0.3 m in front of the frame: for a wall it is in front
  // and moves the cover back by 0.2 m; for the corner of the obstacle it
  // lies across the frame and leaves no room.
  AddSpan(Vector3P(99, 0, 100.5f), Vector3P(101, 1, 101.5f));
  AddSpan(Vector3P(100.7f, 0, 100.2f), Vector3P(101.1f, 1, 100.45f));
  CoverVars corner;
  EXPECT_FALSE(Check(corner, CoverRightCornerHigh));
  EXPECT_EQ(corner._type, CoverRightCornerLow) << "the walk found the corner";
  EXPECT_EQ(probes->segments.size(), 2u);

  land->RemoveObject(filed[0]);
  land->RemoveObject(filed[1]);
  filed.Clear();
  AddSpan(Vector3P(99.7f, 0, 99.7f), Vector3P(100.1f, 1, 99.95f));
  CoverVars wall;
  ASSERT_TRUE(Check(wall, CoverWall));
  ExpectNear(wall._pos, Vector3P(100, 0, 99.8f), "moved back");
  EXPECT_NEAR(wall._areaFreeBack, 2.8f, Tolerance);
}

// ---- the walk's limit and the hits it takes ----

TEST_F(ManCoverCandidateTest, TheCornerWalkStopsAfter64Steps) {
  // Thin boxes whose right corners lie 2 cm further right each: every
  // probe that hits one accepts a new corner.
  probes->scripted = true;
  std::vector<Object *> steps;
  for (int i = 0; i < 70; ++i)
    steps.push_back(AddBox(Vector3P(0.05f, 1, 0.5f), Vector3P(100 + 0.02f * float(i + 1) - 0.05f, 1, 101), 0, false));
  const struct {
    int hits;
    bool passes;
  } cases[] = {{63, true}, {64, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hits);
    probes->segments.clear();
    probes->script.clear();
    for (int i = 0; i < c.hits; ++i) probes->script.push_back({Hit(steps[i], 0.3f)});
    CoverVars cover;
    EXPECT_EQ(Check(cover, CoverRightCornerHigh), c.passes);
    EXPECT_EQ(probes->segments.size(), 64u);
    if (c.passes) {
      EXPECT_EQ(cover._type, CoverRightCornerHigh);
      ExpectNear(cover._pos, Vector3P(100 + 0.02f * float(c.hits), 1.6f, 100.5f), "the last corner");
    } else {
      EXPECT_EQ(cover._type, CoverNone);
    }
  }
}

TEST_F(ManCoverCandidateTest, TheWalkTakesTheNearestHitOfTheObjectsOwnGeometry) {
  probes->scripted = true;
  Object *a = AddBox(Vector3P(0.5f, 1, 0.5f), Vector3P(99.8f, 1, 101), 0, false); // right corner at 100.3
  Object *b = AddBox(Vector3P(0.5f, 1, 0.5f), Vector3P(100.1f, 1, 101), 0, false); // at 100.6
  auto hit = [](Object *object, float under, int level = 0, int hier = 0, int component = 0) {
    CollisionInfo info = Hit(object, under, component);
    if (level < 0) info.geomLevel = level;
    info.hierLevel = hier;
    return info;
  };
  struct Case {
    const char *what;
    std::vector<std::vector<CollisionInfo>> script;
    bool passes;
    float x;
  };
  const Case cases[] = {
      {"the nearer of two", {{hit(a, 0.5f), hit(b, 0.2f)}}, true, 100.6f},
      {"a record without a level does not count", {{hit(b, 0.2f, -1), hit(a, 0.5f)}}, true, 100.3f},
      {"nor one on a proxy", {{hit(b, 0.2f, 0, 1), hit(a, 0.5f)}}, true, 100.3f},
      {"no record counts: no corner", {{hit(b, 0.2f, -1)}}, false, 0},
      {"a component the object lacks ends the walk like a miss", {{hit(a, 0.5f)}, {hit(b, 0.5f, 0, 0, 3)}}, true, 100.3f},
      {"so does a negative one", {{hit(a, 0.5f)}, {hit(b, 0.5f, 0, 0, -1)}}, true, 100.3f},
      {"a valid second hit goes on", {{hit(a, 0.5f)}, {hit(b, 0.5f)}}, true, 100.6f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    probes->segments.clear();
    probes->script = c.script;
    CoverVars cover;
    EXPECT_EQ(Check(cover, CoverRightCornerHigh), c.passes);
    if (c.passes) { EXPECT_NEAR(cover._pos.X(), c.x, Tolerance); }
  }
}

// ---- the pending search ----

TEST_F(ManCoverCandidateTest, TheCoverSearchIsPendingAsTheUnitSays) {
  const struct {
    bool brain, pending, coverSet, answer;
  } cases[] = {
      {true, false, false, false},
      {true, true, false, true},
      {true, true, true, true},
      {false, true, false, false},
  };
  for (const auto &c : cases) {
    unit->SetCoverSearch(c.pending, Vector3P(1, 0, 1));
    unit->SetCoverSet(c.coverSet);
    man->SetBrain(c.brain ? unit.GetRef() : nullptr);
    EXPECT_EQ(man->IsCoverSearchPending(), c.answer) << c.brain << c.pending << c.coverSet;
  }
}

} // namespace mancandtest
