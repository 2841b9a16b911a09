#pragma once
// The helicopter: a crewed air vehicle of a HelicopterType. Its rotor
// phases, rotor disc tilt, gear and cyclic positions are moved by the
// flight model and read by the model's animation sources.
#include "lib/Vehicles/helicopterType.hpp"
#include "lib/Vehicles/planeOrHeli.hpp"

class Helicopter : public PlaneOrHeli {
public:
  Helicopter(HelicopterType *type, Person *driver, bool fullCreate);
  ~Helicopter() override;

  size_t GetClassSize() const override { return sizeof(Helicopter); }
  const HelicopterType *Type() const { return static_cast<const HelicopterType *>(PlaneOrHeli::Type()); }

  // The gear position: 1 retracted, 0 down; always 0 for a type whose gear
  // does not retract.
  float GetGearValue() const override;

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
  float _rotorPosition = 0;
  float _backRotorPosition = 0;
  float _rotorDive = 0;
  float _gearsUp = 0;
  float _cyclicForward = 0;
  float _cyclicAside = 0;
};
