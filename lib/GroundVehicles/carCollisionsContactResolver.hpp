#pragma once
// The contact resolvers of a vehicle against one other object: a run of
// collision records becomes at most nine contact points, each with one
// normal and two friction impulses of a complementarity problem, and the
// solved impulses go to the vehicle and the other body (or damage the other
// object when that one is static). Both resolvers are stack objects of one
// simulation step on the main thread, used once: construct, AddContacts,
// Solve, read the total impulse, destroy.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/scratchArray.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/GroundVehicles/dantzigAlgorithm.hpp"

class CollisionBuffer;
class EntityAI;
class Object;
class Transport;
class Car;

// One contact of a vehicle; zero-filled when created.
struct ContactPoint {
  // World position.
  Vector3P position{0, 0, 0};
  // 0: the unit normal; 1 and 2: the unit tangents, rotated in place by
  // the solver.
  Vector3P directions[3] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  float mu = 0;
  float restitution = 0;
  // The vehicle that runs the resolver; never null.
  Transport *bodyA = nullptr;
  // The other body; null when the object hit is no AI entity or is static.
  EntityAI *bodyB = nullptr;
  Object *other = nullptr;
};

// Sums the solved impulses into one linear and one angular impulse per
// body, applied through the network-aware impulse path, and reports the
// impact to both bodies (or to the static object).
class CarCollisionsContactResolver : public DantzigAlgorithm {
public:
  CarCollisionsContactResolver() = default;
  ~CarCollisionsContactResolver() = default;

  // Builds the contacts of records first .. end - 1, one run against one
  // object; none when end <= first.
  void AddContacts(float deltaT, Transport &vehicle, const CollisionBuffer &collisions, unsigned first,
                   unsigned end);

  bool Prepare(bool &nothingToDo) override;
  void ApplyForces(FloatVector &forces) override;
  bool IsEnabled() const override { return true; }
  void DumpExtra(Platform::FileHandle) override {}
  Vector3P &GetDirection(unsigned contact, int dir) override { return _contacts[int(contact)].directions[dir]; }

  float GetTotalImpulse() const { return _totalImpulse; }
  float GetMassScale() const { return _massScale; }
  const AutoArray<ContactPoint, MemAllocScratch> &GetContacts() const { return _contacts; }

protected:
  float _deltaT = 0;
  float _massScale = 0;
  float _totalImpulse = 0;
  ScratchArray<ContactPoint, 128> _contacts;
};

// Caps the sum of the impulse magnitudes, applies every contact impulse at
// its own point to both bodies, and reports the impact to the vehicle only
// (the callers destroy a breakable object that reached the cap).
class CarCollisionsResolverMaxImpulse : public CarCollisionsContactResolver {
public:
  CarCollisionsResolverMaxImpulse() = default;
  ~CarCollisionsResolverMaxImpulse() = default;

  void AddContacts(float deltaT, Transport &vehicle, const CollisionBuffer &collisions, unsigned first, unsigned end,
                   float maxImpulse);
  void ApplyForces(FloatVector &forces) override;

protected:
  float _maxImpulse = 0;
};

// The token of the cars' class; Car answers it in IsKindOf.
extern const ObjectClassToken CarClassToken;
// The object as a car when its class accepts the car token, else null
// (also for null).
Car *CastToCar(Object *object);
