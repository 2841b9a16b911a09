// Tool boxes and check boxes: choosing, keys, the mouse on the grid and
// drawing.
#include "lib/Ui/toolBox.hpp"

#include <cmath>

#include "lib/Engine/font.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

constexpr int32_t ToolBoxKeySpace = 57;
constexpr int32_t ToolBoxKeyUp = 200, ToolBoxKeyLeft = 203, ToolBoxKeyRight = 205, ToolBoxKeyDown = 208;
// The text's margin inside its cell (UI units, not scaled).
constexpr float ToolBoxTextMargin = 0.008f;

// -1 for Up and Left, 1 for Right and Down, 0 for other keys.
int ToolBoxKeyStep(int32_t key) {
  switch (key) {
  case ToolBoxKeyUp:
  case ToolBoxKeyLeft: return -1;
  case ToolBoxKeyRight:
  case ToolBoxKeyDown: return 1;
  default: return 0;
  }
}

} // namespace

// ---- CToolBox ----

CToolBox::CToolBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t type)
    : Control(parent, type, cls) {
  _idc = idc;
  if (ParamEntryPtr strings = ControlValueEntry(cls, "strings"); strings && strings->IsArray())
    for (int i = 0; i < strings->GetSize(); ++i) _strings.Add((*strings)[i].GetValueInterned());
  _rows = ControlReportedInt(cls, "rows");
  _columns = ControlReportedInt(cls, "columns");
  ControlReadColor(cls, "colorText", _colorText);
  ControlReadColor(cls, "color", _color);
  ControlReadColor(cls, "colorTextSelect", _colorTextSelect);
  ControlReadColor(cls, "colorSelect", _colorSelect);
  ControlReadColor(cls, "colorTextDisable", _colorTextDisable);
  ControlReadColor(cls, "colorDisable", _colorDisable);
  _font = ControlLoadFont(cls, "font");
  _sizeEx = ControlReadFloat(cls, "sizeEx");
  ControlReadColor(cls, "coloSelectedBg", _coloSelectedBg);
  _current = _strings.Size() > 0 ? 0 : -1;
}

CToolBox::~CToolBox() = default;

void CToolBox::SetFont(Font *font) { _font = font; }

int CToolBox::ClampIndex(int index) const {
  if (index < 0) index = 0;
  if (index >= _strings.Size()) index = _strings.Size() - 1;
  return index;
}

void CToolBox::ChooseItem(int index) {
  // A handler may close the display: the control lives to the end.
  Ref<CToolBox> hold(this);
  _current = ClampIndex(index);
  OnEvent(CEToolBoxSelChanged, float(_current));
  if (ControlsContainer *parent = GetParent()) parent->OnToolBoxSelChanged(GetIDC(), _current);
}

bool CToolBox::OnKeyDown(int32_t key) {
  const int step = ToolBoxKeyStep(key);
  if (step == 0) return false;
  ChooseItem(_current + step);
  return true;
}

CToolBox::Cell CToolBox::CellOf(int index) const {
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float w = at.w * s / float(_columns), h = at.h * s / float(_rows);
  return Cell{at.x + float(index % _columns) * w, at.y + float(index / _columns) * h, w, h};
}

void CToolBox::OnLButtonDown(float x, float y) {
  if (!HasGrid()) return;
  const Cell first = CellOf(0);
  // Kept in floating point until the ranges are checked: a cell without
  // size gives no finite column or row.
  const float column = std::floor((x - first.x) / first.w), row = std::floor((y - first.y) / first.h);
  if (!(column >= 0 && column < float(_columns) && row >= 0 && row < float(_rows))) return;
  const int64_t index = int64_t(row) * _columns + int64_t(column);
  if (index < GetCount()) ChooseItem(int(index));
}

void CToolBox::Draw(UIViewport *viewport, float alpha) {
  // The members color, colorSelect, colorDisable and colorTextDisable do
  // not take part: the grid shows no state of its own (disabled, focused)
  // through them.
  if (!viewport || !HasGrid()) return;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  if (_current >= 0) {
    // Fractional pixels, and the fill's own alpha: the highlight does not
    // fade with the control.
    const Cell cell = CellOf(_current);
    ControlQuad(viewport, Rect2D(cell.x * W, cell.y * H, cell.w * W, cell.h * H), _coloSelectedBg);
  }
  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = _sizeEx * GetScale();
  const int64_t shown = int64_t(_rows) * _columns;
  for (int i = 0; i < GetCount() && i < shown; ++i) {
    const Cell cell = CellOf(i);
    const PackedColor color = (IsSelected(i) ? _colorTextSelect : _colorText).ModAlpha(alpha);
    attr.color = color;
    const char *text = _strings[i].Data() ? _strings[i].Data() : "";
    const float width = viewport->GetTextWidth(attr, text);
    float x;
    switch (GetStyle() & 3) {
    case 1: x = cell.x + cell.w - width - ToolBoxTextMargin; break;
    case 2: x = cell.x + (cell.w - width) * 0.5f; break;
    default: x = cell.x + ToolBoxTextMargin; break;
    }
    const float y = cell.y + (cell.h - attr.size) * 0.5f;
    viewport->DrawText(Point2DFloat(x, y), Rect2D(cell.x, cell.y, cell.w, cell.h), attr, color, text);
  }
}

// ---- CCheckBoxes ----

CCheckBoxes::CCheckBoxes(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CToolBox(parent, idc, cls, CTCheckBoxes) {}

bool CCheckBoxes::IsSelected(int index) const { return index >= 0 && (_checked >> (index % 32) & 1u) != 0; }

void CCheckBoxes::ChooseItem(int index) {
  Ref<CCheckBoxes> hold(this);
  // A negative index is the first item's: a bit of its own would need a
  // negative shift.
  if (index < 0) index = 0;
  const uint32_t bit = 1u << (index % 32);
  const int state = (_checked & bit) != 0 ? 0 : 1;
  _checked ^= bit;
  _current = ClampIndex(index);
  OnEvent(CECheckBoxesSelChanged, float(_current), float(state));
  if (ControlsContainer *parent = GetParent()) parent->OnCheckBoxesSelChanged(GetIDC(), _current, state != 0);
}

bool CCheckBoxes::OnKeyDown(int32_t key) {
  if (key == ToolBoxKeySpace) {
    ChooseItem(_current);
    return true;
  }
  const int step = ToolBoxKeyStep(key);
  if (step == 0) return false;
  _current = ClampIndex(_current + step);
  return true;
}
