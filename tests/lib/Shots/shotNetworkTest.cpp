// The network messages of shots: the message types of each class, the
// formats of 71, 72 and 134, a bullet copied from a sender's world into a
// receiver's, the messages a bullet, a missile and a mine send over their
// lives, the mine's errors, and the messages a receiver refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Shots/shotMessages.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace shotnettest {

// A comparison with NaN is false, even against itself, so a range test can let NaN through unless
// it is written with that in mind. FiguresACopyCannotTakeMakeNothing feeds both values in.
constexpr float ShotNetNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float ShotNetInf = std::numeric_limits<float>::infinity();

// Round flies without drag or gravity and has its own timeToLive of 2.5, which differs from the 10
// a new creation message starts with. Crate is a real config class that is not ammunition, so it
// serves as a name that exists but must not make a shot.
const char *const ShotNetConfig = R"(
class CfgVehicles { class Crate { scope = 1; simulation = "thing"; AI_TYPE_KEYS; }; };
class CfgAmmo {
  class Lob { simulation = "shotShell"; timeToLive = 20; };
  class Round { simulation = "shotBullet"; timeToLive = 2.5; airFriction = 0; coefGravity = 0; };
  class Dart { simulation = "shotMissile"; timeToLive = 20; };
  class Glow { simulation = "shotIlluminating"; timeToLive = 20; };
  class Puff { simulation = "shotSmoke"; timeToLive = 20; };
  class Charge { simulation = "shotPipeBomb"; timeToLive = 20; };
  class Trap { simulation = "shotMine"; timeToLive = 20; };
};
)";

// The receiver's network: its copies by network id.
class ShotNetReceiverNetwork : public NetworkManager {
public:
  // A linear search in which the first match wins. An unknown id gives nullptr, which is what the
  // test with parent 7:7 relies on to get a copy without a parent.
  Object *GetObject(const NetworkId &id) const override {
    for (const auto &[known, object] : objects)
      if (known == id) return object;
    return nullptr;
  }
  // Plain pointers that own nothing: the fixture's parentCopy reference keeps the listed object
  // alive.
  std::vector<std::pair<NetworkId, Object *>> objects;
};

// A copy of a message as the wire would carry it: a new message of the
// type, each bound item copied through the type's format.
template <class T>
void ShotNetCopyItem(const NetworkFormatItem &item, NetworkMessage &from, NetworkMessage &to) {
  *static_cast<T *>(item.member(to)) = *static_cast<T *>(item.member(from));
}

// Both messages must be of the class that belongs to the type, because the one format's accessors
// are applied to the two of them. Values are assigned directly, so no wire compression alters
// them, and the result can be edited without touching the original.
std::unique_ptr<NetworkMessage> ShotNetCopy(NetworkMessage &from, int32_t type) {
  std::unique_ptr<NetworkMessage> to = CreateNetworkMessage(type);
  const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
  for (int i = 0; i < format->Size(); ++i) {
    const NetworkFormatItem &item = (*format)[i];
    // An item with no accessor, or whose accessor yields null for this message, is skipped; the
    // new message then keeps its default for it.
    if (!item.member || !item.member(from)) continue;
    // The accessor returns an untyped pointer, so the item's declared data type alone decides the
    // C++ type used for the copy. A pairing here that disagrees with the field's real type would
    // read and write the wrong memory.
    switch (item.type) {
    case NDTBool: ShotNetCopyItem<bool>(item, from, *to); break;
    case NDTInteger: ShotNetCopyItem<int32_t>(item, from, *to); break;
    case NDTFloat: ShotNetCopyItem<float>(item, from, *to); break;
    case NDTString: ShotNetCopyItem<RString>(item, from, *to); break;
    case NDTVector: ShotNetCopyItem<Vector3P>(item, from, *to); break;
    case NDTMatrix: ShotNetCopyItem<Matrix3P>(item, from, *to); break;
    case NDTRef: ShotNetCopyItem<NetworkId>(item, from, *to); break;
    case NDTFloatArray: ShotNetCopyItem<AutoArray<float>>(item, from, *to); break;
    // Without this failure a format that gained an item of a new kind would lose its value
    // silently, and the receiver would appear to get the default.
    default: ADD_FAILURE() << "item " << item.name.Data() << " of a kind the copy does not carry";
    }
  }
  return to;
}

// One message sent: its type and class and what it carried.
struct ShotNetSent {
  int32_t type;
  NetworkMessageClass cls;
  // The message as the object filled it. The tests pass a ShotNetCopy of it to the receiver rather
  // than this one.
  std::unique_ptr<NetworkMessage> message;
};

// The sender's side as the tests drive it: the creation once, then per
// tick each update class the object has a type for, sent when its error
// against what the receivers know is above 0. What they know starts at
// the format's defaults.
class ShotNetSender {
public:
  // The creation goes out without an error check and is not remembered in _known.
  void Create(NetworkObject &object) { Send(object, NMCCreate, object.GetNMType(NMCCreate)); }
  void Tick(NetworkObject &object) {
    // Messages that fall due in the same tick are sent in this order.
    for (NetworkMessageClass cls : {NMCUpdateGeneric, NMCUpdatePosition, NMCUpdateDamage}) {
      const int32_t type = object.GetNMType(cls);
      // A negative type means the object has no message of this class. A bullet answers -1 to all
      // three, so no tick of it sends anything.
      if (type < 0) continue;
      std::unique_ptr<NetworkMessage> &known = _known[cls];
      // On the first tick the object is compared with a freshly created message. A new mine is
      // active and so is the default, hence it has nothing to send yet.
      if (!known) known = CreateNetworkMessage(type);
      // The last argument is the direction: false for a message being read or compared, true for
      // one being filled, as in Send.
      NetworkMessageContext against(known.get(), GetNetworkMessageFormat(type), cls, false);
      // The comparison is strict, so an error of exactly 0 sends nothing and a state that has not
      // changed stays quiet.
      if (object.CalculateError(against) > 0) Send(object, cls, type);
    }
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (const ShotNetSent &s : sent) types.push_back(s.type);
    return types;
  }
  std::vector<ShotNetSent> sent;

private:
  void Send(NetworkObject &object, NetworkMessageClass cls, int32_t type) {
    // A failed ASSERT leaves this function but not its caller, so a failed send adds no entry to
    // sent, and the tests' size checks notice it.
    ASSERT_GE(type, 0);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    ASSERT_NE(message, nullptr) << type;
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), cls, true);
    ASSERT_EQ(object.TransferMsg(context), TMOK) << type;
    // The snapshot must be taken before the next statement moves the message away. It becomes what
    // the receivers know, so the next tick measures its error from here and not from the defaults.
    if (cls != NMCCreate) _known[cls] = ShotNetCopy(*message, type);
    sent.push_back(ShotNetSent{type, cls, std::move(message)});
  }
  // Keyed by message class. A class that has not been sent or compared yet yields an empty
  // pointer, which Tick fills with the defaults.
  std::map<int, std::unique_ptr<NetworkMessage>> _known;
};

// Plays both ends of a connection in one process. GWorld points at either the sender's or the
// receiver's world, and AtSender and AtReceiver switch it; the type bank, the clocks and the scene
// are shared by both ends.
class ShotNetworkTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The globals are saved before anything below replaces them, so that TearDown can put them
    // back for tests of other fixtures.
    previousWorld = GWorld;
    previousScene = GScene;
    previousTime = Glob().time;
    previousUiTime = Glob().uiTime;
    sender = std::make_unique<World>();
    receiver = std::make_unique<World>();
    Glob().time = 1000;
    // A fresh message's age, which every update's error counts, is read
    // from the interface clock: pinned, so that no earlier test's frames
    // make the first update look stale.
    Glob().uiTime = 0;
    GScene = &scene;
    Use(ShotNetConfig);
    // Parent and parentCopy are different objects with the same network id. A received shot whose
    // parent is parentCopy therefore shows that the parent was looked up by id at the receiver.
    parent = new entitytest::OpenEntity(nullptr, entityType.GetRef());
    parent->SetNetworkId(NetworkId{1, 5});
    parentCopy = new entitytest::OpenEntity(nullptr, entityType.GetRef());
    parentCopy->SetNetworkId(NetworkId{1, 5});
    network.objects.push_back({NetworkId{1, 5}, parentCopy.GetRef()});
    // SetInstance hands back the instance it replaces, which TearDown installs again.
    previousNetwork = NetworkManager::SetInstance(&network);
    // Tests begin at the sender, so shots they fire go to that world unless they switch.
    AtSender();
  }
  void TearDown() override {
    // The worlds' lists hold the shots, and the shots their types.
    GWorld = previousWorld;
    // GWorld has been set back by now, so it does not point at a world while that world is
    // destroyed.
    sender.reset();
    receiver.reset();
    held.clear();
    parent = nullptr;
    parentCopy = nullptr;
    // The types are cleared after the worlds, the held references and the two parents that use
    // them.
    ClearTypesAndConfig();
    NetworkManager::SetInstance(previousNetwork);
    GScene = previousScene;
    Glob().time = previousTime;
    Glob().uiTime = previousUiTime;
  }
  void AtSender() { GWorld = sender.get(); }
  void AtReceiver() { GWorld = receiver.get(); }
  // The reference in held keeps the type alive until TearDown, so the raw pointer stays good for
  // the whole test, also when the vector grows. The result is null for a type that is not
  // ammunition.
  AmmoType *Ammo(const char *name) {
    held.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(held.back().GetRef());
  }
  // A shot of the ammunition fired by the parent, with a network id.
  Ref<Shot> Fire(const char *ammo, const Vector3P &position, const Matrix3P &orientation, float speed) {
    Ref<Shot> shot = NewShot(parent, Ammo(ammo), nullptr, true, false);
    EXPECT_NE(shot, nullptr) << ammo;
    if (!shot) return shot;
    shot->SetTransform(Matrix4P(orientation, position));
    // The speed points along the shot's own facing: a turn of 30 degrees and a speed of 900 give a
    // velocity of 900 along the turned direction, and 0 leaves a mine at rest.
    shot->SetSpeed(orientation.Direction() * speed);
    // The id travels in the creation message, and the copy is expected to report the same one.
    shot->SetNetworkId(NetworkId{2, 9});
    return shot;
  }
  // The creation message of the shot, as the receiver gets it.
  std::unique_ptr<NetworkMessage> CreationOf(Shot &shot) {
    ShotNetSender out;
    out.Create(shot);
    EXPECT_EQ(out.sent.size(), 1u);
    return ShotNetCopy(*out.sent[0].message, NMTCreateShot);
  }
  // With no format given, the registered creation format is used. AMissingItemIsAFailedRead passes
  // a shortened one to make the read fail.
  Ref<Shot> Receive(NetworkMessage &message, const NetworkMessageFormat *format = nullptr) {
    // ShotCreateFromMessage puts the copy into the current world, so GWorld has to be the
    // receiver's during the call. It is switched back below, even when no copy was made, so that
    // the next Fire lands at the sender.
    AtReceiver();
    NetworkMessageContext context(&message, format ? format : GetNetworkMessageFormat(NMTCreateShot), NMCCreate,
                                  false);
    Ref<Shot> copy = ShotCreateFromMessage(context);
    AtSender();
    return copy;
  }
  static Matrix3P TurnedY(float degrees) {
    Matrix3P m;
    m.SetRotationY(degrees * std::numbers::pi_v<float> / 180.0f);
    return m;
  }
  // Counts lines that contain the text, not occurrences, over everything gathered so far. Repeated
  // checks in one test therefore expect running totals such as 1 and then 2.
  int Reported(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }

  std::unique_ptr<World> sender, receiver;
  SceneDouble scene;
  ShotNetReceiverNetwork network;
  entitytest::EntityLines lines;
  Ref<entitytest::TestType> entityType = new entitytest::TestType();
  Ref<entitytest::OpenEntity> parent, parentCopy;
  std::vector<Ref<EntityType>> held;

private:
  World *previousWorld = nullptr;
  AbstractScene *previousScene = nullptr;
  NetworkManager *previousNetwork = nullptr;
  int32_t previousTime = 0;
  int32_t previousUiTime = 0;
};

// ---- message types and formats ----

TEST_F(ShotNetworkTest, EachShotClassAnswersItsMessageTypes) {
  // In this table Missile and Flare have a position update and Mine has a generic one; for the
  // rest -1 means that ShotNetSender::Tick has nothing to send after the creation.
  AmmoType *lob = Ammo("Lob");
  struct Case {
    const char *name;
    Ref<Shot> shot;
    int32_t update, position;
  };
  const Case cases[] = {
      {"Shot", new Shot(nullptr, lob), -1, -1},
      {"ShotShell", new ShotShell(nullptr, lob, true), -1, -1},
      {"ShotBullet", new ShotBullet(nullptr, Ammo("Round"), true, false), -1, -1},
      {"SmokeShell", new SmokeShell(nullptr, Ammo("Puff")), -1, -1},
      {"PipeBomb", new PipeBomb(nullptr, Ammo("Charge")), -1, -1},
      {"Missile", new Missile(nullptr, Ammo("Dart"), nullptr), -1, 67},
      {"Flare", new Flare(nullptr, Ammo("Glow")), -1, 67},
      {"Mine", new Mine(nullptr, Ammo("Trap")), 134, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.shot->GetNMType(NMCCreate), 71);
    EXPECT_EQ(c.shot->GetNMType(NMCUpdateGeneric), c.update);
    EXPECT_EQ(c.shot->GetNMType(NMCUpdatePosition), c.position);
    EXPECT_EQ(c.shot->GetNMType(NMCUpdateDamage), -1);
    EXPECT_EQ(c.shot->GetNMType(7), -1) << "any other class as the entity";
  }
}

TEST_F(ShotNetworkTest, TheCreationFormatAddsTheShotItemsAfterTheObjectPart) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTCreateShot);
  ASSERT_NE(format, nullptr);
  NetworkMessageFormat objectPart;
  // The object part is built alone, so the expected offset of the shot's items follows it if it
  // grows.
  NetworkMessageNetworkObject::CreateFormat(objectPart);
  ASSERT_EQ(format->Size(), objectPart.Size() + 6);
  for (int i = 0; i < objectPart.Size(); ++i) EXPECT_EQ((*format)[i].name, objectPart[i].name);
  struct Item {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
  };
  const Item items[] = {
      {"type", NDTString, NCTDefault},        {"parent", NDTRef, NCTNone},
      {"timeToLive", NDTFloat, NCTNone},      {"createPos", NDTVector, NCTNone},
      {"createSpeed", NDTVector, NCTNone},    {"createOrient", NDTMatrix, NCTMatrixOrientation},
  };
  for (int i = 0; i < 6; ++i) {
    const NetworkFormatItem &item = (*format)[objectPart.Size() + i];
    SCOPED_TRACE(items[i].name);
    EXPECT_STREQ(item.name.Data(), items[i].name);
    EXPECT_EQ(item.type, items[i].type);
    EXPECT_EQ(item.compression, items[i].compression);
    // The creation is sent once without regard to error, so its shot items carry no error weight.
    EXPECT_EQ(item.errorType, 0);
    EXPECT_EQ(item.errorCoef, 0.0f);
  }
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTCreateShot);
  const auto *data = dynamic_cast<const NetworkMessageCreateShot *>(message.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetNMType(), 71);
  // An empty RString may hand out a null pointer, and EXPECT_STREQ treats null and an empty text
  // as different, so null is mapped to the empty text first.
  EXPECT_STREQ(data->type.Data() ? data->type.Data() : "", "");
  EXPECT_EQ(data->parent, (NetworkId{0, 0}));
  EXPECT_EQ(data->timeToLive, 10.0f);
  EXPECT_EQ(data->createPos, VZero);
  EXPECT_EQ(data->createSpeed, VZero);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(data->createOrient.Get(r, c), r == c ? 1.0f : 0.0f);
}

TEST_F(ShotNetworkTest, TheShotUpdateIsTheEntityUpdateAndTheMineAddsActive) {
  const NetworkMessageFormat *entity = GetNetworkMessageFormat(NMTUpdateVehicle);
  const NetworkMessageFormat *shot = GetNetworkMessageFormat(NMTUpdateShot);
  const NetworkMessageFormat *mine = GetNetworkMessageFormat(NMTUpdateMine);
  ASSERT_NE(entity, nullptr);
  ASSERT_NE(shot, nullptr);
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(shot->Size(), entity->Size());
  ASSERT_EQ(mine->Size(), entity->Size() + 1);
  for (const NetworkMessageFormat *format : {shot, mine})
    for (int i = 0; i < entity->Size(); ++i) {
      SCOPED_TRACE((*entity)[i].name.Data());
      EXPECT_EQ((*format)[i].name, (*entity)[i].name);
      EXPECT_EQ((*format)[i].type, (*entity)[i].type);
      EXPECT_EQ((*format)[i].compression, (*entity)[i].compression);
      EXPECT_EQ((*format)[i].errorType, (*entity)[i].errorType);
      EXPECT_EQ((*format)[i].errorCoef, (*entity)[i].errorCoef);
    }
  // The mine's one extra item comes after the entity's, so the shared items keep the same index in
  // all three formats.
  const NetworkFormatItem &active = (*mine)[entity->Size()];
  EXPECT_STREQ(active.name.Data(), "active");
  EXPECT_EQ(active.type, NDTBool);
  EXPECT_EQ(active.compression, NCTNone);
  EXPECT_EQ(active.errorType, 1);
  // This weight is the 100 that the mine's error test measures when the flags differ.
  EXPECT_EQ(active.errorCoef, 100.0f);
  std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(NMTUpdateMine);
  const auto *data = dynamic_cast<const NetworkMessageUpdateMine *>(update.get());
  ASSERT_NE(data, nullptr);
  // The default has to agree with a new mine's state; otherwise the first tick would send an
  // update for a mine nobody has touched.
  EXPECT_TRUE(data->active);
  // An update message does not report its type, unlike the creation with its 71, which is why
  // ShotNetCopy takes the type as an argument.
  EXPECT_EQ(data->GetNMType(), -1);
  EXPECT_FALSE(data->CanBeSaved());
  std::unique_ptr<NetworkMessage> plain = CreateNetworkMessage(NMTUpdateShot);
  ASSERT_NE(dynamic_cast<NetworkMessageUpdateShot *>(plain.get()), nullptr);
  EXPECT_EQ(plain->GetNMType(), -1);
}

// ---- copies ----

TEST_F(ShotNetworkTest, ABulletArrivesWhereAndAsItWasFired) {
  struct Case {
    float speed;
    bool supersonic;
  };
  for (const Case &c : {Case{900, true}, Case{300, false}}) {
    SCOPED_TRACE(c.speed);
    // A turn that is not a multiple of 90 degrees makes swapped or transposed axes show up in the
    // comparison below.
    const Matrix3P turned = TurnedY(30);
    const Vector3P from(10, 2, 5);
    // The camera lies ahead, on the bullet's path.
    scene.camera = from + turned.Direction() * 200.0f;
    Ref<Shot> bullet = Fire("Round", from, turned, c.speed);
    ASSERT_NE(bullet, nullptr);
    std::unique_ptr<NetworkMessage> message = CreationOf(*bullet);
    Ref<Shot> copy = Receive(*message);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<ShotBullet *>(copy.GetRef()), nullptr);
    EXPECT_EQ(copy->GetAmmoType(), bullet->GetAmmoType());
    EXPECT_EQ(copy->Position(), from);
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col)
        EXPECT_NEAR(copy->Orientation().Get(r, col), turned.Get(r, col), 1e-3f) << r << " " << col;
    EXPECT_EQ(copy->GetSpeed(), bullet->GetSpeed());
    EXPECT_EQ(copy->GetTimeToLive(), 2.5f);
    EXPECT_EQ(copy->GetParent(), parentCopy.GetRef());
    EXPECT_FALSE(copy->IsLocal());
    EXPECT_EQ(copy->GetNetworkId(), (NetworkId{2, 9}));
    // Find gives an index, negative when the object is not in the list.
    EXPECT_GE(receiver->FastVehicles().Find(copy), 0);
    EXPECT_EQ(receiver->IsSupersonicObject(copy), c.supersonic);
    EXPECT_GE(receiver->PassingShots().Find(copy), 0);
    EXPECT_LT(sender->FastVehicles().Find(copy), 0) << "the receiver's world only";
  }
}

TEST_F(ShotNetworkTest, ACopyWithoutAParentOrOfAParentNobodyKnowsHasNone) {
  // The first id is the default, no parent at all; the second is one the receiver's network does
  // not list. Both must still make a copy, since a missing parent is no reason to refuse a shot.
  for (const NetworkId &id : {NetworkId{}, NetworkId{7, 7}}) {
    Ref<Shot> bullet = Fire("Round", Vector3P(0, 1, 0), TurnedY(0), 900);
    std::unique_ptr<NetworkMessage> message = CreationOf(*bullet);
    dynamic_cast<NetworkMessageCreateShot &>(*message).parent = id;
    Ref<Shot> copy = Receive(*message);
    ASSERT_NE(copy, nullptr) << id.id;
    EXPECT_EQ(copy->GetParent(), nullptr) << id.id;
  }
}

// ---- messages over a life ----

TEST_F(ShotNetworkTest, ABulletSendsOnlyItsCreation) {
  Ref<Shot> bullet = Fire("Round", Vector3P(0, 1, 0), TurnedY(0), 900);
  ShotNetSender out;
  out.Create(*bullet);
  for (int tick = 1; tick <= 5; ++tick) {
    // The bullet really moves on each tick, so the silence that follows comes from its lack of
    // update types and not from an unchanged state.
    bullet->Move(Vector3P(0, 1, 90.0f * tick));
    out.Tick(*bullet);
  }
  EXPECT_EQ(out.Types(), std::vector<int32_t>{71});
}

TEST_F(ShotNetworkTest, AMissileSendsItsCreationThenPositionsTheCopyFollows) {
  Ref<Shot> missile = Fire("Dart", Vector3P(0, 50, 0), TurnedY(0), 100);
  ShotNetSender out;
  out.Create(*missile);
  std::unique_ptr<NetworkMessage> creation = ShotNetCopy(*out.sent[0].message, NMTCreateShot);
  Ref<Shot> copy = Receive(*creation);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(dynamic_cast<Missile *>(copy.GetRef()), nullptr);
  for (int tick = 1; tick <= 3; ++tick) {
    missile->Move(Vector3P(0, 50, 10.0f * tick));
    out.Tick(*missile);
    // One creation plus one position per tick: after tick 1 there are 2 messages, after tick 3
    // there are 4. The ASSERT also makes sure that back() below is this tick's message.
    ASSERT_EQ(out.sent.size(), size_t(tick + 1));
    std::unique_ptr<NetworkMessage> position = ShotNetCopy(*out.sent.back().message, NMTUpdatePositionVehicle);
    NetworkMessageContext in(position.get(), GetNetworkMessageFormat(NMTUpdatePositionVehicle), NMCUpdatePosition,
                             false);
    AtReceiver();
    EXPECT_EQ(copy->TransferMsg(in), TMOK);
    AtSender();
    EXPECT_EQ(copy->Position(), Vector3P(0, 50, 10.0f * tick));
  }
  EXPECT_EQ(out.Types(), (std::vector<int32_t>{71, 67, 67, 67}));
}

TEST_F(ShotNetworkTest, AMineSendsAnUpdateOnlyWhenItsActiveFlagChanges) {
  Ref<Shot> shot = Fire("Trap", Vector3P(3, 0, 3), TurnedY(0), 0);
  auto *mine = dynamic_cast<Mine *>(shot.GetRef());
  ASSERT_NE(mine, nullptr);
  ShotNetSender out;
  out.Create(*mine);
  std::unique_ptr<NetworkMessage> creation = ShotNetCopy(*out.sent[0].message, NMTCreateShot);
  Ref<Shot> received = Receive(*creation);
  auto *copy = dynamic_cast<Mine *>(received.GetRef());
  ASSERT_NE(copy, nullptr);
  // The active flag of each tick, and whether a 134 goes out then.
  struct Tick {
    bool active, sends;
  };
  // What the receivers know starts as active. Ticks 1 and 2 agree with it; tick 3 turns the flag
  // off, giving an error of 100 and a send; tick 4 agrees with the new snapshot; tick 5 sends
  // again and tick 6 does not. Six ticks give two updates.
  const Tick ticks[] = {{true, false}, {true, false}, {false, true}, {false, false}, {true, true}, {true, false}};
  size_t expected = 1;
  for (const Tick &t : ticks) {
    mine->SetActive(t.active);
    // The quiet ticks need the rest of the mine's error to be exactly 0 as well, so any other part
    // of the update that drifted would break this test.
    out.Tick(*mine);
    expected += t.sends;
    ASSERT_EQ(out.sent.size(), expected);
    if (!t.sends) continue;
    EXPECT_EQ(out.sent.back().type, 134);
    std::unique_ptr<NetworkMessage> update = ShotNetCopy(*out.sent.back().message, NMTUpdateMine);
    NetworkMessageContext in(update.get(), GetNetworkMessageFormat(NMTUpdateMine), NMCUpdateGeneric, false);
    EXPECT_EQ(copy->TransferMsg(in), TMOK);
    EXPECT_EQ(copy->IsActive(), t.active);
  }
  EXPECT_EQ(out.Types(), (std::vector<int32_t>{71, 134, 134}));
}

// ---- the mine's errors ----

TEST_F(ShotNetworkTest, TheMinesErrorsAddOneHundredWhenTheFlagsDiffer) {
  Mine mine(nullptr, Ammo("Trap"));
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateMine);
  auto &data = dynamic_cast<NetworkMessageUpdateMine &>(*message);
  NetworkMessageContext context(message.get(), GetNetworkMessageFormat(NMTUpdateMine), NMCUpdateGeneric, false);
  data.active = true;
  // The error with equal flags serves as the baseline, so the checks hold whatever the entity part
  // contributes.
  const float same = mine.CalculateError(context);
  data.active = false;
  EXPECT_EQ(mine.CalculateError(context), same + 100.0f) << "the object's error";
  // Now the mine and the message are both inactive, which shows that the flags are compared with
  // each other and not with a fixed value.
  mine.SetActive(false);
  EXPECT_EQ(mine.CalculateError(context), same);

  // Message against message: the shot update's error (10 x the animation
  // difference) plus 100 when the flags differ.
  NetworkMessageUpdateMine a, b;
  a.animations.Add(0.5f);
  b.animations.Add(0.0f);
  EXPECT_EQ(a.CalculateError(b), 5.0f);
  b.active = false;
  EXPECT_EQ(a.CalculateError(b), 105.0f);
  NetworkMessageUpdateShot shot;
  shot.animations.Add(0.0f);
  EXPECT_EQ(a.CalculateError(shot), 5.0f) << "a shot update has no flag to differ";
}

// ---- refusals ----

TEST_F(ShotNetworkTest, AMessageOfAnotherClassIsReportedAndMakesNothing) {
  std::unique_ptr<NetworkMessage> vehicle = CreateNetworkMessage(NMTCreateVehicle);
  // The type names real ammunition, so the refusal can come from the message's class but not from
  // an unknown name.
  dynamic_cast<NetworkMessageCreateVehicle &>(*vehicle).type = "Round";
  NetworkMessageContext asVehicle(vehicle.get(), GetNetworkMessageFormat(NMTCreateVehicle), NMCCreate, false);
  AtReceiver();
  EXPECT_EQ(ShotCreateFromMessage(asVehicle), nullptr);
  AtSender();
  // The whole cast expression is searched for, so the check depends on its exact wording in the
  // reported line.
  EXPECT_EQ(Reported("dynamic_cast<NetworkMessageCreateShot *>(ctx.GetNetworkMessage())"), 1);
  EXPECT_EQ(receiver->FastVehicles().Size(), 0);

  Ref<Shot> bullet = Fire("Round", Vector3P(0, 1, 0), TurnedY(0), 900);
  // The same wrong message in the sending direction: the shot must refuse to fill it, too, and
  // this adds the second report.
  NetworkMessageContext sendAsVehicle(vehicle.get(), GetNetworkMessageFormat(NMTCreateVehicle), NMCCreate, true);
  EXPECT_EQ(bullet->TransferMsg(sendAsVehicle), TMBadMessage);
  EXPECT_EQ(Reported("dynamic_cast<NetworkMessageCreateShot *>(ctx.GetNetworkMessage())"), 2);

  // A mine's update in a plain shot update: nothing moves.
  Mine mine(nullptr, Ammo("Trap"));
  std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(NMTUpdateShot);
  dynamic_cast<NetworkMessageUpdateShot &>(*update).targetSide = 0;
  NetworkMessageContext asShot(update.get(), GetNetworkMessageFormat(NMTUpdateShot), NMCUpdateGeneric, false);
  const int32_t side = mine.GetTargetSide();
  // The class check has to come before the entity part is read; otherwise the side from the
  // message could be taken although the transfer fails.
  EXPECT_EQ(mine.TransferMsg(asShot), TMBadMessage);
  EXPECT_EQ(mine.GetTargetSide(), side);
  EXPECT_EQ(Reported("dynamic_cast<NetworkMessageUpdateMine *>(ctx.GetNetworkMessage())"), 1);
  // The returned error is ignored here; what matters is that this call makes its own report and
  // raises the count to 2.
  mine.CalculateError(asShot);
  EXPECT_EQ(Reported("dynamic_cast<NetworkMessageUpdateMine *>(ctx.GetNetworkMessage())"), 2);
}

TEST_F(ShotNetworkTest, ACreationNamingNoAmmunitionMakesNothing) {
  Ref<Shot> bullet = Fire("Round", Vector3P(0, 1, 0), TurnedY(0), 900);
  std::unique_ptr<NetworkMessage> message = CreationOf(*bullet);
  // Crate is a known class of the wrong kind, while Nothing is not in the config at all. One
  // message is reused, as each pass overwrites the type.
  for (const char *name : {"Crate", "", "Nothing", "#crater"}) {
    dynamic_cast<NetworkMessageCreateShot &>(*message).type = name;
    EXPECT_EQ(Receive(*message), nullptr) << name;
  }
  EXPECT_EQ(receiver->FastVehicles().Size(), 0);
  EXPECT_EQ(receiver->PassingShots().Size(), 0);
}

TEST_F(ShotNetworkTest, FiguresACopyCannotTakeMakeNothing) {
  Ref<Shot> bullet = Fire("Round", Vector3P(0, 1, 0), TurnedY(0), 900);
  // Kept unspoiled: each case below works on a fresh copy, so damage from one case does not carry
  // over to the next.
  const std::unique_ptr<NetworkMessage> good = CreationOf(*bullet);
  Matrix3P doubled = TurnedY(0);
  doubled.SetScale(2, 2, 2);
  Matrix3P slightly = TurnedY(0);
  // The first axis gets a length of 1.0005 instead of 1, a deviation of 0.0005 that must still be
  // accepted as a rotation, while the length of 2 above must not.
  slightly.SetScale(1.0005f, 1, 1);
  Matrix3P notANumber = TurnedY(0);
  notANumber.Set(0, 0) = ShotNetNaN;
  struct Case {
    const char *what;
    // A plain function pointer, which a lambda can become only if it captures nothing; the matrix
    // is therefore passed in as an argument.
    void (*spoil)(NetworkMessageCreateShot &, const Matrix3P &);
    Matrix3P orientation;
    bool made;
  };
  // The accepted case must stay last. Its copy remains in the receiver's world, so a refused case
  // after it would find one fast vehicle instead of none.
  const Case cases[] = {
      {"position NaN", [](NetworkMessageCreateShot &m, const Matrix3P &) { m.createPos = Vector3P(ShotNetNaN, 0, 0); },
       M3Identity, false},
      {"time to live infinite", [](NetworkMessageCreateShot &m, const Matrix3P &) { m.timeToLive = ShotNetInf; },
       M3Identity, false},
      {"time to live NaN", [](NetworkMessageCreateShot &m, const Matrix3P &) { m.timeToLive = ShotNetNaN; },
       M3Identity, false},
      {"speed infinite",
       [](NetworkMessageCreateShot &m, const Matrix3P &) { m.createSpeed = Vector3P(0, 0, -ShotNetInf); }, M3Identity,
       false},
      {"orientation doubled", [](NetworkMessageCreateShot &m, const Matrix3P &o) { m.createOrient = o; }, doubled,
       false},
      {"orientation NaN", [](NetworkMessageCreateShot &m, const Matrix3P &o) { m.createOrient = o; }, notANumber,
       false},
      {"axis within the tolerance", [](NetworkMessageCreateShot &m, const Matrix3P &o) { m.createOrient = o; },
       slightly, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<NetworkMessage> message = ShotNetCopy(*good, NMTCreateShot);
    c.spoil(dynamic_cast<NetworkMessageCreateShot &>(*message), c.orientation);
    Ref<Shot> copy = Receive(*message);
    EXPECT_EQ(copy != nullptr, c.made);
    if (!c.made) { EXPECT_EQ(receiver->FastVehicles().Size(), 0); }
  }
}

TEST_F(ShotNetworkTest, AMissingItemIsAFailedRead) {
  Ref<Shot> bullet = Fire("Round", Vector3P(0, 1, 0), TurnedY(0), 900);
  std::unique_ptr<NetworkMessage> message = CreationOf(*bullet);
  const NetworkMessageFormat &full = *GetNetworkMessageFormat(NMTCreateShot);
  for (const char *missing : {"objectCreator", "objectId", "parent", "type"}) {
    SCOPED_TRACE(missing);
    // The creation's format without the item, bound to the same class.
    NetworkMessageFormat format;
    // The remaining items keep their order, types, defaults and error settings, so the missing
    // item is the one difference from the full format.
    for (int i = 0; i < full.Size(); ++i)
      if (full[i].name != RString(missing))
        format.Add(full[i].name.Data(), full[i].type, full[i].compression, full[i].defaultValue, full[i].errorType,
                   full[i].errorCoef);
    // Items added by hand are not yet tied to the message's fields, so the binding has to follow
    // once the format is complete.
    NetworkMessageCreateShot::BindMembers(format);
    EXPECT_EQ(Receive(*message, &format), nullptr);
  }
  EXPECT_EQ(receiver->FastVehicles().Size(), 0);
  EXPECT_NE(Receive(*message), nullptr) << "the whole format makes the copy";
}

TEST_F(ShotNetworkTest, AFailedEntityPartIsReturnedByBothTransfers) {
  // An update whose "targetSide" is of another data type: the entity part
  // answers TMBadType, and the mine takes nothing after it.
  NetworkMessageFormat format;
  NetworkMessageUpdateObject::CreateFormat(format);
  // The message's field holds an integer, and the items around this one have their usual types, so
  // this item alone causes the failure.
  format.Add("targetSide", NDTFloat, NCTNone, 0.0f);
  format.Add("animations", NDTFloatArray, NCTNone, AutoArray<float>());
  format.Add("active", NDTBool, NCTNone, true);
  NetworkMessageUpdateMine::BindMembers(format);
  NetworkMessageUpdateMine message;
  // The opposite of a new mine's flag, so that the mine would visibly change if it read on after
  // the failure.
  message.active = false;
  Mine mine(nullptr, Ammo("Trap"));
  // A pipe bomb has no update of its own and uses the transfer shots share, while the mine adds
  // its flag to that; the pair covers both paths.
  PipeBomb bomb(nullptr, Ammo("Charge"));
  NetworkMessageContext in(&message, &format, NMCUpdateGeneric, false);
  EXPECT_EQ(bomb.TransferMsg(in), TMBadType);
  EXPECT_EQ(mine.TransferMsg(in), TMBadType);
  EXPECT_TRUE(mine.IsActive());

  // The whole format: both succeed with 0.
  NetworkMessageContext whole(&message, GetNetworkMessageFormat(NMTUpdateMine), NMCUpdateGeneric, false);
  // The shared transfer accepts a mine's update, since it takes the entity items and has no use
  // for the flag.
  EXPECT_EQ(bomb.TransferMsg(whole), TMOK);
  EXPECT_EQ(mine.TransferMsg(whole), TMOK);
  // The same message now gets through, which shows that the flag stayed on above because of the
  // format and not because of the message.
  EXPECT_FALSE(mine.IsActive());
}

} // namespace shotnettest
