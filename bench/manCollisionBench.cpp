// The geometry-level step of men (3 pattern points, 3 components, 40
// vertices in the body component), repeated for 10000 men in men per
// second; beside a peer loop that copies the same level's vertices into a
// context and turns the body component's 40 vertices by a 3x3 matrix, with
// no capsule or map lookups; and beside the floor of the step's required
// work written out plainly (lock, context, vertex and component copies, the
// capsule's points and flags, the turn and the planes marked).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace {

constexpr int Men = 10000;

struct ManRig {
  ManRig() {
    previous = GFrameFunctions;
    GFrameFunctions = &quiet;
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    mancolltest::WriteCollisionFiles(scope.dir);
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    keys.replace(keys.find(from), from.size(), "moves = \"CollMoves\";");
    const std::string text = typetest::WithAITypeKeys(std::string(mancolltest::MovesClasses()) +
                                            "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    // The body component: five boxes of eight corners.
    model = mancolltest::ManModel({{1, 5}, {2, 1}, {3, 1}}, mancolltest::PatternPoints());
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(model);
    geometry = model->FindGeometryLevel();
    const ConvexComponents *components = model->GetConvexComponents(geometry);
    body = components ? components->FindComponent(1) : -1;
    bodyVertices = body >= 0 ? (*components)[body]->_vertices.Size() : 0;
    const int stand = type->GetMovesType()->FindMove("Stand"), lying = type->GetMovesType()->FindMove("Lying");
    for (int i = 0; i < Men; ++i) {
      primaries.push_back(i % 3 == 2 ? lying : stand);
      Matrix3P tilt;
      tilt.SetRotationX(0.01f * float(i % 17));
      tilts.push_back(tilt);
    }
  }
  ~ManRig() {
    type.Free();
    VehicleTypes().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    Pars().Clear();
    model.Free();
    GFrameFunctions = previous;
  }

  QuietFrame quiet;
  AppFrameFunctions *previous = nullptr;
  banktest::DummyEngineScope scope;
  Ref<LODShapeWithShadow> model;
  Ref<ManType> type;
  int geometry = -1;
  int body = -1;
  int bodyVertices = 0;
  std::vector<int> primaries;
  std::vector<Matrix3P> tilts;
};

ManRig &Rig() {
  static ManRig rig;
  return rig;
}

void Counters(benchmark::State &state, const ManRig &rig) {
  state.counters["men/s"] = benchmark::Counter(double(Men), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["body vertices"] = rig.bodyVertices;
}

// The step as a man's level animation calls it, each man on a context of
// his own.
void GeometryStep(benchmark::State &state) {
  ManRig &rig = Rig();
  MotionState moves(10);
  for (auto _ : state) {
    for (int i = 0; i < Men; ++i) {
      ShapeUsedLock lock(rig.model, rig.geometry);
      AnimationContextStorage storage;
      AnimationContext context(storage);
      context.Init(*lock.GetShape());
      context.BindComponents(*lock.GetShape(), rig.model->GetConvexComponents(rig.geometry), false);
      moves._primary._move.move = rig.primaries[size_t(i)];
      bool useSafe = false;
      AnimateManGeometryLevel(context, *rig.model, rig.geometry, *rig.type, moves, true, useSafe,
                              rig.tilts[size_t(i)]);
      benchmark::DoNotOptimize(context.Pos(0));
    }
  }
  Counters(state, rig);
}
BENCHMARK(GeometryStep)->Unit(benchmark::kMillisecond);

// The peer: the same level's vertices copied into a context and the body
// component's vertices turned.
void CopyAndTurnPeer(benchmark::State &state) {
  ManRig &rig = Rig();
  const IndexSelection &vertices = (*rig.model->GetConvexComponents(rig.geometry))[rig.body]->_vertices;
  for (auto _ : state) {
    for (int i = 0; i < Men; ++i) {
      ShapeUsedLock lock(rig.model, rig.geometry);
      AnimationContextStorage storage;
      AnimationContext context(storage);
      context.Init(*lock.GetShape());
      context.CopyVertices(*lock.GetShape());
      const Matrix3P &tilt = rig.tilts[size_t(i)];
      for (int k = 0; k < vertices.Size(); ++k) context.SetPos(vertices[k]) = tilt * context.Pos(vertices[k]);
      benchmark::DoNotOptimize(context.Pos(0));
    }
  }
  Counters(state, rig);
}
BENCHMARK(CopyAndTurnPeer)->Unit(benchmark::kMillisecond);

// The floor: only the steps the geometry-level step must take, written out
// (no move lookup, no checks): the peer's work plus the components bound
// and copied, the capsule's three points and three flags, and the planes
// marked for recalculation (which copies the level's planes).
void RequiredStepsFloor(benchmark::State &state) {
  ManRig &rig = Rig();
  const ConvexComponents *components = rig.model->GetConvexComponents(rig.geometry);
  const IndexSelection &vertices = (*components)[rig.body]->_vertices;
  const MoveInfoMan *stand = GetManMoveInfo(*rig.type->GetMovesType(), rig.primaries[0]);
  const CollisionCapsule &capsule = *stand->_collisionShape;
  const AutoArray<int> &vertexMap = rig.type->GetCollisionVertexMap();
  const AutoArray<int> &componentMap = rig.type->GetCollisionComponentMap();
  for (auto _ : state) {
    for (int i = 0; i < Men; ++i) {
      ShapeUsedLock lock(rig.model, rig.geometry);
      const Shape &level = *lock.GetShape();
      AnimationContextStorage storage;
      AnimationContext context(storage);
      context.Init(level);
      context.BindComponents(level, components, true);
      for (int p = 0; p < 3; ++p) context.SetPos(vertexMap[p]) = capsule.GetPoint(p);
      for (int c = 0; c < 3; ++c) context.EnableComponent(componentMap[c], capsule.GetComponentFlag(c));
      const Matrix3P &tilt = rig.tilts[size_t(i)];
      for (int k = 0; k < vertices.Size(); ++k) context.SetPos(vertices[k]) = tilt * context.Pos(vertices[k]);
      context.InvalidatePlanes(level);
      benchmark::DoNotOptimize(context.Pos(0));
    }
  }
  Counters(state, rig);
}
BENCHMARK(RequiredStepsFloor)->Unit(benchmark::kMillisecond);

} // namespace
