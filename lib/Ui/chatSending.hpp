#pragma once
// The chat line the player types a message into, and the sending side of
// chat: who receives a message on each channel, how a typed line becomes a
// network message and a row of the chat list (or, beginning with "#", a
// session command), and the radio and marker senders that share the
// channel rules.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkManagerInterface.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/uiDisplays.hpp"


// "RscDisplayChat": edit 101 holds the line (at most 150 characters).
// Return sends it on the current channel, Escape cancels, Up and Down step
// the channel, Page Up and Page Down scroll the chat list. While it exists
// the count of open input dialogs is one higher.
class DisplayChatLine : public Display {
public:
  static constexpr int MaxChatLength = 150;
  DisplayChatLine();
  ~DisplayChatLine() override;
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  void OnButtonClicked(int32_t idc) override;
  // The world deletes its chat line; the chat list follows the newest rows
  // again.
  void OnRootClosed(int32_t exitCode) override;
};

Ref<Display> CreateDisplayChatLine();

// The persons a message goes to; counted, so that a person deleted while
// the message is sent stays valid until the send returns.
using ChatRecipients = RefArray<NetworkObject>;

// Whom a message on a channel is for: a centre (side and command
// channels), a group, a vehicle or a person (the direct channel).
struct ChatAudience {
  ChatAudience() = default;
  ChatAudience(AICenter *c) : center(c) {}
  ChatAudience(AIGroup *g) : group(g) {}
  ChatAudience(Object *o) : object(o) {}
  AICenter *center = nullptr;
  AIGroup *group = nullptr;
  Object *object = nullptr;
};

// The distance (m) within which the direct channel reaches.
constexpr float DirectChatRange = 20.0f;

// Adds the remote players' persons of the channel's audience: those with a
// unit that is not dead, simulated on another machine and driven by a
// player. An audience of the wrong kind adds nobody; channels outside 0..5
// report "Bad radio channel".
void CollectRecipients(ChatRecipients &recipients, int32_t channel, const ChatAudience &audience);
// The same with the audience of a brain's group, centre, vehicle or person.
void CollectBrainRecipients(ChatRecipients &recipients, int32_t channel, AIBrain *brain);
// The same for the local player (nothing without his person and unit).
void CollectPlayerRecipients(ChatRecipients &recipients, int32_t channel);
// The audience of a brain on a channel; empty for the global channel and
// for channels outside 0..5.
ChatAudience ChatAudienceOf(AIBrain *brain, int32_t channel);

// A typed line: "#..." goes to the session's command parser; else a chat
// with the player's unit while he lives in a running mission, or without a
// unit under his name; the chat list gets its row in every case.
void SendChat(int32_t channel, const RString &text);

// The radio senders (client state 10) and the marker sender (state 8 and
// up): each sends on the global channel, or on another one when it has at
// least one recipient.
void SendRadioWave(int32_t channel, const ChatAudience &audience, const RString &wave, AIBrain *sender,
                   const RString &senderName);
void SendPlayerRadioWave(int32_t channel, const RString &wave, AIBrain *sender, const RString &senderName);
void SendRadioChat(int32_t channel, AIBrain *sender, const ChatAudience &audience, const RString &text,
                   const AutoArray<RadioWord> &sentence);
void SendMarker(int32_t channel, NetworkObject *sender, const MissionMarker &marker);
