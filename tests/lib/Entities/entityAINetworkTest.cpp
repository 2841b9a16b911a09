// Network messages of AI entities between two worlds joined by a network
// double that copies every message item by item through the message
// formats: types and formats, round trips of the update, damage and
// weapons messages, the fire target on receipt, the magazine merge, the
// slots and weapons from a peer, and the errors.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace ainettest {

// Slot counts and fits used throughout come from here. Rifle has one muzzle and two modes, which
// makes slots 0 and 1; Launcher has a single mode and makes slot 2. Rifle accepts MagA and MagC,
// Launcher accepts MagB alone, so asking for MagA in slot 2 is a request the launcher must refuse.
const char *const WeaponsConfig = R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 5; }; };
class CfgMagazines {
  class MagA { count = 30; ammo = "Round"; };
  class MagB { count = 1; ammo = "Round"; };
  class MagC { count = 5; ammo = "Round"; };
};
class CfgWeapons {
  class Rifle {
    type = 1; muzzles[] = {"this"}; magazines[] = {"MagA", "MagC"}; modes[] = {"Single", "Burst"};
    class Single { }; class Burst { };
  };
  class Launcher { type = 4; muzzles[] = {"this"}; magazines[] = {"MagB"}; modes[] = {"this"}; };
};
)";

// ---- the wire ----

void CopyItems(int32_t type, NetworkMessage &from, NetworkMessage &to);

// The copy is built by the element's own type, not by the nested type the format declares, so a
// test can put an element of the wrong type into a message and it still reaches the receiver. An
// absent message stays absent but keeps its type number, and a type that yields no message also
// arrives as absent.
NetworkNestedMessage CopyNested(const NetworkNestedMessage &nested) {
  NetworkNestedMessage copy{nested.type, nullptr};
  if (!nested.message) return copy;
  copy.message = CreateNetworkMessage(nested.type);
  if (copy.message) CopyItems(nested.type, *nested.message, *copy.message);
  return copy;
}

// The pointers arrive as void, so nothing checks T: it must be exactly the type of the member that
// the format item binds. A new data type needs its matching case in the switch of CopyItems.
template <class T>
void CopyValue(void *from, void *to) {
  *static_cast<T *>(to) = *static_cast<T *>(from);
}

// Every bound item of the type's format from one message into another, as
// the wire would carry it; nested messages are new copies.
void CopyItems(int32_t type, NetworkMessage &from, NetworkMessage &to) {
  // The time is a member of the message itself and not one of the format's items, so the loop
  // below would leave it out.
  to.time = from.time;
  const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
  // A fatal assertion leaves just this function. The caller carries on with a message whose items
  // still have their defaults, so later failures in the same test can follow from this one.
  ASSERT_NE(format, nullptr) << type;
  for (int i = 0; i < format->Size(); ++i) {
    const NetworkFormatItem &item = (*format)[i];
    void *a = item.member ? item.member(from) : nullptr;
    void *b = item.member ? item.member(to) : nullptr;
    // An item without a binding, or one bound to nothing in either message, is passed over
    // silently. The format test therefore checks that the AI items have a binding.
    if (!a || !b) continue;
    switch (item.type) {
    case NDTBool: CopyValue<bool>(a, b); break;
    case NDTInteger: CopyValue<int32_t>(a, b); break;
    case NDTFloat: CopyValue<float>(a, b); break;
    case NDTString: CopyValue<RString>(a, b); break;
    case NDTIntArray: CopyValue<AutoArray<int>>(a, b); break;
    case NDTFloatArray: CopyValue<AutoArray<float>>(a, b); break;
    case NDTVector: CopyValue<Vector3P>(a, b); break;
    case NDTMatrix: CopyValue<Matrix3P>(a, b); break;
    case NDTRef: CopyValue<NetworkId>(a, b); break;
    case NDTStringArray: CopyValue<AutoArray<RString>>(a, b); break;
    case NDTRefArray: CopyValue<AutoArray<NetworkId>>(a, b); break;
    case NDTBoolArray: CopyValue<AutoArray<bool>>(a, b); break;
    case NDTObject:
    case NDTObjectOrNull:
      *static_cast<NetworkNestedMessage *>(b) = CopyNested(*static_cast<NetworkNestedMessage *>(a));
      break;
    case NDTObjectArray: {
      const auto &source = *static_cast<AutoArray<NetworkNestedMessage> *>(a);
      // The elements are gathered in a new array and then assigned, so whatever the target held
      // before is replaced and not extended.
      AutoArray<NetworkNestedMessage> copies;
      for (int k = 0; k < source.Size(); ++k) copies.Add(CopyNested(source[k]));
      *static_cast<AutoArray<NetworkNestedMessage> *>(b) = copies;
      break;
    }
    // An item of a type not listed above is dropped, and the copy keeps its default value for it.
    default: break;
    }
  }
}

// The network double: objects by network id on the receiving machine, and
// the client state.
class WireNetwork : public NetworkManager {
public:
  // The double makes itself the global instance and remembers the one it displaced; the destructor
  // puts that one back. Doubles must therefore be destroyed in the reverse order of their
  // construction.
  WireNetwork() : _previous(SetInstance(this)) {}
  ~WireNetwork() override { SetInstance(_previous); }
  int32_t GetClientState() const override { return clientState; }
  // Ids match on creator and id together, and the first match wins. An id that was not registered
  // gives null, which is how the tests play both the null reference {0, 0} and an object that is
  // missing on the receiver, {7, 7}.
  Object *GetObject(const NetworkId &id) const override {
    for (const auto &[key, object] : objects)
      if (key.creator == id.creator && key.id == id.id) return object;
    return nullptr;
  }
  // Plain pointers that own nothing. The fixture's marks hold the references that keep these
  // objects alive during a test.
  std::vector<std::pair<NetworkId, Object *>> objects;
  // Read when an update is received. Tests lower it to 7 for a game that is still loading and must
  // set it back to 10 before the next case.
  int32_t clientState = 10;

private:
  NetworkManager *_previous;
};

// A world whose camera-on brain the test sets.
class NetWorld : public entitytest::WorldDouble {
public:
  NetWorld() { SetInGameUI(ui = new InGameUI()); }
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
  InGameUI *ui;
};

// A brain that records the records it was asked to add.
class NetBrain : public AIBrain {
public:
  // Stores the numeric arguments in the order accuracy, side accuracy, delay, has-position as 1 or
  // 0, position error, timeout, and then lets the real brain add the record. The object and the
  // position are not stored. The using declaration below keeps the shorter overloads callable,
  // which this override would otherwise hide.
  Target *AddTarget(Object *object, float accuracy, float sideAccuracy, float delay, const Vector3P &position,
                    bool hasPosition, float posError, float timeout) override {
    added.push_back({accuracy, sideAccuracy, delay, hasPosition ? 1.0f : 0.0f, posError, timeout});
    return AIBrain::AddTarget(object, accuracy, sideAccuracy, delay, position, hasPosition, posError, timeout);
  }
  using AIBrain::AddTarget;
  // One entry per call of the override above. Tests clear it after their own preparation, so that
  // what remains was added while a message was being received.
  std::vector<std::vector<float>> added;
};

// Opens up the supply store, which an entity made here lacks until GiveSupply is called. Without a
// store the update carries its supply item as absent.
class Armed : public EntityAIFull {
public:
  explicit Armed(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  void GiveSupply() { _supply = std::make_unique<Supply>(this); }
};

class EntityAINetworkTest : public typetest::TypeConfigTest {
protected:
  // The config has to be in use before the type and the weapons are made from it. GWorld is
  // switched before each MakeArmed, so the sender is built in one world and the receiver in the
  // other. The receiver starts with no weapons or magazines and is not local, and the receiver's
  // world stays current when the test body begins.
  void SetUp() override {
    previousWorld = GWorld;
    previousTime = Glob().time;
    Glob().time = 100000;
    Use(WeaponsConfig);
    type = new EntityAITypePlain(ParamEntryPtr());
    GWorld = &senderWorld;
    sender = MakeArmed(true);
    GWorld = &receiverWorld;
    receiver = MakeArmed(false);
    receiver->SetLocal(false);
    group = new AIGroup();
    commander = new NetBrain();
    group->AddUnit(commander);
  }
  // Links are undone before the things they point to go away: fire targets and crew brains first,
  // then the target list, then the tie between person and brain. Entities are released before the
  // weapon and magazine types are cleared, and the global world and time are put back last.
  void TearDown() override {
    for (Armed *entity : {sender.GetRef(), receiver.GetRef()}) {
      entity->GetWeaponsState()._fire._fireTarget = nullptr;
      entity->SetCrewBrains(nullptr, nullptr, nullptr);
    }
    group->GetTargetList().Clear();
    if (crew) crew->SetBrain(nullptr);
    crew = nullptr;
    marks.clear();
    sender = receiver = nullptr;
    commander = nullptr;
    group = nullptr;
    type = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    GWorld = previousWorld;
    Glob().time = previousTime;
  }

  // Creator and id together are the identity by which a magazine is recognised on the other
  // machine. The rounds are set explicitly and may differ from the count in the config.
  static Ref<Magazine> Mag(const char *type, int creator, int id, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(type));
    magazine->_creator = creator;
    magazine->_id = id;
    magazine->SetAmmo(ammo);
    return magazine;
  }

  // With contents: "Rifle" (two slots) and "Launcher", A (2:7, 30 rounds)
  // and B (2:8, 1 round), slots [0, 0, 1], slot 1 selected.
  Ref<Armed> MakeArmed(bool contents) {
    Ref<Armed> entity = new Armed(type);
    if (!contents) return entity;
    WeaponsState &state = entity->GetWeaponsState();
    EXPECT_EQ(state.AddWeaponByName(nullptr, "Rifle", false, false), 0);
    EXPECT_EQ(state.AddWeaponByName(nullptr, "Launcher", false, false), 1);
    state.AddMagazine(nullptr, Mag("MagA", 2, 7, 30));
    state.AddMagazine(nullptr, Mag("MagB", 2, 8, 1));
    // Attaching works on a muzzle, not on one slot. Slots 0 and 1 share the rifle's muzzle, so
    // this one call puts A into both, while the call for slot 2 reaches just the launcher.
    state.AttachMagazine(state.GetSlot(0)._muzzle, state._magazines[0]);
    state.AttachMagazine(state.GetSlot(2)._muzzle, state._magazines[1]);
    state._currentWeapon = 1;
    return entity;
  }

  // The entity's message of the class, sent in the sender's world.
  std::unique_ptr<NetworkMessage> Send(Armed &entity, NetworkMessageClass cls, bool initial = false) {
    // The world is swapped for the length of the transfer and then restored, so a test can call
    // this in the middle of its work without losing its current world. Errors are expected and not
    // asserted, because a fatal assertion cannot be used in a function that returns a value.
    World *previous = GWorld;
    GWorld = &senderWorld;
    const int32_t type = entity.GetNMType(cls);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), cls, true);
    context.SetInitialUpdate(initial);
    EXPECT_EQ(entity.TransferMsg(context), TMOK);
    GWorld = previous;
    return message;
  }
  // The message over the wire, received by the entity in the receiver's
  // world.
  int32_t Receive(Armed &entity, NetworkMessage &message, NetworkMessageClass cls) {
    // The entity reads a copy, so the same message can be edited and received again several times.
    // The type comes from the receiving entity and selects the format for the copy. The result is
    // handed back unchecked, because some tests want a failure code.
    World *previous = GWorld;
    GWorld = &receiverWorld;
    const int32_t type = entity.GetNMType(cls);
    std::unique_ptr<NetworkMessage> copy = CreateNetworkMessage(type);
    CopyItems(type, message, *copy);
    NetworkMessageContext context(copy.get(), GetNetworkMessageFormat(type), cls, false);
    const int32_t result = entity.TransferMsg(context);
    GWorld = previous;
    return result;
  }
  int32_t SendAndReceive(NetworkMessageClass cls = NMCUpdateGeneric) {
    std::unique_ptr<NetworkMessage> message = Send(*sender, cls);
    return Receive(*receiver, *message, cls);
  }
  // The nested weapons message of an update.
  static NetworkMessageUpdateEntityAIWeapons &WeaponsOf(NetworkMessage &update) {
    // Returns a reference into the message, so edits made through it are what the receiver gets.
    // The update must be a full generic one with its weapons message present: a message of another
    // class makes the cast throw, and an absent one must not be dereferenced.
    return dynamic_cast<NetworkMessageUpdateEntityAIWeapons &>(
        *dynamic_cast<NetworkMessageUpdateVehicleAIFull &>(update).weapons.message);
  }
  static NetworkMessageMagazine &MagazineOf(NetworkMessageUpdateEntityAIWeapons &weapons, int index) {
    return dynamic_cast<NetworkMessageMagazine &>(*weapons.magazines[index].message);
  }
  // The receiver's crew member: a person of the driver brain, local or
  // not.
  void GiveReceiverCrew(bool local) {
    // Locality is set on the person and not on the vehicle, which stays remote in both variants.
    // This separates "the crew is played here" from "the entity is owned here" when an update
    // comes in.
    crew = new Person(nullptr, type, CreateObjectId{});
    crew->SetLocal(local);
    crewBrain = new AIBrain();
    crewBrain->SetPerson(crew);
    crew->SetBrain(crewBrain);
    receiver->SetCrewBrains(nullptr, crewBrain, nullptr);
  }
  // A target entity known to both machines under the network id.
  EntityAI *Mark(NetworkId id, const Vector3P &position = Vector3P(0, 0, 0)) {
    // One object stands for the target on both machines, since there is a single network double.
    // The returned pointer stays valid until TearDown clears the marks.
    marks.push_back(new EntityAI(nullptr, type, CreateObjectId{}));
    marks.back()->SetNetworkId(id);
    marks.back()->SetPosition(position);
    network.objects.push_back({id, marks.back().GetRef()});
    return marks.back();
  }

  // Members are destroyed in reverse order, so the engine scope, the captured lines and the
  // network double outlive the worlds and all references declared below them.
  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  WireNetwork network;
  NetWorld senderWorld, receiverWorld;
  Ref<EntityAITypePlain> type;
  Ref<Armed> sender, receiver;
  Ref<AIGroup> group;
  Ref<NetBrain> commander;
  Ref<Person> crew;
  Ref<AIBrain> crewBrain;
  std::vector<Ref<EntityAI>> marks;
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

// ---- types and formats ----

TEST_F(EntityAINetworkTest, MessageTypesByClass) {
  Ref<EntityAI> plain = new EntityAI(nullptr, type, CreateObjectId{});
  const int32_t classes[] = {NMCUpdateGeneric, NMCUpdateDamage, NMCCreate, NMCUpdatePosition};
  // The two kinds of entity differ in the generic update alone, 91 against 92. Damage, creation
  // and position use the same message types for both.
  const int32_t ai[] = {91, 121, 65, 67}, full[] = {92, 121, 65, 67};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(plain->GetNMType(classes[i]), ai[i]) << classes[i];
    EXPECT_EQ(sender->GetNMType(classes[i]), full[i]) << classes[i];
  }
  // The weapons state travels nested as 167.
  const NetworkMessageFormat *update = GetNetworkMessageFormat(92);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ((*update)[update->FindItem("weapons")].nestedType, 167);
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  auto &full92 = dynamic_cast<NetworkMessageUpdateVehicleAIFull &>(*message);
  EXPECT_EQ(full92.weapons.type, 167);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateEntityAIWeapons *>(full92.weapons.message.get()), nullptr);
}

TEST_F(EntityAINetworkTest, FormatsAppendTheirItemsToTheBase) {
  struct Item {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
    int32_t errorType;
    float coef;
    int32_t nested;
  };
  struct Format {
    int32_t type, base;
    // The base column chains the formats. If 66 has n items, 91 must have n + 2 and 92, which
    // builds on 91, n + 4. A base of 0 means that the format starts from nothing. The coefficients
    // listed here, such as 10 for the light and 10000 for the dead flag, come back as error
    // amounts in the error tests.
    std::vector<Item> items;
  } formats[] = {
      {91, 66, {{"pilotLight", NDTBool, NCTNone, 1, 10, 0}, {"supply", NDTObjectOrNull, NCTNone, 2, 1, 145}}},
      {92, 91, {{"fireTarget", NDTRef, NCTNone, 1, 100, 0}, {"weapons", NDTObject, NCTNone, 2, 1, 167}}},
      {121, 215, {{"isDead", NDTBool, NCTNone, 1, 10000, 0}}},
      {167,
       0,
       {{"initialUpdate", NDTBool, NCTNone, 0, 0, 0},
        {"currentWeapon", NDTInteger, NCTDefault, 1, 100, 0},
        {"weapons", NDTStringArray, NCTDefault, 1, 100, 0},
        {"magazines", NDTObjectArray, NCTNone, 6, 1, 110},
        {"magazineSlots", NDTIntArray, NCTDefault, 1, 100, 0}}},
  };
  for (const Format &f : formats) {
    SCOPED_TRACE(f.type);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(f.type);
    ASSERT_NE(format, nullptr);
    int base = 0;
    if (f.base) {
      const NetworkMessageFormat *baseFormat = GetNetworkMessageFormat(f.base);
      ASSERT_NE(baseFormat, nullptr);
      base = baseFormat->Size();
      for (int i = 0; i < base; ++i) EXPECT_EQ((*format)[i].name, (*baseFormat)[i].name) << i;
    }
    // Fatal on purpose: the loop below indexes past the base items, and a shorter format would be
    // read beyond its end.
    ASSERT_EQ(format->Size(), base + int(f.items.size()));
    for (size_t i = 0; i < f.items.size(); ++i) {
      const NetworkFormatItem &item = (*format)[base + int(i)];
      const Item &want = f.items[i];
      EXPECT_STREQ(item.name.Data(), want.name);
      EXPECT_EQ(item.type, want.type) << want.name;
      EXPECT_EQ(item.compression, want.compression) << want.name;
      EXPECT_EQ(item.errorType, want.errorType) << want.name;
      EXPECT_EQ(item.errorCoef, want.coef) << want.name;
      EXPECT_EQ(item.nestedType, want.nested) << want.name;
      EXPECT_TRUE(item.member) << want.name;
    }
  }
  // Defaults: false, 0, the null id, empty arrays, absent nested messages.
  std::unique_ptr<NetworkMessage> weapons = CreateNetworkMessage(167);
  auto &w = dynamic_cast<NetworkMessageUpdateEntityAIWeapons &>(*weapons);
  EXPECT_FALSE(w.initialUpdate);
  EXPECT_EQ(w.currentWeapon, 0);
  // Sizes cannot be negative, so a sum of zero means that all three arrays are empty.
  EXPECT_EQ(w.weapons.Size() + w.magazines.Size() + w.magazineSlots.Size(), 0);
  std::unique_ptr<NetworkMessage> update = CreateNetworkMessage(92);
  auto &u = dynamic_cast<NetworkMessageUpdateVehicleAIFull &>(*update);
  EXPECT_FALSE(u.pilotLight);
  EXPECT_EQ(u.supply.type, 145);
  EXPECT_EQ(u.supply.message, nullptr);
  EXPECT_EQ(u.fireTarget, NetworkId{});
  EXPECT_EQ(u.weapons.type, 167);
  EXPECT_FALSE(dynamic_cast<NetworkMessageUpdateDamageVehicleAI &>(*CreateNetworkMessage(121)).isDead);
}

// ---- round trips ----

TEST_F(EntityAINetworkTest, UpdateAndDamageCarryTheLightAndTheDeadFlag) {
  // Both flags are set before anything is sent, yet the generic update turns on the receiver's
  // light alone. The dead flag arrives with the damage message and not earlier, so the two
  // transfers must stay in this order for the check in between to mean anything.
  sender->SetLightOn(true);
  sender->SetDead(true);
  std::unique_ptr<NetworkMessage> update = Send(*sender, NMCUpdateGeneric);
  EXPECT_EQ(dynamic_cast<NetworkMessageUpdateVehicleAI &>(*update).supply.message, nullptr);
  ASSERT_EQ(Receive(*receiver, *update, NMCUpdateGeneric), TMOK);
  EXPECT_TRUE(receiver->IsLightOn());
  EXPECT_FALSE(receiver->IsDead());
  ASSERT_EQ(SendAndReceive(NMCUpdateDamage), TMOK);
  EXPECT_TRUE(receiver->IsDead());
}

TEST_F(EntityAINetworkTest, TheWeaponsStateArrivesWhole) {
  Mark({5, 9});
  ASSERT_EQ(SendAndReceive(), TMOK);
  const WeaponsState &state = receiver->GetWeaponsState();
  ASSERT_EQ(state._weapons.Size(), 2);
  EXPECT_EQ(state._weapons[0]->GetName(), RString("Rifle"));
  EXPECT_EQ(state._weapons[1]->GetName(), RString("Launcher"));
  ASSERT_EQ(state._magazines.Size(), 2);
  const int want[][3] = {{2, 7, 30}, {2, 8, 1}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(state._magazines[i]->_creator, want[i][0]);
    EXPECT_EQ(state._magazines[i]->_id, want[i][1]);
    EXPECT_EQ(state._magazines[i]->GetAmmo(), want[i][2]);
  }
  // The receiver began with no weapons, so these slots exist because the names in the message were
  // applied. The indices 0, 0, 1 must then lead to the receiver's own magazine objects, which is
  // why pointers are compared and not ids.
  ASSERT_EQ(state.CountSlots(), 3);
  const int slots[] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.GetSlot(i)._magazine, state._magazines[slots[i]]) << i;
  EXPECT_EQ(state._currentWeapon, 1);
  // The receiver's state now matches the message it took.
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  // An error of zero covers the selection, the names, the magazines with their rounds, and the
  // slots in one go. A received state that still differed would look outdated right after an
  // update.
  EXPECT_FLOAT_EQ(receiver->GetWeaponsState().CalculateError(WeaponsOf(*message)), 0.0f);
}

// ---- the fire target ----

TEST_F(EntityAINetworkTest, TheFireTargetTravelsAsTheObjectsNetworkId) {
  EntityAI *mark = Mark({3, 4}, Vector3P(10, 0, 20));
  // The commander is needed just to make the record. It is taken off the sender again before
  // sending, and the id is still written, so the sender gets it from the record's object and needs
  // no brain for it.
  sender->SetCrewBrains(commander, nullptr, nullptr);
  Target *known = commander->AddTarget(mark, 1, 1, 0);
  sender->GetWeaponsState()._fire._fireTarget = known;
  sender->SetCrewBrains(nullptr, nullptr, nullptr);
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  EXPECT_EQ(dynamic_cast<NetworkMessageUpdateVehicleAIFull &>(*message).fireTarget, (NetworkId{3, 4}));
  commander->added.clear();

  struct Case {
    const char *what;
    NetworkId id;
    bool withCommander, knownBefore;
    bool hasTarget;
    size_t added;
  } cases[] = {
      {"a known object gives its record", {3, 4}, true, true, true, 0},
      {"an unknown object gets a record added", {3, 4}, true, false, true, 1},
      {"the null reference", {0, 0}, true, true, false, 0},
      {"an object missing on the receiver", {7, 7}, true, true, false, 0},
      {"no commanding brain", {3, 4}, false, true, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty target list, because a record left by the case before would
    // turn the unknown object into a known one.
    group->GetTargetList().Clear();
    commander->added.clear();
    Target *record = c.knownBefore ? commander->AddTarget(mark, 1, 1, 0) : nullptr;
    // Drops the entry that preparing the known record may have made, so the count below covers the
    // receipt alone.
    commander->added.clear();
    receiver->SetCrewBrains(c.withCommander ? commander.GetRef() : nullptr, nullptr, nullptr);
    dynamic_cast<NetworkMessageUpdateVehicleAIFull &>(*message).fireTarget = c.id;
    ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
    Target *fire = receiver->GetWeaponsState()._fire._fireTarget.GetLink();
    EXPECT_EQ(fire != nullptr, c.hasTarget);
    if (c.hasTarget) {
      EXPECT_EQ(fire->GetObject(), mark);
      if (record) {
        // A known object must give back the very same record, not a second one for the same
        // object.
        EXPECT_EQ(fire, record);
      }
    }
    ASSERT_EQ(commander->added.size(), c.added);
    if (c.added) {
      // The record made on receipt has accuracy and side accuracy 4, no delay, no given position,
      // position error 0 and a timeout of 1e10.
      EXPECT_EQ(commander->added[0], (std::vector<float>{4.0f, 4.0f, 0, 0, 0, 1e10f}));
    }
  }
}

TEST_F(EntityAINetworkTest, AChangedTargetTellsTheUIOnlyForTheCameraGunner) {
  EntityAI *mark = Mark({3, 4});
  Target *record = commander->AddTarget(mark, 1, 1, 0);
  sender->GetWeaponsState()._fire._fireTarget = record;
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  Ref<AIBrain> gunner = new AIBrain();
  // The commander supplies the target record and the gunner decides whether the UI is told, so
  // both seats are filled. In the first receipt the target does change, but no camera brain is set
  // and the count stays 0.
  receiver->SetCrewBrains(commander, nullptr, gunner);
  ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(receiverWorld.ui->FireTargetChanges(), 0);
  // Without this reset the next receipt would bring the target that is already set, which is no
  // change, and the UI would not be told even with the gunner on camera.
  receiver->GetWeaponsState()._fire._fireTarget = nullptr;
  receiverWorld.cameraBrain = gunner;
  ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(receiverWorld.ui->FireTargetChanges(), 1);
  // The same target again is no change.
  ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(receiverWorld.ui->FireTargetChanges(), 1);
  receiverWorld.cameraBrain = nullptr;
  receiver->SetCrewBrains(nullptr, nullptr, nullptr);
}

TEST_F(EntityAINetworkTest, ARemoteCommandersRecordTakesThePlaceOfTheObject) {
  EntityAI *mark = Mark({3, 4}, Vector3P(10, 0, 20));
  Target *record = commander->AddTarget(mark, 1, 1, 0);
  // The object moves after the record was made, so the two positions differ: the record says 10,
  // the object 50. With a local commander the record keeps its own 10; once the commander is
  // remote the record takes over 50 and 60 from the object.
  mark->SetPosition(Vector3P(50, 0, 60));
  sender->GetWeaponsState()._fire._fireTarget = record;
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  receiver->SetCrewBrains(commander, nullptr, nullptr);
  ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
  EXPECT_FLOAT_EQ(record->GetPosition().X(), 10.0f);
  commander->SetAILocal(false);
  ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
  EXPECT_FLOAT_EQ(record->GetPosition().X(), 50.0f);
  EXPECT_FLOAT_EQ(record->GetPosition().Z(), 60.0f);
}

// ---- magazines, slots and weapons from a peer ----

TEST_F(EntityAINetworkTest, ARegularUpdateWhereTheCrewIsLocalMergesMagazinesByIdentity) {
  // The first update runs without a crew and gives the receiver its own A and B. The local crew
  // comes afterwards, so the second update meets existing magazines that it has to merge and not
  // replace.
  ASSERT_EQ(SendAndReceive(), TMOK);
  GiveReceiverCrew(true);
  WeaponsState &state = receiver->GetWeaponsState();
  Magazine *a = state._magazines[0], *b = state._magazines[1];
  a->_reload = 0.25f;
  b->_reload = 0.75f;
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  NetworkMessageUpdateEntityAIWeapons &weapons = WeaponsOf(*message);
  // B then A, with other rounds and bursts and another reload timer, and a
  // new magazine C; the slots name only C.
  std::swap(weapons.magazines[0], weapons.magazines[1]);
  MagazineOf(weapons, 0).ammo = 0;
  MagazineOf(weapons, 1).ammo = 25;
  MagazineOf(weapons, 1).burstLeft = 3;
  MagazineOf(weapons, 1).reload = 0.5f;
  NetworkNestedMessage c{NMTMagazine, CreateNetworkMessage(NMTMagazine)};
  auto &cData = dynamic_cast<NetworkMessageMagazine &>(*c.message);
  cData.type = "MagC";
  cData.creator = 3;
  cData.id = 1;
  cData.ammo = 4;
  cData.reload = 0.125f;
  cData.reloadDuration = 2;
  cData.reloadMagazine = 1.5f;
  cData.reloadMagazineTotal = 3;
  weapons.magazines.Add(c);
  // The message now has a single slot index, 2, meaning C. Had the slots been applied, slot 0
  // would no longer hold A, so the checks on slots 0 and 2 further down show that they were left
  // alone.
  weapons.magazineSlots = AutoArray<int>();
  weapons.magazineSlots.Add(2);
  ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);

  ASSERT_EQ(state._magazines.Size(), 3);
  // The order follows the message, B, A, C, but the first two are the objects the receiver already
  // had, found by creator and id.
  EXPECT_EQ(state._magazines[0].GetRef(), b);
  EXPECT_EQ(state._magazines[1].GetRef(), a);
  EXPECT_EQ(b->GetAmmo(), 0);
  EXPECT_EQ(a->GetAmmo(), 25);
  EXPECT_EQ(a->_burstLeft, 3);
  // Rounds and burst are taken from the message, 25 and 3, but the reload timer of a known
  // magazine keeps the local value: 0.25 stays although 0.5 was sent. A magazine new to the
  // receiver has no local timer and takes all its timers from the message, as the checks on C
  // show.
  EXPECT_FLOAT_EQ(a->_reload, 0.25f);
  EXPECT_FLOAT_EQ(b->_reload, 0.75f);
  const Magazine *made = state._magazines[2];
  EXPECT_EQ(made->_creator, 3);
  EXPECT_EQ(made->_id, 1);
  EXPECT_EQ(made->GetAmmo(), 4);
  EXPECT_EQ(made->GetType()->GetName(), RString("MagC"));
  EXPECT_FLOAT_EQ(made->_reload, 0.125f);
  EXPECT_FLOAT_EQ(made->_reloadDuration, 2.0f);
  EXPECT_FLOAT_EQ(made->_reloadMagazine, 1.5f);
  EXPECT_FLOAT_EQ(made->_reloadMagazineTotal, 3.0f);
  // The slots were not touched.
  EXPECT_EQ(state.GetSlot(0)._magazine.GetRef(), a);
  EXPECT_EQ(state.GetSlot(2)._magazine.GetRef(), b);
  EXPECT_FALSE(lines.Has("Magazines with equal ids and different type"));

  // The same identity with another type is reported; the old one stays.
  MagazineOf(weapons, 0).type = "MagC";
  ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
  EXPECT_TRUE(lines.Has("Magazines with equal ids and different type"));
  EXPECT_EQ(state._magazines[0].GetRef(), b);
}

TEST_F(EntityAINetworkTest, MagazinesAreReplacedAndSlotsAppliedUnlessTheCrewIsLocal) {
  struct Case {
    const char *what;
    int crew; // 0 none, 1 local, 2 remote
    bool initial;
    int32_t clientState;
    bool replaced;
  } cases[] = {
      {"regular update, local crew", 1, false, 10, false},
      {"initial update", 1, true, 10, true},
      {"no crew", 0, false, 10, true},
      {"remote crew", 2, false, 10, true},
      {"game still loading", 1, false, 7, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The new receiver holds magazines with the same identities as the sender's, 2:7 and 2:8. Ids
    // and rounds cannot tell merging from replacing here, so the test compares the object with the
    // one kept in oldA.
    receiver = MakeArmed(true);
    receiver->SetLocal(false);
    if (c.crew) GiveReceiverCrew(c.crew == 1);
    Magazine *oldA = receiver->GetWeaponsState()._magazines[0];
    network.clientState = c.clientState;
    std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric, c.initial);
    EXPECT_EQ(WeaponsOf(*message).initialUpdate, c.initial);
    // Makes it visible whether the slots were applied. Untouched, slot 2 still holds B; applied,
    // it is offered A, the launcher refuses, a line is reported and the slot ends up empty.
    WeaponsOf(*message).magazineSlots[2] = 0; // the launcher's slot asks for A
    ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
    const WeaponsState &state = receiver->GetWeaponsState();
    EXPECT_EQ(state._magazines[0].GetRef() != oldA, c.replaced);
    // A launcher cannot take A: applied slots leave it empty.
    EXPECT_EQ(state.GetSlot(2)._magazine.GetRef() == nullptr, c.replaced);
    EXPECT_EQ(lines.Has("Cannot use magazine MagA in muzzle Launcher"), c.replaced);
    lines.lines.clear();
    network.clientState = 10;
    // The person and brain are separated before the next case, which may have no crew at all or
    // one with the other locality.
    if (crew) crew->SetBrain(nullptr);
    crew = nullptr;
  }
}

TEST_F(EntityAINetworkTest, BadSlotIndicesAndShortSlotArraysLeaveSlotsEmpty) {
  ASSERT_EQ(SendAndReceive(), TMOK);
  struct Case {
    const char *what;
    // There are two magazines, so the valid indices are 0 and 1. For {5, 0, 1} slot 0 becomes
    // empty while slot 1 still gets A, although both belong to the rifle: each index is applied to
    // its own slot. A short array empties the slots it does not reach, a long one has its surplus
    // ignored, and both report the length mismatch.
    std::vector<int> slots;
    std::vector<int> want; // magazine index per slot, -1 empty
    bool mismatch;
  } cases[] = {
      {"index beyond the magazines", {5, 0, 1}, {-1, 0, 1}, false},
      {"a negative index", {-7, 0, 1}, {-1, 0, 1}, false},
      {"two indices for three slots", {0, 0}, {0, 0, -1}, true},
      {"four indices for three slots", {0, 0, 1, 1}, {0, 0, 1}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
    AutoArray<int> slots;
    for (int index : c.slots) slots.Add(index);
    WeaponsOf(*message).magazineSlots = slots;
    ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
    const WeaponsState &state = receiver->GetWeaponsState();
    for (int i = 0; i < 3; ++i) {
      // Must be looked up after the receipt. There is no crew here, so the update replaces the
      // magazines, and pointers taken earlier would not match.
      const Magazine *want = c.want[size_t(i)] < 0 ? nullptr : state._magazines[c.want[size_t(i)]].GetRef();
      EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), want) << i;
    }
    EXPECT_EQ(lines.Has("m == n"), c.mismatch);
    lines.lines.clear();
  }
}

TEST_F(EntityAINetworkTest, WeaponsChangeOnlyForOtherNamesAndUnknownNamesAddNothing) {
  ASSERT_EQ(SendAndReceive(), TMOK);
  struct Case {
    const char *what;
    std::vector<const char *> names;
    std::vector<const char *> want;
    bool kept;
  } cases[] = {
      {"the same names in other case", {"rifle", "LAUNCHER"}, {"Rifle", "Launcher"}, true},
      {"one weapon", {"Rifle"}, {"Rifle"}, false},
      {"a name the bank does not know", {"Rifle", "NoSuchGun"}, {"Rifle"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new receiver for each case, since the cases that change the weapons would otherwise leave
    // a reduced set for the next one.
    receiver = MakeArmed(true);
    const Ref<WeaponType> first = receiver->GetWeaponsState()._weapons[0];
    std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
    AutoArray<RString> names;
    for (const char *name : c.names) names.Add(RString(name));
    WeaponsOf(*message).weapons = names;
    ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
    const WeaponsState &state = receiver->GetWeaponsState();
    ASSERT_EQ(state._weapons.Size(), int(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(state._weapons[int(i)]->GetName(), RString(c.want[i]));
    if (c.kept) {
      EXPECT_EQ(state._weapons[0].GetRef(), first.GetRef());
      EXPECT_EQ(state.CountSlots(), 3);
    } else {
      // Rifle alone has two slots, one per mode; the launcher's third slot went with it. The
      // unknown name leaves neither a weapon nor a slot behind.
      EXPECT_EQ(state.CountSlots(), 2);
    }
  }
}

TEST_F(EntityAINetworkTest, ASelectionOutsideTheSlotsIsStoredAsNoneAndTheCameraUnitChoosesAgain) {
  ASSERT_EQ(SendAndReceive(), TMOK);
  GiveReceiverCrew(true);
  // The brain on camera must also sit in the receiver for a new choice to be made for that
  // vehicle.
  crewBrain->SetInVehicle(receiver.GetRef());
  struct Case {
    int32_t sent, stored;
    bool camera;
    int choices;
  } cases[] = {{9, -1, true, 1}, {3, -1, true, 1}, {-5, -1, true, 1}, {2, 2, true, 0}, {-1, -1, true, 1},
               {9, -1, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sent);
    receiverWorld.cameraBrain = c.camera ? crewBrain.GetRef() : nullptr;
    // The counter runs on over all cases, so the difference is what one receipt added.
    const int before = receiverWorld.ui->WeaponChoices();
    std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
    WeaponsOf(*message).currentWeapon = c.sent;
    ASSERT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMOK);
    EXPECT_EQ(receiver->GetWeaponsState()._currentWeapon, c.stored);
    EXPECT_EQ(receiverWorld.ui->WeaponChoices() - before, c.choices);
    if (c.choices) {
      EXPECT_EQ(receiverWorld.ui->WeaponChoiceFor(), receiver.GetRef());
    }
  }
  receiverWorld.cameraBrain = nullptr;
  crewBrain->SetInVehicle(nullptr);
}

// ---- errors ----

TEST_F(EntityAINetworkTest, TheEntitysErrorAgainstTheLastMessage) {
  EntityAI *mark = Mark({3, 4});
  struct Case {
    const char *what;
    NetworkMessageClass cls;
    void (*change)(Armed &);
    float added;
  } cases[] = {
      {"pilot light", NMCUpdateGeneric, [](Armed &e) { e.SetLightOn(true); }, 10},
      {"dead flag", NMCUpdateDamage, [](Armed &e) { e.SetDead(true); }, 10000},
      {"fire target", NMCUpdateGeneric,
       [](Armed &e) { e.GetWeaponsState()._fire._fireTarget = nullptr; }, 100},
      {"current weapon", NMCUpdateGeneric, [](Armed &e) { e.GetWeaponsState()._currentWeapon = 0; },
       100},
      {"a weapon name", NMCUpdateGeneric,
       [](Armed &e) { e.GetWeaponsState()._weapons[1] = WeaponTypes().New("Rifle"); }, 100},
      {"magazine count", NMCUpdateGeneric,
       [](Armed &e) { e.GetWeaponsState()._magazines.Delete(1); }, 100 + 100},
      {"an id at an index", NMCUpdateGeneric, [](Armed &e) { e.GetWeaponsState()._magazines[1]->_id = 9; },
       100},
      {"a creator at an index", NMCUpdateGeneric,
       [](Armed &e) { e.GetWeaponsState()._magazines[0]->_creator = 4; }, 100},
      {"only A's rounds, 30 to 25", NMCUpdateGeneric,
       [](Armed &e) { e.GetWeaponsState()._magazines[0]->SetAmmo(25); }, 0.5f},
      {"a slot's magazine", NMCUpdateGeneric,
       [](Armed &e) { e.GetWeaponsState().GetSlot(2)._magazine = e.GetWeaponsState()._magazines[0]; },
       100},
  };
  sender->SetCrewBrains(commander, nullptr, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages the state it tests, so the sender is made anew, and the message is taken
    // before the change. The error starts at zero and what follows comes from the one change
    // alone.
    sender = MakeArmed(true);
    sender->GetWeaponsState()._fire._fireTarget = commander->AddTarget(mark, 1, 1, 0);
    std::unique_ptr<NetworkMessage> message = Send(*sender, c.cls);
    // Sent just now: the object part adds no age.
    message->time = Glob().uiTime;
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(sender->GetNMType(c.cls)), c.cls, false);
    const float base = sender->CalculateError(context);
    EXPECT_FLOAT_EQ(base, 0.0f);
    c.change(*sender);
    EXPECT_NEAR(sender->CalculateError(context) - base, c.added, 1e-4f);
    sender->GetWeaponsState()._fire._fireTarget = nullptr;
  }
  // An index at or beyond the magazine count differs from any slot.
  sender = MakeArmed(true);
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  // There are two magazines, so index 2 names none. Slot 2 holds magazine 1, and the difference
  // counts the same flat 100 as a wrong but valid index.
  WeaponsOf(*message).magazineSlots[2] = 2;
  EXPECT_FLOAT_EQ(sender->GetWeaponsState().CalculateError(WeaponsOf(*message)), 100.0f);
}

TEST_F(EntityAINetworkTest, ErrorsBetweenTwoMessages) {
  struct Case {
    const char *what;
    NetworkMessageClass cls;
    void (*change)(NetworkMessage &);
    float added;
  } cases[] = {
      {"pilot light", NMCUpdateGeneric,
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageUpdateVehicleAI &>(m).pilotLight = true; }, 10},
      {"dead flag", NMCUpdateDamage,
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageUpdateDamageVehicleAI &>(m).isDead = true; }, 10000},
      {"fire target id", NMCUpdateGeneric,
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageUpdateVehicleAIFull &>(m).fireTarget = {0, 1}; }, 100},
      {"current weapon", NMCUpdateGeneric, [](NetworkMessage &m) { WeaponsOf(m).currentWeapon = 2; }, 100},
      {"a weapon name", NMCUpdateGeneric, [](NetworkMessage &m) { WeaponsOf(m).weapons[0] = "Other"; }, 100},
      {"a weapon name in other case", NMCUpdateGeneric, [](NetworkMessage &m) { WeaponsOf(m).weapons[0] = "RIFLE"; },
       0},
      {"magazine count", NMCUpdateGeneric, [](NetworkMessage &m) { WeaponsOf(m).magazines.Delete(0); }, 100},
      {"one side has a magazine", NMCUpdateGeneric,
       [](NetworkMessage &m) { WeaponsOf(m).magazines[1].message = nullptr; }, 100},
      {"a magazine id", NMCUpdateGeneric, [](NetworkMessage &m) { MagazineOf(WeaponsOf(m), 1).id = 3; }, 100},
      {"rounds 30 to 25", NMCUpdateGeneric, [](NetworkMessage &m) { MagazineOf(WeaponsOf(m), 0).ammo = 25; }, 0.5f},
      {"a slot", NMCUpdateGeneric, [](NetworkMessage &m) { WeaponsOf(m).magazineSlots[1] = 1; }, 100},
      {"slot count", NMCUpdateGeneric, [](NetworkMessage &m) { WeaponsOf(m).magazineSlots.Delete(1); }, 100},
      {"initialUpdate counts nothing", NMCUpdateGeneric, [](NetworkMessage &m) { WeaponsOf(m).initialUpdate = true; },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<NetworkMessage> a = Send(*sender, c.cls);
    std::unique_ptr<NetworkMessage> b = Send(*sender, c.cls);
    EXPECT_FLOAT_EQ(a->CalculateError(*b), 0.0f);
    c.change(*b);
    // Checked in both directions, because the error must not depend on which of the two messages
    // is asked.
    EXPECT_NEAR(b->CalculateError(*a), c.added, 1e-4f);
    EXPECT_NEAR(a->CalculateError(*b), c.added, 1e-4f);
  }
  // The supply on one side only, both absent, and the weapons state's error
  // over a time.
  std::unique_ptr<NetworkMessage> a = Send(*sender, NMCUpdateGeneric);
  std::unique_ptr<NetworkMessage> b = Send(*sender, NMCUpdateGeneric);
  // Up to here the supply was absent on both sides, which is no difference and reports nothing.
  // The case with one magazine missing was silent too, so the line belongs to the supply.
  EXPECT_FALSE(lines.Has("Reference only at one message"));
  // Presence on one side alone already gives the flat 100, so the content of the message does not
  // matter for this check.
  dynamic_cast<NetworkMessageUpdateVehicleAI &>(*b).supply.message = CreateNetworkMessage(NMTUpdateVehicle);
  EXPECT_FLOAT_EQ(b->CalculateError(*a), 100.0f);
  EXPECT_TRUE(lines.Has("Reference only at one message"));
  // The selections now differ, 0 against 1, which would count 100 as a plain error. The error over
  // a time stays 0 all the same.
  WeaponsOf(*b).currentWeapon = 0;
  EXPECT_FLOAT_EQ(WeaponsOf(*b).CalculateErrorDt(WeaponsOf(*a), 5.0f), 0.0f);
}

TEST_F(EntityAINetworkTest, TheSupplyStoreTravelsNestedInTheUpdate) {
  sender->GiveSupply();
  sender->GetSupply()->SetFuelCargo(12);
  sender->GetSupply()->SetAmmoCargo(3);
  std::unique_ptr<NetworkMessage> update = Send(*sender, NMCUpdateGeneric);
  const NetworkNestedMessage &nested = dynamic_cast<NetworkMessageUpdateVehicleAI &>(*update).supply;
  ASSERT_NE(nested.message, nullptr);
  EXPECT_EQ(nested.type, NMTUpdateSupply);
  EXPECT_FLOAT_EQ(dynamic_cast<NetworkMessageUpdateSupply &>(*nested.message).fuelCargo, 12);

  // A receiver without a store ignores it; one with a store takes it, and
  // its error against the message counts the store.
  ASSERT_EQ(Receive(*receiver, *update, NMCUpdateGeneric), TMOK);
  receiver->GiveSupply();
  ASSERT_EQ(Receive(*receiver, *update, NMCUpdateGeneric), TMOK);
  EXPECT_FLOAT_EQ(receiver->GetSupply()->GetFuelCargo(), 12);
  EXPECT_FLOAT_EQ(receiver->GetSupply()->GetAmmoCargo(), 3);
  const int32_t type = receiver->GetNMType(NMCUpdateGeneric);
  NetworkMessageContext context(update.get(), GetNetworkMessageFormat(type), NMCUpdateGeneric, false);
  const float before = receiver->CalculateError(context);
  receiver->GetSupply()->SetFuelCargo(2);
  // Fuel goes from 12 to 2 and those 10 units add 0.01. The difference from the earlier value is
  // taken, so other parts of the error, such as the age of the message, do not matter.
  EXPECT_NEAR(receiver->CalculateError(context) - before, 0.01f, 1e-4f);
}

// ---- failures ----

TEST_F(EntityAINetworkTest, MessagesOfOtherClassesAreReportedAndTheTransferGoesOn) {
  struct Case {
    int32_t messageType, formatType;
    NetworkMessageClass cls;
    const char *expression;
  } cases[] = {
      {NMTUpdateVehicle, NMTUpdateVehicleAI, NMCUpdateGeneric,
       "dynamic_cast<NetworkMessageUpdateVehicleAI *>(ctx.GetNetworkMessage())"},
      {NMTUpdateVehicleAI, NMTUpdateVehicleAIFull, NMCUpdateGeneric,
       "dynamic_cast<NetworkMessageUpdateVehicleAIFull *>(ctx.GetNetworkMessage())"},
      {NMTUpdateDamageVehicle, NMTUpdateDamageVehicleAI, NMCUpdateDamage,
       "dynamic_cast<NetworkMessageUpdateDamageVehicleAI *>(ctx.GetNetworkMessage())"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(c.messageType);
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(c.formatType), c.cls, false);
    // Called directly and not through Receive, which would create a message of the entity's own
    // type and so remove the mismatch.
    EXPECT_EQ(receiver->TransferMsg(context), TMOK);
    EXPECT_TRUE(lines.Has(c.expression));
    lines.lines.clear();
  }
  std::unique_ptr<NetworkMessage> wrong = CreateNetworkMessage(NMTMagazine);
  NetworkMessageContext context(wrong.get(), GetNetworkMessageFormat(NMTUpdateEntityAIWeapons), NMCCreate, false);
  // The weapons state behaves the same when it is handed a foreign message itself: it reports the
  // cast and returns TMOK, unlike the nested failures in the next test.
  EXPECT_EQ(receiver->GetWeaponsState().TransferMsg(context, receiver, nullptr), TMOK);
  EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageUpdateEntityAIWeapons *>(ctx.GetNetworkMessage())"));
}

TEST_F(EntityAINetworkTest, ANestedFailureEndsTheTransferAndLeavesTheStateAsItWas) {
  std::unique_ptr<NetworkMessage> message = Send(*sender, NMCUpdateGeneric);
  // A magazine element of another message type.
  WeaponsOf(*message).magazines[1] = NetworkNestedMessage{NMTUpdateVehicle, CreateNetworkMessage(NMTUpdateVehicle)};
  EXPECT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMBadValue);
  EXPECT_EQ(receiver->GetWeaponsState()._magazines.Size(), 0);
  // A weapons item that carries no message.
  dynamic_cast<NetworkMessageUpdateVehicleAIFull &>(*message).weapons.message = nullptr;
  EXPECT_EQ(Receive(*receiver, *message, NMCUpdateGeneric), TMBadValue);
  // Also covers the first receipt, whose weapon names were valid: they must not have been applied
  // before the magazines failed.
  EXPECT_EQ(receiver->GetWeaponsState()._weapons.Size(), 0);
}

} // namespace ainettest
