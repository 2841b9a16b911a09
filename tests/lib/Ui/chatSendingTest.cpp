// Chat sending: the recipients of each channel, the typed line's way to the
// network and the chat list, the radio and marker senders, and the chat
// line display's keys and lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Ui/chatFixture.hpp"

namespace chatsend {

// Drives the chat senders against a recording network and checks the calls they leave, the
// recipients they gather and the rows they add to the global chat list. Tests place units, remote
// players and vehicles on a small flat land, set the client state or channel, call a sender or
// collector, and compare lines such as "chat 3 to 2 hello": kind, channel, number of recipients,
// text. A second fixture adds the chat line's resource, so that key presses reach the same senders
// through the world's display. The network log and the chat list outlive a single send, so
// table-driven tests clear what they compare before each case.
class ChatSendingTest : public ChatWorldTest {
protected:
  // The vehicles go while their types are still there.
  void Release() override {
    // The base empties the seats first. The vehicles then leave the land, and clearing the counted
    // list comes last, so the raw pointers used in the loop stay valid throughout.
    ChatWorldTest::Release();
    for (Transport *vehicle : _held) GLandscape->RemoveObject(vehicle);
    _held.clear();
  }
  // The caller gets a raw pointer, which stays valid because the counted list keeps the vehicle
  // until Release. The base class's own list holds plain pointers and keeps nothing alive.
  Transport *Vehicle(const Vector3P &position) {
    Ref<Transport> vehicle = new Transport(Make("Car"), nullptr, true);
    vehicle->Move(position);
    vehicles.push_back(vehicle);
    _held.push_back(vehicle);
    return vehicle;
  }
  // A remote player's unit in the vehicle's cargo: a crew member is listed
  // with its vehicle, not on the land of its own.
  AIUnit *Rider(Transport *vehicle, int32_t id) {
    AIUnit *unit = Soldier(nullptr, mainSubgroup, vehicle->GetPosition());
    PersonOf(unit)->SetRemotePlayer(id);
    PersonOf(unit)->SetLocal(false);
    GLandscape->RemoveObject(PersonOf(unit));
    Board(unit, vehicle);
    return unit;
  }
  void Board(AIUnit *unit, Transport *vehicle) {
    unit->SetInVehicle(vehicle);
    vehicle->GetInCargo(PersonOf(unit), false, -1);
  }
  // Formats a row as channel, sender in brackets and text, for example "3 [Ann] hi". Null strings
  // are shown as empty, so a row without a sender reads "3 [] #login x".
  std::string Row(int i) {
    const ChatRow &row = GChatList()[i];
    return std::to_string(int(row._channel)) + " [" + (row._from.Data() ? row._from.Data() : "") + "] " +
           (row._text.Data() ? row._text.Data() : "");
  }

private:
  // These counted references own the test vehicles between their creation and Release.
  std::vector<Ref<Transport>> _held;
};

// Four units fail one condition each: the plain AI unit and the one with player 9 are local, the
// one with id 1 counts as AI, and the one with player 10 is dead. Players 7 and 8 remain, which
// gives "to 2" in the recorded call, in the order in which they joined.
TEST_F(ChatSendingTest, TheGroupChannelReachesOnlyRemotePlayersWithALivingUnit) {
  AIUnit *me = Player();
  AIUnit *first = Remote(Vector3P(110, 10, 100), 7);
  AIUnit *second = Remote(Vector3P(120, 10, 100), 8);
  Unit(Vector3P(130, 10, 100)); // an AI unit of this machine
  AIUnit *local = Unit(Vector3P(140, 10, 100));
  PersonOf(local)->SetRemotePlayer(9); // a player, but simulated here
  AIUnit *ai = Remote(Vector3P(150, 10, 100), 1); // remote, but driven by the AI
  (void)ai;
  AIUnit *dead = Remote(Vector3P(150, 10, 110), 10);
  // The unit is killed only after it has become a remote player, so its life state is the single
  // reason for leaving it out.
  dead->SetLifeState(LifeDead);

  GChatChannel = CCGroup;
  SendChat(CCGroup, RString("hello"));
  EXPECT_EQ(network.calls, std::vector<std::string>{"chat 3 to 2 hello"});
  EXPECT_EQ(network.recipients, (std::vector<NetworkObject *>{Net(first), Net(second)}));
  ASSERT_EQ(GChatList().Size(), 1);
  EXPECT_EQ(GChatList()[0]._from, ChatList::MakeDesignation(CCGroup, me));
  EXPECT_STREQ(GChatList()[0]._text.Data(), "hello");
}

// A line starting with '#' goes to the command call instead of the chat. A dead or absent player
// sends without a unit. The direct channel sends nothing when nobody is near, while the global
// channel sends even with no recipients. An empty row text in the table means that the row isn't
// compared literally; for a living sender its designation is checked instead.
TEST_F(ChatSendingTest, SendChatPicksTheNetworkCallByLineAndPlayer) {
  struct Case {
    const char *name;
    const char *text;
    int32_t channel;
    int life; // -1: no player
    int32_t state;
    std::vector<std::string> calls;
    std::string row;
    const char *error;
  } cases[] = {
      {"command", "#login x", CCGroup, LifeAlive, 10, {"command #login x"}, "3 [] #login x", nullptr},
      {"direct, nobody near", "hi", CCDirect, LifeAlive, 10, {}, "", nullptr},
      {"global", "hi", CCGlobal, LifeAlive, 10, {"chat 0 to 0 hi"}, "", nullptr},
      {"player channel", "hi", CCPlayer, LifeAlive, 10, {}, "", "Bad radio channel"},
      {"dead", "hi", CCGroup, LifeDead, 10, {"chat without unit 3 hi"}, "3 [Ann] hi", nullptr},
      {"lobby", "hi", CCGroup, -1, 4, {"chat without unit 3 hi"}, "3 [Bob] hi", nullptr},
      {"empty", "", CCGlobal, LifeAlive, 10, {"chat 0 to 0"}, "", nullptr},
  };
  AIUnit *me = Player();
  // Without a player unit the sender's name comes from the user profile, which is why the lobby
  // case expects "Bob" while the dead player's row has "Ann" from the network identity.
  SelectUserProfile(RString("Bob"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    network.calls.clear();
    network.identities.Clear();
    GChatList().Clear();
    if (c.life >= 0) {
      world.SetRealPlayer(PersonOf(me));
      me->SetLifeState(c.life);
      // Id 2 is the recorder's own player id, so this identity names the local player. The
      // identities were cleared above, so repeated cases don't pile up duplicates.
      network.AddIdentity(2, "Ann");
    } else {
      world.SetRealPlayer(nullptr);
    }
    network.clientState = c.state;
    controltest::ErrorLines errors;
    SendChat(c.channel, RString(c.text));
    EXPECT_EQ(network.calls, c.calls);
    ASSERT_EQ(GChatList().Size(), 1) << "the row is added in every case";
    if (!c.row.empty()) EXPECT_EQ(Row(0), c.row);
    if (c.life == LifeAlive && c.text[0] != '#') EXPECT_EQ(GChatList()[0]._from, ChatList::MakeDesignation(ChatChannel(c.channel), me));
    EXPECT_EQ(errors.Has("Bad radio channel"), c.error != nullptr);
  }
  // The selected profile is global state that the fixture doesn't put back, so the test resets it
  // itself.
  SelectUserProfile(RString(""));
}

// The limit is inclusive and counts height: 12 m up and 16 m along z give the square root of 144 +
// 256, exactly 20, and that unit is reached, while 20.01 m is too far. A rider is found through
// his vehicle 10 m away. The rider of the wreck is left out although he is only 5 m away, because
// a destroyed vehicle is passed over.
TEST_F(ChatSendingTest, TheDirectChannelReachesTwentyMetresIn3D) {
  AIUnit *me = Player(Vector3P(100, 10, 100));
  AIUnit *near = Remote(Vector3P(100 + 19.99f, 10, 100), 7);
  AIUnit *edge = Remote(Vector3P(100, 10 + 12, 100 + 16), 8); // 12, 16: exactly 20 away
  Remote(Vector3P(100 - 20.01f, 10, 100), 9);
  AIUnit *rider = Rider(Vehicle(Vector3P(110, 10, 100)), 10);
  Transport *wreck = Vehicle(Vector3P(100, 10, 105));
  Rider(wreck, 11);
  wreck->SetDamage(1.0f);
  ASSERT_TRUE(wreck->IsDestroyed());

  std::vector<NetworkObject *> got = Collected(CCDirect, ChatAudience(me->GetPerson()));
  // The order in which the land search finds people isn't part of the contract, so both lists are
  // sorted by pointer before they are compared.
  std::sort(got.begin(), got.end());
  std::vector<NetworkObject *> want = {Net(near), Net(edge), Net(rider)};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);

  // A sender in the map's corner looks at the squares inside the map.
  AIUnit *corner = Unit(Vector3P(2, 10, 2));
  AIUnit *neighbour = Remote(Vector3P(2, 10, 21), 12);
  EXPECT_EQ(Collected(CCDirect, ChatAudience(corner->GetPerson())), std::vector<NetworkObject *>{Net(neighbour)});
}

// The car holds a remote player, an AI unit and the local player, and just the first needs a
// network message. The side channel then covers the players of both groups, whereas the command
// channel takes a group's leader and leaves out its ordinary members.
TEST_F(ChatSendingTest, VehicleSideAndCommandChannelsAndTheAudienceKind) {
  AIUnit *me = Player();
  Transport *car = Vehicle(Vector3P(110, 10, 100));
  AIUnit *rider = Rider(car, 7);
  AIUnit *aiRider = Soldier(nullptr, mainSubgroup, Vector3P(110, 10, 100));
  GLandscape->RemoveObject(PersonOf(aiRider));
  Board(aiRider, car);
  Board(me, car);
  EXPECT_EQ(Collected(CCVehicle, ChatAudience(car)), std::vector<NetworkObject *>{Net(rider)});

  // A second group of the centre with a remote leader and a remote member.
  Ref<AIGroup> other = new AIGroup();
  ASSERT_TRUE(center->AddGroup(other, 2));
  Ref<AISubgroup> sub = new AISubgroup();
  other->SetMainSubgroup(sub);
  Ref<AIGroup> mainGroup = group;
  // The fixture's group points to the second group only while these two units are made. It has to
  // be put back, since the check of wrong audiences below passes the fixture's group.
  group = other;
  AIUnit *leader = Remote(Vector3P(50, 10, 50), 20);
  AIUnit *member = Remote(Vector3P(55, 10, 50), 21);
  group = mainGroup;
  other->SetLeader(leader);
  std::vector<NetworkObject *> side = Collected(CCSide, ChatAudience(center.GetRef()));
  std::sort(side.begin(), side.end());
  std::vector<NetworkObject *> everyone = {Net(rider), Net(leader), Net(member)};
  std::sort(everyone.begin(), everyone.end());
  EXPECT_EQ(side, everyone);
  std::vector<NetworkObject *> command = Collected(CCCommand, ChatAudience(center.GetRef()));
  // Counting the two pointers checks the leader rule for the second group and leaves open whom the
  // first group contributes. Exactly one also rules out a duplicate entry.
  EXPECT_EQ(std::count(command.begin(), command.end(), Net(leader)), 1);
  EXPECT_EQ(std::count(command.begin(), command.end(), Net(member)), 0) << "leaders only";

  // The wrong kind of audience adds nobody.
  EXPECT_TRUE(Collected(CCSide, ChatAudience(group.GetRef())).empty());
  EXPECT_TRUE(Collected(CCGroup, ChatAudience(center.GetRef())).empty());
  EXPECT_TRUE(Collected(CCVehicle, ChatAudience(me->GetPerson())).empty());
  // The cast hands the car over as a plain Object. The direct channel is addressed through a
  // person, so this audience yields an empty list.
  EXPECT_TRUE(Collected(CCDirect, ChatAudience(static_cast<Object *>(car))).empty());
}

// The table shows two thresholds: markers go out from client state 8, radio texts and waves at
// state 10, and state 7 sends nothing. A group without remote players suppresses all four calls,
// while the global channel sends with zero recipients. The wave line appears twice because both
// wave senders are called.
TEST_F(ChatSendingTest, RadioAndMarkerSendersFollowTheClientStateAndTheRecipients) {
  Player();
  AIUnit *sender = Unit(Vector3P(120, 10, 100));
  const AutoArray<RadioWord> words;
  MissionMarker marker;
  struct Case {
    int32_t state;
    int32_t channel;
    bool remote;
    std::vector<std::string> calls;
  } cases[] = {
      {9, CCGlobal, false, {"marker 0 to 0"}},
      {7, CCGlobal, false, {}},
      {10, CCGlobal, false, {"radio 0 to 0 go", "wave 0 to 0 w", "wave 0 to 0 w", "marker 0 to 0"}},
      {10, CCGroup, false, {}},
      {10, CCGroup, true, {"radio 3 to 1 go", "wave 3 to 1 w", "wave 3 to 1 w", "marker 3 to 1"}},
      {8, CCGroup, true, {"marker 3 to 1"}},
  };
  AIUnit *remote = nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.channel));
    // The remote player is made once and stays in the group for the remaining cases. The rows that
    // expect no group recipients therefore have to stand before the first row that asks for him.
    if (c.remote && !remote) remote = Remote(Vector3P(130, 10, 100), 7);
    network.calls.clear();
    network.clientState = c.state;
    SendRadioChat(c.channel, sender, ChatAudienceOf(sender, c.channel), RString("go"), words);
    SendRadioWave(c.channel, ChatAudienceOf(sender, c.channel), RString("w"), sender, RString("n"));
    SendPlayerRadioWave(c.channel, RString("w"), sender, RString("n"));
    SendMarker(c.channel, nullptr, marker);
    EXPECT_EQ(network.calls, c.calls);
  }
}

// The recipient list owns a counted reference for each entry. Clearing the list must lower the
// person's counter by exactly one, which shows both that the reference was taken and that it is
// given back.
TEST_F(ChatSendingTest, RecipientsStayAliveUntilTheSendReturns) {
  Player();
  AIUnit *remote = Remote(Vector3P(110, 10, 100), 7);
  Ref<Object> watch = PersonOf(remote);
  ChatRecipients recipients;
  CollectPlayerRecipients(recipients, CCGroup);
  ASSERT_EQ(recipients.Size(), 1);
  EXPECT_EQ(recipients[0].GetRef(), static_cast<NetworkObject *>(watch.GetRef()));
  // The list holds a counted reference of its own: a person a script
  // deletes meanwhile stays until the send is over.
  const int32_t held = watch->RefCounter();
  recipients.Clear();
  EXPECT_EQ(watch->RefCounter(), held - 1);
}

// This fixture adds no display classes, so the chat line opens without an edit control. It still
// has to count as an open interactive display, and closing it with button 1 must cope with the
// absent control.
TEST_F(ChatSendingTest, AChatLineWithoutItsResourceCountsOnceAndClosesWithoutSending) {
  const int32_t open = GOpenInteractiveDisplays;
  {
    Ref<Display> line = CreateDisplayChatLine();
    EXPECT_EQ(GOpenInteractiveDisplays, open + 1);
    EXPECT_FALSE(line->OnKeyDown(30)) << "other keys go to the container";
    line->OnButtonClicked(1);
    EXPECT_EQ(line->GetExitCode(), 1);
    EXPECT_TRUE(network.calls.empty()) << "no edit control, nothing sent";
  }
  EXPECT_EQ(GOpenInteractiveDisplays, open);
}

// ---- the chat line display ----

constexpr const char *ChatLineResource = R"(
class RscDisplayChat { idd = 24;
  class controls {
    class Line { idc = 101; type = 2; x = 0.1; y = 0.9; w = 0.8; h = 0.04; sizeEx = 0.03; text = ""; font = "f";
      colorText[] = {1, 1, 1, 1}; colorSelection[] = {0, 0, 1, 1}; };
  };
};
)";

// Runs the chat line inside the world with its resource loaded. Overriding Resources is enough,
// because the base set-up joins that text to the configuration before parsing it.
class ChatLineTest : public ChatSendingTest {
protected:
  const char *Resources() const override { return ChatLineResource; }
  void SetUp() override {
    ChatSendingTest::SetUp();
    _open = GOpenInteractiveDisplays;
  }
  void Release() override {
    // The displays are released before the count is compared and before the base teardown clears
    // the configuration's units and the string table. The count drops when a chat line is
    // destroyed, so the comparison would fail with the line still held.
    world._chatLine = nullptr;
    world._channelDisplay = nullptr;
    world._voiceChat = nullptr;
    EXPECT_EQ(GOpenInteractiveDisplays, _open) << "the count is back once the line is gone";
    ChatSendingTest::Release();
  }
  DisplayChatLine *Line() { return dynamic_cast<DisplayChatLine *>(world._chatLine.GetRef()); }
  // Writes straight into the control with idc 101 of the resource above, as if the text had been
  // typed. It needs an open chat line, since Line gives null without one.
  void Type(const char *text) {
    GetEditContainer(Line()->GetCtrl(101))->SetText(RString(text));
  }
  int32_t _open = 0;
};

// The chat line claims its keys on key down, so that they don't reach the edit control, but acts
// on key up. Key 200 steps the channel from global to side and 208 steps it back. The exit code
// stays negative while the display is open.
TEST_F(ChatLineTest, KeysOfTheChatLine) {
  world.CreateChatLine();
  ASSERT_NE(Line(), nullptr);
  EXPECT_EQ(GOpenInteractiveDisplays, _open + 1);
  auto *edit = dynamic_cast<CEditContainer *>(GetEditContainer(Line()->GetCtrl(101)));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetMaxLength(), 150);
  for (int32_t key : {1, 28, 156, 200, 201, 208, 209}) EXPECT_TRUE(Line()->OnKeyDown(key)) << key;
  EXPECT_LT(Line()->GetExitCode(), 0) << "a key down does nothing";

  // Up and Down step the channel and refresh the radio-channel display.
  Player();
  GChatChannel = CCGlobal;
  world._channelDisplay = CreateDisplayChannel();
  Glob().uiTime = 1234;
  EXPECT_TRUE(Line()->OnKeyUp(200));
  EXPECT_EQ(GChatChannel, CCSide);
  EXPECT_EQ(world._channelDisplay, nullptr) << "World::DestroyChat";
  EXPECT_EQ(world.GetLastChannelChange(), 1234);
  EXPECT_TRUE(Line()->OnKeyUp(208));
  EXPECT_EQ(GChatChannel, CCGlobal);

  // Page Up and Page Down scroll the list.
  for (int i = 0; i < 5; ++i) GChatList().AddRow(CCGlobal, RString(""), RString("r"), false, true);
  // With five rows the first page up leaves the following state, so the scroll is at least 0.
  // Another page up and one page down must cancel out, whatever the size of a page.
  EXPECT_TRUE(Line()->OnKeyUp(201));
  const int32_t up = GChatList().GetScroll();
  EXPECT_GE(up, 0);
  EXPECT_TRUE(Line()->OnKeyUp(201));
  EXPECT_TRUE(Line()->OnKeyUp(209));
  EXPECT_EQ(GChatList().GetScroll(), up);
}

// Escape leaves with exit code 2 and sends nothing. Both Return keys leave with 1 and send on the
// global channel, here to no recipients because the local player is alone.
TEST_F(ChatLineTest, EscapeClosesWithoutSendingAndReturnSends) {
  struct Case {
    int32_t key;
    int32_t exit;
    bool sent;
  } cases[] = {{1, 2, false}, {28, 1, true}, {156, 1, true}};
  Player();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    network.calls.clear();
    GChatList().Clear();
    GChatList().AddRow(CCGlobal, RString(""), RString("old"), false, true);
    // Scrolling back moves the view from -1 to 0 first, so the later check for -1 shows that
    // closing the line resets the scroll.
    GChatList().ScrollUp();
    world.CreateChatLine();
    Type("hi");
    EXPECT_TRUE(Line()->OnKeyUp(c.key));
    EXPECT_EQ(Line()->GetExitCode(), c.exit);
    // The key only sets the exit code. The world removes the finished display in its next
    // simulation step, and the open count falls with it.
    world.SimulateDisplays(0.1f);
    EXPECT_EQ(world._chatLine, nullptr) << "the world deleted it";
    EXPECT_EQ(GChatList().GetScroll(), -1);
    EXPECT_EQ(network.calls, c.sent ? std::vector<std::string>{"chat 0 to 0 hi"} : std::vector<std::string>{});
    EXPECT_EQ(GOpenInteractiveDisplays, _open);
  }
}

} // namespace chatsend
