// Ammunition types loaded from CfgAmmo through the type bank (every key by
// its name, the derived values, defaults, hit sound lists by material, hit
// effects, colours), their model data (cartridge type and projectile model),
// and the sound sets with probabilities they are built of.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

// Comparisons with this are exact, so the loader has to store precisely the largest float for a
// time that never comes, not merely a large number. DerivedValues expects it for a timeToLive of
// -1 and for an explosionTime of 0 or -2.
constexpr float AmmoNever = std::numeric_limits<float>::max();

// Every required key of an ammunition class, each value distinct so that a
// key read under a wrong name shows; one line per key.
constexpr const char *AmmoFullBody = R"(
    simulation = "shotShell";
    cost = 1; hit = 2; indirectHit = 3; indirectHitRange = 4; maxControlRange = 5;
    maneuvrability = 6; trackOversteer = 7; trackLead = 8; initTime = 9; thrustTime = 10;
    thrust = 11; sideAirFriction = 12;
    explosionTime = 13;
    fuseDistance = 14; maxSpeed = 15; simulationStep = 16;
    irLock = 1; laserLock = 0; airLock = 1; manualControl = 1;
    explosive = 17; caliber = 18;
    deflecting = 0;
    timeToLive = 19;
    typicalSpeed = 20;
    cartridge = "";
    proxyShape = "";
    tracerColor[] = {1, 0, 0};
    tracerColorR[] = {0, 0, 1, 0.5};
    audibleFire = 21; visibleFire = 22; visibleFireTime = 23;
    soundFly[] = {"fly", 1, 1}; soundEngine[] = {"engine", 1, 1};
    supersonicCrackNear[] = {"near", 1, 1}; supersonicCrackFar[] = {"far", 1, 1};
    explosionEffects = "BoomEffects"; craterEffects = "HoleEffects";
    class HitEffects { hitGround = "ImpactDirt"; HITMAN = "ImpactBlood"; };
    effectsMissile = "TrailEffects"; effectsSmoke = "PuffEffects";
    whistleDist = 24; whistleOnFire = 25;
    hitDefault[] = {"sDefault", 1}; sDefault[] = {"default", 1, 1};
    hitGroundSoft[] = {"sSoft", 1}; sSoft[] = {"soft", 1, 1};
    hitGroundHard[] = {"sHard", 1}; sHard[] = {"hard", 1, 1};
    hitMan[] = {"sMan", 1}; sMan[] = {"man", 1, 1};
    hitArmor[] = {"sArmor", 1}; sArmor[] = {"armor", 1, 1};
    hitIron[] = {"sIron", 1}; sIron[] = {"iron", 1, 1};
    hitBuilding[] = {"sBuilding", 1}; sBuilding[] = {"building", 1, 1};
    hitFoliage[] = {"sFoliage", 1}; sFoliage[] = {"foliage", 1, 1};
    hitWood[] = {"sWood", 1}; sWood[] = {"wood", 1, 1};
    hitGlass[] = {"sGlass", 1}; sGlass[] = {"glass", 1, 1};
    hitGlassArmored[] = {"sGlassArmored", 1}; sGlassArmored[] = {"glassarmored", 1, 1};
    hitConcrete[] = {"sConcrete", 1}; sConcrete[] = {"concrete", 1, 1};
    hitPlastic[] = {"sPlastic", 1}; sPlastic[] = {"plastic", 1, 1};
    hitRubber[] = {"sRubber", 1}; sRubber[] = {"rubber", 1, 1};
    hitMetal[] = {"sMetal", 1}; sMetal[] = {"metal", 1, 1};
    hitMetalplate[] = {"sMetalplate", 1}; sMetalplate[] = {"metalplate", 1, 1};
)";

// The full body with the lines of the keys given dropped and the extra text
// appended.
std::string AmmoBody(const std::vector<std::string> &drop, const std::string &extra) {
  std::string body = AmmoFullBody;
  for (const std::string &key : drop) {
    // Only keys written as plain "key = value" can be dropped. Array keys such as "hitMan[] = "
    // have brackets before the equals sign and never match this prefix.
    const std::string prefix = key + " = ";
    for (size_t at = body.find(prefix); at != std::string::npos; at = body.find(prefix, at)) {
      // A match inside a longer key is passed over: "irLock = " is also the tail of "airLock = ",
      // where the character before it is "a" rather than a space or a line break. Moving past the
      // prefix keeps the search from finding the same place again.
      if (at > 0 && body[at - 1] != ' ' && body[at - 1] != '\n') {
        at += prefix.size();
        continue;
      }
      // The cut runs from the key through its semicolon, so a value must hold no semicolon of its
      // own. The position stays where the text was removed, and the next search goes on from
      // there.
      const size_t end = body.find(';', at);
      body.erase(at, end + 1 - at);
    }
  }
  // The replacement goes in as extra text after the old line is cut, so a class built this way
  // states the key once.
  return body + extra;
}

std::string AmmoClass(const std::string &name, const std::string &body) {
  return "class " + name + " {" + body + "\n};\n";
}

// A sound without a name may give a null pointer, which strcmp must not receive, so it is compared
// as an empty string.
bool AmmoSoundNamed(const SoundPars &pars, const char *name) {
  return std::strcmp(pars.name.Data() ? pars.name.Data() : "", name) == 0;
}

// The type bank bound to a configuration the test writes, a working folder
// with models, and the frame's lines.
class AmmoTypeTest : public typetest::TypeConfigTest {
protected:
  // The references kept by the test are dropped before the types and the configuration are
  // cleared. Left to the destructor of the fixture, they would still be alive at that point,
  // because members are destroyed only after TearDown has run.
  void TearDown() override {
    held.clear();
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  // The configuration with CfgAmmo holding the classes given and CfgVehicles
  // the AI class "Case" (a cartridge).
  void UseAmmo(const std::string &ammoClasses) {
    // The text given is pasted between the braces of CfgAmmo, so it must consist of complete class
    // definitions, as AmmoClass makes them. A test calls this before it asks for any type.
    Use("class CfgVehicles { class Case { scope = 0; simulation = \"thing\"; }; };\nclass CfgAmmo {\n" +
        ammoClasses + "};\n");
  }
  // The raw pointer returned stays usable because the reference is kept in held until TearDown.
  // The result is null when the bank gives nothing or a type that is not ammunition, which is why
  // most callers check it first.
  AmmoType *Ammo(const char *name) {
    held.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(held.back().GetRef());
  }
  // Counts lines, not occurrences: a line that holds the text twice adds 1, since the comparison
  // gives a bool. The lines pile up over the whole test unless it clears them.
  int Lines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  std::vector<Ref<EntityType>> held;
};

// ---- sound sets ----

class SoundProbabTest : public ::testing::Test {
protected:
  // The file and class names given here reappear in the reports the tests look for, as in
  // 'sounds.cpp/Set.nothing'. The parse is checked with EXPECT because the fatal ASSERT macros can
  // only be used in functions that return void.
  ParamEntryPtr Class(const std::string &body) {
    const std::string text = "class Set {" + body + "};\n";
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "sounds.cpp"), LSOK);
    return file.FindEntry("Set");
  }
  // The list under the key names its sounds by member, and those members are looked up in the same
  // class. A body therefore has to hold both the list and the sounds it names.
  SoundProbabList Load(const std::string &body, const char *key = "pair") {
    SoundProbabList set;
    LoadSoundProbabArray(set, Class(body), key);
    return set;
  }
  ParamFile file;
  banktest::FrameLines lines;
};

// The member names differ from the file names, so a test can tell whether an element carries the
// sound found ("a.wss") or just the name it was looked up by ("a").
constexpr const char *SoundMembers = "a[] = {\"a.wss\", 1, 1}; b[] = {\"b.wss\", 1, 1};";

TEST_F(SoundProbabTest, LoadsPairsAndPicksByWeight) {
  const SoundProbabList set = Load(std::string(SoundMembers) + "pair[] = {\"a\", 0.3, \"b\", 0.7};");
  ASSERT_EQ(set.Size(), 2);
  EXPECT_FLOAT_EQ(set[0].probability, 0.3f);
  EXPECT_FLOAT_EQ(set[1].probability, 0.7f);
  EXPECT_STREQ(set[0].name.Data(), "a.wss");
  EXPECT_STREQ(set[1].name.Data(), "b.wss");
  EXPECT_TRUE(lines.lines.empty());
  struct Case {
    float random;
    const char *picked;
  };
  // 0.3 itself picks "a": the test is "at or below 0".
  for (const Case &c : {Case{0, "a.wss"}, Case{0.29f, "a.wss"}, Case{0.3f, "a.wss"}, Case{0.31f, "b.wss"},
                        Case{1, "b.wss"}}) {
    SCOPED_TRACE(c.random);
    // The weights are taken off the random number in turn. For 0.31 the first leaves about 0.01,
    // still above 0, so the search moves on to "b"; for 0.29 it leaves less than 0 and "a" is
    // taken.
    const SoundPars &picked = SelectSoundByProbability(set, c.random);
    EXPECT_STREQ(picked.name.Data(), c.picked);
  }
}

TEST_F(SoundProbabTest, WeightsAreNotNormalised) {
  const SoundProbabList quarter = Load(std::string(SoundMembers) + "pair[] = {\"a\", 0.25, \"b\", 0.25};");
  // Here 0.9 less 0.25 twice leaves 0.4, so no element brings the number down to 0. Comparing
  // addresses shows that the result is the element of the set itself and not a copy.
  EXPECT_EQ(&SelectSoundByProbability(quarter, 0.9f), &quarter[1]) << "beyond the sum: the last";
  const SoundProbabList one = Load(std::string(SoundMembers) + "pair[] = {\"a\", 0};");
  ASSERT_EQ(one.Size(), 1);
  // A weight of 0 leaves the 0.5 untouched, yet the only element is still returned: a set with
  // elements always gives one of them here, never the empty sound.
  EXPECT_EQ(&SelectSoundByProbability(one, 0.5f), &one[0]);
}

// The result for an empty set is a reference to one shared object, so it does not depend on the
// lifetime of the set. The addresses are compared to prove that different empty sets lead to the
// same object.
TEST_F(SoundProbabTest, AnEmptySetGivesTheSharedEmptySound) {
  const SoundProbabList empty = Load("pair[] = {};");
  EXPECT_EQ(empty.Size(), 0);
  const SoundPars &first = SelectSoundByProbability(empty, 0.5f);
  EXPECT_TRUE(first.name.IsEmpty());
  EXPECT_EQ(&first, &SelectSoundByProbability(SoundProbabList(), 0.1f));
  EXPECT_EQ(&first, &EmptySoundPars());
}

TEST_F(SoundProbabTest, MissingNamesAndKeysAreReported) {
  const SoundProbabList unknown = Load(std::string(SoundMembers) + "pair[] = {\"nothing\", 0.5, \"b\", 0.5};");
  // Keeping the element with its weight of 0.5 leaves the share of "b" as configured. An unknown
  // name then means silence for half of the picks rather than "b" for all of them.
  ASSERT_EQ(unknown.Size(), 2) << "the unknown name still adds an element";
  EXPECT_TRUE(unknown[0].name.IsEmpty());
  EXPECT_FLOAT_EQ(unknown[0].probability, 0.5f);
  EXPECT_STREQ(unknown[1].name.Data(), "b.wss");
  EXPECT_TRUE(lines.Has("No entry 'sounds.cpp/Set.nothing'.")) << testing::PrintToString(lines.lines);

  // Cleared so that the count of exactly one line below covers the absent key alone and not the
  // report about the unknown name.
  lines.lines.clear();
  const SoundProbabList missing = Load(SoundMembers, "absent");
  EXPECT_EQ(missing.Size(), 0);
  ASSERT_EQ(lines.lines.size(), 1u) << testing::PrintToString(lines.lines);
  EXPECT_TRUE(lines.Has("No entry 'sounds.cpp/Set.absent'."));
}

// The values are read two at a time. Three values make one pair, and the third, a valid sound name
// but without a weight, is left out.
TEST_F(SoundProbabTest, ATrailingNameWithoutWeightAddsNothing) {
  const SoundProbabList set = Load(std::string(SoundMembers) + "pair[] = {\"a\", 0.3, \"b\"};");
  ASSERT_EQ(set.Size(), 1);
  EXPECT_STREQ(set[0].name.Data(), "a.wss");
  EXPECT_FLOAT_EQ(set[0].probability, 0.3f);
}

TEST_F(SoundProbabTest, AllSoundsReadyOpensEachSoundOnceAndLetsItGo) {
  RecordingSoundScope sound;
  SoundScene scene;
  // The scene is a local object while the pointer to it is global, so the old value has to come
  // back before the test ends. The loop uses only EXPECT for this reason to hold: a failed ASSERT
  // would return early and leave the global pointing at a destroyed scene.
  SoundScene *previous = GSoundScene;
  const SoundProbabList pair = Load(std::string(SoundMembers) + "pair[] = {\"a\", 0.5, \"b\", 0.5};");
  SoundProbabList unnamed;
  // Default elements have no file name. The set is not empty, but there is nothing in it to open,
  // which is a different path from the empty set.
  unnamed.Add(SoundProbab());
  unnamed.Add(SoundProbab());
  struct Case {
    const char *what;
    const SoundProbabList *set;
    // Both middle flags concern "b.wss" only; "a.wss" can be opened and is ready in each case.
    // When both are set, the sound that cannot be opened counts as ready, so a missing file does
    // not hold up the answer forever.
    bool withScene, bNotReady, bMissing;
    bool ready;
  };
  const SoundProbabList empty;
  const Case cases[] = {
      {"empty set", &empty, true, false, false, true},
      {"no file names", &unnamed, true, false, false, true},
      {"all ready", &pair, true, false, false, true},
      {"b not ready", &pair, true, true, false, false},
      {"b cannot be opened", &pair, true, true, true, true},
      {"no sound scene", &pair, false, true, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // One recording system serves all the cases, so what the previous case set up or requested
    // must be wiped first.
    sound.system.requests.clear();
    sound.system.notReady.clear();
    sound.system.missing.clear();
    if (c.bNotReady) sound.system.notReady.insert("b.wss");
    if (c.bMissing) sound.system.missing.insert("b.wss");
    GSoundScene = c.withScene ? &scene : nullptr;
    EXPECT_EQ(AllSoundsReady(*c.set), c.ready);
    // Asking about readiness may open waves, but none may stay open afterwards, whatever the
    // answer was.
    EXPECT_EQ(sound.system.OpenWaves(), 0);
    // Elements without a file name must not reach the sound system at all, and without a scene
    // even the named pair must not, although "b.wss" is marked as not ready there.
    if (c.set == &unnamed || !c.withScene) {
      EXPECT_TRUE(sound.system.requests.empty());
    }
  }
  GSoundScene = previous;
}

// ---- loading ----

TEST_F(AmmoTypeTest, EveryKeyIsReadUnderItsName) {
  UseAmmo(AmmoClass("Full", AmmoFullBody));
  AmmoType *ammo = Ammo("Full");
  ASSERT_NE(ammo, nullptr);
  // The full body has no scope key, yet the type comes out with scope 1 and can be used.
  // Ammunition classes need not state a scope.
  EXPECT_FALSE(ammo->IsAbstract());
  EXPECT_EQ(ammo->GetScope(), 1);
  // This also guards the other tests: they drop or replace single keys of the full body and rely
  // on the rest of it causing no report.
  EXPECT_EQ(Lines("No entry"), 0) << testing::PrintToString(lines.lines);
  // The members are read while the table is built, so the type has to be loaded by then. Flags are
  // turned into floats to share the table, and as they hold just 0 or 1 their values cannot all be
  // distinct like the others.
  struct Case {
    const char *key;
    float value, expected;
  };
  const Case cases[] = {
      {"cost", ammo->cost, 1},
      {"hit", ammo->hit, 2},
      {"indirectHit", ammo->indirectHit, 3},
      {"indirectHitRange", ammo->indirectHitRange, 4},
      {"maxControlRange", ammo->maxControlRange, 5},
      {"maneuvrability", ammo->maneuvrability, 6},
      {"trackOversteer", ammo->trackOversteer, 7},
      {"trackLead", ammo->trackLead, 8},
      {"initTime", ammo->initTime, 9},
      {"thrustTime", ammo->thrustTime, 10},
      {"thrust", ammo->thrust, 11},
      {"sideAirFriction", ammo->sideAirFriction, 12},
      {"explosionTime", ammo->explosionTime, 13},
      {"fuseDistance", ammo->fuseDistance, 14},
      {"maxSpeed", ammo->maxSpeed, 15},
      {"simulationStep", ammo->simulationStep, 16},
      {"irLock", float(ammo->irLock), 1},
      {"laserLock", float(ammo->laserLock), 0},
      {"airLock", float(ammo->airLock), 1},
      {"manualControl", float(ammo->manualControl), 1},
      {"explosive", ammo->explosive, 17},
      {"caliber", ammo->caliber, 18},
      {"timeToLive", ammo->timeToLive, 19},
      {"typicalSpeed", ammo->typicalSpeed2, 400},
      {"audibleFire", ammo->audibleFire, 21},
      {"visibleFire", ammo->visibleFire, 22},
      {"visibleFireTime", ammo->visibleFireTime, 23},
      {"whistleDist", ammo->whistleDist, 24},
      {"whistleOnFire", float(ammo->whistleOnFire), 25},
  };
  // Exact comparison is fine for floats here because small whole numbers have exact
  // representations. The typicalSpeed row expects 400 since the member holds the square of the
  // configured 20.
  for (const Case &c : cases) EXPECT_EQ(c.value, c.expected) << c.key;
  EXPECT_EQ(ammo->simulation, AmmoShotShell);
  EXPECT_STREQ(ammo->explosionEffects.Data(), "BoomEffects");
  EXPECT_STREQ(ammo->craterEffects.Data(), "HoleEffects");
  EXPECT_STREQ(ammo->effectsMissile.Data(), "TrailEffects");
  EXPECT_STREQ(ammo->effectsSmoke.Data(), "PuffEffects");
  EXPECT_TRUE(AmmoSoundNamed(ammo->soundFly, "fly.wss"));
  EXPECT_TRUE(AmmoSoundNamed(ammo->soundEngine, "engine.wss"));
  EXPECT_TRUE(AmmoSoundNamed(ammo->GetSupersonicCrackNear(), "near.wss"));
  EXPECT_TRUE(AmmoSoundNamed(ammo->GetSupersonicCrackFar(), "far.wss"));
  // Colours are packed with alpha in the top byte, then red, green and blue. Three components mean
  // full alpha, so {1, 0, 0} gives FF FF 00 00; in the next one the fourth component 0.5 becomes
  // 80.
  EXPECT_EQ(ammo->tracerColor.Value(), 0xFFFF0000u);
  EXPECT_EQ(ammo->tracerColorR.Value(), 0x800000FFu);
  // The hit effects by surface name, letter case ignored.
  EXPECT_STREQ(ammo->GetHitEffects("hitman").Data(), "ImpactBlood");
  EXPECT_STREQ(ammo->GetHitEffects("hitGround").Data(), "ImpactDirt");
  // The full body has no entry for this surface, so the answer is the default effect and not an
  // empty name.
  EXPECT_STREQ(ammo->GetHitEffects("hitWater").Data(), "ImpactEffectsSmall");
  // Other types keep their cracks empty.
  Ref<EntityType> cartridge = VehicleTypes().New("Case");
  EXPECT_TRUE(cartridge->GetSupersonicCrackNear().name.IsEmpty());
  EXPECT_EQ(&cartridge->GetBulletFlySound(0.5f), &EmptySoundPars());
}

// Names are matched without regard to letter case, and two of them, shotRocket and shotMissile,
// share one kind. The enumerator name is no guide to the configured name: the laser kind is
// reached by "laserDesignate", while "shotLaser" is unknown and gives a report.
TEST_F(AmmoTypeTest, SimulationKinds) {
  struct Case {
    const char *simulation;
    AmmoSimulation kind;
  };
  const Case cases[] = {
      {"shotShell", AmmoShotShell},         {"SHOTROCKET", AmmoShotMissile},   {"shotMissile", AmmoShotMissile},
      {"shotBullet", AmmoShotBullet},       {"shotIlluminating", AmmoShotIlluminating},
      {"shotSmoke", AmmoShotSmoke},         {"shotTimeBomb", AmmoShotTimeBomb}, {"shotPipeBomb", AmmoShotPipeBomb},
      {"shotMine", AmmoShotMine},           {"shotStroke", AmmoShotStroke},     {"laserDesignate", AmmoShotLaser},
      {"", AmmoNone},                       {"shotLaser", AmmoNone},
  };
  std::string classes;
  for (size_t i = 0; i < std::size(cases); ++i)
    classes += AmmoClass("Kind" + std::to_string(i),
                         AmmoBody({"simulation"}, std::string("simulation = \"") + cases[i].simulation + "\";"));
  UseAmmo(classes);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].simulation);
    // Each type is loaded by the Ammo call below, so clearing here makes the count apply to this
    // kind alone.
    lines.lines.clear();
    const std::string name = "Kind" + std::to_string(i);
    AmmoType *ammo = Ammo(name.c_str());
    ASSERT_NE(ammo, nullptr);
    EXPECT_EQ(ammo->simulation, cases[i].kind);
    const bool bad = std::strcmp(cases[i].simulation, "shotLaser") == 0;
    EXPECT_EQ(Lines("Bad ammo simulation"), bad ? 1 : 0) << testing::PrintToString(lines.lines);
    if (bad) {
      // The number in Kind12 is the position of the shotLaser row, counted from 0. Adding or
      // removing a row before it changes the class name expected here.
      EXPECT_EQ(Lines("error: Kind12: Bad ammo simulation shotLaser"), 1);
    }
  }
}

// Some members do not hold the configured number. Deflecting is an angle in degrees kept as its
// sine, so 90 gives 1, while -5 stays -5. The two times differ at zero: an explosionTime of 0
// means never, but a timeToLive of 0 stays 0.
TEST_F(AmmoTypeTest, DerivedValues) {
  struct Case {
    const char *key, *value;
    // A pointer to member lets a row name the field to check, so the value can be read after the
    // loop has loaded the type of that row.
    float AmmoType::*member;
    float expected;
  };
  const Case cases[] = {
      {"deflecting", "90", &AmmoType::deflecting, 1.0f},
      {"deflecting", "0", &AmmoType::deflecting, 0.0f},
      {"deflecting", "-5", &AmmoType::deflecting, -5.0f},
      {"timeToLive", "-1", &AmmoType::timeToLive, AmmoNever},
      {"timeToLive", "0", &AmmoType::timeToLive, 0.0f},
      {"explosionTime", "0", &AmmoType::explosionTime, AmmoNever},
      {"explosionTime", "-2", &AmmoType::explosionTime, AmmoNever},
      {"explosionTime", "2", &AmmoType::explosionTime, 2.0f},
      {"typicalSpeed", "300", &AmmoType::typicalSpeed2, 90000.0f},
  };
  std::string classes;
  // Several rows set the same key, so each row gets a class of its own, numbered by its position;
  // the loop below finds it by the same number.
  for (size_t i = 0; i < std::size(cases); ++i)
    classes += AmmoClass("Derived" + std::to_string(i),
                         AmmoBody({cases[i].key}, std::string(cases[i].key) + " = " + cases[i].value + ";"));
  classes += AmmoClass("Deflect30", AmmoBody({"deflecting"}, "deflecting = 30;"));
  UseAmmo(classes);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].key) + " = " + cases[i].value);
    AmmoType *ammo = Ammo(("Derived" + std::to_string(i)).c_str());
    ASSERT_NE(ammo, nullptr);
    EXPECT_EQ(ammo->*cases[i].member, cases[i].expected);
  }
  // The sine of 30 degrees worked out in floats may miss 0.5 by a rounding step, hence the
  // tolerant comparison, unlike the exact one in the loop.
  EXPECT_FLOAT_EQ(Ammo("Deflect30")->deflecting, 0.5f);
}

TEST_F(AmmoTypeTest, OptionalKeysAndAMissingRequiredKey) {
  UseAmmo(AmmoClass("Plain", AmmoFullBody) +
          AmmoClass("Tuned", AmmoBody({}, "airFriction = -0.002; coefGravity = 0.5; tracerScale = 2;"
                                          "tracerStartTime = 0.5; tracerEndTime = 1; nvgOnly = 1;"
                                          "defaultMagazine = \"Box\";")) +
          AmmoClass("NoHit", AmmoBody({"hit"}, "")) + AmmoClass("Upright", AmmoBody({}, "reversed = 0;")));
  AmmoType *plain = Ammo("Plain");
  EXPECT_EQ(plain->airFriction, -0.0005f);
  EXPECT_EQ(plain->coefGravity, 1.0f);
  EXPECT_EQ(plain->tracerScale, 1.0f);
  EXPECT_EQ(plain->tracerStartTime, -1.0f);
  EXPECT_EQ(plain->tracerEndTime, 4.0f);
  EXPECT_FALSE(plain->nvgOnly);
  EXPECT_TRUE(plain->defaultMagazine.IsEmpty());
  // The optional keys are all absent from this class. Their defaults must apply silently, whereas
  // a missing required key is reported.
  EXPECT_EQ(Lines("No entry"), 0) << testing::PrintToString(lines.lines);

  AmmoType *tuned = Ammo("Tuned");
  // The values in this class all differ from the defaults checked above, so a key that was ignored
  // would show.
  EXPECT_EQ(tuned->airFriction, -0.002f);
  EXPECT_EQ(tuned->coefGravity, 0.5f);
  EXPECT_EQ(tuned->tracerScale, 2.0f);
  EXPECT_EQ(tuned->tracerStartTime, 0.5f);
  EXPECT_EQ(tuned->tracerEndTime, 1.0f);
  EXPECT_TRUE(tuned->nvgOnly);
  EXPECT_STREQ(tuned->defaultMagazine.Data(), "Box");

  AmmoType *noHit = Ammo("NoHit");
  EXPECT_EQ(Lines("No entry 'config.cpp/CfgAmmo/NoHit.hit'."), 1) << testing::PrintToString(lines.lines);
  // The lines have not been cleared since the start of the test, so a total of one also covers the
  // two types loaded earlier and shows that the single dropped key is reported once.
  EXPECT_EQ(Lines("No entry"), 1);
  EXPECT_EQ(noHit->hit, 0);
  EXPECT_EQ(noHit->whistleOnFire, 25) << "loading goes on";

  EXPECT_TRUE(Ammo("Upright")->IsReversed()) << "ammunition models are always reversed";
}

TEST_F(AmmoTypeTest, HitSoundListsLandAtTheirMaterial) {
  UseAmmo(AmmoClass("Full", AmmoFullBody) +
          AmmoClass("Fly", AmmoBody({}, "bulletFly[] = {\"f1\", 0.5, \"f2\", 0.5};"
                                        "f1[] = {\"f1\", 1, 1}; f2[] = {\"f2\", 1, 1};")));
  AmmoType *ammo = Ammo("Full");
  // The order follows the material numbers, because the loop uses the same index for the file name
  // and for the list. A material inserted in the enumeration needs its file name at the same place
  // here.
  const char *const files[] = {"default",   "soft",     "hard",     "man",    "armor",  "iron",
                               "building",  "foliage",  "wood",     "glass",  "glassarmored",
                               "concrete",  "plastic",  "rubber",   "metal",  "metalplate"};
  // HitMaterialBulletFly serves both as the number of materials that sounds are listed for here,
  // 16, and as the index of the fly-by list that comes after them.
  static_assert(std::size(files) == HitMaterialBulletFly);
  for (int material = 0; material < HitMaterialBulletFly; ++material) {
    SCOPED_TRACE(material);
    const SoundProbabList &list = ammo->GetHitSounds(material);
    ASSERT_EQ(list.Size(), 1);
    EXPECT_STREQ(list[0].name.Data(), (std::string(files[material]) + ".wss").c_str());
  }
  // The full body has no bulletFly key. Its list stays empty, and picking from it gives the shared
  // empty sound rather than failing.
  EXPECT_EQ(ammo->GetHitSounds(HitMaterialBulletFly).Size(), 0);
  EXPECT_EQ(&ammo->GetBulletFlySound(0.5f), &EmptySoundPars());

  AmmoType *fly = Ammo("Fly");
  // With weights of 0.5 each, 0.2 falls within the first, while 0.7 leaves 0.2 after the first and
  // so reaches the second.
  EXPECT_TRUE(AmmoSoundNamed(fly->GetBulletFlySound(0.2f), "f1.wss"));
  EXPECT_TRUE(AmmoSoundNamed(fly->GetBulletFlySound(0.7f), "f2.wss"));
}

// ---- model data ----

TEST_F(AmmoTypeTest, AnAICartridgeIsHeldWithOneModelReference) {
  UseAmmo(AmmoClass("Shell", AmmoBody({"cartridge"}, "cartridge = \"Case\";")));
  Ref<EntityType> cartridge = VehicleTypes().New("Case");
  // Only an AI type is kept as a cartridge, so the test first makes sure that the class it relies
  // on is one.
  ASSERT_NE(dynamic_cast<EntityAIType *>(cartridge.GetRef()), nullptr);
  // The count is taken as a base instead of being assumed to be 0, so the checks below measure
  // only what the ammunition adds.
  const int before = cartridge->GetShapeRefCount();
  AmmoType *ammo = Ammo("Shell");
  EXPECT_EQ(ammo->GetCartridge(), nullptr) << "resolved with the model data";
  ammo->ShapeAddRef();
  EXPECT_EQ(ammo->GetCartridge(), cartridge.GetRef());
  EXPECT_EQ(cartridge->GetShapeRefCount(), before + 1);
  ammo->ShapeAddRef();
  EXPECT_EQ(cartridge->GetShapeRefCount(), before + 1) << "one reference however many users the ammunition has";
  // The first release leaves one user, and the second is the last. Only then is the cartridge
  // forgotten and its model reference given back.
  ammo->ShapeRelease();
  ammo->ShapeRelease();
  EXPECT_EQ(ammo->GetCartridge(), nullptr);
  EXPECT_EQ(cartridge->GetShapeRefCount(), before);
}

TEST_F(AmmoTypeTest, ACartridgeThatIsNoAITypeIsNotKept) {
  UseAmmo(AmmoClass("Other", AmmoFullBody) + AmmoClass("Self", AmmoBody({"cartridge"}, "cartridge = \"Self\";")) +
          AmmoClass("Nowhere", AmmoBody({"cartridge"}, "cartridge = \"Nowhere\";")) +
          AmmoClass("UsesOther", AmmoBody({"cartridge"}, "cartridge = \"Other\";")));
  AmmoType *other = Ammo("Other");
  for (const char *name : {"UsesOther", "Self", "Nowhere"}) {
    SCOPED_TRACE(name);
    AmmoType *ammo = Ammo(name);
    ammo->ShapeAddRef();
    EXPECT_EQ(ammo->GetCartridge(), nullptr);
    // The 1 is the reference taken just above. If the type also held one on itself, the count
    // would be 2, and the release by its user could never bring it down to 0.
    EXPECT_EQ(ammo->GetShapeRefCount(), 1) << "a cartridge naming its own class takes no reference on it";
    // Other is ammunition and no AI type. Its count of 0 shows that a rejected cartridge is not
    // left with a reference nobody would release.
    EXPECT_EQ(other->GetShapeRefCount(), 0);
    ammo->ShapeRelease();
    EXPECT_EQ(ammo->GetShapeRefCount(), 0);
  }
}

TEST_F(AmmoTypeTest, ModelDataTornDownWithoutBeingBuiltReleasesNoCartridge) {
  UseAmmo(AmmoClass("Lost", AmmoBody({"cartridge"}, "cartridge = \"Case\";")));
  Ref<EntityType> cartridge = VehicleTypes().New("Case");
  // The test holds a reference of its own, so the count starts at 1 and a release too many shows
  // as 0.
  cartridge->ShapeAddRef();
  AmmoType *ammo = Ammo("Lost");
  // As after a model that failed to load: the model data goes without
  // having been built.
  ammo->DeinitShape();
  EXPECT_EQ(cartridge->GetShapeRefCount(), 1);
  // Building the model data raises the cartridge to 2 and the last release takes it back to 1. The
  // teardown that follows finds nothing left to release and must leave it at 1.
  ammo->ShapeAddRef();
  ammo->ShapeRelease();
  ammo->DeinitShape();
  EXPECT_EQ(cartridge->GetShapeRefCount(), 1) << "released once, by the first teardown";
  cartridge->ShapeRelease();
}

TEST_F(AmmoTypeTest, TheProjectileModelComesFromTheShapeBank) {
  // The file has to be there before ShapeAddRef below, which is what loads the model. The
  // configured path has no extension, and the name checked afterwards shows that ".p3d" is added.
  scope.dir.Write("data/bullet.p3d", p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()}));
  UseAmmo(AmmoClass("Tracer", AmmoBody({"proxyShape"}, "proxyShape = \"data\\bullet\";")) +
          AmmoClass("Bare", AmmoFullBody));
  AmmoType *tracer = Ammo("Tracer");
  tracer->ShapeAddRef();
  ASSERT_NE(tracer->GetProxyShape(), nullptr);
  EXPECT_STREQ(tracer->GetProxyShape()->GetName(), "data\\bullet.p3d");
  tracer->ShapeRelease();
  // The model is held only while the ammunition has users, so the pointer from GetProxyShape must
  // not be kept beyond the last release.
  EXPECT_EQ(tracer->GetProxyShape(), nullptr);

  AmmoType *bare = Ammo("Bare");
  bare->ShapeAddRef();
  EXPECT_EQ(bare->GetProxyShape(), nullptr);
  bare->ShapeRelease();
}

} // namespace
