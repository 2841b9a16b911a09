#pragma once
// The key configuration: the working copy of the key mapping with its
// collision marks (C2DKeys, the two-column key list), the configuration
// display that shows it by action group ("RscDisplayConfigure") and the
// dialog that captures the inputs of one action
// ("RscDisplayConfigureAction", idd 131).
//
// The per-action tables are indexed by action numbers that come from the
// input layer's group tables: every operation checks the action and does
// nothing for one outside 0 .. UserActionCount - 1.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userActions.hpp"

class CListBoxContainer;
class CSliderContainer;
class Input;
class ITextContainer;

// The 23 keyboard codes never bound alone from the keyboard: Escape, the
// digits 1 .. 0 (1 .. 11) and F1 .. F12 (0x3B .. 0x44, 0x57, 0x58).
bool IsKeyReserved(int32_t code);

// Whether the index names one of the user actions.
inline bool IsUserActionIndex(int32_t action) { return action >= 0 && action < UserActionCount; }

// The key list (idc 102 of the configuration): one row per action of the
// current group, drawn as the action's name and its bound codes; it holds
// the codes of every action with one collision flag per code.
class C2DKeys : public CListBox {
public:
  // The cells a row's highlight may cover.
  static constexpr int CellName = -1, CellInputs = 0;

  // The list box of the class; "collisionColor" (1, 0, 0, 1),
  // "disabledKeyColor" (0.3, 0.3, 0.3, 1), "mainCollumW" (0.4) and
  // "secndCollumW" (0.6) from the class.
  C2DKeys(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~C2DKeys() override;

  // ---- the mapping ----
  // The action's codes in binding order (empty outside the actions).
  const AutoArray<int32_t> &GetKeys(int32_t action) const;
  // The collision flag of the action's code at the position.
  bool GetCollisionFlag(int32_t action, int position) const;
  // Removes the code when the action has it, else appends it with a
  // cleared flag; then the collisions of the code are updated.
  void ToggleKey(int32_t action, int32_t code);
  // Removes the first equal code (the last code) and updates collisions.
  void RemoveKey(int32_t action, int32_t code);
  void RemoveLastKey(int32_t action);
  // Removes the codes from the end, then toggles each given code in.
  void SetKeys(int32_t action, const AutoArray<int32_t> &codes);
  // Every action's codes become a copy of the mapping's, as they stand
  // (repeated codes too), each with a cleared flag; then the collisions of
  // every code are marked.
  void CopyMapping(const Input &input);
  // Clears the flags of every code that overlaps the code, then flags both
  // codes of each pair of them whose actions may collide and whose codes
  // overlap.
  void UpdateCollisions(int32_t code);
  // The flag of the action's first code that overlaps the code.
  bool IsColliding(int32_t action, int32_t code) const;
  // When colliding: the name of the other action that may collide with it
  // and has an overlapping code, followed by ",..." when there are more;
  // else empty.
  RString GetCollisionText(int32_t action, int32_t code) const;
  // The first such other action, or -1.
  int32_t FindCollidingAction(int32_t action, int32_t code) const;
  // Empties the per-action tables, the flag tables first, each from the
  // last action down.
  void DestroyKeyTables();

  // ---- rows ----
  // The current group's actions, the row table (null: none). The list
  // keeps its own copy.
  void SetRowTable(const AutoArray<int32_t> *actions);
  bool HasRowTable() const { return _hasRowTable; }
  // The action of a row: 0 without a row table, -1 for a row outside it.
  int32_t GetRowAction(int row) const;
  // The row of the action, or -1.
  int FindActionRow(int32_t action) const;

  // ---- look ----
  int GetHighlightedCell() const { return _cell; }
  void SetHighlightedCell(int cell) { _cell = cell; }
  PackedColor GetCollisionColor() const { return _collisionColor; }
  PackedColor GetUnavailableColor() const { return _unavailableColor; }
  float GetNameWidth() const { return _nameWidth; }
  float GetInputsWidth() const { return _inputsWidth; }
  // Set while the list handles a key, and by the display while it changes
  // the selection itself: selection changes then open no dialog.
  bool IsHandlingKey() const { return _handlingKey; }
  void SetHandlingKey(bool on) { _handlingKey = on; }

  // ---- the control's slots ----
  void DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) override;
  bool OnKeyDown(int32_t key) override;
  // Keys being captured are not the display's to act on.
  bool OnKeyUp(int32_t key) override { return true; }
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override { return true; }

private:
  AutoArray<int32_t> _keys[UserActionCount];
  AutoArray<uint8_t> _flags[UserActionCount];
  int _cell = CellName;
  AutoArray<int32_t> _rowTable;
  bool _hasRowTable = false;
  bool _handlingKey = false;
  PackedColor _collisionColor, _unavailableColor;
  float _nameWidth = 0.4f, _inputsWidth = 0.6f;
};

class DisplayConfigureAction;

// The key configuration ("RscDisplayConfigure"): the group list (108), the
// key list (102), the mouse sensitivity sliders (103, 104), the vertical
// axis list (105: reversed, normal), the swapped buttons switch (107), the
// defaults (101) and the controller configuration (106).
class DisplayConfigure : public Display {
public:
  static constexpr int32_t IDCDefaults = 101, IDCKeys = 102, IDCSensitivityX = 103, IDCSensitivityY = 104,
                           IDCYAxis = 105, IDCControllers = 106, IDCButtons = 107, IDCGroups = 108;
  // The idd of the controller configuration as this display sees it.
  static constexpr int32_t ControllersIDD = 148;

  // The simulation runs under it only when it ran and enableSimulation
  // is set. Loads "RscDisplayConfigure" with the key list filled from the
  // input layer's mapping, keeps the mouse settings for a cancel, shows
  // the buttons switch, fills the group list, loads the input settings of
  // the player's profile when joysticks are attached and shows the first
  // group.
  DisplayConfigure(Display *parent, bool enableSimulation);

  C2DKeys *GetKeys() const { return _keys; }
  int GetShownGroup() const { return _shownGroup; }

  // One row per key group with its name; row 0 selected.
  void FillGroupList();
  // When the group list's selection differs from the group shown last:
  // the key list shows the selected group's actions by name.
  void ShowGroup();
  // Replaces the child by the capture dialog of the action (nothing for an
  // index outside the actions).
  void OpenActionDialog(int32_t action);

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t index) override;
  void OnSliderPosChanged(IControl *control, float position) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  // On OK every action's codes become those of the key list and the input
  // settings go into the player's profile (nothing is written when it
  // does not parse); any other exit code puts the mouse settings kept at
  // construction back and writes nothing.
  void OnDestroy() override;

private:
  void ShowButtonsText();

  // The mouse settings at construction.
  bool _savedRevMouse = false, _savedButtonsSwapped = false;
  float _savedSensitivityX = 1, _savedSensitivityY = 1;

  C2DKeys *_keys = nullptr;
  CListBoxContainer *_groups = nullptr;
  CListBoxContainer *_yAxis = nullptr;
  int _shownGroup = -1;
};

// One held key of the capture dialog.
struct ActiveKeyItem {
  int32_t key = 0;
};

// The capture dialog of one action (idd 131): its codes in list 102, the
// inputs that cannot be pressed in list 103 (dragged onto 102), and the
// capture of every key, mouse button, joystick element, game-pad button or
// head-tracker axis pressed.
class DisplayConfigureAction : public Display {
public:
  static constexpr int32_t IDD = 131;
  static constexpr int32_t IDCTitle = 101, IDCKeyList = 102, IDCSpecial = 103, IDCDelete = 104, IDCDefaults = 105,
                           IDCRevert = 106, IDCRevertExit = 107, IDCPrevious = 108, IDCNext = 109;

  // The action is the index itself, or the action of that row of the key
  // list's current group when isAction is false.
  DisplayConfigureAction(DisplayConfigure *parent, C2DKeys *keys, int32_t index, bool enableSimulation,
                         bool isAction);
  // The action an index stands for, as the constructor reads it; -1 for
  // none.
  static int32_t ActionOf(const C2DKeys *keys, int32_t index, bool isAction);

  int32_t GetAction() const { return _action; }
  const AutoArray<int32_t> &GetOpeningKeys() const { return _opening; }
  const AutoArray<ActiveKeyItem> &GetHeldKeys() const { return _held; }
  // Empties the held-keys list: a key still down then counts as new.
  void ClearHeldKeys() { _held.Clear(); }

  // The row of list 102: the code's name (with " [%s]" and the collision
  // text when it collides), holding the code, in the unavailable,
  // collision or text colour.
  void AddKeyRow(int32_t code);
  // Deletes the row holding the code; false when there is none.
  bool RemoveKeyRow(int32_t code);
  // Removes the row when present, else adds and selects it.
  void ToggleKeyRow(int32_t code);

  // Reads the key list's colours: "colorText", "collisionColor" (1, 0, 0,
  // 1) and "disabledKeyColor" (0.3, 0.3, 0.3, 1).
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  // The display's step, then the capture of the other devices.
  void OnSimulate(EntityAI *vehicle) override;
  // Counts the inputs newly pressed in this frame; one input alone (or a
  // head-tracker axis alone) is toggled.
  void CaptureDevices();
  void OnButtonClicked(int32_t idc) override;
  void OnLBDblClick(int32_t idc, int32_t row) override;
  bool OnLBDragging(IControl *control, float x, float y) override;
  bool OnLBDrop(IControl *control, float x, float y) override;

private:
  bool ValidAction() const { return _keys && IsUserActionIndex(_action); }
  // Toggles the code in the action and its row.
  void ToggleCode(int32_t code);
  // Removes the code from the action and its row.
  void RemoveCode(int32_t code);
  void FillKeyList();
  void Restore();
  void SwitchAction(int step);

  DisplayConfigure *_parent;
  C2DKeys *_keys;
  int32_t _action = -1;
  AutoArray<int32_t> _opening;
  AutoArray<ActiveKeyItem> _held;
  CListBoxContainer *_list = nullptr;
  CListBoxContainer *_special = nullptr;
  PackedColor _textColor{0xFFFFFFFFu}, _collisionColor{0xFFFF0000u}, _disabledColor;
};

// Empties the held keys of every open capture dialog in the chain of the
// world's displays; nothing when no display is open.
void ClearHeldKeys();
