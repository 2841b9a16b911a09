#pragma once
// What the tests of the displays that build a debriefing share: a session
// whose roles and mission header the test sets, resource control classes,
// mission events and the texts of a document's section.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/missionResourcesFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace debriefingtest {

// A session whose roles, players and reported states the test sets.
class RoleNetwork : public uitest::LobbyNetwork {
public:
  bool HasServer() const override { return server; }
  bool IsGameMaster() const override { return admin; }
  int32_t GetClientState() const override { return clientState; }
  void SetClientState(int32_t state) override { reported.push_back(state); }
  const MissionHeader *GetMissionHeader() const override { return header ? &*header : nullptr; }
  int GetPlayerCount() const override { return int(players.size()); }
  PlayerInfo GetPlayerInfo(int index) const override { return players[size_t(index)]; }
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    for (int i = 0; i < identities.Size(); ++i)
      if (identities[i].player == player) return &identities[i];
    return nullptr;
  }
  void Player(int32_t id, const char *name, int32_t state) {
    AddPlayer(id, name, state);
    PlayerInfo info;
    info.player = id;
    players.push_back(info);
  }
  bool server = false, admin = false;
  int32_t clientState = 0;
  std::vector<int32_t> reported;
  std::vector<PlayerInfo> players;
  std::optional<MissionHeader> header;
};

// A control class of the type and idc; documents (9) with the P, H1 and H3
// text sizes.
inline std::string ControlClass(int type, int idc) {
  std::string body = "type = " + std::to_string(type) + "; idc = " + std::to_string(idc) +
                     "; x = 0.1; y = 0.1; w = 0.3; h = 0.05; text = \"\";";
  if (type == 5) body += " font = \"f\"; sizeEx = 0.03; rowHeight = 0.03;";
  if (type == 9) body += " class P { sizeEx = 0.03; }; class H1 { sizeEx = 0.05; }; class H3 { sizeEx = 0.04; };";
  return "class C" + std::to_string(idc) + " { " + body + " };\n";
}

// Appends a mission event to the global statistics.
inline void AddStatsEvent(AIStatsEventType type, const char *killedType, const char *killedName, bool killedPlayer,
                          const char *killerName = "", bool killerPlayer = false) {
  Ref<AIStatsEvent> event = new AIStatsEvent;
  event->type = type, event->killedType = killedType, event->killedName = killedName;
  event->killedPlayer = killedPlayer, event->killerName = killerName, event->killerPlayer = killerPlayer;
  GStats._mission._events.Add(event);
}

// The texts of the named section of a document, a break as "|" and a
// picture as "[name]"; empty without the section.
inline std::vector<std::string> SectionFields(const CHTML &html, const char *section) {
  std::vector<std::string> out;
  const int index = html.FindSection(section);
  if (index < 0) return out;
  for (const CHTML::Field &field : html.GetFields(index))
    out.push_back(field.kind == CHTML::FieldBreak ? "|"
                  : field.kind == CHTML::FieldPicture ? "[" + missionrestest::Str(field.text) + "]"
                                                      : missionrestest::Str(field.text));
  return out;
}

// The section's texts without its breaks.
inline std::vector<std::string> SectionLines(const CHTML &html, const char *section) {
  std::vector<std::string> lines;
  for (const std::string &field : SectionFields(html, section))
    if (field != "|") lines.push_back(field);
  return lines;
}

// A mission "m01" in a session of the test's own game folder, a world, the
// player on side 1, and the intel, clock, file name and statistics each
// test may change, put back afterwards.
class DebriefingSceneTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::CreateFolders(dir / "game/missions/m01.Intro"));
    ASSERT_TRUE(Platform::SetCurrentFolder(dir / "game"));
    SetMissionSession(&session);
    SetMission("Intro", "m01", "missions\\", RString(), RString(), false);
    previousWorld = GWorld;
    GWorld = &world;
    previousSide = GPlayerSide;
    GPlayerSide = 1;
    previousIntel = GMissionTemplate().intel;
    previousClock = Glob().clock;
    previousFile = Glob().header.filenameReal;
    GStats = AIStats();
  }
  void TearDown() override {
    GStats = AIStats();
    VehicleTypes().Clear();
    GMissionTemplate().intel = previousIntel;
    Glob().clock = previousClock;
    Glob().header.filenameReal = previousFile;
    GPlayerSide = previousSide;
    GWorld = previousWorld;
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
    SetMissionSession(nullptr);
    (void)Platform::SetCurrentFolder(previousFolder);
    SessionDisplayTest::TearDown();
  }

  testsupport::TempDir dir;
  missionrestest::GameMissionSession session;
  RoleNetwork network;
  World world;

private:
  std::string previousFolder;
  World *previousWorld = nullptr;
  int32_t previousSide = 0;
  ArcadeIntel previousIntel;
  Clock previousClock;
  RString previousFile;
};

} // namespace debriefingtest
