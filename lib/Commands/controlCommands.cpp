// The commands on CONTROL values. The control is read with GetValueControl;
// the commit animation runs on the user-interface time (Glob().uiTime), and
// a getter first brings the control to that time.
#include "lib/Commands/controlCommands.hpp"

#include <cmath>

#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/textCommands.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/singleMission.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The answer of the commands that give no value: a default GameValue, the same whether the command
// took effect or was skipped, so a script cannot tell the two apart from the result.
GameValue CtlNothing() { return GameValue(); }

// False for NaN and both infinities. It reads the number without looking at the type, so code that
// takes elements out of an array must check for GameScalar before calling this.
bool CtlFinite(const GameValue &value) { return std::isfinite(value.GetScalar()); }

// The 2D control of the operand, brought to the user-interface time; null
// for none and for a 3D control object.
Control *CtlControl(const GameValue &value) {
  // The cast gives null both for a null pointer and for a control that is no Control, so callers
  // need one null test for both cases.
  Control *control = dynamic_cast<Control *>(GetValueControl(value));
  // Callers read or change the animated values right after this. Without the update a getter would
  // answer with the state of the last update instead of the present one, and a commit would begin
  // from that older state.
  if (control) control->UpdateAnimations();
  return control;
}

// The scroll bar with the auto-scroll of a list box or of a controls
// group; null for others.
ScrollBar *CtlAutoScroll(IControl *control) {
  // A null control fails both casts and falls through to null, so callers may pass the result of
  // GetValueControl unchecked. They use the returned pointer at once and do not keep it.
  if (auto *list = dynamic_cast<CListBox *>(control)) return &list->GetScrollBar();
  if (auto *group = dynamic_cast<CControlsGroup *>(control)) return &group->GetVScrollBar();
  return nullptr;
}

// Shared body of the HTML font height setters; textClass is one of the CHTML classes H1 to H6 or
// P. The height is looked at only once an HTML control was found, and a height that is not finite
// leaves the class as it was.
GameValue CtlSetHTMLHeight(const GameValue &control, const GameValue &height, int textClass) {
  CHTML *html = GetHTMLContainer(GetValueControl(control));
  if (html && CtlFinite(height)) html->SetClassFontHeight(textClass, height.GetScalar());
  return CtlNothing();
}

// Accepts CStaticMap and everything derived from it; null for other controls. MapCenterOnCamera
// does not use this, because it needs the narrower CStaticMapMain.
CStaticMap *CtlMap(const GameValue &value) { return dynamic_cast<CStaticMap *>(GetValueControl(value)); }

// The display and its child chain: the first with the IDD.
Display *CtlFindInChain(Display *display, int32_t idd) {
  // A null start is allowed and finds nothing, which lets UIFindDisplay pass its candidates
  // unchecked. The step casts each child, so the walk also ends at a child that is not a Display.
  for (; display; display = dynamic_cast<Display *>(display->GetChild()))
    if (display->GetIDD() == idd) return display;
  return nullptr;
}

// The font of the name from the engine's font cache (through "CfgFonts");
// null without an engine or for an unknown font.
Ref<Font> CtlLoadFont(const GameValue &name) {
  // The null Ref is what callers test for; they then keep the font already set.
  if (!GEngine) return Ref<Font>();
  // Data() can be null for an RString without text, so the lookup gets "" in that case and never a
  // null pointer.
  const FontID id = GetFontID(name.GetString().Data() ? name.GetString().Data() : "");
  return GEngine->LoadFont(id.name, id.languageId);
}

// Shared body of the HTML font setters; format is one of the CHTML::Format values. The HTML
// control is looked up first, so no font is loaded when there is nothing to set it on, and a null
// font leaves the format unchanged.
GameValue CtlSetHTMLFont(const GameValue &control, const GameValue &name, int format) {
  CHTML *html = GetHTMLContainer(GetValueControl(control));
  if (!html) return CtlNothing();
  if (Ref<Font> font = CtlLoadFont(name)) html->SetFormatFont(format, font);
  return CtlNothing();
}

// The action text of the buttons (1, 11, 16, 41); null for other controls.
IControlAction *CtlButton(const GameValue &value) {
  IControl *control = GetValueControl(value);
  // -1 stands for no control and equals none of the four button types below, so a null control
  // takes the same path as a control of a wrong type.
  const int32_t type = control ? control->GetType() : -1;
  const bool button = type == CTButton || type == CTActiveText || type == CTShortcutButton || type == CTXButton;
  // The type decides first, the cast second: a control of another type gets null even if its class
  // implements IControlAction.
  return button ? dynamic_cast<IControlAction *>(control) : nullptr;
}

GameValue CtlPair(float a, float b) { return ScriptNumbers({a, b}); }

// Reads the colour only when there is a control, then hands it to the
// control's setter.
GameValue CtlSetColor(GameState *state, const GameValue &control, const GameValue &color,
                      void (IControl::*set)(PackedColor)) {
  // The order matters because GetValueColor is given the state and can report an error: with a
  // null control the && stops before it, so a script that colours a vanished control stays silent
  // even with a malformed colour.
  IControl *target = GetValueControl(control);
  // Only a starting value. It never reaches the setter, which is called only after GetValueColor
  // succeeded.
  PackedColor packed(0u);
  if (target && GetValueColor(state, color, packed)) (target->*set)(packed);
  return CtlNothing();
}

// The cast picks the Display constructor of GameValueExt, so the script receives a display value
// that holds none, not the plain nothing of CtlNothing.
GameValue CtlNoDisplay() { return GameValueExt(static_cast<Display *>(nullptr)); }

} // namespace

// ---- texts and tooltips ----

GameValue UICtrlNull(GameState *) { return GameValueExt(static_cast<Control *>(nullptr)); }

GameValue UICtrlSetText(GameState *, const GameValue &control, const GameValue &text) {
  // A control that holds no text gives a null holder and is skipped without an error.
  if (ITextContainer *holder = GetTextContainer(GetValueControl(control))) holder->SetText(text.GetString());
  return CtlNothing();
}
GameValue UICtrlGetText(GameState *, const GameValue &control) {
  const ITextContainer *holder = GetTextContainer(GetValueControl(control));
  const RString text = holder ? holder->GetText() : RString();
  // Both a missing holder and a holder without text can leave an RString whose Data() is null. It
  // is replaced by "" so that the script gets a real empty string either way.
  return GameValue(text.Data() ? text : RString(""));
}
GameValue UICtrlSetTooltip(GameState *, const GameValue &control, const GameValue &text) {
  if (IControl *c = GetValueControl(control)) c->SetTooltip(text.GetString());
  return CtlNothing();
}
GameValue UICtrlSetStructuredText(GameState *, const GameValue &control, const GameValue &text) {
  // The control found can be one of two classes that each have their own SetStructuredText, hence
  // the two casts. The text value is converted only inside the branch that is taken; a null target
  // takes neither.
  Control *target = GetStructuredTextControl(GetValueControl(control));
  if (auto *structured = dynamic_cast<CStructuredText *>(target))
    structured->SetStructuredText(GetTextStructured(text));
  else if (auto *holder = dynamic_cast<CTextControl *>(target))
    holder->SetStructuredText(GetTextStructured(text));
  return CtlNothing();
}
GameValue UIHTMLLoad(GameState *, const GameValue &control, const GameValue &name) {
  CHTML *html = GetHTMLContainer(GetValueControl(control));
  // Tested before the file search, so a wrong control costs no lookup.
  if (!html) return CtlNothing();
  // The name comes from the mission: it must stay within the data folders.
  const RString file = FindMissionFile(name.GetString());
  // An empty path means that no usable file was found. Load is then not called at all, so the
  // control keeps its present content.
  if (!file.IsEmpty()) html->Load(file, false);
  return CtlNothing();
}

// ---- colours ----

GameValue UICtrlSetBgColor(GameState *state, const GameValue &control, const GameValue &color) {
  // The colour setters differ only in the member pointer they pass. CtlSetColor does the lookup,
  // the reading of the colour and the error handling for all of them, so a change there reaches
  // every colour command.
  return CtlSetColor(state, control, color, &IControl::SetBackgroundColor);
}
GameValue UICtrlSetFgColor(GameState *state, const GameValue &control, const GameValue &color) {
  return CtlSetColor(state, control, color, &IControl::SetForegroundColor);
}
GameValue UICtrlSetTextColor(GameState *state, const GameValue &control, const GameValue &color) {
  return CtlSetColor(state, control, color, &IControl::SetTextColor);
}
GameValue UICtrlSetActiveColor(GameState *state, const GameValue &control, const GameValue &color) {
  return CtlSetColor(state, control, color, &IControl::SetActiveColor);
}
GameValue UICtrlSetTooltipColorText(GameState *state, const GameValue &control, const GameValue &color) {
  return CtlSetColor(state, control, color, &IControl::SetTooltipColorText);
}
GameValue UICtrlSetTooltipColorBox(GameState *state, const GameValue &control, const GameValue &color) {
  return CtlSetColor(state, control, color, &IControl::SetTooltipColorBox);
}
GameValue UICtrlSetTooltipColorShade(GameState *state, const GameValue &control, const GameValue &color) {
  return CtlSetColor(state, control, color, &IControl::SetTooltipColorShade);
}

// ---- event handlers ----

namespace {

// What the add commands answer when the holder is missing or the operand is malformed. It is a
// float because script numbers are floats.
constexpr float CtlHandlerNotAdded = -1.0f;

// The [event name, handler text] operand: exactly two STRINGs; else the
// count or type error and false.
bool CtlHandlerOperand(GameState *state, const GameValue &operand, RString &name, RString &text) {
  const GameArrayType &array = operand.GetArray();
  // Must come before the elements are touched: the accesses to array[0] and array[1] below rely on
  // the count being exactly 2.
  if (!CheckArraySize(state, array, 2)) return false;
  // The || stops at the first wrong element, so two bad elements lead to one type error, for the
  // first.
  if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameString)) return false;
  // The outputs are written only after all checks have passed; on failure the caller's strings
  // stay as they were.
  name = array[0].GetString();
  text = array[1].GetString();
  return true;
}

// The [event name, id] operand of a removal: a STRING and a number rounded
// to the id; a number that names no integer names no handler (false, no
// error).
bool CtlHandlerIdOperand(GameState *state, const GameValue &operand, RString &name, int32_t &id) {
  const GameArrayType &array = operand.GetArray();
  if (!CheckArraySize(state, array, 2)) return false;
  if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameScalar)) return false;
  name = array[0].GetString();
  // An id of 2.6 becomes 3. When the number gives no integer the result is false although name is
  // already filled in, so callers must go by the result and not by the strings.
  return RoundScriptIndex(array[1].GetScalar(), id);
}

// Turns an RString without data into "", so the handler lists get a valid C string from the set,
// add and remove commands.
const char *CtlEventName(const RString &name) { return name.Data() ? name.Data() : ""; }

// The three list operations on a control or a display: the holder is
// looked at first, and a missing one returns at once without reading the
// operand.
template <class Holder> GameValue CtlSetHandler(GameState *state, Holder *holder, const GameValue &operand) {
  // Templates serve here because IControl and Display both offer SetEventHandler, AddEventHandler
  // and RemoveEventHandler; the rules about operands and missing holders are thus the same for
  // both.
  RString name, text;
  if (holder && CtlHandlerOperand(state, operand, name, text)) holder->SetEventHandler(CtlEventName(name), text);
  return CtlNothing();
}
template <class Holder> GameValue CtlAddHandler(GameState *state, Holder *holder, const GameValue &operand) {
  RString name, text;
  // The || tests the holder first, so a missing one answers -1 without any error from the operand
  // check.
  if (!holder || !CtlHandlerOperand(state, operand, name, text)) return GameValue(CtlHandlerNotAdded);
  // The new id goes back as a script number. A float holds integers exactly up to 16777216, so ids
  // in that range come back unchanged in a later remove command.
  return GameValue(float(holder->AddEventHandler(CtlEventName(name), text)));
}
template <class Holder> GameValue CtlRemoveHandler(GameState *state, Holder *holder, const GameValue &operand) {
  RString name;
  // Only a placeholder: RemoveEventHandler runs only when CtlHandlerIdOperand has set the id.
  int32_t id = 0;
  if (holder && CtlHandlerIdOperand(state, operand, name, id)) holder->RemoveEventHandler(CtlEventName(name), id);
  return CtlNothing();
}

} // namespace

GameValue UICtrlSetEventHandler(GameState *state, const GameValue &control, const GameValue &operand) {
  // The control commands and the display commands below only choose the lookup, GetValueControl or
  // GetValueDisplay; the type of the pointer it returns selects the template instance.
  return CtlSetHandler(state, GetValueControl(control), operand);
}
GameValue UICtrlAddEventHandler(GameState *state, const GameValue &control, const GameValue &operand) {
  return CtlAddHandler(state, GetValueControl(control), operand);
}
GameValue UICtrlRemoveEventHandler(GameState *state, const GameValue &control, const GameValue &operand) {
  return CtlRemoveHandler(state, GetValueControl(control), operand);
}
GameValue UIDisplaySetEventHandler(GameState *state, const GameValue &display, const GameValue &operand) {
  return CtlSetHandler(state, GetValueDisplay(display), operand);
}
GameValue UIDisplayAddEventHandler(GameState *state, const GameValue &display, const GameValue &operand) {
  return CtlAddHandler(state, GetValueDisplay(display), operand);
}
GameValue UIDisplayRemoveEventHandler(GameState *state, const GameValue &display, const GameValue &operand) {
  return CtlRemoveHandler(state, GetValueDisplay(display), operand);
}
GameValue InGameUISetEventHandler(GameState *state, const GameValue &operand) {
  RString name, text;
  // The order is the reverse of the control and display commands: the operand is checked first, so
  // a malformed array reports its error even when there is no world or no in-game interface.
  if (!CtlHandlerOperand(state, operand, name, text)) return CtlNothing();
  // The world pointer is tested before it is used, and an interface that is not an InGameUI ends
  // in null and is skipped.
  if (auto *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr)
    ui->SetEventHandler(CtlEventName(name), text);
  return CtlNothing();
}

GameValue UICtrlRemoveAllEventHandlers(GameState *, const GameValue &control, const GameValue &event) {
  if (IControl *c = GetValueControl(control)) c->RemoveAllEventHandlers(event.GetString().Data());
  return CtlNothing();
}
GameValue UIDisplayRemoveAllEventHandlers(GameState *, const GameValue &display, const GameValue &event) {
  if (Display *d = GetValueDisplay(display)) d->RemoveAllEventHandlers(event.GetString().Data());
  return CtlNothing();
}

// ---- buttons and sliders ----

GameValue UIButtonGetAction(GameState *, const GameValue &control) {
  // CtlButton filters by type, so a control that is no button gives the same empty string as a
  // button without an action.
  const IControlAction *button = CtlButton(control);
  const RString action = button ? button->GetAction() : RString();
  return GameValue(action.Data() ? action : RString(""));
}
GameValue UIButtonSetAction(GameState *, const GameValue &control, const GameValue &action) {
  if (IControlAction *button = CtlButton(control)) button->SetAction(action.GetString());
  return CtlNothing();
}
GameValue UISliderGetRange(GameState *, const GameValue &control) {
  const CSliderContainer *slider = GetSliderContainer(GetValueControl(control));
  // A slider whose range really is 0 to 0 gives the same pair as a missing slider; the script
  // cannot tell them apart from this answer.
  return slider ? CtlPair(slider->GetMinimum(), slider->GetMaximum()) : CtlPair(0, 0);
}
GameValue UISliderGetSpeed(GameState *, const GameValue &control) {
  const CSliderContainer *slider = GetSliderContainer(GetValueControl(control));
  return slider ? CtlPair(slider->GetLineStep(), slider->GetPageStep()) : CtlPair(0, 0);
}

GameValue UISliderSetRange(GameState *state, const GameValue &control, const GameValue &range) {
  const GameArrayType &array = range.GetArray();
  // Size and types are checked before the slider is looked up, so a malformed array is reported
  // even for a control that is no slider.
  if (!CheckArraySize(state, array, 2)) return CtlNothing();
  if (!CheckType(state, array[0], GameScalar) || !CheckType(state, array[1], GameScalar)) return CtlNothing();
  CSliderContainer *slider = GetSliderContainer(GetValueControl(control));
  if (!slider) return CtlNothing();
  const float minimum = array[0].GetScalar(), maximum = array[1].GetScalar();
  // A reversed (or NaN) range keeps the old one; the position is clamped
  // either way.
  if (minimum <= maximum) slider->SetRange(minimum, maximum);
  // Needed after a successful change too: with the thumb at 8 in a range of 0 to 10, a new range
  // of 0 to 5 leaves it outside until this call brings it back.
  slider->ClampPos();
  return CtlNothing();
}

// ---- displays ----

GameValue UIDisplayCtrl(GameState *, const GameValue &display, const GameValue &idc) {
  const Display *d = GetValueDisplay(display);
  int32_t id = 0;
  // The display is tested first and the idc is rounded second, so GetCtrl runs only with a real
  // display and an id that names an integer.
  IControl *found = d && RoundScriptIndex(idc.GetScalar(), id) ? d->GetCtrl(id) : nullptr;
  // The control builds its own script value. UICtrlNull ignores its state argument, which is why
  // nullptr can be passed to it.
  return found ? found->CreateGameValue() : UICtrlNull(nullptr);
}
GameValue UIDisplayCreate(GameState *, const GameValue &parent, const GameValue &resource) {
  Display *d = GetValueDisplay(parent);
  if (!d) return CtlNothing();
  ParamEntryPtr cls = FindResourceClass(resource.GetString());
  if (!cls) return CtlNothing();
  // The Ref owns the new display from the start, so it is released if it does not end up held by
  // the parent.
  Ref<Display> child = new Display();
  // Loaded before it is attached, so the parent never gets a child without its contents.
  child->LoadFromClass(*cls);
  d->SetChild(child);
  return CtlNothing();
}
GameValue UIDisplayMissionCreate(GameState *, const GameValue &parent, const GameValue &root) {
  Display *d = GetValueDisplay(parent);
  // The root comes from a script: a folder outside the missions folder
  // makes no display.
  Ref<Display> child = d ? CreateMissionDisplay(d, root.GetString()) : Ref<Display>();
  // This return also covers a null parent, because child is created only when d is set. Below this
  // line d can therefore be used without another test.
  if (!child) return CtlNoDisplay();
  d->SetChild(child);
  // The local Ref keeps the display alive until the returned value has been built from the raw
  // pointer.
  return GameValueExt(child.GetRef());
}

// ---- enabling and showing ----

GameValue UICtrlEnable(GameState *, const GameValue &control, const GameValue &enable) {
  if (IControl *c = GetValueControl(control)) c->EnableCtrl(enable.GetBool());
  return CtlNothing();
}
GameValue UICtrlShow(GameState *, const GameValue &control, const GameValue &show) {
  if (IControl *c = GetValueControl(control)) c->ShowCtrl(show.GetBool());
  return CtlNothing();
}
GameValue UICtrlIsEnabled(GameState *, const GameValue &control) {
  const IControl *c = GetValueControl(control);
  // A missing control counts as not enabled; UICtrlIsShown likewise answers false for it.
  return GameValue(c && c->IsEnabled());
}
GameValue UICtrlIsShown(GameState *, const GameValue &control) {
  const IControl *c = GetValueControl(control);
  return GameValue(c && c->IsVisible());
}
GameValue UICtrlType(GameState *, const GameValue &control) {
  const IControl *c = GetValueControl(control);
  // -1 for a missing control, the same marker that CtlButton uses for it.
  return GameValue(c ? float(c->GetType()) : -1.0f);
}
GameValue UICtrlParent(GameState *, const GameValue &control) {
  const IControl *c = GetValueControl(control);
  // The parent is a ControlsContainer and need not be a display. For a control inside another kind
  // of container the cast fails and the null display is answered; the search does not go further
  // up.
  return GameValueExt(c ? dynamic_cast<Display *>(c->GetParent()) : static_cast<Display *>(nullptr));
}

// ---- fonts ----

GameValue UICtrlSetFontHeight(GameState *, const GameValue &control, const GameValue &height) {
  IControl *c = GetValueControl(control);
  // The operand is tested after the control, and a height that is not finite is dropped without an
  // error.
  if (c && CtlFinite(height)) c->SetFontHeight(height.GetScalar());
  return CtlNothing();
}
GameValue UICtrlSetFontHeightH1(GameState *, const GameValue &c, const GameValue &h) {
  // Heights are set per text class (H1 to H6 and P), while the fonts further down are set per
  // format, which has a second set with the suffix B. The two sets of constants are separate and
  // must not be mixed.
  return CtlSetHTMLHeight(c, h, CHTML::H1);
}
GameValue UICtrlSetFontHeightH2(GameState *, const GameValue &c, const GameValue &h) {
  return CtlSetHTMLHeight(c, h, CHTML::H2);
}
GameValue UICtrlSetFontHeightH3(GameState *, const GameValue &c, const GameValue &h) {
  return CtlSetHTMLHeight(c, h, CHTML::H3);
}
GameValue UICtrlSetFontHeightH4(GameState *, const GameValue &c, const GameValue &h) {
  return CtlSetHTMLHeight(c, h, CHTML::H4);
}
GameValue UICtrlSetFontHeightH5(GameState *, const GameValue &c, const GameValue &h) {
  return CtlSetHTMLHeight(c, h, CHTML::H5);
}
GameValue UICtrlSetFontHeightH6(GameState *, const GameValue &c, const GameValue &h) {
  return CtlSetHTMLHeight(c, h, CHTML::H6);
}
GameValue UICtrlSetFontHeightP(GameState *, const GameValue &c, const GameValue &h) {
  return CtlSetHTMLHeight(c, h, CHTML::P);
}

GameValue UICtrlSetFont(GameState *, const GameValue &control, const GameValue &name) {
  IControl *c = GetValueControl(control);
  if (!c) return CtlNothing();
  // Works on any IControl, unlike the commands below, which need an HTML control and a format. An
  // unknown name gives a null font and the old one stays.
  if (Ref<Font> font = CtlLoadFont(name)) c->SetFont(font);
  return CtlNothing();
}
// Each command of this group ties one script command to one CHTML format; the lookup of control
// and font lies in CtlSetHTMLFont.
GameValue UICtrlSetFontH1(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH1); }
GameValue UICtrlSetFontH2(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH2); }
GameValue UICtrlSetFontH3(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH3); }
GameValue UICtrlSetFontH4(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH4); }
GameValue UICtrlSetFontH5(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH5); }
GameValue UICtrlSetFontH6(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH6); }
GameValue UICtrlSetFontP(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatP); }
GameValue UICtrlSetFontH1B(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH1B); }
GameValue UICtrlSetFontH2B(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH2B); }
GameValue UICtrlSetFontH3B(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH3B); }
GameValue UICtrlSetFontH4B(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH4B); }
GameValue UICtrlSetFontH5B(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH5B); }
GameValue UICtrlSetFontH6B(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatH6B); }
GameValue UICtrlSetFontPB(GameState *, const GameValue &c, const GameValue &f) { return CtlSetHTMLFont(c, f, CHTML::FormatPB); }

// ---- the commit animation ----

GameValue UICtrlSetPosition(GameState *state, const GameValue &control, const GameValue &position) {
  // Only 2D controls have this animation, so a 3D control object is ignored here, although
  // UICtrlGetPosition can read its position.
  Control *c = CtlControl(control);
  if (!c) return CtlNothing();
  const GameArrayType &array = position.GetArray();
  const int size = array.Size();
  // Other lengths are ignored without an error; only a wrong element type is reported below.
  if (size != 2 && size != 4) return CtlNothing();
  // The whole array is checked before anything is changed, so a bad fourth element does not leave
  // x and y half applied. The elements are taken in order: a number that is not finite ends the
  // command silently, even if a later element has the wrong type.
  for (int i = 0; i < size; ++i) {
    if (array[i].GetType() != GameScalar) {
      if (state) state->TypeError(GameScalar, array[i].GetType());
      return CtlNothing();
    }
    if (!CtlFinite(array[i])) return CtlNothing();
  }
  // A copy, so the control itself is not touched yet. With two numbers the present width and
  // height stay in it: a control of size 0.4 by 0.1 given [0.2, 0.3] gets the target x 0.2, y 0.3,
  // w 0.4, h 0.1.
  Control::Rect rect = c->GetPosition();
  rect.x = array[0].GetScalar();
  rect.y = array[1].GetScalar();
  if (size == 4) rect.w = array[2].GetScalar(), rect.h = array[3].GetScalar();
  // Sets only the target; UICtrlCommit is the step that starts the move towards it. Position,
  // scale and fade can thus be prepared one after another and committed together.
  c->SetPositionTarget(rect);
  return CtlNothing();
}
GameValue UICtrlSetScale(GameState *, const GameValue &control, const GameValue &scale) {
  Control *c = CtlControl(control);
  if (c && CtlFinite(scale)) c->SetScaleTarget(scale.GetScalar());
  return CtlNothing();
}
GameValue UICtrlSetFade(GameState *, const GameValue &control, const GameValue &fade) {
  Control *c = CtlControl(control);
  // Scripts speak of fade, the control stores alpha, so the value is turned round: a fade of 0.25
  // becomes the target 0.75. UICtrlGetFade turns it back.
  if (c && CtlFinite(fade)) c->SetFadeTarget(1.0f - fade.GetScalar());
  return CtlNothing();
}
GameValue UICtrlCommit(GameState *, const GameValue &control, const GameValue &time) {
  // CtlControl has already brought a running animation up to the present time, so a commit in the
  // middle of one continues from where the control is now.
  if (Control *c = CtlControl(control)) c->Commit(time.GetScalar());
  return CtlNothing();
}
GameValue UICtrlCommitted(GameState *, const GameValue &control) {
  const Control *c = CtlControl(control);
  // No control counts as committed. A script that waits in a loop for the end of the animation
  // would otherwise wait forever once the control is gone.
  return GameValue(!c || c->IsCommitted());
}
GameValue UICtrlGetPosition(GameState *, const GameValue &control) {
  IControl *c = GetValueControl(control);
  // The 3D case is asked first, because CtlControl gives null for such an object and the command
  // would end in the zeros below. The script can tell the kinds apart by length: three numbers for
  // 3D, four for 2D.
  if (const ControlObject *object = c ? c->GetControlObject() : nullptr) {
    const Vector3P p = object->GetPosition();
    return ScriptNumbers({p.X(), p.Y(), p.Z()});
  }
  if (const Control *c2 = CtlControl(control)) {
    const Control::Rect &r = c2->GetPosition();
    return ScriptNumbers({r.x, r.y, r.w, r.h});
  }
  // The neutral answer has the 2D form with four elements, so a script that reads the width and
  // height still finds them.
  return ScriptNumbers({0, 0, 0, 0});
}
GameValue UICtrlGetScale(GameState *, const GameValue &control) {
  const Control *c = CtlControl(control);
  return GameValue(c ? c->GetScale() : 1.0f);
}
GameValue UICtrlGetFade(GameState *, const GameValue &control) {
  const Control *c = CtlControl(control);
  // The inverse of UICtrlSetFade: an alpha of 0.75 is answered as a fade of 0.25. The answer is
  // the present value during an animation, not the target.
  return GameValue(c ? 1.0f - c->GetFade() : 0.0f);
}

// ---- auto-scroll ----

GameValue UICtrlGetAutoScrollSpeed(GameState *, const GameValue &control) {
  IControl *c = GetValueControl(control);
  // Two different neutral answers: 1 when there is no control, -2 when the control exists but has
  // no auto-scroll. That is why the control is tested apart from the scroll bar;
  // UICtrlGetAutoScrollDelay does the same.
  if (!c) return GameValue(1.0f);
  const ScrollBar *scroll = CtlAutoScroll(c);
  return GameValue(scroll ? scroll->GetAutoScrollSpeed() : -2.0f);
}
GameValue UICtrlGetAutoScrollDelay(GameState *, const GameValue &control) {
  IControl *c = GetValueControl(control);
  if (!c) return GameValue(1.0f);
  const ScrollBar *scroll = CtlAutoScroll(c);
  return GameValue(scroll ? scroll->GetAutoScrollDelay() : -2.0f);
}
GameValue UICtrlGetAutoScrollRewind(GameState *, const GameValue &control) {
  const ScrollBar *scroll = CtlAutoScroll(GetValueControl(control));
  // A missing control and a control without a scroll bar both answer false here, so one null test
  // is enough.
  return GameValue(scroll && scroll->GetAutoScrollRewind());
}
GameValue UICtrlSetAutoScrollSpeed(GameState *, const GameValue &control, const GameValue &speed) {
  ScrollBar *scroll = CtlAutoScroll(GetValueControl(control));
  if (scroll && CtlFinite(speed)) scroll->SetAutoScrollSpeed(speed.GetScalar());
  return CtlNothing();
}
GameValue UICtrlSetAutoScrollDelay(GameState *, const GameValue &control, const GameValue &delay) {
  ScrollBar *scroll = CtlAutoScroll(GetValueControl(control));
  if (scroll && CtlFinite(delay)) scroll->SetAutoScrollDelay(delay.GetScalar());
  return CtlNothing();
}
GameValue UICtrlSetAutoScrollRewind(GameState *, const GameValue &control, const GameValue &rewind) {
  if (ScrollBar *scroll = CtlAutoScroll(GetValueControl(control))) scroll->SetAutoScrollRewind(rewind.GetBool());
  return CtlNothing();
}

// ---- sliders, progress bars and gear slots ----

GameValue UISliderGetPosition(GameState *, const GameValue &control) {
  const CSliderContainer *slider = GetSliderContainer(GetValueControl(control));
  return GameValue(slider ? slider->GetThumbPos() : 0.0f);
}
GameValue UISliderSetPosition(GameState *, const GameValue &control, const GameValue &position) {
  CSliderContainer *slider = GetSliderContainer(GetValueControl(control));
  if (slider && CtlFinite(position)) slider->SetThumbPos(position.GetScalar());
  return CtlNothing();
}
GameValue UISliderSetSpeed(GameState *state, const GameValue &control, const GameValue &speed) {
  const GameArrayType &array = speed.GetArray();
  const int size = array.Size();
  if (size != 2 && size != 3) {
    // Two elements are accepted as well, but the error names 3 as the expected count: an array of
    // four reports 4 against 3.
    if (state) state->SetError(EvalDim, size, 3);
    return CtlNothing();
  }
  // Types are checked for the whole array before the finite test starts, so a wrong type is
  // reported even when an earlier number is not finite. UICtrlSetPosition does both in one loop
  // and behaves differently there.
  for (int i = 0; i < size; ++i) {
    if (array[i].GetType() == GameScalar) continue;
    if (state) state->TypeError(GameScalar, array[i].GetType());
    return CtlNothing();
  }
  for (int i = 0; i < size; ++i)
    if (!CtlFinite(array[i])) return CtlNothing();
  // The slider is looked up last, so errors in the array are reported for any control. The third
  // element is read only when the size is 3.
  if (CSliderContainer *slider = GetSliderContainer(GetValueControl(control)))
    slider->SetSpeed(array[0].GetScalar(), array[1].GetScalar(), size == 3 ? array[2].GetScalar() : 0.0f);
  return CtlNothing();
}
GameValue UIProgressGetPosition(GameState *, const GameValue &control) {
  const auto *bar = dynamic_cast<CProgressBar *>(GetValueControl(control));
  return GameValue(bar ? bar->GetPos() : 0.0f);
}
GameValue UIProgressSetPosition(GameState *, const GameValue &control, const GameValue &position) {
  auto *bar = dynamic_cast<CProgressBar *>(GetValueControl(control));
  // The bar is tested before the number, and a position that is not finite leaves the bar where it
  // was.
  if (bar && CtlFinite(position)) bar->SetPos(position.GetScalar());
  return CtlNothing();
}
GameValue UICItemSlotGetData(GameState *, const GameValue &control) {
  const auto *slot = dynamic_cast<CItemSlot *>(GetValueControl(control));
  return GameValue(slot ? slot->GetData() : RString(""));
}

// ---- the map control ----

GameValue UIMapAnimClear(GameState *, const GameValue &control) {
  if (CStaticMap *map = CtlMap(control)) map->AnimClear();
  return CtlNothing();
}
GameValue UIMapAnimCommit(GameState *, const GameValue &control) {
  if (CStaticMap *map = CtlMap(control)) map->AnimCommit();
  return CtlNothing();
}
GameValue UIMapAnimDone(GameState *, const GameValue &control) {
  const CStaticMap *map = CtlMap(control);
  // Without a map the animation counts as done, for the same reason as in UICtrlCommitted: a
  // waiting script must be able to go on.
  return GameValue(!map || map->IsAnimEmpty());
}
GameValue UIMapGetScale(GameState *, const GameValue &control) {
  const CStaticMap *map = CtlMap(control);
  // The neutral scale is 0 here, while UICtrlGetScale answers 1 for a missing control.
  return GameValue(map ? map->GetScale() : 0.0f);
}
GameValue MapCenterOnCamera(GameState *, const GameValue &control, const GameValue &on) {
  // Needs a CStaticMapMain; a plain CStaticMap, which the commands above accept, is left
  // unchanged.
  if (auto *map = dynamic_cast<CStaticMapMain *>(GetValueControl(control))) map->SetCenterOnCamera(on.GetBool());
  return CtlNothing();
}

// ---- focus, activation and displays ----

GameValue UICtrlFocus(GameState *, const GameValue &control) {
  IControl *c = GetValueControl(control);
  // Focus belongs to the container, so the request goes to the parent. A control without a parent
  // cannot be focused this way and the command does nothing.
  if (ControlsContainer *parent = c ? c->GetParent() : nullptr) parent->FocusCtrl(c);
  return CtlNothing();
}
GameValue UICtrlActivate(GameState *, const GameValue &control) {
  IControl *c = GetValueControl(control);
  // The parent is told the IDC and not the control, so it reacts as to a click on that id; the
  // control itself is not called.
  if (ControlsContainer *parent = c ? c->GetParent() : nullptr) parent->OnButtonClicked(c->GetIDC());
  return CtlNothing();
}
GameValue UIFindDisplay(GameState *, const GameValue &idd) {
  int32_t id = 0;
  // Without a world, or with a number that names no integer, the search is skipped and the null
  // display is answered.
  if (GWorld && RoundScriptIndex(idd.GetScalar(), id)) {
    World &world = *GWorld;
    // The order decides when several displays share an IDD: the main display's whole child chain
    // is searched before the user dialog is looked at, and so on. Entries may be null, which
    // CtlFindInChain accepts.
    for (Display *candidate : {world._mainDisplay.GetRef(), world.GetUserDialog(), world._map.GetRef(),
                               world._channelDisplay.GetRef(), world._chatLine.GetRef(), world._voiceChat.GetRef()})
      if (Display *found = CtlFindInChain(candidate, id)) return GameValueExt(found);
  }
  return GameValueExt(static_cast<Display *>(nullptr));
}
