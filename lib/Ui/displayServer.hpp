#pragma once
// The host's lobby ("RscDisplayServer"): the island list (101), the
// missions of the chosen island (102) read from "MPMissions\", the
// difficulty list (104) kept in the profile as "difficultyMP", the resume
// and restart buttons (1 and 123), two hidden sliders (126, 128), the row
// colours of the placements and the save kind the chosen mission would
// resume; making the chosen mission current before the multiplayer set-up.
#include <cstdint>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "El/Math/color.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/multiplayerMissions.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CListBoxContainer;

// Fills the island list: one row per class of "CfgWorldList", in order,
// whose world file exists, with the world's "description" as text, the
// class name as data and its "icon" resolved as a picture, lower-cased.
// The row of the current world (ignoring case; row 0 without one) is
// selected with the selection event.
void FillServerWorldList(CListBoxContainer &list);

// Hosts a session with the application's server settings (port and
// password) and, once the network manager has a server, opens the host's
// lobby over the world's top display. Nothing without a display on top.
void CreateServerDisplay();
// The application's server settings: port 0 and no password.
int32_t GetServerPort();
RString GetServerPassword();
// The difficulty the profile's "difficultyMP" names; the fallback without a
// profile, without the entry or for a name the difficulty table lacks.
int32_t ProfileMPDifficulty(int32_t fallback);
// Writes the difficulty's name as the profile's "difficultyMP"; nothing
// for an index outside the difficulty table, without a profile file or
// when the profile does not parse.
void SaveProfileMPDifficulty(int32_t difficulty);

class DisplayServer : public Display {
public:
  static constexpr const char *Resource = "RscDisplayServer";
  static constexpr int32_t IDCWorldList = 101;
  static constexpr int32_t IDCMissionList = 102;
  static constexpr int32_t IDCHidden = 103;
  static constexpr int32_t IDCDifficultyList = 104;
  static constexpr int32_t IDCPlay = 1;
  static constexpr int32_t IDCRestart = 123;
  static constexpr int32_t IDCSliderA = 126, IDCSliderB = 128;
  // The children the lobby reacts to: the editor and the wizard (26, 128),
  // the mission's own set-up (59), the role assignment (70), the deletion
  // question (209) and the restart question (234).
  enum : int32_t {
    IDDEditor = 26, IDDWizard = 128, IDDSetup = 59, IDDRoles = 70, IDDDeleteMission = 209,
    IDDRestartQuestion = 234,
  };

  // Loads the resource class with its controls, its five row colours
  // ("colorEditor", "colorWizard", "colorMission", "colorMissionEditor",
  // "colorMissionWizard"), reads the missions, takes the default
  // difficulty, then the profile's, and selects it in 104 with the event
  // (which stores it back); 103 is hidden.
  DisplayServer();

  // 101 the island rows, 104 the difficulty names in table order, 126 and
  // 128 kept and hidden.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // Without a server the lobby ends with 2 and nothing else runs; the
  // external request 1 reads the missions again and is reset to 0.
  void OnSimulate(EntityAI *vehicle) override;
  // 101 refills the missions, 102 updates the buttons for the row, 104
  // takes and saves the difficulty.
  void OnLBSelChanged(IControl *control, int32_t row) override;
  // 1 starts the mission (continuing its save), 103 nothing, 123 starts it
  // afresh, asking first (idd 234) when it has a save.
  void OnButtonClicked(int32_t idc) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  // Refills the mission list with the missions of the world list's chosen
  // world, sorted by name, and selects (without the selection event) the
  // row whose data is the name, else the chosen row's, else row 0; then the
  // buttons follow that row. No world chosen leaves the list empty.
  void FillMissionList(const RString &selectName);
  // The save kind the mission of the row would resume (-1 none) and the
  // buttons: with a save, 1 "STR_SINGLE_RESUME" with the save's local date
  // and time and 123 "STR_SINGLE_RESTART"; without one, 1 "STR_SINGLE_PLAY"
  // and 123 hidden.
  void UpdateResumeButton(int row);
  // Makes the chosen mission on the chosen world current, as its placement
  // says, after the campaign progress is emptied and the difficulty set to
  // the default one. False without both lists or a chosen world and
  // mission.
  bool SelectMission();
  // A double click on a mission row acts as the restart button.
  void OnLBDblClick(int32_t idc, int32_t row) override {
    if (idc == IDCMissionList) OnButtonClicked(IDCRestart);
  }
  // Starts role assignment for the button (1 continues the chosen
  // mission's save, 123 starts it afresh); the lobby notes the buttons it
  // was asked with.
  void StartMission(int32_t button);
  const AutoArray<int32_t> &GetStartRequests() const { return _startRequests; }
  // The start of role assignment: the chosen mission made current and
  // loaded (its "mission.zxf" or its mission file), the difficulty, the
  // save to continue (confirmed 1 keeps the save the lobby offers; else the
  // mission's save 2 is deleted), the server's mission set-up, server state
  // 3 without a player limit, and the set-up display as a child (its list
  // flag for a campaign mission). A wizard mission without a world shows
  // "STR_LOAD_FAILED" instead; a row whose value is past the records does
  // nothing.
  void StartRoleAssignment(int32_t confirmed);

  // The profile's "difficultyMP" when it names a known difficulty; nothing
  // without a profile.
  void LoadDifficulty();
  // The current difficulty's name as "difficultyMP"; nothing without a
  // profile.
  void SaveDifficulty();

  AutoArray<MPMissionInfo> &GetMissions() { return _missions; }
  int32_t GetResumeKind() const { return _resumeKind; }
  int32_t GetDifficulty() const { return _difficulty; }
  void SetDifficulty(int32_t difficulty) { _difficulty = difficulty; }
  PackedColor GetEditorColor() const { return _colorEditor; }
  PackedColor GetWizardColor() const { return _colorWizard; }
  PackedColor GetMissionColor() const { return _colorMission; }
  PackedColor GetEditorMissionColor() const { return _colorMissionEditor; }
  PackedColor GetWizardMissionColor() const { return _colorMissionWizard; }
  Control *GetSliderA() const { return _sliderA.GetRef(); }
  Control *GetSliderB() const { return _sliderB.GetRef(); }

private:
  CListBoxContainer *WorldList() const;
  CListBoxContainer *MissionList() const;
  CListBoxContainer *DifficultyList() const;
  // The record of the row's value; null outside the records.
  const MPMissionInfo *RecordOfRow(int row) const;
  // The save folder of the record (below the user folder, ending in '\');
  // empty when it cannot be named or would lead out of the user folder.
  RString SaveFolderOf(const MPMissionInfo &record, const RString &data) const;
  PackedColor ColorOf(int32_t placement) const;
  void ShowButtons(bool resume, const RString &saveFile);
  // The missions read again and the list refilled, selecting the name.
  void ReloadMissions(const RString &selectName);

  Ref<Control> _sliderA, _sliderB;
  AutoArray<MPMissionInfo> _missions;
  PackedColor _colorEditor{0xFFFFFFFF};
  PackedColor _colorWizard{0xFFFFFFFF};
  PackedColor _colorMission{0xFFFFFFFF};
  PackedColor _colorMissionEditor{0xFFFFFFFF};
  PackedColor _colorMissionWizard{0xFFFFFFFF};
  int32_t _resumeKind = -1;
  int32_t _difficulty = 0;
  AutoArray<int32_t> _startRequests;
};
