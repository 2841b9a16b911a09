/*
 * Runs a combo that keeps two positions apart: the committed selection _curSel, shown in the box,
 * and the cursor _cursor, which moves only while the list is open. Keys open the list with the
 * cursor on the selection, move it, and either commit it through SetCurSel or drop it.
 * SetListCursor also scrolls by changing _topRow, which Draw passes to the scroll bar and reads
 * back. Draw paints title, box, arrow and list from this state, and the flash and pulse are
 * derived from the interface clock at each draw.
 */
#include "lib/Ui/xCombo.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"

namespace {
// The keys: keyboard, pad and left stick.
bool XcbKeyUp(int32_t key) { return key == 200 || key == 0x50004 || key == 0x50011; }
bool XcbKeyDown(int32_t key) { return key == 208 || key == 0x50005 || key == 0x50015; }
bool XcbKeyLeft(int32_t key) { return key == 203 || key == 0x50006 || key == 0x50014; }
bool XcbKeyRight(int32_t key) { return key == 205 || key == 0x50007 || key == 0x50010; }
constexpr int32_t XcbPadA = 0x50000;
// How long the arrow shows full after Right opens the list.
constexpr int32_t XcbArrowFlashMs = 500;

// The colour of the key, else the fallback.
PackedColor XcbColor(const ParamEntry &cls, const char *name, PackedColor fallback) {
  // The parameter is a copy that the read overwrites when the key is there, so it serves as both
  // default and result.
  ControlReadColor(cls, name, fallback);
  return fallback;
}

void XcbSound(const ParamEntry &cls, const char *name, SoundPars &pars) {
  // A sound that is missing or not an array leaves pars as it was, and the combo is still built.
  if (ParamEntryPtr sound = cls.FindEntry(name); sound && sound->IsArray()) (void)LoadSoundPars(pars, *sound);
}
} // namespace

CXCombo::CXCombo(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTXCombo, cls), CListBoxContainer(cls) {
  _idc = idc;
  ParamEntryPtr bar = ControlClassEntry(cls, "ScrollBar");
  _scrollBar.Init((GetStyle() & StyleTextured) != 0, false, bar ? bar.GetPointer() : nullptr);
  _font = ControlLoadFont(cls, "font");
  _sizeEx = ControlReadFloat(cls, "sizeEx");
  // The box colours must be taken here, because the "List" class below overwrites _textColor and
  // _selectColor with the colours of the items. Taken later, the box would show the list's
  // colours.
  _boxText = _textColor, _boxSelect = _selectColor;
  _boxDisabled = XcbColor(cls, "colorDisabled", _boxText);
  _boxBorder = XcbColor(cls, "colorBorder", _boxText);
  _boxSelectBorder = XcbColor(cls, "colorSelectBorder", _boxSelect);
  // The fallbacks form a chain: this one uses _boxDisabled, which itself falls back to the text
  // colour, so the order of these reads matters.
  _boxDisabledBorder = XcbColor(cls, "colorDisabledBorder", _boxDisabled);

  if (ParamEntryPtr list = ControlClassEntry(cls, "List")) {
    _listX = ControlReadFloat(*list, "x"), _listY = ControlReadFloat(*list, "y");
    _listW = ControlReadFloat(*list, "w"), _listH = ControlReadFloat(*list, "h");
    // The list's colours become the items' own.
    ControlReadColor(*list, "colorText", _textColor);
    ControlReadColor(*list, "colorSelect", _selectColor);
    // By now _selectColor is the list's own. Without a second colour both ends of the pulse are
    // equal, so the selected text does not blink; colorSelectBackground2 works the same way for
    // the bar.
    _listSelectColor2 = XcbColor(*list, "colorSelect2", _selectColor);
    ControlReadColor(*list, "colorBackground", _listBackground);
    ControlReadColor(*list, "colorSelectBackground", _listSelectBackground);
    _listSelectBackground2 = XcbColor(*list, "colorSelectBackground2", _listSelectBackground);
    ControlReadColor(*list, "colorBorder", _listBorder);
    _listSizeEx = ControlReadFloat(*list, "sizeEx");
    _listRowHeight = ControlReadFloat(*list, "rowHeight");
  }
  if (ParamEntryPtr title = ControlClassEntry(cls, "Title")) {
    _hasTitle = true;
    _titleText = ControlReadText(*title, "text");
    _titleX = ControlReadFloat(*title, "x"), _titleY = ControlReadFloat(*title, "y");
    _titleW = ControlReadFloat(*title, "w"), _titleH = ControlReadFloat(*title, "h");
    _titleFont = ControlLoadFont(*title, "font");
    _titleSize = ControlReadFloat(*title, "size");
    ControlReadColor(*title, "colorText", _titleColor);
    ControlReadColor(*title, "colorSelect", _titleSelect);
    ControlReadColor(*title, "colorBackground", _titleBackground);
    ControlReadColor(*title, "colorSelectBackground", _titleSelectBackground);
    ControlReadColor(*title, "colorBorder", _titleBorder);
    ControlReadColor(*title, "colorSelectBorder", _titleSelectBorder);
    // The disabled title colours fall back to the normal ones, so they have to be read after them.
    _titleDisabled = XcbColor(*title, "colorDisabled", _titleColor);
    _titleDisabledBackground = XcbColor(*title, "colorDisabledBackground", _titleBackground);
    _titleDisabledBorder = XcbColor(*title, "colorDisabledBorder", _titleBorder);
  }
  XcbSound(cls, "soundExpand", _soundExpand);
  XcbSound(cls, "soundCollapse", _soundCollapse);
  // The pictures come from the global configuration, not from this control's class. Without that
  // class the references stay empty, and Draw tests each one before using it.
  if (ParamEntryPtr wrapper = ControlClassEntry(Pars(), "CfgWrapperUI"))
    if (ParamEntryPtr pictures = ControlClassEntry(*wrapper, "ListBox")) {
      _line = UiLoadClassTexture(*pictures, "line");
      _thumb = UiLoadClassTexture(*pictures, "thumb");
      _arrowEmpty = UiLoadClassTexture(*pictures, "arrowEmpty");
      _arrowFull = UiLoadClassTexture(*pictures, "arrowFull");
      _boxLeft = UiLoadClassTexture(*pictures, "boxLeft");
      _boxRight = UiLoadClassTexture(*pictures, "boxRight");
      _boxHorz = UiLoadClassTexture(*pictures, "boxHorz");
    }

  // A row height that is not positive fits no rows (rather than dividing
  // by zero and scrolling by infinities).
  _visibleRows = _listRowHeight > 0 ? std::max(_listH / _listRowHeight, 0.0f) : 0.0f;
  // The bar takes the rightmost 0.02 of the list. This placing is unscaled; Draw sets the
  // rectangle again with the scale whenever the bar is needed.
  _scrollBar.SetRect(_listX + _listW - 0.02f, _listY, 0.02f, _listH);
  _scrollBar.SetColor(_listBorder);
  _scrollBar.SetRangeAndPos(0, _visibleRows, _visibleRows, 0);
  // The larger step is one row less than a full view, so 8 visible rows give 7 and one row stays
  // in sight. The lower bound of 1 keeps the step usable for very short lists.
  _scrollBar.SetSteps(1.0f, std::max(1.0f, _visibleRows - 1));
  // An end time one minute in the past keeps the arrow from flashing before the list was first
  // opened. The unsigned subtraction stays defined when the clock is below 60000.
  _arrowFlashEnd = int32_t(uint32_t(Glob().uiTime) - 60000u);
}

CXCombo::~CXCombo() = default;

float CXCombo::PulseFactor() const {
  // The interface clock wraps: the time since the start is an unsigned
  // difference.
  const uint32_t elapsed = uint32_t(Glob().uiTime) - uint32_t(_blinkStart);
  // The pulse starts at 0, reaches 1 when the elapsed seconds times _blinkSpeed equal pi, and then
  // returns. With a speed of pi that is 1 after 1000 ms and 0 again after 2000 ms.
  return 0.5f - 0.5f * std::cos(float(elapsed) * 0.001f * _blinkSpeed);
}

void CXCombo::RefreshKeyHints() {
  if (ControlsContainer *parent = GetParent()) parent->UpdateKeyHints();
}

// ---- selection and cursor ----

void CXCombo::SetCurSel(int index, bool sendEvent) {
  // A read-only combo ignores calls from code as well as from keys, so its selection can't be set
  // through here.
  if (_readOnly) return;
  const int count = GetSize();
  // An empty list has the selection -1; otherwise an index outside the list goes to the nearest
  // end, so with 5 items 9 becomes 4.
  index = count == 0 ? -1 : std::clamp(index, 0, count - 1);
  ControlsContainer *parent = GetParent();
  if (index == _curSel) {
    // The display hears of an unchanged selection even when sendEvent is false; that flag silences
    // only the change notices below.
    if (parent) parent->OnLBSelUnchanged(GetIDC(), _curSel);
    return;
  }
  _curSel = index;
  if (!sendEvent) return;
  // _curSel is already the new value when the control's own event runs, and the display is told
  // after it.
  OnEvent(CELBSelChanged, float(_curSel));
  if (parent) parent->OnLBSelChanged(this, _curSel);
}

void CXCombo::SetListCursor(int index) {
  // Callers that open the list must set _open before calling this, or the cursor would not move.
  if (!_open) return;
  const int count = GetSize();
  index = count == 0 ? -1 : std::clamp(index, 0, count - 1);
  // An unchanged cursor neither scrolls nor fires. Reopening with the cursor already on the
  // selection therefore keeps the old scroll position.
  if (index == _cursor) return;
  _cursor = index;
  // Scrolling goes only as far as needed. A cursor above the view becomes the top row; the clamp
  // also turns the -1 of an empty list into row 0.
  if (float(index) < _topRow) {
    _topRow = std::clamp(float(index), 0.0f, std::max(float(count) - _visibleRows, 0.0f));
  } else if (float(index) > _topRow + _visibleRows - 1) {
    // A cursor below the view becomes the last full row: with 5 visible rows and _topRow 0, index
    // 7 gives 7 - 5 + 1 = 3, showing rows 3 to 7. _topRow may be fractional when _visibleRows is.
    _topRow = float(index) - _visibleRows + 1;
  }
  OnEvent(CELBListSelChanged, float(_cursor));
  if (ControlsContainer *parent = GetParent()) parent->OnLBListSelChanged(GetIDC(), _cursor);
}

void CXCombo::CursorUp() {
  if (_cursor > 0) SetListCursor(_cursor - 1);
  PlayUISound(_soundSelect);
}

void CXCombo::CursorDown() {
  if (_cursor < GetSize() - 1) SetListCursor(_cursor + 1);
  PlayUISound(_soundSelect);
}

void CXCombo::SetExpanded(bool open) {
  if (!open) {
    // Closing this way commits nothing; the selection stays and the cursor's choice is dropped.
    _open = false;
  } else if (!_open) {
    _open = true;
    // Reached only on the change from closed to open, so a repeated call to open leaves the user's
    // cursor where it is.
    SetListCursor(_curSel);
  }
}

void CXCombo::InsertString(int index, const RString &text) {
  // An index equal to the size is allowed and appends; others outside the list are ignored.
  if (index < 0 || index > GetSize()) return;
  CListBoxContainer::InsertString(index, text);
  // An item put in at or before the cursor pushes the cursor's item down by one: with the cursor
  // on 2, inserting at 2 makes it 3, while inserting at 3 leaves it.
  if (index <= _cursor) ++_cursor;
}

void CXCombo::DeleteString(int index) {
  if (!InList(index)) return;
  CListBoxContainer::DeleteString(index);
  // GetSize() is already the reduced count here, so equality means the last item went. Deleting
  // index 4 of 5 leaves 4 items and the cursor on 3; deleting the only item gives -1.
  if (index == GetSize()) _cursor = GetSize() - 1;
}

void CXCombo::SetComboText(const RString &text) {
  // The text goes to the title, not to the box, and is dropped when the class had no "Title".
  if (_hasTitle) _titleText = text;
}

// ---- input ----

bool CXCombo::OnKeyDown(int32_t key) {
  if (_readOnly) return false;
  if (XcbKeyUp(key) || XcbKeyDown(key)) {
    // While closed, Up and Down are reported as unhandled, which leaves them free for the caller.
    if (!_open) return false;
    XcbKeyUp(key) ? CursorUp() : CursorDown();
    return true;
  }
  if (XcbKeyLeft(key)) {
    if (_open) {
      _open = false;
      PlayUISound(_soundCollapse);
      RefreshKeyHints();
    }
    // Left counts as handled even when the list was already closed.
    return true;
  }
  if (XcbKeyRight(key)) {
    if (!_open) {
      // _open comes first because SetListCursor does nothing on a closed list.
      _open = true;
      SetListCursor(_curSel);
      PlayUISound(_soundExpand);
      _arrowFlashEnd = Glob().uiTime + XcbArrowFlashMs;
    } else {
      _open = false;
      // Right closes the list before committing, so a handler of the selection event finds
      // IsExpanded() false. Pad A below commits first, and its handlers still find it true.
      SetCurSel(_cursor, true);
      PlayUISound(_soundCollapse);
    }
    RefreshKeyHints();
    return true;
  }
  if (key == XcbPadA && _open) {
    SetCurSel(_cursor, true);
    _open = false;
    RefreshKeyHints();
    PlayUISound(_soundCollapse);
    return true;
  }
  return false;
}

bool CXCombo::KillFocus() {
  // Losing focus drops the cursor's choice, as Left does.
  _open = false;
  return Control::KillFocus();
}

RString CXCombo::GetKeyHint(int32_t key) const {
  if (_open && key == XcbPadA) return LocalizeStringByName("STR_DISP_XBOX_HINT_SELECT");
  return Control::GetKeyHint(key);
}

// ---- drawing ----

void CXCombo::DrawRow(UIViewport *viewport, float alpha, int index, bool marked, float y, float height,
                      float textSize, const Rect &clip, bool inList) {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const float s = GetScale();
  const float k = PulseFactor();
  // An index outside the list, such as the -1 of an empty one, can still draw its highlight bar
  // but has no picture or text.
  const bool valid = InList(index);
  PackedColor color;
  // The box takes the combo's own colours and has a disabled state; rows in the list use the
  // colours stored with each item. In both, the marked text pulses towards _listSelectColor2.
  if (!inList) {
    if (!IsEnabled()) color = _boxDisabled;
    else color = marked ? ListMixColors(_boxSelect, _listSelectColor2, k) : _boxText;
  } else {
    const PackedColor select = valid ? _items[index].selectColor : PackedColor(0xFF000000u);
    const PackedColor text = valid ? _items[index].textColor : PackedColor(0xFF000000u);
    color = marked ? ListMixColors(select, _listSelectColor2, k) : text;
  }
  color = color.ModAlpha(alpha);
  const Rect2D clipPixels = ControlPixelRect(clip.x, clip.y, clip.w, clip.h);

  const bool textured = (GetStyle() & StyleTextured) != 0;
  // The marked row in the list has a bar in either style, but the box has one only in the textured
  // style. The plain box shows focus through its text and border colours.
  if (marked && (inList || textured)) {
    Rect2D bar(ControlRound(W * clip.x), ControlRound(H * y), ControlRound(W * clip.w), ControlRound(H * height));
    if (textured) {
      // The bar is drawn in by 2 pixels on each side, so 200 pixels at x 10 become 196 at 12. Only
      // the box also loses height, and list rows keep their full height.
      bar.x += 2, bar.w -= 4;
      if (!inList) bar.y += 2, bar.h -= 4;
    }
    const PackedColor background = ListMixColors(_listSelectBackground, _listSelectBackground2, k);
    ControlQuad(viewport, bar, clipPixels, background.ModAlpha(alpha), nullptr);
  }

  float left = clip.x + 0.008f * s;
  if (Texture *picture = valid ? _items[index].texture.GetRef() : nullptr; picture && picture->Height(0) > 0 && W > 0) {
    // H / W turns a height in screen fractions into a matching width. On 800 by 600 a square
    // picture 0.04 high is 0.04 * 0.75 = 0.03 wide, which is 24 by 24 pixels.
    const float width = height * (float(picture->Width(0)) / float(picture->Height(0))) * (H / W);
    ControlQuad(viewport,
               Rect2D(ControlRound(W * left), ControlRound(H * y), ControlRound(W * width), ControlRound(H * height)),
               clipPixels, PackedColor(0xFFFFFFFFu).ModAlpha(alpha), picture);
    // The text starts after the picture, and centring uses only the space that is left.
    left += width;
  }
  const RString text = valid ? _items[index].text : RString();
  if (text.GetLength() == 0) return;
  const float right = clip.x + clip.w - 0.008f * s;
  TextDrawAttr attr;
  attr.font = _font.GetRef();
  attr.size = s * textSize;
  attr.color = color;
  const float width = viewport->GetTextWidth(attr, text.Data());
  float x;
  // The low four style bits choose the alignment; values other than 1 and 2 align left.
  switch (GetStyle() & 0x0F) {
  case 1: x = right - width - 0.008f; break;
  case 2: x = (left + right - width) * 0.5f; break;
  default: x = left + 0.008f; break;
  }
  // Half the height left over goes above the text, which centres it in the row.
  viewport->DrawText(Point2DFloat(x, y + (height - attr.size) * 0.5f), Rect2D(clip.x, clip.y, clip.w, clip.h), attr,
                     color, text.Data());
}

void CXCombo::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const Rect &at = GetPosition();
  const float s = GetScale();
  const bool enabled = IsEnabled(), focused = IsFocused();
  const bool textured = (GetStyle() & StyleTextured) != 0;
  // Outlines from all the steps are collected here and drawn at the end, so later fills can't
  // cover them.
  UIFrameLines lines;

  // 1. The title box.
  if (_hasTitle) {
    const Rect2D title = ControlPixelRect(_titleX, _titleY, _titleW * s, _titleH * s);
    // The disabled colours take precedence over focus, here and for the box.
    const PackedColor fill = !enabled ? _titleDisabledBackground : focused ? _titleSelectBackground : _titleBackground;
    ControlQuad(viewport, title, title, fill.ModAlpha(alpha), nullptr);
    const PackedColor textColor = (!enabled ? _titleDisabled : focused ? _titleSelect : _titleColor).ModAlpha(alpha);
    if (_titleText.GetLength() > 0) {
      TextDrawAttr attr;
      attr.font = _titleFont.GetRef();
      attr.size = _titleSize * s;
      attr.color = textColor;
      viewport->DrawText(Point2DFloat(_titleX + 0.008f * s, _titleY + (_titleH - _titleSize) * s * 0.5f),
                         Rect2D(_titleX, _titleY, _titleW * s, _titleH * s), attr, textColor, _titleText.Data());
    }
    const PackedColor border = !enabled ? _titleDisabledBorder : focused ? _titleSelectBorder : _titleBorder;
    ControlAddOutline(lines, title, border.ModAlpha(alpha));
  }

  // 2. The box: the selected item left of the arrow area.
  const float right = at.x + at.w * s;
  const float arrowW = 0.75f * at.h * s;
  // With width 0.3, height 0.04 and scale 1 the arrow takes 0.03 and the gap 0.005, leaving 0.265
  // for the text.
  const float textW = right - arrowW - 0.005f * s - at.x;
  DrawRow(viewport, alpha, _curSel, focused, at.y, at.h * s, _sizeEx, Rect{at.x, at.y, textW, at.h * s}, false);
  const PackedColor border =
      (!enabled ? _boxDisabledBorder : focused ? _boxSelectBorder : _boxBorder).ModAlpha(alpha);

  // 3. The box frame.
  const Rect2D box = ControlPixelRect(at.x, at.y, textW, at.h * s);
  if (textured) {
    const float boxRight = box.x + box.w;
    if (_boxLeft) ControlQuad(viewport, Rect2D(box.x, box.y, 4, box.h), box, border, _boxLeft.GetRef());
    if (_boxRight) ControlQuad(viewport, Rect2D(boxRight - 4, box.y, 4, box.h), box, border, _boxRight.GetRef());
    if (_boxHorz)
      ControlQuad(viewport, Rect2D(box.x + 4, box.y, box.w - 8, box.h), box, border, _boxHorz.GetRef());
  } else {
    ControlAddOutline(lines, box, border);
  }

  // 4. The arrow, while focused (a disabled combo shows none, as it shows
  // no other focus colour).
  if (focused && enabled) {
    const Rect2D arrow = ControlPixelRect(right - arrowW, at.y, arrowW, at.h * s);
    if (textured) {
      // The signed difference keeps the comparison right when the clock wraps. At 1000 with the
      // end at 1500 it is -500, so the full arrow shows; from 1500 on it is the empty one.
      const bool flash = int32_t(uint32_t(Glob().uiTime) - uint32_t(_arrowFlashEnd)) < 0;
      if (Texture *picture = (flash ? _arrowFull : _arrowEmpty).GetRef())
        ControlQuad(viewport, arrow, Rect2D(0, 0, W, H), border, picture);
    } else {
      ControlAddOutline(lines, arrow, border);
    }
  }

  // 5. The open list.
  _scrollBar.SetShown(false);
  if (_open) {
    const int count = GetSize();
    const bool shown = float(count) > _visibleRows;
    // Rows give up the bar's 0.02 only when there are more items than fit.
    const float rowW = shown ? _listW - 0.02f : _listW;
    if (shown) {
      _scrollBar.SetShown(true);
      _scrollBar.SetRange(0, float(count), _visibleRows);
      _scrollBar.SetPos(_topRow);
    }
    const Rect2D list = ControlPixelRect(_listX, _listY, _listW * s, _listH * s);
    ControlQuad(viewport, list, list, _listBackground.ModAlpha(alpha), nullptr);
    // No rows without a row height.
    if (_listRowHeight > 0) {
      const float rowH = _listRowHeight * s;
      // The small addition keeps a position just under a whole number, left by rounding, from
      // starting one row too early.
      int i = std::max(int(std::floor(_topRow + 1e-6f)), 0);
      // A fractional position moves the first row above the list's edge: at _topRow 2.5 drawing
      // starts with row 2, half a row higher, and the clip rectangle cuts it off.
      float top = _listY - (_topRow - float(i)) * rowH;
      const float bottom = _listY + _listH * s;
      const Rect clip{_listX, _listY, rowW * s, _listH * s};
      for (; top < bottom && i < count; ++i, top += rowH)
        DrawRow(viewport, alpha, i, i == _cursor, top, rowH, _listSizeEx, clip, true);
    }
    if (shown) {
      _scrollBar.SetRect((_listW - 0.02f) * s + _listX, _listY, 0.02f * s, _listH * s);
      _scrollBar.Draw(viewport, alpha, false);
      // The position is read back after drawing, so a move made on the bar itself carries over
      // into the next frame's rows.
      _topRow = _scrollBar.GetPos();
    }
    const PackedColor listBorder = _listBorder.ModAlpha(alpha);
    const Rect2D rows = ControlPixelRect(_listX, _listY, rowW * s, _listH * s);
    if (!textured) {
      ControlAddOutline(lines, rows, listBorder);
    } else if (_line) {
      ControlQuad(viewport, Rect2D(list.x, list.y, 4, list.h), list, listBorder, _line.GetRef());
      ControlQuad(viewport, Rect2D(ControlRound(W * (_listX + _listW)) - 4, list.y, 4, list.h), list, listBorder,
                 _line.GetRef());
      // With the bar shown, a third strip separates the rows from it.
      if (shown)
        ControlQuad(viewport, Rect2D(rows.x + rows.w - 4, list.y, 4, list.h), list, listBorder, _line.GetRef());
    }
  }

  // 6. The gathered lines, over everything else and unclipped.
  for (int i = 0; i < lines.Size(); ++i)
    viewport->DrawLineUnclipped(lines[i].from, lines[i].to, lines[i].c0, lines[i].c1, 1);
}
