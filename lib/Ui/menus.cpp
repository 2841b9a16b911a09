#include "lib/Ui/menus.hpp"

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
