// The person: a new person's state, the brain and its role updates, the
// player and its identity, the collision grace, impact damage, the brain's
// update message (93) through an in-process round trip, the save game, the
// crew, turret and optics answers, the weapons operations and the team
// switch of a dead player.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/archiveText.hpp"

namespace persontest {

// The entries link up by name: Rifle names Mag as its magazine and Mag names Round as its
// ammunition, so a test can build a loaded weapon with two calls by name and one attach. The
// renegadeLimit of -2000 is the value RenegadeAndManualControl expects back once a centre exists,
// so changing it here means changing the bounds there.
const char *const PersonConfig = R"(
class CfgExperience { renegadeLimit = -2000; };
class CfgVehicles { class Soldier { scope = 1; simulation = "soldier"; AI_TYPE_KEYS; }; };
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 5; }; };
class CfgMagazines { class Mag { count = 30; ammo = "Round"; }; };
class CfgWeapons {
  class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"Mag"}; modes[] = {"this"}; showToPlayer = 1; };
};
)";

// A person type of "armor" 4.
class PersonType : public EntityAIType {
public:
  // The base gets an empty config entry, so the values the tests depend on are set by hand.
  // _invArmor has to stay the inverse of _armor: 1 / 4 = 0.25.
  PersonType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _armor = 4;
    _invArmor = 0.25f;
  }
  bool IsAbstract() const override { return false; }
};

// A person that counts what the identity and face operations were given
// and records the hits its damage gets.
class TestPerson : public Person {
public:
  using Person::Person;
  // Does not call Person's version, so the counter is the only effect. Tests use it to tell a real
  // change of player from a repeated one.
  void ApplyIdentity() override { ++identities; }
  // Face and player name are joined with a bar, so "Face01|" means the face came with an empty
  // player name.
  void SetFace(const RString &face, const RString &player) override {
    faces.push_back(std::string(face.Data()) + "|" + player.Data());
  }
  void SetGlasses(const RString &glasses) override { glassesSet.push_back(glasses.Data()); }
  // The hit is recorded and not passed on to the base, so the tests read the raw value and radius
  // that HitBy worked out. The result, ammunition and direction are dropped.
  void DirectHit(DamageResult &result, const Vector3P &position, float value, float radius, const RString &ammo,
                 const Vector3P &direction) override {
    hits.push_back({value, radius});
    hitPositions.push_back(position);
  }
  int identities = 0;
  std::vector<std::string> faces, glassesSet;
  std::vector<std::pair<float, float>> hits;
  std::vector<Vector3P> hitPositions;
};

// A brain that counts the voices it was given.
class TestUnit : public AIUnit {
public:
  using AIUnit::AIUnit;
  // Unlike the recorders in TestPerson, this one still calls the base, because the identity test
  // also reads the speaker's name and pitch back from the unit.
  void SetSpeaker(const RString &speaker, float pitch) override {
    ++speakers;
    AIUnit::SetSpeaker(speaker, pitch);
  }
  int speakers = 0;
};

// The network manager as the person reaches it: recorded role states and
// created commands, a table of identities and the local player's id.
class RecordingNetwork : public NetworkManager {
public:
  // _previous is declared last, so it is initialised after the recording containers, and the
  // manager is installed only when they are ready to be written to. The destructor puts the old
  // manager back before those containers are destroyed.
  RecordingNetwork() : _previous(SetInstance(this)) {}
  ~RecordingNetwork() override { SetInstance(_previous); }
  void SetRoleLifeState(int32_t role, int32_t state) override { roles.push_back({role, state}); }
  // Unknown ids give null. The pointer leads into the map; a std::map entry keeps its address when
  // others are added, so it stays valid until that entry is erased.
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    const auto found = identities.find(player);
    return found == identities.end() ? nullptr : &found->second;
  }
  // Plain pointers are stored, without ownership. They serve for comparison while the test still
  // holds the subgroups.
  void CreateCommand(AISubgroup *subgroup, Command *command) override { commands.push_back({subgroup, command}); }
  int32_t GetPlayer() const override { return localPlayer; }
  std::vector<std::pair<int32_t, int32_t>> roles;
  std::map<int32_t, PlayerIdentity> identities;
  std::vector<std::pair<AISubgroup *, Command *>> commands;
  int32_t localPlayer = 0;

private:
  NetworkManager *_previous;
};

// Shared setup for the person tests: it fixes the global clock, loads the configuration, and
// provides one type, one model, a world and a recording network manager. The clock, the experience
// limit and the weapon and magazine banks are global, so TearDown has to reset them or one test
// would leak into the next.
class PersonTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    // Tests count from this time: a new person's grace ends at 1000, and a grace of 1 second ends
    // at 2000.
    Glob().time = 1000;
    Use(PersonConfig);
    type = new PersonType();
    model = new LODShapeWithShadow();
    // Mass and inverse mass are set separately and must agree. With 80, an impulse of 400 gives a
    // speed of 400 / 80 = 5, which the impact test relies on.
    model->_mass = 80;
    model->_invMass = 1.0f / 80;
  }
  void TearDown() override {
    // The world lets go of the real player first, before the type and the configuration its person
    // was made from are dropped.
    world.world.SetRealPlayer(nullptr);
    type = nullptr;
    Glob().time = previousTime;
    // Creating an AICenter loads the configured limit into global state. The lowest float puts it
    // where no finite experience lies below it, so no later person counts as a renegade by
    // accident.
    SetExperienceLimit(-std::numeric_limits<float>::max());
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  // The person has no model unless asked for one; only the impact test needs its mass.
  Ref<TestPerson> Make(bool withModel = false) {
    return new TestPerson(withModel ? model.GetRef() : nullptr, type, CreateObjectId{});
  }
  // The unit is given its person but is not made that person's brain; the caller does that with
  // SetBrain. The result is a plain pointer, so the caller has to put it in a Ref or hand it over
  // at once.
  static TestUnit *Unit(Person *person, int role, int lifeState) {
    auto *unit = new TestUnit(person);
    unit->SetPlayerRoleIndex(role);
    unit->SetLifeState(lifeState);
    return unit;
  }

  int32_t previousTime = 0;
  // Declared before the network, so the world is destroyed after it, as members go in reverse
  // order.
  entitytest::WorldScope world;
  RecordingNetwork network;
  Ref<PersonType> type;
  Ref<LODShapeWithShadow> model;
};

// ---- a new person ----

TEST_F(PersonTest, ANewPersonIsAnAIWithoutBrainOrIdentity) {
  Ref<TestPerson> person = Make();
  EXPECT_EQ(person->GetBrain(), nullptr);
  // 1 is the id of a person no player controls; IsPlayer is false for it unless the world names
  // the person as its real player.
  EXPECT_EQ(person->GetRemotePlayer(), 1);
  EXPECT_EQ(person->GetSensorRowID(), -1);
  EXPECT_EQ(person->GetCollisionGraceUntil(), 1000);
  const AIUnitInfo &info = person->GetInfo();
  EXPECT_EQ(info.pitch, 1.0f);
  EXPECT_EQ(info.rank, RankPrivate);
  for (const RString *text : {&info.name, &info.face, &info.glasses, &info.speaker}) EXPECT_EQ(text->GetLength(), 0);
  EXPECT_FALSE(person->IsPlayer());
  world.world.SetRealPlayer(person);
  EXPECT_TRUE(person->IsPlayer());
  for (const ObjectClassToken *token : {&PersonClassToken, &EntityAIFullClassToken, &EntityAIClassToken,
                                        &EntityClassToken, &Object::Token, &NetworkObject::Token})
    EXPECT_TRUE(person->IsKindOf(*token)) << token->name;
  EXPECT_FALSE(person->IsKindOf(TransportClassToken));
  EXPECT_TRUE(person->IsPlacedOnWaterSurface());
  EXPECT_TRUE(person->IsIdentityType("anything"));
  EXPECT_EQ(CastToEntityAIFull(person.GetRef()), person.GetRef());
}

// ---- the brain ----

TEST_F(PersonTest, BrainChangesTellTheRolesLifeStates) {
  Ref<TestPerson> person = Make();
  Ref<TestUnit> a = Unit(person, 3, 0), b = Unit(person, 5, 2);
  // Clears whatever building the two units may have recorded, so the next check sees only what
  // SetBrain sends.
  network.roles.clear();
  person->SetBrain(a);
  EXPECT_EQ(network.roles, (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
  network.roles.clear();
  person->SetBrain(a);
  EXPECT_TRUE(network.roles.empty()) << "the same brain again";
  person->SetBrain(b);
  // A change sends two updates: first the old brain's role with state 1, then the new one's role
  // with its own life state. Unit a had state 0, so the 1 is a fixed value for a role that was
  // left and not a copy of the unit's state.
  EXPECT_EQ(network.roles, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {5, 2}}));
  EXPECT_EQ(person->GetBrain(), b.GetRef());
  network.roles.clear();
  person->SetBrain(nullptr);
  EXPECT_EQ(network.roles, (std::vector<std::pair<int32_t, int32_t>>{{5, 1}}));

  Ref<AIUnit> created = person->CreateUnit();
  EXPECT_EQ(person->GetBrain(), created.GetRef());
  EXPECT_EQ(created->GetPerson(), person.GetRef());
  // The list was not cleared after SetBrain(nullptr), so the one entry is still {5, 1}, and
  // CreateUnit added nothing.
  EXPECT_EQ(network.roles.size(), 1u) << "no role update for a created unit";
  // Every crew accessor answers the person's own brain.
  EXPECT_EQ(person->CommanderUnit(), created.GetRef());
  EXPECT_EQ(person->DriverBrain(), created.GetRef());
  EXPECT_EQ(person->GunnerBrain(), created.GetRef());
  EXPECT_EQ(person->GetCommanderBrain(), created.GetRef());

  person->SetSensorRowID(4);
  person->ResetStatus();
  EXPECT_EQ(person->GetSensorRowID(), -1);
  // CleanUp lets go of the brain. Other tests that create a unit call it at the end for that
  // reason.
  person->CleanUp();
  EXPECT_EQ(person->GetBrain(), nullptr);
}

// ---- the player and its name ----

TEST_F(PersonTest, ThePersonsNameIsThePlayersIdentityOrTheRecords) {
  PlayerIdentity &identity = network.identities[7];
  identity.player = 7;
  identity.name = "Alpha";
  Ref<TestPerson> person = Make();
  person->GetInfo().name = "Recorded";
  struct Case {
    int32_t player;
    const char *name;
  } cases[] = {{1, "Recorded"}, {7, "Alpha"}, {9, "Recorded"}};
  for (const Case &c : cases) {
    person->SetRemotePlayer(c.player);
    EXPECT_STREQ(person->GetPersonName().Data(), c.name) << c.player;
    EXPECT_EQ(person->IsPlayer(), c.player != 1) << c.player;
  }
  // A remote player: another machine's person under a player id.
  struct RemoteCase {
    bool local;
    int32_t player;
    bool remote;
  } remoteCases[] = {{false, 7, true}, {false, 1, false}, {true, 7, false}, {true, 1, false}};
  for (const RemoteCase &c : remoteCases) {
    person->SetLocal(c.local);
    person->SetRemotePlayer(c.player);
    EXPECT_EQ(person->IsRemotePlayer(), c.remote) << c.local << " " << c.player;
  }
  person->SetLocal(true);
  Ref<TestPerson> other = Make();
  other->SetRemotePlayer(7);
  // Setting the same id again must not apply the identity a second time, hence the count of 1
  // below.
  other->SetRemotePlayer(7);
  EXPECT_EQ(other->identities, 1);
  // Negative ids are stored unchanged; nothing clamps them or treats them as "no player".
  other->SetRemotePlayer(std::numeric_limits<int32_t>::min());
  EXPECT_EQ(other->GetRemotePlayer(), std::numeric_limits<int32_t>::min());
}

TEST_F(PersonTest, CollisionGraceIsTheWorldTimeAheadAndStaysInRange) {
  struct Case {
    int32_t now;
    float seconds;
    int32_t until;
  } cases[] = {{1000, 2.0f, 3000},   {1000, 0.0004f, 1000}, {10, 1.5f, 1510},
               {0x7FFFFF00, 5.0f, 0x7FFFFFFF}, {-2147483000, -5.0f, std::numeric_limits<int32_t>::min()}};
  Ref<TestPerson> person = Make();
  for (const Case &c : cases) {
    Glob().time = c.now;
    person->SetCollisionGrace(c.seconds);
    EXPECT_EQ(person->GetCollisionGraceUntil(), c.until) << c.now << " " << c.seconds;
  }
  // A shorter grace replaces a longer one.
  Glob().time = 1000;
  person->SetCollisionGrace(5.0f);
  person->SetCollisionGrace(1.0f);
  EXPECT_EQ(person->GetCollisionGraceUntil(), 2000);
}

// ---- impact damage ----

TEST_F(PersonTest, ImpactDamageFollowsTheSpeedTheImpulseGives) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float impulse;
    bool withModel;
    float damage;  // 0: no hit
  } cases[] = {{400, true, 0.0075f}, {160, true, 0.003f}, {40, true, 0},  {1e6f, true, 5},
               {0, true, 0},         {-400, true, 0},      {nan, true, 0}, {inf, true, 5},
               // without a model the inverse mass is 1: v 5 as well
               {5, false, 0.0075f}};
  for (const Case &c : cases) {
    Ref<TestPerson> person = Make(c.withModel);
    DamageResult result;
    // The point passed in is deliberately not the origin: the recorded position must still be
    // VZero, so the impact point does not reach DirectHit.
    person->HitBy(result, nullptr, c.impulse, Vector3P(3, 4, 5));
    if (c.damage == 0) {
      EXPECT_TRUE(person->hits.empty()) << c.impulse;
      continue;
    }
    ASSERT_EQ(person->hits.size(), 1u) << c.impulse;
    EXPECT_NEAR(person->hits[0].first, c.damage, 1e-6f) << c.impulse;
    EXPECT_EQ(person->hits[0].second, 1.0f) << c.impulse;
    EXPECT_EQ(person->hitPositions[0], VZero) << c.impulse;
  }
}

// ---- message 93 ----

class PersonMessageTest : public PersonTest {
protected:
  static std::unique_ptr<NetworkMessage> Send(Person &from) {
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateVehicleBrain);
    // The last argument sets the direction: true fills the message from the person, and Receive
    // passes false to read it back. Both sides need the same format and message class.
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(NMTUpdateVehicleBrain), NMCUpdateGeneric,
                                  true);
    EXPECT_EQ(from.TransferMsg(context), TMOK);
    return message;
  }
  static int32_t Receive(Person &to, NetworkMessage &message) {
    NetworkMessageContext context(&message, GetNetworkMessageFormat(NMTUpdateVehicleBrain), NMCUpdateGeneric, false);
    return to.TransferMsg(context);
  }
};

TEST_F(PersonMessageTest, TheBrainsFormatEndsWithTheRemotePlayer) {
  const NetworkMessageFormat &format = *GetNetworkMessageFormat(93);
  // The field comes last, after everything format 92 holds, which is why the sizes below differ by
  // exactly one.
  const NetworkFormatItem &item = format[format.Size() - 1];
  EXPECT_STREQ(item.name.Data(), "remotePlayer");
  EXPECT_EQ(item.type, NDTInteger);
  EXPECT_EQ(item.compression, NCTNone);
  EXPECT_EQ(std::get<int32_t>(item.defaultValue), 1);
  EXPECT_EQ(item.errorType, 1);
  EXPECT_FLOAT_EQ(item.errorCoef, 100.0f);
  EXPECT_EQ(format.Size(), GetNetworkMessageFormat(92)->Size() + 1);
  // Only the generic update carries the player id; the other classes must not gain the field.
  for (int32_t messageClass : {NMCCreate, NMCUpdatePosition, NMCUpdateDamage}) {
    NetworkMessageFormat other;
    Person::DefineMessageFormat(messageClass, other);
    EXPECT_LT(other.FindItem("remotePlayer"), 0) << messageClass;
  }
  Ref<TestPerson> person = Make();
  EXPECT_EQ(person->GetNMType(NMCUpdateGeneric), 93);
  EXPECT_EQ(person->GetNMType(NMCUpdatePosition), 67);
  // A freshly created message already holds 1, so one that was never filled does not name a
  // player.
  EXPECT_EQ(dynamic_cast<NetworkMessageUpdateVehicleBrain &>(*CreateNetworkMessage(93)).remotePlayer, 1);
}

TEST_F(PersonMessageTest, TheRealPlayerSendsTheLocalPlayersId) {
  network.localPlayer = 12;
  Ref<TestPerson> person = Make();
  world.world.SetRealPlayer(person);
  auto message = Send(*person);
  // Sending also changes the sender: the local id 12 is stored in the person as well as written to
  // the message.
  EXPECT_EQ(person->GetRemotePlayer(), 12);
  EXPECT_EQ(dynamic_cast<NetworkMessageUpdateVehicleBrain &>(*message).remotePlayer, 12);
}

TEST_F(PersonMessageTest, APlayerTakingTheUnitCreatesTheGroupsUnknownCommands) {
  Ref<TestPerson> owner = Make(), remote = Make();
  // 1 on a person with 1: nothing.
  auto message = Send(*owner);
  EXPECT_EQ(Receive(*remote, *message), TMOK);
  EXPECT_EQ(remote->identities, 0);

  Ref<AIGroup> group = new AIGroup();
  Ref<AISubgroup> first = new AISubgroup, second = new AISubgroup;
  group->AddSubgroup(first);
  group->AddSubgroup(second);
  Command move;
  move._message = Command::Move;
  Command wait;
  wait._message = Command::Wait;
  first->ReceiveCommand(move);
  first->ReceiveCommand(wait);
  second->ReceiveCommand(move);
  // GetTask(1) is used below, so the test stops here if the commands did not stack up as expected.
  ASSERT_EQ(first->StackSize(), 2);
  ASSERT_EQ(second->StackSize(), 1);
  // This command now has a network id and counts as known. The move in the second subgroup and the
  // wait in the first have none, so exactly two creations are expected.
  first->GetTask(0)->SetNetworkId(NetworkId{2, 40});
  Ref<AIUnit> brain = remote->CreateUnit();
  group->AddUnit(brain);

  // The earlier message is reused with only its player field changed, from 1 to 7, so the change
  // of player is what triggers everything below.
  dynamic_cast<NetworkMessageUpdateVehicleBrain &>(*message).remotePlayer = 7;
  EXPECT_EQ(Receive(*remote, *message), TMOK);
  EXPECT_EQ(remote->GetRemotePlayer(), 7);
  EXPECT_EQ(remote->identities, 1);
  ASSERT_EQ(network.commands.size(), 2u);
  // The order is fixed too: subgroup by subgroup, and within the first one its known command at
  // index 0 is skipped.
  EXPECT_EQ(network.commands[0].first, first.GetRef());
  EXPECT_EQ(network.commands[0].second, first->GetTask(1));
  EXPECT_EQ(network.commands[1].second, second->GetTask(0));
  // Already a player: no second creation.
  EXPECT_EQ(Receive(*remote, *message), TMOK);
  EXPECT_EQ(network.commands.size(), 2u);
  EXPECT_EQ(remote->identities, 1);
  group->RemoveUnit(brain);
  remote->CleanUp();

  // A brain without a group creates nothing.
  Ref<TestPerson> loner = Make();
  Ref<AIUnit> lonerBrain = loner->CreateUnit();
  EXPECT_EQ(Receive(*loner, *message), TMOK);
  EXPECT_EQ(network.commands.size(), 2u);
  loner->CleanUp();
}

TEST_F(PersonMessageTest, TheRemotePlayerCountsInBothErrors) {
  Ref<TestPerson> person = Make();
  auto sent = Send(*person);
  auto other = Send(*person);
  NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(93), NMCUpdateGeneric, false);
  // The message still matches the person, so this is the error without any difference in player.
  const float base = person->CalculateError(context);
  dynamic_cast<NetworkMessageUpdateVehicleBrain &>(*sent).remotePlayer = 7;
  // The player went from 1 to 7 and the error grows by 100, not by 6 * 100: any difference counts
  // once, with the coefficient as its weight.
  EXPECT_FLOAT_EQ(person->CalculateError(context), base + 100.0f);
  EXPECT_FLOAT_EQ(sent->CalculateError(*other), other->CalculateError(*other) + 100.0f);
  NetworkMessageContext position(sent.get(), GetNetworkMessageFormat(93), NMCUpdatePosition, false);
  // For a position update the person adds nothing of its own, even though the player ids still
  // differ here.
  EXPECT_EQ(person->CalculateError(position), person->EntityAIFull::CalculateError(position));
}

TEST_F(PersonMessageTest, AMessageOfAnotherClassIsReportedAndNeverRead) {
  Ref<TestPerson> person = Make();
  person->SetRemotePlayer(5);
  auto wrong = CreateNetworkMessage(NMTUpdateVehicleAIFull);
  // What an AI entity with weapons sends.
  NetworkMessageContext send(wrong.get(), GetNetworkMessageFormat(92), NMCUpdateGeneric, true);
  // Calling the base version by name fills the message with valid content, so the refusal below is
  // due to its class alone.
  ASSERT_EQ(person->EntityAIFull::TransferMsg(send), TMOK);
  banktest::FrameLines lines;
  NetworkMessageContext receive(wrong.get(), GetNetworkMessageFormat(92), NMCUpdateGeneric, false);
  EXPECT_EQ(person->TransferMsg(receive), TMBadMessage);
  // The id must survive the refused message; a reset to 1 would silently turn a player into an AI.
  EXPECT_EQ(person->GetRemotePlayer(), 5);
  EXPECT_EQ(lines.Count("error: lib/person(692) : Assertion failed "
                        "'dynamic_cast<NetworkMessageUpdateVehicleBrain *>(ctx.GetNetworkMessage())'"),
            1);
  (void)person->CalculateError(receive);
  // CalculateError has its own check and so reports its own line. Its return value is not tested.
  EXPECT_EQ(lines.Count("error: lib/person(731) : Assertion failed "
                        "'dynamic_cast<NetworkMessageUpdateVehicleBrain *>(ctx.GetNetworkMessage())'"),
            1);
}

// ---- save game ----

TEST_F(PersonTest, SavedPersonsKeepBrainRowAndInfoByVersion) {
  struct Case {
    const char *what;
    int32_t version;
    bool brain, brainKey, rowKey;
  } cases[] = {{"version 15 with a brain", 15, true, true, true},
               {"version 15 without a brain", 15, false, false, true},
               {"identity archive", 0x10005, true, false, false}};
  for (const Case &c : cases) {
    Ref<TestPerson> person = Make();
    person->SetSensorRowID(3);
    person->GetInfo().name = "Saved";
    if (c.brain) person->CreateUnit()->SetAbility(0.4f);
    const std::string text = testsupport::ArchiveSaveText(*person, c.version);
    EXPECT_EQ(text.find("class Brain") != std::string::npos, c.brainKey) << c.what << text;
    EXPECT_EQ(text.find("sensorRowID") != std::string::npos, c.rowKey) << c.what << text;
    EXPECT_NE(text.find("class Info"), std::string::npos) << c.what << text;
    EXPECT_EQ(text.find("skill") != std::string::npos, c.brain) << c.what << text;

    Ref<TestPerson> loaded = Make();
    // The target starts with a unit of its own, so the checks can tell a replaced brain from one
    // that was kept.
    Ref<AIUnit> old = loaded->CreateUnit();
    ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << c.what << text;
    EXPECT_STREQ(loaded->GetInfo().name.Data(), "Saved") << c.what;
    if (c.version == 15) {
      EXPECT_EQ(loaded->GetSensorRowID(), 3) << c.what;
      EXPECT_EQ(loaded->GetBrain() != nullptr, c.brain) << c.what;
      // Without a saved brain the old one has to go as well: loading version 15 replaces the state
      // and does not merge into it.
      EXPECT_NE(loaded->GetBrain(), old.GetRef()) << c.what << ": a new unit or none";
      if (c.brain) {
        EXPECT_NE(dynamic_cast<AIUnit *>(loaded->GetBrain()), nullptr) << c.what;
        EXPECT_FLOAT_EQ(loaded->GetBrain()->GetAbility(), 0.4f) << c.what;
      }
    } else {
      // An identity archive describes who the person is, so the existing unit stays and only takes
      // over the saved ability of 0.4.
      EXPECT_EQ(loaded->GetBrain(), old.GetRef()) << c.what;
      EXPECT_FLOAT_EQ(old->GetAbility(), 0.4f) << c.what;
    }
    person->CleanUp();
    loaded->CleanUp();
  }
}

TEST_F(PersonTest, OldArchivesTakeTheBrainByReferenceInTheSecondPass) {
  Ref<TestPerson> person = Make();
  Ref<AIUnit> kept = person->CreateUnit();
  kept->SetPlayerRoleIndex(2);
  banktest::FrameLines lines;
  const std::string text = testsupport::ArchiveSaveText(*person, 14);
  // Saving at version 14 reports this line, yet still produces text that can be loaded, with a
  // sensor row and no Brain class.
  EXPECT_EQ(lines.Count("error: lib/person(603) : Cannot be reached"), 1);
  EXPECT_EQ(text.find("class Brain"), std::string::npos) << text;
  EXPECT_NE(text.find("sensorRowID"), std::string::npos) << text;
  // The first pass leaves the brain; the second sets it from the reference,
  // which here names none, through SetBrain.
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_EQ(person->Serialize(ar), LSOK);
  EXPECT_EQ(person->GetBrain(), kept.GetRef());
  network.roles.clear();
  ar.SetPass(2);
  ASSERT_EQ(person->Serialize(ar), LSOK);
  EXPECT_EQ(person->GetBrain(), nullptr);
  // The update for role 2 with state 1 shows that the second pass went through SetBrain; assigning
  // the field directly would have left the list empty.
  EXPECT_EQ(network.roles, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
}

TEST_F(PersonTest, AnUnknownAgentTypeGivesNoBrainAndReportsTheStatement) {
  Ref<TestPerson> person = Make();
  person->CreateUnit();
  std::string text = testsupport::ArchiveSaveText(*person, 15);
  const size_t brain = text.find("class Brain");
  ASSERT_NE(brain, std::string::npos) << text;
  const size_t open = text.find('{', brain);
  // The key is inserted just behind the opening brace, so it belongs to the Brain class and not to
  // the person.
  text.insert(open + 1, "agentType=\"Nobody\";");
  person->CleanUp();
  Ref<TestPerson> loaded = Make();
  banktest::FrameLines lines;
  // The failure appears in the first pass, so loading stops there and the person stays without a
  // brain.
  EXPECT_NE(testsupport::ArchiveLoadFirstPass(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetBrain(), nullptr);
  EXPECT_EQ(lines.Count("report: Unknown agent type: Nobody"), 1);
  EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(\"Brain\", _brain, 1)"));
}

TEST_F(PersonTest, LoadingTheIdentityAppliesFaceGlassesAndVoiceOnce) {
  const std::string text = "version=15;class Info{face=\"Face01\";glasses=\"None\";speaker=\"Male01\";pitch=1.1;};"
                           "skill=0.7;";
  for (bool withBrain : {true, false}) {
    Ref<TestPerson> person = Make();
    TestUnit *unit = nullptr;
    if (withBrain) {
      unit = new TestUnit(person);
      // The qualified call bypasses any override in Person, so the unit becomes the brain without
      // the role updates tested earlier. The person holds the unit from here on; the local pointer
      // is only for looking at it.
      person->EntityAI::SetBrain(unit);
    }
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    ASSERT_EQ(person->SerializeIdentity(ar), LSOK);
    EXPECT_TRUE(person->faces.empty()) << "nothing applied in the first pass";
    ar.SetPass(2);
    ASSERT_EQ(person->SerializeIdentity(ar), LSOK);
    // SerializeIdentity reads its values in the second pass and has to leave the archive's pass as
    // it found it, or whatever is read next would run in the wrong one.
    EXPECT_EQ(ar.GetPass(), 2) << "the pass is put back";
    // Face and glasses belong to the person and are applied even without a brain. Voice and
    // ability go to the unit, so they are checked only when there is one.
    EXPECT_EQ(person->faces, std::vector<std::string>{"Face01|"}) << withBrain;
    EXPECT_EQ(person->glassesSet, std::vector<std::string>{"None"}) << withBrain;
    if (withBrain) {
      EXPECT_EQ(unit->speakers, 1);
      EXPECT_STREQ(unit->GetSpeakerName().Data(), "Male01");
      EXPECT_FLOAT_EQ(unit->GetSpeakerPitch(), 1.1f);
      EXPECT_FLOAT_EQ(unit->GetAbility(), 0.7f);
    }
    person->CleanUp();
  }
}

// ---- other answers ----

TEST_F(PersonTest, RenegadeAndManualControl) {
  // A centre reads the limit of the configuration.
  Ref<AICenter> center = new AICenter(TWest);
  EXPECT_EQ(GetExperienceLimit(), -2000.0f);
  Ref<TestPerson> person = Make();
  person->GetInfo().experience = -2001;
  EXPECT_TRUE(person->IsRenegade());
  // The limit itself does not count: -2001 is a renegade, -2000 is not.
  person->GetInfo().experience = -2000;
  EXPECT_FALSE(person->IsRenegade());

  EXPECT_FALSE(person->IsManualControlled());
  world.world.SetPlayerOn(person);
  // Being the person the player is on is not enough; the manual flag must be set as well, and
  // losing either one ends manual control.
  EXPECT_FALSE(person->IsManualControlled());
  world.world.SetPlayerManual(true);
  EXPECT_TRUE(person->IsManualControlled());
  world.world.SetPlayerOn(nullptr);
  EXPECT_FALSE(person->IsManualControlled());
  world.world.SetPlayerManual(false);
}

// Counts the holders the walk visits.
class HolderCount : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override {
    // Stored by value, so the entries can be checked after the walk is over.
    contexts.push_back(context);
    return false;
  }
  std::vector<TurretContext> contexts;
};

class CrewCount : public ICrewFunc {
public:
  bool operator()(Person *person) override {
    persons.push_back(person);
    return false;
  }
  std::vector<Person *> persons;
};

TEST_F(PersonTest, ThePersonIsItsOwnOnlyWeaponHolder) {
  Ref<TestPerson> person = Make();
  HolderCount walk;
  person->ForEachTurret(walk);
  ASSERT_EQ(walk.contexts.size(), 1u);
  // A null turret marks the person's own weapons; the gunner is then the person itself.
  EXPECT_EQ(walk.contexts[0]._turret, nullptr);
  EXPECT_EQ(walk.contexts[0]._gunner, person.GetRef());
  EXPECT_EQ(walk.contexts[0]._weapons, person->GetOwnWeaponsState());
  TurretContext context;
  EXPECT_TRUE(person->FindPrimaryTurret(context));
  EXPECT_EQ(context._weapons, person->GetOwnWeaponsState());
  EXPECT_TRUE(person->GetPrimaryObserverTurret(context));
  EXPECT_EQ(context._gunner, person.GetRef());
  Ref<TestPerson> other = Make();
  // The search compares the gunner, so someone else's person is not found here.
  EXPECT_FALSE(person->FindTurretByGunner(other, context));
  CrewCount crew;
  person->ForEachCrew(crew);
  EXPECT_EQ(crew.persons, std::vector<Person *>{person.GetRef()});
}

TEST_F(PersonTest, OpticsFollowTheCurrentMuzzle) {
  Ref<TestPerson> person = Make();
  EXPECT_FALSE(person->IsForcedOptics(0));
  EXPECT_FALSE(person->HasCurrentOptics());
  EXPECT_EQ(person->GetOpticsColor(person).Value(), 0xFFFFFFFFu);
  WeaponsState &weapons = person->GetWeaponsState();
  ASSERT_EQ(weapons.AddWeaponByName(person, "Rifle", false, false), 0);
  ASSERT_GE(weapons.AddMagazineByName(person, "Mag"), 0);
  weapons.AttachMagazine(weapons.GetSlot(0)._muzzle, weapons.GetMagazines()[0]);
  // This selects the current weapon. The optics answers depend on it, so it comes after the
  // magazine is attached and before they are asked.
  person->WeaponsChanged();
  ASSERT_EQ(weapons.GetCurrentWeapon(), 0);
  MuzzleType *muzzle = weapons.GetSlot(0)._muzzle.GetRef();
  Ref<LODShapeWithShadow> optics = new LODShapeWithShadow();
  muzzle->_opticsModel = optics;
  EXPECT_EQ(person->GetCurrentOpticsModel(), optics.GetRef());
  EXPECT_TRUE(person->HasCurrentOptics());
  // With 1, optics are forced for both arguments tried. With 2, below, they are forced for 0 but
  // not for 2, and with 0 they are not forced.
  muzzle->_forceOptics = 1;
  EXPECT_TRUE(person->IsForcedOptics(2));
  EXPECT_TRUE(person->IsForcedOptics(0));
  muzzle->_forceOptics = 2;
  EXPECT_FALSE(person->IsForcedOptics(2));
  EXPECT_TRUE(person->IsForcedOptics(0));
  muzzle->_forceOptics = 0;
  EXPECT_FALSE(person->IsForcedOptics(0));
  muzzle->_opticsModel = nullptr;
}

TEST_F(PersonTest, WeaponsOperations) {
  Ref<TestPerson> person = Make();
  Ref<InGameUI> ui = new InGameUI();
  world.world.SetInGameUI(ui);
  person->WeaponsChanged();
  // With no weapon there is nothing to select, so the index is -1 and not 0.
  EXPECT_EQ(person->GetWeaponsState().GetCurrentWeapon(), -1);
  EXPECT_EQ(ui->WeaponsChangedFor(), nullptr);

  WeaponsState &weapons = person->GetWeaponsState();
  ASSERT_EQ(weapons.AddWeaponByName(person, "Rifle", false, false), 0);
  ASSERT_GE(weapons.AddMagazineByName(person, "Mag"), 0);
  weapons.AttachMagazine(weapons.GetSlot(0)._muzzle, weapons.GetMagazines()[0]);
  ASSERT_EQ(weapons.CountSlots(), 1);
  ASSERT_NE(weapons.GetSlot(0)._magazine, nullptr);
  EXPECT_FALSE(weapons.IsOutOfAmmo(0));
  EXPECT_GT(weapons.GetSlot(0)._magazine->GetAmmo(), 0);
  EXPECT_EQ(weapons.FirstWeapon(person), 0);
  // Not the camera's brain's vehicle: the interface is not told.
  person->WeaponsChanged();
  EXPECT_EQ(weapons.GetCurrentWeapon(), 0);
  EXPECT_EQ(ui->WeaponsChangedFor(), nullptr);
  person->CreateUnit();
  // The interface is told once two things hold that did not before: the person has a brain, and
  // the camera is on that person.
  world.world.SetCameraOnObject(person);
  person->WeaponsChanged();
  EXPECT_EQ(ui->WeaponsChangedFor(), person.GetRef());

  person->RemoveAllWeapons();
  EXPECT_EQ(weapons.GetMagazines().Size(), 0);
  EXPECT_EQ(weapons.GetSlot(0)._magazine, nullptr);
  // The magazines go and the slot is emptied, but the weapon itself remains in the list.
  EXPECT_EQ(weapons.GetWeapons().Size(), 1);
  world.world.SetCameraOnObject(nullptr);
  world.world.SetInGameUI(nullptr);
  person->CleanUp();
}

TEST_F(PersonTest, ADeadSwitchingPlayerGetsOneTeamSwitchDisplay) {
  Ref<TestPerson> person = Make();
  Ref<AIUnit> unit = person->CreateUnit();
  // Life state 3 is the one in which the step below opens the display.
  unit->SetLifeState(3);
  Ref<Display> old = new Display();
  ASSERT_TRUE(world.world.SetUserDialog(old));
  // Dead but not yet the real player: the dialog already open must be left alone.
  person->Simulate(0.1f, 0);
  EXPECT_EQ(world.world.GetUserDialog(), old.GetRef()) << "not the real player";
  world.world.SetRealPlayer(person);
  // Now the same step replaces the open dialog with the team switch display.
  person->Simulate(0.1f, 0);
  auto *display = dynamic_cast<DisplayTeamSwitch *>(world.world.GetUserDialog());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->GetPerson(), person.GetRef());
  EXPECT_TRUE(display->IsRespawn()) << "opened after death: the key does not close it";
  EXPECT_EQ(GTeamSwitchDisplayCount, 1);
  EXPECT_TRUE(IsTeamSwitchOpen());
  person->Simulate(0.1f, 0);
  // The pointer is compared, not just the type, so a second display of the same kind in its place
  // would fail here.
  EXPECT_EQ(world.world.GetUserDialog(), display) << "none installed twice";
  world.world.DestroyUserDialog();
  // Destroying the dialog has to bring the global count back to 0, since IsTeamSwitchOpen would
  // otherwise go on reporting an open display.
  EXPECT_EQ(GTeamSwitchDisplayCount, 0);
  EXPECT_FALSE(IsTeamSwitchOpen());
  person->CleanUp();
}

} // namespace persontest
