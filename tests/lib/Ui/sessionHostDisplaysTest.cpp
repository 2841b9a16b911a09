// Hosting a session: the host settings and their getters, the dedicated
// server's screen with its confirmations and the server's count sliders.
#include <gtest/gtest.h>

#include <string>

#include "lib/Network/networkUtilities.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/sliders.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

using uitest::SessionDisplayClass;
using uitest::SessionEditClass;

// Drives the host settings, the dedicated server's screen and the server settings through screens
// built from config text, and checks what they show, return and exit with. The fixture installs
// the strings and the config before a test makes its display. A test then acts through button ids,
// slider positions or a closed child, and reads back texts, message boxes and exit codes, where -1
// is a display that is still open. The network member supplies the session and the players that
// decide whether ending the server asks first.
std::string HostSlider(const char *name, int idc) {
  return std::string("class ") + name + " { idc = " + std::to_string(idc) +
         "; type = 3; style = 1024; x = 0.1; y = 0.1; w = 0.4; h = 0.04; color[] = {1, 1, 1, 1}; };";
}

class HostDisplaysTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings("STR_MULTI_LAN,LAN\nSTR_SESSIONS_INTERNET,Internet\nSTR_MSG_CONFIRM_TERMINATE_SESSION,End it?\n"
            "STR_DISP_XBOX_HINT_YES,Yes\nSTR_DISP_XBOX_HINT_NO,No\nSTR_XBOX_LIVE_ERROR_CONDITIONS,Conditions\n"
            "STR_XBOX_LIVE_HINT_PLAY,Play\nSTR_DISP_BACK,Back\nSTR_XBOX_LIVE_ERROR_NO_SESSION,No session\n"
            "STR_DISP_XBOX_MP_PLAYER_COUNT,More than %d players?\n");
    // The dedicated server and player screens are given no controls, so their tests reach the
    // handlers by button id alone. The settings screen does need 101 and 104 as sliders, because
    // its test reads their ranges.
    Config(std::string(uitest::SessionMsgBoxClass) +
           SessionDisplayClass("RscDisplayHostSettings", 50,
                            SessionEditClass("Name", 101) + SessionEditClass("Password", 102) +
                                SessionEditClass("Players", 103) +
                                uitest::SessionListClass("Kind", 104, 0.5f) +
                                SessionEditClass("Port", 105)) +
           SessionDisplayClass("RscDisplayDedicatedServer", 51, "") + SessionDisplayClass("RscDisplayMPPlayers", 52, "") +
           SessionDisplayClass("RscDisplayDedicatedServerSettings", 53,
                            HostSlider("Players", 101) + HostSlider("Second", 104)));
  }
  static const MsgBox *Box(const Display &display) { return display.GetMsgBox(); }
  // The caption and the shortcut of a box's button.
  static std::string Button(const MsgBox &box, int32_t idc) {
    // Failures are returned as text, so a missing button shows up as a plain mismatch instead of a
    // null dereference. A button without exactly one shortcut gives "-" for its key; a good one
    // reads like "Yes/327680", which is 0x50000 in decimal.
    IControl *button = box.GetCtrl(idc);
    if (!button) return "<missing>";
    const std::string key = button->GetShortcuts().Size() == 1 ? std::to_string(button->GetShortcuts()[0]) : "-";
    return std::string(GetTextContainer(button)->GetText().Data()) + "/" + key;
  }
  // Made anew for each test, and destroyed only after the displays that are locals of the test
  // body.
  uitest::LobbyNetwork network;
};

TEST_F(HostDisplaysTest, TheHostSettingsStartWithTheirPresets) {
  Ref<DisplayHostSettings> host = new DisplayHostSettings();
  // Compared with the function's own result, because the name depends on the local player's name.
  EXPECT_EQ(Text(*host, 101), std::string(GetDefaultSessionName(GetLocalPlayerName()).Data()));
  EXPECT_EQ(Text(*host, 102), "");
  EXPECT_EQ(Text(*host, 103), "8");
  EXPECT_EQ(Text(*host, 105), "0");
  auto *kind = dynamic_cast<CListBoxContainer *>(host->GetCtrl(104));
  ASSERT_NE(kind, nullptr);
  ASSERT_EQ(kind->GetSize(), 2);
  EXPECT_EQ(std::string(kind->GetText(1).Data()), "Internet");
  EXPECT_EQ(kind->GetCurSel(), 0);
  EXPECT_TRUE(host->IsLAN());

  SetText(*host, 101, "Evening game");
  // The percent sign must come back as typed; text that went through a formatting call would not
  // survive unchanged.
  SetText(*host, 102, "pa%ss");
  EXPECT_EQ(std::string(host->GetSessionName().Data()), "Evening game");
  EXPECT_EQ(std::string(host->GetPassword().Data()), "pa%ss");
}

TEST_F(HostDisplaysTest, TheNumbersSaturateBeforeTheirRules) {
  Ref<DisplayHostSettings> host = new DisplayHostSettings();
  // Each text goes into both fields, because the getters differ in their fallback: a number that
  // is not positive gives 8 players but port 0. 99999999999 must stop at 2147483647; cut to 32
  // bits it would become 1215752191. Its negative stays negative after saturating and so takes the
  // fallback.
  struct Case {
    const char *text;
    int32_t players, port;
  } cases[] = {{"abc", 8, 0},         {"0", 8, 0},         {"12", 12, 12},          {"-5", 8, 0},
               {"2302", 2302, 2302}, {"99999999999", 2147483647, 2147483647}, {"-99999999999", 8, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    SetText(*host, 103, c.text);
    SetText(*host, 105, c.text);
    EXPECT_EQ(host->GetMaxPlayers(), c.players);
    EXPECT_EQ(host->GetPort(), c.port);
  }
}

TEST_F(HostDisplaysTest, TheKindListTellsALanSessionIgnoringCase) {
  Ref<DisplayHostSettings> host = new DisplayHostSettings();
  auto *kind = dynamic_cast<CListBoxContainer *>(host->GetCtrl(104));
  kind->SetCurSel(1, true);
  EXPECT_FALSE(host->IsLAN());
  // The new row differs from the preset "LAN" in case only, and inserting it at 0 moves the
  // presets down to rows 1 and 2.
  kind->InsertString(0, RString("lan"));
  kind->SetCurSel(0, true);
  EXPECT_TRUE(host->IsLAN());
}

TEST_F(HostDisplaysTest, TheDedicatedServerIsARootDisplayThatOpensThePlayers) {
  Ref<AbstractOptionsUI> made = CreateDedicatedServerDisplay();
  // The factory returns the base type, so the cast is what proves which display was made.
  auto *server = dynamic_cast<DisplayDedicatedServer *>(made.GetRef());
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetIDD(), 51);
  server->OnButtonClicked(102);
  auto *players = dynamic_cast<DisplayMPPlayers *>(server->GetChild());
  ASSERT_NE(players, nullptr);
  EXPECT_EQ(players->GetIDD(), 52);
  server->OnButtonClicked(105);
  EXPECT_EQ(server->GetExitCode(), -1) << "other buttons do nothing";
  server->OnSimulate(nullptr);
  EXPECT_EQ(server->GetExitCode(), -1);
}

TEST_F(HostDisplaysTest, EndingTheServerAsksOnlyWhilePlayersAreThere) {
  // A session alone is not enough for the question: with no identities the server closes at once,
  // whether or not there is a session.
  for (bool session : {false, true}) {
    network.session = session;
    Ref<DisplayDedicatedServer> server = new DisplayDedicatedServer();
    server->OnButtonClicked(2);
    EXPECT_EQ(server->GetExitCode(), 2) << "no identities";
    EXPECT_EQ(Box(*server), nullptr);
  }
  // The last pass of the loop left network.session true, so from here there is a session with one
  // player in it.
  network.AddPlayer(3, "Ann", 3);
  Ref<DisplayDedicatedServer> server = new DisplayDedicatedServer();
  server->OnButtonClicked(2);
  EXPECT_EQ(server->GetExitCode(), -1);
  ASSERT_NE(Box(*server), nullptr);
  EXPECT_EQ(Box(*server)->GetIDD(), 228);
  EXPECT_EQ(std::string(Box(*server)->text.Data()), "End it?");
  EXPECT_EQ(Button(*Box(*server), 1), "Yes/" + std::to_string(0x50000));
  EXPECT_EQ(Button(*Box(*server), 2), "No/" + std::to_string(0x50001));
  uitest::AnswerMsgBox(*server, 2);
  EXPECT_EQ(server->GetExitCode(), -1) << "No keeps the server";
  // After a No the same button must ask again, so this click opens a second box for the next
  // answer.
  server->OnButtonClicked(2);
  uitest::AnswerMsgBox(*server, 1);
  EXPECT_EQ(server->GetExitCode(), 2);
}

TEST_F(HostDisplaysTest, TheServersChildAnswersByItsExitCode) {
  // Gives a player screen the id 118, closes it with the code under test and lets SimulateHUD
  // deliver the close to the server. The local reference keeps the child alive while the server
  // lets go of it.
  const auto closeChild = [](DisplayDedicatedServer &server, int32_t exitCode) {
    Ref<Display> child = new DisplayMPPlayers();
    child->SetIDD(118);
    server.SetChild(child);
    child->Exit(exitCode);
    server.SimulateHUD(nullptr);
    EXPECT_EQ(server.GetChild(), nullptr);
  };
  Ref<DisplayDedicatedServer> ended = new DisplayDedicatedServer();
  // Code 1 ends the server without a question, while 2 asks about the conditions and 3 only
  // reports that there is no session.
  closeChild(*ended, 1);
  EXPECT_EQ(ended->GetExitCode(), 2);

  Ref<DisplayDedicatedServer> conditions = new DisplayDedicatedServer();
  closeChild(*conditions, 2);
  ASSERT_NE(Box(*conditions), nullptr);
  EXPECT_EQ(Box(*conditions)->GetIDD(), 229);
  EXPECT_EQ(std::string(Box(*conditions)->text.Data()), "Conditions");
  EXPECT_EQ(Button(*Box(*conditions), 1), "Play/" + std::to_string(0x50000));
  EXPECT_EQ(Button(*Box(*conditions), 2), "Back/" + std::to_string(0x50001));
  uitest::AnswerMsgBox(*conditions, 1);
  EXPECT_EQ(conditions->GetExitCode(), 2);

  Ref<DisplayDedicatedServer> noSession = new DisplayDedicatedServer();
  closeChild(*noSession, 3);
  ASSERT_NE(Box(*noSession), nullptr);
  EXPECT_EQ(std::string(Box(*noSession)->text.Data()), "No session");
  EXPECT_EQ(Box(*noSession)->flags, 1) << "OK only";
  EXPECT_EQ(noSession->GetExitCode(), -1);
}

TEST_F(HostDisplaysTest, TheServerSlidersKeepTheSecondCountBelowThePlayers) {
  Ref<DisplayDedicatedServerSettings> settings = new DisplayDedicatedServerSettings();
  CSliderContainer *players = GetSliderContainer(settings->GetCtrl(101));
  CSliderContainer *second = GetSliderContainer(settings->GetCtrl(104));
  ASSERT_NE(players, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(players->GetMinimum(), 1);
  EXPECT_EQ(players->GetMaximum(), 64);
  EXPECT_EQ(players->GetThumbPos(), 8);
  EXPECT_EQ(second->GetMinimum(), 0);
  EXPECT_EQ(second->GetMaximum(), 64);
  EXPECT_EQ(second->GetThumbPos(), 0);

  // The second count is put above the players, 20 against 10, and one OnSimulate brings it down to
  // 10. At 4 it is already below and must not be pulled up to the players' count.
  second->SetThumbPos(20);
  players->SetThumbPos(10);
  settings->OnSimulate(nullptr);
  EXPECT_EQ(second->GetThumbPos(), 10);
  second->SetThumbPos(4);
  settings->OnSimulate(nullptr);
  EXPECT_EQ(second->GetThumbPos(), 4) << "below the players it stays";
}

TEST_F(HostDisplaysTest, OKWithMorePlayersThanTheLimitWarns) {
  Ref<DisplayDedicatedServerSettings> settings = new DisplayDedicatedServerSettings();
  CSliderContainer *players = GetSliderContainer(settings->GetCtrl(101));
  // The preset of 8 players is the limit itself, so OK raises no question; the warning needs more
  // than 8.
  settings->OnButtonClicked(1);
  EXPECT_EQ(Box(*settings), nullptr) << "8 is within the limit";
  EXPECT_EQ(settings->GetExitCode(), -1);

  players->SetThumbPos(10);
  settings->OnButtonClicked(1);
  ASSERT_NE(Box(*settings), nullptr);
  EXPECT_EQ(Box(*settings)->GetIDD(), 243);
  // The number in the text is the limit, 8, and not the 10 that was chosen.
  EXPECT_EQ(std::string(Box(*settings)->text.Data()), "More than 8 players?");
  EXPECT_EQ(Button(*Box(*settings), 1), "Yes/" + std::to_string(0x50000));
  uitest::AnswerMsgBox(*settings, 1);
  EXPECT_EQ(settings->GetExitCode(), -1) << "the answers do nothing";
  settings->OnButtonClicked(2);
  EXPECT_EQ(settings->GetExitCode(), 2);
}

} // namespace
