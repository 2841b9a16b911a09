// The sounds of a man's body: pain sounds with their pauses and limbs, the
// equipment, gear and step sounds of a step, the slide, the vegetation, the
// breath, the placing of speech and network voice, the type's pain-sound
// pick, and the release of every wave.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

// Absolute tolerance for values that pass through float products or sums on the way. Values that
// are handed on unchanged are compared exactly.
constexpr float MsndTol = 1e-5f;
// The two answers differ from each other and from 1, so an assertion can tell a queried result
// from the unobstructed (1, 1) and would notice the two being swapped.
constexpr float MsndObstruction = 0.6f, MsndOcclusion = 0.7f;

// A world whose obstruction queries are counted and answer fixed values.
class MsndWorld : public World {
public:
  void GetSoundObstruction(Object *source, bool inside, float &obstruction, float &occlusion) const override {
    ++queries;
    obstruction = MsndObstruction;
    occlusion = MsndOcclusion;
  }
  // Mutable because the overridden query is const. Tests set it back to 0 just before the frame
  // they measure.
  mutable int queries = 0;
};

// The network manager's voice calls.
class MsndNetwork : public NetworkManager {
public:
  // Installs itself as the manager while it is being constructed and keeps the one SetInstance
  // returns. The destructor puts that one back, so the double acts only for the lifetime of the
  // fixture that owns it.
  MsndNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~MsndNetwork() override { NetworkManager::SetInstance(_previous); }
  void SetVoiceListener(const Vector3P &position, const Vector3P &speed) override {
    listeners.push_back({position, speed});
  }
  void SetPlayerVoicePosition(int32_t player, const Vector3P &position, const Vector3P &speed) override {
    positions.push_back({player, position, speed});
  }
  void SetPlayerVoiceValues(int32_t player, const Vector3P &values) override { values_.push_back({player, values}); }
  void SetPlayerVoiceFactors(int32_t player, float first, float second) override {
    // The two factors are packed into a vector with z = 0, so that they fit the same record as the
    // voice values.
    factors.push_back({player, Vector3P(first, second, 0)});
  }
  struct Place {
    int32_t player;
    Vector3P position, speed;
  };
  struct Values {
    int32_t player;
    Vector3P values;
  };
  std::vector<std::pair<Vector3P, Vector3P>> listeners;
  std::vector<Place> positions;
  std::vector<Values> values_, factors;

private:
  NetworkManager *_previous;
};

// A soldier that counts the weapon-sound passes over his holders.
class MsndSoldier : public manaimtest::RecoilSoldier {
public:
  using RecoilSoldier::RecoilSoldier;
  // Records the pass and does not call the base, so the weapons' own sounds open no waves that
  // would disturb the counts of created waves.
  void MoveWeaponSounds(const TurretContext &, bool inside, float deltaT) override {
    weaponSounds.push_back({inside, deltaT});
  }
  std::vector<std::pair<bool, float>> weaponSounds;
};

// A sound entry of a pain group: file, distance 100 (volume 0.1), the
// pause range and the probability.
std::string MsndPain(const char *group, const char *file, const char *pauses, const char *probability) {
  // With "body", "hb1", "1, 2, 3" and "0.3" this yields {"body", {"hb1", 1, 1, 100, 1, 2, 3,
  // 0.3}}. Pauses and probability are passed as text, so a case can write values such as 3e6 or -3
  // as they should stand in the config.
  return std::string("{\"") + group + "\", {\"" + file + "\", 1, 1, 100, " + pauses + ", " + probability + "}}";
}

// Fixture that fills the sound classes of the soldier's config and swaps the global world, sound
// scene, scene and random generator for its own. Tests build a man with Placed, set the state that
// should cause a sound, run Frame and read the recorded waves.
class ManSoundsTest : public manaimtest::ManAimTest {
protected:
  std::string AdjustConfig(std::string text) const override {
    // "body" and "Body" are separate groups in the text that differ only in case. The loader has
    // to join them, which gives hb1 a share of 0.3 and hb2 the remaining 0.7.
    const std::string painA = "groups[] = {" + MsndPain("body", "hb1", "1, 2, 3", "0.3") + ", " +
                              MsndPain("Body", "hb2", "1, 2, 3", "0.7") + ", " +
                              MsndPain("hands", "hh1", "1, 2, 3", "1") + ", " + MsndPain("legs", "hl1", "1, 2, 3", "1") +
                              "};";
    const std::string painNegative = "groups[] = {" + MsndPain("body", "hn1", "-3, -2, -1", "1") + "};";
    // 3e6 seconds are 3e9 milliseconds, more than a 32-bit signed clock can hold (2147483647).
    const std::string painHuge = "groups[] = {" + MsndPain("body", "hx1", "3e6, 3e6, 3e6", "1") + "};";
    // The order of the sets fixes the row numbers used by the tests: SetA is row 0, SetB with the
    // negative pauses is row 1, and SetC with the huge ones is row 2.
    text = manaimtest::ReplaceOnce(
        text, "class HitDamage {};",
        "class HitDamage { class SetA { alternatives[] = {}; " + painA + " }; class SetB { alternatives[] = {}; " +
            painNegative + " }; class SetC { alternatives[] = {}; " + painHuge + " }; };");
    // One row with three breath files. The breath tests expect br1 at a fatigue of 0.6 and br2 at
    // 1.
    text = manaimtest::ReplaceOnce(text, "class SoundBreath {};",
                                   "class SoundBreath { row0[] = {{{{\"br0\", 0.5, 1}, 1}}, {{{\"br1\", 0.5, 1}, 1}},"
                                   " {{{\"br2\", 0.5, 1}, 1}}}; };");
    text = manaimtest::ReplaceOnce(text, "vegetationSounds[] = {};",
                                   "vegetationSounds[] = {\"vegA\", 1}; vegA[] = {\"bush\", 0.4, 1};");
    // Grass has both a walk and a slide sound, water only a walk sound. Gear and equipment know
    // only "walk", which lets the lookup test ask for a missing "run".
    text = manaimtest::ReplaceOnce(
        text, "class SoundEnvironExt {}; class SoundGear {}; class SoundEquipment {};",
        "class SoundEnvironExt { grass[] = {{\"walk\", {\"stepgrass\", 0.3, 1}}, {\"slide\", {\"slidegrass\", 0.3, 1}}};"
        "  water[] = {{\"walk\", {\"stepwater\", 0.3, 1}}}; };"
        "class SoundGear { primary[] = {{\"walk\", {\"gearwalk\", 0.2, 1}}}; };"
        "class SoundEquipment { soldier[] = {{\"walk\", {\"eqsoldier\", 0.2, 1}}};"
        "  civilian[] = {{\"walk\", {\"eqcivil\", 0.2, 1}}}; };");
    return text;
  }
  void SetUp() override {
    ManAimTest::SetUp();
    // The globals are saved before any of them is replaced, so that TearDown can put back exactly
    // what was there.
    savedRandom = GRandGen;
    previousScene = GSoundScene;
    previousGScene = GScene;
    GWorld = &soundWorld;
    {
      banktest::FrameLines quiet;
      scene = std::make_unique<SoundScene>();
    }
    GSoundScene = scene.get();
    sceneDouble.cameraObject = &camera;
    // The scene's camera stands 1 m behind the eyes of the man from Placed. The voice listener
    // test needs this gap to tell the camera's position from the man's.
    sceneDouble.camera = Vector3P(0, 1.7f, -1);
    GScene = &sceneDouble;
    // A fixed seed makes the draws repeatable. Changing it can break the pain sound test, which
    // needs the first draw of its audible cases to be 0.1 or more.
    GRandGen = RandomGenerator(0, 4711);
    // Rows 0 to 2 are therefore valid, and 3 is the first row outside the sets.
    ASSERT_EQ(type->GetHitDamage().Size(), 3);
  }
  void TearDown() override {
    // The world is made to forget the test's men before the globals and the base fixture are taken
    // down.
    soundWorld.SetRealPlayer(nullptr);
    soundWorld.SetCameraOnObject(nullptr);
    // The global must point elsewhere before scene.reset() destroys the object it points to.
    GSoundScene = previousScene;
    GScene = previousGScene;
    scene.reset();
    GRandGen = savedRandom;
    ManAimTest::TearDown();
  }
  // A man at the origin, aiming 1.4 m and looking 1.7 m up, walking along x,
  // standing on grass.
  Ref<MsndSoldier> Placed() {
    banktest::FrameLines quiet;
    Ref<MsndSoldier> man = new MsndSoldier(type.GetRef(), true);
    man->_moves.ResetMove(type->GetMovesType()->FindMove("Free"), nullptr);
    man->SetTransform(MIdentity);
    // Aim, eyes and ground contact get three different points, so a recorded position shows which
    // one was used: 1.4 m for pain, equipment and gear, 1.7 m for speech, breath and vegetation,
    // and the ground point for steps.
    man->_aimingPositionWorld = Vector3P(0, 1.4f, 0);
    man->_cameraPositionWorld = Vector3P(0, 1.7f, 0);
    man->_groundPoint = Vector3P(0, 0, 0.1f);
    man->SetEntitySpeed(Vector3P(1, 0, 0));
    man->SetContacts(true, false, false);
    man->SetSurfaceSoundName(RString("grass"));
    man->_hitDamageRow = 0;
    man->_breathSoundRow = 0;
    // A due time of 0 has already been reached, so a pain sound can start in the first frame.
    // Tests also use the 0 to see that nothing was scheduled.
    man->_hitSoundTime = 0;
    return man;
  }
  static RecordingWave *AsRecording(const Ref<AbstractWave> &wave) {
    // The cast is unchecked. It holds because the waves come from the recording sound system or
    // are made by a test as RecordingWave.
    return static_cast<RecordingWave *>(wave.GetRef());
  }
  std::vector<RecordingWave *> Named(const char *name) const { return sound.system.Named(name); }
  void Frame(Man &man, bool inside = false, float deltaT = 0.1f) {
    banktest::FrameLines quiet;
    man.Sound(inside, deltaT);
  }
  void Give(Man &man, const char *weapon) {
    banktest::FrameLines quiet;
    WeaponType *weaponType = WeaponTypes().New(weapon);
    // A failed ASSERT leaves only this helper, not the calling test, which would go on with a man
    // who has no weapon.
    ASSERT_GE(man.GetWeaponsState().AddWeapon(&man, weaponType, false, false), 0);
  }

  // Declared first and so destroyed last: the recording sound system outlives the world, network
  // and scene members below it.
  RecordingSoundScope sound;
  MsndWorld soundWorld;
  MsndNetwork network;
  SceneDouble sceneDouble;
  Camera camera;
  std::unique_ptr<SoundScene> scene;
  SoundScene *previousScene = nullptr;
  AbstractScene *previousGScene = nullptr;
  RandomGenerator savedRandom;
};

// ---- pain sounds ----

TEST_F(ManSoundsTest, PainSoundByDamageWithVolumePlaceAndPause) {
  struct Case {
    const char *what;
    // A damage of exactly 0.1 is still silent and 0.15 is heard. The dead and headless cases use
    // 0.5, so the damage alone would be enough and only the other condition can silence them.
    float damage;
    bool inside, dead, headDestroyed, expected;
  } cases[] = {
      {"damage 0.1", 0.1f, false, false, false, false},   {"damage 0.15", 0.15f, false, false, false, true},
      {"inside halves", 0.15f, true, false, false, true}, {"dead", 0.5f, false, true, false, false},
      {"head destroyed", 0.5f, false, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MsndSoldier> man = Placed();
    man->SetDamageValue(c.damage);
    man->SetDead(c.dead);
    if (c.headDestroyed) man->SetHitPartDamage(nullptr, type->GetHitHead(), 1, false);
    const int32_t now = Glob().time;
    // Copied after the man is set up and just before the frame, so the copy replays the very draws
    // the frame makes. An extra draw in between, or a changed order in the code under test, shifts
    // every expected value below.
    RandomGenerator draws = GRandGen;
    const size_t before = sound.system.created.size();
    soundWorld.queries = 0;
    Frame(*man, c.inside);
    Ref<AbstractWave> hit = man->_soundHit;
    if (!c.expected) {
      EXPECT_FALSE(hit);
      // A silent case must not schedule anything either, or the next real pain sound would be
      // delayed.
      EXPECT_EQ(man->_hitSoundTime, 0);
      continue;
    }
    ASSERT_TRUE(hit);
    // The draws: the limb test, the pick, the pause, the volume and the
    // frequency.
    const bool limb = draws.NextFloat() < 0.1f;
    ASSERT_FALSE(limb) << "the seed must not test the limbs";
    const float pick = draws.NextFloat();
    const float pause = draws.Gauss(1, 2, 3);
    const float volume = 0.8f + 0.4f * draws.NextFloat();
    const float frequency = 0.95f + 0.1f * draws.NextFloat();
    // The bound belongs to the first entry: a pick of exactly 0.3 still gives hb1, anything above
    // it hb2.
    const char *file = pick <= 0.3f ? "hb1.wss" : "hb2.wss";
    EXPECT_STREQ(hit->Name().Data(), file);
    EXPECT_EQ(sound.system.created.size(), before + 1);
    // The pause is drawn in seconds and the clock counts milliseconds. A pause of 2.25 makes the
    // next sound due at now + 2250.
    EXPECT_EQ(man->_hitSoundTime, now + int32_t(std::nearbyint(pause * 1000.0f)));
    RecordingWave *wave = AsRecording(hit);
    EXPECT_EQ(wave->Last("Repeat"), std::vector<float>{1});
    const std::vector<float> set = wave->Last("SetVolume");
    ASSERT_EQ(set.size(), 3u);
    // The entry's 0.1 is scaled by a random 0.8 to 1.2 and halved for the man himself. A volume
    // draw of 0.5 gives 0.1 for another hearer and 0.05 inside.
    EXPECT_NEAR(set[0], 0.1f * volume * (c.inside ? 0.5f : 1.0f), MsndTol);
    EXPECT_NEAR(set[1], frequency, MsndTol);
    const std::vector<float> place = wave->Last("SetPosition");
    ASSERT_EQ(place.size(), 7u);
    // The first three values are the aiming position, the next three the speed. The speed is zero
    // although the man walks at 1 m/s: the pain sound is placed as if at rest.
    EXPECT_EQ(std::vector<float>(place.begin(), place.begin() + 6), (std::vector<float>{0, 1.4f, 0, 0, 0, 0}));
    const std::vector<float> obstruction = wave->Last("SetObstruction");
    // The man hears himself unobstructed, anyone else gets the world's answers. The third value is
    // 0 and not the frame's 0.1, unlike the breath and speech sounds, which pass the frame time
    // on.
    if (c.inside)
      EXPECT_EQ(obstruction, (std::vector<float>{1, 1, 0}));
    else
      EXPECT_EQ(obstruction, (std::vector<float>{MsndObstruction, MsndOcclusion, 0}));

    // No new sound before the pause has passed; then the old one is stopped
    // and replaced.
    Frame(*man, c.inside);
    EXPECT_EQ(man->_soundHit.GetRef(), hit.GetRef());
    // The due time itself already counts as passed, so setting the clock equal to it is enough.
    Glob().time = man->_hitSoundTime;
    Frame(*man, c.inside);
    EXPECT_NE(man->_soundHit.GetRef(), hit.GetRef());
    EXPECT_TRUE(wave->Has("Stop"));
    // The clock is global. Without this the next case would start from the moved time.
    Glob().time = now;
  }
}

TEST_F(ManSoundsTest, PainSoundOfTheMostHurtLimbOnlyOnALowDraw) {
  // Seeds whose first draw lies below 0.1, and from it.
  auto seedFor = [](bool low) {
    // Tries seeds upwards until the first draw falls on the wanted side. The first draw of the
    // frame is the limb test, so the seed alone decides whether limbs are considered.
    for (int32_t seed = 1;; ++seed) {
      RandomGenerator probe(0, seed);
      if ((probe.NextFloat() < 0.1f) == low) return seed;
    }
  };
  struct Case {
    const char *what;
    // A limb counts only when it is hurt more than the body: hands at 0.3 against a body of 0.5
    // leave the body sound even on a low draw. With the body at 0.3, hands at 0.6 and legs at 0.5,
    // the legs sound is expected although the hands value is higher.
    float body, hands, legs;
    bool low;
    const char *prefix;
  } cases[] = {
      {"body above the limbs", 0.5f, 0.3f, 0.3f, true, "hb"},
      {"hands above body, low draw", 0.3f, 0.6f, 0.2f, true, "hh1"},
      {"hands above body, high draw", 0.3f, 0.6f, 0.2f, false, "hb"},
      {"hands and legs above body", 0.3f, 0.6f, 0.5f, true, "hl1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MsndSoldier> man = Placed();
    man->SetDamageValue(0.2f);
    man->SetHitPartDamage(nullptr, type->GetHitBody(), c.body, false);
    man->SetHitPartDamage(nullptr, type->GetHitHands(), c.hands, false);
    man->SetHitPartDamage(nullptr, type->GetHitLegs(), c.legs, false);
    // Seeded last, since any draw made between this line and the frame would use up the chosen
    // first value.
    GRandGen = RandomGenerator(0, seedFor(c.low));
    Frame(*man);
    ASSERT_TRUE(man->_soundHit);
    // rfind with position 0 tests for a prefix. "hb" accepts hb1 and hb2, because the pick within
    // the body group depends on a later draw that this test does not fix.
    EXPECT_EQ(std::string(man->_soundHit->Name().Data()).rfind(c.prefix, 0), 0u) << man->_soundHit->Name().Data();
  }
}

TEST_F(ManSoundsTest, NoPainSoundOutOfDistanceOrOutsideTheSets) {
  struct Case {
    const char *what;
    int row;
    Vector3P listener;
  } cases[] = {
      {"listener beyond the distance", 0, Vector3P(0, 0, 500)},
      {"no sets", -1, VZero},
      {"a row outside the sets", 3, VZero},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MsndSoldier> man = Placed();
    man->SetDamageValue(0.5f);
    man->_hitDamageRow = c.row;
    // A marker unlike the 0 that Placed sets, so that any write to the due time would show.
    man->_hitSoundTime = 1234;
    // 500 m is well beyond the entry's distance of 100. The other cases keep the listener at the
    // origin, where only the row can prevent the sound.
    sound.system.listener = c.listener;
    Frame(*man);
    EXPECT_FALSE(man->_soundHit);
    EXPECT_EQ(man->_hitSoundTime, 1234);
  }
  sound.system.listener = VZero;
}

TEST_F(ManSoundsTest, PainPauseBelowZeroOrBeyondTheClock) {
  struct Case {
    const char *what;
    int row;
    // Row 1 draws a pause between -3 and -1 seconds, which would put the due time before 5000, so
    // it is held at now. Row 2 adds 3e9 ms to a clock 1000 ms short of INT_MAX, which would
    // overflow, so the result is held at INT_MAX. The sound itself plays in both cases.
    int32_t now, expected;
  } cases[] = {
      {"a negative pause gives now", 1, 5000, 5000},
      {"a pause past the clock's end stops there", 2, INT_MAX - 1000, INT_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MsndSoldier> man = Placed();
    man->SetDamageValue(0.5f);
    man->_hitDamageRow = c.row;
    Glob().time = c.now;
    Frame(*man);
    EXPECT_TRUE(man->_soundHit);
    EXPECT_EQ(man->_hitSoundTime, c.expected);
  }
  // Leaves the global clock at an ordinary time instead of near its end, where later sums could
  // overflow.
  Glob().time = 5000;
}

TEST(ManSoundsLookup, PainSoundPickInAGroupByName) {
  auto entry = [](const char *file, float probability) {
    HitDamageEntry made;
    made.sound.name = file;
    // The fourth value is the probability; the three before it are the pause range.
    made.values[3] = probability;
    return made;
  };
  HitDamageSet set;
  // An empty group stands before the filled one of the same name. The search must pass over it, or
  // "hands" would find nothing.
  HitDamageGroup empty;
  empty.name = "hands";
  set.groups.Add(empty);
  HitDamageGroup body;
  body.name = "body";
  body.entries.Add(entry("b1", 0.3f));
  body.entries.Add(entry("b2", 0.7f));
  set.groups.Add(body);
  HitDamageGroup hands;
  hands.name = "Hands";
  hands.entries.Add(entry("h1", 1));
  set.groups.Add(hands);
  struct Case {
    const char *part;
    // Probabilities are summed until the sum reaches the random value: 0.3 stops at b1, 0.31 goes
    // on to b2, and 5, above the total of 1, falls to the last entry. A part without a group gives
    // null. Names match regardless of case.
    float random;
    const char *expected;
  } cases[] = {
      {"BODY", 0.3f, "b1"},  {"body", 0.31f, "b2"}, {"body", 5, "b2"},
      {"hands", 0.5f, "h1"}, {"legs", 0.5f, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.part << " " << c.random);
    const HitDamageEntry *found = ManType::FindHitDamageSound(set, c.random, c.part);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->sound.name.Data(), c.expected);
  }
}

TEST_F(ManSoundsTest, TypeLooksUpEquipmentGearAndPainSets) {
  // Both names are matched without regard to case, and the loaded file name has gained its .wss
  // ending.
  const SoundPars *soldier = type->FindEquipmentSound("Soldier", "WALK");
  ASSERT_NE(soldier, nullptr);
  EXPECT_STREQ(soldier->name.Data(), "eqsoldier.wss");
  EXPECT_EQ(type->FindEquipmentSound("soldier", "run"), nullptr);
  EXPECT_EQ(type->FindEquipmentSound("pilot", "walk"), nullptr);
  const SoundPars *gear = type->FindGearSound("primary", "walk");
  ASSERT_NE(gear, nullptr);
  EXPECT_STREQ(gear->name.Data(), "gearwalk.wss");
  EXPECT_EQ(type->FindGearSound("secondary", "walk"), nullptr);
  // The loader merges groups of one name; the four values are the pause
  // range and the probability.
  const HitDamageEntry *second = type->FindHitDamageSound(0, 0.31f, "body");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->sound.name.Data(), "hb2.wss");
  EXPECT_FLOAT_EQ(second->PauseMin(), 1);
  EXPECT_FLOAT_EQ(second->PauseMid(), 2);
  EXPECT_FLOAT_EQ(second->PauseMax(), 3);
  EXPECT_FLOAT_EQ(second->Probability(), 0.7f);
  EXPECT_EQ(type->FindHitDamageSound(-1, 0.5f, "body"), nullptr);
  EXPECT_EQ(type->FindHitDamageSound(3, 0.5f, "body"), nullptr);
}

// ---- steps ----

// The volume factor a step sound was set to: its volume over the entry's.
float MsndFactor(const RecordingWave *wave, float entryVolume) {
  const std::vector<float> set = wave->Last("SetVolume");
  // Without a volume call the result is -1, which fails the lower range bound of the caller.
  // Otherwise an entry volume of 0.2 set to 0.1 gives 0.5.
  return set.empty() ? -1.0f : set[0] / entryVolume;
}

TEST_F(ManSoundsTest, StepPlaysEquipmentGearAndStepOnce) {
  struct Case {
    const char *what;
    // The brain's side selects the equipment entry: 1 takes "soldier", 3 takes "civilian". A man
    // without a brain falls back to the soldier's sound.
    int side; // -1: no brain
    bool inside, audible;
    const char *equipment; // null: none
    bool step;
  } cases[] = {
      {"a soldier heard by another", 1, false, true, "eqsoldier.wss", true},
      {"a soldier heard by himself", 1, true, true, "eqsoldier.wss", true},
      {"a civilian", 3, false, true, "eqcivil.wss", true},
      {"no brain", -1, false, true, "eqsoldier.wss", true},
      {"out of audible range", 1, false, false, nullptr, false},
      {"himself out of audible range", 1, true, false, "eqsoldier.wss", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, since the check for exactly one wave per file would otherwise count
    // the waves of earlier cases.
    sound.system.created.clear();
    // An estimate of 0 means inaudible. It silences the equipment and the step for another hearer,
    // but not for the man himself, who is expected to hear all his step sounds regardless.
    sound.system.estimate = c.audible ? 1.0f : 0.0f;
    Ref<MsndSoldier> man = Placed();
    Ref<AIUnit> unit;
    if (c.side >= 0) {
      unit = new AIUnit(man);
      unit->SetSide(c.side);
      man->SetBrain(unit);
    }
    Give(*man, "Nimble");
    man->_surfaceSoundPending = true;
    man->_surfaceSound = RString("walk");
    Frame(*man, c.inside);
    // The pending step is used up even if nothing was audible. If it stayed set, the step would
    // sound late, in some later frame.
    EXPECT_FALSE(man->_surfaceSoundPending);
    EXPECT_TRUE(man->_surfaceSound.IsEmpty());
    // The random factor is 0.8 to 1.2 for the man himself and half of that for others. The upper
    // bound is exclusive.
    const float range[2] = {c.inside ? 0.8f : 0.4f, c.inside ? 1.2f : 0.6f};
    auto expectPlayed = [&](const char *file, float entryVolume, const Vector3P &at) {
      SCOPED_TRACE(file);
      const std::vector<RecordingWave *> waves = Named(file);
      ASSERT_EQ(waves.size(), 1u);
      RecordingWave *wave = waves[0];
      // Calls returns the whole history, so this demands exactly one Repeat call with the value 1,
      // not merely that the last one was 1.
      EXPECT_EQ(wave->Calls("Repeat"), std::vector<std::vector<float>>{{1}});
      EXPECT_EQ(wave->Count("Play"), 1);
      EXPECT_EQ(wave->Count("Restart"), 1);
      const float factor = MsndFactor(wave, entryVolume);
      EXPECT_GE(factor, range[0]);
      EXPECT_LT(factor, range[1]);
      const std::vector<float> place = wave->Last("SetPosition");
      ASSERT_EQ(place.size(), 7u);
      EXPECT_EQ(Vector3P(place[0], place[1], place[2]), at);
      EXPECT_EQ(Vector3P(place[3], place[4], place[5]), VZero);
    };
    if (c.equipment)
      expectPlayed(c.equipment, 0.2f, Vector3P(0, 1.4f, 0));
    else
      EXPECT_TRUE(Named("eqsoldier.wss").empty() && Named("eqcivil.wss").empty());
    // The gear sound does not wait for the audibility test.
    expectPlayed("gearwalk.wss", 0.2f, Vector3P(0, 1.4f, 0));
    if (c.step)
      expectPlayed("stepgrass.wss", 0.3f, Vector3P(0, 0, 0.1f));
    else
      EXPECT_TRUE(Named("stepgrass.wss").empty());
    man->SetBrain(nullptr);
  }
  sound.system.estimate = 1;
}

TEST_F(ManSoundsTest, NextStepRestartsTheSameWaveAndAnotherSurfaceReplacesIt) {
  Ref<MsndSoldier> man = Placed();
  Give(*man, "Nimble");
  auto step = [&] {
    man->_surfaceSoundPending = true;
    man->_surfaceSound = RString("walk");
    Frame(*man);
  };
  step();
  ASSERT_TRUE(man->_soundEnviron && man->_soundEquipment && man->_soundGear);
  // These extra references keep the waves readable after the man has replaced or released them.
  Ref<AbstractWave> first = man->_soundEnviron, equipment = man->_soundEquipment, gear = man->_soundGear;
  const size_t opened = sound.system.created.size();
  step();
  EXPECT_EQ(sound.system.created.size(), opened);
  EXPECT_EQ(man->_soundEnviron.GetRef(), first.GetRef());
  // The first step already counts as one restart, so two steps make two.
  EXPECT_EQ(AsRecording(first)->Count("Restart"), 2);
  EXPECT_EQ(AsRecording(equipment)->Count("Restart"), 2);
  EXPECT_EQ(AsRecording(gear)->Count("Restart"), 2);
  // A frame without a due step plays nothing.
  Frame(*man);
  EXPECT_EQ(AsRecording(first)->Count("Play"), 2);

  // The name is looked up regardless of case, so "WATER" finds the "water" entry. Its walk sound
  // is another file, which forces a new wave.
  man->SetSurfaceSoundName(RString("WATER"));
  step();
  ASSERT_TRUE(man->_soundEnviron);
  EXPECT_STREQ(man->_soundEnviron->Name().Data(), "stepwater.wss");
  EXPECT_TRUE(AsRecording(first)->Has("Stop"));
  // The test's own reference has to go first. The one then left is the recording system's, so a
  // count of 1 proves that the man holds none.
  first.Free();
  EXPECT_EQ(Named("stepgrass.wss")[0]->RefCounter(), 1) << "the old wave is let go";
}

TEST_F(ManSoundsTest, OneSlideSoundPerSlide) {
  Ref<MsndSoldier> man = Placed();
  // 0.2 counts as sliding, while the 0.1 set further down ends the slide.
  man->_slideSpeed = 0.2f;
  for (int i = 0; i < 3; ++i) Frame(*man);
  ASSERT_EQ(Named("slidegrass.wss").size(), 1u);
  RecordingWave *slide = Named("slidegrass.wss")[0];
  EXPECT_EQ(slide->Count("Play"), 1);
  EXPECT_TRUE(man->_sliding);

  man->_slideSpeed = 0.1f;
  Frame(*man);
  EXPECT_FALSE(man->_sliding);
  // Slides and steps share this one wave field, so the end of a slide has to empty it.
  EXPECT_FALSE(man->_soundEnviron);
  EXPECT_TRUE(slide->Has("Stop"));
  EXPECT_EQ(slide->RefCounter(), 1);

  // A new slide opens a fresh wave because the old one was released, not kept for a restart.
  man->_slideSpeed = 0.3f;
  Frame(*man);
  EXPECT_EQ(Named("slidegrass.wss").size(), 2u);
}

// ---- vegetation and breath ----

TEST_F(ManSoundsTest, VegetationSoundFollowsTheEyesUntilHalfASecondAfterContact) {
  Ref<MsndSoldier> man = Placed();
  const int32_t now = Glob().time;
  man->_vegetationContactTime = now - 200;
  Frame(*man);
  ASSERT_EQ(Named("bush.wss").size(), 1u);
  RecordingWave *bush = Named("bush.wss")[0];
  EXPECT_EQ(man->_soundVegetation.GetRef(), bush);
  EXPECT_TRUE(bush->positional);
  // Takes the first volume call, which is the one that carries the entry's own 0.4 when the sound
  // starts.
  const std::vector<float> set = bush->Calls("SetVolume").front();
  EXPECT_NEAR(set[0], 0.4f, MsndTol);
  // A changed speed and eye position must reach the wave that is already playing, without a second
  // one being opened.
  man->SetEntitySpeed(Vector3P(0, 0, 2));
  man->_cameraPositionWorld = Vector3P(1, 1.7f, 0);
  Frame(*man);
  EXPECT_EQ(Named("bush.wss").size(), 1u);
  EXPECT_EQ(bush->Last("SetPosition"), (std::vector<float>{1, 1.7f, 0, 0, 0, 2, 0}));

  // The contact was at now - 200, so this frame comes 600 ms after it, past the half second.
  Glob().time = now + 400;
  Frame(*man);
  EXPECT_FALSE(man->_soundVegetation);
  EXPECT_TRUE(bush->Has("Stop"));
  EXPECT_EQ(bush->RefCounter(), 1);
  Glob().time = now;
}

TEST_F(ManSoundsTest, BreathByFatigue) {
  struct Case {
    const char *what;
    float tired;
    bool inside;
    const char *file; // null: none
    // The products are written out by cause: the entry's 0.5, then the fatigue's share (0.5 at
    // 0.6, and 1, left out, at full fatigue), then a half for another hearer.
    float volume;
  } cases[] = {
      {"tired 0.6, heard by another", 0.6f, false, "br1.wss", 0.5f * 0.5f * 0.5f},
      {"tired 0.6, heard by himself", 0.6f, true, "br1.wss", 0.5f * 0.5f},
      {"tired 1", 1.0f, false, "br2.wss", 0.5f * 0.5f},
      {"tired 0.2", 0.2f, false, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MsndSoldier> man = Placed();
    man->_tired = c.tired;
    man->_breath = 1;
    // The frame time of 0.05 differs from the helper's default so that it can be recognised as the
    // third obstruction value.
    Frame(*man, c.inside, 0.05f);
    if (!c.file) {
      EXPECT_FALSE(man->_soundBreath);
      continue;
    }
    ASSERT_TRUE(man->_soundBreath);
    RecordingWave *breath = AsRecording(man->_soundBreath);
    EXPECT_STREQ(breath->Name().Data(), c.file);
    const std::vector<float> set = breath->Last("SetVolume");
    ASSERT_EQ(set.size(), 3u);
    EXPECT_NEAR(set[0], c.volume, MsndTol);
    EXPECT_EQ(set[1], 1.0f);
    EXPECT_EQ(breath->Last("SetObstruction"),
              c.inside ? (std::vector<float>{1, 1, 0.05f})
                       : (std::vector<float>{MsndObstruction, MsndOcclusion, 0.05f}));
    const std::vector<float> place = breath->Last("SetPosition");
    ASSERT_EQ(place.size(), 7u);
    // In front of and above the camera for the man himself.
    const Vector3P expected = c.inside ? Vector3P(0, 1.7f + 0.2f, 0.3f) : Vector3P(0, 1.7f, 0);
    EXPECT_NEAR(place[0], expected.X(), MsndTol);
    EXPECT_NEAR(place[1], expected.Y(), MsndTol);
    EXPECT_NEAR(place[2], expected.Z(), MsndTol);
    // Unlike pain and step sounds, the breath carries the man's walking speed.
    EXPECT_EQ(Vector3P(place[3], place[4], place[5]), Vector3P(1, 0, 0));
  }
}

TEST_F(ManSoundsTest, BreathStopsInWaterWhenDeadOrWhilePainPlays) {
  struct Case {
    const char *what;
    void (*apply)(MsndSoldier &);
  } cases[] = {
      {"in water", [](MsndSoldier &man) { man.SetContacts(false, false, true); }},
      {"dead", [](MsndSoldier &man) { man.SetDead(true); }},
      {"pain playing", [](MsndSoldier &man) { man._soundHit = new RecordingWave("pain"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MsndSoldier> man = Placed();
    man->_tired = 0.6f;
    Frame(*man);
    ASSERT_TRUE(man->_soundBreath);
    // Keeps the wave alive past its release, so that the stop can still be checked.
    Ref<AbstractWave> breath = man->_soundBreath;
    c.apply(*man);
    Frame(*man);
    EXPECT_FALSE(man->_soundBreath);
    EXPECT_TRUE(AsRecording(breath)->Has("Stop"));
    man->_soundHit.Free();
  }
}

TEST_F(ManSoundsTest, EndedBreathRestartsOrIsReplaced) {
  Ref<MsndSoldier> man = Placed();
  man->_tired = 0.6f;
  Frame(*man);
  ASSERT_TRUE(man->_soundBreath);
  Ref<AbstractWave> first = man->_soundBreath;
  // Still playing: kept as it is.
  Frame(*man);
  EXPECT_EQ(AsRecording(first)->Count("Restart"), 0);
  // Ended with the same file wanted: played again.
  AsRecording(first)->terminated = true;
  Frame(*man);
  EXPECT_EQ(man->_soundBreath.GetRef(), first.GetRef());
  EXPECT_EQ(AsRecording(first)->Count("Restart"), 1);
  // Ended while another file is wanted: replaced.
  AsRecording(first)->terminated = true;
  // The higher fatigue asks for br2. The change takes effect here because the current wave has
  // ended.
  man->_tired = 1;
  Frame(*man);
  ASSERT_TRUE(man->_soundBreath);
  EXPECT_STREQ(man->_soundBreath->Name().Data(), "br2.wss");
  EXPECT_TRUE(AsRecording(first)->Has("Stop"));
}

// ---- speech and voice ----

TEST_F(ManSoundsTest, SpeechPlacedWithOneObstructionQuery) {
  Ref<MsndSoldier> man = Placed();
  Ref<RecordingWave> speech = new RecordingWave("speech");
  Ref<RecordingWave> radio = new RecordingWave("radio");
  man->_speechWave = speech.GetRef();
  man->_voiceLink = radio.GetRef();
  soundWorld.queries = 0;
  Frame(*man, false, 0.04f);
  // The two waves leave the same mouth, so one answer from the world serves both.
  EXPECT_EQ(soundWorld.queries, 1);
  for (RecordingWave *wave : {speech.GetRef(), radio.GetRef()}) {
    SCOPED_TRACE(wave->Name().Data());
    EXPECT_EQ(wave->Last("SetPosition"), (std::vector<float>{0, 1.7f, 0, 1, 0, 0, 0}));
    EXPECT_EQ(wave->Last("SetObstruction"), (std::vector<float>{MsndObstruction, MsndOcclusion, 0.04f}));
  }
  // The man himself hears them without a query.
  soundWorld.queries = 0;
  Frame(*man, true, 0.04f);
  EXPECT_EQ(soundWorld.queries, 0);
  EXPECT_EQ(speech->Last("SetObstruction"), (std::vector<float>{1, 1, 0.04f}));
  // The weapons' sounds ran each frame.
  ASSERT_EQ(man->weaponSounds.size(), 2u);
  EXPECT_EQ(man->weaponSounds[1], std::make_pair(true, 0.04f));
  // Seated in a vehicle his speech is heard at the seat, as by another.
  soundWorld.queries = 0;
  // Position and speed come from the caller here, not from the man's own state.
  man->UpdateSpeech(Vector3P(5, 1, 2), Vector3P(0, 0, 3), 0.02f);
  // The query is made again although the last frame was heard from inside: UpdateSpeech treats the
  // hearer as someone else.
  EXPECT_EQ(soundWorld.queries, 1);
  EXPECT_EQ(speech->Last("SetPosition"), (std::vector<float>{5, 1, 2, 0, 0, 3, 0}));
  EXPECT_EQ(radio->Last("SetObstruction"), (std::vector<float>{MsndObstruction, MsndOcclusion, 0.02f}));
}

TEST_F(ManSoundsTest, NetworkVoiceListenerAndRemotePlayersVoice) {
  Ref<MsndSoldier> man = Placed();
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  // The local player's man under the camera: the voice listener.
  soundWorld.SetRealPlayer(man.GetRef());
  soundWorld.SetCameraOnObject(man.GetRef());
  Frame(*man, true);
  ASSERT_EQ(network.listeners.size(), 1u);
  // The listener stands at the scene's camera, 1 m behind the man's eyes, but moves with the man's
  // speed.
  EXPECT_EQ(network.listeners[0].first, sceneDouble.camera);
  EXPECT_EQ(network.listeners[0].second, Vector3P(1, 0, 0));
  EXPECT_TRUE(network.positions.empty());
  // Under a scripted camera, or not under the camera: no listener.
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  soundWorld.SetCameraEffect(effect);
  Frame(*man, true);
  EXPECT_EQ(network.listeners.size(), 1u);
  soundWorld.SetCameraEffect(nullptr);
  soundWorld.SetCameraOnObject(nullptr);
  Frame(*man, true);
  EXPECT_EQ(network.listeners.size(), 1u);

  // A remote player's man, alive, heard by a living local player.
  soundWorld.SetRealPlayer(nullptr);
  {
    banktest::FrameLines quiet;
    // A man who is not local and carries a player number is what makes the voice calls happen. The
    // 7 must reappear in them.
    man->SetLocal(false);
    man->SetRemotePlayer(7);
  }
  Ref<MsndSoldier> listener = Placed();
  Ref<AIUnit> listenerUnit = new AIUnit(listener);
  listener->SetBrain(listenerUnit);
  soundWorld.SetRealPlayer(listener.GetRef());
  Frame(*man, false, 0.04f);
  ASSERT_EQ(network.positions.size(), 1u);
  EXPECT_EQ(network.positions[0].player, 7);
  EXPECT_EQ(network.positions[0].position, Vector3P(0, 1.7f, 0));
  EXPECT_EQ(network.positions[0].speed, Vector3P(1, 0, 0));
  ASSERT_EQ(network.values_.size(), 1u);
  EXPECT_EQ(network.values_[0].values, Vector3P(MsndObstruction, MsndOcclusion, 0.04f));
  ASSERT_EQ(network.factors.size(), 1u);
  // The first factor is a plain 1, the second the speech volume of the sound scene.
  EXPECT_EQ(network.factors[0].values, Vector3P(1, scene->GetSpeechVolumeFactor(), 0));
  // A dead listener hears him unobstructed.
  listenerUnit->SetLifeState(LifeDead);
  Frame(*man, false, 0.04f);
  ASSERT_EQ(network.values_.size(), 2u);
  EXPECT_EQ(network.values_[1].values, Vector3P(1, 1, 0.04f));
  // A dead remote man has no voice.
  unit->SetLifeState(LifeDead);
  Frame(*man, false, 0.04f);
  // Still the two placements from the frames before, so the third frame added none.
  EXPECT_EQ(network.positions.size(), 2u);
  man->SetBrain(nullptr);
  listener->SetBrain(nullptr);
}

// ---- release ----

TEST_F(ManSoundsTest, EveryWaveIsStoppedBeforeItIsReleased) {
  // The two ways a man gives up his waves: an explicit UnloadSound while he lives on, and his
  // destruction at the end of the inner block.
  for (bool unload : {true, false}) {
    SCOPED_TRACE(unload ? "unloaded" : "destroyed");
    sound.system.created.clear();
    {
      Ref<MsndSoldier> man = Placed();
      Give(*man, "Nimble");
      man->SetDamageValue(0.5f);
      man->_tired = 0.6f;
      man->_vegetationContactTime = Glob().time - 100;
      man->_surfaceSoundPending = true;
      man->_surfaceSound = RString("walk");
      Frame(*man);
      EXPECT_EQ(sound.system.created.size(), 5u) << "pain, equipment, gear, step, vegetation";
      EXPECT_FALSE(man->_soundBreath) << "no breath while the pain sound plays";
      // Once the pain sound has ended the breath is heard.
      ASSERT_TRUE(man->_soundHit);
      // The breath waits for the pain sound to end. Marking the wave as ended suffices, and since
      // the clock stands still the pause keeps a new pain sound from starting.
      AsRecording(man->_soundHit)->terminated = true;
      Frame(*man);
      EXPECT_TRUE(man->_soundBreath);
      // Only the breath is added: the step was used up in the first frame, and the vegetation
      // sound goes on with its wave.
      EXPECT_EQ(sound.system.created.size(), 6u);
      if (unload) {
        man->UnloadSound();
        EXPECT_EQ(sound.system.OpenWaves(), 0);
      }
    }
    EXPECT_EQ(sound.system.OpenWaves(), 0);
    // The created list holds its own references, so the waves can still be read after the man is
    // gone.
    for (const Ref<RecordingWave> &wave : sound.system.created) EXPECT_TRUE(wave->Has("Stop")) << wave->Name().Data();
  }
}

TEST_F(ManSoundsTest, WithoutASoundSceneNothingIsOpened) {
  // The state set below would open pain, breath, slide and vegetation sounds if a sound scene were
  // there, so an empty list shows that each of them checks for it.
  GSoundScene = nullptr;
  Ref<MsndSoldier> man = Placed();
  Give(*man, "Nimble");
  man->SetDamageValue(0.5f);
  man->_tired = 0.6f;
  man->_slideSpeed = 0.2f;
  man->_vegetationContactTime = Glob().time - 100;
  Frame(*man);
  EXPECT_TRUE(sound.system.created.empty());
  EXPECT_FALSE(man->_surfaceSoundPending);
  // The due time stays untouched, so the missing scene does not put off a later pain sound.
  EXPECT_EQ(man->_hitSoundTime, 0);
  GSoundScene = scene.get();
}

} // namespace
