#pragma once
// The host's mission choice ("RscDisplayServer"), least form: its world
// list (101) and mission list (102), the missions it offers, the row
// colours of their placements, the save kind the chosen mission would
// resume and the chosen difficulty; filling the mission list for the
// chosen world, the resume and restart buttons (1 and 123) and making the
// chosen mission current before the multiplayer set-up.
#include <cstdint>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "El/Math/color.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CListBoxContainer;

// Where a mission the host can choose lies.
enum MissionPlacement : int32_t {
  MPPackedMission = 0,    // a bank in "MPMissions\"
  MPMissionFolder = 1,    // a folder in "MPMissions\"
  MPEditorMission = 2,    // a folder in the user's "MPMissions\", made in the editor
  MPWizardMission = 3,    // a parameter file (data: its path)
  MPConfigMission = 4,    // a class of "CfgMissions" >> "MPMissions" (data: its name)
  MPUserMission = 5,      // another folder in the user's "MPMissions\"
  MPDirectBank = 6,       // a bank given directly
  MPCampaignMission = 7,  // a mission of a campaign
};

// One mission of the list: its placement, its data (the mission's name,
// the parameter file's path or the class name), its world (empty: listed
// under every world), its campaign (campaign missions) and the name shown.
struct ServerMissionRecord {
  int32_t placement = MPPackedMission;
  RString data;
  RString world;
  RString campaign;
  LocalizedString displayName;
};

class DisplayServer : public Display {
public:
  static constexpr const char *Resource = "RscDisplayServer";
  static constexpr int32_t IDCWorldList = 101;
  static constexpr int32_t IDCMissionList = 102;
  static constexpr int32_t IDCPlay = 1;
  static constexpr int32_t IDCRestart = 123;

  // Loads the resource class with its controls and its three row colours
  // ("colorMission", "colorMissionEditor", "colorMissionWizard").
  DisplayServer();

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

  AutoArray<ServerMissionRecord> &GetMissions() { return _missions; }
  int32_t GetResumeKind() const { return _resumeKind; }
  int32_t GetDifficulty() const { return _difficulty; }
  void SetDifficulty(int32_t difficulty) { _difficulty = difficulty; }
  PackedColor GetMissionColor() const { return _colorMission; }
  PackedColor GetEditorMissionColor() const { return _colorMissionEditor; }
  PackedColor GetWizardMissionColor() const { return _colorMissionWizard; }

private:
  CListBoxContainer *WorldList() const;
  CListBoxContainer *MissionList() const;
  // The record of the row's value; null outside the records.
  const ServerMissionRecord *RecordOfRow(int row) const;
  // The save folder of the record (below the user folder, ending in '\');
  // empty when it cannot be named or would lead out of the user folder.
  RString SaveFolderOf(const ServerMissionRecord &record, const RString &data) const;
  PackedColor ColorOf(int32_t placement) const;
  void ShowButtons(bool resume, const RString &saveFile);

  AutoArray<ServerMissionRecord> _missions;
  PackedColor _colorMission{0xFFFFFFFF};
  PackedColor _colorMissionEditor{0xFFFFFFFF};
  PackedColor _colorMissionWizard{0xFFFFFFFF};
  int32_t _resumeKind = -1;
  int32_t _difficulty = 0;
};
