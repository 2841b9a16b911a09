#pragma once
// The helicopter: a crewed air vehicle of a HelicopterType. Its rotor
// phases, rotor disc tilt, gear and cyclic positions are moved by the
// flight model and read by the model's animation sources.
#include "El/Math/math3dP.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Vehicles/helicopterType.hpp"
#include "lib/Vehicles/planeOrHeli.hpp"

extern const ObjectClassToken HelicopterClassToken;

class Helicopter : public PlaneOrHeli {
public:
  Helicopter(HelicopterType *type, Person *driver, bool fullCreate);
  ~Helicopter() override;

  size_t GetClassSize() const override { return sizeof(Helicopter); }
  const HelicopterType *Type() const { return static_cast<const HelicopterType *>(PlaneOrHeli::Type()); }

  // The gear position: 1 retracted, 0 down; always 0 for a type whose gear
  // does not retract.
  float GetGearValue() const override;

  // ---- entity queries ----
  bool IsKindOf(const ObjectClassToken &token) const override;
  float GetRangeValue() const override { return 100.0f; }
  RString GetControlSchemeName() const override { return RString("Aircraft"); }
  float GetRotorSpeed() const override { return _rotorSpeed; }
  // Airborne while the land contact flag is clear.
  bool Airborne() const { return !GetLandContact(); }
  // Within radius + 40 m of the helicopter while its rotor turns.
  bool IsNearRunningEngine(const Vector3P &point, float radius) const;
  // The engine sound: frequency (1 - 0.1 x collective) x rotor speed x
  // the pitch factor, volume 1.
  float GetEngineSound(float &frequency) const override;
  // The wind sound: frequency 1, volume the speed against the top speed;
  // 0 for a type without a positive top speed.
  float GetEnvironmentSoundPars(float &frequency) const;
  // (1 - 0.1 x collective) x rotor speed x 10.
  float GetRPM() const override { return (1.0f - 0.1f * _mainRotor) * _rotorSpeed * 10.0f; }
  // "on", "ils", "mgun", "missile"; none while the engine is off or while a
  // damaged avionics hit point makes the display drop out (more often the
  // more it is damaged). Flags: 1 on, 2 with the gear down, 4 with a
  // bullet weapon current, else 8 with any other loaded weapon current.
  const char *const *GetHUDConditions(int32_t &flags) const override;
  // Disabled once the total damage (capped at 1) exceeds 0.8.
  bool IsDisabled() const;

  // ---- damage and fuel ----
  // min(1.3 x tail rotor damage, 1) to the fourth power.
  float GetTailRotorDamage() const;
  // Fuel lost per second through the damaged hull.
  float GetFuelLeak() const;
  // The seconds of flight the fuel gives with the leak.
  float GetFuelTime() const;
  // The worst of hull, total and the two glass damages.
  float GetGlassDamage() const;
  // The largest of damage, tail rotor damage and the fuel need (1 with at
  // most 120 s of fuel left, 0 above 240 s).
  float GetServiceNeed() const;

  // ---- aerodynamics ----
  // The drag of the air speed v (model space) for the rotor factor x; a
  // type with a tilting rotor (flag) has a larger vertical and forward
  // drag.
  static Vector3P Drag(const Vector3P &v, float x, bool flag);
  // The rotor's downwash added to the vector a at the world point p.
  Vector3P Downwash(const Vector3P &p, const Vector3P &a) const;

  // ---- the flight state ----
  float GetRotorSpeedValue() const { return _rotorSpeed; }
  float GetMainRotor() const { return _mainRotor; }
  float GetRotorPitchFactor() const { return _rotorPitchFactor; }
  bool GetPilotGear() const { return _pilotGear; }
  EffectsSource &DustSource() { return _dustSource; }
  EffectsSource &WaterSource() { return _waterSource; }
  EffectsSource &DamageSource() { return _damageSource; }

  // ---- values of the animation sources ----
  // The main and tail rotor phases as fractions of a turn.
  float GetRotorHSource() const;
  float GetRotorVSource() const;
  // The tilt of the main and tail rotor discs from their neutral tilt.
  float GetRotorHDiveSource() const;
  float GetRotorVDiveSource() const;
  float GetCyclicForwardSource() const { return _cyclicForward; }
  float GetCyclicAsideSource() const { return _cyclicAside; }

protected:
  bool _missileRight = false;
  bool _rocketRight = false;
  bool _pilotGear = true;
  float _rotorPitchFactor = 1;
  float _rotorSpeed = 0;
  float _rotorSpeedWanted = 0;
  float _backRotor = 0;
  float _backRotorWanted = 0;
  float _mainRotor = 0;
  float _mainRotorWanted = 0;
  float _cyclicForwardWanted = 0;
  float _cyclicAsideWanted = 0;
  float _rotorDiveWanted = 0;
  Vector3P _lastAngVelocity{0, 0, 0};
  Vector3P _turbulence{0, 0, 0};
  int32_t _turbulenceTime = 0;
  EffectsSource _dustSource;
  EffectsSource _waterSource;
  EffectsSource _damageSource;
  float _rotorPosition = 0;
  float _backRotorPosition = 0;
  float _rotorDive = 0;
  float _gearsUp = 0;
  float _cyclicForward = 0;
  float _cyclicAside = 0;
};
