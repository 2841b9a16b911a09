// Screen fills and fades, the mirrored background picture, and the drawing
// helpers of 3D viewports: textured rectangles, thick lines and text, all
// ending in Draw3DTexturedPoly.
#include <algorithm>
#include <cmath>
#include <string>

#include "El/Evaluator/coreUnicode.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {
constexpr uint32_t FillSpec = 0x82108;
constexpr uint32_t MirroredSpec = 0x8C108;
// This value and Text3DSpec are OR-ed into the caller's flags, so a caller can add bits but not
// clear these. FillSpec and MirroredSpec are used alone as the whole spec.
constexpr uint32_t ThickLineSpec = 0x8C110;
constexpr uint32_t Text3DSpec = 0x108C108;

// Asks the texture bank for the wanted level and passes on the level it reports in use, which may
// differ. Without a bank the texture goes through at level 0, so the drawing calls still run.
MipInfo UseMip(Engine &engine, Texture *texture, int level, int top) {
  AbstractTextBank *bank = engine.TextBank();
  if (!bank) return MipInfo{texture, 0};
  return MipInfo{texture, bank->UseMipmap(texture, level, top, 100).levelInUse};
}

TLVertex2D Vertex(float x, float y, PackedColor color, float u, float v) {
  TLVertex2D vertex;
  vertex.x = x, vertex.y = y, vertex.color = color, vertex.u = u, vertex.v = v;
  return vertex;
}
} // namespace

void Engine::FillScreen(PackedColor color) {
  Draw2DPars pars;
  pars.mip = UseMip(*this, nullptr, 0, 0);
  pars.SetColor(color);
  pars.spec = FillSpec;
  // The fill is sized by Width() and Height() and drawn with Draw2DPixel, not in the Width2D() by
  // Height2D() area that the mirrored picture is scaled to.
  Draw2DPixel(pars, Rect2D{0, 0, float(Width()), float(Height())}, Rect2DClipPositive);
}

void Engine::FadeScreen(PackedColor color, float alpha) {
  // Clamped before the shift because larger values would lose their top bits: alpha 1.01 rounds to
  // 258, and 258 << 24 keeps only 2, nearly transparent. The result replaces the colour's own
  // alpha, so 0.2 gives 51 whatever the colour held. An alpha that rounds to 0 draws nothing.
  const int a = std::clamp(RoundToInt(alpha * 255.0f), 0, 255);
  if (a <= 0) return;
  FillScreen(PackedColor((color.Value() & 0x00FFFFFFu) | uint32_t(a) << 24));
}

void Engine::DrawMirroredPicture(Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip) {
  const float aw = float(Width2D()), ah = float(Height2D());
  float su = 1, sv = 1;
  if (texture) {
    // Scales the texture so that the full area always spans 1600 by 1200 texels, whatever its
    // resolution. With an area 800 wide, a texture 512 wide and a rectangle 800 wide, su is 1600 /
    // (800 * 512) and hw is 400, so u is 1.5625: 800 texels across each half.
    su = 1600.0f / (aw * float(texture->Width(0)));
    sv = 1200.0f / (ah * float(texture->Height(0)));
  }
  const float hw = rect.w / 2, hh = rect.h / 2, u = su * hw, v = sv * hh;
  Draw2DPars pars;
  pars.mip = UseMip(*this, texture, 0, 0);
  pars.SetColor(color);
  pars.spec = MirroredSpec;
  struct Quarter {
    float dx, dy, u0, u1, v0, v1;
  };
  // Texture coordinates are 0 at the outer edges and reach u and v at the centre lines. The right
  // quarters swap u0 and u1 and the lower ones swap v0 and v1, so neighbours have equal
  // coordinates along their shared edge and the picture mirrors there without a jump.
  const Quarter quarters[] = {{0, 0, 0, u, 0, v}, {hw, 0, u, 0, 0, v}, {0, hh, 0, u, v, 0}, {hw, hh, u, 0, v, 0}};
  for (const Quarter &q : quarters) {
    pars.uBeg = q.u0, pars.uEnd = q.u1, pars.vBeg = q.v0, pars.vEnd = q.v1;
    Draw2D(pars, Rect2D{rect.x + q.dx, rect.y + q.dy, hw, hh}, clip);
  }
}

void Engine::DrawMirroredPictureScreen(Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip) {
  // The rectangle and the clip must be converted together, or the clip would cut the picture in
  // different coordinates.
  DrawMirroredPicture(texture, color, UnoffsetRect2D(rect), UnoffsetRect2D(clip));
}

void Engine::DrawPicture3D(void *viewport, const Draw2DPars &pars, const Rect2D &rect, const Rect2D &clip,
                           int32_t extra) {
  // The corners run around the outline: top left, top right, bottom right, bottom left. Listing
  // the bottom corners left to right instead would make the quad cross itself.
  const TLVertex2D vertices[4] = {
      Vertex(rect.x, rect.y, pars.colorTL, pars.uBeg, pars.vBeg),
      Vertex(rect.x + rect.w, rect.y, pars.colorTR, pars.uEnd, pars.vBeg),
      Vertex(rect.x + rect.w, rect.y + rect.h, pars.colorBR, pars.uEnd, pars.vEnd),
      Vertex(rect.x, rect.y + rect.h, pars.colorBL, pars.uBeg, pars.vEnd),
  };
  Draw3DTexturedPoly(viewport, pars.mip, vertices, 4, clip, pars.spec, &DefaultTLMaterial(), extra);
}

void Engine::DrawMirroredPicture3D(void *viewport, Texture *texture, PackedColor color, const Rect2D &rect,
                                   const Rect2D &clip, int32_t extra) {
  float su = 1, sv = 1;
  if (texture) {
    // Canvas coordinates already run from 0 to 1 across the width, so there is no division by the
    // area's size as in DrawMirroredPicture. A half width of 0.5 with a texture 512 wide again
    // gives u = 1.5625.
    su = 1600.0f / float(texture->Width(0));
    sv = 1200.0f / float(texture->Height(0));
  }
  const float hw = rect.w / 2, hh = rect.h / 2, u = su * hw, v = sv * hh;
  Draw2DPars pars;
  pars.mip = UseMip(*this, texture, 0, 0);
  pars.SetColor(color);
  pars.spec = MirroredSpec;
  struct Quarter {
    float dx, dy, u0, u1, v0, v1;
  };
  const Quarter quarters[] = {{0, 0, 0, u, 0, v}, {hw, 0, u, 0, 0, v}, {0, hh, 0, u, v, 0}, {hw, hh, u, 0, v, 0}};
  for (const Quarter &q : quarters) {
    pars.uBeg = q.u0, pars.uEnd = q.u1, pars.vBeg = q.v0, pars.vEnd = q.v1;
    DrawPicture3D(viewport, pars, Rect2D{rect.x + q.dx, rect.y + q.dy, hw, hh}, clip, extra);
  }
}

void Engine::DrawThickLine3D(void *viewport, const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip,
                             float width, uint32_t flags, int32_t extra) {
  // The distance from the line to each long side of the quad, in canvas units. With width 1 and
  // Width2D() 800 it is 0.0025, so the quad is 0.005 across.
  const float e = 2 * width / float(Width2D());
  const float dx = line.x1 - line.x0, dy = line.y1 - line.y0;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction: its quad has no area.
  const float nx = length > 0 ? dy * e / length : 0, ny = length > 0 ? -dx * e / length : 0;
  // (nx, ny) is the line's direction turned a quarter and scaled to e, which keeps the thickness
  // the same at any angle. For a line from (0, 0) to (1, 0) it is (0, -e). Texture u runs along
  // the line and v across it, and each end's two vertices share that end's colour.
  const TLVertex2D vertices[4] = {
      Vertex(line.x0 - nx, line.y0 - ny, c0, 0, 0),
      Vertex(line.x0 + nx, line.y0 + ny, c0, 0, 1),
      Vertex(line.x1 + nx, line.y1 + ny, c1, 1, 1),
      Vertex(line.x1 - nx, line.y1 - ny, c1, 1, 0),
  };
  MipInfo mip = UseMip(*this, PreloadedTextures::Get(PreloadedTextures::LineIndex), 1, 1);
  Draw3DTexturedPoly(viewport, mip, vertices, 4, clip, flags | ThickLineSpec, &DefaultTLMaterial(), extra);
}

// Each line becomes a separate quad with its own two colours; the ends are not joined to one
// another. A count of zero or less draws nothing.
void Engine::DrawThickLines3D(void *viewport, const Line2DItem *lines, int count, const Rect2D &clip, float width,
                              uint32_t flags, int32_t extra) {
  for (int i = 0; i < count; ++i)
    DrawThickLine3D(viewport, Line2D{lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1}, lines[i].color0,
                    lines[i].color1, clip, width, flags, extra);
}

namespace {
// The glyph quads of a text in a 3D viewport. The pen starts at the origin;
// one font pixel of advance moves it by `across`, one font pixel of cell
// height spans `down`. Exact text rounds the space width and the spacing to
// whole font pixels.
void DrawViewportGlyphs(Engine &engine, void *viewport, Point2DFloat pen, Point2DFloat across, Point2DFloat down,
                        bool exact, const TextDrawAttr &attr, const FontWithSize &f, const std::u16string &wide,
                        const Rect2D &clip, int32_t extra) {
  const TextMetrics m = MeasureTextMetrics(attr, f, exact, 1.0f);
  const float spaceAdvance = m.spaceWidth, spacing = m.spacing;
  // Moves the pen in both axes, so text along a slanted direction stays on its line. The pen is
  // this function's own copy; the caller's point does not change.
  auto advance = [&](float pixels) {
    pen.x += across.x * pixels;
    pen.y += across.y * pixels;
  };
  const TLMaterial *material = attr.material ? attr.material : &DefaultTLMaterial();
  for (char16_t c : wide) {
    // Composed characters are not drawn in 3D: only the spacing.
    if (attr.font->GetLangID() == ComposedCharLanguage && c > 127) {
      advance(spacing);
      continue;
    }
    const CharInfo *g = f.FindChar(int32_t(c));
    // A character the font lacks leaves the same gap as a space. 160 is the no-break space.
    if (!g || c == 32 || c == 160) {
      advance(spaceAdvance + spacing);
      continue;
    }
    MipInfo mip = UseMip(engine, g->page.GetRef(), 0, 0);
    if (mip.level < 0) continue;
    Texture *page = g->page.GetRef();
    // A glyph without a page divides by 1 instead of reading a null texture. Otherwise the cell
    // becomes fractions of the page: x 64 and width 16 on a page 256 wide give u from 0.25 to
    // 0.3125.
    const float pw = page ? float(page->Width(0)) : 1.0f, ph = page ? float(page->Height(0)) : 1.0f;
    // The cell's two edges as vectors. The corners are sums of them, so directions that are not
    // perpendicular shear the glyph into a parallelogram.
    const Point2DFloat w{across.x * float(g->w), across.y * float(g->w)};
    const Point2DFloat h{down.x * float(g->h), down.y * float(g->h)};
    const float u0 = float(g->x) / pw, u1 = float(g->x + g->w) / pw;
    const float v0 = float(g->y) / ph, v1 = float(g->y + g->h) / ph;
    const TLVertex2D vertices[4] = {Vertex(pen.x, pen.y, attr.color, u0, v0),
                                    Vertex(pen.x + w.x, pen.y + w.y, attr.color, u1, v0),
                                    Vertex(pen.x + w.x + h.x, pen.y + w.y + h.y, attr.color, u1, v1),
                                    Vertex(pen.x + h.x, pen.y + h.y, attr.color, u0, v1)};
    engine.Draw3DTexturedPoly(viewport, mip, vertices, 4, clip, attr.flags | Text3DSpec, material, extra);
    // The pen moves by kw, not by the drawn cell width w, so a cell may be wider or narrower than
    // its advance. Fixed-width text moves every drawn glyph by the font's largest width instead.
    advance(float(attr.fixedWidth ? f.MaxWidth() : g->kw) + spacing);
  }
}
} // namespace

void Engine::DrawText3DViewport(void *viewport, float x, float y, const TextDrawAttr &attr, const char *text,
                                const Rect2D &clip, int32_t extra) {
  if (!text || !*text || !attr.font || attr.font->Sizes() == 0) return;
  const std::u16string wide = CoreUnicode::Utf8ToUtf16(text);
  bool exact;
  float sy, sx;
  FontWithSize *f = SelectFontHeight(attr, text, exact, sy, sx);
  if (!f) return;
  // Pixel for pixel, one font pixel is one pixel of a 4:3 area of the 2D
  // area's width; otherwise the size decides.
  float across, down;
  if (exact) {
    across = 1.0f / float(Width2D());
    // One unit down is 0.75 of a unit across on the canvas, so the 4/3 makes a font pixel square:
    // at Width2D() 800, across is 0.00125 and down 0.0016667, which times 0.75 is 0.00125 again.
    down = 1.3333334f / float(Width2D());
  } else {
    across = attr.size / float(f->Height());
    down = 0.75f * across;
  }
  DrawViewportGlyphs(*this, viewport, Point2DFloat{x, y}, Point2DFloat{across, 0}, Point2DFloat{0, down}, exact, attr,
                     *f, wide, clip, extra);
}

// Here the two vectors, not a pixel-exact choice, set the scale: with a chosen height of 48 and
// right = (0.096, 0), one font pixel moves the pen by 0.002.
void Engine::DrawText3DDir(void *viewport, float x, float y, Point2DFloat right, Point2DFloat down,
                           const TextDrawAttr &attr, const char *text, const Rect2D &clip, int32_t extra) {
  if (!text || !*text || !attr.font || attr.font->Sizes() == 0) return;
  const std::u16string wide = CoreUnicode::Utf8ToUtf16(text);
  // The height nearest 48 pixels; right and down span one such height.
  FontWithSize *f = attr.font->SelectSize(48);
  // Both vectors are divided by the height next, so a height of zero must end here.
  if (f->Height() <= 0) return;
  const float perPixel = 1.0f / float(f->Height());
  DrawViewportGlyphs(*this, viewport, Point2DFloat{x, y}, Point2DFloat{right.x * perPixel, right.y * perPixel},
                     Point2DFloat{down.x * perPixel, down.y * perPixel}, false, attr, *f, wide, clip, extra);
}
