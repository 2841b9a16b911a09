#pragma once
// The pause menus opened over a running mission, a cutscene or the mission
// editor: they stop the world's simulation and the head-up display behind
// them, open the options and the profile editor, and end with an exit code
// that tells their owner what to do (102 load the save of the chosen slot,
// 103 save into it, 104 abort, 105 revert to the autosave, 117 restart, 2
// and other button idcs continue). They never save, load or restart
// themselves; a step that loses progress is confirmed by a message box
// first. While a pause menu exists the count of displays that take the
// user (GOpenInteractiveDisplays) is one higher.
#include <array>
#include <cstdint>

#include "El/FileServer/fileServer.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiDisplays.hpp"

// One pending file-time request per save kind (0 autosave, 1 save, 2
// continue, 3-7 save2 to save6); null where no save was asked for or the
// save does not exist.
using SaveTimeRequests = std::array<FileTimeRef, SaveKindCount>;

// Asks the file server for the last-write time of each kind's save in the
// save folder; all null without a file server or a save folder.
SaveTimeRequests RequestSaveTimes();

// Whether the request found the file; waits for the file server's pending
// requests when it is not answered yet. False for none or without a file
// server.
bool SaveRequestFound(const FileTimeRef &request);
// A confirmation of two buttons (flags 3, OK and Cancel) with the texts of
// the keys; the pad's A and B buttons are their shortcuts.
void AskWithPadButtons(Display &display, int32_t idd, const char *textKey, bool markup, const char *yesKey,
                       const char *noKey);
// A structured-text control shows the text as markup; another text holder
// shows it as it is; nothing without the control.
void SetControlMarkup(const ControlsContainer &display, int32_t idc, const RString &text);

// Whether the mission may be saved now: the world allows saving; in
// multiplayer this machine is the server; the mission was not started from
// a parameter file and has a file name; in single player the player's own
// person exists and is not destroyed; the mission has not ended; and its
// description does not hold "saving" with a false value.
bool CanSaveGame();
// CanSaveGame, and not a campaign's description ("Campaign" class) loaded
// while no campaign is current.
bool CanSaveGameOutsideCampaign();

// The base of the pause menus: counted while it exists; 101 opens the
// options hub (the profile editor under alternate menus), 107 the profile
// editor; the profile is applied again when the editor (idd 75) closes.
class PauseMenuDisplay : public Display {
public:
  static constexpr int32_t ProfileEditorIDD = 75;
  ~PauseMenuDisplay() override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

protected:
  PauseMenuDisplay();
  // The world's simulation and the head-up display behind the menu off.
  void StopWorldBehind();
  // Opens the child of 101 or 107; false for any other idc.
  bool OpenSharedChild(int32_t idc);
  // Sets the exit code unless one is set.
  void ExitOnce(int32_t code);
};

// The mission editor's pause menu of the resource class given: 101 and
// 107 as every pause menu, any other idc becomes the exit code.
class DisplayEditorInterrupt : public PauseMenuDisplay {
public:
  explicit DisplayEditorInterrupt(const char *resource);
  void OnButtonClicked(int32_t idc) override;
};

// The list of saved states to go back to ("RscDisplayInterruptRevert"):
// list 101 holds the existing saves, newest first (one whose time cannot
// be read first of all), each row's value its slot, then the restart row
// of value -1. OK (or a double click in the list) ends with 117 for the
// restart row, 105 for the autosave and 102 for another save.
class DisplayInterruptRevert : public PauseMenuDisplay {
public:
  static constexpr int32_t IDD = 144;
  static constexpr const char *Resource = "RscDisplayInterruptRevert";
  static constexpr int32_t ListIDC = 101;
  explicit DisplayInterruptRevert(const SaveTimeRequests &saves);
  void OnButtonClicked(int32_t idc) override;
  void OnLBDblClick(int32_t idc, int32_t index) override;
  // The slot of the selected row (-1 for the restart row); -1 without a
  // list or a selection.
  int32_t GetSelectedSave() const;
};

// The choice of the user save to write over ("RscDisplaySelectSave"): list
// 101 holds the existing saves, oldest first, each row's value its slot.
class DisplaySelectUserSave : public Display {
public:
  static constexpr int32_t IDD = 154;
  static constexpr const char *Resource = "RscDisplaySelectSave";
  static constexpr int32_t ListIDC = 101;
  explicit DisplaySelectUserSave(const SaveTimeRequests &saves);
  void OnLBDblClick(int32_t idc, int32_t index) override;
  // The slot of the selected row; -1 without a list or a selection.
  int32_t GetSelectedSlot() const;
};

// The mission's pause menu ("RscDisplayInterrupt"; in multiplayer
// "RscDisplayMPInterrupt" when the configuration has it).
class DisplayInterrupt : public PauseMenuDisplay {
public:
  // The idds of the confirmations it asks.
  static constexpr int32_t AbortIDD = 228, RestartIDD = 234, SaveIDD = 235, LoadIDD = 237, RevertIDD = 255;
  // The saves are the mission's (RequestSaveTimes); the save button and the
  // revert text are set up from them.
  explicit DisplayInterrupt(const SaveTimeRequests &saves);
  // Without saves: every slot empty, controls 103 and 119 as loaded.
  DisplayInterrupt();

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // In multiplayer a session that left the running game (client state
  // other than 10) closes the menu with 2. While the pause action is still
  // held from the opening press, only that is watched.
  void OnSimulate(EntityAI *vehicle) override;
  // Swallowed while the pause action is held from the opening press.
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  void OnButtonClicked(int32_t idc) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  // The slot chosen for a save or a load; -1 for none.
  int32_t GetSaveSlot() const { return _saveSlot; }
  // Sets the slot as the menu's own choices do.
  void SetSaveSlot(int32_t slot) { _saveSlot = slot; }
  bool IsWaitingForKeyRelease() const { return _waitKeyRelease; }
  const SaveTimeRequests &GetSaves() const { return _saves; }

private:
  void Build(const SaveTimeRequests *saves);
  bool HasSave(int slot) const { return slot >= 0 && slot < SaveKindCount && _saves[slot]; }
  bool HasAnySave() const;
  // Single player, the server, or a client logged in as administrator.
  bool MayRevert() const;
  void OnSave();
  void OnAbort();
  void OnRevert();
  void RevertListClosed(int32_t exitCode, int32_t slot);

  SaveTimeRequests _saves;
  bool _waitKeyRelease = true;
  int32_t _saveSlot = -1;
  LLink<Control> _missionText;
  LLink<Control> _extraText;
};
