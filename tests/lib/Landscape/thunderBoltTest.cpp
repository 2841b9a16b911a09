/*
 * Steps thunderbolts through Simulate against recording doubles of the scene and the sound scene,
 * and loads bolt kinds from short config texts. The fixture puts the doubles into GScene and
 * GSoundScene before a bolt exists, and the tests then read back the lights and plays that were
 * recorded. A bolt carries its phase from one Simulate call to the next, at three units per
 * second, so the sizes and order of the steps decide whether a light appears, how bright it is and
 * when the bolt ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/Landscape/thunderBolt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/Landscape/skyLandscapeFixture.hpp"
#include "tests/lib/Landscape/weatherFixture.hpp"

namespace {

// A sound scene that records what it is asked to play; it opens every
// sound unless told not to.
class BoltSoundScene : public SoundScene {
public:
  // The arguments of one OpenAndPlay call. The name is copied into a string, so it stays readable
  // whatever becomes of the caller's pointer.
  struct Play {
    std::string name;
    Vector3P position, velocity;
    float volume, frequency, distance;
  };
  // Records the request before looking at opens, so a sound that fails to open still counts as one
  // attempt. A failed open returns an empty Ref.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &position, const Vector3P &velocity,
                                float volume, float frequency, float distance) override {
    plays.push_back({name, position, velocity, volume, frequency, distance});
    return opens ? Ref<AbstractWave>(new RecordingWave(name)) : Ref<AbstractWave>();
  }
  void AdjustForSoundDelay(AbstractWave *wave) override { adjusted.push_back(wave); }
  void AddSound(AbstractWave *wave) override { added.push_back(wave); }

  bool opens = true;
  std::vector<Play> plays;
  // Held as Refs, so a recorded wave outlives the bolt that asked for it.
  std::vector<Ref<AbstractWave>> adjusted, added;
};

// Volume, frequency and distance all differ, so a mix-up of these arguments on the way to
// OpenAndPlay would show.
SoundPars Thunder() {
  SoundPars pars;
  pars.name = "sound\\rumble";
  pars.vol = 2;
  pars.freq = 1.5f;
  pars.distance = 900;
  return pars;
}

// A working folder with an engine, the scene and sound doubles installed,
// and a seeded generator.
class ThunderBoltTest : public ::testing::Test {
protected:
  // The members are already constructed when this body runs, so both globals point at finished
  // doubles.
  ThunderBoltTest() {
    GScene = &scene;
    GSoundScene = &sound;
  }
  // The body runs before the members are destroyed: the globals are cleared while the doubles
  // still exist, and the shape bank and vehicle types are emptied while the engine scope is still
  // up.
  ~ThunderBoltTest() override {
    GScene = nullptr;
    GSoundScene = nullptr;
    GShapes().ClearCache();
    VehicleTypes().Clear();
  }
  void WriteModel(const std::string &host, const std::vector<p3dwriter::Level> &levels) {
    engine.dir.Write(host, p3dwriter::WriteFile("MLOD", levels));
  }
  // ThunderboltPars read from a class of that body.
  ThunderboltPars LoadPars(const std::string &body) {
    const std::string text = "class Kind {" + body + "};\n";
    ParamFile file;
    // A non-fatal check, since the fatal ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "bolt.cpp"), LSOK);
    ThunderboltPars pars;
    pars.Load(*(file >> "Kind"));
    return pars;
  }
  // Has no model, so the flash and thunder tests need no file. The light and sound checks expect
  // this same position.
  Ref<ThunderBolt> NewBolt() {
    Ref<ThunderBolt> bolt = new ThunderBolt(nullptr, Thunder());
    bolt->SetPosition(Vector3P(10, 20, 30));
    return bolt;
  }

  banktest::FrameLines lines;
  banktest::DummyEngineScope engine;
  weathertest::TimeAndRandomScope time;
  SceneDouble scene;
  BoltSoundScene sound;
};

// The config names the model as Bolt\Arc while the file is bolt/arc.p3d, so loading has to settle
// case, separator and extension. Sound names gain .wss in the same way.
TEST_F(ThunderBoltTest, KindsReadTheirModelAndSounds) {
  WriteModel("bolt/arc.p3d", {skytest::Tetrahedron(1, 8, 1)});
  const ThunderboltPars pars = LoadPars(
      "model = \"Bolt\\Arc\"; soundFar[] = {\"sound\\far\", 0.5, 1, 5000}; soundNear[] = {\"sound\\near\", 1, 2};");
  ASSERT_NE(pars.model, nullptr);
  ASSERT_GT(pars.model->NLevels(), 0);
  EXPECT_STREQ(pars.soundFar.name.Data(), "sound\\far.wss");
  EXPECT_FLOAT_EQ(pars.soundFar.distance, 5000);
  EXPECT_STREQ(pars.soundNear.name.Data(), "sound\\near.wss");
  EXPECT_FLOAT_EQ(pars.soundNear.freq, 2);

  // Every vertex of the first level carries 0x803D, stored once.
  ShapeUsedLock level(pars.model, 0);
  ASSERT_TRUE(level);
  const CondensedArray<uint32_t> &clip = level->ClipFlags();
  EXPECT_TRUE(clip.IsCondensed());
  EXPECT_EQ(clip.SingleValue(), ThunderboltPars::BoltClipFlags);
  EXPECT_EQ(clip.Size(), level->NVertex());
  EXPECT_GT(clip.Size(), 0);
  // A condensed array reports one entry per vertex through Size but has no storage for them, hence
  // a capacity of 0.
  EXPECT_EQ(clip.Capacity(), 0);
}

// The model file is never written, yet the kind gets a shape object with zero levels instead of
// null, and a bolt made from it simulates normally.
TEST_F(ThunderBoltTest, AKindWithoutLevelsIsStillUsable) {
  const ThunderboltPars pars = LoadPars("model = \"bolt\\none\"; soundFar[] = {\"f\", 1, 1}; soundNear[] = {\"n\", 1, 1};");
  ASSERT_NE(pars.model, nullptr);
  EXPECT_EQ(pars.model->NLevels(), 0);
  Ref<ThunderBolt> bolt = new ThunderBolt(pars.model, pars.soundNear);
  bolt->Simulate(0.1f, 0);
  EXPECT_FALSE(bolt->IsMarkedForDelete());
}

// Simulate tests the phase it finds at the start of a step, then advances it. Steps of 0.05 s
// therefore see 0, 0.15 and 0.3, and the light appears in the third, index 2. Steps of 1/12 s see
// exactly 0, 0.25, 0.5 and 0.75, which all lie outside the open ranges.
TEST_F(ThunderBoltTest, TheFlashStartsOnlyInsideItsPhaseRanges) {
  struct Case {
    const char *name;
    std::vector<float> steps;
    // The step after which the light exists first; -1 for never.
    int lightAfter;
  };
  const Case cases[] = {
      {"phase 0.3 on the second step", {0.1f, 0.1f}, 1},
      {"phases 0.15, then 0.3", {0.05f, 0.05f, 0.05f}, 2},
      {"phases exactly 0.25, 0.5 and 0.75 never flash", {1.0f / 12, 1.0f / 12, 1.0f / 12, 1.0f / 12}, -1},
      {"phase 0.75, then 0.84", {0.25f, 0.03f, 0.01f}, 2},
      {"one long step", {0.5f}, -1},
  };
  for (const Case &c : cases) {
    scene.primaryLights.clear();
    scene.secondaryLights.clear();
    Ref<ThunderBolt> bolt = NewBolt();
    int lightAfter = -1;
    for (size_t i = 0; i < c.steps.size() && !bolt->IsMarkedForDelete(); ++i) {
      bolt->Simulate(c.steps[i], 0);
      // Keeps the index of the first step that has a light; later steps don't overwrite it.
      if (lightAfter < 0 && bolt->GetLight()) lightAfter = static_cast<int>(i);
    }
    EXPECT_EQ(lightAfter, c.lightAfter) << c.name;
    // A flash is registered once in each of the two light lists, however many steps follow.
    const size_t registered = c.lightAfter < 0 ? 0 : 1;
    EXPECT_EQ(scene.primaryLights.size(), registered) << c.name;
    EXPECT_EQ(scene.secondaryLights.size(), registered) << c.name;
    if (LightPoint *light = bolt->GetLight()) {
      EXPECT_EQ(scene.primaryLights[0].GetRef(), light) << c.name;
      EXPECT_FLOAT_EQ(light->GetBrightness(), 50000 * 50) << c.name;
      EXPECT_NEAR((light->GetPosition() - Vector3P(10, 20, 30)).Size(), 0, 1e-5f) << c.name;
    }
  }
}

TEST_F(ThunderBoltTest, TheFlashFadesWithItsPhaseAndALongStepEndsTheBolt) {
  Ref<ThunderBolt> bolt = NewBolt();
  bolt->Simulate(0.1f, 0); // phase 0 -> 0.3
  EXPECT_FALSE(bolt->IsMarkedForDelete());
  // Light made at phase 0.3 in a step of 0.1 s: c = 2 (0.5 - |0.9 - 1 - 0.5|)
  // = 0.2, d = 0.3, e = (0.2 * 0.7 + 0.15) * 0.7.
  bolt->Simulate(0.1f, 0);
  ASSERT_NE(bolt->GetLight(), nullptr);
  const float e = (0.2f * 0.7f + 0.15f) * 0.7f;
  // With these numbers e is 0.203. Blue is twice red, and each ambient component is half the
  // diffuse one.
  EXPECT_NEAR(bolt->GetLight()->GetDiffuse().r, e, 1e-5f);
  EXPECT_NEAR(bolt->GetLight()->GetDiffuse().b, 2 * e, 1e-5f);
  EXPECT_NEAR(bolt->GetLight()->GetAmbient().r, 0.5f * e, 1e-5f);
  EXPECT_NEAR(bolt->GetLight()->GetAmbient().b, e, 1e-5f);
  EXPECT_FALSE(bolt->IsMarkedForDelete());
  // dt of 1/3 s or more: d = 1, e = 0.5 (1 - t), and the bolt ends.
  const float phase = bolt->GetPhase();
  bolt->Simulate(1.0f / 3, 0);
  EXPECT_NEAR(bolt->GetLight()->GetDiffuse().r, 0.5f * (1 - phase), 1e-5f);
  EXPECT_TRUE(bolt->IsMarkedForDelete());
}

TEST_F(ThunderBoltTest, TheThunderPlaysOnceWhetherOrNotItOpens) {
  for (bool opens : {true, false}) {
    sound.plays.clear();
    sound.adjusted.clear();
    sound.added.clear();
    sound.opens = opens;
    Ref<ThunderBolt> bolt = NewBolt();
    // A copy of the global generator, taken after the bolt is made, foretells the next draw
    // without using it up. The pitch must therefore be the first number Simulate draws; r = 0.5
    // would give a frequency of 1.5.
    RandomGenerator expected = GRandGen;
    const float r = expected.NextFloat();
    bolt->Simulate(0.05f, 0);
    bolt->Simulate(0.05f, 0);
    // Set even when the sound didn't open, so the second step makes no new attempt. Without a wave
    // there is nothing to adjust or add.
    EXPECT_TRUE(bolt->IsSoundStarted());
    ASSERT_EQ(sound.plays.size(), 1u) << opens;
    const BoltSoundScene::Play &play = sound.plays[0];
    EXPECT_EQ(play.name, "sound\\rumble");
    EXPECT_NEAR((play.position - Vector3P(10, 20, 30)).Size(), 0, 1e-5f);
    EXPECT_EQ(play.velocity.SquareSize(), 0);
    EXPECT_FLOAT_EQ(play.volume, 2);
    EXPECT_FLOAT_EQ(play.frequency, 1.5f * (0.95f + 0.1f * r));
    EXPECT_FLOAT_EQ(play.distance, 900);
    EXPECT_EQ(sound.adjusted.size(), opens ? 1u : 0u);
    EXPECT_EQ(sound.added.size(), opens ? 1u : 0u);
  }
}

} // namespace
