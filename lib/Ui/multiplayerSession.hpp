#pragma once
// The session driver of the role assignment lobby, shared by its mouse form
// (DisplayMultiplayerSetup) and its pad form (DisplayXMultiplayerSetup).
// Every frame the driver reads the server state (SS) and the own client
// state (CS) from the network manager and moves the session on: the host
// sends the mission, loads the world, shows the briefing and opens the
// mission display; a client follows the server's states. It also answers
// the lobby's children closing (the mission display, the debriefings, the
// get-ready displays and the launch confirmation). The two forms differ in
// a few steps, passed as the form.
#include <cstdint>
#include <initializer_list>

#include "Es/Strings/rString.hpp"

class ControlsContainer;
class Display;

enum class MPSetupForm { Mouse, Pad };

// The steps still to run in this mission cycle and the waits of a client.
struct MPSessionFlags {
  bool sendMission = true;      // the host's state 4 step has not run yet
  bool loadWorld = true;        // the host's state 5 step has not run yet
  bool openMission = false;     // the mission display opens in the next frame
  bool launchWhenReady = false; // pad form: start again once every player is back
  bool briefingRead = false;    // a client waits for the camera object
  // A new mission cycle: send and load again, nothing to open.
  void Rearm() { sendMission = loadWorld = true, openMission = false; }
};

// The driver's progress message over the lobby: text and position of total.
struct MPSessionStatus {
  RString text;
  int32_t pos = 0, max = 0;
  void Set(const RString &value, int32_t position, int32_t total) { text = value, pos = position, max = total; }
  void Clear() { Set(RString(), 0, 0); }
};

// What the driver asks of the world, the mission start and the lobby's
// neighbours. The default forwards to the world (GWorld) and the engine;
// tests install a recording one.
class MPSessionHooks {
public:
  virtual ~MPSessionHooks();
  // The loading screen of the world while the host loads the game.
  virtual void BeginLoadingScreen(const RString &world);
  virtual void EndLoadingScreen();
  // The mission's "mission.zxf" start (mode World::GModeNetware); false when
  // the mission has none.
  virtual bool StartScriptedMission();
  virtual void SwitchLandscape(const RString &world);
  // A number of the world's mission namespace.
  virtual void SetMissionVariable(const char *name, float value);
  // Addons, weather and mission init of the current template.
  virtual void ActivateAddons(const RString &world);
  virtual void InitWeather();
  virtual void InitMission();
  virtual void LoadMultiplayerSave(int32_t save);
  // The global progress report with its title, format and length.
  virtual void ProgressStart(const RString &title, const char *format, int32_t count);
  virtual void EndProgress();
  virtual void StoreLastMission();
  virtual bool DeleteWeaponsFile();
  virtual void SetupMissionVoice();
  virtual void RunMissionInit();
  virtual void UpdateTimeoutText(ControlsContainer &display, int32_t idc, const char *key);
  virtual void DestroyChat();
  // Whether the world has its camera object yet.
  virtual bool HasCameraObject();
  virtual void SetCameraPreload();
};

// The installed hooks (the default ones unless a test installed others).
MPSessionHooks &GetMPSessionHooks();
// Installs hooks (null: the default); answers the ones installed before.
MPSessionHooks *SetMPSessionHooks(MPSessionHooks *hooks);

// The idc of the lobby's time-out text.
inline constexpr int32_t MPSetupTimeoutIdc = 121;

// One frame of the host's driver; true when the frame ends here (no common
// end).
bool RunMPSetupServerDriver(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status);
// One frame of a client's driver; true when the frame ends here.
bool RunMPSetupClientDriver(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status);
// Whether the own player's identity is known (the common end's refresh
// needs it).
bool MPSetupOwnIdentityKnown();

// The lobby's child closing, for the children both forms share (46, 50, 52,
// 53, 204 and a client's 22). The base display's handler has run, except
// for the host's 50, which runs it itself after the flags. False for an
// idd it does not handle.
bool OnMPSetupHostChildClosed(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status,
                              int32_t idd, int32_t exitCode);
bool OnMPSetupClientChildClosed(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status,
                                int32_t idd, int32_t exitCode);

// Writes the mission header's name as "lastMPMission" into the current
// user's profile; an unreadable profile is left as it is.
void StoreLastMPMission();

// The text with its integer directives filled in, printf-style: used when
// its conversion directives are exactly as many integer ones ("%d" or "%i",
// with flags and width; "%%" is no directive) as there are values. Any
// other text (one from a mission's string table may say anything) comes
// back as it is.
RString FormatIntegersChecked(const RString &text, std::initializer_list<int32_t> values);
