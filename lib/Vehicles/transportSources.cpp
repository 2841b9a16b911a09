/*
 * Supplies the values that drive a vehicle's model animations, either from the vehicle's own state
 * or from one of its turrets. When a type's animations are set up, CreateAnimationSource turns a
 * source name into an object: the vehicle's fixed names are tried first, then the turret types'
 * names, then the base class. A turret source keeps a path of indices, built while the tree of
 * turret types is searched. GetPhase later reads the current value from the object given,
 * following that path through the live turrets. An object that is no vehicle, or a path that leads
 * nowhere, gives 0.
 */
#include "lib/Vehicles/transportSources.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Es/Strings/crt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"

namespace {

// The position of each name is its enum value, since Find casts the index; a new value needs its
// name at the same place.
constexpr const char *TransportSourceNames[AnimationSourceTransport::ValueCount] = {
    "altRadar", "altBaro", "speed", "vertSpeed", "rpm", "direction", "turretDir", "hatchDriver", "drivingWheel",
    "horizonBank", "horizonDive", "fuel", "gmeter", "gmeterx", "gmetery", "gmeterz",
};

// Metres per second squared to g.
constexpr float TransportInvGravity = 0.10197215f;

// The lowest y of the model: of its land-contact level, else of its
// geometry level, else of the whole model.
float TransportLowestY(const LODShape &model) {
  const Shape *level = model.LandContactLevel();
  if (!level) level = model.GeometryLevel();
  if (level) {
    Vector3P box[2];
    level->GetBoundingBox(box, false);
    return box[0].Y();
  }
  return model.MinBox().Y();
}

float TransportAltRadar(const Transport &vehicle) {
  const LODShapeWithShadow *model = vehicle.GetShape();
  // The lowest point on the model's vertical axis is transformed as a point, so the vehicle's tilt
  // and position both count.
  const Vector3P bottom = vehicle.Transform().FastTransform(Vector3P(0, model ? TransportLowestY(*model) : 0.0f, 0));
  if (!GLandscape) return bottom.Y();
  float surface;
  // The limit is 50 m/s squared, which saves a square root. At 40 m/s (1600) the road surface
  // counts, at 60 m/s (3600) only the ground or water.
  if (vehicle.GetSpeed().SquareSize() < 2500.0f) {
    surface = GLandscape->RoadSurfaceYAboveWater(bottom.X(), bottom.Z());
  } else {
    surface = GLandscape->SurfaceYAboveWater(bottom.X(), bottom.Z());
  }
  return bottom.Y() - surface;
}

// A world vector in the vehicle's model space.
Vector3P TransportToModel(const Transport &vehicle, const Vector3P &world) {
  Vector3P local;
  // For a pure rotation the transpose is the inverse, so no matrix has to be inverted.
  local.SetMultiplyTransposed(vehicle.Transform().Orientation(), world);
  return local;
}

// The three sources of a turret type for its path, else those of its
// nested types; null when none of the tree uses the name.
Ref<AnimationSource> TransportTurretSource(const TurretType &turret, TurretPath &path, const char *name) {
  const RStringB sourceName(name);
  // A turret's own names come before those of its nested turrets, and the first match in
  // depth-first order wins.
  if (stricmp(turret.GetAnimSourceBody().Data() ? turret.GetAnimSourceBody().Data() : "", name) == 0)
    return new AnimationSourceTurretBody(sourceName, path);
  if (stricmp(turret.GetAnimSourceGun().Data() ? turret.GetAnimSourceGun().Data() : "", name) == 0)
    return new AnimationSourceTurretGun(sourceName, path);
  if (stricmp(turret.GetAnimSourceHatch().Data() ? turret.GetAnimSourceHatch().Data() : "", name) == 0)
    return new AnimationSourceTurretHatch(sourceName, path);
  const RefArray<TurretType> &nested = turret.GetTurrets();
  for (int i = 0; i < nested.Size(); ++i) {
    // The index is on the path only during the search below it, so each sibling starts from the
    // same prefix. The first turret nested in the second one is found with the path 1, 0.
    path.Add(i);
    Ref<AnimationSource> source = TransportTurretSource(*nested[i], path, name);
    path.RemoveLast();
    if (source) return source;
  }
  return Ref<AnimationSource>();
}

} // namespace

AnimationSourceTransport::Value AnimationSourceTransport::Find(const char *name) {
  for (int i = 0; i < ValueCount; ++i)
    if (stricmp(TransportSourceNames[i], name ? name : "") == 0) return Value(i);
  return ValueCount;
}

float AnimationSourceTransport::GetPhase(const Object *obj) const {
  // The class check must come before the static_cast, which does no checking itself.
  if (!obj || !obj->IsKindOf(TransportClassToken)) return 0.0f;
  const Transport &vehicle = *static_cast<const Transport *>(obj);
  const Matrix4P &frame = vehicle.Transform();
  switch (_value) {
  case AltRadar: return TransportAltRadar(vehicle);
  case AltBaro: return frame.Position().Y();
  // The absolute value makes reversing at 5 m/s read 5.
  case Speed: return std::fabs(vehicle.GetModelSpeed().Z());
  case VertSpeed: return vehicle.GetSpeed().Y();
  case Rpm: return vehicle.GetEngineRpm();
  // The vehicle keeps no turret state yet: the primary gunner's turret
  // points where the vehicle does.
  case Direction:
  // The heading is in radians and 0 along +Z; a vehicle facing +X gives pi/2.
  case TurretDir: return std::atan2(frame.Direction().X(), frame.Direction().Z());
  case HatchDriver: return 1.0f - vehicle.GetDriverHidden();
  case DrivingWheel: return vehicle.GetDrivingWheelPos();
  case HorizonBank: {
    const Vector3P &aside = frame.DirectionAside();
    const float xz = aside.SizeXZ();
    // A side axis with no horizontal part has no defined bank here and reads 0.
    return xz < FLT_MIN ? 0.0f : std::atan2(aside.Y(), xz);
  }
  case HorizonDive: {
    // Rounding may leave the unit direction's y just outside [-1, 1].
    const float y = std::clamp(frame.Direction().Y(), -1.0f, 1.0f);
    return std::asin(y);
  }
  // The result is a fraction of the capacity passed in at creation: 50 of 200 gives 0.25. A
  // capacity of 0 gives 0 instead of a division by zero.
  case Fuel: return _fuelCapacity > 0 ? vehicle.GetFuel() / _fuelCapacity : 0.0f;
  case GMeter: return vehicle.GetAcceleration().Size() * TransportInvGravity;
  case GMeterX: return TransportToModel(vehicle, vehicle.GetAcceleration()).X() * TransportInvGravity;
  case GMeterY: return TransportToModel(vehicle, vehicle.GetAcceleration()).Y() * TransportInvGravity;
  case GMeterZ: return TransportToModel(vehicle, vehicle.GetAcceleration()).Z() * TransportInvGravity;
  case ValueCount: break;
  }
  return 0.0f;
}

const Turret *AnimationSourceTurret::FindTurret(const Object *obj) const {
  if (!obj || !obj->IsKindOf(TransportClassToken) || _path.Size() == 0) return nullptr;
  const Transport &vehicle = *static_cast<const Transport *>(obj);
  // A path of no turret is no error here: the value is 0 then, quietly.
  const RefArray<Turret> *turrets = &vehicle.GetTurrets();
  const Turret *turret = nullptr;
  // Each index selects from the turrets of the one before, so path 1, 0 reads the vehicle's turret
  // 1 and then its nested turret 0. The range and null tests matter because the path was built
  // from the types, not from this vehicle's turrets.
  for (int i = 0; i < _path.Size(); ++i) {
    const int index = _path[i];
    if (index < 0 || index >= turrets->Size() || !(*turrets)[index]) return nullptr;
    turret = (*turrets)[index];
    turrets = &turret->GetTurrets();
  }
  return turret;
}

float AnimationSourceTurretBody::GetPhase(const Object *obj) const {
  const Turret *turret = FindTurret(obj);
  return turret ? turret->_yRot : 0.0f;
}

float AnimationSourceTurretGun::GetPhase(const Object *obj) const {
  const Turret *turret = FindTurret(obj);
  return turret ? turret->_xRot : 0.0f;
}

float AnimationSourceTurretHatch::GetPhase(const Object *obj) const {
  const Turret *turret = FindTurret(obj);
  return turret ? turret->GetHatchOpen() : 0.0f;
}

Ref<AnimationSource> TransportType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  const AnimationSourceTransport::Value value = AnimationSourceTransport::Find(source);
  if (value != AnimationSourceTransport::ValueCount)
    return new AnimationSourceTransport(RStringB(source), value, GetFuelCapacity());
  // An empty name must not reach the turret search: a turret type without a source name compares
  // as an empty string and would match it.
  if (source && *source) {
    TurretPath path;
    for (int i = 0; i < _turrets.Size(); ++i) {
      path.Add(i);
      Ref<AnimationSource> turretSource = TransportTurretSource(*_turrets[i], path, source);
      path.RemoveLast();
      if (turretSource) return turretSource;
    }
  }
  return EntityAIType::CreateAnimationSource(animation, source);
}
