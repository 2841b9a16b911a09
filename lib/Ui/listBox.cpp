#include "lib/Ui/listBox.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {
// Input codes of the list's keys.
constexpr int32_t LbKeySpace = 57, LbKeyHome = 199, LbKeyUp = 200, LbKeyPgUp = 201, LbKeyEnd = 207,
                  LbKeyDown = 208, LbKeyPgDn = 209;
constexpr int32_t LbPadUp = 0x50004, LbPadDown = 0x50005, LbStickUp = 0x50011, LbStickDown = 0x50015;
constexpr int32_t LbShiftLeft = 42, LbShiftRight = 54, LbControlLeft = 29, LbControlRight = 157;

bool LbHeld(int32_t left, int32_t right) { return GInput().GetKeyState(left) > 0 || GInput().GetKeyState(right) > 0; }
bool LbShift() { return LbHeld(LbShiftLeft, LbShiftRight); }
bool LbControl() { return LbHeld(LbControlLeft, LbControlRight); }

float LbWidth2D() { return GEngine ? float(GEngine->Width2D()) : 0.0f; }
float LbHeight2D() { return GEngine ? float(GEngine->Height2D()) : 0.0f; }
float LbRound(float v) { return float(RoundToInt(v)); }

ParamEntryPtr LbValue(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
}


// An untextured or textured quad in one colour, in pixels.
void LbQuad(UIViewport *viewport, const Rect2D &rect, const Rect2D &clip, PackedColor color,
            Texture *texture = nullptr) {
  MipInfo mip;
  mip.texture = texture;
  const uint32_t c = color.Value();
  viewport->DrawPicture(rect, clip, mip, Word4(c, c, c, c));
}

// A row count of the list as an index: clamped to 0 .. count - 1 before
// the conversion, so that no float beyond the integers is converted.
int LbIndex(float row, int count) { return int(std::clamp(row, 0.0f, float(std::max(count - 1, 0)))); }
} // namespace

CListBox::CListBox(int32_t type, int32_t idc, int32_t style) : Control(type, idc, style) {
  _scrollBar.Init((style & StyleTextured) != 0, false, nullptr);
  _colorFocused = _selectColor;
}

CListBox::CListBox(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls)
    : Control(parent, type, cls), CListBoxContainer(cls) {
  _idc = idc;
  ParamEntryPtr bar = cls.FindEntry("ScrollBar");
  _scrollBar.Init((GetStyle() & StyleTextured) != 0, false,
                  bar && bar->IsClass() ? bar.GetPointer() : nullptr);
  if (ParamEntryPtr font = cls >> "font"; font && GEngine) {
    const FontID id = GetFontID(font->GetValue().Data());
    _font = GEngine->LoadFont(id.name, id.languageId);
  }
  _sizeEx = (cls >> "sizeEx")->GetFloat();
  ParamEntryPtr rowHeight = LbValue(cls, "rowHeight");
  _rowHeight = std::max(rowHeight ? rowHeight->GetFloat() : 0.0f, _sizeEx);
  (void)ListReadColor(cls, "colorSelectBackground", _selectBackground);
  _selectBackground2 = _selectBackground;
  (void)ListReadColor(cls, "colorSelectBackground2", _selectBackground2);
  (void)ListReadColor(cls, "colorPicture", _colorPicture);
  (void)ListReadColor(cls, "colorPictureSelect", _colorPictureSelect);
  _colorFocused = _selectColor;
  (void)ListReadColor(cls, "colorFocused", _colorFocused);
  if (ParamEntryPtr width = LbValue(cls, "widthScrollBar")) _widthScrollBar = width->GetFloat();
  const Rect &at = GetPosition();
  SetPos(at.x, at.y, at.w, at.h);
  _scrollBar.SetRect(at.x + at.w - _widthScrollBar, at.y, _widthScrollBar, at.h);
  _scrollBar.SetColor(_color);
  _scrollBar.SetRange(0, 0, _visibleRows);
  const bool rewind = (cls >> "autoScrollRewind")->GetBool();
  const float delay = (cls >> "autoScrollDelay")->GetFloat();
  _scrollBar.SetAutoScroll((cls >> "autoScrollSpeed")->GetFloat(), delay, rewind);
  if (ParamEntryPtr wrapper = Pars().FindEntry("CfgWrapperUI"); wrapper && wrapper->IsClass())
    if (ParamEntryPtr list = wrapper->FindEntry("ListBox"); list && list->IsClass())
      _lineTexture = UiLoadClassTexture(*list, "line");
  _maxHistoryDelay = (cls >> "maxHistoryDelay")->GetFloat();
}

CListBox::~CListBox() = default;


void CListBox::SetPos(float x, float y, float w, float h) {
  Control::SetPos(x, y, w, h);
  // A row height that is not positive fits no rows (rather than dividing
  // by zero).
  _visibleRows = _rowHeight > 0 ? std::max(h / _rowHeight, 0.0f) : 0.0f;
  _scrollBar.SetSteps(1, std::max(_visibleRows - 1, 1.0f));
}

void CListBox::SetRowHeight(float height) { _rowHeight = std::max(height, _sizeEx); }

void CListBox::SetFont(Font *font) { _font = font; }
void CListBox::SetFontHeight(float height) {
  _sizeEx = height;
  Control::SetFontHeight(height);
}

bool CListBox::SetFocus(int direction, bool vertical) {
  _scrollBar.EnableAutoScroll(false);
  return Control::SetFocus(direction, vertical);
}

bool CListBox::KillFocus() {
  _scrollBar.EnableAutoScroll(true);
  return Control::KillFocus();
}

// ---- selection ----

void CListBox::SetCurSel(int index, bool sendEvent) {
  const int count = GetSize();
  if (count == 0) index = -1;
  if (!sendEvent && index == _curSel) {
    ClampTopRow();
    return;
  }
  if (index < 0) index = -1;
  else if (index >= count) index = count - 1;
  _curSel = index;
  if (float(index) < _topRow) {
    _topRow = float(index);
    ClampTopRow();
  } else if (float(index) > _topRow + _visibleRows - 1) {
    _topRow = float(index) - _visibleRows + 1;
  }
  if (sendEvent) {
    OnEvent(CELBSelChanged, float(index));
    SelectionHook(index);
    if (ControlsContainer *parent = GetParent()) parent->OnLBSelChanged(this, index);
  }
  ClampTopRow();
  if (!LbShift()) _anchor = _curSel;
  _scrollBar.RestartAutoScroll();
}

float CListBox::RowOffset(float y) const { return (y - GetPosition().y) / (_rowHeight * GetScale()); }

void CListBox::SelectAtPos(float, float y, bool sendEvent) {
  const float r = RowOffset(y);
  if (!RowOffsetVisible(r)) return;
  SetCurSel(int(std::floor(r + _topRow)), sendEvent);
  PlayUISound(_soundSelect);
  _scrollBar.RestartAutoScroll();
}

// ---- keys ----

void CListBox::MultiSelectMoved() {
  if (!(GetStyle() & MultiSelection) || LbControl()) return;
  if (!LbShift())
    for (int i = 0; i < GetSize(); ++i) _items[i].selected = false;
  SetItemSelected(_curSel, true);
}

bool CListBox::OnKeyDown(int32_t key) {
  if (_readOnly) return false;
  const int count = GetSize();
  const bool multi = (GetStyle() & MultiSelection) != 0;
  const bool atFirst = _curSel <= 0, atLast = _curSel == count - 1;
  bool towardFirst;
  switch (key) {
  case LbKeySpace:
    if (!multi || count == 0) return false;
    if (LbControl() && InList(_curSel)) _items[_curSel].selected = !_items[_curSel].selected;
    return true;
  case LbKeyHome:
    if (!_consumeKeysAtEnds && atFirst) return false;
    SetCurSel(0, true);
    towardFirst = true;
    break;
  case LbKeyUp:
  case LbPadUp:
  case LbStickUp:
    if (!_consumeKeysAtEnds && atFirst) return false;
    if (_curSel > 0) {
      SetCurSel(_curSel - 1, true);
      MultiSelectMoved();
    }
    towardFirst = true;
    break;
  case LbKeyPgUp:
    if (!_consumeKeysAtEnds && atFirst) return false;
    SetCurSel(LbIndex(std::trunc(float(_curSel) - _visibleRows), count), true);
    towardFirst = true;
    break;
  case LbKeyEnd:
    if (!_consumeKeysAtEnds && atLast) return false;
    SetCurSel(count - 1, true);
    towardFirst = false;
    break;
  case LbKeyDown:
  case LbPadDown:
  case LbStickDown: {
    if (!_consumeKeysAtEnds && atLast) return false;
    const int before = _curSel;
    SetCurSel(_curSel + 1, true);
    if (_curSel != before) MultiSelectMoved();
    towardFirst = false;
    break;
  }
  case LbKeyPgDn:
    if (!_consumeKeysAtEnds && atLast) return false;
    SetCurSel(LbIndex(std::trunc(float(_curSel) + _visibleRows), count), true);
    towardFirst = false;
    break;
  default:
    return false;
  }
  if (towardFirst) {
    if (float(_curSel) < _topRow) _topRow = float(_curSel);
  } else if (_topRow + _visibleRows - 1 < float(_curSel)) {
    _topRow = float(_curSel) - _visibleRows + 1;
  }
  PlayUISound(_soundSelect);
  return true;
}

bool CListBox::OnKeyUp(int32_t key) {
  return key == LbKeySpace && (GetStyle() & MultiSelection) && !_readOnly && GetSize() > 0;
}

bool CListBox::OnChar(uint32_t character, uint32_t, uint32_t) {
  return _typeAhead && TypeAheadSearch(character);
}

// ---- mouse ----

void CListBox::OnLButtonDown(float x, float y) {
  if (_scrollBar.IsShown() && _scrollBar.IsInside(x, y)) {
    _scrollBar.SetPos(_topRow);
    _scrollBar.OnLButtonDown(x, y);
    _topRow = _scrollBar.GetPos();
    return;
  }
  if (GetIDC() < 0 || !_canDrag || !GetParent()) return;
  const float r = RowOffset(y);
  if (!RowOffsetVisible(r)) return;
  const float row = std::floor(r + _topRow);
  if (row < 0 || row >= float(GetSize())) return;
  _dragRow = int(row);
  _dragX = x, _dragY = y;
}

void CListBox::OnLButtonUp(float x, float y) {
  _dragRow = -1;
  if (_scrollBar.IsDragging() || _scrollBar.IsPressedMin() || _scrollBar.IsPressedMax()) {
    _scrollBar.OnLButtonUp(x, y);
    return;
  }
  if (_scrollBar.IsShown() && _scrollBar.IsInside(x, y)) return;
  const int count = GetSize();
  if (!IsInside(x, y) || _readOnly || count == 0) return;
  const float r = RowOffset(y);
  if (!RowOffsetVisible(r)) return;
  // A release below the last row selects nothing.
  const float row = std::floor(r + _topRow);
  if (row >= float(count)) return;
  const int e = LbIndex(row, count);
  SetCurSel(e, true);
  if (GetStyle() & MultiSelection) {
    if (!LbControl())
      for (int i = 0; i < count; ++i) _items[i].selected = false;
    if (LbShift()) {
      // The anchor may name no item after a deletion: the walk stays on
      // the items.
      const int from = std::clamp(std::min(_anchor, e), 0, count - 1);
      const int to = std::clamp(std::max(_anchor, e), 0, count - 1);
      for (int i = from; i <= to; ++i) _items[i].selected = true;
    } else {
      _items[e].selected = !_items[e].selected;
    }
  }
  PlayUISound(_soundSelect);
}

void CListBox::OnLButtonDblClick(float x, float y) {
  if (_readOnly || (_scrollBar.IsShown() && _scrollBar.IsInside(x, y)) || !IsInside(x, y) || _curSel < 0) return;
  OnEvent(CELBDblClick, float(_curSel));
  if (ControlsContainer *parent = GetParent()) parent->OnLBDblClick(GetIDC(), _curSel);
}

void CListBox::OnMouseMove(float x, float y, bool active) {
  IControl::OnMouseMove(x, y, active);
  if (!GInput().GetMouseButtonState(0).held) return;
  const float dx = x - _dragX, dy = y - _dragY;
  if (_dragRow >= 0 && dx * dx + dy * dy >= 0.0001f) {
    if (ControlsContainer *parent = GetParent()) {
      parent->OnLBDrag(GetIDC(), this, _dragRow);
      OnEvent(CELBDrag, parent->GetDragRows());
    }
    _dragRow = -1;
  }
  if (_scrollBar.IsShown() && (_scrollBar.IsDragging() || _scrollBar.IsPressedMin() || _scrollBar.IsPressedMax())) {
    _scrollBar.SetPos(_topRow);
    _scrollBar.OnMouseMove(x, y);
    _topRow = _scrollBar.GetPos();
  }
}

void CListBox::OnMouseHold(float x, float y, bool active) {
  IControl::OnMouseHold(x, y, active);
  if (!GInput().GetMouseButtonState(0).held || !_scrollBar.IsShown()) return;
  if (!_scrollBar.IsDragging() && !_scrollBar.IsPressedMin() && !_scrollBar.IsPressedMax()) return;
  _scrollBar.SetPos(_topRow);
  _scrollBar.OnMouseMove(x, y);
  _topRow = _scrollBar.GetPos();
}

// ---- drawing ----

bool CListBox::ScrollBarWanted() const { return float(DrawnRows()) > _visibleRows && _widthScrollBar > 0; }

void CListBox::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  const float H = LbHeight2D();
  const Rect &at = GetPosition();
  const float scale = GetScale();
  const int count = DrawnRows();

  const bool shown = ScrollBarWanted();
  _scrollBar.SetShown(shown);
  Rect rows{at.x, at.y, scale * at.w, scale * at.h};
  if (shown) {
    // The control base's second scale (its size factor) is 1 here.
    const float barWidth = scale * _widthScrollBar;
    _scrollBar.SetRect(at.x + scale * at.w - barWidth, at.y, barWidth, scale * at.h);
    _scrollBar.SetRange(0, float(count), _visibleRows);
    _scrollBar.SetPos(std::clamp(_topRow, 0.0f, std::max(float(count) - _visibleRows, 0.0f)));
    rows.w -= barWidth;
  }

  // Rows at a pitch of whole pixels, at least one, so that the loop moves
  // on however small the rows are.
  const float pitch = std::max(LbRound(H * scale * _rowHeight), 1.0f) / H;
  int i = std::max(int(std::floor(_topRow + 0.000001f)), 0);
  float top = at.y - pitch * (_topRow - float(i));
  const float bottom = at.y + scale * at.h;
  const float rowAlpha = alpha * _scrollBar.GetAutoScrollAlpha();
  for (; top < bottom && i < count; ++i, top += pitch)
    DrawRow(viewport, rowAlpha, i, IsEnabled() && IsSelected(i, GetStyle()), top, rows, shown);

  DrawListFrame(viewport, alpha, rows, count, shown);
}

void CListBox::DrawListFrame(UIViewport *viewport, float alpha, const Rect &rows, int rowCount, bool barShown) {
  const float W = LbWidth2D(), H = LbHeight2D();
  const Rect &at = GetPosition();
  const float scale = GetScale();
  const PackedColor frame = _color.ModAlpha(alpha);
  const float px = LbRound(W * at.x), py = LbRound(H * at.y);
  const float pw = LbRound(W * scale * at.w), ph = LbRound(H * scale * at.h);
  const Rect2D pixels(px, py, pw, ph);
  const float bottom = at.y + scale * at.h;
  if ((GetStyle() & MultiSelection) && _curSel >= 0 && _curSel < rowCount) {
    const float rowH = scale * _rowHeight;
    const float frameTop = at.y - (_topRow - float(_curSel)) * rowH;
    if (frameTop < bottom && frameTop + rowH > at.y)
      UiDrawOutline(viewport, LbRound(W * rows.x), LbRound(H * frameTop), LbRound(W * (rows.x + rows.w)),
                    LbRound(H * (frameTop + rowH)), _colorFocused);
  }

  if (barShown) {
    _scrollBar.Draw(viewport, alpha, false);
    _topRow = _scrollBar.GetPos();
  } else {
    _topRow = 0;
  }

  if (!(GetStyle() & StyleTextured)) {
    UiDrawOutline(viewport, px, py, px + pw, py + ph, frame);
  } else if (_lineTexture) {
    LbQuad(viewport, Rect2D(px, py, 4, ph), pixels, frame, _lineTexture.GetRef());
    LbQuad(viewport, Rect2D(px + pw - 4, py, 4, ph), pixels, frame, _lineTexture.GetRef());
    if (barShown)
      LbQuad(viewport, Rect2D(px + pw - LbRound(W * _widthScrollBar) - 4, py, 4, ph), pixels, frame,
             _lineTexture.GetRef());
  }
}

PackedColor CListBox::DrawRowSelection(UIViewport *viewport, float alpha, int row, bool selected, float top,
                                       const Rect &rect) {
  const float W = LbWidth2D(), H = LbHeight2D();
  const float rowH = GetScale() * _rowHeight;
  const bool shownSelected = selected && _showSelection;
  const Rect2D clip(LbRound(W * rect.x), LbRound(H * rect.y), LbRound(W * rect.w), LbRound(H * rect.h));
  PackedColor textColor;
  if (shownSelected) {
    const bool focused = IsFocused();
    const float t = focused ? GetBlinkPhase() : 0.0f;
    const PackedColor bar = focused ? ListMixColors(_selectBackground, _selectBackground2, t) : _selectBackground;
    Rect2D quad(W * rect.x, H * top, W * rect.w, H * rowH);
    if (GetStyle() & StyleTextured) quad.x += 2, quad.w -= 4;
    LbQuad(viewport, quad, clip, bar.ModAlpha(alpha));
    textColor = InList(row) ? _items[row].selectColor : _selectColor;
    if (focused) textColor = ListMixColors(_selectColor2, textColor, t);
  } else {
    textColor = InList(row) ? _items[row].textColor : _textColor;
  }
  return textColor.ModAlpha(alpha);
}

void CListBox::DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect) {
  const float W = LbWidth2D(), H = LbHeight2D();
  const float rowH = GetScale() * _rowHeight;
  const bool shownSelected = selected && _showSelection;
  const Rect2D clip(LbRound(W * rect.x), LbRound(H * rect.y), LbRound(W * rect.w), LbRound(H * rect.h));
  const PackedColor textColor = DrawRowSelection(viewport, alpha, row, selected, top, rect);

  float textX = GetPosition().x + 0.008f;
  if (Texture *picture = GetPicture(row); picture && picture->Height(0) > 0 && W > 0) {
    const float width = rowH * (float(picture->Width(0)) / float(picture->Height(0))) * (H / W);
    const PackedColor color = (shownSelected ? _colorPictureSelect : _colorPicture).ModAlpha(alpha);
    LbQuad(viewport,
           Rect2D(LbRound(W * (rect.x + 0.008f)), LbRound(H * top), LbRound(W * width), LbRound(H * rowH)), clip,
           color, picture);
    textX += width + 0.008f;
  }

  DrawRowText(viewport, GetText(row), textColor, textX, top, rect, 0);
}

void CListBox::DrawRowText(UIViewport *viewport, const RString &text, PackedColor color, float textX, float top,
                           const Rect &rect, float offset) {
  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = _sizeEx * GetScale();
  attr.color = color;
  const char *chars = text.Data() ? text.Data() : "";
  const float width = viewport->GetTextWidth(attr, chars);
  const float right = rect.x + rect.w;
  float x;
  switch (GetStyle() & 0x0F) {
  case 1: x = right - width - 0.008f; break;
  case 2: x = textX + (right - textX - width) * 0.5f; break;
  default: x = textX + 0.008f; break;
  }
  const float y = top + (_rowHeight - _sizeEx) * GetScale() * 0.5f;
  viewport->DrawText(Point2DFloat(x + offset, y), Rect2D(textX, rect.y, right - textX, rect.h), attr, color, chars);
}
