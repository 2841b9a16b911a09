#pragma once
// The set-up of the session display tests: the interface test's engine and
// viewport, a player "Alpha" with a folder below a temporary documents
// folder (so the profile is that player's file), and the global string
// table holding the given rows ("KEY,text" lines). Everything comes back
// at the end, in nested order. LobbyNetwork is a network manager that
// serves a session's players, missions, votes and states, and the sessions
// a search found.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace uitest {

// A resource class of an edit control with the idc and the text.
inline std::string SessionEditClass(const char *name, int idc, const char *text = "") {
  return std::string("class ") + name + " { type = 2; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.1; w = 0.3; h = 0.04; sizeEx = 0.04; text = \"" + text + "\"; };";
}

// A network manager installed while it lives: with a session it has a
// client and serves the identities, the server's missions and the votes
// (when hasVotes is set); without one it answers as a manager without a
// client. It counts the questions for the mission list.
// A display's resource class with the idd and the controls' classes.
inline std::string SessionDisplayClass(const char *name, int idd, const std::string &controls) {
  return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
         " }; };\n";
}

// A list box's class (type 5) at the height y.
inline std::string SessionListClass(const char *name, int idc, float y = 0) {
  return std::string("class ") + name + " { idc = " + std::to_string(idc) + "; type = 5; style = 0; x = 0; y = " +
         std::to_string(y) + "; w = 0.3; h = 0.1; font = \"f\"; sizeEx = 0.03; rowHeight = 0.03; };";
}

// A static text's class (type 0) without a text.
inline std::string SessionTextClass(const char *name, int idc) {
  return std::string("class ") + name + " { type = 0; idc = " + std::to_string(idc) +
         "; x = 0.5; y = 0.5; w = 0.1; h = 0.05; text = \"\"; };";
}

// The message box's resource: its text and the buttons of idc 1 and 2.
inline const char *const SessionMsgBoxClass =
    "class RscMsgBox { class Middle { class Text { type = 13; idc = 101; x = 0.3; y = 0.45; w = 0.4; h = 0.1;"
    " size = 0.04; }; }; class Bottom { class B1 { type = 1; idc = 1; x = 0.3; y = 0.56; w = 0.15; h = 0.04;"
    " text = \"OK\"; }; class B2 { type = 1; idc = 2; x = 0.5; y = 0.56; w = 0.15; h = 0.04; text = \"Cancel\";"
    " }; }; };\n";

class LobbyNetwork : public NetworkManager {
public:
  LobbyNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~LobbyNetwork() override { NetworkManager::SetInstance(_previous); }
  NetworkClient *GetClient() const override { return session ? &client : nullptr; }
  const AutoArray<PlayerIdentity> *GetIdentities() const override { return session ? &identities : nullptr; }
  bool CanSelectMission() const override { return canSelect; }
  bool CanVoteMission() const override { return canVote; }
  int32_t GetServerState() const override { return serverState; }
  int32_t GetSelectionTimeLeft() const override { return timeout; }
  const AutoArray<MPMissionInfo> *GetMissionList() override {
    ++missionListQuestions;
    return session ? &missions : NetworkManager::GetMissionList();
  }
  const NetworkSimpleObject *GetVotingProgress() const override { return session && hasVotes ? &votes : nullptr; }
  // The search's answer: the found sessions appended in their order.
  void UpdateSessions(AutoArray<SessionInfo> &answer) override {
    for (int i = 0; i < found.Size(); ++i) answer.Add(found[i]);
  }

  void AddPlayer(int32_t player, const char *name, int32_t clientState) {
    PlayerIdentity identity;
    identity.player = player, identity.name = RString(name), identity.clientState = clientState;
    identities.Add(identity);
  }
  void AddMission(const char *name, const char *world, const char *gameType, const char *shown,
                  int32_t minPlayers = 1, int32_t maxPlayers = 8) {
    MPMissionInfo mission;
    mission.name = RString(name), mission.world = RString(world), mission.gameType = RString(gameType);
    mission.displayName = LocalizedString(RString(shown), LocalizedString::PlainText);
    mission.minPlayers = minPlayers, mission.maxPlayers = maxPlayers;
    missions.Add(mission);
  }

  bool session = true;
  bool canSelect = false, canVote = false;
  int32_t serverState = 0;
  int32_t timeout = 2147483647;
  bool hasVotes = false;
  VotingMissionProgressMessage votes;
  AutoArray<PlayerIdentity> identities;
  AutoArray<MPMissionInfo> missions;
  AutoArray<SessionInfo> found;
  int missionListQuestions = 0;
  mutable NetworkClient client;

private:
  NetworkManager *_previous;
};

class SessionDisplayTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    env.Set("HOME", home.Path().string());
    env.Set("CT_USER_NAME", "Owner");
    user = std::make_unique<UserFolderScope>(home / "docs", "Alpha");
  }
  void TearDown() override {
    ClearStringtables();
    user.reset();
    if (!_previousFolder.empty()) (void)Platform::SetCurrentFolder(_previousFolder);
    UiTest::TearDown();
  }
  // The working folder becomes a game folder below the temporary home with
  // the world file "worlds\<name>.wrp" of each name (a world's "worldName"
  // of "worlds\<name>" finds it); the folder comes back at the end.
  void UseWorldFiles(std::initializer_list<const char *> names) {
    if (_previousFolder.empty()) _previousFolder = Platform::CurrentFolder();
    for (const char *name : names) home.Write(std::string("game/worlds/") + name + ".wrp", "world");
    ASSERT_TRUE(Platform::CreateFolders(home / "game"));
    ASSERT_TRUE(Platform::SetCurrentFolder(home / "game"));
  }
  // The rows become the global string table.
  static void Strings(const std::string &rows) {
    const std::string csv = "LANGUAGE,English\n" + rows;
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
  }
  void WriteProfile(const std::string &text) const { user->Write("Alpha.cfg", text); }
  // The text holder of the control of the idc; null without one.
  static ITextContainer *TextOf(const ControlsContainer &display, int32_t idc) {
    return dynamic_cast<ITextContainer *>(display.GetCtrl(idc));
  }
  // Its text; "<missing>" without the control.
  static std::string Text(const ControlsContainer &display, int32_t idc) {
    const ITextContainer *text = TextOf(display, idc);
    return text ? text->GetText().Data() : "<missing>";
  }
  static void SetText(const ControlsContainer &display, int32_t idc, const char *text) {
    ITextContainer *holder = TextOf(display, idc);
    ASSERT_NE(holder, nullptr) << "control " << idc;
    holder->SetText(RString(text));
  }

  testsupport::TempDir home;
  scenetest::EnvironmentScope env;
  std::unique_ptr<UserFolderScope> user;

private:
  std::string _previousFolder;
};

// Answers the display's message box by its pad key (A for the first button,
// B for the second); the box closes through the display's frame.
inline void AnswerMsgBox(Display &display, int32_t button) {
  const int32_t key = button == 1 ? MsgBoxButton::PadKeyA : MsgBoxButton::PadKeyB;
  display.DoKeyDown(key);
  display.DoKeyUp(key);
  display.SimulateHUD(nullptr);
  EXPECT_EQ(display.GetMsgBox(), nullptr) << "the box closed";
}

} // namespace uitest
