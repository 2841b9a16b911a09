#pragma once
// Component-wise comparison of two vectors within a tolerance, for the tests
// of geometry, animation and shapes.
#include <gtest/gtest.h>

#include "El/Math/math3dP.hpp"

namespace testsupport {

inline void ExpectNear(const Vector3P &a, const Vector3P &b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.X(), b.X(), tolerance);
  EXPECT_NEAR(a.Y(), b.Y(), tolerance);
  EXPECT_NEAR(a.Z(), b.Z(), tolerance);
}

} // namespace testsupport
