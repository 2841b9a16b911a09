// The setup wizard on the window model: its pages, buttons, licence and
// cancel rules, the folder page's space checks and texts, the DirectX text
// and the progress page.
#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>

#include "Es/Platform/sysSync.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupWizard.hpp"
#include "tests/Setup/setupTestSupport.hpp"

using namespace Setup;

namespace {

// The tests act as the user: they change a control's fields and send its id through OnCommand.
// Several wizards in one test share the same setup object, so a folder or size set through one is
// seen by the next.
class SetupWizardPages : public setuptest::SetupWorld {
protected:
  void SetUp() override {
    SetupWorld::SetUp();
    std::filesystem::copy_file(std::string(SETUP_DATA_DIR) + "/setup.csv", dir / "work/setup.csv");
    LoadSetupLocalization(setup);
    setup.SetSourceFolder(dir / "src");
  }
  void Declare(const std::string &script) {
    setup.payloadPath = dir / "none";
    setup.ReadSetupDatText("L:1\r\nA:Plorvex\r\n" + script);
    ASSERT_TRUE(setup.ParseSetupDat());
    setup.installFolder = dir / "inst\\";
  }
  // Looks in the sheet's own window, where the Back and Next buttons are; controls of a page are
  // found through Page() instead. The id must exist, since the result of Find is used unchecked.
  bool Enabled(SetupWizard &wizard, int id) { return wizard.window.Find(id)->enabled; }
  SetupObject setup;
};

} // namespace

TEST_F(SetupWizardPages, DefaultScriptPages) {
  Declare(testsupport::TempDir::Read(std::string(SETUP_DATA_DIR) + "/setup.dat"));
  // Without an information text in the payload the page is left out.
  EXPECT_EQ(SetupWizard(setup).PageIds(), (std::vector<int>{PageWelcome, PageFolder, PageProgress}));
  // The page list is settled when a wizard is built, so the text has to be written before the
  // second wizard is made.
  dir.Write("work/data/info", "About the tools.");
  SetupWizard wizard(setup);
  EXPECT_EQ(wizard.PageIds(), (std::vector<int>{PageWelcome, PageInfo, PageFolder, PageProgress}));
  wizard.OnInit();
  EXPECT_FALSE(wizard.Page().Find(1036)->visible);
  EXPECT_FALSE(Enabled(wizard, IdWizardBack));
  EXPECT_TRUE(Enabled(wizard, IdWizardNext));
  EXPECT_EQ(wizard.window.text, LocalizeSetupText("SETUP_WIZARD_ALL_USERS_TITLE"));
}

TEST_F(SetupWizardPages, ProgressPageAloneStartsTheInstallAtOnce) {
  Declare("Q:welcome:no\r\nQ:harddest:yes\r\nQ:directx:no");
  SetupWizard progress(setup);
  EXPECT_EQ(progress.PageIds(), std::vector<int>{PageProgress});
  progress.OnInit();
  EXPECT_EQ(setup.state, 10);
  EXPECT_EQ(progress.TimerPeriodMs(), 100u);
  EXPECT_FALSE(Enabled(progress, IdWizardBack));
  EXPECT_FALSE(Enabled(progress, IdWizardNext));
  // The empty install runs to its end on the timer and finishes the sheet.
  for (int tick = 0; tick < 2000 && !progress.Ended(); ++tick) {
    progress.OnTimer();
    Platform::Sleep(1);
  }
  EXPECT_EQ(progress.Result(), IdWizardFinish);
  EXPECT_EQ(setup.state, 100);
}

TEST_F(SetupWizardPages, LicenceKeepsNextDisabledUntilAgreed) {
  Declare("Q:welcome:yes\r\nQ:license:yes");
  // A licence page shows the payload's licence text, or is not shown.
  EXPECT_EQ(SetupWizard(setup).PageIds(), (std::vector<int>{PageWelcome, PageFolder, PageDirectX, PageProgress}));
  dir.Write("work/data/license", "The terms.");
  SetupWizard wizard(setup);
  wizard.OnInit();
  wizard.OnCommand(IdWizardNext);
  ASSERT_EQ(wizard.PageKey(), PageLicence);
  EXPECT_EQ(wizard.Page().Find(1049)->text, "The terms.");
  EXPECT_FALSE(Enabled(wizard, IdWizardNext));
  EXPECT_TRUE(Enabled(wizard, IdWizardBack));
  // The command is sent although the button is disabled, and the wizard itself must refuse it.
  // Going back and forward again must not enable Next either.
  wizard.OnCommand(IdWizardNext);
  EXPECT_EQ(wizard.PageKey(), PageLicence);
  wizard.OnCommand(IdWizardBack);
  wizard.OnCommand(IdWizardNext);
  EXPECT_FALSE(Enabled(wizard, IdWizardNext));
  // Setting the field alone changes nothing else; the wizard reacts to the command that follows.
  // The two choices exclude each other, so ticking 1048 later clears 1047.
  wizard.Page().Find(1047)->checked = 1;
  wizard.OnCommand(1047);
  EXPECT_TRUE(Enabled(wizard, IdWizardNext));
  wizard.Page().Find(1048)->checked = 1;
  wizard.OnCommand(1048);
  EXPECT_FALSE(Enabled(wizard, IdWizardNext));
  EXPECT_EQ(wizard.Page().Find(1047)->checked, 0);

  // Unattended: a declined licence cancels rather than waiting.
  SetupWizard unattended(setup);
  EXPECT_EQ(RunUnattended(unattended, Responses()), IdCancel);
  SetupWizard agreed(setup);
  EXPECT_EQ(RunUnattended(agreed, Responses::Parse("licence=agree\n")), IdWizardFinish);
}

TEST_F(SetupWizardPages, CancelClosesAtOnceExceptOnTheProgressPage) {
  Declare("Q:directx:no\r\nQ:harddest:yes");
  SetupWizard wizard(setup);
  wizard.OnInit();
  wizard.OnCommand(IdCancel);
  EXPECT_TRUE(wizard.Ended());
  EXPECT_TRUE(ui.boxes.empty());

  SetupWizard progress(setup);
  progress.OnInit();
  progress.OnCommand(IdWizardNext);
  ASSERT_EQ(progress.PageKey(), PageProgress);
  progress.OnCommand(IdCancel); // the box's default answer is No
  EXPECT_FALSE(progress.Ended());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Abort setup?"});
  ui.answers = {AnswerYes};
  progress.OnCommand(IdCancel);
  EXPECT_TRUE(progress.Ended());
  EXPECT_EQ(progress.Result(), IdCancel);
}

TEST_F(SetupWizardPages, FolderPageChecksFolderAndSpace) {
  Declare("Q:welcome:no\r\nQ:directx:no");
  // The need is the size plus a tenth plus 10485760 bytes: 1000 gives 1000 + 100 + 10485760 =
  // 10486860. A negative size lowers the sum, and one that would take it below zero gives 0
  // instead of wrapping to a huge unsigned value.
  EXPECT_EQ(NeededBytes(1000), uint64_t(1100 + 10485760));
  EXPECT_EQ(NeededBytes(-1000), uint64_t(10485760 - 1100));
  EXPECT_EQ(NeededBytes(INT64_MIN), 0u);
  SetupWizard wizard(setup);
  wizard.OnInit();
  ASSERT_EQ(wizard.PageKey(), PageFolder);
  EXPECT_EQ(wizard.Page().Find(1011)->text, dir / "inst");
  EXPECT_EQ(wizard.Page().Find(1050)->text.rfind("Space available: ", 0), 0u);

  wizard.Page().Find(1011)->text = "";
  wizard.OnCommand(IdWizardNext);
  EXPECT_EQ(wizard.PageKey(), PageFolder);
  setup.totalSize = int64_t(1) << 60;
  wizard.Page().Find(1011)->text = dir / "new/folder";
  wizard.OnCommand(IdWizardNext);
  EXPECT_EQ(wizard.PageKey(), PageFolder);
  // The folder is stored, with its closing backslash, even though the space check then keeps the
  // wizard on this page.
  EXPECT_EQ(setup.installFolder, dir / "new/folder\\");
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Select Plorvex directory", "Not enough space to install Plorvex."}));

  setup.totalSize = 0;
  // A relative folder is taken from the working folder.
  wizard.Page().Find(1011)->text = "rel\\Tools";
  wizard.OnCommand(IdWizardNext);
  EXPECT_EQ(setup.installFolder, dir / "work/rel/Tools\\");
  SetupWizard again(setup);
  again.OnInit();
  // A bare drive counts as a full path: it gains a backslash and is not joined to the working
  // folder as rel\Tools was.
  again.Page().Find(1011)->text = "X:";
  again.OnCommand(IdWizardNext);
  EXPECT_EQ(setup.installFolder, "X:\\");
  EXPECT_EQ(again.PageKey(), PageProgress);
}

TEST_F(SetupWizardPages, SpaceTextUsesOnlyATwoFloatFormat) {
  EXPECT_EQ(FormatSpaceText(uint64_t(1) << 30, uint64_t(3) << 29), "Space available: 1.00 GB (Needed: 1.50 GB)");
  // The format is passed two floating-point values, so exactly two such conversions may appear. A
  // * would take an extra argument, %s, %n and %ld expect other types, and a lone % at the end is
  // incomplete; %% takes no argument and is allowed.
  struct Case {
    const char *format;
    bool ok;
  } cases[] = {{"%.2f and %.2f", true}, {"%-8.3e %G 100%%", true}, {"%f", false},       {"%f %f %f", false},
               {"%s %f", false},        {"%n %f", false},          {"%f %*f", false},   {"%ld %f", false},
               {"%f %f %", false},      {"no conversion", false}};
  for (const Case &c : cases) EXPECT_EQ(IsTwoFloatFormat(c.format), c.ok) << c.format;

  // The unsuitable text is still loaded and returned as it stands; only FormatSpaceText turns it
  // down and uses its built-in English format.
  dir.Write("work/setup.csv", "LANGUAGE,English\nSETUP_WIZARD_DIR_SPACE_AVAILABLE,\"Free %s of %n\"\n");
  LoadSetupLocalization(setup);
  EXPECT_EQ(LocalizeSetupText("SETUP_WIZARD_DIR_SPACE_AVAILABLE"), "Free %s of %n");
  EXPECT_EQ(FormatSpaceText(uint64_t(1) << 30, uint64_t(1) << 30), "Space available: 1.00 GB (Needed: 1.00 GB)");
  dir.Write("work/setup.csv", "LANGUAGE,English\nSETUP_WIZARD_DIR_SPACE_AVAILABLE,\"Frei %.1f / %.1f\"\n");
  LoadSetupLocalization(setup);
  EXPECT_EQ(FormatSpaceText(uint64_t(1) << 30, uint64_t(1) << 31), "Frei 1.0 / 2.0");
}

TEST_F(SetupWizardPages, DirectXVersionText) {
  EXPECT_EQ(DirectXVersionText(0, 0), "(not found)");
  // Each argument holds two 16-bit numbers. With 4 in front the second number leads, so 4 and 9
  // give 9.0. With 3 in front only that number is shown, and with 5 all four are: 5.1.2.3.
  EXPECT_EQ(DirectXVersionText(0x00040009, 0x00000000), "9.0");
  EXPECT_EQ(DirectXVersionText(0x00030005, 0x00010000), "3");
  EXPECT_EQ(DirectXVersionText(0x00050001, 0x00020003), "5.1.2.3");
}

TEST_F(SetupWizardPages, ProgressBarAndPictures) {
  Declare("Q:welcome:no\r\nQ:harddest:yes\r\nQ:directx:no");
  dir.Write("src/one.bmp", "BM" + std::string(60, '\0'));
  dir.Write("src/two.bmp", "BM" + std::string(60, '\0'));
  for (const char *name : {"one.bmp", "two.bmp"}) {
    auto picture = std::make_unique<PictureItem>();
    picture->bitmapFile = dir / ("src/" + std::string(name));
    picture->threshold = 0;
    setup.pictures.push_back(std::move(picture));
  }
  SetupWizard wizard(setup);
  wizard.OnInit();
  // With no total there is nothing to divide by, so the bar stays at 0 despite 50 bytes copied.
  // With a total of 200 the same 50 bytes give 25.
  setup.totalSize = 0;
  setup.SetBytesCopied(50);
  wizard.ShowProgress();
  EXPECT_EQ(wizard.Page().Find(1008)->position, 0);
  EXPECT_EQ(wizard.Page().Find(1014)->picture, dir / "src/one.bmp");
  setup.totalSize = 200;
  wizard.ShowProgress();
  EXPECT_EQ(wizard.Page().Find(1008)->position, 25);
  // Both thresholds are 0, yet the first call showed one.bmp and only the second shows two.bmp:
  // one picture per call.
  EXPECT_EQ(wizard.Page().Find(1014)->picture, dir / "src/two.bmp");
  // The copy texts name host paths with '/' between their folders.
  dir.Write("src/a.txt", "a");
  SetupFileItem item;
  ASSERT_TRUE(setup.StartCopyFile({}, setup.installFolder + "sub\\a.txt", "a.txt", 0, false, item));
  // Ends the copy before the texts are read; the source and target names outlast it.
  setup.StopCopy();
  wizard.ShowProgress();
  EXPECT_EQ(wizard.Page().Find(1009)->text, " " + (dir / "src/a.txt"));
  EXPECT_EQ(wizard.Page().Find(1010)->text, " " + (dir / "inst/sub/a.txt"));
}

TEST_F(SetupWizardPages, WindowTextsExpandReferences) {
  Control window = MakeControl(ControlKind::Window, -1, "$SETUP_WIZARD_DIR_MESSAGE", 0, 0, 10, 10);
  window.children.push_back(MakeControl(ControlKind::Text, 5, "Copy %0 now", 0, 0, 1, 1));
  // Nested one level deeper to show that the walk goes below direct children. The key ends before
  // the exclamation mark, which stays behind the expanded text.
  window.children[0].children.push_back(MakeControl(ControlKind::Text, 6, "$SETUP_STR_CANCEL_SETUP_VERIFY!", 0, 0, 1, 1));
  LocalizeWindowTexts(window, "Plorvex");
  EXPECT_EQ(window.text, "Plorvex directory:");
  EXPECT_EQ(window.Find(5)->text, "Copy Plorvex now");
  EXPECT_EQ(window.Find(6)->text, "Abort setup?!");
  std::string text = "%0 stays";
  EXPECT_FALSE(ExpandTextReferences(text, nullptr));
  EXPECT_EQ(text, "%0 stays");
}
