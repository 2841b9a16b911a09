// Point lights and reflectors: how strongly they light a surface, the
// colours they add, their ranking figures and ranges, the configuration
// readers of light classes, the glow and flare they hand to the scene, and
// the glow sprite object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/lightsVisible.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace lightstest {

constexpr float Pi = 3.14159265358979f;
// Alpha is 1, so a result compared with Black must be opaque as well as dark.
const Color Black(0, 0, 0, 1);

// Alpha is compared along with the three colours, so expected values must scale it too. Ambient
// times 0.25, for instance, also has a quarter of the alpha.
void ExpectNearColor(const Color &actual, const Color &expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// A unit vector at the angle (degrees) from the z axis towards y.
Vector3P AtAngle(float degrees, float distance) {
  // The point stays in the plane x = 0. AtAngle(25, 50) gives about (0, 21.13, 45.32), which is 50
  // from the origin.
  const float a = degrees * Pi / 180;
  return Vector3P(0, std::sin(a), std::cos(a)) * distance;
}

TLMaterial LightsMaterial() {
  TLMaterial material;
  material.diffuse = Color(0.5f, 1, 0.25f, 1);
  material.ambient = Color(1, 0.5f, 1, 1);
  material.emissive = Color(1, 1, 0.5f, 1);
  return material;
}

// ---- point light ----

TEST(PointLightIntensity, FallsWithTheSquaredDistanceBeyondTheStartAndEndsAtTenTimesIt) {
  // A point light's start distance is 50 times the brightness set, so 0.2 gives 10. Beyond it the
  // intensity is (start / distance) squared: (10 / 20)^2 = 0.25 at 20, and 100 / 99.99^2 =
  // 0.0100020 just before the cut to zero at 100.
  LightPoint light(Color(1, 1, 1, 1), Color(0, 0, 0, 1));
  light.SetBrightness(0.2f);
  ASSERT_FLOAT_EQ(light.GetBrightness(), 10);
  light.SetPosition(Vector3P(3, 2, 1));
  // The sample points lie further along +z than the light, so a normal along -z looks back at it.
  // A normal along +z gives the same magnitude with a minus sign; the sign is kept here, unlike
  // for reflectors.
  const Vector3P towardsLight(0, 0, -1);
  struct Case {
    const char *name;
    float distance;
    Vector3P normal;
    float expected;
  };
  const Case cases[] = {
      {"inside the start", 5, towardsLight, 1},
      {"twice the start", 20, towardsLight, 0.25f},
      {"ten times the start", 100, towardsLight, 0},
      {"just inside ten times", 99.99f, towardsLight, 0.0100020f},
      {"facing away", 20, Vector3P(0, 0, 1), -0.25f},
      {"at a right angle", 5, Vector3P(1, 0, 0), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(light.GetIntensity(Vector3P(3, 2, 1 + c.distance), c.normal), c.expected, 1e-6f);
  }
}

TEST(PointLightIntensity, NoStartDistanceAndTheLightsOwnPositionGiveNothing) {
  LightPoint light(Color(1, 1, 1, 1), Color(1, 1, 1, 1));
  light.SetBrightness(0);
  // The first distance puts the sample at the origin with a zero start, where both the start and
  // the distance in the falloff ratio are zero.
  for (float d : {0.0f, 0.001f, 1.0f, 1000.0f}) EXPECT_EQ(light.GetIntensity(Vector3P(0, 0, d), VForward), 0) << d;
  light.SetBrightness(1);
  // With no distance there is no direction to normalize, so a plain division would yield NaN. The
  // NaN check comes first so that such a failure is reported by name.
  const float atLight = light.GetIntensity(VZero, Vector3P(0, 0, -1));
  EXPECT_FALSE(std::isnan(atLight));
  EXPECT_EQ(atLight, 0);
}

// ---- reflector ----

class ReflectorTest : public ::testing::Test {
protected:
  // The 90 degrees are the full angle of the beam. The combined colours are prepared here once,
  // and the lit colour test reads them back instead of working out how light and material mix.
  ReflectorTest() : reflector(Color(1, 0.5f, 0.25f, 1), Color(0.2f, 0.1f, 0.3f, 1), 90) {
    reflector.PrepareColors(LightsMaterial(), 1);
  }
  float CosOuter2() const { return reflector.GetCosOuter() * reflector.GetCosOuter(); }
  float CosInner2() const { return reflector.GetCosInner() * reflector.GetCosInner(); }
  // The fade between the cones at the angle from the axis.
  float Fade(float degrees) const {
    // The fade is linear in the squared cosine, not in the angle. At 25 degrees it is (0.8214 -
    // 0.7505) / (0.8832 - 0.7505), about 0.534. Nothing is clamped, so the result is a usable fade
    // only between the two cones.
    const float axial = std::cos(degrees * Pi / 180);
    return (axial * axial - CosOuter2()) / (CosInner2() - CosOuter2());
  }
  LightReflector reflector;
};

// Half of 90 degrees is 45, whose tangent is 1. The cones used for lighting are narrower than
// that: 0.333 and 0.222 of the full angle, or 29.97 and 19.98 degrees from the axis.
TEST_F(ReflectorTest, AngleGivesTheHalfAngleTangentAndBothCones) {
  EXPECT_NEAR(reflector.GetTanHalfAngle(), 1, 1e-6f);
  EXPECT_NEAR(reflector.GetCosOuter(), std::cos(0.333f * Pi / 2), 1e-6f);
  EXPECT_NEAR(reflector.GetCosInner(), std::cos(0.222f * Pi / 2), 1e-6f);
  EXPECT_FLOAT_EQ(reflector.GetBrightness(), LightReflector::DefaultRange);
}

TEST_F(ReflectorTest, IntensityInsideBehindAndAroundTheCones) {
  // Placed at (0, 0, 0) along +z; the normals face the light.
  ASSERT_GT(25.0f, 0.222f * 90);
  // Together these two preconditions keep 25 degrees strictly between the cones. If the cone
  // factors change, they fail before the fade cases can mislead.
  ASSERT_LT(25.0f, 0.333f * 90);
  struct Case {
    const char *name;
    Vector3P point;
    float expected;
  };
  // The default range is 200, so a point at 400 gets (200 / 400)^2 = 0.25 and one at 2000, ten
  // times the range, gets nothing.
  const Case cases[] = {
      {"on the axis", Vector3P(0, 0, 50), 1},
      {"inside the inner cone", AtAngle(15, 50), 1},
      {"behind the light", Vector3P(0, 0, -50), 0},
      {"outside the outer cone", AtAngle(45, 50), 0},
      {"between the cones", AtAngle(25, 50), Fade(25)},
      {"beyond the range", Vector3P(0, 0, 400), 0.25f},
      {"at ten times the range", Vector3P(0, 0, 2000), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The normal looks straight back at the light, so the angle of incidence contributes a factor
    // of 1 and only distance and cone fade remain in the expected value. The fallback avoids
    // normalizing a zero vector for a case placed at the light.
    const Vector3P normal = c.point.SquareSize() > 0 ? -c.point.Normalized() : Vector3P(0, 0, -1);
    EXPECT_NEAR(reflector.GetIntensity(c.point, normal), c.expected, 1e-5f);
  }
  // A surface facing away is not lit at all (never negative).
  EXPECT_EQ(reflector.GetIntensity(Vector3P(0, 0, 50), VForward), 0);
  // Shows that the case between the cones really is a partial fade and not one of the two limits.
  EXPECT_GT(Fade(25), 0);
  EXPECT_LT(Fade(25), 1);
}

// GetLitColor reads the normal in the opposite sense to GetIntensity: on the axis VForward gives
// ambient plus diffuse here but zero intensity there, while (0, 0, -1) leaves only ambient.
TEST_F(ReflectorTest, LitColourFadesOnlyTheLitPart) {
  const Color ambient = reflector.GetCombinedAmbient(), diffuse = reflector.GetCombinedDiffuse();
  struct Case {
    const char *name;
    Vector3P point, normal;
    Color expected;
  };
  const Vector3P between = AtAngle(25, 50);
  // Cosine between the ray and VForward, about 0.906 at 25 degrees; it weights the diffuse part
  // alone.
  const float c = between.Normalized().DotProduct(Vector3P(0, 0, 1));
  // At distance 50 the expected factor is 0.3, not the full 1 of GetIntensity, while at 400 it is
  // the plain falloff of 0.25. Between the cones the ambient-only case keeps 0.3 without the fade,
  // but the lit case multiplies both ambient and diffuse by it.
  const Case cases[] = {
      {"behind the light", Vector3P(0, 0, -50), VForward, Black},
      {"outside the outer cone", AtAngle(45, 50), VForward, Black},
      {"facing the light, beyond the range", Vector3P(0, 0, 400), Vector3P(0, 0, -1), ambient * 0.25f},
      {"facing the light, between the cones", between, Vector3P(0, 0, -1), ambient * 0.3f},
      {"lit on the axis", Vector3P(0, 0, 50), VForward, (ambient + diffuse) * 0.3f},
      {"lit between the cones", between, VForward, (ambient + diffuse * c) * (0.3f * Fade(25))},
      {"at ten times the range", Vector3P(0, 0, 2000), VForward, Black},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Starts from a value no case expects, so the call must overwrite the colour, including when
    // the result is black, rather than add to it or leave it alone.
    Color lit(9, 9, 9, 9);
    reflector.GetLitColor(lit, k.point, k.normal);
    ExpectNearColor(lit, k.expected, 1e-5f);
  }
}

TEST_F(ReflectorTest, BeamTestCountsEverythingNearTheLightAndFollowsTheAxisBeyond) {
  struct Case {
    const char *name;
    Vector3P point;
    float margin;
    bool outside;
  };
  // With margin 1 the near radius is 11, which takes in 10.5 behind and 10.9 aside. Further out
  // the test is looser than the 45 degree half angle: 150 aside at depth 100 still counts as
  // within the beam. A margin of 200 widens the near radius to 210, enough for the point 100
  // behind.
  const Case cases[] = {
      {"behind, within margin + 10", Vector3P(0, 0, -10.5f), 1, false},
      {"aside, within margin + 10", Vector3P(0, 10.9f, 0), 1, false},
      {"on the axis", Vector3P(0, 0, 100), 1, false},
      {"inside the cone's width", Vector3P(0, 150, 100), 1, false},
      {"far aside", Vector3P(0, 300, 10), 1, true},
      {"far behind", Vector3P(0, 0, -100), 1, true},
      {"far behind, wide margin", Vector3P(0, 0, -100), 200, false},
  };
  for (const Case &c : cases) EXPECT_EQ(reflector.IsOutsideBeam(c.point, c.margin), c.outside) << c.name;
}

TEST_F(ReflectorTest, ABeamWithoutAngleLightsNothingAndReachesNothing) {
  // At 0 degrees both cones have a cosine of 1, so the fade formula would divide 0 by 0 on the
  // axis. Zero and negative angles must therefore be caught before any cone arithmetic.
  for (float angle : {0.0f, -30.0f}) {
    SCOPED_TRACE(angle);
    reflector.SetAngle(angle);
    EXPECT_FALSE(reflector.HasBeam());
    for (const Vector3P &p : {Vector3P(0, 0, 5), Vector3P(0, 0, 500), Vector3P(0, 1, 50)}) {
      const float intensity = reflector.GetIntensity(p, Vector3P(0, 0, -1));
      EXPECT_FALSE(std::isnan(intensity));
      EXPECT_EQ(intensity, 0);
      Color lit(9, 9, 9, 9);
      reflector.GetLitColor(lit, p, VForward);
      EXPECT_EQ(lit, Black);
      // The point (0, 0, 5) is closer than margin + 10 and would otherwise count as within the
      // beam, so the missing beam takes precedence over the nearness rule.
      EXPECT_TRUE(reflector.IsOutsideBeam(p, 1));
    }
  }
}

TEST_F(ReflectorTest, FollowsItsFrame) {
  // Turned to shine along +x from (10, 0, 0).
  Matrix4P frame = MIdentity;
  frame.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  frame.SetPosition(Vector3P(10, 0, 0));
  reflector.SetTransform(frame);
  EXPECT_NEAR(reflector.GetDirection().X(), 1, 1e-6f);
  // The point is 50 along the turned axis and fully lit. The next one is 50 along world z, where
  // an unturned beam would shine, and must stay dark.
  EXPECT_NEAR(reflector.GetIntensity(Vector3P(60, 0, 0), Vector3P(-1, 0, 0)), 1, 1e-6f);
  EXPECT_EQ(reflector.GetIntensity(Vector3P(10, 0, 50), Vector3P(0, 0, -1)), 0);
}

// ---- ranking and range ----

TEST(LightRanking, ImportancesUseTheStartOrTheRangeAndOnlyPointLightsSortHigher) {
  LightPoint point(Color(1, 0.5f, 0, 1), Color(0, 0, 0, 1));
  point.SetBrightness(2); // start 100
  LightReflector beam(Color(1, 0.5f, 0, 1), Color(0, 0, 0, 1), 60);
  beam.SetBrightness(2); // range 100
  // Red and green carry the luminance here: 0.299 + 0.2935 = 0.5925. With a start or range of 100
  // the importance is 100^2 x 0.5925 = 5925.
  const float luminance = 0.299f + 0.587f * 0.5f;
  // Multipliers for red, green and blue: red counts twice and green once, which raises the figure
  // to 8915. Blue is already zero in both lights.
  const float weights[3] = {2, 1, 0};
  for (LightPositionedColored *light : {static_cast<LightPositionedColored *>(&point),
                                        static_cast<LightPositionedColored *>(&beam)}) {
    EXPECT_FLOAT_EQ(light->GetBrightness(), 100);
    EXPECT_NEAR(light->GetImportance(), 10000 * luminance, 0.01f);
    EXPECT_NEAR(light->GetImportanceWeighted(weights), 10000 * (0.299f * 2 + 0.587f * 0.5f), 0.01f);
  }
  // The factor of 5 applies to sorting only: two lights of equal importance 5925 sort as 29625 for
  // the point light and 5925 for the beam.
  EXPECT_FLOAT_EQ(point.GetSortImportance(), 5 * point.GetImportance());
  EXPECT_FLOAT_EQ(beam.GetSortImportance(), beam.GetImportance());
}

TEST(LightRanking, AViewerAtTheLightIsInRangeOfAnyPositiveImportance) {
  LightPoint faint(Color(0.001f, 0, 0, 1), Color(0, 0, 0, 1));
  // The start is 0.5, so the importance is only 0.25 x 0.000299, about 0.000075. That still
  // exceeds zero at the light itself, but not 0.1 x 10^2 = 10 at ten units away.
  faint.SetBrightness(0.01f);
  faint.SetPosition(Vector3P(5, 6, 7));
  ASSERT_GT(faint.GetImportance(), 0);
  EXPECT_TRUE(faint.IsInRange(Vector3P(5, 6, 7)));
  EXPECT_FALSE(faint.IsInRange(Vector3P(5, 6, 17)));
  LightPoint black;
  black.SetPosition(Vector3P(5, 6, 7));
  // The comparison is strict: zero importance is not greater than zero distance, so this light is
  // out of range even at its own position.
  EXPECT_FALSE(black.IsInRange(Vector3P(5, 6, 7)));
  // importance 100 x 0.299: reached while 0.1 x d^2 stays below it.
  LightPoint red(Color(1, 0, 0, 1), Color(0, 0, 0, 1));
  // The start is 10 and the importance 29.9. At 17 the threshold is 28.9, just below it; at 18 it
  // is 32.4, just above.
  red.SetBrightness(0.2f);
  EXPECT_TRUE(red.IsInRange(Vector3P(0, 0, 17)));
  EXPECT_FALSE(red.IsInRange(Vector3P(0, 0, 18)));
}

TEST(LightRanking, DescribeTellsTheKindRangeAndAngles) {
  LightPoint point(Color(1, 0.5f, 0, 1), Color(0.5f, 0.5f, 0.5f, 1));
  point.SetPosition(Vector3P(1, 2, 3));
  LightDescription record;
  // The second argument scales diffuse and ambient, alpha included, but not the range, which stays
  // at the 50 of an unset brightness.
  point.Describe(record, 2);
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.position, Vector3P(1, 2, 3));
  EXPECT_EQ(record.diffuse, Color(2, 1, 0, 2));
  EXPECT_EQ(record.ambient, Color(1, 1, 1, 2));
  EXPECT_FLOAT_EQ(record.range, 50);
  EXPECT_EQ(record.angle, 0);

  LightReflector beam(Color(1, 1, 1, 1), Color(0, 0, 0, 1), 90);
  beam.Describe(record, 1);
  EXPECT_EQ(record.kind, 2);
  EXPECT_EQ(record.direction, VForward);
  EXPECT_FLOAT_EQ(record.range, 200);
  EXPECT_NEAR(record.angle, Pi / 2, 1e-6f);
  // The record holds full angles in radians. Its inner angle is 0.6 of the outer, 54 degrees here,
  // and is separate from the 0.222 and 0.333 factors that GetIntensity uses.
  EXPECT_NEAR(record.innerAngle, 0.6f * Pi / 2, 1e-6f);
  EXPECT_NEAR(record.tanHalfAngle, 1, 1e-6f);
}

// ---- configuration readers ----

class LightReadersTest : public ::testing::Test {
protected:
  // A fatal assertion in a helper leaves only the helper, so after a parse error the test body
  // carries on with whatever the file then holds.
  void Parse(const std::string &text) { ASSERT_EQ(file.ParseText(text.c_str(), text.size(), "lights.cpp"), LSOK); }
  // The lookup result is dereferenced unchecked, so the name must be in the parsed text. The entry
  // belongs to the fixture's file, which outlives the test body.
  const ParamEntry &Class(const char *name) { return *(file >> name); }
  ParamFile file;
};

TEST_F(LightReadersTest, ColoursAndBrightnessOfAPlainClass) {
  Parse("class Marker { color[] = {1, 0.5, 0}; ambient[] = {0.1, 0.2, 0.3, 0.4}; brightness = 2; };");
  LightPoint point;
  point.LoadColors(Class("Marker"));
  // A colour of three numbers gets alpha 1, while the four-number ambient keeps its own 0.4.
  EXPECT_EQ(point.GetDiffuse(), Color(1, 0.5f, 0, 1));
  EXPECT_EQ(point.GetAmbient(), Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_FLOAT_EQ(point.GetBrightness(), 100);
  LightReflector beam(Black, Black, 30);
  beam.LoadColors(Class("Marker"));
  EXPECT_FLOAT_EQ(beam.GetBrightness(), 100);
  EXPECT_EQ(beam.GetDiffuse(), Color(1, 0.5f, 0, 1));
}

TEST_F(LightReadersTest, EffectValueColoursAreExpressionsOverTheContext) {
  Parse("class Flash { color[] = {\"colorR * 2\", \"colorG\", 0.25}; ambient[] = {\"colorA\", 0, 0, 1};"
        " brightness = \"colorB + 1\"; };");
  EffectValueContext values(7, 0);
  // Slots 0 to 3 are what the expressions read as colorR, colorG, colorB and colorA. They must be
  // filled before LoadColors evaluates the class: colorR * 2 gives 0.5, and colorB + 1 gives
  // brightness 2, so a start of 100. Plain numbers may stand beside expressions in one array.
  values[0] = 0.25f;
  values[1] = 0.75f;
  values[2] = 1;
  values[3] = 0.5f;
  LightPoint point;
  point.LoadColors(Class("Flash"), values);
  EXPECT_EQ(point.GetDiffuse(), Color(0.5f, 0.75f, 0.25f, 1));
  EXPECT_EQ(point.GetAmbient(), Color(0.5f, 0, 0, 1));
  EXPECT_FLOAT_EQ(point.GetBrightness(), 100);
}

// A model with a memory point "beacon" at (1, 2, 3) beside a visual
// triangle.
std::string BeaconModel() {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  p3dwriter::Level memory;
  memory.points = {{0, 0, 0}, {1, 2, 3}};
  // This resolution marks the level as the memory level, where named points are looked up, rather
  // than as one to be drawn.
  memory.resolution = 1e15f;
  memory.tags = {p3dwriter::Selection("beacon", {0, 1}, {})};
  return p3dwriter::WriteFile("MLOD", {visual, memory});
}

class VisibleLightReadersTest : public LightReadersTest {
protected:
  // A derived destructor's body runs before its members are destroyed, so the cached models are
  // dropped while the dummy engine in scope still exists.
  ~VisibleLightReadersTest() override { FlushModelCaches(); }
  banktest::DummyEngineScope scope;
};

TEST_F(VisibleLightReadersTest, ShapeSizeAndPositionPlaceTheGlowOnTheVehicle) {
  // The model file has to exist before the shape bank or the light asks for it by path.
  scope.dir.Write("data/beacon.p3d", BeaconModel());
  Parse("class Beacon { color[] = {1, 1, 0}; ambient[] = {0, 0, 0}; brightness = 0.5;"
        " shape = \"data\\beacon.p3d\"; size = 3; position = \"beacon\"; };");
  Ref<LODShapeWithShadow> model = GShapes().New("data\\beacon.p3d");
  ASSERT_TRUE(model->HasMemoryPoint("beacon"));
  Ref<Object> vehicle = new ObjectPlain(model, CreateObjectId{});
  Matrix4P placed = MIdentity;
  placed.SetPosition(Vector3P(100, 0, 50));
  vehicle->SetTransform(placed);

  Ref<LightPointOnVehicle> light = new LightPointOnVehicle(vehicle, Black, Black);
  light->Load(Class("Beacon"));
  EXPECT_EQ(light->GetDiffuse(), Color(1, 1, 0, 1));
  EXPECT_FLOAT_EQ(light->GetBrightness(), 25);
  // The light's own lookup by path must arrive at the very object the test obtained from the bank,
  // so the pointers are compared, not the contents.
  EXPECT_EQ(light->GetModel(), model.GetRef());
  EXPECT_FLOAT_EQ(light->GetSize(), 3);
  EXPECT_TRUE(light->HasOwnGlow());
  // The expected point is read from the loaded model rather than written as (1, 2, 3), so the test
  // holds even if loading shifts the model's points.
  const Vector3P point = model->MemoryPoint("beacon");
  EXPECT_EQ(light->GetModelPosition(), point);
  EXPECT_EQ(light->GetModelDirection(), VForward);
  // The vehicle is moved but not turned, so the world position is a plain sum and the direction
  // stays along z.
  const Vector3P world = Vector3P(100, 0, 50) + point;
  EXPECT_NEAR(light->GetPosition().Distance(world), 0, 1e-4f);
  EXPECT_NEAR(light->GetDirection().Z(), 1, 1e-6f);
}

// ---- drawing ----

class LightDrawTest : public ::testing::Test {
protected:
  LightDrawTest() : _previous(GScene) {
    GScene = &scene;
    scene.camera = Vector3P(0, 0, -10);
  }
  // The previous scene is put back before the double is destroyed, so GScene does not dangle
  // between tests.
  ~LightDrawTest() override { GScene = _previous; }
  SceneDouble scene;

private:
  AbstractScene *_previous;
};

TEST_F(LightDrawTest, AReflectorSendsItsFlareWhileFlaresAreVisible) {
  Ref<LightReflector> beam = new LightReflector(Color(1, 0.5f, 0, 1), Black, 40);
  beam->SetFlare(nullptr, 2.5f, true);
  beam->SetPosition(Vector3P(1, 2, 3));
  // The threshold is inclusive: 0.01 still sends a flare and 0.0099 does not.
  for (float visibility : {0.0f, 0.0099f, 0.01f, 1.0f}) {
    SCOPED_TRACE(visibility);
    // The double collects flares across draws, so without this the expected count of one would
    // fail on the second visible pass.
    scene.flares.clear();
    scene.flareVisibility = visibility;
    beam->Draw(0, false);
    ASSERT_EQ(scene.flares.size(), visibility >= 0.01f ? 1u : 0u);
    if (scene.flares.empty()) continue;
    EXPECT_EQ(scene.flares[0].colour, Color(1, 0.5f, 0, 1));
    EXPECT_EQ(scene.flares[0].position, Vector3P(1, 2, 3));
    EXPECT_FLOAT_EQ(scene.flares[0].size, 2.5f);
    EXPECT_TRUE(scene.flares[0].flag);
  }
  scene.flares.clear();
  // Visibility is still 1 from the last pass, so the second argument alone holds the flare back.
  beam->Draw(0, true);
  EXPECT_TRUE(scene.flares.empty());
}

TEST_F(LightDrawTest, AVisibleLightLetsTheSceneDrawItsGlowOrSubmitsItsOwn) {
  Ref<LightPointVisible> light = new LightPointVisible(Color(0.5f, 1, 0.5f, 1), Black);
  light->SetSize(8);
  light->SetPosition(Vector3P(0, 0, 10));
  // Without its own glow the light passes colour, frame and size to the scene and submits no
  // object.
  light->Draw(0, false);
  ASSERT_EQ(scene.glows.size(), 1u);
  EXPECT_EQ(scene.glows[0].colour, Color(0.5f, 1, 0.5f, 1));
  EXPECT_EQ(scene.glows[0].transform.Position(), Vector3P(0, 0, 10));
  EXPECT_FLOAT_EQ(scene.glows[0].size, 8);
  EXPECT_TRUE(scene.drawn.empty());

  light->SetOwnGlow(true);
  // The camera is at z = -10 and the light at z = 10, so the distance in the size formula is 20.
  scene.glowScale = 50;
  light->Draw(0, false);
  // The count is still the one from the first draw: a light with its own glow submits that object
  // instead of asking the scene for a glow, not in addition.
  EXPECT_EQ(scene.glows.size(), 1u);
  ASSERT_EQ(scene.drawn.size(), 1u);
  PointLight *glow = light->GetGlow();
  EXPECT_EQ(scene.drawn[0], glow);
  EXPECT_EQ(glow->GetColor(), Color(0.5f, 1, 0.5f, 1));
  EXPECT_EQ(glow->Position(), Vector3P(0, 0, 10));
  // 8 / 20^2 x 50.
  EXPECT_FLOAT_EQ(glow->GetSize(), 1);

  // Three draws that must add nothing: its own glow at low visibility, the scene's glow at low
  // visibility, and the scene's glow at full visibility with the second argument true. Both counts
  // therefore stay at one.
  scene.flareVisibility = 0.005f;
  light->Draw(0, false);
  light->SetOwnGlow(false);
  light->Draw(0, false);
  scene.flareVisibility = 1;
  light->Draw(0, true);
  EXPECT_EQ(scene.glows.size(), 1u);
  EXPECT_EQ(scene.drawn.size(), 1u);
}

TEST(PointLightObject, FixedAnswersAndNoCollisions) {
  // The object works without a shape, and its size starts at 100 until a light sets another.
  Ref<PointLight> glow = new PointLight(nullptr);
  EXPECT_EQ(glow->GetDrawMode(), 2);
  EXPECT_FALSE(glow->CastsShadows());
  EXPECT_FLOAT_EQ(glow->GetVisibleRange(), 1000);
  EXPECT_FLOAT_EQ(glow->GetSortDistance(), 25);
  EXPECT_FLOAT_EQ(glow->GetSize(), 100);
  for (int kind = 0; kind < 4; ++kind) EXPECT_FALSE(glow->TakesPartInTests(kind)) << kind;
}

} // namespace lightstest
