#pragma once
// The single-player menu ("RscDisplaySingleplayer") and the options hub
// ("RscDisplayOptions"), which the main menu and the pause menus open. The
// hub leads to the video, audio, controls and game options and plays the
// credits cutscene; it may close through an animated 3D menu object.
#include <cstdint>

#include "lib/Ui/uiDisplays.hpp"

// The single-player menu: its entries 102, 103 and 104 are switched off in
// this engine, so it only closes with OK (1) or Cancel (2).
class DisplaySingleplayer : public Display {
public:
  static constexpr const char *Resource = "RscDisplaySingleplayer";

  explicit DisplaySingleplayer(Display *parent);
  void OnButtonClicked(int32_t idc) override;
};

class DisplayOptions : public Display {
public:
  static constexpr const char *Resource = "RscDisplayOptions";
  // The buttons and controls the hub gives a meaning.
  static constexpr int32_t IDCVideo = 301, IDCAudio = 302, IDCControls = 303, IDCAnimation = 305,
                           IDCCredits = 306, IDCGameOptions = 307;
  // The intro display that plays the credits cutscene.
  static constexpr int32_t IDDIntro = 47;

  // The world simulates behind the hub only when the resource allows it
  // and enableSimulation is set; without showCredits control 306 is hidden.
  // The main menu opens it with both true, the pause menus with both false.
  DisplayOptions(Display *parent, bool enableSimulation, bool showCredits);

  void OnButtonClicked(int32_t idc) override;
  // The animated menu object (305) has closed: the pending exit code.
  void OnCtrlClosed(int32_t idc) override;
  // The credits' intro (idd 47) closed: the world's user dialogs close, the
  // cinema border comes on and a background cutscene starts.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // As the world's top display the hub is deleted by the world, as the
  // main menu is.
  void OnRootClosed(int32_t exitCode) override;

  int32_t GetPendingExit() const { return _pendingExit; }

private:
  int32_t _pendingExit = -1;
};

// The credits cutscene of "CfgCredits" >> "cutscene" ("mission.world") as
// an intro child of the display. A name without a '.', or longer than the
// 255 characters the name may have, is reported ("Wrong credits cutscene:
// %s") and plays nothing; an empty name does nothing.
void PlayCreditsCutscene(Display *display);
// After the credits' intro closed: the world's user dialogs close, the
// cinema border comes on and a background cutscene starts on the current
// world.
void EndCreditsCutscene(int32_t exitCode);
