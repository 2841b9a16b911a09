#pragma once
// The effect entities as tests run them: a world double that holds the
// game clock at 0, the cloudlet type and the cloudlet list, a seeded random
// generator, the frame's lines, and the models the tests write: a
// one-level, one-section, four-vertex quad.
#include <gtest/gtest.h>

#include "El/Math/random.hpp"
#include "lib/Smokes/smoke.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"

namespace smoketest {

constexpr int32_t SmokeTestSeed = 1234;

// A model of the one quad level: two faces over four vertices, one
// section.
inline Ref<LODShapeWithShadow> QuadModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->AddShape(shapetest::MakeLevel(2), 1);
  return model;
}

class SmokeTest : public ::testing::Test {
protected:
  SmokeTest() : _previousRandom(GRandGen) {
    Glob().time = 0;
    GRandGen = RandomGenerator(0, SmokeTestSeed);
    scope.world.SetCloudletType(cloudletType);
  }
  ~SmokeTest() override {
    scope.world.SetCloudletType(nullptr);
    GRandGen = _previousRandom;
    Glob().time = 0;
  }

  entitytest::EntityLines lines;
  entitytest::WorldScope scope;
  Ref<entitytest::TestType> type = new entitytest::TestType();
  Ref<entitytest::TestType> cloudletType = new entitytest::TestType();

private:
  RandomGenerator _previousRandom;
};

} // namespace smoketest
