// The operations several command families share, and the radio messages
// scripts make. The fixture: flat ground at height 10 over a sea at 0;
// group G with leader L and soldiers A and B on foot in its main subgroup,
// and soldier S alone in a second subgroup; two cars with two turrets, the
// first holding three inner turrets, and a cargo seat; a headquarters
// identity "HQ" named "Papa Bear" and a radio sound class "TestWave".
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace sharedopstest {

// Handed to UseCrew as text; the two KEYS words stand inside a raw string, so the C++ preprocessor
// does not expand them. The order of the Turrets classes matters because paths address them by
// index: {0, 2} is Third inside Outer, while {1, 0} finds nothing because Other has no inner
// turrets. RscBoth has idd 8 here so that a test can tell this definition from the mission's 9 and
// the campaign's 10.
const char *SharedConfig = R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle {
    transportSoldier = 1;
    class Turrets {
      class Outer : Plain {
        class Turrets { class First : Plain {}; class Second : Plain {}; class Third : Plain {}; };
      };
      class Other : Plain {};
    };
  };
};
class CfgHQIdentities { class HQ { name = "Papa Bear"; }; };
class CfgRadio { class TestWave { sound[] = {"radio\wave.wss", 1, 1}; title = "hello"; }; };
class RscGlobalOnly { idd = 7; };
class RscBoth { idd = 8; };
)";

// Records what is sent over the network.
class RecordingNetwork : public gamevaluetest::ScriptNetwork {
public:
  // World objects apart from the other network objects (groups,
  // subgroups).
  void UpdateObject(NetworkObject *object) override {
    // The split lets a test compare the whole list of world objects, for example with exactly one
    // car, without group and subgroup updates getting in between. Anything the cast refuses lands
    // in the other list.
    if (auto *worldObject = dynamic_cast<Object *>(object)) updatedObjects.push_back(worldObject);
    else updated.push_back(object);
  }
  // Only the id field is kept, so NetworkId{2, 77} is recorded as 77. The vector keeps the order
  // of the calls, which the subgroup test relies on.
  void DeleteObject(const NetworkId &id) override { deleted.push_back(id.id); }
  // These lists hold plain pointers and keep nothing alive, so entries are meant to be compared by
  // address.
  std::vector<Object *> updatedObjects;
  std::vector<NetworkObject *> updated;
  std::vector<int32_t> deleted;
};

// Tests reach the soldiers through the plain pointers L, A, B and S, and the vehicles, their type
// and the second subgroup through references that Release drops.
class SharedOperationsTest : public commandtest::ScriptGroupTest<commandtest::CameraWorld, RecordingNetwork> {
protected:
  // The steps build on each other: the landscape is passed to InstallWorld, the config must be in
  // use before Make can find "Car", and the main subgroup must exist before soldiers are put into
  // it.
  void SetUp() override {
    Landscape &land = FlatLand(4, 16, 10.0f);
    LandscapeTestAccess::SetSeaLevel(land, 0.0f);
    InstallWorld(land);
    UseCrew(SharedConfig);
    // The type has no config entry behind it. It is enough for persons a test creates itself, such
    // as the brainless passenger in the ejection test.
    plainType = new EntityAITypePlain(ParamEntryPtr());

    MakeGroup();
    L = Soldier(nullptr, mainSubgroup, Vector3P(100, 10, 200));
    A = Soldier(nullptr, mainSubgroup, Vector3P(110, 10, 190));
    B = Soldier(nullptr, mainSubgroup, Vector3P(120, 10, 180));
    // Leading the group and leading a subgroup are separate roles, so both are set. Deleting L
    // therefore has to replace him in two places.
    group->SetLeader(L);
    mainSubgroup->SelectLeader(L);
    sideSubgroup = new AISubgroup;
    group->AddSubgroup(sideSubgroup);
    S = Soldier(nullptr, sideSubgroup, Vector3P(130, 10, 170));
    sideSubgroup->SelectLeader(S);

    carType = Make("Car");
    car = new Transport(carType, nullptr, true);
    // One cargo seat is enough for most tests; the test that assigns two soldiers as cargo raises
    // the number itself. The other car keeps whatever it was built with.
    car->SetMaxCargo(1);
    otherCar = new Transport(carType, nullptr, true);
    // Some tests compare a complete recorded list, such as the single update of the car, so setup
    // must not leave entries in the recorder.
    InstallNetwork();
    state = std::make_unique<GameState>();
    RegisterGameStateExtTypes(*state);
    // The chat list is global. It is emptied here and again in Release, because the chat test
    // expects to start from zero rows and counts up from there.
    GChatList().Clear();
  }
  // Drops what this fixture holds by reference, the cars before their type. L, A, B and S own
  // nothing and need no release.
  void Release() override {
    car = nullptr;
    otherCar = nullptr;
    sideSubgroup = nullptr;
    carType = nullptr;
    GChatList().Clear();
  }

  Ref<crewtest::OpenTransportType> carType;
  Ref<AISubgroup> sideSubgroup;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr, *S = nullptr;
  Ref<Transport> car, otherCar;
};

using gamevaluetest::NumbersOf;

// ---- operand readers ----

TEST_F(SharedOperationsTest, PositionsAreReadAboveTheSurface) {
  // The soldier is put 4 above the ground: 14 minus the surface at 10 gives the relative height 4
  // expected below.
  Person *soldier = PersonOf(A);
  soldier->Move(Vector3P(5, 14, 6));
  Vector3P point;
  ASSERT_TRUE(GetRelPos(GameValueExt(static_cast<Object *>(soldier)), state.get(), point));
  EXPECT_EQ(point, Vector3P(5, 4, 6));
  // Script order is x, z, height, whereas Vector3P takes x, height, z. So {1, 2, 3} becomes x 1, z
  // 2 and height 10 + 3 = 13.
  ASSERT_TRUE(GetAbsPos(state.get(), point, NumbersOf({1.0f, 2.0f, 3.0f})));
  EXPECT_EQ(point, Vector3P(1, 13, 2));
  // The quiet form reports nothing.
  EXPECT_FALSE(GetAbsPosQuiet(point, NumbersOf({1.0f})));
  EXPECT_EQ(ErrorText(), "");
  // With two numbers the height above the surface counts as 0, so the result lies on the ground at
  // 10.
  ASSERT_TRUE(GetAbsPosQuiet(point, NumbersOf({1.0f, 2.0f})));
  EXPECT_EQ(point, Vector3P(1, 10, 2));
}

// There are two kinds of failure. An index that names no turret, or an empty path, gives null
// without an error, while a wrong type in the path, or a value that is no array, gives null and a
// type error.
TEST_F(SharedOperationsTest, TurretPathsAreRoundedAndMalformedOnesReported) {
  Turret *outer = car->GetTurrets()[0];
  ASSERT_NE(outer, nullptr);
  // This must be fatal, since the table below already indexes the inner turrets 1 and 2 while it
  // is being built.
  ASSERT_EQ(outer->GetTurrets().Size(), 3);
  struct Case {
    const char *name;
    GameValue path;
    Turret *turret;
    std::string error;
  };
  const Case cases[] = {
      {"1.6 rounds to the inner turret 2", NumbersOf({0.0f, 1.6f}), outer->GetTurrets()[2], ""},
      {"1.4 rounds to the inner turret 1", NumbersOf({0.0f, 1.4f}), outer->GetTurrets()[1], ""},
      {"past the inner turrets", NumbersOf({0.0f, 3.0f}), nullptr, ""},
      {"no inner turret", NumbersOf({1.0f, 0.0f}), nullptr, ""},
      {"a text in the path", NumbersOf({0.0f, "x"}), nullptr, TypeError(GameString, GameScalar)},
      {"no array", GameValue("x"), nullptr, TypeError(GameString, GameArray)},
      {"the empty path", NumbersOf({}), nullptr, ""},
      {"the outer turret", NumbersOf({0.0f}), outer, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one state, so the error is reset first; otherwise the report of the text
    // case would still be there when the empty path is checked.
    state->SetError(EvalOK);
    Turret *found = GetTurretFromPath(c.path, state.get(), car);
    EXPECT_EQ(found, c.turret);
    EXPECT_EQ(ErrorText(), c.error);
  }
}

// Effect names match without regard to case and only as a whole: "PLAIN NOFADE" is 8 and not the 0
// of "PLAIN". Unknown and empty names both give 9.
TEST_F(SharedOperationsTest, NamesAndSizesReadTheirTables) {
  EXPECT_EQ(GetTitleEffectType("black out"), 4);
  EXPECT_EQ(GetTitleEffectType(""), 9);
  EXPECT_EQ(GetTitleEffectType("PLAIN NOFADE"), 8);
  EXPECT_EQ(GetTitleEffectType("PLAIN"), 0);
  EXPECT_EQ(GetTitleEffectType("sideways"), 9);

  EXPECT_EQ(GetEventTypeFromValue(GameValue("fired")), int(EEFired));
  EXPECT_EQ(GetEventTypeFromValue(GameValue("AnimStateChanged")), int(EEAnimStateChanged));
  // 31 is the answer for no event. A value that is not a text gets the same answer as an unknown
  // name, so callers need to test for just one number.
  EXPECT_EQ(GetEventTypeFromValue(GameValue("NoSuchEvent")), 31);
  EXPECT_EQ(GetEventTypeFromValue(GameValue(3.0f)), 31);

  EXPECT_TRUE(CheckArraySize(state.get(), NumbersOf({1.0f, 2.0f, 3.0f}).GetArray(), 3));
  EXPECT_EQ(ErrorText(), "");
  EXPECT_FALSE(CheckArraySize(state.get(), NumbersOf({1.0f, 2.0f}).GetArray(), 3));
  // The report gives the size found, then the size wanted.
  EXPECT_EQ(ErrorText(), "dim 2 3");
}

// A person yields its brain. A null object and a value of another type both yield null, so the
// caller cannot tell these two apart from the result.
TEST_F(SharedOperationsTest, UnitsAreTheCommandersUnits) {
  EXPECT_EQ(GetValueUnit(GameValueExt(static_cast<Object *>(PersonOf(A)))), A);
  EXPECT_EQ(GetValueUnit(GameValueExt(static_cast<Object *>(nullptr))), nullptr);
  EXPECT_EQ(GetValueUnit(GameValue(1.0f)), nullptr);
}

// ---- chat ----

TEST_F(SharedOperationsTest, ChatLinesAreAddedOnlyWithTheFlag) {
  // The result tells whether the line was accepted, not whether a row was added: without the flag
  // the call still returns true and the list stays empty.
  EXPECT_TRUE(SendChatLine(3, A, "hello", false));
  EXPECT_EQ(GChatList().Size(), 0);
  EXPECT_TRUE(SendChatLine(3, A, "hello", true));
  ASSERT_EQ(GChatList().Size(), 1);
  EXPECT_EQ(GChatList()[0]._from, ChatList::MakeDesignation(CCGroup, A));
  // The channel is passed as the number 3 and stored as CCGroup, the same channel the expected
  // sender designation is made for.
  EXPECT_EQ(GChatList()[0]._channel, CCGroup);
  EXPECT_STREQ(GChatList()[0]._text.Data(), "HELLO") << "script chat is upper-cased";
  EXPECT_FALSE(GChatList()[0]._highlight);
  EXPECT_TRUE(GChatList()[0]._alwaysShown);

  EXPECT_TRUE(SendHQChatLine(1, "HQ", "report", true));
  ASSERT_EQ(GChatList().Size(), 2);
  EXPECT_STREQ(GChatList()[0]._from.Data(), "Papa Bear") << "the newest row first";
  EXPECT_STREQ(GChatList()[0]._text.Data(), "REPORT");
  EXPECT_TRUE(GChatList()[0]._alwaysShown);
  // Neither of these two calls adds a row, but for different reasons: the first lacks the flag and
  // still succeeds, the second names an identity that is not in CfgHQIdentities and fails despite
  // the flag. Hence the size stays 2.
  EXPECT_TRUE(SendHQChatLine(1, "HQ", "report", false));
  EXPECT_FALSE(SendHQChatLine(1, "Nobody", "report", true));
  EXPECT_EQ(GChatList().Size(), 2);
}

// ---- moving in ----

TEST_F(SharedOperationsTest, MoveInRefusesASoldierAlreadyInAVehicle) {
  // The return value is all that is checked here. The test then links A to the car by hand, so the
  // later refusals depend on that link alone.
  EXPECT_TRUE(MoveIn(car, A)) << "on foot";
  A->SetInVehicle(car);
  EXPECT_FALSE(MoveIn(car, A)) << "already in this vehicle";
  // Both refusals return false, but only the one for a different vehicle writes a log line. That
  // is why the count is 0 here and 1 after the attempt with the other car.
  EXPECT_EQ(Lines("MoveIn: Soldier"), 0);
  EXPECT_FALSE(MoveIn(otherCar, A));
  EXPECT_EQ(Lines("MoveIn: Soldier"), 1);
  A->SetInVehicle(nullptr);
}

TEST_F(SharedOperationsTest, AfterMoveInTheCrewShareOneSubgroupWithACommandingLeader) {
  // S sits in the car's cargo, A drives and commands it; S leads his own
  // subgroup.
  car->GetInDriver(PersonOf(A), false);
  A->SetInVehicle(car);
  // The crew brains are set by hand, since seating alone is not relied on to make A the commanding
  // brain. They are reset at the end, before the soldiers are unlinked.
  car->SetCrewBrains(A, A, nullptr);
  car->GetInCargo(PersonOf(S), false, -1);
  S->SetInVehicle(car);
  // S must still be in his own subgroup here, otherwise A joining it would prove nothing: A starts
  // in the main subgroup and has to cross over.
  ASSERT_EQ(S->GetSubgroup(), sideSubgroup.GetRef());
  AfterMoveIn(car, S);
  EXPECT_EQ(A->GetSubgroup(), sideSubgroup.GetRef()) << "the crew joined S's subgroup";
  // S rides in cargo and commands nothing: the driver leads.
  EXPECT_EQ(sideSubgroup->Leader(), A);
  // A leader who commands his vehicle stays.
  AfterMoveIn(car, A);
  EXPECT_EQ(sideSubgroup->Leader(), A);
  car->SetCrewBrains(nullptr, nullptr, nullptr);
  for (AIUnit *unit : {A, S}) unit->SetInVehicle(nullptr);
}

// ---- deleting ----

TEST_F(SharedOperationsTest, DeletingAPlayersUnitLeavesItAlone) {
  // Marking the person as the real player is what stops the deletion. The call then has no effect
  // at all: the person stays, the unit keeps its group and no deletion is sent.
  world.SetRealPlayer(PersonOf(A));
  DeleteLocalVehicle(PersonOf(A));
  EXPECT_FALSE(PersonOf(A)->IsDeleted());
  EXPECT_EQ(A->GetGroup(), group.GetRef());
  EXPECT_TRUE(network.deleted.empty());
  world.SetRealPlayer(nullptr);
}

// Covers the whole chain for a unit with a brain: the sensor row goes, the unit leaves its group,
// new leaders are chosen, the brain's deletion is sent, and the person is unlinked and marked
// deleted.
TEST_F(SharedOperationsTest, DeletingTheLeaderElectsANewOneAfterItLeft) {
  // The reference keeps the person alive past the deletion, so that the sensor row, the brain and
  // the deleted mark can still be read.
  Ref<Person> person = PersonOf(L);
  world.Sensors().AddSensor(person);
  ASSERT_GE(person->GetSensorRowID(), 0);
  // The counter runs on across tests, so only the difference is compared.
  const int elections = ElectGroupLeader::Elections();
  // A known id makes the brain recognisable among the recorded deletions.
  L->SetAINetworkId(NetworkId{2, 77});
  DeleteLocalVehicle(person);
  EXPECT_LT(person->GetSensorRowID(), 0) << "the sensor row went";
  EXPECT_EQ(L->GetGroup(), nullptr);
  // Four soldiers minus the leader leaves A, B and S; the group counts units of all its subgroups.
  EXPECT_EQ(group->CountUnits(), 3);
  EXPECT_EQ(ElectGroupLeader::Elections(), elections + 1);
  ASSERT_NE(group->Leader(), nullptr);
  EXPECT_NE(group->Leader(), L) << "the new leader is one of the units that stayed";
  EXPECT_EQ(network.updated.front(), static_cast<NetworkObject *>(group.GetRef()));
  EXPECT_NE(mainSubgroup->Leader(), L);
  EXPECT_NE(mainSubgroup->Leader(), nullptr);
  // Exactly one deletion is expected. The main subgroup still holds A and B, so no subgroup is
  // removed along with the brain.
  EXPECT_EQ(network.deleted, (std::vector<int32_t>{77})) << "the brain went over the network";
  EXPECT_EQ(person->GetBrain(), nullptr);
  EXPECT_TRUE(person->IsDeleted());
}

TEST_F(SharedOperationsTest, AnEmptiedSubgroupIsRemovedUnlessItIsTheMainOne) {
  sideSubgroup->SetAINetworkId(NetworkId{2, 5});
  // FindSubgroup answers with an index, or with a negative number when the group does not hold the
  // subgroup.
  const int before = group->FindSubgroup(sideSubgroup);
  ASSERT_GE(before, 0);
  // S is the only unit of this subgroup, so deleting him empties it. The fixture's own reference
  // keeps the object alive for the lookup that follows.
  DeleteLocalVehicle(PersonOf(S));
  EXPECT_LT(group->FindSubgroup(sideSubgroup), 0);
  ASSERT_EQ(network.deleted.size(), 2u);
  EXPECT_EQ(network.deleted[0], 5) << "the subgroup, then the brain";
  // A subgroup that only its group holds stays alive until the step has
  // told the network of it.
  AISubgroup *only = new AISubgroup;
  group->AddSubgroup(only);
  only->SetAINetworkId(NetworkId{2, 6});
  AIUnit *lone = Soldier(nullptr, only, Vector3P(140, 10, 160));
  only->SelectLeader(lone);
  // Cleared so that the two expected entries, id 6 and then the brain, belong to this deletion
  // alone.
  network.deleted.clear();
  DeleteLocalVehicle(PersonOf(lone));
  ASSERT_EQ(network.deleted.size(), 2u);
  EXPECT_EQ(network.deleted[0], 6);
  EXPECT_LT(group->FindSubgroup(only), 0);

  // The main subgroup, once empty, stays and is only updated.
  network.updated.clear();
  // The leader goes last. Only his deletion empties the main subgroup, so the final recorded
  // update belongs to that moment.
  for (AIUnit *unit : {A, B, L}) DeleteLocalVehicle(PersonOf(unit));
  EXPECT_EQ(mainSubgroup->NUnits(), 0);
  EXPECT_EQ(group->GetMainSubgroup(), mainSubgroup.GetRef());
  EXPECT_EQ(network.updated.back(), static_cast<NetworkObject *>(mainSubgroup.GetRef()));
}

TEST_F(SharedOperationsTest, AnAssignedVehicleWithoutLiveWaitersClearsItsLists) {
  // Two seats are needed, since A and later L are each assigned as cargo.
  car->SetMaxCargo(2);
  car->GetInDriver(PersonOf(B), false);
  B->SetInVehicle(car);
  ASSERT_EQ(car->DriverBrain(), B);
  ASSERT_TRUE(A->AssignAsCargo(car));
  car->GetGetInUnitsToEdit().Add(LLink<AIBrain>(A));
  // A is the only one on the get-in list, and dead he no longer counts as someone the driver has
  // to wait for.
  A->SetLifeState(LifeDead);
  // The value only has to differ from 0, so that the reset by the deletion shows.
  B->SetState(7);
  DeleteLocalVehicle(PersonOf(A));
  EXPECT_EQ(car->GetGetInUnitsToEdit().Size(), 0);
  EXPECT_EQ(B->GetState(), 0);

  // A live waiter keeps the lists and the driver's state.
  ASSERT_TRUE(L->AssignAsCargo(car));
  // The waiter is S and not L, who is deleted next. S is alive and stays, so his entry must
  // survive the deletion of another assigned soldier.
  car->GetGetInUnitsToEdit().Add(LLink<AIBrain>(S));
  B->SetState(7);
  DeleteLocalVehicle(PersonOf(L));
  EXPECT_EQ(car->GetGetInUnitsToEdit().Size(), 1);
  EXPECT_EQ(B->GetState(), 7);
  B->SetInVehicle(nullptr);
}

// Passengers are treated by whether they have a brain: A is put out through the get-out process
// with its events, while the person without a brain is deleted together with the car.
TEST_F(SharedOperationsTest, ATransportEjectsItsCrewAndIsUpdated) {
  car->GetInDriver(PersonOf(A), false);
  A->SetInVehicle(car);
  // Held by reference so that its deleted mark can still be read after the car has gone.
  Ref<Person> brainless = new Person(nullptr, plainType, CreateObjectId{});
  car->GetInCargo(brainless, false, -1);
  DeleteLocalVehicle(car);
  // The first get-out is the ejection's (the deletion may put him out again).
  ASSERT_GE(A->GetOutRecords().Size(), 1);
  const AIBrain::GetOutRecord &out = A->GetOutRecords()[0];
  EXPECT_EQ(out.kind, AIBrain::GetOutRecord::Process);
  EXPECT_TRUE(out.events);
  EXPECT_EQ(out.vehicle.GetLink(), static_cast<Object *>(car.GetRef()));
  // Only A causes a notice to the group; the brainless passenger belongs to none.
  EXPECT_EQ(group->GetLeftVehicleNotices(), 1);
  EXPECT_TRUE(brainless->IsDeleted());
  EXPECT_EQ(network.updatedObjects, (std::vector<Object *>{car.GetRef()}));
  EXPECT_TRUE(car->IsDeleted());
  A->SetInVehicle(nullptr);
}

// A plain Object and a null pointer both pass through without any network traffic, so callers need
// not check for either first.
TEST_F(SharedOperationsTest, ObjectsThatAreNoEntitiesAreLeftAlone) {
  Ref<Object> rock = new Object(nullptr, CreateObjectId{});
  DeleteLocalVehicle(rock);
  DeleteLocalVehicle(nullptr);
  EXPECT_TRUE(network.updatedObjects.empty());
  EXPECT_TRUE(network.deleted.empty());
}

// ---- resources, displays, save folder ----

TEST_F(SharedOperationsTest, ResourceClassesComeFromTheMissionFirst) {
  // RscBoth exists in three places with different numbers: 9 in the mission, 10 in the campaign
  // and 8 in the global config. Reading 9 proves the mission wins, 11 can only come from the
  // campaign and 7 only from the global config.
  const char *mission = "class RscBoth { idd = 9; };";
  const char *campaign = "class RscBoth { idd = 10; }; class RscCampaign { idd = 11; };";
  // Both configs are global, so they are emptied before the texts are parsed and again once the
  // lookups are done.
  MissionConfig().Clear();
  CampaignConfig().Clear();
  ASSERT_EQ(MissionConfig().ParseText(mission, strlen(mission), "description.ext"), LSOK);
  ASSERT_EQ(CampaignConfig().ParseText(campaign, strlen(campaign), "description.ext"), LSOK);
  struct Case {
    const char *name;
    int idd;
  };
  for (const Case &c : {Case{"RscBoth", 9}, Case{"rscboth", 9}, Case{"RscCampaign", 11}, Case{"RscGlobalOnly", 7}}) {
    SCOPED_TRACE(c.name);
    ParamEntryPtr cls = FindResourceClass(c.name);
    ASSERT_TRUE(cls);
    EXPECT_EQ(int(cls->FindEntry("idd")->GetFloat()), c.idd);
  }
  // Falling through from one config to the next is silent. The log line comes only when the last
  // one has failed too.
  EXPECT_EQ(Lines("Resource "), 0);
  EXPECT_FALSE(FindResourceClass("NoSuch"));
  EXPECT_EQ(Lines("Resource NoSuch not found"), 1);
  MissionConfig().Clear();
  CampaignConfig().Clear();

  // The number of displays created runs on across tests, so it is compared with its value just
  // before the call.
  const int32_t created = UserDisplaysCreated();
  Ref<AbstractOptionsUI> display = CreateUserDisplay("RscGlobalOnly");
  ASSERT_TRUE(display);
  EXPECT_EQ(UserDisplaysCreated(), created + 1);
  EXPECT_EQ(display->GetIDD(), 7) << "loaded from the resource";
}

TEST_F(SharedOperationsTest, TheCampaignSaveFolderIsUnknownWithoutACampaignName) {
  // Declared before the user scope and therefore destroyed after it, so the folder exists for as
  // long as it serves as the user directory.
  testsupport::TempDir documents;
  uitest::UserFolderScope user(documents.Path().string());
  EXPECT_EQ(std::string(GetCampaignSaveDirectory("Camp1").Data()), std::string(GetUserDirectory().Data()) + "Saved\\Camp1\\");
  EXPECT_EQ(Lines("campaign.GetLength() > 0"), 0);
  EXPECT_TRUE(GetCampaignSaveDirectory(RString()).IsEmpty()) << "not the folder of every campaign's saves";
  EXPECT_EQ(Lines("campaign.GetLength() > 0"), 1);
}

// ---- radio messages ----

TEST_F(SharedOperationsTest, TheJoinReportNamesTheUnit) {
  RadioMessageJoinDone message(A, group);
  EXPECT_EQ(message.GetType(), 36);
  EXPECT_STREQ(message.GetCategory().Data(), "JoinCompleted");
  EXPECT_EQ(message.GetSender(), A);
  // The message counts as coming from the camera unit because its sender is the world's camera
  // brain. The pointer is reset at the end of the test.
  world.cameraBrain = A;
  RadioSentence sentence;
  EXPECT_STREQ(message.PrepareSentence(sentence).Data(), "SentJoinCompleted");
  ASSERT_EQ(sentence.Size(), 1);
  const auto *named = dynamic_cast<const SentenceParamUnit *>(sentence[0].GetRef());
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetUnit(), A);
  EXPECT_TRUE(message.IsFromCameraUnit());

  // Without a unit there is nobody to name, so no sentence is chosen and no parameter is added.
  RadioMessageJoinDone nobody(nullptr, group);
  RadioSentence empty;
  EXPECT_TRUE(nobody.PrepareSentence(empty).IsEmpty());
  EXPECT_EQ(empty.Size(), 0);
  world.cameraBrain = nullptr;
}

TEST_F(SharedOperationsTest, ARadioTextPlaysItsSoundClassOrIsSaidAsTheSentenceOfItsName) {
  // The sender is either a unit or a plain name; two constructors cover the two forms. This one
  // has a unit and a wave that CfgRadio knows.
  RadioMessageText text("TestWave", A, 2.0f);
  EXPECT_EQ(text.GetType(), 13);
  EXPECT_STREQ(text.GetCategory().Data(), "Design");
  EXPECT_EQ(text.GetTimeToLive(), 2.0f);
  EXPECT_FALSE(text.IsUnitReport());
  EXPECT_EQ(text.GetSender(), A);
  RadioSentence sentence;
  EXPECT_TRUE(text.PrepareSentence(sentence).IsEmpty()) << "the channel plays the sound";
  EXPECT_TRUE(text.CanBeSpoken());

  // NoWave is not in CfgRadio, so its name comes back as the sentence to say. The empty or
  // non-empty sentence is thus how the two kinds of message are told apart.
  RadioMessageText missing("NoWave", RString("HQ"), 2.0f);
  RadioSentence none;
  EXPECT_STREQ(missing.PrepareSentence(none).Data(), "NoWave");
  EXPECT_FALSE(missing.CanBeSpoken());
  EXPECT_STREQ(missing.GetSenderName().Data(), "HQ");
  EXPECT_EQ(Lines("Radio message NoWave not found"), 0) << "looked up quietly";
}

// Saves the message into an archive of version 1 in one form and loads it
// through the factory in both passes.
Ref<RadioMessage> RoundTrip(RadioMessage &message, bool binary, std::string *text = nullptr) {
  ParamArchiveSave save(1);
  // Expectations here are non-fatal because GoogleTest allows fatal assertions only in functions
  // returning void. Callers therefore assert on the returned message themselves.
  EXPECT_EQ(message.Serialize(save), LSOK);
  QOStrStream out;
  EXPECT_TRUE(save.SaveStream(out, binary));
  // Copied with its explicit size, since the binary form may contain zero bytes. The copy also has
  // to outlive the input stream that reads from it.
  const std::string data(out.Data(), out.DataSize());
  if (text) *text = data;
  QIStrStream in(data.data(), uint32_t(data.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  EXPECT_TRUE(ar.IsLoaded());
  Ref<RadioMessage> loaded = RadioMessage::CreateObject(ar);
  if (!loaded) return loaded;
  EXPECT_EQ(loaded->Serialize(ar), LSOK);
  // The second pass runs on the same object from the same archive. Callers compare units and
  // groups only after both passes are through.
  ar.SetPass(2);
  EXPECT_EQ(loaded->Serialize(ar), LSOK);
  return loaded;
}

TEST_F(SharedOperationsTest, BothRadioMessagesSaveAndLoadInBothForms) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    RadioMessageJoinDone join(A, group);
    std::string saved;
    Ref<RadioMessage> loaded = RoundTrip(join, binary, &saved);
    ASSERT_TRUE(loaded);
    auto *joinBack = dynamic_cast<RadioMessageJoinDone *>(loaded.GetRef());
    ASSERT_NE(joinBack, nullptr);
    EXPECT_EQ(joinBack->GetFrom(), A);
    EXPECT_EQ(joinBack->GetGroup(), group.GetRef());
    // The order of the entries can be searched for only in the text form, where their names are
    // readable.
    if (!binary) {
      EXPECT_LT(saved.find("type="), saved.find("class From")) << saved;
      EXPECT_LT(saved.find("class From"), saved.find("class To")) << saved;
    }

    RadioMessageText text("TestWave", B, 2.0f);
    loaded = RoundTrip(text, binary, &saved);
    ASSERT_TRUE(loaded);
    auto *textBack = dynamic_cast<RadioMessageText *>(loaded.GetRef());
    ASSERT_NE(textBack, nullptr);
    EXPECT_STREQ(textBack->GetWave().Data(), "TestWave");
    EXPECT_EQ(textBack->GetTimeToLive(), 2.0f);
    EXPECT_EQ(textBack->GetSender(), B);
    if (!binary) {
      const size_t wave = saved.find("wave="), ttl = saved.find("ttl="), sender = saved.find("class sender"),
                   name = saved.find("senderName=");
      EXPECT_LT(saved.find("type="), wave) << saved;
      EXPECT_LT(wave, ttl);
      EXPECT_LT(ttl, sender);
      EXPECT_LT(sender, name);
    }

    RadioMessageText named("TestWave", RString("HQ"), 2.0f);
    loaded = RoundTrip(named, binary);
    ASSERT_TRUE(loaded);
    // A message sent under a name comes back with that name and no unit, so loading must not
    // invent a sender.
    EXPECT_STREQ(loaded->GetSenderName().Data(), "HQ");
    EXPECT_EQ(loaded->GetSender(), nullptr);
  }
}

TEST_F(SharedOperationsTest, MovingADriverTakesHimOutAtThePlace) {
  car->GetInDriver(PersonOf(A), false);
  A->SetInVehicle(car);
  Person *driver = PersonOf(A);
  // The target matrix carries the identity's orientation, but only its position is to be taken
  // over. The facing is therefore remembered here and compared after the move.
  const Vector3P facing = driver->GetTransform().Direction();
  driver->SetSpeed(Vector3P(1, 2, 3));
  // The camera starts on the car, so the check at the end shows that it moved to the driver when
  // he was taken out.
  world.SetCameraOnObject(car);
  Matrix4P target = MIdentity;
  target.SetPosition(Vector3P(150, 10, 160));
  MoveObjectTo(driver, target);
  EXPECT_EQ(car->GetDriver(), nullptr);
  EXPECT_NEAR(driver->GetTransform().Position().X(), 150.0f, 1e-4f);
  EXPECT_NEAR(driver->GetTransform().Position().Z(), 160.0f, 1e-4f);
  EXPECT_NEAR((driver->GetTransform().Direction() - facing).Size(), 0.0f, 1e-4f);
  EXPECT_EQ(driver->GetSpeed().SquareSize(), 0.0f);
  EXPECT_EQ(group->GetLeftVehicleNotices(), 1);
  EXPECT_EQ(world.GetCameraOn(), static_cast<Object *>(driver));
  A->SetInVehicle(nullptr);
}

} // namespace sharedopstest
