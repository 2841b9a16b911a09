// Radio sentence parameters: numbers, spelling, distances, directions,
// azimuths and clock words, units and texts, aggregated targets and lists
// of units, each compared word by word with its pauses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/radioSpeaker.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldConfigTables.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace radiosentencetest {

// Config that the constructor parses into Pars(). VoiceTest leads by its protocol entry to
// RadioProtocolTest, whose Arguments hold the words and texts for distances, directions and
// aggregated targets. The digit ending Distance1, Compass1 and Relative1 goes with variant 1; with
// no Distance2 here, a distance asked for in variant 2 comes out empty. The direction classes are
// sparse, so a test angle has to land on one of 0, 45, 315 or, for relative ones, 0 and 180.
constexpr const char *SentenceConfig =
    "class CfgVoice { class VoiceTest { protocol = \"RadioProtocolTest\"; directories[] = {}; }; };\n"
    "class RadioProtocolTest {\n"
    "  class Arguments {\n"
    "    class Distance1 {\n"
    "      class Level0 { speech[] = {\"close\"}; text = \"close text\"; };\n"
    "      class Level1 { speech[] = {\"near\", \"by\"}; text = \"near text\"; };\n"
    "      class Level2 { speech[] = {\"far\"}; text = \"far text\"; };\n"
    "    };\n"
    "    class Direction {\n"
    "      class Compass1 {\n"
    "        class 0 { speech[] = {\"north\"}; text = \"N\"; };\n"
    "        class 45 { speech[] = {\"northEast\"}; text = \"NE\"; };\n"
    "        class 315 { speech[] = {\"northWest\"}; text = \"NW\"; };\n"
    "      };\n"
    "      class Relative1 {\n"
    "        class 0 { speech[] = {\"ahead\"}; text = \"ahead\"; };\n"
    "        class 180 { speech[] = {\"behind\"}; text = \"behind\"; };\n"
    "      };\n"
    "    };\n"
    "    class AggrTargets { modes[] = {\"Default\", \"Short\"}; };\n"
    "  };\n"
    "};\n";

using Words = std::vector<std::pair<std::string, float>>;

// Turns the list into plain pairs that EXPECT_EQ can compare and print. Pauses are compared
// exactly, without tolerance, so an expected pause has to be the same float literal that the
// constructor or the test put in.
Words Said(const AutoArray<RadioWord> &list) {
  Words words;
  for (int i = 0; i < list.Size(); ++i) words.emplace_back(list[i].word.Data(), list[i].pause);
  return words;
}

// Drops the pauses, for a long run of words where their order alone is of interest.
std::vector<std::string> Names(const AutoArray<RadioWord> &list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Size(); ++i) names.push_back(list[i].word.Data());
  return names;
}

// A message that speaks with the speaker the test gives.
class SpeakingMessage : public RadioMessage {
public:
  int GetType() const override { return 99; }
  const Speaker *GetSpeaker() const override { return speaker; }
  // Not owned: whoever sets it keeps the speaker alive as long as the message may be asked. Left
  // null, it gives a message with no voice and so no protocol, which the tests use for the silent
  // cases.
  const Speaker *speaker = nullptr;
};

// Lets a test choose the unit behind the camera, which the clock positions take their bearing
// from. With camera null there is no controlling unit.
class CameraWorld : public World {
public:
  AIBrain *GetCameraOnBrain() const override { return camera; }
  AIBrain *camera = nullptr;
};

// Replaces three globals for the length of a test: the parsed config, GWorld and one more entry in
// the global string tables. The destructor undoes each of them, so a new global changed here needs
// its counterpart there.
class RadioSentenceTest : public ::testing::Test {
protected:
  RadioSentenceTest() : previousWorld(GWorld) {
    Pars().Clear();
    // EXPECT is used because a constructor can't hold gtest's fatal ASSERT macros. After a failed
    // parse the body therefore runs on, and the lookup of CfgVoice below relies on the parsed
    // text.
    EXPECT_EQ(Pars().ParseText(SentenceConfig, std::strlen(SentenceConfig), "config.cpp"), LSOK);
    GWorld = &world;
    // The five pauses all differ, so the pause found after a word tells which rule set it: 0.02
    // inside a number, 0.03 between units of a list, 0.2 after the list, and so on.
    pauses.pauseAfterWord = 0.05f;
    pauses.pauseInNumber = 0.02f;
    pauses.pauseAfterNumber = 0.1f;
    pauses.pauseInUnitList = 0.03f;
    pauses.pauseAfterUnitList = 0.2f;
    voice = new BasicSpeaker(*Pars().FindEntry("CfgVoice")->FindEntry("VoiceTest"));
    speaker = Speaker(voice, 1.0f);
    message = new SpeakingMessage();
    // The message keeps the address of the fixture's own speaker member, so a test that assigns a
    // new value to speaker changes what the message speaks with.
    message->speaker = &speaker;
    strings = new StringTable("Global", 1);
    GStringTables().tables.Add(strings);
    // Each key is given the text "text " plus the key itself, so an expected string such as "text
    // STR_WORD_AT12" shows which key was looked up, whatever the real translation would be.
    for (const char *key : {"STR_WORD_AT12", "STR_WORD_AT3", "STR_WORD_AT6", "STR_WORD_AT9", "STR_WORD_ALL",
                            "STR_WORD_TEAM_RED", "STR_WORD_DIST50", "STR_WORD_DISTFAR"})
      strings->Add(key, (std::string("text ") + key).c_str());
    type = new EntityAITypePlain(ParamEntryPtr());
  }
  // The group, units and persons are let go while GWorld still points to this fixture's world; the
  // old world and an empty config come back after that. Keep this order when adding members that
  // hold units or entities.
  ~RadioSentenceTest() override {
    // Finds the added table by identity, not by position, and runs from the end so that a deletion
    // doesn't shift entries still to be visited.
    for (int i = GStringTables().tables.Size() - 1; i >= 0; --i)
      if (GStringTables().tables[i].GetRef() == strings.GetRef()) GStringTables().tables.Delete(i);
    group = nullptr;
    other = nullptr;
    units.clear();
    entities.clear();
    GWorld = previousWorld;
    Pars().Clear();
  }

  // Starts from an empty list on each call, so two calls with the same parameter can be compared
  // with each other.
  Words Speak(const SentenceParam &param, int variant) const {
    AutoArray<RadioWord> words;
    param.AppendWords(words, pauses, variant);
    return Said(words);
  }

  // A unit with a person of its own in the slot of the group (number
  // slot + 1).
  AIUnit *Unit(AIGroup *in, int slot) {
    Ref<EntityAIFull> person = new EntityAIFull(nullptr, type, CreateObjectId{});
    entities.push_back(person.GetRef());
    Ref<AIUnit> unit = new AIUnit(person);
    // This reference, with the one to the person above, keeps the unit alive until the destructor
    // clears the vectors; the raw pointer returned at the end relies on it.
    units.push_back(unit);
    in->SetUnit(slot, unit);
    return unit;
  }
  // The group of leader 1 and units 2-6.
  void MakeGroup() {
    // Slots 0 to 5 give the numbers 1 to 6. The leader has to be set for the tests in which a list
    // of 2 to 6, everyone but him, counts as the whole group.
    group = new AIGroup(true);
    for (int slot = 0; slot < 6; ++slot) Unit(group, slot);
    group->SetLeader(group->GetUnit(0));
  }
  // Takes unit numbers, not slots: List({2, 4}) links the units in slots 1 and 3. MakeGroup must
  // have run, as group is null before it.
  AutoArray<LLink<AIBrain>> List(std::initializer_list<int> numbers) const {
    AutoArray<LLink<AIBrain>> list;
    for (int n : numbers) list.Add(LLink<AIBrain>(group->GetUnit(n - 1)));
    return list;
  }

  CameraWorld world;
  World *previousWorld;
  SentencePauses pauses;
  Ref<BasicSpeaker> voice;
  Speaker speaker;
  Ref<SpeakingMessage> message;
  Ref<StringTable> strings;
  Ref<EntityAIType> type;
  Ref<AIGroup> group, other;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Object>> entities;
};

TEST_F(RadioSentenceTest, NumbersAreSpokenByTensUnitsAndDigits) {
  // in equals pauseInNumber from the constructor, while fin is handed to SpeakNumber and matches
  // none of the fixture's pauses. It must turn up after the last word and nowhere else.
  const float in = 0.02f, fin = 0.5f;
  // Below 100 a number is one word, or tens and unit: 42 is "forty", "two". Exactly 100 is the
  // single word "hundred"; 101 and 250 go digit by digit with the words ending in 2, as in "two2",
  // "five2", "zero2". Zero says nothing and reports nothing, while -5 says nothing and is
  // reported.
  struct Case {
    int n;
    Words words;
    bool unexpected;
  } cases[] = {
      {0, {}, false},
      {7, {{"seven", fin}}, false},
      {13, {{"thirteen", fin}}, false},
      {30, {{"thirty", fin}}, false},
      {40, {{"forty", fin}}, false},
      {42, {{"forty", in}, {"two", fin}}, false},
      {99, {{"ninety", in}, {"nine", fin}}, false},
      {100, {{"hundred", fin}}, false},
      {101, {{"one2", in}, {"zero2", in}, {"one2", fin}}, false},
      {250, {{"two2", in}, {"five2", in}, {"zero2", fin}}, false},
      {-5, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    // A new collector for each case keeps the report of -5 from counting for another row.
    banktest::FrameLines lines;
    AutoArray<RadioWord> words;
    SpeakNumber(c.n, words, fin, pauses);
    EXPECT_EQ(Said(words), c.words);
    EXPECT_EQ(lines.Has("Unexpected number"), c.unexpected);
  }
}

TEST_F(RadioSentenceTest, TextsAreSpelledWithDigitsAndThePhoneticAlphabet) {
  const float in = 0.02f, fin = 0.5f;
  // The hyphen, full stop, brackets and question mark are passed over silently, but the space is
  // reported, though the words stay the same. The closing pause belongs to the last character of
  // the text, not to the last word: "x." ends in a mark that isn't spoken, so "xray" keeps the
  // inner pause 0.02 instead of 0.5.
  struct Case {
    const char *text;
    Words words;
    bool badCharacter;
  } cases[] = {
      {"A-1", {{"alpha", in}, {"one2", fin}}, false},
      {"A 1", {{"alpha", in}, {"one2", fin}}, true},
      {"x.", {{"xray", in}}, false},
      {"(b)?", {{"bravo", in}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    banktest::FrameLines lines;
    AutoArray<RadioWord> words;
    SpeakCharacters(words, c.text, fin, pauses);
    EXPECT_EQ(Said(words), c.words);
    EXPECT_EQ(lines.Has("Character"), c.badCharacter);
  }
  AutoArray<RadioWord> words;
  // All digits and small letters in order, then a capital Q, which must give the same word as the
  // small one.
  SpeakCharacters(words, "0123456789abcdefghijklmnopqrstuvwxyzQ", fin, pauses);
  EXPECT_EQ(Names(words), (std::vector<std::string>{
                              "zero2",  "one2",     "two2",   "three2",  "four2",   "five2",  "six2",   "seven2",
                              "eight2", "nine2",    "alpha",  "bravo",   "charlie", "delta",  "echo",   "foxtrot",
                              "golf",   "hotel",    "india",  "juliet",  "kilo",    "lima",   "mike",   "november",
                              "oscar",  "papa",     "quebec", "romeo",   "sierra",  "tango",  "uniform", "victor",
                              "whiskey", "xray",    "yankee", "zulu",    "quebec"}));
  // Bytes of other alphabets are reported, never looked up.
  banktest::FrameLines lines;
  words.Clear();
  // One accented letter in UTF-8, made of two bytes. The text is read byte by byte, hence two
  // reports and no word.
  SpeakCharacters(words, "\xc3\xa9", fin, pauses);
  EXPECT_EQ(words.Size(), 0);
  EXPECT_EQ(lines.Count("error: lib/AI/radioSentence(1096) : Character"), 2);
}

TEST_F(RadioSentenceTest, NumberParametersSayWordsInModeTwoAndDigitsOtherwise) {
  const float in = 0.02f, after = 0.05f;
  // The last word gets pauseAfterWord, 0.05, and not pauseAfterNumber. In variant 1 the formatted
  // text is spelled, so the zero that "%02d" puts before 7 is spoken as well.
  EXPECT_EQ(Speak(SentenceParamNumber(42), 2), (Words{{"forty", in}, {"two", after}}));
  EXPECT_EQ(Speak(SentenceParamNumber(42), 1), (Words{{"four2", in}, {"two2", after}}));
  EXPECT_EQ(Speak(SentenceParamFormat("%02d", 7), 1), (Words{{"zero2", in}, {"seven2", after}}));
}

TEST_F(RadioSentenceTest, DistancesUseTheHundredsTableOrTheProtocolsLevels) {
  const float after = 0.05f;
  // Variant 101 takes its word from the hundreds table and ignores the limits 50 and 150: 360
  // gives "dist500", where variant 1 would already be at Level2. A negative distance falls to the
  // lowest entry, and one that is no number counts as far.
  struct Case {
    float distance;
    const char *word;
  } hundreds[] = {{49, "dist50"}, {149, "dist100"}, {360, "dist500"}, {5000, "far"}, {-10, "dist50"},
                  {std::numeric_limits<float>::quiet_NaN(), "far"}};
  for (const Case &c : hundreds) {
    SCOPED_TRACE(c.distance);
    SentenceParamDistance param(c.distance, 50, 150, message);
    EXPECT_EQ(Speak(param, 101), (Words{{c.word, after}}));
  }
  EXPECT_STREQ(SentenceParamDistance(5000, 50, 150, message).GetText(101).Data(), "text STR_WORD_DISTFAR");

  // With -1 no marked-target class is chosen and the default limits hold. A limit belongs to the
  // level above it: 49.9 is still Level0, 50 is Level1 and 150 is Level2. A distance that is no
  // number ends in the farthest level.
  struct Level {
    float distance;
    Words words;
    const char *text;
  } levels[] = {{49.9f, {{"close", after}}, "close text"},
                {50, {{"near", after}, {"by", after}}, "near text"},
                {150, {{"far", after}}, "far text"},
                {std::numeric_limits<float>::quiet_NaN(), {{"far", after}}, "far text"}};
  for (const Level &c : levels) {
    SCOPED_TRACE(c.distance);
    SentenceParams params;
    params.AddDistance(c.distance, -1, message);
    EXPECT_EQ(Speak(*params[0], 1), c.words);
    EXPECT_STREQ(params[0]->GetText(1).Data(), c.text);
  }

  // The marked-target class's radii replace the limits.
  MarkedTargetInfo info;
  info.battleRadius = 10;
  info.farRadius = 20;
  // MarkedTargets() hands out a const list, so the cast is needed to add to it. The new entry is
  // the one that index 0 refers to below. With radii 10 and 20 the distance 15 is "near"; under
  // the default limits it would be "close".
  const_cast<AutoArray<MarkedTargetInfo> &>(world.MarkedTargets()).Add(info);
  SentenceParams marked;
  marked.AddDistance(15, 0, message);
  EXPECT_STREQ(marked[0]->GetText(1).Data(), "near text");

  // Without a speaker, or a class of the variant, nothing is said.
  SpeakingMessage mute;
  SentenceParamDistance silent(49, 50, 150, &mute);
  EXPECT_TRUE(Speak(silent, 1).empty());
  EXPECT_STREQ(silent.GetText(1).Data(), "");
  EXPECT_TRUE(Speak(SentenceParamDistance(49, 50, 150, message), 2).empty());
}

TEST_F(RadioSentenceTest, DirectionsPickTheirAngleClassOrTheClockWord) {
  const float after = 0.05f, number = 0.1f;
  const float pi = 3.14159265f;
  // In variant 1 the mode chooses the angle: 1 the compass one, 0 the relative one. Variant 101
  // takes the compass angle even in mode 0, and variant 201 turns the relative angle into a clock
  // word, followed by the pause for numbers. Angles go to the nearest class: 0.4 radians is 22.9
  // degrees, just past the middle of 0 and 45, so it is "northEast". An infinite angle or one that
  // is no number gives neither words nor text.
  struct Case {
    float relative, compass;
    int mode, variant;
    Words words;
    const char *text;
  } cases[] = {
      {0, 0.4f, 1, 1, {{"northEast", after}}, "NE"},
      {0, -0.4f, 1, 1, {{"northWest", after}}, "NW"},
      {pi, 0, 0, 1, {{"behind", after}}, "behind"},
      {pi, 0, 0, 101, {{"north", after}}, "N"},
      {-0.1f, 0, 0, 201, {{"at12", number}}, "text STR_WORD_AT12"},
      {pi / 2, 0, 0, 201, {{"at3", number}}, "text STR_WORD_AT3"},
      {-pi / 2, 0, 0, 201, {{"at9", number}}, "text STR_WORD_AT9"},
      {std::numeric_limits<float>::infinity(), 0, 0, 201, {}, ""},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, {}, ""},
      {0, std::numeric_limits<float>::quiet_NaN(), 1, 1, {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.relative << " " << c.compass << " " << c.variant);
    SentenceParams params;
    params.AddDirection(c.relative, c.compass, c.mode, message);
    EXPECT_EQ(Speak(*params[0], c.variant), c.words);
    EXPECT_STREQ(params[0]->GetText(c.variant).Data(), c.text);
  }
  // -7π/4 is -315 degrees and -8π adds four whole turns; brought back into one turn, that is 45.
  EXPECT_STREQ(SentenceParamDirection::AngleClassName(-7 * pi / 4 - 8 * pi, true).Data(), "45")
      << "several turns below zero stay within one turn";
}

TEST_F(RadioSentenceTest, AzimuthsAndClockPositions) {
  // The text is the azimuth in tens of degrees with two digits, measured from +z towards +x. (-1,
  // 0, 0) is 270 degrees, "27"; (1, 0, 2) is 26.6 degrees, which rounds to "03". A zero vector and
  // a component that is no number both give "00".
  struct Case {
    Vector3P direction;
    const char *text;
  } azimuths[] = {{Vector3P(-1, 0, 0), "27"},
                  {Vector3P(0, 0, 1), "00"},
                  {Vector3P(0, 0, 0), "00"},
                  {Vector3P(std::numeric_limits<float>::quiet_NaN(), 0, 1), "00"},
                  {Vector3P(0, 0, -1), "18"},
                  {Vector3P(1, 0, 2), "03"}};
  for (const Case &c : azimuths) {
    SCOPED_TRACE(c.text);
    SentenceParams params;
    params.AddAzimuth(c.direction);
    EXPECT_STREQ(params[0]->GetText(1).Data(), c.text);
  }

  auto clock = [&](const Vector3P &position) {
    SentenceParams params;
    params.AddClockPosition(position);
    return params.Size() == 1 ? std::string(params[0]->GetText(1).Data()) : std::string("<none>");
  };
  EXPECT_EQ(clock(Vector3P(-10, 0, 0)), "text STR_WORD_AT12") << "no controlling unit";

  MakeGroup();
  group->GetMainSubgroup()->SetDirection(Vector3P(1, 0, 0));
  group->GetUnit(0)->GetPerson()->Move(Vector3P(0, 0, 0));
  world.camera = group->GetUnit(2);
  EXPECT_EQ(clock(Vector3P(10, 0, 0)), "text STR_WORD_AT12");
  // This is the telling check: the same point gave 12 above when no unit was in control, and 12
  // for a point ahead could come from that fallback too.
  EXPECT_EQ(clock(Vector3P(-10, 0, 0)), "text STR_WORD_AT6");
  SentenceParams direction;
  direction.AddClockDirection(Vector3P(0, 0, 1));
  EXPECT_STREQ(direction[0]->GetText(1).Data(), "text STR_WORD_AT9") << "to the left of +x";
  // The unit belongs to the group the destructor releases, so the world shouldn't go on pointing
  // to it.
  world.camera = nullptr;

  SentenceParams none;
  none.AddClockWord(Vector3P(std::numeric_limits<float>::quiet_NaN(), 0, 1));
  EXPECT_EQ(none.Size(), 0) << "an angle that is no number has no clock word";
}

TEST_F(RadioSentenceTest, UnitsTextsAndLocations) {
  MakeGroup();
  SentenceParams params;
  params.AddUnit(group->GetUnit(2));
  EXPECT_EQ(Speak(*params[0], 1), (Words{{"three", 0.2f}}));
  EXPECT_STREQ(params[0]->GetText(1).Data(), "3");
  {
    // Mode 2 isn't known to a unit parameter: text and words both come out empty, and each of the
    // two calls leaves one report of its own.
    banktest::FrameLines lines;
    EXPECT_STREQ(params[0]->GetText(2).Data(), "");
    EXPECT_TRUE(Speak(*params[0], 2).empty());
    EXPECT_EQ(lines.Count("error: lib/AI/radioSentence(1231) : Mode"), 1);
    EXPECT_EQ(lines.Count("error: lib/AI/radioSentence(1186) : Mode"), 1);
  }
  // This unit isn't added to units, so gone holds the one reference the test has. Clearing it ends
  // the unit while params[1] still links to it.
  Ref<AIUnit> gone = new AIUnit(nullptr);
  params.AddUnit(gone);
  gone = nullptr;
  EXPECT_TRUE(Speak(*params[1], 1).empty()) << "a dead link says nothing";
  EXPECT_STREQ(params[1]->GetText(1).Data(), "");

  params.AddText("B2");
  EXPECT_EQ(Speak(*params[2], 1), (Words{{"bravo", 0.02f}, {"two2", 0.05f}}));
  EXPECT_STREQ(params[2]->GetText(1).Data(), "B2");

  // A location has a written name but no spoken words. A null location is accepted too and still
  // takes its place in the list, as params[4] with an empty text.
  Location location(nullptr, Vector3P(0, 0, 0), 1, 1, 0);
  location._text = "Hilltop";
  params.AddLocation(&location);
  params.AddLocation(nullptr);
  EXPECT_TRUE(Speak(*params[3], 1).empty());
  EXPECT_STREQ(params[3]->GetText(1).Data(), "Hilltop");
  EXPECT_STREQ(params[4]->GetText(1).Data(), "");
}

TEST_F(RadioSentenceTest, AggregatedTargetsSayEachKindsWordsJoinedByAnd) {
  // Tank has speech of its own under "short", Truck has none. The protocol's second mode is
  // written "Short", so variant 2 also shows that case doesn't matter and that a kind without the
  // variant falls back to its general speech.
  constexpr const char *Types =
      "class Tank { speechSingular[] = {\"tank\"}; speechPlural[] = {\"tanks\"}; textSingular = \"tank\";\n"
      "  textPlural = \"tanks\"; class SpeechVariants { class short { speechSingular[] = {\"t\"};\n"
      "  speechPlural[] = {\"ts\"}; }; }; };\n"
      "class Truck { speechSingular[] = {\"truck\"}; speechPlural[] = {\"many\", \"trucks\"}; };\n";
  ParamFile file;
  ASSERT_EQ(file.ParseText(Types, std::strlen(Types), "types.cpp"), LSOK);
  Ref<EntityAITypePlain> tank = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAITypePlain> truck = new EntityAITypePlain(ParamEntryPtr());
  tank->LoadSpeech(*file.FindEntry("Tank"));
  truck->LoadSpeech(*file.FindEntry("Truck"));
  EXPECT_STREQ(tank->GetTextPlural().Data(), "tanks");

  AutoArray<AggrTargetKind> kinds;
  // The flag says singular: true gives "tank", false gives the plural list "many", "trucks".
  kinds.Add(AggrTargetKind{tank, true});
  kinds.Add(AggrTargetKind{truck, false});
  SentenceParams params;
  params.AddAggrTargets(kinds, "a tank and trucks", message);
  const float after = 0.05f;
  EXPECT_EQ(Speak(*params[0], 1), (Words{{"tank", after}, {"and", after}, {"many", after}, {"trucks", after}}));
  EXPECT_EQ(Speak(*params[0], 2), (Words{{"t", after}, {"and", after}, {"many", after}, {"trucks", after}}))
      << "the named speech where the kind has it (its case aside)";
  EXPECT_EQ(Speak(*params[0], 0), Speak(*params[0], 1)) << "a variant below 1 is the first";
  EXPECT_EQ(Speak(*params[0], 9), Speak(*params[0], 1)) << "beyond the modes: the first";
  // The text is the one passed in, not built from the kinds.
  EXPECT_STREQ(params[0]->GetText(1).Data(), "a tank and trucks");

  // Without a speaker there is no protocol to read modes from, so even variant 2, "Short" above,
  // is named "Default".
  SpeakingMessage noProtocol;
  SentenceParamAggrTargets plain(kinds, "", &noProtocol);
  EXPECT_STREQ(plain.ModeName(2).Data(), "Default");
}

TEST_F(RadioSentenceTest, UnitListsSayAllATeamOrTheNumbers) {
  MakeGroup();
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  // Units 2, 3 and 4 are the whole of team 1. A list of just these three is spoken as the team,
  // while adding unit 5 turns it back into numbers.
  for (int n : {2, 3, 4}) ui->SetTeam(group->GetUnit(n - 1), 1);
  auto say = [&](const AutoArray<LLink<AIBrain>> &list, bool vehicle, bool noTeam) {
    SentenceParamUnitList param(list, vehicle, noTeam);
    return Speak(param, 1);
  };
  auto text = [&](const AutoArray<LLink<AIBrain>> &list, int mode) {
    return std::string(SentenceParamUnitList(list, false, false).GetText(mode).Data());
  };
  const float between = 0.03f, after = 0.2f;
  EXPECT_EQ(say(List({3}), false, false), (Words{{"three", after}}));
  EXPECT_EQ(say(List({2, 3, 4, 5, 6}), false, false), (Words{{"all", after}}));
  EXPECT_EQ(say(List({1, 2, 3, 4, 5, 6}), false, false), (Words{{"all", after}}));
  EXPECT_EQ(text(List({2, 3, 4, 5, 6}), 1), "text STR_WORD_ALL");
  EXPECT_EQ(say(List({2, 3, 4}), false, false), (Words{{"redTeam", after}}));
  EXPECT_EQ(text(List({2, 3, 4}), 2), "text STR_WORD_TEAM_RED") << "a team is written in any mode";
  EXPECT_EQ(say(List({2, 3, 4, 5}), false, false),
            (Words{{"two", between}, {"three", between}, {"four", between}, {"five", after}}));
  EXPECT_EQ(say(List({2, 3, 4}), false, true),
            (Words{{"two", between}, {"three", between}, {"four", after}}))
      << "the no-team flag";
  EXPECT_EQ(text(List({2, 3, 4, 5}), 1), "2..5");
  {
    banktest::FrameLines lines;
    // The range of numbers is written in mode 1. Mode 2 gives an empty text and a report, unlike
    // the team above, which is written there too.
    EXPECT_EQ(text(List({2, 3, 4, 5}), 2), "");
    EXPECT_EQ(lines.Count("error: lib/AI/radioSentence(1322) : Mode"), 1);
  }

  // With the vehicle flag: a gunner under a commander of another group is
  // left out; one under a commander of this group brings him in.
  other = new AIGroup(true);
  AIUnit *stranger = Unit(other, 0);
  Ref<EntityAIFull> foreign = new EntityAIFull(nullptr, type, CreateObjectId{});
  Ref<EntityAIFull> own = new EntityAIFull(nullptr, type, CreateObjectId{});
  // The first argument is the commander and the third the gunner. So unit 2 is gunner under the
  // stranger, and unit 3 is gunner under unit 5 of the own group.
  foreign->SetCrewBrains(stranger, nullptr, group->GetUnit(1));
  own->SetCrewBrains(group->GetUnit(4), nullptr, group->GetUnit(2));
  group->GetUnit(1)->SetInVehicle(foreign);
  group->GetUnit(2)->SetInVehicle(own);
  // Unit 2 drops out because his commander is in the other group, which leaves "four" with the
  // closing pause of the list.
  EXPECT_EQ(say(List({2, 4}), true, true), (Words{{"four", after}}));
  const AutoArray<LLink<AIBrain>> addressed = BuildAddressedUnits(List({3}), true);
  ASSERT_EQ(addressed.Size(), 2);
  EXPECT_EQ(addressed[1].GetLink(), group->GetUnit(4)) << "the commander comes in";
  EXPECT_EQ(say(List({2, 4}), false, true), (Words{{"two", between}, {"four", after}})) << "without the flag";
  // The two vehicles are locals and end with this test, before the fixture releases the units, so
  // their crews are emptied first.
  foreign->SetCrewBrains(nullptr, nullptr, nullptr);
  own->SetCrewBrains(nullptr, nullptr, nullptr);
  world.SetInGameUI(nullptr);
}

TEST_F(RadioSentenceTest, UnitIdListsWriteRunsOfNumbers) {
  group = new AIGroup(true);
  // Slot 5 stays empty, so there is no unit 6 and the numbers can break into separate runs.
  for (int slot : {0, 1, 2, 4, 6, 7, 3}) Unit(group, slot);
  auto format = [&](std::initializer_list<int> numbers, int size) {
    AutoArray<LLink<AIBrain>> list;
    for (int n : numbers) list.Add(LLink<AIBrain>(group->GetUnit(n - 1)));
    // Filled with 'x' so that the terminator has to come from FormatUnitIdList itself, even for an
    // empty list or a buffer that is too short.
    std::vector<char> buffer(size_t(size), 'x');
    FormatUnitIdList(list, buffer.data(), size);
    return std::string(buffer.data());
  };
  // The numbers are sorted and the second 2 is dropped. Three in a row become "1..3", but a run of
  // two stays as "7, 8".
  EXPECT_EQ(format({7, 1, 2, 3, 5, 8, 2}, 256), "1..3, 5, 7, 8");
  EXPECT_EQ(format({4, 5}, 256), "4, 5");
  // Six bytes hold five characters and the terminator, so the text is cut right after the comma.
  EXPECT_EQ(format({1, 2, 3, 5, 7, 8}, 6), "1..3,");
  EXPECT_EQ(format({}, 256), "");
  // A number of 0 or below is left out.
  group->GetUnit(0)->SetUnitNumber(0);
  group->GetUnit(1)->SetUnitNumber(-4);
  EXPECT_EQ(format({1, 2, 3}, 256), "3");
}

} // namespace radiosentencetest
