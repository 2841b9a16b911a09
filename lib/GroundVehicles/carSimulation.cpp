// The wheeled vehicle's step: driver and brake rules, the launcher, fuel,
// fire and engine speed, the wheel phase, steering and thrust, the gearbox,
// the prediction with its ground and object contacts, the force model, the
// effects near the camera and the integration with its energy limit.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float CarSimGravity = 9.8066f;
// Effects are shown within this distance of the camera.
constexpr float CarSimEffectsRange = 300.0f;
// Contacts deeper than this push the prediction out.
constexpr float CarSimPushDepth = 0.2f;
// The step of the full ground query.
constexpr float CarSimGroundStep = 0.05f;
// Objects lighter than this push nothing.
constexpr float CarSimLightMass = 10.0f;

// Zero gives 0, not a direction, so a steering share that is already centred is not moved by the
// decay that uses this sign.
float CarSimSign(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

// A contact counts for the parent object when there is one, so hits on several parts of one object
// compare as the same object. The result may be null; both users test for it.
Object *CarSimRecordObject(const CollisionInfo &info) {
  return info.parentObject ? info.parentObject.GetRef() : info.object.GetRef();
}

} // namespace

// The velocity is the difference from the nozzle position of the last call, so it must be taken
// before _scudPos is overwritten. A step of zero length keeps the old velocity instead of dividing
// by zero.
void Car::FollowScudNozzle(const Vector3P &world, float deltaT) {
  if (deltaT > 0) _scudSpeed = (world - _scudPos) * (1.0f / deltaT);
  _scudPos = world;
}

// Adds the turns rolled in this step and keeps the fraction. A phase of 0.9 plus 0.35 turns is
// 1.25; nearbyint(0.75) is 1, which leaves 0.25. Rolling back to -0.25 gives 0.75. Without a
// positive circumference the phase stands still.
void Car::AdvanceWheelPhase(float deltaT, float v) {
  const float circumference = _carType ? _carType->GetWheelCircumference() : 0.0f;
  if (!(circumference > 0)) return;
  const float phase = _wheelPhase + deltaT * v / circumference;
  _wheelPhase = phase - std::nearbyint(phase - 0.5f);
}

// The order matters: the brake and thrust wishes are settled first, then engine speed and
// steering, and SimulateMotion uses the results last. Every step starts from the _modelSpeed that
// the last step left behind.
void Car::Simulate(float deltaT, SimulationImportance prec) {
  PROFILE_SCOPE(simCa, "sim");
  const CarType *type = _carType;
  const int64_t now = Glob().time;

  // 1. Flags.
  _isUpsideDown = Transform().DirectionUp().Y() < 0.3f;
  _dead = IsDestroyedAI() || GetTotalDamage() >= 1.0f;

  // 2. A car without a live driver coasts down.
  AIBrain *driver = DriverBrain();
  // The wanted thrust sinks by 0.1 per second, and the brake comes on once the actual thrust is
  // almost gone or reversed, so the car rolls out before it is held.
  if (!driver || !AIBrain::IsNotDead(driver->GetLifeState())) {
    _thrustWanted -= 0.1f * deltaT;
    if (_thrust <= 0.001f) {
      _pilotBrake = true;
      _thrustWanted = 0;
    }
  }

  // 3.
  MoveCrewHeads();

  // 4. The launcher locks the driving.
  if (_scudState >= 1 && _scudState < 4) {
    _pilotBrake = true;
    _thrustWanted = 0;
  }

  // 5. The rocket nozzle.
  if (Vector3P nozzle; FindScudNozzle(nozzle)) FollowScudNozzle(nozzle, deltaT);

  // 6. Launcher state.
  if (_scudState >= 1 && _scudState <= 2) {
    // The state moves with the signed speed. Passing 2 it leaves this branch and rests between 2
    // and 3 until something else moves it on; sinking below 1 it snaps to 0 with its speed, which
    // also ends the driving lock.
    _scudState += deltaT * _scudStateSpeed;
    if (_scudStateSpeed < 0 && _scudState < 1) _scudState = _scudStateSpeed = 0;
  } else if (_scudState >= 3 && _scudState < 4) {
    // From 3 on the state runs towards 4, with the smoke placed at the nozzle position and
    // velocity taken just above. At 4 neither this branch nor the driving lock applies.
    _scudState += deltaT * _scudStateSpeed;
    if (_scudSmoke) _scudSmoke->Simulate(_scudPos, _scudSpeed, 1.0f, deltaT);
  }

  // 7.
  TankOrCar::Simulate(deltaT, prec);

  // 8. Fuel leak.
  const auto destroyed = [this](int hit) { return hit >= 0 && IsHitPartDestroyed(hit); };
  const int fuelHit = type ? type->GetHitFuel() : -1;
  const int engineHit = type ? type->GetHitEngine() : -1;
  // A destroyed fuel part loses 0.2 per second; an intact one multiplies the amount by 0.
  ConsumeFuel(deltaT * (destroyed(fuelHit) ? 1.0f : 0.0f) * 0.2f);
  if (GetFuel() <= 0) _engineOff = true;

  // 9. Fire.
  if ((destroyed(fuelHit) || destroyed(engineHit)) && IsLocal() &&
      int64_t(GetExplosionTime().Ms()) - now > 60000) {
    const float seconds = GRandGen.Gauss(2.0f, 5.0f, 20.0f);
    SetExplosionTime(Time::Clamped(now + int64_t(std::lround(seconds * 1000.0f))));
  }

  // 10. Engine speed.
  const float v = _modelSpeed.Z();
  if (_engineOff) {
    _rpmWanted = 0;
  } else {
    // Burns by the engine speed of the previous step: at 0.2 this is 0.014 per second, at 1 it is
    // 0.03.
    ConsumeFuel(deltaT * (_rpm * 0.02f + 0.01f));
    // The larger of road speed through the gear and throttle demand wins. Standing with no thrust
    // gives 0.2, standing at full thrust 0.5, and the result is capped at 2.
    _rpmWanted = std::clamp(std::max(_gearBox.GetRatio() * std::fabs(v), std::fabs(_thrust) * 0.3f + 0.2f), 0.0f, 2.0f);
  }
  // The engine speed climbs by at most 0.3 per second and drops by at most 0.5, so going from 0.2
  // to 0.5 takes a second.
  _rpm += std::clamp(_rpmWanted - _rpm, -0.5f * deltaT, 0.3f * deltaT);

  // 11.
  AdvanceWheelPhase(deltaT, v);

  // 12. Engine and brake rules.
  if (_dead) {
    _engineOff = true;
    _pilotBrake = true;
  } else if (_drowning) {
    _engineOff = true;
  } else if (_isUpsideDown) {
    _pilotBrake = true;
  }
  // Tested again because the running engine has burnt fuel since the first test; the wanted thrust
  // must be dropped in the same step in which the tank runs dry.
  if (GetFuel() <= 0) _engineOff = true;
  if (_engineOff) _thrustWanted = 0;
  if (_thrust * _thrustWanted < 0) _pilotBrake = true;
  // A change of direction brakes first. Rolling forward at 5 with a wanted thrust of -1, the
  // product is negative, the brake comes on and the next line clears the wish. Below 0.5 the wish
  // is kept, so the car can pull away the other way.
  if (v * _thrustWanted < 0 && std::fabs(v) > 0.5f) _pilotBrake = true;
  if (_pilotBrake && std::fabs(v) > 0.5f) _thrustWanted = 0;

  // 13. Waking.
  if (std::fabs(_thrustWanted) > 0.1f || _speed.SquareSize() > 0.1f || _angVelocity.SquareSize() > 0.1f) WakeUp();
  // A pending impulse damages the car by its size alone, whatever the torque. It is not cleared
  // here while the car is awake, because the force model still has to apply it.
  if (_impulseForce.SquareSize() > 0 || _impulseTorque.SquareSize() > 0) {
    WakeUp();
    DamageResult hit;
    ImpactDamage(hit, this, _impulseForce.Size(), Vector3P(0, 0, 0));
    DoDamage(hit, this, RString());
  }
  // A stopped car drops its impulses and all motion together, so nothing left over acts when it
  // wakes.
  if (IsStopped()) {
    _impulseForce = _impulseTorque = Vector3P(0, 0, 0);
    _speed = _modelSpeed = _angVelocity = _angMomentum = Vector3P(0, 0, 0);
  }

  // 14. Steering.
  {
    // Steering further out uses _turnSpeedUp. Returning to the centre, and starting from exactly 0
    // where the product is 0, uses _turnSpeedBack.
    const float rate = (_turnWanted - _turn) * _turn > 0 ? _turnSpeedUp : _turnSpeedBack;
    _turn = StepTowards(_turn, _turnWanted, deltaT * rate);
    // A running mean of the steering: the newest value comes in and the oldest goes out, each
    // weighted 0.1. It must come before the shift below, which overwrites the oldest entry.
    _turnAverage += (_turn - _turnHistory[TurnHistorySize - 1]) * 0.1f;
    for (int i = TurnHistorySize - 1; i > 0; --i) _turnHistory[i] = _turnHistory[i - 1];
    _turnHistory[0] = _turn;
    const float byRate = _turnSpeedWanted * _turnBySpeed > 0 ? _turnSpeedUp : _turnSpeedBack;
    // _turnSpeedWanted is a wanted change, not a target: it is added in every step, cut to what
    // the rate allows, and the sum is then held within -1 to 1.
    _turnBySpeed += std::clamp(_turnSpeedWanted, -deltaT * byRate, deltaT * byRate);
    _turnBySpeed = std::clamp(_turnBySpeed, -1.0f, 1.0f);
  }

  if (!IsStopped() && !IsSimulationSuspended()) SimulateMotion(deltaT, prec, driver != nullptr);

  // 23.
  {
    PROFILE_SCOPE(simCP, "sim");
    SimulateFlag(deltaT, prec);
  }
}

// Both lists are emptied first, so the second call after the push-out replaces the first result.
// Objects are queried only below importance 1; from there on the records stay empty whatever the
// flag says.
void Car::GatherContacts(const Matrix4P &predicted, float v, SimulationImportance prec, bool objects,
                         GroundContactArray &ground, CollisionBuffer &records) {
  ground.Clear();
  records.Clear();
  // Grows with speed and falls with mass, up to 1. A mass of 10000 at speed 10 gives 10 x 0.0001 x
  // 500 = 0.5.
  const float speedFactor = std::min(1.0f, std::fabs(v) * GetInvMass() * 500.0f);
  if (prec < 1) {
    QueryGround(ground, predicted, speedFactor, true);
    if (objects) QueryObjects(records, predicted);
  } else {
    PROFILE_SCOPE(carCD, "other");
    QueryGround(ground, predicted, speedFactor, false);
  }
}

void Car::QueryGround(GroundContactArray &ground, const Matrix4P &predicted, float speedFactor, bool full) {
  if (!GLandscape) return;
  if (full) GLandscape->GroundCollision(ground, this, predicted, CarSimGroundStep, speedFactor, true, false);
  else GLandscape->VehicleCollision(ground, this, predicted, CarSimGroundStep, speedFactor, true);
}

void Car::QueryObjects(CollisionBuffer &records, const Matrix4P &predicted) {
  if (GLandscape) GLandscape->StaticObjectCollision(records, this, predicted, false, false);
}

// Looks through the proxies of the memory level for rocket models. With several the last one wins,
// and without one the output is left untouched.
bool Car::FindScudNozzle(Vector3P &world) const {
  const LODShape *model = GetShape();
  const EntityType *type = GetEntityType();
  const int memory = model ? model->FindMemoryLevel() : -1;
  if (memory < 0 || !type) return false;
  bool found = false;
  for (int i = 0; i < type->GetProxyCount(memory); ++i) {
    const Object *proxy = type->GetProxy(memory, i);
    const LODShape *proxyModel = proxy ? proxy->GetShape() : nullptr;
    if (!proxyModel || std::strcmp(proxyModel->GetName(), "scud") != 0) continue;
    Matrix4P matrix = proxy->Transform();
    // The nozzle point becomes the matrix position before the bone animation is multiplied in, so
    // the raising of the launcher carries the nozzle along and not just the proxy's origin.
    matrix.SetPosition(matrix.FastTransform(proxyModel->MemoryPoint("tryska")));
    if (const int bone = type->GetProxyBone(memory, i); bone >= 0) {
      Matrix4P animation;
      AnimateBoneMatrix(animation, memory, bone);
      matrix = animation * matrix;
    }
    world = Transform().FastTransform(matrix.Position());
    found = true;
  }
  return found;
}

// Sums one push for each contact that is too deep and counts them in terms; the caller divides by
// that count. On flat ground a depth of 0.5 adds 0.3 straight up, since the first 0.2 is allowed.
// Water contacts add nothing.
Vector3P Car::PushOutCorrection(const GroundContactArray &ground, const CollisionBuffer &records, int &terms) const {
  Vector3P correction(0, 0, 0);
  terms = 0;
  for (int i = 0; i < ground.Size(); ++i) {
    const GroundContactInfo &info = ground[i];
    if (info.water == 1 || !(info.depth - CarSimPushDepth > 0)) continue;
    correction += Vector3P(-info.dX, 1, -info.dZ).Normalized() * (info.depth - CarSimPushDepth);
    ++terms;
  }
  // Runs of records with one object: the deepest contact of each pushes.
  for (int first = 0; first < records.Size();) {
    Object *object = CarSimRecordObject(records[first]);
    int deepest = first, last = first;
    // Only neighbouring records are compared, so an object whose records are split by those of
    // another would push once for each run.
    while (last + 1 < records.Size() && CarSimRecordObject(records[last + 1]) == object) {
      ++last;
      if (records[last].under > records[deepest].under) deepest = last;
    }
    // Moves on before the tests below, as their continue would otherwise visit the same run for
    // ever.
    first = last + 1;
    if (!object || object->GetMass() < CarSimLightMass || object->IsKindOf(PersonClassToken)) continue;
    const CollisionInfo &info = records[deepest];
    if (!(info.under - CarSimPushDepth > 0)) continue;
    correction += info.dirOut * (info.under - CarSimPushDepth);
    ++terms;
  }
  return correction;
}

// True when a movable object of enough mass is among the contacts. Such an object can pass energy
// to the car, so the energy limit must not apply.
bool Car::DynamicContact(const CollisionBuffer &records, bool gathered) const {
  if (!gathered || !_objectContact) return false;
  for (int i = 0; i < records.Size(); ++i) {
    const Object *object = CarSimRecordObject(records[i]);
    if (object && !object->GetStatic() && object->GetMass() >= CarSimLightMass) return true;
  }
  return false;
}

// Works on a predicted pose: contacts are gathered there and pushed apart, the force model turns
// them into sums, and the car is moved before those sums are integrated into its speeds for the
// next step.
void Car::SimulateMotion(float deltaT, SimulationImportance prec, bool hasDriver) {
  const CarType *type = _carType;
  const float mass = GetMass();
  const float v = _modelSpeed.Z();

  // 15. Prediction and contacts.
  Matrix4P predicted = PredictTransform(deltaT);
  const bool gatherObjects = prec < 2 && IsLocal();
  GroundContactArray ground;
  CollisionBuffer records;
  GatherContacts(predicted, v, prec, gatherObjects, ground, records);

  // 16. Push-out.
  int terms = 0;
  const Vector3P correction = PushOutCorrection(ground, records, terms);
  if (terms > 0) {
    // Moves by the mean of the pushes, so many contacts do not add up to a leap. The contacts are
    // gathered again because their depths belonged to the old pose.
    predicted.SetPosition(predicted.Position() + correction * (1.0f / float(terms)));
    GatherContacts(predicted, v, prec, gatherObjects, ground, records);
  }

  // 17. Thrust.
  const float thrustStep = _thrust * _thrustWanted <= 0 ? 2.0f * deltaT : deltaT;
  _thrust = StepTowards(_thrust, _thrustWanted, thrustStep);
  // Reverse thrust fades with backward speed: down to -1 is allowed at standstill, -0.5 at -2.5
  // and none from -5 on, which limits how fast the car reverses.
  _thrust = std::min(std::max(_thrust, InterpolateClamped(v, -5.0f, 0.0f, 0.0f, -1.0f)), 1.0f);

  // 18. Combined steering and the wanted yaw rate.
  const float s = std::clamp(_turn + _turnBySpeed, -1.0f, 1.0f);
  // The share from _turnBySpeed sinks to 0 by 0.05 per second. The minimum stops it from
  // overshooting and swinging round zero.
  _turnBySpeed -= CarSimSign(_turnBySpeed) * std::min(0.05f * deltaT, std::fabs(_turnBySpeed));
  const float turnCoef = type ? type->GetTurnCoef() : 0.0f;
  // The signed speed turns the yaw round in reverse. With steering 0.5, speed 10 and coefficient 1
  // the rate is 0.5 x 7 x 0.4 = 1.4; beyond a speed of about 35.7 it no longer grows.
  const float yawRate = s * std::clamp(0.7f * v, -25.0f, 25.0f) * turnCoef * 0.4f;

  // 19. Gearbox.
  if (_engineOff) {
    _gearBox.Neutral();
  } else {
    const float a = std::clamp(VectorWorldToModel(GetAcceleration()).Z(), -2.0f, 6.0f);
    const float p = std::clamp(Transform().Direction().Y(), -0.05f, 0.2f);
    // Acceleration and climb scale the gearbox's decision. Accelerating by 2 on a direction rising
    // 0.1 gives 1.2 x 1.3 = 1.56.
    if (_gearBox.Change(v, (1 + 0.1f * a) * (1 + 3 * p))) _gearChanged = 1;
  }

  // 20. Contact forces and damage (the force model applies the pending
  // impulses, so whether there were any is taken first).
  const bool impulsePending = _impulseForce.SquareSize() > 0 || _impulseTorque.SquareSize() > 0;
  Vector3P centre(0, 0, 0);
  if (const LODShape *model = GetShape()) centre = model->CenterOfMass();
  CarStepContext context;
  context.deltaT = deltaT;
  context.speed = v;
  context.steer = s;
  context.yawRate = yawRate;
  context.mass = mass;
  context.predicted = predicted;
  context.centerOfMass = predicted.FastTransform(centre);
  context.ground = &ground;
  context.objects = &records;
  context.objectsGathered = gatherObjects;
  CarForceSums sums;
  ContactForces(context, sums);
  // The force model works on the context's own copy of the pose, which is taken back so that the
  // move below uses it.
  predicted = context.predicted;

  // 21. Effects near the camera.
  if (IsInRangeOfCamera(CarSimEffectsRange)) SimulateEffects(deltaT, prec, s, sums.dust);

  // 22. Integration.
  MoveTurrets(Transform().Orientation(), predicted.Orientation());
  const Vector3P oldPosition = GetPosition();
  if (GLandscape) GLandscape->MoveObject(this, predicted);
  else Move(predicted);
  float energy = sums.energy;
  if (type) {
    const Dampers &dampers = type->GetDampers();
    dampers.Relax(_springCompression, _springProcessed, deltaT);
    energy += dampers.PotentialEnergy(_springCompression);
  }
  // The limit holds only for a step in which nothing outside could have added energy.
  const bool undisturbed = !impulsePending && !DynamicContact(records, gatherObjects);
  const Vector3P &propulsion = sums.propulsion;
  const Vector3P moved = GetPosition() - oldPosition;
  const float lift = mass * CarSimGravity * moved.Y();
  const float work = propulsion.DotProduct(moved);
  const float kinetic = 0.5f * mass * _speed.SquareSize();
  const float rotational = 0.5f * _angVelocity.DotProduct(_angMomentum);
  // The car may not hold more energy than last time plus the work of its propulsion. With
  // _restEnergy 1000, lift 100, work 300 and spring energy 50, 1150 is allowed; a motion energy of
  // 1400 is scaled by sqrt(1150 / 1400), about 0.91, because energy grows with the square of
  // speed.
  if (_restEnergyValid && undisturbed && kinetic + rotational + lift - work + energy > _restEnergy) {
    const float allowed = _restEnergy - lift + work - energy;
    if (!(allowed > 0)) {
      _speed = _angVelocity = _angMomentum = Vector3P(0, 0, 0);
    } else if (kinetic + rotational > 0) {
      const float scale = std::sqrt(allowed / (kinetic + rotational));
      _speed = _speed * scale;
      _angVelocity = _angVelocity * scale;
      _angMomentum = _angMomentum * scale;
    }
  }
  // Taken after the limit but before IntegrateMotion, so what the forces add to the speeds below
  // is checked in the next step. A disturbed step marks it invalid, and the step after it is not
  // limited either.
  _restEnergy = 0.5f * mass * _speed.SquareSize() + 0.5f * _angVelocity.DotProduct(_angMomentum) + energy;
  _restEnergyValid = undisturbed;
  IntegrateMotion(deltaT, sums.friction, sums.angularFriction, sums.force, sums.torque, 0.0f);
  // With a driver the car must be slower than 0.7 to come to rest, without one 1.2 is enough.
  // Resting also needs the brake, ground contact and no water.
  const float bound = hasDriver ? 0.49f : 1.44f;
  if (_pilotBrake && _landContact && !_waterContact && _speed.SquareSize() < bound &&
      _angVelocity.SquareSize() < 0.3f * bound)
    CheckFreeze();
  else
    WakeUp();
  UpdateModelSpeed();
}

// Runs before the move, so positions refer to the pose at the start of the step.
void Car::SimulateEffects(float deltaT, SimulationImportance prec, float steer, float dust) {
  _wheelTracks.Update(GetTransform(), !_landContact);
  const float speed = std::fabs(_modelSpeed.Z());
  if (_landContact) {
    const float d = std::max(dust, 0.0025f);
    // A dust of 0.2 at speed 15 gives 0.3 and is shown. The floor of 0.0025 alone would need a
    // speed above 800.
    const float intensity = std::clamp(0.1f * d * speed, 0.0f, 1.0f);
    const float size = std::clamp(8.0f * d, 0.0f, 1.0f);
    if (intensity > 0.2f) {
      const Vector3P ahead = _modelSpeed * 0.2f + Vector3P(0, 0.1f, 0);
      // Half way between the front and back wheel tracks, 0.2 further out, and led by 0.2 seconds
      // of motion.
      const Vector3P left = (_wheelTracks.GetWheel(TrackDrawQuad::FrontLeft).LeftPoint() +
                             _wheelTracks.GetWheel(TrackDrawQuad::BackLeft).RightPoint()) * 0.5f +
                            Vector3P(-0.2f, 0, 0) + ahead;
      const Vector3P right = (_wheelTracks.GetWheel(TrackDrawQuad::FrontRight).LeftPoint() +
                              _wheelTracks.GetWheel(TrackDrawQuad::BackRight).RightPoint()) * 0.5f +
                             Vector3P(0.2f, 0, 0) + ahead;
      const Vector3P velocity = _speed * 0.5f;
      // The emitter takes its values by place: intensity, size, three of position in model space,
      // three of velocity. Both sides must keep this order.
      const float valuesL[ExhaustValueCount] = {intensity, size, left.X(), left.Y(), left.Z(),
                                                velocity.X(), velocity.Y(), velocity.Z()};
      const float valuesR[ExhaustValueCount] = {intensity, size, right.X(), right.Y(), right.Z(),
                                                velocity.X(), velocity.Y(), velocity.Z()};
      _leftDust.Update(deltaT, prec, valuesL, ExhaustValueCount);
      _rightDust.Update(deltaT, prec, valuesR, ExhaustValueCount);
    }
  }
  SimulateCommon(deltaT, prec);
  const TankOrCarType *tankOrCarType = TankOrCarTypeOf();
  if (_waterContact && CanFloat() && tankOrCarType) {
    const float base = std::min(0.3f * speed, 0.7f);
    const auto spray = [&](const Vector3P &point, float side, EffectsSource &emitter) {
      Vector3P world = Transform().FastTransform(point);
      // The height is replaced by the sea level and the point taken back into model space, so the
      // spray stays on the surface however the car pitches or sinks.
      world[1] = GLandscape ? GLandscape->GetSeaLevel(world.X(), world.Z()) : 0.0f;
      const Vector3P model = GetInvTransform().FastTransform(world);
      // Steering shifts thrust between the sides: at steer 0.5 and full thrust the left share is
      // 0.25 and the right 0.75.
      const float share = (1 + side * steer) * _thrust * 0.5f;
      const float intensity = std::min(1.0f, base + std::fabs(share));
      if (!(intensity > 0.1f)) return;
      // The spray leaves backwards at 4 x 0.3 x share, but at no less than 0.2, which is also what
      // reverse thrust gets.
      const Vector3P velocity =
          _speed * 0.1f - Transform().Rotate(Vector3P(0, 0, 4.0f * std::max(0.3f * share, 0.05f)));
      const float values[ExhaustValueCount] = {intensity, 0.1f, model.X(), model.Y(), model.Z(),
                                               velocity.X(), velocity.Y(), velocity.Z()};
      emitter.Update(deltaT, prec, values, ExhaustValueCount);
    };
    spray(tankOrCarType->GetLeftWaterEffectPos(), -1.0f, _leftWater);
    spray(tankOrCarType->GetRightWaterEffectPos(), 1.0f, _rightWater);
  }
}
