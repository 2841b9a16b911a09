#pragma once
// The map, HUD and dialog commands: the switches of the map display's items
// and of the in-game interface, the map's animation, the controls of the
// script's user dialog by their idc, the DISPLAY values and the safe zone of
// the interface. Each is the callback of its row in the game's command
// tables (gameCommandTables.hpp). Apart from sliderSetSpeed and mapAnimAdd
// no command reports an error: a malformed operand, a missing dialog or
// control or one of the wrong type leave the command without effect and give
// its default.
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "lib/Ui/uiDisplays.hpp"

// The display of a user dialog made from a resource class for a mission
// script. The live ones are counted among the open user dialogs
// (UserDialogCount). Its cancel button (idc 2) only ends it
// with code 2 when no code is set yet; Destroy destroys the world's current
// user dialog.
class UserDisplay : public Display {
public:
  UserDisplay();
  ~UserDisplay() override;
  void OnButtonClicked(int32_t idc) override;
  // The world's pointer is cleared before the dialog is deleted, so that a
  // destructor asking the world for its dialog finds none.
  void Destroy() override;
  // The open user dialogs.
  static int32_t LiveCount();
};

// ---- the map and the HUD ----
// The world's map display (its _map when that is a DisplayMap); null for
// none.
DisplayMap *GetWorldMapDisplay();
GameValue IsMapShown(GameState *state);
GameValue IsWatchShown(GameState *state);
GameValue IsCompassShown(GameState *state);
GameValue IsGPSShown(GameState *state);
GameValue IsWalkieTalkieShown(GameState *state);
GameValue IsWarrantShown(GameState *state);
GameValue IsNotepadShown(GameState *state);
GameValue ShowMap(GameState *state, const GameValue &show);
GameValue ShowWatch(GameState *state, const GameValue &show);
GameValue ShowCompass(GameState *state, const GameValue &show);
GameValue ShowGPS(GameState *state, const GameValue &show);
GameValue ShowWalkieTalkie(GameState *state, const GameValue &show);
GameValue ShowWarrant(GameState *state, const GameValue &show);
GameValue ShowNotepad(GameState *state, const GameValue &show);
GameValue MapForce(GameState *state, const GameValue &force);
GameValue IsMapVisible(GameState *state);
GameValue MapAnimClear(GameState *state);
// [time, zoom, position]: exactly three elements (DIM, expected 3), two
// numbers (TYPE) and a position in the absolute form; the step joins the
// map control's animation queue. A step that is not finite is refused.
GameValue MapAnimAdd(GameState *state, const GameValue &operand);
GameValue MapAnimCommit(GameState *state);
GameValue MapAnimDone(GameState *state);
GameValue ShowHUD(GameState *state, const GameValue &show);
GameValue IsHCBarVisible(GameState *state);
GameValue IsGroupIconSelectable(GameState *state);
GameValue ReversedMouseY(GameState *state);
GameValue CameraEffectEnableHUD(GameState *state, const GameValue &enable);
GameValue IsTeamSwitchEnabled(GameState *state);
GameValue TeamSwitchEnable(GameState *state, const GameValue &enable);

// ---- the user dialog's controls by idc ----
GameValue IsDialog(GameState *state);
// CreateGearDialog [unit, resource]: the user dialog becomes the gear
// display of the unit's commanding brain, from the resource class
// (GearDisplayResource when element 1 is missing or not text). Silent: a
// malformed operand, a unit without a brain or a world without a player
// entity does nothing.
GameValue CreateGearDialog(GameState *state, const GameValue &operand);
GameValue DialogClose(GameState *state, const GameValue &code);
GameValue CtrlVisible(GameState *state, const GameValue &idc);
GameValue CtrlEnabled(GameState *state, const GameValue &idc);
GameValue CtrlShow(GameState *state, const GameValue &operand);
GameValue CtrlEnable(GameState *state, const GameValue &operand);
GameValue LBGetSize(GameState *state, const GameValue &idc);
GameValue LBGetCurSel(GameState *state, const GameValue &idc);
GameValue LBSetCurSel(GameState *state, const GameValue &operand);
GameValue LBClear(GameState *state, const GameValue &idc);
GameValue LBDelete(GameState *state, const GameValue &operand);
GameValue LBGetValue(GameState *state, const GameValue &operand);
GameValue LBSetValue(GameState *state, const GameValue &operand);
GameValue LNBGetCurSel(GameState *state, const GameValue &idc);
GameValue LNBSetCurSel(GameState *state, const GameValue &operand);
GameValue LNBClear(GameState *state, const GameValue &idc);
GameValue LNBDeleteRow(GameState *state, const GameValue &operand);
GameValue LNBAddColumn(GameState *state, const GameValue &operand);
GameValue LNBDeleteColumn(GameState *state, const GameValue &operand);
GameValue LNBGetValue(GameState *state, const GameValue &operand);
GameValue LNBSetValue(GameState *state, const GameValue &operand);
GameValue SliderGetPosition(GameState *state, const GameValue &idc);
GameValue SliderSetPosition(GameState *state, const GameValue &operand);
GameValue SliderSetRange(GameState *state, const GameValue &operand);
GameValue SliderSetSpeed(GameState *state, const GameValue &operand);
// A user dialog from the resource class of the name (mission, campaign,
// then global configuration): the world's user dialog when none is open,
// else a child of the innermost one. False for a missing class.
GameValue DialogCreate(GameState *state, const GameValue &name);
// The text of a static, button, edit or active text (types 0, 1, 2, 11);
// [idc, text] sets it.
GameValue CtrlGetText(GameState *state, const GameValue &idc);
GameValue CtrlSetText(GameState *state, const GameValue &operand);
// The action statement of a button, active text, shortcut or console-style
// button (types 1, 11, 16, 41); [idc, statement] sets it.
GameValue ButtonGetAction(GameState *state, const GameValue &idc);
GameValue ButtonSetAction(GameState *state, const GameValue &operand);
// [idc, text]: the new row's index (0 without a list).
GameValue LBAdd(GameState *state, const GameValue &operand);
// [idc, row, data].
GameValue LBSetData(GameState *state, const GameValue &operand);
// [idc, row]: the row's text colour [r, g, b, a]; [] without a list.
GameValue LBGetColor(GameState *state, const GameValue &operand);
// [idc, [row, column]] of a list with columns (a missing column is the
// current one): the cell's colour, or [] for another control.
GameValue LNBGetColor(GameState *state, const GameValue &operand);
// [idc, [row, column], text]: the cell's text or data.
GameValue LNBSetText(GameState *state, const GameValue &operand);
GameValue LNBSetData(GameState *state, const GameValue &operand);
// [minimum, maximum] and [line step, page step] of a slider; [0, 0]
// without one.
GameValue SliderGetRange(GameState *state, const GameValue &idc);
GameValue SliderGetSpeed(GameState *state, const GameValue &idc);

// ---- DISPLAY values ----
GameValue UIDisplayIsNull(GameState *state, const GameValue &display);
GameValue UIDisplayCmpE(GameState *state, const GameValue &a, const GameValue &b);
GameValue UIDisplayCmpNE(GameState *state, const GameValue &a, const GameValue &b);
GameValue UIDisplayClose(GameState *state, const GameValue &display, const GameValue &code);

// ---- the safe zone, in the engine's 2D coordinates ----
GameValue SafeZoneX(GameState *state);
GameValue SafeZoneW(GameState *state);
GameValue SafeZoneY(GameState *state);
GameValue SafeZoneH(GameState *state);
GameValue SafeZoneXAbs(GameState *state);
GameValue SafeZoneWAbs(GameState *state);
