/*
 * Runs the group icon commands as script text against group G and compares each answer and
 * reported error with what the group's GroupMarkers object holds afterwards. The fixture installs
 * a recording engine in GEngine, so pictures come from a map that the test fills, and parses the
 * icon classes into the global Pars(). A command looks up its class there, takes the picture from
 * the bank and changes the icons that Markers() returns. Ids come from a counter in that object,
 * so within a test the order of the commands decides the expected numbers.
 */
#include "lib/Commands/groupIconCommands.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"

namespace {

// Two icon classes with pictures the bank has, one whose picture it lacks,
// and two whose pictures lie outside the working folder (the bank has
// textures under those names too, so only the name check keeps them out).
constexpr const char *GroupIconConfig = R"(
class cfgGroupIcons {
  class b_inf { icon = "b_infFixture"; shadow = 1; size = 24; };
  class b_hq { icon = "\data\hqFixture"; shadow = 0; size = 16; };
  class b_nopic { icon = "missingFixture"; };
  class b_up { icon = "..\outsideFixture"; shadow = 1; size = 24; };
  class b_host { icon = "/tmp/hostFixture"; shadow = 1; size = 24; };
};
)";

// Group G of the fixture, a texture bank holding the pictures by their
// normalised names, and the icon classes in the global configuration.
class GroupIconTest : public commandtest::ScriptGroupTest<> {
protected:
  // GEngine and Pars() are globals that outlive the test, so the old engine is remembered here for
  // TearDown, and the configuration is cleared before the fixture's own classes are parsed.
  void SetUp() override {
    InstallWorld(FlatLand(1, 2, 10.0f));
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    StartScripts();
    SetNames();
    previousEngine = GEngine;
    GEngine = &engine;
    infantry = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
    headquarters = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
    // The keys are names as the bank sees them after normalising: "b_infFixture" becomes
    // "b_inffixture.paa", and "\data\hqFixture" loses its leading backslash as well. A key in any
    // other form would not be found, and the icon would be refused.
    engine.textBank.textures["b_inffixture.paa"] = infantry;
    engine.textBank.textures["data\\hqfixture.paa"] = headquarters;
    engine.textBank.textures["..\\outsidefixture.paa"] = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
    engine.textBank.textures["/tmp/hostfixture.paa"] = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(GroupIconConfig, std::strlen(GroupIconConfig), "config.cpp"), LSOK);
  }
  void TearDown() override {
    Pars().Clear();
    GEngine = previousEngine;
    ScriptGroupTest::TearDown();
  }
  // infantry and headquarters are entered in the bank's map as well as in the members, so both
  // places are emptied.
  void Release() override {
    infantry = nullptr;
    headquarters = nullptr;
    engine.textBank.textures.clear();
  }

  // Returns a reference to the live object, so tests also use it to write icons, counters and
  // colours that the commands then read.
  GroupMarkers &Markers() { return group->GetGroupMarkers(); }
  // Gives the answer as script text, so one string comparison covers nested arrays, quotes and
  // numbers together, as in ["b_inf",[0,0]].
  std::string Text(const std::string &script) { return Run(script).GetText().Data(); }

  enginetest::RecordingEngine engine;
  Engine *previousEngine = nullptr;
  Ref<Texture> infantry, headquarters;
};

TEST_F(GroupIconTest, AddingAnIconReadsItsClassAndKeepsTheVerticalOffsetNegated) {
  struct Case {
    // An empty error means that none may be reported, and only then is the command's answer
    // compared. x and y are the stored offsets: an operand of [0.5, 0.25] is expected as 0.5 and
    // -0.25.
    const char *operand;
    std::string error;
    bool added;
    float x, y; // as stored
  };
  // A bad offset does not stop the icon from being added. The number 5 reports a type error and
  // leaves 0, 0; ["a", 1] loses just x and stores y as -1; a lone [2] is ignored without a report.
  // A wrong class or a wrong count of operands adds nothing, and of those cases only [5] reports
  // an error.
  const Case cases[] = {
      {R"(["b_inf"])", "", true, 0, 0},
      {R"(["b_inf"])", "", true, 0, 0},
      {R"(["b_inf", [0.5, 0.25]])", "", true, 0.5f, -0.25f},
      {R"(["b_inf", 5])", TypeError(GameScalar, GameArray), true, 0, 0},
      {R"(["b_inf", ["a", 1]])", TypeError(GameString, GameScalar), true, 0, -1},
      {R"(["b_inf", [2]])", "", true, 0, 0},
      {"[]", "", false, 0, 0},
      {R"(["b_inf", [0, 0], 3])", "", false, 0, 0},
      {"[5]", TypeError(GameScalar, GameString), false, 0, 0},
      {R"(["b_nopic"])", "", false, 0, 0},
      {R"(["b_nosuch"])", "", false, 0, 0},
      {R"(["b_up"])", "", false, 0, 0},
      {R"(["b_host"])", "", false, 0, 0},
  };
  // Advances only when an icon is added, so the test also proves that a refused command uses up no
  // id.
  int nextId = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operand);
    const int before = Markers()._groupMakers.Size();
    GameValue result;
    // The result is passed out as well, because a refused icon shows itself by the answer -1 and
    // mostly not by an error.
    EXPECT_EQ(ErrorOf(std::string("G addGroupIcon ") + c.operand, &result), c.error);
    // A reported error leaves the script without the command's answer.
    if (c.error.empty()) EXPECT_EQ(result.GetScalar(), c.added ? float(nextId) : -1.0f);
    if (!c.added) {
      EXPECT_EQ(Markers()._groupMakers.Size(), before);
      continue;
    }
    ASSERT_EQ(Markers()._groupMakers.Size(), before + 1);
    // New icons are appended, so the old size is the index of the one just added.
    const GroupMarkers::Icon &icon = Markers()._groupMakers[before];
    EXPECT_EQ(icon._ID, nextId++);
    EXPECT_STREQ(icon._name.Data(), "b_inf");
    EXPECT_EQ(icon.texture.GetRef(), infantry.GetRef());
    EXPECT_NE(icon.shadow, 0);
    EXPECT_EQ(icon.size, 24.0f);
    EXPECT_EQ(icon._offsetX, c.x);
    EXPECT_EQ(icon._offsetY, c.y);
  }
  // The answer -1 would also come from a missing picture. The load count shows that the name was
  // turned down before the bank was asked.
  EXPECT_EQ(engine.textBank.loads.count("..\\outsidefixture.paa"), 0u) << "a name that climbs out is never loaded";
  EXPECT_EQ(engine.textBank.loads.count("/tmp/hostfixture.paa"), 0u) << "a host path is never loaded";
  // A null group gives the same -1 as a refused icon, so a script cannot tell the two apart by the
  // answer.
  EXPECT_EQ(Run(R"(grpNull addGroupIcon ["b_inf"])").GetScalar(), -1.0f);
}

TEST_F(GroupIconTest, ChangingTheIconsOfAnIdKeepsOrReplacesTheirOffsets) {
  // When changed is false the remaining columns are fillers: the loop then checks that the icon
  // still has its starting values.
  struct Case {
    const char *operand;
    std::string error;
    bool changed;
    const char *name;
    bool shadow;
    float size;
    bool picture;
    float x, y; // as stored
  };
  // Without an offset operand the old offsets stay; with [0, 1] they become 0 and -1. A wrong
  // offset type reports an error but still changes the icon and resets the offsets to 0, 0. [1]
  // alone empties the name and picture, and sets no shadow and size 32, yet keeps the offsets. An
  // id of 1.4 finds icon 1.
  const Case cases[] = {
      {R"([1, "b_inf"])", "", true, "b_inf", true, 24, true, 0.5f, -0.25f},
      {R"([1, "b_inf", [0, 1]])", "", true, "b_inf", true, 24, true, 0, -1},
      {R"([1.4, "b_inf", 5])", TypeError(GameScalar, GameArray), true, "b_inf", true, 24, true, 0, 0},
      {"[1]", "", true, "", false, 32, false, 0.5f, -0.25f},
      {R"([7, "b_inf"])", "", false, "", false, 0, false, 0, 0},
      {R"(["1"])", TypeError(GameString, GameScalar), false, "", false, 0, false, 0, 0},
      {"[]", "", false, "", false, 0, false, 0, 0},
      {R"([1, "b_nopic"])", "", false, "", false, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operand);
    // Two icons of id 1 (both change) around one of id 2 (never changes).
    Markers()._groupMakers.Clear();
    // Clearing the list does not reset the counter, so it is set back by hand. The three AddIcon
    // calls then hand out 1, 2 and 3 in every case, and the third is renumbered to 1 below.
    Markers()._IDcounter = 0;
    Markers().AddIcon(headquarters, "b_hq", 0, 16, 0.5f, -0.25f);
    Markers().AddIcon(headquarters, "b_hq", 0, 16, 3, 4);
    Markers().AddIcon(headquarters, "b_hq", 0, 16, 0.5f, -0.25f);
    Markers()._groupMakers[2]._ID = 1;
    EXPECT_EQ(ErrorOf(std::string("G setGroupIcon ") + c.operand), c.error);
    for (int i : {0, 2}) {
      const GroupMarkers::Icon &icon = Markers()._groupMakers[i];
      if (!c.changed) {
        EXPECT_STREQ(icon._name.Data(), "b_hq");
        EXPECT_EQ(icon.texture.GetRef(), headquarters.GetRef());
        EXPECT_EQ(icon._offsetY, -0.25f);
        continue;
      }
      EXPECT_STREQ(icon._name.Data(), c.name) << "icon " << i;
      EXPECT_EQ(icon.shadow != 0, c.shadow);
      EXPECT_EQ(icon.size, c.size);
      EXPECT_EQ(icon.texture.GetRef(), c.picture ? infantry.GetRef() : nullptr);
      EXPECT_EQ(icon._offsetX, c.x);
      EXPECT_EQ(icon._offsetY, c.y);
    }
    // This icon sits between the two matching ones, so a change applied to everything after the
    // first match would show here.
    const GroupMarkers::Icon &other = Markers()._groupMakers[1];
    EXPECT_STREQ(other._name.Data(), "b_hq");
    EXPECT_EQ(other._offsetX, 3.0f);
  }
  EXPECT_EQ(ErrorOf(R"(grpNull setGroupIcon [1, "b_inf"])"), "");
}

// Follows one group through adding, reading, removing and clearing. Each step builds on the ids
// left by the one before, so the lines cannot be reordered.
TEST_F(GroupIconTest, ReadingRemovingAndClearingIcons) {
  EXPECT_EQ(Run(R"(G addGroupIcon ["b_inf"])").GetScalar(), 1.0f);
  EXPECT_EQ(Run(R"(G addGroupIcon ["b_hq", [0.5, 0.25]])").GetScalar(), 2.0f);
  EXPECT_EQ(Text("G getGroupIcon 1.4"), R"(["b_inf",[0,0]])");
  // The vertical offset is negated twice: 0.25 is stored as -0.25 and negated again on reading, so
  // the script gets back 0.25.
  EXPECT_EQ(Text("G getGroupIcon 2"), R"(["b_hq",[0.5,0.25]])") << "the offsets as the script gave them";
  EXPECT_EQ(Text("getGroupIcons G"), R"([[1,"b_inf",[0,0]],[2,"b_hq",[0.5,0.25]]])");

  Run("G removeGroupIcon 1");
  EXPECT_EQ(Text("G getGroupIcon 1"), "[]");
  EXPECT_EQ(Text("getGroupIcons G"), R"([[2,"b_hq",[0.5,0.25]]])");
  // Id 1 is free again after the removal but is not reused: the counter stands at 2, so the new
  // icon gets 3.
  EXPECT_EQ(Run(R"(G addGroupIcon ["b_inf"])").GetScalar(), 3.0f);

  Run("clearGroupIcons G");
  EXPECT_EQ(Text("getGroupIcons G"), "[]");
  EXPECT_EQ(Run(R"(G addGroupIcon ["b_inf"])").GetScalar(), 4.0f) << "the id counter is kept";

  for (const char *script : {"grpNull getGroupIcon 1", "getGroupIcons grpNull", "getGroupIconParams grpNull"})
    EXPECT_EQ(Text(script), "[]") << script;
  EXPECT_EQ(ErrorOf("clearGroupIcons grpNull"), "");
}

TEST_F(GroupIconTest, IconParametersPassTheirColoursThroughBytes) {
  const GameValue defaults = Run("getGroupIconParams G");
  ASSERT_EQ(defaults.GetArray().Size(), 6);
  EXPECT_EQ(std::string(defaults.GetArray()[0].GetText().Data()), "[1,1,1,1]") << "channels are clamped to a byte";

  // The values are written straight into the markers, so this test depends on the reading command
  // alone and not on setGroupIconParams.
  Markers()._markerColor = Color(0.5f, 0.5f, 0.5f, 1);
  Markers()._waypointColor = Color(0, 0, 0, 1);
  Markers()._text = "Alpha";
  Markers()._scale = 2;
  Markers()._showIcon = true;
  Markers()._waypoints = false;
  const GameValue params = Run("getGroupIconParams G");
  ASSERT_EQ(params.GetArray().Size(), 6);
  const GameArrayType &marker = params.GetArray()[0].GetArray();
  ASSERT_EQ(marker.Size(), 4);
  // A channel of 0.5 comes back as byte 128 over 255, about 0.502, so comparing with 0.5 would
  // fail. 0 and 1 survive the trip exactly.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(marker[i].GetScalar(), 128.0f / 255.0f);
  EXPECT_EQ(marker[3].GetScalar(), 1.0f);
  EXPECT_STREQ(params.GetArray()[1].GetString().Data(), "Alpha");
  EXPECT_EQ(params.GetArray()[2].GetScalar(), 2.0f);
  EXPECT_TRUE(params.GetArray()[3].GetBool());
  EXPECT_FALSE(params.GetArray()[4].GetBool());
  EXPECT_EQ(std::string(params.GetArray()[5].GetText().Data()), "[0,0,0,1]");
}

TEST_F(GroupIconTest, IconParametersAreReadFromTheLastWithDefaultsForWhatIsMissingOrWrong) {
  // The six stored values: colour | text | scale | visible | second flag |
  // second colour.
  auto stored = [&]() {
    const GroupMarkers &m = Markers();
    // %g prints whole channels without decimals, so a colour reads "1 0 0 1", while the scale
    // below goes through std::to_string and reads "1.000000". The expected strings rely on both
    // forms.
    auto color = [](const Color &c) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%g %g %g %g", c.r, c.g, c.b, c.a);
      return std::string(buffer);
    };
    return color(m._markerColor) + "|" + (m._text.Data() ? m._text.Data() : "") + "|" + std::to_string(m._scale) +
           "|" + std::to_string(m._showIcon) + "|" + std::to_string(m._waypoints) + "|" + color(m._waypointColor);
  };
  // What a missing or wrong element falls back to: white marker, no text, scale 1, visible, second
  // flag off, black second colour.
  const std::string defaults = "1 1 1 1||1.000000|1|0|0 0 0 1";
  struct Case {
    const char *operand;
    std::string error;
    std::string expected;
  };
  // Several elements can be wrong at once, and the error that stands is the one nearest the end.
  // [[1, 0, 0], 5] reports the number given for the text, not the short colour; in the last row
  // the 1 at the fourth place is reported, not "2" or 5. An empty colour array counts as missing
  // and reports nothing. Seven elements reset every value to its default without an error.
  const Case cases[] = {
      {"[[1, 0, 0, 1]]", "", "1 0 0 1||1.000000|1|0|0 0 0 1"},
      {"[[1, 0, 0, 1], 5]", TypeError(GameScalar, GameString), "1 0 0 1||1.000000|1|0|0 0 0 1"},
      {R"([[], "A"])", "", "1 1 1 1|A|1.000000|1|0|0 0 0 1"},
      {R"([[1, 0, 0], "A"])", "dim 3 4", "1 1 1 1|A|1.000000|1|0|0 0 0 1"},
      {"[[1, 0, 0], 5]", TypeError(GameScalar, GameString), defaults},
      {R"([[1, 0, 0, 1], "t", 2, false, true, [0, 0, 1, 1]])", "", "1 0 0 1|t|2.000000|0|1|0 0 1 1"},
      {R"([[1, 0, 0, 1], "t", 2, false, true, [0, 0, 1, 1], 7])", "", defaults},
      {R"([5, "t", "2", 1, true, []])", TypeError(GameScalar, GameBool), "1 1 1 1|t|1.000000|1|1|0 0 0 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operand);
    // Gives the text a value that no case expects, so a default of no text is seen to be really
    // written.
    Markers()._text = "before";
    EXPECT_EQ(ErrorOf(std::string("G setGroupIconParams ") + c.operand), c.error);
    EXPECT_EQ(stored(), c.expected);
  }
  // Keeps the state left by the last case, against which the empty array and the null group are
  // both compared.
  const std::string set = stored();
  EXPECT_EQ(ErrorOf("G setGroupIconParams []"), "");
  EXPECT_EQ(stored(), set) << "an empty array changes nothing";
  EXPECT_EQ(ErrorOf("grpNull setGroupIconParams [[1, 0, 0, 1]]"), "");
  EXPECT_EQ(stored(), set);
}

} // namespace
