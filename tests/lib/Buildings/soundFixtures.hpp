#pragma once
// The sound sources as tests run them: the configuration text the test
// writes, the recording audio back end, a sound scene, a world, a scene
// double for the camera, a seeded random generator, the game clock at 0 and
// the frame's lines; everything is put back when the test ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace soundtest {

constexpr int32_t SoundTestSeed = 4711;

class SoundSourceTest : public ::testing::Test {
protected:
  SoundSourceTest()
      : _previousWorld(GWorld), _previousScene(GScene), _previousSoundScene(GSoundScene),
        _previousRandom(GRandGen) {
    GWorld = &world;
    GScene = &camera;
    Glob().time = 0;
    GRandGen = RandomGenerator(0, SoundTestSeed);
    SubtitlesOption = true;
    Use("");
  }
  ~SoundSourceTest() override {
    GSoundScene = _previousSoundScene;
    scene.reset();
    GScene = _previousScene;
    GWorld = _previousWorld;
    GRandGen = _previousRandom;
    Glob().time = 0;
    SubtitlesOption = true;
    Pars().Clear();
  }
  // The configuration text as the global configuration, and a new sound
  // scene made over it.
  void Use(const std::string &text) {
    GSoundScene = nullptr;
    scene.reset();
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK) << text;
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
  }
  static RecordingWave *Recorded(AbstractWave *wave) { return static_cast<RecordingWave *>(wave); }
  // Moves the game clock on by the seconds.
  static void Advance(float seconds) { Glob().time += int32_t(seconds * 1000.0f); }

  banktest::FrameLines lines;
  RecordingSoundScope sound;
  World world;
  SceneDouble camera;
  std::unique_ptr<SoundScene> scene;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  SoundScene *_previousSoundScene;
  RandomGenerator _previousRandom;
};

} // namespace soundtest
