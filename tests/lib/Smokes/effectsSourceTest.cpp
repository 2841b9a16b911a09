// Effect sources: effect types read from their top-level classes, the
// effect source's start with its five factors, the places of effects on a
// model, the timed step and the saved state with its array form; and the
// entity effects built from an effect class and evaluated every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Smokes/entityEffects.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "tests/lib/Smokes/particleFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace effectssourcetest {

// Given to contexts as the value of whatever is not set, so that an expression reading it yields
// no finite number instead of a plausible 0.
constexpr float EffectNaN = std::numeric_limits<float>::quiet_NaN();

// A "CfgCloudlets" class with every expression key; interval and lifeTime
// as given.
std::string EffectCloudlet(const std::string &name, const std::string &interval, const std::string &lifeTime = "1") {
  // The interval and the life are put in quotes because they are expressions: "fireInterval" works
  // as well as "100". The text ends with a closed class and a line break, so several results can
  // be joined inside one CfgCloudlets.
  return "class " + name + " { particleShape = \"\"; animationName = \"\"; particleType = \"Billboard\";"
         " onTimerScript = \"\"; beforeDestroyScript = \"\"; angleVar = 0; sizeVar = 0;"
         " interval = \"" + interval + "\"; circleRadius = \"0\"; circleVelocity[] = {\"0\", \"0\", \"0\"};"
         " timerPeriod = \"0\"; lifeTime = \"" + lifeTime + "\"; moveVelocity[] = {\"0\", \"0\", \"0\"};"
         " rotationVelocity = \"0\"; weight = \"1\"; volume = \"0\"; rubbing = \"0\"; angle = \"0\";"
         " size[] = {\"1\"}; color[] = {{\"1\", \"1\", \"1\", \"1\"}}; animationSpeed[] = {\"1\"};"
         " randomDirectionPeriod = \"0\"; randomDirectionIntensity = \"0\"; lifeTimeVar = \"0\";"
         " positionVar[] = {\"0\", \"0\", \"0\"}; moveVelocityVar[] = {\"0\", \"0\", \"0\"};"
         " rotationVelocityVar = \"0\"; colorVar[] = {\"0\", \"0\", \"0\", \"0\"};"
         " randomDirectionPeriodVar = \"0\"; randomDirectionIntensityVar = \"0\"; };\n";
}

// A raw string, so the backslash in the sound's path reaches the parser as written. The text is a
// complete top-level class and has to be appended after CfgCloudlets is closed.
const char *const EffectSfx = R"(
class CfgSFX {
  class SoundX { sounds[] = {"hum"}; hum[] = {"sound\hum.wss", 1, 1, 100, 1, 5, 5, 5}; empty[] = {"", 0, 0}; };
};
)";

// The scene double whose light lists hold weak links, as the scene's do:
// a released light reads null there.
class EffectScene : public particletest::ParticleScene {
public:
  // Nothing is ever taken off these lists by a dying light. Its entry remains and turns null,
  // which lets a test count released lights by asking Holding for null.
  void AddLightPrimary(Light *l) override { primary.push_back(LLink<Light>(l)); }
  void AddLightSecondary(Light *l) override { secondary.push_back(LLink<Light>(l)); }
  static int Holding(const std::vector<LLink<Light>> &list, const Light *light) {
    return int(std::count_if(list.begin(), list.end(), [&](const LLink<Light> &l) { return l.GetLink() == light; }));
  }
  // Exactly one entry is required in each list, so a light that was added twice fails just like
  // one that is missing.
  bool InBoth(const Light *light) const { return Holding(primary, light) == 1 && Holding(secondary, light) == 1; }
  std::vector<LLink<Light>> primary, secondary;
};

// The world that finds the test's entity by its identity.
class EffectSaveWorld : public particletest::ParticleWorld {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    // Looks the identity up in its encoded form and leaves unknown ones to the base world. The
    // objects are not owned here, the test has to keep them alive.
    auto found = objects.find(id.Encode());
    if (found != objects.end()) return SoftLink<Object>(found->second);
    return World::FindObject(id);
  }
  std::map<int32_t, Object *> objects;
};

class EffectsSourceTest : public particletest::ParticleTest {
protected:
  // The members above, the entity among them, are built before this body runs, and only then does
  // the test's scene take over. Both type banks are cleared because they keep one type per class
  // name and would otherwise return types read from an earlier test's config.
  EffectsSourceTest() : _previousScene(GScene) {
    GScene = &lightScene;
    EffectsSourceTypes().Clear();
    ParticleSourceTypes().Clear();
  }
  ~EffectsSourceTest() override {
    // Effect sources have gone by now, both those local to a test and those that are members of a
    // derived fixture. The scene double itself lives until after this body, so putting the old
    // scene back last is enough.
    entity = nullptr;
    EffectsSourceTypes().Clear();
    ParticleSourceTypes().Clear();
    Pars().Clear();
    GScene = _previousScene;
  }
  void Config(const std::string &text) {
    // Clears first, so that each call replaces the config instead of adding to it. A failed ASSERT
    // leaves only this function, and the caller goes on.
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK) << text;
  }
  // A model whose memory level holds "impact" at (0, 0.5, 1) (or no
  // memory level), with its centre of mass at (0, 1, 0).
  static Ref<LODShapeWithShadow> EffectModel(bool memory = true) {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(2));
    level->SetPos(0) = Vector3P(0, 0, 0);
    // Point 1 is the one that the selection "impact" names, and point 0 lies at the origin so that
    // a wrong index would show.
    level->SetPos(1) = Vector3P(0, 0.5f, 1);
    NamedSelection impact{RString("impact")};
    const short vertices[] = {1};
    impact.Vertices().Set(vertices, nullptr, 1);
    level->AddNamedSel(impact);
    // The resolution 1e15 makes this the memory level. With 1.0 the same points and the same
    // selection exist on an ordinary level, where the search for an effect's place is not to find
    // them.
    model->AddShape(level, memory ? 1e15f : 1.0f);
    model->_centerOfMass = Vector3P(0, 1, 0);
    return model;
  }
  // The entity at (10, 0, 0) with identity orientation.
  Ref<entitytest::OpenEntity> MakeEntity(const CreateObjectId &id = CreateObjectId{}) {
    Ref<entitytest::OpenEntity> made = new entitytest::OpenEntity(model, type, id);
    Matrix4P frame = MIdentity;
    frame.SetPosition(Vector3P(10, 0, 0));
    made->SetTransform(frame);
    return made;
  }
  int Reported(const std::string &text) const {
    return int(std::count_if(lines.lines.begin(), lines.lines.end(),
                             [&](const std::string &l) { return l.find(text) != std::string::npos; }));
  }
  // No live values at all, and NaN for the rest. Only the figures that the source's start fills in
  // can be used by expressions.
  static EffectValueContext Unset() { return EffectValueContext(0, EffectNaN); }

  EffectScene lightScene;
  // Must stay declared above entity, whose initialiser calls MakeEntity and reads this model.
  Ref<LODShapeWithShadow> model = EffectModel();
  Ref<entitytest::OpenEntity> entity = MakeEntity();

private:
  AbstractScene *_previousScene;
};

// ---- effect types ----

TEST_F(EffectsSourceTest, AnEffectTypeReadsItsLightParticleAndSoundEntries) {
  Config(R"(
class TestHit {
  class L { simulation = "light"; type = "LightX"; intensity = 2; interval = 1; lifeTime = 3; position[] = {1, 2, 3}; };
  class P { simulation = "particles"; type = "TestFx"; intensity = 1; interval = 1; lifeTime = 1; position = "impact"; };
  class P2 { simulation = "particles"; type = "TestFx"; intensity = 1; interval = 1; lifeTime = 1; position[] = {1, 2}; };
  class S { simulation = "sound"; type = "SoundX"; intensity = 1; interval = 1; lifeTime = 3; };
  class X { simulation = "nosuch"; };
  a = 1;
};
class Bare { a = 1; };
)");
  lines.lines.clear();
  // X has an unknown simulation and a is no class. Both are passed over without a word, as the
  // empty log shows.
  Ref<EffectsSourceType> type = EffectsSourceTypes().New("TestHit");
  EXPECT_TRUE(lines.lines.empty()) << ::testing::PrintToString(lines.lines);
  ASSERT_EQ(type->GetLights().Size(), 1);
  const EffectTypeEntry &light = type->GetLights()[0];
  EXPECT_STREQ(light.type.Data(), "LightX");
  EXPECT_EQ(light.intensity, 2);
  EXPECT_EQ(light.interval, 1);
  EXPECT_EQ(light.lifeTime, 3);
  EXPECT_EQ(light.position, Vector3P(1, 3, 2)) << "depth and height swap as in script vectors";

  ASSERT_EQ(type->GetParticles().Size(), 2);
  // A position given as a name leaves the vector at (0, 1e9, 0), and the name is resolved later
  // against the model. P2's array has two parts instead of three and gives the origin with no
  // name.
  EXPECT_EQ(type->GetParticles()[0].position, Vector3P(0, 1e9f, 0));
  EXPECT_STREQ(type->GetParticles()[0].positionName.Data(), "impact");
  EXPECT_EQ(type->GetParticles()[1].position, Vector3P(0, 0, 0));
  EXPECT_TRUE(type->GetParticles()[1].positionName.IsEmpty());

  ASSERT_EQ(type->GetSounds().Size(), 1);
  EXPECT_STREQ(type->GetSounds()[0].type.Data(), "SoundX");
  EXPECT_EQ(type->GetSounds()[0].lifeTime, 3);

  // Names are compared without regard to case, so "testhit" returns the same object and adds no
  // second type. That is why the bank holds just two types at the end.
  EXPECT_EQ(EffectsSourceTypes().New("testhit").GetRef(), type.GetRef()) << "one type per class name";
  Ref<EffectsSourceType> bare = EffectsSourceTypes().New("Bare");
  EXPECT_EQ(bare->GetLights().Size() + bare->GetParticles().Size() + bare->GetSounds().Size(), 0);
  EXPECT_EQ(EffectsSourceTypes().Size(), 2);
}

// ---- starting a source ----

std::string StartConfig() {
  // LightX shows the five start values as its colours. The entries P and Q differ only in their
  // point, one present on the model and one not. ByFire takes its interval from the start values,
  // and ByNormal's life asks for surfNormalX, which the start does not supply.
  return std::string(R"(
class CfgLights {
  class LightX { color[] = {"intensity", "interval", "fireIntensity"}; ambient[] = {"fireInterval", "lifeTime", "0"}; brightness = "1"; };
};
class StartHit {
  class L { simulation = "light"; type = "LightX"; intensity = 1; interval = 0.5; lifeTime = 2; position[] = {0, 2, 3}; };
  class P { simulation = "particles"; type = "Slow"; intensity = 1; interval = 0.5; lifeTime = 2; position = "impact"; };
  class Q { simulation = "particles"; type = "Slow"; intensity = 1; interval = 0.5; lifeTime = 2; position = "nosuch"; };
  class S { simulation = "sound"; type = "SoundX"; intensity = 1; interval = 0.5; lifeTime = 2; };
};
class FireHit { class P { simulation = "particles"; type = "ByFire"; intensity = 1; interval = 0.5; lifeTime = 1; position[] = {0, 0, 0}; }; };
class NormalHit { class P { simulation = "particles"; type = "ByNormal"; intensity = 1; interval = 1; lifeTime = 1; position[] = {0, 0, 0}; }; };
class CfgCloudlets {
)") + EffectCloudlet("Slow", "100") + EffectCloudlet("ByFire", "fireInterval") +
         EffectCloudlet("ByNormal", "1", "surfNormalX") + "};\n" + EffectSfx;
}

TEST_F(EffectsSourceTest, StartingBuildsEachEntryFromTheScaledValues) {
  Config(StartConfig());
  EffectsSource source;
  // The five factors all differ, so a swapped pair would show. The entries hold intensity 1,
  // interval 0.5 and lifeTime 2, which gives 1 x 2 = 2, 0.5 x 3 = 1.5, 1 x 4 = 4, 0.5 x 5 = 2.5
  // and 2 x 6 = 12.
  source.Init("StartHit", entity, Unset(), 2, 3, 4, 5, 6);
  EXPECT_EQ(source.GetEntity(), entity.GetRef());

  ASSERT_EQ(source.GetLights().Size(), 1);
  const LightEffect &light = source.GetLights()[0];
  ASSERT_TRUE(light.light);
  // (intensity x 2, interval x 3, intensity x 4, interval x 5, lifeTime x 6).
  EXPECT_EQ(light.light->GetDiffuse(), Color(2, 1.5f, 4, 1));
  EXPECT_EQ(light.light->GetAmbient(), Color(2.5f, 12, 0, 1));
  // The config's {0, 2, 3} is read with its last two parts swapped. It is kept relative to the
  // entity and not yet moved by its 10.
  EXPECT_EQ(light.pos, Vector3P(0, 3, 2));
  EXPECT_EQ(light.timeToLive, 12);
  EXPECT_TRUE(lightScene.InBoth(light.light));

  ASSERT_EQ(source.GetParticleSources().Size(), 2);
  const CParticleSourceBase &impact = source.GetParticleSources()[0].source;
  ASSERT_TRUE(impact._params._type);
  EXPECT_EQ(impact._params._type->_object.GetLink(), entity.GetRef());
  EXPECT_EQ(impact._params._type->_position, Vector3P(0, 0.5f, 1)) << "the memory point";
  EXPECT_EQ(source.GetParticleSources()[1].source._params._type->_position, Vector3P(0, 1, 0))
      << "a missing point: the centre of mass";
  EXPECT_EQ(source.GetParticleSources()[0].timeToLive, 12);

  ASSERT_EQ(source.GetSounds().Size(), 1);
  ASSERT_TRUE(source.GetSounds()[0].sound);
  EXPECT_STREQ(source.GetSounds()[0].sound->GetName().Data(), "SoundX");
  EXPECT_EQ(source.GetSounds()[0].timeToLive, 12);
}

TEST_F(EffectsSourceTest, ParticleTypesSeeTheScaledValuesAndUnsetOnesFail) {
  Config(StartConfig());
  EffectsSource fire;
  // Only the fourth factor differs from 1, so an interval of 1 can come from nothing else.
  fire.Init("FireHit", entity, Unset(), 1, 1, 1, 2, 1);
  ASSERT_EQ(fire.GetParticleSources().Size(), 1);
  EXPECT_EQ(fire.GetParticleSources()[0].source._interval, 1) << "interval 0.5 x fire interval factor 2";

  EffectsSource normal;
  normal.Init("NormalHit", entity, Unset(), 1, 1, 1, 1, 1);
  EXPECT_EQ(Reported("Error during evaluation of expression _lifeTime in ByNormal"), 1)
      << ::testing::PrintToString(lines.lines);
  // A failed expression does not remove the source. It stays in the list with its type, and the
  // life that could not be worked out is left without a finite value.
  ASSERT_EQ(normal.GetParticleSources().Size(), 1);
  ASSERT_TRUE(normal.GetParticleSources()[0].source._params._type);
  EXPECT_FALSE(std::isfinite(normal.GetParticleSources()[0].source._params._type->_lifeTime));
}

TEST_F(EffectsSourceTest, WithoutAnEntityNothingIsBuilt) {
  Config(StartConfig());
  EffectsSource source;
  source.Init("StartHit", nullptr, Unset(), 1, 1, 1, 1, 1);
  EXPECT_EQ(source.GetLights().Size() + source.GetParticleSources().Size() + source.GetSounds().Size(), 0);
  EXPECT_TRUE(lightScene.primary.empty());
  // The class is not even looked up when there is no entity. A source left empty like this reports
  // itself finished on its first step.
  EXPECT_EQ(EffectsSourceTypes().Size(), 0);
  EXPECT_TRUE(source.Simulate(1, 0));
}

// ---- the place of an effect ----

TEST_F(EffectsSourceTest, EffectPointPositionOnModels) {
  Ref<LODShapeWithShadow> plain = EffectModel(false);
  const Vector3P fallback(5, 5, 5);
  // The rows follow the order of choice. Without a model the place is the origin. A name is looked
  // for on the memory level, and if it is not found the centre of mass is used. An empty name
  // takes the given fallback, or the centre of mass if there is none.
  struct Case {
    const LODShape *model;
    const char *name;
    const Vector3P *fallback;
    Vector3P expected;
  } cases[] = {
      {nullptr, "impact", nullptr, Vector3P(0, 0, 0)},
      {model, "impact", nullptr, Vector3P(0, 0.5f, 1)},
      {model, "nosuch", nullptr, Vector3P(0, 1, 0)},
      {plain, "impact", nullptr, Vector3P(0, 1, 0)},
      {model, "", &fallback, Vector3P(5, 5, 5)},
      {model, "", nullptr, Vector3P(0, 1, 0)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(EffectPointPosition(RString(c.name), c.model, c.fallback), c.expected)
        << (c.model ? "model" : "none") << " " << c.name;
}

// ---- the step ----

class EffectsSourceStepTest : public EffectsSourceTest {
protected:
  EffectsSourceStepTest() {
    Config(StartConfig());
    source.Init("StartHit", entity, Unset(), 1, 1, 1, 1, 1);
    EXPECT_EQ(source.GetLights().Size(), 1);
    // The start made two particle sources. One is dropped, so that each kind of effect has a
    // single element with its own time: 1 for the light, 2 for the particles and 3 for the sound.
    source.ParticleSources().Resize(1);
    source.Lights()[0].timeToLive = 1;
    source.ParticleSources()[0].timeToLive = 2;
    source.Sounds()[0].timeToLive = 3;
    // A weak link, so the fixture does not keep the light alive and can tell when the source has
    // released it.
    light = source.GetLights()[0].light;
  }
  // The next emission time and the sound's timer change when their effect is stepped. Comparing
  // them before and after shows whether a step reached it.
  float NextTime() const { return source.GetParticleSources()[0].source._nextTime; }
  float Timer() const {
    const Ref<DynSoundObject> &sound = source.GetSounds()[0].sound;
    // A released sound has no timer and reads -1, so the helper can still be called after the end.
    return sound ? sound->GetTimer() : -1;
  }

  EffectsSource source;
  LLink<Light> light;
};

TEST_F(EffectsSourceStepTest, EffectsEndOneByOneAsTheirTimesRunOut) {
  source.Lights()[0].timeToLive = 2;
  source.ParticleSources()[0].timeToLive = 2;
  source.Sounds()[0].timeToLive = 3;
  // While it lives the light follows the entity.
  EXPECT_FALSE(source.Simulate(0.5f, 0));
  // The entity's (10, 0, 0) plus the light's own (0, 3, 2).
  EXPECT_EQ(light->GetPosition(), Vector3P(10, 3, 2));
  source.Lights()[0].timeToLive = 0.5f;

  float nextTime = NextTime(), timer = Timer();
  // The time is taken off before an effect is stepped. The light goes from 0.5 to -0.5 and is
  // released. The particles had 2 - 0.5 = 1.5 and keep 0.5, the sound had 2.5 and keeps 1.5, so
  // both are stepped and the source is not finished.
  EXPECT_FALSE(source.Simulate(1, 0));
  EXPECT_EQ(light.GetLink(), nullptr) << "released: gone from the scene lists";
  EXPECT_EQ(EffectScene::Holding(lightScene.primary, nullptr), 1);
  EXPECT_NE(NextTime(), nextTime) << "the particle source was stepped";
  EXPECT_NE(Timer(), timer) << "the sound was stepped";

  nextTime = NextTime(), timer = Timer();
  // The particles fall from 0.5 to -0.5 and are not stepped any more, while the sound still has
  // 0.5 left. The step after this one ends the sound too, and only then does the source report
  // that it is finished.
  EXPECT_FALSE(source.Simulate(1, 0));
  EXPECT_EQ(NextTime(), nextTime) << "the particle source has run out";
  EXPECT_NE(Timer(), timer);

  EXPECT_TRUE(source.Simulate(1, 0));
  EXPECT_FALSE(source.GetSounds()[0].sound) << "released";
  EXPECT_TRUE(source.Simulate(1, 0));
}

TEST_F(EffectsSourceStepTest, AGoneEntityFinishesTheSourceAtOnce) {
  // Plenty of time is left, so the result below can only come from the missing entity.
  source.Lights()[0].timeToLive = 100;
  entity = nullptr;
  EXPECT_TRUE(source.Simulate(1, 0));
  EXPECT_TRUE(EffectsSource().Simulate(1, 0)) << "a source with no elements";
}

// ---- saved state ----

class EffectsSourceSaveTest : public EffectsSourceStepTest {
protected:
  EffectsSourceSaveTest() : _previousWorld(GWorld) {
    GWorld = &saveWorld;
    // The archive names the entity by its identity, so this one gets an identity and is entered in
    // the world. The inherited source follows the other entity, which has none.
    saved = MakeEntity(CreateObjectId{21, ObjectId::Vehicle(21)});
    saveWorld.objects[saved->GetObjectIdRaw().Encode()] = saved;
  }
  ~EffectsSourceSaveTest() override { GWorld = _previousWorld; }

  EffectSaveWorld saveWorld;
  Ref<entitytest::OpenEntity> saved;

private:
  World *_previousWorld;
};

TEST_F(EffectsSourceSaveTest, TheEntityParticleSourcesAndSoundsRoundTrip) {
  EffectsSource original;
  original.Init("StartHit", saved, Unset(), 1, 1, 1, 1, 1);
  // Values that the start would not give, so they can only come from the archive. 1.25 and 2.5 are
  // exact in binary and survive the way through text unchanged.
  original.ParticleSources()[0].doUnderWater = true;
  original.ParticleSources()[0].timeToLive = 1.25f;
  original.Sounds()[0].timeToLive = 2.5f;
  const std::string text = testsupport::ArchiveSaveText(original);
  EXPECT_EQ(text.find("class lights"), std::string::npos) << "lights are not saved";
  EXPECT_NE(text.find("items=2"), std::string::npos) << text;

  EffectsSource loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK) << text;
  EXPECT_EQ(loaded.GetEntity(), saved.GetRef());
  ASSERT_EQ(loaded.GetParticleSources().Size(), 2);
  EXPECT_TRUE(loaded.GetParticleSources()[0].doUnderWater);
  EXPECT_EQ(loaded.GetParticleSources()[0].timeToLive, 1.25f);
  EXPECT_EQ(loaded.GetParticleSources()[0].source._interval, original.GetParticleSources()[0].source._interval);
  ASSERT_EQ(loaded.GetSounds().Size(), 1);
  ASSERT_TRUE(loaded.GetSounds()[0].sound) << "made by its saved name";
  EXPECT_STREQ(loaded.GetSounds()[0].sound->GetName().Data(), "SoundX");
  EXPECT_EQ(loaded.GetSounds()[0].timeToLive, 2.5f);
  // Saving the loaded source again has to give the same text, which also covers the keys that are
  // not checked one by one above.
  EXPECT_EQ(testsupport::ArchiveSaveText(loaded), text);
}

TEST_F(EffectsSourceSaveTest, HeldLightsJoinTheSceneAgainInTheSecondPass) {
  EffectsSource empty;
  const std::string text = testsupport::ArchiveSaveText(empty);
  EXPECT_EQ(text.find("class particleSources"), std::string::npos) << "an empty array writes nothing";
  EXPECT_EQ(text.find("class sounds"), std::string::npos);

  // The start has already listed the light. With both lists emptied, any entry found later was
  // made by a load.
  lightScene.primary.clear();
  lightScene.secondary.clear();
  // The text comes from an empty source and mentions no lights, so the light that the source
  // already holds stays in place. Joining the scene waits for the second pass, after which each
  // list has it exactly once.
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(text, source), LSOK);
  EXPECT_TRUE(lightScene.primary.empty()) << "not in the first pass";
  ASSERT_EQ(testsupport::ArchiveLoadText(text, source), LSOK);
  EXPECT_TRUE(lightScene.InBoth(source.GetLights()[0].light));

  // A released light leaves an empty slot that later steps and loads skip.
  EffectsSource fading;
  fading.Init("StartHit", saved, Unset(), 1, 1, 1, 1, 1);
  fading.Lights()[0].timeToLive = 0.5f;
  // The light ends at 0.5 - 1, while the other effects go from 2 to 1.
  EXPECT_FALSE(fading.Simulate(1, 0));
  EXPECT_FALSE(fading.GetLights()[0].light);
  const size_t listed = lightScene.primary.size();
  ASSERT_EQ(testsupport::ArchiveLoadText(testsupport::ArchiveSaveText(fading), fading), LSOK);
  EXPECT_EQ(lightScene.primary.size(), listed);
  // The remaining effects go from 1 to exactly 0 here, and 0 already counts as run out.
  EXPECT_TRUE(fading.Simulate(1, 0)) << "the other effects have run out too";
}

TEST_F(EffectsSourceSaveTest, ArraysReadTheirCountFromItemsOrFromTheEntries) {
  const std::string noItems = "version=1;\nclass sounds { class Item0 { doUnderWater=0; sound=\"SoundX\"; effectTTL=1; };"
                              " class Item1 { doUnderWater=1; sound=\"\"; effectTTL=4; }; };\n";
  EffectsSource loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(noItems, loaded), LSOK);
  // Without an items key the size of the array is the number of classes inside it.
  ASSERT_EQ(loaded.GetSounds().Size(), 2);
  EXPECT_TRUE(loaded.GetSounds()[0].sound);

  // An element saved without a sound has ended: it steps without a sound
  // and saves back as it was loaded.
  const SoundEffect &silent = loaded.GetSounds()[1];
  EXPECT_FALSE(silent.sound);
  (void)loaded.Simulate(1, 0);
  // The time is not counted down for an element without a sound. It stays at 4, and so the element
  // can be saved as it was read.
  EXPECT_EQ(silent.timeToLive, 4);
  const std::string text = testsupport::ArchiveSaveText(loaded);
  EXPECT_NE(text.find("doUnderWater=1;\r\n\t\tsound=\"\";\r\n\t\teffectTTL=4;"), std::string::npos)
      << text;
}

TEST_F(EffectsSourceSaveTest, FailedTransfersReportTheirStatements) {
  const std::string items = "version=1;\nclass sounds { items=%d; class Item0 { doUnderWater=0; sound=\"\"; effectTTL=1; };"
                            " class Item1 { doUnderWater=0; sound=\"\"; effectTTL=1; }; };\n";
  // Two elements are present, and neither count agrees with that. The array must not be sized from
  // such a figure, and since Item0 and Item1 exist, Item2 is the first one reported missing for
  // either count.
  for (int count : {-1, 1000}) {
    char text[512];
    std::snprintf(text, sizeof text, items.c_str(), count);
    lines.lines.clear();
    EffectsSource loaded;
    EXPECT_NE(testsupport::ArchiveLoadText(text, loaded), LSOK) << count;
    EXPECT_EQ(loaded.GetSounds().Size(), 0) << "not sized from the count";
    // The first missing element is named.
    EXPECT_EQ(Reported("arCls.SerializeItem(buffer,value[i],minVersion)"), 1) << count;
    EXPECT_STREQ(ArchiveErrorContext().Data(), "/sounds.Item2") << count;
    EXPECT_EQ(Reported("ar.Serialize(\"sounds\", _sounds, 1)"), 1) << count;
  }

  // A failure is reported at three levels: by the element, by the array and by the source. The two
  // cases take different ways through the array. With items the elements are looked up by a built
  // name, without it the entries are walked, and the reported statement says buffer or entry
  // accordingly.
  struct Case {
    const char *text;
    std::vector<const char *> statements;
  } cases[] = {
      {"version=1;\nclass particleSources { items=1; class Item0 { doUnderWater=\"x\"; }; };\n",
       {"valueI.Serialize(arItem)", "arCls.SerializeItem(buffer,value[i],minVersion)",
        "ar.Serialize(\"particleSources\", _particleSources, 1)"}},
      {"version=1;\nclass sounds { class A { doUnderWater=0; }; };\n",
       {"valueI.Serialize(arItem)", "arCls.SerializeItem(entry,value[i],minVersion)",
        "ar.Serialize(\"sounds\", _sounds, 1)"}},
  };
  for (const Case &c : cases) {
    lines.lines.clear();
    EffectsSource loaded;
    EXPECT_NE(testsupport::ArchiveLoadText(c.text, loaded), LSOK) << c.text;
    for (const char *statement : c.statements)
      EXPECT_EQ(Reported(statement), 1) << c.text << statement << ::testing::PrintToString(lines.lines);
  }
}

// ---- entity effects ----

std::string EntityEffectsConfig() {
  // Glow reads its position and strength from live values. Flat has too few parts in its position
  // and in its diffuse colour, but enough in its ambient one. In Damage, X and a are there to be
  // ignored.
  return std::string(R"(
class CfgLights {
  class Glow { position[] = {"positionX", "positionY", "positionZ"}; diffuse[] = {"1", "0.5", "intensity"};
    ambient[] = {"0", "0", "0", "1"}; brightness = "intensity"; };
  class Flat { position[] = {"0", "1"}; diffuse[] = {"1", "0"}; ambient[] = {"0", "0", "0"}; brightness = "1"; };
};
class Damage {
  class L { simulation = "light"; type = "Glow"; };
  class P { simulation = "particles"; type = "Smoke"; };
  class S { simulation = "sound"; type = "SoundX"; };
  class X { simulation = "other"; type = "Glow"; };
  a = 1;
};
class Broken { class L { simulation = "light"; type = "Flat"; }; };
class CfgCloudlets {
)") + EffectCloudlet("Smoke", "100") + "};\n" + EffectSfx;
}

TEST_F(EffectsSourceTest, EntityEffectsBuildLightsSourcesAndSounds) {
  Config(EntityEffectsConfig());
  EntityEffects effects;
  effects.Init(Pars() >> "Damage", entity, 1);
  EXPECT_EQ(effects.GetKind(), 1);
  ASSERT_EQ(effects.GetLights().Size(), 1);
  const LightPoint *light = effects.GetLights()[0].light;
  EXPECT_TRUE(lightScene.InBoth(light));
  // A new light is already listed in the scene but stays dark until a step switches it on.
  EXPECT_FALSE(light->IsOn());
  ASSERT_EQ(effects.GetParticleSources().Size(), 1);
  const CParticleSourceBase &source = effects.GetParticleSources()[0];
  ASSERT_TRUE(source._params._type);
  EXPECT_EQ(source._params._type->_object.GetLink(), entity.GetRef());
  EXPECT_EQ(source._params._type->_position, Vector3P(0, 0, 0));
  ASSERT_EQ(effects.GetSounds().Size(), 1);
  EXPECT_STREQ(effects.GetSounds()[0]->GetName().Data(), "SoundX");

  // A vector of two parts and a colour of two fail to compile: the origin
  // and white.
  lines.lines.clear();
  EntityEffects broken;
  broken.Init(Pars() >> "Broken", entity, 1);
  EXPECT_EQ(Reported("Error during compilation of config.cpp/CfgLights/Flat.position"), 1)
      << ::testing::PrintToString(lines.lines);
  EXPECT_EQ(Reported("Error during compilation of config.cpp/CfgLights/Flat.diffuse"), 1);
  // This counts every compile report since the log was cleared, so the two above are the only
  // ones.
  EXPECT_EQ(Reported("Error during compilation of"), 2) << "the colour of three parts compiles";
  const float values[8] = {};
  // Flat's position failed to compile and counts as the origin, which puts the light at the
  // entity's own (10, 0, 0).
  broken.Simulate(0.1f, 0, values, 8, true);
  const LightPoint &flat = *broken.GetLights()[0].light;
  EXPECT_EQ(flat.GetPosition(), Vector3P(10, 0, 0));
  EXPECT_EQ(flat.GetDiffuse(), Color(1, 1, 1, 1));
  EXPECT_EQ(flat.GetAmbient(), Color(0, 0, 0, 1)) << "three parts: alpha 1";
}

TEST_F(EffectsSourceTest, EntityEffectsFollowTheLiveValues) {
  Config(EntityEffectsConfig());
  EntityEffects effects;
  effects.Init(Pars() >> "Damage", entity, 1);
  ASSERT_EQ(effects.GetLights().Size(), 1);
  const LightPoint &light = *effects.GetLights()[0].light;
  // The first value is the intensity, and the third to fifth are positionX, positionY and
  // positionZ. The light thus goes to (10 + 1, 2, 3), and 0.5 becomes the blue part of its diffuse
  // colour.
  const float values[8] = {0.5f, 0, 1, 2, 3, 0, 0, 0};
  const float nextTime = effects.GetParticleSources()[0]._nextTime;
  const float timer = effects.GetSounds()[0]->GetTimer();

  effects.Simulate(1, 0, values, 8, true);
  EXPECT_EQ(light.GetPosition(), Vector3P(11, 2, 3));
  EXPECT_EQ(light.GetDiffuse(), Color(1, 0.5f, 0.5f, 1));
  EXPECT_FLOAT_EQ(light.GetBrightness(), 25);
  EXPECT_TRUE(light.IsOn());
  EXPECT_NE(effects.GetParticleSources()[0]._nextTime, nextTime) << "stepped";
  EXPECT_NE(effects.GetSounds()[0]->GetTimer(), timer) << "stepped";

  const float steppedTime = effects.GetParticleSources()[0]._nextTime;
  const float steppedTimer = effects.GetSounds()[0]->GetTimer();
  entity->SetPosition(Vector3P(20, 0, 0));
  // With the last argument false the light is still moved, 20 + 1 = 21, but it is switched off,
  // and the particle source and the sound stand still.
  effects.Simulate(1, 0, values, 8, false);
  EXPECT_EQ(light.GetPosition(), Vector3P(21, 2, 3)) << "moved while off";
  EXPECT_FALSE(light.IsOn());
  EXPECT_EQ(effects.GetParticleSources()[0]._nextTime, steppedTime) << "not stepped";
  EXPECT_EQ(effects.GetSounds()[0]->GetTimer(), steppedTimer);

  // Too few values: the parts that read beyond them fail on every step.
  lines.lines.clear();
  // With a count of 3 only indices 0 to 2 may be read. positionX at index 2 is still there, while
  // positionY and positionZ lie beyond it, and each of the two steps reports the failure once.
  for (int step = 0; step < 2; ++step) effects.Simulate(1, 0, values, 3, false);
  EXPECT_EQ(Reported("Error during evaluation of expression _position"), 2) << ::testing::PrintToString(lines.lines);
  EXPECT_EQ(light.GetPosition(), Vector3P(21, 0, 0)) << "positionX is the third value, the others read 0";

  // Once the entity has gone nothing happens.
  entity = nullptr;
  lines.lines.clear();
  // The count of 3 would bring the same report again if the position were still evaluated. The
  // empty log shows that the step stops before that, and the light stays off although it is asked
  // to be on.
  effects.Simulate(1, 0, values, 3, true);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_FALSE(light.IsOn());
}

} // namespace effectssourcetest
