#pragma once
// The small displays that lead a player to a session or ask what a
// connection needs: the multiplayer type choice, the remote host's address
// and port, the search port and a session's password, the host settings,
// the dedicated server's screen and settings. The matchmaking menu and the
// local-network browser they open are in sessionMatchmaking.hpp.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CHTML;
class ITextContainer;

// The idds of the displays after whose closing, whatever their exit code,
// the network session is closed.
inline constexpr int32_t SessionClosingChildIdds[] = {17, 18, 70, 114};
bool IsSessionClosingChild(int32_t idd);
// The idds of the client lobby's children: the mission choice, the voted
// missions display, and the two whose Cancel ends the lobby as well.
inline constexpr int32_t MissionChoiceIDD = 17, VotedMissionsIDD = 126;
inline constexpr int32_t LobbyLeavingChildIdds[] = {60, 70};
inline constexpr bool IsLobbyLeavingChild(int32_t idd) {
  for (const int32_t leaving : LobbyLeavingChildIdds)
    if (leaving == idd) return true;
  return false;
}

// The time-out a network manager answers while there is none.
inline constexpr int32_t NoSelectionTimeout = 2147483647;
// The control's text becomes the localized string used as the format of the
// network manager's time-out (a format that does not write one integer
// alone is replaced by "%d"); empty without a time-out; nothing when the
// control has no text holder.
void ShowTimeout(int32_t idc, ControlsContainer *display, int32_t stringId);
void ShowTimeoutText(ITextContainer *text, const RString &format, int32_t timeout);

// The two count sliders of a dedicated server
// ("RscDisplayDedicatedServerSettings"): 101 the maximum players (1..64,
// at 8) and 104 a second count (0..64, at 0) that is never left above 101.
class DisplayDedicatedServerSettings : public Display {
public:
  static constexpr const char *Resource = "RscDisplayDedicatedServerSettings";
  enum : int32_t { IdcMaxPlayers = 101, IdcSecondCount = 104 };
  static constexpr int32_t PlayerCountWarningIDD = 243;
  DisplayDedicatedServerSettings();
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // Slider 104 above slider 101 is pulled down to it; then the display's
  // step.
  void OnSimulate(EntityAI *vehicle) override;
  // OK with more players than the limit asks about the count (idd 243,
  // "STR_DISP_XBOX_MP_PLAYER_COUNT" with the limit, Yes and No); OK within
  // it, and either answer, do nothing: how the counts are taken over is
  // not settled.
  void OnButtonClicked(int32_t idc) override;
  int32_t GetMaxPlayersLimit() const { return _maxPlayersLimit; }

private:
  int32_t _maxPlayersLimit = 8;
};

// The host's settings before a session is made ("RscDisplayHostSettings"):
// session name 101 (the default session name of the player), password
// 102, maximum players 103 ("8"), network kind list 104 (LAN, Internet;
// row 0 chosen) and port 105 ("0"). The opener reads them through the
// getters when the display closes with OK; the password goes only there,
// and is neither logged nor stored.
class DisplayHostSettings : public Display {
public:
  static constexpr const char *Resource = "RscDisplayHostSettings";
  enum : int32_t { IdcName = 101, IdcPassword = 102, IdcMaxPlayers = 103, IdcKind = 104, IdcPort = 105 };
  static constexpr int32_t DefaultMaxPlayers = 8;
  DisplayHostSettings();
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // List 104: a LAN session while the chosen row reads "STR_MULTI_LAN"
  // (ignoring case).
  void OnLBSelChanged(IControl *control, int32_t row) override;
  RString GetSessionName() const;
  RString GetPassword() const;
  // The number in 103, saturated at the 32-bit limits; 8 when it is not a
  // number of at least 1.
  int32_t GetMaxPlayers() const;
  // The number in 105 when it is above 0, else the default port.
  int32_t GetPort() const;
  bool IsLAN() const { return _isLAN; }

private:
  bool _isLAN = true;
};

// The screen a dedicated server shows while it runs
// ("RscDisplayDedicatedServer"): 102 opens the players display, 2 ends the
// session (asking first while players are connected).
class DisplayDedicatedServer : public Display {
public:
  static constexpr const char *Resource = "RscDisplayDedicatedServer";
  static constexpr int32_t TerminateIDD = 228, ConditionsIDD = 229, ServerChildIDD = 118;
  DisplayDedicatedServer();
  // Updates the key hints, then the display's step.
  void OnSimulate(EntityAI *vehicle) override;
  // 2: ends with exit code 2 without connected players, else asks (idd
  // 228); 102: the players display as the child; others nothing.
  void OnButtonClicked(int32_t idc) override;
  // After the child is let go: 118 closing with 1 ends the display with 2,
  // with 2 shows the conditions box (idd 229), with 3 the no-session box;
  // 228 or 229 closing with 1 end the display with 2.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
};

// A new dedicated server screen without a parent, as the options interface
// the world keeps as its user display.
Ref<AbstractOptionsUI> CreateDedicatedServerDisplay();

// The multiplayer type choice ("RscDisplayMPType"): 101 and 102 the
// matchmaking menu in mode 1 and 0, 103 the local-network browser with its
// own search, 109 the dedicated server settings. It keeps the text holder
// of control 105 and the HTML holder of control 106 (disabled); their
// resource classes say what they show.
class DisplayMultiplayerType : public Display {
public:
  static constexpr const char *Resource = "RscDisplayMPType";
  DisplayMultiplayerType();
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  // A child of the session-closing idds ends the network session first.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  ITextContainer *GetTextHolder() const;
  CHTML *GetHTMLHolder() const { return _html; }

private:
  Ref<Control> _text;
  Ref<CHTML> _html;
};

// The remote host's address (edit 101) and port (edit 102) for the session
// browser ("RscDisplayIPAddress"); both edits start with the player's
// profile values "remoteIPAddress" and "remotePort" (the network default
// port when missing).
class DisplayIPAddress : public Display {
public:
  static constexpr const char *Resource = "RscDisplayIPAddress";
  enum : int32_t { IdcAddress = 101, IdcPort = 102 };
  DisplayIPAddress();
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // After the container's own check, on OK only: an address whose last
  // character that is not white space is "." is refused with the message
  // box "STR_MSG_MP_BAD_ADDRESS", and the display stays open.
  bool CanDestroy() override;
};

// Opens the address display as the parent's child.
void CreateDisplayIPAddress(ControlsContainer *parent);

// The port the browser searches on ("RscDisplayPort"): edit 101 shows it.
class DisplayPort : public Display {
public:
  static constexpr const char *Resource = "RscDisplayPort";
  static constexpr int32_t IdcPort = 101;
  explicit DisplayPort(int32_t port);
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;

private:
  int32_t _port;
};

// The password of a passworded session ("RscDisplayPassword"): edit 101.
// The password goes to the opener only, through GetPassword; the display
// neither logs nor stores it.
class DisplayPassword : public Display {
public:
  static constexpr const char *Resource = "RscDisplayPassword";
  static constexpr int32_t IdcPassword = 101;
  explicit DisplayPassword(const RString &address);
  RString GetAddress() const { return _address; }
  // The text of edit 101; empty without it.
  RString GetPassword() const;

private:
  RString _address;
};
