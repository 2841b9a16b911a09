// The dialog, control and text commands: dialogs made from resource
// classes (a child when one is open), the controls of the innermost dialog
// by idc (texts, actions, list rows and cells, colours, sliders), format
// with its references and limit, localize, the required-version check with
// an injected version reader, loadFile inside the working folder, and the
// folder of saved states.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/textCommands.hpp"
#include "lib/Ui/listNBox.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace textdialogtest {

GameValue TdArray(std::initializer_list<GameValue> items) {
  GameArrayType array;
  for (const GameValue &item : items) array.Add(item);
  return GameValue(array);
}

// A null text and an empty one both read as "", which keeps null out of the std::string.
std::string TdText(const GameValue &value) {
  const RString text = value.GetString();
  return text.Data() ? text.Data() : "";
}

// An empty array gives an empty vector; the colour tests use that to recognise a control or cell
// that has no colour to give.
std::vector<float> TdNumbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

// The dialog of the tests: a static (10), an edit (11), a button (12), a
// list box (13), a list with columns (14) and a slider (15).
class TdDialog : public UserDisplay {
public:
  // The static is built from a small class parsed on the spot, and 23 is the length of that text:
  // change both together. The other controls need only an idc, and the edit and list box also a
  // control type.
  TdDialog() {
    ParamFile cls;
    (void)cls.ParseText("class S { style = 0; };", 23, "static.cpp");
    label = new CStatic(nullptr, 10, *cls.FindEntry("S"));
    edit = new CTextControl(CTEdit, 11);
    button = new CTextControl(CTButton, 12);
    list = new CListBox(CTListBox, 13);
    table = new CListNBox(14);
    // Two columns and two rows make the smallest table in which mixing up row and column can be
    // seen.
    table->AddColumn(0.0f);
    table->AddColumn(0.5f);
    table->AddRow();
    table->AddRow();
    slider = new CSlider(15);
    // The list type is spelled out because the pointers are of different classes, and C++ cannot
    // deduce one element type for such a braced list.
    for (Control *control : std::initializer_list<Control *>{label, edit, button, list, table, slider})
      AddControl(control);
  }
  // Plain pointers to the controls added above, for tests that set up or read a control without
  // going through a command. Use them only while the dialog exists.
  CStatic *label;
  CTextControl *edit, *button;
  CListBox *list;
  CListNBox *table;
  CSlider *slider;
};

class TextDialogCommands : public ::testing::Test {
protected:
  // Members are initialised before the body runs, so previousWorld still reads the old GWorld and
  // the test world is put in its place afterwards.
  TextDialogCommands() : previousWorld(GWorld) { GWorld = &world; }
  // Dialogs are destroyed one after another until none is left, while GWorld still points to the
  // test world. After that the old world returns and the state shared by the whole program is
  // emptied: mission config, stringtables, player name and campaign. Without this the next test
  // would find the texts and classes of this one.
  ~TextDialogCommands() override {
    while (world.GetUserDialog()) world.DestroyUserDialog();
    GWorld = previousWorld;
    MissionConfig().Clear();
    ClearStringtables();
    SetPlayerName(RString());
    SetCampaign(false, RString(), false);
  }
  // The dialog is handed to the world and the returned pointer is borrowed: it is good until the
  // world destroys its user dialog. A refusal is only recorded, since a function that returns a
  // value cannot use ASSERT.
  TdDialog *Open() {
    auto *dialog = new TdDialog();
    EXPECT_TRUE(world.SetUserDialog(dialog));
    return dialog;
  }
  GameValue Format(std::initializer_list<GameValue> items) { return StrFormat(&state, TdArray(items)); }

  banktest::FrameLines lines;
  gamevaluetest::ArgumentMessages messages;
  GameState state;
  World world;
  World *previousWorld;
};

// ---- dialogs ----

TEST_F(TextDialogCommands, DialogsComeFromResourceClassesAndNestAsChildren) {
  const char *description = "class RscTest { idd = 77; };";
  // The class goes into the mission's config, where the command finds it by name.
  ASSERT_EQ(MissionConfig().ParseText(description, std::strlen(description), "description.ext"), LSOK);
  EXPECT_TRUE(DialogCreate(&state, GameValue("RscTest")).GetBool());
  auto *first = dynamic_cast<UserDisplay *>(world.GetUserDialog());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetIDD(), 77);
  // The same class may be opened twice. The world's user dialog remains the first one, and the
  // second is reached as its child.
  EXPECT_TRUE(DialogCreate(&state, GameValue("RscTest")).GetBool());
  auto *child = dynamic_cast<Display *>(first->GetChild());
  ASSERT_NE(child, nullptr) << "the second dialog opens over the first";
  EXPECT_EQ(child->GetIDD(), 77);
  EXPECT_EQ(world.GetUserDialog(), first);
  // An unknown class answers false and must leave the child that is already open.
  EXPECT_FALSE(DialogCreate(&state, GameValue("Missing")).GetBool());
  EXPECT_EQ(first->GetChild(), child);
}

// ---- controls ----

TEST_F(TextDialogCommands, TextsAndActionsGoToControlsOfTheirTypes) {
  TdDialog *dialog = Open();
  CtrlSetText(&state, TdArray({GameValue(10.0f), GameValue("abc")}));
  EXPECT_EQ(TdText(CtrlGetText(&state, GameValue(10.0f))), "abc");
  CtrlSetText(&state, TdArray({GameValue(11.0f), GameValue("typed")}));
  EXPECT_EQ(dialog->edit->GetText().Data(), std::string("typed"));
  // A control without a text takes the statement without complaint, and reading it gives the empty
  // text.
  CtrlSetText(&state, TdArray({GameValue(15.0f), GameValue("x")}));
  EXPECT_EQ(TdText(CtrlGetText(&state, GameValue(15.0f))), "") << "a slider has no text";
  // Both sizes beside the right one are tried, one element and three. The static still holds "abc"
  // afterwards, so not even the first two of three elements are used.
  CtrlSetText(&state, TdArray({GameValue("abc")}));
  CtrlSetText(&state, TdArray({GameValue(10.0f), GameValue("x"), GameValue("y")}));
  EXPECT_EQ(TdText(CtrlGetText(&state, GameValue(10.0f))), "abc") << "malformed operands change nothing";

  ButtonSetAction(&state, TdArray({GameValue(12.0f), GameValue("hint 'x'")}));
  EXPECT_EQ(TdText(ButtonGetAction(&state, GameValue(12.0f))), "hint 'x'");
  ButtonSetAction(&state, TdArray({GameValue(10.0f), GameValue("hint 'y'")}));
  EXPECT_EQ(TdText(ButtonGetAction(&state, GameValue(10.0f))), "") << "a static runs no action";
  // A NaN cannot be converted to an int in C++ without undefined behaviour, so it is tried as an
  // idc too; the answer is the empty text.
  EXPECT_EQ(TdText(CtrlGetText(&state, GameValue(std::numeric_limits<float>::quiet_NaN()))), "");
}

TEST_F(TextDialogCommands, ListRowsCellsAndColours) {
  // Without a dialog the answer is 0, which is also the index of a first row, so a script cannot
  // tell failure from success by this number.
  EXPECT_EQ(LBAdd(&state, TdArray({GameValue(13.0f), GameValue("row")})).GetScalar(), 0) << "no dialog";
  TdDialog *dialog = Open();
  EXPECT_EQ(LBAdd(&state, TdArray({GameValue(13.0f), GameValue("row")})).GetScalar(), 0);
  EXPECT_EQ(LBAdd(&state, TdArray({GameValue(13.0f), GameValue("row 2")})).GetScalar(), 1);
  EXPECT_EQ(LBAdd(&state, TdArray({GameValue(10.0f), GameValue("row")})).GetScalar(), 0) << "no list";
  LBSetData(&state, TdArray({GameValue(13.0f), GameValue(1.0f), GameValue("d")}));
  EXPECT_EQ(dialog->list->GetData(1).Data(), std::string("d"));

  // The bytes are alpha, red, green, blue, but the script gets red first and alpha last: 0x80 is
  // 128, and 128 / 255 is about 0.50196, the fourth number.
  dialog->list->SetFtColor(0, PackedColor(0x80FF0000u));
  const std::vector<float> red = TdNumbers(LBGetColor(&state, TdArray({GameValue(13.0f), GameValue(0.0f)})));
  ASSERT_EQ(red.size(), 4u);
  EXPECT_EQ(red[0], 1.0f);
  EXPECT_EQ(red[1], 0.0f);
  EXPECT_EQ(red[2], 0.0f);
  EXPECT_NEAR(red[3], 0.5019608f, 1e-6f);
  // A control that is no list answers an empty array, not a default colour.
  EXPECT_TRUE(TdNumbers(LBGetColor(&state, TdArray({GameValue(10.0f), GameValue(0.0f)}))).empty());

  // Green sits at row 0, column 1 and blue at row 1, column 0, so a command that swapped row and
  // column would return the wrong one.
  dialog->table->SetFtColor(0, 1, PackedColor(0xFF00FF00u));
  dialog->table->SetFtColor(1, 0, PackedColor(0xFF0000FFu));
  dialog->table->SetCurCol(0);
  auto cell = [](std::initializer_list<GameValue> position) { return TdArray(position); };
  EXPECT_EQ(TdNumbers(LNBGetColor(&state, TdArray({GameValue(14.0f), cell({GameValue(0.0f), GameValue(1.0f)})}))),
            (std::vector<float>{0, 1, 0, 1}));
  // A position with only a row takes the current column: [1] means row 1, column 0, which is blue.
  EXPECT_EQ(TdNumbers(LNBGetColor(&state, TdArray({GameValue(14.0f), cell({GameValue(1.0f)})}))),
            (std::vector<float>{0, 0, 1, 1}))
      << "the current column";
  EXPECT_TRUE(TdNumbers(LNBGetColor(&state, TdArray({GameValue(13.0f), cell({GameValue(0.0f), GameValue(0.0f)})})))
                  .empty())
      << "a plain list box has no cells";

  // The operand is the idc, the position and then the text. Text and data of one cell are kept
  // apart, hence the different letters.
  LNBSetText(&state, TdArray({GameValue(14.0f), cell({GameValue(1.0f), GameValue(1.0f)}), GameValue("t")}));
  LNBSetData(&state, TdArray({GameValue(14.0f), cell({GameValue(1.0f), GameValue(1.0f)}), GameValue("u")}));
  EXPECT_EQ(dialog->table->GetText(1, 1).Data(), std::string("t"));
  EXPECT_EQ(dialog->table->GetData(1, 1).Data(), std::string("u"));
  // An empty position names no row, so the text must not land in the first cell.
  LNBSetText(&state, TdArray({GameValue(14.0f), cell({}), GameValue("x")}));
  EXPECT_EQ(dialog->table->GetText(0, 0).GetLength(), 0) << "a cell needs its row";
}

TEST_F(TextDialogCommands, SlidersGiveTheirRangeAndSteps) {
  TdDialog *dialog = Open();
  dialog->slider->SetRange(2, 8);
  // The script sees only the first two of these three numbers.
  dialog->slider->SetSpeed(0.5f, 2, 0);
  EXPECT_EQ(TdNumbers(SliderGetRange(&state, GameValue(15.0f))), (std::vector<float>{2, 8}));
  EXPECT_EQ(TdNumbers(SliderGetSpeed(&state, GameValue(15.0f))), (std::vector<float>{0.5f, 2}));
  // No control has idc 16, and 10 is a static. In both cases the answer still has two zeros, so a
  // script can always read both elements.
  EXPECT_EQ(TdNumbers(SliderGetRange(&state, GameValue(16.0f))), (std::vector<float>{0, 0}));
  EXPECT_EQ(TdNumbers(SliderGetSpeed(&state, GameValue(10.0f))), (std::vector<float>{0, 0}));
}

// ---- texts ----

TEST_F(TextDialogCommands, FormatInsertsArgumentsByNumber) {
  const std::string long3000(3000, 'x');
  // The number after a percent sign is read whole: "%10" asks for argument ten and gives nothing
  // when there are two, instead of the first argument and a "0". Leading zeros do not matter, and
  // a number too large for an int gives nothing as well. A doubled or a final percent sign
  // vanishes, so "100%%" becomes "100". An empty array or a first element that is no text gives
  // the empty text.
  struct Case {
    std::vector<GameValue> items;
    // The limit of 2047 characters holds for the whole result and not for each argument: after
    // "ab" there is room for 2045 of the 3000 letters.
    std::string expected;
  } cases[] = {
      {{GameValue("%1 and %2"), GameValue("a")}, "a and "},
      {{GameValue("%10"), GameValue(1.0f), GameValue(2.0f)}, ""},
      {{GameValue("100%%")}, "100"},
      {{GameValue("%1"), GameValue(5.0f)}, "5"},
      {{GameValue("%1"), TdArray({GameValue(1.0f), GameValue(2.0f)})}, TdText(GameValue(TdArray({GameValue(1.0f), GameValue(2.0f)}).GetText()))},
      {{GameValue("50%")}, "50"},
      {{}, ""},
      {{GameValue(5.0f)}, ""},
      {{GameValue("%1"), GameValue(long3000.c_str())}, std::string(2047, 'x')},
      {{GameValue("ab%1"), GameValue(long3000.c_str())}, "ab" + std::string(2045, 'x')},
      {{GameValue("%99999999999999999999"), GameValue(1.0f)}, ""},
      {{GameValue("%00001-%2"), GameValue("a"), GameValue("b")}, "a-b"},
  };
  for (const Case &c : cases) {
    GameArrayType items;
    for (const GameValue &item : c.items) items.Add(item);
    EXPECT_EQ(TdText(StrFormat(&state, GameValue(items))), c.expected) << (c.items.empty() ? "" : TdText(c.items[0]));
  }
}

TEST_F(TextDialogCommands, LocalizeLooksKeysUpWithAndWithoutTheAtSign) {
  // The first line names the language column; the lines after it are a key and its text.
  const std::string csv = "LANGUAGE,English\nSTR_HELLO,Hello\n";
  QIStrStream in(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", in, 0, false, false);
  // The count is taken before the lookups, so reports made earlier do not matter.
  const size_t before = lines.lines.size();
  EXPECT_EQ(TdText(StrLocalize(&state, GameValue("STR_HELLO"))), "Hello");
  EXPECT_EQ(TdText(StrLocalize(&state, GameValue("@STR_HELLO"))), "Hello");
  EXPECT_EQ(lines.lines.size(), before) << "found keys are not reported";
  // A missing key gives a fixed text, and the report names the key as it was written, with its at
  // sign.
  EXPECT_EQ(TdText(StrLocalize(&state, GameValue("@STR_NONE"))), MissingStringText);
  EXPECT_EQ(lines.Count("report: String @STR_NONE not found"), 1);
  // An empty key is answered with an empty text and not with the text for missing strings.
  EXPECT_EQ(TdText(StrLocalize(&state, GameValue(""))), "");
}

// atof stops at the first character that is no part of a number, so "2.00 %s%n" still reads as 2.
float TdReadVersion(const char *text) { return float(std::atof(text)); }

TEST_F(TextDialogCommands, TheRequiredVersionWarnsOnlyWhenTheProgramIsOlder) {
  // Runs before a reader is set: the required version 0 is then not above the program's own, so
  // the check passes and no box opens.
  EXPECT_TRUE(RequiredVersion(&state, GameValue("2.00")).GetBool()) << "every text reads as version 0";
  EXPECT_EQ(world._messageBox.GetRef(), nullptr);

  // The template carries three kinds of percent sign on purpose. Only %s takes the mission's text
  // and %% becomes one sign, while %d has no argument and stays as written.
  const std::string csv = "LANGUAGE,English\nSTR_MSG_MISSION_VERSION,Needs version %s (100%%) %d\n";
  QIStrStream in(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", in, 0, false, false);
  const VersionReader previous = SetVersionReader(TdReadVersion);
  // The program's own version, read the same way, has to lie between these two: at least 1.01 and
  // below 2.00.
  EXPECT_TRUE(RequiredVersion(&state, GameValue("1.01")).GetBool());
  EXPECT_FALSE(RequiredVersion(&state, GameValue("2.00 %s%n")).GetBool());
  // Put back before the ASSERT lines, which leave the test at once when they fail and would leave
  // this reader set for later tests.
  SetVersionReader(previous);
  ASSERT_NE(world._messageBox.GetRef(), nullptr);
  const MsgBox *box = world._messageBox->GetMsgBox();
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->text.Data(), "Needs version 2.00 %s%n (100%) %d") << "the mission's text is an argument only";
}

TEST_F(TextDialogCommands, LoadFileReadsOnlyBelowTheWorkingFolder) {
  testsupport::TempDir dir;
  // The working folder belongs to the whole process, so it is remembered here and restored at the
  // end. The checks between are all EXPECT, which lets the test reach that line after a failure.
  const std::string previous = Platform::CurrentFolder();
  (void)Platform::SetCurrentFolder(dir.Path().string());
  dir.Write("data.txt", "line one\r\nline two");
  dir.Write("Sub Folder/more.txt", "more");
  // The text comes back byte for byte, with its carriage return.
  EXPECT_EQ(TdText(StringLoad(&state, GameValue("data.txt"))), "line one\r\nline two");
  // Letter case and the kind of slash do not have to match the name on disk.
  EXPECT_EQ(TdText(StringLoad(&state, GameValue("sub folder\\MORE.txt"))), "more");
  // Each name gives the empty text, as a missing file does. "sub folder\..\..\data.txt" goes one
  // folder down and two up, so it ends above the working folder although it starts inside it. The
  // others begin at a root or a drive, or are empty.
  for (const char *name : {"missing.txt", "../secret.txt", "sub folder\\..\\..\\data.txt", "/etc/passwd",
                           "\\data.txt", "c:\\x.txt", ""})
    EXPECT_EQ(TdText(StringLoad(&state, GameValue(name))), "") << name;
  (void)Platform::SetCurrentFolder(previous);
}

TEST_F(TextDialogCommands, TheStatusFolderJoinsUserSavedAndBaseFolders) {
  testsupport::TempDir documents;
  // Points the user folder at the temporary one while the test runs; documents is declared first
  // and so outlives it.
  uitest::UserFolderScope user(documents.Path().string());
  // The campaign path brings its own closing backslash, and the result is the plain joining of
  // user folder, "Saved\" and that path.
  SetCampaign(false, RString("Campaigns\\First\\"), false);
  EXPECT_EQ(std::string(GetStatusDirectory().Data()),
            std::string(GetUserDirectory().Data()) + "Saved\\Campaigns\\First\\");
  SetCampaign(false, RString(), false);
}

} // namespace textdialogtest
