#pragma once
// The two displays built on the map display: the map the player opens
// during the mission, and the briefing shown before a mission starts. The
// briefing holds the player's group and the pool so that the player can
// change the group's gear, plays a sound the first time each of its
// sections is shown and, when it closes, saves the gear and hands it to
// the soldiers. The one briefing open at a time is reachable through
// CurrentGetReadyDisplay; the network client hands it the pool messages.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

class AbstractWave;
class NetworkMessageContext;

// The in-game map, resource "RscDisplayMainMap". The world creates it,
// keeps it as its map display and destroys it.
class DisplayMainMap : public DisplayMap {
public:
  static constexpr const char *Resource = "RscDisplayMainMap";
  static constexpr int32_t IDCClose = 2;

  // The map display of the resource with the display flag cleared, the
  // warrant hidden, the GPS shown, and the walkie-talkie shown only while
  // a radio trigger (channels 7-16) of the mission can still be used.
  DisplayMainMap();

  // Not handled while the in-game interface keeps the keys for itself.
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  // Idc 2 in game asks the world to hide its map.
  void OnButtonClicked(int32_t idc) override;
  // The in-game map follows no briefing links.
  void OnHTMLLink(int32_t idc, const RString &link) override {}
  bool IsInGame() const override { return true; }
  // Asks the world to close its user dialogs, which closes the map.
  void Destroy() override;
};

// The world's maker of its in-game map (registered as "DisplayMainMap").
Ref<Display> CreateDisplayMainMap();

// The briefing, resource "RscDisplayGetReady" (the multiplayer briefings
// give their own resource).
class DisplayGetReady : public DisplayMap {
public:
  static constexpr const char *Resource = "RscDisplayGetReady";
  // The confirmation of a return to the lobby.
  static constexpr int32_t LobbyConfirmIDD = 228;
  // The section names whose first showing plays a sound, in the order of
  // the world's briefing sounds.
  static constexpr int BriefingSoundCount = 4;

  DisplayGetReady();
  explicit DisplayGetReady(const char *resource);
  // The chat list goes back to its default layout, the current briefing
  // is cleared when it is this one, and the section sound stops.
  ~DisplayGetReady() override;

  // With a unit: in single player the gear saved to "weapons.cfg" of the
  // save folder, handed to the soldiers, and with the campaign's pool the
  // pool stored back into it; then the container's steps.
  void OnDestroy() override;
  // The scene around the camera preloaded while the map does not zoom.
  void OnSimulate(EntityAI *vehicle) override;
  // The gear display closed with OK ends the briefing with OK; the lobby
  // confirmation answered yes ends it with 2.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // OK through the gear display when the briefing asks for it; Cancel
  // asks for the lobby confirmation in a network game.
  void OnButtonClicked(int32_t idc) override;
  void OnHTMLLink(int32_t idc, const RString &link) override {}
  bool IsInGame() const override { return false; }
  // The section, then the sound of the plan, the notes, the group or the
  // team-switch section the first time it is shown; the sound that plays
  // is stopped first.
  void ShowSection(const RString &name) override;

  bool ShowsGearOnExit() const { return _showGearOnExit; }
  AbstractWave *GetBriefingSound() const;

private:
  void Init();
  void PlayBriefingSound(int index);
  void StopBriefingSound();

  bool _briefingSoundPlayed[BriefingSoundCount] = {};
  Ref<AbstractWave> _briefingSound;
};

// The briefing open now; null when none is.
DisplayGetReady *CurrentGetReadyDisplay();

// The pool messages of the server: the weapons (magazines) half of the
// open briefing's pool transfers itself from the message; nothing without
// an open briefing.
void ReceiveWeaponsPool(NetworkMessageContext &context);
void ReceiveMagazinesPool(NetworkMessageContext &context);

// A soldier's arms changed: the briefing opened from the menus and the
// world's map display build their weapons information again.
void RefreshBriefingWeapons();
