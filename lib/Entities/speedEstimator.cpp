/*
 * Smooths a speed from successive positions, runs a short-lived counter against world time and
 * halves a model's radius.
 */
#include "lib/Entities/speedEstimator.hpp"

#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"

void SpeedEstimator::Update(const Vector3P &position) { Update(position, GetAppTimeMs()); }

void SpeedEstimator::Update(const Vector3P &position, int32_t ticks) {
  // The tick counter may wrap: the difference is taken unsigned.
  const uint32_t elapsed = uint32_t(ticks) - uint32_t(_ticks);
  const float distance = position.Distance(_position);
  // An old speed of 2 and a distance of 5 in 1000 ticks give (5 + 1) / (1 + 0.5) = 4; with no tick
  // elapsed the divisor is still 0.5.
  _speed = (distance + 0.5f * _speed) / (float(elapsed) * 0.001f + 0.5f);
  _position = position;
  _ticks = ticks;
}

void LimitedCounter::Increment() {
  if (_count == 0) _expiry = Time(Glob().time).AddSeconds(ExpiryMs * 0.001f);
  if (_count < Limit) ++_count;
}

bool LimitedCounter::IsExpired() const { return _count > 0 && Time(Glob().time) >= _expiry; }

float HalfRadiusOrDefault(const LODShape *shape) { return shape ? shape->_boundingSphere * 0.5f : 3.0f; }
