// The two-wheeled vehicle's step: sub-steps of fixed length, engine and
// fuel, the controls and their rates, the lean and the wheel phase, gears
// and the drive, the object and ground contacts of the predicted frame with
// the dampers, the balance that keeps the bike upright, penetration,
// drowning and crashes, the integration, freezing, and the effects.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

constexpr float MotoGravity = 9.8066f;
// The sub-step lengths: coarse importance, and the finest (80 per second).
constexpr float MotoCoarseStep = 1.0f / 30.0f;
constexpr float MotoFineStep = 0.0125f;
// Effects are shown within this distance of the camera.
constexpr float MotoEffectsRange = 300.0f;
// The ground is raised by this much for the contact query, and contacts
// this shallow push nothing.
constexpr float MotoGroundTolerance = 0.02f;
// At most this many contacts weight the ground forces (w = 8 / n).
constexpr int MotoMaxWeightedContacts = 5;
// One contact gets w = 8, two get 4 each, five get 1.6 each, so the total stays 8. From the sixth
// on the weight stays at 1.6 and the total grows: ten contacts share 16.
constexpr float MotoContactWeight = 8.0f;
// Two objects nearer than this (squared) give no direction for a share of
// the impulse.
constexpr float MotoTinyDistance2 = 1e-6f;

} // namespace

// The scratch values of one step, world space unless said otherwise.
struct Motorcycle::StepSums {
  Vector3P force{0, 0, 0};
  Vector3P torque{0, 0, 0};
  // Friction and damping are written along the speed, not against it, and are handed to the
  // integration apart from the force. A term with the wrong sign would speed the bike up.
  Vector3P friction{0, 0, 0};
  Vector3P torqueFriction{0, 0, 0};
  Vector3P groundForce{0, 0, 0};
  // Kept apart from the ground force until both are added to the total, because Crash judges the
  // object force alone.
  Vector3P objectForce{0, 0, 0};
  // Starts as the frame predicted from the current motion, is shifted out of objects and ground by
  // the contacts, and becomes the bike's frame at the end of the step.
  Matrix4P predicted = MIdentity;
  // Contact torques take their arms from this point, in the frame before the move.
  Vector3P centre{0, 0, 0};
  // The model-space speed the ground friction works with.
  Vector3P frictionSpeed{0, 0, 0};
  // From 0, rolling freely, to 1, fully braked. Below 0.7 the tyres' lengthwise friction is cut to
  // a tenth.
  float brakeShare = 0;
  float mass = 0, invMass = 0;
  float crash = 0;
  // The largest squared speed against a touched object; Crash derives the severity from it.
  float maxRelative2 = 0;
  float maxRatio = 0;
  // Raised by land contacts only; water depth goes to maxWater.
  float maxDepth = 0;
  float maxWater = 0;
  float dust = 0;
  bool destroyed = false;
  bool hasDriver = false;
  int groundContacts = 0;
};

// Cuts the time into sub-steps and gives the last step the remainder. At coarse importance 0.05 s
// becomes one step of 0.0333 s and one of 0.0167 s. The flag is simulated once, over the whole
// time.
void Motorcycle::Simulate(float deltaT, SimulationImportance prec) {
  PROFILE_SCOPE(simMo, "sim");
  float left = deltaT;
  // A stopped bike takes the whole time in one step, which returns before the motion part unless
  // something in it wakes the bike.
  if (!IsStopped()) {
    const float step = prec > 0 ? MotoCoarseStep : MotoFineStep;
    while (step < left) {
      SimulateStep(step, prec);
      left -= step;
      // A step can delete the bike, so this is asked before anything touches it again.
      if (IsDeleted()) return;
    }
  }
  SimulateStep(left, prec);
  if (IsDeleted()) return;
  SimulateFlag(deltaT, prec);
}

// Settles engine, controls and waking first, then gathers forces in the sums, integrates them and
// moves the bike into the predicted frame. A stopped or suspended bike leaves halfway. The type
// may be null, in which case top speed and turn coefficient count as 0.
void Motorcycle::SimulateStep(float deltaT, SimulationImportance prec) {
  const MotorcycleType *type = _motorcycleType;
  const int64_t now = Glob().time;
  const float vmax = type ? type->GetMaxSpeed() / 3.6f : 0.0f;
  const float turnCoef = type ? type->GetTurnCoef() : 0.0f;
  const int engineHit = type ? type->GetHitEngine() : -1;
  StepSums sums;
  sums.mass = GetMass();
  sums.invMass = GetInvMass();
  const float mass = sums.mass;

  // 1. The bike is judged by its own rules below, not as overturned.
  SetUpsideDown(false);
  const bool destroyed = IsDamageDestroyed();
  sums.destroyed = destroyed;
  SetDead(destroyed);
  if (destroyed) {
    Entity *effects = GetDestructionEntity();
    if (IExplosion *explosion = effects ? effects->GetExplosion() : nullptr) explosion->StartAt(int32_t(now));
    SetIsDestroyed(true);
  }

  // 2. Without a driver the brake holds the bike.
  const bool hasDriver = DriverBrain() != nullptr;
  sums.hasDriver = hasDriver;
  if (!hasDriver) _pilotBrake = true;

  // 3.
  TankOrCar::Simulate(deltaT, prec);

  // 4. Engine and fuel.
  const float vz = _modelSpeed.Z();
  const float ratio = _gearBox.GetRatio();
  // The lowest engine speed asked for: 0.2 without thrust, 0.5 at full thrust either way.
  const float idle = std::fabs(_thrust) * 0.3f + 0.2f;
  const bool fuelHit = type && IsHitPartDestroyed(type->GetHitFuel());
  const bool engineDestroyed = IsHitPartDestroyed(engineHit);
  if (IsBicycle()) {
    // The rider is the engine: it turns with the wheels. A type that may
    // not move (maxSpeed 0) has no speed to turn it by.
    const float pedalled = vmax > 0 ? std::fabs(vz) * ratio / vmax : 0.0f;
    _rpmWanted = std::max(pedalled, idle);
    SetEngineOff(false);
    // A bicycle's tank is held at 0, which is why the fuel rule in step 10 has to leave bicycles
    // out; otherwise it would switch them off again.
    SetFuel(0);
  } else {
    if (fuelHit) ConsumeFuel(deltaT * 0.2f);
    if (GetFuel() <= 0) SetEngineOff(true);
    // Only an explosion time more than 60 s away is replaced. Without that test each step would
    // draw a new time and keep putting the explosion off.
    if ((fuelHit || engineDestroyed) && IsLocal() && int64_t(GetExplosionTime().Ms()) - now > 60000) {
      const float seconds = GRandGen.Gauss(2.0f, 5.0f, 20.0f);
      SetExplosionTime(Time::Clamped(now + int64_t(std::lround(seconds * 1000.0f))));
    }
    if (IsEngineOn()) {
      // A running engine uses 0.01 per second at no revolutions and 0.03 at _rpm 1.
      ConsumeFuel(deltaT * (_rpm * 0.02f + 0.01f));
      _rpmWanted = std::max(ratio * std::fabs(vz), idle);
    } else {
      _rpmWanted = 0;
    }
  }

  // 5. The stand folds up as the ridden bike gathers speed.
  if (!destroyed && hasDriver)
    _supportPhase = StepTowards(_supportPhase, std::clamp(std::fabs(vz), 0.0f, 1.0f), deltaT);

  // 6.
  _rpm += std::clamp(_rpmWanted - _rpm, -0.5f * deltaT, 0.3f * deltaT);

  // 8. Lean by speed.
  {
    // A wish on the same side as the present lean builds it up, any other takes it back; each way
    // has its own rate.
    const float rate = _turnSpeedWanted * _turnBySpeed > 0 ? _turnSpeedUp : _turnSpeedBack;
    // The wish is itself the amount added per step, not a target to approach. At a rate of 2 a
    // step of 0.0125 s lets up to 0.025 through, so the handlebar keys' 0.004 passes whole.
    _turnBySpeed += std::clamp(_turnSpeedWanted, -deltaT * rate, deltaT * rate);
    _turnBySpeed = std::clamp(_turnBySpeed, -1.0f, 1.0f);
  }

  // 9. The wheel phase keeps its fractional part.
  if (const float circumference = type ? type->GetWheelCircumference() : 0.0f; circumference > 0) {
    const float phase = _wheelPhase + deltaT * vz / circumference;
    // Taking off the floor works in both directions: 1.0425 becomes 0.0425, and -0.0425 when
    // rolling backwards becomes 0.9575.
    _wheelPhase = phase - std::floor(phase);
    // A phase a hair below 0 rounds up to 1 in single precision.
    if (!(_wheelPhase < 1.0f)) _wheelPhase = 0.0f;
  }

  // 10. Brake and engine rules.
  if (destroyed) {
    SetEngineOff(true);
    _pilotBrake = true;
  } else if (_engineDrowned) {
    SetEngineOff(true);
  } else if (IsUpsideDown()) {
    _pilotBrake = true;
  }
  if (!IsBicycle() && GetFuel() <= 0) SetEngineOff(true);
  // Comes before the waking test, so a thrust wish cannot wake a bike whose engine is off.
  if (IsEngineOff()) _thrustWanted = 0;
  // A wish against the present thrust or against the motion brakes first. At 8 m/s forward a wish
  // of -1 sets the brake and is then dropped to 0; only at 0.5 m/s or less does the reverse wish
  // survive the rule after these.
  if (_thrust * _thrustWanted < 0) _pilotBrake = true;
  if (vz * _thrustWanted < 0 && std::fabs(vz) > 0.5f) _pilotBrake = true;
  if (_pilotBrake && std::fabs(vz) > 0.5f) _thrustWanted = 0;

  // 11. Waking: a leaning bike with someone on it falls.
  {
    // Passengers count as well as the driver, so a bike with only someone in a cargo seat still
    // falls over.
    bool occupied = hasDriver;
    for (int i = 0; !occupied && i < GetMaxCargo(); ++i) occupied = GetCargoMan(i) != nullptr;
    // An aside axis with a vertical part of 0.3 means a tilt of about 17 degrees to either side.
    if (std::fabs(_thrustWanted) > 0.1f || (std::fabs(Transform().DirectionAside().Y()) > 0.3f && occupied)) WakeUp();
    // The speeds are compared as squares: 0.1 stands for about 0.32 m/s.
    if (_impulseForce.SquareSize() > 0 || _impulseTorque.SquareSize() > 0 || _speed.SquareSize() > 0.1f ||
        _angVelocity.SquareSize() > 0.1f)
      WakeUp();
  }

  // 12. A hard knock damages the bike.
  if (const float limit = 3.0f * mass; _impulseForce.SquareSize() > limit * limit && IsLocal()) {
    // An impulse of 5 times the mass gives d = 0.5 and so a damage of 0.05; the cap of 5 holds the
    // damage to 0.5 per step.
    const float d = std::min(_impulseForce.Size() / (10.0f * mass), 5.0f);
    if (d > 0.1f) LocalDamage(Vector3P(0, 0, 0), d * 0.1f, 0.3f * GetRadius());
  }

  // 13.
  if (IsStopped() || IsSimulationSuspended()) return;

  // 14. Thrust; no reverse thrust left at 5 m/s backwards.
  {
    // Starting from zero, reversing or letting go moves the thrust at 2 per second, building it up
    // further at 0.5. Under a full wish a step of 0.0125 s first adds 0.025 and then 0.00625 a
    // time.
    const float cap = _thrust * _thrustWanted <= 0 ? 2.0f * deltaT : 0.5f * deltaT;
    _thrust += std::clamp(_thrustWanted - _thrust, -cap, cap);
    // The lower bound rises from -1 at standstill to 0 at 5 m/s backwards; at 2.5 m/s backwards
    // half the reverse thrust is left.
    _thrust = std::clamp(_thrust, InterpolateClamped(vz, -5.0f, 0.0f, 0.0f, -1.0f), 1.0f);
  }

  // 15. Steering.
  float steerForce;
  {
    const float change = _turnWanted - _turn;
    const float rate = change * _turn > 0 ? _turnSpeedUp : _turnSpeedBack;
    _turn += std::clamp(change, -deltaT * rate, deltaT * rate);
    const float steer = std::clamp(_turn + _turnBySpeed, -1.0f, 1.0f);
    // Keeps its sign, so the same handlebar position turns the bike the other way round when it
    // rolls backwards. The clamp is reached at about 51 m/s.
    const float c = std::clamp(0.49f * vz, -25.0f, 25.0f);
    steerForce = steer * 0.4f * turnCoef * c * turnCoef * 0.2f;
    // The faster the bike, the less the handlebar may turn: with 0.4 * turnCoef = 1 and 20 m/s, c
    // is 9.8 and the limit about 0.31. The floor of 0.1 prevents a division by zero and leaves the
    // limit at 30, so no real bound, at low speed or backwards. This step's steering force is
    // already computed, so the limit is felt from the next step.
    const float limit = 3.0f / std::max(0.1f, 0.4f * turnCoef * c);
    _turn = std::clamp(_turn, -limit, limit);
  }

  // 16.
  Vector3P centre(0, 0, 0);
  GetShapeCenter(centre);
  sums.centre = Transform().FastTransform(centre);

  // 17. Gears.
  bool gearChanged = false;
  if (IsEngineOff()) {
    _gearBox.Neutral();
  } else {
    const float a = std::clamp(VectorWorldToModel(GetAcceleration()).Z(), -2.0f, 6.0f);
    const float s = std::clamp(Transform().Direction().Y(), -0.05f, 0.2f);
    // The second argument grows with acceleration and climbing: 2 m/s² on a slope of 0.1 gives 1.2
    // * 1.3 = 1.56. The clamps above keep it between 0.68 and 2.56.
    gearChanged = _gearBox.Change(vz, (1 + 0.1f * a) * (1 + 3 * s));
  }

  // 18. The drive, from what the wheels touched in the last step.
  const bool wheelHit = type && (IsHitPartDestroyed(type->GetHitFWheel()) || IsHitPartDestroyed(type->GetHitBWheel()));
  // One broken wheel costs as much as two: nine tenths of the drive. It also raises the brake
  // share in step 23 to 0.4.
  const float wheelLoss = wheelHit ? 0.9f : 0.0f;
  const bool dampersActive = type && type->GetDampers().HasDampers();
  Vector3P force(0, 0, 0), torque(0, 0, 0);
  if ((IsEngineOn() || std::fabs(steerForce) > 0.001f) && (_landContact || _objectContact)) {
    const float u = std::fabs(vz);
    // A type that may not move has no drive (and would divide by zero).
    const float k = vmax > 0 ? std::max(0.0f, 2.0f - u / vmax) : 0.0f;
    // Constant at 1.125 up to 4 m/s and 4.5 / u above; both give 1.125 at 4 m/s, so the drive has
    // no jump there.
    const float s = 3.0f * (u < 4.0f ? 0.375f : 1.5f / u);
    // Full thrust gives 8 at standstill, 4 at top speed and nothing from twice the top speed. With
    // the factor above, a standing bike is driven at 8 * 1.125 = 9 m/s².
    const float f = (engineDestroyed ? 0.0f : 1.0f) * (1 - wheelLoss) * _thrust * k * 4.0f;
    const float limit = 3.0f * std::cos(std::clamp(_turn + _turnBySpeed, -1.0f, 1.0f));
    const float p = std::clamp(steerForce, -limit, limit);
    // The steering part cancels in the sum and the drive part in the difference: the force along
    // the heading comes from f alone, the yaw torque from p alone.
    const float left = (f - p) * s, right = (f + p) * s;
    force[2] += mass * (left + right) * 0.5f;
    torque[1] += 4.0f * mass * (right - left) * 0.5f;
    // The body squats under drive.
    if (dampersActive) torque[0] += -0.3f * mass * (left + right) * 0.5f;
  }

  // 19. The gear change is heard at once.
  if (gearChanged && type) {
    // The previous sound is stopped even when the type has no gear sound to follow it.
    if (AbstractWave *previous = _gearSound.GetRef()) previous->Stop();
    _gearSound = nullptr;
    const SoundPars &pars = type->GetGearSound();
    if (GSoundScene && !pars.name.IsEmpty()) {
      Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars.name.Data(), this, false, GetPosition(), GetSpeed(),
                                                        pars.vol, pars.freq, pars.distance);
      if (wave) {
        GSoundScene->AddSound(wave);
        _gearSound = wave;
      }
    }
  }

  // 20. Into world space.
  sums.force = Transform().Rotate(force) + Vector3P(0, -mass * MotoGravity, 0);
  sums.torque = Transform().Rotate(torque);
  // The rotation of a bike without a driver is damped four times as strongly.
  sums.torqueFriction = _angMomentum * (hasDriver ? 0.5f : 2.0f);

  // 21. The prediction; air and rolling drag.
  sums.predicted = PredictTransform(deltaT);
  {
    const Vector3P &m = _modelSpeed;
    // A constant, a square and a linear part, each with the sign of the speed. At 20 m/s ahead
    // this is 10 + 2000 + 400 = 2410, which after the mass factor slows the bike by about 0.54
    // m/s².
    const auto axis = [](float v, float q) { return 10.0f * SignOf(v) + q * v * std::fabs(v) + 20.0f * v; };
    const Vector3P drag(axis(m.X(), 10.0f), axis(m.Y(), 7.0f), axis(m.Z(), 5.0f));
    sums.friction = Transform().Rotate(drag) * (mass / 4500.0f);
  }

  // 22. Contacts.
  if (deltaT > 0) {
    // 23. Traction: the friction works against the speed the thrust does
    // not ask for, unless braking, fallen or on a broken wheel.
    const float limit = std::max(0.0f, std::min(vmax * 0.14f, 10.0f));
    // Along the heading only the speed beyond what the thrust asks for is left. With a top speed
    // of 40 m/s and thrust 0.5 the bike may do 26; at 20 the rest is negative, and GroundContacts
    // drops friction of that sign. With the thrust released the whole speed counts, so the bike
    // slows.
    const Vector3P traction = ClampContactSpeed(
        Vector3P(_modelSpeed.X(), _modelSpeed.Y(), vz - vmax * 1.3f * _thrust), limit);
    // Full braking for the pilot's brake or a bike tilted until its up axis has a vertical part of
    // 0.3 or less. With sound wheels the last term is -0.5 and never wins.
    const float brake = std::max({_pilotBrake ? 1.0f : 0.0f, Transform().DirectionUp().Y() <= 0.3f ? 1.0f : 0.0f,
                                  wheelLoss - 0.5f});
    sums.brakeShare = brake;
    sums.frictionSpeed = _modelSpeed * brake + traction * (1 - brake);
    // Cleared only here, since the drive in step 18 still reads the last step's value.
    _objectContact = false;

    // 24.
    if (prec <= 1 && IsLocal()) ObjectContacts(sums, deltaT);
    // 25.
    GroundContacts(sums, deltaT);
    // In the air there is no balancing, lifting or drowning; the bike keeps the rotation it has.
    if (sums.groundContacts > 0) {
      // 26.
      Balance(sums, deltaT);
      // 27.
      if (_waterContact && GLandscape) sums.dust = std::min(GLandscape->GetWaves() * 2.5f, 1.0f);
      // 28. Penetration lifts the bike and costs its energy.
      if (sums.maxDepth > 0.1f) {
        // The first 0.1 m of penetration is left to the springs and pushes. At a depth of 0.25 m
        // the frame is lifted by 0.15 m; beyond 0.4 m the excess also counts as a crash.
        const float p = sums.maxDepth - 0.1f;
        sums.predicted.SetPosition(sums.predicted.Position() + Vector3P(0, p, 0));
        if (p > 0.3f) {
          sums.crash += p - 0.3f;
          sums.maxRatio = std::max(sums.maxRatio, 1.0f);
        }
        _speed = SpendLiftEnergy(_speed, mass, sums.invMass, p, std::max(2.5f, (p - 0.3f) * 4.0f + 1.5f));
      }
      // 29. Drowning.
      if (IsLocal()) {
        const LODShape *model = GetShape();
        const Shape *geometry = model ? model->GeometryLevel() : nullptr;
        // Without a geometry level the height is 0 and so is the depth limit, and any water depth
        // drowns the engine.
        const float height = geometry ? geometry->MaxBox().Y() - geometry->MinBox().Y() : 0.0f;
        // A bike 1.2 m high drowns in more than 0.36 m of water; a tall one at 1 m at the latest.
        const float depthLimit = std::min(0.3f * height, 1.0f);
        if (sums.maxWater > depthLimit) {
          // The damage rate reaches its cap of 0.2 per second at 0.4 m over the limit.
          LocalDamage(Vector3P(0, 0, 0), deltaT * std::min((sums.maxWater - depthLimit) * 0.5f, 0.2f), GetRadius());
          // Step 10 reads this from the next step on and holds the engine off; nothing in this
          // step clears it.
          _engineDrowned = true;
        }
      }
    }
    // 30.
    sums.force += sums.objectForce + sums.groundForce;
    // 31.
    Crash(sums);
  }

  // 33.
  {
    TransportContactSums integrated;
    integrated.force = sums.force;
    integrated.torque = sums.torque;
    integrated.friction = sums.friction;
    integrated.angularFriction = sums.torqueFriction;
    // Runs after the contacts, which have already changed _speed directly through bounces and lift
    // energy.
    GetTransportContactHooks().Integrate(*this, deltaT, integrated);
  }

  // 34. Freezing.
  if (!_pilotBrake || !_landContact || _waterContact || _objectContact) {
    WakeUp();
  } else {
    // The bounds are squared speeds: a ridden bike may freeze below 0.7 m/s, one without a driver
    // already below 1.2 m/s.
    const float bound = hasDriver ? 0.49f : 1.44f;
    if (_speed.SquareSize() < bound && _angVelocity.SquareSize() < 0.3f * bound) CheckFreeze();
    else WakeUp();
  }

  // 35. Effects near the camera.
  if (IsInRangeOfCamera(MotoEffectsRange)) {
    _wheelTracks.Update(GetTransform(), !_landContact);
    if (_landContact) {
      const Vector3P point =
          (_wheelTracks.LeftMid() + _wheelTracks.RightMid()) * 0.5f + _modelSpeed * 0.2f + Vector3P(0, 0.1f, 0);
      const Vector3P velocity = _speed * 0.5f;
      const float dust = std::max(sums.dust, 0.0025f);
      // With the test below, dust times speed must exceed 2: full dust shows from 2 m/s, a dust of
      // 0.1 only above 20 m/s.
      const float intensity = std::clamp(dust * std::fabs(vz) * 0.1f, 0.0f, 1.0f);
      const float density = std::clamp(dust * 8.0f, 0.0f, 1.0f);
      if (intensity > 0.2f) {
        const float values[ExhaustValueCount] = {intensity,    density,      point.X(),    point.Y(),
                                                 point.Z(),    velocity.X(), velocity.Y(), velocity.Z()};
        _leftDust.Update(deltaT, prec, values, ExhaustValueCount);
      }
    }
    SimulateCommon(deltaT, prec);
  }

  // 36. Into the predicted frame.
  MoveTurrets(Transform().Orientation(), sums.predicted.Orientation());
  // Must follow MoveTurrets, which reads the old orientation from the transform that is replaced
  // here.
  if (GLandscape) GLandscape->MoveObject(this, sums.predicted);
  else Move(sums.predicted);
  // The model-space speed depends on the orientation, so it is refreshed after the move; the next
  // step reads it throughout.
  UpdateModelSpeed();
}

// Turns each collision of the predicted frame into a push on the bike, an impulse on the other
// body, friction and crash figures. Bounces change _speed at once, so later records of the same
// step work with the lowered speed.
void Motorcycle::ObjectContacts(StepSums &sums, float deltaT) {
  CollisionBuffer records;
  GetTransportContactHooks().ObjectContacts(*this, records, sums.predicted);
  const float mass = sums.mass, invMass = sums.invMass;
  // A hit or an impulse can delete its object: both are held by links and
  // delivered when the records move on to another object.
  ContactHitQueue hits(this);
  ContactImpulseQueue impulses;
  for (int i = 0; i < records.Size(); ++i) {
    const CollisionInfo &info = records[i];
    Object *other = ContactRecordObject(info);
    if (!other || !other->GetShape() || other->IsLight()) continue;
    _objectContact = true;
    // The other object's mass in units of the bike's; it scales the push, and the clamps below
    // keep extreme masses from giving extreme forces.
    float ratio = other->GetMass() * invMass;
    if (other->GetStatic()) {
      const float impact = other->GetInvArmor() * (_speed.SquareSize() + _angVelocity.SquareSize()) * mass *
                           other->GetInvMass() * 0.2f;
      if (impact > 0.01f) other->HitBy(hits.For(other), this, impact, Vector3P(0, 0, 0));
      const int kind = other->GetDestructType();
      // These kinds push back with at most half weight. Other static objects get at least 0.2, so
      // even a light one stays above the 0.05 below which an object does not push.
      if (kind >= Object::DestructTree && kind <= Object::DestructMan) ratio = std::clamp(ratio, 0.001f, 0.5f);
      else ratio = std::clamp(ratio, 0.2f, 2.0f);
    } else {
      ratio = std::clamp(ratio, 0.0f, 10.0f);
    }

    const float depth = std::min(info.under, 0.1f);
    // The depth is capped at 0.1, so an object of equal mass pushes with at most 20 * 0.1 = 2 m/s²
    // per contact.
    const Vector3P contactForce = info.dirOut * (mass * 20.0f * ratio * depth);
    const Vector3P arm = info.pos - sums.centre;
    if (ratio > 0.05f) {
      sums.objectForce += contactForce;
      sums.torque += arm.CrossProduct(contactForce) * 0.5f;
    }

    Entity *entity = AsEntity(other);
    const Vector3P otherSpeed = entity ? entity->GetSpeed() : Vector3P(0, 0, 0);
    if (entity) {
      const Vector3P apart = other->GetPosition() - GetPosition();
      const float distance2 = apart.SquareSize();
      // Two bodies at one place give no direction to push along.
      const float closing = distance2 < MotoTinyDistance2
                                ? 0.0f
                                : std::clamp(-0.2f * (otherSpeed - _speed).DotProduct(apart) / distance2, 0.0f, 1.0f);
      // Share of the bike's momentum passed on: nothing when the bodies move apart, at most 0.3
      // when they close in.
      const float share = closing * std::clamp(mass * other->GetInvMass(), 0.0f, 0.3f);
      impulses.Add(entity, _speed * (deltaT * mass * share), arm.CrossProduct(contactForce) * (-deltaT * 0.5f));
    }
    // Only an object that counts as unyielding throws the bike back: no entity, a static one, or
    // one of more than twice its mass.
    const bool heavy = !entity || other->GetStatic() || 2.0f * mass < other->GetMass();

    const Vector3P relative = _speed - otherSpeed;
    const float relative2 = relative.SquareSize();
    // Recorded before light objects are skipped, so they too count in the crash severity.
    sums.maxRelative2 = std::max(sums.maxRelative2, relative2);
    sums.maxRatio = std::max(sums.maxRatio, ratio);
    if (ratio < 0.05f) continue;
    if (heavy) {
      if (info.under > 0.2f)
        sums.predicted.SetPosition(sums.predicted.Position() + info.dirOut * ((info.under - 0.2f) * 0.1f));
      if (relative2 > 0.25f) {
        const float size = std::sqrt(relative2);
        sums.crash += std::max(0.0f, (size - 2.0f) * 0.3f);
        // Leaves 0.5 m/s of the relative speed, in its old direction. At 5 m/s relative the crash
        // sum grows by (5 - 2) * 0.3 = 0.9.
        Vector3P bounced = otherSpeed + relative * (0.5f / size);
        const float before2 = _speed.SquareSize();
        // A fast-moving object could otherwise hand the bike more speed than it had; only the
        // direction may change here, not the size upwards.
        if (bounced.SquareSize() > before2) bounced = bounced.Normalized() * std::sqrt(before2);
        _speed = bounced;
      }
    }
    sums.friction +=
        Transform().Rotate(ObjectContactRub(_modelSpeed)) * (mass * std::min(info.under, 0.2f) * 0.0004f);
    sums.torqueFriction += _angMomentum * 0.15f;
  }
  // Delivers what is still queued for the last object, as no further record comes to trigger it.
  hits.Flush();
  impulses.Flush();
}

// Works through the ground points of the predicted frame: water only brakes, while land pushes the
// point out, through the springs where the wheels touch, and adds tyre friction and rolling
// resistance. Both contact flags are set anew here.
void Motorcycle::GroundContacts(StepSums &sums, float deltaT) {
  const MotorcycleType *type = _motorcycleType;
  const float mass = sums.mass;
  const Vector3P up = Transform().DirectionUp();
  const Vector3P aside = Transform().DirectionAside();
  const bool standing = up.Y() > 0.1f && !sums.destroyed && sums.hasDriver;
  DamperProcessedFlags processed;
  processed.Resize(_springCompression.Size());
  for (int i = 0; i < processed.Size(); ++i) processed[i] = false;
  GroundContactArray ground;
  GetTransportContactHooks().LevelContacts(*this, ground, sums.predicted, MotoGroundTolerance,
                                           std::min(1000.0f * sums.invMass, 0.5f), standing);
  _landContact = false;
  _waterContact = false;
  sums.groundContacts = ground.Size();
  const Dampers *dampers = type ? &type->GetDampers() : nullptr;
  if (ground.Size() > 0) {
    if (!sums.hasDriver) sums.torqueFriction += _angMomentum * 2.0f;
    const float w = MotoContactWeight / float(std::min(ground.Size(), MotoMaxWeightedContacts));
    {
      AutoArray<SurfaceContact> surfaces;
      surfaces.Realloc(ground.Size());
      for (int i = 0; i < ground.Size(); ++i)
        if (ground[i].depth >= 0)
          surfaces.Add(SurfaceContact{ground[i].depth, ground[i].texture ? ground[i].texture->GetSurface() : nullptr});
      RecordMainSurface(surfaces);
    }
    const bool dampersActive = dampers && dampers->HasDampers();
    const float vz = _modelSpeed.Z();
    const bool driven = dampersActive && (std::fabs(vz) > 0.5f || _thrust > 0);
    const LODShape *model = GetShape();
    const int landContactLevel = model ? model->SpecialIndex(SLLandContact) : -1;
    const bool lyingEmpty = !sums.hasDriver && std::fabs(aside.Y()) > 0.3f;
    const float terrain = type ? type->GetTerrainCoef() : 0.0f;
    const Vector3P &m = _modelSpeed;
    for (int i = 0; i < ground.Size(); ++i) {
      const GroundContactInfo &info = ground[i];
      // Written as a negation so that a depth that is not a number is skipped too.
      if (!(info.depth >= 0)) continue;
      const Vector3P normal = GroundContactNormal(info);
      const Vector3P arm = info.pos - sums.centre;
      if (info.water == 1) {
        _waterContact = true;
        sums.maxWater = std::max(sums.maxWater, info.depth);
        const Vector3P drag(m.X() * std::fabs(m.X()) * 15.0f, m.Y() * (std::fabs(m.Y()) * 15.0f + 160.0f),
                            m.Z() * std::fabs(m.Z()) * 6.0f);
        sums.friction += Transform().Rotate(drag * info.depth) * (mass / 175.0f);
        // Water gives drag but no push and does not count as land contact, so a bike in water
        // alone has no drive.
        continue;
      }
      _landContact = true;
      float term;
      if (info.level == landContactLevel && dampersActive) {
        float e = info.depth - MotoGroundTolerance;
        // The land contact is already noted at this point: a touch within the tolerance keeps the
        // drive working although it pushes nothing.
        if (e < 0) continue;
        // Takes the full depth before the cap of 0.05, since the lifting in step 28 needs the real
        // penetration.
        sums.maxDepth = std::max(sums.maxDepth, e);
        e = std::min(e, 0.05f);
        const float c = up.DotProduct(normal);
        if (c > 0.5f) {
          // Turns the depth along the surface normal into travel along the bike's up axis: 0.04 m
          // at c = 0.8 is 0.05 m. The test c > 0.5 keeps the divisor away from 0 and the springs
          // out of play beyond 60 degrees.
          float excess = e / c;
          float spring = 0, damping = 0;
          const float velocity = VectorWorldToModel(SpeedAtPoint(info.pos)).Y();
          dampers->Move(_springCompression, processed, info.vertex, true, excess, velocity, spring, damping);
          const Vector3P springForce = up * spring;
          sums.groundForce += springForce;
          sums.torque += arm.CrossProduct(springForce);
          const Vector3P dampingForce = up * damping;
          // Damping joins the friction rather than the force, as it works against the motion.
          sums.friction += dampingForce;
          sums.torqueFriction += arm.CrossProduct(dampingForce);
          term = excess * c;
        } else {
          term = e;
        }
      } else {
        term = std::min(info.depth, 0.05f);
        sums.maxDepth = std::max(sums.maxDepth, info.depth - MotoGroundTolerance);
      }

      // The surface pushes the point out.
      const Vector3P push = normal * (mass * 80.0f * w * term);
      // A single contact with a term of 0.05 pushes with 80 * 8 * 0.05 = 32 m/s².
      sums.groundForce += push;
      sums.torque += arm.CrossProduct(push);

      const SurfaceInfo *surface = info.texture ? info.texture->GetSurface() : nullptr;
      const float roughness = surface ? surface->_roughness * 2.5f : 0.0f;
      if (surface) sums.dust = std::max(sums.dust, std::min(surface->_dust * 2.5f, 1.0f));

      // The tyres against the friction speed; a bike lying on its side
      // without a rider slides alike in every direction.
      const Vector3P &fs = sums.frictionSpeed;
      Vector3P f;
      if (lyingEmpty) {
        const auto slide = [](float v) { return SignOf(v) * 22000.0f + v * 7000.0f; };
        f = Vector3P(slide(fs.X()), slide(fs.Y()), slide(fs.Z()));
      } else {
        // The constant part is far larger sideways than along the heading, so the bike rolls
        // forward but hardly slips aside. At w = 1.6 the sideways constant alone is worth 220000 *
        // 1.6 * 0.000025 = 8.8 m/s².
        f = Vector3P(SignOf(fs.X()) * 220000.0f + fs.X() * 7000.0f, SignOf(fs.Y()) * 10000.0f + fs.Y() * 8000.0f,
                     SignOf(fs.Z()) * 30000.0f + fs.Z() * 200.0f);
        // A broken wheel's brake share of 0.4 stays below this bound, so such a bike still rolls;
        // only real braking or a fall gives full lengthwise friction.
        if (sums.brakeShare < 0.7f) f[2] *= 0.1f;
      }
      // No friction pushes a point along its motion.
      for (int a = 0; a < 3; ++a)
        if (f[a] * m[a] < 0) f[a] = 0;
      f = f * (mass * w * 0.000025f);
      // While driven on dampers, lengthwise friction also pitches the body.
      if (driven) sums.torque += aside * (0.3f * f.Z());
      sums.friction += Transform().Rotate(f);
      sums.torqueFriction += _angMomentum * (0.5f * w);

      // The terrain's rolling resistance.
      if (!lyingEmpty) {
        const Vector3P r = Vector3P(m.X() * 4500.0f, 0, m.Z() * 500.0f) *
                           (mass * terrain * w * roughness * 0.00005f);
        if (driven) sums.torque += aside * (0.3f * r.Z());
        sums.friction += Transform().Rotate(r);
      }
    }
  }
  // 30. The springs not touched in this step relax.
  if (dampers) dampers->Relax(_springCompression, processed, deltaT);
}

// Adds a torque that turns the bike's up axis toward a target made of the ground's slope and the
// lean of the turn. A bike past saving gets none, and its crew is thrown off once that is allowed.
void Motorcycle::Balance(StepSums &sums, float deltaT) {
  const Vector3P up = Transform().DirectionUp();
  // A ridden bike is caught up to about 84 degrees of tilt, an empty one only up to about 37.
  const bool upright = up.Y() > (sums.hasDriver ? 0.1f : 0.8f);
  const bool mayEject = IsLocal() && int64_t(Glob().time) > int64_t(_noEjectUntil);
  if (!upright || sums.destroyed) {
    if (mayEject) EjectFallenCrew();
    return;
  }
  // A bike standing on its stand without a rider is left alone.
  if (!sums.hasDriver && _supportPhase >= 0.1f) return;

  // Without a landscape both slopes stay 0 and the ground counts as level.
  float dX = 0, dZ = 0;
  if (GLandscape) GLandscape->RoadSurfaceYPos(sums.predicted.Position(), &dX, &dZ);
  // The lean the turn asks for.
  float lean = std::clamp(_turn + _turnBySpeed, -0.15f, 0.15f) * std::fabs(_modelSpeed.Z()) * 0.1f;
  // The lean from the handlebar keys fades by 0.05 per second, so it goes back by itself when the
  // keys are released.
  _turnBySpeed -= deltaT * 0.05f * SignOf(_turnBySpeed);
  // A turn of 0.15 or more at 20 m/s asks for 0.15 * 20 * 0.1 = 0.3; the bound is met at about 57
  // m/s.
  lean = std::clamp(lean, -0.86f, 0.86f);

  // Looks 0.1 s ahead along the present rotation: a bike already swinging upright is pushed less,
  // which damps the swing.
  const Vector3P predictedUp = (up + _angVelocity.CrossProduct(up) * 0.1f).Normalized();
  Matrix4P uprightFrame = MIdentity;
  uprightFrame.SetUpAndDirection(Vector3P(0, 1, 0), Transform().Direction());
  const Vector3P normal = Vector3P(-dX, 1, -dZ).Normalized();
  if (up.DotProduct(normal) < 0.17f && mayEject) EjectFallenCrew();
  const Vector3P targetUp = uprightFrame.Rotate(
      Vector3P(lean, normal.DotProduct(uprightFrame.DirectionUp()), normal.DotProduct(uprightFrame.Direction()))
          .Normalized());
  Vector3P d = targetUp - predictedUp;
  // Bounds the correction to 0.8 * 30 = 24 per unit of mass, however far the bike is from its
  // target.
  if (d.SquareSize() > 0.8f * 0.8f) d = d.Normalized() * 0.8f;
  // Only the roll and pitch are corrected: the push along the heading is
  // dropped.
  Vector3P push = VectorWorldToModel(d * (sums.mass * 30.0f));
  push[2] = 0;
  sums.torque += up.CrossProduct(Transform().Rotate(push));
}

// Turns the step's crash sum into a crash sound kind, damage to the bike and a small share for the
// crew. The damage is bounded both by the force of the crash and by the speed against the object.
void Motorcycle::Crash(const StepSums &sums) {
  float c = sums.crash;
  const float objectForce = sums.objectForce.Size();
  // Only the part above 10 times the mass counts: an object force of 30 times the mass adds 2.
  if (objectForce > 10.0f * sums.mass) c += (objectForce - 10.0f * sums.mass) * sums.invMass * 0.1f;
  if (!(c > 0.1f)) return;
  // At 10 m/s relative speed h is (100 - 3) / 49, about 2. Below roughly 2.8 m/s it falls under
  // 0.1 and is taken as 0, which ends the crash.
  float h = (sums.maxRelative2 - 3.0f) / 49.0f;
  if (h < 0.1f) h = 0;
  if (!(int64_t(Glob().time) > int64_t(GetCrashTime()) && h > 0)) return;
  // The later tests overrule the earlier ones: water wins over an object, an object over land.
  int32_t kind = CrashLand;
  if (_objectContact) kind = CrashDefault;
  if (_waterContact) kind = CrashWater;
  SetCrash(kind, c * 0.2f);
  // A contact with something lighter than the bike scales the damage down by its mass ratio; a
  // heavier one does not raise it.
  const float amount = std::min(c, h) * std::min(sums.maxRatio, 1.0f);
  CrashDamage(amount, Vector3P(0, 0, 0), 0.0f);
  DamageCrew(GetDriver(), amount * 0.03f, RString());
}
