#pragma once
// The game-pad form of the multiplayer set-up display (the same resource
// class "RscDisplayMultiplayerSetup"): roles are taken with space from a
// list that offers only the free roles and the player's own, a list of the
// sides replaces the side buttons, leaving always asks first, and the
// display stays open for the whole session: mission choice, voting, the
// get-ready displays, the mission and the debriefing are its children, and
// their closing moves the server or client state on.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/multiplayerSession.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/uiDisplays.hpp"

// The session's game-flow machine, told to go on when the host confirms
// its get-ready display and when a client's get-ready display closes with
// Yes. Counted here until the machine itself comes.
void AdvanceSessionGameFlow();
int32_t SessionGameFlowAdvances();

class DisplayXMultiplayerSetup : public Display {
public:
  static constexpr const char *Resource = "RscDisplayMultiplayerSetup";
  enum : int32_t {
    IdcOK = 1, IdcCancel = 2, IdcEnd = 3, IdcMission = 101, IdcIsland = 102, IdcDescription = 103,
    IdcRoles = 109, IdcParam1Title = 110, IdcParam1 = 111, IdcParam2Title = 112, IdcParam2 = 113,
    IdcPlayers = 114, IdcSides = 119, IdcPlayerCount = 120, IdcPlayersDisplay = 122, IdcNothing = 123,
    IdcAdvanced = 124,
  };
  // The confirmations: leaving (a plain client) and losing the roles (the
  // host or a logged-in administrator).
  static constexpr int32_t LeaveIDD = 228, RolesLostIDD = 241;
  static constexpr int32_t KeyEscape = 1, KeySpace = 57;
  // How long a requested role shows as chosen before the server confirms
  // it, and the request time that stands for none.
  static constexpr int32_t PendingMs = 500;
  static constexpr int32_t NoPendingTime = int32_t(0x80000001u);

  // Reads the side pictures and the colours "colorConfirmed",
  // "colorAssigned" and "colorUnassigned", creates the wait overlay, loads
  // the display and sets the controls and the buttons up.
  DisplayXMultiplayerSetup();
  ~DisplayXMultiplayerSetup() override;

  // The players list 114 is made not to drag.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // Hides the parameters (110-113) and empties 101-103 and 120.
  void InitControls();
  // While the overlay text is shown every key is taken, and Escape plays
  // the cancel sound and acts as button 2; otherwise space is taken and
  // the rest goes to the container.
  bool OnKeyDown(int32_t key) override;
  // While the overlay text is shown only Escape goes on; space takes the
  // selected role.
  bool OnKeyUp(int32_t key) override;
  // False while the overlay text is shown: the container's own focus and
  // button keys are off.
  bool CanProcessKeys() const override { return _status.text.IsEmpty(); }
  // The display and, with an overlay text, the overlay over it.
  void OnDraw(EntityAI *vehicle, float alpha) override;
  // The session driver (multiplayerSession.hpp), then, unless it ended the
  // frame: the refresh once the own identity is known (client state above
  // 4), the buttons, the time-out text and the display's step.
  void OnSimulate(EntityAI *vehicle) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnButtonClicked(int32_t idc) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  // The selected roles row: the "not assigned" row gives the own role up;
  // a free role is asked for (after the own role is given up) and shows as
  // chosen for PendingMs.
  void TakeSelectedRole();
  // Frees the local player's role and asks for the mission again (client
  // state 5); a plain client keeps a locked role.
  void UnassignMyRole();
  void UpdateButtons();
  // Brings every control but the buttons up to date with the session.
  void Refresh() override;

  void SetMessage(const RString &text, int32_t progressPos, int32_t progressMax) {
    _status.Set(text, progressPos, progressMax);
  }
  const RString &GetMessageText() const { return _status.text; }
  const MPSessionStatus &GetStatus() const { return _status; }
  MultiplayerSetupMessage *GetMessage() const { return _message.GetRef(); }
  MPSessionFlags &GetSessionFlags() { return _flags; }
  int32_t GetPendingRole() const { return _pendingRole; }
  int32_t GetPendingUntil() const { return _pendingUntil; }
  Texture *GetSidePicture(int index) const { return _sidePictures[index].GetRef(); }
  PackedColor GetColorConfirmed() const { return _colorConfirmed; }
  PackedColor GetColorAssigned() const { return _colorAssigned; }
  PackedColor GetColorUnassigned() const { return _colorUnassigned; }

private:
  bool IsHostOrAdmin() const;
  bool OverlayShown() const { return !_status.text.IsEmpty(); }
  // Asks for the role for the local player and marks it pending.
  void RequestRole(int32_t index, int32_t flags);
  // Whether the pending request has lapsed at the time.
  bool PendingLapsed(int32_t now) const;
  void Confirm(int32_t idd, const char *textKey);
  void OnClientChildDestroyed(int32_t idd, int32_t exitCode, const RString &mission, int32_t difficulty,
                              bool missionChoice);
  void RefreshPlayers();
  // Answers the side whose roles are listed (4 for none).
  int32_t RefreshSides();
  void RefreshRoles(int32_t side, bool hostOrAdmin);
  void RefreshParams(bool hostOrAdmin);

  Ref<MultiplayerSetupMessage> _message;
  MPSessionStatus _status;
  MPSessionFlags _flags;
  Ref<Texture> _sidePictures[9];
  PackedColor _colorConfirmed{0xFFFFFFFFu}, _colorAssigned{0xFFFFFFFFu}, _colorUnassigned{0xFFFFFFFFu};
  int32_t _lastMyRole = -1;
  int32_t _pendingRole = -1;
  int32_t _pendingUntil = NoPendingTime;
};
