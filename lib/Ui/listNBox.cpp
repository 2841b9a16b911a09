/*
 * Lays a table over the flat item array of the list box: the cells are stored row by row, so
 * changing the columns means reshaping the items as well. The current selection counts rows while
 * the item functions of the base count cells, and the code here converts between the two. Sorting
 * orders small records of the key cells first and then moves whole rows. Drawing goes cell by cell
 * from the left, and the first cell of a selected row also paints the bar and the side arrows.
 */
#include "lib/Ui/listNBox.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {
// A row for sorting: its key cell (which stays in place while the records
// are sorted) and the row's place; the cells move once the order is known.
struct NBoxRowRecord {
  const CListBoxItem *key = nullptr;
  int row = 0;
};
int NBoxCompareRowText(const NBoxRowRecord &a, const NBoxRowRecord &b) { return CompareItemText(*a.key, *b.key); }
int NBoxCompareRowValue(const NBoxRowRecord &a, const NBoxRowRecord &b) { return CompareItemValue(*a.key, *b.key); }

// -1 stands for no control. The constructor turns the side arrows on only when both idcs differ
// from it.
int32_t NBoxReadIdc(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = ControlValueEntry(cls, name);
  return entry && !entry->IsArray() ? entry->GetInt() : -1;
}
} // namespace

CListNBox::CListNBox(int32_t idc) : CListBox(CTListNBox, idc) {
  _textColor = _selectColor = PackedColor(0xFFFFFFFFu);
}

CListNBox::CListNBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CListBox(parent, CTListNBox, idc, cls) {
  // Kept for the resource's sake; whether the arrows are used follows
  // from the two idcs alone.
  if (ParamEntryPtr draw = ControlValueEntry(cls, "drawSideArrows"); draw && !draw->IsArray())
    _drawSideArrows = draw->GetInt() != 0;
  _idcLeft = NBoxReadIdc(cls, "idcLeft");
  _idcRight = NBoxReadIdc(cls, "idcRight");
  _sideArrows = _idcLeft != -1 && _idcRight != -1;
  // A missing entry, or one that is no array, gives a single column at 0. An empty array adds no
  // column position at all.
  if (ParamEntryPtr columns = ControlValueEntry(cls, "columns"); columns && columns->IsArray()) {
    for (int i = 0; i < columns->GetSize(); ++i) _columnPositions.Add((*columns)[i].GetFloat());
  } else {
    _columnPositions.Add(0.0f);
  }
  // The arrows stay hidden except while DrawCell draws them in the selected row.
  if (IControl *left = SideArrow(_idcLeft)) left->ShowCtrl(false);
  if (IControl *right = SideArrow(_idcRight)) right->ShowCtrl(false);
  _keyColumn = 0;
}

// Looks the control up through the parent on each use instead of keeping a pointer. The answer may
// be null, so the callers test it.
IControl *CListNBox::SideArrow(int32_t idc) const {
  ControlsContainer *parent = GetParent();
  return parent && idc != -1 ? parent->GetCtrl(idc) : nullptr;
}

// ---- rows and cells ----

int CListNBox::GetRows() const {
  // Items that do not fill a row are not counted: 7 items in 3 columns make 2 rows.
  const int columns = GetColumnsCount();
  // Without columns there are no rows (rather than a division by zero).
  return columns > 0 ? GetSize() / columns : 0;
}

// With 3 columns, row 2 and column 1 give item 7. The answer -1 can go straight to the item
// functions of CListBoxContainer, which ignore it or return their default, so the accessors below
// need no test of their own unless they index _items directly.
int CListNBox::CellIndex(int row, int column) const {
  const int64_t columns = GetColumnsCount();
  if (row < 0 || column < 0 || columns <= 0) return -1;
  // In 64 bits, so that a large row cannot wrap into the items.
  const int64_t index = int64_t(row) * columns + column;
  return index < GetSize() ? int(index) : -1;
}

RString CListNBox::GetText(int row, int column) const { return CListBoxContainer::GetText(CellIndex(row, column)); }
RString CListNBox::GetData(int row, int column) const { return CListBoxContainer::GetData(CellIndex(row, column)); }
int32_t CListNBox::GetValue(int row, int column) const {
  return CListBoxContainer::GetValue(CellIndex(row, column));
}
PackedColor CListNBox::GetFtColor(int row, int column) const {
  const int index = CellIndex(row, column);
  // Outside the items this falls back to the list's own colour, not to the opaque black of the
  // base's getter.
  return index >= 0 ? _items[index].textColor : _textColor;
}
PackedColor CListNBox::GetSelColor(int row, int column) const {
  const int index = CellIndex(row, column);
  return index >= 0 ? _items[index].selectColor : _selectColor;
}
Texture *CListNBox::GetPicture(int row, int column) const {
  return CListBoxContainer::GetPicture(CellIndex(row, column));
}
void CListNBox::SetText(int row, int column, const RString &text) {
  if (const int index = CellIndex(row, column); index >= 0) _items[index].text = text;
}
void CListNBox::SetData(int row, int column, const RString &data) {
  CListBoxContainer::SetData(CellIndex(row, column), data);
}
void CListNBox::SetValue(int row, int column, int32_t value) {
  CListBoxContainer::SetValue(CellIndex(row, column), value);
}
void CListNBox::SetFtColor(int row, int column, PackedColor color) {
  CListBoxContainer::SetFtColor(CellIndex(row, column), color);
}
void CListNBox::SetSelColor(int row, int column, PackedColor color) {
  CListBoxContainer::SetSelColor(CellIndex(row, column), color);
}
void CListNBox::SetPicture(int row, int column, Texture *picture) {
  CListBoxContainer::SetPicture(CellIndex(row, column), picture);
}

// With 3 columns and 7 items, two empty items first complete row 2, then three more make row 3,
// and 3 is returned.
int CListNBox::AddRow() {
  const int columns = GetColumnsCount();
  if (columns <= 0) return -1;
  // Items left over from a change of the columns fill the row first.
  while (GetSize() % columns != 0) AddString(RString(""));
  for (int c = 0; c < columns; ++c) AddString(RString(""));
  return GetRows() - 1;
}

void CListNBox::DeleteRow(int row) {
  if (row < 0 || row >= GetRows()) return;
  // Always deletes at column 0, because the rest of the row slides left into the gap: for row 1 of
  // 3 columns, item 3 is removed three times.
  for (int c = GetColumnsCount(); c > 0; --c) DeleteCell(row, 0);
}

void CListNBox::AddColumn(float position) {
  // Counted before the new position is added, as GetRows would otherwise divide the old items by
  // the new number of columns.
  const int rows = GetRows();
  _columnPositions.Add(position);
  const int columns = GetColumnsCount();
  for (int r = 0; r < rows; ++r) {
    // Going down the rows, each place already allows for the cells inserted above it: 3 rows
    // growing from 2 to 3 columns get new cells at 2, 5 and 8. The last of these lies at the end
    // of the items and is appended.
    const int at = columns - 1 + r * columns;
    if (at < GetSize()) InsertString(at, RString(""));
    else AddString(RString(""));
  }
}

void CListNBox::DeleteColumn(int column) {
  const int columns = GetColumnsCount();
  if (column < 0 || column >= columns) return;
  // From the last row, so that the earlier cells keep their indices; the
  // items go without the selection adjustments of a deleted item.
  for (int r = GetRows() - 1; r >= 0; --r) _items.Delete(column + r * columns);
  // Removed only after the cells, since GetRows in the loop above must still divide by the old
  // number of columns.
  _columnPositions.Delete(column);
  if (_currentColumn >= GetColumnsCount()) _currentColumn = std::max(GetColumnsCount() - 1, 0);
}

void CListNBox::DeleteCell(int row, int column) {
  const int columns = GetColumnsCount();
  if (columns <= 0 || row < 0 || column < 0) return;
  const int64_t index = int64_t(row) * columns + column;
  if (index >= GetSize()) return;
  // Taken from the array directly and not through DeleteString, which would set the current item
  // and the anchor to an item index where this class keeps a row.
  _items.Delete(int(index));
  if (row >= GetSize() / columns - 1) _curSel = _anchor = row - 1;
  if (index == 0) _topRow = 0;
}

void CListNBox::SetCurSel(int index, bool sendEvent) {
  // The clamp to the rows; the list box's own clamp (and its top row) then
  // works on the items.
  if (index >= 0 && GetSize() > 0) index = std::min(index, GetRows() - 1);
  CListBox::SetCurSel(index, sendEvent);
}

// ---- sorting ----

void CListNBox::SortRowsBy(bool byValue) {
  const int rows = GetRows(), columns = GetColumnsCount();
  if (rows < 2) return;
  std::vector<NBoxRowRecord> records(static_cast<size_t>(rows));
  // The records point into _items, so no item may be added, removed or moved until QSort is done;
  // it swaps the records only.
  for (int r = 0; r < rows; ++r) records[size_t(r)] = {&_items[r * columns + _keyColumn], r};
  QSort(records.data(), rows, byValue ? NBoxCompareRowValue : NBoxCompareRowText);
  std::vector<int> order;
  order.reserve(records.size());
  for (const NBoxRowRecord &record : records) order.push_back(record.row);
  ReorderRows(order);
}

// order[i] is the old row that moves to place i: {2, 0, 1} puts old row 2 first. It must name each
// row once, as the cells are moved out and a repeated row would be read after it was emptied. A
// list of another length changes nothing. The current row and the top row keep their numbers.
void CListNBox::ReorderRows(const std::vector<int> &order) {
  const int rows = GetRows(), columns = GetColumnsCount();
  if (int(order.size()) != rows) return;
  std::vector<CListBoxItem> cells;
  cells.reserve(size_t(rows) * size_t(columns));
  for (int row : order)
    for (int c = 0; c < columns; ++c) cells.push_back(std::move(_items[row * columns + c]));
  // Written back in a second pass, because storing in place would overwrite rows that are still to
  // be read. Items beyond the last full row are not touched.
  for (size_t i = 0; i < cells.size(); ++i) _items[int(i)] = std::move(cells[i]);
}

void CListNBox::SortRows() { SortRowsBy(false); }
void CListNBox::SortRowsByValue() { SortRowsBy(true); }

// ---- mouse ----

void CListNBox::OnLButtonDown(float x, float y) {
  CListBox::OnLButtonDown(x, y);
  const int row = GetDragRow();
  if (row < 0) return;
  // Turns the row into the item index of its key cell: row 2 of 3 columns with key column 0
  // becomes 6. A row past the last one becomes -1.
  SetDragRow(row < GetRows() ? row * GetColumnsCount() + _keyColumn : -1);
}

// The release is passed to both arrows even though they are hidden between draws, and the list box
// handles it afterwards in either case.
void CListNBox::OnLButtonUp(float x, float y) {
  if (_sideArrows) {
    if (IControl *left = SideArrow(_idcLeft)) left->OnLButtonUp(x, y);
    if (IControl *right = SideArrow(_idcRight)) right->OnLButtonUp(x, y);
  }
  CListBox::OnLButtonUp(x, y);
}

void CListNBox::OnLButtonDblClick(float x, float y) {
  if (_sideArrows) {
    const IControl *left = SideArrow(_idcLeft), *right = SideArrow(_idcRight);
    // A double click on an arrow, at the place where it was last drawn, does not reach the list
    // box.
    if ((left && left->IsInside(x, y)) || (right && right->IsInside(x, y))) return;
  }
  CListBox::OnLButtonDblClick(x, y);
}

// ---- drawing ----

void CListNBox::DrawRow(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rows,
                        bool barShown) {
  // The cells take the whole row area; they leave room for the bar
  // themselves.
  Rect area = rows;
  if (barShown) area.w += GetScale() * GetWidthScrollBar();
  // Left to right, so that the bar painted with column 0 lies beneath the contents of every cell.
  for (int c = 0; c < GetColumnsCount(); ++c)
    DrawCell(viewport, alpha, row, c, selected, top, _columnPositions[c], area, barShown);
}

void CListNBox::DrawCell(UIViewport *viewport, float alpha, int row, int column, bool selected, float top,
                         float columnPosition, const Rect &rect, bool scrollBarShown) {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const float scale = GetScale();
  const float rowH = scale * GetRowHeight();
  // May be -1 for a cell without an item, which is then drawn with the list's colours, an empty
  // text and no picture.
  const int index = CellIndex(row, column);
  const bool shownSelected = selected && _showSelection;
  const Rect2D clip = ControlPixelRect(rect.x, rect.y, rect.w, rect.h);
  PackedColor textColor = index >= 0 ? _items[index].textColor : _textColor;
  if (shownSelected) {
    const bool focused = IsFocused();
    // Without the focus nothing pulses: the bar is plain _selectBackground and the text keeps the
    // item's selection colour.
    const float t = focused ? GetBlinkPhase() : 0.0f;
    // ListMixColors weights its first colour by t, so the pulse starts at _selectBackground2 in
    // phase 0 and reaches _selectBackground in phase 1.
    const PackedColor barColor =
        (focused ? ListMixColors(_selectBackground, _selectBackground2, t) : _selectBackground).ModAlpha(alpha);
    if (column == 0) {
      // The bar spans the whole row, in whole pixels, short of the scroll
      // bar when it is shown.
      float barWidth = rect.w;
      if (scrollBarShown) barWidth -= GetWidthScrollBar() * scale;
      const float X = std::floor(W * rect.x), Wp = std::floor(W * barWidth), T = std::floor(H * top);
      const float Bh = std::floor(H * rowH);
      if (!_sideArrows) {
        Rect2D quad(X, T, Wp, Bh);
        if (GetStyle() & StyleTextured) quad.x += 2, quad.w -= 4;
        ControlQuad(viewport, quad, clip, barColor);
      } else {
        // The arrows are squares of the row's height at both ends of the
        // bar, which is narrowed by them.
        const float A = std::floor(H * GetRowHeight());
        // With X = 100, Wp = 300 and A = 20 the bar starts at 120 and is 261 wide, so it reaches
        // one pixel under the right arrow, which starts at 380.
        ControlQuad(viewport, Rect2D(X + A, T, Wp - 2 * A + 1, Bh),
                 Rect2D(X, T, Wp + 5, std::floor(H * rect.h) + 5), barColor);
        // SetPos gets fractions of the screen, so the pixel values are divided back; the lower
        // limit of 1 avoids a division by zero.
        const float w2 = std::max(W, 1.0f), h2 = std::max(H, 1.0f);
        const float arrowW = A / w2;
        const float lefts[2] = {X / w2, (X + Wp) / w2 - arrowW};
        const int32_t idcs[2] = {_idcLeft, _idcRight};
        for (int k = 0; k < 2; ++k) {
          // Gives null both for an arrow that was not found and for one that is no Control; either
          // is skipped.
          Control *arrow = dynamic_cast<Control *>(SideArrow(idcs[k]));
          if (!arrow) continue;
          arrow->SetPos(lefts[k], T / h2, arrowW, Bh / h2);
          // Shown just for this one Draw call and hidden again right after it.
          arrow->ShowCtrl(true);
          arrow->Draw(viewport, alpha);
          arrow->ShowCtrl(false);
        }
      }
    }
    textColor = GetSelColor(row, column);
    // In phase 0 this is the item's own selection colour, in phase 1 it is _selectColor2.
    if (focused) textColor = ListMixColors(_selectColor2, textColor, t);
  }
  textColor = textColor.ModAlpha(alpha);

  // Column positions are fractions of the row area's width: 0.5 in an area 0.4 wide starts the
  // cell 0.2 from its left edge. textX leaves this offset out, as DrawRowText receives it
  // separately.
  const float offset = rect.w * columnPosition;
  float textX = GetPosition().x + 0.008f;
  if (Texture *picture = CListBoxContainer::GetPicture(index); picture && picture->Height(0) > 0 && W > 0) {
    // H / W turns a height fraction into a width fraction, so that the picture keeps its
    // proportions: on 1600 x 900 a square picture in a row of 0.05 gets a width of 0.028, which is
    // 45 pixels both ways. The tests above keep both divisions from a zero divisor.
    const float width = rowH * (float(picture->Width(0)) / float(picture->Height(0))) * (H / W);
    const PackedColor color = (shownSelected ? GetColorPictureSelect() : GetColorPicture()).ModAlpha(alpha);
    ControlQuad(viewport,
             Rect2D(ControlRound(W * (rect.x + offset + 0.008f)), ControlRound(H * top), ControlRound(W * width),
                    ControlRound(H * rowH)),
             clip, color, picture);
    // The text moves right by the picture and a gap; without a picture it starts at the cell's
    // margin.
    textX += width + 0.008f;
  }

  // Clipped at the row area's right edge, not at the next column: a long
  // text runs across the columns after it.
  DrawRowText(viewport, CListBoxContainer::GetText(index), textColor, textX, top, rect, offset);
}
