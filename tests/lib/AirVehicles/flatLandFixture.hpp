#pragma once
// The air type fixture over flat land: a world double and a scene as the
// globals and the step globals' flat landscape (64 x 64 cells of 50 m, the
// sea at -50 m) as the game's, for the vehicles that fly or float over it.
#include <memory>
#include <string>

#include "lib/Landscape/landscape.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace airtest {

class FlatLandTest : public AirTypeTest {
protected:
  // The globals in place with the camera where the test says, the
  // configuration, then the land.
  void SetUpLand(const std::string &config, const Vector3P &camera) {
    AirTypeTest::SetUp();
    globals.Set(world, scene);
    scene.camera = camera;
    UseCrew(config);
    land = globals.MakeLand<Landscape>(world);
  }
  // The test lets go of its vehicles and types first.
  void TearDown() override {
    globals.RestoreLandscape();
    land.reset();
    globals.Restore();
    AirTypeTest::TearDown();
  }

  entitytest::WorldDouble world;
  SceneDouble scene;
  std::unique_ptr<Landscape> land;

private:
  StepGlobals globals;
};

} // namespace airtest
