// The multiplayer type choice and the address, port and password displays:
// the children they open, the session closed after some of them, the
// profile values shown and the refused address.
#include <gtest/gtest.h>

#include <string>

#include "El/Stringtable/stringtable.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/sessionMatchmaking.hpp"
#include "lib/Ui/uiControls.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

using uitest::SessionDisplayClass;
using uitest::SessionEditClass;

// Counts the session ends it is asked for; installed while it lives.
class SessionEndingNetwork : public NetworkManager {
public:
  // The installed manager is global, so each of these objects keeps the one it replaces and puts
  // it back when it goes. Objects that overlap must end in the reverse order of their start, or an
  // older one would be installed again too early.
  SessionEndingNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~SessionEndingNetwork() override { NetworkManager::SetInstance(_previous); }
  void EndSession() override { ++ends; }
  // The local-network browser's own search starts and ends nothing here.
  bool Init(const RString &, int32_t, bool) override { return true; }
  void Close() override {}
  int ends = 0;

private:
  NetworkManager *_previous;
};


class MultiplayerDisplays : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings("STR_MSG_MP_BAD_ADDRESS,The address is not complete\n");
    // Each display has its own idd, so GetIDD alone tells which one a button opened. The address
    // display's edits start with the texts "typed" and "1", which the tests never expect back:
    // finding one of them later would mean that the display had not written its own value.
    Config(std::string(uitest::SessionMsgBoxClass) +
           SessionDisplayClass("RscDisplayMPType", 30,
                        "class Text { type = 0; idc = 105; x = 0; y = 0; w = 0.1; h = 0.1; text = \"t\"; };"
                        " class Page { type = 9; idc = 106; x = 0; y = 0.2; w = 0.5; h = 0.5; };") +
           SessionDisplayClass("RscDisplayLive", 31, "") + SessionDisplayClass("RscDisplayMultiplayer", 32, "") +
           SessionDisplayClass("RscDisplayDedicatedServerSettings", 33, "") +
           SessionDisplayClass("RscDisplayIPAddress", 34,
                        SessionEditClass("Address", 101, "typed") + SessionEditClass("Port", 102, "1")) +
           SessionDisplayClass("RscDisplayPort", 35, SessionEditClass("Port", 101)) +
           SessionDisplayClass("RscDisplayPassword", 36, SessionEditClass("Password", 101)));
  }
  // As a member it is installed before SetUp runs and removed after TearDown, so the set-up, the
  // displays and the tear-down run against this manager.
  SessionEndingNetwork network;
};

// A network manager whose mission selection has the time left.
class TimeoutNetwork : public SessionEndingNetwork {
public:
  int32_t GetSelectionTimeLeft() const override { return timeout; }
  int32_t timeout = 15;
};

TEST_F(MultiplayerDisplays, TheTimeOutTextFormatsTheTimeLeftAndIsEmptyWithoutOne) {
  Strings("STR_TEST_TIMEOUT,%d s\nSTR_TEST_BAD_TIMEOUT,%s left\n");
  // The two rows differ in their placeholder. "%d" takes the integer 15, while "%s" would take it
  // for a pointer to text, so the second must not reach a formatting call with that argument.
  const int32_t good = RegisterString("STR_TEST_TIMEOUT"), bad = RegisterString("STR_TEST_BAD_TIMEOUT");
  Ref<Display> display = new DisplayMultiplayerType();
  ITextContainer *text = GetTextContainer(display->GetCtrl(105));
  ASSERT_NE(text, nullptr);
  {
    // Installed over the fixture's manager for this block only. After the block the fixture's
    // manager answers again; it does not override GetSelectionTimeLeft, which gives the case
    // without a time-out.
    TimeoutNetwork timed;
    ShowTimeout(105, display, good);
    EXPECT_EQ(std::string(text->GetText().Data()), "15 s");
    ShowTimeout(105, display, bad);
    EXPECT_EQ(std::string(text->GetText().Data()), "15") << "a format that does not take one integer is not used";
    // The display has no control 999; the call only has to return without touching anything.
    ShowTimeout(999, display, good);
  }
  ShowTimeout(105, display, good);
  EXPECT_EQ(text->GetText().GetLength(), 0) << "no time-out without a client";
}

TEST_F(MultiplayerDisplays, TheTypeChoiceOpensItsChildren) {
  Ref<DisplayMultiplayerType> type = new DisplayMultiplayerType();
  EXPECT_EQ(type->GetIDD(), 30);
  ASSERT_NE(type->GetHTMLHolder(), nullptr);
  EXPECT_FALSE(type->GetHTMLHolder()->IsEnabled()) << "the page is disabled";
  ASSERT_NE(type->GetTextHolder(), nullptr);
  EXPECT_EQ(std::string(type->GetTextHolder()->GetText().Data()), "t");

  struct Case {
    // Buttons 101 and 102 open the same display, idd 31, and differ only in its mode. A mode of -1
    // marks rows whose child is not expected to be a DisplayLive, so it is not compared.
    int32_t idc;
    int32_t idd;
    int32_t mode;
  } cases[] = {{101, 31, 1}, {102, 31, 0}, {103, 32, -1}, {109, 33, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idc);
    type->OnButtonClicked(c.idc);
    auto *child = dynamic_cast<Display *>(type->GetChild());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetIDD(), c.idd);
    if (auto *live = dynamic_cast<DisplayLive *>(child)) {
      EXPECT_EQ(live->GetMode(), c.mode);
    }
    if (auto *link = dynamic_cast<DisplaySystemLink *>(child)) {
      EXPECT_TRUE(link->HasOwnSearch());
    }
    // Ends the child directly instead of through a frame, so that the next button starts without
    // one. The idd is read as an argument, while the child still exists.
    type->OnChildDestroyed(child->GetIDD(), 2);
    EXPECT_EQ(type->GetChild(), nullptr);
  }
  EXPECT_EQ(type->GetExitCode(), -1);
  type->OnButtonClicked(2);
  EXPECT_EQ(type->GetExitCode(), 2);
}

TEST_F(MultiplayerDisplays, SomeChildrenCloseTheSessionWhateverTheirExit) {
  Ref<DisplayMultiplayerType> type = new DisplayMultiplayerType();
  struct Case {
    // Exit codes 1, 2 and 3 all occur among the rows that end the session, so the code cannot be
    // what decides. The idds 19 and 33 are the counter-examples.
    int32_t idd, exitCode;
    int ends;
  } cases[] = {{17, 2, 1}, {18, 1, 1}, {70, 2, 1}, {114, 3, 1}, {19, 2, 0}, {33, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idd);
    network.ends = 0;
    // A DisplayLive stands in for every kind of child: the parent decides by the idd, which is set
    // before the child is attached.
    Ref<Display> child = new DisplayLive(nullptr, 0);
    child->SetIDD(c.idd);
    type->SetChild(child);
    child->Exit(c.exitCode);
    // Exit only marks the child; the parent's frame removes it and runs the handling that may end
    // the session.
    type->SimulateHUD(nullptr);
    EXPECT_EQ(type->GetChild(), nullptr);
    EXPECT_EQ(network.ends, c.ends);
  }
}

TEST_F(MultiplayerDisplays, TheAddressDisplayShowsTheProfileValues) {
  WriteProfile("remoteIPAddress = \"10.1.2.3\";\nremotePort = 2302;\n");
  Ref<DisplayMultiplayerType> parent = new DisplayMultiplayerType();
  CreateDisplayIPAddress(parent);
  auto *address = dynamic_cast<DisplayIPAddress *>(parent->GetChild());
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(Text(*address, 101), "10.1.2.3");
  EXPECT_EQ(Text(*address, 102), "2302");

  WriteProfile("difficulty = \"Veteran\";\n");
  // Built after the profile was rewritten without the two keys, because the values are read at
  // construction.
  Ref<DisplayIPAddress> bare = new DisplayIPAddress();
  EXPECT_EQ(Text(*bare, 101), "");
  EXPECT_EQ(Text(*bare, 102), "0") << "the network default port";
}

TEST_F(MultiplayerDisplays, AnAddressEndingInAFullStopIsRefused) {
  struct Case {
    // Blanks at the end are skipped before the last character is looked at, so "10.0.0. \t" counts
    // as ending in a full stop. A text of blanks only has no such character and passes like the
    // empty one.
    const char *address;
    bool refused;
  } cases[] = {{"10.0.0.", true}, {"10.0.0. \t", true}, {".", true},  {"10.0.0.1", false},
               {"", false},       {"   ", false},        {"host.example.", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    Ref<DisplayMultiplayerType> parent = new DisplayMultiplayerType();
    CreateDisplayIPAddress(parent);
    // The reference keeps the display alive after the parent has dropped it, since the accepted
    // cases still ask it for its message box.
    Ref<Display> address = dynamic_cast<Display *>(parent->GetChild());
    ASSERT_NE(address, nullptr);
    SetText(*address, 101, c.address);
    address->OnButtonClicked(1);
    parent->SimulateHUD(nullptr);
    if (c.refused) {
      EXPECT_EQ(parent->GetChild(), address.GetRef()) << "the display stays open";
      ASSERT_NE(address->GetMsgBox(), nullptr);
      EXPECT_EQ(std::string(address->GetMsgBox()->text.Data()), "The address is not complete");
      EXPECT_EQ(address->GetExitCode(), -1);
    } else {
      EXPECT_EQ(parent->GetChild(), nullptr);
      EXPECT_EQ(address->GetMsgBox(), nullptr);
    }
  }

  Ref<DisplayMultiplayerType> parent = new DisplayMultiplayerType();
  CreateDisplayIPAddress(parent);
  Ref<Display> cancelled = dynamic_cast<Display *>(parent->GetChild());
  SetText(*cancelled, 101, "10.0.0.");
  cancelled->OnButtonClicked(2);
  parent->SimulateHUD(nullptr);
  EXPECT_EQ(parent->GetChild(), nullptr) << "Cancel closes without the check";
  EXPECT_EQ(cancelled->GetMsgBox(), nullptr);
}

TEST_F(MultiplayerDisplays, PortAndPasswordDisplays) {
  Ref<DisplayPort> port = new DisplayPort(900);
  EXPECT_EQ(Text(*port, 101), "900");

  Ref<DisplayPassword> password = new DisplayPassword(RString("10.0.0.1:2302"));
  // The "%s" must come back as typed, which shows that the password is not used as a format.
  SetText(*password, 101, "secret %s");
  EXPECT_EQ(std::string(password->GetAddress().Data()), "10.0.0.1:2302");
  EXPECT_EQ(std::string(password->GetPassword().Data()), "secret %s");

  // The new resource has no edit control, so the password of a display built from it is empty.
  Config(SessionDisplayClass("RscDisplayPassword", 36, ""));
  Ref<DisplayPassword> bare = new DisplayPassword(RString("h"));
  EXPECT_EQ(std::string(bare->GetPassword().Data()), "");
}

} // namespace
