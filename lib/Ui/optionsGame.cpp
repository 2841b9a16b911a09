// The game options: the lists and sliders set up from the globals, the
// live changes, OK with the profile and the language, Cancel, and the way
// through the difficulty choice into the level's details.
#include "lib/Ui/optionsGame.hpp"

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/optionsDifficulty.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"

namespace {

// The position the blood level's check reports.
constexpr const char *GameOptionsSourceFile = "Lib/Ui/optionsUI";
constexpr int GameOptionsBloodLine = 2287;

CListBoxContainer *GameOptionsList(IControl *control) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control));
}

// The range comes first, since the position is given on the scale from 0 to maximum. A control
// without a slider is left alone.
void GameOptionsSlider(Control *control, float maximum, float line, float page, float position) {
  CSliderContainer *slider = GetSliderContainer(control);
  if (!slider) return;
  slider->SetRange(0, maximum);
  slider->SetSpeed(line, page, 0);
  slider->SetThumbPos(position);
}

// "STR_ENABLED" (value 0) and "STR_DISABLED" (value 1), the first selected
// while the switch is on.
void GameOptionsSwitchRows(CListBoxContainer &list, bool on) {
  list.Clear();
  list.SetValue(list.AddString(LocalizeStringByName("STR_ENABLED")), 0);
  list.SetValue(list.AddString(LocalizeStringByName("STR_DISABLED")), 1);
  list.SetCurSel(on ? 0 : 1, false);
}

// A string without data becomes "", because stricmp needs a real pointer for both names.
std::string GameOptionsText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

// Levels run from 0 to 2; any other, such as 3, is reported and gets the text of level 0.
RString GetBloodLevelText(int32_t level) {
  switch (level) {
  case 0: return LocalizeStringByName("STR_DISP_OPT_DISABLED");
  case 1: return LocalizeStringByName("STR_TERRAIN_25");
  case 2: return LocalizeStringByName("STR_TERRAIN_6_25");
  default:
    FailedCheck(GameOptionsSourceFile, GameOptionsBloodLine, "Unsupported blood level");
    return LocalizeStringByName("STR_DISP_OPT_DISABLED");
  }
}

// Loading creates the controls through OnCreateCtrl, which sets _languages, so the rows can be
// filled only afterwards. The values for Cancel are taken at the end; there is none for the
// language, since picking one changes nothing before OK.
DisplayGameOptions::DisplayGameOptions(Display *, bool enableSimulation) {
  LoadDisplayResource(Resource);
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (_languages) {
    _languages->Clear();
    int selected = 0;
    ParamEntryPtr languages = Pars().FindEntry("CfgLanguages");
    for (int i = 0; languages && languages->IsClass() && i < languages->GetEntryCount(); ++i) {
      ParamEntryPtr language = languages->GetEntry(i);
      // Entries that are not classes are skipped, so row and i can differ: with a plain value
      // first and two classes after it, i = 2 is row 1. That is why the row from AddString is used
      // below.
      if (!language || !language->IsClass()) continue;
      ParamEntryPtr name = language->FindEntry("name");
      const int row = _languages->AddString(name ? name->GetValue() : RString());
      const RString className(language->GetName().Data());
      _languages->SetData(row, className);
      if (stricmp(GameOptionsText(className).c_str(), GameOptionsText(GLanguage).c_str()) == 0) selected = row;
    }
    _languages->SetCurSel(selected, false);
  }
  const Config &config = Glob().config;
  _savedTitles = GShowTitles;
  _savedRadio = GShowRadio;
  _savedBlood = config.bloodLevel;
  _savedHeadBob = config.headBob;
  _savedFactor = GGameOptionsFactor;
}

// Shows the globals as they stand in the sliders and lists. The language list is only remembered
// here and gets its rows in the constructor.
Control *DisplayGameOptions::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  const Config &config = Glob().config;
  switch (idc) {
  case IDCFactor: GameOptionsSlider(control, 0.4f, 0.04f, 0.004f, GGameOptionsFactor); break;
  case IDCLanguages: _languages = GameOptionsList(control); break;
  case IDCHeadBob: GameOptionsSlider(control, 2.0f, 0.2f, 0.05f, config.headBob); break;
  case IDCTitles:
    if (CListBoxContainer *list = GameOptionsList(control)) GameOptionsSwitchRows(*list, GShowTitles);
    break;
  case IDCRadio:
    if (CListBoxContainer *list = GameOptionsList(control)) GameOptionsSwitchRows(*list, GShowRadio);
    break;
  case IDCBlood:
    if (CListBoxContainer *list = GameOptionsList(control)) {
      list->Clear();
      for (int32_t level = 0; level < 3; ++level) list->SetValue(list->AddString(GetBloodLevelText(level)), level);
      // A stored level outside 0 to 2 has no row, so none is selected for it here.
      if (config.bloodLevel >= 0 && config.bloodLevel < 3) list->SetCurSel(config.bloodLevel, false);
    }
    break;
  default: break;
  }
  return control;
}

// Changes the globals at once, by the row's value and not its number. The language list falls
// under default: its choice is read on OK.
void DisplayGameOptions::OnLBSelChanged(IControl *control, int32_t row) {
  const CListBoxContainer *list = GameOptionsList(control);
  if (!list || row < 0 || !list->InList(row)) return;
  const int32_t value = list->GetValue(row);
  switch (control->GetIDC()) {
  case IDCTitles:
    if (value == 0 || value == 1) GShowTitles = value == 0;
    break;
  case IDCRadio:
    if (value == 0 || value == 1) GShowRadio = value == 0;
    break;
  case IDCBlood:
    if (value >= 0 && value <= 2) Glob().config.bloodLevel = value;
    break;
  default: break;
  }
}

void DisplayGameOptions::OnSliderPosChanged(IControl *control, float position) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc == IDCFactor) GGameOptionsFactor = position;
  else if (idc == IDCHeadBob) Glob().config.headBob = position;
}

// Without a readable profile nothing is written, and the changes remain only in the globals.
void DisplayGameOptions::SaveProfileSettings() {
  ParamFile profile;
  if (!ParseUserParams(profile)) return;
  Glob().config.SaveDifficulties(profile);
  (void)profile.SaveToOwnName();
}

void DisplayGameOptions::ApplyLanguage() {
  if (!_languages || !_languages->InList(_languages->GetCurSel())) return;
  const RString language = _languages->GetData(_languages->GetCurSel());
  if (stricmp(GameOptionsText(language).c_str(), GameOptionsText(GLanguage).c_str()) == 0) return;
  // The present configuration is read first so that the language entry is changed within it. The
  // result is ignored, so the save is tried even if reading fails.
  ParamFile config;
  (void)ParseGameConfig(config);
  config.Add("language", language);
  SaveGameConfig(config);
  CreateMsgBox(1, LocalizeStringByName("STR_MSG_RESTART_NEEDED"), OptionsRestartIDD, false);
}

void DisplayGameOptions::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 1:
    SaveProfileSettings();
    ApplyLanguage();
    if (GetExitCode() < 0) Exit(1);
    return;
  // Puts back what the lists and sliders changed. A level picked through the difficulty choice is
  // not among these values, so Cancel leaves it in force.
  case 2: {
    GShowTitles = _savedTitles;
    GShowRadio = _savedRadio;
    Config &config = Glob().config;
    config.bloodLevel = _savedBlood;
    config.headBob = _savedHeadBob;
    GGameOptionsFactor = _savedFactor;
    if (GetExitCode() < 0) Exit(2);
    return;
  }
  case IDCDifficulty:
    SetChild(new DisplaySelectDifficulty(this, -1, DifficultyResource, GetEnableSimulation()));
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayGameOptions::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // Only the choice closed with 1 goes on to the details; any other child or exit code gets the
  // default handling.
  if (idd != IDDDifficultySelect || exitCode != 1) {
    Display::OnChildDestroyed(idd, exitCode);
    return;
  }
  // The choice is read before the base handler runs, while GetChild still returns that display;
  // the SetChild at the end puts another in its place.
  Config &config = Glob().config;
  if (const auto *choice = dynamic_cast<const DisplaySelectDifficulty *>(GetChild()))
    config.difficulty = choice->GetSelectedLevel();
  Display::OnChildDestroyed(idd, exitCode);
  ParamFile profile;
  if (ParseUserParams(profile) && config.difficulty >= 0 && config.difficulty < config.diffSettings.Size()) {
    // The profile keeps the level's name, not its index; the range test above guards this access.
    profile.Add("difficulty", config.diffSettings[config.difficulty].name);
    (void)profile.SaveToOwnName();
  }
  // Opened last, because the constructor of DisplayDifficulty takes its level from
  // config.difficulty, set above. It opens even when nothing could be stored.
  SetChild(new DisplayDifficulty(this, GetEnableSimulation()));
}
