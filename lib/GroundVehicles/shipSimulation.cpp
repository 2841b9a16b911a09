// The boat's step: the two throttles and their trim, fuel, the drive of the
// two engines, sinking of a wreck, the water resistance, the contacts with
// static objects, water and land (buoyancy, planing, grounding), the
// righting torque, the crash sound, the integration, holding still on the
// brake, and the spray and engine effects.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/Vehicles/vehicleMath.hpp"

namespace {

constexpr float ShipGravity = 9.8066f;
// A wreck in water sinks (and a repaired boat rises) at this speed (m/s).
constexpr float ShipSinkSpeed = 0.33f;
// Sunk deeper than this, the wreck's smoke is taken away.
constexpr float ShipSmokeSinkDepth = 3.0f;
// Objects lighter than this (kg) do not hold the boat.
constexpr float ShipObjectMinMass = 100.0f;
// Object contacts deeper than this push the prediction out.
constexpr float ShipObjectPushDepth = 0.2f;
// The ground query's tolerance and surface factor; every contact's depth
// is taken less the tolerance.
constexpr float ShipGroundTolerance = 0.5f;
constexpr float ShipGroundFactor = 1.0f;
// Groundings deeper than this lift the prediction.
constexpr float ShipGroundingDepth = 4.0f;
// Buoyancy per metre of depth, per kilogram.
constexpr float ShipBuoyancy = 0.1397787f;
// The upright limit of the effects and of the overturned test.
constexpr float ShipUprightY = 0.3f;
// Below this squared horizontal speed a braked boat stands still.
constexpr float ShipHoldStill2 = 0.2f;

// The energy left to a speed after a push out of depth p against the lift
// term: k = max((p - 0.3) x 4 + 1.5, 2.5).
float ShipPushEnergyFactor(float p) { return std::max((p - 0.3f) * 4.0f + 1.5f, 2.5f); }

} // namespace

// The accumulators of one step, all in world space.
struct Ship::StepSums {
  TransportContactSums body;
  Vector3P objectForce{0, 0, 0};
  float crash = 0;
};

void ShipWithAI::Simulate(float deltaT, SimulationImportance precision) {
  _isUpsideDown = Transform().DirectionUp().Y() < ShipUprightY;
  _dead = IsDamageDestroyed();
  Ship::Simulate(deltaT, precision);
}

void Ship::Simulate(float deltaT, SimulationImportance precision) {
  // A wreck's effects start at once and it is drawn destroyed.
  if (IsDead()) {
    if (Entity *wreck = GetDestructionEntity())
      if (IExplosion *explosion = wreck->GetExplosion()) explosion->StartAt(IExplosion::TimeEarliest);
    SetIsDestroyed(true);
  }

  MoveCrewHeads();

  // Engine and brake rules.
  if (IsDead() || IsUpsideDown()) SetEngineOff(true);
  if (IsEngineOff()) _pilotBrake = true;
  if (_pilotBrake) _thrustLWanted = _thrustRWanted = 0;

  // The throttles follow the wishes with the trim between them; the trim
  // fades.
  _thrustL = std::clamp(StepTowards(_thrustL, _thrustLWanted - _turnSpeedWanted, deltaT), -1.0f, 1.0f);
  _thrustR = std::clamp(StepTowards(_thrustR, _thrustRWanted + _turnSpeedWanted, deltaT), -1.0f, 1.0f);
  _turnSpeedWanted = StepTowards(_turnSpeedWanted, 0.0f, deltaT * 0.05f);
  _rotorPhase += deltaT * (_thrustL + _thrustR);
  _rotorLPhase += deltaT * _thrustL;
  _rotorRPhase += deltaT * _thrustR;

  // A boat the network holds still gets no forces and keeps its frame.
  StepSums sums;
  Matrix4P predicted = Transform();
  if (!IsSimulationSuspended() && !SimulateForces(deltaT, sums, predicted)) return;

  // The angular velocity before the integration, for the AI pilot.
  _lastAngVelocity = _angVelocity;
  GetTransportContactHooks().Integrate(*this, deltaT, sums.body);

  // Braked in water or on the shore, a slow drift stops.
  if (_pilotBrake && (_landContact || _waterContact) && !_objectContact && _speed.SquareSizeXZ() < ShipHoldStill2) {
    _speed[0] = 0;
    _speed[2] = 0;
  }

  if (IsInRangeOfCamera(FLT_MAX) && Transform().DirectionUp().Y() >= ShipUprightY && _waterContact)
    WaterEffects(deltaT, precision);

  MoveTurrets(Transform().Orientation(), predicted.Orientation());
  Move(predicted);
  UpdateModelSpeed();

  TankOrCar::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);
}

bool Ship::SimulateForces(float deltaT, StepSums &sums, Matrix4P &predicted) {
  const ShipType *type = Type();
  const float mass = GetMass();
  const bool light = IsLightBoat();
  const float maxSpeed = type ? type->GetMaxSpeed() : 0.0f;
  const float vmax = maxSpeed / 3.6f;
  const float size = type ? type->GetShapeSize() : 0.0f;
  const Vector3P &m = _modelSpeed;

  // Fuel.
  if (IsEngineOn()) {
    ConsumeFuel(deltaT * (std::fabs(_thrustR) + std::fabs(_thrustL) + 1.0f) * 0.01f);
    if (GetFuel() <= 0) SetEngineOff(true);
  }

  // The drive of the two engines, by the contacts of the last step; each
  // engine sits half the shape size off the keel.
  Vector3P force(0, 0, 0), torque(0, 0, 0);
  if (IsEngineOn() && (_landContact || _waterContact || _objectContact)) {
    float k = maxSpeed * 0.0026f;
    if (light) k *= 3.0f;
    if (!_waterContact) k *= 0.3f;
    const float v = vmax > 0 ? m.Z() * 2.0f / vmax : 0.0f;
    const float left = std::clamp(3.0f * _thrustL - v, -3.0f, 3.0f);
    const float right = std::clamp(3.0f * _thrustR - v, -3.0f, 3.0f);
    const float lever = 40.0f * 0.0125f * size;
    force[2] += mass * k * (left + right);
    torque[1] += mass * k * (right - left) * lever;
  }
  TransportContactSums &body = sums.body;
  body.force = Transform().Rotate(force);
  body.torque = Transform().Rotate(torque);
  body.force[1] -= mass * ShipGravity;
  body.angularFriction = _angMomentum * 0.8f;

  // A wreck in water sinks; a repaired boat floats up again.
  if (IsDead()) {
    if (_waterContact) {
      _sink = std::min(_sink + deltaT * ShipSinkSpeed, MaxSink);
      if (_sink > ShipSmokeSinkDepth) RemoveDestructionEntity();
      if (_sink >= 2.0f * GetRadius() && !_landContact) {
        // Nothing is left to simulate of a boat gone under.
        SetDelete();
        return false;
      }
    }
  } else if (_sink > 0) {
    _sink = std::max(_sink - deltaT * ShipSinkSpeed, 0.0f);
  }

  // The water resistance of the hull.
  const Vector3P resistance(-3000.0f * m.X() * std::fabs(m.X()) - 30000.0f * m.X(), 0,
                            -70.0f * m.Z() * std::fabs(m.Z()) - 50.0f * m.Z());
  body.force += Transform().Rotate(resistance) * (mass / 60000.0f);
  const Vector3P drag(50.0f * SignOf(m.X()), 70.0f * m.Y() * std::fabs(m.Y()) + 1100.0f * m.Y() + 20.0f * SignOf(m.Y()),
                      5.0f * SignOf(m.Z()));
  body.friction = Transform().Rotate(drag) * (mass / 60000.0f);

  predicted = PredictTransform(deltaT);
  Vector3P centre;
  GetShapeCenter(centre);
  centre = predicted.FastTransform(centre);

  if (deltaT > 0) {
    ObjectContacts(sums, predicted, centre);
    const Vector3P e = RightingError();
    GroundContacts(sums, predicted, centre);
    if (_waterContact) body.torque += Vector3P(e.Z(), 0, -e.X()) * (mass * 800.0f * 0.0125f * size);
    body.force += sums.objectForce;

    // The crash sound; the boat takes no damage from it.
    float c = sums.crash;
    const float objectForce = sums.objectForce.Size();
    if (objectForce > 30.0f * mass) c += (objectForce - 30.0f * mass) * GetInvMass() * 0.01f;
    if (c > 0.1f) {
      if (_objectContact) SetCrash(CrashDefault, c * 0.5f);
      else if (_landContact) SetCrash(CrashLand, c * 0.5f);
      else SetCrash(CrashWater, c * 0.05f);
    }
  }
  return true;
}

void Ship::ObjectContacts(StepSums &sums, Matrix4P &predicted, const Vector3P &centre) {
  CollisionBuffer records;
  GetTransportContactHooks().ObjectContacts(*this, records, predicted);
  _objectContact = records.Size() > 0;
  const float mass = GetMass(), invMass = GetInvMass();
  TransportContactSums &body = sums.body;
  for (int i = 0; i < records.Size(); ++i) {
    const CollisionInfo &info = records[i];
    Object *object = ContactRecordObject(info);
    if (!object || !object->CanCollide() || object->GetMass() < ShipObjectMinMass) continue;
    const Vector3P &normal = info.dirOut;
    const float depth = info.under;
    const Vector3P push = normal * (mass * 40.0f * std::min(depth, 0.1f));
    sums.objectForce += push;
    body.torque += (info.pos - centre).CrossProduct(push) * 0.5f;
    if (depth > ShipObjectPushDepth && !object->IsKindOf(CarClassToken)) {
      const float p = depth - ShipObjectPushDepth;
      predicted.SetPosition(predicted.Position() + normal * (p * 0.1f));
      if (p > 0.3f) sums.crash += p - 0.3f;
      const Entity *entity = AsEntity(object);
      const Vector3P other = entity ? entity->GetSpeed() : Vector3P(0, 0, 0);
      Vector3P u = SpendLiftEnergy(_speed - other, mass, invMass, 0.1f * p * normal.Y(), ShipPushEnergyFactor(p));
      if (u.SquareSize() > 4.0f) {
        sums.crash += (u.Size() - 2.0f) * 0.3f;
        u = u.Normalized() * 2.0f;
      }
      _speed = other + u;
    }
    body.friction += Transform().Rotate(ObjectContactRub(_modelSpeed)) * (mass * 0.0004f * std::min(depth, 0.2f));
    body.angularFriction += _angMomentum * 0.3f;
  }
}

Vector3P Ship::RightingError() const {
  // A planing boat wants its bow up with speed (and down a little going
  // astern), in the frame of its heading.
  Vector3P wanted(0, 1, 0);
  if (IsLightBoat()) {
    const Vector3P lean = Vector3P(0, 1, std::clamp(-0.008f * _modelSpeed.Z(), -0.3f, 0.1f)).Normalized();
    Matrix3P heading;
    heading.SetUpAndDirection(Vector3P(0, 1, 0), Transform().Direction());
    wanted = heading * lean;
  }
  // The up vector the angular velocity turns to within a second.
  const Vector3P up = PredictedOrientation(Transform().Orientation(), _angVelocity, 1.0f).DirectionUp().Normalized();
  Vector3P e = wanted - up;
  e[1] = 0;
  Vector3P local = VectorWorldToModel(e);
  local[0] = std::clamp(local.X(), -0.3f, 0.3f) * 0.2f;
  local[2] = std::clamp(local.Z(), -0.3f, 0.3f);
  return Transform().Rotate(local);
}

void Ship::GroundContacts(StepSums &sums, Matrix4P &predicted, const Vector3P &centre) {
  GroundContactArray contacts;
  {
    PROFILE_SCOPE(wGndC, "sim");
    GetTransportContactHooks().LevelContacts(*this, contacts, predicted, ShipGroundTolerance, ShipGroundFactor, true);
  }
  _landContact = false;
  _waterContact = false;
  const float mass = GetMass();
  const bool light = IsLightBoat();
  const Vector3P &m = _modelSpeed;
  const Matrix4P &frame = Transform();
  TransportContactSums &body = sums.body;
  float deepest = 0;
  // The roughness of the last surface touched in this step; none before.
  float roughness = 0;
  for (int i = 0; i < contacts.Size(); ++i) {
    const GroundContactInfo &info = contacts[i];
    float depth = info.depth - ShipGroundTolerance;
    if (!(depth >= 0)) continue;
    const Vector3P arm = info.pos - centre;
    if (info.water == 1) {
      depth -= _sink;
      if (!(depth >= 0)) continue;
      _waterContact = true;
      // Buoyancy; a planing boat is carried more the faster it goes.
      float b = mass * depth * ShipBuoyancy;
      if (light) b *= std::min(std::max(m.Z(), 0.0f) * 6.0f, 100.0f) + 20.0f;
      const Vector3P lift(0, b, 0);
      sums.objectForce += lift;
      body.torque += arm.CrossProduct(lift) * 0.2f;
      Vector3P drag(depth * m.X() * std::fabs(m.X()) * 0.5f + depth * m.X() * 4.0f,
                    m.Y() * (std::fabs(m.Y()) * 40.0f + 30.0f), m.Z() * (std::fabs(m.Z()) * 0.02f + 0.06f) * depth);
      if (_pilotBrake) drag = drag * 8.0f;
      if (light) drag = Vector3P(drag.X() * 8.0f * 200.0f, drag.Y() * 200.0f, drag.Z() * 200.0f);
      body.friction += frame.Rotate(drag * depth) * (mass / 7000.0f);
      Vector3P turning = _angMomentum * (light ? depth * 0.7f : depth * 0.001f);
      if (light) turning[1] *= 0.05f;
      body.angularFriction += turning;
      continue;
    }
    // Grounding on the shore.
    _landContact = true;
    deepest = std::max(deepest, depth);
    const Vector3P push = GroundContactNormal(info) * (mass * 40.0f * std::min(depth, 2.0f));
    sums.objectForce += push;
    body.torque += arm.CrossProduct(push);
    Vector3P rub(m.X() * std::fabs(m.X()) * 300.0f + m.X() * 5000.0f + SignOf(m.X()) * 20000.0f,
                 SignOf(m.Y()) * 5000.0f + m.Y() * 8000.0f,
                 m.Z() * std::fabs(m.Z()) * 300.0f + m.Z() * 1000.0f + SignOf(m.Z()) * 5000.0f);
    if (light) rub = rub * 2.0f;
    body.friction += frame.Rotate(rub) * (mass * 0.000025f);
    body.angularFriction += _angMomentum * (4.0f * depth);
    if (const SurfaceInfo *surface = info.texture ? info.texture->GetSurface() : nullptr)
      roughness = surface->_roughness;
    const float r = std::min(roughness * 0.7f, 1.0f);
    const float e = std::min(depth, 0.1f);
    body.friction += frame.Rotate(Vector3P(r * e * m.X() * 6500.0f, 0, r * e * m.Z() * 1500.0f)) * (mass * 0.001f);
  }

  // Run deep aground: lifted out, at the cost of speed.
  if (deepest > ShipGroundingDepth) {
    const float p = deepest - ShipGroundingDepth;
    predicted.SetPosition(predicted.Position() + Vector3P(0, p, 0));
    if (p > 0.3f) sums.crash += p - 0.3f;
    _speed = SpendLiftEnergy(_speed, mass, GetInvMass(), p, ShipPushEnergyFactor(p));
  }
}

void Ship::WaterEffects(float deltaT, SimulationImportance precision) {
  const ShipType *type = Type();
  if (!type) return;
  const Matrix4P &frame = Transform();
  const float vz = _modelSpeed.Z();
  // The spray points move astern when the boat goes astern; every point
  // lies on the water surface, a little under it.
  const float s = std::clamp(vz, -1.0f, 1.0f);
  const auto onSurface = [&](Vector3P point) {
    Vector3P world = frame.FastTransform(point);
    world[1] = (GLandscape ? GLandscape->WaterSurfaceYPos(world) : 0.0f) - 0.1f;
    return GetInvTransform().FastTransform(world);
  };
  Vector3P leftWater = type->GetLeftWaterEffectPos(), rightWater = type->GetRightWaterEffectPos();
  leftWater[2] *= s;
  rightWater[2] *= s;
  leftWater = onSurface(leftWater);
  rightWater = onSurface(rightWater);
  const Vector3P leftEngine = onSurface(type->GetLeftEngineEffectPos());
  const Vector3P rightEngine = onSurface(type->GetRightEngineEffectPos());

  const auto feed = [&](EffectsSource &source, float intensity, float density, const Vector3P &at,
                        const Vector3P &velocity) {
    const float values[ExhaustValueCount] = {intensity, density,      at.X(),       at.Y(),
                                             at.Z(),    velocity.X(), velocity.Y(), velocity.Z()};
    source.Update(deltaT, precision, values, ExhaustValueCount);
  };
  const float intensity = std::min(std::fabs(vz) * 0.1f, 0.7f);
  const float side = std::max(vz * 0.2f, 0.1f);
  if (intensity > 0.1f) {
    feed(_leftWater, intensity, intensity, leftWater, _speed * 0.4f + frame.DirectionAside() * side);
    feed(_rightWater, intensity, intensity, rightWater, _speed * 0.4f - frame.DirectionAside() * side);
  }
  if (std::fabs(_thrustL) > 0.1f)
    feed(_leftEngineEffect, std::fabs(_thrustL), 0.12f, leftEngine,
         _speed * 0.2f - frame.Direction() * (3.0f * _thrustL));
  if (std::fabs(_thrustR) > 0.1f)
    feed(_rightEngineEffect, std::fabs(_thrustR), 0.12f, rightEngine,
         _speed * 0.2f - frame.Direction() * (3.0f * _thrustR));
}
