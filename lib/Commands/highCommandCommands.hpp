#pragma once
// The script commands of high command: a unit's bar of commanded groups
// ("hcSetGroup", "hcRemoveGroup", "hcRemoveAllGroups", "hcGroupParams"), a
// group's high commander ("hcLeader"), the in-game interface's group icons
// ("setGroupIconsVisible", "setGroupIconsSelectable"), the selection of the
// bar's groups and the bar's mode ("hcSelectGroup", "hcSelected",
// "hcAllGroups", "hcShowBar"), and the routines that run the script
// handlers of the two high-command events. Each command is
// the callback of its row in the game's command tables
// (gameCommandTables.hpp). The unit operand is the unit of the object's
// commander brain; without one the bar commands do nothing and answer nil.
#include <cstdint>

#include "El/Evaluator/gameState.hpp"

class AIGroup;

// Team colours by name, compared without case: "teammain" and "teamwhite"
// 0, "teamred" 1, "teamgreen" 2, "teamblue" 3, "teamyellow" 4, anything
// else 0; and back: 1 to 4 by their names, every other value "teammain".
int32_t HCTeamFromName(const RString &name);
const char *HCTeamName(int32_t team);

// unit hcSetGroup [group, name, team]: the array is read from its last
// element down; a name or team that is no STRING is reported and left at
// "" or 0, element 0 must be a GROUP (else reported, and nothing happens).
// More than three elements read nothing: the entry has no group. In the
// network game the entry is announced as well, with or without a group.
GameValue HCAddGroup(GameState *state, const GameValue &unit, const GameValue &entry);
GameValue HCRemoveGroup(GameState *state, const GameValue &unit, const GameValue &group);
GameValue HCClearGroups(GameState *state, const GameValue &unit);
// [name, team name] of the group's entry, [] for a group not in the bar,
// nil without a unit or a group.
GameValue HCGroupparams(GameState *state, const GameValue &unit, const GameValue &group);
// unit hcSelectGroup [group] or [group, select]: the group's entry is
// selected (or deselected) and the selection handler runs. [] reports
// GROUP expected; a flag that is no BOOL is reported and the group is
// selected; a first element that is nil or no GROUP is reported and
// changes nothing; more than two elements and a group not in the bar do
// nothing.
GameValue HCSelectGroup(GameState *state, const GameValue &unit, const GameValue &selection);
// The groups of the bar, in bar order: the selected ones, or all of them.
// Entries whose group is gone are skipped; nil without a unit.
GameValue HCSelectedGroups(GameState *state, const GameValue &unit);
GameValue HCAllGroups(GameState *state, const GameValue &unit);
// true: the interface's high-command mode goes on when the unit of the
// object the camera is on has groups in its bar; false: it goes off.
GameValue HCShowBar(GameState *state, const GameValue &show);
// The person of the group's high commander; objNull for none.
GameValue HCLeader(GameState *state, const GameValue &group);
// [on map, in the interface]: exactly two elements, each a BOOL sets its
// flag and anything else is reported; another size does nothing.
GameValue ShowGroupIcons(GameState *state, const GameValue &flags);
GameValue SelectableGroupIcons(GameState *state, const GameValue &selectable);

// The handlers of "onHCGroupSelectionChanged" (with "_group" and
// "_isSelected") and of "onCommandModeChanged" (with "_isHighCommand", the
// interface's high-command mode), run in a fresh variable space in the
// mission namespace; their answer is not used. A handler that is nil, an
// empty text or code without instructions is not run, nor the first for a
// null group.
void HCGroupSelectionChangedEvent(AIGroup *group, bool selected);
void CommandModeChangedEvent();
