// The head-up display's command cursor: its textures by cursor mode, its
// size and spread sections, the fade at full spread, the lock markers, the
// aiming help's colour, the tactical mark at the back, far projections and
// the texts of the target under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/weaponType.hpp"
#include "tests/lib/Ui/hudMarkersFixture.hpp"

namespace {

class InGameUICursorTest : public hudtest::HUDMarkersTest {
protected:
  // Textures are compared by pointer, so a test names the preloaded texture it expects by its
  // index.
  Texture *Core(int index) { return PreloadedTextures::Get(index); }
  // A mark drawn with its shadow adds two to this count, because both rectangles carry the same
  // texture.
  int Count(Texture *texture) const {
    return int(std::count_if(engine.rects.begin(), engine.rects.end(),
                             [texture](const auto &r) { return r.pars.mip.texture == texture; }));
  }
  // Returns the latest match, or null when nothing was drawn with the texture. The pointer leads
  // into engine.rects, so it must not be kept across a clear or further drawing.
  const enginetest::RecordingEngine::Rect2DCall *Last(Texture *texture) const {
    const enginetest::RecordingEngine::Rect2DCall *found = nullptr;
    for (const auto &r : engine.rects)
      if (r.pars.mip.texture == texture) found = &r;
    return found;
  }
  // A frame of a weapon cursor with the aim texture and nothing else.
  InGameUI::CursorFrame WeaponFrame() {
    InGameUI::CursorFrame frame;
    // With both textures equal the cursor comes out as a single rectangle once its shadow is off,
    // and the aiming error test counts on exactly one.
    frame.texture = frame.second = Core(15);
    frame.weapon = 0;
    return frame;
  }
};

// Among these rows only mode 2 with an enabled item takes its second texture from the selected
// menu item. With the item disabled, the second texture falls back to Core(8), the same as the
// main one. Modes 9, 5, 6, 11 and 0 ignore the item although it is enabled.
TEST_F(InGameUICursorTest, TexturesFollowTheSecondMode) {
  Ref<Menu> menu = new Menu();
  menu->name = "#TEST";
  Ref<MenuItem> item = new MenuItem(RString("Move"), -1, 1);
  item->cursorTexture = Named("board");
  menu->items.Add(item);
  menu->selected = 0;
  ui.menuStack.Add(menu);
  struct Case {
    int modeSecond;
    bool itemEnabled;
    Texture *main, *second;
  } cases[] = {
      {9, true, Core(11), Core(8)},  {5, true, Core(7), Core(8)},           {6, true, Core(7), Core(8)},
      {2, true, Core(8), Named("board")}, {2, false, Core(8), Core(8)}, {11, true, Core(14), Core(14)},
      {0, true, Core(15), Core(15)},
  };
  for (const Case &c : cases) {
    ui.modeSecond = c.modeSecond;
    item->enabled = c.itemEnabled;
    // A new frame for each row keeps a texture gathered for one mode from passing the check of the
    // next.
    InGameUI::CursorFrame frame;
    ui.GatherCursorFrame(&camera, L, frame);
    EXPECT_EQ(frame.texture, c.main) << c.modeSecond;
    EXPECT_EQ(frame.second, c.second) << c.modeSecond << (c.itemEnabled ? "" : " disabled");
    // Modes 2 to 12 are command modes, so of the rows above only mode 0 expects a weapon cursor.
    EXPECT_EQ(frame.weaponMode, c.modeSecond < 2 || c.modeSecond > 12) << c.modeSecond;
    EXPECT_FLOAT_EQ(frame.size, 0.85f) << "the interface scale";
  }
}

// The 0.85 scale gives 64 * 0.85 = 54.4, drawn as 54 pixels. Centred on the 800 by 600 screen, the
// corner lies at 400 - 27 = 373 and 300 - 27 = 273.
TEST_F(InGameUICursorTest, TheMarkIsSixtyFourPixelsOfEightHundredTimesItsSize) {
  InGameUI::CursorMark mark;
  mark.texture = mark.second = Core(15);
  mark.shadow = false;
  ui.DrawCursorMark(&camera, L, mark, false);
  ASSERT_EQ(engine.rects.size(), 1u);
  const Rect2D &r = engine.rects[0].rect;
  EXPECT_EQ(r.w, 54);
  EXPECT_EQ(r.h, 54);
  EXPECT_EQ(r.x, 373);
  EXPECT_EQ(r.y, 273);
}

// At spread 0 the texture is drawn whole, as one rectangle. Otherwise a section takes its share of
// the 40 by 20 area and moves by its offset times the spread. The second section starts at 100 +
// 0.5 * 40 = 120, so it lands at 130 for spread 1 and at 125 for spread 0.5, with y moving from 50
// to 54 and 52.
TEST_F(InGameUICursorTest, SectionsSpreadApartByTheirOffsets) {
  AutoArray<WeaponCursorSection> sections;
  sections.Add(WeaponCursorSection{0, 0, 0.5f, 1, -10, 0});
  sections.Add(WeaponCursorSection{0.5f, 0, 1, 1, 10, 4});
  struct Case {
    float spread;
    std::vector<Rect2D> rects;
  } cases[] = {
      {0, {Rect2D(100, 50, 40, 20)}},
      {1, {Rect2D(90, 50, 20, 20), Rect2D(130, 54, 20, 20)}},
      {0.5f, {Rect2D(95, 50, 20, 20), Rect2D(125, 52, 20, 20)}},
  };
  for (const Case &c : cases) {
    engine.rects.clear();
    DrawCursorTexture(Core(15), PackedColor(0xFFFFFFFF), false, 100, 50, 40, 20, &sections, c.spread);
    ASSERT_EQ(engine.rects.size(), c.rects.size()) << c.spread;
    for (size_t i = 0; i < c.rects.size(); ++i) {
      EXPECT_FLOAT_EQ(engine.rects[i].rect.x, c.rects[i].x) << c.spread << " " << i;
      EXPECT_FLOAT_EQ(engine.rects[i].rect.y, c.rects[i].y) << c.spread << " " << i;
      EXPECT_FLOAT_EQ(engine.rects[i].rect.w, c.rects[i].w) << c.spread << " " << i;
    }
  }
  // Each section keeps its part of the texture; the shadow comes first.
  engine.rects.clear();
  // The shadow is black but keeps the colour's alpha of 0x80, and it sits one pixel to the right,
  // at 91 instead of 90. Two sections with shadows make four rectangles, and the last is the
  // second section itself, with u from 0.5 to 1.
  DrawCursorTexture(Core(15), PackedColor(0x80FFFFFF), true, 100, 50, 40, 20, &sections, 1);
  ASSERT_EQ(engine.rects.size(), 4u);
  EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), 0x80000000u);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.x, 91);
  EXPECT_FLOAT_EQ(engine.rects[3].pars.uTL, 0.5f);
  EXPECT_FLOAT_EQ(engine.rects[3].pars.uTR, 1);
}

TEST_F(InGameUICursorTest, TheAimingErrorSpreadsAndFadesTheCursor) {
  AutoArray<WeaponCursorSection> sections;
  // One section over the whole texture gives one rectangle both with and without spread, so the
  // same count holds for all rows.
  sections.Add(WeaponCursorSection{0, 0, 1, 1, 20, 0});
  struct Case {
    float error;
    unsigned alpha;
    float shift; // of the section, pixels
  } cases[] = {{0, 255, 0}, {0.025f, 153, 10}, {0.05f, 51, 20}, {1, 51, 20}};
  // The spread is the error divided by 0.05, held at 1 from there on. Alpha falls from 1 to
  // fullSpreadAlpha along with it: an error of 0.025 is spread 0.5, so alpha is 1 - 0.5 * 0.8 =
  // 0.6, or 153, and the section moves 0.5 * 20 = 10 pixels.
  for (const Case &c : cases) {
    engine.rects.clear();
    InGameUI::CursorFrame frame = WeaponFrame();
    frame.described = true;
    frame.fullSpreadAlpha = 0.2f;
    frame.descriptionShadow = false;
    frame.sections = &sections;
    frame.aimingError = c.error;
    ui.DrawCursorFrame(&camera, L, false, frame);
    ASSERT_EQ(engine.rects.size(), 1u) << c.error;
    EXPECT_NEAR(double(engine.rects[0].pars.colorTL.Value() >> 24), double(c.alpha), 1.0) << c.error;
    EXPECT_FLOAT_EQ(engine.rects[0].rect.x, 373 + c.shift) << c.error;
  }
}

// A lock of exactly 0.25 still draws no lock marker; above that its alpha is the lock itself, as
// 0.26 * 255 = 66. The target marker does not depend on the amount and appears in all three rows.
TEST_F(InGameUICursorTest, LockMarkersShowTheLockAboveAQuarter) {
  struct Case {
    float lock;
    int lockMarks;
    unsigned lockAlpha;
  } cases[] = {{0.25f, 0, 0}, {0.26f, 2, 66}, {1, 2, 255}};
  for (const Case &c : cases) {
    engine.rects.clear();
    InGameUI::CursorFrame frame = WeaponFrame();
    frame.lock = true;
    frame.lockDirection = Vector3P(0, 0, 10);
    frame.lockState = c.lock;
    ui.DrawCursorFrame(&camera, L, false, frame);
    EXPECT_EQ(Count(Core(18)), c.lockMarks) << c.lock << ": the lock marker and its shadow";
    EXPECT_EQ(Count(Core(17)), 2) << c.lock << ": the target marker and its shadow";
    EXPECT_EQ(Count(Core(19)), 0);
    if (c.lockMarks) EXPECT_NEAR(double(Last(Core(18))->pars.colorTL.Value() >> 24), double(c.lockAlpha), 1.0);
  }
  engine.rects.clear();
  InGameUI::CursorFrame frame = WeaponFrame();
  frame.lock = frame.gunnerLock = true;
  frame.gunnerLockDirection = Vector3P(1, 0, 10);
  ui.DrawCursorFrame(&camera, L, false, frame);
  EXPECT_GT(Count(Core(19)), 0) << "the gunner's lock";
}

// The cursor starts white and moves toward black by the aimOnTarget share, so 0.5 gives 0x80 in
// each channel. With autoAim off the same share changes nothing.
TEST_F(InGameUICursorTest, TheAimingHelpBlendsTowardTheLockedColour) {
  struct Case {
    bool autoAim;
    float u;
    unsigned rgb;
  } cases[] = {{true, 0.5f, 0x808080u}, {true, 1, 0x000000u}, {false, 0.5f, 0xFFFFFFu}};
  for (const Case &c : cases) {
    engine.rects.clear();
    InGameUI::CursorFrame frame = WeaponFrame();
    frame.autoAim = c.autoAim;
    frame.aimOnTarget = c.u;
    ui.DrawCursorFrame(&camera, L, false, frame);
    ASSERT_FALSE(engine.rects.empty());
    // The cursor is the last rectangle drawn; a black shadow read by mistake would look like the
    // fully locked colour.
    EXPECT_EQ(engine.rects.back().pars.colorTL.Value() & 0xFFFFFFu, c.rgb) << c.u;
  }
}

TEST_F(InGameUICursorTest, BehindAtTheBackAndFarOffTheAxisNothingIsRoundedToPixels) {
  const Rect2D strip(0.1f * 800, 0.05f * 600, 0.8f * 800, 0.1f * 600);
  struct Case {
    const char *what;
    Vector3P direction;
    bool onScreen, tactical;
  } cases[] = {
      {"ahead", {0, 0, 1}, true, true},
      {"straight behind: exactly pi", {0, 0, -1}, false, false},
      {"behind, a little aside", {0.01f, 0, -1}, false, true},
      {"near the camera plane", {1, 0, 1e-5f}, false, true},
      {"far out and barely in front", {1e30f, 0, 1e-6f}, false, true},
      {"not a number", {std::nanf(""), 0, 1}, false, false},
  };
  // The screen mark needs a direction in front that projects to a usable position, while the
  // tactical mark works from the angle and can show what is behind. Exactly pi falls outside its
  // range, yet 0.01 to the side is enough to bring it back. The direction {1e30, 0, 1e-6} has a
  // ratio of 1e36, finite as a float but far too large for a pixel number.
  for (const Case &c : cases) {
    engine.rects.clear();
    InGameUI::CursorMark mark;
    mark.direction = c.direction;
    mark.texture = mark.second = Core(15);
    ui.DrawCursorMark(&camera, L, mark, true);
    int tactical = 0, onScreen = 0;
    for (const auto &r : engine.rects) {
      EXPECT_TRUE(std::isfinite(r.rect.x) && std::isfinite(r.rect.y) && std::isfinite(r.rect.w)) << c.what;
      EXPECT_LT(std::fabs(r.rect.x), 1e6) << c.what;
      (r.rect.w == 54 ? onScreen : tactical) += 1;
    }
    EXPECT_EQ(onScreen > 0, c.onScreen) << c.what;
    EXPECT_EQ(tactical > 0, c.tactical) << c.what;
  }
}

TEST_F(InGameUICursorTest, TargetTextsNameTheUnitItsRankAndDistance) {
  A->GetPerson()->Move(Vector3P(0, 0, 120));
  static_cast<AIUnit *>(A)->SetRank(RankCorporal);
  InGameUI::CursorMark mark;
  mark.texture = mark.second = Core(15);
  mark.target = A->GetPerson();
  mark.targetTexts = true;
  // House positions count from zero inside and from one in the text, so 3 reads as "Pos 4".
  mark.housePosition = 3;
  ui.DrawCursorMark(&camera, L, mark, false);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  // Only the start is compared, because the unit's name follows it.
  EXPECT_EQ(texts[0].rfind("Pos 4 ", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1], "2: Corporal");
  EXPECT_EQ(texts[2], "120 m");
  // The lines run down from the cursor's top right corner.
  EXPECT_NEAR(engine.texts[0].x, 427.0f / 800, 1e-6);
  EXPECT_NEAR(engine.texts[1].y - engine.texts[0].y, 0.02f, 1e-6);

  // The cursor text in the colour of the side the player's side knows.
  Clear();
  ui.cursorText = RString("Look");
  // The colour comes from the side recorded in this knowledge, here civilian.
  Know(static_cast<EntityAI *>(CastToEntityAI(A->GetPerson())), TCivilian);
  ui.DrawCursorMark(&camera, L, mark, false);
  const auto *look = TextOf("Look");
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->color.Value() & 0xFFFFFFu, 0x0000FFu) << "colorCivilian";
}

TEST_F(InGameUICursorTest, AWeaponCursorNamesOnlyWhatIsIdentifiedOrTagged) {
  C->GetPerson()->Move(Vector3P(0, 0, 60));
  ui.SetCursorTarget(C->GetPerson());
  InGameUI::CursorFrame frame;
  ui.GatherCursorFrame(&camera, L, frame);
  EXPECT_FALSE(frame.weaponTargetTexts) << "not identified, tags off";
  InGameUI::CursorFrame weapon = WeaponFrame();
  // The hand-made frame leaves weaponTargetTexts off, so in weapon mode the target under the
  // cursor gets no text. Turning weaponMode off is enough to bring the text back, without any
  // identification.
  ui.DrawCursorFrame(&camera, L, false, weapon);
  EXPECT_TRUE(engine.texts.empty());
  Clear();
  weapon.weaponMode = false;
  ui.DrawCursorFrame(&camera, L, false, weapon);
  EXPECT_FALSE(engine.texts.empty()) << "a command cursor names it";

  Know(CastToEntityAI(C->GetPerson()));
  ui.GatherCursorFrame(&camera, L, frame);
  EXPECT_TRUE(frame.weaponTargetTexts) << "identified by the player's side";
}

} // namespace
