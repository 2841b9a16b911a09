#pragma once
// The pop-up menu (type 14) a display opens at a point: the display fills
// its menu, the menu sizes and places itself, and it closes through the
// display's DestroyContextMenu once an item is chosen, the mouse button is
// released, Escape is pressed or the focus leaves it. A choice is reported
// by "MenuSelected" (the command id) and the display's OnMenuSelected.
//
// Items are drawn as structured texts; separators (command -1) are thin
// lines; hidden items take no room; items without a display text are
// neither drawn nor counted. Disabled items and separators cannot become
// the current item by the mouse or the arrow keys.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/menus.hpp"
#include "lib/Ui/uiControls.hpp"

class Font;

// Where the menu's checks are reported from.
namespace ContextMenuSource {
constexpr const char *File = "Lib/Ui/contextMenu";
constexpr int UnaccessibleLine = 108;
constexpr const char *Unaccessible = "Unaccessible";
} // namespace ContextMenuSource

class CContextMenu : public Control {
public:
  // The control keys, then "colorBackground", "colorBorder",
  // "colorSeparator", "colorSelectBackground", "colorChecked",
  // "colorEnabled", "colorDisabled", "font" and "sizeEx" (the height of one
  // item); the menu starts empty with the first item current.
  CContextMenu(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CContextMenu() override;

  // Sizes the menu to its shown items (0.008 above and below, 0.016 per
  // separator, sizeEx per item; at least as wide as the widest text plus
  // 0.032) and places it at the point: shifted left to end at 1 when it
  // would pass the right edge, and opening upwards from a point in the
  // lower half when it would pass the bottom. Each item's text gets the
  // menu's font and no shadow.
  void Layout(float x, float y);
  // The item under the point; -1 outside the item column or when no item
  // covers the point (reported as "Unaccessible").
  int HitTest(float x, float y) const;

  void Draw(UIViewport *viewport, float alpha) override;
  // The base, then the display closes the menu.
  bool KillFocus() override;
  void SetFont(Font *font) override;
  void SetFontHeight(float height) override { _sizeEx = height; }
  void SetBackgroundColor(PackedColor color) override { _colorBackground = color; }
  // Escape closes, Return and numeric-pad Enter choose the current item,
  // Up and Left (Down and Right) move to the previous (next) enabled item
  // that is not a separator.
  bool OnKeyDown(int32_t key) override;
  // The releases of the keys OnKeyDown takes are taken too.
  bool OnKeyUp(int32_t key) override;
  // Chooses the item under the point (a release elsewhere closes the
  // menu); nothing once the display is gone.
  void OnLButtonUp(float x, float y) override;
  // The item under the mouse becomes current when it can be chosen, else
  // none; no enter or exit events.
  void OnMouseMove(float x, float y, bool active = true) override;

  Menu &GetMenu() { return _menu; }
  const Menu &GetMenu() const { return _menu; }
  int32_t GetCurSel() const { return _menu.selected; }
  float GetSizeEx() const { return _sizeEx; }

private:
  // Reports an enabled item that is not a separator, then closes the menu;
  // the menu holds itself until the display's DestroyContextMenu returns.
  void ChooseItem(int index);
  // Whether the item can become the current one.
  bool IsSelectable(int index) const;
  // The first selectable item from the index on in the direction (-1 or
  // 1); the current one when there is none.
  void MoveSelection(int from, int step);

  Menu _menu;
  PackedColor _colorBackground{0u}, _colorBorder{0u}, _colorSeparator{0u}, _colorSelectBackground{0u};
  PackedColor _colorChecked{0u}, _colorEnabled{0u}, _colorDisabled{0u};
  Ref<Font> _font;
  float _sizeEx = 0;
};
