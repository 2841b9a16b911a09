// Text and textured quads placed in the world: each glyph is one quad of
// the engine's shared one-face model, drawn through the engine's mesh
// operations like any model level.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/coreUnicode.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Every world text is laid out with the height nearest this many pixels.
constexpr float WorldTextHeight = 48;

// The height world text uses; null without a usable one.
FontWithSize *WorldTextSize(Font *font) {
  if (!font || font->Sizes() == 0) return nullptr;
  FontWithSize *f = font->SelectSize(WorldTextHeight);
  return f->Height() > 0 ? f : nullptr;
}

// Advances in font pixels of the chosen height, as proportional text has
// them.
TextMetrics WorldTextMetrics(Font *font, const FontWithSize &f) {
  TextDrawAttr attr;
  attr.font = font;
  return MeasureTextMetrics(attr, f, false, 1.0f);
}

// How one character of a world text advances and whether it has a cell to
// draw; composed characters are not drawn and advance by the spacing.
const CharInfo *WorldGlyph(const Font &font, const FontWithSize &f, const TextMetrics &m, char16_t c,
                           float &advance) {
  if (font.GetLangID() == ComposedCharLanguage && c > 127) {
    advance = m.spacing;
    return nullptr;
  }
  const CharInfo *g = f.FindChar(int32_t(c));
  if (!g || c == 32 || c == 160) {
    advance = m.spaceWidth + m.spacing;
    return nullptr;
  }
  advance = float(g->kw) + m.spacing;
  return g;
}

// A quad of four vertices and one face in one section, never re-centred.
Ref<Shape> MakeQuadModel() {
  Ref<Shape> quad = new Shape;
  if (!quad->Resize(4)) return Ref<Shape>();
  quad->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < 4; ++i) {
    quad->SetPos(i) = VZero;
    quad->SetNormal(i, Vector3P(0, 0, -1));
    quad->TexCoord(0).SetUV(i, 0, 0);
  }
  quad->AddFaceOnly(Poly{0, 1, 2, 3});
  quad->SetSingleSection(SectionProperties());
  quad->RecalculateFaceFlags();
  return quad;
}

} // namespace

void Engine::Draw3D(int32_t cb, const Vector3P &position, const Vector3P &right, const Vector3P &down,
                    Texture *texture, PackedColor color, uint32_t specFlags, float u0, float v0, float u1, float v1) {
  PROFILE_SCOPE(dr3D, "Engine::Draw3D");
  if (_quad3D.IsNull()) _quad3D = MakeQuadModel();
  if (_quad3D.IsNull()) return;
  Shape &quad = *_quad3D;
  const Vector3P corners[4] = {position, position + right, position + right + down, position + down};
  const Vector3P cross = right.CrossProduct(down);
  const Vector3P normal = cross.SquareSize() > 0 ? cross.Normalized() : Vector3P(0, 0, -1);
  // The set's range runs from the smaller to the larger value; the
  // corners keep the order given, so a reversed range mirrors the texture.
  quad.TexCoord(0).Init(std::min(u0, u1), std::min(v0, v1), std::max(u0, u1), std::max(v0, v1));
  const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i) {
    quad.SetPos(i) = corners[i];
    quad.SetNormal(i, normal);
    quad.TexCoord(0).SetUV(i, uv[i][0], uv[i][1]);
  }
  ShapeSection &section = quad.GetSection(0);
  section.SetTexture(texture);
  section.SetSpecial(specFlags);
  TLMaterial lighting;
  TLMaterial::InitFromColor(lighting, UnpackColor(color));
  EngineShapeProperties properties;
  BeginInstance(cb, MIdentity, 0, specFlags, 0, DefaultDrawParameters);
  if (BeginMeshLevel(cb, 0, quad, properties, specFlags, 0, 0)) {
    PrepareSection(section, cb, lighting, 0, specFlags, properties, DefaultDrawParameters);
    DrawSectionRange(cb, quad, 0, 1, 0, 0, 0, DefaultDrawParameters);
    EndMeshLevel(cb, quad);
  }
  // The shared model keeps no page alive between draws.
  section.SetTexture(nullptr);
}

void Engine::DrawText3D(int32_t cb, const Vector3P &position, const Vector3P &right, const Vector3P &down, Font *font,
                        PackedColor color, uint32_t specFlags, const char *text, float clipBeg, float clipEnd) {
  if (!text || !*text) return;
  FontWithSize *f = WorldTextSize(font);
  if (!f) return;
  PROFILE_SCOPE(txt3D, "Engine::DrawText3D");
  const float height = float(f->Height());
  const TextMetrics m = WorldTextMetrics(font, *f);
  float pen = 0; // font pixels along right
  for (char16_t c : CoreUnicode::Utf8ToUtf16(text)) {
    float advance;
    const CharInfo *g = WorldGlyph(*font, *f, m, c, advance);
    const float beg = pen / height, end = (pen + float(g ? g->w : 0)) / height;
    pen += advance;
    if (!g || g->w == 0 || end <= clipBeg || beg >= clipEnd) continue;
    Texture *page = g->page.GetRef();
    const float pw = page ? float(page->Width(0)) : 1.0f, ph = page ? float(page->Height(0)) : 1.0f;
    float u0 = float(g->x) / pw, u1 = float(g->x + g->w) / pw;
    const float v0 = float(g->y) / ph, v1 = float(g->y + g->h) / ph;
    // Cut the cell and its texture where the range ends inside it.
    const float du = (u1 - u0) / (end - beg);
    const float from = std::max(beg, clipBeg), to = std::min(end, clipEnd);
    u0 += (from - beg) * du;
    u1 -= (end - to) * du;
    const Vector3P corner = position + right * from;
    const Vector3P across = right * (to - from);
    const Vector3P cell = down * (float(g->h) / height);
    if (page) {
      // The page's finer levels as far as this quad's area needs them.
      const float texels = (u1 - u0) * (v1 - v0);
      if (texels != 0) page->PrepareMipmapLevel(across.CrossProduct(cell).Size() / std::abs(texels), 1.0f, 0);
    }
    Draw3D(cb, corner, across, cell, page, color, specFlags, u0, v0, u1, v1);
  }
}

Vector3P Engine::GetText3DSize(const Vector3P &right, Font *font, const char *text) {
  FontWithSize *f = WorldTextSize(font);
  if (!text || !f) return VZero;
  const TextMetrics m = WorldTextMetrics(font, *f);
  float pen = 0;
  for (char16_t c : CoreUnicode::Utf8ToUtf16(text)) {
    float advance;
    WorldGlyph(*font, *f, m, c, advance);
    pen += advance;
  }
  return right * (pen / float(f->Height()));
}

void Engine::DrawText3DClipped(int32_t, const Vector3P &, const Vector3P &, const Vector3P &, Font *, float,
                               const char *, float, float, float, float, float) {}
