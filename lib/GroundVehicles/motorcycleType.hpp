#pragma once
// The type of a two-wheeled vehicle, motorbike or bicycle: its handling
// values, the damper set built from the land-contact points of its model,
// the damage textures, licence plates and hit points found when the model
// loads, its animation sources, and its answers to the path finder's cost
// questions. A bicycle carries no fuel.
#include <cstdint>

#include "Es/Containers/refArray.hpp"
#include "lib/Entities/plateBuffer.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/GroundVehicles/dampers.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class MotorcycleType : public TankOrCarType {
public:
  // The cost of a square no motorcycle passes.
  static constexpr float Impassable = 1e30f;

  explicit MotorcycleType(const ParamEntryPtr &cls);
  ~MotorcycleType() override;

  // The tank-or-car keys, then "wheelCircumference", "turnCoef",
  // "terrainCoef", "isBicycle" (a bicycle's fuel capacity is 0) and the
  // damper parameters, all required; the type counts as loaded at the end.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The dampers emptied, the tank-or-car model data, then the plates, the
  // hit points and the damage textures.
  void InitShape() override;
  // The dampers emptied, then the crewed type's.
  void DeinitShape() override;
  // The tank-or-car level data, the damage textures and plates of the
  // level; on the land-contact level (or the geometry level without one)
  // the dampers.
  void InitShapeLevel(int level) override;
  // The damage textures and plates of the level, then the tank-or-car's.
  void DeinitShapeLevel(int level) override;
  bool IsAbstract() const override { return false; }

  // "wheel", "support", "pedals" and "damper" (a new damper of the set),
  // without case; the crewed type's for every other name.
  using TransportType::CreateAnimationSource;
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;

  // ---- path costs ----
  // Seconds per metre of a land square: water without road and blocked
  // squares are impassable, so are gradient classes 6 and 7 when the
  // gradient counts.
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  float GetGradientPenalty(float gradient) const override;
  // A change of heading by the signed number of steps: a short polynomial
  // of |n| / 17, a left turn (n < 0) at 0.8 of it. Nothing is pending.
  float GetStepCost(uint32_t change, float &extra) const override;
  float GetFieldCost(uint32_t geography, int level) const override;
  float GetCostEstimate(uint32_t geography, float distance, int level) const override;

  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- values ----
  float GetWheelCircumference() const { return _wheelCircumference; }
  float GetTurnCoef() const { return _turnCoef; }
  float GetTerrainCoef() const { return _terrainCoef; }
  bool IsBicycle() const { return _isBicycle; }
  const Dampers &GetDampers() const { return _dampers; }
  const WoundTextureSelections &GetWoundsHalf() const { return _woundsHalf; }
  const WoundTextureSelections &GetWoundsFull() const { return _woundsFull; }
  const RefArray<PlateBuffer> &GetPlates() const { return _plates; }
  int GetHitRGlass() const { return _hitRGlass; }
  int GetHitLGlass() const { return _hitLGlass; }
  int GetHitBody() const { return _hitBody; }
  int GetHitFuel() const { return _hitFuel; }
  int GetHitFWheel() const { return _hitFWheel; }
  int GetHitBWheel() const { return _hitBWheel; }

protected:
  float _wheelCircumference = 0.0f;
  float _turnCoef = 0.0f;
  float _terrainCoef = 0.0f;
  bool _isBicycle = false;
  Dampers _dampers;
  WoundTextureSelections _woundsHalf;
  WoundTextureSelections _woundsFull;
  RefArray<PlateBuffer> _plates;
  int _hitRGlass = -1;
  int _hitLGlass = -1;
  int _hitBody = -1;
  int _hitFuel = -1;
  int _hitFWheel = -1;
  int _hitBWheel = -1;
};
