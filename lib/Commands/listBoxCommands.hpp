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
// Appends a row (a row whose first cell holds the text in a multi-column
// list); its index, -1 without a list.
GameValue UILBAdd(GameState *state, const GameValue &control, const GameValue &text);
GameValue UILBGetText(GameState *state, const GameValue &control, const GameValue &index);
GameValue UILBGetData(GameState *state, const GameValue &control, const GameValue &index);
// The name of the row's picture texture; "" without one.
GameValue UILBGetPicture(GameState *state, const GameValue &control, const GameValue &index);
// The row's text colour [r, g, b, a]; [0, 0, 0, 1] outside the rows, []
// without a list.
GameValue UILBGetColor(GameState *state, const GameValue &control, const GameValue &index);
// The selected rows, ascending, of a multi-selection list; else the current
// row alone, [] for none.
GameValue UILBGetSelection(GameState *state, const GameValue &control);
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
// The item setters take [index, value]: after the list (reported for
// another control), a length other than 2 reports DIM and an index that is
// no number or a value of another type TYPE; an index outside the items
// changes nothing. Data is a STRING, a value a number (rounded), a colour
// [r, g, b, a] (the text and the selected-text colour both), selected a
// BOOL (kept only by a list with the multi-selection style).
GameValue UILBSetData(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UILBSetValue(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UILBSetColor(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UILBSetSelected(GameState *state, const GameValue &control, const GameValue &operand);
// [index, picture name]: the picture FindPicture finds (a name it refuses
// or does not find is reported there and keeps the old picture), loaded
// through the texture bank.
GameValue UILBSetPicture(GameState *state, const GameValue &control, const GameValue &operand);

// ---- multi-column lists ----
// The cells these address are the records row x columns + column, checked
// against the number of records only (a wide column names a later row's
// cell); a negative row or column names none.
// The cell's text colour; the default colour for a cell outside the
// records, the number 0 for another control or an address without a row.
GameValue UILNBGetColor(GameState *state, const GameValue &control, const GameValue &address);
// [[row, column], text]: the cell's text or data.
GameValue UILNBSetText(GameState *state, const GameValue &control, const GameValue &operand);
GameValue UILNBSetData(GameState *state, const GameValue &control, const GameValue &operand);
// [address, colour]: the cell's text and selected-text colour. Another
// shape, control or an address without a row number says nothing; only
// the colour reports (DIM, TYPE).
GameValue UILNBSetColor(GameState *state, const GameValue &control, const GameValue &operand);
// The picture name of the cell at the address; "" for none.
GameValue UILNBGetPicture(GameState *state, const GameValue &control, const GameValue &address);
// [address, picture name], as UILBSetPicture but silent about the shape.
GameValue UILNBSetPicture(GameState *state, const GameValue &control, const GameValue &operand);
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
// control lnbAddRow [text, ...]: a row whose cell i takes text i (an element
// that is no STRING reads as empty; texts past the columns are dropped,
// columns past the texts stay empty). The answer is the index of the last
// row, -1 for another control or a list without columns, which takes no
// row.
GameValue UILNBAddRow(GameState *state, const GameValue &control, const GameValue &texts);

// ---- by idc, in the current user dialog ----
GameValue LNBGetSize(GameState *state, const GameValue &idc);
// [idc, [positions]].
GameValue LNBSetColumnsSize(GameState *state, const GameValue &operand);
GameValue LNBGetColumnsSize(GameState *state, const GameValue &idc);
// lnbAddRow [idc, [text, ...]]: as the control form; a second element that
// is no array adds a row of empty cells. -1 without an idc number or a
// multi-column list of that idc.
GameValue LNBAddRow(GameState *state, const GameValue &operand);
// lnbAddArray [idc, [row, ...]], each row [[text, ...], [value, ...],
// [data, ...]] (the later parts optional): the texts add a row (a row whose
// first part is no array adds none), then the values (truncated toward
// zero; NaN as 0, and clamped to the 32-bit range) and the data texts go
// to the cells of the last row, as far as it has columns. A part of the
// wrong type reports the type error and stops with -1, keeping the rows
// added before; else the answer is the index of the last row (-1 for an
// empty list).
GameValue LNBAddArray(GameState *state, const GameValue &operand);
// [idc, row].
GameValue LBGetText(GameState *state, const GameValue &operand);
GameValue LBGetData(GameState *state, const GameValue &operand);
// [idc, cell].
GameValue LNBGetText(GameState *state, const GameValue &operand);
GameValue LNBGetData(GameState *state, const GameValue &operand);
// The colour forms are silent about the shape of the outer array, the
// dialog and the control; only the colour reports (DIM, TYPE).
// [idc, index, colour]: the item's text and selected-text colour.
GameValue LBSetColor(GameState *state, const GameValue &operand);
// [idc, address, colour]: the multi-column list's cell.
GameValue LNBSetColor(GameState *state, const GameValue &operand);
// The picture forms report nothing but FindPicture's message.
// [idc, index] and [idc, index, name].
GameValue LBGetPicture(GameState *state, const GameValue &operand);
GameValue LBSetPicture(GameState *state, const GameValue &operand);
// [idc, address] and [idc, address, name].
GameValue LNBGetPicture(GameState *state, const GameValue &operand);
GameValue LNBSetPicture(GameState *state, const GameValue &operand);
