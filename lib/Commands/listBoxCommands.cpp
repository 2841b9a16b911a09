// The list-box and multi-column list commands. Indices are rounded by
// RoundScriptIndex; one it cannot round names nothing, and the command
// gives its empty value.
#include "lib/Commands/listBoxCommands.hpp"

#include <cmath>

#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/textCommands.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

GameValue LstNothing() { return GameValue(); }

bool LstIndex(const GameValue &value, int32_t &index) {
  return value.GetType() == GameScalar && RoundScriptIndex(value.GetScalar(), index);
}

// The multi-column list of a control (silently none for another type).
CListNBox *LstNBox(IControl *control) {
  return control && control->GetType() == CTListNBox ? dynamic_cast<CListNBox *>(control) : nullptr;
}
CListNBox *LstNBox(const GameValue &control) { return LstNBox(GetValueControl(control)); }

// The list part of a control, one of the two kinds (reported otherwise).
struct LstList {
  CListBoxContainer *list = nullptr;
  int32_t style = 0;
  CListNBox *table = nullptr;
  explicit operator bool() const { return list || table; }
};
LstList LstOf(IControl *control) {
  LstList result;
  Control *part = GetListBoxContainer(control);
  result.table = LstNBox(part);
  if (!result.table) result.list = dynamic_cast<CListBoxContainer *>(part);
  if (result.list) result.style = part->GetStyle();
  return result;
}
LstList LstOf(const GameValue &control) { return LstOf(GetValueControl(control)); }

// Item n of a multi-column list: its cells counted row by row.
bool LstCellOfItem(const CListNBox &table, int32_t item, int &row, int &column) {
  const int columns = table.GetColumnsCount();
  if (columns <= 0 || item < 0) return false;
  row = item / columns, column = item % columns;
  return true;
}

RString LstItemText(const LstList &lists, int32_t index, bool data) {
  if (lists.list) return data ? lists.list->GetData(index) : lists.list->GetText(index);
  int row = 0, column = 0;
  if (lists.table && LstCellOfItem(*lists.table, index, row, column))
    return data ? lists.table->GetData(row, column) : lists.table->GetText(row, column);
  return RString("");
}

// The cell [row] (the current column) or [row, column] of a list.
bool LstCell(const CListNBox &table, const GameValue &cell, int32_t &row, int32_t &column) {
  if (cell.GetType() != GameArray) return false;
  const GameArrayType &array = cell.GetArray();
  if (array.Size() < 1 || array.Size() > 2 || !LstIndex(array[0], row)) return false;
  column = table.GetCurCol();
  return array.Size() == 1 || LstIndex(array[1], column);
}

// The record address [row] or [row, column] (a column that is not a number
// gives the current column): true with the cell of the record row x columns
// + column when the row and column are not negative and the record is one
// of the list's. The column is not checked against the columns, so a wide
// one names a cell of a later row. The index is taken in 64 bits, so that a
// large row cannot wrap into the records.
bool LstRecordCell(const CListNBox &table, const GameArrayType &address, int &row, int &column) {
  int32_t r = 0, c = table.GetCurCol();
  if (address.Size() < 1 || !LstIndex(address[0], r)) return false;
  if (address.Size() == 2 && address[1].GetType() == GameScalar && !LstIndex(address[1], c)) return false;
  const int64_t columns = table.GetColumnsCount();
  if (r < 0 || c < 0 || columns <= 0) return false;
  const int64_t record = int64_t(r) * columns + c;
  if (record >= table.GetItemCount()) return false;
  row = int(record / columns), column = int(record % columns);
  return true;
}

// [[row, column], text] of a multi-column list: the cell's text or data.
void LstSetRecordText(CListNBox *table, const GameValue &operand, bool data) {
  if (!table || operand.GetType() != GameArray) return;
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameArray || array[1].GetType() != GameString) return;
  int row = 0, column = 0;
  if (!LstRecordCell(*table, array[0].GetArray(), row, column)) return;
  if (data) table->SetData(row, column, array[1].GetString());
  else table->SetText(row, column, array[1].GetString());
}

GameValue LstColor(PackedColor color) {
  GameArrayType array;
  PackedColorToArray(array, color);
  return GameValue(array);
}

GameValue LstText(RString text) { return GameValue(text.Data() ? text : RString("")); }

GameValue LstCellText(IControl *control, const GameValue &cell, bool data) {
  const CListNBox *table = LstNBox(control);
  int32_t row = 0, column = 0;
  if (!table || !LstCell(*table, cell, row, column)) return GameValue(RString(""));
  return LstText(data ? table->GetData(row, column) : table->GetText(row, column));
}

GameValue LstSize(IControl *control) {
  const CListNBox *table = LstNBox(control);
  GameArrayType array;
  if (!table) return GameValue(array);
  const int columns = table->GetColumnsCount();
  // A list without columns has no rows either.
  const int rows = columns > 0 ? table->GetItemCount() / columns : 0;
  array.Add(GameValue(float(rows)));
  array.Add(GameValue(float(columns)));
  return GameValue(array);
}

void LstSetColumns(IControl *control, const GameValue &positions) {
  CListNBox *table = LstNBox(control);
  if (!table || positions.GetType() != GameArray) return;
  const GameArrayType &array = positions.GetArray();
  AutoArray<float> columns;
  for (int i = 0; i < array.Size(); ++i)
    if (array[i].GetType() == GameScalar && std::isfinite(array[i].GetScalar())) columns.Add(array[i].GetScalar());
  table->SetColumnsPos(columns);
}

GameValue LstColumns(IControl *control) {
  const CListNBox *table = LstNBox(control);
  GameArrayType array;
  if (table) {
    const AutoArray<float> &columns = table->GetColumnsPos();
    for (int i = 0; i < columns.Size(); ++i) array.Add(GameValue(columns[i]));
  }
  return GameValue(array);
}

// [idc, second] of the user dialog: the control and the second element.
IControl *LstDialogCtrl(const GameValue &operand, const GameValue *&second, const GameType &secondType) {
  if (operand.GetType() != GameArray) return nullptr;
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameScalar || array[1].GetType() != secondType) return nullptr;
  second = &array[1];
  return GetUserDialogCtrl(array[0].GetScalar());
}

GameValue LstDialogItemText(const GameValue &operand, bool data) {
  const GameValue *row = nullptr;
  IControl *control = LstDialogCtrl(operand, row, GameScalar);
  int32_t index = 0;
  // Only lists: another control of the dialog says nothing.
  if (!control || !GetUserDialogListBox(control->GetIDC()) || !LstIndex(*row, index)) return GameValue(RString(""));
  return LstText(LstItemText(LstOf(control), index, data));
}

} // namespace

// ---- list boxes ----

GameValue UILBAdd(GameState *, const GameValue &control, const GameValue &text) {
  const LstList lists = LstOf(control);
  if (lists.list) return GameValue(float(lists.list->AddString(text.GetString())));
  if (!lists.table) return GameValue(-1.0f);
  // A row whose first cell holds the text.
  const int row = lists.table->AddRow();
  lists.table->SetText(row, 0, text.GetString());
  return GameValue(float(row));
}
GameValue UILBGetText(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  int32_t row = 0;
  if (!lists || !LstIndex(index, row)) return GameValue(RString(""));
  return LstText(LstItemText(lists, row, false));
}
GameValue UILBGetData(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  int32_t row = 0;
  if (!lists || !LstIndex(index, row)) return GameValue(RString(""));
  return LstText(LstItemText(lists, row, true));
}
GameValue UILBGetPicture(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  int32_t row = 0;
  // The cells of a multi-column list carry no pictures.
  const Texture *picture = lists.list && LstIndex(index, row) ? lists.list->GetPicture(row) : nullptr;
  return GameValue(RString(picture && picture->GetName().Data() ? picture->GetName().Data() : ""));
}
GameValue UILBGetColor(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  if (!lists) return GameValue(GameArrayType());
  int32_t item = -1;
  if (!LstIndex(index, item)) item = -1;
  if (lists.list) return LstColor(lists.list->GetFtColor(item));
  int row = 0, column = 0;
  const bool cell = LstCellOfItem(*lists.table, item, row, column) && item < lists.table->GetItemCount();
  return LstColor(cell ? lists.table->GetFtColor(row, column) : PackedColor(0xFF000000u));
}
GameValue UILBGetSelection(GameState *, const GameValue &control) {
  const LstList lists = LstOf(control);
  GameArrayType array;
  if (lists.list && (lists.style & ListStyleMultiSelection)) {
    for (int i = 0; i < lists.list->GetSize(); ++i)
      if (lists.list->IsItemSelected(i)) array.Add(GameValue(float(i)));
  } else if (lists) {
    const int current = lists.list ? lists.list->GetCurSel() : lists.table->GetCurSel();
    if (current >= 0) array.Add(GameValue(float(current)));
  }
  return GameValue(array);
}

GameValue UILBGetSize(GameState *, const GameValue &control) {
  const LstList lists = LstOf(control);
  if (lists.list) return GameValue(float(lists.list->GetSize()));
  if (lists.table) return GameValue(float(lists.table->GetSize()));
  return GameValue(0.0f);
}
GameValue UILBGetCurSel(GameState *, const GameValue &control) {
  const LstList lists = LstOf(control);
  if (lists.list) return GameValue(float(lists.list->GetCurSel()));
  if (lists.table) return GameValue(float(lists.table->GetCurSel()));
  return GameValue(-1.0f);
}
GameValue UILBClear(GameState *, const GameValue &control) {
  const LstList lists = LstOf(control);
  // The selected index and the scroll position stay.
  if (lists.list) lists.list->ClearItems();
  if (lists.table) lists.table->Clear();
  return LstNothing();
}
GameValue UILBSetCurSel(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  int32_t row = 0;
  if (!lists || !LstIndex(index, row)) return LstNothing();
  if (lists.list) lists.list->SetCurSel(row, true);
  if (lists.table) lists.table->SetCurSel(row);
  return LstNothing();
}
GameValue UILBDelete(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  int32_t row = 0;
  if (!lists || !LstIndex(index, row)) return LstNothing();
  if (lists.list) lists.list->DeleteString(row);
  if (lists.table) lists.table->DeleteRow(row);
  return LstNothing();
}
GameValue UILBSort(GameState *, const GameValue &control) {
  if (CListBoxContainer *list = LstOf(control).list) list->SortItems();
  return LstNothing();
}
GameValue UILBSortByValue(GameState *, const GameValue &control) {
  if (CListBoxContainer *list = LstOf(control).list) list->SortItemsByValue();
  return LstNothing();
}
GameValue UILBGetValue(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  int32_t item = 0;
  if (!lists || !LstIndex(index, item)) return GameValue(0.0f);
  if (lists.list) return GameValue(float(lists.list->GetValue(item)));
  int row = 0, column = 0;
  if (!LstCellOfItem(*lists.table, item, row, column)) return GameValue(0.0f);
  return GameValue(float(lists.table->GetValue(row, column)));
}
GameValue UILBIsSelected(GameState *, const GameValue &control, const GameValue &index) {
  const LstList lists = LstOf(control);
  int32_t row = 0;
  if (!lists || !LstIndex(index, row) || row < 0) return GameValue(false);
  if (lists.table) return GameValue(row < lists.table->GetSize() && row == lists.table->GetCurSel());
  const CListBoxContainer &list = *lists.list;
  if (row >= list.GetSize()) return GameValue(false);
  if (lists.style & ListStyleMultiSelection) return GameValue(list.IsItemSelected(row));
  return GameValue(row == list.GetCurSel());
}

// ---- multi-column lists ----

GameValue UILNBGetColor(GameState *, const GameValue &control, const GameValue &address) {
  const CListNBox *table = LstNBox(control);
  if (!table || address.GetType() != GameArray) return GameValue(0.0f);
  const GameArrayType &array = address.GetArray();
  if (array.Size() < 1 || array[0].GetType() != GameScalar) return GameValue(0.0f);
  int row = 0, column = 0;
  if (!LstRecordCell(*table, array, row, column)) return LstColor(table->GetDefaultFtColor());
  return LstColor(table->GetFtColor(row, column));
}
GameValue UILNBSetText(GameState *, const GameValue &control, const GameValue &operand) {
  LstSetRecordText(LstNBox(control), operand, false);
  return LstNothing();
}
GameValue UILNBSetData(GameState *, const GameValue &control, const GameValue &operand) {
  LstSetRecordText(LstNBox(control), operand, true);
  return LstNothing();
}

GameValue UILNBGetCurSel(GameState *, const GameValue &control) {
  const CListNBox *table = LstNBox(control);
  return table ? GameValue(float(table->GetCurSel())) : LstNothing();
}
GameValue UILNBSetCurSel(GameState *, const GameValue &control, const GameValue &row) {
  CListNBox *table = LstNBox(control);
  int32_t index = 0;
  if (table && LstIndex(row, index)) table->SetCurSel(index);
  return LstNothing();
}
GameValue UILNBDeleteRow(GameState *, const GameValue &control, const GameValue &row) {
  CListNBox *table = LstNBox(control);
  int32_t index = 0;
  if (table && LstIndex(row, index)) table->DeleteRow(index);
  return LstNothing();
}
GameValue UILNBAddColumn(GameState *, const GameValue &control, const GameValue &position) {
  CListNBox *table = LstNBox(control);
  if (!table || !std::isfinite(position.GetScalar())) return LstNothing();
  table->AddColumn(position.GetScalar());
  return GameValue(float(table->GetColumnsCount() - 1));
}
GameValue UILNBDeleteColumn(GameState *, const GameValue &control, const GameValue &column) {
  CListNBox *table = LstNBox(control);
  int32_t index = 0;
  if (table && LstIndex(column, index)) table->DeleteColumn(index);
  return LstNothing();
}
GameValue UILNBGetValue(GameState *, const GameValue &control, const GameValue &cell) {
  const CListNBox *table = LstNBox(control);
  int32_t row = 0, column = 0;
  if (!table || !LstCell(*table, cell, row, column)) return GameValue(0.0f);
  return GameValue(float(table->GetValue(row, column)));
}
GameValue UILNBSetValue(GameState *, const GameValue &control, const GameValue &operand) {
  CListNBox *table = LstNBox(control);
  if (!table || operand.GetType() != GameArray) return LstNothing();
  const GameArrayType &array = operand.GetArray();
  int32_t row = 0, column = 0, value = 0;
  if (array.Size() != 2 || array[0].GetType() != GameArray || !LstIndex(array[1], value)) return LstNothing();
  if (LstCell(*table, array[0], row, column)) table->SetValue(row, column, value);
  return LstNothing();
}
GameValue UILNBGetText(GameState *, const GameValue &control, const GameValue &cell) {
  return LstCellText(GetValueControl(control), cell, false);
}
GameValue UILNBGetData(GameState *, const GameValue &control, const GameValue &cell) {
  return LstCellText(GetValueControl(control), cell, true);
}
GameValue UILNBGetSize(GameState *, const GameValue &control) { return LstSize(GetValueControl(control)); }
GameValue UILNBSetColumnsSize(GameState *, const GameValue &control, const GameValue &positions) {
  LstSetColumns(GetValueControl(control), positions);
  return LstNothing();
}
GameValue UILNBGetColumnsSize(GameState *, const GameValue &control) { return LstColumns(GetValueControl(control)); }

// ---- by idc ----

GameValue LNBGetSize(GameState *, const GameValue &idc) { return LstSize(GetUserDialogCtrl(idc.GetScalar())); }
GameValue LNBSetColumnsSize(GameState *, const GameValue &operand) {
  const GameValue *positions = nullptr;
  if (IControl *control = LstDialogCtrl(operand, positions, GameArray)) LstSetColumns(control, *positions);
  return LstNothing();
}
GameValue LNBGetColumnsSize(GameState *, const GameValue &idc) {
  return LstColumns(GetUserDialogCtrl(idc.GetScalar()));
}
GameValue LBGetText(GameState *, const GameValue &operand) { return LstDialogItemText(operand, false); }
GameValue LBGetData(GameState *, const GameValue &operand) { return LstDialogItemText(operand, true); }
GameValue LNBGetText(GameState *, const GameValue &operand) {
  const GameValue *cell = nullptr;
  IControl *control = LstDialogCtrl(operand, cell, GameArray);
  return control ? LstCellText(control, *cell, false) : GameValue(RString(""));
}
GameValue LNBGetData(GameState *, const GameValue &operand) {
  const GameValue *cell = nullptr;
  IControl *control = LstDialogCtrl(operand, cell, GameArray);
  return control ? LstCellText(control, *cell, true) : GameValue(RString(""));
}
