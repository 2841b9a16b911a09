// The context menu: its size and place, the item under a point, the keys,
// the mouse, closing through the display, and its drawing.
#include "lib/Ui/contextMenu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Log = std::vector<std::string>;
using uitest::RecordingViewport;

// Texts measure as the table says (2D-area units; the structured text's
// layout adds its two pixels to the widest line).
class MenuEngine : public uitest::UiEngine {
public:
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    const std::string t = text ? text : "";
    const float width = t == "Copy" ? 0.05f : t == "Cut" ? 0.03f : t == "Paste" ? 0.06f : 0.0f;
    return width - 2.0f / 800.0f;
  }
};

// A display double: notes the menu's reports and fills the menu it is
// asked for with the test's items. With dropInDestroy the test's own
// reference goes inside DestroyContextMenu, so only the menu's hold keeps
// it; aliveAfterDestroy tells whether it was still there as the call
// returned.
class MenuDisplay : public ControlsContainer {
public:
  explicit MenuDisplay(Log *log) : _log(log) {}
  bool OnContextMenuCreate(CContextMenu *menu, float, float, int32_t, const GameValue &) override {
    for (MenuItem *item : items) menu->GetMenu().AddItem(item);
    return true;
  }
  void OnMenuSelected(int32_t command) override { _log->push_back("OnMenuSelected " + std::to_string(command)); }
  void DestroyContextMenu() override {
    _log->push_back("DestroyContextMenu");
    LLink<CContextMenu> watched(held.GetRef());
    ControlsContainer::DestroyContextMenu();
    if (dropInDestroy) held = nullptr;
    aliveAfterDestroy = watched.NotNull();
  }
  std::vector<MenuItem *> items;
  Ref<CContextMenu> held;
  bool dropInDestroy = false, aliveAfterDestroy = false;

private:
  Log *_log;
};

constexpr const char *MenuClass =
    "class Menu { idc = 3; x = 0; y = 0; w = 0.05; h = 0.02; sizeEx = 0.03;"
    " colorBackground[] = {0, 0, 1, 1}; colorBorder[] = {1, 1, 1, 1}; colorSeparator[] = {0, 1, 1, 1};"
    " colorSelectBackground[] = {1, 0, 1, 0.5}; colorChecked[] = {1, 1, 0, 1};"
    " colorEnabled[] = {0, 1, 0, 1}; colorDisabled[] = {1, 0, 0, 1};"
    " onMenuSelected = \"menuNote ('MenuSelected ' + str (_this select 1))\"; };\n";

constexpr int32_t MenuKeyEscape = 1, MenuKeyReturn = 28, MenuKeyPadEnter = 156, MenuKeyUp = 200, MenuKeyLeft = 203, MenuKeyRight = 205,
                  MenuKeyDown = 208;

class ContextMenuTest : public uitest::UiTest {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void SetUp() override {
    UiTest::SetUp();
    menuEngine.width = 800, menuEngine.height = 600;
    menuEngine.SetViewSettings(engine.GetViewSettings());
    _previousEngine = GEngine;
    GEngine = &menuEngine;
    uitest::AddTextNoteCommand("menuNote", uitest::NoteToLog);
    uitest::NoteLog() = &log;
    Config(MenuClass);
  }
  void TearDown() override {
    uitest::NoteLog() = nullptr;
    GEngine = _previousEngine;
    UiTest::TearDown();
  }
  // The items "Copy" (command 10), a separator, a disabled "Cut" (11) and a
  // checked "Paste" (12).
  std::vector<MenuItem *> Items() {
    std::vector<MenuItem *> items{new MenuItem(RString("Copy"), -1, 10),
                                  new MenuItem(RString(), -1, MenuItem::SeparatorCommand),
                                  new MenuItem(RString("Cut"), -1, 11), new MenuItem(RString("Paste"), -1, 12)};
    items[2]->enabled = false;
    items[3]->checked = true;
    // Every attribute a text run needs (the menu sets the font and the
    // shadow, the colour as it draws).
    for (MenuItem *item : items) {
      INode *text = item->displayText.GetRef();
      for (const auto &[name, value] : {std::pair{"size", "1"}, {"align", "left"}, {"valign", "top"},
                                        {"shadowOffset", "0.1"}, {"shadowColor", "#ff000000"}, {"underline", "false"}})
        SetTextAttribute(text, name, RString(value));
      SetTextAttributeColor(text, PackedColor(0xFFFFFFFFu));
    }
    return items;
  }
  // The menu of Items opened at the point: the display's first control.
  CContextMenu *Open(float x, float y) {
    display.items = Items();
    display.CreateContextMenu(x, y, 3, *Pars().FindEntry("Menu"), GameValue());
    CContextMenu *menu = Current();
    EXPECT_NE(menu, nullptr);
    log.clear();
    return menu;
  }
  CContextMenu *Current() {
    return display.ControlCount() > 0 ? dynamic_cast<CContextMenu *>(display.GetControl(0)) : nullptr;
  }
  MenuEngine menuEngine;
  Log log;
  MenuDisplay display{&log};

private:
  Engine *_previousEngine = nullptr;
};

// The middle of each item's band with the menu at (0.2, 0.3): 0.008 of
// margin, then 0.03 per item and 0.016 for the separator.
constexpr float MenuX = 0.25f, CopyY = 0.323f, SeparatorY = 0.346f, CutY = 0.369f, PasteY = 0.399f;

TEST_F(ContextMenuTest, LayoutSizesToTheItemsAndKeepsOnScreen) {
  CContextMenu *menu = Open(0.95f, 0.95f);
  ASSERT_NE(menu, nullptr);
  const Control::Rect &at = menu->GetPosition();
  EXPECT_NEAR(at.h, 0.016 + 0.03 + 0.016 + 0.03 + 0.03, 1e-6);
  EXPECT_NEAR(at.w, 0.06 + 0.032, 1e-6) << "the widest text widens the configured 0.05";
  EXPECT_NEAR(at.x, 1 - 0.092, 1e-6) << "shifted left to end at the right edge";
  EXPECT_NEAR(at.y, 0.95 - 0.122, 1e-6) << "opens upwards from the lower half";

  menu->Layout(0.2f, 0.3f);
  EXPECT_FLOAT_EQ(menu->GetPosition().x, 0.2f);
  EXPECT_FLOAT_EQ(menu->GetPosition().y, 0.3f);
  // Near the bottom but in the upper half it still opens downwards.
  menu->Layout(0.2f, 0.45f);
  EXPECT_FLOAT_EQ(menu->GetPosition().y, 0.45f);
  // Hidden items take no room.
  menu->GetMenu().items[1]->visible = false;
  menu->Layout(0.2f, 0.3f);
  EXPECT_NEAR(menu->GetPosition().h, 0.016 + 3 * 0.03, 1e-6);
}

TEST_F(ContextMenuTest, HitTestAndMouseMoves) {
  CContextMenu *menu = Open(0.2f, 0.3f);
  ASSERT_NE(menu, nullptr);
  struct Case {
    float x, y;
    int hit, current;
  };
  const Case cases[] = {
      {MenuX, 0.3f + 0.008f + 0.01f, 0, 0},
      {MenuX, SeparatorY, 1, -1},
      {MenuX, CutY, 2, -1},
      {MenuX, PasteY, 3, 3},
      {0.205f, CopyY, -1, -1},
      {MenuX, 0.305f, -1, -1},
      {0.2f + 0.092f - 0.004f, CopyY, -1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(menu->HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
    menu->GetMenu().selected = 0;
    menu->OnMouseMove(c.x, c.y, true);
    EXPECT_EQ(menu->GetCurSel(), c.current) << c.x << ", " << c.y;
  }
  EXPECT_EQ(menu->GetEventHandlers(CEMouseEnter).Size(), 0);
  EXPECT_FALSE(menu->IsMouseOver()) << "the menu tracks no enter or exit";

  // Hidden after the layout: its band is covered by no item.
  menu->GetMenu().items[3]->visible = false;
  controltest::ErrorLines errors;
  EXPECT_EQ(menu->HitTest(MenuX, PasteY), -1);
  EXPECT_TRUE(errors.Has("Lib/Ui/contextMenu(108) : Unaccessible"));
  menu->OnMouseMove(MenuX, PasteY, true);
  EXPECT_EQ(menu->GetCurSel(), -1);
}

TEST_F(ContextMenuTest, ArrowKeysSkipSeparatorsAndDisabledItems) {
  CContextMenu *menu = Open(0.2f, 0.3f);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetCurSel(), 0);
  struct Step {
    int32_t key;
    int current;
  };
  const Step steps[] = {{MenuKeyDown, 3}, {MenuKeyDown, 3}, {MenuKeyUp, 0}, {MenuKeyUp, 0}, {MenuKeyRight, 3}, {MenuKeyLeft, 0}};
  for (const Step &step : steps) {
    EXPECT_TRUE(menu->OnKeyDown(step.key));
    EXPECT_EQ(menu->GetCurSel(), step.current) << step.key;
  }
  // Keyboard moves do not skip hidden items.
  menu->GetMenu().items[3]->visible = false;
  EXPECT_TRUE(menu->OnKeyDown(MenuKeyDown));
  EXPECT_EQ(menu->GetCurSel(), 3);
  EXPECT_FALSE(menu->OnKeyDown(57));
  for (int32_t key : {MenuKeyEscape, MenuKeyReturn, MenuKeyPadEnter, MenuKeyUp, MenuKeyLeft, MenuKeyRight, MenuKeyDown})
    EXPECT_TRUE(menu->OnKeyUp(key)) << key;
  EXPECT_FALSE(menu->OnKeyUp(57));
  EXPECT_TRUE(log.empty()) << "releases change nothing";
  EXPECT_EQ(Current(), menu);
}

TEST_F(ContextMenuTest, EscapeClosesWithoutAChoice) {
  CContextMenu *menu = Open(0.2f, 0.3f);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->OnKeyDown(MenuKeyEscape));
  EXPECT_EQ(log, (Log{"DestroyContextMenu"}));
  EXPECT_EQ(display.ControlCount(), 0);
}

TEST_F(ContextMenuTest, ReturnChoosesAndTheMenuOutlivesItsClosing) {
  for (int32_t key : {MenuKeyReturn, MenuKeyPadEnter}) {
    CContextMenu *menu = Open(0.2f, 0.3f);
    ASSERT_NE(menu, nullptr);
    menu->OnKeyDown(MenuKeyDown);
    // The display drops the menu while it closes it: the menu's own hold
    // keeps it until DestroyContextMenu has returned.
    LLink<CContextMenu> watched(menu);
    display.held = menu;
    display.dropInDestroy = true;
    EXPECT_TRUE(menu->OnKeyDown(key));
    EXPECT_EQ(log, (Log{"MenuSelected 12", "OnMenuSelected 12", "DestroyContextMenu"})) << key;
    EXPECT_TRUE(display.aliveAfterDestroy);
    EXPECT_TRUE(watched.IsNull()) << "released once the choice is done";
    display.dropInDestroy = false;
  }

  CContextMenu *menu = Open(0.2f, 0.3f);
  ASSERT_NE(menu, nullptr);
  menu->GetMenu().selected = -1;
  EXPECT_TRUE(menu->OnKeyDown(MenuKeyReturn));
  EXPECT_EQ(log, (Log{"DestroyContextMenu"})) << "no current item: closed without a choice";
  EXPECT_EQ(display.ControlCount(), 0);
}

TEST_F(ContextMenuTest, MouseReleaseChoosesOrCloses) {
  struct Case {
    float y;
    Log expected;
  };
  const Case cases[] = {
      {SeparatorY, {"DestroyContextMenu"}},
      {CutY, {"DestroyContextMenu"}},
      {0.6f, {"DestroyContextMenu"}},
      {CopyY, {"MenuSelected 10", "OnMenuSelected 10", "DestroyContextMenu"}},
  };
  for (const Case &c : cases) {
    CContextMenu *menu = Open(0.2f, 0.3f);
    ASSERT_NE(menu, nullptr);
    menu->OnLButtonUp(MenuX, c.y);
    EXPECT_EQ(log, c.expected) << c.y;
    EXPECT_EQ(display.ControlCount(), 0);
  }

  // The display is gone: nothing at all, not even the event.
  Ref<CContextMenu> orphan = new CContextMenu(nullptr, 3, *Pars().FindEntry("Menu"));
  for (MenuItem *item : Items()) orphan->GetMenu().AddItem(item);
  orphan->Layout(0.2f, 0.3f);
  log.clear();
  orphan->OnLButtonUp(MenuX, CopyY);
  EXPECT_TRUE(log.empty());
}

TEST_F(ContextMenuTest, LosingTheFocusCloses) {
  CContextMenu *menu = Open(0.2f, 0.3f);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->IsFocused());
  EXPECT_TRUE(menu->KillFocus());
  EXPECT_EQ(log, (Log{"DestroyContextMenu"}));
  EXPECT_EQ(display.ControlCount(), 0);
}

TEST_F(ContextMenuTest, DrawsBoxSeparatorHighlightAndStateColours) {
  CContextMenu *menu = Open(0.2f, 0.3f);
  ASSERT_NE(menu, nullptr);
  viewport.calls.clear();
  menu->Draw(&viewport, 0.5f);
  const auto pictures = viewport.Of(RecordingViewport::Picture);
  const auto lines = viewport.Of(RecordingViewport::Line);
  ASSERT_EQ(pictures.size(), 2u);
  // The box in pixels of the 800 x 600 area, in its own colour whatever
  // the alpha.
  EXPECT_EQ(pictures[0]->rect.x, 160);
  EXPECT_EQ(pictures[0]->rect.y, 180);
  EXPECT_EQ(pictures[0]->rect.w, 74);
  EXPECT_EQ(pictures[0]->rect.h, 73);
  EXPECT_EQ(pictures[0]->colors.a, 0xFF0000FFu);
  ASSERT_EQ(lines.size(), 5u);
  // Top, right, bottom, left.
  const float r = 160 + 74 - 1, b = 180 + 73 - 1;
  const float ends[4][4] = {{160, 180, r, 180}, {r, 180, r, b}, {r, b, 160, b}, {160, b, 160, 180}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i]->c0.Value(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(lines[i]->from.x, ends[i][0]);
    EXPECT_FLOAT_EQ(lines[i]->from.y, ends[i][1]);
    EXPECT_FLOAT_EQ(lines[i]->to.x, ends[i][2]);
    EXPECT_FLOAT_EQ(lines[i]->to.y, ends[i][3]);
  }
  // The separator halfway down its band, across the item column.
  EXPECT_EQ(lines[4]->c0.Value(), 0xFF00FFFFu);
  EXPECT_NEAR(lines[4]->from.x, 0.208 * 800, 1e-3);
  EXPECT_NEAR(lines[4]->from.y, 0.346 * 600, 1e-3);
  EXPECT_NEAR(lines[4]->to.x, (0.2 + 0.092 - 0.008) * 800, 1e-3);
  // The current item's band.
  EXPECT_EQ(pictures[1]->colors.a, 0x80FF00FFu);
  EXPECT_EQ(pictures[1]->rect.y, 185);
  EXPECT_EQ(pictures[1]->rect.h, 18);
  struct Colour {
    const char *text;
    uint32_t color;
  };
  for (const Colour &c : {Colour{"Copy", 0xFF00FF00u}, Colour{"Cut", 0xFFFF0000u}, Colour{"Paste", 0xFFFFFF00u}}) {
    const auto *text = viewport.TextOf(c.text);
    ASSERT_NE(text, nullptr) << c.text;
    EXPECT_EQ(text->c0.Value() & 0xFFFFFFu, c.color & 0xFFFFFFu) << c.text;
    // Drawn at alpha 1 (the text layer rounds that to 254), not at 0.5.
    EXPECT_GE(text->c0.Value() >> 24, 0xFEu) << c.text;
  }
  // A move to no item leaves no highlight.
  menu->OnMouseMove(MenuX, SeparatorY, true);
  viewport.calls.clear();
  menu->Draw(&viewport, 1);
  EXPECT_EQ(viewport.Of(RecordingViewport::Picture).size(), 1u);
}

} // namespace
