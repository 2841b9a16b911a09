/*
 * Keeps the position of a scroll bar, turns mouse input and elapsed time into changes of it, and
 * draws the bar in a textured or a plain line look. GetGeometry derives the parts from the
 * rectangle, range and position on each call, and hit testing, dragging and both looks use its
 * result, so what is drawn and what is pressed agree. Changes of position end in SetPos, which
 * clamps them. An owner sets the rectangle and range before it forwards presses or draws. Draw
 * also advances the automatic scroll, so that scroll moves only as often as the bar is drawn or
 * updated.
 */
#include "lib/Ui/scrollBar.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/World/glob.hpp"

Ref<Texture> UiLoadClassTexture(const ParamEntry &cls, const char *key) {
  ParamEntryPtr entry = cls.FindEntry(key);
  // An entry that is a class or an array has no single text to use as a name, so it counts as
  // missing.
  if (!entry || entry->IsClass() || entry->IsArray()) return Ref<Texture>();
  const RString name = entry->GetValue();
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  return bank && name.GetLength() > 0 ? bank->Load(NormalizeTextureName(name).Data()) : Ref<Texture>();
}

int32_t UiDelayMs(float seconds) {
  const double ms = std::round(double(seconds) * 1000.0);
  // A delay beyond the clock's half range (or not a number) waits as long
  // as the clock can tell.
  if (!(ms < double(INT32_MAX))) return ms < 0 ? 0 : INT32_MAX;
  // Keeps the conversion below within the range of int32_t, outside which its result is undefined.
  // An ordinary value such as 1.5 s becomes 1500.
  if (ms < double(INT32_MIN)) return INT32_MIN;
  return int32_t(ms);
}

namespace {
// Without an engine both sizes are 0, so pixel coordinates collapse to 0; GetGeometry guards its
// ratio against that.
float SbWidth2D() { return GEngine ? float(GEngine->Width2D()) : 0.0f; }
float SbHeight2D() { return GEngine ? float(GEngine->Height2D()) : 0.0f; }
float SbPixel(float units, float size) { return float(RoundToInt(units * size)); }
} // namespace

void UiDrawOutline(UIViewport *viewport, float left, float top, float right, float bottom, PackedColor color,
                   bool unclipped) {
  const Point2DFloat corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  // Each side runs from its corner to the next, and the remainder by 4 leads the last side back to
  // the first corner.
  for (int i = 0; i < 4; ++i) {
    const Point2DFloat &from = corners[i], &to = corners[(i + 1) % 4];
    if (unclipped) viewport->DrawLineUnclipped(from, to, color, color, 1);
    else viewport->DrawLine(from, to, color, color, 1);
  }
}

// The sum is made unsigned because the clock may wrap, and signed overflow would be undefined.
ScrollBar::ScrollBar() { _autoScrollNext = int32_t(uint32_t(Glob().uiTime) + 5000u); }
ScrollBar::~ScrollBar() = default;

void ScrollBar::ReleaseTextures() {
  _thumbTexture = _arrowEmptyTexture = _arrowFullTexture = _borderTexture = Ref<Texture>();
}

// Rectangle, range, position, steps and colour keep their values; only the look, the drag and the
// automatic scroll are set anew.
void ScrollBar::Init(bool textured, bool horizontal, const ParamEntry *cls) {
  _textured = textured, _horizontal = horizontal;
  // Done for a plain bar too, so that a bar changed from textured to plain does not hold on to its
  // old textures.
  ReleaseTextures();
  if (textured && cls) {
    _thumbTexture = UiLoadClassTexture(*cls, "thumb");
    _arrowEmptyTexture = UiLoadClassTexture(*cls, "arrowEmpty");
    _arrowFullTexture = UiLoadClassTexture(*cls, "arrowFull");
    _borderTexture = UiLoadClassTexture(*cls, "border");
  }
  _dragging = _shown = false;
  _autoScrollSpeed = -1, _autoScrollDelay = 5, _autoScrollAlpha = 1;
  _autoScrollNext = int32_t(uint32_t(Glob().uiTime) + 5000u);
  _autoScrollOn = _autoScrollRewind = false;
}

void ScrollBar::SetRange(float min, float max, float page) {
  // With min 0, max 10 and page 25, max becomes 25. Then max - page equals min, and 0 is the only
  // position left.
  _min = min, _max = std::max(max, min + page), _page = page;
  SetPos(_pos);
}

void ScrollBar::SetRangeAndPos(float min, float max, float page, float pos) {
  // Stored unclamped on purpose: SetPos here would clamp it to the old range, while SetRange
  // clamps it to the new one.
  _pos = pos;
  SetRange(min, max, page);
}

void ScrollBar::SetPos(float pos) {
  // At or below min (and a position that is not a number) gives min;
  // above it the position is capped one page below max, also when that
  // lies below min (a range shorter than a page).
  if (!(pos > _min)) pos = _min;
  else if (pos > _max - _page) pos = _max - _page;
  _pos = pos;
}

ScrollBar::Geometry ScrollBar::GetGeometry() const {
  Geometry g;
  const float width = SbWidth2D(), height = SbHeight2D();
  const float ratio = std::max(width, 1.0f) / std::max(height, 1.0f);
  float gap, minimum;
  if (_horizontal) {
    g.length = _w;
    g.arrow = _textured ? _h * 0.75f : _h * 0.45f;
    gap = _textured ? 0.005f : 0.0f;
    minimum = _h / ratio;
  } else {
    g.length = _h;
    // The factor 4/3 makes the arrow square on a 4:3 area: a width of 0.03 is 24 pixels of 800,
    // and the arrow's 0.04 is 24 pixels of 600. The horizontal 0.75 is the inverse.
    g.arrow = _textured ? _w * 4.0f / 3.0f : _w * 0.8f;
    gap = _textured ? 0.006666667f : 0.0f;
    // Scaled by the real aspect ratio, this is a thumb as long in pixels as the bar is thick, so a
    // small page still leaves something to grab.
    minimum = _w * ratio;
  }
  g.offset = g.arrow + gap;
  g.track = g.length - 2 * g.offset;
  const float range = _max - _min;
  // With an empty range the thumb fields stay 0 and nothing is divided by zero.
  if (range > 0) {
    g.natural = _page * g.track / range;
    g.thumb = std::max(g.natural, minimum);
    // When the track cannot hold the minimum, the thumb falls back to its proportional length.
    if (g.track < g.thumb) g.thumb = g.natural;
    // The length added to reach the minimum is taken off the travel, so the position is spread
    // over what remains.
    g.thumbStart = g.offset + _pos * (g.track - (g.thumb - g.natural)) / range;
  }
  return g;
}

float ScrollBar::AxisOffset(float x, float y) const { return _horizontal ? x - _x : y - _y; }

// The tests run from the start of the bar to its end, so each needs only the upper limit of its
// part. In the example at GetGeometry, at position 0 the thumb covers 0.045 to 0.2725, so a press
// at 0.5 goes one page step forward.
void ScrollBar::OnLButtonDown(float x, float y) {
  const Geometry g = GetGeometry();
  if (g.length <= 2 * g.offset || _min >= _max) return;
  const float f = AxisOffset(x, y);
  if (f <= g.arrow) {
    _pressedMin = true;
    _pos -= _arrowStep;
  } else if (f <= g.offset) {
    return; // the first gap
  } else if (f <= g.thumbStart) {
    _pressedMin = true;
    _pos -= _pageStep;
  } else if (f <= g.thumbStart + g.thumb) {
    _dragging = true;
    // Remembers where on the thumb the press fell, so the thumb does not jump under the mouse when
    // the drag starts.
    _grab = f - g.thumbStart;
  } else if (f <= g.length - g.offset) {
    _pressedMax = true;
    _pos += _pageStep;
  } else if (f > g.length - g.arrow) {
    _pressedMax = true;
    _pos += _arrowStep;
  } else {
    return; // the second gap
  }
  // The steps above move the position without looking at the limits; this brings it back into
  // range.
  SetPos(_pos);
}

// The point is ignored, so a release outside the bar ends the drag as well.
void ScrollBar::OnLButtonUp(float, float) { _dragging = _pressedMin = _pressedMax = false; }

void ScrollBar::OnMouseMove(float x, float y) {
  if (!_dragging) return;
  const Geometry g = GetGeometry();
  if (g.length <= 2 * g.offset || _min >= _max) return;
  const float f = AxisOffset(x, y);
  // Solves the equation for thumbStart in GetGeometry for the position, and must change along with
  // it. With range 100, track 0.91, offset 0.045 and grab 0.1, a mouse at 0.5 gives 100 / 0.91 *
  // 0.355, about 39.
  SetPos((_max - _min) / (g.track - (g.thumb - g.natural)) * (f - _grab - g.offset));
}

void ScrollBar::SetAutoScroll(float speed, float delay, bool rewind) {
  _autoScrollSpeed = speed, _autoScrollRewind = rewind;
  // Returns before the delay is stored, so the last finite delay stays in force for later
  // restarts.
  if (!std::isfinite(delay)) {
    _autoScrollOn = false;
    return;
  }
  _autoScrollDelay = delay;
  _autoScrollOn = true;
  RestartAutoScroll();
}

void ScrollBar::RestartAutoScroll() {
  _autoScrollNext = int32_t(uint32_t(Glob().uiTime) + uint32_t(UiDelayMs(_autoScrollDelay)));
}

void ScrollBar::EnableAutoScroll(bool on) {
  // Switching on a scroll that is already on leaves its schedule alone, so repeated calls do not
  // postpone it.
  if (!_autoScrollOn || !on) RestartAutoScroll();
  _autoScrollOn = on;
}

void ScrollBar::UpdateAutoScroll() {
  if (!(_autoScrollSpeed > 0) || !_autoScrollOn) return;
  const int32_t now = Glob().uiTime;
  // The clock wraps: the unsigned difference read as signed is the time
  // from the scheduled step to now.
  const float e = float(int32_t(uint32_t(now) - uint32_t(_autoScrollNext))) * 0.001f;
  if (e < 0) {
    // While waiting, e + delay is the time since the restart, so the bar fades in over the first
    // second: with a delay of 5, 0.4 s after the restart gives 0.4. The maximum keeps a bar that
    // is already brighter from dimming.
    _autoScrollAlpha = std::clamp(std::max(_autoScrollAlpha, e + _autoScrollDelay), 0.0f, 1.0f);
    return;
  }
  if (_pos < _max - _page) {
    // The speed is the seconds taken per arrow step: speed 2 and 0.1 s move the bar by 0.05 steps.
    // The cap of 0.5 s limits the jump after a long pause between updates.
    _pos += std::min(e, 0.5f) / _autoScrollSpeed * _arrowStep;
    // Makes e the time since this step at the next update. At the end of the range it is no longer
    // renewed, so e then counts how long the bar has rested there.
    _autoScrollNext = now;
  } else if (_autoScrollRewind && e > _autoScrollDelay) {
    _autoScrollAlpha = std::clamp(_autoScrollDelay + 1 - e, 0.0f, 1.0f);
    // With a delay of 5 the bar fades out from 5 s to 6 s and goes back after 6.1 s, when it is
    // already invisible. The restart then fades it in again.
    if (e > _autoScrollDelay + 1.1f) {
      _pos = 0;
      RestartAutoScroll();
    }
  }
  SetPos(_pos);
}

void ScrollBar::Draw(UIViewport *viewport, float alpha, bool overlay) {
  // Comes before the geometry is taken, so the new position and fade show in this frame; it also
  // runs when there is no viewport.
  UpdateAutoScroll();
  if (!viewport) return;
  const PackedColor color = _color.ModAlpha(alpha * _autoScrollAlpha);
  const Geometry g = GetGeometry();
  if (_textured) DrawTextured(viewport, color, g);
  else DrawPlain(viewport, color, g, overlay);
}

void ScrollBar::DrawTextured(UIViewport *viewport, PackedColor color, const Geometry &g) {
  const float width = SbWidth2D(), height = SbHeight2D();
  // The pixel rectangle of the interval from..to along the axis, full
  // thickness.
  auto part = [&](float from, float to) {
    if (_horizontal) {
      // Both edges are rounded and then subtracted, so parts that share an edge meet on the same
      // pixel. On 1000 pixels, 0.1004 to 0.1108 gives 100 to 111, a width of 11, where rounding
      // the length alone would give 10.
      const float left = SbPixel(_x + from, width), right = SbPixel(_x + to, width);
      const float top = SbPixel(_y, height);
      return Rect2D(left, top, right - left, SbPixel(_y + _h, height) - top);
    }
    const float top = SbPixel(_y + from, height), bottom = SbPixel(_y + to, height);
    const float left = SbPixel(_x, width);
    return Rect2D(left, top, SbPixel(_x + _w, width) - left, bottom - top);
  };
  const Rect2D whole = part(0, g.length);
  // The eight numbers are u, v pairs in the order top left, top right, bottom left, bottom right.
  auto draw = [&](Texture *texture, const Rect2D &rect, const float uv[8]) {
    Draw2DParsExt pars;
    pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = color;
    pars.mip.texture = texture;
    pars.uTL = uv[0], pars.vTL = uv[1], pars.uTR = uv[2], pars.vTR = uv[3];
    pars.uBL = uv[4], pars.vBL = uv[5], pars.uBR = uv[6], pars.vBR = uv[7];
    viewport->DrawPictureExt(pars, rect, whole);
  };
  // The arrow textures point up: vertical bars turn the second arrow upside
  // down, horizontal bars turn both a quarter turn (left and right).
  static const float Plain[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  static const float UpsideDown[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  // v = 0, the top of the texture, lies at both left corners here and at both right corners in the
  // next table, which turns the arrow's tip to that side.
  static const float Left[8] = {1, 0, 1, 1, 0, 0, 0, 1};
  static const float Right[8] = {0, 1, 0, 0, 1, 1, 1, 0};
  Texture *first = _pressedMin ? _arrowFullTexture.GetRef() : _arrowEmptyTexture.GetRef();
  Texture *second = _pressedMax ? _arrowFullTexture.GetRef() : _arrowEmptyTexture.GetRef();
  draw(first, part(0, g.arrow), _horizontal ? Left : Plain);
  draw(second, part(g.length - g.arrow, g.length), _horizontal ? Right : UpsideDown);
  // Fills the track between the gaps and is drawn before the thumb, which must lie on top of it.
  draw(_borderTexture.GetRef(), part(g.offset, g.length - g.offset), Plain);
  if (_min < _max) draw(_thumbTexture.GetRef(), part(g.thumbStart, g.thumbStart + g.thumb), Plain);
}

void ScrollBar::DrawPlain(UIViewport *viewport, PackedColor color, const Geometry &g, bool overlay) {
  const float width = SbWidth2D(), height = SbHeight2D();
  const float x0 = SbPixel(_x, width), x3 = SbPixel(_x + _w, width);
  const float y0 = SbPixel(_y, height), y3 = SbPixel(_y + _h, height);
  auto line = [&](float ax, float ay, float bx, float by) {
    if (overlay) viewport->DrawLineUnclipped({ax, ay}, {bx, by}, color, color, 1);
    else viewport->DrawLine({ax, ay}, {bx, by}, color, color, 1);
  };
  UiDrawOutline(viewport, x0, y0, x3, y3, color, overlay);
  // When the two arrows would meet or overlap they are left out, and only the outline and the
  // thumb are drawn.
  if (!_horizontal && 2 * g.arrow < _h) {
    // On 800 x 600, a bar 20 pixels wide at (100, 50) has an arrow 12 pixels long, so q = 5, c =
    // 10, d = 3 and y1 = 62. The first arrow runs (105, 59) to (110, 53) to (115, 59), pointing
    // up.
    const float q = SbPixel(0.25f * _w, width), c = SbPixel(0.5f * _w, width);
    const float d = SbPixel(0.25f * g.arrow, height);
    const float y1 = SbPixel(_y + g.arrow, height), y2 = SbPixel(_y + _h - g.arrow, height);
    line(x0, y1, x3, y1);
    line(x0, y2, x3, y2);
    line(x0 + q, y1 - d, x0 + c, y0 + d);
    line(x0 + c, y0 + d, x3 - q, y1 - d);
    line(x0 + q, y2 + d, x0 + c, y3 - d);
    line(x0 + c, y3 - d, x3 - q, y2 + d);
  } else if (_horizontal && 2 * g.arrow < _w) {
    // The vertical figure turned a quarter turn: with q, c from the height
    // and d from the arrow length in pixels, x1 = x + a and x2 = x + w - a,
    // the first arrow runs (x1 - d, y0 + q) to (x0 + d, y0 + c) to
    // (x1 - d, y3 - q), pointing left, and the second (x2 + d, y0 + q) to
    // (x3 - d, y0 + c) to (x2 + d, y3 - q), pointing right.
    const float q = SbPixel(0.25f * _h, height), c = SbPixel(0.5f * _h, height);
    const float d = SbPixel(0.25f * g.arrow, width);
    const float x1 = SbPixel(_x + g.arrow, width), x2 = SbPixel(_x + _w - g.arrow, width);
    line(x1, y0, x1, y3);
    line(x2, y0, x2, y3);
    line(x1 - d, y0 + q, x0 + d, y0 + c);
    line(x0 + d, y0 + c, x1 - d, y3 - q);
    line(x2 + d, y0 + q, x3 - d, y0 + c);
    line(x3 - d, y0 + c, x2 + d, y3 - q);
  }
  if (_min < _max) {
    float left, top, right, bottom;
    if (_horizontal) {
      left = SbPixel(_x + g.thumbStart, width), right = SbPixel(_x + g.thumbStart + g.thumb, width);
      top = y0, bottom = y3;
    } else {
      top = SbPixel(_y + g.thumbStart, height), bottom = SbPixel(_y + g.thumbStart + g.thumb, height);
      left = x0, right = x3;
    }
    // Two pixels inward on each side, so the thumb's outline stays apart from the bar's own.
    UiDrawOutline(viewport, left + 2, top + 2, right - 2, bottom - 2, color, overlay);
  }
}
