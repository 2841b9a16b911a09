#pragma once
// The commands on CONTROL values: enabling and showing, the font heights of
// HTML controls, the commit animation (position, scale, fade), the
// auto-scroll of lists and controls groups, sliders and progress bars, the
// map control's animation, focus and activation, and findDisplay. Each is
// the callback of its row in the game's command tables
// (gameCommandTables.hpp).
//
// A null control (nil, another type, a control that is gone) leaves a
// setter without effect and gives a getter its neutral value; a number that
// is not finite changes nothing. Only ctrlSetPosition (TYPE) and
// sliderSetSpeed (DIM, TYPE) report malformed arrays, and the HTML, slider
// and list parts report a control of the wrong type.
#include "El/Evaluator/gameState.hpp"

// ---- texts and tooltips ----
GameValue UICtrlNull(GameState *state);
// The text holder's text (types 0, 1, 2, 11, 13, 16, 40, 41).
GameValue UICtrlSetText(GameState *state, const GameValue &control, const GameValue &text);
GameValue UICtrlGetText(GameState *state, const GameValue &control);
// Any control.
GameValue UICtrlSetTooltip(GameState *state, const GameValue &control, const GameValue &text);
// The structured-text controls (13, 16, 40, 41) show the TEXT value's node,
// shared with the value; other controls say nothing.
GameValue UICtrlSetStructuredText(GameState *state, const GameValue &control, const GameValue &text);
// The HTML control reads the file (a relative name found in the mission
// folder first), dropping what it held.
GameValue UIHTMLLoad(GameState *state, const GameValue &control, const GameValue &name);

// ---- colours: [r, g, b, a], each 0..1 ----
// Read only when there is a control (a length other than 4 reports DIM, an
// element that is no number TYPE); the control's own colour operation
// takes it, and a control without that colour changes nothing.
GameValue UICtrlSetBgColor(GameState *state, const GameValue &control, const GameValue &color);
GameValue UICtrlSetFgColor(GameState *state, const GameValue &control, const GameValue &color);
GameValue UICtrlSetTextColor(GameState *state, const GameValue &control, const GameValue &color);
GameValue UICtrlSetActiveColor(GameState *state, const GameValue &control, const GameValue &color);
// The tooltip's text, box (border) and shade (background) colours of any
// control.
GameValue UICtrlSetTooltipColorText(GameState *state, const GameValue &control, const GameValue &color);
GameValue UICtrlSetTooltipColorBox(GameState *state, const GameValue &control, const GameValue &color);
GameValue UICtrlSetTooltipColorShade(GameState *state, const GameValue &control, const GameValue &color);

// ---- event handlers: a known event name (any case) empties its list ----
GameValue UICtrlRemoveAllEventHandlers(GameState *state, const GameValue &control, const GameValue &event);
GameValue UIDisplayRemoveAllEventHandlers(GameState *state, const GameValue &display, const GameValue &event);
// [event name, handler text] (both STRINGs) and [event name, id]: a
// missing control or display returns at once without reading the operand
// (add: -1); then DIM and TYPE errors (add: -1). An unknown event name
// changes nothing (add: -1). The id is rounded to the nearest integer.
GameValue UICtrlSetEventHandler(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UICtrlAddEventHandler(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UICtrlRemoveEventHandler(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UIDisplaySetEventHandler(GameState *state, const GameValue &display, const GameValue &operand);
GameValue UIDisplayAddEventHandler(GameState *state, const GameValue &display, const GameValue &operand);
GameValue UIDisplayRemoveEventHandler(GameState *state, const GameValue &display, const GameValue &operand);
// [event name, handler text], checked first; then the handler of the world's
// in-game interface, when there is one.
GameValue InGameUISetEventHandler(GameState *state, const GameValue &operand);

// ---- buttons (1, 11, 16, 41; silent for others) and sliders ----
GameValue UIButtonGetAction(GameState *state, const GameValue &control);
GameValue UIButtonSetAction(GameState *state, const GameValue &control, const GameValue &action);
// [minimum, maximum] and [line, page]; [0, 0] without a slider.
GameValue UISliderGetRange(GameState *state, const GameValue &control);
GameValue UISliderGetSpeed(GameState *state, const GameValue &control);
// [minimum, maximum], checked (DIM, TYPE) before the control is looked at:
// the range when minimum <= maximum, else the old one kept; either way the
// position is brought into the range and onto the step grid.
GameValue UISliderSetRange(GameState *state, const GameValue &control, const GameValue &range);

// ---- displays ----
// The display's control of the idc (background controls first); a CONTROL
// holding none when there is none.
GameValue UIDisplayCtrl(GameState *state, const GameValue &display, const GameValue &idc);
// The parent's child display becomes one built from the resource class.
GameValue UIDisplayCreate(GameState *state, const GameValue &parent, const GameValue &resource);
// The parent's child display becomes the single-mission display of the
// root folder (a relative name); answers it, or a DISPLAY holding none.
GameValue UIDisplayMissionCreate(GameState *state, const GameValue &parent, const GameValue &root);

// ---- enabling and showing ----
GameValue UICtrlEnable(GameState *state, const GameValue &control, const GameValue &enable);
GameValue UICtrlShow(GameState *state, const GameValue &control, const GameValue &show);
GameValue UICtrlIsEnabled(GameState *state, const GameValue &control);
GameValue UICtrlIsShown(GameState *state, const GameValue &control);
GameValue UICtrlType(GameState *state, const GameValue &control);
GameValue UICtrlParent(GameState *state, const GameValue &control);

// ---- fonts ----
GameValue UICtrlSetFontHeight(GameState *state, const GameValue &control, const GameValue &height);
GameValue UICtrlSetFontHeightH1(GameState *state, const GameValue &control, const GameValue &height);
GameValue UICtrlSetFontHeightH2(GameState *state, const GameValue &control, const GameValue &height);
GameValue UICtrlSetFontHeightH3(GameState *state, const GameValue &control, const GameValue &height);
GameValue UICtrlSetFontHeightH4(GameState *state, const GameValue &control, const GameValue &height);
GameValue UICtrlSetFontHeightH5(GameState *state, const GameValue &control, const GameValue &height);
GameValue UICtrlSetFontHeightH6(GameState *state, const GameValue &control, const GameValue &height);
GameValue UICtrlSetFontHeightP(GameState *state, const GameValue &control, const GameValue &height);

// The font of the name (through "CfgFonts", from the engine's cache) for
// any control; for the HTML control, the font of one paragraph format.
// An unknown font changes nothing.
GameValue UICtrlSetFont(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH1(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH2(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH3(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH4(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH5(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH6(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontP(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH1B(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH2B(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH3B(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH4B(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH5B(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontH6B(GameState *state, const GameValue &control, const GameValue &name);
GameValue UICtrlSetFontPB(GameState *state, const GameValue &control, const GameValue &name);

// ---- the commit animation, at the user-interface time ----
// [x, y] (w and h stay) or [x, y, w, h]: the pending position.
GameValue UICtrlSetPosition(GameState *state, const GameValue &control, const GameValue &position);
GameValue UICtrlSetScale(GameState *state, const GameValue &control, const GameValue &scale);
// The pending alpha is 1 - fade.
GameValue UICtrlSetFade(GameState *state, const GameValue &control, const GameValue &fade);
GameValue UICtrlCommit(GameState *state, const GameValue &control, const GameValue &time);
GameValue UICtrlCommitted(GameState *state, const GameValue &control);
// [x, y, w, h] of a 2D control, [x, y, z] of a 3D control object.
GameValue UICtrlGetPosition(GameState *state, const GameValue &control);
GameValue UICtrlGetScale(GameState *state, const GameValue &control);
GameValue UICtrlGetFade(GameState *state, const GameValue &control);

// ---- auto-scroll of list boxes and controls groups ----
GameValue UICtrlGetAutoScrollSpeed(GameState *state, const GameValue &control);
GameValue UICtrlGetAutoScrollDelay(GameState *state, const GameValue &control);
GameValue UICtrlGetAutoScrollRewind(GameState *state, const GameValue &control);
GameValue UICtrlSetAutoScrollSpeed(GameState *state, const GameValue &control, const GameValue &speed);
GameValue UICtrlSetAutoScrollDelay(GameState *state, const GameValue &control, const GameValue &delay);
GameValue UICtrlSetAutoScrollRewind(GameState *state, const GameValue &control, const GameValue &rewind);

// ---- sliders, progress bars and gear slots ----
GameValue UISliderGetPosition(GameState *state, const GameValue &control);
GameValue UISliderSetPosition(GameState *state, const GameValue &control, const GameValue &position);
// [line, page] or [line, page, third] (third 0 when absent).
GameValue UISliderSetSpeed(GameState *state, const GameValue &control, const GameValue &speed);
GameValue UIProgressGetPosition(GameState *state, const GameValue &control);
GameValue UIProgressSetPosition(GameState *state, const GameValue &control, const GameValue &position);
GameValue UICItemSlotGetData(GameState *state, const GameValue &control);

// ---- the map control ----
GameValue UIMapAnimClear(GameState *state, const GameValue &control);
GameValue UIMapAnimCommit(GameState *state, const GameValue &control);
GameValue UIMapAnimDone(GameState *state, const GameValue &control);
GameValue UIMapGetScale(GameState *state, const GameValue &control);
GameValue MapCenterOnCamera(GameState *state, const GameValue &control, const GameValue &on);

// ---- focus, activation and displays ----
GameValue UICtrlFocus(GameState *state, const GameValue &control);
GameValue UICtrlActivate(GameState *state, const GameValue &control);
// The first display with the IDD among the world's main display, user
// dialog, map, channel display, chat line and voice-chat display, each
// followed by its child chain; the null display when none has it.
GameValue UIFindDisplay(GameState *state, const GameValue &idd);
