// Shortcut buttons and console-style buttons: the slices of the state
// textures, the state choice and animation, the shortcut picture, input
// and clicks, the hit zone, readiness, the caption and the blinking
// background.
#include "lib/Ui/shortcutButtons.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "lib/Engine/drawText.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Log = std::vector<std::string>;
using uitest::RecordingViewport;

// A display double that notes the clicks it is told of.
class ClickDisplay : public ControlsContainer {
public:
  explicit ClickDisplay(Log *log) : _log(log) {}
  void OnButtonClicked(int32_t idc) override { _log->push_back("OnButtonClicked " + std::to_string(idc)); }

private:
  Log *_log;
};

// A shortcut button that counts the choices of its picture after it was
// built.
class CountingShortcutButton : public CShortcutButton {
public:
  using CShortcutButton::CShortcutButton;
  // During construction a virtual call goes to the base's own version, so choices made inside
  // CShortcutButton's constructor are not counted; only calls on the finished object reach this
  // override.
  void RefreshShortcutImage() override {
    ++refreshes;
    CShortcutButton::RefreshShortcutImage();
  }
  int refreshes = 0;
};

// At (0.1, 0.1) = pixels (80, 60), 200 x 40 pixels; the caption "Go" with
// every attribute a text run needs.
constexpr const char *ButtonBase =
    "idc = 6; x = 0.1; y = 0.1; w = 0.25; h = 0.0666667; size = 0.03; text = \"Go\";"
    " class Attributes { font = \"f\"; color = \"#ffffffff\"; size = \"1\"; align = \"left\"; valign = \"top\";"
    " shadow = \"false\"; shadowOffset = \"0.1\"; shadowColor = \"#ff000000\"; underline = \"false\"; };"
    " soundPush[] = {\"push\", 1, 1}; soundClick[] = {\"click\", 1, 1}; soundEscape[] = {\"escape\", 1, 1};"
    " action = \"sbNote 'action'\"; color[] = {1, 0, 0, 1}; colorDisabled[] = {0.5, 0.5, 0.5, 1};"
    " onButtonDown = \"sbNote 'ButtonDown'\"; onButtonUp = \"sbNote 'ButtonUp'\";"
    " onButtonClick = \"sbNote 'ButtonClick'\";";
// The second caption colour and the tints of the shortcut buttons.
constexpr const char *ShortcutColours =
    " color2[] = {0, 0, 1, 1}; colorBackground[] = {1, 1, 1, 0.8}; colorBackground2[] = {0, 1, 0, 1};";
// Make puts these images in front of each button class. A shortcut list naming id 19 can then find
// "keyimg" and one naming 327680 can find "padimg".
constexpr const char *KeyImages =
    "class RscButtonImages { class KeyR { id = 19; image = \"keyimg\"; }; class PadA { id = 327680; image = "
    "\"padimg\"; }; };\n";
// Each texture is named after its state, so the texture of a drawn picture tells directly which
// state the button chose.
constexpr const char *StateTextures =
    " animTextureNormal = \"normal\"; animTextureDisabled = \"disabled\"; animTextureOver = \"over\";"
    " animTextureFocused = \"focused\"; animTexturePressed = \"pressed\"; animTextureDefault = \"default\";";
constexpr int32_t SbKeyReturn = 28, SbKeySpace = 57;

// Tests build a control with Make, feed it input, then read the notes in log, the sounds in
// capture and the calls recorded by viewport and engine. XButtonTest derives from this class to
// use the same helpers.
class ShortcutButtonTest : public uitest::UiTest {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void SetUp() override {
    UiTest::SetUp();
    uitest::AddTextNoteCommand("sbNote", uitest::NoteToLog);
    // The sbNote handlers write through this global pointer into the member log. TearDown resets
    // it, because log dies with the fixture object.
    uitest::NoteLog() = &log;
    // The key lock is global input state. It must start off, since the shortcut picture test
    // expects a controller button to be unusable until it turns the lock on itself.
    GInput().keyLock = false, GInput().keyLock2 = 0;
    for (const char *name : {"normal", "disabled", "over", "focused", "pressed", "default", "noshort", "keyimg",
                             "padimg"})
      NamedTexture(name);
  }
  void TearDown() override {
    GInput().keyLock = false;
    uitest::NoteLog() = nullptr;
    UiTest::TearDown();
  }
  // The control of the type from "class B { <base> <keys> }" (with the
  // shortcut colours for a shortcut button), owned by the display.
  template <class Kind = CShortcutButton>
  Ref<Kind> Make(int32_t type, const std::string &keys, ControlCreator create = nullptr) {
    // Only shortcut buttons get these colours; a CTXButton test passes its own colour keys, so the
    // absence of a key such as colorActive2 can be tested as well.
    const std::string colours = type == CTShortcutButton ? ShortcutColours : "";
    Config(std::string(KeyImages) + "class B { " + ButtonBase + colours + " " + keys + " };\n");
    const ParamEntry &cls = *Pars().FindEntry("B");
    // Without a creator the control comes from the factory, so the type number is tested too. A
    // creator is needed for a test subclass that the factory does not know.
    Ref<Control> made = create ? create(&display, 6, cls) : CreateControlOfType(&display, type, 6, cls);
    Ref<Kind> control(dynamic_cast<Kind *>(made.GetRef()));
    // EXPECT does not stop the test, so a control of the wrong class comes back as a null Ref.
    // That is why callers check the result with ASSERT_TRUE before using it.
    EXPECT_NE(control.GetRef(), nullptr);
    if (control) EXPECT_EQ(control->GetType(), type);
    return control;
  }
  // Empties the viewport's calls and the engine's rectangles first, so both hold this one draw
  // afterwards. Read the returned pointers before the next Draw, which clears the record they were
  // taken from.
  std::vector<const RecordingViewport::Call *> Draw(Control &control, float alpha = 1) {
    viewport.calls.clear();
    engine.rects.clear();
    control.Draw(&viewport, alpha);
    return viewport.Of(RecordingViewport::Picture);
  }
  // The caption's drawn colour without its alpha.
  uint32_t CaptionRGB() const {
    // With no caption drawn the result is 0x00DEAD, a colour no test expects, so a comparison
    // fails cleanly instead of following a null pointer.
    const RecordingViewport::Call *text = viewport.TextOf("Go");
    return text ? text->c0.Value() & 0xFFFFFFu : 0xDEADu;
  }
  // Drops notes and sounds together, so the next expectations see only what the following input
  // caused.
  void Clear() {
    log.clear();
    capture.sounds.created.clear();
  }
  Texture *Named(const char *name) { return NamedTexture(name); }

  // Must stay declared before display, which takes its address: members are built in declaration
  // order and destroyed in reverse, so the log outlives the display that writes to it.
  Log log;
  ClickDisplay display{&log};
  uitest::UiSoundCapture capture;
};

// The end slices are squares with the button's height as their side and show the outer quarters of
// the texture; the middle half is stretched over what is left. At 200 x 40 that leaves 200 - 2 *
// 40 = 120 pixels, at 81 a single pixel, and at 80 nothing, so the middle slice is not drawn. At
// 60 the ends keep their 40 pixels and the right one runs from 120 to 160, past the button's edge
// at 140.
TEST_F(ShortcutButtonTest, StateTextureIsDrawnInThreeSlices) {
  Ref<CShortcutButton> button = Make(CTShortcutButton, "animTextureNormal = \"normal\";");
  ASSERT_TRUE(button);
  struct Quad {
    float x, w, u0, u1;
  };
  struct Case {
    int width, height;
    std::vector<Quad> quads;
  };
  const Case cases[] = {
      {200, 40, {{80, 40, 0, 0.25f}, {120, 120, 0.25f, 0.75f}, {240, 40, 0.75f, 1}}},
      {80, 40, {{80, 40, 0, 0.25f}, {120, 40, 0.75f, 1}}},
      {81, 40, {{80, 40, 0, 0.25f}, {120, 1, 0.25f, 0.75f}, {121, 40, 0.75f, 1}}},
      {60, 40, {{80, 40, 0, 0.25f}, {120, 40, 0.75f, 1}}},
  };
  for (const Case &c : cases) {
    // Positions are fractions of an 800 x 600 screen, so 200 pixels of width are passed as 0.25
    // and 40 pixels of height as about 0.0667.
    button->SetPos(0.1f, 0.1f, float(c.width) / 800, float(c.height) / 600);
    const auto pictures = Draw(*button, 0.5f);
    ASSERT_EQ(pictures.size(), c.quads.size()) << c.width;
    for (size_t i = 0; i < c.quads.size(); ++i) {
      const RecordingViewport::Call &call = *pictures[i];
      const Quad &q = c.quads[i];
      EXPECT_EQ(call.texture, Named("normal"));
      EXPECT_FLOAT_EQ(call.rect.x, q.x) << c.width << " slice " << i;
      EXPECT_FLOAT_EQ(call.rect.y, 60);
      EXPECT_FLOAT_EQ(call.rect.w, q.w) << c.width << " slice " << i;
      EXPECT_FLOAT_EQ(call.rect.h, 40);
      // u of the left and right edges, v over the full height.
      EXPECT_FLOAT_EQ(call.uv[0], q.u0);
      // uv holds one u, v pair per corner. Indices 0 and 4 are the u of the two left corners, 2
      // and 6 of the two right ones, while 1 and 7 are the v of an upper and a lower corner.
      EXPECT_FLOAT_EQ(call.uv[4], q.u0);
      EXPECT_FLOAT_EQ(call.uv[2], q.u1);
      EXPECT_FLOAT_EQ(call.uv[6], q.u1);
      EXPECT_FLOAT_EQ(call.uv[1], 0);
      EXPECT_FLOAT_EQ(call.uv[7], 1);
      // Clipped to the button: a square past a narrow button is cut off.
      EXPECT_FLOAT_EQ(call.clip.x, 80);
      EXPECT_FLOAT_EQ(call.clip.w, float(c.width));
      EXPECT_FLOAT_EQ(call.clip.h, 40);
      // colorBackground's alpha 0.8 (204) times 0.5.
      EXPECT_EQ(call.colors.a, 0x66FFFFFFu);
      EXPECT_EQ(call.colors.d, 0x66FFFFFFu);
    }
  }
}

// All six state textures are configured in every case, so the picture drawn depends on the state
// alone and not on which textures happen to be present. The captions follow from color (red),
// color2 (blue) and colorDisabled, whose 0.5 becomes 0x80.
TEST_F(ShortcutButtonTest, StateChoosesTextureAndCaptionColour) {
  struct Case {
    const char *name;
    const char *keys;
    void (*enter)(CShortcutButton &);
    const char *texture;
    uint32_t caption; // at interface time 0
  };
  const Case cases[] = {
      {"disabled", "", [](CShortcutButton &b) { b.EnableCtrl(false); }, "disabled", 0x808080u},
      {"pressed", "", [](CShortcutButton &b) { b.OnLButtonDown(0.2f, 0.12f); }, "pressed", 0xFF0000u},
      {"over", "periodOver = 0.5;", [](CShortcutButton &b) { b.OnMouseMove(0.2f, 0.12f, true); }, "over", 0x0000FFu},
      {"focused", "periodFocus = 0;", [](CShortcutButton &b) { b.SetFocus(); }, "focused", 0xFF0000u},
      {"default", "default = 1;", [](CShortcutButton &) {}, "default", 0xFF0000u},
      {"normal", "", [](CShortcutButton &) {}, "normal", 0xFF0000u},
  };
  for (const Case &c : cases) {
    // The "over" case below moves the clock to 500, so it is set back before each button is made;
    // the expected colours are those at the start of a blink.
    Glob().uiTime = 0;
    Ref<CShortcutButton> button = Make(CTShortcutButton, std::string(StateTextures) + c.keys);
    ASSERT_TRUE(button);
    c.enter(*button);
    const auto pictures = Draw(*button);
    ASSERT_FALSE(pictures.empty()) << c.name;
    EXPECT_EQ(pictures[0]->texture, Named(c.texture)) << c.name;
    EXPECT_EQ(CaptionRGB(), c.caption) << c.name;
    // With periodFocus = 0 the focused button does not blink: the tint is colorBackground itself,
    // white with alpha 0.8 * 255 = 204 = 0xCC.
    if (std::string(c.name) == "focused") EXPECT_EQ(pictures[0]->colors.a, 0xCCFFFFFFu) << "the plain tint";
    if (std::string(c.name) == "over") {
      // color2 at the start, color half a cycle (0.5 s) later; the tint
      // likewise from colorBackground2 to colorBackground.
      EXPECT_EQ(pictures[0]->colors.a, 0xFF00FF00u);
      // periodOver is the time from one colour to the other, not a full cycle: after 0.5 s the
      // caption has gone all the way from color2 to color.
      Glob().uiTime = 500;
      const auto later = Draw(*button);
      EXPECT_EQ(CaptionRGB(), 0xFF0000u);
      EXPECT_EQ(later[0]->colors.a, 0xCCFFFFFFu);
    }
  }
}

// The frame depends on the time since the button was made, at pi / period radians per second. For
// example 100 ms give 1.26, so frame 1; 250 ms give 3.14, so frame 3; 1000 ms give 12.57, rounded
// to 13, and 13 mod 4 = 1.
TEST_F(ShortcutButtonTest, AnimatedTextureShowsTheFrameOfTheTime) {
  std::vector<Ref<Texture>> frames;
  Ref<AnimatedTexture> group = new AnimatedTexture(&engine.textBank);
  for (int i = 0; i < 4; ++i) {
    frames.push_back(Ref<Texture>(new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64))));
    group->Add(frames.back().GetRef());
  }
  // Only frame 0 is registered under the name; the button reaches the other frames through the
  // animation group. The key is normalised because the bank is searched by normalised names.
  engine.textBank.textures[NormalizeTextureName(RString("anim")).Data()] = frames[0];
  // Period 0.25 s: 4 pi per second, frame nearest(0.001 t 4 pi) mod 4.
  struct Case {
    int32_t t;
    int frame;
  };
  const Case cases[] = {{0, 0}, {100, 1}, {250, 3}, {1000, 1}, {2000, 1}};
  // Set before Make, since the button's animation counts from the time at which it was created.
  Glob().uiTime = 0;
  Ref<CShortcutButton> button = Make(CTShortcutButton, "animTextureNormal = \"anim\"; period = 0.25;");
  ASSERT_TRUE(button);
  for (const Case &c : cases) {
    Glob().uiTime = c.t;
    const auto pictures = Draw(*button);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0]->texture, frames[size_t(c.frame)].GetRef()) << c.t;
  }

  // The clock wraps: 1000 ms after a start just below the top.
  Glob().uiTime = INT32_MAX - 99;
  // From INT32_MAX - 99 the clock takes 100 ms to reach INT32_MIN and 900 more to the time set
  // next, 1000 ms in all. The expected frame is therefore the one of the 1000 ms case above.
  Ref<CShortcutButton> late = Make(CTShortcutButton, "animTextureNormal = \"anim\"; period = 0.25;");
  Glob().uiTime = INT32_MIN + 900;
  EXPECT_EQ(Draw(*late)[0]->texture, frames[1].GetRef());

  // A very short period still gives one of the frames.
  Ref<CShortcutButton> fast = Make(CTShortcutButton, "animTextureNormal = \"anim\"; period = 1e-9;");
  // A period of 1e-9 gives about 3.1e9 radians per second, which passes the int32 range within one
  // second. No exact frame is expected, only that the index still falls on one of the four.
  Glob().uiTime = 12345;
  Texture *shown = Draw(*fast)[0]->texture;
  EXPECT_TRUE(shown == frames[0].GetRef() || shown == frames[1].GetRef() || shown == frames[2].GetRef() ||
              shown == frames[3].GetRef());

  // A texture that reports no frames draws as itself.
  Ref<AnimatedTexture> none = new AnimatedTexture(&engine.textBank);
  Texture *plain = Named("plain");
  // The group has no frames, so there is nothing to pick by index and the button must fall back to
  // the texture it was given.
  plain->SetAnimation(none);
  Ref<CShortcutButton> still = Make(CTShortcutButton, "animTextureNormal = \"plain\"; period = 0.25;");
  EXPECT_EQ(Draw(*still)[0]->texture, plain);
  // Detaches the group before its local Ref goes out of scope, so the named texture does not go on
  // referring to it.
  plain->SetAnimation(nullptr);
}

// Key 19 is usable at once, whereas 327680 is usable only while the key lock is on. With no usable
// shortcut the button shows textureNoShortcut and can be enabled; with one it shows that key's
// image and IsEnabled reports false.
TEST_F(ShortcutButtonTest, ShortcutPictureFollowsTheUsableKeys) {
  const std::string picture = " textureNoShortcut = \"noshort\"; class ShortcutPos { left = 0.005; top = 0.01;"
                              " w = 0.02; h = 0.03; };";
  Ref<CShortcutButton> keyboard = Make(CTShortcutButton, "shortcuts[] = {19};" + picture);
  ASSERT_TRUE(keyboard);
  EXPECT_EQ(keyboard->GetShortcutPicture(), Named("keyimg"));
  EXPECT_FALSE(keyboard->IsEnabled()) << "a usable shortcut: taken by its key only";
  keyboard->SetScale(2);
  const auto pictures = Draw(*keyboard, 0.5f);
  ASSERT_EQ(pictures.size(), 1u) << "no state texture: only the picture";
  // Left and top unscaled, the size scaled; the tint with its alpha.
  EXPECT_EQ(pictures[0]->texture, Named("keyimg"));
  // In pixels: x = 80 + 0.005 * 800 = 84 and y = 60 + 0.01 * 600 = 66, while the size is doubled
  // by the scale, 0.02 * 2 * 800 = 32 by 0.03 * 2 * 600 = 36.
  EXPECT_FLOAT_EQ(pictures[0]->rect.x, 84);
  EXPECT_FLOAT_EQ(pictures[0]->rect.y, 66);
  EXPECT_FLOAT_EQ(pictures[0]->rect.w, 32);
  EXPECT_FLOAT_EQ(pictures[0]->rect.h, 36);
  EXPECT_EQ(pictures[0]->colors.a, 0x66FFFFFFu);

  // Built through a creator, because the factory would return a plain CShortcutButton and the
  // refreshes could not be counted.
  Ref<CountingShortcutButton> pad = Make<CountingShortcutButton>(
      CTShortcutButton, "shortcuts[] = {327680};" + picture,
      [](ControlsContainer *parent, int32_t idc, const ParamEntry &cls) -> Control * {
        return new CountingShortcutButton(parent, idc, cls);
      });
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->GetShortcutPicture(), Named("noshort"));
  EXPECT_TRUE(pad->IsEnabled()) << "a controller button needs the key lock";
  Draw(*pad);
  // A draw with the key lock unchanged does not choose the picture again.
  EXPECT_EQ(pad->refreshes, 0);
  GInput().keyLock = true;
  EXPECT_EQ(Draw(*pad).back()->texture, Named("padimg"));
  Draw(*pad);
  // The first draw after the lock changed chose the picture anew and the second one kept it, so
  // two draws give one refresh.
  EXPECT_EQ(pad->refreshes, 1);
  EXPECT_FALSE(pad->IsEnabled());
}

// A usable shortcut takes the button away from Return and Space; without one both keys work it. A
// press is remembered, and only a release that ends a press can click. The click notes the action,
// then the event handler, then tells the display.
TEST_F(ShortcutButtonTest, InputPressesAndClicks) {
  const Log click{"action", "ButtonClick", "OnButtonClicked 6"};
  Ref<CShortcutButton> keyed = Make(CTShortcutButton, "shortcuts[] = {19};");
  ASSERT_TRUE(keyed);
  keyed->SetFocus();
  for (int32_t key : {SbKeyReturn, SbKeySpace}) {
    // Even with the focus, these keys are refused rather than swallowed: false leaves them to
    // someone else.
    EXPECT_FALSE(keyed->OnKeyDown(key)) << key;
    EXPECT_FALSE(keyed->OnKeyUp(key)) << key;
  }
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(keyed->OnShortcutDown());
  EXPECT_TRUE(keyed->IsPressed());
  EXPECT_EQ(log, (Log{"ButtonDown"}));
  Clear();
  EXPECT_TRUE(keyed->OnShortcutUp());
  EXPECT_FALSE(keyed->IsPressed());
  EXPECT_EQ(log, click);
  EXPECT_EQ(capture.Played(), (std::vector<std::string>{"click.wss"}));
  Clear();
  // The release is still reported as handled, but without a remembered press it causes no click.
  EXPECT_TRUE(keyed->OnShortcutUp()) << "a release without a press";
  EXPECT_TRUE(log.empty());
  keyed->EnableCtrl(false);
  EXPECT_FALSE(keyed->OnShortcutDown());

  Ref<CShortcutButton> plain = Make(CTShortcutButton, "");
  ASSERT_TRUE(plain);
  Clear();
  EXPECT_TRUE(plain->OnKeyDown(SbKeyReturn));
  // The key is taken again, yet neither the handler nor the push sound runs a second time, as the
  // checks after it show.
  EXPECT_TRUE(plain->OnKeyDown(SbKeyReturn)) << "a second press while pressed";
  EXPECT_EQ(log, (Log{"ButtonDown"}));
  EXPECT_EQ(capture.Played(), (std::vector<std::string>{"push.wss"}));
  Clear();
  EXPECT_TRUE(plain->OnKeyUp(SbKeyReturn));
  EXPECT_EQ(log, click);
  EXPECT_FALSE(plain->OnKeyDown(1)) << "not an activation key";

  // A release inside the rectangle but outside the hit zone.
  Ref<CShortcutButton> zoned =
      Make(CTShortcutButton, "class HitZone { left = 0.05; top = 0.01; right = 0.05; bottom = 0.01; };");
  ASSERT_TRUE(zoned);
  // The zone starts at x = 0.1 + 0.05 = 0.15 and ends at 0.35 - 0.05 = 0.3. The press at 0.2 is
  // inside it; the release at 0.12 is on the button but left of the zone, so it cancels instead of
  // clicking.
  zoned->OnLButtonDown(0.2f, 0.12f);
  EXPECT_TRUE(zoned->IsPressed());
  Clear();
  zoned->OnLButtonUp(0.12f, 0.12f);
  EXPECT_EQ(log, (Log{"ButtonUp"}));
  EXPECT_EQ(capture.Played(), (std::vector<std::string>{"escape.wss"}));
  EXPECT_FALSE(zoned->IsPressed());
  Clear();
  zoned->OnLButtonDown(0.2f, 0.12f);
  zoned->OnLButtonUp(0.2f, 0.12f);
  // A release that clicks does not run onButtonUp; that handler belongs to the cancelled release
  // above.
  EXPECT_EQ(log, (Log{"ButtonDown", "action", "ButtonClick", "OnButtonClicked 6"}));
  EXPECT_FALSE(zoned->IsPressed());

  zoned->OnLButtonDown(0.2f, 0.12f);
  zoned->SetFocus();
  // Losing the focus drops a press in progress, so a later release would find nothing to complete.
  EXPECT_TRUE(zoned->KillFocus());
  EXPECT_FALSE(zoned->IsPressed());
}

// At scale 2 the insets double along with the button, giving a zone from 0.12 to 0.58 across and
// from 0.11 to about 0.223 down. The edges count as inside. The last case lies on the button but
// within the insets.
TEST_F(ShortcutButtonTest, HitZoneInsetsScaleWithTheButton) {
  Ref<CShortcutButton> button =
      Make(CTShortcutButton, "class HitZone { left = 0.01; top = 0.005; right = 0.01; bottom = 0.005; };");
  ASSERT_TRUE(button);
  button->SetScale(2);
  // The edges are tested at their exact values, so these expressions matter down to float
  // rounding; a reordered sum could land just outside the zone.
  const float left = 0.1f + 0.01f * 2, right = 0.1f + (0.25f - 0.01f) * 2;
  const float top = 0.1f + 0.005f * 2, bottom = 0.1f + (0.0666667f - 0.005f) * 2;
  struct Case {
    float x, y;
    bool inside;
  };
  const Case cases[] = {
      {left, 0.15f, true},         {right, 0.15f, true},           {0.3f, top, true},  {0.3f, bottom, true},
      {left - 0.001f, 0.15f, false}, {right + 0.001f, 0.15f, false}, {0.3f, top - 0.001f, false},
      {0.3f, bottom + 0.001f, false}, {0.11f, 0.105f, false},
  };
  for (const Case &c : cases) EXPECT_EQ(button->IsInside(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

// Readiness covers the textures of the states, including each frame of an animated one, but not
// the shortcut picture, which may still be loading while the button is drawn.
TEST_F(ShortcutButtonTest, ReadyWhenEveryStateTextureIsLoaded) {
  Ref<texttest::FakeTexture> normal = new texttest::FakeTexture("ready_normal", 8, 8);
  Ref<texttest::FakeTexture> key = new texttest::FakeTexture("ready_key", 8, 8);
  engine.textBank.textures[NormalizeTextureName(RString("ready_normal")).Data()] = normal.GetRef();
  // Replaces the plain texture the fixture registered under this name by one whose readiness the
  // test can switch.
  engine.textBank.textures[NormalizeTextureName(RString("keyimg")).Data()] = key.GetRef();
  // An animated state texture whose frames' bank reports level 1 in use.
  texttest::FakeBank frameBank;
  Ref<AnimatedTexture> group = new AnimatedTexture(&frameBank);
  Ref<texttest::FakeTexture> frame0 = new texttest::FakeTexture("frame0", 8, 8);
  Ref<texttest::FakeTexture> frame1 = new texttest::FakeTexture("frame1", 8, 8);
  group->Add(frame0.GetRef());
  group->Add(frame1.GetRef());
  engine.textBank.textures[NormalizeTextureName(RString("frames")).Data()] = frame0.GetRef();

  Config(std::string(KeyImages) + "class R { idc = 6; x = 0.1; y = 0.1; w = 0.25; h = 0.0666667; text = \"\";"
                                  " animTextureNormal = \"ready_normal\"; animTextureOver = \"frames\";"
                                  " shortcuts[] = {19}; };\n");
  Ref<Control> made = CreateControlOfType(&display, CTShortcutButton, 6, *Pars().FindEntry("R"));
  auto *button = dynamic_cast<CShortcutButton *>(made.GetRef());
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->GetShortcutPicture(), key.GetRef());
  key->SetReady(false);
  EXPECT_TRUE(button->IsReadyToDraw()) << "the shortcut picture is not waited for";
  normal->SetReady(false);
  EXPECT_FALSE(button->IsReadyToDraw());
  normal->SetReady(true);
  // Level 0 is the full size, so level 1 means that only a smaller version is in use. frame1 is
  // not registered by name, which proves that the check goes through the group.
  frame1->level = 1;
  EXPECT_FALSE(button->IsReadyToDraw()) << "one frame's top level is missing";
  frame1->level = 0;
  EXPECT_TRUE(button->IsReadyToDraw());
  // The frames lose their group before the local frameBank is destroyed, as frame0 stays
  // registered in the engine's bank after this test body.
  frame0->SetAnimation(nullptr), frame1->SetAnimation(nullptr);
}

// At scale 2 the caption's rectangle is x = 0.14, y = 0.12, 0.45 wide and about 0.113 high,
// roughly 112, 72, 360 x 68 in pixels. The right inset takes its share of the width.
TEST_F(ShortcutButtonTest, CaptionIsDrawnInTheTextRectangle) {
  Ref<CShortcutButton> button =
      Make(CTShortcutButton, "class TextPos { left = 0.02; top = 0.01; right = 0.005; bottom = 0; };");
  ASSERT_TRUE(button);
  button->SetScale(2);
  Draw(*button, 0.5f);
  const RecordingViewport::Call *text = viewport.TextOf("Go");
  ASSERT_NE(text, nullptr);
  // (x + 0.02 s, y + 0.01 s, (w - 0.025) s, (h - 0.01) s), in the
  // engine's pixels, snapped by the text layer to within half a pixel.
  const Rect2D expected = engine.Convert2DRect(Rect2D(0.1f + 0.04f, 0.1f + 0.02f, 0.45f, (0.0666667f - 0.01f) * 2));
  EXPECT_NEAR(text->clip.x, expected.x, 0.51);
  EXPECT_NEAR(text->clip.y, expected.y, 0.51);
  // The width depends on two snapped edges, each off by up to half a pixel, so it may differ by a
  // whole one.
  EXPECT_NEAR(text->clip.w, expected.w, 1.01);
  EXPECT_NEAR(text->clip.h, expected.h, 1.01);
  EXPECT_FLOAT_EQ(text->size, 0.06f);
  // The root's colour is the plain caption colour; the alpha is applied
  // only as the text is drawn.
  auto *color = static_cast<AttrColor *>(button->GetNode()->Attributes().At(TextAttrColor));
  ASSERT_NE(color, nullptr);
  // Still fully opaque red after a draw at alpha 0.5: drawing must not write the faded colour back
  // into the text's attributes, or each draw would fade it further.
  EXPECT_EQ(color->GetValue().Value(), 0xFFFF0000u);
  EXPECT_LE(text->c0.Value() >> 24, 0x80u);
}

class XButtonTest : public ShortcutButtonTest {};

// Without focus only the caption is drawn. With focus it takes colorActive, and a background
// blends from colorActiveBackground2 to colorActiveBackground over one period. Disabling removes
// the background and turns the caption to colorDisabled.
TEST_F(XButtonTest, FocusBlinksCaptionAndBackground) {
  const std::string colours = " colorActive[] = {0, 1, 0, 1}; colorActiveBackground[] = {0, 0, 1, 1};"
                              " colorActiveBackground2[] = {1, 0, 0, 1};";
  Glob().uiTime = 0;
  Ref<CXButton> button = Make<CXButton>(CTXButton, colours);
  ASSERT_TRUE(button);
  Draw(*button);
  EXPECT_EQ(CaptionRGB(), 0xFF0000u) << "unfocused: color";
  EXPECT_TRUE(engine.rects.empty());
  button->SetFocus();
  struct Case {
    int32_t t;
    uint32_t background;
  };
  // Period 2 s when absent: colorActiveBackground2 at the start, halfway
  // at 1 s, colorActiveBackground at 2 s.
  const Case cases[] = {{0, 0xFFFF0000u}, {2000, 0xFF0000FFu}};
  for (const Case &c : cases) {
    Glob().uiTime = c.t;
    const auto pictures = Draw(*button, 0.5f);
    EXPECT_TRUE(pictures.empty()) << "the background goes through the engine";
    EXPECT_EQ(CaptionRGB(), 0x00FF00u) << "no colorActive2: a steady colorActive";
    ASSERT_EQ(engine.rects.size(), 1u);
    const auto &rect = engine.rects[0];
    // The configured colours are opaque, so the drawn alpha is the control's 0.5 alone, 0x80.
    EXPECT_EQ(rect.pars.colorTL.Value(), (c.background & 0xFFFFFFu) | 0x80000000u) << c.t;
    EXPECT_EQ(rect.pars.mip.texture, nullptr);
    EXPECT_FLOAT_EQ(rect.rect.x, 80);
    EXPECT_FLOAT_EQ(rect.rect.w, 200);
    // The clip is far larger than the screen, which amounts to no clipping.
    EXPECT_FLOAT_EQ(rect.clip.x, -1000000);
    EXPECT_FLOAT_EQ(rect.clip.w, 2000000);
  }
  Glob().uiTime = 1000;
  Draw(*button);
  const uint32_t half = engine.rects[0].pars.colorTL.Value();
  // Halfway from opaque red to opaque blue both channels stand at 0x80.
  EXPECT_EQ(half >> 16 & 0xFF, 0x80u);
  EXPECT_EQ(half & 0xFF, 0x80u);

  button->EnableCtrl(false);
  Draw(*button);
  EXPECT_EQ(CaptionRGB(), 0x808080u);
  EXPECT_TRUE(engine.rects.empty());
}

// Unlike a shortcut button, this one does not remember a press, so a key release clicks whether or
// not a press came before it. Only the mouse release depends on where it happens.
TEST_F(XButtonTest, InputClicksWithoutAPressState) {
  Ref<CXButton> button = Make<CXButton>(CTXButton, "");
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->OnKeyDown(SbKeySpace));
  EXPECT_EQ(log, (Log{"ButtonDown"}));
  EXPECT_EQ(capture.Played(), (std::vector<std::string>{"push.wss"}));
  Clear();
  EXPECT_TRUE(button->OnKeyUp(SbKeySpace));
  EXPECT_TRUE(button->OnKeyUp(SbKeySpace)) << "every release clicks";
  EXPECT_EQ(log, (Log{"action", "ButtonClick", "OnButtonClicked 6", "action", "ButtonClick", "OnButtonClicked 6"}));
  Clear();
  button->OnLButtonDown(0.2f, 0.12f);
  // The point (0.5, 0.5) is outside the button, which ends at 0.35 across and 0.167 down, so the
  // release runs onButtonUp with the escape sound and does not click.
  button->OnLButtonUp(0.5f, 0.5f);
  EXPECT_EQ(log, (Log{"ButtonDown", "ButtonUp"}));
  EXPECT_EQ(capture.Played(), (std::vector<std::string>{"push.wss", "escape.wss"}));
  EXPECT_FALSE(button->OnKeyDown(1));
  button->EnableCtrl(false);
  EXPECT_FALSE(button->OnShortcutDown());
  EXPECT_FALSE(button->OnShortcutUp());
}

} // namespace
