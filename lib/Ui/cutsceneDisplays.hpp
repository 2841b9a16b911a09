#pragma once
// The cutscene displays: a scripted scene that the world plays in intro
// mode under a display that only waits for the scene's end, offers the
// player to skip it and can start it again. The intro of a mission
// ("RscDisplayIntro"), a mission's outro ("RscDisplayOutro"), an award
// scene ("RscDisplayAward") and a campaign's intro ("RscDisplayCampaign").
// The opener takes the display as its child; one whose start failed has
// the exit code 2 from its construction on.
//
// A scene is started from the current mission's "Intro" class: the
// loading screen of an intro, the landscape of the mission's world (with
// the check of the template's object ids), the addons, the weather and the
// mission in intro mode, then the display's own set-up and the world's
// mission start.

#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/pauseMenus.hpp"
#include "lib/Ui/uiDisplays.hpp"

// The cutscene's pause menu ("RscDisplayMovieInterrupt"): 101 and 107 as
// every pause menu, any other idc becomes the exit code. Closed with 1 the
// scene ends, with 4 the opener ends with 4, with 105 the scene starts
// over.
class DisplayCutsceneInterrupt : public PauseMenuDisplay {
public:
  static constexpr int32_t IDD = 49;
  static constexpr const char *Resource = "RscDisplayMovieInterrupt";
  static constexpr int32_t RestartCode = 105;
  DisplayCutsceneInterrupt();
  void OnButtonClicked(int32_t idc) override;
};

class DisplayCutscene : public Display {
public:
  ~DisplayCutscene() override;
  bool IsSkippable() const { return _skippable; }
  // Starts the scene again in place from the current template; false (with
  // exit code 2) when the mission could not be initialised.
  virtual bool Restart() = 0;

  // Ends with 2 once the world's end mode is set; a skip press ends a
  // skippable scene, else opens the interrupt display when the
  // configuration has its class (and ends without one).
  void OnSimulate(EntityAI *vehicle) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // Keys and buttons are left to the scene.
  bool OnKeyDown(int32_t key) override { return false; }
  bool OnKeyUp(int32_t key) override { return false; }
  void OnButtonClicked(int32_t idc) override {}

protected:
  // No resource, no mouse cursor, the cinema border on.
  DisplayCutscene();
  // Sets the exit code unless one is set.
  void End(int32_t code);
  // Loads the display's resource; the cutscene keeps no cursor.
  void LoadCutsceneResource(const char *name);
  // The world part of a restart: the current template started again
  // without the object check; false (exit code 2) on failure.
  bool ReloadWorld();

  bool _skippable = false;
};

class DisplayIntro : public DisplayCutscene {
public:
  // The world was started by the caller; only InitIntro.
  explicit DisplayIntro(bool skippable);
  // The current mission's "Intro" is loaded and started.
  DisplayIntro();
  // The mission of the folder path ("missions\m01.world") becomes current
  // first.
  explicit DisplayIntro(const RString &missionPath);
  // A literal would choose the flag's form; name the path's type.
  explicit DisplayIntro(const char *) = delete;
  ~DisplayIntro() override;
  bool Restart() override;
  // The map shown without its items or cursor, the campaign's variables as
  // global script variables, then the intro's init scripts.
  static void InitIntro();

private:
  void Start(const RString *missionPath);
};

class DisplayOutro : public DisplayCutscene {
public:
  // The caller loaded the outro and started the world.
  explicit DisplayOutro(int32_t endMode);
  ~DisplayOutro() override;
  bool Restart() override;
  // The mission's end mode (World::EndMissionNames), kept as given.
  int32_t GetEndMode() const { return _mode; }

private:
  int32_t _mode;
};

class DisplayAward : public DisplayCutscene {
public:
  explicit DisplayAward(const RString &missionPath);
  ~DisplayAward() override;
  bool Restart() override;
};

class DisplayCampaignIntro : public DisplayCutscene {
public:
  // Runs the intro's init scripts; made by StartCampaignIntro.
  DisplayCampaignIntro();
  bool Restart() override;
};

// Starts the mission of the path as a campaign intro: on success the
// display becomes the parent's child, the world starts and true; else
// false and nothing is created.
bool StartCampaignIntro(Display *parent, const RString &missionPath);

// The world's title effect becomes an empty black-in that never ends.
void ResetTitleEffect();
// Clears the title effect, then starts "initintro.zxf" and "initintro.zxs"
// of the current mission folder, each when present.
void RunIntroInitScripts();
// True when a skip was asked for, taking the first pending press: the pad
// buttons 0 and 8 (skippable: 0, 8, 1, 9), a click of mouse button 1, the
// Space key.
bool CutsceneSkipPressed(bool skippable);
// The debug log's start tag of a scene or mission: kind, the campaign's
// base folder, the mission's folder and the build time.
void LogDisplayStart(const char *kind);
// The modification time of the running program, "%d.%m.%Y %H:%M" in local
// time; empty when it cannot be read.
RString GetBuildTimeText();
