#pragma once
// The multiplayer set-up display ("RscDisplayMultiplayerSetup"): the lobby
// between the choice of a mission and its start. Every player sees the
// mission's roles of one side, the connected players, the two mission
// parameters and a status line; the host and a logged-in administrator
// also hand roles to players (by double click, space or drag and drop),
// switch the AI of all roles, kick players and lock the session. All
// session data is read from the network manager every frame; the display
// keeps only the side shown, the selected player, the last role row, the
// reselect and lock flags and the wait overlay's text.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/multiplayerSession.hpp"
#include "lib/Ui/uiDisplays.hpp"

class C2DMPRoles;
class CListBoxContainer;
class PlayerRole;

// The side whose roles are listed while none is chosen.
inline constexpr int32_t NoRoleSide = 4;

// Whether any role of the session has the side (side 9 counts as 3).
bool SideHasRoles(int32_t side);
// The first role the player holds: 0 (side 4, not locked) for none; else
// the role's side and lock bit, and 2 when the player's identity has a
// client state above 5 (confirmed), 1 otherwise.
int32_t GetPlayerRoleState(int32_t player, int32_t &side, bool &locked);
// ---- shared by the set-up displays ----
struct PlayerIdentity;
// Side 9 of a session's roles is shown as the civilians.
int32_t MPSetupShownSide(int32_t side);
// The "description" of the island's class of "CfgWorlds"; empty for an
// empty name or an island without one.
RString MPSetupIslandText(const RString &island);
// The side picture of a player's role state (GetPlayerRoleState): 0
// ("none") without a role or for a side outside 0-3, else the side's
// unlocked picture, the locked one after it.
int MPSetupSidePictureIndex(int32_t state, int32_t side, bool locked);
// The resource keys of the nine side pictures, in that order.
extern const char *const MPSetupSidePictureKeys[9];
// The list label of a player: the name, the ping and, for the server's own
// player, the server mark.
RString MPSetupPlayerLabel(const PlayerIdentity &identity);
// Whether the local player holds a role.
bool MPSetupHoldsRole();
// Whether the launch needs the host's confirmation: some roles and some of
// the connected players are left unmatched.
bool MPSetupLaunchNeedsConfirmation(int identities);
// The launch confirmation (idd 204, Yes and No on the pad's A and B).
void MPSetupAskLaunch(ControlsContainer &display);

// The network client's voice channel: 3 (group) when the local player's
// unit is in a group another unit leads, else 1 (side).
void SelectDefaultVoiceChannel();

// The wait overlay over the set-up display ("RscMPSetupMessage"): text 101,
// progress bar 102, animated picture 103 and button 2, whose caption is
// "STR_DISP_BACK" on the host or for a logged-in administrator and
// "STR_DISP_XBOX_HINT_MP_DISCONNECT" otherwise. It is drawn by the set-up
// display, never opened as a child.
class MultiplayerSetupMessage : public Display {
public:
  static constexpr const char *Resource = "RscMPSetupMessage";
  enum : int32_t { IdcText = 101, IdcProgress = 102, IdcAnimation = 103 };
  static constexpr int32_t AnimationCycleMs = 3000;
  MultiplayerSetupMessage();
  ~MultiplayerSetupMessage() override;
  void SetText(const RString &text);
  // Range 0 hides the bar; else the bar shows pos (clamped) of 0..max. The
  // picture's phase is the fraction of the animation cycle at the time.
  void SetProgress(int32_t timeMs, int32_t pos, int32_t max);

private:
  Ref<Control> _text, _progress, _animation;
};

class DisplayMultiplayerSetup : public Display {
public:
  static constexpr const char *Resource = "RscDisplayMultiplayerSetup";
  enum : int32_t {
    IdcOK = 1, IdcCancel = 2, IdcEnd = 3, IdcMission = 101, IdcIsland = 102, IdcDescription = 103,
    IdcWest = 104, IdcEast = 105, IdcResistance = 106, IdcCivilian = 107, IdcRolesTitle = 108, IdcRoles = 109,
    IdcParam1Title = 110, IdcParam1 = 111, IdcParam2Title = 112, IdcParam2 = 113, IdcPlayers = 114,
    IdcStatus = 115, IdcKick = 116, IdcAllAI = 117, IdcLock = 118, IdcPlayerAction = 125,
  };
  // The idd of the launch confirmation.
  static constexpr int32_t LaunchConfirmIDD = 204;
  static constexpr int32_t KeySpace = 57;

  // Reads the pictures ("none", "westUnlocked" ... "civlLocked"), the
  // button texts ("disabledAllAI", "enabledAllAI", "hostLocked",
  // "hostUnlocked") and the colours ("colorNotAssigned", "colorAssigned",
  // "colorConfirmed") of the resource class, creates the wait overlay,
  // loads the display and sets the controls up (InitControls). The list
  // flag goes to the roles list, which then does not switch AI per role.
  explicit DisplayMultiplayerSetup(bool listFlag = false);
  ~DisplayMultiplayerSetup() override;
  bool GetListFlag() const { return _listFlag; }

  // 104-107 of type 11 become the side buttons of sides 1, 0, 2 and 3, 109
  // of type 5 the roles list (another type: nothing); lists 111 and 113
  // are disabled on a client that is not a logged-in administrator.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // Nothing while the client state is 0; else the display and, while the
  // overlay text is not empty, the overlay with the text and progress.
  void OnDraw(EntityAI *vehicle, float alpha) override;
  // The session driver (multiplayerSession.hpp), then, unless it ended the
  // frame: once the own identity is known (client state 5 or later) the
  // one-time preparation and every frame the refresh, the time-out text,
  // and the display's step unless a status text shows.
  void OnSimulate(EntityAI *vehicle) override;
  // Space with the roles list focused assigns the selected role.
  bool OnKeyDown(int32_t key) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnLBDblClick(int32_t idc, int32_t row) override { AssignSelectedRole(); }
  // A drag from the players list carries a player the user may move (the
  // item shows the player's name); any other player's drag is cancelled.
  void OnLBDrag(int32_t idc, CListBox *list, int32_t row) override;
  bool OnLBDragging(IControl *control, float x, float y) override;
  // A player dropped on a role row is assigned to that role.
  bool OnLBDrop(IControl *control, float x, float y) override;
  // The closed children of the session (multiplayerSession.hpp); the base
  // handler first, except for the host's debriefing, which runs it last.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // The one-time preparation for the own player: the default voice channel.
  void PrepareOwnPlayer();
  // The per-frame refresh: the parameter lists, then every control.
  void UpdateControls();

  // The selected role goes to the selected player, or is freed when he
  // holds it already; nothing for a header row, no selection or a role
  // that is gone.
  void AssignSelectedRole();
  // The host and a logged-in administrator move anybody; others only
  // themselves.
  bool CanDragPlayer(int32_t player) const;
  void InitControls();
  // Fills the parameter lists from the mission header.
  void UpdateParams();
  // Brings every control up to date with the session.
  void Refresh() override;

  void SetMessage(const RString &text, int32_t progressPos, int32_t progressMax) {
    _status.Set(text, progressPos, progressMax);
  }
  const MPSessionStatus &GetStatus() const { return _status; }
  MPSessionFlags &GetSessionFlags() { return _flags; }
  bool AreControlsReady() const { return _controlsReady; }
  MultiplayerSetupMessage *GetMessage() const { return _message.GetRef(); }
  int32_t GetSelectedPlayer() const { return _selectedPlayer; }
  int32_t GetLastRoleRow() const { return _lastRoleRow; }
  bool GetReselectRole() const { return _reselectRole; }
  int32_t GetSide() const { return _side; }
  int32_t GetLastSide() const { return _lastSide; }
  bool IsSessionLocked() const { return _sessionLocked; }
  bool IsAllAIOff() const { return _allAIOff; }
  bool IsAIToggleForbidden() const { return _aiToggleForbidden; }
  Texture *GetSidePicture(int index) const { return _sidePictures[index].GetRef(); }
  PackedColor GetColorNotAssigned() const { return _colorNotAssigned; }
  PackedColor GetColorAssigned() const { return _colorAssigned; }
  PackedColor GetColorConfirmed() const { return _colorConfirmed; }

private:
  bool IsAdmin() const;
  void HostLaunch(bool mayStart);
  void RefreshPlayers(bool admin);
  void RefreshSides();
  void RefreshRoles();
  void RefreshParams(bool admin);
  void RefreshStatus(bool admin);
  void RefreshButtons(bool admin);
  // The parameter list's row of the value; 0 when none matches.
  void SelectParamRow(int32_t idc, int which, float value, bool admin);

  Ref<MultiplayerSetupMessage> _message;
  MPSessionStatus _status;
  MPSessionFlags _flags;
  bool _controlsReady = false;
  int32_t _selectedPlayer = 1;
  int32_t _lastRoleRow = -1;
  bool _reselectRole = true;
  int32_t _side = NoRoleSide;
  int32_t _lastSide = NoRoleSide;
  Ref<Texture> _sidePictures[9];
  bool _sessionLocked = false;
  bool _allAIOff = false;
  bool _aiToggleForbidden = false;
  bool _listFlag;
  RString _pictureAllAIOff, _pictureAllAIOn, _pictureHostLocked, _pictureHostUnlocked;
  PackedColor _colorNotAssigned{0xFFFFFFFFu}, _colorAssigned{0xFFFFFFFFu}, _colorConfirmed{0xFFFFFFFFu};
};
