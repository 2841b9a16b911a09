// The key configuration: the key list with its collision marks, the
// configuration display and the capture dialog of one action.
#include "lib/Ui/keyConfig.hpp"

#include <algorithm>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/systemCursor.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/controllerConfig.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/world.hpp"

namespace {

// GetKeys answers by reference, so an invalid action needs an array that outlives the call; this
// empty one lives as long as the program.
const AutoArray<int32_t> &KeyConfigNoKeys() {
  static const AutoArray<int32_t> none;
  return none;
}

RString KeyConfigActionName(int32_t action) {
  if (!IsUserActionIndex(action)) return RString();
  return LocalizeStringByName(UserActionTable()[action].stringId.Data());
}

// Answers the first match or -1. It serves the key tables, where the values are codes, and the row
// table, where they are actions.
int KeyConfigFind(const AutoArray<int32_t> &codes, int32_t code) {
  for (int i = 0; i < codes.Size(); ++i)
    if (codes[i] == code) return i;
  return -1;
}

// Null for a null control or one that is no list box container, so whatever is kept from it is
// tested before use.
CListBoxContainer *KeyConfigList(IControl *control) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control));
}

// The codes of the input families that cannot be pressed in the dialog:
// the left button and its double click, Left Ctrl, the mouse movements,
// the head-tracker axes and three combinations with Left Ctrl.
constexpr int32_t KeyConfigSpecialCodes[] = {
    0x10000,  0x10100,  0x1D,     0x100000, 0x100001, 0x100002, 0x100003, 0x100004, 0x100005, 0x80000,
    0x80001,  0x80002,  0x80003,  0x80004,  0x80005,  0x80006,  0x80007,  0x80008,  0x80009,  0x8000A,
    0x8000B,  0x1D110000, 0x1D110081, 0x1D110002,
};

constexpr int32_t KeyConfigTrackerBase = 0x80000;
constexpr int32_t KeyConfigRightHold = 0x10001, KeyConfigRightClick = 0x10081, KeyConfigRightDouble = 0x10101;
constexpr int32_t KeyConfigCombination = 0x1000000;
// The smallest deflection that captures an axis.
constexpr float KeyConfigAxisThreshold = 0.4f;

// The armed half-axis deflected most beyond the threshold (0 .. count - 1
// the positive halves, count .. 2 count - 1 the negative ones); -1 for none.
int32_t KeyConfigStrongestHalf(const float *axes, const bool *armed, int32_t count) {
  // The comparison is strict, so a tie stays with the lower axis, and an unarmed half does not
  // raise the bar for the others. With axes {0.5, -0.7}, count 2 and everything armed, axis 0
  // gives half 0, then axis 1 gives half 1 + 2 = 3 with the larger size, and 3 is answered.
  int32_t best = -1;
  float deflection = KeyConfigAxisThreshold;
  for (int32_t n = 0; n < count; ++n) {
    const float value = axes[n];
    const int32_t half = value >= 0 ? n : n + count;
    const float size = value >= 0 ? value : -value;
    if (size > deflection && armed[half]) best = half, deflection = size;
  }
  return best;
}

} // namespace

// The capture dialog refuses these codes only when they are pressed alone; with another key held
// they can still become part of a combination.
bool IsKeyReserved(int32_t code) {
  return (code >= 1 && code <= 11) || (code >= 0x3B && code <= 0x44) || code == 0x57 || code == 0x58;
}

// ---- C2DKeys ----

C2DKeys::C2DKeys(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CListBox(parent, idc, cls), _collisionColor(Color(1, 0, 0, 1)), _unavailableColor(Color(0.3f, 0.3f, 0.3f, 1)) {
  ListReadColor(cls, "collisionColor", _collisionColor);
  ListReadColor(cls, "disabledKeyColor", _unavailableColor);
  // Both widths are fractions of the whole control's width, not of the row being drawn; DrawItem
  // multiplies them by GetPosition().w.
  if (ParamEntryPtr width = cls.FindEntry("mainCollumW")) _nameWidth = width->GetFloat();
  if (ParamEntryPtr width = cls.FindEntry("secndCollumW")) _inputsWidth = width->GetFloat();
}

C2DKeys::~C2DKeys() { DestroyKeyTables(); }

void C2DKeys::DestroyKeyTables() {
  for (int action = UserActionCount - 1; action >= 0; --action) _flags[action].Clear();
  for (int action = UserActionCount - 1; action >= 0; --action) _keys[action].Clear();
}

// The reference is to the live table and changes with the next toggle or removal; a caller that
// edits the same action while reading it must work from a copy.
const AutoArray<int32_t> &C2DKeys::GetKeys(int32_t action) const {
  return IsUserActionIndex(action) ? _keys[action] : KeyConfigNoKeys();
}

bool C2DKeys::GetCollisionFlag(int32_t action, int position) const {
  return IsUserActionIndex(action) && position >= 0 && position < _flags[action].Size() && _flags[action][position];
}

// _flags[action] runs parallel to _keys[action]: every add or delete is done to both at the same
// position. The new flag starts at 0, and UpdateCollisions then sets it. That call is needed after
// a removal too, since a key of another action may have lost the partner it collided with.
void C2DKeys::ToggleKey(int32_t action, int32_t code) {
  if (!IsUserActionIndex(action)) return;
  const int at = KeyConfigFind(_keys[action], code);
  if (at >= 0) {
    _keys[action].Delete(at);
    _flags[action].Delete(at);
  } else {
    _keys[action].Add(code);
    _flags[action].Add(0);
  }
  UpdateCollisions(code);
}

// Unlike ToggleKey this never adds: a code the action does not have changes nothing, so it can be
// called without asking first.
void C2DKeys::RemoveKey(int32_t action, int32_t code) {
  if (!IsUserActionIndex(action)) return;
  const int at = KeyConfigFind(_keys[action], code);
  if (at < 0) return;
  _keys[action].Delete(at);
  _flags[action].Delete(at);
  UpdateCollisions(code);
}

void C2DKeys::RemoveLastKey(int32_t action) {
  if (!IsUserActionIndex(action) || _keys[action].Size() == 0) return;
  const int last = _keys[action].Size() - 1;
  // Read before the deletion, because UpdateCollisions needs the code after it has left the table.
  const int32_t code = _keys[action][last];
  _keys[action].Delete(last);
  _flags[action].Delete(last);
  UpdateCollisions(code);
}

void C2DKeys::SetKeys(int32_t action, const AutoArray<int32_t> &codes) {
  if (!IsUserActionIndex(action)) return;
  // The codes may be this action's own table: toggle from a copy.
  const AutoArray<int32_t> wanted = codes;
  while (_keys[action].Size() > 0) RemoveLastKey(action);
  // Toggling rebuilds the flags along with the keys. A code that stands in the list twice is added
  // by its first entry and taken out again by the second.
  for (int32_t code : wanted) ToggleKey(action, code);
}

// Two passes are needed: marks depend on the keys of all actions, so every table is filled, with a
// zero flag for each key, before the first comparison. Run in one pass, an action would be
// compared with tables that still hold old keys.
void C2DKeys::CopyMapping(const Input &input) {
  for (int32_t action = 0; action < UserActionCount; ++action) {
    _keys[action] = input.GetActionKeys(action);
    _flags[action].Clear();
    for (int i = 0; i < _keys[action].Size(); ++i) _flags[action].Add(0);
  }
  for (int32_t action = 0; action < UserActionCount; ++action)
    for (int32_t code : AutoArray<int32_t>(_keys[action])) UpdateCollisions(code);
}

// Recomputes the marks around one code: collects each key of any action that overlaps it, clears
// their flags, then marks both sides of each pair that really collides. Keys that do not overlap
// the code keep their flags, so it has to be called for each code that is added or removed.
void C2DKeys::UpdateCollisions(int32_t code) {
  struct Entry {
    int32_t action;
    int position;
  };
  AutoArray<Entry> entries;
  for (int32_t action = 0; action < UserActionCount; ++action)
    for (int i = 0; i < _keys[action].Size(); ++i)
      if (KeysOverlap(_keys[action][i], code)) {
        // Positions stay valid to the end of the function, since only flags are changed below,
        // never the key tables.
        entries.Add({action, i});
        _flags[action][i] = 0;
      }
  const Input &input = GInput();
  for (int a = 0; a < entries.Size(); ++a)
    for (int b = a + 1; b < entries.Size(); ++b) {
      const Entry &first = entries[a], &second = entries[b];
      // Two keys of the same action never count as a collision, and Input decides which pairs of
      // different actions may be bound alike.
      if (first.action == second.action || !input.ActionsMayCollide(first.action, second.action)) continue;
      // Both keys overlap the code, but that alone does not make them overlap each other, so the
      // pair is tested itself.
      if (!KeysOverlap(_keys[first.action][first.position], _keys[second.action][second.position])) continue;
      _flags[first.action][first.position] = 1;
      _flags[second.action][second.position] = 1;
    }
}

// Reads the stored mark of the action's first key that overlaps the code; nothing is computed
// here, so the marks must be up to date. The code need not be equal to a key of the action.
bool C2DKeys::IsColliding(int32_t action, int32_t code) const {
  if (!IsUserActionIndex(action)) return false;
  for (int i = 0; i < _keys[action].Size(); ++i)
    if (KeysOverlap(_keys[action][i], code)) return _flags[action][i] != 0;
  return false;
}

// Names the first colliding action in table order and adds ",..." when there are more. If actions
// 4 and 9 both collide with the code, the text is the name of action 4 followed by ",...". Empty
// when nothing collides.
RString C2DKeys::GetCollisionText(int32_t action, int32_t code) const {
  if (!IsColliding(action, code)) return RString();
  const int32_t first = FindCollidingAction(action, code);
  if (first < 0) return RString();
  int count = 0;
  const Input &input = GInput();
  for (int32_t other = 0; other < UserActionCount; ++other) {
    if (other == action || !input.ActionsMayCollide(action, other)) continue;
    for (int32_t bound : _keys[other])
      if (KeysOverlap(bound, code)) {
        ++count;
        // Counts an action once, however many of its keys overlap the code.
        break;
      }
  }
  const RString name = KeyConfigActionName(first);
  if (count < 2) return name;
  return RString((std::string(name.Data() ? name.Data() : "") + ",...").c_str());
}

int32_t C2DKeys::FindCollidingAction(int32_t action, int32_t code) const {
  if (!IsColliding(action, code)) return -1;
  const Input &input = GInput();
  for (int32_t other = 0; other < UserActionCount; ++other) {
    if (other == action || !input.ActionsMayCollide(action, other)) continue;
    for (int32_t bound : _keys[other])
      if (KeysOverlap(bound, code)) return other;
  }
  return -1;
}

// Keeps a copy, so the group's array need not outlive the list. Null means no table, which is not
// the same as an empty one: GetRowAction and FindActionRow answer differently for the two.
void C2DKeys::SetRowTable(const AutoArray<int32_t> *actions) {
  _hasRowTable = actions != nullptr;
  _rowTable = actions ? *actions : AutoArray<int32_t>();
}

// Without a table every row answers action 0; with one, a row outside it answers -1, which callers
// turn away with IsUserActionIndex.
int32_t C2DKeys::GetRowAction(int row) const {
  if (!_hasRowTable) return 0;
  return row >= 0 && row < _rowTable.Size() ? _rowTable[row] : -1;
}

// The answer -1 tells SwitchAction to step through all actions instead of the rows of the shown
// group.
int C2DKeys::FindActionRow(int32_t action) const {
  if (!_hasRowTable) return -1;
  return KeyConfigFind(_rowTable, action);
}

void C2DKeys::DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) {
  const float width = GetPosition().w;
  const float right = rect.x + rect.w;
  Rect nameCell = rect;
  nameCell.w = std::min(width * _nameWidth, rect.w);
  Rect inputsCell = rect;
  inputsCell.x = rect.x + width * _nameWidth;
  // The lower bound of 0 keeps the width from going negative when the row is narrower than the
  // name column.
  inputsCell.w = std::max(0.0f, std::min(width * _inputsWidth, right - inputsCell.x));
  // The highlight covers the cell chosen; the row's text colour comes with
  // it.
  const Rect &highlight = _cell == CellName ? nameCell : _cell == CellInputs ? inputsCell : rect;
  const PackedColor textColor = DrawRowSelection(viewport, alpha, row, selected, top, highlight);
  DrawRowText(viewport, GetText(row), textColor, nameCell.x, top, nameCell, 0);

  const int32_t action = GetRowAction(row);
  if (!IsUserActionIndex(action)) return;
  TextDrawAttr attr;
  attr.font = GetFont();
  attr.size = GetSizeEx() * GetScale();
  // Centres the text in the row: with a row height of 0.05, a text size of 0.03 and scale 1 it
  // starts 0.01 below the top.
  const float y = top + (GetRowHeight() - GetSizeEx()) * GetScale() * 0.5f;
  const Rect2D clip(inputsCell.x, rect.y, inputsCell.w, rect.h);
  float x = inputsCell.x + 0.008f;
  // Each piece moves x on by its own measured width, so that neighbouring pieces can have
  // different colours and still read as one line.
  auto draw = [&](const std::string &text, PackedColor color) {
    attr.color = color;
    viewport->DrawText(Point2DFloat(x, y), clip, attr, color, text.c_str());
    x += viewport->GetTextWidth(attr, text.c_str());
  };
  const AutoArray<int32_t> &codes = _keys[action];
  for (int i = 0; i < codes.Size(); ++i) {
    if (i > 0) draw(", ", textColor);
    const RString name = FormatKeyName(codes[i]);
    PackedColor color = textColor;
    // An unavailable key is shown as such even when it also collides. These two colours come
    // straight from the configuration, so the list's alpha is applied to them here.
    if (IsKeyUnavailable(codes[i])) color = _unavailableColor.ModAlpha(alpha);
    else if (_flags[action][i]) color = _collisionColor.ModAlpha(alpha);
    draw("\"" + std::string(name.Data() ? name.Data() : "") + "\"", color);
  }
}

// While the base list handles the key the flag is up, and DisplayConfigure::OnLBSelChanged then
// opens no capture dialog for a selection that was only moved by the keyboard. The former value is
// put back rather than false, so that a call inside an already flagged stretch does not end it
// early.
bool C2DKeys::OnKeyDown(int32_t key) {
  const bool before = _handlingKey;
  _handlingKey = true;
  const bool handled = CListBox::OnKeyDown(key);
  _handlingKey = before;
  return handled;
}

// ---- DisplayConfigure ----

DisplayConfigure::DisplayConfigure(Display *, bool enableSimulation) {
  LoadDisplayResource("RscDisplayConfigure");
  // After the resource, which may set the switch.
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  Input &input = GInput();
  // These four settings are written straight into Input while the display is open, so their old
  // values are kept for OnDestroy to put back. The keys need no such copy: they are edited in the
  // C2DKeys tables and reach Input only on acceptance.
  _savedRevMouse = input.revMouse;
  _savedButtonsSwapped = input.mouseButtonsSwapped;
  _savedSensitivityX = input.mouseSensitivityX;
  _savedSensitivityY = input.mouseSensitivityY;
  ShowButtonsText();
  FillGroupList();
  if (GJoysticks().Size() > 0) {
    ParamFile profile;
    if (ParseUserParams(profile)) input.LoadSettings(profile);
  }
  ShowGroup();
}

// Puts a C2DKeys in place of the plain list for the key control and prepares the sliders and lists
// from the current Input values. The pointers kept here stay null when the resource lacks the
// control or gives it another type, which the other methods allow for.
Control *DisplayConfigure::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc == IDCKeys) {
    if (type != CTListBox) return nullptr;
    _keys = new C2DKeys(this, idc, cls);
    // Every action in table order; a group shown later replaces the rows.
    _keys->SetHandlingKey(true);
    for (int32_t action = 0; action < UserActionCount; ++action) _keys->AddString(KeyConfigActionName(action));
    _keys->CopyMapping(GInput());
    // Done with the handling flag up, since a selection change seen without it would be taken as a
    // choice of the user and open the capture dialog.
    _keys->SetCurSel(0, false);
    _keys->SetHandlingKey(false);
    return _keys;
  }
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  switch (idc) {
  case IDCSensitivityX:
  case IDCSensitivityY:
    if (CSliderContainer *slider = GetSliderContainer(control)) {
      slider->SetRange(0.2f, 2.0f);
      slider->SetSpeed(0.02f, 0.15f, 0);
      slider->SetThumbPos(idc == IDCSensitivityX ? GInput().mouseSensitivityX : GInput().mouseSensitivityY);
    }
    break;
  case IDCYAxis:
    // A plain or a console list box; no other kind of list.
    _yAxis = type == CTListBox || type == CTXListBox ? KeyConfigList(control) : nullptr;
    if (_yAxis) {
      // The order of the two rows matters: OnLBSelChanged takes row 0 as reversed, and the
      // defaults button selects row 1 for normal.
      _yAxis->AddString(LocalizeStringByName("STR_CONFIG_YREVERSED"));
      _yAxis->AddString(LocalizeStringByName("STR_CONFIG_YNORMAL"));
      _yAxis->SetCurSel(GInput().revMouse ? 0 : 1, false);
    }
    break;
  case IDCGroups: _groups = KeyConfigList(control); break;
  default: break;
  }
  return control;
}

void DisplayConfigure::ShowButtonsText() {
  if (ITextContainer *text = GetTextContainer(GetCtrl(IDCButtons)))
    text->SetText(LocalizeStringByName(GInput().mouseButtonsSwapped ? "STR_RIGHT_BUTTON" : "STR_LEFT_BUTTON"));
}

// Rows follow the order of keyGroups, because ShowGroup uses the selected row as the index into
// that array.
void DisplayConfigure::FillGroupList() {
  if (!_groups) return;
  _groups->Clear();
  for (const KeyGroup &group : GInput().keyGroups) _groups->AddString(group.name);
  _groups->SetCurSel(0, false);
}

// Does nothing when the selected group is already shown, which keeps the row and scroll state of
// the key list. A group without actions, or no selection, leaves the list empty.
void DisplayConfigure::ShowGroup() {
  if (!_groups || !_keys) return;
  const int selected = _groups->GetCurSel();
  if (selected == _shownGroup) return;
  _keys->SetHandlingKey(true);
  _keys->Clear();
  _shownGroup = selected;
  const AutoArray<KeyGroup> &groups = GInput().keyGroups;
  if (selected >= 0 && selected < groups.Size() && groups[selected].actions.Size() > 0) {
    const KeyGroup &group = groups[selected];
    _keys->SetRowTable(&group.actions);
    // Rows are added in the order of the row table set just above, so that row n of the list is
    // the action GetRowAction(n) answers.
    for (int32_t action : group.actions) _keys->AddString(KeyConfigActionName(action));
    _keys->SetCurSel(0, false);
  }
  _keys->SetHandlingKey(false);
}

// The dialog that is open goes first, also when the action turns out to be invalid and no new one
// follows. The last argument says that the number is an action and not a row of the list.
void DisplayConfigure::OpenActionDialog(int32_t action) {
  SetChild(nullptr);
  if (!_keys || !IsUserActionIndex(action)) return;
  SetChild(new DisplayConfigureAction(this, _keys, action, GetEnableSimulation(), true));
}

// The defaults button changes the keys only in the C2DKeys tables but the other settings in Input
// at once; leaving the display without accepting undoes both.
void DisplayConfigure::OnButtonClicked(int32_t idc) {
  Input &input = GInput();
  switch (idc) {
  case IDCDefaults:
    if (_keys)
      for (int32_t action = 0; action < UserActionCount; ++action) _keys->SetKeys(action, input.GetDefaultKeys(action));
    input.revMouse = false;
    if (_yAxis && _yAxis->GetSize() > 1) _yAxis->SetCurSel(1, false);
    // The system's own swap is the primary button's place: the switch
    // shows the left button whichever the system says.
    input.mouseButtonsSwapped = Platform::MouseButtonsSwapped();
    if (ITextContainer *text = GetTextContainer(GetCtrl(IDCButtons))) text->SetText(LocalizeStringByName("STR_LEFT_BUTTON"));
    input.mouseSensitivityX = input.mouseSensitivityY = 1.0f;
    for (int32_t slider : {IDCSensitivityX, IDCSensitivityY})
      if (CSliderContainer *container = GetSliderContainer(GetCtrl(slider))) container->SetThumbPos(1.0f);
    return;
  case IDCControllers:
    SetChild(new DisplayConfigureControllers(this, _keys, GetEnableSimulation()));
    return;
  case IDCButtons:
    input.mouseButtonsSwapped = !input.mouseButtonsSwapped;
    ShowButtonsText();
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayConfigure::OnLBSelChanged(IControl *control, int32_t index) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc == IDCKeys) {
    // A selection moved by code or by the keyboard arrives with the handling flag up and must not
    // open the dialog.
    if (index < 0 || !_keys || _keys->IsHandlingKey()) return;
    // A row of a group that names no action (or more actions than exist)
    // opens nothing.
    const int32_t action = DisplayConfigureAction::ActionOf(_keys, index, false);
    if (!IsUserActionIndex(action)) return;
    // The row is passed on, not the action; the dialog's constructor turns it into the same action
    // through ActionOf.
    SetChild(new DisplayConfigureAction(this, _keys, index, GetEnableSimulation(), false));
  } else if (idc == IDCYAxis) {
    GInput().revMouse = index == 0;
  } else if (idc == IDCGroups) {
    ShowGroup();
    // The focus goes to the key list, so that the keyboard works on the group just chosen.
    FocusCtrl(IDCKeys);
  }
}

void DisplayConfigure::OnSliderPosChanged(IControl *control, float position) {
  const int32_t idc = control ? control->GetIDC() : -1;
  if (idc == IDCSensitivityX) GInput().mouseSensitivityX = position;
  else if (idc == IDCSensitivityY) GInput().mouseSensitivityY = position;
}

void DisplayConfigure::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The controllers dialog's changes are saved whatever its exit code, and apart from this
  // display's own accept or cancel.
  if (idd == ControllersIDD) GJoysticks().SaveSettings();
  Display::OnChildDestroyed(idd, exitCode);
}

void DisplayConfigure::OnDestroy() {
  Display::OnDestroy();
  Input &input = GInput();
  // Exit code 1 is the acceptance. Any other code puts back the four saved settings and drops the
  // edited keys, which have not reached Input yet.
  if (GetExitCode() != 1) {
    input.revMouse = _savedRevMouse;
    input.mouseButtonsSwapped = _savedButtonsSwapped;
    input.mouseSensitivityX = _savedSensitivityX;
    input.mouseSensitivityY = _savedSensitivityY;
    return;
  }
  if (_keys)
    for (int32_t action = 0; action < UserActionCount; ++action) input.SetActionKeys(action, _keys->GetKeys(action));
  ParamFile profile;
  // If the profile cannot be read the new settings still hold in Input for this run, but nothing
  // is written.
  if (!ParseUserParams(profile)) return;
  input.SaveSettings(profile);
  if (profile.SaveToOwnName() != LSOK) LogReportLine("Cannot save the user profile %s", GetCurrentUserParamsPath().Data());
}

// ---- DisplayConfigureAction ----

int32_t DisplayConfigureAction::ActionOf(const C2DKeys *keys, int32_t index, bool isAction) {
  // Answers a valid action or -1, so that ValidAction and the callers have one value to test. It
  // is static because it is needed before a dialog exists: OnLBSelChanged asks it whether to open
  // one, and the constructor uses it in its initializer list.
  const int32_t action = isAction ? index : keys ? keys->GetRowAction(index) : 0;
  return IsUserActionIndex(action) ? action : -1;
}

DisplayConfigureAction::DisplayConfigureAction(DisplayConfigure *parent, C2DKeys *keys, int32_t index,
                                               bool enableSimulation, bool isAction)
    : _parent(parent), _keys(keys), _action(ActionOf(keys, index, isAction)),
      _disabledColor(Color(0.3f, 0.3f, 0.3f, 1)) {
  LoadDisplayResource("RscDisplayConfigureAction");
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (ITextContainer *title = GetTextContainer(GetCtrl(IDCTitle))) {
    // The title's own text is the format, so it is copied out before SetText replaces it.
    const RString format = title->GetText();
    title->SetText(FillTextFormat(format.Data() ? format.Data() : "", {KeyConfigActionName(_action).Data()}));
  }
  _list = KeyConfigList(GetCtrl(IDCKeyList));
  if (ValidAction()) {
    // A copy of the keys as they were when the dialog opened, which Restore toggles back in.
    _opening = _keys->GetKeys(_action);
    if (_list)
      for (int32_t code : _opening) AddKeyRow(code);
  }
  _special = KeyConfigList(GetCtrl(IDCSpecial));
  if (_special) {
    const bool tracker = GHeadTracker().IsPresent() && GHeadTracker().IsEnabled();
    for (int32_t code : KeyConfigSpecialCodes) {
      // The mask leaves the input family: 0x80005 gives 0x80000 and is skipped without an enabled
      // head tracker, while 0x100005 gives 0x100000 and stays.
      if ((code & 0xFFFF0000) == KeyConfigTrackerBase && !tracker) continue;
      _special->SetValue(_special->AddString(FormatKeyName(code)), code);
    }
  }
}

Control *DisplayConfigureAction::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IDCKeyList && control) {
    ListReadColor(cls, "colorText", _textColor);
    ListReadColor(cls, "collisionColor", _collisionColor);
    ListReadColor(cls, "disabledKeyColor", _disabledColor);
  }
  return control;
}

// Call it after the code is in the C2DKeys table: the collision mark and text are read from there.
// The code is kept as the row's value, by which the removal, double-click and drop handlers find
// it again.
void DisplayConfigureAction::AddKeyRow(int32_t code) {
  if (!_list) return;
  const bool colliding = ValidAction() && _keys->IsColliding(_action, code);
  std::string text = FormatKeyName(code).Data() ? FormatKeyName(code).Data() : "";
  if (colliding) text += std::string(" [") + _keys->GetCollisionText(_action, code).Data() + "]";
  const int row = _list->AddString(RString(text.c_str()));
  _list->SetValue(row, code);
  const PackedColor color = IsKeyUnavailable(code) ? _disabledColor : colliding ? _collisionColor : _textColor;
  // The selected colour is the same as the normal one, so a marked row stays recognisable under
  // the selection.
  _list->SetFtColor(row, color);
  _list->SetSelColor(row, color);
}

bool DisplayConfigureAction::RemoveKeyRow(int32_t code) {
  if (!_list) return false;
  for (int row = 0; row < _list->GetSize(); ++row)
    if (_list->GetValue(row) == code) {
      _list->DeleteString(row);
      return true;
    }
  return false;
}

// Decides by the rows and not by the key table. ToggleCode and RemoveCode change both for the same
// code, which keeps the two in step.
void DisplayConfigureAction::ToggleKeyRow(int32_t code) {
  if (!_list || RemoveKeyRow(code)) return;
  AddKeyRow(code);
  _list->SetCurSel(_list->GetSize() - 1, false);
}

void DisplayConfigureAction::ToggleCode(int32_t code) {
  if (!ValidAction()) return;
  // The table comes first, because the new row shows the mark computed by this call.
  _keys->ToggleKey(_action, code);
  ToggleKeyRow(code);
}

void DisplayConfigureAction::RemoveCode(int32_t code) {
  if (!ValidAction()) return;
  _keys->RemoveKey(_action, code);
  RemoveKeyRow(code);
}

// The caller must have checked that the action is valid, since _keys is used here without a test.
void DisplayConfigureAction::FillKeyList() {
  if (!_list) return;
  _list->Clear();
  for (int32_t code : _keys->GetKeys(_action)) AddKeyRow(code);
}

// Empties the action and toggles the opening keys back in their old order, so the marks of other
// actions follow as well. Only this action is affected; changes made to others before switching
// here stay.
void DisplayConfigureAction::Restore() {
  if (!ValidAction()) return;
  while (_keys->GetKeys(_action).Size() > 0) _keys->RemoveLastKey(_action);
  if (_list) _list->Clear();
  for (int32_t code : _opening) {
    _keys->ToggleKey(_action, code);
    AddKeyRow(code);
  }
}

bool DisplayConfigureAction::OnKeyDown(int32_t key) {
  // A key already in the list is the keyboard's repeat and is swallowed, or a key held down would
  // toggle its binding on and off.
  for (const ActiveKeyItem &held : _held)
    if (held.key == key) return true;
  // New keys go to the front, so the last entry is the key held longest; that one acts as the
  // modifier below.
  _held.Insert(0, ActiveKeyItem{key});
  if (!ValidAction() || UserActionTable()[_action].excludeFromCapture) return Display::OnKeyDown(key);
  if (key == 1) {
    // The opening keys are put back before the base class handles the key, as it may close the
    // dialog.
    Restore();
    return Display::OnKeyDown(key);
  }
  const bool withHeld = _held.Size() > 1;
  const int32_t modifier = withHeld ? _held[_held.Size() - 1].key : 0;
  // The modifier goes into the top byte: 0x1D held and 0x1E pressed gives 0x1E + 0x1D * 0x1000000
  // = 0x1D00001E.
  const int32_t combination = key + modifier * KeyConfigCombination;
  if (GInput().IsKeyDoubleTapped(key)) {
    if (!withHeld && IsKeyReserved(key)) return true;
    // The first tap has already toggled the single key, so it is taken out before the double tap
    // goes in. Tapping 0x1E twice first gives 0x1E, then removes it and toggles 0x1E + 256 =
    // 0x11E. With a key held, the modifier alone and the single combination left by the earlier
    // presses go too.
    _keys->RemoveKey(_action, key);
    int32_t code = key + 256;
    if (withHeld) {
      RemoveCode(modifier);
      RemoveCode(combination);
      code = combination + 256;
    }
    ToggleCode(code);
    RemoveKeyRow(key);
    return true;
  }
  if (!withHeld) {
    if (!IsKeyReserved(key)) ToggleCode(key);
    return true;
  }
  // Pressing the modifier bound it as a key of its own, as nothing was held then; now that it is
  // part of a combination that binding is withdrawn.
  RemoveCode(modifier);
  ToggleCode(combination);
  return true;
}

// Without this removal the key would count as held for good: its next press would be swallowed,
// and other keys would combine with it.
bool DisplayConfigureAction::OnKeyUp(int32_t key) {
  for (int i = 0; i < _held.Size(); ++i)
    if (_held[i].key == key) {
      _held.Delete(i);
      break;
    }
  return Display::OnKeyUp(key);
}

void DisplayConfigureAction::OnSimulate(EntityAI *vehicle) {
  Display::OnSimulate(vehicle);
  CaptureDevices();
}

// Runs on each simulation step and takes an input only when exactly one arrived. Two inputs in the
// same step are ambiguous and bind nothing; a head movement counts only when no other device
// reported anything.
void DisplayConfigureAction::CaptureDevices() {
  if (!ValidAction()) return;
  Input &input = GInput();
  int count = 0;
  int32_t candidate = 0;
  auto take = [&](int32_t code) {
    ++count;
    candidate = code;
  };

  // Mouse buttons 1 .. 7; the left button is never captured.
  const MouseCaptureState right = input.mouseCapture[1];
  // Marked only after the state was copied, so the tests below still work on what this step
  // received.
  input.MarkRightButtonHandled();
  if (right.doubleClick) {
    // The hold may have been captured in an earlier step of the same press; it gives way to the
    // click, as it does to the double click above.
    RemoveCode(KeyConfigRightHold);
    take(KeyConfigRightDouble);
  } else if (right.click) {
    RemoveCode(KeyConfigRightHold);
    take(KeyConfigRightClick);
  } else if (right.hold) {
    take(KeyConfigRightHold);
  }
  for (int32_t n = 2; n < Input::MouseButtonCount; ++n) {
    const MouseCaptureState &button = input.mouseCapture[n];
    if (button.doubleClick) {
      // The first click has bound the single press: for button 2 the code base + 2 is removed and
      // base + 0x102 taken instead.
      RemoveCode(InputMouseButtonBase + n);
      take(InputMouseButtonBase + 0x100 + n);
    } else if (button.pressed) {
      take(InputMouseButtonBase + n);
    }
  }

  // Every joystick switched on.
  JoysticksList &joysticks = GJoysticks();
  const bool padsAsJoysticks = GGamePad().GetTreatAsJoysticks();
  for (int32_t i = 0; i < joysticks.Size(); ++i) {
    JoystickDevice &stick = joysticks.Get(i);
    if (!stick.listed || stick.state != JoystickDevice::StateOn || (stick.gamePad && !padsAsJoysticks)) continue;
    for (int32_t n = 0; n < JoystickDevice::ButtonCount; ++n)
      if (stick.buttonPressed[n]) take(0x20000 + stick.devicePart + n);
    for (int32_t n = 0; n < JoystickDevice::HatCount; ++n)
      if (stick.hatEntered[n]) {
        // Consumed here, or the same hat movement would be taken again in the next step.
        stick.hatEntered[n] = false;
        take(0x40000 + stick.devicePart + n);
      }
    // Only the strongest half-axis of each joystick counts, so pushing a stick diagonally gives
    // one candidate instead of two that cancel each other.
    const int32_t best = KeyConfigStrongestHalf(stick.axes, stick.axisArmed, JoystickDevice::AxisCount);
    if (best >= 0) {
      // Disarmed so that a stick kept deflected is not taken again in each step, which would
      // toggle the binding on and off.
      stick.axisArmed[best] = false;
      take(0x30000 + stick.devicePart + best);
    }
  }

  GamePad &pad = GGamePad();
  if (pad.IsEnabled())
    for (int32_t n = 0; n < GamePad::ButtonCount; ++n)
      if (pad.buttonPressed[n]) take(InputPadBase + n);

  HeadTracker &tracker = GHeadTracker();
  int32_t trackerCode = -1;
  const int32_t trackerHalf = KeyConfigStrongestHalf(tracker.axes, tracker.axisArmed, HeadTracker::AxisCount);
  if (trackerHalf >= 0) {
    // Disarmed even if another device reported an input in this step and the head movement is
    // therefore dropped.
    tracker.axisArmed[trackerHalf] = false;
    trackerCode = KeyConfigTrackerBase + trackerHalf;
  }

  if (count == 1 && trackerCode < 0) ToggleCode(candidate);
  else if (count == 0 && trackerCode >= 0) ToggleCode(trackerCode);
}

void DisplayConfigureAction::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case IDCDelete:
    if (ValidAction() && _list && _list->InList(_list->GetCurSel())) {
      // Read before the row is deleted, as the row's value is the only place the code is taken
      // from.
      const int32_t code = _list->GetValue(_list->GetCurSel());
      _keys->RemoveKey(_action, code);
      _list->DeleteString(_list->GetCurSel());
      // Selects the last row; with an empty list this is -1, no selection.
      _list->SetCurSel(_list->GetSize() - 1, false);
    }
    return;
  case IDCDefaults:
    if (!ValidAction()) return;
    _keys->SetKeys(_action, GInput().GetDefaultKeys(_action));
    FillKeyList();
    return;
  case IDCRevert: Restore(); return;
  case IDCRevertExit:
    Restore();
    // An exit code already set is left as it is.
    if (GetExitCode() < 0) Exit(2);
    return;
  case IDCPrevious: SwitchAction(-1); return;
  case IDCNext: SwitchAction(1); return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayConfigureAction::SwitchAction(int step) {
  if (!_parent || !ValidAction()) return;
  int32_t next;
  const int row = _keys->FindActionRow(_action);
  const int rows = _keys->GetSize();
  if (row >= 0 && rows > 0) {
    // Adding the row count keeps the remainder from going negative: from row 0 of 8 with step -1,
    // (0 - 1 + 8) % 8 = 7, the last row.
    next = _keys->GetRowAction((row + step + rows) % rows);
  } else {
    next = (_action + step + UserActionCount) % UserActionCount;
  }
  // The parent releases this dialog while it opens the next one.
  Ref<Display> self(this);
  _parent->OpenActionDialog(next);
}

// Jumps to the first other action that shares the clicked input, so that the collision can be
// solved there. Rows without a collision mark do nothing.
void DisplayConfigureAction::OnLBDblClick(int32_t idc, int32_t row) {
  if (idc != IDCKeyList || !_parent || !ValidAction() || !_list || !_list->InList(row)) return;
  const int32_t code = _list->GetValue(row);
  if (!_keys->IsColliding(_action, code)) return;
  const int32_t other = _keys->FindCollidingAction(_action, code);
  if (!IsUserActionIndex(other)) return;
  Ref<Display> self(this);
  _parent->OpenActionDialog(other);
}

// Inputs of the special list may be dropped only on the key list, keys anywhere but on their own
// list. A null control counts as -1, so a key can be dragged out to where no control is.
bool DisplayConfigureAction::OnLBDragging(IControl *control, float x, float y) {
  if (GetDragRows().Size() == 0) return false;
  const int32_t target = control ? control->GetIDC() : -1;
  if (GetDragSource() == IDCSpecial) return target == IDCKeyList;
  return GetDragSource() == IDCKeyList && target != IDCKeyList;
}

bool DisplayConfigureAction::OnLBDrop(IControl *control, float x, float y) {
  if (!OnLBDragging(control, x, y) || !ValidAction()) return false;
  // Only the first dragged row counts, and its value is copied before the lists change.
  const int32_t code = GetDragRows()[0].value;
  if (GetDragSource() == IDCSpecial) {
    // Dropping a special input that is already bound takes it out again, as a second press of a
    // key does.
    if (KeyConfigFind(_keys->GetKeys(_action), code) >= 0) RemoveCode(code);
    else ToggleCode(code);
    return true;
  }
  RemoveCode(code);
  if (_list) _list->SetCurSel(_list->GetSize() - 1, false);
  return true;
}

// Walks from the world's options display down the chain of children and clears the capture dialog
// wherever it stands in it. A key left in the held list would be taken as the modifier of the next
// key pressed. The walk ends at the first child that is null or no Display.
void ClearHeldKeys() {
  Display *display = GWorld ? dynamic_cast<Display *>(GWorld->GetOptions()) : nullptr;
  while (display) {
    if (display->GetIDD() == DisplayConfigureAction::IDD)
      if (auto *dialog = dynamic_cast<DisplayConfigureAction *>(display)) dialog->ClearHeldKeys();
    display = dynamic_cast<Display *>(display->GetChild());
  }
}
