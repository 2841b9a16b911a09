/*
 * Simulates one step of a vehicle body against ground, water and objects, and supplies the contact
 * helpers that step uses. SimulateContacts predicts the frame for the end of the step, gathers
 * contacts through the current hooks, pushes the prediction out of deep penetrations and then
 * turns the contacts into sums of force, torque, friction and spring energy. Objects that are
 * entities get an impulse from CollisionResponse, while other objects go through a contact
 * resolver. The body moves to the predicted frame before the hooks integrate the sums, and the
 * energy kept from the step before stops a resting body from gaining speed. The hooks are one
 * replaceable pointer shared by all vehicles, and the two queues merge consecutive impulses or
 * hits on one object into a single call.
 */
#include "lib/Vehicles/transportContacts.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float ContactsGravity = 9.8066f;
// Ground contacts closer than this to the surface push nothing.
constexpr float ContactsGroundTolerance = 0.05f;
// Penetrations up to this depth are left to the springs.
constexpr float PenetrationAllowed = 0.2f;
// The contact points a model is taken to have without a geometry level.
constexpr int DefaultContactPoints = 8;
// Squared speeds (and angular velocities) above this wake the body.
constexpr float WakeSpeed2 = 0.1f;
// A squared speed in water above this makes a splash.
constexpr float SplashSpeed2 = 64.0f;
// Squared speeds below which a body on the ground may freeze: with a
// driver, and without one.
constexpr float RestSpeed2Driven = 0.49f;
constexpr float RestSpeed2Empty = 1.44f;
// The averaged normal of a collision group shorter than this gives no
// direction for an impulse.
constexpr float SmallestNormal = 1e-6f;

// Zero gives 0, so the dry friction built on this vanishes for a contact without motion instead of
// picking a direction.
float Sign(float x) { return x > 0 ? 1.0f : x < 0 ? -1.0f : 0.0f; }

Object *RecordObject(const CollisionInfo &info) { return ContactRecordObject(info); }
Vector3P GroundNormal(const GroundContactInfo &info) { return GroundContactNormal(info); }

bool IsFiniteFloat(float x) { return std::isfinite(x); }

Vector3P NormalTangent(const Vector3P &normal) { return ContactNormalTangent(normal); }

TransportContactHooks &DefaultHooks() {
  static TransportContactHooks hooks;
  return hooks;
}

// Returned by reference so that the setter can assign through it; null stands for the default
// hooks.
TransportContactHooks *&CurrentHooks() {
  static TransportContactHooks *hooks = nullptr;
  return hooks;
}

// One run of consecutive object records with the same object.
struct ContactGroup {
  // Half open: the records first to last - 1 of the collision buffer. The indices are only good
  // for the buffer they were built from.
  int first = 0, last = 0;
  Object *object = nullptr;
};

} // namespace

// The returned count is the divisor that shares the springs among the contact points. Without a
// landscape it is 0, and the step then falls back on DefaultContactPoints.
int TransportContactHooks::GroundContacts(Transport &vehicle, GroundContactArray &result, const Matrix4P &frame,
                                          float tolerance, float factor, bool full) {
  if (!GLandscape) return 0;
  if (full) return GLandscape->GroundCollision(result, &vehicle, frame, tolerance, factor, false, false);
  return GLandscape->VehicleCollision(result, &vehicle, frame, tolerance, factor, false);
}

int TransportContactHooks::LevelContacts(Transport &vehicle, GroundContactArray &result, const Matrix4P &frame,
                                         float tolerance, float factor, bool allowLandContact) {
  if (!GLandscape) return 0;
  return GLandscape->GroundCollision(result, &vehicle, frame, tolerance, factor, allowLandContact, false);
}

void TransportContactHooks::ObjectContacts(Transport &vehicle, CollisionBuffer &result, const Matrix4P &frame) {
  if (GLandscape) GLandscape->StaticObjectCollision(result, &vehicle, frame, false, false);
}

void TransportContactHooks::Integrate(Transport &vehicle, float deltaT, const TransportContactSums &sums) {
  vehicle.IntegrateMotion(deltaT, sums.friction, sums.angularFriction, sums.force, sums.torque, 0.0f);
}

TransportContactHooks &GetTransportContactHooks() {
  TransportContactHooks *hooks = CurrentHooks();
  return hooks ? *hooks : DefaultHooks();
}

// Returns the former pointer so that a caller can put it back later; it is null when the defaults
// were in use. The hooks are not owned, so they must outlive their time as the current ones.
TransportContactHooks *SetTransportContactHooks(TransportContactHooks *hooks) {
  TransportContactHooks *former = CurrentHooks();
  CurrentHooks() = hooks;
  return former;
}

// A record that names a parent counts against the parent, so hits on several parts of one object
// can fall into one group.
Object *ContactRecordObject(const CollisionInfo &info) {
  return info.parentObject ? info.parentObject.GetRef() : info.object.GetRef();
}

// dX and dZ are the slopes of the surface, so dX = 1, dZ = 0 gives (-0.71, 0.71, 0). The Y part is
// positive for any finite slope, so the normal never points down.
Vector3P GroundContactNormal(const GroundContactInfo &info) {
  if (info.dX == 0 && info.dZ == 0) return Vector3P(0, 1, 0);
  return Vector3P(-info.dX, 1, -info.dZ).Normalized();
}

// Takes the energy k * mass * lift from the motion and keeps its direction. With invMass = 1 /
// mass the mass cancels: speed 10, k 10 and lift 2 leave sqrt(100 - 40), about 7.75. When the lift
// costs more than there is, the result is a full stop, never a reversed speed.
Vector3P SpendLiftEnergy(const Vector3P &speed, float mass, float invMass, float lift, float k) {
  const float energy = mass * speed.SquareSize() * 0.5f;
  const float v2 = 2.0f * (energy - k * mass * lift) * invMass;
  if (v2 > 0 && energy > 0) return speed.Normalized() * std::sqrt(v2);
  return Vector3P(0, 0, 0);
}

// The products with the absolute value grow with the square of the speed but keep its sign, so
// each axis answers in the direction of its own motion.
Vector3P ObjectContactRub(const Vector3P &m) {
  return Vector3P(SignOf(m.X()) * 10000.0f,
                  m.Y() * 8000.0f + m.Y() * std::fabs(m.Y()) * 1000.0f + SignOf(m.Y()) * 10000.0f,
                  SignOf(m.Z()) * 2000.0f + m.Z() * 250.0f + std::fabs(m.Z()) * m.Z() * 150.0f);
}

// Sums are kept for one entity at a time, so a change of entity sends the former sum first. The
// last sum stays in the queue until Flush is called. The pending flag tells an empty queue from
// one whose link has become null.
void ContactImpulseQueue::Add(Entity *entity, const Vector3P &force, const Vector3P &torque) {
  if (!_pending || entity != _entity.GetLink()) {
    Flush();
    _entity = entity;
    _pending = true;
  }
  _force += force;
  _torque += torque;
}

void ContactImpulseQueue::Flush() {
  Object *object = _entity.GetLink();
  // A sum for an entity that has gone meanwhile is dropped. The cast below holds because Add,
  // which takes an Entity, is what fills the link.
  if (_pending && object && (_force.SquareSize() > 0 || _torque.SquareSize() > 0))
    static_cast<Entity *>(object)->AddImpulseNetAware(_force, _torque);
  _entity = nullptr;
  _pending = false;
  _force = Vector3P(0, 0, 0);
  _torque = Vector3P(0, 0, 0);
}

// The caller adds its damage to the returned result, which belongs to the queue: asking for
// another object, or a Flush, delivers it and starts an empty one. Repeated calls for the same
// object return the same running result.
DamageResult &ContactHitQueue::For(Object *object) {
  if (!_pending || object != _object.GetLink()) {
    Flush();
    _object = object;
    _pending = true;
  }
  return _result;
}

void ContactHitQueue::Flush() {
  if (Object *object = _object.GetLink(); _pending && object) object->DoDamage(_result, _owner, RString());
  _object = nullptr;
  _pending = false;
  _result = DamageResult();
}

// The first choice is perpendicular to the normal by construction but shrinks to nothing when the
// normal lies along X, hence the second. Normal (0, 1, 0) gives (0, 0, -1) and (1, 0, 0) gives (0,
// 0, 1); a zero normal still yields a unit vector.
Vector3P ContactNormalTangent(const Vector3P &normal) {
  Vector3P t(0, normal.Z(), -normal.Y());
  if (t.SquareSize() < 0.01f) t = Vector3P(-normal.Z(), 0, normal.X());
  if (t.SquareSize() <= 0) return Vector3P(1, 0, 0);
  return t.Normalized();
}

// Backward motion gets a tighter bound: with a limit of 5, Z stays within -3 to 5.
Vector3P ClampContactSpeed(const Vector3P &speed, float limit) {
  return Vector3P(std::clamp(speed.X(), -limit, limit), std::clamp(speed.Y(), -limit, limit),
                  std::clamp(speed.Z(), -0.6f * limit, limit));
}

// Converts km/h to m/s and takes 14 percent of it: 100 km/h gives about 3.9, and from about 129
// km/h on the cap of 5 holds.
float ContactSpeedLimit(float maxSpeedKmh) { return std::min(5.0f, maxSpeedKmh * 0.2777778f * 0.14f); }

float ContactBreakingImpulse(float invMass, float invArmor) {
  // An object of inverse mass (or inverse armour) 0 has no finite breaking
  // impulse: it is never broken.
  const float product = 5.0f * invMass * invArmor;
  // An inverse mass of 0.01 and an inverse armour of 0.02 give a product of 0.001, so a limit of
  // 1000.
  return product > 0 ? 1.0f / product : FLT_MAX;
}

bool ContactBreaksObject(float impulse, float invMass, float invArmor) {
  const float limit = ContactBreakingImpulse(invMass, invArmor);
  // Reaching the limit exactly is enough. FLT_MAX marks the unbreakable object and has to be
  // tested apart, or a huge impulse would pass the comparison.
  return limit < FLT_MAX && impulse >= limit;
}

// The strongest of the three causes decides, and for an object hit the most frequent kind: impact
// 3, ground 1, splash 0 with 2 trees and 1 building gives CrashWood at 3. A tie of trees and
// buildings goes to the buildings, and hard objects win a tie with either. With all strengths 0
// the last branch returns CrashWater at 0, which the caller must turn into no crash by its
// strength.
ContactCrash ClassifyContactCrash(float impact, float ground, float splash, int trees, int buildings, int hard) {
  ContactCrash crash;
  if (impact < ground) {
    if (ground > splash) crash = {Transport::CrashLand, ground};
    else crash = {Transport::CrashWater, splash};
  } else if (impact > splash) {
    crash = {Transport::CrashDefault, impact};
    if (trees == 0 && buildings == 0 && hard == 0) crash.kind = Transport::CrashNone;
    else if (buildings >= trees) crash.kind = hard < buildings ? Transport::CrashBuilding : Transport::CrashArmor;
    else crash.kind = hard < trees ? Transport::CrashWood : Transport::CrashArmor;
  } else {
    crash = {Transport::CrashWater, splash};
  }
  return crash;
}

// Expects the records first to last - 1 to belong to one object, since only the first is asked for
// it. The group is reduced to one averaged point and normal and answered with one impulse. An
// object that is not an entity is ignored.
void Transport::CollisionResponse(const CollisionBuffer &contacts, int first, int last, float &crashSum) {
  if (last <= first) return;
  Entity *other = AsEntity(RecordObject(contacts[first]));
  if (!other) return;
  Vector3P position(0, 0, 0), normal(0, 0, 0);
  int runs = 0;
  for (int i = first; i < last; ++i) {
    const CollisionInfo &info = contacts[i];
    position += info.pos;
    // A run of records of one component pair has one normal.
    if (i == first || info.component != contacts[i - 1].component) {
      normal += info.dirOut;
      ++runs;
    }
  }
  position = position * (1.0f / float(last - first));
  // At least one run was counted, as the first record always starts one, so the division is
  // defined.
  normal = normal * (1.0f / float(runs));
  // Opposite normals cancel: the group gives no direction to push along.
  if (!(normal.SquareSize() >= SmallestNormal * SmallestNormal)) return;
  normal = normal.Normalized();

  // The speed of this vehicle relative to the other body along the outward normal; negative means
  // closing. The negated comparisons here and below also turn away values that are not numbers.
  const float m = (SpeedAtPoint(position) - other->SpeedAtPoint(position)).DotProduct(normal);
  if (!(m < 0) || !(other->GetSpeed().DotProduct(normal) < 0.5f * std::fabs(m))) return;
  const float otherInvMass = normal.DotProduct(other->ImpulseResponse(position, normal, position));
  const float denominator = GetInvMass() + otherInvMass;
  if (!(denominator > 0)) return;
  // With a restitution of 0.25, a closing speed of 4 and both inverse masses at 0.001 this is 1.25
  // * 4 / 0.002 = 2500. A larger restitution raises the factor above 1 and with it the rebound.
  const float j = ((GetRestitution() + 0.25f) * 0.5f + 1.0f) * -m / denominator;
  if (!IsFiniteFloat(j)) return;

  Vector3P centre;
  GetShapeCenter(centre);
  centre = GetTransform().FastTransform(centre);
  const Vector3P impulse = normal * j;
  AddImpulse(impulse, (position - centre).CrossProduct(impulse));
  Vector3P otherCentre;
  other->GetShapeCenter(otherCentre);
  otherCentre = other->GetTransform().FastTransform(otherCentre);
  // The other body gets the opposite impulse, with the torque taken about its own centre rather
  // than this vehicle's.
  const Vector3P otherTorque = (position - otherCentre).CrossProduct(-impulse);
  if (other->IsLocal()) other->AddImpulse(-impulse, otherTorque);
  else other->AddImpulseNetAware(-impulse, otherTorque);
  CrashDamage(std::fabs(j), PositionWorldToModel(position), 0.0f);
  // Summed as an impulse over all groups; the crash sound later multiplies it by the inverse mass
  // to get a change of speed.
  crashSum += std::fabs(j);
}

void Transport::SimulateContacts(float deltaT, SimulationImportance precision) {
  // 1. The flags and the crew.
  SetUpsideDown(GetTransform().DirectionUp().Y() < 0.3f);
  Transport::Simulate(deltaT, precision);

  // 2. Waking up.
  if (_speed.SquareSize() > WakeSpeed2 || _angVelocity.SquareSize() > WakeSpeed2) WakeUp();
  // A waiting impulse both wakes the body and counts as a hit of its size. This has to come before
  // the stopped test, which clears the impulses.
  if (_impulseForce.SquareSize() > 0 || _impulseTorque.SquareSize() > 0) {
    WakeUp();
    CrashDamage(_impulseForce.Size(), VZero, 0.0f);
  }
  // A body still stopped here loses its leftover motion, so no small remainder can pile up while
  // the contact work is skipped.
  if (IsStopped()) {
    _speed = VZero;
    _modelSpeed = VZero;
    _angVelocity = VZero;
    _angMomentum = VZero;
    _impulseForce = VZero;
    _impulseTorque = VZero;
  }
  // 3. A frozen or attached body only carries its flag.
  if (!IsStopped() && !IsAttached()) {
    TransportContactHooks &hooks = GetTransportContactHooks();
    const float mass = GetMass();
    const float invMass = GetInvMass();
    const Vector3P startModelSpeed = _modelSpeed;
    // Kept from before the move because the rest test needs the height gained during this step.
    const Vector3P startPosition = GetTransform().Position();

    // 4. The contacts at the frame predicted for the end of the step.
    Matrix4P frame = PredictTransform(deltaT);
    // Grows with the forward speed: 10 m/s at a mass of 10000 gives 0.5. A body without mass gets
    // 1 and avoids the division.
    const float factor = mass > 0 ? std::min(1.0f, 500.0f * std::fabs(_modelSpeed.Z()) / mass) : 1.0f;
    // Lower precision values ask for more: below 1 the full ground test, below 2 the object
    // contacts too, and those only for a local vehicle.
    const bool full = precision < 1;
    const bool withObjects = IsLocal() && precision < 2;
    GroundContactArray ground;
    CollisionBuffer objects;
    int points = 0;
    // Reads the frame by reference, so a second call sees the corrected position. It replaces both
    // buffers, which makes the indices in groups stale; makeGroups must follow each query.
    const auto query = [&] {
      PROFILE_SCOPE(carCD, "other");
      ground.Clear();
      objects.Clear();
      points = hooks.GroundContacts(*this, ground, frame, ContactsGroundTolerance, factor, full);
      if (withObjects) hooks.ObjectContacts(*this, objects, frame);
    };
    query();

    // The groups of consecutive records with one object.
    AutoArray<ContactGroup> groups;
    // Only neighbouring records are joined: objects A, A, B give the ranges 0 to 2 and 2 to 3,
    // while A, B, A gives three groups.
    const auto makeGroups = [&] {
      groups.Clear();
      for (int i = 0; i < objects.Size(); ++i) {
        Object *object = RecordObject(objects[i]);
        if (groups.Size() > 0 && groups[groups.Size() - 1].object == object) {
          groups[groups.Size() - 1].last = i + 1;
        } else {
          groups.Add(ContactGroup{i, i + 1, object});
        }
      }
    };
    makeGroups();

    // 5. Penetration: push the prediction out by the average of the deep
    // contacts and ask again.
    {
      // Only the depth beyond the allowed 0.2 is corrected, and the terms are averaged: two level
      // ground contacts 0.3 and 0.5 deep lift the frame by (0.1 + 0.3) / 2 = 0.2. Water is left
      // out, and an object group counts once, by its deepest record.
      Vector3P correction(0, 0, 0);
      int terms = 0;
      for (int i = 0; i < ground.Size(); ++i) {
        const GroundContactInfo &info = ground[i];
        if (info.water == 1 || !(info.depth > PenetrationAllowed)) continue;
        correction += GroundNormal(info) * (info.depth - PenetrationAllowed);
        ++terms;
      }
      for (const ContactGroup &group : groups) {
        if (!group.object || group.object->IsPassable()) continue;
        int deepest = group.first;
        for (int i = group.first + 1; i < group.last; ++i) {
          if (objects[i].under > objects[deepest].under) deepest = i;
        }
        const CollisionInfo &info = objects[deepest];
        if (!(info.under > PenetrationAllowed)) continue;
        correction += info.dirOut * (info.under - PenetrationAllowed);
        ++terms;
      }
      if (terms > 0) {
        const Vector3P shift = correction * (1.0f / float(terms));
        // An infinite or undefined shift fails this test, and the first prediction and its
        // contacts stay in use.
        if (shift.SquareSize() < FLT_MAX) {
          frame.SetPosition(frame.Position() + shift);
          query();
          makeGroups();
        }
      }
    }

    // 6. The accumulators.
    TransportContactSums sums;
    sums.force = Vector3P(0, -mass * ContactsGravity, 0);
    // The friction is worked out in model space, whereas the sums are kept in world space.
    sums.friction = GetTransform().Rotate(Friction(_modelSpeed));
    sums.angularFriction = _angMomentum * 0.5f;
    const EntityAIType *aiType = GetAIType();
    const float limit = ContactSpeedLimit(aiType ? aiType->GetMaxSpeed() : 0.0f);
    const Vector3P clampedSpeed = ClampContactSpeed(_modelSpeed, limit);
    Vector3P centre;
    GetShapeCenter(centre);
    centre = GetTransform().FastTransform(centre);
    const auto push = [&](const Vector3P &at, const Vector3P &force) {
      sums.force += force;
      sums.torque += (at - centre).CrossProduct(force);
    };
    const auto rub = [&](const Vector3P &at, const Vector3P &friction) {
      sums.friction += friction;
      sums.angularFriction += (at - centre).CrossProduct(friction);
    };
    _landContact = false;
    _waterContact = false;

    // 7. Objects, the movable ones first, then the static ones.
    float crashSum = 0;
    int trees = 0, buildings = 0, hard = 0;
    const int count = objects.Size();
    // The first pass takes the objects that are not static, the second the static ones. Trees,
    // buildings and hard objects are counted per group, not per record, for the choice of the
    // crash sound.
    for (int pass = 0; pass < 2; ++pass) {
      for (const ContactGroup &group : groups) {
        Object *object = group.object;
        if (!object || object->GetStatic() != (pass == 1) || object->IsPassable()) continue;
        _objectContact = true;
        switch (object->GetDestructType()) {
        case Object::DestructTree: ++trees; break;
        case Object::DestructBuilding: ++buildings; break;
        case Object::DestructEngine:
        case Object::DestructWreck: ++hard; break;
        default: break;
        }
        Entity *entity = AsEntity(object);
        if (EntityAI *ai = DynCastEntityAI(object); ai && ai->IsStopped()) ai->WakeUp();
        // Stays false for entities. The damage for each contact further down is meant for those
        // alone, as it tests this flag.
        bool resolved = false;
        if (!entity) {
          const int kind = object->GetDestructType();
          if (object->GetStatic() &&
              (kind == Object::DestructTree || kind == Object::DestructTent || kind == Object::DestructMan)) {
            const float maximum = ContactBreakingImpulse(object->GetInvMass(), object->GetInvArmor());
            // The resolver is given the impulse at which the object breaks, and its total is then
            // held against that same limit, so both must come from the same inverse mass and
            // armour.
            CarCollisionsResolverMaxImpulse resolver;
            resolver.AddContacts(deltaT, *this, objects, unsigned(group.first), unsigned(group.last), maximum);
            resolver.Solve();
            if (ContactBreaksObject(resolver.GetTotalImpulse(), object->GetInvMass(), object->GetInvArmor())) {
              DamageResult result;
              result.total = 1.0f;
              object->DoDamage(result, this, RString());
            }
          } else {
            CarCollisionsContactResolver resolver;
            resolver.AddContacts(deltaT, *this, objects, unsigned(group.first), unsigned(group.last));
            resolver.Solve();
          }
          resolved = true;
        } else {
          CollisionResponse(objects, group.first, group.last, crashSum);
        }

        // The springs and friction of each contact.
        float base;
        // The spring follows what was hit: a static object uses the full vehicle mass, an entity a
        // tenth of its own. Otherwise it is the mean of both masses within half to twice the
        // vehicle's: 10000 against 50000 averages 30000 and is cut to 20000.
        if (object->GetStatic()) base = mass;
        else if (entity) base = entity->GetMass() * 0.1f;
        else base = std::clamp(0.5f * (mass + object->GetMass()), 0.5f * mass, 2.0f * mass);
        float stiffness = 25.0f * base;
        // From 11 records on the stiffness falls with the count, so many contacts together push no
        // harder than 10 would: 20 records get half each.
        if (count >= 11) stiffness *= 10.0f / float(count);
        const int inGroup = group.last - group.first;
        for (int i = group.first; i < group.last; ++i) {
          const CollisionInfo &info = objects[i];
          const Vector3P &direction = info.dirOut;
          // The spring stops growing at the allowed depth, since deeper penetration was already
          // handled by moving the frame. This bounds the force of a very deep contact.
          const float d = std::min(info.under, PenetrationAllowed);
          sums.springEnergy += 0.5f * stiffness * d * d;
          push(info.pos, direction * (stiffness * d));
          Vector3P relative = SpeedAtPoint(info.pos);
          if (entity) relative -= entity->SpeedAtPoint(info.pos);
          const float along = relative.DotProduct(direction);
          const Vector3P tangent = relative - direction * along;
          // Below 1 cm/s the sliding direction means little, so there is no friction. Above it the
          // friction is 0.4 of the spring force, whatever the speed.
          if (tangent.SquareSize() > 0.01f * 0.01f) rub(info.pos, tangent.Normalized() * (0.4f * stiffness * d));
          if (!entity && count > 0) rub(info.pos, direction * (mass * 15.0f * along / float(count)));
          if (!resolved && along > 0 && IsLocal()) {
            const float invArmor = aiType ? aiType->GetInvArmor() : 1.0f;
            const float armor = invArmor > 0 ? 1.0f / invArmor : 0.0f;
            const float damage = 0.02f * armor * invMass * object->GetMass() * along / float(inGroup);
            if (damage > 0.1f) LocalDamage(VZero, damage, GetRadius());
            crashSum += mass * along * 0.1f;
          }
        }
      }
    }

    // 8. Ground and water.
    const float g = 8.0f / float(points > 0 ? points : DefaultContactPoints);
    const float b = 10.666667f / float(points > 0 ? points : DefaultContactPoints);
    float maxClosing = 0, splash = 0;
    const Vector3P predictedUp = frame.DirectionUp();
    const Matrix4P inverse = GetInvTransform();
    // Set together with haveTangents; zero before, so no path reads an
    // unset value.
    bool haveTangents = false;
    Vector3P tangentsNormal = VZero, t1 = VZero, t2 = VZero, m1 = VZero, m2 = VZero;
    for (int i = 0; i < ground.Size(); ++i) {
      const GroundContactInfo &info = ground[i];
      if (info.water == 1) {
        _waterContact = true;
        push(info.pos, Vector3P(0, 0.05f * mass * b * info.depth, 0));
        // The cross product turns the body's up axis toward the world's and vanishes when the body
        // is upright.
        sums.torque += predictedUp.CrossProduct(Vector3P(0, 1, 0) - predictedUp) * (1.5f * mass * b);
        const float vx = startModelSpeed.X(), vy = startModelSpeed.Y(), vz = startModelSpeed.Z();
        const Vector3P drag(15.0f * vx * std::fabs(vx), vy * (15.0f * std::fabs(vy) + 160.0f),
                            6.0f * vz * std::fabs(vz));
        sums.friction += GetTransform().Rotate(drag * info.depth) * (mass * b * 0.0014285714f);
        sums.angularFriction += _angMomentum * 0.3f;
        const float speed2 = _speed.SquareSize();
        // This is a squared speed, so once set it is above 64 and the crash sound it leads to
        // plays at the full strength of 1.
        if (speed2 > SplashSpeed2) splash = std::max(splash, speed2);
        continue;
      }
      if (!(info.depth >= 0)) continue;
      // Set before the tolerance is taken off: a point 0.03 deep counts as touching land, which
      // the rest test needs, although it pushes nothing.
      _landContact = true;
      const Vector3P normal = GroundNormal(info);
      const float p = (info.depth - ContactsGroundTolerance) * normal.Y();
      if (!(p > 0)) continue;
      push(info.pos, normal * (mass * 40.0f * g * p));
      // Positive while the point moves into the ground; the largest value of the step is the
      // ground's share in the crash sound.
      const float w = -SpeedAtPoint(info.pos).DotProduct(normal);
      rub(info.pos, normal * (mass * g * (0.25f * Sign(w) + 0.2f * w)));
      sums.springEnergy += 20.0f * mass * g * p * p;
      if (w > maxClosing) maxClosing = w;

      // The tangents depend on the normal alone: contacts on one plane
      // share them.
      if (!haveTangents || !(normal == tangentsNormal)) {
        const Vector3P forward = GetTransform().Direction();
        // The part of the forward axis that lies in the contact plane. When the vehicle points
        // nearly along the normal too little of it is left, and any tangent has to do.
        t1 = forward - normal * forward.DotProduct(normal);
        if (t1.SquareSize() < 0.1f) t1 = NormalTangent(normal);
        t1 = t1.Normalized();
        t2 = normal.CrossProduct(t1);
        // Model space copies of the tangents, because the speeds they are multiplied with are in
        // model space.
        m1 = inverse.Rotate(t1);
        m2 = inverse.Rotate(t2);
        tangentsNormal = normal;
        haveTangents = true;
      }
      const float a1 = m1.DotProduct(clampedSpeed), a2 = m2.DotProduct(clampedSpeed);
      // The constant parts dominate: they come to about 1.08 * mass * g lengthwise and 2.25 * mass
      // * g sideways, so the body slides more easily along its length than across it.
      rub(info.pos, (t1 * (30.0f * a1 + 43000.0f * Sign(a1)) + t2 * (500.0f * a2 + 90000.0f * Sign(a2))) *
                        (mass * g * 0.000025f));
      const SurfaceInfo *surface = info.texture ? info.texture->GetSurface() : nullptr;
      const float roughness = surface ? 2.5f * surface->_roughness : 0.0f;
      // Only a textured surface with a roughness adds this drag. It uses the unclamped speed, so
      // it keeps growing where the clamped friction has levelled off.
      if (roughness != 0) {
        rub(info.pos, (t1 * (4500.0f * m1.DotProduct(_modelSpeed)) + t2 * (2000.0f * m2.DotProduct(_modelSpeed))) *
                          (mass * g * roughness * 0.00012f));
      }
      sums.angularFriction += _angMomentum * (0.5f * g);
    }

    // 9. The crash sound.
    if (IsLocal()) {
      _maxGroundDepth = maxClosing;
      // A crash already set is not overwritten, and a new one has to wait for the crash time.
      if (Glob().time >= GetCrashTime() && _crashKind == CrashNone) {
        const ContactCrash crash = ClassifyContactCrash(invMass * crashSum, maxClosing, splash, trees, buildings, hard);
        if (crash.strength < 0.01f) SetCrash(CrashNone, 0.0f);
        else SetCrash(crash.kind, std::min(1.0f, crash.strength * 0.1f));
      }
    }

    // 10. Into the predicted frame; a resting body gains no energy.
    Move(frame);
    // The limits are 0.7 m/s with a driver and 1.2 m/s without, so an empty vehicle settles
    // sooner.
    const float restSpeed2 = GetDriver() ? RestSpeed2Driven : RestSpeed2Empty;
    // Called twice on purpose: once before the integration for the energy limit and again after
    // it, when the speeds may have changed, to decide on freezing.
    const auto resting = [&] {
      return _landContact && !_waterContact && _speed.SquareSize() < restSpeed2 &&
             _angVelocity.SquareSize() < 0.3f * restSpeed2;
    };
    const auto kineticEnergy = [&] {
      return 0.5f * mass * _speed.SquareSize() + 0.5f * _angVelocity.DotProduct(_angMomentum);
    };
    const bool atRest = resting();
    float kinetic = kineticEnergy();
    // Compares only with a step that was at rest too. With 100 kept, 20 in the springs, no height
    // gained and a kinetic energy of 120, the ratio is 80 / 120, the speeds shrink by 0.82 and the
    // total is back at 100.
    if (atRest && _restEnergyValid) {
      const float potential = mass * (frame.Position().Y() - startPosition.Y()) * ContactsGravity;
      if (kinetic + potential + sums.springEnergy > _restEnergy && kinetic > 0) {
        // Nothing to scale without motion.
        const float ratio = (_restEnergy - potential - sums.springEnergy) / kinetic;
        // When height and springs alone use up the kept energy the ratio is not positive, and the
        // body stops completely.
        const float scale = ratio > 0 ? std::sqrt(ratio) : 0.0f;
        _speed = _speed * scale;
        _angVelocity = _angVelocity * scale;
        _angMomentum = _angMomentum * scale;
        kinetic = kineticEnergy();
      }
    }
    _restEnergyValid = atRest;
    // Taken before the integration, so motion added there shows up as a gain in the next step.
    _restEnergy = kinetic;

    // 11. The motion.
    hooks.Integrate(*this, deltaT, sums);

    // 12. Rest.
    if (resting()) CheckFreeze();
    else WakeUp();
    // Has to follow the integration: the next step starts from this model speed for its friction
    // and its contact factor.
    UpdateModelSpeed();
  }
  // 13. The flag.
  SimulateFlag(deltaT, precision);
}
