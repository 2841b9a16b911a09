// The context menu: layout, hit test, input and drawing.
#include "lib/Ui/contextMenu.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// The margin above and below the items, and half a separator's height (UI
// units).
constexpr float ContextMenuMargin = 0.008f;
// The room beside the widest text.
constexpr float MenuTextRoom = 0.032f;
constexpr int32_t MenuKeyEscape = 1, MenuKeyReturn = 28, MenuKeyPadEnter = 156;
constexpr int32_t MenuKeyUp = 200, MenuKeyLeft = 203, MenuKeyRight = 205, MenuKeyDown = 208;

// Has to name the same keys as the switch in OnKeyDown. OnKeyUp answers through it, so a key left
// out here would have its press taken by the menu and its release passed on.
bool IsMenuKey(int32_t key) {
  switch (key) {
  case MenuKeyEscape:
  case MenuKeyReturn:
  case MenuKeyPadEnter:
  case MenuKeyUp:
  case MenuKeyLeft:
  case MenuKeyRight:
  case MenuKeyDown: return true;
  default: return false;
  }
}

} // namespace

CContextMenu::CContextMenu(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTContextMenu, cls) {
  _idc = idc;
  // A missing or malformed colour key leaves the zero the member starts with.
  ControlReadColor(cls, "colorBackground", _colorBackground);
  ControlReadColor(cls, "colorBorder", _colorBorder);
  ControlReadColor(cls, "colorSeparator", _colorSeparator);
  ControlReadColor(cls, "colorSelectBackground", _colorSelectBackground);
  ControlReadColor(cls, "colorChecked", _colorChecked);
  ControlReadColor(cls, "colorEnabled", _colorEnabled);
  ControlReadColor(cls, "colorDisabled", _colorDisabled);
  _font = ControlLoadFont(cls, "font");
  _sizeEx = ControlReadFloat(cls, "sizeEx");
}

CContextMenu::~CContextMenu() = default;

void CContextMenu::SetFont(Font *font) { _font = font; }

// Skips items by the same rules as HitTest and Draw, so the three loops have to change together.
// With sizeEx 0.04, two texts and one separator give a height of 0.016 + 0.08 + 0.016 = 0.112.
void CContextMenu::Layout(float x, float y) {
  float height = 2 * ContextMenuMargin, widest = 0;
  for (int i = 0; i < _menu.items.Size(); ++i) {
    MenuItem *item = _menu.items[i].GetRef();
    if (!item || !item->visible) continue;
    if (item->IsSeparator()) {
      height += 2 * ContextMenuMargin;
      continue;
    }
    INode *text = item->displayText.GetRef();
    if (!text) continue;
    SetTextAttributeFont(text, _font.GetRef());
    SetTextAttribute(text, "shadow", RString("false"));
    height += _sizeEx;
    widest = std::max(widest, GetTextWidth(text, _sizeEx, nullptr));
  }
  const Rect &at = GetPosition();
  const float w = std::max(at.w, widest + MenuTextRoom), h = height;
  // With w 0.3, a point at x 0.9 gives left 0.7. A menu wider than 1 gets a negative left.
  const float left = x < 1 - w ? x : 1 - w;
  // With h 0.3, a point at y 0.9 gives top 0.6. With h 0.7, a point at y 0.4 also passes the
  // bottom, but it lies in the upper half and the top stays 0.4.
  const float top = y + h > 1 && y > 0.5f ? y - h : y;
  SetPos(left, top, w, h);
}

int CContextMenu::HitTest(float x, float y) const {
  const Rect &at = GetPosition();
  const float s = GetScale(), m = ContextMenuMargin;
  if (x < at.x + m || x >= at.x + (at.w - m) * s || y < at.y + m || y >= at.y + (at.h - m) * s) return -1;
  // The distance still to go below the top margin; each shown row takes its height off, and the
  // row that makes it negative holds the point. At scale 1 with two texts of 0.04, a distance of
  // 0.05 leaves 0.01 after the first and -0.03 after the second, so the second is hit.
  float r = y - (at.y + m * s);
  for (int i = 0; i < _menu.items.Size(); ++i) {
    const MenuItem *item = _menu.items[i].GetRef();
    if (!item || !item->visible) continue;
    if (item->IsSeparator()) r -= 2 * m * s;
    else if (!item->displayText) continue;
    else r -= _sizeEx * s;
    // A separator's index is returned like any other; callers rule it out through IsSelectable.
    if (r < 0) return i;
  }
  // Reached when the point is within the rectangle but the rows end above it, for example after
  // items were hidden without a new Layout.
  FailedCheck(ContextMenuSource::File, ContextMenuSource::UnaccessibleLine, ContextMenuSource::Unaccessible);
  return -1;
}

// Takes any index, including the -1 HitTest gives for a miss.
bool CContextMenu::IsSelectable(int index) const {
  if (index < 0 || index >= _menu.items.Size()) return false;
  const MenuItem *item = _menu.items[index].GetRef();
  return item && !item->IsSeparator() && item->enabled;
}

// Does not wrap round: a start outside the items ends the loop at once. With nothing current (-1),
// Down starts at 0 and finds the first selectable item, while Up starts at -2 and changes nothing.
void CContextMenu::MoveSelection(int from, int step) {
  for (int i = from; i >= 0 && i < _menu.items.Size(); i += step)
    if (IsSelectable(i)) {
      _menu.selected = i;
      return;
    }
}

void CContextMenu::ChooseItem(int index) {
  // The display's code may drop the menu while the choice is reported and
  // while the menu closes: it lives until both are done.
  Ref<CContextMenu> hold(this);
  if (IsSelectable(index)) {
    // Copied before the event goes out, so the display gets the same id even if the handler
    // changes the items.
    const int32_t command = _menu.items[index]->command;
    OnEvent(CEMenuSelected, float(command));
    if (ControlsContainer *parent = GetParent()) parent->OnMenuSelected(command);
  }
  // Runs for an index that cannot be chosen too, so Return with no current item closes the menu
  // without a report. The parent is asked for again because the calls above may have changed it.
  if (ControlsContainer *parent = GetParent()) parent->DestroyContextMenu();
}

bool CContextMenu::KillFocus() {
  Ref<CContextMenu> hold(this);
  // The base's answer is kept first, since closing may release the display's hold on the menu.
  const bool done = Control::KillFocus();
  if (ControlsContainer *parent = GetParent()) parent->DestroyContextMenu();
  return done;
}

bool CContextMenu::OnKeyDown(int32_t key) {
  switch (key) {
  case MenuKeyEscape:
    // This call may release the menu, so no member is used after it.
    if (ControlsContainer *parent = GetParent()) parent->DestroyContextMenu();
    return true;
  case MenuKeyReturn:
  case MenuKeyPadEnter: ChooseItem(_menu.selected); return true;
  case MenuKeyUp:
  case MenuKeyLeft: MoveSelection(_menu.selected - 1, -1); return true;
  case MenuKeyRight:
  case MenuKeyDown: MoveSelection(_menu.selected + 1, 1); return true;
  default: return false;
  }
}

bool CContextMenu::OnKeyUp(int32_t key) { return IsMenuKey(key); }

void CContextMenu::OnLButtonUp(float x, float y) {
  if (!GetParent()) return;
  ChooseItem(HitTest(x, y));
}

void CContextMenu::OnMouseMove(float x, float y, bool) {
  const int index = HitTest(x, y);
  _menu.selected = IsSelectable(index) ? index : -1;
}

void CContextMenu::Draw(UIViewport *viewport, float) {
  if (!viewport) return;
  // The configured colours are drawn as they are: the menu does not fade.
  const Rect &at = GetPosition();
  const float s = GetScale(), m = ContextMenuMargin * s;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const Rect2D box = ControlPixelRect(*this);
  ControlQuad(viewport, box, _colorBackground);
  UIFrameLines border;
  ControlAddOutline(border, box, _colorBorder);
  for (int i = 0; i < border.Size(); ++i) viewport->DrawLine(border[i].from, border[i].to, border[i].c0, border[i].c1, 1);

  const float left = at.x + m, width = at.w * s - 2 * m, itemHeight = _sizeEx * s;
  float top = at.y + m;
  for (int i = 0; i < _menu.items.Size(); ++i) {
    MenuItem *item = _menu.items[i].GetRef();
    if (!item || !item->visible) continue;
    if (item->IsSeparator()) {
      top += ContextMenuMargin;
      ControlLine(viewport, left * W, top * H, (left + width) * W, top * H, _colorSeparator);
      top += m;
      continue;
    }
    INode *text = item->displayText.GetRef();
    if (!text) continue;
    // Drawn before the text so that the highlight lies under it.
    if (i == _menu.selected) ControlQuad(viewport, ControlPixelRect(left, top, width, itemHeight), _colorSelectBackground);
    // Set at each draw, so changed flags show without a new Layout. The check mark wins: a checked
    // item has the checked colour even when it is disabled.
    SetTextAttributeColor(text, item->checked ? _colorChecked : item->enabled ? _colorEnabled : _colorDisabled);
    DrawStructuredText(*viewport, text, Rect2D(left, top, width, itemHeight), itemHeight, 1.0f, nullptr, false);
    top += itemHeight;
  }
}
