// The construction camera: its circle and height band, the speeds, the
// turning of the carried object freely or in steps and of the view within
// its limits, the object following the cursor, its commit; and the
// creators' camera rows.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/Entities/vehicleCreators.hpp"
#include "tests/lib/Buildings/cameraFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace constructtest {

using cameratest::CameraTest;

class CameraConstructTest : public CameraTest {};

// The angle of an object's view on the ground, from x towards z, 0 .. 2 pi.
float GroundAngle(const Object &object) {
  const Vector3P d = object.Orientation().Direction();
  float angle = std::atan2(d.Z(), d.X());
  if (angle < 0) angle += 2 * 3.14159265f;
  return angle;
}

void ExpectAt(const Object &object, const Vector3P &expected) {
  EXPECT_NEAR(object.Position().X(), expected.X(), 1e-3f);
  EXPECT_NEAR(object.Position().Y(), expected.Y(), 1e-3f);
  EXPECT_NEAR(object.Position().Z(), expected.Z(), 1e-3f);
}

Ref<entitytest::OpenEntity> Carried(EntityType *type, float degrees) {
  Ref<entitytest::OpenEntity> object = new entitytest::OpenEntity(nullptr, type);
  const float a = degrees * 3.14159265f / 180;
  object->SetOrient(Vector3P(std::cos(a), 0, std::sin(a)), VUp);
  object->SetPosition(Vector3P(520, 3, 520));
  return object;
}

TEST_F(CameraConstructTest, TheCameraStaysInItsCircleAndHeightBand) {
  FlatGround(3);
  Ref<CameraContruct> camera = Construct(Vector3P(500, 13, 500));
  EXPECT_TRUE(camera->IsManual());
  EXPECT_FLOAT_EQ(camera->GetConstructRadius(), 50);
  EXPECT_FLOAT_EQ(camera->GetConstructMaxHAL(), 20);
  // Forward at 3 x 5 m/s, moved by twice the frame time: 15 m a step.
  GInput().FeedActionValue(UAMoveForward, 1);
  camera->Simulate(0.5f, 0);
  EXPECT_EQ(camera->GetConstructCenter(), Vector3P(500, 13, 500));
  ExpectAt(*camera, Vector3P(500, 13, 515));
  for (int i = 0; i < 4; ++i) camera->Simulate(0.5f, 0);
  EXPECT_FLOAT_EQ(camera->Position().DistanceXZ(camera->GetConstructCenter()), 50);

  // Up for long: at most 20 m above the ground; down: at least 0.2 m.
  GInput().ClearKeys();
  GInput().FeedActionValue(UATervUp, 1);
  for (int i = 0; i < 10; ++i) camera->Simulate(0.5f, 0);
  EXPECT_FLOAT_EQ(camera->Position().Y(), 23);
  GInput().ClearKeys();
  GInput().FeedActionValue(UATervDown, 1);
  for (int i = 0; i < 10; ++i) camera->Simulate(0.5f, 0);
  EXPECT_FLOAT_EQ(camera->Position().Y(), 3.2f);
}

TEST_F(CameraConstructTest, TurboSlowsTheCameraDown) {
  struct Case {
    float turbo, speed;
  };
  for (const Case c : {Case{0, 15}, Case{1, 6}}) {
    Ref<CameraContruct> camera = Construct();
    GInput().FeedActionValue(UATurnRight, 1);
    GInput().FeedActionValue(UATervTurbo, c.turbo);
    camera->Simulate(0.1f, 0);
    EXPECT_FLOAT_EQ(camera->GetSpeed().X(), c.speed) << c.turbo;
  }
}

TEST_F(CameraConstructTest, TheCarriedObjectTurnsInStepsWithTheStepState) {
  struct Case {
    float degrees;
    int sense;
    float snapped;
  };
  // 10 rounds to 0, then one step on; 30 rounds to 45, then one step on.
  const Case cases[] = {{10, 1, 45}, {30, 1, 90}, {10, -1, 315}};
  for (const Case &c : cases) {
    GInput().ClearKeys();
    Ref<entitytest::OpenEntity> object = Carried(type, c.degrees);
    Ref<CameraContruct> camera = Construct();
    camera->SetTarget(object.GetRef());
    camera->Commit(0);
    GInput().objectTurn = true;
    GInput().objectTurnStepB = true;
    GInput().FeedActionValue(c.sense > 0 ? UATervLookLeft : UATervLookRight, 1);
    // 0.7 x 0.1 x 2 = 0.14 rad a step: five steps stay below 45 degrees.
    for (int i = 0; i < 5; ++i) camera->Simulate(0.1f, 0);
    EXPECT_NEAR(GroundAngle(*object), c.degrees * 3.14159265f / 180, 1e-4f);
    EXPECT_NEAR(camera->GetTurnAccumulator(), c.sense * 0.7f, 1e-5f);
    camera->Simulate(0.1f, 0);
    EXPECT_NEAR(GroundAngle(*object), c.snapped * 3.14159265f / 180, 1e-4f) << c.degrees;
    EXPECT_FLOAT_EQ(camera->GetTurnAccumulator(), 0);
    // The camera itself did not turn.
    EXPECT_EQ(camera->Orientation().Direction(), Vector3P(0, 0, 1));
  }
}

TEST_F(CameraConstructTest, WithoutTheStepStateTheObjectTurnsContinuously) {
  Ref<entitytest::OpenEntity> object = Carried(type, 10);
  Ref<CameraContruct> camera = Construct();
  camera->SetTarget(object.GetRef());
  camera->Commit(0);
  GInput().objectTurn = true;
  GInput().FeedActionValue(UATervLookLeft, 1);
  camera->Simulate(0.1f, 0);
  EXPECT_NEAR(GroundAngle(*object), 10 * 3.14159265f / 180 + 0.14f, 1e-4f);
  EXPECT_FLOAT_EQ(camera->GetTurnAccumulator(), 0);
  // Without the button the view turns instead.
  GInput().objectTurn = false;
  camera->Simulate(0.1f, 0);
  EXPECT_NEAR(GroundAngle(*object), 10 * 3.14159265f / 180 + 0.14f, 1e-4f);
  EXPECT_NEAR(camera->Orientation().Direction().X(), -std::sin(0.14f), 1e-5f);
}

TEST_F(CameraConstructTest, TheViewNeverLooksUpNorPastStraightDown) {
  struct Case {
    int32_t action;
    float value, deltaT;
    float expectedDown; // radians below the horizon
  };
  // Pitch speed 0.7 x 2 per second for the look actions, three times that
  // for the move actions.
  const Case cases[] = {
      {UATervLookUp, 1, 0.5f, 0},
      {UATervLookDown, 1, 0.5f, 0.7f},
      {UATervMoveBack, 1, 0.5f, 1.5607964f},
  };
  for (const Case &c : cases) {
    GInput().ClearKeys();
    Ref<CameraContruct> camera = Construct();
    GInput().FeedActionValue(c.action, c.value);
    camera->Simulate(c.deltaT, 0);
    const Vector3P d = camera->Orientation().Direction();
    EXPECT_NEAR(d.Y(), -std::sin(c.expectedDown), 1e-5f) << c.action;
    EXPECT_NEAR(d.Z(), std::cos(c.expectedDown), 1e-5f) << c.action;
    EXPECT_NEAR(d.X(), 0, 1e-6f);
  }
}

TEST_F(CameraConstructTest, TheCarriedObjectFollowsTheCursorToTheGround) {
  FlatGround(3);
  Ref<entitytest::OpenEntity> object = Carried(type, 30);
  const Matrix3P orientation = object->Orientation();
  Ref<CameraContruct> camera = Construct(Vector3P(500, 13, 500));
  camera->SetTarget(object.GetRef());
  camera->Commit(0);
  // The scene's camera 47 m above the ground looking along +z; the cursor
  // a quarter of the screen below the centre gives the ray (0, -0.5, 1).
  scene.hasCamera = true;
  scene.camera.SetPosition(Vector3P(500, 50, 500));
  GEngine->SetCursorPosition(0.5f, 0.75f);
  camera->Simulate(0.1f, 0);
  EXPECT_NEAR(object->Position().X(), 500, 1e-2f);
  EXPECT_NEAR(object->Position().Y(), 3, 1e-2f);
  EXPECT_NEAR(object->Position().Z(), 594, 0.1f);
  EXPECT_EQ(object->Orientation(), orientation);
  ASSERT_EQ(scene.forgotten.size(), 1u);
  EXPECT_EQ(scene.forgotten[0], object.GetRef());
  GEngine->SetCursorPosition(0.5f, 0.5f);
}

TEST_F(CameraConstructTest, ACommitWithoutATargetKeepsThePositionAndDropsTheObject) {
  Ref<entitytest::OpenEntity> object = Carried(type, 0);
  Ref<CameraContruct> camera = Construct();
  camera->SetTarget(object.GetRef());
  camera->Commit(2);
  EXPECT_EQ(camera->GetCurrentTarget().GetObject(), object.GetRef());
  EXPECT_EQ(camera->GetCommittedUntil(), Now + 2000);
  EXPECT_FALSE(camera->IsCommitted());
  camera->Commit(0);
  EXPECT_FALSE(camera->GetCurrentTarget().HasObject());
  EXPECT_EQ(camera->GetCurrentTarget()._pos, Vector3P(520, 3, 520));
  EXPECT_EQ(camera->GetPreviousTarget().GetObject(), object.GetRef());
  Glob().time = Now + 2000;
  EXPECT_TRUE(camera->IsCommitted());
}

// ---- the creators' rows ----

class CameraCreatorTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(R"(
class CfgNonAIVehicles {
  class FreeCamera { simulation = "camera"; crossHairs = "cross.paa"; };
  class BuildCamera { simulation = "camconstruct"; radius = 80; maxHAL = 12; };
};
)");
  }
  void TearDown() override { ClearTypesAndConfig(); }
  entitytest::EntityLines lines;
};

TEST_F(CameraCreatorTest, TheCameraRowsMakeTheTwoCameras) {
  Ref<Entity> free = CreateNonAIVehicle("FreeCamera");
  ASSERT_NE(free.GetRef(), nullptr);
  CameraVehicle *vehicle = dynamic_cast<CameraVehicle *>(free.GetRef());
  ASSERT_NE(vehicle, nullptr);
  EXPECT_EQ(AsCameraHolder(free), vehicle);
  EXPECT_FALSE(vehicle->IsManual());
  EXPECT_TRUE(vehicle->HasNoShape());

  Ref<Entity> build = CreateNonAIVehicle("BuildCamera");
  auto *construct = dynamic_cast<CameraContruct *>(build.GetRef());
  ASSERT_NE(construct, nullptr);
  EXPECT_FLOAT_EQ(construct->GetConstructRadius(), 80);
  EXPECT_FLOAT_EQ(construct->GetConstructMaxHAL(), 12);
  EXPECT_TRUE(construct->IsManual());
  EXPECT_TRUE(construct->IsPreloaded());
  EXPECT_TRUE(lines.lines.empty());
}

} // namespace constructtest
