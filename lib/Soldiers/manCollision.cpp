// The person's collision geometry: the mapping of the skeleton's collision
// patterns onto the man model's geometry level, the collision shape of a
// move applied to the animated level, the geometry level's step and the
// bounding volumes of men.
#include "lib/Soldiers/manCollision.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/manType.hpp"

namespace {

const char *ManCollisionText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The posture of a dead man and the range of the lying ones.
constexpr int PostureDead = 0;
constexpr int PostureLyingFirst = 2;
constexpr int PostureLyingLast = 5;

// The loaded geometry level of the model; -1 when it has none.
int ManGeometryLevel(const LODShape &model) {
  const int geometry = model.FindGeometryLevel();
  if (geometry < 0 || geometry >= model.NLevels()) return -1;
  const ShapeRef *ref = model.LevelRef(geometry);
  return ref && ref->IsLoaded() ? geometry : -1;
}

// Each face of the box moves out by (k - 1) / 2 of its extent.
void ScaleBoxAboutItsCentre(Vector3P (&minMax)[2], float k) {
  const Vector3P grow = (minMax[1] - minMax[0]) * ((k - 1) * 0.5f);
  minMax[0] = minMax[0] - grow;
  minMax[1] = minMax[1] + grow;
}

} // namespace

// ---- the mapping of the man model ----------------------------------------------------------

void ManType::InitCollisionMapping() {
  _collisionVertexMap.Clear();
  _collisionComponentMap.Clear();
  _collisionBodyComponents.Clear();
  LODShape *model = ModelInUse();
  const Skeleton *skeleton = _moveType ? _moveType->GetSkeleton() : nullptr;
  if (!model || !skeleton || skeleton->GetCollisionVertexPatterns().empty()) return;
  const int geometry = ManGeometryLevel(*model);
  if (geometry < 0) return;
  ShapeUsedLock lock(model, geometry);
  const Shape *shape = lock.GetShape();
  if (!shape) return;
  const char *modelName = model->GetName();

  const std::vector<RString> &points = skeleton->GetCollisionVertexPatterns();
  _collisionVertexMap.Resize(int(points.size()));
  for (int i = 0; i < _collisionVertexMap.Size(); ++i) {
    const char *name = ManCollisionText(points[size_t(i)]);
    const int selection = model->FindNamedSel(geometry, name);
    // A selection of that name may hold no vertex at all: it maps to none.
    int vertex = -1;
    if (selection >= 0 && shape->NamedSel(selection).Vertices().Size() > 0)
      vertex = shape->NamedSel(selection).Vertices()[0];
    if (vertex < 0)
      LogReportLine("Wrong vertex mapping for person collision geometry found in %s. Selection %s not found",
                    modelName, name);
    _collisionVertexMap[i] = vertex;
  }

  const ConvexComponents *components = model->GetConvexComponents(geometry);
  const std::vector<int> &numbers = skeleton->GetCollisionComponentPatterns();
  _collisionComponentMap.Resize(int(numbers.size()));
  for (int i = 0; i < _collisionComponentMap.Size(); ++i) {
    const int index = components ? components->FindComponent(numbers[size_t(i)]) : -1;
    if (index < 0)
      LogReportLine("Wrong geometry convex component mapping  for person collision geometry found in %s. Convex "
                    "component number %d. not found",
                    modelName, numbers[size_t(i)]);
    _collisionComponentMap[i] = index;
  }

  if (const int body = components ? components->FindComponent(1) : -1; body >= 0) _collisionBodyComponents.Add(body);
}

// ---- a move's collision shape -----------------------------------------------------------

bool MoveInfoMan::ApplyCollisionShape(AnimationContext &context, const Shape &level, const AutoArray<int> &vertexMap,
                                      const AutoArray<int> &componentMap, bool safe) const {
  const AnimationRT *animation = GetAnimation();
  const char *name = animation ? ManCollisionText(animation->GetName()) : "noname";
  if (safe) {
    if (!_collisionShapeSafe) {
      LogReportLine("No safe collision shape found in %s", name);
      return false;
    }
    _collisionShapeSafe->Apply(context, level, vertexMap, componentMap);
    return true;
  }
  if (!_collisionShape) {
    LogReportLine("No collision shape found in %s", name);
    return false;
  }
  _collisionShape->Apply(context, level, vertexMap, componentMap);
  return false;
}

// ---- move values ---------------------------------------------------------------------------

const MoveInfoMan *GetManMoveInfo(const MovesTypeMan &type, int move) {
  // A men's moves type makes every move object of its own kind.
  return static_cast<const MoveInfoMan *>(type.GetMoveInfo(move));
}

float GetMoveValue(const MotionState &moves, const MovesTypeMan &type, float MoveInfoMan::*member, float def) {
  return GetMoveValue(moves, type, [member](const MoveInfoMan &info) { return info.*member; }, def);
}

// ---- the geometry level's step ----------------------------------------------------------

void AnimateManGeometryLevel(AnimationContext &context, const LODShape &model, int level, const ManType &type,
                             const MotionState &moves, bool safeShapeEnabled, bool &useSafeShape,
                             const Matrix3P &groundOrientation) {
  ShapeUsedLock lock(&model, level);
  const Shape *shape = lock.GetShape();
  if (!shape) return;
  const ConvexComponents *components = model.GetConvexComponents(level);
  // The component flags live in the context's own copy of the level.
  if (!context.IsInitialized()) context.Init(*shape);
  context.BindComponents(*shape, components, true);
  context.CopyVertices(*shape);

  const MovesTypeMan *movesType = type.GetMovesType();
  const MoveInfoMan *move = movesType ? GetManMoveInfo(*movesType, moves._primary._move.move) : nullptr;
  if (!move) {
    const int n = components ? components->Size() : 0;
    for (int k = 0; k < n; ++k) context.EnableComponent(k, false);
    return;
  }

  const AutoArray<int> &vertexMap = type.GetCollisionVertexMap();
  const AutoArray<int> &componentMap = type.GetCollisionComponentMap();
  if (safeShapeEnabled && useSafeShape && move->_collisionShapeSafe)
    (void)move->ApplyCollisionShape(context, *shape, vertexMap, componentMap, true);
  else
    useSafeShape = move->ApplyCollisionShape(context, *shape, vertexMap, componentMap, false);

  // The body components were found in the model's geometry level: another
  // level, or a component list without such an index, has none of them.
  if (level == model.FindGeometryLevel() && components) {
    for (int b = 0; b < type.GetCollisionBodyComponents().Size(); ++b) {
      const int index = type.GetCollisionBodyComponents()[b];
      if (index < 0 || index >= components->Size()) continue;
      if (context.AreComponentsCopied() && (index >= context.NComponents() || !context.Component(index).valid))
        continue;
      const IndexSelection &vertices = (*components)[index]->_vertices;
      for (int i = 0; i < vertices.Size(); ++i) {
        const int v = vertices[i];
        if (v >= 0 && v < context.NPos()) context.SetPos(v) = groundOrientation * context.Pos(v);
      }
    }
  }
  context.InvalidatePlanes(*shape);
}

// ---- bounding volumes ----------------------------------------------------------------------

ManBounds ManBounds::Of(const MotionState &moves, const MovesTypeMan *type, bool flagCarried) {
  ManBounds bounds;
  bounds.flag = flagCarried;
  bounds.k = type ? GetMoveValue(moves, *type, &MoveInfoMan::_boundingSphere, 0.0f) : 0.0f;
  const int posture = type ? moves.GetUpDegree(*type) : moves._defaultUpDegree;
  const bool low = posture == PostureDead || (posture >= PostureLyingFirst && posture <= PostureLyingLast);
  bounds.tall = !low || moves._queue.Size() > 0;
  return bounds;
}

float ManBounds::CollisionRadius() const {
  if (flag) return 3;
  return k > 1 ? 2 * k : 2;
}

float ManBounds::LevelSphere(Vector3P &center, float &radius, const Matrix4P &transform, float scale) const {
  center = transform.Position();
  radius = scale * (flag ? 3.0f : 2.0f);
  return radius;
}

float ManBounds::CollisionBox(Vector3P (&minMax)[2]) const {
  if (flag) {
    minMax[0] = Vector3P(-2, -0.5f, -2);
    minMax[1] = Vector3P(2, 3.5f, 2);
    return 3;
  }
  minMax[0] = Vector3P(-0.8f, -0.1f, -1.15f);
  minMax[1] = Vector3P(0.8f, tall ? 1.9f : 0.8f, 1.05f);
  if (k > 1) {
    ScaleBoxAboutItsCentre(minMax, k);
    return 2 * k;
  }
  return 2;
}

float ManBounds::CoreBox(Vector3P &center, Vector3P (&minMax)[2]) const {
  minMax[0] = Vector3P(-0.48f, -0.06f, -0.69f);
  minMax[1] = Vector3P(0.48f, tall ? 1.14f : 0.48f, 0.63f);
  center = tall ? Vector3P(0, 0.9f, 0) : Vector3P(0, 0.35f, 0);
  if (k > 1) {
    ScaleBoxAboutItsCentre(minMax, k);
    return k;
  }
  return 1;
}
