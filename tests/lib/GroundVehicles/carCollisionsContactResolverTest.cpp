// The vehicle contact resolvers: contact points from collision records, the
// contact problem, and the impulses and damage they hand to both bodies or
// to a static object.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/support/debugCapture.hpp"

namespace resolvertest {

using testsupport::ExpectNear;

// A box model of the mass with its centre of mass at the model origin:
// sides 2 x 1 x 4 m.
Ref<LODShapeWithShadow> BoxModel(float mass) {
  // Mass and inertia are filled in by hand, with their inverses, because no geometry backs this
  // model. The two forms must stay consistent and the mass must not be 0. For 1000 kg the box
  // formula mass / 12 x (a² + b²) gives about 1417, 1667 and 417 about x, y and z.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("box");
  model->_mass = mass;
  model->_invMass = 1 / mass;
  const float ix = mass / 12 * (1 + 16), iy = mass / 12 * (4 + 16), iz = mass / 12 * (4 + 1);
  model->_inertia.SetScale(ix, iy, iz);
  model->_invInertia.SetScale(1 / ix, 1 / iy, 1 / iz);
  model->_centerOfMass = Vector3P(0, 0, 0);
  // Half the box diagonal is sqrt(1 + 0.25 + 4), about 2.29 m, so 2.5 encloses the box.
  model->_boundingSphere = 2.5f;
  return model;
}

// One impact report. The position is an offset from the struck body, not a world point: a body at
// (5, 0, 0) hit at the world origin reports (-5, 0, 0).
struct Hit {
  EntityAI *owner;
  float amount;
  Vector3P position;
};

// A crewed vehicle that records its impact reports; it can pose as a car.
class TestVehicle : public Transport {
public:
  // The temporary Ref from BoxModel lives only until the base constructor returns. The id is a
  // default-constructed CreateObjectId.
  explicit TestVehicle(float mass) : Transport(BoxModel(mass).GetRef(), nullptr, CreateObjectId{}) {
    _type = TypeVehicle;
  }
  void Place(const Vector3P &position, const Vector3P &speed) {
    SetPosition(position);
    SetSpeed(speed);
    // The rotational state depends on where the body stands, so it is refreshed after the position
    // and speed are set and before a resolver reads it.
    UpdateAngularInertia();
  }
  bool IsKindOf(const ObjectClassToken &token) const override {
    // Class tokens are compared by address, so posing as a car means answering for the one
    // CarClassToken object. Other tokens still go to the base.
    return (isCar && &token == &CarClassToken) || Transport::IsKindOf(token);
  }
  // The base is not called, so a report leaves no damage behind and the tests see just the amount
  // and place handed over.
  void LocalHit(EntityAI *owner, float amount, const Vector3P &position) override {
    hits.push_back({owner, amount, position});
  }
  bool isCar = false;
  std::vector<Hit> hits;
};

// A plain AI entity (neither vehicle nor car) with its own restitution.
class PlainBody : public EntityAI {
public:
  explicit PlainBody(float mass, float restitution = 0.1f)
      : EntityAI(BoxModel(mass).GetRef(), nullptr, CreateObjectId{}), _restitution(restitution) {}
  void Place(const Vector3P &position, const Vector3P &speed) {
    SetPosition(position);
    SetSpeed(speed);
    UpdateAngularInertia();
  }
  // A contact uses the mean of both bodies' restitutions. With the vehicle's 0.1 and a body of 0.3
  // the contact gets 0.2.
  float GetRestitution() const override { return _restitution; }
  void LocalHit(EntityAI *owner, float amount, const Vector3P &position) override {
    hits.push_back({owner, amount, position});
  }
  std::vector<Hit> hits;

private:
  float _restitution;
};

// A plain object (static flag set) that records the hits it is given.
class TestGround : public Object {
public:
  // The mass of 1e6 plays no part in the results: the object is treated as static, and the vehicle
  // leaves it at exactly the restitution speed.
  TestGround() : Object(BoxModel(1e6f).GetRef(), CreateObjectId{}) {}
  void HitBy(DamageResult &, EntityAI *owner, float amount, const Vector3P &position) override {
    hits.push_back({owner, amount, position});
  }
  // Only counted. The resolver test expects one call for the single hit on static ground, and none
  // from the capped resolver.
  void DoDamage(DamageResult &, EntityAI *, const RString &) override { ++damageCalls; }
  std::vector<Hit> hits;
  int damageCalls = 0;
};

// Every add-impulse request of the network.
class RecordingNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager it replaces. The destructor puts that one back, so the
  // recorder must not outlive the test that installed it.
  RecordingNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~RecordingNetwork() override { NetworkManager::SetInstance(_previous); }
  // The request is recorded and goes no further, so a speed change seen on a remote body in these
  // tests was made locally by the resolver.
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

// The resolver with its problem open to the tests.
class OpenResolver : public CarCollisionsContactResolver {
public:
  using CarCollisionsContactResolver::_A;
  using CarCollisionsContactResolver::_b;
  using CarCollisionsContactResolver::_bodies;
  using CarCollisionsContactResolver::_mappingToColumnID;
  using CarCollisionsContactResolver::_n;
  // Lets a test that calls Prepare without Solve drop the problem it built.
  void ResetProblem() { Reset(); }
};

class CarCollisionsContactResolverTest : public ::testing::Test {
protected:
  // A record against the object at p with direction d.
  static void AddRecord(CollisionBuffer &buffer, Object *object, const Vector3P &p, const Vector3P &d) {
    // Positions are in world space. The direction points from the object towards the vehicle, as
    // (0, 1, 0) does for ground under it.
    CollisionInfo &info = buffer.Append();
    info.object = object;
    info.pos = p;
    info.dirOut = d;
  }
  // The bodies have no type, which their construction logs.
  testsupport::DebugCapture quiet;
  // Members are built in this order and destroyed in reverse, so the recording network is
  // installed last and removed first, while the world and the model cache still exist.
  modelcache::ModelCacheScope cache;
  entitytest::WorldScope scope;
  RecordingNetwork network;
};

TEST_F(CarCollisionsContactResolverTest, SamplesAtMostNineRecordsOfARun) {
  struct Case {
    unsigned count;
    std::vector<unsigned> offsets;
  };
  // Nine records or fewer are all taken; a longer run is thinned to nine. With 20 the spacing is
  // 20 / 9: k = 3 gives 6.67 and takes 6, while k = 4 gives 8.89 and takes 9. The picks are thus
  // neither plain truncation nor rounding to nearest.
  const Case cases[] = {
      {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {10, {0, 1, 2, 3, 4, 5, 6, 7, 9}},
      {20, {0, 2, 4, 6, 9, 11, 13, 15, 18}},
      {27, {0, 3, 6, 9, 12, 15, 18, 21, 24}},
  };
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<TestGround> ground = new TestGround();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    CollisionBuffer buffer;
    // Two records of another run before this one: first is 2.
    AddRecord(buffer, ground, Vector3P(-100, 0, 0), Vector3P(0, 1, 0));
    AddRecord(buffer, ground, Vector3P(-100, 0, 0), Vector3P(0, 1, 0));
    // The records stand 10 m apart, so the x of a contact names the record it came from: x = 90 is
    // offset 9. A record from the run before would show up as -100.
    for (unsigned i = 0; i < c.count; ++i) AddRecord(buffer, ground, Vector3P(10.0f * float(i), 0, 0), Vector3P(0, 1, 0));
    CarCollisionsContactResolver resolver;
    // The end index is exclusive, so the run of count records that starts at 2 ends at 2 + count.
    resolver.AddContacts(0.01f, *vehicle, buffer, 2, 2 + c.count);
    ASSERT_EQ(resolver.GetContacts().Size(), int(c.offsets.size()));
    for (size_t k = 0; k < c.offsets.size(); ++k)
      EXPECT_EQ(resolver.GetContacts()[int(k)].position.X(), 10.0f * float(c.offsets[k])) << k;
  }
}

TEST_F(CarCollisionsContactResolverTest, ContactsDropOpposedDuplicatesAndGetTheirTangents) {
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<TestGround> ground = new TestGround();
  struct Case {
    const char *name;
    Vector3P secondAt;
    Vector3P secondDir;
    int contacts;
  };
  // The second direction has a dot product of -0.9 with the first. That drops it at the same place
  // but not 2 m away, where both contacts stay. A zero direction cannot be normalised and is
  // dropped wherever it lies.
  const Case cases[] = {
      {"opposed at one place", {0, 0, 0}, {0, -0.9f, 0.1f}, 1},
      {"opposed 2 m apart", {2, 0, 0}, {0, -0.9f, 0.1f}, 2},
      {"no direction", {5, 0, 0}, {0, 0, 0}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CollisionBuffer buffer;
    AddRecord(buffer, ground, Vector3P(0, 0, 0), Vector3P(0, 1, 0));
    AddRecord(buffer, ground, c.secondAt, c.secondDir);
    CarCollisionsContactResolver resolver;
    resolver.AddContacts(0.01f, *vehicle, buffer, 0, 2);
    EXPECT_EQ(resolver.GetContacts().Size(), c.contacts);
  }

  struct TangentCase {
    Vector3P direction, normal, t1, t2;
  };
  // The direction is normalised first, as (2, 0, 0) shows. The second tangent is normal x first
  // tangent: (1, 0, 0) x (0, 0, 1) = (0, -1, 0). A change in handedness would flip the signs of
  // the friction rows built from these.
  const TangentCase tangents[] = {
      {{2, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
  };
  for (const TangentCase &t : tangents) {
    CollisionBuffer buffer;
    AddRecord(buffer, ground, Vector3P(0, 0, 0), t.direction);
    CarCollisionsContactResolver resolver;
    resolver.AddContacts(0.01f, *vehicle, buffer, 0, 1);
    ASSERT_EQ(resolver.GetContacts().Size(), 1);
    const ContactPoint &contact = resolver.GetContacts()[0];
    ExpectNear(contact.directions[0], t.normal, 1e-6f);
    ExpectNear(contact.directions[1], t.t1, 1e-6f);
    ExpectNear(contact.directions[2], t.t2, 1e-6f);
    EXPECT_EQ(contact.mu, 0.4f);
    EXPECT_FLOAT_EQ(contact.restitution, 0.1f);
    EXPECT_EQ(contact.bodyA, vehicle.GetRef());
    EXPECT_EQ(contact.bodyB, nullptr);  // a plain object is static
    EXPECT_EQ(contact.other, ground.GetRef());
  }

  // Against an AI entity of restitution 0.3: the mean, and the entity is
  // the other body.
  Ref<PlainBody> body = new PlainBody(500, 0.3f);
  CollisionBuffer buffer;
  AddRecord(buffer, body, Vector3P(0, 0, 0), Vector3P(0, 1, 0));
  CarCollisionsContactResolver resolver;
  resolver.AddContacts(0.01f, *vehicle, buffer, 0, 1);
  ASSERT_EQ(resolver.GetContacts().Size(), 1);
  EXPECT_FLOAT_EQ(resolver.GetContacts()[0].restitution, 0.2f);
  EXPECT_EQ(resolver.GetContacts()[0].bodyB, body.GetRef());
  // The scale here is the mass of the lighter body, 500 against 1000.
  EXPECT_EQ(resolver.GetMassScale(), 500);
}

// The contact lies straight below the centre of mass, so the normal has no lever arm and the
// vehicle's speed is also the speed of the contact point. That keeps the expected matrix and
// right-hand side simple enough to work out by hand.
TEST_F(CarCollisionsContactResolverTest, PrepareBuildsTheProblemInImpulsesPerMassScale) {
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<TestGround> ground = new TestGround();
  struct Case {
    const char *name;
    Vector3P speed;
    float b0;
    bool nothingToDo;
  };
  // The normal is (0, 1, 0), so t1 = (0, 0, -1) and t2 = (-1, 0, 0): a
  // tangential speed of 0.3 along t1 and 0.4 along t2 is (-0.4, y, -0.3).
  const Case cases[] = {
      {"moving apart", {0, 0.5f, 0}, 0.5f, true},
      {"approaching", {-0.4f, -2, -0.3f}, -2.2f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    vehicle->Place(Vector3P(0, 1, 0), c.speed);
    CollisionBuffer buffer;
    AddRecord(buffer, ground, Vector3P(0, 0, 0), Vector3P(0, 1, 0));
    OpenResolver resolver;
    resolver.AddContacts(0.01f, *vehicle, buffer, 0, 1);
    // The count is 2 even though the ground takes no part as a moving body.
    EXPECT_EQ(resolver._bodies, 2u);
    bool nothingToDo = false;
    ASSERT_TRUE(resolver.Prepare(nothingToDo));
    EXPECT_EQ(nothingToDo, c.nothingToDo);
    // A contact has three rows, one along the normal and two along the tangents. They are counted,
    // and the right-hand side is filled, even when there is nothing to do.
    ASSERT_EQ(resolver._n, 3u);
    EXPECT_NEAR(resolver._b[0], c.b0, 1e-5f);
    // Nothing approaches: the matrix is not built.
    EXPECT_EQ(resolver._A.Dimension(), c.nothingToDo ? 0u : 3u);
    if (!c.nothingToDo) {
      EXPECT_NEAR(resolver._b[1], 0.3f, 1e-5f);
      EXPECT_NEAR(resolver._b[2], 0.4f, 1e-5f);
      // The inverse mass 1 / 1000 times a mass scale of 1000 gives 1, so the unknowns are impulses
      // divided by that scale.
      EXPECT_NEAR(resolver._A(0, 0), 1.0f, 1e-5f);
      for (unsigned i = 0; i < 3; ++i) {
        const ContactForce &r = *resolver._mappingToColumnID[int(i)];
        EXPECT_EQ(r.index, i);
        EXPECT_EQ(r.column, i);
        EXPECT_EQ(r.kind, i == 0 ? ContactForce::Normal : ContactForce::Friction);
        EXPECT_EQ(r.dir, int(i));
        // The slide direction is given in tangent components, not world axes: speeds (0.3, 0.4)
        // divided by their length 0.5 give (0.6, 0.8).
        if (i > 0) ExpectNear(r.slideDir, Vector3P(0.6f, 0.8f, 0), 1e-5f);
      }
      // The three rows of a contact lie next to each other in memory, which is what lets r[1] and
      // r[2] be reached from the first. A friction row has its normal as sibling1 and the other
      // tangent as sibling2.
      const ContactForce *r = resolver._mappingToColumnID[0];
      EXPECT_EQ(r[0].sibling1, &r[1]);
      EXPECT_EQ(r[0].sibling2, &r[2]);
      EXPECT_EQ(r[1].sibling1, &r[0]);
      EXPECT_EQ(r[1].sibling2, &r[2]);
      EXPECT_EQ(r[2].sibling1, &r[0]);
      EXPECT_EQ(r[2].sibling2, &r[1]);
    }
    // Done after the last read through r, since those pointers lead into the problem.
    resolver.ResetProblem();
  }
}

TEST_F(CarCollisionsContactResolverTest, StaticGroundTakesAHitAndTheVehicleBounces) {
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<TestGround> ground = new TestGround();
  // The ground is moved off the origin so that an offset from it, (-5, 0, 0), can be told from the
  // world position of the contact.
  ground->SetPosition(Vector3P(5, 0, 0));
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, -2, 0));
  CollisionBuffer buffer;
  AddRecord(buffer, ground, Vector3P(0, 0, 0), Vector3P(0, 1, 0));
  CarCollisionsContactResolver resolver;
  resolver.AddContacts(0.01f, *vehicle, buffer, 0, 1);
  ASSERT_TRUE(resolver.Solve());
  // The impulse has to turn -2 m/s into +0.2 m/s for 1000 kg: 1000 x 2 x 1.1 = 2200.
  EXPECT_NEAR(resolver.GetTotalImpulse(), 2200, 2200 * 1e-5f);
  ExpectNear(vehicle->GetSpeed(), Vector3P(0, 0.2f, 0), 1e-5f);
  ASSERT_EQ(ground->hits.size(), 1u);
  EXPECT_EQ(ground->hits[0].owner, nullptr);
  EXPECT_NEAR(ground->hits[0].amount, 2200, 2200 * 1e-5f);
  ExpectNear(ground->hits[0].position, Vector3P(-5, 0, 0), 1e-5f);
  EXPECT_EQ(ground->damageCalls, 1);
  ASSERT_EQ(vehicle->hits.size(), 1u);
  // Each side is reported differently: the vehicle is named as the owner of its own hit, the
  // static object gets none.
  EXPECT_EQ(vehicle->hits[0].owner, vehicle.GetRef());
  EXPECT_NEAR(vehicle->hits[0].amount, 2200, 2200 * 1e-5f);
  ExpectNear(vehicle->hits[0].position, Vector3P(0, -1, 0), 1e-5f);
  EXPECT_TRUE(network.asked.empty());
}

// The effective mass is 1 / (1 / 1000 + 1 / 500) = 333.33, so an approach at 1 m/s gives 333.33 x
// 1.1 = 366.67. The vehicle drops to 1 - 0.3667 and the body gains 0.7333, which leaves them
// parting at 0.1 m/s.
TEST_F(CarCollisionsContactResolverTest, HeadOnBodiesPartAtTheRestitutionSpeed) {
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<PlainBody> body = new PlainBody(500);
  vehicle->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  body->Place(Vector3P(0, 0, 3), Vector3P(0, 0, 0));
  CollisionBuffer buffer;
  AddRecord(buffer, body, Vector3P(0, 0, 1.5f), Vector3P(0, 0, -1));
  CarCollisionsContactResolver resolver;
  resolver.AddContacts(0.01f, *vehicle, buffer, 0, 1);
  EXPECT_EQ(resolver.GetMassScale(), 500);
  ASSERT_TRUE(resolver.Solve());
  EXPECT_NEAR(resolver.GetTotalImpulse(), 366.66667f, 366.66667f * 1e-5f);
  ExpectNear(vehicle->GetSpeed(), Vector3P(0, 0, 0.6333333f), 1e-5f);
  ExpectNear(body->GetSpeed(), Vector3P(0, 0, 0.7333333f), 1e-5f);
  // The contact lies on the line between both centres, so the impulse may not make either body
  // spin.
  ExpectNear(vehicle->GetAngMomentum(), Vector3P(0, 0, 0), 1e-3f);
  ExpectNear(body->GetAngMomentum(), Vector3P(0, 0, 0), 1e-3f);
  ASSERT_EQ(vehicle->hits.size(), 1u);
  ASSERT_EQ(body->hits.size(), 1u);
  EXPECT_NEAR(body->hits[0].amount, 366.66667f, 366.66667f * 1e-5f);
  EXPECT_EQ(body->hits[0].owner, body.GetRef());
  ExpectNear(body->hits[0].position, Vector3P(0, 0, -1.5f), 1e-5f);
}

TEST_F(CarCollisionsContactResolverTest, RemoteBodies) {
  EXPECT_EQ(CastToCar(nullptr), nullptr);
  struct Case {
    const char *name;
    bool car;
    int asked;
    float speedFactor;  // of -J / mass
    size_t hits;
  };
  // The other body is pushed locally by the full impulse in both cases. For a car the network is
  // asked for an eighth, 366.67 x 0.125 = 45.83, which is also added locally, and no impact is
  // reported. For a non-car the request carries the whole impulse.
  const Case cases[] = {
      {"remote car", true, 1, 1.125f, 0},
      {"remote non-car", false, 1, 1.0f, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder belongs to the fixture, so requests from the earlier case would otherwise be
    // counted again.
    network.asked.clear();
    Ref<TestVehicle> vehicle = new TestVehicle(1000);
    Ref<TestVehicle> other = new TestVehicle(500);
    other->isCar = c.car;
    other->SetLocal(false);
    vehicle->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 1));
    other->Place(Vector3P(0, 0, 3), Vector3P(0, 0, 0));
    // The pointer is only compared with null, because the object is a TestVehicle that merely
    // answers to the car token.
    EXPECT_EQ(CastToCar(other) != nullptr, c.car);
    CollisionBuffer buffer;
    AddRecord(buffer, other, Vector3P(0, 0, 1.5f), Vector3P(0, 0, -1));
    CarCollisionsContactResolver resolver;
    resolver.AddContacts(0.01f, *vehicle, buffer, 0, 1);
    ASSERT_TRUE(resolver.Solve());
    const float j = 366.66667f;
    ASSERT_EQ(int(network.asked.size()), c.asked);
    EXPECT_EQ(network.asked[0].entity, other.GetRef());
    ExpectNear(network.asked[0].force, Vector3P(0, 0, c.car ? j * 0.125f : j), j * 1e-5f);
    ExpectNear(other->GetSpeed(), Vector3P(0, 0, c.speedFactor * j / 500), 1e-5f);
    EXPECT_EQ(other->hits.size(), c.hits);
  }
}

// A box of mass 1000 falling at 1 m/s onto four contacts under its corners.
void FourCornerRecords(CollisionBuffer &buffer, Object *other) {
  // The corners sit at half the box sides, 1 m and 2 m. With the vehicle at a height of 0.5 its
  // underside is at y = 0, where the records lie.
  const float x[4] = {-1, 1, -1, 1}, z[4] = {-2, -2, 2, 2};
  for (int k = 0; k < 4; ++k) {
    CollisionInfo &info = buffer.Append();
    info.object = other;
    info.pos = Vector3P(x[k], 0, z[k]);
    info.dirOut = Vector3P(0, 1, 0);
  }
}

TEST_F(CarCollisionsContactResolverTest, CappedResolverScalesEveryImpulse) {
  struct Case {
    float cap;
    float total;
    float speedY;
  };
  // Uncapped the four normals sum to 1000 x 1 x 1.1 = 1100.
  const Case cases[] = {{275, 275, -0.725f}, {5000, 1100, 0.1f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cap);
    Ref<TestVehicle> vehicle = new TestVehicle(1000);
    Ref<TestGround> ground = new TestGround();
    vehicle->Place(Vector3P(0, 0.5f, 0), Vector3P(0, -1, 0));
    CollisionBuffer buffer;
    FourCornerRecords(buffer, ground);
    CarCollisionsResolverMaxImpulse resolver;
    resolver.AddContacts(0.01f, *vehicle, buffer, 0, 4, c.cap);
    ASSERT_EQ(resolver.GetContacts().Size(), 4);
    ASSERT_TRUE(resolver.Solve());
    EXPECT_NEAR(resolver.GetTotalImpulse(), c.total, c.total * 1e-5f);
    ExpectNear(vehicle->GetSpeed(), Vector3P(0, c.speedY, 0), 1e-4f);
    // One common factor keeps the four corners balanced. Cutting them one after another until the
    // cap was reached would tip the box.
    ExpectNear(vehicle->GetAngMomentum(), Vector3P(0, 0, 0), 1e-2f);
    // The four contacts are reported as a single hit with the summed amount, and static ground is
    // told nothing.
    ASSERT_EQ(vehicle->hits.size(), 1u);
    EXPECT_NEAR(vehicle->hits[0].amount, c.total, c.total * 1e-5f);
    EXPECT_TRUE(ground->hits.empty());
    EXPECT_EQ(ground->damageCalls, 0);
  }
}

TEST_F(CarCollisionsContactResolverTest, CappedResolverPushesBothBodiesAtEachPoint) {
  // The vehicle comes down onto one end of a body: each impulse at its own
  // point turns the body as much as it turns the vehicle the other way
  // about the common point, and only the vehicle is told of the impact.
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<PlainBody> body = new PlainBody(1000);
  vehicle->Place(Vector3P(0, 0.5f, 0), Vector3P(0.5f, -1, 0));
  body->Place(Vector3P(0, -0.5f, 2), Vector3P(0, 0, 0));
  CollisionBuffer buffer;
  FourCornerRecords(buffer, body);
  CarCollisionsResolverMaxImpulse resolver;
  // The cap is far above any impulse that can arise here, so the conservation checks see unscaled
  // values.
  resolver.AddContacts(0.01f, *vehicle, buffer, 0, 4, 1e6f);
  ASSERT_TRUE(resolver.Solve());
  ASSERT_GT(resolver.GetTotalImpulse(), 0);
  // Linear momentum is conserved.
  const Vector3P momentum = vehicle->GetSpeed() * 1000 + body->GetSpeed() * 1000;
  ExpectNear(momentum, Vector3P(500, -1000, 0), 1e-1f);
  // Angular momentum about the world origin is conserved too: each pair
  // of impulses acts at one point.
  const Vector3P angular = vehicle->GetAngMomentum() + body->GetAngMomentum() +
                           vehicle->GetPosition().CrossProduct(vehicle->GetSpeed() * 1000) +
                           body->GetPosition().CrossProduct(body->GetSpeed() * 1000);
  // Only the vehicle moves at first and nothing spins, so the starting value is its orbital term
  // alone: (0, 0.5, 0) x (500, -1000, 0) = (0, 0, -250).
  const Vector3P before = Vector3P(0, 0.5f, 0).CrossProduct(Vector3P(500, -1000, 0));
  ExpectNear(angular, before, 1e-1f);
  EXPECT_NE(body->GetAngMomentum().SquareSize(), 0);
  EXPECT_EQ(vehicle->hits.size(), 1u);
  EXPECT_TRUE(body->hits.empty());
}

TEST_F(CarCollisionsContactResolverTest, NothingIsAppliedWithoutAnApproach) {
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<TestGround> ground = new TestGround();
  vehicle->Place(Vector3P(0, 0.5f, 0), Vector3P(0, 1, 0));
  CollisionBuffer buffer;
  FourCornerRecords(buffer, ground);
  struct Case {
    const char *name;
    unsigned first, end;
  };
  // An empty run and a reversed one both yield no contacts, and Solve still reports success for
  // them.
  const Case cases[] = {{"all separating", 0, 4}, {"empty run", 2, 2}, {"reversed run", 3, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (bool capped : {false, true}) {
      CarCollisionsResolverMaxImpulse cappedResolver;
      CarCollisionsContactResolver plainResolver;
      CarCollisionsContactResolver &resolver = capped ? cappedResolver : plainResolver;
      // AddContacts is called on the concrete object because the capped form takes the cap, 10, as
      // an extra argument. Solve goes through the base reference for both kinds.
      if (capped) cappedResolver.AddContacts(0.01f, *vehicle, buffer, c.first, c.end, 10);
      else plainResolver.AddContacts(0.01f, *vehicle, buffer, c.first, c.end);
      EXPECT_TRUE(resolver.Solve());
      EXPECT_EQ(resolver.GetTotalImpulse(), 0);
    }
    // The tolerance is 0: the speed must be untouched, not just close. This also lets the same
    // vehicle serve for all runs.
    ExpectNear(vehicle->GetSpeed(), Vector3P(0, 1, 0), 0);
    EXPECT_TRUE(vehicle->hits.empty());
    EXPECT_TRUE(ground->hits.empty());
  }
}

TEST_F(CarCollisionsContactResolverTest, SlidingFrictionOpposesTheSlideWithinTheCone) {
  Ref<TestVehicle> vehicle = new TestVehicle(1000);
  Ref<TestGround> ground = new TestGround();
  vehicle->Place(Vector3P(0, 0.5f, 0), Vector3P(3, -1, 0));
  CollisionBuffer buffer;
  AddRecord(buffer, ground, Vector3P(0, 0, 0), Vector3P(0, 1, 0));
  CarCollisionsContactResolver resolver;
  resolver.AddContacts(0.01f, *vehicle, buffer, 0, 1);
  ASSERT_TRUE(resolver.Solve());
  // The speed changes by J / mass.
  const Vector3P change = (vehicle->GetSpeed() - Vector3P(3, -1, 0)) * 1000;
  EXPECT_GT(change.Y(), 0);
  EXPECT_LT(change.X(), 0);
  EXPECT_LE(std::fabs(change.X()), 0.4f * change.Y() * (1 + 1e-5f));
  EXPECT_NEAR(change.Z(), 0, 1e-3f);
  EXPECT_GT(vehicle->GetSpeed().X(), 0);
  EXPECT_LT(vehicle->GetSpeed().X(), 3);
}

} // namespace resolvertest
