#include "lib/Ui/menus.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"

MenuItem::MenuItem(const RString &text, int32_t key, int32_t command, const RString &submenu, bool textIsMarkup,
                   const RString &texture)
    : submenu(submenu), command(command) {
  this->text = textIsMarkup ? CreateTextStructured(nullptr, text) : CreateTextStructured(nullptr, RString());
  if (!textIsMarkup && !text.IsEmpty()) CreateTextASCII(this->text.GetRef(), text);
  displayText = this->text;
  if (key != 0) shortcuts.Add(key);
  if (!texture.IsEmpty() && GEngine) cursorTexture = GEngine->TextBank()->Load(texture.Data());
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
  ParamEntryPtr entry = MenuValueEntry(cls, name);
  if (!entry) return false;
  if (!code.Compile(MenuValueText(*entry), names, count)) code.Clear();
  return true;
}
} // namespace

MenuItem::MenuItem(const ParamEntry &cls, const RString *names, int count) {
  priority = -1;
  command = -2;
  if (ParamEntryPtr title = MenuValueEntry(cls, "title")) {
    const RString markup = MenuValueText(*title);
    if (!markup.IsEmpty()) text = CreateTextStructured(nullptr, markup);
  }
  displayText = text;
  if (ParamEntryPtr keys = MenuValueEntry(cls, "shortcuts"); keys && keys->IsArray()) {
    for (int i = 0; i < keys->GetSize(); ++i) {
      const IParamArrayValue &value = (*keys)[i];
      if (!value.IsArrayValue()) shortcuts.Add(value.GetInt());
    }
  }
  if (ParamEntryPtr e = MenuValueEntry(cls, "command")) command = MenuValueInt(*e, -2);
  if (ParamEntryPtr e = MenuValueEntry(cls, "menu")) submenu = MenuValueText(*e);
  hasShowCondition = MenuCompileCondition(cls, "show", showCondition, names, count);
  hasEnableCondition = MenuCompileCondition(cls, "enable", enableCondition, names, count);
  if (ParamEntryPtr e = MenuValueEntry(cls, "cursorTexture")) {
    const RString name = MenuValueText(*e);
    if (!name.IsEmpty()) cursorTexture = GlobLoadTexture(NormalizeTextureName(name).Data());
  }
  if (ParamEntryPtr e = MenuValueEntry(cls, "priority")) priority = float(MenuValueInt(*e, -1));
}

void Menu::Load(const ParamEntry &cls, const RString *names, int count) {
  name = cls.GetName();
  if (ParamEntryPtr e = MenuValueEntry(cls, "title")) {
    const RString markup = MenuValueText(*e);
    if (!markup.IsEmpty()) title = CreateTextStructured(nullptr, markup);
  }
  if (ParamEntryPtr list = cls.FindEntry("items")) {
    if (list->IsClass()) {
      for (int i = 0; i < list->GetEntryCount(); ++i) {
        ParamEntryPtr entry = list->GetEntry(i);
        if (entry && entry->IsClass()) AddItem(new MenuItem(*entry, names, count));
      }
    } else if (list->IsArray()) {
      for (int i = 0; i < list->GetSize(); ++i) {
        const IParamArrayValue &value = (*list)[i];
        if (value.IsArrayValue()) continue;
        ParamEntryPtr item = cls.FindEntry(value.GetValueRaw().Data());
        if (item && item->IsClass()) AddItem(new MenuItem(*item, names, count));
      }
    }
  }
  if (ParamEntryPtr e = MenuValueEntry(cls, "contexsensitive"); e && !e->IsArray()) contextSensitive = e->GetBool();
}

PackedColor PackedColorWithAlpha(const Color &color, int alpha) {
  const PackedColor rgb(Color(color.r, color.g, color.b, 0));
  const uint32_t a = alpha < 0 ? 0u : alpha > 255 ? 255u : uint32_t(alpha);
  return PackedColor((rgb.Value() & 0xFFFFFFu) | a << 24);
}

namespace {
// Controller buttons carry the device 5 in bits 16 to 23; the first is the
// accepting button.
constexpr int32_t MenuPadDevice = 5;
constexpr int32_t MenuPadFirstButton = 0x50000;
int32_t MenuKeyDevice(int32_t code) { return (code >> 16) & 0xFF; }
} // namespace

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
  out = nullptr;
  const bool pad = CheckDifficultyKeyLock();
  for (int i = 0; i < item.shortcuts.Size(); ++i) {
    const int32_t code = item.shortcuts[i];
    const int32_t device = MenuKeyDevice(code);
    if (device == 0 || (pad && device == MenuPadDevice)) {
      out = CreateKeyText(code);
      return true;
    }
  }
  if (selected && pad) {
    out = CreateKeyText(MenuPadFirstButton);
    return true;
  }
  return false;
}
