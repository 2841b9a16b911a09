#pragma once
// The title, cut, hint, achievement and objective commands: title effects (a text, a
// resource of "RscTitles" or a model of "CfgTitles") shown in the world's
// title slot or in a numbered cut layer, hints of the in-game interface and
// of the mission display, and the states of the mission's objectives. Each
// is the callback of its row in the game's command tables
// (gameCommandTables.hpp). The map's animation step, mapAnimAdd, lies with
// the other map commands (gameDialogCommands.hpp).
//
// A title operand is [text or class, type name] or [text or class, type
// name, speed]: another length reports DIM (expected 2), an element of the
// wrong type TYPE. A type name outside the title table, and a speed that is
// not finite, leave the command without effect (nil for the preloads).
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"

// "ACTIVE" 0, "DONE" 1, "FAILED" 2, "HIDDEN" 3, then the end row; a name
// outside it reads as "ACTIVE".
extern const EnumNameEntry ObjectiveStateNames[];

// ---- titles ----
GameValue GameTitleText(GameState *state, const GameValue &title);
GameValue GameTitleRsc(GameState *state, const GameValue &title);
GameValue GameTitleObj(GameState *state, const GameValue &title);
// true when the class is missing (or no effect is made), else the effect's
// preloaded answer.
GameValue GamePreloadTitleRsc(GameState *state, const GameValue &title);
GameValue GamePreloadTitleObj(GameState *state, const GameValue &title);

// ---- cuts: layer 0, or the left number rounded ----
GameValue CutText(GameState *state, const GameValue &title);
GameValue CutText(GameState *state, const GameValue &layer, const GameValue &title);
GameValue CutRsc(GameState *state, const GameValue &title);
GameValue CutRsc(GameState *state, const GameValue &layer, const GameValue &title);
GameValue CutObj(GameState *state, const GameValue &title);
GameValue CutObj(GameState *state, const GameValue &layer, const GameValue &title);

// ---- hints ----
GameValue ShowHint(GameState *state, const GameValue &text);
GameValue ShowHintSilent(GameState *state, const GameValue &text);
GameValue ShowHintCadet(GameState *state, const GameValue &text);
GameValue ShowHintC(GameState *state, const GameValue &text);
// title hintC text, [text, ...]: a hint the player confirms, shown by a
// confirmed-hint display opened over the mission display when that is the
// top-most display. Strings become plain text lines ("\n" as two
// characters starts a line), TEXT values give their own node; an array
// element of another type is reported and nothing is shown.
GameValue ShowHintC(GameState *state, const GameValue &title, const GameValue &texts);
// taskHint [text], [text, colour] or [text, colour, icon] (another size
// does nothing): a hint queued on the in-game interface, shown at once when
// the queue was empty. The icon names an entry of "CfgDiary" >> "TaskIcons"
// whose value is the texture (".paa" by default); an icon that is no STRING
// reports the type error and the hint goes without one. The colour is
// [r, g, b, a]; without one (or with an empty array) the hint is opaque
// white. A text that is no STRING shows nothing and says nothing.
GameValue ShowTaskHint(GameState *state, const GameValue &hint);
// unlockAchievement class: the notice of the "CfgAchievements" class (its
// "name" in the title, its "description" and "picture" in one structured
// text) opens as the child of the topmost display when that is the
// mission display; true when it opened. Nothing is remembered: the same
// class shows again.
GameValue AchievementUnlock(GameState *state, const GameValue &name);

// ---- objectives ----
GameValue SetObjectiveStatus(GameState *state, const GameValue &id, const GameValue &status);
