// The command menus on the head-up display (the classic column with its
// width, anchor, hide effects, colours, title and rows; the console-style
// columns with the submenu preview), the menu loading and its conditions,
// and the offered actions' hint and list.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// An interface that measures texts from a table by their plain text (0.05
// for a text not in it) and records the texts it draws; its units column
// keeps the items it was given.
class MenuRecordingUI : public InGameUI {
public:
  // rectsBefore is the number of rectangles the engine had recorded when the text came, which lets
  // a test check that a text is drawn after its box or bar. The node is held by a Ref, so its
  // attributes can be inspected once the drawing is over. A shadow of 0 is also what a call
  // without a shadow records.
  struct Drawn {
    std::string text;
    Rect2D rect;
    float size, alpha;
    uint32_t color, shadow;
    size_t rectsBefore;
    Ref<INode> node;
  };
  bool IsMenuTextReady(INode *text, float) const override { return notReady.count(Plain(text)) == 0; }
  float MenuTextWidth(INode *text, float, StructuredTextFormatter *formatter) const override {
    auto found = widths.find(Plain(text, formatter));
    return found == widths.end() ? 0.05f : found->second;
  }
  // The height is the font size itself, so the expected row positions step by exactly the
  // configured size.
  float MenuTextHeight(INode *text, float size) const override { return size; }
  void DrawMenuText(INode *text, const Rect2D &rect, float size, float alpha, PackedColor color,
                    const PackedColor *shadow, StructuredTextFormatter *formatter) override {
    drawn.push_back({Plain(text, formatter), rect, size, alpha, color.Value(), shadow ? shadow->Value() : 0,
                     engine ? engine->rects.size() : 0, Ref<INode>(text)});
  }
  // The units column drawn as it stands, so that the layout of the
  // columns shows without a group to rebuild it from.
  void DrawUnitsColumn(Menu &menu, float x, float y, float &width, float h, float alpha) override {
    DrawMenuColumn(menu, x, y, width, h, alpha);
  }
  const Drawn *Find(const std::string &text) const {
    for (const Drawn &d : drawn)
      if (d.text == text) return &d;
    return nullptr;
  }
  static std::string Plain(INode *text, StructuredTextFormatter *formatter = nullptr) {
    // The data pointer of a text may be null, and a std::string must not be built from null, so
    // that case becomes an empty string.
    const RString plain = GetPlainText(text, formatter);
    return plain.Data() ? plain.Data() : "";
  }
  std::map<std::string, float> widths;
  std::set<std::string> notReady;
  std::vector<Drawn> drawn;
  // Set by the fixture's SetUp; while it is null, rectsBefore is recorded as 0.
  enginetest::RecordingEngine *engine = nullptr;
};

// The text leaves both "Menu" and the class around it open, so that Look can append values to the
// menu before it closes the two. The alpha 0.78431374 is 200 / 255.
constexpr char MenuLookConfig[] = R"(
  unfocusMenuAlpha = 0.5;
  colorBackground[] = {0, 0, 0, 0.5};
  class Capture { colorBackground[] = {0.2, 0.2, 0.2, 1}; colorText[] = {1, 1, 1, 1}; };
  class Menu {
    x = 0.1; top = 0.2; height = 0.5; widthMin = 0.2; widthMax = 0.4; size = 0.03;
    left2 = 0.05; top2 = 0.3; width2 = 0.3; height2 = 0.4;
    colorChecked[] = {1, 1, 0, 0.78431374}; colorEnabled[] = {1, 1, 1, 1}; colorDisabled[] = {0.5, 0.5, 0.5, 1};
    colorSelected[] = {0, 0, 1, 1}; colorSelectedText[] = {1, 0, 0, 0.2};
)";

class MenuDrawTest : public uitest::UiTest {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void SetUp() override {
    uitest::UiTest::SetUp();
    ui.engine = &engine;
    _previousTime = Glob().time;
    Glob().time = 0;
  }
  void TearDown() override {
    Glob().time = _previousTime;
    uitest::UiTest::TearDown();
  }
  // "CfgInGameUI" with the menu look, the menu class's extra values and
  // further classes beside it.
  void Look(const std::string &menuExtra = "", const std::string &uiExtra = "", const std::string &more = "") {
    // The place in the text decides the class a value lands in: uiExtra goes into "CfgInGameUI"
    // itself, menuExtra into the still open "Menu", and more follows at the top level.
    // ReloadSettings then makes the interface take over the new values.
    Config(std::string("class CfgInGameUI {") + uiExtra + MenuLookConfig + menuExtra + "}; };" + more);
    ui.ReloadSettings();
  }
  // With the defaults the item is an ordinary row without a key. Command -1 makes it a separator
  // instead, as in the calls with an empty text.
  static Ref<MenuItem> Item(const char *text, int32_t key = -1, int32_t command = 1) {
    return new MenuItem(RString(text), key, command);
  }
  Ref<Menu> Push(std::initializer_list<Ref<MenuItem>> items, int selected = -1) {
    Ref<Menu> menu = new Menu();
    menu->name = "RscTest";
    for (const Ref<MenuItem> &item : items) menu->AddItem(item);
    menu->selected = selected;
    ui.menuStack.Add(menu);
    return menu;
  }
  // The corner box's four quarters as one rectangle, in UI units.
  Rect2D BoxOf(size_t first) const {
    // The box is drawn as four rectangles, top left first and bottom right last, so the near
    // corner of the first and the far corner of the fourth span it. Its edges lie on whole pixels,
    // and a pixel is up to 1 / 600 = 0.0017 UI units, which is why the box checks allow 2e-3.
    const Rect2D &a = engine.rects[first].rect, &d = engine.rects[first + 3].rect;
    return Rect2D(a.x / 800, a.y / 600, (d.x + d.w - a.x) / 800, (d.y + d.h - a.y) / 600);
  }
  static uint32_t Alpha(uint32_t color) { return color >> 24; }

  MenuRecordingUI ui;

private:
  int32_t _previousTime = 0;
};

TEST_F(MenuDrawTest, ClassicWidthIsTheWidestTextWithItsKeyLabelClamped) {
  // Margins of 0.016 and a slack of 0.001 turn 0.25 into 0.267. The key labels count as a column
  // of their own: the key belongs to the short "Stop", yet its 0.05 and a gap of 0.008 are added
  // to the widest text, "Move", giving 0.325. The result is held between widthMin 0.2 and widthMax
  // 0.4.
  struct Case {
    const char *what;
    std::vector<Ref<MenuItem>> items;
    float width;
  } cases[] = {
      {"separators only", {Item("", -1, -1), Item("", -1, -1), Item("", -1, -1)}, 0.2f},
      {"a text", {Item("Move")}, 0.267f},
      {"a text with a key", {Item("Move"), Item("Stop", 0x1C)}, 0.325f},
      {"wider than the limit", {Item("Long")}, 0.4f},
  };
  Look();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ui.widths = {{"Move", 0.25f}, {"Stop", 0.1f}, {"Long", 0.5f}};
    Ref<Menu> menu = new Menu();
    for (const Ref<MenuItem> &item : c.items) menu->AddItem(item);
    menu->selected = -1;
    engine.rects.clear(), engine.lines.clear(), ui.drawn.clear();
    // The width is passed by reference and filled in by the call; starting from -1 shows that it
    // was written.
    float width = -1;
    ui.DrawMenuColumn(*menu, 0.1f, 0.2f, width, 0.5f, 1);
    EXPECT_NEAR(width, c.width, 1e-6f);
    EXPECT_NEAR(BoxOf(0).w, c.width, 2e-3f) << "the background is the clamped width";
    EXPECT_NEAR(BoxOf(0).h, 0.5f, 2e-3f) << "the configured height, not the content's";
  }
}

TEST_F(MenuDrawTest, SeparatorsDrawOnlyLinesBetweenTheirHalfMargins) {
  Look();
  Push({Item("", -1, -1), Item("", -1, -1)});
  ui.DrawMenu();
  EXPECT_TRUE(ui.drawn.empty());
  ASSERT_EQ(engine.lines.size(), 2u);
  // No text gives a width here, so widthMin applies.
  const float W = 0.2f;
  EXPECT_NEAR(engine.lines[0].line.x0, 800 * (0.1f + 0.008f), 1e-3f);
  EXPECT_NEAR(engine.lines[0].line.x1, 800 * (0.1f + W - 0.008f), 1e-3f);
  EXPECT_NEAR(engine.lines[0].line.y0, 600 * (0.2f + 0.016f), 1e-3f);
  EXPECT_NEAR(engine.lines[1].line.y0, 600 * (0.2f + 0.032f), 1e-3f);
}

TEST_F(MenuDrawTest, AnchorAndHideEffectPlaceTheColumn) {
  struct Case {
    // align 0, 1 and 2 hang the column by its left edge, its right edge (0.1 - 0.267) and its
    // middle (0.1 - 0.1335). hide 2 slides left, 3 slides right, 1 fades in place, and 0 goes by
    // the anchor: left, right, or not at all when centred. At half progress the slide is 0.2,
    // which is not half of the column's own width, 0.1335.
    int align, hide;
    float progress, x;
    uint32_t textAlpha;
  } cases[] = {
      // A scaled alpha byte is a·alpha − 0.5 rounded to even: 255 at alpha 1
      // gives 254.
      {0, 4, 0.0f, 0.1f, 254},
      {1, 4, 0.0f, 0.1f - 0.267f, 254},
      {2, 4, 0.0f, 0.1f - 0.1335f, 254},
      {0, 2, 0.5f, 0.1f - 0.2f, 254},
      {0, 3, 0.5f, 0.1f + 0.2f, 254},
      {0, 0, 0.5f, 0.1f - 0.2f, 254},
      {1, 0, 0.5f, 0.1f - 0.267f + 0.2f, 254},
      {2, 0, 0.5f, 0.1f - 0.1335f, 254},
      {0, 1, 0.5f, 0.1f, 127},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "align " << c.align << " hide " << c.hide);
    Look("align = " + std::to_string(c.align) + "; hide = " + std::to_string(c.hide) + ";");
    ui.menuStack.Clear();
    Push({Item("Move")});
    ui.widths = {{"Move", 0.25f}};
    ui.menuHideProgress = c.progress;
    engine.rects.clear(), ui.drawn.clear();
    ui.DrawMenu();
    ASSERT_EQ(ui.drawn.size(), 1u);
    EXPECT_NEAR(BoxOf(0).x, c.x, 2e-3f);
    EXPECT_NEAR(ui.drawn[0].rect.x, c.x + 0.008f, 1e-5f);
    EXPECT_EQ(Alpha(ui.drawn[0].color), c.textAlpha);
  }
  // At full progress the drawing stops before the box, so nothing is recorded, not even with alpha
  // 0.
  ui.menuHideProgress = 1;
  engine.rects.clear(), ui.drawn.clear();
  ui.DrawMenu();
  EXPECT_TRUE(engine.rects.empty() && ui.drawn.empty()) << "hidden";
}

TEST_F(MenuDrawTest, RowColoursFollowTheItemStateAndTheFade) {
  Look("hide = 1;");
  Ref<MenuItem> selected = Item("Selected"), checked = Item("Checked"), disabled = Item("Disabled");
  Ref<MenuItem> selectedDisabled = Item("Off");
  checked->checked = true;
  disabled->enabled = false;
  selectedDisabled->enabled = false;
  Ref<Menu> menu = Push({selected, checked, disabled});
  menu->selected = 0;
  ui.menuHideProgress = 0.5f;
  ui.DrawMenu();
  ASSERT_EQ(ui.drawn.size(), 3u);
  EXPECT_EQ(ui.drawn[0].color, 0x7FFF0000u) << "the selected text's alpha is replaced by 255·alpha";
  EXPECT_EQ(ui.drawn[1].color, 0x64FFFF00u) << "200·0.5 − 0.5 = 99.5 rounds to even";
  EXPECT_EQ(ui.drawn[2].color, 0x7F808080u) << "disabled";
  EXPECT_EQ(ui.drawn[0].shadow, 0x7F000000u);
  // The fade is already in the colour, so the separate alpha stays 1; applying it there too would
  // fade the text twice.
  EXPECT_EQ(ui.drawn[0].alpha, 1.0f);

  ui.menuHideProgress = 0;
  ui.menuStack.Clear();
  // A selected row that is disabled keeps its selection bar, but being disabled wins over being
  // selected for the text.
  Push({selectedDisabled}, 0);
  engine.rects.clear(), ui.drawn.clear();
  ui.DrawMenu();
  ASSERT_EQ(ui.drawn.size(), 1u);
  ASSERT_EQ(engine.rects.size(), 5u) << "the box, then the selection bar";
  EXPECT_EQ(engine.rects[4].pars.colorTL.Value(), 0xFE0000FFu);
  EXPECT_EQ(ui.drawn[0].rectsBefore, 5u) << "the text after the bar";
  EXPECT_EQ(ui.drawn[0].color, 0xFE808080u) << "in the disabled colour";
}

TEST_F(MenuDrawTest, UnfocusedMenusFadeUnlessContextSensitive) {
  Look();
  Ref<Menu> menu = Push({Item("Move")});
  // unfocusMenuAlpha = 0.5 gives 255 · 0.5 - 0.5 = 127. A context-sensitive menu ignores the lost
  // focus and keeps the 254 of full alpha.
  ui.menuFocused = false;
  ui.DrawMenu();
  ASSERT_EQ(ui.drawn.size(), 1u);
  EXPECT_EQ(Alpha(ui.drawn[0].color), 127u);
  menu->contextSensitive = true;
  ui.drawn.clear();
  ui.DrawMenu();
  EXPECT_EQ(Alpha(ui.drawn[0].color), 254u);
}

TEST_F(MenuDrawTest, MarkedItemsGetAGreenOutline) {
  Look();
  Ref<MenuItem> marked = Item("Unit");
  marked->marked = true;
  Push({marked});
  ui.DrawMenu();
  ASSERT_EQ(engine.lines.size(), 4u);
  for (const auto &line : engine.lines) EXPECT_EQ(line.c0.Value(), 0xFE00FF00u);
  // The outline goes round the row and not the box: its top is at 0.2 + 0.008 and its bottom one
  // text height of 0.03 lower.
  EXPECT_NEAR(engine.lines[0].line.y0, 600 * 0.208f, 1e-3f);
  EXPECT_NEAR(engine.lines[1].line.y1, 600 * 0.238f, 1e-3f);
}

TEST_F(MenuDrawTest, BackspaceItemsShareTheBottomRow) {
  Look();
  // 14 is the scan code of Backspace. Such items stand at 0.2 + 0.5 - 0.03 - 0.008 = 0.662, one
  // over the other when there are two, and the ordinary item after them still takes the first row
  // at 0.208.
  Push({Item("Back", 14), Item("Also", 14), Item("Next")});
  ui.DrawMenu();
  ASSERT_EQ(ui.drawn.size(), 5u) << "two key labels and three texts";
  EXPECT_NEAR(ui.Find("Back")->rect.y, 0.662f, 1e-6f);
  EXPECT_NEAR(ui.Find("Also")->rect.y, 0.662f, 1e-6f);
  EXPECT_NEAR(ui.Find("Next")->rect.y, 0.208f, 1e-6f) << "the bottom items do not advance the rows";
}

TEST_F(MenuDrawTest, TitleBoxHangsUnderTheBottomRightCorner) {
  Look();
  Ref<Menu> menu = Push({Item("Move")});
  menu->title = CreateTextStructured(nullptr, RString("Orders"));
  ui.widths = {{"Move", 0.25f}, {"Orders", 0.1f}};
  ui.DrawMenu();
  // T is the title's measured 0.1 plus 0.018. The box ends 0.008 inside the column's right edge
  // and starts at the column's bottom, 0.2 + 0.5 = 0.7; its height is one line of 0.03 with two
  // margins of 0.008.
  const float W = 0.267f, T = 0.118f;
  ASSERT_EQ(engine.rects.size(), 5u);
  const Rect2D &box = engine.rects[4].rect;
  // The comparison is exact because the box is rounded to whole pixels: 800 · 0.241 = 192.8
  // becomes 193.
  EXPECT_EQ(box.x, std::nearbyint(800 * (0.1f + W - 0.008f - T)));
  EXPECT_EQ(box.y, std::nearbyint(600 * 0.7f));
  EXPECT_EQ(box.w, std::nearbyint(800 * T));
  EXPECT_EQ(box.h, std::nearbyint(600 * 0.046f));
  const MenuRecordingUI::Drawn *title = ui.Find("Orders");
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(title->rect.x, 0.1f + W - 0.008f - T + 0.008f, 1e-5f);
  EXPECT_NEAR(title->rect.w, T - 0.016f, 1e-5f);
}

TEST_F(MenuDrawTest, TextNotReadyDrawsNothingAndKeepsTheWidth) {
  Look();
  Ref<Menu> menu = Push({Item("Move"), Item("Loading")});
  ui.notReady = {"Loading"};
  // No layout gives a negative width, so the check below shows that it was not touched. One text
  // that is not ready holds back the whole column, including "Move", which could be measured
  // already.
  float width = -5;
  ui.DrawMenuColumn(*menu, 0.1f, 0.2f, width, 0.5f, 1);
  EXPECT_EQ(width, -5);
  EXPECT_TRUE(engine.rects.empty() && ui.drawn.empty());
}

TEST_F(MenuDrawTest, ConsoleColumnsSitSideBySideWithAHalfAlphaPreview) {
  Look("", "xboxStyle = 1;",
       "class RscTestSub { class Items { class A { title = \"Sub\"; command = 2; }; }; };");
  // The column is filled by hand, and the override of DrawUnitsColumn draws it as it is.
  ui.unitsColumn = new Menu();
  ui.unitsColumn->name = "#UNITS";
  ui.unitsColumn->AddItem(Item("Units"));
  ui.unitsColumn->selected = -1;
  Ref<MenuItem> open = Item("Open");
  open->submenu = "RscTestSub";
  Push({open, Item("", -1, -1), Item("Stay")}, 0);
  // The console columns are as wide as their content and widthMin does not apply: 0.133 + 0.017 =
  // 0.15 for the units, 0.1 + 0.017 = 0.117 for the top menu.
  ui.widths = {{"Units", 0.133f}, {"Open", 0.1f}, {"Stay", 0.05f}, {"Sub", 0.05f}};
  ui.DrawMenu();
  const MenuRecordingUI::Drawn *top = ui.Find("Open");
  ASSERT_NE(top, nullptr);
  // The first column starts at x = 0.1. After its 0.15 and a gap of 0.01 the top menu begins at
  // 0.26, and its text 0.008 further in.
  EXPECT_NEAR(top->rect.x, 0.1f + 0.15f + 0.01f + 0.008f, 1e-5f);
  EXPECT_NEAR(top->rect.y, 0.3f + 0.008f, 1e-5f) << "top2";
  EXPECT_NEAR(top->rect.w, 0.1f + 0.001f, 1e-6f);
  // The units column's box, the top menu's box and bar, the preview's box.
  ASSERT_EQ(engine.rects.size(), 13u);
  // The height is fitted to the content, not to the configured one: two rows of 0.03, a separator
  // of 0.016 and margins of 0.016 make 0.092.
  EXPECT_NEAR(BoxOf(4).h, 0.03f + 0.03f + 0.016f + 0.016f, 2e-3f);
  const MenuRecordingUI::Drawn *preview = ui.Find("Sub");
  ASSERT_NE(preview, nullptr);
  EXPECT_NEAR(preview->rect.x, 0.26f + 0.117f + 0.01f + 0.008f, 1e-5f);
  EXPECT_EQ(preview->alpha, 0.5f);
  EXPECT_EQ(preview->rectsBefore, 13u) << "no selection bar in the preview";
}

TEST_F(MenuDrawTest, MissingMenuIsReported) {
  // The stack is empty in both styles, so there is no top menu to draw from and each has to report
  // it and stop.
  for (const char *style : {"", "xboxStyle = 1;"}) {
    Look("", style);
    testsupport::DebugCapture capture;
    ui.DrawMenu();
    EXPECT_TRUE(capture.Has("Missing menu")) << style;
    EXPECT_TRUE(engine.rects.empty() && ui.drawn.empty());
  }
}

TEST_F(MenuDrawTest, PreviewLoadsTheSubmenuWithItsConditions) {
  Look("", "",
       "class RscOrders { title = \"Orders\"; contexsensitive = 1; items[] = {\"Go\", \"Broken\", \"Plain\"};"
       "  class Go { title = \"Go <t>now</t>\"; shortcuts[] = {2, 3}; command = 5; menu = \"RscNext\";"
       "    show = \"HasRadio\"; enable = \"IsLeader * CanAnswer\"; priority = 3; };"
       "  class Broken { title = \"Broken\"; show = \"HasRadio +\"; enable = \"IsLeader *\"; };"
       "  class Plain { title = \"Plain\"; };"
       "};");
  // The configuration above spells its key "contexsensitive", and the check of contextSensitive
  // below relies on the loader reading it so. items[] names the classes and gives their order.
  // "Go" is shown by 1 and disabled by 1 * 0 = 0, while the expressions of "Broken" end in an
  // operator.
  Ref<MenuItem> orders = Item("Orders");
  orders->submenu = "RscOrders";
  Ref<Menu> top = Push({orders}, 0);
  // The names run in parallel with ui.menuConditions, so the index of a name is also the index of
  // its value. A name that is not in the table sets nothing, without a report.
  const RString *names = MenuConditionNames();
  auto set = [&](const char *name, float value) {
    for (int i = 0; i < MenuConditionCount; ++i)
      if (std::strcmp(names[i].Data(), name) == 0) ui.menuConditions[i] = value;
  };
  set("HasRadio", 1), set("IsLeader", 1), set("CanAnswer", 0);
  Ref<Menu> preview = ui.GetMenuPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_STREQ(preview->name.Data(), "RscOrders");
  EXPECT_EQ(preview->selected, -1);
  EXPECT_TRUE(preview->contextSensitive);
  ASSERT_EQ(preview->items.Size(), 3);
  const MenuItem &go = *preview->items[0];
  EXPECT_EQ(MenuRecordingUI::Plain(go.displayText), "Go now");
  ASSERT_EQ(go.shortcuts.Size(), 2);
  EXPECT_EQ(go.shortcuts[1], 3);
  EXPECT_EQ(go.command, 5);
  EXPECT_STREQ(go.submenu.Data(), "RscNext");
  EXPECT_EQ(go.priority, 3);
  EXPECT_TRUE(go.visible);
  EXPECT_FALSE(go.enabled);
  EXPECT_FALSE(preview->items[1]->visible) << "a show condition that does not compile hides";
  EXPECT_FALSE(preview->items[1]->enabled);
  // A class without a command gives -2 and not -1, which would turn the item into a separator.
  EXPECT_EQ(preview->items[2]->command, -2);
  EXPECT_EQ(preview->items[2]->priority, -1);
  EXPECT_TRUE(preview->items[2]->visible && preview->items[2]->enabled) << "no conditions";

  set("CanAnswer", 1), set("HasRadio", 0);
  // The items keep their conditions, so new values need just this call and no reload: HasRadio 0
  // hides "Go" while 1 * 1 enables it, and the two states do not depend on each other. The
  // reference go sees the change because it refers into the same menu.
  ui.UpdateMenuStates(*preview);
  EXPECT_FALSE(go.visible);
  EXPECT_TRUE(go.enabled);

  // No class is configured under this name, and the menu's title is the text of the item that
  // opens it. The reference go belongs to the earlier preview, so it must not be used once preview
  // is assigned again.
  orders->submenu = "#ACTION2";
  preview = ui.GetMenuPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_STREQ(preview->name.Data(), "#ACTION2");
  EXPECT_EQ(MenuRecordingUI::Plain(preview->title), "Orders");

  orders->submenu = "";
  EXPECT_EQ(ui.GetMenuPreview(), nullptr);
  // The selection 0 now points past the emptied list. The call has to put it back to -1 rather
  // than use it as an index.
  top->items.Clear();
  EXPECT_EQ(ui.GetMenuPreview(), nullptr);
  EXPECT_EQ(top->selected, -1);
}

TEST_F(MenuDrawTest, MenuItemsMayBeAClassOfClasses) {
  // The items come in the order of the classes, and the value x between them is skipped. A is a
  // separator because of its command -1, although it has a title.
  Config("class RscList { class Items { class A { title = \"A\"; command = -1; }; x = 1; class B { title = \"B\"; }; }; };");
  Menu menu;
  menu.Load(*Pars().FindEntry("RscList"), nullptr, MenuConditionNames(), MenuConditionCount);
  ASSERT_EQ(menu.items.Size(), 2);
  EXPECT_TRUE(menu.items[0]->IsSeparator());
  EXPECT_EQ(MenuRecordingUI::Plain(menu.items[1]->displayText), "B");
  EXPECT_FALSE(menu.contextSensitive);
}

// ---- the offered actions ---------------------------------------------------------------

class ActionDrawTest : public MenuDrawTest {
protected:
  void SetUp() override {
    MenuDrawTest::SetUp();
    _language = GLanguage;
    // The language has to match the column heading that Strings writes, or the texts loaded there
    // would not be found.
    GLanguage = "English";
    unit = new AIUnit(nullptr);
  }
  void TearDown() override {
    // The string tables, the language, the configuration and the action types are global. The
    // types are reloaded after the configuration is cleared, so the texts set by Actions do not
    // reach the next test.
    ClearStringtables();
    GLanguage = _language;
    Pars().Clear();
    ReloadUIActionTypes();
    MenuDrawTest::TearDown();
  }
  void Strings(const std::string &rows) {
    const std::string csv = "LANGUAGE,English\n" + rows;
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
  }
  // "CfgInGameUI" with the hint and list classes and row texts "Row1" ..
  // for the action types 1 to 9.
  void Actions(const std::string &hint, const std::string &list) {
    NamedTexture("ui\\hintbox.paa"), NamedTexture("ui\\listbox.paa"), NamedTexture("ui\\up.paa"), NamedTexture("ui\\down.paa");
    // The prefix "Row" marks the text for the list and "Do" the one for the hint, so a recorded
    // text tells which of the two drew it.
    std::string types = "class CfgActions {";
    for (int t = 1; t < 10; ++t)
      types += " class " + std::string(GetUIActionTypeName(t).Data()) + " { text = \"Row" + std::to_string(t) +
               "\"; textDefault = \"Do" + std::to_string(t) + "\"; };";
    types += " };";
    Config("class CfgInGameUI { colorBackground[] = {0, 0, 0, 1};"
           " class DefaultAction { size = 0.03; sizeNext = 0.02; offsetX = 0.5; offsetY = 0.6; hotspotX = 0.5;"
           " hotspotY = 1; background = \"ui\\hintbox.paa\"; " +
           hint +
           " };"
           " class Actions { size = 0.03; colorBackground[] = {0, 0, 0, 1}; background = \"ui\\listbox.paa\";"
           " iconArrowUp = \"ui\\up.paa\"; iconArrowDown = \"ui\\down.paa\"; arrowWidth = 0.02; arrowHeight = 0.02; " +
           list + " }; };" + types);
    // The action types and the interface settings come from the same configuration but are read by
    // separate calls, so both have to follow Config.
    ReloadUIActionTypes();
    ui.ReloadSettings();
  }
  // Entries of the types, each listed.
  void Offer(int count, int current = -1) {
    UIActionMenu &menu = ui.GetActionMenu();
    menu.entries.Clear();
    for (int t = 1; t <= count; ++t) menu.entries.Add(UIAction(new ActionBasic(UIActionType(t))));
    // The current action is held as the action object itself and not as an index; the same object
    // stands in the entry.
    menu.current = current >= 0 ? menu.entries[current].action : Ref<Action>();
    // With the change at 0 and the clock at 0 no time has passed, so the fade has not begun.
    menu.changeTime = 0;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const auto &d : ui.drawn)
      if (d.text.rfind("Row", 0) == 0) rows.push_back(d.text);
    return rows;
  }
  int CountRectsOf(const char *texture) {
    Texture *t = NamedTexture(texture);
    int n = 0;
    for (const auto &r : engine.rects) n += r.pars.mip.texture == t;
    return n;
  }
  // The corner box drawn with the texture, in UI units.
  Rect2D BoxWith(const char *texture) {
    Texture *t = NamedTexture(texture);
    // The first rectangle with the texture is the box's top left quarter, which is what BoxOf
    // expects. When there is none, the rectangle of -1 makes the position checks fail.
    for (size_t i = 0; i < engine.rects.size(); ++i)
      if (engine.rects[i].pars.mip.texture == t) return BoxOf(i);
    return Rect2D(-1, -1, -1, -1);
  }
  Ref<AIUnit> unit;

private:
  RString _language;
};

TEST_F(ActionDrawTest, ListScrollsToKeepTheCurrentActionOnTheLastRow) {
  // With three rows the first index shown is current - 2, but at least 0: current 3 starts at
  // index 1, which is "Row2". An arrow appears on a side where entries are left out.
  struct Case {
    int current;
    std::vector<std::string> rows;
    bool up, down;
  } cases[] = {
      {3, {"Row2", "Row3", "Row4"}, true, true},
      {0, {"Row1", "Row2", "Row3"}, false, true},
      {4, {"Row3", "Row4", "Row5"}, true, false},
  };
  Actions("", "rows = 3;");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.current);
    Offer(5, c.current);
    engine.rects.clear(), ui.drawn.clear();
    ui.DrawActionMenu(unit);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(CountRectsOf("ui\\up.paa"), c.up ? 1 : 0);
    EXPECT_EQ(CountRectsOf("ui\\down.paa"), c.down ? 1 : 0);
  }
}

TEST_F(ActionDrawTest, RowCountComesFromTheConfigurationWithoutALimit) {
  struct Case {
    // Forty rows are drawn as asked. A count of 0 draws no row, and a negative one has to act the
    // same rather than wrap round to a huge number.
    int rows, entries;
    size_t drawn;
  } cases[] = {{40, 40, 40}, {0, 5, 0}, {-3, 5, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rows);
    Actions("", "rows = " + std::to_string(c.rows) + ";");
    UIActionMenu &menu = ui.GetActionMenu();
    menu.entries.Clear();
    // One type is repeated, because the configuration gives texts to the types 1 to 9 only and the
    // first case needs 40 entries.
    for (int i = 0; i < c.entries; ++i) menu.entries.Add(UIAction(new ActionBasic(ATGetInDriver)));
    menu.current = nullptr;
    engine.rects.clear(), ui.drawn.clear();
    ui.DrawActionMenu(unit);
    EXPECT_EQ(Rows().size(), c.drawn);
    EXPECT_EQ(CountRectsOf("ui\\listbox.paa"), 4) << "the box is drawn";
  }
}

TEST_F(ActionDrawTest, ListFadesOutAndDropsTheCurrentAction) {
  Actions("", "rows = 3;");
  Offer(2, 1);
  // The list was changed at 0: after 11 s half of the alpha is left, and after 12 s none.
  Glob().time = 11000;
  ui.DrawActionMenu(unit);
  ASSERT_NE(ui.Find("Do2"), nullptr);
  EXPECT_NEAR(ui.Find("Do2")->alpha, 0.5f, 1e-5f) << "the hint fades with the list";
  EXPECT_NEAR(ui.Find("Row1")->alpha, 0.5f, 1e-5f);

  Glob().time = 12000;
  ui.drawn.clear();
  ui.DrawActionMenu(unit);
  EXPECT_TRUE(ui.drawn.empty());
  EXPECT_EQ(ui.GetActionMenu().current, nullptr);
  // This is minus the smallest normal float, a value just below 0 and not a large negative one, so
  // a priority of 0 already compares higher.
  EXPECT_EQ(ui.GetActionMenu().currentPriority, -1.1754944e-38f);

  ui.GetActionMenu().listOpen = true;
  ui.DrawActionMenu(unit);
  EXPECT_TRUE(ui.drawn.empty()) << "an open list without a current action";
}

TEST_F(ActionDrawTest, ListHangsFromItsAnchor) {
  struct Case {
    // right and bottom give the far corner, so the box starts at 0.9 - 0.066 and 0.8 - 0.106.
    // align 2 centres it across on x, and 12 centres it down on y, 0.5 - 0.053. The last two would
    // leave the screen and are cut at its edge: from 0.97 only 0.03 remains, and a box ending at
    // 0.04 starts at 0.
    const char *list;
    float left, top, width;
  } cases[] = {
      // Rows 0.05 wide + 0.016; three rows 0.03 high + 0.016.
      {"right = 0.9; bottom = 0.8;", 0.9f - 0.066f, 0.8f - 0.106f, 0.066f},
      {"align = 2; x = 0.5; y = 0.1;", 0.5f - 0.033f, 0.1f, 0.066f},
      {"align = 12; x = 0.2; y = 0.5;", 0.2f, 0.5f - 0.053f, 0.066f},
      {"align = 0; x = 0.97; y = 0.1;", 0.97f, 0.1f, 0.03f},
      {"align = 1; x = 0.04; y = 0.1;", 0.0f, 0.1f, 0.04f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.list);
    Actions("", std::string("rows = 3; ") + c.list);
    Offer(3, 2);
    engine.rects.clear(), ui.drawn.clear();
    ui.DrawActionMenu(unit);
    const Rect2D box = BoxWith("ui\\listbox.paa");
    EXPECT_NEAR(box.x, c.left, 2e-3f);
    EXPECT_NEAR(box.y, c.top, 2e-3f);
    EXPECT_NEAR(box.w, c.width, 2e-3f);
  }
  Actions("", "rows = 3; align = 2; x = 0.5; y = 0.1;");
  Offer(3, 2);
  // A width of 1.2 + 0.016 centred on 0.5 would run from -0.108 to 1.108, so it is cut on both
  // sides and fills the screen's width.
  ui.widths = {{"Row1", 1.2f}};
  engine.rects.clear();
  ui.DrawActionMenu(unit);
  EXPECT_NEAR(BoxWith("ui\\listbox.paa").x, 0.0f, 2e-3f);
  EXPECT_NEAR(BoxWith("ui\\listbox.paa").w, 1.0f, 2e-3f);
}

TEST_F(ActionDrawTest, HintBoxSitsOnItsHotspotWithTheKeysNamed) {
  Strings("STR_DISP_XBOX_HINT_IGUI_ACTION,%1 does %2\n"
          "STR_DISP_XBOX_HINT_IGUI_NEXT_ACTION,Next\n"
          "STR_DISP_XBOX_HINT_IGUI_MORE_ACTIONS,More\n");
  Actions("showHint = 1; showNext = 1;", "rows = 3;");
  Offer(2, 0);
  // "Next" is the widest line and sets the box's width, as the hint's own line measures the
  // default 0.05.
  ui.widths = {{"Next", 0.3f}};
  ui.DrawActionMenu(unit);
  const MenuRecordingUI::Drawn *hint = nullptr;
  // The text is found by its end, because the label in front of it depends on the keys bound to
  // the action.
  for (const auto &d : ui.drawn)
    if (d.text.find(" does Do1") != std::string::npos) hint = &d;
  ASSERT_NE(hint, nullptr) << "the key label as %1 and the action's hint text as %2";
  const float W = 0.3f + 0.016f, H = 0.03f + 0.016f + 0.02f;
  const Rect2D box = BoxWith("ui\\hintbox.paa");
  // hotspotX 0.5 and hotspotY 1 put the box's bottom centre on the offset (0.5, 0.6). The height
  // of 0.066 is a line of 0.03, the smaller one of 0.02 and the margins.
  EXPECT_NEAR(box.x, 0.5f - W * 0.5f, 2e-3f);
  EXPECT_NEAR(box.y, 0.6f - H, 2e-3f);
  EXPECT_NEAR(box.w, W, 2e-3f);
  EXPECT_NEAR(hint->rect.x, 0.5f - W * 0.5f + 0.008f, 1e-5f);
  const MenuRecordingUI::Drawn *next = ui.Find("Next");
  ASSERT_NE(next, nullptr);
  EXPECT_NEAR(next->rect.y, 0.6f - H + 0.03f + 0.008f, 1e-5f);
  EXPECT_EQ(next->size, 0.02f);

  ui.GetActionMenu().listOpen = true;
  ui.drawn.clear();
  ui.DrawActionMenu(unit);
  EXPECT_NE(ui.Find("More"), nullptr);
  EXPECT_TRUE(Rows().empty()) << "the list the player opened is not drawn here";

  // The entry's own user action names its key.
  AutoArray<int32_t> keys;
  // The key bindings are global input state, so the empty array at the end of the test takes this
  // one away again.
  keys.Add(0x1C);
  GInput().SetActionKeys(UAGear, keys);
  ui.GetActionMenu().entries[0].shortcut = UAGear;
  ui.drawn.clear();
  ui.DrawActionMenu(unit);
  bool named = false;
  // The expected label is built by the same function for the same key, so the check does not
  // depend on how the key is called.
  Ref<INode> key = CreateKeyImageText(nullptr, 0x1C);
  for (const auto &d : ui.drawn) named |= d.text == MenuRecordingUI::Plain(key) + " does Do1";
  EXPECT_TRUE(named);
  GInput().SetActionKeys(UAGear, AutoArray<int32_t>());
}

class ActionPlainType : public EntityAITypePlain {
public:
  ActionPlainType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// The scene's camera at the origin looking along +z, and the player's unit
// on foot with a person of its own.
class ActionCameraTest : public ActionDrawTest {
protected:
  void SetUp() override {
    ActionDrawTest::SetUp();
    // The drawing gets its camera through the global scene, so the double has to be in place
    // before it and the previous scene is put back in TearDown. Unit and person are linked from
    // both sides, since either call sets one direction only.
    scene.cameraObject = &camera;
    _previousScene = GScene;
    GScene = &scene;
    person = new Person(nullptr, type, CreateObjectId{});
    other = new Person(nullptr, type, CreateObjectId{});
    unit->SetPerson(person);
    person->SetBrain(unit);
  }
  void TearDown() override {
    // The links are undone from both sides before the members are released, so neither object is
    // left pointing at the other.
    unit->SetInVehicle(nullptr);
    unit->SetPerson(nullptr);
    person->SetBrain(nullptr);
    GScene = _previousScene;
    ActionDrawTest::TearDown();
  }
  // One entry of the action on the target, at the position when given.
  void OfferOn(EntityAI *target, const Vector3P *position) {
    UIActionMenu &menu = ui.GetActionMenu();
    menu.entries.Clear();
    menu.entries.Add(position ? UIAction(new ActionBasic(ATHeal, target), *position)
                              : UIAction(new ActionBasic(ATHeal, target)));
    menu.current = nullptr;
    menu.changeTime = 0;
  }
  SceneDouble scene;
  Camera camera;
  Ref<ActionPlainType> type = new ActionPlainType();
  Ref<Person> person, other;

private:
  AbstractScene *_previousScene = nullptr;
};

TEST_F(ActionCameraTest, HintFollowsTheCursorOnFootOnly) {
  // The shift is relativeToCursor times the cursor's place: across it is 0.5 + 0.25 = 0.75, less
  // half the width 0.717, and down it is 0.85 less the height of 0.046, 0.804.
  Actions("relativeToCursor = 0.5;", "rows = 3;");
  OfferOn(other, nullptr);
  ui.DrawActionMenu(unit);
  // The box is 0.066 by 0.046 and hangs from its bottom centre.
  EXPECT_NEAR(BoxWith("ui\\hintbox.paa").x, 0.5f + 0.5f * 0.5f - 0.033f, 2e-3f)
      << "the cursor straight ahead is (0.5, 0.5)";
  EXPECT_NEAR(BoxWith("ui\\hintbox.paa").y, 0.6f + 0.5f * 0.5f - 0.046f, 2e-3f);

  // The second person takes the part of the vehicle, since any entity will do. The shift is
  // dropped and the box is back at 0.5 - 0.033 = 0.467.
  unit->SetInVehicle(other);
  engine.rects.clear();
  ui.DrawActionMenu(unit);
  EXPECT_NEAR(BoxWith("ui\\hintbox.paa").x, 0.5f - 0.033f, 2e-3f) << "in a vehicle";
}

TEST_F(ActionCameraTest, PointerLineRunsFromTheHintToTheAction) {
  Actions("showLine = 1;", "rows = 3;");
  const Vector3P at(2, 1, 10);
  OfferOn(other, &at);
  ui.DrawActionMenu(unit);
  ASSERT_EQ(engine.lines.size(), 2u);
  // The target's 2 / 10 = 0.2 across and 1 / 10 = 0.1 up are scaled by the camera's projection to
  // half screens, moved to the range 0 to 1 and rounded to a pixel. The line's other end is the
  // hint's anchor, (400, 360).
  const float px = std::nearbyint((0.2f * camera.InvLeft() + 1) * 0.5f * 800);
  const float py = std::nearbyint((1 - 0.1f * camera.InvTop()) * 0.5f * 600);
  const auto &shadow = engine.lines[0], &line = engine.lines[1];
  EXPECT_EQ(shadow.c0.Value(), 0xFF000000u);
  EXPECT_EQ(line.c0.Value(), 0xFFFFFFFFu);
  EXPECT_NEAR(line.line.x0, 0.5f * 800, 1e-3f);
  EXPECT_NEAR(line.line.y0, 0.6f * 600, 1e-3f);
  EXPECT_EQ(line.line.x1, px);
  EXPECT_EQ(line.line.y1, py);
  EXPECT_EQ(shadow.line.x0, line.line.x0 + 1);
  EXPECT_EQ(shadow.line.y1, line.line.y1 + 1);

  engine.lines.clear();
  OfferOn(person, nullptr);
  ui.DrawActionMenu(unit);
  EXPECT_TRUE(engine.lines.empty()) << "an action on the player's own person";
}

// The colour set on the first node under the text that has one; 0 for none.
uint32_t FirstSetColor(INode *node) {
  if (!node) return 0;
  // A missing attribute gives a null pointer, which the cast passes on, and the search goes down
  // into the children, depth first. A highlight faded to alpha 0 is still found, because its value
  // 0x00FFFFFF is not 0.
  if (auto *color = dynamic_cast<AttrColor *>(node->Attributes().At(TextAttrColor))) return color->GetValue().Value();
  if (auto *parent = dynamic_cast<NodeStructured *>(node))
    for (int i = 0; i < parent->NChildren(); ++i)
      if (uint32_t found = FirstSetColor(parent->GetChild(i))) return found;
  return 0;
}

TEST_F(ActionDrawTest, HighlightedKeyLabelPulsesOncePerSecond) {
  Strings("STR_DISP_XBOX_HINT_IGUI_ACTION,%1 does %2\n");
  Actions("showHint = 1;", "rows = 3;");
  // A quarter and three quarters of a second are the top and the bottom of the pulse; 1250 ms
  // repeats the value of 250 ms one period later.
  const struct {
    int32_t time;
    uint32_t alpha;
  } cases[] = {{250, 255}, {750, 0}, {1250, 255}};
  for (const auto &c : cases) {
    Offer(1, 0);
    ui.GetActionMenu().entries[0].highlight = true;
    Glob().time = c.time;
    // Moving the change along with the clock keeps the hint's own fade out of it, so the alpha
    // measured is that of the pulse.
    ui.GetActionMenu().changeTime = c.time;
    ui.drawn.clear();
    ui.DrawActionMenu(unit);
    ASSERT_FALSE(ui.drawn.empty());
    const uint32_t color = FirstSetColor(ui.drawn[0].node);
    EXPECT_EQ(color >> 24, c.alpha) << c.time;
    EXPECT_EQ(color & 0xFFFFFFu, 0xFFFFFFu);
  }
}

TEST_F(ActionDrawTest, ActionTextsFillTheTypesFormats) {
  Config("class CfgActions { class TakeWeapon { text = \"<t>Take</t> %2 from %1\"; textDefault = \"Take\"; }; };");
  ReloadUIActionTypes();
  ActionWeapon take(ATTakeWeapon, nullptr, RString("rifle"));
  // The weapon is %2 and stands before %1, so arguments go by number and not by their order in the
  // text. The target is null and leaves %1 empty, hence the space at the end; the tags do not show
  // in the plain text.
  EXPECT_EQ(MenuRecordingUI::Plain(take.GetText()), "Take rifle from ");
  EXPECT_EQ(MenuRecordingUI::Plain(take.GetTextDefault()), "Take");
  // The configuration has no class for this type, which yields an empty text and no failure.
  ActionBasic none(ATHeal);
  EXPECT_EQ(MenuRecordingUI::Plain(none.GetText()), "");
}

} // namespace
