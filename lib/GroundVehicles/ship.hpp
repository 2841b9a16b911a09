#pragma once
// The boat: two engines with wanted and actual throttles and their trim,
// the rotor phases the model animates, how deep a wreck has sunk, the
// engine effects, and get-in points chosen by the highest ground so that
// the crew boards from the shore. ShipWithAI adds the stop manoeuvre's
// landing spot and state, and the boat's network messages (108, 109).
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class ShipType;
struct GetInPoint;

class Ship : public TankOrCar {
public:
  // The share of the accumulated impulses a motion step applies.
  static constexpr float ImpulseFactor = 0.1f;
  // Limits of the members.
  static constexpr float MaxSink = 50.0f;
  static constexpr float MaxTurnSpeedWanted = 0.5f;
  // A boat lighter than this (kg) planes: it gets the stronger drive, the
  // speed-dependent buoyancy and the bow-up trim.
  static constexpr float LightMass = 858499.9f;

  Ship(ShipType *type, Person *driver);
  // Releases both engine effect sources, then the ground vehicle.
  ~Ship() override;

  size_t GetClassSize() const override { return sizeof(Ship); }
  const ShipType *Type() const { return _shipType; }

  // ---- answers to the bases' queries (ship.cpp) ----
  float GetImpulseCoefficient() const override { return ImpulseFactor; }
  // Locks the level, shows or hides the muzzle flash, then the ground
  // vehicle's level animation.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // The crew's aiming point against bullets too weak for the armour; the
  // object's otherwise.
  void AimingPosition(Vector3P &out, const WeaponType *weapon) const override;
  // The ground vehicle's reset, then the boat floats up at once.
  void ResetStatus() override;
  // A camera effect sits max(20, 2 x shape size) from the boat.
  float CameraFigureA() const override;
  float GetRangeValue() const override { return 80.0f; }
  bool AllowsViewReset(int type) const override { return true; }
  bool CanFloat() const override { return true; }
  // The answer after the step.
  bool GetEntityAIQuery() const { return true; }
  // The mean of both actual throttles' magnitudes.
  float GetEngineRpm() const override;
  // The type's look-ahead and precision, also while floating.
  float GetSteerAheadSimul() const override;
  float GetSteerAheadPlan() const override;
  float GetPrecision() const override;
  float GetThrust() const override;
  float GetRotorPosition() const override { return _rotorPhase; }
  // (right throttle - left throttle) / 2.
  float GetDrivingWheelPos() const override;
  // The player's driving (shipDriving.cpp): both throttles from the
  // driving keys, the turn keys pulling them apart, the wheel keys moving
  // the turn speed wish; the pilot brake when nothing is asked near a
  // stand. The turn keys and the head control rest while the world locks
  // the controls.
  void ManualDriver(float deltaT) override;
  void ManualDriverAlt(float deltaT) override {}
  void RemoteDriver(float deltaT) override {}
  // Engine off: frequency 1, volume 0. Else with x the engine revolutions:
  // frequency (0.7x + 0.5) x pitch variation x 1.2, volume (x + 1) / 2.
  float GetEngineSound(float &frequency) const override;
  // With r = |speed| / vmax (0 when vmax is not positive): first is
  // 0.7 + 0.6 r, the answer 0.1 + 0.9 r.
  float GetSpeedRatio(float &first) const;
  // The mean of both wanted throttles' magnitudes.
  float GetThrustWanted() const override;

  // ---- the step (shipSimulation.cpp) ----
  // One step, without sub-steps: the engine and brake rules, the throttles
  // and rotor phases, then (unless the network holds the boat still) fuel,
  // the drive, sinking, the water resistance and the contacts with
  // objects, water and land with the righting torque and the crash sound;
  // the integration, holding still on the brake, the spray and engine
  // effects, the move into the predicted frame, and the ground vehicle's
  // step with the carried flag. A wreck that sank away is deleted and its
  // step ends there.
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool IsLightBoat() const { return GetMass() < LightMass; }

  // The position's get-in point over the highest terrain surface (its
  // height set onto the surface); points without a surface answer are
  // skipped, and with none left the default point on the surface.
  WorldGetInPoint NearestGetInPointDriver(const Person *person, const Vector3P &point) const override;
  WorldGetInPoint NearestGetInPointCommander(const Person *person, const Vector3P &point) const override;
  WorldGetInPoint NearestGetInPointGunner(const Person *person, const Vector3P &point) const override;
  WorldGetInPoint NearestGetInPointTurret(const Turret *turret, const Person *person,
                                          const Vector3P &point) const override;
  WorldGetInPoint NearestGetInPointCargo(int cargoIndex, const Person *person, const Vector3P &point) const override;
  // The surface height under a world position (with roadways); false
  // outside the landscape or without one. Tests replace it.
  virtual bool GetInSurfaceY(const Vector3P &position, float &y) const;

  // ---- save game (shipMessages.cpp) ----
  // The crewed vehicle's members, then (but in an archive of version
  // 0x1xxxx) the brake, the throttles, the sink depth and the trim.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- animation sources ----
  float GetRotorPhase() const { return _rotorPhase; }
  float GetRotorLPhase() const { return _rotorLPhase; }
  float GetRotorRPhase() const { return _rotorRPhase; }

  // ---- state ----
  const Vector3P &GetLastAngVelocity() const { return _lastAngVelocity; }
  float GetPitchVariation() const { return _pitchVariation; }
  const EffectsSource &GetLeftEngineEffect() const { return _leftEngineEffect; }
  const EffectsSource &GetRightEngineEffect() const { return _rightEngineEffect; }
  float GetThrustLWanted() const { return _thrustLWanted; }
  float GetThrustRWanted() const { return _thrustRWanted; }
  float GetThrustL() const { return _thrustL; }
  float GetThrustR() const { return _thrustR; }
  float GetTurnSpeedWanted() const { return _turnSpeedWanted; }
  float GetSink() const { return _sink; }

protected:
  // The highest-ground choice among the points; the default point at the
  // person's point when none has a surface.
  WorldGetInPoint HighestOf(const AutoArray<::GetInPoint> &points, const Vector3P &point) const;

  // ---- parts of the step (shipSimulation.cpp) ----
  struct StepSums;
  // Fuel, the drive, sinking, the water resistance, the prediction and the
  // contacts; false when the wreck sank away and was deleted.
  bool SimulateForces(float deltaT, StepSums &sums, Matrix4P &predicted);
  // The static objects touched in the predicted frame push the boat out
  // and brake it.
  void ObjectContacts(StepSums &sums, Matrix4P &predicted, const Vector3P &centre);
  // Buoyancy and drag of the points in water, the grounding forces and
  // friction of the points on land, and the lift out of a deep grounding.
  void GroundContacts(StepSums &sums, Matrix4P &predicted, const Vector3P &centre);
  // The torque that rights the boat towards its wanted up vector.
  Vector3P RightingError() const;
  // The spray of the bow and the engines' wakes.
  void WaterEffects(float deltaT, SimulationImportance precision);

  Vector3P _lastAngVelocity{0, 0, 0};
  float _pitchVariation = 1.0f;
  EffectsSource _leftEngineEffect;
  EffectsSource _rightEngineEffect;
  float _thrustLWanted = 0.0f;
  float _thrustRWanted = 0.0f;
  float _thrustL = 0.0f;
  float _thrustR = 0.0f;
  float _turnSpeedWanted = 0.0f;
  float _rotorPhase = 0.0f;
  float _rotorLPhase = 0.0f;
  float _rotorRPhase = 0.0f;
  float _sink = 0.0f;

private:
  const ShipType *_shipType = nullptr;
};

class ShipWithAI : public Ship {
public:
  // The stop manoeuvre's state.
  enum StopState : int32_t { SSNone, SSFindPath, SSMove, SSStop };
  static constexpr int32_t LastStopState = SSStop;
  // The names of the states in save games.
  static const EnumNameEntry *StopStateNames();

  ShipWithAI(ShipType *type, Person *driver);

  size_t GetClassSize() const override { return sizeof(ShipWithAI); }

  // Overturned while the up vector's height is below 0.3, destroyed by the
  // damage test; then the boat's step.
  void Simulate(float deltaT, SimulationImportance precision) override;

  // The landing spot while stopping; the crewed vehicle's answer otherwise.
  Vector3P PredictPosition() const override;

  // ---- the AI driving (shipDriving.cpp) ----
  // The AI pilot: the stop manoeuvre while the unit is STOPPING, nothing
  // while STOPPED, else the steering query; the heading against the
  // orientation predicted 2 s ahead, the speed held to the bend and the
  // heading change, and the two throttles from the speed error and the
  // steering. A step of length 0 predicts with the angular velocity alone.
  void AIDriver(float deltaT) override;
  // One step of the stop manoeuvre that takes the boat to its landing spot:
  // search, wait for the path, follow it and stand; gives the speed wanted,
  // the heading change and the bend of the path ahead of the step.
  void StopManoeuvre(AIBrain *unit, float &speedWanted, float &headingChange, float &bend);
  // The landing spot: the boat's own position over a shore cell, else the
  // centre of the cell beside the first shore cell found on square rings
  // around the boat's cell (within 500 m), at the boat's height. False,
  // with the old spot kept, when no ring holds a shore cell.
  bool FindStopPosition();
  // The terrain cell holding the world coordinate on a grid of the step.
  static int StopSearchCell(float coordinate, float step);
  // The speed (m/s) the AI allows in a bend of the path ahead and while
  // the heading is still to change: from the top speed at pi/16 down to
  // 3 m/s at a bend of pi/4, and down to 0 at a heading change of pi/4.
  static float AISpeedLimit(float bend, float headingChange, float vmax);

  // ---- network transfer and save game (shipMessages.cpp) ----
  // Create 65, update 108, position update 109, damage 121; no others.
  int32_t GetNMType(int32_t messageClass) const override;
  // The update format is the tank-or-car's followed by the wanted
  // throttles, the stop position and state and the sink depth; the
  // position format the crewed vehicle's; other classes as the tank-or-car.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  static void BindMessageFields(NetworkMessageFormat &format, int32_t messageClass);
  // The update moves the tank-or-car's items, then the boat's; the
  // position update moves the crewed vehicle's and turns the turrets with
  // the boat. A message of another class is refused after the check line
  // with nothing read. A peer's values that are not finite, and a stop
  // state outside the table, are refused; finite throttles are held to
  // -1..1 and the sink depth to 0..50.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The boat's members, then (but in an archive of version 0x1xxxx) the
  // stop position and the stop state by name.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const Vector3P &GetStopPositionValue() const { return _stopPosition; }
  StopState GetStopState() const { return _stopState; }

protected:
  Vector3P _stopPosition{0, 0, 0};
  StopState _stopState = SSNone;
};
