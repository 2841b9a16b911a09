#pragma once
// The command menus of the in-game interface: a menu is a named, titled
// list of items with a selection; an item is a text with shortcut keys, a
// command id (-1 a separator) or a submenu, and the flags that its "show"
// and "enable" conditions and the units menu set.
#include <cstdint>

#include "El/HierWalker/hierWalker.hpp"
#include "El/Math/color.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/drawText.hpp"

class AttributeTypeRegistry;
class ParamEntry;
class Texture;

class MenuItem : public RefCount {
public:
  static constexpr int32_t SeparatorCommand = -1;
  // The command of a class item that gives none.
  static constexpr int32_t NoCommand = -2;
  // An item built in code: the text (markup when textIsMarkup, else one
  // plain run), the shortcut key (none when negative), the command id, the
  // submenu's name and the cursor texture's name (empty: none; ".paa" is
  // the default extension).
  MenuItem(const RString &text, int32_t key, int32_t command, const RString &submenu = RString(),
           bool textIsMarkup = false, const RString &texture = RString());
  // An item read from a resource class: "title" (markup), "shortcuts",
  // "command" (-2 when missing), "menu", "Params" (named attributes of the
  // given types; skipped without types), "show" and "enable" (compiled
  // over the names), "cursorTexture" and "priority" (-1 when missing).
  MenuItem(const ParamEntry &cls, const AttributeTypeRegistry *types, const RString *names, int count);

  bool IsSeparator() const { return command == SeparatorCommand; }
  // Not a separator, and both shown and enabled.
  bool IsSelectable() const { return !IsSeparator() && visible && enabled; }
  void AddShortcuts(const int32_t *codes, int count);
  void SetAttribute(const char *name, const RString &value, const AttributeTypeRegistry &types);

  Ref<INode> text;
  // What is drawn; the text until something replaces it.
  Ref<INode> displayText;
  AutoArray<int32_t> shortcuts;
  Ref<Texture> cursorTexture;
  int32_t priority = -1;
  RString submenu;
  int32_t command = SeparatorCommand;
  // The entries of the class "Params".
  NodeAttributes attributes;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  // Set only by the units menu: the unit is selected.
  bool marked = false;
  // The "show" and "enable" conditions, when the item has them; one that
  // does not compile is kept empty, and its evaluation fails.
  bool hasShowCondition = false;
  bool hasEnableCondition = false;
  ExpressionCode enableCondition;
  ExpressionCode showCondition;
};

class Menu : public RefCount {
public:
  Menu() = default;
  // An empty menu with the title as structured text (empty text: an empty
  // title).
  explicit Menu(const RString &title);
  void AddItem(MenuItem *item) { items.Add(Ref<MenuItem>(item)); }
  // Loads the named class of the resource configuration; a name that finds
  // no class is logged and leaves the menu as it is (false).
  bool LoadFromResource(const char *className, const AttributeTypeRegistry *types, const RString *names,
                        int count);
  // Reads the menu from its resource class: the name, "title" (markup),
  // "items" (an array of names of classes inside the menu class, or a
  // class whose class entries are the items, in order) and
  // "contexsensitive" when present; item conditions compile over the names.
  // A listed name that finds no class is logged and skipped.
  void Load(const ParamEntry &cls, const AttributeTypeRegistry *types, const RString *names, int count);
  // Sets the checked switch of every item with the command; true when any
  // had it.
  bool CheckCommand(int32_t command, bool check);
  // Every item with the command shows the markup as its text (its own text
  // is kept); true when any had it.
  bool SetCommandText(int32_t command, const RString &markup);
  // Cursor movement over the selectable items. Each first clamps the
  // selection to 0..n (n the item count; 0 for an empty menu); n selects
  // nothing. FixCursor: the first selectable item at or after the
  // selection, else the first from the start. CursorNext: the first after
  // it, else the first from the start. CursorPrev: the nearest before it,
  // else the nearest from the end. Without one the selection stays.
  void FixCursor();
  void CursorNext();
  void CursorPrev();
  // The item at the selection; null for none.
  MenuItem *GetSelected() const {
    return selected >= 0 && selected < items.Size() ? items[selected].GetRef() : nullptr;
  }

  RString name;
  Ref<INode> title;
  AutoArray<Ref<MenuItem>> items;
  // The cursor; a value outside 0..n-1 selects no item.
  int32_t selected = 0;
  bool enabled = true;
  // The in-game interface shows the menu only while it is set.
  bool visible = true;
  // The menu value "contexsensitive".
  bool contextSensitive = false;

private:
  // The clamp to 0..n; answers n.
  int ClampCursor();
  bool IsSelectable(int index) const { return items[index] && items[index]->IsSelectable(); }
};

// The colour's red, green and blue (each round(c·255) clamped to 0..255)
// with the alpha byte.
PackedColor PackedColorWithAlpha(const Color &color, int alpha);

// One key as structured text: its picture ("size" "1.0") when one is
// registered, else its name.
Ref<INode> CreateKeyText(int32_t code);
// The key label of the item: its first keyboard code, or controller button
// while the controller labels are on (CheckDifficultyKeyLock); for the
// selected item without one, with the controller labels on, the first
// controller button. False, and the label none, otherwise.
bool CreateMenuShortcutText(const MenuItem &item, Ref<INode> &out, bool selected);

