// The tracked vehicle's step: engine and fuel, the two track thrusts, gears
// and drive forces, the contacts with ground, water and objects, the
// integration, freezing, and the track, dust and spray effects.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/lightsVisible.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/tank.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float TankGravity = 9.8066f;
// At most this many contacts weight the ground forces (w = 9 / n).
constexpr int TankMaxWeightedContacts = 5;
// Contacts share this total: three counted contacts weigh 3 each and five weigh 1.8, so the
// stiffness of the ground does not depend on how many points touch.
constexpr float TankContactWeight = 9.0f;
// Effects are shown within this distance of the camera.
constexpr float TankEffectsRange = 300.0f;
// Precision steps after a step with contacts and after a frozen one.
constexpr float TankContactStep = 1.0f / 15.0f;
constexpr float TankFrozenStep = 0.2f;
// An object nearer than this (squared) to the tank's position gives no
// direction for an impulse.
constexpr float TankTinyDistance2 = 1.1754944e-38f;
// Whether every element of the frame is finite.
bool TankFrameFinite(const Matrix4P &frame) {
  return frame.Position().IsFinite() && frame.Direction().IsFinite() && frame.DirectionUp().IsFinite() &&
         frame.DirectionAside().IsFinite();
}

// Does nothing when TankPushImpulse finds no direction. Otherwise the impulse goes into the queue,
// which the callers flush after their loop over the contact records.
void TankEntityImpulse(ContactImpulseQueue &queue, Entity *entity, const Vector3P &p, const Vector3P &u,
                       const Vector3P &ownSpeed, float ownMass, float deltaT, int records, const Vector3P &lever) {
  Vector3P force, torque;
  if (TankPushImpulse(entity->IsKindOf(TransportClassToken), entity->GetMass(), p, u, ownSpeed, ownMass, deltaT,
                      records, lever, force, torque))
    queue.Add(entity, force, torque);
}

} // namespace

// p points from the tank to the other object and u is the other's velocity relative to the tank,
// so -u·p is positive while the two close in. A transport is pushed along p in proportion to its
// own mass, without torque. Anything else gets a small share of the tank's own momentum, with a
// torque about the lever.
bool TankPushImpulse(bool transport, float otherMass, const Vector3P &p, const Vector3P &u, const Vector3P &ownSpeed,
                     float ownMass, float deltaT, int records, const Vector3P &lever, Vector3P &force,
                     Vector3P &torque) {
  const float length2 = p.SquareSize();
  // Written as a negated comparison so that a NaN distance is rejected along with a tiny one,
  // before the division by the length.
  if (!(length2 > TankTinyDistance2)) return false;
  const float length = std::sqrt(length2);
  if (transport) {
    const Vector3P n = p * (1.0f / length);
    // The push is divided among the contact records of this step. Closing at 5 with four records
    // gives 5 * 1.3 / 4 = 1.625 per record, or 6.5 in all if every record belongs to the same
    // transport.
    const float push = -u.DotProduct(n) * 1.3f / float(std::max(records, 1));
    force = n * (otherMass * push);
    torque = Vector3P(0, 0, 0);
    return true;
  }
  // The closing speed, clamped to 0..0.5: an object moving away gets nothing, and any approach
  // faster than 0.5 counts the same. The force is then at most 1% of the tank's momentum times
  // deltaT.
  const float share = std::clamp(-u.DotProduct(p) / length, 0.0f, 0.5f);
  force = ownSpeed * (ownMass * deltaT * share * 0.02f);
  torque = lever.CrossProduct(force);
  return true;
}

float TankCrashSpeedRatio(float speed, float maxSpeed) {
  // Without a top speed there is nothing to divide by, so any motion counts as a full-speed crash
  // and rest as none.
  if (maxSpeed <= 0) return speed > 0 ? 1.0f : 0.0f;
  return std::clamp(speed / maxSpeed, 0.0f, 1.0f);
}

// The lower bound of 1 keeps a step without counted contacts from dividing by zero.
float TankGroundContactWeight(int counted) { return TankContactWeight / float(std::max(counted, 1)); }

Vector3P Tank::BodyDrag(const Vector3P &m) const {
  // Each axis has a quadratic, a linear and a constant part, all pointing along the speed, because
  // friction is gathered along the motion it slows. At speed 10 and a mass of 60000 the forward
  // drag is 1500 + 1000 + 10 = 2510, while sideways it is 5000 + 15000 + 300 = 20300, which
  // resists drifting across the tracks.
  const auto axis = [](float v, float q, float l, float c) { return v * std::fabs(v) * q + v * l + SignOf(v) * c; };
  const Vector3P drag(axis(m.X(), 50, 1500, 300), axis(m.Y(), 50, 1100, 60), axis(m.Z(), 15, 100, 10));
  return drag * (GetMass() / 60000.0f);
}

// Adds one ground contact's friction to the running sums. v is the speed the tracks have to rub
// off and m is the hull's model speed; the two differ in Z while the tracks roll. r is the lever
// from the predicted centre and w is the contact's weight.
void Tank::ContactFriction(Vector3P &friction, Vector3P &torqueFriction, Vector3P &torque, bool slide,
                           const Vector3P &v, const Vector3P &m, const Vector3P &r, float w,
                           float objectRoughness) const {
  const float mass = GetMass();
  const Matrix3P &orientation = Transform().Orientation();
  // Locked tracks brake far harder than rolling ones: at 5 the sliding value is 1000 + 40000 =
  // 41000 against 500 + 2000 = 2500.
  const float fz = slide ? v.Z() * 200.0f + SignOf(v.Z()) * 40000.0f : v.Z() * 100.0f + SignOf(v.Z()) * 2000.0f;
  const Vector3P f(SignOf(v.X()) * 30000.0f + v.X() * 2000.0f, v.Y() * 12000.0f + SignOf(v.Y()) * 3000.0f, fz);
  // 40000 * 0.000025 is 1, so with weights adding up to 9 the constant part of a slide brakes with
  // 9 per unit of mass, a little less than gravity.
  friction += orientation * f * (mass * 0.000025f * w);
  torqueFriction += _angMomentum * (0.24f * w);
  // Below a speed of 1 an axis gives no torque, so the constant parts of f, which flip with the
  // sign of the speed, cannot rock a nearly standing hull.
  const Vector3P g = orientation * Vector3P(std::fabs(m.X()) > 1 ? f.X() * w : 0.0f, 0,
                                            std::fabs(m.Z()) > 1 ? f.Z() * w : 0.0f);
  // f points along the motion, so the braking force is -g. Its torque r x -g equals g x r, which
  // is why the operands stand in this order.
  torque += g.CrossProduct(r);

  // The extra rub of a rough roadway. The caller passes 0 for a contact that lies on no roadway
  // object, and then everything below adds nothing. Roughness 1 gives s = 0.007, doubled in a
  // slide.
  float s = std::min(objectRoughness * 0.7f, 1.0f) * 0.01f;
  if (slide) s *= 2.0f;
  const Vector3P h(m.X() * s * 35.0f, 0, m.Z() * s * 6.0f);
  friction += orientation * h * (mass * w);
  const Vector3P hr = orientation * Vector3P(std::fabs(m.X()) > 1 ? h.X() * w : 0.0f, 0,
                                             std::fabs(m.Z()) > 1 ? h.Z() * w : 0.0f);
  torque += hr.CrossProduct(r);
}

// Works on the predicted frame, which it may move out of deep contacts, and adds to the caller's
// force, friction and crash sums. It also changes _speed directly, so it has to run before the
// integration. crashKind is reset here; crash is only added to.
void Tank::ObjectCollision(Matrix4P &predicted, const Vector3P &predictedCentre, float deltaT, Vector3P &torque,
                           Vector3P &friction, Vector3P &torqueFriction, Vector3P &contactForce, float &crash,
                           int &crashKind) {
  crashKind = CrashNone;
  if (!GLandscape) return;
  CollisionBuffer records;
  GLandscape->StaticObjectCollision(records, this, predicted, false, false);
  const float mass = GetMass();
  const float invMass = GetInvMass();
  float crashSum = 0;
  int trees = 0, buildings = 0, hard = 0;
  ContactImpulseQueue impulses;
  ContactHitQueue hits(this);
  for (int i = 0; i < records.Size(); ++i) {
    const CollisionInfo &info = records[i];
    Object *object = ContactRecordObject(info);
    // 1. Only objects with a shape count.
    if (!object || !object->GetShape()) continue;
    // From here on, ratio says how firmly the object resists. It starts as the object's mass over
    // the tank's and scales the reaction in step 6; step 8 skips objects below 0.05.
    float ratio = invMass * object->GetMass();
    const int kind = object->GetDestructType();
    if (!object->GetStatic()) {
      // 2. Movable objects.
      _objectContact = true;
      ratio = std::clamp(ratio, 0.0f, 10.0f);
    } else if (kind == Object::DestructTree || kind == Object::DestructTent || kind == Object::DestructMan) {
      // 3. Things a tank breaks or runs over.
      const float damage = (_speed.SquareSize() + _angVelocity.SquareSize()) * object->GetInvArmor() *
                           (object->GetInvMass() * mass) * 0.2f;
      // The damage grows with the square of the motion, so twice the speed does four times as
      // much. Hits of 0.01 or less are dropped.
      if (damage > 0.01f) object->HitBy(hits.For(object), this, damage, Vector3P(0, 0, 0));
      const float total = object->GetTotalDamage();
      // An object that outlasts this hit stands like a wall, with ratio 1. At a total of 0.5, a
      // hit of 0.3 leaves it standing and one of 0.6 makes it give way. A man gives way whatever
      // his damage.
      if (kind != Object::DestructMan && total < 1.0f && std::min(total, 1.0f) + damage < 1.0f) {
        ratio = 1.0f;
        _objectContact = true;
      } else {
        // What gives way costs the tank speed according to its mass: an object of 2% of the tank's
        // mass adds 0.2 to crashSum, which is taken off as an impulse after the loop.
        if (ratio > 0.01f) {
          ratio *= 10.0f;
          crashSum += ratio;
        }
        // The upper limit lies below the 0.05 tested in step 8, so a broken object gives a weak
        // reaction at most and does not push the tank out or stop it.
        ratio = std::clamp(ratio, 0.001f, 0.03f);
      }
    } else {
      // 4. Any other static object takes the tank's weight.
      object->HitBy(hits.For(object), this, mass * mass * object->GetInvMass() / 3.0f, Vector3P(0, 0, 0));
      // The object's own mass does not matter here: being fixed, it reacts as if it weighed the
      // same as the tank.
      ratio = 1.0f;
      _objectContact = true;
    }
    // 5. Counts.
    if (kind == Object::DestructTree) ++trees;
    else if (kind == Object::DestructBuilding) ++buildings;
    else if (kind == Object::DestructEngine || kind == Object::DestructWreck) ++hard;

    // 6. Reaction.
    const Vector3P reaction = info.dirOut * (mass * 40.0f * std::min(info.under, 0.1f) * ratio);
    if (ratio > 0.01f) {
      contactForce += reaction;
      torque += (info.pos - predictedCentre).CrossProduct(reaction * 0.5f);
    }

    // 7. Entities.
    Entity *entity = AsEntity(object);
    const Vector3P p = object->GetPosition() - GetPosition();
    // An object that is not an entity has no speed of its own and is taken as standing still.
    const Vector3P u = (entity ? entity->GetSpeed() : Vector3P(0, 0, 0)) - _speed;
    if (entity) {
      // This comes before the impulse because a body at rest may discard it: the tank's own step
      // clears the impulses of a stopped vehicle.
      if (EntityAI *ai = DynCastEntityAI(object); ai && ai->IsStopped() && u.SquareSize() > 0) ai->WakeUp();
      // 12.25 is 3.5 squared. Both the tank itself and the relative motion must be faster than
      // 3.5, so slow pushing is left to the reaction forces.
      if (_speed.SquareSize() > 12.25f && u.SquareSize() > 12.25f)
        TankEntityImpulse(impulses, entity, p, u, _speed, mass, deltaT, records.Size(), info.pos - predictedCentre);
    }

    // 8. Deep contacts push the tank out; the object rubs.
    if (ratio < 0.05f) continue;
    const bool transport = object->IsKindOf(TransportClassToken);
    // Transports are left out here and are parted by reaction and impulse alone. For the rest, e
    // is the depth beyond 0.2: at a depth of 0.6 it is 0.4, the frame moves by 0.04 and crash
    // grows by 0.1.
    if (info.under > 0.2f && !transport) {
      const float e = info.under - 0.2f;
      const Vector3P move = info.dirOut * (e * 0.1f);
      predicted.SetPosition(predicted.Position() + move);
      if (e > 0.3f) crash += e - 0.3f;
      const Vector3P objectSpeed = entity ? entity->GetSpeed() : Vector3P(0, 0, 0);
      // The braking is done relative to the object and its speed is added back at the end, so a
      // tank carried along by a moving object is not slowed against the ground.
      Vector3P v = _speed - objectSpeed;
      // Being moved up gives the tank height, which is paid for out of its speed. The last
      // argument stays at 2.5 until e passes 0.55.
      v = SpendLiftEnergy(v, mass, invMass, move.Y(), std::max(2.5f, 1.5f + 4.0f * (e - 0.3f)));
      // A deep contact leaves at most 2 of relative speed, and what is cut off counts as crash: 10
      // becomes 2 and adds 8 * 0.3 = 2.4.
      if (v.SquareSize() > 4.0f) {
        crash += (v.Size() - 2.0f) * 0.3f;
        v = v.Normalized() * 2.0f;
      }
      _speed = objectSpeed + v;
    }
    friction += Transform().Rotate(ObjectContactRub(_modelSpeed)) * (mass * 0.0004f * std::min(info.under, 0.2f));
    torqueFriction += _angMomentum * 0.15f;
  }
  // Flushed after the loop, so that impulses are handed over once all records have been worked
  // through.
  impulses.Flush();

  // 9. The crash kind by what was touched, and the tank's own loss.
  if (!(trees == buildings && buildings == hard)) {
    if (trees > buildings) crashKind = hard >= trees ? CrashArmor : CrashWood;
    else crashKind = hard >= buildings ? CrashArmor : CrashBuilding;
  }
  if (crashSum > 0) {
    const float s = _speed.Size();
    // Crawling tanks lose nothing, and the loss rises from 0 at speed 0.5 to the full mass at 3.
    // At speed 2 the factor is 0.6, so a crashSum of 0.2 takes 12% of the momentum. The cap of 0.9
    // keeps the impulse from reversing the motion.
    const float effective = s < 0.5f ? 0.0f : s <= 3.0f ? (s - 0.5f) * 0.4f * mass : mass;
    AddImpulse(_speed * -(std::min(crashSum, 0.9f) * effective), Vector3P(0, 0, 0));
  }
  hits.Flush();
  crash += crashSum;
}

// The contact step of a vehicle that cannot drive. It pushes and wakes movable entities and
// gathers crash, but neither moves the vehicle nor applies any force to it. Static objects are
// skipped.
void Tank::PushObjects(float deltaT, float &crash) {
  _objectContact = false;
  if (!GLandscape) return;
  CollisionBuffer records;
  GLandscape->StaticObjectCollision(records, this, GetTransform(), false, false);
  ContactImpulseQueue impulses;
  Vector3P centre;
  GetShapeCenter(centre);
  // From model into world space, because the contact positions it is subtracted from are in world
  // space.
  centre = GetTransform().FastTransform(centre);
  for (int i = 0; i < records.Size(); ++i) {
    const CollisionInfo &info = records[i];
    Object *object = ContactRecordObject(info);
    if (!object || !object->GetShape() || object->GetStatic()) continue;
    Entity *entity = AsEntity(object);
    const Vector3P p = object->GetPosition() - GetPosition();
    const Vector3P objectSpeed = entity ? entity->GetSpeed() : Vector3P(0, 0, 0);
    const Vector3P u = objectSpeed - _speed;
    const bool transport = object->IsKindOf(TransportClassToken);
    if (entity) {
      _objectContact = true;
      if (EntityAI *ai = DynCastEntityAI(object); ai && ai->IsStopped() && u.SquareSize() > 0) ai->WakeUp();
      // Unlike in ObjectCollision, only the relative speed is tested: the caller has just set this
      // vehicle's own speed to zero.
      if (u.SquareSize() > 12.25f)
        TankEntityImpulse(impulses, entity, p, u, _speed, GetMass(), deltaT, records.Size(), info.pos - centre);
    }
    // Light objects and shallow touches do no harm here. An object moving at 4 and 0.6 deep adds
    // 0.2 for the depth and 0.6 for the speed.
    if (object->GetMass() > 100.0f && !object->IsLight() && info.under > 0.1f && !transport) {
      if (info.under > 0.4f) crash += info.under - 0.4f;
      const float speed = objectSpeed.Size();
      if (speed > 2.0f) crash += (speed - 2.0f) * 0.3f;
    }
  }
  impulses.Flush();
}

// Wishes, revolutions and brakes are settled first, then waking and stopping, since both decide
// whether the motion part runs. Drive forces use the present frame, while contacts are tested in a
// frame predicted for the end of the step. The integration then updates the speed, and the tank
// moves into the predicted frame, so the forces gathered here reach the position in the next step.
void Tank::Simulate(float deltaT, SimulationImportance precision) {
  const TankType *type = _tankType;
  const EntityAIType *aiType = GetAIType();
  const float mass = GetMass();
  const float invMass = GetInvMass();
  const float maxSpeed = aiType ? aiType->GetMaxSpeed() : 0.0f;
  const int32_t now = int32_t(Glob().time);
  const int engineHit = TankOrCarTypeOf() ? TankOrCarTypeOf()->GetHitEngine() : -1;

  // 1. The cargo light.
  if (!_cargoLight && type && type->GetCargoLightPos().SquareSize() > 0) {
    _cargoLight = new LightPointOnVehicle(this, type->GetCargoLightColor(), type->GetCargoLightAmbient(),
                                          type->GetCargoLightPos());
    _cargoLight->SetBrightness(type->GetCargoLightBrightness() * 50.0f);
    if (GScene) {
      GScene->AddLightPrimary(_cargoLight);
      GScene->AddLightSecondary(_cargoLight);
    }
  }

  // 2. Engine and fuel.
  if (IsEngineOn()) {
    // An idling engine still burns: at _rpm 1 the use is 0.03 per second, and at 0 it is 0.01.
    ConsumeFuel((_rpm * 0.02f + 0.01f) * deltaT);
    if (GetFuel() <= 0) {
      SetFuel(0);
      // Step 6 sees the stopped engine in this same step, sets the brake and clears both thrust
      // wishes.
      SetEngineOff(true);
      _rpmWanted = 0;
    } else {
      _rpmWanted = _gearBox.GetRatio() * std::fabs(_modelSpeed.Z());
      // At low speed the gearing would let the engine stall, so the thrust sets the revolutions
      // instead: 0.3 when idle and 1.0 with both tracks at full thrust.
      if (_rpmWanted < 0.3f) _rpmWanted = 0.3f + (std::fabs(_thrustR) + std::fabs(_thrustL)) * 0.5f * 0.7f;
      _rpmWanted = std::clamp(_rpmWanted, 0.0f, 2.0f);
    }
  } else {
    _rpmWanted = 0;
  }

  // 3. Without a live driver the wishes decay.
  AIBrain *driver = DriverBrain();
  if (!driver || !driver->IsAlive()) {
    // A wish of 1 takes ten seconds to die away, so the tank rolls on for a while after its driver
    // is gone. The brake follows when the seat is empty and both actual thrusts are nearly zero.
    _thrustLWanted = StepTowards(_thrustLWanted, 0, 0.1f * deltaT);
    _thrustRWanted = StepTowards(_thrustRWanted, 0, 0.1f * deltaT);
    if (!driver && std::fabs(_thrustL) < 0.01f && std::fabs(_thrustR) < 0.01f) _pilotBrake = true;
  }

  // 4. A destroyed engine or hull schedules the explosion.
  if ((HitDestroyed(engineHit) || HitDestroyed(type ? type->GetHitHull() : -1)) && IsLocal() &&
      int64_t(GetExplosionTime().Ms()) - now > 60000) {
    const float seconds = GRandGen.Gauss(2.0f, 5.0f, 20.0f);
    // The condition wants the present explosion time more than a minute away, so one that is
    // already near is not drawn again each step. The sum is made in 64 bits and then clamped,
    // because a late clock could overflow 32.
    SetExplosionTime(Time::Clamped(int64_t(now) + int64_t(std::lround(seconds * 1000.0f))));
  }

  // 5. Revolutions.
  _rpm += std::clamp(_rpmWanted - _rpm, -0.5f * deltaT, 0.3f * deltaT);

  // 6. Brakes.
  if (IsDead()) {
    SetEngineOff(true);
    _pilotBrake = true;
  } else if (IsUpsideDown()) {
    _pilotBrake = true;
  }
  if (IsEngineOff()) {
    _pilotBrake = true;
    _thrustLWanted = _thrustRWanted = 0;
  }

  // 7-8. Waking.
  if (std::fabs(_thrustLWanted) > 0.1f || std::fabs(_thrustRWanted) > 0.1f || _speed.SquareSize() > 0.0001f ||
      _angVelocity.SquareSize() > 0.0001f)
    WakeUp();
  const auto holdFullContact = [&](int32_t ms) {
    WakeUp();
    // Extends the time but never shortens it. Until then step 18 counts every touching contact in
    // the weight.
    _fullContactUntil = std::max(_fullContactUntil, Time::Clamped(int64_t(now) + ms).Ms());
  };
  // Compared as squares, which saves a root: the impulse must exceed 0.005 of the mass.
  if (_impulseForce.SquareSize() > (mass * 0.005f) * (mass * 0.005f)) holdFullContact(5500);
  if (!_landContact) holdFullContact(2000);

  // 9. A frozen tank does not move.
  if (IsStopped()) {
    // This comes after the waking tests, so an impulse strong enough to wake the tank survives,
    // while a weaker one is dropped instead of piling up.
    _impulseForce = _impulseTorque = Vector3P(0, 0, 0);
    _modelSpeed = _speed = _angVelocity = _angMomentum = Vector3P(0, 0, 0);
  }

  bool contactsQueried = false;
  // 10. The gate.
  // The vehicle's capacity is the type's unless it was set.
  const float fuelCapacity = GetFuelCapacity();
  if (!IsStopped() && fuelCapacity > 0 && !IsSimulationSuspended()) {
    // 11. Thrust tracking.
    float dL = (_thrustLWanted - _turnSpeedWanted) - _thrustL;
    float dR = (_thrustRWanted + _turnSpeedWanted) - _thrustR;
    _turnSpeedWanted -= deltaT * SignOf(_turnSpeedWanted) * 0.05f;
    const auto limit = [&](float change, float wanted, float actual) {
      // A track may change by 1 per second, or by 2 when the wish opposes the present thrust or
      // either is zero.
      const float cap = wanted * actual <= 0 ? 2.0f * deltaT : deltaT;
      return std::clamp(change, -cap, cap);
    };
    const float cutL = limit(dL, _thrustLWanted, _thrustL), cutR = limit(dR, _thrustRWanted, _thrustR);
    if (cutL != dL || cutR != dR) {
      const float ratioL = dL != 0 ? cutL / dL : 1.0f, ratioR = dR != 0 ? cutR / dR : 1.0f;
      // Both changes shrink by the stronger cut, so the turn keeps its shape. With a limit of
      // 0.05, changes of 0.3 and 0.1 have ratios 0.167 and 0.5 and become 0.05 and 0.017.
      const float ratio = std::min(ratioL, ratioR);
      dL *= ratio;
      dR *= ratio;
    }
    _thrustL = std::clamp(_thrustL + dL, -1.0f, 1.0f);
    _thrustR = std::clamp(_thrustR + dR, -1.0f, 1.0f);

    // 12.
    Vector3P force(0, 0, 0), torque(0, 0, 0);

    // 13. Gears.
    if (IsEngineOff()) {
      _gearBox.Neutral();
    } else {
      const Vector3P modelAcceleration = VectorWorldToModel(GetAcceleration());
      // The slope factor runs from 0.85 to 1.6 and the acceleration factor from 0.8 to 1.6.
      // Climbing at 0.1 while accelerating at 1 gives 1.3 * 1.1 = 1.43.
      const float load = (std::clamp(Transform().Direction().Y(), -0.05f, 0.2f) * 3.0f + 1.0f) *
                         (std::clamp(modelAcceleration.Z(), -2.0f, 6.0f) * 0.1f + 1.0f);
      if (_gearBox.Change(_modelSpeed.Z(), load)) _gearChanged = true;
    }

    // 14. Drive forces.
    const float vRef = maxSpeed * 0.0125f;
    // These flags still hold the previous step's contacts; they are cleared and found anew further
    // down. Without any contact the tracks have nothing to push against.
    if (_objectContact || _landContact || _waterContact) {
      // Tracks working against each other pull less: a difference of 1 leaves 0.6 and the
      // greatest, 2, leaves 0.2.
      const float straight = std::max(1.0f - std::fabs(_thrustR - _thrustL) * 0.4f, 0.0f);
      const float a = vRef > 0 ? 3.0f / (2.0f * vRef) : 0.0f;
      // Up to a speed of twice vRef this equals a; above it the force falls as one over the speed.
      // With vRef 1, a is 1.5 and f at speed 10 is 0.3. A track that starts from rest or brakes
      // against the motion uses a.
      const float f = 3.0f / std::max(std::fabs(_modelSpeed.Z()), 2.0f * vRef);
      float factorL = (_modelSpeed.Z() * _thrustL >= 0.1f ? f : a) * straight * 2.1f;
      float factorR = (_modelSpeed.Z() * _thrustR >= 0.1f ? f : a) * straight * 2.1f;
      if (_waterContact && !_landContact && !_objectContact) {
        factorL *= 0.1f;
        factorR *= 0.1f;
      }
      const float ratio = vRef > 0 ? 0.67f * std::fabs(_modelSpeed.Z()) / vRef : 2.0f;
      const float arm = std::clamp(GetGeometryRadiusXZ() * std::clamp(ratio, 2.0f, 7.0f) / 3.0f, 2.0f, 30.0f);
      const float engine = HitDestroyed(engineHit) ? 0.0f : 1.0f;
      const float fl = factorL * vRef * _thrustL * engine * (HitDestroyed(type ? type->GetHitRTrack() : -1) ? 0.0f : 1.0f) * mass;
      const float fr = factorR * vRef * _thrustR * engine * (HitDestroyed(type ? type->GetHitLTrack() : -1) ? 0.0f : 1.0f) * mass;
      // The drive acts at the lowest land contact point, below the centre of mass, so accelerating
      // also pitches the hull. -1 stands in when the model has no such level.
      float h = -1.0f;
      const LODShape *model = GetShape();
      if (const Shape *landContact = model ? model->LandContactLevel() : nullptr)
        h = landContact->MinBox().Y() - model->CenterOfMass().Y();
      force += Vector3P(0, 0, fl + fr);
      // The two levers mirror each other in X, so equal forces cancel in yaw, leaving 7 * arm *
      // (fr - fl), while their pitch parts add up.
      torque += Vector3P(7.0f * arm, h, 0).CrossProduct(Vector3P(0, 0, fl));
      torque += Vector3P(-7.0f * arm, h, 0).CrossProduct(Vector3P(0, 0, fr));
    }

    // 15. Track phases.
    _trackPhaseL += deltaT * (0.5f * _modelSpeed.Z() + 0.5f * _thrustL);
    _trackPhaseR += deltaT * (0.5f * _modelSpeed.Z() + 0.5f * _thrustR);

    // 16. Into world space; the prediction.
    force = Transform().Rotate(force);
    torque = Transform().Rotate(torque);
    // Gravity is added after the rotation into world space; before it, the weight would tilt with
    // the hull.
    force[1] -= mass * TankGravity;
    Vector3P torqueFriction = _angMomentum * 1.2f;
    // The hull's drag grows with the square of the speed: a speed far
    // beyond any a vehicle reaches (a peer may send one) overflows it, and
    // the overflowed drag turned into world space is NaN, which the
    // friction then skips. No drag can stop more than the motion, as the
    // friction rule stops an axis whose slowing exceeds its speed: so a
    // drag that is no longer finite stops the motion it acts on.
    Vector3P friction = Transform().Rotate(BodyDrag(_modelSpeed));
    if (!friction.IsFinite()) {
      _speed = _modelSpeed = Vector3P(0, 0, 0);
      friction = Vector3P(0, 0, 0);
    }
    Matrix4P predicted = PredictTransform(deltaT);
    // The same for a turn too fast for the predicted frame to hold: the
    // rotation stops and the frame is predicted without it.
    if (!TankFrameFinite(predicted)) {
      _angVelocity = _angMomentum = torqueFriction = Vector3P(0, 0, 0);
      predicted = PredictTransform(deltaT);
    }
    Vector3P centre;
    GetShapeCenter(centre);
    // Every contact lever is taken from this point. It stays as it is even when a contact later
    // shifts the predicted frame.
    Vector3P predictedCentre = predicted.FastTransform(centre);

    float maxWater = 0, maxGround = 0;
    if (deltaT > 0) {
      // 17. Objects.
      Vector3P contactForce(0, 0, 0);
      _objectContact = false;
      float crash = 0;
      int crashKind = CrashNone;
      // For a remote or coarsely simulated tank objects are not tested, so _objectContact stays
      // false after the reset above.
      if (precision <= 1 && IsLocal())
        ObjectCollision(predicted, predictedCentre, deltaT, torque, friction, torqueFriction, contactForce, crash,
                        crashKind);
      // Slides when braked or when tilted by more than about 72 degrees. _landContact is still the
      // previous step's here, because step 18 clears it below.
      const bool slide = _landContact && (Transform().DirectionUp().Y() <= 0.3f || _pilotBrake);
      // Rolling tracks rub only by the difference to their own speed. With maxSpeed 80 and both
      // thrusts at 0.5 that speed is 12.8: a slower tank is pulled forward by friction and a
      // faster one is held back.
      const Vector3P frictionVelocity =
          slide ? _modelSpeed : _modelSpeed - Vector3P(0, 0, maxSpeed * 0.16f * (_thrustL + _thrustR));
      const float crashFactor = std::min(invMass * 5000.0f, 1.0f);

      // 18. Ground contacts.
      GroundContactArray contacts;
      int n = 0;
      if (GLandscape) {
        if (precision <= 0) {
          n = GLandscape->GroundCollision(contacts, this, predicted, 0.0f, crashFactor, true, false);
          ADD_COUNTER(tGndC, contacts.Size());
        } else {
          n = GLandscape->VehicleCollision(contacts, this, predicted, 0.0f, crashFactor, true);
          ADD_COUNTER(tGndP, contacts.Size());
        }
      }
      contactsQueried = true;
      _landContact = false;
      _waterContact = false;
      n = std::min(n, TankMaxWeightedContacts);
      if (now < _fullContactUntil) {
        int touching = 0;
        for (int i = 0; i < contacts.Size(); ++i)
          if (contacts[i].depth >= 0) ++touching;
        // Without this, eight touching points could weigh 1.8 each and push with 14.4 in all.
        // Counting them gives 1.125 each and 9 together, which matters after a landing or a strong
        // impulse.
        n = std::max(n, touching);
      }
      if (contacts.Size() > 0) ProcessContacts(contacts);
      const float w = TankGroundContactWeight(n);

      // 19. Each contact.
      const SurfaceInfo *surface = nullptr;
      float roughest = -1;
      const Vector3P up = predicted.DirectionUp();
      for (int i = 0; i < contacts.Size(); ++i) {
        const GroundContactInfo &info = contacts[i];
        // Points above the surface have a negative depth. The negated test also drops a NaN depth.
        if (!(info.depth >= 0)) continue;
        const Vector3P arm = info.pos - predictedCentre;
        if (info.water == 1) {
          _waterContact = true;
          maxWater = std::max(maxWater, info.depth);
          float buoyancy = info.depth * w * 15000.0f;
          if (!CanFloat()) buoyancy *= 0.3f;
          const Vector3P lift(0, buoyancy, 0);
          force += lift;
          torque += arm.CrossProduct(lift);
          // Turns the hull's up vector towards the vertical. The torque is zero when upright and
          // greatest when lying on the side.
          torque += Vector3P(0, mass * w * 1.8f, 0).CrossProduct(Vector3P(0, 1, 0) - up);
          const Vector3P &m = _modelSpeed;
          const Vector3P drag(15.0f * std::fabs(m.X()) * m.X(), (15.0f * std::fabs(m.Y()) + 40.0f) * m.Y(),
                              6.0f * std::fabs(m.Z()) * m.Z());
          friction += Transform().Rotate(drag * info.depth) * (mass * w / 350.0f);
          torqueFriction += _angMomentum * 0.15f;
          // Set rather than added, so the number of wet points does not multiply the crash of
          // driving into water faster than 8.
          if (_speed.SquareSize() > 64.0f) crash = 2.0f;
          continue;
        }
        _landContact = true;
        maxGround = std::max(maxGround, info.depth);
        // The spring stops growing at 0.4; step 20 removes the depth beyond that by lifting the
        // frame, so a deep contact does not fling the tank up.
        const float d = std::min(info.depth, 0.4f);
        const Vector3P normal = GroundContactNormal(info);
        // With equal depths and weights adding up to 9 the push is 135 * d per unit of mass, so
        // the tank rests on level ground about 0.073 deep.
        const Vector3P push = normal * (mass * 15.0f * d * w);
        force += push;
        torque += arm.CrossProduct(push);
        const float along = SpeedAtPoint(info.pos).DotProduct(normal);
        // Counts speed into the ground beyond 4. Hitting at 8 with a weight of 1.8 adds 4 * 1.8 /
        // 36 = 0.2 per contact.
        if (along < -4.0f) crash -= (along + 4.0f) * w / 36.0f;
        const SurfaceInfo *touched = info.texture ? info.texture->GetSurface() : nullptr;
        const float roughness = touched ? touched->_roughness : 0.0f;
        // The roughness of an object's roadway the contact lies on.
        ContactFriction(friction, torqueFriction, torque, slide, frictionVelocity, _modelSpeed, arm, w,
                        info.roadwayObject ? roughness : 0.0f);
        // The roughest surface touched becomes the tank's surface. Starting at -1 lets a surface
        // of roughness 0 qualify, and without any surface the previous one is kept.
        if (touched && roughness > roughest) {
          roughest = roughness;
          surface = touched;
        }
      }
      if (surface) SetSurface(surface);

      // 20. Deep sinking lifts the tank and costs energy.
      if (maxGround > 0.4f) {
        const float lift = maxGround - 0.4f;
        predicted.SetPosition(predicted.Position() + Vector3P(0, lift, 0));
        // The height gained is paid for out of the speed, as with the push out of objects.
        _speed = SpendLiftEnergy(_speed, mass, invMass, lift, std::max(2.5f, 1.5f + 4.0f * (lift - 0.3f)));
      }

      // 21.
      force += contactForce;

      // 22. The crash report.
      if (crashKind != CrashNone) {
        // A light touch of an object sounds by speed alone. Anything harder goes by the crash sum
        // and waits until the stored crash time has passed.
        if (crash <= 0.1f) {
          SetCrash(crashKind, TankCrashSpeedRatio(_speed.Size(), maxSpeed) * 4.0f);
        } else if (now > GetCrashTime()) {
          int kind = _objectContact ? CrashDefault : CrashLand;
          if (_waterContact) kind = CrashWater;
          SetCrash(kind, crash * 0.5f);
        }
      }

      // 23. Drowning.
      if (!CanFloat() && IsLocal() && maxWater > 1.8f)
        LocalDamage(Vector3P(0, 0, 0), std::min((maxWater - 1.8f) * 0.5f, 0.2f) * deltaT, GetRadius());
    }

    // 24.
    if (_objectContact) SetObjectContactUntil(Time::Clamped(int64_t(now) + 30000).Ms());

    // 25. Integration.
    const float staticFriction = _pilotBrake && _landContact ? mass * 4.9033f : 0.0f;
    IntegrateMotion(deltaT, friction, torqueFriction, force, torque, staticFriction);

    // 26. Freezing.
    if (_pilotBrake && _landContact && !_waterContact && !_objectContact) {
      // Compared with squares: a tank with a driver may freeze below a speed of 0.7, an empty one
      // already below 1.2. Water or object contact, or a released brake, keeps it awake.
      const float limit = driver ? 0.49f : 1.44f;
      if (_speed.SquareSize() < limit && _angVelocity.SquareSize() < limit * 0.3f) CheckFreeze();
      else WakeUp();
    } else {
      WakeUp();
    }

    // 27. Effects near the camera.
    if (IsInRangeOfCamera(TankEffectsRange)) {
      _trackMarks.Update(GetTransform(), !_landContact);
      if (_landContact) {
        const SurfaceInfo *current = GetSurface();
        const float d = std::max(current ? current->_dust * 0.7f : 0.1f, 0.003f);
        const float intensity = std::min(d * (std::fabs(_thrustL) + 0.5f * std::fabs(_modelSpeed.Z())), 1.0f);
        const float size = std::clamp(8.0f * d, 0.0f, 1.0f);
        const Vector3P ahead = _modelSpeed * 0.2f;
        const Vector3P positionL = _trackMarks.LeftMid() + Vector3P(0.5f, 0.1f, 0) + ahead;
        const Vector3P positionR = _trackMarks.RightMid() + Vector3P(-0.5f, 0.1f, 0) + ahead;
        const Vector3P velocity = _speed * 0.25f;
        if (intensity > 0.2f) {
          const float valuesL[ExhaustValueCount] = {intensity,       size,         positionL.X(), positionL.Y(),
                                                    positionL.Z(),   velocity.X(), velocity.Y(),  velocity.Z()};
          const float valuesR[ExhaustValueCount] = {intensity,       size,         positionR.X(), positionR.Y(),
                                                    positionR.Z(),   velocity.X(), velocity.Y(),  velocity.Z()};
          _leftDust.Update(deltaT, precision, valuesL, ExhaustValueCount);
          _rightDust.Update(deltaT, precision, valuesR, ExhaustValueCount);
        }
        if (_fireDustTimeLeft > 0) {
          const float x = 1.0f - _invFireDustTimeTotal * _fireDustTimeLeft;
          // x runs from 0 to 1 over the effect's life. The ramp climbs to 1 within the first 2%
          // and then falls evenly, to 0.5 at x = 0.51.
          const float ramp = x <= 0.02f ? 50.0f * x : (1.0f - x) / 0.98f;
          const float fire = std::min(ramp * d * 1.5f, 1.0f);
          TurretContext context;
          const Vector3P world = FindPrimaryTurret(context) ? GetWeaponDirection(context, -1) : Transform().Direction();
          const Vector3P direction = VectorWorldToModel(world);
          const Vector3P position = direction * 6.0f + (positionL + positionR) * 0.5f;
          // Drawn in separate variables because the order in which function arguments are
          // evaluated is not fixed, and it would change which number lands on which axis.
          const float r1 = GRandGen.NextFloat(), r2 = GRandGen.NextFloat(), r3 = GRandGen.NextFloat();
          const Vector3P v(r1 - 0.5f, 0.2f + 0.8f * r2, r3 - 0.5f);
          if (fire > 0) {
            const float values[ExhaustValueCount] = {fire, size, position.X(), position.Y(), position.Z(),
                                                     v.X(), v.Y(), v.Z()};
            _fireDust.Update(deltaT, precision, values, ExhaustValueCount);
          }
        }
      }
      _fireDustTimeLeft -= deltaT;
      const TankOrCarType *tankOrCarType = TankOrCarTypeOf();
      if (_waterContact && CanFloat() && tankOrCarType) {
        const auto spray = [&](const Vector3P &point, float thrust, EffectsSource &emitter) {
          Vector3P world = Transform().FastTransform(point);
          // The point is set to sea level in world space and then taken back into model space, so
          // the spray stays on the water surface when the hull pitches or rolls.
          world[1] = GLandscape ? GLandscape->GetSeaLevel(world.X(), world.Z()) : 0.0f;
          const Vector3P model = GetInvTransform().FastTransform(world);
          const float e = std::min(0.3f * std::fabs(_modelSpeed.Z()), 0.7f);
          const float intensity = std::min(e + std::fabs(thrust), 1.0f);
          const Vector3P velocity =
              _speed * 0.1f - Transform().Rotate(Vector3P(0, 0, 4.0f * std::max(0.3f * thrust, 0.05f)));
          if (intensity <= 0.1f) return;
          const float values[ExhaustValueCount] = {intensity, 0.1f,         model.X(),    model.Y(),
                                                   model.Z(),  velocity.X(), velocity.Y(), velocity.Z()};
          emitter.Update(deltaT, precision, values, ExhaustValueCount);
        };
        spray(tankOrCarType->GetLeftWaterEffectPos(), _thrustL, _leftWater);
        spray(tankOrCarType->GetRightWaterEffectPos(), _thrustR, _rightWater);
      }
    } else {
      // The time also runs down out of sight, so dust from an old shot does not appear when the
      // camera comes near.
      _fireDustTimeLeft -= deltaT;
    }

    // 28. Exhausts, then into the predicted frame.
    SimulateCommon(deltaT, precision);
    Move(predicted);
    // Needed after the move, because the speed has changed and the frame has turned, and the next
    // step starts from the model speed.
    UpdateModelSpeed();
  } else if (!IsAttached() && fuelCapacity <= 0 && !IsStopped()) {
    // 30. The static vehicle.
    _speed = _modelSpeed = _angVelocity = _angMomentum = Vector3P(0, 0, 0);
    _impulseForce = _impulseTorque = Vector3P(0, 0, 0);
    float crash = 0;
    if (precision <= 1 && IsLocal()) PushObjects(deltaT, crash);
    if (crash > 0.1f && IsLocal() && now > GetCrashTime()) {
      SetCrash(CrashDefault, crash * 0.5f);
      // The damage takes the full crash value, while the report above takes half.
      LocalDamage(Vector3P(0, 0, 0), crash, 1.0f);
    }
  }

  // 31.
  TankOrCar::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);
  // The long step applies whenever contacts were not queried: for a stopped or suspended tank, a
  // static vehicle or a step of zero length.
  SetSimulationSteps(contactsQueried ? TankContactStep : TankFrozenStep, _simulationAIPrecision);
}
