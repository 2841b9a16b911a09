// The animator entity that steps a building's animation, and the frame
// that follows a vehicle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib/Entities/attachedOnVehicle.hpp"
#include "lib/Entities/entityAnimator.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace entityanimatortest {

using entitytest::OpenEntity;
using entitytest::TestType;
using testsupport::ExpectNear;

// A building whose sources move for a number of steps.
class AnimatedBuilding : public Entity {
public:
  AnimatedBuilding(EntityType *type, int moving) : Entity(nullptr, type, CreateObjectId{}), _moving(moving) {}
  // The call is counted before the comparison, so with _moving at 2 the first two calls report
  // movement and the third returns false. steps therefore counts every call, including the one
  // that found nothing moving.
  bool AnimateSources(float deltaT) override {
    ++steps;
    return steps <= _moving;
  }
  void OnAnimationFinished() override { ++finished; }
  int steps = 0, finished = 0;

private:
  int _moving;
};

class EntityAnimatorTest : public ::testing::Test {
protected:
  // Members are destroyed in reverse order, so type lets go of its reference first, then the world
  // scope goes, and lines outlives both.
  entitytest::EntityLines lines;
  entitytest::WorldScope scope;
  Ref<TestType> type = new TestType();
};

TEST_F(EntityAnimatorTest, TheAnimatorEndsWhenNothingMovesAnyMore) {
  // This has to come before the animator is built: its constructor receives only the building, and
  // the type it reports is this world default.
  scope.world.SetDefaultEntityType(type);
  Ref<AnimatedBuilding> building = new AnimatedBuilding(type, 2);
  Ref<EntityAnimator> animator = new EntityAnimator(building);
  EXPECT_EQ(animator->GetType(), type.GetRef());
  EXPECT_EQ(animator->GetShape(), nullptr);
  EXPECT_TRUE(animator->IsKindOf(EntityAnimatorClassToken));
  scope.world.Animals().Add(animator);
  animator->Simulate(0.1f, 0);
  animator->Simulate(0.1f, 0);
  EXPECT_FALSE(animator->IsDeleted());
  EXPECT_EQ(building->finished, 0);
  // The building was given two moving steps, so this third one gets false from AnimateSources.
  // That single result calls OnAnimationFinished once, marks the animator deleted, queues it in
  // the world's list and drops its link to the building.
  animator->Simulate(0.1f, 0);
  EXPECT_EQ(building->steps, 3);
  EXPECT_EQ(building->finished, 1);
  EXPECT_TRUE(animator->IsDeleted());
  EXPECT_TRUE(scope.world.Animals().IsQueued(animator));
  EXPECT_EQ(animator->GetActor(), nullptr);
  // Once let go, the building is not stepped again.
  animator->Simulate(0.1f, 0);
  EXPECT_EQ(building->steps, 3);
  EXPECT_TRUE(lines.lines.empty());
  scope.world.SetDefaultEntityType(nullptr);
}

TEST_F(EntityAnimatorTest, WithoutItsBuildingTheAnimatorGoesAtOnce) {
  scope.world.SetDefaultEntityType(type);
  Ref<AnimatedBuilding> building = new AnimatedBuilding(type, 5);
  Ref<EntityAnimator> animator = new EntityAnimator(building);
  scope.world.Animals().Add(animator);
  // This releases the test's reference, and the animator's own link does not keep the building
  // alive. Five moving steps were still available, so the deletion below can only come from the
  // missing building.
  building.Free();
  animator->Simulate(0.1f, 0);
  EXPECT_TRUE(animator->IsDeleted());
  EXPECT_EQ(scope.world.Animals().QueuedCount(), 1);
  scope.world.SetDefaultEntityType(nullptr);
}

TEST_F(EntityAnimatorTest, EachAnimatorTakesTheLandscapesNextVehicleId) {
  scope.world.SetDefaultEntityType(type);
  // No landscape is set at this point, so there is no counter to draw from and the id stays -1.
  Ref<EntityAnimator> unnumbered = new EntityAnimator(nullptr);
  EXPECT_EQ(unnumbered->GetId(), -1);
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
  land.SetLastObjectId(ObjectId(41));
  GLandscape = &land;
  Ref<EntityAnimator> first = new EntityAnimator(nullptr);
  Ref<EntityAnimator> second = new EntityAnimator(nullptr);
  // The global is cleared while terrain still owns the landscape; left set, it would dangle once
  // the scope ends.
  GLandscape = nullptr;
  EXPECT_EQ(first->GetId(), 42);
  EXPECT_EQ(first->GetObjectIdRaw(), ObjectId::Vehicle(42));
  EXPECT_EQ(second->GetId(), 43);
  EXPECT_EQ(land.GetLastObjectId(), ObjectId(43));
  scope.world.SetDefaultEntityType(nullptr);
}

TEST_F(EntityAnimatorTest, TheAttachedFrameFollowsItsVehicleAndKeepsItsScale) {
  Ref<OpenEntity> vehicle = new OpenEntity(nullptr, type);
  Matrix4P frame;
  frame.SetRotationY(0.5f);
  frame.SetPosition(Vector3P(40, 3, -20));
  vehicle->SetTransform(frame);
  Ref<OpenEntity> mark = new OpenEntity(nullptr, type);
  mark->SetScale(2);
  // The offset (1, 0, 2) is in the vehicle's model space. The direction's length is not kept: (0,
  // 0, 3) is stored as (0, 0, 1).
  auto attached = std::make_unique<AttachedOnVehicle>(*mark, vehicle, Vector3P(1, 0, 2), Vector3P(0, 0, 3));
  ExpectNear(attached->GetModelDirection(), Vector3P(0, 0, 1), 1e-6f);
  ASSERT_EQ(scope.world.AttachedOnVehicles().Size(), 1);
  EXPECT_EQ(scope.world.AttachedOnVehicles()[0], attached.get());

  attached->UpdatePosition();
  ExpectNear(mark->Position(), frame.FastTransform(Vector3P(1, 0, 2)), 1e-4f);
  // The mark's axes carry its scale of 2, so they are normalized before being compared with the
  // vehicle's unit axes.
  ExpectNear(mark->Orientation().Direction().Normalized(), frame.Orientation().Direction(), 1e-5f);
  // The vehicle is turned about Y only, which leaves the up axis vertical.
  ExpectNear(mark->Orientation().DirectionUp().Normalized(), Vector3P(0, 1, 0), 1e-5f);
  EXPECT_NEAR(mark->Orientation().Direction().Size(), 2.0f, 1e-5f);

  // Detach unregisters and lets the vehicle go; the frame stays.
  const Vector3P kept = mark->Position();
  attached->Detach();
  EXPECT_EQ(scope.world.AttachedOnVehicles().Size(), 0);
  EXPECT_EQ(attached->GetVehicle(), nullptr);
  // With no vehicle this must change nothing, hence the zero tolerance in the next check.
  attached->UpdatePosition();
  ExpectNear(mark->Position(), kept, 0);

  // Destruction unregisters too.
  auto other = std::make_unique<AttachedOnVehicle>(*mark, vehicle, VZero, Vector3P(1, 0, 0));
  // The first attachment still exists but is detached, so the one entry belongs to the new object.
  EXPECT_EQ(scope.world.AttachedOnVehicles().Size(), 1);
  other.reset();
  EXPECT_EQ(scope.world.AttachedOnVehicles().Size(), 0);
}

} // namespace entityanimatortest
