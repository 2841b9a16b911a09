// The person's collision geometry: the mapping of the skeleton's patterns
// onto the man model (with missing and empty selections and missing
// components), a move's collision shape applied, the geometry level's step
// (shapes by move, the safe shape, no move, the ground tilt of the body
// component, a context of another model or level), the blended move values
// and the bounding volumes of men.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <string>
#include <vector>

#include "lib/Animation/rtAnimation.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace {

using mancolltest::ComponentSpec;

// One box per number, matching the {1, 2, 3} component pattern of CollMoves, so a type built on
// this set has no missing component. Cases that need a gap in the mapping list their own
// components.
const std::vector<ComponentSpec> ManCollFullComponents = {{1, 1}, {2, 1}, {3, 1}};

// Serves the failure messages: a count that comes out wrong then shows the whole captured log.
std::string ManCollJoined(const banktest::FrameLines &frame) {
  std::string text;
  for (const std::string &line : frame.lines) text += line + "\n";
  return text;
}

// Counts lines, not occurrences: a line that holds the part twice adds one.
int ManCollCount(const banktest::FrameLines &frame, const std::string &part) {
  int n = 0;
  for (const std::string &line : frame.lines) n += line.find(part) != std::string::npos;
  return n;
}

// The tolerance is absolute. For coordinates from 16 to 32, where the safe and lying shapes have
// their x values, neighbouring floats lie about 1.9e-6 apart, so there the check amounts to
// equality.
void ExpectNearVector(const Vector3P &got, const Vector3P &want, const std::string &what) {
  EXPECT_NEAR(got.X(), want.X(), 1e-6f) << what;
  EXPECT_NEAR(got.Y(), want.Y(), 1e-6f) << what;
  EXPECT_NEAR(got.Z(), want.Z(), 1e-6f) << what;
}

// A locked level of the model with a context that has the level's
// components bound, as the collision code sets one up.
class ManCollLevel {
public:
  // A failed lock leaves the context without Init and without components, so a test must pass a
  // level that can be locked. Components are bound after Init, and come from the model's convex
  // components of that same level.
  ManCollLevel(const LODShape *model, int level) : lock(model, level) {
    if (!lock) return;
    context.Init(*lock.GetShape());
    context.BindComponents(*lock.GetShape(), model->GetConvexComponents(level), false);
  }
  // Dereferences the lock, so it may be called only when the lock succeeded.
  const Shape &Level() const { return *lock.GetShape(); }

  // The member order matters. The context is built on the storage, so the storage comes before it;
  // the lock comes first and is therefore released last, after the context that was set up from
  // the locked level is gone.
  ShapeUsedLock lock;
  AnimationContextStorage storage;
  AnimationContext context{storage};
};

// Each test starts with the collision shapes on disk and a config whose man uses CollMoves. TypeOn
// then builds a man type on a model, and the tests look at the index maps this leaves in the type.
class ManCollisionTest : public typetest::TypeConfigTest {
protected:
  // The files are written before the config that names them comes into use, so that moves loaded
  // later find their animations and shapes.
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    UseMoves("CollMoves");
  }
  // Lets go from user to used: the man types first, then the moves they refer to, then the
  // animations the moves refer to, and the config last.
  void TearDown() override {
    types.clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
  }
  // Swaps the moves name in the shared man keys and loads the resulting config; "PlainMoves" turns
  // the entry into moves = "PlainMoves";. The keys must contain the searched text exactly as
  // spelled here, because replace throws when find answers npos. Types made from the previous
  // config are dropped first.
  void UseMoves(const std::string &moves) {
    types.clear();
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    keys.replace(keys.find(from), from.size(), "moves = \"" + moves + "\";");
    Use(std::string(mancolltest::MovesClasses()) + "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
  }
  // Load comes before SetShape: the mapping needs both the patterns, which are reached through the
  // moves, and the model. The returned pointer is owned by the types list and stays good until
  // UseMoves or TearDown empties it. Each call makes a new type.
  ManType *TypeOn(LODShapeWithShadow *model) {
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    types.push_back(type);
    return type;
  }
  Ref<LODShapeWithShadow> FullModel() {
    return mancolltest::ManModel(ManCollFullComponents, mancolltest::PatternPoints());
  }
  // Gives the index that a motion state stores as its move; the tests use -1 there for no move.
  static int Move(const ManType &type, const char *name) { return type.GetMovesType()->FindMove(name); }
  // The result of the lookup is dereferenced, so the name must be one of the moves in the config.
  static const MoveInfoMan &Info(const ManType &type, const char *name) {
    return *GetManMoveInfo(*type.GetMovesType(), Move(type, name));
  }
  // The context holds the capsule's points at the mapped vertices.
  static void ExpectCapsulePoints(const AnimationContext &context, const ManType &type, const CollisionCapsule &capsule,
                                  const std::string &what) {
    // Entry i of the map and point i of the capsule belong to the same pattern name. The fixture
    // writes p_lfoot at x = 0.5 in the man model and at x = 10.5 in the standing shape, so a
    // vertex that was not moved fails here. The assertions end only this helper; the calling test
    // goes on.
    const AutoArray<int> &map = type.GetCollisionVertexMap();
    ASSERT_EQ(map.Size(), capsule.NPoints()) << what;
    for (int i = 0; i < map.Size(); ++i) {
      // A pattern point that the model lacks is mapped to -1, which must not be used as an index
      // into the context.
      ASSERT_GE(map[i], 0);
      ASSERT_LT(map[i], context.NPos());
      ExpectNearVector(context.Pos(map[i]), capsule.GetPoint(i), what + " point " + std::to_string(i));
    }
  }
  static void ExpectComponents(const AnimationContext &context, const ManType &type, std::vector<bool> enabled,
                               const std::string &what) {
    // The flags follow the order of the pattern, not that of the model: {true, true, false} means
    // component number 3 is off, wherever the map places it among the convex components.
    const AutoArray<int> &map = type.GetCollisionComponentMap();
    ASSERT_EQ(size_t(map.Size()), enabled.size()) << what;
    // The valid flags are read from the context's own copy, so the copy has to exist first.
    ASSERT_TRUE(context.AreComponentsCopied()) << what;
    for (int i = 0; i < map.Size(); ++i)
      EXPECT_EQ(context.Component(map[i]).valid != 0, enabled[size_t(i)]) << what << " component " << i + 1;
  }

  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;
  // Owns what TypeOn hands out as plain pointers. Being the last member, it is destroyed before
  // the cache and the engine scope.
  std::vector<Ref<ManType>> types;
};

// ---- the mapping ----

TEST_F(ManCollisionTest, MappingOfPatternPointsAndComponents) {
  // The selection name or component number is appended directly to these texts, so the trailing
  // space, and the double space in the second text, are part of the match.
  const std::string vertexLine = "Wrong vertex mapping for person collision geometry found in box. Selection ";
  const std::string componentLine =
      "Wrong geometry convex component mapping  for person collision geometry found in box. Convex component number ";
  // The points and components are what the model gets, while the pattern stays at three of each.
  // The defaulted members let short rows stop early: a row without lines expects no report at all.
  const struct Case {
    const char *name;
    std::vector<ComponentSpec> components;
    std::vector<std::string> points;
    bool geometry = true;
    const char *moves = "CollMoves";
    bool emptyHead = false;
    std::vector<std::string> lines = {};
  } cases[] = {
      {"full model", ManCollFullComponents, {"p_head", "p_lfoot", "p_rfoot"}},
      {"no p_rfoot", ManCollFullComponents, {"p_head", "p_lfoot"}, true, "CollMoves", false,
       {vertexLine + "p_rfoot not found"}},
      {"no component 3", {{1, 1}, {2, 1}}, {"p_head", "p_lfoot", "p_rfoot"}, true, "CollMoves", false,
       {componentLine + "3. not found"}},
      {"no component 1", {{2, 1}, {3, 1}}, {"p_head", "p_lfoot", "p_rfoot"}, true, "CollMoves", false,
       {componentLine + "1. not found"}},
      {"p_head without vertex", ManCollFullComponents, {"p_head", "p_lfoot", "p_rfoot"}, true, "CollMoves", true,
       {vertexLine + "p_head not found"}},
      {"no geometry level", ManCollFullComponents, {"p_head", "p_lfoot", "p_rfoot"}, false},
      {"skeleton without pattern", ManCollFullComponents, {"p_head", "p_lfoot", "p_rfoot"}, true, "PlainMoves"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    UseMoves(c.moves);
    Ref<LODShapeWithShadow> model = mancolltest::ManModel(c.components, c.points, c.geometry);
    const int geometry = model->FindGeometryLevel();
    // Empties the selection but keeps its name, so a lookup by name still succeeds. This has to
    // happen before TypeOn, which does the mapping; the type must then treat p_head as if it were
    // absent.
    if (c.emptyHead) {
      Shape *level = model->LevelShape(geometry);
      const int head = level->FindNamedSel("p_head");
      ASSERT_GE(head, 0);
      level->NamedSel(head).Vertices().Set(nullptr, nullptr, 0);
    }
    // Drops what was logged while the model was loaded, leaving the reports of the mapping.
    lines.lines.clear();
    const ManType *type = TypeOn(model);
    for (const std::string &line : c.lines) EXPECT_EQ(lines.Count("report: " + line), 1) << ManCollJoined(lines);
    // The total catches extra reports that the search for the expected lines would miss, including
    // any report in the cases that expect none.
    EXPECT_EQ(ManCollCount(lines, "Wrong "), int(c.lines.size())) << ManCollJoined(lines);

    // Without a geometry level or a pattern the maps stay empty, rather than being filled with -1,
    // and nothing is reported.
    if (!c.geometry || std::string(c.moves) == "PlainMoves") {
      EXPECT_EQ(type->GetCollisionVertexMap().Size(), 0);
      EXPECT_EQ(type->GetCollisionComponentMap().Size(), 0);
      EXPECT_EQ(type->GetCollisionBodyComponents().Size(), 0);
      continue;
    }
    ASSERT_GE(geometry, 0);
    // A missing point keeps its slot, so the size is 3 even in the case where the model has two
    // points. This keeps map indices in step with the capsule's points.
    ASSERT_EQ(type->GetCollisionVertexMap().Size(), 3);
    for (int i = 0; i < 3; ++i) {
      const std::string &name = mancolltest::PatternPoints()[size_t(i)];
      const bool present = std::find(c.points.begin(), c.points.end(), name) != c.points.end() &&
                           !(c.emptyHead && name == "p_head");
      // The expected index is asked from the loaded model instead of being written as a number, so
      // the test does not depend on how vertices are numbered on loading.
      const int want = present ? model->PointIndex(geometry, name.c_str()) : -1;
      if (present) { EXPECT_GE(want, 0) << name; }
      EXPECT_EQ(type->GetCollisionVertexMap()[i], want) << name;
    }
    const ConvexComponents *components = model->GetConvexComponents(geometry);
    ASSERT_NE(components, nullptr);
    ASSERT_EQ(type->GetCollisionComponentMap().Size(), 3);
    for (int number = 1; number <= 3; ++number) {
      bool present = false;
      for (const ComponentSpec &spec : c.components) present = present || spec.number == number;
      const int want = present ? components->FindComponent(number) : -1;
      if (present) { EXPECT_GE(want, 0) << number; }
      EXPECT_EQ(type->GetCollisionComponentMap()[number - 1], want) << number;
    }
    // The body is component number 1. When the model lacks it the body list is empty, unlike the
    // component map, which holds -1 in its place.
    const int body = components->FindComponent(1);
    ASSERT_EQ(type->GetCollisionBodyComponents().Size(), body >= 0 ? 1 : 0);
    if (body >= 0) { EXPECT_EQ(type->GetCollisionBodyComponents()[0], body); }
  }
}

// ---- a move's collision shape ----

TEST_F(ManCollisionTest, ApplyCollisionShapeTakesTheAskedCapsuleOrReportsItsAbsence) {
  Ref<LODShapeWithShadow> model = FullModel();
  const ManType *type = TypeOn(model);
  const MoveInfoMan &stand = Info(*type, "Stand");
  const MoveInfoMan &lying = Info(*type, "Lying");
  const MoveInfoMan &bare = Info(*type, "Bare");
  ASSERT_NE(stand._collisionShape, nullptr);
  ASSERT_NE(stand._collisionShapeSafe, nullptr);
  ASSERT_TRUE(stand._collisionShapeSafe->IsLoaded());
  ASSERT_EQ(lying._collisionShapeSafe, nullptr);
  ASSERT_EQ(bare._collisionShape, nullptr) << "a move without animation has no shapes";
  ASSERT_NE(lying.GetAnimation(), nullptr);
  // The report names the move by its animation, spelled with the backslash of the config although
  // the fixture writes the file with a forward slash.
  const std::string lyingName = lying.GetAnimation()->GetName().Data();
  EXPECT_EQ(lyingName, "anim\\lying.rtm");

  // The answer tells whether the safe shape was applied, not whether any shape was: the normal row
  // applies its capsule and still answers false. A null capsule marks the rows that must report
  // and leave the context alone.
  const struct Case {
    const char *name;
    const MoveInfoMan &move;
    bool safe;
    bool answer;
    const CollisionCapsule *applied;
    std::string line;
  } cases[] = {
      {"safe with a safe shape", stand, true, true, stand._collisionShapeSafe, ""},
      {"safe without one", lying, true, false, nullptr, "report: No safe collision shape found in " + lyingName},
      {"normal", stand, false, false, stand._collisionShape, ""},
      {"no normal shape, no animation", bare, false, false, nullptr, "report: No collision shape found in noname"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case takes a fresh context, because the check that no vertices were copied would fail
    // on one that an earlier case had changed.
    ManCollLevel level(model, model->FindGeometryLevel());
    lines.lines.clear();
    EXPECT_EQ(c.move.ApplyCollisionShape(level.context, level.Level(), type->GetCollisionVertexMap(),
                                         type->GetCollisionComponentMap(), c.safe),
              c.answer);
    if (c.applied) {
      ExpectCapsulePoints(level.context, *type, *c.applied, c.name);
      EXPECT_TRUE(lines.lines.empty()) << ManCollJoined(lines);
    } else {
      EXPECT_EQ(lines.Count(c.line), 1) << ManCollJoined(lines);
      EXPECT_FALSE(level.context.AreVerticesCopied()) << "nothing applied";
    }
  }
  // The line goes out on every application.
  ManCollLevel level(model, model->FindGeometryLevel());
  lines.lines.clear();
  for (int i = 0; i < 2; ++i)
    (void)lying.ApplyCollisionShape(level.context, level.Level(), type->GetCollisionVertexMap(),
                                    type->GetCollisionComponentMap(), true);
  EXPECT_EQ(lines.Count("report: No safe collision shape found in " + lyingName), 2);
}

// ---- the geometry level's step ----

class ManGeometryStepTest : public ManCollisionTest {
protected:
  // The log is cleared last, so tests that expect silence see only the lines of their own steps. A
  // failed assertion here keeps the test body from running.
  void SetUp() override {
    ManCollisionTest::SetUp();
    model = FullModel();
    type = TypeOn(model);
    geometry = model->FindGeometryLevel();
    ASSERT_GE(geometry, 0);
    lines.lines.clear();
  }
  // One step on a fresh context of the level; answers the safe flag after.
  bool Step(ManCollLevel &level, int primary, bool safeEnabled, bool useSafe,
            const Matrix3P &ground = M3Identity, int levelIndex = -1) {
    // The starting posture is 10, and only the primary move is set. A primary of -1 stands for no
    // move.
    MotionState moves(10);
    moves._primary._move.move = primary;
    // The step may clear the safe flag it is given. Here that changes the local parameter, so the
    // caller learns of it through the return value.
    AnimateManGeometryLevel(level.context, *model, levelIndex < 0 ? geometry : levelIndex, *type, moves, safeEnabled,
                            useSafe, ground);
    return useSafe;
  }

  Ref<LODShapeWithShadow> model;
  // Owned by the types list of the base fixture.
  const ManType *type = nullptr;
  int geometry = -1;
};

TEST_F(ManGeometryStepTest, ThePrimaryMovesShapeMovesThePointsAndSwitchesComponents) {
  {
    ManCollLevel level(model, geometry);
    EXPECT_FALSE(Step(level, Move(*type, "Stand"), true, false));
    ExpectCapsulePoints(level.context, *type, *Info(*type, "Stand")._collisionShape, "standing");
    ExpectComponents(level.context, *type, {true, true, true}, "standing");
    EXPECT_FALSE(level.context.ArePlanesValid()) << "planes marked for recalculation";
    EXPECT_TRUE(level.context.HoldsGeometry()) << "the geometry is animated";
  }
  {
    ManCollLevel level(model, geometry);
    // The lying shape has all three pattern points but only components 1 and 2, so the vertices
    // move as usual while component 3 is switched off.
    Step(level, Move(*type, "Lying"), true, false);
    ExpectCapsulePoints(level.context, *type, *Info(*type, "Lying")._collisionShape, "lying");
    ExpectComponents(level.context, *type, {true, true, false}, "the lying shape lacks component 3");
  }
  EXPECT_TRUE(lines.lines.empty()) << ManCollJoined(lines);
}

TEST_F(ManGeometryStepTest, WithoutAMoveEveryComponentIsOffAndNoVertexMoves) {
  ManCollLevel level(model, geometry);
  // The flag stays true although no safe shape was applied; compare a move that lacks a safe
  // shape, which clears it.
  EXPECT_TRUE(Step(level, -1, true, true)) << "the safe flag is left as it is";
  ASSERT_TRUE(level.context.AreComponentsCopied());
  ASSERT_EQ(level.context.NComponents(), 3);
  for (int k = 0; k < level.context.NComponents(); ++k) EXPECT_EQ(level.context.Component(k).valid, 0) << k;
  ASSERT_EQ(level.context.NPos(), level.Level().NVertex());
  // Compared exactly, since positions that nothing has moved must be the level's own values.
  for (int v = 0; v < level.context.NPos(); ++v) EXPECT_EQ(level.context.Pos(v), level.Level().Pos(v)) << v;
}

TEST_F(ManGeometryStepTest, TheSafeShapeWhileBothFlagsAreSetAndTheMoveHasOne) {
  // The flag survives only when the safe shape was really used. Lying with both flags set falls
  // back to its normal shape and clears the flag; Stand with safe shapes disabled does the same
  // even though it has one.
  const struct Case {
    const char *name;
    const char *move;
    bool safeEnabled, useSafe;
    bool safeApplied;
    bool flagAfter;
  } cases[] = {
      {"both set, safe shape", "Stand", true, true, true, true},
      {"both set, no safe shape", "Lying", true, true, false, false},
      {"safe shapes disabled", "Stand", false, true, false, false},
      {"safe shape not asked for", "Stand", true, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ManCollLevel level(model, geometry);
    lines.lines.clear();
    EXPECT_EQ(Step(level, Move(*type, c.move), c.safeEnabled, c.useSafe), c.flagAfter);
    const MoveInfoMan &move = Info(*type, c.move);
    ExpectCapsulePoints(level.context, *type, c.safeApplied ? *move._collisionShapeSafe : *move._collisionShape, c.name);
    // ApplyCollisionShape reports when it is asked for a safe shape the move lacks. The Lying row
    // stays silent, so the step must not ask in that case.
    EXPECT_TRUE(lines.lines.empty()) << ManCollJoined(lines);
  }
}

TEST_F(ManGeometryStepTest, TheBodyComponentFollowsTheGroundOrientationOnly) {
  Matrix3P tilt;
  // Ten degrees in radians, about 0.1745. The rotation is about the model's origin: a point at (0,
  // 1, 0) ends at y = 0.985 and 0.174 away along z.
  tilt.SetRotationX(10.0f * 0.017453292f);
  ManCollLevel level(model, geometry);
  Step(level, Move(*type, "Stand"), true, false, tilt);
  const ConvexComponents &components = *model->GetConvexComponents(geometry);
  const AutoArray<int> &map = type->GetCollisionVertexMap();
  for (int number = 1; number <= 3; ++number) {
    const IndexSelection &vertices = components[components.FindComponent(number)]->_vertices;
    ASSERT_GT(vertices.Size(), 0);
    for (int i = 0; i < vertices.Size(); ++i) {
      const int v = vertices[i];
      ASSERT_LT(v, level.context.NPos());
      // A vertex that was also a pattern point would be placed by the capsule, and the position
      // expected below would no longer hold.
      for (int p = 0; p < map.Size(); ++p) ASSERT_NE(map[p], v) << "the fixture keeps pattern points apart";
      const Vector3P own = level.Level().Pos(v);
      ExpectNearVector(level.context.Pos(v), number == 1 ? tilt * own : own,
                       "component " + std::to_string(number) + " vertex " + std::to_string(v));
    }
  }
  // The pattern points keep the capsule's points.
  ExpectCapsulePoints(level.context, *type, *Info(*type, "Stand")._collisionShape, "pattern points");
}

TEST_F(ManGeometryStepTest, ALevelOrModelWithoutTheMappedIndicesSkipsThem) {
  // The body component is the last of the type's model; a man model with
  // fewer components and vertices has none of the mapped indices.
  Ref<LODShapeWithShadow> own = mancolltest::ManModel({{2, 1}, {3, 1}, {1, 1}}, mancolltest::PatternPoints());
  // Component 1 is listed last, so the body index is 2, out of reach for a model with a single
  // component.
  ManType *mapped = TypeOn(own);
  ASSERT_EQ(mapped->GetCollisionBodyComponents().Size(), 1);
  ASSERT_EQ(mapped->GetCollisionBodyComponents()[0], 2);
  Ref<LODShapeWithShadow> small = mancolltest::ManModel({{2, 1}}, {});
  Matrix3P tilt;
  // A real tilt is needed: with the identity, a body rotation wrongly applied to this level would
  // leave no trace.
  tilt.SetRotationX(0.5f);
  for (const auto &[name, target, index] :
       {std::tuple<const char *, LODShape *, int>{"another model", small, small->FindGeometryLevel()},
        {"the visual level", own, 0}}) {
    SCOPED_TRACE(name);
    ManCollLevel level(target, index);
    MotionState moves(10);
    moves._primary._move.move = Move(*mapped, "Stand");
    bool useSafe = false;
    AnimateManGeometryLevel(level.context, *target, index, *mapped, moves, true, useSafe, tilt);
    ASSERT_EQ(level.context.NPos(), level.Level().NVertex());
    for (int v = 0; v < level.context.NPos(); ++v) EXPECT_EQ(level.context.Pos(v), level.Level().Pos(v)) << v;
  }
}

// ---- move values ----

TEST_F(ManCollisionTest, MoveValuesBlendAcrossATransition) {
  const ManType *type = TypeOn(FullModel());
  const MovesTypeMan &moves = *type->GetMovesType();
  const int stand = Move(*type, "Stand"), lying = Move(*type, "Lying");
  // The value is factor * primary + (1 - factor) * secondary, with the default in place of a
  // missing move: 0.25 * 1.5 + 0.75 * 1.0 = 1.125. A factor within about a millionth of 1 counts
  // as 1. At 0.9999995 a default of 1000 would add about 0.0005 but must not show, while at
  // 0.999998 it is blended in.
  const struct Case {
    int primary, secondary;
    float factor, def, want;
  } cases[] = {
      {stand, -1, 1.0f, 0, 1.5f},
      {stand, lying, 0.9999995f, 0, 1.5f},
      {stand, -1, 0.9999995f, 1000, 1.5f},
      {stand, -1, 0.999998f, 1000, 1.5f * 0.999998f + 1000 * (1 - 0.999998f)},
      {stand, lying, 0.25f, 0, 1.125f},
      {stand, -1, 0.25f, 0, 0.375f},
      {-1, -1, 1.0f, 2, 2},
      {-1, lying, 0.5f, 2, 1.5f},
  };
  for (const Case &c : cases) {
    MotionState state(10);
    state._primary._move.move = c.primary;
    state._secondary._move.move = c.secondary;
    state._primaryFactor = c.factor;
    EXPECT_NEAR(GetMoveValue(state, moves, &MoveInfoMan::_boundingSphere, c.def), c.want, 1e-6f)
        << c.primary << " " << c.secondary << " " << c.factor;
  }
  // A callable is accepted in place of a member pointer. It answers 4 for both moves, so half of
  // each gives 4 again.
  MotionState state(10);
  state._primary._move.move = stand;
  state._secondary._move.move = lying;
  state._primaryFactor = 0.5f;
  EXPECT_EQ(GetMoveValue(state, moves, [](const MoveInfoMan &) { return 4.0f; }, 0.0f), 4.0f);
}

// ---- bounding volumes ----

void ExpectBox(const Vector3P (&box)[2], const Vector3P &min, const Vector3P &max, const std::string &what) {
  ExpectNearVector(box[0], min, what + " min");
  ExpectNearVector(box[1], max, what + " max");
}

TEST(ManBounds, RadiusSphereAndBoxes) {
  // The bounds are given as k, tall, flag. A k below 1 counts as 1, and the box grows about its
  // own centre: tall spans y from -0.1 to 1.9, centre 0.9, so k 1.5 gives 0.9 - 1.5 = -0.6 to 2.4.
  // The flag replaces the collision box and radius with fixed ones but leaves the core values
  // alone.
  const struct Case {
    const char *name;
    ManBounds bounds;
    float radius;
    Vector3P boxMin, boxMax;
    float boxRadius;
    Vector3P coreMin, coreMax, coreCentre;
    float core;
  } cases[] = {
      {"flag, tall", {1.5f, true, true}, 3, {-2, -0.5f, -2}, {2, 3.5f, 2}, 3,
       {-0.72f, -0.36f, -1.02f}, {0.72f, 1.44f, 0.96f}, {0, 0.9f, 0}, 1.5f},
      {"flag, lying", {0, false, true}, 3, {-2, -0.5f, -2}, {2, 3.5f, 2}, 3,
       {-0.48f, -0.06f, -0.69f}, {0.48f, 0.48f, 0.63f}, {0, 0.35f, 0}, 1},
      {"tall", {0, true, false}, 2, {-0.8f, -0.1f, -1.15f}, {0.8f, 1.9f, 1.05f}, 2,
       {-0.48f, -0.06f, -0.69f}, {0.48f, 1.14f, 0.63f}, {0, 0.9f, 0}, 1},
      {"low", {0.8f, false, false}, 2, {-0.8f, -0.1f, -1.15f}, {0.8f, 0.8f, 1.05f}, 2,
       {-0.48f, -0.06f, -0.69f}, {0.48f, 0.48f, 0.63f}, {0, 0.35f, 0}, 1},
      {"tall, k 1.5", {1.5f, true, false}, 3, {-1.2f, -0.6f, -1.7f}, {1.2f, 2.4f, 1.6f}, 3,
       {-0.72f, -0.36f, -1.02f}, {0.72f, 1.44f, 0.96f}, {0, 0.9f, 0}, 1.5f},
      {"low, k 1.5", {1.5f, false, false}, 3, {-1.2f, -0.325f, -1.7f}, {1.2f, 1.025f, 1.6f}, 3,
       {-0.72f, -0.195f, -1.02f}, {0.72f, 0.615f, 0.96f}, {0, 0.35f, 0}, 1.5f},
      {"tall, k 2", {2, true, false}, 4, {-1.6f, -1.1f, -2.25f}, {1.6f, 2.9f, 2.15f}, 4,
       {-0.96f, -0.66f, -1.35f}, {0.96f, 1.74f, 1.29f}, {0, 0.9f, 0}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.bounds.CollisionRadius(), c.radius, 1e-6f);
    Vector3P box[2];
    EXPECT_NEAR(c.bounds.CollisionBox(box), c.boxRadius, 1e-6f);
    ExpectBox(box, c.boxMin, c.boxMax, "collision box");
    Vector3P centre;
    // The core box is 0.6 times the collision box without the flag, measured from the origin: 1.9
    // becomes 1.14. The centre is given apart from it and keeps its height of 0.9 or 0.35 whatever
    // k is.
    const float core = c.bounds.CoreBox(centre, box);
    EXPECT_NEAR(core, c.core, 1e-6f);
    ExpectBox(box, c.coreMin, c.coreMax, "core box");
    ExpectNearVector(centre, c.coreCentre, "core centre");
  }

  // The level sphere: the transform's position, the level not read.
  const Matrix4P transform(M3Identity, Vector3P(1, 2, 3));
  for (const bool flag : {false, true})
    for (const int level : {0, 7}) {
      Vector3P centre;
      float radius = 0;
      const ManBounds bounds{1.5f, true, flag};
      // The sphere depends on the flag and the scale but not on k: without the flag it is 2 * 2 =
      // 4, although CollisionRadius gives 3 for this k.
      EXPECT_FLOAT_EQ(bounds.LevelSphere(centre, radius, transform, 2), flag ? 6.0f : 4.0f) << level;
      EXPECT_FLOAT_EQ(radius, flag ? 6.0f : 4.0f);
      EXPECT_EQ(centre, Vector3P(1, 2, 3));
    }
}

TEST_F(ManCollisionTest, BoundsOfAManByPostureQueueAndMove) {
  const ManType *type = TypeOn(FullModel());
  const MovesTypeMan *moves = type->GetMovesType();
  // Without a move the posture decides and k is 0. A primary move overrides the posture with the
  // upDegree of its actions, 10 for Stand and 4 for Lying, and supplies its bounding sphere as k;
  // hence posture 10 with the move Lying is not tall.
  const struct Case {
    const char *name;
    int posture;
    const char *move;
    bool queued;
    bool tall;
    float k;
  } cases[] = {
      {"Stand", 10, nullptr, false, true, 0}, {"Combat", 8, nullptr, false, true, 0},
      {"Crouch", 6, nullptr, false, true, 0}, {"Lying", 4, nullptr, false, false, 0},
      {"BinocLying", 2, nullptr, false, false, 0}, {"HandGunLying", 5, nullptr, false, false, 0},
      {"Dead", 0, nullptr, false, false, 0},  {"Lying, standing up", 4, nullptr, true, true, 0},
      {"Weapon", 1, nullptr, false, true, 0}, {"standing move", 0, "Stand", false, true, 1.5f},
      {"lying move", 10, "Lying", false, false, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MotionState state(c.posture);
    if (c.move) state._primary._move.move = Move(*type, c.move);
    // A man who is lying but has Stand queued already counts as tall, while k stays 0 because
    // there is still no primary move.
    if (c.queued) state._queue.Add(MotionPathItem(Move(*type, "Stand"), nullptr));
    const ManBounds bounds = ManBounds::Of(state, moves, false);
    EXPECT_EQ(bounds.tall, c.tall);
    EXPECT_FLOAT_EQ(bounds.k, c.k);
    EXPECT_FALSE(bounds.flag);
    EXPECT_TRUE(ManBounds::Of(state, moves, true).flag);
  }
  MotionState state(4);
  EXPECT_FALSE(ManBounds::Of(state, nullptr, false).tall) << "without a moves type the default posture counts";
}

} // namespace
