// The difficulty displays: the option list and its drawing, the details of
// a level with its skill controls, OK, Cancel and Default, and the choice
// of a level with its description.
#include "lib/Ui/optionsDifficulty.hpp"

#include <cmath>
#include <cstdio>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/comboBox.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuHelpers.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"

// Lets the player pick a difficulty level and edit its options and AI skills, working on the
// records in Glob().config.diffSettings. Both displays receive their controls in OnCreateCtrl
// while the constructor loads the resource, so what that method reads must be set earlier. Toggles
// in the list change a working copy that OK writes to the level, whereas skills go through
// SetSkill into the record at once. A row number doubles as the option index, so this table, the
// list rows and the option arrays must keep one order.
const char *const DifficultyOptionTextIds[DifficultyOptionCount] = {
    "STR_DIFF_ARMOR",          "STR_DIFF_FRIENDLY_TAG",    "STR_DIFF_ENEMY_TAG",       "STR_DIFF_HUD",
    "STR_DIFF_HUD_PERM",       "STR_DIFF_HUD_WP",          "STR_DIFF_HUD_WP_PERM",     "STR_DIFF_HUD_GROUP_INFO",
    "STR_DIFF_AUTO_SPOT",      "STR_DIFF_MAP",             "STR_DIFF_WEAPON_CURSOR",   "STR_DIFF_AUTO_GUIDE_AT",
    "STR_DIFF_CLOCK_INDICATOR", "STR_DIFF_3RD_PERSON_VIEW", "STR_DIFF_TRACERS",        "STR_ULTRA_AI",
    "STR_AUTO_AIM",            "STR_DIFF_UNLIMITED_SAVES", "STR_DIFF_DEATH_MESSAGES", "STR_DIFF_NETWORK_STATS",
    "STR_DIFF_VON_ID"};

namespace {

// The state text of a row that cannot change.
constexpr PackedColor DifficultyLockedColor(0xFFFF0000u);
// The skill combos' rows by value.
constexpr int32_t SkillRowNovice = 0, SkillRowNormal = 1, SkillRowExpert = 2, SkillRowCustom = 3;

void DifficultyShow(const ControlsContainer &display, int32_t idc, bool show) {
  if (IControl *control = display.GetCtrl(idc)) control->ShowCtrl(show);
}

bool DifficultyVisible(const ControlsContainer &display, int32_t idc) {
  auto *control = dynamic_cast<Control *>(display.GetCtrl(idc));
  return control && control->IsVisible();
}

CListBoxContainer *DifficultyList(const ControlsContainer &display, int32_t idc) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(display.GetCtrl(idc)));
}

// Shown for the custom row only; a preset hides the text and leaves its old content. Two decimals
// are written, so 0.856 reads "0.86".
void DifficultySkillText(const ControlsContainer &display, int32_t idc, float skill, bool custom) {
  DifficultyShow(display, idc, custom);
  if (!custom) return;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(skill));
  if (ITextContainer *holder = GetTextContainer(display.GetCtrl(idc))) holder->SetText(RString(text));
}

} // namespace

// ---- the option list ----

void CDifficulties::Toggle(int row) {
  // A locked row ignores the toggle, and so does a row out of range such as -1, because IsEditable
  // tests the range before the array is read.
  if (IsEditable(row)) _values[row] = !_values[row];
}

C2DDifficulties::C2DDifficulties(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CListBox(parent, idc, cls) {
  for (const char *id : DifficultyOptionTextIds) AddString(LocalizeStringByName(id));
}

bool C2DDifficulties::OnKeyDown(int32_t key) {
  switch (key) {
  case 57:
  case 203:
  case 205: Toggle(GetCurSel()); return true;
  default: return CListBox::OnKeyDown(key);
  }
}

// Outside the scroll bar a click toggles the row under the pointer and leaves the selection where
// it was.
void C2DDifficulties::OnLButtonDown(float x, float y) {
  if (GetScrollBar().IsShown() && GetScrollBar().IsInside(x, y)) {
    CListBox::OnLButtonDown(x, y);
    return;
  }
  if (!IsInside(x, y)) return;
  const float offset = RowOffset(y);
  if (!RowOffsetVisible(offset)) return;
  // Adds the scrolled part: with an offset of 2.4 rows and a top row of 3, 5.4 gives row 5. The
  // floor comes before the cast so that a sum of -0.3 gives -1 and not row 0.
  const int row = int(std::floor(offset + GetTopRow()));
  if (InList(row)) Toggle(row);
}

void C2DDifficulties::DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top,
                               const Rect &rect) {
  const PackedColor textColor = DrawRowSelection(viewport, alpha, row, selected, top, rect);
  const Rect text{rect.x, rect.y, TextShare * rect.w, rect.h};
  DrawRowText(viewport, GetText(row), textColor, GetPosition().x + 0.008f, top, text, 0);
  // For a row at x 0.1 and 0.5 wide, the text column runs from 0.1 to 0.4 and the state from 0.4
  // to 0.5; the last fifth stays free.
  const Rect state{rect.x + TextShare * rect.w, rect.y, StateShare * rect.w, rect.h};
  const PackedColor stateColor = IsEditable(row) ? textColor : DifficultyLockedColor.ModAlpha(alpha);
  DrawRowText(viewport, LocalizeStringByName(IsOn(row) ? "STR_ENABLED" : "STR_DISABLED"), stateColor, state.x, top,
              state, 0);
}

// ---- the details of a level ----

DisplayDifficulty::DisplayDifficulty(Display *, bool enableSimulation) {
  const Config &config = Glob().config;
  // Must come before LoadDisplayResource, since OnCreateCtrl reads Level() for the rows' locks.
  // With three records a stored 5 becomes 0; with no records it is 0 too, and Level() then gives
  // null.
  _level = config.difficulty >= 0 && config.difficulty < config.diffSettings.Size() ? config.difficulty : 0;
  LoadDisplayResource(Resource);
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (const DifficultySettings *level = Level()) {
    _savedFriendly = level->skillFriendly;
    _savedEnemy = level->skillEnemy;
  }
  Refresh();
}

DifficultySettings *DisplayDifficulty::Level() const {
  AutoArray<DifficultySettings> &levels = Glob().config.diffSettings;
  return _level >= 0 && _level < levels.Size() ? &levels[_level] : nullptr;
}

// The rows' locks are copied here, the values later by Refresh, which can set a locked row too
// because SetOn does not look at the lock.
Control *DisplayDifficulty::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc != IDCOptions) return Display::OnCreateCtrl(type, idc, cls);
  if (type != CTListBox) return nullptr;
  auto *list = new C2DDifficulties(this, idc, cls);
  if (const DifficultySettings *level = Level())
    for (int row = 0; row < DifficultyOptionCount; ++row) list->SetEditable(row, level->editable[row]);
  list->SetCurSel(0, false);
  _options = list;
  return list;
}

// The handlers, Cancel and ResetLevel change a skill through this method, which keeps the derived
// value in step. Writing skillEnemy or skillFriendly directly would leave the derived value old.
void DisplayDifficulty::SetSkill(bool enemy, float skill) {
  DifficultySettings *level = Level();
  if (!level) return;
  if (enemy) {
    level->skillEnemy = skill;
    level->derivedSkillEnemy = ToFloat(skill);
  } else {
    level->skillFriendly = skill;
    level->derivedSkillFriendly = ToFloat(skill);
  }
}

// Replaces the list's working values by those of the level, so toggles not yet confirmed are lost.
// Without a level both skills count as 0, which matches no preset and gives the custom row.
void DisplayDifficulty::Refresh() {
  const DifficultySettings *level = Level();
  SetupSkillControls(level ? level->skillFriendly : 0, IDCFriendlyCombo, IDCFriendlySlider, IDCFriendlyValue);
  SetupSkillControls(level ? level->skillEnemy : 0, IDCEnemyCombo, IDCEnemySlider, IDCEnemyValue);
  UpdateSkillLabels();
  if (_options && level)
    for (int row = 0; row < DifficultyOptionCount; ++row) _options->SetOn(row, level->options[row]);
}

void DisplayDifficulty::SetupSkillControls(float skill, int32_t combo, int32_t slider, int32_t text) {
  // A skill within 0.01 of a preset counts as that preset: 0.745 is 0.005 from 0.75 and gives
  // normal, while 0.7 is 0.05 away and stays custom, with its slider and the text "0.70".
  int32_t row = SkillRowCustom;
  // Tested in this order: novice, expert, normal.
  if (std::fabs(skill - SkillNovice) <= 0.01f) row = SkillRowNovice;
  else if (std::fabs(skill - SkillExpert) <= 0.01f) row = SkillRowExpert;
  else if (std::fabs(skill - SkillNormal) <= 0.01f) row = SkillRowNormal;
  if (CListBoxContainer *list = DifficultyList(*this, combo)) {
    list->Clear();
    const char *rows[] = {"STR_AILEVEL_NOVICE", "STR_AILEVEL_NORMAL", "STR_AILEVEL_EXPERT", "STR_AILEVEL_CUSTOM"};
    for (int32_t value = 0; value < 4; ++value) list->SetValue(list->AddString(LocalizeStringByName(rows[value])), value);
    list->SetCurSel(row, false);
  }
  const bool custom = row == SkillRowCustom;
  if (CSliderContainer *holder = GetSliderContainer(GetCtrl(slider))) {
    holder->SetRange(0, 1);
    holder->SetSpeed(0.02f, 0.1f, 0);
    // A preset leaves the thumb alone, as the slider is hidden; OnLBSelChanged places it when the
    // custom row is picked.
    if (custom) holder->SetThumbPos(skill);
  }
  DifficultyShow(*this, slider, custom);
  DifficultySkillText(*this, text, skill, custom);
}

// Reads the visibility of the sliders, so it must run after they are shown or hidden, as in
// Refresh and OnLBSelChanged.
void DisplayDifficulty::UpdateSkillLabels() {
  DifficultyShow(*this, 114, DifficultyVisible(*this, IDCFriendlySlider) || DifficultyVisible(*this, 112));
  DifficultyShow(*this, 113, DifficultyVisible(*this, IDCEnemySlider) || DifficultyVisible(*this, 111));
}

void DisplayDifficulty::OnLBSelChanged(IControl *control, int32_t row) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc != IDCEnemyCombo && idc != IDCFriendlyCombo) return Display::OnLBSelChanged(control, row);
  const bool enemy = idc == IDCEnemyCombo;
  const CListBoxContainer *list = DifficultyList(*this, idc);
  DifficultySettings *level = Level();
  if (!list || !list->InList(row) || !level) return;
  const int32_t value = list->GetValue(row);
  // The custom row starts from the present skill: after expert, the slider opens at 0.85 and the
  // text reads "0.85".
  float skill = enemy ? level->skillEnemy : level->skillFriendly;
  if (value == SkillRowNovice) skill = SkillNovice;
  else if (value == SkillRowNormal) skill = SkillNormal;
  else if (value == SkillRowExpert) skill = SkillExpert;
  SetSkill(enemy, skill);
  const bool custom = value == SkillRowCustom;
  const int32_t slider = enemy ? IDCEnemySlider : IDCFriendlySlider;
  DifficultyShow(*this, slider, custom);
  if (CSliderContainer *holder = GetSliderContainer(GetCtrl(slider)); holder && custom) holder->SetThumbPos(skill);
  DifficultySkillText(*this, enemy ? IDCEnemyValue : IDCFriendlyValue, skill, custom);
  UpdateSkillLabels();
}

// The combo is not touched here, so it stays on custom even when the position meets a preset such
// as 0.75; the next Refresh would show that as normal.
void DisplayDifficulty::OnSliderPosChanged(IControl *control, float position) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc != IDCEnemySlider && idc != IDCFriendlySlider) return Display::OnSliderPosChanged(control, position);
  const bool enemy = idc == IDCEnemySlider;
  SetSkill(enemy, position);
  DifficultySkillText(*this, enemy ? IDCEnemyValue : IDCFriendlyValue, position, true);
}

void DisplayDifficulty::OnButtonClicked(int32_t idc) {
  switch (idc) {
  // The working values must reach the record before SaveDifficulties is called. When the profile
  // cannot be read, they stay in the configuration and nothing is stored.
  case 1: {
    if (DifficultySettings *level = Level(); level && _options)
      for (int row = 0; row < DifficultyOptionCount; ++row) level->options[row] = _options->IsOn(row);
    ParamFile profile;
    if (ParseUserParams(profile)) {
      Glob().config.SaveDifficulties(profile);
      (void)profile.SaveToOwnName();
    }
    if (GetExitCode() < 0) Exit(1);
    return;
  }
  // SetSkill brings back the derived values as well. Unconfirmed toggles need no undoing, since
  // they exist only in the list's working copy.
  case 2:
    SetSkill(false, _savedFriendly);
    SetSkill(true, _savedEnemy);
    if (GetExitCode() < 0) Exit(2);
    return;
  case IDCDefault: ResetLevel(); return;
  default: Display::OnButtonClicked(idc); return;
  }
}

// Finds the level's class by the level's name. A missing class or skill entry leaves the present
// values, and Refresh runs in either case.
void DisplayDifficulty::ResetLevel() {
  DifficultySettings *level = Level();
  ParamEntryPtr levels = Pars().FindEntry("CfgDifficulties");
  ParamEntryPtr cls = level && levels && levels->IsClass() && level->name.Data()
                          ? levels->FindEntry(level->name.Data())
                          : ParamEntryPtr();
  if (cls && cls->IsClass()) {
    ParamEntryPtr flags = cls->FindEntry("Flags");
    // A missing or empty array keeps the option's value.
    for (int row = 0; _options && flags && flags->IsClass() && row < DifficultyOptionCount; ++row) {
      ParamEntryPtr flag = flags->FindEntry(DifficultyOptionNames[row].name.Data());
      // The first element alone decides, and any number other than 0 turns the option on.
      if (flag && flag->IsArray() && flag->GetSize() > 0) level->options[row] = (*flag)[0].GetFloat() != 0;
    }
    if (ParamEntryPtr friendly = cls->FindEntry("skillFriendly")) SetSkill(false, friendly->GetFloat());
    if (ParamEntryPtr enemy = cls->FindEntry("skillEnemy")) SetSkill(true, enemy->GetFloat());
  }
  Refresh();
}

// ---- the choice of a level ----

DisplaySelectDifficulty::DisplaySelectDifficulty(Display *, int32_t value, const char *resource,
                                                 bool enableSimulation)
    : _value(value) {
  LoadDisplayResource(resource);
  SetEnableSimulation(enableSimulation);
  // Rows are added in the order of the records, so a row number is the level's index, as
  // ShowDescription and GetSelectedLevel assume.
  if (_list) {
    const Config &config = Glob().config;
    for (int i = 0; i < config.diffSettings.Size(); ++i) _list->AddString(config.diffSettings[i].GetDisplayName());
    _list->SetCurSel(config.difficulty, false);
  }
  ShowDescription();
}

Control *DisplaySelectDifficulty::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IDCList) {
    _list = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control));
  } else if (idc == IDCDescription) {
    _description = GetHTMLContainer(control);
    if (control) control->EnableCtrl(false);
  }
  return control;
}

void DisplaySelectDifficulty::ShowDescription() {
  if (!_description) return;
  const AutoArray<DifficultySettings> &levels = Glob().config.diffSettings;
  const int row = _list ? _list->GetCurSel() : -1;
  const RString file =
      row >= 0 && row < levels.Size() && !levels[row].description.IsEmpty() ? FindLocalizedHtml(levels[row].description)
                                                                            : RString();
  // Called even without a file, so that the description of the level selected before does not stay
  // on show.
  _description->Init();
  if (!file.IsEmpty()) (void)_description->Load(file, false);
}

// Without a list or a valid selected row the current level comes back, so storing the result
// changes nothing.
int32_t DisplaySelectDifficulty::GetSelectedLevel() const {
  if (_list && _list->InList(_list->GetCurSel())) return _list->GetCurSel();
  return Glob().config.difficulty;
}

// The row passed is not used: ShowDescription asks the list, whose selection must already be the
// new one.
void DisplaySelectDifficulty::OnLBSelChanged(IControl *control, int32_t row) {
  if (control && control->GetIDC() == IDCList) ShowDescription();
}

void DisplaySelectDifficulty::OnLBDblClick(int32_t idc, int32_t row) {
  if (idc == IDCList && GetExitCode() < 0) Exit(1);
}
