#pragma once
// The tracked vehicle: a tank-or-car driven by the thrusts of its two
// tracks, with its simulation step (engine, thrusts, gears, drive forces,
// ground, water and object contacts, freezing, track and dust effects), and
// the damper wheel source that lifts a track wheel over the ground under
// it.
#include <cmath>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Smokes/marks.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class LightPointOnVehicle;
class TankType;

// The source of one damper wheel: the index of its animation in the level
// in use and the wheel's model-space rest position, both recorded by the
// tank type as levels load.
class AnimationSourceTankDamper : public AnimationSource {
public:
  AnimationSourceTankDamper() = default;

  // The wheel's lift over the surface under it (roads and objects
  // included) with the roughness of a surface object, within -0.1..0.3; 0
  // for a wheel within sqrt(0.1) of the origin.
  float GetValue(const Object *obj) const;
  float GetPhase(const Object *obj) const override { return GetValue(obj); }
  void SetPhase(Object *obj, float phase) override {}

  int GetAnimationIndex() const { return _animationIndex; }
  void SetAnimationIndex(int index) { _animationIndex = index; }
  const Vector3P &GetWheelPosition() const { return _wheelPosition; }
  void SetWheelPosition(const Vector3P &position) { _wheelPosition = position; }

private:
  int _animationIndex = -1;
  Vector3P _wheelPosition{0, 0, 0};
};

// The impulse a tank gives an entity it drives into (p the entity's
// position less the tank's, u its speed less the tank's): a transport is
// pushed along p by its mass x the closing speed x 1.3, shared among the
// records; any other entity gets 0.02 of the tank's momentum over the step
// times the closing share (at most 0.5), with its torque about the lever.
// False, and nothing to give, for an entity at the tank's own position.
bool TankPushImpulse(bool transport, float otherMass, const Vector3P &p, const Vector3P &u, const Vector3P &ownSpeed,
                     float ownMass, float deltaT, int records, const Vector3P &lever, Vector3P &force,
                     Vector3P &torque);
// The crash strength's speed ratio, speed (m/s) over maxSpeed as
// configured, within 0..1; a type that may not move (maxSpeed 0 or less)
// gives 1 when moving and 0 at rest.
float TankCrashSpeedRatio(float speed, float maxSpeed);
// The weight of each ground contact, 9 / n for the n contacts counted; a
// weighted contact counts at least once.
float TankGroundContactWeight(int counted);

class Tank : public TankOrCar {
public:
  // The engine pitch drawn once (1 - 0.05 x random), the firing-dust source,
  // the track marks, idle revolutions 0.1 and the gearbox from "gearBox".
  Tank(TankType *type, Person *driver);
  ~Tank() override;

  size_t GetClassSize() const override { return sizeof(Tank); }

  // ---- the step (tankSimulation.cpp) ----
  // One step: the engine, fuel and brakes; then, unless the tank is frozen,
  // has no fuel capacity or waits for the network, the thrusts, gears,
  // drive forces, contacts, integration, freezing and effects; otherwise
  // the static vehicle's pushes. Object collisions run at precision 0 and
  // 1 on the owner's machine only.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The air drag of the hull for the model-space speed, per axis
  // v|v| q + v l + sign(v) c, times mass / 60000.
  Vector3P BodyDrag(const Vector3P &modelSpeed) const;
  // The friction of one ground contact (weight w, arm r from the centre of
  // mass): track friction against the friction velocity v, the turning
  // resistance of the model speed m and the surface roughness of the
  // contact object's roadway (0 for the terrain).
  void ContactFriction(Vector3P &friction, Vector3P &torqueFriction, Vector3P &torque, bool slide,
                       const Vector3P &v, const Vector3P &m, const Vector3P &r, float w,
                       float objectRoughness) const;
  // The collisions with objects at the predicted frame: hits on trees,
  // tents, men and other static objects, reaction forces, impulses to
  // entities, the push out of deep contacts and the object friction; the
  // crash sum and the crash kind by the objects touched.
  void ObjectCollision(Matrix4P &predicted, const Vector3P &predictedCentre, float deltaT, Vector3P &torque,
                       Vector3P &friction, Vector3P &torqueFriction, Vector3P &contactForce, float &crash,
                       int &crashKind);
  // A tank that cannot drive pushes the movable objects it stands in.
  void PushObjects(float deltaT, float &crash);

  // The actual thrust, the mean of the two tracks' magnitudes.
  float GetThrust() const override { return (std::fabs(_thrustL) + std::fabs(_thrustR)) * 0.5f; }
  float GetThrustWanted() const override {
    return (std::fabs(_thrustLWanted) + std::fabs(_thrustRWanted)) * 0.5f;
  }

  // The track phases within one turn: the remainder of the phase divided
  // by 1, keeping its sign.
  float GetTrackPhaseL() const;
  float GetTrackPhaseR() const;

  // ---- driving (tankControl.cpp) ----
  // The player's driving: the throttle from the driving keys, the brake
  // latches of a throttle against the motion, the keys' and the rotation's
  // turn split between the tracks, the steering wheel's differential
  // value, the brake, and the gunner's aim from the aiming keys.
  void ManualDriver(float deltaT) override;

  // ---- services (tankServices.cpp) ----
  // The firing mark: while the muzzle flash of the tank's own weapons is
  // current the type's flash section shows the flash's frame, otherwise
  // it is hidden. Then the tank-or-car's level animation; then the
  // context's box widened around its centre (x 3, y and z 1.2, radius
  // 2.5) for the moving tracks, and the track textures moved by the track
  // phases.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // The track textures of the level moved by the phases: the right
  // texture by the L phase, the left by the R phase, each the remainder of
  // -phase x the type's tracks speed over 1.
  void AnimateTracks(int level);
  // The engine sound: frequency pitch factor x revolutions x 1.2, volume
  // 0.5 + a quarter of the two thrusts' magnitudes.
  float GetEngineSoundPars(float &frequency) const;
  float GetEngineSound(float &frequency) const override { return GetEngineSoundPars(frequency); }
  // The running noise: r = (speed + angular speed) / maxSpeed (m/s) as the
  // volume, 0.3 + 0.7 r the frequency; 0 and 1 for a type that may not
  // move.
  float GetEnvironmentSoundPars(float &frequency) const;
  // A gear change plays the type's gear sound once at the tank (a fifth
  // as loud inside) when it can be heard; the playing wave follows the
  // tank. Then the crewed vehicle's sounds.
  void Sound(bool inside, float deltaT) override;
  // The crewed vehicle's, then the gear sound stopped and released.
  void UnloadSound() override;
  // A collision of the strength on a local tank: a hit of inverse armour x
  // a applied at once with the other as the killer when above 0.02, and
  // the crew damaged by 0.8 a when above 0.02.
  void CrashDamage(EntityAI *other, float strength, const Vector3P &position);
  using Transport::CrashDamage;
  // The same collected into the result, not applied, on any tank.
  void HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position) override;
  // The damage of the tank's parts from their hit points: hull 0, engine
  // 1, right track 2, left track 3, and the primary gunner turret's turret
  // 4 and gun 5; 0 for a part the type has no hit point for.
  float GetPartDamage(int part) const override;
  using Transport::HitBy;
  // False once a track, the engine or the hull is destroyed.
  bool CanMove() const override;
  bool IsAbleToMove() const;
  // False once the primary gunner's turret or gun is destroyed.
  bool CanFire() const;
  // False once the holder's turret or gun is destroyed.
  bool CanFire(const TurretContext &context) const override;
  // The damage of the hull, engine, left and right track, turret and gun
  // (indices 0-5); 0 for another index or without a turret.
  float GetDamageIndicator(int index) const;
  // Whether the camera's crew member is drawn: not a driver turned in
  // (hidden below 0.5) nor a gunner whose turret is turned in; the
  // commander always.
  bool IsCameraCrewShown() const;
  // The sphere the tank pushes clutter with: its position and the
  // geometry radius + 2 when the point lies within radius; else 0.
  float GetClutterPushSphere(const Vector3P &point, float radius, Vector3P &centre) const;
  // How much the clutter at the point bends under the nearer track, and
  // its bend direction (dx, dz) away from the track, 5 m/s with ground
  // contact.
  float GetClutterBend(float &dx, float &dz, const Vector3P &point, float radius) const;
  // The AI entity's text followed by the slope along the heading, the
  // brake ("B ") or engine ("E ") mark and both wishes.
  RString DebugText() const override;
  // The fixed answers of the tank.
  float GetDistanceQuery() const { return 25.0f; }
  float GetRangeValue() const override { return 80.0f; }
  bool GetLevelQuery(int level) const { return true; }
  bool GetVehicleQuery() const { return true; }
  // Flares (kind 1) as the type says; no other equipment.
  bool HasEquipment(int kind) const;
  // A crewed vehicle slot the tank does not support.
  void NotUsedSlot();
  // The steering reset.
  void ResetSteering() { _turnSpeedWanted = 0.0f; }
  // A crew member asked out leaves the vehicle, ejecting, with the offset.
  void CrewGetOut(AIBrain *brain, const Vector3P &offset);

  // The aiming point against the weapon: the crew's aiming point
  // (Transport::GetCrewAimPoint) for a bullet (the ammunition of the
  // weapon's first muzzle's typical magazine) whose hit times the inverse
  // armour is below 0.5; the model's aiming centre otherwise.
  void AimingPosition(Vector3P &out, const WeaponType *weapon) const override;
  // Whether the context's turret can be used: with the type's driver
  // optics ("driverForceOptics") and the driver not fully turned in
  // (hidden below 0.99), when there is no turret type or it forces its
  // optics too; otherwise only a turret with a person who passes the crew
  // check and who is turned out (hidden at most 0.1).
  bool CanUseTurret(const TurretContext &context) const;
  // When the entity the player controls has a commanding unit in this
  // tank, that entity is told.
  void NotifyPlayer();
  // The crewed vehicle's placement, then the surface under the position:
  // an object whose class asks for it holds the tank 1 m below its
  // surface; anything else carries its land-contact point 0.075 m over
  // the surface (along the surface normal).
  void PlaceOnSurface(Matrix4P &transform) override;
  using Transport::PlaceOnSurface;

  // Where the tank stands on the ground (model space): the centre of the
  // land-contact level's box, else the geometry level's, at that level's
  // lowest y; the origin, reported, for a model with neither level.
  Vector3P GetLandContactPoint() const;

  // ---- network formats (tankMessages.cpp) ----
  // The position format (99) appends the wanted revolutions and the two
  // wanted thrusts to the tank-or-car's; the other classes are the
  // tank-or-car's.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  static void BindUpdatePositionTankFields(NetworkMessageFormat &format);

  // ---- state ----
  float GetThrustL() const { return _thrustL; }
  float GetThrustR() const { return _thrustR; }
  void SetThrusts(float left, float right) {
    _thrustL = left;
    _thrustR = right;
  }
  float GetThrustLWanted() const { return _thrustLWanted; }
  float GetThrustRWanted() const { return _thrustRWanted; }
  void SetThrustsWanted(float left, float right) {
    _thrustLWanted = left;
    _thrustRWanted = right;
  }
  float GetTurnSpeedWanted() const { return _turnSpeedWanted; }
  bool IsBrakeLatchForward() const { return _brakeLatchForward; }
  bool IsBrakeLatchReverse() const { return _brakeLatchReverse; }
  bool IsStoppedByBrake() const { return _stoppedByBrake; }
  void SetBrakeLatches(bool forward, bool reverse) {
    _brakeLatchForward = forward;
    _brakeLatchReverse = reverse;
  }
  void SetTurnSpeedWanted(float turn) { _turnSpeedWanted = turn; }
  float GetEnginePitchFactor() const { return _enginePitchFactor; }
  bool IsGearChanged() const { return _gearChanged; }
  void ClearGearChanged() { _gearChanged = false; }
  int32_t GetFullContactUntil() const { return _fullContactUntil; }
  const EffectsSource &GetFireDust() const { return _fireDust; }
  EffectsSource &FireDust() { return _fireDust; }
  const TrackDrawPair &GetTrackMarks() const { return _trackMarks; }
  LightPointOnVehicle *GetCargoLight() const;
  void SetRpm(float rpm, float wanted) {
    _rpm = rpm;
    _rpmWanted = wanted;
  }
  void SetFireDustTime(float left, float invTotal) {
    _fireDustTimeLeft = left;
    _invFireDustTimeTotal = invTotal;
  }

protected:
  // Whether the hit point of the type's index is destroyed (damage 0.9 or
  // more); false for a type without it.
  bool HitDestroyed(int hitIndex) const;
  // A track, the engine or the hull destroyed.
  bool TracksOrHullDestroyed() const;
  // The collision damage of CrashDamage and HitBy, applied or collected.
  void CollisionDamage(DamageResult &result, EntityAI *other, float strength, const Vector3P &position, bool apply);

  float _enginePitchFactor = 1.0f;
  bool _brakeLatchReverse = false;
  bool _brakeLatchForward = false;
  bool _stoppedByBrake = false;
  bool _gearChanged = false;
  EffectsSource _fireDust;
  float _trackPhaseL = 0.0f;
  float _trackPhaseR = 0.0f;
  TrackDrawPair _trackMarks;
  Ref<LightPointOnVehicle> _cargoLight;
  float _thrustLWanted = 0.0f, _thrustRWanted = 0.0f;
  float _thrustL = 0.0f, _thrustR = 0.0f;
  float _turnSpeedWanted = 0.0f;
  int32_t _fullContactUntil = 0;

private:
  const TankType *_tankType = nullptr;
};
