// Network transfer of entities: message types and formats, round trips of
// the update, position and damage messages from one entity to another, the
// precision class of position updates, the errors against a message and
// between messages, and creation of a remote entity from a message,
// including messages from a peer that the entity must not take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace entitynettest {

using entitytest::TestType;

// A message of a type and contexts over it.
struct TestMessage {
  // The message and its format are looked up by the same type number, so the two match unless a
  // test builds a mismatch on purpose. The struct is move-only because it owns the message; moving
  // it keeps the heap address of the message.
  explicit TestMessage(int32_t type) : message(CreateNetworkMessage(type)), format(GetNetworkMessageFormat(type)) {}
  // The context borrows the raw message pointer, so the TestMessage must outlive it. Changes made
  // to the message after this call are seen by the next transfer through the same context, which
  // several tests rely on.
  NetworkMessageContext Context(NetworkMessageClass cls, bool sending) {
    return NetworkMessageContext(message.get(), format, cls, sending);
  }
  template <class T>
  T &As() {
    // The reference form of dynamic_cast throws std::bad_cast when the held message is not a T, so
    // a wrong type fails the test instead of reading foreign memory.
    return dynamic_cast<T &>(*message);
  }
  std::unique_ptr<NetworkMessage> message;
  const NetworkMessageFormat *format;
};

// An entity that counts started animations and damaged hit points, answers
// a network position offset and lets the test set its state.
class NetEntity : public entitytest::OpenEntity {
public:
  using OpenEntity::OpenEntity;
  // This counts the calls rather than the phases, so a test can tell "started once for each
  // changed phase" from "started again".
  void OnAnimationStarted() override { ++animationsStarted; }
  void OnHitPointDamaged(int index, Object *) override { damaged.push_back(index); }
  Vector3P GetNetworkPositionOffset() const override { return offset; }
  // The flag is ORed in, so the other flag bits of the entity keep their values.
  void MakeStatic() { _flags = uint8_t(_flags | FlagStatic); }
  // Writes the wanted phase directly and does not call OnAnimationStarted, so the counter holds
  // only what a transfer started.
  void SetPhaseWanted(int index, float phase) { _animationStates[index]._phaseWanted = phase; }
  float PhaseWanted(int index) const { return GetAnimationStates()[index]._phaseWanted; }
  void SetSide(int side) { _targetSide = side; }
  void SetAngularVelocity(const Vector3P &w) { _angVelocity = w; }
  // Sets the hit value without a call to OnHitPointDamaged, so `damaged` records only what a
  // received message caused.
  void SetOwnHit(int index, float value) { _hit[index] = value; }
  void SetOwnPrec(int prec) { _prec = uint8_t(prec); }

  int animationsStarted = 0;
  std::vector<int> damaged;
  // A sender subtracts this offset from its position and a receiver adds it. With y offset 1, y =
  // 0 is sent as -1; with y offset 2, a received y of 0 becomes 2.
  Vector3P offset{0, 0, 0};
};

// The numbers of phase slots and hit points set here decide how many array items an entity of this
// type reads from a message. The hit points all share one name because the tests address them by
// index.
Ref<TestType> NetType(int phases, int hits) {
  Ref<TestType> type = new TestType();
  type->SetPhaseSlots(phases);
  for (int i = 0; i < hits; ++i) type->AddHitPoint("part");
  return type;
}

// A model of bounding radius r with inertia diag(2, 3, 4); unnamed, so it is
// deleted when let go rather than kept in the model bank.
Ref<LODShapeWithShadow> NetModel(float radius) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->_boundingSphere = radius;
  model->_inertia.SetScale(2, 3, 4);
  // The inverse is stored on its own, so it has to be kept equal to 1/2, 1/3, 1/4 by hand when the
  // scale above changes; the inertia test multiplies the two back together.
  model->_invInertia.SetScale(0.5f, 1.0f / 3.0f, 0.25f);
  return model;
}

Matrix3P TurnY(float angle) {
  Matrix3P m;
  m.SetRotationY(angle);
  return m;
}

using testsupport::ExpectNear;

// The client state the network manager reports.
class ClientStateNetwork : public NetworkManager {
public:
  // Installs itself as the network manager's instance and remembers the one before. `_state` is
  // declared ahead of `_previous`, so it is already set when the object becomes reachable through
  // the instance.
  explicit ClientStateNetwork(int32_t state) : _state(state), _previous(SetInstance(this)) {}
  // Putting the previous manager back makes the override last exactly one scope. Nested instances
  // must therefore end in reverse order, as local variables do.
  ~ClientStateNetwork() override { SetInstance(_previous); }
  int32_t GetClientState() const override { return _state; }

private:
  int32_t _state;
  NetworkManager *_previous;
};

// ---- types and formats ----

TEST(EntityNetworkFormats, EntitiesAndPlainObjectsAnswerTheirMessageTypes) {
  Ref<TestType> type = NetType(0, 0);
  Ref<NetEntity> entity = new NetEntity(nullptr, type);
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  // Each row maps a message class to the type number for an entity and for a plain object. A plain
  // object has no position message, hence -1 for class 1, and the classes 3 and -2 just outside
  // the range give -1 for both.
  struct Case {
    int32_t messageClass, entity, plain;
  } cases[] = {{-1, 65, 63}, {0, 66, 64}, {1, 67, -1}, {2, 215, 122}, {3, -1, -1}, {-2, -1, -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(entity->GetNMType(c.messageClass), c.entity) << c.messageClass;
    EXPECT_EQ(plain->GetNMType(c.messageClass), c.plain) << c.messageClass;
  }
}

TEST(EntityNetworkFormats, EachTypeListsItsItemsAfterTheNetworkObjectPart) {
  struct Row {
    int32_t type;
    // The index counts from the start of the whole format. Items 0 to 3 belong to the network
    // object part, so the first item of a type itself stands at 4.
    int index;
    const char *name;
    NetworkDataType data;
    NetworkCompressionType compression;
    int32_t errorType;
    float coef;
  } rows[] = {
      {65, 4, "list", NDTInteger, NCTSmallUnsigned, 0, 0},
      {65, 5, "type", NDTString, NCTDefault, 0, 0},
      {65, 6, "shape", NDTString, NCTNone, 0, 0},
      {65, 7, "position", NDTVector, NCTNone, 0, 0},
      {65, 8, "orientation", NDTMatrix, NCTNone, 0, 0},
      {65, 9, "name", NDTString, NCTNone, 0, 0},
      {65, 10, "idVehicle", NDTInteger, NCTDefault, 0, 0},
      {65, 11, "hierParent", NDTRef, NCTNone, 0, 0},
      {66, 4, "canSmoke", NDTBool, NCTNone, 0, 0},
      {66, 5, "destroyed", NDTFloat, NCTFloat0To1, 0, 0},
      {66, 6, "targetSide", NDTInteger, NCTSmallUnsigned, 1, 10000},
      {66, 7, "animations", NDTFloatArray, NCTNone, 2, 10},
      {67, 4, "position", NDTVector, NCTNone, 2, 1},
      {67, 5, "orientation", NDTMatrix, NCTMatrixOrientation, 2, 1},
      {67, 6, "speed", NDTVector, NCTNone, 7, 1},
      {67, 7, "angVelocity", NDTVector, NCTNone, 7, 1},
      {67, 8, "prec", NDTInteger, NCTSmallUnsigned, 1, 10},
      {215, 4, "isDestroyed", NDTBool, NCTNone, 1, 10000},
      {215, 5, "dammage", NDTFloat, NCTFloatMostly0To1, 2, 100},
      {215, 6, "hit", NDTFloatArray, NCTFloat0To1, 2, 10000},
      {64, 4, "canSmoke", NDTBool, NCTNone, 0, 0},
      {64, 5, "destroyed", NDTFloat, NCTFloat0To1, 0, 0},
      {122, 4, "isDestroyed", NDTBool, NCTNone, 1, 10000},
      {122, 5, "dammage", NDTFloat, NCTFloatMostly0To1, 2, 100},
  };
  for (const Row &row : rows) {
    const NetworkMessageFormat *format = GetNetworkMessageFormat(row.type);
    ASSERT_NE(format, nullptr) << row.type;
    // Stops the test before the index is used, so a format that is too short fails here instead of
    // being read past its end.
    ASSERT_LT(row.index, format->Size()) << row.name;
    const NetworkFormatItem &item = (*format)[row.index];
    EXPECT_STREQ(item.name.Data(), row.name) << row.type;
    EXPECT_EQ(item.type, row.data) << row.name;
    EXPECT_EQ(item.compression, row.compression) << row.name;
    EXPECT_EQ(item.errorType, row.errorType) << row.name;
    EXPECT_EQ(item.errorCoef, row.coef) << row.name;
  }
  struct Size {
    int32_t type;
    // The size includes the four items of the object part. Type 65 has 8 items of its own, 4 + 8 =
    // 12; type 66 has canSmoke, destroyed, targetSide and animations, 4 + 4 = 8. An item added to
    // a format needs this table changed too.
    int items;
  } sizes[] = {{63, 4}, {64, 6}, {65, 12}, {66, 8}, {67, 9}, {122, 6}, {215, 7}};
  const char *objectPart[] = {"objectCreator", "objectId", "objectPosition", "guaranteed"};
  for (const Size &size : sizes) {
    const NetworkMessageFormat *format = GetNetworkMessageFormat(size.type);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Size(), size.items) << size.type;
    for (int i = 0; i < 4; ++i) EXPECT_STREQ((*format)[i].name.Data(), objectPart[i]) << size.type;
    // Registered once: the same format every time.
    EXPECT_EQ(GetNetworkMessageFormat(size.type), format);
  }
  EXPECT_TRUE(IsUpdateTransport(94));
  EXPECT_TRUE(IsUpdateTransport(236));
  EXPECT_FALSE(IsUpdateTransport(NMTUpdateVehicle));
  // An unknown type number gives null from both functions, so a caller has to check the result
  // before it uses it.
  EXPECT_EQ(GetNetworkMessageFormat(999), nullptr);
  EXPECT_EQ(CreateNetworkMessage(999), nullptr);
}

TEST(EntityNetworkFormats, NewMessagesHoldTheDefaults) {
  TestMessage create(NMTCreateVehicle);
  auto &c = create.As<NetworkMessageCreateVehicle>();
  EXPECT_EQ(c.list, 0);
  // Data() is tested for null first because EXPECT_STREQ treats a null pointer and "" as different
  // strings.
  EXPECT_STREQ(c.type.Data() ? c.type.Data() : "", "");
  EXPECT_TRUE(c.position == VZero);
  EXPECT_TRUE(c.orientation == M3Identity);
  // An index of -1 means that the created entity is not entered in the world's vehicle map; a
  // message whose index is left alone relies on this.
  EXPECT_EQ(c.idVehicle, -1);
  EXPECT_TRUE(c.hierParent == NetworkId{});
  TestMessage update(NMTUpdateVehicle);
  EXPECT_EQ(update.As<NetworkMessageUpdateVehicle>().targetSide, 1);
  EXPECT_TRUE(update.As<NetworkMessageUpdateVehicle>().canSmoke);
  TestMessage position(NMTUpdatePositionVehicle);
  // A receiver accepts this default: the inertia test below leaves prec unset and still gets TMOK,
  // while -1 and 7 are refused.
  EXPECT_EQ(position.As<NetworkMessageUpdatePositionVehicle>().prec, 4);
}

// ---- round trips ----

TEST(EntityNetworkUpdate, TargetSideAndWantedPhasesReachTheOtherEntityAsFarAsBothHoldPhases) {
  Ref<TestType> type = NetType(5, 0);
  Ref<NetEntity> sender = new NetEntity(nullptr, type);
  // The wanted phases become 0.1 to 0.5, all different and none of them 0, the value a new entity
  // starts with. Swapped or skipped phases would therefore show in the receiver.
  for (int i = 0; i < 5; ++i) sender->SetPhaseWanted(i, 0.1f * float(i + 1));
  // Side 2 differs from the message's default of 1, so the value found later must have come from
  // the sender.
  sender->SetSide(2);
  TestMessage message(NMTUpdateVehicle);
  auto sendContext = message.Context(NMCUpdateGeneric, true);
  ASSERT_EQ(sender->TransferMsg(sendContext), TMOK);
  EXPECT_EQ(message.As<NetworkMessageUpdateVehicle>().targetSide, 2);
  ASSERT_EQ(message.As<NetworkMessageUpdateVehicle>().animations.Size(), 5);

  Ref<NetEntity> receiver = new NetEntity(nullptr, type);
  // The receiver reads the very message object that the sender filled. No encoding lies between
  // them, which is why the phases can be compared exactly instead of within a tolerance.
  auto receiveContext = message.Context(NMCUpdateGeneric, false);
  ASSERT_EQ(receiver->TransferMsg(receiveContext), TMOK);
  EXPECT_EQ(receiver->GetTargetSide(), 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(receiver->PhaseWanted(i), 0.1f * float(i + 1));
  EXPECT_EQ(receiver->animationsStarted, 5);

  // Three phases into five: the first three change, each started once.
  AutoArray<float> &phases = message.As<NetworkMessageUpdateVehicle>().animations;
  // The receiving context still points at this message, so resizing the array here changes what
  // the next transfer reads, with no new context needed.
  phases.Resize(3);
  for (int i = 0; i < 3; ++i) phases[i] = 0.9f;
  Ref<NetEntity> shorter = new NetEntity(nullptr, type);
  ASSERT_EQ(shorter->TransferMsg(receiveContext), TMOK);
  EXPECT_EQ(shorter->PhaseWanted(2), 0.9f);
  EXPECT_EQ(shorter->PhaseWanted(3), 0.0f);
  EXPECT_EQ(shorter->animationsStarted, 3);
  // More phases than the entity holds: only its own are read.
  phases.Resize(8);
  // This entity holds two phases against eight in the message. The elements that the last resize
  // added lie beyond its own, so their values do not matter.
  Ref<NetEntity> fewer = new NetEntity(nullptr, NetType(2, 0));
  ASSERT_EQ(fewer->TransferMsg(receiveContext), TMOK);
  EXPECT_EQ(fewer->animationsStarted, 2);
}

TEST(EntityNetworkPosition, AnAttachedEntitySendsItsAttachmentAndAScaledStaticOneTheIdentity) {
  Ref<TestType> type = NetType(0, 0);
  Ref<NetEntity> parent = new NetEntity(nullptr, type);
  Ref<NetEntity> child = new NetEntity(nullptr, type);
  // While attached, the entity sends the offset and turn relative to its parent. The expected
  // position is thus the (1, 2, 3) passed here and not a world position.
  child->AttachTo(parent, Vector3P(1, 2, 3), -1);
  child->SetAttachedTrans(TurnY(0.5f));
  TestMessage message(NMTUpdatePositionVehicle);
  auto send = message.Context(NMCUpdatePosition, true);
  ASSERT_EQ(child->TransferMsg(send), TMOK);
  // A reference into the message, so the checks after the second transfer below see what the
  // statue wrote.
  const auto &sent = message.As<NetworkMessageUpdatePositionVehicle>();
  ExpectNear(sent.position, Vector3P(1, 2, 3));
  EXPECT_TRUE(sent.orientation == TurnY(0.5f));
  child->Detach();

  Ref<NetEntity> statue = new NetEntity(nullptr, type);
  statue->SetTransform(Matrix4P(TurnY(0.3f), Vector3P(10, 0, 0)));
  statue->SetScale(2.0f);
  statue->MakeStatic();
  statue->offset = Vector3P(0, 1, 0);
  ASSERT_EQ(statue->TransferMsg(send), TMOK);
  // The statue is turned by 0.3 and scaled by 2, yet sends the identity. A static receiver then
  // finds a distance of 0 from the identity and keeps its own orientation, as the test on static
  // entities shows.
  EXPECT_TRUE(sent.orientation == M3Identity);
  // The network offset is taken off on sending: y = 0 - 1 = -1.
  ExpectNear(sent.position, Vector3P(10, -1, 0));
}

TEST(EntityNetworkPosition, AMovedOutEntityReceivesOnlyThePrecisionClass) {
  Ref<TestType> type = NetType(0, 0);
  Ref<NetEntity> vehicle = new NetEntity(nullptr, type);
  Ref<NetEntity> rider = new NetEntity(nullptr, type);
  rider->SetPosition(Vector3P(1, 1, 1));
  // From here on the rider is inside the vehicle and not in the world by itself, so a position
  // meant for the world must not move it.
  rider->MoveOutDirect(vehicle);
  TestMessage message(NMTUpdatePositionVehicle);
  auto &m = message.As<NetworkMessageUpdatePositionVehicle>();
  // Position, speed and class all differ from the rider's own, so any of them taken by mistake
  // would show in the checks.
  m.position = Vector3P(50, 0, 50);
  m.speed = Vector3P(3, 0, 0);
  m.prec = 2;
  auto receive = message.Context(NMCUpdatePosition, false);
  ASSERT_EQ(rider->TransferMsg(receive), TMOK);
  EXPECT_EQ(rider->GetPrec(), 2);
  ExpectNear(rider->Position(), Vector3P(1, 1, 1));
  ExpectNear(rider->GetSpeed(), VZero);
}

TEST(EntityNetworkPosition, AStaticEntityNearTheIdentityOnlyMovesAndAnotherTakesTheWholeTransform) {
  Ref<TestType> type = NetType(0, 0);
  // Turning about y by a gives a squared distance 4 (1 - cos a) from the
  // identity: 0.065 rad lies within 0.010000001, 0.075 rad beyond.
  struct Case {
    bool isStatic;
    // With the formula above, 0.065 rad gives about 0.00845, below the bound, and 0.075 rad gives
    // about 0.01124, above it. The third case shows that the same small angle is taken in full
    // when the entity is not static.
    float angle;
    bool keepsOrientation;
  } cases[] = {{true, 0.065f, true}, {true, 0.075f, false}, {false, 0.065f, false}};
  for (const Case &c : cases) {
    Ref<NetEntity> entity = new NetEntity(nullptr, type);
    // The starting turn of 1.0 rad is far from both received angles, so a kept and a replaced
    // orientation cannot be mistaken for each other.
    entity->SetTransform(Matrix4P(TurnY(1.0f), Vector3P(0, 0, 0)));
    if (c.isStatic) entity->MakeStatic();
    entity->offset = Vector3P(0, 2, 0);
    TestMessage message(NMTUpdatePositionVehicle);
    auto &m = message.As<NetworkMessageUpdatePositionVehicle>();
    m.position = Vector3P(5, 0, 7);
    m.orientation = TurnY(c.angle);
    m.speed = Vector3P(1, 0, 0);
    m.angVelocity = Vector3P(0, 0.5f, 0);
    m.prec = 1;
    auto receive = message.Context(NMCUpdatePosition, false);
    ASSERT_EQ(entity->TransferMsg(receive), TMOK);
    // The receiver adds its own offset to the position: y = 0 + 2 = 2. This holds in all three
    // cases, whether or not the orientation is taken.
    ExpectNear(entity->Position(), Vector3P(5, 2, 7));
    ExpectNear(entity->Orientation().Direction(), (c.keepsOrientation ? TurnY(1.0f) : TurnY(c.angle)).Direction());
    // Speed, angular velocity and class are taken even where the orientation is kept.
    ExpectNear(entity->GetSpeed(), Vector3P(1, 0, 0));
    ExpectNear(entity->GetAngVelocity(), Vector3P(0, 0.5f, 0));
    EXPECT_EQ(entity->GetPrec(), 1);
  }
}

TEST(EntityNetworkPosition, AReceivedOrientationRebuildsTheWorldInertiaOfAModel) {
  Ref<TestType> type = NetType(0, 0);
  // The entity needs a model here, because the inertia that the world inertia is built from
  // belongs to the model.
  Ref<NetEntity> entity = new NetEntity(NetModel(1.0f), type);
  TestMessage message(NMTUpdatePositionVehicle);
  auto &m = message.As<NetworkMessageUpdatePositionVehicle>();
  // The model's x and z inertias differ (2 and 4). If they were equal, a turn about y would leave
  // the matrix unchanged and a missed rebuild would go unnoticed.
  m.orientation = TurnY(0.7f);
  m.angVelocity = Vector3P(1, 2, 3);
  auto receive = message.Context(NMCUpdatePosition, false);
  ASSERT_EQ(entity->TransferMsg(receive), TMOK);
  // The world inertia of R: R I R^T applied to the angular velocity gives
  // the momentum, and the inverse inertia leads back.
  const Matrix3P r = TurnY(0.7f);
  Matrix3P inertia;
  inertia.SetScale(2, 3, 4);
  // Read from the right: the angular velocity is turned into the model's frame, scaled by its
  // inertia there and turned back into the world.
  ExpectNear(entity->GetAngMomentum(), r * (inertia * (r.Transposed() * Vector3P(1, 2, 3))), 1e-4f);
  ExpectNear(entity->GetInvAngInertia() * entity->GetAngMomentum(), Vector3P(1, 2, 3), 1e-4f);
}

TEST(EntityNetworkPosition, APeersUnusableTransformOrClassLeavesTheEntityAsItWas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *what;
    Vector3P position, speed, angVelocity;
    // Goes into element (0, 0) of the message's orientation. The value 1 leaves the identity as it
    // is, so each row spoils exactly one field.
    float orientationElement;
    int32_t prec;
  } cases[] = {
      {"position", Vector3P(nan, 0, 0), VZero, VZero, 1, 1},
      {"speed", VZero, Vector3P(0, inf, 0), VZero, 1, 1},
      {"angVelocity", VZero, VZero, Vector3P(0, 0, nan), 1, 1},
      {"orientation", VZero, VZero, VZero, nan, 1},
      {"prec above", VZero, VZero, VZero, 1, 7},
      {"prec below", VZero, VZero, VZero, 1, -1},
  };
  Ref<TestType> type = NetType(0, 0);
  for (const Case &c : cases) {
    Ref<NetEntity> entity = new NetEntity(nullptr, type);
    entity->SetPosition(Vector3P(1, 2, 3));
    // These starting values differ from what every case's message carries. In the two prec rows
    // the transform is usable, so the unchanged position also shows that the class is checked
    // before the transform is stored.
    entity->SetOwnSpeed(Vector3P(4, 0, 0));
    entity->SetOwnPrec(2);
    TestMessage message(NMTUpdatePositionVehicle);
    auto &m = message.As<NetworkMessageUpdatePositionVehicle>();
    m.position = c.position;
    m.speed = c.speed;
    m.angVelocity = c.angVelocity;
    m.orientation.Set(0, 0) = c.orientationElement;
    m.prec = c.prec;
    auto receive = message.Context(NMCUpdatePosition, false);
    EXPECT_EQ(entity->TransferMsg(receive), TMBadValue) << c.what;
    ExpectNear(entity->Position(), Vector3P(1, 2, 3));
    ExpectNear(entity->GetSpeed(), Vector3P(4, 0, 0));
    EXPECT_EQ(entity->GetPrec(), 2) << c.what;
  }
}

TEST(EntityNetworkDamage, HitPointsPresentOnBothSidesAreSetAndNotifiedOnlyInClientState10) {
  Ref<TestType> type = NetType(0, 4);
  // The sender has two hit points and the receiver four. The message carries two values, so only
  // the indices 0 and 1 of the receiver can change.
  Ref<NetEntity> sender = new NetEntity(nullptr, NetType(0, 2));
  sender->SetOwnHit(0, 0.3f);
  sender->SetOwnHit(1, 0.6f);
  TestMessage message(NMTUpdateDamageVehicle);
  auto send = message.Context(NMCUpdateDamage, true);
  ASSERT_EQ(sender->TransferMsg(send), TMOK);
  ASSERT_EQ(message.As<NetworkMessageUpdateDamageVehicle>().hit.Size(), 2);

  for (int32_t state : {0, 10}) {
    // Lives for one pass of the loop, so the receiver sees this client state during the transfer,
    // and the previous manager is back before the transfer after the loop.
    ClientStateNetwork network(state);
    Ref<NetEntity> receiver = new NetEntity(nullptr, type);
    // A value on a hit point that the message does not cover. It must stay 0.2, which shows that
    // the tail of the array is neither cleared nor overwritten.
    receiver->SetOwnHit(3, 0.2f);
    auto receive = message.Context(NMCUpdateDamage, false);
    ASSERT_EQ(receiver->TransferMsg(receive), TMOK);
    EXPECT_EQ(receiver->GetHit()[0], 0.3f);
    EXPECT_EQ(receiver->GetHit()[1], 0.6f);
    EXPECT_EQ(receiver->GetHit()[2], 0.0f);
    EXPECT_EQ(receiver->GetHit()[3], 0.2f);
    // Index 1, which rises to 0.6, is notified, while index 0 at 0.3 is not, even in state 10. In
    // state 0 both values are stored without a notification.
    EXPECT_EQ(receiver->damaged, state == 10 ? std::vector<int>{1} : std::vector<int>{}) << state;
  }
  // More hit values than hit points: only the entity's own are read.
  message.As<NetworkMessageUpdateDamageVehicle>().hit.Resize(9);
  Ref<NetEntity> small = new NetEntity(nullptr, NetType(0, 1));
  auto receive = message.Context(NMCUpdateDamage, false);
  EXPECT_EQ(small->TransferMsg(receive), TMOK);
  EXPECT_EQ(small->GetHit().Size(), 1);
}

TEST(EntityNetworkFaults, AContextOfAnotherDataClassIsReportedAndMovesNoneOfTheClassItems) {
  struct Case {
    // The class chooses which transfer runs and the held type is what it finds. A mismatch shows
    // in the dynamic_cast inside the transfer and gives TMBadMessage.
    NetworkMessageClass cls;
    int32_t heldType;
    bool sending;
    const char *line;
  } cases[] = {
      {NMCUpdateGeneric, NMTUpdateObject, false,
       "error: Lib/simul(3397) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdateVehicle *>(ctx.GetNetworkMessage())'"},
      {NMCUpdatePosition, NMTUpdateVehicle, false,
       "error: Lib/simul(3434) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdatePositionVehicle *>(ctx.GetNetworkMessage())'"},
      {NMCUpdateDamage, NMTUpdateDamageObject, false,
       "error: Lib/simul(3502) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdateDamageVehicle *>(ctx.GetNetworkMessage())'"},
      {NMCCreate, NMTCreateObject, true,
       "error: Lib/simul(3361) : Assertion failed "
       "'dynamic_cast<NetworkMessageCreateVehicle *>(ctx.GetNetworkMessage())'"},
      {NMCUpdateGeneric, NMTUpdateDamageVehicle, false,
       "error: Lib/dammage(1034) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdateObject *>(ctx.GetNetworkMessage())'"},
  };
  // Three phases and two hit points give the refused messages something to change if they were
  // taken after all.
  Ref<TestType> type = NetType(3, 2);
  for (const Case &c : cases) {
    // Collects the lines reported while it lives; a new one in each pass makes the counts below
    // belong to one case.
    entitytest::EntityLines lines;
    Ref<NetEntity> entity = new NetEntity(nullptr, type);
    entity->SetPosition(Vector3P(1, 2, 3));
    TestMessage message(c.heldType);
    auto context = message.Context(c.cls, c.sending);
    EXPECT_EQ(context.GetFormat(), GetNetworkMessageFormat(c.heldType));
    EXPECT_EQ(entity->TransferMsg(context), TMBadMessage) << c.line;
    EXPECT_EQ(lines.Count(c.line), 1) << c.line;
    // Exactly one line: a transfer stops at its first failed cast. In the last case the object
    // part fails first, so the entity part adds no report of its own.
    EXPECT_EQ(lines.lines.size(), 1u) << c.line;
    EXPECT_EQ(entity->animationsStarted, 0);
    ExpectNear(entity->Position(), Vector3P(1, 2, 3));
  }

  // The plain object's message 64: its part is read, the entity's is not.
  Ref<NetEntity> entity = new NetEntity(nullptr, type);
  entity->SetSide(2);
  TestMessage plain(NMTUpdateObject);
  plain.As<NetworkMessageUpdateObject>().canSmoke = false;
  entitytest::EntityLines lines;
  auto context = plain.Context(NMCUpdateGeneric, false);
  // The object part runs first and accepts message 64, so canSmoke is already stored when the
  // entity part finds that the message is not its own. A failed transfer can therefore leave the
  // object's members changed.
  EXPECT_NE(entity->TransferMsg(context), TMOK);
  EXPECT_FALSE(entity->GetCanSmoke());
  EXPECT_EQ(entity->GetTargetSide(), 2);
}

// An update format like message 66 whose item of the name has another data
// type than the member it is moved into.
NetworkMessageFormat EntityNetUpdateFormatBrokenAt(const char *broken) {
  // The items must be added in the order of the real format: the four of the object part first,
  // then the entity's. The transfers use these same names and places, and only the data type of
  // one item differs.
  NetworkMessageFormat format;
  NetworkMessageNetworkObject::CreateFormat(format);
  // Binds the object part's items to their members. The offsets for the entity's items are set one
  // by one further down.
  NetworkMessageNetworkObject::BindMembers(format);
  // The broken item keeps its name and its place, so the number and order of items stay right and
  // the transfer fails on the type alone.
  auto add = [&](const char *name, NetworkDataType type, const NetworkValue &def) {
    if (std::strcmp(name, broken) == 0)
      format.Add(name, NDTString, NCTNone, RString());
    else
      format.Add(name, type, NCTNone, def);
  };
  add("canSmoke", NDTBool, true);
  add("destroyed", NDTFloat, 0.0f);
  add("targetSide", NDTInteger, int32_t(1));
  add("animations", NDTFloatArray, AutoArray<float>());
  for (const char *name : {"canSmoke", "destroyed", "targetSide", "animations"}) {
    // The broken item gets no offset, because its declared string type does not match the member.
    if (std::strcmp(name, broken) == 0) continue;
    // Each member pointer has its own type, so the names cannot share a single call with a
    // variable pointer.
    if (std::strcmp(name, "canSmoke") == 0) format.SetItemOffset(name, &NetworkMessageUpdateVehicle::canSmoke);
    if (std::strcmp(name, "destroyed") == 0) format.SetItemOffset(name, &NetworkMessageUpdateVehicle::destroyed);
    if (std::strcmp(name, "targetSide") == 0) format.SetItemOffset(name, &NetworkMessageUpdateVehicle::targetSide);
    if (std::strcmp(name, "animations") == 0) format.SetItemOffset(name, &NetworkMessageUpdateVehicle::animations);
  }
  return format;
}

TEST(EntityNetworkFaults, AFailingItemStopsTheTransferWithItsCode) {
  // The message would change every member; the items before the failing one
  // are taken, none after it.
  NetworkMessageUpdateVehicle message;
  message.canSmoke = false;
  message.targetSide = 0;
  message.animations.Resize(2);
  message.animations[0] = message.animations[1] = 0.75f;
  struct Case {
    const char *broken;
    bool canSmokeTaken;
  } cases[] = {{"canSmoke", false}, {"targetSide", true}, {"animations", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.broken);
    // The context keeps a pointer to this local, so the format has to live until the transfer is
    // over.
    const NetworkMessageFormat format = EntityNetUpdateFormatBrokenAt(c.broken);
    Ref<NetEntity> entity = new NetEntity(nullptr, NetType(2, 0));
    entity->SetSide(2);
    NetworkMessageContext context(&message, &format, NMCUpdateGeneric, false);
    EXPECT_EQ(entity->TransferMsg(context), TMBadType);
    // The message carries false and a new entity starts with true. With canSmoke broken it stays
    // true; with either of the later items broken it is already false.
    EXPECT_EQ(entity->GetCanSmoke(), !c.canSmokeTaken);
    // The side stays 2 even when the animations item is the broken one. Side and phases are stored
    // together after both have been read, so neither is applied alone.
    EXPECT_EQ(entity->GetTargetSide(), 2);
    EXPECT_EQ(entity->PhaseWanted(0), 0.0f);
    EXPECT_EQ(entity->animationsStarted, 0);
  }
}

TEST(EntityNetworkFaults, PhasesHitValuesAndDamagesThatAreNotFiniteChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Ref<TestType> type = NetType(2, 2);
  Ref<NetEntity> entity = new NetEntity(nullptr, type);
  entity->SetSide(2);
  TestMessage update(NMTUpdateVehicle);
  auto &u = update.As<NetworkMessageUpdateVehicle>();
  u.targetSide = 0;
  u.animations.Resize(2);
  u.animations[0] = 0.5f;
  // The first phase is valid and the second is not. The entity must not take the first one either,
  // so the phases have to be checked before any is stored.
  u.animations[1] = nan;
  auto receiveUpdate = update.Context(NMCUpdateGeneric, false);
  EXPECT_EQ(entity->TransferMsg(receiveUpdate), TMBadValue);
  EXPECT_EQ(entity->GetTargetSide(), 2);
  EXPECT_EQ(entity->PhaseWanted(0), 0.0f);
  EXPECT_EQ(entity->animationsStarted, 0);
  // A value beyond the entity's own phases is never read.
  u.animations[1] = 0.25f;
  // A third phase for an entity that has two. The array now holds a NaN, but the transfer succeeds
  // because that element is not reached.
  u.animations.Add(nan);
  EXPECT_EQ(entity->TransferMsg(receiveUpdate), TMOK);
  EXPECT_EQ(entity->PhaseWanted(1), 0.25f);

  TestMessage damage(NMTUpdateDamageVehicle);
  auto &d = damage.As<NetworkMessageUpdateDamageVehicle>();
  d.hit.Resize(2);
  d.hit[0] = 0.5f;
  // The second hit value is infinite, so the valid first one is refused with it.
  d.hit[1] = inf;
  d.dammage = 0.25f;
  auto receiveDamage = damage.Context(NMCUpdateDamage, false);
  EXPECT_EQ(entity->TransferMsg(receiveDamage), TMBadValue);
  EXPECT_EQ(entity->GetHit()[0], 0.0f);
  // The object part has already stored its damage when the hit values are refused. TMBadValue
  // therefore does not mean that the entity is unchanged: the total is 0.25 while both hits stay
  // 0.
  EXPECT_FLOAT_EQ(entity->GetTotalDamage(), 0.25f);
  // The object's damage is checked first: nothing of the message is taken.
  d.hit[1] = 0.5f;
  d.dammage = nan;
  d.isDestroyed = true;
  EXPECT_EQ(entity->TransferMsg(receiveDamage), TMBadValue);
  // Still the 0.25 from the transfer before; the NaN did not replace it, and the destroyed flag in
  // the same message was not taken.
  EXPECT_FLOAT_EQ(entity->GetTotalDamage(), 0.25f);
  EXPECT_FALSE(entity->GetIsDestroyed());
  EXPECT_EQ(entity->GetHit()[1], 0.0f);
}

// ---- precision classes ----

TEST(EntityNetworkPrecision, TheClassFollowsTheNearestViewer) {
  const float previous = GObjectViewDistance;
  // The class bounds follow from this global; at 900 the bound of class 0 lies at 100 m. It is put
  // back at the end, which is reached on failure too because the test uses EXPECT and no ASSERT.
  GObjectViewDistance = 900.0f;
  Ref<TestType> type = NetType(0, 0);
  struct Case {
    float radius, distance;
    // Serves as a switch rather than a count: 1 passes both viewers and 0 passes none. With no
    // viewers the class is 3, the same as for a viewer 1500 m away.
    int viewers;
    int precision;
  } cases[] = {{0, 1500, 1, 3}, {0, 1000, 1, 2}, {0, 200, 1, 1}, {0, 50, 1, 0}, {0, 0, 0, 3},
               // Within five radii the distance counts from the surface:
               // 120 m from a radius of 30 is 90 m, below the 100 m bound.
               {30, 120, 1, 0},
               {30, 160, 1, 1},
               // Radius 30 at 100 m measures 70 m; radius 10 at 105 m is
               // beyond five radii and measures 105 m.
               {30, 100, 1, 0},
               {10, 105, 1, 1}};
  for (const Case &c : cases) {
    // The temporary Ref from NetModel lives until the end of this full expression, so the model
    // still exists while the constructor takes the pointer.
    Ref<NetEntity> entity = new NetEntity(c.radius > 0 ? NetModel(c.radius).GetRef() : nullptr, type);
    // The nearest of several viewers counts.
    const Vector3P viewers[2] = {Vector3P(c.distance, 0, 0), Vector3P(0, 0, c.distance + 5000)};
    EXPECT_EQ(entity->UpdatePrecisionClass(viewers, c.viewers ? 2 : 0), c.precision) << c.distance;
    EXPECT_EQ(entity->GetPrec(), c.precision) << c.distance;
  }
  // A remote entity keeps a known class and stores none it computes.
  const Vector3P near[1] = {Vector3P(50, 0, 0)};
  Ref<NetEntity> remote = new NetEntity(nullptr, type);
  // The class of a remote entity comes from its owner through position messages, so a local
  // calculation must not overwrite it.
  remote->SetLocal(false);
  // As long as no class is known, the computed one is returned (0 at 50 m) but not stored.
  EXPECT_EQ(remote->UpdatePrecisionClass(near, 1), 0);
  EXPECT_EQ(remote->GetPrec(), Entity::PrecisionUnknown);
  remote->SetOwnPrec(2);
  // The known class 2 is returned although a viewer at 50 m would give class 0.
  EXPECT_EQ(remote->UpdatePrecisionClass(near, 1), 2);
  GObjectViewDistance = previous;
}

TEST(EntityNetworkPrecision, TheNearestOfManyViewersCountsWhereverItStandsInTheList) {
  const float previous = GObjectViewDistance;
  GObjectViewDistance = 900.0f; // class 0 up to 100 m, exactly
  Ref<TestType> type = NetType(0, 0);
  Ref<NetEntity> entity = new NetEntity(nullptr, type);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Nine viewers: two groups of four and one more; every other one far off
  // (class 3), one unusable.
  for (int count : {4, 9}) {
    // Tries the nearest viewer at each index, so a minimum that skips an element of a group or the
    // single one left over would be found.
    for (int k = 0; k < count; ++k) {
      // Exactly 100 m still belongs to class 0 and 100.01 m gives class 1, which pins the bound
      // from both sides.
      for (const auto &[distance, precision] : {std::pair{100.0f, 0}, std::pair{100.01f, 1}}) {
        Vector3P viewers[9];
        for (int i = 0; i < count; ++i) viewers[i] = Vector3P(0, 0, 3000.0f + float(i));
        // The unusable viewer stands two places after the nearest, wrapping at the end: for 4
        // viewers and k = 3 it is at index 1. With 4 or 9 viewers it cannot land on k. A NaN that
        // spread into the minimum would lose the nearest viewer.
        viewers[(k + 2) % count] = Vector3P(nan, 0, 0);
        viewers[k] = Vector3P(0, distance, 0);
        EXPECT_EQ(entity->UpdatePrecisionClass(viewers, count), precision)
            << count << " viewers, the nearest at " << k << ", " << distance << " m";
      }
    }
  }
  GObjectViewDistance = previous;
}

// ---- errors ----

TEST(EntityNetworkErrors, TheEntityMeasuresItsDriftFromAMessage) {
  Ref<TestType> type = NetType(5, 2);
  Ref<NetEntity> entity = new NetEntity(nullptr, type);
  // Update: one missing phase adds 1 x 10.
  TestMessage update(NMTUpdateVehicle);
  // The entity has five phases and the message four. The four pairs are equal and add nothing, and
  // the missing fifth counts as a difference of 1.
  update.As<NetworkMessageUpdateVehicle>().animations.Resize(4);
  for (int i = 0; i < 4; ++i) update.As<NetworkMessageUpdateVehicle>().animations[i] = 0;
  // The object part adds an error for the age of the message, so the time is set to the present to
  // make that share 0.
  update.As<NetworkMessageUpdateVehicle>().time = Glob().uiTime;
  auto updateContext = update.Context(NMCUpdateGeneric, false);
  EXPECT_FLOAT_EQ(entity->CalculateError(updateContext), 10.0f);

  // Position: 5 m away, speeds off by 1 and 2 for a message 2 s old, and
  // another class.
  const int32_t previousTime = Glob().time, previousClock = Glob().uiTime;
  Glob().time = 3000;
  Glob().uiTime = 3000;
  entity->SetOwnSpeed(Vector3P(1, 0, 0));
  entity->SetAngularVelocity(Vector3P(0, 2, 0));
  entity->SetOwnPrec(2);
  TestMessage position(NMTUpdatePositionVehicle);
  auto &p = position.As<NetworkMessageUpdatePositionVehicle>();
  p.position = Vector3P(3, 4, 0);
  p.prec = 1;
  // Times are in milliseconds: 3000 - 1000 = 2000, an age of 2 s.
  p.time = 1000;
  auto positionContext = position.Context(NMCUpdatePosition, false);
  // The object part adds the message's age: 2 s x 0.005.
  const float age = 0.01f;
  // The parts are 0.01 for the age, 5 for the distance from the origin to (3, 4, 0), (1 + 2) x 2 s
  // = 6 for the speeds and 10 for the differing class, 21.01 in all.
  EXPECT_FLOAT_EQ(entity->CalculateError(positionContext), age + 5.0f + (1.0f + 2.0f) * 2.0f + 10.0f);
  p.orientation = TurnY(3.14159265f);
  // Turned half round: direction and aside flip, up stays.
  EXPECT_FLOAT_EQ(entity->CalculateError(positionContext), age + 5.0f + 2.0f + 6.0f + 10.0f);
  // A static entity, or one not in the world, adds only the class.
  Ref<NetEntity> statue = new NetEntity(nullptr, type);
  statue->MakeStatic();
  statue->SetOwnPrec(2);
  // The message's position, orientation and speed differ from the statue's, yet none of them
  // counts; 10 for the class and the age remain.
  EXPECT_FLOAT_EQ(statue->CalculateError(positionContext), age + 10.0f);
  Ref<NetEntity> rider = new NetEntity(nullptr, type);
  rider->MoveOutDirect(statue);
  EXPECT_FLOAT_EQ(rider->CalculateError(positionContext), age + 10.0f);
  // The sender's time may be any value: the age stays a number.
  p.time = std::numeric_limits<int32_t>::min();
  EXPECT_TRUE(std::isfinite(entity->CalculateError(positionContext)));
  Glob().time = previousTime;
  Glob().uiTime = previousClock;

  // Damage: the object part (destroyed flag and total) and the hits.
  TestMessage damage(NMTUpdateDamageVehicle);
  auto &d = damage.As<NetworkMessageUpdateDamageVehicle>();
  d.isDestroyed = true;
  d.dammage = 0.25f;
  d.hit.Resize(1);
  d.hit[0] = 0.5f;
  auto damageContext = damage.Context(NMCUpdateDamage, false);
  // The flag adds 10000 and the total damage 0.25 x 10 = 2.5. The one hit in the message differs
  // by 0.5 and the entity's second hit, which is missing there, counts as 1, which adds 15000.
  // Between two messages, as in the next test, the total damage weighs 100 and not 10.
  EXPECT_FLOAT_EQ(entity->CalculateError(damageContext), 10000.0f + 2.5f + 10000.0f * (0.5f + 1.0f));
}

TEST(EntityNetworkErrors, MessagesCompareWithTheLastOneSent) {
  NetworkMessageUpdateVehicle updateA, updateB;
  updateA.animations.Resize(2);
  updateA.animations[0] = 1, updateA.animations[1] = 2;
  // One phase against two: the pair differs by |1 - 0.5| = 0.5, and the phase without a partner
  // counts 1 although its value is 2. With the differing side this gives 10 x 1.5 + 10000.
  updateB.animations.Resize(1);
  updateB.animations[0] = 0.5f;
  updateB.targetSide = 2;
  NetworkMessageUpdatePositionVehicle positionA, positionB;
  positionA.position = Vector3P(3, 4, 0);
  positionA.orientation = TurnY(3.14159265f);
  positionA.speed = Vector3P(1, 0, 0);
  positionA.angVelocity = Vector3P(0, 0, 2);
  // The other message keeps the default of 4. A class that differs adds a flat 10, not 10 for each
  // step between 4 and 1.
  positionB.prec = 1;
  NetworkMessageUpdateDamageVehicle damageA, damageB;
  damageA.dammage = 0.5f;
  damageA.isDestroyed = true;
  damageA.hit.Resize(1);
  // The other message has no hits, so this one counts as a full 1, whatever its value.
  damageA.hit[0] = 0.25f;
  damageB.dammage = 0.25f;
  NetworkMessageUpdateDamageObject plainA, plainB;
  plainA.dammage = 0.75f;
  plainB.isDestroyed = true;
  NetworkMessageCreateVehicle createA, createB;
  // The lists differ, but the items of a creation message have error type 0, so they add nothing
  // to the error.
  createA.list = 3;
  struct Case {
    const char *what;
    const NetworkMessage &a, &b;
    // `error` is the part that does not depend on time and `errorOver2s` the part that grows with
    // it. In the position row only the speeds belong to the second: 1 x 2 s + 2 x 2 s = 6.
    float error, errorOver2s;
  } cases[] = {
      {"update", updateA, updateB, 10.0f * (0.5f + 1.0f) + 10000.0f, 0.0f},
      {"position", positionA, positionB, 5.0f + 2.0f + 0.0f + 10.0f, 2.0f * 1.0f + 2.0f * 2.0f},
      {"damage", damageA, damageB, 25.0f + 10000.0f + 10000.0f * 1.0f, 0.0f},
      {"plain damage", plainA, plainB, 75.0f + 10000.0f, 0.0f},
      {"create", createA, createB, 0.0f, 0.0f},
      {"other classes", updateA, positionB, 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    // The call goes through the base class, so the message on the left chooses the comparison. A
    // partner of another class, as in the last row, gives 0 and no failure.
    EXPECT_FLOAT_EQ(c.a.CalculateError(c.b), c.error) << c.what;
    EXPECT_FLOAT_EQ(c.a.CalculateErrorDt(c.b, 2.0f), c.errorOver2s) << c.what;
  }
}

// ---- creation from a message ----

const char *const CreationConfig = R"(
class CfgVehicles { class Truck { scope = 2; simulation = "Thing"; }; };
class CfgNonAIVehicles { class Spinner { simulation = "animator"; }; };
)";

// The AI entity the test's "thing" creator makes, with the speed and step
// length the test sets; its init event counts itself and makes it of the
// primary kind, as a static class would.
class CreatedTruck : public EntityAI {
public:
  using EntityAI::EntityAI;
  void OnInitEvent() override {
    ++inits;
    // The creation has to set the vehicle type after this event, or the entity would stay Primary;
    // the list test checks for TypeVehicle.
    SetObjectType(Primary);
  }
  void SetVarName(RString name) override { varName = name; }
  int inits = 0;
  RString varName;
};

// A creator is registered as a plain function and cannot carry test data, so the tests pass the
// speed and the step through these settings.
struct TruckSettings {
  Vector3P speed{0, 0, 0};
  float step = Entity::DefaultSimulationPrecision;
};
TruckSettings &Truck() {
  // One object for the whole run, created on first use. It outlives each test, which is why SetUp
  // resets it.
  static TruckSettings settings;
  return settings;
}

// Entity creation calls this for types whose simulation is "Thing", while its slot is registered.
// The flag in the second parameter is ignored.
Ref<Object> CreateTruck(EntityType *type, bool) {
  Ref<CreatedTruck> truck = new CreatedTruck(nullptr, dynamic_cast<EntityAIType *>(type), CreateObjectId{});
  // The dynamic_cast gives null for a type that is not an EntityAIType; the Truck of the test
  // configuration is one.
  truck->SetSpeed(Truck().speed);
  truck->SetSimulationPrecision(Truck().step);
  // The returned Ref takes its own hold on the truck before the local one lets go, so the object
  // survives the return.
  return Ref<Object>(truck.GetRef());
}

// The world of the creation tests.
using CreationWorld = entitytest::WorldDouble;

class EntityNetworkCreation : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(CreationConfig);
    // Registering hands back the creator that held the slot, which TearDown needs to undo the
    // change.
    previousThing = RegisterEntityCreator(EntityCreatorSlot::Thing, CreateTruck);
    Truck() = TruckSettings{};
    world.emplace();
    previousWorld = GWorld;
    GWorld = &*world;
  }
  void TearDown() override {
    // The global is put back before the world is destroyed, so it does not point at a dead object.
    // The types are cleared last, after the world has let its entities go.
    GWorld = previousWorld;
    world.reset();
    RegisterEntityCreator(EntityCreatorSlot::Thing, previousThing);
    ClearTypesAndConfig();
  }
  EntityCreator previousThing = nullptr;
  // A creation message of the type at (10, 0, 20) facing turned by 0.5.
  static TestMessage Creation(const char *type, int32_t list) {
    TestMessage message(NMTCreateVehicle);
    auto &m = message.As<NetworkMessageCreateVehicle>();
    m.type = type;
    m.list = list;
    m.position = Vector3P(10, 0, 20);
    m.orientation = TurnY(0.5f);
    // Creator and object id together form the network id {2, 17} that the created entity must
    // carry.
    m.objectCreator = 2;
    m.objectId = 17;
    return message;
  }
  // The context exists for the length of the call. A refused message gives a null Ref, so callers
  // test the result before they use it.
  static Ref<Entity> Create(TestMessage &message) {
    auto context = message.Context(NMCCreate, false);
    return Entity::CreateFromMessage(context);
  }
  bool InAnyList(const Object *entity) {
    return world->Vehicles().Find(entity) >= 0 || world->Animals().Find(entity) >= 0 ||
           world->SlowVehicles().Find(entity) >= 0 || world->VerySlowVehicles().Find(entity) >= 0 ||
           world->Cloudlets().Find(entity) >= 0 || world->FastVehicles().Find(entity) >= 0 ||
           world->OutVehicles().Find(entity) >= 0;
  }

  // Gathers lines from the start of the test. Tests that count by case must clear it themselves,
  // as the list test does.
  entitytest::EntityLines lines;
  std::optional<CreationWorld> world;
  World *previousWorld = nullptr;
};

TEST_F(EntityNetworkCreation, TheListKindChoosesTheWorldList) {
  struct Case {
    int32_t list;
    // The two values around each switch: a speed of 329 does not count as supersonic and 330 does;
    // for list 6, a step of 10.0 goes to the slow list and 10.5 to the very slow one.
    float speed, step;
    // The list that holds the entity, read as one list.
    EntityListView (*destination)(World &world);
    bool out, supersonic;
    const char *line;
  } cases[] = {
      {0, 0, 0.1f, [](World &w) { return EntityListView(w.Vehicles()); }, false, false, nullptr},
      {1, 0, 0.1f, [](World &w) { return EntityListView(w.Animals()); }, false, false, nullptr},
      {2, 0, 0.1f, [](World &w) { return EntityListView(w.SlowVehicles()); }, false, false, "report: Network building creation not supported."},
      {3, 0, 0.1f, [](World &w) { return EntityListView(w.Cloudlets()); }, false, false, nullptr},
      {4, 329, 0.1f, [](World &w) { return EntityListView(w.FastVehicles()); }, false, false, nullptr},
      {4, 330, 0.1f, [](World &w) { return EntityListView(w.FastVehicles()); }, false, true, nullptr},
      {5, 0, 0.1f, nullptr, true, false, nullptr},
      {6, 0, 10.0f, [](World &w) { return EntityListView(w.SlowVehicles()); }, false, false, nullptr},
      {6, 0, 10.5f, [](World &w) { return EntityListView(w.VerySlowVehicles()); }, false, false, nullptr},
  };
  // The scene camera ahead of the entities, so a fast one is registered
  // for its crack.
  SceneDouble scene;
  scene.camera = Vector3P(100, 0, 200);
  // Restores the global on each way out, including an early return from ASSERT_NE in the loop. It
  // is declared after `scene`, so it is destroyed first and the global does not outlast the
  // double.
  const struct SceneSwap {
    AbstractScene *previous;
    ~SceneSwap() { GScene = previous; }
  } restoreScene{std::exchange(GScene, &scene)};
  for (const Case &c : cases) {
    // Speed and step must be set before Create, because the creator reads them when it makes the
    // truck.
    Truck().speed = Vector3P(c.speed, 0, 0);
    Truck().step = c.step;
    lines.lines.clear();
    TestMessage message = Creation("Truck", c.list);
    Ref<Entity> entity = Create(message);
    ASSERT_NE(entity.GetRef(), nullptr) << c.list;
    // List 5 has no destination, since a moved-out entity is held by the out list, which is
    // checked for each case.
    if (c.destination) {
      EXPECT_GE(c.destination(*world).Find(entity), 0) << c.list;
    }
    EXPECT_EQ(world->OutVehicles().Find(entity) >= 0, c.out) << c.list;
    if (c.out) {
      EXPECT_EQ(entity->GetMoveOutState(), MOMovedOut);
    }
    EXPECT_EQ(world->IsSupersonicObject(entity), c.supersonic) << c.list;
    if (c.line) {
      // List kind 2 is reported but not refused: the entity is still made and found among the slow
      // vehicles.
      EXPECT_EQ(lines.Count(c.line), 1) << c.list;
    }
    // Placed as received, remote, with the message's network id, and a
    // vehicle once its init event ran.
    ExpectNear(entity->Position(), Vector3P(10, 0, 20));
    ExpectNear(entity->Orientation().Direction(), TurnY(0.5f).Direction());
    EXPECT_FALSE(entity->IsLocal());
    EXPECT_TRUE(entity->GetNetworkId() == (NetworkId{2, 17}));
    // Exactly one init event; a second run would repeat whatever a real type does in it.
    EXPECT_EQ(dynamic_cast<CreatedTruck &>(*entity).inits, 1);
    EXPECT_EQ(entity->GetObjectType(), Object::TypeVehicle);
  }

  TestMessage bad = Creation("Truck", 7);
  EXPECT_EQ(Create(bad).GetRef(), nullptr);
  EXPECT_EQ(lines.Count("report: Bad list type"), 1);
  // The assignment frees the old message and yields an lvalue, which Create needs for its
  // non-const reference. The type name is not in the configuration, so no entity is made.
  EXPECT_EQ(Create(bad = Creation("Nowhere", 0)).GetRef(), nullptr);
}

TEST_F(EntityNetworkCreation, TheVehicleIndexAndNameRegisterTheEntity) {
  TestMessage none = Creation("Truck", 0);
  Ref<Entity> unnamed = Create(none);
  ASSERT_NE(unnamed.GetRef(), nullptr);
  EXPECT_EQ(world->VehiclesMap().Size(), 0);
  GameValue variable;
  // An empty name must not create a mission variable with an empty key.
  EXPECT_FALSE(world->GetMissionNamespace()->VarGet("", variable));
  EXPECT_TRUE(dynamic_cast<CreatedTruck &>(*unnamed).varName.IsEmpty());

  TestMessage named = Creation("Truck", 0);
  named.As<NetworkMessageCreateVehicle>().idVehicle = 3;
  named.As<NetworkMessageCreateVehicle>().name = "truck1";
  Ref<Entity> truck = Create(named);
  ASSERT_NE(truck.GetRef(), nullptr);
  // The map grows to hold index 3, so it has four slots, and the entity sits in the last one.
  ASSERT_EQ(world->VehiclesMap().Size(), 4);
  EXPECT_EQ(world->VehiclesMap()[3].GetLink(), truck.GetRef());
  // The mission variable holds the entity as an object value.
  ASSERT_TRUE(world->GetMissionNamespace()->VarGet("truck1", variable));
  EXPECT_EQ(GetValueObject(variable), static_cast<Object *>(truck.GetRef()));
  EXPECT_STREQ(dynamic_cast<CreatedTruck &>(*truck).varName.Data(), "truck1");

  // A non-AI entity is not registered.
  TestMessage spinner = Creation("Spinner", 6);
  // The map already has four slots from the truck, so slot 1 exists and can be checked for being
  // empty below.
  spinner.As<NetworkMessageCreateVehicle>().idVehicle = 1;
  Ref<Entity> animator = Create(spinner);
  ASSERT_NE(animator.GetRef(), nullptr);
  EXPECT_EQ(lines.Count("report: NonAI vehicle where AI expected - " + std::string(animator->GetDebugName().Data())),
            1);
  EXPECT_TRUE(world->VehiclesMap()[1].IsNull());
}

TEST_F(EntityNetworkCreation, APeersMessageThatWouldHarmTheWorldMakesNothingOrRegistersNothing) {
  // A huge vehicle index: the entity is made as for -1.
  TestMessage huge = Creation("Truck", 0);
  huge.As<NetworkMessageCreateVehicle>().idVehicle = 2000000000;
  Ref<Entity> truck = Create(huge);
  ASSERT_NE(truck.GetRef(), nullptr);
  // The map is sized by the index, so accepting this number would ask for two billion slots. The
  // index is refused but the entity is kept.
  EXPECT_EQ(world->VehiclesMap().Size(), 0);
  EXPECT_TRUE(lines.Has("Network vehicle index 2000000000"));
  huge.As<NetworkMessageCreateVehicle>().idVehicle = 65536;
  ASSERT_NE(Create(huge).GetRef(), nullptr);
  EXPECT_EQ(world->VehiclesMap().Size(), 0) << "65536 and above are not registered";

  // Model names that leave the data folder, and transforms that are not
  // finite, make no entity.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *shape;
    // Each row spoils one field. An empty shape name is valid and means no model, so the last two
    // rows fail for their NaN alone.
    Vector3P position;
    float orientationElement;
  } cases[] = {
      {"..\\x.p3d", Vector3P(0, 0, 0), 1},     {"data\\..\\..\\x.p3d", Vector3P(0, 0, 0), 1},
      {"/etc/x.p3d", Vector3P(0, 0, 0), 1},    {"c:\\x.p3d", Vector3P(0, 0, 0), 1},
      {"", Vector3P(nan, 0, 0), 1},            {"", Vector3P(0, 0, 0), nan},
  };
  for (const Case &c : cases) {
    TestMessage message = Creation("Truck", 0);
    auto &m = message.As<NetworkMessageCreateVehicle>();
    m.shape = c.shape;
    m.position = c.position;
    // A turn about y leaves element (1, 1) at 1, so writing 1 changes nothing in the rows that
    // test the shape name.
    m.orientation.Set(1, 1) = c.orientationElement;
    EXPECT_EQ(Create(message).GetRef(), nullptr) << c.shape;
  }
  // The two vehicles are those made with the refused indices above; the six refused messages added
  // none.
  EXPECT_EQ(world->Vehicles().Size(), 2);
  // The largest index taken.
  huge.As<NetworkMessageCreateVehicle>().idVehicle = 65535;
  Ref<Entity> last = Create(huge);
  ASSERT_EQ(world->VehiclesMap().Size(), 65536);
  EXPECT_EQ(world->VehiclesMap()[65535].GetLink(), last.GetRef());

  // A context holding another class is reported.
  TestMessage update(NMTUpdateVehicle);
  // A creation context over an update message: the cast fails, which is reported, and the result
  // is null.
  auto context = update.Context(NMCCreate, false);
  EXPECT_EQ(Entity::CreateFromMessage(context).GetRef(), nullptr);
  EXPECT_EQ(lines.Count("error: Lib/simul(3574) : Assertion failed "
                        "'dynamic_cast<NetworkMessageCreateVehicle *>(ctx.GetNetworkMessage())'"),
            1);
}

TEST_F(EntityNetworkCreation, AnEntityFillsACreationMessageThatMakesItsRemoteCopy) {
  Ref<Entity> original = NewVehicle("Truck");
  ASSERT_NE(original.GetRef(), nullptr);
  Ref<Entity> parent = NewVehicle("Truck");
  // The parent travels in the message as its network id, so the id has to be set before the
  // transfer.
  parent->SetNetworkId(NetworkId{1, 5});
  original->SetTransform(Matrix4P(TurnY(0.25f), Vector3P(1, 2, 3)));
  // Moving into the parent makes it the original's hierarchy parent, which is the value checked in
  // hierParent.
  original->MoveOutDirect(parent);
  TestMessage message(NMTCreateVehicle);
  auto send = message.Context(NMCCreate, true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  const auto &m = message.As<NetworkMessageCreateVehicle>();
  EXPECT_STREQ(m.type.Data(), "Truck");
  EXPECT_TRUE(m.hierParent == (NetworkId{1, 5}));
  // Reading a creation message through the transfer changes nothing.
  auto receive = message.Context(NMCCreate, false);
  // Received creation messages are meant for CreateFromMessage, which makes a new entity. An
  // existing entity accepts one with TMOK and leaves itself as it is.
  EXPECT_EQ(parent->TransferMsg(receive), TMOK);

  // The message comes from TransferMsg and not from the Creation helper, so this proves that what
  // an entity sends is enough to build a copy at the same place and turn.
  Ref<Entity> copy = Create(message);
  ASSERT_NE(copy.GetRef(), nullptr);
  ExpectNear(copy->Position(), Vector3P(1, 2, 3));
  ExpectNear(copy->Orientation().Direction(), TurnY(0.25f).Direction());
  EXPECT_GE(world->Vehicles().Find(copy), 0);
}

} // namespace entitynettest
