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
#include "lib/World/soundSystem.hpp"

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

protected:
  // Keeps the resource name only: the derived display loads it once its
  // own control creation is in place.
  struct Unloaded {};
  MenuChildDisplay(const char *resource, bool flag, Unloaded) : _resource(resource), _flag(flag) {}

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

class CHead;
class CListBoxContainer;

// The first "PLAYER n" (n from 1) that no user profile is named, ASCII
// case ignored.
RString DefaultPlayerName();

// The login display (idd 31): list 101 holds the profile names, sorted,
// with the current player's selected. 102 (new) and 104 (edit) end it with
// their codes; 103 asks to delete the selected user (idd 200) and deletes
// that user's folder on OK. The current user's folder is never deleted.
// OK needs a selected row. With the animated object 105, OK and Cancel
// first play its closing animation.
class DisplayLogin : public MenuChildDisplay {
public:
  static constexpr int32_t IDD = 31;
  static constexpr int32_t IdcUsers = 101, IdcNew = 102, IdcDelete = 103, IdcEdit = 104, IdcAnimation = 105;
  static constexpr int32_t ConfirmDeleteIDD = 200;
  DisplayLogin();
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  bool CanDestroy() override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  void OnCtrlClosed(int32_t idc) override;
  // Deletes the folder of the selected user when it is not the current
  // user's (nor empty); on success the row goes and row 0 is selected.
  // False when nothing was deleted.
  bool DeleteSelectedUser();

private:
  // The text of the selected row; empty without one.
  RString SelectedUser() const;
  // Whether the user's folder exists as a name and differs from the
  // current user's (ASCII case ignored).
  static bool IsOtherUsersFolder(const RString &folder);

  CListBoxContainer *_users = nullptr;
  int32_t _pendingExit = -1;
};

// The new-user display (idd 42): edit 101 the name, lists 102 (face), 103
// (speaker) and 107 (glasses), slider 104 (pitch), edit 111 (squad), title
// 105 and the player identifier 110, the head 106; it keeps the name it was
// opened for and whether that profile is edited. OK needs a name that no
// other profile has. With the animated object 108, OK and Cancel first
// play its closing animation with the head hidden.
class DisplayNewUser : public MenuChildDisplay {
public:
  static constexpr int32_t IDD = 42;
  static constexpr int32_t IdcName = 101, IdcFaces = 102, IdcVoices = 103, IdcPitch = 104, IdcTitle = 105,
                           IdcHead = 106, IdcGlasses = 107, IdcAnimation = 108, IdcPlayerId = 110,
                           IdcSquad = 111;
  // A choice of voice or pitch is heard this long after it.
  static constexpr int32_t PreviewDelayMs = 200;
  // The name is at most this long; shorter with Korean.
  static constexpr int MaxNameLength = 24, MaxNameLengthKorean = 14;
  // Editing: the name given, the identity of the current player replaced
  // by the entries of the profile's class "Identity" ("face", "glasses",
  // "speaker", "pitch", "squad"). New: the default new-user name, "Default",
  // "None", the default speaker and pitch 1. The faces of the face type
  // (the first class of "CfgFaces", or the head's "faceType") fill list
  // 102, the row of the current face selected with notification; controls
  // 111 and 112 are hidden.
  DisplayNewUser(const RString &name, bool editMode);
  ~DisplayNewUser() override;
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // The head for idc 106 (its face type becomes the display's).
  ControlObject *OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // The head's mimics, the display's step, then the voice preview: a
  // finished one is released, a pending one plays once its time has come
  // and no other plays.
  void OnSimulate(EntityAI *vehicle) override;
  // The preview word of the speaker at the pitch (PlayVoicePreviewWord).
  void PlayVoicePreview(const RString &speaker, float pitch);
  void OnButtonClicked(int32_t idc) override;
  bool CanDestroy() override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnSliderPosChanged(IControl *control, float position) override;
  void OnCtrlClosed(int32_t idc) override;

  const RString &GetFormerName() const { return _name; }
  bool IsEditMode() const { return _editMode; }
  CHead *GetHead() const { return _head.GetRef(); }
  // The voice preview that waits: its speaker, pitch and application time.
  bool IsPreviewPending() const { return _previewPending; }
  const RString &GetPreviewSpeaker() const { return _previewSpeaker; }
  float GetPreviewPitch() const { return _previewPitch; }
  uint32_t GetPreviewTime() const { return _previewTime; }
  AbstractWave *GetPreview() const { return _preview.GetRef(); }
  const RString &GetFace() const { return _face; }
  const RString &GetGlasses() const { return _glasses; }
  const RString &GetSpeaker() const { return _speaker; }
  const RString &GetSquad() const { return _squad; }
  float GetPitch() const { return _pitch; }
  const RString &GetFaceType() const { return _faceType; }

private:
  void SchedulePreview(const RString &speaker, float pitch);

  RString _name;
  bool _editMode;
  RString _face, _glasses, _speaker, _squad;
  float _pitch = 1;
  CListBoxContainer *_faces = nullptr;
  Ref<CHead> _head;
  int32_t _pendingExit = -1;
  RString _previewSpeaker;
  float _previewPitch = 1;
  bool _previewPending = false;
  uint32_t _previewTime = 0;
  WaveRef _preview;
  RString _faceType;
};

// The credits display (idd of "RscDisplayCredits").
class DisplayCredits : public MenuChildDisplay {
public:
  DisplayCredits() : MenuChildDisplay("RscDisplayCredits", false) {}
  ~DisplayCredits() override;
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
// The mission part of a scripted start in the game mode: loading screen,
// the save folder emptied, the landscape, the world's modes (end mode 0,
// radio and sentences on, the mode's view distance), the interface reset,
// the user dialog closed, saving enabled, the statistics and the session's
// pending mission data cleared, then the code run in its own variable
// space in the namespace (null: the current one) and the loading screen
// ended.
void RunScriptedMissionStart(const GameValue &code, int mode = 1, GameDataNamespace *ns = nullptr);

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
