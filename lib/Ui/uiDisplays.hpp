#pragma once
// The display classes of the user interface, in the least form the
// configuration helpers and the scripts need: a display is a controls
// container and an options UI at once; each display may have one child
// display, and may show a message box. A container holds its controls in
// three lists: background controls, 3D control objects and controls. The
// user interface subsystem fills them in.

#include <cstdint>
#include <vector>

#include "El/Math/color.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

class ControlObject;
class Font;
class Texture;
class ControlsContainer;
class EntityAI;
class EntityAIType;
class ParamArchive;
class ParamEntry;

// The world's current display is held through this view; its owner deletes
// it through it. Weakly linkable: script values hold displays by weak links.
class AbstractOptionsUI : public RemoveLLinks {
public:
  ~AbstractOptionsUI() override = default;
  // The display's identifier (its resource's idd); -1 for none.
  virtual int32_t GetIDD() const { return -1; }
  // Whether the world simulates, the player's controls act, and the
  // display holds the world while the simulation stands (all true here).
  virtual bool IsSimulationEnabled() const { return true; }
  virtual bool InputEnabled() const { return true; }
  virtual bool IsHolding() const { return true; }
  // Whether the 3D scene can be seen behind the display (true here).
  virtual bool IsSceneVisible() const { return true; }
  // The keyboard and text-input events the world hands the display; each
  // answers whether the display took it (false here).
  virtual bool DoKeyDown(int32_t key) { return false; }
  virtual bool DoKeyUp(int32_t key) { return false; }
  virtual bool DoChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool DoIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool DoIMEComposition(uint32_t character, uint32_t flags) { return false; }
  // The map this display shows was closed (nothing here).
  virtual void OnMapHidden() {}
  // The player asked for the map to be shown (nothing here).
  virtual void OnMapShown() {}
  // Whether the display lets the mission use an entry of the addon (owner
  // name, lower case) that is not among the active addons; no here.
  virtual bool AcceptsOwnerAddon(const RString &owner) const { return false; }
  // The display asks its owner to destroy it; nothing here.
  virtual void Destroy() {}
};

// The displays that take the user now (dialogs count themselves while they
// exist); a plain counter of the main thread.
extern int32_t GOpenInteractiveDisplays;

// What every control answers, 2D or 3D: its type number (0 static, 3
// slider, 4 combo box, 5 list box, 102 list box with columns, ...) and its
// identifier in its display.
class IControl {
public:
  virtual ~IControl() = default;
  virtual int32_t GetType() const = 0;
  virtual int32_t GetIDC() const = 0;
  // The control is a mini map of the head-up display (only a map control
  // acts on it).
  virtual void MarkAsMiniMap() {}
  // Whether the control is shown and takes the user's input; a control that
  // keeps no such state is always both.
  virtual bool IsVisible() const { return true; }
  virtual bool IsEnabled() const { return true; }
  virtual void ShowCtrl(bool show) {}
  virtual void EnableCtrl(bool enable) {}
  // The style bits of the control's resource (0 here).
  virtual int32_t GetStyle() const { return 0; }
  // The height of the control's text font; a control without text ignores it.
  virtual void SetFontHeight(float height) {}
  // The container (display) that owns the control; null for none.
  virtual ControlsContainer *GetParent() const { return nullptr; }
  // The 3D control object this interface belongs to; null for a 2D control.
  virtual ControlObject *GetControlObject() const { return nullptr; }
};

// The control types the script commands tell apart.
enum ControlType : int32_t {
  CTStatic = 0,
  CTButton = 1,
  CTEdit = 2,
  CTSlider = 3,
  CTCombo = 4,
  CTListBox = 5,
  CTProgress = 8,
  CTHTML = 9,
  CTActiveText = 11,
  CTControlsGroup = 15,
  CTShortcutButton = 16,
  CTXButton = 41,
  CTXListBox = 42,
  CTXSlider = 43,
  CTXCombo = 44,
  CTMap = 100,
  CTMapMain = 101,
  CTListNBox = 102,
};

// A 2D control. Weakly linkable: script values hold controls by weak links.
//
// Its position, scale and alpha (1 opaque) change in two steps: a setter
// makes a pending target and marks it changed; Commit then moves every
// changed property to its target over a time, and the control counts as
// committed once the user-interface time reaches the commit's end.
class Control : public RemoveLLinks, public IControl {
public:
  struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
  };
  Control(int32_t type, int32_t idc, int32_t style = 0) : _type(type), _idc(idc), _style(style) {}
  int32_t GetType() const override { return _type; }
  int32_t GetIDC() const override { return _idc; }
  int32_t GetStyle() const override { return _style; }
  bool IsVisible() const override { return _shown; }
  bool IsEnabled() const override { return _enabled; }
  void ShowCtrl(bool show) override { _shown = show; }
  // Disabling the focused control moves the owner's focus on.
  void EnableCtrl(bool enable) override;
  void SetFontHeight(float height) override { _fontHeight = height; }
  float GetFontHeight() const { return _fontHeight; }
  ControlsContainer *GetParent() const override { return _parent; }
  // Set by the container that takes the control, cleared as it goes.
  void SetParent(ControlsContainer *parent) { _parent = parent; }

  // The current values, as the last Animate left them.
  const Rect &GetPosition() const { return _position; }
  float GetScale() const { return _scale; }
  float GetAlpha() const { return _alpha; }
  // Places the control at once (its resource position); no animation.
  void SetPositionNow(const Rect &position) { _position = _positionTarget = position; }
  // The pending targets; nothing moves before Commit.
  void SetPositionTarget(const Rect &position) { _positionTarget = position, _positionChanged = true; }
  void SetScaleTarget(float scale) { _scaleTarget = scale, _scaleChanged = true; }
  void SetAlphaTarget(float alpha) { _alphaTarget = alpha, _alphaChanged = true; }
  const Rect &GetPositionTarget() const { return _positionTarget; }
  // Starts moving every changed property from its current value to its
  // target over time seconds from now (ms); a time of 0 or less, or NaN,
  // applies them at once. The commit end becomes at least now + time x 1000
  // ms, saturated at the largest time (never committed) for huge times.
  void Commit(float time, int32_t now);
  int32_t GetCommitEnd() const { return _commitEnd; }
  bool IsCommitted(int32_t now) const { return now >= _commitEnd; }
  // Brings the current values to the time now (ms) of a running commit.
  void Animate(int32_t now);

private:
  int32_t _type;
  int32_t _idc;
  int32_t _style;
  bool _shown = true, _enabled = true;
  float _fontHeight = 0;
  ControlsContainer *_parent = nullptr;
  Rect _position, _positionTarget, _positionStart;
  float _scale = 1, _scaleTarget = 1, _scaleStart = 1;
  float _alpha = 1, _alphaTarget = 1, _alphaStart = 1;
  bool _positionChanged = false, _scaleChanged = false, _alphaChanged = false;
  // The running commit: which properties move, from when to when (ms).
  bool _positionMoving = false, _scaleMoving = false, _alphaMoving = false;
  int32_t _commitStart = 0, _commitEnd = 0;
};

// The auto-scroll of a list box or a controls group: the speed (negative:
// off), the delay in seconds before it starts and whether it starts again
// from the top at the end.
struct AutoScroll {
  float speed = -1, delay = 5;
  bool rewind = false;
};

// A controls group (type 15), in the least form: its vertical auto-scroll.
class CControlsGroup : public Control {
public:
  explicit CControlsGroup(int32_t idc) : Control(CTControlsGroup, idc) {}
  AutoScroll &GetAutoScroll() { return _autoScroll; }

private:
  AutoScroll _autoScroll;
};

// An HTML control (type 9), in the least form: the font height of each of
// its text classes H1 .. H6 and P.
class CHTML : public Control {
public:
  enum TextClass { H1, H2, H3, H4, H5, H6, P, TextClassCount };
  explicit CHTML(int32_t idc) : Control(CTHTML, idc) {}
  float GetClassFontHeight(int textClass) const { return _heights[textClass]; }
  void SetClassFontHeight(int textClass, float height) { _heights[textClass] = height; }

private:
  float _heights[TextClassCount] = {};
};

// A progress bar (type 8): its range and its position, kept within it.
class CProgressBar : public Control {
public:
  explicit CProgressBar(int32_t idc) : Control(CTProgress, idc) {}
  void SetRange(float minimum, float maximum) { _minimum = minimum, _maximum = maximum; }
  float GetMinimum() const { return _minimum; }
  float GetMaximum() const { return _maximum; }
  // A position at or below the minimum gives the minimum, above the
  // maximum the maximum.
  void SetPos(float position) { _position = position > _maximum ? _maximum : position > _minimum ? position : _minimum; }
  float GetPos() const { return _position; }

private:
  float _minimum = 0, _maximum = 1, _position = 0;
};

// A gear slot of the gear display, in the least form: the data text of
// the item it holds.
class CItemSlot : public Control {
public:
  static constexpr int32_t Type = 0;
  explicit CItemSlot(int32_t idc) : Control(Type, idc) {}
  const RString &GetData() const { return _data; }
  void SetData(const RString &data) { _data = data; }

private:
  RString _data;
};

// A control that shows a text and may run an action statement when it is
// pressed, in the least form: a static (0), a button (1), an edit (2), an
// active text (11), a shortcut button (16) or a console-style button (41).
class CTextControl : public Control {
public:
  CTextControl(int32_t type, int32_t idc, int32_t style = 0) : Control(type, idc, style) {}
  const RString &GetText() const { return _text; }
  void SetText(const RString &text) { _text = text; }
  const RString &GetAction() const { return _action; }
  void SetAction(const RString &action) { _action = action; }

private:
  RString _text;
  RString _action;
};

// A list box (type 5) or a combo box (type 4), in the least form: its
// items with their texts and integer values and its selection (-1 for
// none). A selection made with notification is counted, as the list's
// selection handler would be run.
class CListBox : public Control {
public:
  // The style bit of lists whose items are selected one by one.
  static constexpr int32_t MultiSelection = 0x20;
  struct Item {
    RString text;
    RString data;
    int32_t value = 0;
    bool selected = false;
    PackedColor color = PackedColor(0xFFFFFFFFu);
  };
  CListBox(int32_t type, int32_t idc, int32_t style = 0) : Control(type, idc, style) {}
  int Size() const { return _items.Size(); }
  int AddString(const RString &text);
  // Removes the item; an index outside the list changes nothing. The
  // selection stays within the list.
  void Delete(int index);
  // Removes every item; the selected index stays.
  void Clear();
  // The item's texts and selected flag; empty (false) outside the list,
  // where setting changes nothing.
  RString GetText(int index) const { return InList(index) ? _items[index].text : RString(); }
  RString GetData(int index) const { return InList(index) ? _items[index].data : RString(); }
  void SetData(int index, const RString &data) {
    if (InList(index)) _items[index].data = data;
  }
  // The item's text colour; opaque white outside the list, where setting
  // changes nothing.
  PackedColor GetFtColor(int index) const { return InList(index) ? _items[index].color : PackedColor(0xFFFFFFFFu); }
  void SetFtColor(int index, PackedColor color) {
    if (InList(index)) _items[index].color = color;
  }
  bool IsItemSelected(int index) const { return InList(index) && _items[index].selected; }
  void SetItemSelected(int index, bool selected) {
    if (InList(index)) _items[index].selected = selected;
  }
  // Orders the items by text (ignoring ASCII case), or by value with ties
  // by text; the selected item stays selected.
  void SortItems();
  void SortItemsByValue();
  AutoScroll &GetAutoScroll() { return _autoScroll; }
  // The value of the item; 0 outside the list, where setting changes
  // nothing.
  int32_t GetValue(int index) const { return index >= 0 && index < _items.Size() ? _items[index].value : 0; }
  void SetValue(int index, int32_t value) {
    if (index >= 0 && index < _items.Size()) _items[index].value = value;
  }
  int GetCurSel() const { return _selected; }
  // Selects the index, clamped to the list (-1 when it is empty).
  void SetCurSel(int index, bool notify = true);
  int GetSelectionNotices() const { return _notices; }

private:
  bool InList(int index) const { return index >= 0 && index < _items.Size(); }
  template <class Less> void Sort(Less less);

  AutoArray<Item> _items;
  int _selected = -1;
  int _notices = 0;
  AutoScroll _autoScroll;
};

// A list box with columns (type 102), in the least form: rows of cells
// (a text and an integer value each), the columns' relative positions, the
// selected row (-1 for none) and the current column.
class CListNBox : public Control {
public:
  struct Cell {
    RString text;
    RString data;
    int32_t value = 0;
    PackedColor color = PackedColor(0xFFFFFFFFu);
  };
  explicit CListNBox(int32_t idc) : Control(CTListNBox, idc) {}
  int GetSize() const { return int(_rows.size()); }
  int GetColumnsCount() const { return _columns.Size(); }
  // The number of cells of all rows (a row may have lost some).
  int GetItemCount() const;
  const AutoArray<float> &GetColumnsPos() const { return _columns; }
  // The positions become the columns, in the order given; the rows keep
  // their cells.
  void SetColumnsPos(const AutoArray<float> &positions) { _columns = positions; }
  // The cell's texts; empty outside the table, where setting changes
  // nothing.
  RString GetText(int row, int column) const;
  RString GetData(int row, int column) const;
  void SetText(int row, int column, const RString &text);
  void SetData(int row, int column, const RString &data);
  // The cell's text colour; opaque white outside the table, where setting
  // changes nothing.
  PackedColor GetFtColor(int row, int column) const;
  void SetFtColor(int row, int column, PackedColor color);
  // Removes the row with all its cells; outside the rows nothing.
  void DeleteRow(int row);
  // A row of empty cells, one per column; answers its index.
  int AddRow();
  // A column at the relative position, kept in ascending order; every row
  // gets an empty cell there. Answers the column's index.
  int AddColumn(float position);
  // Removes the column and its cells; outside the columns nothing.
  void DeleteColumn(int column);
  // Removes the cell of the column from the row; the row goes with its
  // last cell. Outside the table nothing.
  void DeleteCell(int row, int column);
  void Clear();
  // The cell's value; 0 outside the table, where setting changes nothing.
  int32_t GetValue(int row, int column) const;
  void SetValue(int row, int column, int32_t value);
  int GetCurSel() const { return _selected; }
  // Selects the row, clamped to the rows (-1 when there are none).
  void SetCurSel(int row, bool notify = true);
  int GetSelectionNotices() const { return _notices; }
  int GetCurCol() const { return _currentColumn; }
  void SetCurCol(int column) { _currentColumn = column; }

private:
  const Cell *CellAt(int row, int column) const;
  Cell *CellAt(int row, int column) {
    return const_cast<Cell *>(static_cast<const CListNBox *>(this)->CellAt(row, column));
  }

  std::vector<std::vector<Cell>> _rows;
  AutoArray<float> _columns;
  int _selected = -1;
  int _currentColumn = 0;
  int _notices = 0;
};

// A slider (type 3), in the least form: its range, its thumb's position
// (kept within the range) and its line, page and third step.
class CSlider : public Control {
public:
  // A slider (type 3) or a console-style slider (type 43).
  explicit CSlider(int32_t idc, int32_t type = CTSlider) : Control(type, idc) {}
  void SetRange(float minimum, float maximum);
  void SetThumbPos(float position);
  float GetThumbPos() const { return _position; }
  float GetMinimum() const { return _minimum; }
  float GetMaximum() const { return _maximum; }
  void SetSpeed(float line, float page, float third) { _line = line, _page = page, _third = third; }
  float GetLineStep() const { return _line; }
  float GetPageStep() const { return _page; }
  float GetThirdStep() const { return _third; }

private:
  float _minimum = 0, _maximum = 10, _position = 0;
  float _line = 1, _page = 3, _third = 0;
};

// A map control, in the least form: its animation, the queued steps (time,
// zoom, position) and the keyframes a commit builds from them.
class CStaticMap : public Control {
public:
  struct AnimStep {
    float time = 0, zoom = 0, x = 0, y = 0;
  };
  CStaticMap(int32_t type, int32_t idc) : Control(type, idc) {}
  // The current scale of the map (the part of the world it shows).
  float GetScale() const { return _scale; }
  void SetScale(float scale) { _scale = scale; }
  void AnimAdd(const AnimStep &step) { _queue.Add(step); }
  // Empties the queue and the keyframes.
  void AnimClear() {
    _queue.Clear();
    _keyframes.Clear();
  }
  // The queued steps become keyframes after those built before.
  void AnimCommit();
  // Nothing queued and no keyframe left.
  bool IsAnimEmpty() const { return _queue.Size() == 0 && _keyframes.Size() == 0; }
  const AutoArray<AnimStep> &Keyframes() const { return _keyframes; }

  // The drawing operations locations call (positions in world metres, y up;
  // angles in radians). The map draws them; this form draws nothing.
  // A sign: a texture (or none) with a label beside it.
  virtual void DrawSign(Texture *texture, PackedColor color, const Vector3P &position, float width, float height,
                        float angle, const RString &text, bool shadow, Font *font, float textSize) {}
  // An area: half sizes a (across the heading) and b (along it).
  virtual void FillEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color,
                           Texture *texture) {}
  virtual void FillRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color,
                             Texture *texture) {}
  // The mark of a hill top, with its height.
  virtual void DrawMount(const Vector3P &position) {}
  // A place name.
  virtual void DrawName(const Vector3P &position, const RString &text, Font *font, float textSize,
                        PackedColor color) {}

private:
  AutoArray<AnimStep> _queue, _keyframes;
  float _scale = 0.16f;
};

// The main map of the map display (type 101): whether it keeps the camera
// in its centre.
class CStaticMapMain : public CStaticMap {
public:
  explicit CStaticMapMain(int32_t idc) : CStaticMap(CTMapMain, idc) {}
  bool IsCenterOnCamera() const { return _centerOnCamera; }
  void SetCenterOnCamera(bool on) { _centerOnCamera = on; }

private:
  bool _centerOnCamera = false;
};

// A button of a message box: its text and the action it stands for.
struct MsgBoxButton {
  RString text;
  int32_t idc = 0;
};

class ControlsContainer {
public:
  ControlsContainer();
  ControlsContainer(const ControlsContainer &) = delete;
  ControlsContainer &operator=(const ControlsContainer &) = delete;
  virtual ~ControlsContainer();
  // The container takes a reference to each control it is given.
  void AddBackgroundControl(Control *control);
  void AddObject(ControlObject *object);
  void AddControl(Control *control);
  // The first control with the idc, searched among the background
  // controls, then the 3D objects, then the controls; null when none has it.
  IControl *GetCtrl(int32_t idc) const;
  // The child display, null when there is none.
  virtual ControlsContainer *GetChild() const { return nullptr; }
  // The control that has the focus; null for none. Focusing a control of
  // another container, a hidden or a disabled one changes nothing.
  IControl *GetFocused() const { return _focused; }
  void SetFocusCtrl(IControl *control);
  // The focus goes from the control to the next control (in list order,
  // around the end) that is shown and enabled; to none when there is none.
  void NextCtrl(IControl *from);
  // Draws the container over the scene for the vehicle (may be null) with
  // the alpha; the base draws nothing.
  virtual void OnDraw(EntityAI *vehicle, float alpha) {}
  // The container's step of the frame for the vehicle the camera is on
  // (may be null); nothing here.
  virtual void OnSimulate(EntityAI *vehicle) {}
  // A button of the container was clicked: idc 1 or 2 ends the screen with
  // that code; other buttons do nothing here.
  virtual void OnButtonClicked(int32_t idc);
  // Flags bit 0 enables the button of idc 1, bit 1 that of idc 2. The base
  // container only lets the text go.
  virtual void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText,
                            const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr) {}
  // The code the screen ended with: negative while it runs.
  int32_t GetExitCode() const { return _exitCode; }
  void Exit(int32_t code) { _exitCode = code; }

private:
  // Whether the container holds the control in one of its lists.
  bool Holds(const IControl *control) const;

  int32_t _exitCode = -1;
  IControl *_focused = nullptr;
  RefArray<Control> _controlsBackground;
  RefArray<ControlObject> _objects;
  RefArray<Control> _controls;
};

// The message box a display shows (the resource class it is built from is
// "RscMsgBox").
struct MsgBox {
  int32_t flags = 0;
  RString text;
  int32_t idd = -1;
  bool structuredText = false;
};

class Display : public ControlsContainer, public AbstractOptionsUI {
public:
  ~Display() override;
  ControlsContainer *GetChild() const override { return _child; }
  // The display takes a reference to its child.
  void SetChild(Display *child);
  // Replaces the message box the display had before.
  void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText,
                    const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr) override;
  const MsgBox *GetMsgBox() const { return _msgBox; }

  int32_t GetIDD() const override { return _idd; }
  void SetIDD(int32_t idd) { _idd = idd; }
  // The deepest display of the child chain that starts here.
  const Display *GetTop() const;
  // False while the top shows a message box, else the top's
  // "enableSimulation" flag.
  bool IsSimulationEnabled() const override;
  // The flag of the resource key "enableSimulation" (true without the key).
  bool GetEnableSimulation() const { return _enableSimulation; }
  void SetEnableSimulation(bool enable) { _enableSimulation = enable; }
  // Takes the display's settings from its resource class: "idd" (-1
  // without the key) and "enableSimulation" (true without it); the class's
  // name is kept. A missing class or a value entry changes nothing. The
  // controls of the class come with the user interface subsystem.
  void LoadDisplayResource(const ParamEntry *cls);
  // The name of the class the display was loaded from; empty for none.
  const RString &GetResourceName() const { return _resourceName; }
  // The mission display's reload of the last save; nothing in other
  // displays.
  virtual void LoadLastSave() {}
  // Brings what the display shows up to date (the map display when it is
  // asked for again); nothing here.
  virtual void Refresh() {}
  // The mouse cursor over the display; nothing here.
  virtual void DrawMouseCursor() {}
  // Draws the display chain over the scene: the display, its child
  // displays, then the mouse cursor, each with no vehicle and the alpha.
  void DrawChain(float alpha);

private:
  Display *_child = nullptr;
  MsgBox *_msgBox = nullptr;
  int32_t _idd = -1;
  bool _enableSimulation = true;
  RString _resourceName;
};

// The entities the map marks, in a saved game: they write their own keys;
// 0 or the archive's code. Nothing is marked yet, so nothing is written.
int32_t SerializeMarkedEntities(ParamArchive &ar);

// The map display, in the least form: its radio channel command and the
// flags that allow the head-up display's items (GPS, compass, watch), all
// set until a mission display sets them from the mission's description.
class DisplayMap : public Display {
public:
  bool IsGPSAllowed() const { return _gps; }
  bool IsCompassAllowed() const { return _compass; }
  bool IsWatchAllowed() const { return _watch; }
  void SetItemsAllowed(bool gps, bool compass, bool watch) { _gps = gps, _compass = compass, _watch = watch; }
  void SetGPSAllowed(bool on) { _gps = on; }
  void SetCompassAllowed(bool on) { _compass = on; }
  void SetWatchAllowed(bool on) { _watch = on; }
  // The flag of the map itself (the showMap command).
  bool IsMapAllowed() const { return _mapShown; }
  void SetMapAllowed(bool on) { _mapShown = on; }
  // The radio, notepad and warrant objects of the map: each a control with
  // its shown flag; null for none. A display with a control of idc
  // NotepadIDC uses that control as its notepad.
  static constexpr int32_t NotepadIDC = 76;
  Control *GetRadio() const { return _radio; }
  Control *GetNotepad() const { return _notepad; }
  Control *GetWarrant() const { return _warrant; }
  void SetObjects(Control *radio, Control *notepad, Control *warrant) {
    _radio = radio, _notepad = notepad, _warrant = warrant;
  }
  // Whether the notepad may be shown.
  bool IsNotepadEnabled() const { return _notepadEnabled; }
  void SetNotepadEnabled(bool enabled) { _notepadEnabled = enabled; }
  // The map control; null for none.
  CStaticMap *GetMapControl() const { return _mapControl; }
  void SetMapControl(CStaticMap *control) { _mapControl = control; }
  // The radio channel ("ALPHA" 7 .. "JULIET" 16) was used: nothing while
  // the world has no living real player; else every trigger of the channel
  // whose text is not "null" (in any case), and that is not active or is
  // repeating, is activated by the radio, each activation reported to the
  // network manager.
  static void RadioCommand(int32_t channel);

  // Refreshes the list of the mission's objectives from their states
  // (counted; the list comes with the map's briefing).
  virtual void UpdateObjectives() { ++_objectiveUpdates; }
  int32_t ObjectiveUpdates() const { return _objectiveUpdates; }
  // A unit reported that it stands at the position: the map shows it there
  // (kept until the map draws its marks).
  virtual void MarkReportedPosition(const Vector3P &position) { _reportedPositions.push_back(position); }
  const std::vector<Vector3P> &GetReportedPositions() const { return _reportedPositions; }

private:
  int32_t _objectiveUpdates = 0;
  std::vector<Vector3P> _reportedPositions;
  bool _gps = true, _compass = true, _watch = true, _mapShown = true;
  bool _notepadEnabled = true;
  Ref<Control> _radio, _notepad, _warrant;
  Ref<CStaticMap> _mapControl;
};

// The mission display, in the least form: its identifier and the texts
// it is asked to show in its hint dialog (recorded).
class DisplayMission : public Display {
public:
  static constexpr int32_t IDD = 46;
  DisplayMission() { SetIDD(IDD); }
  virtual void ShowHintC(const RString &text) { _hintsC.push_back(text); }
  const std::vector<RString> &GetHintsC() const { return _hintsC; }

private:
  std::vector<RString> _hintsC;
};

// The confirmed-hint display, in the least form: the title and the
// structured texts it shows for the player to confirm, with the settings
// of its resource class when the configuration has it. Nothing is drawn.
class DisplayHintCEx : public Display {
public:
  static constexpr const char *Resource = "RscDisplayHintCEx";
  DisplayHintCEx(const RString &title, const RefArray<INode> &texts);
  const RString &GetTitle() const { return _title; }
  const RefArray<INode> &GetTexts() const { return _texts; }

private:
  RString _title;
  RefArray<INode> _texts;
};

// The number of team-switch displays open now; a network mission does not
// end for want of a living player while one is open. Kept by the displays
// as they open and close.
extern int32_t GTeamSwitchDisplayCount;

// The team-switch display a dead player gets, in the least form: the person
// it was opened for (and his killer, when one is known), counted among the
// open team-switch displays.
class DisplayTeamSwitch : public Display {
public:
  explicit DisplayTeamSwitch(Object *person, Object *killer = nullptr) : _person(person), _killer(killer) {
    ++GTeamSwitchDisplayCount;
  }
  ~DisplayTeamSwitch() override { --GTeamSwitchDisplayCount; }
  Object *GetPerson() const { return _person.GetLink(); }
  Object *GetKiller() const { return _killer.GetLink(); }

private:
  SoftLink<Object> _person;
  SoftLink<Object> _killer;
};

// The parts of a control that the list, slider and HTML commands act on:
// the control itself when its type fits (lists 4, 5, 42, 44 and 102;
// sliders 3 and 43; HTML 9), null for a null control; a control of another
// type reports the check line "Unexpected control type" and gives null.
namespace UiControlsSource {
constexpr const char *File = "lib/uiControls";
constexpr int SliderLine = 128;
constexpr int ListBoxLine = 148;
constexpr int HTMLLine = 160;
constexpr const char *UnexpectedType = "Unexpected control type";
} // namespace UiControlsSource
Control *GetListBoxContainer(IControl *control);
CSlider *GetSliderContainer(IControl *control);
CHTML *GetHTMLContainer(IControl *control);

// The open map and gear displays show the player's weapons again after a
// change of his weapons or of a supplier's cargo. No such display keeps
// lists yet: the calls are counted.
void UpdateWeaponsInDisplays();
int GetWeaponsDisplayUpdates();

// The main map marks an enemy a unit reported: its object, its kind and
// the map square it was reported in. No map display keeps such marks yet:
// each one is recorded, oldest first.
struct ReportedTargetMark {
  SoftLink<Object> object;
  // Only compared, never followed.
  const EntityAIType *type = nullptr;
  int32_t x = 0, z = 0;
};
void MarkReportedTarget(Object *object, const EntityAIType *type, int32_t x, int32_t z);
const std::vector<ReportedTargetMark> &GetReportedTargetMarks();
void ClearReportedTargetMarks();
