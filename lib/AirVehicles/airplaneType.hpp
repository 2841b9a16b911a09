#pragma once
// The type shared by every airplane of one class of "CfgVehicles": the gun
// mount and its limits, the altitude band in which the engine loses force,
// gear, flaps and air brake, the lift envelope, control sensitivities, the
// landing speed with the stall and take-off speeds derived from it, the
// ejection data, the thrust-vectoring class, the effect classes, the
// propeller sections and memory points, and the animation sources of the
// model's moving parts. It also answers the path finder's costs for an
// aircraft.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transportType.hpp"

class AirplaneType : public TransportType {
public:
  // The thrust-vectoring classes of "vtol".
  enum VtolClass { VtolNone = 0, VtolOne = 1, VtolTwo = 2, VtolThree = 3 };

  // The crewed type of the class, the gun direction from "gunAimDown";
  // everything else empty or zero until Load and InitShape.
  explicit AirplaneType(const ParamEntryPtr &cls);
  ~AirplaneType() override;

  // The crewed type's keys, then the airplane's in a fixed order; a missing
  // key is reported ("No entry '%s'.") and reads as 0, false or empty,
  // except "altFullForce" and "altNoForce", which have defaults.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // A concrete type class: a public class makes instanceable types.
  bool IsAbstract() const override { return false; }
  // The crewed type's model data, then the propeller sections, the gun,
  // rocket and dust points, and the texture usage of the interior views.
  void InitShape() override;
  void DeinitShape() override;
  // The crewed type's level, then both propeller sections; DeinitShapeLevel
  // the other way round.
  void InitShapeLevel(int level) override;
  void DeinitShapeLevel(int level) override;
  bool IsGenericType() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // ---- path costs ----
  // The least cost per metre, lowered over water and near-water fields,
  // and with the gradient the factor of the field's terrain class.
  float GetBaseCost(uint32_t geography, bool operative, bool withGradient) const override;
  float GetGradientPenalty(float gradient) const override;
  // A turn of n steps (the change read as signed); extra is left as the
  // caller set it.
  float GetStepCost(uint32_t change, float &extra) const override;
  float GetFieldCost(uint32_t geography, int level) const override;
  bool IsAirType() const override { return true; }
  bool IsLargeType() const override { return true; }
  bool UsesRoadNetwork() const override { return false; }
  // The stop distance: the largest of "brakeDistance", "precision" and the
  // braking distance from the landing speed or three quarters of the top
  // speed (at most 3000 m).
  float GetPrecision() const override;

  // The fourteen airplane sources by name (without case), else the crewed
  // type's.
  using TransportType::CreateAnimationSource;
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;

  // The lift from the envelope in units of g at a speed (m/s) and angle of
  // attack (rad), for the top speed vmax (m/s) and the flap position: the
  // envelope spans speeds 0 to 1.25 vmax, the flaps add lift that fades
  // from 22 to 40 % of that span, the angle is cut back past 18 degrees
  // (stall) and held at -10 degrees at least. 0 for an envelope of fewer
  // than two values and for vmax <= 0.
  float GetLift(float speed, float aoa, float vmax, float flaps) const;

  // ---- read by the airplane's flight model, state and pilot ----
  Vector3P _lRocketPos{0, 0, 0};
  Vector3P _rRocketPos{0, 0, 0};
  Vector3P _neutralGunDir{0, 0, 1};
  Vector3P _gunPos{0, 0, 0};
  Vector3P _gunDir{0, 0, 1};
  Vector3P _ejectSpeed{0, 0, 0};
  AnimationSection _rotorStill;
  AnimationSection _rotorMove;
  AutoArray<float> _envelope;
  float _altFullForce = 0;
  float _altNoForce = 0;
  Vector3P _lDustPos{0, 0, 0};
  Vector3P _rDustPos{0, 0, 0};
  RString _leftDustEffect, _rightDustEffect, _damageEffect, _dustEffect, _waterEffect;
  float _minGunTurn = 0, _maxGunTurn = 0;
  float _minGunElev = 0, _maxGunElev = 0;
  bool _gearRetracting = false;
  bool _cabinOpening = false;
  int32_t _vtol = VtolNone;
  bool _flaps = false;
  bool _airBrake = false;
  bool _lightOnGear = false;
  // 1/s; 0 when the configured time is not positive (the gear never moves
  // that way).
  float _gearDownSpeed = 0;
  float _gearUpSpeed = 0;
  float _landingSpeed = 0;
  float _takeOffSpeed = 0;
  float _stallSpeed = 0;
  float _aileronSensitivity = 0;
  float _elevatorSensitivity = 0;
  float _wheelSteeringSensitivity = 0;
  float _landingAoa = 0;
  float _flapsFrictionCoef = 0;
  float _ejectDamageLimit = 0;
  // The gear contact plane in model space, measured once by the first
  // airplane of the type.
  bool _contactPlaneKnown = false;
  Plane _contactPlane;

  // Defaults of the altitude band (m) for a class without the keys.
  static constexpr int DefaultAltFullForce = 5000;
  static constexpr int DefaultAltNoForce = 13000;
};
