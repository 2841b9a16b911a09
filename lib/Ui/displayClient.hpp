#pragma once
// A client's way through a session around the mission: joining it from the
// session browser, the lobby it waits in while the host chooses a mission
// ("RscDisplayClient": the waiting text 101, the players 102 and the
// progress of what it receives 103), and the debriefing a client sees after
// the mission, which closes once the host has left it.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CProgressBar;

// Joins the session at the address (the session browser passes kind 2)
// and resets the server progress whatever the answer. A join makes a new
// client lobby the display's child; a wrong password, another version, a
// failed connection and a full session are told in an OK box; any other
// answer does nothing. The password goes to the network manager only.
void ConnectToSession(Display *display, int32_t kind, const RString &address, const RString &password);

class DisplayClient : public Display {
public:
  static constexpr const char *Resource = "RscDisplayClient";
  enum : int32_t { IdcText = 101, IdcPlayers = 102, IdcProgress = 103 };
  // The colours and values of the players list: still joining (client
  // states 0..3) and with a mission (4..12).
  static constexpr uint32_t JoiningColor = 0xFFFF0000u, ReadyColor = 0xFF00FF00u;
  static constexpr int32_t JoiningValue = 0, ReadyValue = 2;

  // Loads the resource, without a mouse cursor.
  DisplayClient();
  ~DisplayClient() override;
  // Progress bar 103 is kept, at 0 of 0..1.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // 3 ends the lobby with exit code 3 unless it has one; 1 leaves the
  // campaign behind (SetCampaign(false, "", true), the campaign, battle and
  // mission names emptied, the default difficulty, the mission template
  // cleared, the in-game interface reset), then opens the multiplayer
  // set-up display (list flag false) as the child when the local player has
  // an identity.
  void OnButtonClicked(int32_t idc) override;
  // Follows the server state: gone (0) ends the lobby as button 3 and
  // nothing else runs; selecting the mission (1) shows the waiting text and
  // opens the mission choice for a client who may choose or vote; editing
  // (2) shows the text; 3..9 acts as button 1. Then the players list, the
  // progress and the display's step.
  void OnSimulate(EntityAI *vehicle) override;
  // The mission choice closing with OK hands the choice to the server (or
  // a vote, then the voted missions display); its Cancel, and that of the
  // children 60 and 70, end the lobby with 2; the voted missions display
  // closing with 2 reopens the choice for a voter.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  CProgressBar *GetProgress() const { return _progress.GetRef(); }

private:
  void ShowWaitingText();
  void FillPlayers();
  void ShowProgress();

  Ref<CProgressBar> _progress;
};

// The debriefing as a client sees it: control 110 shows the time-out, and
// once the server is no longer playing, debriefing or aborting (states 7,
// 8 and 9) the display ends as button 3 does.
class DisplayClientDebriefing : public DisplayDebriefing {
public:
  static constexpr int32_t IdcTimeout = 110;
  DisplayClientDebriefing() : DisplayDebriefing(false, false) {}
  void OnSimulate(EntityAI *vehicle) override;
};
