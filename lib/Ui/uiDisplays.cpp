#include "lib/Ui/uiDisplays.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "El/QStream/qbank.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/controlObject.hpp"

DisplayHintCEx::DisplayHintCEx(const RString &title, const RefArray<INode> &texts) : _title(title), _texts(texts) {
  ParamEntryPtr cls = Pars().FindEntry(Resource);
  if (cls && cls->IsClass()) LoadDisplayResource(cls.GetPointer());
}

// ---- text controls ----

CTextControl::CTextControl(int32_t type, int32_t idc, int32_t style) : Control(type, idc, style) {}

CTextControl::CTextControl(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls)
    : Control(parent, type, cls) {
  _idc = idc;
  ParamEntryPtr text = cls.FindEntry("text");
  if (text && !text->IsClass() && !text->IsArray()) _text = text->GetValue();
  ParamEntryPtr action = cls.FindEntry("action");
  if (action && !action->IsClass() && !action->IsArray()) _action = action->GetValue();
}

CTextControl::~CTextControl() = default;

void CTextControl::SetFont(Font *font) { _font = font; }

Font *CTextControl::GetFont() const { return _font.GetRef(); }

// ---- HTML controls ----

CHTML::CHTML(int32_t idc) : Control(CTHTML, idc) {}

CHTML::~CHTML() = default;

Font *CHTML::GetFormatFont(int format) const {
  return format >= 0 && format < FormatCount ? _fonts[format].GetRef() : nullptr;
}

void CHTML::SetFormatFont(int format, Font *font) {
  if (format >= 0 && format < FormatCount) _fonts[format] = font;
}

int32_t GTeamSwitchDisplayCount = 0;
int32_t GOpenInteractiveDisplays = 0;

// ---- list boxes with columns ----

int CListNBox::AddRow() {
  _rows.emplace_back(_columns.Size());
  return int(_rows.size()) - 1;
}

int CListNBox::AddColumn(float position) {
  int at = 0;
  while (at < _columns.Size() && _columns[at] <= position) ++at;
  _columns.Insert(at, position);
  for (std::vector<Cell> &row : _rows)
    if (at <= int(row.size())) row.insert(row.begin() + at, Cell());
  return at;
}

void CListNBox::DeleteColumn(int column) {
  if (column < 0 || column >= _columns.Size()) return;
  _columns.Delete(column);
  for (std::vector<Cell> &row : _rows)
    if (column < int(row.size())) row.erase(row.begin() + column);
  if (_currentColumn >= _columns.Size()) _currentColumn = _columns.Size() > 0 ? _columns.Size() - 1 : 0;
}

void CListNBox::DeleteCell(int row, int column) {
  if (row < 0 || row >= int(_rows.size())) return;
  std::vector<Cell> &cells = _rows[row];
  if (column < 0 || column >= int(cells.size())) return;
  cells.erase(cells.begin() + column);
  if (cells.empty()) {
    _rows.erase(_rows.begin() + row);
    if (_selected >= int(_rows.size())) _selected = int(_rows.size()) - 1;
  }
}

void CListNBox::Clear() {
  _rows.clear();
  _selected = -1;
}

int CListNBox::GetItemCount() const {
  int count = 0;
  for (const std::vector<Cell> &row : _rows) count += int(row.size());
  return count;
}

const CListNBox::Cell *CListNBox::CellAt(int row, int column) const {
  if (row < 0 || row >= int(_rows.size())) return nullptr;
  const std::vector<Cell> &cells = _rows[row];
  return column >= 0 && column < int(cells.size()) ? &cells[column] : nullptr;
}

RString CListNBox::GetText(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->text : RString();
}

RString CListNBox::GetData(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->data : RString();
}

void CListNBox::SetText(int row, int column, const RString &text) {
  if (Cell *cell = CellAt(row, column)) cell->text = text;
}

void CListNBox::SetData(int row, int column, const RString &data) {
  if (Cell *cell = CellAt(row, column)) cell->data = data;
}

PackedColor CListNBox::GetFtColor(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->color : PackedColor(0xFFFFFFFFu);
}

void CListNBox::SetFtColor(int row, int column, PackedColor color) {
  if (Cell *cell = CellAt(row, column)) cell->color = color;
}

PackedColor CListNBox::GetSelColor(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->selectColor : PackedColor(0xFFFFFFFFu);
}

void CListNBox::SetSelColor(int row, int column, PackedColor color) {
  if (Cell *cell = CellAt(row, column)) cell->selectColor = color;
}

Texture *CListNBox::GetPicture(int row, int column) const {
  const Cell *cell = CellAt(row, column);
  return cell ? cell->picture.GetRef() : nullptr;
}

void CListNBox::SetPicture(int row, int column, Texture *picture) {
  if (Cell *cell = CellAt(row, column)) cell->picture = picture;
}

void CListNBox::DeleteRow(int row) {
  if (row < 0 || row >= int(_rows.size())) return;
  _rows.erase(_rows.begin() + row);
  if (_selected >= int(_rows.size())) _selected = int(_rows.size()) - 1;
}

int32_t CListNBox::GetValue(int row, int column) const {
  if (row < 0 || row >= int(_rows.size())) return 0;
  const std::vector<Cell> &cells = _rows[row];
  return column >= 0 && column < int(cells.size()) ? cells[column].value : 0;
}

void CListNBox::SetValue(int row, int column, int32_t value) {
  if (row < 0 || row >= int(_rows.size())) return;
  std::vector<Cell> &cells = _rows[row];
  if (column >= 0 && column < int(cells.size())) cells[column].value = value;
}

void CListNBox::SetCurSel(int row, bool notify) {
  const int rows = int(_rows.size());
  if (row >= rows) row = rows - 1;
  if (row < -1) row = -1;
  _selected = row;
  if (notify) ++_notices;
}

// ---- maps ----

void CStaticMap::AnimCommit() {
  for (int i = 0; i < _queue.Size(); ++i) _keyframes.Add(_queue[i]);
  _queue.Clear();
}

Vector3P CStaticMap::ScreenToWorld(Point2DFloat point) const {
  const Rect &screen = GetPosition();
  const float u = screen.w != 0 ? (point.x - screen.x) / screen.w : 0;
  const float v = screen.h != 0 ? (point.y - screen.y) / screen.h : 0;
  return Vector3P(_worldXMin + (_worldXMax - _worldXMin) * u, 0, _worldZMax + (_worldZMin - _worldZMax) * v);
}

// ---- the least context menu ----

CContextMenu::CContextMenu(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTContextMenu, cls) {
  _idc = idc;
}
