// Cloudlet emitters: the defaults of every kind, loading from a
// configuration class (type, shape names, refused sprites), making a
// cloudlet, the plain, dust, weapon cloud, flash light and smoke steps with
// their distance factors, the emission loops of sources whose interval is
// not above 0, and the saved state with its shape names and class paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Smokes/cloudletSource.hpp"
#include "lib/Smokes/particleShape.hpp"
#include "lib/Smokes/weaponSources.hpp"
#include "tests/lib/Smokes/particleFixtures.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace cloudletsourcetest {

// The particle scene with the three cloudlet sprites of the core data.
class CloudletScene : public particletest::ParticleScene {
public:
  LODShapeWithShadow *GetCloudletBasicModel() const override { return basic; }
  LODShapeWithShadow *GetCloudletWaterModel() const override { return water; }
  LODShapeWithShadow *GetCloudletFireModel() const override { return fire; }
  // Public, so that a test can take one sprite away and see what the sources then do.
  Ref<LODShapeWithShadow> basic = particletest::ParticleQuad(), water = particletest::ParticleQuad(),
                          fire = particletest::ParticleQuad();
};

// A raw string, so each backslash stands for itself and "data\puff.p3d" here equals
// "data\\puff.p3d" in the ordinary literals below. The later classes inherit from Full and change
// just the keys their tests are about. A value changed in Full therefore shifts expected numbers
// in many tests.
constexpr const char *ConfigText = R"(
class CfgCloudletShapes {
  cl_basic = "data\puff.p3d";
  cl_five = "data\five.p3d";
  cl_outside = "..\outside.p3d";
};
class CfgCloudlets {
  class Full {
    interval = 0.25;
    cloudletShape = "cl_basic";
    cloudletDuration = 1.5;
    cloudletAnimPeriod = 2.5;
    cloudletSize = 0.75;
    cloudletAlpha = 0.5;
    cloudletGrowUp = 0.4;
    cloudletFadeIn = 0.3;
    cloudletFadeOut = 1.25;
    cloudletAccY = -1.5;
    cloudletMinYSpeed = -4;
    cloudletMaxYSpeed = 6;
    cloudletColor[] = {0.51, 0.25, 1.5, 0.75};
    initT = 0.125;
    deltaT = 2;
    size = 0.6;
    sourceSize = 0.35;
    class Table { class T0 { maxT = 0; color[] = {1, 0, 0, 1}; }; };
  };
  class Unshaped : Full { cloudletShape = ""; };
  class FiveVertices : Full { cloudletShape = "cl_five"; };
  class Outside : Full { cloudletShape = "cl_outside"; };
  class Smoke : Full {
    initYSpeed = 2.5;
    density = 0.8;
    timeToLive = 4;
    in = 2;
    out = 3;
  };
  class SmokeAtOnce : Smoke { in = 0; };
};
)";

class CloudletSourceTest : public particletest::ParticleTest {
protected:
  // The scene with the sprites replaces the global one after the base fixture has been built. The
  // check on the parse is an EXPECT because fatal checks cannot be used in a constructor.
  CloudletSourceTest() {
    GScene = &cloudletScene;
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(ConfigText, std::strlen(ConfigText), "config.cpp"), LSOK);
    // Both files must be on disk before a source loads its shape. The first is accepted as a
    // sprite, the second is refused because it does not have four vertices.
    WriteModel("data/puff.p3d", *shapetest::MakeModel({{1, 2}}));
    WriteModel("data/five.p3d", *shapetest::MakeModel({{1, 3}}));
    // A wind of 2 along x is behind the expected speeds below: half of it adds (1, 0, 0).
    SetWind(Vector3P(2, 0, 0));
  }
  // The cloudlets go first because they refer to shapes, then the configuration, and the shape
  // cache is emptied last.
  ~CloudletSourceTest() override {
    scope.world.Cloudlets().Clear();
    Pars().Clear();
    GShapes().ClearCache();
  }

  void WriteModel(const std::string &name, LODShape &model) { dir.Write(name, shapetest::Save(model)); }
  // The reference points into the global configuration, so it must not be used once that has been
  // cleared or parsed anew.
  static const ParamEntry &Class(const char *name) { return *(Pars() >> "CfgCloudlets" >> name); }
  int Emitted() { return scope.world.Cloudlets().Size(); }
  // The cast is unchecked and the index must be below Emitted(). It relies on the world's list
  // holding nothing but cloudlets.
  Cloudlet *Made(int i) { return static_cast<Cloudlet *>(scope.world.Cloudlets()[i].GetRef()); }
  // Draws from a generator seeded as the global one.
  static std::vector<float> Draws(int n) {
    // A second generator with the same seed foretells the numbers without using up any of the
    // global ones. The forecast fits only while the global generator still stands at its start, so
    // a test asks for it before anything has been drawn.
    RandomGenerator again(0, particletest::ParticleTestSeed);
    std::vector<float> r;
    for (int i = 0; i < n; ++i) r.push_back(again.NextFloat());
    return r;
  }

  CloudletScene cloudletScene;
};

// The members every kind shares, in the order of the table.
struct Values {
  // The tests fill this by position, so a new or moved member shifts the values in each braced
  // list below.
  float interval, accY, minYSpeed, maxYSpeed;
  Color color;
  float growUp, fadeIn, fadeOut, duration, animPeriod, alpha;
};

// Plain checks without a fatal one, so a single run reports all members that differ. The trace set
// by the caller tells which kind it was.
void ExpectValues(const CloudletSource &s, const Values &v) {
  EXPECT_FLOAT_EQ(s.GetInterval(), v.interval);
  EXPECT_FLOAT_EQ(s.GetCloudletAccY(), v.accY);
  EXPECT_FLOAT_EQ(s.GetCloudletMinYSpeed(), v.minYSpeed);
  EXPECT_FLOAT_EQ(s.GetCloudletMaxYSpeed(), v.maxYSpeed);
  EXPECT_TRUE(s.GetCloudletColor() == v.color);
  EXPECT_FLOAT_EQ(s.GetCloudletGrowUp(), v.growUp);
  EXPECT_FLOAT_EQ(s.GetCloudletFadeIn(), v.fadeIn);
  EXPECT_FLOAT_EQ(s.GetCloudletFadeOut(), v.fadeOut);
  EXPECT_FLOAT_EQ(s.GetCloudletDuration(), v.duration);
  EXPECT_FLOAT_EQ(s.GetCloudletAnimPeriod(), v.animPeriod);
  EXPECT_FLOAT_EQ(s.GetCloudletAlpha(), v.alpha);
}

void ExpectDust(const DustSource &s, float size, float sourceSize, float maxGeneralize, float windCoef) {
  EXPECT_FLOAT_EQ(s.GetSize(), size);
  EXPECT_FLOAT_EQ(s.GetSourceSize(), sourceSize);
  EXPECT_FLOAT_EQ(s.GetMaxGeneralize(), maxGeneralize);
  EXPECT_FLOAT_EQ(s.GetWindCoef(), windCoef);
}

// ---- defaults ------------------------------------------------------------------------------

TEST_F(CloudletSourceTest, EveryKindStartsWithItsDefaults) {
  // Shared by three kinds: dust, weapon clouds and weapon fire.
  const Color dustColor(0.51f, 0.46f, 0.33f, 1);
  {
    SCOPED_TRACE("plain");
    // A null shape handed to the plain source stays null, whereas the kinds built from an interval
    // alone take a sprite from the scene.
    CloudletSource plain(nullptr, 0.7f);
    ExpectValues(plain, {0.7f, 0, -10, 10, Color(1, 1, 1, 1), 1.0f, 0.5f, 2.0f, 1.0f, 3.0f, 1.0f});
    EXPECT_EQ(plain.GetCloudletSize(), 1.0f);
    EXPECT_EQ(plain.GetNextTime(), 0);
    EXPECT_EQ(plain.GetShape(), nullptr);
    ASSERT_NE(plain.GetCloudletType(), nullptr);
    EXPECT_EQ(plain.GetCloudletType()->GetClass(), nullptr) << "the bank's type of an empty table";
  }
  {
    SCOPED_TRACE("dust");
    DustSource dust(0.1f);
    ExpectValues(dust, {0.1f, -2, -3, 3, dustColor, 0.2f, 0.2f, 1.0f, 0.5f, 1.0f, 0.6f});
    ExpectDust(dust, 0.5f, 0.5f, 3, 0.5f);
    EXPECT_EQ(dust.GetShape(), cloudletScene.basic.GetRef());
  }
  {
    SCOPED_TRACE("water");
    WaterSource water(0.1f);
    ExpectValues(water, {0.1f, -3, -0.1f, 2, Color(1, 1, 1, 1), 0.5f, 0.2f, 1.3f, 0.5f, 1.0f, 0.6f});
    ExpectDust(water, 0.1f, 0.1f, 3, 0.5f);
    EXPECT_EQ(water.GetShape(), cloudletScene.water.GetRef());
  }
  {
    SCOPED_TRACE("exhaust");
    ExhaustSource exhaust(0.1f);
    ExpectValues(exhaust, {0.1f, -2, -2, 2, Color(0.2f, 0.2f, 0.5f, 1), 0.1f, 0.2f, 1.0f, 0.1f, 1.0f, 0.6f});
    ExpectDust(exhaust, 0.3f, 0.1f, 3, 0.5f);
    EXPECT_EQ(exhaust.GetShape(), cloudletScene.basic.GetRef());
  }
  {
    SCOPED_TRACE("weapon clouds");
    WeaponCloudsSource clouds(0.05f);
    ExpectValues(clouds, {0.05f, 0.4f, 0.2f, 0.8f, dustColor, 0.1f, 0.01f, 0.3f, 0.3f, 1.0f, 0.6f});
    ExpectDust(clouds, 0.2f, 0.2f, 3, 0.5f);
    // -1 stands for not started. Start replaces it with a real time.
    EXPECT_EQ(clouds.GetTimeToLive(), -1);
    EXPECT_EQ(clouds.GetShape(), cloudletScene.basic.GetRef());
  }
  {
    SCOPED_TRACE("weapon fire");
    WeaponFireSource fire(0.05f);
    ExpectValues(fire, {0.05f, 0.4f, 0.2f, 0.8f, dustColor, 0.2f, 0.01f, 0.5f, 0.2f, 1.0f, 0.6f});
    ExpectDust(fire, 0.5f, 0.5f, 3, 0.5f);
    EXPECT_EQ(fire.GetTimeToLive(), -1);
    EXPECT_EQ(fire.GetShape(), cloudletScene.fire.GetRef());
    // The fire owns a light source of its own, which rests at -1 too until the fire is started.
    EXPECT_EQ(fire.GetLight().GetTimeToLight(), -1);
  }
  {
    SCOPED_TRACE("weapon light");
    WeaponLightSource light;
    EXPECT_EQ(light.GetTimeToLight(), -1);
    EXPECT_EQ(light.GetInvTotalTimeToLight(), -1);
    EXPECT_EQ(light.GetLightIntensity(), 0);
    EXPECT_FALSE(light.GetFlicker());
    EXPECT_EQ(light.GetLight(), nullptr);
  }
  {
    SCOPED_TRACE("smoke");
    // Smoke has neither an interval argument nor a sprite of its own, so it makes nothing visible
    // until a shape is loaded or set.
    SmokeSource smoke;
    EXPECT_FLOAT_EQ(smoke.GetInterval(), 0.3f);
    EXPECT_EQ(smoke.GetInOutDensity(), 1.0f);
    EXPECT_EQ(smoke.GetShape(), nullptr);
    EXPECT_TRUE(smoke.GetSpeed() == Vector3P(0, 0, 0));
  }
  // A given shape wins over the scene's; without a scene there is none.
  Ref<LODShapeWithShadow> own = particletest::ParticleQuad();
  EXPECT_EQ(WaterSource(own, 0.1f).GetShape(), own.GetRef());
  EXPECT_EQ(WeaponFireSource(own, 0.1f).GetShape(), own.GetRef());
  cloudletScene.water = nullptr;
  EXPECT_EQ(WaterSource(0.1f).GetShape(), nullptr) << "no fallback to another sprite";
  // Last in the test, because the line above still needs a scene that has no water sprite.
  GScene = nullptr;
  EXPECT_EQ(DustSource(0.1f).GetShape(), nullptr);
}

// ---- loading -------------------------------------------------------------------------------

TEST_F(CloudletSourceTest, AClassWithEveryKeySetsEveryMember) {
  // The interval given here differs from the 0.25 in the class, so the value found afterwards must
  // come from the load.
  DustSource dust(0.1f);
  dust.Load(Class("Full"));
  ExpectValues(dust, {0.25f, -1.5f, -4, 6, Color(0.51f, 0.25f, 1.5f, 0.75f), 0.4f, 0.3f, 1.25f, 1.5f, 2.5f, 0.5f});
  EXPECT_FLOAT_EQ(dust.GetCloudletSize(), 0.75f);
  EXPECT_FLOAT_EQ(dust.GetCloudletInitT(), 0.125f);
  EXPECT_FLOAT_EQ(dust.GetCloudletDeltaT(), 2);
  // The last two values, 3 and 0.5, are the defaults: the class has no key for them and loading
  // leaves them alone.
  ExpectDust(dust, 0.6f, 0.35f, 3, 0.5f);
  // No complaint at all means that the class really holds each key the load asks for.
  EXPECT_FALSE(lines.Has("No entry")) << testing::PrintToString(lines.lines);

  // The type is the bank's entry of this very class.
  const ParamClass *cls = Class("Full").GetClassInterface();
  // The bank keeps one type per configuration class, so asking again for the same class must give
  // the same pointer and not merely an equal type.
  ASSERT_NE(dust.GetCloudletType(), nullptr);
  EXPECT_EQ(dust.GetCloudletType()->GetClass(), cls);
  EXPECT_EQ(dust.GetCloudletType(), CloudletTypes().New(ParamClassPtr(&Pars()), cls).GetRef());
  EXPECT_EQ(dust.GetCloudletType()->GetTable()->Size(), 1);

  // "cl_basic" is the file "data\puff.p3d" of "CfgCloudletShapes", a sprite.
  ASSERT_NE(dust.GetShape(), nullptr);
  EXPECT_EQ(dust.GetShape(), GShapes().New("data\\puff.p3d", SpriteLoadFlags).GetRef());
  // Masking and comparing with the whole mask demands that each of the sprite flags is set, not
  // just one of them.
  EXPECT_EQ(dust.GetShape()->_loadFlags & SpriteLoadFlags, SpriteLoadFlags);
}

TEST_F(CloudletSourceTest, AnEmptyRefusedOrOutsideShapeLeavesNoShapeAndNothingIsEmitted) {
  struct Case {
    const char *cls;
    const char *line;
  };
  // A null line marks the case for which the test expects no particular message: leaving the shape
  // name empty is a legal choice.
  const Case cases[] = {
      {"Unshaped", nullptr},
      {"FiveVertices", "Error: Model data\\five.p3d cannot be used as a sprite - it has not just 4 vertices"},
      {"Outside", "Name ..\\outside.p3d refused: it leads outside the working folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    lines.lines.clear();
    // The source starts with a good sprite, so the null after loading proves that the old shape
    // was dropped and not kept as a fallback.
    CloudletSource source(cloudletScene.basic, 0.1f);
    source.Load(Class(c.cls));
    EXPECT_EQ(source.GetShape(), nullptr);
    if (c.line) {
      EXPECT_TRUE(lines.Has(c.line)) << testing::PrintToString(lines.lines);
    }
    EXPECT_EQ(source.CreateCloudlet(Vector3P(1, 0, 0), VZero, 1), nullptr);
    // Five steps of 0.25 s make 1.25 s against an interval of 0.25 s, so the silence cannot be
    // blamed on the countdown.
    for (int i = 0; i < 5; ++i) source.Simulate(Vector3P(1, 0, 0), VZero, 0.25f);
    EXPECT_EQ(Emitted(), 0);
  }
}

TEST_F(CloudletSourceTest, ASmokeClassSetsItsSpeedDensitySizesAndTimes) {
  SmokeSource smoke;
  smoke.Load(Class("Smoke"));
  EXPECT_TRUE(smoke.GetSpeed() == Vector3P(0, 2.5f, 0));
  EXPECT_FLOAT_EQ(smoke.GetDensity(), 0.8f);
  // The keys mean something else here than for dust. "cloudletSize" (0.75) becomes the size and
  // "size" (0.6) the source size, so the 0.35 under "sourceSize" does not show up. For dust,
  // "size" is the size and "sourceSize" the source size.
  EXPECT_FLOAT_EQ(smoke.GetSize(), 0.75f) << "\"cloudletSize\"";
  EXPECT_FLOAT_EQ(smoke.GetSourceSize(), 0.6f) << "\"size\"";
  EXPECT_FLOAT_EQ(smoke.GetTimeToLive(), 4);
  EXPECT_EQ(smoke.GetIn(), 2);
  EXPECT_EQ(smoke.GetInTime(), 2);
  EXPECT_EQ(smoke.GetOut(), 3);
  EXPECT_EQ(smoke.GetOutTime(), 3);
  // The reciprocals of the two fade lengths are kept beside them: 1/2 for "in" and 1/3 for "out".
  EXPECT_FLOAT_EQ(smoke.GetInvIn(), 0.5f);
  EXPECT_FLOAT_EQ(smoke.GetInvOut(), 1.0f / 3);
  EXPECT_FLOAT_EQ(smoke.GetInterval(), 0.25f) << "the base keys come first";
}

TEST_F(CloudletSourceTest, AMissingKeyIsReportedAndReadsAsZero) {
  // The common configuration makes way for a class with just two keys. References taken from the
  // old one are dead from here on.
  Pars().Clear();
  const std::string text = "class CfgCloudlets { class Sparse { interval = 0.5; cloudletShape = \"\"; }; };";
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  DustSource dust(0.1f);
  dust.Load(Class("Sparse"));
  EXPECT_EQ(dust.GetInterval(), 0.5f);
  // A missing key does not leave the default in place. The load writes a 0 over the 0.5 set by the
  // constructor, which is why a class has to name each value it wants.
  EXPECT_EQ(dust.GetCloudletDuration(), 0) << "not the default 0.5";
  EXPECT_EQ(dust.GetSize(), 0);
  EXPECT_TRUE(lines.Has("No entry '") && lines.Has("CfgCloudlets/Sparse.cloudletDuration'.")) << testing::PrintToString(lines.lines);
}

// ---- CreateCloudlet ------------------------------------------------------------------------

TEST_F(CloudletSourceTest, ACloudletTakesTheSourcesValuesAtTheFactor) {
  DustSource source(0.1f);
  source.Load(Class("Full"));
  // The source's own speed is added to the one handed over: (0, 1, 0) and (1, 0, 2) give the (1,
  // 1, 2) checked below.
  source.SetCloudletSpeed(Vector3P(0, 1, 0));
  // The cloudlet's first step times take the first two draws, its phase
  // step the next.
  const std::vector<float> r = Draws(3);
  Ref<Cloudlet> cloudlet = source.CreateCloudlet(Vector3P(3, 4, 5), Vector3P(1, 0, 2), 2);
  ASSERT_NE(cloudlet, nullptr);
  EXPECT_EQ(Emitted(), 0) << "the caller adds it";
  EXPECT_EQ(cloudlet->GetShape(), source.GetShape());
  // The factor 2 enlarges the size, 0.75 to 1.5. The times, the alpha and the speed limits stay as
  // they were loaded.
  EXPECT_FLOAT_EQ(cloudlet->GetSize(), 2 * 0.75f);
  EXPECT_FLOAT_EQ(cloudlet->GetGrowTime(), 0.4f);
  EXPECT_FLOAT_EQ(cloudlet->GetAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(cloudlet->GetFadeIn(), 0.3f);
  EXPECT_FLOAT_EQ(cloudlet->GetFadeOut(), 1.25f);
  EXPECT_FLOAT_EQ(cloudlet->GetTimeToLive(), 1.5f) << "the duration";
  EXPECT_FLOAT_EQ(cloudlet->GetAnimationSpeed(), 1 / 2.5f) << "the animation period";
  EXPECT_FLOAT_EQ(cloudlet->GetRiseAcceleration(), -1.5f);
  EXPECT_FLOAT_EQ(cloudlet->GetMinRiseSpeed(), -4);
  EXPECT_FLOAT_EQ(cloudlet->GetMaxRiseSpeed(), 6);
  EXPECT_TRUE(cloudlet->GetSpeed() == Vector3P(1, 1, 2));
  EXPECT_TRUE(cloudlet->Position() == Vector3P(3, 4, 5));
  // 8 bits a channel: 0.51 is 130/255, 1.5 is clamped to 1.
  const Color &c = cloudlet->GetColor();
  // The channels are rounded to the nearest of 255 steps: 0.51 x 255 is 130.05 and gives 130, 0.25
  // x 255 is 63.75 and gives 64, 0.75 x 255 is 191.25 and gives 191.
  EXPECT_NEAR(c.r, 130.0f / 255, 1e-6f);
  EXPECT_NEAR(c.g, 64.0f / 255, 1e-6f);
  EXPECT_EQ(c.b, 1.0f);
  EXPECT_NEAR(c.a, 191.0f / 255, 1e-6f);
  EXPECT_FLOAT_EQ(cloudlet->GetTableTime(), 0.125f);
  // The random part lies between 0.7 and 1.3, so with a "deltaT" of 2 the rate falls between 1.4
  // and 2.6.
  EXPECT_FLOAT_EQ(cloudlet->GetTableRate(), (0.7f + 0.6f * r[2]) * 2);
  EXPECT_EQ(cloudlet->GetTable(), source.GetCloudletType()->GetTable());
}

// ---- the bounded distance factor ----------------------------------------------------------

// The bounded factor is the full factor held to its bounds, bit for bit: at
// distances just inside and outside the 2 % margins of both bounds, near 0
// and far out, for level-of-detail factors and bounds that must not take
// the estimate (negative, not finite, huge or tiny) and for a high bound
// below the low one.
TEST_F(CloudletSourceTest, TheBoundedDistanceFactorIsTheFullFactorHeldToItsBounds) {
  // Both are used as factors and as bounds, because comparisons with NaN are false and a shortcut
  // built on comparisons can take the wrong branch there.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float left, lod, low, high;
  };
  const Case cases[] = {
      {1, 0.01f, 1, 3},       {0.75f, 0.02f, 1, 0.5f}, {1, -0.01f, 1, 3},   {Camera::MaxLeft, 1e4f, 1, 3},
      {Camera::MinLeft, 1e-30f, 1, 3}, {1, 1e5f, 1, 3}, {1, -1e5f, 1, 3}, {1, nan, 1, 3},
      {1, inf, 1, 3},         {1, 0.01f, 1, nan},     {1, 0.01f, 1e-6f, 3}, {1, 0.01f, 1, 1e6f},
      {1, 0.01f, 0, 3},       {1, 1e-20f, 1e-3f, 1e3f}, {1, 1e30f, 1, 3},
  };
  // The distances (m) where the scale puts the factor at each bound, and
  // around them; then fixed ones from 0 to beyond the float range of a
  // squared distance.
  std::vector<float> ratios;
  // Steps of 0.25 % from 5 % below to 5 % above a bound, which crosses the margins at 0.98 and
  // 1.02 from both sides.
  for (float r = 0.95f; r <= 1.05f; r += 0.0025f) ratios.push_back(r);
  // 101 ratios packed around 1 in steps of 2e-7, close to the spacing of floats there, so the
  // distances lie within a few representable values of the bound itself.
  for (int i = -50; i <= 50; ++i) ratios.push_back(1 + float(i) * 2e-7f);
  // 1e19 squared still fits in a float, 1e20 squared does not and becomes infinite. The list thus
  // covers both sides of the overflow.
  const float fixed[] = {0, 1e-20f, 1e-3f, 1, 50, 99.9f, 100, 100.1f, 300, 1e6f, 1e15f, 1e16f, 1e19f, 1e20f, 3e38f};
  for (const Case &c : cases) {
    cloudletScene.view.SetPerspective(1, 100, c.left, 1, 100, 100, 0);
    cloudletScene.lodFactor = c.lod;
    // The factor is the distance times this scale, so bound / scale is the distance at which a
    // bound is met. A left of 1 and a factor of 0.01 give a scale of 0.01 and put the bounds 1 and
    // 3 at 100 m and 300 m.
    const float scale = std::fabs(cloudletScene.view.Left() * c.lod);
    std::vector<float> distances(std::begin(fixed), std::end(fixed));
    // A scale of 0 or NaN fails the test inside the loop, so such a row is tried at the fixed
    // distances alone and nothing is divided by 0.
    for (const float bound : {c.low, c.high})
      for (const float r : ratios)
        if (scale > 0) distances.push_back(bound / scale * r);
    for (const float d : distances) {
      // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the vector has the
      // length d while two coordinates are in use.
      const Vector3P position(d * 0.6f, 0, d * 0.8f);
      // The order of the two calls matters when the high bound lies below the low one: the high
      // bound is applied last and wins, so bounds of 1 and 0.5 give 0.5. A NaN factor passes
      // through both calls unchanged.
      const float full = std::min(std::max(CloudletSource::DistanceFactor(position), c.low), c.high);
      const float bounded = CloudletSource::BoundedDistanceFactor(position, c.low, c.high);
      // Comparing bytes is stricter than ==: it accepts a NaN that matches bit for bit and tells
      // -0 from 0.
      EXPECT_TRUE(std::memcmp(&full, &bounded, sizeof full) == 0)
          << "left " << c.left << " lod " << c.lod << " bounds " << c.low << ".." << c.high << " at " << d << ": "
          << bounded << " instead of " << full;
    }
  }
  // Without a scene the factor is 1, held to the bounds.
  GScene = nullptr;
  // The factor 1 lies below the low bound and is raised to 1.5. In the next line it lies above the
  // high bound and is lowered to 0.75. The distance of 1000 m plays no part.
  EXPECT_EQ(CloudletSource::BoundedDistanceFactor(Vector3P(1000, 0, 0), 1.5f, 3), 1.5f);
  EXPECT_EQ(CloudletSource::BoundedDistanceFactor(Vector3P(1000, 0, 0), 0.5f, 0.75f), 0.75f);
  GScene = &cloudletScene;
}

// ---- the plain step ------------------------------------------------------------------------

TEST_F(CloudletSourceTest, ThePlainStepEmitsOncePerIntervalStretchedFarAway) {
  CloudletSource source(cloudletScene.basic, 0.5f);
  // At 100 m k is 1 and clamp(0.2, 1, 3) is 1: one every 0.5 s.
  std::vector<int> counts;
  // The countdown starts at 0, so the very first step emits. After that one interval of 0.5 s
  // takes four steps of 0.125 s, which puts the cloudlets at steps 1, 5, 9 and 13.
  for (int step = 0; step < 16; ++step) {
    source.Simulate(Vector3P(100, 0, 0), VZero, 0.125f);
    counts.push_back(Emitted());
  }
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}));
  EXPECT_EQ(Made(0)->GetSize(), 1.0f);

  // Set, not added: a long step still leaves the whole interval.
  CloudletSource late(cloudletScene.basic, 0.5f);
  // Two seconds would hold four intervals, yet this source makes at most one cloudlet per step and
  // does not catch up.
  late.Simulate(Vector3P(100, 0, 0), VZero, 2);
  EXPECT_EQ(late.GetNextTime(), 0.5f);
  // At 1500 m k = 15, 0.2 k = 3: the interval is 4.5 s and cloudlets are 3 times bigger.
  CloudletSource far(cloudletScene.basic, 0.5f);
  far.Simulate(Vector3P(0, 0, 1500), VZero, 0.125f);
  // The interval grows with the square of the factor, 0.5 x 3 x 3 = 4.5, while the size grows with
  // the factor itself. Fewer but larger cloudlets cover about the same area.
  EXPECT_FLOAT_EQ(far.GetNextTime(), 4.5f);
  // New cloudlets go to the end of the list, so the last one belongs to the far source.
  EXPECT_FLOAT_EQ(Made(Emitted() - 1)->GetSize(), 3.0f);
}

// ---- dust ----------------------------------------------------------------------------------

TEST_F(CloudletSourceTest, DustFollowsTheIntensityAndTheWind) {
  DustSource dust(0.2f);
  // An intensity of 0.005 ends the step before the countdown is touched, although the 1 s step is
  // longer than the interval.
  dust.Simulate(Vector3P(10, 0, 0), VZero, 0.005f, 1);
  EXPECT_EQ(Emitted(), 0);
  EXPECT_EQ(dust.GetNextTime(), 0) << "below 0.01 nothing is counted";

  // The weak step above made no cloudlet and drew nothing, so the forecast still starts at the
  // first number.
  const std::vector<float> r = Draws(8);
  dust.Simulate(Vector3P(10, 0, 0), Vector3P(0, 0, 1), 1, 0.1f);
  ASSERT_EQ(Emitted(), 1);
  Cloudlet *cloudlet = Made(0);
  // The step writes the drawn size into the source itself. With r[6] between 0 and 1 it lies
  // between 3 and 4.5.
  EXPECT_FLOAT_EQ(dust.GetCloudletSize(), (2 + r[6]) * 1.5f) << "max(0.5, 3 x 0.5 x 1)";
  EXPECT_FLOAT_EQ(cloudlet->GetSize(), (2 + r[6]) * 1.5f) << "k = 1 near the camera";
  // The first three numbers scatter the speed: up to 1.5 to either side horizontally and between 1
  // and 2 upwards. Half of that is added to the given speed and to half the wind.
  const Vector3P a((2 * r[0] - 1) * 1.5f, r[1] + 1, (2 * r[2] - 1) * 1.5f);
  testsupport::ExpectNear(cloudlet->GetSpeed(), Vector3P(0, 0, 1) + Vector3P(2, 0, 0) * 0.5f + a * 0.5f);
  // The numbers 3 to 5 shift the start by up to 0.5 m along each axis, which is the source size.
  testsupport::ExpectNear(cloudlet->Position(),
                          Vector3P(10, 0, 0) + Vector3P(2 * r[3] - 1, 2 * r[4] - 1, 2 * r[5] - 1) * 0.5f);
  // Unlike the plain source, dust adds the interval to what is left of the countdown, so the time
  // overrun in one step is credited to the next.
  EXPECT_FLOAT_EQ(dust.GetNextTime(), 0.1f) << "0 - 0.1 + 0.2";

  // Far away maxGeneralize bounds k; below 1 it wins.
  struct Case {
    float maxGeneralize, k;
  };
  // At 1000 m the unbounded factor is 10, so the bound decides. The interval grows with its
  // square: a bound of 3 gives 0.2 x 9 - 0.01 = 1.79, and 0.5 gives 0.2 x 0.25 - 0.01 = 0.04.
  for (const Case c : {Case{0.5f, 0.5f}, Case{3, 3}, Case{2, 2}}) {
    DustSource far(0.2f);
    far.SetMaxGeneralize(c.maxGeneralize);
    far.Simulate(Vector3P(0, 0, 1000), VZero, 1, 0.01f);
    EXPECT_FLOAT_EQ(far.GetNextTime(), -0.01f + 0.2f * c.k * c.k) << c.maxGeneralize;
  }
}

// ---- weapon clouds -------------------------------------------------------------------------

TEST_F(CloudletSourceTest, WeaponCloudsEmitForTheirTimeAndThenStaySilent) {
  WeaponCloudsSource clouds(0.01f);
  // Before Start the time is -1. The step makes nothing and leaves it at -1 instead of counting it
  // down further.
  clouds.Simulate(VZero, VZero, 1, 0.2f);
  EXPECT_EQ(Emitted(), 0) << "not started";
  EXPECT_EQ(clouds.GetTimeToLive(), -1);

  clouds.Start(0.5f);
  std::vector<bool> emitted;
  // The time goes 0.5, 0.3, 0.1, -0.1 in steps of 0.2. The third step still begins above 0 and
  // emits, the fourth begins below 0 and does not. The interval of 0.01 is far shorter than a
  // step, so each live step makes at least one cloudlet.
  for (int step = 0; step < 6; ++step) {
    const int before = Emitted();
    clouds.Simulate(Vector3P(1, 0, 0), VZero, 1, 0.2f);
    emitted.push_back(Emitted() > before);
  }
  EXPECT_EQ(emitted, (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_LT(clouds.GetTimeToLive(), 0) << "it stays below 0";

  // A weak intensity emits nothing but still counts the time down.
  WeaponCloudsSource weak(0.01f);
  weak.Start(0.5f);
  weak.Simulate(Vector3P(1, 0, 0), VZero, 0.005f, 0.2f);
  // 0.5 less one step of 0.2. Dust skips its countdown at such an intensity, but the lifetime of a
  // weapon cloud runs on.
  EXPECT_FLOAT_EQ(weak.GetTimeToLive(), 0.3f);
}

TEST_F(CloudletSourceTest, WeaponCloudsBurstAwayFromTheMuzzle) {
  struct Case {
    float sourceSize;
  };
  // Small offsets fly at 4 |d|, large ones at most 25 m/s.
  for (const Case c : {Case{0.2f}, Case{20}}) {
    SCOPED_TRACE(c.sourceSize);
    scope.world.Cloudlets().Clear();
    // Seeding afresh gives both cases the same numbers from the start, which the forecast by Draws
    // depends on.
    GRandGen = RandomGenerator(0, particletest::ParticleTestSeed);
    // With an interval of 1 s against a step of 0.1 s, a single cloudlet is made and there is one
    // speed to check.
    WeaponCloudsSource clouds(1);
    clouds.SetSourceSize(c.sourceSize);
    clouds.Start(1);
    // Offset, size, the cloudlet's two first step times, its phase step,
    // size.
    const std::vector<float> r = Draws(8);
    const Vector3P muzzle(5, 1, 0), given(0, 0, 3);
    clouds.Simulate(muzzle, given, 0.5f, 0.1f);
    ASSERT_EQ(Emitted(), 1);
    Cloudlet *cloudlet = Made(0);
    const Vector3P offset = Vector3P(2 * r[0] - 1, 2 * r[1] - 1, 2 * r[2] - 1) * c.sourceSize;
    testsupport::ExpectNear(cloudlet->Position(), muzzle + offset, 1e-4f);
    // The size uses the eighth number, r[7], and lies between 0.1 and 0.3.
    EXPECT_FLOAT_EQ(cloudlet->GetSize(), (r[7] + 0.5f) * 0.2f);
    EXPECT_FLOAT_EQ(cloudlet->GetRiseAcceleration(), 0.4f * 0.5f * 1.5f);
    Vector3P d = offset;
    // Only the direction of the burst is flattened. The cloudlet's position keeps the full offset,
    // even when it lies below the muzzle.
    d[1] = std::max(d[1], 0.0f);
    const Vector3P burst = cloudlet->GetSpeed() - given;
    // The limit of 25 m/s is met at an offset of 6.25 m. A source size of 0.2 gives at most about
    // 0.35 m and so stays below 1.4 m/s, while 20 can reach far beyond the limit.
    EXPECT_NEAR(burst.Size(), std::min(4 * d.Size(), 25.0f), 1e-3f);
    EXPECT_NEAR(burst.CosAngle(d), 1.0f, 1e-5f) << "along the offset, never downwards";
  }
}

// ---- weapon light --------------------------------------------------------------------------

TEST_F(CloudletSourceTest, TheFlashRisesToItsMiddleAndIsReleasedAfterThreeTimesTheStart) {
  WeaponLightSource light;
  light.Start(0.1f, 2, false);
  // The flash lasts three times the start time, 3 x 0.1 s.
  EXPECT_FLOAT_EQ(light.GetTimeToLight(), 0.3f);
  // Half of the 0.3 s has passed, which is the peak. The intensity 2 times 50 gives the brightness
  // 100.
  light.Simulate(Vector3P(1, 2, 3), 0.15f);
  LightPoint *point = light.GetLight();
  ASSERT_NE(point, nullptr);
  EXPECT_TRUE(point->GetDiffuse() == Color(1.0f, 0.85f, 0.4f, 1));
  EXPECT_TRUE(point->GetAmbient() == Color(0, 0, 0, 1));
  ASSERT_EQ(cloudletScene.primaryLights.size(), 1u);
  ASSERT_EQ(cloudletScene.secondaryLights.size(), 1u);
  // One light object is entered in both lists, so a change of its brightness or position shows in
  // either.
  EXPECT_EQ(cloudletScene.primaryLights[0].GetRef(), point);
  EXPECT_EQ(cloudletScene.secondaryLights[0].GetRef(), point);
  EXPECT_NEAR(point->GetBrightness(), 2 * 50, 1e-3f) << "brightest in the middle";
  EXPECT_TRUE(point->GetPosition() == Vector3P(1, 2, 3));

  light.Simulate(Vector3P(1, 2, 3), 0.1f);
  // 0.05 s of 0.3 s are left, a sixth. Twice that sixth, times the intensity 2 and 50, gives about
  // 33.3.
  EXPECT_NEAR(point->GetBrightness(), 2 * 2 * (1 / 6.0f) * 50, 1e-2f) << "falling again";
  // The time goes from 0.05 to -0.05 here. The step began above 0 and so keeps the light, now
  // dark, and the next step finds the time below 0 and lets go of it.
  light.Simulate(Vector3P(1, 2, 3), 0.1f);
  EXPECT_EQ(light.GetLight(), point) << "still lit at a time below 0 until the next step";
  EXPECT_EQ(point->GetBrightness(), 0) << "a negative brightness gives 0";
  light.Simulate(Vector3P(1, 2, 3), 0.1f);
  EXPECT_EQ(light.GetLight(), nullptr) << "released";
  EXPECT_EQ(cloudletScene.primaryLights.size(), 1u) << "no second light";
}

TEST_F(CloudletSourceTest, AFlickeringFlashStaysInItsBand) {
  WeaponLightSource light;
  light.Start(1, 2, true);
  // Twenty steps of 0.1 s take 2 s of the 3 s that a start time of 1 gives, so the flash cannot
  // end within the loop.
  for (int step = 0; step < 20; ++step) {
    light.Simulate(VZero, 0.1f);
    ASSERT_NE(light.GetLight(), nullptr);
    const float brightness = light.GetLight()->GetBrightness();
    // The band runs from 0.6 to 1 times the peak brightness: at least 60 and below 100. The small
    // tolerance allows for rounding at the lower end.
    EXPECT_GE(brightness, 0.6f * 2 * 50 - 1e-3f);
    EXPECT_LT(brightness, 1.0f * 2 * 50);
  }
}

TEST_F(CloudletSourceTest, AStartTimeThatIsNotAboveZeroMakesNoFlash) {
  // NaN is in the list because it is neither above nor at or below 0, so a test for "<= 0" would
  // let it through. The start has to demand a time above 0.
  for (float time : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(time);
    WeaponFireSource fire(0.05f);
    fire.Start(time, 2, false);
    fire.Simulate(VZero, VZero, 1, 0);
    EXPECT_EQ(fire.GetLight().GetLight(), nullptr);
    EXPECT_EQ(fire.GetLight().GetTimeToLight(), -1);
  }
  EXPECT_TRUE(cloudletScene.primaryLights.empty());
  // A working start lights the fire's flash and starts its clouds.
  WeaponFireSource fire(0.05f);
  fire.Start(0.1f, 2, false);
  // A step of no length still creates the light, at the very beginning of its curve and therefore
  // dark.
  fire.Simulate(VZero, VZero, 1, 0);
  ASSERT_NE(fire.GetLight().GetLight(), nullptr);
  EXPECT_NEAR(fire.GetLight().GetLight()->GetBrightness(), 0, 1e-3f) << "t = 1 at the very start";
  // The clouds run for the start time itself, 0.1 s, and so end long before the flash with its 0.3
  // s.
  EXPECT_FLOAT_EQ(fire.GetTimeToLive(), 0.1f);
}

// ---- smoke ---------------------------------------------------------------------------------

TEST_F(CloudletSourceTest, SmokeFadesInStaysAndFadesOutOnce) {
  SmokeSource smoke;
  smoke.Load(Class("Smoke"));
  smoke.Simulate(Vector3P(5, 0, 0), VZero, 1, 0);
  // The strength is the part of the fade already done: 1 s of 2 s.
  EXPECT_FLOAT_EQ(smoke.GetInOutDensity(), 0.5f) << "\"in\" 2, after 1 s";
  ASSERT_GT(Emitted(), 0);
  EXPECT_FLOAT_EQ(Made(0)->GetAlpha(), 0.5f * 0.8f * 0.7f);

  SmokeSource atOnce;
  atOnce.Load(Class("SmokeAtOnce"));
  atOnce.Simulate(Vector3P(5, 0, 0), VZero, 0.1f, 0);
  // A fade length of 0 must not lead to a division by 0 and counts as finished instead.
  EXPECT_EQ(atOnce.GetInOutDensity(), 1.0f) << "\"in\" 0: full strength at once";

  SmokeSource brief;
  brief.Load(Class("Smoke"));
  // No fade in, 0.5 s of full strength and 0.5 s of fading out.
  brief.SetTimes(0, 0.5f, 0.5f);
  std::vector<float> strength;
  std::vector<bool> ended;
  for (int step = 0; step < 5; ++step) {
    ended.push_back(brief.Simulate(Vector3P(5, 0, 0), VZero, 0.25f, 0));
    strength.push_back(brief.GetInOutDensity());
  }
  // In steps of 0.25 s the first two use up the lifetime, and the next two halve the strength and
  // bring it to 0. The step after that reports the end, so a caller that removes the source on
  // true never cuts off visible smoke.
  EXPECT_EQ(strength, (std::vector<float>{1, 1, 0.5f, 0, 0}));
  EXPECT_EQ(ended, (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(CloudletSourceTest, SmokeCloudletsRiseWithTheSpeedAndDriftWithHalfTheWind) {
  SmokeSource smoke;
  // The variant without a fade in is used, so the source is at full strength from the first step.
  smoke.Load(Class("SmokeAtOnce"));
  const std::vector<float> r = Draws(8);
  // The speed handed over is (9, 9, 9), and nothing of it appears in the expected cloudlet: smoke
  // moves by its own rise speed and the wind.
  smoke.Simulate(Vector3P(5, 0, 0), Vector3P(9, 9, 9), 0.01f, 0);
  ASSERT_EQ(Emitted(), 1);
  Cloudlet *cloudlet = Made(0);
  const float h = 1.6f / 2;
  // The scatter is up to 0.8 to either side, and the rise speed lies within 0.5 of the 2.5 from
  // the class. Half the wind of 2 adds 1 along x.
  const Vector3P a(r[0] * 1.6f - h, r[1] - 0.5f + 2.5f, r[2] * 1.6f - h);
  testsupport::ExpectNear(cloudlet->GetSpeed(), a + Vector3P(1, 0, 0));
  testsupport::ExpectNear(cloudlet->Position(),
                          Vector3P(5, 0, 0) + Vector3P(2 * r[3] - 1, 2 * r[4] - 1, 2 * r[5] - 1) * 0.6f);
  // With r[6] between 0 and 1 the size lies between 3 and 4.5.
  EXPECT_FLOAT_EQ(cloudlet->GetSize(), 2 * (2 + r[6]) * 0.75f);
  EXPECT_FLOAT_EQ(smoke.GetNextTime(), 0.25f - 0.01f);
}

TEST_F(CloudletSourceTest, SmokeBeyondTheCameraRangeMakesNothingButStillFades) {
  SmokeSource smoke;
  smoke.Load(Class("Smoke"));
  // False means that the smoke has not ended. Out of range it makes no cloudlets, but the fade
  // goes on from 2 s to 1 s, so smoke that comes into range later shows the right strength.
  EXPECT_FALSE(smoke.Simulate(Vector3P(5000, 0, 0), VZero, 1, 0));
  EXPECT_EQ(Emitted(), 0);
  EXPECT_FLOAT_EQ(smoke.GetInTime(), 1);
  EXPECT_FLOAT_EQ(smoke.GetInOutDensity(), 0.5f);
}

TEST_F(CloudletSourceTest, SmokeDensitySizeAndTimesSetters) {
  SmokeSource smoke;
  smoke.SetDensity(2);
  EXPECT_EQ(smoke.GetDensity(), 2);
  // Density works through the interval: twice the density halves the default 0.3 s.
  EXPECT_FLOAT_EQ(smoke.GetInterval(), 0.15f);
  smoke.SetDensity(0);
  smoke.SetDensity(-1);
  EXPECT_EQ(smoke.GetDensity(), 2) << "0 and below change nothing";
  EXPECT_FLOAT_EQ(smoke.GetInterval(), 0.15f);

  struct SizeCase {
    float s, size, speedY;
  };
  // Doubling the argument doubles the source size, raises the cloudlet size only from 1 to 1.5 and
  // the rise speed from 3.5 to 5.5.
  for (const SizeCase c : {SizeCase{1, 1, 3.5f}, SizeCase{2, 1.5f, 5.5f}}) {
    smoke.SetSize(c.s);
    EXPECT_EQ(smoke.GetSourceSize(), c.s);
    EXPECT_FLOAT_EQ(smoke.GetSpeed().Y(), c.speedY);
    EXPECT_EQ(smoke.GetSize(), c.size);
    EXPECT_EQ(smoke.GetCloudletSize(), c.size);
  }

  // The arguments are fade in, lifetime and fade out. The two fade countdowns start at their full
  // lengths.
  smoke.SetTimes(1, 5, 2);
  EXPECT_EQ(smoke.GetIn(), 1);
  EXPECT_EQ(smoke.GetInTime(), 1);
  EXPECT_EQ(smoke.GetTimeToLive(), 5);
  EXPECT_EQ(smoke.GetOut(), 2);
  EXPECT_EQ(smoke.GetOutTime(), 2);
  EXPECT_EQ(smoke.GetInvIn(), 1);
  EXPECT_EQ(smoke.GetInvOut(), 0.5f);
  // For a length of 0 or below the reciprocal is set to 0 rather than computed, so no infinity and
  // no negative rate can arise.
  smoke.SetTimes(0, 5, -1);
  EXPECT_EQ(smoke.GetInvIn(), 0);
  EXPECT_EQ(smoke.GetInvOut(), 0);
}

// ---- intervals that are not above 0 --------------------------------------------------------

TEST_F(CloudletSourceTest, AnIntervalNotAboveZeroEmitsNothingAndEndsTheStep) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With such an interval the countdown would not climb above 0, and a loop that emits until it
  // does would not end. NaN stands beside 0 and a negative value because it has to be caught as
  // well.
  for (float interval : {0.0f, -0.5f, nan}) {
    SCOPED_TRACE(interval);
    DustSource dust(interval);
    dust.Simulate(Vector3P(1, 0, 0), VZero, 1, 0.1f);
    // The countdown is put back to 0 instead of keeping the -0.1 of this step, so no debt builds
    // up while the interval is unusable.
    EXPECT_EQ(dust.GetNextTime(), 0);

    WeaponCloudsSource clouds(interval);
    clouds.Start(1);
    clouds.Simulate(Vector3P(1, 0, 0), VZero, 1, 0.1f);
    EXPECT_EQ(clouds.GetNextTime(), 0);
    EXPECT_FLOAT_EQ(clouds.GetTimeToLive(), 0.9f) << "the time still counts down";

    SmokeSource smoke;
    smoke.Load(Class("Smoke"));
    // Has to follow Load, which would overwrite the interval with 0.25 again.
    smoke.SetInterval(interval);
    EXPECT_FALSE(smoke.Simulate(Vector3P(1, 0, 0), VZero, 0.1f, 0));
    EXPECT_EQ(smoke.GetNextTime(), 0);
    EXPECT_FLOAT_EQ(smoke.GetInTime(), 1.9f) << "the fade still counts";
  }
  EXPECT_EQ(Emitted(), 0);
  // A maxGeneralize of 0 makes the step 0: the same.
  DustSource flat(0.1f);
  // The interval is scaled by the square of the bounded factor, so a bound of 0 makes it 0
  // although the interval itself is a good 0.1.
  flat.SetMaxGeneralize(0);
  flat.Simulate(Vector3P(1, 0, 0), VZero, 1, 0.1f);
  EXPECT_EQ(Emitted(), 0);
}

TEST_F(CloudletSourceTest, ACountdownFarBelowZeroEmitsABoundedNumber) {
  DustSource dust(0.001f);
  std::string text = testsupport::ArchiveSaveText(dust);
  const size_t at = text.find("nextTime=");
  ASSERT_NE(at, std::string::npos) << text;
  // The countdown has no setter used here, so the value is swapped inside the saved text, up to
  // but not including its semicolon.
  text = text.substr(0, at) + "nextTime=-1e30" + text.substr(text.find(';', at));
  DustSource loaded(0.001f);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK) << text;
  // The source was saved with no named model, so loading leaves it without one. Without this line
  // nothing could be emitted and the limit would not be tried.
  loaded.SetShape(cloudletScene.basic);
  loaded.Simulate(Vector3P(1, 0, 0), VZero, 1, 0.1f);
  // At -1e30 adding 0.001 changes nothing in single precision, so the loop would run forever
  // without a limit. Once the limit is reached the countdown is reset to 0 and the debt is
  // forgotten.
  EXPECT_EQ(Emitted(), CloudletSource::MaxEmissionsPerStep);
  EXPECT_EQ(loaded.GetNextTime(), 0);
}

// ---- saved state ---------------------------------------------------------------------------

// The text with the value of the key (at the start of a line) replaced, or
// the key removed with an empty value.
std::string WithKey(const std::string &text, const std::string &key, const char *value) {
  // The key is looked for behind a line break, or else behind a tab for indented lines, so that it
  // cannot match the tail of a longer key name. A text without the key comes back unchanged.
  size_t at = text.find("\n" + key + "=");
  size_t skip = 1;
  if (at == std::string::npos) {
    at = text.find("\t" + key + "=");
    if (at == std::string::npos) return text;
  }
  // Steps over the line break or tab that was part of the match, so it stays in the text.
  at += skip;
  const size_t end = text.find(';', at);
  // Removing takes the semicolon along, while replacing keeps it. The value is inserted as it
  // stands, so a string has to bring its own quotes.
  if (!value) return text.substr(0, at) + text.substr(end + 1);
  return text.substr(0, at) + key + "=" + value + text.substr(end);
}

TEST_F(CloudletSourceTest, EveryKindKeepsItsStateOverASave) {
  DustSource dust(0.1f);
  dust.Load(Class("Full"));
  dust.SetMaxGeneralize(2.5f);
  dust.SetWindCoef(0.25f);
  dust.SetCloudletSpeed(Vector3P(1, 2, 3));
  const std::string text = testsupport::ArchiveSaveText(dust);
  EXPECT_NE(text.find("cloudletShape=\"data\\puff.p3d\""), std::string::npos) << text;
  EXPECT_NE(text.find("config=\"cfg/CfgCloudlets/Full\""), std::string::npos) << text;
  // The line break in front of "size" keeps the search from finding a longer key that ends the
  // same way.
  EXPECT_LT(text.find("interval="), text.find("\nsize=")) << "the base keys first";

  // Built with a different interval, so that equal values afterwards can only come from the saved
  // text.
  DustSource loaded(1);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK) << text;
  ExpectValues(loaded, {0.25f, -1.5f, -4, 6, Color(0.51f, 0.25f, 1.5f, 0.75f), 0.4f, 0.3f, 1.25f, 1.5f, 2.5f, 0.5f});
  ExpectDust(loaded, 0.6f, 0.35f, 2.5f, 0.25f);
  EXPECT_TRUE(loaded.GetCloudletSpeed() == Vector3P(1, 2, 3));
  EXPECT_FLOAT_EQ(loaded.GetCloudletInitT(), 0.125f);
  EXPECT_FLOAT_EQ(loaded.GetCloudletDeltaT(), 2);
  EXPECT_EQ(loaded.GetShape(), dust.GetShape()) << "the same model from the bank";
  EXPECT_EQ(loaded.GetCloudletType(), dust.GetCloudletType()) << "the bank's type of the class";
  // Saving once more and comparing the text also covers the members that have no check of their
  // own above.
  EXPECT_EQ(testsupport::ArchiveSaveText(loaded), text);

  // The muzzle fire with its flash, and the weapon clouds' time.
  WeaponFireSource fire(0.05f);
  fire.Start(0.2f, 3, false);
  const std::string fireText = testsupport::ArchiveSaveText(fire);
  EXPECT_NE(fireText.find("class light"), std::string::npos) << fireText;
  WeaponFireSource fireLoaded(1);
  ASSERT_EQ(testsupport::ArchiveLoadText(fireText, fireLoaded), LSOK) << fireText;
  EXPECT_FLOAT_EQ(fireLoaded.GetTimeToLive(), 0.2f);
  // The flash time is three times the start time, 0.6 s, and its reciprocal comes back with it.
  EXPECT_FLOAT_EQ(fireLoaded.GetLight().GetTimeToLight(), 0.6f);
  EXPECT_FLOAT_EQ(fireLoaded.GetLight().GetInvTotalTimeToLight(), 1 / 0.6f);
  EXPECT_FLOAT_EQ(fireLoaded.GetLight().GetLightIntensity(), 3);
  EXPECT_FLOAT_EQ(fireLoaded.GetInterval(), 0.05f);
  // The fire's sprite comes from the scene and not from a file, so there is no name to save it
  // under.
  EXPECT_EQ(fireLoaded.GetShape(), nullptr) << "a model without a name: none";
  EXPECT_EQ(fireLoaded.GetCloudletType()->GetClass(), nullptr);
  EXPECT_EQ(testsupport::ArchiveSaveText(fireLoaded), fireText);

  SmokeSource smoke;
  smoke.Load(Class("Smoke"));
  // Half a second is simulated first, so the countdowns and the strength no longer hold their
  // starting values and a member that was not saved would show.
  smoke.Simulate(Vector3P(5, 0, 0), VZero, 0.5f, 0);
  const std::string smokeText = testsupport::ArchiveSaveText(smoke);
  SmokeSource smokeLoaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(smokeText, smokeLoaded), LSOK) << smokeText;
  EXPECT_TRUE(smokeLoaded.GetSpeed() == smoke.GetSpeed());
  EXPECT_EQ(smokeLoaded.GetDensity(), smoke.GetDensity());
  EXPECT_EQ(smokeLoaded.GetSize(), smoke.GetSize());
  EXPECT_EQ(smokeLoaded.GetSourceSize(), smoke.GetSourceSize());
  EXPECT_EQ(smokeLoaded.GetInOutDensity(), smoke.GetInOutDensity());
  EXPECT_EQ(smokeLoaded.GetInTime(), smoke.GetInTime());
  EXPECT_EQ(smokeLoaded.GetInvIn(), 0.5f);
  EXPECT_FLOAT_EQ(smokeLoaded.GetInvOut(), 1.0f / 3);
  EXPECT_EQ(smokeLoaded.GetNextTime(), smoke.GetNextTime());
  EXPECT_EQ(testsupport::ArchiveSaveText(smokeLoaded), smokeText);

  // A length of 0 gives 1e9 on load (0 after SetTimes); the two keys that
  // have defaults may be missing.
  std::string zero = WithKey(WithKey(WithKey(smokeText, "in", "0"), "sourceSize", nullptr), "inOutDensity", nullptr);
  SmokeSource zeroLoaded;
  // Sets the source size to 2 beforehand, so the 0 found after loading shows that a missing key
  // writes its default and does not leave the old value.
  zeroLoaded.SetSize(2);
  ASSERT_EQ(testsupport::ArchiveLoadText(zero, zeroLoaded), LSOK) << zero;
  EXPECT_EQ(zeroLoaded.GetInvIn(), 1e9f);
  EXPECT_EQ(zeroLoaded.GetSourceSize(), 0);
  EXPECT_EQ(zeroLoaded.GetInOutDensity(), 1);
  // Its remaining fade-in stands at full strength instead of dividing by 0.
  zeroLoaded.Simulate(Vector3P(5, 0, 0), VZero, 0.1f, 0);
  EXPECT_EQ(zeroLoaded.GetInOutDensity(), 1);
}

TEST_F(CloudletSourceTest, TheOtherKindsSaveWhatTheyLoad) {
  // Each saved from changed values, loaded into one of other values, and
  // saved again to the same text.
  CloudletSource plain(cloudletScene.basic, 0.4f);
  plain.Load(Class("Full"));
  // The targets start with another interval, 9, and with none of the changed values, so a key that
  // was not restored would alter the second text.
  CloudletSource plainBack(nullptr, 9);
  WaterSource water(0.3f);
  water.SetWindCoef(0.75f);
  WaterSource waterBack(9);
  ExhaustSource exhaust(0.2f);
  exhaust.SetMaxGeneralize(1.5f);
  ExhaustSource exhaustBack(9);
  WeaponCloudsSource clouds(0.05f);
  clouds.Start(0.7f);
  WeaponCloudsSource cloudsBack(9);
  WeaponLightSource light;
  light.Start(0.25f, 4, true);
  WeaponLightSource lightBack;
  struct Case {
    const char *name;
    // The common base lets one loop save and load sources that are otherwise unrelated, such as
    // the light and the clouds.
    SerializeClass *saved, *loaded;
  };
  const Case cases[] = {{"plain", &plain, &plainBack},
                        {"water", &water, &waterBack},
                        {"exhaust", &exhaust, &exhaustBack},
                        {"weapon clouds", &clouds, &cloudsBack},
                        {"weapon light", &light, &lightBack}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = testsupport::ArchiveSaveText(*c.saved);
    ASSERT_EQ(testsupport::ArchiveLoadText(text, *c.loaded), LSOK) << text;
    EXPECT_EQ(testsupport::ArchiveSaveText(*c.loaded), text);
  }
  EXPECT_EQ(plainBack.GetShape(), plain.GetShape());
  EXPECT_FLOAT_EQ(cloudsBack.GetTimeToLive(), 0.7f);
  // Three times the start time of 0.25 s.
  EXPECT_FLOAT_EQ(lightBack.GetTimeToLight(), 0.75f);
  EXPECT_EQ(lightBack.GetLight(), nullptr) << "lit again by the next step";
}

TEST_F(CloudletSourceTest, AMissingKeyFailsWithItsStatement) {
  DustSource dust(0.1f);
  dust.Load(Class("Full"));
  const std::string text = testsupport::ArchiveSaveText(dust);
  struct Case {
    const char *key;
    std::vector<const char *> statements;
  };
  // "size" is a key of the dust itself, so one statement is logged. The other two are read by the
  // base, which adds a second line for the call to it. The lines thus trace the error from the key
  // outwards.
  const Case cases[] = {
      {"size", {"ar.Serialize(\"size\", _size, 1)"}},
      {"interval", {"ar.Serialize(\"interval\", _interval, 1)", "base::Serialize(ar)"}},
      {"cloudletShape", {"ar.Serialize(\"cloudletShape\", shapeName, 1)", "base::Serialize(ar)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    // Without this, the "base::Serialize(ar)" of one case could satisfy the check of the next.
    lines.lines.clear();
    DustSource loaded(0.1f);
    EXPECT_EQ(testsupport::ArchiveLoadText(WithKey(text, c.key, nullptr), loaded), LSNoEntry);
    for (const char *statement : c.statements)
      EXPECT_TRUE(lines.Has(std::string("Error in statement: ") + statement)) << testing::PrintToString(lines.lines);
  }
  // A smoke's own key, after the base.
  SmokeSource smoke;
  lines.lines.clear();
  // The text is complete but for one key, so the base part loads without error and the failure
  // comes from the smoke's own part.
  const std::string smokeText = WithKey(testsupport::ArchiveSaveText(smoke), "density", nullptr);
  SmokeSource smokeLoaded;
  EXPECT_EQ(testsupport::ArchiveLoadText(smokeText, smokeLoaded), LSNoEntry);
  EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(\"density\", _density, 1)"));
}

TEST_F(CloudletSourceTest, ASavedShapeNameIsResolvedOnlyUnderTheWorkingFolder) {
  DustSource dust(0.1f);
  dust.Load(Class("Full"));
  const std::string text = testsupport::ArchiveSaveText(dust);
  struct Case {
    const char *name;
    bool shape;
  };
  const Case cases[] = {
      {"\"cl_basic\"", true},         // through "CfgCloudletShapes"
      {"\"data\\puff.p3d\"", true},   // a file under the working folder
      {"\"..\\x\"", false},           // the fault: leads outside
      {"\"cl_outside\"", false},      // mapped to a name that leads outside
      {"\"/etc/x.p3d\"", false},      // a host path
      {"\"data\\five.p3d\"", false},  // no sprite
      {"\"\"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DustSource loaded(0.1f);
    // A refused name is no load error: the archive still loads in full, and the source merely ends
    // up without a shape and so emits nothing.
    ASSERT_EQ(testsupport::ArchiveLoadText(WithKey(text, "cloudletShape", c.name), loaded), LSOK);
    EXPECT_EQ(loaded.GetShape() != nullptr, c.shape);
  }
  // A class path that names no class gives the type of an empty table.
  for (const char *path : {"\"cfg/CfgCloudlets/None\"", "\"other/CfgCloudlets/Full\"", "\"cfg\""}) {
    SCOPED_TRACE(path);
    DustSource loaded(0.1f);
    ASSERT_EQ(testsupport::ArchiveLoadText(WithKey(text, "config", path), loaded), LSOK);
    // The type itself is still there, so code that uses the table needs no check for null after
    // such a load.
    ASSERT_NE(loaded.GetCloudletType(), nullptr);
    EXPECT_EQ(loaded.GetCloudletType()->GetClass(), nullptr);
  }
}

} // namespace cloudletsourcetest
