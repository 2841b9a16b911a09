#pragma once
// The multiplayer briefings shown once the roles are assigned and the
// mission is loaded: the host's, which starts the mission, and a client's,
// which reports that its player has read the briefing. Both list the
// players who hold roles, coloured by whether each has seen or read the
// briefing, and close with exit code 1 once the server plays.
#include <cstdint>

#include "El/Math/color.hpp"
#include "lib/Ui/briefingDisplays.hpp"

class CListBoxContainer;
struct PlayerIdentity;

// The readiness of a player by his client state: 1 for 9 (briefing shown),
// 2 for 10 (briefing read), 0 for any other.
int32_t GetReadyState(const PlayerIdentity &identity);

// Refills the list (made read-only) with one row per role held by a player
// (not PlayerRole::AIPlayer) who has an identity: the identity's name as the
// player lists show it, its value the state function's answer, its text and
// selected-text colours colors[value] with the value clamped to
// 0..count-1. The rows are sorted by value (ties by text) and the row index
// selected before is selected again without the event. Answers the number
// of such roles, counted also without a list.
int FillReadyList(CListBoxContainer *list, int32_t (*state)(const PlayerIdentity &identity),
                  const PackedColor *colors, int count);

// What the two get-ready displays share: the readiness colours ("color0"
// to "color2" of "RscDisplayServerGetReady" for both), the done flag and
// the players list 120 with its count 121.
class DisplayMPGetReady : public DisplayGetReady {
public:
  // The class both displays read their colours from.
  static constexpr const char *ColorsResource = "RscDisplayServerGetReady";
  enum : int32_t { IdcBriefingPanel = 76, IdcPlayers = 120, IdcPlayerCount = 121, IdcTimeout = 122 };
  static constexpr int ReadyColorCount = 3;

  // Whether the host has started the mission / the client reported ready.
  bool IsDone() const { return _done; }
  PackedColor GetReadyColor(int value) const { return _readyColors[value]; }

protected:
  // The briefing of the resource; the client state becomes 9 (briefing
  // shown) and text 121 empty.
  explicit DisplayMPGetReady(const char *resource);
  // List 120, shown only while control 76 is absent or hidden, refilled
  // either way; text 121 the localized "STR_DISP_SRVSETUP_PLAYERS" with the
  // number of listed roles.
  void UpdateReadyPlayers();
  // The confirmation box of the idd with Yes and No on the pad's A and B.
  void ConfirmGetReady(int32_t idd, const char *text);

  bool _done = false;

private:
  PackedColor _readyColors[ReadyColorCount];
};

// The host's briefing ("RscDisplayServerGetReady"): 1 starts the mission,
// asking first (idd 204) while a listed player has not seen the briefing.
class DisplayServerGetReady : public DisplayMPGetReady {
public:
  static constexpr const char *Resource = "RscDisplayServerGetReady";
  static constexpr int32_t IDD = 52;
  static constexpr int32_t LaunchConfirmIDD = 204;
  DisplayServerGetReady();
  // 1 before the start: the confirmation or the start; 1 after it does
  // nothing; others go to the briefing.
  void OnButtonClicked(int32_t idc) override;
  // The launch confirmation answered Yes starts the mission.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // Server state 7 ends the display with 1; else the players list, then
  // the briefing's step.
  void OnSimulate(EntityAI *vehicle) override;
  // Server state 7 (playing); button 1 hidden; done.
  void Start();
};

// A client's briefing ("RscDisplayClientGetReady"): 1 reports ready, 2
// asks (idd 228) whether to go back to the lobby, 3 ends with exit code 3.
class DisplayClientGetReady : public DisplayMPGetReady {
public:
  static constexpr const char *Resource = "RscDisplayClientGetReady";
  static constexpr int32_t IDD = 53;
  DisplayClientGetReady();
  void OnButtonClicked(int32_t idc) override;
  // After the briefing's handling, the lobby question answered Yes sets
  // the client state 5 (mission asked) and ends the display with 2.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // The players list; by the server state: 6 the time-out line 122, 7 ends
  // the display with 1, any other acts as button 3; then the briefing's
  // step.
  void OnSimulate(EntityAI *vehicle) override;
  // Client state 10 (briefing read); button 1 hidden; done.
  void Ready();
};
