#pragma once
// Small helpers of the AI entities: a smoothed speed measured from
// positions over the application's tick counter, a counter that stops at
// ten and expires half a second after it started, and half a model's
// radius.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Types/gameTime.hpp"

class LODShape;

// The speed of something seen only by its positions: each update weighs
// the distance moved since the last one against the ticks (ms) elapsed,
// with half of the old speed over half a second added, so that single
// jumps do not dominate.
class SpeedEstimator {
public:
  // Starts over at the position and tick time with speed 0.
  void Reset(const Vector3P &position, int32_t ticks) {
    _position = position;
    _ticks = ticks;
    _speed = 0.0f;
  }
  // speed := (distance + 0.5 x old speed) / (elapsed ticks x 0.001 + 0.5);
  // the position and ticks are kept. The first form reads the
  // application's tick counter.
  void Update(const Vector3P &position);
  void Update(const Vector3P &position, int32_t ticks);
  float GetSpeed() const { return _speed; }

private:
  Vector3P _position{0, 0, 0};
  int32_t _ticks = 0;
  float _speed = 0.0f;
};

// Counts up to Limit; the first increment sets the expiry ExpiryMs later
// (world time).
class LimitedCounter {
public:
  static constexpr int Limit = 10;
  static constexpr int32_t ExpiryMs = 500;
  void Increment();
  int GetCount() const { return _count; }
  Time GetExpiry() const { return _expiry; }
  // Counted once and the expiry reached.
  bool IsExpired() const;
  void Reset() {
    _count = 0;
    _expiry = Time::Never();
  }

private:
  int _count = 0;
  Time _expiry = Time::Never();
};

// Half the model's radius; 3 without a model.
float HalfRadiusOrDefault(const LODShape *shape);
