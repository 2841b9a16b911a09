// Rigid-body motion of entities: impulses and their network requests, the
// speed of a point and its response to an impulse, the predicted transform,
// the integration with friction, and the contacts of free bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace entitymotiontest {

using entitytest::OpenEntity;
using entitytest::TestType;
using testsupport::ExpectNear;

// Fills a matrix whose off-diagonal elements are 0, so a tensor and its inverse can be written as
// element-wise reciprocals.
Matrix3P Diagonal(float x, float y, float z) {
  Matrix3P m;
  m.SetScale(x, y, z);
  return m;
}

// A model of the mass, with inertia diag(2, 4, 1) and its centre of mass
// where given.
Ref<LODShapeWithShadow> MassModel(float mass, const Vector3P &centre = Vector3P(0, 0, 0)) {
  // Mass and inertia are written straight into the model, so each inverse has to be written beside
  // its value: diag(2, 4, 1) goes with diag(0.5, 0.25, 1). Changing one without the other breaks
  // the expected numbers below. The three different inertias let a test tell which axis a spin
  // came from: momentum 4 about y gives 1 rad/s, momentum 2 about x also gives 1.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("body");
  model->_mass = mass;
  model->_invMass = 1 / mass;
  model->_inertia = Diagonal(2, 4, 1);
  model->_invInertia = Diagonal(0.5f, 0.25f, 1);
  model->_centerOfMass = centre;
  model->_boundingSphere = 2;
  return model;
}

// An entity that counts its impulse hooks and can refuse impulses.
class MovingEntity : public OpenEntity {
public:
  using OpenEntity::OpenEntity;
  // Records the force and drops the torque, so the length of the list is the number of hook calls
  // and a pure torque is listed as a zero force.
  void AddImpulseHook(const Vector3P &force, const Vector3P &) override { hooked.push_back(force); }
  // Sets the static flag on top of the flags already there. The tests use it in two roles: an
  // entity with it takes no net-aware impulse, and a body resting on it ignores its speed in
  // contacts.
  void RefuseImpulses() { _flags = uint8_t(_flags | FlagStatic); }
  using OpenEntity::UpdateAngularInertia;
  // Sets the angular momentum and derives the velocity from it, because the two are stored
  // separately and a test that wrote the momentum alone would go on with the old spin. In an
  // unrotated body (0, 4, 0) becomes (0, 1, 0) rad/s through the inverse inertia 0.25.
  void SetMomentum(const Vector3P &momentum) {
    _angMomentum = momentum;
    UpdateAngVelocity();
  }
  std::vector<Vector3P> hooked;
};

// The network manager as the tests see it: every add-impulse request.
class RecordingNetwork : public NetworkManager {
public:
  // Installs itself on construction and keeps the manager that was there; the destructor puts that
  // one back. Recorders must therefore end in the reverse order of their creation, which block
  // scope gives.
  RecordingNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~RecordingNetwork() override { NetworkManager::SetInstance(_previous); }
  // Stores the request without passing it on, so no owner applies the impulse a second time. The
  // entity is kept as a plain pointer, so it has to outlive the checks that compare it.
  void AskForAddImpulse(Entity *entity, const Vector3P &force, const Vector3P &torque) override {
    asked.push_back({entity, force, torque});
  }
  struct Request {
    Entity *entity;
    Vector3P force, torque;
  };
  std::vector<Request> asked;

private:
  NetworkManager *_previous;
};

// Members are built in the order written and destroyed in reverse: the type goes first, while the
// world double is still GWorld, and the model cache scope goes last. The entities are locals of
// the tests, so they are gone before any of the three.
class EntityMotionTest : public ::testing::Test {
protected:
  // Every entity gets a model of its own, so a test may change one body's mass data without
  // touching another, while all of them share the fixture's type.
  Ref<MovingEntity> Make(float mass, const Vector3P &centre = Vector3P(0, 0, 0)) {
    return new MovingEntity(MassModel(mass, centre), type);
  }
  modelcache::ModelCacheScope cache;
  entitytest::WorldScope scope;
  Ref<TestType> type = new TestType();
};

// Runs without the recorder, so it meets the manager that is there by default: state and mode read
// 0, and a request is accepted even with a null entity.
TEST(NetworkManagerLeast, WithoutAClientEverythingAnswersNothing) {
  NetworkManager &manager = NetworkManager::GetInstance();
  EXPECT_EQ(manager.GetClientState(), 0);
  EXPECT_EQ(manager.GetMode(), 0);
  manager.AskForAddImpulse(nullptr, Vector3P(1, 0, 0), VZero);
  manager.OnDraw();
  {
    // The inner block ends the recorder's life, so the check after it proves that the destructor
    // restored the very same default manager, not just an equal one.
    RecordingNetwork recording;
    EXPECT_EQ(&NetworkManager::GetInstance(), &recording);
  }
  EXPECT_EQ(&NetworkManager::GetInstance(), &manager);
}

// Mass 2 turns the force 4 into speed 2. The torque is offset x force: (1, 0, 0) x (0, 0, 4) = (0,
// -4, 0), and the inverse inertia 0.25 about y makes that -1 rad/s. A swapped cross product would
// show as a flipped sign.
TEST_F(EntityMotionTest, AnImpulseAtAPointMovesAndTurnsTheBody) {
  Ref<MovingEntity> entity = Make(2);
  entity->ApplyImpulseAtPoint(Vector3P(0, 0, 4), Vector3P(1, 0, 0));
  ExpectNear(entity->GetSpeed(), Vector3P(0, 0, 2), 0);
  ExpectNear(entity->GetModelSpeed(), Vector3P(0, 0, 2), 0);
  ExpectNear(entity->GetAngMomentum(), Vector3P(0, -4, 0), 0);
  ExpectNear(entity->GetAngVelocity(), entity->GetInvAngInertia() * Vector3P(0, -4, 0), 0);
  ExpectNear(entity->GetAngVelocity(), Vector3P(0, -1, 0), 0);
}

TEST_F(EntityMotionTest, NetAwareImpulsesAccumulateAndRemoteOnesAskTheOwner) {
  struct Case {
    const char *name;
    bool refuses, remote;
    Vector3P force, torque;
    bool accumulated, asked;
  };
  // An impulse is dropped when force and torque are both small; one of them being large enough is
  // sufficient, as the torque of 1 with no force shows. A remote entity accumulates the impulse
  // itself and asks its owner as well, so the last row expects both.
  const std::vector<Case> cases = {
      {"refused", true, false, {5, 0, 0}, {0, 5, 0}, false, false},
      {"both tiny", false, true, {0.3f, 0, 0}, {0, 0.3f, 0}, false, false},
      {"local", false, false, {1, 0, 0}, {0, 0, 0}, true, false},
      {"torque alone is enough", false, false, {0, 0, 0}, {0, 0, 1}, true, false},
      {"remote", false, true, {0, 2, 0}, {1, 0, 0}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so requests of an earlier row cannot be counted in a later one.
    RecordingNetwork network;
    Ref<MovingEntity> entity = Make(2);
    if (c.refuses) entity->RefuseImpulses();
    entity->SetLocal(!c.remote);
    // Added twice on purpose: the doubled totals show that impulses sum up instead of replacing
    // each other, and two requests show that each call asks on its own. The first request carries
    // the single impulse, not the running sum.
    entity->AddImpulseNetAware(c.force, c.torque);
    entity->AddImpulseNetAware(c.force, c.torque);
    ExpectNear(entity->GetImpulseForce(), c.accumulated ? c.force * 2 : VZero, 0);
    ExpectNear(entity->GetImpulseTorque(), c.accumulated ? c.torque * 2 : VZero, 0);
    EXPECT_EQ(entity->hooked.size(), c.accumulated ? 2u : 0u);
    ASSERT_EQ(network.asked.size(), c.asked ? 2u : 0u);
    if (c.asked) {
      EXPECT_EQ(network.asked[0].entity, entity.GetRef());
      ExpectNear(network.asked[0].force, c.force, 0);
      ExpectNear(network.asked[0].torque, c.torque, 0);
    }
    // Nothing moves until the impulses are applied.
    ExpectNear(entity->GetSpeed(), VZero, 0);
  }
}

TEST_F(EntityMotionTest, AccumulatedImpulsesApplyOnceAndClear) {
  Ref<MovingEntity> entity = Make(2);
  // Speed gains 4 / 2 = 2 and the spin about y gains 2 x 0.25 = 0.5.
  entity->AddImpulse(Vector3P(4, 0, 0), Vector3P(0, 2, 0));
  entity->ApplyImpulses();
  ExpectNear(entity->GetSpeed(), Vector3P(2, 0, 0), 0);
  ExpectNear(entity->GetAngVelocity(), Vector3P(0, 0.5f, 0), 0);
  ExpectNear(entity->GetImpulseForce(), VZero, 0);
  // With the accumulators emptied by the first call, this one must add nothing; if they were kept,
  // the speed would grow to 4.
  entity->ApplyImpulses();
  ExpectNear(entity->GetSpeed(), Vector3P(2, 0, 0), 0);
}

TEST_F(EntityMotionTest, ImmediateImpulsesNotifyARemoteOwnerAndHookOnlyLocally) {
  RecordingNetwork network;
  Ref<MovingEntity> local = Make(2);
  // Takes effect at once, without passing through the accumulators: 2 / 2 = 1 in speed, and torque
  // 1 about z with inverse inertia 1 gives 1 rad/s.
  local->ApplyImpulseNow(Vector3P(2, 0, 0), Vector3P(0, 0, 1));
  ExpectNear(local->GetSpeed(), Vector3P(1, 0, 0), 0);
  ExpectNear(local->GetAngVelocity(), Vector3P(0, 0, 1), 0);
  EXPECT_EQ(local->hooked.size(), 1u);

  Ref<MovingEntity> remote = Make(2);
  remote->SetLocal(false);
  // On a remote entity the immediate impulse still changes the local copy, but it runs no hook and
  // sends no request. Telling the owner is left to ApplyImpulseAndNotify.
  remote->ApplyImpulseNow(Vector3P(2, 0, 0), VZero);
  EXPECT_TRUE(remote->hooked.empty());
  EXPECT_TRUE(network.asked.empty());

  // Does three things for a remote entity: asks the owner, raises the speed from 1 to 2, and
  // leaves the impulse in the accumulator too.
  remote->ApplyImpulseAndNotify(Vector3P(2, 0, 0), VZero);
  ASSERT_EQ(network.asked.size(), 1u);
  EXPECT_EQ(network.asked[0].entity, remote.GetRef());
  ExpectNear(remote->GetSpeed(), Vector3P(2, 0, 0), 0);
  ExpectNear(remote->GetImpulseForce(), Vector3P(2, 0, 0), 0);

  // The request count stays at the one from the remote entity, and nothing is left accumulated: a
  // local entity is its own owner.
  local->ApplyImpulseAndNotify(Vector3P(2, 0, 0), VZero);
  EXPECT_EQ(network.asked.size(), 1u);
  ExpectNear(local->GetImpulseForce(), VZero, 0);
}

TEST_F(EntityMotionTest, PointsOfARotatingBodyMoveAndRespondAboutTheCentreOfMass) {
  // Centre of mass (10, 1, 0) in the world; spinning about z at 2 rad/s.
  Ref<MovingEntity> entity = Make(2, Vector3P(0, 1, 0));
  entity->SetPosition(Vector3P(10, 0, 0));
  entity->SetOwnSpeed(Vector3P(1, 0, 0));
  // Inverse inertia about z is 1, so the momentum 2 is also the spin of 2 rad/s.
  entity->SetMomentum(Vector3P(0, 0, 2));
  ExpectNear(entity->GetAngVelocity(), Vector3P(0, 0, 2), 0);
  // Speed of the body plus spin x offset, with the offset taken from the centre of mass: (0, 0, 2)
  // x (0, 2, 0) = (-4, 0, 0), and with the travel of 1 that is -3. Measured from the entity's
  // position the offset would be 3 and the result -5.
  ExpectNear(entity->SpeedAtPoint(Vector3P(10, 3, 0)), Vector3P(-3, 0, 0), 1e-6f);
  // At the centre of mass the offset is 0, so the spin adds nothing and the travel remains.
  ExpectNear(entity->SpeedAtPoint(Vector3P(10, 1, 0)), Vector3P(1, 0, 0), 1e-6f);
  // 0.5 x (1, 0, 0) + (I^-1 ((0, 0, 2) x (1, 0, 0))) x (2, 0, 0)
  ExpectNear(entity->ImpulseResponse(Vector3P(12, 1, 0), Vector3P(1, 0, 0), Vector3P(10, 1, 2)),
             Vector3P(0.5f, 0, -1), 1e-6f);
}

TEST_F(EntityMotionTest, TheModelsInverseInertiaStaysInModelSpaceWhenTheBodyTurns) {
  Ref<MovingEntity> entity = Make(2);
  Matrix4P turned;
  turned.SetRotationY(0.5f * 3.14159265f);
  entity->SetTransform(turned);
  // Refreshes the world-space tensor for the new orientation. The checks below then hold the
  // unrotated tensors against the model's own numbers exactly, with no tolerance, since no
  // rotation may have touched them.
  entity->UpdateAngularInertia();
  const Matrix3P model = entity->GetShape()->InvInertia();
  const Matrix3P own = entity->ShapeInvInertia();
  const Matrix3P world = entity->GetInvAngInertia();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(model.Get(r, c), Diagonal(0.5f, 0.25f, 1).Get(r, c));
      EXPECT_EQ(own.Get(r, c), model.Get(r, c));
    }
  // The world-space tensor of the turned body swaps x and z.
  EXPECT_NEAR(world.Get(0, 0), 1, 1e-6f);
  // Without a model: the identity.
  Ref<MovingEntity> bare = new MovingEntity(nullptr, type);
  // The identity lets the bare entity go through the same formulas as one with a model.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(bare->ShapeInvInertia().Get(r, c), r == c ? 1 : 0);
}

TEST_F(EntityMotionTest, ThePredictedTransformTurnsAboutTheCentreOfMass) {
  Ref<MovingEntity> entity = Make(2, Vector3P(1, 0, 0));
  entity->SetOwnSpeed(Vector3P(2, 0, 0));
  entity->SetMomentum(Vector3P(0, 4, 0));
  ExpectNear(entity->GetAngVelocity(), Vector3P(0, 1, 0), 0);
  // In half a second the centre of mass travels 2 x 0.5 = 1, from x = 1 to x = 2, while the body
  // turns by 0.5 rad around it. Turning about the entity's origin instead would swing the centre
  // off that path.
  const Matrix4P next = entity->PredictTransform(0.5f);
  // The centre of mass only travels.
  ExpectNear(next.FastTransform(Vector3P(1, 0, 0)), Vector3P(2, 0, 0), 1e-6f);
  // Turned about y, and still orthonormal.
  ExpectNear(next.DirectionUp(), Vector3P(0, 1, 0), 1e-6f);
  // An exact turn by 0.5 rad gives sin(0.5), about 0.48. The lower bound 0.4 proves direction and
  // rough size of the turn without tying the test to one way of integrating it.
  EXPECT_GT(next.Direction().X(), 0.4f);
  // For a pure rotation the transposed matrix is the inverse, so the product is the identity.
  // Scale or shear creeping in through the integration would show here.
  const Matrix3P product = next.Orientation().Transposed() * next.Orientation();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(product.Get(r, c), r == c ? 1 : 0, 1e-6f);
  // The entity itself has not moved.
  ExpectNear(entity->Position(), VZero, 0);
}

TEST_F(EntityMotionTest, FrictionSlowsEachComponentButNeverReversesIt) {
  struct Case {
    const char *name;
    Vector3P speed, friction, result;
  };
  // Friction takes up to friction x time = 2 x 0.1 = 0.2 off a component of the same sign. So 0.5
  // becomes 0.3, while 0.15 ends at 0 and does not turn into -0.05. A component whose sign differs
  // from its friction is left alone, and x, y and z are each judged separately.
  const std::vector<Case> cases = {
      {"slowed", {0.5f, 0, 0}, {2, 0, 0}, {0.3f, 0, 0}},
      {"stopped at 0", {0.15f, 0, 0}, {2, 0, 0}, {0, 0, 0}},
      {"other sign not applied", {-0.5f, 0, 0}, {2, 0, 0}, {-0.5f, 0, 0}},
      {"per component", {0.5f, -0.5f, 0.1f}, {-2, -2, 2}, {0.5f, -0.3f, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<MovingEntity> entity = Make(1);
    entity->SetOwnSpeed(c.speed);
    // The arguments after the time are linear friction, angular friction, force, torque and the
    // stop factor. A stop factor of 0 keeps the stopping of slow bodies out of these numbers.
    entity->IntegrateMotion(0.1f, c.friction, VZero, VZero, VZero, 0);
    ExpectNear(entity->GetSpeed(), c.result, 1e-6f);
    // The acceleration reports the change that really happened, divided by the 0.1 s: slowing from
    // 0.5 to 0.3 reads -2, whereas the body stopped from 0.15 reads -1.5 and not the full
    // friction.
    ExpectNear(entity->GetAcceleration(), (c.result - c.speed) * 10, 1e-5f);
  }
  // Angular friction follows the same rule on the angular momentum.
  Ref<MovingEntity> spinning = Make(1);
  spinning->SetMomentum(Vector3P(0.5f, -0.15f, 0.5f));
  spinning->IntegrateMotion(0.1f, VZero, Vector3P(2, -2, -2), VZero, VZero, 0);
  // x loses 0.2, y would pass 0 and stops there, and z keeps its 0.5 because its friction has the
  // other sign.
  ExpectNear(spinning->GetAngMomentum(), Vector3P(0.3f, 0, 0.5f), 1e-6f);
}

TEST_F(EntityMotionTest, ForcesAccelerateAndImpulsesApplyWithTheCoefficient) {
  Ref<MovingEntity> entity = Make(1);
  // Mass 1 makes force and acceleration the same number: 10 x 0.1 = 1 in speed. The torque 5 adds
  // 5 x 0.1 = 0.5 to the momentum.
  entity->IntegrateMotion(0.1f, VZero, VZero, Vector3P(10, 0, 0), Vector3P(0, 0, 5), 0);
  ExpectNear(entity->GetSpeed(), Vector3P(1, 0, 0), 1e-6f);
  ExpectNear(entity->GetAcceleration(), Vector3P(10, 0, 0), 1e-5f);
  ExpectNear(entity->GetAngMomentum(), Vector3P(0, 0, 0.5f), 1e-6f);

  entity->AddImpulse(Vector3P(1, 0, 0), Vector3P(0, 2, 0));
  // Impulses enter with the coefficient 0.9: the speed goes from 1 to 1 + 0.9 = 1.9, and the
  // momentum about y gets 0.9 x 2 = 1.8. They are not scaled by the time step, unlike the force
  // and the torque.
  entity->IntegrateMotion(0.1f, VZero, VZero, VZero, VZero, 0);
  ExpectNear(entity->GetSpeed(), Vector3P(1.9f, 0, 0), 1e-6f);
  ExpectNear(entity->GetAngMomentum(), Vector3P(0, 1.8f, 0.5f), 1e-6f);
  ExpectNear(entity->GetImpulseForce(), VZero, 0);
  ExpectNear(entity->GetImpulseTorque(), VZero, 0);
  // The acceleration is measured before the impulses.
  ExpectNear(entity->GetAcceleration(), VZero, 0);
  // The velocity must include the impulse that was just applied: 1.8 x 0.25 = 0.45 about y.
  ExpectNear(entity->GetAngVelocity(), Vector3P(0, 0.45f, 0.5f), 1e-6f);

  // A step of zero length has to give acceleration 0 although a force is passed, so the change of
  // speed may not be divided by the time here.
  entity->IntegrateMotion(0, VZero, VZero, Vector3P(10, 0, 0), VZero, 0);
  ExpectNear(entity->GetAcceleration(), VZero, 0);
}

TEST_F(EntityMotionTest, TheStopFactorStopsSlowBodiesAndTheirSpinAboutUp) {
  // s = 0.1 x 1 x 1: speeds below 0.1 stop, spins about up below 0.05 go.
  Ref<MovingEntity> slow = Make(1);
  slow->SetOwnSpeed(Vector3P(0.05f, 0, 0.05f));
  slow->SetMomentum(Vector3P(2, 0.16f, 0));
  slow->IntegrateMotion(0.1f, VZero, VZero, VZero, VZero, 1);
  ExpectNear(slow->GetSpeed(), VZero, 0);
  // Spin about y 0.16 x 0.25 = 0.04 is removed, the roll stays.
  ExpectNear(slow->GetAngVelocity(), Vector3P(1, 0, 0), 1e-6f);
  // The momentum about y is cleared together with the velocity. Left at 0.16, it would bring the
  // spin back at the next update of the velocity.
  ExpectNear(slow->GetAngMomentum(), Vector3P(2, 0, 0), 1e-6f);

  Ref<MovingEntity> fast = Make(1);
  fast->SetOwnSpeed(Vector3P(0.2f, 0, 0));
  // Momentum 0.4 is a spin of 0.1 about y, above the limit of 0.05, and the speed 0.2 is above
  // 0.1, so both survive the same stop factor.
  fast->SetMomentum(Vector3P(0, 0.4f, 0));
  fast->IntegrateMotion(0.1f, VZero, VZero, VZero, VZero, 1);
  ExpectNear(fast->GetSpeed(), Vector3P(0.2f, 0, 0), 1e-6f);
  ExpectNear(fast->GetAngVelocity(), Vector3P(0, 0.1f, 0), 1e-6f);
}

// ---- contacts ----

EntityScannedContact Ground(const Vector3P &pos, float depth, int32_t type = EntityScannedContact::Solid) {
  // The normal points straight up and there is no object. Depth is positive below the surface and
  // negative above it.
  return EntityScannedContact{pos, Vector3P(0, 1, 0), depth, type, nullptr};
}

TEST_F(EntityMotionTest, ContactForcesShareTheWeightAmongDeepContacts) {
  Ref<MovingEntity> entity = Make(2);
  EntityScannedContacts scanned;
  scanned.Add(Ground(Vector3P(1, 0, 0), 0.2f));
  scanned.Add(Ground(Vector3P(-1, 0, 0), 0.2f));
  scanned.Add(Ground(Vector3P(0, 0, 1), 0.2f));
  EntityWeightedContacts weighted;
  // The torque starts at (9, 9, 9) to show that ContactForces overwrites it.
  Vector3P correction = VZero, force = VZero, torque(9, 9, 9);
  entity->ContactForces(scanned, weighted, MIdentity, correction, force, torque);
  ASSERT_EQ(weighted.Size(), 3);
  for (const EntityWeightedContact &contact : weighted) EXPECT_EQ(contact.weight, 1.0f);
  // Each pushes up with mass x 4/3 x 10.
  ExpectNear(force, Vector3P(0, 3 * 2 * (4.0f / 3) * 10, 0), 1e-4f);
  // Levers at x = 1 and x = -1 cancel, so the contact at z = 1 remains: (0, 0, 1) x (0, F, 0) =
  // (-F, 0, 0) with F = 2 x 4/3 x 10.
  ExpectNear(torque, Vector3P(2 * (4.0f / 3) * 10 * -1, 0, 0), 1e-4f);
  ExpectNear(correction, VZero, 0);
}

TEST_F(EntityMotionTest, ADeepContactCorrectsThePositionAndLaterOnesSeeIt) {
  Ref<MovingEntity> entity = Make(2);
  EntityScannedContacts scanned;
  scanned.Add(Ground(Vector3P(1, 0, 0), 0.5f));
  scanned.Add(Ground(Vector3P(-1, 0, 0), 0.25f));
  scanned.Add(Ground(Vector3P(0, 0, 1), -0.1f));
  EntityWeightedContacts weighted;
  Vector3P correction = VZero, force = VZero, torque;
  // Depth beyond 0.2 moves the body out instead of pushing harder: 0.5 - 0.2 = 0.3. Contacts are
  // judged in list order against the correction so far, so reordering the scanned list changes
  // which ones count.
  entity->ContactForces(scanned, weighted, MIdentity, correction, force, torque);
  ExpectNear(correction, Vector3P(0, 0.3f, 0), 1e-6f);
  // The second is 0.25 deep, less than the 0.3 already corrected: skipped;
  // the third is above the ground.
  ASSERT_EQ(weighted.Size(), 1);
  EXPECT_EQ(weighted[0].weight, 1.0f);
}

TEST_F(EntityMotionTest, WaterContactsFloatByTheSizeAndPointsOfTheBody) {
  // A geometry level of four points; radius 2.
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel({boxmodels::Box(0.5f, 1.0f), boxmodels::Box(0.5f, 1e13f)});
  // Overwrites the radius of the loaded box, because the float weight below divides the depth by
  // it: 0.1 / 2 x 8 = 0.4.
  model->_boundingSphere = 2;
  Ref<MovingEntity> entity = new MovingEntity(model, type);
  ShapeUsedLock geometry(model, model->FindGeometryLevel());
  ASSERT_TRUE(geometry);
  // Read from the model, since the buoyancy of one contact is divided by the number of geometry
  // points.
  const float points = float(geometry->NVertex());
  EntityScannedContacts scanned;
  scanned.Add(Ground(Vector3P(0, 0, 0), 0.1f, EntityScannedContact::Water));
  EntityWeightedContacts weighted;
  Vector3P correction = VZero, force = VZero, torque;
  entity->ContactForces(scanned, weighted, MIdentity, correction, force, torque);
  ASSERT_EQ(weighted.Size(), 1);
  EXPECT_NEAR(weighted[0].weight, 0.1f / 2 * 8, 1e-6f);
  EXPECT_NEAR(force.Y(), 0.1f * (4 / points) * 10000, 1e-2f);
  ExpectNear(correction, VZero, 0);

  // Without a model there is no size to float by (and no division by 0).
  Ref<MovingEntity> bare = new MovingEntity(nullptr, type);
  EntityWeightedContacts none;
  // Cleared because it still holds the buoyancy of the first body, which would hide whether the
  // bare entity adds any.
  force = VZero;
  bare->ContactForces(scanned, none, MIdentity, correction, force, torque);
  EXPECT_EQ(none.Size(), 0);
  ExpectNear(force, VZero, 0);
}

TEST_F(EntityMotionTest, ContactsTakeTheRelativeSpeedOutAndDampTheSpin) {
  // A contact at the centre of mass: the response equals the change.
  Ref<MovingEntity> entity = Make(2);
  entity->SetOwnSpeed(Vector3P(0, -1, 0));
  entity->SetMomentum(Vector3P(0, 2, 0));
  const EntityWeightedContact contact{Vector3P(0, 0, 0), Vector3P(0, 1, 0), 1, nullptr};
  entity->ApplyForcesAndContacts(0.01f, VZero, VZero, &contact, 1);
  // k = 0.3: the normal part -1 x 0.3; no tangential speed.
  ExpectNear(entity->GetSpeed(), Vector3P(0, -0.7f, 0), 1e-6f);
  // T = 0.01: the momentum keeps 0.99.
  ExpectNear(entity->GetAngMomentum(), Vector3P(0, 1.98f, 0), 1e-6f);
  // The speed changed by 0.3 in 0.01 s, so contacts count in the acceleration, unlike accumulated
  // impulses.
  ExpectNear(entity->GetAcceleration(), Vector3P(0, 30, 0), 1e-3f);

  // Off the centre the body turns too, so the change is scaled down.
  Ref<MovingEntity> lever = Make(2);
  lever->SetOwnSpeed(Vector3P(0, -1, 0));
  const EntityWeightedContact side{Vector3P(2, 0, 0), Vector3P(0, 1, 0), 1, nullptr};
  const Vector3P change(0, -0.3f, 0);
  // The full impulse 0.6 at the lever of 2 would change the speed of that point by 0.3 from travel
  // plus 2.4 from turning, 2.7 in all. The applied part is therefore 0.3 x 0.3 / 2.7, about 0.033,
  // and the body ends near -0.967 instead of -0.7.
  const Vector3P response = lever->ImpulseResponse(side.pos, change * 2, side.pos);
  ASSERT_GT(response.Size(), change.Size());
  lever->ApplyForcesAndContacts(0.01f, VZero, VZero, &side, 1);
  const float scaled = change.Size() * change.Size() / response.Size();
  ExpectNear(lever->GetSpeed(), Vector3P(0, -1 + scaled, 0), 1e-6f);
  // The scaled impulse, about 0.067 upwards at x = 2, gives momentum 0.133 about z, and the
  // damping of the spin then keeps 0.99 of it.
  ExpectNear(lever->GetAngMomentum(), Vector3P(2, 0, 0).CrossProduct(Vector3P(0, scaled * 2, 0)) * 0.99f, 1e-5f);
}

TEST_F(EntityMotionTest, AContactWithAMovingEntityUsesTheSpeedRelativeToIt) {
  Ref<MovingEntity> entity = Make(2);
  entity->SetOwnSpeed(Vector3P(0, -1, 0));
  Ref<MovingEntity> platform = Make(100);
  platform->SetOwnSpeed(Vector3P(0, -1, 0));
  const EntityWeightedContact onPlatform{Vector3P(0, 0, 0), Vector3P(0, 1, 0), 1, platform.GetRef()};
  // Both fall at the same speed, so the relative speed is 0 and the contact has nothing to take
  // out.
  entity->ApplyForcesAndContacts(0.01f, VZero, VZero, &onPlatform, 1);
  ExpectNear(entity->GetSpeed(), Vector3P(0, -1, 0), 1e-6f);
  // A static object's speed is not taken out.
  platform->RefuseImpulses();
  entity->ApplyForcesAndContacts(0.01f, VZero, VZero, &onPlatform, 1);
  ExpectNear(entity->GetSpeed(), Vector3P(0, -0.7f, 0), 1e-6f);
}

TEST_F(EntityMotionTest, ForcesAndImpulsesIntegrateBeforeTheContacts) {
  Ref<MovingEntity> entity = Make(2);
  entity->AddImpulse(Vector3P(2, 0, 0), VZero);
  // A null contact list is fine with a count of 0. The speed gets 0.9 x 2 / 2 = 0.9 from the
  // impulse and 4 / 2 x 0.5 = 1 from the force. The momentum is the whole 4 x 0.5 = 2, so without
  // contacts no spin is damped.
  entity->ApplyForcesAndContacts(0.5f, Vector3P(0, 0, 4), Vector3P(0, 4, 0), nullptr, 0);
  ExpectNear(entity->GetSpeed(), Vector3P(0.9f, 0, 1), 1e-6f);
  ExpectNear(entity->GetAngMomentum(), Vector3P(0, 2, 0), 1e-6f);
  ExpectNear(entity->GetAngVelocity(), Vector3P(0, 0.5f, 0), 1e-6f);
  ExpectNear(entity->GetImpulseForce(), VZero, 0);
}

// An object that reports one contact with whatever collides with it.
class TouchedObject : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  // Ignores the frames and adds one contact per call, so the number of object contacts found
  // equals the number of times the scan asked this object. The sideways normal and the depth 0.05
  // set it apart from ground contacts.
  void IntersectObject(CollisionBuffer &results, Object *, const FrameBase &, const FrameBase &, int,
                       bool) override {
    CollisionInfo &info = results.Append();
    info.object = this;
    info.pos = Position();
    info.dirOut = Vector3P(1, 0, 0);
    info.under = 0.05f;
  }
};

class EntityScanTest : public EntityMotionTest {
protected:
  // 4 x 4 squares of 16 m over 4 m cells: flat at `base` up to x = 32 m,
  // then rising 1 m per metre.
  Landscape &Terrain(float base) {
    // The lambda gets cell indices, not metres: index 8 x 4 m is x = 32 m, and each further index
    // adds 4 m of height. Index 10, at 40 m, lies at base + 8.
    Landscape &land =
        terrain.Make(4, 16, 4.0f, [=](int x, int) { return x >= 8 ? base + float(x - 8) * 4.0f : base; });
    GLandscape = &land;
    return land;
  }
  // Runs before the members are destroyed, so the global no longer points at the landscape when
  // `terrain` goes.
  void TearDown() override { GLandscape = nullptr; }
  // A box of half size 0.5 as its geometry level, at (20, 0, 20).
  Ref<MovingEntity> Box() {
    Ref<LODShapeWithShadow> model =
        boxmodels::LoadModel({boxmodels::Box(0.5f, 1.0f), boxmodels::Box(0.5f, 1e13f)});
    Ref<MovingEntity> entity = new MovingEntity(model, type);
    entity->SetPosition(Vector3P(20, 0, 20));
    return entity;
  }
  terraintest::TerrainLandscapeScope terrain;
};

TEST_F(EntityScanTest, GroundAndObjectContactsSetTheirMarks) {
  Landscape &land = Terrain(0);
  Ref<MovingEntity> entity = Box();
  Ref<TouchedObject> crate = new TouchedObject(objlisttest::Cube("crate", 1), ObjectId(5));
  crate->SetPosition(Vector3P(20.5f, 0, 20));
  int x, z;
  land.PositionToSquare(20.5f, 20, x, z);
  land.AddObjectToSquare(crate.GetRef(), x, z);

  EntityScannedContacts scanned;
  entity->ScanContacts(scanned, entity->Transform(), 0, 0, false);
  EXPECT_TRUE(entity->GetObjectContact());
  EXPECT_TRUE(entity->GetLandContact());
  EXPECT_FALSE(entity->GetWaterContact());
  int objects = 0, ground = 0;
  for (const EntityScannedContact &c : scanned) {
    if (c.obj) {
      ++objects;
      EXPECT_EQ(c.obj, crate.GetRef());
      EXPECT_EQ(c.type, EntityScannedContact::Solid);
      EXPECT_FLOAT_EQ(c.under, 0.05f);
      ExpectNear(c.dirOut, Vector3P(1, 0, 0), 0);
    } else {
      ++ground;
      EXPECT_EQ(c.type, EntityScannedContact::Solid);
      // The box reaches from -0.5 to 0.5 and the ground is at 0, so each of the four bottom
      // corners is 0.5 deep.
      EXPECT_NEAR(c.under, 0.5f, 1e-5f);
      ExpectNear(c.dirOut, Vector3P(0, 1, 0), 1e-6f);
    }
  }
  EXPECT_EQ(objects, 1);
  EXPECT_EQ(ground, 4);

  // Without objects the object mark is cleared.
  scanned.Clear();
  // The last argument leaves objects out. The mark from the first scan must not survive, although
  // the crate is still in its square.
  entity->ScanContacts(scanned, entity->Transform(), 0, 0, true);
  EXPECT_FALSE(entity->GetObjectContact());
  EXPECT_EQ(scanned.Size(), 4);
}

TEST_F(EntityScanTest, WaterContactsAreMarkedAsWater) {
  // The ground 5 m under the sea.
  Terrain(-5);
  // The bottom is 0.5 m below the sea surface at 0 but 4.5 m above the ground, so every contact
  // has to come from the water.
  Ref<MovingEntity> entity = Box();
  EntityScannedContacts scanned;
  entity->ScanContacts(scanned, entity->Transform(), 0, 0, true);
  EXPECT_TRUE(entity->GetWaterContact());
  EXPECT_FALSE(entity->GetLandContact());
  ASSERT_GT(scanned.Size(), 0);
  for (const EntityScannedContact &c : scanned) EXPECT_EQ(c.type, EntityScannedContact::Water);
}

TEST_F(EntityScanTest, ACoarseScanMeetsOnlyThePlaneUnderTheBody) {
  // Well above the sea, which the coarse scan tests without the terrain.
  Terrain(10);
  // A long box reaching from the flat ground over the rise at x = 32 m.
  Ref<LODShapeWithShadow> model =
      boxmodels::LoadModel({boxmodels::Box(0.5f, 1.0f), boxmodels::Box(8.0f, 1e13f, true, Vector3P(0, 7.5f, 0))});
  Ref<MovingEntity> entity = new MovingEntity(model, type);
  // Its bottom 0.5 m above the flat ground.
  entity->SetPosition(Vector3P(30, 10.5f - model->_minMax[0].Y(), 20));
  // In x the box reaches from 22 to 38 m with its bottom at 10.5. At 38 m the ground is 10 + 6 =
  // 16, so two corners are 5.5 m deep; the two at 22 m hang 0.5 m above the flat part.
  EntityScannedContacts fine, coarse;
  entity->ScanContacts(fine, entity->Transform(), 0, 0, true);
  EXPECT_TRUE(entity->GetLandContact());
  // The 1 asks for the coarse scan. The land mark set by the fine scan has to be cleared by it,
  // which is why the same entity is used for both.
  entity->ScanContacts(coarse, entity->Transform(), 1, 0, true);
  EXPECT_FALSE(entity->GetLandContact());
  EXPECT_FALSE(entity->GetWaterContact());
  // The far bottom corners lie under the rise but above the plane of the
  // flat ground under the body.
  EXPECT_EQ(fine.Size(), 2);
  EXPECT_EQ(coarse.Size(), 0);
}

} // namespace entitymotiontest
