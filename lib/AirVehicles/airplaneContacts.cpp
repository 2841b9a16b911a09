// The airplane's contacts within one flight step: pushes from heavy
// objects, terrain and water springs, wheel, belly and water friction,
// hard landings that damage the gear, and the crash report that may
// schedule the explosion.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/random.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float AirplaneContactKmhToMs = 0.2777778f;
// Objects lighter than this (kg) do not push the airplane.
constexpr float AirplaneContactLeastMass = 500.0f;
// Above this height (m) over the surface the ground is not asked.
constexpr float AirplaneContactGroundHeight = 20.0f;
// Squared speed (m/s) above which water and objects do damage.
constexpr float AirplaneContactHardSpeed2 = 25.0f;
constexpr float AirplaneContactSplashSpeed2 = 64.0f;
// Two crash reports are at least this far apart (ms).
constexpr int32_t AirplaneContactCrashInterval = 500;

} // namespace

void Airplane::ContactStep(float deltaT, Matrix4P &predicted, AirplaneStepSums &sums) {
  (void)deltaT;
  const AirplaneType *type = Type();
  const float m = GetMass();
  const float armor = type ? type->GetArmor() : 0.0f;
  const float landing = type ? type->_landingSpeed : 0.0f;
  const float vmax = type ? type->GetMaxSpeed() * AirplaneContactKmhToMs : 0.0f;
  const Vector3P v = GetModelSpeed();
  const Matrix4P &frame = Transform();
  const LODShape *model = GetShape();
  const Vector3P centre = predicted.FastTransform(model ? model->CenterOfMass() : Vector3P(0, 0, 0));
  TransportContactHooks &hooks = GetTransportContactHooks();

  // 1. The flags of this step.
  const bool wasOnLand = _landContact;
  _landContact = _objectContact = _waterContact = false;
  Vector3P contactForce(0, 0, 0);
  float damage = 0, crash = 0;
  const auto addWithTorque = [&](const Vector3P &force, const Vector3P &point) {
    contactForce += force;
    sums.torque += (point - centre).CrossProduct(force);
  };

  // 2. Objects, on the machine that owns the airplane.
  if (IsLocal()) {
    CollisionBuffer records;
    hooks.ObjectContacts(*this, records, predicted);
    if (records.Size() > 0) _objectContact = true;
    for (int i = 0; i < records.Size(); ++i) {
      const CollisionInfo &info = records[i];
      // A terrain record, or an object deleted meanwhile, has nothing to
      // push with.
      const Object *object = ContactRecordObject(info);
      if (!object) continue;
      if (object->GetMass() < AirplaneContactLeastMass || object->IsPassable()) continue;
      const float p = info.under;
      // a. The push out.
      addWithTorque(info.dirOut * (m * 30.0f * std::min(p, 0.2f)), info.pos);
      // b. Deep contacts move the predicted frame.
      const Vector3P otherSpeed = object->GetSpeed();
      const Vector3P dv = _speed - otherSpeed;
      if (p > 0.4f) predicted.SetPosition(predicted.Position() + info.dirOut * ((p - 0.4f) * 0.1f));
      // c. The impact.
      const float dv2 = dv.SquareSize();
      const float hit = (dv2 - AirplaneContactHardSpeed2) * 0.04f;
      damage = std::max(damage, hit);
      crash = std::max(crash, hit);
      // d. The closing speed is cut to 5 m/s, never making the airplane
      // faster.
      if (dv2 > AirplaneContactHardSpeed2) {
        const float before = _speed.Size();
        Vector3P speed = otherSpeed + dv * (5.0f / std::sqrt(dv2));
        const float after = speed.Size();
        if (after > before) speed = speed * (before / after);
        SetSpeed(speed);
      }
      // e. Friction against the object.
      const float d2 = std::min(p, 0.4f);
      const Vector3P friction(SignOf(v.X()) * 20000.0f,
                              (std::fabs(v.Y()) * 1000.0f + 8000.0f) * v.Y() + SignOf(v.Y()) * 10000.0f,
                              (std::fabs(v.Z()) * 150.0f + 250.0f) * v.Z() + SignOf(v.Z()) * 2000.0f);
      sums.drag += frame.Rotate(friction) * (m * d2 * 0.001f);
      sums.angularFriction += _angMomentum * 0.15f;
    }
  }

  // 3. Terrain and water near the surface.
  const Vector3P &position = Position();
  const float surface =
      GLandscape ? GLandscape->RoadSurfaceYAboveWaterPos(position, nullptr, nullptr, nullptr, UseObjectsLoad, this)
                 : -FLT_MAX;
  if (GLandscape && position.Y() - surface < AirplaneContactGroundHeight) {
    // a. What can carry the airplane.
    const Vector3P up = frame.DirectionUp();
    const bool upsideDown = up.Y() < 0.0f;
    const float gearHeight = GetGearSource();
    bool wheelsUsable = up.Y() > 0.9396926f && gearHeight < 0.9f;
    bool gearUsable = !upsideDown && gearHeight < 0.9f;
    // b. Rolling on land: the gear plane against the terrain.
    float slopeX = 0, slopeZ = 0;
    GLandscape->RoadSurfaceYAboveWaterPos(position, &slopeX, &slopeZ, nullptr, UseObjectsLoad, this);
    const Vector3P terrainUp = Vector3P(-slopeX, 1, -slopeZ).Normalized();
    if (wasOnLand) {
      const Vector3P planeNormal = type && type->_contactPlaneKnown ? type->_contactPlane.Normal() : Vector3P(0, 1, 0);
      wheelsUsable = frame.Rotate(planeNormal).Normalized().DotProduct(terrainUp) > 0.96592582629f;
      if (up.Y() < 0.2f) gearUsable = false;
    }
    // c. The contact points.
    GroundContactArray contacts;
    const int support = hooks.LevelContacts(*this, contacts, predicted, 0.05f, 1.0f, wheelsUsable);
    float s = 1.0f;
    if (contacts.Size() > 0) s = 3.0f / float(std::max(std::min(support, 3), contacts.Size()));
    // d. Each penetrating point.
    float maxLand = 0;
    bool penetrating = false;
    const auto capDamage = [&]() { damage = std::min(damage, armor * 10.0f); };
    for (int i = 0; i < contacts.Size(); ++i) {
      const GroundContactInfo &info = contacts[i];
      const float p = info.depth;
      if (!(p >= 0.0f)) continue;
      penetrating = true;
      const Vector3P r = info.pos - centre;
      float d;
      if (info.water) {
        d = std::min(p, 2.0f) * s * 0.00025f;
        const Vector3P drag((std::fabs(v.X()) * 0.0028f + 0.28f) * v.X(), (std::fabs(v.Y()) * 0.005f + 0.5f) * v.Y(),
                            (std::fabs(v.Z()) * 0.0006f + 0.2f) * v.Z());
        const Vector3P f = frame.Rotate(drag) * (m * d);
        sums.drag += f;
        sums.torque -= r.CrossProduct(f);
        _waterContact = true;
        // The damage grows per point; the cap follows every addition, and
        // a speed that is not finite adds nothing.
        const float speed2 = _speed.SquareSize();
        if (std::isfinite(speed2) && speed2 > AirplaneContactSplashSpeed2) {
          damage += armor * (speed2 / AirplaneContactSplashSpeed2 - 1.0f) * 0.8f;
          capDamage();
        }
        if (p > 2.0f) {
          SetEngineOff(true);
          _rpm = 0;
          damage += (p - 2.0f) * armor * s * 0.8f;
          capDamage();
        }
      } else {
        _landContact = true;
        d = std::min(p, 0.1f);
        maxLand = std::max(maxLand, p);
      }
      // The spring.
      const Vector3P n = GroundContactNormal(info);
      addWithTorque(n * (m * d * s * 80.0f), info.pos);
      // Friction along the surface.
      const Vector3P nm = VectorWorldToModel(n);
      const Vector3P vt = v - nm * v.DotProduct(nm);
      const float k = d * s * 10.0f;
      if (const SurfaceInfo *surfaceInfo = info.texture ? info.texture->GetSurface() : nullptr) {
        _surfaceRoughness = surfaceInfo->_roughness * 2.5f;
        _surfaceDust = surfaceInfo->_dust * 2.5f;
      }
      const float rough = _surfaceRoughness;
      const float fx = SignOf(vt.X()) * k * 100000.0f + k * rough * vt.X() * 10000.0f;
      const float fy = (300.0f * vt.Y() + 500.0f * SignOf(vt.Y())) * k + k * vt.Y() * rough * 1000.0f;
      float brake;
      const float along = std::fabs(vt.Z());
      if (!IsDead() && gearUsable && _gearsUp <= 0.5f) {
        // The wheel brakes grip below 80 km/h and not above 130 km/h (at
        // least; more for a fast type).
        const float lo = std::max(0.1f * vmax, 22.222f), hi = std::max(0.2f * vmax, 36.111f);
        const float f = InterpolateClamped(along, lo, hi, 1.0f, 0.0f);
        brake = f * k * _pilotBrake * SignOf(vt.Z()) * 20000.0f;
      } else if (!IsDead() && gearUsable) {
        brake = SignOf(vt.Z()) * k * 20000.0f;
      } else {
        brake = SignOf(vt.Z()) * k * (along <= 2.0f ? 40000.0f : 80000.0f);
      }
      const float fz = 1000.0f * rough * k * vt.Z() + (500.0f * SignOf(vt.Z()) + 300.0f * vt.Z()) * k + brake;
      const Vector3P friction(LimitTowardsZero(fx * 0.0001f, vt.X()), LimitTowardsZero(fy * 0.0001f, vt.Y()),
                              LimitTowardsZero(fz * 0.0001f, vt.Z()));
      const Vector3P fw = frame.Rotate(friction) * (m * s);
      sums.drag += fw;
      sums.torque -= r.CrossProduct(fw) * 0.5f;
      // Damping of the normal motion.
      const Vector3P vn = nm * v.DotProduct(nm);
      sums.drag += frame.Rotate(Vector3P(SignOf(vn.X()), SignOf(vn.Y()), SignOf(vn.Z())) * (d * 1.5f)) * (s * m);
      sums.angularFriction += _angMomentum * (0.1f * s);
    }
    // e. Spray instead of dust over water: the height of the waves.
    if (_waterContact)
      _surfaceDust = (GLandscape->GetSeaLevel(position.X(), position.Z()) - GLandscape->GetSeaLevel()) * 2.5f;
    // f. Hard landing: the speed in the frame of the surface.
    if (penetrating) {
      Vector3P forward = frame.Direction() - terrainUp * frame.Direction().DotProduct(terrainUp);
      forward = forward.SquareSize() > 0 ? forward.Normalized() : Vector3P(0, 0, 1);
      const Vector3P side = terrainUp.CrossProduct(forward);
      const float sx = _speed.DotProduct(side), sy = _speed.DotProduct(terrainUp), sz = _speed.DotProduct(forward);
      Vector3P c;
      const bool gearDown = !(_gearsUp > 0.5f || upsideDown) && !(_gearsUp <= -0.5f);
      if (_gearsUp > 0.5f || upsideDown)
        c = Vector3P(DeadZone(sx, 2), 3.0f * DeadZone(sy, 1), 0.5f * DeadZone(sz, 0.7f * landing));
      else if (_gearsUp <= -0.5f)
        c = Vector3P(DeadZone(sx, 2), 1.5f * DeadZone(sy, 2), 0.3f * DeadZone(sz, landing));
      else
        c = Vector3P(DeadZone(sx, 2), DeadZone(sy, 3), 0.1f * DeadZone(sz, 1.2f * landing));
      const float landed = c.SquareSize() * 0.02f;
      if (gearDown && landed > 0.2f && IsLocal()) _gearDamage = true;
      damage = std::max(damage, armor * landed);
      crash = std::max(crash, landed);
    }
    // g. Out of a deep land contact.
    if (maxLand > 0.1f) {
      predicted.SetPosition(predicted.Position() + Vector3P(0, maxLand - 0.1f, 0));
      Vector3P speed = _speed;
      const float size2 = speed.SquareSize();
      if (size2 > 70.0f * 70.0f) speed = speed * (70.0f / std::sqrt(size2));
      if (speed.Y() < -0.1f) speed[1] = -0.1f;
      SetSpeed(speed);
    }
  }

  // 4. The contact forces.
  sums.force += contactForce;

  // 5. The crash report.
  const int32_t now = int32_t(Glob().time);
  if (damage > 0 && now >= GetCrashTime()) {
    SetCrashTime(now + AirplaneContactCrashInterval);
    const int32_t kind = _waterContact ? CrashWater : _objectContact ? CrashDefault : CrashLand;
    SetCrash(kind, crash);
    CrashDamage(damage, Vector3P(0, 0, 0), 0.0f);
    if (IsLocal() && armor > 0 && damage > 5.0f * armor) {
      const float t = std::clamp(5.0f - 0.2f * damage / armor, 0.5f, 3.0f);
      const int64_t soon = int64_t(now) + int64_t(std::lround(t * 1000.0f));
      if (int64_t(GetExplosionTime().Ms()) > soon) {
        const float seconds = GRandGen.Gauss(0.0f, 0.3f * t, t);
        SetExplosionTime(Time::Clamped(int64_t(now) + int64_t(std::lround(seconds * 1000.0f))));
      }
    }
  }
}
