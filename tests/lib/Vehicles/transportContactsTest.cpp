// The contact step of an unpowered crewed vehicle: wake-up and rest, the
// forces of ground and water contacts, the push out of deep contacts,
// object groups and their resolvers, the response to another vehicle, the
// crash sound and the energy limit of a resting body. The contacts come
// from a double of the collision queries and the sums are read by a
// recording integration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/support/debugCapture.hpp"

namespace contactstest {

using testsupport::ExpectNear;

// A box model of the mass, its centre of mass at the model origin.
Ref<LODShapeWithShadow> BoxModel(float mass) {
  // The moments of inertia are those of a solid box 2 wide, 1 high and 4 long: mass / 12 times (1
  // + 16), (4 + 16) and (4 + 1). The front face therefore lies 2 from the origin, which is where
  // the collision tests put their contacts.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("box");
  model->_mass = mass;
  model->_invMass = mass > 0 ? 1 / mass : 0;
  const float ix = mass / 12 * 17, iy = mass / 12 * 20, iz = mass / 12 * 5;
  model->_inertia.SetScale(ix, iy, iz);
  model->_invInertia.SetScale(1 / ix, 1 / iy, 1 / iz);
  model->_centerOfMass = Vector3P(0, 0, 0);
  // Half the diagonal of that box is about 2.29, so a radius of 2.5 encloses it.
  model->_boundingSphere = 2.5f;
  return model;
}

// One record serves three lists: hits with an owner, direct hits, which leave the owner null, and
// the damage of a TestObject, which leaves the position at zero and keeps the damage total as the
// strength.
struct Hit {
  EntityAI *owner;
  Vector3P position;
  float strength;
};

// A vehicle of mass 1000 (no type: inverse armour 1) whose crash hits are
// recorded; it freezes as soon as it is asked to.
class ContactVehicle : public Transport {
public:
  explicit ContactVehicle(float mass = 1000) : Transport(BoxModel(mass).GetRef(), nullptr, CreateObjectId{}) {
    _type = TypeVehicle;
  }
  // Only position, speed and the derived inertia are renewed. Orientation, the stopped flag and
  // recorded hits carry over from the step before, so a test that loops over cases resets those
  // itself.
  void Place(const Vector3P &position, const Vector3P &speed) {
    SetPosition(position);
    SetSpeed(speed);
    UpdateAngularInertia();
  }
  // With no delay, a body that has been still since any earlier time may freeze in the very next
  // step, so the rest tests need a single call.
  float GetFreezeDelay() const override { return 0; }
  using Transport::HitBy;
  // Nothing is passed on to Transport, so a hit leaves the vehicle's own damage state alone and
  // later steps of the same test start from an undamaged body.
  void HitBy(DamageResult &result, EntityAI *owner, const Vector3P &position, float strength, float radius) override {
    hits.push_back({owner, position, strength});
  }
  void DirectHit(DamageResult &, const Vector3P &position, float value, float, const RString &,
                 const Vector3P &) override {
    directHits.push_back({nullptr, position, value});
  }
  // Sets the energy limit directly, so a test can choose how much motion a resting body is allowed
  // without first letting it come to rest.
  void SetRestEnergy(bool valid, float energy) {
    _restEnergyValid = valid;
    _restEnergy = energy;
  }
  void SetImpulse(const Vector3P &force) { _impulseForce = force; }
  std::vector<Hit> hits, directHits;
};

// A plain object; its destruction (damage given to it) is recorded.
class TestObject : public Object {
public:
  // The mass goes into the model only. GetInvMass answers from the separate invMass field, 0.002
  // (a mass of 500) unless a test changes it, so a wall built with 5000 still reports the inverse
  // mass of 500.
  TestObject(float mass, bool isStatic, uint8_t destruct, float invArmor, bool passable = false)
      : Object(BoxModel(mass).GetRef(), CreateObjectId{}), _invArmor(invArmor), _passable(passable) {
    SetDestructType(destruct);
    if (!isStatic) _flags &= uint8_t(~FlagStatic);
  }
  float GetInvArmor() const override { return _invArmor; }
  float GetInvMass() const override { return invMass; }
  bool IsPassable() const override { return _passable; }
  void HitBy(DamageResult &, EntityAI *, float, const Vector3P &) override {}
  // Damage is only noted and never applied, so the object stays whole and can be met again at the
  // next query.
  void DoDamage(DamageResult &result, EntityAI *killer, const RString &) override {
    damage.push_back({killer, Vector3P(0, 0, 0), result.total});
  }
  float invMass = 0.002f;
  std::vector<Hit> damage;

private:
  float _invArmor;
  bool _passable;
};

// The collision double: the same records at every query, each query's
// frame recorded, and the sums handed to the integration.
class ContactDouble : public TransportContactHooks {
public:
  // Installs itself for its lifetime and puts back the hooks it found, so one test's records
  // cannot reach the next test.
  ContactDouble() : _previous(SetTransportContactHooks(this)) {}
  ~ContactDouble() override { SetTransportContactHooks(_previous); }
  // The length of frames is the number of ground queries, which is how the tests tell a frozen
  // step (none) from a plain one (1) and one with a push out of deep contacts (2). The return
  // value is the model's number of contact points, not the number of records added.
  int GroundContacts(Transport &, GroundContactArray &result, const Matrix4P &frame, float, float,
                     bool) override {
    frames.push_back(frame.Position());
    for (const GroundContactInfo &info : ground) result.Add(info);
    return points;
  }
  void ObjectContacts(Transport &, CollisionBuffer &result, const Matrix4P &) override {
    for (const CollisionInfo &info : objects) result.Add(info);
  }
  // Nothing is integrated: the vehicle stays where the step left it, and the sums can be compared
  // with exact numbers. The speed is read at the same moment, after the step has applied its
  // energy limit.
  void Integrate(Transport &vehicle, float deltaT, const TransportContactSums &s) override {
    sums.push_back(s);
    speeds.push_back(vehicle.GetSpeed());
  }
  // Water 0 makes a land contact, 1 a water contact.
  void AddGround(const Vector3P &pos, float depth, int water = 0) {
    GroundContactInfo info;
    info.pos = pos;
    info.depth = depth;
    info.water = water;
    ground.push_back(info);
  }
  void AddObject(Object *object, const Vector3P &pos, const Vector3P &dir, float depth, int component = 0) {
    CollisionInfo info;
    info.object = object;
    info.pos = pos;
    info.dirOut = dir;
    info.under = depth;
    info.component = component;
    objects.push_back(info);
  }
  std::vector<GroundContactInfo> ground;
  std::vector<CollisionInfo> objects;
  int points = 8;
  std::vector<Vector3P> frames;
  std::vector<TransportContactSums> sums;
  std::vector<Vector3P> speeds;

private:
  TransportContactHooks *_previous;
};

// Every add-impulse request of the network.
class RecordingNetwork : public NetworkManager {
public:
  RecordingNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~RecordingNetwork() override { NetworkManager::SetInstance(_previous); }
  // The request is only recorded. An impulse seen on the other entity afterwards was therefore put
  // there by the caller, not by this manager.
  void AskForAddImpulse(Entity *entity, const Vector3P &force, const Vector3P &) override {
    asked.push_back({entity, force});
  }
  struct Request {
    Entity *entity;
    Vector3P force;
  };
  std::vector<Request> asked;

private:
  NetworkManager *_previous;
};

constexpr float Mass = 1000;
// The weight of Mass at 9.8066 m/s2, pointing down. It is part of every force sum, so the vertical
// checks add or subtract it.
constexpr float Weight = -9806.6f;
constexpr float Step = 0.01f;

class TransportContactsTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    // The clock is global, so its old value is kept for TearDown. At 100000 a body marked still
    // since Time(0) has a long rest behind it.
    Glob().time = 100000;
    vehicle = new ContactVehicle();
    vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, 0, 0));
  }
  void TearDown() override {
    // The driver leaves before the vehicle is released, and the vehicle goes while the hooks, the
    // network double and the world scope are still in place.
    vehicle->SetDriver(nullptr);
    vehicle = nullptr;
    Glob().time = previousTime;
  }
  const TransportContactSums &Sums() const { return contacts.sums.back(); }
  testsupport::DebugCapture quiet;
  modelcache::ModelCacheScope cache;
  entitytest::WorldScope scope;
  RecordingNetwork network;
  ContactDouble contacts;
  Ref<ContactVehicle> vehicle;
  int32_t previousTime = 0;
};

// The limit grows with the maximal speed and stops at 5. Sideways and vertically the clamp is
// symmetric, but negative Z is held to 0.6 of the limit: 0.6 x 2.8 = 1.68. Components inside the
// bounds pass unchanged, each on its own, so the direction of the vector may change.
TEST(TransportContactsHelpers, TheGroundFrictionSpeedIsClampedByTheMaximalSpeed) {
  const float limit = ContactSpeedLimit(72);
  EXPECT_NEAR(limit, 2.8f, 1e-5f);
  EXPECT_FLOAT_EQ(ContactSpeedLimit(1000), 5.0f);
  ExpectNear(ClampContactSpeed(Vector3P(4, -4, -4), limit), Vector3P(2.8f, -2.8f, -1.68f));
  ExpectNear(ClampContactSpeed(Vector3P(-1, 1, 2), limit), Vector3P(-1, 1, 2));
}

TEST(TransportContactsHelpers, AnObjectBreaksAtItsArmourTimesMassOverFive) {
  struct Case {
    float impulse, invMass, invArmor;
    bool breaks;
  };
  // Inverse mass 0.002 is a mass of 500 and inverse armour 0.1 an armour of 10, so the threshold
  // is 500 x 10 / 5 = 1000. Reaching it exactly breaks the object, 999 does not. A zero inverse
  // stands for an infinite mass or armour, and then even 1e30 breaks nothing.
  const Case cases[] = {
      {1000, 0.002f, 0.1f, true}, {999, 0.002f, 0.1f, false}, {1e30f, 0, 0.1f, false}, {1e30f, 0.002f, 0, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(ContactBreaksObject(c.impulse, c.invMass, c.invArmor), c.breaks) << c.impulse << " " << c.invMass;
  }
}

TEST(TransportContactsHelpers, CrashKindsFollowTheStrongestContactAndTheTouchedObjects) {
  struct Case {
    float impact, ground, splash;
    int trees, buildings, hard;
    int kind;
    float strength;
  };
  // The largest of impact, ground and splash becomes the strength. Ground gives CrashLand and
  // splash CrashWater. When the impact wins, the largest of the three object counts picks the
  // kind: 2 trees against 1 building is wood, 1 against 2 is a building. With no objects counted
  // the kind stays CrashNone, though the strength is still 4.
  const Case cases[] = {
      {0.5f, 2, 0, 0, 0, 0, Transport::CrashLand, 2},     {0.5f, 2, 3, 0, 0, 0, Transport::CrashWater, 3},
      {4, 1, 0, 2, 1, 0, Transport::CrashWood, 4},        {4, 1, 0, 1, 2, 0, Transport::CrashBuilding, 4},
      {4, 1, 0, 0, 1, 2, Transport::CrashArmor, 4},       {4, 1, 0, 0, 0, 0, Transport::CrashNone, 4},
      {4, 1, 6, 1, 0, 0, Transport::CrashWater, 6},
  };
  for (const Case &c : cases) {
    const ContactCrash crash = ClassifyContactCrash(c.impact, c.ground, c.splash, c.trees, c.buildings, c.hard);
    EXPECT_EQ(crash.kind, c.kind) << c.impact << " " << c.ground << " " << c.splash;
    EXPECT_FLOAT_EQ(crash.strength, c.strength);
  }
}

TEST_F(TransportContactsTest, TheUpVectorDecidesUpsideDown) {
  // A rotation about X by acos(c) leaves the up vector with a Y of c. The limit lies between 0.25
  // and 0.3001, a tilt of roughly 73 degrees, so a vehicle lying on its side already counts as
  // upside down.
  for (const auto &[cosine, upsideDown] : {std::pair{0.25f, true}, std::pair{0.3001f, false}}) {
    Matrix3P orientation;
    orientation.SetRotationX(std::acos(cosine));
    vehicle->SetOrientation(orientation);
    vehicle->SimulateContacts(Step, 0);
    EXPECT_EQ(vehicle->IsUpsideDown(), upsideDown) << cosine;
  }
}

// The stopped flag alone ends the first step before any collision query. The impulse then both
// wakes the body and hurts it: the hit has the length of the impulse, 300, and names the vehicle
// itself as the owner.
TEST_F(TransportContactsTest, AFrozenVehicleQueriesNothingUntilAnImpulseWakesIt) {
  vehicle->SetStopped(true);
  vehicle->SimulateContacts(Step, 0);
  EXPECT_TRUE(contacts.frames.empty());
  EXPECT_TRUE(vehicle->hits.empty());

  vehicle->SetImpulse(Vector3P(0, 300, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_EQ(contacts.frames.size(), 1u);
  ASSERT_EQ(vehicle->hits.size(), 1u);
  EXPECT_EQ(vehicle->hits[0].owner, vehicle.GetRef());
  EXPECT_FLOAT_EQ(vehicle->hits[0].strength, 300);
  ExpectNear(vehicle->hits[0].position, Vector3P(0, 0, 0));
}

TEST_F(TransportContactsTest, ALandContactPushesWithItsDepthAndKeepsTheClosingSpeed) {
  struct Case {
    int points;
    float push;
  };
  // The spring is shared among the model's contact points, so half the points double the push of
  // one contact: 4000 at 8, 8000 at 4. A model with 0 points gets the push of 8 instead of a
  // division by zero.
  for (const Case &c : {Case{8, 4000}, Case{4, 8000}, Case{0, 4000}}) {
    contacts.ground.clear();
    contacts.sums.clear();
    contacts.points = c.points;
    contacts.AddGround(Vector3P(0, 0, 0), 0.15f);
    vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, -1, 0));
    vehicle->SimulateContacts(Step, 0);
    ASSERT_EQ(contacts.sums.size(), 1u);
    EXPECT_NEAR(Sums().force.X(), 0, 1e-3f);
    EXPECT_NEAR(Sums().force.Y(), Weight + c.push, 1e-2f) << c.points;
    // Spring energy is half of force times compression. 4000 / 20 = 200 thus means a compression
    // of 0.1, less than the contact's depth of 0.15.
    EXPECT_NEAR(Sums().springEnergy, c.push / 20, 1e-3f);
    EXPECT_NEAR(vehicle->GetMaxGroundDepth(), 1.0f, 1e-5f);
    EXPECT_TRUE(vehicle->GetLandContact());
  }
}

TEST_F(TransportContactsTest, WaterLiftsWithTheDepthAlsoForAModelWithoutContactPoints) {
  // Unlike the land push, the lift does not depend on the number of contact points: both counts
  // must give the same 33.33 for a depth of 0.5. The finite friction guards the case of 0 points,
  // where a share per point would divide by zero.
  for (int points : {8, 0}) {
    contacts.ground.clear();
    contacts.sums.clear();
    contacts.points = points;
    contacts.AddGround(Vector3P(0, 0, 0), 0.5f, 1);
    vehicle->SimulateContacts(Step, 0);
    ASSERT_EQ(contacts.sums.size(), 1u);
    EXPECT_NEAR(Sums().force.Y() - Weight, 33.333334f, 1e-3f) << points;
    EXPECT_TRUE(std::isfinite(Sums().friction.Y()));
    EXPECT_TRUE(vehicle->GetWaterContact());
    EXPECT_FALSE(vehicle->GetLandContact());
  }
}

TEST_F(TransportContactsTest, DeepContactsMoveThePredictionByTheirAverage) {
  Ref<TestObject> wall = new TestObject(5000, true, Object::DestructBuilding, 0.01f);
  struct Case {
    bool ground, object;
    Vector3P shift;
  };
  // Each shift is the depth beyond 0.2, along the contact's direction: 0.3 gives 0.1 up, 0.5 gives
  // 0.3 along X. With both present the two shifts are averaged, not added: (0.3, 0.1) / 2 = (0.15,
  // 0.05).
  const Case cases[] = {{true, false, Vector3P(0, 0.1f, 0)},
                        {false, true, Vector3P(0.3f, 0, 0)},
                        {true, true, Vector3P(0.15f, 0.05f, 0)}};
  for (const Case &c : cases) {
    contacts.ground.clear();
    contacts.objects.clear();
    contacts.frames.clear();
    if (c.ground) contacts.AddGround(Vector3P(0, 0, 0), 0.3f);
    if (c.object) contacts.AddObject(wall, Vector3P(1, 1, 0), Vector3P(1, 0, 0), 0.5f);
    // A step of the case before may have frozen the body, and a frozen body makes no queries.
    vehicle->SetStopped(false);
    vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, 0, 0));
    vehicle->SimulateContacts(Step, 0);
    // The first query finds the deep contacts, the second runs at the moved frame. The double
    // returns the same deep records again, so a count of 2 also shows that the push is made once
    // and not repeated until the contacts are shallow.
    ASSERT_EQ(contacts.frames.size(), 2u);
    ExpectNear(contacts.frames[1] - contacts.frames[0], c.shift);
  }
  wall->SetDestructType(Object::DestructNo);
}

TEST_F(TransportContactsTest, ABreakableStaticObjectBreaksUnlessItIsImmovable) {
  for (float invMass : {0.002f, 0.0f}) {
    Ref<TestObject> tree = new TestObject(500, true, Object::DestructTree, 0.1f);
    // Only the reported inverse mass changes, the model keeps its 500. At 0.002 the tree breaks at
    // an impulse of 500 x 10 / 5 = 1000, and 0 makes it immovable.
    tree->invMass = invMass;
    contacts.objects.clear();
    // The contact direction points out of the object towards the vehicle, against the motion along
    // +Z, so this is an approach at 10 m/s.
    contacts.AddObject(tree, Vector3P(0, 1, 2), Vector3P(0, 0, -1), 0.1f);
    vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, 0, 10));
    vehicle->SimulateContacts(Step, 0);
    EXPECT_TRUE(vehicle->GetObjectContact());
    if (invMass > 0) {
      ASSERT_EQ(tree->damage.size(), 1u);
      EXPECT_EQ(tree->damage[0].owner, vehicle.GetRef());
      // Breaking is a single hit with a damage total of 1, credited to the vehicle.
      EXPECT_FLOAT_EQ(tree->damage[0].strength, 1.0f);
    } else {
      EXPECT_TRUE(tree->damage.empty());
    }
  }
}

TEST_F(TransportContactsTest, APassableObjectIsSkippedAndManyContactsSoftenTheSprings) {
  Ref<TestObject> bush = new TestObject(50, true, Object::DestructNo, 1, true);
  contacts.AddObject(bush, Vector3P(1, 1, 0), Vector3P(1, 0, 0), 0.1f);
  vehicle->SimulateContacts(Step, 0);
  EXPECT_FALSE(vehicle->GetObjectContact());
  EXPECT_NEAR(Sums().force.X(), 0, 1e-3f);

  // Twelve contacts with a static object, one of them 0.1 deep: the
  // stiffness 25 x the vehicle's mass scaled by 10 / 12.
  Ref<TestObject> wall = new TestObject(5000, true, Object::DestructNo, 0.01f);
  // The bush must go as well, or it would be returned along with the wall. Clearing the sums keeps
  // only those of the next step.
  contacts.objects.clear();
  contacts.sums.clear();
  contacts.AddObject(wall, Vector3P(1, 1, 0), Vector3P(1, 0, 0), 0.1f);
  // The other eleven have depth 0: they add no force of their own and matter only through the
  // count of 12. The result is 25000 x 10 / 12 x 0.1, about 2083, instead of 2500 for the deep
  // contact alone.
  for (int i = 1; i < 12; ++i) contacts.AddObject(wall, Vector3P(1, 1, float(i) * 0.1f), Vector3P(1, 0, 0), 0);
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, 0, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_TRUE(vehicle->GetObjectContact());
  EXPECT_NEAR(Sums().force.X(), 25 * Mass * 10.0f / 12.0f * 0.1f, 1e-2f);
  EXPECT_NEAR(Sums().springEnergy, 0.5f * 25 * Mass * 10.0f / 12.0f * 0.01f, 1e-3f);
}

// These tests call CollisionResponse directly on a hand-made buffer, without the contact step
// around it, so impulses and hits come from the response alone.
class CollisionResponseTest : public TransportContactsTest {
protected:
  void SetUp() override {
    TransportContactsTest::SetUp();
    other = new ContactVehicle();
  }
  void TearDown() override {
    // The second vehicle goes first, while the scope and doubles of the base fixture still exist.
    other = nullptr;
    TransportContactsTest::TearDown();
  }
  // Both meet head-on at z = 2, this one at the origin, the other at z = 4.
  float Meet(float otherSpeed, bool opposite = false) {
    // The closing speed is (2 - otherSpeed) + otherSpeed = 2 for any argument. The argument only
    // decides how it is divided between the two vehicles.
    vehicle->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 2 - otherSpeed));
    other->Place(Vector3P(0, 0, 4), Vector3P(0, 0, -otherSpeed));
    CollisionBuffer buffer;
    for (int i = 0; i < 2; ++i) {
      CollisionInfo &info = buffer.Append();
      info.object = other.GetRef();
      info.pos = Vector3P(0, 0, 2);
      // With opposite set, the second normal is +1 and cancels the first, so the group has no mean
      // direction to push along.
      info.dirOut = Vector3P(0, 0, opposite && i == 1 ? 1.0f : -1.0f);
      info.component = i;
    }
    float sum = 0;
    vehicle->CollisionResponse(buffer, 0, buffer.Size(), sum);
    return sum;
  }
  Ref<ContactVehicle> other;
};

TEST_F(CollisionResponseTest, AHeadOnMeetingPushesBothApartAndDamagesThisVehicle) {
  const float sum = Meet(0.5f);
  // Two masses of 1000 closing at 2 need an impulse of 500 x 2 = 1000 to reach a common speed, and
  // the response gives 1.175 times that. The contact lies on the line through both centres, so no
  // part of it goes into turning.
  EXPECT_NEAR(sum, 1175, 1175e-5f);
  ExpectNear(vehicle->GetImpulseForce(), Vector3P(0, 0, -1175), 1175e-5f);
  ExpectNear(other->GetImpulseForce(), Vector3P(0, 0, 1175), 1175e-5f);
  ASSERT_EQ(vehicle->hits.size(), 1u);
  EXPECT_NEAR(vehicle->hits[0].strength, 1175, 1175e-5f);
  ExpectNear(vehicle->hits[0].position, Vector3P(0, 0, 2));
  // The other vehicle is local here, so its impulse is added directly and the network is not
  // asked.
  EXPECT_TRUE(network.asked.empty());
}

TEST_F(CollisionResponseTest, ARemoteOtherIsPushedThroughTheNetwork) {
  other->SetLocal(false);
  Meet(0.5f);
  ASSERT_EQ(network.asked.size(), 1u);
  EXPECT_EQ(network.asked[0].entity, other.GetRef());
  ExpectNear(network.asked[0].force, Vector3P(0, 0, 1175), 1175e-5f);
  // The request does not replace the local effect: the remote vehicle's copy here receives the
  // same impulse.
  ExpectNear(other->GetImpulseForce(), Vector3P(0, 0, 1175), 1175e-5f);
}

TEST_F(CollisionResponseTest, NoImpulseForAnEscapingOtherOrOppositeNormals) {
  // Both now move at 1 m/s. The closing speed is still 2, yet neither an impulse nor a hit may
  // result. With 0.5 and 1.5 in the tests above there was one.
  EXPECT_EQ(Meet(1.0f), 0);
  EXPECT_EQ(Meet(0.5f, true), 0);
  ExpectNear(vehicle->GetImpulseForce(), Vector3P(0, 0, 0));
  ExpectNear(other->GetImpulseForce(), Vector3P(0, 0, 0));
  EXPECT_TRUE(vehicle->hits.empty());
}

TEST_F(TransportContactsTest, AnEntityContactLeavingTheOtherDamagesByItsMassAndRefinesTheCrash) {
  // Moving away from a heavy entity along the contact direction: no impulse,
  // the springs of 25 x 0.1 x its mass, impact damage 0.02 x armour x
  // inverse mass x its mass x speed = 0.4, and a crash strength of
  // inverse mass x mass x speed x 0.1 = 0.2 refined by its destruction kind.
  Ref<ContactVehicle> heavy = new ContactVehicle(10000);
  heavy->Place(Vector3P(0, 1, -4), Vector3P(0, 0, 0));
  heavy->SetDestructType(Object::DestructBuilding);
  // The contact points along +Z, the way the vehicle is already moving, so it separates at 2 m/s.
  // The spring still acts, as the bodies overlap by 0.1.
  contacts.AddObject(heavy.GetRef(), Vector3P(0, 1, -2), Vector3P(0, 0, 1), 0.1f);
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, 0, 2));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_TRUE(vehicle->GetObjectContact());
  EXPECT_NEAR(Sums().force.Z(), 25 * 1000 * 0.1f, 1e-2f);
  ExpectNear(heavy->GetImpulseForce(), Vector3P(0, 0, 0));
  ASSERT_EQ(vehicle->directHits.size(), 1u);
  EXPECT_NEAR(vehicle->directHits[0].strength, 0.4f, 1e-5f);
  EXPECT_EQ(vehicle->GetCrashKind(), Transport::CrashBuilding);
  // The volume is a tenth of the crash strength, 0.2 / 10. The ground impact of 2 m/s in the next
  // test gives 0.2 by the same rule.
  EXPECT_NEAR(vehicle->GetCrashVolume(), 0.02f, 1e-6f);
}

TEST_F(TransportContactsTest, TheCrashSoundComesFromTheGroundImpactOnlyOnALocalVehicle) {
  contacts.AddGround(Vector3P(0, 0, 0), 0.15f);
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, -2, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_EQ(vehicle->GetCrashKind(), Transport::CrashLand);
  EXPECT_NEAR(vehicle->GetCrashVolume(), 0.2f, 1e-5f);

  // The kind and volume of the first step would otherwise remain and hide whether the remote
  // vehicle sets them.
  vehicle->SetCrash(Transport::CrashNone, 0);
  vehicle->SetLocal(false);
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, -2, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_EQ(vehicle->GetCrashKind(), Transport::CrashNone);

  // A weak impact sets no sound.
  vehicle->SetLocal(true);
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, -0.005f, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_EQ(vehicle->GetCrashKind(), Transport::CrashNone);
  EXPECT_EQ(vehicle->GetCrashVolume(), 0);
}

TEST_F(TransportContactsTest, AWreckAtRestFreezesUnlessDrivenOrInWater) {
  contacts.AddGround(Vector3P(0, 0, 0), 0.05f);
  // Still since 0 on a clock at 100000 and with no freeze delay, the body may freeze at once,
  // although Place gives it 1 m/s along X. This is set again before each step, so that only the
  // driver or the water differs.
  vehicle->SetStillSince(Time(0));
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_TRUE(vehicle->IsStopped());

  // The driver has no type and no unit. Sitting in the seat is enough to keep the vehicle awake.
  Ref<Person> driver = new Person(nullptr, nullptr, CreateObjectId{});
  vehicle->SetDriver(driver);
  vehicle->SetStopped(false);
  vehicle->SetStillSince(Time(0));
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_FALSE(vehicle->IsStopped());
  // The seat is emptied so that the water alone must keep the vehicle awake. The land contact
  // stays in the list, so one water contact beside it is enough.
  vehicle->SetDriver(nullptr);

  contacts.AddGround(Vector3P(0, 0, 0), 0.5f, 1);
  vehicle->SetStillSince(Time(0));
  vehicle->Place(Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  vehicle->SimulateContacts(Step, 0);
  EXPECT_FALSE(vehicle->IsStopped());
}

TEST_F(TransportContactsTest, ARestingBodyGainsNoEnergy) {
  contacts.AddGround(Vector3P(0, 0, 0), 0.05f);
  struct Case {
    float speed, restEnergy, after;
  };
  // Kinetic energy 125 at 0.5 m/s: scaled to a quarter of the energy,
  // zeroed when nothing is left, unchanged without motion.
  for (const Case &c : {Case{0.5f, 31.25f, 0.25f}, Case{0.5f, 0, 0}, Case{0, 0, 0}}) {
    contacts.speeds.clear();
    vehicle->SetStopped(false);
    vehicle->SetRestEnergy(true, c.restEnergy);
    vehicle->Place(Vector3P(0, 1, 0), Vector3P(0, 0, c.speed));
    vehicle->SimulateContacts(Step, 0);
    ASSERT_EQ(contacts.speeds.size(), 1u);
    ExpectNear(contacts.speeds[0], Vector3P(0, 0, c.after));
    EXPECT_TRUE(vehicle->IsRestEnergyValid());
    EXPECT_TRUE(std::isfinite(vehicle->GetRestEnergy()));
  }
}

} // namespace contactstest
