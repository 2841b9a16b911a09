#pragma once
// The airplane: a crewed air vehicle of an AirplaneType. Its control
// surfaces, gear, flaps, cabin, propeller and thrust nozzle positions are
// moved by the flight model and read by the model's animation sources.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/AirVehicles/planeOrHeli.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/soundSystem.hpp"

class ParamArchive;

extern const ObjectClassToken AirplaneClassToken;

// The sums of one flight step: force, torque and drag, in model space
// while the aerodynamics add to them and in world space from the contacts
// on; the angular friction is always in world space.
struct AirplaneStepSums {
  Vector3P force{0, 0, 0};
  Vector3P torque{0, 0, 0};
  Vector3P drag{0, 0, 0};
  Vector3P angularFriction{0, 0, 0};
};

class Airplane : public PlaneOrHeli {
public:
  Airplane(AirplaneType *type, Person *driver, bool fullCreate);
  ~Airplane() override;

  size_t GetClassSize() const override { return sizeof(Airplane); }
  const AirplaneType *Type() const { return static_cast<const AirplaneType *>(PlaneOrHeli::Type()); }

  // ---- entity overrides ----
  bool IsKindOf(const ObjectClassToken &token) const override;
  float GetRangeValue() const override { return 200.0f; }
  RString GetControlSchemeName() const override { return RString("Aircraft"); }
  float GetFlapsPosition() const override { return _flaps; }
  // The crewed vehicle's state, then the flight state; a reduced archive
  // (0x10000 in the upper 16 bits of the version) only the base state.
  // Loaded values out of their range or not finite take the key's default.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The servo sound of moving gear and flaps, then the crewed vehicle's
  // sounds.
  void Sound(bool inside, float deltaT) override;
  void UnloadSound() override;

  // ---- presentation, sounds and queries (airplaneNetwork.cpp) ----
  // Hides the moving propeller while the propeller turns below full speed,
  // else the still one; shows the gun's flash with its variant while the
  // last flash is recent, else hides it; then the crewed vehicle's
  // animation.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // Airborne unless touching land.
  bool IsAirborne() const override { return !GetLandContact(); }
  // The crewed vehicle's engine vibration, then the stall shake: 7.0, the
  // stall factor x 0.25, and 0.6, 0.6.
  void GetForceFeedback(ForceFeedbackValues &values) const override;
  // Within radius + 40 m of the airplane while the engine turns (rpm above
  // 0.01).
  bool IsNearRunningEngine(const Vector3P &point, float radius) const;
  // The flow plus the jet wash behind (or below) the nozzle within 40 m.
  Vector3P AdjustAirFlow(const Vector3P &position, const Vector3P &flow) const override;
  float GetEngineRpm() const override { return _rpm; }
  float GetGearValue() const override { return GetGearSource(); }
  // Where targets are tracked from: 4 x the direction.
  Vector3P GetTrackingOffset() const { return Orientation().Direction() * 4.0f; }
  // Whether the direction lies within 30 degrees of the airplane's.
  bool CanAimAt(const Vector3P &direction) const;
  static constexpr float AimPriority = 10.0f;
  float GetStallWarning() const { return GetStallFactor(); }
  // The shortcut of the manual-fire action (the user action of the name).
  static constexpr int32_t ManualFireUserAction = 151;
  // The engine sound: volume thrust + 0.5, frequency that volume x rpm x
  // the engine factor.
  float GetEngineSound(float &frequency) const override { return GetEngineSoundPars(frequency); }
  float GetEngineSoundPars(float &frequency) const;
  // The wind sound: frequency 1, volume the speed against the top speed;
  // 0 for a type without a positive top speed.
  float GetEnvironmentSoundPars(float &frequency) const;
  // The aiming axes of the player's input (right against left, up against
  // down), tripled.
  void GetAimAxes(float &heading, float &dive) const override;
  // The status bits of the head-up display's conditions: 0 and no names
  // while the engine is off; else bit 0, bit 1 with the gear wanted down,
  // and for a current weapon bit 2 (bullets) or bit 3 (other ammunition).
  // The names are the air vehicles' shared table.
  const char *const *GetHUDConditions(int32_t &flags) const override;

  // ---- network formats (airplaneNetwork.cpp) ----
  // The update (103): the crewed vehicle's items, then the eight airplane
  // items; the position update (104): the entity's position items, then the
  // seven control items; other classes as the crewed vehicle. Each item is
  // bound to the message member of the same name after the base's.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);

  // ---- values of the animation sources ----
  // The gear position for a type whose gear retracts, else 0.
  float GetGearSource() const;
  float GetFlapsSource() const { return _flaps; }
  float GetElevatorSource() const { return _elevator; }
  // The propeller angle as a fraction of a turn.
  float GetRotorSource() const;
  float GetRudderSource() const { return _rudder; }
  // The upper and lower aileron halves, which open apart as air brakes.
  float GetAileronTSource() const;
  float GetAileronBSource() const;
  // The angle of attack of the model-space speed.
  float GetAoaSource() const;
  float GetAileronSource() const { return _aileron; }
  float GetSpeedBrakeSource() const { return _brake; }
  float GetWheelSource() const { return _wheelPhase; }
  // The cabin cover's angle in the model's units: 15 closed, 0 open.
  float GetCabinSource() const { return (1.0f - _cabinPos) * 15.0f; }
  float GetThrustVectorSource() const { return _thrustVector; }
  // The nose wheel follows the rudder, less as the speed grows, and not at
  // all above 25 m/s.
  float GetNoseWheelTurnSource() const;

  // ---- the flight model (airplaneSimulation.cpp) ----
  // One step: the controls and the engine follow the pilot's wishes, the
  // aerodynamic forces and the contacts move the body, the effects and the
  // gun smoke run; then the crewed vehicle's step. deltaT may be 0 (no
  // contacts then).
  void Simulate(float deltaT, SimulationImportance precision) override;
  // How far the wing is stalled, 0..1: 0 on the ground; from the angle of
  // attack (10 to 25 degrees) and the forward speed against the stall
  // speed; a vectored nozzle lowers both.
  float GetStallFactor() const;
  // The angle of attack of the model-space speed.
  float AngleOfAttack() const { return AngleOfAttackFrom(GetModelSpeed()); }
  // The altitude factor at a height: 1 up to "altFullForce", 0 above
  // "altNoForce", linear between.
  float AltitudeFactor(float height) const;
  // The aerodynamic part of a step in model space: thrust and its vector,
  // lift, hover control, nose wheel, roll, pitch, stall, rudder, damping,
  // weathervane and drag; the angular friction starts at twice the angular
  // momentum. Reads the current controls and speeds.
  AirplaneStepSums FlightForces() const;
  // The contacts with objects, terrain and water against the predicted
  // frame (airplaneContacts.cpp): forces and friction added to the world
  // space sums, the frame and speed corrected, the contact flags, gear
  // damage and the crash report.
  void ContactStep(float deltaT, Matrix4P &predicted, AirplaneStepSums &sums);
  // The gun mount follows its wanted elevation and turn at limited rates,
  // within the type's limits (airplanePilot.cpp).
  void MoveGun(float deltaT);
  float GetGunXRot() const { return _gunXRot; }
  float GetGunYRot() const { return _gunYRot; }
  void SetGunWanted(float elevation, float turn) {
    _gunXRotWanted = elevation;
    _gunYRotWanted = turn;
  }

  // ---- the pilot's wishes ----
  void SetThrustWanted(float thrust) { _thrustWanted = thrust; }
  void SetElevatorWanted(float value) { _elevatorWanted = value; }
  void SetAileronWanted(float value) { _aileronWanted = value; }
  void SetRudderWanted(float value) { _rudderWanted = value; }
  void SetThrustVectorWanted(float value) { _thrustVectorWanted = value; }
  void SetPilotGear(bool down) { _pilotGear = down; }
  void SetPilotFlaps(int flaps) { _pilotFlaps = flaps; }
  void SetPilotBrake(float brake) { _pilotBrake = brake; }
  void SetOpenCabin(bool open) { _openCabin = open; }
  void SetVtolMode(bool on) { _vtolMode = on; }

  // ---- the flight state ----
  float GetThrust() const override { return _thrust; }
  float GetThrustWanted() const { return _thrustWanted; }
  float GetRpm() const { return _rpm; }
  float GetRotorSpeed() const override { return _rotorSpeed; }
  float GetRotorPosition() const override { return _rotorPosition; }
  float GetElevator() const { return _elevator; }
  float GetAileron() const { return _aileron; }
  float GetRudder() const { return _rudder; }
  float GetElevatorWanted() const { return _elevatorWanted; }
  float GetAileronWanted() const { return _aileronWanted; }
  float GetFlaps() const { return _flaps; }
  float GetGearsUp() const { return _gearsUp; }
  bool GetGearDamage() const { return _gearDamage; }
  float GetBrake() const { return _brake; }
  float GetPilotBrake() const { return _pilotBrake; }
  float GetCabinPos() const { return _cabinPos; }
  float GetThrustVector() const { return _thrustVector; }
  float GetServoVolume() const { return _servoVolume; }
  void SetServoVolume(float volume) { _servoVolume = volume; }
  AbstractWave *GetServoSound() const { return _servoSound.GetRef(); }
  // 1 - 0.05 x a random number in [0, 1), drawn at construction.
  float GetIndividualFactor() const { return _individualFactor; }
  bool GetPilotGear() const { return _pilotGear; }
  int32_t GetPilotFlaps() const { return _pilotFlaps; }
  bool GetVtolMode() const { return _vtolMode; }
  float GetThrustVectorWanted() const { return _thrustVectorWanted; }
  float GetWheelSpeed() const { return _wheelSpeed; }
  const Vector3P &GetLastAngVelocity() const { return _lastAngVelocity; }
  // 2.5 times the roughness and the dust of the surface last touched.
  float GetSurfaceRoughness() const { return _surfaceRoughness; }
  float GetSurfaceDust() const { return _surfaceDust; }

  // ---- the effect sources ----
  EffectsSource &LeftDust() { return _leftDust; }
  EffectsSource &RightDust() { return _rightDust; }
  EffectsSource &DamageEffects() { return _damageEffects; }
  EffectsSource &ThrustDust() { return _thrustDust; }
  EffectsSource &ThrustWater() { return _thrustWater; }

protected:
  Ref<AbstractWave> _servoSound;
  bool _pilotGear = true;
  bool _gearDamage = false;
  bool _openCabin = false;
  bool _vtolMode = false;
  // 0..2.
  int32_t _pilotFlaps = 0;
  float _pilotBrake = 1;
  float _individualFactor = 1;
  // Smoothed level of gear and flap motion.
  float _servoVolume = 0;
  float _rpm = 0;
  float _thrust = 0;
  float _thrustWanted = 0;
  float _rotorSpeed = 0;
  float _elevatorWanted = 0;
  float _rudderWanted = 0;
  float _aileronWanted = 0;
  float _thrustVectorWanted = 0;
  float _wheelSpeed = 0;
  Vector3P _lastAngVelocity{0, 0, 0};
  float _surfaceRoughness = 0;
  float _surfaceDust = 0;
  EffectsSource _leftDust;
  EffectsSource _rightDust;
  EffectsSource _damageEffects;
  EffectsSource _thrustDust;
  EffectsSource _thrustWater;
  // Gear position: 1 retracted, 0 down.
  float _gearsUp = 0;
  float _flaps = 0;
  float _elevator = 0;
  float _rotorPosition = 0;
  float _rudder = 0;
  float _brake = 0;
  float _aileron = 0;
  // 1 open.
  float _cabinPos = 0;
  // The nozzle angle as a fraction of 90 degrees.
  float _thrustVector = 0;
  float _wheelPhase = 0;
  // The gun mount (moved by the gun step).
  float _gunYRot = 0, _gunYRotWanted = 0, _gunXRot = 0, _gunXRotWanted = 0, _gunXSpeed = 0, _gunYSpeed = 0;
};

// The airplane of an AI pilot: the pilot's wishes, the avoidance of high
// and low ground, the throttle inputs and the flight phase.
class AirplaneAuto : public Airplane {
public:
  AirplaneAuto(AirplaneType *type, Person *driver, bool fullCreate);

  size_t GetClassSize() const override { return sizeof(AirplaneAuto); }
  // Airplane's state, then the pilot's: flight phase, airports, the
  // avoidance times and heights and the stop position, mode and result.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The flight phases of the pilot, 0 parked .. 11.
  static constexpr int32_t PlaneStateCount = 12;

  int32_t GetPlaneState() const { return _planeState; }
  void SetPlaneState(int32_t state) { _planeState = state; }
  int32_t GetHomeAirport() const { return _homeAirport; }
  void SetHomeAirport(int32_t airport) { _homeAirport = airport; }
  int32_t GetLandAtAirport() const { return _landAtAirport; }

  // ---- damage, commands, crew hooks (airplanePilot.cpp) ----
  // A damage of 0 or less repairs the gear.
  void SetDamage(float damage) override;
  // The damage set with its effects; below 0.25 the gear is repaired.
  void SetTotalDamage(float damage);
  // The thrust wish drops, then the engine stops.
  void EngineOff() override;
  // Flying along the direction at max(landing speed, 0.66 x top speed):
  // engine on, gear up, flaps in, state 2; returns the flying height.
  float StartInFlight(const Vector3P &direction) override;
  float StartInFlightAhead() override { return StartInFlight(Transform().Direction()); }
  void SetFlyingHeight(float height) override { _defPilotHeight = height; }
  // The AI pilot in states 2-6 lands at the airport (state 3); a player's
  // airplane ignores it, as it ignores the cancel.
  void LandAt(int airport) override;
  void AssignToAirport(int airport) override { _homeAirport = airport; }
  void CancelLandAt() override;
  // A type whose cabin opens opens it and lets the unit move only once it
  // is open; the finished move closes it (a get-in parks the airplane).
  bool PrepareGetOut(AIBrain *unit) override;
  void GetOutFinished(AIBrain *unit) override;
  bool PrepareGetIn(GetInPosition position, Turret *turret, int cargoIndex) override;
  void GetInFinished(GetInPosition position, Turret *turret, int cargoIndex) override;
  // Land around and ahead of the airplane, and for a weak seat also slow
  // on the ground or high enough in the air.
  bool CanEject() const override;
  // The crew may leave only on the ground and slowly (more slowly for a
  // player with the engine running); then the crewed vehicle's answer.
  bool CanLeaveStopped() const override;
  // A stopped or low, weakly ejecting airplane lets the unit out normally;
  // otherwise the person is shot out at the type's eject speed.
  using Transport::EjectCrew;
  void EjectCrew(AIBrain *unit, const Vector3P &offset) override;
  // The player's landing: automatic (10) with the runway in reach, else
  // the pattern (3); the cancel returns to flying.
  void LandAction() override;
  void CancelLandAction() override;
  void OnStopPositionChanged() override { _vtolLandPhase = 2; }
  // The manual pilot: the player's user actions become wishes.
  void KeyboardPilot(AIBrain *unit, float deltaT) override;

  // ---- manoeuvres (airplanePilot.cpp) ----
  // The airport to land at: the ordered one, else the home airport (-1:
  // none; the world takes the nearest for an index it does not hold).
  int32_t GetTargetAirport() const;
  // Whether the nearest runway can be landed on from here: distance,
  // height, speed, approach cone and heading (looser when not strict).
  bool CanLandOnRunway(bool strict) const;
  // The final approach along the landing approach: heading, bank, pitch,
  // thrust and brake wishes, the wave-off checks; the next plane state.
  int32_t LandingApproach(const Vector3P &ilsPosition, const Vector3P &ilsDirection, float &bank, float heading,
                          float &pitch, bool &thrustSet, bool &brakeSet);
  // The hover approach of a vertical-flight type to a stop position.
  void VtolApproachStop(float deltaT, const Vector3P &target, const Vector3P &stopDirection);
  // Where a damaged airplane flies: the target airport, or when badly
  // damaged the safest land ahead by the side's exposure.
  void FindEscapePoint(Vector3P &point, const AIBrain *brain) const;
  // Height limits and a slower speed against aircraft on a collision
  // course.
  void AvoidCollisions();
  void AutoFlaps();
  void AutoGear(bool allowDown);

  // ---- the pilot step (airplaneAutopilot.cpp) ----
  // The AI decision of one step: plane state, where to go, how fast and
  // how high.
  void AIPilot(AIBrain *unit, float deltaT) override;
  // The autopilot turns the wishes into controls, then the flight model.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // Follows a taxi path: 0 arrived, 1 blocked, 2 moving.
  int Taxi(const AutoArray<Vector3P> &path);
  // Taxi to the runway, or back to parking; true when finished.
  bool TaxiToRunway();
  bool TaxiFromRunway();
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;
  RString DebugText() const override;
  // A badly hurt driver in a fight makes the crew bail out soon.
  void OnHitReaction(float damage, EntityAI *source) override;

  // ---- the pilot's wishes ----
  float GetPilotSpeed() const { return _pilotSpeed; }
  float GetPilotHeading() const { return _pilotHeading; }
  float GetPilotHeight() const { return _pilotHeight; }
  int32_t GetVtolLandPhase() const { return _vtolLandPhase; }

  // ---- actions and lights (airplaneNetwork.cpp) ----
  // The airplane's actions (landing, hover, gear, flaps, seat changes,
  // manual fire) have no text arguments; others as the AI entity's.
  bool GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const override;
  // Hover, gear and flaps wishes; the other actions as the crewed
  // vehicle's.
  bool PerformAction(Action *action, AIBrain *unit) override;
  // Off while the gear of a type whose lights sit on it is retracting;
  // else the light switch.
  bool IsLightOn() const override;

  // ---- weapons (airplaneWeapons.cpp) ----
  // The gun is fixed: its direction relative to the airplane is the
  // type's gun direction, and the gun mount angles only decide whether
  // AimWeapon reports the gun on its line.
  // Where to aim the slot at the record: the record itself for a guided
  // missile or a slot without ammunition; else led by the relative speed
  // over the flight time of a shot along the gun and raised by its drop
  // (none for a shot without speed along the line). A slot below 0 is the
  // first; false without weapons, without the record's object or when the
  // gunner may not aim at it.
  bool CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data, const Target *target,
                            bool exact) const override;
  // From the type's gun point (world space) to that aim point.
  bool CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction, AimPositionData &data,
                             const Target *target, bool exact) override;
  // Selects the slot and turns the gun mount's wishes towards the world
  // direction within its limits (a wish that moves wakes the airplane).
  // True for a guided missile; for the other weapons while the limits cut
  // the angles by less than 0.001 in total; false without ammunition or
  // weapons.
  bool AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) override;
  bool AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) override;
  // Aims with lead at the record, which becomes the fire state's target.
  bool AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) override;
  // Unguided missiles along the launch direction (the model's forward
  // axis), bullets along the gun; everything else along the airplane.
  Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const override;
  // The fire quality at the record, 0..1 (weakened by poor visibility for
  // estimated aims): a guided missile with thrust by its cone more than
  // 100 m ahead; a bomb by where it falls; other shots by the predicted
  // miss; a miss within the tolerance gives the full quality, falling to 0
  // at twice the tolerance. 0 without the record's object, a gunner unit
  // that knows it, or a loaded magazine.
  float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) override;
  // The attack cost of the record goes to cost: by the distance (none at
  // 1000 m, up to 30), 15 more the further it lies off the nose, 0.25
  // more for a slot other than the current one. Always answers 1.
  float TargetAimFactor(const TurretContext &context, int weapon, float &cost, const Target *target) const;
  // Fires the slot at the target: not while the simulation is suspended,
  // for a bad slot, a slot not ready, a crew position that may not fire,
  // without a magazine or when no shot is made; the shot is booked.
  bool Fire(const TurretContext &context, int slot, Object *target) override;
  // Makes the slot's shot: unguided missiles alternate between the rocket
  // points, a guided missile leaves from its proxy (or as a rocket without
  // one), a bullet from the gun point (the caller's model-space muzzle
  // point in a remote pass). A remote pass makes no missile; ammunition
  // without a kind makes nothing; any other kind is reported. The report
  // (when given) gets the airplane's position, the fire's detectability
  // and the shot's direction.
  bool CreateShot(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool remote,
                  FireReport *report = nullptr, const Vector3P *remoteMuzzle = nullptr);
  bool LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                    bool launch) override;
  // The gun's smoke, flash light and flash phase while the camera is in
  // range, then the entity's per-shot step.
  void FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch) override;
  // The AI's fire step of the holder: the fire target is aimed at and shot
  // at (PlaneOrHeli::AIFireAtTarget).
  void AIFire(const TurretContext &context);
  bool GetRocketSide() const { return _rocketSide; }

  // ---- network transfer (airplaneNetwork.cpp) ----
  // Update 103, position update 104; the crewed vehicle's answer for the
  // other classes (creation 65, damage 121).
  int32_t GetNMType(int32_t messageClass) const override;
  // The crewed vehicle's part, then the airplane's items of the context's
  // class in its direction. A message of another data class is reported
  // and none of the airplane's own items is moved; a received flap setting,
  // flight phase, stop mode or stop result outside its range, or a value
  // that is not finite, leaves its member as it was. Both answer a
  // non-zero code.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The crewed vehicle's error against the message, then the airplane's
  // own items weighed.
  float CalculateError(NetworkMessageContext &context) override;

protected:
  // The state 3-8 legs towards the runway of the target airport.
  void LandingPattern(float &bank, float &pitch, bool &bankSet, bool &pitchSet, bool &thrustSet, bool &brakeSet);
  // The wreck on land: engine off, brake, thrust and revolutions fade.
  bool SimulateAbandoned(float deltaT, SimulationImportance precision);
  // The wishes into control inputs (steps 2-8 of the simulation).
  void Autopilot();
  // The state 2 leg: follow the waypoint, the leader or escape.
  void FlyMission(AIBrain *unit);
  // The height above the surface (or the sea) under the airplane.
  float HeightAboveSurface() const;
  // The obstacle hold of the taxi (ms).
  Time _taxiHoldUntil{Time::EarliestMs};
  float _taxiSpeedLimit = 1e10f;
  Time _taxiLimitUntil{Time::EarliestMs};
  // The airplane's own random phase of the escape swing, drawn on first
  // use (negative until then).
  float _escapePhase = -1;

  float _pilotSpeed = 0;
  float _pilotClimb = 0;
  float _pilotSide = 0;
  float _pilotHeading = 0;
  float _pilotHeight = 0;
  float _defPilotHeight = 100;
  Time _pilotAvoidHigh{Time::EarliestMs};
  float _pilotAvoidHighHeight = 0;
  Time _pilotAvoidLow{Time::EarliestMs};
  float _pilotAvoidLowHeight = 100000;
  // Kept for the pilot; saved nowhere.
  float _pilotSpare = 0;
  float _smoothing = 0.5f;
  bool _speedControl = true;
  bool _headingControl = true;
  bool _heightControl = true;
  bool _brakeControl = true;
  Time _throttleKeysTime{Time::EarliestMs};
  Time _throttleAxisTime{Time::EarliestMs};
  float _throttleKeysLast = 3.4028235e38f;
  float _throttleAxisLast = 3.4028235e38f;
  bool _keysSpeedUp = false;
  bool _keysSlowDown = false;
  float _thrustFactor = 1;
  int32_t _planeState = 0;
  int32_t _vtolLandPhase = 0;
  int32_t _homeAirport = -1;
  int32_t _landAtAirport = -1;
  // The rocket point the next unguided missile leaves from: the right one
  // while set.
  bool _rocketSide = false;
};
