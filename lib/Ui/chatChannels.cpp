/*
 * Holds the current chat channel, steps it through the channels open to the player and drives the
 * two displays that show it. Everything works on GChatChannel, with GSavedChatChannel as the copy
 * RestoreChatChannel brings back. The displays take over the channel only in ResetHUD, so it has
 * to run again after a change.
 */
#include "lib/Ui/chatChannels.hpp"

#include "El/Stringtable/stringtable.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/world.hpp"

int32_t GChatChannel = CCGlobal;
int32_t GSavedChatChannel = CCGlobal;
// While set, DisplayVoiceChat stays open without a push-to-talk action being held.
bool GVoiceToggleOn = false;

namespace {
constexpr int32_t ChatChannelCycle = 7;
// The value 101 appears twice without a clash, as the two controls belong to different displays.
constexpr int32_t ChannelNameIdc = 101, ChannelFrameIdc = 102, VoiceChatIdc = 101;
constexpr int32_t ChatCancelExit = 2;

// Indexed by channel, CCGlobal to CCDirect; CCPlayer has no entry, so ChatChannelName checks the
// range first.
const char *const ChatChannelNameKeys[] = {"STR_CHANNEL_GLOBAL",  "STR_CHANNEL_SIDE",    "STR_CHANNEL_COMMAND",
                                           "STR_CHANNEL_GROUP",   "STR_CHANNEL_VEHICLE", "STR_CHANNEL_DIRECT"};

void ChatControlColor(Display &display, int32_t idc, PackedColor color) {
  if (ITextContainer *text = GetTextContainer(display.GetCtrl(idc))) text->SetTextColor(color);
}

void StopVoiceOverNet() {
  NetworkManager &network = NetworkManager::GetInstance();
  network.SetVoiceChannel(-1);
  network.StopVoiceCapture();
}
} // namespace

ChatChannel GetChatChannel() { return ChatChannel(GChatChannel); }

void SetChatChannel(int32_t channel) { GChatChannel = channel; }

void SaveChatChannel() { GSavedChatChannel = GChatChannel; }

void RestoreChatChannel() {
  // The world's chat is destroyed only when the channel really changes.
  if (GSavedChatChannel == GChatChannel) return;
  GChatChannel = GSavedChatChannel;
  if (GWorld) GWorld->DestroyChat();
}

bool IsChatChannelAvailable(int32_t channel) {
  // CCGroup has to stay available in every state: NextChatChannel and PrevChatChannel loop until
  // they meet an available channel, and this one guarantees that they end.
  if (channel == CCGroup) return true;
  NetworkManager &network = NetworkManager::GetInstance();
  const int32_t state = network.GetClientState();
  if (!IsRealPlayerDead() && (state == ChatClientBriefingShown || state == ChatClientBriefingRead)) return true;
  return channel == CCGlobal && (network.HasServer() || network.IsGameMaster());
}

void NextChatChannel() {
  do GChatChannel = (GChatChannel + 1) % ChatChannelCycle;
  while (!IsChatChannelAvailable(GChatChannel));
}

void PrevChatChannel() {
  // Adding 6 instead of subtracting 1 keeps the remainder from going negative: 0 becomes 6.
  do GChatChannel = (GChatChannel + ChatChannelCycle - 1) % ChatChannelCycle;
  while (!IsChatChannelAvailable(GChatChannel));
}

RString ChatChannelName(int32_t channel) {
  if (channel < CCGlobal || channel > CCDirect) return RString("");
  return LocalizeStringByName(ChatChannelNameKeys[channel]);
}

// ---- the radio-channel display ----

DisplayChannel::DisplayChannel() {
  LoadDisplayResource("RscDisplayChannel");
  ResetHUD();
}

void DisplayChannel::ResetHUD() {
  const int32_t channel = GChatChannel;
  const PackedColor color = GChatList().GetChannelColor(channel);
  if (ITextContainer *name = GetTextContainer(GetCtrl(ChannelNameIdc))) {
    name->SetText(ChatChannelName(channel));
    name->SetTextColor(color);
  }
  ChatControlColor(*this, ChannelFrameIdc, color);
}

// ---- the voice-chat display ----

DisplayVoiceChat::DisplayVoiceChat() {
  LoadDisplayResource("RscDisplayVoiceChat");
  ResetHUD();
}

void DisplayVoiceChat::ResetHUD() {
  // Besides the colour, this moves the outgoing voice to the current chat channel.
  NetworkManager::GetInstance().SetVoiceChannel(GChatChannel);
  ChatControlColor(*this, VoiceChatIdc, GChatList().GetChannelColor(GChatChannel));
}

void DisplayVoiceChat::OnSimulate(EntityAI *vehicle) {
  Input &input = GInput();
  // Tested before GVoiceToggleOn, so this action can also end a voice chat that the toggle holds
  // open.
  if (input.GetActionToDo(UAVoiceOverNet)) {
    StopVoiceOverNet();
    GVoiceToggleOn = false;
    if (GetExitCode() < 0) Exit(ChatCancelExit);
    return;
  }
  if (GVoiceToggleOn) return;
  static const int32_t PushToTalkActions[] = {UAPushToTalk,        UAPushToTalkAll,   UAPushToTalkSide,
                                              UAPushToTalkCommand, UAPushToTalkGroup, UAPushToTalkVehicle,
                                              UAPushToTalkDirect};
  for (int32_t action : PushToTalkActions)
    if (input.GetAction(action) != 0) return;
  // Reached once no push-to-talk action is held any more: the saved channel returns, then the
  // capture stops and the display closes unless an exit code is already set.
  RestoreChatChannel();
  StopVoiceOverNet();
  if (GetExitCode() < 0) Exit(ChatCancelExit);
}

void DisplayVoiceChat::OnRootClosed(int32_t exitCode) {
  if (GWorld) GWorld->DestroyVoiceChat(exitCode);
}

Ref<Display> CreateDisplayChannel() { return Ref<Display>(new DisplayChannel()); }

Ref<Display> CreateDisplayVoiceChat() { return Ref<Display>(new DisplayVoiceChat()); }
