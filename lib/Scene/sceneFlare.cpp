// The flares of bright lights: projected onto the screen, faded towards its
// edges and drawn as screen-aligned sprites.
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/flare.hpp"
#include "lib/Scene/scene.hpp"

namespace {
// 1 inside the inner part of the screen, falling to 0 at its edge; e is the
// distance from the centre with the edge at 1.
float EdgeFade(float e) {
  if (e < Flare::EdgeStart) return 1.0f;
  if (e > Flare::EdgeEnd) return 0.0f;
  return 1.0f - (e - Flare::EdgeStart) / (Flare::EdgeEnd - Flare::EdgeStart);
}
} // namespace

float Scene::DrawFlare(const Color &color, const Vector3P &position, bool lensFlare, bool occlusionTest) {
  Engine *engine = GEngine;
  if (!engine) return 0;
  Color k = color * engine->GetModulateColor();
  const float alpha0 = color.a;
  const int count = lensFlare ? Flare::Count : 1;
  const float w = float(engine->Width()), h = float(engine->Height());
  const Vector3P p = _camera->ScaledInvTransform().FastTransform(position);
  const float z = p.Z();
  if (!(z >= Flare::MinDepth)) return 0;
  float brightness = Flare::Intensity * k.Luminance() * k.a;
  if (brightness <= Flare::MinBrightness) return brightness;

  const float halfW = w * 0.5f, halfH = h * 0.5f;
  const float u = p.X() / z * halfW + halfW;
  const float v = p.Y() / z * -halfH + halfH;
  const float fade = EdgeFade(std::fabs(2 * u / w - 1)) * EdgeFade(std::fabs(2 * v / h - 1));
  brightness *= fade;
  k = k * fade;
  if (brightness < Flare::MinBrightness) return brightness;

  const float sizeFactor =
      Flare::SizeScale * (lensFlare ? 1.0f
                                    : InterpolateClamped(brightness, Flare::SizeMinBrightness,
                                                         Flare::SizeMaxBrightness, Flare::SizeMin, Flare::SizeMax));
  const float pixelsX = _camera->ProjectionScaleX() * halfW, pixelsY = _camera->ProjectionScaleY() * halfH;
  const float scaleX = sizeFactor * pixelsX, scaleY = sizeFactor * pixelsY;
  if (occlusionTest)
    engine->TestVisibility(RoundToInt(u), RoundToInt(v), RoundToInt(Flare::OcclusionSize * pixelsX),
                           RoundToInt(Flare::OcclusionSize * pixelsY));
  TexMaterial *material = GlobPreloadedMaterial(occlusionTest ? Flare::OcclusionMaterial : Flare::PlainMaterial);
  AbstractTextBank *bank = engine->TextBank();

  const Vector3P main(u, v, 1), centre(halfW, halfH, 1);
  for (int i = 0; i < count; ++i) {
    Texture *texture = PreloadedTextures::Get(lensFlare ? Flare::FirstTexture + i : Flare::GlareTexture);
    if (!texture || !bank || !bank->PrepareTexture(texture, 1, 0, 100)) continue;
    const float alpha = Flare::Alpha(i) * Flare::Intensity * alpha0;
    const float size = float(texture->Width(0)) / Flare::TextureUnit * Flare::Size(i);
    const Vector3P at = main + (centre - main) * Flare::Positions[i];
    engine->DrawSprite(at, size * scaleX, size * scaleY, PackedColor(Color(k.r, k.g, k.b, alpha)), texture,
                       material, Flare::DrawFlags);
  }
  engine->FlushSprites();
  return brightness;
}
