#pragma once
// The current chat channel of the player, which channels he may use, and the
// two small head-up displays that show it: the radio-channel display (the
// channel's name in its colour) and the voice-chat display, which stays on
// screen while the player transmits voice.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/uiDisplays.hpp"

// The client states the chat rules look at: the game loaded, the briefing
// shown and the briefing read (the mission runs).
constexpr int32_t ChatClientGameLoaded = 8, ChatClientBriefingShown = 9, ChatClientBriefingRead = 10;

// The channel the player types and speaks on, and the one push-to-talk
// saved; both start on the global channel.
extern int32_t GChatChannel;
extern int32_t GSavedChatChannel;
// Voice was switched on for good with "VoiceOverNet" (not push-to-talk):
// the world sets it when that key opens the voice-chat display and clears
// it when the session ends; the display clears it when it switches voice
// off.
extern bool GVoiceToggleOn;

ChatChannel GetChatChannel();
void SetChatChannel(int32_t channel);
void SaveChatChannel();
// Goes back to the saved channel when it differs and lets the world show
// the radio-channel display again (World::DestroyChat).
void RestoreChatChannel();

// The group channel always; every channel while the player's own person
// has a living unit and the mission runs (client state 9 or 10); else the
// global channel only for the host or a logged-in administrator.
bool IsChatChannelAvailable(int32_t channel);
// Step to the next available channel upwards or downwards, wrapping over
// 0..6 (the player channel is part of the cycle).
void NextChatChannel();
void PrevChatChannel();

// "RscDisplayChannel": control 101 names the current channel and both 101
// and 102 take its colour. Built with ResetHUD; the world deletes it.
class DisplayChannel : public Display {
public:
  DisplayChannel();
  void OnButtonClicked(int32_t idc) override {}
  void ResetHUD() override;
};

// "RscDisplayVoiceChat": sets the voice channel to the chat channel and
// closes itself once the player stops transmitting.
class DisplayVoiceChat : public Display {
public:
  DisplayVoiceChat();
  // Voice switched off by "VoiceOverNet"; else, after push-to-talk, once
  // no push-to-talk key is held any more (the saved channel back).
  void OnSimulate(EntityAI *vehicle) override;
  // Keys pass through to the game.
  bool OnKeyDown(int32_t key) override { return false; }
  bool OnKeyUp(int32_t key) override { return false; }
  void ResetHUD() override;
  // The world deletes its voice-chat display.
  void OnRootClosed(int32_t exitCode) override;
};

Ref<Display> CreateDisplayChannel();
Ref<Display> CreateDisplayVoiceChat();

// The localized name of a channel, empty outside 0..5 (the player channel
// has no name of its own).
RString ChatChannelName(int32_t channel);
