#include "lib/Commands/objectShapeCommands.hpp"

#include <cmath>

#include "El/Enum/enumNames.hpp"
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

GameValue ShapeEmptyText() { return GameValue(RString()); }

bool RoadPositionFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

template <class Type>
Type *ShapeObjectAs(const GameValue &value) {
  return dynamic_cast<Type *>(GetValueObject(value));
}

} // namespace

// ---- shape ----

GameValue ObjGetBoundingBox(GameState *, const GameValue &value) {
  Vector3P box[2] = {VZero, VZero};
  if (Object *object = GetValueObject(value)) object->GetBoundingBox(box);
  GameArrayType corners;
  corners.Add(ScriptArrayOf(box[0]));
  corners.Add(ScriptArrayOf(box[1]));
  return GameValue(corners);
}

GameValue ObjGetBoundingCenter(GameState *, const GameValue &value) {
  Object *object = GetValueObject(value);
  const LODShape *shape = object ? object->GetShape() : nullptr;
  return ScriptArrayOf(shape ? shape->BoundingCenter() : VZero);
}

// ---- lights and fire ----

GameValue ObjSwitchLight(GameState *, const GameValue &value, const GameValue &name) {
  auto *lamp = ShapeObjectAs<StreetLamp>(value);
  if (!lamp) return GameValue();
  const RString text = name.GetString();
  const int32_t state = GetEnumValue(LightStateNames, text.Data() ? text.Data() : "");
  lamp->SwitchLight(state == EnumValueNotFound ? LSAuto : LightState(state));
  return GameValue();
}

GameValue ObjLightSwitched(GameState *, const GameValue &value) {
  auto *lamp = ShapeObjectAs<StreetLamp>(value);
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
  if (entity && std::isfinite(number)) entity->SetCameraInterest(number);
  return GameValue();
}

// ---- the ground under a position ----

GameValue SurfaceGetType(GameState *state, const GameValue &position) {
  const GameArrayType &array = position.GetArray();
  if (array.Size() != 2 && array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 2);
    return ShapeEmptyText();
  }
  for (int i = 0; i < array.Size(); ++i) {
    if (!CheckType(state, array[i], GameScalar)) return ShapeEmptyText();
  }
  const float x = array[0].GetScalar(), z = array[1].GetScalar();
  // The terrain's cell indices are undefined for a coordinate that is no
  // number.
  if (!GLandscape || !std::isfinite(x) || !std::isfinite(z)) return ShapeEmptyText();
  Texture *texture = nullptr;
  GLandscape->SurfaceYExt(x, z, nullptr, nullptr, &texture);
  const SurfaceInfo *surface = texture ? texture->GetSurface() : nullptr;
  return surface ? GameValue(surface->_name) : ShapeEmptyText();
}

GameValue PosIsOnRoad(GameState *state, const GameValue &where) {
  Vector3P position;
  float size = PositionRoadSize;
  if (where.GetType() == GameObject) {
    Object *object = GetValueObject(where);
    if (!object) return GameValue(false);
    position = object->GetWorldPosition();
    const LODShape *shape = object->GetShape();
    size = shape ? shape->_boundingSphere : 0.0f;
  } else if (!GetAbsPos(state, position, where)) {
    return GameValue(false);
  }
  const RoadNet *roads = GLandscape ? GLandscape->GetRoadNet() : nullptr;
  if (!roads || !RoadPositionFinite(position) || !std::isfinite(size)) return GameValue(false);
  return GameValue(roads->FindRoadAt(position, size, RoadHeightTolerance) != nullptr);
}

// ---- removal ----

GameValue CollectionDelete(GameState *, const GameValue &value) {
  Object *object = GetValueObject(value);
  if (object && GLandscape) GLandscape->RemoveObject(object);
  return GameValue();
}

GameValue VehDelete(GameState *, const GameValue &value) {
  auto *entity = ShapeObjectAs<Entity>(value);
  if (!entity) return GameValue();
  if (entity->IsLocal()) DeleteLocalVehicle(entity);
  else NetworkManager::GetInstance().AskForDeleteVehicle(entity);
  return GameValue();
}
