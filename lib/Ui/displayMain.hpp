#pragma once
// The main menu ("RscDisplayMain"): the world's top display while no
// mission runs. It opens the single player, multiplayer, options, profile
// and credits displays as its children, carries out the missions that
// scripts ask it to play, and hands each closed step of a mission, cutscene
// or session to the step that follows.
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/uiDisplays.hpp"

// The idds of the children after which the menu closes the network
// session: the multiplayer displays that end in the main menu.
inline constexpr int32_t MainMenuSessionEndIdds[] = {8, 17, 18, 83};

// The build facts the menu asks (the distribution, the menu style and the
// online notice of the rated regions); tests change them.
struct MainMenuBuild {
  int32_t distributionId = 1287;
  bool useAlternateMenus = false;
  bool onlineNoticeEnabled = true;
};
MainMenuBuild &GMainMenuBuild();

// A child of the menu that later displays replace: its resource class (the
// idd comes from it) and the flag it was opened with.
class MenuChildDisplay : public Display {
public:
  MenuChildDisplay(const char *resource, bool flag);
  const RString &GetResource() const { return _resource; }
  bool GetFlag() const { return _flag; }

private:
  RString _resource;
  bool _flag;
};

// The options hub (DisplayOptions, both its flags set to the flag; with
// false and no parent it is the world's options display) and the profile
// editor of the current player (DisplayEditProfile, idd 75; in game when
// the flag is false); the options child is the editor under alternate
// menus, else the hub. The main menu opens these with true, the pause
// menus with false.
Display *CreateOptionsHub(bool flag);
Display *CreateProfileEditor(bool flag);
Display *CreateOptionsChild(bool flag);

// The login display (idd 31): list 101 holds the profile names.
class DisplayLogin : public MenuChildDisplay {
public:
  static constexpr int32_t IDD = 31;
  DisplayLogin() : MenuChildDisplay("RscDisplayLogin", false) {}
};

// The new-user display (idd 42): edit 101 the name, lists 102 (face), 103
// (speaker) and 107 (glasses), slider 104 (pitch), edit 111 (squad); it
// keeps the name it was opened for and whether that profile is edited.
class DisplayNewUser : public MenuChildDisplay {
public:
  static constexpr int32_t IDD = 42;
  DisplayNewUser(const RString &name, bool editMode)
      : MenuChildDisplay("RscDisplayNewUser", false), _name(name), _editMode(editMode) {}
  const RString &GetFormerName() const { return _name; }
  bool IsEditMode() const { return _editMode; }

private:
  RString _name;
  bool _editMode;
};

class DisplayMain : public Display {
public:
  static constexpr const char *Version = "1.02.58390";
  static constexpr int32_t IDD = 0;

  // A pending "playMission": the mission name empty means none.
  struct PlayRequest {
    RString campaign, mission;
    bool skipBriefing = false;
  };
  // A pending "playScriptedMission": a nil code means none.
  struct ScriptedRequest {
    RString world;
    GameValue code;
    ParamEntryPtr config;
  };

  DisplayMain();

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // Shows the player on 109 and draws; the first draw of the program logs
  // the start-up time and ends the file server's start-up records.
  void OnDraw(EntityAI *vehicle, float alpha) override;
  // At most one pending request per frame (play before scripted), without
  // the display's own step in that frame.
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  void OnControllerRemoved() override;
  // The menu closed: the world deletes it; 106 first raises the
  // application's quit request.
  void OnRootClosed(int32_t exitCode) override;
  bool IsReady() const override { return _drawn; }

  void SetPlayMissionRequest(const RString &campaign, const RString &mission, bool skipBriefing);
  void SetScriptedMissionRequest(const RString &world, const GameValue &code, const ParamEntryPtr &config);
  const PlayRequest &GetPlayRequest() const { return _play; }
  const ScriptedRequest &GetScriptedRequest() const { return _scripted; }

  // A mission made by a script on the world (empty: the current one) with
  // the code as its start and the class merged into its description.
  void StartScriptedMission(const RString &world, const GameValue &code, const ParamEntryPtr &config);

private:
  void CommitNewUser(Display *child);
  void LoginClosed(Display *child, int32_t exitCode);

  RString _version;
  bool _drawn = false;
  PlayRequest _play;
  ScriptedRequest _scripted;
};

// The main menu when a script may ask it to play: a player is selected, it
// is the world's top display and it has no child; null otherwise.
DisplayMain *MainMenuForRequests();
// The script commands "playMission" and "playScriptedMission": stored as
// the menu's pending request under the conditions above, else dropped.
void RequestPlayMission(const RString &campaign, const RString &mission, bool skipBriefing);
void RequestScriptedMission(const RString &world, const GameValue &code, const ParamEntryPtr &config);
// The mission part of a scripted start (game mode 1): loading screen, the
// save folder emptied, the landscape, the world's modes, the interface and
// statistics reset, then the code run in its own variable space.
void RunScriptedMissionStart(const GameValue &code);

// The world's top display closed: exit code 106 raises the application's
// quit request, then the world deletes it.
void DestroyWorldOptionsUI(int32_t exitCode);

// A new parentless main menu.
Ref<Display> CreateMainMenuUI();
// Reports "Obsolete" and answers null.
Display *CreateObsoleteOptionsUI(int);

// The next main menu drawn is the first one since the start again.
void ResetMainMenuStartup();

// The application's quit request, raised when the menu closes with 106.
bool IsAppQuitRequested();
void SetAppQuitRequested(bool requested);
