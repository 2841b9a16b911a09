#pragma once
// The control base of the user interface: IControl, the interface through
// which a container reaches any control (2D controls and 3D control objects
// alike), and Control, the base of every 2D control with its rectangle,
// scale and the fade, scale and position animations a commit starts.
//
// Every control keeps one list of script handlers per control event (44
// events). A handler runs with _this = [the control, the event's
// arguments]; handlers run newest first, and the first one that answers
// true stops the run and marks the event handled.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/Math/color.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"

class ControlObject;
class ControlsContainer;
class Font;
class ParamEntry;
class UIViewport;

// The control events, in the order of their name table.
enum ControlEvent : int32_t {
  CEMouseEnter,
  CEMouseExit,
  CEMouseButtonDown,
  CEMouseButtonUp,
  CEMouseButtonClick,
  CEMouseButtonDblClick,
  CEMouseMoving,
  CEMouseHolding,
  CEMouseZChanged,
  CEKeyDown,
  CEKeyUp,
  CEChar,
  CEIMEChar,
  CEIMEComposition,
  CESetFocus,
  CEKillFocus,
  CETimer,
  CECanDestroy,
  CEDestroy,
  CEButtonDown,
  CEButtonUp,
  CEButtonClick,
  CEButtonDblClick,
  CELBSelChanged,
  CELBListSelChanged,
  CELBDblClick,
  CELBDrag,
  CELBDragging,
  CELBDrop,
  CETreeSelChanged,
  CETreeDblClick,
  CETreeLButtonDown,
  CETreeMouseMove,
  CETreeMouseHold,
  CETreeMouseExit,
  CETreeExpanded,
  CETreeCollapsed,
  CEToolBoxSelChanged,
  CECheckBoxesSelChanged,
  CEHTMLLink,
  CESliderPosChanged,
  CEObjectMoved,
  CEMenuSelected,
  CEDraw,
  ControlEventCount
};

// The names of the control events (value = index), then the end row.
extern const EnumNameEntry ControlEventNames[];
// The value of the table's row of the name, compared ignoring ASCII case;
// -1 for none.
int32_t FindEventIndex(const EnumNameEntry *table, const char *name);
// The control event of the name; -1 for none.
int32_t FindControlEvent(const char *name);

// One script handler of an event and the list of one event.
struct EventHandler {
  int32_t id = 0;
  RString code;
};

// Ids count up from nextId and are never reused within one list. When the
// ids are used up (nextId at the largest int) an add answers -1 and adds
// nothing.
class EventHandlers {
public:
  explicit EventHandlers(int32_t nextId = 0) : _nextId(nextId) {}
  // Appends the code; its id, or -1 when no id is left.
  int32_t Add(const RString &code);
  // Deletes the entry with the id; nothing for an unknown id.
  void Remove(int32_t id);
  void Clear() { _handlers.Clear(); }
  // Clears the list, then adds the code when it is not empty.
  void Set(const RString &code);
  int Size() const { return _handlers.Size(); }
  const EventHandler &operator[](int index) const { return _handlers[index]; }
  int32_t NextId() const { return _nextId; }

private:
  int32_t _nextId;
  AutoArray<EventHandler> _handlers;
};

// How a run over a handler list ends.
enum class HandlerRun {
  // Stops at the first handler whose result is the bool true; true then.
  FirstTrue,
  // Conditions: stops at the first one that is false; false then, else true.
  AllAllow,
  // Conditions: stops at the first one that is true; true then.
  AnyAccepts,
};
// Runs the handlers newest first with _this = arguments, each in a variable
// space of its own. The list may change while it runs (a handler may set,
// add or remove handlers of it): it is read again before each step, each
// handler runs at most once, handlers added meanwhile wait for the next
// run, and each handler's code is held while it runs. An empty list
// answers false, or true for AllAllow.
bool RunEventHandlers(const EventHandlers &list, const GameValue &arguments, HandlerRun run);

// One row of a list control (listBoxContainer.hpp).
struct CListBoxItem;

// A key hint: the text a key description shows for the key.
struct KeyHint {
  int32_t key = 0;
  RString hint;
};

// The shared tooltip font and size ("CfgInGameUI" >> "TooltipFont"),
// loaded by the first control that reads its keys.
Font *GetTooltipFont();
float GetTooltipSize();
// Lets the shared font go; the next control that reads its keys loads it
// again (before the engine's fonts go, and between tests).
void ReleaseTooltipFont();

// The interface of every control. Its defaults are what a control does
// unless its class says otherwise.
class IControl {
public:
  IControl(ControlsContainer *parent, int32_t idc);
  IControl(const IControl &) = delete;
  IControl &operator=(const IControl &) = delete;
  virtual ~IControl() = default;

  // ---- counting and script values ----
  virtual int32_t AddRef() const = 0;
  virtual int32_t Release() const = 0;
  // A CONTROL value linking to the control.
  virtual GameValue CreateGameValue() = 0;

  virtual int32_t GetType() const = 0;
  virtual int32_t GetStyle() const = 0;
  virtual bool IsEnabled() const { return _enabled; }
  // The control that has the focus: the control itself (a group answers
  // its focused child).
  virtual IControl *GetFocused() { return this; }
  virtual const IControl *GetFocused() const { return this; }
  // The focus came here: direction 0 directly, 1 backwards, 2 forwards;
  // vertical for the up and down moves.
  virtual bool SetFocus(int direction = 0, bool vertical = false);
  // Clears the focus and fires "KillFocus"; false keeps the focus here.
  virtual bool KillFocus();
  virtual bool FocusCtrl(IControl *control) { return false; }
  virtual bool FocusCtrl(int32_t idc) { return false; }
  // Whether the control can act as the display's default control.
  virtual bool CanBeDefault() const { return false; }
  virtual IControl *GetDefault() { return CanBeDefault() && _isDefault ? this : nullptr; }
  virtual const IControl *GetDefault() const { return CanBeDefault() && _isDefault ? this : nullptr; }
  // The blink factor at the current interface time (1 for a control that
  // does not blink).
  virtual float GetAlpha() const { return _blinkFrequency == 0 ? 1.0f : GetBlinkAlpha(); }
  virtual void StopTimer() { _timerDue = INT32_MAX; }
  virtual void SetFont(Font *font) {}
  virtual void SetFontHeight(float height) {}
  virtual void SetBackgroundColor(PackedColor color) {}
  virtual void SetForegroundColor(PackedColor color) {}
  virtual void SetTextColor(PackedColor color) {}
  virtual void SetActiveColor(PackedColor color) {}
  virtual bool IsInside(float x, float y) const = 0;
  // A part of the control outside its rectangle (an open combo list).
  virtual bool IsInsideExtended(float x, float y) const { return false; }
  virtual void Move(float dx, float dy) = 0;
  virtual IControl *GetCtrlAt(float x, float y) { return this; }
  virtual IControl *GetCtrl(int32_t idc) { return idc == _idc ? this : nullptr; }
  // ---- input; false: not handled ----
  virtual bool OnKeyDown(int32_t key) { return false; }
  virtual bool OnKeyUp(int32_t key) { return false; }
  virtual bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool OnIMEComposition(uint32_t character, uint32_t flags) { return false; }
  virtual void OnLButtonDown(float x, float y) {}
  virtual void OnLButtonUp(float x, float y) {}
  virtual void OnLButtonClick(float x, float y) {}
  virtual void OnLButtonDblClick(float x, float y) {}
  virtual void OnRButtonDown(float x, float y) {}
  virtual void OnRButtonUp(float x, float y) {}
  virtual void OnRButtonClick(float x, float y) {}
  // Enter and exit tracking: "MouseEnter" when an active report comes from
  // inside while the mouse was not over the control, "MouseExit" when the
  // mouse was over it and the report is inactive or from outside.
  virtual void OnMouseMove(float x, float y, bool active = true);
  virtual void OnMouseHold(float x, float y, bool active = true);
  virtual void OnMouseZChanged(float dz) {}
  virtual void OnMouseEnter(float x, float y) {}
  virtual void OnMouseExit(float x, float y) {}
  virtual bool IsReadyToDraw() const { return true; }
  // The tooltip box beside the mouse position (UI units), kept on screen.
  virtual void DrawTooltip(float x, float y);
  // The hint of the first key hint of the key; empty for none.
  virtual RString GetKeyHint(int32_t key) const;
  virtual bool CanDestroy(int32_t exitCode) { return true; }
  virtual void OnDestroy(int32_t exitCode) {}
  virtual void RefreshShortcutImage() {}
  // The control itself when it is visible, enabled and the key is one of
  // its shortcuts.
  virtual IControl *GetShortcutCtrl(int32_t key);
  virtual bool OnShortcutDown() { return false; }
  virtual bool OnShortcutUp() { return false; }

  // ---- the least forms other screens rely on ----
  // The control is a mini map of the head-up display (only a map control
  // acts on it).
  virtual void MarkAsMiniMap() {}
  // The 3D control object this interface belongs to; null for a 2D control.
  virtual ControlObject *GetControlObject() const { return nullptr; }

  // ---- plain state ----
  int32_t GetIDC() const { return _idc; }
  const RString &GetClassName() const { return _className; }
  bool IsVisible() const { return _visible; }
  bool IsFocused() const { return _focused; }
  bool IsDefault() const { return _isDefault; }
  bool IsMouseOver() const { return _mouseOver; }
  bool IsMoving() const { return _moving; }
  int32_t GetTimerDue() const { return _timerDue; }
  void SetTimerDue(int32_t due) { _timerDue = due; }
  float GetBlinkFrequency() const { return _blinkFrequency; }
  // The blink factor of a blinking control at the current interface time.
  float GetBlinkAlpha() const;
  const RString &GetTooltip() const { return _tooltip; }
  void SetTooltip(const RString &tooltip) { _tooltip = tooltip; }
  PackedColor GetTooltipColorText() const { return _tooltipColorText; }
  PackedColor GetTooltipColorBox() const { return _tooltipColorBox; }
  PackedColor GetTooltipColorShade() const { return _tooltipColorShade; }
  void SetTooltipColorText(PackedColor color) { _tooltipColorText = color; }
  void SetTooltipColorBox(PackedColor color) { _tooltipColorBox = color; }
  void SetTooltipColorShade(PackedColor color) { _tooltipColorShade = color; }
  const AutoArray<KeyHint> &GetKeyHints() const { return _keyHints; }
  const AutoArray<int32_t> &GetShortcuts() const { return _shortcuts; }
  // The container that owns the control; null once it is gone. Set by the
  // container that takes the control, cleared as it lets it go.
  ControlsContainer *GetParent() const { return _parent; }
  void SetParent(ControlsContainer *parent) { _parent = parent; }

  // Shows or hides the control; hiding the focused control moves the
  // parent's focus on.
  void ShowCtrl(bool show);
  // Enables or disables the control. Disabling the focused control moves
  // the parent's focus on, and so does enabling while the parent has none.
  void EnableCtrl(bool enable);
  // True when some shortcut's device bits (0xFF0000) equal the kind.
  bool HasShortcutOfKind(int32_t kind) const;
  // The single shortcut key (none for 0); then RefreshShortcutImage.
  void SetShortcutKey(int32_t key);

  // ---- handler lists ----
  EventHandlers &GetEventHandlers(ControlEvent event) { return _events[event]; }
  const EventHandlers &GetEventHandlers(ControlEvent event) const { return _events[event]; }
  // The handler's id; -1 for an unknown event name or when the ids are
  // used up.
  int32_t AddEventHandler(const char *name, const RString &code);
  // Nothing for an unknown name or id.
  void RemoveEventHandler(const char *name, int32_t id);
  void RemoveAllEventHandlers(const char *name);
  void SetEventHandler(const char *name, const RString &code);

  // ---- firing events: _this = [the control, the arguments] ----
  void OnEvent(ControlEvent event);
  bool OnEventHandled(ControlEvent event);
  void OnEvent(ControlEvent event, float value);
  void OnEvent(ControlEvent event, const RString &text);
  void OnEvent(ControlEvent event, float a, float b, float c);
  // A key and the shift, ctrl and alt states; answers the handled flag.
  bool OnEvent(ControlEvent event, float key, bool shift, bool ctrl, bool alt);
  void OnEvent(ControlEvent event, float a, float b);
  void OnEvent(ControlEvent event, float x, float y, bool over);
  void OnEvent(ControlEvent event, float button, float x, float y, bool shift, bool ctrl, bool alt);
  void OnEvent(ControlEvent event, const AutoArray<CListBoxItem> &rows);
  // "CanDestroy": true unless some handler refuses.
  bool OnCanDestroyEvent(int32_t exitCode);
  // "LBDragging" and "LBDrop": true when some handler accepts.
  bool OnLBDragEvent(ControlEvent event, float x, float y, int32_t sourceIdc, const AutoArray<CListBoxItem> &rows);

  // The control keys of the resource class: "blinkingPeriod", "default",
  // "tooltip" and its colours, "shortcuts", "KeyHints" and the "on" + event
  // handlers; loads the shared tooltip font.
  void LoadKeys(const ParamEntry &cls);

protected:
  // Fires the event with the arguments after the control; holds the
  // control while its handlers run.
  bool FireEvent(ControlEvent event, GameArrayType arguments, HandlerRun run);
  // The interface's own mouse tracking of OnMouseMove and OnMouseHold.
  void TrackMouse(float x, float y, bool active);

  ControlsContainer *_parent;
  int32_t _idc;
  RString _className;
  bool _visible = true;
  bool _enabled = true;
  bool _focused = false;
  bool _isDefault = false;
  bool _mouseOver = false;
  bool _moving = false;
  int32_t _timerDue = 0;
  float _blinkFrequency = 0;
  RString _tooltip;
  PackedColor _tooltipColorText{0xFFFFFFFFu};
  PackedColor _tooltipColorBox{0x4DFFFFFFu};
  PackedColor _tooltipColorShade{0x4D000000u};
  AutoArray<KeyHint> _keyHints;
  EventHandlers _events[ControlEventCount];
  AutoArray<int32_t> _shortcuts;
};

// The control types the script commands and the container tell apart.
enum ControlType : int32_t {
  CTStatic = 0,
  CTButton = 1,
  CTEdit = 2,
  CTSlider = 3,
  CTCombo = 4,
  CTListBox = 5,
  CTToolBox = 6,
  CTCheckBoxes = 7,
  CTProgress = 8,
  CTHTML = 9,
  CTActiveText = 11,
  CTStructuredText = 13,
  CTContextMenu = 14,
  CTControlsGroup = 15,
  CTShortcutButton = 16,
  CTXKeyDesc = 40,
  CTXButton = 41,
  CTXListBox = 42,
  CTXSlider = 43,
  CTXCombo = 44,
  CTLineBreak = 98,
  CTItemSlot = 99,
  CTMap = 100,
  CTMapMain = 101,
  CTListNBox = 102,
};

// The style type (bits 4-7) of a title bar: dragging it moves the display.
constexpr int32_t ControlStyleTitleBar = 0x20;

// A pending change of a value that a commit moves to over a time.
template <class Value> struct ControlAnimation {
  Value from{}, to{}, pendingTarget{};
  bool pending = false, active = false;
  int32_t start = 0, end = 0;
  float invDuration = 0;
};

// A 2D control. Counted, and weakly linkable: script values hold controls
// by weak links.
//
// Its fade, scale and position change in two steps: a setter stores a
// pending target; Commit then moves every pending value to its target over
// a time, and the control counts as committed once the interface time
// reaches the commit's end.
class Control : public RemoveLLinks, public IControl {
public:
  struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
  };
  Control(ControlsContainer *parent, int32_t type, int32_t idc, int32_t style, float x, float y, float w, float h);
  // The class form: "idc", "style", "x", "y", "w", "h" and "moving", then
  // the control keys.
  Control(ControlsContainer *parent, int32_t type, const ParamEntry &cls);
  // A control made in code, without a parent and at (0, 0, 0, 0).
  Control(int32_t type, int32_t idc, int32_t style = 0) : Control(nullptr, type, idc, style, 0, 0, 0, 0) {}

  int32_t AddRef() const override { return RemoveLLinks::AddRef(); }
  int32_t Release() const override { return RemoveLLinks::Release(); }
  GameValue CreateGameValue() override;
  int32_t GetType() const override { return _type; }
  int32_t GetStyle() const override { return _style; }
  // The blink factor times the fade.
  float GetAlpha() const override { return IControl::GetAlpha() * _fadeAlpha; }
  // Bounds included: x <= px <= x + w * scale, the same for y.
  bool IsInside(float x, float y) const override;
  void Move(float dx, float dy) override { _position.x += dx, _position.y += dy; }

  // ---- the control's own slots ----
  virtual float GetScale() const { return _scale; }
  // At once, no animation.
  virtual void SetScale(float scale) { _scale = scale; }
  virtual void SetPos(float x, float y, float w, float h) { _position = Rect{x, y, w, h}; }
  // Draws the control with the alpha (the container's times GetAlpha).
  virtual void Draw(UIViewport *viewport, float alpha) = 0;

  const Rect &GetPosition() const { return _position; }
  float GetFade() const { return _fadeAlpha; }
  // The height of the control's text font (0 for a control without one).
  float GetFontHeight() const { return _fontHeight; }
  void SetFontHeight(float height) override { _fontHeight = height; }

  // ---- the commit animations ----
  // The pending targets; nothing moves before Commit.
  void SetPositionTarget(const Rect &position);
  void SetScaleTarget(float scale);
  // The fade's target alpha (1 opaque).
  void SetFadeTarget(float alpha);
  // The position the next commit moves to: the pending one, else the
  // current one.
  Rect GetPositionTarget() const;
  // Starts every pending animation at the interface time, over seconds; 0
  // or less (NaN counts as 0) applies them at once.
  void Commit(float seconds);
  // Brings the animated values to the interface time. Drawing calls it for
  // every control each frame: one that is not animated costs no clock read.
  void UpdateAnimations() {
    if (_fadeAnim.active || _scaleAnim.active || _positionAnim.active) StepAnimations();
  }
  int32_t GetCommitEnd() const { return _commitEnd; }
  // Whether the interface time has reached the end of the last commit.
  bool IsCommitted() const;

private:
  void StepAnimations();

  int32_t _type;
  int32_t _style;
  Rect _position;
  float _scale = 1;
  float _fadeAlpha = 1;
  int32_t _commitEnd = int32_t(0x80000001u);
  ControlAnimation<float> _fadeAnim, _scaleAnim;
  ControlAnimation<Rect> _positionAnim;
  float _fontHeight = 0;
};

// The text a text control holds.
class ITextContainer {
public:
  virtual ~ITextContainer() = default;
  virtual Control *GetControl() = 0;
  virtual RString GetText() const = 0;
  // Whether the text was taken.
  virtual bool SetText(const RString &text) = 0;
  virtual PackedColor GetTextColor() const = 0;
  virtual void SetTextColor(PackedColor color) = 0;
  virtual bool CanShowText(const RString &text) const { return true; }
  // SetText only when the text differs byte by byte from GetText; false
  // when it is the same.
  bool SetTextIfChanged(const RString &text);
};

// A held text: setting an equal text (byte by byte) changes nothing and
// answers false.
class CTextContainer : public ITextContainer {
public:
  RString GetText() const override { return _text; }
  bool SetText(const RString &text) override;

protected:
  RString _text;
};

// A control that runs an action statement when it is clicked; the dialog
// and control commands read and set the statement.
class IControlAction {
public:
  virtual ~IControlAction() = default;
  virtual const RString &GetAction() const = 0;
  virtual void SetAction(const RString &action) = 0;
};

// Whether two texts are equal byte by byte (a null text is empty).
bool UiSameText(const RString &a, const RString &b);

// The parts of a control that commands act on, each for a null control
// null. A control of another type reports the check line "Unexpected
// control type" (source "Lib/Ui/uiControls") and gives null; a structured
// text control is asked for without a report.
namespace UiControlsSource {
constexpr const char *File = "Lib/Ui/uiControls";
constexpr int TextLine = 104;
constexpr int EditLine = 116;
constexpr int SliderLine = 128;
constexpr int ListBoxLine = 148;
constexpr int HTMLLine = 160;
constexpr const char *UnexpectedType = "Unexpected control type";
// A controls group asked to take the focus in a way it does not know.
constexpr int FocusLine = 3024;
constexpr const char *FocusAction = "Focus Action";
} // namespace UiControlsSource
class CHTML;
class CSliderContainer;
// Types 0, 1, 2, 11, 13, 16, 40 and 41.
ITextContainer *GetTextContainer(IControl *control);
// Type 2.
ITextContainer *GetEditContainer(IControl *control);
// Types 3 and 43.
CSliderContainer *GetSliderContainer(IControl *control);
// Types 4, 5, 42, 44 and 102.
Control *GetListBoxContainer(IControl *control);
// Type 9.
CHTML *GetHTMLContainer(IControl *control);
// Types 13, 16, 40 and 41: the control itself.
Control *GetStructuredTextControl(IControl *control);

// The script values of the interface, made by the game's script layer
// beside its value types (lib/Commands): CONTROL of a 2D control or of a 3D
// control object, DISPLAY of a container that is a display (displayNull
// for others).
GameValue ControlScriptValue(Control *control);
GameValue ControlObjectScriptValue(ControlObject *object);
GameValue DisplayScriptValue(ControlsContainer *container);
