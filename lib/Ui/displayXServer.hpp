#pragma once
// The game-pad form of the host's lobby ("RscDisplayServer"): a list of
// game types (106), the missions of the chosen type (102), the difficulty
// (104) and two player-count sliders (109, and 108 bounded by it); its
// start makes the mission current, loads it and opens the game-pad set-up
// display. From that display the host hands roles to players or to the AI
// one by one or all at once (DisplayXServerAdvanced and its chooser
// DisplayXSelectPlayer).
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CListBoxContainer;
class CSliderContainer;

// One mission the lobby offers: the record the mission list readers make
// (placement, game type, file name, world, owner, display name, minimum
// and maximum players, bandwidth per client, player step).
using MissionEntry = MPMissionInfo;

class DisplayXServer : public Display {
public:
  static constexpr const char *Resource = "RscDisplayServer";
  enum : int32_t {
    IdcStart = 1, IdcCancel = 2, IdcIslandText = 101, IdcMissions = 102, IdcDifficulties = 104,
    IdcGameTypes = 106, IdcSecondSlider = 108, IdcPlayersSlider = 109, IdcMinPlayers = 110,
    IdcMaxPlayers = 111,
  };
  // The questions: too many players for the mission, and leaving a session
  // others have joined.
  static constexpr int32_t PlayerCountIDD = 243, LeaveIDD = 228;
  // The child whose closing lifts the player limit.
  static constexpr int32_t LimitChildIDD = 70;
  // The placement no mission reader makes; the server then locks the AI.
  static constexpr int32_t LockedAIPlacement = 7;

  // The default difficulty, then the profile's ("difficultyMP"); the
  // resource with "colorSlider" and "colorSliderActive"; the game types
  // ("STR_XBOX_WIZARD_MY_MISSIONS", then the classes of "CfgMPGameTypes",
  // row 1 chosen when there is one); the difficulty names with the current
  // one chosen; both sliders 0..1 at 0; the player controls (108, 109,
  // 112-115) shown only without a session layer; the missions of the
  // mission folders and banks (LoadMPMissions) listed.
  DisplayXServer();

  // The missions offered; the lists follow them.
  void SetMissionEntries(const AutoArray<MissionEntry> &entries);
  const AutoArray<MissionEntry> &GetMissionEntries() const { return _missionEntries; }

  // On the host the display's step; on a client the display ends with 2.
  void OnSimulate(EntityAI *vehicle) override;
  // 102: the sliders, the buttons and the focus to 104; 104: the
  // difficulty; 106: the missions, the sliders, the buttons and the focus
  // to 102.
  void OnLBSelChanged(IControl *control, int32_t row) override;
  // A selection confirmed on the current row moves the focus on (102 to
  // 104, 106 to 102).
  void OnLBSelUnchanged(int32_t idc, int32_t row) override;
  // The highlighted row of the open mission list shows its mission.
  void OnLBListSelChanged(int32_t idc, int32_t row) override;
  void OnSliderPosChanged(IControl *control, float position) override;
  // 1 starts the chosen mission (asking first when more players are set
  // than proposed); 2 leaves, asking first while others are connected.
  void OnButtonClicked(int32_t idc) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  // The missions of the chosen game type whose world exists (one without a
  // world shows as corrupted), row 0 chosen without the event.
  void FillMissionList();
  // The players slider's range and the proposed count for the chosen
  // mission: the largest multiple of the player step (2 below 1) not above
  // the server's or the mission's maximum, at least one step and not below
  // the mission's minimum, then within the slider's range.
  void UpdatePlayerSliders();
  // Slider 108 runs 0 .. the players slider's whole-number position.
  void UpdateSecondSlider();
  // The world's description and the mission's player bounds (at most the
  // server's maximum); cleared for an index outside the entries.
  void ShowMissionInfo(int32_t entry);
  void UpdateButtons();
  // Makes the chosen mission current as its placement says; false without
  // one. An unknown placement is reported and still answers true.
  bool ApplySelectedMission();
  // The box that tells the mission of the entry failed to load.
  void ShowLoadFailed(int32_t entry);
  // Sends the mission to the server, lets it assign roles with the chosen
  // player counts and opens the game-pad set-up display.
  void StartServer();
  void LoadDifficulty();
  void SaveDifficulty();

  int32_t GetDifficulty() const { return _difficulty; }
  int32_t GetSuggestedPlayers() const { return _suggestedPlayers; }
  PackedColor GetColorSlider() const { return _colorSlider; }
  PackedColor GetColorSliderActive() const { return _colorSliderActive; }

protected:
  // Empties the mission template and the in-game interface and loads the
  // current mission's template; false when it does not load.
  virtual bool LoadMissionTemplate();

private:
  CListBoxContainer *List(int32_t idc) const;
  CSliderContainer *Slider(int32_t idc) const;
  // The entry index of the chosen mission row; -1 for none.
  int32_t SelectedEntry() const;
  void FollowMissionChoice();

  AutoArray<MissionEntry> _missionEntries;
  int32_t _difficulty = 0;
  int32_t _suggestedPlayers = 0;
  RString _missionText;
  PackedColor _colorSlider{0xFFFFFFFFu}, _colorSliderActive{0xFFFFFFFFu};
};

// The host's role assignment ("DisplayMultiplayerServerAdvanced"): one row
// per role with its side, description and occupant; 1 opens the chooser
// for the selected role, 102 switches the AI of every role, 103 hands the
// free roles to the waiting players side by side.
class DisplayXServerAdvanced : public Display {
public:
  static constexpr const char *Resource = "DisplayMultiplayerServerAdvanced";
  enum : int32_t { IdcChoose = 1, IdcRoles = 101, IdcAllAI = 102, IdcAssignAll = 103 };
  static constexpr int32_t ChooserIDD = 112;

  DisplayXServerAdvanced();
  void OnLBSelChanged(IControl *control, int32_t row) override {}
  // The rows are renewed from their roles; while the mission allows AI,
  // whether every role has it off.
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override;
  // The chooser closed with OK assigns its choice to its role.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  void UpdateButtons();
  // Hands the free roles of sides 0-3 to the players without one, always
  // to the side with the fewest taken roles (the lower side on a tie).
  void AssignAll();
  // Switches the AI of every role on (when all are off) or off.
  void ToggleAllAI();

  // "side: description (occupant)".
  static RString RoleRowText(const PlayerRole &role);
  // The value of the selected row of the display's list 101; 0 for none.
  static int32_t GetSelectedValue(const ControlsContainer &display);
  // -1 before the first frame; then 1 when no role has the AI, else 0.
  int32_t GetAllAIOff() const { return _allAIOff; }

private:
  void FillRoles();

  int32_t _allAIOff = -1;
};

// The chooser of a role's occupant ("DisplayMultiplayerServerAdvancedSelect"):
// the occupant, nobody (0), the AI (1, while the mission allows it) and the
// players without a role.
class DisplayXSelectPlayer : public Display {
public:
  static constexpr const char *Resource = "DisplayMultiplayerServerAdvancedSelect";
  static constexpr int32_t IdcPlayers = 101;
  static constexpr int32_t ValueNobody = 0, ValueAI = 1;

  explicit DisplayXSelectPlayer(int32_t role);
  int32_t GetRole() const { return _role; }

private:
  int32_t _role;
};
