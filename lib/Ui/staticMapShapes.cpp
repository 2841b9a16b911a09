// The single things a map draws on itself: lines, arrows, ellipses,
// rectangles, icons with labels, symbols, place names and spot heights.
// Lines, pictures and polygons go to the engine in pixels of the 2D area,
// clipped to the control; texts go to the 2D viewport in UI units.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/staticMap.hpp"

namespace {

// One full turn in radians; EllipseRim divides it evenly among its points.
constexpr float MapShapeTwoPi = 6.2831853f;

Vertex2DPixel MapShapeVertex(float x, float y, PackedColor color, float u = 0, float v = 0) {
  Vertex2DPixel vertex;
  vertex.x = x, vertex.y = y, vertex.u = u, vertex.v = v, vertex.color = color;
  return vertex;
}

// The width comes back in the units of the 2D viewport, and 0 when there is no viewport. A string
// without data is measured as an empty one, because the viewport takes a plain character pointer.
float MapShapeTextWidth(const TextDrawAttr &attr, const RString &text) {
  UIViewport *viewport = GetUIViewport2D();
  return viewport ? viewport->GetTextWidth(attr, text.Data() ? text.Data() : "") : 0.0f;
}

// The colour with its alpha byte times the factor, rounded down.
PackedColor MapShapeFade(PackedColor color, float factor) {
  // Full alpha 255 times 0.5 is 127.5 and becomes 127. The clamp to 0..255 comes before the cast,
  // so a large factor cannot spill out of the top byte.
  const float alpha = std::floor(float(color.Value() >> 24) * factor);
  return PackedColor((color.Value() & 0xFFFFFFu) | uint32_t(std::min(std::max(alpha, 0.0f), 255.0f)) << 24);
}

// Rectangles that merely touch count as meeting, so a line of zero width on the border is still
// drawn. A NaN coordinate fails the comparisons and counts as not meeting.
bool MapShapeRectsMeet(float x, float y, float w, float h, const Rect2D &clip) {
  return x + w >= clip.x && x <= clip.x + clip.w && y + h >= clip.y && y <= clip.y + clip.h;
}

} // namespace

// ---- helpers ----

MipInfo CStaticMap::PictureMip(Texture *texture) {
  MipInfo mip;
  mip.texture = texture;
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  // Without a texture or a text bank the mip keeps its default level, so callers can pass a null
  // texture for a plain colour.
  if (texture && bank) mip.level = bank->UseMipmap(texture, 0, 0, 100).levelInUse;
  return mip;
}

TextDrawAttr CStaticMap::LabelAttr(Font *font, float size) {
  TextDrawAttr attr;
  attr.font = font;
  attr.size = size;
  return attr;
}

// The distance becomes a fraction of the world, then of the map's width on the screen, then
// pixels. With a world of 10000 m, _wWorld 2 and _wScreen 1000, 100 m give 0.01 * 2 * 1000 = 20
// pixels. A world without size gives 0 instead of dividing by it.
float CStaticMap::MetresToPixelsX(float metres) const {
  const float size = WorldSize();
  return size > 0 ? metres / size * _wWorld * _wScreen : 0.0f;
}

// Height has its own scale, so equal distances along the two axes may differ in pixels.
float CStaticMap::MetresToPixelsY(float metres) const {
  const float size = WorldSize();
  return size > 0 ? metres / size * _hWorld * _hScreen : 0.0f;
}

bool CStaticMap::CircleVisible(float x, float y, float radius) const {
  // Written as a negated comparison so that a NaN radius is refused as well as a negative one.
  if (!(radius >= 0) || !std::isfinite(x) || !std::isfinite(y)) return false;
  // The test uses the square around the circle, so a circle just off a corner of the clip
  // rectangle may pass; the engine's clipping deals with that.
  return MapShapeRectsMeet(x - radius, y - radius, 2 * radius, 2 * radius, _clipRect);
}

// ---- lines ----

void CStaticMap::DrawLineScreen(float x0, float y0, float x1, float y1, PackedColor color) {
  if (!GEngine || WorldSize() <= 0) return;
  // The arguments are fractions of the screen; the engine and _clipRect work in pixels.
  const Line2D line{x0 * _wScreen, y0 * _hScreen, x1 * _wScreen, y1 * _hScreen};
  GEngine->DrawLine(line, color, color, _clipRect);
}

void CStaticMap::DrawLine(const Vector3P &from, const Vector3P &to, PackedColor color) {
  const Point2DFloat a = WorldToScreen(from), b = WorldToScreen(to);
  DrawLineScreen(a.x, a.y, b.x, b.y, color);
}

void CStaticMap::DrawArrow(const Vector3P &from, const Vector3P &to, PackedColor color) {
  if (!GEngine || WorldSize() <= 0) return;
  const Point2DFloat a = WorldToScreen(from), b = WorldToScreen(to);
  const float x0 = a.x * _wScreen, y0 = a.y * _hScreen, x1 = b.x * _wScreen, y1 = b.y * _hScreen;
  GEngine->DrawLine(Line2D{x0, y0, x1, y1}, color, color, _clipRect);
  const float length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
  // With both ends on one pixel position the direction is undefined, so the head is left out and
  // the division below never sees zero.
  if (!(length > 0) || !std::isfinite(length)) return;
  const float dx = (x1 - x0) / length, dy = (y1 - y0) / length;
  const float nx = -dy, ny = dx;
  // The head has a fixed size in pixels at every zoom: 12 back along the shaft and 6 to each side.
  // An arrow from (0, 0) to (100, 0) has its base at (88, 0) and barbs ending at (88, 6) and (88,
  // -6).
  const float bx = x1 - 12 * dx, by = y1 - 12 * dy;
  GEngine->DrawLine(Line2D{x1, y1, bx + 6 * nx, by + 6 * ny}, color, color, _clipRect);
  GEngine->DrawLine(Line2D{x1, y1, bx - 6 * nx, by - 6 * ny}, color, color, _clipRect);
}

// ---- ellipses and rectangles ----

int CStaticMap::EllipseRim(const Vector3P &position, float a, float b, float angle, AutoArray<Point2DFloat> &rim,
                           bool evenCount) const {
  // Cleared before the checks, so a refused ellipse leaves an empty rim to go with the returned 0.
  rim.Clear();
  if (WorldSize() <= 0) return 0;
  const float rx = MetresToPixelsX(a), ry = MetresToPixelsY(b);
  // A radius that is not finite (a script's size) draws nothing.
  const double count = double(rx) * 1.2566371 + 0.5;
  // This must precede the conversion to int, which is undefined for NaN or infinity. The
  // horizontal radius is covered through count.
  if (!std::isfinite(count) || !std::isfinite(ry) || !std::isfinite(angle)) return 0;
  // The number of points follows the horizontal radius only: 100 pixels give 125.66 + 0.5, rounded
  // to 126, or sides of about 5 pixels on a circle. The limits keep tiny ellipses round enough and
  // huge ones affordable.
  int n = int(std::nearbyint(std::min(std::max(count, 6.0), 720.0)));
  // A dashed outline draws every second side. With 7 points, sides 0, 2, 4 and 6 would be drawn
  // and the last would run into the first; an even count keeps the gap. The upper limit 720 is
  // already even.
  if (evenCount && (n & 1)) ++n;
  const Point2DFloat center = WorldToScreen(position);
  const float cx = center.x * _wScreen, cy = center.y * _hScreen;
  // The larger radius encloses the ellipse at any angle, so the test needs no rotation.
  if (!CircleVisible(cx, cy, std::max(std::fabs(rx), std::fabs(ry)))) return 0;
  const float c = std::cos(angle), s = std::sin(angle);
  rim.Realloc(n);
  for (int i = 0; i < n; ++i) {
    const float t = MapShapeTwoPi * float(i) / float(n);
    const float lx = rx * std::sin(t), ly = ry * std::cos(t); // ly points up the screen
    // The first point is the top one, (cx, cy - ry) at angle 0, and the rest follow clockwise. The
    // minus before the bracket turns the upward local axis into downward pixels, so a positive
    // angle, in radians, also turns the shape clockwise.
    rim.Add(Point2DFloat(cx + lx * c + ly * s, cy - (-lx * s + ly * c)));
  }
  return n;
}

void CStaticMap::DrawEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color, bool dash) {
  if (!GEngine) return;
  AutoArray<Point2DFloat> rim;
  const int n = EllipseRim(position, a, b, angle, rim, dash);
  // An ellipse that was refused gives n = 0, so the loop and its remainder by n are never entered.
  for (int i = 0; i < n; i += dash ? 2 : 1) {
    const Point2DFloat &p = rim[i], &q = rim[(i + 1) % n];
    GEngine->DrawLine(Line2D{p.x, p.y, q.x, q.y}, color, color, _clipRect);
  }
}

bool CStaticMap::RectangleCorners(const Vector3P &position, float a, float b, float angle,
                                  Point2DFloat (&corners)[4]) const {
  if (WorldSize() <= 0) return false;
  const Point2DFloat center = WorldToScreen(position);
  const float cx = center.x * _wScreen, cy = center.y * _hScreen;
  const float rx = MetresToPixelsX(a), ry = MetresToPixelsY(b);
  // Half the diagonal encloses the rectangle at any angle. Sizes that are not finite make this
  // radius infinite or NaN, which CircleVisible refuses, so they need no check of their own.
  if (!CircleVisible(cx, cy, std::sqrt(rx * rx + ry * ry)) || !std::isfinite(angle)) return false;
  const float c = std::cos(angle), s = std::sin(angle);
  // The corners go clockwise from the top left with y pointing up, and are rotated as the points
  // of EllipseRim are. Both the outline and the filled quad rely on this order around the shape.
  const float local[4][2] = {{-rx, ry}, {rx, ry}, {rx, -ry}, {-rx, -ry}};
  for (int i = 0; i < 4; ++i) {
    const float lx = local[i][0], ly = local[i][1];
    corners[i] = Point2DFloat(cx + lx * c + ly * s, cy - (-lx * s + ly * c));
  }
  return true;
}

void CStaticMap::DrawRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color) {
  Point2DFloat corners[4];
  if (!GEngine || !RectangleCorners(position, a, b, angle, corners)) return;
  for (int i = 0; i < 4; ++i) {
    const Point2DFloat &p = corners[i], &q = corners[(i + 1) % 4];
    GEngine->DrawLine(Line2D{p.x, p.y, q.x, q.y}, color, color, _clipRect);
  }
}

void CStaticMap::DrawFilled(const Point2DFloat *points, int n, const Point2DFloat *center, PackedColor color,
                            Texture *texture) {
  if (!GEngine || n < 3) return;
  // Halved alpha lets the map show through a plain fill; a textured fill keeps the colour as
  // given.
  if (!texture) color = MapShapeFade(color, 0.5f);
  // A texture repeats one texel per pixel from the world's top-left corner
  // on the screen, so the pattern moves with the map.
  const Rect &at = GetPosition();
  const float originX = (at.x + _offsetX) * _wScreen, originY = (at.y + _offsetY) * _hScreen;
  // At least 1, because the sizes divide the texture coordinates. With a width of 16, a point 32
  // pixels right of the origin gets u = 2.
  const float tw = texture ? float(std::max(texture->Width(0), 1)) : 1.0f;
  const float th = texture ? float(std::max(texture->Height(0), 1)) : 1.0f;
  auto vertex = [&](Point2DFloat p) { return MapShapeVertex(p.x, p.y, color, (p.x - originX) / tw, (p.y - originY) / th); };
  const MipInfo mip = PictureMip(texture);
  // No centre means a rectangle, and exactly four points are read whatever n says, so a caller
  // without a centre must pass four.
  if (!center) {
    const Vertex2DPixel quad[4] = {vertex(points[0]), vertex(points[1]), vertex(points[2]), vertex(points[3])};
    GEngine->DrawPoly(mip, quad, 4, _clipRect, 0);
    return;
  }
  // Each triangle joins the centre to two neighbouring rim points; the remainder closes the fan
  // from the last point to the first.
  for (int i = 0; i < n; ++i) {
    const Vertex2DPixel fan[3] = {vertex(*center), vertex(points[i]), vertex(points[(i + 1) % n])};
    GEngine->DrawPoly(mip, fan, 3, _clipRect, 0);
  }
}

void CStaticMap::FillEllipse(const Vector3P &position, float a, float b, float angle, PackedColor color,
                             Texture *texture) {
  AutoArray<Point2DFloat> rim;
  const int n = EllipseRim(position, a, b, angle, rim, false);
  if (n == 0) return;
  // Computed as in EllipseRim, so the fan's centre agrees with its rim.
  const Point2DFloat center = WorldToScreen(position);
  const Point2DFloat pixel(center.x * _wScreen, center.y * _hScreen);
  DrawFilled(rim.Data(), n, &pixel, color, texture);
}

void CStaticMap::FillRectangle(const Vector3P &position, float a, float b, float angle, PackedColor color,
                               Texture *texture) {
  Point2DFloat corners[4];
  if (!RectangleCorners(position, a, b, angle, corners)) return;
  DrawFilled(corners, 4, nullptr, color, texture);
}

// ---- icons and labels ----

void CStaticMap::DrawIcon(Texture *texture, PackedColor color, float x, float y, float w, float h, float angle,
                          const RString &text, bool shadow, Font *font, float textSize) {
  if (!GEngine || WorldSize() <= 0) return;
  // A null font and a negative text size each stand for the place-name default, independently of
  // one another.
  if (!font) font = _fonts[MapFontNames].font;
  if (textSize < 0) textSize = _fonts[MapFontNames].size;
  // The label grows with the zoom between half and all of its size. For 0.04, _wWorld 5 gives
  // 0.01, raised to 0.02; 15 gives 0.03; 40 gives 0.08, cut to 0.04.
  const float f = std::min(std::max(textSize * _wWorld * 0.05f, textSize / 2), textSize);
  const float shadowX = 0.03f * f, shadowY = 0.04f * f;
  // Only the alpha byte is kept, so the shadow is black at four fifths of the icon's opacity.
  const PackedColor shadowColor = PackedColor(MapShapeFade(color, 0.8f).Value() & 0xFF000000u);
  // The icon's size in screen units and in pixels.
  const float wu = w / 640, hu = h / 480;
  const float wp = wu * _wScreen, hp = hu * _hScreen;
  const float cx = x * _wScreen, cy = y * _hScreen;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(wp) || !std::isfinite(hp) || !std::isfinite(angle))
    return;
  const MipInfo mip = PictureMip(texture);
  float textX;
  if (angle == 0) {
    // Tested before snapping, since the clamp in snap would move a very distant icon. The second
    // test below covers the rectangle really drawn.
    if (!MapShapeRectsMeet(cx - wp / 2, cy - hp / 2, wp, hp, _clipRect)) return;
    // Snapped to whole pixels; an icon far larger than the screen is
    // clipped anyway, so its edges are kept where rounding is exact.
    auto snap = [](float v) { return ControlRound(std::min(std::max(v, -1e6f), 1e6f)); };
    const float left = snap(cx - wp / 2), top = snap(cy - hp / 2);
    // Width and height are differences of snapped edges, so all four edges lie on whole pixels.
    const float width = snap(cx + wp / 2) - left, height = snap(cy + hp / 2) - top;
    if (!MapShapeRectsMeet(left, top, width, height, _clipRect)) return;
    Draw2DPars pars;
    pars.mip = mip;
    // The shadow goes first so that the icon covers it.
    if (shadow) {
      pars.SetColor(shadowColor);
      GEngine->Draw2D(pars, Rect2D(left + ControlRound(shadowX * _wScreen), top + ControlRound(shadowY * _hScreen),
                                   width, height),
                      _clipRect);
    }
    pars.SetColor(color);
    GEngine->Draw2D(pars, Rect2D(left, top, width, height), _clipRect);
    textX = x + wu / 2;
  } else {
    if (!CircleVisible(cx, cy, std::sqrt(wp * wp + hp * hp) / 2)) return;
    const float c = std::cos(angle), s = std::sin(angle);
    // Each row holds x, y, u and v of a corner, clockwise from the top left, with y pointing down.
    const float local[4][4] = {{-wp / 2, -hp / 2, 0, 0}, {wp / 2, -hp / 2, 1, 0}, {wp / 2, hp / 2, 1, 1},
                               {-wp / 2, hp / 2, 0, 1}};
    auto quad = [&](float dx, float dy, PackedColor tint) {
      Vertex2DPixel corners[4];
      for (int i = 0; i < 4; ++i) {
        const float lx = local[i][0], ly = local[i][1];
        corners[i] = MapShapeVertex(cx + dx + lx * c - ly * s, cy + dy + lx * s + ly * c, tint, local[i][2], local[i][3]);
      }
      GEngine->DrawPoly(mip, corners, 4, _clipRect, 0);
    };
    if (shadow) quad(shadowX * _wScreen, shadowY * _hScreen, shadowColor);
    quad(0, 0, color);
    textX = x + (std::fabs(c) * wu + std::fabs(s) * hu) / 2;
  }
  // The returns above also skip the label: an icon wholly outside the clip rectangle shows no
  // text, even if the text would reach inside.
  if (text.GetLength() == 0) return;
  UIViewport *viewport = GetUIViewport2D();
  if (!viewport) return;
  const Rect &at = GetPosition();
  // Texts are clipped to the control in UI units, not to _clipRect, which is in pixels.
  const Rect2D clip(at.x, at.y, at.w, at.h);
  const TextDrawAttr attr = LabelAttr(font, f);
  if (shadow) viewport->DrawText(Point2DFloat(textX + shadowX, y - f / 2 + shadowY), clip, attr, shadowColor, text.Data());
  viewport->DrawText(Point2DFloat(textX, y - f / 2), clip, attr, color, text.Data());
}

void CStaticMap::DrawIconAt(Texture *texture, PackedColor color, const Vector3P &position, float w, float h,
                            float angle, const RString &text, bool shadow, Font *font, float textSize) {
  const Point2DFloat at = WorldToScreen(position);
  DrawIcon(texture, color, at.x, at.y, w, h, angle, text, shadow, font, textSize);
}

void CStaticMap::DrawSymbol(const Symbol &symbol, const Vector3P &position) {
  // With size 24 and limits 0.25 and 1, _wWorld 10 gives a factor of 0.5 and a size of 12, while
  // 40 gives 2, cut to 1, and a size of 24.
  const float size = symbol.size * std::min(std::max(_wWorld * 0.05f, symbol.coefMin), symbol.coefMax);
  DrawIconAt(symbol.icon, symbol.color, position, size, size, 0, RString(), false, nullptr, -1);
}

void CStaticMap::DrawName(const Vector3P &position, const RString &text, Font *font, float textSize,
                          PackedColor color) {
  UIViewport *viewport = GetUIViewport2D();
  if (!viewport || WorldSize() <= 0 || text.GetLength() == 0) return;
  // Names may grow to twice their size, where the labels in DrawIcon stop at the size itself.
  const float s = std::min(std::max(textSize * _wWorld * 0.05f, textSize / 2), 2 * textSize);
  const Point2DFloat at = WorldToScreen(position);
  const TextDrawAttr attr = LabelAttr(font, s);
  const float width = MapShapeTextWidth(attr, text);
  const Rect &control = GetPosition();
  const float top = at.y - s / 2;
  // The name starts at the point and is centred on it vertically. The negated test also drops
  // positions that are NaN.
  if (!(at.x + width >= control.x && at.x <= control.x + control.w && top + s >= control.y &&
        top <= control.y + control.h))
    return;
  viewport->DrawText(Point2DFloat(at.x, top), Rect2D(control.x, control.y, control.w, control.h), attr, color,
                     text.Data());
}

void CStaticMap::DrawHeightMark(const Vector3P &position, float value) {
  UIViewport *viewport = GetUIViewport2D();
  if (!viewport || !GEngine || WorldSize() <= 0) return;
  char text[64];
  // Rounded to a whole number, 12.6 becoming "13". Even the largest float takes 39 digits, so the
  // buffer holds any value.
  std::snprintf(text, sizeof text, "%.0f", double(value));
  const MapFont &font = _fonts[MapFontLevel];
  const TextDrawAttr attr = LabelAttr(font.font, font.size);
  const Point2DFloat at = WorldToScreen(position);
  // The small shift keeps the number clear of the square drawn around the point.
  const float x = at.x + 0.005f, top = at.y - font.size / 2;
  const float width = MapShapeTextWidth(attr, RString(text));
  const Rect &control = GetPosition();
  // Leaving here skips the square as well, so a mark is drawn as a whole or not at all.
  if (!(x + width >= control.x && x <= control.x + control.w && top + font.size >= control.y &&
        top <= control.y + control.h))
    return;
  viewport->DrawText(Point2DFloat(x, top), Rect2D(control.x, control.y, control.w, control.h), attr,
                     _colors[MapColorLevels], text);
  // A square of one-pixel lines two pixels around the point.
  const float px = ControlRound(at.x * _wScreen), py = ControlRound(at.y * _hScreen);
  const PackedColor color = _colors[MapColorCountlines];
  const float corners[4][2] = {{px - 2, py - 2}, {px + 2, py - 2}, {px + 2, py + 2}, {px - 2, py + 2}};
  for (int i = 0; i < 4; ++i) {
    const float *p = corners[i], *q = corners[(i + 1) % 4];
    GEngine->DrawLine(Line2D{p[0], p[1], q[0], q[1]}, color, color, _clipRect);
  }
}
