#pragma once
// The parachute: a crewed vehicle with one seat, the driver, who hangs
// under the canopy. Nothing steers it: it falls, the canopy's drag slows it
// and turns it upright, it drifts with the wind and a random turbulence,
// opens over a few seconds after it is made, collapses once it touches
// land or water, then puts its occupant down and removes itself.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/transportType.hpp"

class ParamArchive;

extern const ObjectClassToken ParachuteClassToken;

namespace ParachuteSource {
// Source positions of the checks of the parachute's message class and of
// the locked level its bones are prepared for.
constexpr const char *File = "lib/parachute";
constexpr int TransferLine = 412;
constexpr int ErrorLine = 431;
constexpr int BonesLine = 287;
constexpr const char *MessageExpression =
    "dynamic_cast<NetworkMessageUpdateParachute *>(ctx.GetNetworkMessage())";
constexpr const char *BonesExpression = "_shape->IsLevelLocked(level)";
// The report of a canopy animation without phases (for either key).
constexpr const char *BadAnimation = "Bad animation %s used for parachute drop";
} // namespace ParachuteSource

class ParachuteType : public TransportType {
public:
  // The crewed type of the class; the pilot position zero, no animations.
  explicit ParachuteType(const ParamEntryPtr &cls);
  ~ParachuteType() override;

  // The crewed type's keys; the model must have a skeleton.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // A concrete type class: a public class makes instanceable types.
  bool IsAbstract() const override { return false; }
  // The crewed type's model data, then the pilot position ("memoryPointPilot"
  // in the level nearest 1100, else in the memory level) and, for a model
  // with a skeleton, the canopy's opening and collapsing animations.
  void InitShape() override;
  // Both animations let go, then the crewed type's model data.
  void DeinitShape() override;
  bool IsGenericType() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- path costs ----
  // The cost per metre at top speed, with the gradient the factor of the
  // field's gradient class.
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  float GetGradientPenalty(float gradient) const override;
  float GetStepCost(uint32_t change, float &extra) const override;
  float GetFieldCost(uint32_t geography, int level) const override { return 1.0f; }
  bool IsAirType() const override { return true; }

  const Vector3P &GetPilotPos() const { return _pilotPos; }
  AnimationRT *GetOpenAnimation() const { return _openAnimation.GetRef(); }
  AnimationRT *GetDropAnimation() const { return _dropAnimation.GetRef(); }

protected:
  Vector3P _pilotPos{0, 0, 0};
  Ref<AnimationRT> _openAnimation;
  Ref<AnimationRT> _dropAnimation;

private:
  // The animation the key names for the skeleton; null (after the report)
  // when it has no phases.
  Ref<AnimationRT> LoadCanopyAnimation(const ParamEntry &cls, const char *key, Skeleton *skeleton);
  // Both animations' keyframes let go and the references released.
  void ReleaseCanopyAnimations();
};

// The sums of one parachute step, world space.
struct ParachuteStepSums {
  Vector3P force{0, 0, 0};
  Vector3P torque{0, 0, 0};
  Vector3P friction{0, 0, 0};
  Vector3P angularFriction{0, 0, 0};
};

class Parachute : public Transport {
public:
  // The crewed vehicle with its full creation; steps of 1/15 s that start
  // at a random time.
  Parachute(ParachuteType *type, Person *driver);
  ~Parachute() override;

  size_t GetClassSize() const override { return sizeof(Parachute); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  const ParachuteType *Type() const { return static_cast<const ParachuteType *>(Transport::Type()); }

  // ---- the fall ----
  // One step: drag, wind and turbulence, gravity, contacts and crash, rest,
  // the motion; the crewed vehicle's step; the canopy's opening and the
  // landing.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The canopy's drag of the air speed a (model space) for the opening
  // factor o: 0.05 packed .. 1 open, along each axis a quadratic of the
  // speed.
  static Vector3P Drag(const Vector3P &a, float o);
  // The contacts of one step against the predicted frame: pushes and
  // friction of heavy objects, of the ground and of water, the frame
  // lifted out of deep ground, the crash. Only for a step of some length.
  void ContactStep(Matrix4P &predicted, const Vector3P &centre, ParachuteStepSums &sums, SimulationImportance precision);
  // The occupant leaves once the canopy lies on the ground (the owner's
  // machine only): an AI unit as a unit, anybody else at the get-out point
  // with the camera following the player; an empty parachute is deleted.
  void Land() override;
  using Transport::Land;

  // ---- entity answers ----
  float GetImpulseCoefficient() const override { return 0.1f; }
  float Unnamed05() const override { return 0.0f; }
  int IsAnimated(int level) const override { return 2; }
  bool IsAirborne() const override { return !_landContact; }
  float GetRangeValue() const override { return 100.0f; }
  bool IsModeAccepted(int mode) const { return mode != 0 && mode != 1; }
  bool IsPositionAccepted(const Vector3P &position) const { return true; }
  bool TypeClassQuery(int typeClass) const { return true; }
  // The crewed vehicle's limits; the internal view (0) then within field
  // of view [0.3, 1.2], heading [-1.8, 1.8] and dive [-0.7, 0.3].
  void LimitView(int view, float &heading, float &dive, float &fov) const override;
  // The driver's proxy in the model; the identity without a driver.
  Matrix4P GetCameraTransform(int cameraKind) const override;
  // The level of resolution 1100 (within 1 %); 0 without one.
  int GetCameraLevel() const override;
  const char *GetKindName() const { return "Aircraft"; }
  bool CanCommandFrom() const { return false; }
  bool CanMove() const override { return !_landContact; }
  bool IsAbleToMove() const { return !_landContact; }
  float GetSearchHeight() const { return 30.0f; }
  float GetSearchHeightMin() const { return 30.0f; }
  float GetSearchHeightMax() const { return 100.0f; }
  // No engine: frequency 1, volume 0.
  float GetEngineSound(float &frequency) const override;
  // The wind in the canopy: frequency 1, the speed against the top speed
  // as the volume; 0 for a type without a positive top speed.
  float GetEnvironmentSoundPars(float &frequency) const;
  // Three times the aim axes.
  void GetAimAxes(float &heading, float &dive) const override;
  // Nothing to do under a canopy: no actions are offered.
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override {}

  // ---- the canopy ----
  // The phase's animation and its time: opening while the phase is at most
  // 2, collapsing above; null when the type has none.
  AnimationRT *CanopyAnimation(float &time) const;
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) override;
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;

  // ---- save ----
  // The crewed vehicle's state; then, unless the archive carries identities
  // only, "backRotor" and "backRotorWanted".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- state ----
  float GetOpenPhase() const { return _openPhase; }
  void SetOpenPhase(float phase) { _openPhase = phase; }
  const Vector3P &GetTurbulence() const { return _turbulence; }
  int32_t GetTurbulenceTime() const { return _turbulenceTime; }
  float GetBackRotor() const { return _backRotor; }
  float GetBackRotorWanted() const { return _backRotorWanted; }
  void SetBackRotor(float value) { _backRotor = value; }
  void SetBackRotorWanted(float value) { _backRotorWanted = value; }
  // The sums the last step handed to the integration.
  const ParachuteStepSums &GetLastSums() const { return _lastSums; }

protected:
  // Zeroed at the start of every step, yet saved and sent.
  float _backRotor = 0;
  float _backRotorWanted = 0;
  Vector3P _turbulence{0, 0, 0};
  int32_t _turbulenceTime = 0;
  // 0..1 packed, 1..2 opening, 2 open, 2..3 collapsing, 3 landed.
  float _openPhase = 0;
  ParachuteStepSums _lastSums;
};

// The parachute as the world makes it: the AI and player steps and the
// network transfer.
class ParachuteAuto : public Parachute {
public:
  ParachuteAuto(ParachuteType *type, Person *driver);
  ~ParachuteAuto() override;

  size_t GetClassSize() const override { return sizeof(ParachuteAuto); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  float GetValueQuery() const { return 45.0f; }
  // Fully open, falling at 7 m/s, no contacts; the height above the
  // position at which the caller places it.
  float StartInFlightAhead() override;

  // ---- aiming: nothing turns ----
  bool AimWeaponAt(const TurretContext &context, int weapon, const Vector3P &direction) { return true; }
  bool AimWeaponAtTarget(const TurretContext &context, int weapon) { return true; }
  using Transport::AimWeaponAtTarget;
  Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const override {
    return Transform().Direction();
  }
  float AimQuality() const { return 1.0f; }
  float TargetAimFactor(float &switchPenalty) const {
    switchPenalty = 0.0f;
    return 1.0f;
  }
  // 0 above the horizon and below a slope of 1 in 4; else 1 - 4 d.y / h of
  // the horizontal length h (1 level, 2 at the slope). 0 for a zero
  // direction.
  float ElevationAimFactor(const TurretContext &context, int weapon, const Vector3P &direction) const;
  // Nothing is fired from a parachute.
  bool LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                    bool launch) override {
    return false;
  }

  // ---- the crew's steps ----
  // A stopping pilot on land waits for the crew and moves on.
  void AIPilot(AIBrain *pilot);
  using Transport::AIPilot;
  // A current target is aimed at; else the fire state is cleared.
  void AIFire(const TurretContext &context);
  // The look axes, three times the aim axes, turn the driver's view.
  void KeyboardPilot(float deltaT);
  using Transport::KeyboardPilot;
  // The unit gets out without a parachute.
  void EjectCrew(AIBrain *brain, const Vector3P &position) override;
  using Transport::EjectCrew;

  // ---- network ----
  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The crewed vehicle's transfer; for the update its wanted tail value. A
  // message of another class is reported and refused; a received value
  // that is not finite is refused.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  float CalculateError(NetworkMessageContext &context) override;
};

// The update of a parachute (107): the crewed vehicle's, then the wanted
// tail value.
class NetworkMessageUpdateParachute : public NetworkMessageUpdateTransport {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // The walk over the format's error table; a message of another class
  // is reported, and only the items of the classes both share count.
  float CalculateError(const NetworkMessage &other) const override;
  size_t GetSize() const override { return sizeof(*this); }

  float backRotorWanted = 0.0f;
};
