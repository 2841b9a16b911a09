#pragma once
// One running turret of a crewed vehicle: the current and wanted angles of
// its body (turn about the vertical axis) and gun (elevation), their
// angular speeds, the gun stabilisation, the gunner's hatch, the gunner and
// the unit assigned as gunner, a lock flag, its own weapons state, optics
// zoom and servo sound, and its nested turrets. Nested turret i pairs with
// nested type i of the turret's type. A turret is a network object of its
// own and is saved with its vehicle.
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/zoom.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/World/soundSystem.hpp"

class AnimationContext;
class EntityType;
class LODShape;
class Person;
class Transport;
class TurretType;

class Turret : public NetworkObject, public SerializeClass {
public:
  // Aim input is scaled by this and each axis held to MaxAimDelta (81
  // degrees) per call.
  static constexpr float AimDeltaGain = 0.15f;
  static constexpr float MaxAimDelta = 1.4137167f;

  // The empty turret a load makes before it reads one: no owner, no nested
  // turrets, every angle and state zero.
  Turret();
  // The hatch starts closed (1) when the owner's type hides its crew in
  // combat and the turret type can hide its gunner, else open (0); the
  // angles start at the type's initial elevation and turn, the zoom at the
  // type's optics view, the weapons with full magazines; one nested turret
  // per nested type.
  Turret(const TurretType &type, EntityAIFull *owner);
  // Stops the servo sound and lets go of the gunner, the assigned unit, the
  // weapons, the nested turrets and the owner.
  ~Turret() override;
  Turret(const Turret &) = delete;
  Turret &operator=(const Turret &) = delete;

  // ---- network object ----
  RString GetDebugName() const override { return RString("Turret"); }
  void SetNetworkId(const NetworkId &id) override { _networkId = id; }
  NetworkId GetNetworkId() const override { return _networkId; }
  // The owner's position; the zero vector without an owner.
  Vector3P GetPosition() const override;
  bool IsLocal() const override { return _local; }
  void SetLocal(bool local) override { _local = local; }
  // A null id, and local.
  void ResetNetworkId() override {
    _networkId = NetworkId{};
    _local = true;
  }
  // Messages (transportNetwork.cpp): creation 180, update 100, position
  // update 191; other classes as the network object's. The update moves
  // the gunner, lock, hatch and weapons state, the position update the
  // stabilisation and wanted angles; a non-zero code for a message of
  // another data class or angles that are not finite.
  float CalculateError(NetworkMessageContext &context) override;
  int32_t GetNMType(int32_t messageClass) const override;
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The turret a creation message names (its vehicle and path), given the
  // message's id and marked remote; null when either does not resolve.
  static Turret *CreateFromMessage(NetworkMessageContext &context);
  // Turrets are never unloaded: links to them hold the turret itself.
  ObjectId GetObjectId() const override { return ObjectId(); }
  bool IsUnloadable() const { return false; }
  void LockLink() {}
  void UnlockLink() {}

  // ---- simulation ----
  // One step of this turret and its nested turrets; true when any of them
  // turns or elevates and its type has "startEngine". parent is the world
  // orientation of the frame the turret is mounted in.
  bool Simulate(Transport &owner, const TurretType &type, float deltaT, SimulationImportance prec,
                const Matrix3P &parent);
  // The parent frame turned from oldParent to newParent: keeps the gun's
  // world direction in the axes the type stabilises, then the nested
  // turrets with their own frames.
  void Stabilize(Transport &owner, const TurretType &type, const Matrix3P &oldParent, const Matrix3P &newParent);
  // On the owner's machine: the network manager creates this turret on
  // the other machines under the path, then each nested turret with the
  // path extended by its index, depth first.
  void ForEachWithPath(Transport &owner, AutoArray<int> &path);
  // Switches stabilisation, converting the wanted angles between the
  // parent frame and world space; nothing when it is already so.
  void SetGunStabilized(bool on, const Matrix3P &parent);
  bool IsGunStabilized() const { return _gunStabilized; }
  // Aims along a direction of the parent frame within the limits; true
  // while the turret still has to move. A direction that is not finite
  // changes nothing and answers false.
  bool AimAt(const TurretType &type, const Vector3P &dir, const Matrix3P &parent);
  // Only while stabilised: the wanted angles straight from a world
  // direction, without limits; false and no change otherwise (and for a
  // direction that is not finite).
  bool AimWorld(const TurretType &type, const Vector3P &dir);
  // Only while stabilised: turns the aim by a control input.
  void AimDelta(const TurretType &type, float dElev, float dTurn, const Matrix3P &parent);
  // The orientation the wanted angles stand for (world while stabilised,
  // else composed onto the parent).
  Matrix3P GetWantedOrientation(const Matrix3P &parent) const;
  // Stabilisation off without converting; the wanted angles become the
  // type's neutral ones.
  void Lock(const TurretType &type);

  // ---- angle conversions ----
  // The gun direction of the angles: rotation about y by the turn times
  // rotation about x by minus the elevation, applied to +z.
  static Vector3P DirectionOfAngles(float xRot, float yRot);
  // The angles of a direction (elevation from the horizontal length, turn
  // -atan2(x, z)).
  static void AnglesOfDirection(const Vector3P &dir, float &xRot, float &yRot);
  // The angle within the type's turn range: about the middle of a limited
  // arc, else wrapped to [-pi, pi].
  static float IntoTurnRange(const TurretType &type, float yRot);

  // ---- hatch ----
  void SetCrewHiddenWanted(float value) { _crewHiddenWanted = value; }
  float GetHatchOpen() const { return 1.0f - _crewHidden; }
  // The turned-in fire test above 0.1, else the turned-out one; false
  // without a type (the driver's position).
  bool GunnerMayFire(const TurretType *type, const Person *gunner) const;

  // ---- transforms ----
  // Rotation about y by the turn.
  Matrix3P GetBodyRotation() const;
  // About the animation's axis point: the body turned by the turn, the gun
  // raised by the elevation.
  Matrix4P GetBodyTransform(const TurretType &type, const EntityType &vehicleType) const;
  Matrix4P GetGunTransform(const TurretType &type, const EntityType &vehicleType) const;

  // ---- effects and sounds ----
  // The weapons state's fire, smoke and light at the gun in the world.
  void SimulateFireEffects(Transport &owner, const TurretType &type, float deltaT);
  // The servo sound of this turret and its nested turrets.
  void UpdateServoSound(Transport &owner, const TurretType &type, bool full, float deltaT, const Vector3P &pos,
                        const Vector3P &speed);
  // Stops and releases the servo waves of the whole tree.
  void StopSounds();
  AbstractWave *GetServoWave() const { return _servoWave.GetRef(); }
  // Per level and through the nested turrets: the muzzle flash shown with
  // the flash phase while it is current, else hidden.
  void AnimateFireFlash(const TurretType &type, AnimationContext &context, const LODShape *shape, int level) const;

  // ---- lookups and walks ----
  // The owner's type name; "unknown" without an owner.
  RString GetOwnerTypeName() const;
  // The nested turret the path names below this one (this one for an
  // empty path); null after "Invalid turret path" for an index outside its
  // list.
  Turret *GetByPath(const int *path, int count);
  // This turret, then the nested turrets with their nested types; true at
  // the first step that answers true. The Ex walk hands each nested level
  // the parent turned by this turret's turn.
  bool ForEachTurret(EntityAI &owner, const TurretType &type, ITurretFunc &func);
  bool ForEachTurretEx(EntityAI &owner, const TurretType &type, const Matrix3P &parent, ITurretFuncEx &func);

  // ---- save game ----
  // The table of the turret's keys, with its nested turrets and the
  // weapons state; the owner comes from the archive's parameters.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The empty turret an archive fills.
  static Turret *CreateObject(ParamArchive &ar);
  // A turret named from elsewhere: its owner ("oid") and "path".
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  static Turret *LoadRef(ParamArchive &ar);

  // ---- state ----
  EntityAIFull *GetOwner() const { return _owner.GetLink(); }
  const RefArray<Turret> &GetTurrets() const { return _turrets; }
  RefArray<Turret> &GetTurrets() { return _turrets; }
  Person *GetGunner() const;
  void SetGunner(Person *gunner);
  bool IsLocked() const { return _locked; }
  void SetLocked(bool locked) { _locked = locked; }
  AIBrain *GetGunnerAssigned() const { return _gunnerAssigned.GetLink(); }
  void SetGunnerAssigned(AIBrain *unit) { _gunnerAssigned = unit; }
  float GetCrewHidden() const { return _crewHidden; }
  float GetCrewHiddenWanted() const { return _crewHiddenWanted; }
  void SetCrewHidden(float value) { _crewHidden = value; }
  const Zoom &GetZoom() const { return _zoom; }
  Zoom &GetZoom() { return _zoom; }
  WeaponsState &GetWeaponsState() { return _weaponsState; }
  const WeaponsState &GetWeaponsState() const { return _weaponsState; }

private:
  // The movement step towards the wanted angles with the gunner's aiming
  // ability; true while a moving axis still errs by more than 0.01.
  bool MoveTowardsWanted(const TurretType &type, float deltaT, float ability, const Matrix3P &parent);
  // The hatch step and the gunner's crew action.
  void MoveHatch(const TurretType &type, float deltaT);
  // Whether the lock conditions of the step hold.
  bool ShouldLock(const Transport &owner, const TurretType &type) const;
  // Pass-1 loading of the owner from the archive's parameters.
  void TakeOwnerFromArchive(ParamArchive &ar);

  NetworkId _networkId;
  bool _local = true;
  bool _locked = false;
  SoftLink<EntityAIFull> _owner;
  RefArray<Turret> _turrets;
  WeaponsState _weaponsState;
  Ref<Object> _gunner;
  LLink<AIBrain> _gunnerAssigned;

public:
  // The angles (radians) and angular speeds are the turret's working
  // state: the vehicle's steps and the crew's controls read and set them.
  // The wanted angles are in world space while the gun is stabilised, else
  // relative to the parent frame.
  float _xRotWanted = 0.0f, _yRotWanted = 0.0f;
  float _xRot = 0.0f, _yRot = 0.0f;
  float _xSpeed = 0.0f, _ySpeed = 0.0f;

private:
  Zoom _zoom;
  WaveRef _servoWave;

public:
  // How much the turret moves, 0 to 1; drives the servo sound.
  float _servoLevel = 0.0f;

private:
  bool _gunStabilized = false;
  float _crewHidden = 0.0f, _crewHiddenWanted = 0.0f;
};

// The path of the turret below the list (indices from the top list down)
// appended to path; false, with path as it was, when the list does not
// hold it.
bool TurretFindPath(const RefArray<Turret> &turrets, const Turret *turret, AutoArray<int32_t> &path);
