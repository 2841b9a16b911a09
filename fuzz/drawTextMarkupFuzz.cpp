// Structured text markup over arbitrary bytes. The first byte seeds the font
// width, the second the area width (small areas included); the rest is the
// markup. Parsing, layout, drawing, measuring and plain text must end.
#include <cstdint>
#include <string>

#include "Es/Platform/debugOutput.hpp"
#include "tests/lib/Engine/textFakes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (Platform::SetDebugOutputCapture([](const char *) {}), true);
  (void)quiet;
  if (size < 2) return 0;
  texttest::EnsureTextTypes();
  texttest::EngineScope scope;
  Ref<texttest::FakeFont> font = new texttest::FakeFont("plain", 9, 0.25f + float(data[0] % 16) * 0.25f);
  scope.engine.fonts["plain"] = font;
  scope.engine.bank.textures["pic"] = new texttest::FakeTexture("pic", 1 + data[0] % 7, 1 + data[1] % 5);
  float width = float(data[1] % 64) * 2.5f;
  std::string markup(reinterpret_cast<const char *>(data + 2), size - 2);

  Ref<NodeStructured> root = CreateTextStructured(nullptr, RString(markup.c_str()));
  SetTextAttributeFont(root, font);
  SetTextAttribute(root, "size", "1");
  SetTextAttribute(root, "color", "#ffffffff");
  SetTextAttribute(root, "align", "left");
  SetTextAttribute(root, "valign", "top");
  SetTextAttribute(root, "shadow", "true");
  SetTextAttribute(root, "shadowOffset", "0.1");
  SetTextAttribute(root, "shadowColor", "#ff000000");
  SetTextAttribute(root, "underline", "true");

  texttest::RecordingViewport viewport;
  DrawStructuredTextPixels(viewport, root, Rect2D(0, 0, width, 200), 10, 1, nullptr, false);
  (void)GetTextHeightPixels(root, Rect2D(0, 0, width, 200), 10, nullptr);
  (void)GetTextWidthPixels(root, 10, nullptr);
  (void)GetPlainText(root, nullptr);
  (void)IsTextReadyToDraw(root, 0.01f);
  return 0;
}
