/*
 * Answers script questions about an object's model, state and ground, and switches lamps, fires,
 * lights, animations and engines or deletes objects. The commands narrow the script value to the
 * class they need and fall back to a neutral answer when it does not fit. The intersection query
 * is the longest path: it collects collision hits, orders them along the segment, and follows the
 * vertices of each hit component through the level's sub-skeleton to bone names. Animation and
 * vehicle deletion depend on whether the entity is local, and go through the network manager when
 * it is not.
 */
#include "lib/Commands/objectShapeCommands.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireplace.hpp"
#include "lib/Entities/lightPointEntity.hpp"
#include "lib/Entities/streetLamp.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/car.hpp"

namespace {

// The network id creator of the map's own objects, which no update message
// keeps in step: a change to one is always announced.
constexpr int32_t MapObjectCreator = 1;
// The radius a position array stands for on a road, and the height
// tolerance of the road search.
constexpr float PositionRoadSize = 0.5f;
constexpr float RoadHeightTolerance = 0.01f;

// Shared by the failure paths of SurfaceGetType, so they all answer with the same kind of value, a
// text.
GameValue ShapeEmptyText() { return GameValue(RString()); }

// PosIsOnRoad tests with this before it searches the road net, since a script can supply NaN or
// infinite coordinates.
bool RoadPositionFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// A missing object and an object of another class both come out as null, because dynamic_cast of a
// null pointer is null; callers need only one test.
template <class Type>
Type *ShapeObjectAs(const GameValue &value) {
  return dynamic_cast<Type *>(GetValueObject(value));
}

} // namespace

// ---- shape ----

GameValue ObjGetBoundingBox(GameState *, const GameValue &value) {
  // Both corners start at zero, so a missing object answers with two zero vectors rather than
  // unset numbers.
  Vector3P box[2] = {VZero, VZero};
  if (Object *object = GetValueObject(value)) object->GetBoundingBox(box);
  GameArrayType corners;
  corners.Add(ScriptArrayOf(box[0]));
  corners.Add(ScriptArrayOf(box[1]));
  return GameValue(corners);
}

GameValue ObjGetBoundingCenter(GameState *, const GameValue &value) {
  Object *object = GetValueObject(value);
  // The shape can be null for an existing object too; both cases answer with the zero vector.
  const LODShape *shape = object ? object->GetShape() : nullptr;
  return ScriptArrayOf(shape ? shape->BoundingCenter() : VZero);
}

namespace {

// One row ties the level word a script writes to the collision kind that ObjectIntersect passes
// on.
struct IntersectLevelName {
  const char *name;
  IntersectKind kind;
};
constexpr IntersectLevelName IntersectLevelNames[] = {
    {"FIRE", IntersectFire}, {"VIEW", IntersectView}, {"GEOM", IntersectGeom}, {"IFIRE", IntersectIFire}};

// The intersection kind of a level name (case ignored); IntersectNone for
// a name that names no level.
IntersectKind IntersectKindOf(const RString &name) {
  // An RString without text has null data, which stricmp must not receive; such a name matches no
  // row and ends as IntersectNone.
  for (const IntersectLevelName &entry : IntersectLevelNames)
    if (name.Data() && stricmp(name.Data(), entry.name) == 0) return entry.kind;
  return IntersectNone;
}

// The model's skeleton for the length of one query: the one it holds, else
// the bank's skeleton of its name, bound until the query ends (binding and
// releasing the held one would let it go when nothing else had bound it).
class QuerySkeleton {
public:
  explicit QuerySkeleton(LODShape *model)
      : _model(model), _bound(model->_skeleton ? nullptr : model->GetSkeleton()) {}
  // _bound is null when the model holds its own skeleton, and then nothing is released; otherwise
  // this balances the one GetSkeleton call of the constructor.
  ~QuerySkeleton() {
    if (_bound) _model->ReleaseSkeleton(_bound);
  }
  // A copy would release the same binding a second time.
  QuerySkeleton(const QuerySkeleton &) = delete;
  QuerySkeleton &operator=(const QuerySkeleton &) = delete;
  // The result can be null, so AddComponentBones tests it before use.
  const Skeleton *Get() const { return _bound ? _bound : _model->_skeleton.GetRef(); }

private:
  // Not owned: the model must outlive the query, because the destructor calls into it.
  LODShape *_model;
  Skeleton *_bound;
};

// A bone touched by the segment; the fraction is the hit's place along it and becomes a distance
// only when the result is built.
struct BoneHit {
  RStringB name;
  float fraction;
};

// Appends, for each bone the vertices of the component are bound to, the
// bone's name with the fraction unless the list names that bone already.
// Vertices past the level's bone references and level bones past its
// sub-skeleton (or naming no skeleton bone) are skipped: both come from the
// model file.
void AddComponentBones(std::vector<BoneHit> &bones, const Shape &level, const ConvexComponent &component,
                       const Skeleton *skeleton, float fraction) {
  const AutoArray<VertexBoneRef> &refs = level.BoneRefs();
  const AutoArray<int32_t> &subSkeleton = level.SubSkeleton();
  const IndexSelection &vertices = component._vertices;
  for (int v = 0; v < vertices.Size(); ++v) {
    const int vertex = vertices[v];
    if (vertex < 0 || vertex >= refs.Size() || vertex >= level.NVertex()) continue;
    const VertexBoneRef &ref = refs[vertex];
    // The count comes from the model file as well and is kept to the four entries read here: 6
    // reads four bones, -1 reads none.
    const int count = std::clamp(ref.count, 0, 4);
    for (int p = 0; p < count; ++p) {
      const int slot = ref.bones[p].index;
      // Slot 255 is skipped even where the sub-skeleton is long enough to have such an entry.
      if (slot == 255 || slot >= subSkeleton.Size()) continue;
      // Two lookups lead to the bone: the vertex names a slot of the level's sub-skeleton, and the
      // slot holds the skeleton's bone index. With a sub-skeleton of 4, 7, 9, slot 2 means bone 9.
      const int bone = subSkeleton[slot];
      if (!skeleton || bone < 0 || bone >= skeleton->NBones()) continue;
      const RStringB &name = skeleton->GetBone(bone);
      // ObjectIntersect passes hits in rising order of fraction, so the entry already listed is
      // the nearest one and a later hit on the same bone must not replace it.
      const bool known = std::any_of(bones.begin(), bones.end(), [&](const BoneHit &hit) { return hit.name == name; });
      if (!known) bones.push_back(BoneHit{name, fraction});
    }
  }
}

} // namespace

// The left operand is [object, level name], the right one [begin, end]. The answer lists [bone
// name, distance from begin] pairs, nearest first; bad operands, a missing level and a miss all
// give an empty list.
GameValue ObjectIntersect(GameState *state, const GameValue &left, const GameValue &right) {
  const GameValue empty{GameArrayType()};
  const GameArrayType &operands = left.GetArray();
  if (!CheckArraySize(state, operands, 2)) return empty;
  if (!CheckType(state, operands[0], GameObject) || !CheckType(state, operands[1], GameString)) return empty;
  const GameArrayType &ends = right.GetArray();
  if (!CheckArraySize(state, ends, 2)) return empty;
  if (!CheckType(state, ends[0], GameArray) || !CheckType(state, ends[1], GameArray)) return empty;
  Vector3P begin, end;
  if (!GetValueWorldPosition(state, begin, ends[0]) || !GetValueWorldPosition(state, end, ends[1])) return empty;

  Object *object = GetValueObject(operands[0]);
  if (!object) return empty;
  const IntersectKind kind = IntersectKindOf(operands[1].GetString());
  // Reached only with an existing object, so an unknown level name given with a null object is not
  // reported.
  if (kind == IntersectNone) {
    FailedCheck(GameStateExtSource::File, ObjectIntersectSource::UnknownLevelLine,
                ObjectIntersectSource::UnknownLevelMessage);
    return empty;
  }
  LODShape *model = object->GetShape();
  ConvexComponents *components = nullptr;
  // Also fills in components, which the hits below index; the level index later tells hits on this
  // level from others.
  const int levelIndex = object->CollisionLevel(kind, components);
  if (levelIndex < 0 || !components || components->Size() == 0) return empty;
  // level refers to the shape held by this lock, so the lock has to stay in scope until the bones
  // are collected.
  ShapeUsedLock lock(model, levelIndex);
  if (!lock) return empty;
  const Shape &level = *lock.GetShape();
  // Without bone references no vertex can be traced to a bone, so the query stops before the
  // collision test and logs the model's name.
  if (level.BoneRefs().Size() == 0) {
    LogReportLine(ObjectIntersectSource::MissingSkeletonMessage, model->GetName());
    return empty;
  }

  CollisionBuffer hits;
  object->Intersect(hits, begin, end, 0, kind);
  std::vector<int> order;
  order.reserve(size_t(hits.Size()));
  for (int i = 0; i < hits.Size(); ++i) order.push_back(i);
  // Indices are sorted and the hit buffer keeps its order. Fractions 0.7, 0.2, 0.2 give the order
  // 1, 2, 0: equal fractions stay in buffer order, which settles which bone is listed first.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return hits[a].under < hits[b].under; });

  // Bound once for all hits and released when the function returns.
  const QuerySkeleton skeleton(model);
  std::vector<BoneHit> bones;
  for (int i : order) {
    const CollisionInfo &hit = hits[i];
    // Hits on proxies belong to other models' levels.
    if (hit.object.GetRef() != object || hit.geomLevel != levelIndex) continue;
    // The component number is checked against the list before it is used as an index, and the
    // entry itself may still be null.
    if (hit.component < 0 || hit.component >= components->Size()) continue;
    const ConvexComponent *component = (*components)[hit.component];
    if (component) AddComponentBones(bones, level, *component, skeleton.Get(), hit.under);
  }

  // Turns fractions into distances: with ends 200 apart, a hit at 0.25 is reported as 50.
  const float length = begin.Distance(end);
  GameArrayType result;
  for (const BoneHit &bone : bones) {
    GameArrayType pair;
    pair.Add(GameValue(RString(bone.name.Data())));
    pair.Add(GameValue(bone.fraction * length));
    result.Add(GameValue(pair));
  }
  return GameValue(result);
}

// ---- lights and fire ----

GameValue ObjSwitchLight(GameState *, const GameValue &value, const GameValue &name) {
  auto *lamp = ShapeObjectAs<StreetLamp>(value);
  if (!lamp) return GameValue();
  const RString text = name.GetString();
  const int32_t state = GetEnumValue(LightStateNames, text.Data() ? text.Data() : "");
  // The not-found mark is no lamp state, so it is replaced before the cast; an unknown name puts
  // the lamp on automatic.
  lamp->SwitchLight(state == EnumValueNotFound ? LSAuto : LightState(state));
  return GameValue();
}

GameValue ObjLightSwitched(GameState *, const GameValue &value) {
  auto *lamp = ShapeObjectAs<StreetLamp>(value);
  // Lets a script tell an object that is no street lamp from a lamp in some state.
  if (!lamp) return GameValue(RString("ERROR"));
  const RStringB &name = GetEnumName(LightStateNames, lamp->GetLightState());
  return GameValue(RString(name.Data() ? name.Data() : ""));
}

GameValue ObjInflame(GameState *, const GameValue &value, const GameValue &burning) {
  if (auto *fireplace = ShapeObjectAs<Fireplace>(value)) fireplace->Inflame(burning.GetBool());
  return GameValue();
}

GameValue ObjInflamed(GameState *, const GameValue &value) {
  auto *fireplace = ShapeObjectAs<Fireplace>(value);
  return GameValue(fireplace ? fireplace->IsBurning() : false);
}

GameValue LightSetBrightness(GameState *, const GameValue &value, const GameValue &brightness) {
  auto *entity = ShapeObjectAs<LightPointEntity>(value);
  // NaN or an infinite number leaves the light's present brightness as it is.
  const float b = brightness.GetScalar();
  // The light stores the number times its brightness scale (50).
  if (entity && entity->GetLight() && std::isfinite(b)) entity->GetLight()->SetBrightness(b);
  return GameValue();
}

GameValue LightDetachObject(GameState *, const GameValue &value) {
  auto *entity = ShapeObjectAs<LightPointEntity>(value);
  if (!entity) return GameValue();
  // A light point follows the object it was attached to as a light, or as
  // an entity; it is let go from either.
  entity->DetachLight();
  entity->Detach();
  return GameValue();
}

// ---- state ----

GameValue ObjGetScudState(GameState *, const GameValue &value) {
  const Car *car = CastToCar(GetValueObject(value));
  return GameValue(car ? car->GetScudState() : 0.0f);
}

GameValue ObjList(GameState *, const GameValue &value) {
  auto *trigger = ShapeObjectAs<Detector>(value);
  if (!trigger) return GameValue(GameArrayType());
  // A copy: the trigger's own list changes with its next scan.
  const GameArrayType &list = trigger->GetList().GetArray();
  GameArrayType copy;
  // The final size is known, so room is made once before the elements are added.
  copy.Realloc(list.Size());
  for (int i = 0; i < list.Size(); ++i) copy.Add(list[i]);
  return GameValue(copy);
}

GameValue ObjHideBody(GameState *, const GameValue &value) {
  if (auto *person = ShapeObjectAs<Person>(value)) person->HideBody();
  return GameValue();
}

GameValue ObjIsMarked(GameState *, const GameValue &value) {
  auto *entity = ShapeObjectAs<EntityAI>(value);
  // The mark is looked up in the weapon pool, not on the entity.
  return GameValue(entity ? WeaponPool::IsMarkedForCollection(entity) : false);
}

GameValue ObjAnimate(GameState *state, const GameValue &value, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameScalar)) return GameValue();
  auto *entity = ShapeObjectAs<Entity>(value);
  const float phase = array[1].GetScalar();
  if (!entity || !std::isfinite(phase)) return GameValue();
  const RString name = array[0].GetString();
  const bool local = entity->IsLocal();
  if (local) entity->SetAnimationPhase(name.Data() ? name.Data() : "", phase);
  // A local map object takes both steps: it is set here and then announced. Another local entity
  // is only set here, and an entity that is not local is only asked for, leaving this machine's
  // phase untouched for now.
  if (!local || entity->GetNetworkId().creator == MapObjectCreator)
    NetworkManager::GetInstance().AskForAnimationPhase(entity, name, phase);
  return GameValue();
}

GameValue ObjAnimationPhase(GameState *, const GameValue &value, const GameValue &name) {
  auto *entity = ShapeObjectAs<Entity>(value);
  if (!entity) return GameValue(0.0f);
  const RString text = name.GetString();
  return GameValue(entity->GetAnimationPhase(text.Data() ? text.Data() : ""));
}

GameValue VehIsEngineOn(GameState *, const GameValue &value) {
  auto *entity = ShapeObjectAs<EntityAI>(value);
  return GameValue(entity ? entity->IsEngineOn() : false);
}

GameValue VehEngineOn(GameState *, const GameValue &value, const GameValue &on) {
  auto *entity = ShapeObjectAs<EntityAI>(value);
  if (!entity) return GameValue();
  if (on.GetBool()) entity->EngineOn();
  else entity->EngineOff();
  return GameValue();
}

GameValue VehGetCameraInterest(GameState *, const GameValue &value) {
  auto *entity = ShapeObjectAs<EntityAIFull>(value);
  return GameValue(entity ? entity->GetCameraInterest() : 0.0f);
}

GameValue VehSetCameraInterest(GameState *, const GameValue &value, const GameValue &interest) {
  auto *entity = ShapeObjectAs<EntityAIFull>(value);
  // A nil number reads as 0.
  const float number = interest.GetScalar();
  // A number that is not finite leaves the old interest in place.
  if (entity && std::isfinite(number)) entity->SetCameraInterest(number);
  return GameValue();
}

// ---- the ground under a position ----

GameValue SurfaceGetType(GameState *state, const GameValue &position) {
  const GameArrayType &array = position.GetArray();
  // Both [x, z] and [x, z, height] are accepted, but the error names 2 as the expected size.
  if (array.Size() != 2 && array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 2);
    return ShapeEmptyText();
  }
  // The unused third element is checked too, so [10, 20, "a"] is refused.
  for (int i = 0; i < array.Size(); ++i) {
    if (!CheckType(state, array[i], GameScalar)) return ShapeEmptyText();
  }
  // The second script number is the landscape's z, since script positions put the height last; the
  // height is not read.
  const float x = array[0].GetScalar(), z = array[1].GetScalar();
  // The terrain's cell indices are undefined for a coordinate that is no
  // number.
  if (!GLandscape || !std::isfinite(x) || !std::isfinite(z)) return ShapeEmptyText();
  Texture *texture = nullptr;
  // Called for the texture it hands back; the returned height is dropped.
  GLandscape->SurfaceYExt(x, z, nullptr, nullptr, &texture);
  // Ground without a texture, or a texture without surface data, gives the empty text.
  const SurfaceInfo *surface = texture ? texture->GetSurface() : nullptr;
  return surface ? GameValue(surface->_name) : ShapeEmptyText();
}

GameValue PosIsOnRoad(GameState *state, const GameValue &where) {
  Vector3P position;
  // Stays in force for a position array; an object replaces it with the radius of its own shape.
  float size = PositionRoadSize;
  if (where.GetType() == GameObject) {
    Object *object = GetValueObject(where);
    if (!object) return GameValue(false);
    position = object->GetWorldPosition();
    const LODShape *shape = object->GetShape();
    // An object without a shape is searched for as a point, with radius 0.
    size = shape ? shape->_boundingSphere : 0.0f;
  } else if (!GetAbsPos(state, position, where)) {
    return GameValue(false);
  }
  const RoadNet *roads = GLandscape ? GLandscape->GetRoadNet() : nullptr;
  // The object's position and radius are tested here as well as a script's numbers, so both
  // branches meet the same conditions before the search.
  if (!roads || !RoadPositionFinite(position) || !std::isfinite(size)) return GameValue(false);
  return GameValue(roads->FindRoadAt(position, size, RoadHeightTolerance) != nullptr);
}

// ---- removal ----

GameValue CollectionDelete(GameState *, const GameValue &value) {
  Object *object = GetValueObject(value);
  // Unlike VehDelete, this takes any kind of object and does not ask whether it is local.
  if (object && GLandscape) GLandscape->RemoveObject(object);
  return GameValue();
}

GameValue VehDelete(GameState *, const GameValue &value) {
  auto *entity = ShapeObjectAs<Entity>(value);
  if (!entity) return GameValue();
  // Only a local entity is deleted directly; otherwise a request is sent. Code added after this
  // must not count on the entity still existing.
  if (entity->IsLocal()) DeleteLocalVehicle(entity);
  else NetworkManager::GetInstance().AskForDeleteVehicle(entity);
  return GameValue();
}
