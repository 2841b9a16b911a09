// The AI entity type: its load from a complete CfgVehicles class with one
// key changed per case (derived values, pictures, sounds, cargo, missing
// keys), its default answers, and the view definitions it and its
// entities answer with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Es/Framework/vrnFrame.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// The key text with from replaced by to (to may be empty: the key is gone).
std::string KeysWith(std::string keys, const std::string &from, const std::string &to) {
  // The text must match exactly, spaces included, and only its first occurrence is replaced. If it
  // is not found the test fails and the keys come back unchanged, so a case cannot quietly test
  // the unedited class.
  const size_t at = keys.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) keys.replace(at, from.size(), to);
  return keys;
}

// The keys of a complete class with one changed.
std::string AITypeKeysEdited(const std::string &from, const std::string &to) {
  return KeysWith(typetest::AITypeKeys(), from, to);
}

int CountOf(const std::string &text, const std::string &part) {
  int n = 0;
  // The search goes on behind each match, so overlapping matches count once. An empty part would
  // match at the same place for ever.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class EntityAITypeTest : public typetest::TypeConfigTest {
protected:
  // The program's frame: configuration errors reach the load's capture.
  void SetUp() override {
    // Kept so that TearDown can put it back; the frame installed here is a member and ends with
    // the fixture.
    previousFrame = GFrameFunctions;
    GFrameFunctions = &frame;
  }
  void TearDown() override {
    // The type is let go before its configuration class is cleared. The previous frame returns
    // last, so messages during the clean-up still find a live frame.
    held.Free();
    ClearTypesAndConfig();
    GFrameFunctions = previousFrame;
  }

  VRNFrameFunctions frame;
  AppFrameFunctions *previousFrame = nullptr;

  // The class "Probe" with the keys given and extra members, then any
  // further top-level text, loaded through the bank.
  EntityAIType *LoadProbe(const std::string &keys, const std::string &extra = "", const std::string &roots = "") {
    // Scope 0 gives the AI type itself.
    held.Free();
    // The previous type was released just before, so a pointer from an earlier load must not be
    // used after this one. The keys and extra go inside Probe, while roots goes after CfgVehicles,
    // for further top-level classes such as CfgWeapons.
    Use("class CfgVehicles { class Probe { scope = 0; simulation = \"house\"; " + keys + extra + " }; };" + roots);
    held = VehicleTypes().New("Probe");
    // The result is borrowed from held. It is null if the bank gave no type or one of another
    // kind, which is why the tests check it before use.
    return dynamic_cast<EntityAIType *>(held.GetRef());
  }
  EntityAIType *LoadProbeWith(const std::string &from, const std::string &to, const std::string &extra = "") {
    return LoadProbe(AITypeKeysEdited(from, to), extra);
  }

  // Keeps the loaded type alive while a test works with the plain pointer to it.
  Ref<EntityType> held;
};

TEST_F(EntityAITypeTest, DerivedValues) {
  struct Case {
    const char *from, *to;
    float (*get)(const EntityAIType &);
    float expected;
  };
  // These lambdas capture nothing, so they convert to the plain function pointer in Case.
  const auto invArmor = [](const EntityAIType &t) { return t.GetInvArmor(); };
  const auto logArmor = [](const EntityAIType &t) { return t.GetLogArmor(); };
  const auto invMaxSpeed = [](const EntityAIType &t) { return t.GetInvMaxSpeed(); };
  const auto invFormationTime = [](const EntityAIType &t) { return t.GetInvFormationTime(); };
  const auto precision = [](const EntityAIType &t) { return t.GetPrecision(); };
  // Armour 4 gives 1/4 = 0.25 and ln 4 = 1.386. Speeds are read in km/h: 36 is 10 m/s, so the
  // inverse is 0.1. Zero is not divided by but gives 1e10, and so does a negative speed. The
  // logarithm of zero armour is set to 25, not ln 1e10, which is about 23. Precision is the larger
  // of the key and brakeDistance: 3 against 5 gives 5, 7 against 5 gives 7.
  const Case cases[] = {
      {"armor = 100;", "armor = 0;", invArmor, 1e10f},
      {"armor = 100;", "armor = 0;", logArmor, 25.0f},
      {"armor = 100;", "armor = 4;", invArmor, 0.25f},
      {"armor = 100;", "armor = 4;", logArmor, 1.3862944f},
      {"maxSpeed = 0;", "maxSpeed = 36;", invMaxSpeed, 0.1f},
      {"maxSpeed = 0;", "maxSpeed = 0;", invMaxSpeed, 1e10f},
      {"maxSpeed = 0;", "maxSpeed = -5;", invMaxSpeed, 1e10f},
      {"formationTime = 5;", "formationTime = 0;", invFormationTime, 1e10f},
      {"formationTime = 5;", "formationTime = 4;", invFormationTime, 0.25f},
      // brakeDistance is 5 in the complete class.
      {"precision = 1;", "precision = 3;", precision, 5.0f},
      {"precision = 1;", "precision = 7;", precision, 7.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.to);
    EntityAIType *type = LoadProbeWith(c.from, c.to);
    ASSERT_NE(type, nullptr);
    EXPECT_FLOAT_EQ(c.get(*type), c.expected);
  }
}

TEST_F(EntityAITypeTest, LoadReadsTheKeysItsWayOver) {
  EntityAIType *type = LoadProbeWith("accuracy = 1;", "accuracy = 2.5;");
  ASSERT_NE(type, nullptr);
  EXPECT_FLOAT_EQ(type->GetAccuracy(), 2.5f);
  // Without "displayNameShort" the short name is the display name.
  EXPECT_STREQ(type->GetDisplayNameShort().Data(), "Thing");
  // Each load replaces the type, so the pointer is assigned anew before every group of checks.
  type = LoadProbe(typetest::AITypeKeys(), "displayNameShort = \"Th\";");
  EXPECT_STREQ(type->GetDisplayNameShort().Data(), "Th");

  // The key may be a single text or an array. A single text becomes a list of one, and an array
  // keeps its order.
  type = LoadProbeWith("unitInfoType = \"UnitInfoOther\";", "unitInfoType = \"A\";");
  ASSERT_EQ(type->GetUnitInfoTypes().Size(), 1);
  EXPECT_STREQ(type->GetUnitInfoTypes()[0].Data(), "A");
  type = LoadProbeWith("unitInfoType = \"UnitInfoOther\";", "unitInfoType[] = {\"A\", \"B\"};");
  ASSERT_EQ(type->GetUnitInfoTypes().Size(), 2);
  EXPECT_STREQ(type->GetUnitInfoTypes()[0].Data(), "A");
  EXPECT_STREQ(type->GetUnitInfoTypes()[1].Data(), "B");

  type = LoadProbeWith("reversed = 0;", "reversed = 1;");
  // One key drives both answers.
  EXPECT_TRUE(type->IsMountedReversed());
  EXPECT_TRUE(type->IsReversed());
  // Rounded like an integer, 0.4 would become 0 and the type would not be reversed, so flags need
  // their own reading.
  type = LoadProbeWith("reversed = 0;", "reversed = 0.4;");
  EXPECT_TRUE(type->IsReversed()) << "any number that is not zero is true";

  // The values rise here while those of the complete class fall, so a reversed order would show.
  type = LoadProbeWith("threat[] = {0.7, 0.5, 0.3};", "threat[] = {0.1, 0.5, 0.9};");
  EXPECT_FLOAT_EQ(type->GetThreatValues()[0], 0.1f);
  EXPECT_FLOAT_EQ(type->GetThreatValues()[1], 0.5f);
  EXPECT_FLOAT_EQ(type->GetThreatValues()[2], 0.9f);

  // Cutting off the fraction would give 1; rounding gives 2.
  type = LoadProbeWith("side = 3;", "side = 1.6;");
  EXPECT_EQ(type->GetSide(), 2) << "integers are rounded to the nearest";
}

TEST_F(EntityAITypeTest, OldInfraredRangeStandsForBothLimits) {
  // Made before the load so that it catches the messages written during it.
  testsupport::DebugCapture log;
  // The minimum of 10 is given on purpose: the old key must win over it and set both limits to
  // 500.
  EntityAIType *type = LoadProbeWith("irScanRangeMin = 0;", "irScanRangeMin = 10; irScanRange = 500;");
  ASSERT_NE(type, nullptr);
  // Both limits take the old value, but the message must appear only once per load.
  EXPECT_EQ(CountOf(log.Text(), "Old irScanRange used in Probe"), 1) << log.Text();
  EXPECT_FLOAT_EQ(type->GetIrScanRangeMin(), 500.0f);
  EXPECT_FLOAT_EQ(type->GetIrScanRangeMax(), 500.0f);
  EXPECT_FLOAT_EQ(type->GetIrScanToEyeFactor(), 1.0f);
  // Using the old key is reported, yet it does not count as a failed load.
  EXPECT_FALSE(log.Has("Error loading EntityAIType")) << log.Text();
}

TEST_F(EntityAITypeTest, PicturesGoThroughTheIconTableAndTheTextureLookup) {
  landtest::RecordingTextureEngine engine;
  Engine *previous = GEngine;
  // The load asks the global engine for textures, so the recording one has to be in place before
  // the type is made.
  GEngine = &engine;
  Use("class CfgVehicleIcons { iconTank = \"data\\tank_ic\"; };"
      "class CfgVehicles { class Probe { scope = 0; simulation = \"house\"; " +
      AITypeKeysEdited("icon = \"\";", "icon = \"iconTank\";") + " }; };");
  held = VehicleTypes().New("Probe");
  auto *type = dynamic_cast<EntityAIType *>(held.GetRef());
  ASSERT_NE(type, nullptr);
  // Only the icon asked for a texture: "picture" and "portrait" are empty.
  ASSERT_EQ(engine.bank.textures.size(), 1u);
  // The name takes two steps: the icon table turns "iconTank" into data\tank_ic, then the texture
  // lookup adds .paa.
  EXPECT_EQ(engine.bank.textures.begin()->first, "data\\tank_ic.paa");
  EXPECT_EQ(type->GetIcon(), engine.bank.Find("data\\tank_ic.paa"));
  EXPECT_EQ(type->GetPicture(), nullptr);
  EXPECT_EQ(type->GetPortrait(), nullptr);
  // The type refers to a texture of the local engine's bank, so it is released while that engine
  // is still the current one.
  held.Free();
  ClearTypesAndConfig();
  GEngine = previous;
}

TEST_F(EntityAITypeTest, PlainSoundsAndCrashSets) {
  // A crash key lists pairs of a name and a probability. Each name is itself a key of the same
  // class that holds the sound, so woodA, woodB and metal are defined next to the lists.
  EntityAIType *type = LoadProbe(
      AITypeKeysEdited("soundEngine[] = {\"\", 1, 1}; soundEnviron[] = {\"\", 1, 1};",
                       "soundEngine[] = {\"motor\", 0.5, 1}; soundEnviron[] = {\"wind\", 1};"),
      "soundWoodCrash[] = {\"woodA\", 0.3, \"woodB\", 0.7}; soundArmorCrash[] = {\"metal\", 1};"
      "woodA[] = {\"wa\", 1, 1}; woodB[] = {\"wb\", 1, 1, 50}; metal[] = {\"m\", 1, 1};");
  ASSERT_NE(type, nullptr);
  const SoundPars &engine = type->GetSound(EntityAIType::SoundEngine);
  EXPECT_STREQ(engine.name.Data(), "motor.wss");
  EXPECT_FLOAT_EQ(engine.distance, 500.0f);
  EXPECT_TRUE(type->GetSound(EntityAIType::SoundEnviron).name.IsEmpty()) << "two items give empty parameters";

  const SoundProbabList &wood = type->GetCrashSounds(EntityAIType::CrashWood);
  // The pairs keep their order. The fourth item of woodB, 50, sets its volume: 50 x 0.001 = 0.05.
  ASSERT_EQ(wood.Size(), 2);
  EXPECT_STREQ(wood[0].name.Data(), "wa.wss");
  EXPECT_FLOAT_EQ(wood[0].probability, 0.3f);
  EXPECT_STREQ(wood[1].name.Data(), "wb.wss");
  EXPECT_FLOAT_EQ(wood[1].vol, 0.05f);
  EXPECT_FLOAT_EQ(wood[1].probability, 0.7f);
  // "soundArmorCrash" lands in the armour set, whatever the read order.
  ASSERT_EQ(type->GetCrashSounds(EntityAIType::CrashArmor).Size(), 1);
  EXPECT_STREQ(type->GetCrashSounds(EntityAIType::CrashArmor)[0].name.Data(), "m.wss");
  EXPECT_EQ(type->GetCrashSounds(EntityAIType::CrashBuilding).Size(), 0);

  // Begins after the first load, so it holds only the messages of the second. The crash keys are
  // optional: without them the sets are empty and nothing is reported.
  testsupport::DebugCapture log;
  type = LoadProbe(typetest::AITypeKeys());
  EXPECT_EQ(type->GetCrashSounds(EntityAIType::CrashWood).Size(), 0);
  EXPECT_FALSE(log.Has("No entry")) << log.Text();
}

TEST_F(EntityAITypeTest, EnvironmentSounds) {
  testsupport::DebugCapture log;
  // An item whose second part is an array belongs to the group it names; the others are plain
  // sounds. "grass" and "Grass" are one group, so "normal" has two plain sounds and one group of
  // two.
  const std::string ext = R"(class SoundEnvironExt {
      normal[] = {{"step", 0.2, 1}, {"grass", {"g1", 0.3, 1}}, {"Grass", {"g2", 0.3, 1}}, {"stone", 1, 1, 800}};
      quiet[] = {};
    };)";
  // "soundEnviron" has the volume 0.5, below the 0.8 of the stone sound, so the maximum checked at
  // the end must come from the class.
  EntityAIType *type = LoadProbe(
      KeysWith(AITypeKeysEdited("soundEnviron[] = {\"\", 1, 1};", "soundEnviron[] = {\"wind\", 0.5, 1};"),
               "class SoundEnvironExt {};", ext));
  ASSERT_NE(type, nullptr);
  // Only "step" is reported, since "stone" has its four items.
  EXPECT_EQ(CountOf(log.Text(), "4 items expected in "), 1) << log.Text();
  EXPECT_TRUE(log.Has("SoundEnvironExt.normal, got 3")) << log.Text();
  const AutoArray<EnvironSoundRecord> &records = type->GetEnvironSounds();
  ASSERT_EQ(records.Size(), 2);
  EXPECT_STREQ(records[0].name.Data(), "normal");
  ASSERT_EQ(records[0].sounds.Size(), 2) << "the three-item sound is appended all the same";
  EXPECT_STREQ(records[0].sounds[0].name.Data(), "step.wss");
  ASSERT_EQ(records[0].groups.Size(), 1);
  EXPECT_EQ(records[0].groups[0].sounds.Size(), 2);
  // An empty array still makes a record, so a record can exist without having a sound to play.
  EXPECT_EQ(records[1].sounds.Size(), 0);
  // A four-item sound's volume is its item 3 x 0.001.
  EXPECT_FLOAT_EQ(type->GetMaxEnvironVolume(), 0.8f);

  // Without file names no volume counts.
  const std::string silent = R"(class SoundEnvironExt { normal[] = {{"", 1, 1, 800}}; };)";
  // Both volumes, 0.5 here and 0.8 in the class, would show in the maximum if sounds without a
  // file were counted.
  type = LoadProbe(KeysWith(AITypeKeysEdited("soundEnviron[] = {\"\", 1, 1};", "soundEnviron[] = {\"\", 0.5, 1};"),
                            "class SoundEnvironExt {};", silent));
  EXPECT_FLOAT_EQ(type->GetMaxEnvironVolume(), 0.0f);
}

TEST(EntityAITypeSounds, TheRandomPickTakesFloorOfTheDrawTimesTheCount) {
  AutoArray<SoundPars> three;
  for (const char *name : {"a", "b", "c"}) {
    SoundPars pars;
    pars.name = name;
    three.Add(pars);
  }
  AutoArray<SoundPars> one;
  SoundPars only;
  only.name = "only";
  one.Add(only);
  struct Case {
    const AutoArray<SoundPars> *list;
    float u;
    const char *expected;
  };
  const AutoArray<SoundPars> none;
  // With three sounds, 0.5 gives floor(1.5) = 1, which is "b". A draw of 1 gives 3 and is held to
  // the last index, 2; a draw of -0.2 gives floor(-0.6) = -1 and is held to 0. An empty list has
  // nothing to pick and gives null.
  const Case cases[] = {{&three, 0.5f, "b"},  {&three, 0.0f, "a"},  {&three, 0.99999994f, "c"},
                        {&three, 1.0f, "c"},  {&three, -0.2f, "a"}, {&one, 0.9f, "only"},
                        {&none, 0.5f, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.list->Size() << " sounds, u " << c.u);
    const SoundPars *pick = PickSound(*c.list, c.u);
    if (!c.expected) {
      EXPECT_EQ(pick, nullptr);
      continue;
    }
    ASSERT_NE(pick, nullptr);
    EXPECT_STREQ(pick->name.Data(), c.expected);
  }
}

TEST_F(EntityAITypeTest, EnvironSoundFallsBackFromTheGroupToTheRecordsAndSoundEnviron) {
  // Every list here has at most one sound, so the random pick cannot change the result and each
  // case shows only where the search stopped.
  const std::string ext = R"(class SoundEnvironExt {
      normal[] = {{"step", 1, 1, 100}, {"rain", {"drizzle", 1, 1}}};
      Rain[] = {{"pour", 1, 1, 100}};
      dry[] = {{"dust", 1, 1, 100}};
      quiet[] = {};
    };)";
  EntityAIType *type = LoadProbe(
      KeysWith(AITypeKeysEdited("soundEnviron[] = {\"\", 1, 1};", "soundEnviron[] = {\"wind\", 0.5, 1};"),
               "class SoundEnvironExt {};", ext));
  ASSERT_NE(type, nullptr);
  struct Case {
    const char *record, *group, *expected;
  };
  // The order matters where several sources fit. "dry" has a plain sound of its own, but for
  // "rain" the record named after the group comes first, so "pour" is picked and not "dust".
  const Case cases[] = {
      {"normal", "rain", "drizzle.wss"}, // the record's group
      {"NORMAL", "Rain", "drizzle.wss"}, // without case
      {"dry", "rain", "pour.wss"},       // the plain sounds of the record "rain"
      {"normal", "snow", "step.wss"},    // the record's own plain sounds
      {"mud", "snow", "wind.wss"},       // "soundEnviron"
      {"quiet", "snow", "wind.wss"},     // an empty list
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.record << ", " << c.group);
    EXPECT_STREQ(type->GetEnvironSound(c.record, c.group).name.Data(), c.expected);
  }
}

TEST_F(EntityAITypeTest, GroupSoundsArePickedFromANamedListAndGroupOnly) {
  const std::string gear = R"(class SoundGear {
      boots[] = {{"walk", {"w1", 1, 1}}, {"WALK", {"w2", 1, 1}}, {"run", {"r1", 1, 1}}};
    };)";
  EntityAIType *type = LoadProbe(AITypeKeysEdited("class SoundGear {};", gear));
  ASSERT_NE(type, nullptr);
  const AutoArray<NamedSoundGroupList> &lists = type->GetGearSounds();
  // Case is ignored in the list name as well as in the group name.
  const SoundPars *run = FindGroupSound(lists, "Boots", "RUN");
  ASSERT_NE(run, nullptr);
  EXPECT_STREQ(run->name.Data(), "r1.wss");
  const SoundPars *walk = FindGroupSound(lists, "boots", "walk");
  ASSERT_NE(walk, nullptr);
  // The group "walk" holds two sounds and the pick is random, so either one is right.
  EXPECT_TRUE(std::string(walk->name.Data()) == "w1.wss" || std::string(walk->name.Data()) == "w2.wss");
  // Unlike GetEnvironSound, this search has no fallback: an unknown list, an unknown group or an
  // empty set of lists gives null, which callers have to expect.
  EXPECT_EQ(FindGroupSound(lists, "shoes", "walk"), nullptr);
  EXPECT_EQ(FindGroupSound(lists, "boots", "crawl"), nullptr);
  EXPECT_EQ(FindGroupSound(type->GetEquipmentSounds(), "boots", "walk"), nullptr);
}

TEST_F(EntityAITypeTest, VehicleIconsNameTheirTextAndOtherNamesThemselves) {
  Use("class CfgVehicleIcons { iconTank = \"data\\tank_ic\"; };");
  EXPECT_STREQ(FindVehicleIcon("iconTank").Data(), "data\\tank_ic");
  // A name missing from the table is returned as it stands, so a class can also give a texture
  // path directly.
  EXPECT_STREQ(FindVehicleIcon("iconBoat").Data(), "iconBoat");
}

TEST_F(EntityAITypeTest, GearSoundsGroupByNameIgnoringCase) {
  const std::string gear = R"(class SoundGear {
      boots[] = {{"walk", {"w1", 1, 1}}, {"WALK", {"w2", 1, 1}}, {"run", 1, 1}, {"run", {"r1", 1, 1}}};
      note = "not an array";
    };)";
  EntityAIType *type = LoadProbe(AITypeKeysEdited("class SoundGear {};", gear));
  ASSERT_NE(type, nullptr);
  const AutoArray<NamedSoundGroupList> &lists = type->GetGearSounds();
  // "note" holds a text, not an array, so it makes no list.
  ASSERT_EQ(lists.Size(), 1);
  EXPECT_STREQ(lists[0].name.Data(), "boots");
  // Groups stand in the order of their first item and keep its spelling, here "walk" and not
  // "WALK".
  ASSERT_EQ(lists[0].groups.Size(), 2);
  EXPECT_STREQ(lists[0].groups[0].name.Data(), "walk");
  ASSERT_EQ(lists[0].groups[0].sounds.Size(), 2);
  EXPECT_STREQ(lists[0].groups[0].sounds[1].name.Data(), "w2.wss");
  EXPECT_EQ(lists[0].groups[1].sounds.Size(), 1) << "the three-item item is skipped";
  EXPECT_EQ(type->GetEquipmentSounds().Size(), 0);
}

TEST_F(EntityAITypeTest, MissingKeysGiveOneLoadErrorLine) {
  struct Case {
    // Null means that nothing is removed, so one table covers two, one or no missing keys.
    const char *removed[2];
    int noEntries;
  };
  const Case cases[] = {
      {{"cost = 100;", nullptr}, 1},
      {{"cost = 100;", "armor = 100;"}, 2},
      {{nullptr, nullptr}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.noEntries);
    std::string keys = typetest::AITypeKeys();
    for (const char *key : c.removed)
      if (key) keys = KeysWith(keys, key, "");
    testsupport::DebugCapture log;
    EntityAIType *type = LoadProbe(keys);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(CountOf(log.Text(), "No entry '"), c.noEntries) << log.Text();
    // The line for the whole type appears once however many keys are missing, while each missing
    // key has a line of its own above it.
    EXPECT_EQ(CountOf(log.Text(), "Error loading EntityAIType config.cpp/CfgVehicles/Probe"), c.noEntries ? 1 : 0)
        << log.Text();
    if (c.noEntries) {
      // Both cases with missing keys lack "cost", so its path and its value can be checked for
      // either. A missing number reads as 0.
      EXPECT_TRUE(log.Has("No entry 'config.cpp/CfgVehicles/Probe.cost'.")) << log.Text();
      EXPECT_FLOAT_EQ(type->GetCost(), 0.0f);
      // The load went on past the missing key.
      EXPECT_FLOAT_EQ(type->GetMinFireTime(), 20.0f);
    }
  }
}

TEST_F(EntityAITypeTest, CargoAndSupply) {
  const std::string weapons = "class CfgWeapons { class w1 {}; class w2 {}; };"
                              "class CfgMagazines { class m1 {}; };";
  // The second item has the count 0: it stays in the cargo list but alone would not make the type
  // a supplier.
  const std::string keys = AITypeKeysEdited("class TransportWeapons {};",
                                            "class TransportWeapons { class A { weapon = \"w1\"; count = 2; }; "
                                            "class B { weapon = \"w2\"; count = 0; }; };");
  EntityAIType *type = LoadProbe(keys, "", weapons);
  ASSERT_NE(type, nullptr);
  const AutoArray<WeaponCargoItem> &cargo = type->GetTransportWeapons();
  ASSERT_EQ(cargo.Size(), 2);
  ASSERT_NE(cargo[0].type.GetRef(), nullptr);
  EXPECT_STREQ(cargo[0].type->GetName().Data(), "w1");
  EXPECT_EQ(cargo[0].count, 2);
  EXPECT_STREQ(cargo[1].type->GetName().Data(), "w2");
  EXPECT_EQ(cargo[1].count, 0);
  // Read before the bank is asked for "W1" below, so that request cannot affect the count.
  EXPECT_EQ(WeaponTypes().Requests(), 2) << "once per name";
  // The bank ignores case, so "W1" finds the record that the cargo already holds.
  EXPECT_EQ(cargo[0].type.GetRef(), WeaponTypes().New("W1").GetRef()) << "one shared record per name";
  // The class w1 is empty, so its range falls back to 0.
  EXPECT_FLOAT_EQ(cargo[0].type->GetMaxRange(), 0.0f);
  EXPECT_TRUE(type->IsSupplier()) << "a count above 0";

  type = LoadProbe(AITypeKeysEdited("weapons[] = {}; magazines[] = {};",
                                    "weapons[] = {\"w2\", \"nothing\"}; magazines[] = {\"m1\", \"M1\"};"),
                   "", weapons);
  ASSERT_EQ(type->GetWeapons().Size(), 2);
  EXPECT_STREQ(type->GetWeapons()[0]->GetName().Data(), "w2");
  // A name without a class is made and loaded all the same.
  ASSERT_NE(type->GetWeapons()[1].GetRef(), nullptr);
  EXPECT_STREQ(type->GetWeapons()[1]->GetName().Data(), "nothing");
  // Two spellings of one magazine stay as two entries that share one record; the list does not
  // merge duplicates.
  ASSERT_EQ(type->GetMagazines().Size(), 2);
  EXPECT_EQ(type->GetMagazines()[0].GetRef(), type->GetMagazines()[1].GetRef());

  struct Case {
    const char *from, *to;
    bool needs, carries;
  };
  // Being a supplier and carrying cargo are separate answers. Ammunition, fuel, an attendant or
  // the forced flag give only the first. Room for magazines or a weapon in the cargo gives both,
  // and a magazine with the count 0 gives neither.
  const Case cases[] = {
      {"type = 0;", "type = 0;", false, false},
      {"type = 0;", "type = 0; forceSupply = 1;", true, false},
      {"attendant = 0;", "attendant = 1;", true, false},
      {"transportAmmo = 0;", "transportAmmo = 0.1;", true, false},
      {"transportFuel = 0;", "transportFuel = 10;", true, false},
      {"transportMaxMagazines = 0;", "transportMaxMagazines = 5;", true, true},
      {"class TransportWeapons {};", "class TransportWeapons { class A { weapon = \"w1\"; count = 1; }; };", true,
       true},
      {"class TransportMagazines {};", "class TransportMagazines { class A { magazine = \"m1\"; count = 0; }; };",
       false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.to);
    type = LoadProbe(AITypeKeysEdited(c.from, c.to), "", weapons);
    EXPECT_EQ(type->IsSupplier(), c.needs);
    EXPECT_EQ(type->CanCarryCargo(), c.carries);
  }
}

// A type whose every field is impassable.
class ImpassableFieldType : public EntityAITypePlain {
public:
  using EntityAITypePlain::EntityAITypePlain;
  // The same number that GetFieldKindFactors gives for kinds that cannot be crossed.
  float GetFieldCost(uint32_t, int) const override { return 1e30f; }
};

TEST_F(EntityAITypeTest, DefaultAnswers) {
  EntityAIType *type = LoadProbeWith("armor = 100;", "armor = 4;");
  ASSERT_NE(type, nullptr);
  struct KindCase {
    int kind;
    float factor;
  };
  // -1 and 1000 are expected to answer like an impassable kind, so callers may pass a kind outside
  // the known range.
  for (const KindCase &c : {KindCase{6, 0.5f}, KindCase{1, 3.0f}, KindCase{4, 1e30f}, KindCase{0, 1.0f},
                            KindCase{11, 0.5f}, KindCase{12, 1e30f}, KindCase{-1, 1e30f}, KindCase{1000, 1e30f}}) {
    SCOPED_TRACE(c.kind);
    const FieldFactors f = type->GetFieldKindFactors(c.kind, 0);
    EXPECT_FLOAT_EQ(f.first, c.factor);
    EXPECT_FLOAT_EQ(f.second, c.factor);
  }
  const FieldFactors scaled = type->GetScaledFieldFactors(0);
  EXPECT_FLOAT_EQ(scaled.first, 0.35f);
  EXPECT_FLOAT_EQ(scaled.second, 0.35f);
  // Starts at 7 so that the 0 written through the reference can be told from a variable left
  // alone.
  float extra = 7;
  EXPECT_FLOAT_EQ(type->GetStepCost(3, extra), 1.0f);
  EXPECT_EQ(extra, 0.0f);
  EXPECT_FLOAT_EQ(type->GetCostEstimate(0, 100, 0), 100.0f);
  float minimum = 0, maximum = 0;
  type->GetFieldSizeRange(10, minimum, maximum);
  EXPECT_FLOAT_EQ(minimum, 0.78125f);
  EXPECT_FLOAT_EQ(maximum, 2.34375f);
  EXPECT_TRUE(type->ScanTargets());
  EXPECT_TRUE(type->ScannedAsTarget());
  EXPECT_TRUE(type->IsShownInActions());
  EXPECT_TRUE(type->UsesRoadNetwork());
  EXPECT_TRUE(type->HasDriver());
  EXPECT_FALSE(type->HasTurrets());
  EXPECT_FALSE(type->IsAirType());
  EXPECT_FALSE(type->IsLargeType());
  EXPECT_FALSE(type->HasGunner() || type->HasCommander() || type->HasCargo() || type->IsExcludedFromScan());
  EXPECT_FLOAT_EQ(type->GetArmor(), 4.0f);
  EXPECT_EQ(type->GetThreat(100, 1), Vector3P(0, 0, 0));
  EXPECT_FLOAT_EQ(type->GetWeaponsValue(), 0.0f);
  // The one different answer of the plain type.
  EXPECT_TRUE(type->IsAbstract());
  {
    // Gone before the next configuration replaces its class.
    EntityAITypePlain plain(type->GetParamEntry());
    // EntityAIType says it is abstract and EntityAITypePlain says it is not, which is why the
    // probes of scope 0 can be used to test the base answers.
    EXPECT_FALSE(plain.IsAbstract());
  }

  // Impassable fields count as twice the time at the maximal speed.
  type = LoadProbeWith("maxSpeed = 0;", "maxSpeed = 36;");
  ImpassableFieldType impassable(type->GetParamEntry());
  // Built directly and not through the bank, so it must be loaded here before it knows its maximal
  // speed.
  impassable.Load(type->GetParamEntry(), "");
  // 36 km/h is 10 m/s, so 100 m take 10 s, and twice that is 20. Without this bound the 1e30 of
  // the field would swamp any sum of costs.
  EXPECT_FLOAT_EQ(impassable.GetCostEstimate(0, 100, 0), 20.0f);
}

TEST_F(EntityAITypeTest, ViewDefinitionsNormaliseAndLimit) {
  // Narrow has its field of view limits the wrong way round and an initial dive outside its range.
  // Wide has a full circle of heading and a negative minimal field of view.
  Use(R"(class Views {
    class Narrow { initAngleY = 0; minAngleY = -90; maxAngleY = 90; initAngleX = 40; minAngleX = -10; maxAngleX = 10;
                   initFov = 0.7; minFov = 1.0; maxFov = 0.5; };
    class Wide { initAngleY = 0; minAngleY = -180; maxAngleY = 180; initAngleX = 0; minAngleX = -10; maxAngleX = 10;
                 initFov = 0.7; minFov = -1; maxFov = 0.9; };
  };)");
  ParamEntryPtr views = Pars() >> "Views";
  ViewPars narrow, wide;
  narrow.Load(*(views >> "Narrow"));
  wide.Load(*(views >> "Wide"));
  // The limits are widened to take in the initial value: the minimum drops from 1.0 to 0.7 and the
  // maximum rises from 0.5 to 0.7, which leaves a single value. A minimum of -1 is raised to
  // 0.0001, so the field of view stays above zero.
  EXPECT_FLOAT_EQ(narrow._minFov, 0.7f);
  EXPECT_FLOAT_EQ(narrow._maxFov, 0.7f);
  EXPECT_FLOAT_EQ(wide._minFov, 0.0001f);
  EXPECT_FLOAT_EQ(wide._maxFov, 0.9f);

  // The configuration gives angles in degrees, while Limit and GetInitAngles work in radians.
  const float deg = ViewAngleLimits::DegToRad;
  float heading = 170 * deg, dive = 30 * deg, fov = 1.2f;
  narrow.Limit(heading, dive, fov);
  EXPECT_FLOAT_EQ(heading, 90 * deg);
  // The dive stays within its limits although the initial dive lies outside.
  EXPECT_FLOAT_EQ(dive, 10 * deg);
  EXPECT_FLOAT_EQ(fov, 0.7f);
  // The same angles on the negative side, to check the lower limits as well.
  heading = -170 * deg, dive = -30 * deg;
  narrow.Limit(heading, dive, fov);
  EXPECT_FLOAT_EQ(heading, -90 * deg);
  EXPECT_FLOAT_EQ(dive, -10 * deg);
  // 170 lies within the 180 degrees of Wide, so the heading must come back unchanged.
  heading = 170 * deg;
  wide.Limit(heading, dive, fov);
  EXPECT_FLOAT_EQ(heading, 170 * deg);

  narrow.GetInitAngles(heading, dive, fov);
  // The initial angles are returned as configured. The 40 degrees are not cut to the limit of 10,
  // so a view can start outside the range that Limit allows.
  EXPECT_FLOAT_EQ(dive, 40 * deg);
  EXPECT_FLOAT_EQ(fov, 0.7f);
}

TEST_F(EntityAITypeTest, EntityViewsUseThePilotViewForIndexZeroOnly) {
  EntityAIType *type = LoadProbe(typetest::AITypeKeys());
  ASSERT_NE(type, nullptr);
  Ref<EntityAI> entity = new EntityAI(type, false);
  // "ViewPilot" of the complete class: heading within +-150, dive within
  // +-50, field of view within [0.42, 0.85].
  const float deg = ViewAngleLimits::DegToRad;
  // Each value lies outside the pilot's range: 170 is above 150 degrees, 1.2 radians are about 69
  // degrees and above 50, and 0.005 is below 0.42.
  float heading = 170 * deg, dive = 1.2f, fov = 0.005f;
  entity->LimitView(0, heading, dive, fov);
  EXPECT_FLOAT_EQ(heading, 150 * deg);
  EXPECT_FLOAT_EQ(dive, 50 * deg);
  EXPECT_FLOAT_EQ(fov, 0.42f);
  // LimitView changes its arguments in place, so they are set again before the next index.
  heading = 170 * deg, dive = 1.2f, fov = 0.005f;
  entity->LimitView(1, heading, dive, fov);
  // Index 1 leaves the heading free. The dive is held to 0.9424778, which is 54 degrees, and the
  // field of view to at least 0.01.
  EXPECT_FLOAT_EQ(heading, 170 * deg);
  EXPECT_FLOAT_EQ(dive, 0.9424778f);
  EXPECT_FLOAT_EQ(fov, 0.01f);
  // Now the other ends: the field of view is too large and the dive too low.
  fov = 3;
  dive = -2;
  entity->LimitView(1, heading, dive, fov);
  EXPECT_FLOAT_EQ(fov, 1.5f);
  EXPECT_FLOAT_EQ(dive, -0.9424778f);
  fov = 3;
  entity->LimitView(2, heading, dive, fov);
  // Index 2 stops the field of view at 0.85, where index 1 allowed 1.5 for the same input.
  EXPECT_FLOAT_EQ(fov, 0.85f);

  // Index 3 starts with a dive of 0.1, while index 0 below starts level. The field of view is 0.7
  // for both, so only the dive tells the two sources apart.
  entity->GetInitAngles(3, heading, dive, fov);
  EXPECT_FLOAT_EQ(dive, 0.1f);
  EXPECT_FLOAT_EQ(fov, 0.7f);
  entity->GetInitAngles(0, heading, dive, fov);
  EXPECT_FLOAT_EQ(dive, 0.0f);
  EXPECT_FLOAT_EQ(fov, 0.7f);
}

} // namespace
