// The helicopter's flight step: rotor speed and autorotation, the control
// followers, lift, cyclic and tail-rotor torques, drag with wind and
// turbulence, the contacts with objects, terrain and water, crashes, the
// burning wreck, the downwash and smoke effects, and the drawing of its
// rotor sections and damage textures.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

namespace HeliFlight {
constexpr float Gravity = 9.8066f;
// The main rotor's travel is kept below 60 pi.
constexpr float RotorWrap = 188.49556f;
// At full rotor speed the blades advance 20 units per second, so their position passes through the
// RotorWrap range about every 9.4 seconds.
constexpr float RotorTravel = 20.0f;
// Fuel per second while the rotor turns.
constexpr float IdleFuel = 0.1f;
constexpr int32_t FuelReportDelayMs = 5000;
// Control rates per second.
constexpr float CollectiveRate = 0.25f, PedalRate = 10.0f, CyclicAsideRate = 4.0f, CyclicForwardRate = 10.0f;
constexpr float DiveRate = 0.15f;
// Fraction of full rotor speed lost per second by a dead helicopter; a rotor at full speed stops
// after 5 seconds.
constexpr float DeadRotorRate = 0.2f;
constexpr int32_t TurbulencePeriodMs = 2000;
// Contacts.
constexpr float LeastObjectMass = 60.0f, LeastObjectWeight = 0.05f, MaxObjectWeight = 5.0f;
// The spring acts on the penetration depth, capped at SpringDepth, so an object contact pushes
// with at most 40 * 0.1 = 4 m/s2 times the mass however deep it is.
constexpr float Spring = 40.0f, SpringDepth = 0.1f;
constexpr float HeliGroundTolerance = 0.05f, HeliGroundFactor = 1.0f;
constexpr int MaxWeightedContacts = 5;
constexpr int32_t CrashIntervalMs = 500;
constexpr float CrashRadius = 2.0f;
// Effects: the height (m) below which the downwash raises dust.
constexpr float DownwashHeight = 30.0f;
constexpr float AimAxisFactor = 3.0f;
} // namespace HeliFlight

// value moved towards target by at most down (below) or up (above).
float HeliTowards(float value, float target, float down, float up) {
  // Both limits are magnitudes and must not be negative, or the clamp's range would be reversed.
  // The step never overshoots: 0.2 towards 1.0 with up = 0.05 gives 0.25, and a gap smaller than
  // the limit closes exactly.
  const float delta = target - value;
  return value + std::clamp(delta, -down, up);
}

float HeliTowards(float value, float target, float rate) { return HeliTowards(value, target, rate, rate); }

} // namespace

Vector3P Helicopter::GetCenterOfMass() const {
  const LODShape *model = GetShape();
  return model ? model->CenterOfMass() : Vector3P(0, 0, 0);
}

// Serves in Simulate as the lever arm of the cyclic and tail torques, so a model with a larger
// bounding sphere turns under larger torques.
float Helicopter::RotorRadius() const {
  const LODShape *model = GetShape();
  return model ? model->_boundingSphere : GetRadius();
}

bool Helicopter::IsAbleToMove() const {
  const HelicopterType *type = Type();
  return !(type && IsHitPartDestroyed(type->_engineHit));
}

void Helicopter::GetAimAxes(float &heading, float &dive) const {
  const Input &input = GInput();
  heading = input.GetActionAxis(UAAimRight, UAAimLeft) * HeliFlight::AimAxisFactor;
  dive = input.GetActionAxis(UAAimUp, UAAimDown) * HeliFlight::AimAxisFactor;
}

void Helicopter::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(snHel, "sound");
  PlaneOrHeli::Sound(inside, deltaT);
}

// Clears only the wish. The rotor itself runs down over the following steps in Simulate, which may
// also keep it turning by autorotation.
void Helicopter::EngineOff() {
  _rotorSpeedWanted = 0;
  PlaneOrHeli::EngineOff();
}

// Stricter than IsAbleToMove: engine or tail rotor damage from 0.7, less than 30 seconds of fuel,
// or lying upside down on something each rule movement out before the base class is asked.
bool Helicopter::CanMove() const {
  const HelicopterType *type = Type();
  if (type && GetHitPartDamage(type->_engineHit) >= 0.7f) return false;
  if (GetTailRotorDamage() >= 0.7f) return false;
  if (GetFuelTime() < 30.0f) return false;
  if ((_landContact || _objectContact) && Orientation().DirectionUp().Y() < -0.7f) return false;
  return PlaneOrHeli::CanMove();
}

// The order of the steps matters. Forces and torques are summed in model space up to step 17 and
// in world space after it. The contact flags read before ContactStep are those of the previous
// step, while the freezing and the wreck use the new ones. The effects, the base class step and
// the flag run even when the physics is skipped.
void Helicopter::Simulate(float deltaT, SimulationImportance precision) {
  using namespace HeliFlight;
  const HelicopterType *type = Type();
  const float dt = deltaT;
  const int32_t now = int32_t(Glob().time);

  // 1. Dead latch and fuel.
  SetDead(IsDamageDestroyed());
  // Charged by the rotor's actual speed and not by the wish, so a rotor that is still running down
  // goes on using fuel.
  if (_rotorSpeed > 0) ConsumeFuel(IdleFuel * dt);
  ConsumeFuel(dt * GetFuelLeak());
  // 3. A dead helicopter that touches anything stops its engine.
  if (IsDead() && (_landContact || _objectContact || _waterContact)) Helicopter::EngineOff();
  // 4. Out of fuel.
  if (GetFuel() <= 0) {
    // Must come before EngineOff, which clears the wish tested here. That way the report is
    // scheduled once and not pushed back on every step without fuel.
    if (_rotorSpeedWanted > 0 && !IsDead()) SetOutOfFuelReport(Time::Clamped(int64_t(now) + FuelReportDelayMs));
    Helicopter::EngineOff();
  }
  // 5. Rotor travel.
  _rotorPosition += _rotorSpeed * dt * RotorTravel;
  // Tail damage slows the visible tail rotor in proportion; at damage 1 it stands still while the
  // main rotor turns on.
  _backRotorPosition += (1.0f - GetTailRotorDamage()) * _rotorSpeed * dt * RotorTravel;
  // Subtracting 0.5 before rounding makes this work as a floor. A position of 200 gives round(1.06
  // - 0.5) = 1 and wraps to about 11.5, while 100 gives 0 and stays.
  _rotorPosition -= RotorWrap * float(RoundToInt(_rotorPosition / RotorWrap - 0.5f));
  // 6. Gear.
  const float gearTarget = type && type->_gearRetracting ? (_pilotGear ? 0.0f : 1.0f) : 0.0f;
  const float oldGear = _gearsUp;
  // 0 is gear down and 1 is gear up, so the down speed limits the falling direction and the up
  // speed the rising one. Without a type both rates are 0 and the gear stays where it is.
  _gearsUp = std::clamp(HeliTowards(_gearsUp, gearTarget, dt * (type ? type->_gearDownSpeed : 0.0f),
                                    dt * (type ? type->_gearUpSpeed : 0.0f)),
                        -1.0f, 1.0f);
  // Comparing the old and new values fires each event once, on the step that crosses the
  // threshold, and not on every step spent beyond it.
  if (oldGear < 0.95f && _gearsUp >= 0.95f) OnEventBool(EEGear, false);
  if (oldGear > 0.05f && _gearsUp <= 0.05f) OnEventBool(EEGear, true);
  // 7. Waking.
  if (_rotorSpeed > 0 || _rotorSpeedWanted > 0.1f || _speed.SquareSize() > 0.1f ||
      _angVelocity.SquareSize() > 0.1f)
    OnMoved();
  // An impulse must wake the body even if it has no speed yet, so this stands before the test for
  // a stopped body.
  if (_impulseForce.SquareSize() + _impulseTorque.SquareSize() > 0) OnMoved();

  // 8. Frozen, suspended or without mass: no physics. A body of no mass
  // (a broken geometry) would divide by zero in the contacts and the fuel.
  const float m = GetMass();
  if (IsStopped()) {
    // Gathered impulses are dropped along with the motion, so nothing stored while frozen is left
    // to act when the body wakes.
    _impulseForce = _impulseTorque = Vector3P(0, 0, 0);
    _modelSpeed = _speed = _angVelocity = _angMomentum = Vector3P(0, 0, 0);
  } else if (!IsSimulationSuspended() && m > 0.0f) {
    HelicopterStepSums sums;
    const Vector3P v = GetModelSpeed();
    const Matrix3P &orientation = Orientation();
    const Vector3P &position = Position();
    // 9. A destroyed engine gives no power.
    const float engine = type && IsHitPartDestroyed(type->_engineHit) ? 1.0f : 0.0f;
    // The variable engine is 1 when the engine is destroyed, which caps the wish at 0; otherwise
    // the cap is 1.
    _rotorSpeedWanted = std::min(_rotorSpeedWanted, 1.0f - engine);
    // 10. Rotor speed, with autorotation in a fast descent.
    if (IsDead()) {
      _rotorSpeed -= DeadRotorRate * dt;
    } else {
      float delta = _rotorSpeedWanted - _rotorSpeed;
      // Raised collective brakes a slowing rotor. With the collective at 0 it loses at most 0.025
      // per second, with the collective at 1 up to 0.099. A negative collective adds nothing.
      const float r = std::max(0.2f * _mainRotor, 0.0f);
      // Autorotation sets in at a sink rate of 2 m/s and is full at 10 m/s; sinking at 6 m/s gives
      // 0.5.
      const float s = std::clamp((-v.Y() - 2.0f) * 0.125f, 0.0f, 1.0f);
      // With the engine wish at or near zero, the airflow replaces the wish as the target: the
      // rotor drifts towards s at 4% of the gap per second, so a fast descent can keep it turning
      // or even speed it up.
      if (s > 0 && !_landContact && _rotorSpeedWanted <= 0.1f) delta = dt * (s - _rotorSpeed) * 0.04f;
      // Until here delta is the whole gap to the wish; the clamp turns it into this step's change.
      // Spinning up from rest takes at least 20 seconds.
      delta = std::clamp(delta, dt * (-0.025f - 0.37f * r), dt * 0.05f);
      _rotorSpeed += delta;
    }
    // The range 0 to 1 is relied on below: the rotor speed is the upper bound of the collective,
    // so a slowing rotor also pulls the collective down.
    _rotorSpeed = std::clamp(_rotorSpeed, 0.0f, 1.0f);
    // 11. Rotor strike upside down.
    if (IsLocal() && _rotorSpeed > 0.1f && (_landContact || _objectContact || _waterContact) &&
        orientation.DirectionUp().Y() < -0.7f) {
      // Scaled by the time step, so the damage is 10 per second whatever the frame rate. Only the
      // owner's machine applies it.
      LocalDamage(Vector3P(0, 0, 0), 10.0f * dt, GetRadius());
      SetDead(true);
    }
    // 12. The controls follow the wishes.
    _mainRotor = std::clamp(HeliTowards(_mainRotor, std::min(_rotorSpeed, _mainRotorWanted), CollectiveRate * dt),
                            -0.2f, _rotorSpeed);
    _backRotor = std::clamp(HeliTowards(_backRotor, _backRotorWanted, PedalRate * dt), -1.0f, 1.0f);
    // The wish may go to twice the follower's range, but the follower itself stops at 1.
    _cyclicAsideWanted = std::clamp(_cyclicAsideWanted, -2.0f, 2.0f);
    _cyclicAside = std::clamp(HeliTowards(_cyclicAside, _cyclicAsideWanted, CyclicAsideRate * dt), -1.0f, 1.0f);
    _cyclicForward =
        std::clamp(HeliTowards(_cyclicForward, _cyclicForwardWanted, CyclicForwardRate * dt), -1.0f, 1.0f);
    _rotorDiveWanted = std::clamp(_rotorDiveWanted, -1.0f, 1.0f);
    // The slowest of the controls: from level to full dive takes almost 7 seconds.
    _rotorDive = std::clamp(HeliTowards(_rotorDive, _rotorDiveWanted, DiveRate * dt), -1.0f, 1.0f);
    // 13. Lift.
    const float k = IsDead() ? _rotorSpeed * 0.1f : _rotorSpeed;
    if (k > 0.01f && type) {
      // Rotor speed counts twice, through the collective and as a square. At half speed a living
      // helicopter passes on half its collective and a quarter of the resulting force. The factor
      // m / 3000 makes the acceleration independent of the mass.
      Vector3P lift = type->GetLift(v, _mainRotor * k, position.Y()) * (_rotorSpeed * _rotorSpeed * m / 3000.0f);
      if (std::fabs(_rotorDive) > 0.001f) {
        Matrix3P tilt;
        // Turns the thrust about the model's X axis without turning the body, so the rotor can
        // pull along the fuselage while the nose keeps its attitude.
        tilt.SetRotationX(_rotorDive);
        lift = tilt * lift;
      }
      sums.force += lift;
    }
    // 14-15. The forward-speed factor; the cyclic.
    const float vz = std::fabs(v.Z());
    // Grows with forward speed and is 0 in a hover; 50 m/s gives 1.4 + 1.2 = 2.6. It scales the
    // turn from banking, the weathervane effect and part of the angular friction.
    const float q = 0.028f * vz + 0.00048f * v.Z() * v.Z();
    const float radius = RotorRadius();
    // Built on k and not on the rotor speed, so a dead helicopter keeps only a hundredth of its
    // cyclic authority.
    const float cyclic = 2.11f * m * k * k;
    const float altitude =
        type ? AltitudeForceFactor(position.Y(), type->_altFullForce, type->_altNoForce) : 1.0f;
    sums.torque[0] += altitude * cyclic * 1.6f * radius * _cyclicForward;
    sums.torque[2] += altitude * cyclic * 0.6f * radius * _cyclicAside;
    // 16. A stalled rotor, the tail rotor and yaw, the weathervane.
    if (!_landContact && _rotorSpeed < 0.1f) {
      // Constant pitch and roll torques, in proportion to the mass, make a helicopter tumble in
      // the air once its rotor has nearly stopped.
      sums.torque[0] -= 1.3f * m;
      sums.torque[2] += 0.5f * m;
    }
    const float p = 0.95f * radius;
    const float y = GetBankSine();
    // Series for the arcsine, turning the sine of the bank into an angle in radians: 0.5 gives
    // 0.5232, against an exact 0.5236. It avoids a domain error if rounding takes the sine
    // slightly past 1.
    const float bank = y * (1.0f + y * y / 6.0f + 0.075f * y * y * y * y);
    const float tail = GetTailRotorDamage();
    // A damaged tail rotor no longer balances the main rotor, so the yaw grows with collective.
    // With the tail fully damaged, full rotor speed and collective 0.5 this is 0.6 * 5 = 3; with
    // an intact tail it is 0.
    const float z = tail * _rotorSpeed * std::max(_mainRotor + 0.1f, 0.05f) * 5.0f;
    // Pedals and tail damage fade out as forward speed rises and have no effect from 80 m/s, where
    // banking alone does the turning.
    const float f = std::min(0.0125f * vz, 1.0f);
    const float cy = m * _rotorSpeed * _rotorSpeed * p / 12.0f *
                     ((8.0f * (1.0f - tail) * _backRotor - 4.0f * z) * (1.0f - f) + 0.7f * q * bank);
    sums.torque[1] -= p * cy;
    sums.torque[2] -= 0.008f * p * cy;
    // Sideways and vertical airflow push against the tail and turn the nose into the direction of
    // flight. The factor q removes this in a hover.
    const float wx = m * q * (-0.01f * v.X() * std::fabs(v.X()) - 0.5f * v.X());
    const float wy = m * q * (-0.0003f * v.Y() * std::fabs(v.Y()) - 0.005f * v.Y());
    sums.torque[0] += p * wy;
    sums.torque[1] -= p * wx;
    // 17. Into world space.
    sums.torque = orientation * sums.torque;
    // From here on every term added to the sums must be in world space, as gravity and the
    // contacts are.
    sums.force = orientation * sums.force;
    // 18. Angular friction.
    sums.angularFriction = _angMomentum * ((0.5f * q + 2.5f) * (_rotorSpeed + 0.2f));
    // 19. The frame at the end of the step.
    Matrix4P predicted;
    // Contacts are tested against this end-of-step frame, ContactStep may push it out of
    // obstacles, and Move finally takes it over.
    GetPredictedFrame(predicted, dt);
    // 20. Turbulence.
    if (int64_t(now) > int64_t(_turbulenceTime) + TurbulencePeriodMs) {
      // The gust stays constant between draws, each component lying between -1 and 1, and is
      // redrawn once more than two seconds have passed.
      _turbulenceTime = now;
      const float tx = (GRandGen.NextFloat() - 0.5f) * 2.0f;
      const float ty = (GRandGen.NextFloat() - 0.5f) * 2.0f;
      const float tz = (GRandGen.NextFloat() - 0.5f) * 2.0f;
      _turbulence = Vector3P(tx, ty, tz);
    }
    // 21. Drag of the air.
    const Vector3P wind = GWorld ? GWorld->GetWind(position) : Vector3P(0, 0, 0);
    const Vector3P air = v + VectorWorldToModel(wind + _turbulence);
    const bool tilting = type && type->_maxMainRotorDive > 0.01f;
    sums.drag = orientation * Drag(air, _rotorSpeed * _rotorSpeed, tilting);
    // 22. Gravity.
    sums.force[1] -= Gravity * m;
    const Vector3P centre = predicted.FastTransform(GetCenterOfMass());
    // 23. Contacts.
    if (dt > 0) ContactStep(dt, predicted, centre, sums, precision);
    // 24. Freezing at rest on land.
    if (_landContact && !_waterContact && !_objectContact) {
      // Limits are squared speeds: below 0.7 m/s with a driver and 1.2 m/s without, so a crewed
      // helicopter must be closer to rest before it may freeze.
      const float limit = GetDriver() ? 0.49f : 1.44f;
      if (_speed.SquareSize() < limit && _angVelocity.SquareSize() < 0.3f * limit) CheckFreeze();
      else OnMoved();
    } else {
      OnMoved();
    }
    // 25-27. The motion.
    _lastAngVelocity = _angVelocity;
    _lastSums = sums;
    IntegrateMotion(dt, sums.drag, sums.angularFriction, sums.force, sums.torque, 0.0f);
    const Matrix3P oldOrientation = Orientation();
    // Needs both orientations, so it runs before Move replaces the old one.
    MoveTurrets(oldOrientation, predicted.Orientation());
    Move(predicted);
    UpdateModelSpeed();
  }

  // 28. The wreck burns once it lies on something.
  if (IsDead() && (_landContact || _objectContact)) {
    SetIsDestroyed(true);
    if (IExplosion *explosion = GetExplosion()) {
      explosion->SetExplosionFactors(100.0f, 100.0f);
      explosion->StartAt(IExplosion::TimeEarliest);
    }
  }

  // 29. Downwash and smoke near the camera.
  if (IsInRangeOfCamera(FLT_MAX) && GLandscape) {
    const Vector3P &position = Position();
    float ground = GLandscape->SurfaceY(position.X(), position.Z());
    const float sea = GLandscape->GetSeaLevel();
    const bool overSea = ground < sea;
    if (overSea) ground = sea;
    const float h = std::clamp(position.Y() - ground, 0.0f, DownwashHeight);
    // Downwash strength from 0 to 1: at 15 m above the surface with full rotor speed it is 0.5.
    const float u = (DownwashHeight - h) * _rotorSpeed / DownwashHeight;
    // Forward flight leaves the downwash behind: with u = 0.5, 20 m/s takes off 0.36 and leaves
    // 0.14, and about 27 m/s ends the effect.
    const float e = u - 0.018f * std::fabs(GetModelSpeed().Z());
    if (e > 0.01f) {
      const float values[] = {20.0f * u + 6.0f, e, 0, 0, 0};
      (overSea ? _waterSource : _dustSource).Update(dt, precision, values, 5);
    }
    const float damage = std::min(GetTotalDamage(), 1.0f);
    if (_rotorSpeed > 0 && damage >= 0.4f) {
      const float values[] = {damage, _rotorSpeed, 0, 0};
      _damageSource.Update(dt, precision, values, 4);
    }
  }

  // 30. The crewed vehicle's step and the flag.
  PlaneOrHeli::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);
}

// Expects a positive mass and time step, which Simulate checks. Besides adding world-space terms
// to the sums, it sets the three contact flags, may shift the predicted frame and may replace the
// speed.
void Helicopter::ContactStep(float deltaT, Matrix4P &predicted, const Vector3P &centre, HelicopterStepSums &sums,
                             SimulationImportance precision) {
  using namespace HeliFlight;
  const HelicopterType *type = Type();
  const float m = GetMass();
  const float armor = type ? type->GetArmor() : 0.0f;
  // A copy from the start of the step, so friction still uses the impact speed after SetSpeed has
  // slowed the body below.
  const Vector3P v = GetModelSpeed();
  const Matrix3P &orientation = Orientation();
  TransportContactHooks &hooks = GetTransportContactHooks();

  // 1. This step's flags.
  const bool wasOnLand = _landContact;
  _objectContact = _landContact = _waterContact = false;
  Vector3P contactForce(0, 0, 0);
  // Only the strongest impact of the step counts. Starting at 0 means that negative strengths,
  // from impacts under the speed threshold, are ignored.
  float crash = 0;
  Vector3P crashPoint = centre;
  const auto candidate = [&](float strength, const Vector3P &point) {
    if (strength > crash) {
      crash = strength;
      crashPoint = point;
    }
  };

  // 2. Static objects near the camera, on the owner's machine.
  if (int(precision) <= 1 && IsLocal()) {
    CollisionBuffer records;
    hooks.ObjectContacts(*this, records, predicted);
    for (int i = 0; i < records.Size(); ++i) {
      const CollisionInfo &info = records[i];
      const Object *object = ContactRecordObject(info);
      if (!object || object->IsPassable()) continue;
      _objectContact = true;
      // Light objects still set the contact flag above but neither push nor damage the helicopter.
      if (object->GetMass() < LeastObjectMass) continue;
      const float weight = object->GetStatic() ? 1.0f : std::clamp(object->GetMass() / m, 0.0f, MaxObjectWeight);
      // Objects of at most a twentieth of the helicopter's mass are ignored; for a mass of 3000
      // that means 150 or less. The negated test also skips a weight that is not a number.
      if (!(weight > LeastObjectWeight)) continue;
      const float depth = info.under;
      const Vector3P force = info.dirOut * (m * Spring * std::min(depth, SpringDepth));
      contactForce += force;
      sums.torque += (info.pos - centre).CrossProduct(force);
      const Vector3P r = _speed - object->GetSpeed();
      if (depth > 0.4f) {
        const float over = depth - 0.4f;
        if (over > 0.1f) candidate(0.1f * armor, info.pos);
        // Only a tenth of the excess depth is removed per step, which eases the body out without a
        // visible jump: a depth of 0.6 moves it by 0.02.
        predicted.SetPosition(predicted.Position() + info.dirOut * (0.1f * over));
      }
      const float r2 = r.SquareSize();
      // Upright, a relative speed up to 5 m/s is harmless and 6 m/s gives 2 * (36 - 25) = 22.
      // Upside down any speed counts.
      candidate(predicted.Orientation().DirectionUp().Y() > 0 ? 2.0f * (r2 - 25.0f) : 2.0f * _speed.SquareSize(),
                info.pos);
      if (r2 > 25.0f) {
        const float before = _speed.Size();
        // Caps the speed relative to the object at 5 m/s, keeping its direction. The check after
        // it ensures that a moving object cannot leave the helicopter faster than it was.
        Vector3P speed = object->GetSpeed() + r * (5.0f / std::sqrt(r2));
        const float after = speed.Size();
        if (after > before && after > 0) speed = speed * (before / after);
        SetSpeed(speed);
      }
      const float z = std::min(depth, 0.4f);
      const Vector3P friction(SignOf(v.X()) * 20000.0f,
                              SignOf(v.Y()) * 10000.0f + v.Y() * (1000.0f * std::fabs(v.Y()) + 8000.0f),
                              SignOf(v.Z()) * 2000.0f + v.Z() * (150.0f * std::fabs(v.Z()) + 250.0f));
      sums.drag += orientation * friction * (m * 0.0004f * z);
      sums.angularFriction += _angMomentum * 0.15f;
    }
  }

  // 3. Terrain and water.
  GroundContactArray contacts;
  // Withheld when the helicopter stood on land in the previous step and now leans more than about
  // 10 degrees.
  const bool allowLand = !(wasOnLand && orientation.DirectionUp().Y() < 0.985f);
  const int count = hooks.LevelContacts(*this, contacts, predicted, HeliGroundTolerance, HeliGroundFactor, allowLand);
  // A contact list with a reported count of 0 still weighs its contacts
  // (3 / 0 would make the forces infinite).
  const int weighted = std::max(1, std::min(count, MaxWeightedContacts));
  // Shares the support among the contacts. With three on flat land each gets factor 1, together up
  // to 12 m/s2, so the weight is carried at a depth of about 8 cm. More than five contacts no
  // longer reduce the factor.
  const float e = 3.0f / float(weighted);
  float deepestGround = 0, deepestWater = 0;
  for (int i = 0; i < contacts.Size(); ++i) {
    const GroundContactInfo &info = contacts[i];
    const float d = info.depth;
    if (!(d >= 0.0f)) continue;
    float k;
    if (info.water) {
      // Water supports far less than land: 3 m of it gives 0.003, where 10 cm of ground gives 0.1.
      k = 0.001f * std::min(d, 3.0f);
      _waterContact = true;
      deepestWater = std::max(deepestWater, d);
      if (_speed.SquareSize() > 64.0f) candidate(armor, info.pos);
    } else {
      k = std::min(d, SpringDepth);
      _landContact = true;
      deepestGround = std::max(deepestGround, d);
    }
    // The surface slopes give the normal; flat ground yields straight up.
    const Vector3P n = Vector3P(-info.dX, 1, -info.dZ).Normalized();
    const Vector3P force = n * (m * Spring * e * k);
    contactForce += force;
    const Vector3P arm = info.pos - centre;
    sums.torque += arm.CrossProduct(force);
    const Vector3P ground(5000.0f * v.X() + 10000.0f * SignOf(v.X()),
                          1000.0f * v.Y() * std::fabs(v.Y()) + 8000.0f * v.Y() + 10000.0f * SignOf(v.Y()),
                          150.0f * v.Z() * std::fabs(v.Z()) + 250.0f * v.Z() + 5000.0f * SignOf(v.Z()));
    Vector3P g = orientation * ground * (m * e * 0.0001f);
    sums.drag += g;
    for (int c = 0; c < 3; ++c)
      if (std::fabs(v[c]) < 1.0f) g[c] = 0.0f;
    sums.torque -= arm.CrossProduct(g);
    sums.angularFriction += _angMomentum * (15.0f * d);
  }

  // 4. The landing's strength; out of deep ground.
  if (deepestGround > 0 || deepestWater > 0) {
    // With the gear down only a fifth of the forward speed counts, so a rolling landing at 20 m/s
    // adds 16 and stays under the limit of 25. With the gear up it adds the full 400.
    const float along = v.Z() * (_gearsUp + 0.2f * (1.0f - _gearsUp));
    candidate(predicted.Orientation().DirectionUp().Y() > 0 ? v.X() * v.X() + v.Y() * v.Y() + along * along - 25.0f
                                                              : _speed.SquareSize(),
              centre);
  }
  if (deepestGround > 0.1f) {
    // Lifts the body until 0.1 m of depth remains, so the contact, and with it the spring force,
    // is not lost.
    predicted.SetPosition(predicted.Position() + Vector3P(0, deepestGround - 0.1f, 0));
    Vector3P speed = _speed;
    const float size2 = speed.SquareSize();
    if (size2 > 100.0f) speed = speed * (10.0f / std::sqrt(size2));
    if (speed.Y() < -0.1f) speed[1] = -0.1f;
    SetSpeed(speed);
  }

  // 5. Water damage.
  if (IsLocal()) {
    // The first 1.1 m of water does no harm; 1.3 m costs 0.1 per second, and from 1.5 m the rate
    // stays at 0.2.
    if (deepestWater > 1.1f)
      LocalDamage(Vector3P(0, 0, 0), deltaT * std::min(0.5f * (deepestWater - 1.1f), 0.2f), GetRadius());
    const LODShape *model = GetShape();
    const float halfHeight = model ? 0.5f * (model->MaxBox().Y() - model->MinBox().Y()) : 0.0f;
    if (model && halfHeight < deepestWater) LocalDamage(Vector3P(0, 0, 0), 5.0f * deltaT, GetRadius());
  }

  // 6. The contact forces.
  sums.force += contactForce;

  // 7. The crash.
  const int32_t now = int32_t(Glob().time);
  if (crash > 0 && now > GetCrashTime()) {
    // Further impacts within this interval are ignored, so one crash spread over many steps does
    // its damage once.
    SetCrashTime(now + CrashIntervalMs);
    const int32_t kind = _waterContact ? CrashWater : _objectContact ? CrashDefault : CrashLand;
    SetCrash(kind, crash);
    // The damage is centred in model space, 70% of the way from the centre of mass to the impact.
    const Vector3P point = GetCenterOfMass() * 0.3f + PositionWorldToModel(crashPoint) * 0.7f;
    CrashDamage(crash, point, CrashRadius);
    if (IsLocal() && type) {
      const float s = type->GetInvArmor() * crash;
      if (s > 5.0f) {
        // Harder crashes explode sooner: s = 10 gives 3 seconds, s = 20 gives 1 second, and from
        // 22.5 it stays at half a second.
        const float t = std::clamp(5.0f - 0.2f * s, 0.5f, 3.0f);
        const int64_t soon = int64_t(now) + int64_t(std::lround(t * 1000.0f));
        // An explosion already due earlier is kept; a crash can only bring it forward.
        if (int64_t(GetExplosionTime().Ms()) > soon) {
          const float seconds = GRandGen.Gauss(0.0f, 0.3f * t, t);
          SetExplosionTime(Time::Clamped(int64_t(now) + int64_t(std::lround(seconds * 1000.0f))));
        }
      }
    }
  }
}

void Helicopter::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  const HelicopterType *type = Type();
  LODShape *model = GetShape();
  // Held while the sections and textures are set, whichever way the step
  // ends.
  ShapeUsedLock lock(model, level);
  if (type && model && level >= 0 && level < model->NLevels()) {
    // Still and moving blade sections exclude each other, so each branch hides one set and shows
    // the other.
    if (_rotorSpeed < 0.6f) {
      type->_rotorHMove.Hide(context, model, level);
      type->_rotorHStill.Unhide(context, model, level);
    } else {
      type->_rotorHStill.Hide(context, model, level);
      type->_rotorHMove.Unhide(context, model, level);
    }
    // The tail rotor also needs damage of at most 0.5 to be drawn as turning.
    if (_rotorSpeed >= 0.6f && GetTailRotorDamage() <= 0.5f) {
      type->_rotorVStill.Hide(context, model, level);
      type->_rotorVMove.Unhide(context, model, level);
    } else {
      type->_rotorVMove.Hide(context, model, level);
      type->_rotorVStill.Unhide(context, model, level);
    }
    AnimateGunFlash(context, level);
    const float glass = GetGlassDamage();
    if (glass >= 0.6f) type->_woundsFull.Apply(context, model, level, 2, distance2);
    else if (glass >= 0.3f) type->_woundsHalf.Apply(context, model, level, 1, distance2);
  }
  PlaneOrHeli::Animate(context, level, skinned, parent, distance2);
  // The turning blades reach beyond the level's box.
  const Vector3P &min = context.MinBox(), &max = context.MaxBox();
  // Grows the box by 10% about its own middle and not about the origin, so an off-centre box stays
  // in place: -5 to 5 becomes -5.5 to 5.5.
  const Vector3P middle = (min + max) * 0.5f;
  context.SetMinMax(middle + (min - middle) * 1.1f, middle + (max - middle) * 1.1f, context.BoundingCenter(),
                    context.BoundingSphere() * 1.1f);
}
