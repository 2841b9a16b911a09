#pragma once
// The difficulty displays: the choice of a level with its description
// (DisplaySelectDifficulty) and the details of the current level
// (DisplayDifficulty, "RscDisplayDifficulty"): its 21 options in the list
// C2DDifficulties and the skills of friendly and enemy AI. Both edit the
// records of the game configuration (Glob().config) in place: the skills
// change at once and are restored on Cancel, the options only on OK.
#include <cstdint>

#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CHTML;
class CListBoxContainer;

// The string-table ids of the option rows, in the order of the options.
extern const char *const DifficultyOptionTextIds[DifficultyOptionCount];

// The working copy of a level's 21 options and which of them may change.
class CDifficulties {
public:
  virtual ~CDifficulties() = default;
  // Flips the row's working value when the row is editable.
  void Toggle(int row);
  bool IsOn(int row) const { return InRange(row) && _values[row]; }
  bool IsEditable(int row) const { return InRange(row) && _editable[row]; }
  void SetOn(int row, bool on) {
    if (InRange(row)) _values[row] = on;
  }
  void SetEditable(int row, bool editable) {
    if (InRange(row)) _editable[row] = editable;
  }

private:
  static bool InRange(int row) { return row >= 0 && row < DifficultyOptionCount; }
  bool _values[DifficultyOptionCount] = {};
  bool _editable[DifficultyOptionCount] = {};
};

// The option list: one row per option with its state ("STR_ENABLED" or
// "STR_DISABLED") in the 20 % column after the 60 % of the row text; the
// state of a row that cannot change is red. Space, Left and Right toggle
// the selected row, a click the row under it.
class C2DDifficulties : public CListBox, public CDifficulties {
public:
  static constexpr float TextShare = 0.6f, StateShare = 0.2f;

  // The list of the class with the 21 option rows.
  C2DDifficulties(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  bool OnKeyDown(int32_t key) override;
  void OnLButtonDown(float x, float y) override;
  void DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) override;
};

class DisplayDifficulty : public Display {
public:
  static constexpr const char *Resource = "RscDisplayDifficulty";
  static constexpr int32_t IDCOptions = 101, IDCDefault = 104, IDCEnemyCombo = 105, IDCFriendlyCombo = 106,
                           IDCEnemySlider = 109, IDCFriendlySlider = 110, IDCEnemyValue = 115,
                           IDCFriendlyValue = 116;
  // The skills of the combo rows novice, normal and expert (the custom row
  // keeps the skill).
  static constexpr float SkillNovice = 0.6f, SkillNormal = 0.75f, SkillExpert = 0.85f;

  // Edits the current level; a negative level, or one past the records (a
  // profile of another configuration), edits level 0.
  DisplayDifficulty(Display *parent, bool enableSimulation);

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnSliderPosChanged(IControl *control, float position) override;

  // The skill controls and the working options from the level.
  void Refresh() override;
  // The combo, slider and value text of one skill.
  void SetupSkillControls(float skill, int32_t combo, int32_t slider, int32_t text);
  void UpdateSkillLabels();
  // Default: the level's options (while the list exists) and skills from
  // its class of "CfgDifficulties"; then Refresh.
  void ResetLevel();

  int32_t GetLevel() const { return _level; }
  CDifficulties *GetOptions() const { return _options; }

private:
  // The level edited; null without records.
  DifficultySettings *Level() const;
  void SetSkill(bool enemy, float skill);

  CDifficulties *_options = nullptr;
  int32_t _level = 0;
  float _savedFriendly = 0, _savedEnemy = 0;
};

// The difficulty choice: list 101 holds the levels' names with the current
// level selected, control 102 the selected level's description. The single
// mission display opens it with "RscDisplaySelectDifficulty" (idd 85), the
// game options with "RscDisplayDifficultySelect" (idd 152).
class DisplaySelectDifficulty : public Display {
public:
  static constexpr int32_t IDD = 85;
  static constexpr const char *Resource = "RscDisplaySelectDifficulty";
  static constexpr int32_t IDCList = 101, IDCDescription = 102;

  // value: the caller's number, which the display keeps.
  DisplaySelectDifficulty(Display *parent, int32_t value, const char *resource, bool enableSimulation);

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnLBDblClick(int32_t idc, int32_t row) override;

  // The selected level's description + "." + language + ".html", else
  // + ".html", loaded into control 102; cleared without either.
  void ShowDescription();
  // The selected row; the current level without a selection.
  int32_t GetSelectedLevel() const;
  int32_t GetValue() const { return _value; }

private:
  CListBoxContainer *_list = nullptr;
  CHTML *_description = nullptr;
  int32_t _value;
};
