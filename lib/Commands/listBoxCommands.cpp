// The list-box and multi-column list commands. Indices are rounded by
// RoundScriptIndex; one it cannot round names nothing, and the command
// gives its empty value.
#include "lib/Commands/listBoxCommands.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/textCommands.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/listNBox.hpp"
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

// The picture of item n (a list's row, a multi-column list's record); null
// for none.
Texture *LstItemPicture(const LstList &lists, int32_t index) {
  if (lists.list) return lists.list->GetPicture(index);
  int row = 0, column = 0;
  return lists.table && LstCellOfItem(*lists.table, index, row, column) ? lists.table->GetPicture(row, column)
                                                                        : nullptr;
}

// The name of a picture as the texture bank holds it; "" for none.
GameValue LstPictureName(const Texture *picture) {
  return GameValue(RString(picture && picture->GetName().Data() ? picture->GetName().Data() : ""));
}

// The texture of a picture name from a script: found by FindPicture (a
// refused or missing name is reported there and gives false), then loaded
// through the texture bank (the texture may be none).
bool LstLoadPicture(const GameValue &name, Ref<Texture> &texture) {
  RString path = FindPicture(name.GetString(), PictureMissing::Report);
  if (path.IsEmpty()) return false;
  path.Lower();
  texture = GlobLoadTexture(path.Data());
  return true;
}

// Writes item n: onRow (list, index) for a list's row, onCell (table, row,
// column) for a multi-column list's record.
template <class OnRow, class OnCell>
void LstSetItem(const LstList &lists, int32_t index, OnRow onRow, OnCell onCell) {
  if (lists.list) onRow(*lists.list, index);
  int row = 0, column = 0;
  if (lists.table && LstCellOfItem(*lists.table, index, row, column)) onCell(*lists.table, row, column);
}

// Sets the picture of item n; a name that finds nothing keeps the old one.
void LstSetItemPicture(const LstList &lists, int32_t index, const GameValue &name) {
  Ref<Texture> texture;
  if (!lists || !LstLoadPicture(name, texture)) return;
  Texture *picture = texture.GetRef();
  LstSetItem(
      lists, index, [picture](CListBoxContainer &list, int i) { list.SetPicture(i, picture); },
      [picture](CListNBox &table, int row, int column) { table.SetPicture(row, column, picture); });
}

// Both colours of item n.
void LstSetItemColors(const LstList &lists, int32_t index, PackedColor color) {
  LstSetItem(
      lists, index,
      [color](CListBoxContainer &list, int i) {
        list.SetFtColor(i, color);
        list.SetSelColor(i, color);
      },
      [color](CListNBox &table, int row, int column) {
        table.SetFtColor(row, column, color);
        table.SetSelColor(row, column, color);
      });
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

// The cell's picture at the record address (nothing outside the records).
GameValue LstRecordPicture(const CListNBox *table, const GameValue &address) {
  int row = 0, column = 0;
  if (!table || address.GetType() != GameArray || !LstRecordCell(*table, address.GetArray(), row, column))
    return GameValue(RString(""));
  return LstPictureName(table->GetPicture(row, column));
}

// Sets the cell's picture at the record address; an address that gives no
// row, or a name that finds nothing, changes nothing. The picture is looked
// for before the address is matched with the records.
void LstSetRecordPicture(CListNBox *table, const GameValue &address, const GameValue &name) {
  if (!table || address.GetType() != GameArray) return;
  const GameArrayType &position = address.GetArray();
  if (position.Size() < 1 || position[0].GetType() != GameScalar) return;
  Ref<Texture> texture;
  if (!LstLoadPicture(name, texture)) return;
  int row = 0, column = 0;
  if (LstRecordCell(*table, position, row, column)) table->SetPicture(row, column, texture.GetRef());
}

// Reads the colour of a cell at the record address and sets both its
// colours: an address without a row number changes nothing and reads no
// colour; a colour that cannot be read reports; a cell outside the records
// is ignored.
void LstSetRecordColor(GameState *state, CListNBox *table, const GameValue &address, const GameValue &color) {
  if (!table || address.GetType() != GameArray) return;
  const GameArrayType &position = address.GetArray();
  if (position.Size() < 1 || position[0].GetType() != GameScalar) return;
  PackedColor packed(0u);
  if (!GetValueColor(state, color, packed)) return;
  int row = 0, column = 0;
  if (!LstRecordCell(*table, position, row, column)) return;
  table->SetFtColor(row, column, packed);
  table->SetSelColor(row, column, packed);
}

// [index, value] of the list item setters: the list (reported for another
// control), the array's length (DIM), a number first and the value of the
// type (TYPE); then the rounded index.
bool LstItemOperand(GameState *state, const LstList &lists, const GameValue &operand, const GameType &valueType,
                    int32_t &index) {
  if (!lists) return false;
  const GameArrayType &array = operand.GetArray();
  if (!CheckArraySize(state, array, 2)) return false;
  if (!CheckType(state, array[0], GameScalar) || !CheckType(state, array[1], valueType)) return false;
  return LstIndex(array[0], index);
}

// [idc, index, third] of the user dialog's list (combo, list box or
// multi-column list): silently none for another shape or control.
LstList LstDialogItem(const GameValue &operand, const GameType &thirdType, int32_t &index) {
  if (operand.GetType() != GameArray) return LstList();
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 3 || array[0].GetType() != GameScalar || array[1].GetType() != GameScalar ||
      array[2].GetType() != thirdType)
    return LstList();
  IControl *control = GetUserDialogListBox(array[0].GetScalar());
  if (!control || !LstIndex(array[1], index)) return LstList();
  return LstOf(control);
}

// [idc, position, third] of the user dialog's multi-column list: silently
// none for another shape or control.
CListNBox *LstDialogTable(const GameValue &operand, int size, const GameType &thirdType) {
  if (operand.GetType() != GameArray) return nullptr;
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != size || array[0].GetType() != GameScalar || array[1].GetType() != GameArray) return nullptr;
  if (size == 3 && array[2].GetType() != thirdType) return nullptr;
  return LstNBox(GetUserDialogCtrl(array[0].GetScalar()));
}

// The index of the last row; -1 for an empty list or one without columns.
GameValue LstLastRow(const CListNBox &table) { return GameValue(float(table.GetRows() - 1)); }

// A row of the texts (STRING elements; others leave their cell empty);
// false without columns, where no row can be added.
bool LstAddTextRow(CListNBox &table, const GameArrayType *texts) {
  const int row = table.AddRow();
  if (row < 0) return false;
  const int count = texts ? std::min(texts->Size(), table.GetColumnsCount()) : 0;
  for (int c = 0; c < count; ++c)
    if ((*texts)[c].GetType() == GameString) table.SetText(row, c, (*texts)[c].GetString());
  return true;
}

// The multi-column list of the user dialog named by the operand's first
// element, an idc number; none for another first element or an empty
// array.
CListNBox *LstDialogTableOf(const GameValue &operand) {
  if (operand.GetType() != GameArray) return nullptr;
  const GameArrayType &array = operand.GetArray();
  if (array.Size() < 1 || array[0].GetType() != GameScalar) return nullptr;
  return LstNBox(GetUserDialogCtrl(array[0].GetScalar()));
}

// A script number as a cell value: truncated toward zero, NaN as 0 and
// values outside the 32-bit range clamped to it (the conversion of those
// would be undefined).
int32_t LstCellValue(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return int32_t(value);
}

// Whether every element of the part is of the type; the first that is not
// reports the type error.
bool LstPartOf(GameState *state, const GameArrayType &part, const GameType &type) {
  for (const GameValue &item : part)
    if (!CheckType(state, item, type)) return false;
  return true;
}

// One row description of lnbAddArray; false after a reported type error.
bool LstAddDescribedRow(GameState *state, CListNBox &table, const GameArrayType &row) {
  if (row.Size() > 0 && row[0].GetType() == GameArray) {
    if (!LstPartOf(state, row[0].GetArray(), GameString)) return false;
    LstAddTextRow(table, &row[0].GetArray());
  }
  const int last = table.GetRows() - 1;
  const int columns = table.GetColumnsCount();
  if (row.Size() > 1 && row[1].GetType() == GameArray) {
    const GameArrayType &values = row[1].GetArray();
    if (!LstPartOf(state, values, GameScalar)) return false;
    for (int c = 0; c < std::min(values.Size(), columns); ++c)
      table.SetValue(last, c, LstCellValue(values[c].GetScalar()));
  }
  if (row.Size() > 2 && row[2].GetType() == GameArray) {
    const GameArrayType &data = row[2].GetArray();
    if (!LstPartOf(state, data, GameString)) return false;
    for (int c = 0; c < std::min(data.Size(), columns); ++c) table.SetData(last, c, data[c].GetString());
  }
  return true;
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
  return LstPictureName(lists && LstIndex(index, row) ? LstItemPicture(lists, row) : nullptr);
}
GameValue UILBSetPicture(GameState *state, const GameValue &control, const GameValue &operand) {
  const LstList lists = LstOf(control);
  int32_t index = 0;
  if (LstItemOperand(state, lists, operand, GameString, index)) LstSetItemPicture(lists, index, operand.GetArray()[1]);
  return LstNothing();
}
GameValue UILBSetData(GameState *state, const GameValue &control, const GameValue &operand) {
  const LstList lists = LstOf(control);
  int32_t index = 0;
  if (!LstItemOperand(state, lists, operand, GameString, index)) return LstNothing();
  const RString data = operand.GetArray()[1].GetString();
  LstSetItem(
      lists, index, [&data](CListBoxContainer &list, int i) { list.SetData(i, data); },
      [&data](CListNBox &table, int row, int column) { table.SetData(row, column, data); });
  return LstNothing();
}
GameValue UILBSetValue(GameState *state, const GameValue &control, const GameValue &operand) {
  const LstList lists = LstOf(control);
  int32_t index = 0, value = 0;
  if (!LstItemOperand(state, lists, operand, GameScalar, index) || !LstIndex(operand.GetArray()[1], value))
    return LstNothing();
  LstSetItem(
      lists, index, [value](CListBoxContainer &list, int i) { list.SetValue(i, value); },
      [value](CListNBox &table, int row, int column) { table.SetValue(row, column, value); });
  return LstNothing();
}
GameValue UILBSetColor(GameState *state, const GameValue &control, const GameValue &operand) {
  const LstList lists = LstOf(control);
  int32_t index = 0;
  PackedColor color(0u);
  if (LstItemOperand(state, lists, operand, GameArray, index) && GetValueColor(state, operand.GetArray()[1], color))
    LstSetItemColors(lists, index, color);
  return LstNothing();
}
GameValue UILBSetSelected(GameState *state, const GameValue &control, const GameValue &operand) {
  const LstList lists = LstOf(control);
  int32_t index = 0;
  if (!LstItemOperand(state, lists, operand, GameBool, index)) return LstNothing();
  // Only lists whose rows are selected one by one keep the flag.
  auto *list = dynamic_cast<CListBox *>(lists.list);
  if (list && (list->GetStyle() & CListBox::MultiSelection) && list->InList(index))
    list->SetItemSelected(index, operand.GetArray()[1].GetBool());
  return LstNothing();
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
  if (lists.table) return GameValue(float(lists.table->GetRows()));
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
  if (lists.table) return GameValue(row < lists.table->GetRows() && row == lists.table->GetCurSel());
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

GameValue UILNBSetColor(GameState *state, const GameValue &control, const GameValue &operand) {
  if (operand.GetType() != GameArray) return LstNothing();
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameArray || array[1].GetType() != GameArray) return LstNothing();
  LstSetRecordColor(state, LstNBox(control), array[0], array[1]);
  return LstNothing();
}
GameValue UILNBGetPicture(GameState *, const GameValue &control, const GameValue &address) {
  return LstRecordPicture(LstNBox(control), address);
}
GameValue UILNBSetPicture(GameState *, const GameValue &control, const GameValue &operand) {
  if (operand.GetType() != GameArray) return LstNothing();
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameArray || array[1].GetType() != GameString) return LstNothing();
  LstSetRecordPicture(LstNBox(control), array[0], array[1]);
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

GameValue LBSetColor(GameState *state, const GameValue &operand) {
  int32_t index = 0;
  const LstList lists = LstDialogItem(operand, GameArray, index);
  PackedColor color(0u);
  if (lists && GetValueColor(state, operand.GetArray()[2], color)) LstSetItemColors(lists, index, color);
  return LstNothing();
}
GameValue LNBSetColor(GameState *state, const GameValue &operand) {
  if (CListNBox *table = LstDialogTable(operand, 3, GameArray))
    LstSetRecordColor(state, table, operand.GetArray()[1], operand.GetArray()[2]);
  return LstNothing();
}
GameValue LBGetPicture(GameState *, const GameValue &operand) {
  const GameValue *index = nullptr;
  IControl *control = LstDialogCtrl(operand, index, GameScalar);
  int32_t row = 0;
  if (!control || !GetUserDialogListBox(control->GetIDC()) || !LstIndex(*index, row)) return GameValue(RString(""));
  return LstPictureName(LstItemPicture(LstOf(control), row));
}
GameValue LBSetPicture(GameState *, const GameValue &operand) {
  int32_t index = 0;
  const LstList lists = LstDialogItem(operand, GameString, index);
  if (lists) LstSetItemPicture(lists, index, operand.GetArray()[2]);
  return LstNothing();
}
GameValue LNBGetPicture(GameState *, const GameValue &operand) {
  const CListNBox *table = LstDialogTable(operand, 2, GameArray);
  return table ? LstRecordPicture(table, operand.GetArray()[1]) : GameValue(RString(""));
}
GameValue LNBSetPicture(GameState *, const GameValue &operand) {
  if (CListNBox *table = LstDialogTable(operand, 3, GameString))
    LstSetRecordPicture(table, operand.GetArray()[1], operand.GetArray()[2]);
  return LstNothing();
}

GameValue UILNBAddRow(GameState *, const GameValue &control, const GameValue &texts) {
  CListNBox *table = LstNBox(control);
  if (!table || !LstAddTextRow(*table, &texts.GetArray())) return GameValue(-1.0f);
  return LstLastRow(*table);
}
GameValue LNBAddRow(GameState *, const GameValue &operand) {
  CListNBox *table = LstDialogTableOf(operand);
  if (!table) return GameValue(-1.0f);
  const GameArrayType &array = operand.GetArray();
  const GameArrayType *texts = array.Size() > 1 && array[1].GetType() == GameArray ? &array[1].GetArray() : nullptr;
  if (!LstAddTextRow(*table, texts)) return GameValue(-1.0f);
  return LstLastRow(*table);
}
GameValue LNBAddArray(GameState *state, const GameValue &operand) {
  CListNBox *table = LstDialogTableOf(operand);
  if (!table) return GameValue(-1.0f);
  const GameArrayType &array = operand.GetArray();
  if (array.Size() < 2 || !CheckType(state, array[1], GameArray)) return GameValue(-1.0f);
  for (const GameValue &row : array[1].GetArray())
    if (!CheckType(state, row, GameArray) || !LstAddDescribedRow(state, *table, row.GetArray()))
      return GameValue(-1.0f);
  return LstLastRow(*table);
}
