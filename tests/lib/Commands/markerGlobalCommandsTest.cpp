// The marker commands that reach the other machines: creation with every
// default, the global setters (each change sends the whole record once),
// deletion sending the stored spelling of the name, the client-state gate
// on sending, and the receiving side replacing or appending a marker and
// deleting one of exactly the sent name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lib/Commands/markerTriggerCommands.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Commands/sentMessageFixture.hpp"

namespace markerglobalcommandstest {

// Flag leaves out shadow while Dot sets it to 0, so the tests can tell a default from a read
// value. Flag and Dot also carry colours different from those in CfgMarkerColors, which shows
// whether a marker's colour came from its type or from its colour name. Solid and Grid differ in
// both texture and border.
const char *const MarkerClasses = R"(
class CfgMarkers {
  class Flag { icon = "flagFixture"; size = 32; color[] = {1, 0, 0, 1}; };
  class Dot { icon = "dotFixture"; size = 16; shadow = 0; color[] = {0, 1, 0, 1}; };
};
class CfgMarkerColors {
  class ColorBlue { color[] = {0, 0, 1, 1}; };
  class Default { color[] = {0, 0, 0, 1}; };
};
class CfgMarkerBrushes {
  class Solid { texture = ""; drawBorder = 0; };
  class Grid { texture = "gridFixture"; drawBorder = 1; };
};
)";

// Packed with alpha in the top byte, then red, green and blue: the configured color[] = {1, 0, 0,
// 1} becomes 0xffff0000.
constexpr uint32_t OpaqueRed = 0xffff0000u, OpaqueBlue = 0xff0000ffu, OpaqueBlack = 0xff000000u;

// A string without data reads as "", so a comparison never builds a std::string from a null
// pointer.
std::string Str(const RString &text) { return text.Data() ? text.Data() : ""; }

// A network manager whose client sits at a session state and which keeps
// every message it is asked to send, encoded through the message core.
class MarkerNetwork : public NetworkManager {
public:
  // The override is const but hands out a mutable client, hence the cast. Clearing hasClient makes
  // the same object act as a machine with no client.
  NetworkClient *GetClient() const override { return hasClient ? const_cast<NetworkClient *>(&client) : nullptr; }
  int32_t GetClientState() const override { return clientState; }
  // The object is encoded during the call, so the kept message holds the values of that moment and
  // later marker changes do not alter it. An object that yields no message is not recorded.
  void SendMsg(NetworkSimpleObject *object) override {
    if (std::shared_ptr<NetworkMessage> data = senttest::EncodeSent(*object)) sent.push_back(data);
  }
  NetworkClient client;
  bool hasClient = true;
  // Sending is open by default; the gate test lowers this by one to close it.
  int32_t clientState = ClientStateMissionReceived;
  std::vector<std::shared_ptr<NetworkMessage>> sent;
};

// A sent message read back as the receiving machine reads it.
MarkerCreateMessage ReceivedCreate(const std::shared_ptr<NetworkMessage> &data) {
  MarkerCreateMessage received;
  // The last argument gives the direction: false reads the fields out of the message, true, as in
  // the deletion test, writes them into it.
  NetworkMessageContext context(data.get(), GetNetworkMessageFormat(NMTMarkerCreate), NMCCreate, false);
  EXPECT_EQ(received.TransferMsg(context), TMOK);
  return received;
}

// Scripts run against a small flat world, and what they send lands in network.sent instead of on a
// wire. Tests then look at both sides: the marker list of the mission template, and the captured
// messages decoded again through TransferMsg.
class MarkerGlobalCommandsTest : public commandtest::ScriptWorldTest<gamevaluetest::ScriptWorld, MarkerNetwork> {
protected:
  void SetUp() override {
    // The ground lies at height 10, which the tests expect back as the Y of a marker placed
    // without a height.
    InstallWorld(FlatLand(8, 64, 10.0f));
    InstallNetwork();
    Use(MarkerClasses);
    StartScripts();
    // The mission template is reached through a global function and outlives a single test, so its
    // markers are cleared here and again in TearDown. A leftover "M1" would make the next
    // createMarkerLocal of that name return "".
    GMissionTemplate().markers.Clear();
  }
  void TearDown() override {
    GMissionTemplate().markers.Clear();
    ScriptWorldTest::TearDown();
  }
  AutoArray<MissionMarker> &Markers() { return GMissionTemplate().markers; }
  MissionMarker &Marker(const char *name) {
    MissionMarker *marker = GMissionTemplate().FindMarker(name);
    EXPECT_NE(marker, nullptr) << name;
    return *marker;
  }
  // Names come in list order, so comparing the result checks position in the list as well as
  // content.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const MissionMarker &marker : Markers()) names.push_back(Str(marker.name));
    return names;
  }
  // The one message 45 sent since the last look, read back.
  MarkerCreateMessage OnlyCreateSent() {
    EXPECT_EQ(network.sent.size(), 1u);
    // EXPECT_EQ records a failure but goes on, so an empty list must leave here before front() is
    // called on it.
    if (network.sent.empty()) return MarkerCreateMessage();
    // The shared pointer is copied before the list is cleared, which keeps the message alive for
    // decoding. Clearing lets the next call count only newer messages.
    std::shared_ptr<NetworkMessage> data = network.sent.front();
    network.sent.clear();
    EXPECT_EQ(data->GetNMType(), NMTMarkerCreate);
    return ReceivedCreate(data);
  }
};

TEST_F(MarkerGlobalCommandsTest, ALocalMarkerIsCreatedWithEveryDefaultAndSendsNothing) {
  EXPECT_EQ(Str(Run("createMarkerLocal [\"M1\", [100, 200]]").GetString()), "M1");
  ASSERT_EQ(Markers().Size(), 1);
  const MissionMarker &m = Markers()[0];
  EXPECT_EQ(m.position.X(), 100.0f);
  // The script's second coordinate is Z; Y is the height, here the ground's 10 because the
  // position had two elements.
  EXPECT_EQ(m.position.Y(), 10.0f);
  EXPECT_EQ(m.position.Z(), 200.0f);
  EXPECT_EQ(m.markerType, MissionMarker::Icon);
  EXPECT_EQ(Str(m.type), "");
  EXPECT_EQ(Str(m.colorName), "Default");
  // No marker type is set yet, so the colour is that of the "Default" class in CfgMarkerColors.
  EXPECT_EQ(m.color.Value(), OpaqueBlack);
  EXPECT_EQ(m.alpha, 1.0f);
  EXPECT_EQ(Str(m.fillName), "Solid");
  EXPECT_EQ(m.size, 24.0f);
  EXPECT_EQ(m.a, 1.0f);
  EXPECT_EQ(m.b, 1.0f);
  EXPECT_EQ(m.angle, 0.0f);
  EXPECT_FALSE(m.drawBorder);
  EXPECT_TRUE(network.sent.empty());
  // A name taken without case gives "" and changes nothing.
  EXPECT_EQ(Str(Run("createMarkerLocal [\"m1\", [0, 0]]").GetString()), "");
  EXPECT_EQ(Markers().Size(), 1);
}

TEST_F(MarkerGlobalCommandsTest, AGlobalMarkerIsSentOnTheGlobalChannelFromNoOne) {
  EXPECT_EQ(Str(Run("createMarker [\"M2\", [1, 2]]").GetString()), "M2");
  const MarkerCreateMessage sent = OnlyCreateSent();
  EXPECT_EQ(sent.channel, 0);
  EXPECT_EQ(sent.sender.GetLink(), nullptr);
  EXPECT_EQ(sent.units.Size(), 0);
  EXPECT_EQ(Str(sent.marker.name), "M2");
  EXPECT_EQ(sent.marker.position.X(), 1.0f);
  EXPECT_EQ(sent.marker.position.Z(), 2.0f);
  // A name already taken creates and sends nothing.
  EXPECT_EQ(Str(Run("createMarker [\"m2\", [1, 2]]").GetString()), "");
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(MarkerGlobalCommandsTest, BadCreationOperandsReportAndCreateNothing) {
  const struct {
    const char *statement;
    std::string error;
    // The two kinds of failure differ in their result: some give nil, others give an empty string,
    // and callers in scripts can see the difference.
    bool nil;  // else ""
  } cases[] = {
      {"createMarkerLocal [\"M3\"]", "dim 1 2", true},
      {"createMarker [\"M3\"]", "dim 1 2", false},
      {"createMarkerLocal [3, [1, 2]]", TypeError(GameScalar, GameString), true},
      {"createMarker [\"M3\", [1]]", "dim 1 3", false},
      {"createMarkerLocal [\"M3\", [1, \"x\"]]", TypeError(GameString, GameScalar), false},
  };
  for (const auto &c : cases) {
    // Declared inside the loop so that no case can pass on the result of the one before.
    GameValue result;
    // The expected text is searched for within the report. In "dim 1 2" the first number is the
    // count given and the second the count wanted; TypeError likewise takes the given type first,
    // then the wanted one.
    EXPECT_NE(ErrorOf(c.statement, &result).find(c.error), std::string::npos) << c.statement << ": " << ErrorText();
    if (c.nil)
      EXPECT_TRUE(!result.GetData() || result.IsNil()) << c.statement;
    else
      EXPECT_EQ(Str(result.GetString()), "") << c.statement;
  }
  EXPECT_EQ(Markers().Size(), 0);
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(MarkerGlobalCommandsTest, EachGlobalSetterStoresRefreshesAndSendsTheWholeRecordOnce) {
  Run("createMarkerLocal [\"M1\", [100, 200]]");
  // A reference to the stored marker, so each check below sees the state after its own step.
  const MissionMarker &m = Marker("M1");
  // The steps build on each other and their order matters: each check relies on the type, shape
  // and colour left by the steps above it. Alpha is held to 0 through 1, so 1.5 stores 1 and -2
  // stores 0, while the angle 400 is kept without wrapping.
  const struct {
    const char *statement;
    std::function<void(const MissionMarker &)> check;
  } steps[] = {
      {"\"M1\" setMarkerType \"Flag\"",
       [](const MissionMarker &r) {
         // The configured "flagFixture" is lowered in case and given an extension.
         EXPECT_EQ(Str(r.icon), "flagfixture.paa");
         EXPECT_EQ(r.size, 32.0f);
         EXPECT_TRUE(r.shadow);
         // With the colour name still "Default", an icon takes the colour of its marker class, so
         // Flag's red wins over the black of CfgMarkerColors.
         EXPECT_EQ(r.color.Value(), OpaqueRed);
         EXPECT_EQ(Str(r.colorName), "Default");
       }},
      {"\"M1\" setMarkerColor \"ColorBlue\"", [](const MissionMarker &r) { EXPECT_EQ(r.color.Value(), OpaqueBlue); }},
      {"\"M1\" setMarkerColor \"default\"", [](const MissionMarker &r) { EXPECT_EQ(r.color.Value(), OpaqueRed); }},
      {"\"M1\" setMarkerShape \"rectangle\"",
       [](const MissionMarker &r) {
         EXPECT_EQ(r.markerType, MissionMarker::Rectangle);
         // Changing the shape alone leaves the icon, size and colour taken from Flag in place.
         EXPECT_EQ(Str(r.icon), "flagfixture.paa");
         EXPECT_EQ(r.size, 32.0f);
         EXPECT_EQ(r.color.Value(), OpaqueRed);
       }},
      {"\"M1\" setMarkerType \"Dot\"",
       [](const MissionMarker &r) {
         // On a rectangle only the type name is stored; the drawing data stay Flag's. The next
         // step shows the same split for colour: "Default" now gives black, neither Flag's red nor
         // Dot's green.
         EXPECT_EQ(Str(r.type), "Dot");
         EXPECT_EQ(Str(r.icon), "flagfixture.paa");
         EXPECT_EQ(r.size, 32.0f);
         EXPECT_TRUE(r.shadow);
       }},
      {"\"M1\" setMarkerColor \"Default\"", [](const MissionMarker &r) { EXPECT_EQ(r.color.Value(), OpaqueBlack); }},
      {"\"M1\" setMarkerBrush \"Grid\"",
       [](const MissionMarker &r) {
         EXPECT_EQ(Str(r.fillTexture), "gridfixture.paa");
         EXPECT_TRUE(r.drawBorder);
       }},
      {"\"M1\" setMarkerSize [2, 3]",
       [](const MissionMarker &r) {
         EXPECT_EQ(r.a, 2.0f);
         EXPECT_EQ(r.b, 3.0f);
       }},
      {"\"M1\" setMarkerAlpha 1.5", [](const MissionMarker &r) { EXPECT_EQ(r.alpha, 1.0f); }},
      {"\"M1\" setMarkerAlpha -2", [](const MissionMarker &r) { EXPECT_EQ(r.alpha, 0.0f); }},
      {"\"M1\" setMarkerDir 400", [](const MissionMarker &r) { EXPECT_EQ(r.angle, 400.0f); }},
      {"\"M1\" setMarkerText \"hi\"", [](const MissionMarker &r) { EXPECT_EQ(Str(r.text), "hi"); }},
      {"\"M1\" setMarkerPos [5, 6, 7]",
       [](const MissionMarker &r) {
         EXPECT_EQ(r.position.X(), 5.0f);
         // The third script element is a height above ground: 10 + 7 = 17. The second element, 6,
         // goes to Z.
         EXPECT_EQ(r.position.Y(), 17.0f);
         EXPECT_EQ(r.position.Z(), 6.0f);
       }},
      // An unknown shape stores "ICON", as the local setter does.
      {"\"M1\" setMarkerShape \"star\"",
       [](const MissionMarker &r) { EXPECT_EQ(r.markerType, MissionMarker::Icon); }},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.statement);
    Run(step.statement);
    step.check(m);
    // The message carries every attribute as stored here.
    const MarkerCreateMessage sent = OnlyCreateSent();
    const MissionMarker &r = sent.marker;
    EXPECT_EQ(Str(r.name), "M1");
    EXPECT_EQ(r.position.X(), m.position.X());
    EXPECT_EQ(r.position.Y(), m.position.Y());
    EXPECT_EQ(r.markerType, m.markerType);
    EXPECT_EQ(Str(r.type), Str(m.type));
    EXPECT_EQ(Str(r.colorName), Str(m.colorName));
    EXPECT_EQ(Str(r.fillName), Str(m.fillName));
    EXPECT_EQ(Str(r.text), Str(m.text));
    EXPECT_EQ(r.alpha, m.alpha);
    EXPECT_EQ(r.a, m.a);
    EXPECT_EQ(r.b, m.b);
    EXPECT_EQ(r.angle, m.angle);
  }
}

TEST_F(MarkerGlobalCommandsTest, RefusedValuesAndMissingMarkersChangeAndSendNothing) {
  Run("createMarkerLocal [\"M1\", [100, 200]]");
  Run("\"M1\" setMarkerSize [2, 3]");
  // The valid setMarkerSize above has sent its own message; dropping it leaves the final check to
  // the refused commands alone.
  network.sent.clear();
  for (const char *size : {"[1]", "[2, \"x\"]"}) {
    EXPECT_EQ(ErrorOf(std::string("\"M1\" setMarkerSize ") + size).empty(), false) << size;
    EXPECT_EQ(Error(), EvalGen) << size;
  }
  EXPECT_EQ(Marker("M1").a, 2.0f);
  EXPECT_EQ(Marker("M1").b, 3.0f);
  // The position is read before the marker is looked for.
  EXPECT_NE(ErrorOf("\"nothere\" setMarkerPos [1, 2, 3, 4]").find("dim 4 3"), std::string::npos) << ErrorText();
  Run("\"nothere\" setMarkerAlpha 0.5");
  Run("\"nothere\" setMarkerType \"Flag\"");
  EXPECT_TRUE(network.sent.empty());
  EXPECT_EQ(Markers().Size(), 1);
}

TEST_F(MarkerGlobalCommandsTest, ANaNAlphaIsZero) {
  Run("createMarkerLocal [\"M1\", [100, 200]]");
  // The setter is called directly so that a real NaN reaches it. NaN compares false with both
  // bounds, so a plain range check would let it through.
  MarkerSetAlpha(state.get(), GameValue("M1"), GameValue(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(Marker("M1").alpha, 0.0f);
  EXPECT_EQ(OnlyCreateSent().marker.alpha, 0.0f);
}

TEST_F(MarkerGlobalCommandsTest, DeletionRemovesTheFirstMatchAndSendsTheStoredName) {
  Run("createMarkerLocal [\"M1\", [1, 1]]");
  Run("createMarkerLocal [\"M2\", [2, 2]]");
  Run("createMarkerLocal [\"M3\", [3, 3]]");
  Run("deleteMarkerLocal \"m1\"");
  EXPECT_EQ(Names(), (std::vector<std::string>{"M2", "M3"}));
  EXPECT_TRUE(network.sent.empty());
  // Other machines remove only a marker of exactly the sent name.
  Run("deleteMarker \"m2\"");
  EXPECT_EQ(Names(), (std::vector<std::string>{"M3"}));
  ASSERT_EQ(network.sent.size(), 1u);
  ASSERT_EQ(network.sent[0]->GetNMType(), NMTMarkerDelete);
  // The script wrote "m2" but the message must say "M2", because the receiving side compares case
  // and would otherwise keep its marker.
  EXPECT_EQ(Str(dynamic_cast<NetworkMessageMarkerDelete &>(*network.sent[0]).name), "M2");
  network.sent.clear();
  Run("deleteMarker \"nothere\"");
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(MarkerGlobalCommandsTest, WithoutAClientHoldingTheMissionOnlyTheListChanges) {
  const char *const statements[] = {"createMarker [\"M1\", [1, 2]]", "\"M1\" setMarkerText \"t\"",
                                    "\"M1\" setMarkerDir 10", "createMarker [\"M2\", [1, 2]]", "deleteMarker \"m2\""};
  for (bool hasClient : {true, false}) {
    SCOPED_TRACE(hasClient);
    // Without this the second pass would find "M1" taken and its createMarker would do nothing.
    Markers().Clear();
    network.hasClient = hasClient;
    // One below the state that opens sending. The first pass has a client in too early a state,
    // the second has no client at all.
    network.clientState = NetworkManager::ClientStateMissionReceived - 1;
    for (const char *statement : statements) Run(statement);
    // M1 and M2 are both created, then "m2" deletes M2 without regard to case, so the local list
    // works fully while nothing is sent.
    EXPECT_EQ(Names(), (std::vector<std::string>{"M1"}));
    EXPECT_EQ(Str(Marker("M1").text), "t");
    EXPECT_EQ(Marker("M1").angle, 10.0f);
    EXPECT_TRUE(network.sent.empty());
  }
}

TEST_F(MarkerGlobalCommandsTest, AReceivedMarkerReplacesItsNameWithoutCaseOrIsAppended) {
  Run("createMarker [\"m2\", [1, 2]]");
  Run("\"m2\" setMarkerType \"Flag\"");
  ASSERT_EQ(network.sent.size(), 2u);
  // The last message is enough, since each setter sends the whole record: it holds the name, the
  // position and the type Flag together.
  const std::shared_ptr<NetworkMessage> created = network.sent.back();
  // The other machine holds "M2" and "K".
  Markers().Clear();
  Run("createMarkerLocal [\"M2\", [50, 60]]");
  Run("createMarkerLocal [\"K\", [7, 7]]");
  ReceivedCreate(created).Apply();
  // The replacement keeps the old slot, ahead of "K", but takes the sent spelling "m2".
  EXPECT_EQ(Names(), (std::vector<std::string>{"m2", "K"}));
  const MissionMarker &m = Markers()[0];
  // The sent 1 has replaced the 50 this machine had stored.
  EXPECT_EQ(m.position.X(), 1.0f);
  // Its drawing data come from this machine's configuration.
  EXPECT_EQ(Str(m.icon), "flagfixture.paa");
  EXPECT_EQ(m.color.Value(), OpaqueRed);
  // A machine without it appends it.
  Markers().Clear();
  Run("createMarkerLocal [\"K\", [7, 7]]");
  ReceivedCreate(created).Apply();
  EXPECT_EQ(Names(), (std::vector<std::string>{"K", "m2"}));
}

TEST_F(MarkerGlobalCommandsTest, AReceivedDeletionRemovesOnlyTheExactName) {
  Run("createMarkerLocal [\"M2\", [1, 2]]");
  // Both cases act on the same list in turn: "m2" leaves "M2" standing, then "M2" removes it.
  const struct {
    const char *name;
    std::vector<std::string> left;
  } cases[] = {{"m2", {"M2"}}, {"M2", {}}};
  for (const auto &c : cases) {
    // The message makes the full trip: written by a sending object, read by a separate receiving
    // one, and only then applied to the list.
    std::shared_ptr<NetworkMessage> data(CreateNetworkMessage(NMTMarkerDelete));
    ASSERT_TRUE(data);
    MarkerDeleteMessage sending{RString(c.name)};
    NetworkMessageContext out(data.get(), GetNetworkMessageFormat(NMTMarkerDelete), NMCCreate, true);
    ASSERT_EQ(sending.TransferMsg(out), TMOK);
    MarkerDeleteMessage received;
    NetworkMessageContext in(data.get(), GetNetworkMessageFormat(NMTMarkerDelete), NMCCreate, false);
    ASSERT_EQ(received.TransferMsg(in), TMOK);
    received.Apply();
    EXPECT_EQ(Names(), c.left) << c.name;
  }
}

TEST_F(MarkerGlobalCommandsTest, AReceivedMarkerIsHeldToWhatTheMapCanDraw) {
  std::shared_ptr<NetworkMessage> data(CreateNetworkMessage(NMTMarkerCreate));
  ASSERT_TRUE(data);
  // The fields are filled in by hand because the script commands hold values such as alpha to
  // their range before sending.
  auto &create = dynamic_cast<NetworkMessageMarkerCreate &>(*data);
  // The marker travels as a message nested in the create message, with its type set beside it.
  create.marker.type = NMTMarker;
  create.marker.message = CreateNetworkMessage(NMTMarker);
  auto &marker = dynamic_cast<NetworkMessageMarker &>(*create.marker.message);
  marker.name = "P";
  marker.position = Vector3P(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  marker.markerType = 0x7fffffff;
  marker.alpha = 5;
  marker.type = "NoSuchClass";
  MarkerCreateMessage received;
  NetworkMessageContext context(data.get(), GetNetworkMessageFormat(NMTMarkerCreate), NMCCreate, false);
  // A bad value is reported, yet the record is still filled in: NaN becomes 0, the unknown shape
  // becomes an icon and alpha 5 is cut to 1.
  EXPECT_EQ(received.TransferMsg(context), TMBadValue);
  EXPECT_EQ(Str(received.marker.name), "P");
  EXPECT_EQ(received.marker.position.X(), 0.0f);
  EXPECT_EQ(received.marker.markerType, MissionMarker::Icon);
  EXPECT_EQ(received.marker.alpha, 1.0f);
  // A class the configuration lacks leaves the drawing data at their defaults.
  EXPECT_EQ(Str(received.marker.icon), "");
  EXPECT_EQ(received.marker.size, 24.0f);
  EXPECT_EQ(received.marker.color.Value(), OpaqueBlack);
}

} // namespace markerglobalcommandstest
