/*
 * Gives UI controls their shared behaviour: script events, focus, mouse tracking, tooltips,
 * configuration loading and timed changes of position, scale and fade. The OnEvent overloads pack
 * their values and pass through FireEvent to RunEventHandlers, which works on the control's list
 * for that event. A position, scale or fade target is only noted until Commit starts it;
 * StepAnimations then moves the live value by the UI clock. The tooltip font is one shared state,
 * loaded by LoadKeys and dropped by ReleaseTooltipFont. The container getters at the end turn a
 * plain control into the part a caller needs.
 */
#include "lib/Ui/uiControls.hpp"

#include <climits>
#include <cmath>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// ---- the event names ----

const EnumNameEntry ControlEventNames[] = {
    {CEMouseEnter, "MouseEnter"},
    {CEMouseExit, "MouseExit"},
    {CEMouseButtonDown, "MouseButtonDown"},
    {CEMouseButtonUp, "MouseButtonUp"},
    {CEMouseButtonClick, "MouseButtonClick"},
    {CEMouseButtonDblClick, "MouseButtonDblClick"},
    {CEMouseMoving, "MouseMoving"},
    {CEMouseHolding, "MouseHolding"},
    {CEMouseZChanged, "MouseZChanged"},
    {CEKeyDown, "KeyDown"},
    {CEKeyUp, "KeyUp"},
    {CEChar, "Char"},
    {CEIMEChar, "IMEChar"},
    {CEIMEComposition, "IMEComposition"},
    {CESetFocus, "SetFocus"},
    {CEKillFocus, "KillFocus"},
    {CETimer, "Timer"},
    {CECanDestroy, "CanDestroy"},
    {CEDestroy, "Destroy"},
    {CEButtonDown, "ButtonDown"},
    {CEButtonUp, "ButtonUp"},
    {CEButtonClick, "ButtonClick"},
    {CEButtonDblClick, "ButtonDblClick"},
    {CELBSelChanged, "LBSelChanged"},
    {CELBListSelChanged, "LBListSelChanged"},
    {CELBDblClick, "LBDblClick"},
    {CELBDrag, "LBDrag"},
    {CELBDragging, "LBDragging"},
    {CELBDrop, "LBDrop"},
    {CETreeSelChanged, "TreeSelChanged"},
    {CETreeDblClick, "TreeDblClick"},
    {CETreeLButtonDown, "TreeLButtonDown"},
    {CETreeMouseMove, "TreeMouseMove"},
    {CETreeMouseHold, "TreeMouseHold"},
    {CETreeMouseExit, "TreeMouseExit"},
    {CETreeExpanded, "TreeExpanded"},
    {CETreeCollapsed, "TreeCollapsed"},
    {CEToolBoxSelChanged, "ToolBoxSelChanged"},
    {CECheckBoxesSelChanged, "CheckBoxesSelChanged"},
    {CEHTMLLink, "HTMLLink"},
    {CESliderPosChanged, "SliderPosChanged"},
    {CEObjectMoved, "ObjectMoved"},
    {CEMenuSelected, "MenuSelected"},
    {CEDraw, "Draw"},
    {-1, ""},
};

// Callers use the answer as an array index, so the table's not-found value is mapped to -1 and
// they test for a negative number before touching _events.
int32_t FindEventIndex(const EnumNameEntry *table, const char *name) {
  const int32_t value = GetEnumValue(table, name);
  return value == EnumValueNotFound ? -1 : value;
}

int32_t FindControlEvent(const char *name) { return FindEventIndex(ControlEventNames, name); }

// ---- handler lists ----

int32_t EventHandlers::Add(const RString &code) {
  // The largest id is never handed out: once reached, the list takes no
  // more handlers instead of reusing ids.
  if (_nextId == INT32_MAX) return -1;
  EventHandler handler;
  // Ids only grow and new handlers go to the end, so the list is sorted by id. RunEventHandlers
  // depends on that order.
  handler.id = _nextId++;
  handler.code = code;
  _handlers.Add(handler);
  return handler.id;
}

// An unknown id is ignored. The remaining handlers must keep their order; filling the gap with the
// last handler would break the newest-first walk.
void EventHandlers::Remove(int32_t id) {
  for (int i = 0; i < _handlers.Size(); ++i) {
    if (_handlers[i].id == id) {
      _handlers.Delete(i);
      return;
    }
  }
}

// Replaces the whole list, and empty code leaves it without handlers. The id counter is not reset,
// so ids handed out earlier do not come to mean the new handler.
void EventHandlers::Set(const RString &code) {
  _handlers.Clear();
  if (code.GetLength() > 0) Add(code);
}

namespace {

// Handlers run in the mission namespace; without a mission the evaluator
// falls back to its default namespace (a null namespace).
GameDataNamespace *UiHandlerNamespace() { return GWorld ? GWorld->GetMissionNamespace() : nullptr; }

// The condition form lets the evaluator produce the Boolean. Otherwise the code may return
// anything or nothing, and it counts as true only for a real Boolean that is true; nil, numbers
// and texts count as false instead of raising a type error.
bool UiRunOneHandler(GameState &state, const RString &code, const GameValue &arguments, bool condition) {
  HandlerArgumentsScope scope(state, arguments);
  const char *text = code.Data() ? code.Data() : "";
  if (condition) return state.EvaluateMultipleBool(text, nullptr, UiHandlerNamespace());
  const GameValue result = state.EvaluateMultiple(text, nullptr, UiHandlerNamespace());
  return !result.IsNil() && result.GetData() && GameBool.Accepts(result.GetType()) && result.GetBool();
}

} // namespace

// AllAllow stops at the first refusal and answers true for an empty list. The two other modes stop
// at the first true and answer false for an empty list; they differ only in how a handler's result
// is read.
bool RunEventHandlers(const EventHandlers &list, const GameValue &arguments, HandlerRun run) {
  const bool condition = run != HandlerRun::FirstTrue;
  GameState &state = GlobalGameState();
  // Newest first. Ids grow along the list, so each step takes the newest
  // handler older than the one that ran last, read again from the list as
  // it is now: a handler may add, remove or replace handlers of it. The
  // code is a counted copy, so a handler that removes itself does not free
  // the text that runs.
  int64_t below = INT64_MAX;
  for (;;) {
    int i = list.Size() - 1;
    while (i >= 0 && list[i].id >= below) --i;
    if (i < 0) break;
    // Say the ids are 3, 5 and 9. After 9 has run, only ids below 9 qualify: a handler 10 that it
    // added waits for the next event, and if it removed 5, the next to run is 3.
    below = list[i].id;
    const RString code = list[i].code;
    const bool answer = UiRunOneHandler(state, code, arguments, condition);
    if (run == HandlerRun::AllAllow) {
      if (!answer) return false;
    } else if (answer) {
      return true;
    }
  }
  return run == HandlerRun::AllAllow;
}

// ---- the tooltip font ----

namespace {
struct UiTooltipFont {
  Ref<Font> font;
  float size = 0;
  bool loaded = false;
};
// One instance serves all controls, built on the first call.
UiTooltipFont &UiTooltip() {
  static UiTooltipFont tooltip;
  return tooltip;
}

void UiLoadTooltipFont() {
  UiTooltipFont &tooltip = UiTooltip();
  if (tooltip.loaded) return;
  // Marked before reading, so a missing class or entry is not looked up again for every control
  // that loads; only ReleaseTooltipFont allows another try.
  tooltip.loaded = true;
  ParamEntryPtr cls = Pars().FindEntry("CfgInGameUI");
  ParamEntryPtr font = cls && cls->IsClass() ? cls->FindEntry("TooltipFont") : ParamEntryPtr();
  if (!font || !font->IsClass()) return;
  ParamEntryPtr name = font->FindEntry("font"), size = font->FindEntry("size");
  if (size && !size->IsClass() && !size->IsArray()) tooltip.size = size->GetFloat();
  if (name && !name->IsClass() && !name->IsArray() && GEngine) {
    const FontID id = GetFontID(name->GetValue().Data());
    tooltip.font = GEngine->LoadFont(id.name, id.languageId);
  }
}
} // namespace

// The pointer is borrowed: it is null before the font is loaded, and the shared reference behind
// it goes with ReleaseTooltipFont, so callers should not store it.
Font *GetTooltipFont() { return UiTooltip().font.GetRef(); }
float GetTooltipSize() { return UiTooltip().size; }
// Clearing the loaded flag matters as much as dropping the font: without it, later controls would
// never load the font again.
void ReleaseTooltipFont() {
  UiTooltip().font = Ref<Font>();
  UiTooltip().size = 0;
  UiTooltip().loaded = false;
}

// ---- IControl ----

IControl::IControl(ControlsContainer *parent, int32_t idc) : _parent(parent), _idc(idc) {}

bool IControl::SetFocus(int, bool) {
  _focused = true;
  return true;
}

// The flag is cleared before the event, so handlers already see the control without focus.
bool IControl::KillFocus() {
  _focused = false;
  OnEvent(CEKillFocus);
  return true;
}

// A sine wave between 0 and 1 that runs once per blinking period. With a period of 2 s the
// frequency is 0.5; at 2500 ms t is 1.25, the fraction 0.25 and the result 1. A frequency of 0
// gives a constant 0.5.
float IControl::GetBlinkAlpha() const {
  // Computed in double because the clock grows: in float the fraction would get coarser the longer
  // the program runs.
  const double t = double(_blinkFrequency) * double(Glob().uiTime) * 0.001;
  const float frac = float(t - std::floor(t));
  return (std::sin(frac * 6.2831855f) + 1.0f) * 0.5f;
}

// Turns positions into enter and exit changes: _mouseOver remembers the last state, so each
// crossing is reported once however often moves and holds arrive. An inactive mouse counts as
// outside, even over the control.
void IControl::TrackMouse(float x, float y, bool active) {
  if (active && IsInside(x, y)) {
    if (!_mouseOver) {
      OnEvent(CEMouseEnter);
      OnMouseEnter(x, y);
      _mouseOver = true;
    }
  } else if (_mouseOver) {
    OnEvent(CEMouseExit);
    OnMouseExit(x, y);
    _mouseOver = false;
  }
}

void IControl::OnMouseMove(float x, float y, bool active) { TrackMouse(x, y, active); }
void IControl::OnMouseHold(float x, float y, bool active) { TrackMouse(x, y, active); }

void IControl::DrawTooltip(float x, float y) {
  if (_tooltip.GetLength() == 0 || !GEngine) return;
  UIViewport *viewport = GetUIViewport2D();
  TextDrawAttr attr;
  attr.font = GetTooltipFont();
  attr.size = GetTooltipSize();
  attr.color = _tooltipColorText;
  // The box starts a little right of and below the point. The 0.016 added to width and height is a
  // margin of 0.008 on each side, which the text position below uses again.
  float left = x + 0.02f, top = y + 0.02f;
  float right = left + viewport->GetTextWidth(attr, _tooltip.Data()) + 0.016f;
  float bottom = top + attr.size + 0.016f;
  // Kept on the screen, which may reach beyond the UI area.
  const ScreenEdges edges = ScreenEdgesInArea(GEngine->GetViewSettings());
  // Each shift moves both edges by the same amount and so keeps the size. The first assignment of
  // a pair needs the old edge and must come first. With the right limit at 1.0, a box from 0.92 to
  // 1.136 is 0.136 too far and becomes 0.784 to 1.0.
  if (left < edges.left) {
    right += edges.left - left, left = edges.left;
  } else if (right > edges.right) {
    left -= right - edges.right, right = edges.right;
  }
  if (top < edges.top) {
    bottom += edges.top - top, top = edges.top;
  } else if (bottom > edges.bottom) {
    top -= bottom - edges.bottom, bottom = edges.bottom;
  }
  // The picture and the lines take pixels, hence the factors w and h, whereas the text call takes
  // the unscaled UI units.
  const float w = float(GEngine->Width2D()), h = float(GEngine->Height2D());
  const uint32_t shade = _tooltipColorShade.Value();
  const Rect2D area(0, 0, w, h);
  viewport->DrawPicture(Rect2D(left * w, top * h, (right - left) * w, (bottom - top) * h), area, MipInfo(),
                        Word4(shade, shade, shade, shade));
  viewport->DrawText(Point2DFloat(left + 0.008f, top + 0.008f), Rect2D(0, 0, 1, 1), attr, _tooltipColorText,
                     _tooltip.Data());
  const Point2DFloat tl(left * w, top * h), tr(right * w, top * h), br(right * w, bottom * h),
      bl(left * w, bottom * h);
  const PackedColor box = _tooltipColorBox;
  viewport->DrawLine(tl, tr, box, box, 1);
  viewport->DrawLine(tr, br, box, box, 1);
  viewport->DrawLine(br, bl, box, box, 1);
  viewport->DrawLine(bl, tl, box, box, 1);
}

// The first hint wins if a key is listed twice; a key without a hint gives an empty text.
RString IControl::GetKeyHint(int32_t key) const {
  for (int i = 0; i < _keyHints.Size(); ++i)
    if (_keyHints[i].key == key) return _keyHints[i].hint;
  return RString("");
}

// A hidden or disabled control does not answer to its shortcuts.
IControl *IControl::GetShortcutCtrl(int32_t key) {
  if (!_visible || !IsEnabled()) return nullptr;
  for (int i = 0; i < _shortcuts.Size(); ++i)
    if (_shortcuts[i] == key) return this;
  return nullptr;
}

// The flag changes before the focus moves on, so the parent's search sees the control in its new
// state.
void IControl::ShowCtrl(bool show) {
  _visible = show;
  if (!show && _focused && _parent) _parent->NextCtrl();
}

void IControl::EnableCtrl(bool enable) {
  _enabled = enable;
  if (!_parent) return;
  // Enabling asks the parent to pick a control only if nothing has the focus, so it does not take
  // focus from another one. Disabling moves the focus on only if this control had it.
  if (enable ? !_parent->GetFocused() : _focused) _parent->NextCtrl();
}

// The kind sits in bits 16 to 23 and is passed unshifted: key 0x030012 masks to 0x030000 and
// matches kind 0x030000, not 3. Kind 0 matches keys with none of these bits set.
bool IControl::HasShortcutOfKind(int32_t kind) const {
  for (int i = 0; i < _shortcuts.Size(); ++i)
    if ((_shortcuts[i] & 0xFF0000) == kind) return true;
  return false;
}

// Drops every former shortcut, and key 0 leaves none. The image is refreshed last because the list
// must be final by then.
void IControl::SetShortcutKey(int32_t key) {
  _shortcuts.Clear();
  if (key != 0) _shortcuts.Add(key);
  RefreshShortcutImage();
}

// Answers -1 both for an unknown event name and for a list that has run out of ids.
int32_t IControl::AddEventHandler(const char *name, const RString &code) {
  const int32_t event = FindControlEvent(name);
  return event < 0 ? -1 : _events[event].Add(code);
}

void IControl::RemoveEventHandler(const char *name, int32_t id) {
  const int32_t event = FindControlEvent(name);
  if (event >= 0) _events[event].Remove(id);
}

void IControl::RemoveAllEventHandlers(const char *name) {
  const int32_t event = FindControlEvent(name);
  if (event >= 0) _events[event].Clear();
}

void IControl::SetEventHandler(const char *name, const RString &code) {
  const int32_t event = FindControlEvent(name);
  if (event >= 0) _events[event].Set(code);
}

bool IControl::FireEvent(ControlEvent event, GameArrayType arguments, HandlerRun run) {
  // The same answer RunEventHandlers gives for an empty list, without the cost of building the
  // arguments.
  if (_events[event].Size() == 0) return run == HandlerRun::AllAllow;
  // Held while the handlers run: one of them may close the display and
  // let the control go.
  Ref<IControl> hold(this);
  GameArrayType array;
  // Room for the control, which goes first: values x and y reach the script as [control, x, y].
  array.Realloc(arguments.Size() + 1);
  array.Add(CreateGameValue());
  for (int i = 0; i < arguments.Size(); ++i) array.Add(arguments[i]);
  return RunEventHandlers(_events[event], GameValue(array), run);
}

namespace {
GameArrayType UiArgs(std::initializer_list<GameValue> values) {
  GameArrayType array;
  array.Realloc(int(values.size()));
  for (const GameValue &value : values) array.Add(value);
  return array;
}

// Each row becomes [text, value, data]. The value passes through float, so whole numbers beyond
// 16777216 may be rounded.
GameValue UiRowsValue(const AutoArray<CListBoxItem> &rows) {
  GameArrayType array;
  array.Realloc(rows.Size());
  for (int i = 0; i < rows.Size(); ++i)
    array.Add(GameValue(UiArgs({GameValue(rows[i].text), GameValue(float(rows[i].value)), GameValue(rows[i].data)})));
  return GameValue(array);
}
} // namespace

// The answer is dropped here, but it still has an effect: a handler that returns true keeps the
// older ones from running. OnEventHandled is the same call for callers that need the answer.
void IControl::OnEvent(ControlEvent event) { FireEvent(event, GameArrayType(), HandlerRun::FirstTrue); }
bool IControl::OnEventHandled(ControlEvent event) { return FireEvent(event, GameArrayType(), HandlerRun::FirstTrue); }
void IControl::OnEvent(ControlEvent event, float value) {
  FireEvent(event, UiArgs({GameValue(value)}), HandlerRun::FirstTrue);
}
void IControl::OnEvent(ControlEvent event, const RString &text) {
  FireEvent(event, UiArgs({GameValue(text)}), HandlerRun::FirstTrue);
}
void IControl::OnEvent(ControlEvent event, float a, float b, float c) {
  FireEvent(event, UiArgs({GameValue(a), GameValue(b), GameValue(c)}), HandlerRun::FirstTrue);
}
bool IControl::OnEvent(ControlEvent event, float key, bool shift, bool ctrl, bool alt) {
  return FireEvent(event, UiArgs({GameValue(key), GameValue(shift), GameValue(ctrl), GameValue(alt)}),
                   HandlerRun::FirstTrue);
}
void IControl::OnEvent(ControlEvent event, float a, float b) {
  FireEvent(event, UiArgs({GameValue(a), GameValue(b)}), HandlerRun::FirstTrue);
}
// The type of the third value tells this overload from the one with three numbers: passing a bool
// sends a Boolean to the script, passing a float sends a number.
void IControl::OnEvent(ControlEvent event, float x, float y, bool over) {
  FireEvent(event, UiArgs({GameValue(x), GameValue(y), GameValue(over)}), HandlerRun::FirstTrue);
}
void IControl::OnEvent(ControlEvent event, float button, float x, float y, bool shift, bool ctrl, bool alt) {
  FireEvent(event,
            UiArgs({GameValue(button), GameValue(x), GameValue(y), GameValue(shift), GameValue(ctrl), GameValue(alt)}),
            HandlerRun::FirstTrue);
}
void IControl::OnEvent(ControlEvent event, const AutoArray<CListBoxItem> &rows) {
  FireEvent(event, UiArgs({UiRowsValue(rows)}), HandlerRun::FirstTrue);
}
// A single refusing handler keeps the display or control open; without handlers, closing is
// allowed.
bool IControl::OnCanDestroyEvent(int32_t exitCode) {
  return FireEvent(CECanDestroy, UiArgs({GameValue(float(exitCode))}), HandlerRun::AllAllow);
}
// One accepting handler is enough, and without handlers the drag is not accepted.
bool IControl::OnLBDragEvent(ControlEvent event, float x, float y, int32_t sourceIdc,
                             const AutoArray<CListBoxItem> &rows) {
  return FireEvent(event, UiArgs({GameValue(x), GameValue(y), GameValue(float(sourceIdc)), UiRowsValue(rows)}),
                   HandlerRun::AnyAccepts);
}

namespace {
// A value entry of the class (not a class or an array); null otherwise.
ParamEntryPtr UiValueEntry(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
}
ParamEntryPtr UiArrayEntry(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && entry->IsArray() ? entry : ParamEntryPtr();
}
// A missing or non-array entry leaves the colour as it was, so the member's initial value serves
// as the default.
void UiReadColor(const ParamEntry &cls, const char *name, PackedColor &color) {
  if (ParamEntryPtr entry = UiArrayEntry(cls, name)) color = GetPackedColor(*entry);
}
} // namespace

// Entries that are absent keep the present values, while entries that are present replace them,
// lists included: an empty "shortcuts" array removes all shortcuts.
void IControl::LoadKeys(const ParamEntry &cls) {
  _className = cls.GetName();
  if (ParamEntryPtr period = UiValueEntry(cls, "blinkingPeriod")) {
    // A period of 0.5 s gives a frequency of 2. Zero, negative and NaN periods fail the test and
    // give 0, which means no blinking.
    const float value = period->GetFloat();
    // A period so short that its reciprocal is not finite blinks not at all.
    const float frequency = value > 0 ? 1.0f / value : 0.0f;
    _blinkFrequency = std::isfinite(frequency) ? frequency : 0.0f;
  }
  if (ParamEntryPtr entry = UiValueEntry(cls, "default")) _isDefault = entry->GetBool();
  if (ParamEntryPtr entry = UiValueEntry(cls, "tooltip")) _tooltip = entry->GetValue();
  UiReadColor(cls, "tooltipColorText", _tooltipColorText);
  UiReadColor(cls, "tooltipColorBox", _tooltipColorBox);
  UiReadColor(cls, "tooltipColorShade", _tooltipColorShade);
  if (ParamEntryPtr shortcuts = UiArrayEntry(cls, "shortcuts")) {
    _shortcuts.Clear();
    for (int i = 0; i < shortcuts->GetSize(); ++i) _shortcuts.Add((*shortcuts)[i].GetInt());
  }
  ParamEntryPtr hints = cls.FindEntry("KeyHints");
  if (hints && hints->IsClass()) {
    _keyHints.Clear();
    for (int i = 0; i < hints->GetEntryCount(); ++i) {
      ParamEntryPtr hint = hints->GetEntry(i);
      if (!hint || !hint->IsClass()) continue;
      ParamEntryPtr key = UiValueEntry(*hint, "key"), text = UiValueEntry(*hint, "hint");
      KeyHint item;
      // An incomplete hint is still added, with key 0 or an empty text in place of what is
      // missing.
      item.key = key ? key->GetInt() : 0;
      item.hint = text ? text->GetValue() : RString("");
      _keyHints.Add(item);
    }
  }
  for (int event = 0; event < ControlEventCount; ++event) {
    // The table is indexed by the event number itself, so its rows must stay in the order of the
    // enum; a row out of place would attach configured code to the wrong event. The row
    // "MouseEnter" is read from the entry "onMouseEnter".
    const RString key = RString("on") + ControlEventNames[event].name.Data();
    if (ParamEntryPtr entry = UiValueEntry(cls, key.Data())) _events[event].Set(entry->GetValue());
  }
  UiLoadTooltipFont();
}

// ---- Control ----

Control::Control(ControlsContainer *parent, int32_t type, int32_t idc, int32_t style, float x, float y, float w,
                 float h)
    : IControl(parent, idc), _type(type), _style(style), _position{x, y, w, h} {
  _timerDue = INT32_MAX;
}

namespace {
float UiFloatKey(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = UiValueEntry(cls, name);
  return entry ? entry->GetFloat() : 0.0f;
}
int32_t UiIntKey(const ParamEntry &cls, const char *name, int32_t fallback) {
  ParamEntryPtr entry = UiValueEntry(cls, name);
  return entry ? entry->GetInt() : fallback;
}
} // namespace

// The base values are read in the delegated constructor, with -1 as the id and 0 for any other
// number that is not given.
Control::Control(ControlsContainer *parent, int32_t type, const ParamEntry &cls)
    : Control(parent, type, UiIntKey(cls, "idc", -1), UiIntKey(cls, "style", 0), UiFloatKey(cls, "x"),
              UiFloatKey(cls, "y"), UiFloatKey(cls, "w"), UiFloatKey(cls, "h")) {
  // A title bar can be moved by default. The explicit "moving" entry is read afterwards, so it
  // wins in both directions.
  _moving = type == CTStatic && (_style & 0xF0) == ControlStyleTitleBar;
  if (ParamEntryPtr moving = UiValueEntry(cls, "moving")) _moving = moving->GetBool();
  LoadKeys(cls);
}

GameValue Control::CreateGameValue() { return ControlScriptValue(this); }

bool Control::IsInside(float x, float y) const {
  return _position.x <= x && x <= _position.x + _position.w * _scale && _position.y <= y &&
         y <= _position.y + _position.h * _scale;
}

// Nothing moves before Commit. Setting a target again before that replaces the earlier one, and an
// animation already running goes on undisturbed; scale and fade work the same way.
void Control::SetPositionTarget(const Rect &position) {
  _positionAnim.pendingTarget = position;
  _positionAnim.pending = true;
}

void Control::SetScaleTarget(float scale) {
  _scaleAnim.pendingTarget = scale;
  _scaleAnim.pending = true;
}

void Control::SetFadeTarget(float alpha) {
  _fadeAnim.pendingTarget = alpha;
  _fadeAnim.pending = true;
}

// Only a target not yet committed is reported. During a running animation this is the present,
// intermediate position, not its end.
Control::Rect Control::GetPositionTarget() const {
  return _positionAnim.pending ? _positionAnim.pendingTarget : _position;
}

namespace {
template <class Value> void UiStartAnimation(ControlAnimation<Value> &anim, const Value &current, int32_t now,
                                             int32_t end, float seconds) {
  if (!anim.pending) return;
  // Starts from the live value, so a commit in the middle of another animation continues from
  // where the control is instead of jumping.
  anim.from = current;
  anim.to = anim.pendingTarget;
  anim.pending = false;
  anim.start = now;
  anim.end = end;
  // Without a positive time the old reciprocal stays, which does no harm: the end then equals the
  // start, and UiStepAnimation goes straight to the target without using it.
  if (seconds > 0) anim.invDuration = 1.0f / seconds;
  anim.active = true;
}

// Both forms of UiMix must stand before UiStepAnimation: for plain floats a template finds only
// the overloads declared ahead of it.
float UiMix(float from, float to, float b) { return (1 - b) * from + b * to; }
Control::Rect UiMix(const Control::Rect &from, const Control::Rect &to, float b) {
  return Control::Rect{UiMix(from.x, to.x, b), UiMix(from.y, to.y, b), UiMix(from.w, to.w, b), UiMix(from.h, to.h, b)};
}

// From 1000 to 3000 ms with 2 s, at 1500 ms b is 500 * 0.001 * 0.5 = 0.25, a quarter of the way.
// The end is assigned, not computed, so the value lands on the target exactly.
template <class Value> void UiStepAnimation(ControlAnimation<Value> &anim, Value &value, int32_t now) {
  if (!anim.active) return;
  if (now < anim.end) {
    const float b = float(double(now) - double(anim.start)) * 0.001f * anim.invDuration;
    value = UiMix(anim.from, anim.to, b);
  } else {
    value = anim.to;
    anim.active = false;
  }
}
} // namespace

// Starts every pending target with one common start and end. Values without a new target are left
// alone, including those still moving from an earlier commit.
void Control::Commit(float seconds) {
  const int32_t now = Glob().uiTime;
  // The time comes from scripts: NaN counts as 0 and the duration is kept
  // in floating point within what the 32-bit clock can still reach, so the
  // end never wraps.
  if (std::isnan(seconds)) seconds = 0;
  double duration = double(seconds) * 1000.0;
  const double room = double(INT32_MAX) - double(now);
  if (duration > room) duration = room;
  // Written as a negated test so that zero and negative times both become 0.
  if (!(duration > 0)) duration = 0;
  // room is whole, so the rounded duration stays within it.
  const int32_t end = int32_t(double(now) + std::round(duration));
  UiStartAnimation(_fadeAnim, _fadeAlpha, now, end, seconds);
  UiStartAnimation(_scaleAnim, _scale, now, end, seconds);
  UiStartAnimation(_positionAnim, _position, now, end, seconds);
  // Only ever moves later: a short commit made during a long one must not report the control as
  // finished while the long one still runs.
  if (end > _commitEnd) _commitEnd = end;
  // A commit without time is applied at once instead of waiting for the next update.
  if (!(seconds > 0)) UpdateAnimations();
}

// The clock is read once, so all three values are taken at the same moment.
void Control::StepAnimations() {
  const int32_t now = Glob().uiTime;
  UiStepAnimation(_fadeAnim, _fadeAlpha, now);
  UiStepAnimation(_scaleAnim, _scale, now);
  UiStepAnimation(_positionAnim, _position, now);
}

// Uses the same boundary as UiStepAnimation, which takes its final value when the clock equals the
// end. Targets set but not yet committed do not count.
bool Control::IsCommitted() const { return Glob().uiTime >= _commitEnd; }

// ---- text holders ----

bool UiSameText(const RString &a, const RString &b) {
  // A null text equals an empty one, since strcmp must not get null; case matters.
  return strcmp(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "") == 0;
}

// False means that nothing changed, either because the text was the same or because SetText said
// so.
bool ITextContainer::SetTextIfChanged(const RString &text) {
  if (UiSameText(GetText(), text)) return false;
  return SetText(text);
}

// Answers whether the text really changed, so that callers can skip work that depends on it.
bool CTextContainer::SetText(const RString &text) {
  if (UiSameText(_text, text)) return false;
  _text = text;
  return true;
}

// ---- the parts of controls ----

namespace {
// A null control gives null quietly. A control of the wrong type, or one that fails the cast, is
// reported with the given line and then gives null as well, so callers must test the result in
// each case.
template <class Part> Part *UiControlPart(IControl *control, bool fits, int line) {
  if (!control) return nullptr;
  if (fits) {
    if (Part *part = dynamic_cast<Part *>(control)) return part;
  }
  FailedCheck(UiControlsSource::File, line, UiControlsSource::UnexpectedType);
  return nullptr;
}
} // namespace

// The type list decides first and the cast second: a control that implements ITextContainer but
// has a type not listed here is refused.
ITextContainer *GetTextContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  const bool fits = type == CTStatic || type == CTButton || type == CTEdit || type == CTActiveText ||
                    type == CTStructuredText || type == CTShortcutButton || type == CTXKeyDesc || type == CTXButton;
  return UiControlPart<ITextContainer>(control, fits, UiControlsSource::TextLine);
}

ITextContainer *GetEditContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  return UiControlPart<ITextContainer>(control, type == CTEdit, UiControlsSource::EditLine);
}

// Answers a plain Control, so a caller that needs the list's own interface has to cast further.
Control *GetListBoxContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  const bool fits = type == CTCombo || type == CTListBox || type == CTXListBox || type == CTXCombo ||
                    type == CTListNBox;
  return UiControlPart<Control>(control, fits, UiControlsSource::ListBoxLine);
}

CSliderContainer *GetSliderContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  return UiControlPart<CSliderContainer>(control, type == CTSlider || type == CTXSlider,
                                         UiControlsSource::SliderLine);
}

CHTML *GetHTMLContainer(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  return UiControlPart<CHTML>(control, type == CTHTML, UiControlsSource::HTMLLine);
}

// Unlike the getters above, a type that does not fit gives null without a report, so it can be
// used simply to ask.
Control *GetStructuredTextControl(IControl *control) {
  const int32_t type = control ? control->GetType() : -1;
  const bool fits = type == CTStructuredText || type == CTShortcutButton || type == CTXKeyDesc || type == CTXButton;
  return fits ? dynamic_cast<Control *>(control) : nullptr;
}
