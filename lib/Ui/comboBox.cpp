/*
 * Runs a drop-down list: a box showing the selected item, and a list that opens below or above it.
 * Input changes the selection, the highlighted row and the top row, which may be fractional, and
 * drawing reads them back. The top row is the master scroll position: it is copied into the scroll
 * bar before the bar handles the mouse and read back afterwards. Geometry is kept in fractions of
 * the screen and rounded to pixels for drawing. Drawing also sets whether the bar is shown, which
 * the mouse handlers test.
 */
#include "lib/Ui/comboBox.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"

namespace {
// Input codes of the combo's keys.
constexpr int32_t CbKeySpace = 57, CbKeyUp = 200, CbKeyDown = 208;
constexpr int32_t CbPadUp = 0x50004, CbPadDown = 0x50005, CbStickUp = 0x50011, CbStickDown = 0x50015;
// The width of the open list's scroll bar and the text margins, in UI
// units before the scale.
constexpr float CbBarWidth = 0.02f, CbTextInset = 0.008f, CbPictureGap = 0.004f;

// Without an engine the size is 0, so pixel sizes collapse to 0 instead of failing.
float CbWidth2D() { return GEngine ? float(GEngine->Width2D()) : 0.0f; }
float CbHeight2D() { return GEngine ? float(GEngine->Height2D()) : 0.0f; }
float CbRound(float v) { return float(RoundToInt(v)); }
bool CbLeftHeld() { return GInput().GetMouseButtonState(0).held; }

// A row offset rounded down as an index; values beyond the ints (or not a
// number) are kept in range before the conversion.
int CbFloorIndex(float row) {
  // Written as a negation so that a value that is not a number, which fails each comparison, also
  // gives -1.
  if (!(row > -1.0f)) return -1;
  if (row >= float(INT_MAX / 2)) return INT_MAX / 2;
  // Floor and not a plain cast: -0.5 has to become -1, while a cast would give row 0.
  return int(std::floor(row));
}

// A quad in one colour (textured with a texture), in pixels.
void CbQuad(UIViewport *viewport, const Rect2D &rect, const Rect2D &clip, PackedColor color, bool unclipped,
            Texture *texture = nullptr) {
  MipInfo mip;
  mip.texture = texture;
  const uint32_t c = color.Value();
  if (unclipped) viewport->DrawPictureUnclipped(rect, clip, mip, Word4(c, c, c, c));
  else viewport->DrawPicture(rect, clip, mip, Word4(c, c, c, c));
}

// The four one-pixel edges of a box of whole pixels: left, top, bottom,
// right.
void CbFrame(UIViewport *viewport, float left, float top, float width, float height, PackedColor color,
             bool unclipped) {
  // The last pixel lies inside the box: with left 10 and width 5 the right edge is drawn at x =
  // 14.
  const Point2DFloat lines[4][2] = {
      {{left, top + height - 1}, {left, top}},
      {{left, top}, {left + width - 1, top}},
      {{left, top + height - 1}, {left + width, top + height - 1}},
      {{left + width - 1, top + height - 1}, {left + width - 1, top}},
  };
  for (const auto &line : lines) {
    if (unclipped) viewport->DrawLineUnclipped(line[0], line[1], color, color, 1);
    else viewport->DrawLine(line[0], line[1], color, color, 1);
  }
}

// Whether the picture is loaded with a size to draw.
bool CbPictureReady(Texture *picture) { return picture && picture->Width(0) > 0 && picture->Height(0) > 0; }
} // namespace

CCombo::CCombo(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTCombo, cls), CListBoxContainer(cls) {
  _idc = idc;
  // FindEntry is used for the entries that a class may leave out; a missing scroll bar class is
  // passed on as null.
  ParamEntryPtr bar = cls.FindEntry("ScrollBar");
  _scrollBar.Init((GetStyle() & 0x10) != 0, false, bar && bar->IsClass() ? bar.GetPointer() : nullptr);
  _wholeHeight = (cls >> "wholeHeight")->GetFloat();
  if (ParamEntryPtr background = cls >> "colorBackground"; background && background->IsArray())
    _bgColor = GetPackedColor(*background);
  // The list items' constructor left the selection background at the text
  // colour.
  (void)ListReadColor(cls, "colorSelectBackground", _selectBackground);
  if (ParamEntryPtr font = cls >> "font"; font && GEngine) {
    const FontID id = GetFontID(font->GetValue().Data());
    _font = GEngine->LoadFont(id.name, id.languageId);
  }
  // Has to be read, like the whole height, before SetPos below, which derives the number of
  // visible rows from both.
  _sizeEx = (cls >> "sizeEx")->GetFloat();
  if (ParamEntryPtr sound = cls.FindEntry("soundExpand"); sound && sound->IsArray())
    (void)LoadSoundPars(_soundExpand, *sound);
  if (ParamEntryPtr sound = cls.FindEntry("soundCollapse"); sound && sound->IsArray())
    (void)LoadSoundPars(_soundCollapse, *sound);
  _maxHistoryDelay = (cls >> "maxHistoryDelay")->GetFloat();
  _arrowEmpty = UiLoadClassTexture(cls, "arrowEmpty");
  _arrowFull = UiLoadClassTexture(cls, "arrowFull");
  _highlighted = _curSel;
  const Rect &at = GetPosition();
  SetPos(at.x, at.y, at.w, at.h);
  // The bar over the full height of the list area until the list opens.
  const float s = GetScale();
  _scrollBar.SetRect(at.x + at.w * s - CbBarWidth * s, at.y + at.h * s, CbBarWidth * s, (_wholeHeight - at.h) * s);
  _scrollBar.SetColor(_color);
  // A range equal to the visible part leaves nothing to scroll until DrawOpenList sets the real
  // row count.
  _scrollBar.SetRangeAndPos(0, _visibleRows, _visibleRows, 0);
}

CCombo::~CCombo() = default;

void CCombo::SetFont(Font *font) { _font = font; }

void CCombo::SetPos(float x, float y, float w, float h) {
  Control::SetPos(x, y, w, h);
  // A text size that is not positive fits no rows, so the list never opens
  // (rather than dividing by zero).
  _visibleRows = _sizeEx > 0 ? std::max(0.0f, (_wholeHeight - h) / _sizeEx) : 0.0f;
  if (!std::isfinite(_visibleRows)) _visibleRows = 0;
  // The larger step is one row less than fits, so one old row stays in view: 5 visible rows give
  // 4. It is kept at 1 or more.
  _scrollBar.SetSteps(1, std::max(1.0f, _visibleRows - 1));
}

// ---- geometry ----

float CCombo::GetListHeight() const {
  // The list shrinks to its items when they need less than the room: with room for 0.20 and rows
  // of 0.04, 3 items take 0.12 and 10 items take 0.20.
  return std::min((_wholeHeight - GetPosition().h) * GetScale(), float(GetSize()) * RowHeight());
}

float CCombo::GetListTop() const {
  const Rect &at = GetPosition();
  // An upward list ends where the box begins, so its top depends on the current item count.
  return _upward ? at.y - GetListHeight() : at.y + at.h * GetScale();
}

// Measures each item's text on every call. A widest text of 0.15 needs 0.15 + 2 * 0.008 = 0.166,
// and 0.186 with the bar at scale 1; a narrower box does not cut it down, and a wider box sets the
// width itself.
float CCombo::GetListWidth() const {
  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = RowHeight();
  float widest = 0;
  if (GEngine)
    for (int i = 0; i < GetSize(); ++i) {
      const RString &text = _items[i].text;
      widest = std::max(widest, GEngine->GetTextWidth(attr, text.Data() ? text.Data() : ""));
    }
  float t = widest + 2 * CbTextInset;
  if (ScrollBarWanted()) t += CbBarWidth * GetScale();
  return std::max(GetPosition().w * GetScale(), t);
}

// Counts the open list as part of the control, so the pointer still belongs to it outside the box.
// Code that means the box alone has to call Control::IsInside.
bool CCombo::IsInside(float x, float y) const { return Control::IsInside(x, y) || IsInsideExtended(x, y); }

bool CCombo::IsInsideExtended(float x, float y) const {
  if (!_expanded) return false;
  const float left = GetPosition().x, top = GetListTop();
  return left <= x && x < left + GetListWidth() && top <= y && y < top + GetListHeight();
}

// ---- selection ----

void CCombo::ShowHighlighted() {
  const float row = float(_highlighted);
  if (row < _topRow) _topRow = row > 0 ? row : 0;
  else if (row > _topRow + _visibleRows - 1) _topRow = row - _visibleRows + 1;
}

// Clamps the index, so stepping past either end stays on the last valid item, and an empty list
// gives -1. With sendEvent set, the events go out even when the index did not change.
void CCombo::SetCurSel(int index, bool sendEvent) {
  const int count = GetSize();
  index = count == 0 ? -1 : std::clamp(index, 0, count - 1);
  _curSel = _highlighted = index;
  ShowHighlighted();
  if (sendEvent) {
    // Sent after the selection is stored, so handlers read the new one. Handlers may change the
    // items, which is why the top row is clamped after them.
    OnEvent(CELBSelChanged, float(index));
    SelectionHook(index);
    if (ControlsContainer *parent = GetParent()) parent->OnLBSelChanged(this, index);
  }
  ClampTopRow();
}

float CCombo::RowBelowBox(float y) const {
  const Rect &at = GetPosition();
  return (y - (at.y + at.h * GetScale())) / RowHeight();
}

void CCombo::SelectVisibleRow(float row) {
  // The negated test also turns away a value that is not a number.
  if (!(row >= 0 && row < _visibleRows)) return;
  // The top row is added before rounding down, since it can be fractional: 0.7 + 1.5 = 2.2 selects
  // item 2, not item 1.
  SetCurSel(CbFloorIndex(row + _topRow), true);
  PlayUISound(_soundSelect);
}

void CCombo::SelectAtPos(float x, float y, bool) {
  // The downward layout, whichever way the list opened.
  if (_expanded && IsInsideExtended(x, y)) SelectVisibleRow(RowBelowBox(y));
}

// Opens and closes without the sounds that Open and Close play, and keeps the direction of the
// last opening.
void CCombo::SetExpanded(bool open) {
  if (!open) {
    _expanded = false;
  } else if (!_expanded && HasRoom()) {
    _expanded = true;
    ShowHighlighted();
  }
}

void CCombo::ClearItems() {
  CListBoxContainer::ClearItems();
  _expanded = false;
}

void CCombo::Clear() {
  CListBoxContainer::Clear();
  _highlighted = -1;
  _expanded = false;
}

void CCombo::DeleteString(int index) {
  CListBoxContainer::DeleteString(index);
  if (GetSize() == 0) _expanded = false;
}

// ---- opening and closing ----

void CCombo::Open() {
  _expanded = true;
  ShowHighlighted();
  PlayUISound(_soundExpand);
}

void CCombo::Close() {
  _expanded = false;
  PlayUISound(_soundCollapse);
}

bool CCombo::WouldOpenUpward() const {
  const float H = CbHeight2D();
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float L = std::min((_wholeHeight - at.h) * s, float(GetSize()) * RowHeight());
  const float list = CbRound(L * H);
  return CbRound((at.y + at.h * s) * H) + list > H && CbRound(at.y * H) - list >= 0;
}

// Losing the focus closes the list without the collapse sound and without changing the selection.
bool CCombo::KillFocus() {
  _expanded = false;
  return Control::KillFocus();
}

// ---- mouse ----

void CCombo::OnLButtonDown(float x, float y) {
  // The bar is tested first because it lies inside the list area, where a press is otherwise left
  // for the release.
  if (_expanded && _scrollBar.IsShown() && _scrollBar.IsInside(x, y)) {
    _scrollBar.SetPos(_topRow);
    _scrollBar.OnLButtonDown(x, y);
    _topRow = _scrollBar.GetPos();
    return;
  }
  // Rows of the open list are chosen on release.
  if (!HasRoom() || IsInsideExtended(x, y)) return;
  if (_expanded) {
    Close();
  } else {
    // Set before opening, because the list's top and its hit test depend on the direction.
    _upward = WouldOpenUpward();
    Open();
  }
  ShowHighlighted();
}

void CCombo::OnLButtonUp(float x, float y) {
  // A drag that began on the bar ends there even when the pointer has left it; otherwise the
  // release would pick a row or close the list.
  if (_scrollBar.IsDragging() || _scrollBar.IsPressedMin() || _scrollBar.IsPressedMax()) {
    _scrollBar.OnLButtonUp(x, y);
    return;
  }
  if (_scrollBar.IsShown() && _scrollBar.IsInside(x, y)) return;
  if (_expanded && IsInsideExtended(x, y)) {
    if (!_upward) {
      // A downward list works out the row from the release point, while an upward one takes the
      // row that TrackPointer highlighted last.
      SelectVisibleRow(RowBelowBox(y));
    } else if (InList(_highlighted)) {
      SetCurSel(_highlighted, true);
      PlayUISound(_soundSelect);
    }
  }
  // A release on the box leaves the list open.
  if (!Control::IsInside(x, y) && _expanded) Close();
}

void CCombo::OnMouseMove(float x, float y, bool active) {
  IControl::OnMouseMove(x, y, active);
  TrackPointer(x, y);
}

// Keeps a drag past the edge scrolling while the pointer stands still, since DragScroll moves by
// elapsed time and not by pointer movement.
void CCombo::OnMouseHold(float x, float y, bool active) {
  IControl::OnMouseHold(x, y, active);
  TrackPointer(x, y);
}

// Returns true when it has taken the pointer, and the highlight is then left alone. The first call
// in a direction merely sets the flag and the time; later calls move the list, so an old time
// stamp cannot cause a jump.
bool CCombo::DragScroll(float y) {
  // Measured against the edges of a downward list whichever way the list
  // opened.
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float count = float(GetSize());
  const int32_t now = Glob().uiTime;
  // The clock's difference taken as unsigned 32 bits, so that it stays
  // right across the wrap of the millisecond count.
  const float seconds = float(uint32_t(now) - uint32_t(_scrollTime)) * 0.001f;
  const float above = (at.y + at.h * s) - y;
  if (_topRow > 0 && above > 0) {
    _scrollingDown = false;
    if (_scrollingUp) {
      // The speed grows with the distance, from 2 to 10 rows a second: 0.03 past the edge gives 3
      // rows a second, so 0.1 s moves 0.3 of a row.
      _topRow -= seconds * std::clamp(100 * above, 2.0f, 10.0f);
      if (_topRow < 0) _topRow = 0;
    }
    _scrollingUp = true;
    _scrollTime = now;
    return true;
  }
  const float below = y - (at.y + _wholeHeight * s);
  if (_topRow + _visibleRows < count && below > 0) {
    _scrollingUp = false;
    if (_scrollingDown) {
      _topRow += seconds * std::clamp(100 * below, 2.0f, 10.0f);
      // Stops with the last row at the lower edge: 10 items with 5 visible end at a top row of 5.
      _topRow = std::min(_topRow, count - _visibleRows);
    }
    _scrollingDown = true;
    _scrollTime = now;
    return true;
  }
  return false;
}

// The bar comes first, then scrolling past the edge with the button held, and the highlight last.
// The paths that do not scroll by the edge clear both flags, so the next such drag starts afresh.
void CCombo::TrackPointer(float x, float y) {
  if (!_expanded) {
    _scrollingUp = _scrollingDown = false;
    return;
  }
  if (_scrollBar.IsShown()) {
    if (_scrollBar.IsDragging() || _scrollBar.IsPressedMin() || _scrollBar.IsPressedMax()) {
      _scrollingUp = _scrollingDown = false;
      // The wheel or the keys may have moved the top row since the bar last saw it, so it is
      // copied in before the bar works out the drag.
      _scrollBar.SetPos(_topRow);
      _scrollBar.OnMouseMove(x, y);
      _topRow = _scrollBar.GetPos();
      return;
    }
    if (_scrollBar.IsInside(x, y)) {
      _scrollingUp = _scrollingDown = false;
      return;
    }
  }
  if (CbLeftHeld() && DragScroll(y)) return;
  _scrollingUp = _scrollingDown = false;
  if (IsInsideExtended(x, y)) {
    const float rowH = RowHeight();
    if (!_upward) {
      const float row = RowBelowBox(y);
      if (row >= 0 && row < _visibleRows) _highlighted = CbFloorIndex(_topRow + row);
    } else {
      const float shown = _scrollBar.IsShown() ? _visibleRows : float(GetSize());
      // The top of an upward list, counted up from the box: a box at 0.80 with 5 rows of 0.04
      // gives 0.60. At y = 0.69 that is row 2.25, and with a top row of 3 the highlight becomes 5.
      const float edge = GetPosition().y - shown * rowH;
      _highlighted = CbFloorIndex(_topRow + (y - edge) / rowH);
    }
  }
  const int count = GetSize();
  // Runs even when the pointer is outside the list, so a highlight left over from removed items
  // comes back into range.
  _highlighted = count == 0 ? -1 : std::clamp(_highlighted, 0, count - 1);
}

void CCombo::OnMouseZChanged(float dz) {
  if (!_expanded || dz == 0) return;
  const float count = float(GetSize());
  if (dz > 0 && _topRow > 0) {
    // A positive turn scrolls towards the first item, by 0.2 to 1 row for each call: dz = 0.05
    // gives -5 * 0.1 = -0.5 rows, and dz = 1 is held to -1 row.
    _topRow += 0.1f * std::clamp(-100 * dz, -10.0f, -2.0f);
    if (_topRow < 0) _topRow = 0;
  } else if (dz < 0 && count > _topRow + _visibleRows) {
    _topRow += 0.1f * std::clamp(-100 * dz, 2.0f, 10.0f);
    _topRow = std::min(_topRow, count - _visibleRows);
  }
}

// ---- keys ----

void CCombo::MoveSelection(int step) {
  if (CbLeftHeld()) return;
  SetCurSel(_curSel + step, true);
  PlayUISound(_soundSelect);
}

bool CCombo::OnKeyDown(int32_t key) {
  // A read-only combo leaves its keys to others, for presses here and for releases in OnKeyUp.
  if (_readOnly) return false;
  switch (key) {
  case CbKeySpace:
    if (!_expanded) {
      // Keeps the direction of the last opening by mouse.
      if (HasRoom()) Open();
    } else if (!CbLeftHeld()) {
      Close();
    }
    return true;
  case CbKeyUp:
  case CbKeyDown:
    // While the list is closed the key is still claimed but changes nothing.
    if (_expanded) MoveSelection(key == CbKeyUp ? -1 : 1);
    return true;
  case CbPadUp:
  case CbStickUp:
  case CbPadDown:
  case CbStickDown:
    // Unlike the arrow keys, these open a closed list first. Without room to open, they step the
    // selection in the closed box.
    if (!_expanded && HasRoom()) Open();
    else MoveSelection(key == CbPadUp || key == CbStickUp ? -1 : 1);
    return true;
  default:
    return false;
  }
}

// Has to name the same keys as OnKeyDown, so that a claimed press has its release claimed too.
bool CCombo::IsComboKey(int32_t key) const {
  switch (key) {
  case CbKeySpace:
  case CbKeyUp:
  case CbKeyDown:
  case CbPadUp:
  case CbPadDown:
  case CbStickUp:
  case CbStickDown:
    return true;
  default:
    return false;
  }
}

bool CCombo::OnKeyUp(int32_t key) { return !_readOnly && IsComboKey(key); }

bool CCombo::OnChar(uint32_t character, uint32_t, uint32_t) { return TypeAheadSearch(character); }

// ---- drawing ----

void CCombo::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  const float W = CbWidth2D(), H = CbHeight2D();
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float left = CbRound(W * at.x), top = CbRound(H * at.y);
  const float width = CbRound(W * at.w * s), height = CbRound(H * at.h * s);
  const Rect2D box(left, top, width, height);

  CbFrame(viewport, left, top, width, height, _color.ModAlpha(alpha), false);
  // While the list is open the highlighted row carries the selection colours, so the box goes back
  // to its plain ones.
  const bool marked = IsFocused() && !_expanded;
  CbQuad(viewport, box, viewport->GetClip(), (marked ? _selectBackground : _bgColor).ModAlpha(alpha), false);
  const PackedColor textColor = (marked ? _selectColor : _textColor).ModAlpha(alpha);
  const PackedColor white = PackedColor(0xFFFFFFFFu).ModAlpha(alpha);

  // Every reader of the selection checks it first: with no items it is -1.
  float pictureWidth = 0;
  if (Texture *picture = GetPicture(_curSel); CbPictureReady(picture)) {
    CbQuad(viewport, Rect2D(CbRound(left + CbTextInset * W), top, height, height), box, white, false, picture);
    pictureWidth = (at.h + CbPictureGap) * s;
  }
  const RString text = GetText(_curSel);
  if (text.GetLength() > 0) {
    TextDrawAttr attr;
    attr.font = _font.GetRef();
    attr.size = _sizeEx * s;
    attr.color = textColor;
    // Half of the spare height goes above the text: a box of 0.05 with text of 0.04 starts it
    // 0.005 below the top at scale 1.
    viewport->DrawText(Point2DFloat(at.x + CbTextInset + pictureWidth, at.y + (at.h - _sizeEx) * s * 0.5f),
                       Rect2D(at.x, at.y, at.w * s, at.h * s), attr, textColor, text.Data());
  }
  if (IsEnabled())
    if (Texture *arrow = (_expanded ? _arrowFull : _arrowEmpty).GetRef())
      CbQuad(viewport, Rect2D(left + width - height, top, height, height), box, white, false, arrow);

  if (!_expanded) {
    // The mouse handlers ask whether the bar is shown, so a closed list has to hide it.
    _scrollBar.SetShown(false);
    return;
  }
  DrawOpenList(viewport, alpha);
}

void CCombo::DrawOpenList(UIViewport *viewport, float alpha) {
  const float W = CbWidth2D(), H = CbHeight2D();
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float rowH = RowHeight();
  const int count = GetSize();
  const float L = GetListHeight(), T = GetListTop(), listWidth = GetListWidth();
  const float bottom = T + L;

  float rowsWidth = listWidth;
  const bool shown = ScrollBarWanted();
  _scrollBar.SetShown(shown);
  if (shown) {
    _scrollBar.SetRect(at.x + listWidth - CbBarWidth * s, T, CbBarWidth * s, L);
    _scrollBar.SetRange(0, float(count), _visibleRows);
    _scrollBar.SetPos(_topRow);
    // Keeps the highlight's fill from running under the bar.
    rowsWidth -= CbBarWidth * s;
  }

  const float left = CbRound(W * at.x);
  const Rect2D list(left, CbRound(H * T), CbRound(W * listWidth), CbRound(H * L));
  // The list leaves the box's area, so it is drawn with the unclipped calls and its own rectangle
  // as the limit.
  CbQuad(viewport, list, list, _bgColor.ModAlpha(alpha), true);

  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = rowH;
  const PackedColor white = PackedColor(0xFFFFFFFFu).ModAlpha(alpha);
  const Rect2D textClip(at.x, T, listWidth, bottom - T);
  // The small addition keeps a top row that rounding left just under a whole number from starting
  // one row too early.
  int i = std::max(CbFloorIndex(_topRow + 0.000001f), 0);
  // A fractional top row puts the first row partly above the list: a top row of 2.25 starts item 2
  // a quarter of a row higher.
  float rowTop = T - (_topRow - float(i)) * rowH;
  for (; rowTop < bottom && i < count; ++i, rowTop += rowH) {
    const float visibleTop = std::max(rowTop, T);
    // The items' own colours are not used in the drop-down list.
    PackedColor color = _textColor;
    if (i == _highlighted) {
      // The fill is cut at both ends of the list, so a partly visible highlighted row does not
      // spill over the edge.
      const float fillBottom = std::min(rowTop + rowH, bottom);
      CbQuad(viewport,
             Rect2D(left, CbRound(H * visibleTop), CbRound(W * rowsWidth), CbRound(H * (fillBottom - visibleTop))),
             list, _selectBackground.ModAlpha(alpha), true);
      color = _selectColor;
    }
    color = color.ModAlpha(alpha);
    float pictureWidth = 0;
    if (Texture *picture = GetPicture(i); CbPictureReady(picture)) {
      const float side = CbRound(H * rowH);
      CbQuad(viewport, Rect2D(CbRound(left + CbTextInset * W), CbRound(H * visibleTop), side, side), list, white, true,
             picture);
      pictureWidth = rowH + CbPictureGap;
    }
    const RString &text = _items[i].text;
    attr.color = color;
    // Placed at the row's true top and not the visible one, so a partly scrolled row is cut off by
    // the clip and its text does not shift.
    viewport->DrawTextUnclipped(Point2DFloat(at.x + CbTextInset + pictureWidth, rowTop), textClip, attr, color,
                                text.Data() ? text.Data() : "");
  }

  // Drawn after the rows, whose fills would otherwise cover the edges.
  CbFrame(viewport, list.x, list.y, list.w, list.h, _color.ModAlpha(alpha), true);
  if (shown) _scrollBar.Draw(viewport, alpha, true);
}
