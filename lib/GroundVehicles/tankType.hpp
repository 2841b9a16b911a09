#pragma once
// The type of a tracked vehicle: the firing dust, the scrolling track
// textures and their speed, the cargo light, the hit points of hull and
// tracks, the damper wheels, the track animation sources and the answers
// of a tracked vehicle to the path finder's cost questions.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/GroundVehicles/tank.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

class TankType : public TankOrCarType {
public:
  // The resolution of the level whose textures get the usage hint.
  static constexpr float HintedLevelResolution = 1000.0f;
  // The cost of a square no tank passes.
  static constexpr float Impassable = 1e30f;

  explicit TankType(const ParamEntryPtr &cls);
  ~TankType() override;

  // The tank-or-car keys, then "gunnerHasFlares", the "CargoLight" colour,
  // ambient and brightness, "fireDustEffect" and "tracksSpeed"; the type
  // counts as loaded at the end.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The dampers emptied, the tank-or-car model data, then the two track
  // textures, the cargo light point and the hit points of hull and tracks.
  void InitShape() override;
  void DeinitShape() override;
  // The tank-or-car level data and the track textures of the level; the
  // usage hint for the textures of the resolution-1000 level; the damper
  // animations' indices and positions in the level.
  void InitShapeLevel(int level) override;
  // The track textures' level data, then the tank-or-car's.
  void DeinitShapeLevel(int level) override;
  bool IsAbstract() const override { return false; }

  // "wheelL" (the right track's phase, as the models expect), "wheelR"
  // (the left one's) and "damper" (a new damper wheel source), without
  // case; the crewed type's for every other name.
  using TransportType::CreateAnimationSource;
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;

  // ---- path costs ----
  // The field cost: seconds per metre of a land square (the second
  // argument is not used).
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  // The gradient penalty: the factor of the terrain gradient.
  float GetGradientPenalty(float gradient) const override;
  // The turn cost of a change of direction; the extra output is 0.
  float GetStepCost(uint32_t change, float &extra) const override;
  // The field cost factor: object density, forest and roads.
  float GetFieldCost(uint32_t geography, int level) const override;
  // The behaviour cost pair of a field kind (column 0..11) for a
  // behaviour row 1..5; impassable outside those.
  FieldFactors GetFieldKindFactors(int kind, int level) const override;

  size_t GetMemorySize() const override { return sizeof(*this); }

  const Vector3P &GetCargoLightPos() const { return _cargoLightPos; }
  const Color &GetCargoLightColor() const { return _cargoLightColor; }
  const Color &GetCargoLightAmbient() const { return _cargoLightAmbient; }
  float GetCargoLightBrightness() const { return _cargoLightBrightness; }
  const RefArray<AnimationSourceTankDamper> &GetDampers() const { return _dampers; }
  bool GunnerHasFlares() const { return _gunnerHasFlares; }
  const AnimationUV &GetRightOffsetUV() const { return _rightOffsetUV; }
  const AnimationUV &GetLeftOffsetUV() const { return _leftOffsetUV; }
  float GetTracksSpeed() const { return _tracksSpeed; }
  // Moves the level's track textures along v by the right and left
  // offsets.
  void OffsetTracks(const LODShape *model, float right, float left, int level) const {
    _rightOffsetUV.UVOffset(model, 0.0f, right, level);
    _leftOffsetUV.UVOffset(model, 0.0f, left, level);
  }
  int GetHitHull() const { return _hitHull; }
  int GetHitLTrack() const { return _hitLTrack; }
  int GetHitRTrack() const { return _hitRTrack; }
  const RString &GetFireDustEffect() const { return _fireDustEffect; }

protected:
  // The dampers record their animation's index in the level and, from the
  // holder, its position there (only while theirs is still near zero
  // unless always is set).
  void RecordDampers(const AnimationHolder &holder, int level, bool always);

  Vector3P _cargoLightPos{0, 0, 0};
  Color _cargoLightColor;
  Color _cargoLightAmbient;
  float _cargoLightBrightness = 0.0f;
  RefArray<AnimationSourceTankDamper> _dampers;
  bool _gunnerHasFlares = false;
  // The track textures' offsets move the bound levels' coordinates as the
  // tracks run; the type's selections stay as loaded.
  mutable AnimationUV _rightOffsetUV;
  mutable AnimationUV _leftOffsetUV;
  float _tracksSpeed = 1.0f;
  int _hitHull = -1;
  int _hitLTrack = -1;
  int _hitRTrack = -1;
  RString _fireDustEffect;
};
