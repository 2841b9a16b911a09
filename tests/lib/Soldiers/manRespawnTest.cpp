// Death and respawn of men: the killed handler's messages and respawn
// modes, the group respawn candidate and take-over, respawn markers and
// random positions in them, the respawn script names, and the return to
// life by resetting the damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manRespawn.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"
#include "tests/lib/AI/unitAnswerFixture.hpp"

namespace manrespawntest {

using Log = std::vector<std::string>;

// The `%g` format drops trailing zeros, so a vector of 3, 0 and 4 becomes "(3 0 4)". The expected
// log lines of the respawn tests are written in that form. A text longer than the buffer is cut by
// `snprintf`, not overrun.
std::string Fmt(const Vector3P &v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g %g %g)", v.X(), v.Y(), v.Z());
  return text;
}

// A null object gives the text "null", so a recorded call can name a missing person without a
// check at each use.
std::string NameOf(const Object *object) { return object ? object->GetDebugName().Data() : "null"; }

// The session's manager: the respawn settings it is given, and every call
// of the handler recorded.
class RespawnNetwork : public NetworkManager {
public:
  // Installs the object as the session's manager at once and keeps the one it replaces. The
  // destructor puts that one back, so two such objects have to be destroyed in the reverse order
  // of their creation.
  explicit RespawnNetwork(Log &log) : _log(log), _previous(SetInstance(this)) {}
  ~RespawnNetwork() override { SetInstance(_previous); }
  using NetworkManager::UpdateObject;
  // Read afresh at each call, so a test can change `mode` between two deaths.
  int32_t GetRespawnMode() const override { return mode; }
  float GetRespawnDelay() const override { return 7.5f; }
  // The id of the local player. The group respawn test expects this 3 on the man who is taken
  // over.
  int32_t GetPlayer() const override { return 3; }
  // Only the request is recorded and the man is not moved here, so tests check the position that
  // was asked for and not where the man stands.
  void Respawn(Person *person, const Vector3P &position) override {
    _log.push_back("respawn " + NameOf(person) + " " + Fmt(position));
  }
  void AskForGroupRespawn(Person *person, EntityAI *killer) override {
    _log.push_back("ask group respawn " + NameOf(person));
  }
  void AddBody(Person *body) override { _log.push_back("body " + NameOf(body)); }
  // Appends `switchable` in its own order, whoever the player is. A test can therefore put the
  // worse choice first to show that order does not decide.
  void GetSwitchableUnits(AutoArray<Person *> &units, const Person *player) const override {
    for (Person *unit : switchable) units.Add(unit);
  }
  // The killer and the respawn flag are not part of the line, so no test can tell from the log
  // what was passed for them.
  void AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn) override {
    _log.push_back("team switch " + NameOf(from) + " -> " + NameOf(to));
  }
  void SelectPlayer(Person *from, Person *to, bool respawn) override {
    _log.push_back("select " + NameOf(from) + " -> " + NameOf(to) + (respawn ? " respawn" : ""));
  }
  void SetRoleIndex(AIBrain *unit, int32_t index) override { _log.push_back("role " + std::to_string(index)); }
  void LocalizedChat(int32_t channel, const RString &key, const AutoArray<RString> &args) override {
    std::string line = "chat " + std::to_string(channel) + " " + key.Data();
    for (const RString &arg : args) line += std::string(" ") + arg.Data();
    _log.push_back(line);
  }
  // The life state is written as its number: the tests meet 1 for LifeDead and 2 for
  // LifeDeadInRespawn. A null unit gives -1.
  void UpdateObject(AIBrain *unit) override {
    _log.push_back("update unit " + std::to_string(unit ? unit->GetLifeState() : -1));
  }
  // Knows at most one player. `identityPlayer` starts at -1, so looking up player 9 finds nothing
  // until a test sets it.
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    return player == identityPlayer ? &identity : nullptr;
  }
  // The reference in `created` keeps the entity alive after the handler returns, so tests can
  // inspect it. A later creation replaces it, and only the list number is logged.
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    _log.push_back("create " + std::to_string(list));
    created = entity;
    return true;
  }
  Ref<Entity> created;
  int32_t mode = RespawnNone;
  std::vector<Person *> switchable;
  int32_t identityPlayer = -1;
  PlayerIdentity identity;

private:
  Log &_log;
  NetworkManager *_previous;
};

// A world whose non-AI creations are recorded (no bird type is loaded).
class RespawnWorld : public World {
public:
  // The request is recorded before the type is checked, so a test without a bird type still sees
  // that a bird was asked for, while the handler gets a null reference and has to cope with it.
  Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *shapeName, bool fullCreate) override {
    birdRequests.push_back(typeName);
    if (!birdType) return Ref<Entity>();
    return Ref<Entity>(new SeaGullAuto(birdType));
  }
  std::vector<std::string> birdRequests;
  Ref<SeaGullType> birdType;
};

// Each test runs in a network game with its own world, manager and five sides. Tests usually build
// men with `NewSoldier`, make one the real player, call `Killed` and then read `log`, the chat
// list and the unit's state.
class ManRespawnTest : public movecmdtest::ManMoveCommandsTest {
protected:
  void SetUp() override {
    ManMoveCommandsTest::SetUp();
    // The base fixture is set up first, and only then does the global world switch to the
    // recording one. `TearDown` undoes this in the opposite order.
    GWorld = &rworld;
    rworld.SetMode(World::GModeNetware);
    // The difficulty settings are global, so they are copied here and restored in `TearDown`.
    // Otherwise the single entry made below would leak into other tests.
    savedConfig = Glob().config.diffSettings;
    savedDifficulty = Glob().config.difficulty;
    Glob().config.diffSettings.Clear();
    Glob().config.diffSettings.Add(DifficultySettings());
    Glob().config.diffSettings[0].options[DTDeathMessages] = true;
    // Index 0 selects the one entry just added, which has death messages switched on.
    Glob().config.difficulty = 0;
    // Plain script names are looked up below "mission\", which is why the tests write their
    // scripts under "mission/" in the temporary folder.
    ScriptFolders() = ScriptFolderSettings{RString("mission\\"), RString(), RString()};
    // The position in `centers` equals the side number, so `NewGroup(1)` finds the centre of side
    // 1. Valid sides are 0 to 4.
    for (int side = 0; side < 5; ++side) centers.push_back(new AICenter(side, AICenter::ModeNetwork));
    // East and West are enemies; the others are friends of everybody.
    centers[0]->SetFriendship(1, 0);
    // Hostility is set from both centres, 0 towards 1 and 1 towards 0, so it holds whichever of
    // them is asked.
    centers[1]->SetFriendship(0, 0);
    // A fixed seed makes the random choices of a test the same in every run.
    GRandGen = RandomGenerator(0, 4711);
  }
  void TearDown() override {
    // The world's own references to men and entities are dropped first, so nothing in it still
    // points at a man when the lists below are cleared.
    rworld.SetRealPlayer(nullptr);
    rworld.SetCameraOnObject(nullptr);
    network.created = nullptr;
    rworld.birdType = nullptr;
    rworld.Vehicles().Clear();
    rworld.DestroyUserDialog();
    rworld.TerminatePlayerScript();
    // A man holds his unit and the unit was built on the man, so the link is cut before the men
    // are released.
    for (const Ref<Man> &man : men) man->SetBrain(nullptr);
    men.clear();
    groups.clear();
    centers.clear();
    MissionMarkers().Clear();
    MissionConfig().Clear();
    ScriptFolders() = ScriptFolderSettings();
    Glob().config.diffSettings = savedConfig;
    Glob().config.difficulty = savedDifficulty;
    GChatList().Clear();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    // `rworld` is a member and dies with the fixture, so the global pointer must leave it before
    // the base class cleans up.
    GWorld = &world;
    ManMoveCommandsTest::TearDown();
  }

  // A new group of the side.
  AIGroup *NewGroup(int side) {
    // The list `groups` keeps the group alive, so the plain pointer returned stays valid until
    // `TearDown`.
    Ref<AIGroup> group = new AIGroup(true);
    group->SetCenter(centers[side]);
    groups.push_back(group);
    return group;
  }
  // A soldier with a unit in the group (none for null) of the experience
  // and role, named for the messages.
  Man *NewSoldier(AIGroup *group, const char *name, float experience, int role = 0) {
    // The returned pointer is valid until `TearDown` because `men` holds a reference. This matters
    // after a death, when the unit may have left its group and the test still reads it.
    Ref<Man> man = NewMan();
    Ref<AIUnit> unit = new AIUnit(man);
    man->SetBrain(unit);
    unit->SetDebugName(name);
    // Role 0 is the default. A test passes -1 for a player without a role, who gets no respawn
    // even in instant mode.
    unit->SetPlayerRoleIndex(role);
    man->GetInfo().name = name;
    man->GetInfo().experience = experience;
    if (group) group->AddUnit(unit);
    men.push_back(man);
    return man;
  }
  // Needs a man with a brain, as the pointer is followed without a check. Men made by `NewMan`
  // alone must not be passed here.
  static AIUnit *UnitOf(Man *man) { return man->GetBrain()->GetUnit(); }
  // Compares whole lines, so a test that looks for part of a line has to search `log` itself, as
  // the side respawn test does.
  bool Logged(const std::string &line) const {
    for (const std::string &entry : log)
      if (entry == line) return true;
    return false;
  }

  RespawnWorld rworld;
  // Declared before `network`, which takes a reference to it when it is built and must not outlive
  // it.
  Log log;
  RespawnNetwork network{log};
  std::vector<Ref<AICenter>> centers;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<Man>> men;
  AutoArray<DifficultySettings> savedConfig;
  int32_t savedDifficulty = 0;
};

// ---- the handler ----

TEST_F(ManRespawnTest, DeathMessageByKiller) {
  // The killer's kind has two parts: whether a player of another machine or an AI unit fires, and
  // whether its side is friendly. The last kind is the victim himself.
  enum Killer { RemoteFriend, RemoteEnemy, AIFriend, AIEnemy, Himself };
  struct Case {
    Killer killer;
    const char *chat;
    bool playerKill;
  };
  // Only a killer who is a player is named in the chat. An AI killer's name is left out, and a
  // suicide reads the same as a kill by an enemy AI.
  const Case cases[] = {
      {RemoteFriend, "chat 0 STR_KILLED_BY_FRIENDLY victim shooter", true},
      {RemoteEnemy, "chat 0 STR_KILLED_BY victim shooter", true},
      {AIFriend, "chat 0 STR_KILLED_FRIENDLY victim", false},
      {AIEnemy, "chat 0 STR_KILLED victim", false},
      {Himself, "chat 0 STR_KILLED victim", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chat);
    log.clear();
    GChatList().Clear();
    // A new victim in a new group for each case, because the man of the previous case is already
    // dead.
    Man *victim = NewSoldier(NewGroup(1), "victim", 1);
    rworld.SetRealPlayer(victim);
    const bool friendly = c.killer == RemoteFriend || c.killer == AIFriend;
    // A friendly killer gets his own group on the victim's side 1, and an enemy one a group on
    // side 0. Friendship is thus decided by the side and not by sharing a group.
    Man *killer = c.killer == Himself ? victim : NewSoldier(NewGroup(friendly ? 1 : 0), "shooter", 1);
    if (c.killer == RemoteFriend || c.killer == RemoteEnemy) {
      // Being non-local and carrying a player id is what makes this killer a remote player. The AI
      // killers stay local and have no id.
      killer->SetLocal(false);
      killer->SetRemotePlayer(9);
    }
    banktest::FrameLines lines;
    victim->Killed(killer);
    EXPECT_TRUE(Logged(c.chat));
    // Exactly one line, since the chat list is emptied at the start of each case.
    EXPECT_EQ(GChatList().Size(), 1);
    EXPECT_EQ(lines.Has("*** Player kill: victim ("), c.playerKill);
    if (c.playerKill) { EXPECT_TRUE(lines.Has("killed by shooter (")); }
    // `identityPlayer` is still -1, so the lookup of player 9 returns null and the line says so.
    if (c.playerKill) { EXPECT_TRUE(lines.Has(" - player 9, identity NOT FOUND")); }
    rworld.SetRealPlayer(nullptr);
  }
}

TEST_F(ManRespawnTest, PlayerKillNamesTheIdentity) {
  // The same id as the killer's remote player below, so this time the lookup succeeds and the line
  // carries the identity's name, not the man's name "shooter".
  network.identityPlayer = 9;
  network.identity.name = "Remote Name";
  Man *victim = NewSoldier(NewGroup(1), "victim", 1);
  rworld.SetRealPlayer(victim);
  Man *killer = NewSoldier(NewGroup(0), "shooter", 1);
  killer->SetLocal(false);
  killer->SetRemotePlayer(9);
  banktest::FrameLines lines;
  victim->Killed(killer);
  EXPECT_TRUE(lines.Has(" - player 9, identity Remote Name"));
}

TEST_F(ManRespawnTest, NoMessageWithoutDeathMessagesOrOutsideNetworkGame) {
  Man *victim = NewSoldier(NewGroup(1), "victim", 1);
  rworld.SetRealPlayer(victim);
  // The game mode is still the network one, so only the switched-off option can explain the
  // missing message.
  Glob().config.diffSettings[0].options[DTDeathMessages] = false;
  victim->Killed(nullptr);
  EXPECT_FALSE(Logged("chat 0 STR_KILLED victim"));
  EXPECT_EQ(GChatList().Size(), 0);

  // Outside a network game the mode is NONE whatever the session says.
  Glob().config.diffSettings[0].options[DTDeathMessages] = true;
  rworld.SetMode(World::GModeArcade);
  // A mode that would respawn the player in a network game. The log below shows that it is not
  // followed here.
  network.mode = RespawnInstant;
  Man *other = NewSoldier(NewGroup(1), "other", 1);
  rworld.SetRealPlayer(other);
  log.clear();
  other->Killed(nullptr);
  EXPECT_EQ(GChatList().Size(), 0);
  // The whole log is compared, which also rules out a respawn request, a localized chat message
  // and a unit update.
  EXPECT_EQ(log, Log({"body other"}));
  EXPECT_EQ(UnitOf(other)->GetGroup()->CountUnits(), 0) << "its lost report took it out of its group";
}

TEST_F(ManRespawnTest, DeadUnitRemoteManAndBadMode) {
  // A unit that is already dead: nothing at all.
  Man *dead = NewSoldier(NewGroup(1), "dead", 1);
  rworld.SetRealPlayer(dead);
  // The life state is set by hand, without a death, so the following call meets a unit that counts
  // as dead already.
  UnitOf(dead)->SetLifeState(LifeDead);
  log.clear();
  dead->Killed(nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(UnitOf(dead)->GetGroup()->CountUnits(), 1) << "no lost report";

  // A man of another machine: reported, and left to his owner.
  Man *remote = NewSoldier(NewGroup(1), "remote", 1);
  remote->SetLocal(false);
  {
    // The block ends this capture of frame lines before the next one further down begins.
    banktest::FrameLines lines;
    remote->Killed(nullptr);
    EXPECT_TRUE(lines.Has("lib/soldierOld(12019) : Assertion failed 'IsLocal()'"));
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(UnitOf(remote)->GetGroup()->CountUnits(), 1) << "no lost report";
  // The life state is untouched as well, so a death handled on the wrong machine changes nothing
  // on the unit.
  EXPECT_TRUE(UnitOf(remote)->IsAlive());

  // An unknown mode is reported and taken as NONE.
  network.mode = 9;
  Man *player = NewSoldier(NewGroup(1), "player", 1);
  rworld.SetRealPlayer(player);
  log.clear();
  banktest::FrameLines lines;
  player->Killed(nullptr);
  EXPECT_TRUE(lines.Has("lib/soldierOld(12083) : Respawn mode"));
  EXPECT_EQ(UnitOf(player)->GetGroup()->CountUnits(), 0) << "its lost report took it out of its group";
  EXPECT_TRUE(Logged("body player"));
}

// ---- the modes ----

TEST_F(ManRespawnTest, NoneRunsTheKilledScript) {
  scope.dir.Write("mission/killed.zxs", "~100\n");
  const std::string description = "playerKilledScript = \"killed.zxs\";";
  // The entry must be in the mission config before the death, because the handler looks for the
  // script's name there.
  ASSERT_EQ(MissionConfig().ParseText(description.c_str(), description.size(), "description.ext"), LSOK);
  Man *player = NewSoldier(NewGroup(1), "player", 1);
  rworld.SetRealPlayer(player);
  // Set to true first, so that finding false afterwards proves that the handler changed it.
  rworld._enableEndDialog = true;
  player->Killed(nullptr);
  EXPECT_FALSE(rworld._enableEndDialog);
  // The script is still loaded after the call. The lower bound leaves room for other scripts in
  // the world.
  EXPECT_GE(rworld.GetScriptCount(), 1);
  // The test keeps its own reference: the common end follows the script.
  EXPECT_EQ(UnitOf(player)->GetGroup()->CountUnits(), 0) << "its lost report took it out of its group";
}

TEST_F(ManRespawnTest, KilledScriptNamesLeadingOutAreNotFound) {
  // This file really exists where "..\killed.zxs" leads from the mission folder. The refusal below
  // therefore comes from the form of the name and not from a missing file.
  scope.dir.Write("killed.zxs", "; outside the scripts folder\n");
  struct Case {
    const char *name;
    bool plain;
  };
  // A plain name has no slash of either kind, no colon and no two dots in a row. The last case
  // shows that the dots are refused even inside a name, where they lead nowhere.
  const Case cases[] = {{"killed.zxs", true},       {"..\\killed.zxs", false}, {"sub\\killed.zxs", false},
                        {"sub/killed.zxs", false}, {"c:killed.zxs", false},   {"x..y.zxs", false}};
  for (const Case &c : cases) EXPECT_EQ(IsPlainRespawnScriptName(c.name), c.plain) << c.name;

  const std::string description = "playerKilledScript = \"..\\killed.zxs\";";
  ASSERT_EQ(MissionConfig().ParseText(description.c_str(), description.size(), "description.ext"), LSOK);
  Man *player = NewSoldier(NewGroup(1), "player", 1);
  rworld.SetRealPlayer(player);
  rworld._enableEndDialog = true;
  player->Killed(nullptr);
  // Since no script was started, the end dialog stays enabled, unlike in the test before.
  EXPECT_TRUE(rworld._enableEndDialog);
  EXPECT_EQ(rworld.GetScriptCount(), 0);
  EXPECT_EQ(UnitOf(player)->GetGroup()->CountUnits(), 0) << "its lost report took it out of its group";

  // The respawn scripts refuse them as well, and a missing file.
  EXPECT_FALSE(RunRespawnScript("..\\killed.zxs", player, nullptr, GameValue(1.0f)));
  // The name is plain here, so it passes the name check and fails because there is no such file.
  EXPECT_FALSE(RunRespawnScript("missing.zxs", player, nullptr, GameValue(1.0f)));
  scope.dir.Write("mission/respawn.zxs", "~100\n");
  // The counterpart of the refusals: the same call succeeds once the name is plain and the file is
  // in the mission folder.
  EXPECT_TRUE(RunRespawnScript("respawn.zxs", player, nullptr, GameValue(1.0f)));
}

TEST_F(ManRespawnTest, InstantAndBaseRespawn) {
  MissionMarker marker;
  marker.name = "respawn_west";
  marker.position = Vector3P(100, 0, 200);
  // With just one matching marker the random choice has a single outcome, so the base position can
  // be written into the table.
  MissionMarkers().Add(marker);
  struct Case {
    int mode;
    const char *respawn;
  };
  // Instant mode brings the man back where he died, at 3 0 4. Base mode ignores that place and
  // uses the marker at 100 0 200.
  const Case cases[] = {{RespawnInstant, "respawn player (3 0 4)"}, {RespawnAtBase, "respawn player (100 0 200)"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    network.mode = c.mode;
    Man *player = NewSoldier(NewGroup(1), "player", 1);
    player->SetPosition(Vector3P(3, 0, 4));
    rworld.SetRealPlayer(player);
    log.clear();
    player->Killed(nullptr);
    EXPECT_TRUE(Logged(c.respawn));
    // The unit is neither alive nor plainly dead while it waits, and this state is what the logged
    // update sends as 2.
    EXPECT_EQ(UnitOf(player)->GetLifeState(), LifeDeadInRespawn);
    EXPECT_TRUE(Logged("update unit 2"));
    EXPECT_EQ(UnitOf(player)->GetGroup()->CountUnits(), 1) << "no lost report";
  }
  // A player seated in a vehicle leaves it first.
  network.mode = RespawnInstant;
  // Another man serves as the vehicle, as the test needs only some entity for the unit to be in.
  Ref<Man> seat = NewMan();
  Man *rider = NewSoldier(NewGroup(1), "rider", 1);
  UnitOf(rider)->SetInVehicle(seat);
  rworld.SetRealPlayer(rider);
  rider->Killed(nullptr);
  // An assertion and not an expectation, because the next check reads the first record.
  ASSERT_GE(UnitOf(rider)->GetOutRecords().Size(), 1);
  EXPECT_EQ(UnitOf(rider)->GetOutRecords()[0].kind, AIBrain::GetOutRecord::Leave);

  // Without a role: the common end.
  Man *extra = NewSoldier(NewGroup(1), "extra", 1, -1);
  rworld.SetRealPlayer(extra);
  log.clear();
  extra->Killed(nullptr);
  // The complete log again: the message and the body, but no respawn request although the mode is
  // still the instant one.
  EXPECT_EQ(log, Log({"chat 0 STR_KILLED extra", "body extra"}));
}

TEST_F(ManRespawnTest, BirdAsksForTheSeagull) {
  network.mode = RespawnSeaGull;
  Man *player = NewSoldier(NewGroup(1), "player", 1);
  rworld.SetRealPlayer(player);
  player->Killed(nullptr);
  // No bird type is set, so the world returns null after recording the request. The checks that
  // follow show that the rest of the death is still carried out.
  EXPECT_EQ(rworld.birdRequests, std::vector<std::string>({"seagull"}));
  EXPECT_EQ(UnitOf(player)->GetLifeState(), LifeDead);
  EXPECT_TRUE(Logged("update unit 1"));
  EXPECT_TRUE(Logged("body player"));
  EXPECT_EQ(UnitOf(player)->GetGroup()->CountUnits(), 1) << "no lost report";
}

TEST_F(ManRespawnTest, GroupRespawnLocalAndRemote) {
  network.mode = RespawnInGroup;
  AIGroup *group = NewGroup(1);
  // The leader's experience is 50 away from the player's 100, and `low` and `high` are 20 and 15
  // away. `high` wins as the closest, although `low` was added first.
  Man *leader = NewSoldier(group, "leader", 50);
  UnitOf(leader)->SetRank(RankColonel);
  group->SetLeader(UnitOf(leader));
  Man *player = NewSoldier(group, "player", 100);
  Man *low = NewSoldier(group, "low", 80);
  Man *high = NewSoldier(group, "high", 115);
  rworld.SetRealPlayer(player);
  log.clear();
  banktest::FrameLines lines;
  player->Killed(nullptr);
  EXPECT_TRUE(lines.Has("Group respawn processed locally: " + NameOf(player) + " -> " + NameOf(high)));
  EXPECT_TRUE(Logged("select " + NameOf(player) + " -> " + NameOf(high) + " respawn"));
  // The id comes from the manager's `GetPlayer`, which returns 3, so control really passes to the
  // new man.
  EXPECT_EQ(high->GetPlayerId(), 3);
  EXPECT_EQ(UnitOf(player)->GetLifeState(), LifeDead);
  EXPECT_TRUE(Logged("body player"));
  // One report in total, about the dead player, so the man taken over is not reported as lost.
  const auto reports = answertest::LossReports(group);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, UnitOf(player));
  EXPECT_NE(low->GetPlayerId(), 3);

  // A remote group is asked.
  AIGroup *remote = NewGroup(1);
  Man *second = NewSoldier(remote, "second", 1);
  // The group belongs to another machine, so this one must not choose the successor itself. It
  // only sends the request and still hands over the body.
  remote->SetLocal(false);
  rworld.SetRealPlayer(second);
  log.clear();
  second->Killed(nullptr);
  EXPECT_TRUE(lines.Has("Group respawn: " + NameOf(second) + " ask for respawn"));
  EXPECT_TRUE(Logged("ask group respawn " + NameOf(second)));
  EXPECT_TRUE(Logged("body second"));
}

TEST_F(ManRespawnTest, GroupRespawnWithOnlyAPlayerLeftBecomesABird) {
  network.mode = RespawnInGroup;
  AIGroup *group = NewGroup(1);
  Man *player = NewSoldier(group, "player", 100);
  Man *other = NewSoldier(group, "other", 100);
  // This makes the only other man a player. He is alive and in the group, but a player cannot be
  // taken over.
  other->SetRemotePlayer(5);
  rworld.SetRealPlayer(player);
  banktest::FrameLines lines;
  player->Killed(nullptr);
  EXPECT_TRUE(lines.Has("  - candidate not found, list of units:"));
  // The listing gives one word for each check of a unit. The second reads PLAYER, which is the
  // check that ruled this man out.
  EXPECT_TRUE(lines.Has("    other (OK PLAYER OK OK)"));
  EXPECT_TRUE(lines.Has(" -> NULL"));
  EXPECT_EQ(rworld.birdRequests, std::vector<std::string>({"seagull"}));
}

TEST_F(ManRespawnTest, SideRespawn) {
  network.mode = RespawnOnSide;
  Man *near = NewSoldier(NewGroup(1), "near", 98);
  Man *far = NewSoldier(NewGroup(1), "far", 130);
  // `far` comes first on purpose. From 100, `near` at 98 is 2 away and `far` at 130 is 30 away, so
  // the answer must come from comparing the experience.
  network.switchable = {far, near};

  // Team switch disabled: the unit of the closest experience is asked for.
  rworld.SetTeamSwitchEnabled(false);
  Man *player = NewSoldier(NewGroup(1), "player", 100);
  rworld.SetRealPlayer(player);
  player->Killed(nullptr);
  // A state of its own, since the switch has only been requested and the unit is not yet settled
  // as dead.
  EXPECT_EQ(UnitOf(player)->GetLifeState(), LifeDeadSwitching);
  EXPECT_TRUE(Logged("team switch " + NameOf(player) + " -> " + NameOf(near)));

  // Enabled: the team-switch display.
  rworld.SetTeamSwitchEnabled(true);
  Man *second = NewSoldier(NewGroup(1), "second", 100);
  rworld.SetRealPlayer(second);
  second->Killed(nullptr);
  auto *display = dynamic_cast<DisplayTeamSwitch *>(rworld.GetUserDialog());
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->GetPerson(), second);
  EXPECT_TRUE(display->IsRespawn());
  // Closed here so that the display does not remain open for the deaths that follow.
  rworld.DestroyUserDialog();

  // Experiences that do not compare pick nobody: reported, then the bird
  // instead of a switch to no one.
  rworld.SetTeamSwitchEnabled(false);
  // Every ordering comparison with a NaN is false, so neither unit ever counts as closer and the
  // search ends empty with `switchable` still filled.
  Man *odd = NewSoldier(NewGroup(1), "odd", std::numeric_limits<float>::quiet_NaN());
  rworld.SetRealPlayer(odd);
  log.clear();
  banktest::FrameLines lines;
  odd->Killed(nullptr);
  EXPECT_TRUE(lines.Has("lib/soldierOld(12262) : Assertion failed 'respawn'"));
  // Searches inside each entry because any switch line is wrong here, whatever names it carries.
  for (const std::string &entry : log) EXPECT_EQ(entry.find("team switch"), std::string::npos) << entry;
  EXPECT_EQ(rworld.birdRequests, std::vector<std::string>({"seagull"}));

  // Nobody to switch to: the bird.
  network.switchable.clear();
  Man *alone = NewSoldier(NewGroup(1), "alone", 100);
  rworld.SetRealPlayer(alone);
  alone->Killed(nullptr);
  // The second request of this test; the first came from the man with the NaN experience.
  EXPECT_EQ(rworld.birdRequests.size(), 2u);
  EXPECT_EQ(UnitOf(alone)->GetLifeState(), LifeDead);
}

// The `avgHeight` of 20 is the figure the next test relies on, both for the height above the dead
// player and for the pilot height.
const char *const RespawnBirdConfig = R"(
class CfgVehicles {
  class Gull {
    scope = 2; simulation = "seagull";
    minHeight = 5; avgHeight = 20; maxHeight = 50; maxSpeed = 20; minSpeed = 5; straightDistance = 100;
    acceleration = 4; turning = 1;
    airFriction2[] = {0, 0, 0.1}; airFriction1[] = {0, 0, 0.2}; airFriction0[] = {0, 0, 0.3};
    canBeShot = 1; singSound[] = {"", 1, 1}; flySound[] = {"", 1, 1}; Moves = "";
  };
};
)";

TEST_F(ManRespawnTest, BirdAboveTheDeadPlayer) {
  ParamFile extra;
  ASSERT_EQ(extra.ParseText(RespawnBirdConfig, std::strlen(RespawnBirdConfig), "bird.cpp"), LSOK);
  // The class has to be merged into the global config before the type bank is asked for "Gull"
  // below.
  Pars().Update(extra);
  rworld.birdType = dynamic_cast<SeaGullType *>(VehicleTypes().New("Gull").GetRef());
  ASSERT_NE(rworld.birdType, nullptr);
  network.mode = RespawnSeaGull;
  Man *player = NewSoldier(NewGroup(1), "player", 1);
  player->SetPosition(Vector3P(3, 1, 4));
  player->SetRemotePlayer(6);
  rworld.SetRealPlayer(player);
  player->Killed(nullptr);
  auto *bird = dynamic_cast<SeaGullAuto *>(network.created.GetRef());
  ASSERT_NE(bird, nullptr);
  EXPECT_TRUE(Logged("create 0"));
  // The player lies at height 1 and the bird starts 20 above him, so its height is 21 over the
  // same x and z.
  EXPECT_EQ(bird->Position(), Vector3P(3, 21, 4));
  EXPECT_TRUE(bird->IsManual());
  EXPECT_EQ(bird->_pilotHeight, 20);
  // The bird takes over the dead man's player id, so its control belongs to the same player.
  EXPECT_EQ(bird->_player, 6);
  // Without a seagull script the camera follows the bird.
  EXPECT_EQ(rworld.GetCameraOn(), bird);
  EXPECT_EQ(UnitOf(player)->GetLifeState(), LifeDead);

  // With the script the camera stays for the script to move.
  scope.dir.Write("mission/bird.zxs", "~100\n");
  ParamFile main;
  const std::string entry = "playerRespawnSeagullScript = \"bird.zxs\";";
  ASSERT_EQ(main.ParseText(entry.c_str(), entry.size(), "main.cpp"), LSOK);
  // This entry goes into the global config, not the mission's, and it is enough for the handler to
  // find the script.
  Pars().Update(main);
  // Emptied first, so a camera that is still null after the death proves that the handler did not
  // set it.
  rworld.SetCameraOnObject(nullptr);
  Man *second = NewSoldier(NewGroup(1), "second", 1);
  rworld.SetRealPlayer(second);
  second->Killed(nullptr);
  // The second bird is built while `created` still holds the first, so the two addresses cannot be
  // equal by chance.
  EXPECT_NE(network.created.GetRef(), bird);
  EXPECT_EQ(rworld.GetCameraOn(), nullptr);
  EXPECT_NE(rworld.GetPlayerScript(), nullptr);
}

TEST_F(ManRespawnTest, BirdLeaderOfPlayersIsMarkedDown) {
  network.mode = RespawnSeaGull;
  AIGroup *group = NewGroup(1);
  Man *player = NewSoldier(group, "player", 1);
  UnitOf(player)->SetRank(RankColonel);
  group->SetLeader(UnitOf(player));
  Man *other = NewSoldier(group, "other", 1);
  // The other member belongs to another machine, so this group has no local AI unit left. The
  // second group below does have one.
  other->SetLocal(false);
  rworld.SetRealPlayer(player);
  // The slot is marked, then the unit reports itself lost and leaves it.
  player->Killed(nullptr);
  EXPECT_EQ(group->CountUnits(), 1);
  EXPECT_TRUE(group->GetUnit(0) == nullptr || group->GetUnit(0) != UnitOf(player));

  // An AI unit left alive: no mark.
  AIGroup *mixed = NewGroup(1);
  Man *second = NewSoldier(mixed, "second", 1);
  UnitOf(second)->SetRank(RankColonel);
  mixed->SetLeader(UnitOf(second));
  NewSoldier(mixed, "ai", 1);
  rworld.SetRealPlayer(second);
  second->Killed(nullptr);
  EXPECT_FALSE(mixed->IsReportedDown(UnitOf(second)));
  // Both units are still in the group, so without the mark the dead leader keeps his place.
  EXPECT_EQ(mixed->CountUnits(), 2);
}

// ---- group candidates ----

TEST_F(ManRespawnTest, CandidateByClosestExperience) {
  struct Case {
    float first, second;
    const char *winner;
  };
  // The dead man has 100. In the first case 80 is 20 away and 115 is 15 away, so the second wins;
  // in the next, 90 is only 10 away. The last case swaps the values of the first to show that
  // order does not matter.
  const Case cases[] = {{80, 115, "second"}, {90, 115, "first"}, {115, 80, "first"}};
  for (const Case &c : cases) {
    AIGroup *group = NewGroup(1);
    Man *leader = NewSoldier(group, "leader", 0);
    // A living leader other than the dead man keeps the search on experience alone. His own
    // experience of 0 is too far from 100 for him to be chosen.
    UnitOf(leader)->SetRank(RankColonel);
    group->SetLeader(UnitOf(leader));
    Man *dead = NewSoldier(group, "dead", 100);
    Man *first = NewSoldier(group, "first", c.first);
    Man *second = NewSoldier(group, "second", c.second);
    // A perfect match of 100, but dead. If the search did not skip dead units, he would win in
    // every case.
    Man *ghost = NewSoldier(group, "ghost", 100);
    UnitOf(ghost)->SetLifeState(LifeDead);
    bool leaderFlag = false;
    Person *found = FindGroupRespawnCandidate(dead, leaderFlag);
    EXPECT_EQ(found, std::string(c.winner) == "first" ? first : second) << c.first << " " << c.second;
    EXPECT_FALSE(leaderFlag);
  }
}

TEST_F(ManRespawnTest, DeadLeaderHandsOverToTheNextLeader) {
  AIGroup *group = NewGroup(1);
  Man *dead = NewSoldier(group, "dead", 100);
  // His experience is 90 away while the unit called "close" matches exactly. He is found only
  // because his rank makes him the next leader.
  Man *next = NewSoldier(group, "next", 10);
  NewSoldier(group, "close", 100);
  UnitOf(dead)->SetRank(RankColonel);
  UnitOf(next)->SetRank(RankMajor);
  group->SetLeader(UnitOf(dead));
  banktest::FrameLines lines;
  bool leaderFlag = false;
  EXPECT_EQ(FindGroupRespawnCandidate(dead, leaderFlag), next);
  EXPECT_TRUE(leaderFlag);
  EXPECT_TRUE(lines.Has("  - found leader candidate " + NameOf(next)));

  // The take-over: leadership, experience, player and the record.
  dead->GetInfo().initExperience = 150;
  // Searches again by itself, so the earlier direct call is not needed for it. Afterwards the
  // group has a new leader as well as a new player.
  EXPECT_EQ(ProcessGroupRespawn(dead, 4), next);
  EXPECT_EQ(group->Leader(), UnitOf(next));
  EXPECT_EQ(next->GetInfo().experience, 150);
  EXPECT_EQ(next->GetPlayerId(), 4);
  EXPECT_TRUE(Logged("select " + NameOf(dead) + " -> " + NameOf(next) + " respawn"));
  EXPECT_FALSE(Logged("role 0"));
}

TEST_F(ManRespawnTest, CandidateChecks) {
  banktest::FrameLines lines;
  bool flag = false;
  Ref<Man> bare = NewMan();
  EXPECT_EQ(FindGroupRespawnCandidate(bare, flag), nullptr);
  EXPECT_TRUE(lines.Has("lib/soldierOld(11871) : Respawning unit with no brain"));
  Man *loner = NewSoldier(nullptr, "loner", 1);
  EXPECT_EQ(FindGroupRespawnCandidate(loner, flag), nullptr);
  EXPECT_TRUE(lines.Has("lib/soldierOld(11883) : Respawning unit with no group"));
  // Without a candidate the take-over stops and returns null, so no player is selected.
  EXPECT_EQ(ProcessGroupRespawn(bare, 4), nullptr);
}

// ---- markers and positions ----

TEST_F(ManRespawnTest, RespawnMarkerBySideAndName) {
  // The first two names begin with "respawn_west" and all three with "respawn", which separates
  // the search by side from the general one.
  for (const char *name : {"respawn_west", "respawn_westB", "respawnC"}) {
    MissionMarker marker;
    marker.name = name;
    MissionMarkers().Add(marker);
  }
  Man *west = NewSoldier(NewGroup(1), "west", 1);
  // Side 4 has no marker of its own here, so the search falls back to every marker that begins
  // with "respawn".
  Man *unknown = NewSoldier(NewGroup(4), "unknown", 1);
  std::set<std::string> westSeen, unknownSeen;
  // Many seeds are tried so that each allowed marker turns up at least once. The exact sets then
  // show both that all of them can be picked and that no other is.
  for (int seed = 1; seed <= 40; ++seed) {
    GRandGen = RandomGenerator(0, seed * 7919);
    westSeen.insert(FindRespawnMarker(west)->name.Data());
    unknownSeen.insert(FindRespawnMarker(unknown)->name.Data());
  }
  EXPECT_EQ(westSeen, std::set<std::string>({"respawn_west", "respawn_westB"}));
  EXPECT_EQ(unknownSeen, std::set<std::string>({"respawn_west", "respawn_westB", "respawnC"}));

  // The pick: index = round(u x count - 0.5).
  GRandGen = RandomGenerator(0, 99);
  // Seeded like the global generator, so its first number is the one the search is about to draw.
  RandomGenerator copy(0, 99);
  const float u = copy.NextFloat();
  // For example, a u of 0.9 gives 2.7 less 0.5, that is 2.2, which rounds to 2 and picks the third
  // name.
  const int index = int(std::lround(u * 3 - 0.5f));
  const char *names[] = {"respawn_west", "respawn_westB", "respawnC"};
  // The prefix is in capitals while the markers are in small letters, so the comparison ignores
  // case.
  EXPECT_EQ(std::string(FindMarkerByPrefix("RESPAWN")->name.Data()), index < 3 ? names[index] : "");
  MissionMarker own;
  own.name = "Respawn_Alpha";
  MissionMarkers().Add(own);
  // A marker named after the man comes before those of his side, again without regard to case:
  // "alpha" matches "Respawn_Alpha".
  west->SetVarName("alpha");
  EXPECT_EQ(std::string(FindRespawnMarker(west)->name.Data()), "Respawn_Alpha");

  EXPECT_EQ(FindMarkerByPrefix("nothing"), nullptr);
}

TEST_F(ManRespawnTest, PositionsInMarkers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Fixed {
    int shape;
    float a, b;
  };
  // Markers that give their own position.
  const Fixed fixed[] = {{MissionMarker::Icon, 5, 5},        {MissionMarker::Rectangle, 0, 5},
                         {MissionMarker::Ellipse, nan, 5},    {MissionMarker::Rectangle, inf, 2},
                         {MissionMarker::Ellipse, -3, 2}};
  // A marker has an area only if its shape is not an icon and both half sizes are finite and
  // positive. One bad size is enough to lose it: the rectangle of 0 by 5 does not become a line.
  for (const Fixed &f : fixed) {
    MissionMarker marker;
    marker.position = Vector3P(10, 2, 20);
    marker.markerType = f.shape;
    marker.a = f.a;
    marker.b = f.b;
    EXPECT_EQ(RandomPositionInMarker(marker), Vector3P(10, 2, 20)) << f.shape << " " << f.a;
  }

  // A rectangle at 90 degrees: u and v turned by -pi/2.
  MissionMarker rect;
  rect.position = Vector3P(10, 2, 20);
  rect.markerType = MissionMarker::Rectangle;
  rect.a = 4;
  rect.b = 1;
  rect.angle = 90;
  GRandGen = RandomGenerator(0, 1234);
  RandomGenerator copy(0, 1234);
  // The first draw gives u between -4 and 4 and the second v between -1 and 1. The order matters,
  // because the function takes its numbers from an equal generator in the same order.
  const float u = 4 * (2 * copy.NextFloat() - 1), v = 1 * (2 * copy.NextFloat() - 1);
  const Vector3P p = RandomPositionInMarker(rect);
  // The quarter turn swaps the axes. With draws of 0.75 and 0.25, u is 2 and v is -0.5, which
  // gives x 10.5 and z 18.
  EXPECT_NEAR(p.X(), 10 - v, 1e-4);
  EXPECT_NEAR(p.Z(), 20 - u, 1e-4);
  EXPECT_EQ(p.Y(), 2);

  // An ellipse: every point within the foci sum 2A.
  MissionMarker ellipse;
  ellipse.markerType = MissionMarker::Ellipse;
  ellipse.a = 3;
  ellipse.b = 5;
  // The distance of each focus from the centre: the square root of 5 squared less 3 squared, that
  // is of 16.
  const float d = 4;
  for (int i = 0; i < 200; ++i) {
    const Vector3P q = RandomPositionInMarker(ellipse);
    // The larger half size lies along the marker's z axis here.
    const float sum = std::hypot(q.X(), q.Z() - d) + std::hypot(q.X(), q.Z() + d);
    // For a point inside an ellipse the distances to the two foci add up to at most twice the
    // larger half size, here 10. The small margin allows for rounding.
    EXPECT_LE(sum, 10 + 1e-4) << i;
  }

  // Axes that are not finite give the centre at once.
  float s = 1, t = 1;
  // Both outputs start at 1, so the zeros prove that the function wrote them.
  RandomPointInEllipse(inf, 1, s, t);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(t, 0);
}

// ---- the dead man's gear ----

const char *const RespawnGearConfig = R"(
class CfgVehicles {
  class GearBase { AI_TYPE_KEYS; scope = 1; simulation = "thing"; };
  class WeaponHolder : GearBase { transportMaxWeapons = 10; transportMaxMagazines = 10; forceSupply = 1; };
};
class CfgMagazines {
  class GearMag { count = 30; type = 256; ammo = ""; };
  class GearSmallMag : GearMag { type = 16; };
};
class CfgWeapons {
  class GearRifle { type = 1; muzzles[] = {"this"}; magazines[] = {"GearMag"}; modes[] = {"this"}; canDrop = 1; };
  class GearLauncher : GearRifle { type = 4; magazines[] = {}; };
  class GearPistol : GearRifle { type = 2; magazines[] = {"GearSmallMag"}; };
  class GearItem : GearRifle { type = 131072; magazines[] = {}; };
  class GearNone : GearRifle { type = 0; magazines[] = {}; };
};
)";

TEST_F(ManRespawnTest, DeadMansGearGoesIntoAHolder) {
  Man *man = NewSoldier(NewGroup(1), "man", 1);
  man->SetPosition(Vector3P(3, 0, 4));
  // Before the holder type exists nothing can be dropped.
  EXPECT_EQ(CountDroppableItems(man->GetBrain()), 0);

  ParamFile extra;
  const std::string text = typetest::WithAITypeKeys(RespawnGearConfig);
  ASSERT_EQ(extra.ParseText(text.c_str(), text.size(), "gear.cpp"), LSOK);
  // From here on the holder type is known, so the same man's gear can be counted as droppable.
  Pars().Update(extra);
  WeaponsState &weapons = man->GetWeaponsState();
  for (const char *name : {"GearRifle", "GearLauncher", "GearPistol", "GearItem", "GearNone"})
    ASSERT_GE(weapons.AddWeapon(man, WeaponTypes().New(name)), 0) << name;
  for (const char *name : {"GearMag", "GearMag", "GearSmallMag"}) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(name));
    magazine->SetAmmo(5);
    ASSERT_GE(weapons.AddMagazine(man, magazine), 0) << name;
  }
  // The rifle, the launcher and two magazines.
  EXPECT_EQ(CountDroppableItems(man->GetBrain()), 4);
  // Counting has no side effect: no holder is created until something is really dropped.
  EXPECT_EQ(network.created, nullptr);

  man->DropAllWeapons();
  ASSERT_TRUE(Logged("create 6"));
  auto *holder = dynamic_cast<EntityAI *>(network.created.GetRef());
  ASSERT_NE(holder, nullptr);
  // The holder is placed half a unit up and half a unit along z from the man at 3 0 4. Comparing
  // the texts keeps tiny rounding differences out of the check.
  EXPECT_EQ(Fmt(holder->Position()), Fmt(Vector3P(3, 0.5f, 4.5f)));
  // A multiset ignores the order of the cargo but still counts the two equal magazines separately.
  std::multiset<std::string> held;
  for (const Ref<WeaponType> &weapon : holder->GetSupply()->GetWeaponCargo()) held.insert(weapon->GetName().Data());
  for (const Ref<Magazine> &magazine : holder->GetSupply()->GetMagazineCargo())
    held.insert(magazine->GetType()->GetName().Data());
  EXPECT_EQ(held, std::multiset<std::string>({"GearRifle", "GearLauncher", "GearMag", "GearMag"}));
  std::multiset<std::string> kept;
  for (const Ref<WeaponType> &weapon : weapons.GetWeapons()) kept.insert(weapon->GetName().Data());
  for (const Ref<Magazine> &magazine : weapons.GetMagazines()) kept.insert(magazine->GetType()->GetName().Data());
  // Together with the four things in the holder this makes all eight that the man was given, so
  // nothing was lost or doubled.
  EXPECT_EQ(kept, std::multiset<std::string>({"GearPistol", "GearItem", "GearNone", "GearSmallMag"}));
}

// ---- coming back to life ----

TEST_F(ManRespawnTest, SetDamageResurrects) {
  AIGroup *group = NewGroup(1);
  Man *man = NewSoldier(group, "man", 1);
  man->SetDamage(1);
  ASSERT_TRUE(man->IsDead());
  // The state of a man long dead is built by hand: marked dead and already out of his group.
  UnitOf(man)->SetLifeState(LifeDead);
  group->RemoveUnit(UnitOf(man));
  ASSERT_EQ(group->CountUnits(), 0);
  // Resetting the damage is the only call made here, yet it must also revive the unit and put it
  // back into the group it had left.
  man->SetDamage(0);
  EXPECT_FALSE(man->IsDead());
  EXPECT_EQ(UnitOf(man)->GetLifeState(), LifeAlive);
  EXPECT_EQ(group->CountUnits(), 1);

  // A man without a brain has no unit to revive, so the reset is refused with a message and he
  // stays dead.
  Ref<Man> bare = NewMan();
  bare->SetDamage(1);
  banktest::FrameLines lines;
  bare->SetDamage(0);
  EXPECT_TRUE(lines.Has("Cannot resurrect " + NameOf(bare)));
  EXPECT_TRUE(bare->IsDead());
}

} // namespace manrespawntest
