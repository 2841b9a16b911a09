#pragma once
// The small displays that lead a player to a session or ask what a
// connection needs: the multiplayer type choice, the remote host's address
// and port, the search port and a session's password; and the least forms
// of the displays the type choice opens (the matchmaking menu, the
// local-network browser and the dedicated server settings), which record
// what they were opened with.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CHTML;
class ITextContainer;

// The idds of the displays after whose closing, whatever their exit code,
// the network session is closed.
inline constexpr int32_t SessionClosingChildIdds[] = {17, 18, 70, 114};
bool IsSessionClosingChild(int32_t idd);

// The time-out a network manager answers while there is none.
inline constexpr int32_t NoSelectionTimeout = 2147483647;
// The control's text becomes the localized string used as the format of the
// network manager's time-out (a format that does not write one integer
// alone is replaced by "%d"); empty without a time-out; nothing when the
// control has no text holder.
void ShowTimeout(int32_t idc, ControlsContainer *display, int32_t stringId);
void ShowTimeoutText(ITextContainer *text, const RString &format, int32_t timeout);

// The matchmaking menu ("RscDisplayLive"), least form: the mode it was
// opened in (0 or 1).
class DisplayLive : public Display {
public:
  static constexpr const char *Resource = "RscDisplayLive";
  explicit DisplayLive(int32_t mode);
  int32_t GetMode() const { return _mode; }

private:
  int32_t _mode;
};

// The local-network browser ("RscDisplayMultiplayer"), least form: whether
// it owns the session search it shows.
class DisplaySystemLink : public Display {
public:
  static constexpr const char *Resource = "RscDisplayMultiplayer";
  explicit DisplaySystemLink(bool ownSearch);
  bool HasOwnSearch() const { return _ownSearch; }

private:
  bool _ownSearch;
};

// The dedicated server settings ("RscDisplayDedicatedServerSettings"),
// least form: the display of its resource.
class DisplayDedicatedServerSettings : public Display {
public:
  static constexpr const char *Resource = "RscDisplayDedicatedServerSettings";
  DisplayDedicatedServerSettings();
};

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
