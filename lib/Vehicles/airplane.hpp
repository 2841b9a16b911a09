#pragma once
// The airplane: a crewed air vehicle of an AirplaneType. Its control
// surfaces, gear, flaps, cabin, propeller and thrust nozzle positions are
// moved by the flight model and read by the model's animation sources.
#include "lib/Vehicles/airplaneType.hpp"
#include "lib/Vehicles/planeOrHeli.hpp"

class Airplane : public PlaneOrHeli {
public:
  Airplane(AirplaneType *type, Person *driver, bool fullCreate);
  ~Airplane() override;

  size_t GetClassSize() const override { return sizeof(Airplane); }
  const AirplaneType *Type() const { return static_cast<const AirplaneType *>(PlaneOrHeli::Type()); }

  // ---- values of the animation sources ----
  // The gear position for a type whose gear retracts, else 0.
  float GetGearSource() const;
  float GetFlapsSource() const { return _flaps; }
  float GetElevatorSource() const { return _elevator; }
  // The propeller angle as a fraction of a turn.
  float GetRotorSource() const;
  float GetRudderSource() const { return _rudder; }
  // The upper and lower aileron halves, which open apart as air brakes.
  float GetAileronTSource() const;
  float GetAileronBSource() const;
  // The angle of attack of the model-space speed.
  float GetAoaSource() const;
  float GetAileronSource() const { return _aileron; }
  float GetSpeedBrakeSource() const { return _brake; }
  float GetWheelSource() const { return _wheelPhase; }
  // The cabin cover's angle in the model's units: 15 closed, 0 open.
  float GetCabinSource() const { return (1.0f - _cabinPos) * 15.0f; }
  float GetThrustVectorSource() const { return _thrustVector; }
  // The nose wheel follows the rudder, less as the speed grows, and not at
  // all above 25 m/s.
  float GetNoseWheelTurnSource() const;

protected:
  // Gear position: 1 retracted, 0 down.
  float _gearsUp = 0;
  float _flaps = 0;
  float _elevator = 0;
  float _rotorPosition = 0;
  float _rudder = 0;
  float _brake = 0;
  float _aileron = 0;
  // 1 open.
  float _cabinPos = 0;
  // The nozzle angle as a fraction of 90 degrees.
  float _thrustVector = 0;
  float _wheelPhase = 0;
};
