#pragma once
// The type shared by every helicopter of one class of "CfgVehicles": rotor
// and gear parameters, the lift table over horizontal speed and the
// altitude band of the rotor's force, the effect classes, the rotor
// sections, memory points and pilot eye, the hit points and two sets of
// damage textures, and the animation sources of rotors, gear and cyclic.
// It also answers the path finder's costs for an aircraft.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Vehicles/transportType.hpp"

// The share (0 to 1) of the rotor's force at an altitude: all of it up to
// full, none above none, linearly between.
float AltitudeForceFactor(float altitude, float full, float none);

class HelicopterType : public TransportType {
public:
  // The crewed type of the class; sections, wound tables, envelope and
  // effect names empty, points zero, hit indices -1.
  explicit HelicopterType(const ParamEntryPtr &cls);
  // Members go in reverse order of declaration, then the crewed type.
  ~HelicopterType() override;

  // The crewed type's keys, then the helicopter's in a fixed order; a
  // missing key is reported ("No entry '%s'.") and reads as 0, false or
  // empty, except "altFullForce" and "altNoForce", which have defaults.
  // The type is marked loaded last.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // A concrete type class: a public class makes instanceable types.
  bool IsAbstract() const override { return false; }
  // The crewed type's model data, then rotor sections, memory points,
  // texture usage of the interior views, the pilot's eye, hit points and
  // the damage texture tables.
  void InitShape() override;
  void DeinitShape() override;
  // The crewed type's level, both wound tables, then the four rotor
  // sections; DeinitShapeLevel releases the wound tables and sections
  // first and the crewed type's level last.
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  bool IsGenericType() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- path costs ----
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  float GetGradientPenalty(float gradient) const override;
  // A turn of n steps (the change read as signed); extra is left as the
  // caller set it.
  float GetStepCost(uint32_t change, float &extra) const override;
  float GetFieldCost(uint32_t geography, int level) const override { return 1.0f; }
  bool IsAirType() const override { return true; }
  bool IsLargeType() const override { return true; }
  bool UsesRoadNetwork() const override { return false; }

  // The seven helicopter sources by name (without case), else the crewed
  // type's.
  using TransportType::CreateAnimationSource;
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;

  // The rotor's vertical force per unit of mass (before the rotor speed
  // factor) at a model-space speed, collective input and altitude.
  Vector3P GetLift(const Vector3P &speed, float collective, float altitude) const;

  // ---- read by the helicopter's flight model and pilot ----
  Vector3P _pilotPos{0, 0, 0};
  Vector3P _missileLPos{0, 0, 0}, _missileRPos{0, 0, 0};
  Vector3P _rocketLPos{0, 0, 0}, _rocketRPos{0, 0, 0};
  Vector3P _gunPos{0, 0, 0};
  AnimationSection _rotorHStill, _rotorHMove;
  AnimationSection _rotorVStill, _rotorVMove;
  bool _enableSweep = false;
  bool _gearRetracting = false;
  // 1/s; 0 when the configured time is not positive.
  float _gearDownSpeed = 0;
  float _gearUpSpeed = 0;
  float _altFullForce = 0;
  float _altNoForce = 0;
  int32_t _hullHit = -1, _engineHit = -1, _rotorHHit = -1, _rotorVHit = -1;
  int32_t _avionicsHit = -1, _missilesHit = -1, _glassRHit = -1, _glassLHit = -1;
  WoundTextureSelections _woundsHalf, _woundsFull;
  float _mainRotorSpeed = 0, _backRotorSpeed = 0;
  float _minMainRotorDive = 0, _minBackRotorDive = 0;
  float _maxMainRotorDive = 0, _maxBackRotorDive = 0;
  float _neutralMainRotorDive = 0, _neutralBackRotorDive = 0;
  AutoArray<float> _envelope;
  RString _dustEffect, _waterEffect, _damageEffect;

  // Defaults of the altitude band (m) for a class without the keys.
  static constexpr int DefaultAltFullForce = 1000;
  static constexpr int DefaultAltNoForce = 3000;
};
