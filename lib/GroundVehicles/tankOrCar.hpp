#pragma once
// The common base of the ground and water vehicles (tracked vehicles, cars,
// motorcycles and boats) and of their type: engine revolutions and the
// gearbox, the exhaust smoke, the dust and water spray emitters the
// subclasses feed, the brake lights with their hold after the brake is
// released, the gunner's aim axes read from the driving keys, the AI
// steering look-ahead of a vehicle that floats, and what the pilots of the
// subclasses share (the steering answer, the obstacle probe, the heading
// prediction, the keys' turn through the input curve). The physics of
// each kind of vehicle belongs to the subclasses; they call SimulateCommon
// at the end of their step.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/GroundVehicles/curveTables.hpp"
#include "lib/GroundVehicles/gearBox.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"

struct FireReport;

class AbstractWave;

// One exhaust of the type: where the smoke starts and the unit direction it
// leaves in (both model space), and the effect class it is made of.
struct ExhaustInfo {
  Vector3P position{0, 0, 0};
  Vector3P direction{0, 0, 0};
  RString effect;
};

class Dampers;
class PlateBuffer;
class WoundTextureSelections;
class TankOrCarType : public TransportType {
public:
  // The emitter kinds of the effect classes.
  static constexpr int ExhaustEffectKind = 1;
  static constexpr int DustEffectKind = 2;
  static constexpr int WaterEffectKind = 3;
  // The resolutions of the levels seen from inside, whose textures are
  // hinted as interior textures.
  static constexpr float PilotLevelResolution = 1100.0f;
  static constexpr float CargoLevelResolution = 1200.0f;
  // The field cost factor of a land square's object density class 0..3,
  // the same for wheels and tracks.
  static constexpr float DensityCostFactors[4] = {1.0f, 1.05f, 1.1f, 1.4f};

  explicit TankOrCarType(const ParamEntryPtr &cls);
  ~TankOrCarType() override;

  // The crewed type's load, then "canFloat", "inputTurnCurve" (only when
  // the class has it) and the four effect class names, in that order.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The crewed type's model data, then the brake-light selection, the
  // missile launch points, the gear sound, the exhausts, the engine hit
  // point and the water effect points.
  void InitShape() override;
  // The crewed type's level data, the brake lights bound in the level, and
  // the interior usage hint for the textures of the pilot's and the cargo
  // view levels.
  void InitShapeLevel(int level) override;
  // The brake lights unbound from the level, then the crewed type's.
  void DeinitShapeLevel(int level) override;
  // The base range times the mass factor k of the model's mass m: 1 below
  // 2000, 3 above 10000, 1 + (m - 2000) x 0.00025 between.
  void GetFieldSizeRange(float speed, float &minimum, float &maximum) const override;
  size_t GetMemorySize() const override { return sizeof(*this); }
  // The plates of the class's "PlateInfos", drawn with the global
  // "fontPlate" font; the list is emptied first.
  void LoadPlateInfos(RefArray<PlateBuffer> &plates) const;
  // The wheeled types' data of one level of the model in use: the two damage
  // texture sets and the plates, and the dampers, bound on the land-contact
  // level (or, without one, on the geometry level as level -1).
  void InitWheeledLevel(int level, WoundTextureSelections &half, WoundTextureSelections &full,
                        const RefArray<PlateBuffer> &plates, Dampers &dampers) const;
  // Releases the level's damage textures and plates.
  void DeinitWheeledLevel(int level, WoundTextureSelections &half, WoundTextureSelections &full,
                          const RefArray<PlateBuffer> &plates) const;

  // The mass factor of GetFieldSizeRange.
  static float MassRangeFactor(float mass);

  const Vector3P &GetAuxVector() const { return _auxVector; }
  const AutoArray<ExhaustInfo> &GetExhausts() const { return _exhausts; }
  const RString &GetLeftDustEffect() const { return _leftDustEffect; }
  const RString &GetRightDustEffect() const { return _rightDustEffect; }
  const RString &GetLeftWaterEffect() const { return _leftWaterEffect; }
  const RString &GetRightWaterEffect() const { return _rightWaterEffect; }
  const Vector3P &GetLeftWaterEffectPos() const { return _leftWaterEffectPos; }
  const Vector3P &GetRightWaterEffectPos() const { return _rightWaterEffectPos; }
  const SoundPars &GetGearSound() const { return _gearSound; }
  const AnimationSection &GetBrakeLights() const { return _brakeLights; }
  int GetHitEngine() const { return _hitEngine; }
  bool CanFloat() const { return _canFloat; }
  // The share of the land drive left while only water is touched.
  float GetWaterSpeedFactor() const { return _waterSpeedFactor; }
  const ConfigCurve3D &GetInputTurnCurve() const { return _inputTurnCurve; }
  const Vector3P &GetMissilePos() const { return _missilePos; }
  const Vector3P &GetMissileDir() const { return _missileDir; }

protected:
  Vector3P _auxVector{0, 0, 0};
  AutoArray<ExhaustInfo> _exhausts;
  RString _leftDustEffect;
  RString _rightDustEffect;
  RString _leftWaterEffect;
  RString _rightWaterEffect;
  Vector3P _leftWaterEffectPos{0, 0, 0};
  Vector3P _rightWaterEffectPos{0, 0, 0};
  SoundPars _gearSound;
  AnimationSection _brakeLights;
  int _hitEngine = -1;
  bool _canFloat = false;
  float _waterSpeedFactor = 0.2f;
  ConfigCurve3D _inputTurnCurve;
  Vector3P _missilePos{0, 0, 0};
  Vector3P _missileDir{0, 0, 0};
};

class TankOrCar : public Transport {
public:
  // The slots TankOrCar adds after all of Transport's.
  enum Slot { SlotFireWeaponWithoutAmmo = Transport::SlotCount, SlotGetThrustWanted, SlotCount };

  // The brake lights stay on this long after the brake is released (ms).
  static constexpr int32_t BrakeLightHoldMs = 400;
  // A new vehicle last braked this long before it was made (ms).
  static constexpr int32_t BrakeTimeBeforeMs = 60000;
  // A path planned this recently is not planned again (ms).
  static constexpr int32_t StuckPathAgeMs = 5000;
  // The planning mode that keeps the path the brain has.
  static constexpr int KeepPathMode = 10;
  // The aim axes are the driving keys' values times this.
  static constexpr float AimAxisFactor = 3.0f;

  // The crewed vehicle of the type with full creation, then the emitters
  // bound: one exhaust emitter per exhaust of the type (kind 1), the dust
  // emitters (kind 2) and the water emitters (kind 3).
  TankOrCar(TankOrCarType *type, Person *driver);
  // Releases the exhaust emitters, the four effect emitters, the gear
  // sound link and the gearbox, then the crewed vehicle.
  ~TankOrCar() override;

  size_t GetClassSize() const override { return sizeof(TankOrCar); }
  const TankOrCarType *Type() const { return _tankOrCarType; }

  // ---- slots of the bases ----
  // A dead vehicle moves the explosion of its destruction effects to 0.2
  // to 1.5 s from now (only an explosion due more than 30 s later moves)
  // and marks itself destroyed; then the crewed vehicle's step.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The brake lights of the level (on while braking with the engine
  // running and for 400 ms after), then the crewed vehicle's level
  // animation; nothing for a level without a shape.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // The crewed vehicle's, for a level with a shape.
  void Deanimate(int level, bool skinned) override;
  const char *GetKindName() const { return "Ground"; }
  bool CanFloat() const override;
  float GetEngineRpm() const override { return _rpm; }
  // The type's look-ahead times 8 while floating (a type that floats, in
  // water, without ground contact).
  float GetSteerAheadSimul() const override;
  float GetSteerAheadPlan() const override;
  // The type's precision times 3 in water on a type that floats.
  float GetPrecision() const override;
  // The driver brain's path planned more than 5 s ago (and not kept) is
  // planned again; the answer is the re-plan's. False without a driver
  // brain, while it stands stopped or with fewer than 2 path points.
  bool IsPathStuck() override;
  // "CarAimRight" against "CarAimLeft" and "CarAimUp" against
  // "CarAimDown", each value times 3.
  void GetAimAxes(float &heading, float &dive) const override;

  // ---- the driving keys ----
  // The thrust the keys ask for: "CarSlowForward" x 0.33 + fast +
  // ("CarForward" - "CarBack") x 0.75, where fast is "CarFastForward", or,
  // while "VehicleTurbo" is above 0.5, that plus "CarForward" kept within
  // 0..1.
  static float ManualThrustInput();
  // The aim axes of a rider in the open (motorcycle, boat), each times 3:
  // the heading from "CarAimRight"/"CarAimLeft" while the camera rides as
  // cargo, the dive from "CarAimUp"/"CarAimDown" while it does not or in
  // camera mode 2; otherwise 0.
  static void RiderAimAxes(float &heading, float &dive);
  // The aim axes of a driver in a cab (car, tank), each times 3: the
  // heading while the camera rides as cargo, the dive while it does or in
  // camera mode 2; otherwise 0.
  static void CabinAimAxes(float &heading, float &dive);
  // The steering keys' turn passed through the type's input curve for the
  // speed (both by size), its sign kept; unchanged without a type.
  float InputTurnByCurve(float turn, float speed) const;
  // The player's aim axes fed to the head and view control with the type's
  // driver view, the current heading and the heading the orientation
  // reaches s seconds ahead (the current one when that is not finite).
  void DriverKeyboardAim(float heading, float dive, float deltaT, float s);

  // ---- the AI pilots' helpers (tankOrCarPilots.cpp) ----
  // The steering query's answer for the unit: DriverSteeringKeys when the
  // unit's subgroup leader sits in this vehicle, DriverSteering otherwise.
  // The pilots work from path and planner data: a value that is not finite
  // asks for nothing (0) rather than turning the whole body NaN.
  void QuerySteering(const AIBrain &unit, float &speedWanted, float &headingChange, float &bend);
  // Whether something lies within radius 1.5 of the segment from the
  // position along the model's forward axis by length (backwards for a
  // negative length); tests replace it.
  virtual bool IsWayBlocked(float length) const;
  // The heading (radians from +z towards +x) of a direction.
  static float HeadingOf(const Vector3P &direction);
  // The orientation the angular velocity turns the frame to after s
  // seconds, to first order.
  static Matrix3P PredictedOrientation(const Matrix3P &orientation, const Vector3P &angVelocity, float s);
  // The heading change still to make: from the heading the orientation
  // predicted s seconds ahead reaches to the current heading plus the
  // wanted change. 0 when the prediction is not finite.
  float PredictedHeadingChange(float headingChange, float s) const;

  // ---- gunnery (tankOrCarWeapons.cpp) ----
  // Every operation works on a holder (turret context); a slot below 0 is
  // the first one where the operation says so.
  // The AI may turn the gun all the way round: -2 pi and 2 pi.
  void GetAIGunTurnLimits(float &minimal, float &maximal, const TurretContext &context, int weapon) const override;
  // How well the turret's elevation reaches the model-space direction:
  // 1 well inside the limit (the tangent of "maxElev" upwards, "minElev"
  // downwards), falling to 0 at the last sixth before it, 0 beyond it and
  // straight up or down; the base's answer without a turret type.
  float FireAngleInRange(const TurretContext &context, int weapon, const Vector3P &direction) const override;
  // Where the gunner looks: the direction of the turret's animated
  // transform in the world; the vehicle's direction without a turret type.
  Vector3P GetHolderEyeDirection(const TurretContext &context) const override;
  // The direction of the turret's aim (its wanted angles, in the world
  // while stabilised, else on its mount); the vehicle's direction without a
  // turret.
  Vector3P GetGunnerEyeDirection(const TurretContext &context) const override;
  // The world direction the slot's weapon points along: without a turret
  // type the vehicle's forward direction; else a missile leaves along the
  // type's missile direction, a bullet along the machine gun (also one shot
  // from the turret), every other shot (and a bad slot) along the main
  // gun, each through the turret's animated transform and the vehicle's
  // orientation.
  Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const override;
  // The same direction turned by the turret's aim instead of its animated
  // transform.
  Vector3P GetWeaponAimDirection(const TurretContext &context, int weapon) const override;
  // The turret type's weapon centre; the origin without a turret type.
  Vector3P GetWeaponCenter(const TurretContext &context) const override;
  // Where the slot's shot leaves (model space): the weapon centre for a
  // slot without ammunition; else a missile's launch point, a bullet's
  // machine gun (unless shot from the turret) or the main gun, through the
  // turret's transform.
  Vector3P GetWeaponPosition(const TurretContext &context, int weapon) const override;
  // Where to aim the slot's weapon at the record: its aim position, on the
  // ground under a target smaller than 1.5 m (not for bullets or
  // missiles), raised by the drop of the shot's ballistic flight (none for
  // missiles) and led by the record's speed relative to the vehicle (at
  // most the magazine's "maxLeadSpeed") over the flight time plus 0.1 s, at
  // least 0.25 s; the flight time is the lead time. A slot below 0 is the
  // first; false without weapons or a record, when the gunner may not aim
  // at the record, and when the shot cannot reach the point (FlyBallistic).
  bool CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data, const Target *target,
                            bool exact) const override;
  // From the slot's weapon to that aim point (world space).
  bool CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction, AimPositionData &data,
                             const Target *target, bool exact) override;
  // Selects the slot and aims the turret along the world direction; false
  // without weapons, and when the gunner cannot aim the turret now.
  bool AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) override;
  bool AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) override;
  // Aims with lead at the record, which becomes the fire state's target.
  bool AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) override;
  // How well the slot's weapon points at the record now, 0..1: the readiness
  // checks; a guided weapon's turn towards it; else the visibility factor
  // when the miss (the distance times the tangent of the angle between the
  // weapon and the aim direction) stays within the tolerance.
  float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) override;
  // The turret's elevation reach (FireAngleInRange) towards the record's
  // aim position; the ready delay is the switch penalty, 0.5 s for a slot
  // other than the current one. 0 without a record.
  float GetAimingQuality(const TurretContext &context, int weapon, const Target *record,
                         float &readyDelay) const override;
  // Fires the slot at the target: not while the network client holds shots
  // back; a weapon without magazine types does what FireWeaponWithoutAmmo
  // does; then the crew position, the slot's readiness, the gunner's aim,
  // the magazine and the shot itself must allow it, and the shot is booked.
  bool Fire(const TurretContext &context, int slot, Object *target) override;
  // Makes the slot's shot by its ammunition kind into the report: a shell
  // from the main gun with its recoil, a missile from the launch point, a
  // bullet from the machine gun or the main gun. A received report (a shot
  // fired on another machine) gives the direction; missiles are not made
  // from one. False for ammunition that makes no shot.
  bool CreateShot(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                  const FireReport *received, FireReport &report);
  bool LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                    bool launch) override;
  // The muzzle effects of a shot seen from the camera: a shell's clouds,
  // flash and firing dust; a turret bullet's clouds; a machine-gun bullet's
  // clouds, flickering light and a new flash phase. Then the base's step.
  // Nothing for a bad slot, a magazine that is not the slot's, or a slot
  // without ammunition.
  void FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch) override;
  // The machine gun's muzzle effects of one shot, when it is seen: smoke
  // for 0.1 s, the fire light with the slot weapon's duration and intensity
  // when both are above 0 (else 0.1 s and 0.012), the flash shown from the
  // next frame, and the flash frame nextPhase picks after the last one.
  static void StartMachineGunFlash(WeaponsState &state, int slot, int32_t (*nextPhase)(int32_t previous));
  // One of the slot mode's fire sounds, drawn from the first third of their
  // probabilities; none without a weapon.
  SoundPars SelectFireSound(const TurretContext &context, int weapon) const override;
  // The slot's fire sound played once at the vehicle with its speed,
  // shifted by the travel of sound and kept by the sound scene; the sound
  // chosen goes to pars. Null when the slot has no sound or nothing plays.
  Ref<AbstractWave> PlayFireSoundOnce(const TurretContext &context, int weapon, SoundPars &pars);
  // Turns the holder's turret by the control input; nothing without one.
  void MoveTurret(const TurretContext &context, float elevation, float turn, float third) override;

  // ---- network transfer (tankMessages.cpp) ----
  // The update is 97, the damage 121; other classes as the entity.
  int32_t GetNMType(int32_t messageClass) const override;
  // The update format is the crewed vehicle's followed by "pilotBrake";
  // other classes as the crewed vehicle.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  static void BindMessageFields(NetworkMessageFormat &format, int32_t messageClass);
  // The update moves the crewed vehicle's items, then the brake; a message
  // of another class is refused after the check line.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The crewed vehicle's error, + 100 when the brake differs.
  float CalculateError(NetworkMessageContext &context) override;

  // ---- the slots TankOrCar adds ----
  // A weapon without ammunition does nothing here (a car sounds its horn).
  virtual bool FireWeaponWithoutAmmo(const TurretContext &context, int weapon) { return false; }
  // The magnitude of the wanted drive thrust.
  virtual float GetThrustWanted() const = 0;

  // ---- shared by the subclasses ----
  // Bullets (simulation kind 4) whose hit times the inverse armour stays
  // below this are aimed at the crew.
  static constexpr float CrewAimHit = 0.5f;
  // The aiming position against the weapon: the crew's aiming point for
  // bullets too weak for the armour; the object's aiming centre otherwise.
  void CrewOrObjectAimingPosition(Vector3P &out, const WeaponType *weapon) const;
  // An archive of version 0x1xxxx carries the crewed vehicle's state only.
  static bool BaseOnlyArchive(const ParamArchive &ar);
  // A saved float (version 1, default 0) that must be finite: one that is
  // not is refused on loading and the member keeps its value.
  [[nodiscard]] static LSError SerializeFiniteFloat(ParamArchive &ar, const char *name, float &value);

  // ---- the subclasses' step ----
  // The exhaust smoke: within the camera's range and with the engine
  // running, every exhaust that has an emitter is fed (intensity, damage,
  // model-space position, world-space velocity).
  void SimulateCommon(float deltaT, SimulationImportance precision);
  // The number of values one exhaust is fed with.
  static constexpr int ExhaustValueCount = 8;

  // ---- state ----
  float GetRpm() const { return _rpm; }
  float GetRpmWanted() const { return _rpmWanted; }
  const GearBox &GetGearBox() const { return _gearBox; }
  GearBox &GearBoxToEdit() { return _gearBox; }
  const EffectsSource &GetLeftDust() const { return _leftDust; }
  const EffectsSource &GetRightDust() const { return _rightDust; }
  const EffectsSource &GetLeftWater() const { return _leftWater; }
  const EffectsSource &GetRightWater() const { return _rightWater; }
  EffectsSource &LeftDust() { return _leftDust; }
  EffectsSource &RightDust() { return _rightDust; }
  EffectsSource &LeftWater() { return _leftWater; }
  EffectsSource &RightWater() { return _rightWater; }
  const AutoArray<EffectsSource> &GetExhaustEmitters() const { return _exhausts; }
  AbstractWave *GetGearSoundWave() const { return _gearSound.GetRef(); }
  void SetGearSoundWave(AbstractWave *wave);
  bool GetPilotBrake() const { return _pilotBrake; }
  void SetPilotBrake(bool brake) { _pilotBrake = brake; }
  int32_t GetLastBrakeTime() const { return _lastBrakeTime; }
  float GetInvFireDustTimeTotal() const { return _invFireDustTimeTotal; }
  float GetFireDustTimeLeft() const { return _fireDustTimeLeft; }
  const TankOrCarType *TankOrCarTypeOf() const { return _tankOrCarType; }

protected:
  // Whether the driver's brain drives in COMBAT or STEALTH; false without
  // one.
  bool DriverInCombatMode() const;
  // The wound set the damage shows: 2 (full) from 0.6, 1 (half) from 0.3,
  // else 0; the damage is the largest of the body, both glasses (hit point
  // indices, -1 for none) and the total damage (at most 1).
  int WoundSetOfDamage(int hitBody, int hitLGlass, int hitRGlass) const;
  // The wound textures of that set on the level, with the level held.
  void ApplyWoundSet(AnimationContext &context, int level, float distance2, const WoundTextureSelections &half,
                     const WoundTextureSelections &full, int set);
  // The plate text on each plate of the level; nothing for an empty text.
  static void DrawPlateText(const RefArray<PlateBuffer> &plates, int level, const Matrix4P &transform,
                            const RString &text);

  float _rpm = 0.0f;
  float _rpmWanted = 0.0f;
  GearBox _gearBox;
  EffectsSource _leftDust;
  EffectsSource _rightDust;
  EffectsSource _leftWater;
  EffectsSource _rightWater;
  Ref<AbstractWave> _gearSound;
  AutoArray<EffectsSource> _exhausts;
  bool _pilotBrake = false;
  int32_t _lastBrakeTime = 0;
  float _invFireDustTimeTotal = 1.0f;
  float _fireDustTimeLeft = 0.0f;

private:
  // The model-space direction of the slot's weapon before its turret turns
  // it (a turret type is given).
  Vector3P WeaponRestDirection(const TurretContext &context, int weapon) const;
  // Floating: a type that floats with water contact.
  bool InWaterFloating() const;
  const TankOrCarType *_tankOrCarType = nullptr;
};
