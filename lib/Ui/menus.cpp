/*
 * Builds menus from code or resource classes, moves the cursor through them and makes the texts of
 * their shortcuts. Menu::Load reads its title and then creates one MenuItem per usable class,
 * handing the attribute types and the variable names down to each. Conditions are compiled once at
 * loading and kept with the item. Cursor moves rely on ClampCursor to bring the index into range
 * before they look for a selectable item.
 */
#include "lib/Ui/menus.hpp"

#include <algorithm>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"

namespace {
// The cursor texture of the name, ".paa" when it has no extension; none
// for an empty name.
Ref<Texture> MenuCursorTexture(const RString &name) {
  if (name.IsEmpty()) return Ref<Texture>();
  return GlobLoadTexture(NormalizeTextureName(name).Data());
}
} // namespace

MenuItem::MenuItem(const RString &text, int32_t key, int32_t command, const RString &submenu, bool textIsMarkup,
                   const RString &texture)
    : submenu(submenu), command(command) {
  if (textIsMarkup) this->text = CreateTextStructured(nullptr, text);
  else this->text = CreateTextASCII(nullptr, text);
  // Both references share one node at first. SetCommandText later replaces displayText alone, so
  // text keeps the item's first wording.
  displayText = this->text;
  // A negative key means no shortcut; 0 is added as a code.
  if (key >= 0) shortcuts.Add(key);
  cursorTexture = MenuCursorTexture(texture);
}

namespace {
// The entry of the class when it holds a value (not a class).
ParamEntryPtr MenuValueEntry(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() ? entry : ParamEntryPtr();
}
// The text of a plain value; empty for an array.
RString MenuValueText(const ParamEntry &entry) { return entry.IsArray() ? RString() : entry.GetValue(); }
int32_t MenuValueInt(const ParamEntry &entry, int32_t fallback) {
  return entry.IsArray() ? fallback : entry.GetInt();
}
// Compiles a condition of the item; a text that does not compile leaves
// the program empty, so that its evaluation fails.
bool MenuCompileCondition(const ParamEntry &cls, const char *name, ExpressionCode &code, const RString *names,
                          int count) {
  // The result tells whether the entry exists, not whether it compiled. A broken condition
  // therefore still counts as present and fails when evaluated, where a false result would make
  // the item look unconditional.
  ParamEntryPtr entry = MenuValueEntry(cls, name);
  if (!entry) return false;
  if (!code.Compile(MenuValueText(*entry), names, count)) code.Clear();
  return true;
}
// The class an "items" name or a resource name refers to; null (with one
// log line naming it) when there is no class of that name.
ParamEntryPtr MenuFindClass(const ParamEntry &owner, const char *name) {
  ParamEntryPtr cls = owner.FindEntry(name);
  if (cls && cls->IsClass()) return cls;
  LogReportLine("Menu class %s not found", name);
  return ParamEntryPtr();
}
} // namespace

MenuItem::MenuItem(const ParamEntry &cls, const AttributeTypeRegistry *types, const RString *names, int count) {
  // Set before the keys are read, because an item without "command", or with an array there, must
  // end up with NoCommand.
  command = NoCommand;
  if (ParamEntryPtr title = MenuValueEntry(cls, "title")) {
    const RString markup = MenuValueText(*title);
    if (!markup.IsEmpty()) text = CreateTextStructured(nullptr, markup);
  }
  displayText = text;
  if (ParamEntryPtr keys = MenuValueEntry(cls, "shortcuts"); keys && keys->IsArray()) {
    for (int i = 0; i < keys->GetSize(); ++i) {
      const IParamArrayValue &value = (*keys)[i];
      // Nested arrays are skipped, so {28, {1}, 57} adds 28 and 57.
      if (!value.IsArrayValue()) shortcuts.Add(value.GetInt());
    }
  }
  if (ParamEntryPtr e = MenuValueEntry(cls, "command")) command = MenuValueInt(*e, NoCommand);
  if (ParamEntryPtr e = MenuValueEntry(cls, "menu")) submenu = MenuValueText(*e);
  // Attributes need the registry to give them their types; without one the whole "Params" class is
  // passed over.
  if (ParamEntryPtr params = cls.FindEntry("Params"); params && params->IsClass() && types) {
    for (int i = 0; i < params->GetEntryCount(); ++i) {
      ParamEntryPtr entry = params->GetEntry(i);
      if (entry && !entry->IsClass()) SetAttribute(entry->GetName().Data(), MenuValueText(*entry), *types);
    }
  }
  hasShowCondition = MenuCompileCondition(cls, "show", showCondition, names, count);
  hasEnableCondition = MenuCompileCondition(cls, "enable", enableCondition, names, count);
  if (ParamEntryPtr e = MenuValueEntry(cls, "cursorTexture")) cursorTexture = MenuCursorTexture(MenuValueText(*e));
  if (ParamEntryPtr e = MenuValueEntry(cls, "priority")) priority = MenuValueInt(*e, -1);
}

void MenuItem::AddShortcuts(const int32_t *codes, int count) {
  for (int i = 0; codes && i < count; ++i) shortcuts.Add(codes[i]);
}

void MenuItem::SetAttribute(const char *name, const RString &value, const AttributeTypeRegistry &types) {
  attributes.Set(name, value, types);
}

Menu::Menu(const RString &title) : title(CreateTextStructured(nullptr, title)) {}

// Looks the class up at the top of the global configuration. A null name is searched as "", and a
// failed lookup is logged and leaves the menu unchanged.
bool Menu::LoadFromResource(const char *className, const AttributeTypeRegistry *types, const RString *names,
                            int count) {
  ParamEntryPtr cls = MenuFindClass(Pars(), className ? className : "");
  if (!cls) return false;
  Load(*cls, types, names, count);
  return true;
}

void Menu::Load(const ParamEntry &cls, const AttributeTypeRegistry *types, const RString *names, int count) {
  name = cls.GetName();
  if (ParamEntryPtr e = MenuValueEntry(cls, "title")) {
    const RString markup = MenuValueText(*e);
    if (!markup.IsEmpty()) title = CreateTextStructured(nullptr, markup);
  }
  // Items come in two forms: a class whose subclasses are the items, in their order, or an array
  // of class names. Entries that are not classes, nested arrays and names without a class are
  // skipped, so the menu can hold fewer items than the resource lists.
  if (ParamEntryPtr list = cls.FindEntry("items")) {
    if (list->IsClass()) {
      for (int i = 0; i < list->GetEntryCount(); ++i) {
        ParamEntryPtr entry = list->GetEntry(i);
        if (entry && entry->IsClass()) AddItem(new MenuItem(*entry, types, names, count));
      }
    } else if (list->IsArray()) {
      for (int i = 0; i < list->GetSize(); ++i) {
        const IParamArrayValue &value = (*list)[i];
        if (value.IsArrayValue()) continue;
        const RString itemName = value.GetValueRaw();
        // The name is looked up through the menu's own class, not from the top of the
        // configuration as in LoadFromResource.
        if (ParamEntryPtr item = MenuFindClass(cls, itemName.Data() ? itemName.Data() : ""))
          AddItem(new MenuItem(*item, types, names, count));
      }
    }
  }
  if (ParamEntryPtr e = MenuValueEntry(cls, "contexsensitive"); e && !e->IsArray()) contextSensitive = e->GetBool();
  items.Realloc(items.Size());
}

// Several items may carry the same command, so the loop goes on after a match and marks them all;
// false means that none had it.
bool Menu::CheckCommand(int32_t command, bool check) {
  bool found = false;
  for (int i = 0; i < items.Size(); ++i) {
    if (!items[i] || items[i]->command != command) continue;
    items[i]->checked = check;
    found = true;
  }
  return found;
}

bool Menu::SetCommandText(int32_t command, const RString &markup) {
  bool found = false;
  for (int i = 0; i < items.Size(); ++i) {
    if (!items[i] || items[i]->command != command) continue;
    // Each matching item gets its own newly made node, so no two of them share one.
    items[i]->displayText = CreateTextStructured(nullptr, markup);
    found = true;
  }
  return found;
}

// Allows the cursor to stand at n, one past the last item: with 4 items, 7 becomes 4 and -2
// becomes 0. Callers must check against the returned count before they use the cursor as an index.
int Menu::ClampCursor() {
  const int n = items.Size();
  if (n == 0) selected = 0;
  else if (selected < 0) selected = 0;
  else if (selected > n) selected = n;
  return n;
}

// Keeps the cursor when its item is selectable, else takes the next selectable one, going round to
// the start. When none is selectable, the clamped cursor stays.
void Menu::FixCursor() {
  const int n = ClampCursor();
  for (int i = selected; i < n; ++i)
    if (IsSelectable(i)) return void(selected = i);
  for (int i = 0; i < selected; ++i)
    if (IsSelectable(i)) return void(selected = i);
}

// With 4 items and the cursor at 3 the first loop is empty and the second tries 0, 1 and 2. The
// current item is not tried again, so the cursor stays when no other can be selected.
void Menu::CursorNext() {
  const int n = ClampCursor();
  for (int i = selected + 1; i < n; ++i)
    if (IsSelectable(i)) return void(selected = i);
  for (int i = 0; i < selected && i < n; ++i)
    if (IsSelectable(i)) return void(selected = i);
}

void Menu::CursorPrev() {
  const int n = ClampCursor();
  // For a cursor at n this starts at the last item, n - 1. The second loop then goes round from
  // the end down to the item after the cursor.
  for (int i = std::min(selected, n) - 1; i >= 0; --i)
    if (IsSelectable(i)) return void(selected = i);
  for (int i = n - 1; i > selected; --i)
    if (IsSelectable(i)) return void(selected = i);
}

PackedColor PackedColorWithAlpha(const Color &color, int alpha) {
  const PackedColor rgb(Color(color.r, color.g, color.b, 0));
  const uint32_t a = alpha < 0 ? 0u : alpha > 255 ? 255u : uint32_t(alpha);
  // The shift binds tighter than the "or", so alpha 128 puts 0x80 in the top byte above the
  // unchanged colour bits; 300 is limited to 255.
  return PackedColor((rgb.Value() & 0xFFFFFFu) | a << 24);
}

namespace {
// Controller buttons carry the device 5 in bits 16 to 23; the first is the
// accepting button.
constexpr int32_t MenuPadDevice = 5;
// Device 5 shifted left by 16 bits, with button number 0 in the low bits; it must stay in step
// with MenuPadDevice.
constexpr int32_t MenuPadFirstButton = 0x50000;
// The code 0x50003 gives device 5, while a code below 0x10000 gives device 0.
int32_t MenuKeyDevice(int32_t code) { return (code >> 16) & 0xFF; }
} // namespace

// Returns a root node with one child: the button's picture when FindButtonImage knows the code,
// which a code of 0 or more signals, else the key's name as plain text.
Ref<INode> CreateKeyText(int32_t code) {
  Ref<INode> text = CreateTextStructured(nullptr, RString());
  const ButtonImage image = FindButtonImage(code);
  if (image.code >= 0) {
    if (TextImage *node = CreateTextImage(text.GetRef())) {
      SetTextAttribute(node, "image", image.image);
      SetTextAttribute(node, "size", RString("1.0"));
    }
  } else {
    CreateTextASCII(text.GetRef(), FormatKeyName(code));
  }
  return text;
}

bool CreateMenuShortcutText(const MenuItem &item, Ref<INode> &out, bool selected) {
  // Cleared first, so a false result leaves the caller with no text instead of an earlier one.
  out = nullptr;
  const bool pad = CheckDifficultyKeyLock();
  for (int i = 0; i < item.shortcuts.Size(); ++i) {
    const int32_t code = item.shortcuts[i];
    const int32_t device = MenuKeyDevice(code);
    // The first shortcut in list order that fits wins. Device 0 always fits, controller codes only
    // while pad is set: for {0x50002, 0x1C} that gives the controller button with pad and the key
    // 0x1C without it.
    if (device == 0 || (pad && device == MenuPadDevice)) {
      out = CreateKeyText(code);
      return true;
    }
  }
  // Reached when no shortcut fitted: only the selected item then shows the accepting button, and
  // only while pad is set.
  if (selected && pad) {
    out = CreateKeyText(MenuPadFirstButton);
    return true;
  }
  return false;
}
