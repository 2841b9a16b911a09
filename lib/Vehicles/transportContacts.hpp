#pragma once
// The contact step of a crewed vehicle that no drive or flight model moves
// (Transport::SimulateContacts): the pieces that stand on their own, and
// the seam through which the step queries its contacts and integrates its
// motion. The vehicles' own steps share the pieces.
#include "El/Math/math3dP.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/object.hpp"

class CollisionBuffer;
class Entity;
class EntityAI;
class GroundContactArray;
struct CollisionInfo;
struct GroundContactInfo;
class Transport;

// The sums of one contact step, handed to the integration (world space).
struct TransportContactSums {
  Vector3P force{0, 0, 0};
  Vector3P torque{0, 0, 0};
  // Terms the integration applies against the motion.
  Vector3P friction{0, 0, 0};
  Vector3P angularFriction{0, 0, 0};
  float springEnergy = 0;
};

// Where the contact step gets its contacts and how it moves the body. The
// default asks the landscape and integrates the entity's motion; a test or
// a tool puts its own in place.
class TransportContactHooks {
public:
  virtual ~TransportContactHooks() = default;
  // Appends the ground contacts (with full, water contacts too) of the
  // vehicle placed at frame, with the surface raised by tolerance and the
  // factor; answers the number of contact points of the level used (0 for
  // none).
  virtual int GroundContacts(Transport &vehicle, GroundContactArray &result, const Matrix4P &frame,
                             float tolerance, float factor, bool full);
  // Appends the contacts of the vehicle's contact level placed at frame
  // against terrain, roadways and the sea (Landscape::GroundCollision),
  // taking the land-contact level when allowLandContact; answers the
  // level's vertex count.
  virtual int LevelContacts(Transport &vehicle, GroundContactArray &result, const Matrix4P &frame, float tolerance,
                            float factor, bool allowLandContact);
  // Appends the contacts of the vehicle placed at frame with objects.
  virtual void ObjectContacts(Transport &vehicle, CollisionBuffer &result, const Matrix4P &frame);
  // Advances the vehicle's speeds by the sums.
  virtual void Integrate(Transport &vehicle, float deltaT, const TransportContactSums &sums);
};

// The hooks in use (the default ones until replaced).
TransportContactHooks &GetTransportContactHooks();
// Puts hooks in place (null restores the default) and answers the former.
TransportContactHooks *SetTransportContactHooks(TransportContactHooks *hooks);

// The object a contact record names: the top object of a proxy, else the
// object itself.
Object *ContactRecordObject(const CollisionInfo &info);
// The unit upward normal of a ground contact's surface.
Vector3P GroundContactNormal(const GroundContactInfo &info);
// A unit vector perpendicular to the unit normal.
Vector3P ContactNormalTangent(const Vector3P &normal);

// Scales the speed so that the kinetic energy loses what lifting the body
// by lift takes at k x mass per metre; zero when nothing is left.
Vector3P SpendLiftEnergy(const Vector3P &speed, float mass, float invMass, float lift, float k);

// The model-space rub of an object contact for a model-space speed m,
// before the caller's mass and depth factor: (sign(x) 10000,
// sign(y) 10000 + y (|y| 1000 + 8000), sign(z) 2000 + z (|z| 150 + 250)).
Vector3P ObjectContactRub(const Vector3P &m);

// Impulses of consecutive records for one entity are summed and sent
// (network-aware) when a record for another entity follows and after the
// last record. The entity is held by a link, so one deleted meanwhile
// receives nothing.
class ContactImpulseQueue {
public:
  ContactImpulseQueue() = default;
  ContactImpulseQueue(const ContactImpulseQueue &) = delete;
  ContactImpulseQueue &operator=(const ContactImpulseQueue &) = delete;
  ~ContactImpulseQueue() { Flush(); }
  void Add(Entity *entity, const Vector3P &force, const Vector3P &torque);
  void Flush();

private:
  SoftLink<Object> _entity;
  bool _pending = false;
  Vector3P _force{0, 0, 0}, _torque{0, 0, 0};
};

// Hits of consecutive records on one object are merged and applied when
// hits on another object follow and after the last record. The object is
// held by a link, so one deleted meanwhile receives nothing.
class ContactHitQueue {
public:
  explicit ContactHitQueue(EntityAI *owner) : _owner(owner) {}
  ContactHitQueue(const ContactHitQueue &) = delete;
  ContactHitQueue &operator=(const ContactHitQueue &) = delete;
  ~ContactHitQueue() { Flush(); }
  // The merged result for object; switching objects delivers the last.
  DamageResult &For(Object *object);
  void Flush();

private:
  EntityAI *_owner;
  SoftLink<Object> _object;
  bool _pending = false;
  DamageResult _result;
};

// The model-space speed the ground friction works with: sideways and
// vertically within [-limit, limit], forwards within [-0.6 limit, limit].
Vector3P ClampContactSpeed(const Vector3P &speed, float limit);
// The limit of ClampContactSpeed for a maximal speed in km/h:
// min(5, maxSpeed x 0.2777778 x 0.14).
float ContactSpeedLimit(float maxSpeedKmh);

// The impulse that breaks a breakable object, 1 / (5 x its inverse mass x
// its inverse armour); FLT_MAX for an immovable object (inverse mass 0).
float ContactBreakingImpulse(float invMass, float invArmor);
// Whether an impulse breaks a breakable object: it reaches the breaking
// impulse (never for an immovable object).
bool ContactBreaksObject(float impulse, float invMass, float invArmor);

// The crash sound of a contact step: kind (Transport::CrashKind) and the
// strength it was chosen by.
struct ContactCrash {
  int kind = 0;
  float strength = 0;
};
// Chooses the crash from the object impact I, the ground closing speed G
// and the splash strength W; a kind-3 crash is refined by the touched
// objects: trees the number of destruction kind 3, buildings of kind 1,
// hard ones of kinds 2 and 7.
ContactCrash ClassifyContactCrash(float impact, float ground, float splash, int trees, int buildings, int hard);
