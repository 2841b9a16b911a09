#pragma once
// The two-wheeled vehicle, motorbike or bicycle: its driving controls and
// their actual values, the lean from the steering keys, the wheel and stand
// phases, the compression of its springs, the horn it sounds through fire
// without a turret, and the answers of a bike to its bases' queries. A
// bicycle's engine is the rider: it turns only while he pedals forward.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Smokes/marks.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class MotorcycleType;

class Motorcycle : public TankOrCar {
public:
  // The crew stays on a fallen bike this long after getting on (ms).
  static constexpr int32_t NoEjectTime = 5000;

  Motorcycle(MotorcycleType *type, Person *driver);
  ~Motorcycle() override;

  size_t GetClassSize() const override { return sizeof(Motorcycle); }
  const MotorcycleType *Type() const { return _motorcycleType; }
  bool IsBicycle() const;

  // ---- animation sources ----
  float GetWheelPhase() const { return _wheelPhase; }
  float GetSupportPhase() const { return _supportPhase; }
  // The rider's own pedalling value (a plain person has none: 0); the wheel
  // phase without a rider.
  float GetPedalsPhase() const;

  // ---- answers to the bases' queries ----
  float GetThrust() const override;
  float GetThrustWanted() const override;
  // clamp(turn + lean, -1, 1) / 30.
  float GetDrivingWheelPos() const override;
  // The compression of one spring; 0 outside the set.
  float GetDamperValue(int damper) const override;
  // A bike takes less of the accumulated impulses than other entities.
  float GetImpulseCoefficient() const override { return 0.3f; }
  float GetRangeValue() const override { return 80.0f; }
  bool GetLevelQuery(int value) const { return value != 0 && value != 1; }
  bool GetObjectQuery() const { return false; }
  // The cursor shows for the camera kinds 0 to 2.
  bool ShowCursor(int type) const override { return type >= 0 && type <= 2; }
  // Engine revolutions: a bicycle's max(thrust, 0), a motorbike's
  // (|thrust| + 1) / 2.
  float GetEngineRpm() const override;
  // Frequency (0.05 x light random + 0.95) x rpm x 1.2; the volume as the
  // engine revolutions.
  float GetEngineSound(float &frequency) const override;
  // |world speed|^2 / (maxSpeed / 3.6)^2; 0 for a type whose maxSpeed is
  // not positive.
  float GetSpeedRatio() const;
  // A bicycle's rider works only while pedalling forward.
  float GetDriverTimeFactor() const override;
  // False with a wheel or the engine destroyed (0.9); else the crewed
  // vehicle's answer.
  bool CanBeUsed() const override;
  bool CanBeOperated() const override;
  // The driver's brain drives in COMBAT or STEALTH; false without one.
  bool IsInCombatMode() const override { return DriverInCombatMode(); }
  // A bicycle needs no fuel.
  float NeedsRefuel() const override;
  // The AI entity's text with the brake, the wishes and the reverse timers.
  RString DebugText() const override;
  // True for the seat changes and manual fire.
  bool CheckAction(int32_t actionType, AIBrain *unit) const override;
  // The crew may not be thrown off for a while after getting on.
  void GetInDriver(Person *person, bool sendEvent) override;
  void GetInCargo(Person *person, bool sendEvent, int index) override;
  // The crewed vehicle's view transform (the identity at the type's base
  // point without one), rolled with the lean unless the camera is in the
  // cargo.
  bool GetInsideTransform(Matrix4P &out, int type) const override;

  // ---- gunnery (motorcycleWeapons.cpp) ----
  // A bike's turret carries bullet weapons only, along the turret type's
  // gun axis from its gun position.
  Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const override;
  Vector3P GetWeaponPosition(const TurretContext &context, int weapon) const override;
  // Without a turret there is nothing to aim: true.
  bool AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction) override;
  // The record's aim position raised by the drop 4.9033 x t0^2 and led by
  // its speed relative to the bike (at most the magazine's "maxLeadSpeed")
  // over max(t0 + 0.1, 0.25) s, with the flight time t0 = 1.2 x distance /
  // "initSpeed". A magazine whose "initSpeed" is not positive counts as
  // none: no drop and no lead. A slot below 0 is the first.
  bool CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data, const Target *target,
                            bool exact) const override;
  // Not while the network client holds shots back, nor for a slot outside
  // the holder. With a turret: a ready weapon, a turret brain and a
  // magazine fire the shot, which is booked. Without one: the horn.
  bool Fire(const TurretContext &context, int slot, Object *target) override;
  // A bullet (kind 4) from the turret's gun position along its gun
  // direction; other ammunition with a kind is reported and fires nothing.
  bool FireShot(const TurretContext &context, int slot, Object *target, Vector3P &direction);
  // The horn: with a turret brain and no horn playing, the slot's fire
  // sound played once at the bike; true, also when the slot has no sound.
  // False while a horn plays or without a turret brain.
  bool FireHorn(const TurretContext &context, int weapon);
  // A bullet seen from the camera: the flash for 0.1 s, the flickering
  // light with the weapon's values (0.1, 0.012 without them), the flash
  // mark and time, and another of the three flash frames. Then the crewed
  // vehicle's step.
  void FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch) override;
  // One of the two flash frames other than the previous one, by a random
  // number in 0..1.
  static int32_t OtherFlashFrame(int32_t previous, float random);

  // The gear-change wave (at the type's gear-sound volume) and the horn
  // follow the bike with the world's obstruction, positional unless heard
  // from inside; a finished horn is released. Then the crewed vehicle's
  // sounds.
  void Sound(bool inside, float deltaT) override;

  // ---- simulation (motorcycleSimulation.cpp) ----
  // Steps of 1/30 s (1/80 s at the finest importance) while the bike is not
  // frozen, then one step of the rest (a frozen bike: of all the time);
  // none once the bike was deleted meanwhile. Then the carried flag.
  void Simulate(float deltaT, SimulationImportance prec) override;

  // ---- placement ----
  // After the crewed vehicle's placement the bike stands on the surface
  // under it (roadways included): it pitches with the slope but stays
  // upright sideways, and rests on the lowest point of its land-contact
  // level (the geometry level without one), lowered by the dampers' rest
  // position. "No geometry" is reported for a model with neither level.
  void PlaceOnSurface(Matrix4P &transform) override;
  using TankOrCar::PlaceOnSurface;

  // ---- driving ----
  // The player's controls (motorcycleDriving.cpp): the aim axes fed to the
  // head and view control, the thrust from the driving keys (at most
  // 1 - 0.7 x |turn + lean|), the steering keys through the type's input
  // curve, the handlebar keys x 0.004, both turn rates 2, waking and the
  // engine, and the pilot brake.
  void ManualDriver(float deltaT) override;
  // The AI pilot (motorcycleDriving.cpp): the primary gunner position's
  // choice of target and weapon, both turn rates 1, the wanted speed and
  // heading change from the unit's state and the steering query, reverse
  // periods when the way ahead is blocked or the path turns back, the speed
  // limits, the heading against the orientation predicted 0.2 s ahead, the
  // bend limit, the engine, the thrust and steering wishes and the pilot
  // brake. Nothing without a driver brain.
  void AIDriver(float deltaT) override;
  // What the AI pilot decided in its last step, after all its limits.
  struct PilotDecision {
    float speedWanted = 0.0f;
    float headingChange = 0.0f;
    bool reversing = false;
  };
  const PilotDecision &GetPilotDecision() const { return _pilotDecision; }
  // The player drives under the second control flag: brake on, no wishes.
  void ManualDriverAlt(float deltaT) override;
  // A driver owned by another machine: both steering rates 1.
  void RemoteDriver(float deltaT) override;
  // The camera-driver hook: when the world's camera is on a person whose
  // brain rides this motorcycle, that person's head look is reset (heading
  // and dive 0), so the view follows the bike.
  void ResetCameraDriverLook() const;

  // ---- drawing ----
  // The wound set the damage shows: 2 (full) from 0.6, 1 (half) from 0.3,
  // else 0.
  int GetDamageTextureSet() const;
  // The muzzle flash and the wound textures of the level, then the ground
  // vehicle's.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // The crewed vehicle's drawing, then the plate text on the plates.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;

  const RString &GetPlateNumber() const { return _plateNumber; }
  void SetPlateNumber(const RString &text) { _plateNumber = text; }

  // ---- network transfer and save game (motorcycleMessages.cpp) ----
  // The update is 112, the position update 113; other classes as the
  // tank-or-car.
  int32_t GetNMType(int32_t messageClass) const override;
  // The update format is the tank-or-car's followed by "plateNumber",
  // "thrustWanted" and "turnWanted"; the position format is the entity's.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  static void BindMessageFields(NetworkMessageFormat &format, int32_t messageClass);
  // The update moves the tank-or-car's items, then the plate text and the
  // two wishes; the position update moves the entity's items and turns the
  // turrets with the bike. A message of another class is refused after the
  // check line with nothing read; a peer's wishes that are not finite are
  // refused, finite ones are held to -1..1.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The tank-or-car error, + the update's items.
  float CalculateError(NetworkMessageContext &context) override;
  // The crewed vehicle's members, then (but in an archive of version
  // 0x1xxxx) the six driving members.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- state ----
  float GetThrustWantedValue() const { return _thrustWanted; }
  float GetThrustValue() const { return _thrust; }
  float GetTurnWanted() const { return _turnWanted; }
  float GetTurn() const { return _turn; }
  float GetTurnSpeedUp() const { return _turnSpeedUp; }
  float GetTurnSpeedBack() const { return _turnSpeedBack; }
  float GetTurnSpeedWanted() const { return _turnSpeedWanted; }
  float GetTurnBySpeed() const { return _turnBySpeed; }
  float GetReverseTimeLeft() const { return _reverseTimeLeft; }
  float GetForwardTimeLeft() const { return _forwardTimeLeft; }
  bool GetEngineDrowned() const { return _engineDrowned; }
  int32_t GetNoEjectUntil() const { return _noEjectUntil; }
  const AutoArray<float> &GetSpringCompression() const { return _springCompression; }
  AbstractWave *GetHornSound() const { return _hornSound.GetRef(); }

protected:
  // A wheel or the engine damaged 0.9 or more.
  bool WheelsOrEngineDestroyed() const;
  // One step of the rigid body: engine and fuel, controls, drive, object
  // and ground contacts, balance, crash and drowning, integration.
  virtual void SimulateStep(float deltaT, SimulationImportance prec);
  // A fallen (or destroyed) bike throws its crew off.
  virtual void EjectFallenCrew() { EjectCrew(); }

  Ref<AbstractWave> _hornSound;
  RString _plateNumber;
  float _wheelPhase = 0;
  AutoArray<float> _springCompression;
  float _reverseTimeLeft = 0;
  float _forwardTimeLeft = 0;
  TrackDrawPair _wheelTracks;
  bool _engineDrowned = false;
  float _thrustWanted = 0;
  float _thrust = 0;
  float _turnWanted = 0;
  float _turn = 0;
  float _turnSpeedUp = 1;
  float _turnSpeedBack = 1;
  float _turnSpeedWanted = 0;
  float _turnBySpeed = 0;
  float _supportPhase = 0;
  int32_t _noEjectUntil = 0;
  PilotDecision _pilotDecision;

private:
  // The scratch sums of one step.
  struct StepSums;
  // The object contacts of the predicted frame (merged hits and impulses).
  void ObjectContacts(StepSums &sums, float deltaT);
  // The ground contacts of the predicted frame with the dampers.
  void GroundContacts(StepSums &sums, float deltaT);
  // The torque that holds the bike upright and leans it into the turn; the
  // crew is thrown off a fallen bike.
  void Balance(StepSums &sums, float deltaT);
  // The crash sound and damage of the step's contacts.
  void Crash(const StepSums &sums);

  const MotorcycleType *_motorcycleType = nullptr;
};
