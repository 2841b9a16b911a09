// The in-game map and the briefing displays: their construction from the
// mission's description, keys, buttons and closing, the section sounds,
// the chat list's layout and the pointer to the open briefing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/Ui/briefingDisplays.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Ui/displayMapFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace briefingdisplaystest {

// A session whose client state and host flag the test sets.
class BriefingSession : public NetworkManager {
public:
  int32_t GetClientState() const override { return clientState; }
  bool HasServer() const override { return server; }
  // Zero is the single player case in these tests. The chat test needs a value above 1 before the
  // channel changes, and the cancel test uses 10 both with and without a server.
  int32_t clientState = 0;
  bool server = false;
};

// An in-game interface that keeps the keys for itself when asked to.
class CapturingUI : public InGameUI {
public:
  bool CapturesKeys() const override { return capture; }
  bool capture = false;
};

// The map's resource class under the briefing's name as well, the chat
// list layouts and one sound class.
std::string BriefingConfigText(const std::string &extra = "") {
  // The extra text goes only into the copy that becomes RscDisplayGetReady; the main map's class
  // is built again below without it. The replace changes just the first occurrence of the name,
  // and it would throw if find returned npos.
  std::string briefing = displaymaptest::DisplayClassText(extra);
  briefing.replace(briefing.find("RscDisplayMainMap"), std::strlen("RscDisplayMainMap"), "RscDisplayGetReady");
  // The two chat layouts differ in their rows, 3 against 7, so GetLines tells which of them is in
  // force.
  return displaymaptest::DisplayClassText() + briefing +
         "class RscChatListBriefing { rows = 3; };\nclass RscChatListDefault { rows = 7; };\n"
         "class CfgSounds { class PlanTalk { sound[] = {\"plan.wss\", 1, 1}; }; "
         "class NotesTalk { sound[] = {\"notes.wss\", 1, 1}; }; };\n";
}

// The network session, the sound system, the chat channel and the mission's description are shared
// by the whole process, so SetUp replaces or clears them and TearDown puts them back. A briefing
// already acts on them in its constructor; a test therefore sets the session, the sounds and the
// description before it calls Briefing.
class BriefingDisplaysTest : public displaymaptest::DisplayMapPlayerTest {
protected:
  void SetUp() override {
    DisplayMapPlayerTest::SetUp();
    Use();
    previousNetwork = NetworkManager::SetInstance(&session);
    previousSound = GSoundSystem;
    GSoundSystem = &sound;
    previousChannel = GetChatChannel();
    MissionConfig().Clear();
    // In single player HasUnit is true only for a unit that leads its group.
    group->SetLeader(unit);
  }
  void TearDown() override {
    // The displays are released first, while this fixture's session and sound system are still
    // installed. Both are members of the fixture, so the globals have to be given their earlier
    // values before it is gone.
    briefing = nullptr;
    display = nullptr;
    world.SetInGameUI(nullptr);
    // The world keeps the section sounds, not the briefing, so names left here would be played by
    // the next briefing made on this world.
    for (RString &name : world._briefingSounds) name = RString();
    MissionConfig().Clear();
    SetChatChannel(previousChannel);
    GSoundSystem = previousSound;
    NetworkManager::SetInstance(previousNetwork);
    DisplayMapPlayerTest::TearDown();
  }
  // Loads the whole configuration again. A test may call it a second time with a line for the
  // briefing's class, but only a display constructed afterwards is sure to follow the new text.
  void Use(const std::string &extra = "") {
    Config(worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Testland", {}}}) + staticmaptest::IslandMapText() +
           BriefingConfigText(extra));
  }
  static void Mission(const char *text) {
    MissionConfig().Clear();
    // A failed ASSERT_EQ returns from this helper only; the calling test runs on with the failure
    // recorded.
    ASSERT_EQ(MissionConfig().ParseText(text, std::strlen(text), "description.ext"), LSOK);
  }
  // The new briefing is constructed before the assignment lets go of the previous one, so for a
  // moment two exist and the older goes after the newer has become current. The returned pointer
  // does not own the display and must not be used after the next call or after the member is
  // cleared.
  DisplayGetReady *Briefing() {
    briefing = new DisplayGetReady();
    return briefing.GetRef();
  }
  bool Shown(int idc) const { return briefing->GetCtrl(idc) && briefing->GetCtrl(idc)->IsVisible(); }
  // Gives one name for each wave requested, in the order of the requests. A stopped wave stays in
  // the list, so an unchanged size proves that no further sound was asked for.
  std::vector<std::string> Waves() const {
    std::vector<std::string> names;
    for (const auto &request : sound.requests) names.push_back(request.name);
    return names;
  }

  BriefingSession session;
  RecordingSoundSystem sound;
  Ref<DisplayGetReady> briefing;

private:
  NetworkManager *previousNetwork = nullptr;
  SoundSystem *previousSound = nullptr;
  int32_t previousChannel = 0;
};

TEST_F(BriefingDisplaysTest, TheInGameMapShowsTheWalkieTalkieOnlyForAUsableRadioTrigger) {
  struct Case {
    ArcadeSensorActivation activation;
    bool active, repeating, shown;
  };
  // A radio trigger is usable while it has not fired yet or when it repeats. Juliet has fired but
  // repeats, so the walkie-talkie is shown; Charlie has fired and does not repeat, so it is
  // hidden; the last trigger has no radio activation at all.
  const Case cases[] = {
      {ASAAlpha, false, false, true},   {ASAJuliet, true, true, true}, {ASACharlie, true, false, false},
      {ASANone, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.activation));
    Ref<Detector> trigger = new Detector(type, nullptr, CreateObjectId{});
    trigger->SetActivation(c.activation, ASATPresent, c.repeating);
    if (c.active) trigger->ActivateByRadio();
    // The list holds this round's trigger alone, since a usable one left from an earlier round
    // would show the radio too. The map is constructed only after the trigger is in the list, and
    // its state is checked straight away.
    world.SensorsMap().Clear();
    world.SensorsMap().Add(SoftLink<Object>(trigger));
    Ref<DisplayMainMap> map = new DisplayMainMap();
    const IControl *radio = map->GetObject(DisplayMap::IDCObjectRadio)->GetInterface();
    EXPECT_EQ(radio->IsVisible(), c.shown);
    EXPECT_FALSE(map->GetObject(DisplayMap::IDCObjectWarrant)->GetInterface()->IsVisible());
    EXPECT_TRUE(map->IsGPSShown());
    EXPECT_TRUE(map->IsInGame());
    EXPECT_FALSE(map->GetEnableDisplay());
  }
  world.SensorsMap().Clear();
}

TEST_F(BriefingDisplaysTest, TheInGameMapClosesThroughTheWorldAndLeavesKeysAndLinksAlone) {
  Ref<Display> made = MakeDisplay("DisplayMainMap");
  auto *map = dynamic_cast<DisplayMainMap *>(made.GetRef());
  ASSERT_NE(map, nullptr) << "the world's map switch gets the in-game map";
  // Closing goes through the world, so the map has to be installed there before the button can
  // have an effect. The link is taken back at the end of the test.
  world._map = made;
  world.ShowMap(true);
  ASSERT_TRUE(world.MapCountsAsShown());
  map->OnButtonClicked(DisplayMainMap::IDCClose);
  EXPECT_FALSE(world.MapCountsAsShown());

  Ref<CapturingUI> ui = new CapturingUI;
  world.SetInGameUI(ui.GetRef());
  // While the interface captures the keys the map must answer false for both the press and the
  // release, which leaves the key to the interface.
  ui->capture = true;
  EXPECT_FALSE(map->OnKeyDown(57));
  EXPECT_FALSE(map->OnKeyUp(57));

  // Taken before the link is followed, so a jump of the map without an animation would be noticed
  // as well.
  const Vector3P centre = map->GetMap()->GetCenter();
  MissionMarker marker;
  marker.name = "M1";
  marker.position = Vector3P(5000, 0, 5000);
  MissionMarkers().Add(marker);
  map->OnHTMLLink(DisplayMap::IDCBriefing, "marker:M1");
  EXPECT_EQ(map->GetMap()->GetAnimationKeys().Size(), 0) << "no flight to the marker";
  EXPECT_EQ(map->GetMap()->GetCenter().X(), centre.X());
  MissionMarkers().Clear();
  map->Destroy();
  EXPECT_EQ(world.GetMainMapDisplay(), nullptr) << "closing asks the world to close its dialogs and the map";
  world._map = nullptr;
}

TEST_F(BriefingDisplaysTest, ConstructionFollowsTheMissionsDescription) {
  Mission("showNotepad = 0;");
  DisplayGetReady *ready = Briefing();
  EXPECT_EQ(CurrentGetReadyDisplay(), ready);
  EXPECT_TRUE(ready->IsMapShown()) << "no showMap: the map is shown";
  EXPECT_FALSE(ready->BriefingPanelShown()) << "no notepad: the panel stays closed";
  EXPECT_FALSE(Shown(DisplayMap::IDCHideBriefing));
  EXPECT_FALSE(ready->IsCompassShown());
  EXPECT_FALSE(ready->IsWatchShown());
  EXPECT_FALSE(ready->IsGPSShown());
  EXPECT_FALSE(ready->GetObject(DisplayMap::IDCObjectRadio)->GetInterface()->IsVisible());
  EXPECT_FALSE(ready->GetEnableSimulation());
  EXPECT_FALSE(ready->IsInGame());
  EXPECT_TRUE(ready->HasUnit());
  EXPECT_TRUE(ready->ShowsGearOnExit());
  EXPECT_EQ(GChatList().GetLines(), 3) << "the briefing's chat layout";

  // The opposite case: the map is switched off, and the panel opens because showNotepad is not
  // given.
  Mission("showMap = 0;");
  ready = Briefing();
  EXPECT_FALSE(ready->IsMapShown());
  EXPECT_TRUE(ready->BriefingPanelShown());
  briefing = nullptr;
  EXPECT_EQ(CurrentGetReadyDisplay(), nullptr);
  EXPECT_EQ(GChatList().GetLines(), 7) << "the default layout again";
}

TEST_F(BriefingDisplaysTest, ANetworkClientBriefsOnChannelOne) {
  for (const int32_t state : {1, 2}) {
    SCOPED_TRACE(state);
    // Channel 3 is set in each round so that an untouched channel can be recognised: state 1
    // leaves it at 3, state 2 changes it to 1.
    SetChatChannel(3);
    session.clientState = state;
    Briefing();
    EXPECT_EQ(int(GetChatChannel()), state > 1 ? 1 : 3);
    EXPECT_EQ(briefing->HasUnit(), true) << "in a network game any unit equips";
  }
}

TEST_F(BriefingDisplaysTest, EachSectionSoundPlaysOnceAsSpeechAndASwitchStopsIt) {
  // The names must be in place before the briefing is made, because the constructor shows the plan
  // and plays its sound. Only the first two name a class of CfgSounds.
  world._briefingSounds[World::BriefingPlan] = "PlanTalk";
  world._briefingSounds[World::BriefingNotes] = "NotesTalk";
  world._briefingSounds[World::BriefingGroup] = "NoSuchClass";
  DisplayGetReady *ready = Briefing();
  ASSERT_EQ(Waves().size(), 1u) << "the plan shown first plays its sound";
  auto *plan = dynamic_cast<RecordingWave *>(ready->GetBriefingSound());
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->GetKind(), 2) << "a speech";
  EXPECT_TRUE(plan->playing);

  ready->ShowSection("__briefing");
  EXPECT_TRUE(plan->stopped) << "the switch stops the plan's sound";
  EXPECT_EQ(Waves().size(), 2u);
  // Both sections have had their sound, so the count stays at 2: one request from the constructor
  // and one from the first switch to the notes. The spelling __BRIEFING counts as the same section
  // as __briefing.
  ready->ShowSection("__PLAN");
  ready->ShowSection("__BRIEFING");
  ready->ShowSection("Group");
  ready->ShowSection("TeamSwitch");
  EXPECT_EQ(Waves().size(), 2u) << "again, an unknown class and an empty name: nothing";
  EXPECT_EQ(ready->GetBriefingSound(), nullptr);
}

TEST_F(BriefingDisplaysTest, OkGoesThroughTheGearDisplayUnlessTheBriefingSaysOtherwise) {
  DisplayGetReady *ready = Briefing();
  ready->OnButtonClicked(1);
  const auto *gear = dynamic_cast<const DisplayGear *>(ready->GetChild());
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->GetIDD(), DisplayGear::IDD);
  EXPECT_TRUE(gear->HasCloseButton());
  // The gear display works on the briefing's own information and pool by address, not on copies,
  // so changes made there need no way back.
  EXPECT_EQ(gear->GetWeaponsInfo(), &ready->GetWeaponsInfo());
  EXPECT_EQ(gear->GetPool(), &ready->GetPool());
  EXPECT_EQ(ready->GetExitCode(), -1);
  // The second argument is the child's exit code. With 2 the briefing stays open, shown by its own
  // code still being -1, and OK can be pressed again; with 1 it closes with 1.
  ready->OnChildDestroyed(DisplayGear::IDD, 2);
  EXPECT_EQ(ready->GetExitCode(), -1) << "the gear cancelled";
  ready->OnButtonClicked(1);
  ready->OnChildDestroyed(DisplayGear::IDD, 1);
  EXPECT_EQ(ready->GetExitCode(), 1);

  briefing = nullptr;
  // The switch belongs to the briefing's class, so the configuration is loaded again and a new
  // briefing is made from it.
  Use("showGearOnExit = 0;");
  ready = Briefing();
  ready->OnButtonClicked(1);
  EXPECT_EQ(ready->GetChild(), nullptr);
  EXPECT_EQ(ready->GetExitCode(), 1);
}

TEST_F(BriefingDisplaysTest, CancelAsksForTheLobbyOnlyInANetworkGame) {
  struct Case {
    int32_t clientState;
    bool server;
    const char *text;
  };
  const Case cases[] = {{0, false, nullptr},
                        {10, true, "STR_MSG_CONFIRM_RETURN_LOBBY"},
                        {10, false, "STR_MSG_CONFIRM_RETURN_LOBBY_CLIENT"}};
  // Each key is translated to itself, so the text of the message box shows which key was looked
  // up.
  LoadIntoStringtableText("STR_MSG_CONFIRM_RETURN_LOBBY,STR_MSG_CONFIRM_RETURN_LOBBY\n"
                          "STR_MSG_CONFIRM_RETURN_LOBBY_CLIENT,STR_MSG_CONFIRM_RETURN_LOBBY_CLIENT\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "single player");
    session.clientState = c.clientState, session.server = c.server;
    DisplayGetReady *ready = Briefing();
    ready->OnButtonClicked(2);
    if (!c.text) {
      EXPECT_EQ(ready->GetExitCode(), 2);
      EXPECT_EQ(ready->GetMsgBox(), nullptr);
      continue;
    }
    ASSERT_NE(ready->GetMsgBox(), nullptr);
    EXPECT_EQ(Str(ready->GetMsgBox()->text), c.text);
    EXPECT_EQ(ready->GetMsgBox()->GetIDD(), DisplayGetReady::LobbyConfirmIDD);
    EXPECT_EQ(ready->GetMsgBox()->flags, 3);
    EXPECT_EQ(ready->GetExitCode(), -1);
    // The box's code is not passed on: 2 means no and keeps the briefing open, while 1 means yes
    // and closes it with 2, the code a plain cancel has in single player.
    ready->OnChildDestroyed(DisplayGetReady::LobbyConfirmIDD, 2);
    EXPECT_EQ(ready->GetExitCode(), -1) << "no";
    ready->OnChildDestroyed(DisplayGetReady::LobbyConfirmIDD, 1);
    EXPECT_EQ(ready->GetExitCode(), 2) << "yes";
  }
}

TEST_F(BriefingDisplaysTest, AnOlderBriefingDestroyedLastLeavesTheNewerCurrent) {
  Ref<DisplayGetReady> first = new DisplayGetReady();
  Ref<DisplayGetReady> second = new DisplayGetReady("RscDisplayGetReady");
  EXPECT_EQ(CurrentGetReadyDisplay(), second.GetRef());
  // A destroyed briefing may clear the pointer only if it is the current one itself. Clearing it
  // without that check would leave the second, still open, without its messages.
  first = nullptr;
  EXPECT_EQ(CurrentGetReadyDisplay(), second.GetRef()) << "its pool messages still arrive";
  second = nullptr;
  EXPECT_EQ(CurrentGetReadyDisplay(), nullptr);
}

} // namespace briefingdisplaystest
