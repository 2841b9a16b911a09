// The chat channels: which the player may use, stepping through them, the
// saved push-to-talk channel, the radio-channel and voice-chat displays, and
// the world's per-frame chat and voice rules with the real displays.
#include <gtest/gtest.h>

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/chatFixture.hpp"

namespace chatsend {

// The least the two displays need: the channel display has its name in control 101 and a frame in
// 102, the voice display just 101. The numbers have to agree with those the tests ask for.
constexpr const char *ChannelResources = R"(
class RscText { type = 0; style = 0; x = 0; y = 0; w = 0.1; h = 0.05; text = ""; font = "f"; sizeEx = 0.02;
  colorText[] = {1, 1, 1, 1}; colorBackground[] = {0, 0, 0, 0}; };
class RscDisplayChannel { idd = 63;
  class controls { class Name : RscText { idc = 101; }; class Frame : RscText { idc = 102; }; };
};
class RscDisplayVoiceChat { idd = 55; class controls { class Mic : RscText { idc = 101; }; }; };
)";

// Runs the channel rules and the two displays against the recording network of the chat fixture.
// The current and the saved channel, the voice switch and the input are global, so a test sets
// those it depends on.
class ChatChannelsTest : public ChatWorldTest {
protected:
  const char *Resources() const override { return ChannelResources; }
  void Release() override {
    // The displays held by the world go first, while the world and the resources they were made
    // from still stand.
    this->world._channelDisplay = nullptr;
    this->world._voiceChat = nullptr;
    this->world._chatLine = nullptr;
    Input &input = GInput();
    // An action fed with 1 stays held in the global input. Without the release and the step to the
    // next frame, the following test would begin with a key down.
    for (int32_t action : {UAVoiceOverNet, UAPushToTalk, UAPushToTalkSide}) input.FeedActionValue(action, 0);
    input.NextFrame();
    ChatWorldTest::Release();
  }
  std::string Text(Display &display, int32_t idc) {
    ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
    return text ? text->GetText().Data() : "<none>";
  }
  uint32_t Color(Display &display, int32_t idc) {
    ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
    return text ? text->GetTextColor().Value() : 0;
  }
  std::vector<int> Available() {
    std::vector<int> out;
    for (int c = 0; c <= 6; ++c)
      if (IsChatChannelAvailable(c)) out.push_back(c);
    return out;
  }
};

TEST_F(ChatChannelsTest, TheChannelsAvailableFollowThePlayerAndTheSession) {
  AIUnit *me = Player();
  // Each row sets life, client state and role, then lists the channels left. States 9 and 10 open
  // all seven to a living player, state 7 leaves just 3. Death or having no player also leaves 3,
  // and being host or administrator adds 0.
  struct Case {
    const char *name;
    int life;  // -1: no player
    int32_t state;
    bool host, admin;
    std::vector<int> channels;
  } cases[] = {
      {"alive, briefing read", LifeAlive, 10, false, false, {0, 1, 2, 3, 4, 5, 6}},
      {"alive, briefing shown", LifeAlive, 9, false, false, {0, 1, 2, 3, 4, 5, 6}},
      {"alive, mission received", LifeAlive, 7, false, false, {3}},
      {"dead", LifeDead, 10, false, false, {3}},
      {"dead host", LifeDead, 10, true, false, {0, 3}},
      {"no player, administrator", -1, 10, false, true, {0, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.life >= 0) {
      world.SetRealPlayer(PersonOf(me));
      me->SetLifeState(c.life);
    } else {
      // Without a player the life state plays no part; the unit is still dead from the row before.
      world.SetRealPlayer(nullptr);
    }
    network.clientState = c.state, network.host = c.host, network.admin = c.admin;
    EXPECT_EQ(Available(), c.channels);
  }
}

TEST_F(ChatChannelsTest, CyclingWrapsOverThePlayerChannelAndSkipsWhatIsNotAvailable) {
  AIUnit *me = Player();
  // A living player may use every channel, so a step back from the first one wraps to the last,
  // and a step forward returns.
  GChatChannel = CCGlobal;
  PrevChatChannel();
  EXPECT_EQ(GChatChannel, CCPlayer);
  NextChatChannel();
  EXPECT_EQ(GChatChannel, CCGlobal);

  me->SetLifeState(LifeDead);
  // The dead player has the group channel alone, so the search goes once round and ends where it
  // began. As host he also has the global one: forward from group it is reached by wrapping, and
  // backward from global the unavailable channels are skipped until group comes.
  GChatChannel = CCGroup;
  NextChatChannel();
  EXPECT_EQ(GChatChannel, CCGroup) << "a dead player keeps the group channel";
  network.host = true;
  NextChatChannel();
  EXPECT_EQ(GChatChannel, CCGlobal);
  PrevChatChannel();
  EXPECT_EQ(GChatChannel, CCGroup);
}

TEST_F(ChatChannelsTest, RestoringTheSavedChannelRestartsTheChannelDisplayOnlyOnAChange) {
  GChatChannel = CCGroup;
  SaveChatChannel();
  // The channel must differ from the saved one, or restoring would do nothing.
  SetChatChannel(CCSide);
  world._channelDisplay = CreateDisplayChannel();
  Glob().uiTime = 777;
  RestoreChatChannel();
  EXPECT_EQ(GChatChannel, CCGroup);
  EXPECT_EQ(world._channelDisplay, nullptr) << "World::DestroyChat";
  EXPECT_EQ(world.GetLastChannelChange(), 777);

  world._channelDisplay = CreateDisplayChannel();
  // The later time would show if the second restore counted as a change: 777 has to stay, and so
  // does the display.
  Glob().uiTime = 900;
  RestoreChatChannel();
  EXPECT_NE(world._channelDisplay, nullptr) << "equal channels: nothing";
  EXPECT_EQ(world.GetLastChannelChange(), 777);
}

TEST_F(ChatChannelsTest, TheChannelDisplayNamesAndColoursTheChannel) {
  const uint32_t side = GChatList().GetChannelColor(CCSide).Value();
  GChatChannel = CCSide;
  Ref<Display> display = CreateDisplayChannel();
  EXPECT_EQ(display->GetIDD(), 63);
  EXPECT_EQ(Text(*display, 101), "Side");
  EXPECT_EQ(Color(*display, 101), side);
  EXPECT_EQ(Color(*display, 102), side);

  // The player channel has no name: the empty text, in its own colour
  // (not the text registered after the direct channel's).
  GChatChannel = CCPlayer;
  // The display reads the current channel again here, so a change of channel needs no new display.
  display->ResetHUD();
  EXPECT_EQ(Text(*display, 101), "");
  EXPECT_EQ(Color(*display, 101), GChatList().GetChannelColor(CCPlayer).Value());

  // A display without 102 is shown all the same.
  display->RemoveControl(display->GetCtrl(102));
  ASSERT_EQ(display->GetCtrl(102), nullptr);
  GChatChannel = CCGroup;
  display->ResetHUD();
  EXPECT_EQ(Text(*display, 101), "Group");
}

TEST_F(ChatChannelsTest, TheVoiceChatDisplaySwitchesVoiceAndClosesItself) {
  Input &input = GInput();
  // The command channel has the number 2, which is what the network is told as soon as the display
  // is created.
  GChatChannel = CCCommand;
  Ref<Display> voice = CreateDisplayVoiceChat();
  EXPECT_EQ(network.calls, std::vector<std::string>{"voice 2"}) << "the chat channel as it is";
  EXPECT_EQ(Color(*voice, 101), GChatList().GetChannelColor(CCCommand).Value());
  // The keys are reported as not handled, so the display does not keep them from others while the
  // player talks.
  EXPECT_FALSE(voice->OnKeyDown(30));
  EXPECT_FALSE(voice->OnKeyUp(30));

  // Switched on for good: no key, nothing happens.
  network.calls.clear();
  GVoiceToggleOn = true;
  voice->OnSimulate(nullptr);
  EXPECT_TRUE(network.calls.empty());
  // A negative exit code means that the display has not been closed yet.
  EXPECT_LT(voice->GetExitCode(), 0);

  // "VoiceOverNet" switches it off.
  input.FeedActionPress(UAVoiceOverNet);
  voice->OnSimulate(nullptr);
  EXPECT_EQ(network.calls, (std::vector<std::string>{"voice -1", "stop capture"}));
  EXPECT_FALSE(GVoiceToggleOn);
  EXPECT_EQ(voice->GetExitCode(), 2);

  // Push-to-talk: held, nothing; released, the saved channel comes back.
  network.calls.clear();
  GSavedChatChannel = CCGroup;
  GChatChannel = CCSide;
  Ref<Display> talk = CreateDisplayVoiceChat();
  // Creating the display already told the network a channel; that call is dropped, so that the
  // list shows what the simulation does.
  network.calls.clear();
  input.FeedActionValue(UAPushToTalkSide, 1);
  talk->OnSimulate(nullptr);
  EXPECT_TRUE(network.calls.empty());
  EXPECT_LT(talk->GetExitCode(), 0);
  input.FeedActionValue(UAPushToTalkSide, 0);
  talk->OnSimulate(nullptr);
  EXPECT_EQ(GChatChannel, CCGroup);
  EXPECT_EQ(network.calls, (std::vector<std::string>{"voice -1", "stop capture"}));
  EXPECT_EQ(talk->GetExitCode(), 2);
}

// ---- the world's step with the real displays ----

TEST_F(ChatChannelsTest, PushToTalkSwitchesTheChannelWhileHeldAndTheChannelDisplayStaysThreeSeconds) {
  Player();
  Input &input = GInput();
  GChatChannel = CCGroup;
  // The value stays at 1 over the frames until 0 is fed. The first step switches to side, opens
  // the voice display and starts the capture; the second one must leave it all running.
  input.FeedActionValue(UAPushToTalkSide, 1);
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(GChatChannel, CCSide);
  ASSERT_NE(world._voiceChat, nullptr);
  EXPECT_NE(dynamic_cast<DisplayVoiceChat *>(world._voiceChat.GetRef()), nullptr);
  EXPECT_EQ(network.GetVoiceCaptureStarts(), 1);
  EXPECT_EQ(network.calls.back(), "voice 1");
  world.SimulateDisplays(0.1f);
  EXPECT_NE(world._voiceChat, nullptr) << "still held";

  input.FeedActionValue(UAPushToTalkSide, 0);
  // The time is set before the step that sees the release, so the return to group is stamped with
  // 5000. The channel display comes with the following step and lasts 3000 milliseconds: at 7999
  // it is there, at 8000 it is gone.
  Glob().uiTime = 5000;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(GChatChannel, CCGroup);
  EXPECT_EQ(world._voiceChat, nullptr) << "closed on release";
  world.SimulateDisplays(0.1f);
  ASSERT_NE(world._channelDisplay, nullptr);
  EXPECT_EQ(Text(*world._channelDisplay, 101), "Group");
  Glob().uiTime = 7999;
  world.SimulateDisplays(0.1f);
  EXPECT_NE(world._channelDisplay, nullptr);
  Glob().uiTime = 8000;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(world._channelDisplay, nullptr);
}

TEST_F(ChatChannelsTest, VoiceOverNetKeepsTheVoiceDisplayUntilPressedAgain) {
  Player();
  Input &input = GInput();
  input.FeedActionPress(UAVoiceOverNet);
  world.SimulateDisplays(0.1f);
  ASSERT_NE(world._voiceChat, nullptr);
  EXPECT_TRUE(GVoiceToggleOn);
  EXPECT_EQ(network.GetVoiceCaptureStarts(), 1);
  // Push-to-talk is pressed and released while voice is switched on. Neither may close the display
  // or start a second capture, so the count of starts remains 1 to the end.
  input.FeedActionValue(UAPushToTalk, 1);
  world.SimulateDisplays(0.1f);
  input.FeedActionValue(UAPushToTalk, 0);
  world.SimulateDisplays(0.1f);
  EXPECT_NE(world._voiceChat, nullptr) << "push-to-talk released";
  input.FeedActionPress(UAVoiceOverNet);
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(world._voiceChat, nullptr);
  EXPECT_FALSE(GVoiceToggleOn);
  EXPECT_EQ(network.GetVoiceCaptureStarts(), 1);
}

TEST_F(ChatChannelsTest, ADeadPlayerIsPutOnTheGroupChannelAndTheSessionsEndClosesEverything) {
  AIUnit *me = Player();
  me->SetLifeState(LifeDead);
  // The side channel is closed to a dead player, and the world's step moves him to group by
  // itself. For a dead host the global channel is available and is left alone.
  GChatChannel = CCSide;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(GChatChannel, CCGroup);
  network.host = true;
  GChatChannel = CCGlobal;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(GChatChannel, CCGlobal) << "the host keeps the global channel";

  // The switch is on and no key is held, so nothing but the client state falling to 1 can close
  // the voice display here. The switch must go off too, or voice would still count as on after the
  // session.
  GVoiceToggleOn = true;
  world.CreateVoiceChat();
  network.clientState = 1;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(world._voiceChat, nullptr);
  EXPECT_EQ(world._channelDisplay, nullptr);
  EXPECT_FALSE(GVoiceToggleOn);
}

} // namespace chatsend
