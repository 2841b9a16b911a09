#pragma once
// The game options ("RscDisplayGameOptions"): the language (list 135), the
// subtitles (list 102) and radio messages (list 103) switches, the blood
// level (list 119), the head-bob factor (slider 138), GGameOptionsFactor
// (slider 109) and the way into the difficulty choice (button 304). Every
// change applies at once; Cancel puts back the values of the opening. A
// changed language is written to the user configuration and needs a
// restart (message box OptionsRestartIDD).
#include <cstdint>

#include "lib/Ui/uiDisplays.hpp"

class CListBoxContainer;

// The text of a blood level: 0 "STR_DISP_OPT_DISABLED", 1
// "STR_TERRAIN_25", 2 "STR_TERRAIN_6_25"; any other level is reported
// ("Unsupported blood level") and gives level 0's text.
RString GetBloodLevelText(int32_t level);

class DisplayGameOptions : public Display {
public:
  static constexpr const char *Resource = "RscDisplayGameOptions";
  static constexpr const char *DifficultyResource = "RscDisplayDifficultySelect";
  static constexpr int32_t IDCTitles = 102, IDCRadio = 103, IDCFactor = 109, IDCBlood = 119, IDCLanguages = 135,
                           IDCHeadBob = 138, IDCDifficulty = 304;
  // The difficulty choice of DifficultyResource.
  static constexpr int32_t IDDDifficultySelect = 152;

  DisplayGameOptions(Display *parent, bool enableSimulation);

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnSliderPosChanged(IControl *control, float position) override;
  // The difficulty choice closing with 1 makes its level current, writes
  // its name into the profile and opens the level's details.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

private:
  void SaveProfileSettings();
  // The language of the selected row when it differs from the current one
  // goes into the user configuration; then the restart box.
  void ApplyLanguage();

  CListBoxContainer *_languages = nullptr;
  bool _savedTitles = true, _savedRadio = true;
  int32_t _savedBlood = 0;
  float _savedHeadBob = 1, _savedFactor = 0;
};
