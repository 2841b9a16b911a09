/*
 * Drives a network server through setting up a mission, handing out roles and sending the mission
 * file, and checks the header, the role list and the messages that result. The tests run on a
 * server that records a message before passing it on, so they can read back who was sent what and
 * in which order. Fixtures build on each other: the base one replaces the global header,
 * difficulty settings, session and turret lister and restores or clears them afterwards, one adds
 * four free roles and connected players, another a mission file to send. Templates and description
 * texts go in through the set-up call, and the later steps depend on the server state and the
 * players' client states set before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "El/Common/crc32.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using clientmsgtest::Text;
using servertest::ServerClock;

// One recorded message. The reference keeps the message alive after the send call has returned, so
// that tests can look into its fields later.
struct Sent {
  int32_t to;
  int32_t type;
  Ref<NetworkMessage> message;
};

class MissionServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  // Records first and then forwards to the real implementation, so the order of the list is the
  // order of the calls. The flag check runs on each message of each test: one sent without the
  // guaranteed flag fails the test that caused it.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back({to, type, Ref<NetworkMessage>(message)});
    EXPECT_EQ(flags & NMFGuaranteed, NMFGuaranteed);
    return NetworkServer::SendNetworkMessage(to, message, type, flags);
  }
  std::vector<Sent> sent;
};

// The mission folder the session's functions answer.
class FolderSession : public MissionSessionFunctions {
public:
  RString GetMissionDirectory() const override { return folder; }
  RString folder;
};

// One observer turret (path 0) and one gunner turret (path 1) for "Car";
// none for any other type.
void TestTurrets(const RString &type, AutoArray<RoleTurret> &turrets) {
  // The null check has to come first, because building a std::string from a null pointer is
  // undefined.
  if (!type.Data() || std::string(type.Data()) != "Car") return;
  RoleTurret observer;
  observer.path.Add(0);
  observer.observer = true;
  RoleTurret gunner;
  gunner.path.Add(1);
  turrets.Add(observer);
  turrets.Add(gunner);
}

// Player 2 acts as the host in these tests, 5 and 6 are ordinary players. The template and the
// parsed description are members, so what a test adds to the mission stays there for its later
// set-ups unless it clears it.
class ServerMissionTest : public ::testing::Test {
protected:
  ServerClock clock;
  testsupport::TempDir dir;
  FolderSession session;
  ArcadeTemplate mission;
  ParamFile description;

  void SetUp() override {
    // The temporary folder's name is set before the server is made, and cleared only after the
    // server has gone.
    SetNetworkTmpName("TmpMission");
    server = std::make_unique<MissionServer>(nullptr, RString("t"), RString(), 32, 0);
    for (int32_t player : {2, 5, 6}) server->AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
    previousLister = SetRoleTurretLister(&TestTurrets);
    SetMissionSession(&session);
    // The whole header is saved before two of its fields are overwritten, so TearDown can put it
    // back in one assignment.
    previousHeader = Glob().header;
    Glob().header.mission = "m1";
    Glob().header.worldName = "World";
    previousConfig = Glob().config.diffSettings;
    DifficultySettings veteran;
    veteran.name = "Veteran";
    // Three options far apart (first, middle, last) are switched on, so that a flag copied to the
    // wrong member shows up in the test of the member order.
    veteran.options[0] = veteran.options[13] = veteran.options[20] = true;
    // The list is emptied so that the indexes are known: 0 is a default entry and 1 is Veteran,
    // which is also the default difficulty of SetUpMission.
    Glob().config.diffSettings.Clear();
    Glob().config.diffSettings.Add(DifficultySettings());
    Glob().config.diffSettings.Add(veteran);
  }
  void TearDown() override {
    // The server goes first, while the session, the settings and the turret lister it was made
    // with are still in place. The session pointer must be cleared as well, since it points to a
    // member of this fixture.
    server.reset();
    Glob().config.diffSettings = previousConfig;
    Glob().header = previousHeader;
    SetMissionSession(nullptr);
    SetRoleTurretLister(previousLister);
    SetSaveDirectory(RString());
    SetNetworkTmpName(RString());
  }
  void Describe(const std::string &text) {
    // The same ParamFile serves several set-ups in one test, so the entries of the previous text
    // are dropped before parsing.
    description.Clear();
    ASSERT_EQ(description.ParseText(text.data(), text.size()), LSOK) << text;
  }
  // The set-up with the roles built and no mission file copied.
  void SetUpMission(const std::string &text, int32_t difficulty = 1, const RString &displayName = RString(),
             const RString &addOn = RString(), bool lockAI = false) {
    Describe(text);
    // The second true is the one that prevents packing a file and ends up as noCopy in the header.
    // Tests that want the file packed call SetupMission themselves with false there.
    server->SetupMission(mission, &description, difficulty, displayName, true, true, addOn, lockAI);
  }
  const MissionHeader &Header() const { return *server->GetMissionHeader(); }
  static ArcadeUnit Unit(const char *vehicle, int32_t kind, bool leader = false) {
    ArcadeUnit unit;
    unit.vehicle = vehicle;
    unit.player = ArcadeUnitPlayer(kind);
    unit.leader = leader;
    return unit;
  }
  // Appends to the template and does not replace: a test that wants a fresh list of groups clears
  // mission.groups first.
  void Group(int32_t side, std::initializer_list<ArcadeUnit> units) {
    ArcadeGroup group;
    group.side = side;
    for (const ArcadeUnit &unit : units) group.units.Add(unit);
    mission.groups.Add(group);
  }
  // The types of the messages to one player, in the order sent. Messages to others are skipped, so
  // the result doesn't depend on how the server interleaves its receivers.
  std::vector<int32_t> Types(int32_t to) const {
    std::vector<int32_t> types;
    for (const Sent &s : server->sent)
      if (s.to == to) types.push_back(s.type);
    return types;
  }
  // The role list as "side/group/unit/turret/leader/player/flags" lines.
  std::vector<std::string> Roles() const {
    std::vector<std::string> lines;
    for (const PlayerRole &r : server->GetRoles()) {
      std::string turret;
      for (int t : r.turret) turret += std::to_string(t);
      lines.push_back(std::to_string(r.side) + "/" + std::to_string(r.groupIndex) + "/" + std::to_string(r.unitIndex) +
                      "/" + turret + "/" + (r.leader ? "L" : "-") + "/" + std::to_string(r.player) + "/" +
                      std::to_string(r.flags));
    }
    return lines;
  }

  std::unique_ptr<MissionServer> server;
  RoleTurretLister previousLister = nullptr;
  MissionFileHeader previousHeader;
  AutoArray<DifficultySettings> previousConfig;
};

// Besides the defaults, this pins the order in which the difficulty's options are copied to the
// header's members.
TEST_F(ServerMissionTest, AnEmptyDescriptionGivesTheDefaultsAndTheDifficultysFlagsInMemberOrder) {
  SetUpMission("", 1, RString(), RString(), true);
  const MissionHeader &h = Header();
  EXPECT_EQ(h.respawn, 1);
  EXPECT_EQ(h.respawnDelay, 0.0f);
  EXPECT_EQ(h.respawnVehicleDelay, -1.0f);
  EXPECT_FALSE(h.teamSwitchEnabled);
  EXPECT_FALSE(h.disabledAI);
  EXPECT_FALSE(h.aiKills);
  EXPECT_EQ(Text(h.gameType), "");
  // The cast gives -2147483647, one above the smallest 32-bit value, so zero would not pass for an
  // end time that is not set.
  EXPECT_EQ(h.estimatedEndTime.Ms(), int32_t(0x80000001u));
  EXPECT_FALSE(h.enableAIDisable); // lockAI
  EXPECT_EQ(Text(h.island), "World");
  EXPECT_EQ(Text(h.diffName), "Veteran");
  // The array lists the header's members in the order of the option indexes. With options 0, 13
  // and 20 on, exactly diffArmor, diff3rdPersonView and diffVonID must be true.
  const bool flags[] = {h.diffArmor,          h.diffFriendlyTag,   h.diffEnemyTag,      h.diffHUD,
                        h.diffHUDPerm,        h.diffHUDWp,         h.diffHUDWpPerm,     h.diffHUDGroupInfo,
                        h.diffAutoSpot,       h.diffMap,           h.diffWeaponCursor,  h.diffAutoGuideAT,
                        h.diffClockIndicator, h.diff3rdPersonView, h.diffTracers,       h.diffUltraAI,
                        h.diffAutoAim,        h.diffUnlimitedSaves, h.diffDeathMessages, h.diffNetStats,
                        h.diffVonID};
  for (int i = 0; i < DifficultyOptionCount; ++i) EXPECT_EQ(flags[i], i == 0 || i == 13 || i == 20) << i;
  // The same entry is tried at the top level and inside class Header, and only the second one
  // counts. Difficulty 0 is used here, and as lockAI is left false, enableAIDisable comes out
  // true.
  SetUpMission("gameType = \"Coop\";", 0);
  EXPECT_EQ(Text(Header().gameType), "") << "gameType is read from class Header only";
  SetUpMission("class Header { gameType = \"Coop\"; };", 0);
  EXPECT_EQ(Text(Header().gameType), "Coop");
  EXPECT_TRUE(Header().enableAIDisable);
}

// Three outcomes are kept apart: no usable entry gives 1, a number or word that isn't a known mode
// gives 0, and a known mode gives its number. The array form counts as no entry, so it gives 1 and
// not 2. Team switch is on by itself in mode 5, can be turned off there, and can't be turned on in
// mode 4.
TEST_F(ServerMissionTest, RespawnModesAndTeamSwitch) {
  struct Case {
    const char *text;
    int32_t respawn;
    bool teamSwitch;
  } cases[] = {
      {"respawn = \"INSTANT\";", 2, false},
      {"respawn = \"side\";", 5, true},
      {"respawn = 4;", 4, false},
      {"respawn = 7;", 0, false},
      {"respawn = -1;", 0, false},
      {"respawn = \"LATER\";", 0, false},
      {"", 1, false},
      {"respawn = 5;", 5, true},
      {"respawn = 5; enableTeamSwitch = 0;", 5, false},
      {"respawn = 4; enableTeamSwitch = 1;", 4, false},
      {"respawn[] = {2};", 1, false},
  };
  for (const Case &c : cases) {
    SetUpMission(c.text);
    EXPECT_EQ(Header().respawn, c.respawn) << c.text;
    EXPECT_EQ(Header().teamSwitchEnabled, c.teamSwitch) << c.text;
  }
  SetUpMission("respawnDelay = 2.5; respawnVehicleDelay = 7; disabledAI = 1; aiKills = 1;");
  EXPECT_EQ(Header().respawnDelay, 2.5f);
  EXPECT_EQ(Header().respawnVehicleDelay, 7.0f);
  EXPECT_TRUE(Header().disabledAI);
  EXPECT_TRUE(Header().aiKills);
}

// Parameter 1 has three values but two texts, so its texts are made from the values: "1", "2",
// "3". Parameter 2 has two of each and keeps its own texts.
TEST_F(ServerMissionTest, MissionParametersTakeTheValuesTextsWhenTheTextsDoNotMatch) {
  // Set before the set-up and different from the defaults in the description (2 and 6), so that
  // the header shows which of the two won.
  server->SetMissionParams(3.0f, 4.0f);
  SetUpMission("titleParam1 = \"Time\"; valuesParam1[] = {1, 2, 3}; textsParam1[] = {\"one\", \"two\"}; defValueParam1 = 2;"
        "valuesParam2[] = {5, 6}; textsParam2[] = {\"five\", \"six\"}; defValueParam2 = 6;");
  const MissionHeader &h = Header();
  EXPECT_EQ(Text(h.titleParam1.text), "Time");
  ASSERT_EQ(h.valuesParam1.Size(), 3);
  EXPECT_EQ(h.valuesParam1[2], 3.0f);
  ASSERT_EQ(h.textsParam1.Size(), 3);
  EXPECT_EQ(Text(h.textsParam1[0].text), "1");
  EXPECT_EQ(Text(h.textsParam1[2].text), "3");
  ASSERT_EQ(h.textsParam2.Size(), 2);
  EXPECT_EQ(Text(h.textsParam2[1].text), "six");
  // The server's current values replace the defaults read.
  EXPECT_EQ(h.defValueParam1, 3.0f);
  EXPECT_EQ(h.defValueParam2, 4.0f);
  // Each match overwrites the one before, so this ends up with the last parameters message sent.
  Ref<NetworkMessage> params;
  for (const Sent &s : server->sent)
    if (s.type == NMTMissionParams) params = s.message;
  ASSERT_TRUE(params);
  EXPECT_EQ(static_cast<NetworkMessageMissionParams &>(*params).param1, 3.0f);
  EXPECT_EQ(static_cast<NetworkMessageMissionParams &>(*params).param2, 4.0f);

  // Texts without values: there is nothing to choose from, so both lists come out empty.
  SetUpMission("textsParam1[] = {\"one\"}; defValueParam1 = 2;");
  EXPECT_EQ(Header().valuesParam1.Size(), 0);
  EXPECT_EQ(Header().textsParam1.Size(), 0);
}

// Each step takes away the name that won in the step before, which shows the order of preference:
// display name, briefing name, the server's mission name, then the global header's "m1".
TEST_F(ServerMissionTest, TheNameComesFromTheHostTheBriefingTheServerOrTheMissionAndAddOnsAreNotDoubled) {
  mission.intel.briefingName = "Briefed";
  mission.addOns.Add(RString("Base"));
  // The add-on differs from the template's "Base" only in case, and the list still has one entry,
  // so the comparison ignores case. "Extra" is new and is put after the template's own.
  SetUpMission("", 1, RString("Shown"), RString("BASE"));
  EXPECT_EQ(Text(Header().name.text), "Shown");
  ASSERT_EQ(Header().addOns.Size(), 1);
  SetUpMission("", 1, RString(), RString("Extra"));
  EXPECT_EQ(Text(Header().name.text), "Briefed");
  ASSERT_EQ(Header().addOns.Size(), 2);
  EXPECT_EQ(Text(Header().addOns[1]), "Extra");
  mission.intel.briefingName = RString();
  server->SetMissionName(RString("serverName"));
  SetUpMission("");
  EXPECT_EQ(Text(Header().name.text), "serverName");
  server->SetMissionName(RString());
  SetUpMission("");
  EXPECT_EQ(Text(Header().name.text), "m1");
}

// The first half packs a real mission folder into the temporary directory, the second half
// measures files that are already there.
TEST_F(ServerMissionTest, TheMissionFileIsPackedOrTakenAsItIsWithItsSizeAndCrc) {
  session.folder = RString((dir.Path().string() + "/mission/").c_str());
  dir.Write("mission/mission.sqm", "class Mission {};\n");
  dir.Write("mission/description.ext", "respawn = 3;\n");
  Describe("");
  server->SetupMission(mission, &description, 1, RString(), true, false, RString(), false);
  EXPECT_EQ(Text(Header().fileDir), "$\\tmp\\");
  EXPECT_EQ(Text(Header().fileName), "__cur_mp");
  const std::string packed = Text(GetNetworkTmpDir()) + "\\__cur_mp.pbo";
  EXPECT_EQ(Text(server->GetMissionFile()), packed);
  ASSERT_TRUE(Platform::FileExists(packed));
  // The header's size is compared with what the platform reports for the packed file. The handle
  // is closed at once, as opening is just the way to get the size.
  uint64_t size = 0;
  const Platform::FileHandle file = Platform::OpenRead(packed, size);
  Platform::CloseFile(file);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(uint64_t(Header().fileSizeL), size);
  EXPECT_EQ(Header().fileSizeH, 0);
  EXPECT_EQ(uint32_t(Header().fileCRC), FileCRC(packed.c_str()));

  // Without copying, the file named before is measured as it is and the
  // clients take the mission from their own missions folder.
  session.SetMissionsSubdirectory(RString("MPMissions\\"));
  struct Case {
    std::string file;
    int32_t size;
    uint32_t crc;
  } cases[] = {{dir.Write("digits.pbo", "123456789"), 9, 0xFC891918u}, {dir.Path().string() + "/none.pbo", 0, 0}};
  for (const Case &c : cases) {
    server->SetMissionFile(RString(c.file.c_str()));
    server->SetupMission(mission, &description, 1, RString(), true, true, RString(), false);
    EXPECT_EQ(Header().fileSizeL, c.size) << c.file;
    EXPECT_EQ(uint32_t(Header().fileCRC), c.crc) << c.file;
    EXPECT_EQ(Text(Header().fileDir), "MPMissions\\");
    EXPECT_EQ(Text(Header().fileName), "m1.World");
    EXPECT_TRUE(Header().noCopy);
  }
}

TEST_F(ServerMissionTest, AMissionPlayedFromADownloadedBankIsSentAsThatBank) {
  // Another test may have packed a mission to this same path. It is removed so that the check
  // further down can tell that this set-up packed nothing; the result is ignored because the file
  // may not be there.
  const std::string packed = Text(GetNetworkTmpDir()) + "\\__cur_mp.pbo";
  (void)Platform::DeleteFile(packed);
  // The mission has to be mounted before the set-up. Although the set-up is asked to copy (false
  // for the last but one flag), the bank already in use is named instead.
  server->InitMission(RString("m1"), RString("World"));
  Describe("");
  server->SetupMission(mission, &description, 1, RString(), true, false, RString(), false);
  EXPECT_EQ(Text(Header().fileDir), "MPMissions\\");
  EXPECT_EQ(Text(Header().fileName), "m1.World");
  EXPECT_EQ(Text(server->GetMissionFile()), "MPMissions\\m1.World.pbo");
  EXPECT_FALSE(Platform::FileExists(packed)) << "nothing is packed";
  // A mission with a parameter file is named by the server's mission name alone.
  session.SetMissionParameters(RString("m1.par"), RString());
  // With a parameter file the same call gives an empty folder and just "m1", so the world name is
  // left out of the file name as well.
  server->SetupMission(mission, &description, 1, RString(), true, false, RString(), false);
  EXPECT_EQ(Text(Header().fileDir), "");
  EXPECT_EQ(Text(Header().fileName), "m1");
  EXPECT_EQ(Text(server->GetMissionFile()), "m1.pbo");
  session.SetMissionParameters(RString(), RString());
  // An empty name unmounts the bank again. The list of banks is global, so a mounted one would be
  // seen by later tests.
  server->InitMission(RString(), RString("World"));
}

// A car has an observer and a gunner turret, a bike has none. A commander sits in the observer
// turret: kind APPlayableCDG in a car gives "0/L" (commander, turret path 0), "/-" (driver, no
// turret) and "1/-" (gunner, turret path 1). Without an observer turret the player's commander
// gets the vehicle itself, but a playable commander gets no role. An unknown kind such as 11 gives
// none either.
TEST_F(ServerMissionTest, RolesByUnitKindAndTurretClass) {
  struct Case {
    int32_t kind;
    const char *vehicle;
    std::vector<std::string> roles; // turret/leader
  } cases[] = {
      {APNonplayable, "Car", {}},
      {APPlayerCommander, "Car", {"0/L"}},
      {APPlayerCommander, "Bike", {"/L"}},
      {APPlayerDriver, "Car", {"/-"}},
      {APPlayerGunner, "Car", {"1/-"}},
      {APPlayableC, "Car", {"0/L"}},
      {APPlayableC, "Bike", {}},
      {APPlayableD, "Car", {"/-"}},
      {APPlayableG, "Car", {"1/-"}},
      {APPlayableCD, "Car", {"0/L", "/-"}},
      {APPlayableCG, "Car", {"0/L", "1/-"}},
      {APPlayableDG, "Car", {"/-", "1/-"}},
      {APPlayableCDG, "Car", {"0/L", "/-", "1/-"}},
      {11, "Car", {}},
  };
  for (const Case &c : cases) {
    mission.groups.Clear();
    // The unit is a leader in every case, yet the mark appears only on the commander's role and
    // never on the driver's or gunner's.
    Group(0, {Unit(c.vehicle, c.kind, true)});
    SetUpMission("");
    std::vector<std::string> got;
    for (const PlayerRole &r : server->GetRoles()) {
      std::string turret;
      for (int t : r.turret) turret += std::to_string(t);
      got.push_back(turret + "/" + (r.leader ? "L" : "-"));
      EXPECT_EQ(Text(r.vehicleType), c.vehicle);
    }
    EXPECT_EQ(got, c.roles) << "kind " << c.kind << " in " << c.vehicle;
  }
}

// Side 1 has two groups, numbered 0 and 1 although another side's group stands between them, and
// side 0 starts again at 0. The group of side 5 gives no roles. Empty vehicles get side 9 and
// group -1, and their unit index is the position in the list: the first one isn't playable, so the
// role has index 1.
TEST_F(ServerMissionTest, GroupsAreCountedPerSideAndTheTemplatesPlayerIsTheHosts) {
  Group(1, {Unit("Bike", APPlayableD), Unit("Bike", APPlayerDriver)});
  Group(5, {Unit("Bike", APPlayableD)});
  Group(1, {Unit("Bike", APPlayableD)});
  Group(0, {Unit("Bike", APPlayableD)});
  mission.emptyVehicles.Add(Unit("Bike", APNonplayable));
  mission.emptyVehicles.Add(Unit("Bike", APPlayableD));
  SetUpMission("");
  // The second line is the template's player unit: it is given to player 2, the host, while the
  // other roles hold 1, which means free. Its flags are 6, the 2 that the others have as well plus
  // 4.
  EXPECT_EQ(Roles(), (std::vector<std::string>{"1/0/0//-/1/2", "1/0/1//-/2/6", "1/1/0//-/1/2", "0/0/0//-/1/2",
                                               "9/-1/1//-/1/2"}));
  // With the AI disabled the bit 2 goes from the flags, so 2 becomes 0 and 6 becomes 4.
  SetUpMission("disabledAI = 1;");
  EXPECT_EQ(Roles()[0], "1/0/0//-/1/0");
  EXPECT_EQ(Roles()[1], "1/0/1//-/2/4");
}

// Eight roles are compared with the limits in the description. A missing class gives a single
// line, while an empty one gives one line per missing entry. A minimum of 8 is accepted with 8
// roles and 9 is not.
TEST_F(ServerMissionTest, TheHeaderClassIsCheckedAgainstTheRoles) {
  for (int i = 0; i < 8; ++i) mission.emptyVehicles.Add(Unit("Bike", APPlayableD));
  struct Case {
    const char *text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {"Mission m1.World: Missing 'description.ext::Header'"}},
      {"class Header { maxPlayers = 10; minPlayers = 2; };",
       {"Mission m1.World: Number of roles (8) is different from 'description.ext::Header::maxPlayer' (10)"}},
      {"class Header { maxPlayers = 8; minPlayers = 0; };",
       {"Mission m1.World: 'description.ext::Header::minPlayer' (0) is wrong"}},
      {"class Header { maxPlayers = 8; minPlayers = 9; };",
       {"Mission m1.World: 'description.ext::Header::minPlayer' (9) is too high - there is 8 roles"}},
      {"class Header { };",
       {"Mission m1.World: Missing 'description.ext::Header::maxPlayer'",
        "Mission m1.World: Missing 'description.ext::Header::minPlayer'"}},
      {"class Header { maxPlayers = 8; minPlayers = 8; };", {}},
  };
  for (const Case &c : cases) {
    // Errors pile up over the cases, so they are cleared before each set-up.
    clock.errors.clear();
    SetUpMission(c.text);
    std::vector<std::string> lines;
    // Other errors may be reported during a set-up, so only lines that start with "Mission " are
    // compared.
    for (const std::string &line : clock.errors)
      if (line.rfind("Mission ", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.text;
    // The complaints are reports only: all eight roles are made in every case.
    EXPECT_EQ(server->GetRoles().Size(), 8);
  }
}

// Players 2 and 5 are far enough along to be told of the mission, player 6 in state CREATED is
// not. Each of the two gets the header first, then one message per role, then the parameters.
TEST_F(ServerMissionTest, ConnectedPlayersGetTheHeaderRolesAndParameters) {
  Group(0, {Unit("Bike", APPlayableD), Unit("Bike", APPlayableD)});
  server->GetPlayerInfo(2)->clientState = NCSConnected;
  server->GetPlayerInfo(5)->clientState = NCSMissionReceived;
  server->GetPlayerInfo(6)->clientState = NCSCreated;
  server->GetPlayerInfo(5)->missionFileValid = true;
  server->sent.clear();
  SetUpMission("");
  const std::vector<int32_t> expected{NMTMissionHeader, NMTPlayerRole, NMTPlayerRole, NMTMissionParams};
  EXPECT_EQ(Types(2), expected);
  EXPECT_EQ(Types(5), expected);
  EXPECT_TRUE(Types(6).empty());
  // A new mission makes the file that player 5 had useless, so the mark is taken back. The
  // parameter file counts as held, as the session names none here.
  EXPECT_FALSE(server->GetPlayerInfo(5)->missionFileValid);
  EXPECT_TRUE(server->GetPlayerInfo(5)->paramsFileValid);
  // Entry 2 comes after the header (0) and the first role (1), so it must be the role with index
  // 1.
  const auto &role = static_cast<const NetworkMessagePlayerRole &>(*server->sent[2].message);
  EXPECT_EQ(role.index, 1);
  EXPECT_EQ(role.unit, 1);
}

// ---- role requests ----

class ServerRoleRequestTest : public ServerMissionTest {
protected:
  // The roles are four bikes from the list of empty vehicles, so their side is 9 and they start
  // free. Role 3 is then marked as the template's player unit, which players can't take.
  void SetUp() override {
    ServerMissionTest::SetUp();
    for (int i = 0; i < 4; ++i) mission.emptyVehicles.Add(Unit("Bike", APPlayableD));
    SetUpMission("");
    server->GetRoles()[3].flags |= NetworkServer::PRFPlayerUnit;
    for (int32_t player : {2, 5, 6}) server->GetPlayerInfo(player)->clientState = NCSConnected;
    server->AddPlayerInfo(7, false, RString("P7"))->clientState = NCSConnected;
    server->SetServerState(NSSAssigningRoles);
    // Adding players and changing the state may send messages too; the tests count only what
    // follows a request.
    server->sent.clear();
  }
  // A request from the player: the role at the index for the player given.
  // The request carries the role's flags unless others are given.
  // The request may carry other changes of the role too.
  void Request(int32_t from, int32_t index, int32_t player, int32_t flags = -1,
               void (*change)(PlayerRole &) = nullptr) {
    // The index is clamped only to find some role to copy from. The message gets the index as
    // given further down, so a test can ask for -1 or 4 although the list ends at 3.
    PlayerRole role = server->GetRoles()[std::clamp(index, 0, server->GetRoles().Size() - 1)];
    role.player = player;
    if (flags >= 0) role.flags = flags;
    // Applied last, so the change can override the player and the flags set above.
    if (change) change(role);
    const Ref<NetworkMessage> message(server->CreateMessage(NMTPlayerRole).release());
    // The last argument true makes TransferMsg write the role into the message. The vote progress
    // test passes false to read a message into its object.
    NetworkMessageContext ctx(message.GetRef(), server->GetFormat(NMTPlayerRole), NMCCreate, true);
    ctx.SetComponent(server.get());
    ASSERT_EQ(role.TransferMsg(ctx), TMOK);
    static_cast<NetworkMessagePlayerRole &>(*message).index = index;
    // Cleared right before handling, so afterwards the list holds only the answer to this request,
    // and an empty list means that it was refused.
    server->sent.clear();
    server->HandleMessage(from, message.GetRef(), NMTPlayerRole);
  }
  // Who holds each role, in list order, where 1 stands for a free role: {5, 1, 1, 1} means that
  // player 5 has role 0.
  std::vector<int32_t> Players() const {
    std::vector<int32_t> players;
    for (const PlayerRole &r : server->GetRoles()) players.push_back(r.player);
    return players;
  }
  // The role indexes of the PlayerRole messages sent to player 5.
  std::vector<int32_t> Broadcast() const {
    std::vector<int32_t> indexes;
    for (const Sent &s : server->sent)
      if (s.to == 5 && s.type == NMTPlayerRole) indexes.push_back(static_cast<NetworkMessagePlayerRole &>(*s.message).index);
    return indexes;
  }
};

TEST_F(ServerRoleRequestTest, PlayersTakeFreeRolesAndLeaveTheirOwn) {
  Request(5, 0, 5);
  EXPECT_EQ(Players(), (std::vector<int32_t>{5, 1, 1, 1}));
  EXPECT_EQ(Broadcast(), std::vector<int32_t>{0});
  // One changed role and four connected players (2, 5, 6, 7) give four messages.
  EXPECT_EQ(server->sent.size(), 4u) << "to every player from CONNECTED on";
  Request(5, 1, 5); // switching frees the old role: new first, then old
  EXPECT_EQ(Players(), (std::vector<int32_t>{1, 5, 1, 1}));
  EXPECT_EQ(Broadcast(), (std::vector<int32_t>{1, 0}));
  Request(6, 1, 6); // held by another
  EXPECT_EQ(Players(), (std::vector<int32_t>{1, 5, 1, 1}));
  EXPECT_TRUE(server->sent.empty());
  Request(6, 1, 1); // leaving a role he does not hold
  EXPECT_TRUE(server->sent.empty());
  Request(5, 1, 1);
  EXPECT_EQ(Players(), (std::vector<int32_t>{1, 1, 1, 1}));
  for (const auto &[index, player] : std::vector<std::pair<int32_t, int32_t>>{{4, 5}, {-1, 5}, {3, 5}}) {
    Request(5, index, player); // outside the list, or the template's player unit
    EXPECT_TRUE(server->sent.empty()) << index;
  }
  // Role 2 itself is free and not marked; the flag in the request alone is enough to have it
  // refused.
  Request(5, 2, 5, NetworkServer::PRFPlayerUnit);
  EXPECT_TRUE(server->sent.empty());
  EXPECT_EQ(Players(), (std::vector<int32_t>{1, 1, 1, 1}));
}

// The request claims another side, unit, vehicle and turret as well as the lock. For an ordinary
// player the server takes over just the player and keeps its own values for the rest.
TEST_F(ServerRoleRequestTest, APlayerChangesNothingOfARoleButWhoHoldsIt) {
  const auto rewrite = [](PlayerRole &role) {
    role.side = 3;
    role.unitIndex = 9;
    role.vehicleType = "Car";
    role.turret.Add(1);
  };
  Request(5, 0, 5, PlayerRole::PRFLocked, rewrite);
  // A reference into the server's list, not a copy. It is read before the next request is handled.
  const PlayerRole &taken = server->GetRoles()[0];
  EXPECT_EQ(taken.player, 5);
  EXPECT_EQ(taken.side, 9);
  EXPECT_EQ(taken.unitIndex, 0);
  EXPECT_EQ(Text(taken.vehicleType), "Bike");
  EXPECT_EQ(taken.turret.Size(), 0);
  EXPECT_EQ(taken.flags, PlayerRole::PRFEnabledAI) << "the player cannot lock the role for himself";
  // Giving a role back is filtered the same way: the player becomes 1 while the side stays 9.
  Request(5, 0, 1, -1, rewrite);
  EXPECT_EQ(server->GetRoles()[0].player, 1);
  EXPECT_EQ(server->GetRoles()[0].side, 9);
  // The host's own requests are taken as they are.
  Request(2, 1, 2, -1, rewrite);
  EXPECT_EQ(server->GetRoles()[1].side, 3);
}

// A role that the host gives to someone else becomes locked, and its player can then neither leave
// it nor take another. When the host moves him, the old role is freed and unlocked and the new one
// is locked. A lock the host asks for on his own role is dropped.
TEST_F(ServerRoleRequestTest, TheHostLocksTheRolesHeGivesAndMovesThePlayers) {
  Request(2, 0, 7);
  EXPECT_EQ(Players(), (std::vector<int32_t>{7, 1, 1, 1}));
  EXPECT_TRUE(server->GetRoles()[0].flags & PlayerRole::PRFLocked);
  Request(7, 0, 1); // cannot leave
  Request(7, 1, 7); // cannot switch
  EXPECT_EQ(Players(), (std::vector<int32_t>{7, 1, 1, 1}));
  EXPECT_TRUE(server->sent.empty());
  Request(2, 1, 7); // the host moves him
  EXPECT_EQ(Players(), (std::vector<int32_t>{1, 7, 1, 1}));
  EXPECT_FALSE(server->GetRoles()[0].flags & PlayerRole::PRFLocked);
  EXPECT_TRUE(server->GetRoles()[1].flags & PlayerRole::PRFLocked);
  EXPECT_EQ(Broadcast(), (std::vector<int32_t>{1, 0}));
  Request(2, 2, 2, PlayerRole::PRFLocked); // the host himself is never locked
  EXPECT_EQ(Players(), (std::vector<int32_t>{1, 7, 2, 1}));
  EXPECT_FALSE(server->GetRoles()[2].flags & PlayerRole::PRFLocked);
}

// Apart from the state this is the request that succeeds in the first test, so the state alone
// explains the refusal.
TEST_F(ServerRoleRequestTest, RequestsBeforeAssigningRolesAreIgnored) {
  server->SetServerState(NSSEditingMission);
  server->sent.clear();
  Request(5, 0, 5);
  EXPECT_EQ(Players(), (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_TRUE(server->sent.empty());
}

// The state decides what the calls do. While the mission is being sent roles can be added but not
// counted off; while a game loads it is the other way round. In the remaining states tried here
// NextPlayableRole gives -1.
TEST_F(ServerRoleRequestTest, PlayableUnitsGetRolesBeforeAndWhileTheGameLoads) {
  server->SetServerState(NSSSendingMission);
  EXPECT_EQ(server->AddPlayableRole(4, RString("Bike")), 4);
  EXPECT_EQ(server->NextPlayableRole(), -1);
  EXPECT_EQ(server->SetPlayable(nullptr), -1);
  server->SetServerState(NSSLoadingGame);
  EXPECT_EQ(server->AddPlayableRole(4, RString("Bike")), -1);
  server->ResetRoles(); // restarts the counter, keeps the roles
  std::vector<int32_t> given;
  for (int i = 0; i < 6; ++i) given.push_back(server->NextPlayableRole());
  // Five roles, the four of the fixture and the one added, are handed out once each, then -1 says
  // that none is left.
  EXPECT_EQ(given, (std::vector<int32_t>{0, 1, 2, 3, 4, -1}));
  server->ResetRoles();
  // ResetRoles has two effects by state: while loading or in the briefing the five roles stay, and
  // in role assignment the list is emptied.
  EXPECT_EQ(server->GetRoleCounter(), 0);
  EXPECT_EQ(server->GetRoles().Size(), 5);
  server->SetServerState(NSSBriefing);
  EXPECT_EQ(server->NextPlayableRole(), -1);
  server->ResetRoles();
  EXPECT_EQ(server->GetRoles().Size(), 5);
  server->SetServerState(NSSAssigningRoles);
  server->ResetRoles();
  EXPECT_EQ(server->GetRoles().Size(), 0);
}

// SetPlayable works in two ways. While the mission is being sent it appends a role made from the
// person, and while a game loads it hands the person the next role already in the list, together
// with that role's player.
TEST_F(ServerRoleRequestTest, APersonMadePlayableGetsARoleOfItsSideAndLaterTheRolesPlayer) {
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<AICenter> center = new AICenter(TGuerrila);
  Ref<AIGroup> group = new AIGroup;
  ASSERT_TRUE(center->AddGroup(group, 1));
  // A grouped person's role takes its side from the group's centre; one with a unit but no group
  // gets side 4 and -1 for group and unit.
  const auto person = [&](bool grouped) {
    Ref<Person> made = new Person(nullptr, type, CreateObjectId{});
    Ref<AIUnit> unit = new AIUnit(made);
    made->SetUnit(unit);
    if (grouped) group->AddUnit(unit);
    return made;
  };
  Ref<Person> grouped = person(true), loner = person(false);
  Ref<Person> brainless = new Person(nullptr, type, CreateObjectId{});
  server->SetServerState(NSSSendingMission);
  // Someone without a unit gets no role. The next person receives index 4, right after the
  // fixture's four, so nothing was added for this one.
  EXPECT_EQ(server->SetPlayable(brainless), -1);
  EXPECT_EQ(server->SetPlayable(grouped), 4);
  EXPECT_EQ(server->SetPlayable(loner), 5);
  ASSERT_EQ(server->GetRoles().Size(), 6);
  EXPECT_EQ(server->GetRoles()[4].side, TGuerrila);
  EXPECT_EQ(server->GetRoles()[5].side, 4) << "no group";
  EXPECT_EQ(server->GetRoles()[5].groupIndex, -1);
  EXPECT_EQ(server->GetRoles()[5].unitIndex, -1);

  server->GetRoles()[1].player = 7;
  server->SetServerState(NSSLoadingGame);
  // The counter starts at 0 again, so the order of the calls decides the role: the first person
  // gets role 0, the second role 1 and with it player 7. Roles 4 and 5 made for them before play
  // no part.
  server->ResetRoles();
  EXPECT_EQ(server->SetPlayable(grouped), 0);
  EXPECT_EQ(server->SetPlayable(loner), 1);
  EXPECT_EQ(grouped->GetBrain()->GetPlayerRoleIndex(), 0);
  EXPECT_EQ(loner->GetBrain()->GetPlayerRoleIndex(), 1);
  EXPECT_EQ(grouped->GetRemotePlayer(), 1);
  EXPECT_EQ(loner->GetRemotePlayer(), 7);
  server->SetServerState(NSSBriefing);
  EXPECT_EQ(server->SetPlayable(grouped), -1);
  // The unit is taken out of the group again before the local references to both are released.
  group->RemoveUnit(grouped->GetBrain());
}

// ---- the roles file ----

TEST_F(ServerRoleRequestTest, TheRolesFileRoundTripsAndDropsPairsOutsideTheRoles) {
  EXPECT_EQ(Text(NetworkServer::GetRolesFileName(3)), "save2.roles." + Text(GetSaveGameExtension()));
  EXPECT_EQ(Text(NetworkServer::GetRolesFileName(0)), "autosave.roles.qls");
  clock.errors.clear();
  // Type 8 has no file name: the result is empty and an error is reported.
  EXPECT_EQ(Text(NetworkServer::GetRolesFileName(8)), "");
  EXPECT_TRUE(clock.Reported("Save game type"));

  const std::string folder = dir.Path().string() + "/saved/";
  std::filesystem::create_directories(folder);
  SetSaveDirectory(RString(folder.c_str()));
  // Player 5 takes role 1 himself, and the host gives role 2 to player 7, which locks it. Together
  // with the added turret and the mark on role 3, the file has something to keep in each of these
  // fields.
  Request(5, 1, 5);
  Request(2, 2, 7);
  server->GetRoles()[2].turret.Add(3);
  server->SaveRoles(8); // no name: nothing is written in the folder itself
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  server->SaveRoles(3);
  ASSERT_TRUE(std::filesystem::exists(folder + "save2.roles.qls"));

  server->GetRoles().Clear();
  server->GetPlayerRoleNames().Clear();
  server->SetSaveType(3);
  ASSERT_TRUE(server->LoadRoles());
  ASSERT_EQ(server->GetRoles().Size(), 4);
  EXPECT_EQ(server->GetRoles()[2].turret.Size(), 1);
  EXPECT_TRUE(server->GetRoles()[2].flags & PlayerRole::PRFLocked);
  EXPECT_TRUE(server->GetRoles()[3].flags & NetworkServer::PRFPlayerUnit);
  std::vector<std::string> pairs;
  for (const auto &pair : server->GetPlayerRoleNames()) pairs.push_back(Text(pair._name) + "=" + std::to_string(pair._roleIndex));
  // The pairs tie a player's name, not his number, to a role index. The free roles 0 and 3 give no
  // pair.
  EXPECT_EQ(pairs, (std::vector<std::string>{"P5=1", "P7=2"}));
  server->SetSaveType(4);
  EXPECT_FALSE(server->LoadRoles()) << "no file of that type";
  server->SetSaveType(-1);
  EXPECT_FALSE(server->LoadRoles());
}

// With five roles the valid indexes are 0 to 4. Of the three names, A with 50 and C with -1 are
// dropped and B with 4, the last valid one, is kept.
TEST_F(ServerRoleRequestTest, ARolesFileFromOutsideIsBoundedAndAFileThatDoesNotParseChangesNothing) {
  std::string roles;
  for (int i = 0; i < 5; ++i)
    roles += "class Item" + std::to_string(i) + " { side = 1; flags = 2; };\n";
  const std::string good = dir.Write("good.roles", "version = 1;\nclass PlayerRoles { items = 5;\n" + roles +
                                                       "};\nclass PlayerInfo { items = 3;\n"
                                                       "class Item0 { name = \"A\"; roleIndex = 50; };\n"
                                                       "class Item1 { name = \"B\"; roleIndex = 4; };\n"
                                                       "class Item2 { name = \"C\"; roleIndex = -1; };\n};\n");
  ASSERT_TRUE(server->LoadRolesFile(RString(good.c_str())));
  EXPECT_EQ(server->GetRoles().Size(), 5);
  ASSERT_EQ(server->GetPlayerRoleNames().Size(), 1);
  EXPECT_EQ(Text(server->GetPlayerRoleNames()[0]._name), "B");

  // The first text ends inside an open class, the second announces nine items and holds one. Both
  // loads must fail and leave the five roles and the one name of the good file as they were.
  const std::string bad = dir.Write("bad.roles", "class PlayerRoles { items = 2; class Item0 { side = 1; ");
  EXPECT_FALSE(server->LoadRolesFile(RString(bad.c_str())));
  const std::string badCount = dir.Write("count.roles", "version = 1; class PlayerRoles { items = 9; class Item0 { side = 1; }; };");
  EXPECT_FALSE(server->LoadRolesFile(RString(badCount.c_str())));
  EXPECT_EQ(server->GetRoles().Size(), 5);
  EXPECT_EQ(server->GetPlayerRoleNames().Size(), 1);
}

// ---- the current mission, its texts, its vote and its file ----

bool CurrentMissionBankMounted() {
  for (int i = 0; i < GFileBanks.Size(); ++i)
    if (strnicmp(Text(GFileBanks[i].GetPrefix()).c_str(), CurrentMPMissionPrefix,
                 int(std::strlen(CurrentMPMissionPrefix))) == 0)
      return true;
  return false;
}

TEST_F(ServerMissionTest, InitMissionMountsTheNamedMissionAndAnEmptyNameUnmountsIt) {
  server->InitMission(RString("m1"), RString("World"));
  EXPECT_EQ(Text(server->GetMissionName()), "m1");
  bool mounted = false;
  for (int i = 0; i < GFileBanks.Size(); ++i)
    mounted = mounted || Text(GFileBanks[i].GetPrefix()) == "mpmissions\\__cur_mp.world\\";
  EXPECT_TRUE(mounted);
  server->InitMission(RString(), RString("World"));
  EXPECT_FALSE(CurrentMissionBankMounted());
  EXPECT_EQ(Text(server->GetMissionName()), "");
}

// Both keys exist, each in its own table. The global one is sent as a key without its "@" and with
// kind 1, for the client to look up. The mission's own key stays plain text with kind 0 and is
// reported, and text without "@" passes unchanged and unreported.
TEST_F(ServerMissionTest, OnlyKeysOfTheGlobalTableAreLocalizedClientSide) {
  const std::string global = dir.Write("global.csv", "LANGUAGE,English\nSTR_A,Alpha\n");
  const std::string own = dir.Write("mission.csv", "LANGUAGE,English\nSTR_B,Beta\n");
  ASSERT_TRUE(LoadStringtable("Global", global.c_str(), 0, false));
  ASSERT_TRUE(LoadStringtable("Mission", own.c_str(), 2, false));
  struct Case {
    const char *text;
    int32_t kind;
    const char *result;
    bool line;
  } cases[] = {{"@STR_A", 1, "STR_A", false}, {"@STR_B", 0, "@STR_B", true}, {"Plain", 0, "Plain", false}};
  for (const Case &c : cases) {
    clock.errors.clear();
    const LocalizedString made = server->MakeLocalizedString(RString(c.text), RString("m1"));
    EXPECT_EQ(made.kind, c.kind) << c.text;
    EXPECT_EQ(Text(made.text), c.result) << c.text;
    EXPECT_EQ(clock.Reported("m1: string @STR_B cannot be localized client-side - move to global stringtable"), c.line)
        << c.text;
  }
  // The tables outlive the test, so both are removed by name.
  UnloadStringtable("Mission");
  UnloadStringtable("Global");
}

// Players 2, 5 and 6 are still before role assignment and get the progress. Player 7 already has a
// role and gets none, but his vote still counts.
TEST_F(ServerMissionTest, TheVoteProgressGoesToPlayersChoosingAMission) {
  server->AddPlayerInfo(7, false, RString("P7"));
  server->GetPlayerInfo(2)->clientState = NCSConnected;
  server->GetPlayerInfo(5)->clientState = NCSLoggedIn;
  server->GetPlayerInfo(6)->clientState = NCSMissionSelected;
  server->GetPlayerInfo(7)->clientState = NCSRoleAssigned;
  const int32_t missionKey = 5, difficultyKey = 20;
  // The key is passed by its address with a size of 4 bytes, and the value with its length and so
  // without a closing zero.
  const auto vote = [&](int32_t key, int32_t player, const std::string &value) {
    server->GetVotings().AddVote(*server, &key, 4, 1.0f, player, value.data(), int(value.size()), false, 0);
  };
  vote(missionKey, 5, "m1.World");
  vote(missionKey, 6, "m2.World");
  vote(missionKey, 7, "m1.World");
  server->sent.clear();
  server->SendVoteProgress();
  // Three mission votes are in, yet nothing is sent until there is a vote on the difficulty too.
  EXPECT_TRUE(server->sent.empty()) << "no difficulty voting";
  vote(difficultyKey, 5, "Veteran");
  server->SendVoteProgress();
  std::vector<int32_t> receivers;
  for (const Sent &s : server->sent) {
    ASSERT_EQ(s.type, NMTVotingMissionProgress);
    receivers.push_back(s.to);
  }
  EXPECT_EQ(receivers, (std::vector<int32_t>{2, 5, 6}));
  VotingMissionProgressMessage progress;
  NetworkMessageContext ctx(server->sent[0].message.GetRef(), server->GetFormat(NMTVotingMissionProgress), NMCCreate,
                            false);
  ctx.SetComponent(server.get());
  ASSERT_FALSE(TransferFailed(TMError(progress.TransferMsg(ctx))));
  ASSERT_EQ(progress.missions.Size(), 2);
  EXPECT_EQ(Text(progress.missions[0].text), "m1.World");
  EXPECT_EQ(Text(progress.missions[1].text), "m2.World");
  // Votes are counted per mission, in the same order as the names: players 5 and 7 chose m1.World
  // (2), player 6 chose m2.World (1).
  EXPECT_EQ(std::vector<int>(progress.missionVotes.begin(), progress.missionVotes.end()), (std::vector<int>{2, 1}));
  EXPECT_EQ(Text(progress.diff), "Veteran");
}

// Skips the set-up and gives the server a bare header, whose file name is what the paths of the
// segments are built from. At the start player 5 lacks the mission file, player 6 has it, and
// player 7 is not yet in a state to receive it.
class ServerMissionFileTest : public ServerMissionTest {
protected:
  void SetUp() override {
    ServerMissionTest::SetUp();
    auto header = std::make_unique<MissionHeader>();
    header->fileName = "__cur_mp";
    server->SetMissionHeader(std::move(header));
    server->AddPlayerInfo(7, false, RString("P7"));
    States(NCSConnected, NCSRoleAssigned, NCSRoleAssigned, NCSMissionAsked);
    for (int32_t player : {2, 5, 6, 7}) server->GetPlayerInfo(player)->paramsFileValid = true;
    server->GetPlayerInfo(6)->missionFileValid = true;
  }
  // Sending moves players on to a later state, so tests call this to put all four back before the
  // next send.
  void States(int32_t bot, int32_t five, int32_t six, int32_t seven) {
    const int32_t states[] = {bot, five, six, seven};
    const int32_t players[] = {2, 5, 6, 7};
    for (int i = 0; i < 4; ++i) server->GetPlayerInfo(players[i])->clientState = states[i];
  }
  // A file of exactly the given number of bytes, made anew under the same name each time, so that
  // the segment limits can be tried.
  void MissionFile(size_t size) {
    server->SetMissionFile(RString(dir.Write("mission.pbo", std::string(size, 'm')).c_str()));
  }
  // {to, type, path, offset, bytes} of every segment sent.
  std::vector<std::string> Segments() const {
    std::vector<std::string> lines;
    for (const Sent &s : server->sent) {
      // Sending a file may also cause messages of other types, which have no segment fields, so
      // they are left out before the cast.
      if (s.type != NMTTransferFile && s.type != NMTTransferMissionFile) continue;
      const auto &segment = static_cast<const NetworkMessageTransferFile &>(*s.message);
      lines.push_back(std::to_string(s.to) + " " + std::to_string(s.type) + " " + Text(segment.path) + " " +
                      std::to_string(segment.offset) + " " + std::to_string(segment.data.Size()) + "/" +
                      std::to_string(segment.totSize) + " " + std::to_string(segment.curSegment) + "/" +
                      std::to_string(segment.totSegments));
    }
    return lines;
  }
};

// A segment carries at most 462 bytes: 463 bytes need two (462 at offset 0, then 1 at offset 462),
// 462 fit in one and 0 give none.
TEST_F(ServerMissionFileTest, TheMissionFileGoesInSegmentsToThePlayersWithRolesWhoLackIt) {
  MissionFile(463);
  server->sent.clear();
  // With 0 the file is meant for all players who have a role. Player 6 is moved on like player 5
  // but gets no segments, as he has the file already.
  server->SendMissionFile(0);
  EXPECT_EQ(Segments(), (std::vector<std::string>{"5 22 $\\MPMissionsCache\\__cur_mp.pbo 0 462/463 0/2",
                                                  "5 22 $\\MPMissionsCache\\__cur_mp.pbo 462 1/463 1/2"}));
  for (int32_t player : {5, 6}) {
    EXPECT_EQ(server->GetPlayerState(player), NCSMissionReceived) << player;
    EXPECT_TRUE(server->GetPlayerInfo(player)->missionFileValid);
    EXPECT_TRUE(server->GetPlayerInfo(player)->paramsFileValid);
  }
  EXPECT_EQ(server->GetPlayerState(7), NCSMissionAsked);
  EXPECT_FALSE(server->GetPlayerInfo(7)->missionFileValid);

  struct Case {
    size_t size;
    size_t segments;
  } cases[] = {{462, 1}, {0, 0}};
  for (const Case &c : cases) {
    MissionFile(c.size);
    States(NCSConnected, NCSRoleAssigned, NCSMissionReceived, NCSMissionAsked);
    server->GetPlayerInfo(5)->missionFileValid = false;
    server->sent.clear();
    server->SendMissionFile(5);
    EXPECT_EQ(Segments().size(), c.segments) << c.size;
    EXPECT_EQ(server->GetPlayerState(5), NCSMissionReceived) << "marked whether or not a segment went";
  }
  server->sent.clear();
  server->SendMissionFile(7); // not in ROLE ASSIGNED
  EXPECT_TRUE(Segments().empty());
  EXPECT_EQ(server->GetPlayerState(7), NCSMissionAsked);
  clock.errors.clear();
  // Asking for the host by number is reported as an error.
  server->SendMissionFile(2);
  bool reported = false;
  for (const std::string &line : clock.errors) reported = reported || line.find("dpnid != 2") != std::string::npos;
  EXPECT_TRUE(reported);
}

// Type 20 is the parameter file and type 22 the mission file. Both players get the 5 bytes of
// parameters before the first mission segment goes out, and then only player 5 gets the 10 bytes
// of the mission, since player 6 has it.
TEST_F(ServerMissionFileTest, TheParameterFileGoesFirstToThoseWithoutIt) {
  MissionFile(10);
  const std::string parameters = dir.Write("mission.par", "param");
  session.SetMissionParameters(RString(parameters.c_str()), RString());
  server->GetPlayerInfo(5)->paramsFileValid = false;
  server->GetPlayerInfo(6)->paramsFileValid = false;
  server->sent.clear();
  server->SendMissionFile(0);
  EXPECT_EQ(Segments(), (std::vector<std::string>{"5 20 $\\MPMissionsCache\\__cur_mp.par 0 5/5 0/1",
                                                  "6 20 $\\MPMissionsCache\\__cur_mp.par 0 5/5 0/1",
                                                  "5 22 $\\MPMissionsCache\\__cur_mp.pbo 0 10/10 0/1"}));
  session.SetMissionParameters(RString(), RString());
}

} // namespace
