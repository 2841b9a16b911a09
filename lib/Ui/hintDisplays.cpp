/*
 * Draws both hint panels through one helper, which skips empty text and a missing engine. The
 * first panel holds a single text, while the second copies the text of its queue's front entry.
 * RemoveEntry drops that entry and blanks the panel without showing the next one, so ShowNext has
 * to follow it.
 */
#include "lib/Ui/hintDisplays.hpp"

#include <cmath>

#include "lib/Engine/drawText.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"

PackedColor FadedColor(PackedColor color, float alpha) {
  float scaled = std::floor(float(color.Value() >> 24) * alpha);
  // The negated test also catches NaN, which keeps the cast below in range. Alpha 0x80 at factor
  // 0.5 gives 64, or 0x40.
  if (!(scaled > 0.0f)) scaled = 0.0f;
  if (scaled > 255.0f) scaled = 255.0f;
  return PackedColor((color.Value() & 0xFFFFFFu) | uint32_t(scaled) << 24);
}

namespace {
void DrawHintPanelText(const Rect2D &rect, float size, PackedColor color, const RString &text) {
  if (!GEngine || text.IsEmpty()) return;
  TextDrawAttr attr;
  attr.size = size;
  attr.color = color;
  GEngine->DrawText(rect.x, rect.y, attr, text.Data());
}
} // namespace

void DisplayHint::SetHint(const RString &text, INode *structured) {
  _text = text;
  _structured = structured;
}

void DisplayHint::MoveTo(float top) {
  const float shift = top - _textRect.y;
  _textRect.y = top;
  _backgroundRect.y += shift;
}

void DisplayHint::Draw(float alpha) const {
  if (!GEngine) return;
  Draw2DColors background;
  background.colorTL = background.colorTR = background.colorBL = background.colorBR = FadedColor(backgroundColor, alpha);
  GEngine->Draw2DNoTexture(background, GEngine->Convert2DRect(_backgroundRect), GEngine->Convert2DRect(Rect2D(0, 0, 1, 1)));
  DrawHintPanelText(_textRect, textSize, FadedColor(textColor, alpha), _text);
}

void DisplayTaskHint::AddEntry(const TaskHint &hint, int32_t now) {
  _entries.Add(hint);
  // Only an entry that finds the queue empty is shown at once; later ones wait and leave the shown
  // time alone.
  if (_entries.Size() == 1) ShowNext(now);
}

bool DisplayTaskHint::RemoveEntry() {
  if (_entries.Size() == 0) return false;
  _entries.Delete(0);
  _text = RString();
  return true;
}

void DisplayTaskHint::ShowNext(int32_t now) {
  if (_entries.Size() == 0) return;
  _text = _entries[0].text;
  _shownTime = now;
}

void DisplayTaskHint::Clear() {
  _entries.Clear();
  _text = RString();
  _shownTime = 0;
}

void DisplayTaskHint::Draw(float alpha) const { DrawHintPanelText(_textRect, textSize, FadedColor(textColor, alpha), _text); }
