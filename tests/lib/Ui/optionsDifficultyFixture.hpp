/*
 * Builds the config text of the difficulty screens from small string helpers, then swaps it and
 * the other globals in for the length of one test. Ctrl and Resource make the classes that
 * DifficultyConfig joins; SetUp loads the result, fills the level records and installs two
 * observers, which append to savedDifficulties and savedGameConfigs. TearDown has to undo this
 * while the fixture still exists, because GEngine and both observers point into it. The static
 * helpers read a display by control id, and Level gives direct access to the records that the
 * displays edit.
 */
#pragma once
// The set-up of the difficulty and game options tests: three levels
// ("Cadet", "Veteran", "Expert") in the game configuration and in
// "CfgDifficulties" with their "Flags" and skills, two languages in
// "CfgLanguages", the resources of the displays, string keys that show as
// themselves, an engine on the whole screen and the writers that do
// nothing recorded. The game folder, the profile of "alpha" and the
// reported lines are the cutscene fixture's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace difficultytest {

using cutscenetest::Str;

// All controls get the same entries whatever their type, so one can change type by its number
// alone. The box runs from 0.1 to 0.6 across and from 0.1 to 0.4 down, which the click and drawing
// tests rely on.
inline std::string Ctrl(int idc, int type, const std::string &extra = "") {
  return "class C" + std::to_string(idc) + " { idc = " + std::to_string(idc) + "; type = " + std::to_string(type) +
         "; style = 0; x = 0.1; y = 0.1; w = 0.5; h = 0.3; font = \"f\"; sizeEx = 0.03; size = 0.03;"
         " rowHeight = 0.05; wholeHeight = 0.3; text = \"\"; colorText[] = {1, 1, 1, 1};"
         " colorSelect[] = {1, 1, 0, 1}; " + extra + " };";
}

inline std::string Resource(const char *name, int idd, const std::string &controls) {
  return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
         " }; };\n";
}

// Each level covers a different reload: Cadet has pairs and the empty array Map, Expert has no
// skillEnemy and no flags at all. The first number of a pair is the option's value, so Armor {1,
// 0} turns on and Tracers {0, 1} turns off.
inline const char *const DifficultyClasses = R"(
class CfgDifficulties {
  class Cadet { skillFriendly = 0.6; skillEnemy = 0.5;
    class Flags { Armor[] = {1, 0}; FriendlyTag[] = {1, 1}; Map[] = {}; Tracers[] = {0, 1}; }; };
  class Veteran { skillFriendly = 0.75; skillEnemy = 0.75; class Flags { Armor[] = {0, 0}; }; };
  class Expert { skillFriendly = 0.85; class Flags {}; };
};
class CfgLanguages { class English { name = "English"; }; class German { name = "Deutsch"; }; };
)";

inline std::string DifficultyConfig() {
  // The enemy skill uses combo 105, slider 109 and labels 113 and 115; the friendly skill uses
  // 106, 110, 114 and 116.
  std::string difficulty = Ctrl(101, 5) + Ctrl(105, 4) + Ctrl(106, 4) + Ctrl(109, 3) + Ctrl(110, 3);
  for (int idc : {113, 114, 115, 116}) difficulty += Ctrl(idc, 0);
  std::string options = Ctrl(102, 5) + Ctrl(103, 5) + Ctrl(119, 5) + Ctrl(135, 5) + Ctrl(109, 3) + Ctrl(138, 3);
  return std::string(cutscenetest::CutsceneConfig) + DifficultyClasses +
         Resource("RscDisplayDifficulty", 153, difficulty) +
         Resource("RscDisplayDifficultySelect", 152, Ctrl(101, 5) + Ctrl(102, 9)) +
         Resource("RscDisplayGameOptions", 151, options);
}

// Every key shows as itself.
inline const char *const DifficultyKeys[] = {
    "STR_ENABLED", "STR_DISABLED", "STR_AILEVEL_NOVICE", "STR_AILEVEL_NORMAL", "STR_AILEVEL_EXPERT",
    "STR_AILEVEL_CUSTOM", "STR_DISP_OPT_DISABLED", "STR_TERRAIN_25", "STR_TERRAIN_6_25", "STR_MSG_RESTART_NEEDED",
    "STR_DIFF_ARMOR", "STR_DIFF_FRIENDLY_TAG", "STR_DIFF_VON_ID"};

class DifficultyTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    UseGlobal(DifficultyConfig());
    std::string strings = "LANGUAGE,English\n";
    for (const char *key : DifficultyKeys) strings += std::string(key) + "," + key + "\n";
    GlobalStrings(strings);
    _previousLanguage = GLanguage;
    GLanguage = "English";
    Config &config = Glob().config;
    _previousBlood = config.bloodLevel;
    _previousHeadBob = config.headBob;
    // Names and records are added in the same order, so one index means the same level in both: 0
    // is Cadet, 1 Veteran, 2 Expert.
    config.diffNames.Clear();
    config.diffSettings.Clear();
    for (const char *name : {"Cadet", "Veteran", "Expert"}) {
      config.diffNames.AddValue(name);
      DifficultySettings level;
      level.name = name;
      // A path without extension; the choice display finds "diff\Cadet.English.html" or
      // "diff\Cadet.html" from it.
      level.description = RString((std::string("diff\\") + name).c_str());
      // Every row starts editable, so a test locks just the rows it is about.
      for (bool &editable : level.editable) editable = true;
      config.diffSettings.Add(level);
    }
    config.difficulty = 0;
    GShowTitles = GShowRadio = true;
    GGameOptionsFactor = 0.2f;
    _previousDifficulties = SetSaveDifficultiesObserver([this](const ParamFile &file) {
      savedDifficulties.push_back(Str(file.GetName()));
    });
    _previousGameConfig = SetSaveGameConfigObserver([this](const ParamFile &file) {
      ParamEntryPtr language = file.FindEntry("language");
      savedGameConfigs.push_back((language ? Str(language->GetValue()) : "<none>") +
                                 (file.FindEntry("windowed") ? " with the file's keys" : ""));
    });
  }
  void TearDown() override {
    (void)SetSaveGameConfigObserver(_previousGameConfig);
    (void)SetSaveDifficultiesObserver(_previousDifficulties);
    // These go back to fixed values, while blood level, head bob, language and engine return to
    // what SetUp saved.
    GShowTitles = GShowRadio = true;
    GGameOptionsFactor = 0;
    Config &config = Glob().config;
    config.diffNames.Clear();
    config.diffSettings.Clear();
    config.difficulty = 0;
    config.bloodLevel = _previousBlood;
    config.headBob = _previousHeadBob;
    GLanguage = _previousLanguage;
    GEngine = _previousEngine;
    CutsceneTest::TearDown();
  }
  void Profile(const std::string &text) { (void)user.Write("alpha.cfg", text); }
  // A file that can't be opened reads as an empty string.
  std::string ProfileText() const {
    std::ifstream in(user / "alpha.cfg");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static CListBoxContainer *List(const ControlsContainer &display, int idc) {
    return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(display.GetCtrl(idc)));
  }
  // A missing list gives no rows, just as an empty one does.
  static std::vector<std::string> Rows(const ControlsContainer &display, int idc) {
    std::vector<std::string> rows;
    for (int i = 0; List(display, idc) && i < List(display, idc)->GetSize(); ++i)
      rows.push_back(Str(List(display, idc)->GetText(i)));
    return rows;
  }
  static CSliderContainer *Slider(const ControlsContainer &display, int idc) {
    return GetSliderContainer(display.GetCtrl(idc));
  }
  // A missing control counts as hidden, so a false result alone doesn't prove that the control
  // exists.
  static bool Visible(const ControlsContainer &display, int idc) {
    auto *control = dynamic_cast<Control *>(display.GetCtrl(idc));
    return control && control->IsVisible();
  }
  // The controls start with an empty text, so "<missing>" keeps an absent label apart from a blank
  // one.
  static std::string Text(const ControlsContainer &display, int idc) {
    ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
    return text ? Str(text->GetText()) : "<missing>";
  }
  // The index must be 0 to 2 here. The reference goes into the global array, which TearDown
  // clears.
  static DifficultySettings &Level(int index) { return Glob().config.diffSettings[index]; }

  uitest::UiEngine engine;
  // The profiles handed to Config::SaveDifficulties (their names) and the
  // "language" of each configuration handed to SaveGameConfig, noting
  // whether it holds the key "windowed" of the parsed user configuration.
  std::vector<std::string> savedDifficulties, savedGameConfigs;

private:
  Engine *_previousEngine = nullptr;
  RString _previousLanguage;
  int32_t _previousBlood = 1;
  float _previousHeadBob = 1;
  ConfigFileObserver _previousDifficulties, _previousGameConfig;
};

} // namespace difficultytest
