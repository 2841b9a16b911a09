#include "lib/Ui/xListBox.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {
// The arrow keys: keyboard, pad and left stick.
bool XlbKeyUp(int32_t key) { return key == 200 || key == 0x50004 || key == 0x50011; }
bool XlbKeyDown(int32_t key) { return key == 208 || key == 0x50005 || key == 0x50015; }
bool XlbKeyLeft(int32_t key) { return key == 203 || key == 0x50006 || key == 0x50014; }
bool XlbKeyRight(int32_t key) { return key == 205 || key == 0x50007 || key == 0x50010; }

// The arrows' length along the axis and their gap, unscaled factors.
constexpr float XlbHorizontalArrow = 0.75f, XlbHorizontalGap = 0.005f;
constexpr float XlbVerticalArrow = 4.0f / 3.0f, XlbVerticalGap = 0.006666667f;

// A triangle outline through three pixel points.
void XlbAddTriangle(UIFrameLines &lines, const Point2DFloat (&p)[3], PackedColor color) {
  for (int k = 0; k < 3; ++k) ControlAddLine(lines, p[k].x, p[k].y, p[(k + 1) % 3].x, p[(k + 1) % 3].y, color);
}

// A solid triangle with its apex at p[0] and its base from p[1] to p[2],
// filled by one-pixel lines across the base's direction, from the base to
// the apex.
void XlbFillTriangle(UIViewport *viewport, const Point2DFloat (&p)[3], PackedColor color) {
  const float dx = p[0].x - p[1].x, dy = p[0].y - p[1].y;
  const bool alongX = p[1].x == p[2].x; // the base is vertical
  const int steps = int(std::fabs(alongX ? dx : dy));
  for (int i = 0; i <= steps; ++i) {
    const float t = steps > 0 ? float(i) / float(steps) : 1.0f;
    // The base end points moved toward the apex.
    const Point2DFloat a(p[1].x + (p[0].x - p[1].x) * t, p[1].y + (p[0].y - p[1].y) * t);
    const Point2DFloat b(p[2].x + (p[0].x - p[2].x) * t, p[2].y + (p[0].y - p[2].y) * t);
    viewport->DrawLine(a, b, color, color, 1);
  }
}
} // namespace

CXListBox::CXListBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTXListBox, cls), CListBoxContainer(cls) {
  _idc = idc;
  _font = ControlLoadFont(cls, "font");
  _sizeEx = ControlReadFloat(cls, "sizeEx");
  if (ParamEntryPtr cycle = ControlValueEntry(cls, "cycle"); cycle && !cycle->IsArray()) _cycle = cycle->GetBool();
  _arrowEmptyTexture = UiLoadClassTexture(cls, "arrowEmpty");
  _arrowFullTexture = UiLoadClassTexture(cls, "arrowFull");
  _borderTexture = UiLoadClassTexture(cls, "border");
  ControlReadColor(cls, "colorActive", _colorActive);
  ControlReadColor(cls, "colorDisabled", _colorDisabled);
}

CXListBox::~CXListBox() = default;

// ---- items ----

void CXListBox::SetCurSel(int index, bool sendEvent) {
  if (_readOnly) return;
  const int count = GetSize();
  if (count == 0) index = -1;
  else index = std::clamp(index, 0, count - 1);
  if (index == _curSel) return;
  _curSel = index;
  if (!sendEvent) return;
  OnEvent(CELBSelChanged, float(index));
  if (ControlsContainer *parent = GetParent()) parent->OnLBSelChanged(this, index);
}

void CXListBox::ClearItems() {
  CListBoxContainer::ClearItems();
  EnableCtrl(false);
}

int CXListBox::AddString(const RString &text) {
  const int index = CListBoxContainer::AddString(text);
  if (GetSize() >= 2) EnableCtrl(true);
  return index;
}

void CXListBox::InsertString(int index, const RString &text) {
  CListBoxContainer::InsertString(index, text);
  if (GetSize() >= 2) EnableCtrl(true);
}

void CXListBox::DeleteString(int index) {
  CListBoxContainer::DeleteString(index);
  if (GetSize() <= 1) EnableCtrl(false);
}

void CXListBox::Previous() {
  if (_curSel > 0) SetCurSel(_curSel - 1, true);
  else if (_cycle) SetCurSel(GetSize() - 1, true);
  _pressedPrev = true;
  PlayUISound(_soundSelect);
}

void CXListBox::Next() {
  if (_curSel < GetSize() - 1) SetCurSel(_curSel + 1, true);
  else if (_cycle) SetCurSel(0, true);
  _pressedNext = true;
  PlayUISound(_soundSelect);
}

// ---- input ----

bool CXListBox::OnKeyDown(int32_t key) {
  if (_readOnly) return false;
  const bool horizontal = IsHorizontal();
  if (horizontal ? XlbKeyLeft(key) : XlbKeyUp(key)) {
    Previous();
    return true;
  }
  if (horizontal ? XlbKeyRight(key) : XlbKeyDown(key)) {
    Next();
    return true;
  }
  return false;
}

bool CXListBox::OnKeyUp(int32_t key) {
  if (_readOnly) return false;
  const bool horizontal = IsHorizontal();
  if (horizontal ? XlbKeyLeft(key) : XlbKeyUp(key)) {
    _pressedPrev = false;
    return true;
  }
  if (horizontal ? XlbKeyRight(key) : XlbKeyDown(key)) {
    _pressedNext = false;
    return true;
  }
  return false;
}

void CXListBox::OnLButtonDown(float x, float y) {
  if (_readOnly) return;
  const Rect &at = GetPosition();
  const float scale = GetScale();
  if (IsHorizontal()) {
    if (x < at.x + XlbHorizontalArrow * scale * at.h + XlbHorizontalGap) Previous();
    else Next();
    return;
  }
  const float e = XlbVerticalArrow * scale * at.w + XlbVerticalGap;
  if (y < at.y + e) Previous();
  else if (y > at.y + scale * at.h - e) Next();
}

void CXListBox::OnLButtonDblClick(float x, float y) {
  if (_readOnly || _curSel < 0) return;
  OnEvent(CELBDblClick, float(_curSel));
  if (ControlsContainer *parent = GetParent()) parent->OnLBDblClick(GetIDC(), _curSel);
}

// ---- drawing ----

void CXListBox::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const Rect &at = GetPosition();
  const float scale = GetScale();
  const float w = scale * at.w, h = scale * at.h;
  const bool horizontal = IsHorizontal(), textured = (GetStyle() & StyleTextured) != 0;
  const bool enabled = IsEnabled(), focused = IsFocused();
  const PackedColor frame = (!enabled ? _colorDisabled : focused ? _colorActive : _color).ModAlpha(alpha);
  const int count = GetSize();

  // The arrows along the axis (a long, g of gap) and the text area between.
  const float a = horizontal ? XlbHorizontalArrow * h : XlbVerticalArrow * w;
  const float g = (horizontal ? XlbHorizontalGap : XlbVerticalGap) * scale;
  bool drawPrev, drawNext;
  if (textured) {
    drawPrev = count >= 2 && (_curSel > 0 || _cycle || _pressedPrev);
    drawNext = count >= 2 && (_curSel < count - 1 || _cycle || _pressedNext);
  } else {
    drawPrev = _curSel > 0 || (_cycle && count >= 2) || _pressedPrev;
    drawNext = _curSel < count - 1 || (_cycle && count >= 2) || _pressedNext;
    if (horizontal && !enabled) drawPrev = drawNext = false;
  }
  Rect area{at.x, at.y, w, h};
  if (horizontal) area = Rect{at.x + a + g, at.y, w - 2 * (a + g), h};
  else if (!textured) area = Rect{at.x, at.y + a + g, w, h - 2 * (a + g)};

  if (textured) {
    if (horizontal) {
      // The pictures show an arrow pointing left; the next arrow takes
      // them mirrored left to right.
      for (int k = 0; k < 2; ++k) {
        if (!(k == 0 ? drawPrev : drawNext)) continue;
        const bool pressed = k == 0 ? _pressedPrev : _pressedNext;
        Draw2DParsExt pars;
        pars.mip.texture = (pressed ? _arrowFullTexture : _arrowEmptyTexture).GetRef();
        pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = frame;
        if (k == 1) pars.uTL = 1, pars.uTR = 0, pars.uBL = 1, pars.uBR = 0;
        const Rect2D rect = ControlPixelRect(k == 0 ? at.x : at.x + w - a, at.y, a, h);
        viewport->DrawPictureExt(pars, rect, rect);
      }
    }
    if (_borderTexture)
      ControlQuad(viewport, ControlPixelRect(area.x, area.y, area.w, area.h), frame, _borderTexture.GetRef());
  } else {
    // In pixels: L, T, R, B the control's edges, M and C its middle row
    // and column, A the arrow's length. A horizontal previous arrow is the
    // triangle (L + A, T), (L, M), (L + A, B) and the next one (R - A, T),
    // (R, M), (R - A, B); vertical ones are (L, T + A), (C, T), (R, T + A)
    // and (L, B - A), (C, B), (R, B - A). The outline of the text area
    // and the triangles are drawn together as one list of lines.
    const float L = ControlRound(W * at.x), T = ControlRound(H * at.y);
    const float R = ControlRound(W * (at.x + w)), B = ControlRound(H * (at.y + h));
    const float M = ControlRound(H * (at.y + 0.5f * h)), C = ControlRound(W * (at.x + 0.5f * w));
    const float A = ControlRound((horizontal ? W : H) * a);
    UIFrameLines lines;
    ControlAddOutline(lines, ControlPixelRect(area.x, area.y, area.w, area.h), frame);
    for (int k = 0; k < 2; ++k) {
      if (!(k == 0 ? drawPrev : drawNext)) continue;
      // Apex first, then the two ends of the base.
      Point2DFloat p[3];
      if (horizontal) {
        const float apex = k == 0 ? L : R, base = k == 0 ? L + A : R - A;
        p[0] = Point2DFloat(apex, M), p[1] = Point2DFloat(base, T), p[2] = Point2DFloat(base, B);
      } else {
        const float apex = k == 0 ? T : B, base = k == 0 ? T + A : B - A;
        p[0] = Point2DFloat(C, apex), p[1] = Point2DFloat(L, base), p[2] = Point2DFloat(R, base);
      }
      if (k == 0 ? _pressedPrev : _pressedNext) XlbFillTriangle(viewport, p, frame);
      XlbAddTriangle(lines, p, frame);
    }
    for (int i = 0; i < lines.Size(); ++i) viewport->DrawLine(lines[i].from, lines[i].to, lines[i].c0, lines[i].c1, 1);
  }

  if (_curSel < 0) return;
  PackedColor color(0xFF000000u);
  if (InList(_curSel)) color = focused ? _items[_curSel].selectColor : _items[_curSel].textColor;
  color = color.ModAlpha(alpha);
  float left = area.x + 0.008f;
  const float right = area.x + area.w - 0.008f;
  if (Texture *picture = GetPicture(_curSel); picture && picture->Height(0) > 0 && W > 0) {
    const float ph = ControlRound(H * area.h);
    const float pw = ControlRound(ph * float(picture->Width(0)) / float(picture->Height(0)));
    ControlQuad(viewport, Rect2D(ControlRound(W * left), ControlRound(H * area.y), pw, ph), color, picture);
    left += pw / W;
  }
  const RString item = GetText(_curSel);
  const char *chars = item.Data() ? item.Data() : "";
  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = _sizeEx * scale;
  attr.color = color;
  const float width = viewport->GetTextWidth(attr, chars);
  float x;
  switch (GetStyle() & 0x0F) {
  case 1: x = right - 0.008f - width; break;
  case 2: x = left + (right - left - width) * 0.5f; break;
  default: x = left + 0.008f; break;
  }
  const float y = area.y + (area.h - attr.size) * 0.5f;
  viewport->DrawText(Point2DFloat(x, y), Rect2D(left, area.y, right - left, area.h), attr, color, chars);
}
