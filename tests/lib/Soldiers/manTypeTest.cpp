// The man type: made by the type factory for both soldier simulations, its
// answers, the load of its keys, the breath and hit-damage tables (with
// levels, pairs and groups of every wrong shape), the AI's costs and the
// area test on a small landscape.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Es/Framework/vrnFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/manType.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// Every key the man type reads, with plain values.
const char *const ManTypeKeys = R"(
  isMan = 1; minGunElev = -60; maxGunElev = 60; minGunTurn = -45; maxGunTurn = 45;
  minGunTurnAI = -30; maxGunTurnAI = 30; minHeadTurnAI = -90; maxHeadTurnAI = 90;
  canHideBodies = 1; canDeactivateMines = 1; useInternalLODInVehicles = 1;
  lyingLimitSpeedHiding = 0.8; crouchProbabilityHiding = 0.4; lyingLimitSpeedCombat = 3;
  crouchProbabilityCombat = 0.25; lyingLimitSpeedStealth = 2; maxTurnAngularVelocity = 2; costTurnCoef = 1;
  boneHead = "head"; microMimics = "Twitch";
  hitSounds[] = {}; vegetationSounds[] = {}; additionalSound[] = {"", 1, 1};
  woman = 1; genericNames = "PlainNames"; faceType = "PlainFace"; glassesEnabled = 1;
  identityTypes[] = {}; respawnMagazines[] = {}; respawnWeapons[] = {};
)";

// The brow entry has five numbers; the load test reads the second, 0.002, as amplitudeY and the
// fifth, 1.5, as maxTime of the first micro mimic. The other lists are empty.
const char *const ManMimicsConfig = R"(
class CfgMimics { class Twitch {
  lBrow[] = {0.001, 0.002, 0.003, 0.5, 1.5}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {};
}; };
)";

// Edits the first match only. If the text is not found, the test fails and goes on with the keys
// unchanged.
std::string ManTypeReplaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Counts matches that do not overlap, as each search starts behind the match before it. Used to
// show that a report was written exactly once.
int ManTypeCountOf(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// An engine whose device level the test can set. The type reads it while loading, so a new level
// counts only for types loaded afterwards.
class ManLevelEngine : public EngineDummy {
public:
  int32_t GetDeviceLevel() const override { return level; }
  int32_t level = 0;
};

// Fixture that loads a class Man through the type factory, under its own frame functions and
// engine. It holds one type at a time.
class ManTypeTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &frame;
    previousEngine = GEngine;
    GEngine = &engine;
  }
  void TearDown() override {
    // The type and the configuration are released while the fixture's engine and frame are still
    // installed; only then do the globals go back to the former ones.
    held.Free();
    ClearTypesAndConfig();
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }

  // The class "Man" with the AI and man keys (edited by the caller) and
  // extra members; more classes may follow in CfgVehicles. The sound
  // tables are empty classes unless the extra members give them.
  ManType *LoadMan(const std::string &manKeys, const std::string &extra = "", const std::string &simulation = "soldier",
                   const std::string &moreClasses = "", bool withTables = true) {
    // The type held before is let go ahead of the change of configuration, so a pointer from an
    // earlier LoadMan must not be used after this call.
    held.Free();
    std::string tables;
    // A plain search for the name decides whether the extra members bring their own table, be it a
    // class or an array. An empty one is added only if they do not, so no member stands twice in
    // the class.
    if (withTables && extra.find("SoundBreath") == std::string::npos) tables += " class SoundBreath {};";
    if (withTables && extra.find("HitDamage") == std::string::npos) tables += " class HitDamage {};";
    Use(std::string(ManMimicsConfig) + "class CfgVehicles { class Man { scope = 2; simulation = \"" + simulation +
        "\"; AI_TYPE_KEYS; " + manKeys + extra + tables + " }; " + moreClasses + " };");
    // The type comes from the factory, which chooses it by the simulation key, so the tests cover
    // that choice as well.
    held = VehicleTypes().New("Man");
    // The cast gives null if the factory made another kind of type, hence the null check that
    // follows in the tests.
    return dynamic_cast<ManType *>(held.GetRef());
  }
  // Loads the plain keys with one edit; for several edits the tests chain ManTypeReplaced
  // themselves.
  ManType *LoadManWith(const std::string &from, const std::string &to, const std::string &extra = "") {
    return LoadMan(ManTypeReplaced(ManTypeKeys, from, to), extra);
  }

  VRNFrameFunctions frame;
  // The former globals are kept for TearDown to put back, since later tests share them.
  AppFrameFunctions *previousFrame = nullptr;
  ManLevelEngine engine;
  Engine *previousEngine = nullptr;
  Ref<EntityType> held;
};

TEST_F(ManTypeTest, BothSoldierSimulationsMakeAManTypeWithItsAnswers) {
  for (const char *simulation : {"soldier", "SoldierOld"})
    for (const bool isMan : {true, false}) {
      SCOPED_TRACE(std::string(simulation) + (isMan ? " man" : " not a man"));
      // The key isMan changes the three answers about scanning, while IsPerson stays true in both
      // rounds.
      ManType *type = LoadMan(ManTypeReplaced(ManTypeKeys, "isMan = 1;", isMan ? "isMan = 1;" : "isMan = 0;"), "", simulation);
      ASSERT_NE(type, nullptr);
      EXPECT_FALSE(type->IsAbstract());
      EXPECT_TRUE(type->IsPerson());
      EXPECT_EQ(type->ScanTargets(), isMan);
      EXPECT_EQ(type->ScannedAsTarget(), isMan);
      EXPECT_EQ(type->IsExcludedFromScan(), !isMan);
      EXPECT_TRUE(type->IsShownInActions());
    }
}

TEST_F(ManTypeTest, LoadConvertsAnglesAndFillsListsAndValues) {
  testsupport::DebugCapture log;
  ManType *type = LoadMan(ManTypeKeys);
  ASSERT_NE(type, nullptr);
  // Also guards the key list above: if the type reads a key that the list lacks, a \"No entry\"
  // line appears and the test fails.
  EXPECT_FALSE(log.Has("No entry")) << log.Text();
  // The keys are in degrees and the members in radians: -60 * 3.14159 / 180 = -1.0471976, and 45
  // degrees give 0.7853982.
  EXPECT_FLOAT_EQ(type->GetMinGunElev(), -1.0471976f);
  EXPECT_FLOAT_EQ(type->GetMaxGunTurn(), 0.7853982f);
  EXPECT_FLOAT_EQ(type->GetMinHeadTurnAI(), -90 * 0.017453292f);
  EXPECT_FLOAT_EQ(type->GetLyingLimitSpeedCombat(), 3.0f);
  EXPECT_FLOAT_EQ(type->GetMaxTurnAngularVelocity(), 2.0f);
  EXPECT_FLOAT_EQ(type->GetCrouchProbabilityCombat(), 0.25f);
  EXPECT_EQ(type->GetGenericNames(), RString("PlainNames"));
  EXPECT_EQ(type->GetFaceType(), RString("PlainFace"));
  EXPECT_TRUE(type->IsWoman());
  EXPECT_TRUE(type->GlassesEnabled());
  EXPECT_TRUE(type->CanHideBodies());
  EXPECT_TRUE(type->CanDeactivateMines());
  EXPECT_TRUE(type->UseInternalLODInVehicles());
  EXPECT_EQ(type->GetHeadType()._boneHead, RString("head"));
  EXPECT_FLOAT_EQ(type->GetHeadType()._microMimics[0].amplitudeY, 0.002f);
  EXPECT_FLOAT_EQ(type->GetHeadType()._microMimics[0].maxTime, 1.5f);
  // The type has no model yet, and bone and hit point indexes stay at -1 until one is set up.
  EXPECT_EQ(type->GetHeadBone2(), -1);
  EXPECT_EQ(type->GetHitHead(), -1);
}

TEST_F(ManTypeTest, AMissingKeyIsReportedAndLoadingGoesOn) {
  testsupport::DebugCapture log;
  ManType *type = LoadManWith("costTurnCoef = 1;", "");
  ASSERT_NE(type, nullptr);
  // Exactly one line shows that the missing key is reported once and that no other key is
  // affected.
  EXPECT_EQ(ManTypeCountOf(log.Text(), "No entry '"), 1) << log.Text();
  EXPECT_TRUE(log.Has("Man.costTurnCoef'.")) << log.Text();
  // The value of a missing number is 0.
  EXPECT_FLOAT_EQ(type->GetCostTurnCoef(), 0.0f);
  EXPECT_EQ(type->GetFaceType(), RString("PlainFace")) << "keys after the missing one are read";
}

TEST_F(ManTypeTest, ListsAreFilledInOrderAndASecondLoadKeepsOnlyItsOwn) {
  std::string keys = ManTypeReplaced(ManTypeKeys, "identityTypes[] = {};", "identityTypes[] = {\"Head_A\", \"Head_B\"};");
  keys = ManTypeReplaced(keys, "respawnMagazines[] = {};", "respawnMagazines[] = {\"Mag\", \"Mag\"};");
  keys = ManTypeReplaced(keys, "respawnWeapons[] = {};", "respawnWeapons[] = {\"Rifle\"};");
  // Other inherits the rest of its keys from Man and gives only the three lists, two of them
  // empty.
  const std::string other =
      "class Other: Man { identityTypes[] = {\"Head_C\"}; respawnMagazines[] = {}; respawnWeapons[] = {}; };";
  ManType *type = LoadMan(keys, "", "soldier", other);
  ASSERT_NE(type, nullptr);
  ASSERT_EQ(type->GetIdentityTypes().Size(), 2);
  EXPECT_EQ(type->GetIdentityTypes()[0], RString("Head_A"));
  EXPECT_EQ(type->GetIdentityTypes()[1], RString("Head_B"));
  // Both items are kept although they are equal, so the lists do not drop duplicates.
  ASSERT_EQ(type->GetRespawnMagazines().Size(), 2);
  EXPECT_EQ(type->GetRespawnMagazines()[1], RStringB("Mag"));
  ASSERT_EQ(type->GetRespawnWeapons().Size(), 1);
  EXPECT_EQ(type->GetRespawnWeapons()[0], RStringB("Rifle"));

  // A type of "Other" loaded first from "Man", then from its own class.
  ParamEntryPtr otherClass = Pars() >> "CfgVehicles" >> "Other";
  Ref<ManType> reloaded = new ManType(otherClass);
  // The first load takes the lists of Man on purpose, so that the second has old items to remove.
  // If lists were only appended to, the identity types would number 3 instead of 1.
  reloaded->Load(Pars() >> "CfgVehicles" >> "Man", "");
  ASSERT_EQ(reloaded->GetIdentityTypes().Size(), 2);
  reloaded->Load(otherClass, "");
  ASSERT_EQ(reloaded->GetIdentityTypes().Size(), 1);
  EXPECT_EQ(reloaded->GetIdentityTypes()[0], RString("Head_C"));
  // An empty list in the configuration must also clear what the first load put there.
  EXPECT_EQ(reloaded->GetRespawnMagazines().Size(), 0);
  EXPECT_EQ(reloaded->GetRespawnWeapons().Size(), 0);
}

TEST_F(ManTypeTest, CapabilityLevelThirtySetsAnimatedModeTwo) {
  struct Case {
    int deviceLevel;
    const char *animated;
    int expected;
  } cases[] = {{30, "animated = 0;", 2}, {31, "animated = 1;", 2}, {29, "animated = 0;", 0}, {29, "animated = 1;", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.deviceLevel) + " " + c.animated);
    // Set before LoadMan, because the level is read during the load.
    engine.level = c.deviceLevel;
    ManType *type = LoadMan(ManTypeKeys, c.animated);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetAnimated(), c.expected);
  }
}

TEST_F(ManTypeTest, HitAndAdditionalSounds) {
  // The list holds pairs of a name and a number, and each name points to a sound array of the same
  // class, given in the extra members below. The sounds must come out in the order of the list.
  std::string keys = ManTypeReplaced(ManTypeKeys, "hitSounds[] = {};", "hitSounds[] = {\"hit1\", 0.5, \"hit2\", 0.5};");
  keys = ManTypeReplaced(keys, "additionalSound[] = {\"\", 1, 1};", "additionalSound[] = {\"add.wss\", 1, 1};");
  ManType *type = LoadMan(keys, "hit1[] = {\"h1.wss\", 1, 1}; hit2[] = {\"h2.wss\", 1, 1};");
  ASSERT_NE(type, nullptr);
  ASSERT_EQ(type->GetHitSounds().Size(), 2);
  EXPECT_EQ(type->GetHitSounds()[0].name, RString("h1.wss"));
  EXPECT_EQ(type->GetHitSounds()[1].name, RString("h2.wss"));
  EXPECT_EQ(type->GetAdditionalSound().name, RString("add.wss"));
  EXPECT_FLOAT_EQ(type->GetAdditionalSound().vol, 1.0f);
  EXPECT_FLOAT_EQ(type->GetAdditionalSound().freq, 1.0f);
}

// ---- breath ----

std::string ManBreath(int n, const char *probability) {
  // Builds one alternative, a sound array and its probability: ManBreath(1, \"0.3\") gives
  // {{\"b1.wss\", 1, 1}, 0.3}.
  return "{{\"b" + std::to_string(n) + ".wss\", 1, 1}, " + probability + "}";
}

TEST_F(ManTypeTest, BreathPicksTheLevelByTruncationAndTheAlternativeByTheDraw) {
  // The row has three levels, the first with two alternatives and the others with one each, so the
  // file name alone tells which level and which alternative was picked.
  const std::string row = "row0[] = {{" + ManBreath(1, "0.3") + ", " + ManBreath(2, "0.7") + "}, {" + ManBreath(3, "1") +
                          "}, {" + ManBreath(4, "1") + "}};";
  // The probabilities add up to 0.5 only, so a draw of 0.9 lies beyond both and the last
  // alternative is expected.
  const std::string twoTenths = "row1[] = {{" + ManBreath(5, "0.2") + ", " + ManBreath(6, "0.3") + "}};";
  ManType *type = LoadMan(ManTypeKeys, "class SoundBreath { " + row + twoTenths + " };");
  ASSERT_NE(type, nullptr);
  ASSERT_EQ(type->GetBreathSounds().Size(), 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With three levels the index fits level * 2 cut to a whole number: 0.99 gives 1.98 and so level
  // 1, b3, and 1.0 gives level 2, b4. Values below 0 and NaN go to the first level, values too
  // large to the last. A draw of 0.29 stays below 0.3 and takes b1, while 0.3 itself already takes
  // b2.
  struct Case {
    int row;
    float level, draw;
    const char *expected;
  } cases[] = {
      {0, 0.99f, 0.5f, "b3.wss"}, {0, 1.0f, 0.5f, "b4.wss"},  {0, -0.5f, 0.1f, "b1.wss"}, {0, 7.0f, 0.5f, "b4.wss"},
      {0, 1e30f, 0.5f, "b4.wss"}, {0, nan, 0.1f, "b1.wss"},  {0, 0.0f, 0.29f, "b1.wss"}, {0, 0.0f, 0.31f, "b2.wss"},
      {0, 0.0f, 0.3f, "b2.wss"},  {1, 0.0f, 0.9f, "b6.wss"}, {0, std::numeric_limits<float>::infinity(), 0.5f, "b4.wss"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.level) + " " + std::to_string(c.draw));
    EXPECT_EQ(type->GetBreathSound(c.row, c.level, c.draw).name, RString(c.expected));
  }
  // The public pick draws for itself and gives one of the level's sounds.
  const RString drawn = type->GetBreathSound(0, 0.0f).name;
  // The draw is random here, so either sound of the first level is right.
  EXPECT_TRUE(drawn == RString("b1.wss") || drawn == RString("b2.wss")) << drawn.Data();
}

TEST_F(ManTypeTest, BreathEntriesOfWrongShapesGiveEmptyRowsLevelsAndAlternatives) {
  // A null expected name stands for the shared empty sound, compared by address. An empty string
  // stands for an alternative that exists but has no name. The number of rows shows that an entry
  // of the wrong shape still takes up a row, while a SoundBreath that is an array has no rows.
  struct Case {
    const char *what;
    std::string breath;
    int rows;
    float draw;
    const char *expected; // at row 0, level 0.5
  } cases[] = {
      {"an empty array", "class SoundBreath { e[] = {}; };", 1, 0.5f, nullptr},
      {"a pair of the wrong size", "class SoundBreath { e[] = {{{{\"b1.wss\", 1, 1}}, " + ManBreath(2, "0.7") + "}}; };", 1,
       0.1f, "b2.wss"},
      {"a level that is a string", "class SoundBreath { e[] = {\"x\"}; };", 1, 0.5f, nullptr},
      {"a pair that is a string", "class SoundBreath { e[] = {{\"x\"}}; };", 1, 0.5f, ""},
      {"an entry that is a class", "class SoundBreath { class C {}; };", 1, 0.5f, nullptr},
      {"an array", "SoundBreath[] = {1, 2};", 0, 0.5f, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::DebugCapture log;
    ManType *type = LoadMan(ManTypeKeys, c.breath);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetBreathSounds().Size(), c.rows);
    // A reference into the type, so it has to be checked before the next LoadMan replaces that
    // type.
    const SoundPars &sound = type->GetBreathSound(0, 0.5f, c.draw);
    if (c.expected)
      EXPECT_EQ(RString(sound.name.Data() ? sound.name.Data() : ""), RString(c.expected));
    else
      EXPECT_EQ(&sound, &EmptySoundPars());
    // Rows just outside the range on either side give the shared empty sound.
    EXPECT_EQ(&type->GetBreathSound(-1, 0.5f, c.draw), &EmptySoundPars());
    EXPECT_EQ(&type->GetBreathSound(c.rows, 0.5f, c.draw), &EmptySoundPars());
    EXPECT_FALSE(log.Has("not an array")) << log.Text();
  }
  // The alternative a wrong-sized pair leaves is kept in place with
  // probability 0.
  ManType *type = LoadMan(ManTypeKeys, "class SoundBreath { e[] = {{{{\"b1.wss\", 1, 1}}, " + ManBreath(2, "0.7") + "}}; };");
  ASSERT_NE(type, nullptr);
  // The wrong-sized pair keeps its place at index 0. With probability 0 it can never hold a draw,
  // so the draw of 0.1 above went on to b2.
  ASSERT_EQ(type->GetBreathSounds()[0][0].Size(), 2);
  EXPECT_FLOAT_EQ(type->GetBreathSounds()[0][0][0].probability, 0.0f);
  EXPECT_EQ(type->GetBreathSounds()[0][0][0].name.GetLength(), 0);
}

TEST_F(ManTypeTest, AMissingSoundBreathGivesNoRows) {
  testsupport::DebugCapture log;
  // The tables are turned off, so that SoundBreath is really absent; HitDamage is given by hand to
  // keep its own missing entry out of the count.
  ManType *type = LoadMan(ManTypeKeys, "class HitDamage {};", "soldier", "", false);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetBreathSounds().Size(), 0);
  // The reader must not add a second complaint when it goes on with the missing entry.
  EXPECT_EQ(ManTypeCountOf(log.Text(), "No entry '"), 1) << "only the configuration's own line\n" << log.Text();
  EXPECT_TRUE(log.Has("Man.SoundBreath'.")) << log.Text();
}

// ---- hit damage ----

const char *const ManHitDamageClass = R"(
class HitDamage {
  class S0 {
    alt[] = {{{"h1.wss", 1, 1}, 0.5}, {{"h2.wss", 1, 1}, 0.5}};
    grp[] = {{"Pain", {"p1.wss", 1, 1, 100, 0.1, 0.2, 0.3, 0.4}}, {"PAIN", {"p2.wss", 1, 1, 100, 1, 2, 3, 4}},
             {"Leg", {"l1.wss", 1, 1}}, {"Bad"}, "loose", {"Odd", "x"}};
  };
  x = 1;
};)";

TEST_F(ManTypeTest, HitDamageSetsTakeTheirEntriesByPosition) {
  // The second round gives the two arrays other names. The results must not change, because the
  // first entry of a set is read as the alternatives and the second as the groups.
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed" : "as written");
    std::string text = ManHitDamageClass;
    if (renamed) text = ManTypeReplaced(ManTypeReplaced(text, "alt[]", "first[]"), "grp[]", "second[]");
    testsupport::DebugCapture log;
    ManType *type = LoadMan(ManTypeKeys, text);
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(log.Has("not an array")) << log.Text();
    const AutoArray<HitDamageSet> &sets = type->GetHitDamage();
    // The class S0 makes a set with contents, and the plain value x = 1 still takes a place as an
    // empty set.
    ASSERT_EQ(sets.Size(), 2);
    const HitDamageSet &set = sets[0];
    ASSERT_EQ(set.alternatives.Size(), 2);
    EXPECT_EQ(set.alternatives[0].name, RString("h1.wss"));
    EXPECT_EQ(set.alternatives[1].name, RString("h2.wss"));
    EXPECT_FLOAT_EQ(set.alternatives[1].probability, 0.5f);
    // Six items give three groups: PAIN joins Pain, as names are compared without regard to case,
    // and {\"Bad\"} and \"loose\" make no group.
    ASSERT_EQ(set.groups.Size(), 3);
    // The size allocated equals the size used, so the lists are trimmed after loading.
    EXPECT_EQ(set.groups.MaxSize(), 3);
    const HitDamageGroup &pain = set.groups[0];
    // The group keeps the spelling of its first item.
    EXPECT_EQ(pain.name, RString("Pain"));
    ASSERT_EQ(pain.entries.Size(), 2);
    EXPECT_EQ(pain.entries.MaxSize(), 2);
    EXPECT_EQ(pain.entries[0].sound.name, RString("p1.wss"));
    EXPECT_FLOAT_EQ(pain.entries[0].sound.distance, 100.0f);
    // An entry has eight items: four for the sound, the fourth being the distance, and then these
    // four values.
    const float first[4] = {0.1f, 0.2f, 0.3f, 0.4f}, second[4] = {1, 2, 3, 4};
    for (int v = 0; v < 4; ++v) {
      EXPECT_FLOAT_EQ(pain.entries[0].values[v], first[v]);
      EXPECT_FLOAT_EQ(pain.entries[1].values[v], second[v]);
    }
    EXPECT_EQ(pain.entries[1].sound.name, RString("p2.wss"));
    EXPECT_EQ(set.groups[1].name, RString("Leg"));
    // The sound of Leg has three items instead of eight, so the group is made but the entry is
    // not. Odd, with a string in place of the array, is kept as a group as well.
    EXPECT_EQ(set.groups[1].entries.Size(), 0);
    EXPECT_EQ(set.groups[1].entries.MaxSize(), 0);
    EXPECT_EQ(set.groups[2].name, RString("Odd"));
    EXPECT_EQ(sets[1].alternatives.Size(), 0);
    EXPECT_EQ(sets[1].groups.Size(), 0);
  }
  ManType *type = LoadMan(ManTypeKeys, "class HitDamage {};");
  ASSERT_NE(type, nullptr);
  // A table without members gives no sets.
  EXPECT_EQ(type->GetHitDamage().Size(), 0);
}

// ---- the AI's costs ----

TEST_F(ManTypeTest, FieldAndBaseCosts) {
  ManType *type = LoadMan(ManTypeKeys);
  ASSERT_NE(type, nullptr);
  // The values are compared exactly. In mode 4 the bits 0x2 alone cost 1000000, but together with
  // 0x10 only 1.8. Mode 0 gives the same as mode 2 for 0x10, and mode 9 the same as mode 5 for
  // 0x48.
  struct Field {
    int mode;
    uint32_t bits;
    float expected;
  } fields[] = {{2, 0x10, 0.6666667f}, {4, 0x12, 1.8000001f}, {3, 0x0, 1.0f},  {4, 0x2, 1000000.0f},
                {5, 0x48, 5.5f},       {4, 0x100, 0.5f},      {0, 0x10, 0.6666667f}, {9, 0x48, 5.5f}};
  for (const Field &f : fields)
    EXPECT_EQ(type->GetFieldCost(f.bits, f.mode), f.expected) << f.mode << " " << std::hex << f.bits;
  // With bits 0x50 the first flag adds 10 to 0.1388889. In the rows with the second flag the same
  // base is multiplied: 0.1388889 * 1.2 = 0.1666667, and 0.1388889 * 1e30 = 1.388889e29.
  struct Base {
    uint32_t bits;
    bool first, second;
    float expected;
  } bases[] = {{0x12, true, false, 10.0f},          {0x0, false, false, 0.1388889f},
               {0x1800, false, true, 0.16666669f},  {0x3800, false, true, 1.388889e29f},
               {0x50, true, false, 10.138889f},     {0x50, false, false, 0.1388889f}};
  for (const Base &b : bases)
    EXPECT_FLOAT_EQ(type->GetBaseCost(b.bits, b.first, b.second), b.expected) << std::hex << b.bits;
}

TEST_F(ManTypeTest, GradientTurnTypeAndLevelCosts) {
  ManType *type = LoadMan(ManTypeKeys);
  ASSERT_NE(type, nullptr);
  // The values probe the steps of the penalty: 0.59 still costs 2 while -0.6 costs 3, so a
  // downward slope is penalised as well, and at 0.05 the factor is a plain 1.
  const float gradients[][2] = {{0.95f, 1e30f}, {-0.6f, 3}, {0.59f, 2}, {0.4f, 2},
                                {0.25f, 1.5f},  {0.15f, 1.2f}, {0.1f, 1.1f}, {0.05f, 1.0f}};
  for (const auto &g : gradients) EXPECT_EQ(type->GetGradientPenalty(g[0]), g[1]) << g[0];

  // Starts at a value that no cost here produces, so a write to the second output would be seen.
  float extra = 7;
  EXPECT_EQ(type->GetStepCost(0, extra), 0.0f);
  // The parameter is unsigned but carries a signed turn: -17 arrives as a very large number and
  // must still be priced as a small turn.
  EXPECT_FLOAT_EQ(type->GetStepCost(uint32_t(-17), extra), 0.8f);
  EXPECT_EQ(extra, 7.0f) << "the second output keeps its value";
  // The first type is released here: only the second is used from now on.
  ManType *doubled = LoadManWith("costTurnCoef = 1;", "costTurnCoef = 2;");
  ASSERT_NE(doubled, nullptr);
  EXPECT_FLOAT_EQ(doubled->GetStepCost(17, extra), 2.0f);

  // The cost depends on kind and index together: kind 6 costs 0.9 at index 3 and 10 at index 4.
  // For kind 2 the indexes 7 and -1 both give the plain cost of 1.
  struct Kind {
    int kind, index;
    float cost, factor;
  } kinds[] = {{1, 3, 0.75f, 1}, {4, 0, 1000000, 4}, {9, 0, 1e30f, 1e30f}, {6, 3, 0.9f, 1}, {6, 4, 10, 1},
               {7, 0, 2, 1},     {11, 2, 0.5f, 1},   {11, 5, 10, 1},       {12, 0, 1, 1},   {2, 7, 1, 1},
               {2, -1, 1, 1},    {3, 6, 1, 1},       {1, 0, 0.5f, 1}};
  for (const Kind &k : kinds) {
    const FieldFactors factors = doubled->GetFieldKindFactors(k.kind, k.index);
    EXPECT_EQ(factors.first, k.cost) << k.kind << " " << k.index;
    EXPECT_EQ(factors.second, k.factor) << k.kind << " " << k.index;
  }
  // Levels beyond the ends are held at the ends: 9 costs the same as 5, and -5 the same as 0. The
  // level is stored as a float next to its cost and cast back for the call.
  const float levels[][2] = {{0, 1}, {1, 1}, {3, 0.75f}, {4, 0.5f}, {5, 0.4f}, {9, 0.4f}, {-5, 1}};
  for (const auto &l : levels) EXPECT_EQ(doubled->GetLevelCost(int(l[0])), l[1]) << l[0];
}

// ---- the area test ----

TEST(ManAreaTest, WalksTheSquaresTheAreaTouches) {
  objlisttest::SquareListScope<> scope{4};
  Landscape &land = *scope.land;
  // An inverse of 0.02 means squares of 50, on which the positions below rely.
  ASSERT_FLOAT_EQ(land.GetInvLandGrid(), 0.02f);
  // With a radius of 10 the area spans 90 to 110 on both axes, which is 1.8 to 2.2 squares, so it
  // touches squares 1 and 2. Square (2, 2) and square (1, 2) lie inside it, (0, 0) and (3, 3)
  // outside.
  const Vector3P at(100, 0, 100);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The bits 0x4 block a square, but 0xC, with the forest bit added, does not. Of the water bits
  // 0x2 stops the walk and 0x1 does not.
  struct Case {
    const char *what;
    int x, z, bits;
    bool expected;
  } cases[] = {
      {"all clear", 0, 0, 0, true},          {"deep water inside", 2, 2, 2, false}, {"deep water outside", 3, 3, 2, true},
      {"blocked", 1, 2, 0x4, false},         {"blocked forest", 1, 2, 0xC, true},   {"shallow water", 1, 2, 0x1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int x = 0; x < 4; ++x)
      for (int z = 0; z < 4; ++z) LandscapeTestAccess::SetGeography(land, x, z, 0);
    // The grid was just cleared, so this is the one square with bits set and it alone decides the
    // case.
    LandscapeTestAccess::SetGeography(land, c.x, c.z, c.bits);
    EXPECT_EQ(IsAreaPassable(land, at, 10), c.expected);
  }
  // Far outside: only the corner square's water bits are read.
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) LandscapeTestAccess::SetGeography(land, x, z, 0x4);
  // The position (-1000, 5000) is off the grid on both axes and is held to square (0, 3). The
  // other squares are blocked, so a pass shows that none of them counted.
  LandscapeTestAccess::SetGeography(land, 0, 3, 0);
  EXPECT_TRUE(IsAreaPassable(land, Vector3P(-1000, 0, 5000), 1));
  // The same corner with deep water now fails, so the corner is read and not simply skipped.
  LandscapeTestAccess::SetGeography(land, 0, 3, 0x2);
  EXPECT_FALSE(IsAreaPassable(land, Vector3P(-1000, 0, 5000), 1));
  EXPECT_FALSE(IsAreaPassable(land, Vector3P(1e30f, 0, -1e30f), 1e30f)) << "the walk stays within the grid";
  // A position or radius that is not a finite number has no squares to walk, and the answer is
  // that the area is not passable.
  EXPECT_FALSE(IsAreaPassable(land, Vector3P(nan, 0, 100), 1));
  EXPECT_FALSE(IsAreaPassable(land, at, std::numeric_limits<float>::infinity()));
}

} // namespace
