// The airplane's flight step: the controls, gear, flaps, cabin, nozzle and
// engine follow the pilot at their rates, the tuned aerodynamics turn them
// into forces and torques, the contacts push back, the body is integrated,
// and the dust, spray, damage smoke and gun smoke are fed.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/weaponSources.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float AirplaneGravity = 9.8066f;
constexpr float AirplaneSimKmhToMs = 0.2777778f;
constexpr float AirplaneHalfPi = 1.5707964f;
// The wheel dust is scaled by this factor, which stays 0 so that the
// wheel dust never shows; a scale from the surface last touched (its
// roughness or dust, GetSurfaceRoughness) would go here.
constexpr float AirplaneWheelDustScale = 0.0f;
// Below this height (m) over the ground or the sea the vectored thrust
// raises dust or spray.
constexpr float AirplaneThrustDustHeight = 30.0f;

// Towards target by at most down (downwards) and up (upwards).
float AirplaneTowards(float value, float target, float down, float up) {
  return value + std::clamp(target - value, -down, up);
}

float AirplaneTowards(float value, float target, float step) { return AirplaneTowards(value, target, step, step); }

} // namespace

float AirplaneType::GetLift(float speed, float aoa, float vmax, float flaps) const {
  const int n = _envelope.Size() - 1;
  // Fewer than two values cannot be interpolated; without a top speed the
  // envelope has no scale.
  if (n < 1 || !(vmax > 0)) return 0.0f;
  // 1. The envelope spans speeds from 0 to 1.25 vmax.
  const float f = 0.8f * speed / vmax;
  // 2. Flap lift fades with speed.
  const float m = f < 0.22f ? 1.0f : f <= 0.4f ? 1.0f - (f - 0.22f) * 5.5555553f : 0.0f;
  // 3. The effective angle: 2 degrees, 1 degree of flaps and 4 degrees of
  // flap lift.
  float h = aoa + 0.034906585f + flaps * 0.017453292f + flaps * m * 0.06981317f;
  // 4. Past 18 degrees the wing stalls.
  if (h > 0.31415927f) h = std::max(0.62831855f - h, 0.0f);
  h = std::max(h, -0.17453294f);
  // 5. The envelope at x = f n.
  const float x = f * float(n);
  if (!(x >= 0.0f)) return 0.0f;
  if (x >= float(n)) return _envelope[n - 1];
  const int i = int(std::floor(x));
  const float e = _envelope[i] + (_envelope[i + 1] - _envelope[i]) * (x - float(i));
  return e * h * 3.1830988f;
}

float Airplane::GetStallFactor() const {
  const AirplaneType *type = Type();
  if (_landContact || !type) return 0.0f;
  const bool vectoring = type->_vtol != AirplaneType::VtolNone;
  const float nozzle = vectoring ? 1.0f - std::max(_thrustVector, 0.0f) : 1.0f;
  const float s = type->_stallSpeed * nozzle;
  if (s <= 0.1f) return 0.0f;
  // 10 to 25 degrees.
  const float f = std::clamp((std::fabs(AngleOfAttack()) - 0.17453294f) * 3.8197186f, 0.0f, 1.0f);
  const float g = std::min(std::max(1.5f - GetModelSpeed().Z() / s, 0.0f) + 0.3f, 1.0f);
  return f * g * nozzle;
}

float Airplane::AltitudeFactor(float height) const {
  const AirplaneType *type = Type();
  if (!type) return 1.0f;
  // Compared before dividing, so that an empty band divides by nothing.
  if (height <= type->_altFullForce) return 1.0f;
  if (height > type->_altNoForce) return 0.0f;
  return 1.0f - (height - type->_altFullForce) / (type->_altNoForce - type->_altFullForce);
}

AirplaneStepSums Airplane::FlightForces() const {
  AirplaneStepSums sums;
  sums.angularFriction = _angMomentum * 2.0f;
  const AirplaneType *type = Type();
  if (!type) return sums;
  const float mass = GetMass();
  const Vector3P &v = GetModelSpeed();
  const float vx = v.X(), vy = v.Y(), vz = v.Z();
  const float absVz = std::fabs(vz);
  const float landing = type->_landingSpeed;
  const float vmax = type->GetMaxSpeed() * AirplaneSimKmhToMs;
  const bool vectoring = type->_vtol != AirplaneType::VtolNone;
  const float stall = GetStallFactor();
  const float radius = GetRadius();
  // The altitude factor and the control effectiveness.
  const float a = AltitudeFactor(Position().Y());
  const float q = std::clamp(absVz / (0.65f * landing) - 0.5f, 0.0f, 1.0f) * a;
  Vector3P &force = sums.force;
  Vector3P &torque = sums.torque;

  // Thrust and its vector. Without a top speed there is no thrust and the
  // speed interpolations take their value at speed 0.
  float cv = 1.0f, sv = 0.0f;
  if (vectoring && _thrustVector > 0.0f) {
    const float angle = _thrustVector * AirplaneHalfPi;
    const float k = type->_vtol == AirplaneType::VtolThree && vmax > 0 ? std::max(34.125f / std::sqrt(vmax), 1.85f)
                                                                        : 1.85f;
    const float boost = vmax > 0 ? InterpolateClamped(vz, 0.2f * vmax, 0.5f * vmax, k, 1.0f) : k;
    cv = std::cos(angle) * boost;
    sv = std::sin(angle) * boost;
  }
  if (vmax > 0) {
    const float t = InterpolateClamped(vz, 0.66f * vmax, 1.15f * vmax, 1.0f, 0.0f);
    const float thrust = std::sqrt(vmax) * _thrust * _rpm * t * a * 0.3017415266770583f;
    force[1] += mass * thrust * sv;
    force[2] += mass * thrust * cv;
  }

  // Lift.
  force[1] += mass * type->GetLift(absVz, AngleOfAttack(), vmax, _flaps) * a * AirplaneGravity;

  // Hover control while the nozzle points down.
  if (vectoring && _thrustVector > 0.1f) {
    const float low = 0.8f * type->_stallSpeed;
    const float h = InterpolateClamped(_speed.SquareSize(), low * low, landing * landing, 1.0f, 0.0f);
    torque[0] += 5.0f * mass * _elevator * h;
    torque[1] -= 5.0f * mass * _rudder * h;
    torque[2] += 5.0f * mass * _aileron * h;
  }

  // Nose wheel steering.
  if (_landContact && absVz < 25.0f && Transform().DirectionUp().Y() > 0.0f) {
    float f = absVz < 6.67f ? absVz * 0.14992504f : (25.0f - absVz) * 0.054555375f;
    f = std::min(f, 40.0f);
    torque[1] -= 0.75f * 40.0f * type->_wheelSteeringSensitivity * f * mass * _rudder;
  }

  // Roll and pitch.
  torque[2] += 5.0f * 0.8f * AirplaneGravity / 6.0f * mass * _aileron * q * radius * type->_aileronSensitivity;
  torque[0] += 5.0f * 5.88396f * mass * type->_elevatorSensitivity * q * _elevator;

  // Stall torque.
  if (IsDead()) {
    torque[0] += 2.5f * mass;
    torque[2] += 1.5f * mass;
  } else if (absVz < 0.65f * landing && !_landContact) {
    const float x = mass * stall;
    torque[0] += 2.5f * x;
    torque[2] += 1.5f * x;
  }

  const float size2 = v.SquareSize();
  if (size2 > 1.0f) {
    // Rudder: a deflection towards the sideslip loses its effect past 5
    // degrees.
    float r = 1.0f;
    if (vx * _rudder > 0.0f) {
      const float c = absVz / std::sqrt(vx * vx + vz * vz);
      r = c < 0.9961947f ? 0.0f : std::min(1.0f, (c - 0.9961947f) * 262.79276f);
    }
    torque[1] -= 0.76f * radius * mass * _rudder * r * q;
    torque[2] += 0.25f * mass * _rudder * r * q;

    // Aerodynamic damping.
    const float inv = InvSqrt(size2);
    const float size = size2 * inv;
    const Vector3P u = v * inv;
    const float dx = std::fabs(u.X()) * (0.005f * size2 + 0.02f * size);
    const float dy = std::fabs(u.Y()) * (0.02f * size2 + 0.2f * size);
    force += Vector3P(-7.5f * u.X() * dx, -u.Y() * dy, -(0.15f * dx + 0.05f * dy) * u.Z() * stall) * (mass * a);

    // Weathervane.
    const float w = 0.3f * stall + 0.04f;
    torque[0] -= 4.0f * mass * w * vy;
    torque[1] += 4.0f * 0.15f * mass * w * vx;
  }

  // Drag.
  const float brake = type->_airBrake ? _brake
                                      : (vmax > 0 ? InterpolateClamped(vz, 0.0f, vmax, 0.0f, 2.0f) : 0.0f) *
                                            (1.0f - _thrust * _rpm);
  float k = 1.0f + 3.0f * brake + 0.5f * std::fabs(1.0f - _gearsUp);
  if (type->_flaps) k += _flaps * type->_flapsFrictionCoef;
  sums.drag = Vector3P(0.1f * (0.1f + 0.001f * std::fabs(vx)) * vx, 0.1f * (0.05f + 0.0005f * std::fabs(vy)) * vy,
                       k * (0.006f + 0.00006f * absVz) * vz) *
              (mass * a);
  return sums;
}

void Airplane::Simulate(float deltaT, SimulationImportance precision) {
  const AirplaneType *type = Type();
  const float dt = deltaT;
  const float landing = type ? type->_landingSpeed : 0.0f;

  // 1. Dead latch.
  SetDead(IsDamageDestroyed());
  // 2. Fuel.
  if (_rpm > 0) ConsumeFuel(dt * (_thrust * _thrust + 0.1f) * 0.3f);
  // 3. Engine state.
  if (IsDead()) {
    _pilotBrake = 1;
    SetEngineOff(true);
  }
  if (GetFuel() <= 0) SetEngineOff(true);
  if (IsEngineOff()) {
    _thrustWanted = 0;
    if (_landContact) _pilotBrake = 1;
  }
  // 4-6. Engine, throttle, propeller.
  _rpm = std::clamp(AirplaneTowards(_rpm, IsEngineOn() ? 1.0f : 0.0f, 0.1f * dt), 0.0f, 1.0f);
  _thrust = std::clamp(AirplaneTowards(_thrust, _thrustWanted, 0.7f * dt, 0.4f * dt), 0.0f, 1.0f);
  _rotorSpeed = (_thrust + 0.4f) * _rpm * 10.0f;
  _rotorPosition += _rotorSpeed * dt * 20.0f;

  const Vector3P &v = GetModelSpeed();
  const float vz = v.Z();
  const float speed2 = _speed.SquareSize();

  // 9. The rudder turns into a sideslip unless the pilot pushes the other
  // way.
  const float slip = -0.5f * v.X();
  const float rudderTarget = _rudderWanted * slip < 0 ? _rudderWanted : _rudderWanted + slip;
  // 10. Low-speed lock on the ground.
  const float lock = std::min(0.5f * landing, 25.0f);
  if (_landContact && vz < lock) {
    const float f = std::clamp((vz - 13.5f) / (lock - 0.5f * lock), 0.0f, 1.0f);
    _aileronWanted = std::clamp(_aileronWanted, -f, f);
    _elevatorWanted = std::clamp(_elevatorWanted, -f, f);
  }
  // 11. Control surfaces.
  _rudder = std::clamp(AirplaneTowards(_rudder, rudderTarget, 4.0f * dt), -1.0f, 1.0f);
  _aileron = std::clamp(AirplaneTowards(_aileron, _aileronWanted, 4.0f * dt), -1.0f, 1.0f);
  _elevator = std::clamp(AirplaneTowards(_elevator, _elevatorWanted, 4.0f * dt), -1.0f, 1.0f);

  // 12. Gear.
  const float gearBefore = _gearsUp;
  float gearTarget = _pilotGear ? 0.0f : 1.0f;
  if (_gearDamage) gearTarget = -0.66f;
  if (!type || !type->_gearRetracting) gearTarget = 0.0f;
  const bool gearMoving = std::fabs(gearTarget - _gearsUp) > 0.01f;
  const float gearDown = type ? type->_gearDownSpeed : 0.0f, gearUp = type ? type->_gearUpSpeed : 0.0f;
  _gearsUp = std::clamp(AirplaneTowards(_gearsUp, gearTarget, gearDown * dt, gearUp * dt), -1.0f, 1.0f);

  // 13. Cabin.
  if (type && type->_cabinOpening) {
    float target = _cabinPos;
    if (!IsDead()) target = _openCabin ? 1.0f : 0.0f;
    else if (_openCabin) target = 1.0f;
    if (GetCommanderBrain()) {
      if (_rpm <= 0.1f && _landContact && speed2 < 1.0f) target = 1.0f;
      if (!((_rpm < 0.7f || CanLeaveStopped()) && _landContact && speed2 <= 4.0f)) target = 0.0f;
    }
    _cabinPos = std::clamp(AirplaneTowards(_cabinPos, target, 0.5f * dt), 0.0f, 1.0f);
  }

  // 14. Gear events: once per full retraction and once per full extension.
  if (_gearsUp > 0.95f && gearBefore < 0.95f) OnEventBool(EEGear, false);
  if (_gearsUp <= 0.05f && gearBefore > 0.05f) OnEventBool(EEGear, true);

  // 15. Flaps.
  bool flapsMoving = false;
  if (type && type->_flaps) {
    const float target = float(_pilotFlaps) * 0.5f;
    flapsMoving = std::fabs(target - _flaps) > 0.01f;
    _flaps = std::clamp(AirplaneTowards(_flaps, target, 0.33f * dt), 0.0f, 1.0f);
  }
  // 16. Servo sound level.
  _servoVolume = AirplaneTowards(_servoVolume, gearMoving || flapsMoving ? 1.0f : 0.0f, 2.0f * dt);

  // 17. Air brake.
  const float brakeTarget = (_landContact && std::fabs(vz) < 10.0f) || IsDead() ? 0.0f : _pilotBrake;
  _brake = std::clamp(AirplaneTowards(_brake, brakeTarget, dt), 0.0f, 1.0f);

  // 18. Thrust vectoring.
  if (type && type->_vtol != AirplaneType::VtolNone && IsEngineOn()) {
    const float w = std::clamp(_thrustVectorWanted, 0.0f, 1.0f);
    float target;
    if (_landContact && type->_vtol == AirplaneType::VtolThree && !IsPlayerControlled()) target = 1.0f;
    else if (_landContact && type->_vtol == AirplaneType::VtolThree && w <= 0.8f) target = 0.8f;
    else target = w > 0.0f || _vtolMode ? w : -1.0f;
    const float rate = _thrustVector > 0.0f ? 0.5f * dt : dt;
    _thrustVector = std::clamp(AirplaneTowards(_thrustVector, target, rate), -1.0f, 1.0f);
  }

  // 19. Wheels.
  if (_landContact) _wheelSpeed = AirplaneTowards(_wheelSpeed, vz, 100.0f * dt);
  else _wheelSpeed = AirplaneTowards(_wheelSpeed, 0.0f, 10.0f * dt);
  _wheelPhase += dt * _wheelSpeed;

  // 20. Wake-up.
  if ((std::fabs(_thrust) > 0 && _rpm > 0) || speed2 > 0.1f || _angVelocity.SquareSize() > 0.1f) OnMoved();
  if (_impulseForce.SquareSize() > 0 || _impulseTorque.SquareSize() > 0) OnMoved();

  // 21. A frozen airplane stays where it is.
  if (IsStopped()) {
    _impulseForce = _impulseTorque = Vector3P(0, 0, 0);
    _modelSpeed = _speed = _angVelocity = _angMomentum = Vector3P(0, 0, 0);
  }

  if (!IsStopped() && !IsSimulationSuspended()) {
    // 22-31. The aerodynamics in model space.
    AirplaneStepSums sums = FlightForces();
    // 32. Into world space.
    const Matrix4P &frame = Transform();
    sums.force = frame.Rotate(sums.force);
    sums.torque = frame.Rotate(sums.torque);
    sums.drag = frame.Rotate(sums.drag);
    // 33. The frame at the end of the step.
    Matrix4P predicted;
    GetPredictedFrame(predicted, dt);
    // 34. Gravity.
    sums.force[1] -= AirplaneGravity * GetMass();
    // 35. Contacts.
    if (dt > 0) ContactStep(dt, predicted, sums);
    // 36. Parking.
    if (_pilotBrake > 0.5f && _landContact && _speed.SquareSize() < 0.5f) {
      SetSpeed(Vector3P(0, 0, 0));
      CheckFreeze();
    } else {
      OnMoved();
    }
    // 37. Integration.
    _lastAngVelocity = _angVelocity;
    IntegrateMotion(dt, sums.drag, sums.angularFriction, sums.force, sums.torque, 0.0f);

    // 38. Effects near the camera.
    if (IsInRangeOfCamera(FLT_MAX)) {
      const float mass = GetMass();
      const float forward = std::fabs(GetModelSpeed().Z());
      // a. Wheel dust.
      if (_landContact && Transform().DirectionUp().Y() >= 0.3f && forward > 1.0f) {
        const float d = std::max(_surfaceDust, 0.001f) * AirplaneWheelDustScale;
        const float i = (_pilotBrake * 8.0f + 2.0f) * d * forward * 0.1f * mass * 2.5e-5f;
        const float intensity = std::clamp(i, 0.0f, 1.0f);
        if (i >= 0.002f && intensity > 0.2f && type) {
          const float density = std::clamp(8.0f * d, 0.0f, 1.0f);
          const Vector3P ahead = GetModelSpeed() * 0.1f;
          const Vector3P velocity = _speed * 0.66f;
          const Vector3P left = type->_lDustPos + ahead, right = type->_rDustPos + ahead;
          const float valuesL[] = {intensity, density,      left.X(),     left.Y(),
                                   left.Z(),  velocity.X(), velocity.Y(), velocity.Z()};
          const float valuesR[] = {intensity, density,      right.X(),    right.Y(),
                                   right.Z(), velocity.X(), velocity.Y(), velocity.Z()};
          _leftDust.Update(dt, precision, valuesL, 8);
          _rightDust.Update(dt, precision, valuesR, 8);
        }
      }
      // b. Vectored-thrust dust, or spray over the sea.
      if (_thrustVector > 0.0f && GLandscape) {
        const Vector3P &position = Position();
        const float ground = GLandscape->SurfaceY(position.X(), position.Z());
        const float sea = GLandscape->GetSeaLevel(position.X(), position.Z());
        const float h = std::clamp(position.Y() - std::max(ground, sea), 0.0f, AirplaneThrustDustHeight);
        const float i = (AirplaneThrustDustHeight - h) * _thrust * _thrustVector / AirplaneThrustDustHeight;
        const float j = i - 0.018f * forward;
        if (j > 0.01f) {
          const float values[] = {20.0f * i + 6.0f, j, 0, 0, 0};
          (sea > ground ? _thrustWater : _thrustDust).Update(dt, precision, values, 5);
        }
      }
      // c. Damage smoke.
      const float damage = std::min(GetTotalDamage(), 1.0f);
      if (IsEngineOn() && damage >= 0.4f) {
        const float values[] = {damage, _rpm, 0, 0, 0};
        _damageEffects.Update(dt, precision, values, 5);
      }
    }

    // 40. Onto the corrected frame.
    Move(predicted);
    UpdateModelSpeed();
  }

  // 41. Gun smoke.
  WeaponCloudsSource &clouds = GetWeaponsState()._gunClouds;
  if (clouds.GetTimeToLive() > 0 && IsInRangeOfCamera(FLT_MAX)) {
    const Vector3P muzzle = type ? Transform().FastTransform(type->_gunPos) : Position();
    clouds.Simulate(muzzle, _speed * 0.7f + Transform().Direction() * 5.0f, 0.35f, dt);
  }

  // 42. The crewed vehicle's step and the flag.
  Transport::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);
}
