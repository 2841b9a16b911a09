// The command menus of the head-up display: the classic single column that
// slides or fades as it hides, the console-style columns (units, the top
// menu and a preview of the selected item's submenu), the menu settings of
// "CfgInGameUI", the preview's loading and the items' show and enable
// conditions.
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/inGameUI.hpp"

namespace {
// The check line of an empty menu stack names this place.
constexpr char MenuCheckFile[] = "lib/Ui/inGameUIMenus";
constexpr int MenuCheckLine = 92;
// The background boxes' corner picture ("imageCornerElement").
constexpr int MenuCornerTexture = 21;
// One inset is left on every side of the column, and MenuMargins is two of them (2 × 0.008 =
// 0.016), for the left and right or the top and bottom pair. The two constants have to change
// together.
constexpr float MenuMargin = 0.008f;
constexpr float MenuMargins = 0.016f;
// Two margins plus 0.001 of slack for the text's rectangle: 0.008 + (textW + 0.001) + 0.008 =
// textW + 0.017.
constexpr float MenuWidthExtra = 0.017f;
constexpr float MenuColumnGap = 0.01f;
// The caption box adds 0.018 to the title's width and takes 0.016 off again for its margins, so
// the title's rectangle is 0.002 wider than the measured text.
constexpr float MenuTitleExtra = 0.018f;
// Items with the Backspace key sit on the column's bottom row.
constexpr int32_t MenuBottomRowKey = 14;
constexpr PackedColor MenuShadowBlack{0xFF000000};

using MenuLabels = AutoArray<Ref<INode>, MemAllocLocal<Ref<INode>, 32>>;

ParamEntryPtr MenuLookClass(const ParamEntry &parent, const char *name) { return ControlClassEntry(parent, name); }

// An empty entry gives a null texture without a load being tried.
Ref<Texture> MenuLookTexture(const ParamEntry &cls, const char *name) {
  const RString texture = ControlReadText(cls, name);
  return texture.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(texture.Data());
}

// The column's box, in 2D-area units.
void MenuCornerBox(Texture *texture, PackedColor color, float x, float y, float w, float h) {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  GEngine->DrawMirroredPicture(texture, color, Rect2D(x * W, y * H, w * W, h * H), Rect2D(0, 0, W, H));
}

void MenuLine(PackedColor color, float x0, float y0, float x1, float y1) {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  GEngine->DrawLine(Line2D{x0 * W, y0 * H, x1 * W, y1 * H}, color, color, Rect2D(0, 0, W, H));
}

// A scaled alpha byte: a·alpha − 0.5 rounded to the nearest integer (ties
// to even), clamped to 0..255.
uint32_t MenuScaledAlphaByte(uint32_t alphaByte, float alpha) {
  // With alpha 1 an even byte keeps its value and an odd one drops by one: 128 gives 127.5, which
  // rounds to 128, while 255 gives 254.5, which rounds to 254. Half alpha turns 255 into 127.
  const float scaled = std::nearbyint(float(alphaByte) * alpha - 0.5f);
  // Written as a negated comparison so that a NaN alpha also ends as 0 and never reaches the
  // integer conversion.
  if (!(scaled > 0)) return 0;
  return scaled >= 255 ? 255u : uint32_t(scaled);
}
// The colour with its own alpha scaled, and with 255 scaled in its place.
PackedColor MenuScaledColor(PackedColor color, float alpha) {
  return PackedColor((color.Value() & 0xFFFFFFu) | MenuScaledAlphaByte(color.Value() >> 24, alpha) << 24);
}
PackedColor MenuColorWithAlpha(PackedColor color, float alpha) {
  return PackedColor((color.Value() & 0xFFFFFFu) | MenuScaledAlphaByte(255, alpha) << 24);
}

// The item at the index when it is a visible item that is no separator;
// a visible separator is drawn instead (a line across the column between
// two half margins, moving the row down).
const MenuItem *MenuRowItem(const Menu &menu, int index, PackedColor separator, float x, float w, float &rowY) {
  // The index must be valid. Null means that the caller has nothing to draw in this row, either
  // because the item is hidden or because its separator is already drawn.
  const MenuItem &item = *menu.items[index];
  if (!item.visible) return nullptr;
  if (!item.IsSeparator()) return &item;
  // The two steps add up to MenuMargins, the height the console-style column reserves for a
  // separator when it sizes its box.
  rowY += MenuMargin;
  MenuLine(separator, x + MenuMargin, rowY, x + w - MenuMargin, rowY);
  rowY += MenuMargin;
  return nullptr;
}

// The four edges of a rectangle: top, right, bottom, left.
void MenuOutline(PackedColor color, float x0, float y0, float x1, float y1) {
  MenuLine(color, x0, y0, x1, y0);
  MenuLine(color, x1, y0, x1, y1);
  MenuLine(color, x1, y1, x0, y1);
  MenuLine(color, x0, y1, x0, y0);
}
} // namespace

// ---- shared with the action menu (inGameUIActionMenu.cpp) ----------------------------

void MenuFilledBox(Texture *texture, PackedColor color, float x, float y, float w, float h) {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  Draw2DPars pars;
  // A null texture is accepted and gives a plain coloured box, as the selection bars use it. The
  // texture bank is asked for a level only when there is a picture.
  pars.mip.texture = texture;
  if (texture) {
    if (AbstractTextBank *bank = GEngine->TextBank()) pars.mip.level = bank->UseMipmap(texture, 0, 0, 100).levelInUse;
  }
  pars.SetColor(color);
  pars.Init();
  // Position and size go through ControlRound one by one, unlike the lines and the corner box,
  // which keep fractions of a pixel.
  GEngine->Draw2D(pars, Rect2D(ControlRound(x * W), ControlRound(y * H), ControlRound(w * W), ControlRound(h * H)),
                  Rect2D(0, 0, W, H));
}

// ---- settings ------------------------------------------------------------------------

void InGameUI::ReadMenuSettings(const ParamEntry &ui, HUDSettings &s) {
  HUDSettings::MenuLook &m = s.menu;
  // The fallback of 1 leaves a menu without focus at full strength, since DrawMenuColumn
  // multiplies its alpha by this value.
  m.unfocusAlpha = ControlReadFloat(ui, "unfocusMenuAlpha", 1);
  ControlReadColor(ui, "colorBackground", m.background);
  // Each class below is optional. When one is absent, its whole group of settings keeps the values
  // it had before the call.
  if (ParamEntryPtr capture = MenuLookClass(ui, "Capture")) {
    ControlReadColor(*capture, "colorBackground", m.captionBackground);
    ControlReadColor(*capture, "colorText", m.captionText);
  }
  if (ParamEntryPtr menu = MenuLookClass(ui, "Menu")) {
    const ParamEntry &c = *menu;
    m.x = ControlReadFloat(c, "x"), m.top = ControlReadFloat(c, "top"), m.height = ControlReadFloat(c, "height");
    // The caller must have set xboxStyle in the settings before this call, because it decides here
    // whether the second column's place is read at all.
    if (s.xboxStyle) {
      m.left2 = ControlReadFloat(c, "left2"), m.top2 = ControlReadFloat(c, "top2");
      m.width2 = ControlReadFloat(c, "width2"), m.height2 = ControlReadFloat(c, "height2");
    }
    m.widthMin = ControlReadFloat(c, "widthMin"), m.widthMax = ControlReadFloat(c, "widthMax", 1);
    // DrawMenuColumn reads align as the meaning of x: 1 is the right edge, 2 the centre, anything
    // else the left edge. For hide, 1 fades, 2 slides left, 3 slides right and 0 lets align
    // choose.
    m.align = int(ControlReadFloat(c, "align")), m.hide = int(ControlReadFloat(c, "hide"));
    ControlReadColor(c, "colorChecked", m.checked);
    ControlReadColor(c, "colorEnabled", m.enabled);
    ControlReadColor(c, "colorDisabled", m.disabled);
    ControlReadColor(c, "colorSelected", m.selected);
    ControlReadColor(c, "colorSelectedText", m.selectedText);
    m.font = ControlLoadFont(c, "font");
    m.size = ControlReadFloat(c, "size");
  }
  HUDSettings::ActionLook &a = s.actions;
  if (ParamEntryPtr hint = MenuLookClass(ui, "DefaultAction")) {
    const ParamEntry &c = *hint;
    a.showHint = ControlReadFloat(c, "showHint") != 0;
    a.showNext = ControlReadFloat(c, "showNext") != 0;
    a.showLine = ControlReadFloat(c, "showLine") != 0;
    a.hintFont = ControlLoadFont(c, "font"), a.hintSize = ControlReadFloat(c, "size");
    ControlReadColor(c, "colorText", a.hintColor);
    a.nextFont = ControlLoadFont(c, "fontNext"), a.nextSize = ControlReadFloat(c, "sizeNext");
    a.offsetX = ControlReadFloat(c, "offsetX"), a.offsetY = ControlReadFloat(c, "offsetY");
    a.relativeToCursor = ControlReadFloat(c, "relativeToCursor");
    a.hotspotX = ControlReadFloat(c, "hotspotX"), a.hotspotY = ControlReadFloat(c, "hotspotY");
    a.hintBackground = MenuLookTexture(c, "background");
  }
  if (ParamEntryPtr list = MenuLookClass(ui, "Actions")) {
    const ParamEntry &c = *list;
    // The presence of "align" selects the form of the position. With it the anchor is "x" and "y";
    // without it the anchor comes from "right" and "bottom" and goes with the fixed alignment 5.
    if (ControlValueEntry(c, "align")) {
      a.align = int(ControlReadFloat(c, "align"));
      a.x = ControlReadFloat(c, "x"), a.y = ControlReadFloat(c, "y");
    } else {
      a.align = 5;
      a.x = ControlReadFloat(c, "right"), a.y = ControlReadFloat(c, "bottom");
    }
    a.rows = int(ControlReadFloat(c, "rows"));
    a.font = ControlLoadFont(c, "font"), a.size = ControlReadFloat(c, "size");
    ControlReadColor(c, "colorText", a.text);
    ControlReadColor(c, "colorSelect", a.select);
    ControlReadColor(c, "colorBackground", a.background);
    ControlReadColor(c, "colorBackgroundSelected", a.backgroundSelected);
    a.listBackground = MenuLookTexture(c, "background");
    a.underlineSelected = ControlReadFloat(c, "underlineSelected") != 0;
    a.arrowWidth = ControlReadFloat(c, "arrowWidth"), a.arrowHeight = ControlReadFloat(c, "arrowHeight");
    a.arrowUp = MenuLookTexture(c, "iconArrowUp"), a.arrowDown = MenuLookTexture(c, "iconArrowDown");
  }
}

// ---- texts ---------------------------------------------------------------------------

bool InGameUI::IsMenuTextReady(INode *text, float size) const { return IsTextReadyToDraw(text, size); }

float InGameUI::MenuTextWidth(INode *text, float size, StructuredTextFormatter *formatter) const {
  return GetTextWidth(text, size, formatter);
}

float InGameUI::MenuTextHeight(INode *text, float size) const {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  // Without a 2D area the divisions below would have no usable result, so the height is reported
  // as 0.
  if (W <= 0 || H <= 0) return 0;
  // The measuring rectangle is 2000 pixels on each side, converted to 2D-area units. On an area
  // 1000 pixels wide it is 2.0 wide, so the screen's own size does not limit the text.
  return GetTextHeight(text, Rect2D(0, 0, 2000 / W, 2000 / H), size, nullptr);
}

void InGameUI::DrawMenuText(INode *text, const Rect2D &rect, float size, float alpha, PackedColor color,
                            const PackedColor *shadow, StructuredTextFormatter *formatter) {
  UIViewport *viewport = GetUIViewport2D();
  if (!text || !viewport) return;
  // The colours are set on the text itself, so they must come before the drawing, and every call
  // sets the colour anew. A null shadow pointer leaves the text's shadow colour setting untouched.
  SetTextAttributeColor(text, color);
  if (shadow) SetTextAttributeShadowColor(text, *shadow);
  DrawStructuredText(*viewport, text, rect, size, alpha, formatter, false);
}

// ---- drawing -------------------------------------------------------------------------

void InGameUI::DrawMenu() {
  // The progress runs from 0 for a shown menu to 1 for a hidden one, and at 1 nothing is drawn or
  // built.
  if (menuHideProgress >= 1 || !GEngine) return;
  const HUDSettings &settings = Settings();
  const HUDSettings::MenuLook &look = settings.menu;
  // The column functions report their width through this variable. The console style uses it to
  // place the next column; the classic style ignores it.
  float width = 0;
  if (!settings.xboxStyle) {
    if (menuStack.Size() == 0) {
      FailedCheck(MenuCheckFile, MenuCheckLine, "Missing menu");
      return;
    }
    Menu &top = *menuStack[menuStack.Size() - 1];
    // The name may have a null buffer, so an empty text stands in for the comparison. Alpha is 1
    // for both classic calls, because DrawMenuColumn applies the hide progress itself, as a fade
    // or as a slide.
    if (stricmp(top.name.Data() ? top.name.Data() : "", "#UNITS") == 0)
      DrawUnitsMenu(top, look.x, look.top, width, look.height, 1);
    else
      DrawMenuColumn(top, look.x, look.top, width, look.height, 1);
    return;
  }
  // An empty stack is accepted here as long as there is a units menu to draw. A units column alone
  // does not count.
  if (menuStack.Size() == 0 && !unitsMenu) {
    FailedCheck(MenuCheckFile, MenuCheckLine, "Missing menu");
    return;
  }
  const float alpha = 1 - menuHideProgress;
  float x = look.x, y = look.top, h = look.height;
  // The units column takes the first place and wins over the units menu. The top menu then moves
  // right and uses the second top and height: with x = 0.05 and a width of 0.2 it starts at 0.05 +
  // 0.2 + 0.01 = 0.26.
  if (unitsColumn || unitsMenu) {
    if (unitsColumn) DrawUnitsColumn(*unitsColumn, x, y, width, h, alpha);
    else DrawUnitsMenu(*unitsMenu, x, y, width, h, alpha);
    x += width + MenuColumnGap;
    y = look.top2, h = look.height2;
  }
  if (menuStack.Size() == 0) return;
  // DrawMenuColumn may return without writing the width, when a text is not ready. Clearing it
  // keeps the units column's width from being counted a second time for the preview.
  width = 0;
  DrawMenuColumn(*menuStack[menuStack.Size() - 1], x, y, width, h, alpha);
  // The preview is built anew on each drawing and released at the end of the block. It has half
  // the alpha of its parent: with the hide progress at 0.5 the menu has 0.5 and the preview 0.25,
  // before any dimming for lost focus.
  if (Ref<Menu> preview = GetMenuPreview()) {
    float previewWidth = 0;
    DrawMenuColumn(*preview, x + width + MenuColumnGap, y, previewWidth, h, alpha * 0.5f);
  }
}

// Works in two passes: the first prepares and measures labels and texts, the second draws with the
// widths found. The width is written only when the column was drawn, so an early return leaves the
// caller's value.
void InGameUI::DrawMenuColumn(Menu &menu, float x, float y, float &width, float h, float alpha) {
  if (!GEngine) return;
  const HUDSettings &settings = Settings();
  const HUDSettings::MenuLook &look = settings.menu;
  const float size = look.size;
  // A context-sensitive menu is not dimmed when the menu has no focus.
  if (!menu.contextSensitive && !menuFocused) alpha *= look.unfocusAlpha;

  const int n = menu.items.Size();
  for (int i = 0; i < n; ++i) {
    // All visible texts are checked before anything is drawn, so the column appears whole or not
    // at all. The title and the key labels are not part of this check.
    const MenuItem &item = *menu.items[i];
    if (!item.visible || item.IsSeparator() || !item.displayText) continue;
    if (!IsMenuTextReady(item.displayText.GetRef(), size)) return;
  }

  // The same formatter goes to measuring and to drawing, so the measured width belongs to the text
  // that is drawn.
  ProcessMenuParams params(*this);
  MenuLabels labels;
  // One label per item, by the same index. Entries stay null for hidden items, separators and
  // items without a shortcut text.
  labels.Resize(n);
  float textW = 0, keyW = 0;
  for (int i = 0; i < n; ++i) {
    MenuItem &item = *menu.items[i];
    if (!item.visible || item.IsSeparator()) continue;
    // Fonts are set before measuring, since the widths depend on them.
    if (CreateMenuShortcutText(item, labels[i], i == menu.selected)) SetTextAttributeFont(labels[i].GetRef(), look.font.GetRef());
    // An item without display text adds nothing to either width, not even for its key label.
    if (!item.displayText) continue;
    SetTextAttributeFont(item.displayText.GetRef(), look.font.GetRef());
    textW = std::fmax(textW, MenuTextWidth(item.displayText.GetRef(), size, &params));
    if (labels[i]) keyW = std::fmax(keyW, MenuTextWidth(labels[i].GetRef(), size, nullptr));
  }
  float W = textW + MenuWidthExtra;
  // Room for keys is added only when some label has a width. With textW = 0.2 and keyW = 0.03 the
  // column is 0.217 + 0.038 = 0.255 wide and the texts start 0.046 from its left edge.
  if (keyW > 0) W += keyW + MenuMargin;
  const float keyShift = keyW > 0 ? keyW + MenuMargin : 0;
  Texture *corner = PreloadedTextures::Get(MenuCornerTexture);

  if (settings.xboxStyle) {
    const PackedColor background = MenuScaledColor(look.background, alpha);
    const PackedColor bar = MenuScaledColor(look.selected, alpha);
    const PackedColor separator = MenuScaledColor(look.disabled, alpha);
    const PackedColor shadow = MenuColorWithAlpha(MenuShadowBlack, alpha);
    const PackedColor marked = PackedColorWithAlpha(Color(0, 1, 0, 1), int(MenuScaledAlphaByte(255, alpha)));
    // The console-style box fits its content and takes no notice of h. This sum must advance
    // exactly like the drawing loop below: three rows of 0.03 and a separator give 0.106, and the
    // box is 0.122 high with its margins.
    float contentH = 0;
    for (int i = 0; i < n; ++i) {
      const MenuItem &item = *menu.items[i];
      if (!item.visible) continue;
      if (item.IsSeparator()) contentH += MenuMargins;
      else if (item.displayText) contentH += size;
    }
    MenuCornerBox(corner, background, x, y, W, contentH + MenuMargins);
    float rowY = y + MenuMargin;
    for (int i = 0; i < n; ++i) {
      const MenuItem *row = MenuRowItem(menu, i, separator, x, W, rowY);
      if (!row || !row->displayText) continue;
      const MenuItem &item = *row;
      // The bar comes before the label and the text so that it lies under them.
      if (i == menu.selected) MenuFilledBox(nullptr, bar, x + MenuMargin, rowY, W - MenuMargins, size);
      if (item.marked) MenuOutline(marked, x + MenuMargin, rowY, x + W - MenuMargin, rowY + size);
      // A checked item keeps the checked colour even when it is disabled. The colour is left
      // unscaled here because DrawMenuText receives the alpha separately.
      const PackedColor color = item.checked ? look.checked : item.enabled ? look.enabled : look.disabled;
      float textX = x + MenuMargin;
      if (keyW > 0) {
        if (labels[i]) DrawMenuText(labels[i].GetRef(), Rect2D(textX, rowY, keyW, size), size, alpha, color, &shadow, nullptr);
        // Items without a label are shifted as well, which keeps all texts on one left edge.
        textX += keyShift;
      }
      DrawMenuText(item.displayText.GetRef(), Rect2D(textX, rowY, textW + 0.001f, size), size, alpha, color, &shadow,
                   &params);
      rowY += size;
    }
    width = W;
    return;
  }

  // From here on the column is in the classic style. When the text needs more than widthMax, its
  // rectangle is cut to what the limited column leaves.
  if (W <= look.widthMin) W = look.widthMin;
  else if (W >= look.widthMax) W = look.widthMax;
  // Turns the anchor into the left edge, after the width is final: with align 1, x = 0.9 and W =
  // 0.3 the column starts at 0.6.
  if (look.align == 1) x -= W;
  else if (look.align == 2) x -= W * 0.5f;
  int hide = look.hide;
  // With hide 0 a left-aligned column slides left and a right-aligned one slides right. Other
  // alignments get -1, which neither moves nor fades: the column stays in place until DrawMenu
  // stops at progress 1.
  if (hide == 0) hide = look.align == 0 ? 2 : look.align == 1 ? 3 : -1;
  // The slide covers widthMax, not the column's own width, so narrow and wide menus move at the
  // same pace: at progress 0.25 and widthMax 0.4 the shift is 0.1.
  const float p = menuHideProgress;
  if (hide == 1) alpha *= 1 - p;
  else if (hide == 2) x -= p * look.widthMax;
  else if (hide == 3) x += p * look.widthMax;

  // The colours are scaled only now because a fade has just changed alpha.
  const PackedColor background = MenuScaledColor(look.background, alpha);
  const PackedColor captionBackground = MenuScaledColor(look.captionBackground, alpha);
  const PackedColor captionText = MenuScaledColor(look.captionText, alpha);
  const PackedColor bar = MenuScaledColor(look.selected, alpha);
  const PackedColor separator = MenuScaledColor(look.disabled, alpha);
  const PackedColor selectedText = MenuColorWithAlpha(look.selectedText, alpha);
  const PackedColor shadow = MenuColorWithAlpha(MenuShadowBlack, alpha);
  const PackedColor marked = PackedColorWithAlpha(Color(0, 1, 0, 1), int(MenuScaledAlphaByte(255, alpha)));

  MenuCornerBox(corner, background, x, y, W, h);
  // The caption hangs under the box, one margin in from its right edge. Its text is drawn with
  // alpha 1 since captionText is already scaled.
  if (INode *title = menu.title.GetRef()) {
    SetTextAttributeFont(title, look.font.GetRef());
    const float T = MenuTextWidth(title, size, nullptr) + MenuTitleExtra;
    const float bx = x + W - MenuMargin - T, by = y + h;
    MenuFilledBox(nullptr, captionBackground, bx, by, T, size + MenuMargins);
    DrawMenuText(title, Rect2D(bx + MenuMargin, by + MenuMargin, T - MenuMargins, size), size, 1, captionText,
                 &shadow, nullptr);
  }
  float rowY = y + MenuMargin;
  for (int i = 0; i < n; ++i) {
    const MenuItem *row = MenuRowItem(menu, i, separator, x, W, rowY);
    if (!row) continue;
    const MenuItem &item = *row;
    const bool selected = i == menu.selected;
    // Starts as the scaled disabled colour, which separators share. The selected text colour needs
    // an enabled item; a selected but disabled one falls through to the checked or disabled
    // colour.
    PackedColor color = separator;
    if (selected && item.enabled) color = selectedText;
    else if (item.checked) color = MenuScaledColor(look.checked, alpha);
    else if (item.enabled) color = MenuScaledColor(look.enabled, alpha);
    bool bottom = false;
    for (int k = 0; k < item.shortcuts.Size() && !bottom; ++k) bottom = item.shortcuts[k] == MenuBottomRowKey;
    // A bottom-row item does not move the running row, so the items after it close up. Its row
    // depends only on the box and the text size, so a second such item would get the same one.
    const float itemY = bottom ? y + h - MenuMargin - size : rowY;
    if (!bottom) rowY += size;
    if (selected) MenuFilledBox(nullptr, bar, x + MenuMargin, itemY, W - MenuMargins, size);
    if (labels[i])
      DrawMenuText(labels[i].GetRef(), Rect2D(x + MenuMargin, itemY, W - MenuMargins, size), size, alpha, color, &shadow,
                   nullptr);
    // Unlike in the console style, an item without display text still shows its bar and label here
    // and takes up a row.
    if (!item.displayText) continue;
    const float textX = x + MenuMargin + keyShift;
    if (item.marked) MenuOutline(marked, x + MenuMargin, itemY, x + W - MenuMargin, itemY + size);
    // Alpha is 1 because the colour carries it already. The rectangle ends one margin before the
    // right edge: with W = 0.3 and a key shift of 0.038 it is 0.3 − 0.046 − 0.008 = 0.246 wide.
    DrawMenuText(item.displayText.GetRef(), Rect2D(textX, itemY, W - (textX - x) - MenuMargin, size), size, 1,
                 color, &shadow, &params);
  }
  width = W;
}

// ---- the preview and the conditions ---------------------------------------------------

Ref<Menu> InGameUI::CreateBuiltInMenu(const RString &name, INode *title) {
  Ref<Menu> menu = new Menu();
  // GetMenuPreview strips the "#" before calling, and it is put back here. Only the name and title
  // are set; this function adds no items.
  menu->name = RString("#") + name;
  menu->title = title;
  return menu;
}

// Gives null when there is nothing to preview: no menu, no items, no selected item, no submenu, or
// a resource that does not load. Otherwise the caller receives a menu of its own, apart from the
// stack.
Ref<Menu> InGameUI::GetMenuPreview() {
  if (menuStack.Size() == 0) return Ref<Menu>();
  Menu &top = *menuStack[menuStack.Size() - 1];
  if (top.items.Size() == 0) {
    // A side effect on the real menu: with no items left, its selection is cleared too.
    top.selected = -1;
    return Ref<Menu>();
  }
  const MenuItem *item = top.GetSelected();
  if (!item || item->submenu.IsEmpty()) return Ref<Menu>();
  Ref<Menu> menu;
  const char *name = item->submenu.Data();
  if (name[0] == '#') {
    menu = CreateBuiltInMenu(RString(name + 1), item->text.GetRef());
  } else {
    menu = new Menu();
    if (!menu->LoadFromResource(name, nullptr, MenuConditionNames(), MenuConditionCount)) return Ref<Menu>();
  }
  if (!menu) return menu;
  // The fresh menu has not had its conditions evaluated, so this must happen before it is drawn.
  // The selection is then set to -1, which matches no row, and the preview has no bar.
  UpdateMenuStates(*menu);
  menu->selected = -1;
  return menu;
}

void InGameUI::UpdateMenuStates(Menu &menu) {
  for (int i = 0; i < menu.items.Size(); ++i) {
    MenuItem &item = *menu.items[i];
    // An item without a condition keeps its present state. With one, the expression must evaluate
    // and give more than 0: 0.5 shows the item, while 0, -1 or a failed evaluation hides it.
    // menuConditions has to hold its values in the order of MenuConditionNames.
    float value = 0;
    if (item.hasShowCondition)
      item.visible = item.showCondition.Evaluate(value, menuConditions, MenuConditionCount) && value > 0;
    if (item.hasEnableCondition)
      item.enabled = item.enableCondition.Evaluate(value, menuConditions, MenuConditionCount) && value > 0;
  }
}
