// The colours a point light and the main light give a material, and the
// colour a point light adds at a point of a surface.
#include <gtest/gtest.h>

#include <cmath>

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

TEST(LightColors, ALightWithoutStartDistanceLightsNothing) {
  LightPoint light(Color(1, 1, 1, 1), Color(1, 1, 1, 1));
  light.SetBrightness(0);
  light.PrepareColors(TestMaterial(), 1);
  Color lit;
  light.GetLitColor(lit, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  EXPECT_EQ(lit, Color(0, 0, 0, 1));
}

} // namespace lightColorsTest
