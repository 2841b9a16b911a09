// The colours a point light and the main light give a material, and the
// colour a point light adds at a point of a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "lib/Engine/tlMaterial.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"

namespace lightColorsTest {

void ExpectColor(const Color &actual, const Color &expected) {
  EXPECT_FLOAT_EQ(actual.r, expected.r);
  EXPECT_FLOAT_EQ(actual.g, expected.g);
  EXPECT_FLOAT_EQ(actual.b, expected.b);
  EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TLMaterial TestMaterial() {
  TLMaterial material;
  material.diffuse = Color(0.5f, 1, 0.25f, 1);
  material.ambient = Color(1, 0.5f, 1, 1);
  material.emissive = Color(1, 1, 0.5f, 1);
  return material;
}

TEST(LightColors, PrepareColorsCombinesTheLightWithTheMaterial) {
  const Color diffuse(0.8f, 0.6f, 0.4f, 1), ambient(0.2f, 0.1f, 0.3f, 1);
  // (material diffuse x diffuse + material ambient x ambient) x 0.5, and
  // diffuse x material emissive x 0.5.
  const Color combinedAmbient(0.3f, 0.325f, 0.2f, 1), combinedDiffuse(0.4f, 0.3f, 0.1f, 0.5f);
  LightPoint light(diffuse, ambient);
  light.PrepareColors(TestMaterial(), 0.5f);
  ExpectColor(light.GetCombinedAmbient(), combinedAmbient);
  ExpectColor(light.GetCombinedDiffuse(), combinedDiffuse);

  LightSun sun;
  sun.SetDiffuse(diffuse);
  sun.SetAmbient(ambient);
  sun.PrepareColors(TestMaterial(), 0.5f);
  ExpectColor(sun.GetCombinedAmbient(), combinedAmbient);
  ExpectColor(sun.GetCombinedDiffuse(), combinedDiffuse);
}

TEST(LightColors, LitColorOfAPointLight) {
  LightPoint light(Color(0.8f, 0.6f, 0.4f, 1), Color(0.2f, 0.1f, 0.3f, 1));
  light.SetBrightness(0.2f);
  ASSERT_FLOAT_EQ(light.GetBrightness(), 10);
  light.PrepareColors(TestMaterial(), 1);
  const Color ambient = light.GetCombinedAmbient(), diffuse = light.GetCombinedDiffuse();
  const Color black(0, 0, 0, 1);
  struct Case {
    const char *name;
    Vector3P point, direction;
    Color expected;
  };
  const Case cases[] = {
      {"at ten times the start distance", Vector3P(0, 0, 100), Vector3P(0, 0, 1), black},
      {"beyond", Vector3P(0, 150, 0), Vector3P(0, 1, 0), black},
      {"facing the light", Vector3P(0, 0, 20), Vector3P(0, 0, -1), ambient * 0.25f},
      {"at a right angle", Vector3P(0, 0, 20), Vector3P(1, 0, 0), ambient * 0.25f},
      {"facing away", Vector3P(0, 0, 20), Vector3P(0, 0, 1), (ambient + diffuse) * 0.25f},
      {"within the start distance", Vector3P(3, 4, 0), Vector3P(0.6f, 0.8f, 0), (ambient + diffuse) * 0.3f},
      {"half way round", Vector3P(0, 0, 40), Vector3P(0, 0.8660254f, 0.5f), (ambient + diffuse * 0.5f) * 0.0625f},
      // At the light's own position the way from the light has no
      // direction: ambient only, never 0 / 0.
      {"at the light", Vector3P(0, 0, 0), Vector3P(0, 0, 1), ambient * 0.3f},
  };
  const Color cap = (ambient + diffuse) * 0.3f;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Color lit(9, 9, 9, 9);
    light.GetLitColor(lit, c.point, c.direction);
    EXPECT_TRUE(std::isfinite(lit.r) && std::isfinite(lit.g) && std::isfinite(lit.b) && std::isfinite(lit.a));
    EXPECT_NEAR(lit.r, c.expected.r, 1e-6f);
    EXPECT_NEAR(lit.g, c.expected.g, 1e-6f);
    EXPECT_NEAR(lit.b, c.expected.b, 1e-6f);
    EXPECT_NEAR(lit.a, c.expected.a, 1e-6f);
    if (c.expected == black) continue;
    EXPECT_LE(lit.r, cap.r + 1e-6f);
    EXPECT_LE(lit.g, cap.g + 1e-6f);
    EXPECT_LE(lit.b, cap.b + 1e-6f);
  }
}

// The lit colours written as plain branches, one step after the other:
// the lanes of the inline forms must give the very same bits.
Color PlainPointLitColor(const LightPoint &light, const Vector3P &point, const Vector3P &direction) {
  const Vector3P v = point - light.GetPosition();
  const float d2 = v.SquareSize();
  const float start2 = light.GetBrightness() * light.GetBrightness();
  if (100.0f * start2 <= d2) return Color(0, 0, 0, 1);
  const float f = d2 <= start2 ? 0.3f : std::min(0.3f, start2 / d2);
  const float c = d2 > 0 ? direction.DotProduct(v) / std::sqrt(d2) : 0.0f;
  if (c <= 0) return light.GetCombinedAmbient() * f;
  return (light.GetCombinedAmbient() + light.GetCombinedDiffuse() * c) * f;
}

Color PlainReflectorLitColor(const LightReflector &light, const Vector3P &point, const Vector3P &direction) {
  const Color black(0, 0, 0, 1);
  if (!light.HasBeam()) return black;
  const Vector3P v = point - light.GetPosition();
  const float d2 = v.SquareSize();
  const float r2 = light.GetBrightness() * light.GetBrightness();
  if (100.0f * r2 <= d2) return black;
  const float axial = light.GetDirection().DotProduct(v);
  if (axial <= 0) return black;
  const float axial2 = axial * axial;
  const float cosOuter = light.GetCosOuter(), cosInner = light.GetCosInner();
  if (axial2 < cosOuter * cosOuter * d2) return black;
  const float f = std::min(0.3f, r2 / d2);
  const float c = direction.DotProduct(v) / std::sqrt(d2);
  if (c <= 0) return light.GetCombinedAmbient() * f;
  const float inner2 = cosInner * cosInner * d2, outer2 = cosOuter * cosOuter * d2;
  const float fade = axial2 > inner2 ? 1.0f : (axial2 - outer2) / (inner2 - outer2);
  return (light.GetCombinedAmbient() + light.GetCombinedDiffuse() * c) * (f * fade);
}

TEST(LightColors, LitColoursGiveTheBitsOfThePlainFormulaAtRandomPoints) {
  LightPoint point(Color(0.9f, 0.7f, 0.5f, 1), Color(0.2f, 0.1f, 0.3f, 1));
  LightReflector beam(Color(1, 0.8f, 0.6f, 0.9f), Color(0.1f, 0.2f, 0.05f, 1), 50);
  Matrix4P frame = MIdentity;
  frame.SetDirectionAndUp(Vector3P(0.4f, -0.3f, 1).Normalized(), VUp);
  frame.SetPosition(Vector3P(120, 15, -40));
  for (LightPositionedColored *light : {static_cast<LightPositionedColored *>(&point),
                                        static_cast<LightPositionedColored *>(&beam)}) {
    light->SetBrightness(0.3f);
    light->SetTransform(frame);
    light->PrepareColors(TestMaterial(), 0.75f);
  }
  const Vector3P at = point.GetPosition(), axis = beam.GetDirection();
  std::mt19937 random(2718);
  std::uniform_real_distribution<float> far(-400, 400), near(-1, 1), unit(-1, 1), along(0.5f, 300);
  int pointMismatches = 0, beamMismatches = 0, beamInner = 0, beamFaded = 0, beamAway = 0;
  for (int i = 0; i < 30000; ++i) {
    // Points all around out to beyond the reach, close to the light, at
    // the light itself, and along the beam near its cone edges.
    Vector3P p;
    switch (i % 4) {
    case 0: p = at + Vector3P(far(random), far(random) * 0.2f, far(random)); break;
    case 1: p = at + Vector3P(near(random), near(random), near(random)) * (i % 3 == 0 ? 1e-3f : 5.0f); break;
    case 2: p = at + (i % 8 == 2 ? VZero : Vector3P(near(random), near(random), near(random)) * 1e-6f); break;
    default: p = at + (axis + Vector3P(unit(random), unit(random), unit(random)) * 0.35f) * along(random); break;
    }
    const Vector3P raw(unit(random), unit(random), unit(random));
    const Vector3P normal = raw.SquareSize() > 1e-6f ? raw.Normalized() : Vector3P(0, 1, 0);
    Color lit(9, 9, 9, 9);
    point.GetLitColor(lit, p, normal);
    const Color plainPoint = PlainPointLitColor(point, p, normal);
    if (std::memcmp(&lit, &plainPoint, sizeof lit) != 0 && pointMismatches++ == 0)
      ADD_FAILURE() << "point light at case " << i << ": " << lit.r << " " << lit.g << " " << lit.b << " " << lit.a;
    lit = Color(9, 9, 9, 9);
    beam.GetLitColor(lit, p, normal);
    const Color plainBeam = PlainReflectorLitColor(beam, p, normal);
    if (std::memcmp(&lit, &plainBeam, sizeof lit) != 0 && beamMismatches++ == 0)
      ADD_FAILURE() << "reflector at case " << i << ": " << lit.r << " " << lit.g << " " << lit.b << " " << lit.a;
    if (plainBeam == Color(0, 0, 0, 1)) continue;
    const float axial = axis.DotProduct(p - at), d2 = (p - at).SquareSize();
    const bool facing = normal.DotProduct(p - at) > 0;
    const bool inner = axial * axial > beam.GetCosInner() * beam.GetCosInner() * d2;
    ++(facing ? (inner ? beamInner : beamFaded) : beamAway);
  }
  EXPECT_EQ(pointMismatches, 0);
  EXPECT_EQ(beamMismatches, 0);
  // The random points reach every way of the reflector, not only black.
  EXPECT_GT(beamInner, 100);
  EXPECT_GT(beamFaded, 100);
  EXPECT_GT(beamAway, 100);
}

// The edges the random points do not hit: exactly at ten times the reach,
// exactly beside the light (no part along the beam), and points whose
// coordinates are not finite, which are left black.
TEST(LightColors, LitColoursAtTheEdgesOfReachAndSideAndAtPointsThatAreNotFinite) {
  LightPoint point(Color(0.9f, 0.7f, 0.5f, 1), Color(0.2f, 0.1f, 0.3f, 1));
  LightReflector beam(Color(1, 0.8f, 0.6f, 0.9f), Color(0.1f, 0.2f, 0.05f, 1), 50);
  for (LightPositionedColored *light : {static_cast<LightPositionedColored *>(&point),
                                        static_cast<LightPositionedColored *>(&beam)}) {
    // Reach 10 x 20 m along (0, 0, 1) from the origin.
    light->SetBrightness(0.4f);
    light->PrepareColors(TestMaterial(), 1);
  }
  const Color black(0, 0, 0, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *name;
    Vector3P point, normal;
    bool lit;
  };
  const Case cases[] = {
      {"at ten times the reach", Vector3P(0, 0, 200), Vector3P(0, 0, 1), false},
      {"just inside it, facing away", Vector3P(0, 0, 199.99f), Vector3P(0, 0, 1), true},
      {"just inside it, facing the light", Vector3P(0, 0, 199.99f), Vector3P(0, 0, -1), true},
      {"beside the light", Vector3P(0, 5, 0), Vector3P(0, 1, 0), true},
      {"a coordinate not a number", Vector3P(0, nan, 10), Vector3P(0, 0, 1), false},
      {"an infinite coordinate", Vector3P(0, 0, inf), Vector3P(0, 0, 1), false},
      {"an infinitely far coordinate across", Vector3P(-inf, 0, 10), Vector3P(0, 0, 1), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Color lit(9, 9, 9, 9);
    point.GetLitColor(lit, c.point, c.normal);
    const Color plainPoint = c.lit ? PlainPointLitColor(point, c.point, c.normal) : black;
    EXPECT_EQ(std::memcmp(&lit, &plainPoint, sizeof lit), 0) << lit.r << " " << lit.g << " " << lit.b << " " << lit.a;
    lit = Color(9, 9, 9, 9);
    beam.GetLitColor(lit, c.point, c.normal);
    // Beside the light the point has no part along the beam: black.
    const Color plainBeam = c.lit && c.point.Z() > 0 ? PlainReflectorLitColor(beam, c.point, c.normal) : black;
    EXPECT_EQ(std::memcmp(&lit, &plainBeam, sizeof lit), 0) << lit.r << " " << lit.g << " " << lit.b << " " << lit.a;
    if (c.lit && c.point.Z() > 0) {
      EXPECT_NE(plainBeam, black);
    }
  }
}

// A combined ambient of -0 in one channel beside a positive diffuse: a
// surface facing away keeps the ambient's sign (-0 x f is -0), where a
// form that added a plain 0 in place of the diffuse part would give +0.
// Both lights, facing away and facing the light, inside the reflector's
// inner cone and in its fade.
TEST(LightColors, LitColoursKeepTheSignOfANegativeZeroAmbient) {
  TLMaterial material;
  material.diffuse = Color(-0.0f, 0.5f, 0.5f, 1);
  material.ambient = Color(0, 0.5f, 0.5f, 1);
  material.emissive = Color(1, 1, 1, 1);
  // Red: (-0 x 1 + 0 x -1) x 1 = -0 ambient, 1 diffuse.
  LightPoint point(Color(1, 0.5f, 0.5f, 1), Color(-1, 0.2f, 0.2f, 1));
  LightReflector beam(Color(1, 0.5f, 0.5f, 1), Color(-1, 0.2f, 0.2f, 1), 60);
  for (LightPositionedColored *light : {static_cast<LightPositionedColored *>(&point),
                                        static_cast<LightPositionedColored *>(&beam)}) {
    light->SetBrightness(0.2f);
    light->PrepareColors(material, 1);
    ASSERT_TRUE(std::signbit(light->GetCombinedAmbient().r));
    ASSERT_EQ(light->GetCombinedAmbient().r, 0.0f);
    ASSERT_GT(light->GetCombinedDiffuse().r, 0.0f);
  }
  // The beam points along (0, 0, 1) from the origin with a reach of 100 m;
  // at 40 m along it the inner cone ends about 9.4 m off the axis and the
  // outer one about 14.4 m off.
  struct Case {
    const char *name;
    Vector3P point, normal;
  };
  const Case cases[] = {
      {"on the axis, facing away", Vector3P(0, 0, 40), Vector3P(0, 0, 1)},
      {"on the axis, facing the light", Vector3P(0, 0, 40), Vector3P(0, 0, -1)},
      {"in the fade, facing away", Vector3P(12, 0, 40), Vector3P(0.3f, 0, 0.95393920f)},
      {"in the fade, facing the light", Vector3P(12, 0, 40), Vector3P(-0.3f, 0, -0.95393920f)},
      {"near the light, at a right angle", Vector3P(0, 0, 5), Vector3P(1, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Color lit(9, 9, 9, 9);
    point.GetLitColor(lit, c.point, c.normal);
    const Color plainPoint = PlainPointLitColor(point, c.point, c.normal);
    EXPECT_EQ(std::memcmp(&lit, &plainPoint, sizeof lit), 0) << lit.r << " " << lit.g << " " << lit.b << " " << lit.a;
    lit = Color(9, 9, 9, 9);
    beam.GetLitColor(lit, c.point, c.normal);
    const Color plainBeam = PlainReflectorLitColor(beam, c.point, c.normal);
    EXPECT_NE(plainBeam, Color(0, 0, 0, 1));
    EXPECT_EQ(std::memcmp(&lit, &plainBeam, sizeof lit), 0) << lit.r << " " << lit.g << " " << lit.b << " " << lit.a;
  }
}

TEST(LightColors, ALightWithoutStartDistanceLightsNothing) {
  LightPoint light(Color(1, 1, 1, 1), Color(1, 1, 1, 1));
  light.SetBrightness(0);
  light.PrepareColors(TestMaterial(), 1);
  Color lit;
  light.GetLitColor(lit, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_EQ(lit, Color(0, 0, 0, 1));
}

} // namespace lightColorsTest
