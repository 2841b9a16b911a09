// The rigid-body motion of entities: impulses, the response of a point to an
// impulse, the prediction of the next transform, the integration of speed
// and angular momentum with friction, and the contacts of free physical
// bodies with the ground, water and other objects.
#include <algorithm>
#include <cmath>

#include "lib/Entities/entity.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Network/networkManager.hpp"

namespace {

// Impulses whose force and torque are both smaller (squared) are dropped.
constexpr float MinNetImpulse2 = 0.1f;

// Does not test d for zero; both callers divide by deltaT only after checking that it is positive.
Vector3P Divided(const Vector3P &v, float d) { return Vector3P(v.X() / d, v.Y() / d, v.Z() / d); }

// Zero stays zero, so a contact without sideways speed asks for no friction in that component.
float Sign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

} // namespace

// ---- helpers of the state ----

void Entity::UpdateModelSpeed() {
  // _modelSpeed is a stored copy of _speed in the entity's own frame, so this must run again after
  // _speed or the orientation changes.
  Matrix4P inverse;
  GetInvTransform(inverse);
  _modelSpeed = inverse.Rotate(_speed);
}

Matrix3P Entity::ShapeInvInertia() const { return _shape ? _shape->InvInertia() : M3Identity; }

void Entity::UpdateAngularInertia() {
  if (_shape) {
    const Matrix3P &r = Orientation();
    // Turns the shape's inverse inertia into world space as R * I^-1 * R^T. It depends on the
    // orientation, and it is set before UpdateAngVelocity so that the call sees the new tensor.
    _invAngInertia = r * _shape->_invInertia * r.Transposed();
  } else {
    _invAngInertia = M3Identity;
  }
  UpdateAngVelocity();
}

// ---- impulses ----

void Entity::AddImpulse(const Vector3P &force, const Vector3P &torque) {
  // Only collects: the speed stays as it is until ApplyImpulses, IntegrateMotion or
  // ApplyForcesAndContacts adds the sums and clears them.
  AddImpulseHook(force, torque);
  _impulseForce += force;
  _impulseTorque += torque;
}

void Entity::AddImpulseNetAware(const Vector3P &force, const Vector3P &torque) {
  if (GetStatic()) return;
  // Both must be small: a force of length 0.3 (0.09 squared) without torque is dropped, one of 0.4
  // (0.16) passes.
  if (force.SquareSize() < MinNetImpulse2 && torque.SquareSize() < MinNetImpulse2) return;
  AddImpulse(force, torque);
  if (!IsLocal()) NetworkManager::GetInstance().AskForAddImpulse(this, force, torque);
}

void Entity::ApplyImpulses() {
  // Applies the whole sums, without the GetImpulseCoefficient factor that the two integrating
  // methods use.
  _speed += _impulseForce * GetInvMass();
  _angMomentum += _impulseTorque;
  UpdateAngVelocity();
  _impulseForce = VZero;
  _impulseTorque = VZero;
  UpdateModelSpeed();
}

void Entity::ApplyImpulseNow(const Vector3P &impulse, const Vector3P &torque) {
  if (IsLocal()) AddImpulseHook(impulse, torque);
  _speed += impulse * GetInvMass();
  UpdateModelSpeed();
  _angMomentum += torque;
  UpdateAngVelocity();
}

void Entity::ApplyImpulseAndNotify(const Vector3P &impulse, const Vector3P &torque) {
  if (!IsLocal()) AddImpulseNetAware(impulse, torque);
  ApplyImpulseNow(impulse, torque);
}

void Entity::ApplyImpulseAtPoint(const Vector3P &impulse, const Vector3P &point) {
  // The speed changes as if the impulse hit the centre of mass; the lever arm adds the turn, which
  // is zero for an impulse through the centre.
  _speed += impulse * GetInvMass();
  UpdateModelSpeed();
  _angMomentum += (point - COMPosition()).CrossProduct(impulse);
  UpdateAngVelocity();
}

Vector3P Entity::SpeedAtPoint(const Vector3P &point) const {
  return _speed + _angVelocity.CrossProduct(point - COMPosition());
}

Vector3P Entity::ImpulseResponse(const Vector3P &point, const Vector3P &impulse, const Vector3P &impulsePoint) const {
  // Changes no state. The result is the speed gained at point: J / m plus the gained angular
  // velocity crossed with the arm to point. _invAngInertia must match the present orientation.
  const Vector3P centre = COMPosition();
  const Vector3P r1 = point - centre;
  const Vector3P r2 = impulsePoint - centre;
  return impulse * GetInvMass() + (_invAngInertia * r2.CrossProduct(impulse)).CrossProduct(r1);
}

// ---- motion ----

Matrix4P Entity::PredictTransform(float deltaT) const {
  const Matrix3P &orientation = Orientation();
  Matrix3P turn;
  turn.SetCrossProductMatrix(_angVelocity * deltaT);
  // A first-order turn stretches the axes: 0.1 rad makes an axis at right angles to the turn about
  // 1.005 long. Orthonormalizing removes that before it can build up.
  Matrix3P turned = orientation + turn * orientation;
  turned.Orthonormalize();
  // The turn happens about the centre of mass, not the origin.
  const Vector3P centre = _shape ? _shape->_centerOfMass : VZero;
  // Adding turned * centre to this position gives the old centre plus _speed * deltaT, so the
  // centre of mass moves in a straight line.
  const Vector3P position = Position() + _speed * deltaT + orientation * centre - turned * centre;
  return Matrix4P(turned, position);
}

void Entity::IntegrateMotion(float deltaT, const Vector3P &friction, const Vector3P &angularFriction,
                             const Vector3P &force, const Vector3P &torque, float stopFactor) {
  const float invMass = GetInvMass();
  Matrix4P inverse;
  GetInvTransform(inverse);
  // Force and friction are divided by the mass and brought into the model frame, so that friction
  // can differ along the body's own axes.
  const Vector3P accel = inverse.Rotate(force * invMass);
  const Vector3P fric = inverse.Rotate(friction * invMass);

  const Vector3P oldSpeed = _speed;
  Vector3P v = inverse.Rotate(_speed);
  for (int k = 0; k < 3; ++k) {
    Friction(v[k], fric[k], accel[k], deltaT);
  }
  _speed = Orientation() * v;
  // Taken before the impulses are added, so they do not show in _acceleration. A zero step gives
  // zero instead of a division by zero.
  _acceleration = deltaT > 0 ? Divided(_speed - oldSpeed, deltaT) : VZero;

  for (int k = 0; k < 3; ++k) {
    Friction(_angMomentum[k], angularFriction[k], torque[k], deltaT);
  }

  // The sums are cleared whole below, so a coefficient under 1 loses the rest instead of carrying
  // it over.
  const float coefficient = GetImpulseCoefficient();
  _speed += _impulseForce * (invMass * coefficient);
  _angMomentum += _impulseTorque * coefficient;
  _impulseForce = VZero;
  _impulseTorque = VZero;

  // Must follow the changes of momentum: the spin test below reads _angVelocity.
  UpdateAngularInertia();

  // A body the stop factor would stop within the step comes to rest.
  const float stop = deltaT * invMass * stopFactor;
  // With deltaT 0.05, inverse mass 0.001 and stopFactor 2000, stop is 0.1 and any slower speed
  // becomes zero.
  if (stop * stop > _speed.SquareSize()) _speed = VZero;
  if (_shape) {
    const Vector3P &up = Orientation().DirectionUp();
    const float spin = _angVelocity.DotProduct(up);
    if (std::fabs(spin) < 0.5f * stop) {
      _angVelocity -= up * spin;
      const Matrix3P &r = Orientation();
      // Only the spin about the up axis is removed. The momentum is rebuilt from the new angular
      // velocity, or the next update from it would bring the spin back.
      _angMomentum = (r * _shape->_inertia * r.Transposed()) * _angVelocity;
    }
  }
  // The frame has not changed: its inverse still holds.
  _modelSpeed = inverse.Rotate(_speed);
}

// ---- contacts ----

void Entity::ScanContacts(EntityScannedContacts &scanned, const Matrix4P &transform, float coarse, float offset,
                          bool noObjects) {
  _objectContact = false;
  _landContact = false;
  _waterContact = false;
  if (!GLandscape) return;
  if (!noObjects) {
    CollisionBuffer objects;
    GLandscape->StaticObjectCollision(objects, this, transform, false, false);
    for (int i = 0; i < objects.Size(); ++i) {
      const CollisionInfo &info = objects[i];
      if (!info.object) continue;
      scanned.Add(EntityScannedContact{info.pos, info.dirOut, info.under, EntityScannedContact::Solid,
                                       info.object.GetRef()});
      _objectContact = true;
    }
  }
  GroundContactArray ground;
  // Only the sign of coarse matters: it picks the query and is not passed on.
  if (coarse > 0) GLandscape->VehicleCollision(ground, this, transform, offset, 0, false);
  else GLandscape->GroundCollision(ground, this, transform, offset, 0, false, false);
  for (int i = 0; i < ground.Size(); ++i) {
    const GroundContactInfo &info = ground[i];
    const bool water = info.water == 1;
    // A surface with slopes dX and dZ has the normal (-dX, 1, -dZ); a slope of 1 along x gives
    // about (-0.71, 0.71, 0).
    scanned.Add(EntityScannedContact{info.pos, Vector3P(-info.dX, 1, -info.dZ).Normalized(), info.depth,
                                     water ? EntityScannedContact::Water : EntityScannedContact::Solid, nullptr});
    if (water) _waterContact = true;
    else _landContact = true;
  }
}

void Entity::ContactForces(const EntityScannedContacts &scanned, EntityWeightedContacts &weighted,
                           const Matrix4P &transform, Vector3P &correction, Vector3P &force, Vector3P &torque) {
  // Only torque is reset. force, correction and weighted are added to, so the caller sets their
  // start values.
  torque = VZero;
  // Each solid contact pushes with its depth up to 0.2 m; together they
  // carry at most four times the weight.
  AutoArray<float> springs;
  springs.Resize(scanned.Size());
  float sum = 0;
  for (int i = 0; i < scanned.Size(); ++i) {
    springs[i] = 0;
    if (scanned[i].type == EntityScannedContact::Water) continue;
    springs[i] = std::clamp(scanned[i].under, 0.0f, 0.2f) * 10;
    sum += springs[i];
  }
  if (sum > 4) {
    // Three contacts 0.2 deep give 2 each, 6 in all; scaled by 4 / 6 they carry 1.33 each.
    const float scale = 4 / sum;
    for (int i = 0; i < springs.Size(); ++i) springs[i] *= scale;
  }

  const Vector3P centre = transform.FastTransform(_shape ? _shape->_centerOfMass : VZero);
  const float mass = GetMass();
  for (int i = 0; i < scanned.Size(); ++i) {
    const EntityScannedContact &contact = scanned[i];
    // Written as a negation so that a NaN depth is skipped too.
    if (!(contact.under >= 0)) continue;
    // What earlier contacts already correct along this normal is taken off. With equal normals and
    // depths 0.5 and 0.4, the first corrects 0.3, leaving the second 0.1 and no further
    // correction.
    const float depth = contact.under - std::max(correction.DotProduct(contact.dirOut), 0.0f);
    if (depth < 0) continue;
    const Vector3P r = contact.pos - centre;
    Vector3P f;
    float weight;
    if (contact.type == EntityScannedContact::Water) {
      // Buoyancy: the volume under water as seen by the bounding sphere,
      // shared among the geometry's points.
      const float radius = GetRadius();
      int points = 0;
      if (_shape && _shape->FindGeometryLevel() >= 0) {
        ShapeUsedLock geometry(_shape, _shape->FindGeometryLevel());
        if (geometry) points = geometry->NVertex();
      }
      // Without a size or points there is nothing to float.
      if (!(radius > 0) || points <= 0) continue;
      // With radius 2, 8 points and depth 1, k is 0.5 and the push of this point is 5000; depth
      // beyond the radius adds nothing.
      const float k = radius * radius / float(points);
      f = contact.dirOut * (std::min(radius, depth) * k * 10000);
      weight = std::min(depth / radius * 8, 1.0f);
    } else {
      if (depth > 0.2f) correction += contact.dirOut * (depth - 0.2f);
      f = contact.dirOut * (mass * springs[i] * 10);
      weight = std::min(springs[i], 1.0f);
    }
    force += f;
    torque += r.CrossProduct(f);
    weighted.Add(EntityWeightedContact{contact.pos, contact.dirOut, weight, contact.obj});
  }
}

void Entity::ApplyForcesAndContacts(float deltaT, const Vector3P &force, const Vector3P &torque,
                                    const EntityWeightedContact *contacts, int count) {
  // Saved before forces, impulses and contacts, so _acceleration covers all three.
  const Vector3P oldSpeed = _speed;
  const float invMass = GetInvMass();
  _angMomentum += torque * deltaT;
  _speed += force * (invMass * deltaT);
  const float coefficient = GetImpulseCoefficient();
  _speed += _impulseForce * (invMass * coefficient);
  _angMomentum += _impulseTorque * coefficient;
  _impulseForce = VZero;
  _impulseTorque = VZero;
  // SpeedAtPoint and ImpulseResponse below need the current angular velocity and inverse inertia.
  UpdateAngularInertia();

  if (count >= 1 && contacts) {
    const float mass = GetMass();
    const Vector3P centre = COMPosition();
    float total = 0;
    for (int i = 0; i < count; ++i) total += contacts[i].weight;
    // Four contacts of weight 1 count 0.25 each, while a single one of 0.3 keeps 0.3.
    const float scale = total > 1 ? 1 / total : 1.0f;
    // The share of the normal speed removed in a step; the cap at 1, reached at 1/30 s, keeps it
    // from being reversed.
    const float k = std::min(30 * deltaT, 1.0f);
    float damping = 0;
    for (int i = 0; i < count; ++i) {
      const EntityWeightedContact &contact = contacts[i];
      const Vector3P r = contact.pos - centre;
      Vector3P v = SpeedAtPoint(contact.pos);
      // Against a moving body the speed relative to it counts.
      if (const Entity *other = AsEntity(contact.obj); other && !other->GetStatic())
        v -= other->SpeedAtPoint(contact.pos);
      const Vector3P &normal = contact.dirOut;
      const float vn = v.DotProduct(normal);
      const Vector3P vt = v - normal * vn;
      const float w = contact.weight * scale;
      const Vector3P normalPart = normal * (vn * k * w);
      Vector3P frictionPart;
      for (int c = 0; c < 3; ++c) {
        // Friction may stop a component but not reverse it: at w 1, deltaT 0.05 and speed 0.1 it
        // asks for 0.75 and gets 0.1.
        const float limit = std::fabs(std::min(w, 1.0f) * vt[c]);
        frictionPart[c] = std::clamp(Sign(vt[c]) * deltaT * w * 15, -limit, limit);
      }
      Vector3P change = frictionPart + normalPart;
      // The point must not be pushed beyond the change asked for.
      const Vector3P response = ImpulseResponse(contact.pos, change * mass, contact.pos);
      const float response2 = response.SquareSize();
      // The response grows in proportion to the impulse, so a response twice as long as change
      // halves it.
      if (response2 > change.SquareSize()) change *= change.Size() / std::sqrt(response2);
      _speed -= change;
      _angMomentum -= r.CrossProduct(change * mass);
      // Contacts are solved one after another; the next one must see the speeds this one left.
      UpdateAngVelocity();
      damping += deltaT * w;
    }
    _angMomentum *= 1 - std::min(damping, 1.0f);
    UpdateAngVelocity();
  }
  _acceleration = deltaT > 0 ? Divided(_speed - oldSpeed, deltaT) : VZero;
  UpdateModelSpeed();
}
