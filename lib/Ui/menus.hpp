#pragma once
// The command menus of the in-game interface: a menu is a named, titled
// list of items with a selection; an item is a text with shortcut keys, a
// command id (-1 a separator) or a submenu, and the flags that its "show"
// and "enable" conditions and the units menu set.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/drawText.hpp"

class ParamEntry;
class Texture;

class MenuItem : public RefCount {
public:
  static constexpr int32_t SeparatorCommand = -1;
  // The text (markup when textIsMarkup), one shortcut key (0: none), the
  // command id, the submenu's name and the cursor texture's name (empty:
  // none).
  MenuItem(const RString &text, int32_t key, int32_t command, const RString &submenu = RString(),
           bool textIsMarkup = false, const RString &texture = RString());
  // An item read from a resource class: "title" (markup), "shortcuts",
  // "command" (-2 when missing), "menu", "show" and "enable" (compiled over
  // the names), "cursorTexture" and "priority" (-1 when missing).
  MenuItem(const ParamEntry &cls, const RString *names, int count);

  bool IsSeparator() const { return command == SeparatorCommand; }

  Ref<INode> text;
  // What is drawn; the text until something replaces it.
  Ref<INode> displayText;
  AutoArray<int32_t> shortcuts;
  Ref<Texture> cursorTexture;
  float priority = 0;
  RString submenu;
  int32_t command = SeparatorCommand;
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  // Set only by the units menu: the unit is selected.
  bool marked = false;
  // The "show" and "enable" conditions, when the item has them; one that
  // does not compile is kept empty, and its evaluation fails.
  bool hasShowCondition = false;
  bool hasEnableCondition = false;
  ExpressionCode showCondition;
  ExpressionCode enableCondition;
};

class Menu : public RefCount {
public:
  Menu() = default;
  explicit Menu(const RString &name) : name(name) {}
  void AddItem(MenuItem *item) { items.Add(Ref<MenuItem>(item)); }
  // Reads the menu from its resource class: the name, "title" (markup),
  // "items" (an array of names of classes inside the menu class, or a
  // class whose class entries are the items, in order) and
  // "contexsensitive" when present; item conditions compile over the names.
  void Load(const ParamEntry &cls, const RString *names, int count);
  // The item at the selection; null for none.
  MenuItem *GetSelected() const {
    return selected >= 0 && selected < items.Size() ? items[selected].GetRef() : nullptr;
  }

  RString name;
  Ref<INode> title;
  AutoArray<Ref<MenuItem>> items;
  // -1 for none.
  int32_t selected = 0;
  // The menu value "contexsensitive".
  bool contextSensitive = false;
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

