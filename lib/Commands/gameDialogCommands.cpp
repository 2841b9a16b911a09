// The map, HUD and dialog commands. The map display is the world's _map
// when it is a DisplayMap; the user dialog is the world's current one
// followed to its innermost child. Numbers that name controls, indices and
// values are rounded by RoundScriptIndex; one it cannot round leaves the
// command without effect.
#include "lib/Commands/gameDialogCommands.hpp"

#include <cmath>
#include <utility>

#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/textCommands.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listNBox.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/world.hpp"

namespace {

// The result of a command that has nothing to report. Most commands here return it whether they
// acted or gave up on a bad operand, so a script cannot tell the two apart from the result.
GameValue Nothing() { return GameValue(); }

bool IsNumber(const GameValue &value) { return value.GetType() == GameScalar; }
bool IsBool(const GameValue &value) { return value.GetType() == GameBool; }

// The elements of an array operand of a length in [least, most]; null for
// another length or a value that is no array.
const GameArrayType *ArrayOf(const GameValue &value, int least, int most) {
  // The type test has to come before GetArray, since many callers pass operands whose kind they
  // have not looked at. The returned pointer refers into the operand and is good only while that
  // operand lives.
  if (value.GetType() != GameArray) return nullptr;
  const GameArrayType &array = value.GetArray();
  return array.Size() >= least && array.Size() <= most ? &array : nullptr;
}

// The first count elements are numbers.
bool NumbersFirst(const GameArrayType &array, int count) {
  // Reads the elements without a bounds check, so count must not exceed the array's size. Callers
  // make sure of it by calling ArrayOf first with a least length of at least count.
  for (int i = 0; i < count; ++i)
    if (!IsNumber(array[i])) return false;
  return true;
}

// The rounding takes halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. On false the
// caller must give up and not use the result.
bool Round(const GameValue &value, int32_t &result) { return RoundScriptIndex(value.GetScalar(), result); }

// Looked up afresh by each command and never kept, so a replaced map display is followed. Null is
// a normal answer, and every caller has to test for it.
DisplayMap *Map() { return GetWorldMapDisplay(); }

// Null without a world, and also when the world's interface is absent or of another class, because
// dynamic_cast passes a null pointer through as null.
InGameUI *UI() { return GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr; }

// The items of a list box or a combo box of the dialog (a list with
// columns has cells for items, and commands of its own).
CListBoxContainer *ListBox(const GameValue &idc) {
  IControl *control = GetUserDialogListBox(idc.GetScalar());
  // The type test matters to callers such as LBGetSize and LBClear, which try this function first
  // and ListNBox second: it keeps a list with columns out of their first branch.
  return control && control->GetType() != CTListNBox ? dynamic_cast<CListBoxContainer *>(control) : nullptr;
}
CListNBox *ListNBox(const GameValue &idc) {
  return dynamic_cast<CListNBox *>(GetUserDialogListBox(idc.GetScalar()));
}
CSliderContainer *Slider(const GameValue &idc) {
  return dynamic_cast<CSliderContainer *>(GetUserDialogSlider(idc.GetScalar()));
}

// The list of the first element of [idc, index], with the index rounded.
template <class List> List *ListAndIndex(const GameValue &operand, List *(*find)(const GameValue &), int32_t &index) {
  // Checks shape and rounding only. A non-null result says nothing about the index being inside
  // the list, and it may be negative; callers that need a range, such as LNBDeleteRow, test it
  // themselves.
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  if (!array || !NumbersFirst(*array, 2) || !Round((*array)[1], index)) return nullptr;
  // The finder is a parameter, so the same operand check serves ListBox and ListNBox, and the list
  // type follows from the finder.
  return find((*array)[0]);
}

// Ends the screen with the code unless it already ended: the first close
// wins.
GameValue CloseWith(ControlsContainer *container, const GameValue &code) {
  int32_t value = 0;
  if (!container || !Round(code, value)) return Nothing();
  // A negative exit code is taken to mean that the screen is still running. After a close with 1,
  // a later close with 5 finds the code at 1 and does nothing.
  if (container->GetExitCode() < 0) container->Exit(value);
  return Nothing();
}

// A map item's shown flag and its switch.
GameValue ObjectShown(Control *(DisplayMap::*object)() const) {
  // The member pointer picks which getter of the map display is called, so one routine serves the
  // radio and the warrant. A missing map or a missing item reads as not shown.
  const DisplayMap *map = Map();
  const Control *control = map ? (map->*object)() : nullptr;
  return GameValue(control && control->IsVisible());
}
GameValue ShowObject(Control *(DisplayMap::*object)() const, const GameValue &show) {
  const DisplayMap *map = Map();
  // A const map is enough here, because the getter is const yet hands out a control that can be
  // changed.
  if (Control *control = map ? (map->*object)() : nullptr) control->ShowCtrl(show.GetBool());
  return Nothing();
}

// The engine's 2D area against the screen: r and rh the pixel ratios, L
// and T the left and top borders; false without an engine or a 2D area.
struct SafeZone {
  float r = 0, rh = 0, left = 0, top = 0;
  bool split = false;
};
bool ReadSafeZone(SafeZone &zone) {
  const Engine *engine = GEngine;
  if (!engine) return false;
  const int32_t w = engine->Width2D(), h = engine->Height2D();
  // Both sizes are divisors below, so an area that is not positive has to be refused before the
  // ratios are formed.
  if (w <= 0 || h <= 0) return false;
  const EngineViewSettings view = engine->GetViewSettings();
  // The sizes are converted before dividing, so the ratio keeps its fraction: a screen 1920 wide
  // with a 2D area 1280 wide gives 1.5, where integer division would give 1.
  zone.r = float(engine->Width()) / float(w);
  zone.rh = float(engine->Height()) / float(h);
  zone.left = view.uiTopLeftX;
  zone.top = view.uiTopLeftY;
  zone.split = view.tripleHead;
  return true;
}
// What all six safe zone commands return when ReadSafeZone fails. The SafeZone fields are then not
// used.
constexpr float NoSafeZone = -1.0f;

} // namespace

// Hands out a plain pointer and takes no share in the display's ownership, so callers use it
// within one command and do not store it.
DisplayMap *GetWorldMapDisplay() { return GWorld ? dynamic_cast<DisplayMap *>(GWorld->_map.GetRef()) : nullptr; }

// ---- UserDisplay ----

UserDisplay::UserDisplay() { ++UserDialogCount; }

// Pairs with the constructor, so the count covers living UserDisplay objects, whether or not the
// world still shows them. Child dialogs made by DialogCreate are plain Display objects and are not
// part of it.
UserDisplay::~UserDisplay() { --UserDialogCount; }

int32_t UserDisplay::LiveCount() { return UserDialogCount; }

void UserDisplay::OnButtonClicked(int32_t idc) {
  // Only idc 2 is handled here, and its number also serves as the exit code; every other button
  // goes to the base class.
  if (idc != 2) {
    Display::OnButtonClicked(idc);
    return;
  }
  // Tested so that a click arriving after the screen has ended does not replace the code it ended
  // with.
  if (GetExitCode() < 0) Exit(2);
}

void UserDisplay::Destroy() {
  // The world takes its entry away before the display goes (this may be
  // the display itself: nothing of it is touched afterwards).
  if (GWorld) GWorld->DestroyUserDialog();
}

// ---- the map and the HUD ----

GameValue IsMapShown(GameState *) {
  // Reads the permission flag that ShowMap writes, not whether the map is on screen now;
  // IsMapVisible answers that. The watch, compass and GPS pairs work on flags of their own in the
  // same way.
  const DisplayMap *map = Map();
  return GameValue(map && map->IsMapAllowed());
}
GameValue IsWatchShown(GameState *) {
  const DisplayMap *map = Map();
  return GameValue(map && map->IsWatchAllowed());
}
GameValue IsCompassShown(GameState *) {
  const DisplayMap *map = Map();
  return GameValue(map && map->IsCompassAllowed());
}
GameValue IsGPSShown(GameState *) {
  const DisplayMap *map = Map();
  return GameValue(map && map->IsGPSAllowed());
}
// The radio and the warrant are read through their controls' visibility, where the map, watch,
// compass and GPS use permission flags.
GameValue IsWalkieTalkieShown(GameState *) { return ObjectShown(&DisplayMap::GetRadio); }
GameValue IsWarrantShown(GameState *) { return ObjectShown(&DisplayMap::GetWarrant); }

GameValue IsNotepadShown(GameState *) {
  const DisplayMap *map = Map();
  if (!map) return GameValue(false);
  // A control with the notepad's idc takes precedence. The separate notepad item is consulted only
  // when the display has no such control, and ShowNotepad chooses in the same order.
  if (const IControl *pad = map->GetCtrl(DisplayMap::NotepadIDC)) return GameValue(pad->IsVisible());
  const Control *notepad = map->GetNotepad();
  return GameValue(notepad && notepad->IsVisible());
}

GameValue ShowMap(GameState *, const GameValue &show) {
  if (DisplayMap *map = Map()) map->SetMapAllowed(show.GetBool());
  return Nothing();
}
GameValue ShowWatch(GameState *, const GameValue &show) {
  if (DisplayMap *map = Map()) map->SetWatchAllowed(show.GetBool());
  return Nothing();
}
GameValue ShowCompass(GameState *, const GameValue &show) {
  if (DisplayMap *map = Map()) map->SetCompassAllowed(show.GetBool());
  return Nothing();
}
GameValue ShowGPS(GameState *, const GameValue &show) {
  if (DisplayMap *map = Map()) map->SetGPSAllowed(show.GetBool());
  return Nothing();
}
GameValue ShowWalkieTalkie(GameState *, const GameValue &show) { return ShowObject(&DisplayMap::GetRadio, show); }
GameValue ShowWarrant(GameState *, const GameValue &show) { return ShowObject(&DisplayMap::GetWarrant, show); }

GameValue ShowNotepad(GameState *, const GameValue &show) {
  DisplayMap *map = Map();
  if (!map) return Nothing();
  const bool on = show.GetBool();
  if (IControl *pad = map->GetCtrl(DisplayMap::NotepadIDC)) {
    // Hiding works unconditionally, but showing needs the notepad to be enabled already. This
    // branch leaves the enabled flag as it was, so showing a disabled notepad has no effect here.
    if (!on) pad->ShowCtrl(false);
    else if (map->IsNotepadEnabled()) pad->ShowCtrl(true);
    return Nothing();
  }
  if (Control *notepad = map->GetNotepad()) notepad->ShowCtrl(on);
  // Outside the control branch the flag follows the command, even when there is no notepad item to
  // show or hide.
  map->SetNotepadEnabled(on);
  return Nothing();
}

GameValue MapForce(GameState *, const GameValue &force) {
  // Only stores the wish in the world; nothing is opened or closed by this command itself.
  if (GWorld) GWorld->_forceMap = force.GetBool();
  return Nothing();
}

// All three must hold: a world, its report that the map is shown, and a map display of the class
// DisplayMap. A shown map of another class therefore reads as false.
GameValue IsMapVisible(GameState *) { return GameValue(GWorld && GWorld->IsMapShown() && Map()); }

GameValue MapAnimClear(GameState *) {
  const DisplayMap *map = Map();
  // The map control is fetched anew by each of the four animation commands. Without a map or a
  // control, clearing, adding and committing do nothing, and MapAnimDone answers true.
  if (CStaticMap *control = map ? map->GetMapControl() : nullptr) control->AnimClear();
  return Nothing();
}
GameValue MapAnimAdd(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  // The operand is [seconds, zoom, position]. The size is checked before any element is read, and
  // the state is passed along to the checks, unlike in the dialog commands that ignore a bad
  // operand silently.
  if (!CheckArraySize(state, array, 3)) return Nothing();
  if (!CheckType(state, array[0], GameScalar) || !CheckType(state, array[1], GameScalar)) return Nothing();
  Vector3P position;
  if (!GetAbsPos(state, position, array[2])) return Nothing();
  const float seconds = array[0].GetScalar(), zoom = array[1].GetScalar();
  // A phase that is not finite would carry NaN into every frame the
  // animation interpolates.
  if (!std::isfinite(seconds) || !std::isfinite(zoom) || !std::isfinite(position.X()) ||
      !std::isfinite(position.Z()))
    return Nothing();
  const DisplayMap *map = Map();
  if (CStaticMap *control = map ? map->GetMapControl() : nullptr) control->AddAnimationPhase(seconds, zoom, position);
  return Nothing();
}
GameValue MapAnimCommit(GameState *) {
  const DisplayMap *map = Map();
  if (CStaticMap *control = map ? map->GetMapControl() : nullptr) control->AnimCommit();
  return Nothing();
}
GameValue MapAnimDone(GameState *) {
  const DisplayMap *map = Map();
  const CStaticMap *control = map ? map->GetMapControl() : nullptr;
  // No control counts as finished, so a script that waits for the animation does not wait forever
  // when there is no map.
  return GameValue(!control || control->IsAnimEmpty());
}

GameValue ShowHUD(GameState *, const GameValue &show) {
  if (InGameUI *ui = UI()) ui->showHUD = show.GetBool();
  return Nothing();
}
GameValue IsHCBarVisible(GameState *) {
  const InGameUI *ui = UI();
  return GameValue(ui && ui->highCommandMode);
}
GameValue IsGroupIconSelectable(GameState *) {
  const InGameUI *ui = UI();
  return GameValue(ui && ui->groupIconsSelectable);
}
// Comes from the input settings and needs neither a world nor a dialog.
GameValue ReversedMouseY(GameState *) { return GameValue(GInput().revMouse); }

GameValue CameraEffectEnableHUD(GameState *, const GameValue &enable) {
  // Acts on the camera effect that exists at this moment. Without one the request is dropped and
  // not remembered for an effect created later.
  if (CameraEffect *effect = GWorld ? GWorld->GetCameraEffect() : nullptr) effect->SetHUDEnabled(enable.GetBool());
  return Nothing();
}

GameValue IsTeamSwitchEnabled(GameState *) { return GameValue(GWorld && GWorld->IsTeamSwitchEnabled()); }
GameValue TeamSwitchEnable(GameState *, const GameValue &enable) {
  if (GWorld) GWorld->SetTeamSwitchEnabled(enable.GetBool());
  return Nothing();
}

// ---- the user dialog's controls ----

GameValue CreateGearDialog(GameState *, const GameValue &operand) {
  if (operand.GetType() != GameArray) return Nothing();
  const GameArrayType &args = operand.GetArray();
  // The operand is [object] or [object, resource]; further elements are ignored. The size test has
  // to precede the read of the first element.
  if (args.Size() < 1 || args[0].GetType() != GameObject) return Nothing();
  auto *entity = dynamic_cast<EntityAI *>(GetValueObject(args[0]));
  // The display is made for the unit that commands the entity, not for the entity itself, so an
  // entity without a commander opens nothing.
  AIBrain *brain = entity ? entity->CommanderUnit() : nullptr;
  if (!brain || !GWorld || !GWorld->GetPlayerOn()) return Nothing();
  // Comes after all the operand checks, so a bad call leaves the current dialog open. From here on
  // the old dialog is gone, even if no new one can be made.
  GWorld->DestroyUserDialog();
  // A second element that is missing or not a string falls back to the default resource instead of
  // failing the command.
  const RString resource =
      args.Size() >= 2 && args[1].GetType() == GameString ? args[1].GetString() : RString(GearDisplayResource);
  // No display (a vehicle without a supply, no room for a holder) leaves
  // no dialog open.
  if (Ref<DisplayGear> display = CreateDisplayGear(brain, resource)) GWorld->SetUserDialog(display);
  return Nothing();
}

GameValue IsDialog(GameState *) { return GameValue(GWorld && GWorld->GetUserDialog()); }

// The container is the innermost dialog, so while a child is open the code goes to the child and
// not to the dialog beneath it.
GameValue DialogClose(GameState *, const GameValue &code) { return CloseWith(GetUserDialogContainer(), code); }

GameValue CtrlVisible(GameState *, const GameValue &idc) {
  const IControl *control = GetUserDialogCtrl(idc.GetScalar());
  return GameValue(control && control->IsVisible());
}
GameValue CtrlEnabled(GameState *, const GameValue &idc) {
  const IControl *control = GetUserDialogCtrl(idc.GetScalar());
  return GameValue(control && control->IsEnabled());
}

GameValue CtrlShow(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  // Types are matched exactly and nothing is converted: [101, true] works, while [101, 1] is
  // ignored.
  if (!array || !IsNumber((*array)[0]) || !IsBool((*array)[1])) return Nothing();
  if (IControl *control = GetUserDialogCtrl((*array)[0].GetScalar())) control->ShowCtrl((*array)[1].GetBool());
  return Nothing();
}
GameValue CtrlEnable(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  if (!array || !IsNumber((*array)[0]) || !IsBool((*array)[1])) return Nothing();
  if (IControl *control = GetUserDialogCtrl((*array)[0].GetScalar())) control->EnableCtrl((*array)[1].GetBool());
  return Nothing();
}

GameValue LBGetSize(GameState *, const GameValue &idc) {
  // Two lookups cover both kinds of list; for a list with columns the size is its number of rows.
  if (const CListBoxContainer *list = ListBox(idc)) return GameValue(float(list->GetSize()));
  if (const CListNBox *list = ListNBox(idc)) return GameValue(float(list->GetRows()));
  return GameValue(0.0f);
}
GameValue LBGetCurSel(GameState *, const GameValue &idc) {
  if (const CListBoxContainer *list = ListBox(idc)) return GameValue(float(list->GetCurSel()));
  if (const CListNBox *list = ListNBox(idc)) return GameValue(float(list->GetCurSel()));
  // No list reads as -1, not 0, because 0 is the index of the first item.
  return GameValue(-1.0f);
}
GameValue LBSetCurSel(GameState *, const GameValue &operand) {
  // A negative index is raised to 0 before it is selected, so [101, -3] selects the first item.
  // LNBSetCurSel passes its row on unchanged.
  int32_t index = 0;
  // Combo boxes and list boxes only: a list with columns has other items.
  if (CListBoxContainer *list = ListAndIndex<CListBoxContainer>(operand, ListBox, index))
    list->SetCurSel(index < 0 ? 0 : index, true);
  return Nothing();
}
GameValue LBClear(GameState *, const GameValue &idc) {
  if (CListBoxContainer *list = ListBox(idc)) list->ClearItems();
  else if (CListNBox *rows = ListNBox(idc)) rows->Clear();
  return Nothing();
}
GameValue LBDelete(GameState *, const GameValue &operand) {
  int32_t index = 0;
  // An index outside the list deletes nothing.
  if (CListBoxContainer *list = ListAndIndex<CListBoxContainer>(operand, ListBox, index)) list->DeleteString(index);
  return Nothing();
}
GameValue LBGetValue(GameState *, const GameValue &operand) {
  int32_t index = 0;
  const CListBoxContainer *list = ListAndIndex<CListBoxContainer>(operand, ListBox, index);
  // The stored integer is returned as a float, which holds every whole number only up to 16777216;
  // 16777217 would read as 16777216.
  return GameValue(list ? float(list->GetValue(index)) : 0.0f);
}
GameValue LBSetValue(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 3, 3);
  int32_t index = 0, value = 0;
  // Every element is checked and rounded before the list is looked up, so a bad value never leaves
  // a half-done change.
  if (!array || !NumbersFirst(*array, 3) || !Round((*array)[1], index) || !Round((*array)[2], value))
    return Nothing();
  if (CListBoxContainer *list = ListBox((*array)[0])) list->SetValue(index, value);
  return Nothing();
}

GameValue LNBGetCurSel(GameState *, const GameValue &idc) {
  const CListNBox *list = ListNBox(idc);
  return GameValue(list ? float(list->GetCurSel()) : -1.0f);
}
GameValue LNBSetCurSel(GameState *, const GameValue &operand) {
  int32_t row = 0;
  if (CListNBox *list = ListAndIndex<CListNBox>(operand, ListNBox, row)) list->SetCurSel(row);
  return Nothing();
}
GameValue LNBClear(GameState *, const GameValue &idc) {
  if (CListNBox *list = ListNBox(idc)) list->Clear();
  return Nothing();
}
GameValue LNBDeleteRow(GameState *, const GameValue &operand) {
  int32_t row = 0;
  CListNBox *list = ListAndIndex<CListNBox>(operand, ListNBox, row);
  // The row is tested here, before the deletion, so a row outside the table changes nothing: with
  // 3 rows, only 0 to 2 pass.
  if (!list || row < 0 || row >= list->GetRows()) return Nothing();
  list->DeleteRow(row);
  // With the last row gone no row can be current, so the selection is set to -1, the value
  // LNBGetCurSel also gives when there is no list.
  if (list->GetRows() == 0) list->SetCurSel(-1);
  return Nothing();
}
GameValue LNBAddColumn(GameState *, const GameValue &operand) {
  // The upper bound admits any length from two up; only the first two elements are read.
  const GameArrayType *array = ArrayOf(operand, 2, INT32_MAX);
  if (!array || !NumbersFirst(*array, 2)) return GameValue(-1.0f);
  CListNBox *list = ListNBox((*array)[0]);
  // Differs from a malformed operand: that gives -1, while a missing list gives the empty value.
  if (!list) return Nothing();
  list->AddColumn((*array)[1].GetScalar());
  // Read after the addition, so it is the index of the last column: a list that grows from 3
  // columns to 4 gives 3.
  return GameValue(float(list->GetColumnsCount() - 1));
}
GameValue LNBDeleteColumn(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 2, INT32_MAX);
  int32_t column = 0;
  if (!array || !NumbersFirst(*array, 2) || !Round((*array)[1], column)) return Nothing();
  if (CListNBox *list = ListNBox((*array)[0])) list->DeleteColumn(column);
  return Nothing();
}

namespace {
// The list and the cell of [idc, [row, column], ...]: the column defaults
// to the list's current one.
CListNBox *ListAndCell(const GameArrayType &array, int32_t &row, int32_t &column) {
  // Reads elements 0 and 1 without testing the size, so callers must pass an array of at least
  // two; both do so through ArrayOf.
  if (!IsNumber(array[0])) return nullptr;
  const GameArrayType *cell = ArrayOf(array[1], 1, 2);
  // All the cell's elements must be numbers before the first is rounded, so a cell such as [2,
  // "a"] is refused as a whole.
  if (!cell || !NumbersFirst(*cell, cell->Size()) || !Round((*cell)[0], row)) return nullptr;
  CListNBox *list = ListNBox(array[0]);
  if (!list) return nullptr;
  // Set first as the default and replaced only when the cell names a column. With column 1
  // current, [2] means row 2, column 1, and [2, 0] means row 2, column 0.
  column = list->GetCurCol();
  if (cell->Size() == 2 && !Round((*cell)[1], column)) return nullptr;
  return list;
}
} // namespace

GameValue LNBGetValue(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  int32_t row = 0, column = 0;
  const CListNBox *list = array ? ListAndCell(*array, row, column) : nullptr;
  // A cell outside the table reads 0.
  return GameValue(list ? float(list->GetValue(row, column)) : 0.0f);
}
GameValue LNBSetValue(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 3, 3);
  int32_t row = 0, column = 0, value = 0;
  // The value is checked here because ListAndCell looks only at the first two elements.
  if (!array || !IsNumber((*array)[2]) || !Round((*array)[2], value)) return Nothing();
  if (CListNBox *list = ListAndCell(*array, row, column)) list->SetValue(row, column, value);
  return Nothing();
}

GameValue SliderGetPosition(GameState *, const GameValue &idc) {
  const CSliderContainer *slider = Slider(idc);
  return GameValue(slider ? slider->GetThumbPos() : 0.0f);
}
GameValue SliderSetPosition(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  if (!array || !NumbersFirst(*array, 2)) return Nothing();
  // The position is passed on as the script gave it, without rounding, since a slider is not
  // limited to whole numbers.
  if (CSliderContainer *slider = Slider((*array)[0])) slider->SetThumbPos((*array)[1].GetScalar());
  return Nothing();
}
GameValue SliderSetRange(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 3, 3);
  if (!array || !NumbersFirst(*array, 3)) return Nothing();
  if (CSliderContainer *slider = Slider((*array)[0])) slider->SetRange((*array)[1].GetScalar(), (*array)[2].GetScalar());
  return Nothing();
}
GameValue SliderSetSpeed(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  const int size = array.Size();
  // Three or four elements are accepted; for any other size the error carries the actual size and
  // 4. This command reports its errors, where the other slider commands stay silent.
  if (size != 3 && size != 4) {
    if (state) state->SetError(EvalDim, size, 4);
    return Nothing();
  }
  // The order decides which error is reported: the fourth element is tested first. For ["a", 1, 1,
  // true] the error names the type of the boolean, not that of the string.
  for (int i : {3, 0, 1, 2}) {
    // With three elements the index 3 is skipped here, before the array is read.
    if (i >= size || IsNumber(array[i])) continue;
    if (state) state->TypeError(GameScalar, array[i].GetType());
    return Nothing();
  }
  // A three-element operand passes 0 as the last argument of SetSpeed.
  if (CSliderContainer *slider = Slider(array[0]))
    slider->SetSpeed(array[1].GetScalar(), array[2].GetScalar(), size == 4 ? array[3].GetScalar() : 0.0f);
  return Nothing();
}

namespace {

bool DlgIsText(const GameValue &value) { return value.GetType() == GameString; }

// The control of the idc when its type is one of the list.
IControl *DlgTypedControl(const GameValue &idc, std::initializer_list<int32_t> types) {
  // Needed before GetScalar, because CtrlGetText and ButtonGetAction pass their operand on without
  // a check.
  if (!IsNumber(idc)) return nullptr;
  IControl *control = GetUserDialogCtrl(idc.GetScalar());
  if (!control) return nullptr;
  for (int32_t type : types)
    if (control->GetType() == type) return control;
  return nullptr;
}
// Buttons and active texts are in both lists. Statics and edits have a text but no action here,
// and shortcut and X buttons have an action but are not reached by the text commands.
constexpr std::initializer_list<int32_t> DlgTextTypes = {CTStatic, CTButton, CTEdit, CTActiveText};
constexpr std::initializer_list<int32_t> DlgActionTypes = {CTButton, CTActiveText, CTShortcutButton, CTXButton};

// [idc, text] with exactly those types: the control and the text.
IControl *DlgTextPair(const GameValue &operand, std::initializer_list<int32_t> types, RString &text) {
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  if (!array || !IsNumber((*array)[0]) || !DlgIsText((*array)[1])) return nullptr;
  // Written before the control is looked up, so it can be filled even though null is returned.
  // Callers use the text only with a non-null result.
  text = (*array)[1].GetString();
  return DlgTypedControl((*array)[0], types);
}

// The text a control of the text commands holds, reached through its text
// container.
ITextContainer *DlgTextHolder(IControl *control) { return dynamic_cast<ITextContainer *>(control); }
// The action of a control of the action commands.
IControlAction *DlgActionControl(IControl *control) { return dynamic_cast<IControlAction *>(control); }

// Turns a string without data into "", so callers can pass a default RString for a missing control
// and the script still gets a string.
GameValue DlgText(const RString &text) { return GameValue(text.Data() ? text : RString("")); }

// The cell [row] or [row, column] of a list with columns; a missing column
// is the list's current one.
bool DlgCell(const CListNBox &table, const GameValue &cell, int32_t &row, int32_t &column) {
  const GameArrayType *array = ArrayOf(cell, 1, 2);
  if (!array || !NumbersFirst(*array, array->Size()) || !Round((*array)[0], row)) return false;
  column = table.GetCurCol();
  // With one element the short circuit keeps the current column. If the second element cannot be
  // rounded the cell is refused, and the caller must not use row or column.
  return array->Size() == 1 || Round((*array)[1], column);
}

// [idc, cell, text] of a list with columns.
CListNBox *DlgCellText(const GameValue &operand, int32_t &row, int32_t &column, RString &text) {
  const GameArrayType *array = ArrayOf(operand, 3, 3);
  if (!array || !IsNumber((*array)[0]) || !DlgIsText((*array)[2])) return nullptr;
  CListNBox *table = ListNBox((*array)[0]);
  // The table has to be found before the cell is read, because a cell without a column takes the
  // table's current one.
  if (!table || !DlgCell(*table, (*array)[1], row, column)) return nullptr;
  text = (*array)[2].GetString();
  return table;
}

// Gives a script array of exactly two numbers. A missing slider reads as [0, 0], so a script can
// index both elements in either case.
GameValue DlgPair(float a, float b) {
  GameArrayType array;
  array.Add(GameValue(a));
  array.Add(GameValue(b));
  return GameValue(array);
}

} // namespace

GameValue DialogCreate(GameState *, const GameValue &name) {
  // Looked up before anything is changed: an unknown class gives false and leaves the open dialogs
  // alone.
  ParamEntryPtr cls = FindResourceClass(name.GetString());
  if (!cls || !GWorld) return GameValue(false);
  // Decides where the new dialog goes: with one open it becomes the child of the innermost,
  // otherwise it becomes the world's user dialog.
  if (auto *innermost = dynamic_cast<Display *>(GetUserDialogContainer())) {
    // A plain Display, because its parent holds it; UserDisplay's Destroy would take away the
    // world's whole user dialog instead of this child. The Ref keeps it alive while it loads.
    Ref<Display> child = new Display();
    child->LoadDisplayResource(cls.GetPointer());
    innermost->SetChild(child);
    return GameValue(true);
  }
  Ref<UserDisplay> display = new UserDisplay();
  // The controls are loaded before the world gets the display, so it is not installed half built.
  display->LoadDisplayResource(cls.GetPointer());
  GWorld->SetUserDialog(display);
  return GameValue(true);
}

GameValue CtrlGetText(GameState *, const GameValue &idc) {
  // Each step accepts null: no control or one of a wrong type gives a null holder, which then
  // reads as "".
  const ITextContainer *holder = DlgTextHolder(DlgTypedControl(idc, DlgTextTypes));
  return DlgText(holder ? holder->GetText() : RString());
}

GameValue CtrlSetText(GameState *, const GameValue &operand) {
  RString text;
  if (ITextContainer *holder = DlgTextHolder(DlgTextPair(operand, DlgTextTypes, text))) holder->SetText(text);
  return Nothing();
}

GameValue ButtonGetAction(GameState *, const GameValue &idc) {
  const IControlAction *control = DlgActionControl(DlgTypedControl(idc, DlgActionTypes));
  return DlgText(control ? control->GetAction() : RString());
}

GameValue ButtonSetAction(GameState *, const GameValue &operand) {
  RString text;
  if (IControlAction *control = DlgActionControl(DlgTextPair(operand, DlgActionTypes, text))) control->SetAction(text);
  return Nothing();
}

GameValue LBAdd(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  if (!array || !IsNumber((*array)[0]) || !DlgIsText((*array)[1])) return GameValue(0.0f);
  // The result is the index of the new item. An operand of the wrong shape or an idc without a
  // list gives 0.
  if (CListBoxContainer *list = ListBox((*array)[0])) return GameValue(float(list->AddString((*array)[1].GetString())));
  if (CListNBox *table = ListNBox((*array)[0])) {
    // A row whose first cell holds the text.
    const int row = table->AddRow();
    table->SetText(row, 0, (*array)[1].GetString());
    return GameValue(float(row));
  }
  return GameValue(0.0f);
}

GameValue LBSetData(GameState *, const GameValue &operand) {
  const GameArrayType *array = ArrayOf(operand, 3, 3);
  int32_t row = 0;
  // The two numbers are checked before rounding, and the text must be a string; any mismatch
  // leaves the item's data as it was.
  if (!array || !NumbersFirst(*array, 2) || !DlgIsText((*array)[2]) || !Round((*array)[1], row)) return Nothing();
  if (CListBoxContainer *list = ListBox((*array)[0])) list->SetData(row, (*array)[2].GetString());
  return Nothing();
}

GameValue LBGetColor(GameState *, const GameValue &operand) {
  int32_t row = 0;
  CListBoxContainer *list = ListAndIndex(operand, ListBox, row);
  // Stays empty when no list is found, so a script gets [] and not a made-up colour.
  GameArrayType color;
  if (list) PackedColorToArray(color, list->GetFtColor(row));
  return GameValue(color);
}

GameValue LNBGetColor(GameState *, const GameValue &operand) {
  GameArrayType color;
  const GameArrayType *array = ArrayOf(operand, 2, 2);
  if (!array || !IsNumber((*array)[0])) return GameValue(color);
  const CListNBox *table = ListNBox((*array)[0]);
  int32_t row = 0, column = 0;
  // The table is tested first because DlgCell takes it by reference. A cell that cannot be read
  // leaves the colour as [].
  if (table && DlgCell(*table, (*array)[1], row, column)) PackedColorToArray(color, table->GetFtColor(row, column));
  return GameValue(color);
}

GameValue LNBSetText(GameState *, const GameValue &operand) {
  int32_t row = 0, column = 0;
  RString text;
  if (CListNBox *table = DlgCellText(operand, row, column, text)) table->SetText(row, column, text);
  return Nothing();
}

GameValue LNBSetData(GameState *, const GameValue &operand) {
  int32_t row = 0, column = 0;
  RString text;
  if (CListNBox *table = DlgCellText(operand, row, column, text)) table->SetData(row, column, text);
  return Nothing();
}

GameValue SliderGetRange(GameState *, const GameValue &idc) {
  const CSliderContainer *slider = Slider(idc);
  return slider ? DlgPair(slider->GetMinimum(), slider->GetMaximum()) : DlgPair(0, 0);
}

GameValue SliderGetSpeed(GameState *, const GameValue &idc) {
  const CSliderContainer *slider = Slider(idc);
  // The two steps only; the optional fourth element of SliderSetSpeed is not part of the result.
  return slider ? DlgPair(slider->GetLineStep(), slider->GetPageStep()) : DlgPair(0, 0);
}

// ---- DISPLAY values ----

GameValue UIDisplayIsNull(GameState *, const GameValue &display) { return GameValue(GetValueDisplay(display) == nullptr); }

GameValue UIDisplayCmpE(GameState *, const GameValue &a, const GameValue &b) {
  const Display *first = GetValueDisplay(a);
  // A null display equals nothing, not even another null one, so comparing two null displays gives
  // false here and true in UIDisplayCmpNE.
  return GameValue(first && first == GetValueDisplay(b));
}

GameValue UIDisplayCmpNE(GameState *, const GameValue &a, const GameValue &b) {
  const Display *first = GetValueDisplay(a);
  // The exact negation of UIDisplayCmpE, null operands included; a change to one has to be made in
  // the other.
  return GameValue(!first || first != GetValueDisplay(b));
}

GameValue UIDisplayClose(GameState *, const GameValue &display, const GameValue &code) {
  // Shares the first-close rule with DialogClose but ends the display given, not the innermost
  // one.
  return CloseWith(GetValueDisplay(display), code);
}

// ---- the safe zone ----

GameValue SafeZoneX(GameState *) {
  SafeZone zone;
  if (!ReadSafeZone(zone)) return GameValue(NoSafeZone);
  // The left border lies outside the 2D area, whose own width is 1, hence the minus sign: a ratio
  // of 1 and a border of 0.1 give -0.1.
  const float x = -zone.r * zone.left;
  // For a split screen the edge moves right by a third of the full width, to the middle third.
  // With a ratio of 1 and a border of 0.1 the width is 1.2, so x is -0.1 + 0.4 = 0.3.
  return GameValue(zone.split ? x + (2 * zone.r * zone.left + 1) / 3 : x);
}
GameValue SafeZoneW(GameState *) {
  SafeZone zone;
  if (!ReadSafeZone(zone)) return GameValue(NoSafeZone);
  // The 2D area's width of 1 plus the same border on both sides. The example of SafeZoneX gives
  // 1.2, or 0.4 when split, so the middle third runs from 0.3 to 0.7 and stays centred on 0.5.
  const float w = 2 * zone.r * zone.left + 1;
  return GameValue(zone.split ? w / 3 : w);
}
GameValue SafeZoneY(GameState *) {
  SafeZone zone;
  // The vertical pair ignores the split, since the screen is divided only across its width. A
  // ratio of 1 and a top border of 0.05 give -0.05 here and a height of 1.1 in SafeZoneH.
  return GameValue(ReadSafeZone(zone) ? -zone.rh * zone.top : NoSafeZone);
}
GameValue SafeZoneH(GameState *) {
  SafeZone zone;
  return GameValue(ReadSafeZone(zone) ? 2 * zone.rh * zone.top + 1 : NoSafeZone);
}
GameValue SafeZoneXAbs(GameState *) {
  SafeZone zone;
  // The left edge of the whole screen, without the shift to the middle third; without a split it
  // equals SafeZoneX.
  return GameValue(ReadSafeZone(zone) ? -zone.r * zone.left : NoSafeZone);
}
GameValue SafeZoneWAbs(GameState *) {
  SafeZone zone;
  // The undivided width: 1.2 for a ratio of 1 and a border of 0.1, where SafeZoneW gives 0.4 on a
  // split screen.
  return GameValue(ReadSafeZone(zone) ? 2 * zone.r * zone.left + 1 : NoSafeZone);
}
