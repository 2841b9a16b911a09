// The car's drawing: the wound textures of its damage, the licence plates,
// the carried rocket at the "scud" proxies and the car's frame lowered onto
// its springs at rest.
#include <algorithm>

#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/glob.hpp"

namespace {

// The launcher state from which the burning rocket is made ready, from
// which it burns, and at which it has gone.
constexpr float CarRocketPrepareFire = 1.9f;
constexpr float CarRocketFire = 3.0f;
constexpr float CarRocketGone = 4.0f;

float CarDrawDistance2(const Vector3P &position) {
  return GScene ? position.Distance2(GScene->GetCameraPosition()) : 0.0f;
}

int CarDrawLevelFor(const LODShape *model, float distance2) {
  if (!model) return LODShape::NoLevel;
  return GScene ? GScene->ObjectLevel(model, distance2) : 0;
}

} // namespace

int Car::GetDamageTextureSet() const {
  if (!_carType) return 0;
  return WoundSetOfDamage(_carType->GetHitBody(), _carType->GetHitLGlass(), _carType->GetHitRGlass());
}

void Car::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (_carType)
    ApplyWoundSet(context, level, distance2, _carType->GetWoundsHalf(), _carType->GetWoundsFull(),
                  GetDamageTextureSet());
  TankOrCar::Animate(context, level, skinned, parent, distance2);
}

void Car::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
               float distance2, const Matrix4P &transform, SortObject *entry) {
  TankOrCar::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
  if (_carType) DrawPlateText(_carType->GetPlates(), level, transform, _plateNumber);
}

LODShapeWithShadow *Car::GetRocketModelToDraw() const {
  if (!_carType || _scudState >= CarRocketGone) return nullptr;
  return _scudState >= CarRocketFire ? _carType->GetScudModelFire() : _carType->GetScudModel();
}

void Car::DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                      const DrawParameters &dp, SortObject *entry) {
  LODShapeWithShadow *rocket = GetRocketModelToDraw();
  const ProxyObjectTypedBuffer *proxies = _carType ? _carType->GetProxyObjects() : nullptr;
  if (rocket && proxies && GScene) {
    LODShapeWithShadow *burning = _carType->GetScudModelFire();
    const int clipFlags = entry ? entry->_clipFlags : 63;
    Object *root = entry && entry->_root ? entry->_root.GetRef() : this;
    const AutoArray<int> &indices = _carType->GetScudProxies(level);
    for (int i = 0; i < indices.Size(); ++i) {
      const ProxyObjectTyped *proxy = proxies->Get(level, indices[i]);
      if (!proxy || !proxy->obj) continue;
      const Matrix4P transform = parentTransform * GetProxyTransform(level, indices[i], *proxy->obj);
      const float distance2 = CarDrawDistance2(transform.Position());
      // The burning rocket is loaded before the launch needs it.
      if (_scudState >= CarRocketPrepareFire && burning && burning != rocket)
        PrepareDrawnModelLevel(burning, CarDrawLevelFor(burning, distance2), distance2);
      const int rocketLevel = CarDrawLevelFor(rocket, distance2);
      if (rocketLevel < 0 || rocketLevel == LODShape::NoLevel) continue;
      // Drawn through an object of its own for this frame's draw list only;
      // it never enters the world.
      Ref<Object> drawn = new Object(rocket, CreateObjectId{});
      drawn->SetTransform(transform);
      GScene->AddProxyForDrawing(drawn, drawn, rocketLevel, rocketLevel, clipFlags, distance2, transform, root);
    }
  }
  TankOrCar::DrawProxies(context, level, parentTransform, dp, entry);
}

Matrix4P Car::GetVisualTransform() const {
  Matrix4P transform = Transform();
  if (!_carType) return transform;
  AutoArray<float> rest;
  _carType->GetDampers().InitPositions(rest);
  if (rest.Size() == 0) return transform;
  // Every spring of the set rests at the same offset.
  transform.SetPosition(transform.Position() + transform.DirectionUp() * rest[0]);
  return transform;
}
