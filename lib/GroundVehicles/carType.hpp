#pragma once
// The type of a wheeled vehicle: its handling values, the damper set built
// from the land-contact points of its model, the damage textures, licence
// plates and carried-rocket models found when the model loads, its
// animation sources, and the answers of a car to the path finder's cost
// questions.
#include <array>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "lib/Entities/plateBuffer.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/GroundVehicles/dampers.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class LODShapeWithShadow;

class CarType : public TankOrCarType {
public:
  // The cost of a square no car passes.
  static constexpr float Impassable = 1e30f;
  // The turn cells stay within these.
  static constexpr int MinTurnCells = 1;
  static constexpr int MaxTurnCells = 127;
  // The entries of the turn cost table: turns of 0 to 256 steps.
  static constexpr int TurnTableSize = 257;
  // A pending turn beyond this many steps costs the table's steep part.
  static constexpr int PendingTurnLimit = 32;

  explicit CarType(const ParamEntryPtr &cls);
  ~CarType() override;

  // The tank-or-car keys, then "wheelCircumference", "turnCoef" and
  // "terrainCoef", the first turn cells estimate, the damper parameters
  // and "waterSpeedFactor" (0.2 when absent); the type counts as loaded at
  // the end.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The dampers emptied, the tank-or-car model data, then the plates, the
  // hit points, the damage textures and the rocket models.
  void InitShape() override;
  // The rocket models released and the dampers emptied, then the crewed
  // type's.
  void DeinitShape() override;
  // The tank-or-car level data, the damage textures and plates of the
  // level; on the land-contact level the dampers, the distances from the
  // centre of mass and the refined turn cells; the rocket proxies.
  void InitShapeLevel(int level) override;
  // The damage textures and plates of the level, then the tank-or-car's.
  void DeinitShapeLevel(int level) override;
  bool IsAbstract() const override { return false; }

  // "wheel" (the car's wheel phase), "damper" (a new damper of the set) and
  // "scudlaunch" (the launcher's raise), without case; the crewed type's for
  // every other name.
  using TransportType::CreateAnimationSource;
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;

  // ---- path costs ----
  // The field cost: seconds per metre of a land square; operative marks a
  // square taken as flooded whatever its road.
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  // The slope cost factor.
  float GetGradientPenalty(float gradient) const override;
  // The path finder's turn cost: a change of heading by the signed turn
  // with the pending turn carried in extra, never final.
  float GetStepCost(uint32_t change, float &extra) const override;
  // The turn cost of a turn with the pending turn (updated); a final turn
  // pays for the whole of it at once.
  float GetTurnCost(int turn, int &pending, bool final) const;
  // The field-type cost factor: object density and roads (level is the
  // road mode).
  float GetFieldCost(uint32_t geography, int level) const override;
  // The obstacle-kind cost pair of a kind 0..11 in a mode; impassable for
  // a kind outside them.
  FieldFactors GetFieldKindFactors(int kind, int level) const override;
  float GetCostEstimate(uint32_t geography, float distance, int level) const override;

  // The turn cost table T, built once.
  static const std::array<float, TurnTableSize> &TurnCostTable();

  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- values ----
  float GetInvRearDistance() const { return _invRearDistance; }
  float GetFrontDistance() const { return _frontDistance; }
  float GetWheelCircumference() const { return _wheelCircumference; }
  float GetTurnCoef() const { return _turnCoef; }
  float GetTerrainCoef() const { return _terrainCoef; }
  int GetTurnCells() const { return _turnCells; }
  const Dampers &GetDampers() const { return _dampers; }
  const WoundTextureSelections &GetWoundsHalf() const { return _woundsHalf; }
  const WoundTextureSelections &GetWoundsFull() const { return _woundsFull; }
  const RefArray<PlateBuffer> &GetPlates() const { return _plates; }
  int GetHitRGlass() const { return _hitRGlass; }
  int GetHitLGlass() const { return _hitLGlass; }
  int GetHitBody() const { return _hitBody; }
  int GetHitFuel() const { return _hitFuel; }
  // The wheel hit points, in the order of WheelHitNames.
  enum Wheel { WheelLF, WheelRF, WheelLF2, WheelRF2, WheelLM, WheelRM, WheelLB, WheelRB, WheelCount };
  static const char *const WheelHitNames[WheelCount];
  int GetHitWheel(Wheel wheel) const { return _hitWheels[wheel]; }
  LODShapeWithShadow *GetScudModel() const { return _scudModel; }
  LODShapeWithShadow *GetScudModelFire() const { return _scudModelFire; }
  // The proxies of the level whose model is the rocket's; none outside the
  // levels.
  const AutoArray<int> &GetScudProxies(int level) const;
  // The points of the land-contact level (0 without one) and half the
  // height of the geometry level (0 without one), as the levels loaded.
  int GetLandContactPoints() const { return _landContactPoints; }
  float GetGeometryHalfHeight() const { return _geometryHalfHeight; }
  // Half the diagonal of the geometry level's box (0 without one).
  float GetGeometryHalfDiagonal() const { return _geometryHalfDiagonal; }

  // The turn cells of a grid size and a factor: round(grid / 32 x turnCoef
  // x factor) within MinTurnCells .. MaxTurnCells.
  static int TurnCells(float grid, float turnCoef, float factor);

protected:
  // The land grid of the world's landscape (the default without one).
  static float LandGrid();
  // The turn table entry of an index, which is kept within the table.
  static float TurnTable(int64_t index);

  float _invRearDistance = 1.0f;
  float _frontDistance = 0.0f;
  float _wheelCircumference = 0.0f;
  float _turnCoef = 0.0f;
  float _terrainCoef = 0.0f;
  Dampers _dampers;
  WoundTextureSelections _woundsHalf;
  WoundTextureSelections _woundsFull;
  RefArray<PlateBuffer> _plates;
  int _hitRGlass = -1;
  int _hitLGlass = -1;
  int _hitBody = -1;
  int _hitFuel = -1;
  int _turnCells = MinTurnCells;
  int _hitWheels[WheelCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
  Ref<LODShapeWithShadow> _scudModel;
  Ref<LODShapeWithShadow> _scudModelFire;
  AutoArray<AutoArray<int>> _scudProxies;
  int _landContactPoints = 0;
  float _geometryHalfHeight = 0.0f;
  float _geometryHalfDiagonal = 0.0f;
};
