// The user profile displays: the default name of a new profile, the login
// list with its deletion of another user's folder (never the current
// user's), and the new-user display's controls, checks, closing animation
// and choices.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/profileIdentity.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/userProfile.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"
#include "tests/lib/Ui/profileEditorFixture.hpp"

namespace userdisplaystest {

using cutscenetest::Str;

// The class is named after the idc, so an idc may be used only once within one resource. All
// controls share one place and size, because the tests reach them by idc and not by position.
std::string Ctl(int idc, int type, const std::string &extra = "") {
  return "class C" + std::to_string(idc) + " { type = " + std::to_string(type) + "; idc = " + std::to_string(idc) +
         "; x = 0.1; y = 0.1; w = 0.3; h = 0.05; sizeEx = 0.03; size = 0.03; font = \"f\"; rowHeight = 0.03; " +
         extra + " };";
}

// The objects class is written even when its text is empty, so both kinds of resource have the
// same shape.
std::string Resource(const char *name, int idd, const std::string &controls, const std::string &objects = "") {
  return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
         " }; class objects { " + objects + " }; };\n";
}

// The flag decides whether the displays have their Anim object: idc 108 for the new user, 105 for
// the login. Without it a button ends the display at once; with it the display waits for the
// animation. The head is there in both forms.
std::string UsersConfig(bool animated) {
  const std::string animation = animated ? "class Anim { type = 83; idc = 108; animSpeed = 1; };" : "";
  const std::string loginAnimation = animated ? "class Anim { type = 83; idc = 105; animSpeed = 1; };" : "";
  return std::string(cutscenetest::CutsceneConfig) + profiletest::IdentityClasses +
         Resource("RscDisplayLogin", 31, Ctl(101, 5) + Ctl(102, 1) + Ctl(103, 1) + Ctl(104, 1),
                  loginAnimation) +
         Resource("RscDisplayNewUser", 42,
                  Ctl(101, 2) + Ctl(102, 5) + Ctl(103, 5) + Ctl(104, 3) + Ctl(105, 0) +
                      Ctl(107, 5) + Ctl(110, 0) + Ctl(111, 2),
                  "class Head { type = 80; idc = 106; faceType = \"Man\"; };" + animation);
}

class UserDisplaysTest : public cutscenetest::CutsceneTest {
protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    // Config, strings and identity must all be in place before a test makes a display, since the
    // controls are filled from them.
    UseGlobal(UsersConfig(false));
    GlobalStrings("STR_NEWUSER_TITLE1,New player\nSTR_NEWUSER_TITLE2,Edit player\nSTR_PLAYER_ID,Id: [%s]\n"
                  "STR_MSG_PLAYERNAME_EMPTY,No name\nSTR_MSG_PLAYER_EXIST,Taken\nSTR_SURE,Sure?\n"
                  "STR_DISP_XBOX_HINT_YES,Yes\nSTR_DISP_XBOX_HINT_NO,No\n");
    _face = GIdentityFace, _glasses = GIdentityGlasses, _speaker = GIdentitySpeaker, _pitch = GIdentityPitch;
    // The speaker is in lower case on purpose: the voice list must still find its row, although
    // the classes are spelled like \"Male01\".
    GIdentityFace = "Face1", GIdentityGlasses = "Round", GIdentitySpeaker = "male02", GIdentityPitch = 1.1f;
  }
  void TearDown() override {
    // Puts back this class's own globals before the base fixture undoes its set-up, the reverse of
    // the order in SetUp.
    GIdentityFace = _face, GIdentityGlasses = _glasses, GIdentitySpeaker = _speaker, GIdentityPitch = _pitch;
    GLanguage = _language;
    CutsceneTest::TearDown();
  }
  // A user's folder with a file and a subfolder holding one.
  static std::string MakeUser(const char *name) {
    // The subfolder with a file of its own makes the deletion test cover a whole tree, not just an
    // empty folder. The folders come first because std::ofstream does not create them.
    const std::string folder = Str(GetUserDir(RString(name)));
    (void)Platform::CreateFolders(folder + "/sub/");
    std::ofstream(folder + "/" + name + ".cfg") << "x";
    std::ofstream(folder + "/sub/notes.txt") << "y";
    return folder;
  }
  static CListBoxContainer *List(const Display &display, int idc) {
    // Answers null when the control's container is of another kind.
    return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(display.GetCtrl(idc)));
  }
  static std::vector<std::string> Rows(const CListBoxContainer *list) {
    std::vector<std::string> rows;
    // A null list gives no rows, so a missing list box fails the comparison of rows instead of
    // crashing here.
    for (int i = 0; list && i < list->GetSize(); ++i) rows.push_back(Str(list->GetText(i)));
    return rows;
  }
  static std::string Text(const Display &display, int idc) {
    ITextContainer *text = GetTextContainer(display.GetCtrl(idc));
    // The marker keeps a control without text access apart from one whose text is empty.
    return text ? Str(text->GetText()) : "<missing>";
  }
  static bool Enabled(const Display &display, int idc) {
    // The idc must belong to a Control, since the result of the cast is used unchecked.
    return dynamic_cast<Control *>(display.GetCtrl(idc))->IsEnabled();
  }
  static std::string BoxText(const Display &display) {
    // The marker lets a test compare one text whether or not a box is open.
    return display.GetMsgBox() ? Str(display.GetMsgBox()->text) : "<none>";
  }

  profiletest::ClockLines clock;

private:
  // The language is taken when the fixture is constructed, the other values in SetUp. One test
  // switches to Korean, and without the restore its shorter name limit would carry over to later
  // tests.
  RString _face, _glasses, _speaker, _language = GLanguage;
  float _pitch = 1;
};

TEST_F(UserDisplaysTest, TheDefaultNameIsTheFirstFreePlayerNumber) {
  EXPECT_EQ(Str(DefaultPlayerName()), "PLAYER 1");
  MakeUser("player 1");
  MakeUser("PLAYER 2");
  // \"player 1\" blocks number 1 despite its lower case and \"PLAYER 2\" blocks number 2, so 3 is
  // the first free one.
  EXPECT_EQ(Str(DefaultPlayerName()), "PLAYER 3") << "names compared without case";
}

// ---- the login display ----

TEST_F(UserDisplaysTest, TheLoginListsTheUsersSortedWithTheCurrentOneSelected) {
  MakeUser("Charlie");
  MakeUser("bravo");
  // Set before the display is made, because the constructor chooses the selected row.
  SetPlayerName("Charlie");
  Ref<DisplayLogin> login = new DisplayLogin();
  CListBoxContainer *users = List(*login, 101);
  // The order ignores case: by character codes \"Charlie\" would come first, as capitals sort
  // before small letters. The current user is therefore row 2.
  EXPECT_EQ(Rows(users), (std::vector<std::string>{"alpha", "bravo", "Charlie"}));
  EXPECT_EQ(users->GetCurSel(), 2);
  EXPECT_FALSE(Enabled(*login, 103)) << "the current user cannot be deleted";
  users->SetCurSel(1, true);
  EXPECT_TRUE(Enabled(*login, 103));
  for (int code : {102, 104}) {
    // A fresh display for each button, so that the exit code of the first cannot pass for that of
    // the second.
    Ref<DisplayLogin> other = new DisplayLogin();
    other->OnButtonClicked(code);
    EXPECT_EQ(other->GetExitCode(), code);
  }
}

TEST_F(UserDisplaysTest, TheConfirmedDeletionRemovesAnotherUsersFolderAndRow) {
  const std::string bravo = MakeUser("bravo");
  Ref<DisplayLogin> login = new DisplayLogin();
  CListBoxContainer *users = List(*login, 101);
  // Row 1 is bravo, after alpha. The selection must be moved first, because the delete button acts
  // on the selected row.
  users->SetCurSel(1, true);
  login->OnButtonClicked(103);
  ASSERT_NE(login->GetMsgBox(), nullptr);
  EXPECT_EQ(login->GetMsgBox()->GetIDD(), 200);
  EXPECT_EQ(BoxText(*login), "Sure?");
  // The test answers the question itself by reporting box 200 as closed: code 2 leaves the folder
  // alone, code 1 deletes it. The row stays selected in between, so the second answer still means
  // bravo.
  login->OnChildDestroyed(200, 2);
  EXPECT_TRUE(Platform::PathExists(bravo)) << "Cancel deletes nothing";
  login->OnChildDestroyed(200, 1);
  EXPECT_FALSE(Platform::PathExists(bravo));
  EXPECT_EQ(Rows(users), (std::vector<std::string>{"alpha"}));
  // The selected row 1 is gone, so the selection falls back to the last row left.
  EXPECT_EQ(users->GetCurSel(), 0);
}

TEST_F(UserDisplaysTest, TheCurrentUsersFolderIsNeverDeleted) {
  const std::string alpha = Str(GetUserDir(RString("alpha")));
  // The file stands as the witness: the checks below look for it and not just for its folder.
  std::ofstream(alpha + "/alpha.cfg") << "kept";
  Ref<DisplayLogin> login = new DisplayLogin();
  CListBoxContainer *users = List(*login, 101);
  // The same folder by another case of the name (the file layer matches
  // folder names without case).
  users->AddString(RString("ALPHA"));
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    users->SetCurSel(row, true);
    EXPECT_FALSE(Enabled(*login, 103));
    // A confirmation is sent although the button is disabled and no question was asked, so the
    // refusal must sit in the deletion itself and not only in the button.
    login->OnChildDestroyed(200, 1);
    EXPECT_FALSE(login->DeleteSelectedUser()) << "not even when asked directly";
    EXPECT_TRUE(Platform::PathExists(alpha + "/alpha.cfg"));
  }
  // A refused deletion must not drop the row either.
  EXPECT_EQ(users->GetSize(), 2);
}

TEST_F(UserDisplaysTest, OkNeedsASelectedUser) {
  Ref<DisplayLogin> login = new DisplayLogin();
  // With no rows there is no selected user, which is what OK must refuse; Cancel further down
  // needs none.
  List(*login, 101)->Clear();
  login->OnButtonClicked(1);
  // -1 is the exit code of a display that is still open.
  EXPECT_EQ(login->GetExitCode(), -1);
  EXPECT_EQ(BoxText(*login), "No name");
  login->DestroyMsgBox();
  login->OnButtonClicked(2);
  EXPECT_EQ(login->GetExitCode(), 2);
}

// ---- the new-user display ----

TEST_F(UserDisplaysTest, TheNewUserControlsShowTheIdentity) {
  Ref<DisplayNewUser> fresh = new DisplayNewUser(RString("bravo"), false);
  EXPECT_EQ(Text(*fresh, 105), "New player");
  // The string \"Id: [%s]\" filled with an empty id.
  EXPECT_EQ(Text(*fresh, 110), "Id: []");
  EXPECT_TRUE(Enabled(*fresh, 101));
  auto *edit = dynamic_cast<CEditContainer *>(GetEditContainer(fresh->GetCtrl(101)));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Str(edit->GetText()), "PLAYER 1") << "a new profile takes the default new-user name";
  // Thirty characters are more than either limit allows: 24 are kept here and 14 in the Korean
  // case below.
  edit->SetText(RString(std::string(30, 'x').c_str()));
  EXPECT_EQ(edit->GetText().GetLength(), 24);

  // Switched before the second display is made, so that its edit control works under the shorter
  // limit.
  GLanguage = "Korean";
  Ref<DisplayNewUser> edited = new DisplayNewUser(RString("alpha"), true);
  EXPECT_EQ(Text(*edited, 105), "Edit player");
  EXPECT_FALSE(Enabled(*edited, 101)) << "the current profile keeps its name";
  edit = dynamic_cast<CEditContainer *>(GetEditContainer(edited->GetCtrl(101)));
  // The disabled control still takes text set by code, so the limit can be checked here too.
  edit->SetText(RString(std::string(30, 'x').c_str()));
  EXPECT_EQ(edit->GetText().GetLength(), 14);

  CListBoxContainer *glasses = List(*edited, 107), *voices = List(*edited, 103), *faces = List(*edited, 102);
  EXPECT_EQ(Rows(glasses), (std::vector<std::string>{"None", "Round"})) << "scope 2 only";
  EXPECT_EQ(glasses->GetCurSel(), 1);
  EXPECT_EQ(Rows(voices), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(voices->GetCurSel(), 1) << "the speaker without case";
  EXPECT_EQ(Rows(faces), (std::vector<std::string>{"B face", "0 hidden", "A face"}))
      << "in class order; \"disabled = 0\" keeps a face, the custom face needs a picture";
  EXPECT_EQ(faces->GetCurSel(), 0);
  // The range runs from 0.8 to 1.2; a line step is a twentieth of it and a page step a quarter.
  // The thumb starts at the identity's pitch of 1.1 from SetUp.
  CSliderContainer *pitch = GetSliderContainer(edited->GetCtrl(104));
  ASSERT_NE(pitch, nullptr);
  EXPECT_FLOAT_EQ(pitch->GetMinimum(), 0.8f);
  EXPECT_FLOAT_EQ(pitch->GetMaximum(), 1.2f);
  EXPECT_FLOAT_EQ(pitch->GetLineStep(), 0.02f);
  EXPECT_FLOAT_EQ(pitch->GetPageStep(), 0.1f);
  EXPECT_FLOAT_EQ(pitch->GetThumbPos(), 1.1f);
}

TEST_F(UserDisplaysTest, OkChecksTheName) {
  MakeUser("Bravo");
  struct Case {
    const char *former;
    bool editMode;
    const char *name;
    const char *box;  // null: the display closes
  } cases[] = {{"x", false, "", "No name"},
               {"Alpha", true, "ALPHA", nullptr},
               {"Delta", false, "Bravo", "Taken"},
               {"Delta", true, "Bravo", "Taken"},
               {"Delta", false, "Echo", nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<DisplayNewUser> display = new DisplayNewUser(RString(c.former), c.editMode);
    GetEditContainer(display->GetCtrl(101))->SetText(RString(c.name));
    display->OnButtonClicked(1);
    EXPECT_EQ(display->GetExitCode(), c.box ? -1 : 1);
    EXPECT_EQ(BoxText(*display), c.box ? c.box : "<none>");
    // The notice has no IDD of its own, unlike the deletion question with its 200.
    if (c.box) EXPECT_EQ(display->GetMsgBox()->GetIDD(), -1);
  }
}

TEST_F(UserDisplaysTest, WithTheAnimatedObjectTheDisplayEndsWhenTheAnimationDoes) {
  // Replaces the configuration from SetUp, which has no Anim object, before either display is
  // made.
  UseGlobal(UsersConfig(true));
  Ref<DisplayNewUser> display = new DisplayNewUser(RString("bravo"), false);
  ASSERT_NE(GetAnimatedObject(*display, 108), nullptr);
  ASSERT_NE(display->GetHead(), nullptr);
  display->OnButtonClicked(1);
  // The click only starts the closing: the animation runs and the head is hidden. The code 1 is
  // kept until the animated control reports that it has closed.
  EXPECT_EQ(display->GetExitCode(), -1);
  EXPECT_TRUE(GetAnimatedObject(*display, 108)->IsClosing());
  EXPECT_FALSE(display->GetHead()->GetInterface()->IsVisible());
  display->OnCtrlClosed(108);
  EXPECT_EQ(display->GetExitCode(), 1);

  Ref<DisplayLogin> login = new DisplayLogin();
  login->OnButtonClicked(2);
  EXPECT_EQ(login->GetExitCode(), -1);
  // The same wait with the login's own object: Cancel's code 2 appears only after idc 105 has
  // closed.
  login->OnCtrlClosed(105);
  EXPECT_EQ(login->GetExitCode(), 2);
}

TEST_F(UserDisplaysTest, ChoicesReachTheHeadAndScheduleTheVoicePreview) {
  Ref<DisplayNewUser> display = new DisplayNewUser(RString("alpha"), true);
  CHead *head = display->GetHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(Str(head->GetFace()), "Face1");
  EXPECT_EQ(Str(head->GetGlasses()), "Round");
  // Row 2 is \"A face\", whose class is Face3: the head gets the class name and not the text shown
  // in the list.
  List(*display, 102)->SetCurSel(2, true);
  EXPECT_EQ(Str(head->GetFace()), "Face3");
  List(*display, 107)->SetCurSel(0, true);
  EXPECT_EQ(Str(head->GetGlasses()), "None");

  clock.now = 5000;
  // The slider is moved before the voice is chosen, so the preview must pick up the pitch from the
  // thumb.
  GetSliderContainer(display->GetCtrl(104))->SetThumbPos(0.9f);
  List(*display, 103)->SetCurSel(0, true);
  EXPECT_TRUE(display->IsPreviewPending());
  EXPECT_EQ(Str(display->GetPreviewSpeaker()), "Male01");
  EXPECT_FLOAT_EQ(display->GetPreviewPitch(), 0.9f);
  // The preview is due 200 after the clock's present value: 5000 gives 5200.
  EXPECT_EQ(display->GetPreviewTime(), 5200u);
  clock.now = 6000;
  // A change while a preview is pending moves it instead of leaving it at 5200: 6000 gives 6200.
  // The pitch is the value passed in, since the thumb itself was last set to 0.9.
  display->OnSliderPosChanged(display->GetCtrl(104), 1.0f);
  EXPECT_FLOAT_EQ(display->GetPreviewPitch(), 1.0f);
  EXPECT_EQ(display->GetPreviewTime(), 6200u);
}

} // namespace userdisplaystest
