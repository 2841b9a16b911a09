// The gear display's controls: the item slot (its picture, drawing and
// input), the pool list (rows, unit counts, sort), the picture names of
// weapon and magazine types, and the descriptions written into an HTML
// document.
#include "lib/Ui/gearControls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using Log = std::vector<std::string>;
using Call = uitest::RecordingViewport::Call;

// Compares the four numbers exactly and one by one, so a failure tells which coordinate is off.
// The expected values, such as 80.5, have exact float forms.
void ExpectRect(const Rect2D &got, const Rect2D &expected) {
  EXPECT_EQ(got.x, expected.x);
  EXPECT_EQ(got.y, expected.y);
  EXPECT_EQ(got.w, expected.w);
  EXPECT_EQ(got.h, expected.h);
}

// The types that the tests ask for by name. The number in type decides the slots: a Combo (5)
// fills weapon slots 0 and 1, a Rocket (512) fills two magazine slots, and NoSize (0) has no slot
// bits at all. The raw string keeps the backslashes of the Pistol's picture as single characters.
constexpr const char *GearTypesConfig = R"(
class CfgWeapons {
  class Default { scope = 2; muzzles[] = {"this"}; modes[] = {"this"}; magazines[] = {}; picture = "";
    displayName = ""; class Library { libTextDesc = ""; }; };
  class Rifle : Default { type = 1; displayName = "Rifle"; picture = "m16"; magazines[] = {"RifleMag"};
    class Library { libTextDesc = "Long gun"; }; };
  class Pistol : Default { type = 2; displayName = "Pistol"; picture = "\pics\p.paa"; };
  class Combo : Default { type = 5; displayName = "Combo"; };
  class TwoMuzzles : Default { type = 1; displayName = "Twin"; muzzles[] = {"First", "Second"};
    class First : Default { magazines[] = {"X", "Y"}; };
    class Second : Default { magazines[] = {"Z"}; }; };
  class Broken : Default { type = 1; displayName = "Broken"; class Library { libTextDesc = "<b>x"; }; };
  class Lines : Default { type = 1; displayName = "Lines"; class Library { libTextDesc = "a<br/>b"; }; };
};
class CfgMagazines {
  class Default { scope = 2; count = 1; type = 256; picture = ""; displayName = "";
    class Library { libTextDesc = ""; }; };
  class RifleMag : Default { displayName = "Rifle magazine"; type = 256; initSpeed = 880.4; count = 30;
    picture = "mag"; };
  class Rocket : Default { displayName = "Rocket"; type = 512; };
  class NoSize : Default { displayName = "Loose"; type = 0; };
  class PistolMag : Default { displayName = "Pistol magazine"; type = 16; };
  class X : Default { displayName = "X"; };
  class Y : Default { displayName = "Y"; };
  class Z : Default { displayName = "Z"; };
};
)";

// The first row names the language column, and each further row is a key and its text. The
// descriptions are checked against these words, so a change here changes the expected fields
// below.
constexpr const char *GearStrings =
    "LANGUAGE,English\nSTR_LIB_LABEL_DESCRIPTION,Description\nSTR_LIB_INFO_NO_TEXT,No text\n"
    "STR_LIB_INFO_MAGAZINE,Magazines\nSTR_LIB_LABEL_STATISTICS,Statistics\nSTR_LIB_INFO_MUZZLE_VEL,Velocity\n"
    "STR_LIB_INFO_UNIT_METERS_PER_SECOND,m/s\nSTR_LIB_INFO_AMMO_COUNT,Rounds\n";

// A texture that notes its usage hints.
class HintedTexture : public cluttertest::PixelTexture {
public:
  // The pixels are all zero, and their number follows the size. A width or height of 0 gives an
  // empty vector, which the drawing cases with a zero side use.
  HintedTexture(int w, int h) : PixelTexture(w, h, std::vector<uint32_t>(size_t(w * h))) {}
  void SetUsageHint(int32_t hint) override { hints.push_back(hint); }
  std::vector<int32_t> hints;
};

// A display that notes the slot's calls on it.
class SlotParent : public Display {
public:
  // Keeps a reference to the log, so the log must outlive the display.
  explicit SlotParent(Log &log) : _log(log) {}
  // Writes the control's number after the word, so the slot made with idc 7 leaves "clicked 7".
  void OnButtonClicked(int32_t idc) override { _log.push_back("clicked " + std::to_string(idc)); }
  void OnButtonDblClick(int32_t idc) override { _log.push_back("double " + std::to_string(idc)); }

private:
  Log &_log;
};

// Gives each test the weapon and magazine types, a "Slot" and a "Pool" resource and the English
// strings. The banks of types and strings are global, so TearDown empties them for the next test.
class GearControlsTest : public uitest::UiTest {
protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the steps of this class run while it
    // is in place.
    UiTest::SetUp();
    Config(std::string(GearTypesConfig) +
           "class Slot { idc = 7; style = 0; x = 0.1; y = 0.1; w = 0.1; h = 0.1333; text = \"\";"
           " color[] = {1, 1, 1, 1}; colorBackground[] = {0, 0, 1, 1}; colorBackgroundSelected[] = {1, 0, 0, 1};"
           " colorFocused[] = {0, 1, 0, 1}; soundPush[] = {\"push\", 1, 1}; soundClick[] = {\"click\", 1, 1};"
           " soundDoubleClick[] = {\"double\", 1, 1}; };\n"
           "class Pool { idc = 105; x = 0; y = 0; w = 0.5; h = 0.5; rowHeight = 0.04; drawSideArrows = 0;"
           " canDrag = 0; columns[] = {0, 0.2, 0.8}; };\n");
    const std::string csv = GearStrings;
    // The stream is given the bytes of csv and their length, so csv is a named local that lives
    // until the loading is done.
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
  }
  void TearDown() override {
    // Strings and types go before the base fixture is taken down. Left in their banks, they would
    // carry this test's configuration into the next one.
    ClearStringtables();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    UiTest::TearDown();
  }
  // The tests ask by name again and again and do not keep the type, so two requests for one name
  // must count as the same weapon in the rows and counts.
  static Ref<WeaponType> W(const char *name) { return WeaponTypes().New(name); }
  static Ref<MagazineType> M(const char *name) { return MagazineTypes().New(name); }
  // The parent may be null for tests that only look at pictures or drawing. The input test passes
  // a SlotParent to see what reaches it.
  Ref<CItemSlot> MakeSlot(ControlsContainer *parent = nullptr) {
    return new CItemSlot(parent, 7, *Pars().FindEntry("Slot"));
  }
  Ref<GearPoolListBox> MakePool() { return new GearPoolListBox(nullptr, 105, *Pars().FindEntry("Pool")); }
  // The slot asks the bank in lower case, so the name must be given in lower case here, or the
  // slot will not find the texture.
  HintedTexture *Picture(const char *name, int w, int h) {
    auto *texture = new HintedTexture(w, h);
    engine.textBank.textures[name] = texture;
    return texture;
  }
  // The section's fields as "kind:text" (text fields with their format
  // and alignment: "h2c:", "h3:", "p:"; breaks "br").
  static std::vector<std::string> Fields(const CHTML &document, int section) {
    std::vector<std::string> out;
    for (const CHTML::Field &field : document.GetFields(section)) {
      // A break carries no text to compare, so it is written as "br" and the rest is skipped.
      if (field.kind == CHTML::FieldBreak) {
        out.push_back("br");
        continue;
      }
      // Any format other than the two headings is written as "p", so "p" stands for all remaining
      // text.
      std::string tag = field.format == CHTML::FormatH2 ? "h2" : field.format == CHTML::FormatH3 ? "h3" : "p";
      if (field.align == CHTML::AlignCenter) tag += "c";
      out.push_back(tag + ":" + (field.text.Data() ? field.text.Data() : ""));
    }
    return out;
  }
  uitest::UiSoundCapture capture;
};

// ---- the item slot ----

TEST_F(GearControlsTest, SlotLoadsItsPictureOnceAndOnlyWhenTheTextChanges) {
  HintedTexture *rifle = Picture("equip\\w\\w_m16.paa", 8, 8);
  Picture("equip\\w\\w_ak.paa", 8, 8);
  Ref<CItemSlot> slot = MakeSlot();
  // Making the slot may already ask the bank for pictures. The counts start from here, so only the
  // calls of SetText are seen.
  engine.textBank.loads.clear();
  EXPECT_TRUE(slot->SetText(RString("equip\\w\\w_m16.paa")));
  EXPECT_EQ(slot->GetPicture(), rifle);
  // The loaded texture gets the usage hint 3, and gets it once.
  EXPECT_EQ(rifle->hints, std::vector<int32_t>{3});
  EXPECT_FALSE(slot->SetText(RString("equip\\w\\w_m16.paa")));
  EXPECT_EQ(engine.textBank.loads["equip\\w\\w_m16.paa"], 1) << "the same text loads nothing";
  // A different text, given in upper case: it counts as a change and must still lead to the
  // texture registered in lower case.
  EXPECT_TRUE(slot->SetText(RString("EQUIP\\W\\W_AK.PAA")));
  EXPECT_EQ(engine.textBank.loads["equip\\w\\w_ak.paa"], 1) << "the name is asked in lower case";
  EXPECT_NE(slot->GetPicture(), rifle);
  // Neither the repeated text nor the change to another picture gave the first texture a second
  // hint.
  EXPECT_EQ(rifle->hints.size(), 1u);
}

// The name is resolved in the data folders first, and the bank is asked
// for what was found in lower case.
TEST_F(GearControlsTest, SlotPictureIsFoundInTheDataFoldersAndAskedInLowerCase) {
  testsupport::TempDir dir;
  const std::string previous = Platform::CurrentFolder();
  ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  // Only the presence of this file matters, since the picture itself comes from the test's bank.
  // The folder is written "dtaExt" on disk and registered as "dtaext" below, so the slot has to
  // find the file and then lower the case of the whole name.
  dir.Write("dtaExt/equip/w/w_m16.paa", "x");
  HintedTexture *found = Picture("dtaext\\equip\\w\\w_m16.paa", 8, 8);
  Ref<CItemSlot> slot = MakeSlot();
  // The path made for the Rifle is "equip\w\w_m16.paa", without the data folder. The slot must add
  // "dtaExt" itself to reach the registered name.
  slot->SetText(GetWeaponPicturePath(W("Rifle")));
  EXPECT_EQ(slot->GetPicture(), found);
  slot->SetText(RString(""));
  EXPECT_EQ(slot->GetPicture(), nullptr) << "an empty text shows no picture";
  // The process leaves the temporary folder before dir is destroyed at the end of the test.
  ASSERT_TRUE(Platform::SetCurrentFolder(previous));
}

TEST_F(GearControlsTest, SlotDrawsBackgroundPictureAndFocusFrame) {
  // One style and picture size with the rectangle in which the picture must appear.
  struct Case {
    const char *what;
    int32_t style;
    int w, h;
    Rect2D picture;
  };
  // The slot starts at 0.1 and is 0.1 wide, drawn as x 80.5 and width 80; its y is 60.5 and its
  // height 80. With style 0x800 a 256 by 128 picture has the ratio 2, so it is 80 wide and 40 high
  // and starts at 60.5 + (80 - 40) / 2 = 80.5. A 128 by 256 picture is 40 wide and starts at 80.5
  // + 20 = 100.5.
  const std::vector<Case> cases = {
      {"aspect kept: full width, half height, centred", 0x800, 256, 128, Rect2D(80.5f, 80.5f, 80, 40)},
      {"tall picture: full height, narrowed", 0x800, 128, 256, Rect2D(100.5f, 60.5f, 40, 80)},
      {"no aspect style: the whole slot", 0, 256, 128, Rect2D(80.5f, 60.5f, 80, 80)},
      {"zero width: the whole slot, no division", 0x800, 0, 128, Rect2D(80.5f, 60.5f, 80, 80)},
      {"zero height: the whole slot", 0x800, 64, 0, Rect2D(80.5f, 60.5f, 80, 80)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Config(std::string(GearTypesConfig) + "class Slot { idc = 7; style = " + std::to_string(c.style) +
           "; x = 0.1; y = 0.1; w = 0.1; h = 0.1333; text = \"pic.paa\"; color[] = {1, 1, 1, 1};"
           " colorBackground[] = {0, 0, 1, 1}; colorBackgroundSelected[] = {1, 0, 0, 0.5}; colorFocused[] = {0, 1, 0, 1}; };\n");
    // Registered before the slot is made, because the slot loads the picture named by its text
    // while it is constructed. Each case replaces the texture of the case before.
    HintedTexture *picture = Picture("pic.paa", c.w, c.h);
    Ref<CItemSlot> slot = MakeSlot();
    ASSERT_EQ(slot->GetPicture(), picture);
    // The viewport is shared by all cases, so the calls of earlier ones are dropped before
    // drawing.
    viewport.calls.clear();
    slot->Draw(&viewport, 1.0f);
    const std::vector<const Call *> drawn = viewport.Of(uitest::RecordingViewport::Picture);
    // The order matters: the background is drawn first and the picture over it. The background is
    // a quad without a texture.
    ASSERT_EQ(drawn.size(), 2u);
    ExpectRect(drawn[0]->rect, Rect2D(80.5f, 60.5f, 80, 80));
    EXPECT_EQ(drawn[0]->texture, nullptr);
    EXPECT_EQ(drawn[1]->texture, picture);
    ExpectRect(drawn[1]->rect, c.picture);
    EXPECT_TRUE(viewport.Of(uitest::RecordingViewport::Line).empty()) << "no frame without the focus";
  }
}

TEST_F(GearControlsTest, SelectedFocusedSlotDrawsSelectedBackgroundAndFrameWithTheAlpha) {
  Ref<CItemSlot> slot = MakeSlot();
  slot->SetSelected(true);
  // The frame belongs to the focus and the background colour to the selection, so both are set to
  // see both.
  slot->SetFocus();
  slot->Draw(&viewport, 0.5f);
  const std::vector<const Call *> quads = viewport.Of(uitest::RecordingViewport::Picture);
  ASSERT_EQ(quads.size(), 1u) << "no picture without a text";
  ExpectRect(quads[0]->rect, Rect2D(80.5f, 60.5f, 80, 80));
  // The resource gives {1, 0, 0, 1} for the selected background, which is 0xFFFF0000 in packed
  // form. The alpha passed to Draw scales it.
  EXPECT_EQ(quads[0]->colors.a, PackedColor(0xFFFF0000u).ModAlpha(0.5f).Value()) << "the selected colour at half alpha";
  const std::vector<const Call *> lines = viewport.Of(uitest::RecordingViewport::Line);
  ASSERT_EQ(lines.size(), 4u);
  // The four sides run clockwise from the top left corner, each starting where the last one ended.
  // They lie on whole pixels, 80 to 160 and 60 to 140, while the background quad starts half a
  // pixel further in.
  const float expected[4][4] = {{80, 60, 160, 60}, {160, 60, 160, 140}, {160, 140, 80, 140}, {80, 140, 80, 60}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]->from.x, expected[i][0]);
    EXPECT_EQ(lines[i]->from.y, expected[i][1]);
    EXPECT_EQ(lines[i]->to.x, expected[i][2]);
    EXPECT_EQ(lines[i]->to.y, expected[i][3]);
    EXPECT_EQ(lines[i]->c0.Value(), PackedColor(0xFF00FF00u).ModAlpha(0.5f).Value());
    EXPECT_EQ(lines[i]->size, 1.0f);
  }
}

TEST_F(GearControlsTest, SlotInputEndsInTheParentUnlessAHandlerTakesIt) {
  // The input of one case and everything it must cause: the notes in order, the sounds in order,
  // and whether the keys were taken.
  struct Case {
    const char *what;
    bool enabled;
    const char *clickHandler;
    std::vector<int32_t> keysDown, keysUp;
    // Mouse: 'd' left down inside, 'u' up inside, 'o' up outside, 'b'
    // double click inside, 'B' double click outside.
    const char *mouse;
    Log log;
    std::vector<std::string> sounds;
    bool keysTaken;
  };
  // Space presses on key down and clicks on key up, as the left button does. Controller accept
  // clicks, and both enter keys and controller start act as a double click, all on key up alone.
  // In the case with a click handler the parent is not told, yet the click sound is still played.
  const std::vector<Case> cases = {
      {"left down and up inside", true, "", {}, {}, "du", {"ButtonDown", "clicked 7"}, {"push.wss", "click.wss"}, true},
      {"left up outside", true, "", {}, {}, "o", {}, {}, true},
      {"double click inside", true, "", {}, {}, "b", {"double 7"}, {"double.wss"}, true},
      {"double click outside", true, "", {}, {}, "B", {}, {}, true},
      {"space", true, "", {57}, {57}, "", {"ButtonDown", "clicked 7"}, {"push.wss", "click.wss"}, true},
      {"controller accept", true, "", {}, {0x50000}, "", {"clicked 7"}, {"click.wss"}, true},
      {"enter", true, "", {}, {28}, "", {"double 7"}, {"double.wss"}, true},
      {"keypad enter", true, "", {}, {156}, "", {"double 7"}, {"double.wss"}, true},
      {"controller start", true, "", {}, {0x50008}, "", {"double 7"}, {"double.wss"}, true},
      {"other key", true, "", {30}, {30}, "", {}, {}, false},
      {"handler takes the click", true, "true", {}, {57}, "", {}, {"click.wss"}, true},
      {"disabled slot: keys not handled", false, "", {57}, {57, 28}, "", {}, {}, false},
  };
  Log log;
  // The note command writes through this global pointer to a local log, so the pointer is set to
  // null before the test ends.
  uitest::NoteLog() = &log;
  uitest::AddTextNoteCommand("slotNote", uitest::NoteToLog);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    Ref<SlotParent> parent = new SlotParent(log);
    Ref<CItemSlot> slot = MakeSlot(parent.GetRef());
    slot->EnableCtrl(c.enabled);
    // The handler leaves a note when the button goes down. Its note comes before the parent's
    // "clicked 7" and does not stop the click.
    slot->SetEventHandler("ButtonDown", RString("slotNote \"ButtonDown\""));
    // With an empty text no handler is set, and the click goes on to the parent. The handler
    // "true" answers that it has dealt with the click.
    if (*c.clickHandler) slot->SetEventHandler("ButtonClick", RString(c.clickHandler));
    capture.sounds.created.clear();
    // Stays true when a case sends no keys, which is why the mouse cases expect true.
    bool taken = true;
    // The call stands before "&& taken" so that it is made for each key. The other way round, the
    // first key not taken would keep the later ones from the slot.
    for (int32_t key : c.keysDown) taken = slot->OnKeyDown(key) && taken;
    for (int32_t key : c.keysUp) taken = slot->OnKeyUp(key) && taken;
    for (const char *m = c.mouse; *m; ++m) {
      // The slot covers 0.1 to 0.2 across and 0.1 to 0.2333 down, so (0.15, 0.15) is inside and x
      // = 0.5 is outside to the right.
      const float x = *m == 'o' || *m == 'B' ? 0.5f : 0.15f, y = 0.15f;
      if (*m == 'd') slot->OnLButtonDown(x, y);
      else if (*m == 'u' || *m == 'o') slot->OnLButtonUp(x, y);
      else slot->OnLButtonDblClick(x, y);
    }
    EXPECT_EQ(taken, c.keysTaken);
    // The vectors are compared whole, so an extra note, a missing one or a changed order fails the
    // case.
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(capture.Played(), c.sounds);
  }
  uitest::NoteLog() = nullptr;
}

// ---- pictures ----

TEST_F(GearControlsTest, PicturePathsOfWeaponsAndMagazines) {
  // The picture "m16" is put between "equip\w\w_" and ".paa". Magazines use "equip\m\m_" in the
  // same way.
  EXPECT_STREQ(GetWeaponPicturePath(W("Rifle")).Data(), "equip\\w\\w_m16.paa");
  EXPECT_STREQ(GetWeaponPicturePath(W("Pistol")).Data(), "\\pics\\p.paa") << "a leading backslash stays as it is";
  EXPECT_STREQ(GetWeaponPicturePath(W("Combo")).Data(), "equip\\w\\w_Combo.paa") << "the class name without a picture";
  EXPECT_STREQ(GetMagazinePicturePath(M("Rocket")).Data(), "equip\\m\\m_Rocket.paa");
  // RifleMag names the picture "mag", which goes before the class name. The Rocket above has none,
  // so its class name is used with its case kept.
  EXPECT_STREQ(GetMagazinePicturePath(M("RifleMag")).Data(), "equip\\m\\m_mag.paa");
}

// ---- the pool list ----

TEST_F(GearControlsTest, PoolListForcesItsSettings) {
  Ref<GearPoolListBox> pool = MakePool();
  // The Pool resource sets drawSideArrows and canDrag to 0, so both answers can only come from the
  // list class itself.
  EXPECT_TRUE(pool->GetDrawSideArrows());
  EXPECT_TRUE(pool->CanDrag());
  // Column 1 holds the names, with the pool count to its left and the unit count to its right.
  EXPECT_EQ(pool->GetKeyColumn(), 1);
}

// A resource of one column: the rows keep to their own cells.
TEST_F(GearControlsTest, PoolListOfOneColumnWritesNoOtherRow) {
  Config("class One { idc = 105; x = 0; y = 0; w = 0.5; h = 0.5; rowHeight = 0.04; columns[] = {0}; };\n");
  Ref<GearPoolListBox> pool = new GearPoolListBox(nullptr, 105, *Pars().FindEntry("One"));
  // The usual key column 1 does not exist here, so the list falls back to its only column.
  EXPECT_EQ(pool->GetKeyColumn(), 0);
  // The name and the unit count have no column of their own in this list. They must not replace
  // the 3 in column 0 or spill into the next row.
  pool->AddRow(RString("first"), 3, 1);
  pool->AddRow(RString("second"), 5, 2);
  ASSERT_EQ(pool->GetRows(), 2);
  EXPECT_STREQ(pool->GetText(0, 0).Data(), "3");
  EXPECT_STREQ(pool->GetText(1, 0).Data(), "5");
  EXPECT_EQ(pool->GetValue(0, 0), 3);
  // Sorting has to cope with rows that lack the name column, and must lose none of them.
  pool->SortRows();
  EXPECT_EQ(pool->GetRows(), 2);
}

TEST_F(GearControlsTest, PoolRowsShowPoolAndUnitCountsInTheirColours) {
  Ref<GearPoolListBox> pool = MakePool();
  UnitWeaponsInfo unit;
  unit.weapons[0] = W("Rifle");
  // A single magazine object is put into all six slots. A Rocket fills two, so the unit is counted
  // as carrying 6 / 2 = 3.
  Ref<Magazine> rockets = new Magazine(M("Rocket"));
  for (int slot : {0, 1, 2, 3, 4, 5}) unit.magazines[slot] = rockets;
  // The number is the count in the pool. The count of the unit is worked out from its slots, here
  // 1 for slot 0.
  const int rifle = pool->AddWeaponRow(W("Rifle"), 3, unit);
  ASSERT_EQ(rifle, 0);
  EXPECT_STREQ(pool->GetText(rifle, 0).Data(), "3");
  EXPECT_STREQ(pool->GetText(rifle, 1).Data(), "Rifle");
  EXPECT_STREQ(pool->GetText(rifle, 2).Data(), "1");
  // The unit carries a Rifle, so the whole row has the carried colour, the pool count included.
  EXPECT_EQ(pool->GetFtColor(rifle, 0).Value(), GearCarriedColor);
  EXPECT_EQ(pool->GetFtColor(rifle, 1).Value(), GearCarriedColor);
  EXPECT_EQ(pool->GetFtColor(rifle, 2).Value(), GearCarriedColor);
  EXPECT_EQ(pool->GetValue(rifle, 0), 3);
  // The kind is kept as the value of the name column, where SortRows reads it. The class name is
  // the data of the same column.
  EXPECT_EQ(pool->GetValue(rifle, 1), GearPoolListBox::KindWeapon);
  EXPECT_EQ(pool->GetValue(rifle, 2), 1);
  EXPECT_STREQ(pool->GetData(rifle, 1).Data(), "Rifle");

  // The row comes from the unit and not from the pool, so it has no pool count: the first cell is
  // empty and its colour is 0.
  const int rocket = pool->AddUnitMagazineRow(M("Rocket"), unit);
  ASSERT_EQ(rocket, 1);
  EXPECT_STREQ(pool->GetText(rocket, 0).Data(), "");
  EXPECT_EQ(pool->GetFtColor(rocket, 0).Value(), 0u);
  EXPECT_STREQ(pool->GetText(rocket, 2).Data(), "3") << "three two-slot rockets in six slots";
  // A type that already has a row gets no second one, and -1 says that nothing was added. The
  // Rifle below has its row from the pool and is refused in the same way.
  EXPECT_EQ(pool->AddUnitMagazineRow(M("Rocket"), unit), -1) << "one row however many slots hold it";
  EXPECT_EQ(pool->AddUnitWeaponRow(W("Rifle"), unit), -1);
  EXPECT_EQ(pool->GetRows(), 2);

  const int pistol = pool->AddWeaponRow(W("Pistol"), 2, unit);
  // The unit carries no Pistol, so the count and name are white, and the third cell stays empty
  // with colour 0.
  EXPECT_EQ(pool->GetFtColor(pistol, 0).Value(), 0xFFFFFFFFu);
  EXPECT_EQ(pool->GetFtColor(pistol, 1).Value(), 0xFFFFFFFFu);
  EXPECT_EQ(pool->GetFtColor(pistol, 2).Value(), 0u);
  EXPECT_STREQ(pool->GetText(pistol, 2).Data(), "");

  // Writes outside the list are ignored: a row below 0, a column below 0, and row 9 where there
  // are three rows. The scan after them shows that none landed in another cell.
  pool->SetData(-1, 1, RString("x"));
  pool->SetData(0, -1, RString("x"));
  pool->SetData(9, 1, RString("x"));
  for (int row = 0; row < pool->GetRows(); ++row)
    for (int column = 0; column < 3; ++column) EXPECT_STRNE(pool->GetData(row, column).Data(), "x");
}

TEST_F(GearControlsTest, UnitCountsOfWeaponsAndMagazines) {
  // Weapons are pairs of a slot and a name. Magazines are pairs of a slot list and a name, where
  // the list holds all slots of one magazine. Either weapon or magazine is set, and the other is
  // null.
  struct Case {
    const char *what;
    std::vector<std::pair<int, const char *>> weapons;
    std::vector<std::pair<std::vector<int>, const char *>> magazines;
    const char *weapon, *magazine;
    int count;
  };
  // The Combo fills slots 0 and 1 but is one weapon, while a Rifle in two slots is two. Two
  // Rockets over four slots give 4 / 2 = 2. The Rockets in slots 11 and 12 also give 2, so the
  // count is not just the filled slots halved. A type without slot bits counts once per slot,
  // which avoids a step or a division by zero.
  const std::vector<Case> cases = {
      {"combo in slots 0 and 1", {{0, "Combo"}, {1, "Combo"}}, {}, "Combo", nullptr, 1},
      {"a rifle in two slots", {{0, "Rifle"}, {5, "Rifle"}}, {}, "Rifle", nullptr, 2},
      {"rockets in 0-1 and 2-3", {}, {{{0, 1}, "Rocket"}, {{2, 3}, "Rocket"}}, nullptr, "Rocket", 2},
      {"rocket over the last magazine slot", {}, {{{11}, "Rocket"}, {{12}, "Rocket"}}, nullptr, "Rocket", 2},
      {"zero slot bits count each slot", {}, {{{0}, "NoSize"}, {{1}, "NoSize"}, {{12}, "NoSize"}}, nullptr, "NoSize", 3},
      {"handgun magazines", {}, {{{12}, "PistolMag"}, {{13}, "PistolMag"}, {{19}, "PistolMag"}}, nullptr, "PistolMag", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UnitWeaponsInfo unit;
    for (const auto &[slot, name] : c.weapons) unit.weapons[slot] = W(name);
    for (const auto &[slots, name] : c.magazines) {
      // One magazine object per entry is shared by its slots, so a Rocket in slots 0 and 1 is a
      // single magazine seen twice.
      Ref<Magazine> magazine = new Magazine(M(name));
      for (int slot : slots) unit.magazines[slot] = magazine;
    }
    // The null member of the case picks the function, so each case must leave exactly one of the
    // two names null.
    const int count = c.weapon ? GearUnitWeaponCount(W(c.weapon), unit) : GearUnitMagazineCount(M(c.magazine), unit);
    EXPECT_EQ(count, c.count);
  }
}

TEST_F(GearControlsTest, SortPutsWeaponsFirstEachKindByNameIgnoringCase) {
  Ref<GearPoolListBox> pool = MakePool();
  const struct {
    const char *name;
    // Kind 0 sorts as a weapon and kind 1 as a magazine. The name "banana" appears in both kinds,
    // to show that the kind is compared before the name.
    int kind, pool;
  } rows[] = {{"banana", 1, 4}, {"Cherry", 0, 3}, {"apple", 0, 2}, {"Banana", 0, 1}};
  for (const auto &row : rows) {
    const int at = pool->AddRow(RString(row.name), row.pool, 0);
    // AddRow is not told the kind, so it is set afterwards, and before the sort that depends on
    // it.
    pool->SetValue(at, 1, row.kind);
  }
  pool->SortRows();
  std::vector<std::string> names, counts;
  for (int row = 0; row < pool->GetRows(); ++row) {
    names.push_back(pool->GetText(row, 1).Data());
    counts.push_back(pool->GetText(row, 0).Data());
  }
  // Of kind 0 come apple, Banana and Cherry, without regard to case, and then banana of kind 1.
  // The counts 2, 1, 3, 4 follow their names.
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "Cherry", "banana"}));
  EXPECT_EQ(counts, (std::vector<std::string>{"2", "1", "3", "4"})) << "whole rows move";
}

// The sort keeps the order of the engine's case-blind comparison: a name
// with bytes from 0x80 (a localized name) comes before the ASCII names, and
// a name that is a prefix of another comes first.
TEST_F(GearControlsTest, SortOrdersNamesAsTheCaseBlindComparison) {
  Ref<GearPoolListBox> pool = MakePool();
  // The first literal is split because a hex escape takes every hex digit that follows, and the
  // "c" of "clair" is one.
  std::vector<std::string> names = {"zulu", "\xC3\xA9" "clair", "Alpha", "alp", "ALPHA2", "_x", "\x7F"};
  // All rows get the same kind, so the name alone decides the order.
  for (const std::string &name : names) pool->SetValue(pool->AddRow(RString(name.c_str()), 1, 0), 1, 0);
  pool->SortRows();
  // The same names are sorted here by stricmp and serve as the expected result, so the list must
  // agree with that function for each of them.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string &a, const std::string &b) { return stricmp(a.c_str(), b.c_str()) < 0; });
  std::vector<std::string> sorted;
  for (int row = 0; row < pool->GetRows(); ++row) sorted.push_back(pool->GetText(row, 1).Data());
  EXPECT_EQ(sorted, names);
  // Fixes the place of the name with high bytes by itself, apart from the comparison with stricmp.
  EXPECT_EQ(sorted.front(), "\xC3\xA9" "clair");
}

// ---- descriptions ----

TEST_F(GearControlsTest, WeaponDescriptionListsTheMagazinesOfAllMuzzles) {
  CHTML document(106);
  ShowWeaponInfo(&document, W("TwoMuzzles"));
  ASSERT_EQ(document.GetSectionCount(), 1);
  // TwoMuzzles takes its magazines from its muzzle classes: X and Y from First, then Z from
  // Second. Each separator is a field of its own. The empty library text is replaced by "No text".
  EXPECT_EQ(Fields(document, 0),
            (std::vector<std::string>{"h2c:Twin", "br", "br", "h3:Description", "br", "p:No text", "br", "br",
                                      "h3:Magazines", "br", "p:X", "p:, ", "p:Y", "p:, ", "p:Z"}));
  // Row heights exist only after the section has been formatted, so this shows that the call also
  // did the layout.
  EXPECT_FALSE(document.GetRowHeights(0).empty()) << "the section is laid out";

  // The same document is used again on purpose: without the clearing it would have two sections.
  ShowWeaponInfo(&document, W("Pistol"));
  ASSERT_EQ(document.GetSectionCount(), 1) << "the document is cleared first";
  EXPECT_EQ(Fields(document, 0), (std::vector<std::string>{"h2c:Pistol", "br", "br", "h3:Description", "br",
                                                             "p:No text", "br", "br"}))
      << "no magazine heading without magazines";
}

TEST_F(GearControlsTest, MagazineDescriptionShowsVelocityAndRounds) {
  CHTML document(106);
  ShowMagazineInfo(&document, M("RifleMag"));
  ASSERT_EQ(document.GetSectionCount(), 1);
  // The speed 880.4 is shown as the whole number 880. The line of rounds has no unit, and a blank
  // is left after its number.
  EXPECT_EQ(Fields(document, 0),
            (std::vector<std::string>{"h2c:Rifle magazine", "br", "br", "h3:Description", "br", "p:No text", "br",
                                      "br", "h3:Statistics", "br", "p:Velocity 880 m/s", "br", "p:Rounds 30 ", "br"}));
}

TEST_F(GearControlsTest, DescriptionMarkupAndItsFaults) {
  CHTML document(106);
  ShowWeaponInfo(&document, W("Lines"));
  std::vector<std::string> fields = Fields(document, 0);
  ASSERT_GE(fields.size(), 8u);
  // Fields 0 to 4 are the name, two breaks, the heading and a break, so the description starts at
  // 5. Its "<br/>" becomes a break between two texts.
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 5, fields.begin() + 8),
            (std::vector<std::string>{"p:a", "br", "p:b"}));

  // This local hides the fixture's capture of sounds. It is made before the faulty text is shown,
  // so that it sees the report.
  testsupport::DebugCapture capture;
  // The text "<b>x" never closes its tag, so reading ends with a fault after "x".
  ShowWeaponInfo(&document, W("Broken"));
  fields = Fields(document, 0);
  ASSERT_GE(fields.size(), 6u);
  EXPECT_EQ(fields[5], "p:x") << "what was read stays";
  const std::string text = capture.Text();
  const std::string report = "Description of Broken is not well-formed";
  ASSERT_NE(text.find(report), std::string::npos) << text;
  // The second search starts one character after the first hit, so it finds only a further report.
  EXPECT_EQ(text.find(report, text.find(report) + 1), std::string::npos) << "reported once";
  EXPECT_EQ(fields.back(), "br") << "the layout goes on after the description";

  // Other malformed texts end, keep the head, and report at most once.
  for (const char *description : {"a < b", "\xff\xfe<br/>\x80", "x<br", "<", "<<b><i>", "&#99999999999;"}) {
    SCOPED_TRACE(description);
    // Emptied for each text, so that a report left by the text before is not counted again.
    capture.Clear();
    CHTML other(106);
    const int section = other.AddSection();
    // Called directly, without a weapon type: "Name" becomes the heading, and "Odd" is the name
    // used in a report.
    AddGearDescription(other, section, RString("Name"), RString(description), RString("Odd"));
    fields = Fields(other, section);
    // Seven is the least possible: five fields before the description and two breaks after it.
    // With fewer, the ranges taken from both ends below would overlap or leave the vector.
    ASSERT_GE(fields.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 5),
              (std::vector<std::string>{"h2c:Name", "br", "br", "h3:Description", "br"}));
    EXPECT_EQ(std::vector<std::string>(fields.end() - 2, fields.end()), (std::vector<std::string>{"br", "br"}));
    const std::string log = capture.Text();
    const size_t first = log.find("Description of Odd");
    // Passes with no report or with one. Which of these texts count as malformed is left open, but
    // none may be reported twice.
    EXPECT_TRUE(first == std::string::npos || log.find("Description of Odd", first + 1) == std::string::npos);
  }
}

TEST_F(GearControlsTest, NullTypeClearsTheDocumentAndNullDocumentIsIgnored) {
  CHTML document(106);
  ShowMagazineInfo(&document, M("Rocket"));
  ASSERT_EQ(document.GetSectionCount(), 1);
  // A null type still clears the document, so the text of the Rocket does not stay on show.
  ShowMagazineInfo(&document, nullptr);
  EXPECT_EQ(document.GetSectionCount(), 0);
  // The document is filled again, so that the weapon function is also seen to clear something.
  ShowWeaponInfo(&document, W("Rifle"));
  ShowWeaponInfo(&document, nullptr);
  EXPECT_EQ(document.GetSectionCount(), 0);
  // With no document there is no result to compare. The test passes when both calls return without
  // touching the null pointer.
  ShowWeaponInfo(nullptr, W("Rifle"));
  ShowMagazineInfo(nullptr, M("Rocket"));
}

} // namespace
