// The confirmed hints: the one-text hint that fits its box to the text and
// closes on Space, the titled hint laid out once when its controls are
// ready, and the notebook's weather, date and grid texts.
#include <gtest/gtest.h>

#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace hintdialogstest {

using uitest::PlainControl;

// A null string becomes an empty one, because building a std::string from a null pointer is
// undefined. Comparisons therefore do not tell null from empty.
std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }

// Builds the class text of one control, named after its idc. The horizontal placement is fixed,
// since the tests vary only y and h. The extra text lands inside the braces and must bring its own
// semicolons.
std::string Ctrl(int idc, int type, float y, float h, const std::string &extra = "") {
  return "class C" + std::to_string(idc) + " { type = " + std::to_string(type) + "; idc = " + std::to_string(idc) +
         "; x = 0.1; y = " + std::to_string(y) + "; w = 0.8; h = " + std::to_string(h) +
         "; sizeEx = 0.05; size = 0.05; " + extra + " };";
}

class HintDialogsTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // Key state is global, so it is cleared before and after a test. Otherwise a Space press could
    // carry over into the next one.
    GInput().ResetState();
    // The date format is supplied here so that the notebook's date text does not depend on a
    // language file.
    const std::string csv = "LANGUAGE,English\nSTR_DATE_FORMAT,%d-%y\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
  }
  void TearDown() override {
    GInput().ResetState();
    ClearStringtables();
    UiTest::TearDown();
  }
  // The idc must belong to an existing control, as the cast result is used without a check.
  static Control::Rect At(const Display &display, int idc) {
    return dynamic_cast<Control *>(display.GetCtrl(idc))->GetPosition();
  }
  static std::string Shown(const Display &display, int idc) {
    ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
    // A missing control yields a marker instead of a crash, so the failed comparison shows what
    // went wrong.
    return text ? Text(text->GetText()) : "<missing>";
  }
};

// ---- one text ----

TEST_F(HintDialogsTest, TheBoxFitsTheTextAndTheContinueTextFollows) {
  Config("class RscDisplayHintC { idd = 57; class controls { " + Ctrl(101, 0, 0.1f, 0.3f) +
         Ctrl(102, 0, 0.15f, 0.2f, "style = 16;") + Ctrl(2, 11, 0.5f, 0.05f, "text = \"go on\";") + " }; };");
  struct Case {
    const char *text;
    float height, background, next;
  } cases[] = {{"one line", 0.05f, 0.15f, 0.35f}, {"1\\n2\\n3\\n4\\n5\\n6\\n7\\n8", 0.4f, 0.5f, 0.7f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Ref<DisplayHintC> hint = new DisplayHintC(nullptr, RString(c.text));
    EXPECT_NEAR(At(*hint, 102).h, c.height, 1e-5f);
    EXPECT_NEAR(At(*hint, 101).h, c.background, 1e-5f);
    EXPECT_NEAR(At(*hint, 101).y, 0.1f, 1e-5f) << "the background keeps its top";
    EXPECT_NEAR(At(*hint, 2).y, c.next, 1e-5f);
    EXPECT_EQ(Text(hint->GetHintText()), c.text);
    EXPECT_FALSE(dynamic_cast<Control *>(hint->GetCtrl(102))->IsEnabled());
    EXPECT_FALSE(hint->GetEnableSimulation());
  }
}

TEST_F(HintDialogsTest, SpaceClosesTheHintOnceAndIsConsumed) {
  // Only the text control is configured, so the hint also has to work without a background or a
  // continue text.
  Config("class RscDisplayHintC { idd = 57; class controls { " + Ctrl(102, 0, 0.15f, 0.2f) + " }; };");
  Ref<Display> parent = new Display();
  ShowHintC(parent.GetRef(), RString("read me"));
  auto *hint = dynamic_cast<DisplayHintC *>(parent->GetChild());
  ASSERT_NE(hint, nullptr);
  hint->OnSimulate(nullptr);
  EXPECT_EQ(hint->GetExitCode(), -1) << "no key yet";
  GInput().FeedKeyPresses(DisplayHintC::KeySpace, 1);
  hint->OnSimulate(nullptr);
  EXPECT_EQ(hint->GetExitCode(), 2);
  // Asking for the key again must find nothing, which shows that the hint used up the press it
  // reacted to.
  EXPECT_FALSE(GInput().GetKeyToDo(DisplayHintC::KeySpace, false)) << "the press does not reach the game";
  // The exit code is put back to -1 so that a second close would be noticed.
  hint->Exit(-1);
  hint->OnSimulate(nullptr);
  EXPECT_EQ(hint->GetExitCode(), -1) << "a second frame finds no press";
}

// ---- a title with paragraphs ----

// The paragraphs need the height the test gives.
class FixedHeightHint : public DisplayHintCEx {
public:
  // The height is stored only after the base constructor has finished, and during that constructor
  // virtual calls do not reach this class. The override works because the layout waits for OnDraw.
  FixedHeightHint(const RString &title, const RefArray<INode> &texts, float height)
      : DisplayHintCEx(nullptr, title, texts), height(height) {}
  float ParagraphsHeight() const override { return height; }
  float height;
};

// Without the text, control 102 is left out altogether, and the hint has nowhere to show its
// paragraphs.
std::string HintExConfig(bool withText = true) {
  return "class RscDisplayHintCEx { idd = 72; indent = \"#dot\"; class controls { " + Ctrl(101, 0, 0.35f, 0.3f) +
         Ctrl(103, 0, 0.37f, 0.05f) + Ctrl(105, 0, 0.36f, 0.05f) +
         (withText ? Ctrl(102, 13, 0.43f, 0.1f) : std::string()) + Ctrl(104, 1, 0.60f, 0.05f) +
         Ctrl(106, 0, 0.62f, 0.05f) + " }; };";
}

RefArray<INode> Paragraphs(int count) {
  RefArray<INode> texts;
  // The nodes are made without a parent and hold p0, p1 and so on. A count of 0 gives an empty
  // array.
  for (int i = 0; i < count; ++i) texts.Add(Ref<INode>(CreateTextASCII(nullptr, RString(("p" + std::to_string(i)).c_str()))));
  return texts;
}

TEST_F(HintDialogsTest, TheTitledHintIsLaidOutOnceWhenItsControlsAreReady) {
  Config(HintExConfig());
  Ref<FixedHeightHint> hint = new FixedHeightHint(RString("Title"), Paragraphs(2), 0.2f);
  EXPECT_EQ(Text(hint->GetTitle()), "Title");
  EXPECT_FALSE(hint->IsLaidOut());
  // Simulating alone must not trigger the layout; the check after the first draw would catch it.
  hint->OnSimulate(nullptr);

  Ref<PlainControl> loading = new PlainControl(0, 150);
  // One control that is not ready is enough to hold back the whole layout, so the background still
  // has its configured place after the first draw.
  loading->ready = false;
  hint->AddControl(loading.GetRef());
  hint->OnDraw(nullptr, 1);
  EXPECT_FALSE(hint->IsLaidOut()) << "a control is not ready";
  EXPECT_NEAR(At(*hint, 101).y, 0.35f, 1e-5f);
  loading->ready = true;
  hint->OnDraw(nullptr, 1);
  ASSERT_TRUE(hint->IsLaidOut());
  const struct {
    int idc;
    float y, h;
  } expected[] = {{101, 0.25f, 0.5f}, {103, 0.27f, 0.05f}, {105, 0.26f, 0.05f}, {102, 0.33f, 0.2f},
                  {106, 0.72f, 0.05f}, {104, 0.70f, 0.05f}};
  for (const auto &e : expected) {
    SCOPED_TRACE(e.idc);
    EXPECT_NEAR(At(*hint, e.idc).y, e.y, 1e-5f);
    EXPECT_NEAR(At(*hint, e.idc).h, e.h, 1e-5f);
  }
  // A second layout would use the new height and change the background, so an unchanged 0.5 proves
  // that later draws leave it alone.
  hint->height = 0.4f;
  hint->OnDraw(nullptr, 1);
  EXPECT_NEAR(At(*hint, 101).h, 0.5f, 1e-5f) << "laid out once";

  hint->OnButtonClicked(104);
  EXPECT_EQ(hint->GetExitCode(), 104);
}

TEST_F(HintDialogsTest, TheParagraphsFollowAnIndentPictureAndASpace) {
  Config(HintExConfig());
  for (int count : {0, 2}) {
    SCOPED_TRACE(count);
    const RefArray<INode> texts = Paragraphs(count);
    Ref<DisplayHintCEx> hint = new DisplayHintCEx(RString("T"), texts);
    auto *shown = dynamic_cast<NodeStructured *>(hint->GetShownText());
    ASSERT_NE(shown, nullptr);
    // One break leads the text, then a paragraph takes five nodes: picture, space, the paragraph
    // and two breaks. Two paragraphs make 11 children, with the paragraphs themselves at 3 and 8.
    ASSERT_EQ(shown->NChildren(), 1 + 5 * count);
    EXPECT_NE(dynamic_cast<TextBreak *>(shown->GetChild(0)), nullptr);
    for (int i = 0; i < count; ++i) {
      const int at = 1 + 5 * i;
      EXPECT_NE(dynamic_cast<TextImage *>(shown->GetChild(at)), nullptr);
      auto *space = dynamic_cast<TextASCII *>(shown->GetChild(at + 1));
      ASSERT_NE(space, nullptr);
      EXPECT_EQ(Text(space->GetText()), " ");
      // The pointers are compared, so the tree must hold the caller's node and not a copy with
      // equal text.
      EXPECT_EQ(shown->GetChild(at + 2), texts[i].GetRef()) << "the paragraph itself";
      EXPECT_NE(dynamic_cast<TextBreak *>(shown->GetChild(at + 3)), nullptr);
      EXPECT_NE(dynamic_cast<TextBreak *>(shown->GetChild(at + 4)), nullptr);
    }
    auto *control = dynamic_cast<CStructuredText *>(hint->GetCtrl(102));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetNode(), shown);
  }
}

TEST_F(HintDialogsTest, WithoutTheParagraphControlTheLayoutTakesNoHeight) {
  Config(HintExConfig(false));
  Ref<DisplayHintCEx> hint = new DisplayHintCEx(RString("Only a title"), Paragraphs(3));
  // No text tree is built without its control, even though three paragraphs were given. The layout
  // then adds 0 and the configured places come out unchanged.
  EXPECT_EQ(hint->GetShownText(), nullptr);
  hint->OnDraw(nullptr, 1);
  ASSERT_TRUE(hint->IsLaidOut());
  EXPECT_NEAR(At(*hint, 101).y, 0.35f, 1e-5f) << "0.5 - 0.3 / 2";
  EXPECT_NEAR(At(*hint, 101).h, 0.3f, 1e-5f);
  EXPECT_NEAR(At(*hint, 104).y, 0.60f, 1e-5f);
  EXPECT_EQ(Text(hint->GetTitle()), "Only a title");
}

// ---- the notebook ----

class TestNotebook : public DisplayNotebook {
public:
  explicit TestNotebook(const ParamEntry &cls) : DisplayNotebook(nullptr, cls) {
    // The resource is loaded once the base is complete, so virtual calls made while creating
    // controls can reach the notebook's own overrides.
    LoadDisplayResource(&cls);
  }
  int GetWeather() const override { return weather; }
  // Only the first value is written, as a mark that the test finds again in GetShownPosition.
  void GetPosition(Position &position) const override { position.values[0] = 7; }
  bool GetMapPosition(Vector3P &position) const override {
    // The position is filled in even when the result is false, so the test shows that the result
    // alone decides whether a grid is shown.
    position = Vector3P(100, 0, 200);
    return onMap;
  }
  int weather = 0;
  bool onMap = true;
};

TEST_F(HintDialogsTest, TheNotebookShowsTheWeatherTheDateAndTheGrid) {
  Config("class RscNotebook { idd = 9; textureClear = \"clear\"; textureCloudly = \"cloudly\";"
         " textureOvercast = \"overcast\"; textureRainy = \"rainy\"; textureStormy = \"stormy\";"
         " class controls { " + Ctrl(52, 0, 0.1f, 0.1f) + Ctrl(53, 0, 0.2f, 0.1f) + Ctrl(55, 0, 0.3f, 0.1f) +
         " }; };");
  Ref<TestNotebook> notebook = new TestNotebook(*Pars().FindEntry("RscNotebook"));
  // The old text makes a change visible: it must be replaced by the grid here and emptied when off
  // the map below.
  GetTextContainer(notebook->GetCtrl(53))->SetText(RString("old"));
  // Kinds count from 1 in the order of the textures above, so 3 is overcast and 5 is stormy.
  notebook->weather = 3;
  notebook->OnDraw(nullptr, 1);
  EXPECT_EQ(Shown(*notebook, 52), "overcast");
  // Day 120 counts from zero. January to April of 1985 have 31 + 28 + 31 + 30 = 120 days, so it is
  // the first of May, and "%d-%y" gives "1-85".
  EXPECT_EQ(Shown(*notebook, 55), "1-85") << "day 120 of 1985";
  EXPECT_EQ(Shown(*notebook, 53), Text(PositionToGrid(Vector3P(100, 0, 200))));
  EXPECT_EQ(notebook->GetShownPosition().values[0], 7);
  notebook->weather = 0;
  notebook->OnDraw(nullptr, 1);
  EXPECT_EQ(Shown(*notebook, 52), "overcast") << "kind 0 keeps the picture";
  notebook->weather = 5;
  notebook->onMap = false;
  GetTextContainer(notebook->GetCtrl(53))->SetText(RString("old"));
  notebook->OnDraw(nullptr, 1);
  EXPECT_EQ(Shown(*notebook, 52), "stormy");
  EXPECT_EQ(Shown(*notebook, 53), "");
}

TEST_F(HintDialogsTest, TheNotebookClockStartsAtTenOnDay120Of1985) {
  Config("class RscNotebook { idd = 9; class controls { " + Ctrl(54, 0, 0.1f, 0.1f) + Ctrl(53, 0, 0.2f, 0.1f) +
         " }; };");
  Ref<TestNotebook> notebook = new TestNotebook(*Pars().FindEntry("RscNotebook"));
  // Controls 54 and 53 have the same configured type, so it is the idc that makes 54 a clock.
  auto *clock = dynamic_cast<CStaticTime *>(notebook->GetCtrl(54));
  ASSERT_NE(clock, nullptr);
  EXPECT_FALSE(clock->IsBlinking());
  EXPECT_EQ(dynamic_cast<CStaticTime *>(notebook->GetCtrl(53)), nullptr) << "other idcs as usual";
  EXPECT_EQ(clock->GetClock().GetYear(), 1985);
  // The time is a fraction of a 365-day year: 120 / 365 = 0.32876712, plus 10 of 8760 hours. A
  // tolerance of 1e-6 is about 32 seconds, so the hour is checked more tightly below.
  EXPECT_NEAR(clock->GetClock().GetTimeInYear(), 0.32876712f + 10.0f / 8760, 1e-6f);
  const float hours = clock->GetClock().GetTimeOfDay() * 24;
  EXPECT_NEAR(hours, 10.0f, 1.0f / 3600) << "within a second of 10:00:00";
  tm date{};
  clock->GetClock().GetDate(date);
  // The standard tm_yday counts from 0, which matches the 120 / 365 above.
  EXPECT_EQ(date.tm_yday, 120);
}

} // namespace hintdialogstest
