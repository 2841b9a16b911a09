#pragma once
// The list-box and multi-column list commands on CONTROL values, and their
// older forms that name a control of the current user dialog by its idc.
// Each is the callback of its row in the game's command tables
// (gameCommandTables.hpp).
//
// The lb commands act on combo boxes and list boxes (types 4, 5, 42, 44)
// and on multi-column lists (102), whose cells count as items row by row;
// another control reports "Unexpected control type". The lnb commands act
// on multi-column lists only and say nothing of other controls. Rows and
// columns outside the list read the empty value and change nothing.
#include "El/Evaluator/gameState.hpp"

// ---- list boxes ----
GameValue UILBGetSize(GameState *state, const GameValue &control);
GameValue UILBGetCurSel(GameState *state, const GameValue &control);
// Removes the items; the selected index stays.
GameValue UILBClear(GameState *state, const GameValue &control);
GameValue UILBSetCurSel(GameState *state, const GameValue &control, const GameValue &index);
GameValue UILBDelete(GameState *state, const GameValue &control, const GameValue &index);
// Both give nil.
GameValue UILBSort(GameState *state, const GameValue &control);
GameValue UILBSortByValue(GameState *state, const GameValue &control);
GameValue UILBGetValue(GameState *state, const GameValue &control, const GameValue &index);
GameValue UILBIsSelected(GameState *state, const GameValue &control, const GameValue &index);

// ---- multi-column lists ----
GameValue UILNBGetCurSel(GameState *state, const GameValue &control);
GameValue UILNBSetCurSel(GameState *state, const GameValue &control, const GameValue &row);
GameValue UILNBDeleteRow(GameState *state, const GameValue &control, const GameValue &row);
GameValue UILNBAddColumn(GameState *state, const GameValue &control, const GameValue &position);
GameValue UILNBDeleteColumn(GameState *state, const GameValue &control, const GameValue &column);
// A cell is [row] (the current column) or [row, column].
GameValue UILNBGetValue(GameState *state, const GameValue &control, const GameValue &cell);
// [cell, value].
GameValue UILNBSetValue(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UILNBGetText(GameState *state, const GameValue &control, const GameValue &cell);
GameValue UILNBGetData(GameState *state, const GameValue &control, const GameValue &cell);
// [rows, columns], rows being the cells divided by the columns; [0, 0]
// without columns.
GameValue UILNBGetSize(GameState *state, const GameValue &control);
// The numbers of the array, in order, become the column positions.
GameValue UILNBSetColumnsSize(GameState *state, const GameValue &control, const GameValue &positions);
GameValue UILNBGetColumnsSize(GameState *state, const GameValue &control);

// ---- by idc, in the current user dialog ----
GameValue LNBGetSize(GameState *state, const GameValue &idc);
// [idc, [positions]].
GameValue LNBSetColumnsSize(GameState *state, const GameValue &operand);
GameValue LNBGetColumnsSize(GameState *state, const GameValue &idc);
// [idc, row].
GameValue LBGetText(GameState *state, const GameValue &operand);
GameValue LBGetData(GameState *state, const GameValue &operand);
// [idc, cell].
GameValue LNBGetText(GameState *state, const GameValue &operand);
GameValue LNBGetData(GameState *state, const GameValue &operand);
