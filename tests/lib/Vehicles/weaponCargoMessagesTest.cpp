// The weapon fire and cargo messages (36 to 44): their formats, round
// trips through transfer, encoding, decoding and the transfer back, the
// weapons state moved through a vehicle or one of its own turrets, the
// magazine of the cargo message kept or made on receipt, their save form
// and the refusal of a data object of another class. The endpoint knows
// vehicle A (2:1) with its turret (2:2), vehicle B (2:3) with its turret
// (2:4), a person (2:5), a plain object (by its object id) and an entity
// (2:7).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Vehicles/vehicleMessageFixture.hpp"

namespace weaponcargomessagestest {

// Gives the fixture the magazine type Rounds, which the magazine receipt test creates by name. Its
// count is 4, yet that test sends 12 rounds and expects 12 back, so the ammo number is expected to
// travel as it is and not be capped at the count.
const char *const CargoClasses = R"(
class CfgAmmo { class PlainShell { simulation = "shotShell"; }; };
class CfgMagazines { class Rounds { count = 4; ammo = "PlainShell"; }; };
)";

// All of these use creator 2, so none can collide with the plain object, whose id comes from its
// object id with creator 1. Carrying() makes its extra vehicle at 2:90 and 2:91 to stay clear of
// them too.
const NetworkId IdA{2, 1}, IdTurretA{2, 2}, IdB{2, 3}, IdTurretB{2, 4}, IdPerson{2, 5}, IdEntity{2, 7};

class WeaponCargoMessagesTest : public vehiclemessagetest::VehicleMessageTest {
protected:
  // Vehicle types are set up before the vehicles are made. Each object is then registered under a
  // fixed id, because the messages carry ids and the receiving side has to find the objects again
  // through the endpoint.
  void SetUp() override {
    UseVehicleTypes(CargoClasses);
    a = Vehicle(IdA, IdTurretA);
    b = Vehicle(IdB, IdTurretB);
    person = new Person(nullptr, soldier, CreateObjectId{});
    Know(person.GetRef(), IdPerson);
    // A plain object is named by its object id (creator 1).
    plain = new Object(nullptr, CreateObjectId{});
    idPlain = plain->GetNetworkId();
    // Entered in the endpoint's table by hand under the object's own id, where the other objects
    // get an id chosen by the test.
    endpoint.objects[{idPlain.creator, idPlain.id}] = plain.GetRef();
    entity = new EntityAI(nullptr, soldier, CreateObjectId{});
    Know(entity.GetRef(), IdEntity);
  }
  // The endpoint's table is emptied first so that no id still names an object being released. The
  // base fixture is torn down last, after the references held here are gone.
  void TearDown() override {
    endpoint.objects.clear();
    a = b = nullptr;
    person = nullptr;
    plain = nullptr;
    entity = nullptr;
    vehiclemessagetest::VehicleMessageTest::TearDown();
  }

  // These references keep the objects alive for the whole test. The messages name them through
  // links, and the checks compare those links with these pointers.
  Ref<Transport> a, b;
  Ref<Person> person;
  Ref<Object> plain;
  NetworkId idPlain;
  Ref<EntityAI> entity;
};

// ---- formats ----

using transfertest::TransferFormatRow;

// Each row gives an item's name, data type, compression and default value. A change to a message's
// format must be matched here.
TEST_F(WeaponCargoMessagesTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  const Vector3P zero(0, 0, 0), up(0, 1, 0), ahead(0, 0, 1);
  const NetworkValue null = NetworkId{}, empty = RString();
  // Not every vector defaults to zero: surfNormal points up, while pos and dir of message 37 are
  // both (0, 0, 1).
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {36,
       {{"owner", NDTRef, NCTNone, null},
        {"directHit", NDTRef, NCTNone, null},
        {"componentIndex", NDTInteger, NCTNone, int32_t(-1)},
        {"type", NDTString, NCTDefault, empty},
        {"pos", NDTVector, NCTNone, zero},
        {"surfNormal", NDTVector, NCTNone, up},
        {"inSpeed", NDTVector, NCTNone, zero},
        {"outSpeed", NDTVector, NCTNone, zero},
        {"enemyDamage", NDTBool, NCTNone, false},
        {"energyFactor", NDTFloat, NCTFloatMostly0To1, 1.0f},
        {"explosionFactor", NDTFloat, NCTFloat0To1, 0.0f}}},
      {37,
       {{"vehicle", NDTRef, NCTNone, null},
        {"gunner", NDTRef, NCTNone, null},
        {"target", NDTRef, NCTNone, null},
        {"pos", NDTVector, NCTNone, ahead},
        {"dir", NDTVector, NCTNone, ahead},
        {"weapon", NDTInteger, NCTDefault, int32_t(0)},
        {"magazineCreator", NDTInteger, NCTSmallUnsigned, int32_t(0)},
        {"magazineId", NDTInteger, NCTSmallUnsigned, int32_t(0)},
        {"visible", NDTFloat, NCTNone, 0.0f}}},
      {38,
       {{"vehicle", NDTRef, NCTNone, null},
        {"turret", NDTRef, NCTNone, null},
        {"gunner", NDTRef, NCTNone, null},
        {"weapons", NDTObject, NCTNone, NetworkNestedMessage{}}}},
      {39, {{"vehicle", NDTRef, NCTNone, null}, {"weapon", NDTString, NCTDefault, empty}}},
      {40, {{"vehicle", NDTRef, NCTNone, null}, {"weapon", NDTString, NCTDefault, empty}}},
      {41, {{"vehicle", NDTRef, NCTNone, null}, {"magazine", NDTObjectOrNull, NCTNone, NetworkNestedMessage{}}}},
      {42,
       {{"vehicle", NDTRef, NCTNone, null},
        {"type", NDTString, NCTDefault, empty},
        {"ammo", NDTInteger, NCTSmallUnsigned, int32_t(0)}}},
      {43, {{"vehicle", NDTRef, NCTNone, null}, {"init", NDTString, NCTNone, empty}}},
      {44, {{"killed", NDTRef, NCTNone, null}, {"killer", NDTRef, NCTNone, null}}},
  };
  for (const auto &[code, rows] : formats) {
    // The init capture copies code because a structured binding cannot be captured by plain name
    // before C++20. The rows hold two nested items, weapons of 38 and magazine of 41, so the
    // choice between two nested types is enough.
    transfertest::ExpectCreateFormat(code, rows, [code = code](const NetworkFormatItem &item) {
      EXPECT_EQ(item.nestedType, code == 38 ? NMTUpdateEntityAIWeapons : NMTMagazine);
    });
  }
  // The fresh data objects take the defaults.
  const auto effects = CreateNetworkMessage(36);
  const auto &e = dynamic_cast<const NetworkMessageExplosionDamageEffects &>(*effects);
  // The values checked from here on are defaults other than zero, so a data object that merely
  // zeroed its members would fail.
  EXPECT_EQ(e.componentIndex, -1);
  EXPECT_EQ(e.surfNormal, up);
  EXPECT_EQ(e.energyFactor, 1.0f);
  const auto fire = CreateNetworkMessage(37);
  EXPECT_EQ(dynamic_cast<const NetworkMessageFireWeapon &>(*fire).dir, ahead);
}

TEST_F(WeaponCargoMessagesTest, OnlyTheCargoAndInitTypesCanBeSaved) {
  // Walks over both borders of the savable range: 38 must answer false, 39 and 43 true, and 44
  // false again.
  for (int32_t code = 36; code <= 44; ++code)
    EXPECT_EQ(CreateNetworkMessage(code)->CanBeSaved(), code >= 39 && code <= 43) << code;
}

// ---- round trips ----

TEST_F(WeaponCargoMessagesTest, ExplosionEffectsRoundTrip) {
  // Each item gets a value other than its format default, for example componentIndex 3 against -1,
  // so an item left out of the transfer shows up as a mismatch.
  ExplosionDamageEffectsMessage sent, got;
  sent.owner = entity.GetRef();
  // directHit links to any Object, so the plain object can travel here. The target of the fire
  // message, an EntityAI link, reads the same object's id as null.
  sent.directHit = SoftLink<Object>(plain.GetRef());
  sent.componentIndex = 3;
  sent.type = "B_556";
  sent.pos = Vector3P(10, 2, 30);
  sent.surfNormal = Vector3P(0, 0, 1);
  sent.inSpeed = Vector3P(1, 2, 3);
  sent.outSpeed = Vector3P(-1, -2, -3);
  sent.enemyDamage = true;
  sent.energyFactor = 0.5f;
  sent.explosionFactor = 0.25f;
  RoundTrip(sent, got);
  EXPECT_EQ(got.owner.GetLink(), entity.GetRef());
  EXPECT_EQ(got.directHit.GetLink(), plain.GetRef());
  EXPECT_EQ(got.componentIndex, 3);
  EXPECT_STREQ(got.type.Data(), "B_556");
  EXPECT_EQ(got.pos, sent.pos);
  EXPECT_EQ(got.surfNormal, sent.surfNormal);
  EXPECT_EQ(got.inSpeed, sent.inSpeed);
  EXPECT_EQ(got.outSpeed, sent.outSpeed);
  EXPECT_TRUE(got.enemyDamage);
  // The two factors use compressed float formats and may lose precision, hence the tolerance. The
  // vectors above travel uncompressed and must match exactly.
  EXPECT_NEAR(got.energyFactor, 0.5f, 0.01f);
  EXPECT_NEAR(got.explosionFactor, 0.25f, 0.01f);
}

TEST_F(WeaponCargoMessagesTest, FireWeaponRoundTrip) {
  FireWeaponMessage sent, got;
  sent.vehicle = a.GetRef();
  sent.gunner = person.GetRef();
  sent.target = SoftLink<EntityAI>(entity.GetRef());
  sent.pos = Vector3P(1, 2, 3);
  sent.dir = Vector3P(0, 1, 0);
  sent.weapon = 2;
  // The magazine is named by a pair of plain integers, not by a reference item, so no object has
  // to be registered for it.
  sent.magazineCreator = 3;
  sent.magazineId = 17;
  sent.visible = 0.5f;
  RoundTrip(sent, got);
  EXPECT_EQ(got.vehicle.GetLink(), a.GetRef());
  EXPECT_EQ(got.gunner.GetLink(), person.GetRef());
  EXPECT_EQ(got.target.GetLink(), entity.GetRef());
  EXPECT_EQ(got.pos, sent.pos);
  EXPECT_EQ(got.dir, sent.dir);
  EXPECT_EQ(got.weapon, 2);
  EXPECT_EQ(got.magazineCreator, 3);
  EXPECT_EQ(got.magazineId, 17);
  // visible has no compression, so exact equality is right here, unlike for the factors of the
  // explosion message.
  EXPECT_EQ(got.visible, 0.5f);
}

// All three ids are known to the endpoint but lead to objects of a class the link cannot hold.
// That is not a transfer error: the result stays TMOK and the link becomes null.
TEST_F(WeaponCargoMessagesTest, ReceivedIdsOfAnotherClassReadAsNull) {
  // The vehicle's id names a plain object, the gunner's a vehicle.
  NetworkMessageFireWeapon data;
  data.vehicle = idPlain;
  data.gunner = IdA;
  data.target = idPlain;
  FireWeaponMessage got;
  // Set beforehand so that the null found afterwards proves the link was overwritten and not just
  // left at its initial state.
  got.vehicle = a.GetRef();
  EXPECT_EQ(Receive(got, data), TMOK);
  EXPECT_EQ(got.vehicle.GetLink(), nullptr);
  EXPECT_EQ(got.gunner.GetLink(), nullptr);
  EXPECT_EQ(got.target.GetLink(), nullptr);
}

TEST_F(WeaponCargoMessagesTest, CargoInitAndDestructionRoundTrip) {
  {
    AddWeaponCargoMessage sent, got;
    sent.vehicle = SoftLink<EntityAI>(a.GetRef());
    sent.weapon = "Rifle";
    RoundTrip(sent, got);
    EXPECT_EQ(got.vehicle.GetLink(), a.GetRef());
    EXPECT_STREQ(got.weapon.Data(), "Rifle");
  }
  {
    RemoveWeaponCargoMessage sent, got;
    sent.vehicle = SoftLink<EntityAI>(b.GetRef());
    sent.weapon = "Launcher";
    RoundTrip(sent, got);
    EXPECT_EQ(got.vehicle.GetLink(), b.GetRef());
    EXPECT_STREQ(got.weapon.Data(), "Launcher");
  }
  {
    RemoveMagazineCargoMessage sent, got;
    sent.vehicle = SoftLink<EntityAI>(a.GetRef());
    sent.type = "M_30";
    sent.ammo = 12;
    RoundTrip(sent, got);
    EXPECT_EQ(got.vehicle.GetLink(), a.GetRef());
    EXPECT_STREQ(got.type.Data(), "M_30");
    EXPECT_EQ(got.ammo, 12);
  }
  {
    // This message takes its vehicle and statement through the constructor and shows them through
    // getters, so it is filled differently from the others in this test.
    VehicleInitMessage sent(a.GetRef(), RString("this setDammage 0")), got;
    RoundTrip(sent, got);
    EXPECT_EQ(got.GetVehicle(), a.GetRef());
    EXPECT_STREQ(got.GetInit().Data(), "this setDammage 0");
    // Only an entity is a vehicle of an init statement.
    VehicleInitMessage ofPlain(plain.GetRef(), RString("x")), gotPlain(a.GetRef(), RString());
    // The receiver starts out holding vehicle A, so a null vehicle afterwards must come from the
    // transfer.
    RoundTrip(ofPlain, gotPlain);
    EXPECT_EQ(gotPlain.GetVehicle(), nullptr);
  }
  // Both list elements are cast to Object * so that the braced list has a single element type. The
  // second pass covers a destruction without a killer.
  for (Object *killer : {static_cast<Object *>(person.GetRef()), static_cast<Object *>(nullptr)}) {
    VehicleDestroyedMessage sent, got;
    sent.killed = SoftLink<EntityAI>(b.GetRef());
    // A dynamic_cast of a null pointer gives null, so the same line serves both passes.
    sent.killer = dynamic_cast<EntityAI *>(killer);
    // The stale killer makes the null pass meaningful: the received null has to replace it.
    got.killer = entity.GetRef();
    RoundTrip(sent, got);
    EXPECT_EQ(got.killed.GetLink(), b.GetRef());
    EXPECT_EQ(got.killer.GetLink(), killer);
  }
}

// The loose entity is never registered, so it has no network id. Sending writes a null id and a
// debug line, and the receiver ends with a null link. Send, Wire and Receive are called one by one
// because the data object in between is inspected.
TEST_F(WeaponCargoMessagesTest, ObjectWithoutNetworkIdTravelsAsNull) {
  Ref<EntityAI> loose = new EntityAI(nullptr, soldier, CreateObjectId{});
  FireWeaponMessage sent, got;
  sent.target = SoftLink<EntityAI>(loose.GetRef());
  got.target = SoftLink<EntityAI>(entity.GetRef());
  // Clears lines left by the setup, so that the check below can be met only by a line from this
  // send.
  lines.lines.clear();
  std::unique_ptr<NetworkMessage> data = Send(sent);
  EXPECT_EQ(dynamic_cast<NetworkMessageFireWeapon &>(*data).target.creator, 0);
  EXPECT_TRUE(lines.Has("Ref to nonnetwork object " + std::string(loose->GetDebugName().Data())));
  EXPECT_EQ(Receive(got, *Wire(*data, NMTFireWeapon)), TMOK);
  EXPECT_EQ(got.target.GetLink(), nullptr);
}

TEST_F(WeaponCargoMessagesTest, SendingAnUnlockedSoftLinkReportsAndStillSends) {
  AddWeaponCargoMessage sent;
  sent.vehicle = SoftLink<EntityAI>(a.GetRef());
  // The link is unlocked just for the send and locked again right after it, so that the lock is
  // balanced before the link is destroyed. The failed lock check leaves a line but does not stop
  // the id of vehicle A from being written.
  sent.vehicle.Unlock();
  lines.lines.clear();
  std::unique_ptr<NetworkMessage> data = Send(sent);
  sent.vehicle.Lock();
  EXPECT_TRUE(lines.Has("_locked>0"));
  EXPECT_EQ(dynamic_cast<NetworkMessageAddWeaponCargo &>(*data).vehicle, IdA);
}

TEST_F(WeaponCargoMessagesTest, DataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  FireWeaponMessage fire;
  fire.weapon = 5;
  NetworkMessageVehicleDestroyed other;
  other.killed = IdA;
  lines.lines.clear();
  // Both directions are tried with the same wrong data object. A sending transfer could have
  // changed other and a receiving one could have changed fire, so both values are checked after
  // the loop.
  for (bool sending : {true, false}) {
    NetworkMessageContext context = Context(&other, NMTVehicleDestroyed, sending);
    EXPECT_EQ(fire.TransferMsg(context), TMBadMessage);
  }
  // The expected line quotes the checked expression word for word, so rewording that check in the
  // message code means changing this string as well.
  EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageFireWeapon *>(ctx.GetNetworkMessage())"));
  EXPECT_EQ(fire.weapon, 5);
  EXPECT_EQ(other.killed, IdA);
}

// ---- the weapons state ----

class UpdateWeaponsTest : public WeaponCargoMessagesTest {
protected:
  // Appends untyped magazines without clearing the list. The tests use the number of magazines as
  // a mark that tells which weapons state was sent or changed.
  static void Load(WeaponsState &state, int count) {
    for (int i = 0; i < count; ++i) state._magazines.Add(new Magazine(nullptr));
  }
  // The cast to a reference throws std::bad_cast when the message is of another class, so a wrong
  // type cannot go unnoticed.
  static NetworkMessageUpdateWeapons &AsUpdate(std::unique_ptr<NetworkMessage> &message) {
    return dynamic_cast<NetworkMessageUpdateWeapons &>(*message);
  }
  // Returns -1 when no weapons message is attached, which keeps that case apart from an attached
  // state with 0 magazines.
  static int MagazinesIn(const NetworkMessageUpdateWeapons &data) {
    const auto *weapons = dynamic_cast<const NetworkMessageUpdateEntityAIWeapons *>(data.weapons.message.get());
    return weapons ? weapons->magazines.Size() : -1;
  }
  // A received update naming the vehicle and turret ids, carrying a weapons
  // state of two magazines.
  std::unique_ptr<NetworkMessage> Carrying(const NetworkId &vehicle, const NetworkId &turret) {
    // A third vehicle supplies the state, so the magazine counts of A and B stay as the test set
    // them. No turret is named, so the vehicle's own two magazines are what gets sent.
    Ref<Transport> source = Vehicle(NetworkId{2, 90}, NetworkId{2, 91});
    Load(source->GetWeaponsState(), 2);
    UpdateWeaponsMessage from;
    from.vehicle = source.GetRef();
    std::unique_ptr<NetworkMessage> data = Wire(*Send(from), NMTUpdateWeapons);
    // The ids are replaced after the weapons state has been packed. This allows pairs that the
    // sending side itself refuses, such as vehicle A with the turret of B.
    AsUpdate(data).vehicle = vehicle;
    AsUpdate(data).turret = turret;
    AsUpdate(data).gunner = IdPerson;
    return data;
  }
  int OwnOf(Transport &vehicle) { return vehicle.GetWeaponsState()._magazines.Size(); }
  int TurretMagazines(Transport &vehicle) { return TurretOf(vehicle)->GetWeaponsState()._magazines.Size(); }
};

// Without a vehicle no weapons state is moved in either direction, even though a valid turret is
// named. The three references still travel and the result is TMOK.
TEST_F(UpdateWeaponsTest, NullVehicleMovesTheThreeReferencesOnly) {
  UpdateWeaponsMessage sent;
  sent.turret = TurretOf(*a);
  sent.gunner = person.GetRef();
  Load(TurretOf(*a)->GetWeaponsState(), 1);
  std::unique_ptr<NetworkMessage> data = Send(sent);
  EXPECT_EQ(AsUpdate(data).vehicle, NetworkId{});
  EXPECT_EQ(AsUpdate(data).turret, IdTurretA);
  EXPECT_EQ(AsUpdate(data).gunner, IdPerson);
  EXPECT_EQ(AsUpdate(data).weapons.message, nullptr);

  // This update does carry two magazines. The turret must still have its single one at the end,
  // which shows that the attached state was ignored.
  std::unique_ptr<NetworkMessage> received = Carrying(NetworkId{}, IdTurretA);
  UpdateWeaponsMessage got;
  EXPECT_EQ(Receive(got, *received), TMOK);
  EXPECT_EQ(got.vehicle.GetLink(), nullptr);
  EXPECT_EQ(got.turret.GetLink(), TurretOf(*a));
  EXPECT_EQ(got.gunner.GetLink(), person.GetRef());
  EXPECT_EQ(TurretMagazines(*a), 1);
}

// The turret has 3 magazines and the vehicle 1, so the 3 in the message identifies the turret's
// state as the one sent.
TEST_F(UpdateWeaponsTest, TurretOfTheVehicleCarriesTheTurretsState) {
  Load(TurretOf(*a)->GetWeaponsState(), 3);
  Load(a->GetWeaponsState(), 1);
  UpdateWeaponsMessage sent;
  sent.vehicle = a.GetRef();
  sent.turret = TurretOf(*a);
  sent.gunner = person.GetRef();
  std::unique_ptr<NetworkMessage> first = Send(sent), second = Send(sent);
  EXPECT_EQ(MagazinesIn(AsUpdate(first)), 3);
  EXPECT_EQ(AsUpdate(first).weapons.type, NMTUpdateEntityAIWeapons);
  // Each send must build its own nested message. With a shared one, changing or refilling it for
  // one update would alter the other.
  EXPECT_NE(AsUpdate(first).weapons.message, AsUpdate(second).weapons.message);

  std::unique_ptr<NetworkMessage> received = Carrying(IdA, IdTurretA);
  UpdateWeaponsMessage got;
  EXPECT_EQ(Receive(got, *received), TMOK);
  // The received state replaces the old list: 3 magazines become 2, where appending would give 5.
  // The vehicle's own single magazine stays.
  EXPECT_EQ(TurretMagazines(*a), 2);
  EXPECT_EQ(OwnOf(*a), 1);
}

TEST_F(UpdateWeaponsTest, NullTurretCarriesTheVehiclesOwnState) {
  Load(a->GetWeaponsState(), 1);
  UpdateWeaponsMessage sent;
  sent.vehicle = a.GetRef();
  std::unique_ptr<NetworkMessage> data = Send(sent);
  EXPECT_EQ(MagazinesIn(AsUpdate(data)), 1);

  std::unique_ptr<NetworkMessage> received = Carrying(IdA, NetworkId{});
  UpdateWeaponsMessage got;
  EXPECT_EQ(Receive(got, *received), TMOK);
  // Again a replacement, from 1 to 2 and not to 3, this time in the vehicle's own state while the
  // turret remains empty.
  EXPECT_EQ(OwnOf(*a), 2);
  EXPECT_EQ(TurretMagazines(*a), 0);
}

// A peer naming the first vehicle with the second vehicle's turret changes
// no weapons state at all.
TEST_F(UpdateWeaponsTest, TurretOfAnotherVehicleIsRefused) {
  Load(TurretOf(*b)->GetWeaponsState(), 1);
  UpdateWeaponsMessage sent;
  sent.vehicle = a.GetRef();
  sent.turret = TurretOf(*b);
  int32_t code = TMOK;
  // The code is asked for because this transfer is meant to fail. The data object is still
  // returned, so the missing weapons state can be checked.
  std::unique_ptr<NetworkMessage> data = Send(sent, &code);
  EXPECT_EQ(code, TMBadValue);
  EXPECT_EQ(AsUpdate(data).weapons.message, nullptr);

  std::unique_ptr<NetworkMessage> received = Carrying(IdA, IdTurretB);
  UpdateWeaponsMessage got;
  EXPECT_EQ(Receive(got, *received), TMBadValue);
  // All four states are compared with their counts from before. Had the update been applied
  // anywhere, the two magazines it carries would show up in one of them.
  EXPECT_EQ(TurretMagazines(*b), 1);
  EXPECT_EQ(OwnOf(*b), 0);
  EXPECT_EQ(TurretMagazines(*a), 0);
  EXPECT_EQ(OwnOf(*a), 0);
}

// ---- the magazine of the cargo message ----

TEST_F(WeaponCargoMessagesTest, NullMagazineTravelsAbsentAndClearsTheMember) {
  AddMagazineCargoMessage sent, got;
  sent.vehicle = SoftLink<EntityAI>(a.GetRef());
  std::unique_ptr<NetworkMessage> data = Wire(*Send(sent), NMTAddMagazineCargo);
  EXPECT_EQ(dynamic_cast<NetworkMessageAddMagazineCargo &>(*data).magazine.message, nullptr);
  // The receiver starts with a magazine, so the test separates clearing the member from leaving it
  // alone.
  got.magazine = new Magazine(nullptr);
  EXPECT_EQ(Receive(got, *data), TMOK);
  EXPECT_EQ(got.magazine.GetRef(), nullptr);
  EXPECT_EQ(got.vehicle.GetLink(), a.GetRef());
}

// One received message is applied to two receivers, one already holding a magazine and one holding
// none.
TEST_F(WeaponCargoMessagesTest, ReceivedMagazineUpdatesTheHeldOneOrMakesOneOfItsType) {
  Ref<MagazineType> rounds = MagazineTypes().New("Rounds");
  AddMagazineCargoMessage sent;
  sent.vehicle = SoftLink<EntityAI>(a.GetRef());
  sent.magazine = new Magazine(rounds.GetRef());
  sent.magazine->SetAmmo(12);
  std::unique_ptr<NetworkMessage> data = Wire(*Send(sent), NMTAddMagazineCargo);

  AddMagazineCargoMessage holding;
  Ref<Magazine> held = new Magazine(rounds.GetRef());
  held->SetAmmo(3);
  holding.magazine = held;
  EXPECT_EQ(Receive(holding, *data), TMOK);
  // Pointer equality shows that the held magazine was updated in place, from 3 rounds to 12.
  // Anything else that refers to it therefore sees the new ammo.
  EXPECT_EQ(holding.magazine.GetRef(), held.GetRef());
  EXPECT_EQ(held->GetAmmo(), 12);

  AddMagazineCargoMessage empty;
  EXPECT_EQ(Receive(empty, *data), TMOK);
  ASSERT_NE(empty.magazine.GetRef(), nullptr);
  // With nothing to update, the receiver has to make a magazine, and it finds the type through the
  // name carried in the message.
  ASSERT_NE(empty.magazine->GetType(), nullptr);
  EXPECT_STREQ(empty.magazine->GetType()->GetName().Data(), "Rounds");
  EXPECT_EQ(empty.magazine->GetAmmo(), 12);
}

// ---- saving ----

std::string Squeezed(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') out += c;
  return out;
}

// Each key follows the one before in the text; the position after the last.
void ExpectInOrder(const std::string &text, const std::vector<std::string> &keys) {
  size_t at = 0;
  for (const std::string &key : keys) {
    const size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key << " in " << text;
    at = next + key.size();
  }
}

TEST_F(WeaponCargoMessagesTest, CargoAndInitMessagesSaveTheirBodiesAndReloadEqual) {
  // The squeezed form of IdA, 2:1; it has to change together with that id.
  const std::string vehicle = "classvehicle{creator=2;id=1;};";
  struct Case {
    int32_t code;
    std::function<void(NetworkMessage &)> fill;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {39, [](NetworkMessage &m) { dynamic_cast<NetworkMessageAddWeaponCargo &>(m).weapon = "Rifle"; },
       {vehicle, "weapon=\"Rifle\";"}},
      {40, [](NetworkMessage &m) { dynamic_cast<NetworkMessageRemoveWeaponCargo &>(m).weapon = "Rifle"; },
       {vehicle, "weapon=\"Rifle\";"}},
      {41,
       [](NetworkMessage &m) {
         // The nested message is built directly as a data object, without a Magazine or a
         // transfer, since saving works on the data alone.
         auto magazine = std::make_shared<NetworkMessageMagazine>();
         magazine->type = "Rounds";
         magazine->ammo = 4;
         dynamic_cast<NetworkMessageAddMagazineCargo &>(m).magazine = NetworkNestedMessage{NMTMagazine, magazine};
       },
       {vehicle, "classmagazine{type=110;classMsgBody{type=\"Rounds\";", "ammo=4;"}},
      {42,
       [](NetworkMessage &m) {
         dynamic_cast<NetworkMessageRemoveMagazineCargo &>(m).type = "M_30";
         dynamic_cast<NetworkMessageRemoveMagazineCargo &>(m).ammo = 12;
       },
       {vehicle, "type=\"M_30\";", "ammo=12;"}},
      {43, [](NetworkMessage &m) { dynamic_cast<NetworkMessageVehicleInit &>(m).init = "this setDammage 0"; },
       {vehicle, "init=\"thissetDammage0\";"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // The factory returns a unique_ptr while the archive helpers work with a Ref, so release()
    // hands the ownership over.
    Ref<NetworkMessage> message(CreateNetworkMessage(c.code).release());
    NetworkId vehicleId = IdA;
    // Writes the vehicle by item name through a sending context, which serves all five classes
    // without a cast to each. The local vehicleId is a mutable copy of the const IdA.
    NetworkMessageContext(message.GetRef(), GetNetworkMessageFormat(c.code), NMCCreate, true)
        .Transfer("vehicle", vehicleId);
    c.fill(*message);
    const std::string text = Squeezed(archivetest::SaveMessageText(message));
    std::vector<std::string> keys = {"classMessage{type=" + std::to_string(c.code) + ";classMsgBody{"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    ExpectInOrder(text, keys);

    Ref<NetworkMessage> loaded;
    // The text is saved anew for loading, because the squeezed one has lost the blanks between
    // words such as class and vehicle.
    ASSERT_EQ(archivetest::LoadMessageText(archivetest::SaveMessageText(message), loaded), LSOK);
    ASSERT_NE(loaded.GetRef(), nullptr);
    EXPECT_EQ(loaded->GetNMType(), c.code);
    // Comparing the saved texts covers every saved item at once, without an equality test for each
    // class.
    EXPECT_EQ(Squeezed(archivetest::SaveMessageText(loaded)), text);
  }
  // A cargo magazine message without a magazine saves no subclass of it.
  Ref<NetworkMessage> bare(CreateNetworkMessage(41).release());
  EXPECT_EQ(Squeezed(archivetest::SaveMessageText(bare)).find("magazine"), std::string::npos);
}

} // namespace weaponcargomessagestest
