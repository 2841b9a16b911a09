/*
 * GoogleTest cases that drive a SoundScene over a back end whose waves record the calls made on
 * them. The fixture installs the globals the scene reads: the world, the camera, the config and
 * the game clock. A typical case opens waves through the scene, sets their loudness or flags by
 * hand, runs AdvanceAll for a frame and then reads the recorded calls. The clock in Glob() and the
 * frame length passed to AdvanceAll are separate inputs, so a case that depends on elapsed game
 * time has to set both. TimeAfterSeconds and LoudnessHistory are tested on their own, without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/object.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace soundscenetest {

// The world as the sound scene sees it: the obstruction factors it answers
// (with the sources it was asked about) and the brain the camera is on.
class SoundWorld : public World {
public:
  // Runs the base version first and then scales its answer, so the default factors of 1 leave that
  // answer unchanged. The opening tests expect exactly 0.25 and 0.5, which holds because the base
  // answers 1 for both there. The list of sources is mutable because this override is const.
  void GetSoundObstruction(Object *source, bool inside, float &obstruction, float &occlusion) const override {
    World::GetSoundObstruction(source, inside, obstruction, occlusion);
    asked.push_back(source);
    obstruction *= first;
    occlusion *= second;
  }
  // Null by default, and a whistle still triggers then; the whistle test sets a brain to put the
  // camera's unit in a vehicle.
  AIBrain *GetCameraOnBrain() const override { return brain; }

  float first = 1, second = 1;
  AIBrain *brain = nullptr;
  mutable std::vector<Object *> asked;
};

// The factor falls from 1 to 0 during the first second, stays 0 until 2 s and is back at 1 at 3 s.
// The silentTime counts from the trigger and not from the end of the fall: with 1, 2 and 1 the
// whistle ends at 3000 ms, not 4000.
constexpr const char *WhistleConfig =
    "class CfgWhistleSound { sound[] = {\"sound\\ring\", 0.5, 1}; downTime = 1; silentTime = 2; upTime = 1; };\n";

// An engine, a scene camera, a world and the recording back end installed,
// the whistle configured, the game clock at 0 and a reset sound scene.
class SoundSceneTest : public ::testing::Test {
protected:
  // The config is parsed before the scene is built because the scene takes its whistle from it.
  // The shared loudness history outlives a single scene, so it is emptied here to keep one test's
  // loudness out of the next test's gain.
  SoundSceneTest() : _previousWorld(GWorld) {
    GWorld = &world;
    GScene = &camera;
    Glob().time = 0;
    SharedLoudnessHistory().Clear();
    WriteWhistle(WhistleConfig);
    scene = std::make_unique<SoundScene>();
    scene->Reset();
  }
  // The scene goes first, while the world, camera and config it was built with are still
  // installed; the globals are put back after that.
  ~SoundSceneTest() override {
    scene.reset();
    GScene = nullptr;
    GWorld = _previousWorld;
    Glob().time = 0;
    Pars().Clear();
    SharedLoudnessHistory().Clear();
  }
  // Replaces the whole config, not just the whistle class. A scene that already exists keeps the
  // whistle it has read, so a test that changes the text builds a new SoundScene afterwards.
  void WriteWhistle(const std::string &text) {
    Pars().Clear();
    // ASSERT_EQ needs a function returning void, and a failure leaves just this function, not the
    // test that called it.
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  // The cast is unchecked. It holds because the waves passed here come from the recording back
  // end; a null reference gives a null pointer.
  RecordingWave *Wave(const Ref<AbstractWave> &wave) { return static_cast<RecordingWave *>(wave.GetRef()); }
  // A positional accommodated wave of that loudness, kept alive by the test.
  RecordingWave *Positional(const char *name, float loudness) {
    Ref<AbstractWave> wave = scene->OpenPositional(name, nullptr, false, VZero, VZero, 1, 1, 100);
    RecordingWave *recorded = Wave(wave);
    recorded->loudness = loudness;
    // Forgets the calls made while opening, so that a later Has or Last sees what the frame step
    // did and nothing from the set-up.
    recorded->ClearCalls();
    held.push_back(wave);
    return recorded;
  }
  // The volume the music was last given.
  float MusicVolume() {
    // Returns -1 when there is no music, a value that none of the expected volumes has. SetVolume
    // records volume, frequency and a flag in that order, so element 0 is the volume.
    RecordingWave *music = static_cast<RecordingWave *>(scene->GetMusic());
    return music ? music->Last("SetVolume").at(0) : -1.0f;
  }
  // Fields other than these four keep what SoundPars gives them. Without the underscore the name
  // would hide the global Pars() inside the fixture, where WriteWhistle calls it.
  SoundPars Pars_(const char *name, float vol, float freq, float distance = 50) {
    SoundPars pars;
    pars.name = name;
    pars.vol = vol;
    pars.freq = freq;
    pars.distance = distance;
    return pars;
  }

  // Declaration order matters: members are destroyed in reverse, so the held waves are released
  // before the recording back end, the world, the camera and the engine go.
  banktest::FrameLines lines;
  banktest::DummyEngineScope engine;
  SceneDouble camera;
  SoundWorld world;
  RecordingSoundScope sound;
  std::unique_ptr<SoundScene> scene;
  std::vector<Ref<AbstractWave>> held;

private:
  World *_previousWorld;
};

// ---- construction and reset ----

TEST_F(SoundSceneTest, ConstructionReadsTheWhistleAndResetEndsEveryWave) {
  // A second scene beside the fixture's one, so that the starting values can be read before Reset
  // has run on it.
  SoundScene fresh;
  EXPECT_EQ(fresh.GetGain(), 1.0f);
  EXPECT_EQ(fresh.GetWhistleFactor(), 1.0f);
  EXPECT_EQ(fresh.GetAudibilityThreshold(), 0.00007f);
  // The whistle's sound is the configured one.
  fresh.Reset();
  // The first argument is the trigger and the second is the quiet flag. No wave is needed to set
  // off the whistle this way.
  fresh.UpdateWhistle(true, false);
  ASSERT_NE(sound.system.Last(), nullptr);
  // The config names the sound without an extension; the request carries ".wss".
  EXPECT_EQ(sound.system.requests.back().name, "sound\\ring.wss");
  EXPECT_EQ(sound.system.Last()->Last("SetVolume"), (std::vector<float>{0.5f, 1, 1}));

  // Every kind of wave the scene owns, and a threshold other than the first.
  SoundPars music = Pars_("music\\theme", 1, 1);
  scene->StartMusic(music, 0);
  RecordingWave *musicWave = static_cast<RecordingWave *>(scene->GetMusic());
  scene->SetAmbientSound(0, Pars_("ambient\\wind", 1, 1), 1, 1, 1);
  scene->SetAmbientSoundPositional(1, Pars_("ambient\\birds", 1, 1), VZero, 1, 1, 1);
  // Created directly and not by the back end, so the back end's record holds no reference to it.
  // That is why its count can be expected to drop to exactly 1 after Reset.
  Ref<RecordingWave> kept = new RecordingWave("kept");
  scene->AddSound(kept);
  RecordingWave *ambient = static_cast<RecordingWave *>(scene->GetAmbientSound(0));
  RecordingWave *ambientPositional = static_cast<RecordingWave *>(scene->GetAmbientSoundPositional(1));
  ASSERT_NE(ambient, nullptr);
  ASSERT_NE(ambientPositional, nullptr);
  Positional("a", 1);
  Positional("b", 1);
  Positional("c", 0.01f);
  // Two waves of loudness 1 and one of 0.01 are the mix that moves the threshold away from its
  // first value of 0.00007.
  scene->AdvanceAll(0.02f, false, false);
  const float threshold = scene->GetAudibilityThreshold();
  EXPECT_NE(threshold, 0.00007f);
  // One volume has jumped to its new value and the other is still fading when Reset runs, so both
  // states have to be undone.
  scene->SetMusicVolume(0.9f, 0);
  scene->SetEffectsVolume(0.2f, 5);

  scene->Reset();
  // The raw pointers can still be read after Reset because the back end keeps a reference to the
  // waves it created, and the test holds the kept one itself.
  for (RecordingWave *wave : {musicWave, ambient, ambientPositional, kept.GetRef()}) {
    EXPECT_TRUE(wave->Has("Terminate")) << wave->Name().Data();
  }
  EXPECT_EQ(scene->GetMusic(), nullptr);
  EXPECT_EQ(scene->GetAmbientSound(0), nullptr);
  EXPECT_EQ(scene->GetAmbientSoundPositional(1), nullptr);
  EXPECT_EQ(scene->KeptSoundCount(), 0);
  EXPECT_EQ(kept->RefCounter(), 1);
  // The music volume starts at 0.5, unlike the effects and radio volumes, which start at 1.
  EXPECT_EQ(scene->GetMusicVolume(), 0.5f);
  EXPECT_EQ(scene->GetEffectsVolume(), 1.0f);
  EXPECT_EQ(scene->GetRadioVolume(), 1.0f);
  EXPECT_EQ(scene->GetGain(), 1.0f);
  // Reset puts the gain and the volumes back but leaves the audibility threshold where the last
  // frame put it.
  EXPECT_EQ(scene->GetAudibilityThreshold(), threshold);
}

TEST_F(SoundSceneTest, AMissingWhistleClassLeavesTheWhistleSilent) {
  // The fixture's scene was built while the class existed, so the config is cleared first and a
  // new scene is built from the empty one.
  Pars().Clear();
  SoundScene fresh;
  fresh.Reset();
  fresh.UpdateWhistle(true, false);
  EXPECT_EQ(sound.system.requests.back().name, "");
  // Times of 0: no phase has any time before its end.
  EXPECT_FALSE(fresh.IsWhistleActive());
  EXPECT_EQ(fresh.GetWhistleFactor(), 1.0f);
}

// ---- opening ----

TEST_F(SoundSceneTest, OpenSoundAsksThePlainFormAndAccommodates) {
  scene->SetEffectsVolume(0.5f, 0);
  struct Case {
    bool positional, accommodate, plain;
  };
  // The plain form is requested in just one of the four combinations: neither positional nor
  // accommodated.
  for (const Case &c : {Case{true, true, false}, Case{true, false, false}, Case{false, true, false},
                        Case{false, false, true}}) {
    Ref<AbstractWave> wave = scene->OpenSound("sound\\step", c.positional, c.accommodate, 70);
    ASSERT_TRUE(wave);
    EXPECT_EQ(sound.system.requests.back().positional, c.positional);
    EXPECT_EQ(sound.system.requests.back().plain, c.plain);
    RecordingWave *w = Wave(wave);
    EXPECT_EQ(w->Last("SetMaxDistance"), std::vector<float>{70});
    EXPECT_EQ(w->Last("EnableAccommodation"), std::vector<float>{float(c.accommodate)});
    if (c.accommodate) {
      // An accommodated wave gets the gain times the effects volume, here 1 x 0.5 = 0.5. A fade
      // time of 0 made the effects volume jump there before the loop.
      EXPECT_EQ(w->Last("SetAccommodation"), std::vector<float>{scene->GetGain() * 0.5f});
    } else {
      EXPECT_FALSE(w->Has("SetAccommodation"));
    }
    EXPECT_FALSE(w->Has("Play"));
    // The positional list chooses by loudness; the other advances its waves.
    w->ClearCalls();
    scene->AdvanceAll(0.1f, false, false);
    EXPECT_EQ(w->Has("Advance"), !c.positional);
  }
  // The back end opens no wave for a name in this set, and the opening forms pass the null on
  // without making calls on it.
  sound.system.missing.insert("sound\\none");
  EXPECT_FALSE(scene->OpenSound("sound\\none", true, true, 10));
  EXPECT_FALSE(scene->OpenAndPlay("sound\\none", nullptr, false, VZero, VZero, 1, 1, 10));
  EXPECT_FALSE(scene->OpenAndPlayOnce2D("sound\\none", 1, 1, true));
}

TEST_F(SoundSceneTest, OpeningFormsSetVolumePositionObstructionAndRepeat) {
  world.first = 0.25f;
  world.second = 0.5f;
  Ref<Object> source = new Object(nullptr, CreateObjectId{});
  // The components are all different, so a swapped coordinate or a mix-up of position and speed
  // shows in the recorded list.
  const Vector3P at(1, 2, 3), speed(4, 5, 6);
  const std::vector<float> volume{0.7f, 1.3f, 0}, position{1, 2, 3, 4, 5, 6, 1}, obstruction{0.25f, 0.5f, 0};

  Ref<AbstractWave> positional = scene->OpenPositional("p", source, true, at, speed, 0.7f, 1.3f, 250);
  // The first three calls are those OpenSound makes by itself; the positional form then adds
  // distance, volume, position and obstruction, which is why SetMaxDistance appears twice.
  EXPECT_EQ(Wave(positional)->Ops(), (std::vector<std::string>{"SetMaxDistance", "EnableAccommodation",
                                                                "SetAccommodation", "SetMaxDistance", "SetVolume",
                                                                "SetPosition", "SetObstruction"}));
  EXPECT_EQ(Wave(positional)->Last("SetMaxDistance"), std::vector<float>{250});
  EXPECT_EQ(Wave(positional)->Last("SetVolume"), volume);
  EXPECT_EQ(Wave(positional)->Last("SetPosition"), position);
  EXPECT_EQ(Wave(positional)->Last("SetObstruction"), obstruction);
  ASSERT_EQ(world.asked.size(), 1u);
  // The source handed to the opening form has to reach the world unchanged, and the world is asked
  // once per opening.
  EXPECT_EQ(world.asked[0], source.GetRef());

  Ref<AbstractWave> once = scene->OpenAndPlay("o", source, true, at, speed, 0.7f, 1.3f, 250);
  // The difference from OpenPositional is the final Repeat with a count of 1, which comes after
  // volume, position and obstruction are set.
  EXPECT_EQ(Wave(once)->Ops().back(), "Repeat");
  EXPECT_EQ(Wave(once)->Last("Repeat"), std::vector<float>{1});

  Ref<AbstractWave> plain = scene->OpenPositionalPlain("n", at, speed, 0.7f, 1.3f, 250);
  EXPECT_FALSE(Wave(plain)->Has("SetObstruction"));
  EXPECT_FALSE(Wave(plain)->Has("Repeat"));
  EXPECT_EQ(Wave(plain)->Last("SetPosition"), position);

  // Non-positional: the listener's own obstruction when accommodated.
  world.asked.clear();
  Ref<AbstractWave> heard = scene->OpenAndPlayOnce2D("h", 0.6f, 0.9f, true);
  EXPECT_EQ(Wave(heard)->Last("SetObstruction"), obstruction);
  EXPECT_EQ(Wave(heard)->Last("SetVolume"), (std::vector<float>{0.6f, 0.9f, 1}));
  EXPECT_EQ(Wave(heard)->Ops().back(), "Repeat");
  ASSERT_EQ(world.asked.size(), 1u);
  EXPECT_EQ(world.asked[0], nullptr);
  Ref<AbstractWave> flat = scene->OpenAndPlayOnce2D("f", 0.6f, 0.9f, false);
  EXPECT_FALSE(Wave(flat)->Has("SetObstruction"));
  Ref<AbstractWave> open2D = scene->Open2D("2", 0.6f, 0.9f, true);
  EXPECT_EQ(Wave(open2D)->Ops().back(), "SetVolume");
  EXPECT_FALSE(Wave(open2D)->Has("Repeat"));

  // A streamed wave joins the non-positional waves: the next frame advances it instead of choosing
  // it by loudness.
  Ref<AbstractWave> streamed = scene->OpenFromStream(nullptr);
  ASSERT_TRUE(streamed);
  scene->AdvanceAll(0.1f, false, false);
  EXPECT_TRUE(Wave(streamed)->Has("Advance"));
}

TEST_F(SoundSceneTest, KeptSoundsStayUntilTheyReportTerminated) {
  Ref<RecordingWave> wave = new RecordingWave("kept");
  scene->AddSound(wave);
  // A null sound is ignored, so the count stays at 1 and AdvanceAll never meets an empty entry.
  scene->AddSound(nullptr);
  EXPECT_EQ(scene->KeptSoundCount(), 1);
  scene->AdvanceAll(0.1f, false, false);
  EXPECT_EQ(scene->KeptSoundCount(), 1);
  // One reference is the test's and one the scene's. When the wave reports that it has terminated,
  // the next frame drops the scene's and the count returns to 1.
  EXPECT_EQ(wave->RefCounter(), 2);
  wave->terminated = true;
  scene->AdvanceAll(0.1f, false, false);
  EXPECT_EQ(scene->KeptSoundCount(), 0);
  EXPECT_EQ(wave->RefCounter(), 1);
}

TEST_F(SoundSceneTest, AssignWaveTerminatesTheOldWaveOnly) {
  WaveRef slot;
  Ref<RecordingWave> first = new RecordingWave("first"), second = new RecordingWave("second");
  SoundScene::AssignWave(slot, first);
  // Assigning the wave a slot already holds must leave it running; terminating the old wave
  // without comparing would end the very wave being kept.
  SoundScene::AssignWave(slot, first);
  EXPECT_FALSE(first->Has("Terminate"));
  SoundScene::AssignWave(slot, second);
  EXPECT_TRUE(first->Has("Terminate"));
  EXPECT_EQ(first->RefCounter(), 1);
  // Freeing the slot terminates its wave as well, unlike the plain release that TrimAmbientSounds
  // does.
  slot.StopAndFree();
  EXPECT_TRUE(second->Has("Terminate"));
  EXPECT_EQ(second->RefCounter(), 1);
}

// ---- the frame step ----

TEST_F(SoundSceneTest, OnlyTheSixteenLoudestCanPlay) {
  std::vector<RecordingWave *> waves;
  // Loudness runs from 0.50 to 0.69, far above the threshold, so rank alone decides who plays.
  for (int i = 0; i < 20; ++i) waves.push_back(Positional("w", 0.5f + 0.01f * float(i)));
  scene->AdvanceAll(0.05f, false, false);
  for (int i = 0; i < 20; ++i) {
    RecordingWave *w = waves[size_t(i)];
    // Of 20 waves the 16 loudest are numbers 4 to 19; numbers 0 to 3 lose their place.
    if (i >= 4) {
      EXPECT_TRUE(w->Has("Play")) << i;
      EXPECT_FALSE(w->Has("Stop")) << i;
    } else {
      EXPECT_FALSE(w->Has("Play")) << i;
      EXPECT_TRUE(w->Has("Stop")) << i;
      // A wave that loses its place still skips the frame's time, so it resumes where it would
      // have been had it played.
      EXPECT_EQ(w->Last("Skip"), std::vector<float>{0.05f}) << i;
      EXPECT_TRUE(w->Has("SetAccommodation")) << i;
    }
  }
}

TEST_F(SoundSceneTest, AQuietCandidateLowersTheBoundsAndTheThreshold) {
  RecordingWave *a = Positional("a", 1);
  RecordingWave *b = Positional("b", 1);
  RecordingWave *quiet = Positional("q", 0.01f);
  scene->AdvanceAll(0.05f, false, false);
  // 0.01 is below 2 x 0.005623 = 0.011246 and above 2 x 0.00316 = 0.00632.
  EXPECT_NEAR(scene->GetAudibilityThreshold(), 0.00632f, 1e-7f);
  EXPECT_TRUE(a->Has("Play"));
  EXPECT_TRUE(b->Has("Play"));
  EXPECT_FALSE(quiet->Has("Play"));
  // Between the two bounds a wave is left as it is, neither started nor stopped. That gap keeps a
  // sound near the limit from switching on and off from frame to frame.
  EXPECT_FALSE(quiet->Has("Stop"));
  // Below the lower bound it stops and keeps its timeline.
  quiet->loudness = 0.006f;
  // Without this the Stop and Skip expected below could not be told from calls of the first frame.
  quiet->ClearCalls();
  scene->AdvanceAll(0.05f, false, false);
  EXPECT_TRUE(quiet->Has("Stop"));
  EXPECT_EQ(quiet->Last("Skip"), std::vector<float>{0.05f});
}

TEST_F(SoundSceneTest, SilentWavesAreStoppedAndSkipped) {
  struct Case {
    const char *why;
    float loudness;
    bool muted, finished, quiet;
  };
  // Each case differs from an audible wave in one respect. The faint one lies just under the
  // starting threshold of 0.00007; the others have loudness 1, so their loudness cannot be the
  // reason they stop.
  for (const Case &c : {Case{"faint", 0.00006f, false, false, false}, Case{"muted", 1, true, false, false},
                        Case{"finished", 1, false, true, false}, Case{"quiet", 1, false, false, true}}) {
    RecordingWave *w = Positional(c.why, c.loudness);
    w->muted = c.muted;
    w->finished = c.finished;
    scene->AdvanceAll(0.04f, false, c.quiet);
    EXPECT_FALSE(w->Has("Play")) << c.why;
    EXPECT_TRUE(w->Has("Stop")) << c.why;
    EXPECT_EQ(w->Last("Skip"), std::vector<float>{0.04f}) << c.why;
    held.clear();
  }
}

TEST_F(SoundSceneTest, PausedTimeStandsAndOnlyPausePlayersGoOn) {
  RecordingWave *positional = Positional("p", 1);
  Ref<AbstractWave> flat = scene->Open2D("flat", 1, 1, false);
  Ref<AbstractWave> click = scene->Open2D("click", 1, 1, false);
  click->SetPlayWhilePaused(true);
  scene->AdvanceAll(0.1f, false, false);
  EXPECT_EQ(scene->GetTime(), 100);
  positional->ClearCalls();
  Wave(flat)->ClearCalls();
  Wave(click)->ClearCalls();
  scene->AdvanceAll(0.1f, true, false);
  EXPECT_EQ(scene->GetTime(), 100);
  // Stop without Skip: a paused positional wave keeps its place in the timeline, whereas one that
  // is merely inaudible moves on by the frame.
  EXPECT_EQ(positional->Ops(), std::vector<std::string>{"Stop"});
  EXPECT_EQ(Wave(flat)->Ops(), std::vector<std::string>{"Stop"});
  EXPECT_EQ(Wave(click)->Ops(), (std::vector<std::string>{"Play", "Advance"}));
  // A silent non-positional wave stops; quiet stops every one.
  Wave(flat)->volume = 0;
  Wave(click)->ClearCalls();
  scene->AdvanceAll(0.1f, false, false);
  // Silence does not hold the timeline: the wave is stopped but still advanced by the frame, so it
  // continues at the right place once its volume returns.
  EXPECT_EQ(Wave(flat)->Last("Advance"), std::vector<float>{0.1f});
  EXPECT_TRUE(Wave(flat)->Has("Stop"));
  EXPECT_FALSE(Wave(flat)->Has("Play"));
  // The quiet flag overrides the permission to play while paused: the click is stopped too, though
  // it still advances.
  scene->AdvanceAll(0.1f, false, true);
  EXPECT_EQ(Wave(click)->Ops().back(), "Advance");
  EXPECT_TRUE(Wave(click)->Has("Stop"));
}

TEST_F(SoundSceneTest, RadioFollowsItsTargetAndMusicItsVolume) {
  Ref<AbstractWave> radio = scene->OpenAndPlayOnce2D("radio", 0.8f, 1, false);
  radio->SetKind(AbstractWave::KindRadio);
  Ref<AbstractWave> accommodated = scene->OpenAndPlayOnce2D("speech", 0.8f, 1, true);
  accommodated->SetKind(AbstractWave::KindRadio);
  scene->SetRadioVolume(0.3f, 5);
  SoundPars music = Pars_("music\\theme", 0.8f, 1.2f);
  scene->StartMusic(music, 0);
  // Opening the wave recorded a SetVolume of its own, which has to go before its absence can be
  // checked.
  Wave(accommodated)->ClearCalls();
  scene->AdvanceAll(0.05f, false, false);
  // The radio wave gets the target 0.3 at once, although the fade lasts 5 s and the clock has not
  // moved. Its own opening volume of 0.8 is not multiplied in. The accommodated radio wave is left
  // alone.
  EXPECT_EQ(Wave(radio)->Last("SetVolume"), (std::vector<float>{0.3f, -1, 0}));
  EXPECT_FALSE(Wave(accommodated)->Has("SetVolume"));
  RecordingWave *theme = static_cast<RecordingWave *>(scene->GetMusic());
  // Music multiplies its own volume by the music volume, 0.8 x 0.5 = 0.4, and passes its frequency
  // on.
  EXPECT_EQ(theme->Last("SetVolume"), (std::vector<float>{0.8f * 0.5f, 1.2f, 0}));
}

TEST_F(SoundSceneTest, AWaveInAWhistleZoneRingsTheEarsOfEveryWave) {
  sound.system.listener = Vector3P(10, 0, 0);
  RecordingWave *blast = Positional("blast", 1);
  blast->whistleCentre = Vector3P(12, 0, 0);
  // The listener is 2 away from the centre, inside a radius of 3; the second scene below uses 1.5
  // and stays outside.
  blast->whistleRadius = 3;
  Ref<AbstractWave> flat = scene->Open2D("flat", 1, 1, false);
  scene->AdvanceAll(0.05f, false, false);
  ASSERT_TRUE(scene->IsWhistleActive());
  EXPECT_EQ(sound.system.requests.back().name, "sound\\ring.wss");
  Glob().time = 250;
  // At 250 ms of a 1000 ms fall the factor becomes 1 - 0.25 = 0.75, yet this frame still gives the
  // waves 1. They are adjusted before the whistle is updated, so the new factor reaches them one
  // frame later.
  scene->AdvanceAll(0.05f, false, false);
  for (RecordingWave *w : {blast, Wave(flat)}) {
    EXPECT_EQ(w->Last("SetVolumeAdjust"), (std::vector<float>{1.0f, 1}));
  }
  scene->AdvanceAll(0.05f, false, false);
  EXPECT_NEAR(blast->Last("SetVolumeAdjust").at(0), 0.75f, 1e-6f);
  // Outside the sphere nothing triggers.
  SoundScene other;
  // A separate scene is needed because the first one's whistle is still ringing, and a trigger
  // during a ring starts nothing.
  other.Reset();
  Ref<AbstractWave> far = other.OpenPositional("far", nullptr, false, VZero, VZero, 1, 1, 1);
  Wave(far)->whistleCentre = Vector3P(12, 0, 0);
  Wave(far)->whistleRadius = 1.5f;
  const size_t requests = sound.system.requests.size();
  other.AdvanceAll(0.05f, false, false);
  EXPECT_EQ(sound.system.requests.size(), requests);
  EXPECT_FALSE(other.IsWhistleActive());
}

// ---- fades and time ----

TEST_F(SoundSceneTest, AMusicFadeMovesOverItsTimeAndAnswersItsTargetAtOnce) {
  scene->StartMusic(Pars_("music\\theme", 1, 1), 0);
  scene->SetMusicVolume(0, 2);
  EXPECT_EQ(scene->GetMusicVolume(), 0.0f);
  // A frame moves the volume by its length over the time left, with the clock already at the
  // frame's end. At 500 ms that is 500/1500 of the way, leaving 2/3 of 0.5; at 1000 ms it is half
  // of the rest; at 1500 ms it is 500/500, so the fade arrives one frame before its 2 s are over.
  const float expected[] = {0.5f * 2 / 3, 0.5f / 3, 0, 0};
  for (int i = 0; i < 4; ++i) {
    Glob().time = 500 * (i + 1);
    scene->AdvanceAll(0.5f, false, false);
    EXPECT_NEAR(MusicVolume(), expected[i], 1e-6f) << i;
  }
}

TEST_F(SoundSceneTest, ShortOrUnreadableFadesJump) {
  scene->StartMusic(Pars_("music\\theme", 1, 1), 0);
  for (float seconds : {0.01f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
    // Starts each case from 0.5 again, so that 0.1 has to be reached anew and is not left over
    // from the case before.
    scene->SetMusicVolume(0.5f, 0);
    scene->SetMusicVolume(0.1f, seconds);
    // A frame of no length gives a running fade no time to move, so the volume can be 0.1 only if
    // it jumped.
    scene->AdvanceAll(0, false, false);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.1f) << seconds;
  }
}

TEST_F(SoundSceneTest, AFadeBeyondTheClockNeverArrivesButStaysDefined) {
  scene->StartMusic(Pars_("music\\theme", 1, 1), 0);
  // The end time saturates at INT32_MAX milliseconds. One second into it the step is about
  // 1000/2147482647 of the way, so the volume drops by some 0.0000002: less than 0.5, but barely.
  scene->SetMusicVolume(0, 1e10f);
  EXPECT_EQ(scene->GetMusicVolume(), 0.0f);
  Glob().time = 1000;
  scene->AdvanceAll(1, false, false);
  const float volume = MusicVolume();
  EXPECT_TRUE(std::isfinite(volume));
  EXPECT_GT(volume, 0.4999f);
  EXPECT_LT(volume, 0.5f);
}

TEST(SoundSceneTime, SecondsBecomeSaturatedMilliseconds) {
  struct Case {
    int32_t now;
    float seconds;
    int32_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Milliseconds are rounded, so 0.0166 s gives 17, and the sum is clamped to the int32 range. The
  // value 3.4e38 is finite but overflows a float once multiplied by 1000; it still has to saturate
  // and not count as infinite. Seconds that are not finite leave the time unchanged.
  for (const Case &c : {Case{0, 1.5f, 1500}, Case{100, -0.25f, -150}, Case{0, 0.0166f, 17},
                        Case{INT32_MAX - 10, 1, INT32_MAX}, Case{INT32_MIN + 5, -1, INT32_MIN},
                        Case{0, 1e10f, INT32_MAX}, Case{0, -1e30f, INT32_MIN}, Case{0, 3.4e38f, INT32_MAX},
                        Case{100, nan, 100}, Case{100, inf, 100}, Case{100, -inf, 100}}) {
    EXPECT_EQ(TimeAfterSeconds(c.now, c.seconds), c.expected) << c.now << " " << c.seconds;
  }
}

TEST_F(SoundSceneTest, SceneTimeGrowsByRoundedFrameMilliseconds) {
  scene->AdvanceAll(0.0166f, false, false);
  EXPECT_EQ(scene->GetTime(), 17);
  scene->AdvanceAll(0.0166f, false, false);
  // Rounding happens per frame, 17 + 17 = 34; rounding the sum of 33.2 ms would give 33.
  EXPECT_EQ(scene->GetTime(), 34);
}

// ---- audibility and delay ----

TEST_F(SoundSceneTest, AudibleNeedsTheFloorAndTheThreshold) {
  struct Case {
    float estimate;
    bool raised, audible;
  };
  // An estimate equal to the floor of 0.00007 is audible. The 0.001 case passes the floor but
  // fails the raised threshold, which shows that both limits apply.
  for (const Case &c : {Case{0.00006f, false, false}, Case{0.00007f, false, true}, Case{0.001f, true, false},
                        Case{0.00632f, true, true}}) {
    SoundScene fresh;
    fresh.Reset();
    if (c.raised) {
      // Loudness 1, 1 and 0.01 raise the threshold to 0.00632.
      Ref<AbstractWave> a = fresh.OpenPositional("a", nullptr, false, VZero, VZero, 1, 1, 1);
      Ref<AbstractWave> b = fresh.OpenPositional("b", nullptr, false, VZero, VZero, 1, 1, 1);
      Ref<AbstractWave> c3 = fresh.OpenPositional("c", nullptr, false, VZero, VZero, 1, 1, 1);
      Wave(c3)->loudness = 0.01f;
      fresh.AdvanceAll(0.02f, false, false);
      ASSERT_NEAR(fresh.GetAudibilityThreshold(), 0.00632f, 1e-7f);
    }
    sound.system.estimate = c.estimate;
    sound.system.estimates.clear();
    EXPECT_EQ(fresh.CanBeAudible(0, Vector3P(1, 2, 3), 0.4f), c.audible) << c.estimate;
    ASSERT_EQ(sound.system.estimates.size(), 1u);
    // The back end is asked once and is given the scene's current gain, so what counts as audible
    // follows the accommodation.
    EXPECT_EQ(sound.system.estimates[0], (std::vector<float>{0, 0.4f, fresh.GetGain()}));
  }
}

TEST_F(SoundSceneTest, TheSoundDelayFollowsTheDistanceToTheCamera) {
  engine.engine->ResetFrameHistory(20);
  Ref<RecordingWave> far = new RecordingWave("far"), near = new RecordingWave("near");
  far->position = camera.camera + Vector3P(0, 0, 330);
  near->position = camera.camera + Vector3P(3, 0, 0);
  scene->AdjustForSoundDelay(far);
  scene->AdjustForSoundDelay(near);
  ASSERT_EQ(far->Count("Skip"), 1);
  // A negative skip holds the wave back. At 330 units a second the far sound needs 1 s and the
  // near one about 0.009 s; the expected 0.99 s and no skip at all both fit a deduction of 0.01 s.
  EXPECT_NEAR(far->Last("Skip")[0], -0.99f, 1e-5f);
  EXPECT_FALSE(near->Has("Skip"));
}

TEST_F(SoundSceneTest, WithinDistanceMeasuresFromTheListener) {
  sound.system.listener = Vector3P(100, 0, 0);
  // The limit is exclusive: 49 is within 50, and exactly 50 is not. Measured from the origin the
  // first point would be over 111 away.
  EXPECT_TRUE(scene->IsWithinDistance(Vector3P(100, 0, 49), 50));
  EXPECT_FALSE(scene->IsWithinDistance(Vector3P(100, 0, 50), 50));
}

// ---- whistle ----

TEST_F(SoundSceneTest, TheWhistleFallsStaysSilentAndRises) {
  // A unit in a vehicle hears nothing ring.
  Ref<Object> car = new Object(nullptr, CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain;
  brain->SetInVehicle(car);
  world.brain = brain;
  const size_t requests = sound.system.requests.size();
  scene->UpdateWhistle(true, false);
  EXPECT_FALSE(scene->IsWhistleActive());
  EXPECT_EQ(sound.system.requests.size(), requests);

  brain->SetInVehicle(nullptr);
  scene->UpdateWhistle(true, false);
  ASSERT_TRUE(scene->IsWhistleActive());
  RecordingWave *ring = static_cast<RecordingWave *>(scene->GetWhistleWave());
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->Ops(), (std::vector<std::string>{"SetVolume", "Repeat", "Play", "Play"}));
  struct Step {
    int32_t time;
    float factor;
  };
  // The fall gives 1 - 500/1000 = 0.5, the silent phase holds 0 from 1000 to 2000 ms, and the rise
  // gives (2500 - 2000)/1000 = 0.5 and then 0.75.
  for (const Step &s : {Step{0, 1}, Step{500, 0.5f}, Step{1000, 0}, Step{1999, 0}, Step{2500, 0.5f},
                        Step{2750, 0.75f}}) {
    Glob().time = s.time;
    // A trigger while it rings starts nothing new.
    scene->UpdateWhistle(true, false);
    EXPECT_NEAR(scene->GetWhistleFactor(), s.factor, 1e-6f) << s.time;
    EXPECT_TRUE(scene->IsWhistleActive()) << s.time;
  }
  // One request for the whole series: the repeated triggers neither open another wave nor restart
  // the phases.
  EXPECT_EQ(sound.system.requests.size(), requests + 1);
  EXPECT_TRUE(ring->Has("SetVolume"));
  scene->UpdateWhistle(false, true);
  EXPECT_EQ(ring->Ops()[ring->Ops().size() - 2], "Stop");
  Glob().time = 3000;
  // The update at 3000 ms ends the whistle and lets go of its wave, so the test takes its own
  // reference before that call.
  Ref<RecordingWave> keep = ring;
  scene->UpdateWhistle(false, false);
  EXPECT_FALSE(scene->IsWhistleActive());
  EXPECT_EQ(scene->GetWhistleFactor(), 1.0f);
  EXPECT_EQ(scene->GetWhistleWave(), nullptr);
  EXPECT_TRUE(keep->Has("Terminate"));
}

TEST_F(SoundSceneTest, EmptyOrUnreadablePhasesNeverDivide) {
  struct Case {
    const char *times;
    float factorAtStart;
    bool activeAtSilentEnd;
  };
  // downTime 0 (or not finite) goes silent at once; upTime 0 ends with the
  // silent phase; a downTime past the clock's end stays finite.
  for (const Case &c : {Case{"downTime = 0; silentTime = 2; upTime = 1;", 0, true},
                        Case{"downTime = 1; silentTime = 2; upTime = 0;", 1, false},
                        Case{"downTime = 1e30; silentTime = 2; upTime = 1;", 0, true}}) {
    // The text is rewritten before the scene is built, and the clock goes back to 0 because the
    // previous case left it at 2000.
    WriteWhistle(std::string("class CfgWhistleSound { sound[] = {\"ring\", 1, 1}; ") + c.times + " };");
    Glob().time = 0;
    SoundScene fresh;
    fresh.Reset();
    fresh.UpdateWhistle(true, false);
    const float factor = fresh.GetWhistleFactor();
    EXPECT_TRUE(std::isfinite(factor)) << c.times;
    EXPECT_NEAR(factor, c.factorAtStart, 1e-6f) << c.times;
    // The silent phase ends at 2000 ms. With an upTime of 1 the rise is just beginning and the
    // whistle is active; with 0 there is no rise to divide by and it is over.
    Glob().time = 2000;
    fresh.UpdateWhistle(false, false);
    EXPECT_EQ(fresh.IsWhistleActive(), c.activeAtSilentEnd) << c.times;
    EXPECT_TRUE(std::isfinite(fresh.GetWhistleFactor())) << c.times;
  }
}

// ---- accommodation ----

TEST_F(SoundSceneTest, TheGainMovesSlowlyAndStaysInItsRange) {
  // Loud: the gain falls, by at most e^(-0.05 dt) a frame, never below 1/256.
  for (int i = 0; i < 16; ++i) Positional("loud", 100 - float(i));
  float previous = scene->GetGain();
  // At a factor of at least e^(-0.1) per frame the way from 1 to 1/256 takes 56 frames or more, so
  // 100 leave room to reach the limit. The clock in Glob() stands still; the gain follows the
  // frame length.
  for (int i = 0; i < 100; ++i) {
    scene->AdvanceAll(2.0f, false, false);
    const float gain = scene->GetGain();
    EXPECT_GE(gain, previous * std::exp(-0.05f * 2.0f) * 0.9999f);
    EXPECT_LE(gain, previous);
    previous = gain;
  }
  EXPECT_EQ(previous, 1.0f / 256);
  // Silence: it rises, by at most e^(0.25 dt) a frame, never above 4.
  for (const Ref<RecordingWave> &wave : sound.system.created) wave->loudness = 0;
  // From 1/256 to 4 is a factor of 1024, which at e^0.5 a frame needs 14 frames or more.
  for (int i = 0; i < 100; ++i) {
    scene->AdvanceAll(2.0f, false, false);
    const float gain = scene->GetGain();
    EXPECT_LE(gain, previous * std::exp(0.25f * 2.0f) * 1.0001f);
    EXPECT_GE(gain, previous);
    previous = gain;
  }
  EXPECT_EQ(previous, 4.0f);
}

TEST(SoundSceneHistory, KeepsFiveHundredEntriesOfTheLastTwoAndAHalfSeconds) {
  LoudnessHistory history;
  // 600 entries of 1 ms cover just 0.6 s, so here the limit of 500 entries applies and not the
  // age. The newest value is also the largest and must survive.
  for (int i = 0; i < 600; ++i) history.Add(float(i), 0.001f);
  EXPECT_EQ(history.Size(), 500);
  EXPECT_EQ(history.Max(), 599.0f);
  history.Clear();
  history.Add(5, 1);
  history.Add(1, 1);
  // An entry's own duration counts towards its age: 1 + 1 + 0.6 = 2.6 s for the first entry, while
  // the second is 1.6 s old and stays.
  history.Add(2, 0.6f);
  // The 5 is 2.6 s old now and gone.
  EXPECT_EQ(history.Size(), 2);
  EXPECT_EQ(history.Max(), 2.0f);
  EXPECT_LE(history.OldestAge(), 2.5f);
  history.Clear();
  // An empty history answers a tiny positive number instead of 0, so dividing by its maximum stays
  // defined.
  EXPECT_EQ(history.Max(), 1e-20f);
}

// ---- ambient slots ----

TEST_F(SoundSceneTest, AmbientSlotsKeepTheirWaveAndEndOnSilence) {
  SoundPars wind = Pars_("ambient\\wind", 0.5f, 1.1f);
  scene->SetAmbientSound(2, wind, 0.8f, 0.3f, 0.4f);
  RecordingWave *w = static_cast<RecordingWave *>(scene->GetAmbientSound(2));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(sound.system.requests.back().positional, false);
  EXPECT_EQ(sound.system.requests.back().plain, false);
  // The volume is the slot's volume times that of the parameters, 0.8 x 0.5 = 0.4; the frequency
  // is passed on as given.
  EXPECT_EQ(w->Last("SetVolume"), (std::vector<float>{0.4f, 1.1f, 0}));
  EXPECT_EQ(w->Last("SetObstruction"), (std::vector<float>{0.3f, 0.4f, 0}));
  EXPECT_EQ(w->Ops().back(), "Play");
  // The same name keeps the wave.
  const size_t requests = sound.system.requests.size();
  scene->SetAmbientSound(2, wind, 0.9f, 1, 1);
  EXPECT_EQ(scene->GetAmbientSound(2), w);
  EXPECT_EQ(sound.system.requests.size(), requests);
  // Empty name or too quiet: the wave ends.
  struct Case {
    const char *name;
    float volume;
  };
  for (const Case &c : {Case{"", 1}, Case{"ambient\\wind", 1e-6f}}) {
    // The previous case left the slot empty, so the wave is opened again for this one.
    scene->SetAmbientSound(2, wind, 1, 1, 1);
    Ref<RecordingWave> old = static_cast<RecordingWave *>(scene->GetAmbientSound(2));
    old->ClearCalls();
    scene->SetAmbientSound(2, Pars_(c.name, 0.5f, 1), c.volume, 1, 1);
    EXPECT_EQ(old->Ops(), std::vector<std::string>{"Terminate"}) << c.name;
    EXPECT_EQ(scene->GetAmbientSound(2), nullptr) << c.name;
  }
  // Capitals are reported and still played.
  EXPECT_FALSE(lines.Has("IsLowCase"));
  // The failed assertion is written to the log lines and does not stop the call, so the wave is
  // opened and played as usual.
  scene->SetAmbientSound(0, Pars_("Ambient\\Rain", 1, 1), 1, 1, 1);
  EXPECT_TRUE(lines.Has("lib/soundScene(0) : Assertion failed 'pars.name.IsLowCase()'"));
  ASSERT_NE(scene->GetAmbientSound(0), nullptr);
  EXPECT_EQ(static_cast<RecordingWave *>(scene->GetAmbientSound(0))->Ops().back(), "Play");
  // A name the back end does not know leaves the slot empty.
  sound.system.missing.insert("ambient\\none");
  scene->SetAmbientSound(3, Pars_("ambient\\none", 1, 1), 1, 1, 1);
  EXPECT_EQ(scene->GetAmbientSound(3), nullptr);
}

TEST_F(SoundSceneTest, PositionalAmbientSlotsAreNotScaledByTheirParameters) {
  scene->SetAmbientSoundPositional(1, Pars_("", 1, 1), Vector3P(1, 2, 3), 1, 1, 1);
  EXPECT_EQ(scene->GetAmbientSoundPositional(1), nullptr);
  // This also relies on the fixture: building and resetting the scene opens no wave.
  EXPECT_TRUE(sound.system.requests.empty());
  scene->SetAmbientSoundPositional(1, Pars_("ambient\\brook", 0.5f, 0.9f, 40), Vector3P(1, 2, 3), 0.7f, 0.2f,
                                   0.6f);
  RecordingWave *w = static_cast<RecordingWave *>(scene->GetAmbientSoundPositional(1));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(sound.system.requests.back().positional);
  EXPECT_EQ(w->Ops(), (std::vector<std::string>{"Repeat", "SetMaxDistance", "SetMode", "EnableAccommodation",
                                                "SetVolume", "SetAccommodation", "SetObstruction", "SetPosition",
                                                "Play"}));
  EXPECT_EQ(w->Last("SetMaxDistance"), std::vector<float>{40});
  EXPECT_EQ(w->Last("SetMode"), (std::vector<float>{1, -1}));
  // The volume is the given 0.7 and not 0.7 x 0.5 = 0.35, in contrast to SetAmbientSound.
  // Frequency and distance do come from the parameters.
  EXPECT_EQ(w->Last("SetVolume"), (std::vector<float>{0.7f, 0.9f, 0}));
  EXPECT_EQ(w->Last("SetPosition"), (std::vector<float>{1, 2, 3, 0, 0, 0, 0}));
  // A new call replaces the wave, even of the same name.
  Ref<RecordingWave> old = w;
  // Unlike the flat slots, a positional slot does not compare names, so calling this repeatedly
  // restarts the sound.
  scene->SetAmbientSoundPositional(1, Pars_("ambient\\brook", 0.5f, 0.9f, 40), VZero, 0.7f, 1, 1);
  EXPECT_TRUE(old->Has("Terminate"));
  EXPECT_NE(scene->GetAmbientSoundPositional(1), old.GetRef());
}

TEST_F(SoundSceneTest, TrimmingReleasesWithoutTerminating) {
  for (int slot = 0; slot < 3; ++slot) {
    scene->SetAmbientSound(slot, Pars_("ambient\\wind", 1, 1), 1, 1, 1);
    scene->SetAmbientSoundPositional(slot, Pars_("ambient\\brook", 1, 1), VZero, 1, 1, 1);
  }
  Ref<RecordingWave> last = static_cast<RecordingWave *>(scene->GetAmbientSound(2));
  Ref<RecordingWave> lastPositional = static_cast<RecordingWave *>(scene->GetAmbientSoundPositional(2));
  // The argument is the number of slots to keep: 0 and 1 stay, and slot 2 is emptied in both
  // lists.
  scene->TrimAmbientSounds(2);
  EXPECT_EQ(scene->GetAmbientSound(2), nullptr);
  EXPECT_EQ(scene->GetAmbientSoundPositional(2), nullptr);
  EXPECT_NE(scene->GetAmbientSound(1), nullptr);
  EXPECT_FALSE(last->Has("Terminate"));
  EXPECT_FALSE(lastPositional->Has("Terminate"));
  EXPECT_EQ(last->RefCounter(), 2); // the test and the back end's record
}

TEST_F(SoundSceneTest, FinishedOrPausedAmbientWavesEnd) {
  struct Case {
    bool finished, paused;
  };
  // A pause ends ambient waves for good, even those still running; other waves are just stopped
  // and can go on afterwards. The slot stays empty until it is set again.
  for (const Case &c : {Case{true, false}, Case{false, true}}) {
    scene->SetAmbientSound(0, Pars_("ambient\\wind", 1, 1), 1, 1, 1);
    scene->SetAmbientSoundPositional(0, Pars_("ambient\\brook", 1, 1), VZero, 1, 1, 1);
    Ref<RecordingWave> flat = static_cast<RecordingWave *>(scene->GetAmbientSound(0));
    Ref<RecordingWave> placed = static_cast<RecordingWave *>(scene->GetAmbientSoundPositional(0));
    flat->finished = placed->finished = c.finished;
    scene->AdvanceAll(0.05f, c.paused, false);
    EXPECT_TRUE(flat->Has("Terminate"));
    EXPECT_TRUE(placed->Has("Terminate"));
    EXPECT_EQ(scene->GetAmbientSound(0), nullptr);
    EXPECT_EQ(scene->GetAmbientSoundPositional(0), nullptr);
  }
  // A running positional ambient wave is placed again and, when faint,
  // stopped and skipped.
  scene->SetAmbientSoundPositional(0, Pars_("ambient\\brook", 1, 1), Vector3P(5, 0, 0), 1, 1, 1);
  RecordingWave *placed = static_cast<RecordingWave *>(scene->GetAmbientSoundPositional(0));
  // Loudness of exactly 0.00007 already counts as faint here, whereas CanBeAudible accepts an
  // estimate of that value.
  placed->loudness = 0.00007f;
  placed->ClearCalls();
  scene->AdvanceAll(0.05f, false, false);
  // The position is the one given when the slot was set, with no speed. The last value is 1 in the
  // frame step and was 0 when the wave was first placed.
  EXPECT_EQ(placed->Last("SetPosition"), (std::vector<float>{5, 0, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(placed->Has("Stop"));
  EXPECT_EQ(placed->Last("Skip"), std::vector<float>{0.05f});
}

// ---- music ----

TEST_F(SoundSceneTest, MusicStartsOnceIn2DAndStops) {
  scene->StartMusic(Pars_("music\\theme", 0.8f, 1.2f), 12.5f);
  EXPECT_FALSE(sound.system.requests.back().positional);
  EXPECT_TRUE(sound.system.requests.back().plain);
  RecordingWave *theme = static_cast<RecordingWave *>(scene->GetMusic());
  ASSERT_NE(theme, nullptr);
  // Skip comes last and carries the start offset of 12.5 s. No Play is recorded: starting the
  // music leaves playing to the frame step.
  EXPECT_EQ(theme->Ops(), (std::vector<std::string>{"SetMaxDistance", "EnableAccommodation", "SetVolume", "Repeat",
                                                    "SetKind", "Skip"}));
  EXPECT_EQ(theme->kind, AbstractWave::KindMusic);
  EXPECT_EQ(theme->Last("Skip"), std::vector<float>{12.5f});
  // StopMusic releases the scene's wave, so the test holds a reference to read its calls
  // afterwards.
  Ref<RecordingWave> keep = theme;
  scene->StopMusic();
  EXPECT_TRUE(keep->Has("Terminate"));
  EXPECT_EQ(scene->GetMusic(), nullptr);
  // Without a wave nothing changes.
  sound.system.missing.insert("music\\none");
  scene->StartMusic(Pars_("music\\none", 1, 1), 0);
  EXPECT_EQ(scene->GetMusic(), nullptr);
}

} // namespace soundscenetest
