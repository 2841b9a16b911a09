// The session browser display: the session list's rows as drawn, the
// details panel, the filter summary, the sort indicators, the port label,
// joining, hosting and the search restarts, against a network manager that
// answers four sessions and records what it is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "Es/Platform/sysSync.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/displayServer.hpp"
#include "lib/Ui/sessionBrowser.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

using uitest::SessionEditClass;

// Records the searches, joins and hosts; the joins answer nothing that
// opens a lobby or a message box.
class BrowserNetwork : public uitest::LobbyNetwork {
public:
  // Each search becomes one string, such as ":2302 start" for a local search, where the address is
  // empty. A null address is recorded the same way as an empty one.
  bool Init(const RString &address, int32_t port, bool startSearch) override {
    searches.push_back(std::string(address.Data() ? address.Data() : "") + ":" + std::to_string(port) +
                       (startSearch ? " start" : ""));
    return initAnswer;
  }
  void EndSession() override { ++ends; }
  bool HasServer() const override { return server; }
  // The record holds kind, address and password with a space between each, so a join without a
  // password ends in a space, as in "2 A ".
  int32_t JoinSession(int32_t kind, const RString &address, const RString &password) override {
    joins.push_back(std::to_string(kind) + " " + (address.Data() ? address.Data() : "") + " " +
                    (password.Data() ? password.Data() : ""));
    return 99;
  }
  // The record lists the arguments in their order, with "lan" or "net" for the flag and the
  // configuration in quotes. An empty password leaves two spaces in a row, as in "2 Game  6 lan
  // 2320 0 '' 0".
  bool CreateSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers, bool lan,
                     int32_t port, int32_t flags, const RString &configuration, int32_t parameter) override {
    hosts.push_back(std::to_string(kind) + " " + name.Data() + " " + (password.Data() ? password.Data() : "") + " " +
                    std::to_string(maxPlayers) + (lan ? " lan " : " net ") + std::to_string(port) + " " +
                    std::to_string(flags) + " '" + (configuration.Data() ? configuration.Data() : "") + "' " +
                    std::to_string(parameter));
    // HasServer changes its answer only now, so a test can choose in advance whether a successful
    // host request leaves a server behind. That answer decides whether the browser opens the
    // server lobby.
    server = serverAfterCreate;
    return true;
  }
  std::vector<std::string> searches, joins, hosts;
  bool initAnswer = true;
  bool server = false, serverAfterCreate = false;
  int ends = 0;
};

// The control starts with an empty text, so whatever a test later reads from it was put there by
// the display.
std::string Static(int idc, int style = 0) {
  return "class C" + std::to_string(idc) + " { type = 0; style = " + std::to_string(style) +
         "; idc = " + std::to_string(idc) + "; x = 0.7; y = 0.1; w = 0.2; h = 0.03; text = \"\"; };";
}

// The parameters let a test replace the list by a control of another type or vary its column
// widths. The default names seven widths although the list takes six, and the seventh must have no
// effect on the rows.
std::string BrowserConfig(const std::string &listType = "5",
                          const std::string &columns = "{0.3, 0.1, 0.2, 0.15, 0.1, 0.1, 0.5}") {
  std::string controls =
      "class List { idc = 102; type = " + listType +
      "; style = 0; x = 0.1; y = 0.1; w = 0.6; h = 0.5; font = \"f\"; sizeEx = 0.03; rowHeight = 0.04;"
      " colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 0, 1}; autoScrollSpeed = -1; autoScrollDelay = 5;"
      " autoScrollRewind = 0; maxHistoryDelay = 1; password = \"ipass\"; version = \"iver\"; none = \"inone\";"
      " star = \"istar\"; columns[] = " + columns + ";"
      " colorPingUnknown[] = {0.5, 0.5, 0.5, 1}; colorPingGood[] = {0, 1, 0, 1}; colorPingPoor[] = {1, 1, 0, 1};"
      " colorPingBad[] = {1, 0, 0, 1}; };"
      "class Progress { idc = 121; type = 8; style = 0; x = 0; y = 0.9; w = 0.5; h = 0.02; colorBar[] = {1, 1, 1, 1};"
      " colorFrame[] = {1, 1, 1, 1}; texture = \"\"; };";
  // Buttons such as 103, 104, 112 and 120 have no control here. The tests press them by passing
  // their numbers to OnButtonClicked, so the display must act on the number alone.
  for (int idc : {101, 105, 108, 110, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 138, 139, 142, 144, 145, 146, 147,
                  148, 149, 152})
    controls += Static(idc);
  // These controls get the picture style because the tests read a texture from them instead of a
  // text: the session's icon, the filter's icons and the sort indicators.
  for (int idc : {143, 150, 151, 154, 111, 140, 113, 115, 117, 119}) controls += Static(idc, 48);
  return std::string(uitest::SessionMsgBoxClass) +
         "class RscDisplayMultiplayer { idd = 8; sortUp = \"pup\"; sortDown = \"pdown\"; showPassworded = \"fsp\";"
         " hidePassworded = \"fhp\"; showBattlEye = \"fsb\"; showNoBattlEye = \"fsnb\"; hideBattlEye = \"fhb\";"
         " showFull = \"fsf\"; hideFull = \"fhf\"; colorPingUnknown[] = {0.5, 0.5, 0.5, 1};"
         " colorPingGood[] = {0, 1, 0, 1}; colorPingPoor[] = {1, 1, 0, 1}; colorPingBad[] = {1, 0, 0, 1};"
         " colorVersionGood[] = {0, 0, 1, 1}; colorVersionBad[] = {1, 0, 0, 1};"
         " class controls { " +
         controls +
         " }; };\n"
         "class Anim106 { idc = 106; type = 83; animSpeed = 1; };\n"
         "class CfgMPGameTypes { class CTF { name = \"Capture\"; shortcut = \"CTF\"; };"
         " class Unknown { name = \"Other\"; shortcut = \"?type\"; }; };\n"
         "class CfgWorlds { class Isle { description = \"Green isle\"; }; };\n" +
         uitest::SessionDisplayClass("RscDisplayIPAddress", 19,
                                     SessionEditClass("Address", 101) + SessionEditClass("Port", 102)) +
         uitest::SessionDisplayClass("RscDisplayPort", 69, SessionEditClass("Port", 101)) +
         uitest::SessionDisplayClass("RscDisplayPassword", 64, SessionEditClass("Password", 101)) +
         uitest::SessionDisplayClass("RscDisplayFilter", 71, SessionEditClass("Name", 101)) +
         uitest::SessionDisplayClass("RscDisplayHostSettings", 132,
                                     SessionEditClass("Name", 101) + SessionEditClass("Password", 102) +
                                         SessionEditClass("Players", 103) + SessionEditClass("Port", 105));
}

// The last time of -1 keeps a session from ageing: the row test expects its rows at full alpha. A
// test of the fading has to set a real tick count itself.
SessionInfo Session(const char *address, const char *name, int32_t ping) {
  SessionInfo session;
  session._address = RString(address), session._name = RString(name), session._ping = ping;
  session._lastTime = -1;
  return session;
}

// SetUp prepares the strings, the configuration and four sessions, but no browser. A test can
// still change the sessions, the profile or the default port, and then calls Open, whose
// constructor already reads the settings, starts the search and fills the list.
class SessionBrowserDisplay : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings("STR_HOST_SESSION,Host a session\nSTR_SESSION_PLAY,Playing\nSTR_SESSION_WAIT,Waiting\n"
            "STR_MULTI_TITLE_LAN,Local sessions on port %d\nSTR_MULTI_TITLE_REMOTE,Sessions at %s port %d\n"
            "STR_SESSIONS_SOURCE,Source: %s\nSTR_MULTI_LAN,Local network\n"
            "STR_SESSION_VERSION,Version %.2f\nSTR_SESSION_REQUIRED,Requires %.2f\nSTR_TIME_LEFT,%d min left\n"
            "STR_DISP_PORT_BUTTON,Port %d\n");
    Config(BrowserConfig());
    // The four sessions differ in what the list must tell apart: A is complete and has a good
    // ping, B has a password and no known ping, C needs another version, and D has a mismatched
    // mod. C and D count as version problems and sort behind the others.
    SessionInfo a = Session("A", "Alpha", 12);
    a._numPlayers = 5, a._maxPlayers = 10, a._gameState = 7, a._gameType = RString("CTF"), a._mission = RString("m");
    SessionInfo b = Session("B", "bravo", -1);
    b._numPlayers = 3, b._password = true;
    SessionInfo c = Session("C", "Charlie", 300);
    c._badRequiredVersion = true, c._gameState = 7;
    SessionInfo d = Session("D", "delta", 99);
    d._badMod = true, d._gameState = 3;
    sessions = {a, b, c, d};
  }
  // The network's answer must be in place before the browser is constructed, because the
  // constructor fills the list from it. Each call replaces the browser held by the fixture, so a
  // reference from an earlier call must not be used after the next one.
  DisplayMultiplayer &Open(bool found = true) {
    network.found.Clear();
    if (found)
      for (const SessionInfo &session : sessions) network.found.Add(session);
    browser = new DisplayMultiplayer(nullptr);
    return *browser;
  }
  // The cast gives null both when the control is absent and when it is of another type, which the
  // test with a different list type checks for.
  C2DSessions *List() const { return dynamic_cast<C2DSessions *>(browser->GetCtrl(102)); }
  // Selects the row of the session at the address.
  void Select(const char *address) const {
    // The loop stops one row short because the last row is the one for hosting and belongs to no
    // session. Going by address keeps the tests independent of the current sort order.
    for (int row = 0; row + 1 < List()->GetSize(); ++row)
      if (std::string(List()->GetKey(row).Data()) == address) return List()->SetCurSel(row);
    ADD_FAILURE() << "no row " << address;
  }
  CStatic *Picture(int idc) const { return dynamic_cast<CStatic *>(browser->GetCtrl(idc)); }
  bool Shown(int idc) const { return browser->GetCtrl(idc) && browser->GetCtrl(idc)->IsVisible(); }
  std::string Text(int idc) const { return SessionDisplayTest::Text(*browser, idc); }
  uint32_t TextColor(int idc) const { return TextOf(*browser, idc)->GetTextColor().Value(); }
  // The texts a row draws, in order, with their left edges and colours.
  std::vector<uitest::RecordingViewport::Call> DrawRow(int row) {
    // The recorded calls are cleared first, so that only this row's drawing remains afterwards.
    // RowIcon depends on that when it searches the same list for the row's picture.
    viewport.calls.clear();
    const Control::Rect &at = List()->GetPosition();
    List()->DrawItem(&viewport, 1.0f, row, false, at.y, at);
    std::vector<uitest::RecordingViewport::Call> texts;
    for (const auto &call : viewport.calls)
      if (call.kind == uitest::RecordingViewport::Text) texts.push_back(call);
    return texts;
  }
  std::vector<std::string> RowTexts(int row) {
    std::vector<std::string> texts;
    for (const auto &call : DrawRow(row)) texts.push_back(call.text);
    return texts;
  }
  Texture *RowIcon(int row) {
    DrawRow(row);
    // The first picture call with a texture is taken as the icon; calls without a texture are
    // passed over.
    for (const auto &call : viewport.calls)
      if (call.kind == uitest::RecordingViewport::Picture && call.texture) return call.texture;
    return nullptr;
  }

  BrowserNetwork network;
  std::vector<SessionInfo> sessions;
  Ref<DisplayMultiplayer> browser;
};

TEST_F(SessionBrowserDisplay, AnEmptySearchShowsTheSelectedHostRowAndHostsOnADoubleClick) {
  NamedTexture("inone");
  DisplayMultiplayer &d = Open(false);
  EXPECT_EQ(network.searches, std::vector<std::string>{":0 start"}) << "the search starts locally";
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(d.GetSessionList(), static_cast<CSessionsContainer *>(List()));
  EXPECT_EQ(List()->GetSize(), 1);
  EXPECT_EQ(List()->GetCurSel(), 0);
  EXPECT_EQ(RowTexts(0), std::vector<std::string>{"Host a session"});
  EXPECT_FALSE(Shown(105)) << "no join without a session";
  for (int idc : {129, 131, 133, 135, 142, 146, 147, 148}) EXPECT_EQ(Text(idc), "") << idc;
  EXPECT_EQ(TextColor(142), 0xFF808080u) << "the unknown ping colour";
  for (int idc : {146, 147, 148}) EXPECT_EQ(TextColor(idc), 0xFF0000FFu) << "the good version colour";
  EXPECT_EQ(Picture(143)->GetPicture(), NamedTexture("inone"));
  // No source for the default port is set in this test, so the port is 0 and the search above was
  // recorded as ":0 start".
  EXPECT_EQ(Text(108), "Port 0");
  EXPECT_TRUE(d.IsUserSelected()) << "the refresh's own selection counts";
  // The selected row is the host row, so the double click opens the host settings instead of
  // joining.
  d.OnLBDblClick(102, 0);
  EXPECT_NE(dynamic_cast<DisplayHostSettings *>(d.GetChild()), nullptr);
}

TEST_F(SessionBrowserDisplay, RowsDrawTheirCellsAndIcons) {
  Texture *none = NamedTexture("inone"), *password = NamedTexture("ipass"), *version = NamedTexture("iver");
  sessions[3]._gameType = RString("nosuch");
  struct Case {
    int row;
    std::vector<std::string> cells;
    Texture *icon;
  };
  // Empty cells draw no text at all, so a row's texts move up: B has no game type, mission or
  // state, which makes its ping the third text instead of the sixth. Without a maximum the player
  // count stands alone, "3" instead of "5/10".
  const Case cases[] = {
      {0, {"Alpha", "CTF", "m", "Playing", "5/10", "12"}, none},
      {1, {"bravo", "3", "?"}, password},           // an empty game type draws nothing
      {2, {"Charlie", "1", "300"}, version},         // a version problem hides the state
      {3, {"delta", "?type", "Waiting", "0", "99"}, version}, // a mod problem alone shows it
      {4, {"Host a session"}, none},
  };
  sessions[2]._numPlayers = 1;
  Open();
  browser->OnButtonClicked(112); // by name: A, B, then the mismatched C, D
  for (const Case &c : cases) {
    EXPECT_EQ(RowTexts(c.row), c.cells) << c.row;
    EXPECT_EQ(RowIcon(c.row), c.icon) << c.row;
  }
  // The icon is as wide as its aspect at the row's height (0.04 x 600/800);
  // the cells follow it, each "columns" x the rest of the row wide, and
  // their texts start 0.008 right of the cells' left edges.
  const float left = 0.1f + 0.03f, W = 0.6f - 0.03f;
  // Each start is the sum of the widths before it: 0.3, then 0.3 + 0.1 = 0.4, then 0.4 + 0.2 =
  // 0.6. The second text therefore begins at 0.13 + 0.3 x 0.57 + 0.008 = 0.309. Session A fills
  // all six cells, so here the index of a text is also its column.
  const float starts[] = {0, 0.3f, 0.4f, 0.6f, 0.75f, 0.85f};
  const std::vector<uitest::RecordingViewport::Call> row = DrawRow(0);
  ASSERT_EQ(row.size(), 6u);
  for (size_t i = 0; i < row.size(); ++i) EXPECT_NEAR(row[i].from.x, left + starts[i] * W + 0.008f, 1e-4f) << i;
  EXPECT_EQ(row[0].c0.Value(), 0xFFFFFFFFu);
  EXPECT_EQ(row[5].c0.Value(), 0xFF00FF00u) << "the good ping colour";
  EXPECT_EQ(DrawRow(1)[2].c0.Value(), 0xFF808080u) << "the unknown ping colour";
  EXPECT_EQ(DrawRow(2)[2].c0.Value(), 0xFFFF0000u) << "the bad ping colour";
}

TEST_F(SessionBrowserDisplay, RowsNoLongerHeardOfFadeToNothing) {
  Open();
  browser->OnButtonClicked(112); // A first
  struct Case {
    uint32_t age;
    uint32_t alpha;
  };
  // A session unheard of for 12.5 s is drawn at half alpha, and at 15 s it has vanished. The age
  // of 20 s makes sure that the alpha stays at 0 instead of going negative and wrapping round to a
  // visible value.
  for (const Case &c : {Case{12500, 127}, Case{15000, 0}, Case{20000, 0}}) {
    // The time is stamped on the network's record, and UpdateSessions carries it into the list.
    // The tolerance of 3 steps in the comparison below leaves room for the clock to advance
    // between the stamp and the drawing.
    network.found[0]._lastTime = static_cast<int32_t>(Platform::TickCount() - c.age);
    browser->UpdateSessions();
    const auto row = DrawRow(0);
    ASSERT_EQ(row.size(), 6u);
    for (const auto &call : row) EXPECT_NEAR(double(call.c0.Value() >> 24), double(c.alpha), 3.0) << c.age;
  }
}

TEST_F(SessionBrowserDisplay, ThePanelShowsTheSelectedSession) {
  SessionInfo e = Session("E", "Echo", 150);
  // The versions are whole hundredths, so 102 is shown as 1.02 and 103 as 1.03. Only the required
  // version is marked bad, which is why its text is red while the actual version stays blue.
  e._platform = RString("w"), e._language = 0x10000 | 9, e._actualVersion = 102, e._requiredVersion = 103;
  e._badRequiredVersion = true, e._mod = RString("@x"), e._badMod = true, e._island = RString("Isle");
  e._mission = RString("m"), e._timeLeft = 5, e._infoText = RString("info"), e._gameType = RString("none");
  e._difficulty = 7, e._gameState = 7, e._numPlayers = 2;
  sessions = {e};
  NamedTexture("iver");
  Open();
  ASSERT_EQ(List()->GetCurSel(), 0);
  struct Case {
    int idc;
    const char *text;
  };
  // The unknown game type falls back to the configuration's Unknown class. The panel shows that
  // class's name, "Other", where a list row shows its shortcut, "?type". The island is likewise
  // shown by its description from CfgWorlds and not by its class name.
  const Case cases[] = {{129, "Echo"}, {130, "Other"},      {131, "m"},         {133, ""},
                        {135, "2"},    {142, "150"},        {144, "Windows"},   {139, "English"},
                        {145, "info"}, {146, "Version 1.02"}, {147, "Requires 1.03"}, {148, "@x"},
                        {132, "Green isle"}, {138, ""},      {134, "5 min left"}, {149, ""}};
  for (const Case &c : cases) EXPECT_EQ(Text(c.idc), c.text) << c.idc;
  EXPECT_TRUE(Shown(105));
  EXPECT_EQ(Picture(143)->GetPicture(), NamedTexture("iver"));
  EXPECT_EQ(TextColor(142), 0xFFFFFF00u) << "the poor ping colour";
  EXPECT_EQ(TextColor(146), 0xFF0000FFu);
  EXPECT_EQ(TextColor(147), 0xFFFF0000u);
  EXPECT_EQ(TextColor(148), 0xFFFF0000u);
  // A dedicated host on an unknown platform; no time left without one.
  network.found[0]._platform = RString("Q"), network.found[0]._dedicated = true, network.found[0]._timeLeft = 0;
  // The frame step must read the network's record again and refill the panel, although neither the
  // selection nor the list has changed.
  browser->OnSimulate(nullptr);
  // An unknown platform contributes no text, so only the suffix for a dedicated host remains, with
  // its leading space.
  EXPECT_EQ(Text(144), " DS");
  EXPECT_EQ(Text(134), "");
}

TEST_F(SessionBrowserDisplay, AnUnknownLanguageIsReportedOncePerBrowserThoughThePanelRefills) {
  sessions = {Session("E", "Echo", 10)};
  sessions[0]._language = 0x10000 | 0x7777;
  // The capture starts before the browser is opened, because the constructor already fills the
  // panel and may be where the one report is made.
  banktest::Lines lines;
  Open();
  // The panel is refilled in each of the 50 frames, so without a memory of what has been reported
  // the same line would appear again and again.
  for (int frame = 0; frame < 50; ++frame) browser->OnSimulate(nullptr);
  EXPECT_EQ(Text(139), "English");
  int reports = 0;
  // The reported number is the low 16 bits of the language: 0x7777 is 30583. The text shown for it
  // falls back to English.
  for (const std::string &line : lines.lines) reports += line == "report: Unsupported language: 30583";
  EXPECT_EQ(reports, 1);
}

TEST_F(SessionBrowserDisplay, TheFilterSummaryFollowsTheSavedFilter) {
  for (const char *picture : {"fsp", "fhp", "fsb", "fsnb", "fhb", "fsf", "fhf"}) NamedTexture(picture);
  struct Case {
    SessionFilter filter;
    std::vector<std::string> texts; // 125, 152, 126, 127, 128
    const char *passworded, *battlEye, *full;
  };
  const auto filter = [](const char *name, const char *type, const char *mission, int32_t ping, int32_t fewest,
                         int32_t most, bool full, bool passworded, int32_t battlEye) {
    SessionFilter f;
    f.serverName = RString(name), f.missionType = RString(type), f.missionName = RString(mission);
    f.maxPing = ping, f.minPlayers = fewest, f.maxPlayers = most, f.fullServers = full;
    f.passwordedServers = passworded, f.battleyeRequired = battlEye;
    return f;
  };
  // The player range appears as soon as one bound is not 0, and the other is then printed as it
  // is, giving "4..0" or "0..6". A ping limit of 0 prints nothing. A BattlEye value outside 0 to
  // 2, such as 7, shows no picture.
  const Case cases[] = {
      {filter("", "", "", 0, 0, 0, true, true, 0), {"", "", "", "", ""}, "fsp", "fhb", "fsf"},
      {filter("", "", "", 0, 4, 0, true, true, 0), {"", "", "", "4..0", ""}, "fsp", "fhb", "fsf"},
      {filter("", "", "", 150, 0, 6, true, true, 0), {"", "", "", "0..6", "<150"}, "fsp", "fhb", "fsf"},
      {filter("abc", "CTF", "m1", 0, 0, 0, true, true, 0), {"(abc)", "(CTF)", "(m1)", "", ""}, "fsp", "fhb", "fsf"},
      {filter("", "nosuch", "", 0, 0, 0, true, true, 0), {"", "(?type)", "", "", ""}, "fsp", "fhb", "fsf"},
      {filter("", "", "", 0, 0, 0, false, false, 2), {"", "", "", "", ""}, "fhp", "fsnb", "fhf"},
      {filter("", "", "", 0, 0, 0, true, true, 1), {"", "", "", "", ""}, "fsp", "fsb", "fsf"},
      {filter("", "", "", 0, 0, 0, true, true, 7), {"", "", "", "", ""}, "fsp", nullptr, "fsf"},
  };
  for (const Case &c : cases) {
    const SessionFilter &f = c.filter;
    // The filter goes through the profile and not through a setter, so each case also covers the
    // reading done by the constructor. The profile has to be written before Open.
    WriteProfile("version = 2; browsingSource = \"Remote\"; class Filter { serverName = \"" +
                 std::string(f.serverName.Data()) + "\"; missionType = \"" + f.missionType.Data() +
                 "\"; missionName = \"" + f.missionName.Data() + "\"; maxPing = " + std::to_string(f.maxPing) +
                 "; minPlayers = " + std::to_string(f.minPlayers) + "; maxPlayers = " + std::to_string(f.maxPlayers) +
                 "; fullServers = " + (f.fullServers ? "1" : "0") + "; passwordedServers = " +
                 (f.passwordedServers ? "1" : "0") + "; battleyeRequired = " + std::to_string(f.battleyeRequired) +
                 "; };");
    Open();
    std::vector<std::string> texts;
    for (int idc : {125, 152, 126, 127, 128}) texts.push_back(Text(idc));
    EXPECT_EQ(texts, c.texts) << f.GetExpression().Data();
    EXPECT_EQ(Picture(150)->GetPicture(), NamedTexture(c.passworded)) << f.battleyeRequired;
    EXPECT_EQ(Picture(154)->GetPicture(), c.battlEye ? NamedTexture(c.battlEye) : nullptr) << f.battleyeRequired;
    EXPECT_EQ(Picture(151)->GetPicture(), NamedTexture(c.full)) << f.battleyeRequired;
  }
  EXPECT_EQ(browser->GetBrowsingSource(), BSLAN) << "a stored remote source is shown as the local network";
  // The filter display's OK takes its filter, saves it and shows it.
  browser->OnButtonClicked(124);
  auto *edit = dynamic_cast<DisplaySessionFilter *>(browser->GetChild());
  ASSERT_NE(edit, nullptr);
  SetText(*edit, 101, "xyz");
  // Ending the child comes first, because that is when it takes the texts of its edits into its
  // filter. The browser then collects that filter when it is told that the child closed with OK,
  // which is exit code 1.
  edit->OnDestroy();
  browser->OnChildDestroyed(71, 1);
  EXPECT_EQ(browser->GetChild(), nullptr);
  EXPECT_EQ(Text(125), "(xyz)");
  std::ifstream in(*user / "Alpha.cfg");
  const std::string profile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(profile.find("serverName=\"xyz\""), std::string::npos) << profile;
  EXPECT_NE(profile.find("browsingSource=\"LAN\""), std::string::npos) << profile;
}

TEST_F(SessionBrowserDisplay, ColumnButtonsSortAndMoveTheIndicator) {
  NamedTexture("pup"), NamedTexture("pdown");
  DisplayMultiplayer &d = Open();
  // All shown indicators are joined into one string, so the comparison with "119" fails both when
  // the right one is missing and when a second one is shown.
  const auto shownIcons = [&] {
    std::string shown;
    for (int idc : DisplayMultiplayer::SortIcons)
      if (Shown(idc)) shown += std::to_string(idc);
    return shown;
  };
  EXPECT_EQ(shownIcons(), "119");
  EXPECT_EQ(Picture(119)->GetPicture(), NamedTexture("pup"));
  Select("A");
  // Pressing the button of the column already sorted by reverses the direction; pressing another
  // column's button starts that column ascending, as the press of 112 below shows.
  d.OnButtonClicked(120);
  EXPECT_EQ(shownIcons(), "119");
  EXPECT_EQ(Picture(119)->GetPicture(), NamedTexture("pdown"));
  EXPECT_FALSE(d.IsSortAscending());
  const auto keys = [&] {
    std::string order;
    for (int row = 0; row + 1 < List()->GetSize(); ++row) order += List()->GetKey(row).Data();
    return order;
  };
  // Among the matching sessions A with ping 12 comes before B with -1, then C with 300 before D
  // with 99. Reversing the direction turns round the order inside both groups but does not bring
  // the version problems to the front.
  EXPECT_EQ(keys(), "ABCD") << "ping descending, version problems last";
  EXPECT_EQ(std::string(List()->GetKey(List()->GetCurSel()).Data()), "A");
  d.OnButtonClicked(112);
  EXPECT_EQ(d.GetSortColumn(), 0);
  EXPECT_TRUE(d.IsSortAscending());
  EXPECT_EQ(shownIcons(), "111");
  EXPECT_EQ(Picture(111)->GetPicture(), NamedTexture("pup"));
  EXPECT_EQ(keys(), "ABCD");
  d.OnButtonClicked(112);
  // The same grouping by name, descending: bravo before Alpha, then delta before Charlie.
  EXPECT_EQ(keys(), "BADC");
  EXPECT_EQ(List()->GetCurSel(), 1) << "A stays selected where it moved";
  // The refresh sorts again and keeps the selected session.
  d.OnSimulate(nullptr);
  EXPECT_EQ(keys(), "BADC");
  EXPECT_EQ(List()->GetCurSel(), 1);
}

TEST_F(SessionBrowserDisplay, PortsAndTheAddressDisplayRestartTheSearch) {
  WriteProfile("name = \"x\";");
  DisplayMultiplayer &d = Open();
  // The browser is on the local network at this point, so the port goes to the local search and
  // the remote port is left alone.
  d.SetPort(2302);
  EXPECT_EQ(d.GetLocalPort(), 2302);
  EXPECT_EQ(Text(108), "Port 2302");

  d.OnButtonClicked(103);
  ASSERT_NE(dynamic_cast<DisplayIPAddress *>(d.GetChild()), nullptr);
  SetText(*d.GetChild(), 101, "10.0.0.1");
  SetText(*d.GetChild(), 102, "0");
  // The number 19 is the address display's id and 1 is its OK. The browser reads the edits from
  // the child, then closes it and starts the search at the new address.
  d.OnChildDestroyed(19, 1);
  EXPECT_EQ(d.GetChild(), nullptr);
  EXPECT_EQ(network.searches.back(), "10.0.0.1:0 start");
  EXPECT_STREQ(d.GetRemoteAddress().Data(), "10.0.0.1");
  EXPECT_EQ(d.GetLocalPort(), 2302) << "the remote port is another";
  std::ifstream in(*user / "Alpha.cfg");
  const std::string profile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(profile.find("remoteIPAddress=\"10.0.0.1\""), std::string::npos) << profile;
  EXPECT_NE(profile.find("remotePort=0"), std::string::npos) << profile;

  d.OnButtonClicked(108);
  ASSERT_NE(dynamic_cast<DisplayPort *>(d.GetChild()), nullptr);
  SetText(*d.GetChild(), 101, "2400");
  // The port display changes the port of the source in use. That is the remote one now, so the
  // address is kept and the local port stays 2302, which the local search below shows.
  d.OnChildDestroyed(69, 1);
  EXPECT_EQ(network.searches.back(), "10.0.0.1:2400 start");
  EXPECT_EQ(d.GetRemotePort(), 2400);
  EXPECT_EQ(d.GetPort(), 2400);

  d.OnButtonClicked(103);
  SetText(*d.GetChild(), 101, "");
  d.OnChildDestroyed(19, 1);
  EXPECT_EQ(network.searches.back(), ":2302 start") << "an empty address searches locally";
  d.OnButtonClicked(103);
  SetText(*d.GetChild(), 101, "10.9.9.9");
  // Exit code 2 is Cancel. The typed address must not reach the search, so the last one recorded
  // is still the local search from before.
  d.OnChildDestroyed(19, 2);
  EXPECT_EQ(network.searches.back(), ":2302 start") << "Cancel changes nothing";
}

TEST_F(SessionBrowserDisplay, JoiningAsksAPasswordedSessionsPasswordAndHostingTakesTheSettings) {
  DisplayMultiplayer &d = Open();
  List()->SetCurSel(0);
  // Session A has no password and is joined at once with an empty one. Session B first opens the
  // password display, which keeps the address, and is joined only when that display closes with
  // OK.
  d.OnButtonClicked(105);
  List()->SetCurSel(1);
  d.OnLBDblClick(102, 1);
  auto *password = dynamic_cast<DisplayPassword *>(d.GetChild());
  ASSERT_NE(password, nullptr);
  EXPECT_STREQ(password->GetAddress().Data(), "B");
  SetText(*password, 101, "secret");
  d.OnChildDestroyed(64, 1);
  EXPECT_EQ(network.joins, (std::vector<std::string>{"2 A ", "2 B secret"}));
  // The host row joins nothing.
  List()->SetCurSel(4);
  d.OnButtonClicked(1);
  EXPECT_EQ(network.joins.size(), 2u);

  d.OnButtonClicked(104);
  ASSERT_NE(dynamic_cast<DisplayHostSettings *>(d.GetChild()), nullptr);
  SetText(*d.GetChild(), 101, "Game");
  SetText(*d.GetChild(), 102, "pw");
  SetText(*d.GetChild(), 103, "12");
  SetText(*d.GetChild(), 105, "2310");
  // The name, password, player count and port are read from the edits, and the game is hosted on
  // the local network. The network manager reports no server afterwards, so the browser is left
  // without a child.
  d.OnChildDestroyed(132, 1);
  EXPECT_EQ(network.hosts, std::vector<std::string>{"2 Game pw 12 lan 2310 0 '' 0"});
  EXPECT_EQ(d.GetChild(), nullptr) << "no server lobby without a server";
}

TEST_F(SessionBrowserDisplay, CancelWaitsForTheClosingAnimationAndTheProgressIsClamped) {
  DisplayMultiplayer &d = Open();
  ParamEntryPtr cls = Pars().FindEntry("Anim106");
  ASSERT_TRUE(cls);
  // The animation is added by hand under id 106, the id whose closing the browser waits for.
  // Cancel only starts the closing and remembers its exit code; the display itself ends when that
  // object reports that it has closed.
  Ref<ControlObjectContainerAnim> animation = new ControlObjectContainerAnim(&d, 106, *cls);
  d.AddObject(animation);
  d.OnButtonClicked(2);
  EXPECT_TRUE(animation->IsClosing());
  EXPECT_EQ(d.GetPendingExit(), 2);
  EXPECT_EQ(d.GetExitCode(), -1);
  // Another object's closing must not end the display. The exit code -1 means that it is still
  // open.
  d.OnCtrlClosed(999);
  EXPECT_EQ(d.GetExitCode(), -1);
  d.OnCtrlClosed(106);
  EXPECT_EQ(d.GetExitCode(), 2);

  auto *bar = dynamic_cast<CProgressBar *>(d.GetCtrl(121));
  ASSERT_NE(bar, nullptr);
  // Values outside 0 to 1 are cut to the nearer end, so 5 fills the bar and -1 empties it.
  for (const auto &[value, expected] : {std::pair{0.25f, 0.25f}, std::pair{5.0f, 1.0f}, std::pair{-1.0f, 0.0f}}) {
    d.SetProgress(value);
    EXPECT_EQ(bar->GetPos(), expected) << value;
  }
  // Without the animation Cancel ends at once.
  Open();
  browser->OnButtonClicked(2);
  EXPECT_EQ(browser->GetExitCode(), 2);
}

TEST_F(SessionBrowserDisplay, AListOfAnotherTypeIsReportedAndADoubleClickHosts) {
  // Type 0 makes control 102 a static text. The browser must refuse it as a session list and carry
  // on without one, so the calls below check that refreshing, joining and double clicking all cope
  // with a null list.
  Config(BrowserConfig("0"));
  banktest::Lines lines;
  DisplayMultiplayer &d = Open();
  EXPECT_EQ(d.GetSessionList(), nullptr);
  EXPECT_EQ(d.GetCtrl(102), nullptr);
  EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(), "report: Unsupported control type"), lines.lines.end());
  d.OnSimulate(nullptr);
  d.OnButtonClicked(105);
  EXPECT_TRUE(network.joins.empty());
  // Without a list no session can be looked up, so the row number does not matter and the double
  // click goes to hosting.
  d.OnLBDblClick(102, 3);
  EXPECT_NE(dynamic_cast<DisplayHostSettings *>(d.GetChild()), nullptr);
}

// ---- construction, source, settings and the closed children ----

int32_t TestDefaultPort() { return 2302; }

// GetDefaultPort answers 2302 while it lives.
class DefaultPortScope {
public:
  // The scope has to exist before the browser is opened, because the constructor asks for the
  // default port. The source it replaces is kept and put back at the end, so the setting does not
  // leak into the next test.
  DefaultPortScope() : _previous(SetDefaultPortSource(&TestDefaultPort)) {}
  ~DefaultPortScope() { (void)SetDefaultPortSource(_previous); }
  // A copy would put the previous source back a second time, possibly while another scope is in
  // force.
  DefaultPortScope(const DefaultPortScope &) = delete;
  DefaultPortScope &operator=(const DefaultPortScope &) = delete;

private:
  DefaultPortSource _previous;
};

// The nine members are joined in a fixed order: name, game type, mission, highest ping, fewest and
// most players, full, passworded, BattlEye. The defaults give "|||0|0|0|1|1|0", so a single
// comparison covers the whole filter.
std::string FilterMembers(const SessionFilter &f) {
  return std::string(f.serverName.Data() ? f.serverName.Data() : "") + "|" +
         (f.missionType.Data() ? f.missionType.Data() : "") + "|" + (f.missionName.Data() ? f.missionName.Data() : "") +
         "|" + std::to_string(f.maxPing) + "|" + std::to_string(f.minPlayers) + "|" + std::to_string(f.maxPlayers) +
         "|" + (f.fullServers ? "1" : "0") + "|" + (f.passwordedServers ? "1" : "0") + "|" +
         std::to_string(f.battleyeRequired);
}

class SessionBrowserSettings : public SessionBrowserDisplay {
protected:
  std::string Profile() const {
    // The file is read in binary so that its bytes come back unchanged, which the tests comparing
    // the whole profile need. A missing file gives an empty string.
    std::ifstream in(*user / "Alpha.cfg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool ProfileHas(const std::string &text) const { return Profile().find(text) != std::string::npos; }
};

TEST_F(SessionBrowserSettings, ConstructionTakesTheDefaultsAndSearchesTheLocalNetworkOnTheDefaultPort) {
  NamedTexture("pup");
  DefaultPortScope port;
  DisplayMultiplayer &d = Open();
  EXPECT_EQ(FilterMembers(d.GetFilter()), "|||0|0|0|1|1|0");
  EXPECT_EQ(d.GetLocalPort(), 2302);
  EXPECT_EQ(d.GetRemotePort(), 2302);
  // Column 5 is the ping, the last of the six columns, and 119 is its indicator.
  EXPECT_EQ(d.GetSortColumn(), 5);
  EXPECT_TRUE(d.IsSortAscending());
  EXPECT_EQ(Picture(119)->GetPicture(), NamedTexture("pup"));
  EXPECT_EQ(Text(101), "Local sessions on port 2302");
  EXPECT_EQ(Text(108), "Port 2302");
  EXPECT_EQ(network.searches, std::vector<std::string>{":2302 start"});
}

TEST_F(SessionBrowserSettings, AStoredRemoteSourceStartsOnTheLocalNetworkAndTheSourceFollowsTheAddress) {
  WriteProfile("version = 2; browsingSource = \"Remote\";");
  DisplayMultiplayer &d = Open();
  EXPECT_EQ(d.GetBrowsingSource(), BSLAN);
  // The stored source is already rewritten by opening the browser, before anything has been
  // pressed.
  EXPECT_TRUE(ProfileHas("browsingSource=\"LAN\"")) << Profile();
  for (int idc : {110, 121, 123, 124}) EXPECT_FALSE(Shown(idc)) << idc;
  EXPECT_EQ(Text(122), "Source: Local network");

  // The visibility of both controls is turned round by hand first, so the checks below can pass
  // only if changing the address really sets it again.
  browser->GetCtrl(108)->ShowCtrl(false);
  browser->GetCtrl(123)->ShowCtrl(true);
  d.SetServerAddress(RString("10.0.0.1"), 2303);
  EXPECT_EQ(d.GetBrowsingSource(), BSRemote);
  EXPECT_TRUE(Shown(108));
  EXPECT_FALSE(Shown(123));
  EXPECT_EQ(Text(101), "Sessions at 10.0.0.1 port 2303");
  EXPECT_EQ(Text(122), "Source: 10.0.0.1");
  EXPECT_EQ(network.searches.back(), "10.0.0.1:2303 start");
  EXPECT_EQ(d.GetRemotePort(), 2303);
  EXPECT_EQ(d.GetLocalPort(), 0);
  EXPECT_TRUE(ProfileHas("browsingSource=\"Remote\"")) << Profile();

  const size_t searches = network.searches.size();
  d.OnButtonClicked(123);
  EXPECT_EQ(network.searches.size(), searches) << "refresh changes nothing";
  EXPECT_EQ(d.GetBrowsingSource(), BSRemote);
  // The port is set while the source is remote, so it must change the remote port only. Going back
  // to the local network then searches at port 0, not at 2310.
  d.SetPort(2310);
  d.OnButtonClicked(122);
  EXPECT_EQ(network.searches.back(), ":0 start") << "back to the local network at the LAN port";
  EXPECT_EQ(d.GetBrowsingSource(), BSLAN);
  EXPECT_EQ(Text(101), "Local sessions on port 0");
}

TEST_F(SessionBrowserSettings, ASearchThatCannotStartIsReportedAndTheBrowserStays) {
  DisplayMultiplayer &d = Open();
  // The answer changes only after the browser is open, so the first search succeeds and the
  // failure belongs to the change of address. The title and the source still move to the new
  // address, and the display does not end.
  network.initAnswer = false;
  banktest::Lines lines;
  d.SetServerAddress(RString("10.0.0.1"), 2303);
  EXPECT_TRUE(lines.Has("report: lib/Ui/sessionBrowser.cpp(812) : Network")) << testing::PrintToString(lines.lines);
  EXPECT_EQ(Text(101), "Sessions at 10.0.0.1 port 2303");
  EXPECT_EQ(d.GetBrowsingSource(), BSRemote);
  EXPECT_EQ(d.GetExitCode(), -1);
}

TEST_F(SessionBrowserSettings, TheFilterIsSavedAtVersionTwoAndReadBackEqual) {
  struct Case {
    const char *profile, *loaded;
  };
  // In the third case the highest ping is missing, so the six members from there on keep their
  // defaults. The profile's 0 for passworded sessions still loads as 1, which shows that the
  // reading really stopped.
  const Case cases[] = {
      {"version = 2; class Filter { serverName = \"srv\"; missionType = \"CTF\"; missionName = \"m\"; maxPing = 150;"
       " minPlayers = 2; maxPlayers = 10; fullServers = 0; passwordedServers = 1; battleyeRequired = 1; };",
       "srv|CTF|m|150|2|10|0|1|1"},
      // A first-version profile has no game type.
      {"version = 1; class Filter { serverName = \"srv\"; missionType = \"CTF\"; missionName = \"m\"; maxPing = 150;"
       " minPlayers = 2; maxPlayers = 10; fullServers = 0; passwordedServers = 1; battleyeRequired = 1; };",
       "srv||m|150|2|10|0|1|1"},
      // The entry that is missing stops the read: what follows keeps its
      // default.
      {"version = 2; class Filter { serverName = \"srv\"; missionType = \"CTF\"; missionName = \"m\";"
       " minPlayers = 2; maxPlayers = 10; fullServers = 0; passwordedServers = 0; battleyeRequired = 1; };",
       "srv|CTF|m|0|0|0|1|1|0"},
      {"version = 2; name = \"x\";", "|||0|0|0|1|1|0"},
  };
  for (const Case &c : cases) {
    WriteProfile(c.profile);
    Open();
    EXPECT_EQ(FilterMembers(browser->GetFilter()), c.loaded) << c.profile;
    // The browser saved its source and filter at construction; a second
    // browser reads the same filter from that.
    EXPECT_TRUE(ProfileHas("version=2")) << Profile();
    EXPECT_TRUE(ProfileHas("class Filter")) << Profile();
    // The second browser no longer reads the text of the case but what the first one saved. Equal
    // filters therefore show that writing and reading agree, also for the first-version profile
    // that was saved again as version 2.
    Open();
    EXPECT_EQ(FilterMembers(browser->GetFilter()), c.loaded) << Profile();
  }
}

TEST_F(SessionBrowserSettings, WithoutAPlayerNothingIsReadOrWritten) {
  const std::string stored =
      "version = 2; browsingSource = \"Remote\"; class Filter { serverName = \"srv\"; missionType = \"\";"
      " missionName = \"\"; maxPing = 0; minPlayers = 0; maxPlayers = 0; fullServers = 1; passwordedServers = 1;"
      " battleyeRequired = 0; };";
  WriteProfile(stored);
  // The profile is stored first and the player name cleared afterwards. The stored filter has the
  // name "srv", so an empty filter in the browser proves that the file was not read, and the final
  // comparison that it was not written.
  SetPlayerName(RString());
  DisplayMultiplayer &d = Open();
  EXPECT_EQ(FilterMembers(d.GetFilter()), "|||0|0|0|1|1|0");
  d.SetServerAddress(RString("10.0.0.1"), 2303);
  d.SaveSettings();
  EXPECT_EQ(Profile(), stored);
}

TEST_F(SessionBrowserSettings, AProfileThatDoesNotReadIsNeverOverwritten) {
  // The text ends in the middle of the filter class and cannot be parsed. Opening, saving and
  // taking a new address would each write the settings, and none of them may replace a file whose
  // contents could not be loaded.
  const std::string broken = "version = 2; class Filter { serverName = ";
  WriteProfile(broken);
  DisplayMultiplayer &d = Open();
  d.SaveSettings();
  d.OnButtonClicked(103);
  SetText(*d.GetChild(), 101, "10.0.0.1");
  d.OnChildDestroyed(19, 1);
  EXPECT_EQ(Profile(), broken);
}

TEST_F(SessionBrowserSettings, ClosedLobbiesEndTheSessionWithAnyExitCode) {
  DisplayMultiplayer &d = Open();
  int expected = 0;
  for (int idd : {17, 18})
    for (int code : {1, 2, 3}) {
      // A port display can serve as the child here, because the browser goes by the id passed to
      // OnChildDestroyed. With two ids and three exit codes the session is ended six times, once
      // for each closing.
      d.SetChild(new DisplayPort(0));
      d.OnChildDestroyed(idd, code);
      EXPECT_EQ(network.ends, ++expected) << idd << " " << code;
      EXPECT_EQ(d.GetChild(), nullptr);
    }
}

TEST_F(SessionBrowserSettings, TheAddressDisplaysPortIsAWholeNumberFromOneTo65535) {
  WriteProfile("version = 2; remoteIPAddress = \"9.9.9.9\";");
  DefaultPortScope defaultPort;
  DisplayMultiplayer &d = Open();
  struct Case {
    const char *text;
    int32_t port;
  };
  // Blanks around the number are accepted, but a sign, trailing letters, 0 and anything above
  // 65535 give the default port 2302. The eleven-digit text does not fit into 32 bits and must be
  // refused too, instead of wrapping round to some valid port.
  const Case cases[] = {{"2305", 2305},  {" 2305 ", 2305},     {"65535", 65535}, {"1", 1},
                        {"abc", 2302},   {"0", 2302},          {"70000", 2302},  {"-5", 2302},
                        {"99999999999", 2302}, {"2305x", 2302}, {"", 2302},       {"+80", 2302}};
  for (const Case &c : cases) {
    d.OnButtonClicked(103);
    SetText(*d.GetChild(), 101, "10.0.0.1");
    SetText(*d.GetChild(), 102, c.text);
    d.OnChildDestroyed(19, 1);
    EXPECT_EQ(d.GetRemotePort(), c.port) << c.text;
    EXPECT_EQ(network.searches.back(), "10.0.0.1:" + std::to_string(c.port) + " start") << c.text;
    // The semicolon ends the number, so port 1 cannot be found by mistake inside a longer port
    // that begins with 1.
    EXPECT_TRUE(ProfileHas("remotePort=" + std::to_string(c.port) + ";")) << c.text << Profile();
    EXPECT_TRUE(ProfileHas("remoteIPAddress=\"10.0.0.1\"")) << Profile();
    // The port display reads its edit the same way.
    d.OnButtonClicked(108);
    SetText(*d.GetChild(), 101, c.text);
    d.OnChildDestroyed(69, 1);
    EXPECT_EQ(d.GetRemotePort(), c.port) << c.text;
  }
  // An empty address returns to the local network at its port and leaves
  // the stored address alone.
  d.OnButtonClicked(103);
  SetText(*d.GetChild(), 101, "");
  SetText(*d.GetChild(), 102, "2400");
  d.OnChildDestroyed(19, 1);
  // The port 2400 typed next to the empty address is dropped, and the search uses the local port.
  EXPECT_EQ(network.searches.back(), ":2302 start");
  EXPECT_EQ(d.GetBrowsingSource(), BSLAN);
  EXPECT_TRUE(ProfileHas("remoteIPAddress=\"10.0.0.1\"")) << Profile();
}

TEST_F(SessionBrowserSettings, ChildrenClosedWithCancelChangeNothing) {
  WriteProfile("version = 2;");
  DisplayMultiplayer &d = Open();
  // Session B has a password, so the join button opens the password display and does not join at
  // once. Otherwise that entry of the table would have no child to cancel.
  Select("B");
  const struct {
    int button, idd;
  } children[] = {{103, 19}, {108, 69}, {105, 64}, {124, 71}, {104, 132}};
  // The profile is read after opening, since the constructor itself saves the settings; only later
  // changes are to be found.
  const std::string profile = Profile();
  const auto searches = network.searches;
  for (const auto &child : children) {
    d.OnButtonClicked(child.button);
    ASSERT_NE(d.GetChild(), nullptr) << child.idd;
    // The children have different edits, so an id that a child lacks is skipped. The typed text
    // makes sure that there is something a wrongly handled Cancel would take over.
    for (int idc : {101, 102})
      if (ITextContainer *edit = TextOf(*d.GetChild(), idc)) edit->SetText(RString("10.0.0.9"));
    d.OnChildDestroyed(child.idd, 2);
    EXPECT_EQ(d.GetChild(), nullptr) << child.idd;
  }
  EXPECT_EQ(network.searches, searches);
  EXPECT_TRUE(network.joins.empty());
  EXPECT_TRUE(network.hosts.empty());
  EXPECT_EQ(Profile(), profile);
  EXPECT_EQ(network.ends, 0);
}

TEST_F(SessionBrowserSettings, HostingOpensTheServerLobbyWhenTheManagerHasAServer) {
  DisplayMultiplayer &d = Open();
  // From the next host request on, the network manager reports a server, and with that the closed
  // host settings lead on to the server lobby.
  network.serverAfterCreate = true;
  d.OnButtonClicked(104);
  SetText(*d.GetChild(), 101, "Game");
  SetText(*d.GetChild(), 103, "6");
  SetText(*d.GetChild(), 105, "2320");
  d.OnChildDestroyed(132, 1);
  EXPECT_EQ(network.hosts, std::vector<std::string>{"2 Game  6 lan 2320 0 '' 0"});
  EXPECT_NE(dynamic_cast<DisplayServer *>(d.GetChild()), nullptr);
  // The server lobby closes under id 18. Ending the session is then up to the browser, even though
  // the lobby was left with Cancel.
  d.OnChildDestroyed(18, 2);
  EXPECT_EQ(network.ends, 1);
  EXPECT_EQ(d.GetChild(), nullptr);
}

// Records the campaign flag of each host request.
class CampaignBrowser : public DisplayMultiplayerCampaign {
public:
  CampaignBrowser() : DisplayMultiplayerCampaign(nullptr) {}
  // The override notes the flag and passes everything on, so the request still reaches the network
  // manager and the lobby opens as it would without the override.
  void HostSession(int32_t kind, const RString &name, const RString &password, int32_t maxPlayers, bool lan,
                   int32_t port, bool campaign) override {
    campaigns.push_back(campaign);
    DisplayMultiplayerCampaign::HostSession(kind, name, password, maxPlayers, lan, port, campaign);
  }
  std::vector<bool> campaigns;
};

TEST_F(SessionBrowserSettings, TheCampaignBrowserHostsAtOnceAndEndsWithItsChildsExitCode) {
  network.serverAfterCreate = true;
  Ref<CampaignBrowser> campaign = new CampaignBrowser();
  // The campaign browser opens the host settings from its constructor, with no button pressed.
  ASSERT_NE(dynamic_cast<DisplayHostSettings *>(campaign->GetChild()), nullptr);
  SetText(*campaign->GetChild(), 101, "Campaign");
  campaign->OnChildDestroyed(132, 1);
  EXPECT_EQ(campaign->campaigns, std::vector<bool>{true});
  // Only the name was typed, so the rest comes from the host settings' own values: no password, 8
  // players and port 0.
  EXPECT_EQ(network.hosts, std::vector<std::string>{"2 Campaign  8 lan 0 0 '' 0"});
  ASSERT_NE(dynamic_cast<DisplayServer *>(campaign->GetChild()), nullptr);
  // Host settings closed with OK are the one ending here that keeps the campaign browser open,
  // because the lobby follows. The lobby's exit code then becomes its own.
  EXPECT_EQ(campaign->GetExitCode(), -1);
  campaign->OnChildDestroyed(18, 3);
  EXPECT_EQ(network.ends, 1) << "the browser's own handling runs first";
  EXPECT_EQ(campaign->GetExitCode(), 3);

  struct Case {
    int idd, code;
  };
  // Cancelled host settings and the closing of the password, port or filter display end the
  // campaign browser with the code they were given, whether that is OK, Cancel or another number.
  // Nothing more is hosted, so the single request from above remains the only one.
  for (const Case &c : {Case{132, 2}, Case{64, 2}, Case{69, 1}, Case{71, 4}}) {
    Ref<CampaignBrowser> other = new CampaignBrowser();
    other->OnChildDestroyed(c.idd, c.code);
    EXPECT_EQ(other->GetChild(), nullptr) << c.idd;
    EXPECT_TRUE(other->campaigns.empty()) << c.idd;
    EXPECT_EQ(other->GetExitCode(), c.code) << c.idd;
  }
  EXPECT_EQ(network.hosts.size(), 1u);
}

TEST_F(SessionBrowserSettings, TheListTakesAtMostSixColumnWidths) {
  struct Case {
    const char *columns;
    std::vector<float> widths;
  };
  // Missing widths are filled with 0 and surplus ones ignored, so an empty list gives six zeros
  // and a list of eight loses its last two.
  const Case cases[] = {
      {"{0.3, 0.2}", {0.3f, 0.2f, 0, 0, 0, 0}},
      {"{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}},
      {"{}", {0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    Config(BrowserConfig("5", c.columns));
    Open();
    ASSERT_NE(List(), nullptr);
    std::vector<float> widths;
    for (int column = 0; column < 6; ++column) widths.push_back(List()->GetColumnWidth(column));
    EXPECT_EQ(widths, c.widths) << c.columns;
  }
}

TEST_F(SessionBrowserSettings, EachRefreshAppliesTheFilterAndTheSort) {
  DisplayMultiplayer &d = Open();
  const auto keys = [&] {
    std::string order;
    for (int row = 0; row + 1 < List()->GetSize(); ++row) order += List()->GetKey(row).Data();
    return order;
  };
  // By ping ascending, the unknown ping first and the mismatched sessions
  // last.
  d.UpdateSessions();
  const std::string byPing = keys();
  EXPECT_EQ(byPing.size(), 4u);
  // Only the two sessions with version problems are compared: D with ping 99 comes before C with
  // 300, and both stand behind the matching ones.
  EXPECT_EQ(byPing.substr(2), "DC");
  d.OnButtonClicked(112);
  d.OnButtonClicked(112);
  d.UpdateSessions();
  EXPECT_EQ(keys(), "BADC") << "name descending holds through the refresh";
  Select("A");
  const auto filterByName = [&](const char *text) {
    d.OnButtonClicked(124);
    SetText(*d.GetChild(), 101, text);
    // The child must take its edit into its filter before the browser is told about the OK, or the
    // browser would receive the old filter.
    d.GetChild()->OnDestroy();
    d.OnChildDestroyed(71, 1);
  };
  filterByName("a");
  d.UpdateSessions();
  EXPECT_EQ(keys(), "BADC") << "every name holds an a";
  // The name is searched for the text anywhere and without regard to case: "HA" is found in Alpha
  // and in Charlie but not in bravo or delta. C follows A even in descending order because of its
  // version problem.
  filterByName("HA");
  d.UpdateSessions();
  EXPECT_EQ(keys(), "AC");
  EXPECT_EQ(List()->GetSize(), 3) << "and the host row";
  EXPECT_STREQ(List()->GetKey(List()->GetCurSel()).Data(), "A") << "the selected session stays selected";
}

TEST_F(SessionBrowserSettings, PasswordsReachOnlyTheNetworkManager) {
  WriteProfile("version = 2;");
  // The capture begins before the browser exists, so that each line reported from its construction
  // to the last save is searched for the passwords.
  banktest::Lines lines;
  DisplayMultiplayer &d = Open();
  d.OnButtonClicked(104);
  SetText(*d.GetChild(), 101, "Game");
  SetText(*d.GetChild(), 102, "s3cret");
  d.OnChildDestroyed(132, 1);
  Select("B");
  d.OnButtonClicked(105);
  ASSERT_NE(dynamic_cast<DisplayPassword *>(d.GetChild()), nullptr);
  SetText(*d.GetChild(), 101, "pw2");
  d.OnChildDestroyed(64, 1);
  // Saving once more after both passwords were used makes sure that the profile searched below was
  // written at a time when the browser could have leaked them.
  d.SaveSettings();
  ASSERT_EQ(network.hosts.size(), 1u);
  // The password must have arrived at the network manager; without this check the searches below
  // would also pass if it had simply been lost.
  EXPECT_NE(network.hosts[0].find("s3cret"), std::string::npos);
  EXPECT_EQ(network.joins, std::vector<std::string>{"2 B pw2"});
  for (const std::string &line : lines.lines) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("pw2"), std::string::npos) << line;
  }
  EXPECT_EQ(Profile().find("s3cret"), std::string::npos);
  EXPECT_EQ(Profile().find("pw2"), std::string::npos);
}

} // namespace
