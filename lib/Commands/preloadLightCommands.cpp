// Model preloading asked by scripts, and the point lights scripts set up.
#include "lib/Commands/preloadLightCommands.hpp"

#include <cmath>

#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/lightPointEntity.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

namespace preloadlight {

// Nearer than this a model is asked for as at this distance.
constexpr float NearestPreloadDistance = 0.1f;
// The priority of the model loads a type preload asks for.
constexpr int TypePreloadPriority = 100;

// The object's model level locked and animated for the time the readiness
// tests run: whichever way the tests end, the object de-animates the level
// before the lock goes.
class AnimatedLevel {
public:
  AnimatedLevel(Object &object, LODShape *model, int level, float distance2)
      : _object(object), _level(level), _lock(model, level), _context(_storage) {
    if (_lock) _object.Animate(_context, _level, false, nullptr, distance2);
  }
  ~AnimatedLevel() {
    if (_lock) _object.Deanimate(_level, false);
  }
  AnimatedLevel(const AnimatedLevel &) = delete;
  AnimatedLevel &operator=(const AnimatedLevel &) = delete;

  Shape *GetShape() const { return _lock.GetShape(); }
  const AnimationContext &GetContext() const { return _context; }

private:
  Object &_object;
  int _level;
  ShapeUsedLock _lock;
  AnimationContextStorage _storage;
  AnimationContext _context;
};

bool PreloadObject(Object &object, float distance2) {
  LODShape *model = object.GetShape();
  const auto *scene = dynamic_cast<const Scene *>(GScene);
  if (!model || !scene) return true;
  // Asking for the level starts loading it when it is not there yet.
  const int level = scene->LevelFromDistance(model, distance2, object.Scale());
  if (level == LODShape::NoLevel) return true;
  if (level < 0 || level >= model->NLevels()) return false;
  AnimatedLevel animated(object, model, level, distance2);
  Shape *shape = animated.GetShape();
  if (!shape) return false;
  if (!model->PrepareVertexBuffer(level)) return false;
  if (shape->PrepareTextures(distance2, &animated.GetContext()) > 0) return false;
  return object.PreloadLevelTextures(level, distance2);
}

// [r, g, b], three numbers that are all finite; DIM (count, 3) or TYPE
// reported for a malformed array.
bool ReadLightColor(GameState *state, const GameValue &value, Color &color) {
  const GameArrayType &array = value.GetArray();
  if (!CheckArraySize(state, array, 3)) return false;
  for (int i = 0; i < 3; ++i)
    if (!CheckType(state, array[i], GameScalar)) return false;
  const float r = array[0].GetScalar(), g = array[1].GetScalar(), b = array[2].GetScalar();
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return false;
  color = Color(r, g, b, 1.0f);
  return true;
}

LightPoint *LightOf(const GameValue &value) {
  auto *entity = dynamic_cast<LightPointEntity *>(GetValueObject(value));
  return entity ? entity->GetLight() : nullptr;
}

} // namespace preloadlight

GameValue VehPreload(GameState *, const GameValue &distance, const GameValue &object) {
  float d = distance.GetScalar();
  // A distance that is no number names nothing to wait for.
  if (std::isnan(d)) return GameValue(true);
  if (d < preloadlight::NearestPreloadDistance) d = preloadlight::NearestPreloadDistance;
  const float distance2 = d * d;
  if (object.GetType() == GameObject) {
    Object *target = GetValueObject(object);
    return GameValue(!target || preloadlight::PreloadObject(*target, distance2));
  }
  if (object.GetType() == GameString) {
    Ref<EntityType> type = VehicleTypes().New(object.GetString().Data());
    return GameValue(!type || type->PreloadShape(preloadlight::TypePreloadPriority, distance2));
  }
  return GameValue(true);
}

GameValue LightSetColor(GameState *state, const GameValue &light, const GameValue &color) {
  Color value;
  if (!preloadlight::ReadLightColor(state, color, value)) return GameValue();
  if (LightPoint *point = preloadlight::LightOf(light)) point->SetDiffuse(value);
  return GameValue();
}

GameValue LightSetAmbient(GameState *state, const GameValue &light, const GameValue &color) {
  Color value;
  if (!preloadlight::ReadLightColor(state, color, value)) return GameValue();
  if (LightPoint *point = preloadlight::LightOf(light)) point->SetAmbient(value);
  return GameValue();
}

GameValue LightAttachObject(GameState *state, const GameValue &light, const GameValue &objectAndOffset) {
  auto *entity = dynamic_cast<LightPointEntity *>(GetValueObject(light));
  if (!entity) return GameValue();
  const GameArrayType &array = objectAndOffset.GetArray();
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameObject) || !CheckType(state, array[1], GameArray)) return GameValue();
  Object *target = GetValueObject(array[0]);
  Vector3P offset;
  if (!target || !GetValuePosition(array[1], state, offset)) return GameValue();
  if (!std::isfinite(offset.X()) || !std::isfinite(offset.Y()) || !std::isfinite(offset.Z())) return GameValue();
  entity->AttachLightTo(target, offset);
  return GameValue();
}
