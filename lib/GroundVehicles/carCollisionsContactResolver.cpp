#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"

#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportContacts.hpp"

const ObjectClassToken CarClassToken{"Car"};

Car *CastToCar(Object *object) {
  if (!object || !object->IsKindOf(CarClassToken)) return nullptr;
  // Car's definition comes with the cars. Every class from Car down to
  // Object derives from its first base alone, so the object's address is
  // the car's.
  return reinterpret_cast<Car *>(object);
}

namespace {

// The friction coefficient of every vehicle contact.
constexpr float ContactFriction = 0.4f;
// At most this many contacts per run of records.
constexpr unsigned MaxContactsPerRun = 9;

// |v| as the resolvers measure it: 0 for a tiny vector, else |v|^2 times
// the inverse square root of |v|^2.
float ContactImpulseSize(const Vector3P &v) {
  const float size2 = v.SquareSize();
  return size2 <= SmallestNormalFloat ? 0.0f : size2 * InvSqrt(size2);
}

// v / x component by component.
Vector3P ContactQuotient(const Vector3P &v, float x) { return Vector3P(v.X() / x, v.Y() / x, v.Z() / x); }

// The world centre of mass: the model's centre of mass through the body's
// frame (the frame's position without a model).
Vector3P BodyWorldCentre(const Object &body) {
  Vector3P centre;
  body.GetShapeCenter(centre);
  return body.GetTransform().FastTransform(centre);
}

} // namespace

void CarCollisionsContactResolver::AddContacts(float deltaT, Transport &vehicle, const CollisionBuffer &collisions,
                                               unsigned first, unsigned end) {
  _deltaT = deltaT;
  _contacts.Clear();
  // A run must hold a record: an empty or reversed range leaves no contact
  // (and nothing to solve) instead of wrapping the count.
  if (end <= first) return;
  Object *object = ContactRecordObject(collisions[int(first)]);
  EntityAI *other = DynCastEntityAI(object);
  float restitution = vehicle.GetRestitution();
  _massScale = vehicle.GetMass();
  if (other) {
    restitution = (restitution + other->GetRestitution()) * 0.5f;
    if (other->GetMass() < _massScale) _massScale = other->GetMass();
  }
  EntityAI *bodyB = other && !object->GetStatic() ? other : nullptr;
  _bodies = 2;

  const unsigned count = end - first;
  const unsigned samples = count <= MaxContactsPerRun ? count : MaxContactsPerRun;
  const unsigned step = count / MaxContactsPerRun;
  const unsigned rest = count % MaxContactsPerRun;
  _contacts.Realloc(int(samples));
  for (unsigned k = 0; k < samples; ++k) {
    const unsigned record = count <= MaxContactsPerRun ? first + k : first + k * step + ((k + 1) * rest) / MaxContactsPerRun;
    const CollisionInfo &info = collisions[int(record)];
    const Vector3P &p = info.pos;
    const Vector3P &d = info.dirOut;
    // A record without a direction (touching faces that give no normal)
    // cannot make a normal: it is skipped like a duplicate.
    if (d.SquareSize() <= SmallestNormalFloat) continue;
    bool duplicate = false;
    for (const ContactPoint &contact : _contacts) {
      if (d.DotProduct(contact.directions[0]) < -0.8f && (p - contact.position).CrossProduct(d).SquareSize() < 1.01f) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    ContactPoint &contact = _contacts.Access(_contacts.Size());
    contact = ContactPoint();
    contact.restitution = restitution;
    contact.mu = ContactFriction;
    contact.bodyA = &vehicle;
    contact.bodyB = bodyB;
    contact.other = object;
    contact.position = p;
    Vector3P normal = d;
    normal.Normalize();
    contact.directions[0] = normal;
    Vector3P t1(0, normal.Z(), -normal.Y());
    const float t1Size2 = t1.SquareSize();
    if (t1Size2 <= SmallestNormalFloat || t1Size2 * InvSqrt(t1Size2) < 0.1f) t1 = Vector3P(-normal.Z(), 0, normal.X());
    Vector3P t2 = normal.CrossProduct(t1);
    t1.Normalize();
    t2.Normalize();
    contact.directions[1] = t1;
    contact.directions[2] = t2;
  }
}

void CarCollisionsResolverMaxImpulse::AddContacts(float deltaT, Transport &vehicle, const CollisionBuffer &collisions,
                                                  unsigned first, unsigned end, float maxImpulse) {
  _maxImpulse = maxImpulse;
  CarCollisionsContactResolver::AddContacts(deltaT, vehicle, collisions, first, end);
}

bool CarCollisionsContactResolver::Prepare(bool &nothingToDo) {
  const unsigned m = unsigned(_contacts.Size());
  const unsigned n = 3 * m;
  _n = n;
  _store = std::make_unique<AutoArray<ContactForce>>();
  _store->Realloc(int(n));
  for (unsigned k = 0; k < m; ++k) {
    for (unsigned dir = 0; dir < 3; ++dir) {
      ContactForce &record = _store->Access(_store->Size());
      record = ContactForce();
      record.kind = dir == 0 ? ContactForce::Normal : ContactForce::Friction;
      record.dir = int(dir);
      record.index = record.column = 3 * k + dir;
      record.contact = k;
      record.mu = _contacts[int(k)].mu;
    }
    ContactForce *r = &(*_store)[int(3 * k)];
    r[0].sibling1 = &r[1];
    r[0].sibling2 = &r[2];
    r[1].sibling1 = &r[0];
    r[1].sibling2 = &r[2];
    r[2].sibling1 = &r[0];
    r[2].sibling2 = &r[1];
  }
  if (!_b.Init(n)) return false;

  nothingToDo = true;
  for (unsigned k = 0; k < m; ++k) {
    const ContactPoint &contact = _contacts[int(k)];
    Vector3P v = contact.bodyA->SpeedAtPoint(contact.position);
    if (contact.bodyB) v -= contact.bodyB->SpeedAtPoint(contact.position);
    const float vn = v.DotProduct(contact.directions[0]);
    if (vn >= 0) {
      _b[3 * k] = vn;
    } else {
      _b[3 * k] = vn * (1 + contact.restitution);
      nothingToDo = false;
    }
    const float t1 = v.DotProduct(contact.directions[1]);
    const float t2 = v.DotProduct(contact.directions[2]);
    _b[3 * k + 1] = t1;
    _b[3 * k + 2] = t2;
    if (t1 * t1 + t2 * t2 > 0.000001f) {
      Vector3P slide(t1, t2, 0);
      slide.Normalize();
      (*_store)[int(3 * k + 1)].slideDir = slide;
      (*_store)[int(3 * k + 2)].slideDir = slide;
    }
  }
  if (nothingToDo) return true;

  if (!_A.Init(n)) return false;
  for (unsigned u = 0; u < m; ++u) {
    const ContactPoint &cu = _contacts[int(u)];
    const Entity *bodyA = cu.bodyA;
    const Entity *bodyB = cu.bodyB;
    float *rows[3] = {_A.Row(3 * u), _A.Row(3 * u + 1), _A.Row(3 * u + 2)};
    for (unsigned w = 0; w < m; ++w) {
      const ContactPoint &cw = _contacts[int(w)];
      const Entity *wA = cw.bodyA;
      const Entity *wB = cw.bodyB;
      // One body's velocity changes at U's point for the impulses of W,
      // added (the body of U's first side) or subtracted (its second).
      const auto add = [&](const Entity *body, float scale) {
        const float s = body == wA ? 1.0f : -1.0f;
        for (unsigned k = 0; k < 3; ++k) {
          const Vector3P dv = body->ImpulseResponse(cu.position, cw.directions[k] * s, cw.position);
          for (unsigned r = 0; r < 3; ++r) rows[r][3 * w + k] += scale * dv.DotProduct(cu.directions[r]);
        }
      };
      if (bodyA == wA || bodyA == wB) add(bodyA, _massScale);
      if (bodyB && (bodyB == wA || bodyB == wB)) add(bodyB, -_massScale);
    }
  }
  if (!_A0.Assign(_A) || !_forces.Init(n) || !_accel.Init(n)) return false;
  _mappingToColumnID.Clear();
  _mappingToColumnID.Realloc(int(n));
  for (unsigned i = 0; i < n; ++i) _mappingToColumnID.Add(&(*_store)[int(i)]);
  return true;
}

void CarCollisionsContactResolver::ApplyForces(FloatVector &forces) {
  Vector3P impulse(0, 0, 0), angular(0, 0, 0), weighted(0, 0, 0);
  _totalImpulse = 0;
  const ContactPoint &first = _contacts[0];
  Transport *bodyA = first.bodyA;
  const Vector3P centre = BodyWorldCentre(*bodyA);
  for (unsigned i = 0; i < forces.Count(); ++i) {
    if (forces[i] == 0) continue;
    forces[i] *= _massScale;
    const ContactForce &record = *_mappingToColumnID[int(i)];
    const ContactPoint &contact = _contacts[int(record.contact)];
    const float size = std::fabs(forces[i]);
    _totalImpulse += size;
    weighted += contact.position * size;
    const Vector3P j = contact.directions[record.dir] * forces[i];
    impulse += j;
    angular += (contact.position - centre).CrossProduct(j);
  }
  if (_totalImpulse == 0) return;
  const Vector3P meanPoint = ContactQuotient(weighted, _totalImpulse);
  _totalImpulse = ContactImpulseSize(impulse);

  if (bodyA) {
    bodyA->ApplyImpulseAndNotify(impulse, angular);
    bodyA->LocalHit(bodyA, _totalImpulse, bodyA->PositionWorldToModel(meanPoint));
  }
  EntityAI *bodyB = first.bodyB;
  if (!bodyB) {
    // A static object takes no impulse: the impact is a hit on it.
    Object *other = first.other;
    const Vector3P point = other->GetInvTransform().FastTransform(first.position);
    DamageResult context;
    other->HitBy(context, nullptr, _totalImpulse, point);
    other->DoDamage(context, nullptr, RString());
    return;
  }
  const Vector3P centreB = BodyWorldCentre(*bodyB);
  const Vector3P angularB = -(angular + (centre - centreB).CrossProduct(impulse));
  const Vector3P meanPointB = bodyB->PositionWorldToModel(meanPoint);
  // Any other entity (not only a vehicle) takes its impulse through the
  // network-aware path; a remote car is moved here at once and its owner
  // told an eighth of it.
  if (bodyB->IsLocal() || !CastToCar(bodyB)) {
    bodyB->ApplyImpulseAndNotify(-impulse, angularB);
    bodyB->LocalHit(bodyB, _totalImpulse, meanPointB);
  } else {
    bodyB->ApplyImpulseAndNotify(-impulse * 0.125f, angularB * 0.125f);
    bodyB->ApplyImpulseNow(-impulse, angularB);
  }
}

void CarCollisionsResolverMaxImpulse::ApplyForces(FloatVector &forces) {
  _totalImpulse = 0;
  for (unsigned i = 0; i < forces.Count(); ++i) {
    forces[i] *= _massScale;
    _totalImpulse += std::fabs(forces[i]);
  }
  float scale = 1;
  if (_maxImpulse < _totalImpulse) {
    scale = _maxImpulse / _totalImpulse;
    _totalImpulse = _maxImpulse;
  }
  Vector3P weighted(0, 0, 0);
  for (unsigned i = 0; i < forces.Count(); ++i) {
    if (forces[i] == 0) continue;
    forces[i] *= scale;
    const ContactForce &record = *_mappingToColumnID[int(i)];
    const ContactPoint &contact = _contacts[int(record.contact)];
    weighted += contact.position * std::fabs(forces[i]);
    const Vector3P j = contact.directions[record.dir] * forces[i];
    if (contact.bodyA) contact.bodyA->ApplyImpulseAtPoint(j, contact.position);
    if (contact.bodyB) contact.bodyB->ApplyImpulseAtPoint(-j, contact.position);
  }
  Transport *bodyA = _contacts[0].bodyA;
  if (_totalImpulse != 0 && bodyA) {
    const Vector3P meanPoint = ContactQuotient(weighted, _totalImpulse);
    bodyA->LocalHit(bodyA, _totalImpulse, bodyA->PositionWorldToModel(meanPoint));
  }
}
