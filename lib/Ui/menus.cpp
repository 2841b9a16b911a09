#include "lib/Ui/menus.hpp"

#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"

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
