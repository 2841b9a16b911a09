#pragma once
// The tracked vehicle: a tank-or-car whose two tracks carry their own phase,
// and the damper wheel source that lifts a track wheel over the ground under
// it.
#include "El/Math/math3dP.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Vehicles/tankOrCar.hpp"

class TankType;

// The source of one damper wheel: the index of its animation in the level
// in use and the wheel's model-space rest position, both recorded by the
// tank type as levels load.
class AnimationSourceTankDamper : public AnimationSource {
public:
  AnimationSourceTankDamper() = default;

  // The wheel's lift; none yet.
  float GetValue(const Object *obj) const { return 0.0f; }
  float GetPhase(const Object *obj) const override { return GetValue(obj); }
  void SetPhase(Object *obj, float phase) override {}

  int GetAnimationIndex() const { return _animationIndex; }
  void SetAnimationIndex(int index) { _animationIndex = index; }
  const Vector3P &GetWheelPosition() const { return _wheelPosition; }
  void SetWheelPosition(const Vector3P &position) { _wheelPosition = position; }

private:
  int _animationIndex = -1;
  Vector3P _wheelPosition{0, 0, 0};
};

class Tank : public TankOrCar {
public:
  Tank(TankType *type, Person *driver);
  ~Tank() override;

  size_t GetClassSize() const override { return sizeof(Tank); }

  // The track phases within one turn: the remainder of the phase divided
  // by 1, keeping its sign.
  float GetTrackPhaseL() const;
  float GetTrackPhaseR() const;
  // No drive is wanted yet.
  float GetThrustWanted() const override { return 0.0f; }

protected:
  float _trackPhaseL = 0.0f;
  float _trackPhaseR = 0.0f;
};
