#pragma once
// The type of a boat: the pilot's, the view pilot's and the commander's
// points, the two engine effects with their points, the rotor animation
// sources and the answers of a boat to the path finder's cost questions.
// A boat is small below a shape size (geometry radius) of 15 m; big boats
// keep to deep water.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class ShipType : public TankOrCarType {
public:
  // The cost of a square no boat passes.
  static constexpr float Impassable = 1e30f;
  // Boats of this shape size and more are big.
  static constexpr float BigBoatSize = 15.0f;
  // The resolution of the level whose memory point "pilot" is the view
  // pilot point.
  static constexpr float ViewPilotLevelResolution = 1000.0f;
  // The emitter kind of the engine effects.
  static constexpr int EngineEffectKind = ExhaustEffectKind;

  explicit ShipType(const ParamEntryPtr &cls);
  ~ShipType() override;

  // The tank-or-car keys, then "leftEngineEffect" and "rightEngineEffect";
  // the type counts as loaded at the end.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The tank-or-car model data, then the pilot and commander points of the
  // pilot view level (1100) and the engine effect points of the memory
  // level; the shape size is taken here.
  void InitShape() override;
  // The tank-or-car level data; the view pilot point from the level of
  // resolution 1000; the cargo view level (1200) locked and released.
  void InitShapeLevel(int level) override;
  bool IsAbstract() const override { return false; }

  // "rotor", "rotorL" and "rotorR" (the rotor phases), without case; the
  // crewed type's for every other name.
  using TransportType::CreateAnimationSource;
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;

  // ---- path costs ----
  // The field cost of a square: seconds per metre, 1e30 where the boat
  // cannot go (the water depth class decides).
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  float GetGradientPenalty(float gradient) const override { return 1.0f; }
  // The turn cost of n heading steps; the extra output is 0.
  float GetStepCost(uint32_t change, float &extra) const override;
  float GetFieldCost(uint32_t geography, int level) const override { return 1.0f; }
  // (1, 1) for kind 4, impassable for every other kind.
  FieldFactors GetFieldKindFactors(int kind, int level) const override;
  // The look-ahead at a speed: small boats by the speed ratio and the
  // landscape's grid step / 32, big boats 0.4 and 0.8 grid steps.
  void GetFieldSizeRange(float speed, float &minimum, float &maximum) const override;
  bool IsLargeType() const override { return IsBigBoat(); }

  size_t GetMemorySize() const override { return sizeof(*this); }

  // A shape of size 15 m or more (false without a shape).
  bool IsBigBoat() const { return _shapeSize >= BigBoatSize; }
  float GetShapeSize() const { return _shapeSize; }
  const Vector3P &GetPilotPos() const { return _pilotPos; }
  const Vector3P &GetViewPilotPos() const { return _viewPilotPos; }
  const Vector3P &GetCommanderPos() const { return _commanderPos; }
  const RString &GetLeftEngineEffect() const { return _leftEngineEffect; }
  const RString &GetRightEngineEffect() const { return _rightEngineEffect; }
  const Vector3P &GetLeftEngineEffectPos() const { return _leftEngineEffectPos; }
  const Vector3P &GetRightEngineEffectPos() const { return _rightEngineEffectPos; }

protected:
  // The landscape's grid step (the default without a landscape).
  static float LandGrid();

  Vector3P _pilotPos{0, 0, 0};
  Vector3P _viewPilotPos{0, 0, 0};
  Vector3P _commanderPos{0, 0, 0};
  RString _leftEngineEffect;
  RString _rightEngineEffect;
  Vector3P _leftEngineEffectPos{0, 0, 0};
  Vector3P _rightEngineEffectPos{0, 0, 0};
  float _shapeSize = 0.0f;
};
