#pragma once
// The wheeled vehicle: its driving controls and their actual values, the
// steering history, the wheel phase, the compression of its springs, the
// carried rocket's launcher and exhaust, and the force model of one step:
// the drive of the wheels, gravity and drag, the contacts with objects,
// ground and water, and the damage and crash report that follow.
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/buffer.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Smokes/marks.hpp"
#include "lib/Smokes/weaponSources.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/GroundVehicles/dampers.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class CarType;
class CollisionBuffer;
class GroundContactArray;

// What the step hands to the force model: its time, the forward model
// speed v, the combined steering s, the wanted yaw rate w, the mass m, the
// predicted transform (the yaw correction moves it) and the centre of mass
// in world space, and the contacts of the step.
struct CarStepContext {
  float deltaT = 0;
  float speed = 0;
  float steer = 0;
  float yawRate = 0;
  float mass = 0;
  Matrix4P predicted = MIdentity;
  Vector3P centerOfMass{0, 0, 0};
  const GroundContactArray *ground = nullptr;
  const CollisionBuffer *objects = nullptr;
  // Whether the object contacts were gathered in this step.
  bool objectsGathered = false;
};

// The sums the force model fills (world space).
struct CarForceSums {
  Vector3P force{0, 0, 0};
  Vector3P torque{0, 0, 0};
  Vector3P friction{0, 0, 0};
  Vector3P angularFriction{0, 0, 0};
  // The energy of the contacts and the collision energy (resolver impulses
  // and penalty terms).
  float energy = 0;
  float collisionEnergy = 0;
  // The largest approach speed of ground points without damper.
  float groundImpact = 0;
  // The deepest water contact, the square of a fast world speed in water,
  // and the dust under the wheels.
  float waterDepth = 0;
  float waterSpeed2 = 0;
  float dust = 0;
  // The brake factor of the tyres.
  float brake = 0;
  // The propulsion force of the wheels (world space).
  Vector3P propulsion{0, 0, 0};
};

class Car : public TankOrCar {
public:
  // The entries of the steering history.
  static constexpr int TurnHistorySize = 10;
  // The fixed capacity of the ground contact scratch array before it moves
  // to the heap.
  static constexpr int GroundContactRecords = 512;

  Car(CarType *type, Person *driver);
  ~Car() override;

  size_t GetClassSize() const override { return sizeof(Car); }
  // Answers the car token, then the ground vehicle's tokens.
  bool IsKindOf(const ObjectClassToken &token) const override;
  const CarType *Type() const { return _carType; }

  // Air and rolling drag in model space for a model-space speed: per axis
  // mass / 1700 x (a v |v| + b v + c sign(v)).
  Vector3P Friction(const Vector3P &speed) const;

  // ---- queries of other parts ----
  float GetThrust() const override;
  float GetThrustWanted() const override;
  // clamp(turn average + steering by speed, -1, 1).
  float GetDrivingWheelPos() const override;
  // The wheel phase, 0..1.
  float GetWheelPhase() const { return _wheelPhase; }
  // The launcher's raise: 0 below state 1, state - 1 up to 2, 1 up to 3,
  // state - 2 from 3 on.
  float GetScudLaunchPhase() const;
  // The compression of one spring; 0 outside the set.
  float GetDamperValue(int damper) const override;

  // ---- the step (carSimulation.cpp) ----
  // One simulation step: engine, fuel and gearbox, steering, the launcher,
  // the prediction with its contacts, the force model, the effects near
  // the camera and the integration.
  void Simulate(float deltaT, SimulationImportance prec) override;
  // The rocket nozzle moved to a new world position: its speed is the move
  // over deltaT; a step without length keeps the speed.
  void FollowScudNozzle(const Vector3P &world, float deltaT);
  // The wheel phase advanced by deltaT at forward speed v; a circumference
  // of 0 or less leaves it as it is.
  void AdvanceWheelPhase(float deltaT, float v);

  // The ground contacts (and with objects, the static-object contacts) of
  // the car at the predicted frame, by importance.
  void GatherContacts(const Matrix4P &predicted, float v, SimulationImportance prec, bool objects,
                      GroundContactArray &ground, CollisionBuffer &records);
  // The landscape queries of the step: the full ground query (step 0.05)
  // or the reduced one, and the static-object query; tests replace them.
  virtual void QueryGround(GroundContactArray &ground, const Matrix4P &predicted, float speedFactor, bool full);
  virtual void QueryObjects(CollisionBuffer &records, const Matrix4P &predicted);
  // The sum of the push-out terms of contacts deeper than 0.2 and their
  // count.
  Vector3P PushOutCorrection(const GroundContactArray &ground, const CollisionBuffer &records, int &terms) const;

  // ---- the force model (carForces.cpp) ----
  // The contact forces and damage of one step, in order: propulsion,
  // gravity and drag, the ground limits, the object contacts, the ground
  // and water contacts, and damage and crash report. Fills the sums and
  // sets the contact flags and the drowning flag.
  void ContactForces(CarStepContext &context, CarForceSums &sums);

  // ---- driving (carDriving.cpp) ----
  // The AI driver: the wanted speed w and heading change h from the unit's
  // state and the steering query, the reverse periods when the way ahead
  // is blocked or the path turns back, the speed limits, the heading
  // against the orientation predicted 0.5 s ahead, the curvature limit,
  // the engine, the thrust and steering wishes and the pilot brake.
  // Nothing without a driver brain.
  void AIDriver(float deltaT) override;
  // The player's driving from the driving keys: aiming axes, thrust,
  // steering through the type's input curve, waking and the pilot brake.
  void ManualDriver(float deltaT) override;
  // The player drives under the second control flag: brake on, no wishes.
  void ManualDriverAlt(float deltaT) override;
  // A driver owned by another machine: both steering rates 1.
  void RemoteDriver(float deltaT) override;
  bool IsReverseNeeded() const { return _reverseNeeded; }
  float GetReverseTimeLeft() const { return _reverseTimeLeft; }
  float GetForwardTimeLeft() const { return _forwardTimeLeft; }
  float GetSteerLimitedShare() const { return _steerLimitedShare; }

  // ---- launcher, horn and sounds (carActions.cpp) ----
  // The crewed vehicle's actions, then the launcher's for the commanding
  // unit while it is alive or asleep, on a type with a rocket model.
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;
  // "ScudLaunch", "ScudStart" and "ScudCancel" move the launcher state;
  // other actions go to the crewed vehicle.
  bool PerformAction(Action *action, AIBrain *unit) override;
  // True for the launcher actions, the seat changes and manual fire.
  bool CheckAction(int32_t actionType, AIBrain *unit) const override;
  // A weapon without ammunition is the horn.
  bool FireWeaponWithoutAmmo(const TurretContext &context, int weapon) override {
    return FireHorn(context, weapon);
  }
  // The horn: false while a horn still plays; else the slot mode's sound
  // played once at the car (delayed by the travel of sound) and sent to
  // the other machines; true, also for a mode without sound.
  bool FireHorn(const TurretContext &context, int weapon);
  // The gear-change sound once per change while none plays, the horn and
  // gear waves following the car with the world's obstruction (finished
  // horn waves released), then the crewed vehicle's sounds.
  void Sound(bool inside, float deltaT) override;
  // The crewed vehicle's, then the gear and horn waves stopped and
  // released.
  void UnloadSound() override;
  // The horn waves still held.
  int GetHornWaveCount() const { return _hornWaves.Size(); }

  // ---- answers to the bases' queries (car.cpp) ----
  // Frequency (0.05 x light random + 0.95) x rpm x 1.2, volume
  // (|thrust| + 1) x 0.5.
  float GetEngineSound(float &frequency) const override;
  // |world speed|^2 / (maxSpeed / 3.6)^2; 0 for a type whose maxSpeed is
  // not positive.
  float GetSpeedRatio() const;
  // The crewed vehicle's two engine values, then the speed term, 0.3 and
  // a tenth of the vertical model acceleration.
  void GetForceFeedback(ForceFeedbackValues &values) const override;
  // False with a left wheel, a right wheel or the engine destroyed (0.9);
  // else the crewed vehicle's answer.
  bool CanBeUsed() const override;
  bool CanBeOperated() const override;
  // The AI entity's text with the slope, brake, wishes and the reverse
  // timers.
  RString DebugText() const override;
  // The crew's aiming point against bullets too weak for the armour; the
  // object's otherwise.
  void AimingPosition(Vector3P &out, const WeaponType *weapon) const override;
  // ---- drawing (carDrawing.cpp) ----
  // The wound set the damage shows: 2 (full) from 0.6, 1 (half) from 0.3,
  // else 0; the damage is the largest of the body, both glasses and the
  // total damage (at most 1).
  int GetDamageTextureSet() const;
  // The wound textures of the level, then the ground vehicle's.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // The crewed vehicle's drawing, then the plate text on the plates.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  // The rocket the launcher shows: "scudModelFire" from state 3, else
  // "scudModel"; none from state 4 on.
  LODShapeWithShadow *GetRocketModelToDraw() const;
  // The rocket at each "scud" proxy of the level (the burning one made
  // ready from state 1.9), then the crewed vehicle's proxies.
  void DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                   const DrawParameters &dp, SortObject *entry) override;
  // The car's frame lowered along its up axis by the springs' rest offset.
  Matrix4P GetVisualTransform() const;

  // The driver's brain drives in COMBAT or STEALTH; false without one.
  bool IsInCombatMode() const override;
  // The cursor shows for the camera kinds 0 to 2.
  bool ShowCursor(int type) const override { return type >= 0 && type <= 2; }
  // The car's fixed answers, in the order of the bases' slots.
  float GetEntityQueryValue() const { return 0.1f; }
  int GetTransportQueryValue() const { return 2; }
  bool GetEntityAIQuery() const { return true; }
  float GetDistanceQuery() const { return 20.0f; }
  float GetRangeValue() const override { return 80.0f; }
  bool GetLevelQuery(int value) const { return value != 0 && value != 1; }
  bool GetObjectQuery() const { return false; }
  void ObjectHook() {}

  const RString &GetPlateNumber() const { return _plateNumber; }
  void SetPlateNumber(const RString &text) { _plateNumber = text; }

  // ---- network transfer and save game (carMessages.cpp) ----
  // The update is 101, the position update 102; other classes as the
  // tank-or-car.
  int32_t GetNMType(int32_t messageClass) const override;
  // The update format is the tank-or-car's followed by "plateNumber" and
  // "scudState", the position format the entity's followed by the three
  // wanted values; other classes as the tank-or-car.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  static void BindMessageFields(NetworkMessageFormat &format, int32_t messageClass);
  // The update moves the tank-or-car's items, then the plate text and the
  // launcher state; the position update moves the entity's items, turns
  // the turrets with the car, then moves the wanted values. A message of
  // another class is refused after the check line with nothing read; a
  // peer's wanted values that are not finite are refused, finite ones are
  // held to the ranges their items carry.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The tank-or-car error, + the car's items of the class.
  float CalculateError(NetworkMessageContext &context) override;
  // The crewed vehicle's members, then (but in an archive of version
  // 0x1xxxx) the twelve driving and launcher members.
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
  float GetTurnAverage() const { return _turnAverage; }
  const float *GetTurnHistory() const { return _turnHistory; }
  const AutoArray<float> &GetSpringCompression() const { return _springCompression; }
  bool GetGearChanged() const { return _gearChanged != 0; }
  bool GetDrowning() const { return _drowning != 0; }
  const Vector3P &GetScudPos() const { return _scudPos; }
  const Vector3P &GetScudSpeed() const { return _scudSpeed; }
  float GetScudState() const { return _scudState; }
  float GetScudStateSpeed() const { return _scudStateSpeed; }
  const WeaponCloudsSource *GetScudSmoke() const { return _scudSmoke.get(); }
  const TrackDrawQuad &GetWheelTracks() const { return _wheelTracks; }
  // Whether the spring of the point took part of its depth in this step.
  const AutoArray<bool> &GetDampedPoints() const { return _damped; }

protected:
  // Damage of the car's own at a model-space point over a range.
  virtual void CarDamage(const Vector3P &modelPosition, float value, float range);
  // A left wheel, a right wheel or the engine damaged 0.9 or more.
  bool WheelsOrEngineDestroyed() const;
  // Whether the wheel (CarType::Wheel) counts as destroyed.
  bool IsWheelDestroyed(int wheel) const;
  // The world position of the rocket nozzle: the memory point "tryska" of
  // each "scud" proxy's model through the proxy's animated matrix; false
  // when the model has none.
  bool FindScudNozzle(Vector3P &world) const;
  // Steps 15 to 22 of the step: prediction, contacts, thrust, steering,
  // gearbox, forces, effects and integration.
  void SimulateMotion(float deltaT, SimulationImportance prec, bool hasDriver);
  // Whether the gathered object contacts touched a movable object.
  bool DynamicContact(const CollisionBuffer &records, bool gathered) const;
  // The wheel tracks, dust, exhaust and spray of a car near the camera.
  void SimulateEffects(float deltaT, SimulationImportance prec, float steer, float dust);

  float _thrustWanted = 0;
  float _thrust = 0;
  float _turnWanted = 0;
  float _turn = 0;
  float _turnSpeedUp = 1;
  float _turnSpeedBack = 1;
  float _turnSpeedWanted = 0;
  float _turnBySpeed = 0;
  float _turnAverage = 0;
  float _turnHistory[TurnHistorySize] = {};
  float _wheelPhase = 0;
  AutoArray<float> _springCompression;
  DamperProcessedFlags _springProcessed;
  uint8_t _gearChanged = 0;
  uint8_t _drowning = 0;
  Vector3P _scudPos{0, 0, 0};
  Vector3P _scudSpeed{0, 0, 0};
  float _scudState = 0;
  float _scudStateSpeed = 0;
  std::unique_ptr<WeaponCloudsSource> _scudSmoke;
  TrackDrawQuad _wheelTracks;
  AutoArray<bool> _damped;
  RString _plateNumber;
  AutoArray<Ref<AbstractWave>> _hornWaves;
  bool _reverseNeeded = false;
  float _reverseTimeLeft = 0;
  float _forwardTimeLeft = 0;
  // The share of the thrust the steering held back in the last AI step;
  // it slows both reverse timers.
  float _steerLimitedShare = 0;

private:
  const CarType *_carType = nullptr;
};
