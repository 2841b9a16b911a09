#pragma once
// The helicopter: a crewed air vehicle of a HelicopterType. Its rotor
// phases, rotor disc tilt, gear and cyclic positions are moved by the
// flight model and read by the model's animation sources.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/AirVehicles/planeOrHeli.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"

extern const ObjectClassToken HelicopterClassToken;

// The state of an AI helicopter's approach to a point.
enum AutopilotState : int32_t { AutopilotFar, AutopilotBrake, AutopilotNear, AutopilotAlign, AutopilotReached };
// "FAR", "BRAKE", "NEAR", "ALIGN", "REACHED" (archive, network and debug
// text).
const EnumNameEntry *AutopilotStateNames();
constexpr int32_t AutopilotStateCount = 5;

// The sums of one flight step: force and torque in model space until they
// are turned into world space, friction and angular friction in world
// space.
struct HelicopterStepSums {
  Vector3P force{0, 0, 0};
  Vector3P torque{0, 0, 0};
  Vector3P drag{0, 0, 0};
  Vector3P angularFriction{0, 0, 0};
};

class Helicopter : public PlaneOrHeli {
public:
  Helicopter(HelicopterType *type, Person *driver, bool fullCreate);
  ~Helicopter() override;

  size_t GetClassSize() const override { return sizeof(Helicopter); }
  const HelicopterType *Type() const { return static_cast<const HelicopterType *>(PlaneOrHeli::Type()); }

  // The gear position: 1 retracted, 0 down; always 0 for a type whose gear
  // does not retract.
  float GetGearValue() const override;
  // The stall value the head-up display warns of; 0 until the flight model
  // gives one (set from outside meanwhile).
  float GetStallValue() const override { return stallValue; }
  float stallValue = 0;

  // ---- save and network formats (helicopterTransfer.cpp) ----
  // The crewed vehicle's state, then the rotor, control and gear state; an
  // object-status archive (1 in the upper 16 bits of the version) only the
  // crewed vehicle's.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The crewed vehicle's items of the class, then the helicopter's own:
  // "rotorSpeed" in the creation (123), the pilot's state in the update
  // (105), the control wishes in the position update (106).
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // Each binds the base message's items, then the helicopter's of that
  // message to the members of the same names.
  static void BindCreateHelicopterFields(NetworkMessageFormat &format);
  static void BindUpdateHelicopterFields(NetworkMessageFormat &format);
  static void BindUpdatePositionHelicopterFields(NetworkMessageFormat &format);

  // ---- entity queries ----
  bool IsKindOf(const ObjectClassToken &token) const override;
  float GetRangeValue() const override { return 100.0f; }
  RString GetControlSchemeName() const override { return RString("Aircraft"); }
  float GetRotorSpeed() const override { return _rotorSpeed; }
  // Airborne while the land contact flag is clear.
  bool Airborne() const { return !GetLandContact(); }
  bool IsAirborne() const override { return !GetLandContact(); }
  float GetImpulseCoefficient() const override { return 0.3f; }
  bool IsModeAccepted(int mode) const { return mode != 0 && mode != 1; }
  bool IsPositionAccepted(const Vector3P &position) const { return true; }
  const char *GetKindName() const { return "Aircraft"; }
  bool IsMajorVehicle() const override { return true; }
  float GetSearchHeight() const { return 30.0f; }
  float GetSearchHeightMin() const { return 30.0f; }
  float GetSearchHeightMax() const { return 100.0f; }
  // Half the direction column of the orientation.
  Vector3P GetTrackingOffset() const { return Transform().Direction() * 0.5f; }
  bool CanAimAt() const { return true; }
  Vector3P GetDownDirection() const { return Vector3P(0, -1, 0); }
  int32_t GetManualFireAction() const { return 151; }
  // The model's centre of mass; the origin without a model.
  Vector3P GetCenterOfMass() const;
  // The world position of the model's centre of mass.
  Vector3P GetCenterPosition() const { return Transform().FastTransform(GetCenterOfMass()); }
  // The rotor's downwash changes the air flow around the helicopter.
  Vector3P AirFlowAt(const Vector3P &point, const Vector3P &vector) const override { return Downwash(point, vector); }
  // False once the engine hit point is destroyed.
  bool IsAbleToMove() const;
  // The player's aim axes, three times the action axes.
  void GetAimAxes(float &heading, float &dive) const override;
  // The crewed vehicle's sounds, in the helicopter's profiling scope.
  void Sound(bool inside, float deltaT) override;
  // The bank's sine of the orientation.
  float GetBankSine() const { return BankSine(Orientation()); }
  // Within radius + 40 m of the helicopter while its rotor turns.
  bool IsNearRunningEngine(const Vector3P &point, float radius) const;
  // The engine sound: frequency (1 - 0.1 x collective) x rotor speed x
  // the pitch factor, volume 1.
  float GetEngineSound(float &frequency) const override;
  // The wind sound: frequency 1, volume the speed against the top speed;
  // 0 for a type without a positive top speed.
  float GetEnvironmentSoundPars(float &frequency) const;
  // (1 - 0.1 x collective) x rotor speed x 10.
  float GetRPM() const override { return (1.0f - 0.1f * _mainRotor) * _rotorSpeed * 10.0f; }
  // Not with a badly damaged engine or tail rotor, less than 30 s of fuel,
  // or lying upside down; else the crewed vehicle's answer.
  bool CanMove() const override;
  // "on", "ils", "mgun", "missile"; none while the engine is off or while a
  // damaged avionics hit point makes the display drop out (more often the
  // more it is damaged). Flags: 1 on, 2 with the gear down, 4 with a
  // bullet weapon current, else 8 with any other loaded weapon current.
  const char *const *GetHUDConditions(int32_t &flags) const override;
  // Disabled once the total damage (capped at 1) exceeds 0.8.
  bool IsDisabled() const;

  // ---- damage and fuel ----
  // min(1.3 x tail rotor damage, 1) to the fourth power.
  float GetTailRotorDamage() const;
  // Fuel lost per second through the damaged hull.
  float GetFuelLeak() const;
  // The seconds of flight the fuel gives with the leak.
  float GetFuelTime() const;
  // The worst of hull, total and the two glass damages.
  float GetGlassDamage() const;
  // The largest of damage, tail rotor damage and the fuel need (1 with at
  // most 120 s of fuel left, 0 above 240 s).
  float GetServiceNeed() const;

  // ---- aerodynamics ----
  // The drag of the air speed v (model space) for the rotor factor x; a
  // type with a tilting rotor (flag) has a larger vertical and forward
  // drag.
  static Vector3P Drag(const Vector3P &v, float x, bool flag);
  // The rotor's downwash added to the vector a at the world point p.
  Vector3P Downwash(const Vector3P &p, const Vector3P &a) const;

  // ---- the flight model (helicopterSimulation.cpp) ----
  // One step: rotor, gear and controls follow the wishes, lift, cyclic,
  // tail rotor and weathervane torques, drag with wind and turbulence,
  // gravity, contacts, the motion, the burning wreck, the effects; then
  // the crewed vehicle's step.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The rotor is to stop, and the engine goes off.
  void EngineOff() override;
  // The contacts with static objects, terrain and water against the
  // predicted frame: pushes and friction into the world-space sums, the
  // frame and speed corrected, water damage and the crash report.
  void ContactStep(float deltaT, Matrix4P &predicted, const Vector3P &centre, HelicopterStepSums &sums,
                   SimulationImportance precision);
  // The rotor sections by the rotor speed, the gun's flash, the damage
  // textures by the glass damage, the crewed vehicle's animation, and the
  // bounds widened
  // for the turning blades.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // The radius the rotor's torques work with: the model's bounding radius,
  // the object's without a model.
  float RotorRadius() const;
  const HelicopterStepSums &GetLastSums() const { return _lastSums; }

  // ---- the pilot's wishes ----
  void SetRotorSpeedWanted(float value) { _rotorSpeedWanted = value; }
  void SetMainRotorWanted(float value) { _mainRotorWanted = value; }
  void SetBackRotorWanted(float value) { _backRotorWanted = value; }
  void SetCyclicForwardWanted(float value) { _cyclicForwardWanted = value; }
  void SetCyclicAsideWanted(float value) { _cyclicAsideWanted = value; }
  void SetRotorDiveWanted(float value) { _rotorDiveWanted = value; }
  void SetPilotGear(bool down) { _pilotGear = down; }
  float GetRotorSpeedWanted() const { return _rotorSpeedWanted; }
  float GetCyclicAsideWanted() const { return _cyclicAsideWanted; }
  float GetRotorDiveWanted() const { return _rotorDiveWanted; }

  // ---- the flight state ----
  float GetBackRotor() const { return _backRotor; }
  float GetCyclicForward() const { return _cyclicForward; }
  float GetCyclicAside() const { return _cyclicAside; }
  float GetRotorDive() const { return _rotorDive; }
  float GetGearsUp() const { return _gearsUp; }
  float GetRotorPosition() const override { return _rotorPosition; }
  const Vector3P &GetTurbulence() const { return _turbulence; }
  float GetRotorSpeedValue() const { return _rotorSpeed; }
  float GetMainRotor() const { return _mainRotor; }
  float GetRotorPitchFactor() const { return _rotorPitchFactor; }
  bool GetPilotGear() const { return _pilotGear; }
  EffectsSource &DustSource() { return _dustSource; }
  EffectsSource &WaterSource() { return _waterSource; }
  EffectsSource &DamageSource() { return _damageSource; }

  // ---- values of the animation sources ----
  // The main and tail rotor phases as fractions of a turn.
  float GetRotorHSource() const;
  float GetRotorVSource() const;
  // The tilt of the main and tail rotor discs from their neutral tilt.
  float GetRotorHDiveSource() const;
  float GetRotorVDiveSource() const;
  float GetCyclicForwardSource() const { return _cyclicForward; }
  float GetCyclicAsideSource() const { return _cyclicAside; }

protected:
  bool _missileRight = false;
  bool _rocketRight = false;
  bool _pilotGear = true;
  float _rotorPitchFactor = 1;
  float _rotorSpeed = 0;
  float _rotorSpeedWanted = 0;
  float _backRotor = 0;
  float _backRotorWanted = 0;
  float _mainRotor = 0;
  float _mainRotorWanted = 0;
  float _cyclicForwardWanted = 0;
  float _cyclicAsideWanted = 0;
  float _rotorDiveWanted = 0;
  Vector3P _lastAngVelocity{0, 0, 0};
  Vector3P _turbulence{0, 0, 0};
  int32_t _turbulenceTime = 0;
  EffectsSource _dustSource;
  EffectsSource _waterSource;
  EffectsSource _damageSource;
  float _rotorPosition = 0;
  float _backRotorPosition = 0;
  float _rotorDive = 0;
  float _gearsUp = 0;
  float _cyclicForward = 0;
  float _cyclicAside = 0;
  HelicopterStepSums _lastSums;
};

// The helicopter an AI unit or a player flies through an autopilot: the
// pilot states wishes (a model-space velocity, a heading, a height, a dive
// and a bank), which the autopilot turns into the flight model's control
// wishes.
class HelicopterAuto : public Helicopter {
public:
  HelicopterAuto(HelicopterType *type, Person *driver, bool fullCreate);

  size_t GetClassSize() const override { return sizeof(HelicopterAuto); }

  // ---- save and network transfer (helicopterTransfer.cpp) ----
  // The helicopter's state, then the pilot's wishes, the stop position,
  // mode and result, the approach state and the hover assistance; an
  // object-status archive only the base state.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Creation 123, update 105, position update 106; the crewed vehicle's
  // answer for the other classes.
  int32_t GetNMType(int32_t messageClass) const override;
  // The crewed vehicle's part, then the helicopter's items of the context's
  // class in its direction. A message of another data class is reported
  // and none of the helicopter's own items is moved; a received value that
  // is not finite, or an enumeration outside its table, leaves its member
  // as it was. Both answer a non-zero code. A receiver that is not yet in
  // the game (or takes the initial update) snaps the rotor speed and the
  // collective to the received wishes.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The crewed vehicle's error against the message, then the helicopter's
  // own items weighed; wishes that are not finite are reported and set to
  // 1000 before the position error is summed.
  float CalculateError(NetworkMessageContext &context) override;
  // The remote helicopter of a creation message with the sent rotor speed;
  // null when the message makes another entity (or nothing).
  static Ref<Entity> CreateFromMessage(NetworkMessageContext &context);

  // ---- the pilot's wishes ----
  AutopilotState GetAutopilotState() const { return _state; }
  float GetPilotHeight() const { return _pilotHeight; }
  float GetDefPilotHeight() const { return _defPilotHeight; }
  const Vector3P &GetPilotSpeed() const { return _pilotSpeed; }
  float GetPilotHeading() const { return _pilotHeading; }
  float GetPilotDive() const { return _pilotDive; }
  bool GetHoveringAutopilot() const { return _hoveringAutopilot; }
  // The wanted height and the size of the wanted velocity.
  bool GetAutopilotWanted(float &altitude, float &speed) const override {
    altitude = _pilotHeight, speed = _pilotSpeed.Size();
    return true;
  }
  void SetPilotWishes(float height, const Vector3P &speed) { _pilotHeight = height, _pilotSpeed = speed; }

  // ---- the AI pilot (helicopterPilot.cpp) ----
  // One AI step of the pilot brain: the autopilot switches reset, the
  // attack run kept or given up, the stop position updated, then one of
  // the stopping, attack-run, formation-leader or formation-member
  // branches; collision avoidance and its height limits; and, unless the
  // approach took the wishes over, the forward speed and heading wishes
  // from the speed wish and the steering point.
  void AIPilot(AIBrain *unit, float deltaT) override;
  // One step of the approach to the world point moving at the velocity
  // along the direction: far, brake, near, align and reached set the
  // speed, heading, height, dive and bank wishes and the next state. A
  // point, velocity or direction that is not finite changes nothing.
  void Approach(const Vector3P &target, const Vector3P &targetSpeed, const Vector3P &targetDirection);
  // Head-on aircraft predicted within 4 s raise or lower the height
  // limits for 10 s; one predicted nearer than the safe radius stops the
  // helicopter. Only airborne, with a turning rotor and a driver brain not
  // in planning mode 3.
  void AvoidCollisions();
  // The forward wish limited where the ground here or 3 s ahead rises into
  // the clearance (m): none at all once it reaches 10 m into it.
  void LimitSpeedByTerrain(float clearance);
  // The heading against the horizontal velocity, and a slight nose-up dive.
  void Brake();
  // The wanted height counts above the surface (true) or absolute; the
  // value is converted by the surface height when the way changes.
  void SetHeightAboveSurface(bool above);
  // The wanted height the in-game display shows: the default flying height
  // while it counts above the surface, else the wanted height less the
  // helicopter's own height.
  float GetWantedHeight() const;
  // The stop position moved: the approach starts again from far.
  void OnStopPositionChanged() override { _state = AutopilotFar; }
  // While the player is suspended the helicopter hovers where it is.
  void SuspendedPilot(AIBrain *unit, float deltaT) override;
  // A driver simulated elsewhere: the dive override 1 (none that acts).
  void RemotePilot(float deltaT) override { _diveOverride = 1; }
  // The stop position while stopping for something, else the crewed
  // vehicle's prediction.
  Vector3P PredictPosition() const override;
  // Never while in the air more than 5 m above the road surface; else the
  // crewed vehicle's rule.
  bool CanLeaveStopped() const override;
  // The engine counts as on with the rotor wanted above half speed, and as
  // turning while the rotor is wanted or still turns above 0.05.
  bool IsEngineOn() const override { return _rotorSpeedWanted > 0.5f; }
  bool IsEngineTurning() const override { return _rotorSpeedWanted > 0.05f || _rotorSpeed > 0.05f; }
  // With fuel: the rotor wanted at full speed and the engine on.
  void EngineOn() override;
  // The crew's engine-off requests leave the AI helicopter's engine
  // running; the user action stops the rotor (Helicopter::EngineOff).
  void EngineOff() override {}
  void EngineOffAction() override { Helicopter::EngineOff(); }
  // Put into flight: engine and rotor at full speed, collective 0.7, gear
  // up, no contacts, awake, at the default height, which it answers.
  float StartInFlightAhead() override;
  void SetFlyingHeight(float height) override { _defPilotHeight = height; }
  // A badly damaged helicopter (0.7) under a commander in combat (above 3)
  // has its crew bail out within 1 to 3 s; then the crew's damage.
  void DamageCrew(EntityAI *killer, float damage, const RString &ammo) override;
  // The entity's text, the forward wish (km/h) and collective wish, and the
  // approach state unless near.
  RString DebugText() const override;

  Time GetPilotAvoidHigh() const { return _pilotAvoidHigh; }
  float GetPilotAvoidHighHeight() const { return _pilotAvoidHighHeight; }
  Time GetPilotAvoidLow() const { return _pilotAvoidLow; }
  float GetPilotAvoidLowHeight() const { return _pilotAvoidLowHeight; }
  int32_t GetSweepPhase() const { return _sweepPhase; }
  Time GetSweepPhaseUntil() const { return _sweepPhaseUntil; }
  Target *GetSweepTarget() const { return _sweepTarget.GetLink(); }
  const Vector3P &GetSweepDirection() const { return _sweepDirection; }
  float GetDiveOverride() const { return _diveOverride; }
  float GetBankOverride() const { return _bankOverride; }
  bool GetHeightAboveSurface() const { return _heightAboveSurface; }

  // ---- the autopilot (helicopterAutopilot.cpp) ----
  // The abandoned wreck winds down; else the pilot's wishes become the
  // control wishes, then the crew's heads, the flight model and the
  // simulation step lengths.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // Lowers clearance to the smallest height of the segment from-to above
  // the top of a nearby obstacle.
  void ObstacleClearance(const Vector3P &from, const Vector3P &to, float &clearance) const;
  // How far ahead (s) the attitude is predicted: mass / 3000 within 1-1.5.
  static float LookAheadTime(float mass);

  // ---- manual control and weapons (helicopterControl.cpp) ----
  // The player's flying: automatic gear, climb-rate collective, direct
  // cyclic and tail rotor, or with the hover assistance a wanted velocity.
  void KeyboardPilot(AIBrain *unit, float deltaT) override;
  // "AutoHover" and "AutoHoverCancel" switch the hover assistance.
  bool PerformAction(Action *action, AIBrain *unit) override;
  // The seat moves, the manual fire and the hover assistance have menu
  // texts without arguments; the rest are the armed entity's.
  bool GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const override;
  // The hover assistance action for the player's driver, then the crewed
  // vehicle's actions.
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;
  // Ejects the unit, by parachute more than 30 m above the surface.
  using Transport::EjectCrew;
  void EjectCrew(AIBrain *unit, const Vector3P &offset) override;
  // The model-space point the weapon's next shot leaves from.
  Vector3P GetWeaponPosition(const TurretContext &context, int weapon) const override;
  // Makes the slot's shot: a guided missile from the model's missile proxy
  // of its index, else guided missiles and rockets alternate between
  // their left and right launch points; the gun fires from the turret (or
  // the type's gun point); the laser designator is switched. A remote
  // report for a missile, a rocket or the laser, and ammunition without a
  // kind, make nothing; any other kind is reported. The report (when
  // given) gets the helicopter's position, the fire's detectability and
  // the shot's direction.
  bool CreateShot(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool remoteReport,
                  FireReport *report = nullptr);
  bool LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                    bool launch) override;
  // The gun's smoke, flash light and flash phase while the camera is in
  // range, then the entity's per-shot step.
  void FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch) override;
  // Where to aim the slot at the record: the record itself for a guided
  // missile, the laser or a slot without ammunition; else led by the
  // relative speed over the flight time plus 0.25 s and raised by the
  // drop (LeadAimPoint). The lead time is the flight time. A slot below 0
  // is the first; false without weapons, without the record's object or
  // when the gunner may not aim at it.
  bool CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data, const Target *target,
                            bool exact) const override;
  // From the weapon's world position (the turret's gun point, else the
  // type's gun point) to that aim point.
  bool CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction, AimPositionData &data,
                             const Target *target, bool exact) override;
  // Selects the slot and turns the turret (if any) along the world
  // direction; a turret that moves wakes the helicopter. A slot below 0
  // is the first; false without weapons.
  bool AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) override;
  bool AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) override;
  // Aims with lead at the record, which becomes the fire state's target.
  bool AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) override;
  // A turret weapon (any kind but missiles and rockets, on a turret) points
  // along the turret: its wanted direction, and its gun direction through
  // the turret transform, in the world; every other weapon along the
  // helicopter.
  Vector3P GetWeaponAimDirection(const TurretContext &context, int weapon) const override;
  Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const override;
  // The turret's weapon centre; the origin without a turret.
  Vector3P GetWeaponCenter(const TurretContext &context) const override;
  // The fire quality at the record, 0..1: 0 without its object, a loaded
  // magazine, or a gunner unit that knows the record. A guided missile by
  // its cone; an unguided missile by the predicted miss against the
  // target's size and the splash; other kinds 1 when the predicted miss
  // lies within the allowed one, else 0. Estimated aims are weakened by a
  // poor line of fire.
  float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) override;
  // Fires the slot at the target: not while the network client holds
  // shots back, for a bad slot, a slot not ready, a crew position that may
  // not fire, without a magazine or when no shot is made; the shot is
  // booked.
  bool Fire(const TurretContext &context, int slot, Object *target) override;
  // The AI's fire step of the holder: a missing or dropped fire target
  // clears the fire state; else it is aimed at and, when the weapon is
  // ready and not held by manual fire, shot at (PlaneOrHeli::AIShootAt);
  // a target that cannot be shot gives way to the first enemy of the
  // brain's list that can.
  void AIFire(const TurretContext &context);
  // The fire quality of a guided missile at a model-space offset: 0 within
  // 50 m ahead, outside the 45-degree cone or below 0.5; else the smaller
  // of 1 - |x| / z and 1 - |y| / z.
  static float GuidedMissileAimQuality(const Vector3P &offset);
  // A fire quality of 0.1 or more weakened by a poor view of the target
  // (visibility 0 halves it); estimated aims only.
  static float FireVisibilityQuality(float quality, float visibility, bool exact);
  // How well a fixed forward weapon can aim along a model direction:
  // 0 upward or more than about 14 degrees down, else 1 - 4 d.y / |d.xz|.
  static float ElevationAimFactor(const Vector3P &direction);
  // Every target is equally easy to aim at; switching weapons costs 0.25.
  static float TargetAimFactor(bool currentWeapon, float &switchCost);
  // The lead aim point for an unguided shot at P moving at targetSpeed:
  // flight time from the shot speed (initial speed + the forward part of
  // the relative speed, none without a magazine type), plus 0.25 s, and
  // the drop. A shot speed below 0.1 m/s counts as no flight time.
  static Vector3P LeadAimPoint(const Vector3P &target, const Vector3P &targetSpeed, const Vector3P &position,
                               const Vector3P &ownSpeed, bool hasMagazineType, float initSpeed,
                               float forwardRelativeSpeed, float *flightTime = nullptr);

protected:
  // The driver's brain is alive (life state 0, 4 or 5).
  virtual bool IsPilotPresent() const;
  // A driver sits in the seat and is not destroyed.
  virtual bool HasActiveDriver() const;
  // The surface height (above water) under a point.
  virtual float AutopilotSurfaceY(const Vector3P &point) const;
  // Steps of the autopilot: the control wishes of one step from the
  // pilot's wishes.
  void AutopilotWishes(float deltaT);
  // The simulation step lengths for the current state.
  void SetAutopilotSteps();

  // The lowest y of the model's geometry level (0 without one).
  virtual float PilotGeometryBottom() const;
  // The road surface height under the point (0 without a landscape).
  virtual float PilotRoadSurfaceY(const Vector3P &point) const;
  // The attack run's step (branch of AIPilot): the heading offset and the
  // speed wish it asks for.
  void SweepPilot(AIBrain *unit, float vmax, float &heading, float &speed);
  // The formation leader's speed wish towards its path and waypoints.
  void LeaderSpeed(AIBrain *unit, float vmax, float heading, float combat, float &speed);
  // The stopping branch; false when the pilot left the vehicle and the
  // step ends at once. taken tells whether the approach took over.
  bool StopPilot(AIBrain *unit, bool &taken, float &speed);

  // Autopilot switches and direct wishes; an override of magnitude 1 or
  // more (10) means none.
  bool _heightAboveSurface = true;
  bool _climbControl = false;
  bool _preciseControl = false;
  float _diveOverride = 10;
  float _bankOverride = 10;

  // Wanted velocity in model space, m/s.
  Vector3P _pilotSpeed{0, 0, 0};
  // Wanted heading, radians, world.
  float _pilotHeading = 0;
  // The manual pilot's dive wish.
  float _pilotDive = 0;
  // Wanted height, m.
  float _pilotHeight = 2.5f;
  // Default flying height, m.
  float _defPilotHeight = 50;
  // Which wishes the autopilot holds: height, velocity, heading.
  bool _pilotHeightHelper = true;
  bool _pilotSpeedHelper = true;
  bool _pilotDirHelper = true;
  // The hover assistance of a player pilot.
  bool _hoveringAutopilot = false;
  // Bank and dive wishes the autopilot produces.
  float _bankWanted = 0;
  float _diveWanted = 0;
  AutopilotState _state = AutopilotFar;
  // Until these times the wanted height is held at or above the high
  // limit, at or below the low one (collision avoidance).
  Time _pilotAvoidHigh{Time::EarliestMs};
  float _pilotAvoidHighHeight = 0;
  Time _pilotAvoidLow{Time::EarliestMs};
  float _pilotAvoidLowHeight = 100000;
  // The attack run: phase (0 run-out, 2 attack, 3 pass), when it is given
  // up, its target and the offset to the aim point when the pass began.
  int32_t _sweepPhase = 0;
  Time _sweepPhaseUntil;
  LLink<Target> _sweepTarget;
  Vector3P _sweepDirection{0, 0, 0};
};
