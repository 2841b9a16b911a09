/*
 * Builds control trees from template values, finds controls in them by id and expands their texts,
 * and gives dialogs their default answer to OK and Cancel.
 */
#include "Setup/windowModel.hpp"

#include "Setup/setupLocalization.hpp"

namespace Setup {

// Multiplies before dividing, and integer division drops the fraction: 7 horizontal units give 42
// / 4 = 10 pixels.
WindowRect UnitsToPixels(const WindowRect &units) {
  auto x = [](int value) { return value * 6 / 4; };
  auto y = [](int value) { return value * 13 / 8; };
  return {x(units.left), y(units.top), x(units.width), y(units.height)};
}

// Searches depth first, a parent before its children. The pointer leads into the children vectors,
// so adding or removing controls can invalidate it.
Control *Control::Find(int wanted) {
  if (id == wanted) return this;
  for (Control &child : children)
    if (Control *found = child.Find(wanted)) return found;
  return nullptr;
}

const Control *Control::Find(int wanted) const { return const_cast<Control *>(this)->Find(wanted); }

Control MakeControl(ControlKind kind, int id, std::string text, int x, int y, int width, int height, bool visible) {
  Control control;
  control.kind = kind;
  control.id = id;
  control.text = std::move(text);
  control.units = {x, y, width, height};
  control.pixels = UnitsToPixels(control.units);
  control.visible = visible;
  return control;
}

void LocalizeWindowTexts(Control &window, const std::string &productName) {
  std::string text = window.text;
  if (ExpandTextReferences(text, &productName)) window.text = std::move(text);
  for (Control &child : window.children) LocalizeWindowTexts(child, productName);
}

void ModalDialog::OnCommand(int id) {
  if (id == IdOk || id == IdCancel) End(id);
}

} // namespace Setup
