#include "lib/Commands/gameGeometryCommands.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/world.hpp"

namespace {

// The distance of an operand that names no point.
constexpr float NoDistance = 1e10f;
// The priority with which nearObjectsReady asks for the squares' objects.
constexpr int ObjectsReadyPriority = 10;


GameValue ScriptZeroArray() { return ScriptArrayOf(VZero); }

float GeometrySurfaceY(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWaterExt(x, z) : 0.0f; }

// The world point of a distance operand: an object's world position, else
// a script position read as a world position.
bool DistancePoint(GameState *state, const GameValue &value, Vector3P &point) {
  if (value.GetType() == GameObject) {
    Object *object = GetValueObject(value);
    if (!object) return false;
    point = object->GetWorldPosition();
    return true;
  }
  return GetValueWorldPosition(state, point, value);
}

// The direction of the first slot of the holder whose weapon has the name.
template <class Holder>
bool FindWeaponDirection(const Holder &holder, const TurretContext &context, const char *name, Vector3P &direction) {
  if (!context._weapons) return false;
  const WeaponsState &weapons = *context._weapons;
  for (int i = 0; i < weapons.CountSlots(); ++i) {
    const WeaponType *weapon = weapons.GetSlot(i)._weapon.GetRef();
    if (!weapon || stricmp(weapon->GetName().Data() ? weapon->GetName().Data() : "", name) != 0) continue;
    direction = holder.GetWeaponDirection(context, i);
    return true;
  }
  return false;
}

// The first special level, in the order selectionPosition searches them,
// whose data is in memory now; -1 when none is. A level that is streamed
// out is skipped: this runs every frame in some missions and must not load.
int FirstLoadedSpecialLevel(const LODShape &shape) {
  static constexpr SpecialLevel Order[] = {SLMemory, SLGeometry, SLFireGeometry, SLLandContact, SLHitpoints};
  for (SpecialLevel kind : Order) {
    const int level = shape.SpecialIndex(kind);
    if (level < 0 || level >= shape.NLevels()) continue;
    const ShapeRef *ref = shape.LevelRef(level);
    if (ref && ref->IsLoaded() && ref->GetShape()) return level;
  }
  return -1;
}

// The road object of an element, its link locked while it is read.
Object *ReadRoadObject(RoadLink &element) {
  auto &link = element.GetObjectLink();
  link.Lock();
  Object *object = link.GetLink();
  link.Unlock();
  return object;
}

} // namespace

// ---- directions ----

GameValue ObjGetVectorUp(GameState *, const GameValue &object) {
  const Object *o = GetValueObject(object);
  return o ? ScriptArrayOf(o->Transform().DirectionUp()) : ScriptZeroArray();
}

GameValue ObjGetVectorDir(GameState *, const GameValue &object) {
  const Object *o = GetValueObject(object);
  return o ? ScriptArrayOf(o->Transform().Direction()) : ScriptZeroArray();
}

GameValue ObjGetWeaponDirection(GameState *, const GameValue &object, const GameValue &weapon) {
  Object *o = GetValueObject(object);
  const RString name = weapon.GetString();
  const char *text = name.Data() ? name.Data() : "";
  Vector3P direction;
  TurretContext context;
  // Soldiers carry their weapons themselves; every other armed entity has a
  // primary gunner's holder.
  if (auto *full = dynamic_cast<EntityAIFull *>(o)) {
    if (full->FindPrimaryTurret(context) && FindWeaponDirection(*full, context, text, direction))
      return ScriptArrayOf(direction);
  } else if (const Person *person = CastToPerson(o)) {
    if (person->FindTurretByGunner(person, context) && FindWeaponDirection(*person, context, text, direction))
      return ScriptArrayOf(direction);
  }
  return ScriptZeroArray();
}

// ---- distances and model space ----

GameValue ObjDistance(GameState *state, const GameValue &left, const GameValue &right) {
  Vector3P a, b;
  if (!DistancePoint(state, left, a)) return GameValue(NoDistance);
  if (!DistancePoint(state, right, b)) return GameValue(NoDistance);
  return GameValue(a.Distance(b));
}

GameValue ObjGetSelectionPosition(GameState *, const GameValue &object, const GameValue &selection) {
  const Object *o = GetValueObject(object);
  const LODShape *shape = o ? o->GetShape() : nullptr;
  if (!shape) return ScriptZeroArray();
  const int level = FirstLoadedSpecialLevel(*shape);
  if (level < 0) return ScriptZeroArray();
  const RString name = selection.GetString();
  const int index = shape->PointIndex(level, name.Data() ? name.Data() : "");
  if (index < 0) return ScriptZeroArray();
  Vector3P point;
  o->AnimatePoint(point, level, index);
  return ScriptArrayOf(point);
}

GameValue ObjModelToWorld(GameState *state, const GameValue &object, const GameValue &point) {
  const Object *o = GetValueObject(object);
  if (!o) return ScriptZeroArray();
  Vector3P model;
  if (!GetValuePosition(point, state, model)) return ScriptZeroArray();
  const Vector3P world = o->Transform().FastTransform(model);
  return ScriptArrayOf(Vector3P(world.X(), world.Y() - GeometrySurfaceY(world.X(), world.Z()), world.Z()));
}

GameValue ObjWorldToModel(GameState *state, const GameValue &object, const GameValue &position) {
  const Object *o = GetValueObject(object);
  if (!o) return ScriptZeroArray();
  Vector3P world;
  if (!GetValueWorldPosition(state, world, position)) return ScriptZeroArray();
  // The frame's inverse, which the frame keeps and refreshes after a move.
  Matrix4P inverse;
  o->GetInvTransform(inverse);
  return ScriptArrayOf(inverse.FastTransform(world));
}

// ---- roads and object squares ----

namespace {

// Visits, square x outer and z inner and each square's objects in list
// order, every object within the radius (3D, an object exactly on it
// included) of the centre in the squares the circle can touch. Each
// square's list is in use only while it is visited. A NaN centre or radius
// visits nothing.
template <class Visit>
void ForEachObjectNear(const Vector3P &center, float radius, Visit visit) {
  if (!GLandscape) return;
  const float r2 = radius * radius;
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, center, center, radius);
  for (int x = xMin; x <= xMax; ++x) {
    for (int z = zMin; z <= zMax; ++z) {
      const ObjectListUsed list = GLandscape->UseObjects(x, z);
      for (int i = 0; i < list.Size(); ++i) {
        Object *object = list[i];
        if (object && object->Position().Distance2(center) <= r2) visit(object);
      }
    }
  }
}

// The entity type of the class name (loaded when it is not yet); null for
// an empty name or a class the configuration lacks.
Ref<EntityType> NearQueryType(const RString &name) {
  return VehicleTypes().New(name.Data() ? name.Data() : "");
}

GameValue TrimmedArray(GameArrayType &array) {
  array.Realloc(array.Size());
  return GameValue(array);
}

} // namespace

GameValue GetNearRoads(GameState *state, const GameValue &position, const GameValue &radius) {
  GameArrayType roads;
  Vector3P center;
  if (!GetValueWorldPosition(state, center, position)) return GameValue(roads);
  ForEachObjectNear(center, radius.GetScalar(), [&roads](Object *object) {
    if (object->GetObjectType() == Object::Network) roads.Add(GameValueExt(object));
  });
  return TrimmedArray(roads);
}

GameValue GetNearObjects(GameState *state, const GameValue &position, const GameValue &radiusOrTyped) {
  GameArrayType found;
  Vector3P center;
  if (!GetValueWorldPosition(state, center, position)) return GameValue(found);
  Ref<EntityType> kind;
  float radius = 0;
  if (radiusOrTyped.GetType() == GameArray) {
    const GameArrayType &array = radiusOrTyped.GetArray();
    if (array.Size() != 2) {
      state->SetError(EvalDim, array.Size(), 2);
      return GameValue(found);
    }
    if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameScalar)) return GameValue(found);
    kind = NearQueryType(array[0].GetString());
    if (!kind) return GameValue(found);
    radius = array[1].GetScalar();
  } else {
    radius = radiusOrTyped.GetScalar();
  }
  ForEachObjectNear(center, radius, [&found, &kind](Object *object) {
    const EntityType *type = object->GetType();
    if (type && (!kind || type->IsKindOf(kind.GetRef()))) found.Add(GameValueExt(object));
  });
  return TrimmedArray(found);
}

GameValue GetNearestObjects(GameState *state, const GameValue &operand) {
  GameArrayType found;
  const GameArrayType &args = operand.GetArray();
  if (args.Size() != 3) {
    state->SetError(EvalDim, args.Size(), 3);
    return GameValue(found);
  }
  Vector3P center;
  if (!GetValueWorldPosition(state, center, args[0])) return GameValue(found);
  if (!CheckType(state, args[1], GameArray)) return GameValue(found);
  // An entry whose class gives no type stays, and matches nothing.
  AutoArray<Ref<EntityType>> kinds;
  for (const GameValue &name : args[1].GetArray()) {
    if (!CheckType(state, name, GameString)) return GameValue(found);
    kinds.Add(NearQueryType(name.GetString()));
  }
  if (!CheckType(state, args[2], GameScalar)) return GameValue(found);
  // Any object without a filter; with one, an AI entity of a kind of a
  // listed type.
  const auto taken = [&kinds](Object *object) {
    if (kinds.Size() == 0) return true;
    if (!DynCastEntityAI(object)) return false;
    const EntityType *type = object->GetType();
    if (!type) return false;
    for (const Ref<EntityType> &kind : kinds)
      if (kind && type->IsKindOf(kind.GetRef())) return true;
    return false;
  };
  // The values are made while the walk is at each object; then they are
  // put nearest first by the horizontal distance, the order of equal
  // distances left to the sort.
  GameArrayType walked;
  std::vector<std::pair<float, int>> order;
  ForEachObjectNear(center, args[2].GetScalar(), [&](Object *object) {
    if (!taken(object)) return;
    const float dx = object->Position().X() - center.X(), dz = object->Position().Z() - center.Z();
    order.emplace_back(dx * dx + dz * dz, walked.Size());
    walked.Add(GameValueExt(object));
  });
  std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  found.Realloc(walked.Size());
  for (const auto &[distance2, index] : order) found.Add(walked[index]);
  return GameValue(found);
}

GameValue AmbLifeSelectBestPlaces(GameState *state, const GameValue &operand) {
  GameArrayType result;
  if (operand.GetType() != GameArray) return GameValue(result);
  const GameArrayType &args = operand.GetArray();
  if (!CheckArraySize(state, args, 5)) return GameValue(result);
  if (!CheckType(state, args[1], GameScalar) || !CheckType(state, args[2], GameString) ||
      !CheckType(state, args[3], GameScalar) || !CheckType(state, args[4], GameScalar))
    return GameValue(result);
  Vector3P centre;
  if (!GetValueWorldPosition(state, centre, args[0])) return GameValue(result);
  const int sources = RoundToInt(args[4].GetScalar());
  AutoArray<BestPlace> places;
  if (!SelectBestPlaces(places, centre, args[1].GetScalar(), args[2].GetString(), args[3].GetScalar()))
    return GameValue(result);
  const int count = std::min(std::max(sources, 0), places.Size());
  for (int i = 0; i < count; ++i) {
    GameArrayType position;
    position.Add(GameValue(places[i].position.X()));
    position.Add(GameValue(places[i].position.Z()));
    GameArrayType place;
    place.Add(GameValue(position));
    place.Add(GameValue(places[i].value));
    result.Add(GameValue(place));
  }
  return GameValue(result);
}

GameValue GetConnectedRoads(GameState *, const GameValue &road) {
  GameArrayType roads;
  Object *object = GetValueObject(road);
  if (!object) return GameValue(roads);
  const RoadNet *net = GLandscape ? GLandscape->GetRoadNet() : nullptr;
  const Vector3P position = object->GetWorldPosition();
  if (RoadList *list = net ? net->GetListAt(position.X(), position.Z()) : nullptr) {
    for (int i = 0; i < list->Size(); ++i) {
      RoadLink *element = (*list)[i];
      if (!element || ReadRoadObject(*element) != object) continue;
      for (int c = 0; c < element->NConnections(); ++c) {
        RoadLink *connected = element->Connection(c);
        if (!connected) continue;
        roads.Add(GameValueExt(ReadRoadObject(*connected)));
      }
      return GameValue(roads);
    }
  }
  LogReportLine("%s", GameGeometryCommandsSource::RoadNotFoundMessage);
  return GameValue(roads);
}

GameValue GetNearObjectsReady(GameState *state, const GameValue &position, const GameValue &radius) {
  Vector3P center;
  if (!GetValueWorldPosition(state, center, position)) return GameValue(true);
  if (!GLandscape) return GameValue(true);
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, center, center, radius.GetScalar());
  bool ready = true;
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z)
      // Every square is asked, so that each one not ready is requested.
      if (GLandscape->ObjectListReady(ObjectsReadyPriority, x, z) == 0) ready = false;
  return GameValue(ready);
}

namespace {
// The land square index of the coordinate, rounded down and held within a
// square of the map's edges so that it converts to an int; the readiness
// test clamps it to the map.
int LandSquareIndex(float coordinate, float invGrid, int range) {
  const float index = std::floor(coordinate * invGrid);
  return int(std::clamp(index, -2.0f, float(range) + 2.0f));
}
} // namespace

GameValue FindEmptyAreaReady(GameState *state, const GameValue &center, const GameValue &area) {
  Vector3P c;
  if (!GetValueWorldPosition(state, c, center)) return GameValue(true);
  const GameArrayType &args = area.GetArray();
  if (!CheckArraySize(state, args, 2)) return GameValue(true);
  if (!CheckType(state, args[0], GameScalar) || !CheckType(state, args[1], GameScalar)) return GameValue(true);
  const float d = args[0].GetScalar() + args[1].GetScalar();
  if (!GLandscape || !GWorld) return GameValue(true);
  if (!std::isfinite(c.X()) || !std::isfinite(c.Z()) || !std::isfinite(d)) return GameValue(true);
  const float inv = GLandscape->GetInvLandGrid();
  const int range = GLandscape->GetLandRange();
  // Widened by one square on every side; the test's ranges end before
  // their last index and are clamped to the map there.
  const int x0 = LandSquareIndex(c.X() - d, inv, range) - 1, x1 = LandSquareIndex(c.X() + d, inv, range) + 2;
  const int z0 = LandSquareIndex(c.Z() - d, inv, range) - 1, z1 = LandSquareIndex(c.Z() + d, inv, range) + 2;
  return GameValue(GWorld->AreLandSquaresReady(x0, x1, z0, z1, true));
}

// ---- the entity search ----

GameValue GetNearEntities(GameState *state, const GameValue &position, const GameValue &range) {
  GameArrayType found;
  Vector3P center;
  if (!GetValueWorldPosition(state, center, position)) return GameValue(found);
  AutoArray<Ref<EntityType>> kinds;
  AutoArray<const EntityType *> types;
  float radius = 0;
  if (range.GetType() == GameArray) {
    const GameArrayType &args = range.GetArray();
    if (args.Size() != 2) {
      state->SetError(EvalDim, args.Size(), 2);
      return GameValue(found);
    }
    const auto keep = [&kinds, &types](const GameValue &name) {
      Ref<EntityType> kind = NearQueryType(name.GetType() == GameString ? name.GetString() : RString());
      if (!kind) return;
      types.Add(kind.GetRef());
      kinds.Add(kind);
    };
    if (args[0].GetType() == GameString) {
      keep(args[0]);
    } else if (args[0].GetType() == GameArray) {
      for (const GameValue &name : args[0].GetArray()) keep(name);
    } else {
      CheckType(state, args[0], GameArray);
      return GameValue(found);
    }
    if (types.Size() == 0 || !CheckType(state, args[1], GameScalar)) return GameValue(found);
    radius = args[1].GetScalar();
  } else {
    radius = range.GetScalar();
  }
  if (GWorld) GWorld->ForEachVehicle(NearEntitiesFunc(found, types, center, radius));
  return TrimmedArray(found);
}

NearEntitiesFunc::NearEntitiesFunc(GameArrayType &result, const AutoArray<const EntityType *> &types,
                                   const Vector3P &center, float radius)
    : _result(result), _types(types), _static(GWorld ? GWorld->GetStaticType() : nullptr), _center(center),
      _radius2(radius * radius) {}

bool NearEntitiesFunc::operator()(Object *entity) const {
  if (!entity || entity->Transform().Position().Distance2(_center) > _radius2) return false;
  if (entity->GetIsDestroyed() || entity->IsDestroyed()) return false;
  EntityAI *ai = CastToEntityAI(entity);
  if (!ai) return false;
  const EntityType *type = ai->GetEntityType();
  if (_static && type && type->IsKindOf(_static)) return false;
  if (_types.Size() > 0) {
    bool listed = false;
    for (const EntityType *wanted : _types)
      if (type && wanted && type->IsKindOf(wanted)) {
        listed = true;
        break;
      }
    if (!listed) return false;
  }
  _result.Add(GameValueExt(static_cast<Object *>(ai)));
  return false;
}

bool VehiclesFunc::operator()(Object *entity) const {
  EntityAI *ai = CastToEntityAI(entity);
  if (ai && !CastToPerson(ai)) _result.Add(GameValueExt(static_cast<Object *>(ai)));
  return false;
}

GameValue GetVehicles(GameState *) {
  GameArrayType result;
  if (GWorld) GWorld->ForEachVehicle(VehiclesFunc(result));
  result.Realloc(result.Size());
  return GameValue(result);
}
