#pragma once
// The list box with columns (type 102): the list box's rows split into
// cells. The cells are the list's items, stored row by row: the cell of row
// r and column c is item r x columns + c, and rows = items / columns (none
// without columns). Each cell has its own text, data, value, colours and
// picture; the rows are sorted and dragged by the cell of the key column.
// Two controls of the display may serve as side arrows, drawn at the ends
// of the current row only while the list draws.
#include <cstdint>
#include <vector>

#include "Es/Containers/array.hpp"
#include "lib/Ui/listBox.hpp"

class CListNBox : public CListBox {
public:
  // A list made in code: no columns (so no rows), no side arrows, cells
  // coloured opaque white.
  explicit CListNBox(int32_t idc);
  // The resource form: the list box's keys, then "drawSideArrows" (kept,
  // without effect on drawing), "idcLeft" and "idcRight" (-1 for none; the arrows are
  // used when both are given, and are hidden at once) and "columns" (the
  // left edges as fractions of the row width; one column at 0 without it).
  CListNBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  // ---- the control's slots ----
  // Draws one cell: the row's selection bar (and the side arrows) with
  // column 0, the picture and the text.
  virtual void DrawCell(UIViewport *viewport, float alpha, int row, int column, bool selected, float top,
                        float columnPosition, const Rect &rect, bool scrollBarShown);
  // Orders the rows by the text of their key cell (ignoring case) or by
  // its value (ties by text); whole rows move, the selection and the top
  // row keep their numbers.
  virtual void SortRows();
  virtual void SortRowsByValue();

  // A press remembers the key cell of the pressed row for a drag.
  void OnLButtonDown(float x, float y) override;
  // The side arrows get the release first.
  void OnLButtonUp(float x, float y) override;
  // A double click on a side arrow is not the list's.
  void OnLButtonDblClick(float x, float y) override;
  // The wheel scrolls by rows.
  void OnMouseZChanged(float dz) override { ScrollWheelOver(dz, GetRows()); }
  // As the list box, with the index clamped to the rows.
  void SetCurSel(int index, bool sendEvent) override;
  void SetCurSel(int index) { SetCurSel(index, true); }

  // ---- rows, columns and cells ----
  int GetRows() const;
  int GetColumnsCount() const { return _columnPositions.Size(); }
  int GetItemCount() const { return GetSize(); }
  const AutoArray<float> &GetColumnsPos() const { return _columnPositions; }
  // The positions become the columns; the cells stay as they are and are
  // counted into rows of the new width.
  void SetColumnsPos(const AutoArray<float> &positions) { _columnPositions = positions; }
  // The item of the cell; -1 for a negative row or column or a cell past
  // the items. A column past the columns names a cell of a later row.
  int CellIndex(int row, int column) const;

  // The cell's fields: empty texts, value 0, no picture and the list's
  // colours for a missing cell, where setting changes nothing.
  using CListBoxContainer::GetData;
  using CListBoxContainer::GetFtColor;
  using CListBoxContainer::GetPicture;
  using CListBoxContainer::GetSelColor;
  using CListBoxContainer::GetText;
  using CListBoxContainer::GetValue;
  using CListBoxContainer::SetData;
  using CListBoxContainer::SetFtColor;
  using CListBoxContainer::SetPicture;
  using CListBoxContainer::SetSelColor;
  using CListBoxContainer::SetValue;
  RString GetText(int row, int column) const;
  RString GetData(int row, int column) const;
  int32_t GetValue(int row, int column) const;
  PackedColor GetFtColor(int row, int column) const;
  PackedColor GetSelColor(int row, int column) const;
  Texture *GetPicture(int row, int column) const;
  void SetText(int row, int column, const RString &text);
  void SetData(int row, int column, const RString &data);
  void SetValue(int row, int column, int32_t value);
  void SetFtColor(int row, int column, PackedColor color);
  void SetSelColor(int row, int column, PackedColor color);
  void SetPicture(int row, int column, Texture *picture);
  // The text colour a new cell gets.
  PackedColor GetDefaultFtColor() const { return _textColor; }

  // A row of empty cells; its index (-1 without columns).
  int AddRow();
  // Removes the row cell by cell (DeleteCell of its first cell, once per
  // column); outside the rows nothing.
  void DeleteRow(int row);
  // Appends a column at the position and an empty cell at the end of every
  // row.
  void AddColumn(float position);
  // Removes the column's cell from every row and its position; a column
  // outside the columns changes nothing.
  void DeleteColumn(int column);
  // Removes one cell; the cells after it move back by one. When the row
  // is then at or past the last whole row, the selection and the anchor
  // move to the row before it.
  void DeleteCell(int row, int column);

  // The column the script commands address when they name none.
  int GetCurCol() const { return _currentColumn; }
  void SetCurCol(int column) { _currentColumn = column; }
  int GetKeyColumn() const { return _keyColumn; }
  int32_t GetIdcLeft() const { return _idcLeft; }
  int32_t GetIdcRight() const { return _idcRight; }
  bool HasSideArrows() const { return _sideArrows; }
  // The resource's "drawSideArrows" (false without it).
  bool GetDrawSideArrows() const { return _drawSideArrows; }

protected:
  // For lists that stand a row for another cell; the column stays within
  // 0 .. columns - 1, or the key cell would be one of another row.
  void SetKeyColumn(int column) { _keyColumn = column; }
  void SetDrawSideArrows(bool on) { _drawSideArrows = on; }
  // Rebuilds the rows in the order given (each row's former index, every
  // row once), each row with all its cells; another count changes nothing.
  void ReorderRows(const std::vector<int> &order);
  // The list box's drawing goes over the rows, each cell by cell.
  int DrawnRows() const override { return GetRows(); }
  void DrawRow(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rows,
               bool barShown) override;

private:
  // The side-arrow control of the display; null without one.
  IControl *SideArrow(int32_t idc) const;
  void SortRowsBy(bool byValue);

  int32_t _idcLeft = -1;
  int32_t _idcRight = -1;
  bool _sideArrows = false;
  bool _drawSideArrows = false;
  int _keyColumn = 0;
  AutoArray<float> _columnPositions;
  int _currentColumn = 0;
};
